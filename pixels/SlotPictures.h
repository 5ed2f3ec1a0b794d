// A slot's pictures: what a picture becomes when it goes into a slot, one density made from
// the other, the key a picture brings, and the colours the encoder reads. Every front end's
// slots apply these: each rule works over views of pictures their owner lends, and the same
// rules over owned pictures serve a front end without pictures of its own.
#pragma once

#include <optional>
#include <vector>

#include "Pack_kinds.h"
#include "Pdb_reader.h"
#include "PixelView.h"
#include "SlotRules.h"

namespace sigil {

// An owned picture, 0xAARRGGBB a pixel with straight alpha, rows without padding. Empty (0 x 0)
// stands for a slot without a picture.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    bool empty() const { return pixels.empty(); }
    PixelSize size() const { return {width, height}; }
    ConstPixelView view() const;
    PixelView view();
    bool operator==(const Picture&) const = default;
};

// A picture of that size, every pixel fully transparent.
Picture BlankPicture(PixelSize size);

// Some pixel is less than opaque: the picture is flattened when it is encoded.
bool HasAlpha(const Picture& picture);

// A decoded picture as a slot of the given size keeps it: scaled to fit with its shape kept
// and centred when fit is asked and the size differs, else its middle at most the slot's size.
// PreparedSize is the size it is kept at; a picture already of that size is kept as it is.
PixelSize PreparedSize(PixelSize decoded, PixelSize slot, bool fit);
// decoded as the slot keeps it, into out of PreparedSize.
void PrepareForSlot(ConstPixelView decoded, PixelView out, bool fit);
// A prepared picture brings a key into a slot that has none: the decoded picture had alpha
// (padding of an opaque picture is no alpha of its own) and some pixel kept is below the
// threshold.
bool BringsKey(bool decodedHadAlpha, ConstPixelView prepared);

struct SlotPicture {
    Picture picture;
    // The decoded picture had alpha and some pixel kept is below the threshold: the picture
    // brings a key into a slot that has none.
    bool seeThrough = false;
};
SlotPicture PreparedForSlot(const Picture& decoded, PixelSize slot, bool fit);

// One density made from the other's picture, which is first placed in its own slot size:
// low from high by 2 : 1 averaging, high from low by doubling.
enum class Density { High, Low };
PixelSize DerivedSize(PixelSize fromSlot, Density made);
// from, first placed in fromSlot, made into the other density's picture in out of DerivedSize.
void DerivePixels(ConstPixelView from, PixelSize fromSlot, PixelView out, Density made);
Picture DerivedPicture(const Picture& from, PixelSize fromSlot, Density made);

// The slot's key once a prepared picture is in it: unchanged unless the picture brings one,
// else a colour that neither of its pictures (the new one among them) uses.
SlotKey KeyAfterPlacing(bool seeThrough, const SlotKey& slot, ConstPixelView high,
                        ConstPixelView low, TColor matte);
SlotKey KeyAfterPlacing(bool seeThrough, const SlotKey& slot, const Picture& high,
                        const Picture& low, TColor matte);

// A pack's bitmap into out of its size, each 5-6-5 pixel widened to 8 bits a channel, which
// the encoder turns back into the same value; the pixels of the value seeThrough, when given,
// fully transparent, the others opaque. Nothing is written unless the bitmap has a pixel for
// each place of out.
void BitmapPixels(const DecodedBitmap& bitmap, PixelView out,
                  std::optional<std::uint16_t> seeThrough = std::nullopt);
// The same as a picture, opaque.
Picture PictureOfBitmap(const DecodedBitmap& bitmap);

// The pixels the encoder reads from a slot picture, into out of its size, opaque: flattened
// for the slot's key and the matte when the picture has alpha, else as they are.
void EncodedPixels(ConstPixelView picture, PixelView out, const SlotKey& slot, TColor matte);
// The same as colours (0x00BBGGRR).
std::vector<TColor> EncodedColours(const Picture& picture, const SlotKey& slot, TColor matte);

// One slot as a front end holds it.
struct SlotContents {
    Picture high;
    Picture low;
    SlotKey key;
};

}  // namespace sigil
