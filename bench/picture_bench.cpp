// What the open dialog's preview does for one highlighted file: read the picture and scale it
// to the preview's 128 pixels, for an ordinary icon and for a picture at the size limit.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include "Pictures.h"

namespace {

void PreviewPicture(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    QImage picture(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < side; ++x) row[x] = qRgb(x * 7, y * 13, x ^ y);
    }
    if (!picture.save(path, "BMP")) state.SkipWithError("cannot write the picture");
    for (auto _ : state) {
        const sigil::LoadedPicture loaded = sigil::LoadPictureFile(path, QSize(128, 128));
        QImage shown = loaded.image;
        if (shown.width() > 128) {
            shown = shown.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        benchmark::DoNotOptimize(shown.constBits());
    }
}
BENCHMARK(PreviewPicture)->Arg(44)->Arg(sigil::kMaxPictureSide)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
