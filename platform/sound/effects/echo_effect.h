#pragma once
// Echo: one delay line per channel (left delay on even channels, right delay
// on odd ones) with feedback; with pan delay the feedback crosses over, so
// successive echoes alternate between the sides.

#include "platform/sound/effects/basic_sound_effect.h"

#include <vector>

namespace platform {

class EchoEffect final : public BasicSoundEffect<SoundEffectEcho> {
public:
    EchoEffect() noexcept;

private:
    void Allocate() override;
    void Configure(const DSFXEcho& params) noexcept override;
    void ClearState() noexcept override;
    void Render(float* interleaved, int frames) noexcept override;

    std::vector<float> lines_; // one ring per channel, each size_ long
    std::size_t size_ = 0;
    std::size_t write_ = 0;
    std::size_t leftDelay_ = 1; // samples
    std::size_t rightDelay_ = 1;
    float wet_ = 0.5f;
    float feedback_ = 0.5f;
    bool crossFeed_ = false;
};

} // namespace platform
