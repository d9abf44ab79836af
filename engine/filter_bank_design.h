#pragma once
// Design side shared by the two filter-bank twins (16-bit and float): band
// layout, tap counts, edges, window, gains and responses. The twin supplies
// its own taps quantisation (QuantizeBand) and band outputs (ClearBandOutputs).

#include <cstdint>

namespace dax_filter_bank {

constexpr int kMaxBands = 24;
constexpr int kMaxTaps = 500;
constexpr int kBlockSamples = 1176;
constexpr int kHistorySamples = kMaxTaps - 1;                   // 499
constexpr int kWindowSamples = kHistorySamples + kBlockSamples;  // 1675
constexpr int kResponsePoints = 150;
constexpr double kSampleRate = 44100.0;  // fixed: the bank does not follow the deck's rate
constexpr float kUnityDb = 96.33f;       // 0 dB full scale of 16-bit samples
constexpr int kDefaultBandTaps = 100;

}  // namespace dax_filter_bank

template <class Derived>
class DaxFilterBankDesign {
public:
    static constexpr int kMaxBands = dax_filter_bank::kMaxBands;
    static constexpr int kMaxTaps = dax_filter_bank::kMaxTaps;
    static constexpr int kBlockSamples = dax_filter_bank::kBlockSamples;
    static constexpr int kResponsePoints = dax_filter_bank::kResponsePoints;

    // n is clamped to 2..24; tap counts from the default table; every band
    // designed, quantised and its response computed; band outputs zeroed.
    void SetBandCount(int n);
    // Tap counts from the default table for the current band count (no redesign).
    void SetDefaultTaps();
    // taps clamped to 1..500; redesign, response and quantisation of the band.
    void SetBandTaps(int band, int taps);
    // Moves edge which (0 lower, 1 upper) of a band to a point of the
    // 150-point axis; an edge beyond half the sample rate is refused.
    void SetBandEdge(int band, int which, int point);
    // "Rectangular", "Bartlett", "Gaussian" (= Bartlett), "Blackman",
    // "Hamming", "Hanning"; any other name changes nothing.
    void SetWindow(const char* name);
    void SetBandGain(int band, float gain);
    // Fills the total response (150 points, dB) from the band responses.
    void ComputeResponse();

    void DesignBand(int band);
    void ComputeBandResponse(int band);

    int GetBandCount() const { return bandCount_; }
    int GetBandTaps(int band) const;
    float GetBandGain(int band) const;
    float GetBandCurrentGain(int band) const;
    // Copies the band's 150 response values (nothing for a bad band).
    void GetBandResponse(int band, float* destination) const;
    int GetBandFrequencyIndex(int band, int which) const;
    const float* GetTotalResponse() const { return totalResponse_; }
    double GetBandEdgeHz(int band, int which) const;
    int GetWindowType() const { return windowType_; }
    const double* GetDesignTaps(int band) const;
    double GetAxisStart() const { return axisStart_; }
    double GetAxisRatio() const { return axisRatio_; }

protected:
    DaxFilterBankDesign();
    bool ValidBand(int band) const { return band >= 0 && band < bandCount_; }
    static int DefaultTaps(int bandCount, int band);

    double designTaps_[kMaxBands][kMaxTaps] = {};
    std::int32_t tapCount_[kMaxBands];
    float totalResponse_[kResponsePoints] = {};
    float response_[kMaxBands][kResponsePoints] = {};
    double edges_[kMaxBands][2] = {};
    float targetGain_[kMaxBands];
    float currentGain_[kMaxBands];
    std::int32_t windowType_ = 0;
    double axisStart_;
    double axisRatio_;
    std::int32_t bandCount_ = 0;
    double sampleRate_ = dax_filter_bank::kSampleRate;
};

#include "engine/filter_bank_design_impl.h"
