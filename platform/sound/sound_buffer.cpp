#include "platform/sound/sound_buffer.h"

#include "platform/sound/effects/param_eq_effect.h"
#include "platform/sound/sound_mixer.h"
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
    return static_cast<float>(std::pow(10.0, centibels / 2000.0));
}

// 4-point, third-order Hermite (Catmull-Rom) between y1 and y2 at t in [0, 1).
inline float Cubic(float y0, float y1, float y2, float y3, float t)
{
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
    const __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
    const __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
    const __m128 y0 = a, y1 = _mm_movehl_ps(a, a), y2 = b, y3 = _mm_movehl_ps(b, b);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(y2, y0));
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

} // namespace

SoundBuffer::SoundBuffer(std::shared_ptr<SoundMixer> mixer, const SoundBufferDesc& desc)
    : m_mixer(std::move(mixer)),
      m_flags(desc.dwFlags),
      m_bytes(desc.dwBufferBytes / 4 * 4),
      m_frames(desc.dwBufferBytes / 4),
      m_format(desc.format),
      m_data(static_cast<std::size_t>(desc.dwBufferBytes / 4) * 2, 0),
      m_frequency(desc.format.nSamplesPerSec)
{
    UpdateGainsLocked();
}

SoundBuffer::~SoundBuffer()
{
    m_mixer->Unregister(this, m_slot);
}

