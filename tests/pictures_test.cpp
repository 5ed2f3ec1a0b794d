#include "Pictures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "BmpFixtures.h"

namespace sigil {
namespace {

using testing::BmpSpec;
using testing::MakeBmp;
using testing::PrimaryColour;

class BitDepthTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(BitDepthTest, EveryDepthAndRowOrderReadsTheSameColours) {
    const auto [bitsPerPixel, topDown] = GetParam();
    const int colours = bitsPerPixel == 1 ? 2 : 8;
    const auto colourAt = [colours](int x, int y) { return PrimaryColour((x + 3 * y) % colours); };
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.bmp");
    ASSERT_TRUE(testing::WriteFile(path, MakeBmp({7, 5, bitsPerPixel, topDown}, colourAt)));

    const LoadedPicture loaded = LoadBitmapFile(path);
    ASSERT_FALSE(loaded.image.isNull()) << loaded.error.toStdString();
    ASSERT_EQ(loaded.image.size(), QSize(7, 5));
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
    EXPECT_EQ(ImagePixelAt(loaded.image, 7, 0), kNoPixel);
    EXPECT_EQ(ImagePixelAt(loaded.image, 0, -1), kNoPixel);
}

INSTANTIATE_TEST_SUITE_P(Depths, BitDepthTest,
                         ::testing::Combine(::testing::Values(1, 4, 8, 16, 24, 32),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "bitTopDown" : "bitBottomUp");
                         });

TEST(LoadBitmapFileTest, UnreadableFilesSayWhyAndNameTheFile) {
    QTemporaryDir dir;
    const QByteArray good = MakeBmp({44, 44, 24, false}, [](int, int) { return 0x00FF0000u; });
    QByteArray huge = good;
    // Width and height fields claiming 60000 x 60000 pixels.
    for (int offset : {18, 22}) {
        huge[offset] = char(0x60), huge[offset + 1] = char(0xEA), huge[offset + 2] = 0;
        huge[offset + 3] = 0;
    }
    QByteArray absurd = good;  // 2^31 - 1 pixels each way: the size must not overflow
    for (int offset : {18, 22}) {
        absurd[offset] = absurd[offset + 1] = absurd[offset + 2] = char(0xFF);
        absurd[offset + 3] = char(0x7F);
    }
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"absurd.bmp", absurd, "too large"},
        {"notes.bmp", "just some text, not a picture\n", "not a Windows bitmap"},
        {"empty.bmp", "", "empty"},
        {"cut.bmp", good.left(good.size() / 2), "damaged or incomplete"},
        {"header-only.bmp", good.left(20), "damaged or incomplete"},
        {"huge.bmp", huge, "too large"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(testing::WriteFile(path, c.bytes));
        const LoadedPicture loaded = LoadBitmapFile(path);
        EXPECT_TRUE(loaded.image.isNull()) << c.name;
        EXPECT_TRUE(loaded.error.contains(c.name)) << loaded.error.toStdString();
        EXPECT_TRUE(loaded.error.contains(c.reason)) << loaded.error.toStdString();
    }
    EXPECT_TRUE(LoadBitmapFile(dir.filePath("missing.bmp")).error.contains("does not exist"));
    EXPECT_TRUE(LoadBitmapFile(dir.path()).image.isNull());
}

TEST(SortedByFileNameTest, NaturalOrderOfFileNames) {
    EXPECT_EQ(SortedByFileName({"/b/icon10.bmp", "/a/icon2.bmp", "/c/Icon1.bmp", "/z/alpha.bmp"}),
              (QStringList{"/z/alpha.bmp", "/c/Icon1.bmp", "/a/icon2.bmp", "/b/icon10.bmp"}));
}

}  // namespace
}  // namespace sigil
