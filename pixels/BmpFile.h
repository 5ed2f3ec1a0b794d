// Windows bitmaps: the checks of a bitmap's headers made before any pixel is decoded, which
// every front end applies, and a decoder that gives the pixels Qt's bitmap reader gives for
// every file those checks let through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "PictureChecks.h"
#include "SlotPictures.h"

namespace sigil {

// What a bitmap's headers say, checked before any pixel is decoded.
struct BmpGeometry {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::int64_t pixelOffset = 0;
    std::int64_t headersEnd = 0;  // after the info header, its colour masks and its palette

    bool uncompressed() const;
    // Only for sizes within the pixel limit, which keeps this from overflowing.
    std::int64_t PixelBytesNeeded() const { return ((width * bitCount + 31) / 32) * 4 * height; }
};

struct BmpHeaders {
    std::optional<BmpGeometry> geometry;
    std::string reason;  // why the file is refused, when geometry is empty
};

// The headers' largest size and the largest palette, which is all that is read before decoding.
inline constexpr std::size_t kBmpHeadBytes = 14 + 124 + 256 * 4 + 16;

// head holds the file's first bytes (up to kBmpHeadBytes), fileSize its whole length.
BmpHeaders ReadBmpGeometry(PictureBytes head, std::int64_t fileSize);

// The most of a file of fileSize bytes, with these headers, that DecodeBmp reads: a front end
// that reads the headers first need read no more. Uncompressed rows end where the headers say;
// compressed data may run to the largest picture's worth after the headers.
std::int64_t BmpBytesRead(const BmpGeometry& geometry, std::int64_t fileSize);

struct DecodedPicture {
    Picture picture;     // empty when the file is refused
    std::string reason;  // why, to follow "Cannot load the picture NAME: "
};

// A whole bitmap file checked and decoded: opaque pixels, the bitmap's alpha ignored as the
// desktop ignores it, and refused unless every pixel is decoded.
DecodedPicture DecodeBmp(PictureBytes file);

}  // namespace sigil
