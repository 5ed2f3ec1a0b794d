// PNG files of pictures, made in one pass for speed rather than size, in standard C++ for every
// front end; each front end brings the compressor of its image data.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "PixelView.h"

namespace sigil {

// Appends the zlib stream of bytes to out; false when it cannot.
using ZlibCompressor =
    std::function<bool(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out)>;

// Whether the file keeps the picture's alpha; when it does not, every pixel is opaque.
enum class PngAlpha { Ignored, Kept };

// The picture's pixels as an 8-bit palette PNG when it has at most 256 colours (with their
// alphas, when kept), else as 8-bit RGB, or RGBA when alpha is kept; colours that are wholly
// transparent keep their red, green and blue. Empty for an empty picture, when the compressor
// fails or when there is no memory for the file.
std::vector<std::uint8_t> EncodePng(ConstPixelView picture, PngAlpha alpha,
                                    const ZlibCompressor& compress);

// A zlib stream of stored blocks, nothing compressed: the compressor of a front end without a
// deflate library (the browser's core is built without libdeflate, which Debian ships for the
// machine alone).
bool AppendStoredZlib(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

}  // namespace sigil
