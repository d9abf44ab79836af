#pragma once
// Gargle: amplitude modulation by a unipolar triangle or square wave at the
// given rate, the same on every channel.

#include "platform/sound/effects/basic_sound_effect.h"

namespace platform {

class GargleEffect final : public BasicSoundEffect<SoundEffectGargle> {
public:
    GargleEffect() noexcept;

private:
    void Allocate() override {}
    void Configure(const DSFXGargle& params) noexcept override;
    void ClearState() noexcept override { phase_ = 0.0; }
    void Render(float* interleaved, int frames) noexcept override;

    double phase_ = 0.0; // turns, 0..1
    double step_ = 0.0;
    bool square_ = false;
};

} // namespace platform
