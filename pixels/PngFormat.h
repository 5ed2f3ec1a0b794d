// The PNG format's numbers, each written once for the structure checks, the decoder and the
// writer. A file is an 8-byte signature, then chunks, each a 4-byte big-endian length of its
// data, a 4-byte ASCII type, the data and a 4-byte CRC-32 of the type and the data; IHDR, 13
// bytes, comes first and holds the sides, IEND ends the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sigil {

// The eight bytes every PNG file starts with.
inline constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

namespace png {

inline constexpr std::size_t kChunkFraming = 12;  // length, type and CRC
inline constexpr std::size_t kHeaderDataBytes = 13;
inline constexpr std::uint32_t kLongestChunk = 0x7FFFFFFF;  // the format's own limit

// IHDR's colour types.
inline constexpr int kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6;
// The byte before each row that names how it is filtered: each byte less the byte to its left,
// above it, their average, or the one of the three next to it that Paeth's predictor picks.
inline constexpr int kFilterNone = 0, kFilterSub = 1, kFilterUp = 2, kFilterAverage = 3,
                     kFilterPaeth = 4;

// A chunk a decoder must understand: its type begins with a capital letter.
constexpr bool Critical(std::string_view type) { return (type[0] & 0x20) == 0; }
// The only critical chunks the format has; a decoder stops at any other.
constexpr bool KnownCritical(std::string_view type) {
    return type == "IHDR" || type == "PLTE" || type == "IDAT" || type == "IEND";
}

}  // namespace png
}  // namespace sigil
