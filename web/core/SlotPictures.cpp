/*
 * Takes a decoded picture through the steps that put it into a slot of a pack, then encodes all
 * the slots. A picture is first cropped or scaled for its slot, the other density's picture can be
 * made from it by halving or doubling, and its see-through pixels may bring the slot a transparent
 * key. For encoding, each slot picture is reduced to plain colours, flattened against key and
 * matte where it has alpha, and served to the generator through a pixel source. Pictures are
 * row-major and without gaps, and an empty one stands for no picture.
 */
#include "SlotPictures.h"

#include <algorithm>
#include <memory>

#include "Bmpresource.h"
#include "Db_name.h"
#include "Flattening.h"
#include "Generator.h"
#include "Placement.h"
#include "Resampling.h"

namespace sigil {

// The view borrows the pixels, with a stride equal to the width, so it must not outlive the
// picture or a resize of its vector.
ConstPixelView Picture::view() const {
    return {pixels.data(), width, height, static_cast<std::size_t>(width)};
}

PixelView Picture::view() {
    return {pixels.data(), width, height, static_cast<std::size_t>(width)};
}

Picture BlankPicture(PixelSize size) {
    // A negative side becomes 0, since converted to size_t it would ask for a huge vector; the
    // result is then an empty picture.
    const int width = std::max(size.width, 0), height = std::max(size.height, 0);
    return {width, height, std::vector<Rgba>(static_cast<std::size_t>(width) * height, Rgba{0})};
}

bool HasAlpha(const Picture& picture) { return AnyAlphaBelow(picture.view(), 255); }

namespace {

// The result has exactly the slot's size; it starts as zero pixels, whose alpha is 0.
Picture PlacedInSlot(const Picture& picture, PixelSize slot) {
    Picture placed = BlankPicture(slot);
    PlaceCentred(picture.view(), placed.view());
    return placed;
}

// Unlike the fitted path, this does not pad: the result has the size of the kept region, copied
// row by row from its offset in the source.
Picture CentredCrop(const Picture& picture, PixelSize slot) {
    const PixelRect kept = CentredRegion(picture.size(), slot);
    Picture crop = BlankPicture({kept.width, kept.height});
    for (int y = 0; y < kept.height; ++y) {
        const Rgba* from = picture.view().row(kept.y + y) + kept.x;
        std::copy(from, from + kept.width, crop.view().row(y));
    }
    return crop;
}

Picture FittedInto(const Picture& picture, PixelSize slot) {
    // A picture already of the slot's size skips resampling, so its pixels stay exact.
    if (picture.size() == slot) return picture;
    Picture scaled = BlankPicture(FitSize(picture.size(), slot));
    Resample(picture.view(), scaled.view());
    return PlacedInSlot(scaled, slot);
}

}  // namespace

SlotPicture PreparedForSlot(const Picture& decoded, PixelSize slot, bool fit) {
    if (decoded.empty()) return {};
    Picture picture = fit ? FittedInto(decoded, slot) : CentredCrop(decoded, slot);
    // Padding of an opaque picture is no alpha of its own: only alpha the file had brings a key.
    const bool seeThrough = HasAlpha(decoded) && AnyAlphaBelow(picture.view(), kAlphaThreshold);
    // The picture is moved only here, after seeThrough has been worked out from its pixels.
    return {std::move(picture), seeThrough};
}

// fromSlot is the nominal size of the source's density, not of the one being made. Placing the
// picture at that size first makes the result follow the slot rather than the picture: 20 x 10 in
// a 32 x 32 slot gives 16 x 16 for Low and 64 x 64 for High.
Picture DerivedPicture(const Picture& from, PixelSize fromSlot, Density made) {
    if (from.empty()) return {};
    const Picture placed = PlacedInSlot(from, fromSlot);
    if (made == Density::Low) {
        Picture halved = BlankPicture({placed.width / 2, placed.height / 2});
        Halve(placed.view(), halved.view());
        return halved;
    }
    Picture doubled = BlankPicture({placed.width * 2, placed.height * 2});
    Double(placed.view(), doubled.view());
    return doubled;
}

SlotKey KeyAfterPlacing(bool seeThrough, const SlotKey& slot, const Picture& high,
                        const Picture& low, TColor matte) {
    if (!PictureBringsKey(seeThrough, slot)) return slot;
    // One key colour serves both densities, so it is chosen with both pictures in view.
    const ConstPixelView views[] = {high.view(), low.view()};
    return KeySetTo(true, ChooseKeyColour(views, matte));
}

Picture PictureOfBitmap(const DecodedBitmap& bitmap) {
    const std::size_t count = static_cast<std::size_t>(std::max(bitmap.width, 0)) *
                              static_cast<std::size_t>(std::max(bitmap.height, 0));
    // A bitmap whose pixel count disagrees with its sides gives the empty picture, which keeps the
    // copy below within its vector.
    if (count == 0 || bitmap.pixels.size() != count) return {};
    Picture picture{bitmap.width, bitmap.height, std::vector<Rgba>(count)};
    std::transform(bitmap.pixels.begin(), bitmap.pixels.end(), picture.pixels.begin(),
                   [](std::uint16_t pixel) { return RgbaOf(RGB565ToColor(pixel)); });
    return picture;
}

std::vector<TColor> EncodedColours(const Picture& picture, const SlotKey& slot, TColor matte) {
    std::vector<TColor> colours(picture.pixels.size());
    // Only a picture with alpha needs key and matte; an opaque one is converted pixel by pixel
    // without the extra copy.
    if (HasAlpha(picture)) {
        Picture flat = BlankPicture(picture.size());
        Flatten(picture.view(), flat.view(), FlatteningKey(slot), matte);
        std::transform(flat.pixels.begin(), flat.pixels.end(), colours.begin(), ColourOf);
    } else {
        std::transform(picture.pixels.begin(), picture.pixels.end(), colours.begin(), ColourOf);
    }
    return colours;
}

namespace {

// A slot picture's encoded colours; a slot without one reads as white of its nominal size.
class ColoursSource final : public PixelSource {
public:
    ColoursSource(const Picture& picture, const SlotKey& key, TColor matte, PixelSize nominal)
        : defined_(!picture.empty()),
          size_(defined_ ? picture.size() : nominal),
          colours_(defined_ ? EncodedColours(picture, key, matte)
                            : std::vector<TColor>(static_cast<std::size_t>(nominal.width) *
                                                      static_cast<std::size_t>(nominal.height),
                                                  kWhite)) {}

