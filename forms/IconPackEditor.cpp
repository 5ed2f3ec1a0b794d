/*
 * Runs a window in which fifteen icon slots are filled with pictures, given a transparent colour
 * and written out as a pack. Clicks, drops and buttons end in calls on slotSet_ or
 * pictureActions_, and the set's slotChanged signal brings ShowSlot, which copies the slot's state
 * back to its widgets. A slot is known by its tag, 0 to 14, kept on its controls as a property.
 * CreateComponents makes the controls at the first showing or pack opening, and a set statusLine_
 * means that they exist. The history tells whether the slots differ from the last pack opened or
 * written.
 */
#include "IconPackEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusTipEvent>
#include <utility>

#include "Artwork.h"
#include "Dialogs.h"
#include "Editor_hints.h"
#include "Editor_texts.h"
#include "FormStyle.h"
#include "Generator.h"
#include "Instructions.h"
#include "PackOpening.h"
#include "PictureBox.h"
#include "PreviewWindow.h"
#include "ScreenPlacement.h"
#include "StatusLine.h"

namespace sigil {

namespace {

constexpr char kTagProperty[] = "tag";
const QString kOpenPicturesTitle = QStringLiteral("Open 15 images");
const QString kSaveTitle = QStringLiteral("Save Icon Set");

// Fifteen slots in rows of five. Boxes 117 wide at a step of 120 leave gaps of 3; the last column
// ends at 4 + 4 * 120 + 117 = 601, just left of the buttons at 608. The third row ends at 4 + 2 *
// 108 + 105 = 325, level with the foot of kPanel at 292 + 33.
constexpr QSize kOuterBoxSize{117, 105};
constexpr int kOuterBoxLeft = 4, kOuterBoxTop = 4, kOuterBoxStepX = 120, kOuterBoxStepY = 108;
constexpr int kSlotsPerRow = 5;
// These three are relative to the outer box. The high box ends at x = 61 and the low one starts at
// 64; the check box starts at y = 80, below the high box's end at 77.
constexpr QRect kHighBox{8, 16, 53, 61};
constexpr QRect kLowBox{64, 16, 45, 45};
constexpr QRect kCheckBox{8, 80, 97, 17};
constexpr int kButtonLeft = 608, kButtonTop = 12, kButtonStep = 32;
constexpr QSize kButtonSize{128, 25};
constexpr QRect kPanel{604, 292, 133, 33};
constexpr QRect kFitBox{608, 268, 128, 17};

// The numbers in the names of a slot's outer, high and low boxes: GroupBox(3n - 2), (3n - 1)
// and (3n) for slot n, except slot 1, whose boxes were named before that pattern took hold.
struct BoxNumbers {
    int outer, high, low;
};

// Slot 2 gets 4, 5 and 6, slot 15 gets 43, 44 and 45. Slot 1 takes 1 to 3 in another order, so no
// number is given twice.
BoxNumbers BoxNumbersOf(int number) {
    if (number == 1) return {3, 1, 2};
    return {3 * number - 2, 3 * number - 1, 3 * number};
}

// Gives -1 for a null object and for one whose tag property is missing or no number, so callers
// need just a range check before they use the tag as an index.
int TagOf(const QObject* object) {
    bool ok = false;
    const int tag = object ? object->property(kTagProperty).toInt(&ok) : -1;
    return ok ? tag : -1;
}

template <typename Widget>
Widget* MakeSlotControl(QWidget* parent, const QString& name, int tag, const QRect& geometry) {
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    // A dynamic property works for group boxes, labels and check boxes alike, and lets a handler
    // get from the widget it is given to the slot through TagOf.
    widget->setProperty(kTagProperty, tag);
    widget->setGeometry(geometry);
    return widget;
}

// Changes a copy of the palette and sets it back. The colour shows because BuildPictureBox turns
// on autoFillBackground for the picture boxes; a widget without it would not be filled.
void PaintBackground(QWidget* box, TColor colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    box->setPalette(palette);
}

// Passes the length along, since a string_view need not end in a null character.
QString FromText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A control's hint: its tooltip, and the status-line text while the pointer rests on it.
void SetHint(QWidget* widget, const QString& hint) {
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

}  // namespace

// Makes no controls, just the window and its state. Members are initialised in the order of their
// declaration, so slotSet_ is ready for history_ and pictureActions_. The message callback must
// not run before construction ends, because message_ is declared after pictureActions_ and does
// not exist until then.
IconPackEditor::IconPackEditor(const EditorFormSpec& spec, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint),
      spec_(spec),
      dialogs_(dialogs),
      slotSet_(spec.kind),
      history_(slotSet_),
      pictureActions_(*this, slotSet_, dialogs,
                      [this](const QString& message) { ShowMessage(message); }) {
    setObjectName(spec.formName);
    setWindowTitle(spec.caption);
    ApplyFormStyle(this);
    setFixedSize(spec.clientSize);
    move(spec.position);
    FormCreate();
}

// For "X: Large App Icons" the separator is found at 1 and the text from 3 on is returned. The
// caption in the spec has to contain ": " for this to work.
QString IconPackEditor::KindTitle() const {
    // The caption's part after "Orbidex 5: ".
    const QString caption = spec_.caption;
    return caption.mid(caption.indexOf(QStringLiteral(": ")) + 2);
}

void IconPackEditor::BuildHistoryActions() {
    // The document's history is the only one: the actions call it and follow its state.
    auto* undo = new QAction(this);
    undo->setShortcut(QKeySequence::Undo);
    connect(undo, &QAction::triggered, &history_, &SlotHistory::undo);
    auto* redo = new QAction(this);
    connect(redo, &QAction::triggered, &history_, &SlotHistory::redo);
    // Copies the history's state to both actions. It runs once by hand below, because the changed
    // signal reports later changes and not the state at the start.
    const auto follow = [this, undo, redo] {
        undo->setEnabled(history_.canUndo());
        undo->setText(history_.undoText());
        redo->setEnabled(history_.canRedo());
        redo->setText(history_.redoText());
    };
    connect(&history_, &SlotHistory::changed, this, follow);
    follow();
    // X11's Redo is Ctrl+Shift+Z only; Ctrl+Y is what most users press.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    const QKeySequence ctrlY(Qt::CTRL | Qt::Key_Y);
    // Added only when the platform's own list lacks it, so that the same key is not listed twice
    // for one action.
    if (!redoKeys.contains(ctrlY)) redoKeys << ctrlY;
    redo->setShortcuts(redoKeys);
    auto* open = new QAction(QStringLiteral("Open Icon Pack"), this);
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &IconPackEditor::OpenBtnClick);
    for (QAction* action : {undo, redo, open}) {
        action->setShortcutContext(Qt::WindowShortcut);
        // An action's shortcut works only once the action belongs to a widget; there is no menu
        // here to hold these, so the form does.
        addAction(action);
    }
    setAcceptDrops(true);
}

PackOpened IconPackEditor::OpenPack(const PackContents& pack, const QString& path) {
    // The form may not have been shown yet. Building first means that ShowSlot is connected and
    // has widgets to fill when the slots change.
    CreateComponents();
    const PackOpened opened = slotSet_.OpenPack(pack);
    // A pack that did not open leaves packPath_ as it was and does not bring the form forward.
    if (opened == PackOpened::NotOpened) return opened;
    packPath_ = path;
    Present(this);
    return opened;
}

void IconPackEditor::OpenBtnClick() {
    if (const std::optional<QString> path =
            dialogs_.OpenPack(this, QStringLiteral("Open Icon Pack"))) {
        // Goes through OpenIconPack rather than this form's own OpenPack. The dialogs hear of the
        // path only after it succeeded.
        if (OpenIconPack(*path)) dialogs_.Worked(FileKind::Pack, *path);
    }
}

void IconPackEditor::dragEnterEvent(QDragEnterEvent* event) {
    // Told apart once: telling a pack from a picture may read the file.
    dragged_ = FilesOf(event->mimeData());
    // Without acceptance here Qt sends no move events for this drag. The position is judged later,
    // in dragMoveEvent, so pictures are let in even where they cannot be dropped.
    if (!dragged_.packs.isEmpty() || !dragged_.pictures.isEmpty()) event->acceptProposedAction();
}

void IconPackEditor::dragMoveEvent(QDragMoveEvent* event) {
    // A pack opens wherever it lands; pictures need a picture box to go to.
    if (!dragged_.packs.isEmpty() ||
        (!dragged_.pictures.isEmpty() && PictureUnder(event->position().toPoint()))) {
        event->acceptProposedAction();
    } else {
        // Refuses this position only; the next move event can accept again once the pointer is
        // over a picture box.
        event->ignore();
    }
}

void IconPackEditor::dropEvent(QDropEvent* event) {
    // Takes the files out and leaves dragged_ empty, so nothing of this drag is left for a later
    // one.
    const DroppedFiles files = std::exchange(dragged_, {});
    // A mixed drop does both: packs open first, then the pictures go to the box under the pointer.
    // Pictures dropped beside the boxes are left out.
    OpenIconPacks(files.packs);
    if (const std::optional<PictureRef> target = PictureUnder(event->position().toPoint());
        target && !files.pictures.isEmpty()) {
        pictureActions_.Drop(*target, files.pictures);
    }
    event->acceptProposedAction();
}

std::optional<PictureRef> IconPackEditor::PictureOf(const QObject* object) const {
    const int tag = TagOf(object);
    // Checked before indexing slotWidgets_; it also turns away null and untagged objects, for
    // which TagOf gives -1.
    if (tag < 0 || tag >= kSlotCount) return std::nullopt;
    const SlotWidgets& slot = slotWidgets_[static_cast<std::size_t>(tag)];
    // The tag alone is not enough, as the outer box and the check box carry it too. Comparing
    // pointers tells high from low and leaves those two out.
    if (object == slot.highBox || object == slot.highImage)
        return PictureRef{tag, Resolution::High};
    if (object == slot.lowBox || object == slot.lowImage) return PictureRef{tag, Resolution::Low};
    return std::nullopt;
}

// childAt gives the innermost widget, so the search climbs through the parents until one is a
// picture box or image. From a check box, an outer box or a button it reaches the form and finds
// nothing.
std::optional<PictureRef> IconPackEditor::PictureUnder(QPoint point) const {
    for (const QWidget* widget = childAt(point); widget && widget != this;
         widget = widget->parentWidget()) {
        if (const std::optional<PictureRef> picture = PictureOf(widget)) return picture;
    }
    return std::nullopt;
}

IconPackEditor::~IconPackEditor() = default;

// Runs its body once, with statusLine_ as the mark that it has. A second run would make a second
// set of controls and connect the signals twice.
void IconPackEditor::CreateComponents() {
    if (statusLine_) return;
    // The shortcuts and drops matter only once the form is shown, so start-up does not wait
    // for them either.
    BuildHistoryActions();
    BuildSlots();
    BuildButtons();
    BuildColumnFoot();
    BuildStatusLine();
    // Has to come after BuildStatusLine, because ShowSlot returns at once while statusLine_ is
    // null. It brings in whatever the slots already hold.
    for (int tag = 0; tag < kSlotCount; ++tag) ShowSlot(tag);
}

void IconPackEditor::setVisible(bool visible) {
    // Only a change from hidden to shown counts; showing a visible form again must not wipe its
    // message.
    if (visible && !isVisible()) {
        CreateComponents();
        // Done at the first showing only, so that a place the user has moved the form to is kept
        // when it is closed and shown again.
        if (!placed_) KeepOnScreen(*this);
        placed_ = true;
        // A hint or message of the last showing means nothing now.
        ShowMessage(QString());
    }
    // The preview is a window of its own, which Qt leaves open: it goes and comes back with
    // its editor.
    const bool previewShown = preview_ && preview_->isVisible();
    QWidget::setVisible(visible);
    if (!preview_) return;
    // The flag is set only if the preview was open when the editor was hidden, so a preview the
    // user closed stays closed. Hiding a hidden editor again leaves the flag as it is, and showing
    // the editor uses it up.
    if (!visible && previewShown) {
        previewReturns_ = true;
        preview_->hide();
    } else if (visible && previewReturns_) {
        previewReturns_ = false;
        preview_->show();
    }
}

// Makes one picture box with its image label, stores the label in the slot and returns the box,
// which the caller stores. The slot's outerBox must exist already, as it becomes the parent.
QGroupBox* IconPackEditor::BuildPictureBox(SlotWidgets& slot, int tag, Resolution resolution) {
    const int number = tag + 1;
    const bool high = resolution == Resolution::High;
    const BoxNumbers boxes = BoxNumbersOf(number);
    const PackKind& kind = spec_.kind;
    auto* box = MakeSlotControl<PictureBox>(
        slot.outerBox, QString("GroupBox%1").arg(high ? boxes.high : boxes.low), tag,
        high ? kHighBox : kLowBox);
    box->setTitle(high ? SizeCaption(kind.width, kind.height)
                       : SizeCaption(kind.lowWidth(), kind.lowHeight()));
    box->setAutoFillBackground(true);
    PaintBackground(box, kWhite);
    SetHint(box, FromText(text::kPictureHint));
    // Screen readers and automation tell the boxes apart by these; the description follows
    // the slot (see ShowSlot).
    const QString density = high ? QStringLiteral("high") : QStringLiteral("low");
    box->setAccessibleName(QString("Slot %1 %2-density picture").arg(number).arg(density));
    // Mouse clicks arrive through eventFilter. Until BuildSlots has stored the returned box in the
    // slot, PictureOf does not know it and its events pass through untouched.
    box->installEventFilter(this);
    // A screen reader's Press, as a click.
    connect(box, &PictureBox::pressed, this, [this, box, high] {
        if (high) {
            GroupBoxLargeClick(box);
        } else {
            GroupBoxSmallClick(box);
        }
    });
    // A reference to the slot's own field, so the assignment below fills in the slot. Image names
    // run in pairs: slot 1 has Image1 and Image2, slot 15 has Image29 and Image30.
    QLabel*& image = high ? slot.highImage : slot.lowImage;
    image = MakeSlotControl<QLabel>(box, QString("Image%1").arg(high ? 2 * number - 1 : 2 * number),
                                    tag, high ? spec_.highImage : spec_.lowImage);
    image->setAlignment(Qt::AlignCenter);
    // Else Qt names it after the box's title, and fifteen images are all "44x44".
    image->setAccessibleName(QString("Slot %1 %2-density image").arg(number).arg(density));
    image->installEventFilter(this);
    return box;
}

void IconPackEditor::BuildSlots() {
    for (int tag = 0; tag < kSlotCount; ++tag) {
        const int number = tag + 1;
        SlotWidgets& slot = slotWidgets_[static_cast<std::size_t>(tag)];
        // Tag 7, for instance, is in column 7 % 5 = 2 and row 7 / 5 = 1, which puts it at x = 4 +
        // 240 = 244 and y = 4 + 108 = 112.
        const QPoint outerAt(kOuterBoxLeft + kOuterBoxStepX * (tag % kSlotsPerRow),
                             kOuterBoxTop + kOuterBoxStepY * (tag / kSlotsPerRow));
        slot.outerBox =
            MakeSlotControl<QGroupBox>(this, QString("GroupBox%1").arg(BoxNumbersOf(number).outer),
                                       tag, QRect(outerAt, kOuterBoxSize));
        slot.outerBox->setTitle(QString::number(number));
        // The bare number on screen; a screen reader says what it numbers.
        slot.outerBox->setAccessibleName(QString("Slot %1").arg(number));
        slot.highBox = BuildPictureBox(slot, tag, Resolution::High);
        slot.lowBox = BuildPictureBox(slot, tag, Resolution::Low);

        slot.checkBox = MakeSlotControl<QCheckBox>(slot.outerBox, QString("CheckBox%1").arg(number),
                                                   tag, kCheckBox);
        slot.checkBox->setText(QStringLiteral("Transparency"));
        slot.checkBox->setAccessibleName(QString("Slot %1 transparency").arg(number));
        SetHint(slot.checkBox, FromText(text::kTransparencyHint));
        // toggled also fires when code changes the box. CheckBoxClick relies on that when the
        // colour dialog is cancelled, and ShowSlot has to block it.
        connect(slot.checkBox, &QCheckBox::toggled, this,
                [this, box = slot.checkBox] { CheckBoxClick(box); });
    }
    // Connected once for the whole set, after the loop: ShowSlot uses the widgets of the slot it
    // is told about.
    connect(&slotSet_, &IconSlotSet::slotChanged, this, &IconPackEditor::ShowSlot);
}

// One table row makes one button, and the rows' order is their order from top to bottom. Size
// captions are put together from the pack kind, so they agree with the titles of the picture
// boxes.
void IconPackEditor::BuildButtons() {
    const PackKind& kind = spec_.kind;
    const struct {
        const char* name;
        QString caption;
        QString hint;
        Glyph glyph;
        void (IconPackEditor::*handler)();
    } buttons[] = {
        {"LoadHiBtn", "Load all " + SizeCaption(kind.width, kind.height),
         FromText(text::kLoadHighHint), Glyph::Folder, &IconPackEditor::LoadHiBtnClick},
        {"LoadLoBtn", "Load all " + SizeCaption(kind.lowWidth(), kind.lowHeight()),
         FromText(text::kLoadLowHint), Glyph::Folder, &IconPackEditor::LoadLoBtnClick},
        {"TranspHiBtn", "Transparency for all ", FromText(text::kTransparencyForAllHint),
         Glyph::Transparency, &IconPackEditor::TranspHiBtnClick},
        {"SaveBtn", "Generate Icon Pack", FromText(text::kGenerateHint), Glyph::Save,
         &IconPackEditor::SaveBtnClick},
        {"CloseBtn", "Close form", FromText(text::kCloseHint), Glyph::Close,
         &IconPackEditor::CloseBtnClick},
        {"HelpBtn", FromText(text::kInstructionsButton), FromText(text::kInstructionsHint),
         Glyph::Help, &IconPackEditor::HelpBtnClick},
        // Below the buttons above, in the column's free area.
        {"OpenBtn", "Open Icon Pack", FromText(text::kOpenPackHint), Glyph::OpenPack,
         &IconPackEditor::OpenBtnClick},
        {"PreviewBtn", "Preview", FromText(text::kPreviewHint), Glyph::Preview,
         &IconPackEditor::PreviewBtnClick},
    };
    // Eight buttons start at 12, 44 and so on to 236. The last ends at 261, 7 above the fit box at
    // 268, so another row would run into kFitBox and kPanel.
    int top = kButtonTop;
    for (const auto& spec : buttons) {
        auto* button = new QPushButton(GlyphIcon(spec.glyph), spec.caption, this);
        button->setObjectName(spec.name);
        button->setGeometry(QRect(QPoint(kButtonLeft, top), kButtonSize));
        SetHint(button, spec.hint);
        connect(button, &QPushButton::clicked, this, spec.handler);
        PressedByReturn(button);
        top += kButtonStep;
    }
}

void IconPackEditor::BuildColumnFoot() {
    // Under the column of buttons, in its free area.
    auto* fit = new QCheckBox(QStringLiteral("Fit pictures"), this);
    fit->setObjectName(QStringLiteral("FitBox"));
    fit->setGeometry(kFitBox);
    SetHint(fit, FromText(text::kFitHint));
    connect(fit, &QCheckBox::toggled, this, [this](bool on) { slotSet_.SetFitPictures(on); });

    auto* panel = new QLabel(kMakersNotice, this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(kPanel);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
}

void IconPackEditor::BuildStatusLine() {
    // From here on ShowHint, ShowMessage and ShowSlot take effect, since they test this pointer.
    // It must be set after the slots are built, or ShowSlot could meet null widgets.
    statusLine_ = new StatusLine(this);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    statusLine_->setGeometry(0, spec_.clientSize.height() - kStatusLineHeight,
                             spec_.clientSize.width(), kStatusLineHeight);
    // Lasting, at the right end, where neither hints nor clearing the message reach.
    statusLine_->mark()->setObjectName(QStringLiteral("ChangesMark"));
    const auto showMark = [this](bool clean) {
        statusLine_->SetMark(clean ? QString() : QString::fromUtf8(text::kChangesMark));
    };
    // The line is the connection's context object, so the connection ends with it. The call below
    // sets the mark for changes made before the line existed.
    connect(&history_, &SlotHistory::cleanChanged, statusLine_, showMark);
    showMark(history_.isClean());
}

void IconPackEditor::FormCreate() {
    // Hints reach the form as status-tip events from the control under the pointer; event()
    // hands them to ShowHint.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

void IconPackEditor::ShowHint(const QString& hint) {
    // The pointer leaving a control clears its hint; the last message then shows again.
    if (!statusLine_) return;
    if (hint.isEmpty()) {
        statusLine_->ShowFitted(message_, messagePath_);
    } else {
        statusLine_->ShowFitted(hint);
    }
}

// Keeps the text even when there is no line to show it yet, and so that ShowHint can bring it back
// after a hint. An empty message with no path clears the line.
void IconPackEditor::ShowMessage(const QString& message, const QString& path) {
    message_ = message;
    messagePath_ = path;
    if (statusLine_) statusLine_->ShowFitted(message, path);
}

bool IconPackEditor::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
        // Handled here and not passed on, so the event does not travel further up to a parent.
        return true;
    }
    return QWidget::event(event);
}

// Sees the events of the picture boxes and images before they do. A left click loads a picture;
// what is left goes to pictureActions_, and what that does not handle goes on to the widget.
bool IconPackEditor::eventFilter(QObject* watched, QEvent* event) {
    const std::optional<PictureRef> picture = PictureOf(watched);
    if (!picture) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        // A release counts as a click only inside the widget, so dragging the pointer off before
        // letting go cancels it. The position is in the widget's own coordinates, as is rect().
        if (mouse->button() == Qt::LeftButton &&
            widget->rect().contains(mouse->position().toPoint())) {
            if (picture->resolution == Resolution::High) {
                GroupBoxLargeClick(widget);
            } else {
                GroupBoxSmallClick(widget);
            }
            return true;
        }
    }
    if (pictureActions_.Handle(*picture, event)) return true;
    return QWidget::eventFilter(watched, event);
}

