// The AVX-512 16-bit kernels behind the dispatch in convolution.cpp (see
// convolution_avx512.cpp).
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
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx2,fma")
#endif
// GCC 12's AVX-512 headers start some conversions from a self-initialised
// "undefined" vector, which the uninitialised-use warnings report once
// inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
namespace avx512 {

// Below this many tap pairs the AVX2 kernel is the faster one (measured with
// filter_bank_bench's CorrelatePairs on Skylake-SP).
constexpr int kShortPairs = 24;

struct PairOps {
    using V = __m512i;
    using X = std::int32_t;
    using Tap = std::int32_t;
    using Lane = std::int32_t;
    static constexpr int kLanes = 16, kPhases = 8, kXPerPhase = 2, kChains = 1;
    static V Zero() { return _mm512_setzero_si512(); }
    static V Add(V a, V b) { return _mm512_add_epi32(a, b); }
    static V LoadX(const std::int32_t* p) { return _mm512_loadu_si512(p); }
    static V LoadTap(const std::int32_t* p) { return _mm512_set1_epi32(*p); }
    // One product and its add kept together: left to itself the compiler
    // hoists the products of a whole step and spills the tap registers.
    static V Mac(V acc, V x, V t)
    {
        V product;
        asm("vpmaddwd %[t], %[x], %[p]\n\tvpaddd %[p], %[a], %[a]"
            : [a] "+v"(acc), [p] "=&v"(product)
            : [x] "v"(x), [t] "v"(t));
        return acc;
    }
    static void Spill(V v, std::int32_t* lanes) { _mm512_storeu_si512(lanes, v); }
    // p[i] = saturate16(wide[i] >> shift), i < 16.
    static void Store16Wide(std::int16_t* p, const std::int64_t* wide, int shift)
    {
        const __m128i count = _mm_cvtsi32_si128(shift);
        const __m512i lo = _mm512_sra_epi64(_mm512_loadu_si512(wide), count);
        const __m512i hi = _mm512_sra_epi64(_mm512_loadu_si512(wide + 8), count);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_cvtsepi64_epi16(lo));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), _mm512_cvtsepi64_epi16(hi));
    }
    // wide[i] += lane i, in 64 bits.
    static void AddWide(std::int64_t* wide, V v)
    {
        const __m512i lo = _mm512_cvtepi32_epi64(_mm512_castsi512_si256(v));
        const __m512i hi = _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(v, 1));
        _mm512_storeu_si512(wide, _mm512_add_epi64(_mm512_loadu_si512(wide), lo));
        _mm512_storeu_si512(wide + 8, _mm512_add_epi64(_mm512_loadu_si512(wide + 8), hi));
    }
    static void Store16(std::int16_t* p, V v, int shift)
    {
        v = _mm512_sra_epi32(v, _mm_cvtsi32_si128(shift));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvtsepi32_epi16(v));
    }
    // p[i] = saturate16((a[i] + e[i]) >> shift) for a sum a + e that may
    // leave 32 bits, shift 1..31: the shifted halves and the carry of the
    // low bits, (a >> s) + (e >> s) + (((a & m) + (e & m)) >> s), in 32 bits.
    static void Store16Sum(std::int16_t* p, V a, V e, int shift)
    {
        const __m128i count = _mm_cvtsi32_si128(shift);
        const V mask = _mm512_set1_epi32(static_cast<std::int32_t>((1u << shift) - 1));
        const V high = _mm512_add_epi32(_mm512_sra_epi32(a, count), _mm512_sra_epi32(e, count));
        const V carry = _mm512_srl_epi32(_mm512_add_epi32(_mm512_and_si512(a, mask), _mm512_and_si512(e, mask)), count);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvtsepi32_epi16(_mm512_add_epi32(high, carry)));
    }
};

void PackSamplePairs(const std::int16_t* x, int count, std::int32_t* samplePairs)
{
    int n = 0;
    for (; n + 16 <= count; n += 16) {
        const __m512i lo = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + n)));
        const __m512i hi = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + n + 1)));
        _mm512_storeu_si512(samplePairs + n, _mm512_or_si512(lo, _mm512_slli_epi32(hi, 16)));
    }
    for (; n < count; ++n)
        samplePairs[n] = static_cast<std::int32_t>(static_cast<std::uint16_t>(x[n]) |
                                                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(x[n + 1])) << 16));
}

// 32-bit products: the caller holds |gain| <= 65535.
void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band, std::int16_t* sum,
                  int n)
{
    const __m512i g = _mm512_set1_epi32(gain);
    const __m128i count = _mm_cvtsi32_si128(shift);
    int j = 0;
    if (gain >= -32767 && gain <= 32767) {
        // The gain as a tap pair (gain, 0): pmaddwd multiplies each sample
        // doubled into a 32-bit lane by it, one instruction for 16 products
        // (the 32-bit multiply is two). unpack and packs work within 128-bit
        // lanes alike, so the samples come back in order.
        const __m512i g16 = _mm512_set1_epi32(gain & 0xffff);
        for (; j + 32 <= n; j += 32) {
            const __m512i x = _mm512_loadu_si512(src + j);
            const __m512i lo = _mm512_sra_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(x, x), g16), count);
            const __m512i hi = _mm512_sra_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(x, x), g16), count);
            const __m512i b = _mm512_packs_epi32(lo, hi);
            _mm512_storeu_si512(band + j, b);
            if (sum) _mm512_storeu_si512(sum + j, _mm512_adds_epi16(_mm512_loadu_si512(sum + j), b));
        }
    }
    for (; j + 16 <= n; j += 16) {
        const __m512i x = _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j)));
        const __m256i b = _mm512_cvtsepi32_epi16(_mm512_sra_epi32(_mm512_mullo_epi32(x, g), count));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(band + j), b);
        if (sum) {
            __m256i* s = reinterpret_cast<__m256i*>(sum + j);
            _mm256_storeu_si256(s, _mm256_adds_epi16(_mm256_loadu_si256(s), b));
        }
    }
    for (; j < n; ++j) {
        band[j] = Saturate16((src[j] * gain) >> shift);
        if (sum) sum[j] = Saturate16(std::int32_t{sum[j]} + band[j]);
    }
}

#include "platform/dsp/convolution_blocked.inc"

void CorrelatePairs(const std::int32_t* samplePairs, const std::int32_t* tapPairs, int pairCount, int chunkPairs,
                    std::int16_t* out, int outCount, int scaleShift)
{
    // Short filters: with 8 pairs per phase every phase has only 1 to 3 tap
    // blocks, so register blocks of 1 to 3 vectors; the AVX2 kernel's phases
    // of 4 pairs block twice as deep and run faster up to about 24 pairs.
    if (pairCount < kShortPairs) {
        avx2::CorrelatePairs(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
        return;
    }
    CorrelatePairsBlocked<PairOps, 8>(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
}

}  // namespace avx512
#pragma GCC diagnostic pop
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace platform::kernels
