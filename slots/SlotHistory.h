// The undo history of a slot set as Qt sees it: a view of the document's history, which keeps
// the steps, one for each action of the user that changed any slot.
#pragma once

#include <QObject>
#include <QString>

#include "IconSlotSet.h"

namespace sigil {

class SlotHistory final : public QObject {
    Q_OBJECT

public:
    explicit SlotHistory(IconSlotSet& slotSet, QObject* parent = nullptr);

    int count() const { return document_.StepCount(); }
    int index() const { return document_.StepIndex(); }
    bool canUndo() const { return document_.CanUndo(); }
    bool canRedo() const { return document_.CanRedo(); }
    bool isClean() const { return document_.IsClean(); }
    int undoLimit() const { return kHistoryLimit; }
    // "Undo Load all", "Redo": what the actions would do, as their texts say it.
    QString undoText() const;
    QString redoText() const;

public slots:
    void undo() { document_.Undo(); }
    void redo() { document_.Redo(); }
    void setClean() { document_.MarkClean(); }
    void resetClean() { document_.ForgetClean(); }

signals:
    void cleanChanged(bool clean);
    // A step was made, undone or redone, or the clean state moved.
    void changed();

private:
    void Changed();

    Document& document_;
    bool clean_;
};

}  // namespace sigil
