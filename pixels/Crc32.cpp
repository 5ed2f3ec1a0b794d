/*
 * Computes a CRC-32 from tables built at compile time, taking whole groups of eight bytes through
 * all of them and the last zero to seven bytes singly through the first.
 */
#include "Crc32.h"

#include <array>

namespace sigil {

namespace {

// Eight tables, so that eight bytes are taken a step.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        tables[0][byte] = crc;
    }
    // Table k holds the effect of a byte followed by k zero bytes.
    for (std::size_t table = 1; table < 8; ++table) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t previous = tables[table - 1][byte];
            tables[table][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t running) {
    // Inverted here and again on return, so a returned checksum can be passed back as running;
    // empty input returns running unchanged.
    std::uint32_t crc = ~running;
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    while (left >= 8) {
        const std::uint32_t low =
            crc ^ (std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) |
                   (std::uint32_t{at[2]} << 16) | (std::uint32_t{at[3]} << 24));
        // The first byte has seven after it, so it takes table 7; the eighth takes table 0.
        crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
              kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][at[4]] ^
              kTables[2][at[5]] ^ kTables[1][at[6]] ^ kTables[0][at[7]];
        at += 8;
        left -= 8;
    }
    while (left-- > 0) crc = (crc >> 8) ^ kTables[0][(crc ^ *at++) & 0xFF];
    return ~crc;
}

}  // namespace sigil
