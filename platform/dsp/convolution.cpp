#include "platform/dsp/convolution.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

namespace platform {
namespace {

std::atomic<bool> g_forcePortable{false};

bool CpuHasAvx2Fma()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
}

bool UseAvx2() { return !g_forcePortable.load(std::memory_order_relaxed) && CpuHasAvx2Fma(); }

std::int16_t Saturate16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// ---- portable kernels -------------------------------------------------------

void CorrelateValidPortable(const float* x, const float* g, int tapCount, float* out, int outCount)
{
    int j = 0;
    // Blocks of 16 outputs keep the accumulators in registers and vectorise
    // over the outputs.
    for (; j + 16 <= outCount; j += 16) {
        float acc[16] = {};
        for (int m = 0; m < tapCount; ++m) {
            const float gm = g[m];
            const float* xp = x + j + m;
            for (int i = 0; i < 16; ++i) acc[i] += gm * xp[i];
        }
        for (int i = 0; i < 16; ++i) out[j + i] = acc[i];
    }
    for (; j < outCount; ++j) {
        float acc = 0.0f;
        for (int m = 0; m < tapCount; ++m) acc += g[m] * x[j + m];
        out[j] = acc;
    }
}

inline std::int32_t PairProduct(std::int32_t samplePair, std::int32_t tapPair)
{
    const std::int32_t xl = static_cast<std::int16_t>(samplePair & 0xffff);
    const std::int32_t xh = static_cast<std::int16_t>(static_cast<std::uint32_t>(samplePair) >> 16);
    const std::int32_t gl = static_cast<std::int16_t>(tapPair & 0xffff);
    const std::int32_t gh = static_cast<std::int16_t>(static_cast<std::uint32_t>(tapPair) >> 16);
    // Two products of at most 2^30 each: the pair sum is below 2^31 except
    // for -32768 * -32768 twice, which taps below 32768 cannot give.
    return xl * gl + xh * gh;
}

void CorrelatePairsPortable(const std::int32_t* samplePairs, const std::int32_t* tapPairs,
                            int pairCount, int chunkPairs, std::int16_t* out, int outCount,
                            int scaleShift)
{
    for (int j = 0; j < outCount; ++j) {
        std::int64_t total = 0;
        for (int p0 = 0; p0 < pairCount; p0 += chunkPairs) {
            const int p1 = std::min(pairCount, p0 + chunkPairs);
            std::int32_t acc = 0;
            for (int p = p0; p < p1; ++p) acc += PairProduct(samplePairs[j + 2 * p], tapPairs[p]);
            total += acc;
        }
        out[j] = Saturate16(total >> scaleShift);
    }
}

// ---- AVX2 / FMA kernels -----------------------------------------------------

__attribute__((target("avx2,fma")))
void CorrelateValidAvx2(const float* x, const float* g, int tapCount, float* out, int outCount)
{
    int j = 0;
    // 8 accumulators of 8 outputs cover the FMA latency on two ports.
    for (; j + 64 <= outCount; j += 64) {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
        const float* xp = x + j;
        for (int m = 0; m < tapCount; ++m) {
            const __m256 gm = _mm256_broadcast_ss(g + m);
            const float* p = xp + m;
            a0 = _mm256_fmadd_ps(gm, _mm256_loadu_ps(p), a0);
            a1 = _mm256_fmadd_ps(gm, _mm256_loadu_ps(p + 8), a1);
            a2 = _mm256_fmadd_ps(gm, _mm256_loadu_ps(p + 16), a2);
            a3 = _mm256_fmadd_ps(gm, _mm256_loadu_ps(p + 24), a3);
            a4 = _mm256_fmadd_ps(gm, _mm256_loadu_ps(p + 32), a4);
            a5 = _mm256_fmadd_ps(gm, _mm256_loadu_ps(p + 40), a5);
            a6 = _mm256_fmadd_ps(gm, _mm256_loadu_ps(p + 48), a6);
            a7 = _mm256_fmadd_ps(gm, _mm256_loadu_ps(p + 56), a7);
        }
        _mm256_storeu_ps(out + j, a0);
        _mm256_storeu_ps(out + j + 8, a1);
        _mm256_storeu_ps(out + j + 16, a2);
        _mm256_storeu_ps(out + j + 24, a3);
        _mm256_storeu_ps(out + j + 32, a4);
        _mm256_storeu_ps(out + j + 40, a5);
        _mm256_storeu_ps(out + j + 48, a6);
        _mm256_storeu_ps(out + j + 56, a7);
    }
    for (; j + 8 <= outCount; j += 8) {
        // Two partial sums over even and odd taps halve the dependency chain.
        __m256 a0 = _mm256_setzero_ps(), a1 = a0;
        int m = 0;
        for (; m + 2 <= tapCount; m += 2) {
            a0 = _mm256_fmadd_ps(_mm256_broadcast_ss(g + m), _mm256_loadu_ps(x + j + m), a0);
            a1 = _mm256_fmadd_ps(_mm256_broadcast_ss(g + m + 1), _mm256_loadu_ps(x + j + m + 1), a1);
        }
        if (m < tapCount) a0 = _mm256_fmadd_ps(_mm256_broadcast_ss(g + m), _mm256_loadu_ps(x + j + m), a0);
        _mm256_storeu_ps(out + j, _mm256_add_ps(a0, a1));
    }
    for (; j < outCount; ++j) {
        float acc = 0.0f;
        for (int m = 0; m < tapCount; ++m) acc += g[m] * x[j + m];
        out[j] = acc;
    }
}

__attribute__((target("avx2,fma")))
inline void StoreShifted16(std::int16_t* out, __m256i lo, __m256i hi, int scaleShift)
{
    const __m128i shift = _mm_cvtsi32_si128(scaleShift);
    lo = _mm256_sra_epi32(lo, shift);
    hi = _mm256_sra_epi32(hi, shift);
    // packs works per 128-bit lane; the permute restores the order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
}

__attribute__((target("avx2,fma")))
void CorrelatePairsAvx2(const std::int32_t* samplePairs, const std::int32_t* tapPairs,
                        int pairCount, int chunkPairs, std::int16_t* out, int outCount,
                        int scaleShift)
{
    if (chunkPairs < pairCount) {
        // Rare: filters whose sums could leave 32 bits. Sum chunks in 32 bits
        // and the chunks in 64 bits.
        int j = 0;
        for (; j + 8 <= outCount; j += 8) {
            std::int64_t total[8] = {};
            for (int p0 = 0; p0 < pairCount; p0 += chunkPairs) {
                const int p1 = std::min(pairCount, p0 + chunkPairs);
                __m256i acc = _mm256_setzero_si256();
                for (int p = p0; p < p1; ++p) {
                    const __m256i gp = _mm256_set1_epi32(tapPairs[p]);
                    const __m256i xv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samplePairs + j + 2 * p));
                    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(xv, gp));
                }
                alignas(32) std::int32_t part[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(part), acc);
                for (int i = 0; i < 8; ++i) total[i] += part[i];
            }
            for (int i = 0; i < 8; ++i) out[j + i] = Saturate16(total[i] >> scaleShift);
        }
        if (j < outCount)
            CorrelatePairsPortable(samplePairs + j, tapPairs, pairCount, chunkPairs, out + j,
                                   outCount - j, scaleShift);
        return;
    }
    int j = 0;
    for (; j + 32 <= outCount; j += 32) {
        __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
        const std::int32_t* xp = samplePairs + j;
        for (int p = 0; p < pairCount; ++p) {
            const __m256i gp = _mm256_set1_epi32(tapPairs[p]);
            const __m256i* v = reinterpret_cast<const __m256i*>(xp + 2 * p);
            a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_loadu_si256(v), gp));
            a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_loadu_si256(v + 1), gp));
            a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_loadu_si256(v + 2), gp));
            a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_loadu_si256(v + 3), gp));
        }
        StoreShifted16(out + j, a0, a1, scaleShift);
        StoreShifted16(out + j + 16, a2, a3, scaleShift);
    }
    for (; j + 16 <= outCount; j += 16) {
        __m256i a0 = _mm256_setzero_si256(), a1 = a0;
        for (int p = 0; p < pairCount; ++p) {
            const __m256i gp = _mm256_set1_epi32(tapPairs[p]);
            const __m256i* v = reinterpret_cast<const __m256i*>(samplePairs + j + 2 * p);
            a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_loadu_si256(v), gp));
            a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_loadu_si256(v + 1), gp));
        }
        StoreShifted16(out + j, a0, a1, scaleShift);
    }
    if (j < outCount)
        CorrelatePairsPortable(samplePairs + j, tapPairs, pairCount, chunkPairs, out + j,
                               outCount - j, scaleShift);
}

