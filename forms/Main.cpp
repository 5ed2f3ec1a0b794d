/*
 * Supplies the shared IconPackEditor with the values for large app packs: a 44x44 high picture and
 * a 22x22 low one, each placed inside its own box.
 */
#include "Main.h"

#include "Editor_hints.h"
#include "Pack_kinds.h"

namespace sigil {

const EditorFormSpec TLargeAppForm::kSpec{
    .formName = "LargeAppForm",
    .caption = text::kLargeAppCaption.data(),
    .kind = kLargeAppIcons,
    .highImage = QRect{4, 12, 44, 44},
    .lowImage = QRect{12, 16, 22, 22},
    .position = QPoint{197, 464},
    .clientSize = QSize{743, 349},
};

TLargeAppForm* LargeAppForm = nullptr;

TLargeAppForm::TLargeAppForm(Dialogs& dialogs, QWidget* parent)
    : IconPackEditor(kSpec, dialogs, parent) {}

}  // namespace sigil
