// The 78-byte header of a Palm OS record database, and the clock its creation date comes from.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "Pack_kinds.h"
#include "Pack_output.h"
#include "Pdb_layout.h"
#include "ScopedInstall.h"

namespace sigil {

inline constexpr TypeCode kCreatorCode = {'o', 'b', '5', '0'};
// Seconds from 1904-01-01 00:00 to 1970-01-01 00:00.
inline constexpr std::uint32_t kPalmEpochOffset = 2082844800u;

// A moment in seconds since 1970-01-01 00:00 UTC as a header's date, seconds since 1904-01-01
// 00:00: modulo 2^32, as the field holds it, with no time-zone adjustment.
constexpr std::uint32_t PalmTimeOf(std::int64_t unixSeconds) {
    return static_cast<std::uint32_t>(unixSeconds) + kPalmEpochOffset;
}
// A header's date back in seconds since 1970-01-01 00:00 UTC.
constexpr std::int64_t UnixTimeOf(std::uint32_t palmSeconds) {
    return std::int64_t{palmSeconds} - kPalmEpochOffset;
}

using PdbHeaderBytes = std::array<std::uint8_t, pdb_header::kBytes>;

// The calendar clock behind PalmTimeNow: seconds since 1970-01-01 00:00 UTC.
using CalendarClock = std::time_t (*)();
// Installs a clock (nullptr for the system's) and returns the one it replaces.
CalendarClock InstallCalendarClock(CalendarClock clock);

using ScopedCalendarClock = ScopedInstall<CalendarClock, &InstallCalendarClock>;

// PalmTimeOf the installed clock's moment.
std::uint32_t PalmTimeNow();

PdbHeaderBytes BuildPdbHeader(std::string_view databaseName, const TypeCode& typeCode,
                              std::uint16_t recordCount, std::uint32_t creationDate);

// Writes the header, which starts the file; true when the sink took all of it.
bool WritePdbHeader(ByteSink& sink, std::string_view databaseName, const TypeCode& typeCode,
                    std::uint16_t recordCount, std::uint32_t creationDate);

}  // namespace sigil
