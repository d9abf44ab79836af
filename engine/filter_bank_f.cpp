/*
 * Splits each block of float samples into bands by correlating a sliding window with every band's
 * reversed taps, then sums the bands with their gains. QuantizeBand has to run after a band's
 * design taps change, since Process reads only the float copies it makes. The level and output
 * getters read what the latest Process left in bandOut_, where antiClip leaves each band already
 * scaled by its gain.
 */
#include "engine/filter_bank_f.h"

#include "engine/level_math.h"
#include "platform/dsp/convolution.h"
#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cstring>

namespace {

using dax_filter_bank::kBlockSamples;
using dax_filter_bank::kHistorySamples;

constexpr float kClipLow = -32768.0f;
constexpr float kClipHigh = 32767.0f;
constexpr float kGainDropPerTrial = 0.1f;
constexpr float kGainRisePerBlock = 0.02f;

}  // namespace

CDaxFilterBankF::CDaxFilterBankF() = default;

void CDaxFilterBankF::ClearBandOutputs()
{
    std::memset(bandOut_, 0, sizeof bandOut_);
}

void CDaxFilterBankF::QuantizeBand(int band)
{
    if (!ValidBand(band)) return;
    const int count = tapCount_[band];
    for (int k = 0; k < count; ++k) floatTaps_[band][k] = static_cast<float>(designTaps_[band][k]);
    // Taps a, b, c become c, b, a, so a plain forward dot product with the window computes the
    // convolution.
    for (int m = 0; m < count; ++m) reversedTaps_[band][m] = floatTaps_[band][count - 1 - m];
    if (!fft_ && platform::FftCorrelationPays(count, kBlockSamples)) {
        fft_ = std::make_unique<platform::FftCorrelator>(kBlockSamples, kMaxTaps, kMaxBands);
        // Bands quantized before the correlator existed were never handed to it, so they are
        // registered now; the current band follows below.
        for (int b = 0; b < bandCount_; ++b)
            if (b != band && tapCount_[b] > 0) fft_->SetFilter(b, reversedTaps_[b], tapCount_[b]);
    }
    if (fft_ && count > 0) fft_->SetFilter(band, reversedTaps_[band], count);
}

bool CDaxFilterBankF::Process(float* block, bool writeBack, bool antiClip, bool& clip)
{
    std::memcpy(window_ + kHistorySamples, block, kBlockSamples * sizeof(float));
    std::memset(sum_, 0, sizeof sum_);

    // The bands that go through the FFT, if enough of them pay for the
    // window's transform (done once per block for all of them).
    bool viaFft[kMaxBands] = {};
    if (fft_) {
        int count = 0;
        for (int b = 0; b < bandCount_; ++b) {
            // A band whose tap count differs from the filter the correlator holds takes the direct
            // path.
            viaFft[b] = fft_->FilterTaps(b) == tapCount_[b] && platform::FftCorrelationPays(tapCount_[b], kBlockSamples);
            count += viaFft[b];
        }
        if (count < platform::FftCorrelationMinFilters()) std::fill(viaFft, viaFft + kMaxBands, false);
    }
    bool transformed = false;
    // Runs from the highest band down: with antiClip, the band being added gives way to the bands
    // already in the sum.
    for (int b = bandCount_ - 1; b >= 0; --b) {
        const int taps = tapCount_[b];
        // work[j] = sum over k < T of tap[k] * window[T - 1 + j - k]
        if (viaFft[b]) {
            if (!transformed) fft_->Transform(window_);
            transformed = true;
            fft_->Correlate(b, bandOut_[b]);
        } else {
            platform::CorrelateValid(window_, reversedTaps_[b], taps, bandOut_[b], kBlockSamples);
        }
        float* work = bandOut_[b];
        if (!antiClip) {
            platform::ScaleAccumulate(targetGain_[b], work, sum_, kBlockSamples);
        } else {
            std::memcpy(work_, work, sizeof work_);  // the unscaled band
            platform::MultiplyScalar(currentGain_[b], work, kBlockSamples);
            platform::Add(work, sum_, kBlockSamples);
            while (currentGain_[b] > 0.0f &&
                   (platform::Min(sum_, kBlockSamples) <= kClipLow || platform::Max(sum_, kBlockSamples) >= kClipHigh)) {
                clip = true;
                // Subtracts exactly what was added, so this must come before work is restored and
                // rescaled. Restoring the unscaled copy keeps the trials from compounding: gain
                // 0.25 tries 0.15, 0.05, then 0, where the loop ends even if the sum still reaches
                // a limit.
                platform::Subtract(work, sum_, kBlockSamples);
                currentGain_[b] = std::max(0.0f, currentGain_[b] - kGainDropPerTrial);
                std::memcpy(work, work_, sizeof work_);
                platform::MultiplyScalar(currentGain_[b], work, kBlockSamples);
                platform::Add(work, sum_, kBlockSamples);
            }
            // Gain recovers slowly, one 0.1 drop taking five blocks, but a lowered target applies
            // in full from the next block.
            if (currentGain_[b] < targetGain_[b])
                currentGain_[b] = std::min(targetGain_[b], currentGain_[b] + kGainRisePerBlock);
            else if (currentGain_[b] > targetGain_[b])
                currentGain_[b] = targetGain_[b];
        }
    }

    if (writeBack) std::memcpy(block, sum_, sizeof sum_);
    // Keeps the newest samples as history for the next block; memmove allows the ranges to
    // overlap.
    std::memmove(window_, window_ + kBlockSamples, kHistorySamples * sizeof(float));
    return false;
}

double CDaxFilterBankF::GetBandLevel(int band) const
{
    return ValidBand(band) ? RmsLevelDbFloat2(bandOut_[band], kBlockSamples) : 0.0;
}

int CDaxFilterBankF::GetBandLevelInt(int band) const
{
    return ValidBand(band) ? RmsLevelDbFloat(bandOut_[band], kBlockSamples) : 0;
}

const float* CDaxFilterBankF::GetBandOutput(int band) const
{
    return ValidBand(band) ? bandOut_[band] : nullptr;
}
