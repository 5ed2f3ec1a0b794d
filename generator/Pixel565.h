// Runs of 32-bit pixel words as big-endian 5-6-5 pixels, in the widest vector code the
// processor runs: AVX2 where it has it, else the SSE2 of every x86-64 processor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ScopedInstall.h"

namespace sigil {

// The word that stands for no pixel in a marked run (kNoPixel).
inline constexpr std::uint32_t kNoPixelWord = 0xFFFFFFFF;

// Each converts count words from in into 2 * count bytes at out.
struct Pixel565Kernels {
    // 0x00BBGGRR words.
    void (*tColor)(const std::uint32_t* in, std::size_t count, std::uint8_t* out);
    // 0xAARRGGBB words, alpha ignored.
    void (*xrgb)(const std::uint32_t* in, std::size_t count, std::uint8_t* out);
    // 0x00BBGGRR words, where kNoPixelWord becomes filePad, already in file byte order.
    void (*markedTColor)(const std::uint32_t* in, std::size_t count, std::uint16_t filePad,
                         std::uint8_t* out);
};

enum class VectorPath {
    Baseline,  // SSE2 on x86-64, whatever the build targets elsewhere
    Avx2,
};

bool ProcessorRuns(VectorPath path);

// The kernels of the path in use: the widest the processor runs, chosen once, unless one was
// installed.
const Pixel565Kernels& Active565Kernels();

// Makes the conversions take the path, if the processor runs it, and returns the path that was
// in use; for tests, which run each path.
VectorPath InstallVectorPath(VectorPath path);
using ScopedVectorPath = ScopedInstall<VectorPath, &InstallVectorPath>;

}  // namespace sigil
