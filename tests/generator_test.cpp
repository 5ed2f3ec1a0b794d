#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Bmpresource.h"
#include "ByteOrder.h"
#include "FakePixelSource.h"
#include "Generator.h"
#include "Pdb_header.h"

namespace sigil {
namespace {

using testing::Error;
using testing::FakePixelSource;
using testing::FilledSlots;
using testing::Information;
using testing::Question;
using testing::ReadFileBytes;
using testing::RecordingMessageBoxes;
using testing::SampleColour;
using testing::ScratchDirectory;
using testing::ShownMessage;

namespace fs = std::filesystem;

std::time_t FixedMoment() { return 1'234'567'890; }

struct KindFile {
    PackKind kind;
    std::uint32_t recordLength;
    std::size_t fileSize;
    friend void PrintTo(const KindFile& value, std::ostream* out) { *out << value.kind.name; }
};

class WholePackTest : public ::testing::TestWithParam<KindFile> {};

TEST_P(WholePackTest, FifteenRecordsOfTheSlotsInSlotOrder) {
    const auto [kind, recordLength, fileSize] = GetParam();
    ScopedCalendarClock clock(&FixedMoment);
    RecordingMessageBoxes boxes;
    ScratchDirectory dir;
    FilledSlots slots(kind);
    GenerateIconPack(slots.Request((dir.path() / "Beach.txt").string()));

    EXPECT_EQ(boxes.shown, std::vector{Information(text::kSuccess)});
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"Beach.pdb"});
    const std::vector<std::uint8_t> file = ReadFileBytes(dir.path() / "Beach.pdb");
    ASSERT_EQ(file.size(), fileSize);
    const std::uint8_t* b = file.data();
    EXPECT_EQ(std::memcmp(b, "Beach\0\0", 7), 0);
    EXPECT_EQ(LoadBE32(b + 36), 1'234'567'890u + kPalmEpochOffset);
    EXPECT_EQ(std::memcmp(b + 60, kind.typeCode.data(), 4), 0);
    EXPECT_EQ(std::memcmp(b + 64, "ob50", 4), 0);
    EXPECT_EQ(LoadBE16(b + 76), 15);

    const RecordLayout layout = *IconRecordLayout(kind.width, kind.height);
    ASSERT_EQ(layout.length, recordLength);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::uint32_t offset = LoadBE32(b + 78 + 8 * slot);
        ASSERT_EQ(offset, 198 + slot * recordLength);
        IconRecord expected;
        ASSERT_TRUE(MakeIconRecord(kind.width, kind.height, &slots.high[slot], &slots.low[slot],
                                   false, kWhite, expected));
        ASSERT_EQ(std::memcmp(b + offset, expected.block.get(), recordLength), 0) << slot;
        // First high-density pixel of each slot, to show the slots are not mixed up.
        ASSERT_EQ(LoadBE16(b + offset + layout.separatorOffset + 40),
                  ColorToRGB565(SampleColour(slot, true, 0, 0)));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WholePackTest,
                         ::testing::Values(KindFile{kLargeAppIcons, 4904, 73758},
                                           KindFile{kSmallAppIcons, 1416, 21438},
                                           KindFile{kCategoryIcons, 876, 13338}),
                         [](const auto& info) { return std::string(info.param.kind.name); });

TEST(PathRulesTest, FilePathAndDatabaseName) {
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
}

TEST(GenerateIconPackTest, NameWithCharactersOutsideTheCodePage) {
    RecordingMessageBoxes boxes;
    ScratchDirectory dir;
    FilledSlots slots(kCategoryIcons);
    GenerateIconPack(slots.Request((dir.path() / "Caf\xC3\xA9 \xE2\x98\x80.bmp").string()));
    EXPECT_EQ(boxes.shown, std::vector{Information(text::kSuccess)});
    const std::vector<std::uint8_t> file = ReadFileBytes(dir.path() / "Caf\xC3\xA9 \xE2\x98\x80.pdb");
    ASSERT_EQ(file.size(), 13338u);
    EXPECT_EQ(std::memcmp(file.data(), "Caf\xE9 _\0", 7), 0);
}

TEST(CheckIconsDefinedTest, QuestionsAskedForMissingPictures) {
    const struct {
        bool highMissing, lowMissing;
        std::deque<int> answers;
        bool goesOn;
        std::vector<ShownMessage> asked;
    } cases[] = {
        {false, false, {}, true, {}},
        {false, true, {IDOK}, true, {Question(text::kLowMissing)}},
        {true, false, {IDOK}, true, {Question(text::kHighMissing)}},
        {true, true, {IDOK, IDOK}, true,
         {Question(text::kHighMissing), Question(text::kLowMissing)}},
        {true, true, {IDCANCEL}, false, {Question(text::kHighMissing)}},
        {true, true, {IDOK, IDCANCEL}, false,
         {Question(text::kHighMissing), Question(text::kLowMissing)}},
    };
    for (const auto& c : cases) {
        RecordingMessageBoxes boxes(c.answers);
        FilledSlots slots(kLargeAppIcons);
        // Several missing pictures still give one question each.
        if (c.highMissing) slots.high[2] = slots.high[9] = FakePixelSource::Empty(44, 44);
        if (c.lowMissing) slots.low[14] = FakePixelSource::Empty(22, 22);
        GenerationRequest request = slots.Request("unused");
        EXPECT_EQ(CheckIconsDefined(request.highPictures, request.lowPictures), c.goesOn);
        EXPECT_EQ(boxes.shown, c.asked);
    }
}

TEST(GenerateIconPackTest, CancelOnTheFirstQuestionWritesNothing) {
    RecordingMessageBoxes boxes({IDCANCEL});
    ScratchDirectory dir;
    FilledSlots slots(kLargeAppIcons);
    slots.high[0] = FakePixelSource::Empty(44, 44);
    slots.low[0] = FakePixelSource::Empty(22, 22);
    GenerateIconPack(slots.Request((dir.path() / "demo").string()));
    EXPECT_EQ(boxes.shown, std::vector{Question(text::kHighMissing)});
    EXPECT_TRUE(dir.FileNames().empty());
    EXPECT_FALSE(slots.high[0].IsDefined()) << "nothing was read";
}

TEST(GenerateIconPackTest, AcceptedEmptySlotIsWhiteAndStaysDefined) {
    ScratchDirectory dir;
    FilledSlots slots(kSmallAppIcons);
    slots.low[6] = FakePixelSource::Empty(15, 9);
    {
        RecordingMessageBoxes boxes;
        GenerateIconPack(slots.Request((dir.path() / "first").string()));
        EXPECT_EQ(boxes.shown,
                  (std::vector{Question(text::kLowMissing), Information(text::kSuccess)}));
    }
    const std::vector<std::uint8_t> file = ReadFileBytes(dir.path() / "first.pdb");
    ASSERT_EQ(file.size(), 21438u);
    const std::size_t record = LoadBE32(file.data() + 78 + 8 * 6);
    for (std::size_t i = 0; i < 2 * 15 * 9; i += 2) {
        ASSERT_EQ(LoadBE16(file.data() + record + 24 + i), 0xFFFF);
    }
    RecordingMessageBoxes again;
    GenerateIconPack(slots.Request((dir.path() / "second").string()));
    EXPECT_EQ(again.shown, std::vector{Information(text::kSuccess)});
}

// Counts blocks and fails the k-th allocation.
class FailingAllocator final : public BlockAllocator {
public:
    explicit FailingAllocator(int failingCall) : failingCall_(failingCall) {}
    std::uint8_t* Allocate(std::size_t size) override {
        if (++calls_ == failingCall_) return nullptr;
        ++live;
        return new std::uint8_t[size];
    }
    void Release(std::uint8_t* block) override {
        --live;
        delete[] block;
    }
    int live = 0;

private:
    int failingCall_;
    int calls_ = 0;
};

TEST(GenerateIconPackTest, FailedAllocationShowsTwoErrorsFreesAllAndWritesNothing) {
    for (int failingCall : {1, 8, 15}) {
        RecordingMessageBoxes boxes;
        ScratchDirectory dir;
        FailingAllocator allocator(failingCall);
        {
            ScopedBlockAllocator guard(allocator);
            FilledSlots slots(kLargeAppIcons);
            GenerateIconPack(slots.Request((dir.path() / "demo").string()));
        }
        EXPECT_EQ(boxes.shown, (std::vector{Error(text::kCannotGenerateResource),
                                             Error(text::kUnableToGenerateRecords)}));
        EXPECT_EQ(allocator.live, 0);
        EXPECT_TRUE(dir.FileNames().empty());
    }
}

TEST(GenerateIconPackTest, FailedWriteKeepsTheOldPackAndLeavesNoTemporary) {
    const struct {
        std::size_t limit;
        std::string_view message;
    } cases[] = {{10, text::kCannotWriteHeader},
                 {100, text::kCannotWriteEntry},
                 {5000, text::kCannotWriteRecord},
                 {73757, text::kCannotWriteRecord}};
    for (const auto& c : cases) {
        ScratchDirectory dir;
        const fs::path target = dir.path() / "demo.pdb";
        const std::vector<std::uint8_t> previous = {'o', 'l', 'd', ' ', 'p', 'a', 'c', 'k'};
        testing::WriteFileBytes(target, previous);
        RecordingMessageBoxes boxes;
        ScopedOutputByteLimit limit(c.limit);
        FilledSlots slots(kLargeAppIcons);
        GenerateIconPack(slots.Request((dir.path() / "demo.bmp").string()));
        EXPECT_EQ(boxes.shown, std::vector{Error(c.message)}) << c.limit;
        EXPECT_EQ(ReadFileBytes(target), previous);
        EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"demo.pdb"});
    }
}

