#include "Main2.h"

#include "Pack_kinds.h"

namespace sigil {

const EditorFormSpec TSmallAppForm::kSpec{
    "SmallAppForm",
    "Sigilwork for Orbidex 5: Small App Icons",
    kSmallAppIcons,
    QRect{11, 25, 30, 18},
    QRect{15, 22, 15, 9},
    QPoint{290, 314},
    QSize{741, 350},
};

TSmallAppForm* SmallAppForm = nullptr;

TSmallAppForm::TSmallAppForm(Dialogs& dialogs, QWidget* parent) : IconPackEditor(kSpec, dialogs, parent) {}

}  // namespace sigil
