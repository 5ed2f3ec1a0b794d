// Encoding a whole large app pack in memory: fifteen 44 x 44 + 22 x 22 slots into 73 758 bytes.
#include <benchmark/benchmark.h>

#include <sstream>

#include "FakePixelSource.h"
#include "Generator.h"
#include "Pdb_header.h"

namespace {

using namespace sigil;

void EncodeLargeAppPack(benchmark::State& state) {
    testing::FilledSlots slots(kLargeAppIcons);
    const GenerationRequest request = slots.Request("bench");
    std::string file;
    for (auto _ : state) {
        const RecListPtr list = NewRecList();
        BuildIconRecords(request.width, request.height, *list, request.highPictures,
                         request.lowPictures, request.transparent, request.transparentColour);
        std::ostringstream out;
        WritePdbFile(out, "bench", request.typeCode, *list);
        file = std::move(out).str();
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
        BuildIconRecords(request.width, request.height, *list, request.highPictures,
                         request.lowPictures, request.transparent, request.transparentColour);
        benchmark::DoNotOptimize(list->records.data());
    }
}
BENCHMARK(EncodeRecordsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
