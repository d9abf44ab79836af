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
        // The last operand is the destination: acc = x * t + acc, rounded once.
        asm("vfmadd231ps %[t], %[x], %[a]" : [a] "+x"(acc) : [x] "x"(x), [t] "x"(t));
        return acc;
    }
    static void Spill(V v, float* lanes) { _mm256_storeu_ps(lanes, v); }
    // With first set, v overwrites p and the old contents are not read, so the output needs no
    // clearing beforehand.
    static void Store(float* p, V v, bool first)
    {
        _mm256_storeu_ps(p, first ? v : _mm256_add_ps(_mm256_loadu_ps(p), v));
    }
};

// Eight lanes, four tap pairs per phase.
struct Avx2 {
    using V = __m256i;
    static constexpr int kLanes = 8, kPhases = 4;
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set1(std::int32_t v) { return _mm256_set1_epi32(v); }
    static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Sra(V v, __m128i count) { return _mm256_sra_epi32(v, count); }
    static V Srl(V v, __m128i count) { return _mm256_srl_epi32(v, count); }
    static V Madd(V a, V b) { return _mm256_madd_epi16(a, b); }
    // See avx512::PairOps::Mac.
    static V Mac(V acc, V x, V t)
    {
        V product;
        // Each lane gains both products of its pair: samples (3, -2) with taps (100, 50) add 300 -
        // 100 = 200. The add wraps instead of saturating, so a running sum past 32 bits loses its
        // top bits.
        asm("vpmaddwd %[t], %[x], %[p]\n\tvpaddd %[p], %[a], %[a]"
            : [a] "+x"(acc), [p] "=&x"(product)
            : [x] "x"(x), [t] "x"(t));
        return acc;
    }
    static V Unpacklo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V Unpackhi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V Packs32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V AddSat16(V a, V b) { return _mm256_adds_epi16(a, b); }
    // packs works per 128-bit lane; the permute brings the halves together.
    static void StorePacked(std::int16_t* p, V v)
    {
        // Packing v with itself gives the quadwords v0-3, v0-3, v4-7, v4-7. Selector 0x08 picks
        // quadwords 0 and 2, so the low 128 bits hold lanes 0 to 7 in order; without it lanes 0 to
        // 3 would be stored twice.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    }
    static void AddWide(std::int64_t* wide, V v)
    {
        __m256i* w = reinterpret_cast<__m256i*>(wide);
        // Lanes are sign-extended before the add; 0 to 3 go to wide[0..3] and 4 to 7 to
        // wide[4..7], so wide needs 8 elements.
        const __m256i lo = _mm256_cvtepi32_epi64(_mm256_castsi256_si128(v));
        const __m256i hi = _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1));
        _mm256_storeu_si256(w, _mm256_add_epi64(_mm256_loadu_si256(w), lo));
        _mm256_storeu_si256(w + 1, _mm256_add_epi64(_mm256_loadu_si256(w + 1), hi));
    }
};

#include "platform/dsp/convolution_pair_ops.inc"
using PairOps = PairOpsOf<Avx2>;

// The pairs overlap: samplePairs[n] holds x[n] in its low half and x[n + 1] in its high half, so a
// correlation can start at every sample. For x = {1, 2, 3} and count 2 the result is 0x00020001,
// 0x00030002. This reads count + 1 samples from x.
void PackSamplePairs(const std::int16_t* x, int count, std::int32_t* samplePairs)
{
    int n = 0;
    for (; n + 8 <= count; n += 8) {
        // Zero extension keeps the upper half clear for the OR; with sign extension a negative
        // x[n] would spoil the bits of x[n + 1].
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
    const __m128i count = _mm_cvtsi32_si128(shift);
    int j = 0;
    // pmaddwd takes the gain as a signed 16-bit factor, so larger gains skip this path and start
    // the 32-bit loop at j = 0.
    if (gain >= -32767 && gain <= 32767) j = ScaleShift16Madd<Avx2>(src, gain, count, band, sum, n);
    const __m256i g = _mm256_set1_epi32(gain);
    for (; j + 8 <= n; j += 8) {
        const __m256i x = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j)));
        // The extreme product, -32768 * 65535 = -2147450880, still fits in 32 bits. The arithmetic
        // shift rounds down, so -5 >> 1 gives -3; the pack below then clamps, turning 40000 into
        // 32767.
        const __m256i v = _mm256_sra_epi32(_mm256_mullo_epi32(x, g), count);
        const __m128i b = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0x08));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(band + j), b);
        // A null sum asks for the band alone. Otherwise the already clamped band values are added,
        // saturating again.
        if (sum) {
            __m128i* s = reinterpret_cast<__m128i*>(sum + j);
            _mm_storeu_si128(s, _mm_adds_epi16(_mm_loadu_si128(s), b));
        }
    }
    ScaleShift16Rest(src, gain, shift, band, sum, j, n);
}

// Scales band in place and adds the scaled values to sum, which, unlike in ScaleShift16, must not
// be null when n is positive.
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
    // avx512::CorrelatePairs also comes here for fewer than 24 pairs, so a change affects both
    // instruction sets.
    CorrelatePairsBlocked<PairOps, 6>(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
}

}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace platform::kernels
