/*
 * Mixes the registered 16-bit stereo buffers into float output while other threads create and
 * remove them. CreateBuffer puts a buffer's raw pointer into a slot; Render walks the slots, has
 * each buffer add to a stereo accumulator, then applies the line gains and clamps. The slots are
 * atomics, so Render never takes the slot mutex, and ownership stays with the shared_ptr handed to
 * the caller. A buffer must therefore leave through Unregister, which clears its slot and waits
 * out a running render, before its memory goes.
 */
#include "platform/sound/sound_mixer.h"

#include "platform/sound/effects/denormal_guard.h"
#include "platform/sound/sound_buffer.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace platform {

namespace {

inline float Clamp1(float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }

} // namespace

SoundMixer::SoundMixer(std::shared_ptr<SoundLineGains> lineGains)
    : m_lineGains(std::move(lineGains))
{
    for (auto& slot : m_slots)
        slot.store(nullptr, std::memory_order_relaxed);
    std::memset(m_mix, 0, sizeof(m_mix));
    std::memset(m_scratch, 0, sizeof(m_scratch));
}

SoundMixer::~SoundMixer() = default;

HRESULT SoundMixer::CreateBuffer(const SoundBufferDesc& desc, std::shared_ptr<SoundBuffer>* buffer)
{
    AssertNotRealtime("SoundMixer::CreateBuffer");
    if (buffer == nullptr)
        return E_POINTER;
    *buffer = nullptr;
    if (desc.dwFlags & DSBCAPS_PRIMARYBUFFER)
        return DSERR_INVALIDCALL;
    // The derived fields must agree with each other too: at 44100 Hz nAvgBytesPerSec has to be
    // 176400.
    const WaveFormat& f = desc.format;
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels != 2 || f.wBitsPerSample != 16 ||
        f.nBlockAlign != 4 || f.nSamplesPerSec < DSBFREQUENCY_MIN ||
        f.nSamplesPerSec > DSBFREQUENCY_MAX || f.nAvgBytesPerSec != f.nSamplesPerSec * 4)
        return DSERR_BADFORMAT;
    if (desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX)
        return DSERR_INVALIDPARAM;
    // Multiplying both sides avoids a rounded division, and 64 bits hold products that would
    // overflow 32. At 44100 Hz the limit is 176400 * 150 / 1000 = 26460 bytes, so 26456 is
    // refused.
    if ((desc.dwFlags & DSBCAPS_CTRLFX) &&
        static_cast<std::uint64_t>(desc.dwBufferBytes) * 1000 <
            static_cast<std::uint64_t>(f.nAvgBytesPerSec) * DSBSIZE_FX_MIN)
        return DSERR_BUFFERTOOSMALL;

    // shared_from_this needs the mixer itself to be owned by a shared_ptr.
    std::shared_ptr<SoundBuffer> created(new SoundBuffer(shared_from_this(), desc));
    std::lock_guard<std::mutex> guard(m_slotMutex);
    for (int i = 0; i < kMaxBuffers; ++i) {
        if (m_slots[i].load(std::memory_order_relaxed) == nullptr) {
            // The slot number is set before the pointer is published, so a render that finds the
            // buffer finds it complete.
            created->m_slot = i;
            m_slots[i].store(created.get(), std::memory_order_seq_cst);
            *buffer = std::move(created);
            return DS_OK;
        }
    }
    return DSERR_OUTOFMEMORY;
}

void SoundMixer::Unregister(SoundBuffer* buffer, int slot)
{
    AssertNotRealtime("SoundMixer::Unregister");  // waits for the render to pass
    if (slot < 0 || slot >= kMaxBuffers)
        return;
    {
        std::lock_guard<std::mutex> guard(m_slotMutex);
        // A slot that holds another buffer is left alone, so a repeated call cannot evict a newer
        // occupant.
        if (m_slots[slot].load(std::memory_order_relaxed) != buffer)
            return;
        m_slots[slot].store(nullptr, std::memory_order_seq_cst);
    }
    // Waiting must follow the clearing: a render that starts later finds the slot empty, so only
    // one already under way matters.
    WaitForRenderToPass();
}

