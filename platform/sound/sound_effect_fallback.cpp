// Stand-in for builds without the effect processors: no effect can be
// created, so SetFX reports the effects as unavailable. Weak, so the real
// factory in platform/sound/effects/ replaces it.
#include "platform/sound/effects/effect.h"

namespace platform {
__attribute__((weak)) std::unique_ptr<SoundEffect> CreateSoundEffect(EffectKind)
{
    return nullptr;
}
} // namespace platform
