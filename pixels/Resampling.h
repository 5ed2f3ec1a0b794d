// Pictures made larger or smaller: fitting a picture to a slot, and one density made from the
// other. Each works on premultiplied pixels, so that the colour of a see-through pixel does
// not bleed into its neighbours, and gives straight pixels back.
#pragma once

#include "PixelView.h"

namespace sigil {

// The largest size within the slot that keeps the picture's shape, each side truncated and at
// least 1: the slot's height and the width that goes with it when that fits, else the slot's
// width and the height that goes with it.
PixelSize FitSize(PixelSize picture, PixelSize slot);

// The picture scaled to out's size, each side on its own: where a side shrinks, each pixel is
// the average of the source pixels it covers, weighted by how much of each it covers (area
// averaging); where it grows, each pixel is interpolated linearly between the two source
// pixels nearest its centre, the edges held. Sums are exact; each result is rounded to the
// nearest.
void Resample(ConstPixelView picture, PixelView out);

// Half the size (out is picture's size / 2, truncated), each pixel the average of a 2 x 2
// block.
void Halve(ConstPixelView picture, PixelView out);

// Twice the size (out is picture's size * 2), each pixel doubled, as Palm OS shows a
// low-density bitmap on a high-density screen.
void Double(ConstPixelView picture, PixelView out);

}  // namespace sigil
