/*
 * Supplies the shared IconPackEditor with the values for small app packs: pictures wider than
 * high, 30x18 and, at exactly half that, 15x9.
 */
#include "Main2.h"

#include "Editor_hints.h"
#include "Pack_kinds.h"

namespace sigil {

const EditorFormSpec TSmallAppForm::kSpec{
    .formName = "SmallAppForm",
    .caption = text::kSmallAppCaption.data(),
    .kind = kSmallAppIcons,
    .highImage = QRect{11, 25, 30, 18},
    .lowImage = QRect{15, 22, 15, 9},
    .position = QPoint{290, 314},
    .clientSize = QSize{741, 350},
};

TSmallAppForm* SmallAppForm = nullptr;

TSmallAppForm::TSmallAppForm(Dialogs& dialogs, QWidget* parent)
    : IconPackEditor(kSpec, dialogs, parent) {}

}  // namespace sigil
