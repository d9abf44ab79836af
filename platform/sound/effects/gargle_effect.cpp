#include "platform/sound/effects/gargle_effect.h"

#include <cmath>

namespace platform {

GargleEffect::GargleEffect() noexcept : BasicSoundEffect(kDefaultGargle, kGargleRanges) {}

void GargleEffect::Configure(const DSFXGargle& params) noexcept
{
    step_ = static_cast<double>(params.dwRateHz) / sampleRate_;
    square_ = params.dwWaveShape == DSFXGARGLE_WAVE_SQUARE;
}

void GargleEffect::Render(float* interleaved, int frames) noexcept
{
    for (int f = 0; f < frames; ++f) {
        // Both shapes are open for the first half of a cycle's rise: the
        // triangle climbs 0..1..0, the square is 1 then 0.
        const double level = square_ ? (phase_ < 0.5 ? 1.0 : 0.0) : 1.0 - std::fabs(2.0 * phase_ - 1.0);
        const float g = static_cast<float>(level);
        for (int c = 0; c < channels_; ++c) interleaved[f * channels_ + c] *= g;
        phase_ += step_;
        if (phase_ >= 1.0) phase_ -= std::floor(phase_);
    }
}

} // namespace platform