void IconPackEditor::LoadInto(QObject* sender, Resolution resolution) {
    const int tag = TagOf(sender);
    // SlotByTag serves as the check of the tag: a sender without a slot opens no dialog.
    if (slotSet_.SlotByTag(tag)) pictureActions_.Load({tag, resolution});
}

void IconPackEditor::GroupBoxLargeClick(QObject* sender) { LoadInto(sender, Resolution::High); }

void IconPackEditor::GroupBoxSmallClick(QObject* sender) { LoadInto(sender, Resolution::Low); }

// Runs after the box has changed. Ticking asks for a colour and switches the slot on with it;
// unticking switches it off and keeps no dialog in the way.
void IconPackEditor::CheckBoxClick(QObject* sender) {
    auto* checkBox = qobject_cast<QCheckBox*>(sender);
    const int tag = TagOf(sender);
    if (!checkBox || !slotSet_.SlotByTag(tag)) return;
    if (checkBox->isChecked()) {
        if (const std::optional<TColor> colour =
                dialogs_.ChooseColour(this, slotSet_.ColourToOffer())) {
            slotSet_.SetTransparency(tag, true, *colour);
            return;
        }
        // Unticking runs this handler again, which switches the slot off.
        checkBox->setChecked(false);
        // The nested run has already switched the slot off, so falling through would do it a
        // second time.
        return;
    }
    slotSet_.SetTransparency(tag, false);
}

