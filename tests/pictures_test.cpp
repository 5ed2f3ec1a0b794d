/*
 * Exercises reading pictures from disk and memory, preparing them for a slot and writing them back
 * as PNG. The loading tests build a file's bytes, run them through LoadPictureFile,
 * LoadPictureBytes or LoadBitmap, and check the LoadedPicture: a picture taken has an image whose
 * pixels are compared one by one, a picture refused has a null image and an error whose wording is
 * matched. Much of the checking is driven by tables of named cases, with the name streamed into
 * failures so that one broken row can be found. The tests share no state: those that need files
 * write them to a temporary folder of their own. The tests at the end encode generated images as
 * PNG, look at the raw bytes and decode them again with Qt.
 */
#include "Pictures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <functional>

#include "Artwork.h"
#include "BmpFixtures.h"
#include "FakePixelSource.h"
#include "OpaquePng.h"
#include "PictureFixtures.h"
#include "SvgDocument.h"

namespace sigil {
namespace {

using testing::BmpSpec;
using testing::BuildBmp;
using testing::MakeBmp;
using testing::PaletteColour;
using testing::PrimaryColour;
using testing::RawBmp;

// What an SVG among the pictures would be drawn at; no case here is one.
const QSize kSlotSize(44, 44);

// The parameter is the bits per pixel and whether the rows are stored top down.
class BitDepthTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// The width of 7 makes each row need padding at every depth below 32 bits: at 24 bits a row is 21
// bytes, stored as 24. A reader that forgot the padding would drift from the second row on.
TEST_P(BitDepthTest, EveryDepthAndRowOrderReadsTheSameColours) {
    const auto [bitsPerPixel, topDown] = GetParam();
    // One bit can only select between two colours; eight fit every other depth, 4 bits included.
    // With eight, row 0 starts at colour 0 and row 4 at 3 * 4 % 8 = 4, so rows read in the wrong
    // order show up.
    const int colours = bitsPerPixel == 1 ? 2 : 8;
    const auto colourAt = [colours](int x, int y) { return PrimaryColour((x + 3 * y) % colours); };
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.bmp");
    ASSERT_TRUE(testing::WriteFile(path, MakeBmp({7, 5, bitsPerPixel, topDown}, colourAt)));

    const LoadedPicture loaded = LoadPictureFile(path, kSlotSize);
    ASSERT_FALSE(loaded.image.isNull()) << loaded.error.toStdString();
    ASSERT_EQ(loaded.image.size(), QSize(7, 5));
    // Room for the 7 pixels and one more on either side. Reading starts at x = -1, so pixel x
    // lands in row[x + 1] and the two ends must come back as kNoPixel.
    std::vector<TColor> row(9);
    for (int y = 0; y < 5; ++y) {
        ReadImageRow(loaded.image, -1, y, row);
        EXPECT_EQ(row.front(), kNoPixel);
        EXPECT_EQ(row.back(), kNoPixel);
        for (int x = 0; x < 7; ++x) {
            ASSERT_EQ(ImagePixelAt(loaded.image, x, y), colourAt(x, y)) << x << "," << y;
            ASSERT_EQ(row[static_cast<std::size_t>(x + 1)], colourAt(x, y));
        }
    }
    // One past the right edge and one above the top: coordinates outside the image give kNoPixel
    // rather than touching memory.
    EXPECT_EQ(ImagePixelAt(loaded.image, 7, 0), kNoPixel);
    EXPECT_EQ(ImagePixelAt(loaded.image, 0, -1), kNoPixel);
}

// Six depths times two row orders make twelve tests. The generator names them, as in
// "24bitTopDown", because GoogleTest accepts only letters, digits and underscores there and needs
// each name to be unique.
INSTANTIATE_TEST_SUITE_P(Depths, BitDepthTest,
                         ::testing::Combine(::testing::Values(1, 4, 8, 16, 24, 32),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "bitTopDown" : "bitBottomUp");
                         });

// Each refusal must carry both the file's name and its own reason, so a case that fails for some
// other reason than the one intended does not pass.
TEST(LoadPictureFileTest, UnreadableFilesSayWhyAndNameTheFile) {
    QTemporaryDir dir;
    const QByteArray good = MakeBmp({44, 44, 24, false}, [](int, int) { return 0x00FF0000u; });
    QByteArray huge = good;
    // Width and height fields claiming 60000 x 60000 pixels.
    for (int offset : {18, 22}) {
        // BMP numbers are little-endian: the bytes 60 EA 00 00 are 0x0000EA60 = 60000. The width
        // lies at byte 18, after the 14-byte file header and the 4-byte size of the info header,
        // and the height follows at 22.
        huge[offset] = char(0x60), huge[offset + 1] = char(0xEA), huge[offset + 2] = 0;
        huge[offset + 3] = 0;
    }
    QByteArray absurd = good;  // 2^31 - 1 pixels each way: the size must not overflow
    for (int offset : {18, 22}) {
        // FF FF FF 7F read little-endian is 0x7FFFFFFF. The product of two such sides is close to
        // 2^62, far beyond a 32-bit int, so a limit checked on a wrapped product could let it
        // through.
        absurd[offset] = absurd[offset + 1] = absurd[offset + 2] = char(0xFF);
        absurd[offset + 3] = char(0x7F);
    }
    // letter.bmp starts with the letters BM, a bitmap's signature, so it gets further than
    // notes.bmp and needs a different reason. header-only.bmp stops at byte 20, inside the info
    // header.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"absurd.bmp", absurd, "larger than the 2048 x 2048 pixels"},
        {"notes.bmp", "just some text, not a picture\n", "not a picture in any format"},
        {"letter.bmp",
         "BMW is a car, and this is a letter about one, long enough to look like a "
         "bitmap's headers.\n",
         "not a Windows bitmap"},
        {"empty.bmp", "", "empty"},
        {"cut.bmp", good.left(good.size() / 2), "damaged or incomplete"},
        {"header-only.bmp", good.left(20), "damaged or incomplete"},
        {"huge.bmp", huge, "larger than the 2048 x 2048 pixels"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(testing::WriteFile(path, c.bytes));
        const LoadedPicture loaded = LoadPictureFile(path, kSlotSize);
        EXPECT_TRUE(loaded.image.isNull()) << c.name;
        EXPECT_TRUE(loaded.error.contains(c.name)) << loaded.error.toStdString();
        EXPECT_TRUE(loaded.error.contains(c.reason)) << loaded.error.toStdString();
    }
    // A missing file has a reason of its own, distinct from that of an empty one.
    EXPECT_TRUE(
        LoadPictureFile(dir.filePath("missing.bmp"), kSlotSize).error.contains("does not exist"));
}

TEST(LoadPictureFileTest, WhatIsNoRegularFileIsRefusedWithoutBeingRead) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.bmp"), loop = dir.filePath("loop.bmp");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    // The link's target is relative to its own folder, so it points to itself and can never be
    // resolved. That is expected to be reported as a file that does not exist.
    ASSERT_EQ(symlink("loop.bmp", loop.toLocal8Bit().constData()), 0);
    // Opening a FIFO or reading a device would never end.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), dir.path()}) {
        // If the kind of file were checked only after opening, this would hang on the FIFO, which
        // has no writer, instead of failing.
        const LoadedPicture loaded = LoadPictureFile(path, kSlotSize);
        EXPECT_TRUE(loaded.error.contains("it is not a regular file"))
            << loaded.error.toStdString();
    }
    EXPECT_TRUE(LoadPictureFile(loop, kSlotSize).error.contains("does not exist"))
        << "a link to itself";
    const QString locked = dir.filePath("locked.bmp");
    ASSERT_TRUE(testing::WriteFile(
        locked, MakeBmp({4, 4, 24, false}, [](int, int) { return 0x00FF0000u; })));
    // Root may read a file whatever its mode bits say, so the load is run through AsPlainUser;
    // otherwise the expected refusal could not be seen when the tests run as root.
    chmod(locked.toLocal8Bit().constData(), 0);
    EXPECT_TRUE(testing::AsPlainUser(
        [&] { return LoadPictureFile(locked, kSlotSize).error.contains("cannot be opened"); }));
}

