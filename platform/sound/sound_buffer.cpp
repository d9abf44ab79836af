/*
 * Plays one ring of 16-bit stereo samples into the mixer's output. The control calls change
 * position, rate, gains, notifications and effects under m_lock; RenderAdd takes the same lock
 * once per period, then reads, runs the effects, mixes and signals events, in that order. Methods
 * ending in Locked expect the lock to be held already. The samples are written through the
 * pointers Lock hands out, outside m_lock. New notification lists and effect chains are built
 * before the lock is taken and swapped in under it.
 */
#include "platform/sound/sound_buffer.h"

#include "platform/sound/effects/param_eq_effect.h"
#include "platform/sound/sound_mixer.h"
#include "platform/thread/realtime_guard.h"
#include "platform/thread/thread.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr std::uint64_t kUnitStep = std::uint64_t{1} << 32;
constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr float kFractionScale = 1.0f / 4294967296.0f;

// Hundredths of a decibel to an amplitude factor; -10000 and below is silence.
float CentibelsToGain(std::int32_t centibels)
{
    if (centibels <= DSBVOLUME_MIN)
        return 0.0f;
    // 2000 is 100 hundredths times the 20 of an amplitude decibel: -600 is -6 dB and gives
    // 10^-0.3, about 0.501. Without the cut above, -10000 would still leave 0.00001.
    return static_cast<float>(std::pow(10.0, centibels / 2000.0));
}

// 4-point, third-order Hermite (Catmull-Rom) between y1 and y2 at t in [0, 1).
inline float Cubic(float y0, float y1, float y2, float y3, float t)
{
    // c1 is the slope at y1. At t = 0 the result is y1 itself; 0, 10, 20, 30 at t = 0.5 give c1 =
    // 10, c2 = c3 = 0 and so 15.
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

#if defined(__x86_64__)
#define TENVO_SSE2_CUBIC 1
// Cubic of both channels from four consecutive stereo frames at `src`, in the
// same operations as Cubic, so the results are the same.
inline void CubicPair(const std::int16_t* src, float t, float* out)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    // Unpacking v with itself puts each sample in the top half of a 32-bit lane; the arithmetic
    // shift then brings it down with its sign.
    const __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
    const __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
    // a holds frames 0 and 1, b frames 2 and 3. movehl brings the later frame to the low two
    // lanes, the only ones the store at the end keeps.
    const __m128 y0 = a, y1 = _mm_movehl_ps(a, a), y2 = b, y3 = _mm_movehl_ps(b, b);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(y2, y0));
    // Keep the order of these operations in step with Cubic: frames next to the ring's seam go
    // through the scalar version and must round the same way.
    const __m128 c2 = _mm_sub_ps(
        _mm_add_ps(_mm_sub_ps(y0, _mm_mul_ps(_mm_set1_ps(2.5f), y1)), _mm_mul_ps(_mm_set1_ps(2.0f), y2)),
        _mm_mul_ps(half, y3));
    const __m128 c3 = _mm_add_ps(_mm_mul_ps(half, _mm_sub_ps(y3, y0)),
                                 _mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(y1, y2)));
    const __m128 tt = _mm_set1_ps(t);
    const __m128 r = _mm_add_ps(
        _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, tt), c2), tt), c1), tt), y1);
    _mm_storel_pi(reinterpret_cast<__m64*>(out), r);
}
#endif

// Both channels of one output frame: the cubic through the frames around pos.
inline void InterpolateFrame(const std::int16_t* d, std::uint32_t frames, std::uint32_t pos,
                             std::uint32_t frac, float* out)
{
    const float t = static_cast<float>(frac) * kFractionScale;
#ifdef TENVO_SSE2_CUBIC
    // Needs pos - 1 to pos + 2 inside the ring: with 100 frames, 1 to 97 come this way, and 0, 98
    // and 99 take the wrapped indices below.
    if (pos >= 1 && pos + 2 < frames) {
        // The four frames lie side by side: both channels at once.
        CubicPair(d + 2 * static_cast<std::size_t>(pos - 1), t, out);
        return;
    }
#endif
    // Neighbours wrap round the ring whether or not it loops: in 100 frames, pos 99 reads 98, 99,
    // 0 and 1. A ring of one frame reads index 0 four times.
    const std::uint32_t p0 = pos == 0 ? frames - 1 : pos - 1;
    const std::uint32_t p2 = pos + 1 >= frames ? pos + 1 - frames : pos + 1;
    const std::uint32_t p3 = p2 + 1 >= frames ? p2 + 1 - frames : p2 + 1;
    out[0] = Cubic(d[2 * p0], d[2 * pos], d[2 * p2], d[2 * p3], t);
    out[1] = Cubic(d[2 * p0 + 1], d[2 * pos + 1], d[2 * p2 + 1], d[2 * p3 + 1], t);
}

