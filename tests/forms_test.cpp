/*
 * Drives the program's Qt windows as a user or a screen reader would, and checks the slots, the
 * history, the status line and the pack files that result. FormsTest builds the windows on
 * scripted dialogs: a test queues the answers first, then clicks, and the dialogs take the answers
 * in order and note their titles. Message boxes and errors are recorded instead of shown. Widgets
 * are found by object name. Sample pictures have colours that follow from slot, density and
 * position, so a single pixel tells which file landed in which slot.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "AppWindows.h"
#include "BmpFixtures.h"
#include "Bmpresource.h"
#include "ByteOrder.h"
#include "FakePixelSource.h"
#include "FormStyle.h"
#include "Messages.h"
#include "PackOpening.h"
#include "PackTool.h"
#include "Pack_kinds.h"
#include "Pictures.h"
#include "PreviewWindow.h"
#include "ScriptedDialogs.h"
#include "SlotHistory.h"
#include "StatusLine.h"

namespace sigil {
namespace {

using testing::RecordingErrorDisplay;
using testing::RecordingMessageBoxes;
using testing::SampleColour;
using testing::ScriptedDialogs;
using testing::SlotFiles;

// The five windows as start-up makes them, each reachable through its global.
class FormsTest : public ::testing::Test {
protected:
    // Makes the components of the three editors at once, so that tests can find and click their
    // widgets without showing the form first.
    FormsTest() : windows(dialogs) {
        ApplyApplicationStyle();
        large.CreateComponents();
        small.CreateComponents();
        category.CreateComponents();
        windows.ShowChooser();
    }

    // Finds a descendant by its object name. A missing one is recorded as a failure and returned
    // as null, so a caller that uses the result at once relies on the name being right.
    template <typename Widget>
    static Widget* Find(QWidget* form, const QString& name) {
        auto* widget = form->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // Reads the colour from the box's palette, so the form need not be shown or painted.
    static QColor BoxColour(QWidget* form, int boxNumber) {
        return Find<QGroupBox>(form, QString("GroupBox%1").arg(boxNumber))
            ->palette()
            .color(QPalette::Window);
    }

    // Members are built in this order and destroyed in reverse. The dialogs must exist when
    // windows is constructed from them, and with the recorders they outlive the forms.
    ScriptedDialogs dialogs;
    RecordingMessageBoxes boxes;
    RecordingErrorDisplay errors;
    AppWindows windows;
    // These references point into windows, which therefore has to stay declared above them.
    TFirstForm& first = windows.first();
    TLargeAppForm& large = windows.large();
    TSmallAppForm& small = windows.small();
    TCatForm& category = windows.category();
    TInstructionsForm& instructions = windows.instructions();
};

// Checks the values that differ between the kinds against a table, then the naming and layout of
// the slot grid on the large editor.
TEST_F(FormsTest, PerKindValuesAndLayout) {
    const struct {
        IconPackEditor* form;
        const char* className;
        const char* name;
        const char* caption;
        const char* high;
        const char* loadLow;
        QRect highImage;
        QSize client;
        int statusTop;
    } kinds[] = {
        {&large,
         "sigil::TLargeAppForm",
         "LargeAppForm",
         "Sigilwork fo Orbidex 5: Large App Icons",
         "44x44",
         "Load all 22x22",
         {4, 12, 44, 44},
         {743, 349},
         326},
        {&small,
         "sigil::TSmallAppForm",
         "SmallAppForm",
         "Sigilwork for Orbidex 5: Small App Icons",
         "30x18",
         "Load all 15x9",
         {11, 25, 30, 18},
         {741, 350},
         327},
        {&category,
         "sigil::TCatForm",
         "CatForm",
         "Sigilwork for Orbidex 5: Category Icons",
         "18x18",
         "Load all 9x9",
         {15, 25, 18, 18},
         {741, 350},
         327},
    };
    for (const auto& kind : kinds) {
        QWidget* form = kind.form;
        EXPECT_EQ(form->objectName(), kind.name);
        EXPECT_STREQ(form->metaObject()->className(), kind.className);
        // The look-up by kind has to lead back to this very form; opening a pack relies on finding
        // the right editor.
        EXPECT_EQ(EditorForKind(kind.form->spec().kind), kind.form);
        EXPECT_EQ(form->windowTitle(), kind.caption);
        EXPECT_EQ(form->size(), kind.client);
        EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed border";
        EXPECT_EQ(Find<QGroupBox>(form, "GroupBox44")->title(), kind.high);
        EXPECT_EQ(Find<QPushButton>(form, "LoadLoBtn")->text(), kind.loadLow);
        EXPECT_EQ(Find<QLabel>(form, "Image29")->geometry(), kind.highImage);
        EXPECT_EQ(Find<QStatusBar>(form, "StatusLine")->geometry(),
                  QRect(0, kind.statusTop, kind.client.width(), 23));
    }
    // Every box by name: outer, high and low box of each slot, slot 1's named apart.
    for (int number = 1; number <= kSlotCount; ++number) {
        // Slot 1 breaks the pattern with outer box 3, high box 1 and low box 2. From slot 2 on,
        // slot n has 3n - 2, 3n - 1 and 3n, so slot 7 has 19, 20 and 21. Tests below use these
        // numbers directly.
        const int outer = number == 1 ? 3 : 3 * number - 2;
        const int high = number == 1 ? 1 : 3 * number - 1;
        const int low = number == 1 ? 2 : 3 * number;
        // Restricted to direct children, so an inner box that bore an outer box's number would not
        // be found here.
        const QList<QGroupBox*> outers = large.findChildren<QGroupBox*>(
            QString("GroupBox%1").arg(outer), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(outers.size(), 1) << number;
        QStringList inner;
        for (auto* box : outers[0]->findChildren<QGroupBox*>()) inner << box->objectName();
        EXPECT_EQ(inner,
                  QStringList({QString("GroupBox%1").arg(high), QString("GroupBox%1").arg(low)}))
            << number;
        EXPECT_EQ(outers[0]->title(), QString::number(number));
    }
    // 15 slots with three boxes each, and no other group box on the form.
    EXPECT_EQ(large.findChildren<QGroupBox*>().size(), 45);
    // Slot 15's at the bottom right of the grid.
    EXPECT_EQ(Find<QGroupBox>(&large, "GroupBox43")->geometry(), QRect(484, 220, 117, 105));
    EXPECT_EQ(Find<QGroupBox>(&large, "GroupBox43")->title(), "15");
    EXPECT_EQ(Find<QGroupBox>(&large, "GroupBox45")->geometry(), QRect(64, 16, 45, 45));
    // The tag is the slot's index from 0, one less than the number in the widget's name.
    EXPECT_EQ(Find<QCheckBox>(&large, "CheckBox15")->property("tag").toInt(), 14);
    EXPECT_EQ(Find<QPushButton>(&large, "TranspHiBtn")->text(), "Transparency for all ");
    EXPECT_EQ(Find<QPushButton>(&large, "HelpBtn")->geometry(), QRect(608, 172, 128, 25));
    EXPECT_EQ(Find<QPushButton>(&large, "SaveBtn")->toolTip(), "Generate Icon Pack");
    EXPECT_EQ(BoxColour(&large, 1), QColor(Qt::white));
}

TEST_F(FormsTest, CaptionsAreNotClipped) {
    for (QWidget* form : std::initializer_list<QWidget*>{&large, &small, &category}) {
        for (QPushButton* button : form->findChildren<QPushButton*>()) {
            // Caption, icon and 12 pixels for frame and padding. iconSize() gives a size even for
            // a button without an icon, so such a button is held to a stricter limit.
            const int needed = button->fontMetrics().horizontalAdvance(button->text()) +
                               button->iconSize().width() + 12;
            EXPECT_LE(needed, button->width()) << button->objectName().toStdString();
        }
        for (QCheckBox* box : form->findChildren<QCheckBox*>()) {
            EXPECT_LE(box->sizeHint().width(), box->width());
        }
        auto* panel = Find<QLabel>(form, "Panel1");
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()) + 6, panel->width());
    }
}

// GroupBox20 is slot 7's high box (3 * 7 - 1) and Image13 the label inside it (2 * 7 - 1). A click
// on the label has to reach the slot just as one on the box does.
TEST_F(FormsTest, BoxAndImageOfSlotSevenBothLoadSlotSeven) {
    SlotFiles files(kLargeAppIcons);
    large.show();
    for (const char* clicked : {"GroupBox20", "Image13"}) {
        const QString path = files.Write(QString(clicked) + ".bmp", 6, Resolution::High);
        dialogs.pictureAnswers.push_back(path);
        QTest::mouseClick(Find<QWidget>(&large, clicked), Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(ImagePixelAt(large.slotSet().slotAt(6).highPicture, 1, 2),
                  SampleColour(6, true, 1, 2));
        EXPECT_FALSE(Find<QLabel>(&large, "Image13")->pixmap().isNull());
    }
    EXPECT_EQ(dialogs.titles, QStringList({"Open an image", "Open an image"}));
    // The low box of slot 7 loads the low picture; cancelling changes nothing.
    QTest::mouseClick(Find<QWidget>(&large, "GroupBox21"), Qt::LeftButton, {}, QPoint(5, 30));
    // No answer is queued for this third dialog, which counts as cancelling it; the title is noted
    // all the same.
    EXPECT_TRUE(large.slotSet().slotAt(6).lowPicture.isNull());
    EXPECT_EQ(dialogs.titles.size(), 3);
}

TEST_F(FormsTest, TickThenCancelLeavesTheSlotOffAndWhite) {
    auto* check = Find<QCheckBox>(&small, "CheckBox4");
    // An empty answer stands for Cancel in the colour dialog.
    dialogs.colourAnswers.push_back(std::nullopt);
    check->click();
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(small.slotSet().slotAt(3).transparent);
    // Boxes 11 and 12 are the high and low box of slot 4.
    EXPECT_EQ(BoxColour(&small, 11), QColor(Qt::white));
    EXPECT_EQ(BoxColour(&small, 12), QColor(Qt::white));

    dialogs.colourAnswers.push_back(TColor{0x00FF00FF});
    check->click();
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(BoxColour(&small, 11), QColor(255, 0, 255));
    EXPECT_EQ(BoxColour(&small, 12), QColor(255, 0, 255));
    check->click();
    EXPECT_EQ(small.slotSet().slotAt(3).transparentColour, kWhite);
    EXPECT_EQ(BoxColour(&small, 12), QColor(Qt::white));
    // The dialog starts from the colour chosen last in this form, in any slot.
    Find<QCheckBox>(&small, "CheckBox9")->click();
    // Four clicks but three dialogs, as unticking asks nothing. The second still starts from white
    // because the first was cancelled, and the third from the colour chosen for slot 4, although
    // that slot has been switched off since.
    EXPECT_EQ(dialogs.colourStarts, (std::vector<TColor>{kWhite, kWhite, 0x00FF00FF}));
    EXPECT_EQ(category.slotSet().slotAt(3).transparentColour, kWhite) << "other forms untouched";
}

TEST_F(FormsTest, TransparencyForAllTicksEveryBoxWithOneDialog) {
    dialogs.colourAnswers.push_back(TColor{0x00336699});
    Find<QPushButton>(&category, "TranspHiBtn")->click();
    EXPECT_EQ(dialogs.colourStarts.size(), 1u);
    for (int number = 1; number <= kSlotCount; ++number) {
        EXPECT_TRUE(Find<QCheckBox>(&category, QString("CheckBox%1").arg(number))->isChecked());
        EXPECT_EQ(category.slotSet().slotAt(number - 1).transparentColour, 0x00336699u);
    }
    // TColor keeps red in its lowest byte, so 0x00336699 shows as red 0x99, green 0x66 and blue
    // 0x33. Box 44 is slot 15's high box.
    EXPECT_EQ(BoxColour(&category, 44), QColor(0x99, 0x66, 0x33));
    // Unticking one box afterwards asks nothing and turns that slot white.
    Find<QCheckBox>(&category, "CheckBox4")->click();
    EXPECT_EQ(dialogs.colourStarts.size(), 1u);
    // Box 11 belongs to slot 4, which was unticked, and box 14 to slot 5, which must keep its
    // colour.
    EXPECT_EQ(BoxColour(&category, 11), QColor(Qt::white));
    EXPECT_EQ(BoxColour(&category, 14), QColor(0x99, 0x66, 0x33));
}

TEST_F(FormsTest, EachFormsStatusLineShowsTheHintUnderThePointer) {
    for (IconPackEditor* form : std::initializer_list<IconPackEditor*>{&large, &small, &category}) {
        form->show();
        auto* save = Find<QPushButton>(form, "SaveBtn");
        // The event goes straight to the button, so the hint does not depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(5, 5), save->mapTo(form, QPointF(5, 5)),
                          save->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(save, &enter);
        EXPECT_EQ(Find<QStatusBar>(form, "StatusLine")->currentMessage(), "Generate Icon Pack");
    }
    // Each form's hints reach its own status line only.
    auto* box = Find<QGroupBox>(&small, "GroupBox5");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(box, &enter);
    EXPECT_EQ(Find<QStatusBar>(&small, "StatusLine")->currentMessage(), "Click to load image");
    EXPECT_EQ(Find<QStatusBar>(&large, "StatusLine")->currentMessage(), "Generate Icon Pack");
}

// Closing an editor hides it and keeps the object, so slots, labels and ticks have to be as they
// were when the chooser shows it again.
TEST_F(FormsTest, ClosingAndReopeningKeepsPicturesTicksAndColours) {
    SlotFiles files(kLargeAppIcons);
    // Queued ahead of the clicks: four low pictures for the Load all button and one colour for the
    // tick on slot 2.
    dialogs.picturesAnswers.push_back(files.WriteAll(Resolution::Low, 4));
    dialogs.colourAnswers.push_back(TColor{0x000000FF});
    first.findChild<QPushButton*>("LargeBtn")->click();
    ASSERT_TRUE(large.isVisible());
    Find<QPushButton>(&large, "LoadLoBtn")->click();
    Find<QCheckBox>(&large, "CheckBox2")->click();
    Find<QPushButton>(&large, "CloseBtn")->click();
    EXPECT_FALSE(large.isVisible());
    EXPECT_TRUE(first.isVisible());

    first.findChild<QPushButton*>("LargeBtn")->click();
    EXPECT_TRUE(large.isVisible());
    EXPECT_EQ(ImagePixelAt(large.slotSet().slotAt(3).lowPicture, 2, 2),
              SampleColour(3, false, 2, 2));
    // Image8 is slot 4's low picture (2 * 4), the last of the four that were loaded.
    EXPECT_FALSE(Find<QLabel>(&large, "Image8")->pixmap().isNull());
    EXPECT_TRUE(Find<QCheckBox>(&large, "CheckBox2")->isChecked());
    // Box 5 is slot 2's high box, and 0x000000FF is pure red.
    EXPECT_EQ(BoxColour(&large, 5), QColor(255, 0, 0));
}

TEST_F(FormsTest, ChooserPictureAndButtonShowTheSameSingleForm) {
    const struct {
        const char* image;
        const char* button;
        QWidget* form;
    } kinds[] = {{"Image1", "LargeBtn", &large},
                 {"Image2", "SmallBtn", &small},
                 {"Image3", "CatBtn", &category}};
    for (const auto& kind : kinds) {
        // topLevelWidgets() lists hidden windows too, so a second form of the same kind would
        // raise the count even if it were not on screen.
        const auto before = QApplication::topLevelWidgets().size();
        QTest::mouseClick(first.findChild<QWidget*>(kind.image), Qt::LeftButton);
        EXPECT_TRUE(kind.form->isVisible());
        kind.form->hide();
        // Pressed twice on purpose: the second press meets a form that is already open.
        first.findChild<QPushButton*>(kind.button)->click();
        first.findChild<QPushButton*>(kind.button)->click();
        EXPECT_TRUE(kind.form->isVisible());
        EXPECT_EQ(QApplication::topLevelWidgets().size(), before) << "no second window";
    }
}

TEST_F(FormsTest, InstructionsOpenBesideTheFormWithTheirNineteenLines) {
    large.show();
    Find<QPushButton>(&large, "HelpBtn")->click();
    EXPECT_TRUE(instructions.isVisible());
    EXPECT_TRUE(large.isVisible());
    EXPECT_EQ(instructions.windowTitle(), "Sigilwork Instructions");
    EXPECT_EQ(instructions.frameGeometry(), QRect(261, 228, 682, 365));
    auto* memo = Find<QPlainTextEdit>(&instructions, "Memo1");
    EXPECT_TRUE(memo->isReadOnly());
    const QStringList lines = memo->toPlainText().split('\n');
    // split() gives an empty last entry for a text that ends in a line break. That entry is the
    // nineteenth line, which is checked to be empty below.
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines[0], "Icon Pack consists of 15 icons.");
    EXPECT_EQ(lines[8].left(3), "1)\t");
    EXPECT_EQ(lines[12].left(3), "2)\t");
    EXPECT_EQ(lines[16].left(3), "3)\t");
    EXPECT_EQ(lines[17], "enter the name of a new Icon Pack. ");
    EXPECT_EQ(lines[18], "");
    EXPECT_EQ(first.findChild<QLabel*>("Label1")->text(),
              "Please choose which  Icon Pack do you want to create");
}

// Each of the nineteen lines fits the window's width: none wraps to leave a word alone.
TEST_F(FormsTest, InstructionLinesFitTheWindowWithoutWrapping) {
    instructions.show();
    auto* memo = Find<QPlainTextEdit>(&instructions, "Memo1");
    // Each line of the text is one block. A block whose layout has more than one line has wrapped
    // at the present width, and its text is returned so that a failure shows which line it was.
    const auto wrappedLines = [memo] {
        QStringList wrapped;
        for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
            if (block.layout()->lineCount() > 1) wrapped << block.text();
        }
        return wrapped;
    };
    EXPECT_EQ(wrappedLines().join('|').toStdString(), "");
    EXPECT_EQ(instructions.frameGeometry().size(), QSize(682, 365));
    // The text may be set smaller than the form's font to make the lines fit, but not below 9
    // pixels.
    EXPECT_GE(memo->font().pixelSize(), 9);
    EXPECT_LE(memo->font().pixelSize(), FormFont().pixelSize());
    // Made narrower by the user, the text wraps as any text box does.
    instructions.resize(300, 300);
    // Lets pending window and layout events run before the wrapping is read at the new width.
    QApplication::processEvents();
    EXPECT_FALSE(wrappedLines().isEmpty());
    instructions.resize(682, 365);
}

// Two other windows stay open while only the chooser closes, and exec() has to return 0 all the
// same.
TEST_F(FormsTest, ClosingTheChooserEndsTheEventLoopWithEditorsOpen) {
    large.show();
    instructions.show();
    // A zero timer fires from within the event loop, so the close happens only after exec() has
    // started.
    QTimer::singleShot(0, &first, [this] { first.close(); });
    bool stuck = false;
    QTimer::singleShot(5000, [&stuck] {
        stuck = true;
        QCoreApplication::exit(1);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(stuck);
}

// The window in front, so that its shortcuts take keys as they do for a user.
void Activate(QWidget& window) {
    window.show();
    window.activateWindow();
    // A failed ASSERT leaves only this helper. The calling test goes on, with the failure already
    // recorded.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Takes a copy of all slots after each of five steps, walks back with the undo key and forward
// with the redo keys, and compares with the matching copy at each stop.
TEST_F(FormsTest, UndoAndRedoOfEachKindOfStepRestoreTheSlotsExactly) {
    SlotFiles files(kLargeAppIcons);
    Activate(large);
    // Copies the slots, so that a later step cannot alter a state that was kept earlier.
    const auto snapshot = [this] {
        std::vector<IconSlot> all;
        for (int tag = 0; tag < kSlotCount; ++tag) all.push_back(large.slotSet().slotAt(tag));
        return all;
    };
    // Compares slot by slot over the length of a, so b must not be shorter. Each snapshot holds
    // kSlotCount slots.
    const auto same = [](const std::vector<IconSlot>& a, const std::vector<IconSlot>& b) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!a[i].SameContents(b[i])) return false;
        }
        return true;
    };
    dialogs.pictureAnswers.push_back(files.Write("one.bmp", 4, Resolution::High));
    dialogs.picturesAnswers.push_back(files.WriteAll(Resolution::Low, 15));
    // Two colours serve the three transparency steps, because the last one switches a slot off and
    // asks nothing.
    dialogs.colourAnswers = {TColor{0x000000FF}, TColor{0x00336699}};
    const std::vector<std::function<void()>> steps = {
        [&] {
            // Box 5 is slot 2's high box, and the click uses up the one queued picture.
            QTest::mouseClick(Find<QWidget>(&large, "GroupBox5"), Qt::LeftButton, {}, {20, 30});
        },
        [&] { Find<QPushButton>(&large, "LoadLoBtn")->click(); },
        [&] { Find<QCheckBox>(&large, "CheckBox3")->click(); },
        [&] { Find<QPushButton>(&large, "TranspHiBtn")->click(); },
        [&] { Find<QCheckBox>(&large, "CheckBox9")->click(); },  // off again
    };
    // states[i] holds the slots after i steps and states[0] the untouched form, so undoing step i
    // has to give states[i - 1].
    std::vector<std::vector<IconSlot>> states = {snapshot()};
    for (const auto& step : steps) {
        step();
        states.push_back(snapshot());
    }
    ASSERT_EQ(large.history().count(), 5) << "Load all and Transparency for all are one step each";
    const QKeySequence undo(Qt::CTRL | Qt::Key_Z);
    const QKeySequence redoKeys[] = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                     QKeySequence(Qt::CTRL | Qt::Key_Y)};
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        QTest::keySequence(&large, undo);
        ASSERT_TRUE(same(snapshot(), states[i - 1])) << "after undoing step " << i;
    }
    EXPECT_TRUE(Find<QLabel>(&large, "Image9")->pixmap().isNull()) << "the box is empty again";
    EXPECT_FALSE(Find<QCheckBox>(&large, "CheckBox3")->isChecked());
    for (std::size_t i = 1; i < states.size(); ++i) {
        // Odd steps are redone with Ctrl+Y and even ones with Ctrl+Shift+Z.
        QTest::keySequence(&large, redoKeys[i % 2]);  // both keys, as xcb binds them
        ASSERT_TRUE(same(snapshot(), states[i])) << "after redoing step " << i;
    }
    EXPECT_TRUE(Find<QCheckBox>(&large, "CheckBox3")->isChecked());
    // Box 8 is slot 3's high box. It shows the colour given to all slots, which replaced the red
    // it got from its own tick.
    EXPECT_EQ(BoxColour(&large, 8), QColor(0x99, 0x66, 0x33));

    // A new change after an undo drops what could have been redone.
    QTest::keySequence(&large, undo);
    dialogs.colourAnswers.push_back(TColor{0x0000FF00});
    Find<QCheckBox>(&large, "CheckBox1")->click();
    EXPECT_FALSE(large.history().canRedo());
}

// Writes a pack, makes one change, undoes it and writes again. The two files must agree in all but
// their name and date.
TEST_F(FormsTest, PackGeneratedAfterAnUndoIsThePackOfBeforeTheStep) {
    SlotFiles files(kCategoryIcons);
    dialogs.picturesAnswers = {files.WriteAll(Resolution::High, 15),
                               files.WriteAll(Resolution::Low, 15)};
    Find<QPushButton>(&category, "LoadHiBtn")->click();
    Find<QPushButton>(&category, "LoadLoBtn")->click();
    dialogs.savePathAnswers = {files.OutputPath("before"), files.OutputPath("after")};
    Find<QPushButton>(&category, "SaveBtn")->click();
    EXPECT_FALSE(category.HoldsChanges()) << "a generated pack is the clean state";
    dialogs.colourAnswers.push_back(TColor{0x00FF00FF});
    Find<QPushButton>(&category, "TranspHiBtn")->click();
    EXPECT_TRUE(category.HoldsChanges());
    EXPECT_EQ(Find<QLabel>(&category, "ChangesMark")->text(), "Changes not in a pack yet");
    // Takes back the single transparency step, which leads to the point where the pack was
    // written, so the flag and the mark both have to go.
    category.history().undo();
    EXPECT_FALSE(category.HoldsChanges()) << "back at the clean state";
    EXPECT_TRUE(Find<QLabel>(&category, "ChangesMark")->text().isEmpty());
    Find<QPushButton>(&category, "SaveBtn")->click();
    std::vector<std::uint8_t> before =
        testing::ReadFileBytes(files.OutputPath("before.pdb").toStdString());
    std::vector<std::uint8_t> after =
        testing::ReadFileBytes(files.OutputPath("after.pdb").toStdString());
    // 78 bytes of header, then for each of 15 slots an 8-byte entry and a record of 876 bytes: 78
    // + 15 * 884 = 13338.
    ASSERT_EQ(before.size(), 13338u);
    // "before" has six letters and "after" five with its closing zero, so copying six bytes
    // changes the one name fully into the other.
    std::copy_n("after\0", 6, before.begin());  // the names differ, and the dates
    // The four bytes at offset 36 hold a date that depends on when the file was written, so both
    // copies get zeros there.
    std::fill(before.begin() + 36, before.begin() + 40, 0);
    std::fill(after.begin() + 36, after.begin() + 40, 0);
    EXPECT_EQ(before, after);
}

TEST_F(FormsTest, ClosingTheChooserAsksOnlyWhenWorkWouldBeLost) {
    // No changes: it quits at once, as ever.
    QTimer::singleShot(0, &first, [this] { first.close(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(boxes.shown.empty());

    SlotFiles files(kLargeAppIcons);
    dialogs.picturesAnswers = {files.WriteAll(Resolution::High, 2)};
    Find<QPushButton>(&large, "LoadHiBtn")->click();
    dialogs.colourAnswers.push_back(TColor{0x00FF00FF});
    Find<QPushButton>(&category, "TranspHiBtn")->click();
    boxes.shown.clear();
    // A recorder of its own that answers Cancel. The question has to arrive here, and exactly
    // once.
    testing::RecordingMessageBoxes cancel({IDCANCEL});
    first.show();
    // close() returns false when the window refuses the close event.
    EXPECT_FALSE(first.close()) << "Cancel keeps the program running";
    ASSERT_EQ(cancel.shown.size(), 1u);
    // The small editor was left untouched, so its name must not appear in the question.
    EXPECT_EQ(cancel.shown[0].text,
              "Large App Icons, Category Icons hold changes that are not in a pack yet. Quit "
              "anyway?");
    EXPECT_EQ(cancel.shown[0].caption, "OB 5 Sigilwork");
    EXPECT_EQ(cancel.shown[0].flags, MB_ICONQUESTION | MB_OKCANCEL);
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(large.slotSet().slotAt(1).highPicture.isNull(), false);
}

// A pack made by the tool from pictures of odd sizes, with transparency in some slots.
QString ToolPack(SlotFiles& files, const PackKind& kind, const QString& name) {
    // Runs the command-line tool in-process and returns the path of the pack. It gets 14 high
    // pictures and one low one, so the pack also covers slots without a picture of their own.
    // Slots 2 and 9 are transparent, and the tests rely on slot 1 being opaque.
    std::vector<std::string> args = {"build",
                                     "--kind",
                                     std::string(kind.name),
                                     "-o",
                                     files.OutputPath(name).toStdString(),
                                     "--yes",
                                     "--transparent",
                                     "2=#FF00FF",
                                     "--transparent",
                                     "9=#123456"};
    // The number doubles as sample index, so slot 1 holds the colours of index 1 here, not of
    // index 0 as with the other sample files.
    for (int slot = 1; slot <= 14; ++slot) {
        const QString high = files.Write(QString("h%1.bmp").arg(slot), slot, Resolution::High);
        args.insert(args.end(), {"--high", high.toStdString()});
    }
    const QString odd = files.OutputPath("odd.bmp");
    // Wider than any icon of the kind but only 5 rows high, against 22, 9 or 9 rows of the low
    // icons. It therefore neither fills the slot nor merely needs cutting.
    testing::WriteFile(odd, testing::MakeBmp({kind.width + 3, 5, 24, false}, [](int x, int y) {
                           return SampleColour(3, false, x, y);
                       }));
    args.insert(args.end(), {"--low", odd.toStdString()});
    std::ostringstream out, err;
    EXPECT_EQ(RunPackTool(args, out, err, nullptr), 0) << err.str();
    return files.OutputPath(name + ".pdb");
}

TEST_F(FormsTest, OpenedPackGeneratedAgainUnderItsNameIsTheSameFileButForItsDates) {
    for (IconPackEditor* editor :
         std::initializer_list<IconPackEditor*>{&large, &small, &category}) {
        SlotFiles files(editor->spec().kind);
        const QString pack = ToolPack(files, editor->spec().kind, "Beach");
        // Read before the editor writes to the same path, since the comparison below needs the
        // tool's bytes and not the editor's.
        const std::vector<std::uint8_t> original = testing::UndatedPack(pack.toStdString());
        ASSERT_TRUE(OpenIconPack(pack));
        EXPECT_TRUE(editor->isVisible());
        EXPECT_FALSE(editor->HoldsChanges()) << "an opened pack is the clean state";
        // The pack was built with a transparent colour for slot 2, which has to arrive as a tick.
        EXPECT_TRUE(Find<QCheckBox>(editor, "CheckBox2")->isChecked());
        // Saves over the file that was opened, under the same name, so that nothing but the dates
        // may differ.
        dialogs.savePathAnswers.push_back(pack);
        Find<QPushButton>(editor, "SaveBtn")->click();
        EXPECT_EQ(dialogs.saveSuggestions.last(), pack) << "the dialog suggests the pack";
        EXPECT_EQ(testing::UndatedPack(pack.toStdString()), original)
            << editor->objectName().toStdString();
    }
    EXPECT_TRUE(errors.shown.isEmpty());
}

// Opens a pack, replaces one picture and saves over the original. Every byte outside that slot's
// record has to stay as it was.
TEST_F(FormsTest, ChangingOneSlotOfAnOpenedPackChangesOnlyItsRecord) {
    SlotFiles files(kSmallAppIcons);
    const QString pack = ToolPack(files, kSmallAppIcons, "Forest");
    const std::vector<std::uint8_t> before = testing::UndatedPack(pack.toStdString());
    dialogs.packAnswers.push_back(pack);
    Activate(small);
    // Goes through the keyboard shortcut and the dialog, where the test above calls OpenIconPack()
    // directly.
    QTest::keySequence(&small, QKeySequence::Open);
    ASSERT_EQ(dialogs.titles.last(), "Open Icon Pack");
    dialogs.pictureAnswers.push_back(files.Write("new.bmp", 11, Resolution::High));
    QTest::mouseClick(Find<QWidget>(&small, "GroupBox8"), Qt::LeftButton, {}, {20, 30});  // slot 3
    EXPECT_TRUE(small.HoldsChanges());
    dialogs.savePathAnswers.push_back(pack);
    Find<QPushButton>(&small, "SaveBtn")->click();
    const std::vector<std::uint8_t> after = testing::UndatedPack(pack.toStdString());
    ASSERT_EQ(after.size(), before.size());
    // The records begin at 198, which is 78 + 15 * 8, and each has 1416 bytes for this kind. Two
    // records come before slot 3's, so it starts at 198 + 2832 = 3030.
    const std::size_t slot3 = 198 + 2 * 1416;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i < slot3 || i >= slot3 + 1416) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    // Without this check, a save that left the old file in place would pass the loop above.
    EXPECT_NE(after, before);
}

// Goes through the ways an opening can end: refused for damage, cancelled by the user, confirmed,
// and opened with a warning. The history count and slot 1's colour tell whether the editor was
// changed.
TEST_F(FormsTest, PacksThatCannotOpenChangeNothingAndChangesAreAskedAbout) {
    SlotFiles files(kCategoryIcons);
    const QString pack = ToolPack(files, kCategoryIcons, "Cats");
    const QString damaged = files.OutputPath("damaged.pdb");
    std::vector<std::uint8_t> bytes = testing::ReadFileBytes(pack.toStdString());
    // Cuts the file inside record 6. With 876 bytes a record from offset 198 on, the sixth runs
    // from 4578 to 5453.
    bytes.resize(5000);
    testing::WriteFileBytes(damaged.toStdString(), bytes);
    dialogs.colourAnswers.push_back(TColor{0x0000FF00});
    Find<QPushButton>(&category, "TranspHiBtn")->click();
    EXPECT_FALSE(OpenIconPack(damaged));
    ASSERT_EQ(errors.shown.size(), 1);
    EXPECT_TRUE(errors.shown[0].contains("\"damaged.pdb\": it is not a sound icon pack"));
    EXPECT_TRUE(errors.shown[0].contains("record 6 ends at"));
    EXPECT_EQ(category.history().count(), 1) << "nothing changed";

    {
        // Lives in a block of its own, so the recorder that answers Cancel is gone before the next
        // one takes over.
        testing::RecordingMessageBoxes cancel({IDCANCEL});
        EXPECT_FALSE(OpenIconPack(pack));
        ASSERT_EQ(cancel.shown.size(), 1u);
        EXPECT_EQ(cancel.shown[0].text,
                  "This editor holds changes that are not in a pack yet. Open the pack anyway?");
        EXPECT_EQ(cancel.shown[0].caption, "OB 5 Sigilwork");
        EXPECT_EQ(category.slotSet().slotAt(0).transparentColour, 0x0000FF00u) << "kept";
    }
    testing::RecordingMessageBoxes yes({IDOK});
    EXPECT_TRUE(OpenIconPack(pack));
    EXPECT_EQ(category.slotSet().slotAt(0).transparentColour, kWhite);
    category.history().undo();
    EXPECT_EQ(category.slotSet().slotAt(0).transparentColour, 0x0000FF00u) << "opening is a step";

    // A pack of another tool's making, with its filler bytes set, opens with a warning.
    bytes = testing::ReadFileBytes(pack.toStdString());
    // Record 1 starts at 198. Behind its 24 bytes of header lie 9 * 9 low pixels of two bytes, 162
    // in all, so this is the first byte of filler after them.
    bytes[198 + 24 + 162] = 0x5A;
    testing::WriteFileBytes(damaged.toStdString(), bytes);
    // The undo above left the editor with changes, so the question about them comes first and the
    // warning second. Each gets an OK, and back() is the warning.
    testing::RecordingMessageBoxes warned({IDOK, IDOK});
    EXPECT_TRUE(OpenIconPack(damaged));
    ASSERT_FALSE(warned.shown.empty());
    EXPECT_EQ(warned.shown.back().flags, MB_ICONWARNING);
    EXPECT_NE(warned.shown.back().text.find("alignment filler"), std::string::npos);

    // An opaque slot whose colour is red, here and in the high-density bitmap, opens white,
    // and says so: generated again, its record changes.
    bytes = testing::ReadFileBytes(pack.toStdString());
    // The record's bytes 21 to 23 are its colour as red, green and blue. 198 + 21 is the offset
    // 219 that the warning names.
    bytes[198 + 21] = 0xFF;
    bytes[198 + 22] = 0x00;
    bytes[198 + 23] = 0x00;
    // 0xF800 is the same full red in 5-6-5, the top five bits, so that both places in the record
    // agree on the colour.
    StoreBE32(bytes, 198 + 204 + 16, 0xF800);
    testing::WriteFileBytes(damaged.toStdString(), bytes);
    testing::RecordingMessageBoxes red({IDOK, IDOK});
    EXPECT_TRUE(OpenIconPack(damaged));
    ASSERT_FALSE(red.shown.empty());
    EXPECT_EQ(red.shown.back().flags, MB_ICONWARNING);
    EXPECT_NE(red.shown.back().text.find(
                  "offset 219: slot 1 is opaque but its colour is #FF0000, not white"),
              std::string::npos)
        << red.shown.back().text;
    EXPECT_FALSE(category.slotSet().slotAt(0).transparent);
    EXPECT_EQ(category.slotSet().slotAt(0).transparentColour, kWhite);
}

TEST_F(FormsTest, APackDroppedOnABoxOpensInTheEditorOfItsKind) {
    SlotFiles files(kLargeAppIcons);
    const QString pack = ToolPack(files, kLargeAppIcons, "Dropped");
    small.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pack)});
    // The box does not take drops, so the editor under it does.
    QWidget* box = Find<QWidget>(&small, "GroupBox5");
    // The event carries a point in the form's coordinates that lies within the box, and it is sent
    // to the form.
    const QPoint at = box->mapTo(&small, QPoint(10, 10));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&small, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&small, &drop);
    // The small editor took the drop, but the pack holds large icons. The large editor has to open
    // and fill, and the small one stays empty.
    EXPECT_TRUE(large.isVisible());
    EXPECT_FALSE(large.slotSet().slotAt(0).highPicture.isNull());
    EXPECT_TRUE(small.slotSet().slotAt(0).highPicture.isNull());
    EXPECT_EQ(Find<QPushButton>(&large, "OpenBtn")->geometry(), QRect(608, 204, 128, 25));

    // On the chooser as well.
    SlotFiles categoryFiles(kCategoryIcons);
    QMimeData cats;
    cats.setUrls({QUrl::fromLocalFile(ToolPack(categoryFiles, kCategoryIcons, "Cats"))});
    QDragEnterEvent toChooser(QPoint(20, 20), Qt::CopyAction, &cats, Qt::LeftButton,
                              Qt::NoModifier);
    QApplication::sendEvent(&first, &toChooser);
    QDropEvent onChooser(QPoint(20, 20), Qt::CopyAction, &cats, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&first, &onChooser);
    EXPECT_TRUE(category.isVisible());
    // ToolPack() leaves slot 1 opaque and makes slot 2 transparent, so both kinds of slot are
    // looked at.
    EXPECT_TRUE(category.slotSet().slotAt(0).transparentColour == kWhite);
    EXPECT_TRUE(category.slotSet().slotAt(1).transparent);
}

// A drag of local files, as a file manager starts one, over a point of the form.
struct FileDrag {
    // Aims at point (10, 20) of the widget given. Null aims at (590, 300), which in the large
    // editor lies inside slot 15's outer box (484 to 600 across, 220 to 324 down) but below its
    // high picture box.
    FileDrag(QWidget* form, QWidget* over, const QStringList& paths)
        : form(form), at(over ? over->mapTo(form, QPoint(10, 20)) : QPoint(590, 300)) {
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
    }
    // Whether the form takes the drop here: the cursor says so.
    bool Accepted() {
        // Sends an enter and then a move at the same point. Both have to be accepted, because a
        // form may take the drag as it enters and still refuse it at this place.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form, &move);
        return enter.isAccepted() && move.isAccepted();
    }
    void Drop() {
        // Sent whatever Accepted() answered, so a test can also check that a drop in the wrong
        // place changes nothing.
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form, &drop);
    }
    QWidget* form;
    // In the coordinates of form. A test may set it after construction to aim at another point.
    QPoint at;
    QMimeData data;
};

TEST_F(FormsTest, DroppedPicturesFillTheBoxOrItsDensityFromItsSlotOn) {
    SlotFiles files(kLargeAppIcons);
    large.show();
    // One picture on slot 7's low box (its image, even) loads that picture alone.
    FileDrag one(&large, Find<QWidget>(&large, "Image14"),
                 {files.Write("single.bmp", 2, Resolution::Low)});
    ASSERT_TRUE(one.Accepted());
    one.Drop();
    // Image14 is slot 7's low picture (2 * 7), so the drop on the label has to find the box around
    // it.
    EXPECT_EQ(ImagePixelAt(large.slotSet().slotAt(6).lowPicture, 1, 1),
              SampleColour(2, false, 1, 1));
    EXPECT_TRUE(large.slotSet().slotAt(7).lowPicture.isNull());

    // Thirteen on slot 5's high box, in no order and one of them damaged: slots 5 to 15 take
    // the first eleven by natural name order, the damaged one is told, the rest still load.
    QStringList many = files.WriteAll(Resolution::High, 13);
    std::reverse(many.begin(), many.end());
    // Looked up by name, since the reversal above moved it. The file keeps its name and so its
    // place in the order.
    many[many.indexOf(files.OutputPath("hi-3.bmp"))] = files.Junk("hi-3.bmp");
    // Box 14 is slot 5's high box (3 * 5 - 1), which leaves 11 slots for the 13 files.
    FileDrag several(&large, Find<QWidget>(&large, "GroupBox14"), many);
    ASSERT_TRUE(several.Accepted());
    const int steps = large.history().count();
    several.Drop();
    EXPECT_EQ(large.history().count(), steps + 1) << "one step for the whole drop";
    // Index 4 takes hi-1 with the colours of sample 0, so index 6 is the place of hi-3. Natural
    // order matters from hi-10 on, which a plain comparison of the names would put before hi-2.
    for (int slot = 4; slot < kSlotCount; ++slot) {
        const QImage& picture = large.slotSet().slotAt(slot).highPicture;
        if (slot == 6) {
            EXPECT_TRUE(picture.isNull()) << "hi-3.bmp is damaged";
            continue;
        }
        EXPECT_EQ(ImagePixelAt(picture, 3, 3), SampleColour(slot - 4, true, 3, 3)) << slot;
    }
    EXPECT_TRUE(large.slotSet().slotAt(3).highPicture.isNull());
    ASSERT_EQ(errors.shown.size(), 1);
    EXPECT_NE(errors.shown[0].indexOf("hi-3.bmp"), -1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // 13 files from slot 5 on: 11 find a slot, and the message speaks of the last 2.
    EXPECT_EQ(boxes.shown[0].text, TooManyFilesMessage(13, 5).toStdString());
    EXPECT_EQ(boxes.shown[0].caption, "OB 5 Sigilwork");
    EXPECT_EQ(boxes.shown[0].flags, MB_ICONINFORMATION);
    EXPECT_NE(boxes.shown[0].text.find("last 2 files were not loaded"), std::string::npos);
    large.history().undo();
    EXPECT_TRUE(large.slotSet().slotAt(4).highPicture.isNull());

    // Pictures anywhere but on a picture box are refused, and a drop there changes nothing.
    for (QWidget* elsewhere : {static_cast<QWidget*>(nullptr), Find<QWidget>(&large, "SaveBtn"),
                               Find<QWidget>(&large, "CheckBox2")}) {
        FileDrag astray(&large, elsewhere, {files.Write("astray.bmp", 1, Resolution::High)});
        EXPECT_FALSE(astray.Accepted());
        astray.Drop();
    }
    EXPECT_TRUE(large.slotSet().slotAt(1).highPicture.isNull());
    // steps was taken before the big drop, which has been undone since. The refused drops must not
    // have moved the history from there.
    EXPECT_EQ(large.history().index(), steps);
    // Nor does the chooser take pictures: it has no slot for them.
    FileDrag toChooser(&first, nullptr, {files.Write("chooser.bmp", 1, Resolution::High)});
    // (590, 300) was chosen with the editors in mind, so the chooser gets a point of its own.
    toChooser.at = QPoint(20, 20);
    EXPECT_FALSE(toChooser.Accepted());
}

// The focused box carries a mark that stands out from the box's own colour, whatever it is:
// some of its pixels differ from that colour by far.
TEST_F(FormsTest, TheFocusMarkShowsOnEveryColourOfTheBox) {
    large.show();
    // setFocus() gives a widget the focus only within the active window, and without it the two
    // grabs below would look alike.
    QApplication::setActiveWindow(&large);
    auto* box = Find<QWidget>(&large, "GroupBox1");  // slot 1, high density
    auto* other = Find<QWidget>(&large, "GroupBox2");
    // The sum of the three channel differences, from 0 for equal colours to 765 between black and
    // white.
    const auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b));
    };
    for (const TColor colour : {kWhite, TColor{0x00400000}, TColor{0x00808080}, TColor{0}}) {
        large.slotSet().SetTransparency(0, true, colour);
        // Moves the focus away first, so that the box can be grabbed without its mark, in the same
        // colour as the second grab.
        other->setFocus();
        const QImage unfocused = box->grab().toImage();
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        const QImage focused = box->grab().toImage();
        ASSERT_EQ(focused.size(), unfocused.size());
        int standingOut = 0;
        for (int y = 0; y < focused.height(); ++y) {
            for (int x = 0; x < focused.width(); ++x) {
                // Counts a pixel only if the focus changed it and it is at least 300 away from the
                // box's colour. Mid grey leaves the least room: black is 3 * 128 = 384 away from
                // it and white 3 * 127 = 381.
                if (focused.pixel(x, y) != unfocused.pixel(x, y) &&
                    distance(focused.pixel(x, y), ToQRgb(colour)) >= 3 * 100) {
                    ++standingOut;
                }
            }
        }
        // Well over half a ring around the 44 x 44 picture.
        EXPECT_GE(standingOut, 2 * 44) << std::hex << colour;
    }
}

// Pixels of a widget that its focus changed to something far from the colour around them.
int StandingOut(QWidget* widget, QWidget* elsewhere, QRgb around) {
    const auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b));
    };
    // elsewhere has to be able to take the focus in the same window; otherwise the first grab
    // might already show the mark.
    elsewhere->setFocus();
    const QImage unfocused = widget->grab().toImage();
    widget->setFocus();
    // A widget that does not take the focus would simply give a count of 0, so this names the real
    // cause.
    EXPECT_TRUE(widget->hasFocus()) << widget->objectName().toStdString();
    const QImage focused = widget->grab().toImage();
    int standingOut = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) != unfocused.pixel(x, y) &&
                distance(focused.pixel(x, y), around) >= 3 * 100) {
                ++standingOut;
            }
        }
    }
    return standingOut;
}

// The picture box's own mark is its only one: some styles mark a focused group box's title.
TEST_F(FormsTest, AFocusedPictureBoxShowsOneMarkInEveryStyle) {
    large.show();
    QApplication::setActiveWindow(&large);
    auto* box = Find<QWidget>(&large, "GroupBox1");
    auto* other = Find<QWidget>(&large, "GroupBox2");
    // The mark may lie up to two pixels outside the rectangle around the box's children. Any
    // changed pixel beyond that counts as a second mark.
    const QRect mark = box->childrenRect().adjusted(-2, -2, 2, 2);
    for (const char* styleName : {"Fusion", "Windows"}) {
        const std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
        ASSERT_NE(style, nullptr) << styleName;
        box->setStyle(style.get());
        other->setFocus();
        const QImage unfocused = box->grab().toImage();
        box->setFocus();
        const QImage focused = box->grab().toImage();
        int inMark = 0, elsewhere = 0;
        for (int y = 0; y < focused.height(); ++y) {
            for (int x = 0; x < focused.width(); ++x) {
                if (focused.pixel(x, y) == unfocused.pixel(x, y)) continue;
                // Any change counts, however faint, because a style's own dotted line around the
                // title would be a thin one.
                ++(mark.contains(x, y) ? inMark : elsewhere);
            }
        }
        EXPECT_GE(inMark, 2 * 44) << styleName;
        EXPECT_EQ(elsewhere, 0) << styleName << ": a mark around the title";
        // setStyle() takes no ownership, so the box must be off this style before the unique_ptr
        // deletes it at the end of the round.
        box->setStyle(nullptr);
    }
}

// Buttons and check boxes carry the picture boxes' mark, also when the focus came by a click,
// in the desktop's style and in the one of another desktop.
TEST_F(FormsTest, ButtonsAndCheckBoxesMarkTheFocusAsPictureBoxesDo) {
    large.show();
    QApplication::setActiveWindow(&large);
    // The colour around the marks, from which a changed pixel has to stand out.
    const QRgb face = large.palette().color(QPalette::Button).rgb();
    QWidget* elsewhere = Find<QWidget>(&large, "GroupBox1");
    const std::vector<QWidget*> marked = {Find<QWidget>(&large, "SaveBtn"),
                                          Find<QWidget>(&large, "CheckBox4"),
                                          Find<QWidget>(&large, "FitBox")};
    for (const char* styleName : {"Fusion", "Windows"}) {
        // The style under test is the one that FocusMarksOver() returns for the plain style, so
        // the marks are checked over two different looks.
        const std::unique_ptr<QStyle> style = FocusMarksOver(QStyleFactory::create(styleName));
        for (QWidget* widget : marked) widget->setStyle(style.get());
        // Well over a ring's half around the text of each.
        EXPECT_GE(StandingOut(marked[0], elsewhere, face), 150) << styleName;
        EXPECT_GE(StandingOut(marked[1], elsewhere, face), 80) << styleName;
        EXPECT_GE(StandingOut(marked[2], elsewhere, face), 80) << styleName;
        for (QWidget* widget : marked) widget->setStyle(nullptr);
    }
    // And so with the application's style.
    QApplication::setActiveWindow(&first);
    EXPECT_GE(StandingOut(Find<QWidget>(&first, "LargeBtn"), Find<QWidget>(&first, "CatBtn"),
                          first.palette().color(QPalette::Button).rgb()),
              100);
}

// Tooltips and menus are windows of their own, which would take the desktop's font.
TEST_F(FormsTest, TooltipsAndTheBoxesMenuHaveTheWindowsFont) {
    large.show();
    QWidget* box = Find<QWidget>(&large, "GroupBox8");
    QToolTip::showText(box->mapToGlobal(QPoint(10, 10)), box->toolTip(), box);
    QWidget* tip = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Qt's tooltip window is of a private class, so it can only be picked out by its class
        // name among the top-level windows.
        if (window->inherits("QTipLabel") && window->isVisible()) tip = window;
    }
    ASSERT_NE(tip, nullptr);
    // QFontInfo tells which font is really in use after matching, where comparing two QFont
    // objects would only compare the requests.
    EXPECT_EQ(QFontInfo(tip->font()).family(), QFontInfo(large.font()).family());
    EXPECT_EQ(QFontInfo(tip->font()).pixelSize(), QFontInfo(large.font()).pixelSize());
    QToolTip::hideText();
    // Index 2 is slot 3, the slot of the box above. The menu belongs to the caller and goes with
    // the unique_ptr.
    const std::unique_ptr<QMenu> menu = large.pictureActions().Menu({2, Resolution::High});
    EXPECT_EQ(menu->font(), large.font());
    EXPECT_EQ(large.font(), FormFont());
}

// Works through the keyboard and clipboard side of slot 3, then looks at the menu of an empty
// slot. The later parts build on what the earlier ones left in the slot and on the clipboard.
TEST_F(FormsTest, PictureBoxesTakeKeysPasteCopyClearAndHaveAMenu) {
    SlotFiles files(kSmallAppIcons);
    small.show();
    QApplication::setActiveWindow(&small);
    auto* high = Find<QWidget>(&small, "GroupBox8");  // slot 3
    auto* low = Find<QWidget>(&small, "GroupBox9");
    // Tab reaches the boxes in slot order: high, low, check box, then the next slot.
    high->setFocus();
    EXPECT_TRUE(high->hasFocus());
    // Tab goes to whatever holds the focus at that moment, so the first wrong step is reported
    // with the name that was expected.
    for (const char* next : {"GroupBox9", "CheckBox3", "GroupBox11", "GroupBox12"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(&small, next)) << next;
    }
    // Enter and Space open the load dialog of the focused box.
    dialogs.pictureAnswers.push_back(files.Write("enter.bmp", 2, Resolution::High));
    QTest::keyClick(high, Qt::Key_Return);
    // No answer is left for this dialog, so it counts as cancelled and the low box stays empty for
    // the paste below.
    QTest::keyClick(low, Qt::Key_Space);
    EXPECT_EQ(dialogs.titles, QStringList({"Open an image", "Open an image"}));
    EXPECT_EQ(ImagePixelAt(small.slotSet().slotAt(2).highPicture, 0, 0),
              SampleColour(2, true, 0, 0));

    // A pasted picture larger than the slot is cropped as a loaded one, and keeps its alpha.
    QImage pasted(40, 30, QImage::Format_ARGB32);
    // The 30 x 18 crop about the centre starts at (10 / 2, 12 / 2) = (5, 6), just where the clear
    // pixel is set. The 15 x 9 crop for the low box starts further in and misses it, so that paste
    // stays opaque.
    pasted.fill(qRgb(0x10, 0x80, 0xF0));
    pasted.setPixel(5, 6, qRgba(0, 0, 0, 0));  // (0, 0) of the 30 x 18 crop
    QGuiApplication::clipboard()->setImage(pasted);
    const PictureRef lowOfSlot3{2, Resolution::Low};
    EXPECT_TRUE(small.pictureActions().Menu(lowOfSlot3)->actions()[1]->isEnabled()) << "Paste";
    QTest::keyClick(low, Qt::Key_V, Qt::ControlModifier);
    const QImage& lowPicture = small.slotSet().slotAt(2).lowPicture;
    EXPECT_EQ(lowPicture.size(), QSize(15, 9));
    EXPECT_EQ(lowPicture.format(), QImage::Format_RGB32);
    // Red 0x10 is in the lowest byte of TColor and blue 0xF0 in the third.
    EXPECT_EQ(ImagePixelAt(lowPicture, 0, 0), TColor{0x00F08010});
    EXPECT_FALSE(small.slotSet().slotAt(2).transparent);
    QTest::keyClick(high, Qt::Key_V, Qt::ControlModifier);
    const IconSlot& pastedInto = small.slotSet().slotAt(2);
    EXPECT_EQ(qAlpha(pastedInto.highPicture.pixel(0, 0)), 0);
    EXPECT_EQ(pastedInto.highPicture.size(), QSize(30, 18));
    EXPECT_TRUE(pastedInto.transparent) << "see-through switches transparency on";
    EXPECT_EQ(pastedInto.transparentColour, 0x00FF00FFu);

    // Copy puts the slot's picture on the clipboard; Delete makes the box empty again.
    QTest::keyClick(low, Qt::Key_C, Qt::ControlModifier);
    // QImage's comparison also looks at the pixel format, so the clipboard's picture is first
    // brought to that of the slot.
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              small.slotSet().slotAt(2).lowPicture);
    QTest::keyClick(low, Qt::Key_Delete);
    EXPECT_TRUE(small.slotSet().slotAt(2).lowPicture.isNull());
    EXPECT_TRUE(Find<QLabel>(&small, "Image6")->pixmap().isNull());
    small.history().undo();
    EXPECT_FALSE(small.slotSet().slotAt(2).lowPicture.isNull()) << "a clear is one step";

    // The menu of an empty box can load and paste, but has nothing to copy or clear.
    const std::unique_ptr<QMenu> menu = small.pictureActions().Menu({9, Resolution::High});
    QStringList texts;
    std::vector<bool> enabled;
    for (QAction* action : menu->actions()) {
        texts << action->text();
        enabled.push_back(action->isEnabled());
    }
    // The empty text is the separator's, which is an action like the others and counts when
    // entries are picked by position.
    EXPECT_EQ(texts, QStringList({"&Load...", "&Paste", "&Copy", "C&lear", "", "&Make from 15x9",
                                  "Make all &missing pictures"}));
    // The separator counts as enabled. "Make from 15x9" is off, because slot 10 has no low picture
    // to make the high one from.
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, false, true, false, true}));
    // Entry 1 is Paste. The clipboard still holds the low picture that was copied above.
    menu->actions()[1]->trigger();
    EXPECT_FALSE(small.slotSet().slotAt(9).highPicture.isNull());

    // An oversized picture on the clipboard is refused, and the slot keeps its picture.
    QImage oversized(kMaxPictureSide + 1, kMaxPictureSide, QImage::Format_RGB32);
    // Too large by a single pixel, and in its width alone, so the limit is tested right at its
    // edge.
    oversized.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(oversized);
    QTest::keyClick(high, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(errors.shown.size(), 1);
    EXPECT_NE(errors.shown[0].indexOf("the pasted picture"), -1);
    EXPECT_EQ(small.slotSet().slotAt(2).highPicture.size(), QSize(30, 18));
}

TEST_F(FormsTest, FitPicturesAndMadeDensitiesAreStepsOfTheirOwn) {
    SlotFiles files(kLargeAppIcons);
    large.show();
    auto* fit = Find<QCheckBox>(&large, "FitBox");
    EXPECT_EQ(fit->geometry(), QRect(608, 268, 128, 17));
    EXPECT_EQ(fit->text(), "Fit pictures");
    QImage wide(88, 44, QImage::Format_RGB32);
    wide.fill(qRgb(0, 0, 0xFF));
    const QString path = files.OutputPath("wide.png");
    ASSERT_TRUE(wide.save(path, "PNG"));
    fit->click();
    dialogs.pictureAnswers.push_back(path);
    QTest::mouseClick(Find<QWidget>(&large, "GroupBox1"), Qt::LeftButton, {}, QPoint(20, 30));
    // Refers into the slot set, so the checks after each step and undo see the slot as it then is.
    const IconSlot& slot = large.slotSet().slotAt(0);
    // 88 x 44 fits as 44 x 22, centred; above and below it is see-through.
    EXPECT_EQ(slot.highPicture.size(), QSize(44, 44));
    EXPECT_EQ(qAlpha(slot.highPicture.pixel(0, 0)), 0);
    // The 22 rows of the fitted picture leave (44 - 22) / 2 = 11 clear rows above it, so row 0 is
    // see-through and row 22 is blue from its first column on.
    EXPECT_EQ(slot.highPicture.pixel(0, 22), qRgb(0, 0, 0xFF));
    EXPECT_FALSE(slot.transparent) << "a bitmap's own pixels were all opaque";
    const int steps = large.history().count();
    // The last entry is "Make all missing pictures". Slot 1's low picture is the only one with a
    // partner to be made from, so one is made.
    large.pictureActions().Menu({0, Resolution::Low})->actions().back()->trigger();
    EXPECT_EQ(slot.lowPicture.size(), QSize(22, 22));
    EXPECT_EQ(large.history().count(), steps + 1);
    EXPECT_EQ(Find<QStatusBar>(&large, "StatusLine")->currentMessage(),
              "1 missing picture made from its partner");
    // The first undo takes back the made picture and the second the load, which shows that the two
    // are separate steps.
    large.history().undo();
    EXPECT_TRUE(slot.lowPicture.isNull());
    large.history().undo();
    EXPECT_TRUE(slot.highPicture.isNull()) << "the fitted load was one step";
}

TEST_F(FormsTest, SlotControlsHaveAccessibleNamesAndDescriptionsThatFollowTheSlot) {
    large.show();
    // Gives an empty text when the control has no interface, so the comparison fails instead of
    // the program.
    const auto told = [&](const char* name, QAccessible::Text text) {
        QAccessibleInterface* control =
            QAccessible::queryAccessibleInterface(Find<QWidget>(&large, name));
        return control ? control->text(text) : QString();
    };
    EXPECT_EQ(told("GroupBox8", QAccessible::Name), "Slot 3 high-density picture");
    EXPECT_EQ(told("GroupBox9", QAccessible::Name), "Slot 3 low-density picture");
    EXPECT_EQ(told("CheckBox3", QAccessible::Name), "Slot 3 transparency");
    EXPECT_EQ(told("GroupBox8", QAccessible::Description), "44x44, empty");
    EXPECT_EQ(told("GroupBox9", QAccessible::Description), "22x22, empty");
    EXPECT_EQ(told("CheckBox3", QAccessible::Description), "off");
    QImage picture(44, 44, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // Changed through the slot set and not through the widgets, so the descriptions have to follow
    // the slot itself and not the clicks.
    large.slotSet().TakePicture(2, Resolution::High, picture, "blue");
    large.slotSet().SetTransparency(2, true, 0x00FF00FF);
    EXPECT_EQ(told("GroupBox8", QAccessible::Description), "44x44, loaded");
    EXPECT_EQ(told("GroupBox9", QAccessible::Description), "22x22, empty");
    EXPECT_EQ(told("CheckBox3", QAccessible::Description), "on, #FF00FF");
}

// What a screen reader is told, as Qt tells it: the interfaces that its desktop bridge reads.
class AccessibleTree {
public:
    // Records a failure for an object without an interface and returns null. Text() and Role()
    // turn that into an empty text and NoRole, so a test goes on to its own comparison.
    static QAccessibleInterface* Of(QObject* object) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(object);
        EXPECT_NE(control, nullptr) << object->objectName().toStdString();
        return control;
    }
    static QString Text(QObject* object, QAccessible::Text text) {
        QAccessibleInterface* control = Of(object);
        return control ? control->text(text) : QString();
    }
    static QAccessible::Role Role(QObject* object) {
        QAccessibleInterface* control = Of(object);
        return control ? control->role() : QAccessible::NoRole;
    }
};

TEST_F(FormsTest, EveryWindowIsAWindowToAssistiveTools) {
    large.show();
    // The click makes the preview, which has to exist before large.preview() goes into the list of
    // windows below.
    Find<QPushButton>(&large, "PreviewBtn")->click();
    Find<QPushButton>(&large, "HelpBtn")->click();
    ASSERT_NE(large.preview(), nullptr);
    for (QWidget* window : std::initializer_list<QWidget*>{&first, &large, &small, &category,
                                                           &instructions, large.preview()}) {
        // A plain widget would be a "client", which the desktop's bridge calls a filler.
        EXPECT_EQ(AccessibleTree::Role(window), QAccessible::Window)
            << window->objectName().toStdString();
        EXPECT_EQ(AccessibleTree::Text(window, QAccessible::Name), window->windowTitle());
    }
    // Its widgets are still what Qt makes of them.
    EXPECT_EQ(AccessibleTree::Role(Find<QWidget>(&large, "SaveBtn")), QAccessible::Button);
    EXPECT_EQ(AccessibleTree::Role(Find<QWidget>(&large, "CheckBox1")), QAccessible::CheckBox);
    // Box 3 is the outer box of slot 1 and only groups its contents. The picture boxes inside are
    // buttons to a screen reader, as a test below checks.
    EXPECT_EQ(AccessibleTree::Role(Find<QWidget>(&large, "GroupBox3")), QAccessible::Grouping);
}

TEST_F(FormsTest, SlotsAndTheirPicturesHaveNamesOfTheirOwnForScreenReaders) {
    large.show();
    // Collects the names of all 30 pictures; one used twice would leave the set smaller than that.
    QSet<QString> imageNames;
    for (int number = 1; number <= kSlotCount; ++number) {
        auto* outer =
            Find<QGroupBox>(&large, QString("GroupBox%1").arg(number == 1 ? 3 : 3 * number - 2));
        EXPECT_EQ(outer->title(), QString::number(number)) << "the caption on screen stays";
        EXPECT_EQ(AccessibleTree::Text(outer, QAccessible::Name), QString("Slot %1").arg(number));
        // Slot n has Image 2n - 1 for its high picture and 2n for its low one, so slot 3 has
        // Image5 and Image6.
        for (const int image : {2 * number - 1, 2 * number}) {
            const QString name = AccessibleTree::Text(
                Find<QLabel>(&large, QString("Image%1").arg(image)), QAccessible::Name);
            EXPECT_FALSE(name.isEmpty());
            // The size on the label is the same in every slot and would not tell one picture from
            // another.
            EXPECT_NE(name, "44x44");
            imageNames.insert(name);
        }
    }
    EXPECT_EQ(imageNames.size(), 2 * kSlotCount) << "each picture named apart";
    EXPECT_EQ(AccessibleTree::Text(Find<QLabel>(&large, "Image5"), QAccessible::Name),
              "Slot 3 high-density image");
    EXPECT_EQ(AccessibleTree::Text(Find<QLabel>(&large, "Image5"), QAccessible::Description),
              "44x44, empty");
}

// The press must return before the load dialog opens, since a modal dialog inside doAction() would
// leave the screen reader waiting for its answer.
TEST_F(FormsTest, ScreenReadersPressPictureBoxesAndNameTheChoosersPicturesAndTheInstructions) {
    large.show();
    // Press loads, as a click does, once the screen reader has its answer.
    SlotFiles files(kLargeAppIcons);
    for (const char* boxName : {"GroupBox8", "GroupBox9"}) {
        QAccessibleInterface* box = AccessibleTree::Of(Find<QWidget>(&large, boxName));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->role(), QAccessible::Button);
        QAccessibleActionInterface* actions = box->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        const QString path = files.Write(
            QString("%1.bmp").arg(boxName), 3,
            std::string_view(boxName) == "GroupBox8" ? Resolution::High : Resolution::Low);
        dialogs.pictureAnswers.push_back(path);
        // Counted afresh for each box, because the titles of both rounds go into the same list.
        const qsizetype asked = dialogs.titles.size();
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(dialogs.titles.size(), asked) << "not while the screen reader waits";
        // Runs the press that was put off until the event loop, and with it the dialog.
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.titles.size(), asked + 1);
        EXPECT_EQ(dialogs.titles.back(), "Open an image");
    }
    const IconSlot& slot = large.slotSet().slotAt(2);
    EXPECT_FALSE(slot.highPicture.isNull());
    EXPECT_FALSE(slot.lowPicture.isNull());

    // The chooser's pictures and the instructions' text.
    for (const char* sample : {"Image1", "Image2", "Image3"}) {
        EXPECT_FALSE(
            AccessibleTree::Text(Find<QLabel>(&first, sample), QAccessible::Name).isEmpty());
    }
    EXPECT_EQ(AccessibleTree::Text(Find<QLabel>(&first, "Image2"), QAccessible::Name),
              "Small App Icons sample");
    instructions.show();
    EXPECT_EQ(AccessibleTree::Text(Find<QPlainTextEdit>(&instructions, "Memo1"), QAccessible::Name),
              "Instructions");
}

TEST_F(FormsTest, ThePreviewTellsScreenReadersItsZoomPicturesAndBackground) {
    large.show();
    Find<QPushButton>(&large, "PreviewBtn")->click();
    PreviewWindow* preview = large.preview();
    ASSERT_NE(preview, nullptr);
    QAccessibleInterface* zoom = AccessibleTree::Of(Find<QComboBox>(preview, "ZoomBox"));
    ASSERT_NE(zoom, nullptr);
    QStringList labels;
    // Asks for the Label relation alone: each pair names an interface that labels the zoom box and
    // the kind of relation.
    for (const auto& [label, relation] : zoom->relations(QAccessible::Label)) {
        labels << label->text(QAccessible::Name);
    }
    EXPECT_EQ(labels, QStringList{"Zoom:"});
    EXPECT_FALSE(AccessibleTree::Text(Find<QScrollArea>(preview, "PanelsArea"), QAccessible::Name)
                     .isEmpty());
    auto* low = Find<QLabel>(preview, "LowPanel");
    auto* high = Find<QLabel>(preview, "HighPanel");
    auto* background = Find<QPushButton>(preview, "BackgroundBtn");
    EXPECT_EQ(AccessibleTree::Text(low, QAccessible::Description),
              "The low-density icons of the pack as the handheld shows them, at 1x, on #FFFFFF");
    EXPECT_EQ(AccessibleTree::Text(background, QAccessible::Name), "Background...");
    EXPECT_EQ(AccessibleTree::Text(background, QAccessible::Description), "Set: #FFFFFF");
    preview->SetZoom(2);
    dialogs.colourAnswers.push_back(TColor{0x00336699});
    background->click();
    // The colour went in as 0x00336699 with red in the lowest byte, so it is told as #996633.
    EXPECT_EQ(AccessibleTree::Text(high, QAccessible::Description),
              "The high-density icons of the pack as the handheld shows them, at 2x, on #996633");
    EXPECT_EQ(AccessibleTree::Text(background, QAccessible::Description), "Set: #996633");
}

TEST_F(FormsTest, ReturnAndEnterPressTheFocusedButton) {
    QWidget* chooser = &windows.first();
    std::vector<QPushButton*> buttons;
    for (QWidget* form : {chooser, static_cast<QWidget*>(&large)}) {
        for (QPushButton* button : form->findChildren<QPushButton*>()) buttons.push_back(button);
    }
    // Three buttons on the chooser and at least eight on the editor, so a look-up that finds
    // nothing cannot let the loops pass.
    ASSERT_GE(buttons.size(), 3u + 8u);
    for (QPushButton* button : buttons) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            // Shown again for each key, because the press of the editor's close button hides the
            // very window it belongs to.
            button->window()->show();
            QSignalSpy pressed(button, &QPushButton::clicked);
            button->setFocus();
            QTest::keyClick(button, key);
            EXPECT_EQ(pressed.count(), 1) << button->objectName().toStdString();
            // Hides whatever the press opened, such as the instructions or the preview, so each
            // button starts with just these two windows.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window != chooser && window != &large) window->hide();
            }
        }
    }
}

// Runs four actions that have nothing to do in the state prepared here. Each must leave the step
// count, the clean state and the mark alone.
TEST_F(FormsTest, ActionsThatChangeNothingAddNoStepAndNoMark) {
    small.show();
    auto* mark = Find<QLabel>(&small, "ChangesMark");
    auto* forAll = Find<QPushButton>(&small, "TranspHiBtn");
    dialogs.colourAnswers.push_back(0x00FF00FF);
    forAll->click();
    // Marked clean after one real step, so that a needless further step would show in
    // HoldsChanges() as well as in the count.
    small.history().setClean();
    const int steps = small.history().count();
    const std::function<void()> nothing[] = {
        [&] {
            small.pictureActions().Clear({0, Resolution::High});
        },  // an empty box
        [&] {
            small.pictureActions().Derive({2, Resolution::Low});
        },  // nothing to make it from
        [&] { small.pictureActions().DeriveMissing(); },
        [&] {  // the colour every slot has already
            dialogs.colourAnswers.push_back(0x00FF00FF);
            forAll->click();
        },
    };
    // The actions run on the same form one after the other, and the index in the message tells
    // which of them added a step.
    for (std::size_t action = 0; action < std::size(nothing); ++action) {
        nothing[action]();
        EXPECT_EQ(small.history().count(), steps) << action;
        EXPECT_FALSE(small.HoldsChanges()) << action;
        EXPECT_TRUE(mark->text().isEmpty()) << action;
    }
}

TEST_F(FormsTest, StatusLineTellsWhereThePackWentUntilTheFormIsShownAgain) {
    SlotFiles files(kCategoryIcons);
    category.show();
    auto* status = Find<QStatusBar>(&category, "StatusLine");
    for (Resolution resolution : {Resolution::High, Resolution::Low}) {
        // Fills both densities completely, so that no question about missing pictures comes
        // between the click and the save.
        category.slotSet().LoadAll(resolution, files.WriteAll(resolution, kSlotCount));
    }
    dialogs.savePathAnswers.push_back(files.OutputPath("Cats.txt"));
    Find<QPushButton>(&category, "SaveBtn")->click();
    // The dialog answered with Cats.txt, but the pack is written, and reported, with the ending
    // .pdb.
    const QString written = "Icon pack written to " + files.OutputPath("Cats.pdb");
    EXPECT_EQ(status->currentMessage(), written);
    EXPECT_EQ(boxes.shown.back().text, "Icon pack was successfully generated");
    // A hint covers it while the pointer rests on a control, and then it is back.
    category.ShowHint("Return to startup form");
    // An empty hint is what the form gets when the pointer leaves a control.
    category.ShowHint(QString());
    EXPECT_EQ(status->currentMessage(), written);
    EXPECT_EQ(Find<QLabel>(&category, "ChangesMark")->text(), "");
    // Shown again, the form starts with an empty message area.
    category.ShowHint("Return to startup form");
    // Closed while a hint covers the message. Neither of the two may be there when the form is
    // shown again.
    Find<QPushButton>(&category, "CloseBtn")->click();
    category.show();
    EXPECT_EQ(status->currentMessage(), "");
    category.ShowHint(QString());
    EXPECT_EQ(status->currentMessage(), "");

    // A pack that could not be written: the generation's message, and why in the status line.
    dialogs.savePathAnswers.push_back(files.OutputPath("missing/Cats"));
    // The answer names a folder that was not made, so the write fails after the dialog was
    // accepted.
    Find<QPushButton>(&category, "SaveBtn")->click();
    EXPECT_EQ(boxes.shown.back().text, "Unable to create a file");
    EXPECT_EQ(status->currentMessage(), "The pack was not written: its folder does not exist");
}

// The dialogs start in the folder of the last file that loaded or was written, never in one
// where a load or a save failed (one of /proc, say, whose files can hold up a dialog).
TEST_F(FormsTest, OnlyAFileThatLoadedOrWasWrittenTellsTheDialogsWhereToStart) {
    SlotFiles files(kCategoryIcons);
    category.show();
    const QString notAPicture = files.OutputPath("notes.txt");
    {
        // The inner block closes the file, so its text is on disk before a dialog offers it.
        QFile notes(notAPicture);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture\n");
    }
    const QString picture = files.Write("one.bmp", 1, Resolution::High);
    // In each list of answers the first one fails and the second works, and each action below runs
    // twice to use up both.
    dialogs.pictureAnswers = {notAPicture, picture};
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(Find<QWidget>(&category, "Image3"), Qt::LeftButton, {}, {10, 10});
    }
    dialogs.picturesAnswers = {{notAPicture}, files.WriteAll(Resolution::Low, kSlotCount)};
    for (int i = 0; i < 2; ++i) Find<QPushButton>(&category, "LoadLoBtn")->click();
    // Loads without a dialog, so no entry for hi-1.bmp may appear in the list at the end.
    category.slotSet().LoadAll(Resolution::High, files.WriteAll(Resolution::High, kSlotCount));
    dialogs.savePathAnswers = {files.OutputPath("missing/Cats"), files.OutputPath("Cats")};
    for (int i = 0; i < 2; ++i) Find<QPushButton>(&category, "SaveBtn")->click();
    dialogs.packAnswers = {notAPicture, files.OutputPath("Cats.pdb")};
    Activate(category);
    for (int i = 0; i < 2; ++i) QTest::keySequence(&category, QKeySequence::Open);
    // Four entries for eight tries: the failures leave none. Load all notes the first of its
    // files, and the pack is noted twice, once when saved and once when opened.
    EXPECT_EQ(dialogs.worked.join('\n').toStdString(),
              QStringList({"picture:" + picture, "picture:" + files.OutputPath("lo-1.bmp"),
                           "pack:" + files.OutputPath("Cats.pdb"),
                           "pack:" + files.OutputPath("Cats.pdb")})
                  .join('\n')
                  .toStdString());
}

TEST(StatusLineTest, APathGivesWayInTheMiddleOfItsFoldersFirst) {
    const QFontMetrics metrics(FormFont());
    const QString lead = "Icon pack written to ";
    // The folders have 14 + 12 * 11 = 146 characters, more than a line of 400 pixels can take.
    const QString folders = "/home/someone/" + QString("icon-packs/").repeated(12);
    // The file name alone has 20 * 6 + 9 = 129 characters, so cutting the folders is not enough
    // and the name has to give way too.
    const QString longName = QString("beach-").repeated(20) + "icons.pdb";
    // From mildest to harshest: all fits, folders are cut, the name is cut but keeps its end, a
    // text without a path loses its end, and a width too small even for the lead.
    const struct {
        QString text, path;
        int width;
        QString shown;  // empty: shortened, beginning with begins and ending with ends
        QString begins, ends;
    } cases[] = {
        {lead, "/tmp/Cats.pdb", 400, lead + "/tmp/Cats.pdb"},
        {lead, folders + "Cats.pdb", 400, {}, lead + "/home/", "/Cats.pdb"},
        {lead, folders + longName, 300, {}, lead, "icons.pdb"},
        {"The pack was not written: " + QString("the reason ").repeated(20),
         {},
         300,
         {},
         "The pack was not written: the reason",
         "…"},
        {lead, "/tmp/Cats.pdb", 60, {}, "Icon", "…"},  // not even the lead fits
    };
    for (const auto& test : cases) {
        const QString shown = FittedPathMessage(test.text, test.path, metrics, test.width);
        // The width holds for every row, also for the one where the lead itself must be cut.
        EXPECT_LE(metrics.horizontalAdvance(shown), test.width) << shown.toStdString();
        if (!test.shown.isEmpty()) {
            EXPECT_EQ(shown, test.shown);
            continue;
        }
        EXPECT_TRUE(shown.contains(u'…')) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(test.begins)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(test.ends)) << shown.toStdString();
    }
}

// A path too long for the line loses the middle of its folders, never its file name, and
// keeps clear of the mark; the tooltip holds it whole.
TEST_F(FormsTest, ALongPathInTheStatusLineKeepsItsFileNameAndIsWholeInTheTooltip) {
    SlotFiles files(kCategoryIcons);
    category.show();
    auto* status = Find<QStatusBar>(&category, "StatusLine");
    auto* mark = Find<QLabel>(&category, "ChangesMark");
    // Two nested folders with four repeats each make the path far longer than the status line,
    // while each folder name stays within what file systems allow.
    const QString folder = files.OutputPath(QString("packs-for-the-handheld-").repeated(4) + "/" +
                                            QString("beach-and-mountain-icons-").repeated(4));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath("Cats.pdb");
    dialogs.savePathAnswers.push_back(path);
    Find<QPushButton>(&category, "SaveBtn")->click();
    ASSERT_EQ(boxes.shown.back().text, "Icon pack was successfully generated");
    // The message's room: from 6 pixels in to the mark, or to 12 pixels before the end.
    const auto shownWithin = [&](int right) {
        const QString shown = status->currentMessage();
        EXPECT_TRUE(shown.startsWith("Icon pack written to /")) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("-/Cats.pdb")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(u'…')) << shown.toStdString();
        EXPECT_LE(6 + status->fontMetrics().horizontalAdvance(shown), right);
        // The tooltip holds the bare path, without the words in front of it.
        EXPECT_EQ(status->toolTip(), path);
    };
    shownWithin(status->width() - 12);
    // A change brings the mark, which the message makes room for, with a margin of its own.
    category.slotSet().SetTransparency(0, true, 0x0000FF00);
    // With no clean state left in the history, the mark has to show, whether or not the change
    // above counts as a step.
    category.history().resetClean();
    ASSERT_EQ(mark->text(), "Changes not in a pack yet");
    // Handles the layout requests that the mark's new text has posted. Before that, its position
    // would still be the old one.
    QCoreApplication::sendPostedEvents();
    // The area of the mark's text in the coordinates of the status line, so it can be measured
    // against that line's right edge.
    const QRect markText = mark->contentsRect().translated(mark->pos());
    EXPECT_GE(markText.width(), mark->fontMetrics().horizontalAdvance(mark->text()));
    EXPECT_GE(status->width() - 1 - markText.right(), 8);
    shownWithin(mark->x() - 8);
    // A hint covers the message, and the message comes back fitted.
    category.ShowHint("Return to startup form");
    EXPECT_EQ(status->currentMessage(), "Return to startup form");
    category.ShowHint(QString());
    shownWithin(mark->x() - 8);
}

// Follows one slot from picture to preview at two densities, then changes background, zoom and
// transparency in turn. Each check reads single pixels of the panels at positions worked out from
// the layout of five by three icons.
TEST_F(FormsTest, PreviewShowsThePacksPixelsAndFollowsTheSlots) {
    large.show();
    auto* button = Find<QPushButton>(&large, "PreviewBtn");
    EXPECT_EQ(button->geometry(), QRect(608, 236, 128, 25));
    EXPECT_EQ(button->text(), "Preview");
    // Slot 7: a colour 5-6-5 cannot hold, and one pixel of the transparent colour.
    QImage high(44, 44, QImage::Format_RGB32);
    high.fill(qRgb(0x12, 0x34, 0x56));
    high.setPixel(3, 4, qRgb(0xFF, 0x00, 0xFF));
    QImage low(22, 22, QImage::Format_RGB32);
    low.fill(qRgb(0x00, 0xFF, 0x00));
    low.setPixel(1, 2, qRgb(0xFF, 0x00, 0xFF));
    IconSlotSet& set = large.slotSet();
    set.TakePicture(6, Resolution::High, high, "high");
    set.TakePicture(6, Resolution::Low, low, "low");
    set.SetTransparency(6, true, 0x00FF00FF);
    button->click();
    PreviewWindow* preview = large.preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), "Preview: Large App Icons");

    // Slot 7 is in row 2, column 2 of each panel: its cell starts one icon and a gap in.
    const QPoint cell(44 + 8, 44 + 8);
    // 0x00563412 is the fill colour 12 34 56 with red in the lowest byte. The way through 5-6-5
    // and back gives the nearest colour the pack can hold, which differs from the picture's.
    const QRgb held = ToQRgb(RGB565ToColor(ColorToRGB565(0x00563412)));
    QImage highPanel = preview->Panel(PreviewDensity::High);
    // Five icons of 44 pixels with four gaps of 8 make 252, and three rows with two gaps make 148.
    EXPECT_EQ(highPanel.size(), QSize(5 * 44 + 4 * 8, 3 * 44 + 2 * 8));
    EXPECT_EQ(highPanel.pixel(cell + QPoint(0, 0)), held) << "as the pack holds it";
    EXPECT_EQ(highPanel.pixel(cell + QPoint(3, 4)), qRgb(255, 255, 255)) << "the background";
    EXPECT_EQ(highPanel.pixel(cell - QPoint(1, 1)), qRgb(255, 255, 255)) << "the gap";
    // A low-density pixel is a square of four.
    const QImage lowPanel = preview->Panel(PreviewDensity::Low);
    // Low pixel (1, 2) covers columns 2 and 3 and rows 4 and 5 of the cell, and these two points
    // are opposite corners of that square.
    for (const QPoint inside : {QPoint(2, 4), QPoint(3, 5)}) {
        EXPECT_EQ(lowPanel.pixel(cell + inside), qRgb(255, 255, 255));
    }
    // (4, 4) is the first pixel of the next low pixel, (2, 2), which has the plain green of the
    // fill.
    EXPECT_EQ(lowPanel.pixel(cell + QPoint(4, 4)), qRgb(0, 255, 0));
    // Empty slots show white and stay empty for the missing-picture question.
    EXPECT_EQ(highPanel.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_TRUE(set.slotAt(0).highPicture.isNull());

    // Another background, a zoom, and a change of the slot all show.
    preview->SetBackground(qRgb(0, 0, 0x80));
    preview->SetZoom(2);
    highPanel = preview->Panel(PreviewDensity::High);
    EXPECT_EQ(highPanel.size(), QSize(2 * (5 * 44 + 4 * 8), 2 * (3 * 44 + 2 * 8)));
    // At 2x the panel's pixel (3, 4) is a square of four as well, and adding (1, 1) reads its far
    // corner.
    EXPECT_EQ(highPanel.pixel(2 * (cell + QPoint(3, 4)) + QPoint(1, 1)), qRgb(0, 0, 0x80));
    EXPECT_EQ(highPanel.pixel(0, 0), qRgb(255, 255, 255)) << "an empty slot's white";
    set.SetTransparency(6, false);
    // QTRY_COMPARE runs the event loop until the two agree or its time is up, so the preview may
    // redraw a little later than the slot changes.
    QTRY_COMPARE(preview->Panel(PreviewDensity::High).pixel(2 * (cell + QPoint(3, 4))),
                 qRgb(0xFF, 0x00, 0xFF));
    // The zoom box offers 1x, 2x and 4x.
    auto* zoom = Find<QComboBox>(preview, "ZoomBox");
    EXPECT_EQ(zoom->count(), 3);
    zoom->setCurrentIndex(2);
    // The low panel is as large as the high one at the same zoom, since its pixels are drawn twice
    // as wide and high.
    EXPECT_EQ(preview->Panel(PreviewDensity::Low).size(),
              QSize(4 * (5 * 44 + 4 * 8), 4 * (3 * 44 + 2 * 8)));
}

// "Close form" hides the editor's preview too, and showing the editor again brings it back.
TEST_F(FormsTest, ThePreviewGoesAndComesBackWithItsEditor) {
    large.show();
    Find<QPushButton>(&large, "PreviewBtn")->click();
    PreviewWindow* preview = large.preview();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->isVisible());
    Find<QPushButton>(&large, "CloseBtn")->click();
    EXPECT_FALSE(large.isVisible());
    EXPECT_FALSE(preview->isVisible());
    // Shown again through the chooser, as a user would do it; further down the form is shown
    // directly, and the rule has to hold there too.
    Find<QPushButton>(&first, "LargeBtn")->click();
    EXPECT_TRUE(large.isVisible());
    EXPECT_TRUE(preview->isVisible());
    // A preview closed by itself stays closed.
    preview->close();
    // The preview was closed on its own before the editor, so the editor must tell this from
    // having hidden it itself.
    Find<QPushButton>(&large, "CloseBtn")->click();
    large.show();
    EXPECT_FALSE(preview->isVisible());
    // Nor does another editor's closing touch it.
    Find<QPushButton>(&large, "PreviewBtn")->click();
    // The small editor has no preview open, and its closing must not reach the large editor's.
    small.show();
    Find<QPushButton>(&small, "CloseBtn")->click();
    EXPECT_TRUE(preview->isVisible());
}

// After every zoom change the preview takes the size its panels need: larger and smaller
// again, without scroll bars while the screen has room.
TEST_F(FormsTest, PreviewTakesTheSizeItsPanelsNeedAtEachZoom) {
    large.show();
    Find<QPushButton>(&large, "PreviewBtn")->click();
    PreviewWindow* preview = large.preview();
    ASSERT_NE(preview, nullptr);
    auto* scroller = preview->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    const QRect area = preview->screen()->availableGeometry();
    std::map<int, QSize> sizes;
    // Goes up and down again, so 2 and 1 come twice and have to give the same size as the first
    // time.
    for (const int zoom : {1, 2, 4, 2, 1}) {
        preview->SetZoom(zoom);
        // Lets posted layout and resize requests run before the sizes are read.
        QCoreApplication::sendPostedEvents();
        const QSize size = preview->size();
        EXPECT_TRUE(area.contains(preview->frameGeometry())) << zoom;
        if (sizes.contains(zoom)) {
            EXPECT_EQ(size, sizes[zoom]) << "back at " << zoom;
        }
        sizes[zoom] = size;
        const QSize panels = scroller->widget()->size();
        // At 4x a panel alone is 4 * 252 = 1008 pixels wide. Whether that fits depends on the
        // screen, so this zoom is checked apart below.
        if (zoom < 4) {
            EXPECT_EQ(scroller->viewport()->size(), panels) << zoom;
            EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << zoom;
            EXPECT_FALSE(scroller->verticalScrollBar()->isVisible()) << zoom;
        }
    }
    EXPECT_GT(sizes[2].width(), sizes[1].width());
    EXPECT_GT(sizes[2].height(), sizes[1].height());
    // Four times a 44-pixel icon is wider than the screen: the window takes its width and scrolls.
    preview->SetZoom(4);
    EXPECT_EQ(preview->frameGeometry().width(), area.width());
    // Waits for the scroll bar, which the scroll area may show only after its next layout.
    QTRY_VERIFY(scroller->horizontalScrollBar()->isVisible());
    // The zoom box leads to the same sizes.
    Find<QComboBox>(preview, "ZoomBox")->setCurrentIndex(1);
    // Index 1 of the zoom box is 2x, so the size noted for 2 has to come back.
    EXPECT_EQ(preview->size(), sizes[2]);
}

// The parameter is an index into the list of forms in the test and, for the test's name, into
// kPackKinds. Both must keep the same order of kinds.
class FormGenerationTest : public FormsTest, public ::testing::WithParamInterface<int> {};

// Goes the whole way by buttons, from loading to saving, and then takes the written file apart
// without the program's own reader.
TEST_P(FormGenerationTest, ButtonsToAFileOfFifteenCorrectRecords) {
    IconPackEditor* forms[] = {&large, &small, &category};
    IconPackEditor& form = *forms[GetParam()];
    const PackKind kind = form.spec().kind;
    SlotFiles files(kind);
    dialogs.picturesAnswers = {files.WriteAll(Resolution::High, 15),
                               files.WriteAll(Resolution::Low, 15)};
    dialogs.colourAnswers.push_back(TColor{0x00FF00FF});
    dialogs.savePathAnswers.push_back(files.OutputPath("Beach"));
    Find<QPushButton>(&form, "LoadHiBtn")->click();
    Find<QPushButton>(&form, "LoadLoBtn")->click();
    Find<QCheckBox>(&form, "CheckBox3")->click();
    Find<QPushButton>(&form, "SaveBtn")->click();
    EXPECT_EQ(dialogs.titles, QStringList({"Open 15 images", "Open 15 images", "Save Icon Set"}));
    ASSERT_EQ(boxes.shown, std::vector{testing::Information(text::kSuccess)});

    const std::vector<std::uint8_t> file =
        testing::ReadFileBytes(files.OutputPath("Beach.pdb").toStdString());
    const RecordLayout layout = *IconRecordLayout(kind.width, kind.height);
    // 78 bytes of header, an 8-byte entry for each record and the records themselves, with nothing
    // in between or behind.
    ASSERT_EQ(file.size(), 78 + 15 * (8 + layout.length));
    // The length is given as 6 so that the zero after the name is compared too.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), std::string("Beach\0", 6));
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // A slot's entry is at 78 + 8 * slot and begins with the offset of its record, four bytes
        // with the highest first. Slot 3, index 2, is read from 94.
        const std::span<const std::uint8_t> record =
            std::span(file).subspan(LoadBE32(file, 78 + 8 * slot));
        // Transparency adds the bit 0x2000, and only slot 3 was ticked.
        EXPECT_EQ(LoadBE16(record, 6), slot == 2 ? 0x2400 : 0x0400);
        const std::span<const std::uint8_t> high = record.subspan(layout.separatorOffset + 40);
        for (int y = 0; y < kind.height; ++y) {
            for (int x = 0; x < kind.width; ++x) {
                // Rows follow each other without padding, two bytes a pixel. In an icon 18 wide,
                // pixel (1, 2) is number 37 and lies at byte 74.
                ASSERT_EQ(LoadBE16(high, 2 * (y * kind.width + x)),
                          ColorToRGB565(SampleColour(slot, true, x, y)));
            }
        }
        const std::span<const std::uint8_t> low = record.subspan(24);
        // Looks at the last low pixel alone. For 9 x 9 it is number 80 and lies at byte 160, so a
        // picture shifted or cut short would show here.
        ASSERT_EQ(
            LoadBE16(low, 2 * (kind.lowWidth() * kind.lowHeight() - 1)),
            ColorToRGB565(SampleColour(slot, false, kind.lowWidth() - 1, kind.lowHeight() - 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FormGenerationTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) {
                             // Names each test after its kind, so a failure reads with the kind
                             // and not with a bare index.
                             return std::string(
                                 kPackKinds[static_cast<std::size_t>(info.param)].name);
                         });

}  // namespace
}  // namespace sigil