void IconPackEditor::TranspHiBtnClick() {
    const std::optional<TColor> colour = dialogs_.ChooseColour(this, slotSet_.ColourToOffer());
    // Cancelling leaves each slot as it was, including those that are already transparent.
    if (!colour) return;
    // ShowSlot ticks each box with its handler blocked, so no colour dialog per slot.
    slotSet_.SetTransparencyForAll(*colour);
}

void IconPackEditor::LoadAllOf(Resolution resolution) {
    const QStringList paths = dialogs_.OpenPictures(this, kOpenPicturesTitle);
    // An empty list means that nothing was chosen. The number of files is not checked here;
    // LoadAll gets the list as it is and reports what became of it.
    if (!paths.isEmpty()) {
        const SlotOutcome outcome = slotSet_.LoadAll(resolution, paths);
        ShowLoadOutcome(outcome);
        // One loaded picture is enough to count as success, and the first path stands for the
        // whole choice.
        if (outcome.loaded > 0) dialogs_.Worked(FileKind::Picture, paths.first());
    }
}

void IconPackEditor::LoadHiBtnClick() { LoadAllOf(Resolution::High); }

void IconPackEditor::LoadLoBtnClick() { LoadAllOf(Resolution::Low); }

// Asks for a file, suggesting the pack opened or written last, and generates into it. The clean
// state and packPath_ change only after a pack was written, so a failed try still counts as
// unsaved changes.
void IconPackEditor::SaveBtnClick() {
    if (const std::optional<QString> path = dialogs_.AskSavePath(this, kSaveTitle, packPath_)) {
        const GenerationResult result = slotSet_.Generate(*path, packFiles_);
        if (result.written()) {
            // Emits cleanChanged if the state was not clean, which takes the changes mark off the
            // status line.
            history_.setClean();
            // Taken from the result and not from the dialog, so the next suggestion names the file
            // that was written.
            packPath_ = QString::fromStdString(result.filePath);
            dialogs_.Worked(FileKind::Pack, packPath_);
            ShowMessage(QString::fromUtf8(text::kPackWrittenTo),
                        QFileInfo(packPath_).absoluteFilePath());
        } else if (!result.whyNotWritten.empty()) {
            // Besides the generation's own message, what went wrong with the file.
            ShowMessage(QStringLiteral("The pack was not written: ") +
                        QString::fromStdString(result.whyNotWritten));
        }
    }
}

