// The loops that turn runs of 32-bit pixel words into big-endian 5-6-5, for each file that
// compiles them at a vector width of its own. Everything here has internal linkage and calls
// nothing inline from elsewhere: of an inline function that two files emit, the linker keeps
// one copy, which could be the AVX2 one on a processor without AVX2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Pixel565.h"

namespace sigil {
namespace {

// 0x00BBGGRR as 5-6-5, in the byte order of the file (big-endian).
inline std::uint16_t FileWordOfTColor(std::uint32_t c) {
    const std::uint32_t v = ((c & 0xF8u) << 8) | ((c >> 5) & 0x7E0u) | ((c >> 19) & 0x1Fu);
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

// 0xAARRGGBB as 5-6-5, in the byte order of the file; alpha is ignored.
inline std::uint16_t FileWordOfXrgb(std::uint32_t c) {
    const std::uint32_t v = ((c >> 8) & 0xF800u) | ((c >> 5) & 0x7E0u) | ((c >> 3) & 0x1Fu);
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

// Plain arithmetic over plain arrays, which the compiler makes vector code of at the width the
// including file is built for: the kernels of the baseline, and the AVX2 kernels' tails.
void TColorRun(const std::uint32_t* in, std::size_t count, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t pixel = FileWordOfTColor(in[i]);
        std::memcpy(out + 2 * i, &pixel, 2);
    }
}

void XrgbRun(const std::uint32_t* in, std::size_t count, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t pixel = FileWordOfXrgb(in[i]);
        std::memcpy(out + 2 * i, &pixel, 2);
    }
}

void MarkedTColorRun(const std::uint32_t* in, std::size_t count, std::uint16_t filePad,
                     std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t c = in[i];
        const std::uint16_t pixel = c == kNoPixelWord ? filePad : FileWordOfTColor(c);
        std::memcpy(out + 2 * i, &pixel, 2);
    }
}

constexpr Pixel565Kernels kLoopKernels{&TColorRun, &XrgbRun, &MarkedTColorRun};

}  // namespace
}  // namespace sigil
