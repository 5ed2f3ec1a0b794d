/*
 * Turns decoded pictures and pack bitmaps into what a slot holds, and slot pictures into the
 * opaque pixels that are encoded. The work is done by functions over views, which write into an
 * out the caller has already sized; the functions that return a Picture or colours allocate that
 * buffer, call them and hand it over. PreparedSize and DerivedSize give the sizes that
 * PrepareForSlot and DerivePixels expect, so each pair must be called with the same arguments.
 */
#include "SlotPictures.h"

#include <algorithm>

#include "Colour.h"
#include "Flattening.h"
#include "Placement.h"
#include "Resampling.h"

namespace sigil {

// The view borrows the pixels: it is valid only while this picture lives and its vector is not
// resized.
ConstPixelView Picture::view() const {
    return {pixels.data(), width, height, static_cast<std::size_t>(width)};
}

PixelView Picture::view() {
    return {pixels.data(), width, height, static_cast<std::size_t>(width)};
}

Picture BlankPicture(PixelSize size) {
    const int width = std::max(size.width, 0), height = std::max(size.height, 0);
    return {width, height, std::vector<Rgba>(static_cast<std::size_t>(width) * height, Rgba{0})};
}

bool HasAlpha(const Picture& picture) { return AnyAlphaBelow(picture.view(), 255); }

namespace {

Picture PlacedInSlot(ConstPixelView picture, PixelSize slot) {
    Picture placed = BlankPicture(slot);
    PlaceCentred(picture, placed.view());
    return placed;
}

// Nothing is clipped here: from must hold out's whole size starting at (x, y).
void CopyPixels(ConstPixelView from, int x, int y, PixelView out) {
    for (int row = 0; row < out.height; ++row) {
        const Rgba* first = from.row(y + row) + x;
        std::copy(first, first + out.width, out.row(row));
    }
}

}  // namespace

PixelSize PreparedSize(PixelSize decoded, PixelSize slot, bool fit) {
    if (fit) return slot;
    const PixelRect kept = CentredRegion(decoded, slot);
    return {kept.width, kept.height};
}

void PrepareForSlot(ConstPixelView decoded, PixelView out, bool fit) {
    // Tested before fit, so a picture already of the right size is copied exactly and never
    // resampled.
    if (out.size() == decoded.size()) return CopyPixels(decoded, 0, 0, out);
    if (fit) {
        // A 100 x 50 picture for a 40 x 40 slot is scaled to 40 x 20 and then centred.
        Picture scaled = BlankPicture(FitSize(decoded.size(), out.size()));
        Resample(decoded, scaled.view());
        return PlaceCentred(scaled.view(), out);
    }
    // Without fit, out is already cut to the slot by PreparedSize, so its size selects the middle
    // to copy.
    const PixelRect kept = CentredRegion(decoded.size(), out.size());
    CopyPixels(decoded, kept.x, kept.y, out);
}

bool BringsKey(bool decodedHadAlpha, ConstPixelView prepared) {
    return decodedHadAlpha && AnyAlphaBelow(prepared, kAlphaThreshold);
}

SlotPicture PreparedForSlot(const Picture& decoded, PixelSize slot, bool fit) {
    if (decoded.empty()) return {};
    Picture picture = BlankPicture(PreparedSize(decoded.size(), slot, fit));
    PrepareForSlot(decoded.view(), picture.view(), fit);
    // Alpha is asked of the decoded picture, since fitting may add transparent margins, and before
    // the move below empties picture.
    const bool seeThrough = BringsKey(HasAlpha(decoded), picture.view());
    return {std::move(picture), seeThrough};
}

PixelSize DerivedSize(PixelSize fromSlot, Density made) {
    return made == Density::Low ? PixelSize{fromSlot.width / 2, fromSlot.height / 2}
                                : PixelSize{fromSlot.width * 2, fromSlot.height * 2};
}

void DerivePixels(ConstPixelView from, PixelSize fromSlot, PixelView out, Density made) {
    const Picture placed = PlacedInSlot(from, fromSlot);
    // Halve and Double write nothing unless out is exactly DerivedSize; a 45 x 45 slot halves to
    // 22 x 22, its last row and column unused.
    if (made == Density::Low) return Halve(placed.view(), out);
    Double(placed.view(), out);
}

Picture DerivedPicture(const Picture& from, PixelSize fromSlot, Density made) {
    if (from.empty()) return {};
    Picture derived = BlankPicture(DerivedSize(fromSlot, made));
    DerivePixels(from.view(), fromSlot, derived.view(), made);
    return derived;
}

SlotKey KeyAfterPlacing(bool seeThrough, const SlotKey& slot, ConstPixelView high,
                        ConstPixelView low, TColor matte) {
    if (!PictureBringsKey(seeThrough, slot)) return slot;
    // Both densities share one key, so the colour is chosen against both pictures.
    const ConstPixelView views[] = {high, low};
    return KeySetTo(true, ChooseKeyColour(views, matte));
}

SlotKey KeyAfterPlacing(bool seeThrough, const SlotKey& slot, const Picture& high,
                        const Picture& low, TColor matte) {
    return KeyAfterPlacing(seeThrough, slot, high.view(), low.view(), matte);
}

void BitmapPixels(const DecodedBitmap& bitmap, PixelView out,
                  std::optional<std::uint16_t> seeThrough) {
    // Negative sides count as 0, so the cast cannot turn them into huge counts.
    const std::size_t count = static_cast<std::size_t>(std::max(out.width, 0)) *
                              static_cast<std::size_t>(std::max(out.height, 0));
    if (out.size() != PixelSize{bitmap.width, bitmap.height} || bitmap.pixels.size() != count) {
        return;
    }
    for (int y = 0; y < out.height; ++y) {
        const auto first = bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.width;
        std::transform(first, first + out.width, out.row(y), [&](std::uint16_t pixel) {
            // With no seeThrough value the comparison is false for every pixel, and all come out
            // opaque.
            return RgbaOf(RGB565ToColor(pixel), pixel == seeThrough ? 0 : 255);
        });
    }
}

Picture PictureOfBitmap(const DecodedBitmap& bitmap) {
    const std::size_t count = static_cast<std::size_t>(std::max(bitmap.width, 0)) *
                              static_cast<std::size_t>(std::max(bitmap.height, 0));
    // Checked here as well, because BitmapPixels would leave the blank picture untouched and a
    // mismatched bitmap would pass for a transparent one.
    if (count == 0 || bitmap.pixels.size() != count) return {};
    Picture picture = BlankPicture({bitmap.width, bitmap.height});
    BitmapPixels(bitmap, picture.view());
    return picture;
}

void EncodedPixels(ConstPixelView picture, PixelView out, const SlotKey& slot, TColor matte) {
    // The test is for any alpha under 255, not the key's threshold, so slightly see-through pixels
    // are flattened too.
    if (AnyAlphaBelow(picture, 255)) return Flatten(picture, out, FlatteningKey(slot), matte);
    CopyPixels(picture, 0, 0, out);
}

std::vector<TColor> EncodedColours(const Picture& picture, const SlotKey& slot, TColor matte) {
    Picture encoded = BlankPicture(picture.size());
    EncodedPixels(picture.view(), encoded.view(), slot, matte);
    std::vector<TColor> colours(encoded.pixels.size());
    std::transform(encoded.pixels.begin(), encoded.pixels.end(), colours.begin(), ColourOf);
    return colours;
}

}  // namespace sigil
