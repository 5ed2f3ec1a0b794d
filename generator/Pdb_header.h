// The 78-byte header of a Palm OS record database and its 32-byte name field.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "ScopedInstall.h"
#include "Types.h"

namespace sigil {

inline constexpr std::size_t kPdbHeaderBytes = 78;
inline constexpr std::size_t kDbNameBytes = 32;
inline constexpr std::uint16_t kAttrBackup = 0x0008;
inline constexpr std::uint16_t kPdbVersion = 1;
inline constexpr TypeCode kCreatorCode = {'o', 'b', '5', '0'};
// Seconds from 1904-01-01 00:00 to 1970-01-01 00:00.
inline constexpr std::uint32_t kPalmEpochOffset = 2082844800u;

using PdbHeaderBytes = std::array<std::uint8_t, kPdbHeaderBytes>;

// Host order to big-endian.
std::uint16_t SwapWord(std::uint16_t value);
std::uint32_t SwapLong(std::uint32_t value);

// The calendar clock behind PalmTimeNow: seconds since 1970-01-01 00:00 UTC.
using CalendarClock = std::time_t (*)();
// Installs a clock (nullptr for the system's) and returns the one it replaces.
CalendarClock InstallCalendarClock(CalendarClock clock);

using ScopedCalendarClock = ScopedInstall<CalendarClock, &InstallCalendarClock>;

// Seconds since 1904-01-01 00:00, with no time-zone adjustment.
std::uint32_t PalmTimeNow();

// The name field takes Windows-1252 bytes; a character with no Windows-1252 form, or a byte
// that is not valid UTF-8, becomes "_".
std::string Utf8ToWindows1252(std::string_view utf8);
// Back again, for showing a name field; bytes without a character become U+FFFD.
std::string Windows1252ToUtf8(std::string_view bytes);

// Fills the 32-byte field: a leading quote is dropped, and the closing one with it when the
// name ends in the same quote; at most 31 bytes are kept, so the field always ends in zero.
void CopyDbName(std::span<std::uint8_t, kDbNameBytes> field, std::string_view name);

PdbHeaderBytes BuildPdbHeader(std::string_view databaseName, const TypeCode& typeCode,
                              std::uint16_t recordCount, std::uint32_t creationDate);

// Writes the header at offset 0; true when the stream is in a good state afterwards.
bool WritePdbHeader(std::ostream& stream, std::string_view databaseName, const TypeCode& typeCode,
                    std::uint16_t recordCount);

}  // namespace sigil
