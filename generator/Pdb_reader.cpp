/*
 * Parses an icon pack held in memory and gathers departures from the format as problems with file
 * offsets, going on after most of them so that one pass tells as much as it can. ReadIconPack
 * drives the stages in order: database header, record list, a test for evenly spaced records of
 * another length, then each record. Each stage relies on the lengths the one before it
 * established, so the order matters. Checker objects for the file and for single records append to
 * the one problem list in PackContents. Sizes for decoding come from the kind's layout, not from
 * the bitmap headers.
 */
#include "Pdb_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Bmpresource.h"
#include "ByteOrder.h"
#include "Pack_kinds.h"
#include "Pdb_header.h"
#include "Pdb_layout.h"

namespace sigil {

namespace {

// The longest result is "0x" and eight digits, 11 bytes with the closing zero, so 16 are enough.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// 0x00BBGGRR as "#RRGGBB".
std::string ColourHex(TColor colour) {
    // Red is the lowest byte, so 0x00112233 gives "#332211". Masking each part to one byte keeps
    // it at two digits.
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(colour & 0xFF),
                  static_cast<unsigned>((colour >> 8) & 0xFF),
                  static_cast<unsigned>((colour >> 16) & 0xFF));
    return text;
}

std::string Quoted(const TypeCode& code) {
    std::string text = "\"";
    // Type codes come straight from the file, so bytes outside printable ASCII become '?' and keep
    // the message readable: 'Q', 'v', 0, 'i' shows as "Qv?i".
    for (char c : code) text += (c >= 0x20 && c < 0x7F) ? c : '?';
    return text + "\"";
}

// Checks of one field at a time, each naming its offset in the file when it fails.
class Checker {
public:
    // Positions passed to the methods count from the start of bytes; base is where bytes starts in
    // the file and is added only when reporting. For a record at 198, a fault at position 9 is
    // reported at 207. The problem list is held by reference and must outlive the checker.
    Checker(std::span<const std::uint8_t> bytes, std::size_t base,
            std::vector<PackProblem>& problems, std::string prefix)
        : bytes_(bytes), base_(base), problems_(problems), prefix_(std::move(prefix)) {}

    // The accessors report nothing about length, so a caller must first make sure that the field
    // lies within bytes_.
    std::uint8_t U8(std::size_t at) const { return bytes_[at]; }
    std::uint16_t U16(std::size_t at) const { return LoadBE16(bytes_, at); }
    std::uint32_t U32(std::size_t at) const { return LoadBE32(bytes_, at); }

    void Report(std::size_t at, const std::string& text) {
        problems_.push_back({base_ + at, prefix_ + text});
    }
    // A problem whose text names its place itself.
    void ReportUnprefixed(std::size_t at, const std::string& text) {
        problems_.push_back({base_ + at, text});
    }

