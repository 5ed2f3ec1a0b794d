#include "PictureChecks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ByteOrder.h"
#include "Crc32.h"

namespace sigil {

namespace {

StructureCheck Problem(std::string problem) { return {std::move(problem)}; }

StructureCheck CutShort(std::string_view where) {
    return Problem("the picture is damaged or incomplete: it ends " + std::string(where) +
                   " (the file is cut short).");
}

StructureCheck Overlong(std::string_view what) {
    return Problem("the picture is damaged: " + std::string(what) +
                   " claims more bytes than the file holds.");
}

bool StartsWith(PictureBytes bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

void Widen(StructureCheck& check, std::int64_t width, std::int64_t height) {
    check.width = std::max(check.width, width);
    check.height = std::max(check.height, height);
}

// PNG: an 8-byte signature, then chunks of a 4-byte length, a 4-byte type, the data and a
// 4-byte CRC; IHDR, 13 bytes, comes first and holds the sides; IEND ends the file.
namespace png {
constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
constexpr std::size_t kChunkFraming = 12;  // length, type and CRC
constexpr std::size_t kHeaderDataBytes = 13;
constexpr std::uint32_t kLongestChunk = 0x7FFFFFFF;  // the format's own limit

// A chunk a decoder must understand: its type begins with a capital letter.
bool Critical(std::string_view type) { return (type[0] & 0x20) == 0; }
// The only critical chunks the format has; a decoder stops at any other.
bool KnownCritical(std::string_view type) {
    return type == "IHDR" || type == "PLTE" || type == "IDAT" || type == "IEND";
}
}  // namespace png

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// GIF: "GIF87a" or "GIF89a", the logical screen (sides at 6 and 8), then blocks up to the
// trailer 0x3B: extensions (0x21) and images (0x2C, sides at 5 and 7 of the descriptor), each
// followed by sub-blocks of a length byte and that many bytes, closed by an empty one.
namespace gif {
constexpr std::size_t kScreenEnd = 13;
constexpr std::size_t kDescriptorBytes = 10;
constexpr std::uint8_t kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;
constexpr std::uint8_t kHasColourTable = 0x80;

std::size_t ColourTableBytes(std::uint8_t packed) {
    return (packed & kHasColourTable) ? 3u << ((packed & 7) + 1) : 0;
}
}  // namespace gif

// JPEG: markers 0xFF xx; most are followed by a 2-byte length that counts itself. After a
// start-of-scan segment comes entropy-coded data, in which 0xFF is always followed by 0x00 or
// a restart marker, up to the next marker; end-of-image (0xD9) ends the file.
namespace jpeg {
constexpr std::uint8_t kStartOfImage = 0xD8, kEndOfImage = 0xD9, kStartOfScan = 0xDA;

bool Standalone(std::uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}
// The start-of-frame markers, which hold the sides: every 0xC0 to 0xCF but DHT, JPG and DAC.
bool StartOfFrame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
}  // namespace jpeg

// ICO and CUR: a 6-byte header (0, type 1 or 2, count), then 16-byte entries whose data size
// and offset lie at 8 and 12; an entry's data is a PNG file or a bitmap's info header and
// pixels.
namespace ico {
constexpr std::size_t kHeaderBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kInfoHeaderBytes = 12;  // enough for the sides of any info header
}  // namespace ico

// ICNS: "icns" and the container's length, then entries of a 4-byte type and a length that
// counts those 8 bytes.
namespace icns {
constexpr std::size_t kHeaderBytes = 8;
}  // namespace icns

}  // namespace

StructureCheck CheckPngStructure(PictureBytes file) {
    if (!StartsWith(file, png::kSignature)) return Problem("it is not a PNG picture.");
    StructureCheck check;
    std::size_t at = png::kSignature.size();
    bool first = true;
    while (true) {
        if (file.size() - at < 8) return CutShort("inside a chunk");
        const std::uint32_t length = LoadBE32(file, at);
        const std::string_view type(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        if (length > png::kLongestChunk) return Overlong("a chunk");
        if (file.size() - at < png::kChunkFraming + std::size_t{length}) {
            return type == "IDAT" ? CutShort("inside its image data") : Overlong("a chunk");
        }
        if (!std::all_of(type.begin(), type.end(), IsAsciiLetter)) {
            return Problem("the picture is damaged: a chunk's type is not four letters.");
        }
        // libpng takes a critical chunk that fails its checksum for an error, which it tells on
        // the terminal itself, past every handler; one of the others it merely skips.
        if (png::Critical(type) && Crc32(file.subspan(at + 4, 4 + std::size_t{length})) !=
                                       LoadBE32(file, at + 8 + length)) {
            return Problem("the picture is damaged: its " + std::string(type) +
                           " chunk fails its checksum.");
        }
        // libpng tells of one on the terminal before it gives up, past every handler.
        if (png::Critical(type) && !png::KnownCritical(type)) {
            return Problem("the picture is damaged: it holds a critical chunk, " +
                           std::string(type) + ", that no PNG decoder knows.");
        }
        if (first) {
            if (type != "IHDR" || length != png::kHeaderDataBytes) {
                return Problem("the picture is damaged: its header does not come first.");
            }
            const std::int64_t width = LoadBE32(file, at + 8), height = LoadBE32(file, at + 12);
            if (width == 0 || height == 0) return Problem("the picture has no pixels.");
            Widen(check, width, height);
            first = false;
        }
        at += png::kChunkFraming + length;
        if (type == "IEND") return check;
    }
}

StructureCheck CheckGifStructure(PictureBytes file) {
    if (!StartsWith(file, "GIF87a") && !StartsWith(file, "GIF89a")) {
        return Problem("it is not a GIF picture.");
    }
    if (file.size() < gif::kScreenEnd) return CutShort("inside its header");
    StructureCheck check;
    Widen(check, LoadLE16(file, 6), LoadLE16(file, 8));
    std::size_t at = gif::kScreenEnd + gif::ColourTableBytes(file[10]);
    // Sub-blocks until the empty one; false when the file ends first.
    const auto skipSubBlocks = [&] {
        while (at < file.size()) {
            const std::size_t length = file[at++];
            if (length == 0) return true;
            if (file.size() - at < length) return false;
            at += length;
        }
        return false;
    };
    bool anyImage = false;
    while (at < file.size()) {
        const std::uint8_t block = file[at++];
        if (block == gif::kTrailer) {
            if (!anyImage) return Problem("the picture holds no image.");
            return check;
        }
        if (block == gif::kExtension) {
            if (at == file.size()) break;
            ++at;  // the extension's label
        } else if (block == gif::kImage) {
            if (file.size() - at < gif::kDescriptorBytes) break;
            Widen(check, LoadLE16(file, at + 4), LoadLE16(file, at + 6));
            const std::size_t table = gif::ColourTableBytes(file[at + 8]);
            at += gif::kDescriptorBytes - 1;  // the descriptor's packed byte is its last
            if (file.size() - at < table + 1) break;
            at += table + 1;  // the local colour table and the LZW code size
            anyImage = true;
        } else {
            return Problem("the picture is damaged: it holds a block of no known kind.");
        }
        if (!skipSubBlocks()) break;
    }
    return CutShort("before its trailer");
}

StructureCheck CheckJpegStructure(PictureBytes file) {
    if (file.size() < 3 || file[0] != 0xFF || file[1] != jpeg::kStartOfImage) {
        return Problem("it is not a JPEG picture.");
    }
    StructureCheck check;
    std::size_t at = 2;
    bool anyScan = false;
    while (true) {
        // Markers may be preceded by any number of 0xFF fill bytes.
        while (at < file.size() && file[at] != 0xFF) {
            if (!anyScan) return Problem("the picture is damaged: a segment has no marker.");
            ++at;
        }
        while (at < file.size() && file[at] == 0xFF) ++at;
        if (at >= file.size()) return CutShort("before its end marker");
        const std::uint8_t marker = file[at++];
        if (marker == 0x00 || jpeg::Standalone(marker)) continue;  // within entropy-coded data
        if (marker == jpeg::kEndOfImage) {
            if (!anyScan) return Problem("the picture holds no image data.");
            return check;
        }
        if (file.size() - at < 2) return CutShort("inside a segment");
        const std::size_t length = LoadBE16(file, at);
        if (length < 2) return Problem("the picture is damaged: a segment has no length.");
        if (file.size() - at < length) return CutShort("inside a segment");
        if (jpeg::StartOfFrame(marker)) {
            if (length < 7) return Problem("the picture is damaged: its frame header is short.");
            Widen(check, LoadBE16(file, at + 5), LoadBE16(file, at + 3));
        }
        at += length;
        if (marker == jpeg::kStartOfScan) {
            anyScan = true;
            // The entropy-coded data runs to the next 0xFF that is neither stuffing (0x00) nor
            // a restart marker, which the loop above then reads.
            while (true) {
                const auto* next = static_cast<const std::uint8_t*>(
                    std::memchr(file.data() + at, 0xFF, file.size() - at));
                if (next == nullptr || next + 1 >= file.data() + file.size()) {
                    return CutShort("inside its image data");
                }
                at = static_cast<std::size_t>(next - file.data());
                const std::uint8_t following = file[at + 1];
                if (following != 0x00 && following != 0xFF && !jpeg::Standalone(following)) break;
                at += 2;
            }
        }
    }
}

bool LooksLikeIco(PictureBytes file) {
    if (file.size() < ico::kHeaderBytes || LoadLE16(file, 0) != 0) return false;
    const std::uint16_t type = LoadLE16(file, 2), count = LoadLE16(file, 4);
    return (type == 1 || type == 2) && count > 0 &&
           file.size() >= ico::kHeaderBytes + std::size_t{count} * ico::kEntryBytes;
}

StructureCheck CheckIcoStructure(PictureBytes file) {
    if (!LooksLikeIco(file)) return Problem("it is not an icon (ICO) picture.");
    StructureCheck check;
    const std::uint16_t count = LoadLE16(file, 4);
    for (std::size_t entry = 0; entry < count; ++entry) {
        const std::size_t at = ico::kHeaderBytes + entry * ico::kEntryBytes;
        const std::size_t size = LoadLE32(file, at + 8), offset = LoadLE32(file, at + 12);
        if (size == 0 || offset > file.size() || file.size() - offset < size) {
            return Overlong("an image in its directory");
        }
        const PictureBytes image = file.subspan(offset, size);
        if (StartsWith(image, png::kSignature)) {
            const StructureCheck embedded = CheckPngStructure(image);
            if (!embedded.sound()) return embedded;
            Widen(check, embedded.width, embedded.height);
        } else {
            if (image.size() < ico::kInfoHeaderBytes) return Overlong("an image in its directory");
            // A bitmap in an icon stores twice its height: the colours, then the mask.
            const auto width = static_cast<std::int32_t>(LoadLE32(image, 4));
            const auto height = static_cast<std::int32_t>(LoadLE32(image, 8));
            Widen(check, std::abs(std::int64_t{width}), std::abs(std::int64_t{height}) / 2);
        }
        // The directory's own sides, a byte each, 0 meaning 256.
        Widen(check, file[at] == 0 ? 256 : file[at], file[at + 1] == 0 ? 256 : file[at + 1]);
    }
    return check;
}

StructureCheck CheckIcnsStructure(PictureBytes file) {
    if (!StartsWith(file, "icns")) return Problem("it is not an Apple icon (ICNS) picture.");
    if (file.size() < icns::kHeaderBytes) return CutShort("inside its header");
    const std::size_t length = LoadBE32(file, 4);
    if (length < icns::kHeaderBytes) return Problem("the picture is damaged: it has no length.");
    if (length > file.size()) return CutShort("before its last entry");
    StructureCheck check;
    std::size_t at = icns::kHeaderBytes;
    int entries = 0;
    while (at < length) {
        if (++entries > kMaxIcnsEntries) {
            return Problem("it holds more than " + std::to_string(kMaxIcnsEntries) +
                           " entries, far more than any icon holds.");
        }
        if (length - at < icns::kHeaderBytes) return Overlong("an entry");
        const std::size_t size = LoadBE32(file, at + 4);
        if (size < icns::kHeaderBytes || length - at < size) return Overlong("an entry");
        const PictureBytes data = file.subspan(at + icns::kHeaderBytes, size - icns::kHeaderBytes);
        if (StartsWith(data, png::kSignature)) {
            const StructureCheck embedded = CheckPngStructure(data);
            if (!embedded.sound()) return embedded;
            Widen(check, embedded.width, embedded.height);
        }
        at += size;
    }
    return check;
}

}  // namespace sigil
