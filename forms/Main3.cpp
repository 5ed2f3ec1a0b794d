/*
 * Supplies the shared IconPackEditor with the values for category packs: square 18x18 and 9x9
 * pictures, in a window placed and sized like the small app editor's.
 */
#include "Main3.h"

#include "Editor_hints.h"
#include "Pack_kinds.h"

namespace sigil {

const EditorFormSpec TCatForm::kSpec{
    .formName = "CatForm",
    .caption = text::kCategoryCaption.data(),
    .kind = kCategoryIcons,
    .highImage = QRect{15, 25, 18, 18},
    .lowImage = QRect{15, 22, 9, 9},
    .position = QPoint{290, 314},
    .clientSize = QSize{741, 350},
};

TCatForm* CatForm = nullptr;

TCatForm::TCatForm(Dialogs& dialogs, QWidget* parent) : IconPackEditor(kSpec, dialogs, parent) {}

}  // namespace sigil
