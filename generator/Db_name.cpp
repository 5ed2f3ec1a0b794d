/*
 * Converts names between UTF-8 and Windows-1252 and fills the header's name field.
 * Utf8ToWindows1252 peels one sequence at a time off the front with DecodeUtf8 and maps it to one
 * byte, while Windows1252ToUtf8 goes back through the same table. PackDatabaseName takes the
 * path's base name through the first of these, and CopyDbName then works on plain bytes.
 */
#include "Db_name.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "File_path.h"

namespace sigil {

namespace {

// Code points of 0x80..0x9F in Windows-1252; zero where the code page has no character.
constexpr std::array<std::uint16_t, 32> kHighControlRange = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF equal their byte. The rest are searched in the
// table, whose index plus 0x80 is the byte: U+20AC sits at index 0 and gives 0x80.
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

// One UTF-8 sequence at the front of text; length 1 and not valid on error.
struct Decoded {
    char32_t codePoint;
    std::size_t length;
    bool valid;
};

// The text must not be empty, since its first byte is read unchecked. An error consumes one byte
// only, so decoding resumes at the next: a cut-off E2 82 becomes two underscores.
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
    // Rejects overlong forms, values past Unicode's end and surrogates. C0 80, for instance,
    // decodes to 0, below the two-byte minimum of 0x80.
    if (codePoint < minimum || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return {0, 1, false};
    }
    return {codePoint, length, true};
}

// Three bytes are enough here, as the caller passes nothing above U+FFFD.
void AppendUtf8(std::string& utf8, char32_t codePoint) {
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

}  // namespace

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
        AppendUtf8(utf8, codePoint);
    }
    return utf8;
}

std::string PackDatabaseName(std::string_view outputPath) {
    return Utf8ToWindows1252(SplitPath(outputPath).name);
}

// The zero fill comes first because it supplies both the padding and the terminator. A name that
// is a single quote mark ends up empty, which is why emptiness is tested again before back().
void CopyDbName(std::span<std::uint8_t, pdb_header::kNameBytes> field, std::string_view name) {
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    if (name.empty()) return;
    const char first = name.front();
    if (first == '"' || first == '\'') {
        name.remove_prefix(1);
        if (!name.empty() && name.back() == first) name.remove_suffix(1);
    }
    // The cut counts bytes, which splits no character when the name is in Windows-1252.
    const std::size_t kept = std::min(name.size(), field.size() - 1);
    std::memcpy(field.data(), name.data(), kept);
}

}  // namespace sigil
