#pragma once
// The vector kernels behind the dispatch in convolution.cpp, in translation
// units of their own so that they compile in parallel: convolution_sse2.cpp
// (the portable path's 16-bit kernels), convolution_avx2.cpp, and for AVX-512 convolution_avx512.cpp (float) and
// convolution_avx512_pairs.cpp (16-bit). Only convolution.cpp calls them, and
// only on a processor that runs the set.

#include <algorithm>
#include <cstdint>

namespace platform::kernels {

inline std::int16_t Saturate16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// A sample pair (two 16-bit samples) times a tap pair, both halves summed:
// what one 32-bit lane of pmaddwd gives.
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

// |lo| + |hi| of a tap pair.
inline std::int32_t PairMagnitude(std::int32_t tapPair)
{
    const std::int32_t lo = static_cast<std::int16_t>(tapPair & 0xffff);
    const std::int32_t hi = static_cast<std::int16_t>(static_cast<std::uint32_t>(tapPair) >> 16);
    return (lo < 0 ? -lo : lo) + (hi < 0 ? -hi : hi);
}

// Longest run of taps one kernel call takes (its padded copy of the input
// for the last partial vector lives on the stack).
constexpr int kTapChunk = 1024;

#if defined(__SSE2__)
// The portable path's 16-bit kernels (convolution_sse2.cpp).
namespace sse2 {
void CorrelatePairs(const std::int32_t* samplePairs, const std::int32_t* tapPairs, int pairCount, int chunkPairs,
                    std::int16_t* out, int outCount, int scaleShift);
// |gain| <= 32767.
void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band, std::int16_t* sum,
                  int n);
}  // namespace sse2
#endif

namespace avx2 {
void PackSamplePairs(const std::int16_t* x, int count, std::int32_t* samplePairs);
void CorrelateFloat(const float* x, const float* g, int tapCount, float* out, int outCount);
void CorrelatePairs(const std::int32_t* samplePairs, const std::int32_t* tapPairs, int pairCount, int chunkPairs,
                    std::int16_t* out, int outCount, int scaleShift);
void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band, std::int16_t* sum,
                  int n);
void ScaleAccumulate(float gain, float* band, float* sum, int n);
}  // namespace avx2

namespace avx512 {
void PackSamplePairs(const std::int16_t* x, int count, std::int32_t* samplePairs);
void CorrelateFloat(const float* x, const float* g, int tapCount, float* out, int outCount);
void CorrelatePairs(const std::int32_t* samplePairs, const std::int32_t* tapPairs, int pairCount, int chunkPairs,
                    std::int16_t* out, int outCount, int scaleShift);
void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band, std::int16_t* sum,
                  int n);
void ScaleAccumulate(float gain, float* band, float* sum, int n);
}  // namespace avx512

}  // namespace platform::kernels
