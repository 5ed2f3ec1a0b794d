#include "AppWindows.h"

namespace sigil {

AppWindows::AppWindows(Dialogs& dialogs) : large_(dialogs), small_(dialogs), category_(dialogs) {
    FirstForm = &first_;
    LargeAppForm = &large_;
    SmallAppForm = &small_;
    CatForm = &category_;
    InstructionsForm = &instructions_;
}

AppWindows::~AppWindows() {
    FirstForm = nullptr;
    LargeAppForm = nullptr;
    SmallAppForm = nullptr;
    CatForm = nullptr;
    InstructionsForm = nullptr;
}

IconPackEditor& AppWindows::EditorFor(const PackKind& kind) {
    for (IconPackEditor* editor :
         {static_cast<IconPackEditor*>(&large_), static_cast<IconPackEditor*>(&small_),
          static_cast<IconPackEditor*>(&category_)}) {
        if (editor->spec().kind.typeCode == kind.typeCode) return *editor;
    }
    return large_;
}

void AppWindows::ShowChooser() { first_.show(); }

}  // namespace sigil
