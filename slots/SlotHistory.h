// The undo history of a slot set: each action of the user that changes slots is one step,
// which keeps the slots it changed as they were before and after it, and nothing else.
#pragma once

#include <QString>
#include <QUndoStack>
#include <functional>

#include "IconSlotSet.h"

namespace sigil {

// Runs the change; when it changed any slot, the change becomes one step of the history.
void RecordSlotChange(QUndoStack& history, IconSlotSet& slotSet, const QString& text,
                      const std::function<void()>& change);

}  // namespace sigil
