/*
 * Computes convolutions, correlations and band scaling, and sends the hot loops to a kernel set
 * that suits the processor. The dispatching functions ask ActivePath, which returns the forced
 * path if one is set and otherwise the best one found; that choice is shared by the whole process.
 * The 16-bit filter needs its steps in order: PackTapPairs gives the tap pairs and chunk length,
 * PackSamplePairs gives the sample pairs, and CorrelateValidPairs consumes them. The ConvolveFull
 * forms do not dispatch and run plain loops.
 */
#include "platform/dsp/convolution.h"
#include "platform/dsp/convolution_kernels.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

namespace platform {
namespace {

using kernels::PairProduct;
using kernels::Saturate16;
namespace avx2 = kernels::avx2;
namespace avx512 = kernels::avx512;

// The widest set this processor runs, found once.
KernelPath BestKernelPath()
{
    static const KernelPath best = [] {
        // Needed in case the first call comes from a static initialiser, before the runtime has
        // filled in the processor data.
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma"))
            return KernelPath::Avx512;
        // FMA is required too, so a processor with AVX2 but no FMA uses the portable path.
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return KernelPath::Avx2;
        return KernelPath::Portable;
    }();
    return best;
}

// -1: no path forced, else a KernelPath the processor runs.
std::atomic<int> g_forcedPath{-1};

KernelPath ActivePath()
{
    // Relaxed order is enough, because the value stands alone and guards no other data.
    const int forced = g_forcedPath.load(std::memory_order_relaxed);
    return forced < 0 ? BestKernelPath() : static_cast<KernelPath>(forced);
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
            // Tap m of output j + i needs x[j + i + m], so a single tap serves 16 neighbouring
            // outputs. With outCount 35, two blocks cover outputs 0 to 31 and the loop below does
            // the last three.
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

#if !defined(__SSE2__)
// Where SSE2 is missing; x86-64 has it, and runs convolution_sse2.cpp.
void CorrelatePairsPortable(const std::int32_t* samplePairs, const std::int32_t* tapPairs,
                            int pairCount, int chunkPairs, std::int16_t* out, int outCount,
                            int scaleShift)
{
    for (int j = 0; j < outCount; ++j) {
        std::int64_t total = 0;
        for (int p0 = 0; p0 < pairCount; p0 += chunkPairs) {
            const int p1 = std::min(pairCount, p0 + chunkPairs);
            std::int32_t acc = 0;
            // samplePairs holds one overlapping pair per sample, so stepping by two entries
            // reaches fresh samples: j = 3 and p = 2 read entry 7, which holds x[7] and x[8].
            for (int p = p0; p < p1; ++p) acc += PairProduct(samplePairs[j + 2 * p], tapPairs[p]);
            total += acc;
        }
        out[j] = Saturate16(total >> scaleShift);
    }
}
#endif


// Out must not overlap x or h, since inputs are read again after earlier outputs have been
// written. If either count is zero or negative, out is left untouched.
template <typename T>
void ConvolveFullReal(const T* x, int xCount, const T* h, int hCount, T* out)
{
    if (xCount <= 0 || hCount <= 0) return;
    const int n = xCount + hCount - 1;
    for (int i = 0; i < n; ++i) {
        // These bounds keep both k and i - k inside their arrays. With xCount 4 and hCount 3,
        // output 4 runs k from 1 to 2 and sums h[1] * x[3] and h[2] * x[2].
        const int k0 = std::max(0, i - xCount + 1), k1 = std::min(hCount - 1, i);
        T acc = 0;
        for (int k = k0; k <= k1; ++k) acc += h[k] * x[i - k];
        out[i] = acc;
    }
}

}  // namespace

// Turning this off clears any forced path, including one set by ForceKernelPath.
void ForcePortableKernels(bool on) { g_forcedPath.store(on ? static_cast<int>(KernelPath::Portable) : -1); }
// Also true for AVX-512, and false on the portable path even where that runs SSE2 code.
bool UsingAvx2Kernels() { return ActivePath() != KernelPath::Portable; }

std::vector<KernelPath> AvailableKernelPaths()
{
    std::vector<KernelPath> paths{KernelPath::Portable};
    // Relies on the enum values rising with the width of the path, as does the check in
    // ForceKernelPath.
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
        // Widened before the multiplication, so that the sum is exact for long filters too.
        for (int k = k0; k <= k1; ++k) acc += std::int64_t{h[k]} * x[i - k];
        // The shift is applied once to the full sum and rounds towards minus infinity: -3 shifted
        // by 1 gives -2. scaleShift must lie in 0 to 63.
        out[i] = Saturate16(acc >> scaleShift);
    }
}

void CorrelateValid(const float* x, const float* g, int tapCount, float* out, int outCount)
{
    if (tapCount <= 0 || outCount <= 0) return;
    switch (ActivePath()) {
    case KernelPath::Avx512: avx512::CorrelateFloat(x, g, tapCount, out, outCount); break;
    case KernelPath::Avx2: avx2::CorrelateFloat(x, g, tapCount, out, outCount); break;
    default: CorrelateValidPortable(x, g, tapCount, out, outCount); break;
    }
}

// samplePairs must hold outCount + 2 * pairCount - 2 entries: 4 outputs and 3 pairs read up to
// index 3 + 4 = 7, which makes 8 entries.
void CorrelateValidPairs(const std::int32_t* samplePairs, const std::int32_t* tapPairs,
                         int pairCount, int chunkPairs, std::int16_t* out, int outCount,
                         int scaleShift)
{
    if (outCount <= 0) return;
    // An empty filter sums to zero, so the outputs are written here, whereas CorrelateValid leaves
    // out untouched when there are no taps.
    if (pairCount <= 0) {
        std::fill(out, out + outCount, std::int16_t{0});
        return;
    }
    // A chunk of 0 would keep the summing loop from advancing. The clamp does not check for
    // overflow, so the caller must pass the length computed for these same taps.
    chunkPairs = std::clamp(chunkPairs, 1, pairCount);
    switch (ActivePath()) {
    case KernelPath::Avx512:
        avx512::CorrelatePairs(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
        break;
    case KernelPath::Avx2:
        avx2::CorrelatePairs(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
        break;
    default:
#if defined(__SSE2__)
        kernels::sse2::CorrelatePairs(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
#else
        CorrelatePairsPortable(samplePairs, tapPairs, pairCount, chunkPairs, out, outCount, scaleShift);
#endif
        break;
    }
}

void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band,
                  std::int16_t* sum, int n)
{
    if (n <= 0) return;
    // A larger shift acts as 31 and a negative one as 0.
    shift = std::clamp(shift, 0, 31);
    // Gains beyond the range a vector kernel is called with go to the scalar loop. On the portable
    // path the limit is 32767, so a gain of 40000 takes the loop there but the vector kernel under
    // AVX2.
    if (gain >= -65535 && gain <= 65535) {
        switch (ActivePath()) {
        case KernelPath::Avx512: avx512::ScaleShift16(src, gain, shift, band, sum, n); return;
        case KernelPath::Avx2: avx2::ScaleShift16(src, gain, shift, band, sum, n); return;
        default: break;
        }
    }
#if defined(__SSE2__)
    if (ActivePath() == KernelPath::Portable && gain >= -32767 && gain <= 32767) {
        kernels::sse2::ScaleShift16(src, gain, shift, band, sum, n);
        return;
    }
#endif
    for (int j = 0; j < n; ++j) {
        // With src 20000, gain 4 and shift 1, 80000 becomes 40000 and is stored as 32767. The sum
        // below adds this saturated value, not the exact one.
        band[j] = Saturate16((std::int64_t{src[j]} * gain) >> shift);
        if (sum) sum[j] = Saturate16(std::int32_t{sum[j]} + band[j]);
    }
}

// Unlike in ScaleShift16, sum is not optional here.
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
    switch (ActivePath()) {
    case KernelPath::Avx512: avx512::PackSamplePairs(x, count, samplePairs); return;
    case KernelPath::Avx2: avx2::PackSamplePairs(x, count, samplePairs); return;
    default: break;
    }
    // Going through uint16 stops a negative low sample from spreading its sign bits into the high
    // half: the samples 1 and -1 pack to 0xFFFF0001.
    for (int n = 0; n < count; ++n)
        samplePairs[n] = static_cast<std::int32_t>(static_cast<std::uint16_t>(x[n]) |
                                                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(x[n + 1])) << 16));
}

int PackTapPairs(const std::int16_t* g, int tapCount, std::int32_t* tapPairs)
{
    // Rounds up, so 5 taps make 3 pairs and the last one has a zero as its high half.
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
    // Tries lengths from the longest down, on the same chunk boundaries that the summing uses.
    // Pair magnitudes 30000, 30000 and 10000 fail at length 3 with 70000, but pass at 2 with 60000
    // and 10000.
    for (int chunk = pairs; chunk > 1; --chunk) {
        bool fits = true;
        for (int p0 = 0; p0 < pairs && fits; p0 += chunk) {
            std::int64_t s = 0;
            // Pairs beyond the table count as 65536, which reaches the limit alone; a filter of
            // more than 512 taps therefore gets length 1.
            for (int p = p0; p < std::min(pairs, p0 + chunk); ++p) s += (p < 256) ? magnitude[p] : 65536;
            fits = s < limit;
        }
        if (fits) return chunk;
    }
    // Also the result for an empty filter, which keeps the length usable as a loop step.
    return 1;
}

}  // namespace platform
