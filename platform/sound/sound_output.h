#pragma once
// Where a device's mix goes: a real output (SDL) or the offline device.

#include "platform/sound/sound_types.h"

#include <memory>

namespace platform {

class SoundMixer;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts (or restarts) pulling the mixer's render in the given format.
    virtual HRESULT Start(const std::shared_ptr<SoundMixer>& mixer, const WaveFormat& format) = 0;
    // Stops pulling; no render runs once it returns.
    virtual void Stop() = 0;
    // True once the output failed or vanished.
    virtual bool Faulted() = 0;
};

} // namespace platform
