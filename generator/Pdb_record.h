// The 8-byte entries of a Palm OS database's record list.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>

namespace sigil {

inline constexpr std::size_t kRecordEntryBytes = 8;

using RecordEntryBytes = std::array<std::uint8_t, kRecordEntryBytes>;

// Where the data of a record lies in a file of recordCount records when bytesBefore bytes of
// records precede it.
std::uint32_t RecordDataOffset(std::size_t recordCount, std::uint32_t bytesBefore);

// Data offset, then zero attributes and a zero unique ID.
RecordEntryBytes BuildRecordEntry(std::uint32_t dataOffset);

// True when the stream is in a good state afterwards.
bool WriteRecordEntry(std::ostream& stream, std::size_t recordCount, std::uint32_t bytesBefore);

}  // namespace sigil
