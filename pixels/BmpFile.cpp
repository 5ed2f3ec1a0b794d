#include "BmpFile.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ByteOrder.h"
#include "PictureTexts.h"

namespace sigil {

namespace {

// The fields of a bitmap's file header and of its info header, which follows it, by their
// offset from the start of the file.
namespace bmp {
constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kDataOffset = 10;  // 4: where the pixel data starts
constexpr std::size_t kInfoSize = 14;    // 4: the info header's size, which tells its kind
// The OS/2 1.x header of 12 bytes.
constexpr std::size_t kCoreWidth = 18;     // 2
constexpr std::size_t kCoreHeight = 20;    // 2
constexpr std::size_t kCorePlanes = 22;    // 2
constexpr std::size_t kCoreBitCount = 24;  // 2
// Every larger header.
constexpr std::size_t kWidth = 18;        // 4, signed
constexpr std::size_t kHeight = 22;       // 4, signed; negative for rows from the top
constexpr std::size_t kPlanes = 26;       // 2: 1
constexpr std::size_t kBitCount = 28;     // 2
constexpr std::size_t kCompression = 30;  // 4
constexpr std::size_t kColoursUsed = 46;  // 4: palette entries, 0 for all the depth allows
// Version 4 and 5 headers hold the colour masks: red, green, blue and alpha.
constexpr std::size_t kMasks = 54;

constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kOs2HeaderBytes = 64;
constexpr std::uint32_t kV4HeaderBytes = 108;
constexpr std::uint32_t kV5HeaderBytes = 124;
constexpr std::uint32_t kUncompressed = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3,
                        kAlphaBitFields = 6;
}  // namespace bmp

std::string Damaged(const char* detail) { return text::BitmapDamaged(detail); }

// The most palette entries a depth can use; above 8 bits a palette is only a hint of 256 at most.
std::int64_t MostColours(int depth) { return depth <= 8 ? (std::int64_t{1} << depth) : 256; }

bool KnownInfoSize(std::uint32_t size) {
    for (std::uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        if (size == known) return true;
    }
    return false;
}

// An info header's fields, with what is needed to find where the headers end.
struct BmpInfo {
    BmpGeometry geometry;
    int planes = 0;
    int paletteEntryBytes = 4;
    std::int64_t coloursUsed = 0;
    std::int64_t masksBytes = 0;  // colour masks that follow the info header
};

// head holds at least the file header and an info header of infoSize bytes.
BmpInfo ReadBmpInfo(PictureBytes head, std::uint32_t infoSize) {
    BmpInfo info;
    BmpGeometry& geometry = info.geometry;
    geometry.pixelOffset = LoadLE32(head, bmp::kDataOffset);
    if (infoSize == bmp::kCoreHeaderBytes) {
        geometry.width = LoadLE16(head, bmp::kCoreWidth);
        geometry.height = LoadLE16(head, bmp::kCoreHeight);
        info.planes = LoadLE16(head, bmp::kCorePlanes);
        geometry.bitCount = LoadLE16(head, bmp::kCoreBitCount);
        info.paletteEntryBytes = 3;
        return info;
    }
    geometry.width = static_cast<std::int32_t>(LoadLE32(head, bmp::kWidth));
    geometry.height = std::abs(
        static_cast<std::int64_t>(static_cast<std::int32_t>(LoadLE32(head, bmp::kHeight))));
    info.planes = LoadLE16(head, bmp::kPlanes);
    geometry.bitCount = LoadLE16(head, bmp::kBitCount);
    geometry.compression = LoadLE32(head, bmp::kCompression);
    info.coloursUsed = LoadLE32(head, bmp::kColoursUsed);
    // A 40-byte header keeps its colour masks after it; larger ones hold them inside.
    if (infoSize == bmp::kInfoHeaderBytes) {
        if (geometry.compression == bmp::kBitFields) info.masksBytes = 12;
        if (geometry.compression == bmp::kAlphaBitFields) info.masksBytes = 16;
    }
    return info;
}

// Why the depth, the size or the palette's length is none a bitmap we take can have.
std::optional<std::string> WhyNotPixels(const BmpInfo& info) {
    const BmpGeometry& geometry = info.geometry;
    const int depth = geometry.bitCount;
    if (info.planes != 1 ||
        (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)) {
        return Damaged("its colour depth is not one a bitmap can have");
    }
    if (geometry.width <= 0 || geometry.height == 0) return Damaged("it has no pixels");
    if (!WithinSideLimit(geometry.width, geometry.height)) {
        return text::TooLarge(geometry.width, geometry.height);
    }
    if (info.coloursUsed > MostColours(depth)) {
        return Damaged("its palette holds more colours than its depth can use");
    }
    return std::nullopt;
}

// Why the palette and the pixel data do not lie within a file of fileSize bytes.
std::optional<std::string> WhyNotWithinFile(const BmpGeometry& geometry, std::int64_t fileSize) {
    if (geometry.headersEnd > fileSize) return Damaged("it ends inside its palette");
    if (geometry.pixelOffset < geometry.headersEnd || geometry.pixelOffset >= fileSize) {
        return Damaged("its pixel data does not start after its headers");
    }
    if (geometry.uncompressed() && fileSize < geometry.pixelOffset + geometry.PixelBytesNeeded()) {
        return Damaged("its pixel data is cut short");
    }
    return std::nullopt;
}

bool StartsWithBm(PictureBytes bytes) {
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

}  // namespace

bool BmpGeometry::uncompressed() const {
    return compression == bmp::kUncompressed || compression == bmp::kBitFields ||
           compression == bmp::kAlphaBitFields;
}

BmpHeaders ReadBmpGeometry(PictureBytes head, std::int64_t fileSize) {
    if (!StartsWithBm(head)) return {std::nullopt, std::string(text::kNotABitmap)};
    if (head.size() < bmp::kFileHeaderBytes + 4) {
        return {std::nullopt, Damaged("it ends inside its headers")};
    }
    const std::uint32_t infoSize = LoadLE32(head, bmp::kInfoSize);
    // A file that merely starts with "BM" has no header size that a bitmap can have.
    if (!KnownInfoSize(infoSize)) return {std::nullopt, std::string(text::kNotABitmap)};
    if (head.size() < bmp::kFileHeaderBytes + infoSize) {
        return {std::nullopt, Damaged("it ends inside its headers")};
    }
    BmpInfo info = ReadBmpInfo(head, infoSize);
    if (std::optional<std::string> why = WhyNotPixels(info)) return {std::nullopt, *why};
    const int depth = info.geometry.bitCount;
    const std::int64_t paletteEntries =
        depth <= 8 && info.coloursUsed == 0 ? MostColours(depth) : info.coloursUsed;
    info.geometry.headersEnd = static_cast<std::int64_t>(bmp::kFileHeaderBytes + infoSize) +
                               info.masksBytes + paletteEntries * info.paletteEntryBytes;
    if (std::optional<std::string> why = WhyNotWithinFile(info.geometry, fileSize)) {
        return {std::nullopt, *why};
    }
    return {info.geometry, {}};
}

std::int64_t BmpBytesRead(const BmpGeometry& geometry, std::int64_t fileSize) {
    const std::int64_t end =
        geometry.uncompressed()
            ? geometry.pixelOffset + geometry.PixelBytesNeeded()
            // Past the offset, so that the checks find the data where the whole file has it.
            : std::max(geometry.pixelOffset + 1, geometry.headersEnd + kMaxPictureBytes);
    return std::min(end, fileSize);
}

namespace {

// The bytes of a file read in turn as a stream is: reads past the end fail and leave the
// position there.
class ByteStream {
public:
    explicit ByteStream(PictureBytes bytes) : bytes_(bytes) {}

