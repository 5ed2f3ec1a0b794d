/*
 * Drives the sigilwork-pack command line and checks its exit status, its exact messages and the
 * files it leaves or does not leave behind. Tool runs the commands inside this process and hands
 * back a ToolRun, while the ToolProcessTest fixture starts the real binaries, where displays,
 * environment and the output of decoder libraries matter. A typical test writes pictures to a
 * scratch folder, builds a pack from them, then reads it back with inspect, extract, preview or
 * ReadIconPack and compares text, pixels or bytes. The runs of one test share files on disk, so a
 * pack must be built before a later run can name it. Tests that damage packs depend on the fixed
 * layout: a 78-byte header and fifteen 8-byte entries put the first record at 78 + 15 * 8 = 198.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "BmpFixtures.h"
#include "Bmpresource.h"
#include "ByteOrder.h"
#include "FakePixelSource.h"
#include "Generator.h"
#include "IconSlotSet.h"
#include "PackFiles.h"
#include "PackTool.h"
#include "Pack_kinds.h"
#include "Pdb_header.h"
#include "Pdb_reader.h"
#include "PictureFixtures.h"
#include "Pictures.h"

namespace sigil {
namespace {

using testing::ReadFileBytes;
using testing::SampleColour;
using testing::SlotFiles;

// Holds what one run gave back, whether Tool ran it in this process or ToolProcessTest::Run
// started it as a child.
struct ToolRun {
    // One of the kExit values or the child's exit code; Run puts -1 here when the child did not
    // exit normally, which matches no expected status.
    int status;
    std::string out, err;
};

// Collects both streams in strings so tests can compare them whole. The arguments leave out the
// program's name and begin with the command. A null terminal stands for a run with nobody to ask,
// so a build with pictures missing has to be refused unless --yes is given.
ToolRun Tool(std::vector<std::string> args, std::istream* terminal = nullptr) {
    std::ostringstream out, err;
    const int status = RunPackTool(args, out, err, terminal);
    return {status, out.str(), err.str()};
}

// 5-6-5 and back, as a pack holds a colour and extract gives it out.
TColor Rounded(TColor colour) { return RGB565ToColor(ColorToRGB565(colour)); }

std::string Str(const QString& text) { return text.toStdString(); }

// Takes its kind from the instantiation below, so a kind added to that list gets the whole round
// trip without more code.
class RoundTripTest : public ::testing::TestWithParam<PackKind> {};

// Gives all thirty pictures, so the build needs no --yes. The pixels extract gives back are then
// compared with the same SampleColour formula the pictures were made from, which catches slots or
// densities that change places.
TEST_P(RoundTripTest, BuildInspectAndExtractGiveBackThePictures) {
    const PackKind kind = GetParam();
    SlotFiles files(kind);
    const QStringList high = files.WriteAll(Resolution::High, 15);
    QDir().mkpath(files.OutputPath("low"));
    QStringList low;
    // The files are named 1.bmp to 15.bmp. In plain text order 10.bmp would come before 2.bmp and
    // land in the wrong slot, which the pixel comparison at the end would show.
    for (int slot = 0; slot < 15; ++slot) {
        low << files.Write(QString("low/%1.bmp").arg(slot + 1), slot, Resolution::Low);
    }
    // Mixes the spellings an option may have: a value in the next word, one after "=", and
    // lower-case hex digits. One numbered --transparent stands before --transparent-all and one
    // after it, so a slot's own colour must win whatever the order.
    std::vector<std::string> args = {"build",
                                     "--kind",
                                     std::string(kind.name),
                                     "-o",
                                     Str(files.OutputPath("Beach.txt")),
                                     "--low-dir",
                                     Str(files.OutputPath("low")),
                                     "--transparent",
                                     "3=#FF00FF",
                                     "--transparent-all=#102030",
                                     "--transparent",
                                     "9=#00ff00"};
    for (const QString& path : high) args.insert(args.end(), {"--high", Str(path)});
    const ToolRun built = Tool(args);
    // Everything after this reads the pack, so a failed build ends the test here with the tool's
    // own words.
    ASSERT_EQ(built.status, kExitWritten) << built.err;
    // The output was given as Beach.txt but the pack is Beach.pdb: the .txt ending gives way to
    // the pack's own. The database name checked below is likewise plain Beach.
    EXPECT_EQ(built.out, "Icon pack was successfully generated\nWrote a pack of " +
                             std::string(kind.description) + " to " +
                             Str(files.OutputPath("Beach.pdb")) + "\n");

    const std::string pack = Str(files.OutputPath("Beach.pdb"));
    const ToolRun inspected = Tool({"inspect", pack});
    EXPECT_NE(inspected.out.find("Kind:          " + std::string(kind.description)),
              std::string::npos);
    EXPECT_EQ(inspected.status, kExitWritten) << inspected.out;
    EXPECT_NE(inspected.out.find("Database name: Beach\n"), std::string::npos);
    EXPECT_NE(inspected.out.find("Records:       15\n"), std::string::npos);
    // Slot 3 keeps #FF00FF and slot 9 keeps #00FF00, shown in capitals though typed in small
    // letters; #102030 must still appear for the slots that only --transparent-all covers.
    EXPECT_NE(inspected.out.find("on, #FF00FF"), std::string::npos);
    EXPECT_NE(inspected.out.find("on, #00FF00"), std::string::npos);
    EXPECT_NE(inspected.out.find("on, #102030"), std::string::npos);
    EXPECT_NE(inspected.out.find("No problems found."), std::string::npos);

    const ToolRun extracted = Tool({"extract", pack, Str(files.OutputPath("pictures"))});
    ASSERT_EQ(extracted.status, kExitWritten) << extracted.err;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        for (const bool isHigh : {true, false}) {
            // The slot number is padded to two digits from one-based numbers, so slot 0 of the
            // loop reads slot01-high.png and slot01-low.png.
            const QImage image(files.OutputPath(QString("pictures/slot%1-%2.png")
                                                    .arg(slot + 1, 2, 10, QChar('0'))
                                                    .arg(isHigh ? "high" : "low")));
            // An image that failed to load has width 0, so this also stops the test before the
            // pixel loop could pass by having nothing to compare.
            ASSERT_EQ(image.width(), isHigh ? kind.width : kind.lowWidth());
            ASSERT_EQ(image.height(), isHigh ? kind.height : kind.lowHeight());
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    // The source colour goes through 5-6-5 first, because the pack keeps only 16
                    // bits a pixel and an exact comparison with the 24-bit sample would fail.
                    ASSERT_EQ(ToTColor(pixel), Rounded(SampleColour(slot, isHigh, x, y)));
                    ASSERT_EQ(qAlpha(pixel), 255) << "no sample pixel has a transparent colour";
                }
            }
        }
    }
}

// GoogleTest appends the kind's name to the test's name, which needs names that are unique and
// made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Kinds, RoundTripTest,
                         ::testing::Values(kLargeAppIcons, kSmallAppIcons, kCategoryIcons),
                         [](const auto& info) { return std::string(info.param.name); });

// Only pixels of the slot's own transparent colour may lose their alpha, and only in the slot it
// was set for.
TEST(PackToolTest, ExtractMakesTheTransparentColourTransparent) {
    SlotFiles files(kCategoryIcons);
    const QString red = files.OutputPath("red.bmp");
    // The left nine columns are red and the right nine blue. TColor keeps red in its lowest byte,
    // so 0x000000FF here is the colour the command line calls #FF0000.
    testing::WriteFile(red, testing::MakeBmp({18, 18, 24, false}, [](int x, int) {
                           return x < 9 ? TColor{0x000000FF} : TColor{0x00FF0000};
                       }));
    const std::string pack = Str(files.OutputPath("t"));
    ASSERT_EQ(Tool({"build", "--kind", "category", "-o", pack, "--high", Str(red), "--yes",
                    "--transparent", "1=#FF0000"})
                  .status,
              kExitWritten);
    ASSERT_EQ(Tool({"extract", pack + ".pdb", Str(files.OutputPath("x"))}).status, kExitWritten);
    const QImage high(files.OutputPath("x/slot01-high.png"));
    // Pixel (0, 0) is red and becomes clear, (17, 0) is blue and stays opaque. Slot 2 had no
    // picture and no transparent colour, so its filled-in picture must be opaque as well.
    EXPECT_EQ(qAlpha(high.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(high.pixel(17, 0)), 255);
    EXPECT_EQ(qAlpha(QImage(files.OutputPath("x/slot02-high.png")).pixel(0, 0)), 255);
}

// A sound large app pack, for damaging.
std::vector<std::uint8_t> SoundPack(const SlotFiles& files) {
    const std::string path = Str(files.OutputPath("sound"));
    // EXPECT rather than ASSERT, since GoogleTest's fatal assertions can stand only in functions
    // that return void. With --yes and no pictures the missing ones are filled in, which keeps the
    // fixture free of picture files.
    EXPECT_EQ(Tool({"build", "--kind", "large", "-o", path, "--yes"}).status, kExitWritten);
    return ReadFileBytes(path + ".pdb");
}

std::time_t FixedMoment() { return 1'700'000'000; }  // 2023-11-14 22:13:20 UTC

TEST(PackToolTest, InspectShowsTheCreationDateInUtc) {
    SlotFiles files(kCategoryIcons);
    const std::string pack = Str(files.OutputPath("dated"));
    {
        // The fixed clock covers the build alone: the inspect after this block must take the date
        // from the file, not from the clock.
        ScopedCalendarClock clock(&FixedMoment);
        ASSERT_EQ(Tool({"build", "--kind", "category", "-o", pack, "--yes"}).status, kExitWritten);
    }
    const ToolRun inspected = Tool({"inspect", pack + ".pdb"});
    EXPECT_NE(inspected.out.find("Created:       2023-11-14 22:13:20 UTC\n"), std::string::npos)
        << inspected.out;
}

// The same file is named twice, with and without "--", to show that only the separator lets a
// positional name begin with a dash.
TEST(PackToolTest, DoubleDashEndsTheOptionsAndColoursTakeNames) {
    SlotFiles files(kCategoryIcons);
    QDir().mkpath(files.OutputPath("in"));
    const std::string dashed = Str(files.OutputPath("in/-pack"));
    const QString previousDirectory = QDir::currentPath();
    // The name has to be relative: with a folder in front it would begin with "/" and not with
    // "-". The working directory belongs to the whole process, so it is set back at the end.
    QDir::setCurrent(files.OutputPath("in"));
    ASSERT_EQ(Tool({"build", "--kind", "category", "--yes", "--transparent", "2=magenta",
                    "--output=-pack"})
                  .status,
              kExitWritten);
    // Finding #FF00FF here also shows that the colour name magenta was understood by the build.
    const ToolRun inspected = Tool({"inspect", "--", "-pack.pdb"});
    EXPECT_EQ(inspected.status, kExitWritten) << inspected.err;
    EXPECT_NE(inspected.out.find("on, #FF00FF"), std::string::npos);
    const ToolRun undashed = Tool({"inspect", "-pack.pdb"});
    EXPECT_EQ(undashed.status, kExitUsage) << "an option without --";
    EXPECT_EQ(undashed.err,
              "sigilwork-pack: unknown option -pack.pdb; a file whose name begins with - goes "
              "after --\nTry 'sigilwork-pack inspect --help' for more.\n");
    // Looks for the file by its full path, which proves that --output=-pack was taken as a name in
    // the current folder.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dashed + ".pdb")));
    QDir::setCurrent(previousDirectory);
}

// build names every file by an option, whose value is the word after it even when that begins
// with "-"; "--" in its place, or words after "--", are told as the slips they are.
TEST(PackToolTest, BuildTakesOptionValuesThatBeginWithADash) {
    SlotFiles files(kCategoryIcons);
    QDir().mkpath(files.OutputPath("in"));
    files.Write("in/-dash.bmp", 0, Resolution::High);
    files.Write("in/-low.bmp", 0, Resolution::Low);
    const QString previousDirectory = QDir::currentPath();
    QDir::setCurrent(files.OutputPath("in"));
    const std::vector<std::string> kind = {"build", "--kind", "category", "--yes"};
    // Puts the common words in front of a test's own, so "build" stays first as the command and
    // each row lists only what differs.
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), kind.begin(), kind.end());
        return Tool(more);
    };
    // The rows cover the separate, "=" and attached forms of an option, and a dash that comes only
    // after the slot number, as in 1=-low.bmp.
    const struct {
        std::vector<std::string> args;
        const char* pack;
    } built[] = {
        {{"-o", "-pack", "--high", "-dash.bmp", "--low", "1=-low.bmp"}, "-pack.pdb"},
        {{"--output", "-second", "--high=-dash.bmp"}, "-second.pdb"},
        {{"-o-third", "--high", "2=-dash.bmp"}, "-third.pdb"},
    };
    for (const auto& test : built) {
        const ToolRun run = with(test.args);
        // A picture that cannot be read fails the build, so each was found by its name.
        EXPECT_EQ(run.status, kExitWritten) << test.pack << ": " << run.err;
        EXPECT_TRUE(QFileInfo::exists(test.pack));
    }
    // The first two rows put "--" where a value belongs, the third puts options after it and the
    // last has a word with no option. The whole of standard error is compared, so a second
    // complaint would fail the row too.
    const struct {
        std::vector<std::string> args;
        std::string said;
    } refused[] = {
        {{"-o", "p", "--high", "--", "-dash.bmp"},
         "--high takes the next word as its FILE, even one that begins with -, and -- is none"},
        {{"-o", "--", "p"},
         "-o takes the next word as its OUTPUT, even one that begins with -, and -- is none"},
        {{"-o", "p", "--", "--high", "-dash.bmp"},
         "--high after --: build takes options only, and an option's value is the word after "
         "it, even one that begins with -"},
        {{"-o", "p", "stray"}, "stray: build takes options only"},
    };
    for (const auto& test : refused) {
        const ToolRun run = with(test.args);
        EXPECT_EQ(run.status, kExitUsage) << test.said;
        EXPECT_EQ(run.err, "sigilwork-pack: " + test.said +
                               "\nTry 'sigilwork-pack build --help' for more.\n");
    }
    // Three of the refused rows name p as their output, so a pack here would mean that something
    // was written before the arguments had been judged.
    EXPECT_FALSE(QFileInfo::exists("p.pdb"));
    QDir::setCurrent(previousDirectory);
}

TEST(PackToolTest, DamagedPacksAreReportedWithTheirProblem) {
    SlotFiles files(kLargeAppIcons);
    // One good pack is the source for each damaged copy, so what inspect reports comes from the
    // bytes a row changed and from nothing else.
    const std::vector<std::uint8_t> sound = SoundPack(files);
    // 198 bytes of header and list plus 15 records of 4904 bytes make 73758. The offsets in the
    // table below hold only for this size.
    ASSERT_EQ(sound.size(), 73758u);
    // Keeps the first `size` bytes, which must be no more than the sound pack has.
    const auto truncated = [&](std::size_t size) {
        return std::vector<std::uint8_t>(sound.begin(), sound.begin() + size);
    };
    // Overwrites bytes in a copy without changing its length. The offset counts from the start of
    // the file and the new bytes must fit inside it: std::copy does not grow the vector.
    const auto changed = [&](std::size_t offset, std::vector<std::uint8_t> bytes) {
        std::vector<std::uint8_t> copy = sound;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + offset);
        return copy;
    };
    // In a large record the low bitmap takes 24 + 22 * 22 * 2 = 992 bytes, the separator 16, and
    // the high bitmap begins at 1008. So 198 + 1008 + 6 = 1212 is six bytes into slot 1's high
    // bitmap, and the next record starts 4904 after the first. Each problem is searched for as a
    // part of the output; a row that begins with "1 problem:" also demands that nothing else is
    // reported.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* problem;
    } cases[] = {
        {"empty", {}, "offset 0: the file is 0 bytes long"},
        {"half a header", truncated(40), "shorter than the 78-byte database header"},
        {"header only", truncated(78), "offset 78: the record list of 15 entries ends at 198"},
        {"cut in a record", truncated(5000),
         "offset 78: record 1 ends at 5102, past the end of the file (5000 bytes); so do the "
         "records after it\n"},
        {"one byte short", truncated(73757),
         "offset 190: record 15 ends at 73758, past the end of the file (73757 bytes)\n"},
        {"fourteen records", changed(76, {0, 14}), "number of records is 14"},
        {"gap before the first record", changed(78, {0, 0, 0, 200}),
         "record 1 starts at 200, expected 198"},
        {"record offset moved", changed(78 + 8 * 3, {0, 0, 0x3B, 0x80}),
         "1 problem:\n  offset 102: record 4 starts at 15232, expected 14910 for large app icons"},
        {"wrong separator", changed(198 + 992 + 8, {0x00}), "slot 1: separator pixel size is 0"},
        {"separator's last byte", changed(198 + 992 + 15, {0x01}),
         "offset 1205: slot 1: separator should be zero but holds 0x1"},
        {"high-density flags", changed(198 + 1008 + 6, {0x24, 0x00}),
         "offset 1212: slot 1: high-density flags (as the low-density ones) is 9216"},
        {"next bitmap offset", changed(198 + 1008 + 20, {0, 0, 0, 4}),
         "offset 1226: slot 1: next bitmap offset is 4"},
        {"wrong flags", changed(198 + 4904 + 6, {0x20, 0x00}), "slot 2: low-density flags"},
        {"wrong transparent value", changed(198 + 992 + 16 + 18, {0x12}),
         "slot 1: transparent value"},
        {"wrong kind for the sizes", changed(60, {'Q', 'v', 'c', 'i'}),
         "the records are 4904 bytes long, expected 876 for category icons"},
        {"unknown type", changed(60, {'a', 'b', 'c', 'd'}), "type \"abcd\" is no icon pack kind"},
        {"creator", changed(64, {'x'}), "creator \"xb50\""},
        {"entry attributes", changed(78 + 8 + 4, {0x40}), "record 2 entry's attributes"},
        {"compression", changed(198 + 13, {1}), "slot 1: transparent index, compression"},
        // Another tool's opaque slot with a colour of its own, in both places a record holds it.
        {"opaque slot not white",
         [&] {
             // The colour is held twice: as three bytes at 198 + 21 = 219, and as a 5-6-5 value in
             // the high bitmap's header. Both must change together, or the two would disagree and
             // a second problem would be reported.
             std::vector<std::uint8_t> red = changed(198 + 21, {0xFF, 0x00, 0x00});
             // Red 255 becomes 31 in five bits, and 31 << 11 is 0xF800, stored in a four-byte
             // big-endian field.
             StoreBE32(red, 198 + 992 + 16 + 16, 0xF800);
             return red;
         }(),
         "1 problem:\n  offset 219: slot 1 is opaque but its colour is #FF0000, not white\n"},
        {"longer than any pack",
         [&] {
             std::vector<std::uint8_t> big = sound;
             // 200000 - 73758 = 126242 extra bytes, the number the message must give.
             big.resize(200000, 0);
             return big;
         }(),
         "1 problem:\n  offset 73758: the file goes on for 126242 bytes after its last record"},
        // A record list longer than what is read of the file, not than the file.
        {"65535 records",
         [&] {
             // The count becomes 65535, whose list would end at 78 + 65535 * 8 = 524358.
             std::vector<std::uint8_t> many = changed(76, {0xFF, 0xFF});
             // The file is made longer than 524358 bytes, so the list fits in the file and the
             // message has to speak of the bytes read instead.
             many.resize(529264, 0);
             return many;
         }(),
         "the record list of 65535 entries ends at 524358, past the 73758 bytes read of the file "
         "(529264 bytes), as many as any pack holds"},
    };
    for (const auto& c : cases) {
        const QString path = files.OutputPath(QString("damaged-%1.pdb").arg(c.name));
        testing::WriteFileBytes(Str(path), c.bytes);
        const ToolRun inspected = Tool({"inspect", Str(path)});
        // A damaged pack is a failure and not bad usage, even for an empty file.
        EXPECT_EQ(inspected.status, kExitFailed) << c.name;
        EXPECT_NE(inspected.out.find(c.problem), std::string::npos) << c.name << "\n"
                                                                    << inspected.out;
        EXPECT_NE(inspected.out.find("problem"), std::string::npos) << c.name;
        // Extract has to refuse the same bytes. All the rows share one target folder, so the check
        // after the loop covers every one of them.
        EXPECT_EQ(Tool({"extract", Str(path), Str(files.OutputPath("never"))}).status, kExitFailed);
    }
    EXPECT_FALSE(QDir(files.OutputPath("never")).exists());

    // The two filler bytes of a small app record.
    const std::string small = Str(files.OutputPath("small"));
    // A large record has no filler, since its 968 bytes of low pixels already end on a multiple of
    // four; a small one does, so it needs a pack of its own.
    ASSERT_EQ(Tool({"build", "--kind", "small", "-o", small, "--yes"}).status, kExitWritten);
    std::vector<std::uint8_t> bytes = ReadFileBytes(small + ".pdb");
    // The low bitmap is 24 bytes of header and 15 * 9 * 2 = 270 of pixels, 294 in all, and two
    // filler bytes bring it to 296. This sets the second one, at 198 + 295 = 493.
    bytes[198 + 24 + 270 + 1] = 0x01;
    testing::WriteFileBytes(small + ".pdb", bytes);
    const ToolRun inspected = Tool({"inspect", small + ".pdb"});
    EXPECT_EQ(inspected.status, kExitFailed);
    EXPECT_NE(inspected.out.find("offset 493: slot 1: alignment filler"), std::string::npos)
        << inspected.out;
}

// A picture or a folder of them that is not there is a file that cannot be read, as the manual
// has it: exit 1, with the name as it was given, and no usage text.
TEST(PackToolTest, MissingPicturesAndFoldersExitWithOne) {
    SlotFiles files(kLargeAppIcons);
    const std::string out = Str(files.OutputPath("pack"));
    const std::string none = Str(files.OutputPath("none"));
    const std::string bmp = Str(files.Write("a.bmp", 0, Resolution::High));
    // The rows are a missing file, a missing folder, a file where a folder belongs, and a device
    // that would never end if it were read.
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--high", none + ".png"}, "\"" + none + ".png\": the file does not exist"},
        {{"--high-dir", none}, "directory " + none + " does not exist"},
        {{"--low-dir", bmp}, bmp + " is not a directory"},
        {{"--high", "/dev/zero"}, "\"/dev/zero\": it is not a regular file"},
    };
    for (const auto& c : cases) {
        // --yes is always given, so absent slots cannot be what fails the run; only the path under
        // test can.
        std::vector<std::string> args = {"build", "--kind", "large", "-o", out, "--yes"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = Tool(args);
        EXPECT_EQ(run.status, kExitFailed) << c.said;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // Tells a failure from bad usage in the text as well as in the status.
        EXPECT_EQ(run.err.find("Usage:"), std::string::npos) << run.err;
    }
}

// Two tables: the first checks the shape that all usage errors share, the second the exact words
// for some of them.
TEST(PackToolTest, UsageErrorsExitWithTwo) {
    SlotFiles files(kLargeAppIcons);
    const std::string out = Str(files.OutputPath("pack"));
    const std::string bmp = Str(files.Write("a.bmp", 0, Resolution::High));
    // One more --low than there are slots. The same file serves sixteen times because only the
    // count matters here.
    std::vector<std::string> sixteen = {"build", "--kind", "large", "-o", out};
    for (int i = 0; i < 16; ++i) sixteen.insert(sixteen.end(), {"--low", bmp});
    // A folder of one picture too many: refused before any is given a slot.
    SlotFiles folderOfSixteen(kLargeAppIcons);
    folderOfSixteen.WriteAll(Resolution::High, 16);
    const std::string sixteenDir = Str(folderOfSixteen.OutputPath(""));
    // Covers missing and unknown commands, options missing, repeated, in conflict or out of range,
    // too many pictures, and names holding the lone byte E9, which is not valid UTF-8.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"build", "--kind", "large"},
        {"build", "-o", out},
        {"build", "--kind", "huge", "-o", out},
        {"build", "--kind", "large", "-o", out, "--transparent-all", "#12345"},
        {"build", "--kind", "large", "-o", out, "--transparent", "3=nocolour"},
        {"build", "--kind", "large", "-o", out, "stray"},
        {"build", "--kind", "large", "-o", out, "--transparent", "16=#FFFFFF"},
        {"build", "--kind", "large", "-o", out, "--transparent", "0=#FFFFFF"},
        {"build", "--kind", "large", "-o", out, "--transparent", "#FFFFFF"},
        {"build", "--kind", "large", "-o", out, "--high", bmp, "--high-dir", "."},
        {"build", "--kind", "large", "-o", out, "--bogus"},
        {"build", "--kind", "large", "-o"},
        sixteen,
        {"build", "--kind", "large", "-o", out, "--high-dir", sixteenDir},
        {"inspect"},
        {"inspect", "a", "b"},
        {"extract", "a"},
        {"extract", "--forcefully", "a", "b"},
        {"build", "--kind", "large", "--kind", "small", "-o", out},
        {"build", "--kind", "large", "-o", out, "--output", out + "2"},
        {"build", "--kind", "large", "-o", out, "--high", "caf\xE9.bmp"},
        {"inspect", "caf\xE9.pdb"},
    };
    for (const auto& args : cases) {
        const ToolRun run = Tool(args);
        std::string line;
        // Joins the arguments into a label, since the rows have no names of their own.
        for (const auto& arg : args) line += arg + " ";
        EXPECT_EQ(run.status, kExitUsage) << line;
        // One line of what is wrong, and where to read more: not the whole help.
        const bool command =
            !args.empty() && (args[0] == "build" || args[0] == "inspect" || args[0] == "extract");
        // A known command points to its own help. With no command or an unknown one such as
        // frobnicate, the pointer names the general help instead.
        const std::string pointer =
            "\nTry 'sigilwork-pack " + (command ? args[0] + " " : "") + "--help' for more.\n";
        // A search from the end that may only match at position 0 is a test for a prefix. The next
        // check counts two line ends: one for the message and one for the pointer.
        EXPECT_EQ(run.err.rfind("sigilwork-pack: ", 0), 0u) << line << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << line << run.err;
        EXPECT_TRUE(run.err.ends_with(pointer)) << line << run.err;
    }
    // The option as it was typed.
    const struct {
        std::vector<std::string> args;
        const char* said;
    } named[] = {
        {{"build", "--kind", "large", "-o", out, "--bogus"}, "unknown option --bogus"},
        {{"build", "--kind", "large", "-o", out, "--bogus=3"}, "unknown option --bogus"},
        {{"build", "--kind", "large", "-o", out, "-x"}, "unknown option -x"},
        {{"build", "--kind", "large", "-o", out, "-hx"}, "unknown option -hx"},
        {{"build", "--kind", "large", "-o", out, "--yes=1"}, "--yes takes no value"},
        {{"build", "--kind", "large", "-o", out, "--high"}, "--high needs its FILE"},
        {{"build", "--kind", "large", "-o"}, "-o needs its OUTPUT"},
        {{"extract", "--forcefully", "a", "b"}, "unknown option --forcefully"},
        {{"frobnicate"}, "unknown command frobnicate"},
    };
    for (const auto& test : named) {
        const ToolRun run = Tool(test.args);
        EXPECT_EQ(run.status, kExitUsage) << test.said;
        // Compares the first line whole, so --bogus=3 must be reported as --bogus without its
        // value, and -hx must not be taken for -h.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
                  "sigilwork-pack: " + std::string(test.said));
    }
    // Almost all the rows above name this output, so one look at the end shows that no refused
    // build wrote it.
    EXPECT_FALSE(QFileInfo::exists(files.OutputPath("pack.pdb")));
    EXPECT_EQ(Tool({"--version"}).out, "sigilwork-pack " SIGILWORK_VERSION "\n");
    // Help that was asked for goes to standard output with status 0, unlike the pointer after a
    // usage error.
    for (const char* command : {"build", "inspect", "extract"}) {
        const ToolRun help = Tool({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(std::string("sigilwork-pack ") + command), std::string::npos);
    }
}

TEST(PackToolTest, MissingPicturesNeedAYesOrAnAnswer) {
    SlotFiles files(kSmallAppIcons);
    const std::string out = Str(files.OutputPath("partial"));
    const std::string high = Str(files.Write("h.bmp", 0, Resolution::High));
    const std::vector<std::string> args = {"build", "--kind", "small", "-o", out, "--high", high};

    // No terminal and no --yes: the question is still shown, but counts as answered with no.
    const ToolRun refused = Tool(args);
    EXPECT_EQ(refused.status, kExitFailed);
    EXPECT_NE(refused.err.find("Some of large icons is undefined. Process anyway?"),
              std::string::npos);
    EXPECT_EQ(refused.err.find("small icons"), std::string::npos) << "the second is not asked";
    // Both questions get the same answer.
    const struct {
        // Only y and yes agree, with Y standing for capitals; an empty line, or a longer word that
        // merely begins with yes, refuses.
        const char* answer;
        int status;
    } answers[] = {{"n", kExitFailed},    {"", kExitFailed},   {"no", kExitFailed},
                   {"yess", kExitFailed}, {"y", kExitWritten}, {"Y", kExitWritten},
                   {"yes", kExitWritten}};
    for (const auto& a : answers) {
        // The pack of an earlier round is removed first, otherwise its presence would say nothing
        // about this answer.
        QFile::remove(files.OutputPath("partial.pdb"));
        // Two lines, because high and low pictures are both incomplete here and each is asked
        // about separately.
        std::istringstream terminal(std::string(a.answer) + "\n" + a.answer + "\n");
        EXPECT_EQ(Tool(args, &terminal).status, a.status) << '"' << a.answer << '"';
        EXPECT_EQ(QFileInfo::exists(files.OutputPath("partial.pdb")), a.status == kExitWritten)
            << '"' << a.answer << '"';
    }
    std::vector<std::string> withYes = args;
    withYes.push_back("--yes");
    EXPECT_EQ(Tool(withYes).status, kExitWritten);

    const std::vector<std::uint8_t> bytes = ReadFileBytes(out + ".pdb");
    const PackContents pack = ReadIconPack(bytes);
    ASSERT_TRUE(pack.ok());
    ASSERT_EQ(pack.iconSlots.size(), 15u);
    // The one picture given must be in slot 1, in the 5-6-5 form the pack stores.
    EXPECT_EQ(pack.iconSlots[0].high.pixels[0], ColorToRGB565(SampleColour(0, true, 0, 0)));
    // No low picture was given for any slot and a high one only for slot 1, so all the others must
    // be pure white, 0xFFFF. Slot numbers count from 1 here, while the vector's index counts from
    // 0.
    for (const PackSlot& slot : pack.iconSlots) {
        for (std::uint16_t pixel : slot.low.pixels) ASSERT_EQ(pixel, 0xFFFF);
        if (slot.number > 1) {
            for (std::uint16_t pixel : slot.high.pixels) ASSERT_EQ(pixel, 0xFFFF);
        }
    }
}

// --yes agrees to pictures that are absent, not to one that was named and cannot be read.
TEST(PackToolTest, UnreadablePictureStopsTheBuild) {
    SlotFiles files(kCategoryIcons);
    const ToolRun run = Tool({"build", "--kind", "category", "-o", Str(files.OutputPath("p")),
                              "--high", Str(files.Junk("junk.bmp")), "--yes"});
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_NE(run.err.find("junk.bmp"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(files.OutputPath("p.pdb")));
}

// Builds the same pictures once by command line and once through IconSlotSet, and demands the same
// bytes, so the two ways of making a pack cannot drift apart.
TEST(PackToolTest, SamePackAsTheSlotSetGivesDateAside) {
    SlotFiles files(kLargeAppIcons);
    const QStringList high = files.WriteAll(Resolution::High, 15);
    const QStringList low = files.WriteAll(Resolution::Low, 15);
    std::vector<std::string> args = {
        "build",         "--kind",   "large", "-o", Str(files.OutputPath("cli")),
        "--transparent", "5=#336699"};
    for (int i = 0; i < 15; ++i)
        args.insert(args.end(), {"--high", Str(high[i]), "--low", Str(low[i])});
    ASSERT_EQ(Tool(args).status, kExitWritten);
    std::vector<std::uint8_t> fromCli = ReadFileBytes(Str(files.OutputPath("cli.pdb")));

    // Records the message boxes so the success notice can be checked without anybody to click it
    // away.
    testing::RecordingMessageBoxes boxes;
    IconSlotSet slotSet(kLargeAppIcons);
    PackFileService packFiles;
    slotSet.LoadAll(Resolution::High, high);
    slotSet.LoadAll(Resolution::Low, low);
    // Index 4 is the fifth slot, the command line's 5=. The colour is #336699 with its bytes
    // turned round, as TColor keeps blue highest.
    slotSet.SetTransparency(4, true, 0x00996633);
    // The second pack goes to another folder under the same base name, because the name is stored
    // inside the file and a different one would show up as a difference.
    QDir().mkpath(files.OutputPath("gui"));
    slotSet.Generate(files.OutputPath("gui/cli"), packFiles);  // the same name field
    ASSERT_EQ(boxes.shown, std::vector{testing::Information(text::kSuccess)});
    std::vector<std::uint8_t> fromSlots = ReadFileBytes(Str(files.OutputPath("gui/cli.pdb")));
    ASSERT_EQ(fromCli.size(), 73758u);
    ASSERT_EQ(fromSlots.size(), 73758u);
    // Only these four bytes are blanked, so everything else in the header must match as well.
    std::fill(fromCli.begin() + 36, fromCli.begin() + 40, 0);  // the creation date
    std::fill(fromSlots.begin() + 36, fromSlots.begin() + 40, 0);
    EXPECT_EQ(fromCli, fromSlots);
}

TEST(PackToolTest, PictureDirectoriesNameEveryEntryThatIsNoPicture) {
    SlotFiles files(kCategoryIcons);
    const std::string pack = Str(files.OutputPath("p"));
    // Reads as the tool should be used, with --yes, so that the planted entry is the only reason
    // left to fail.
    const auto build = [&](const std::string& dir) {
        return Tool({"build", "--kind", "category", "-o", pack, "--yes", "--high-dir", dir});
    };
    const struct {
        const char* name;
        // Creates the bad entry in a folder that already holds one good picture. Skipping the bad
        // one would therefore give a successful build, which is what these rows rule out.
        std::function<void(const std::string& dir)> plant;
        const char* said;
    } cases[] = {
        {"fifo", [](const std::string& dir) { mkfifo((dir + "/b.bmp").c_str(), 0644); },
         "/b.bmp\": it is not a regular file"},
        {"directory",
         [](const std::string& dir) { QDir().mkpath(QString::fromStdString(dir + "/b.bmp")); },
         "/b.bmp\": it is not a regular file"},
        {"dangling link",
         [](const std::string& dir) { symlink("nowhere.bmp", (dir + "/b.bmp").c_str()); },
         "/b.bmp\": the file does not exist"},
        {"link loop", [](const std::string& dir) { symlink("b.bmp", (dir + "/b.bmp").c_str()); },
         "/b.bmp\": the file does not exist"},
        {"name not UTF-8",
         [](const std::string& dir) { testing::WriteFileBytes(dir + "/caf\xE9.bmp", {1}); },
         "caf\\xE9.bmp in "},
    };
    // Every row gets a folder of its own, while they all share one output name that must still not
    // exist after each run.
    for (const auto& c : cases) {
        const std::string dir = Str(files.OutputPath(c.name));
        QDir().mkpath(QString::fromStdString(dir));
        testing::WriteFile(QString::fromStdString(dir + "/a.bmp"),
                           testing::MakeBmp({18, 18, 24, false}, [](int, int) { return kWhite; }));
        c.plant(dir);
        const ToolRun run = build(dir);
        EXPECT_EQ(run.status, kExitFailed) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << ": " << run.err;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pack + ".pdb"))) << c.name;
    }
}

TEST(PackToolTest, PictureDirectoryThatCannotBeReadIsNoEmptyOne) {
    namespace fs = std::filesystem;
    SlotFiles files(kCategoryIcons);
    // The scratch folder open to the plain user, the folder in it closed.
    fs::permissions(Str(files.OutputPath("")), fs::perms::owner_all | fs::perms::group_read |
                                                   fs::perms::group_exec | fs::perms::others_read |
                                                   fs::perms::others_exec);
    // Root may read a folder whatever its mode, so the check has to run as an ordinary user, and
    // that user must first be able to reach the scratch folder at all.
    if (!testing::PlainUserReaches(Str(files.OutputPath("")))) {
        GTEST_SKIP() << testing::kPlainUserShutOut;
    }
    const std::string pack = Str(files.OutputPath("p")), locked = Str(files.OutputPath("locked"));
    QDir().mkpath(QString::fromStdString(locked));
    // Taken after the folder is made and before the run, so listing it is what fails rather than
    // finding it.
    const testing::LockedPath closed(locked, fs::perms::none);
    // An unreadable folder must not pass for one without pictures: with --yes that would build a
    // pack of blanks and report success. The status and the message come back as one answer.
    EXPECT_TRUE(testing::AsPlainUser([&] {
        const ToolRun run =
            Tool({"build", "--kind", "category", "-o", pack, "--yes", "--high-dir", locked});
        return run.status == kExitFailed &&
               run.err.find("cannot read directory") != std::string::npos;
    }));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pack + ".pdb")));
}

// The byte E9 alone is é in Latin-1 but not valid UTF-8. It must be shown as the four characters
// \xE9, so that the message itself stays valid text.
TEST(PackToolTest, NamesThatAreNotUtf8AreShownEscaped) {
    const ToolRun run = Tool({"build", "--kind", "large", "-o", "caf\xE9", "--yes"});
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find("caf\\xE9 is not valid UTF-8"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\xE9'), std::string::npos);
}

TEST(PackToolTest, InspectShowsTheFilesBytesEscapedAndNoPackInOneLine) {
    SlotFiles files(kCategoryIcons);
    // A name that would retitle the terminal if it reached it as it is.
    const std::string hostile =
        Str(files.OutputPath("a\x1B]0;owned\x07"
                             "b"));
    ASSERT_EQ(Tool({"build", "--kind", "category", "-o", hostile, "--yes"}).status, kExitWritten);
    const ToolRun inspected = Tool({"inspect", hostile + ".pdb"});
    EXPECT_EQ(inspected.out.find('\x1B'), std::string::npos)
        << "no raw escape reaches the terminal";
    EXPECT_EQ(inspected.out.find('\x07'), std::string::npos);
    // The escaped form must still show the whole name, so nothing is dropped in silence.
    EXPECT_NE(inspected.out.find("Database name: a\\x1B]0;owned\\x07b\n"), std::string::npos)
        << inspected.out;

    // A bitmap is a sound file of the wrong sort. It must give one problem at offset 0 and not a
    // list of header fields read out of picture data.
    const QString bitmap = files.Write("icon.bmp", 0, Resolution::High);
    const ToolRun notAPack = Tool({"inspect", Str(bitmap)});
    EXPECT_EQ(notAPack.status, kExitFailed);
    EXPECT_NE(notAPack.out.find("1 problem:\n  offset 0: this is not an icon pack"),
              std::string::npos)
        << notAPack.out;
    EXPECT_EQ(notAPack.out.find("Database name"), std::string::npos);
}

TEST(PackToolTest, OutputThatCannotBeWrittenFailsTheCommand) {
    SlotFiles files(kCategoryIcons);
    const std::string pack = Str(files.OutputPath("p"));
    ASSERT_EQ(Tool({"build", "--kind", "category", "-o", pack, "--yes"}).status, kExitWritten);
    std::ostream lost(nullptr);  // takes nothing, as standard output on a full disk
    std::ostringstream err;
    // An ostream without a buffer fails at every write. The command itself succeeds here, so its
    // status depends wholly on the output being checked at the end.
    EXPECT_EQ(RunPackTool({"inspect", pack + ".pdb"}, lost, err, nullptr), kExitFailed);
    EXPECT_NE(err.str().find("cannot write to standard output"), std::string::npos);
}

// Goes through what may stand at a picture's place: a link or FIFO is refused even with --force, a
// regular file is replaced only with it, and a read-only one not at all.
TEST(PackToolTest, ExtractWritesOnlyNewRegularFilesInItsFolder) {
    SlotFiles files(kCategoryIcons);
    const std::string pack = Str(files.OutputPath("p"));
    ASSERT_EQ(Tool({"build", "--kind", "category", "-o", pack, "--yes"}).status, kExitWritten);
    const std::string out = Str(files.OutputPath("out"));
    const std::string elsewhere = Str(files.OutputPath("elsewhere.txt"));
    testing::WriteFileBytes(elsewhere, {'k', 'e', 'e', 'p'});
    QDir().mkpath(QString::fromStdString(out));
    // The same obstacles are set with and without --force. Both are unlinked within the round, so
    // the next one can plant them afresh.
    for (const bool force : {false, true}) {
        std::vector<std::string> args = {"extract", pack + ".pdb", out};
        if (force) args.insert(args.begin() + 1, "--force");
        // The link leads to a file outside the folder, whose contents are compared after the loop.
        // Following the link when writing would destroy them.
        symlink(elsewhere.c_str(), (out + "/slot03-low.png").c_str());
        const ToolRun linked = Tool(args);
        EXPECT_EQ(linked.status, kExitFailed);
        EXPECT_NE(linked.err.find("slot03-low.png exists and is not a regular file"),
                  std::string::npos)
            << linked.err;
        unlink((out + "/slot03-low.png").c_str());
        // Opening a FIFO for writing with no reader would block, so a refusal that came too late
        // would hang the test.
        mkfifo((out + "/slot07-high.png").c_str(), 0644);
        EXPECT_EQ(Tool(args).status, kExitFailed) << "a FIFO is refused, not opened";
        unlink((out + "/slot07-high.png").c_str());
    }
    EXPECT_EQ(ReadFileBytes(elsewhere), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    // Slots 1 and 2 come before both obstacles in number, yet no file may be there: one refused
    // place keeps back the whole set.
    EXPECT_EQ(QDir(QString::fromStdString(out)).entryList(QDir::Files).size(), 0);

    ASSERT_EQ(Tool({"extract", pack + ".pdb", out}).status, kExitWritten);
    // The pictures of the run before are now in the way, and as regular files they are the one
    // obstacle that --force lifts.
    const ToolRun again = Tool({"extract", pack + ".pdb", out});
    EXPECT_EQ(again.status, kExitFailed);
    EXPECT_NE(again.err.find("exists; --force replaces it"), std::string::npos);
    EXPECT_EQ(Tool({"extract", "--force", pack + ".pdb", out}).status, kExitWritten);
    // Even root, who may write it, replaces no picture whose owner may not.
    const std::string readOnly = out + "/slot02-high.png";
    chmod(readOnly.c_str(), 0444);
    const ToolRun locked = Tool({"extract", "--force", pack + ".pdb", out});
    EXPECT_EQ(locked.status, kExitFailed);
    // Compares the whole message, so the refusal must name the file and say that the other
    // pictures were left alone too.
    EXPECT_EQ(locked.err, "sigilwork-pack: cannot replace " + readOnly +
                              ": it is read-only; nothing was written\n");
}

using PictureFiles = std::map<std::string, std::vector<std::uint8_t>>;

// The picture files in a folder, by name.
PictureFiles PicturesIn(const std::filesystem::path& dir) {
    // A map sorts by name, so two folders compare equal whatever order the directory lists them
    // in. Every entry is taken in, and a temporary file left behind makes the comparison fail.
    PictureFiles pictures;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        pictures[entry.path().filename().string()] = ReadFileBytes(entry.path());
    }
    return pictures;
}

// The names of the thirty pictures extract writes.
std::vector<std::string> PictureNames() {
    std::vector<std::string> names;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        for (const char* resolution : {"high", "low"}) {
            // Builds the names from scratch in the slot01-high.png pattern rather than reading
            // them from a folder, since after a failed extract there may be nothing to list.
            names.push_back(
                Str(QString("slot%1-%2.png").arg(slot, 2, 10, QChar('0')).arg(resolution)));
        }
    }
    return names;
}

// Checks what an extract into `dir` that failed for want of room left there: every picture as
// it was `before`, none made or changed and no temporary left, since the pictures replace their
// old files only once all of them are written; and the message names the picture that did not
// fit and says so.
void CheckFailedExtract(const ToolRun& run, const std::filesystem::path& dir,
                        const PictureFiles& before) {
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_EQ(run.out.find("Wrote"), std::string::npos);
    // EXPECT_TRUE on the comparison keeps a failure from printing the bytes of every picture.
    EXPECT_TRUE(PicturesIn(dir) == before) << "the folder changed";
    const std::vector<std::string> names = PictureNames();
    // Which picture meets the full disk depends on how well the ones before it were compressed, so
    // any of the thirty names will do, but the rest of the message must match exactly.
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return run.err == "sigilwork-pack: cannot write " + (dir / name).string() +
                              ": the disk is full; nothing was written\n";
    })) << run.err;
}

TEST(PackToolTest, ExtractOnAFullDiskFailsAndLeavesOnlyWholePictures) {
    testing::SmallDisk disk("size=16k");
    if (!disk.mounted()) GTEST_SKIP() << "only root can mount a small disk";
    SlotFiles files(kLargeAppIcons);
    // The pack is kept off the small disk, so that only the pictures use up its room.
    const std::string pack = Str(files.OutputPath("p"));
    // Thirty pictures take far more than the disk's 16 KiB, however well PNG packs them.
    ASSERT_EQ(Tool({"build", "--kind", "large", "-o", pack, "--yes"}).status, kExitWritten);
    const ToolRun run = Tool({"extract", pack + ".pdb", disk.path().string()});
    // The disk began empty, so it must be empty again.
    CheckFailedExtract(run, disk.path(), {});
}

TEST(PackToolTest, ExtractForcedOnAFullDiskReplacesPicturesOnlyWithWholeOnes) {
    // Fifteen high-density pictures from before, a page each, and eight pages more: room for a
    // few of the new pictures beside the old ones, not for all thirty.
    testing::SmallDisk disk("size=92k");
    if (!disk.mounted()) GTEST_SKIP() << "only root can mount a small disk";
    SlotFiles files(kLargeAppIcons);
    const std::string white = Str(files.OutputPath("white"));
    ASSERT_EQ(Tool({"build", "--kind", "large", "-o", white, "--yes"}).status, kExitWritten);
    ASSERT_EQ(Tool({"extract", white + ".pdb", white}).status, kExitWritten);
    PictureFiles before;
    // Only the high pictures go onto the small disk, and `before` records the same bytes to
    // compare with afterwards. The low names stay free, so new files as well as replaced ones are
    // put to the test.
    for (const auto& [name, bytes] : PicturesIn(white)) {
        if (name.find("high") == std::string::npos) continue;
        testing::WriteFileBytes(disk.path() / name, bytes);
        before[name] = bytes;
    }

    // The new pack holds the sample pictures where the first held only blanks, so an old file that
    // was replaced too early would differ. --derive-low fills the low pictures, which is why no
    // --yes is needed.
    std::vector<std::string> args = {
        "build", "--kind", "large", "-o", Str(files.OutputPath("p")), "--derive-low"};
    for (const QString& path : files.WriteAll(Resolution::High, 15)) {
        args.insert(args.end(), {"--high", Str(path)});
    }
    ASSERT_EQ(Tool(args).status, kExitWritten);
    const std::string pack = Str(files.OutputPath("p.pdb"));
    const ToolRun run = Tool({"extract", "--force", pack, disk.path().string()});
    CheckFailedExtract(run, disk.path(), before);
}

// The bytes of record `slot` (1 to 15) of a pack file.
std::vector<std::uint8_t> RecordOf(const std::vector<std::uint8_t>& pack, int slot) {
    // Each list entry is eight bytes and begins with its record's offset. For slot 3 that is read
    // at 78 + 16 = 94.
    const std::size_t start = LoadBE32(pack, 78 + 8 * (slot - 1));
    // A record ends where the next one starts. The last has no successor, so it runs to the end of
    // the file.
    const std::size_t end = slot < 15 ? LoadBE32(pack, 78 + 8 * slot) : pack.size();
    return {pack.begin() + static_cast<std::ptrdiff_t>(start),
            pack.begin() + static_cast<std::ptrdiff_t>(end)};
}

// Starts from a pack given as --base and compares record by record, so a slot that nobody named
// must keep its exact bytes.
TEST(PackToolTest, BaseSlotAndNumberedPicturesChangeOnlyTheSlotsTheyName) {
    SlotFiles files(kSmallAppIcons);
    QDir().mkpath(files.OutputPath("again"));
    std::vector<std::string> args = {
        "build",         "--kind",    "small", "-o", Str(files.OutputPath("base")),
        "--transparent", "4=#00FF00", "--yes"};
    for (const QString& path : files.WriteAll(Resolution::High, 15)) {
        args.insert(args.end(), {"--high", Str(path)});
    }
    ASSERT_EQ(Tool(args).status, kExitWritten);
    const std::string base = Str(files.OutputPath("base.pdb"));
    // Built again from itself under the same name: the same file but for its dates.
    ASSERT_EQ(Tool({"build", "--kind", "small", "--base", base, "-o",
                    Str(files.OutputPath("again/base"))})
                  .status,
              kExitWritten);
    EXPECT_EQ(testing::UndatedPack(Str(files.OutputPath("again/base.pdb"))),
              testing::UndatedPack(base));

    // A pack whose slots differ from the base in picture and transparent colour, so that a copied
    // slot can be told from one left as it was.
    const std::string other = Str(files.OutputPath("other"));
    ASSERT_EQ(Tool({"build", "--kind", "small", "-o", other, "--yes", "--transparent-all",
                    "#0000FF", "--high", Str(files.Write("o.bmp", 9, Resolution::High))})
                  .status,
              kExitWritten);
    // A pack in a folder whose name holds colons: the slot's number follows the last one.
    const std::string colons = Str(files.OutputPath("dir:with:colons"));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(colons)));
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(base), QString::fromStdString(colons + "/a.pdb")));
    const std::string changed = Str(files.OutputPath("again/changed"));
    // Four ways to change a slot at once: a new picture for 3, a slot of another pack for 6,
    // transparency taken off 4, which had #00FF00, and for 8 a copy of the base's own slot 5.
    const ToolRun run =
        Tool({"build", "--kind", "small", "--base", base, "-o", changed, "--high",
              "3=" + Str(files.Write("three.bmp", 12, Resolution::High)), "--slot",
              "6=" + other + ".pdb:1", "--opaque", "4", "--slot", "8=" + colons + "/a.pdb:5"});
    ASSERT_EQ(run.status, kExitWritten) << run.err;
    const std::vector<std::uint8_t> was = ReadFileBytes(base),
                                    now = ReadFileBytes(changed + ".pdb");
    // The check works both ways: the four named slots must differ and the other eleven must be the
    // same.
    for (int slot = 1; slot <= 15; ++slot) {
        const bool named = slot == 3 || slot == 4 || slot == 6 || slot == 8;
        EXPECT_EQ(RecordOf(now, slot) == RecordOf(was, slot), !named) << "slot " << slot;
    }
    // A copied slot is the whole record, both pictures and the transparent colour, byte for byte.
    EXPECT_EQ(RecordOf(now, 6), RecordOf(ReadFileBytes(other + ".pdb"), 1));
    EXPECT_EQ(RecordOf(now, 8), RecordOf(was, 5));
    const PackContents pack = ReadIconPack(now);
    // Index 3 is slot 4, made opaque; index 2 is slot 3, which shows sample 12 from the new
    // picture.
    EXPECT_FALSE(pack.iconSlots[3].transparent);
    EXPECT_EQ(pack.iconSlots[2].high.pixels[0], ColorToRGB565(SampleColour(12, true, 0, 0)));
}

TEST(PackToolTest, NumberedPictureRulesAndPacksOfAnotherKind) {
    SlotFiles files(kCategoryIcons);
    const std::string a = Str(files.Write("a.bmp", 1, Resolution::High));
    const std::string b = Str(files.Write("b.bmp", 2, Resolution::High));
    const std::string out = Str(files.OutputPath("p"));
    const std::vector<std::string> common = {"build", "--kind", "category", "-o", out, "--yes"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = common;
        args.insert(args.end(), more.begin(), more.end());
        return Tool(args);
    };
    // The rows hold slot numbers out of range, one slot given twice, a slot given both a picture
    // and a copy, a copy without its slot number, and a word for a number. The pack that the
    // --slot values name is built only after this loop, yet the answer must be bad usage, not a
    // missing file.
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--high", "0=" + a},
             {"--high", "16=" + a},
             {"--high", "2=" + a, "--high", "2=" + b},
             {"--low", "1=" + a, "--slot", "1=" + out + ".pdb:2"},
             {"--slot", "3=" + out + ".pdb"},
             {"--opaque", "x"},
         }) {
        EXPECT_EQ(with(bad).status, kExitUsage) << bad[0] << " " << bad[1];
    }
    // In-order pictures take the slots nothing else names.
    ASSERT_EQ(with({"--high", a, "--high", "1=" + b, "--high", a}).status, kExitWritten);
    const PackContents pack = ReadIconPack(ReadFileBytes(out + ".pdb"));
    EXPECT_EQ(pack.iconSlots[0].high.pixels[0], ColorToRGB565(SampleColour(2, true, 0, 0)));
    EXPECT_EQ(pack.iconSlots[1].high.pixels[0], ColorToRGB565(SampleColour(1, true, 0, 0)));
    EXPECT_EQ(pack.iconSlots[2].high.pixels[0], ColorToRGB565(SampleColour(1, true, 0, 0)));
    // A file named "3=a.bmp" is given with its folder.
    const QString previousDirectory = QDir::currentPath();
    // Works from inside the folder so that the name can be given as ./3=a.bmp. The ./ keeps the
    // part before the "=" from being a slot number.
    QDir::setCurrent(files.OutputPath(""));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(a), "3=a.bmp"));
    EXPECT_EQ(with({"--high", "./3=a.bmp"}).status, kExitWritten);
    QDir::setCurrent(previousDirectory);

    const std::string large = Str(files.OutputPath("large"));
    ASSERT_EQ(Tool({"build", "--kind", "large", "-o", large, "--yes"}).status, kExitWritten);
    // --kind and --base contradict each other on the command line, so this is bad usage. The
    // --slot below is a pack that does not fit, which counts as a failure.
    const ToolRun refused = with({"--base", large + ".pdb"});
    EXPECT_EQ(refused.status, kExitUsage) << "--kind disagrees with the base pack";
    EXPECT_NE(refused.err.find("is a pack of large app icons, not of category icons"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(with({"--slot", "2=" + large + ".pdb:1"}).status, kExitFailed);
    // Without --kind, the base pack's kind; a --slot of another kind is still refused.
    const std::string again = Str(files.OutputPath("again"));
    // With --kind left out the base decides the kind. Without either there is nothing to go by and
    // the build is refused.
    const ToolRun based = Tool({"build", "-o", again, "--base", large + ".pdb", "--yes"});
    ASSERT_EQ(based.status, kExitWritten) << based.err;
    EXPECT_EQ(ReadIconPack(ReadFileBytes(again + ".pdb")).kind->typeCode, kLargeAppIcons.typeCode);
    EXPECT_EQ(Tool({"build", "-o", again, "--yes"}).status, kExitUsage) << "no kind at all";
    EXPECT_EQ(
        Tool({"build", "-o", again, "--base", large + ".pdb", "--slot", "2=" + out + ".pdb:1"})
            .status,
        kExitFailed);
}

}  // namespace

// GoogleTest finds PrintTo through the namespace of its argument, so this stands outside the
// unnamed one. It makes failures show a kind by its name rather than as raw bytes.
void PrintTo(const PackKind& kind, std::ostream* out) { *out << kind.name; }

}  // namespace sigil

namespace sigil {
namespace {

// Samples single points of the sheet instead of comparing a whole image: the transparent pixel, a
// held colour, the gap between cells and a blank slot.
TEST(PackToolTest, PreviewDrawsTheSheetFromThePacksBytes) {
    SlotFiles files(kSmallAppIcons);
    const QString high = files.OutputPath("hi.bmp"), low = files.OutputPath("lo.bmp");
    // Magenta, the transparent colour, at (0, 0) of each; a colour 5-6-5 rounds elsewhere.
    const auto colourAt = [](int x, int y) {
        return x == 0 && y == 0 ? TColor{0x00FF00FF} : TColor{0x00563412};
    };
    testing::WriteFile(high, testing::MakeBmp({30, 18, 24, false}, colourAt));
    testing::WriteFile(low, testing::MakeBmp({15, 9, 24, false}, colourAt));
    const std::string pack = Str(files.OutputPath("p"));
    ASSERT_EQ(Tool({"build", "--kind", "small", "-o", pack, "--high", "7=" + Str(high), "--low",
                    "7=" + Str(low), "--transparent", "7=magenta", "--yes"})
                  .status,
              kExitWritten);
    const std::string sheetPath = Str(files.OutputPath("sheet.png"));
    // Only slot 7 has pictures. Its place, second column of the second row, tells rows from
    // columns and sets it apart from the blank slots around it.
    const ToolRun run = Tool(
        {"preview", pack + ".pdb", "-o", sheetPath, "--background", "#000080", "--scale", "2"});
    ASSERT_EQ(run.status, kExitWritten) << run.err;
    EXPECT_EQ(run.out, "Wrote a 808 x 172 preview to " + sheetPath + "\n");
    const QImage sheet(QString::fromStdString(sheetPath));
    // Panels of 5 x 30 + 4 x 8 by 3 x 18 + 2 x 8, a margin of 8 and 24 between, all doubled.
    ASSERT_EQ(sheet.size(), QSize(2 * (8 + 182 + 24 + 182 + 8), 2 * (8 + 70 + 8)));
    // Slot 7 is one cell and one gap in from its panel's corner on both axes. That puts it at x =
    // 8 + 30 + 8 = 46 in the low panel and 8 + 182 + 24 + 30 + 8 = 252 in the high one, with y =
    // 34 in both.
    const QPoint lowCell(8 + 30 + 8, 8 + 18 + 8), highCell(8 + 182 + 24 + 30 + 8, 8 + 18 + 8);
    const QRgb navy = qRgb(0, 0, 0x80), held = ToQRgb(Rounded(0x00563412));
    // A low picture is 15 x 9 in a cell of 30 x 18. Its pixel (0, 0) therefore covers (0, 0) to
    // (1, 1), and (2, 0) is already the next one.
    const struct {
        QPoint at;  // before doubling
        QRgb colour;
    } points[] = {
        {highCell, navy},                 // slot 7's transparent pixel
        {highCell + QPoint(1, 0), held},  // as the pack holds it
        {lowCell + QPoint(1, 1), navy},   // a low pixel is two square
        {lowCell + QPoint(2, 0), held},
        {highCell - QPoint(1, 1), navy},  // the gap
        {{8, 8}, qRgb(255, 255, 255)},    // slot 1, white
    };
    for (const auto& point : points) {
        // Each point becomes a block of 2 x 2. Adding (1, 1) takes its lower right corner, so a
        // sheet that only moved the pixels apart without filling the blocks would fail.
        EXPECT_EQ(sheet.pixel(2 * point.at + QPoint(1, 1)), point.colour)
            << point.at.x() << "," << point.at.y();
    }
    // Replaced in place, at 1 : 1 with the white background.
    ASSERT_EQ(Tool({"preview", pack + ".pdb", "-o", sheetPath}).status, kExitWritten);
    const QImage plain(QString::fromStdString(sheetPath));
    // 808 x 172 halved. The same corner pixel is now white, which shows that the background was
    // the only thing that coloured it.
    EXPECT_EQ(plain.size(), QSize(404, 86));
    EXPECT_EQ(plain.pixel(highCell), qRgb(255, 255, 255));
}

TEST(PackToolTest, PreviewRefusesBadOptionsPacksAndPlacesAndLeavesNoPartialSheet) {
    SlotFiles files(kCategoryIcons);
    const std::string pack = Str(files.OutputPath("p"));
    ASSERT_EQ(Tool({"build", "--kind", "category", "-o", pack, "--yes"}).status, kExitWritten);
    const std::string sheet = Str(files.OutputPath("s.png"));
    // -o missing or given twice, scales of 0 and 9 outside the range, a number with a letter after
    // it, and a colour with digits that are not hex.
    const std::vector<std::vector<std::string>> usage = {
        {"preview", pack + ".pdb"},
        {"preview", pack + ".pdb", "-o", sheet, "--scale", "0"},
        {"preview", pack + ".pdb", "-o", sheet, "--scale", "9"},
        {"preview", pack + ".pdb", "-o", sheet, "--scale", "2x"},
        {"preview", pack + ".pdb", "-o", sheet, "--background", "#GG0000"},
        {"preview", pack + ".pdb", "-o", sheet, "-o", sheet},
    };
    for (const auto& args : usage) EXPECT_EQ(Tool(args).status, kExitUsage) << args.back();
    const std::string junk = Str(files.Junk("junk.pdb"));
    EXPECT_EQ(Tool({"preview", junk, "-o", sheet}).status, kExitFailed);
    // Only a regular file is replaced: not a folder, not a FIFO; the message says which.
    const std::string fifo = Str(files.OutputPath("fifo.png"));
    // The FIFO must exist for its row to mean anything, as a missing file would simply be created.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string place;
        std::string why;
    } refused[] = {
        {Str(files.OutputPath("")), "it is a folder"},
        {fifo, "it is not a regular file"},
        {Str(files.OutputPath("no/such/folder.png")), "its folder does not exist"},
    };
    for (const auto& test : refused) {
        const ToolRun run = Tool({"preview", pack + ".pdb", "-o", test.place});
        EXPECT_EQ(run.status, kExitFailed);
        EXPECT_NE(run.err.find("cannot write " + test.place + ": " + test.why), std::string::npos)
            << run.err;
    }
    // The usage errors and the unreadable pack all named this sheet, and none of them may have
    // made it.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(sheet)));

    testing::SmallDisk disk("size=4k");
    // The skip comes late on purpose: everything above has already been checked by then, with or
    // without root.
    if (!disk.mounted()) GTEST_SKIP() << "only root can mount a small disk";
    // A file that takes the whole disk leaves no room for the sheet.
    const QString filler = QString::fromStdString((disk.path() / "filler").string());
    // 4096 bytes are the whole of the 4 KiB disk.
    testing::WriteFile(filler, QByteArray(4096, 'x'));
    const std::string onDisk = (disk.path() / "sheet.png").string();
    const ToolRun full = Tool({"preview", pack + ".pdb", "-o", onDisk});
    EXPECT_EQ(full.status, kExitFailed);
    EXPECT_NE(full.err.find("the disk is full; nothing was written"), std::string::npos)
        << full.err;
    // Only the filler may be left, so a temporary file of the failed write has to be gone too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.path()), {}), 1);
}

// Output names, colours and picture arguments that cannot work are refused before anything is
// read, with the argument and what is wrong with it.
TEST(PackToolTest, ArgumentsThatCannotWorkSayWhyBeforeAnythingIsRead) {
    SlotFiles files(kCategoryIcons);
    const std::string folder = Str(files.OutputPath("out"));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string pack = Str(files.OutputPath("p"));
    ASSERT_EQ(Tool({"build", "--kind", "category", "-o", pack, "--yes"}).status, kExitWritten);
    const std::string bmp = Str(files.Write("a.bmp", 0, Resolution::High));
    // The limit belongs to the file system the folder is on, so it is asked for there. pathconf
    // gives -1 when it cannot tell, and NAME_MAX stands in then.
    long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    const auto size = static_cast<std::size_t>(limit);
    // With a limit of 255 that is 252 letters and four for .pdb, 256 in all: one byte too many.
    const std::string tooLong = folder + "/" + std::string(size - 3, 'a');  // and ".pdb"
    const std::string tooLongSheet = folder + "/" + std::string(size - 3, 's') + ".png";
    // Fewer characters than the limit, but more bytes.
    std::string accented = folder + "/";
    // The two bytes are one é in UTF-8. With a limit of 255 these are 127 characters in 254 bytes,
    // and .pdb takes them to 258, so a count of characters would let the name through.
    for (std::size_t i = 0; i < size / 2; ++i) accented += "\xC3\xA9";
    // The link's target lies in a folder that does not exist, so writing through the link is as
    // impossible as replacing what it points to.
    const std::string dangling = folder + "/dangling.png";
    ASSERT_EQ(symlink((folder + "/none/sheet.png").c_str(), dangling.c_str()), 0);
    const std::string tooLongText =
        "the file name is longer than " + std::to_string(limit) + " bytes; nothing was written";
    // Returns the arguments instead of running them, since the table also holds preview commands
    // and one loop runs them all.
    const auto build = [&](std::vector<std::string> more) {
        std::vector<std::string> args = {"build", "--kind", "category", "--yes"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Names that cannot be written are failures, while colours and arguments that cannot be
    // understood are bad usage. #FFFF0000 is refused although its alpha is full: the form with
    // eight digits is what counts. Two rows name missing input files, yet the message must be
    // about the output.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        // The missing picture would be told first if pictures were read first.
        {build({"-o", tooLong, "--high", folder + "/missing.bmp"}), kExitFailed,
         "cannot write " + tooLong + ".pdb: " + tooLongText},
        {build({"-o", accented}), kExitFailed, tooLongText},
        {{"preview", folder + "/missing.pdb", "-o", tooLongSheet},
         kExitFailed,
         "cannot write " + tooLongSheet + ": " + tooLongText},
        {{"preview", pack + ".pdb", "-o", dangling},
         kExitFailed,
         "cannot write " + dangling + ": it is a symbolic link to " + folder +
             "/none/sheet.png, whose folder does not exist; nothing was written"},
        {build({"-o", pack, "--transparent", "3=transparent"}), kExitUsage,
         "colour transparent has alpha, and a colour with alpha has no place in --transparent"},
        {build({"-o", pack, "--transparent-all", "#80FF0000"}), kExitUsage,
         "colour #80FF0000 has alpha"},
        {build({"-o", pack, "--matte", "#FFFF0000"}), kExitUsage, "colour #FFFF0000 has alpha"},
        {{"preview", pack + ".pdb", "-o", folder + "/s.png", "--background", "transparent"},
         kExitUsage,
         "a colour with alpha has no place in --background"},
        {build({"-o", pack, "--high", "=" + bmp}), kExitUsage,
         "--high =" + bmp + ": no slot number before the \"=\"; give N=FILE, or ./=" + bmp},
        {build({"-o", pack, "--low", "4="}), kExitUsage, "--low 4=: no file after the \"=\""},
        {build({"-o", folder + "/"}), kExitUsage,
         "-o " + folder + "/: the base name is empty, and it names the pack and its database"},
        {build({"-o", "/"}), kExitUsage, "-o /: the base name is empty"},
        {build({"-o", folder + "/.txt"}), kExitUsage, "the base name is empty"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Tool(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_EQ(run.err.rfind("sigilwork-pack: ", 0), 0u) << run.err;
        // Most rows give only the part of the message that matters, so it is searched for; the
        // program's name must still come first.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
    EXPECT_TRUE(QFileInfo(QString::fromStdString(dangling)).isSymLink()) << "the link is kept";
    // No refused run may have left a pack, a sheet or a temporary file in the folder, nor followed
    // the link and replaced it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1)
        << "nothing but the link";
    // A name of just the limit is written.
    const std::string longest = folder + "/" + std::string(size - 4, 'b');
    EXPECT_EQ(Tool(build({"-o", longest})).status, kExitWritten);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(longest + ".pdb")));
}

}  // namespace
}  // namespace sigil

namespace sigil {
namespace {

// Covers pictures that are neither BMP nor the right size: --fit scales them, --derive-low makes
// the low ones, and alpha becomes the slot's transparent colour, though no --transparent is given.
TEST(PackToolTest, PicturesOfAnyFormatFitDeriveAndMeetTheMatte) {
    SlotFiles files(kLargeAppIcons);
    QDir(files.OutputPath("")).mkdir("png");
    // Fifteen 128 x 128 icons with alpha: a translucent ring outside an opaque disc.
    for (int number = 1; number <= kSlotCount; ++number) {
        QImage icon(128, 128, QImage::Format_ARGB32);
        icon.fill(qRgba(0, 0, 0, 0));
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                const int distance = (x - 64) * (x - 64) + (y - 64) * (y - 64);
                // Pixels less than 40 from the centre are opaque red, 16 for icon 1 up to 240 for
                // icon 15. Everything outside stays fully clear.
                if (distance < 40 * 40) icon.setPixel(x, y, qRgba(number * 16, 0, 0, 255));
            }
        }
        ASSERT_TRUE(icon.save(files.OutputPath(QString("png/icon%1.png").arg(number)), "PNG"));
    }
    const std::string pack = Str(files.OutputPath("fit"));
    // No --yes is needed: the folder fills all the high slots and --derive-low the low ones.
    const ToolRun run =
        Tool({"build", "--kind", "large", "-o", pack, "--high-dir", Str(files.OutputPath("png")),
              "--fit", "--derive-low", "--matte", "black"});
    ASSERT_EQ(run.status, kExitWritten) << run.err;
    const PackContents read = ReadIconPack(ReadFileBytes(pack + ".pdb"));
    ASSERT_TRUE(read.ok());
    for (const PackSlot& slot : read.iconSlots) {
        EXPECT_TRUE(slot.transparent) << slot.number;
        // Magenta in 5-6-5: red 31 << 11 plus blue 31 is 0xF81F.
        EXPECT_EQ(slot.transparentValue, 0xF81F) << slot.number;
        EXPECT_EQ(slot.high.pixels[0], 0xF81F) << "a corner of the fitted picture";
        EXPECT_EQ(slot.low.pixels[0], 0xF81F) << "made from the high one";
        // Index 22 * 44 + 22 is the middle of the 44 x 44 picture, inside the disc. Its red tells
        // the icons apart, so icon10 must be in slot 10 and not behind icon1.
        EXPECT_EQ(slot.high.pixels[22 * 44 + 22], ColorToRGB565(TColor(slot.number * 16)));
    }
    // Two pictures for one slot in a folder are bad usage, naming both.
    ASSERT_TRUE(testing::Blank(4, 4).save(files.OutputPath("png/icon3.bmp")));
    const ToolRun twice =
        Tool({"build", "--kind", "large", "-o", pack, "--high-dir", Str(files.OutputPath("png"))});
    EXPECT_EQ(twice.status, kExitUsage);
    EXPECT_NE(twice.err.find("icon3.bmp and icon3.png"), std::string::npos) << twice.err;
}

// The tool itself, as a user runs it: with no display, a GUI application of its own for
// drawings with text, and nothing on its standard error but its own words.
class ToolProcessTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes) {
        return folder.Write(name, bytes);
    }
    // Starts the tool without any display settings, whatever the machine running the tests has.
    // Entries of `more` are laid over that, and an empty value takes the variable away altogether.
    ToolRun Run(const QStringList& args, const QProcessEnvironment& more = {}) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(name);
        }
        for (const QString& name : more.keys()) {
            const QString value = more.value(name);
            // A variable that is set but empty is not the same as an unset one, so it is removed
            // here rather than inserted.
            if (value.isEmpty()) {
                environment.remove(name);
            } else {
                environment.insert(name, value);
            }
        }
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(SIGILWORK_PACK_BINARY), args);
        // Waits at most a minute, so a tool that hangs fails the test instead of stopping the
        // whole run.
        EXPECT_TRUE(tool.waitForFinished(60000));
        // After a crash exitCode means nothing, so -1 is given in its place.
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                tool.readAllStandardOutput().toStdString(),
                tool.readAllStandardError().toStdString()};
    }
    // A fresh folder for each test, as GoogleTest makes a new fixture object every time.
    testing::ScratchFolder folder;
};

// This runs the graphical program, not the pack tool, so it starts its own process instead of
// using Run.
TEST_F(ToolProcessTest, TheProgramRefusesUnknownOptionsAndSaysWhenItHasNoDisplay) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
    // Forces the platform plugin that needs an X server while both display variables are gone, so
    // opening a display fails on every machine.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    // An unknown option ends with 2 before any display is tried; with valid arguments the missing
    // display ends it with 1. After "--" the same --bogus is a file name, so it must reach the
    // display error.
    const struct {
        QStringList args;
        int status;
        const char* says;
    } cases[] = {
        {{"--bogus"}, 2, "sigilwork: unknown option --bogus; sigilwork --help lists the options"},
        {{"Beach.pdb", "--bogus"}, 2, "unknown option --bogus"},
        {{}, 1, "no graphical display could be opened"},
        {{"--", "--bogus"}, 1, "sigilwork-pack builds, checks and unpacks icon packs without one"},
    };
    for (const auto& test : cases) {
        program.start(QStringLiteral(SIGILWORK_BINARY), test.args);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << test.args.join(' ').toStdString();
        EXPECT_EQ(program.exitCode(), test.status) << test.args.join(' ').toStdString();
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_TRUE(said.contains(test.says)) << said.toStdString();
        // Qt's own message for a platform plugin that does not start suggests reinstalling the
        // application. The user should see the program's explanation in its place.
        EXPECT_FALSE(said.contains("Reinstalling")) << said.toStdString();
    }
}

// Runs the tool once with no drawing at all and once with text to draw. The temporary folder must
// be empty after both.
TEST_F(ToolProcessTest, ASessionWithoutARuntimeFolderKeepsTheTemporaryFolderAsItWas) {
    const QString text = Write("text.svg", testing::Svg("<text x=\"2\" y=\"30\">Hi</text>"));
    const QString temporary = folder.Path("temporary");
    ASSERT_TRUE(QDir().mkpath(temporary));
    QProcessEnvironment session;
    // Empty here means removed, as Run reads it. Without this variable Qt falls back on a runtime
    // folder that it makes under the temporary one.
    session.insert("XDG_RUNTIME_DIR", "");
    session.insert("TMPDIR", temporary);
    for (const QStringList& args :
         {QStringList{"--version"},
          QStringList{"build", "--kind", "large", "-o", folder.Path("text"), "--high", "1=" + text,
                      "--derive-low", "--yes"}}) {
        const ToolRun run = Run(args, session);
        EXPECT_EQ(run.status, 0) << args.join(' ').toStdString() << ": " << run.err;
        // Hidden entries are listed too, since a leftover folder or lock file may begin with a
        // dot.
        EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList())
            << args.join(' ').toStdString();
    }
}

// Text in a drawing needs fonts, which depend on how the process was set up. The tool's own
// process has to give the same pixels as this one.
TEST_F(ToolProcessTest, DrawingsWithTextGiveTheProgramsPixelsAndDecodersStayQuiet) {
    const QString text = Write("text.svg", testing::Svg("<rect width=\"44\" height=\"44\" "
                                                        "fill=\"white\"/><text x=\"2\" "
                                                        "y=\"30\" font-size=\"24\">Hi</text>"));
    const QString pack = folder.Path("text");
    const ToolRun tool = Run(
        {"build", "--kind", "large", "-o", pack, "--high", "1=" + text, "--derive-low", "--yes"});
    ASSERT_EQ(tool.status, kExitWritten) << tool.err;
    // The same build in this process, whose pictures load as the program's do.
    const ToolRun here = Tool({"build", "--kind", "large", "-o", Str(pack + "-here"), "--high",
                               Str("1=" + text), "--derive-low", "--yes"});
    ASSERT_EQ(here.status, kExitWritten) << here.err;
    const PackContents fromTool = ReadIconPack(ReadFileBytes(Str(pack + ".pdb")));
    const PackContents fromHere = ReadIconPack(ReadFileBytes(Str(pack + "-here.pdb")));
    ASSERT_TRUE(fromTool.ok() && fromHere.ok());
    const std::vector<std::uint16_t>& drawn = fromTool.iconSlots[0].high.pixels;
    EXPECT_EQ(drawn, fromHere.iconSlots[0].high.pixels);
    // The drawing's background is white, 0xFFFF, and its text black. A value below 0x8410, the
    // middle grey of 5-6-5, can only come from the letters, so two equally blank pictures do not
    // pass.
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](std::uint16_t p) { return p < 0x8410; }))
        << "the text is drawn";

    // Sound files that make libtiff and libpng warn, and a JPEG libjpeg finds damaged.
    const QByteArray jpeg = testing::Image(testing::Plasma(200, 200), "JPEG");
    // The first two pictures are sound but make their decoders warn, and the third stops the
    // build. The comparison below takes the whole of standard error, so any warning from the first
    // two would show up in it.
    const ToolRun warned =
        Run({"build", "--kind", "large", "-o", folder.Path("warned"), "--yes", "--high",
             "1=" + Write("tag.tiff", testing::Tiff(false)), "--high",
             "2=" + Write("crc.png", testing::PngWith(testing::Chunk("tEXt", "Comment", 0, false))),
             "--high", "3=" + Write("cut.jpg", jpeg.left(jpeg.size() / 2) + "\xff\xd9")});
    EXPECT_EQ(warned.status, kExitFailed);
    const ToolRun damaged = Run({"build", "--kind", "large", "-o", folder.Path("damaged"), "--yes",
                                 "--high", "1=" + Write("data.png", testing::BadImageData())});
    // The checksum is reported in the tool's own words, with the file's name and nothing before or
    // after it.
    EXPECT_EQ(damaged.err, "sigilwork-pack: Cannot load the picture \"" +
                               Str(folder.Path("data.png")) +
                               "\": the picture is damaged: its "
                               "IDAT chunk fails its checksum.\n");
    EXPECT_EQ(warned.err, "sigilwork-pack: Cannot load the picture \"" +
                              Str(folder.Path("cut.jpg")) +
                              "\": the picture is damaged or "
                              "incomplete (Corrupt JPEG data: premature end of data segment).\n");
}

// A 4 x 4 grey TIFF whose one strip lies past the end of the file.
QByteArray StripPastTheEnd() {
    // The strip is said to start at 5000, while the whole file is 8 + 2 + 9 * 12 + 4 = 122 bytes.
    // The entries go up by tag number, as TIFF requires.
    const std::pair<std::uint16_t, std::uint32_t> tags[] = {{256, 4}, {257, 4}, {258, 8},
                                                            {259, 1}, {262, 1}, {273, 5000},
                                                            {277, 1}, {278, 4}, {279, 16}};
    // The lengths are given because the header holds a zero byte, at which a plain C string would
    // end. The 8 after it is the directory's offset, right behind this header.
    QByteArray tiff = QByteArray("II*\0", 4) + testing::Le32(8) + testing::Le16(std::size(tags));
    for (const auto& [tag, value] : tags) {
        // Field type 4 is a 32-bit value and 3 a 16-bit one. In little-endian order a small number
        // written as 32 bits has its two low bytes first, so Le32 serves for both types.
        tiff += testing::Le16(tag) + testing::Le16(tag == 273 || tag == 279 ? 4 : 3) +
                testing::Le32(1) + testing::Le32(value);
    }
    // A next-directory offset of zero ends the chain.
    return tiff + testing::Le32(0);
}

// What a decoder would say of a damaged file, its own way and under a name of its own: libpng
// of a critical chunk it does not know, libtiff of a directory past the end under the name
// "foo". The one line on the terminal is the tool's, naming the file.
TEST_F(ToolProcessTest, DamagedPicturesGiveOneLineNamingTheirFile) {
    // The directory offset in seek.tiff, ff ff 00 00, reads as 65535 in a file of only 108 bytes.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* said;
    } cases[] = {
        {"chunk.png", testing::PngWith(testing::Chunk("XyZw", "abc")),
         "the picture is damaged: it holds a critical chunk, XyZw, that no PNG decoder knows."},
        {"seek.tiff", QByteArray("II*\0\xff\xff\0\0", 8) + QByteArray(100, '\x55'),
         "the picture is damaged: its first directory claims more bytes than the file holds."},
        {"strip.tiff", StripPastTheEnd(),
         "the picture is damaged or incomplete (TIFFFillStrip: Seek error at scanline "
         "4294967295, strip 0)."},
    };
    for (const auto& c : cases) {
        const QString path = Write(c.name, c.bytes);
        const ToolRun run =
            Run({"build", "--kind", "large", "-o", folder.Path("pack"), "--yes", "--high", path});
        EXPECT_EQ(run.status, kExitFailed);
        // The whole of standard error is compared, so a line that a decoder printed by itself
        // would fail the test even with the right message beside it.
        EXPECT_EQ(run.err, "sigilwork-pack: Cannot load the picture \"" + Str(path) +
                               "\": " + c.said + "\n");
    }
}

// The tool starts its GUI application only for a picture that draws text: one found inside
// another drawing, or compressed, or beside bitmaps, draws as in the program all the same.
TEST_F(ToolProcessTest, TextFoundAnywhereInADrawingIsDrawnAsInTheProgram) {
    const QByteArray text = testing::Svg(
        "<rect width=\"44\" height=\"44\" fill=\"white\"/><text x=\"2\" y=\"30\" "
        "font-size=\"24\">Hi</text>");
    const QString bitmap = Write("plain.bmp", testing::Image(testing::Blank(44, 44), "BMP"));
    // One drawing carries the other as an embedded image and one is gzipped, so in neither file
    // can the text element be seen by a plain look at the bytes.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"inner.svg", testing::DataImage("image/svg+xml", text)},
        {"text.svgz", testing::Gzip(text)},
    };
    for (const auto& test : cases) {
        const QString drawing = Write(test.name, test.bytes);
        // The suffixes svg and svgz give each case an output name of its own.
        const QString pack = folder.Path(QFileInfo(test.name).suffix());
        // The plain bitmap comes first and the drawing second, so text must be looked for in every
        // picture and not only in the first.
        const QStringList args{"build",        "--kind",       "large",       "-o",
                               pack,           "--high",       "1=" + bitmap, "--high",
                               "2=" + drawing, "--derive-low", "--yes"};
        const ToolRun tool = Run(args);
        ASSERT_EQ(tool.status, kExitWritten) << test.name << ": " << tool.err;
        std::vector<std::string> here{"build", "--kind", "large", "-o", Str(pack + "-here")};
        // Skips the first five words, build to the output name, which were written anew above; the
        // remaining options are the very same in both runs.
        for (const QString& arg : args.mid(5)) here.push_back(Str(arg));
        ASSERT_EQ(Tool(here).status, kExitWritten) << test.name;
        const PackContents fromTool = ReadIconPack(ReadFileBytes(Str(pack + ".pdb")));
        const PackContents fromHere = ReadIconPack(ReadFileBytes(Str(pack + "-here.pdb")));
        ASSERT_TRUE(fromTool.ok() && fromHere.ok()) << test.name;
        // Index 1 is slot 2, where the drawing went.
        const std::vector<std::uint16_t>& drawn = fromTool.iconSlots[1].high.pixels;
        EXPECT_EQ(drawn, fromHere.iconSlots[1].high.pixels) << test.name;
        EXPECT_TRUE(
            std::any_of(drawn.begin(), drawn.end(), [](std::uint16_t p) { return p < 0x8410; }))
            << test.name << ": the text is drawn";
    }
}

}  // namespace
}  // namespace sigil
