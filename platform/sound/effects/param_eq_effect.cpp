#include "platform/sound/effects/param_eq_effect.h"

#include <algorithm>

namespace platform {

ParamEqEffect::ParamEqEffect() noexcept : BasicSoundEffect(kDefaultParamEq, kParamEqRanges) {}

double ParamEqEffect::EffectiveCentre(double requested, int sampleRate) noexcept
{
    const double centre = std::clamp<double>(requested, DSFXPARAMEQ_CENTER_MIN, DSFXPARAMEQ_CENTER_MAX);
    return std::min(centre, sampleRate / 3.0);
}

void ParamEqEffect::Configure(const DSFXParamEq& params) noexcept
{
    filter_.SetCoefficients(Biquad::Peaking(sampleRate_, EffectiveCentre(params.fCenter, sampleRate_),
                                            params.fBandwidth / 12.0, params.fGain));
    // A 0 dB band is an identity; skipping it keeps a flat chain free.
    const bool wasFlat = flat_;
    flat_ = params.fGain == 0.0f;
    if (wasFlat && !flat_) filter_.Reset();
}

void ParamEqEffect::ProcessBands(ParamEqEffect* const* bands, int count, float* interleaved,
                                 int frames) noexcept
{
    if (interleaved == nullptr || frames <= 0) return;
    DenormalGuard guard;
    constexpr int kRun = 16;
    Biquad* run[kRun];
    int pending = 0;
    auto flush = [&] {
        Biquad::ProcessStereoCascade(run, pending, interleaved, frames);
        pending = 0;
    };
    for (int i = 0; i < count; ++i) {
        ParamEqEffect* band = bands[i];
        if (!band->Refresh() || band->flat_) continue;
        if (band->filter_.Channels() != 2) {
            flush();
            band->filter_.Process(interleaved, frames);
            continue;
        }
        run[pending++] = &band->filter_;
        if (pending == kRun) flush();
    }
    flush();
}

} // namespace platform
