// The program's resident memory while the same pictures are loaded into the same boxes again
// and again: the large app editor's "Load all 44x44", answered by a scripted dialog, the given
// number of times, with the program's own allocator settings (or glibc's). Prints
// "load N KiB MS FILLED" after each: the resident memory, the time the load took and how many
// slots hold a high-density picture. Any message box the program shows (a picture it could not
// load) is printed to stderr and makes the exit status 1, as does a load that fills fewer slots
// than there are pictures, so that a benchmark of nothing loaded cannot pass.
// Usage: load_all_bench TIMES [--fit] [--allocator-defaults] PICTURE... (on the platform
// QT_QPA_PLATFORM names, or the default display).
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "AppWindows.h"
#include "FreedMemory.h"
#include "WidgetBench.h"

namespace {

using namespace sigil;

// The resident set of this process, from /proc/self/statm (pages), in KiB.
long ResidentKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : -1;
}

class SamePictures final : public Dialogs {
public:
    explicit SamePictures(QStringList paths) : paths_(std::move(paths)) {}
    std::optional<QString> OpenPicture(QWidget*, const QString&) override { return {}; }
    QStringList OpenPictures(QWidget*, const QString&) override { return paths_; }
    std::optional<TColor> ChooseColour(QWidget*, TColor) override { return {}; }
    std::optional<QString> AskSavePath(QWidget*, const QString&, const QString&) override {
        return {};
    }
    std::optional<QString> OpenPack(QWidget*, const QString&) override { return {}; }
    void Worked(FileKind, const QString&) override {}

private:
    QStringList paths_;
};

// Answers as Silent does, and tells what it was asked.
class ToldBoxes final : public MessageBoxService {
public:
    int Show(const std::string& text, const std::string& caption, unsigned) override {
        std::fprintf(stderr, "load_all_bench: the program said: %s: %s\n", caption.c_str(),
                     text.c_str());
        ++shown;
        return IDOK;
    }
    int shown = 0;
};

int FilledSlots(IconPackEditor& editor) {
    int filled = 0;
    for (int index = 0; index < kSlotCount; ++index) {
        if (!editor.slotSet().slotAt(index).highPicture.isNull()) ++filled;
    }
    return filled;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("Usage: load_all_bench TIMES [--fit] [--allocator-defaults] PICTURE...\n",
                   stderr);
        return 2;
    }
    const int times = std::atoi(argv[1]);
    bool fit = false, allocatorDefaults = false;
    QStringList paths;
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--fit") {
            fit = true;
        } else if (argument == "--allocator-defaults") {
            allocatorDefaults = true;
        } else {
            paths << QString::fromLocal8Bit(argv[i]);
        }
    }
    // The program's own settings, or glibc's to compare with.
    if (!allocatorDefaults) ReturnLargeBlocks();
    QApplication application(argc, argv);
    SamePictures dialogs(paths);
    ToldBoxes boxes;
    ScopedMessageBoxService guard(boxes);
    AppWindows windows(dialogs);
    windows.ShowChooser();
    windows.large().show();
    QApplication::processEvents();
    auto* const loadAll = windows.large().findChild<QPushButton*>(QStringLiteral("LoadHiBtn"));
    auto* const fitBox = windows.large().findChild<QCheckBox*>(QStringLiteral("FitBox"));
    if (!loadAll || !fitBox) return 1;
    fitBox->setChecked(fit);
    std::printf("before %ld KiB\n", ResidentKiB());
    const int expected = std::min<int>(static_cast<int>(paths.size()), kSlotCount);
    bool allFilled = true;
    for (int load = 1; load <= times; ++load) {
        QElapsedTimer timer;
        timer.start();
        loadAll->click();
        QApplication::processEvents();
        const int filled = FilledSlots(windows.large());
        std::printf("load %d %ld KiB %lld ms %d\n", load, ResidentKiB(), timer.elapsed(), filled);
        allFilled = allFilled && filled == expected;
    }
    if (!allFilled) {
        std::fprintf(stderr, "load_all_bench: fewer than %d slots were filled\n", expected);
    }
    return allFilled && boxes.shown == 0 ? 0 : 1;
}
