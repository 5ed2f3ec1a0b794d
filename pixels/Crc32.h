// The CRC-32 of zlib and PNG (polynomial 0xEDB88320, reflected), in standard C++ for every
// front end: libdeflate has one, but the browser's core is built without it.
#pragma once

#include <cstdint>
#include <span>

namespace sigil {

// The checksum of bytes, continuing one of the bytes before them (0 for none).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t running = 0);

}  // namespace sigil
