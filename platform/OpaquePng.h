// PNG files of pictures, made in one pass for speed rather than size.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace sigil {

// The picture's pixels as an 8-bit palette PNG when it has at most 256 colours, else as 8-bit
// RGB; alpha is ignored. Empty when the picture is null or there is no memory for the file.
std::vector<std::uint8_t> OpaquePng(const QImage& picture);

// The same, but a picture with an alpha channel keeps it: a palette of at most 256 colours with
// their alphas, else 8-bit RGBA. Colours that are wholly transparent keep their red, green and
// blue.
std::vector<std::uint8_t> PngKeepingAlpha(const QImage& picture);

}  // namespace sigil
