#include "PictureChecks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ByteOrder.h"
#include "Crc32.h"
#include "PictureTexts.h"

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

namespace {

std::string ChecksumProblem(std::string_view type) {
    return "the picture is damaged: its " + std::string(type) + " chunk fails its checksum.";
}

// The chunks in turn from the signature, as libpng checks them, to IEND; or, toImageData, to
// the first IDAT chunk after the header. Of a part of the file, what more it needs.
PngHead WalkPngChunks(PictureBytes bytes, std::uint64_t fileSize, bool toImageData) {
    PngHead head;
    StructureCheck& check = head.check;
    const auto problem = [&head](StructureCheck refused) {
        head.check = std::move(refused);
        return head;
    };
    if (!StartsWith(bytes, kPngSignature)) return problem(Problem("it is not a PNG picture."));
    fileSize = std::max<std::uint64_t>(fileSize, bytes.size());
    // Twice as many bytes at least, so that a file of many chunks is read again only a few times.
    const auto more = [&](std::uint64_t needed) {
        head.wanted = std::min(fileSize, std::max(needed, 2 * std::uint64_t{bytes.size()}));
        return head;
    };
    std::size_t at = kPngSignature.size();
    bool first = true;
    while (true) {
        if (fileSize - at < 8) return problem(CutShort("inside a chunk"));
        if (bytes.size() - at < 8) return more(at + 8);
        const std::uint32_t length = LoadBE32(bytes, at);
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        if (length > png::kLongestChunk) return problem(Overlong("a chunk"));
        if (toImageData && !first && type == "IDAT") {
            head.imageDataAt = at;
            return head;
        }
        if (fileSize - at < png::kChunkFraming + std::uint64_t{length}) {
            return problem(type == "IDAT" ? CutShort("inside its image data")
                                          : Overlong("a chunk"));
        }
        if (bytes.size() - at < png::kChunkFraming + std::size_t{length}) {
            return more(at + png::kChunkFraming + std::uint64_t{length});
        }
        if (!std::all_of(type.begin(), type.end(), IsAsciiLetter)) {
            return problem(Problem("the picture is damaged: a chunk's type is not four letters."));
        }
        // libpng takes a critical chunk that fails its checksum for an error, which it tells on
        // the terminal itself, past every handler; one of the others it merely skips.
        if (png::Critical(type) && Crc32(bytes.subspan(at + 4, 4 + std::size_t{length})) !=
                                       LoadBE32(bytes, at + 8 + length)) {
            return problem(Problem(ChecksumProblem(type)));
        }
        // libpng tells of one on the terminal before it gives up, past every handler.
        if (png::Critical(type) && !png::KnownCritical(type)) {
            return problem(Problem("the picture is damaged: it holds a critical chunk, " +
                                   std::string(type) + ", that no PNG decoder knows."));
        }
        if (first) {
            if (type != "IHDR" || length != png::kHeaderDataBytes) {
                return problem(Problem("the picture is damaged: its header does not come first."));
            }
            const std::int64_t width = LoadBE32(bytes, at + 8), height = LoadBE32(bytes, at + 12);
            if (width == 0 || height == 0) return problem(Problem("the picture has no pixels."));
            Widen(check, width, height);
            first = false;
        }
        at += png::kChunkFraming + length;
        if (type == "IEND") return head;
    }
}

}  // namespace

StructureCheck CheckPngStructure(PictureBytes file) {
    return WalkPngChunks(file, file.size(), false).check;
}

PngHead CheckPngHead(PictureBytes bytes, std::uint64_t fileSize) {
    return WalkPngChunks(bytes, fileSize, true);
}

std::string CheckPngImageData(PictureBytes bytes, std::size_t at, std::size_t checkedEnd) {
    checkedEnd = std::min(checkedEnd, bytes.size());
    while (at <= checkedEnd && checkedEnd - at >= png::kChunkFraming) {
        const std::uint32_t length = LoadBE32(bytes, at);
        if (std::string_view(reinterpret_cast<const char*>(bytes.data() + at + 4), 4) != "IDAT" ||
            length > checkedEnd - at - png::kChunkFraming) {
            break;
        }
        if (Crc32(bytes.subspan(at + 4, 4 + std::size_t{length})) !=
            LoadBE32(bytes, at + 8 + length)) {
            return ChecksumProblem("IDAT");
        }
        at += png::kChunkFraming + length;
    }
    return {};
}

std::string PngCutShortProblem() { return CutShort("inside its image data").problem; }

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
    int scans = 0;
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
            if (++scans > kMaxJpegScans) {
                return Problem("it holds more than " + std::to_string(kMaxJpegScans) +
                               " scans, far more than any encoder writes.");
            }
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
        if (StartsWith(image, kPngSignature)) {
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
        if (StartsWith(data, kPngSignature)) {
            const StructureCheck embedded = CheckPngStructure(data);
            if (!embedded.sound()) return embedded;
            Widen(check, embedded.width, embedded.height);
        }
        at += size;
    }
    return check;
}

