/*
 * Runs each sample through a low pass, a driven soft clipper, a band pass and an output gain.
 * Allocate gives both filters one state per channel, which Render relies on when it steps them by
 * channel index. Configure replaces only coefficients and gains, so the filter states run on
 * through a parameter change.
 */
#include "platform/sound/effects/distortion_effect.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// tanh-like soft clipper, exact at 0 and reaching +-1 at +-3.
double SoftClip(double x) noexcept
{
    if (x <= -3.0) return -1.0;
    // The curve meets the limit without a jump: at 3 it gives 3 * 36 / 108 = 1. Further out it
    // would keep growing, hence the cut-off.
    if (x >= 3.0) return 1.0;
    const double x2 = x * x;
    return x * (27.0 + x2) / (27.0 + 9.0 * x2);
}

} // namespace

DistortionEffect::DistortionEffect() noexcept
    : BasicSoundEffect(kDefaultDistortion, kDistortionRanges)
{
}

void DistortionEffect::Allocate()
{
    preLowpass_.Resize(channels_);
    postEq_.Resize(channels_);
}

void DistortionEffect::Configure(const DSFXDistortion& params) noexcept
{
    // Filter frequencies stay clear of the Nyquist limit at low sample rates.
    const double highest = 0.45 * sampleRate_;
    preLowpass_.SetCoefficients(Biquad::LowPass(
        sampleRate_, std::min<double>(params.fPreLowpassCutoff, highest), 0.7071));
    const double centre = std::min<double>(params.fPostEQCenterFrequency, highest);
    // Q comes from the limited centre, so the bandwidth in Hz stays as requested; 2400 Hz over
    // 2400 Hz gives a Q of 1.
    postEq_.SetCoefficients(Biquad::BandPass(sampleRate_, centre, centre / params.fPostEQBandwidth));
    // Edge 0..100 % drives the clipper from 0 to 40 dB.
    drive_ = std::pow(10.0, params.fEdge / 50.0);
    gain_ = std::pow(10.0, params.fGain / 20.0);
}

void DistortionEffect::ClearState() noexcept
{
    preLowpass_.Reset();
    postEq_.Reset();
}

void DistortionEffect::Render(float* interleaved, int frames) noexcept
{
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels_; ++c) {
            float& x = interleaved[f * channels_ + c];
            // The drive multiplies after the low pass, so it sets how far the filtered signal
            // reaches into the clipper's curve.
            const double shaped = SoftClip(drive_ * preLowpass_.Step(x, c));
            x = static_cast<float>(gain_ * postEq_.Step(shaped, c));
        }
    preLowpass_.Settle();
    postEq_.Settle();
}

} // namespace platform