// Lets the tables below spell out raw bytes; fromHex takes two digits for each byte.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// 6 x 4 pixels of RLE8 data, each row one run of the palette index 10 + its number from the
// bottom, with an end-of-line after each row and the end-of-bitmap marker at the end.
QByteArray CompleteRle8() {
    // The result is 18 bytes: four rows of four bytes, then the two of the end marker. The cases
    // that cut it rely on this: left(8) keeps two whole rows, left(9) stops in the middle of the
    // third run, and mid(4) drops the first row.
    QByteArray data;
    for (int row = 0; row < 4; ++row) {
        // A run is its length, then its palette index; 00 00 ends the row. The first row is
        // therefore 06 0A 00 00.
        data.append(char(6)).append(char(10 + row)).append(Hex("0000"));
    }
    return data.append(Hex("0001"));
}

// A picture as Qt decodes it into an image filled first with the given byte.
QImage DecodedOver(const QByteArray& bytes, int fill) {
    // Shows which pixels the decoder really writes: whatever it leaves alone keeps the fill and
    // differs between two calls with different fills.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    // The image has the size and format the reader announces, so that read() can decode into this
    // memory rather than allocate its own. The height loses its sign because BMP marks rows stored
    // top down with a negative one.
    QImage image(QSize(reader.size().width(), std::abs(reader.size().height())),
                 reader.imageFormat());
    image.fill(fill);
    reader.read(&image);
    // QImage's comparison takes images of different formats as unequal, so the result is brought
    // to the 32-bit format the loaded picture is compared in.
    return image.convertToFormat(QImage::Format_RGB32);
}

