/*
 * Fills a row with one virtual PixelAt call for each pixel.
 */
#include "Pixel_source.h"

namespace sigil {

void PixelSource::ReadRow(std::int32_t x, std::int32_t y, std::span<TColor> out) {
    for (TColor& pixel : out) pixel = PixelAt(x++, y);
}

}  // namespace sigil
