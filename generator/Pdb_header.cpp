/*
 * Builds the database header in memory and hands it to a sink in a single write. Its date is
 * passed in by the caller, who can get it from PalmTimeNow and the replaceable clock behind that.
 */
#include "Pdb_header.h"

#include <algorithm>

#include "ByteOrder.h"
#include "Db_name.h"

namespace sigil {

namespace {

std::time_t SystemClock() { return std::time(nullptr); }

CalendarClock installedClock = &SystemClock;

}  // namespace

CalendarClock InstallCalendarClock(CalendarClock clock) {
    CalendarClock previous = installedClock;
    // Storing the system clock in place of nullptr keeps the pointer callable. The next line
    // reverses this, so passing the returned value back restores the earlier state.
    installedClock = clock ? clock : &SystemClock;
    return previous == &SystemClock ? nullptr : previous;
}

std::uint32_t PalmTimeNow() { return PalmTimeOf(installedClock()); }

PdbHeaderBytes BuildPdbHeader(std::string_view databaseName, const TypeCode& typeCode,
                              std::uint16_t recordCount, std::uint32_t creationDate) {
    using namespace pdb_header;
    // Starts all zero, so every field not set below stays zero.
    PdbHeaderBytes header{};
    CopyDbName(std::span(header).subspan<kName, kNameBytes>(), databaseName);
    StoreBE16(header, kAttributes, kBackupAttribute);
    StoreBE16(header, kVersion, kFormatVersion);
    StoreBE32(header, kCreationDate, creationDate);
    std::copy(typeCode.begin(), typeCode.end(), header.begin() + kType);
    std::copy(kCreatorCode.begin(), kCreatorCode.end(), header.begin() + kCreator);
    StoreBE16(header, kRecordCount, recordCount);
    return header;
}

bool WritePdbHeader(ByteSink& sink, std::string_view databaseName, const TypeCode& typeCode,
                    std::uint16_t recordCount, std::uint32_t creationDate) {
    return sink.Write(BuildPdbHeader(databaseName, typeCode, recordCount, creationDate));
}

}  // namespace sigil
