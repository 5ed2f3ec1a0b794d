// The generation pipeline: from a snapshot of fifteen slots to an icon pack file, and the pure
// encoder beneath it that turns slots into a pack's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Colour.h"
#include "Generation_request.h"
#include "Message_box.h"
#include "Pack_kinds.h"
#include "Pack_output.h"
#include "Pixel_source.h"
#include "Reclist.h"

namespace sigil {

// The first part of the file that a sink did not take, if any.
enum class PdbWriteStatus { Written, HeaderFailed, EntryFailed, RecordFailed };

// Makes the fifteen records of the slots, in slot order, with no message; false at the first
// one that cannot be made (the records made so far stay in the list). With EncodePdbFile, a
// pack built of records made one at a time; a generation writes EncodeIconPack's bytes.
bool EncodeIconRecords(std::int32_t width, std::int32_t height, RecList& recList,
                       const std::array<PixelSource*, kSlotCount>& highPictures,
                       const std::array<PixelSource*, kSlotCount>& lowPictures,
                       const std::array<bool, kSlotCount>& transparent,
                       const std::array<TColor, kSlotCount>& colours);

// Header, record list and records into the sink, stopping at the first part it does not take.
PdbWriteStatus EncodePdbFile(ByteSink& sink, std::string_view databaseName,
                             const TypeCode& typeCode, const RecList& recList,
                             std::uint32_t creationDate);

// The whole pack of the request in memory, or nothing when a record cannot be made. Reading an
// empty slot leaves its white picture in it, as a generation does.
std::optional<std::vector<std::uint8_t>> EncodeIconPack(const GenerationRequest& request,
                                                        std::string_view databaseName,
                                                        std::uint32_t creationDate);

// How a generation ended.
enum class GenerationOutcome {
    Written,
    Cancelled,       // the user would not go on with missing pictures
    RecordsFailed,   // a record could not be made
    FileNotCreated,  // the file could not be created, or the old one may not be replaced
    HeaderNotWritten,
    EntryNotWritten,
    RecordNotWritten,  // a record, or putting the complete file in place
};

struct GenerationResult {
    GenerationOutcome outcome;
    std::string filePath;  // the pack's file, also when it could not be written
    // Why the file could not be created or written, in a few words, when the output service
    // can tell; told besides the messages of the generation.
    std::string whyNotWritten;

    bool written() const { return outcome == GenerationOutcome::Written; }
};

// Writes what EncodeIconPack makes of the request, dated now, into a file that files creates;
// every outcome is also shown through ShowMessageBox. An existing file is replaced only by a
// completely written one. What to ask about missing pictures first is the document's
// (QuestionsBeforeGenerating).
GenerationResult GenerateIconPack(const GenerationRequest& request, PackOutputService& files);

}  // namespace sigil
