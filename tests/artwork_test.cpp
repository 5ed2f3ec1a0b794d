/*
 * Follows a picture into an icon slot: it is read from a file or handed over, scaled or drawn to
 * the slot's size, freed of its alpha, given a transparent colour and, on request, turned into the
 * other density. The fixture writes source files to a temporary folder, the tests load them into
 * an IconSlotSet or call the picture functions directly, and the results are read from the slot or
 * from an encoded pack that is decoded again. Colours written as TColor hold red in the lowest
 * byte, so 0x000000FF is red, while qRgb takes red first.
 */
#include "Artwork.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "BmpFixtures.h"
#include "Bmpresource.h"
#include "FakePixelSource.h"
#include "Generator.h"
#include "IconSlotSet.h"
#include "Pack_kinds.h"
#include "PictureFixtures.h"
#include "Pictures.h"

namespace sigil {
namespace {

using testing::RecordingErrorDisplay;

// Red on the left half, blue on the right, 100 units square.
constexpr char kHalvesSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
    "viewBox=\"0 0 100 100\">"
    "<rect x=\"0\" y=\"0\" width=\"50\" height=\"100\" fill=\"#ff0000\"/>"
    "<rect x=\"50\" y=\"0\" width=\"50\" height=\"100\" fill=\"#0000ff\"/></svg>";

// GoogleTest builds a new fixture for every test, so files and recorded errors do not carry over
// from one test to the next.
class ArtworkTest : public ::testing::Test {
protected:
    // The format is passed explicitly and so overrides the suffix of the name, which lets a test
    // store a PNG under a .bmp name. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    QString Save(const QString& name, const QImage& image, const char* format) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(testing::WriteFile(path, bytes));
        return path;
    }
    // The 5-6-5 pixels that slot `tag` of the set encodes, high or low.
    std::vector<std::uint16_t> Encoded(IconSlotSet& set, int tag, Resolution resolution) {
        // Going through the encoder and back shows what ends up in the pack, including the colour
        // key, and not just what the slot holds in memory.
        const std::optional<std::vector<std::uint8_t>> pack =
            EncodeIconPack(set.MakePreviewRequest(), "Test", 0);
        EXPECT_TRUE(pack);
        const PackContents read = ReadIconPack(*pack);
        // The tag serves directly as the index of the slot; at() throws if the pack holds fewer
        // slots.
        const PackSlot& slot = read.iconSlots.at(static_cast<std::size_t>(tag));
        return (resolution == Resolution::High ? slot.high : slot.low).pixels;
    }