    std::size_t position() const { return at_; }
    void Seek(std::size_t at) { at_ = std::min(at, bytes_.size()); }
    bool AtEnd() const { return at_ >= bytes_.size(); }
    // The next byte, or nothing at the end.
    std::optional<std::uint8_t> Next() {
        if (AtEnd()) return std::nullopt;
        return bytes_[at_++];
    }
    // Up to count bytes; how many there were.
    std::size_t Read(std::uint8_t* out, std::size_t count) {
        const std::size_t got = std::min(count, bytes_.size() - at_);
        std::copy_n(bytes_.data() + at_, got, out);
        at_ += got;
        return got;
    }

private:
    PictureBytes bytes_;
    std::size_t at_ = 0;
};

// The info header as Qt's reader reads it: only headers of 40, 64, 108 and 124 bytes have
// 32-bit fields; it takes any other for the OS/2 header of 16-bit ones.
struct ReaderInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int planes = 0;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
};

ReaderInfo ReadInfoAsQtDoes(PictureBytes file, std::uint32_t infoSize) {
    ReaderInfo info;
    if (infoSize == bmp::kInfoHeaderBytes || infoSize == bmp::kOs2HeaderBytes ||
        infoSize == bmp::kV4HeaderBytes || infoSize == bmp::kV5HeaderBytes) {
        info.width = static_cast<std::int32_t>(LoadLE32(file, bmp::kWidth));
        info.height = static_cast<std::int32_t>(LoadLE32(file, bmp::kHeight));
        info.planes = LoadLE16(file, bmp::kPlanes);
        info.bitCount = LoadLE16(file, bmp::kBitCount);
        info.compression = LoadLE32(file, bmp::kCompression);
        info.coloursUsed = LoadLE32(file, bmp::kColoursUsed);
    } else {
        info.width = static_cast<std::int16_t>(LoadLE16(file, bmp::kCoreWidth));
        info.height = static_cast<std::int16_t>(LoadLE16(file, bmp::kCoreHeight));
        info.planes = LoadLE16(file, bmp::kCorePlanes);
        info.bitCount = LoadLE16(file, bmp::kCoreBitCount);
    }
    return info;
}

// The depths and compressions Qt's reader takes.
bool ReaderTakes(const ReaderInfo& info) {
    const int bits = info.bitCount;
    const std::uint32_t compression = info.compression;
    if (!(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) ||
        info.planes != 1 || compression > bmp::kBitFields) {
        return false;
    }
    return compression == bmp::kUncompressed || (bits == 4 && compression == bmp::kRle4) ||
           (bits == 8 && compression == bmp::kRle8) ||
           ((bits == 16 || bits == 32) && compression == bmp::kBitFields);
}

// A channel of a direct-colour pixel: its mask, how far the mask lies from bit 0, and what
// its value is multiplied by to make 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t scale = 0;