TEST(GenerateIconPackTest, ExistingPackIsReplacedWithoutAQuestion) {
    ScratchDirectory dir;
    const fs::path target = dir.path() / "demo.pdb";
    testing::WriteFileBytes(target, {1, 2, 3});
    RecordingMessageBoxes boxes;
    FilledSlots slots(kCategoryIcons);
    GenerateIconPack(slots.Request((dir.path() / "demo.txt").string()));
    EXPECT_EQ(boxes.shown, std::vector{Information(text::kSuccess)});
    EXPECT_EQ(ReadFileBytes(target).size(), 13338u);
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"demo.pdb"});
}

TEST(GenerateIconPackTest, UnwritableTargetsAreNotCreatedOrReplaced) {
    ScratchDirectory dir;
    const fs::path readOnly = dir.path() / "locked.pdb";
    testing::WriteFileBytes(readOnly, {7, 7, 7});
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(dir.path() / "folder.pdb");
    for (const fs::path& output :
         {dir.path() / "missing" / "demo", readOnly, dir.path() / "folder"}) {
        RecordingMessageBoxes boxes;
        FilledSlots slots(kSmallAppIcons);
        GenerateIconPack(slots.Request(output.string()));
        EXPECT_EQ(boxes.shown, std::vector{Error(text::kUnableToCreateFile)}) << output;
    }
    EXPECT_EQ(ReadFileBytes(readOnly), (std::vector<std::uint8_t>{7, 7, 7}));
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"folder.pdb", "locked.pdb"}));
}

TEST(GenerateIconPackTest, ReplacedPackKeepsItsPermissions) {
    ScratchDirectory dir;
    const fs::path target = dir.path() / "shared.pdb";
    testing::WriteFileBytes(target, {1});
    const fs::perms perms = fs::perms::owner_read | fs::perms::owner_write |
                            fs::perms::group_read | fs::perms::others_read;
    fs::permissions(target, perms);
    RecordingMessageBoxes boxes;
    FilledSlots slots(kCategoryIcons);
    GenerateIconPack(slots.Request(target.string()));
    EXPECT_EQ(fs::status(target).permissions(), perms);
}

}  // namespace
}  // namespace sigil
