// Colours as the generation core and its callers pass them.
#pragma once

#include <cstdint>

namespace sigil {

// 0x00BBGGRR, red in the lowest byte.
using TColor = std::uint32_t;

inline constexpr TColor kWhite = 0x00FFFFFF;
// What a pixel read yields outside a picture.
inline constexpr TColor kNoPixel = 0xFFFFFFFF;

}  // namespace sigil
