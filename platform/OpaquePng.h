// A PNG file of an opaque picture, made in one pass for speed rather than size.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace sigil {

// The picture's pixels as an 8-bit palette PNG when it has at most 256 colours, else as 8-bit
// RGB; alpha is ignored. Empty when the picture is null or there is no memory for the file.
std::vector<std::uint8_t> OpaquePng(const QImage& picture);

}  // namespace sigil
