#pragma once
// Linear convolution. The full forms follow the usual definition
// (out length = xCount + hCount - 1). The "valid" kernels compute only the
// outputs that see every tap, which is all a block filter needs; they are the
// hot loops and pick AVX-512 or AVX2/FMA at run time when the processor has it.

#include <cstdint>
#include <vector>

namespace platform {

// Full convolution, out has xCount + hCount - 1 elements.
void ConvolveFull(const float* x, int xCount, const float* h, int hCount, float* out);
void ConvolveFull(const double* x, int xCount, const double* h, int hCount, double* out);
// 16-bit full convolution in fixed scale mode: every output is the exact sum
// of products shifted right by scaleShift (arithmetic shift), then saturated
// to the 16-bit range.
void ConvolveFull(const std::int16_t* x, int xCount, const std::int16_t* h, int hCount,
                  std::int16_t* out, int scaleShift);

// out[j] = sum over m < tapCount of g[m] * x[j + m], j < outCount.
// g is the filter reversed (g[m] = h[tapCount - 1 - m]); x needs
// outCount + tapCount - 1 readable elements.
void CorrelateValid(const float* x, const float* g, int tapCount, float* out, int outCount);

// 16-bit form on pre-packed operands (see PackSamplePairs / PackTapPairs):
// out[j] = saturate16((sum over m of g[m] * x[j + m]) >> scaleShift), exact.
// chunkPairs is the number of tap pairs whose partial sums are known to fit
// in 32 bits (PackTapPairs computes it); longer filters are summed in 64 bits
// chunk by chunk.
void CorrelateValidPairs(const std::int32_t* samplePairs, const std::int32_t* tapPairs,
                         int pairCount, int chunkPairs, std::int16_t* out, int outCount,
                         int scaleShift);

// samplePairs[n] packs x[n] (low half) and x[n + 1] (high half); x needs
// count + 1 readable elements.
void PackSamplePairs(const std::int16_t* x, int count, std::int32_t* samplePairs);
// Packs g[2p], g[2p + 1] (a zero appended for an odd count) into tapPairs
// (room for (tapCount + 1) / 2 values) and returns the chunk length in pairs
// for which 32-bit partial sums of 16-bit samples cannot overflow.
int PackTapPairs(const std::int16_t* g, int tapCount, std::int32_t* tapPairs);

}  // namespace platform

namespace platform {

// band[j] = saturate16((src[j] * gain) >> shift) for j < n, exact for any
// gain and shift 0..31; with sum, also sum[j] = saturate16(sum[j] + band[j]).
void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band,
                  std::int16_t* sum, int n);

// band[j] *= gain, then sum[j] += band[j], for j < n: the float bank's
// per-band scaling in one pass.
void ScaleAccumulate(float gain, float* band, float* sum, int n);

// The kernels come in one path per instruction set; the widest the processor
// runs is used unless a test or benchmark forces another.
enum class KernelPath { Portable = 0, Avx2 = 1, Avx512 = 2 };
std::vector<KernelPath> AvailableKernelPaths();
// False (and nothing changed) for a path this processor cannot run.
bool ForceKernelPath(KernelPath path);
void ClearForcedKernelPath();
KernelPath ActiveKernelPath();
const char* KernelPathName(KernelPath path);

// true forces the portable kernels; false goes back to the widest.
void ForcePortableKernels(bool on);
bool UsingAvx2Kernels();  // any vector path in use
}  // namespace platform
