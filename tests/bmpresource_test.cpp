/*
 * Checks icon records byte by byte, from the two headers and the separator between them to the
 * pixels of both densities, and then the steps that fill them: colour conversion, centring or
 * cropping of pictures, and the vector routines. Fake pictures compute colours from coordinates in
 * many of the tests, so a pixel that lands in the wrong place shows up. Expected pixels are worked
 * out with ColorToRGB565, which has a test of its own against literal values. Records made through
 * Encode start as memory full of a marker byte.
 */
#include "Bmpresource.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ByteOrder.h"
#include "FakePixelSource.h"
#include "Generator.h"
#include "Pixel565.h"

namespace sigil {
namespace {

using testing::FakePixelSource;
using testing::SampleColour;

// Hands out blocks full of 0xAA, so that any byte the encoder forgets to set shows.
class PoisonedAllocator final : public BlockAllocator {
public:
    std::uint8_t* Allocate(std::size_t size) override {
        // new[] leaves the bytes undefined, so without the fill a forgotten byte might happen to
        // be zero and go unnoticed.
        auto* block = new std::uint8_t[size];
        std::memset(block, 0xAA, size);
        return block;
    }
    void Release(std::uint8_t* block) override { delete[] block; }
};

IconRecord Encode(std::int32_t width, std::int32_t height, PixelSource& high, PixelSource& low,
                  bool transparent, TColor colour) {
    // Blocks go back to their allocator, so it outlives every record made here.
    static PoisonedAllocator poisoned;
    // The guard makes the poisoned allocator current only until this function returns; the record
    // is allocated while it is in force.
    ScopedBlockAllocator guard(poisoned);
    IconRecord record;
    EXPECT_TRUE(MakeIconRecord(width, height, &high, &low, transparent, colour, record));
    return record;
}

// Pixels are big-endian 16-bit words stored row after row without padding. Pixel (1, 1) of a low
// picture 22 wide that starts at 24 is at 24 + 2 * (22 + 1) = 70.
std::uint16_t PixelOf(const IconRecord& record, std::size_t pixelsStart, std::int32_t rowWidth,
                      std::int32_t x, std::int32_t y) {
    return LoadBE16(record.bytes(), pixelsStart + 2 * (y * rowWidth + x));
}

struct KindLayout {
    PackKind kind;
    std::uint32_t length;
    // The separator's offset counted in units of four bytes, 992 / 4 = 248 for the large icons.
    // This is why the low pixels are filled up to a multiple of four.
    std::uint16_t nextDepth;
    std::uint32_t separator;
    // Zero bytes between the last low pixel and the separator.
    std::uint32_t filler;
    // GoogleTest finds this through the argument's type and prints the kind's name in failures
    // instead of the raw bytes of the struct.
    friend void PrintTo(const KindLayout& value, std::ostream* out) { *out << value.kind.name; }
};

class RecordLayoutTest : public ::testing::TestWithParam<KindLayout> {};

TEST_P(RecordLayoutTest, HeadersSeparatorFillerAndPixelsOfEachKind) {
    const KindLayout expected = GetParam();
    const PackKind& kind = expected.kind;
    const std::int32_t w = kind.lowWidth(), h = kind.lowHeight();
    // The boolean passed to SampleColour differs between the two sources, so the densities yield
    // different colours and swapping them would fail.
    FakePixelSource high(kind.width, kind.height, [](std::int32_t x, std::int32_t y) {
        return SampleColour(3, true, x, y);
    });
    FakePixelSource low(
        w, h, [](std::int32_t x, std::int32_t y) { return SampleColour(3, false, x, y); });
    const IconRecord record = Encode(kind.width, kind.height, high, low, false, kWhite);
    ASSERT_EQ(record.length, expected.length);
    const std::span<const std::uint8_t> b = record.bytes();

    // Version 2 low-density header and direct colour block.
    EXPECT_EQ(LoadBE16(b, 0), w);
    EXPECT_EQ(LoadBE16(b, 2), h);
    EXPECT_EQ(LoadBE16(b, 4), 2 * w);
    EXPECT_EQ(LoadBE16(b, 6), 0x0400);
    EXPECT_EQ(b[8], 16);
    EXPECT_EQ(b[9], 2);
    EXPECT_EQ(LoadBE16(b, 10), expected.nextDepth);
    EXPECT_EQ(LoadBE32(b, 12), 0u);
    // Channel widths 5, 6 and 5 and two zeros come first. The last three bytes are red, green and
    // blue of the transparent colour, which is written even though transparency is off.
    const std::uint8_t colourBlock[8] = {5, 6, 5, 0, 0, 255, 255, 255};
    EXPECT_EQ(std::memcmp(b.data() + 16, colourBlock, 8), 0);

    // The low pixels start at 24, after the 16 byte header and the 8 byte colour block.
    const std::uint32_t lowEnd = 24 + 2 * w * h;
    EXPECT_EQ(expected.separator - lowEnd, expected.filler);
    for (std::uint32_t i = lowEnd; i < expected.separator; ++i) EXPECT_EQ(b[i], 0) << i;

    // Laid out like a 16 byte header: bytes 8 and 9, where the real headers hold 16 and their
    // version, hold 0xFF and 1 here.
    const std::uint8_t separator[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b.data() + expected.separator, separator, 16), 0);

