// Reads an icon pack back: the database header, the record list and each record's bitmap
// family, checking every rule the writer keeps. Reads nothing outside the bytes it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Colour.h"
#include "Pack_kinds.h"

namespace sigil {

struct PackProblem {
    std::size_t offset;  // from the start of the file
    std::string text;
};

struct DecodedBitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint16_t> pixels;  // RGB 5-6-5, row by row from the top
};

struct PackSlot {
    int number = 0;  // 1 to 15
    bool transparent = false;
    TColor transparentColour = kWhite;        // from the low-density bitmap's direct colour block
    std::uint16_t transparentValue = 0xFFFF;  // 5-6-5, from the high-density bitmap
    DecodedBitmap low;
    DecodedBitmap high;
};

struct PackContents {
    std::string name;  // the name field's bytes, up to its first zero
    std::uint16_t attributes = 0;
    std::uint16_t version = 0;
    std::uint32_t creationDate = 0;  // seconds since 1904-01-01
    TypeCode typeCode{};
    TypeCode creator{};
    std::uint16_t recordCount = 0;
    std::optional<PackKind> kind;
    std::vector<PackSlot> iconSlots;  // the records that could be decoded, in file order
    std::vector<PackProblem> problems;
    // The header has an icon pack's type or creator; otherwise the file is something else
    // altogether and its one problem says so.
    bool recognised = false;

    bool ok() const { return problems.empty(); }
    // The pack opens into an editor: its kind is known and every one of its fifteen records
    // could be read. What else breaks the format's rules is told, not refused.
    bool opens() const { return kind && iconSlots.size() == kSlotCount; }
};

// How many of a pack's problems a message lists.
inline constexpr int kProblemsShown = 5;

// The problems as a message lists them, a line each: "offset N: text" for the first
// kProblemsShown of them, then "and M more" for the rest. Empty when there are none.
std::string ProblemListText(const std::vector<PackProblem>& problems);

// The file starts with a database header of an icon pack's type or creator: it is meant as a
// pack, sound or not.
bool HasIconPackHeader(std::span<const std::uint8_t> file);
// A file meant as a pack rather than a picture, wherever files of both kinds arrive: named
// .pdb in any case, or its first bytes (pdb_header::kBytes are enough) a pack's header.
bool IsPackFile(std::string_view fileName, std::span<const std::uint8_t> head);

// The largest file that can be an icon pack (the largest kind, fifteen records).
std::size_t MaxIconPackBytes();

// file holds the first bytes of a file of fileSize bytes (at least file.size()): all of it, or
// as much as the largest icon pack can have.
PackContents ReadIconPack(std::span<const std::uint8_t> file, std::uintmax_t fileSize);
inline PackContents ReadIconPack(std::span<const std::uint8_t> file) {
    return ReadIconPack(file, file.size());
}

}  // namespace sigil
