/*
 * Turns a parametric equalizer block into coefficients for one peaking filter and notes whether
 * the band is flat.
 */
#include "platform/sound/effects/param_eq_effect.h"

#include <algorithm>

namespace platform {

ParamEqEffect::ParamEqEffect() noexcept : BasicSoundEffect(kDefaultParamEq, kParamEqRanges) {}

double ParamEqEffect::EffectiveCentre(double requested, int sampleRate) noexcept
{
    const double centre = std::clamp<double>(requested, DSFXPARAMEQ_CENTER_MIN, DSFXPARAMEQ_CENTER_MAX);
    // At 22050 Hz the cap is 7350 Hz, so a requested 10000 Hz becomes 7350.
    return std::min(centre, sampleRate / 3.0);
}

void ParamEqEffect::Configure(const DSFXParamEq& params) noexcept
{
    filter_.SetCoefficients(Biquad::Peaking(sampleRate_, EffectiveCentre(params.fCenter, sampleRate_),
                                            params.fBandwidth / 12.0, params.fGain));
    // A 0 dB band is an identity; skipping it keeps a flat chain free.
    const bool wasFlat = flat_;
    flat_ = params.fGain == 0.0f;
    // The filter didn't run while flat, so its memory holds samples from before the gap.
    if (wasFlat && !flat_) filter_.Reset();
}

} // namespace platform
