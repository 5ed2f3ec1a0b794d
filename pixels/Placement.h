// A picture put into a slot of another size as the encoder places it: centred, cropped where
// it is larger and padded where it is smaller.
#pragma once

#include "PixelView.h"

namespace sigil {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The part of a picture that a slot of the given size shows and encodes: its middle, at most
// the slot's size, cut where the encoder centres the picture.
PixelRect CentredRegion(PixelSize picture, PixelSize slot);

// The picture centred in out, the rest of out fully transparent.
void PlaceCentred(ConstPixelView picture, PixelView out);

}  // namespace sigil
