// The preview window's update after a slot changes: from the change to the window painted
// again, the pack encoded and read back on the way. Goal: under 16 ms, one frame, judged on the
// median of the iterations' times.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <string>

#include "AppWindows.h"
#include "PreviewWindow.h"
#include "WidgetBench.h"

namespace {

using namespace sigil;

void PreviewUpdateAfterSlotChange(benchmark::State& state) {
    bench::NoDialogs dialogs;
    AppWindows windows(dialogs);
    IconPackEditor& editor = windows.large();
    editor.show();
    for (int tag = 0; tag < kSlotCount; ++tag) {
        IconSlot contents;
        contents.highPicture = QImage(44, 44, QImage::Format_RGB32);
        contents.highPicture.fill(QColor::fromHsv(tag * 20, 200, 220));
        contents.lowPicture = contents.highPicture.scaled(22, 22);
        editor.slotSet().Restore(tag, contents);
    }
    editor.PreviewBtnClick();
    PreviewWindow* preview = editor.preview();
    preview->SetZoom(static_cast<int>(state.range(0)));
    QApplication::processEvents();
    bench::Goal& goal = bench::GoalNamed(
        "PreviewUpdateAfterSlotChange/zoom:" + std::to_string(state.range(0)), 16, true, "ms");
    bool on = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        on = !on;
        editor.slotSet().SetTransparency(6, on, 0x00FF00FF);
        QApplication::processEvents();  // the coalesced refresh
        preview->repaint();
        goal.samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
}
BENCHMARK(PreviewUpdateAfterSlotChange)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return sigil::bench::RunWidgetBenchmarks(argc, argv); }