    void Expect8(std::size_t at, std::uint8_t expected, const char* field) {
        if (U8(at) != expected) Mismatch(at, field, U8(at), expected);
    }
    void Expect16(std::size_t at, std::uint16_t expected, const char* field) {
        if (U16(at) != expected) Mismatch(at, field, U16(at), expected);
    }
    void Expect32(std::size_t at, std::uint32_t expected, const char* field) {
        if (U32(at) != expected) Mismatch(at, field, U32(at), expected);
    }
    // Stops at the first byte that is not zero and names that byte's own offset, so a damaged run
    // gives one problem rather than one for each byte. A count of zero checks nothing.
    void ExpectZeros(std::size_t at, std::size_t count, const char* what) {
        for (std::size_t i = 0; i < count; ++i) {
            if (bytes_[at + i] != 0) {
                Report(at + i,
                       std::string(what) + " should be zero but holds " + Hex(bytes_[at + i]));
                return;
            }
        }
    }

private:
    // Gives both notations, as in "low-density version is 3 (0x3), expected 2 (0x2)", after the
    // checker's prefix.
    void Mismatch(std::size_t at, const char* field, std::uint32_t found, std::uint32_t expected) {
        Report(at, std::string(field) + " is " + std::to_string(found) + " (" + Hex(found) +
                       "), expected " + std::to_string(expected) + " (" + Hex(expected) + ")");
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t base_;
    std::vector<PackProblem>& problems_;
    std::string prefix_;
};

// Takes the first 2 * width * height bytes, two for each pixel with no padding between rows; bytes
// may run on past them but must not be shorter. The bytes F8 00 become 0xF800, pure red in 5-6-5.
void DecodePixels(std::span<const std::uint8_t> bytes, std::int32_t width, std::int32_t height,
                  DecodedBitmap& bitmap) {
    bitmap.width = width;
    bitmap.height = height;
    const auto count = static_cast<std::size_t>(width * height);
    bitmap.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) bitmap.pixels[i] = LoadBE16(bytes, 2 * i);
}

// The expected values below are written out rather than taken from the writer's constants,
// so that a fault in those cannot hide.

// The low-density bitmap's header, its direct colour block and the filler after its pixels.
// Gives the flags, which the high-density bitmap repeats.
std::uint16_t CheckLowDensity(Checker& check, const RecordLayout& layout, PackSlot& slot) {
    const auto w = static_cast<std::uint16_t>(layout.lowWidth);
    const auto h = static_cast<std::uint16_t>(layout.lowHeight);
    check.Expect16(bitmap::kWidth, w, "low-density width");
    check.Expect16(bitmap::kHeight, h, "low-density height");
    check.Expect16(bitmap::kRowBytes, static_cast<std::uint16_t>(2 * w), "low-density row bytes");
    // The flags are read rather than just compared, because two values are valid: direct colour
    // alone, or direct colour with transparency.
    const std::uint16_t flags = check.U16(bitmap::kFlags);
    if (flags != 0x0400 && flags != 0x2400) {
        check.Report(bitmap::kFlags,
                     "low-density flags are " + Hex(flags) + ", expected 0x400 or 0x2400");
    }
    // Taken from its own bit even when the flags were reported as wrong, so the slot still gets a
    // usable setting.
    slot.transparent = flags & 0x2000;
    check.Expect8(bitmap::kPixelSize, 16, "low-density pixel size");
    check.Expect8(bitmap::kVersion, 2, "low-density version");
    // The field counts in 4-byte units: a separator at 1000 is stored as 250.
    check.Expect16(bitmap_v2::kNextDepthOffset,
                   static_cast<std::uint16_t>(layout.separatorOffset / 4), "next depth offset");
    // These four bytes are 12 to 15: the index, the compression byte and the two reserved ones.
    check.ExpectZeros(bitmap_v2::kTransparentIndex, 4,
                      "transparent index, compression and reserved bytes");
    check.Expect8(bitmap_v2::kRedBits, 5, "red bits");
    check.Expect8(bitmap_v2::kGreenBits, 6, "green bits");
    check.Expect8(bitmap_v2::kBlueBits, 5, "blue bits");
    check.ExpectZeros(bitmap_v2::kColourReserved, 2, "direct colour reserved and index bytes");
    // Puts the three bytes together as 0x00BBGGRR: red 0x12, green 0x34 and blue 0x56 give
    // 0x00563412.
    slot.transparentColour = static_cast<TColor>(check.U8(bitmap_v2::kTransparentRed)) |
                             (static_cast<TColor>(check.U8(bitmap_v2::kTransparentGreen)) << 8) |
                             (static_cast<TColor>(check.U8(bitmap_v2::kTransparentBlue)) << 16);
    // An opaque slot's colour is white; opening such a slot makes it white, so a pack that
    // holds another colour there would not be generated again as it is.
    if (!slot.transparent && slot.transparentColour != kWhite) {
        // Unprefixed because the sentence already names the slot.
        check.ReportUnprefixed(bitmap_v2::kTransparentRed, "slot " + std::to_string(slot.number) +
                                                               " is opaque but its colour is " +
                                                               ColourHex(slot.transparentColour) +
                                                               ", not white");
    }
    // 15 by 15 pixels end at 24 + 450 = 474, so a separator at 476 leaves two filler bytes to
    // check. The layout must not put the separator before lowEnd, or the unsigned difference below
    // would wrap to a huge count.
    const std::size_t lowEnd = bitmap_v2::kHeaderBytes + 2u * w * h;
    check.ExpectZeros(lowEnd, layout.separatorOffset - lowEnd, "alignment filler");
    return flags;
}

// The bitmap that marks where the densities above the first begin.
void CheckSeparator(Checker& check, std::size_t marker) {
    // The four checks together cover all 16 bytes: zeros at 0 to 7, the two markers at 8 and 9,
    // and zeros at 10 to 15.
    check.ExpectZeros(marker, separator::kPixelSize, "separator");
    check.Expect8(marker + separator::kPixelSize, 0xFF, "separator pixel size");
    check.Expect8(marker + separator::kVersion, 1, "separator version");
    check.ExpectZeros(marker + separator::kVersion + 1, separator::kBytes - separator::kVersion - 1,
                      "separator");
}

// The high-density bitmap's header, which starts at high.
void CheckHighDensity(Checker& check, std::size_t high, const PackKind& kind, std::uint16_t flags,
                      PackSlot& slot) {
    check.Expect16(high + bitmap::kWidth, static_cast<std::uint16_t>(kind.width),
                   "high-density width");
    check.Expect16(high + bitmap::kHeight, static_cast<std::uint16_t>(kind.height),
                   "high-density height");
    check.Expect16(high + bitmap::kRowBytes, static_cast<std::uint16_t>(2 * kind.width),
                   "high-density row bytes");
    // Compared with what the low-density header holds, not with a fixed value, so a wrong value
    // that both repeat is reported once.
    check.Expect16(high + bitmap::kFlags, flags, "high-density flags (as the low-density ones)");
    check.Expect8(high + bitmap::kPixelSize, 16, "high-density pixel size");
    check.Expect8(high + bitmap::kVersion, 3, "high-density version");
    check.Expect8(high + bitmap_v3::kHeaderSize, 24, "high-density header size");
    check.Expect8(high + bitmap_v3::kPixelFormat, 1, "high-density pixel format");
    check.ExpectZeros(high + bitmap_v3::kReserved, 2,
                      "high-density reserved and compression bytes");
    check.Expect16(high + bitmap_v3::kDensity, 144, "high-density density");
    // The slot keeps the low 16 bits, while the check below compares all 32, so stray upper bytes
    // are still reported. The expected value is made from slot.transparentColour, which
    // CheckLowDensity must have filled in before.
    slot.transparentValue =
        static_cast<std::uint16_t>(check.U32(high + bitmap_v3::kTransparentValue));
    check.Expect32(high + bitmap_v3::kTransparentValue, ColorToRGB565(slot.transparentColour),
                   "transparent value (the direct colour block's colour in 5-6-5)");
    check.Expect32(high + bitmap_v3::kNextBitmapOffset, 0, "next bitmap offset");
}

// A record of the right length for its kind: every field of the family, then its pixels.
PackSlot ReadRecord(std::span<const std::uint8_t> record, std::size_t offset, int number,
                    const PackKind& kind, const RecordLayout& layout,
                    std::vector<PackProblem>& problems) {
    // A checker of its own lets the checks use positions within the record, while the problems
    // carry file offsets and the slot number.
    Checker check(record, offset, problems, "slot " + std::to_string(number) + ": ");
    PackSlot slot;
    slot.number = number;
    // The low-density check has to come first: the high-density one needs its flags and the
    // transparent colour it puts in the slot.
    const std::uint16_t flags = CheckLowDensity(check, layout, slot);
    CheckSeparator(check, layout.separatorOffset);
    const std::size_t high = layout.separatorOffset + separator::kBytes;
    CheckHighDensity(check, high, kind, flags, slot);
    // Decoding goes ahead whatever the checks found. Width and height come from the layout and the
    // kind, so a wrong size in a bitmap header is reported but cannot change how many bytes are
    // read.
    DecodePixels(record.subspan(bitmap_v2::kHeaderBytes), layout.lowWidth, layout.lowHeight,
                 slot.low);
    DecodePixels(record.subspan(high + bitmap_v3::kHeaderBytes), kind.width, kind.height,
                 slot.high);
    return slot;
}

// The database header's fields, the pack's own fields taken from it. False when the file is
// too short for one or is no icon pack at all, which is then its one problem.
bool ReadHeader(std::span<const std::uint8_t> file, const std::string& sizeText, PackContents& pack,
                Checker& check) {
    // This must precede the copies and field reads below, which reach up to byte 77.
    if (file.size() < pdb_header::kBytes) {
        check.Report(0,
                     "the file is " + sizeText + " long, shorter than the 78-byte database header");
        return false;
    }
    std::memcpy(pack.typeCode.data(), file.data() + pdb_header::kType, 4);
    std::memcpy(pack.creator.data(), file.data() + pdb_header::kCreator, 4);
    // Stays empty for an unknown type. With the right creator the file still counts as a pack, and
    // the missing kind is reported further down.
    pack.kind = PackKindByTypeCode(pack.typeCode);
    if (!HasIconPackHeader(file)) {
        check.Report(0,
                     "this is not an icon pack: it has neither an icon pack's type nor the "
                     "creator \"ob50\"");
        return false;
    }
    pack.recognised = true;
    // The search stops at the end of the field, so a name that fills all 32 bytes is kept whole
    // and reported as unclosed instead of running on into the attributes.
    const auto nameEnd =
        std::find(file.begin(), file.begin() + pdb_header::kNameBytes, std::uint8_t{0});
    pack.name.assign(file.begin(), nameEnd);
    if (nameEnd == file.begin() + pdb_header::kNameBytes) {
        check.Report(0, "the name field has no closing zero byte");
    }
    // Attributes, version and creation date are only stored here. The record count is also
    // compared with kSlotCount below, but a different count does not end the reading: the list is
    // then read with the count the file gives.
    pack.attributes = check.U16(pdb_header::kAttributes);
    pack.version = check.U16(pdb_header::kVersion);
    pack.creationDate = check.U32(pdb_header::kCreationDate);
    pack.recordCount = check.U16(pdb_header::kRecordCount);

    check.Expect32(pdb_header::kAppInfoOffset, 0, "application info offset");
    check.Expect32(pdb_header::kSortInfoOffset, 0, "sort info offset");
    if (!pack.kind) {
        check.Report(pdb_header::kType,
                     "type " + Quoted(pack.typeCode) +
                         " is no icon pack kind (\"Qvai\", \"Qvsi\" or \"Qvci\")");
    }
    if (pack.creator != kCreatorCode) {
        check.Report(pdb_header::kCreator,
                     "creator " + Quoted(pack.creator) + ", expected \"ob50\"");
    }
    check.Expect32(pdb_header::kNextRecordList, 0, "next record list");
    check.Expect16(pdb_header::kRecordCount, kSlotCount, "number of records");
    return true;
}

// The record list's data offsets, its entries' other fields checked; nothing when the list
// runs past the end of the file.
std::optional<std::vector<std::uint32_t>> ReadRecordList(std::span<const std::uint8_t> file,
                                                         std::size_t count,
                                                         const std::string& pastEnd,
                                                         Checker& check) {
    // The count comes from the file and can be as high as 65535, so the list's end is tested
    // before anything is allocated or read. Fifteen entries end at 78 + 8 * 15 = 198.
    const std::size_t listEnd = pdb_header::kBytes + record_entry::kBytes * count;
    if (listEnd > file.size()) {
        check.Report(file.size(), "the record list of " + std::to_string(count) +
                                      " entries ends at " + std::to_string(listEnd) + ", " +
                                      pastEnd);
        return std::nullopt;
    }
    std::vector<std::uint32_t> offsets(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = pdb_header::kBytes + record_entry::kBytes * i;
        offsets[i] = check.U32(entry + record_entry::kDataOffset);
        // The four bytes are the attribute byte and the three of the unique ID.
        check.ExpectZeros(
            entry + record_entry::kAttributes, 4,
            ("record " + std::to_string(i + 1) + " entry's attributes and unique ID").c_str());
    }
    return offsets;
}

// Records evenly spaced at another length belong to another kind than the type says; that is
// then the one problem told of them.
bool OfAnotherKind(const std::vector<std::uint32_t>& offsets, std::size_t listEnd,
                   const RecordLayout& layout, const std::string& kindText, Checker& check) {
    // Spacing needs two records, the first directly after the list, and a second one beyond it,
    // which also keeps the unsigned subtraction below from wrapping. Anything else is left for
    // ReadRecords to report record by record.
    if (offsets.size() < 2 || offsets[0] != listEnd || offsets[1] <= offsets[0]) return false;
    const std::uint32_t spacing = offsets[1] - offsets[0];
    if (spacing == layout.length) return false;
    // One uneven gap is enough to rule out another kind. Starts of 198, 1198 and 2198 are evenly
    // 1000 apart; with 2200 as the third, the records are judged one by one instead.
    for (std::size_t i = 2; i < offsets.size(); ++i) {
        if (offsets[i] - offsets[i - 1] != spacing) return false;
    }
    // Reported at the type field, since the type is what disagrees with the records.
    check.Report(pdb_header::kType, "the records are " + std::to_string(spacing) +
                                        " bytes long, expected " + std::to_string(layout.length) +
                                        " for " + kindText);
    return true;
}

// Each record where the layout puts it, as far as the file goes, and nothing after the last.
void ReadRecords(std::span<const std::uint8_t> file, std::uintmax_t fileSize,
                 const std::vector<std::uint32_t>& offsets, std::size_t listEnd,
                 const RecordLayout& layout, const std::string& pastEnd, PackContents& pack,
                 Checker& check) {
    const std::string kindText = std::string(pack.kind->description);
    const std::size_t count = offsets.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = pdb_header::kBytes + record_entry::kBytes * i;
        const std::string record = "record " + std::to_string(i + 1);
        const std::size_t start = offsets[i];
        // Worked out from the index and not from the previous record's offset, so one misplaced
        // record does not make those after it look misplaced too.
        const std::size_t expected = listEnd + i * layout.length;
        if (start != expected) {
            check.Report(entry, record + " starts at " + std::to_string(start) + ", expected " +
                                    std::to_string(expected) + " for " + kindText);
            // The record is left out and the next one tried. iconSlots can therefore have gaps,
            // and a slot's number, not its place in the vector, tells which record it came from.
            continue;
        }
        if (start + layout.length > file.size()) {
            const bool later = i + 1 < count;
            check.Report(entry, record + " ends at " + std::to_string(start + layout.length) +
                                    ", " + pastEnd + (later ? "; so do the records after it" : ""));
            // Expected starts only grow, so no later record could fit either; the message says so
            // once for all of them.
            break;
        }
        // The two tests above guarantee the full layout.length bytes that ReadRecord needs. It
        // adds to the same problem list, so problems stay in the order they are found.
        pack.iconSlots.push_back(ReadRecord(file.subspan(start, layout.length), start,
                                            static_cast<int>(i + 1), *pack.kind, layout,
                                            pack.problems));
    }
    const std::size_t end = listEnd + count * layout.length;
    // Measured by the whole file's size, not by the bytes held, so a tail that was not read is
    // counted too: a last record ending at 10000 in a file of 10012 bytes gives 12.
    if (fileSize > end) {
        // The smaller of the two keeps the reported offset from pointing beyond the bytes held.
        check.Report(std::min(end, file.size()), "the file goes on for " +
                                                     std::to_string(fileSize - end) +
                                                     " bytes after its last record");
    }
}

}  // namespace

