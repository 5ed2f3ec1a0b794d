// The texts and captions of every message a generation shows.
#pragma once

#include <string_view>

namespace sigil::text {

inline constexpr std::string_view kCheckupCaption = "Checkup";
// Heads the failure messages and the success message alike.
inline constexpr std::string_view kGeneratingCaption = "Generating";
inline constexpr std::string_view kHighMissing =
    "Some of large icons is undefined. Process anyway?";
inline constexpr std::string_view kLowMissing = "Some of small icons is undefined. Process anyway?";
// When encoding fails, GenerateIconPack shows this first and kUnableToGenerateRecords straight
// after, as two separate messages.
inline constexpr std::string_view kCannotGenerateResource = "Cannnot generate resource";
inline constexpr std::string_view kUnableToGenerateRecords = "Unable to generate records";
inline constexpr std::string_view kUnableToCreateFile = "Unable to create a file";
inline constexpr std::string_view kCannotWriteHeader = "Cannnot generate file header";
inline constexpr std::string_view kCannotWriteEntry = "Cannnot create record info";
// Shown in two cases: the output refused a record's bytes, or it took them all and the commit then
// failed.
inline constexpr std::string_view kCannotWriteRecord = "Cannnot write record";
inline constexpr std::string_view kSuccess = "Icon pack was successfully generated";

}  // namespace sigil::text
