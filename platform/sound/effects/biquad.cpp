/*
 * Computes the coefficients of second-order filters and runs them over interleaved audio. The
 * three design functions turn a frequency and a width or gain into coefficients divided by a0, so
 * that the filter step needs no division. Resize must come before Process, because the number of
 * states is also the channel count used to walk the samples.
 */
#include "platform/sound/effects/biquad.h"

#include "platform/sound/effects/denormal_guard.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {

Biquad::Coefficients Normalized(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

} // namespace

// The centre must lie strictly between 0 and half the sample rate, as sn is a divisor. The gain at
// the centre is a squared: 12 dB gives a = 1.995 and a gain of 3.98. At 0 dB a is 1, numerator and
// denominator match, and the signal passes unchanged.
Biquad::Coefficients Biquad::Peaking(double sampleRate, double centre, double octaves,
                                     double gainDb) noexcept
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * centre / sampleRate;
    const double sn = std::sin(w0);
    const double cs = std::cos(w0);
    const double alpha = sn * std::sinh(std::numbers::ln2 / 2.0 * octaves * w0 / sn);
    return Normalized(1.0 + alpha * a, -2.0 * cs, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cs,
                      1.0 - alpha / a);
}

Biquad::Coefficients Biquad::LowPass(double sampleRate, double cutoff, double q) noexcept
{
    const double w0 = 2.0 * std::numbers::pi * cutoff / sampleRate;
    const double cs = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    return Normalized((1.0 - cs) / 2.0, 1.0 - cs, (1.0 - cs) / 2.0, 1.0 + alpha, -2.0 * cs,
                      1.0 - alpha);
}

Biquad::Coefficients Biquad::BandPass(double sampleRate, double centre, double q) noexcept
{
    const double w0 = 2.0 * std::numbers::pi * centre / sampleRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    return Normalized(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * std::cos(w0), 1.0 - alpha);
}

// Also clears the history of channels that remain, and may allocate; Reset clears without
// allocating.
void Biquad::Resize(int channels) { state_.assign(static_cast<std::size_t>(channels), State{}); }

void Biquad::Reset() noexcept
{
    for (State& s : state_) s = State{};
}

void Biquad::Process(float* interleaved, int frames) noexcept
{
    const int channels = static_cast<int>(state_.size());
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            float& x = interleaved[f * channels + c];
            x = static_cast<float>(Step(x, c));
        }
    // Done once per block, after the last sample, rather than inside the loop.
    Settle();
}

void Biquad::Settle() noexcept
{
    for (State& s : state_) {
        s.z1 = SettleToZero(s.z1);
        s.z2 = SettleToZero(s.z2);
    }
}

} // namespace platform