    // Version 3 high-density header.
    const std::span<const std::uint8_t> v3 = b.subspan(expected.separator + 16);
    EXPECT_EQ(LoadBE16(v3, 0), kind.width);
    EXPECT_EQ(LoadBE16(v3, 2), kind.height);
    EXPECT_EQ(LoadBE16(v3, 4), 2 * kind.width);
    EXPECT_EQ(LoadBE16(v3, 6), 0x0400);
    // Starts at byte 8 of the header. The 24 is the header's own length, and the last eight bytes
    // are the transparent colour as a 32-bit word, 0x0000FFFF for white in 5-6-5, followed by four
    // zeros.
    const std::uint8_t v3Rest[] = {16, 3, 24, 1, 0, 0, 0, 144, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(v3.data() + 8, v3Rest, sizeof v3Rest), 0);

    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            ASSERT_EQ(PixelOf(record, 24, w, x, y), ColorToRGB565(SampleColour(3, false, x, y)));
        }
    }
    // The high pixels follow 16 bytes of separator and 24 bytes of header.
    const std::size_t highPixels = expected.separator + 40;
    for (std::int32_t y = 0; y < kind.height; ++y) {
        for (std::int32_t x = 0; x < kind.width; ++x) {
            ASSERT_EQ(PixelOf(record, highPixels, kind.width, x, y),
                      ColorToRGB565(SampleColour(3, true, x, y)));
        }
    }
}

// Small icons: 24 + 2 * 15 * 9 = 294, filled up by 2 to 296, and 296 / 4 = 74. The length is 296 +
// 40 + 2 * 30 * 18 = 1416. Large icons end their low pixels at 24 + 2 * 22 * 22 = 992, already a
// multiple of four, so they need no filler.
INSTANTIATE_TEST_SUITE_P(Kinds, RecordLayoutTest,
                         ::testing::Values(KindLayout{kLargeAppIcons, 4904, 248, 992, 0},
                                           KindLayout{kSmallAppIcons, 1416, 74, 296, 2},
                                           KindLayout{kCategoryIcons, 876, 47, 188, 2}),
                         [](const auto& info) { return std::string(info.param.kind.name); });

TEST(ColorToRGB565Test, PrimaryColours) {
    EXPECT_EQ(ColorToRGB565(0x00FFFFFF), 0xFFFF);
    EXPECT_EQ(ColorToRGB565(0x000000FF), 0xF800);
    EXPECT_EQ(ColorToRGB565(0x0000FF00), 0x07E0);
    EXPECT_EQ(ColorToRGB565(0x00FF0000), 0x001F);
    EXPECT_EQ(ColorToRGB565(0x00FF00FF), 0xF81F);
    EXPECT_EQ(ColorToRGB565(0x00000000), 0x0000);
    // The lowest bits of each channel are dropped, not rounded.
    EXPECT_EQ(ColorToRGB565(0x00070307), 0x0000);
}

