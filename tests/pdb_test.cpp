/*
 * Checks the byte layout of a pack in memory, from its small pieces up to a whole encoded file.
 * Names, text conversion, dates and byte order are tested first, since the header and the entry
 * table are built from such fields; then lists of records go through EncodePdbFile into a sink
 * that keeps the bytes or fails at a chosen point. Expected offsets and sizes are written as plain
 * numbers, so a change of layout shows here. The calendar clock is shared with the generator, so a
 * test replaces it only within a scope.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ByteOrder.h"
#include "Db_name.h"
#include "FakePixelSource.h"
#include "Generator.h"
#include "Pdb_header.h"
#include "Pdb_reader.h"
#include "Pdb_record.h"

namespace sigil {
namespace {

using testing::MemorySink;
using testing::RecordingMessageBoxes;

// Fixed clocks, given by address to ScopedCalendarClock, so that the dates in a header can be
// compared exactly.
std::time_t UnixEpoch() { return 0; }
std::time_t FixedMoment() { return 1'700'000'000; }  // 2023-11-14 22:13:20 UTC

// Gives the whole field, not just the text, so that a comparison with Padded also checks the bytes
// after the name.
std::string NameField(std::string_view name) {
    std::array<std::uint8_t, pdb_header::kNameBytes> field;
    // A filler other than zero: any byte CopyDbName leaves untouched stays 0xAA and fails the
    // comparison.
    field.fill(0xAA);
    CopyDbName(field, name);
    EXPECT_EQ(field[31], 0) << "the field always ends in zero";
    return {field.begin(), field.end()};
}

std::string Padded(std::string_view name) {
    std::string field(name);
    field.resize(pdb_header::kNameBytes, '\0');
    return field;
}

TEST(CopyDbNameTest, QuoteAndLengthRules) {
    const std::string longName(40, 'x');
    // An opening quote is dropped even when nothing closes it, but a closing one only when it
    // matches: "my pack' keeps its last character. Quotes inside the name stay. The cut to 31
    // bytes comes after the opening quote is gone, so a quote and 33 letters still give 31
    // letters.
    const struct {
        std::string name;
        std::string stored;
    } cases[] = {
        {"demo", "demo"},
        {"", ""},
        {"\"my pack\"", "my pack"},
        {"'my pack'", "my pack"},
        {"'my pack", "my pack"},
        {"\"my pack'", "my pack'"},
        {"my 'pack'", "my 'pack'"},
        {"\"", ""},
        {"'", ""},
        {"''", ""},
        {longName, longName.substr(0, 31)},
        {"'" + std::string(33, 'q'), std::string(31, 'q')},
    };
    for (const auto& c : cases) EXPECT_EQ(NameField(c.name), Padded(c.stored)) << c.name;
}

TEST(Utf8ToWindows1252Test, LatinCharactersKeepTheirCodePageBytes) {
    // A well-formed character with no place in the code page gives one underscore however long it
    // is, so four bytes of emoji become a single one. In malformed input each refused byte gives
    // its own, so an overlong form of four bytes becomes four. A sequence cut off by the end of
    // the text, as the last \xC3, is refused too.
    const struct {
        std::string utf8, bytes;
    } cases[] = {
        {"Beach", "Beach"},
        {"Caf\xC3\xA9", "Caf\xE9"},
        {"\xE2\x82\xAC 5", "\x80 5"},        // euro sign
        {"\xC5\x92uvre", "\x8Cuvre"},        // OE ligature
        {"\xE6\x97\xA5\xE6\x9C\xAC", "__"},  // no Latin form
        {"\xF0\x9F\x99\x82!", "_!"},
        {"a\xFF"
         "b\xC3",
         "a_b_"},           // not UTF-8
        {"\xC2\x81", "_"},  // a hole in the code page
        // Overlong forms, each byte refused on its own: none may become the character it spells.
        {"\xC0\xAF", "__"},            // "/"
        {"\xC1\xA9", "__"},            // "i"
        {"\xE0\x83\xA9", "___"},       // "é" in three bytes
        {"\xE0\x9F\xBF", "___"},       // U+07FF, the last below three bytes' range
        {"\xF0\x80\x80\xAF", "____"},  // "/" in four bytes
        {"\xF0\x8F\xBF\xBF", "____"},  // U+FFFF, the last below four bytes' range
        {"\xED\xA0\x80", "___"},       // a surrogate
        {"\xF4\x90\x80\x80", "____"},  // above U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.bytes) << c.utf8;
}

TEST(Windows1252ToUtf8Test, TheRangeOf0x80To0x9FAndItsHoles) {
    const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD
    const struct {
        std::string bytes, utf8;
    } cases[] = {
        {"\x80", "\xE2\x82\xAC"},  // euro sign
        {"\x83", "\xC6\x92"},      // f with hook, two bytes in UTF-8
        {"\x8C", "\xC5\x92"},      // OE ligature
        {"\x99", "\xE2\x84\xA2"},  // trade mark sign
        {"\x9F", "\xC5\xB8"},      // Y with diaeresis
        {"\x81\x8D\x8F\x90\x9D", replacement + replacement + replacement + replacement +
                                     replacement},  // the code page's holes
        {"Caf\xE9 \xA0", "Caf\xC3\xA9 \xC2\xA0"},   // Latin-1 range as it is
    };
    for (const auto& c : cases) EXPECT_EQ(Windows1252ToUtf8(c.bytes), c.utf8);
    // Every character of the range comes back to its byte.
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const std::string utf8 = Windows1252ToUtf8(one);
        // The holes all turn into the same replacement character, so the byte they came from
        // cannot be recovered; they are left out of the round trip.
        if (utf8 != replacement) {
            EXPECT_EQ(Utf8ToWindows1252(utf8), one) << byte;
        }
    }
}

TEST(PdbHeaderTest, FieldsOfALargeAppPack) {
    const PdbHeaderBytes header = BuildPdbHeader("Beach", kLargeAppIcons.typeCode, 15, 0x7C25B080);
    // Starts as zeros, so the comparison of whole headers also demands zero in each byte not set
    // below, the rest of the name field included.
    PdbHeaderBytes expected{};
    std::memcpy(expected.data(), "Beach", 5);
    // These go in from offset 32; the last four are the date passed above, high byte first, at
    // offset 36.
    const std::uint8_t fields[] = {0, 8, 0, 1, 0x7C, 0x25, 0xB0, 0x80};
    std::memcpy(&expected[32], fields, sizeof fields);
    std::memcpy(&expected[60], "\x51\x76\x61\x69", 4);
    std::memcpy(&expected[64], "\x6F\x62\x35\x30", 4);
    // The record count is two bytes at offset 76, high byte first, so 15 lies wholly in the
    // second.
    expected[77] = 15;
    EXPECT_EQ(header, expected);
}

TEST(PdbHeaderTest, PalmTimeOfCountsFrom1904ModuloTwoToThe32) {
    // The two epochs lie 2082844800 seconds apart and the sum is kept in 32 bits. For the last
    // case 2212122496 + 2082844800 is exactly 2^32, which is stored as 0.
    const struct {
        std::int64_t unixSeconds;
        std::uint32_t palm;
    } cases[] = {
        {0, 2082844800u},
        {-2082844800, 0},
        {1'700'000'000, 1'700'000'000u + 2082844800u},
        {-1, 2082844799u},
        // 2040-02-06 06:28:16 UTC: the field wraps round.
        {4294967296 - 2082844800, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PalmTimeOf(c.unixSeconds), c.palm) << c.unixSeconds;
        // Only times within one turn of the 32-bit field can come back. The wrapped 0 also stands
        // for -2082844800, so the last case is checked one way only.
        if (c.unixSeconds >= -2082844800 && c.unixSeconds < 4294967296 - 2082844800) {
            EXPECT_EQ(UnixTimeOf(c.palm), c.unixSeconds) << c.unixSeconds;
        }
    }
}

TEST(PdbHeaderTest, APackIsToldFromAPictureByItsNameOrItsHeader) {
    const PdbHeaderBytes pack = BuildPdbHeader("x", kLargeAppIcons.typeCode, 15, 0);
    // A complete header with another type and creator, to show that length alone does not make a
    // pack.
    PdbHeaderBytes other = BuildPdbHeader("x", {'T', 'E', 'X', 't'}, 1, 0);
    std::memcpy(other.data() + pdb_header::kCreator, "REAd", 4);
    const std::span<const std::uint8_t> none;
    // The name decides first: an ending of .pdb in either case is enough, with no header or a
    // foreign one. Otherwise the header must be there in full, and one byte short is refused. The
    // spans only point at the two headers above, which must outlive this table.
    const struct {
        std::string_view name;
        std::span<const std::uint8_t> head;
        bool isPack;
    } cases[] = {
        {"beach.pdb", none, true},
        {"BEACH.Pdb", none, true},
        {".pdb", none, true},
        {"beach.pdb.png", none, false},
        {"pdb", none, false},
        {"", none, false},
        {"beach.png", pack, true},
        {"beach", pack, true},
        {"beach.png", std::span(pack).first(pdb_header::kBytes - 1), false},
        {"beach.png", other, false},
        {"beach.pdb", other, true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPackFile(c.name, c.head), c.isPack) << c.name;
}

TEST(PdbHeaderTest, CreationDateComesFromTheCalendarClock) {
    {
        ScopedCalendarClock clock(&UnixEpoch);
        EXPECT_EQ(PalmTimeNow(), 2082844800u);
    }
    // Set only after the first clock's scope has ended, so the two replacements do not nest.
    ScopedCalendarClock clock(&FixedMoment);
    EXPECT_EQ(PalmTimeNow(), 1'700'000'000u + 2082844800u);
    // A generation dates its pack by it.
    RecordingMessageBoxes boxes;
    testing::MemoryPackFiles files;
    testing::FilledSlots slots(kCategoryIcons);
    ASSERT_TRUE(GenerateIconPack(slots.Request("x"), files).written());
    // The sum, 3782844800, is past the signed 32-bit range but below 2^32, so it is compared
    // unsigned and does not wrap.
    EXPECT_EQ(LoadBE32(files.files["x.pdb"], 36), 1'700'000'000u + 2082844800u);
}

TEST(ByteOrderTest, StoresAndLoadsAreBigEndian) {
    // Seven bytes, with the values at odd offsets: neither needs alignment, and byte 0 must stay
    // untouched.
    std::array<std::uint8_t, 7> bytes{};
    StoreBE16(bytes, 1, 0x1234);
    StoreBE32(bytes, 3, 0x89ABCDEF);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 7>{0, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(LoadBE16(bytes, 1), 0x1234);
    EXPECT_EQ(LoadBE32(bytes, 3), 0x89ABCDEFu);
}

// Fills the first record with ones, the second with twos and so on, so that a byte found in the
// encoded file tells which record it belongs to.
RecListPtr ListOfLengths(std::initializer_list<std::uint32_t> lengths) {
    RecListPtr list = NewRecList();
    std::uint8_t fill = 1;
    for (std::uint32_t length : lengths) {
        RecordBlock block = AllocateRecordBlock(length);
        // Filled before the block is moved into the list, as the local pointer gives up ownership
        // there.
        std::memset(block.get(), fill++, length);
        AddRecord(*list, length, std::move(block));
    }
    return list;
}

TEST(EncodePdbFileTest, EntriesPointAtRecordsWrittenBackToBack) {
    RecordingMessageBoxes boxes;
    const RecListPtr list = ListOfLengths({10, 20, 30});
    MemorySink sink;
    ASSERT_EQ(EncodePdbFile(sink, "demo", kSmallAppIcons.typeCode, *list, 0),
              PdbWriteStatus::Written);
    const std::vector<std::uint8_t>& b = sink.bytes;
    ASSERT_EQ(b.size(), 78u + 24 + 60);
    EXPECT_EQ(LoadBE16(b, 76), 3);
    // The header takes 78 bytes and three entries 8 each, so the first record starts at 102;
    // lengths of 10 and 20 put the next at 112 and 132.
    const std::uint32_t offsets[] = {102, 112, 132};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(LoadBE32(b, 78 + 8 * i), offsets[i]);
        EXPECT_EQ(LoadBE32(b, 78 + 8 * i + 4), 0u);
        EXPECT_EQ(b[offsets[i]], i + 1);
    }
    // The last byte of the file, 162 bytes long, belongs to the third record: nothing follows it.
    EXPECT_EQ(b[161], 3);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(EncodePdbFileTest, EmptyListGivesAHeaderOnly) {
    const RecListPtr list = NewRecList();
    MemorySink sink;
    ASSERT_EQ(EncodePdbFile(sink, "", kLargeAppIcons.typeCode, *list, 0), PdbWriteStatus::Written);
    // No entries and no padding: the file ends right after the header, and an empty name is no
    // failure.
    ASSERT_EQ(sink.bytes.size(), 78u);
    EXPECT_EQ(LoadBE16(sink.bytes, 76), 0);
}

// Takes the first `limit` bytes, then fails.
class ShortSink final : public ByteSink {
public:
    explicit ShortSink(std::size_t limit) : limit_(limit) {}
    bool Write(std::span<const std::uint8_t> bytes) override {
        // Refused bytes are counted too, so after one failure any later write of at least a byte
        // also fails. A write that crosses the limit is refused as a whole.
        taken_ += bytes.size();
        return taken_ <= limit_;
    }

private:
    std::size_t limit_;
    std::size_t taken_ = 0;
};

// Its message is the generation's (GenerateIconPackTest).
TEST(EncodePdbFileTest, FirstFailingPartIsToldAndStopsTheWriting) {
    // Limits at both ends of each part: the header ends at 78, the entries at 102 and the records
    // at 162. With 93 the second entry, bytes 86 to 93, lacks its last byte; with 161 the last
    // record does.
    const struct {
        std::size_t limit;
        PdbWriteStatus status;
    } cases[] = {{0, PdbWriteStatus::HeaderFailed},   {77, PdbWriteStatus::HeaderFailed},
                 {78, PdbWriteStatus::EntryFailed},   {93, PdbWriteStatus::EntryFailed},
                 {102, PdbWriteStatus::RecordFailed}, {161, PdbWriteStatus::RecordFailed}};
    for (const auto& c : cases) {
        RecordingMessageBoxes boxes;
        const RecListPtr list = ListOfLengths({10, 20, 30});
        ShortSink sink(c.limit);
        EXPECT_EQ(EncodePdbFile(sink, "demo", kSmallAppIcons.typeCode, *list, 0), c.status)
            << c.limit;
        // The encoder reports by its status alone and shows no message box itself.
        EXPECT_TRUE(boxes.shown.empty()) << c.limit;
    }
}

// The list every front end shows of a pack's problems: a line each up to the limit, then how
// many more there are, never an empty line.
TEST(ProblemListTextTest, ListsTheFirstProblemsAndCountsTheRest) {
    // Offsets go up in tens and each rule carries its index, so a line that is skipped, repeated
    // or out of order changes the text.
    const auto problems = [](std::size_t count) {
        std::vector<PackProblem> list;
        for (std::size_t i = 0; i < count; ++i)
            list.push_back({i * 10, "rule " + std::to_string(i)});
        return list;
    };
    struct Case {
        std::size_t count;
        std::string text;
    };
    // Five lines are the limit: five problems get no closing count, six get "and 1 more" and nine
    // "and 4 more". No line break ends the text, and no problems give an empty one.
    const Case cases[] = {
        {0, ""},
        {1, "offset 0: rule 0"},
        {5,
         "offset 0: rule 0\noffset 10: rule 1\noffset 20: rule 2\noffset 30: rule 3\n"
         "offset 40: rule 4"},
        {6,
         "offset 0: rule 0\noffset 10: rule 1\noffset 20: rule 2\noffset 30: rule 3\n"
         "offset 40: rule 4\nand 1 more"},
        {9,
         "offset 0: rule 0\noffset 10: rule 1\noffset 20: rule 2\noffset 30: rule 3\n"
         "offset 40: rule 4\nand 4 more"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProblemListText(problems(c.count)), c.text) << c.count;
}

}  // namespace
}  // namespace sigil
