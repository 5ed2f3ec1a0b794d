// Start-up: the five windows in their fixed order, the chooser alone visible, then the event
// loop until the chooser is closed.
#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QFuture>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "AppWindows.h"
#include "PackFiles.h"
#include "PackOpening.h"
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

// Runs a task once, when the event loop is next idle after the window's first paint.
class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QWidget& window, std::function<void()> task)
        : window_(window), task_(std::move(task)) {
        window_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Paint && task_) {
            window_.removeEventFilter(this);
            QTimer::singleShot(0, this, std::exchange(task_, nullptr));
        }
        return false;
    }

private:
    QWidget& window_;
    std::function<void()> task_;
};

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
    windows.ShowChooser();
    // Read as the PNG it is: left to guess, Qt would load every image and icon plugin to ask
    // it first, which costs more than all the rest of start-up.
    QImageReader icon(QStringLiteral(":/sigilwork.png"), "png");
    icon.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QPixmap::fromImage(icon.read()));
    // The style draws some of an editor's controls from pictures that Qt reads by guessing
    // their format, and a guess loads every image plugin. That is done once the chooser is on
    // the screen, on another thread, while the user looks at it, not when an editor first shows.
    QFuture<void> pluginsLoaded;
    AfterFirstPaint chooserShown(windows.first(), [&pluginsLoaded] {
        pluginsLoaded = QtConcurrent::run([] {
            QBuffer unknown;
            unknown.setData(QByteArrayLiteral("\0"));
            unknown.open(QIODevice::ReadOnly);
            QImageReader::imageFormat(&unknown);
        });
    });
    // Packs named on the command line open in the editors of their kinds.
    for (const QString& path : QApplication::arguments().mid(1)) OpenIconPack(path);
    QApplication::exec();
    pluginsLoaded.waitForFinished();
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
