// Encoding a whole large app pack in memory: fifteen 44 x 44 + 22 x 22 slots into 73 758 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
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
void PlainConversionLoop(benchmark::State& state) {
    constexpr std::size_t kPixels = 15 * (44 * 44 + 22 * 22);
    std::vector<std::uint32_t> in(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) in[i] = static_cast<std::uint32_t>(i * 2654435761u);
    std::vector<std::uint8_t> out(2 * kPixels);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPixels; ++i) {
            const std::uint32_t c = in[i];
            const std::uint32_t v = ((c & 0xF8u) << 8) | ((c >> 5) & 0x7E0u) | ((c >> 19) & 0x1Fu);
            const auto swapped = static_cast<std::uint16_t>((v >> 8) | (v << 8));
            std::memcpy(out.data() + 2 * i, &swapped, 2);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPixels));
}
BENCHMARK(PlainConversionLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
