#pragma once
// Compressor: a peak envelope of all channels together (so the stereo image
// stays put) drives a hard-knee gain computer; the audio itself runs through
// the pre-delay, so the gain can act on a peak before it passes.

#include "platform/sound/effects/basic_sound_effect.h"

#include <vector>

namespace platform {

class CompressorEffect final : public BasicSoundEffect<SoundEffectCompressor> {
public:
    CompressorEffect() noexcept;

private:
    void Allocate() override;
    void Configure(const DSFXCompressor& params) noexcept override;
    void ClearState() noexcept override;
    void Render(float* interleaved, int frames) noexcept override;

    std::vector<float> delay_; // interleaved ring of frames
    std::size_t delayFrames_ = 0; // ring length in frames
    std::size_t predelay_ = 0;    // in frames, < delayFrames_
    std::size_t write_ = 0;
    double envelope_ = 0.0;
    double attack_ = 0.0;  // per-sample smoothing towards a rising peak
    double release_ = 0.0; // per-sample smoothing towards a falling peak
    double thresholdDb_ = 0.0;
    double slope_ = 0.0; // 1 - 1/ratio
    double makeupDb_ = 0.0;
};

} // namespace platform
