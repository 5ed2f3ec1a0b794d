// The generation pipeline: from a snapshot of fifteen slots to an icon pack file.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "Reclist.h"
#include "Types.h"

namespace sigil {

inline constexpr PackKind kLargeAppIcons{"large", "TLargeAppForm", 44, 44, {'Q', 'v', 'a', 'i'}};
inline constexpr PackKind kSmallAppIcons{"small", "TSmallAppForm", 30, 18, {'Q', 'v', 's', 'i'}};
inline constexpr PackKind kCategoryIcons{"category", "TCatForm", 18, 18, {'Q', 'v', 'c', 'i'}};
inline constexpr std::array<PackKind, 3> kPackKinds = {kLargeAppIcons, kSmallAppIcons,
                                                       kCategoryIcons};

// The kind whose type code this is, if any.
std::optional<PackKind> PackKindByTypeCode(const TypeCode& typeCode);

namespace text {
inline constexpr std::string_view kCheckupCaption = "Checkup";
inline constexpr std::string_view kGeneratingCaption = "Generating";
inline constexpr std::string_view kHighMissing = "Some of large icons is undefined. Process anyway?";
inline constexpr std::string_view kLowMissing = "Some of small icons is undefined. Process anyway?";
inline constexpr std::string_view kCannotGenerateResource = "Cannnot generate resource";
inline constexpr std::string_view kUnableToGenerateRecords = "Unable to generate records";
inline constexpr std::string_view kUnableToCreateFile = "Unable to create a file";
inline constexpr std::string_view kCannotWriteHeader = "Cannnot generate file header";
inline constexpr std::string_view kCannotWriteEntry = "Cannnot create record info";
inline constexpr std::string_view kCannotWriteRecord = "Cannnot write record";
inline constexpr std::string_view kSuccess = "Icon pack was successfully generated";
}  // namespace text

// A path cut into its drive ("X:"), directory (with its closing separator), base name and
// extension (from the last element's last dot on). Both '\' and '/' separate elements.
struct PathParts {
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;
};

PathParts SplitPath(std::string_view path);
std::string MergePath(const PathParts& parts);

// The file a pack for this path is written to: the extension replaced by, or given, ".pdb".
std::string PackFilePath(std::string_view outputPath);
// The base name as the database name field's Windows-1252 bytes.
std::string PackDatabaseName(std::string_view outputPath);

// Asks about missing high-density, then low-density pictures; false when the user cancels.
bool CheckIconsDefined(const std::array<PixelSource*, kSlotCount>& highPictures,
                       const std::array<PixelSource*, kSlotCount>& lowPictures);

// Makes and adds the fifteen records; false (after its message) when one cannot be made.
bool BuildIconRecords(std::int32_t width, std::int32_t height, RecList& recList,
                      const std::array<PixelSource*, kSlotCount>& highPictures,
                      const std::array<PixelSource*, kSlotCount>& lowPictures,
                      const std::array<bool, kSlotCount>& transparent,
                      const std::array<TColor, kSlotCount>& colours);

// Header, record list and records; false after showing the message of the part that failed.
bool WritePdbFile(std::ostream& stream, std::string_view databaseName, const TypeCode& typeCode,
                  const RecList& recList);

// Runs a whole generation; every outcome is shown through ShowMessageBox. An existing file is
// replaced only by a completely written one.
void GenerateIconPack(const GenerationRequest& request);

// Lets the output file accept only the first `limit` bytes written to it, so that a test can
// make any part of the writing fail.
class ScopedOutputByteLimit {
public:
    explicit ScopedOutputByteLimit(std::size_t limit);
    ~ScopedOutputByteLimit();
    ScopedOutputByteLimit(const ScopedOutputByteLimit&) = delete;
    ScopedOutputByteLimit& operator=(const ScopedOutputByteLimit&) = delete;

private:
    std::optional<std::size_t> previous_;
};

}  // namespace sigil
