/*
 * Works out where a record's data starts and sends the matching list entry to a sink.
 */
#include "Pdb_record.h"

#include "ByteOrder.h"

namespace sigil {

// With 15 records and 1000 bytes before, 78 + 120 + 1000 = 1198.
std::uint32_t RecordDataOffset(std::size_t recordCount, std::uint32_t bytesBefore) {
    return static_cast<std::uint32_t>(pdb_header::kBytes + record_entry::kBytes * recordCount) +
           bytesBefore;
}

RecordEntryBytes BuildRecordEntry(std::uint32_t dataOffset) {
    // Zero-filled, so attributes and unique ID need no store.
    RecordEntryBytes entry{};
    StoreBE32(entry, record_entry::kDataOffset, dataOffset);
    return entry;
}

bool WriteRecordEntry(ByteSink& sink, std::size_t recordCount, std::uint32_t bytesBefore) {
    return sink.Write(BuildRecordEntry(RecordDataOffset(recordCount, bytesBefore)));
}

}  // namespace sigil
