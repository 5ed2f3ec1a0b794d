// Encoding a whole large app pack in memory: fifteen 44 x 44 + 22 x 22 slots into 73 758 bytes,
// from pictures whose words are colours (0x00BBGGRR, the TColor kernel) and from pictures as
// QImage holds them in the tool and the program (0xFFRRGGBB, the XRGB kernel).
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <vector>

#include "FakePixelSource.h"
#include "Generator.h"
#include "Goals.h"
#include "Pack_kinds.h"
#include "Pixel565.h"
#include "PlainLoop.h"

namespace {

using namespace sigil;

// A picture whose rows are 0xFFRRGGBB words, as a QImage of Format_RGB32 hands them over.
class XrgbPicture final : public PixelSource {
public:
    explicit XrgbPicture(testing::FakePixelSource& colours) : extent_(colours.Size()) {
        for (std::int32_t y = 0; y < extent_.height; ++y) {
            for (std::int32_t x = 0; x < extent_.width; ++x) {
                const TColor c = colours.PixelAt(x, y);
                words_.push_back(0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) |
                                 ((c >> 16) & 0xFFu));
            }
        }
    }
    bool IsDefined() const override { return true; }
    Extent Size() override { return extent_; }
    TColor PixelAt(std::int32_t x, std::int32_t y) override {
        if (x < 0 || y < 0 || x >= extent_.width || y >= extent_.height) return kNoPixel;
        const std::uint32_t w = words_[static_cast<std::size_t>(y * extent_.width + x)];
        return ((w & 0xFFu) << 16) | (w & 0xFF00u) | ((w >> 16) & 0xFFu);
    }
    std::optional<PixelRows> Rows() override {
        return PixelRows{words_.data(), static_cast<std::size_t>(extent_.width),
                         PixelRows::Order::Xrgb};
    }

private:
    Extent extent_;
    std::vector<std::uint32_t> words_;
};

// The fifteen slots of a large app pack, as colours or as XRGB rows of the same colours.
struct Slots {
    explicit Slots(bool xrgb) : request(colours.Request("bench")) {
        if (!xrgb) return;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            high.emplace_back(colours.high[static_cast<std::size_t>(slot)]);
            low.emplace_back(colours.low[static_cast<std::size_t>(slot)]);
        }
        for (int slot = 0; slot < kSlotCount; ++slot) {
            request.highPictures[slot] = &high[static_cast<std::size_t>(slot)];
            request.lowPictures[slot] = &low[static_cast<std::size_t>(slot)];
        }
    }
    testing::FilledSlots colours{kLargeAppIcons};
    std::vector<XrgbPicture> high, low;
    GenerationRequest request;
};

const char* OrderName(bool xrgb) { return xrgb ? "XRGB words" : "TColor words"; }

void EncodeLargeAppPack(benchmark::State& state) {
    const bool xrgb = state.range(0) == 1;
    Slots slots(xrgb);
    const GenerationRequest& request = slots.request;
    std::vector<std::uint8_t> file;
    for (auto _ : state) {
        file = EncodeIconPack(request, "bench", 0).value_or(std::vector<std::uint8_t>());
        benchmark::DoNotOptimize(file.data());
    }
    if (file.size() != 73758) state.SkipWithError("wrong pack size");
    if (xrgb && file != EncodeIconPack(Slots(false).request, "bench", 0)) {
        state.SkipWithError("the pack of XRGB words differs from the pack of their colours");
    }
    state.SetItemsProcessed(state.iterations() * 15 * (44 * 44 + 22 * 22));
    state.SetBytesProcessed(state.iterations() * 73758);
    state.SetLabel(OrderName(xrgb));
}
BENCHMARK(EncodeLargeAppPack)->ArgName("xrgb")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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

// The same number of pixels converted by the yardstick loop of the same words (PlainLoop.h). The
// encoder's goal is at most 1.25 times the loop at SSE2 on the SSE2 path, and at most 1.3 times
// the loop at AVX2 on the AVX2 path, for either kind of words.
constexpr std::size_t kPlainPixels = 15 * (44 * 44 + 22 * 22);

struct PlainLoopData {
    std::vector<std::uint32_t> in = std::vector<std::uint32_t>(kPlainPixels);
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(2 * kPlainPixels);
    PlainLoopData() {
        for (std::size_t i = 0; i < kPlainPixels; ++i) {
            in[i] = static_cast<std::uint32_t>(i * 2654435761u);
        }
    }
    void Convert(VectorPath path, bool xrgb = false) {
        if (path == VectorPath::Avx2) {
            (xrgb ? PlainXrgbLoopAvx2 : PlainLoopAvx2)(in.data(), kPlainPixels, out.data());
        } else {
            (xrgb ? PlainXrgbLoop : PlainLoop)(in.data(), kPlainPixels, out.data());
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

// The encoder on one path and the loop at the same width and of the same words in turns, each
// iteration one pack and one loop, which goes first alternating, so that a busy machine slows
// both alike; each pair's ratio counts towards the goal.
void EncoderOverPlainLoop(benchmark::State& state) {
    const std::optional<VectorPath> path = PathOf(state);
    if (!path) return;
    const bool xrgb = state.range(1) == 1;
    const ScopedVectorPath forced(*path);
    Slots slots(xrgb);
    PlainLoopData data;
    const bool avx2 = *path == VectorPath::Avx2;
    bench::Goal& goal = bench::GoalNamed(std::string("EncoderOverPlainLoop/avx2:") +
                                             (avx2 ? "1" : "0") + "/xrgb:" + (xrgb ? "1" : "0"),
                                         avx2 ? 1.3 : 1.25);
    bench::InTurns(
        state, goal,
        [&] {
            const std::optional<std::vector<std::uint8_t>> file =
                EncodeIconPack(slots.request, "bench", 0);
            benchmark::DoNotOptimize(file->data());
        },
        [&] { data.Convert(*path, xrgb); });
    state.SetLabel(OrderName(xrgb));
}
BENCHMARK(EncoderOverPlainLoop)
    ->ArgNames({"avx2", "xrgb"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return sigil::bench::RunWithGoals(argc, argv); }
