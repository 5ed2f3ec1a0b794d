// The formats Sigilwork reads and no others: each one on the list is taken, and checked from
// its structure before any decoder sees it; each one off it is refused unread, even where Qt
// has a reader of it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>
#include <functional>

#include "PictureChecks.h"
#include "PictureFixtures.h"
#include "PictureTexts.h"
#include "Pictures.h"

namespace sigil {
namespace {

using namespace testing;

constexpr QSize kSlot(44, 44);

struct FormatCase {
    const char* name;
    QByteArray bytes;
    std::string reason;  // empty when the picture is taken
};

class PictureFormatsTest : public ::testing::Test {
protected:
    void Expect(const FormatCase& test) {
        const QString path = folder.Write(test.name, test.bytes);
        const LoadedPicture loaded = LoadPictureFile(path, kSlot);
        const std::string error = loaded.error.toStdString();
        if (test.reason.empty()) {
            EXPECT_FALSE(loaded.image.isNull()) << test.name << ": " << error;
            return;
        }
        EXPECT_TRUE(loaded.image.isNull()) << test.name << " was taken";
        EXPECT_NE(error.find(path.toStdString()), std::string::npos) << error;
        EXPECT_NE(error.find(test.reason), std::string::npos) << test.name << ": " << error;
    }

    ScratchFolder folder;
};

// A number of a WebP header: little-endian, in the given number of bytes.
QByteArray Le(std::uint32_t value, int bytes) { return Le32(value).left(bytes); }

QByteArray RiffChunk(const char* type, const QByteArray& data) {
    return QByteArray(type, 4) + Le32(static_cast<std::uint32_t>(data.size())) + data +
           (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

QByteArray Riff(const QByteArray& chunks) {
    return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WEBP" + chunks;
}

// The image chunk of a still WebP that Qt writes of the picture, lossless.
QByteArray WebpImageChunk(const QImage& image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(100);
    EXPECT_TRUE(writer.write(image));
    const QByteArray still = buffer.data();
    EXPECT_EQ(still.mid(12, 4), "VP8L");
    return still.mid(12);
}

// An animation on a canvas of the given sides, with alpha: its frames at their places.
struct Frame {
    QImage image;
    int x, y;  // even, as the format stores halves
};
QByteArray AnimatedWebp(int width, int height, const std::vector<Frame>& frames) {
    QByteArray chunks = RiffChunk(
        "VP8X", QByteArray(1, '\x12') + QByteArray(3, '\0') + Le(width - 1, 3) + Le(height - 1, 3));
    chunks += RiffChunk("ANIM", Le32(0) + Le16(0));
    for (const Frame& frame : frames) {
        chunks +=
            RiffChunk("ANMF", Le(frame.x / 2, 3) + Le(frame.y / 2, 3) +
                                  Le(frame.image.width() - 1, 3) + Le(frame.image.height() - 1, 3) +
                                  Le(100, 3) + QByteArray(1, '\0') + WebpImageChunk(frame.image));
    }
    return Riff(chunks);
}

QByteArray Pnm(const char* header, qsizetype pixelBytes) {
    return QByteArray(header) + QByteArray(pixelBytes, '\x40');
}

QByteArray Xpm(const QByteArray& values) {
    return "/* XPM */\nstatic char *x[] = {\n\"" + values +
           "\",\n\"a c #FF0000\",\n\"b c None\",\n\"ab\",\n\"ba\"};\n";
}

// A TIFF of the fixtures' with other sides in its first directory.
QByteArray TiffOfSides(std::uint16_t width, std::uint16_t height) {
    QByteArray tiff = Tiff(false);
    const auto count = static_cast<std::uint8_t>(tiff[8]);
    for (int i = 0; i < count; ++i) {
        const int at = 10 + 12 * i;
        const int tag = static_cast<std::uint8_t>(tiff[at]) | (tiff[at + 1] << 8);
        if (tag == 256) tiff.replace(at + 8, 2, Le16(width));
        if (tag == 257) tiff.replace(at + 8, 2, Le16(height));
    }
    return tiff;
}

// A progressive JPEG with its last scan repeated until it has the given number of scans.
QByteArray JpegOfScans(int scans) {
    QByteArray jpeg = Image(Plasma(44, 44), "JPEG", true);
    const qsizetype last = jpeg.lastIndexOf("\xff\xda");
    const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
    const int had = static_cast<int>(jpeg.count("\xff\xda"));
    jpeg.chop(2);
    for (int i = had; i < scans; ++i) jpeg += scan;
    return jpeg + "\xff\xd9";
}

// The 44 x 44 PNG with its image data changed after the last row, the chunk's checksum right.
QByteArray PngAfterRows(const std::function<QByteArray(QByteArray)>& change) {
    const QByteArray png = Png();
    const qsizetype at = png.indexOf("IDAT") - 4;
    const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(png.constData() + at));
    const QByteArray data = change(png.mid(at + 8, length));
    return png.left(at) + Chunk("IDAT", data) + png.mid(at + 12 + length);
}

TEST_F(PictureFormatsTest, APngsImageDataIsReadNoFurtherThanItsLastRow) {
    QByteArray rows(44 * (1 + 4 * 44), '\0');
    const FormatCase cases[] = {
        // zlib's checksum of the rows, which follows them, is not looked at.
        {"checksum.png",
         PngAfterRows([](QByteArray data) {
             data[data.size() - 1] = static_cast<char>(data[data.size() - 1] ^ 0x55);
             return data;
         }),
         {}},
        // Nor is what the stream holds after them.
        {"surplus.png",
         PngAfterRows(
             [&](QByteArray) { return qCompress(rows + QByteArray(1 << 20, '\0')).mid(4); }),
         {}},
        // Rows that are not all there are refused.
        {"short.png", PngAfterRows([&](QByteArray) { return qCompress(rows.left(100)).mid(4); }),
         "it cannot be decoded as PNG"},
    };
    for (const FormatCase& test : cases) Expect(test);
}

// The same rows, every filter among them, inflated whole or a row at a time: zlib takes a
// stream that claims a window of 8 KiB, which these rows fit, a row at a time.
TEST_F(PictureFormatsTest, RowsInflatedWholeOrARowAtATimeGiveTheSamePixels) {
    ASSERT_EQ(Png()[8 + 8 + 9], 2);  // RGB, 3 bytes a pixel
    QByteArray rows;
    for (int y = 0; y < 44; ++y) {
        rows += static_cast<char>(y % 5);
        for (int i = 0; i < 3 * 44; ++i) rows += static_cast<char>((y * 7 + i * 13) & 0xFF);
    }
    const QByteArray stream = qCompress(rows).mid(4);
    ASSERT_EQ(static_cast<unsigned char>(stream[0]), 0x78);  // a 32 KiB window
    QByteArray narrow = stream;
    narrow[0] = 0x58;
    narrow[1] = static_cast<char>(31 - (0x58 * 256) % 31);
    const auto load = [&](const char* name, const QByteArray& data) {
        return LoadPictureFile(folder.Write(name, PngAfterRows([&](QByteArray) { return data; })),
                               kSlot);
    };
    const LoadedPicture whole = load("whole.png", stream);
    const LoadedPicture rowByRow = load("narrow.png", narrow);
    ASSERT_FALSE(whole.image.isNull()) << whole.error.toStdString();
    ASSERT_FALSE(rowByRow.image.isNull()) << rowByRow.error.toStdString();
    EXPECT_EQ(whole.image, rowByRow.image);
    // What follows the stream is not read either way.
    const LoadedPicture followed = load("followed.png", stream + QByteArray(64, '\xff'));
    EXPECT_EQ(followed.image, whole.image);
}

// An entry of an Apple icon container.
QByteArray IcnsEntry(const char* type, const QByteArray& data) {
    return QByteArray(type, 4) + Be32(static_cast<std::uint32_t>(8 + data.size())) + data;
}

PictureBytes AsBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

TEST(IcnsEntryDataTest, TheFirstEntryOfTheTypeWhereTheReaderFindsIt) {
    const QByteArray small = IcnsEntry("is32", "ab"), large = IcnsEntry("ic07", "cde");
    const QByteArray twice = IcnsEntry("ic07", "fg");
    struct Case {
        const char* what;
        QByteArray file;
        const char* type;
        QByteArray data;
    };
    const Case cases[] = {
        {"second", Icns(small + large), "ic07", "cde"},
        {"first of two", Icns(large + twice), "ic07", "cde"},
        {"absent", Icns(small), "ic07", {}},
        {"listed", Icns(IcnsEntry("TOC ", small.left(8) + large.left(8)) + small + large), "ic07",
         "cde"},
        {"partly listed", Icns(IcnsEntry("TOC ", small.left(8)) + small + large), "ic07", "cde"},
        {"listed otherwise", Icns(IcnsEntry("TOC ", large.left(8)) + small + large), "ic07", {}},
        {"cut short", Icns(small + large).chopped(1), "ic07", {}},
        {"no such type", Icns(large), "ic0", {}},
    };
    for (const Case& test : cases) {
        const PictureBytes data = IcnsEntryData(AsBytes(test.file), test.type);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data.data()),
                             static_cast<qsizetype>(data.size())),
                  test.data)
            << test.what;
    }
}

