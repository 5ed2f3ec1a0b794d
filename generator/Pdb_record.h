// The 8-byte entries of a Palm OS database's record list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Pack_output.h"
#include "Pdb_layout.h"

namespace sigil {

using RecordEntryBytes = std::array<std::uint8_t, record_entry::kBytes>;

// Where the data of a record lies in a file of recordCount records when bytesBefore bytes of
// records precede it.
std::uint32_t RecordDataOffset(std::size_t recordCount, std::uint32_t bytesBefore);

// Data offset, then zero attributes and a zero unique ID.
RecordEntryBytes BuildRecordEntry(std::uint32_t dataOffset);

// True when the sink took all of the entry.
bool WriteRecordEntry(ByteSink& sink, std::size_t recordCount, std::uint32_t bytesBefore);

}  // namespace sigil
