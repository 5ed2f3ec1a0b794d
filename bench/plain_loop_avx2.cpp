// The yardstick loops at AVX2, built with -mavx2 as the encoder's AVX2 kernels are.
#include "PlainLoop.h"

void PlainLoopAvx2(const std::uint32_t* in, std::size_t count, std::uint8_t* out) {
    PlainLoop(in, count, out);
}

void PlainXrgbLoopAvx2(const std::uint32_t* in, std::size_t count, std::uint8_t* out) {
    PlainXrgbLoop(in, count, out);
}
