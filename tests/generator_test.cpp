/*
 * Builds icon packs in memory from filled slots and checks the bytes, the messages shown and the
 * outcome reported. The whole-pack test runs for three slot kinds with the clock fixed, and
 * compares each record with one made anew from the same slots. The other tests cover how the
 * output path and database name come from the path asked for, how an empty slot is written, and
 * that a failed generation leaves no file. RecordingMessageBoxes is not passed to the generator,
 * so a test must create it before the call whose messages it checks.
 */
#include "Generator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "Bmpresource.h"
#include "ByteOrder.h"
#include "Db_name.h"
#include "FakePixelSource.h"
#include "File_path.h"
#include "Pdb_header.h"

namespace sigil {
namespace {

using testing::Error;
using testing::FakePixelSource;
using testing::FilledSlots;
using testing::Information;
using testing::MemoryPackFiles;
using testing::RecordingMessageBoxes;
using testing::SampleColour;
using testing::ShownMessage;

// Makes the creation date at offset 36 a known number: this value plus kPalmEpochOffset.
std::time_t FixedMoment() { return 1'234'567'890; }

struct KindFile {
    PackKind kind;
    // Length of one record. A file is 78 bytes of header, 15 entries of 8 bytes and 15 records, so
    // for the large icons 78 + 120 + 15 x 4904 = 73758.
    std::uint32_t recordLength;
    std::size_t fileSize;
    friend void PrintTo(const KindFile& value, std::ostream* out) { *out << value.kind.name; }
};

class WholePackTest : public ::testing::TestWithParam<KindFile> {};

TEST_P(WholePackTest, FifteenRecordsOfTheSlotsInSlotOrder) {
    const auto [kind, recordLength, fileSize] = GetParam();
    ScopedCalendarClock clock(&FixedMoment);
    RecordingMessageBoxes boxes;
    MemoryPackFiles files;
    FilledSlots slots(kind);
    const GenerationResult result = GenerateIconPack(slots.Request("packs/Beach.txt"), files);

    EXPECT_TRUE(result.written());
    EXPECT_EQ(result.filePath, "packs/Beach.pdb");
    EXPECT_EQ(boxes.shown, std::vector{Information(text::kSuccess)});
    ASSERT_EQ(files.files.size(), 1u);
    const std::vector<std::uint8_t>& file = files.files["packs/Beach.pdb"];
    // The checks below read at fixed offsets through raw pointers, so a file of another size must
    // stop the test here.
    ASSERT_EQ(file.size(), fileSize);
    const std::span<const std::uint8_t> b(file);
    EXPECT_EQ(std::memcmp(b.data(), "Beach\0\0", 7), 0);
    EXPECT_EQ(LoadBE32(b, 36), 1'234'567'890u + kPalmEpochOffset);
    EXPECT_EQ(std::memcmp(b.data() + 60, kind.typeCode.data(), 4), 0);
    EXPECT_EQ(std::memcmp(b.data() + 64, "ob50", 4), 0);
    EXPECT_EQ(LoadBE16(b, 76), 15);

    const RecordLayout layout = *IconRecordLayout(kind.width, kind.height);
    ASSERT_EQ(layout.length, recordLength);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::uint32_t offset = LoadBE32(b, 78 + 8 * slot);
        // Records follow the entry list without gaps: 198 is 78 + 15 x 8, and slot 2 of the large
        // icons starts at 198 + 2 x 4904 = 10006.
        ASSERT_EQ(offset, 198 + slot * recordLength);
        IconRecord expected;
        ASSERT_TRUE(MakeIconRecord(kind.width, kind.height, &slots.high[slot], &slots.low[slot],
                                   false, kWhite, expected));
        ASSERT_EQ(std::memcmp(b.data() + offset, expected.block.get(), recordLength), 0) << slot;
        // First high-density pixel of each slot, to show the slots are not mixed up.
        ASSERT_EQ(LoadBE16(b, offset + layout.separatorOffset + 40),
                  ColorToRGB565(SampleColour(slot, true, 0, 0)));
    }
    // The pure encoder gives the same bytes.
    EXPECT_EQ(EncodeIconPack(slots.Request("unused"), "Beach", 1'234'567'890u + kPalmEpochOffset),
              file);
}

// gtest makes the kind's name part of the test name, so it may hold just letters, digits and
// underscores and must differ between parameters.
INSTANTIATE_TEST_SUITE_P(Kinds, WholePackTest,
                         ::testing::Values(KindFile{kLargeAppIcons, 4904, 73758},
                                           KindFile{kSmallAppIcons, 1416, 21438},
                                           KindFile{kCategoryIcons, 876, 13338}),
                         [](const auto& info) { return std::string(info.param.kind.name); });

TEST(PathRulesTest, NamesLoseTheControlsThatShowNothing) {
    // Controls are dropped with no space in their place, as the tab shows. U+2070 must stay
    // although its UTF-8 form, E2 81 B0, shares two bytes with the dropped U+2069, E2 81 A9: the
    // choice is by whole characters.
    const struct {
        std::string_view name, kept;
    } cases[] = {
        {"abc\u202Egpj.exe", "abcgpj.exe"},
        {"\u2066Left\u2069\u200E\u200F\u061C\uFEFF\u200B.pdb", "Left.pdb"},
        {"tab\there\x7F\u0085", "tabhere"},
        {"Caf\u00E9 \u0645\u0635\u0631 \u2713", "Caf\u00E9 \u0645\u0635\u0631 \u2713"},
        {"emoji \U0001F600 \u2070", "emoji \U0001F600 \u2070"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutInvisibleControls(c.name), c.kept) << c.name;
}

TEST(PathRulesTest, FilePathAndDatabaseName) {
    // The dot in /a.b/c belongs to a folder, so it starts no extension, and of c.d.e just the last
    // part is replaced. In the name, each byte of the invalid C0 AF becomes its own underscore.
    // That literal is split because the b after \xAF would be read as one more hex digit.
    const struct {
        std::string_view path, file, name;
    } cases[] = {
        {"C:\\packs\\demo.txt", "C:\\packs\\demo.pdb", "demo"},
        {"C:\\packs\\demo", "C:\\packs\\demo.pdb", "demo"},
        {"C:\\packs\\demo.pdb", "C:\\packs\\demo.pdb", "demo"},
        {"/home/u/Beach", "/home/u/Beach.pdb", "Beach"},
        {"/a.b/c", "/a.b/c.pdb", "c"},
        {"/a.b\\c.d.e", "/a.b\\c.d.pdb", "c.d"},
        {"D:demo.bmp", "D:demo.pdb", "demo"},
        {"packs/'my pack'", "packs/'my pack'.pdb", "'my pack'"},
        {"", ".pdb", ""},
        {"1:x", "1:x.pdb", "1:x"},  // a digit is no drive letter
        {"/tmp/a\xC0\xAF"
         "b",
         "/tmp/a\xC0\xAF"
         "b.pdb",
         "a__b"},  // an overlong "/"
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackFilePath(c.path), c.file) << c.path;
        EXPECT_EQ(PackDatabaseName(c.path), c.name) << c.path;
    }
    const PathParts parts = SplitPath("C:\\packs\\demo.txt");
    EXPECT_EQ(parts.drive, "C:");
    EXPECT_EQ(parts.directory, "\\packs\\");
    EXPECT_EQ(parts.name, "demo");
    EXPECT_EQ(parts.extension, ".txt");
    EXPECT_EQ(MergePath(parts), "C:\\packs\\demo.txt");
    EXPECT_EQ(SplitPath("1:x").drive, "");
    EXPECT_EQ(SplitPath("z:x").drive, "z:");
}

TEST(GenerateIconPackTest, NameWithCharactersOutsideTheCodePage) {
    RecordingMessageBoxes boxes;
    MemoryPackFiles files;
    FilledSlots slots(kCategoryIcons);
    GenerateIconPack(slots.Request("/tmp/Caf\xC3\xA9 \xE2\x98\x80.bmp"), files);
    EXPECT_EQ(boxes.shown, std::vector{Information(text::kSuccess)});
    const std::vector<std::uint8_t>& file = files.files["/tmp/Caf\xC3\xA9 \xE2\x98\x80.pdb"];
    ASSERT_EQ(file.size(), 13338u);
    // The file path keeps its UTF-8, but the database name has one byte a character: C3 A9 becomes
    // E9, and the three bytes of U+2600 become a single underscore.
    EXPECT_EQ(std::memcmp(file.data(), "Caf\xE9 _\0", 7), 0);
}

TEST(GenerateIconPackTest, AcceptedEmptySlotIsWhiteAndStaysDefined) {
    MemoryPackFiles files;
    FilledSlots slots(kSmallAppIcons);
    slots.low[6] = FakePixelSource::Empty(15, 9);
    {
        RecordingMessageBoxes boxes;
        // The questions are the document's: the generation itself asks nothing.
        GenerateIconPack(slots.Request("first"), files);
        EXPECT_EQ(boxes.shown, std::vector{Information(text::kSuccess)});
    }
    const std::vector<std::uint8_t>& file = files.files["first.pdb"];
    ASSERT_EQ(file.size(), 21438u);
    // Index 6 is the seventh entry, at 78 + 48 = 126, and its record starts at 198 + 6 x 1416 =
    // 8694.
    const std::size_t record = LoadBE32(file, 78 + 8 * 6);
    // The low-density pixels start 24 bytes into the record and take two bytes each, so 15 x 9 of
    // them are 270 bytes.
    for (std::size_t i = 0; i < 2 * 15 * 9; i += 2) {
        ASSERT_EQ(LoadBE16(file, record + 24 + i), 0xFFFF);
    }
    // The same slots are used again, so the first run must not have left the empty one in a state
    // that fails the second.
    RecordingMessageBoxes again;
    GenerateIconPack(slots.Request("second"), files);
    EXPECT_EQ(again.shown, std::vector{Information(text::kSuccess)});
}

TEST(GenerateIconPackTest, RecordsThatCannotBeMadeShowTwoErrorsAndWriteNothing) {
    for (const auto& [width, height] : {std::pair{0, 44}, {44, -2}, {kMaxIconSide + 1, 4}}) {
        RecordingMessageBoxes boxes;
        MemoryPackFiles files;
        FilledSlots slots(kLargeAppIcons);
        GenerationRequest request = slots.Request("demo");
        request.width = width;
        request.height = height;
        EXPECT_EQ(GenerateIconPack(request, files).outcome, GenerationOutcome::RecordsFailed);
        EXPECT_EQ(boxes.shown, (std::vector{Error(text::kCannotGenerateResource),
                                            Error(text::kUnableToGenerateRecords)}));
        EXPECT_TRUE(files.files.empty());
    }
}

TEST(GenerateIconPackTest, EachWriteFailureShowsItsMessageAndCommitsNothing) {
    // The limits fall into each part of the 73758-byte pack in turn: 0 and 77 in the header, 100
    // in the third entry (bytes 94 to 101), 5000 in the first record (198 to 5101), and 73757 one
    // byte short of the end. A failed commit is reported as a record failure too.
    const struct {
        std::optional<std::size_t> limit;
        bool commitFails;
        std::string_view message;
        GenerationOutcome outcome;
    } cases[] = {
        {0, false, text::kCannotWriteHeader, GenerationOutcome::HeaderNotWritten},
        {77, false, text::kCannotWriteHeader, GenerationOutcome::HeaderNotWritten},
        {100, false, text::kCannotWriteEntry, GenerationOutcome::EntryNotWritten},
        {5000, false, text::kCannotWriteRecord, GenerationOutcome::RecordNotWritten},
        {73757, false, text::kCannotWriteRecord, GenerationOutcome::RecordNotWritten},
        {std::nullopt, true, text::kCannotWriteRecord, GenerationOutcome::RecordNotWritten},
    };
    for (const auto& c : cases) {
        RecordingMessageBoxes boxes;
        MemoryPackFiles files;
        files.byteLimit = c.limit;
        files.commitFails = c.commitFails;
        FilledSlots slots(kLargeAppIcons);
        const GenerationResult result = GenerateIconPack(slots.Request("demo.bmp"), files);
        EXPECT_EQ(result.outcome, c.outcome) << c.message;
        EXPECT_EQ(boxes.shown, std::vector{Error(c.message)}) << c.message;
        EXPECT_TRUE(files.files.empty());
    }
}

TEST(GenerateIconPackTest, FileThatCannotBeCreatedIsReported) {
    RecordingMessageBoxes boxes;
    MemoryPackFiles files;
    // The refusal goes by the output path, with .pdb already added, and the result still gives
    // that path.
    files.refused.insert("locked.pdb");
    FilledSlots slots(kSmallAppIcons);
    const GenerationResult result = GenerateIconPack(slots.Request("locked"), files);
    EXPECT_EQ(result.outcome, GenerationOutcome::FileNotCreated);
    EXPECT_EQ(result.filePath, "locked.pdb");
    EXPECT_EQ(boxes.shown, std::vector{Error(text::kUnableToCreateFile)});
}

}  // namespace
}  // namespace sigil
