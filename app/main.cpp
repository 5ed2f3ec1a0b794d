// Start-up: the five windows in their fixed order, the chooser alone visible, then the event
// loop until the chooser is closed.
#include <QApplication>
#include <QIcon>
#include <exception>

#include "First.h"
#include "Instructions.h"
#include "Main.h"
#include "Main2.h"
#include "Main3.h"
#include "QtServices.h"

namespace {

int Run(int argc, char** argv) {
    using namespace sigil;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sigilwork"));
    QGuiApplication::setDesktopFileName(QStringLiteral("sigilwork"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/sigilwork.png")));
    // The chooser's close ends the program even while other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);

    QtMessageBoxService messageBoxes;
    ScopedMessageBoxService messageBoxGuard(messageBoxes);
    QtErrorDisplay errorDisplay;
    ScopedErrorDisplay errorDisplayGuard(errorDisplay);
    QtDialogs dialogs;

    TFirstForm firstForm;
    FirstForm = &firstForm;
    TLargeAppForm largeAppForm(dialogs);
    LargeAppForm = &largeAppForm;
    TSmallAppForm smallAppForm(dialogs);
    SmallAppForm = &smallAppForm;
    TCatForm catForm(dialogs);
    CatForm = &catForm;
    TInstructionsForm instructionsForm;
    InstructionsForm = &instructionsForm;

    firstForm.show();
    QApplication::exec();

    FirstForm = nullptr;
    LargeAppForm = nullptr;
    SmallAppForm = nullptr;
    CatForm = nullptr;
    InstructionsForm = nullptr;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "OB 5 Sigilwork: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "OB 5 Sigilwork: unexpected error\n");
    }
    return 0;
}
