// What `sigilwork-pack preview` spends on each of its steps for a pack, in medians of many
// runs: the pack read and checked (all that `inspect` does besides printing), the sheet drawn,
// and the sheet written as PNG, with the PNG's size. bench/commands_cli.sh prints it beside the
// command's own times, to tell what a pack of noise costs more than a pack of drawn icons.
// Usage: sheet_steps PACK [RUNS]
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <vector>

#include "OpaquePng.h"
#include "Pdb_reader.h"
#include "PreviewSheet.h"

namespace {

double MedianMilliseconds(int runs, const std::function<void()>& step) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: sheet_steps PACK [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 101;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sheet_steps: cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const std::span<const std::uint8_t> pack(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             static_cast<std::size_t>(bytes.size()));
    const sigil::PackContents contents = sigil::ReadIconPack(pack);
    if (!contents.ok()) {
        std::fprintf(stderr, "sheet_steps: %s is not a sound pack\n", argv[1]);
        return 1;
    }
    const QRgb white = qRgb(255, 255, 255);
    const QImage sheet = sigil::RenderPreviewSheet(contents, white, 1);
    const std::size_t pngBytes = sigil::OpaquePng(sheet).size();
    const double read = MedianMilliseconds(runs, [&] { (void)sigil::ReadIconPack(pack); });
    const double draw =
        MedianMilliseconds(runs, [&] { (void)sigil::RenderPreviewSheet(contents, white, 1); });
    const double png = MedianMilliseconds(runs, [&] { (void)sigil::OpaquePng(sheet); });
    std::printf("read %.3f ms, sheet drawn %.3f ms, PNG %.3f ms (%d x %d, %zu bytes)\n", read, draw,
                png, sheet.width(), sheet.height(), pngBytes);
    return 0;
}
