#pragma once
// A streaming secondary buffer: a byte ring of 16-bit stereo PCM that the
// device's mixer plays at the buffer's own frequency (4-point cubic
// interpolation with a fractional cursor), volume and pan, through its
// effects chain, signalling notification events as the play cursor passes
// their offsets. The operations are DirectSound's, with its results.
//
// All operations belong to the user-interface thread. The audio callback
// reads the buffer under a short lock that it only tries, so a buffer that is
// busy at that instant is left out of one period instead of stalling it.

#include "platform/sound/effects/effect.h"
#include "platform/sound/sound_types.h"
#include "platform/sound/render_lock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class ParamEqEffect;
class SoundMixer;

class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    HRESULT GetStatus(std::uint32_t* status) const;
    // flags: DSBPLAY_LOOPING or 0 (play once, stopping at the end).
    HRESULT Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags);
    // Stops and keeps the position.
    HRESULT Stop();
    HRESULT GetCurrentPosition(std::uint32_t* playCursor, std::uint32_t* writeCursor) const;
    HRESULT SetCurrentPosition(std::uint32_t position);

    HRESULT Lock(std::uint32_t offset, std::uint32_t bytes, void** part1, std::uint32_t* bytes1,
                 void** part2, std::uint32_t* bytes2, std::uint32_t flags);
    HRESULT Unlock(void* part1, std::uint32_t bytes1, void* part2, std::uint32_t bytes2);

    HRESULT SetFrequency(std::uint32_t hz);
    HRESULT GetFrequency(std::uint32_t* hz) const;
    // Hundredths of a decibel, -10000 (silent) .. 0.
    HRESULT SetVolume(std::int32_t volume);
    HRESULT GetVolume(std::int32_t* volume) const;
    // Hundredths of a decibel taken off the opposite side, -10000 .. 10000.
    HRESULT SetPan(std::int32_t pan);
    HRESULT GetPan(std::int32_t* pan) const;

    // Only on a stopped buffer created with DSBCAPS_CTRLPOSITIONNOTIFY; count 0
    // removes them.
    HRESULT SetNotificationPositions(std::uint32_t count, const SoundNotifyPosition* positions);

    // Replaces the effects chain (count 0 removes it). Only on a stopped
    // buffer created with DSBCAPS_CTRLFX. resultCodes (may be null) receives a
    // DSFXR_* per effect.
    HRESULT SetFX(std::uint32_t count, const EffectKind* kinds, std::uint32_t* resultCodes);
    // The index-th effect of the kind in the chain (DSERR_OBJECTNOTFOUND if none).
    HRESULT GetObjectInPath(EffectKind kind, std::uint32_t index,
                            std::shared_ptr<SoundEffect>* effect);

    std::uint32_t Size() const { return m_bytes; }
    std::uint32_t Flags() const { return m_flags; }
    const WaveFormat& Format() const { return m_format; }

    // Audio thread: adds up to the mixer's period of frames of this buffer to
    // the interleaved stereo mix. scratch holds 2 x frames floats.
    // Returns how long it waited for the user-interface thread to let go of
    // the buffer's lock (0 without a wait).
    std::chrono::nanoseconds RenderAdd(float* mix, int frames, std::uint32_t outputRate, float* scratch) noexcept;

private:
    friend class SoundMixer;
    friend struct SoundBufferTestAccess;  // tests hold the lock as a preempted caller would
    SoundBuffer(std::shared_ptr<SoundMixer> mixer, const SoundBufferDesc& desc);

    // What one render did to the cursor: the frames it passed, and whether a
    // buffer played once reached its end.
    struct Played {
        std::uint64_t advanced;
        bool ended;
    };
    // One stage of the effects chain as the render runs it: one effect, or a
    // run of equalizer bands (bandCount of m_bands from firstBand) in one pass.
    struct EffectStage {
        SoundEffect* effect;
        std::uint32_t firstBand;
        std::uint32_t bandCount;
    };

    std::uint32_t WriteCursorLocked() const;
    void UpdateGainsLocked();
    // Audio thread, under m_lock: the steps of RenderAdd.
    Played ReadLocked(float* scratch, int frames, std::uint32_t outputRate) noexcept;
    void RunEffectsLocked(float* scratch, int frames) noexcept;
    void MixLocked(float* mix, const float* scratch, int frames) noexcept;
    void NotifyPassedLocked(std::uint32_t start, const Played& played) noexcept;

    const std::shared_ptr<SoundMixer> m_mixer;
    const std::uint32_t m_flags;
    const std::uint32_t m_bytes;
    const std::uint32_t m_frames;
    const WaveFormat m_format;
    std::vector<std::int16_t> m_data;
    int m_slot = -1;

    mutable RenderLock m_lock;
    // Guarded by m_lock.
    bool m_playing = false;
    bool m_looping = false;
    std::uint32_t m_position = 0;   // play cursor in frames
    std::uint32_t m_fraction = 0;   // between frames, in 1/2^32
    std::uint32_t m_frequency;
    std::int32_t m_volume = 0;
    std::int32_t m_pan = 0;
    float m_gain[2] = {1.0f, 1.0f};
    std::vector<SoundNotifyPosition> m_notify;  // sorted by offset
    std::vector<std::shared_ptr<SoundEffect>> m_effects;
    // m_effects as the render runs it, picked out when the chain is set.
    std::vector<EffectStage> m_stages;
    std::vector<ParamEqEffect*> m_bands;

    // Audio thread only: the gains reached at the end of the last period,
    // ramped towards m_gain over the next one to avoid clicks.
    float m_lastGain[2] = {-1.0f, -1.0f};
};

} // namespace platform
