// Encoding a whole large app pack in memory: fifteen 44 x 44 + 22 x 22 slots into 73 758 bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <vector>

#include "FakePixelSource.h"
#include "Generator.h"
#include "Pack_kinds.h"
#include "Pixel565.h"
#include "PlainLoop.h"

namespace {

using namespace sigil;

void EncodeLargeAppPack(benchmark::State& state) {
    testing::FilledSlots slots(kLargeAppIcons);
    const GenerationRequest request = slots.Request("bench");
    std::vector<std::uint8_t> file;
    for (auto _ : state) {
        file = EncodeIconPack(request, "bench", 0).value_or(std::vector<std::uint8_t>());
        benchmark::DoNotOptimize(file.data());
    }
    if (file.size() != 73758) state.SkipWithError("wrong pack size");
    state.SetItemsProcessed(state.iterations() * 15 * (44 * 44 + 22 * 22));
    state.SetBytesProcessed(state.iterations() * 73758);
}
BENCHMARK(EncodeLargeAppPack)->Unit(benchmark::kMicrosecond);

void EncodeRecordsOnly(benchmark::State& state) {
    testing::FilledSlots slots(kLargeAppIcons);
    const GenerationRequest request = slots.Request("bench");
    for (auto _ : state) {
        const RecListPtr list = NewRecList();
        EncodeIconRecords(request.width, request.height, *list, request.highPictures,
                          request.lowPictures, request.transparent, request.transparentColour);
        benchmark::DoNotOptimize(list->records.data());
    }
}
BENCHMARK(EncodeRecordsOnly)->Unit(benchmark::kMicrosecond);

// The same number of pixels converted by the yardstick loop (PlainLoop.h). The encoder's goal
// is at most 1.25 times the loop at SSE2 on the SSE2 path, and at most 1.3 times the loop at
// AVX2 on the AVX2 path.
constexpr std::size_t kPlainPixels = 15 * (44 * 44 + 22 * 22);

struct PlainLoopData {
    std::vector<std::uint32_t> in = std::vector<std::uint32_t>(kPlainPixels);
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(2 * kPlainPixels);
    PlainLoopData() {
        for (std::size_t i = 0; i < kPlainPixels; ++i) {
            in[i] = static_cast<std::uint32_t>(i * 2654435761u);
        }
    }
    void Convert(VectorPath path) {
        if (path == VectorPath::Avx2) {
            PlainLoopAvx2(in.data(), kPlainPixels, out.data());
        } else {
            PlainLoop(in.data(), kPlainPixels, out.data());
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
};

// The benchmark's argument: 0 for SSE2, 1 for AVX2; false when this processor has no AVX2.
std::optional<VectorPath> PathOf(benchmark::State& state) {
    const VectorPath path = state.range(0) == 1 ? VectorPath::Avx2 : VectorPath::Baseline;
    if (!ProcessorRuns(path)) {
        state.SkipWithError("this processor has no AVX2");
        return std::nullopt;
    }
    return path;
}

void PlainConversionLoop(benchmark::State& state) {
    const std::optional<VectorPath> path = PathOf(state);
    if (!path) return;
    PlainLoopData data;
    for (auto _ : state) data.Convert(*path);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPlainPixels));
}
BENCHMARK(PlainConversionLoop)->ArgName("avx2")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The encoder on one path and the loop at the same width in turns, each iteration one pack and
// one loop, so that a busy machine slows both alike; the counter is the encoder's time over the
// loop's.
void EncoderOverPlainLoop(benchmark::State& state) {
    const std::optional<VectorPath> path = PathOf(state);
    if (!path) return;
    const ScopedVectorPath forced(*path);
    testing::FilledSlots slots(kLargeAppIcons);
    const GenerationRequest request = slots.Request("bench");
    PlainLoopData data;
    std::chrono::duration<double> encoding{}, looping{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<std::vector<std::uint8_t>> file = EncodeIconPack(request, "bench", 0);
        benchmark::DoNotOptimize(file->data());
        const auto encoded = std::chrono::steady_clock::now();
        data.Convert(*path);
        looping += std::chrono::steady_clock::now() - encoded;
        encoding += encoded - start;
    }
    state.counters["ratio"] = encoding / looping;
}
BENCHMARK(EncoderOverPlainLoop)->ArgName("avx2")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