void IconPackEditor::CloseBtnClick() { close(); }

void IconPackEditor::PreviewBtnClick() {
    // Made at the first click and used again after that. The editor is its parent and so owns it;
    // setVisible hides and shows it along with the editor.
    if (!preview_) preview_ = new PreviewWindow(slotSet_, KindTitle(), dialogs_, this);
    Present(preview_);
}

void IconPackEditor::HelpBtnClick() { Present(InstructionsForm); }

// Brings one slot's widgets in line with its data: pictures, background, spoken descriptions and
// tick. It only reads the slot, so running it again does no harm.
void IconPackEditor::ShowSlot(int tag) {
    const IconSlot* slot = slotSet_.SlotByTag(tag);
    if (!slot || !statusLine_) return;
    const SlotWidgets& widgets = slotWidgets_[static_cast<std::size_t>(tag)];
    widgets.highImage->setPixmap(
        QPixmap::fromImage(ShownOnBox(slot->highPicture, slotSet_.matte())));
    widgets.lowImage->setPixmap(QPixmap::fromImage(ShownOnBox(slot->lowPicture, slotSet_.matte())));
    // The slot's colour is painted whether or not its transparency is switched on.
    PaintBackground(widgets.highBox, slot->transparentColour);
    PaintBackground(widgets.lowBox, slot->transparentColour);
    for (QGroupBox* box : {widgets.highBox, widgets.lowBox}) {
        const bool high = box == widgets.highBox;
        // Reads like "44x44, loaded". The title is already the size, so the description needs no
        // size of its own.
        const QString description =
            box->title() + (slot->picture(high ? Resolution::High : Resolution::Low).isNull()
                                ? QStringLiteral(", empty")
                                : QStringLiteral(", loaded"));
        box->setAccessibleDescription(description);
        (high ? widgets.highImage : widgets.lowImage)->setAccessibleDescription(description);
    }
    // A slot that is on reads like "on, #FF00FF"; name() gives the colour as lower-case #rrggbb.
    widgets.checkBox->setAccessibleDescription(
        slot->transparent
            ? QStringLiteral("on, ") + ToQColor(slot->transparentColour).name().toUpper()
            : QStringLiteral("off"));
    if (widgets.checkBox->isChecked() != slot->transparent) {
        // Without this the tick would emit toggled and CheckBoxClick would open the colour dialog,
        // for instance on an undo or when a pack is opened. The block ends with the scope.
        const QSignalBlocker detached(widgets.checkBox);
        widgets.checkBox->setChecked(slot->transparent);
    }
}

}  // namespace sigil
