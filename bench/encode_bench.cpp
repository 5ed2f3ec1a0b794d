// Encoding a whole large app pack in memory: fifteen 44 x 44 + 22 x 22 slots into 73 758 bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "FakePixelSource.h"
#include "Generator.h"
#include "Pack_kinds.h"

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

// The yardstick: the same number of pixels converted by a plain loop, 32-bit pixels to
// byte-swapped 5-6-5 stored with memcpy, at the same flags. The encoder's goal is at most 1.25
// times this.
constexpr std::size_t kPlainPixels = 15 * (44 * 44 + 22 * 22);

struct PlainLoopData {
    std::vector<std::uint32_t> in = std::vector<std::uint32_t>(kPlainPixels);
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(2 * kPlainPixels);
    PlainLoopData() {
        for (std::size_t i = 0; i < kPlainPixels; ++i) {
            in[i] = static_cast<std::uint32_t>(i * 2654435761u);
        }
    }
    void Convert() {
        for (std::size_t i = 0; i < kPlainPixels; ++i) {
            const std::uint32_t c = in[i];
            const std::uint32_t v = ((c & 0xF8u) << 8) | ((c >> 5) & 0x7E0u) | ((c >> 19) & 0x1Fu);
            const auto swapped = static_cast<std::uint16_t>((v >> 8) | (v << 8));
            std::memcpy(out.data() + 2 * i, &swapped, 2);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
};

void PlainConversionLoop(benchmark::State& state) {
    PlainLoopData data;
    for (auto _ : state) data.Convert();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPlainPixels));
}
BENCHMARK(PlainConversionLoop)->Unit(benchmark::kMicrosecond);

// The two of them in turns, each iteration one pack and one loop, so that a busy machine slows
// both alike; the counter is the encoder's time over the loop's.
void EncoderOverPlainLoop(benchmark::State& state) {
    testing::FilledSlots slots(kLargeAppIcons);
    const GenerationRequest request = slots.Request("bench");
    PlainLoopData data;
    std::chrono::duration<double> encoding{}, looping{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<std::vector<std::uint8_t>> file = EncodeIconPack(request, "bench", 0);
        benchmark::DoNotOptimize(file->data());
        const auto encoded = std::chrono::steady_clock::now();
        data.Convert();
        looping += std::chrono::steady_clock::now() - encoded;
        encoding += encoded - start;
    }
    state.counters["ratio"] = encoding / looping;
}
BENCHMARK(EncoderOverPlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