    int Of(std::uint32_t pixel) const {
        return static_cast<int>((((pixel & mask) >> shift) * scale) & 0xFF);
    }
};

std::optional<Channel> MaskChannel(std::uint32_t mask) {
    Channel channel{mask, 0, 0};
    while (mask != 0 && (mask & 1) == 0) {
        ++channel.shift;
        mask >>= 1;
    }
    if (mask + 1 == 0) return std::nullopt;  // 32 bits, which no division makes 8
    channel.scale = 256 / (mask + 1);
    return channel;
}

// Indices as Qt's reader leaves them in an 8-bit image: rows bytesPerLine apart, bottom row
// first in memory for a bitmap of rows from the bottom, and which of them it wrote.
struct IndexImage {
    int width = 0;
    int height = 0;
    std::size_t bytesPerLine = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> written;

    void Put(std::size_t at, std::uint8_t index) {
        if (at >= indices.size()) return;
        indices[at] = index;
        written[at] = 1;
    }
    bool Complete() const {
        for (int y = 0; y < height; ++y) {
            const auto row = written.begin() + static_cast<std::ptrdiff_t>(y * bytesPerLine);
            if (std::find(row, row + width, 0) != row + width) return false;
        }
        return true;
    }
};

// Run-length data of 8 or 4 bits a pixel, as Qt's reader walks it: each run cut at the end of
// the first row written, in memory the last (which lets a run of a later row go on into the
// next), a jump kept within the picture. Undecodable when literal indices are cut short, as
// Qt's reader fails then; Missing when a pixel's byte is not in the file.
enum class RunLengths { Decoded, Undecodable, Missing };

RunLengths DecodeRle(ByteStream& stream, IndexImage& image, bool fourBits) {
    const int w = image.width, h = image.height;
    const std::size_t bpl = image.bytesPerLine;
    int x = 0, y = 0;
    std::size_t p = static_cast<std::size_t>(h - 1) * bpl;
    const std::size_t end = p + static_cast<std::size_t>(w);
    // A read past the end leaves the reader's variable as it was: for 4 bits a pixel the run's
    // length once cut, or the byte read before. Where Qt reads into a variable that holds
    // nothing yet, its pixels would be whatever memory held: not decoded.
    bool missing = false;
    const auto readInto = [&stream](std::uint8_t& variable) {
        if (const std::optional<std::uint8_t> byte = stream.Next()) variable = *byte;
    };
    const auto readFresh = [&stream, &missing](std::uint8_t& variable) {
        if (const std::optional<std::uint8_t> byte = stream.Next()) {
            variable = *byte;
        } else {
            missing = true;
        }
    };
    const auto clamp = [&](std::size_t count) {
        return p + count > end ? (end > p ? end - p : 0) : count;
    };
    while (y < h) {
        const std::optional<std::uint8_t> first = stream.Next();
        if (!first) break;
        if (*first != 0) {  // a run of one value, or of two nibbles in turn
            const std::size_t count = clamp(*first);
            std::uint8_t value = static_cast<std::uint8_t>(count);
            if (fourBits) {
                readInto(value);
            } else {
                readFresh(value);
            }
            for (std::size_t i = 0; i < count; ++i) {
                const bool high = i % 2 == 0;
                image.Put(p++, fourBits ? (high ? value >> 4 : value & 0x0F) : value);
            }
            x += static_cast<int>(count);
            continue;
        }
        const std::optional<std::uint8_t> escape = stream.Next();
        if (!escape || *escape == 1) break;  // the end of the bitmap
        if (*escape == 0) {                  // the end of a row
            x = 0;
            ++y;
            p = static_cast<std::size_t>(h - y - 1) * bpl;
        } else if (*escape == 2) {  // a jump right and up
            std::uint8_t step = 0;
            readFresh(step);
            x += step;
            readInto(step);
            y += step;
            if (static_cast<unsigned>(x) >= static_cast<unsigned>(w)) x = w - 1;
            if (static_cast<unsigned>(y) >= static_cast<unsigned>(h)) y = h - 1;
            p = static_cast<std::size_t>(h - y - 1) * bpl + static_cast<std::size_t>(x);
        } else if (!fourBits) {  // literal indices, padded to 16 bits
            const std::size_t count = clamp(*escape);
            for (std::size_t i = 0; i < count; ++i) {
                const std::optional<std::uint8_t> index = stream.Next();
                if (!index) return RunLengths::Undecodable;
                image.Put(p++, *index);
            }
            if (count % 2 == 1) stream.Next();
            x += static_cast<int>(count);
        } else {  // literal nibbles, padded to 16 bits
            const std::size_t count = clamp(*escape);
            std::uint8_t pair = static_cast<std::uint8_t>(count);
            for (std::size_t i = 0; i < count / 2; ++i) {
                readInto(pair);
                image.Put(p++, pair >> 4);
                image.Put(p++, pair & 0x0F);
            }
            if (count % 2 == 1) {
                std::uint8_t last = 0;
                readFresh(last);
                image.Put(p++, last >> 4);
            }
            if ((((count & 3) + 1) & 2) == 2) stream.Next();
            x += static_cast<int>(count);
        }
    }
    return missing ? RunLengths::Missing : RunLengths::Decoded;
}

// Uncompressed rows of 1, 4 or 8 bits a pixel, bottom row first in memory; rows the file does
// not hold stay index 0.
void DecodeIndexRows(ByteStream& stream, IndexImage& image, int bits) {
    const std::size_t fileRow = ((static_cast<std::size_t>(image.width) * bits + 31) / 32) * 4;
    std::vector<std::uint8_t> row(fileRow);
    for (int h = image.height - 1; h >= 0; --h) {
        if (stream.Read(row.data(), fileRow) != fileRow) break;
        std::uint8_t* out = image.indices.data() + static_cast<std::size_t>(h) * image.bytesPerLine;
        for (int x = 0; x < image.width; ++x) {
            const auto at = static_cast<std::size_t>(x);
            out[at] = bits == 8   ? row[at]
                      : bits == 4 ? static_cast<std::uint8_t>(at % 2 ? row[at / 2] & 0x0F
                                                                     : row[at / 2] >> 4)
                                  : static_cast<std::uint8_t>((row[at / 8] >> (7 - at % 8)) & 1);
        }
    }
}

}  // namespace