void SoundMixer::WaitForRenderToPass()
{
    // A render that began before the slot was cleared may still hold the
    // buffer; it ends within one period. The wait has no deadline: a render
    // waits for nothing but a buffer's lock, which this thread holds only for
    // a few copies and never while it releases a buffer (a wedged driver stops
    // calling the render, it does not stall inside it), and giving up early
    // would free the buffer under a render that was only preempted.
    const std::uint64_t seq = m_renderSeq.load(std::memory_order_seq_cst);
    // An even count means no render is running. If 7 was read, the wait ends once the count moves
    // to 8 or beyond.
    if ((seq & 1) == 0)
        return;
    while (m_renderSeq.load(std::memory_order_seq_cst) == seq)
        std::this_thread::yield();
}

void SoundMixer::SetFormat(std::uint32_t rate, int channels)
{
    m_rate.store(rate, std::memory_order_relaxed);
    m_channels.store(channels, std::memory_order_relaxed);
}

void SoundMixer::Render(float* out, int frames) noexcept
{
    m_renderSeq.fetch_add(1, std::memory_order_seq_cst);
    DenormalGuard denormals;  // effect tails decaying into denormals cost dearly
    const std::uint32_t rate = Rate();
    const int channels = Channels();
    const float kScale = 1.0f / 65535.0f;
    // Two settings of 65535 multiply to a gain of 1.0, two of 32768 to about 0.25. The gains are
    // read once, so they stay constant for the whole call.
    const float gainL = static_cast<float>(m_lineGains->speakers[0].load(std::memory_order_relaxed)) *
                        static_cast<float>(m_lineGains->waveOut[0].load(std::memory_order_relaxed)) *
                        kScale * kScale;
    const float gainR = static_cast<float>(m_lineGains->speakers[1].load(std::memory_order_relaxed)) *
                        static_cast<float>(m_lineGains->waveOut[1].load(std::memory_order_relaxed)) *
                        kScale * kScale;

    // The accumulator holds kPeriodFrames frames, so longer requests are split: 1200 frames become
    // 512, 512 and 176.
    while (frames > 0) {
        const int n = std::min(frames, kPeriodFrames);
        std::memset(m_mix, 0, sizeof(float) * 2 * static_cast<std::size_t>(n));
        for (auto& slot : m_slots) {
            SoundBuffer* buffer = slot.load(std::memory_order_seq_cst);
            if (buffer == nullptr)
                continue;
            const std::int64_t waited = buffer->RenderAdd(m_mix, n, rate, m_scratch).count();
            if (waited > 0) {
                m_lockWaits.fetch_add(1, std::memory_order_relaxed);
                // A plain load and store is enough for the maximum because only the render writes
                // it.
                if (waited > m_longestLockWaitNs.load(std::memory_order_relaxed))
                    m_longestLockWaitNs.store(waited, std::memory_order_relaxed);
            }
        }
        if (channels == 2) {
            for (int i = 0; i < n; ++i) {
                out[2 * i] = Clamp1(m_mix[2 * i] * gainL);
                out[2 * i + 1] = Clamp1(m_mix[2 * i + 1] * gainR);
            }
        } else {
            // The mono output is the average of both sides after their own gains, clamped last.
            for (int i = 0; i < n; ++i)
                out[i] = Clamp1(0.5f * (m_mix[2 * i] * gainL + m_mix[2 * i + 1] * gainR));
        }
        out += static_cast<std::ptrdiff_t>(n) * channels;
        frames -= n;
        m_rendered.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
    }
    m_renderSeq.fetch_add(1, std::memory_order_seq_cst);
}

} // namespace platform