// Damaged run-length data must never yield a partly decoded picture: pixels skipped, missing or
// written outside the rows lead to a refusal, while an unusual but complete bitmap is read
// exactly.
TEST(LoadBitmapTest, DamagedAndUnusualBitmapsAreReadExactlyOrRefusedWithTheirReason) {
    using Pixels = std::function<TColor(int x, int y)>;
    // Rows are stored from the bottom up: the first one stored, with index 10, is y = 3, and the
    // top row y = 0 has index 13.
    const Pixels rowIndex = [](int, int y) { return PaletteColour(10 + (3 - y)); };
    const QByteArray rle8 = CompleteRle8();
    // Six pixels of 3 bytes are 18, padded to 20 since each row fills whole groups of 4 bytes.
    const QByteArray rows24 = QByteArray(4 * 20, char(0x40));  // 6 x 4 pixels of 24 bits
    // In the run-length cases 0205 is a run of two pixels, 0002FFFF a jump by 255 columns and 255
    // rows, and FF07 a run of 255 pixels where a row has 6. The masks are little-endian: 00F80000
    // is 0x0000F800, the upper five bits of a 16-bit pixel. A white 5-6-5 pixel becomes 31 << 3 =
    // 0xF8 and 63 << 2 = 0xFC, hence 0x00F8FCF8.
    const struct {
        const char* name;
        // Fields a case does not set keep RawBmp's defaults; every case that is read must come out
        // as 6 x 4 pixels.
        RawBmp spec;
        const char* refusal;  // nullptr: read, with these pixels
        Pixels pixels;
    } cases[] = {
        {"rle8", {.compression = 1, .pixels = rle8}, nullptr, rowIndex},
        {"rle8 of two bytes without an end",
         {.width = 44, .height = 44, .compression = 1, .pixels = Hex("0205")},
         "not all of its pixels can be decoded",
         {}},
        {"rle8 ending early",
         {.compression = 1, .pixels = rle8.left(8) + Hex("0001")},
         "not all of its pixels can be decoded",
         {}},
        {"rle8 cut short",
         {.compression = 1, .pixels = rle8.left(9)},
         "not all of its pixels can be decoded",
         {}},
        {"rle8 jumping outside",
         {.compression = 1,
          .pixels = Hex("0602"
                        "0002FFFF"
                        "0001")},
         "not all of its pixels can be decoded",
         {}},
        {"rle8 running past its rows",
         {.compression = 1,
          .pixels = Hex("FF07"
                        "FF07"
                        "0001")},
         "not all of its pixels can be decoded",
         {}},
        {"index past the palette",
         {.paletteEntries = 16, .pixels = QByteArray(32, char(200))},
         nullptr,
         [](int, int) { return TColor{0}; }},  // Qt reads such an index as black
        {"rle8 skipping pixels",
         {.compression = 1,
          .pixels = Hex("0302"
                        "0000") +
                    rle8.mid(4)},
         "not all of its pixels can be decoded",
         {}},
        {"rle4",
         {.bitCount = 4,
          .compression = 2,
          .paletteEntries = 16,
          .pixels = Hex("06AB0000"
                        "06AB0000"
                        "06AB0000"
                        "06AB0000"
                        "0001")},
         nullptr,
         [](int x, int) { return PaletteColour(x % 2 ? 0xB : 0xA); }},
        {"rle4 cut short",
         {.bitCount = 4, .compression = 2, .paletteEntries = 16, .pixels = Hex("06AB0000")},
         "not all of its pixels can be decoded",
         {}},
        {"os/2 header",
         {.infoSize = 12, .pixels = QByteArray(4 * 8, char(200))},
         nullptr,
         [](int, int) { return PaletteColour(200); }},
        {"32-bit v5 bit fields",
         {.infoSize = 124,
          .bitCount = 32,
          .compression = 3,
          .paletteEntries = 0,
          .masks = Hex("0000FF00"
                       "00FF0000"
                       "FF000000"
                       "00000000"),
          .pixels = QByteArray(4 * 24, char(0x80))},
         nullptr,
         [](int, int) { return TColor{0x00808080}; }},
        {"16-bit 5-6-5 v4",
         {.infoSize = 108,
          .bitCount = 16,
          .compression = 3,
          .paletteEntries = 0,
          .masks = Hex("00F80000"
                       "E0070000"
                       "1F000000"),
          .pixels = QByteArray(4 * 12, char(0))},
         nullptr,
         [](int, int) { return TColor{0}; }},
        {"16-bit masks after the header",
         {.bitCount = 16,
          .compression = 3,
          .paletteEntries = 0,
          .masks = Hex("00F80000"
                       "E0070000"
                       "1F000000"),
          .pixels = QByteArray(4 * 12, char(0xFF))},
         nullptr,
         [](int, int) { return TColor{0x00F8FCF8}; }},  // Qt widens 5 and 6 bits by shifts
        {"data offset 0, cut short",
         {.bitCount = 24, .paletteEntries = 0, .pixels = rows24.left(30), .dataOffset = 0},
         "does not start after its headers",
         {}},
        {"data offset inside the headers",
         {.bitCount = 24, .paletteEntries = 0, .pixels = rows24, .dataOffset = 30},
         "does not start after its headers",
         {}},
        {"24-bit cut short",
         {.bitCount = 24, .paletteEntries = 0, .pixels = rows24.left(70)},
         "pixel data is cut short",
         {}},
        {"headers only", {.bitCount = 24, .paletteEntries = 0}, "does not start after", {}},
        {"huge palette count",
         {.coloursUsed = 0x7FFFFFFF, .pixels = QByteArray(24, 0)},
         "palette holds more colours",
         {}},
        {"1-bit with 256 colours",
         {.bitCount = 1, .pixels = QByteArray(16, 0)},
         "palette holds more colours",
         {}},
        {"palette cut short",
         {.paletteEntries = 300, .coloursUsed = 300},
         "palette holds more",
         {}},
        {"depth 7", {.bitCount = 7, .pixels = QByteArray(24, 0)}, "colour depth", {}},
    };
    for (const auto& c : cases) {
        QBuffer file;
        file.setData(BuildBmp(c.spec));
        file.open(QIODevice::ReadOnly);
        // The name passed in is the one the error must mention, since a bare device has no file
        // name to report.
        const LoadedPicture loaded = LoadBitmap(file, c.name);
        if (c.refusal) {
            EXPECT_TRUE(loaded.image.isNull()) << c.name;
            EXPECT_TRUE(loaded.error.contains(c.refusal))
                << c.name << ": " << loaded.error.toStdString();
            EXPECT_TRUE(loaded.error.contains(c.name)) << loaded.error.toStdString();
            // A refused case has no pixels function, so the checks below must not be reached for
            // it.
            continue;
        }
        ASSERT_FALSE(loaded.image.isNull()) << c.name << ": " << loaded.error.toStdString();
        ASSERT_EQ(loaded.image.size(), QSize(6, 4)) << c.name;
        // Whatever the background the decoder writes over, a picture taken is the same.
        EXPECT_EQ(loaded.image, DecodedOver(file.data(), 0x55)) << c.name;
        // 0x55 and 0xAA have no bit in common, so a pixel the decoder never wrote starts from a
        // different value in each copy and cannot go unnoticed in both comparisons.
        EXPECT_EQ(loaded.image, DecodedOver(file.data(), 0xAA)) << c.name;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                ASSERT_EQ(ImagePixelAt(loaded.image, x, y), c.pixels(x, y))
                    << c.name << " at " << x << ", " << y;
            }
        }
    }
}

