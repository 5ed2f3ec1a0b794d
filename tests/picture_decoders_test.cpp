// The pixel library's decoders against the desktop's loader: for every bitmap and PNG made
// here, the same pixels as Qt gives, or the same refusal in the same words.
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <QBuffer>
#include <QRegularExpression>
#include <memory>
#include <optional>
#include <random>

#include "BmpFile.h"
#include "BmpFixtures.h"
#include "Crc32.h"
#include "PictureFixtures.h"
#include "PictureTexts.h"
#include "Pictures.h"
#include "PngFile.h"
#include "SvgDocument.h"
#include "SvgReferences.h"

namespace sigil {
namespace {

using testing::BuildBmp;
using testing::RawBmp;

// Built from the array's own pointer and length, with the signed chars read as unsigned bytes; the
// callers keep the QByteArray alive until the decoder has returned.
PictureBytes AsBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// A loaded picture as pixels 0xAARRGGBB, or the message that refused it.
struct Outcome {
    // Width and height stay 0 and pixels stay empty for a refused picture, so two refusals with
    // equal messages compare as equal.
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
    // Empty means the picture was taken; ExpectSameBmp reports acceptance by this alone.
    std::string message;
};

// A null image is the loader's sign of refusal, and its error text then becomes the whole outcome.
// Otherwise the scan lines are read as 32-bit QRgb words, so the loader's images must hold 32 bits
// a pixel.
Outcome FromDesktop(const LoadedPicture& loaded) {
    if (loaded.image.isNull()) return {0, 0, {}, loaded.error.toStdString()};
    Outcome outcome{loaded.image.width(), loaded.image.height(), {}, {}};
    // Format_RGB32 carries no alpha, so its top byte is forced to FF below; without that, a stray
    // top byte would count as a difference in a pixel that looks the same.
    const bool opaque = loaded.image.format() == QImage::Format_RGB32;
    for (int y = 0; y < loaded.image.height(); ++y) {
        // Rows are fetched one at a time through constScanLine, which allows for any padding
        // between rows and does not detach the image.
        const auto* row = reinterpret_cast<const QRgb*>(loaded.image.constScanLine(y));
        for (int x = 0; x < loaded.image.width(); ++x) {
            outcome.pixels.push_back(opaque ? (row[x] | 0xFF000000u) : row[x]);
        }
    }
    return outcome;
}

// The core gives a bare reason, while the desktop's error is a full sentence with the picture's
// name. PictureLoadFailure wraps the reason so that Difference can compare the two messages as
// whole strings.
Outcome FromCore(const DecodedPicture& decoded, const std::string& name) {
    if (!decoded.reason.empty()) return {0, 0, {}, text::PictureLoadFailure(name, decoded.reason)};
    return {decoded.picture.width, decoded.picture.height, decoded.picture.pixels, {}};
}

// libdeflate is a C library with its own free function, so unique_ptr needs this deleter instead
// of delete. It releases the decompressor on both return paths of Inflated.
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The image data inflated as far as it goes, as a browser's stream gives what came before an
// error.
std::vector<std::uint8_t> Inflated(const std::vector<std::uint8_t>& zlib, std::size_t wanted) {
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(
        libdeflate_alloc_decompressor());
    // The spare 1024 bytes let a stream somewhat longer than the rows still inflate, such as the
    // test case with 40 bytes too many. libdeflate reports an error, not a partial success, when
    // the output does not fit.
    std::vector<std::uint8_t> out(wanted + 1024);
    std::size_t got = 0;
    // Passing the address of got makes a stream shorter than the buffer a success; with a null
    // pointer libdeflate would demand that the output fill the buffer exactly. Any other result
    // yields an empty vector.
    if (libdeflate_zlib_decompress(d.get(), zlib.data(), zlib.size(), out.data(), out.size(),
                                   &got) != LIBDEFLATE_SUCCESS) {
        return {};
    }
    // Cut to what was really written, so that DecodePngPixels can see how many bytes of row data
    // arrived instead of taking the zero filling for rows.
    out.resize(got);
    return out;
}

// Runs the core's steps in order: the chunks are read into a layout, the joined image data is
// inflated here by libdeflate, and the rows are turned into pixels. A refusal may come from the
// first step or the last.
Outcome CorePng(const QByteArray& bytes, const std::string& name) {
    const PngLayout layout = ReadPngLayout(AsBytes(bytes));
    // An unsound layout ends here with its own reason, before its image data or row size is used.
    if (!layout.sound()) return FromCore({{}, layout.reason}, name);
    // A stream that fails to inflate goes on as no rows at all, so the outcome for it is decided
    // by DecodePngPixels.
    const std::vector<std::uint8_t> rows = Inflated(layout.imageData, layout.rowBytes);
    return FromCore(DecodePngPixels(layout, rows), name);
}

// The name goes into the error message, so it must be the one given to FromCore. The size is the
// same 44 x 44 that Expected uses for the stored files.
Outcome DesktopPicture(const QByteArray& bytes, const std::string& name) {
    return FromDesktop(LoadPictureBytes(bytes, QString::fromStdString(name), QSize(44, 44)));
}

// The first pixel that differs, or the messages, for a failure's text.
std::string Difference(const Outcome& desktop, const Outcome& core) {
    // Messages come first: if one side refused and the other did not, the sizes and pixels say
    // nothing useful. Two equal refusals pass this test and fall through to the empty result,
    // having no pixels to compare.
    if (desktop.message != core.message) {
        return "desktop: \"" + desktop.message + "\"\n   core: \"" + core.message + "\"";
    }
    // This must precede the loop, which runs over the desktop's pixel count and uses the same
    // index in the core's vector.
    if (desktop.width != core.width || desktop.height != core.height) return "sizes differ";
    for (std::size_t i = 0; i < desktop.pixels.size(); ++i) {
        if (desktop.pixels[i] != core.pixels[i]) {
            char text[120];
            // The index is turned back into a column and a row: in a picture 7 wide, pixel 9 is
            // reported as (2, 1). Only the first difference is told, since one fault often spoils
            // many pixels.
            std::snprintf(text, sizeof text, "pixel %zu (%d, %d): desktop %08X, core %08X", i,
                          static_cast<int>(i % desktop.width), static_cast<int>(i / desktop.width),
                          desktop.pixels[i], core.pixels[i]);
            return text;
        }
    }
    return {};
}

// Whether the desktop took the picture.
bool ExpectSameBmp(const QByteArray& bytes, const std::string& label) {
    const std::string name = "picture.bmp";
    const Outcome desktop = DesktopPicture(bytes, name);
    const Outcome core = FromCore(DecodeBmp(AsBytes(bytes)), name);
    // The whole file is decoded first, and that result is then the reference for the shorter read
    // below.
    EXPECT_EQ(Difference(desktop, core), "") << label;
    // The page reads the headers first, then no more than BmpBytesRead of the file: the same.
    const auto size = static_cast<std::size_t>(bytes.size());
    // The head is limited to the file's own length, because first must not be asked for more bytes
    // than there are. The full length is passed separately, as the headers' reader sees no more
    // than the head.
    const BmpHeaders headers =
        ReadBmpGeometry(AsBytes(bytes).first(std::min(size, kBmpHeadBytes)), bytes.size());
    if (headers.geometry) {
        // The count must not exceed the file's length, which is why that length is handed in:
        // first(read) would otherwise run past the bytes.
        const auto read = static_cast<std::size_t>(BmpBytesRead(*headers.geometry, bytes.size()));
        const Outcome part = FromCore(DecodeBmp(AsBytes(bytes).first(read)), name);
        // Compared with the core's own result for the whole file, so a failure here points at the
        // count of bytes read and not at a disagreement with Qt.
        EXPECT_EQ(Difference(core, part), "") << label << ", the first " << read << " bytes";
    } else {
        // When the headers alone are refused, the reason must be the one the full decoder gives,
        // or the page would show a different message from the one tested above.
        EXPECT_EQ(core.message, text::PictureLoadFailure(name, headers.reason)) << label;
    }
    // The run-length test adds these up to see that its random data gives both outcomes.
    return desktop.message.empty();
}

void ExpectSamePng(const QByteArray& bytes, const std::string& label) {
    const std::string name = "picture.png";
    const Outcome desktop = DesktopPicture(bytes, name);
    const Outcome core = CorePng(bytes, name);
    EXPECT_EQ(Difference(desktop, core), "") << label;
}

// One draw for each byte, so a fixed seed gives the same bytes on each run. Adding or removing a
// draw anywhere changes everything the same generator makes afterwards.
QByteArray RandomBytes(std::size_t count, std::mt19937& random) {
    QByteArray bytes(static_cast<qsizetype>(count), '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

QByteArray Le32(std::uint32_t value) { return testing::Le32(value); }

// Each mask becomes four bytes, lowest first, in the order given; the callers pass red, green,
// blue and, where the header has room for it, alpha.
QByteArray Masks(std::initializer_list<std::uint32_t> masks) {
    QByteArray bytes;
    for (std::uint32_t mask : masks) bytes += Le32(mask);
    return bytes;
}

TEST(BmpDecoderTest, EveryDepthHeaderAndRowOrderGivesQtsPixels) {
    std::mt19937 random(7);
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        for (const std::uint32_t infoSize : {12u, 40u, 64u, 108u, 124u}) {
            // The 12-byte header is the old OS/2 one, whose format knows 1, 4, 8 and 24 bits a
            // pixel but not 16 or 32.
            if (infoSize == 12 && (bits == 16 || bits == 32)) continue;
            for (const bool topDown : {false, true}) {
                // A negative height marks rows stored from the top, and the 12-byte header's
                // 16-bit sizes are unsigned, so it cannot say that.
                if (infoSize == 12 && topDown) continue;
                // The widths are chosen for row padding: 33 pixels of 1 bit spill one bit into a
                // second 32-bit word, and 7 or 13 pixels of 4 bits end in the middle of a byte.
                for (const auto& [width, height] : {std::pair{1, 1}, {7, 5}, {13, 3}, {33, 2}}) {
                    // A full palette, or a short one that some indices run past.
                    for (const int colours : {0, 1, 3}) {
                        // Without a palette the colour count has nothing to vary, so the deeper
                        // formats run once, with 0.
                        if (bits > 8 && colours > 0) continue;
                        RawBmp spec;
                        spec.infoSize = infoSize;
                        spec.width = width;
                        spec.height = topDown ? -height : height;
                        spec.bitCount = static_cast<quint16>(bits);
                        // A count of 0 stands for the full palette, so 4 bits get 16 entries with
                        // 0 in the header; counts of 1 and 3 write just that many entries, and
                        // random indices then run past them.
                        spec.paletteEntries = bits <= 8 ? (colours ? colours : 1 << bits) : 0;
                        spec.coloursUsed = colours;
                        // Rows are padded to whole 32-bit words: 13 pixels of 4 bits are 52 bits,
                        // (52 + 31) / 32 gives 2 words, so 8 bytes a row and 24 for 3 rows. The
                        // plain height is used here because spec.height may be negative.
                        spec.pixels = RandomBytes(
                            static_cast<std::size_t>(((width * bits + 31) / 32) * 4 * height),
                            random);
                        ExpectSameBmp(BuildBmp(spec), "depth " + std::to_string(bits) +
                                                          ", header " + std::to_string(infoSize) +
                                                          (topDown ? ", top down" : "") + ", " +
                                                          std::to_string(width) + " x " +
                                                          std::to_string(height) + ", colours " +
                                                          std::to_string(colours));
                    }
                }
            }
        }
    }
}

TEST(BmpDecoderTest, ColourMasksGiveQtsPixels) {
    std::mt19937 random(11);
    const struct {
        const char* name;
        int bits;
        std::initializer_list<std::uint32_t> masks;  // red, green, blue, alpha
    } cases[] = {
        {"5-6-5", 16, {0xF800, 0x07E0, 0x001F, 0}},
        {"5-5-5", 16, {0x7C00, 0x03E0, 0x001F, 0}},
        {"4-4-4-4", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {"1-bit channels", 16, {0x0004, 0x0002, 0x0001, 0}},
        {"no green", 16, {0xF800, 0, 0x001F, 0}},
        {"gaps in a mask", 16, {0xA000, 0x0500, 0x0011, 0}},
        {"8-8-8", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
        {"8-8-8-8", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
        {"in the top byte", 32, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}},
        {"10-10-10", 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
        {"whole word", 32, {0xFFFFFFFF, 0x0000FF00, 0x000000FF, 0}},
    };
    for (const auto& c : cases) {
        for (const std::uint32_t infoSize : {40u, 108u, 124u}) {
            // An initializer_list has no index operator, so the masks are copied into a vector to
            // be picked by position.
            const std::vector<std::uint32_t> masks(c.masks);
            RawBmp spec;
            spec.infoSize = infoSize;
            spec.width = 5;
            spec.height = 3;
            spec.bitCount = static_cast<quint16>(c.bits);
            spec.compression = 3;
            spec.paletteEntries = 0;
            // With the 40-byte header three masks follow and no alpha is passed, so the 4-4-4-4
            // case runs there without its alpha mask. The longer headers have a field for the
            // fourth.
            spec.masks = infoSize == 40 ? Masks({masks[0], masks[1], masks[2]})
                                        : Masks({masks[0], masks[1], masks[2], masks[3]});
            // Three rows of 5 pixels: at 16 bits, 80 bits round up to 3 words, so 12 bytes a row
            // and 36 in all; at 32 bits, 20 bytes a row and 60 in all.
            spec.pixels =
                RandomBytes(static_cast<std::size_t>(((5 * c.bits + 31) / 32) * 4 * 3), random);
            ExpectSameBmp(BuildBmp(spec),
                          std::string(c.name) + ", header " + std::to_string(infoSize));
            // The same masks with no compression named: the format's own masks apply.
            spec.compression = 0;
            ExpectSameBmp(BuildBmp(spec), std::string(c.name) + " uncompressed, header " +
                                              std::to_string(infoSize));
        }
    }
}

// Run-length data of random runs, literal runs, jumps and ends of rows, cut anywhere: taken
// with Qt's pixels, or refused as the desktop refuses it.
TEST(BmpDecoderTest, RunLengthDataOfEveryShapeIsTakenOrRefusedAsOnTheDesktop) {
    for (const int bits : {8, 4}) {
        // Counts the seeds the desktop accepts. Of the 600, between 61 and 539 must be taken,
        // which also means that more than 60 are refused.
        int taken = 0;
        for (unsigned seed = 0; seed < 600; ++seed) {
            // A generator of its own for each seed, so that the seed and depth in a failure's
            // label are enough to make that one file again.
            std::mt19937 random(seed);
            const int width = 1 + static_cast<int>(random() % 9),
                      height = 1 + static_cast<int>(random() % 5);
            QByteArray data;
            const int steps = 1 + static_cast<int>(random() % 24);
            for (int step = 0; step < steps; ++step) {
                // Out of ten, four values give a run, two give literal pixels, three end a row and
                // one jumps, so that most rows get some pixels before they end.
                const unsigned kind = random() % 10;
                if (kind < 4) {  // a run
                    // The length is never 0, since a zero first byte starts an escape instead of a
                    // run. It may pass the row's width by up to three pixels, to try runs that
                    // overflow the row.
                    data.append(static_cast<char>(1 + random() % (width + 3)));
                    data.append(static_cast<char>(random() & 0xFF));
                } else if (kind < 6) {  // literal pixels
                    // At least 3, because after a zero byte the values 0, 1 and 2 mean the end of
                    // a row, the end of the bitmap and a jump. The most is the width plus 4, again
                    // past the row's end.
                    const int count = 3 + static_cast<int>(random() % (width + 2));
                    data.append('\0').append(static_cast<char>(count));
                    // Four-bit pixels are packed two to a byte, so 5 of them take 3 bytes.
                    const int bytes = bits == 8 ? count : (count + 1) / 2;
                    // Literal data is padded to an even number of bytes: 3 bytes get one more, 4
                    // get none. Without the padding the next pair would be read one byte out of
                    // step.
                    data.append(RandomBytes(static_cast<std::size_t>(bytes + bytes % 2), random));
                } else if (kind < 9) {  // the end of a row
                    data.append('\0').append('\0');
                } else {  // a jump
                    // The escape 2 is followed by two distances, here 0 to 3 columns and 0 to 2
                    // rows, which may lead outside these small pictures.
                    data.append('\0').append('\2');
                    data.append(static_cast<char>(random() % 4))
                        .append(static_cast<char>(random() % 3));
                }
            }
            // One file in four goes without the mark that ends the bitmap, so the decoders also
            // meet data that simply stops.
            if (random() % 4 != 0) data.append('\0').append('\1');
            // In one file of five, 0 to 2 bytes are cut off the end, which can split the end mark
            // or a pair.
            if (random() % 5 == 0) data.chop(static_cast<int>(random() % 3));
            RawBmp spec;
            spec.width = width;
            spec.height = height;
            spec.bitCount = static_cast<quint16>(bits);
            // The format ties the method to the depth: 1 is run lengths of 8-bit pixels and 2 of
            // 4-bit pixels.
            spec.compression = bits == 8 ? 1 : 2;
            spec.paletteEntries = bits == 8 ? 256 : 16;
            spec.pixels = data;
            taken +=
                ExpectSameBmp(BuildBmp(spec), std::to_string(bits) + "-bit run lengths, seed " +
                                                  std::to_string(seed));
        }
        // Enough of both kinds for the comparison to mean something.
        EXPECT_GT(taken, 60) << bits;
        EXPECT_LT(taken, 540) << bits;
    }
}

TEST(BmpDecoderTest, DamagedBitmapsAreRefusedInTheDesktopsWords) {
    // Four rows of 20 bytes. The case that is cut short keeps 70 of the 80, so its last row lacks
    // 10 bytes.
    const QByteArray rows24(4 * 20, '\x40');
    // Fields not named keep RawBmp's defaults, so each case shows just what sets it apart. The
    // names must stay in the order in which RawBmp declares them, as C++ requires of designated
    // initialisers.
    const struct {
        const char* name;
        RawBmp spec;
    } cases[] = {
        {"data offset 0", {.bitCount = 24, .paletteEntries = 0, .pixels = rows24, .dataOffset = 0}},
        {"cut short", {.bitCount = 24, .paletteEntries = 0, .pixels = rows24.left(70)}},
        {"headers only", {.bitCount = 24, .paletteEntries = 0}},
        {"huge palette count", {.coloursUsed = 0x7FFFFFFF, .pixels = QByteArray(24, 0)}},
        {"palette cut short", {.paletteEntries = 300, .coloursUsed = 300}},
        {"depth 7", {.bitCount = 7, .pixels = QByteArray(24, 0)}},
        {"v2 header", {.infoSize = 52, .bitCount = 24, .paletteEntries = 0, .pixels = rows24}},
        {"alpha bit fields",
         {.bitCount = 32,
          .compression = 6,
          .paletteEntries = 0,
          .masks = Masks({0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
          .pixels = QByteArray(4 * 24, 0)}},
        {"run lengths of 24 bits",
         {.bitCount = 24, .compression = 1, .paletteEntries = 0, .pixels = QByteArray(4 * 20, 0)}},
        {"wide",
         {.width = 2049,
          .height = 1,
          .bitCount = 24,
          .paletteEntries = 0,
          .pixels = QByteArray(6148, 0)}},
        {"no pixels", {.width = 0, .bitCount = 24, .paletteEntries = 0, .pixels = rows24}},
    };
    // A case passes when both sides agree; whether the picture was taken is not looked at here.
    for (const auto& c : cases) ExpectSameBmp(BuildBmp(c.spec), c.name);
    // Shorter than any header, so the smaller of the two lengths in ExpectSameBmp is the file's
    // own.
    ExpectSameBmp("BM", "two bytes");
    // Text that happens to begin with the bitmap signature: the letters after it are read as
    // header fields and must be turned down in the same words as on the desktop.
    ExpectSameBmp("BMW is a car, and this is a letter about one, long enough to look like one.",
                  "a letter");
}

// PNG files written sample by sample, each row with a filter of its own.
struct PngSpec {
    // Many tests fill this struct by position, as in {13, 9, 2, 0, false, 0, 0, true}, so a field
    // added or moved before the end changes their meaning.
    int width = 1;
    int height = 1;
    int depth = 8;
    // PNG's own numbers: 0 is grey, 2 RGB, 3 palette, 4 grey with alpha and 6 RGBA.
    int colourType = 6;
    bool interlaced = false;
    int paletteSize = 0;  // colours in PLTE
    int alphas = 0;       // palette alphas in tRNS
    bool key = false;     // a grey or RGB tRNS, of the first pixel's samples
    // Complete chunks with length, type and checksum, since MakePng puts them in unchanged, ahead
    // of PLTE and IDAT.
    QByteArray extra;     // chunks after IHDR
};

// Samples for each pixel. A palette picture has one, the index, and so falls under the last case
// with grey.
int ChannelsOf(int colourType) {
    return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

// Picks the neighbour nearest to a + b - c; on a tie left wins over above, and above over upper
// left, an order that readers rely on. With a = 10, b = 16 and c = 12 the estimate is 14, the
// distances are 4, 2 and 2, and the answer is b, 16.
int PaethOf(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The rows of one pass, packed and filtered with filters in turn.
void AppendPass(std::vector<std::uint8_t>& out, const std::vector<std::vector<std::uint16_t>>& rows,
                int depth, int channels, int& filter) {
    // Holds the previous row before filtering. It starts empty on each call because every
    // interlace pass is filtered as a picture of its own, with zeros above its first row.
    std::vector<std::uint8_t> above;
    for (const std::vector<std::uint16_t>& samples : rows) {
        // The row's bits are rounded up to whole bytes: 13 samples of 1 bit take 2 bytes. The zero
        // filling matters, as the smaller samples are put in with OR.
        std::vector<std::uint8_t> raw((samples.size() * depth + 7) / 8, 0);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (depth == 16) {
                // PNG stores 16-bit samples with the high byte first.
                raw[2 * i] = static_cast<std::uint8_t>(samples[i] >> 8);
                raw[2 * i + 1] = static_cast<std::uint8_t>(samples[i]);
            } else {
                // Small samples fill a byte from its high bits down. At depth 2, sample 5 starts
                // at bit 10, so it lies in byte 1 and is shifted left by 8 - 2 - 2 = 4. At depth 8
                // the shift is 0.
                const std::size_t bit = i * depth;
                raw[bit / 8] =
                    static_cast<std::uint8_t>(raw[bit / 8] | (samples[i] << (8 - depth - bit % 8)));
            }
        }
        // The distance in bytes to the same byte of the pixel on the left: 3 for 8-bit RGB, 8 for
        // 16-bit RGBA. Pixels smaller than a byte use 1, so the filter then works on the
        // neighbouring byte.
        const std::size_t step = std::max(1, channels * depth / 8);
        // Moved on before use, so rows get the filters 1, 2, 3, 4, 0 and round again. The caller
        // keeps the counter, which lets the sequence run on through the interlace passes, some of
        // which have a single row.
        filter = (filter + 1) % 5;
        out.push_back(static_cast<std::uint8_t>(filter));
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Predictions are made from unfiltered bytes, the ones a reader has already restored
            // when it reaches this byte. Outside the picture they count as 0.
            const int left = i >= step ? raw[i - step] : 0;
            const int up = above.empty() ? 0 : above[i];
            const int upLeft = above.empty() || i < step ? 0 : above[i - step];
            // The sum for the average is taken as int, so it does not wrap: 200 and 100 give 150.
            const int predicted = filter == 0   ? 0
                                  : filter == 1 ? left
                                  : filter == 2 ? up
                                  : filter == 3 ? (left + up) / 2
                                                : PaethOf(left, up, upLeft);
            // The difference is kept modulo 256: a byte of 3 predicted as 10 is written as 249,
            // and adding 10 back wraps round to 3.
            out.push_back(static_cast<std::uint8_t>(raw[i] - predicted));
        }
        above = raw;
    }
}

QByteArray Zlib(const std::vector<std::uint8_t>& bytes) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    // The bound is the largest size the compressor can need for this input, so the call below
    // cannot fail for lack of room; the vector is then cut to the size really written.
    std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor, bytes.size()));
    out.resize(
        libdeflate_zlib_compress(compressor, bytes.data(), bytes.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return {reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size())};
}

QByteArray Be16(std::uint16_t value) {
    return QByteArray(1, static_cast<char>(value >> 8)) + QByteArray(1, static_cast<char>(value));
}

// Random samples; palette indices run past the palette now and then, and some pixels match
// the key.
QByteArray MakePng(const PngSpec& spec, std::mt19937& random, QByteArray* rawRows = nullptr) {
    const int channels = ChannelsOf(spec.colourType);
    // The largest sample of the depth, which is also its bit mask: 1 at depth 1, 65535 at depth
    // 16.
    const std::uint32_t most = (1u << spec.depth) - 1;
    std::vector<std::vector<std::uint16_t>> image(static_cast<std::size_t>(spec.height));
    for (auto& row : image) {
        for (int i = 0; i < spec.width * channels; ++i) {
            std::uint32_t sample = random() & most;
            // The remainder is taken before the mask. With 3 colours at depth 2 the draw is 0 to
            // 4, and 4 is masked to 0, so index 3 is the one past the palette. With a full palette
            // the two extra values wrap round to valid indices.
            if (spec.colourType == 3) sample = random() % (spec.paletteSize + 2) & most;
            row.push_back(static_cast<std::uint16_t>(sample));
        }
    }
    // Every second row gets a copy of the first pixel, whose samples are the key: at column 0 in
    // row 0, column 2 in row 2 and column 1 in row 4. The remainder by the row's size keeps the
    // place inside a picture one pixel wide.
    for (std::size_t y = 0; spec.key && y < image.size(); y += 2) {
        std::copy_n(image[0].begin(), channels,
                    image[y].begin() + (y % 3) * channels % image[y].size());
    }
    std::vector<std::uint8_t> filtered;
    int filter = 0;
    // The seven passes of PNG's Adam7 interlacing, each as first column, first row, column step
    // and row step. The second pass, for example, takes columns 4, 12 and so on from rows 0, 8 and
    // so on.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    // A picture without interlacing is treated as one pass that visits each pixel.
    const int whole[1][4] = {{0, 0, 1, 1}};
    const int count = spec.interlaced ? 7 : 1;
    for (int p = 0; p < count; ++p) {
        const int* pass = spec.interlaced ? passes[p] : whole[0];
        std::vector<std::vector<std::uint16_t>> rows;
        for (int y = pass[1]; y < spec.height; y += pass[3]) {
            std::vector<std::uint16_t> row;
            for (int x = pass[0]; x < spec.width; x += pass[2]) {
                for (int k = 0; k < channels; ++k) row.push_back(image[y][x * channels + k]);
            }
            // A pass with no columns in a narrow picture must leave nothing behind, not even
            // filter bytes. A 1 x 1 picture has its one pixel in the first pass and no data from
            // the other six.
            if (!row.empty()) rows.push_back(row);
        }
        AppendPass(filtered, rows, spec.depth, channels, filter);
    }
    // Hands out the rows as they were before compression, each led by its filter byte, so the
    // damage tests can alter them and compress them again.
    if (rawRows)
        *rawRows = QByteArray(reinterpret_cast<const char*>(filtered.data()), filtered.size());
    QByteArray header = testing::Be32(spec.width) + testing::Be32(spec.height);
    header.append(static_cast<char>(spec.depth)).append(static_cast<char>(spec.colourType));
    // The two zeros are the compression and filter methods, the single values PNG defines for
    // them; the last byte tells whether the rows are interlaced.
    header.append('\0').append('\0').append(static_cast<char>(spec.interlaced ? 1 : 0));
    QByteArray png = testing::PngSignature();
    png += testing::Chunk("IHDR", header) + spec.extra;
    // PLTE has to come before tRNS and IDAT. Its colours are drawn from the same generator as the
    // samples.
    if (spec.paletteSize > 0)
        png += testing::Chunk("PLTE", RandomBytes(3 * spec.paletteSize, random));
    // A picture may have one tRNS chunk, so callers set either alphas or key, not both.
    if (spec.alphas > 0) png += testing::Chunk("tRNS", RandomBytes(spec.alphas, random));
    if (spec.key) {
        QByteArray key;
        // The key takes two bytes for each sample whatever the depth, so even a 1-bit grey picture
        // has a 2-byte key.
        for (int k = 0; k < channels; ++k) key += Be16(image[0][k]);
        png += testing::Chunk("tRNS", key);
    }
    const QByteArray data = Zlib(filtered);
    // The image data split over two chunks, as many writers split it.
    png += testing::Chunk("IDAT", data.left(data.size() / 2)) +
           testing::Chunk("IDAT", data.mid(data.size() / 2)) + testing::Chunk("IEND", {});
    return png;
}

TEST(Crc32Test, AgreesWithLibdeflatesOverEveryLengthAndInParts) {
    // The customary test string for checksums, with its known CRC-32, so that the result is tied
    // to the standard value as well as to libdeflate.
    const std::string_view check = "123456789";
    EXPECT_EQ(Crc32({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}),
              0xCBF43926u);
    std::mt19937 random(28);
    // Three bytes more than 4096, so the longest length leaves a tail after the steps of eight
    // bytes.
    std::vector<std::uint8_t> bytes(4099);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    // Every length round the eight bytes a step, and one split at each of those lengths.
    for (std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 4096, 4099}) {
        const std::span<const std::uint8_t> part(bytes.data(), length);
        const std::uint32_t expected = libdeflate_crc32(0, part.data(), part.size());
        EXPECT_EQ(Crc32(part), expected) << length;
        const std::size_t half = length / 2;
        // The first half's checksum is passed in as the start for the second, as for data that
        // comes in pieces: 17 bytes are split into 8 and 9, and the result must equal that of the
        // whole.
        EXPECT_EQ(Crc32(part.subspan(half), Crc32(part.first(half))), expected) << length;
    }
}

TEST(PngDecoderTest, EveryColourTypeDepthAndInterlaceGivesQtsPixels) {
    std::mt19937 random(3);
    // The pairs of colour type and depth that PNG allows; the refused ones are tried among the
    // damaged files.
    const std::pair<int, std::vector<int>> types[] = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    for (const auto& [colourType, depths] : types) {
        for (const int depth : depths) {
            for (const bool interlaced : {false, true}) {
                // Without tRNS, with it, and for a palette a short one and one with alphas.
                for (int variant = 0; variant < 3; ++variant) {
                    for (const auto& [width, height] :
                         {std::pair{1, 1}, {7, 5}, {13, 9}, {33, 3}}) {
                        PngSpec spec{width, height, depth, colourType, interlaced};
                        if (colourType == 3) {
                            // Variant 1 cuts the palette to 2 colours, so at depths 2, 4 and 8 a
                            // random index can lie past its end. The other variants have all the
                            // colours of the depth.
                            spec.paletteSize = std::min(1 << depth, variant == 1 ? 2 : 1 << depth);
                            // One alpha fewer than there are colours: at depth 2, 3 alphas for 4
                            // colours. The last colour has none and must come out opaque.
                            spec.alphas = variant == 2 ? std::max(1, spec.paletteSize - 1) : 0;
                        } else if (variant > 0) {
                            // Types 4 and 6 have an alpha sample of their own, for which PNG
                            // forbids tRNS. Grey and RGB have just one other form, the one with a
                            // key, so variant 2 would repeat it.
                            if (colourType == 4 || colourType == 6 || variant == 2) continue;
                            // Qt reads 16-bit RGB with a key as 64-bit pixels without expanding
                            // the key to alpha: three samples land in each four, and the rest of
                            // the row is memory it never wrote. The core applies the key.
                            if (colourType == 2 && depth == 16) continue;
                            spec.key = true;
                        }
                        ExpectSamePng(MakePng(spec, random),
                                      "type " + std::to_string(colourType) + ", depth " +
                                          std::to_string(depth) +
                                          (interlaced ? ", interlaced" : "") + ", variant " +
                                          std::to_string(variant) + ", " + std::to_string(width) +
                                          " x " + std::to_string(height));
                    }
                }
            }
        }
    }
}

TEST(PngDecoderTest, ColourSpaceChunksLeaveThePixelsAsTheyAre) {
    std::mt19937 random(5);
    const QByteArray chunks[] = {
        testing::Chunk("gAMA", testing::Be32(100000)),
        testing::Chunk("sRGB", QByteArray(1, '\0')),
        testing::Chunk("cHRM", QByteArray(32, '\x10')),
        testing::Chunk("gAMA", testing::Be32(45455)) + testing::Chunk("tEXt", "Comment\0hi"),
    };
    for (const QByteArray& extra : chunks) {
        PngSpec spec{9, 7, 8, 6};
        spec.extra = extra;
        // A chunk starts with a 4-byte length and then its 4-letter type, so these four characters
        // name the case after its first chunk.
        ExpectSamePng(MakePng(spec, random), extra.mid(4, 4).toStdString());
        spec.colourType = 2;
        ExpectSamePng(MakePng(spec, random), extra.mid(4, 4).toStdString() + " rgb");
    }
}

TEST(PngDecoderTest, DamagedFilesAreRefusedInTheDesktopsWords) {
    std::mt19937 random(9);
    QByteArray rows;
    // Six RGB pixels by four rows: each row is a filter byte and 18 bytes of samples, so rows
    // holds 76 bytes.
    const QByteArray good = MakePng({6, 4, 8, 2}, random, &rows);
    // The signature takes 8 bytes and the IHDR chunk 25: 4 of length, 4 of type, 13 of data and 4
    // of checksum.
    const QByteArray signatureAndHeader = good.left(8 + 25);
    // Keeps the sound header and replaces everything after it, so that the image data is the one
    // thing wrong.
    const auto withData = [&](const QByteArray& data) {
        return signatureAndHeader + testing::Chunk("IDAT", data) + testing::Chunk("IEND", {});
    };
    QByteArray badFilter = rows;
    // The first byte is the first row's filter number, and PNG defines 0 to 4.
    badFilter[0] = 9;
    // Builds a 4 x 4 file from the given header values with correct checksums. Its single byte of
    // image data is no zlib stream, so the file would not give a picture even with a sound header.
    const auto header = [](int depth, int colourType, int interlace) {
        QByteArray data = testing::Be32(4) + testing::Be32(4);
        data.append(static_cast<char>(depth)).append(static_cast<char>(colourType));
        data.append('\0').append('\0').append(static_cast<char>(interlace));
        return testing::PngSignature() + testing::Chunk("IHDR", data) +
               testing::Chunk("IDAT", QByteArray(1, '\0')) + testing::Chunk("IEND", {});
    };
    const std::vector<std::uint8_t> raw(rows.begin(), rows.end());
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"bad deflate", withData(QByteArray("\x78\x9c\xff\xff\xff\x00", 6))},
        {"too little data", withData(Zlib({raw.begin(), raw.end() - 5}))},
        {"more data than rows", withData(Zlib([&] {
             // Forty bytes past the last row still fit the spare room in Inflated, so the core
             // sees the surplus itself and not a failed inflate.
             auto more = raw;
             more.resize(more.size() + 40, 0);
             return more;
         }()))},
        {"unknown filter", withData(Zlib({badFilter.begin(), badFilter.end()}))},
        {"bad checksum", testing::BadImageData()},
        {"no end", good.left(good.size() - 12)},
        {"depth 3", header(3, 2, 0)},
        {"colour type 5", header(8, 5, 0)},
        {"interlace 2", header(8, 2, 2)},
        {"palette missing", header(8, 3, 0)},
        {"unknown critical chunk",
         signatureAndHeader + testing::Chunk("ABCD", "x") + good.mid(8 + 25)},
        {"wide", testing::TooWidePng()},
        {"no image data", signatureAndHeader + testing::Chunk("IEND", {})},
        {"not a PNG", testing::PngSignature() + "nothing more"},
    };
    for (const auto& c : cases) ExpectSamePng(c.bytes, c.name);
}

}  // namespace
}  // namespace sigil

namespace sigil {
namespace {

// The references of a style value as the desktop's expression found them before the scanner
// took its place.
std::vector<std::string> ByExpression(const QString& css) {
    // Groups 1 and 2 are the quote and the address of url(), 3 and 4 those of @import. If no
    // matching quote closes the address, group 1 falls back to empty and the quote becomes part of
    // the address. The dot does not match a line break, so an @import broken over two lines is not
    // found.
    static const QRegularExpression url(
        QStringLiteral(R"re(url\(\s*(["']?)([^)]*?)\1\s*\)|@import\s*(["'])(.*?)\3)re"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<std::string> found;
    // Matches do not overlap: url(url(a)) gives one reference, url(a, because the search goes on
    // after the first closing bracket.
    for (const QRegularExpressionMatch& match : url.globalMatch(css)) {
        // hasCaptured tells which half matched even when the address is empty, as in url().
        found.push_back(
            (match.hasCaptured(2) ? match.captured(2) : match.captured(4)).toStdString());
    }
    return found;
}

TEST(CssReferencesTest, FindsWhatTheDesktopsExpressionFinds) {
    const char* cases[] = {
        "fill: url(#shade)",
        "fill: URL( 'paint.svg' )",
        "filter:url(other.svg#blur) ; mask: url(\"m.svg\")",
        "url(\"no closing quote)",
        "url('a' 'b')",
        "url(  spaced out  )",
        "url()",
        "url(a",
        "@IMPORT \"theme.css\"; rect { fill: red }",
        "@import 'a\nb'; @import 'c';",
        "@import url(sheet.css);",
        "@import theme.css;",
        "url(url(a))",
        "urlurl(x)",
        "x url('q\"') y url(\"p'\")",
    };
    for (const char* css : cases) {
        // The vectors are compared in order, so the scanner must also keep repeated references and
        // the sequence in which they stand.
        EXPECT_EQ(CssReferences(css), ByExpression(QString::fromUtf8(css))) << css;
    }
}

TEST(CssReferencesTest, StyleSheetInstructionsNameWhatTheDesktopsExpressionFound) {
    // Here the case of the letters matters, unlike in the expression above, and the value must
    // close with its own quote on the same line. In hrefx="no" href="yes" the first name fails at
    // the x, so yes is found.
    static const QRegularExpression href(QStringLiteral(R"re(href\s*=\s*(["'])(.*?)\1)re"));
    const char* cases[] = {
        "type=\"text/css\" href=\"theme.css\"",
        "href = 'a.css' href='b.css'",
        "hrefx=\"no\" href=\"yes\"",
        "href=\"unclosed",
        "href=bare.css",
        "type=\"text/css\"",
        "href='a\nb'",
    };
    for (const char* data : cases) {
        const QString text = QString::fromUtf8(data);
        std::optional<std::string> expected;
        // Without the word href there is no reference at all. With it but without a quoted value,
        // as in href=bare.css, the instruction's whole text is expected, so that it is still
        // reported as a reference.
        if (text.contains(QLatin1String("href"))) {
            const QRegularExpressionMatch match = href.match(text);
            expected = (match.hasMatch() ? match.captured(2) : text).toStdString();
        }
        EXPECT_EQ(StylesheetReference(data), expected) << data;
    }
}

TEST(FollowReferenceTest, ReferencesAreFollowedOrRefusedInTheDesktopsWords) {
    // Spaces round a reference are ignored, and one that starts with # points into the drawing
    // itself, so it gives neither a problem nor embedded bytes.
    EXPECT_EQ(FollowReference("  #shade ").problem, "");
    EXPECT_FALSE(FollowReference("#shade").embedded);
    // The scheme and the base64 mark are recognised in any mix of capitals; aGk= is the base64
    // form of hi.
    EXPECT_EQ(FollowReference("Data:image/png;BASE64,aGk=").embedded,
              (std::vector<std::uint8_t>{'h', 'i'}));
    // With no media type and no base64 mark the data is percent-encoded text: %20 becomes a space,
    // while the incomplete %2 at the end is kept as it stands.
    EXPECT_EQ(FollowReference("data:,a%20b%2").embedded,
              (std::vector<std::uint8_t>{'a', ' ', 'b', '%', '2'}));
    EXPECT_EQ(FollowReference("data:image/png;base64,a*b=").problem, text::kNotBase64);
    // A data URI needs a comma between its description and its data, and this one has none.
    EXPECT_EQ(FollowReference("data:image/png").problem, text::kNotSoundDataUri);
    // A control character is shown as a question mark, so it cannot upset the message it is quoted
    // in.
    EXPECT_EQ(FollowReference("pic\x01.png").problem,
              "it refers to another file (pic?.png), which Sigilwork does not follow.");
    // Ten characters over the 60 that are quoted, so the message must cut the name and add three
    // dots.
    const std::string longName(70, 'a');
    EXPECT_EQ(FollowReference(longName).problem, "it refers to another file (" +
                                                     std::string(60, 'a') +
                                                     "...), which Sigilwork does not follow.");
    // As the desktop's reader refuses the same drawing.
    const SvgDocument document = ReadSvgDocument(
        R"svg(<svg xmlns="http://www.w3.org/2000/svg"><rect style="fill: url(x&#9;.svg)"/></svg>)svg");
    // The drawing writes the tab as a character reference because XML would turn a plain tab in an
    // attribute into a space; the parser then hands a real tab to the check.
    EXPECT_EQ(document.problem.toStdString(), FollowReference("x\t.svg").problem);
}

}  // namespace
}  // namespace sigil

namespace sigil {
namespace {

// tests/data/pictures: picture files with what the desktop makes of each, NAME.rgba (width and
// height as 32-bit little-endian numbers, then RGBA bytes) or NAME.txt (its message), for the
// web core's tests to hold the core to. This test keeps them true; with
// SIGILWORK_WRITE_PICTURES set it writes them again.
const QString kPictureData = QStringLiteral(SIGILWORK_PICTURE_DIR);

struct NamedFile {
    const char* name;
    QByteArray bytes;
};

std::vector<NamedFile> PictureFiles() {
    // One generator serves the whole list in order, so adding, removing or moving a file that
    // draws from it changes the random files after it, and the stored data must then be written
    // again.
    std::mt19937 random(21);
    std::vector<NamedFile> files;
    const auto png = [&](const char* name, PngSpec spec) {
        files.push_back({name, MakePng(spec, random)});
    };
    png("grey-1.png", {13, 9, 1, 0});
    png("grey-2-key.png", {13, 9, 2, 0, false, 0, 0, true});
    png("grey-4-interlaced.png", {13, 9, 4, 0, true});
    png("grey-8-key.png", {13, 9, 8, 0, false, 0, 0, true});
    png("grey-16.png", {13, 9, 16, 0});
    png("grey-16-key-interlaced.png", {13, 9, 16, 0, true, 0, 0, true});
    png("rgb-8-key.png", {13, 9, 8, 2, false, 0, 0, true});
    png("rgb-16-interlaced.png", {13, 9, 16, 2, true});
    png("palette-1.png", {13, 9, 1, 3, false, 2});
    // Three colours at a depth of four indices, so index 3 occurs without a colour.
    png("palette-2-short.png", {13, 9, 2, 3, false, 3});
    png("palette-4-alpha-interlaced.png", {13, 9, 4, 3, true, 16, 9});
    // Indices run up to 201 for 200 colours, and colours 150 to 199 have no alpha, so one file
    // covers opaque, translucent and missing colours.
    png("palette-8-alpha.png", {13, 9, 8, 3, false, 200, 150});
    png("grey-alpha-8.png", {13, 9, 8, 4});
    png("grey-alpha-16.png", {13, 9, 16, 4});
    png("rgba-8.png", {13, 9, 8, 6});
    png("rgba-8-interlaced.png", {1, 1, 8, 6, true});
    png("rgba-16.png", {13, 9, 16, 6});
    PngSpec gamma{13, 9, 8, 6};
    // The profile chunk has the right outer form, a name, a zero, a method byte and a zlib stream,
    // but three bytes are no colour profile. The length is given because the literal holds zeros.
    gamma.extra = testing::Chunk("gAMA", testing::Be32(100000)) +
                  testing::Chunk("iCCP", QByteArray("x\0\0", 3) + Zlib({1, 2, 3}));
    png("rgba-8-gamma-profile.png", gamma);
    QByteArray rows;
    const QByteArray good = MakePng({6, 4, 8, 2}, random, &rows);
    const QByteArray head = good.left(8 + 25);
    std::vector<std::uint8_t> raw(rows.begin(), rows.end());
    files.push_back({"damaged-short-data.png",
                     head + testing::Chunk("IDAT", Zlib({raw.begin(), raw.end() - 5})) +
                         testing::Chunk("IEND", {})});
    // Done after the short-data file is made from the same rows: 7 is no filter number, and it
    // stands where the first row's filter is read.
    raw[0] = 7;
    files.push_back({"damaged-filter.png",
                     head + testing::Chunk("IDAT", Zlib(raw)) + testing::Chunk("IEND", {})});
    files.push_back({"damaged-checksum.png", testing::BadImageData()});
    // Cut inside the rows' data, and cut only after it: nothing past the rows is read.
    files.push_back({"damaged-cut.png", good.left(good.size() - 30)});
    // The last 20 bytes are the 12 of IEND, the 4 of the data chunk's checksum and the 4 of the
    // zlib stream's own checksum, so all the compressed rows are still there.
    files.push_back({"cut-after-rows.png", good.left(good.size() - 20)});
    // The image data's checksums are checked as far as a picture of its sides can need: a
    // chunk of data after the rows that ends there is checked, one that ends a byte later is
    // not, and nor is anything after it.
    const qsizetype checkedEnd =
        8 + 25 + static_cast<qsizetype>(CheckedImageData(ReadPngLayout(AsBytes(good)).rowBytes));
    const QByteArray data = good.left(good.size() - 12);  // without IEND
    // Makes a chunk that ends exactly at the given offset in the file: the 12 bytes of its length,
    // type and checksum are taken off the space between the end of data and that offset.
    const auto padding = [&](qsizetype end) {
        return testing::Chunk("IDAT", QByteArray(end - data.size() - 12, '\0'), 0, false);
    };
    files.push_back({"damaged-checked-padding.png", data + padding(checkedEnd)});
    files.push_back({"unchecked-padding.png",
                     data + padding(checkedEnd + 1) + testing::Chunk("QUUX", "?", 0, false)});
    // A capital first letter marks a chunk as critical, which a reader that does not know it must
    // refuse; in lower case it could be skipped.
    files.push_back(
        {"damaged-critical-chunk.png", head + testing::Chunk("QUUX", "?") + good.mid(8 + 25)});
    files.push_back({"wide.png", testing::TooWidePng()});

    const auto bmp = [&](const char* name, RawBmp spec) {
        // Files that bring no pixels get random ones, sized as in the depth test: 13 pixels of 24
        // bits take 40 bytes a row, 360 for 9 rows. The height's sign is dropped first, as it
        // tells just the order of rows.
        if (spec.pixels.isEmpty()) {
            const int bits = spec.bitCount, height = std::abs(spec.height);
            spec.pixels = RandomBytes(
                static_cast<std::size_t>(((spec.width * bits + 31) / 32) * 4 * height), random);
        }
        files.push_back({name, BuildBmp(spec)});
    };
    bmp("bits-1.bmp", {.width = 13, .height = 9, .bitCount = 1, .paletteEntries = 2});
    bmp("bits-4.bmp", {.width = 13, .height = 9, .bitCount = 4, .paletteEntries = 16});
    bmp("bits-8-short-palette.bmp",
        {.width = 13, .height = 9, .bitCount = 8, .paletteEntries = 40});
    bmp("bits-16.bmp", {.width = 13, .height = 9, .bitCount = 16, .paletteEntries = 0});
    bmp("bits-16-565.bmp", {.infoSize = 108,
                            .width = 13,
                            .height = 9,
                            .bitCount = 16,
                            .compression = 3,
                            .paletteEntries = 0,
                            .masks = Masks({0xF800, 0x07E0, 0x001F, 0})});
    bmp("bits-24-top-down.bmp", {.width = 13, .height = -9, .bitCount = 24, .paletteEntries = 0});
    bmp("bits-32.bmp", {.width = 13, .height = 9, .bitCount = 32, .paletteEntries = 0});
    bmp("bits-32-masks.bmp", {.width = 13,
                              .height = 9,
                              .bitCount = 32,
                              .compression = 3,
                              .paletteEntries = 0,
                              .masks = Masks({0x0000FF00, 0x00FF0000, 0xFF000000})});
    bmp("os2-8.bmp", {.infoSize = 12, .width = 13, .height = 9, .bitCount = 8});
    bmp("rle-8.bmp", {.compression = 1,
                      .pixels = QByteArray::fromHex("0603060406050606") +
                                QByteArray::fromHex("0000060700000608") +
                                QByteArray::fromHex("00000609000001")});
    // Six pixels alternating between A and B, the end of the row, then six literal pixels 0 to 5
    // in three bytes with one byte of padding, and the end of the bitmap.
    bmp("rle-4.bmp", {.width = 6,
                      .height = 2,
                      .bitCount = 4,
                      .compression = 2,
                      .paletteEntries = 16,
                      .pixels = QByteArray::fromHex("06AB00000006012345000001")});
    // A run of two pixels and then nothing, for a picture of 44 x 44.
    bmp("damaged-rle-8.bmp",
        {.width = 44, .height = 44, .compression = 1, .pixels = QByteArray::fromHex("0205")});
    bmp("damaged-cut.bmp", {.width = 13,
                            .height = 9,
                            .bitCount = 24,
                            .paletteEntries = 0,
                            .pixels = QByteArray(100, 'x')});
    bmp("damaged-depth.bmp", {.bitCount = 7, .pixels = QByteArray(24, 0)});
    // Formats the browser decodes once the core has checked them.
    files.push_back({"frame.gif", testing::Gif()});
    // One pixel, its image data whole: what a browser decodes too.
    files.push_back({"pixel.gif", QByteArray("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0"
                                             "\1\0\1\0\0\2\2\x44\1\0;",
                                             36)});
    files.push_back({"wide.gif", testing::Gif(2049)});
    // The last byte of a GIF is its trailer, so just the end mark is gone.
    files.push_back({"no-trailer.gif", testing::Gif().chopped(1)});
    QImage photo = testing::Plasma(20, 10);
    const QByteArray jpeg = testing::Image(photo, "JPEG");
    files.push_back({"photo.jpeg", jpeg});
    // A JPEG closes with a two-byte end marker, which is what is cut here.
    files.push_back({"cut.jpeg", jpeg.left(jpeg.size() - 2)});
    files.push_back({"icon-of-a-png.ico", testing::Ico(testing::Png())});
    files.push_back({"icon-too-wide.ico", testing::Ico(testing::TooWidePng())});
    files.push_back({"icon-overlong.ico", testing::Ico(testing::Png(), 1 << 20)});
    files.push_back({"notes.text", "just some text, not a picture\n"});
    // Drawings, which the browser draws once their references are checked: those taken are
    // drawn at 44 x 44 at most, as a slot of the large kind draws them.
    const QByteArray shapes =
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 40 20">)svg"
        R"svg(<rect x="2" y="2" width="16" height="16" fill="#c03020"/>)svg"
        R"svg(<circle cx="30" cy="10" r="7" fill="#2040a0" fill-opacity="0.5"/></svg>)svg";
    files.push_back({"shapes.svg", shapes});
    files.push_back({"view-box-only.svg",
                     R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 30">)svg"
                     R"svg(<rect width="10" height="30" fill="#00ff00"/></svg>)svg"});
    files.push_back(
        {"width-only.svg",
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="30" viewBox="0 0 10 20">)svg"
         R"svg(<rect width="10" height="20" fill="#ff0000"/></svg>)svg"});
    files.push_back(
        {"percent.svg",
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="50%" height="100%" viewBox="0 0 40 20">)svg"
         R"svg(<rect width="40" height="20" fill="#0000ff"/></svg>)svg"});
    files.push_back({"no-size.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg"/>)svg"});
    files.push_back({"refers.svg", testing::Svg(R"svg(<image xlink:href="other.png"/>)svg")});
    files.push_back(
        {"style-url.svg",
         testing::Svg(R"svg(<rect width="4" height="4" style="fill: url(theme.svg#p)"/>)svg")});
    files.push_back(
        {"style-sheet.svg", testing::Svg(R"svg(<style>@import "theme.css";</style>)svg")});
    files.push_back({"instruction.svg",
                     "<?xml-stylesheet type=\"text/css\" href=\"look.css\"?>" + testing::Svg("")});
    files.push_back({"data-png.svg", testing::DataImage("image/png", testing::Png())});
    files.push_back({"data-not-base64.svg",
                     testing::Svg(R"svg(<image xlink:href="data:image/png;base64,!!!"/>)svg")});
    files.push_back({"data-empty.svg", testing::DataImage("image/png", {})});
    files.push_back({"data-wide.svg", testing::DataImage("image/png", testing::TooWidePng())});
    QByteArray nested = testing::Png();
    // Each turn wraps the result so far as an image inside another drawing, which leaves a PNG
    // five drawings deep.
    for (int level = 0; level < 5; ++level) nested = testing::DataImage("image/svg+xml", nested);
    files.push_back({"nested-deep.svg", nested});
    files.push_back(
        {"broken.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">\n<g></svg>"});
    return files;
}

QByteArray Expected(const NamedFile& file) {
    const LoadedPicture loaded =
        LoadPictureBytes(file.bytes, QString::fromLatin1(file.name), QSize(44, 44));
    // The message is stored as it is, in UTF-8; the caller tells it from pixel data by how it
    // begins.
    if (loaded.image.isNull()) return loaded.error.toUtf8();
    const Outcome outcome = FromDesktop(loaded);
    // Eight bytes of size and then four for each pixel, so a 13 x 9 picture gives 8 + 468 = 476
    // bytes.
    QByteArray rgba = testing::Le32(outcome.width) + testing::Le32(outcome.height);
    for (const Rgba pixel : outcome.pixels) {
        // Pixels are held as 0xAARRGGBB words, so the channels are written one by one to fix their
        // order in the file whatever the machine's byte order.
        rgba.append(static_cast<char>(RedOf(pixel))).append(static_cast<char>(GreenOf(pixel)));
        rgba.append(static_cast<char>(BlueOf(pixel))).append(static_cast<char>(AlphaOf(pixel)));
    }
    return rgba;
}

// A file that cannot be opened reads as empty, so a missing one shows up as a mismatch under its
// name.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PictureDataTest, TheWebCoresPicturesAreWhatTheDesktopMakesOfThem) {
    const bool write = qEnvironmentVariableIsSet("SIGILWORK_WRITE_PICTURES");
    for (const NamedFile& file : PictureFiles()) {
        const QByteArray expected = Expected(file);
        // Refusals must go on beginning with this word, or they would be taken for pixels. Pixel
        // data cannot be mistaken for one: the same first four bytes would mean a width of
        // 1,852,727,619.
        const bool taken = !expected.startsWith("Cannot ");
        const QString path = kPictureData + '/' + file.name;
        // The ending is added to the full name, as in grey-1.png.rgba, so pictures that differ
        // just in their extension keep separate results.
        const QString result = path + (taken ? ".rgba" : ".txt");
        if (write) {
            // ASSERT ends the test at the first file that cannot be written. Nothing is compared
            // in this mode, so a run without the variable is needed to check the data.
            ASSERT_TRUE(testing::WriteFile(path, file.bytes));
            ASSERT_TRUE(testing::WriteFile(result, expected));
            continue;
        }
        // The input is compared too, byte for byte: a change in the builders, in the order of
        // random draws or in the compressed form means the stored files no longer match what is
        // made here.
        EXPECT_EQ(ReadAll(path), file.bytes) << file.name;
        EXPECT_EQ(ReadAll(result), expected) << file.name;
    }
}

}  // namespace
}  // namespace sigil
