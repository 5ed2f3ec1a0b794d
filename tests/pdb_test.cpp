#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "ByteOrder.h"
#include "FakePixelSource.h"
#include "Generator.h"
#include "Pdb_header.h"
#include "Pdb_record.h"

namespace sigil {
namespace {

using testing::Error;
using testing::RecordingMessageBoxes;

std::time_t UnixEpoch() { return 0; }
std::time_t FixedMoment() { return 1'700'000'000; }  // 2023-11-14 22:13:20 UTC

std::string NameField(std::string_view name) {
    std::array<std::uint8_t, kDbNameBytes> field;
    field.fill(0xAA);
    CopyDbName(field, name);
    EXPECT_EQ(field[31], 0) << "the field always ends in zero";
    return {field.begin(), field.end()};
}

std::string Padded(std::string_view name) {
    std::string field(name);
    field.resize(kDbNameBytes, '\0');
    return field;
}

TEST(CopyDbNameTest, QuoteAndLengthRules) {
    const std::string longName(40, 'x');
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
    EXPECT_EQ(Utf8ToWindows1252("Beach"), "Beach");
    EXPECT_EQ(Utf8ToWindows1252("Caf\xC3\xA9"), "Caf\xE9");
    EXPECT_EQ(Utf8ToWindows1252("\xE2\x82\xAC 5"), "\x80 5");   // euro sign
    EXPECT_EQ(Utf8ToWindows1252("\xC5\x92uvre"), "\x8Cuvre");   // OE ligature
    EXPECT_EQ(Utf8ToWindows1252("\xE6\x97\xA5\xE6\x9C\xAC"), "__");  // no Latin form
    EXPECT_EQ(Utf8ToWindows1252("\xF0\x9F\x99\x82!"), "_!");
    EXPECT_EQ(Utf8ToWindows1252("a\xFF" "b\xC3"), "a_b_");            // not UTF-8
    EXPECT_EQ(Utf8ToWindows1252("\xC2\x81"), "_");                   // a hole in the code page
}

TEST(PdbHeaderTest, FieldsOfALargeAppPack) {
    const PdbHeaderBytes header = BuildPdbHeader("Beach", kLargeAppIcons.typeCode, 15, 0x7C25B080);
    PdbHeaderBytes expected{};
    std::memcpy(expected.data(), "Beach", 5);
    const std::uint8_t fields[] = {0, 8, 0, 1, 0x7C, 0x25, 0xB0, 0x80};
    std::memcpy(&expected[32], fields, sizeof fields);
    std::memcpy(&expected[60], "\x51\x76\x61\x69", 4);
    std::memcpy(&expected[64], "\x6F\x62\x35\x30", 4);
    expected[77] = 15;
    EXPECT_EQ(header, expected);
}

TEST(PdbHeaderTest, CreationDateComesFromTheCalendarClock) {
    {
        ScopedCalendarClock clock(&UnixEpoch);
        EXPECT_EQ(PalmTimeNow(), 2082844800u);
    }
    ScopedCalendarClock clock(&FixedMoment);
    EXPECT_EQ(PalmTimeNow(), 1'700'000'000u + 2082844800u);
    std::ostringstream out;
    ASSERT_TRUE(WritePdbHeader(out, "x", kCategoryIcons.typeCode, 0));
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), kPdbHeaderBytes);
    EXPECT_EQ(LoadBE32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 36),
              1'700'000'000u + 2082844800u);
}

TEST(PdbHeaderTest, SwapsGiveBigEndianBytes) {
    const std::uint16_t word = SwapWord(0x1234);
    const std::uint32_t lng = SwapLong(0x12345678);
    std::uint8_t bytes[6];
    std::memcpy(bytes, &word, 2);
    std::memcpy(bytes + 2, &lng, 4);
    const std::uint8_t expected[] = {0x12, 0x34, 0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(std::memcmp(bytes, expected, 6), 0);
}

RecListPtr ListOfLengths(std::initializer_list<std::uint32_t> lengths) {
    RecListPtr list = NewRecList();
    std::uint8_t fill = 1;
    for (std::uint32_t length : lengths) {
        RecordBlock block = AllocateRecordBlock(length);
        std::memset(block.get(), fill++, length);
        AddRecord(*list, length, std::move(block));
    }
    return list;
}

TEST(WritePdbFileTest, EntriesPointAtRecordsWrittenBackToBack) {
    RecordingMessageBoxes boxes;
    const RecListPtr list = ListOfLengths({10, 20, 30});
    std::ostringstream out;
    ASSERT_TRUE(WritePdbFile(out, "demo", kSmallAppIcons.typeCode, *list));
    const std::string file = out.str();
    const auto* b = reinterpret_cast<const std::uint8_t*>(file.data());
    ASSERT_EQ(file.size(), 78u + 24 + 60);
    EXPECT_EQ(LoadBE16(b + 76), 3);
    const std::uint32_t offsets[] = {102, 112, 132};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(LoadBE32(b + 78 + 8 * i), offsets[i]);
        EXPECT_EQ(LoadBE32(b + 78 + 8 * i + 4), 0u);
        EXPECT_EQ(b[offsets[i]], i + 1);
    }
    EXPECT_EQ(b[161], 3);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(WritePdbFileTest, EmptyListGivesAHeaderOnly) {
    const RecListPtr list = NewRecList();
    std::ostringstream out;
    ASSERT_TRUE(WritePdbFile(out, "", kLargeAppIcons.typeCode, *list));
    EXPECT_EQ(out.str().size(), 78u);
    EXPECT_EQ(out.str()[76], 0);
    EXPECT_EQ(out.str()[77], 0);
}

// Accepts the first `limit` bytes, then fails.
class ShortBuffer final : public std::stringbuf {
public:
    explicit ShortBuffer(std::size_t limit) : limit_(limit) {}

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        const auto room = static_cast<std::streamsize>(limit_ - std::min(limit_, str().size()));
        return std::stringbuf::xsputn(data, std::min(count, room));
    }

private:
    std::size_t limit_;
};

TEST(WritePdbFileTest, FirstFailingPartShowsItsOwnMessageAndStops) {
    const struct {
        std::size_t limit;
        std::string_view message;
    } cases[] = {{0, text::kCannotWriteHeader},
                 {77, text::kCannotWriteHeader},
                 {78, text::kCannotWriteEntry},
                 {93, text::kCannotWriteEntry},
                 {102, text::kCannotWriteRecord},
                 {161, text::kCannotWriteRecord}};
    for (const auto& c : cases) {
        RecordingMessageBoxes boxes;
        const RecListPtr list = ListOfLengths({10, 20, 30});
        ShortBuffer buffer(c.limit);
        std::ostream out(&buffer);
        EXPECT_FALSE(WritePdbFile(out, "demo", kSmallAppIcons.typeCode, *list)) << c.limit;
        EXPECT_EQ(boxes.shown, std::vector{Error(c.message)}) << c.limit;
    }
}

}  // namespace
}  // namespace sigil