// A device that claims more bytes than it gives, as a file cut short after its headers were
// checked does.
class ShrunkDevice final : public QBuffer {
public:
    // The data is set before opening because QBuffer ignores setData while it is open.
    ShrunkDevice(const QByteArray& bytes, qint64 claimed) : claimed_(claimed) {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    // Checks made on the size see the claimed length, while reads still end where the real data
    // does.
    qint64 size() const override { return claimed_; }

private:
    qint64 claimed_;
};

// Uncompressed pixels are decoded into memory nobody wrote: a bitmap whose data ends before its
// last row is refused rather than taken with rows of that memory.
TEST(LoadBitmapTest, UncompressedDataThatEndsWhileItIsReadIsRefused) {
    // Four rows of 20 bytes give 80 bytes of pixels in all, the number the cuts below are measured
    // against.
    RawBmp spec;
    spec.width = 6;
    spec.height = 4;
    spec.bitCount = 24;
    spec.paletteEntries = 0;
    spec.pixels = QByteArray(4 * 20, char(0x40));
    const QByteArray whole = BuildBmp(spec);
    // One byte is only padding at the end of the last row, yet it is refused too; 20 take away
    // exactly one row; 79 leave a single byte of pixel data.
    for (const qsizetype missing : {1, 20, 79}) {
        ShrunkDevice file(whole.left(whole.size() - missing), whole.size());
        const LoadedPicture loaded = LoadBitmap(file, QStringLiteral("cut.bmp"));
        EXPECT_TRUE(loaded.image.isNull()) << missing;
        EXPECT_TRUE(loaded.error.contains(u"not all of its pixels can be decoded"))
            << missing << ": " << loaded.error.toStdString();
    }
    // The same device with nothing missing is read, which shows that the refusals above come from
    // the missing bytes and not from the device or the spec.
    ShrunkDevice file(whole, whole.size());
    EXPECT_FALSE(LoadBitmap(file, QStringLiteral("whole.bmp")).image.isNull());
}

// Every file here is complete, with all its pixel data, so its size alone decides whether it is
// taken.
TEST(LoadPictureFileTest, EachSideIsTakenUpTo2048AndRefusedAt2049) {
    QTemporaryDir dir;
    // One bit per pixel keeps pictures of four million pixels small.
    const auto png = [](int width, int height) {
        QImage image(width, height, QImage::Format_Mono);
        image.fill(0);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    const auto bmp = [](int width, int height) {
        RawBmp spec;
        spec.width = width;
        spec.height = height;
        spec.bitCount = 1;
        spec.paletteEntries = 2;
        // Rows are rounded up to 32 bits: 2048 pixels take 64 groups, 256 bytes, while 2049 need a
        // 65th group, 260 bytes. Too few bytes here would have the bitmap refused for its data and
        // not for its size.
        spec.pixels = QByteArray(static_cast<qsizetype>((width + 31) / 32) * 4 * height, '\0');
        return BuildBmp(spec);
    };
    const struct {
        const char* name;
        QByteArray bytes;
        bool taken;
    } cases[] = {
        {"square.png", png(2048, 2048), true}, {"wide.png", png(2049, 2048), false},
        {"tall.png", png(2048, 2049), false},  {"square.bmp", bmp(2048, 2048), true},
        {"wide.bmp", bmp(2049, 2048), false},  {"tall.bmp", bmp(2048, 2049), false},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(testing::WriteFile(path, c.bytes));
        const LoadedPicture loaded = LoadPictureFile(path, QSize(44, 44));
        // Taken and refused are opposite outcomes of one check: the image must be null exactly
        // when the case is not taken.
        EXPECT_EQ(loaded.image.isNull(), !c.taken) << c.name << ": " << loaded.error.toStdString();
        if (c.taken) {
            EXPECT_EQ(loaded.image.size(), QSize(2048, 2048)) << c.name;
        } else {
            EXPECT_TRUE(loaded.error.contains("larger than the 2048 x 2048 pixels"))
                << loaded.error.toStdString();
        }
    }
}

// A PNG is decoded from its file, read a second time, rather than from the bytes checked: it
// must give the same pixels, or be refused for the same reason.
TEST(LoadPictureFileTest, APngFileLoadsAsItsBytesDo) {
    QTemporaryDir dir;
    const QImage plasma = testing::Plasma(61, 37);
    QImage seeThrough = plasma.convertToFormat(QImage::Format_ARGB32);
    // Row 3 runs through the alphas 0 to 60, so the variants made from this image hold fully and
    // partly transparent pixels beside opaque ones.
    for (int x = 0; x < seeThrough.width(); ++x) seeThrough.setPixel(x, 3, qRgba(9, 8, 7, x));
    const QByteArray png = testing::Png();
    // The header chunk is 25 bytes: 4 of length, 4 of type, 13 of data and 4 of checksum.
    const QByteArray header = png.left(8 + 25);  // the signature and the header chunk
    // The sound files cover several pixel formats and bytes after the end; the others break one
    // thing each. After the zlib header 78 9C, the byte FF announces a deflate block of the
    // reserved type, which no decoder accepts. Dropping the last 12 bytes removes the whole IEND
    // chunk, which carries no data.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"opaque.png", testing::Image(plasma, "PNG")},
        {"alpha.png", testing::Image(seeThrough, "PNG")},
        {"wide.png", testing::Image(seeThrough.convertToFormat(QImage::Format_RGBA64), "PNG")},
        {"grey.png", testing::Image(plasma.convertToFormat(QImage::Format_Grayscale8), "PNG")},
        {"palette.png", testing::Image(seeThrough.convertToFormat(QImage::Format_Indexed8), "PNG")},
        {"trailing.png", png + QByteArray(70000, 'x')},
        {"text-after.png", testing::PngWith(testing::Chunk("tEXt", "a\0b"), true)},
        {"bad-checksum.png", testing::BadImageData()},
        {"bad-deflate.png", header +
                                testing::Chunk("IDAT", QByteArray("\x78\x9c\xff\xff\xff\x00", 6)) +
                                testing::Chunk("IEND", {})},
        {"no-end.png", png.left(png.size() - 12)},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(testing::WriteFile(path, c.bytes));
        const LoadedPicture fromFile = LoadPictureFile(path, QSize(44, 44));
        // The path stands in as the name, so that the two error texts can be compared word for
        // word.
        const LoadedPicture fromBytes = LoadPictureBytes(c.bytes, path, QSize(44, 44));
        EXPECT_EQ(fromFile.image, fromBytes.image) << c.name;
        EXPECT_EQ(fromFile.hasAlpha, fromBytes.hasAlpha) << c.name;
        EXPECT_EQ(fromFile.error, fromBytes.error) << c.name;
    }
}

TEST(DecodedBytesEstimateTest, TellsFromTheHeaderWhatDecodingWillTake) {
    testing::ScratchFolder folder;
    const auto black = [](int, int) { return TColor{0}; };
    // The estimate is four bytes a pixel, held between 64 KiB and kMaxPictureBytes. The 44 x 44
    // icon would need only 7744 bytes and so gets the minimum, as does a file whose header cannot
    // be read. A drawing has no pixel size to go by and gets the maximum. In huge.png the eight
    // bytes from 16 on are the width and height, big-endian, each set to 65536.
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 bytesNeeded;
    } cases[] = {
        {"wide.bmp", testing::MakeBmp({.width = 300, .height = 200}, black), 4 * 300 * 200},
        {"icon.bmp", testing::MakeBmp({.width = 44, .height = 44}, black), 64 * 1024},
        {"wide.png", testing::Image(testing::Blank(400, 300), "PNG"), 4 * 400 * 300},
        // A header that claims more than a picture may have is held to the largest.
        {"huge.png",
         testing::Image(testing::Blank(1, 1), "PNG")
             .replace(16, 8, QByteArray("\0\1\0\0\0\1\0\0", 8)),
         kMaxPictureBytes},
        {"drawing.svg", testing::Svg("<rect/>"), kMaxPictureBytes},
        {"damaged.bmp", "BM and nothing more", 64 * 1024},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(DecodedBytesEstimate(folder.Write(test.name, test.bytes)), test.bytesNeeded)
            << test.name;
    }
}

