/*
 * Turns a band layout into FIR taps and decibel curves for the filter-bank twins. SetBandCount
 * lays out the edges and then, band by band, designs the taps, has the twin quantise them and
 * computes the response; SetBandTaps and SetBandEdge redo this for one band. The band count starts
 * at 0, so ValidBand refuses every band until SetBandCount has run. SetWindow and SetBandGain just
 * store their values: a window acts on the next design, and the total curve follows when
 * ComputeResponse is called.
 */
#pragma once
// Template bodies of DaxFilterBankDesign (included by filter_bank_design.h).

#include "platform/dsp/fir_design.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dax_filter_bank {

// Default tap counts per band, lowest band first.
inline constexpr int kPreset2[2] = {68, 46};
inline constexpr int kPreset3[3] = {49, 127, 45};
inline constexpr int kPreset6[6] = {182, 396, 162, 75, 49, 25};
// No entry may exceed kMaxTaps (500): SetDefaultTaps stores it without clamping, and the tap
// arrays hold no more.
inline constexpr int kPreset12[12] = {400, 500, 412, 307, 326, 238, 100, 100, 100, 100, 100, 100};

struct WindowName {
    const char* name;
    int type;
};
// "Gaussian" has always selected the Bartlett window; settings rely on it.
inline constexpr WindowName kWindowNames[] = {
    {"Rectangular", platform::FirWindowRectangular},
    {"Bartlett", platform::FirWindowBartlett},
    {"Gaussian", platform::FirWindowBartlett},
    {"Blackman", platform::FirWindowBlackman},
    {"Hamming", platform::FirWindowHamming},
    {"Hanning", platform::FirWindowHann},
};

// The 2 x pi of the response axis as the bank has always used it.
constexpr double kResponseTwoPi = 2.0 * 3.1415967;
// Floor of |H| so a response zero shows as a deep notch, not minus infinity.
constexpr double kMagnitudeFloor = 1e-10;

}  // namespace dax_filter_bank

template <class Derived>
DaxFilterBankDesign<Derived>::DaxFilterBankDesign()
{
    for (int b = 0; b < kMaxBands; ++b) {
        tapCount_[b] = dax_filter_bank::kDefaultBandTaps;
        targetGain_[b] = 1.0f;
        currentGain_[b] = 1.0f;
    }
    // 150 steps span seven octaves. The axis starts one step above 44100 / 256 = 172.3 Hz, at
    // about 177.9 Hz, which puts point 149 at half the sample rate.
    axisRatio_ = std::pow(2.0, 7.0 / 150.0);
    axisStart_ = sampleRate_ * axisRatio_ / 256.0;
}

// The band must be below bandCount, as nothing checks it here. With 12 bands, band 1 gets 500
// taps; a count without a table gives 100.
template <class Derived>
int DaxFilterBankDesign<Derived>::DefaultTaps(int bandCount, int band)
{
    using namespace dax_filter_bank;
    switch (bandCount) {
    case 2: return kPreset2[band];
    case 3: return kPreset3[band];
    case 6: return kPreset6[band];
    case 12: return kPreset12[band];
    default: return kDefaultBandTaps;
    }
}

template <class Derived>
void DaxFilterBankDesign<Derived>::SetDefaultTaps()
{
    for (int b = 0; b < bandCount_; ++b) tapCount_[b] = DefaultTaps(bandCount_, b);
}