DecodedPicture DecodeBmp(PictureBytes whole) {
    const BmpHeaders headers = ReadBmpGeometry(whole.first(std::min(whole.size(), kBmpHeadBytes)),
                                               static_cast<std::int64_t>(whole.size()));
    if (!headers.geometry) return {{}, headers.reason};
    const BmpGeometry& geometry = *headers.geometry;
    // The largest bitmap within the pixel limit; anything after it is never pixel data.
    const PictureBytes file = whole.first(std::min<std::size_t>(
        whole.size(), static_cast<std::size_t>(geometry.headersEnd) + kMaxPictureBytes));
    const std::string undecodable = Damaged("its pixel data cannot be decoded");
    const std::uint32_t infoSize = LoadLE32(file, bmp::kInfoSize);
    const ReaderInfo info = ReadInfoAsQtDoes(file, infoSize);
    // Qt's reader gives no format for a header it does not take, and the desktop then has no
    // image to decode into.
    if (!ReaderTakes(info) || info.width <= 0 || info.height == 0) {
        return {{}, std::string(text::kOutOfMemory)};
    }
    const int w = info.width, h = std::abs(info.height), bits = info.bitCount;
    const bool bitFields = info.compression == bmp::kBitFields;

    ByteStream stream(file);
    stream.Seek(bmp::kFileHeaderBytes + infoSize);
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue and alpha
    if (infoSize >= bmp::kV4HeaderBytes) {
        for (int i = 0; i < 4; ++i) masks[i] = LoadLE32(file, bmp::kMasks + 4 * i);
    } else if (bitFields) {
        std::uint8_t read[12];
        if (stream.Read(read, sizeof read) != sizeof read) return {{}, undecodable};
        for (int i = 0; i < 3; ++i) masks[i] = LoadLE32(read, 4 * i);
    }

    Picture picture{w, h, std::vector<Rgba>(static_cast<std::size_t>(w) * h, MakeRgba(0, 0, 0))};
    // Rows from the file's first (the bottom, unless the height is negative) are put at y.
    const auto outRow = [&](int memoryRow) {
        const int y = info.height < 0 ? h - 1 - memoryRow : memoryRow;
        return picture.pixels.data() + static_cast<std::size_t>(y) * w;
    };

    if (bits <= 8) {
        const std::int64_t colours = info.coloursUsed ? info.coloursUsed : (1 << bits);
        if (colours < 1 || colours > 256) return {{}, undecodable};
        const std::size_t entryBytes = infoSize == bmp::kCoreHeaderBytes ? 3 : 4;
        std::vector<Rgba> palette(256, MakeRgba(0, 0, 0));  // indices past it read as black
        for (std::int64_t i = 0; i < colours; ++i) {
            std::uint8_t entry[4];
            if (stream.Read(entry, entryBytes) != entryBytes || stream.AtEnd()) {
                return {{}, undecodable};
            }
            palette[static_cast<std::size_t>(i)] = MakeRgba(entry[2], entry[1], entry[0]);
        }
        // Qt gives a 1-bit picture of one colour white for its other.
        if (bits == 1 && colours == 1) palette[1] = MakeRgba(255, 255, 255);
        if (geometry.pixelOffset > static_cast<std::int64_t>(stream.position())) {
            stream.Seek(static_cast<std::size_t>(geometry.pixelOffset));
        }
        IndexImage image;
        image.width = w;
        image.height = h;
        image.bytesPerLine = (static_cast<std::size_t>(w) + 3) / 4 * 4;
        image.indices.assign(image.bytesPerLine * h, 0);
        image.written.assign(image.indices.size(), 0);
        if (info.compression == bmp::kUncompressed) {
            DecodeIndexRows(stream, image, bits);
        } else {
            const RunLengths runs = DecodeRle(stream, image, bits == 4);
            if (runs == RunLengths::Undecodable) return {{}, undecodable};
            if (runs == RunLengths::Missing || !image.Complete()) {
                return {{}, Damaged("not all of its pixels can be decoded")};
            }
        }
        for (int row = 0; row < h; ++row) {
            const std::uint8_t* in =
                image.indices.data() + static_cast<std::size_t>(row) * image.bytesPerLine;
            Rgba* out = outRow(row);
            for (int x = 0; x < w; ++x) out[x] = palette[in[x]];
        }
        return {std::move(picture), {}};
    }

    Channel red{0x00FF0000, 16, 1}, green{0x0000FF00, 8, 1}, blue{0x000000FF, 0, 1};
    if (bitFields) {
        const std::optional<Channel> r = MaskChannel(masks[0]), g = MaskChannel(masks[1]),
                                     b = MaskChannel(masks[2]);
        // Alpha is never read, but its mask must be one that the others could be.
        if (!r || !g || !b || !MaskChannel(masks[3])) return {{}, undecodable};
        red = *r, green = *g, blue = *b;
    } else if (bits == 16) {
        red = {0x7C00, 7, 1}, green = {0x03E0, 2, 1}, blue = {0x001F, 0, 8};
    }
    if (geometry.pixelOffset > static_cast<std::int64_t>(stream.position())) {
        stream.Seek(static_cast<std::size_t>(geometry.pixelOffset));
    }
    const std::size_t bytesPerPixel = static_cast<std::size_t>(bits) / 8;
    const std::size_t fileRow = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
    std::vector<std::uint8_t> row(fileRow);
    for (int memoryRow = h - 1; memoryRow >= 0; --memoryRow) {
        if (stream.Read(row.data(), fileRow) != fileRow) break;
        Rgba* out = outRow(memoryRow);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* at = row.data() + static_cast<std::size_t>(x) * bytesPerPixel;
            std::uint32_t pixel = at[0] | (std::uint32_t{at[1]} << 8);
            if (bits > 16) pixel |= std::uint32_t{at[2]} << 16;
            if (bits > 24) pixel |= std::uint32_t{at[3]} << 24;
            out[x] = MakeRgba(red.Of(pixel), green.Of(pixel), blue.Of(pixel));
        }
    }
    return {std::move(picture), {}};
}

}  // namespace sigil
