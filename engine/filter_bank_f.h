#pragma once
// Float twin of CDaxFilterBank: the same design and operations on 32-bit
// float samples (in the 16-bit sample range) with float taps.

#include "engine/filter_bank_design.h"
#include "platform/dsp/fft_correlator.h"

#include <memory>

class CDaxFilterBankF : public DaxFilterBankDesign<CDaxFilterBankF> {
public:
    using Sample = float;

    CDaxFilterBankF();

    // Filters one block of 1176 samples; see CDaxFilterBank::Process.
    bool Process(float* block, bool writeBack, bool antiClip, bool& clip);

    double GetBandLevel(int band) const;
    int GetBandLevelInt(int band) const;
    const float* GetBandOutput(int band) const;

    void QuantizeBand(int band);
    void ClearBandOutputs();

private:
    float floatTaps_[kMaxBands][kMaxTaps] = {};
    // Reversed taps for the convolution kernel.
    float reversedTaps_[kMaxBands][kMaxTaps] = {};
    float bandOut_[kMaxBands][kBlockSamples] = {};
    float sum_[kBlockSamples] = {};
    float window_[dax_filter_bank::kWindowSamples] = {};
    float work_[kBlockSamples] = {};
    // The long bands' correlations through the FFT, made with the first band
    // long enough for it to pay; it holds every band's spectrum from then on.
    std::unique_ptr<platform::FftCorrelator> fft_;
};
