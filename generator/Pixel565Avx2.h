// The AVX2 build of the conversion loops, where the build has one (x86-64).
#pragma once

#include "Pixel565.h"

#if defined(__x86_64__) || defined(__i386__)
#define SIGIL_AVX2_KERNELS 1
#else
#define SIGIL_AVX2_KERNELS 0
#endif

namespace sigil {

#if SIGIL_AVX2_KERNELS
const Pixel565Kernels& Avx2565Kernels();
#endif

}  // namespace sigil
