// The program's five windows, made in their fixed order: the chooser, the three editor forms
// and the instructions window. Each is reachable through its global while this lives.
#pragma once

#include <array>

#include "First.h"
#include "Instructions.h"
#include "Main.h"
#include "Main2.h"
#include "Main3.h"

namespace sigil {

class Dialogs;

// The three editor forms in the chooser's order, as their globals give them (null outside the
// lifetime of AppWindows).
std::array<IconPackEditor*, 3> EditorForms();
// The editor form that serves a pack kind, or nullptr.
IconPackEditor* EditorForKind(const PackKind& kind);

class AppWindows {
public:
    explicit AppWindows(Dialogs& dialogs);
    ~AppWindows();
    AppWindows(const AppWindows&) = delete;
    AppWindows& operator=(const AppWindows&) = delete;

    TFirstForm& first() { return first_; }
    TLargeAppForm& large() { return large_; }
    TSmallAppForm& small() { return small_; }
    TCatForm& category() { return category_; }
    TInstructionsForm& instructions() { return instructions_; }

    // The chooser alone is visible at start.
    void ShowChooser();

private:
    // Before any window: a window tells assistive tools of itself as soon as it has a title.
    struct Described {
        Described();
    } described_;
    TFirstForm first_;
    TLargeAppForm large_;
    TSmallAppForm small_;
    TCatForm category_;
    TInstructionsForm instructions_;
};

}  // namespace sigil
