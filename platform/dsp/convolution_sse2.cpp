// The portable path's 16-bit kernels: SSE2, which every x86-64 processor
// runs, so they need no run-time check. The float kernels of that path are
// plain C++ in convolution.cpp, vectorised by the compiler; the 16-bit sums
// need pmaddwd, which the compiler does not form from plain code.
#include "platform/dsp/convolution_kernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace platform::kernels::sse2 {

// Four lanes, two tap pairs per phase: 16 registers hold up to 6
// accumulators, 6 taps, the input and a product.
struct Sse2 {
    using V = __m128i;
    static constexpr int kLanes = 4, kPhases = 2;
    static V Zero() { return _mm_setzero_si128(); }
    static V Set1(std::int32_t v) { return _mm_set1_epi32(v); }
    static V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Sra(V v, __m128i count) { return _mm_sra_epi32(v, count); }
    static V Srl(V v, __m128i count) { return _mm_srl_epi32(v, count); }
    static V Madd(V a, V b) { return _mm_madd_epi16(a, b); }
    // See avx512::PairOps::Mac (SSE2 has no three-operand form: the copy).
    static V Mac(V acc, V x, V t)
    {
        V product;
        asm("movdqa %[x], %[p]\n\tpmaddwd %[t], %[p]\n\tpaddd %[p], %[a]"
            : [a] "+x"(acc), [p] "=&x"(product)
            : [x] "x"(x), [t] "x"(t));
        return acc;
    }
    static V Unpacklo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V Unpackhi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V Packs32(V a, V b) { return _mm_packs_epi32(a, b); }
    static V AddSat16(V a, V b) { return _mm_adds_epi16(a, b); }
    static void StorePacked(std::int16_t* p, V v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(v, v)); }
    // In 64 bits, the sign words from an arithmetic shift.
    static void AddWide(std::int64_t* wide, V v)
    {
        const V sign = _mm_srai_epi32(v, 31);
        __m128i* w = reinterpret_cast<__m128i*>(wide);
        _mm_storeu_si128(w, _mm_add_epi64(_mm_loadu_si128(w), _mm_unpacklo_epi32(v, sign)));
        _mm_storeu_si128(w + 1, _mm_add_epi64(_mm_loadu_si128(w + 1), _mm_unpackhi_epi32(v, sign)));
    }
};

#include "platform/dsp/convolution_pair_ops.inc"
using PairOps = PairOpsOf<Sse2>;

#include "platform/dsp/convolution_blocked.inc"

void CorrelatePairs(const std::int32_t* samplePairs, const std::int32_t* tapPairs, int pairCount, int chunkPairs,
                    std::int16_t* out, int outCount, int scaleShift)
{
    CorrelatePairsBlocked<PairOps, 6>(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
}

// |gain| <= 32767 (the caller holds it).
void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band, std::int16_t* sum,
                  int n)
{
    const int j = ScaleShift16Madd<Sse2>(src, gain, _mm_cvtsi32_si128(shift), band, sum, n);
    ScaleShift16Rest(src, gain, shift, band, sum, j, n);
}

}  // namespace platform::kernels::sse2

#endif
