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

// See avx2::PairOps; four lanes, two tap pairs per phase.
struct PairOps {
    using V = __m128i;
    using X = std::int32_t;
    using Tap = std::int32_t;
    using Lane = std::int32_t;
    // 16 registers: up to 6 accumulators, 6 taps, the input and a product.
    static constexpr int kLanes = 4, kPhases = 2, kXPerPhase = 2, kChains = 1;
    static V Zero() { return _mm_setzero_si128(); }
    static V Add(V a, V b) { return _mm_add_epi32(a, b); }
    static V LoadX(const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static V LoadTap(const std::int32_t* p) { return _mm_set1_epi32(*p); }
    // See avx512::PairOps::Mac (SSE2 has no three-operand form: the copy).
    static V Mac(V acc, V x, V t)
    {
        V product;
        asm("movdqa %[x], %[p]\n\tpmaddwd %[t], %[p]\n\tpaddd %[p], %[a]"
            : [a] "+x"(acc), [p] "=&x"(product)
            : [x] "x"(x), [t] "x"(t));
        return acc;
    }
    static void Spill(V v, std::int32_t* lanes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v); }
    static void Store16Wide(std::int16_t* p, const std::int64_t* wide, int shift)
    {
        for (int i = 0; i < 4; ++i) p[i] = Saturate16(wide[i] >> shift);
    }
    // wide[i] += lane i, in 64 bits (the sign words from an arithmetic shift).
    static void AddWide(std::int64_t* wide, V v)
    {
        const V sign = _mm_srai_epi32(v, 31);
        __m128i* w = reinterpret_cast<__m128i*>(wide);
        _mm_storeu_si128(w, _mm_add_epi64(_mm_loadu_si128(w), _mm_unpacklo_epi32(v, sign)));
        _mm_storeu_si128(w + 1, _mm_add_epi64(_mm_loadu_si128(w + 1), _mm_unpackhi_epi32(v, sign)));
    }
    static void Store16(std::int16_t* p, V v, int shift)
    {
        v = _mm_sra_epi32(v, _mm_cvtsi32_si128(shift));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(v, v));
    }
    // See avx512::PairOps::Store16Sum.
    static void Store16Sum(std::int16_t* p, V a, V e, int shift)
    {
        const __m128i count = _mm_cvtsi32_si128(shift);
        const V mask = _mm_set1_epi32(static_cast<std::int32_t>((1u << shift) - 1));
        const V high = _mm_add_epi32(_mm_sra_epi32(a, count), _mm_sra_epi32(e, count));
        const V carry = _mm_srl_epi32(_mm_add_epi32(_mm_and_si128(a, mask), _mm_and_si128(e, mask)), count);
        const V v = _mm_add_epi32(high, carry);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(v, v));
    }
};

#include "platform/dsp/convolution_blocked.inc"

void CorrelatePairs(const std::int32_t* samplePairs, const std::int32_t* tapPairs, int pairCount, int chunkPairs,
                    std::int16_t* out, int outCount, int scaleShift)
{
    CorrelatePairsBlocked<PairOps, 6>(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
}

// |gain| <= 32767 (the caller holds it): the gain as a tap pair (gain, 0),
// so that pmaddwd gives each sample times the gain, exact in 32 bits.
void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band, std::int16_t* sum,
                  int n)
{
    const __m128i g = _mm_set1_epi32(gain & 0xffff);
    const __m128i count = _mm_cvtsi32_si128(shift);
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
        // Each sample in the low half of a 32-bit lane (the high half is
        // multiplied by the zero half of g).
        const __m128i lo = _mm_sra_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(x, x), g), count);
        const __m128i hi = _mm_sra_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(x, x), g), count);
        const __m128i b = _mm_packs_epi32(lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(band + j), b);
        if (sum) {
            __m128i* s = reinterpret_cast<__m128i*>(sum + j);
            _mm_storeu_si128(s, _mm_adds_epi16(_mm_loadu_si128(s), b));
        }
    }
    for (; j < n; ++j) {
        band[j] = Saturate16((src[j] * gain) >> shift);
        if (sum) sum[j] = Saturate16(std::int32_t{sum[j]} + band[j]);
    }
}

}  // namespace platform::kernels::sse2

#endif
