// What the picture dialogs' preview does for one highlighted file, as it does it: read the
// picture with LoadPictureFile, then PreviewPixmap (ShownOnBox, the QPixmap, made smaller to
// fit the 128-pixel box). For a bitmap, an opaque PNG and a PNG with alpha, at an icon's size
// and at the size limit. The yardstick: QImageReader::read and QPixmap::fromImage of the same
// file; PreviewOverReader runs the two in turns, which goes first alternating, and gives the
// ratio of their times (goal at 2048 x 2048: at most 1.3, judged on the median of the pairs).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTemporaryDir>
#include <string>

#include "Goals.h"
#include "Pictures.h"
#include "QtServices.h"
#include "WidgetBench.h"

namespace {

constexpr QSize kPreviewBox{128, 128};

enum Format : int { kBmp, kPng, kPngWithAlpha };

// A file of the given format and side in dir, of pixels that compress as little as a drawing
// does; its path, or empty when it could not be written.
QString WritePicture(const QTemporaryDir& dir, Format format, int side) {
    const bool alpha = format == kPngWithAlpha;
    QImage picture(side, side, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < side; ++x) {
            row[x] = qRgba(x * 7, y * 13, x ^ y, alpha ? (x + y) & 0xFF : 0xFF);
        }
    }
    const QString path = dir.filePath(format == kBmp ? "picture.bmp" : "picture.png");
    return picture.save(path, format == kBmp ? "BMP" : "PNG") ? path : QString();
}

// Minor page faults so far: fresh buffers of a large picture cost more in faults than in work.
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void Label(benchmark::State& state) {
    static const char* const kNames[] = {"BMP", "PNG", "PNG with alpha"};
    state.SetLabel(kNames[state.range(0)]);
}

QPixmap DialogPreview(const QString& path) {
    const sigil::LoadedPicture loaded = sigil::LoadPictureFile(path, kPreviewBox);
    return sigil::PreviewPixmap(loaded.image, kPreviewBox);
}

QPixmap ReadByQt(const QString& path) {
    QImageReader reader(path);
    return QPixmap::fromImage(reader.read());
}

template <QPixmap (*Path)(const QString&)>
void Timed(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path =
        WritePicture(dir, static_cast<Format>(state.range(0)), static_cast<int>(state.range(1)));
    if (path.isEmpty()) state.SkipWithError("cannot write the picture");
    if (Path(path).isNull()) state.SkipWithError("the picture was not read");
    const long faultsBefore = MinorFaults();
    for (auto _ : state) {
        const QPixmap shown = Path(path);
        benchmark::DoNotOptimize(shown.cacheKey());
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - faultsBefore),
                                                  benchmark::Counter::kAvgIterations);
    Label(state);
}

void Arguments(benchmark::internal::Benchmark* benchmark) {
    for (const int format : {kBmp, kPng, kPngWithAlpha}) {
        for (const int side : {44, sigil::kMaxPictureSide}) benchmark->Args({format, side});
    }
    benchmark->ArgNames({"format", "side"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(Timed<DialogPreview>)->Name("DialogPreview")->Apply(Arguments);
BENCHMARK(Timed<ReadByQt>)->Name("QImageReaderAndPixmap")->Apply(Arguments);

// The two in turns, so that a busy machine slows both alike; the counter is the preview's
// time over the yardstick's. Only the size limit has a goal.
void PreviewOverReader(benchmark::State& state) {
    QTemporaryDir dir;
    const int side = static_cast<int>(state.range(1));
    const QString path = WritePicture(dir, static_cast<Format>(state.range(0)), side);
    if (path.isEmpty()) state.SkipWithError("cannot write the picture");
    sigil::bench::Goal unjudged;
    static const char* const kNames[] = {"BMP", "PNG", "PNGWithAlpha"};
    sigil::bench::Goal& goal =
        side == sigil::kMaxPictureSide
            ? sigil::bench::GoalNamed(std::string("PreviewOverReader/") + kNames[state.range(0)] +
                                          "/side:" + std::to_string(side),
                                      1.3)
            : unjudged;
    sigil::bench::InTurns(
        state, goal, [&] { benchmark::DoNotOptimize(DialogPreview(path).cacheKey()); },
        [&] { benchmark::DoNotOptimize(ReadByQt(path).cacheKey()); });
    Label(state);
}
BENCHMARK(PreviewOverReader)->Apply(Arguments);

}  // namespace

int main(int argc, char** argv) { return sigil::bench::RunWidgetBenchmarks(argc, argv); }
