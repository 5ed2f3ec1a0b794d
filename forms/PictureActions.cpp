/*
 * Turns what the user does on a picture box into calls on the slot set. Keys and the context menu
 * arrive through Handle, which runs the same methods as the menu entries; a PictureRef names the
 * slot and density throughout. Loading, dropping and pasting end in a SlotOutcome that is shown in
 * message boxes, while short remarks go to the status line through the callback.
 */
#include "PictureActions.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include "ApplicationTitle.h"
#include "Dialogs.h"
#include "Editor_texts.h"
#include "ErrorDisplay.h"
#include "Message_box.h"
#include "Pictures.h"

namespace sigil {

namespace {
const QString kOpenPictureTitle = QStringLiteral("Open an image");
}  // namespace

QString SizeCaption(std::int32_t width, std::int32_t height) {
    return QString("%1x%2").arg(width).arg(height);
}

void ShowLoadOutcome(const SlotOutcome& outcome) {
    for (const QString& error : outcome.errors) ShowPlatformError(error);
    if (!outcome.notice.isEmpty()) {
        ShowMessageBox(outcome.notice.toStdString(), kApplicationTitle.toStdString(),
                       MB_ICONINFORMATION);
    }
}

// The window, slot set and dialogs are kept by reference, so they must outlive this object.
PictureActions::PictureActions(QWidget& window, IconSlotSet& slotSet, Dialogs& dialogs,
                               std::function<void(const QString&)> showMessage)
    : window_(window), slotSet_(slotSet), dialogs_(dialogs), showMessage_(std::move(showMessage)) {}

void PictureActions::Load(PictureRef target) {
    // A cancelled dialog gives no path, and the slot stays as it was.
    if (const std::optional<QString> path = dialogs_.OpenPicture(&window_, kOpenPictureTitle)) {
        const SlotOutcome outcome = slotSet_.LoadPicture(target.tag, target.resolution, *path);
        ShowLoadOutcome(outcome);
        // Reported only when a picture was really taken, so a file that failed to load does not
        // count as worked with.
        if (outcome.loaded > 0) dialogs_.Worked(FileKind::Picture, *path);
    }
}

void PictureActions::Drop(PictureRef target, const QStringList& paths) {
    if (paths.isEmpty()) return;
    // The order decides which slot each file gets: icon10 and icon2 dropped on slot 3 put icon2 in
    // slot 3 and icon10 in slot 4.
    ShowLoadOutcome(slotSet_.LoadSeries(target.tag, target.resolution, SortedByFileName(paths)));
}

void PictureActions::Paste(PictureRef target) {
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) {
        showMessage_(QString::fromUtf8(text::kClipboardHoldsNoPicture));
        return;
    }
    ShowLoadOutcome(slotSet_.TakePicture(target.tag, target.resolution, image,
                                         QString::fromUtf8(text::kPastedPicture)));
}

void PictureActions::Clear(PictureRef target) {
    slotSet_.ClearPicture(target.tag, target.resolution);
}

void PictureActions::Copy(PictureRef target) const {
    const IconSlot* slot = slotSet_.SlotByTag(target.tag);
    // An empty picture leaves the clipboard alone instead of wiping what it holds.
    if (slot && !slot->picture(target.resolution).isNull()) {
        QGuiApplication::clipboard()->setImage(slot->picture(target.resolution));
    }
}

// The caller owns the menu although the window is its parent; deleting it takes it off the parent.
// Its entries capture this object, which must therefore outlive it, and hold their own copy of
// target. What is enabled reflects the slot and clipboard at the moment of building.
std::unique_ptr<QMenu> PictureActions::Menu(PictureRef target) {
    auto menu = std::make_unique<QMenu>(&window_);
    // A menu is a window of its own: it would take the desktop's font, not the editor's.
    menu->setFont(window_.font());
    const IconSlot* slot = slotSet_.SlotByTag(target.tag);
    const bool holdsPicture = slot && !slot->picture(target.resolution).isNull();
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    const bool high = target.resolution == Resolution::High;
    // With 44x44 and 22x22 pictures, a menu on the high box offers "Make from 22x22", enabled only
    // if the low picture exists.
    const Resolution partner = high ? Resolution::Low : Resolution::High;
    const QSize partnerSize = slotSet_.NominalSize(partner);
    const bool partnerHolds = slot && !slot->picture(partner).isNull();
    const struct {
        QString text;
        QKeySequence keys;
        bool enabled;
        std::function<void()> run;
    } entries[] = {
        {QStringLiteral("&Load..."), QKeySequence(Qt::Key_Return), true,
         [this, target] { Load(target); }},
        {QStringLiteral("&Paste"), QKeySequence::Paste, clipboard && clipboard->hasImage(),
         [this, target] { Paste(target); }},
        {QStringLiteral("&Copy"), QKeySequence::Copy, holdsPicture,
         [this, target] { Copy(target); }},
        {QStringLiteral("C&lear"), QKeySequence::Delete, holdsPicture,
         [this, target] { Clear(target); }},
        {QStringLiteral("&Make from ") + SizeCaption(partnerSize.width(), partnerSize.height()),
         {},
         partnerHolds,
         [this, target] { Derive(target); }},
        {QStringLiteral("Make all &missing pictures"), {}, true, [this] { DeriveMissing(); }},
    };
    for (const auto& entry : entries) {
        // Matches both "Make" entries, so each gets a separator above it; rewording their captions
        // would lose it.
        if (entry.text.startsWith(QStringLiteral("&Make"))) menu->addSeparator();
        QAction* action = menu->addAction(entry.text, entry.run);
        // Shown for what the keys do on a focused box; the box handles them itself.
        action->setShortcut(entry.keys);
        // Limits the shortcut to the menu itself, so it does not compete with Handle for the same
        // keys in the editor window.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setEnabled(entry.enabled);
    }
    return menu;
}

void PictureActions::Derive(PictureRef target) {
    slotSet_.DerivePicture(target.tag, target.resolution);
}

void PictureActions::DeriveMissing() {
    const int made = slotSet_.DeriveMissing();
    showMessage_(QString::fromStdString(MissingPicturesText(made)));
}

bool PictureActions::Handle(PictureRef target, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        // exec returns once the menu closes, and the temporary pointer keeps the menu alive until
        // then.
        Menu(target)->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Paste)) {
        Paste(target);
    } else if (key->matches(QKeySequence::Copy)) {
        Copy(target);
    } else if (key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Backspace) {
        // Tested before the modifiers, so Backspace clears even with Shift held.
        Clear(target);
    } else if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
        // The keypad's Enter carries KeypadModifier, so that modifier is let through like none at
        // all. Ctrl+Return falls to the last branch and stays unhandled.
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
            key->key() != Qt::Key_Space) {
            return false;
        }
        Load(target);
    } else {
        return false;
    }
    // The key counts as handled even if its action changed nothing, such as copying from an empty
    // box.
    return true;
}

}  // namespace sigil