void SoundBuffer::UpdateGainsLocked()
{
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
    std::lock_guard<SpinLock> guard(m_lock);
    *status = 0;
    if (m_playing)
        *status = DSBSTATUS_PLAYING | (m_looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

HRESULT SoundBuffer::Play(std::uint32_t reserved, std::uint32_t /*priority*/, std::uint32_t flags)
{
    if (reserved != 0)
        return DSERR_INVALIDPARAM;
    std::lock_guard<SpinLock> guard(m_lock);
    m_playing = true;
    m_looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT SoundBuffer::Stop()
{
    bool wasPlaying;
    {
        std::lock_guard<SpinLock> guard(m_lock);
        wasPlaying = m_playing;
        m_playing = false;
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
    std::uint64_t ahead = static_cast<std::uint64_t>(SoundMixer::kPeriodFrames) * m_frequency / rate;
    ahead = std::min<std::uint64_t>(ahead, m_frames > 0 ? m_frames - 1 : 0);
    return static_cast<std::uint32_t>((m_position + ahead) % std::max<std::uint32_t>(m_frames, 1)) * 4;
}

HRESULT SoundBuffer::GetCurrentPosition(std::uint32_t* playCursor, std::uint32_t* writeCursor) const
{
    std::lock_guard<SpinLock> guard(m_lock);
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
    std::lock_guard<SpinLock> guard(m_lock);
    m_position = position / 4;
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
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        std::lock_guard<SpinLock> guard(m_lock);
        offset = m_playing ? WriteCursorLocked() : m_position * 4;
    }
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = m_bytes;
    if (offset >= m_bytes || bytes == 0 || bytes > m_bytes)
        return DSERR_INVALIDPARAM;
    auto* base = reinterpret_cast<std::uint8_t*>(m_data.data());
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

HRESULT SoundBuffer::Unlock(void* part1, std::uint32_t bytes1, void* part2, std::uint32_t bytes2)
{
    auto* base = reinterpret_cast<std::uint8_t*>(m_data.data());
    auto inside = [&](void* p, std::uint32_t n) {
        auto* q = static_cast<std::uint8_t*>(p);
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
    std::lock_guard<SpinLock> guard(m_lock);
    m_frequency = hz;
    return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(std::uint32_t* hz) const
{
    if (hz == nullptr)
        return E_POINTER;
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<SpinLock> guard(m_lock);
    *hz = m_frequency;
    return DS_OK;
}

HRESULT SoundBuffer::SetVolume(std::int32_t volume)
{
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    std::lock_guard<SpinLock> guard(m_lock);
    m_volume = volume;
    UpdateGainsLocked();
    return DS_OK;
}

HRESULT SoundBuffer::GetVolume(std::int32_t* volume) const
{
    if (volume == nullptr)
        return E_POINTER;
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<SpinLock> guard(m_lock);
    *volume = m_volume;
    return DS_OK;
}

HRESULT SoundBuffer::SetPan(std::int32_t pan)
{
    if (!(m_flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    std::lock_guard<SpinLock> guard(m_lock);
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
    std::lock_guard<SpinLock> guard(m_lock);
    *pan = m_pan;
    return DS_OK;
}

HRESULT SoundBuffer::SetNotificationPositions(std::uint32_t count,
                                              const SoundNotifyPosition* positions)
{
    if (!(m_flags & DSBCAPS_CTRLPOSITIONNOTIFY))
        return DSERR_CONTROLUNAVAIL;
    if (count > 0 && positions == nullptr)
        return DSERR_INVALIDPARAM;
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
        std::lock_guard<SpinLock> guard(m_lock);
        if (m_playing)
            return DSERR_INVALIDCALL;
        m_notify.swap(sorted);
    }
    return DS_OK;  // the old list is freed here, outside the lock
}

HRESULT SoundBuffer::SetFX(std::uint32_t count, const EffectKind* kinds, std::uint32_t* resultCodes)
{
    if (!(m_flags & DSBCAPS_CTRLFX))
        return DSERR_CONTROLUNAVAIL;
    if (count > 0 && kinds == nullptr)
        return DSERR_INVALIDPARAM;
    {
        std::lock_guard<SpinLock> guard(m_lock);
        if (m_playing)
            return DSERR_INVALIDCALL;
    }
    std::vector<std::shared_ptr<SoundEffect>> chain;
    chain.reserve(count);
    HRESULT hr = DS_OK;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<SoundEffect> effect = CreateSoundEffect(kinds[i]);
        if (effect == nullptr) {
            hr = DSERR_FXUNAVAILABLE;
            if (resultCodes != nullptr)
                resultCodes[i] = DSFXR_UNKNOWN;
            continue;
        }
        effect->Prepare(static_cast<int>(m_mixer->Rate()), 2);
        if (resultCodes != nullptr)
            resultCodes[i] = DSFXR_LOCSOFTWARE;
        chain.emplace_back(std::move(effect));
    }
    if (FAILED(hr))
        return hr;
    {
        std::lock_guard<SpinLock> guard(m_lock);
        if (m_playing)
            return DSERR_INVALIDCALL;
        m_effects.swap(chain);
    }
    return DS_OK;  // the old chain is released here, outside the lock
}

HRESULT SoundBuffer::GetObjectInPath(EffectKind kind, std::uint32_t index,
                                     std::shared_ptr<SoundEffect>* effect)
{
    if (effect == nullptr)
        return E_POINTER;
    *effect = nullptr;
    std::lock_guard<SpinLock> guard(m_lock);
    std::uint32_t seen = 0;
    for (const auto& e : m_effects) {
        if (e->Kind() == kind) {
            if (seen == index) {
                *effect = e;
                return DS_OK;
            }
            ++seen;
        }
    }
    return DSERR_OBJECTNOTFOUND;
}

void SoundBuffer::RenderAdd(float* mix, int frames, std::uint32_t outputRate, float* scratch) noexcept
{
    if (!m_lock.try_lock_bounded())
        return;  // busy right now: left out of this period
    if (!m_playing || m_frames == 0 || outputRate == 0) {
        m_lastGain[0] = m_lastGain[1] = -1.0f;
        m_lock.unlock();
        return;
    }

    const std::int16_t* d = m_data.data();
    const std::uint32_t F = m_frames;
    const std::uint32_t start = m_position;
    std::uint32_t pos = m_position;
    std::uint32_t frac = m_fraction;
    const std::uint64_t step = (static_cast<std::uint64_t>(m_frequency) << 32) / outputRate;
    std::uint64_t advanced = 0;
    int produced = frames;
    bool ended = false;

    if (step == kUnitStep && frac == 0) {
        int i = 0;
        while (i < frames) {
            const int run = static_cast<int>(std::min<std::uint32_t>(
                static_cast<std::uint32_t>(frames - i), F - pos));
            const std::int16_t* src = d + 2 * static_cast<std::size_t>(pos);
            float* dst = scratch + 2 * i;
            for (int k = 0; k < 2 * run; ++k)
                dst[k] = static_cast<float>(src[k]);
            i += run;
            pos += static_cast<std::uint32_t>(run);
            advanced += static_cast<std::uint64_t>(run);
            if (pos == F) {
                pos = 0;
                // Also when the end falls on the end of the period: a buffer
                // played once must not start over in the next one.
                if (!m_looping) {
                    ended = true;
                    produced = i;
                    break;
                }
            }
        }
    } else {
        for (int i = 0; i < frames; ++i) {
#ifdef TENVO_SSE2_CUBIC
            if (pos >= 1 && pos + 2 < F) {
                // The four frames lie side by side: both channels at once.
                CubicPair(d + 2 * static_cast<std::size_t>(pos - 1),
                          static_cast<float>(frac) * kFractionScale, scratch + 2 * i);
                const std::uint64_t acc = static_cast<std::uint64_t>(frac) + step;
                frac = static_cast<std::uint32_t>(acc);
                const std::uint64_t adv = acc >> 32;
                advanced += adv;
                std::uint64_t next = static_cast<std::uint64_t>(pos) + adv;
                if (next >= F) {
                    if (!m_looping) {
                        ended = true;
                        produced = i + 1;
                        pos = 0;
                        frac = 0;
                        break;
                    }
                    next %= F;
                }
                pos = static_cast<std::uint32_t>(next);
                continue;
            }
#endif
            const std::uint32_t p0 = pos == 0 ? F - 1 : pos - 1;
            const std::uint32_t p2 = pos + 1 >= F ? pos + 1 - F : pos + 1;
            const std::uint32_t p3 = p2 + 1 >= F ? p2 + 1 - F : p2 + 1;
            const float t = static_cast<float>(frac) * kFractionScale;
            scratch[2 * i] = Cubic(d[2 * p0], d[2 * pos], d[2 * p2], d[2 * p3], t);
            scratch[2 * i + 1] =
                Cubic(d[2 * p0 + 1], d[2 * pos + 1], d[2 * p2 + 1], d[2 * p3 + 1], t);
            const std::uint64_t acc = static_cast<std::uint64_t>(frac) + step;
            frac = static_cast<std::uint32_t>(acc);
            const std::uint64_t adv = acc >> 32;
            advanced += adv;
            std::uint64_t next = static_cast<std::uint64_t>(pos) + adv;
            if (next >= F) {
                if (!m_looping) {
                    ended = true;
                    produced = i + 1;
                    pos = 0;
                    frac = 0;
                    break;
                }
                next %= F;
            }
            pos = static_cast<std::uint32_t>(next);
        }
    }
    if (produced < frames)
        std::memset(scratch + 2 * produced, 0,
                    sizeof(float) * 2 * static_cast<std::size_t>(frames - produced));

    // Runs of equalizer bands go through in one pass each.
    for (std::size_t i = 0, count = m_effects.size(); i < count;) {
        SoundEffect* effect = m_effects[i].get();
        if (effect->Kind() == EffectKind::ParamEq && dynamic_cast<ParamEqEffect*>(effect) != nullptr) {
            constexpr int kRun = 16;
            ParamEqEffect* run[kRun];
            int n = 0;
            while (i < count && n < kRun && m_effects[i]->Kind() == EffectKind::ParamEq) {
                auto* band = dynamic_cast<ParamEqEffect*>(m_effects[i].get());
                if (band == nullptr)
                    break;
                run[n++] = band;
                ++i;
            }
            ParamEqEffect::ProcessBands(run, n, scratch, frames);
        } else {
            effect->Process(scratch, frames);
            ++i;
        }
    }

    const float targetL = m_gain[0], targetR = m_gain[1];
    float gl = m_lastGain[0] < 0.0f ? targetL : m_lastGain[0];
    float gr = m_lastGain[1] < 0.0f ? targetR : m_lastGain[1];
    if (gl == targetL && gr == targetR) {
        for (int i = 0; i < frames; ++i) {
            mix[2 * i] += scratch[2 * i] * targetL;
            mix[2 * i + 1] += scratch[2 * i + 1] * targetR;
        }
    } else {
        const float dl = (targetL - gl) / static_cast<float>(frames);
        const float dr = (targetR - gr) / static_cast<float>(frames);
        for (int i = 0; i < frames; ++i) {
            gl += dl;
            gr += dr;
            mix[2 * i] += scratch[2 * i] * gl;
            mix[2 * i + 1] += scratch[2 * i + 1] * gr;
        }
    }
    m_lastGain[0] = targetL;
    m_lastGain[1] = targetR;

    // Offsets the cursor passed: those in (start, start + advanced] bytes,
    // around the ring. An offset where the cursor started fires only after a
    // full turn, so starting at 0 does not fire offset 0.
    if (!m_notify.empty()) {
        const std::uint64_t from = static_cast<std::uint64_t>(start) * 4;
        const std::uint64_t span = advanced * 4;
        for (const SoundNotifyPosition& n : m_notify) {
            if (n.dwOffset == DSBPN_OFFSETSTOP) {
                if (ended)
                    n.hEventNotify->Set();
                continue;
            }
            std::uint64_t distance = (n.dwOffset + static_cast<std::uint64_t>(m_bytes) - from) % m_bytes;
            if (distance == 0)
                distance = m_bytes;
            if (distance <= span)
                n.hEventNotify->Set();
        }
    }

    m_position = pos;
    m_fraction = frac;
    if (ended)
        m_playing = false;
    m_lock.unlock();
}

} // namespace platform
