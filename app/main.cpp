// Start-up: the five windows in their fixed order, the chooser alone visible, then the event
// loop until the chooser is closed.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <exception>

#include "AppWindows.h"
#include "PackFiles.h"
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
    PackFileService packFiles;
    ScopedPackOutputService packFileGuard(packFiles);
    QtDialogs dialogs;

    AppWindows windows(dialogs);
    windows.ShowChooser();
    QApplication::exec();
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
