#include "Pdb_record.h"

#include "ByteOrder.h"
#include "Pdb_header.h"

namespace sigil {

std::uint32_t RecordDataOffset(std::size_t recordCount, std::uint32_t bytesBefore) {
    return static_cast<std::uint32_t>(kPdbHeaderBytes + kRecordEntryBytes * recordCount) +
           bytesBefore;
}

RecordEntryBytes BuildRecordEntry(std::uint32_t dataOffset) {
    RecordEntryBytes entry{};
    StoreBE32(entry.data(), dataOffset);
    return entry;
}

bool WriteRecordEntry(std::ostream& stream, std::size_t recordCount, std::uint32_t bytesBefore) {
    const RecordEntryBytes entry = BuildRecordEntry(RecordDataOffset(recordCount, bytesBefore));
    stream.write(reinterpret_cast<const char*>(entry.data()), entry.size());
    return stream.good();
}

}  // namespace sigil