// The play cursor as one render moves it round the ring: whole frames, the
// fraction between them (in 1/2^32) and the frames passed.
struct PlayCursor {
    std::uint32_t pos;
    std::uint32_t frac;
    const std::uint32_t frames;
    const bool looping;
    std::uint64_t advanced = 0;

    // Moves on by `whole` frames. A buffer played once stops at its end, also
    // when the end falls on the end of the period (it must not start over in
    // the next one): the cursor goes back to 0 and the result is false.
    bool Advance(std::uint64_t whole) noexcept
    {
        advanced += whole;
        std::uint64_t next = static_cast<std::uint64_t>(pos) + whole;
        if (next >= frames) {
            if (!looping) {
                pos = 0;
                frac = 0;
                return false;
            }
            // Modulo, as a large step on a short ring can go round more than once: pos 90 plus 215
            // in 100 frames lands on 5.
            next %= frames;
        }
        pos = static_cast<std::uint32_t>(next);
        return true;
    }

    // Moves on by one output frame of `step` (in 1/2^32 frames).
    bool Step(std::uint64_t step) noexcept
    {
        // The low half of the sum is the new fraction, the high half the whole frames. At 44100 Hz
        // into 48000 Hz the step is 0.91875, so a fraction of 0.5 moves one frame and keeps
        // 0.41875.
        const std::uint64_t acc = static_cast<std::uint64_t>(frac) + step;
        frac = static_cast<std::uint32_t>(acc);
        return Advance(acc >> 32);
    }
};

// At most this many consecutive equalizer bands go through one pass.
constexpr std::uint32_t kMaxBandRun = 16;

} // namespace

// A frame is 4 bytes, two 16-bit channels, and a partial one at the end is cut off: 1003 bytes
// give m_bytes 1000, 250 frames and 500 zeroed samples.
SoundBuffer::SoundBuffer(std::shared_ptr<SoundMixer> mixer, const SoundBufferDesc& desc)
    : m_mixer(std::move(mixer)),
      m_flags(desc.dwFlags),
      m_bytes(desc.dwBufferBytes / 4 * 4),
      m_frames(desc.dwBufferBytes / 4),
      m_format(desc.format),
      m_data(static_cast<std::size_t>(desc.dwBufferBytes / 4) * 2, 0),
      m_frequency(desc.format.nSamplesPerSec)
{
    // Needs no lock, as the constructor has handed the object to no other thread.
    UpdateGainsLocked();
}

SoundBuffer::~SoundBuffer()
{
    m_mixer->Unregister(this, m_slot);
}

// Works out the two factors MixLocked uses, so the callback computes no powers. Pan only lowers
// the far side: -1000 multiplies right by about 0.316.
void SoundBuffer::UpdateGainsLocked()
{
    // The scaling from the 16-bit range to -1..1 is folded in here, so ReadLocked hands the
    // effects samples still in 16-bit range.
    const float volume = CentibelsToGain(m_volume) * kSampleScale;
    float left = volume, right = volume;
    if (m_pan < 0)
        right *= CentibelsToGain(m_pan);
    else if (m_pan > 0)
        left *= CentibelsToGain(-m_pan);
    m_gain[0] = left;
    m_gain[1] = right;
}

