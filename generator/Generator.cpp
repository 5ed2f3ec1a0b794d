/*
 * Encodes fifteen slots into the bytes of an icon pack and delivers them to an output.
 * GenerateIconPack builds the whole pack in memory first, then creates the output, writes it part
 * by part and commits it, turning the first failure into a message and an outcome.
 * EncodeIconRecords and EncodePdbFile are a second route, through a list of separately made
 * records. Both routes share WriteHeaderAndEntries, so the header and the entries are laid out in
 * the same way.
 */
#include "Generator.h"

#include <new>

#include "Bmpresource.h"
#include "Db_name.h"
#include "File_path.h"
#include "Messages.h"
#include "Pdb_header.h"
#include "Pdb_layout.h"
#include "Pdb_record.h"

namespace sigil {

namespace {

void ShowError(std::string_view message) {
    ShowMessageBox(std::string(message), std::string(text::kGeneratingCaption), MB_ICONERROR);
}

struct WriteFailure {
    std::string_view message;
    GenerationOutcome outcome;
};

// Meant for a status other than Written: the default branch stands for RecordFailed, but would
// also take Written.
WriteFailure FailureOf(PdbWriteStatus status) {
    switch (status) {
        case PdbWriteStatus::HeaderFailed:
            return {text::kCannotWriteHeader, GenerationOutcome::HeaderNotWritten};
        case PdbWriteStatus::EntryFailed:
            return {text::kCannotWriteEntry, GenerationOutcome::EntryNotWritten};
        default:
            return {text::kCannotWriteRecord, GenerationOutcome::RecordNotWritten};
    }
}

}  // namespace

bool EncodeIconRecords(std::int32_t width, std::int32_t height, RecList& recList,
                       const std::array<PixelSource*, kSlotCount>& highPictures,
                       const std::array<PixelSource*, kSlotCount>& lowPictures,
                       const std::array<bool, kSlotCount>& transparent,
                       const std::array<TColor, kSlotCount>& colours) {
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        IconRecord record;
        if (!MakeIconRecord(width, height, highPictures[slot], lowPictures[slot], transparent[slot],
                            colours[slot], record)) {
            return false;
        }
        // The block is moved into the list, so the record is not to be used afterwards; each pass
        // starts with a new one.
        AddRecord(recList, record.length, std::move(record.block));
    }
    return true;
}

namespace {

// The database header and one record entry for each length.
bool WriteHeaderAndEntries(ByteSink& sink, std::string_view databaseName, const TypeCode& typeCode,
                           std::span<const std::uint32_t> lengths, std::uint32_t creationDate,
                           PdbWriteStatus& failure) {
    const std::size_t count = lengths.size();
    // The header's count has 16 bits, so the limit is tested before the cast; 65536 would
    // otherwise be stored as 0.
    if (count > 0xFFFF || !WritePdbHeader(sink, databaseName, typeCode,
                                          static_cast<std::uint16_t>(count), creationDate)) {
        failure = PdbWriteStatus::HeaderFailed;
        return false;
    }
    // Running total of the lengths of the records before the current one. With three records of
    // length L the entries are given 0, L and 2L.
    std::uint32_t bytesBefore = 0;
    for (const std::uint32_t length : lengths) {
        if (!WriteRecordEntry(sink, count, bytesBefore)) {
            failure = PdbWriteStatus::EntryFailed;
            return false;
        }
        bytesBefore += length;
    }
    return true;
}

// Writes into a span from its start on; false for a write past its end.
class SpanSink final : public ByteSink {
public:
    explicit SpanSink(std::span<std::uint8_t> bytes) : bytes_(bytes) {}
    bool Write(std::span<const std::uint8_t> bytes) override {
        // Comparing with the room left avoids an overflowing sum. The subtraction cannot wrap,
        // because written_ never passes the span's size. A refused write copies nothing and leaves
        // the position as it was.
        if (bytes.size() > bytes_.size() - written_) return false;
        std::copy(bytes.begin(), bytes.end(),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(written_));
        written_ += bytes.size();
        return true;
    }

private:
    // A view only: the buffer must outlive the sink and must not be reallocated meanwhile.
    std::span<std::uint8_t> bytes_;
    std::size_t written_ = 0;
};

}  // namespace

PdbWriteStatus EncodePdbFile(ByteSink& sink, std::string_view databaseName,
                             const TypeCode& typeCode, const RecList& recList,
                             std::uint32_t creationDate) {
    // The lengths are gathered up front because every entry goes out before the first record.
    std::vector<std::uint32_t> lengths;
    for (std::size_t i = 0; i < RecCount(recList); ++i) lengths.push_back(RecAt(recList, i).length);
    PdbWriteStatus failure = PdbWriteStatus::Written;
    if (!WriteHeaderAndEntries(sink, databaseName, typeCode, lengths, creationDate, failure)) {
        return failure;
    }
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (!sink.Write(RecAt(recList, i).bytes())) return PdbWriteStatus::RecordFailed;
    }
    return PdbWriteStatus::Written;
}

