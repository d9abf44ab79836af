#include "platform/dsp/convolution.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The widest set this processor runs, found once.
KernelPath BestKernelPath()
{
    static const KernelPath best = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma"))
            return KernelPath::Avx512;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return KernelPath::Avx2;
        return KernelPath::Portable;
    }();
    return best;
}

// -1: no path forced, else a KernelPath the processor runs.
std::atomic<int> g_forcedPath{-1};

KernelPath ActivePath()
{
    const int forced = g_forcedPath.load(std::memory_order_relaxed);
    return forced < 0 ? BestKernelPath() : static_cast<KernelPath>(forced);
}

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

// ---- vector kernels -----------------------------------------------------------

// Longest run of taps one kernel call takes (its padded copy of the input
// for the last partial vector lives on the stack).
constexpr int kTapChunk = 1024;

#pragma GCC push_options
#pragma GCC target("avx2,fma")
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
    static void Store16(std::int16_t* p, V v, int shift)
    {
        v = _mm256_sra_epi32(v, _mm_cvtsi32_si128(shift));
        // packs works per 128-bit lane; the permute brings the halves together.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    }
};

// 32-bit products: the caller holds |gain| <= 65535.
void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band, std::int16_t* sum,
                  int n)
{
    const __m256i g = _mm256_set1_epi32(gain);
    const __m128i count = _mm_cvtsi32_si128(shift);
    int j = 0;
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

}  // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx2,fma")
// GCC 12's AVX-512 headers start some conversions from a self-initialised
// "undefined" vector, which -Wmaybe-uninitialized reports once inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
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
    static void Store16(std::int16_t* p, V v, int shift)
    {
        v = _mm512_sra_epi32(v, _mm_cvtsi32_si128(shift));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvtsepi32_epi16(v));
    }
};

// 32-bit products: the caller holds |gain| <= 65535.
void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band, std::int16_t* sum,
                  int n)
{
    const __m512i g = _mm512_set1_epi32(gain);
    const __m128i count = _mm_cvtsi32_si128(shift);
    int j = 0;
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

}  // namespace avx512
#pragma GCC diagnostic pop
#pragma GCC pop_options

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

void ForcePortableKernels(bool on) { g_forcedPath.store(on ? static_cast<int>(KernelPath::Portable) : -1); }
bool UsingAvx2Kernels() { return ActivePath() != KernelPath::Portable; }

std::vector<KernelPath> AvailableKernelPaths()
{
    std::vector<KernelPath> paths{KernelPath::Portable};
    if (BestKernelPath() >= KernelPath::Avx2) paths.push_back(KernelPath::Avx2);
    if (BestKernelPath() >= KernelPath::Avx512) paths.push_back(KernelPath::Avx512);
    return paths;
}

bool ForceKernelPath(KernelPath path)
{
    if (path > BestKernelPath()) return false;
    g_forcedPath.store(static_cast<int>(path));
    return true;
}

void ClearForcedKernelPath() { g_forcedPath.store(-1); }
KernelPath ActiveKernelPath() { return ActivePath(); }

const char* KernelPathName(KernelPath path)
{
    switch (path) {
    case KernelPath::Avx512: return "AVX-512";
    case KernelPath::Avx2: return "AVX2";
    default: return "portable";
    }
}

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
    switch (ActivePath()) {
    case KernelPath::Avx512: avx512::CorrelateFloatBlocked<8>(x, g, tapCount, out, outCount); break;
    case KernelPath::Avx2: avx2::CorrelateFloatBlocked<4>(x, g, tapCount, out, outCount); break;
    default: CorrelateValidPortable(x, g, tapCount, out, outCount); break;
    }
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
    switch (ActivePath()) {
    case KernelPath::Avx512:
        avx512::CorrelatePairsBlocked<avx512::PairOps, 8>(samplePairs, tapPairs, pairCount, chunkPairs, out,
                                                          outCount, scaleShift);
        break;
    case KernelPath::Avx2:
        avx2::CorrelatePairsBlocked<avx2::PairOps, 6>(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount,
                                                      scaleShift);
        break;
    default:
        CorrelatePairsPortable(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
        break;
    }
}

void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band,
                  std::int16_t* sum, int n)
{
    if (n <= 0) return;
    shift = std::clamp(shift, 0, 31);
    if (gain >= -65535 && gain <= 65535) {
        switch (ActivePath()) {
        case KernelPath::Avx512: avx512::ScaleShift16(src, gain, shift, band, sum, n); return;
        case KernelPath::Avx2: avx2::ScaleShift16(src, gain, shift, band, sum, n); return;
        default: break;
        }
    }
    for (int j = 0; j < n; ++j) {
        band[j] = Saturate16((std::int64_t{src[j]} * gain) >> shift);
        if (sum) sum[j] = Saturate16(std::int32_t{sum[j]} + band[j]);
    }
}

void ScaleAccumulate(float gain, float* band, float* sum, int n)
{
    if (n <= 0) return;
    switch (ActivePath()) {
    case KernelPath::Avx512: avx512::ScaleAccumulate(gain, band, sum, n); return;
    case KernelPath::Avx2: avx2::ScaleAccumulate(gain, band, sum, n); return;
    default: break;
    }
    for (int j = 0; j < n; ++j) {
        band[j] *= gain;
        sum[j] += band[j];
    }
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
