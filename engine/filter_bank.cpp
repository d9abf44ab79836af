#include "engine/filter_bank.h"

#include "engine/level_math.h"
#include "platform/dsp/convolution.h"
#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using dax_filter_bank::kBlockSamples;
using dax_filter_bank::kHistorySamples;
using dax_filter_bank::kWindowSamples;

// The anti-clip rule keeps band sums inside this range.
constexpr int kClipLimit = 32000;
constexpr float kGainDropPerTrial = 0.1f;
constexpr float kGainRisePerBlock = 0.02f;

}  // namespace

CDaxFilterBank::CDaxFilterBank() = default;

void CDaxFilterBank::ClearBandOutputs()
{
    std::memset(bandOut_, 0, sizeof bandOut_);
}

void CDaxFilterBank::QuantizeBand(int band)
{
    if (!ValidBand(band)) return;
    const int count = tapCount_[band];
    for (int k = 0; k < count; ++k) {
        // Truncated toward zero; held within +-32767 so two products never
        // leave 32 bits in the pair kernel.
        const double v = std::trunc(32767.0 * designTaps_[band][k]);
        q15Taps_[band][k] = static_cast<std::int16_t>(std::clamp(v, -32767.0, 32767.0));
    }
    std::int16_t reversed[kMaxTaps];
    for (int m = 0; m < count; ++m) reversed[m] = q15Taps_[band][count - 1 - m];
    chunkPairs_[band] = platform::PackTapPairs(reversed, count, tapPairs_[band]);
}

bool CDaxFilterBank::Process(std::int16_t* block, bool writeBack, bool antiClip, bool& clip)
{
    // The window in sample pairs: last block's tail (already in place but for
    // its last pair, which takes this block's first sample), then this block
    // with a zero after it. Packing only the new samples saves a copy of the
    // block and a pass over the history.
    const auto half = [](std::int16_t v) { return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)); };
    windowPairs_[kHistorySamples - 1] = static_cast<std::int32_t>(half(lastSample_) | (half(block[0]) << 16));
    platform::PackSamplePairs(block, kBlockSamples - 1, windowPairs_ + kHistorySamples);
    windowPairs_[kWindowSamples - 1] = static_cast<std::int32_t>(half(block[kBlockSamples - 1]));
    lastSample_ = block[kBlockSamples - 1];
    std::memset(sum_, 0, sizeof sum_);

    for (int b = bandCount_ - 1; b >= 0; --b) {
        const int taps = tapCount_[b];
        // conv[j] = (sum over k < T of tap[k] * window[T - 1 + j - k]) >> 16:
        // half the filtered signal with Q15 taps.
        platform::CorrelateValidPairs(windowPairs_, tapPairs_[b], (taps + 1) / 2, chunkPairs_[b], conv_,
                                      kBlockSamples, 16);
        if (!antiClip) {
            // x 2 x gain: gain in Q15, product shifted by 14; straight into
            // the band's output and the sum.
            const std::int32_t g = static_cast<std::int32_t>(targetGain_[b] * 32767.0f);
            platform::ScaleShift16(conv_, g, 14, bandOut_[b], sum_, kBlockSamples);
        } else {
            for (;;) {
                // Gain in Q13 and a shift by 12: the same level as without
                // anti-clip, so switching it on does not drop the volume.
                const std::int32_t g = static_cast<std::int32_t>(currentGain_[b] * 8191.0f);
                platform::ScaleShift16(conv_, g, 12, work_, nullptr, kBlockSamples);
                platform::Add(sum_, work_, trial_, kBlockSamples);
                const std::int16_t lo = platform::Min(trial_, kBlockSamples);
                const std::int16_t hi = platform::Max(trial_, kBlockSamples);
                if ((lo >= -kClipLimit && hi <= kClipLimit) || currentGain_[b] <= 0.0f) break;
                currentGain_[b] = std::max(0.0f, currentGain_[b] - kGainDropPerTrial);
                clip = true;
            }
            if (currentGain_[b] < targetGain_[b])
                currentGain_[b] = std::min(targetGain_[b], currentGain_[b] + kGainRisePerBlock);
            else if (currentGain_[b] > targetGain_[b])
                currentGain_[b] = targetGain_[b];
            std::memcpy(bandOut_[b], work_, sizeof work_);
            platform::Add(work_, sum_, kBlockSamples);
        }
    }

    if (writeBack) std::memcpy(block, sum_, sizeof sum_);
    // This block's last 499 samples become the next call's history: their
    // first 498 pairs are complete already.
    std::memmove(windowPairs_, windowPairs_ + kBlockSamples, (kHistorySamples - 1) * sizeof(std::int32_t));
    return false;
}

double CDaxFilterBank::GetBandLevel(int band) const
{
    return ValidBand(band) ? RmsLevelDb16D(bandOut_[band], kBlockSamples) : 0.0;
}

int CDaxFilterBank::GetBandLevelInt(int band) const
{
    return ValidBand(band) ? RmsLevelDb16(bandOut_[band], kBlockSamples) : 0;
}

const std::int16_t* CDaxFilterBank::GetBandOutput(int band) const
{
    return ValidBand(band) ? bandOut_[band] : nullptr;
}
