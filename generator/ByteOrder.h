// Big-endian reads and writes of 16- and 32-bit numbers in byte buffers.
#pragma once

#include <cstdint>

namespace sigil {

inline void StoreBE16(std::uint8_t* dest, std::uint16_t value) {
    dest[0] = static_cast<std::uint8_t>(value >> 8);
    dest[1] = static_cast<std::uint8_t>(value);
}

inline void StoreBE32(std::uint8_t* dest, std::uint32_t value) {
    dest[0] = static_cast<std::uint8_t>(value >> 24);
    dest[1] = static_cast<std::uint8_t>(value >> 16);
    dest[2] = static_cast<std::uint8_t>(value >> 8);
    dest[3] = static_cast<std::uint8_t>(value);
}

inline std::uint16_t LoadBE16(const std::uint8_t* src) {
    return static_cast<std::uint16_t>((src[0] << 8) | src[1]);
}

inline std::uint32_t LoadBE32(const std::uint8_t* src) {
    return (std::uint32_t{src[0]} << 24) | (std::uint32_t{src[1]} << 16) |
           (std::uint32_t{src[2]} << 8) | std::uint32_t{src[3]};
}

}  // namespace sigil
