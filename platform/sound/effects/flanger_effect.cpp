/*
 * Scales the flanger parameters to fractions and turns, then lets a ModulatedDelay do the
 * sweeping, feedback and mixing.
 */
#include "platform/sound/effects/flanger_effect.h"

namespace platform {

FlangerEffect::FlangerEffect() noexcept : BasicSoundEffect(kDefaultFlanger, kFlangerRanges) {}

// The ring covers the top of the delay range, so Configure can change fDelay without allocating.
void FlangerEffect::Allocate() { delay_.Prepare(sampleRate_, channels_, DSFXFLANGER_DELAY_MAX); }

void FlangerEffect::Configure(const DSFXFlanger& params) noexcept
{
    ModulatedDelay::Settings s;
    s.wet = params.fWetDryMix / 100.0;
    s.depth = params.fDepth / 100.0;
    s.feedback = params.fFeedback / 100.0;
    s.frequencyHz = params.fFrequency;
    s.sine = params.lWaveform == DSFXFLANGER_WAVE_SIN;
    s.delayMs = params.fDelay;
    // -180, -90, 0, 90, 180 degrees between the left and the right oscillator.
    s.phaseTurns = (params.lPhase - DSFXFLANGER_PHASE_ZERO) / 4.0;
    // Feedback keeps its sign: -50 percent becomes -0.5, which inverts the signal fed back. An
    // lPhase of 0 becomes -0.5 turns, which the delay wraps to 0.5, the same as +180 degrees.
    delay_.Configure(s);
}

void FlangerEffect::ClearState() noexcept { delay_.Reset(); }

void FlangerEffect::Render(float* interleaved, int frames) noexcept
{
    delay_.Process(interleaved, frames);
}

} // namespace platform