template <typename T>
void ConvolveFullReal(const T* x, int xCount, const T* h, int hCount, T* out)
{
    if (xCount <= 0 || hCount <= 0) return;
    const int n = xCount + hCount - 1;
    for (int i = 0; i < n; ++i) {
        const int k0 = std::max(0, i - xCount + 1), k1 = std::min(hCount - 1, i);
        T acc = 0;
        for (int k = k0; k <= k1; ++k) acc += h[k] * x[i - k];
        out[i] = acc;
    }
}

}  // namespace

void ForcePortableKernels(bool on) { g_forcePortable.store(on); }
bool UsingAvx2Kernels() { return UseAvx2(); }

void ConvolveFull(const float* x, int xCount, const float* h, int hCount, float* out)
{
    ConvolveFullReal(x, xCount, h, hCount, out);
}

void ConvolveFull(const double* x, int xCount, const double* h, int hCount, double* out)
{
    ConvolveFullReal(x, xCount, h, hCount, out);
}

void ConvolveFull(const std::int16_t* x, int xCount, const std::int16_t* h, int hCount,
                  std::int16_t* out, int scaleShift)
{
    if (xCount <= 0 || hCount <= 0) return;
    const int n = xCount + hCount - 1;
    for (int i = 0; i < n; ++i) {
        const int k0 = std::max(0, i - xCount + 1), k1 = std::min(hCount - 1, i);
        std::int64_t acc = 0;
        for (int k = k0; k <= k1; ++k) acc += std::int64_t{h[k]} * x[i - k];
        out[i] = Saturate16(acc >> scaleShift);
    }
}

