// What a slot's picture box does besides the click that loads it: its keys, its menu, the
// files dropped on it, the picture pasted into it or copied from it, and its picture made from
// the slot's other density. Each change is one step of the document's history.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "IconSlotSet.h"
#include "SlotOutcome.h"

class QEvent;
class QMenu;
class QWidget;

namespace sigil {

class Dialogs;

// One picture of one slot: what a picture box and its image stand for.
struct PictureRef {
    int tag;
    Resolution resolution;
};

// Shows what a change of pictures came to: each picture that was not taken, in order, then
// its notice.
void ShowLoadOutcome(const SlotOutcome& outcome);

class PictureActions {
public:
    // window is the editor: the parent of dialogs and menus; showMessage puts a message in its
    // status line.
    PictureActions(QWidget& window, IconSlotSet& slotSet, Dialogs& dialogs,
                   std::function<void(const QString&)> showMessage);

    // The "Open an image" dialog, and the picture chosen in it.
    void Load(PictureRef target);
    // One file goes into the picture; several fill its density from its slot on, in natural
    // name order, up to slot 15.
    void Drop(PictureRef target, const QStringList& paths);
    void Paste(PictureRef target);
    void Clear(PictureRef target);
    void Copy(PictureRef target) const;
    // This picture made from its slot's other density; every missing picture of the pack made
    // from its partner.
    void Derive(PictureRef target);
    void DeriveMissing();

    // Load..., Paste, Copy, Clear, making it from the other density and making every missing
    // picture.
    std::unique_ptr<QMenu> Menu(PictureRef target);
    // The keys and the context menu of a focused box; false for any other event.
    bool Handle(PictureRef target, QEvent* event);

private:
    QWidget& window_;
    IconSlotSet& slotSet_;
    Dialogs& dialogs_;
    std::function<void(const QString&)> showMessage_;
};

// "44x44": the caption of a size.
QString SizeCaption(std::int32_t width, std::int32_t height);

}  // namespace sigil