// The PNG that Qt's reader of icon containers would take is decoded as a PNG file is, by the
// core's decoder, not by libpng through that reader.
TEST_F(PictureFormatsTest, AnIcnsPngIsDecodedAsAPngFileIs) {
    const QByteArray rows(44 * (1 + 4 * 44), '\0');
    const QByteArray png = IcnsEntry("ic07", Png());
    const QByteArray cut = IcnsEntry(
        "ic07", PngAfterRows([&](QByteArray) { return qCompress(rows.left(100)).mid(4); }));
    const QByteArray checksum = IcnsEntry("ic07", PngAfterRows([](QByteArray data) {
                                              data[data.size() - 1] ^= 0x55;
                                              return data;
                                          }));
    const char* refused = "it cannot be decoded as PNG";
    const FormatCase cases[] = {
        {"png.icns", Icns(png), {}},
        {"checksum.icns", Icns(checksum), {}},
        {"short.icns", Icns(cut), refused},
        {"listed.icns", Icns(IcnsEntry("TOC ", cut.left(8)) + cut), refused},
        {"after-version.icns", Icns(IcnsEntry("icnV", Be32(0)) + cut), refused},
    };
    for (const FormatCase& test : cases) Expect(test);
    const LoadedPicture alone = LoadPictureBytes(Png(), "alone.png", kSlot);
    const LoadedPicture inside = LoadPictureFile(folder.Write("same.icns", Icns(png)), kSlot);
    ASSERT_FALSE(alone.image.isNull());
    EXPECT_EQ(inside.image, alone.image);
    EXPECT_EQ(inside.hasAlpha, alone.hasAlpha);
}

