// Encoding a whole large app pack in memory: fifteen 44 x 44 + 22 x 22 slots into 73 758 bytes.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
