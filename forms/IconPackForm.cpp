/*
 * Shows a fixed-size window of numbered icon slots and passes what the user does with them to
 * slotSet_. Clicks reach the handlers through an event filter on the picture boxes and through
 * signals of the check boxes and buttons; slotChanged then leads to ShowSlot, which redraws the
 * slot. The tag property on a slot's controls links widget and slot. Controls are made at the
 * first showing, slots before buttons and status line, and statusLine_ tells that this is done.
 * The colour chosen last is shared by the single and the common transparency choice.
 */
#include "IconPackForm.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>

#include "Dialogs.h"
#include "Generator.h"
#include "Instructions.h"
#include "Pictures.h"

namespace sigil {

namespace {

constexpr char kTagProperty[] = "tag";
const QString kPictureHint = QStringLiteral("Click to load image");
const QString kOpenPictureTitle = QStringLiteral("Open an image");
const QString kOpenPicturesTitle = QStringLiteral("Open 15 images");
const QString kSaveTitle = QStringLiteral("Save Icon Set");

// Five boxes of 117 at a step of 120 end at 4 + 480 + 117 = 601, which leaves 7 before the buttons
// at 608. Changing one of these values means checking the others.
constexpr QSize kOuterBoxSize{117, 105};
constexpr int kOuterBoxLeft = 4, kOuterBoxTop = 4, kOuterBoxStepX = 120, kOuterBoxStepY = 108;
constexpr int kSlotsPerRow = 5;
constexpr QRect kHighBox{8, 16, 53, 61};
constexpr QRect kLowBox{64, 16, 45, 45};
constexpr QRect kCheckBox{8, 80, 97, 17};
constexpr int kButtonLeft = 608, kButtonTop = 12, kButtonStep = 32;
constexpr QSize kButtonSize{128, 25};
constexpr QRect kPanel{604, 292, 133, 33};

// Gives -1 for a null object or one without a numeric tag, which the callers take as no slot.
int TagOf(const QObject* object) {
    bool ok = false;
    const int tag = object ? object->property(kTagProperty).toInt(&ok) : -1;
    return ok ? tag : -1;
}

// Makes a control of a slot with its name, tag and place. The parent owns it, and the geometry is
// relative to that parent.
template <typename Widget>
Widget* MakeSlotControl(QWidget* parent, const QString& name, int tag, const QRect& geometry) {
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setProperty(kTagProperty, tag);
    widget->setGeometry(geometry);
    return widget;
}

// Works on widgets that fill their own background, which is why the picture boxes have
// autoFillBackground set.
void PaintBackground(QWidget* box, TColor colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    box->setPalette(palette);
}

// A control's hint: its tooltip, and the status-line text while the pointer rests on it.
void SetHint(QWidget* widget, const QString& hint) {
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

}  // namespace

QFont FormFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    // Faces of the same narrow metrics first, then whatever sans-serif the system has.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    // Set in pixels, like the fixed geometry of the form, so that text and boxes keep their
    // proportions whatever the screen's dots per inch.
    font.setPixelSize(11);
    return font;
}


// Sets up the window alone; the controls wait for CreateComponents, so a form that is not shown
// costs little.
TIconPackForm::TIconPackForm(const EditorFormSpec& spec, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint),
      spec_(spec),
      dialogs_(dialogs),
      slotSet_(spec.kind) {
    setObjectName(spec.formName);
    setWindowTitle(spec.caption);
    setFont(FormFont());
    QPalette palette = this->palette();
    // Gives the form the face colour of buttons as its background, taken from the current palette
    // rather than fixed.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setFixedSize(spec.clientSize);
    move(spec.position);
    FormCreate();
}

void TIconPackForm::CreateComponents() {
    // BuildButtons sets statusLine_ at its end, so a set pointer means that the controls exist.
    // Building again would double the widgets and their connections.
    if (statusLine_) return;
    BuildSlots();
    BuildButtons();
    // Comes last, as ShowSlot does nothing until statusLine_ is set. It shows what the slots held
    // before there were widgets.
    for (int tag = 0; tag < kSlotCount; ++tag) ShowSlot(tag);
}

void TIconPackForm::setVisible(bool visible) {
    // Must come before the base call, so that the controls are there when the window appears.
    // Later showings return from it at once.
    if (visible) CreateComponents();
    QWidget::setVisible(visible);
}

TIconPackForm::~TIconPackForm() = default;

void TIconPackForm::BuildSlots() {
    for (int tag = 0; tag < kSlotCount; ++tag) {
        const int number = tag + 1;
        SlotWidgets& slot = slotWidgets_[static_cast<std::size_t>(tag)];
        // Tag 14 falls in column 4 of row 2, so its box is at x = 4 + 480 = 484 and y = 4 + 216 =
        // 220.
        const QPoint outerAt(kOuterBoxLeft + kOuterBoxStepX * (tag % kSlotsPerRow),
                             kOuterBoxTop + kOuterBoxStepY * (tag / kSlotsPerRow));
        // Slot 1's boxes were named before the pattern of the others took hold.
        const int outerNumber = number == 1 ? 3 : 3 * number - 2;
        const int highNumber = number == 1 ? 1 : 3 * number - 1;
        const int lowNumber = 3 * number;
        slot.outerBox = MakeSlotControl<QGroupBox>(this, QString("GroupBox%1").arg(outerNumber),
                                                   tag, QRect(outerAt, kOuterBoxSize));
        slot.outerBox->setTitle(QString::number(number));

        // Makes a box with its image label; the label goes out through the reference and the box
        // as the return value. It captures locals by reference, so it must not outlive this pass
        // of the loop.
        const auto makePictureBox = [&](int boxNumber, const QRect& boxGeometry,
                                        const char* caption, int imageNumber,
                                        const QRect& imageGeometry, QLabel*& image) {
            auto* box = MakeSlotControl<QGroupBox>(slot.outerBox,
                                                   QString("GroupBox%1").arg(boxNumber), tag,
                                                   boxGeometry);
            box->setTitle(caption);
            box->setAutoFillBackground(true);
            PaintBackground(box, kWhite);
            SetHint(box, kPictureHint);
            // Box and label are both watched, so a click counts on the picture as well as on the
            // area around it.
            box->installEventFilter(this);
            image = MakeSlotControl<QLabel>(box, QString("Image%1").arg(imageNumber), tag,
                                            imageGeometry);
            image->setAlignment(Qt::AlignCenter);
            image->installEventFilter(this);
            return box;
        };
        slot.highBox = makePictureBox(highNumber, kHighBox, spec_.highBoxCaption, 2 * number - 1,
                                      spec_.highImage, slot.highImage);
        slot.lowBox = makePictureBox(lowNumber, kLowBox, spec_.lowBoxCaption, 2 * number,
                                     spec_.lowImage, slot.lowImage);

        slot.checkBox = MakeSlotControl<QCheckBox>(slot.outerBox, QString("CheckBox%1").arg(number),
                                                   tag, kCheckBox);
        slot.checkBox->setText(QStringLiteral("Transparency"));
        SetHint(slot.checkBox, QStringLiteral("Select transparent color"));
        // toggled fires for changes made by code too. CheckBoxClick uses this to undo a tick, and
        // ShowSlot blocks it.
        connect(slot.checkBox, &QCheckBox::toggled, this,
                [this, box = slot.checkBox] { CheckBoxClick(box); });
    }
    connect(&slotSet_, &IconSlotSet::slotChanged, this, &TIconPackForm::ShowSlot);
}

// The form owns the button. The caller picks the top edge; left edge and size are the same for the
// whole column.
QPushButton* TIconPackForm::AddButton(const char* name, const QString& caption,
                                      const QString& hint, int top, const QIcon& glyph,
                                      void (TIconPackForm::*handler)()) {
    auto* button = new QPushButton(glyph, caption, this);
    button->setObjectName(name);
    button->setGeometry(QRect(QPoint(kButtonLeft, top), kButtonSize));
    SetHint(button, hint);
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void TIconPackForm::BuildButtons() {
    QStyle* style = this->style();
    const struct {
        const char* name;
        QString caption;
        QString hint;
        QStyle::StandardPixmap glyph;
        void (TIconPackForm::*handler)();
    } buttons[] = {
        {"LoadHiBtn", spec_.loadHighCaption, "load images for every Hi-Res icon",
         QStyle::SP_DirOpenIcon, &TIconPackForm::LoadHiBtnClick},
        {"LoadLoBtn", spec_.loadLowCaption, "Load image for every Low-Res icon",
         QStyle::SP_DirOpenIcon, &TIconPackForm::LoadLoBtnClick},
        {"TranspHiBtn", "Transparency for all ", "Select transparency fo every icon",
         QStyle::SP_DialogApplyButton, &TIconPackForm::TranspHiBtnClick},
        {"SaveBtn", "Generate Icon Pack", "Generate Icon Pack", QStyle::SP_DialogSaveButton,
         &TIconPackForm::SaveBtnClick},
        {"CloseBtn", "Close form", "Return to startup form", QStyle::SP_DialogCloseButton,
         &TIconPackForm::CloseBtnClick},
        {"HelpBtn", "Instructions", "View instructions", QStyle::SP_DialogHelpButton,
         &TIconPackForm::HelpBtnClick},
    };
    // The six rows start at 12, 44, 76, 108, 140 and 172. The last button ends at 197, well above
    // the panel at 292.
    int top = kButtonTop;
    for (const auto& button : buttons) {
        AddButton(button.name, button.caption, button.hint, top, style->standardIcon(button.glyph),
                  button.handler);
        top += kButtonStep;
    }

    auto* panel = new QLabel(kMakersNotice, this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(kPanel);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);

    // Made after the slots, because ShowSlot takes a set statusLine_ as proof that the slot
    // widgets exist. Placed by hand along the bottom edge, since the form has no layout to do it.
    statusLine_ = new QStatusBar(this);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    statusLine_->setSizeGripEnabled(false);
    statusLine_->setGeometry(0, spec_.clientSize.height() - kStatusLineHeight,
                             spec_.clientSize.width(), kStatusLineHeight);
}

void TIconPackForm::FormCreate() {
    // Hints reach the form as status-tip events from the control under the pointer; event()
    // hands them to ShowHint.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

void TIconPackForm::ShowHint(const QString& hint) {
    // An empty hint, which comes when the pointer leaves a control, clears the line. Hints that
    // come before the line exists are dropped.
    if (statusLine_) statusLine_->showMessage(hint);
}

bool TIconPackForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
        // Ends the event here, so that it is not offered to a parent as well.
        return true;
    }
    return QWidget::event(event);
}

// Turns a left-button release inside a picture box or its image into a click and swallows it.
// Other events, and releases after the pointer was dragged off the widget, go on as usual.
bool TIconPackForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && widget &&
            widget->rect().contains(mouse->position().toPoint())) {
            const int tag = TagOf(widget);
            if (tag >= 0) {
                // The tag indexes the array directly. It comes from BuildSlots, which gives out 0
                // to kSlotCount - 1; a widget that gets this filter has to keep to that range.
                const SlotWidgets& slot = slotWidgets_[static_cast<std::size_t>(tag)];
                if (widget == slot.highBox || widget == slot.highImage) {
                    GroupBoxLargeClick(widget);
                    return true;
                }
                if (widget == slot.lowBox || widget == slot.lowImage) {
                    GroupBoxSmallClick(widget);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Finds the slot first and asks for a file only if there is one. A cancelled dialog gives no path
// and leaves the old picture in place.
void TIconPackForm::LoadInto(QObject* sender, Resolution resolution) {
    IconSlot* slot = slotSet_.SlotByTag(TagOf(sender));
    if (!slot) return;
    if (const std::optional<QString> path = dialogs_.OpenPicture(this, kOpenPictureTitle)) {
        slotSet_.LoadPicture(*slot, resolution, *path);
    }
}

void TIconPackForm::GroupBoxLargeClick(QObject* sender) { LoadInto(sender, Resolution::High); }

void TIconPackForm::GroupBoxSmallClick(QObject* sender) { LoadInto(sender, Resolution::Low); }

// Runs after the box has changed: ticked, it asks for a colour; unticked, it switches the slot's
// transparency off.
void TIconPackForm::CheckBoxClick(QObject* sender) {
    auto* checkBox = qobject_cast<QCheckBox*>(sender);
    IconSlot* slot = slotSet_.SlotByTag(TagOf(sender));
    if (!checkBox || !slot) return;
    if (checkBox->isChecked()) {
        if (const std::optional<TColor> colour = dialogs_.ChooseColour(this, lastColour_)) {
            // Remembered only when a colour was chosen, so cancelling does not change what the
            // next dialog starts from. TranspHiBtnClick uses the same value.
            lastColour_ = *colour;
            slotSet_.SetTransparency(*slot, true, *colour);
            return;
        }
        // Unticking runs this handler again, which switches the slot off.
        checkBox->setChecked(false);
        // The nested call has switched the slot off already; going on would repeat it.
        return;
    }
    slotSet_.SetTransparency(*slot, false);
}

void TIconPackForm::TranspHiBtnClick() {
    const std::optional<TColor> colour = dialogs_.ChooseColour(this, lastColour_);
    // Cancelling leaves the slots and the remembered colour alone.
    if (!colour) return;
    lastColour_ = *colour;
    // ShowSlot ticks each box with its handler blocked, so no colour dialog per slot.
    slotSet_.SetTransparencyForAll(*colour);
}

void TIconPackForm::LoadHiBtnClick() {
    const QStringList paths = dialogs_.OpenPictures(this, kOpenPicturesTitle);
    // An empty list means a cancelled dialog and changes nothing. How the files are matched to
    // slots is up to LoadAll.
    if (!paths.isEmpty()) slotSet_.LoadAll(Resolution::High, paths);
}

void TIconPackForm::LoadLoBtnClick() {
    const QStringList paths = dialogs_.OpenPictures(this, kOpenPicturesTitle);
    if (!paths.isEmpty()) slotSet_.LoadAll(Resolution::Low, paths);
}

void TIconPackForm::SaveBtnClick() {
    // Without a chosen path nothing is generated. The request is made at this point, so it is
    // built from the slots as they are after the dialog closes.
    if (const std::optional<QString> path = dialogs_.AskSavePath(this, kSaveTitle)) {
        GenerateIconPack(slotSet_.MakeRequest(*path));
    }
}

void TIconPackForm::CloseBtnClick() { close(); }

void TIconPackForm::HelpBtnClick() {
    // The pointer is shared by the forms and may be null, in which case the button does nothing.
    if (!InstructionsForm) return;
    InstructionsForm->show();
    // show() does nothing for a window that is already open, so these two bring it to the front
    // and ask for the keyboard focus.
    InstructionsForm->raise();
    InstructionsForm->activateWindow();
}

void TIconPackForm::ShowSlot(int tag) {
    const IconSlot* slot = slotSet_.SlotByTag(tag);
    // Passes over unknown tags and calls that come before the widgets are made; CreateComponents
    // shows the slots afterwards.
    if (!slot || !statusLine_) return;
    const SlotWidgets& widgets = slotWidgets_[static_cast<std::size_t>(tag)];
    widgets.highImage->setPixmap(QPixmap::fromImage(slot->highPicture));
    widgets.lowImage->setPixmap(QPixmap::fromImage(slot->lowPicture));
    // Both boxes take the slot's colour, also when its transparency is off.
    PaintBackground(widgets.highBox, slot->transparentColour);
    PaintBackground(widgets.lowBox, slot->transparentColour);
    if (widgets.checkBox->isChecked() != slot->transparent) {
        // Keeps toggled from reaching CheckBoxClick, which would open a colour dialog for a change
        // that is already in the slot.
        const QSignalBlocker detached(widgets.checkBox);
        widgets.checkBox->setChecked(slot->transparent);
    }
}

}  // namespace sigil
