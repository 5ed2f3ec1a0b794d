#include "Generator.h"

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

bool AskToGoOn(std::string_view question) {
    return ShowMessageBox(std::string(question), std::string(text::kCheckupCaption),
                          MB_ICONQUESTION | MB_OKCANCEL) != IDCANCEL;
}

bool AllDefined(const std::array<PixelSource*, kSlotCount>& pictures) {
    for (const PixelSource* picture : pictures) {
        if (!picture || !picture->IsDefined()) return false;
    }
    return true;
}

struct WriteFailure {
    std::string_view message;
    GenerationOutcome outcome;
};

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
        AddRecord(recList, record.length, std::move(record.block));
    }
    return true;
}

PdbWriteStatus EncodePdbFile(ByteSink& sink, std::string_view databaseName,
                             const TypeCode& typeCode, const RecList& recList,
                             std::uint32_t creationDate) {
    const std::size_t count = RecCount(recList);
    if (count > 0xFFFF || !WritePdbHeader(sink, databaseName, typeCode,
                                          static_cast<std::uint16_t>(count), creationDate)) {
        return PdbWriteStatus::HeaderFailed;
    }
    std::uint32_t bytesBefore = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!WriteRecordEntry(sink, count, bytesBefore)) return PdbWriteStatus::EntryFailed;
        bytesBefore += RecAt(recList, i).length;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!sink.Write(RecAt(recList, i).bytes())) return PdbWriteStatus::RecordFailed;
    }
    return PdbWriteStatus::Written;
}

std::optional<std::vector<std::uint8_t>> EncodeIconPack(const GenerationRequest& request,
                                                        std::string_view databaseName,
                                                        std::uint32_t creationDate) {
    const RecListPtr recList = NewRecList();
    if (!EncodeIconRecords(request.width, request.height, *recList, request.highPictures,
                           request.lowPictures, request.transparent, request.transparentColour)) {
        return std::nullopt;
    }
    MemorySink sink;
    std::size_t size = pdb_header::kBytes;
    for (std::size_t i = 0; i < RecCount(*recList); ++i) {
        size += record_entry::kBytes + RecAt(*recList, i).length;
    }
    sink.bytes.reserve(size);
    EncodePdbFile(sink, databaseName, request.typeCode, *recList, creationDate);
    return std::move(sink.bytes);
}

bool CheckIconsDefined(const std::array<PixelSource*, kSlotCount>& highPictures,
                       const std::array<PixelSource*, kSlotCount>& lowPictures) {
    if (!AllDefined(highPictures) && !AskToGoOn(text::kHighMissing)) return false;
    if (!AllDefined(lowPictures) && !AskToGoOn(text::kLowMissing)) return false;
    return true;
}

bool BuildIconRecords(std::int32_t width, std::int32_t height, RecList& recList,
                      const std::array<PixelSource*, kSlotCount>& highPictures,
                      const std::array<PixelSource*, kSlotCount>& lowPictures,
                      const std::array<bool, kSlotCount>& transparent,
                      const std::array<TColor, kSlotCount>& colours) {
    if (EncodeIconRecords(width, height, recList, highPictures, lowPictures, transparent,
                          colours)) {
        return true;
    }
    ShowError(text::kCannotGenerateResource);
    return false;
}

PdbWriteStatus WritePdbFile(ByteSink& sink, std::string_view databaseName, const TypeCode& typeCode,
                            const RecList& recList) {
    const PdbWriteStatus status =
        EncodePdbFile(sink, databaseName, typeCode, recList, PalmTimeNow());
    if (status != PdbWriteStatus::Written) ShowError(FailureOf(status).message);
    return status;
}

GenerationResult GenerateIconPack(const GenerationRequest& request) {
    GenerationResult result{GenerationOutcome::Cancelled, PackFilePath(request.outputPath)};
    if (!CheckIconsDefined(request.highPictures, request.lowPictures)) return result;
    const RecListPtr recList = NewRecList();
    if (!BuildIconRecords(request.width, request.height, *recList, request.highPictures,
                          request.lowPictures, request.transparent, request.transparentColour)) {
        ShowError(text::kUnableToGenerateRecords);
        result.outcome = GenerationOutcome::RecordsFailed;
        return result;
    }
    const std::unique_ptr<PackOutput> output = CreatePackOutput(result.filePath);
    if (!output) {
        ShowError(text::kUnableToCreateFile);
        result.outcome = GenerationOutcome::FileNotCreated;
        return result;
    }
    const PdbWriteStatus status =
        WritePdbFile(*output, PackDatabaseName(request.outputPath), request.typeCode, *recList);
    if (status != PdbWriteStatus::Written) {
        result.outcome = FailureOf(status).outcome;
        return result;
    }
    if (!output->Commit()) {
        ShowError(text::kCannotWriteRecord);
        result.outcome = GenerationOutcome::RecordNotWritten;
        return result;
    }
    ShowMessageBox(std::string(text::kSuccess), std::string(text::kGeneratingCaption),
                   MB_ICONINFORMATION);
    result.outcome = GenerationOutcome::Written;
    return result;
}

}  // namespace sigil