TEST_F(PictureFormatsTest, FormatsOffTheListAreRefusedUnreadThoughQtHasReadersOfThem) {
    const QList<QByteArray> qtReads = QImageReader::supportedImageFormats();
    for (const char* format : {"mng", "wbmp", "xbm", "tga"}) {
        if (!qtReads.contains(format)) GTEST_SKIP() << "Qt has no reader of " << format;
    }
    const std::string notRead(text::kNotAPicture);
    // A frame of an MNG would be decoded at its own sides, whatever the header says; the other
    // three have headers of no more than their sides, and huge ones were refused as no picture
    // at all, not for their size; now none is read.
    const FormatCase cases[] = {
        {"tiny.mng", QByteArray("\x8aMNG\r\n\x1a\n", 8) + Chunk("MHDR", QByteArray(28, '\0')),
         notRead},
        {"huge.wbmp", QByteArray("\0\0\x86\x8d\x20\x86\x8d\x20", 8) + QByteArray(64, '\0'),
         notRead},
        {"huge.xbm",
         "#define a_width 100000\n#define a_height 100000\nstatic char a_bits[] = {0x00};\n",
         notRead},
        {"small.xbm", "#define a_width 2\n#define a_height 2\nstatic char a_bits[] = {0,0};\n",
         notRead},
        {"x.tga",
         QByteArray("\0\0\x02", 3) + QByteArray(9, '\0') + Le16(2) + Le16(2) + "\x18\x20" +
             QByteArray(12, '\x7f'),
         notRead},
    };
    for (const FormatCase& test : cases) Expect(test);
    EXPECT_NE(notRead.find("(BMP, PNG, JPEG, GIF, WebP, ICO, SVG, TIFF, ICNS, PNM and XPM)"),
              std::string::npos);
}

