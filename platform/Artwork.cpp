#include "Artwork.h"

#include "Pictures.h"
#include "Placement.h"
#include "Resampling.h"

namespace sigil {

namespace {

QImage AsArgb(const QImage& picture) { return picture.convertToFormat(QImage::Format_ARGB32); }

PixelSize SizeOf(QSize size) { return {size.width(), size.height()}; }

// A picture of the given size and format that one of the pixel rules fills; null when it
// cannot be allocated.
template <typename Rule>
QImage Made(QSize size, QImage::Format format, Rule rule) {
    QImage made(size, format);
    if (!made.isNull()) rule(WritePixels(made));
    return made;
}

}  // namespace

ConstPixelView ReadPixels(const QImage& picture) {
    return {reinterpret_cast<const Rgba*>(picture.constBits()), picture.width(), picture.height(),
            static_cast<std::size_t>(picture.bytesPerLine()) / sizeof(Rgba)};
}

PixelView WritePixels(QImage& picture) {
    return {reinterpret_cast<Rgba*>(picture.bits()), picture.width(), picture.height(),
            static_cast<std::size_t>(picture.bytesPerLine()) / sizeof(Rgba)};
}

bool HasPixelBelowThreshold(const QImage& picture) {
    return AnyAlphaBelow(picture, kAlphaThreshold);
}

QImage Flattened(const QImage& picture, std::optional<TColor> key, TColor matte) {
    if (!picture.hasAlphaChannel()) return picture;
    const QImage source = AsArgb(picture);
    return Made(source.size(), QImage::Format_RGB32,
                [&](PixelView out) { Flatten(ReadPixels(source), out, key, matte); });
}

QImage ShownOnBox(const QImage& picture, TColor matte) {
    if (!picture.hasAlphaChannel()) return picture;
    const QImage source = AsArgb(picture);
    return Made(source.size(), QImage::Format_ARGB32,
                [&](PixelView out) { ShowOnBox(ReadPixels(source), out, matte); });
}

TColor ChooseKeyColour(const QImage& first, const QImage& second, TColor matte) {
    const QImage pictures[] = {AsArgb(first), AsArgb(second)};
    const ConstPixelView views[] = {ReadPixels(pictures[0]), ReadPixels(pictures[1])};
    return sigil::ChooseKeyColour(views, matte);
}

QImage FittedInto(const QImage& picture, QSize slotSize) {
    if (picture.isNull() || picture.size() == slotSize) return picture;
    const QImage source = AsArgb(picture);
    const PixelSize size = FitSize(SizeOf(source.size()), SizeOf(slotSize));
    const QImage scaled = Made(QSize(size.width, size.height), QImage::Format_ARGB32,
                               [&](PixelView out) { Resample(ReadPixels(source), out); });
    if (scaled.isNull()) return scaled;
    return SlotFormat(PlacedInSlot(scaled, slotSize));
}

QImage PlacedInSlot(const QImage& picture, QSize slotSize) {
    const QImage source = AsArgb(picture);
    return Made(slotSize, QImage::Format_ARGB32,
                [&](PixelView out) { PlaceCentred(ReadPixels(source), out); });
}

QImage HalvedPicture(const QImage& picture) {
    const QImage source = AsArgb(picture);
    return SlotFormat(Made(QSize(source.width() / 2, source.height() / 2), QImage::Format_ARGB32,
                           [&](PixelView out) { Halve(ReadPixels(source), out); }));
}

QImage DoubledPicture(const QImage& picture) {
    const QImage source = AsArgb(picture);
    return SlotFormat(Made(source.size() * 2, QImage::Format_ARGB32,
                           [&](PixelView out) { Double(ReadPixels(source), out); }));
}

QImage SlotFormat(const QImage& picture) {
    return picture.convertToFormat(AnyAlphaBelow(picture, 255) ? QImage::Format_ARGB32
                                                               : QImage::Format_RGB32);
}

}  // namespace sigil
