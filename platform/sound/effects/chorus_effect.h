#pragma once
// Chorus: a 0..20 ms delay swept by the oscillator, thickening the sound.

#include "platform/sound/effects/basic_sound_effect.h"
#include "platform/sound/effects/modulated_delay.h"

namespace platform {

class ChorusEffect final : public BasicSoundEffect<SoundEffectChorus> {
public:
    ChorusEffect() noexcept;

private:
    void Allocate() override;
    void Configure(const DSFXChorus& params) noexcept override;
    void ClearState() noexcept override;
    void Render(float* interleaved, int frames) noexcept override;

    ModulatedDelay delay_;
};

} // namespace platform
