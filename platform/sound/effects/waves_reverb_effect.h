#pragma once
// Reverb: four all-pass diffusers feed an eight-line feedback delay network
// (Hadamard mixing). Each line's loop gain gives -60 dB after the reverb time
// at low frequencies and after reverb time x high-frequency ratio at high
// ones (a first-order shelf in every loop). The output is the input gain
// applied to the signal plus the reverb at the reverb mix.

#include "platform/sound/effects/basic_sound_effect.h"

#include <array>
#include <vector>

namespace platform {

class WavesReverbEffect final : public BasicSoundEffect<SoundEffectWavesReverb> {
public:
    WavesReverbEffect() noexcept;

private:
    static constexpr int kLines = 8;
    static constexpr int kDiffusers = 4;

    struct Ring {
        float* data = nullptr;
        std::size_t size = 0;
        std::size_t pos = 0;
    };
    struct Shelf {
        double b0 = 1.0, b1 = 0.0, a1 = 0.0, z = 0.0;
    };

    void Allocate() override;
    void Configure(const DSFXWavesReverb& params) noexcept override;
    void ClearState() noexcept override;
    void Render(float* interleaved, int frames) noexcept override;

    std::vector<float> storage_;
    std::array<Ring, kLines> lines_{};
    std::array<Ring, kDiffusers> diffusers_{};
    std::array<Shelf, kLines> shelves_{};
    double inGain_ = 1.0;
    double mix_ = 1.0;
};

} // namespace platform
