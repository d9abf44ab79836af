#pragma once
// The block, the unit of everything in the audio engine: 1176 interleaved
// stereo frames of signed 16-bit samples (two audio CD sectors).

#include <cstdint>

constexpr int kBlockFrames = 1176;
constexpr int kBlockStereoSamples = 2 * kBlockFrames;
constexpr int kBlockBytes = 4 * kBlockFrames;  // 4704
// An output buffer holds 120 blocks (3.2 s at 44100 Hz).
constexpr int kOutputSlots = 120;
// Bytes per second of 16-bit stereo at 44100 Hz: the unit positions and
// lengths are counted in.
constexpr std::int64_t kBytesPerSecond = 176400;
