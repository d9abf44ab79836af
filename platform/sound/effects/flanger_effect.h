#pragma once
// Flanger: a 0..4 ms delay swept by the oscillator, the comb filter of a flanger.

#include "platform/sound/effects/basic_sound_effect.h"
#include "platform/sound/effects/modulated_delay.h"

namespace platform {

class FlangerEffect final : public BasicSoundEffect<SoundEffectFlanger> {
public:
    FlangerEffect() noexcept;

private:
    void Allocate() override;
    void Configure(const DSFXFlanger& params) noexcept override;
    void ClearState() noexcept override;
    void Render(float* interleaved, int frames) noexcept override;

    ModulatedDelay delay_;
};

} // namespace platform