bool HasIconPackHeader(std::span<const std::uint8_t> file) {
    if (file.size() < pdb_header::kBytes) return false;
    TypeCode type{}, creator{};
    std::memcpy(type.data(), file.data() + pdb_header::kType, 4);
    std::memcpy(creator.data(), file.data() + pdb_header::kCreator, 4);
    // Either one suffices, so a pack with a damaged type or a foreign creator is still read and
    // gets a precise report.
    return PackKindByTypeCode(type) || creator == kCreatorCode;
}

bool IsPackFile(std::string_view fileName, std::span<const std::uint8_t> head) {
    // Must stay in lower case: the comparison below folds only the file name's letters, and only A
    // to Z, so it does not depend on the locale. The length test comes first because a shorter
    // name has no valid position four characters before its end.
    constexpr std::string_view kExtension = ".pdb";
    const bool named =
        fileName.size() >= kExtension.size() &&
        std::equal(kExtension.begin(), kExtension.end(), fileName.end() - kExtension.size(),
                   [](char wanted, char given) {
                       return wanted == (given >= 'A' && given <= 'Z' ? given - 'A' + 'a' : given);
                   });
    return named || HasIconPackHeader(head);
}

std::size_t MaxIconPackBytes() {
    std::size_t largest = 0;
    for (const PackKind& kind : kPackKinds) {
        largest = std::max<std::size_t>(largest, IconRecordLayout(kind.width, kind.height)->length);
    }
    // If the largest record were 1000 bytes, this would be 78 + 15 * (8 + 1000) = 15198.
    return pdb_header::kBytes + kSlotCount * (record_entry::kBytes + largest);
}

