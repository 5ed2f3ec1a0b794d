// Start-up: the five windows in their fixed order, the chooser alone visible, then the event
// loop until the chooser is closed.
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

#include "AppWindows.h"
#include "FormStyle.h"
#include "FreedMemory.h"
#include "PackOpening.h"
#include "Pictures.h"
#include "QtServices.h"
#include "StylePictures.h"
#include "Version.h"

namespace {

constexpr char kUsage[] =
    "Usage: sigilwork [--help | --version] [--] [PACK.pdb ...]\n"
    "Opens the Sigilwork windows, which build Orbidex 5 icon packs for Palm OS handhelds,\n"
    "and each PACK given in the editor of its kind.\n"
    "sigilwork-pack does the same from a script.\n";

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;

int UnknownOption(std::string_view option) {
    std::fprintf(stderr, "sigilwork: unknown option %.*s; sigilwork --help lists the options\n",
                 static_cast<int>(option.size()), option.data());
    return kExitUsage;
}

// --help and --version are answered, and a long option of no known name refused, before any
// window system is needed, so that they work on a terminal without a display. Qt's own
// options have one dash; Qt takes them out of the arguments once the application is made.
std::optional<int> AnswerInformationOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument == "--version") {
            std::printf("sigilwork %s\n", sigil::kVersion);
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument.starts_with("--")) return UnknownOption(argument);
    }
    return std::nullopt;
}

// Qt ends a program that finds no display with a fatal message that speaks of reinstalling
// it. While the application is made, Qt's messages are held back, and that one is told in
// plain words with the way to go on.
void NoDisplayHandler(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtFatalMsg) return;
    std::fputs(
        "sigilwork: no graphical display could be opened; it needs one (is DISPLAY or "
        "WAYLAND_DISPLAY set?).\nsigilwork-pack builds, checks and unpacks icon packs without "
        "one.\n",
        stderr);
    std::_Exit(kExitNoDisplay);
}

int Run(int argc, char** argv) {
    if (const std::optional<int> answered = AnswerInformationOption(argc, argv)) return *answered;
    using namespace sigil;
    const QtMessageHandler previousHandler = qInstallMessageHandler(NoDisplayHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(previousHandler);
    // What Qt left of the arguments: packs, after a "--" whatever they look like.
    QStringList packs = QApplication::arguments().mid(1);
    if (const qsizetype end = packs.indexOf(QStringLiteral("--")); end >= 0) {
        for (qsizetype i = 0; i < end; ++i) {
            if (packs[i].startsWith(u'-')) return UnknownOption(packs[i].toStdString());
        }
        packs.removeAt(end);
    } else {
        for (const QString& pack : packs) {
            if (pack.startsWith(u'-')) return UnknownOption(pack.toStdString());
        }
    }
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
    QtDialogs dialogs;

    // What the windows share beyond their own widgets, before they are made.
    ApplyApplicationStyle();
    AppWindows windows(dialogs);
    {
        // Qt reads a picture of a named format by first asking every image plugin whether it
        // reads that format, which loads them all. Read with the plugins out of sight, the
        // window icon costs start-up none of that: measured under callgrind to the chooser's
        // first paint, 71 M instructions against 83 M (about 6 ms and 1.4 MB less here).
        // The style's picture of a group box frame is read that way at an editor's first
        // showing; read now (0.4 M), it waits in Qt's pixmap cache, and the first editor is
        // shown after 101 M instructions instead of 114 M (about 4 ms). The windows are made
        // first, so that a style that is itself a plugin is already loaded; nothing before
        // this may ask for an image format, or the plugins would be found already.
        const WithoutImagePlugins builtInOnly;
        QPixmap{FusionGroupBoxPicture()};
        QApplication::setWindowIcon(QPixmap(QStringLiteral(":/sigilwork.png")));
    }
    windows.ShowChooser();
    // Packs named on the command line open in the editors of their kinds.
    for (const QString& path : packs) OpenIconPack(path);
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
