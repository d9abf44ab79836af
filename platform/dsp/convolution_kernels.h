#pragma once
// The vector kernels behind the dispatch in convolution.cpp, in translation
// units of their own so that they compile in parallel: convolution_avx2.cpp,
// and for AVX-512 convolution_avx512.cpp (float) and
// convolution_avx512_pairs.cpp (16-bit). Only convolution.cpp calls them, and
// only on a processor that runs the set.

#include <algorithm>
#include <cstdint>

namespace platform::kernels {

inline std::int16_t Saturate16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// Longest run of taps one kernel call takes (its padded copy of the input
// for the last partial vector lives on the stack).
constexpr int kTapChunk = 1024;

namespace avx2 {
void CorrelateFloat(const float* x, const float* g, int tapCount, float* out, int outCount);
void CorrelatePairs(const std::int32_t* samplePairs, const std::int32_t* tapPairs, int pairCount, int chunkPairs,
                    std::int16_t* out, int outCount, int scaleShift);
void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band, std::int16_t* sum,
                  int n);
void ScaleAccumulate(float gain, float* band, float* sum, int n);
}  // namespace avx2

namespace avx512 {
void CorrelateFloat(const float* x, const float* g, int tapCount, float* out, int outCount);
void CorrelatePairs(const std::int32_t* samplePairs, const std::int32_t* tapPairs, int pairCount, int chunkPairs,
                    std::int16_t* out, int outCount, int scaleShift);
void ScaleShift16(const std::int16_t* src, std::int32_t gain, int shift, std::int16_t* band, std::int16_t* sum,
                  int n);
void ScaleAccumulate(float gain, float* band, float* sum, int n);
}  // namespace avx512

}  // namespace platform::kernels