PackContents ReadIconPack(std::span<const std::uint8_t> file, std::uintmax_t fileSize) {
    PackContents pack;
    // Base 0 and no prefix, as positions in the header and the record list already are file
    // offsets.
    Checker check(file, 0, pack.problems, "");
    const std::string sizeText = std::to_string(fileSize) + " bytes";
    // Of a file larger than any pack only the first bytes are read; what lies past them is not
    // known to be past the end of the file.
    const std::string pastEnd = fileSize > file.size()
                                    ? "past the " + std::to_string(file.size()) +
                                          " bytes read of the file (" + sizeText +
                                          "), as many as any pack holds"
                                    : "past the end of the file (" + sizeText + ")";
    if (!ReadHeader(file, sizeText, pack, check)) return pack;
    const std::optional<std::vector<std::uint32_t>> offsets =
        ReadRecordList(file, pack.recordCount, pastEnd, check);
    // The record list is checked even when the kind is unknown, but the records are not, since
    // their length follows from the kind.
    if (!offsets || !pack.kind) return pack;
    const RecordLayout layout = *IconRecordLayout(pack.kind->width, pack.kind->height);
    const std::size_t listEnd = pdb_header::kBytes + record_entry::kBytes * offsets->size();
    // Returning here leaves iconSlots empty, so opens() is false, and spares the reader a
    // misplacement problem for nearly every record.
    if (OfAnotherKind(*offsets, listEnd, layout, std::string(pack.kind->description), check)) {
        return pack;
    }
    ReadRecords(file, fileSize, *offsets, listEnd, layout, pastEnd, pack, check);
    return pack;
}

std::string ProblemListText(const std::vector<PackProblem>& problems) {
    std::string text;
    // Seven problems give five lines and "and 2 more"; exactly five give no closing line. Line
    // breaks go between lines only, so the text does not end with one.
    const std::size_t shown = std::min(problems.size(), std::size_t{kProblemsShown});
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += '\n';
        text += "offset " + std::to_string(problems[i].offset) + ": " + problems[i].text;
    }
    if (problems.size() > shown)
        text += "\nand " + std::to_string(problems.size() - shown) + " more";
    return text;
}

}  // namespace sigil
