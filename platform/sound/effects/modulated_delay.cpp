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
    phaseOffset_ = s.phaseTurns - std::floor(s.phaseTurns);
    stepSin_ = std::sin(2.0 * std::numbers::pi * phaseStep_);
    stepCos_ = std::cos(2.0 * std::numbers::pi * phaseStep_);
    untilAnchor_ = 0;
}

void ModulatedDelay::Reset() noexcept
{
    std::fill(lines_.begin(), lines_.end(), 0.0f);
    write_ = 0;
    phase_ = 0.0;
    untilAnchor_ = 0;
}

double ModulatedDelay::Oscillator(double turns) const noexcept
{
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
    const int channels = channels_;
    float* frame = interleaved;
    for (int f = 0; f < frames; ++f, frame += channels) {
        double lfo[2];
        if (sine_) {
            if (untilAnchor_ <= 0) {
                const double start[2] = {phase_, phase_ + phaseOffset_};
                for (int k = 0; k < 2; ++k) {
                    sin_[k] = std::sin(2.0 * std::numbers::pi * start[k]);
                    cos_[k] = std::cos(2.0 * std::numbers::pi * start[k]);
                }
                untilAnchor_ = kAnchorFrames;
            }
            --untilAnchor_;
            lfo[0] = sin_[0];
            lfo[1] = sin_[1];
            for (int k = 0; k < 2; ++k) {
                const double s = sin_[k] * stepCos_ + cos_[k] * stepSin_;
                cos_[k] = cos_[k] * stepCos_ - sin_[k] * stepSin_;
                sin_[k] = s;
            }
        } else {
            lfo[0] = Oscillator(phase_);
            lfo[1] = Oscillator(phase_ + phaseOffset_);
        }
        for (int c = 0; c < channels; ++c) {
            const double delay = std::clamp(centreSamples_ * (1.0 + depth_ * lfo[c & 1]), 1.0, maxDelay);
            float* line = lines_.data() + static_cast<std::size_t>(c) * size;
            // delay >= 1, so truncation is the floor.
            const auto whole = static_cast<std::size_t>(delay);
            const double frac = delay - static_cast<double>(whole);
            const std::size_t i0 = (write_ - whole) & mask_;
            const std::size_t i1 = (i0 - 1) & mask_;
            const double delayed = line[i0] + frac * (line[i1] - line[i0]);
            float& x = frame[c];
            line[write_] = static_cast<float>(x + feedback_ * delayed);
            x = static_cast<float>((1.0 - wet_) * x + wet_ * delayed);
        }
        write_ = (write_ + 1) & mask_;
        phase_ += phaseStep_;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
}

} // namespace platform
