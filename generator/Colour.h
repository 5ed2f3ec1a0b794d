// Colours as the generation core and its callers pass them.
#pragma once

#include <cstdint>

namespace sigil {

// 0x00BBGGRR, red in the lowest byte.
using TColor = std::uint32_t;

inline constexpr TColor kWhite = 0x00FFFFFF;
// What a pixel read yields outside a picture.
inline constexpr TColor kNoPixel = 0xFFFFFFFF;

// A colour as a pack's 16-bit pixels hold it, 5-6-5 bits of red, green and blue: three masked
// shifts, the fewest there are; the encoder's kernels (Pixel565.h) do the same.
constexpr std::uint16_t ColorToRGB565(TColor colour) {
    return static_cast<std::uint16_t>(((colour & 0xF8u) << 8) | ((colour >> 5) & 0x7E0u) |
                                      ((colour >> 19) & 0x1Fu));
}
// Back to 8 bits a channel, repeating each channel's top bits in the new low ones, so that
// 0xFFFF gives white and 0 black. Inline, as previews call it for every pixel they draw.
constexpr TColor RGB565ToColor(std::uint16_t pixel) {
    const TColor r = (pixel >> 11) & 0x1F, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
    return ((r << 3) | (r >> 2)) | (((g << 2) | (g >> 4)) << 8) | (((b << 3) | (b >> 2)) << 16);
}

}  // namespace sigil
