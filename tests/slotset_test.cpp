/*
 * Checks the icon slot set from loading picture files to writing a pack. Helpers write sample
 * pictures whose pixels are a function of slot, resolution, x and y, so a picture that lands in
 * the wrong slot or resolution is told apart by its pixels. Tests load these files, change
 * transparency or clear pictures, then look at the slots, the returned outcome, the change signals
 * or the generated request. Generation is followed further, through the questions it asks in
 * recorded message boxes to the bytes of the pack file. The recorders stand in for the user, so a
 * test can queue answers and compare the exact texts shown.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <deque>
#include <functional>

#include "BmpFixtures.h"
#include "Bmpresource.h"
#include "ByteOrder.h"
#include "FakePixelSource.h"
#include "Generator.h"
#include "IconSlotSet.h"
#include "PackFiles.h"
#include "Pictures.h"

namespace sigil {
namespace {

using testing::BmpSpec;
using testing::MakeBmp;
using testing::RecordingErrorDisplay;
using testing::RecordingMessageBoxes;
using testing::SampleColour;
using testing::SlotFiles;

// Compares each pixel with the sample pattern for the given slot and resolution. A null picture
// has no width or height, so the loops do not run and the final return is what makes it count as
// different.
bool Same(const QImage& picture, int slot, bool high) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (ImagePixelAt(picture, x, y) != SampleColour(slot, high, x, y)) return false;
        }
    }
    return !picture.isNull();
}

TEST(IconSlotSetTest, FreshSetIsEmptyOpaqueAndWhite) {
    IconSlotSet slotSet(kLargeAppIcons);
    for (int index = 0; index < kSlotCount; ++index) {
        const IconSlot& slot = slotSet.slotAt(index);
        EXPECT_EQ(slot.number, index + 1);
        // The address is compared, not the content: both ways of reaching a slot must give the
        // same object. Tags count from 0 while the slot's number counts from 1, so tag 0 belongs
        // to slot number 1.
        EXPECT_EQ(slotSet.SlotByTag(index), &slot);
        EXPECT_TRUE(slot.highPicture.isNull());
        EXPECT_TRUE(slot.lowPicture.isNull());
        EXPECT_FALSE(slot.transparent);
        EXPECT_EQ(slot.transparentColour, kWhite);
    }
    // Valid tags run from 0 to 14; one step outside at either end gives a null pointer instead of
    // a slot.
    EXPECT_EQ(slotSet.SlotByTag(-1), nullptr);
    EXPECT_EQ(slotSet.SlotByTag(15), nullptr);
}

TEST(IconSlotSetTest, LoadAllFillsConsecutiveSlotsOfOneResolution) {
    RecordingErrorDisplay errors;
    RecordingMessageBoxes boxes;
    SlotFiles files(kSmallAppIcons);
    IconSlotSet slotSet(kSmallAppIcons);
    // Slot 4 starts with pattern 9, not its own pattern 4, so a later check can tell an untouched
    // picture from one written by the load below.
    ASSERT_TRUE(
        slotSet.LoadPicture(4, Resolution::Low, files.Write("keep.bmp", 9, Resolution::Low)));
    ASSERT_TRUE(slotSet.LoadAll(Resolution::Low, files.WriteAll(Resolution::Low, 3)));
    for (int index = 0; index < 3; ++index) {
        EXPECT_TRUE(Same(slotSet.slotAt(index).lowPicture, index, false)) << index;
        EXPECT_TRUE(slotSet.slotAt(index).highPicture.isNull());
    }
    EXPECT_TRUE(slotSet.slotAt(3).lowPicture.isNull());
    EXPECT_TRUE(Same(slotSet.slotAt(4).lowPicture, 9, false)) << "slots after the last keep theirs";
    EXPECT_TRUE(errors.shown.isEmpty());
    EXPECT_TRUE(boxes.shown.empty());
}

// With 17 files for 15 slots, files 0 to 14 are loaded and two are left over. That still counts as
// success: the outcome tests true and carries the surplus as a notice, not as an error.
TEST(IconSlotSetTest, LoadAllOfMoreThanFifteenLoadsFifteenAndSaysSo) {
    RecordingMessageBoxes boxes;
    SlotFiles files(kCategoryIcons);
    IconSlotSet slotSet(kCategoryIcons);
    const SlotOutcome outcome =
        slotSet.LoadAll(Resolution::High, files.WriteAll(Resolution::High, 17));
    ASSERT_TRUE(outcome);
    for (int index = 0; index < kSlotCount; ++index) {
        EXPECT_TRUE(Same(slotSet.slotAt(index).highPicture, index, true)) << index;
    }
    EXPECT_EQ(outcome.loaded, kSlotCount);
    EXPECT_EQ(outcome.notice, TooManyFilesMessage(17));
    EXPECT_TRUE(boxes.shown.empty()) << "the set tells nobody; its outcome says it";
    EXPECT_NE(TooManyFilesMessage(17).indexOf("15 slots"), -1);
    EXPECT_NE(TooManyFilesMessage(17).indexOf("last 2 files were not loaded"), -1);
    // One file over the limit switches to the singular wording: 16 - 15 = 1 gives "last file was",
    // where 17 - 15 = 2 gives "last 2 files were".
    EXPECT_NE(TooManyFilesMessage(16).indexOf("last file was not loaded"), -1);
}

TEST(IconSlotSetTest, FailingFileStopsLoadAllAndKeepsThatSlotsPicture) {
    RecordingErrorDisplay errors;
    SlotFiles files(kLargeAppIcons);
    IconSlotSet slotSet(kLargeAppIcons);
    // Slot 2 gets pattern 7 first, so the check after the failure shows that the old picture is
    // neither cleared nor replaced by pattern 2.
    ASSERT_TRUE(
        slotSet.LoadPicture(2, Resolution::High, files.Write("old.bmp", 7, Resolution::High)));
    QStringList paths = files.WriteAll(Resolution::High, 5);
    // The bad file sits in the middle of five: slots 0 and 1 are filled before it, and files 3 and
    // 4 are good but must stay unloaded. The loaded count of 2 is therefore also the index of the
    // file that failed.
    paths[2] = files.Junk("broken.bmp");
    const SlotOutcome outcome = slotSet.LoadAll(Resolution::High, paths);
    EXPECT_FALSE(outcome);
    EXPECT_TRUE(Same(slotSet.slotAt(0).highPicture, 0, true));
    EXPECT_TRUE(Same(slotSet.slotAt(1).highPicture, 1, true));
    EXPECT_TRUE(Same(slotSet.slotAt(2).highPicture, 7, true));
    EXPECT_TRUE(slotSet.slotAt(3).highPicture.isNull());
    EXPECT_EQ(outcome.loaded, 2);
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_TRUE(outcome.errors[0].startsWith("Cannot load the picture \"" + paths[2] + "\""));
    // The message ends with bare file names although full paths went in. Index 2 is left out
    // because the expected text spells broken.bmp itself.
    const QStringList names = {QFileInfo(paths[0]).fileName(), QFileInfo(paths[1]).fileName(),
                               QFileInfo(paths[3]).fileName(), QFileInfo(paths[4]).fileName()};
    EXPECT_TRUE(outcome.errors[0].endsWith(
        QString("\n\nSlots 1 and 2 were loaded (%1, %2). Not loaded: broken.bmp, %3, %4.")
            .arg(names[0], names[1], names[2], names[3])))
        << outcome.errors[0].toStdString();
    // The second argument is the index of the failing file, which equals the number loaded before
    // it. Index 0 means nothing was loaded, and a directory such as /x/ is dropped from the text.
    EXPECT_EQ(StoppedLoadingMessage({"a.png", "b.png"}, 0),
              "No picture was loaded. Not loaded: a.png, b.png.");
    EXPECT_EQ(StoppedLoadingMessage({"/x/a.png", "b.png"}, 1),
              "Slot 1 was loaded (a.png). Not loaded: b.png.");
    EXPECT_TRUE(errors.shown.isEmpty()) << "the set tells nobody; its outcome says it";
}

// One slot, two and more each read as English has them; the page shows the same texts.
TEST(IconSlotSetTest, LoadingTextsNameOneTwoAndMoreSlotsAsTheyRead) {
    const QStringList names = {"a.png", "b.png", "c.png", "d.png"};
    // The wording depends on how many files came before the failing one: none, one, two joined by
    // "and", and from three on a range such as "1 to 3". The failing file itself heads the list of
    // those not loaded.
    const struct {
        int failed;
        const char* text;
    } stopped[] = {
        {0, "No picture was loaded. Not loaded: a.png, b.png, c.png, d.png."},
        {1, "Slot 1 was loaded (a.png). Not loaded: b.png, c.png, d.png."},
        {2, "Slots 1 and 2 were loaded (a.png, b.png). Not loaded: c.png, d.png."},
        {3, "Slots 1 to 3 were loaded (a.png, b.png, c.png). Not loaded: d.png."},
    };
    for (const auto& stop : stopped) {
        EXPECT_EQ(StoppedLoadingMessage(names, stop.failed), stop.text) << stop.failed;
    }
    // Here loading starts at a later slot, so the room is 15 - first + 1. Starting at 5 leaves 11
    // slots, so 13 files lose 2; starting at 14 leaves 2, so 5 files lose 3; starting at 15 leaves
    // one slot and the singular wording.
    const struct {
        int chosen, first;
        const char* text;
    } tooMany[] = {
        {13, 5,
         "Slots 5 to 15 of the pack take only the first 11 of the 13 files. The last 2 files "
         "were not loaded."},
        {5, 14,
         "Slots 14 and 15 of the pack take only the first 2 of the 5 files. The last 3 files "
         "were not loaded."},
        {2, 15,
         "Slot 15 of the pack takes only the first of the 2 files. The last file was not "
         "loaded."},
    };
    for (const auto& many : tooMany) {
        EXPECT_EQ(TooManyFilesMessage(many.chosen, many.first), many.text) << many.first;
    }
}

TEST(IconSlotSetTest, TransparencyOnOffAndForAll) {
    IconSlotSet slotSet(kLargeAppIcons);
    QSignalSpy changed(&slotSet, &IconSlotSet::slotChanged);
    // The reference is taken once and read after each change, so the set has to alter the slot in
    // place and not put a new object elsewhere.
    const IconSlot& slot = slotSet.slotAt(6);
    slotSet.SetTransparency(6, true, 0x00123456);
    EXPECT_TRUE(slot.transparent);
    EXPECT_EQ(slot.transparentColour, 0x00123456u);
    // A colour passed along with false is dropped: the slot goes back to white, not to the colour
    // given. Each of the two calls emits one change signal.
    slotSet.SetTransparency(6, false, 0x00123456);
    EXPECT_FALSE(slot.transparent);
    EXPECT_EQ(slot.transparentColour, kWhite);
    EXPECT_EQ(changed.count(), 2);

    slotSet.SetTransparencyForAll(0x0000FF00);
    // Switching one slot off after setting all shows that the flags remain separate: slot 3 turns
    // opaque and white while the other fourteen keep the shared colour.
    slotSet.SetTransparency(3, false);
    for (int index = 0; index < kSlotCount; ++index) {
        EXPECT_EQ(slotSet.slotAt(index).transparent, index != 3) << index;
        EXPECT_EQ(slotSet.slotAt(index).transparentColour, index == 3 ? kWhite : 0x0000FF00u);
    }
}

TEST(IconSlotSetTest, SnapshotCarriesKindFlagsColoursAndPictures) {
    SlotFiles files(kSmallAppIcons);
    IconSlotSet slotSet(kSmallAppIcons);
    slotSet.LoadPicture(1, Resolution::High, files.Write("a.bmp", 1, Resolution::High));
    slotSet.SetTransparency(14, true, 0x00FF00FF);
    const GenerationRequest request = slotSet.MakeRequest(QStringLiteral("/tmp/Caf\u00e9"));
    // The request holds the path as UTF-8 bytes, so the single character U+00E9 becomes the two
    // bytes C3 A9.
    EXPECT_EQ(request.outputPath, "/tmp/Caf\xC3\xA9");
    EXPECT_EQ(request.typeCode, kSmallAppIcons.typeCode);
    EXPECT_EQ(request.width, 30);
    EXPECT_EQ(request.height, 18);
    EXPECT_TRUE(request.highPictures[1]->IsDefined());
    // A slot without a picture still has an object behind its pointer in the request; IsDefined is
    // what tells it from a loaded one.
    EXPECT_FALSE(request.highPictures[0]->IsDefined());
    EXPECT_EQ(request.highPictures[1]->PixelAt(3, 4), SampleColour(1, true, 3, 4));
    EXPECT_TRUE(request.transparent[14]);
    EXPECT_EQ(request.transparentColour[14], 0x00FF00FFu);
    EXPECT_EQ(request.transparentColour[0], kWhite);
}

TEST(IconSlotSetTest, AcceptedEmptySlotsReceiveWhitePicturesThatStay) {
    SlotFiles files(kCategoryIcons);
    IconSlotSet slotSet(kCategoryIcons);
    PackFileService packFiles;
    QSignalSpy changed(&slotSet, &IconSlotSet::slotChanged);
    slotSet.LoadAll(Resolution::High, files.WriteAll(Resolution::High, 15));
    {
        // The inner block ends this recorder before the next one is made, so each holds the
        // messages of one run only. No answers are queued, yet the question counts as accepted:
        // the success message follows it and the low pictures get filled.
        RecordingMessageBoxes boxes;
        slotSet.Generate(files.OutputPath("first"), packFiles);
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].text, text::kLowMissing);
    }
    for (int index = 0; index < kSlotCount; ++index) {
        const QImage& low = slotSet.slotAt(index).lowPicture;
        // The low pictures of this kind measure 9 by 9, so pixel (8, 8) is the far corner and
        // shows that the white fill reaches the end.
        ASSERT_EQ(low.size(), QSize(9, 9));
        EXPECT_EQ(ImagePixelAt(low, 8, 8), kWhite);
    }
    EXPECT_EQ(changed.count(), 30) << "fifteen loads and fifteen white pictures shown";
    RecordingMessageBoxes again;
    slotSet.Generate(files.OutputPath("second"), packFiles);
    // The second run asks nothing, because the white pictures now sit in the slots and no low
    // picture is missing any more.
    EXPECT_EQ(again.shown, std::vector{testing::Information(text::kSuccess)});
}

TEST(IconSlotSetTest, GenerateAsksTheDocumentsQuestionsAndStopsAtCancel) {
    using testing::Information;
    using testing::Question;
    // Each row gives which pictures are missing, the answers in the order they are used, and the
    // messages expected. The high question comes before the low one, so a cancel on the first
    // means the second is never asked.
    const struct {
        bool highMissing, lowMissing;
        std::deque<int> answers;
        bool written;
        std::vector<testing::ShownMessage> shown;
    } cases[] = {
        {false, false, {}, true, {Information(text::kSuccess)}},
        {false, true, {IDOK}, true, {Question(text::kLowMissing), Information(text::kSuccess)}},
        {true, false, {IDOK}, true, {Question(text::kHighMissing), Information(text::kSuccess)}},
        {true,
         true,
         {IDOK, IDOK},
         true,
         {Question(text::kHighMissing), Question(text::kLowMissing), Information(text::kSuccess)}},
        {true, true, {IDCANCEL}, false, {Question(text::kHighMissing)}},
        {true,
         true,
         {IDOK, IDCANCEL},
         false,
         {Question(text::kHighMissing), Question(text::kLowMissing)}},
    };
    SlotFiles files(kLargeAppIcons);
    const QStringList high = files.WriteAll(Resolution::High, 15);
    const QStringList low = files.WriteAll(Resolution::Low, 15);
    for (const auto& c : cases) {
        IconSlotSet slotSet(kLargeAppIcons);
        slotSet.LoadAll(Resolution::High, high);
        slotSet.LoadAll(Resolution::Low, low);
        // Several missing pictures still give one question each.
        if (c.highMissing) {
            slotSet.ClearPicture(2, Resolution::High);
            slotSet.ClearPicture(9, Resolution::High);
        }
        if (c.lowMissing) slotSet.ClearPicture(14, Resolution::Low);
        // Files go to memory and the store is new for each case, so its size is exactly 1 after a
        // written pack and 0 after a cancel.
        testing::MemoryPackFiles written;
        RecordingMessageBoxes boxes(c.answers);
        const GenerationResult result = slotSet.Generate(QStringLiteral("demo"), written);
        EXPECT_EQ(result.written(), c.written);
        EXPECT_EQ(result.outcome == GenerationOutcome::Cancelled, !c.written);
        EXPECT_EQ(boxes.shown, c.shown);
        EXPECT_EQ(written.files.size(), c.written ? 1u : 0u);
        if (!c.written) {
            EXPECT_TRUE(slotSet.slotAt(2).highPicture.isNull() ||
                        slotSet.slotAt(14).lowPicture.isNull())
                << "a cancelled generation fills no empty slot";
        }
    }
}

class EndToEndTest : public ::testing::TestWithParam<PackKind> {};

// Runs the whole path for one pack kind: sample files into slots, slots into a pack on disk, then
// the bytes read back and compared with the pattern, so a swapped slot, resolution or byte order
// shows up.
TEST_P(EndToEndTest, FilesLoadedIntoSlotsBecomeRecordsOfTheirPixels) {
    const PackKind kind = GetParam();
    RecordingMessageBoxes boxes;
    SlotFiles files(kind);
    IconSlotSet slotSet(kind);
    PackFileService packFiles;
    ASSERT_TRUE(slotSet.LoadAll(Resolution::High, files.WriteAll(Resolution::High, 15)));
    ASSERT_TRUE(slotSet.LoadAll(Resolution::Low, files.WriteAll(Resolution::Low, 15)));
    slotSet.Generate(files.OutputPath("pack.bmp"), packFiles);
    ASSERT_EQ(boxes.shown, std::vector{testing::Information(text::kSuccess)});

    // The output path was given as pack.bmp but the pack is read from pack.pdb: generation
    // replaces the extension.
    const std::vector<std::uint8_t> file =
        testing::ReadFileBytes(files.OutputPath("pack.pdb").toStdString());
    const RecordLayout layout = *IconRecordLayout(kind.width, kind.height);
    // The file is 78 bytes, then an 8-byte entry for each of the 15 slots, then 15 records of
    // equal length. The loop below reads each record's start from its entry, for slot 2 at 78 + 8
    // * 2 = 94.
    ASSERT_EQ(file.size(), 78 + 15 * (8 + layout.length));
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::span<const std::uint8_t> record =
            std::span(file).subspan(LoadBE32(file, 78 + 8 * slot));
        const std::span<const std::uint8_t> lowPixels = record.subspan(24);
        // The high pixels are found from the separator's offset, which depends on the picture
        // size, whereas the low pixels start at a fixed 24 bytes into the record.
        const std::span<const std::uint8_t> highPixels =
            record.subspan(layout.separatorOffset + 40);
        for (int y = 0; y < kind.height; ++y) {
            for (int x = 0; x < kind.width; ++x) {
                // Pixels are big-endian 16-bit values, stored row by row from the top without
                // padding. At width 30, pixel (3, 4) is at byte 2 * (4 * 30 + 3) = 246.
                ASSERT_EQ(LoadBE16(highPixels, 2 * (y * kind.width + x)),
                          ColorToRGB565(SampleColour(slot, true, x, y)));
            }
        }
        for (int y = 0; y < kind.lowHeight(); ++y) {
            for (int x = 0; x < kind.lowWidth(); ++x) {
                ASSERT_EQ(LoadBE16(lowPixels, 2 * (y * kind.lowWidth() + x)),
                          ColorToRGB565(SampleColour(slot, false, x, y)));
            }
        }
    }
}

// The last argument names each instance after its kind. GoogleTest accepts only letters, digits
// and underscores there and needs the names to differ, so a new kind's name has to follow that.
INSTANTIATE_TEST_SUITE_P(Kinds, EndToEndTest,
                         ::testing::Values(kLargeAppIcons, kSmallAppIcons, kCategoryIcons),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IconSlotSetTest, AColourIsWhiteWheneverTransparencyIsOff) {
    constexpr TColor kRed = 0x000000FF;
    IconSlotSet slotSet(kSmallAppIcons);
    // Each way a slot's flag and colour come in, given an opaque slot with another colour.
    const std::function<void(int)> ways[] = {
        [&](int tag) { slotSet.SetTransparency(tag, false, kRed); },
        [&](int tag) {
            // Only the colour is set, so this slot stays opaque by default and carries a colour
            // that Restore has to turn into white.
            IconSlot restored;
            restored.transparentColour = kRed;
            slotSet.Restore(tag, restored);
        },
        [&](int tag) {
            PackSlot fromAnotherTool;  // opaque, its colour fields red
            fromAnotherTool.transparentColour = kRed;
            fromAnotherTool.transparentValue = ColorToRGB565(kRed);
            slotSet.TakePackSlot(tag, fromAnotherTool);
        },
    };
    for (int way = 0; way < static_cast<int>(std::size(ways)); ++way) {
        // The way's number doubles as the slot tag, so each way works on a slot of its own. The
        // slot is made transparent and red first, so the way must reset both flag and colour to
        // pass.
        slotSet.SetTransparency(way, true, kRed);
        ways[way](way);
        EXPECT_FALSE(slotSet.slotAt(way).transparent) << way;
        EXPECT_EQ(slotSet.slotAt(way).transparentColour, kWhite) << way;
        // The request is checked as well as the slot, since generation works from the request.
        EXPECT_EQ(slotSet.MakePreviewRequest().transparentColour[static_cast<std::size_t>(way)],
                  kWhite)
            << way;
    }
}

TEST(IconSlotSetTest, PicturesWithAlphaKeepTheChosenKeyAndFollowItsChanges) {
    QTemporaryDir dir;
    QImage corner(30, 18, QImage::Format_ARGB32);
    corner.fill(qRgba(0x20, 0x40, 0x60, 255));
    // The clear pixel is black with alpha 0, so finding the key colour there later proves that
    // alpha decided it and not the pixel's own colour.
    corner.setPixel(0, 0, qRgba(0, 0, 0, 0));
    const QString path = dir.filePath("corner.png");
    ASSERT_TRUE(corner.save(path, "PNG"));
    IconSlotSet slotSet(kSmallAppIcons);
    constexpr TColor kChosen = 0x0000FF00, kChanged = 0x00FF0000;
    slotSet.SetTransparency(3, true, kChosen);
    ASSERT_TRUE(slotSet.LoadPicture(3, Resolution::High, path));
    EXPECT_TRUE(slotSet.slotAt(3).transparent);
    EXPECT_EQ(slotSet.slotAt(3).transparentColour, kChosen) << "the user's key stays";
    // Slot 4 loads the same file as slot 3 but has no key set beforehand, so the load itself has
    // to supply one.
    ASSERT_TRUE(slotSet.LoadPicture(4, Resolution::High, path));
    EXPECT_EQ(slotSet.slotAt(4).transparentColour, 0x00FF00FFu) << "no key yet: one is chosen";

    // The see-through corner is the key of the moment in the pack and in the preview, also
    // after the pictures were read once with the old key.
    const auto corner565 = [&](GenerationRequest request) {
        // The request is encoded and decoded again, so the value compared is what a reader of the
        // pack would get. Pixel 0 of slot 3's high picture is the top left corner made clear
        // above.
        const std::optional<std::vector<std::uint8_t>> pack = EncodeIconPack(request, "Test", 0);
        EXPECT_TRUE(pack);
        return ReadIconPack(*pack).iconSlots.at(3).high.pixels.at(0);
    };
    EXPECT_EQ(corner565(slotSet.MakePreviewRequest()), ColorToRGB565(kChosen));
    EXPECT_EQ(corner565(slotSet.MakeRequest("test")), ColorToRGB565(kChosen));
    // The key changes without loading the file again, so the slot must keep the picture's alpha
    // instead of fixing the key into its pixels at load time.
    slotSet.SetTransparency(3, true, kChanged);
    EXPECT_EQ(corner565(slotSet.MakePreviewRequest()), ColorToRGB565(kChanged));
    EXPECT_EQ(corner565(slotSet.MakeRequest("test")), ColorToRGB565(kChanged));
}

}  // namespace

// GoogleTest calls this to show a kind by name in its output. It finds the function through the
// namespace of its argument, a lookup that does not see into the unnamed namespace, so it has to
// stand outside that one.
void PrintTo(const PackKind& kind, std::ostream* out) { *out << kind.name; }

}  // namespace sigil
