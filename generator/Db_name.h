// The database name: from the output path's base name to the header's 32-byte name field, in
// the Windows-1252 code page the handheld shows, and back again for display.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Pdb_layout.h"

namespace sigil {

// A character with no Windows-1252 form, or a byte that is not valid UTF-8, becomes "_".
std::string Utf8ToWindows1252(std::string_view utf8);
// Bytes without a character in the code page become U+FFFD.
std::string Windows1252ToUtf8(std::string_view bytes);

// The base name of the output path as the name field's Windows-1252 bytes.
std::string PackDatabaseName(std::string_view outputPath);

// Fills the 32-byte field: a leading quote is dropped, and the closing one with it when the
// name ends in the same quote; at most 31 bytes are kept, so the field always ends in zero.
void CopyDbName(std::span<std::uint8_t, pdb_header::kNameBytes> field, std::string_view name);

}  // namespace sigil