PictureBytes IcnsEntryData(PictureBytes file, std::string_view type) {
    if (type.size() != 4 || !CheckIcnsStructure(file).sound()) return {};
    const std::size_t length = LoadBE32(file, 4);
    std::size_t at = icns::kHeaderBytes;
    PictureBytes table;
    if (at < length && StartsWith(file.subspan(at), "TOC ")) {
        table = file.subspan(at + icns::kHeaderBytes, LoadBE32(file, at + 4) - icns::kHeaderBytes);
        at += icns::kHeaderBytes + table.size();
    }
    for (std::size_t listed = 0; at < length; listed += icns::kHeaderBytes) {
        const PictureBytes header = file.subspan(at, icns::kHeaderBytes);
        if (listed + icns::kHeaderBytes <= table.size() &&
            !std::equal(header.begin(), header.end(), table.begin() + listed)) {
            return {};
        }
        const std::size_t size = LoadBE32(header, 4);
        if (StartsWith(header, type)) {
            return file.subspan(at + icns::kHeaderBytes, size - icns::kHeaderBytes);
        }
        at += size;
    }
    return {};
}

namespace {

// TIFF: "II*\0" (little-endian) or "MM\0*" (big-endian), the first directory's offset, then
// there a count of 12-byte entries: a tag, a type, a count and a value or its offset.
namespace tiff {
constexpr std::uint16_t kWidth = 256, kLength = 257, kTileWidth = 322, kTileLength = 323;
constexpr std::uint16_t kShort = 3, kLong = 4;
constexpr std::size_t kEntryBytes = 12;
}  // namespace tiff

// A decimal number of a text header, after any blanks and, where the format has them, "#"
// comments to the end of their line; nothing when there is none or it has more than 9 digits.
std::optional<std::int64_t> HeaderNumber(PictureBytes file, std::size_t& at, bool comments) {
    while (at < file.size()) {
        if (comments && file[at] == '#') {
            while (at < file.size() && file[at] != '\n' && file[at] != '\r') ++at;
        } else if (file[at] == ' ' || (file[at] >= '\t' && file[at] <= '\r')) {
            ++at;
        } else {
            break;
        }
    }
    std::int64_t number = 0;
    int digits = 0;
    while (at < file.size() && file[at] >= '0' && file[at] <= '9') {
        if (++digits > 9) return std::nullopt;
        number = number * 10 + (file[at++] - '0');
    }
    if (digits == 0) return std::nullopt;
    return number;
}

// WebP: "RIFF", the container's length, "WEBP", then chunks of a four-letter type, a
// little-endian length and the data, padded to an even length. VP8X's flags say whether the
// picture is an animation, whose frames are ANMF chunks: a 16-byte header (place and sides, a
// 3-byte number each, then the duration and flags) and the frame's own chunks.
namespace webp {
constexpr std::size_t kHeaderBytes = 12, kChunkHeaderBytes = 8, kFrameHeaderBytes = 16;
constexpr std::uint8_t kAnimationFlag = 0x02, kAlphaFlag = 0x10;

std::int64_t Load24(PictureBytes bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16);
}

struct Chunk {
    std::string_view type;
    PictureBytes data;
};

// The chunks of a run of them, or nothing when one claims more bytes than the run holds.
std::optional<std::vector<Chunk>> Chunks(PictureBytes run) {
    std::vector<Chunk> chunks;
    std::size_t at = 0;
    while (run.size() - at >= kChunkHeaderBytes) {
        const std::uint32_t length = LoadLE32(run, at + 4);
        if (run.size() - at - kChunkHeaderBytes < length) return std::nullopt;
        chunks.push_back({std::string_view(reinterpret_cast<const char*>(run.data() + at), 4),
                          run.subspan(at + kChunkHeaderBytes, length)});
        at += kChunkHeaderBytes + length + (length & 1);
    }
    return chunks;
}

// The sides an image chunk's bitstream gives, or nothing when it is not one.
std::optional<std::pair<std::int64_t, std::int64_t>> ImageSides(const Chunk& chunk) {
    const PictureBytes d = chunk.data;
    if (chunk.type == "VP8 " && d.size() >= 10 && d[3] == 0x9D && d[4] == 0x01 && d[5] == 0x2A) {
        return std::pair{LoadLE16(d, 6) & 0x3FFF, LoadLE16(d, 8) & 0x3FFF};
    }
    if (chunk.type == "VP8L" && d.size() >= 5 && d[0] == 0x2F) {
        const std::uint32_t bits = LoadLE32(d, 1);
        return std::pair{std::int64_t{(bits & 0x3FFF) + 1},
                         std::int64_t{((bits >> 14) & 0x3FFF) + 1}};
    }
    return std::nullopt;
}

void AppendLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendChunk(std::vector<std::uint8_t>& out, std::string_view type, PictureBytes data) {
    out.insert(out.end(), type.begin(), type.end());
    AppendLE(out, static_cast<std::uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}
}  // namespace webp

}  // namespace

