// Packs built from a fixed set of pictures with a fixed clock, against the packs the same build
// gave before: a pack from the same pictures and options is the same, byte for byte. Run with
// SIGILWORK_UPDATE_GOLDEN=1 to write the packs into the source tree instead.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "Bmpresource.h"
#include "FakePixelSource.h"
#include "PackTool.h"
#include "Pdb_header.h"
#include "Pdb_reader.h"

namespace sigil {
namespace {

using testing::ReadFileBytes;

std::time_t GoldenMoment() { return 1'600'000'000; }  // 2020-09-13 12:26:40 UTC

const std::string kGolden = SIGILWORK_GOLDEN_DIR;

struct GoldenPack {
    const char* name;
    const char* kind;
    std::vector<std::string> options;
};

// How far two packs of the same layout lie apart: the pixels whose 5-6-5 values differ, and
// the largest difference of one channel, widened to 8 bits.
struct PixelDifference {
    int pixels = 0;
    int largestChannel = 0;
};

PixelDifference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    const PackContents first = ReadIconPack(a), second = ReadIconPack(b);
    PixelDifference difference;
    if (first.iconSlots.size() != second.iconSlots.size()) return {-1, -1};
    for (std::size_t slot = 0; slot < first.iconSlots.size(); ++slot) {
        for (const bool high : {true, false}) {
            const DecodedBitmap& x = high ? first.iconSlots[slot].high : first.iconSlots[slot].low;
            const DecodedBitmap& y =
                high ? second.iconSlots[slot].high : second.iconSlots[slot].low;
            if (x.pixels.size() != y.pixels.size()) return {-1, -1};
            for (std::size_t i = 0; i < x.pixels.size(); ++i) {
                if (x.pixels[i] == y.pixels[i]) continue;
                ++difference.pixels;
                const TColor p = RGB565ToColor(x.pixels[i]), q = RGB565ToColor(y.pixels[i]);
                for (int shift : {0, 8, 16}) {
                    const int channel = std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                                 static_cast<int>((q >> shift) & 0xFF));
                    difference.largestChannel = std::max(difference.largestChannel, channel);
                }
            }
        }
    }
    return difference;
}

class GoldenPackTest : public ::testing::TestWithParam<GoldenPack> {};

TEST_P(GoldenPackTest, IsBuiltAgainByteForByte) {
    const GoldenPack& pack = GetParam();
    QTemporaryDir dir;
    const std::string output = dir.filePath(pack.name).toStdString() + ".pdb";
    std::vector<std::string> args = {"build",
                                     "--kind",
                                     pack.kind,
                                     "-o",
                                     output,
                                     "--high-dir",
                                     kGolden + "/high",
                                     "--low-dir",
                                     kGolden + "/low",
                                     "--low",
                                     "10=" + kGolden + "/extra/10-low.bmp",
                                     "--derive-low",
                                     "--derive-high",
                                     "--transparent",
                                     "1=#FF00FF",
                                     "--transparent",
                                     "4=#00FF00",
                                     "--yes"};
    args.insert(args.end(), pack.options.begin(), pack.options.end());
    std::ostringstream out, err;
    {
        ScopedCalendarClock clock(&GoldenMoment);
        ASSERT_EQ(RunPackTool(args, out, err, nullptr), kExitWritten) << err.str();
    }
    const std::vector<std::uint8_t> built = ReadFileBytes(output);
    const std::string golden = kGolden + "/" + pack.name + ".pdb";
    if (std::getenv("SIGILWORK_UPDATE_GOLDEN")) {
        std::filesystem::copy_file(output, golden,
                                   std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "wrote " << golden;
    }
    const std::vector<std::uint8_t> expected = ReadFileBytes(golden);
    ASSERT_FALSE(expected.empty()) << golden;
    if (built != expected) {
        const PixelDifference difference = Compare(built, expected);
        FAIL() << pack.name << ": " << difference.pixels
               << " pixels differ, the largest channel by " << difference.largestChannel;
    }
}

// Small and category packs for most options, a few large ones; with and without a matte and
// fitting.
INSTANTIATE_TEST_SUITE_P(
    Packs, GoldenPackTest,
    ::testing::Values(GoldenPack{"category", "category", {}},
                      GoldenPack{"category-matte", "category", {"--matte", "#204060"}},
                      GoldenPack{"category-fit", "category", {"--fit"}},
                      GoldenPack{"category-fit-matte", "category", {"--fit", "--matte", "#204060"}},
                      GoldenPack{"small", "small", {}}, GoldenPack{"small-fit", "small", {"--fit"}},
                      GoldenPack{"large", "large", {}},
                      GoldenPack{"large-fit", "large", {"--fit", "--matte", "black"}}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
}  // namespace sigil
