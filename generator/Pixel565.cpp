/*
 * Picks the kernels that convert pixels to 5-6-5; the choice is one process-wide atomic that
 * Active565Kernels reads and InstallVectorPath swaps.
 */
#include "Pixel565.h"

#include <atomic>

#include "Pixel565Avx2.h"
#include "Pixel565Loop.h"

namespace sigil {

namespace {

const Pixel565Kernels& KernelsOf(VectorPath path) {
#if SIGIL_AVX2_KERNELS
    if (path == VectorPath::Avx2) return Avx2565Kernels();
#else
    (void)path;
#endif
    // Without AVX2 kernels in the build, both paths end here.
    return kLoopKernels;
}

VectorPath WidestPath() {
    return ProcessorRuns(VectorPath::Avx2) ? VectorPath::Avx2 : VectorPath::Baseline;
}

std::atomic<VectorPath>& PathInUse() {
    // Initialised once, on first use, even when threads race.
    static std::atomic<VectorPath> path{WidestPath()};
    return path;
}

}  // namespace

bool ProcessorRuns(VectorPath path) {
    if (path == VectorPath::Baseline) return true;
#if SIGIL_AVX2_KERNELS
    // Also false where the system does not keep the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

const Pixel565Kernels& Active565Kernels() {
    return KernelsOf(PathInUse().load(std::memory_order_relaxed));
}

VectorPath InstallVectorPath(VectorPath path) {
    // An unsupported path becomes Baseline, so its instructions are never reached.
    return PathInUse().exchange(ProcessorRuns(path) ? path : VectorPath::Baseline);
}

}  // namespace sigil