// The tool starts Qt's GUI application, which alone gives fonts, only for files this finds:
// any drawing Qt's renderer would draw text in, at any depth, and no other.
TEST(PictureNeedsFontsTest, DrawingsWithTextAtAnyDepthAndNoOtherPicture) {
    testing::ScratchFolder folder;
    // Reused below as it is, compressed, embedded once and twice in other drawings, and cut short.
    const QByteArray text = testing::Svg("<text x=\"2\" y=\"30\">Hi</text>");
    const struct {
        const char* name;
        QByteArray bytes;
        FontNeed need;
    } cases[] = {
        {"text.svg", text, FontNeed::Fonts},
        {"area.svg", testing::Svg("<textArea width=\"40\" height=\"40\">Hi</textArea>"),
         FontNeed::Fonts},
        {"upper.svg", testing::Svg("<TEXT>Hi</TEXT>"), FontNeed::Fonts},
        {"text.svgz", testing::Gzip(text), FontNeed::Fonts},
        {"inner.svg", testing::DataImage("image/svg+xml", text), FontNeed::Fonts},
        {"deeper.svg",
         testing::DataImage("image/svg+xml", testing::DataImage("image/svg+xml", text)),
         FontNeed::Fonts},
        {"shapes.svg", testing::Svg("<g font-family=\"Sans\"><rect width=\"4\" height=\"4\"/></g>"),
         FontNeed::None},
        {"png-inside.svg",
         testing::DataImage("image/png", testing::Image(testing::Blank(2, 2), "PNG")),
         FontNeed::None},
        // Refused before it is drawn: it names another file, it is damaged, or one inside is.
        {"refers.svg", testing::Svg("<text>Hi</text><image xlink:href=\"other.svg\"/>"),
         FontNeed::Refused},
        {"damaged.svg", text.left(text.size() - 3), FontNeed::Refused},
        {"damaged-inside.svg", testing::DataImage("image/svg+xml", text.left(text.size() - 3)),
         FontNeed::Refused},
        {"icon.bmp", testing::Image(testing::Blank(2, 2), "BMP"), FontNeed::None},
        {"icon.png", testing::Image(testing::Blank(2, 2), "PNG"), FontNeed::None},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(PictureNeedsFonts(folder.Write(test.name, test.bytes)), test.need) << test.name;
    }
    // A file that is not there needs no fonts; it is not counted as refused.
    EXPECT_EQ(PictureNeedsFonts(folder.Path("missing.svg")), FontNeed::None);
}

