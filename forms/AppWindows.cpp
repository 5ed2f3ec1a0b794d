/*
 * Publishes the windows through their globals once all of them are constructed, and finds an
 * editor form by comparing the type code of its pack kind.
 */
#include "AppWindows.h"

#include "Accessibility.h"
#include "ScreenPlacement.h"

namespace sigil {

std::array<IconPackEditor*, 3> EditorForms() { return {LargeAppForm, SmallAppForm, CatForm}; }

IconPackEditor* EditorForKind(const PackKind& kind) {
    for (IconPackEditor* editor : EditorForms()) {
        if (editor && editor->spec().kind.typeCode == kind.typeCode) return editor;
    }
    return nullptr;
}

AppWindows::Described::Described() { DescribeFormsToAssistiveTools(); }

AppWindows::AppWindows(Dialogs& dialogs) : large_(dialogs), small_(dialogs), category_(dialogs) {
    FirstForm = &first_;
    LargeAppForm = &large_;
    SmallAppForm = &small_;
    CatForm = &category_;
    InstructionsForm = &instructions_;
}

// Runs before the members are destroyed, so the globals are already null while the windows go and
// EditorForms() then yields only nulls.
AppWindows::~AppWindows() {
    FirstForm = nullptr;
    LargeAppForm = nullptr;
    SmallAppForm = nullptr;
    CatForm = nullptr;
    InstructionsForm = nullptr;
}

void AppWindows::ShowChooser() {
    KeepOnScreen(first_);
    first_.show();
}

}  // namespace sigil
