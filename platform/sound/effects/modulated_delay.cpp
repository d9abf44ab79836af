/*
 * Delays each channel by a time that an oscillator sweeps around a centre, with feedback into the
 * ring and a wet/dry mix. Prepare must come before Configure, which converts times and rates with
 * the stored sample rate. The channels share the write position and the phase, and odd channels
 * read the oscillator at an offset.
 */
#include "platform/sound/effects/modulated_delay.h"

#include "platform/sound/effects/denormal_guard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

void ModulatedDelay::Prepare(int sampleRate, int channels, double maxDelayMs)
{
    sampleRate_ = sampleRate;
    channels_ = channels;
    // Full depth swings the delay up to twice its centre. 20 ms at 48000 Hz needs 1920 + 4
    // samples, rounded up to 2048 so that a mask can wrap the indices.
    const auto longest = static_cast<std::size_t>(std::ceil(2.0 * maxDelayMs * sampleRate / 1000.0)) + 4;
    std::size_t size = 1;
    while (size < longest) size <<= 1;
    mask_ = size - 1;
    lines_.assign(size * static_cast<std::size_t>(channels), 0.0f);
    Reset();
}

void ModulatedDelay::Configure(const Settings& s) noexcept
{
    wet_ = s.wet;
    depth_ = s.depth;
    feedback_ = s.feedback;
    phaseStep_ = s.frequencyHz / sampleRate_;
    sine_ = s.sine;
    centreSamples_ = s.delayMs * sampleRate_ / 1000.0;
    // Wraps into 0..1, also for negative offsets: -0.25 becomes 0.75.
    phaseOffset_ = s.phaseTurns - std::floor(s.phaseTurns);
}

void ModulatedDelay::Reset() noexcept
{
    std::fill(lines_.begin(), lines_.end(), 0.0f);
    write_ = 0;
    phase_ = 0.0;
}

double ModulatedDelay::Oscillator(double turns) const noexcept
{
    // Phase and offset are each below one turn, so one subtraction is enough.
    if (turns >= 1.0) turns -= 1.0;
    if (sine_) return std::sin(2.0 * std::numbers::pi * turns);
    // Triangle in step with the sine: 0 at 0, +1 at a quarter, -1 at three quarters.
    if (turns < 0.25) return 4.0 * turns;
    if (turns < 0.75) return 2.0 - 4.0 * turns;
    return 4.0 * turns - 4.0;
}

void ModulatedDelay::Process(float* interleaved, int frames) noexcept
{
    const std::size_t size = mask_ + 1;
    // The read may not overtake the write: at least one sample, at most the ring.
    const double maxDelay = static_cast<double>(size - 2);
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels_; ++c) {
            const double lfo = Oscillator((c & 1) ? phase_ + phaseOffset_ : phase_);
            const double delay = std::clamp(centreSamples_ * (1.0 + depth_ * lfo), 1.0, maxDelay);
            float* line = lines_.data() + static_cast<std::size_t>(c) * size;
            const double back = std::floor(delay);
            const double frac = delay - back;
            // Unsigned wrap-around is harmless here because the ring size is a power of two.
            const std::size_t i0 = (write_ - static_cast<std::size_t>(back)) & mask_;
            const std::size_t i1 = (i0 - 1) & mask_;
            // Linear interpolation between neighbours: a delay of 691.2 takes 80 % of the sample
            // 691 back and 20 % of the one 692 back.
            const double delayed = line[i0] + frac * (line[i1] - line[i0]);
            float& x = interleaved[f * channels_ + c];
            // Stored before x is overwritten, so the ring receives the dry input plus feedback,
            // not the mixed output.
            line[write_] = static_cast<float>(x + feedback_ * delayed);
            x = static_cast<float>((1.0 - wet_) * x + wet_ * delayed);
        }
        write_ = (write_ + 1) & mask_;
        phase_ += phaseStep_;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
}

} // namespace platform