TEST(CentredCropTest, KeepsWhatTheEncoderTakesOfALargerPicture) {
    // Each pixel's colour holds its own coordinates, so a kept pixel tells where in the picture it
    // came from.
    QImage picture(47, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 47; ++x) picture.setPixel(x, y, qRgb(x, y, 0));
    }
    // Three columns are too many: 3 / 2 = 1 is cut at the left and the remaining two at the right,
    // which keeps columns 1 to 44. The height of 10 already fits and is not padded.
    const QImage kept = PreparedForSlot(picture, QSize(44, 44), /*fit=*/false);
    ASSERT_EQ(kept.size(), QSize(44, 10));
    EXPECT_EQ(kept.pixel(0, 0), qRgb(1, 0, 0)) << "the odd column is lost at the right";
    EXPECT_EQ(kept.pixel(43, 9), qRgb(44, 9, 0));
    // A picture smaller than the slot on both sides comes back unchanged when it is not to be
    // fitted.
    EXPECT_EQ(PreparedForSlot(picture, QSize(50, 50), /*fit=*/false), picture);
}

// Style values and style sheets may name files in url(...) and @import, in any case and with
// any spacing; references within the drawing are followed.
TEST(ReadSvgDocumentTest, StylesThatNameAFileRefuseTheDrawing) {
    // What decides is whether the reference starts with #: url(#shade) stays within the drawing,
    // while other.svg#blur names a file despite its fragment.
    const struct {
        const char* body;
        bool refused;
    } cases[] = {
        {R"svg(<rect width="4" height="4" fill="red" stroke-width="1"/>)svg", false},
        {R"svg(<rect width="4" height="4" fill="url(#shade)"/>)svg", false},
        {R"svg(<rect width="4" height="4" style="fill: URL( 'paint.svg' )"/>)svg", true},
        {R"svg(<rect width="4" height="4" filter="url(other.svg#blur)"/>)svg", true},
        {R"svg(<style>rect { fill: url("#shade") }</style>)svg", false},
        {R"svg(<style>@IMPORT "theme.css"; rect { fill: red }</style>)svg", true},
        {R"svg(<style>rect { fill: red } @import 'theme.css';</style>)svg", true},
    };
    for (const auto& c : cases) {
        const SvgDocument document = ReadSvgDocument(
            QByteArray(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)svg") +
            c.body + "</svg>");
        // Only this one reason is looked for, so a drawing that should pass may still report some
        // other problem without failing here.
        EXPECT_EQ(document.problem.contains(u"refers to another file"), c.refused)
            << c.body << ": " << document.problem.toStdString();
    }
}

TEST(SortedByFileNameTest, NaturalOrderOfFileNames) {
    EXPECT_EQ(SortedByFileName({"/b/icon10.bmp", "/a/icon2.bmp", "/c/Icon1.bmp", "/z/alpha.bmp"}),
              (QStringList{"/z/alpha.bmp", "/c/Icon1.bmp", "/a/icon2.bmp", "/b/icon10.bmp"}));
}

}  // namespace
}  // namespace sigil

namespace sigil {
namespace {

TEST(OpaquePngTest, QtReadsBackEveryPixelAsPaletteOrRgb) {
    // This comes to byte 25: within the header's data, 4 bytes of width, 4 of height and 1 of bit
    // depth come before the colour type.
    constexpr int kColourTypeAt = 8 + 4 + 4 + 9;  // signature, IHDR's length and type, to it
    // A palette holds at most 256 colours, so 256 and 257 lie on either side of the switch to RGB.
    // The strip of 4000 columns has stripes 0 to 1333, that is 4000 / 3 + 1 = 1334 colours.
    const struct {
        const char* name;
        QSize size;
        int colours;     // distinct colours, in stripes of three columns
        int colourType;  // 3 palette, 2 RGB
    } cases[] = {
        {"one pixel", {1, 1}, 1, 3},
        {"a full palette", {256 * 3, 5}, 256, 3},
        {"one colour more", {257 * 3, 5}, 257, 2},
        {"a wide strip of many colours", {4000, 3}, 4000 / 3 + 1, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Rows that repeat the one above, then a last row of the same colours shifted; alpha is
        // not written.
        QImage picture(test.size, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y) {
            const int shift = y == picture.height() - 1 ? 1 : 0;
            for (int x = 0; x < picture.width(); ++x) {
                const int stripe = (x / 3 + shift) % test.colours;
                // The green channel takes over when red wraps: stripe 256 is (0, 1, 7), distinct
                // from stripe 0 at (0, 0, 7).
                picture.setPixel(x, y, qRgba(stripe % 256, stripe / 256, 7, 100));
            }
        }
        const std::vector<std::uint8_t> png = OpaquePng(picture);
        ASSERT_GT(png.size(), std::size_t{kColourTypeAt});
        EXPECT_EQ(png[kColourTypeAt], test.colourType);
        QImage read;
        ASSERT_TRUE(read.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
        ASSERT_EQ(read.size(), picture.size());
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // The source pixels have alpha 100 but must read back opaque, so the expected
                // value has its alpha bits all set.
                ASSERT_EQ(read.pixel(x, y), picture.pixel(x, y) | 0xFF000000u) << x << "," << y;
            }
        }
    }
    // A null image has nothing to encode and gives no bytes at all, not even a signature.
    EXPECT_TRUE(OpaquePng(QImage()).empty());
}

// The chunk types of a PNG file, in order.
std::vector<std::string> ChunkTypes(const std::vector<std::uint8_t>& png) {
    std::vector<std::string> types;
    // Starts after the 8-byte signature and goes on only while a chunk's length and type are both
    // there, so a file cut short ends the walk without reading past the end.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        // PNG lengths are big-endian, the reverse of the bitmap fields above.
        const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                                   (std::size_t{png[at + 2]} << 8) | png[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(png.data() + at + 4), 4);
        // The length counts only the data; the length field, type and checksum add 12 bytes, so an
        // empty chunk such as IEND is 12 long.
        at += 12 + length;
    }
    return types;
}

TEST(OpaquePngTest, AlphaIsKeptAsPaletteAlphasOrRgba) {
    constexpr int kColourTypeAt = 8 + 4 + 4 + 9;
    // The chunks matter as well as the colour type: tRNS, which holds the palette's alphas, may
    // appear only when some colour is not opaque. Beyond 256 colours the palette goes, and an
    // image with see-through pixels becomes RGBA.
    const struct {
        const char* name;
        QImage::Format format;
        int colours;     // distinct colours, in stripes of three columns
        int seeThrough;  // every this many'th colour has alpha 0, the one after it alpha 128
        int colourType;  // 3 palette, 2 RGB, 6 RGBA
        std::vector<std::string> chunks;
    } cases[] = {
        {"transparent colours in a palette",
         QImage::Format_ARGB32,
         40,
         7,
         3,
         {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}},
        {"an opaque palette has no alphas",
         QImage::Format_ARGB32,
         40,
         0,
         3,
         {"IHDR", "PLTE", "IDAT", "IEND"}},
        {"a full palette",
         QImage::Format_ARGB32,
         256,
         5,
         3,
         {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}},
        {"one colour more", QImage::Format_ARGB32, 257, 5, 6, {"IHDR", "IDAT", "IEND"}},
        {"no alpha channel", QImage::Format_RGB32, 300, 0, 2, {"IHDR", "IDAT", "IEND"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Alpha 0 keeps its colour.
        const auto colourOf = [&test](int stripe) {
            // With 7, the stripes 0, 7, 14 are transparent, 1, 8, 15 half so, and the others
            // opaque. Zero means no transparency and has to be tested first, since it would
            // otherwise be a divisor.
            const int alpha = test.seeThrough == 0            ? 255
                              : stripe % test.seeThrough == 0 ? 0
                              : stripe % test.seeThrough == 1 ? 128
                                                              : 255;
            return qRgba(stripe % 256, stripe / 256, 9, alpha);
        };
        QImage picture(3 * test.colours, 4, test.format);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // Adding y shifts each row by one stripe, so no row repeats the one above, and
                // every row still holds all the colours.
                picture.setPixel(x, y, colourOf((x / 3 + y) % test.colours));
            }
        }
        const std::vector<std::uint8_t> png = PngKeepingAlpha(picture);
        ASSERT_GT(png.size(), std::size_t{kColourTypeAt});
        EXPECT_EQ(png[kColourTypeAt], test.colourType);
        EXPECT_EQ(ChunkTypes(png), test.chunks);
        QImage read;
        ASSERT_TRUE(read.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
        ASSERT_EQ(read.size(), picture.size());
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // The whole value is compared, so a pixel of alpha 0 must keep its red, green and
                // blue as well.
                ASSERT_EQ(read.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(PngKeepingAlpha(QImage()).empty());
}

}  // namespace
}  // namespace sigil
