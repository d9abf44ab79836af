// The AVX-512 float kernels behind the dispatch in convolution.cpp (the
// 16-bit ones are in convolution_avx512_pairs.cpp: each set of kernels
// expands to many register-blocked variants, slow to compile).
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

struct FloatOps {
    using V = __m512;
    using X = float;
    using Tap = float;
    using Lane = float;
    static constexpr int kLanes = 16, kPhases = 16, kXPerPhase = 1, kChains = 2;
    static V Zero() { return _mm512_setzero_ps(); }
    static V Add(V a, V b) { return _mm512_add_ps(a, b); }
    static V LoadX(const float* p) { return _mm512_loadu_ps(p); }
    static V LoadTap(const float* p) { return _mm512_set1_ps(*p); }
    // See avx2::FloatOps::Mac.
    static V Mac(V acc, V x, V t)
    {
        asm("vfmadd231ps %[t], %[x], %[a]" : [a] "+v"(acc) : [x] "v"(x), [t] "v"(t));
        return acc;
    }
    static void Spill(V v, float* lanes) { _mm512_storeu_ps(lanes, v); }
    static void Store(float* p, V v, bool first)
    {
        _mm512_storeu_ps(p, first ? v : _mm512_add_ps(_mm512_loadu_ps(p), v));
    }
};

void ScaleAccumulate(float gain, float* band, float* sum, int n)
{
    const __m512 g = _mm512_set1_ps(gain);
    int j = 0;
    for (; j + 16 <= n; j += 16) {
        const __m512 b = _mm512_mul_ps(_mm512_loadu_ps(band + j), g);
        _mm512_storeu_ps(band + j, b);
        _mm512_storeu_ps(sum + j, _mm512_add_ps(_mm512_loadu_ps(sum + j), b));
    }
    for (; j < n; ++j) {
        band[j] *= gain;
        sum[j] += band[j];
    }
}

#include "platform/dsp/convolution_blocked.inc"

void CorrelateFloat(const float* x, const float* g, int tapCount, float* out, int outCount)
{
    CorrelateFloatBlocked<FloatOps, 8>(x, g, tapCount, out, outCount);
}

}  // namespace avx512
#pragma GCC diagnostic pop
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace platform::kernels