// Widening copies a channel's top bits into the new low ones, so that full intensity gives 255. In
// 0x8410 red is 10000, which becomes 10000100 = 0x84, and green is 100000, which becomes 10000010
// = 0x82.
TEST(RGB565ToColorTest, KnownValuesRepeatTheTopBits) {
    const struct {
        std::uint16_t pixel;
        TColor colour;
    } cases[] = {
        {0xFFFF, 0x00FFFFFF}, {0x0000, 0x00000000}, {0xF800, 0x000000FF}, {0x07E0, 0x0000FF00},
        {0x001F, 0x00FF0000}, {0x8410, 0x00848284}, {0x0821, 0x00080408},  // the lowest bit of each
                                                                           // channel
    };
    for (const auto& c : cases) EXPECT_EQ(RGB565ToColor(c.pixel), c.colour) << c.pixel;
}

TEST(MakeIconRecordTest, TransparencyOnSetsBothFlagsAndTheColour) {
    FakePixelSource high(44, 44, 0x00123456), low(22, 22, 0x00654321);
    const TColor magenta = 0x00FF00FF;
    const IconRecord record = Encode(44, 44, high, low, true, magenta);
    const std::span<const std::uint8_t> b = record.bytes();
    // Transparency adds the bit 0x2000 to the 0x0400 that is set in either case.
    EXPECT_EQ(LoadBE16(b, 6), 0x2400);
    EXPECT_EQ(b[21], 255);
    EXPECT_EQ(b[22], 0);
    EXPECT_EQ(b[23], 255);
    EXPECT_EQ(LoadBE16(b, 992 + 16 + 6), 0x2400);
    // The low header keeps the colour as three full bytes, the high one as a 5-6-5 value in the
    // lower half of a 32-bit word. Magenta thus appears as 255, 0, 255 above and as 0xF81F here.
    EXPECT_EQ(LoadBE32(b, 992 + 16 + 16), 0x0000F81Fu);
}

TEST(CopyPixels565Test, SmallerPictureIsCentredOnThePadColour) {
    FakePixelSource picture(
        40, 30, [](std::int32_t x, std::int32_t y) { return static_cast<TColor>(x | (y << 8)); });
    const TColor pad = 0x00FF00FF;
    std::vector<std::uint8_t> dest(2 * 44 * 44);
    CopyPixels565(dest, 44, 44, &picture, pad);
    for (std::int32_t y = 0; y < 44; ++y) {
        for (std::int32_t x = 0; x < 44; ++x) {
            // The margins are (44 - 40) / 2 = 2 and (44 - 30) / 2 = 7, so the picture covers
            // columns 2 to 41 and rows 7 to 36.
            const bool inside = x >= 2 && x < 42 && y >= 7 && y < 37;
            const std::uint16_t expected =
                inside ? ColorToRGB565(static_cast<TColor>((x - 2) | ((y - 7) << 8)))
                       : ColorToRGB565(pad);
            ASSERT_EQ(LoadBE16(dest, 2 * (y * 44 + x)), expected) << x << "," << y;
        }
    }
}

