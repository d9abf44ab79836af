#pragma once
// Equalizer / analysis filter bank on 16-bit samples with Q15 taps: splits one
// channel into 2..24 bands, scales each by its gain and sums them again.

#include "engine/filter_bank_design.h"

#include <cstdint>

class CDaxFilterBank : public DaxFilterBankDesign<CDaxFilterBank> {
public:
    using Sample = std::int16_t;

    CDaxFilterBank();

    // Filters one block of 1176 samples. With writeBack the block becomes the
    // sum of the bands. clip is set (never cleared) when the anti-clip rule
    // lowered a gain. Returns false. Allocates nothing.
    bool Process(std::int16_t* block, bool writeBack, bool antiClip, bool& clip);

    // RMS level of the band's last output in dB x 1000; 0 for a bad band.
    double GetBandLevel(int band) const;
    int GetBandLevelInt(int band) const;
    // The band's last output (1176 samples); null for a bad band.
    const std::int16_t* GetBandOutput(int band) const;

    void QuantizeBand(int band);
    void ClearBandOutputs();

private:
    std::int16_t q15Taps_[kMaxBands][kMaxTaps] = {};
    // Reversed Q15 taps packed in pairs for the convolution kernel.
    std::int32_t tapPairs_[kMaxBands][kMaxTaps / 2] = {};
    std::int32_t chunkPairs_[kMaxBands] = {};
    std::int16_t bandOut_[kMaxBands][kBlockSamples] = {};
    std::int16_t sum_[kBlockSamples] = {};
    std::int16_t trial_[kBlockSamples] = {};
    // Previous block's last 499 samples, then this block, packed in pairs
    // (sample n and n + 1; a zero after the last), and the previous block's
    // last sample.
    std::int32_t windowPairs_[dax_filter_bank::kWindowSamples] = {};
    std::int16_t lastSample_ = 0;
    std::int16_t conv_[kBlockSamples] = {};
    std::int16_t work_[kBlockSamples] = {};
};
