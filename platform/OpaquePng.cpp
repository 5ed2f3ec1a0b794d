// Our own PNG writer, because Qt's leaves no choice of row filters: libpng tries every filter on
// every row, and with zlib that takes longer than all the rest of drawing a preview sheet. Here
// a row is filtered only when it repeats the one above, and libdeflate, at its fastest level,
// compresses nearly twice as fast as zlib's.
#include "OpaquePng.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "Crc32.h"
#include "PictureChecks.h"

namespace sigil {

namespace {

// PNG: an 8-byte signature, then chunks, each
//   length  4  big-endian, of the data alone
//   type    4  ASCII
//   data    length bytes
//   CRC     4  big-endian CRC-32 of the type and the data
// IHDR's data is the width and the height (4 bytes each, big-endian), the bit depth, the
// colour type, and the compression, filter and interlace methods (1 byte each; all 0 here).
// The image data, in one or more IDAT chunks, is one zlib stream of the rows, each of them
// preceded by the byte that names its filter.
constexpr std::size_t kChunkFraming = 4 + 4 + 4;  // length, type, CRC
constexpr std::size_t kLargestChunkData = 0x7FFFFFFF;
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColourTypeRgb = 2;
constexpr std::uint8_t kColourTypePalette = 3;
constexpr std::uint8_t kColourTypeRgba = 6;
constexpr std::uint8_t kFilterNone = 0;
// Each byte less the byte above it: a repeated row is all zeros.
constexpr std::uint8_t kFilterUp = 2;
constexpr std::size_t kPaletteColours = 256;

constexpr int kFastestLevel = 1;

void AppendBigEndian32(std::vector<std::uint8_t>& file, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Starts a chunk whose data the caller appends; returns where it starts, for EndChunk.
std::size_t BeginChunk(std::vector<std::uint8_t>& file, const char (&type)[5]) {
    const std::size_t start = file.size();
    AppendBigEndian32(file, 0);
    file.insert(file.end(), type, type + 4);
    return start;
}

void EndChunk(std::vector<std::uint8_t>& file, std::size_t start) {
    const std::size_t typeAt = start + 4;
    const auto length = static_cast<std::uint32_t>(file.size() - typeAt - 4);
    for (int i = 0; i < 4; ++i) file[start + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    AppendBigEndian32(file, Crc32(std::span(file).subspan(typeAt)));
}

// Whether the file keeps the picture's alpha; when it does not, every pixel is opaque.
enum class Alpha { Ignored, Kept };

// Colours in the order they are first met, found again through a small open-addressed table.
class Palette {
public:
    explicit Palette(Alpha alpha) : ignoredAlpha_(alpha == Alpha::Ignored ? 0xFF000000u : 0) {}

    // The row's colours as indices; false when a colour is new and the palette is full.
    bool IndexRow(const QRgb* line, std::size_t width, std::uint8_t* out) {
        // Drawn pictures come in runs of one colour: the table is asked only where one ends.
        QRgb last = 0;
        std::uint8_t lastIndex = 0;
        for (std::size_t x = 0; x < width; ++x) {
            const QRgb colour = line[x] | ignoredAlpha_;
            if (x == 0 || colour != last) {
                const std::optional<std::uint8_t> index = IndexOf(colour);
                if (!index) return false;
                last = colour;
                lastIndex = *index;
            }
            out[x] = lastIndex;
        }
        return true;
    }

    const std::vector<QRgb>& Colours() const { return colours_; }

private:
    static constexpr std::size_t kPlaces = 4 * kPaletteColours;
    static constexpr std::uint16_t kFree = 0;

    std::optional<std::uint8_t> IndexOf(QRgb colour) {
        std::size_t place = (colour * 2654435761u >> 8) % kPlaces;
        while (places_[place] != kFree) {
            const auto index = static_cast<std::uint8_t>(places_[place] - 1);
            if (colours_[index] == colour) return index;
            place = (place + 1) % kPlaces;
        }
        if (colours_.size() == kPaletteColours) return std::nullopt;
        colours_.push_back(colour);
        places_[place] = static_cast<std::uint16_t>(colours_.size());  // the index, plus one
        return static_cast<std::uint8_t>(colours_.size() - 1);
    }

    QRgb ignoredAlpha_;
    std::array<std::uint16_t, kPlaces> places_{};
    std::vector<QRgb> colours_;
};

bool RepeatsRowAbove(const QImage& picture, int y) {
    return y > 0 && std::memcmp(picture.constScanLine(y), picture.constScanLine(y - 1),
                                static_cast<std::size_t>(picture.width()) * sizeof(QRgb)) == 0;
}

// Appends the rows, each filter byte first, a row's bytes made by rowBytes(line, width, out).
template <typename RowBytes>
bool AppendRows(const QImage& picture, std::size_t bytesPerPixel, std::vector<std::uint8_t>& rows,
                RowBytes rowBytes) {
    const auto width = static_cast<std::size_t>(picture.width());
    for (int y = 0; y < picture.height(); ++y) {
        if (RepeatsRowAbove(picture, y)) {
            rows.push_back(kFilterUp);
            rows.insert(rows.end(), width * bytesPerPixel, 0);
            continue;
        }
        rows.push_back(kFilterNone);
        const std::size_t at = rows.size();
        rows.resize(at + width * bytesPerPixel);
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        if (!rowBytes(line, width, rows.data() + at)) return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> PaletteRows(const QImage& picture, Palette& palette) {
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<std::size_t>(picture.height()) * (1 + picture.width()));
    const bool fits = AppendRows(
        picture, 1, rows, [&palette](const QRgb* line, std::size_t width, std::uint8_t* out) {
            return palette.IndexRow(line, width, out);
        });
    if (!fits) return std::nullopt;
    return rows;
}

// Every pixel's channels in turn: red, green and blue, and alpha when it is kept.
std::vector<std::uint8_t> DirectRows(const QImage& picture, Alpha alpha) {
    const std::size_t bytesPerPixel = alpha == Alpha::Kept ? 4 : 3;
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<std::size_t>(picture.height()) *
                 (1 + bytesPerPixel * static_cast<std::size_t>(picture.width())));
    AppendRows(picture, bytesPerPixel, rows,
               [alpha](const QRgb* line, std::size_t width, std::uint8_t* out) {
                   for (std::size_t x = 0; x < width; ++x) {
                       *out++ = static_cast<std::uint8_t>(qRed(line[x]));
                       *out++ = static_cast<std::uint8_t>(qGreen(line[x]));
                       *out++ = static_cast<std::uint8_t>(qBlue(line[x]));
                       if (alpha == Alpha::Kept)
                           *out++ = static_cast<std::uint8_t>(qAlpha(line[x]));
                   }
                   return true;
               });
    return rows;
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

bool AppendImageData(std::vector<std::uint8_t>& file, std::span<const std::uint8_t> rows) {
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
        libdeflate_alloc_compressor(kFastestLevel));
    if (!compressor) return false;
    // Not a vector, which would zero the whole bound before the compressor writes a part of it.
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rows.size());
    const auto compressed = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
    const std::size_t written = libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(),
                                                         compressed.get(), bound);
    if (written == 0 || written > kLargestChunkData) return false;
    file.reserve(file.size() + kChunkFraming + written + kChunkFraming);  // this chunk and IEND
    const std::size_t chunk = BeginChunk(file, "IDAT");
    file.insert(file.end(), compressed.get(), compressed.get() + written);
    EndChunk(file, chunk);
    return true;
}

// The palette's colours, and their alphas up to the last that is not opaque, if one is not.
void AppendPalette(std::vector<std::uint8_t>& file, const std::vector<QRgb>& colours) {
    const std::size_t plte = BeginChunk(file, "PLTE");
    for (QRgb colour : colours) {
        file.insert(file.end(), {static_cast<std::uint8_t>(qRed(colour)),
                                 static_cast<std::uint8_t>(qGreen(colour)),
                                 static_cast<std::uint8_t>(qBlue(colour))});
    }
    EndChunk(file, plte);
    const auto lastSeeThrough = std::find_if(colours.rbegin(), colours.rend(),
                                             [](QRgb colour) { return qAlpha(colour) != 255; });
    if (lastSeeThrough == colours.rend()) return;
    const std::size_t trns = BeginChunk(file, "tRNS");
    std::for_each(colours.begin(), lastSeeThrough.base(), [&file](QRgb colour) {
        file.push_back(static_cast<std::uint8_t>(qAlpha(colour)));
    });
    EndChunk(file, trns);
}

std::vector<std::uint8_t> Encode(const QImage& picture, Alpha alpha) {
    Palette palette(alpha);
    std::optional<std::vector<std::uint8_t>> rows = PaletteRows(picture, palette);
    const bool indexed = rows.has_value();
    if (!indexed) rows = DirectRows(picture, alpha);
    const std::uint8_t colourType = indexed                ? kColourTypePalette
                                    : alpha == Alpha::Kept ? kColourTypeRgba
                                                           : kColourTypeRgb;

    std::vector<std::uint8_t> file(kPngSignature.begin(), kPngSignature.end());
    const std::size_t header = BeginChunk(file, "IHDR");
    AppendBigEndian32(file, static_cast<std::uint32_t>(picture.width()));
    AppendBigEndian32(file, static_cast<std::uint32_t>(picture.height()));
    file.insert(file.end(), {kBitDepth, colourType, 0, 0, 0});
    EndChunk(file, header);
    if (indexed) AppendPalette(file, palette.Colours());
    if (!AppendImageData(file, *rows)) return {};
    EndChunk(file, BeginChunk(file, "IEND"));
    return file;
}

std::vector<std::uint8_t> EncodeAs(const QImage& picture, QImage::Format format, Alpha alpha) {
    if (picture.isNull()) return {};
    const QImage pixels = picture.convertToFormat(format);
    if (pixels.isNull()) return {};
    try {
        return Encode(pixels, alpha);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace

std::vector<std::uint8_t> OpaquePng(const QImage& picture) {
    return EncodeAs(picture, QImage::Format_RGB32, Alpha::Ignored);
}

std::vector<std::uint8_t> PngKeepingAlpha(const QImage& picture) {
    if (!picture.hasAlphaChannel()) return OpaquePng(picture);
    return EncodeAs(picture, QImage::Format_ARGB32, Alpha::Kept);
}

}  // namespace sigil