std::optional<std::vector<std::uint8_t>> EncodeIconPack(const GenerationRequest& request,
                                                        std::string_view databaseName,
                                                        std::uint32_t creationDate) {
    // The file's layout is known from the size alone, so each record is encoded in its place
    // rather than in a block of its own and then copied.
    const std::optional<RecordLayout> layout = IconRecordLayout(request.width, request.height);
    // A size without a layout ends here, before the file's buffer is allocated.
    if (!layout) return std::nullopt;
    const std::vector<std::uint32_t> lengths(kSlotCount, layout->length);
    const std::size_t prologue = pdb_header::kBytes + kSlotCount * record_entry::kBytes;
    std::vector<std::uint8_t> file(prologue + kSlotCount * std::size_t{layout->length});
    const std::span<std::uint8_t> bytes(file);
    // The sink covers the prologue alone, so the header and entries cannot run into the space of
    // the records.
    SpanSink sink(bytes.first(prologue));
    PdbWriteStatus failure = PdbWriteStatus::Written;
    if (!WriteHeaderAndEntries(sink, databaseName, request.typeCode, lengths, creationDate,
                               failure)) {
        return std::nullopt;
    }
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        // Records lie back to back after the prologue. Slot 2, for example, occupies length bytes
        // from prologue + 2 * length, so each slot is written to a range of its own.
        WriteIconRecord(bytes.subspan(prologue + slot * layout->length, layout->length), *layout,
                        request.width, request.height, request.highPictures[slot],
                        request.lowPictures[slot], request.transparent[slot],
                        request.transparentColour[slot]);
    }
    return file;
}

namespace {

// The pack's bytes into the sink a part at a time, the header, each entry and each record, so
// that a sink that stops taking them tells which part it did not take.
PdbWriteStatus WriteInParts(ByteSink& sink, std::span<const std::uint8_t> file) {
    const std::size_t prologue = pdb_header::kBytes + kSlotCount * record_entry::kBytes;
    // The division holds because EncodeIconPack gives every record the same length. The file must
    // be at least as long as the prologue, or the subtraction would wrap.
    const std::size_t recordLength = (file.size() - prologue) / kSlotCount;
    if (!sink.Write(file.first(pdb_header::kBytes))) return PdbWriteStatus::HeaderFailed;
    for (std::size_t entry = 0; entry < kSlotCount; ++entry) {
        if (!sink.Write(file.subspan(pdb_header::kBytes + entry * record_entry::kBytes,
                                     record_entry::kBytes))) {
            return PdbWriteStatus::EntryFailed;
        }
    }
    for (std::size_t record = 0; record < kSlotCount; ++record) {
        if (!sink.Write(file.subspan(prologue + record * recordLength, recordLength))) {
            return PdbWriteStatus::RecordFailed;
        }
    }
    return PdbWriteStatus::Written;
}

// Running out of memory is reported like a record that cannot be made. The name conversion lies
// inside the try block too, as it also allocates; other exceptions pass through.
std::optional<std::vector<std::uint8_t>> EncodedOrNothing(const GenerationRequest& request) {
    try {
        return EncodeIconPack(request, PackDatabaseName(request.outputPath), PalmTimeNow());
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

// Encoding comes before Create, so a request that cannot be encoded never touches the output
// service. The initial Cancelled is a placeholder that every return below replaces.
GenerationResult GenerateIconPack(const GenerationRequest& request, PackOutputService& files) {
    GenerationResult result{GenerationOutcome::Cancelled, PackFilePath(request.outputPath), {}};
    const std::optional<std::vector<std::uint8_t>> pack = EncodedOrNothing(request);
    if (!pack) {
        ShowError(text::kCannotGenerateResource);
        ShowError(text::kUnableToGenerateRecords);
        result.outcome = GenerationOutcome::RecordsFailed;
        return result;
    }
    const std::unique_ptr<PackOutput> output = files.Create(result.filePath);
    if (!output) {
        ShowError(text::kUnableToCreateFile);
        result.outcome = GenerationOutcome::FileNotCreated;
        // Asked with the same path, right after Create gave nullptr for it.
        result.whyNotWritten = files.WhyNotCreated(result.filePath);
        return result;
    }
    // From here on, an early return destroys the output uncommitted, which by the contract of
    // PackOutput leaves an existing file as it was.
    const PdbWriteStatus status = WriteInParts(*output, *pack);
    if (status != PdbWriteStatus::Written) {
        ShowError(FailureOf(status).message);
        result.outcome = FailureOf(status).outcome;
        result.whyNotWritten = output->WhyFailed();
        return result;
    }
    // Must follow the last part, as only a commit puts the pack in place. Success is announced
    // after it, since a commit can still fail.
    if (!output->Commit()) {
        ShowError(text::kCannotWriteRecord);
        result.outcome = GenerationOutcome::RecordNotWritten;
        result.whyNotWritten = output->WhyFailed();
        return result;
    }
    ShowMessageBox(std::string(text::kSuccess), std::string(text::kGeneratingCaption),
                   MB_ICONINFORMATION);
    result.outcome = GenerationOutcome::Written;
    return result;
}

}  // namespace sigil
