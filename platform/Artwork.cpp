/*
 * Runs the pixel rules over QImages: Readable brings a picture to a 32-bit format, ReadPixels
 * lends its pixels as a view, and Made allocates the result that a rule fills through WritePixels.
 * Prepared and derived pictures then pass through SlotFormat, which chooses their format by the
 * alpha found. The views own no pixels, so the image behind one has to outlive it.
 */
#include "Artwork.h"

#include "Flattening.h"
#include "Pictures.h"

namespace sigil {

namespace {

// The picture itself when the pixel rules can read its pixels, else a copy they can read.
QImage Readable(const QImage& picture) {
    const QImage::Format format = picture.format();
    if (format == QImage::Format_ARGB32 || format == QImage::Format_RGB32) return picture;
    return picture.convertToFormat(QImage::Format_ARGB32);
}

PixelSize SizeOf(QSize size) { return {size.width(), size.height()}; }
QSize QSizeOf(PixelSize size) { return {size.width, size.height}; }

// A picture of the given size and format that one of the pixel rules fills; null when it
// cannot be allocated.
template <typename Rule>
QImage Made(QSize size, QImage::Format format, Rule rule) {
    QImage made(size, format);
    // A new QImage's pixels are uninitialised, so the rule has to write every one; after a failed
    // allocation there are none, and it is not run.
    if (!made.isNull()) rule(WritePixels(made));
    return made;
}

}  // namespace

ConstPixelView ReadPixels(const QImage& picture) {
    // The stride is counted in pixels: with a 4-byte Rgba, a row of 40 bytes gives 10.
    return {reinterpret_cast<const Rgba*>(picture.constBits()), picture.width(), picture.height(),
            static_cast<std::size_t>(picture.bytesPerLine()) / sizeof(Rgba)};
}

PixelView WritePixels(QImage& picture) {
    // bits() detaches a picture that shares its pixels, so writing through the view leaves other
    // copies unchanged.
    return {reinterpret_cast<Rgba*>(picture.bits()), picture.width(), picture.height(),
            static_cast<std::size_t>(picture.bytesPerLine()) / sizeof(Rgba)};
}

QImage PreparedForSlot(const QImage& decoded, QSize slotSize, bool fit) {
    const QImage source = Readable(decoded);
    const PixelSize size = PreparedSize(SizeOf(source.size()), SizeOf(slotSize), fit);
    // At the same size PrepareForSlot is skipped, and only the format may still change.
    if (size == SizeOf(source.size())) return SlotFormat(source);
    return SlotFormat(Made(QSizeOf(size), QImage::Format_ARGB32,
                           [&](PixelView out) { PrepareForSlot(ReadPixels(source), out, fit); }));
}

QImage DerivedPicture(const QImage& from, QSize fromSlot, Density made) {
    const QImage source = Readable(from);
    return SlotFormat(Made(
        QSizeOf(DerivedSize(SizeOf(fromSlot), made)), QImage::Format_ARGB32,
        [&](PixelView out) { DerivePixels(ReadPixels(source), SizeOf(fromSlot), out, made); }));
}

SlotKey KeyAfterPlacing(bool seeThrough, const SlotKey& slot, const QImage& high, const QImage& low,
                        TColor matte) {
    if (!PictureBringsKey(seeThrough, slot)) return slot;
    // The array keeps converted copies alive while the views into them are read.
    const QImage pictures[] = {Readable(high), Readable(low)};
    return KeyAfterPlacing(seeThrough, slot, ReadPixels(pictures[0]), ReadPixels(pictures[1]),
                           matte);
}

QImage EncodedPicture(const QImage& picture, const SlotKey& slot, TColor matte) {
    // A null picture also returns here, and the format returned need not be RGB32.
    if (!picture.hasAlphaChannel()) return picture;
    const QImage source = Readable(picture);
    return Made(source.size(), QImage::Format_RGB32,
                [&](PixelView out) { EncodedPixels(ReadPixels(source), out, slot, matte); });
}

QImage ShownOnBox(const QImage& picture, TColor matte) {
    if (!picture.hasAlphaChannel()) return picture;
    const QImage source = Readable(picture);
    return Made(source.size(), QImage::Format_ARGB32,
                [&](PixelView out) { ShowOnBox(ReadPixels(source), out, matte); });
}

QImage SlotFormat(QImage picture) {
    // One pixel of alpha 254 is enough to keep ARGB32.
    const QImage::Format format =
        AnyAlphaBelow(picture, 255) ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // In place when the picture is not shared: a slot's picture is not copied once more.
    return std::move(picture).convertToFormat(format);
}

}  // namespace sigil
