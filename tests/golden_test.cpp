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
    friend void PrintTo(const GoldenPack& pack, std::ostream* out) { *out << pack.name; }
};

// How far two packs of the same layout lie apart, per slot and density: the pixels whose 5-6-5
// values differ, the largest difference of one channel (widened to 8 bits), and how many of
// those pixels are the key in one pack only.
struct PixelDifference {
    int pixels = 0;
    int largestChannel = 0;
    int keyChanges = 0;
};

PixelDifference Compare(const DecodedBitmap& x, const DecodedBitmap& y, std::uint16_t key) {
    PixelDifference difference;
    for (std::size_t i = 0; i < x.pixels.size() && i < y.pixels.size(); ++i) {
        if (x.pixels[i] == y.pixels[i]) continue;
        ++difference.pixels;
        if ((x.pixels[i] == key) != (y.pixels[i] == key)) ++difference.keyChanges;
        const TColor p = RGB565ToColor(x.pixels[i]), q = RGB565ToColor(y.pixels[i]);
        for (int shift : {0, 8, 16}) {
            const int channel = std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                         static_cast<int>((q >> shift) & 0xFF));
            difference.largestChannel = std::max(difference.largestChannel, channel);
        }
    }
    return difference;
}

std::string Differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    const PackContents first = ReadIconPack(a), second = ReadIconPack(b);
    if (first.iconSlots.size() != second.iconSlots.size()) return "the slots differ in number";
    std::ostringstream text;
    for (std::size_t slot = 0; slot < first.iconSlots.size(); ++slot) {
        const PackSlot &x = first.iconSlots[slot], &y = second.iconSlots[slot];
        if (x.transparentValue != y.transparentValue) text << "slot " << slot + 1 << ": key\n";
        for (const bool high : {true, false}) {
            const PixelDifference difference =
                Compare(high ? x.high : x.low, high ? y.high : y.low, x.transparentValue);
            if (difference.pixels == 0) continue;
            text << "slot " << slot + 1 << (high ? " high" : " low") << ": " << difference.pixels
                 << " pixels differ, the largest channel by " << difference.largestChannel << ", "
                 << difference.keyChanges << " the key in one only\n";
        }
    }
    return text.str();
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
        FAIL() << pack.name << ":\n" << Differences(built, expected);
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