TEST_F(PictureFormatsTest, EachFormatOnTheListIsTakenAndItsSidesCheckedFirst) {
    const QByteArray webp = Riff(WebpImageChunk(Plasma(44, 44)));
    const FormatCase cases[] = {
        {"sound.tiff", Tiff(false), {}},
        {"wide.tiff", TiffOfSides(4096, 2), "at 4096 x 2 pixels"},
        {"empty.tiff", TiffOfSides(0, 2), "the picture has no pixels"},
        {"cut-directory.tiff", Tiff(false).left(20), "its first directory claims more bytes"},
        {"grey.pgm", Pnm("P5\n# a comment\n2 2\n255\n", 4), {}},
        {"colour.ppm", Pnm("P6 2 2 65535\n", 24), {}},
        {"ascii.pbm", "P1\n2 2\n0 1\n1 0\n", {}},
        {"huge.ppm", Pnm("P6 100000 100000 255\n", 12), "at 100000 x 100000 pixels"},
        {"cut.pgm", Pnm("P5 44 44 255\n", 44 * 43), "cut short"},
        {"no-sides.pbm", "P4\n", "cut short"},
        {"small.xpm", Xpm("2 2 2 1"), {}},
        {"huge.xpm", Xpm("100000 3 2 1"), "at 100000 x 3 pixels"},
        {"wide-pixels.xpm", Xpm("2 2 2 16"), "its colours do not fit the file"},
        {"sound.webp", webp, {}},
        {"cut.webp", webp.left(webp.size() - 10), "cut short"},
        {"wide.webp",
         Riff(RiffChunk("VP8X", QByteArray(4, '\0') + Le(4095, 3) + Le(0, 3)) +
              WebpImageChunk(Plasma(44, 44))),
         "at 4096 x 1 pixels"},
        {"overlong.webp", Riff(RiffChunk("VP8L", QByteArray(10, '\0')) + "ALPH" + Le32(1 << 30)),
         "a chunk claims more bytes"},
        {"progressive.jpg", JpegOfScans(0), {}},
        {"scans.jpg", JpegOfScans(kMaxJpegScans + 1), "more than 64 scans"},
    };
    for (const FormatCase& test : cases) Expect(test);
}

// Only the first frame of an animation is decoded, as a still picture put in its place: the
// same pixels as Qt's reader of the whole animation gives for its first frame.
TEST_F(PictureFormatsTest, AnAnimatedWebpGivesItsFirstFrameAlone) {
    QImage other(44, 44, QImage::Format_RGB32);
    other.fill(Qt::green);
    for (const Frame& first : {Frame{Plasma(44, 44), 0, 0}, Frame{Plasma(20, 12), 4, 6}}) {
        const QByteArray animation = AnimatedWebp(44, 44, {first, {other, 0, 0}});
        ASSERT_TRUE(
            CheckWebpStructure({reinterpret_cast<const std::uint8_t*>(animation.constData()),
                                static_cast<std::size_t>(animation.size())})
                .sound());
        QBuffer buffer;
        buffer.setData(animation);
        buffer.open(QIODevice::ReadOnly);
        QImageReader qt(&buffer, "webp");
        ASSERT_GT(qt.imageCount(), 1);
        const QImage whole = qt.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(whole.isNull());
        const LoadedPicture loaded =
            LoadPictureFile(folder.Write("animation.webp", animation), kSlot);
        ASSERT_FALSE(loaded.image.isNull()) << loaded.error.toStdString();
        EXPECT_EQ(loaded.image.convertToFormat(QImage::Format_ARGB32), whole) << first.x;
        EXPECT_EQ(loaded.hasAlpha, first.x != 0);
    }
    // A first frame that reaches past the canvas.
    const FormatCase outside = {"outside.webp", AnimatedWebp(20, 20, {{Plasma(20, 20), 2, 0}}),
                                "its first frame does not fit its canvas"};
    Expect(outside);
}

}  // namespace
}  // namespace sigil
