// From start-up to an editor on the screen: shown empty, against shown with a pack opened
// into it as `sigilwork PACK.pdb` does. Goal: opening at most 1.1 times the empty showing,
// judged by OpenOverEmpty, which does the two in turns.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "AppWindows.h"
#include "Generator.h"
#include "PackFiles.h"
#include "PackOpening.h"
#include "Pack_kinds.h"
#include "WidgetBench.h"

namespace {

using namespace sigil;

using bench::NoDialogs;
using bench::Silent;

// A large app pack of fifteen coloured slots.
QString SamplePack(const QTemporaryDir& dir) {
    IconSlotSet slotSet(kLargeAppIcons);
    for (int tag = 0; tag < kSlotCount; ++tag) {
        IconSlot contents;
        contents.highPicture = QImage(44, 44, QImage::Format_RGB32);
        contents.highPicture.fill(QColor::fromHsv(tag * 20, 200, 220));
        contents.lowPicture = contents.highPicture.scaled(22, 22);
        slotSet.Restore(tag, contents);
    }
    PackFileService files;
    const QString path = dir.filePath(QStringLiteral("sample"));
    slotSet.Generate(path, files);
    return path + QStringLiteral(".pdb");
}

void ShowEmpty(Dialogs& dialogs) {
    AppWindows windows(dialogs);
    windows.ShowChooser();
    windows.large().show();
    QApplication::processEvents();
}

bool ShowOpened(Dialogs& dialogs, const QString& pack) {
    AppWindows windows(dialogs);
    windows.ShowChooser();
    const bool opened = OpenIconPack(pack);
    QApplication::processEvents();
    return opened;
}

void ShowEditorEmpty(benchmark::State& state) {
    NoDialogs dialogs;
    for (auto _ : state) ShowEmpty(dialogs);
}
BENCHMARK(ShowEditorEmpty)->Unit(benchmark::kMillisecond);

void OpenPackIntoEditor(benchmark::State& state) {
    QTemporaryDir dir;
    const QString pack = SamplePack(dir);
    NoDialogs dialogs;
    Silent boxes;
    ScopedMessageBoxService guard(boxes);
    for (auto _ : state) {
        if (!ShowOpened(dialogs, pack)) state.SkipWithError("the pack did not open");
    }
}
BENCHMARK(OpenPackIntoEditor)->Unit(benchmark::kMillisecond);

// The two in turns, each pair's ratio counting towards the goal.
void OpenOverEmpty(benchmark::State& state) {
    QTemporaryDir dir;
    const QString pack = SamplePack(dir);
    NoDialogs dialogs;
    Silent boxes;
    ScopedMessageBoxService guard(boxes);
    bool opened = true;
    bench::InTurns(
        state, bench::GoalNamed("OpenOverEmpty", 1.1),
        [&] { opened = ShowOpened(dialogs, pack) && opened; }, [&] { ShowEmpty(dialogs); });
    if (!opened) state.SkipWithError("the pack did not open");
}
BENCHMARK(OpenOverEmpty)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return sigil::bench::RunWidgetBenchmarks(argc, argv); }
