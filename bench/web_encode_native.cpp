// The native side of bench/web.sh's encode: encode_bench's EncodeLargeAppPack on the SSE2 path,
// which is as wide as WebAssembly's vectors, and on the AVX2 path, which the program and the
// tool take where the processor has it, in samples asked for on stdin, so that a WebAssembly
// run can take turns with them.
//   web_encode_native PICTURES PACK
// writes the thirty pictures to PICTURES as RGBA bytes (slot 1 to 15 high density, then low
// density), the pack to PACK, and then reads one count a line, encodes the pack that many times
// on each path (which goes first alternating) and prints the nanoseconds each took, SSE2 first;
// 0 for AVX2 where the processor has none.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "FakePixelSource.h"
#include "Generator.h"
#include "Pack_kinds.h"
#include "Pixel565.h"

namespace {

using namespace sigil;

void WritePictures(std::vector<testing::FakePixelSource>& pictures, std::ofstream& out) {
    for (testing::FakePixelSource& picture : pictures) {
        const Extent size = picture.Size();
        for (std::int32_t y = 0; y < size.height; ++y) {
            for (std::int32_t x = 0; x < size.width; ++x) {
                const TColor colour = picture.PixelAt(x, y);
                const char rgba[4] = {static_cast<char>(colour & 0xFF),
                                      static_cast<char>((colour >> 8) & 0xFF),
                                      static_cast<char>((colour >> 16) & 0xFF), '\xFF'};
                out.write(rgba, 4);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: web_encode_native PICTURES PACK\n";
        return 2;
    }
    testing::FilledSlots slots(kLargeAppIcons);
    const GenerationRequest request = slots.Request("bench");
    std::ofstream pictures(argv[1], std::ios::binary | std::ios::trunc);
    WritePictures(slots.high, pictures);
    WritePictures(slots.low, pictures);
    const std::optional<std::vector<std::uint8_t>> pack = EncodeIconPack(request, "bench", 0);
    std::ofstream packFile(argv[2], std::ios::binary | std::ios::trunc);
    if (pack) packFile.write(reinterpret_cast<const char*>(pack->data()), pack->size());
    pictures.close();
    packFile.close();
    if (!pack || !pictures || !packFile) {
        std::cerr << "web_encode_native: the pictures or the pack were not written\n";
        return 1;
    }
    std::cout << "ready" << std::endl;

    // Nanoseconds of count packs on the path, or nothing when one came out wrong.
    const auto timed = [&](VectorPath path, long count) -> std::optional<long long> {
        const ScopedVectorPath forced(path);
        std::vector<std::uint8_t> file;
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < count; ++i) {
            file = EncodeIconPack(request, "bench", 0).value_or(std::vector<std::uint8_t>());
            benchmark::DoNotOptimize(file.data());
        }
        const auto took = std::chrono::steady_clock::now() - start;
        if (file != *pack) return std::nullopt;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
    };
    const bool avx2 = ProcessorRuns(VectorPath::Avx2);
    bool sse2First = true;
    for (std::string line; std::getline(std::cin, line); sse2First = !sse2First) {
        const long count = std::stol(line);
        std::optional<long long> sse2, wide = 0;
        if (sse2First) sse2 = timed(VectorPath::Baseline, count);
        if (avx2) wide = timed(VectorPath::Avx2, count);
        if (!sse2First) sse2 = timed(VectorPath::Baseline, count);
        if (!sse2 || !wide) return 1;
        std::cout << *sse2 << ' ' << *wide << std::endl;
    }
    return 0;
}
