/*
 * Maps an effect kind to a newly built processor and passes ownership through the common
 * SoundEffect pointer, whose virtual destructor lets the owner delete it without knowing the
 * concrete class.
 */
#include "platform/sound/effects/effect.h"

#include "platform/sound/effects/compressor_effect.h"
#include "platform/sound/effects/distortion_effect.h"
#include "platform/sound/effects/echo_effect.h"
#include "platform/sound/effects/gargle_effect.h"
#include "platform/sound/effects/modulated_delay_effect.h"
#include "platform/sound/effects/param_eq_effect.h"
#include "platform/sound/effects/waves_reverb_effect.h"

namespace platform {

std::unique_ptr<SoundEffect> CreateSoundEffect(EffectKind kind)
{
    // There is no default label, so a compiler that checks switches over enums can report an
    // enumerator without a case.
    switch (kind) {
    case EffectKind::Chorus: return std::make_unique<ChorusEffect>();
    case EffectKind::Compressor: return std::make_unique<CompressorEffect>();
    case EffectKind::Distortion: return std::make_unique<DistortionEffect>();
    case EffectKind::Echo: return std::make_unique<EchoEffect>();
    case EffectKind::Flanger: return std::make_unique<FlangerEffect>();
    case EffectKind::Gargle: return std::make_unique<GargleEffect>();
    case EffectKind::WavesReverb: return std::make_unique<WavesReverbEffect>();
    case EffectKind::ParamEq: return std::make_unique<ParamEqEffect>();
    }
    // Reached by a value cast from outside the enumerators, such as 8.
    return nullptr;
}

} // namespace platform