StructureCheck CheckTiffStructure(PictureBytes file) {
    const bool little = StartsWith(file, std::string_view("II*\0", 4));
    if (!little && !StartsWith(file, std::string_view("MM\0*", 4))) {
        return Problem("it is not a TIFF picture.");
    }
    if (file.size() < 8) return CutShort("inside its header");
    const auto load16 = [&](std::size_t at) {
        return little ? LoadLE16(file, at) : LoadBE16(file, at);
    };
    const auto load32 = [&](std::size_t at) {
        return little ? LoadLE32(file, at) : LoadBE32(file, at);
    };
    const std::size_t directory = load32(4);
    if (directory < 8 || directory > file.size() - 2) return Overlong("its first directory");
    const std::size_t entries = load16(directory);
    if ((file.size() - directory - 2) / tiff::kEntryBytes < entries) {
        return Overlong("its first directory");
    }
    std::int64_t sides[4] = {0, 0, 0, 0};  // width, length, tile width, tile length
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = directory + 2 + i * tiff::kEntryBytes;
        const std::uint16_t tag = load16(at), type = load16(at + 2);
        if (load32(at + 4) != 1 || (type != tiff::kShort && type != tiff::kLong)) continue;
        const std::int64_t value = type == tiff::kShort ? load16(at + 8) : load32(at + 8);
        if (tag == tiff::kWidth) sides[0] = value;
        if (tag == tiff::kLength) sides[1] = value;
        if (tag == tiff::kTileWidth) sides[2] = value;
        if (tag == tiff::kTileLength) sides[3] = value;
    }
    if (sides[0] == 0 || sides[1] == 0) return Problem("the picture has no pixels.");
    StructureCheck check;
    Widen(check, sides[0], sides[1]);
    // A tile is decoded whole: one far larger than the picture costs as a picture of its size.
    Widen(check, sides[2], sides[3]);
    return check;
}

StructureCheck CheckPnmStructure(PictureBytes file) {
    if (file.size() < 2 || file[0] != 'P' || file[1] < '1' || file[1] > '6') {
        return Problem("it is not a PNM picture.");
    }
    const int kind = file[1] - '0';
    const bool bits = kind == 1 || kind == 4;
    std::size_t at = 2;
    const std::optional<std::int64_t> width = HeaderNumber(file, at, true);
    const std::optional<std::int64_t> height = HeaderNumber(file, at, true);
    const std::optional<std::int64_t> most = bits ? 1 : HeaderNumber(file, at, true);
    if (!width || !height || !most) {
        return at >= file.size() ? CutShort("inside its header")
                                 : Problem(
                                       "the picture is damaged: its header is not three "
                                       "numbers.");
    }
    if (*width == 0 || *height == 0) return Problem("the picture has no pixels.");
    if (*most == 0 || *most > 65535) {
        return Problem("the picture is damaged: its largest sample is not 1 to 65535.");
    }
    StructureCheck check;
    Widen(check, *width, *height);
    if (kind >= 4 && WithinSideLimit(*width, *height)) {
        // The binary kinds: one blank after the header, then every row.
        const std::int64_t sampleBytes = *most > 255 ? 2 : 1;
        const std::int64_t row = kind == 4   ? (*width + 7) / 8
                                 : kind == 5 ? *width * sampleBytes
                                             : 3 * *width * sampleBytes;
        if (static_cast<std::int64_t>(file.size() - std::min(file.size(), at + 1)) <
            row * *height) {
            return CutShort("inside its pixel data");
        }
    }
    return check;
}

StructureCheck CheckXpmStructure(PictureBytes file) {
    if (!StartsWith(file, "/* XPM")) return Problem("it is not an XPM picture.");
    // The values line is the first string: "WIDTH HEIGHT COLOURS CHARACTERS-A-PIXEL ...".
    const auto* quote =
        static_cast<const std::uint8_t*>(std::memchr(file.data(), '"', file.size()));
    if (quote == nullptr) return CutShort("before its values");
    std::size_t at = static_cast<std::size_t>(quote - file.data()) + 1;
    std::optional<std::int64_t> values[4];
    for (auto& value : values) value = HeaderNumber(file, at, false);
    if (!values[0] || !values[1] || !values[2] || !values[3]) {
        return Problem("the picture is damaged: its values are not four numbers.");
    }
    if (*values[0] == 0 || *values[1] == 0) return Problem("the picture has no pixels.");
    // Qt's reader takes 1 to 15 characters a pixel; each colour takes a line of its own.
    if (*values[2] == 0 || *values[2] > static_cast<std::int64_t>(file.size()) || *values[3] == 0 ||
        *values[3] > 15) {
        return Problem("the picture is damaged: its colours do not fit the file.");
    }
    StructureCheck check;
    Widen(check, *values[0], *values[1]);
    return check;
}

