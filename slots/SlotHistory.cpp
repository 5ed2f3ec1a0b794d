/*
 * Passes the document's history on as Qt signals and words the undo and redo actions.
 */
#include "SlotHistory.h"

namespace sigil {

namespace {

// With no step to name, the text is the verb alone.
QString StepText(const char* verb, std::optional<EditAction> action) {
    QString text = QString::fromLatin1(verb);
    if (action) text += ' ' + QString::fromUtf8(ActionText(*action));
    return text;
}

}  // namespace

SlotHistory::SlotHistory(IconSlotSet& slotSet, QObject* parent)
    : QObject(parent), document_(slotSet.document()), clean_(document_.IsClean()) {
    document_.OnHistoryChanged([this] { Changed(); });
}

QString SlotHistory::undoText() const { return StepText("Undo", document_.UndoAction()); }

QString SlotHistory::redoText() const { return StepText("Redo", document_.RedoAction()); }

void SlotHistory::Changed() {
    emit changed();
    // clean_ is the state last announced, so cleanChanged is emitted only when it flips, while
    // changed goes out every time.
    if (clean_ != document_.IsClean()) {
        clean_ = document_.IsClean();
        emit cleanChanged(clean_);
    }
}

}  // namespace sigil
