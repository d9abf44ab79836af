#pragma once
// Chorus and flanger: one modulated delay (modulated_delay.h) behind either
// parameter block. Their blocks have the same fields; they differ in their
// defaults, ranges and the centre delay's range: chorus 0..20 ms, thickening
// the sound, flanger 0..4 ms, the comb filter of a flanger.

#include "platform/sound/effects/basic_sound_effect.h"
#include "platform/sound/effects/modulated_delay.h"

#include <cstdint>

namespace platform {

template <class Traits>
class ModulatedDelayEffect final : public BasicSoundEffect<typename Traits::Typed> {
    using Base = BasicSoundEffect<typename Traits::Typed>;
    using Params = typename Base::Params;

public:
    ModulatedDelayEffect() noexcept : Base(Traits::kDefaults, Traits::kRanges) {}

private:
    void Allocate() override { delay_.Prepare(this->sampleRate_, this->channels_, Traits::kMaxDelayMs); }

    void Configure(const Params& params) noexcept override
    {
        ModulatedDelay::Settings s;
        s.wet = params.fWetDryMix / 100.0;
        s.depth = params.fDepth / 100.0;
        s.feedback = params.fFeedback / 100.0;
        s.frequencyHz = params.fFrequency;
        s.sine = params.lWaveform == Traits::kWaveSine;
        s.delayMs = params.fDelay;
        // -180, -90, 0, 90, 180 degrees between the left and the right oscillator.
        s.phaseTurns = (params.lPhase - Traits::kPhaseZero) / 4.0;
        delay_.Configure(s);
    }

    void ClearState() noexcept override { delay_.Reset(); }
    void Render(float* interleaved, int frames) noexcept override { delay_.Process(interleaved, frames); }

    ModulatedDelay delay_;
};

struct ChorusTraits {
    using Typed = SoundEffectChorus;
    static constexpr const DSFXChorus& kDefaults = kDefaultChorus;
    static constexpr const auto& kRanges = kChorusRanges;
    static constexpr double kMaxDelayMs = DSFXCHORUS_DELAY_MAX;
    static constexpr std::int32_t kWaveSine = DSFXCHORUS_WAVE_SIN;
    static constexpr std::int32_t kPhaseZero = DSFXCHORUS_PHASE_ZERO;
};

struct FlangerTraits {
    using Typed = SoundEffectFlanger;
    static constexpr const DSFXFlanger& kDefaults = kDefaultFlanger;
    static constexpr const auto& kRanges = kFlangerRanges;
    static constexpr double kMaxDelayMs = DSFXFLANGER_DELAY_MAX;
    static constexpr std::int32_t kWaveSine = DSFXFLANGER_WAVE_SIN;
    static constexpr std::int32_t kPhaseZero = DSFXFLANGER_PHASE_ZERO;
};

using ChorusEffect = ModulatedDelayEffect<ChorusTraits>;
using FlangerEffect = ModulatedDelayEffect<FlangerTraits>;

} // namespace platform