StructureCheck CheckWebpStructure(PictureBytes file) {
    if (!StartsWith(file, "RIFF") || file.size() < webp::kHeaderBytes ||
        !StartsWith(file.subspan(8), "WEBP")) {
        return Problem("it is not a WebP picture.");
    }
    const std::size_t length = LoadLE32(file, 4);
    if (length < 4) return Problem("the picture is damaged: it has no length.");
    if (file.size() - 8 < length) return CutShort("before its last chunk");
    const std::optional<std::vector<webp::Chunk>> chunks =
        webp::Chunks(file.subspan(webp::kHeaderBytes, length - 4));
    if (!chunks) return Overlong("a chunk");
    if (chunks->empty()) return Problem("the picture holds no image.");
    StructureCheck check;
    const webp::Chunk& first = chunks->front();
    if (const auto sides = webp::ImageSides(first)) {
        Widen(check, sides->first, sides->second);
        return check;
    }
    if (first.type != "VP8X" || first.data.size() < 10) {
        return Problem("the picture is damaged: it begins with no image.");
    }
    Widen(check, webp::Load24(first.data, 4) + 1, webp::Load24(first.data, 7) + 1);
    const bool animation = first.data[0] & webp::kAnimationFlag;
    for (const webp::Chunk& chunk : *chunks) {
        if (!animation && webp::ImageSides(chunk)) return check;
        if (!animation || chunk.type != "ANMF") continue;
        if (chunk.data.size() < webp::kFrameHeaderBytes) return Overlong("a frame");
        const std::int64_t x = 2 * webp::Load24(chunk.data, 0), y = 2 * webp::Load24(chunk.data, 3);
        const std::int64_t w = webp::Load24(chunk.data, 6) + 1, h = webp::Load24(chunk.data, 9) + 1;
        if (x + w > check.width || y + h > check.height) {
            return Problem("the picture is damaged: its first frame does not fit its canvas.");
        }
        const auto inner = webp::Chunks(chunk.data.subspan(webp::kFrameHeaderBytes));
        if (!inner) return Overlong("a chunk of a frame");
        for (const webp::Chunk& part : *inner) {
            if (webp::ImageSides(part)) return check;
        }
        return Problem("the picture is damaged: its first frame holds no image.");
    }
    return Problem("the picture holds no image.");
}

WebpFrame FirstWebpFrame(PictureBytes file) {
    if (!CheckWebpStructure(file).sound()) return {};
    const auto chunks = webp::Chunks(file.subspan(webp::kHeaderBytes, LoadLE32(file, 4) - 4));
    const webp::Chunk& first = chunks->front();
    if (first.type != "VP8X" || !(first.data[0] & webp::kAnimationFlag)) return {};
    for (const webp::Chunk& chunk : *chunks) {
        if (chunk.type != "ANMF") continue;
        WebpFrame frame;
        frame.x = 2 * webp::Load24(chunk.data, 0);
        frame.y = 2 * webp::Load24(chunk.data, 3);
        bool alpha = false;
        std::vector<std::uint8_t> parts;
        const auto inner = webp::Chunks(chunk.data.subspan(webp::kFrameHeaderBytes));
        for (const webp::Chunk& part : *inner) {
            if (part.type != "ALPH" && !webp::ImageSides(part)) continue;
            alpha = alpha || part.type != "VP8 ";
            webp::AppendChunk(parts, part.type, part.data);
        }
        // A still picture of the frame's sides, with alpha when its data may have it.
        std::vector<std::uint8_t> body(10, 0);
        body[0] = alpha ? webp::kAlphaFlag : 0;
        for (int i = 0; i < 6; ++i) body[4 + i] = chunk.data[6 + i];
        std::vector<std::uint8_t>& still = frame.still;
        const std::string_view riff = "RIFF", kind = "WEBP";
        still.insert(still.end(), riff.begin(), riff.end());
        webp::AppendLE(still, static_cast<std::uint32_t>(4 + 8 + body.size() + parts.size()), 4);
        still.insert(still.end(), kind.begin(), kind.end());
        webp::AppendChunk(still, "VP8X", body);
        still.insert(still.end(), parts.begin(), parts.end());
        return frame;
    }
    return {};
}

}  // namespace sigil
