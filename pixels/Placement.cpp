/*
 * Finds the middle part of a picture that a slot shows, and copies it; both take their offsets
 * from CentredOffset, so they agree.
 */
#include "Placement.h"

#include <algorithm>

#include "Centring.h"

namespace sigil {

PixelRect CentredRegion(PixelSize picture, PixelSize slot) {
    // The max keeps the upper bound from falling below 0, which std::clamp forbids.
    const int width = std::clamp(slot.width, 0, std::max(picture.width, 0));
    const int height = std::clamp(slot.height, 0, std::max(picture.height, 0));
    // The picture's offset in the slot, negative or zero for a picture at least as large.
    return {static_cast<int>(-CentredOffset(width, picture.width)),
            static_cast<int>(-CentredOffset(height, picture.height)), width, height};
}

void PlaceCentred(ConstPixelView picture, PixelView out) {
    const int left = static_cast<int>(CentredOffset(out.width, picture.width));
    const int top = static_cast<int>(CentredOffset(out.height, picture.height));
    for (int y = 0; y < out.height; ++y) {
        Rgba* row = out.row(y);
        // Cleared before the row test, so rows beyond the picture end transparent.
        std::fill(row, row + out.width, Rgba{0});
        if (y < top || y >= top + picture.height) continue;
        const Rgba* in = picture.row(y - top);
        // A 48-wide picture in 32 columns: left is -8, so x runs 0 to 31 over picture columns 8 to
        // 39.
        for (int x = std::max(0, left); x < std::min(out.width, left + picture.width); ++x) {
            row[x] = in[x - left];
        }
    }
}

}  // namespace sigil
