/*
 * Turns chorus parameters into plain factors and leaves the sound itself to one ModulatedDelay,
 * which holds the ring, the oscillator and the mix.
 */
#include "platform/sound/effects/chorus_effect.h"

namespace platform {

ChorusEffect::ChorusEffect() noexcept : BasicSoundEffect(kDefaultChorus, kChorusRanges) {}

// Sized for the longest delay in the parameter range, so a later change of fDelay needs no new
// memory.
void ChorusEffect::Allocate() { delay_.Prepare(sampleRate_, channels_, DSFXCHORUS_DELAY_MAX); }

void ChorusEffect::Configure(const DSFXChorus& params) noexcept
{
    ModulatedDelay::Settings s;
    s.wet = params.fWetDryMix / 100.0;
    s.depth = params.fDepth / 100.0;
    s.feedback = params.fFeedback / 100.0;
    s.frequencyHz = params.fFrequency;
    s.sine = params.lWaveform == DSFXCHORUS_WAVE_SIN;
    s.delayMs = params.fDelay;
    // -180, -90, 0, 90, 180 degrees between the left and the right oscillator.
    s.phaseTurns = (params.lPhase - DSFXCHORUS_PHASE_ZERO) / 4.0;
    // An lPhase of 3, for instance, arrives here as (3 - 2) / 4 = 0.25 turns.
    delay_.Configure(s);
}

void ChorusEffect::ClearState() noexcept { delay_.Reset(); }

void ChorusEffect::Render(float* interleaved, int frames) noexcept
{
    delay_.Process(interleaved, frames);
}

} // namespace platform
