// The conversion loops in AVX2, built with -mavx2; nothing calls them unless the processor says
// it runs them. Sixteen pixels a step: each word's 5-6-5 value made in its 32-bit lane, two
// vectors of them packed to 16 bits, and the bytes of each swapped into file order.
#include "Pixel565Avx2.h"

#if SIGIL_AVX2_KERNELS
#include <immintrin.h>

#include "Pixel565Loop.h"

namespace sigil {

namespace {

constexpr std::size_t kStep = 16;

enum class WordOrder { TColor, Xrgb };

template <WordOrder order>
__m256i Value565(__m256i c) {
    const __m256i red = _mm256_set1_epi32(0xF800);
    const __m256i green = _mm256_set1_epi32(0x7E0);
    const __m256i blue = _mm256_set1_epi32(0x1F);
    const __m256i middle = _mm256_and_si256(_mm256_srli_epi32(c, 5), green);
    if constexpr (order == WordOrder::TColor) {
        return _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(c, 8), red), middle),
            _mm256_and_si256(_mm256_srli_epi32(c, 19), blue));
    }
    return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(c, 8), red), middle),
                           _mm256_and_si256(_mm256_srli_epi32(c, 3), blue));
}

// Two vectors of 16-bit values in 32-bit lanes as sixteen big-endian pixels, in order.
void StoreFileWords(__m256i low, __m256i high, std::uint8_t* out) {
    const __m256i swapPairs =
        _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7,
                         6, 9, 8, 11, 10, 13, 12, 15, 14);
    // packus takes each 128-bit half of both in turn; the permute puts the quarters in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(packed, swapPairs));
}

__m256i Load(const std::uint32_t* in) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
}

template <WordOrder order>
std::size_t VectorRun(const std::uint32_t* in, std::size_t count, std::uint8_t* out) {
    std::size_t i = 0;
    for (; i + kStep <= count; i += kStep) {
        StoreFileWords(Value565<order>(Load(in + i)), Value565<order>(Load(in + i + 8)),
                       out + 2 * i);
    }
    return i;
}

void Avx2TColorRun(const std::uint32_t* in, std::size_t count, std::uint8_t* out) {
    const std::size_t done = VectorRun<WordOrder::TColor>(in, count, out);
    TColorRun(in + done, count - done, out + 2 * done);
}

void Avx2XrgbRun(const std::uint32_t* in, std::size_t count, std::uint8_t* out) {
    const std::size_t done = VectorRun<WordOrder::Xrgb>(in, count, out);
    XrgbRun(in + done, count - done, out + 2 * done);
}

void Avx2MarkedTColorRun(const std::uint32_t* in, std::size_t count, std::uint16_t filePad,
                         std::uint8_t* out) {
    // The pad before the bytes are swapped, so that it comes out as filePad.
    const __m256i pad = _mm256_set1_epi32(((filePad >> 8) | (filePad << 8)) & 0xFFFF);
    const __m256i noPixel = _mm256_set1_epi32(-1);
    const auto padded = [&](__m256i c) {
        return _mm256_blendv_epi8(Value565<WordOrder::TColor>(c), pad,
                                  _mm256_cmpeq_epi32(c, noPixel));
    };
    std::size_t i = 0;
    for (; i + kStep <= count; i += kStep) {
        StoreFileWords(padded(Load(in + i)), padded(Load(in + i + 8)), out + 2 * i);
    }
    MarkedTColorRun(in + i, count - i, filePad, out + 2 * i);
}

constexpr Pixel565Kernels kAvx2Kernels{&Avx2TColorRun, &Avx2XrgbRun, &Avx2MarkedTColorRun};

}  // namespace

const Pixel565Kernels& Avx2565Kernels() { return kAvx2Kernels; }

}  // namespace sigil
#endif
