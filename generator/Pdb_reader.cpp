#include "Pdb_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Bmpresource.h"
#include "ByteOrder.h"
#include "Generator.h"
#include "Pdb_header.h"
#include "Pdb_record.h"

namespace sigil {

namespace {

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string Quoted(const TypeCode& code) {
    std::string text = "\"";
    for (char c : code) text += (c >= 0x20 && c < 0x7F) ? c : '?';
    return text + "\"";
}

// Checks of one field at a time, each naming its offset in the file when it fails.
class Checker {
public:
    Checker(std::span<const std::uint8_t> bytes, std::size_t base,
            std::vector<PackProblem>& problems, std::string prefix)
        : bytes_(bytes), base_(base), problems_(problems), prefix_(std::move(prefix)) {}

    std::uint8_t U8(std::size_t at) const { return bytes_[at]; }
    std::uint16_t U16(std::size_t at) const { return LoadBE16(bytes_.data() + at); }
    std::uint32_t U32(std::size_t at) const { return LoadBE32(bytes_.data() + at); }

    void Report(std::size_t at, const std::string& text) {
        problems_.push_back({base_ + at, prefix_ + text});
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
    void ExpectZeros(std::size_t at, std::size_t count, const char* what) {
        for (std::size_t i = 0; i < count; ++i) {
            if (bytes_[at + i] != 0) {
                Report(at + i, std::string(what) + " should be zero but holds " + Hex(bytes_[at + i]));
                return;
            }
        }
    }

private:
    void Mismatch(std::size_t at, const char* field, std::uint32_t found, std::uint32_t expected) {
        Report(at, std::string(field) + " is " + std::to_string(found) + " (" + Hex(found) +
                       "), expected " + std::to_string(expected) + " (" + Hex(expected) + ")");
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t base_;
    std::vector<PackProblem>& problems_;
    std::string prefix_;
};

void DecodePixels(std::span<const std::uint8_t> bytes, std::int32_t width, std::int32_t height,
                  DecodedBitmap& bitmap) {
    bitmap.width = width;
    bitmap.height = height;
    const auto count = static_cast<std::size_t>(width * height);
    bitmap.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) bitmap.pixels[i] = LoadBE16(bytes.data() + 2 * i);
}

// A record of the right length for its kind: every field of the family, then its pixels.
PackSlot ReadRecord(std::span<const std::uint8_t> record, std::size_t offset, int number,
                    const PackKind& kind, const RecordLayout& layout,
                    std::vector<PackProblem>& problems) {
    Checker check(record, offset, problems, "slot " + std::to_string(number) + ": ");
    const auto w = static_cast<std::uint16_t>(layout.lowWidth);
    const auto h = static_cast<std::uint16_t>(layout.lowHeight);
    PackSlot slot;
    slot.number = number;

    check.Expect16(0, w, "low-density width");
    check.Expect16(2, h, "low-density height");
    check.Expect16(4, static_cast<std::uint16_t>(2 * w), "low-density row bytes");
    const std::uint16_t flags = check.U16(6);
    if (flags != kFlagDirectColor && flags != (kFlagDirectColor | kFlagHasTransparency)) {
        check.Report(6, "low-density flags are " + Hex(flags) + ", expected 0x400 or 0x2400");
    }
    slot.transparent = flags & kFlagHasTransparency;
    check.Expect8(8, 16, "low-density pixel size");
    check.Expect8(9, 2, "low-density version");
    check.Expect16(10, static_cast<std::uint16_t>(layout.separatorOffset / 4),
                   "next depth offset");
    check.ExpectZeros(12, 4, "transparent index, compression and reserved bytes");
    check.Expect8(16, 5, "red bits");
    check.Expect8(17, 6, "green bits");
    check.Expect8(18, 5, "blue bits");
    check.ExpectZeros(19, 2, "direct colour reserved and index bytes");
    slot.transparentColour = static_cast<TColor>(check.U8(21)) |
                             (static_cast<TColor>(check.U8(22)) << 8) |
                             (static_cast<TColor>(check.U8(23)) << 16);

    const std::size_t lowEnd = kBitmapHeaderBytes + 2u * w * h;
    check.ExpectZeros(lowEnd, layout.separatorOffset - lowEnd, "alignment filler");

    const std::size_t separator = layout.separatorOffset;
    check.ExpectZeros(separator, 8, "separator");
    check.Expect8(separator + 8, 0xFF, "separator pixel size");
    check.Expect8(separator + 9, 1, "separator version");
    check.ExpectZeros(separator + 10, 6, "separator");

    const std::size_t high = separator + kSeparatorBytes;
    check.Expect16(high + 0, static_cast<std::uint16_t>(kind.width), "high-density width");
    check.Expect16(high + 2, static_cast<std::uint16_t>(kind.height), "high-density height");
    check.Expect16(high + 4, static_cast<std::uint16_t>(2 * kind.width), "high-density row bytes");
    check.Expect16(high + 6, flags, "high-density flags (as the low-density ones)");
    check.Expect8(high + 8, 16, "high-density pixel size");
    check.Expect8(high + 9, 3, "high-density version");
    check.Expect8(high + 10, kBitmapHeaderBytes, "high-density header size");
    check.Expect8(high + 11, 1, "high-density pixel format");
    check.ExpectZeros(high + 12, 2, "high-density reserved and compression bytes");
    check.Expect16(high + 14, kHighDensity, "high-density density");
    slot.transparentValue = static_cast<std::uint16_t>(check.U32(high + 16));
    check.Expect32(high + 16, ColorToRGB565(slot.transparentColour),
                   "transparent value (the direct colour block's colour in 5-6-5)");
    check.Expect32(high + 20, 0, "next bitmap offset");

    DecodePixels(record.subspan(kBitmapHeaderBytes), w, h, slot.low);
    DecodePixels(record.subspan(high + kBitmapHeaderBytes), kind.width, kind.height, slot.high);
    return slot;
}

}  // namespace

std::size_t MaxIconPackBytes() {
    std::size_t largest = 0;
    for (const PackKind& kind : kPackKinds) {
        largest = std::max<std::size_t>(largest, IconRecordLayout(kind.width, kind.height)->length);
    }
    return kPdbHeaderBytes + kSlotCount * (kRecordEntryBytes + largest);
}

PackContents ReadIconPack(std::span<const std::uint8_t> file) {
    PackContents pack;
    std::vector<PackProblem>& problems = pack.problems;
    Checker check(file, 0, problems, "");
    if (file.size() < kPdbHeaderBytes) {
        check.Report(0, "the file is " + std::to_string(file.size()) +
                            " bytes long, shorter than the 78-byte database header");
        return pack;
    }
    pack.headerRead = true;
    const auto nameEnd = std::find(file.begin(), file.begin() + kDbNameBytes, std::uint8_t{0});
    pack.name.assign(file.begin(), nameEnd);
    if (nameEnd == file.begin() + kDbNameBytes) {
        check.Report(0, "the name field has no closing zero byte");
    }
    pack.attributes = check.U16(32);
    pack.version = check.U16(34);
    pack.creationDate = check.U32(36);
    std::memcpy(pack.typeCode.data(), file.data() + 60, 4);
    std::memcpy(pack.creator.data(), file.data() + 64, 4);
    pack.recordCount = check.U16(76);
    pack.kind = PackKindByTypeCode(pack.typeCode);

    check.Expect32(52, 0, "application info offset");
    check.Expect32(56, 0, "sort info offset");
    if (!pack.kind) {
        check.Report(60, "type " + Quoted(pack.typeCode) +
                             " is no icon pack kind (\"Qvai\", \"Qvsi\" or \"Qvci\")");
    }
    if (pack.creator != kCreatorCode) {
        check.Report(64, "creator " + Quoted(pack.creator) + ", expected \"ob50\"");
    }
    check.Expect32(72, 0, "next record list");
    check.Expect16(76, kSlotCount, "number of records");

    const std::size_t count = pack.recordCount;
    const std::size_t listEnd = kPdbHeaderBytes + kRecordEntryBytes * count;
    if (listEnd > file.size()) {
        check.Report(file.size(), "the record list of " + std::to_string(count) +
                                      " entries ends at " + std::to_string(listEnd) +
                                      ", past the end of the file (" +
                                      std::to_string(file.size()) + " bytes)");
        return pack;
    }
    std::vector<std::uint32_t> offsets(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kPdbHeaderBytes + kRecordEntryBytes * i;
        offsets[i] = check.U32(entry);
        check.ExpectZeros(entry + 4, 4, ("record " + std::to_string(i + 1) +
                                         " entry's attributes and unique ID").c_str());
    }

    const std::optional<RecordLayout> layout =
        pack.kind ? IconRecordLayout(pack.kind->width, pack.kind->height) : std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kPdbHeaderBytes + kRecordEntryBytes * i;
        const std::string record = "record " + std::to_string(i + 1);
        const std::size_t start = offsets[i];
        const std::size_t end = i + 1 < count ? offsets[i + 1] : file.size();
        if (i == 0 && start != listEnd) {
            check.Report(entry, record + " starts at " + std::to_string(start) +
                                    ", expected " + std::to_string(listEnd) +
                                    " right after the record list");
            continue;
        }
        if (start > file.size() || end < start || end > file.size()) {
            check.Report(entry, record + " offset " + std::to_string(start) +
                                    " lies outside the file or before the previous record");
            continue;
        }
        if (!layout) continue;
        if (end - start != layout->length) {
            check.Report(start, record + " is " + std::to_string(end - start) +
                                    " bytes long, expected " + std::to_string(layout->length) +
                                    " for " + std::string(pack.kind->name) + " icons");
            continue;
        }
        pack.iconSlots.push_back(ReadRecord(file.subspan(start, layout->length), start,
                                        static_cast<int>(i + 1), *pack.kind, *layout, problems));
    }
    return pack;
}

}  // namespace sigil
