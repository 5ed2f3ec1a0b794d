// Our own PNG writer, because the libraries' leave no choice of row filters: libpng tries every
// filter on every row, and with zlib that takes longer than all the rest of drawing a preview
// sheet. Here a row is filtered only when it repeats the one above.
#include "PngWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>

#include "Crc32.h"
#include "PngFormat.h"

namespace sigil {

namespace {

// PNG (PngFormat.h): an 8-byte signature, then chunks, each
//   length  4  big-endian, of the data alone
//   type    4  ASCII
//   data    length bytes
//   CRC     4  big-endian CRC-32 of the type and the data
// IHDR's data is the width and the height (4 bytes each, big-endian), the bit depth, the
// colour type, and the compression, filter and interlace methods (1 byte each; all 0 here).
// The image data, in one or more IDAT chunks, is one zlib stream of the rows, each of them
// preceded by the byte that names its filter.
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kFilterNone = png::kFilterNone;
// A repeated row is all zeros.
constexpr std::uint8_t kFilterUp = png::kFilterUp;
constexpr std::size_t kPaletteColours = 256;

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

// Colours in the order they are first met, found again through a small open-addressed table.
class Palette {
public:
    explicit Palette(PngAlpha alpha)
        : ignoredAlpha_(alpha == PngAlpha::Ignored ? 0xFF000000u : 0) {}

