#pragma once
// Where a device's mix goes: a real output (SDL) or the offline device.

#include "platform/sound/sound_types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SoundMixer;

// The scheduling the thread that renders an output got.
enum class OutputPriority { Unknown, Normal, Raised, RealTime };

// What a real output knows of its own timing: read by tests and the soak
// benchmark to tell the program's own lateness from the sound server's.
struct OutputStats {
    std::uint64_t callbacks = 0;
    // Callbacks that came more than half a period after the server's usual
    // rhythm (one period, or the server's own burst gap when it asks for
    // several periods at once).
    std::uint64_t lateCallbacks = 0;
    double longestIntervalMs = 0.0;
    // Times the render waited for a buffer the user-interface thread held.
    std::uint64_t renderLockWaits = 0;
    double longestRenderLockWaitMs = 0.0;
    int periodFrames = 0;
    int serverLatencyMs = 0;  // asked of the sound server; 0 = its default
    OutputPriority priority = OutputPriority::Unknown;
    int realTimePriority = 0;  // with RealTime
    int nice = 0;
    std::string driver;
};

const char* OutputPriorityName(OutputPriority priority);

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts (or restarts) pulling the mixer's render in the given format.
    virtual HRESULT Start(const std::shared_ptr<SoundMixer>& mixer, const WaveFormat& format) = 0;
    // Stops pulling; no render runs once it returns.
    virtual void Stop() = 0;
    // True once the output failed or vanished.
    virtual bool Faulted() = 0;
    virtual OutputStats Stats() const { return {}; }
};

} // namespace platform
