#pragma once
// The software mixer behind one sound device: the table of its secondary
// buffers and the render of one period of their mix in the primary format.
// The SDL callback or the offline device calls Render, on a thread marked as
// real-time for the span (RealtimeScope); everything else runs on the
// user-interface thread.

#include "platform/sound/mixer_line.h"
#include "platform/sound/sound_types.h"
#include "platform/thread/realtime_guard.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {

class SoundBuffer;

class SoundMixer : public std::enable_shared_from_this<SoundMixer> {
public:
    // Longest stretch mixed at once: the device period never exceeds it.
    static constexpr int kPeriodFrames = 512;
    static constexpr int kMaxBuffers = 64;

    explicit SoundMixer(std::shared_ptr<SoundLineGains> lineGains);
    ~SoundMixer();

    HRESULT CreateBuffer(const SoundBufferDesc& desc, std::shared_ptr<SoundBuffer>* buffer);

    // Interleaved float output in the primary format, any frame count.
    void Render(float* out, int frames) noexcept;

    // Changed only while no render runs (the output is closed or idle).
    void SetFormat(std::uint32_t rate, int channels);
    std::uint32_t Rate() const { return m_rate.load(std::memory_order_relaxed); }
    int Channels() const { return m_channels.load(std::memory_order_relaxed); }

    // Frames rendered so far (for the stall check of real outputs).
    std::uint64_t RenderedFrames() const { return m_rendered.load(std::memory_order_relaxed); }
    // Times the render waited for a buffer the user-interface thread held.
    std::uint64_t LockWaits() const { return m_lockWaits.load(std::memory_order_relaxed); }
    std::int64_t LongestLockWaitNs() const { return m_longestLockWaitNs.load(std::memory_order_relaxed); }

private:
    friend class SoundBuffer;
    // Takes the buffer out of the mix; returns once no render uses it.
    void Unregister(SoundBuffer* buffer, int slot);
    void WaitForRenderToPass();

    const std::shared_ptr<SoundLineGains> m_lineGains;
    std::atomic<std::uint32_t> m_rate{44100};
    std::atomic<int> m_channels{2};
    std::atomic<SoundBuffer*> m_slots[kMaxBuffers];
    std::mutex m_slotMutex;  // user-interface side only
    std::atomic<std::uint64_t> m_renderSeq{0};  // odd while a render runs
    std::atomic<std::uint64_t> m_rendered{0};
    std::atomic<std::uint64_t> m_lockWaits{0};
    std::atomic<std::int64_t> m_longestLockWaitNs{0};
    alignas(64) float m_mix[2 * kPeriodFrames];
    alignas(64) float m_scratch[2 * kPeriodFrames];
};

} // namespace platform
