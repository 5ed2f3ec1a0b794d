#include "Main2.h"

#include "Generator.h"

namespace sigil {

const EditorFormSpec TSmallAppForm::kSpec{
    "SmallAppForm",
    "Sigilwork for Orbidex 5: Small App Icons",
    kSmallAppIcons,
    "30x18",
    "15x9",
    "Load all 30x18",
    "Load all 15x9",
    QRect{11, 25, 30, 18},
    QRect{15, 22, 15, 9},
    QPoint{290, 314},
    QSize{741, 350},
};

TSmallAppForm* SmallAppForm = nullptr;

TSmallAppForm::TSmallAppForm(Dialogs& dialogs, QWidget* parent) : TIconPackForm(kSpec, dialogs, parent) {}

}  // namespace sigil