void CorrelateValid(const float* x, const float* g, int tapCount, float* out, int outCount)
{
    if (tapCount <= 0 || outCount <= 0) return;
    if (UseAvx2()) CorrelateValidAvx2(x, g, tapCount, out, outCount);
    else CorrelateValidPortable(x, g, tapCount, out, outCount);
}

void CorrelateValidPairs(const std::int32_t* samplePairs, const std::int32_t* tapPairs,
                         int pairCount, int chunkPairs, std::int16_t* out, int outCount,
                         int scaleShift)
{
    if (outCount <= 0) return;
    if (pairCount <= 0) {
        std::fill(out, out + outCount, std::int16_t{0});
        return;
    }
    chunkPairs = std::clamp(chunkPairs, 1, pairCount);
    if (UseAvx2()) CorrelatePairsAvx2(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
    else CorrelatePairsPortable(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
}

void PackSamplePairs(const std::int16_t* x, int count, std::int32_t* samplePairs)
{
    for (int n = 0; n < count; ++n)
        samplePairs[n] = static_cast<std::int32_t>(static_cast<std::uint16_t>(x[n]) |
                                                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(x[n + 1])) << 16));
}

int PackTapPairs(const std::int16_t* g, int tapCount, std::int32_t* tapPairs)
{
    const int pairs = (tapCount + 1) / 2;
    std::int64_t magnitude[256] = {};
    for (int p = 0; p < pairs; ++p) {
        const std::int16_t lo = g[2 * p];
        const std::int16_t hi = (2 * p + 1 < tapCount) ? g[2 * p + 1] : std::int16_t{0};
        tapPairs[p] = static_cast<std::int32_t>(static_cast<std::uint16_t>(lo) |
                                                (static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16));
        if (p < 256) magnitude[p] = std::abs(std::int32_t{lo}) + std::abs(std::int32_t{hi});
    }
    // The longest chunk whose tap magnitudes, times the largest sample
    // magnitude 32768, stay below 2^31 in every chunk.
    const std::int64_t limit = (std::int64_t{1} << 31) / 32768;  // 65536
    for (int chunk = pairs; chunk > 1; --chunk) {
        bool fits = true;
        for (int p0 = 0; p0 < pairs && fits; p0 += chunk) {
            std::int64_t s = 0;
            for (int p = p0; p < std::min(pairs, p0 + chunk); ++p) s += (p < 256) ? magnitude[p] : 65536;
            fits = s < limit;
        }
        if (fits) return chunk;
    }
    return 1;
}

}  // namespace platform
