#pragma once
// Distortion: low pass before the shaper (keeps the harmonics it makes from
// aliasing down), a soft clipper driven harder as the edge grows, a band pass
// after it that voices the result, then the output gain.

#include "platform/sound/effects/basic_sound_effect.h"
#include "platform/sound/effects/biquad.h"

namespace platform {

class DistortionEffect final : public BasicSoundEffect<SoundEffectDistortion> {
public:
    DistortionEffect() noexcept;

private:
    void Allocate() override;
    void Configure(const DSFXDistortion& params) noexcept override;
    void ClearState() noexcept override;
    void Render(float* interleaved, int frames) noexcept override;

    Biquad preLowpass_;
    Biquad postEq_;
    double drive_ = 1.0;
    double gain_ = 1.0;
};

} // namespace platform
