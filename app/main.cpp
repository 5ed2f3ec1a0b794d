// Start-up: the five windows in their fixed order, the chooser alone visible, then the event
// loop until the chooser is closed.
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "AppWindows.h"
#include "FreedMemory.h"
#include "PackFiles.h"
#include "PackOpening.h"
#include "Pictures.h"
#include "QtServices.h"
#include "Version.h"

namespace {

constexpr char kUsage[] =
    "Usage: sigilwork [--help | --version] [PACK.pdb ...]\n"
    "Opens the Sigilwork windows, which build Orbidex 5 icon packs for Palm OS handhelds,\n"
    "and each PACK given in the editor of its kind.\n"
    "sigilwork-pack does the same from a script.\n";

// --help and --version are answered before any window system is needed, so that they work
// on a terminal without a display. Everything else is Qt's, as ever.
std::optional<int> AnswerInformationOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version") {
            std::printf("sigilwork %s\n", sigil::kVersion);
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    return std::nullopt;
}

int Run(int argc, char** argv) {
    if (const std::optional<int> answered = AnswerInformationOption(argc, argv)) return *answered;
    using namespace sigil;
    QApplication application(argc, argv);
    // The settings (the dialogs' folders) live in ~/.config/sigilwork/sigilwork.conf.
    QApplication::setOrganizationName(QStringLiteral("sigilwork"));
    QApplication::setApplicationName(QStringLiteral("sigilwork"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("sigilwork"));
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
    {
        // Qt reads a picture of a named format by first asking every image plugin whether it
        // reads that format, which loads them all and costs more than the rest of start-up.
        // The style's picture of a group box frame is read that way at an editor's first
        // showing; read now, with the plugins out of sight, it waits in Qt's pixmap cache. The
        // windows are made first, so that a style that is itself a plugin is already loaded.
        const WithoutImagePlugins builtInOnly;
        QPixmap(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
        QApplication::setWindowIcon(QPixmap(QStringLiteral(":/sigilwork.png")));
    }
    windows.ShowChooser();
    // Packs named on the command line open in the editors of their kinds.
    for (const QString& path : QApplication::arguments().mid(1)) OpenIconPack(path);
    QApplication::exec();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    sigil::ReturnLargeBlocks();
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "OB 5 Sigilwork: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "OB 5 Sigilwork: unexpected error\n");
    }
    return 0;
}