HRESULT SoundBuffer::GetStatus(std::uint32_t* status) const
{
    if (status == nullptr)
        return E_POINTER;
    std::lock_guard<RenderLock> guard(m_lock);
    *status = 0;
    if (m_playing)
        *status = DSBSTATUS_PLAYING | (m_looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

HRESULT SoundBuffer::Play(std::uint32_t reserved, std::uint32_t /*priority*/, std::uint32_t flags)
{
    if (reserved != 0)
        return DSERR_INVALIDPARAM;
    std::lock_guard<RenderLock> guard(m_lock);
    // Leaves the position alone: play resumes where Stop left it, or at 0 after a buffer ran out,
    // as Advance put the cursor back there.
    m_playing = true;
    m_looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT SoundBuffer::Stop()
{
    bool wasPlaying;
    {
        std::lock_guard<RenderLock> guard(m_lock);
        wasPlaying = m_playing;
        m_playing = false;
        // RenderAdd clears m_playing under this lock when a buffer runs out, after signalling the
        // stop events, so a later Stop does not signal that end again.
        if (wasPlaying) {
            for (const SoundNotifyPosition& n : m_notify)
                if (n.dwOffset == DSBPN_OFFSETSTOP && n.hEventNotify != nullptr)
                    n.hEventNotify->Set();
        }
    }
    return DS_OK;
}

std::uint32_t SoundBuffer::WriteCursorLocked() const
{
    // Data up to one mixer period ahead of the play cursor may already be read.
    const std::uint32_t rate = std::max<std::uint32_t>(m_mixer->Rate(), 1);
    // Output frames converted to this buffer's rate: 512 frames at 48000 Hz take 470 of a 44100 Hz
    // buffer, 1880 bytes.
    std::uint64_t ahead = static_cast<std::uint64_t>(SoundMixer::kPeriodFrames) * m_frequency / rate;
    // At most one frame short of a full turn, so on a short ring the write cursor does not lap the
    // play cursor.
    ahead = std::min<std::uint64_t>(ahead, m_frames > 0 ? m_frames - 1 : 0);
    return static_cast<std::uint32_t>((m_position + ahead) % std::max<std::uint32_t>(m_frames, 1)) * 4;
}

HRESULT SoundBuffer::GetCurrentPosition(std::uint32_t* playCursor, std::uint32_t* writeCursor) const
{
    std::lock_guard<RenderLock> guard(m_lock);
    if (playCursor != nullptr)
        *playCursor = m_position * 4;
    if (writeCursor != nullptr)
        *writeCursor = m_playing ? WriteCursorLocked() : m_position * 4;
    return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(std::uint32_t position)
{
    if (position >= m_bytes)
        return DSERR_INVALIDPARAM;
    std::lock_guard<RenderLock> guard(m_lock);
    m_position = position / 4;
    // With the fraction cleared, a buffer at the output's rate goes back to plain copies in
    // ReadLocked.
    m_fraction = 0;
    return DS_OK;
}

HRESULT SoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** part1,
                          std::uint32_t* bytes1, void** part2, std::uint32_t* bytes2,
                          std::uint32_t flags)
{
    if (part1 == nullptr || bytes1 == nullptr)
        return DSERR_INVALIDPARAM;
    *part1 = nullptr;
    *bytes1 = 0;
    if (part2 != nullptr)
        *part2 = nullptr;
    if (bytes2 != nullptr)
        *bytes2 = 0;
    // Replaces the caller's offset. m_lock is held only to read the cursor, not until Unlock, so
    // the callback goes on playing while the caller writes.
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        std::lock_guard<RenderLock> guard(m_lock);
        offset = m_playing ? WriteCursorLocked() : m_position * 4;
    }
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = m_bytes;
    if (offset >= m_bytes || bytes == 0 || bytes > m_bytes)
        return DSERR_INVALIDPARAM;
    auto* base = reinterpret_cast<std::uint8_t*>(m_data.data());
    // The region is cut at the ring's end: 300 bytes from offset 900 of 1000 give 100 there and
    // 200 from the start.
    const std::uint32_t first = std::min(bytes, m_bytes - offset);
    if (first < bytes && (part2 == nullptr || bytes2 == nullptr))
        return DSERR_INVALIDPARAM;
    *part1 = base + offset;
    *bytes1 = first;
    if (first < bytes) {
        *part2 = base;
        *bytes2 = bytes - first;
    }
    return DS_OK;
}

// Only checks the pointers: the caller wrote straight into m_data, so there is nothing to copy
// back.
HRESULT SoundBuffer::Unlock(void* part1, std::uint32_t bytes1, void* part2, std::uint32_t bytes2)
{
    auto* base = reinterpret_cast<std::uint8_t*>(m_data.data());
    auto inside = [&](void* p, std::uint32_t n) {
        auto* q = static_cast<std::uint8_t*>(p);
        // q is known to lie within the ring before the subtraction, so the remaining size cannot
        // wrap to a large unsigned number.
        return q >= base && q <= base + m_bytes && n <= static_cast<std::uint32_t>(base + m_bytes - q);
    };
    if (part1 == nullptr || !inside(part1, bytes1))
        return DSERR_INVALIDPARAM;
    if (part2 != nullptr && (part2 != base || !inside(part2, bytes2)))
        return DSERR_INVALIDPARAM;
    return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(std::uint32_t hz)
{
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    if (hz == DSBFREQUENCY_ORIGINAL)
        hz = m_format.nSamplesPerSec;
    if (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX)
        return DSERR_INVALIDPARAM;
    std::lock_guard<RenderLock> guard(m_lock);
    m_frequency = hz;
    return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(std::uint32_t* hz) const
{
    if (hz == nullptr)
        return E_POINTER;
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<RenderLock> guard(m_lock);
    *hz = m_frequency;
    return DS_OK;
}

HRESULT SoundBuffer::SetVolume(std::int32_t volume)
{
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    std::lock_guard<RenderLock> guard(m_lock);
    m_volume = volume;
    // A playing buffer reaches the new gains by a ramp over its next period, see MixLocked.
    UpdateGainsLocked();
    return DS_OK;
}

HRESULT SoundBuffer::GetVolume(std::int32_t* volume) const
{
    if (volume == nullptr)
        return E_POINTER;
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<RenderLock> guard(m_lock);
    *volume = m_volume;
    return DS_OK;
}

HRESULT SoundBuffer::SetPan(std::int32_t pan)
{
    if (!(m_flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    std::lock_guard<RenderLock> guard(m_lock);
    m_pan = pan;
    UpdateGainsLocked();
    return DS_OK;
}

HRESULT SoundBuffer::GetPan(std::int32_t* pan) const
{
    if (pan == nullptr)
        return E_POINTER;
    if (!(m_flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<RenderLock> guard(m_lock);
    *pan = m_pan;
    return DS_OK;
}

HRESULT SoundBuffer::SetNotificationPositions(std::uint32_t count,
                                              const SoundNotifyPosition* positions)
{
    AssertNotRealtime("SoundBuffer::SetNotificationPositions");
    if (!(m_flags & DSBCAPS_CTRLPOSITIONNOTIFY))
        return DSERR_CONTROLUNAVAIL;
    if (count > 0 && positions == nullptr)
        return DSERR_INVALIDPARAM;
    // The whole list is checked before anything changes. A null event is refused here because
    // NotifyPassedLocked signals without looking.
    for (std::uint32_t i = 0; i < count; ++i)
        if ((positions[i].dwOffset >= m_bytes && positions[i].dwOffset != DSBPN_OFFSETSTOP) ||
            positions[i].hEventNotify == nullptr)
            return DSERR_INVALIDPARAM;
    std::vector<SoundNotifyPosition> sorted(positions, positions + count);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SoundNotifyPosition& a, const SoundNotifyPosition& b) {
                         return a.dwOffset < b.dwOffset;
                     });
    {
        std::lock_guard<RenderLock> guard(m_lock);
        if (m_playing)
            return DSERR_INVALIDCALL;
        m_notify.swap(sorted);
    }
    return DS_OK;  // the old list is freed here, outside the lock
}

HRESULT SoundBuffer::SetFX(std::uint32_t count, const EffectKind* kinds, std::uint32_t* resultCodes)
{
    AssertNotRealtime("SoundBuffer::SetFX");
    if (!(m_flags & DSBCAPS_CTRLFX))
        return DSERR_CONTROLUNAVAIL;
    if (count > 0 && kinds == nullptr)
        return DSERR_INVALIDPARAM;
    {
        // An early refusal that saves building the chain; Play may still come meanwhile, so the
        // test is repeated at the swap.
        std::lock_guard<RenderLock> guard(m_lock);
        if (m_playing)
            return DSERR_INVALIDCALL;
    }
    std::vector<std::shared_ptr<SoundEffect>> chain;
    chain.reserve(count);
    HRESULT hr = DS_OK;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<SoundEffect> effect = CreateSoundEffect(kinds[i]);
        // Goes on after an unknown kind so that resultCodes is filled for each entry; the old
        // chain then stays.
        if (effect == nullptr) {
            hr = DSERR_FXUNAVAILABLE;
            if (resultCodes != nullptr)
                resultCodes[i] = DSFXR_UNKNOWN;
            continue;
        }
        // Takes the output's rate, not the buffer's, as effects run after resampling.
        effect->Prepare(static_cast<int>(m_mixer->Rate()), 2);
        if (resultCodes != nullptr)
            resultCodes[i] = DSFXR_LOCSOFTWARE;
        chain.emplace_back(std::move(effect));
    }
    if (FAILED(hr))
        return hr;
    // The render's plan, so that it looks at no effect's type: each effect
    // alone, except runs of equalizer bands, which go through in one pass each.
    std::vector<EffectStage> stages;
    // Plain pointers to effects the chain owns. They survive the swap of the vectors but not the
    // release of the chain, so all three members change together.
    std::vector<ParamEqEffect*> bands;
    stages.reserve(chain.size());
    bands.reserve(chain.size());
    for (std::size_t i = 0; i < chain.size();) {
        if (dynamic_cast<ParamEqEffect*>(chain[i].get()) == nullptr) {
            stages.push_back(EffectStage{chain[i].get(), 0, 0});
            ++i;
            continue;
        }
        // Two bands, another effect and a band give the stages (first 0, count 2), the effect,
        // (first 2, count 1). Twenty bands in a row become runs of 16 and 4.
        EffectStage run{nullptr, static_cast<std::uint32_t>(bands.size()), 0};
        for (; i < chain.size() && run.bandCount < kMaxBandRun; ++i) {
            auto* band = dynamic_cast<ParamEqEffect*>(chain[i].get());
            if (band == nullptr)
                break;
            bands.push_back(band);
            ++run.bandCount;
        }
        stages.push_back(run);
    }
    {
        std::lock_guard<RenderLock> guard(m_lock);
        if (m_playing)
            return DSERR_INVALIDCALL;
        m_effects.swap(chain);
        m_stages.swap(stages);
        m_bands.swap(bands);
    }
    return DS_OK;  // the old chain is released here, outside the lock
}

HRESULT SoundBuffer::GetObjectInPath(EffectKind kind, std::uint32_t index,
                                     std::shared_ptr<SoundEffect>* effect)
{
    if (effect == nullptr)
        return E_POINTER;
    *effect = nullptr;
    std::lock_guard<RenderLock> guard(m_lock);
    std::uint32_t seen = 0;
    for (const auto& e : m_effects) {
        if (e->Kind() == kind) {
            // index counts only effects of the asked kind. The caller shares ownership, so the
            // effect outlives a later SetFX.
            if (seen == index) {
                *effect = e;
                return DS_OK;
            }
            ++seen;
        }
    }
    return DSERR_OBJECTNOTFOUND;
}

std::chrono::nanoseconds SoundBuffer::RenderAdd(float* mix, int frames, std::uint32_t outputRate,
                                                float* scratch) noexcept
{
    const std::chrono::nanoseconds waited = m_lock.LockForRender();
    // -1 tells MixLocked to start at the target without a ramp when play resumes. An empty ring
    // and a zero rate must leave here, as the code below divides by both.
    if (!m_playing || m_frames == 0 || outputRate == 0) {
        m_lastGain[0] = m_lastGain[1] = -1.0f;
        m_lock.unlock();
        return waited;
    }
    const std::uint32_t start = m_position;
    const Played played = ReadLocked(scratch, frames, outputRate);
    RunEffectsLocked(scratch, frames);
    MixLocked(mix, scratch, frames);
    NotifyPassedLocked(start, played);
    if (played.ended)
        m_playing = false;
    m_lock.unlock();
    return waited;
}

SoundBuffer::Played SoundBuffer::ReadLocked(float* scratch, int frames, std::uint32_t outputRate) noexcept
{
    const std::int16_t* d = m_data.data();
    const std::uint64_t step = (static_cast<std::uint64_t>(m_frequency) << 32) / outputRate;
    PlayCursor cursor{m_position, m_fraction, m_frames, m_looping};
    int produced = 0;
    bool going = true;
    // A whole step leaves the fraction as it is, so a buffer that returns to the output's rate
    // between two frames goes on interpolating.
    if (step == kUnitStep && cursor.frac == 0) {
        // At the buffer's own rate: straight copies, up to the ring's end at a time.
        while (going && produced < frames) {
            // With 512 frames wanted at 900 of 1000, the first run is 100 and the second 412. pos
            // stays below m_frames, so a run is at least one frame.
            const int run = static_cast<int>(std::min<std::uint32_t>(
                static_cast<std::uint32_t>(frames - produced), m_frames - cursor.pos));
            const std::int16_t* src = d + 2 * static_cast<std::size_t>(cursor.pos);
            float* dst = scratch + 2 * produced;
            for (int k = 0; k < 2 * run; ++k)
                dst[k] = static_cast<float>(src[k]);
            produced += run;
            going = cursor.Advance(static_cast<std::uint64_t>(run));
        }
    } else {
        while (going && produced < frames) {
            InterpolateFrame(d, m_frames, cursor.pos, cursor.frac, scratch + 2 * produced);
            ++produced;
            going = cursor.Step(step);
        }
    }
    // Clears old scratch contents behind the last frame, as the effects and the mix go over the
    // whole period.
    if (produced < frames)
        std::memset(scratch + 2 * produced, 0,
                    sizeof(float) * 2 * static_cast<std::size_t>(frames - produced));
    m_position = cursor.pos;
    m_fraction = cursor.frac;
    return Played{cursor.advanced, !going};
}

void SoundBuffer::RunEffectsLocked(float* scratch, int frames) noexcept
{
    // Stages work in place, each on the result of the one before. Volume and pan come later, so
    // they do not change the level the effects see.
    for (const EffectStage& stage : m_stages) {
        if (stage.effect != nullptr)
            stage.effect->Process(scratch, frames);
        else
            ParamEqEffect::ProcessBands(m_bands.data() + stage.firstBand,
                                        static_cast<int>(stage.bandCount), scratch, frames);
    }
}

void SoundBuffer::MixLocked(float* mix, const float* scratch, int frames) noexcept
{
    const float targetL = m_gain[0], targetR = m_gain[1];
    float gl = m_lastGain[0] < 0.0f ? targetL : m_lastGain[0];
    float gr = m_lastGain[1] < 0.0f ? targetR : m_lastGain[1];
    if (gl == targetL && gr == targetR) {
        for (int i = 0; i < frames; ++i) {
            mix[2 * i] += scratch[2 * i] * targetL;
            mix[2 * i + 1] += scratch[2 * i + 1] * targetR;
        }
    } else {
        // Ramped from the gains of the last period, against clicks.
        const float dl = (targetL - gl) / static_cast<float>(frames);
        const float dr = (targetR - gr) / static_cast<float>(frames);
        // The step is added before use, so the last frame reaches the target: 0.2 to 0.7 over 500
        // frames rises by 0.001 a frame.
        for (int i = 0; i < frames; ++i) {
            gl += dl;
            gr += dr;
            mix[2 * i] += scratch[2 * i] * gl;
            mix[2 * i + 1] += scratch[2 * i + 1] * gr;
        }
    }
    // Stores the target, not the ramped sum, so rounding left in gl and gr does not start another
    // ramp.
    m_lastGain[0] = targetL;
    m_lastGain[1] = targetR;
}

void SoundBuffer::NotifyPassedLocked(std::uint32_t start, const Played& played) noexcept
{
    // Offsets the cursor passed: those in (start, start + advanced] bytes,
    // around the ring. An offset where the cursor started fires only after a
    // full turn, so starting at 0 does not fire offset 0.
    const std::uint64_t from = static_cast<std::uint64_t>(start) * 4;
    const std::uint64_t span = played.advanced * 4;
    for (const SoundNotifyPosition& n : m_notify) {
        if (n.dwOffset == DSBPN_OFFSETSTOP) {
            if (played.ended)
                n.hEventNotify->Set();
            continue;
        }
        // Adding m_bytes first keeps the unsigned difference from going below 0. In 4000 bytes,
        // from 3600 with a span of 800, offset 200 is 600 away and fires; 404 is 804 away and does
        // not.
        std::uint64_t distance = (n.dwOffset + static_cast<std::uint64_t>(m_bytes) - from) % m_bytes;
        if (distance == 0)
            distance = m_bytes;
        if (distance <= span)
            n.hEventNotify->Set();
    }
}

} // namespace platform