    // The row's colours as indices; false when a colour is new and the palette is full.
    bool IndexRow(const Rgba* line, std::size_t width, std::uint8_t* out) {
        // Drawn pictures come in runs of one colour: the table is asked only where one ends.
        Rgba last = 0;
        std::uint8_t lastIndex = 0;
        for (std::size_t x = 0; x < width; ++x) {
            const Rgba colour = line[x] | ignoredAlpha_;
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

    const std::vector<Rgba>& Colours() const { return colours_; }

private:
    static constexpr std::size_t kPlaces = 4 * kPaletteColours;
    static constexpr std::uint16_t kFree = 0;

    std::optional<std::uint8_t> IndexOf(Rgba colour) {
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

    Rgba ignoredAlpha_;
    std::array<std::uint16_t, kPlaces> places_{};
    std::vector<Rgba> colours_;
};

bool RepeatsRowAbove(ConstPixelView picture, int y) {
    return y > 0 && std::memcmp(picture.row(y), picture.row(y - 1),
                                static_cast<std::size_t>(picture.width) * sizeof(Rgba)) == 0;
}

// Appends the rows, each filter byte first, a row's bytes made by rowBytes(line, width, out).
template <typename RowBytes>
bool AppendRows(ConstPixelView picture, std::size_t bytesPerPixel, std::vector<std::uint8_t>& rows,
                RowBytes rowBytes) {
    const auto width = static_cast<std::size_t>(picture.width);
    for (int y = 0; y < picture.height; ++y) {
        if (RepeatsRowAbove(picture, y)) {
            rows.push_back(kFilterUp);
            rows.insert(rows.end(), width * bytesPerPixel, 0);
            continue;
        }
        rows.push_back(kFilterNone);
        const std::size_t at = rows.size();
        rows.resize(at + width * bytesPerPixel);
        if (!rowBytes(picture.row(y), width, rows.data() + at)) return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> PaletteRows(ConstPixelView picture, Palette& palette) {
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<std::size_t>(picture.height) *
                 (1 + static_cast<std::size_t>(picture.width)));
    const bool fits = AppendRows(
        picture, 1, rows, [&palette](const Rgba* line, std::size_t width, std::uint8_t* out) {
            return palette.IndexRow(line, width, out);
        });
    if (!fits) return std::nullopt;
    return rows;
}

// Every pixel's channels in turn: red, green and blue, and alpha when it is kept.
std::vector<std::uint8_t> DirectRows(ConstPixelView picture, PngAlpha alpha) {
    const std::size_t bytesPerPixel = alpha == PngAlpha::Kept ? 4 : 3;
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<std::size_t>(picture.height) *
                 (1 + bytesPerPixel * static_cast<std::size_t>(picture.width)));
    AppendRows(picture, bytesPerPixel, rows,
               [alpha](const Rgba* line, std::size_t width, std::uint8_t* out) {
                   for (std::size_t x = 0; x < width; ++x) {
                       *out++ = static_cast<std::uint8_t>(RedOf(line[x]));
                       *out++ = static_cast<std::uint8_t>(GreenOf(line[x]));
                       *out++ = static_cast<std::uint8_t>(BlueOf(line[x]));
                       if (alpha == PngAlpha::Kept) {
                           *out++ = static_cast<std::uint8_t>(AlphaOf(line[x]));
                       }
                   }
                   return true;
               });
    return rows;
}

bool AppendImageData(std::vector<std::uint8_t>& file, std::span<const std::uint8_t> rows,
                     const ZlibCompressor& compress) {
    const std::size_t chunk = BeginChunk(file, "IDAT");
    const std::size_t dataAt = file.size();
    if (!compress(rows, file) || file.size() - dataAt > png::kLongestChunk) return false;
    EndChunk(file, chunk);
    return true;
}

// The palette's colours, and their alphas up to the last that is not opaque, if one is not.
void AppendPalette(std::vector<std::uint8_t>& file, const std::vector<Rgba>& colours) {
    const std::size_t plte = BeginChunk(file, "PLTE");
    for (const Rgba colour : colours) {
        file.insert(file.end(), {static_cast<std::uint8_t>(RedOf(colour)),
                                 static_cast<std::uint8_t>(GreenOf(colour)),
                                 static_cast<std::uint8_t>(BlueOf(colour))});
    }
    EndChunk(file, plte);
    const auto lastSeeThrough = std::find_if(colours.rbegin(), colours.rend(),
                                             [](Rgba colour) { return AlphaOf(colour) != 255; });
    if (lastSeeThrough == colours.rend()) return;
    const std::size_t trns = BeginChunk(file, "tRNS");
    std::for_each(colours.begin(), lastSeeThrough.base(), [&file](Rgba colour) {
        file.push_back(static_cast<std::uint8_t>(AlphaOf(colour)));
    });
    EndChunk(file, trns);
}

std::vector<std::uint8_t> Encode(ConstPixelView picture, PngAlpha alpha,
                                 const ZlibCompressor& compress) {
    Palette palette(alpha);
    std::optional<std::vector<std::uint8_t>> rows = PaletteRows(picture, palette);
    const bool indexed = rows.has_value();
    if (!indexed) rows = DirectRows(picture, alpha);
    const auto colourType = static_cast<std::uint8_t>(indexed                   ? png::kPalette
                                                      : alpha == PngAlpha::Kept ? png::kRgba
                                                                                : png::kRgb);

    std::vector<std::uint8_t> file(kPngSignature.begin(), kPngSignature.end());
    const std::size_t header = BeginChunk(file, "IHDR");
    AppendBigEndian32(file, static_cast<std::uint32_t>(picture.width));
    AppendBigEndian32(file, static_cast<std::uint32_t>(picture.height));
    file.insert(file.end(), {kBitDepth, colourType, 0, 0, 0});
    EndChunk(file, header);
    if (indexed) AppendPalette(file, palette.Colours());
    if (!AppendImageData(file, *rows, compress)) return {};
    EndChunk(file, BeginChunk(file, "IEND"));
    return file;
}

// zlib (RFC 1950): a 2-byte header, the deflate stream, the Adler-32 of the bytes, big-endian.
// A stored deflate block (RFC 1951): a byte with the last-block bit, then the length and its
// complement, 2 bytes each, little-endian, then up to 65 535 bytes as they are.
constexpr std::array<std::uint8_t, 2> kZlibHeader{0x78, 0x01};  // 32 KiB window, fastest level
constexpr std::size_t kLargestStoredBlock = 0xFFFF;

std::uint32_t Adler32(std::span<const std::uint8_t> bytes) {
    constexpr std::uint32_t kModulus = 65521;
    // The most bytes whose sums cannot overflow 32 bits before they are reduced.
    constexpr std::size_t kRun = 5552;
    std::uint32_t a = 1, b = 0;
    while (!bytes.empty()) {
        const std::size_t run = std::min(bytes.size(), kRun);
        for (const std::uint8_t byte : bytes.first(run)) {
            a += byte;
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
        bytes = bytes.subspan(run);
    }
    return (b << 16) | a;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(ConstPixelView picture, PngAlpha alpha,
                                    const ZlibCompressor& compress) {
    if (picture.width <= 0 || picture.height <= 0 || !picture.first) return {};
    try {
        return Encode(picture, alpha, compress);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool AppendStoredZlib(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    out.insert(out.end(), kZlibHeader.begin(), kZlibHeader.end());
    std::span<const std::uint8_t> left = bytes;
    do {
        const std::size_t length = std::min(left.size(), kLargestStoredBlock);
        const bool last = length == left.size();
        const auto low = static_cast<std::uint8_t>(length & 0xFF);
        const auto high = static_cast<std::uint8_t>(length >> 8);
        out.insert(out.end(), {static_cast<std::uint8_t>(last ? 1 : 0), low, high,
                               static_cast<std::uint8_t>(~low), static_cast<std::uint8_t>(~high)});
        out.insert(out.end(), left.begin(), left.begin() + static_cast<std::ptrdiff_t>(length));
        left = left.subspan(length);
    } while (!left.empty());
    const std::uint32_t adler = Adler32(bytes);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(adler >> shift));
    }
    return true;
}

}  // namespace sigil
