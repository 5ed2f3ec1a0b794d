#include "SlotHistory.h"

#include <QUndoCommand>
#include <vector>

namespace sigil {

namespace {

struct SlotChange {
    int tag;
    IconSlot before;
    IconSlot after;
};

class SlotChangeCommand final : public QUndoCommand {
public:
    SlotChangeCommand(IconSlotSet& slotSet, const QString& text, std::vector<SlotChange> changes)
        : QUndoCommand(text), slotSet_(slotSet), changes_(std::move(changes)) {}

    // The change is made when it is recorded, so the first redo, which pushing runs, has
    // nothing left to do.
    void redo() override {
        if (done_) {
            for (const SlotChange& change : changes_) slotSet_.Restore(change.tag, change.after);
        }
        done_ = true;
    }

    void undo() override {
        for (const SlotChange& change : changes_) slotSet_.Restore(change.tag, change.before);
    }

private:
    IconSlotSet& slotSet_;
    std::vector<SlotChange> changes_;
    bool done_ = false;
};

}  // namespace

void RecordSlotChange(QUndoStack& history, IconSlotSet& slotSet, const QString& text,
                      const std::function<void()>& change) {
    // Copies of the slots share their pictures with them, so this costs no pixels.
    std::vector<IconSlot> before;
    for (int tag = 0; tag < kSlotCount; ++tag) before.push_back(slotSet.slotAt(tag));
    change();
    std::vector<SlotChange> changes;
    for (int tag = 0; tag < kSlotCount; ++tag) {
        const IconSlot& after = slotSet.slotAt(tag);
        if (!after.SameContents(before[static_cast<std::size_t>(tag)])) {
            changes.push_back({tag, before[static_cast<std::size_t>(tag)], after});
        }
    }
    if (!changes.empty()) {
        history.push(new SlotChangeCommand(slotSet, text, std::move(changes)));
    }
}

}  // namespace sigil