template <class Derived>
void DaxFilterBankDesign<Derived>::SetBandCount(int n)
{
    const int count = std::clamp(n, 2, kMaxBands);
    // Set first, because the default taps and the per-band steps below read it. Gains are left as
    // they were.
    bandCount_ = count;
    SetDefaultTaps();
    static_cast<Derived*>(this)->ClearBandOutputs();

    const double fs = sampleRate_;
    // Splits the seven octaves below half the sample rate into equal ratios. With 7 bands q is 2
    // and the first edge is 22050 / 64 = 344.5 Hz; edges then double up to 11025 Hz, where the
    // last band begins.
    const double q = std::pow(2.0, 7.0 / count);
    // q^(N-1) by repeated squaring.
    double power = 1.0, base = q;
    // For 7 bands e runs 6, 3, 1 while power becomes 1, q^2, q^6.
    for (int e = count - 1; e > 0; e >>= 1) {
        if (e & 1) power *= base;
        base *= base;
    }
    double e = (fs / 2.0) / power;
    edges_[0][0] = axisStart_;
    edges_[0][1] = e;
    // Neighbours share an edge, so the layout has no gaps; with two bands this loop does not run.
    for (int b = 1; b < count - 1; ++b) {
        edges_[b][0] = e;
        edges_[b][1] = e * q;
        e *= q;
    }
    edges_[count - 1][0] = e;
    edges_[count - 1][1] = fs / 2.0;
    for (int b = 0; b < count; ++b) {
        DesignBand(b);
        static_cast<Derived*>(this)->QuantizeBand(b);
        ComputeBandResponse(b);
    }
}

template <class Derived>
void DaxFilterBankDesign<Derived>::SetBandTaps(int band, int taps)
{
    if (!ValidBand(band)) return;
    tapCount_[band] = std::clamp(taps, 1, kMaxTaps);
    DesignBand(band);
    ComputeBandResponse(band);
    static_cast<Derived*>(this)->QuantizeBand(band);
}

template <class Derived>
void DaxFilterBankDesign<Derived>::DesignBand(int band)
{
    if (!ValidBand(band)) return;
    const double fs = sampleRate_;
    double* taps = designTaps_[band];
    const int count = tapCount_[band];
    // Edges are passed as fractions of the sample rate. The first and last bands are designed from
    // their inner edge alone.
    if (band == 0)
        platform::FirLowpass(edges_[0][1] / fs, taps, count, windowType_, true);
    else if (band == bandCount_ - 1)
        platform::FirHighpass(edges_[band][0] / fs, taps, count, windowType_, true);
    else
        platform::FirBandpass(edges_[band][0] / fs, edges_[band][1] / fs, taps, count, windowType_, true);
}

template <class Derived>
void DaxFilterBankDesign<Derived>::SetBandEdge(int band, int which, int point)
{
    if (!ValidBand(band) || (which != 0 && which != 1)) return;
    const double fs = sampleRate_;
    // The point is read as an unsigned number: a negative one lies far beyond fs / 2.
    const double f = axisStart_ * std::pow(axisRatio_, static_cast<double>(static_cast<std::uint32_t>(point)));
    // A point of -1 reads as 4294967295, the power overflows to infinity, and the edge is refused
    // here before anything changes.
    if (!(f / fs <= 0.5)) return;
    edges_[band][which] = f;
    double* taps = designTaps_[band];
    const int count = tapCount_[band];
    if (band == 0) {
        edges_[0][1] = f;
        platform::FirLowpass(f / fs, taps, count, windowType_, true);
    } else if (band == bandCount_ - 1) {
        edges_[band][0] = f;
        platform::FirHighpass(f / fs, taps, count, windowType_, true);
    } else if (which == 0) {
        // A bandpass needs its lower edge below its upper one; otherwise the former taps stay.
        // Neighbouring bands are not moved along.
        if (f < edges_[band][1])
            platform::FirBandpass(f / fs, edges_[band][1] / fs, taps, count, windowType_, true);
    } else {
        if (f > edges_[band][0])
            platform::FirBandpass(edges_[band][0] / fs, f / fs, taps, count, windowType_, true);
    }
    ComputeBandResponse(band);
    static_cast<Derived*>(this)->QuantizeBand(band);
}

template <class Derived>
void DaxFilterBankDesign<Derived>::SetWindow(const char* name)
{
    if (!name) return;
    for (const auto& entry : dax_filter_bank::kWindowNames)
        if (std::strcmp(entry.name, name) == 0) {
            windowType_ = entry.type;
            return;
        }
}

