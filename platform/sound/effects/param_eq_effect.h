#pragma once
// Parametric equalizer band: one peaking filter. The centre is kept below a
// third of the sample rate, where the filter's shape still holds.

#include "platform/sound/effects/basic_sound_effect.h"
#include "platform/sound/effects/biquad.h"

namespace platform {

class ParamEqEffect final : public BasicSoundEffect<SoundEffectParamEq> {
public:
    ParamEqEffect() noexcept;

    // The centre the filter really uses for `requested` at `sampleRate`.
    static double EffectiveCentre(double requested, int sampleRate) noexcept;

private:
    void Allocate() override { filter_.Resize(channels_); }
    void Configure(const DSFXParamEq& params) noexcept override;
    void ClearState() noexcept override { filter_.Reset(); }
    void Render(float* interleaved, int frames) noexcept override
    {
        if (!flat_) filter_.Process(interleaved, frames);
    }

    Biquad filter_;
    bool flat_ = true;
};

} // namespace platform
