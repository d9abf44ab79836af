// One instruction set's kernels behind the dispatch in convolution.cpp.
#include "platform/dsp/convolution_kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace platform::kernels {

// gcc takes the target for the whole stretch; clang needs it on every
// function, or its inline asm refuses the vector operands.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
namespace avx2 {

struct FloatOps {
    using V = __m256;
    using X = float;
    using Tap = float;
    using Lane = float;
    // 16 registers: 2 x 4 accumulators, 4 taps and the input.
    static constexpr int kLanes = 8, kPhases = 8, kXPerPhase = 1, kChains = 2;
    static V Zero() { return _mm256_setzero_ps(); }
    static V Add(V a, V b) { return _mm256_add_ps(a, b); }
    static V LoadX(const float* p) { return _mm256_loadu_ps(p); }
    static V LoadTap(const float* p) { return _mm256_broadcast_ss(p); }
    // In asm so that the compiler keeps accumulators and taps in registers
    // (it spills them and reloads inputs when it schedules the FMAs itself).
    static V Mac(V acc, V x, V t)
    {
        asm("vfmadd231ps %[t], %[x], %[a]" : [a] "+x"(acc) : [x] "x"(x), [t] "x"(t));
        return acc;
    }
    static void Spill(V v, float* lanes) { _mm256_storeu_ps(lanes, v); }
    static void Store(float* p, V v, bool first)
    {
        _mm256_storeu_ps(p, first ? v : _mm256_add_ps(_mm256_loadu_ps(p), v));
    }
};

// A sample pair (two 16-bit samples) times a tap pair, both halves summed.
struct PairOps {
    using V = __m256i;
    using X = std::int32_t;
    using Tap = std::int32_t;
    using Lane = std::int32_t;
    static constexpr int kLanes = 8, kPhases = 4, kXPerPhase = 2, kChains = 1;
    static V Zero() { return _mm256_setzero_si256(); }
    static V Add(V a, V b) { return _mm256_add_epi32(a, b); }
    static V LoadX(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static V LoadTap(const std::int32_t* p) { return _mm256_set1_epi32(*p); }
    // See avx512::PairOps::Mac.
    static V Mac(V acc, V x, V t)
    {
        V product;
        asm("vpmaddwd %[t], %[x], %[p]\n\tvpaddd %[p], %[a], %[a]"
            : [a] "+x"(acc), [p] "=&x"(product)
            : [x] "x"(x), [t] "x"(t));
        return acc;
    }
    static void Spill(V v, std::int32_t* lanes) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), v); }
    // p[i] = saturate16(wide[i] >> shift), i < 8 (no 64-bit shifts in AVX2).
    static void Store16Wide(std::int16_t* p, const std::int64_t* wide, int shift)
    {
        for (int i = 0; i < 8; ++i) p[i] = Saturate16(wide[i] >> shift);
    }
    // wide[i] += lane i, in 64 bits.
    static void AddWide(std::int64_t* wide, V v)
    {
        __m256i* w = reinterpret_cast<__m256i*>(wide);
        const __m256i lo = _mm256_cvtepi32_epi64(_mm256_castsi256_si128(v));
        const __m256i hi = _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1));
        _mm256_storeu_si256(w, _mm256_add_epi64(_mm256_loadu_si256(w), lo));
        _mm256_storeu_si256(w + 1, _mm256_add_epi64(_mm256_loadu_si256(w + 1), hi));
    }
    static void Store16(std::int16_t* p, V v, int shift)
    {
        v = _mm256_sra_epi32(v, _mm_cvtsi32_si128(shift));
        // packs works per 128-bit lane; the permute brings the halves together.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    }
    // See avx512::PairOps::Store16Sum.
    static void Store16Sum(std::int16_t* p, V a, V e, int shift)
    {
        const __m128i count = _mm_cvtsi32_si128(shift);
        const V mask = _mm256_set1_epi32(static_cast<std::int32_t>((1u << shift) - 1));
        const V high = _mm256_add_epi32(_mm256_sra_epi32(a, count), _mm256_sra_epi32(e, count));
        const V carry = _mm256_srl_epi32(_mm256_add_epi32(_mm256_and_si256(a, mask), _mm256_and_si256(e, mask)), count);
        const V v = _mm256_add_epi32(high, carry);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    }
};

void PackSamplePairs(const std::int16_t* x, int count, std::int32_t* samplePairs)
{
    int n = 0;
    for (; n + 8 <= count; n += 8) {
        const __m256i lo = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + n)));
        const __m256i hi = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + n + 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samplePairs + n), _mm256_or_si256(lo, _mm256_slli_epi32(hi, 16)));
    }
    for (; n < count; ++n)
        samplePairs[n] = static_cast<std::int32_t>(static_cast<std::uint16_t>(x[n]) |
                                                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(x[n + 1])) << 16));
}

// 32-bit products: the caller holds |gain| <= 65535.
void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band, std::int16_t* sum,
                  int n)
{
    const __m256i g = _mm256_set1_epi32(gain);
    const __m128i count = _mm_cvtsi32_si128(shift);
    int j = 0;
    if (gain >= -32767 && gain <= 32767) {
        // See avx512::ScaleShift16.
        const __m256i g16 = _mm256_set1_epi32(gain & 0xffff);
        for (; j + 16 <= n; j += 16) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j));
            const __m256i lo = _mm256_sra_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(x, x), g16), count);
            const __m256i hi = _mm256_sra_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(x, x), g16), count);
            const __m256i b = _mm256_packs_epi32(lo, hi);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(band + j), b);
            if (sum) {
                __m256i* s = reinterpret_cast<__m256i*>(sum + j);
                _mm256_storeu_si256(s, _mm256_adds_epi16(_mm256_loadu_si256(s), b));
            }
        }
    }
    for (; j + 8 <= n; j += 8) {
        const __m256i x = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j)));
        const __m256i v = _mm256_sra_epi32(_mm256_mullo_epi32(x, g), count);
        const __m128i b = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0x08));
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

void ScaleAccumulate(float gain, float* band, float* sum, int n)
{
    const __m256 g = _mm256_set1_ps(gain);
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256 b = _mm256_mul_ps(_mm256_loadu_ps(band + j), g);
        _mm256_storeu_ps(band + j, b);
        _mm256_storeu_ps(sum + j, _mm256_add_ps(_mm256_loadu_ps(sum + j), b));
    }
    for (; j < n; ++j) {
        band[j] *= gain;
        sum[j] += band[j];
    }
}

#include "platform/dsp/convolution_blocked.inc"

void CorrelateFloat(const float* x, const float* g, int tapCount, float* out, int outCount)
{
    CorrelateFloatBlocked<FloatOps, 4>(x, g, tapCount, out, outCount);
}

void CorrelatePairs(const std::int32_t* samplePairs, const std::int32_t* tapPairs, int pairCount, int chunkPairs,
                    std::int16_t* out, int outCount, int scaleShift)
{
    CorrelatePairsBlocked<PairOps, 6>(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
}

}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace platform::kernels
