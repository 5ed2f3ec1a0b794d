#include "Main.h"

#include "Generator.h"

namespace sigil {

const EditorFormSpec TLargeAppForm::kSpec{
    "LargeAppForm",
    "Sigilwork fo Orbidex 5: Large App Icons",
    kLargeAppIcons,
    "44x44",
    "22x22",
    "Load all 44x44",
    "Load all 22x22",
    QRect{4, 12, 44, 44},
    QRect{12, 16, 22, 22},
    QPoint{197, 464},
    QSize{743, 349},
};

TLargeAppForm* LargeAppForm = nullptr;

TLargeAppForm::TLargeAppForm(Dialogs& dialogs, QWidget* parent) : TIconPackForm(kSpec, dialogs, parent) {}

}  // namespace sigil