template <class Derived>
void DaxFilterBankDesign<Derived>::SetBandGain(int band, float gain)
{
    if (band < 0 || band >= kMaxBands) return;
    // Setting both gains makes the change immediate; in the 16-bit twin the current gain otherwise
    // climbs back in small steps after the anti-clip rule has lowered it.
    targetGain_[band] = gain;
    currentGain_[band] = gain;
}

template <class Derived>
void DaxFilterBankDesign<Derived>::ComputeBandResponse(int band)
{
    if (!ValidBand(band)) return;
    const double* taps = designTaps_[band];
    const int count = tapCount_[band];
    for (int i = 0; i < kResponsePoints; ++i) {
        const double f = axisStart_ * std::pow(axisRatio_, i + 1);
        const double omega = dax_filter_bank::kResponseTwoPi * f / sampleRate_;
        double re = 0.0, im = 0.0;
        // Evaluates the filter's transfer function at this frequency. A magnitude of 1 comes out
        // as 96.33 dB, 0.5 as about 90.31 dB.
        for (int k = 0; k < count; ++k) {
            re += taps[k] * std::cos(k * omega);
            im += taps[k] * std::sin(k * omega);
        }
        const double magnitude = std::max(std::hypot(re, im), dax_filter_bank::kMagnitudeFloor);
        response_[band][i] = static_cast<float>(20.0 * std::log10(magnitude) + dax_filter_bank::kUnityDb);
    }
}

template <class Derived>
void DaxFilterBankDesign<Derived>::ComputeResponse()
{
    for (int i = 0; i < kResponsePoints; ++i) {
        double total = 0.0;
        // The gain multiplies the decibel value, not the amplitude: a band at 96.33 dB adds 1 at
        // gain 1 but about 0.0039 at gain 0.5. Magnitudes add without phase, so two such bands at
        // gain 1 give about 102.35 dB.
        for (int b = 0; b < bandCount_; ++b)
            total += std::pow(10.0, (targetGain_[b] * response_[b][i] - dax_filter_bank::kUnityDb) * 0.05);
        total = std::max(total, dax_filter_bank::kMagnitudeFloor);
        totalResponse_[i] = static_cast<float>(20.0 * std::log10(total) + dax_filter_bank::kUnityDb);
    }
}

template <class Derived>
int DaxFilterBankDesign<Derived>::GetBandTaps(int band) const
{
    return ValidBand(band) ? tapCount_[band] : 0;
}

template <class Derived>
float DaxFilterBankDesign<Derived>::GetBandGain(int band) const
{
    // Checked against all 24 entries, because gains can be set before SetBandCount runs.
    return (band >= 0 && band < kMaxBands) ? targetGain_[band] : 0.0f;
}

template <class Derived>
float DaxFilterBankDesign<Derived>::GetBandCurrentGain(int band) const
{
    return (band >= 0 && band < kMaxBands) ? currentGain_[band] : 0.0f;
}

template <class Derived>
void DaxFilterBankDesign<Derived>::GetBandResponse(int band, float* destination) const
{
    if (!ValidBand(band) || !destination) return;
    std::copy(response_[band], response_[band] + kResponsePoints, destination);
}

template <class Derived>
int DaxFilterBankDesign<Derived>::GetBandFrequencyIndex(int band, int which) const
{
    if (!ValidBand(band) || (which != 0 && which != 1)) return 0;
    // Inverts the axis formula of SetBandEdge and drops the fraction: with 7 bands the 344.5 Hz
    // edge lies at 20.43 and gives 20.
    return static_cast<int>(std::trunc(std::log(edges_[band][which] / axisStart_) / std::log(axisRatio_)));
}

template <class Derived>
double DaxFilterBankDesign<Derived>::GetBandEdgeHz(int band, int which) const
{
    if (!ValidBand(band) || (which != 0 && which != 1)) return 0.0;
    return edges_[band][which];
}

template <class Derived>
const double* DaxFilterBankDesign<Derived>::GetDesignTaps(int band) const
{
    // Points into the object, so a later design changes the values in place; the first
    // GetBandTaps(band) entries are the current filter.
    return ValidBand(band) ? designTaps_[band] : nullptr;
}
