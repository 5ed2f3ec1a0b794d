#include "Main.h"

#include "Pack_kinds.h"

namespace sigil {

const EditorFormSpec TLargeAppForm::kSpec{
    "LargeAppForm",
    "Sigilwork fo Orbidex 5: Large App Icons",
    kLargeAppIcons,
    QRect{4, 12, 44, 44},
    QRect{12, 16, 22, 22},
    QPoint{197, 464},
    QSize{743, 349},
};

TLargeAppForm* LargeAppForm = nullptr;

TLargeAppForm::TLargeAppForm(Dialogs& dialogs, QWidget* parent) : IconPackEditor(kSpec, dialogs, parent) {}

}  // namespace sigil