TEST(CopyPixels565Test, PicturesLieAtHalfTheDifferenceTruncated) {
    // (target - source) / 2 toward zero: the odd pixel of padding goes after the picture, the
    // odd pixel a larger picture loses goes at the right and bottom.
    const struct {
        // A negative left or top is the number of columns or rows cut off there. For 45 x 47 in 44
        // x 44, -1 / 2 is 0 and -3 / 2 is -1, so one row goes at the top and two at the bottom.
        std::int32_t targetWidth, targetHeight, width, height, left, top;
    } cases[] = {
        {18, 18, 13, 11, 2, 3}, {44, 44, 41, 43, 1, 0},  {30, 18, 1, 1, 14, 8},
        {9, 9, 8, 6, 0, 1},     {44, 44, 45, 47, 0, -1}, {15, 9, 20, 4, -2, 2},
    };
    for (const auto& c : cases) {
        FakePixelSource picture(c.width, c.height, [](std::int32_t x, std::int32_t y) {
            // The shifts lift x and y above the bits that 5-6-5 drops, so neighbouring pixels keep
            // different values and a picture placed one pixel off is noticed.
            return static_cast<TColor>((x << 3) | (y << 11));
        });
        // Rows in memory come first, because the loop hides them for the second turn and does not
        // bring them back.
        for (const bool rows : {true, false}) {
            if (!rows) picture.HideRows();
            const TColor pad = 0x00FF00FF;
            std::vector<std::uint8_t> dest(2 * static_cast<std::size_t>(c.targetWidth) *
                                           static_cast<std::size_t>(c.targetHeight));
            CopyPixels565(dest, c.targetWidth, c.targetHeight, &picture, pad);
            for (std::int32_t y = 0; y < c.targetHeight; ++y) {
                for (std::int32_t x = 0; x < c.targetWidth; ++x) {
                    // Target coordinates turned into picture coordinates; any that fall outside
                    // the picture must show the pad colour.
                    const std::int32_t px = x - c.left, py = y - c.top;
                    const bool inside = px >= 0 && py >= 0 && px < c.width && py < c.height;
                    ASSERT_EQ(
                        LoadBE16(dest, 2 * static_cast<std::size_t>(y * c.targetWidth + x)),
                        ColorToRGB565(inside ? static_cast<TColor>((px << 3) | (py << 11)) : pad))
                        << c.width << " x " << c.height << " in " << c.targetWidth << " x "
                        << c.targetHeight << " at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(CopyPixels565Test, LargerPictureLosesItsOddColumnAndRowAtRightAndBottom) {
    FakePixelSource picture(45, 45, [](std::int32_t x, std::int32_t y) {
        // The last column and row are red and the rest are shades of blue. The offset is (44 - 45)
        // / 2 = 0, so target and picture coordinates agree and no red may reach the target.
        return (x == 44 || y == 44) ? 0x000000FFu : static_cast<TColor>(0x00010000 * (x + y));
    });
    std::vector<std::uint8_t> dest(2 * 44 * 44);
    CopyPixels565(dest, 44, 44, &picture, kWhite);
    for (std::int32_t y = 0; y < 44; ++y) {
        for (std::int32_t x = 0; x < 44; ++x) {
            ASSERT_EQ(LoadBE16(dest, 2 * (y * 44 + x)),
                      ColorToRGB565(static_cast<TColor>(0x00010000 * (x + y))));
        }
    }
}

TEST(CopyPixels565Test, ReadsEveryPixelThroughPixelAtWhenRowsAreNotOverridden) {
    // A source with only PixelAt gets the same pixels as one with direct row access.
    class PixelAtOnly final : public PixelSource {
    public:
        bool IsDefined() const override { return true; }
        Extent Size() override { return {5, 3}; }
        TColor PixelAt(std::int32_t x, std::int32_t y) override {
            // Coordinates outside the picture answer kNoPixel, so a copy that asks beyond the edge
            // gets a marker and not a colour.
            return (x < 0 || y < 0 || x >= 5 || y >= 3) ? kNoPixel : SampleColour(1, true, x, y);
        }
    } pixelAtOnly;
    FakePixelSource direct(
        5, 3, [](std::int32_t x, std::int32_t y) { return SampleColour(1, true, x, y); });
    // A 5 x 3 picture in an 8 x 6 target starts at (1, 1) and leaves padding on all four sides, so
    // both ways of reading have to agree on the margins too.
    std::vector<std::uint8_t> viaPixelAt(2 * 8 * 6), viaRows(2 * 8 * 6);
    CopyPixels565(viaPixelAt, 8, 6, &pixelAtOnly, 0x0000FF00);
    CopyPixels565(viaRows, 8, 6, &direct, 0x0000FF00);
    EXPECT_EQ(viaPixelAt, viaRows);
}

TEST(CopyPixels565Test, RowsInMemoryGiveTheSameBytesAsRowsRead) {
    // Smaller, equal, larger and odd sizes, each way, so that every crop and pad is taken.
    for (const auto& [w, h] : {std::pair{44, 44}, {40, 30}, {45, 45}, {47, 12}, {3, 50}, {1, 1}}) {
        const auto colour = [](std::int32_t x, std::int32_t y) {
            // The unsigned product wraps by definition, which scatters the colours, and the mask
            // keeps them within 24 bits. With neighbours this different, a mixed-up row or column
            // alters the bytes.
            return static_cast<TColor>((x * 73 + y * 151) * 2654435761u) & 0x00FFFFFFu;
        };
        FakePixelSource inMemory(w, h, colour), read(w, h, colour);
        read.HideRows();
        std::vector<std::uint8_t> a(2 * 44 * 44), b(2 * 44 * 44);
        CopyPixels565(a, 44, 44, &inMemory, 0x00FF00FF);
        CopyPixels565(b, 44, 44, &read, 0x00FF00FF);
        EXPECT_EQ(a, b) << w << " x " << h;
    }
}

TEST(MakeIconRecordTest, EmptySlotGivesWhiteAndKeepsTheWhitePicture) {
    FakePixelSource high = FakePixelSource::Empty(30, 18);
    FakePixelSource low = FakePixelSource::Empty(15, 9);
    ASSERT_FALSE(high.IsDefined());
    // Transparency on: a white picture, not the pad colour, fills the slot.
    const IconRecord record = Encode(30, 18, high, low, true, 0x00000000);
    for (std::size_t i = 0; i < 2u * 15 * 9; i += 2)
        ASSERT_EQ(LoadBE16(record.bytes(), 24 + i), 0xFFFF);
    // The high pixels start at 296 + 40, after the separator and the second header.
    for (std::size_t i = 0; i < 2u * 30 * 18; i += 2) {
        ASSERT_EQ(LoadBE16(record.bytes(), 296 + 40 + i), 0xFFFF);
    }
    // Encoding also writes to its sources: the two that were empty now hold white pictures of the
    // slot's size.
    EXPECT_TRUE(high.IsDefined());
    EXPECT_TRUE(low.IsDefined());
    EXPECT_EQ(high.Size().width, 30);
    EXPECT_EQ(low.PixelAt(14, 8), kWhite);
}

TEST(MakeIconRecordTest, RefusesSizesWithoutALayout) {
    FakePixelSource picture(4, 4, kWhite);
    // A zero side, a negative side and one just above the limit. The record must come back without
    // a block, so a caller can tell from it that nothing was made.
    for (const auto& [width, height] : {std::pair{0, 44}, {44, -2}, {kMaxIconSide + 1, 4}}) {
        IconRecord record;
        EXPECT_FALSE(MakeIconRecord(width, height, &picture, &picture, false, kWhite, record));
        EXPECT_FALSE(record.block);
    }
}

TEST(MakeIconRecordTest, OddSizesLeaveNoByteUnset) {
    // Half of 45 is cut to 22 for the low picture. Both pictures are black, so pixel bytes are
    // zero and 0xAA can only be a byte that nobody wrote.
    FakePixelSource high(45, 45, 0x00000000), low(22, 22, 0x00000000);
    const IconRecord record = Encode(45, 45, high, low, false, kWhite);
    const RecordLayout layout = *IconRecordLayout(45, 45);
    ASSERT_EQ(record.length, layout.length);
    for (std::uint32_t i = 0; i < record.length; ++i) ASSERT_NE(record.block[i], 0xAA) << i;
}

// Every path this processor runs, the baseline first.
std::vector<VectorPath> RunnablePaths() {
    std::vector<VectorPath> paths{VectorPath::Baseline};
    // AVX2 is added only where the processor has it, since running its instructions elsewhere
    // would end the process.
    if (ProcessorRuns(VectorPath::Avx2)) paths.push_back(VectorPath::Avx2);
    return paths;
}

TEST(Pixel565KernelsTest, EachPathConvertsEveryRunLengthAsThePixelRuleDoes) {
    // Lengths around the vector steps, so that whole steps, tails and runs of tails alone are
    // taken; words with every channel bit, alpha bits, and the no-pixel marker among them.
    std::vector<std::uint32_t> words(75);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The marker falls on words 3, 10, 17 and so on, which moves it through different
        // positions of a vector step. The factor i + 1 keeps the first word from being zero.
        words[i] = i % 7 == 3 ? kNoPixel : static_cast<std::uint32_t>((i + 1) * 2654435761u);
    }
    const std::uint16_t pad = 0xF81F;
    for (const VectorPath path : RunnablePaths()) {
        // The path must be forced before the kernels are fetched, because Active565Kernels answers
        // for the path in force at that moment.
        const ScopedVectorPath forced(path);
        const Pixel565Kernels& kernels = Active565Kernels();
        for (std::size_t count = 0; count <= words.size(); ++count) {
            // Two bytes more than the run needs; they must still read 0xAAAA afterwards, also for
            // a run of length zero.
            std::vector<std::uint8_t> tColor(2 * count + 2, 0xAA), xrgb = tColor, marked = tColor;
            kernels.tColor(words.data(), count, tColor.data());
            kernels.xrgb(words.data(), count, xrgb.data());
            // The pad goes in already in big-endian order, unlike the colours, which the kernel
            // converts and swaps itself.
            kernels.markedTColor(words.data(), count, BigEndian16(pad), marked.data());
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint32_t c = words[i];
                const auto trace = ::testing::Message() << "AVX2 " << (path == VectorPath::Avx2)
                                                        << ", count " << count << ", pixel " << i;
                // This kernel knows no marker: it converts kNoPixel like any other word and
                // ignores the top byte.
                ASSERT_EQ(LoadBE16(tColor, 2 * i), ColorToRGB565(c & 0x00FFFFFFu)) << trace;
                // In these words red is the third byte and blue the lowest, the reverse of a
                // TColor, so the two are exchanged: 0x00112233 becomes 0x00332211.
                const TColor bgr = ((c >> 16) & 0xFFu) | (c & 0xFF00u) | ((c & 0xFFu) << 16);
                ASSERT_EQ(LoadBE16(xrgb, 2 * i), ColorToRGB565(bgr)) << trace;
                ASSERT_EQ(LoadBE16(marked, 2 * i),
                          c == kNoPixel ? pad : ColorToRGB565(c & 0x00FFFFFFu))
                    << trace;
            }
            // Nothing past the run is written.
            for (const auto* out : {&tColor, &xrgb, &marked}) {
                ASSERT_EQ(LoadBE16(*out, 2 * count), 0xAAAA) << count;
            }
        }
    }
}

TEST(Pixel565KernelsTest, PacksAreTheSameOnEveryPath) {
    if (!ProcessorRuns(VectorPath::Avx2)) GTEST_SKIP() << "this processor has no AVX2";
    for (const PackKind& kind : kPackKinds) {
        testing::FilledSlots slots(kind);
        // Pictures read row by row, pictures smaller and larger than the slot, of odd sizes.
        for (int slot = 0; slot < 5; ++slot) slots.high[slot].HideRows();
        const auto colour = [](std::int32_t x, std::int32_t y) {
            return static_cast<TColor>((x * 73 + y * 151) * 2654435761u) & 0x00FFFFFFu;
        };
        // Three columns too narrow and five rows too tall, so one copy both pads and crops. The
        // low picture below does it the other way round.
        slots.high[5] = FakePixelSource(kind.width - 3, kind.height + 5, colour);
        slots.low[6] = FakePixelSource(kind.lowWidth() + 7, kind.lowHeight() - 1, colour);
        slots.low[6].HideRows();
        GenerationRequest request = slots.Request("unused");
        // Even slots are transparent and odd ones opaque, so both settings pass through each path.
        for (int slot = 0; slot < kSlotCount; slot += 2) {
            request.transparent[slot] = true;
            request.transparentColour[slot] = 0x00FF00FF;
        }
        std::optional<std::vector<std::uint8_t>> baseline, avx2;
        {
            // Each encoding has a scope of its own, so the first forced path has ended before the
            // second begins.
            const ScopedVectorPath forced(VectorPath::Baseline);
            baseline = EncodeIconPack(request, "Paths", 0);
        }
        {
            const ScopedVectorPath forced(VectorPath::Avx2);
            avx2 = EncodeIconPack(request, "Paths", 0);
        }
        // Two failed encodings would compare equal as empty optionals, so the baseline has to hold
        // a pack before the comparison means anything.
        ASSERT_TRUE(baseline.has_value());
        EXPECT_EQ(baseline, avx2) << kind.name;
    }
}

}  // namespace
}  // namespace sigil