    bool IsDefined() const override { return defined_; }
    Extent Size() override { return {size_.width, size_.height}; }
    TColor PixelAt(std::int32_t x, std::int32_t y) override {
        if (x < 0 || y < 0 || x >= size_.width || y >= size_.height) return kNoPixel;
        return colours_[static_cast<std::size_t>(y) * size_.width + x];
    }
    // The rows point into colours_, so they hold only while this source lives.
    std::optional<PixelRows> Rows() override {
        return PixelRows{colours_.data(), static_cast<std::size_t>(size_.width),
                         PixelRows::Order::TColor};
    }

private:
    // Members are initialised in this order, and the other two read defined_, so it must stay
    // first.
    bool defined_;
    PixelSize size_;
    std::vector<TColor> colours_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeSlots(
    const PackKind& kind, const std::array<SlotContents, kSlotCount>& slots, TColor matte,
    std::string_view outputPath, std::uint32_t creationDate) {
    // These own the sources while the request keeps bare pointers to them, so they must live until
    // EncodeIconPack returns.
    std::array<std::unique_ptr<ColoursSource>, kSlotCount> high, low;
    GenerationRequest request;
    request.outputPath = std::string(outputPath);
    request.typeCode = kind.typeCode;
    request.width = kind.width;
    request.height = kind.height;
    for (std::size_t index = 0; index < kSlotCount; ++index) {
        const SlotContents& slot = slots[index];
        high[index] = std::make_unique<ColoursSource>(slot.high, slot.key, matte,
                                                      PixelSize{kind.width, kind.height});
        low[index] = std::make_unique<ColoursSource>(slot.low, slot.key, matte,
                                                     PixelSize{kind.lowWidth(), kind.lowHeight()});
        request.highPictures[index] = high[index].get();
        request.lowPictures[index] = low[index].get();
        request.transparent[index] = slot.key.on;
        request.transparentColour[index] = slot.key.colour;
    }
    return EncodeIconPack(request, PackDatabaseName(outputPath), creationDate);
}

}  // namespace sigil
