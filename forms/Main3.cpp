#include "Main3.h"

#include "Pack_kinds.h"

namespace sigil {

const EditorFormSpec TCatForm::kSpec{
    "CatForm",
    "Sigilwork for Orbidex 5: Category Icons",
    kCategoryIcons,
    QRect{15, 25, 18, 18},
    QRect{15, 22, 9, 9},
    QPoint{290, 314},
    QSize{741, 350},
};

TCatForm* CatForm = nullptr;

TCatForm::TCatForm(Dialogs& dialogs, QWidget* parent) : IconPackEditor(kSpec, dialogs, parent) {}

}  // namespace sigil
