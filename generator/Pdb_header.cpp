#include "Pdb_header.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "ByteOrder.h"

namespace sigil {

std::uint16_t SwapWord(std::uint16_t value) {
    if constexpr (std::endian::native == std::endian::big) return value;
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

std::uint32_t SwapLong(std::uint32_t value) {
    if constexpr (std::endian::native == std::endian::big) return value;
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) |
           (value << 24);
}

namespace {

std::time_t SystemClock() { return std::time(nullptr); }

CalendarClock installedClock = &SystemClock;

// Code points of 0x80..0x9F in Windows-1252; zero where the code page has no character.
constexpr std::array<std::uint16_t, 32> kHighControlRange = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char Windows1252Byte(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<char>(codePoint);
    }
    for (std::size_t i = 0; i < kHighControlRange.size(); ++i) {
        if (kHighControlRange[i] != 0 && kHighControlRange[i] == codePoint) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '_';
}

// Decodes one UTF-8 sequence at the front of text; length 1 and an invalid marker on error.
struct Decoded {
    char32_t codePoint;
    std::size_t length;
    bool valid;
};

Decoded DecodeUtf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return {0, 1, false};
    }
    if (text.size() < length) return {0, 1, false};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return {0, 1, false};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return {0, 1, false};
    }
    return {codePoint, length, true};
}

}  // namespace

CalendarClock InstallCalendarClock(CalendarClock clock) {
    CalendarClock previous = installedClock;
    installedClock = clock ? clock : &SystemClock;
    return previous == &SystemClock ? nullptr : previous;
}

std::uint32_t PalmTimeNow() {
    // Arithmetic modulo 2^32, as the field holds it.
    return static_cast<std::uint32_t>(installedClock()) + kPalmEpochOffset;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    while (!utf8.empty()) {
        const Decoded decoded = DecodeUtf8(utf8);
        bytes.push_back(decoded.valid ? Windows1252Byte(decoded.codePoint) : '_');
        utf8.remove_prefix(decoded.length);
    }
    return bytes;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string utf8;
    utf8.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        char32_t codePoint = value;
        if (value >= 0x80 && value < 0xA0) {
            codePoint = kHighControlRange[value - 0x80] ? kHighControlRange[value - 0x80] : 0xFFFD;
        }
        if (codePoint < 0x80) {
            utf8 += static_cast<char>(codePoint);
        } else if (codePoint < 0x800) {
            utf8 += static_cast<char>(0xC0 | (codePoint >> 6));
            utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (codePoint >> 12));
            utf8 += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
    }
    return utf8;
}

void CopyDbName(std::span<std::uint8_t, kDbNameBytes> field, std::string_view name) {
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    if (name.empty()) return;
    const char first = name.front();
    if (first == '"' || first == '\'') {
        name.remove_prefix(1);
        if (!name.empty() && name.back() == first) name.remove_suffix(1);
    }
    const std::size_t kept = std::min(name.size(), kDbNameBytes - 1);
    std::memcpy(field.data(), name.data(), kept);
}

PdbHeaderBytes BuildPdbHeader(std::string_view databaseName, const TypeCode& typeCode,
                              std::uint16_t recordCount, std::uint32_t creationDate) {
    PdbHeaderBytes header{};
    CopyDbName(std::span<std::uint8_t, kDbNameBytes>(header.data(), kDbNameBytes), databaseName);
    StoreBE16(&header[32], kAttrBackup);
    StoreBE16(&header[34], kPdbVersion);
    StoreBE32(&header[36], creationDate);
    std::memcpy(&header[60], typeCode.data(), typeCode.size());
    std::memcpy(&header[64], kCreatorCode.data(), kCreatorCode.size());
    StoreBE16(&header[76], recordCount);
    return header;
}

bool WritePdbHeader(std::ostream& stream, std::string_view databaseName, const TypeCode& typeCode,
                    std::uint16_t recordCount) {
    const PdbHeaderBytes header =
        BuildPdbHeader(databaseName, typeCode, recordCount, PalmTimeNow());
    stream.seekp(0, std::ios::beg);
    stream.write(reinterpret_cast<const char*>(header.data()), header.size());
    return stream.good();
}

}  // namespace sigil