    // The folder and everything written to it are removed when the fixture is destroyed.
    QTemporaryDir dir;
    RecordingErrorDisplay errors;
};

TEST_F(ArtworkTest, APngWithATransparentCornerFitsTheSlotAndSwitchesTransparencyOn) {
    QImage png(64, 64, QImage::Format_ARGB32);
    png.fill(qRgba(0x20, 0x40, 0x60, 255));
    // Shrinking 64 to 44 puts the edge of this 8 pixel block at 8 * 44 / 64 = 5.5, so target pixel
    // (0, 0) is made of clear pixels alone and the far corner of opaque ones alone.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) png.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    // Named .bmp, but the content decides.
    const QString path = Save("corner.bmp", png, "PNG");
    IconSlotSet set(kLargeAppIcons);
    // Fitting is switched on before the load, since the 64 pixel picture has to be shrunk to 44 on
    // its way into the slot.
    set.SetFitPictures(true);
    ASSERT_TRUE(set.LoadPicture(4, Resolution::High, path)) << errors.shown.join("").toStdString();
    const IconSlot& slot = set.slotAt(4);
    EXPECT_EQ(slot.highPicture.size(), QSize(44, 44));
    EXPECT_TRUE(slot.transparent);
    EXPECT_EQ(slot.transparentColour, 0x00FF00FFu) << "magenta, unused by the picture";
    const std::vector<std::uint16_t> pixels = Encoded(set, 4, Resolution::High);
    EXPECT_EQ(pixels[0], 0xF81F) << "the corner is the key";
    // Index 44 * 43 + 43 is the last pixel of the last row. The fill of red 0x20, green 0x40 and
    // blue 0x60 reads 0x00604020 as a TColor.
    EXPECT_EQ(pixels[44 * 43 + 43], ColorToRGB565(0x00604020)) << "the rest as it was";
    EXPECT_TRUE(errors.shown.isEmpty());
}

TEST_F(ArtworkTest, AnSvgIsDrawnAtEachDensitysSize) {
    const QString path = Write("halves.svg", kHalvesSvg);
    IconSlotSet set(kLargeAppIcons);
    // Fitting is not switched on here: a drawing has no pixels of its own to keep, so it takes the
    // slot's size anyway.
    ASSERT_TRUE(set.LoadPicture(0, Resolution::High, path));
    ASSERT_TRUE(set.LoadPicture(0, Resolution::Low, path));
    const IconSlot& slot = set.slotAt(0);
    EXPECT_EQ(slot.highPicture.size(), QSize(44, 44));
    EXPECT_EQ(slot.lowPicture.size(), QSize(22, 22));
    // The colours meet at column 22 of 44 and at column 11 of 22. The columns read lie well away
    // from there, so smoothing at the edge cannot affect them.
    EXPECT_EQ(ImagePixelAt(slot.highPicture, 10, 20), 0x000000FFu);
    EXPECT_EQ(ImagePixelAt(slot.highPicture, 33, 20), 0x00FF0000u);
    EXPECT_EQ(ImagePixelAt(slot.lowPicture, 5, 10), 0x000000FFu);
    EXPECT_EQ(ImagePixelAt(slot.lowPicture, 16, 10), 0x00FF0000u);
    EXPECT_FALSE(slot.transparent) << "an opaque drawing asks for no transparency";
}

TEST_F(ArtworkTest, ADrawingThatIsNotSquareKeepsItsShapeInTheSmallSlot) {
    // Red on the left half, blue on the right.
    const auto drawing = [](int width, int height) {
        // Every arg() call replaces all occurrences of the lowest numbered marker left, so the
        // order of the calls matters: width, height, then half the width for both rectangles.
        return QString(
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                   "<rect x=\"0\" y=\"0\" width=\"%3\" height=\"%2\" fill=\"#ff0000\"/>"
                   "<rect x=\"%3\" y=\"0\" width=\"%3\" height=\"%2\" fill=\"#0000ff\"/>"
                   "</svg>")
            .arg(width)
            .arg(height)
            .arg(width / 2)
            .toUtf8();
    };
    const struct {
        const char* name;
        int width, height;
        // Both sides are scaled by the smaller of the two ratios and fractions are cut off. For
        // 100 x 50 in 15 x 9 that is 0.15, giving 15 x 7.5 and so 15 x 7; for 50 x 100 it is 0.09,
        // giving 4.5 x 9 and so 4 x 9.
        QSize high, low;  // as drawn for the slot of 30 x 18 and 15 x 9
    } cases[] = {
        {"wide.svg", 100, 50, QSize(30, 15), QSize(15, 7)},
        {"tall.svg", 50, 100, QSize(9, 18), QSize(4, 9)},
        {"square.svg", 60, 60, QSize(18, 18), QSize(9, 9)},
    };
    for (const auto& c : cases) {
        const QString path = Write(c.name, drawing(c.width, c.height));
        IconSlotSet set(kSmallAppIcons);
        ASSERT_TRUE(set.LoadPicture(0, Resolution::High, path));
        ASSERT_TRUE(set.LoadPicture(0, Resolution::Low, path));
        for (const auto& [resolution, size] :
             {std::pair(Resolution::High, c.high), std::pair(Resolution::Low, c.low)}) {
            const QImage& picture = set.slotAt(0).picture(resolution);
            ASSERT_EQ(picture.size(), size) << c.name;
            const int middle = size.height() / 2;
            // The first and the last column already carry the drawing's colours, so the picture
            // holds the drawing alone, with no margin added to fill the slot.
            EXPECT_EQ(ImagePixelAt(picture, 0, middle), 0x000000FFu) << c.name;
            EXPECT_EQ(ImagePixelAt(picture, size.width() - 1, middle), 0x00FF0000u) << c.name;
        }
    }
}

TEST_F(ArtworkTest, AlphaIsCompositedOverTheMatteAndNothingBecomesTheKeyByAccident) {
    QImage picture(4, 1, QImage::Format_ARGB32);
    // Alpha 127 and 128 lie on either side of the threshold, so a limit that is off by one fails
    // here.
    picture.setPixel(0, 0, qRgba(0, 0, 0, 127));           // below the threshold
    picture.setPixel(1, 0, qRgba(255, 0, 255, 255));       // opaque, the key itself
    picture.setPixel(2, 0, qRgba(200, 100, 0, 128));       // at the threshold: composited
    picture.setPixel(3, 0, qRgba(0x10, 0x20, 0x30, 255));  // opaque, kept
    const TColor matte = 0x00FFFFFF, key = 0x00FF00FF;
    const QImage keyed = EncodedPicture(picture, KeySetTo(true, key), matte);
    EXPECT_EQ(ImagePixelAt(keyed, 0, 0), key);
    // The key's green field, 0, gets its lowest bit: 0xF81F becomes 0xF83F.
    EXPECT_EQ(ColorToRGB565(ImagePixelAt(keyed, 1, 0)), 0xF83F);
    // round((200 * 128 + 255 * 127) / 255) = 227, round((100 * 128 + 255 * 127) / 255) = 177,
    // round(255 * 127 / 255) = 127.
    EXPECT_EQ(ImagePixelAt(keyed, 2, 0), TColor{(127u << 16) | (177u << 8) | 227u});
    EXPECT_EQ(ImagePixelAt(keyed, 3, 0), 0x00302010u);
    // Without a key the pixels below the threshold take the matte colour, and the key's
    // colour stays as it is.
    const QImage opaque = EncodedPicture(picture, SlotKey{}, 0x00000080);
    // This pixel is black at alpha 127, yet it takes the matte as a whole instead of being blended
    // with it.
    EXPECT_EQ(ImagePixelAt(opaque, 0, 0), 0x00000080u);
    EXPECT_EQ(ImagePixelAt(opaque, 1, 0), key);
    // A picture without alpha is not touched: its key-coloured pixels are transparent as the
    // user painted them.
    const QImage plain = picture.convertToFormat(QImage::Format_RGB32);
    // Converting to RGB32 drops the alpha channel but leaves the magenta pixel, which would have
    // been moved off the key had it come with alpha.
    EXPECT_EQ(EncodedPicture(plain, KeySetTo(true, key), matte), plain);
}

TEST_F(ArtworkTest, TheKeyIsTheFirstColourThatNeitherPictureUses) {
    QImage high(2, 1, QImage::Format_RGB32), low(1, 1, QImage::Format_ARGB32);
    high.setPixel(0, 0, qRgb(0xFF, 0x00, 0xFF));      // magenta
    // Blue 4 is lost when 8 bits become 5, so this counts as pure green. Colours must be compared
    // as 5-6-5, because two that differ only in dropped bits are the same to the key.
    high.setPixel(1, 0, qRgb(0x00, 0xFF, 0x04));      // green in 5-6-5
    // A pixel below the threshold will turn into the key itself, so its colour does not count as
    // used and cyan stays free.
    low.setPixel(0, 0, qRgba(0x00, 0xFF, 0xFF, 20));  // cyan, but below the threshold
    EXPECT_EQ(KeyAfterPlacing(true, SlotKey{}, high, low, kWhite), KeySetTo(true, 0x00FFFF00u))
        << "cyan";
    // Every candidate taken: the highest free 5-6-5 value, widened.
    QImage all(7, 1, QImage::Format_RGB32);
    const QRgb taken[] = {qRgb(255, 0, 255), qRgb(0, 255, 0),   qRgb(0, 255, 255),  qRgb(255, 0, 0),
                          qRgb(0, 0, 255),   qRgb(255, 255, 0), qRgb(255, 255, 255)};
    for (int x = 0; x < 7; ++x) all.setPixel(x, 0, taken[x]);
    // White takes 0xFFFF, so the search downwards stops at the next value. The null second picture
    // adds no colours.
    EXPECT_EQ(ColorToRGB565(KeyAfterPlacing(true, SlotKey{}, all, QImage(), kWhite).colour),
              0xFFFE);
}

TEST_F(ArtworkTest, FittingAveragesByArea) {
    // Columns of 0, 90 and 210 shrunk by 3 : 2: each new column covers one and a half old
    // ones, so it is (0 + 45) / 1.5 = 30 or (45 + 210) / 1.5 = 170.
    QImage picture(66, 66, QImage::Format_RGB32);
    // Three old columns become two new ones, so the result repeats every two columns. Picking the
    // nearest column instead would give 0, 90 or 210, none of which is expected.
    const int columns[] = {0, 90, 210};
    for (int y = 0; y < 66; ++y) {
        for (int x = 0; x < 66; ++x) picture.setPixel(x, y, qRgb(columns[x % 3], 0, 0));
    }
    const QImage fitted = PreparedForSlot(picture, QSize(44, 44), /*fit=*/true);
    ASSERT_EQ(fitted.size(), QSize(44, 44));
    for (int x = 0; x < 44; ++x) {
        // The source rows are all alike, so one row from the middle stands for the rest.
        EXPECT_EQ(fitted.pixel(x, 21), qRgb(x % 2 ? 170 : 30, 0, 0)) << x;
    }
}

TEST_F(ArtworkTest, DensitiesAreMadeFromEachOtherOnlyWhereAsked) {
    // A 2 x 2 checker of black and white, the rest of the large slot red.
    QImage high(44, 44, QImage::Format_RGB32);
    high.fill(qRgb(255, 0, 0));
    high.setPixel(0, 0, qRgb(0, 0, 0));
    high.setPixel(1, 1, qRgb(0, 0, 0));
    high.setPixel(1, 0, qRgb(255, 255, 255));
    high.setPixel(0, 1, qRgb(255, 255, 255));
    EXPECT_EQ(ImagePixelAt(DerivedPicture(high, high.size(), Density::Low), 0, 0), 0x00808080u)
        << "(0 + 255) / 2, rounded";
    // Translucent pixels weigh by their alpha: opaque red and a clear pixel give red at half.
    QImage pair(2, 2, QImage::Format_ARGB32);
    // Two of the four pixels are opaque, so alpha is 510 / 4 = 127.5, rounded to 128. Red stays
    // 255 because the clear pixels have no weight; a plain average would darken it to 128.
    pair.fill(qRgba(0, 0, 0, 0));
    pair.setPixel(0, 0, qRgba(255, 0, 0, 255));
    pair.setPixel(1, 1, qRgba(255, 0, 0, 255));
    EXPECT_EQ(DerivedPicture(pair, pair.size(), Density::Low).pixel(0, 0), qRgba(255, 0, 0, 128));

    // Slot 2 gets only a high picture, slot 5 only a low one and slot 8 both, while the others
    // stay empty. Only the first two have something missing and something to make it from, hence
    // the count of 2 below.
    IconSlotSet set(kLargeAppIcons);
    ASSERT_TRUE(set.TakePicture(2, Resolution::High, high, "high"));
    QImage low(22, 22, QImage::Format_RGB32);
    low.fill(qRgb(0, 0, 255));
    low.setPixel(3, 4, qRgb(0, 255, 0));
    ASSERT_TRUE(set.TakePicture(5, Resolution::Low, low, "low"));
    ASSERT_TRUE(set.TakePicture(8, Resolution::Low, low, "low"));
    ASSERT_TRUE(set.TakePicture(8, Resolution::High, high, "high"));
    EXPECT_EQ(set.DeriveMissing(), 2);
    EXPECT_EQ(ImagePixelAt(set.slotAt(2).lowPicture, 0, 0), 0x00808080u);
    // Low (5, 5) comes from high (10..11, 10..11), which is outside the checker and plain red.
    EXPECT_EQ(ImagePixelAt(set.slotAt(2).lowPicture, 5, 5), 0x000000FFu);
    // Doubled: low (3, 4) is high (6..7, 8..9).
    const QImage& doubled = set.slotAt(5).highPicture;
    EXPECT_EQ(doubled.size(), QSize(44, 44));
    for (const QPoint at : {QPoint(6, 8), QPoint(7, 9)}) {
        EXPECT_EQ(ImagePixelAt(doubled, at.x(), at.y()), 0x0000FF00u);
    }
    // High (8, 8) belongs to low (4, 4), the blue neighbour of the green pixel, so the green must
    // not spread past its two columns.
    EXPECT_EQ(ImagePixelAt(doubled, 8, 8), 0x00FF0000u);
    EXPECT_EQ(ImagePixelAt(set.slotAt(8).lowPicture, 3, 4), 0x0000FF00u) << "not replaced";
    EXPECT_TRUE(set.slotAt(0).highPicture.isNull()) << "nothing to make it from";
    EXPECT_FALSE(set.DerivePicture(0, Resolution::Low));
}

TEST_F(ArtworkTest, BadPicturesOfEveryFormatAreNamedAndKeepTheSlot) {
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::green);
    QByteArray cut;
    {
        const QString whole = Save("whole.png", png, "PNG");
        QFile file(whole);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A PNG opens with an 8 byte signature and a 25 byte header chunk. Forty bytes therefore
        // keep the file recognisable, with its size readable, but leave no picture data.
        cut = file.readAll().left(40);
    }
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"cut.png", cut, "the file is cut short"},
        {"notes.png", "just some text\n", "not a picture in any format"},
        {"broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect", "the drawing is damaged"},
    };
    IconSlotSet set(kSmallAppIcons);
    // The slot starts out with a green picture, so the loop can tell a load that failed cleanly
    // from one that cleared or overwrote the slot.
    ASSERT_TRUE(set.TakePicture(0, Resolution::High, png, "green"));
    for (const auto& test : cases) {
        const SlotOutcome outcome =
            set.LoadPicture(0, Resolution::High, Write(test.name, test.bytes));
        EXPECT_FALSE(outcome);
        ASSERT_EQ(outcome.errors.size(), 1) << test.name;
        // The message has to name both the file and the reason, as the outcome is all the caller
        // gets to show.
        EXPECT_TRUE(outcome.errors[0].contains(test.name)) << outcome.errors[0].toStdString();
        EXPECT_TRUE(outcome.errors[0].contains(test.reason)) << outcome.errors[0].toStdString();
        EXPECT_EQ(ImagePixelAt(set.slotAt(0).highPicture, 0, 0), 0x0000FF00u);
    }
    // More pixels than a bitmap may have, in a format that says so before decoding.
    const QImage wide = testing::Blank(4100, 1100);
    const SlotOutcome outcome = set.LoadPicture(0, Resolution::High, Save("wide.png", wide, "PNG"));
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_TRUE(outcome.errors[0].contains("larger than")) << outcome.errors[0].toStdString();
    EXPECT_TRUE(errors.shown.isEmpty()) << "the set tells nobody; its outcome says it";
}

}  // namespace
}  // namespace sigil
