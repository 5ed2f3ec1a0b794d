// The encoder's yardsticks: 32-bit pixels (0x00BBGGRR, or 0xAARRGGBB as QImage holds them) to
// byte-swapped 5-6-5 stored with memcpy, by a plain loop, compiled by each file that includes it
// at that file's flags (internal linkage, so that the SSE2 and the AVX2 builds stay apart).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void PlainLoop(const std::uint32_t* in, std::size_t count, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t c = in[i];
        const std::uint32_t v = ((c & 0xF8u) << 8) | ((c >> 5) & 0x7E0u) | ((c >> 19) & 0x1Fu);
        const auto swapped = static_cast<std::uint16_t>((v >> 8) | (v << 8));
        std::memcpy(out + 2 * i, &swapped, 2);
    }
}

void PlainXrgbLoop(const std::uint32_t* in, std::size_t count, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t c = in[i];
        const std::uint32_t v = ((c >> 8) & 0xF800u) | ((c >> 5) & 0x7E0u) | ((c >> 3) & 0x1Fu);
        const auto swapped = static_cast<std::uint16_t>((v >> 8) | (v << 8));
        std::memcpy(out + 2 * i, &swapped, 2);
    }
}

}  // namespace

// The same loops built with -mavx2.
void PlainLoopAvx2(const std::uint32_t* in, std::size_t count, std::uint8_t* out);
void PlainXrgbLoopAvx2(const std::uint32_t* in, std::size_t count, std::uint8_t* out);
