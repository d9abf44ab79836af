/*
 * Plays two decks through pairs of looping buffers, one for forward and one for reverse playback,
 * with an optional loop buffer that repeats a stretch of the forward one. Open has to succeed
 * before CreateDeckBuffers, and that before any writing or playing. WriteForwardBlock and
 * WriteReverseBlock then feed the pair block by block through write cursors that move in opposite
 * directions, so a change of direction can find the mirrored block by arithmetic alone.
 * StartLoopAt copies audio from the forward buffer into the loop buffer, and CloseLoopBuffer hands
 * playback back to the forward buffer.
 */
#include "engine/direct_sound.h"

#include "core/app_globals.h"
#include "engine/fade_in_out.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

// Wraps a cursor into 0..size-1 even after a step backwards, where % alone keeps the sign: -1 with
// size 4 gives 3, not -1.
int PositiveModulo(int value, int size)
{
    const int r = value % size;
    return r < 0 ? r + size : r;
}

} // namespace

CDaxDirectSound::CDaxDirectSound() = default;

CDaxDirectSound::~CDaxDirectSound() { ReleaseAll(); }

bool CDaxDirectSound::HasDevice() const
{
    // A device whose output failed counts as missing until it is opened again.
    return m_device != nullptr && !m_device->Faulted();
}

bool CDaxDirectSound::IsOpen() const { return HasDevice(); }

HRESULT CDaxDirectSound::Open(HWND window, const std::string& deviceId, bool use3D)
{
    // Buffers and the listener belong to the old device, so they go before another one is opened;
    // a failed open therefore leaves nothing of the earlier session.
    ReleaseAll();
    m_window = window;
    const HRESULT hr = SoundDevice::Open(deviceId, &m_device);
    if (FAILED(hr))
        return hr;
    // The cooperative level has no meaning for a software mixer of our own.
    return use3D ? SetPrimaryFormat(1, 22050, 16, true) : SetPrimaryFormat(2, 44100, 16, false);
}

HRESULT CDaxDirectSound::SetPrimaryFormat(int channels, int rate, int bits, bool use3D)
{
    // The old listener is dropped first, so after a switch to a format without 3D,
    // Set3DListenerPosition reports an error instead of moving a stale listener.
    m_listener.reset();
    if (!HasDevice())
        return CO_E_NOTINITIALIZED;
    const HRESULT hr = m_device->SetPrimaryFormat(PcmFormat(channels, rate, bits), use3D);
    if (use3D)
        m_listener = m_device->Listener();
    return hr;
}

// Makes a 16-bit stereo buffer of the given size. It uses m_device unchecked, so callers test
// HasDevice first.
HRESULT CDaxDirectSound::CreateBuffer(int rate, int bytes, bool notify,
                                      std::shared_ptr<SoundBuffer>* out)
{
    SoundBufferDesc desc;
    desc.dwFlags = kBufferFlags | (notify ? DSBCAPS_CTRLPOSITIONNOTIFY : 0);
    desc.dwBufferBytes = static_cast<std::uint32_t>(bytes);
    desc.format = PcmFormat(2, rate, 16);
    return m_device->CreateSoundBuffer(desc, out);
}

HRESULT CDaxDirectSound::CreateDeckBuffers(int deck, int rate, bool notify)
{
    const int d = Deck(deck);
    // Releases the deck's old buffers, loop and effects before anything can fail, so an error
    // below leaves the deck empty rather than running at the old rate.
    ReleaseDeck(d);
    m_deckRate[d] = rate;
    if (!HasDevice())
        return CO_E_NOTINITIALIZED;

    // Both creations are checked: a forward buffer without its reverse twin
    // would leave every reverse operation on a missing buffer.
    std::shared_ptr<SoundBuffer> reverse, forward;
    HRESULT hr = CreateBuffer(rate, kBufferBytes, notify, &reverse);
    if (FAILED(hr))
        return hr;
    hr = CreateBuffer(rate, kBufferBytes, notify, &forward);
    if (FAILED(hr))
        return hr;  // the reverse buffer is released with its last reference
    // The members are set only once both creations have succeeded, so a deck has either both
    // buffers or neither.
    m_reverse[d] = std::move(reverse);
    m_forward[d] = std::move(forward);

    if (notify) {
        SoundNotifyPosition forwardNotify[kBlocks], reverseNotify[kBlocks];
        for (int k = 0; k < kBlocks; ++k) {
            // The event position is the last byte of block k, for example kBlockBytes - 1 for
            // block 0, so it fires when that block has been played through and can be refilled.
            const auto offset = static_cast<std::uint32_t>(kBlockBytes - 1 + k * kBlockBytes);
            forwardNotify[k] = {offset, RefillNotifyEvent[d].get()};
            reverseNotify[k] = {offset, ReverseRefillNotifyEvent[d].get()};
        }
        hr = m_forward[d]->SetNotificationPositions(kBlocks, forwardNotify);
        if (FAILED(hr))
            return hr;
        hr = m_reverse[d]->SetNotificationPositions(kBlocks, reverseNotify);
        if (FAILED(hr))
            return hr;
    }

    m_forwardWriteCursor[d] = 0;
    m_forward[d]->SetCurrentPosition(0);
    m_reverse[d]->SetCurrentPosition(0);

    static const std::int16_t silence[kBlockBytes / 2] = {};
    // Silence goes through the normal write path, so what plays before the first real block is
    // quiet. With deckReversed 0 the forward cursor climbs while the reverse cursor descends.
    for (int k = 0; k < kBlocks; ++k) {
        WriteForwardBlock(d, silence, 0);
        WriteReverseBlock(d, silence, 0);
    }
    return S_OK;
}

// Works without a device and on a deck that is already empty, which lets Open, CreateDeckBuffers
// and the destructor call it at any time.
void CDaxDirectSound::ReleaseDeck(int deck)
{
    const int d = Deck(deck);
    // Every effect interface goes with the buffers: the seven effects and the
    // twelve equalizer bands.
    for (auto& fx : m_effectFx[d])
        fx.reset();
    for (auto& band : m_bandFx[d])
        band.reset();
    // The buffers are shared pointers, and reset drops only this reference; Stop is what ends the
    // sound if someone else still holds one.
    for (auto* buffer : {&m_loop[d], &m_reverse[d], &m_forward[d]}) {
        if (*buffer != nullptr) {
            (*buffer)->Stop();
            buffer->reset();
        }
    }
}

void CDaxDirectSound::ReleaseAll()
{
    ReleaseDeck(0);
    ReleaseDeck(1);
    m_listener.reset();
    m_device.reset();
}

// Copies one block to the cursor's place and only then moves the cursor by step, wrapping at both
// ends: a step of -kBlockBytes from 0 leads to kBufferBytes - kBlockBytes. If the lock fails the
// cursor stays, so the next write goes to the same place.
HRESULT CDaxDirectSound::WriteBlock(SoundBuffer* buffer, int* cursor, const std::int16_t* block,
                                    int step)
{
    void *p1 = nullptr, *p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    if (FAILED(buffer->Lock(static_cast<std::uint32_t>(*cursor), kBlockBytes, &p1, &n1, &p2, &n2, 0)))
        return kLockFailed;
    // A locked range that crosses the buffer's end comes back in two parts; the second takes the
    // block's remaining bytes, starting n1 bytes in.
    std::memcpy(p1, block, n1);
    if (p2 != nullptr)
        std::memcpy(p2, reinterpret_cast<const std::uint8_t*>(block) + n1, n2);
    buffer->Unlock(p1, n1, p2, n2);
    *cursor = PositiveModulo(*cursor + step, kBufferBytes);
    return S_OK;
}

// Successive blocks go to rising offsets while the deck plays forward and to falling ones while it
// is reversed.
HRESULT CDaxDirectSound::WriteForwardBlock(int deck, const std::int16_t* block, int deckReversed)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_forward[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    return WriteBlock(m_forward[d].get(), &m_forwardWriteCursor[d], block,
                      deckReversed ? -kBlockBytes : kBlockBytes);
}

// The step has the opposite sign to WriteForwardBlock's, so blocks arriving in playing order lie
// back to front here and a buffer played upwards meets them last to first.
HRESULT CDaxDirectSound::WriteReverseBlock(int deck, const std::int16_t* block, int deckReversed)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_reverse[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    return WriteBlock(m_reverse[d].get(), &m_reverseWriteCursor[d], block,
                      deckReversed ? kBlockBytes : -kBlockBytes);
}

// Maps gain linearly onto hundredths of a decibel: 0.5 gives 1250 - 2500 = -1250, or -12.5 dB.
// Just above the 0.0001 threshold the result is about -2500, so full silence is a separate step to
// -10000.
int CDaxDirectSound::LinearToVolume(float gain)
{
    // Clamped to 0..1 so a gain above unity cannot ask for a volume the
    // buffer refuses.
    if (gain >= 1.0f)
        return 0;
    if (gain <= 0.0001f)
        return -10000;
    return static_cast<int>(2500.0f * gain) - 2500;
}

// Scales -1..1 to -10000..10000, for example 0.25 to 2500, and clamps anything beyond.
int CDaxDirectSound::PanToDirectSound(float pan)
{
    if (!(pan > -1.0f))  // also NaN
        return -10000;
    if (pan >= 1.0f)
        return 10000;
    if (pan == 0.0f)
        return 0;
    return static_cast<int>(pan * 10000.0f);
}

// Rises exponentially from -10000 towards v: for v = 0, step 0 gives -10000 and step 100 gives
// 4511 - 10000 = -5489. It approaches v without reaching it, so the caller sets v itself at the
// end.
int CDaxDirectSound::FadeInStep(int i, int v)
{
    return static_cast<int>((1.0 - std::exp(-0.006 * i)) * (v + 10000)) - 10000;
}

// Falls from v towards -10000: for v = 0, step 0 gives 0 and step 100 gives 5488 - 10000 = -4512.
int CDaxDirectSound::FadeOutStep(int i, int v)
{
    return static_cast<int>(std::exp(-0.006 * i) * (v + 10000)) - 10000;
}

// Starts the buffer silent and raises it to the volume it had before. A buffer already playing is
// left alone and gives -1, which FAILED treats as an error.
HRESULT CDaxDirectSound::FadeInAndPlay(SoundBuffer* buffer)
{
    if (buffer == nullptr || !HasDevice())
        return CO_E_NOTINITIALIZED;
    std::uint32_t status = 0;
    buffer->GetStatus(&status);
    if (status & DSBSTATUS_PLAYING)
        return -1;
    std::int32_t v = 0;
    buffer->GetVolume(&v);
    // The volume has to be saved before this and lowered before Play, or the start would be heard
    // at full level.
    buffer->SetVolume(DSBVOLUME_MIN);
    const HRESULT hr = buffer->Play(0, 0, DSBPLAY_LOOPING);
    for (int i = 0; i < kFadeSteps; ++i)
        buffer->SetVolume(FadeInStep(i, v));
    buffer->SetVolume(v);
    return hr;
}

// The counterpart of FadeInAndPlay; a buffer that is not playing gives -1 and keeps its volume.
HRESULT CDaxDirectSound::FadeOutAndStop(SoundBuffer* buffer)
{
    if (buffer == nullptr || !HasDevice())
        return CO_E_NOTINITIALIZED;
    std::uint32_t status = 0;
    buffer->GetStatus(&status);
    if (!(status & DSBSTATUS_PLAYING))
        return -1;
    std::int32_t v = 0;
    buffer->GetVolume(&v);
    for (int i = 0; i < kFadeSteps; ++i)
        buffer->SetVolume(FadeOutStep(i, v));
    buffer->SetVolume(DSBVOLUME_MIN);
    const HRESULT hr = buffer->Stop();
    // Restored only after Stop, so it is not heard, and the next FadeInAndPlay reads this volume
    // as its target.
    buffer->SetVolume(v);
    return hr;
}

HRESULT CDaxDirectSound::PlayForward(int deck)
{
    return FadeInAndPlay(m_forward[Deck(deck)].get());
}

// Mirrors the forward play position by whole blocks: block 0 maps to the start of block kBlocks -
// 1, block 2 to that of kBlocks - 3. The index is used as it comes, so callers pass one already
// put through Deck.
int CDaxDirectSound::ReverseStartPosition(int deck) const
{
    const int forward = m_forward[deck] != nullptr ? GetForwardPlayPosition(deck) : 0;
    return (kBlocks - 1 - forward / kBlockBytes) * kBlockBytes;
}

HRESULT CDaxDirectSound::PlayReverse(int deck)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_reverse[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    m_reverse[d]->SetCurrentPosition(static_cast<std::uint32_t>(ReverseStartPosition(d)));
    return FadeInAndPlay(m_reverse[d].get());
}

HRESULT CDaxDirectSound::FadeOutReverse(int deck)
{
    return FadeOutAndStop(m_reverse[Deck(deck)].get());
}

// Only the forward buffer fades; the reverse and loop buffers stop at once. The result is the
// forward buffer's, so it is -1 when that one was not playing, even if another was stopped here.
HRESULT CDaxDirectSound::StopDeck(int deck)
{
    const int d = Deck(deck);
    if (!HasDevice())
        return CO_E_NOTINITIALIZED;
    if (m_reverse[d] != nullptr)
        m_reverse[d]->Stop();
    if (m_loop[d] != nullptr)
        m_loop[d]->Stop();
    return FadeOutAndStop(m_forward[d].get());
}

// Switches direction without a fade: 1 means forward, 0 reverse, and any other value changes
// nothing and gives S_OK. Forward playback resumes at the forward buffer's own position, while
// reverse starts at the mirrored block.
HRESULT CDaxDirectSound::SetDirection(int deck, int forward)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_forward[d] == nullptr || m_reverse[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    if (forward == 1) {
        m_reverse[d]->Stop();
        return m_forward[d]->Play(0, 0, DSBPLAY_LOOPING);
    }
    if (forward == 0) {
        m_forward[d]->Stop();
        // This reads the forward position after its Stop, so it relies on a stopped buffer keeping
        // its play position.
        m_reverse[d]->SetCurrentPosition(static_cast<std::uint32_t>(ReverseStartPosition(d)));
        return m_reverse[d]->Play(0, 0, DSBPLAY_LOOPING);
    }
    return S_OK;
}

// All of the deck's buffers get the same volume, so a change of direction or a running loop keeps
// the level. Only the forward buffer's result is returned.
HRESULT CDaxDirectSound::SetVolume(int deck, float gain)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_forward[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    const int v = LinearToVolume(gain);
    if (m_reverse[d] != nullptr)
        m_reverse[d]->SetVolume(v);
    if (m_loop[d] != nullptr)
        m_loop[d]->SetVolume(v);
    return m_forward[d]->SetVolume(v);
}

HRESULT CDaxDirectSound::SetPan(int deck, float pan)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_forward[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    const int p = PanToDirectSound(pan);
    if (m_reverse[d] != nullptr)
        m_reverse[d]->SetPan(p);
    if (m_loop[d] != nullptr)
        m_loop[d]->SetPan(p);
    return m_forward[d]->SetPan(p);
}

HRESULT CDaxDirectSound::SetForwardFrequency(int deck, int hz)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_forward[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    // A negative rate would turn into a huge unsigned number, so it becomes 1; zero is passed on
    // unchanged.
    return m_forward[d]->SetFrequency(static_cast<std::uint32_t>(hz < 0 ? 1 : hz));
}

HRESULT CDaxDirectSound::SetReverseFrequency(int deck, int hz)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_reverse[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    return m_reverse[d]->SetFrequency(static_cast<std::uint32_t>(hz < 0 ? 1 : hz));
}

// Moves only the play position; the write cursor keeps its place, so the next block still goes
// where it would have gone.
HRESULT CDaxDirectSound::SetForwardPosition(int deck, int bytes)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_forward[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    return m_forward[d]->SetCurrentPosition(static_cast<std::uint32_t>(bytes));
}

HRESULT CDaxDirectSound::SetReversePosition(int deck, int bytes)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_reverse[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    return m_reverse[d]->SetCurrentPosition(static_cast<std::uint32_t>(bytes));
}

namespace {

// A missing buffer reads as position 0, which callers cannot tell from a buffer at its start.
int PlayCursor(const std::shared_ptr<SoundBuffer>& buffer)
{
    if (buffer == nullptr)
        return 0;
    std::uint32_t play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    return static_cast<int>(play);
}

} // namespace

int CDaxDirectSound::GetForwardPlayPosition(int deck) const { return PlayCursor(m_forward[Deck(deck)]); }
int CDaxDirectSound::GetReversePlayPosition(int deck) const { return PlayCursor(m_reverse[Deck(deck)]); }
int CDaxDirectSound::GetLoopPlayPosition(int deck) const { return PlayCursor(m_loop[Deck(deck)]); }
int CDaxDirectSound::GetForwardWriteCursor(int deck) const { return m_forwardWriteCursor[Deck(deck)]; }
int CDaxDirectSound::GetReverseWriteCursor(int deck) const { return m_reverseWriteCursor[Deck(deck)]; }

int CDaxDirectSound::GetForwardFrequency(int deck) const
{
    const auto& forward = m_forward[Deck(deck)];
    std::uint32_t hz = 0;
    if (forward == nullptr || FAILED(forward->GetFrequency(&hz)))
        return 0;
    return static_cast<int>(hz);
}

bool CDaxDirectSound::IsForwardPlaying(int deck) const
{
    const auto& forward = m_forward[Deck(deck)];
    std::uint32_t status = 0;
    return forward != nullptr && SUCCEEDED(forward->GetStatus(&status)) &&
           (status & DSBSTATUS_PLAYING) != 0;
}

// Works only after SetPrimaryFormat has been called with use3D, since that is where the listener
// comes from.
HRESULT CDaxDirectSound::Set3DListenerPosition(float x, float y)
{
    if (!HasDevice() || m_listener == nullptr)
        return CO_E_NOTINITIALIZED;
    m_listener->SetPosition(x, y, 0.0f);
    return S_OK;
}

// Replaces the deck's loop buffer with a silent one. The old loop is closed even when bytes is
// refused, and closing it starts the forward buffer again.
HRESULT CDaxDirectSound::CreateLoopBuffer(int deck, int rate, int bytes, bool notify)
{
    const int d = Deck(deck);
    CloseLoopBuffer(d);
    if (bytes == 0)
        return kUnexpected;
    if (bytes < 0)
        return E_INVALIDARG;
    // Keeps the requested length, not the enlarged one below, because StartLoopAt uses it as the
    // number of bytes to copy.
    m_loopSize[d] = bytes;
    if (!HasDevice())
        return CO_E_NOTINITIALIZED;
    int size = bytes;
    std::shared_ptr<SoundBuffer> loop;
    HRESULT hr;
    // Grows a size the device finds too small until it is accepted. Each 100 bytes are 25 whole
    // stereo frames of 4 bytes, so frame alignment is unchanged.
    while ((hr = CreateBuffer(rate, size, notify, &loop)) == DSERR_BUFFERTOOSMALL)
        size += 100;
    if (FAILED(hr))
        return hr;
    m_loop[d] = std::move(loop);
    if (notify) {
        // Offset 0 makes the event mark the start of a pass through the loop.
        SoundNotifyPosition wrap{0, SecondBufferNotifyEvent[d].get()};
        hr = m_loop[d]->SetNotificationPositions(1, &wrap);
        if (FAILED(hr))
            return hr;
    }
    // Rounds up so that an odd byte count is still covered: 5 bytes need 3 samples.
    const std::vector<std::int16_t> silence(static_cast<std::size_t>(bytes + 1) / 2, 0);
    return FillLoopBuffer(d, silence.data(), bytes);
}

HRESULT CDaxDirectSound::FillLoopBuffer(int deck, const std::int16_t* data, int bytes)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_loop[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    void *p1 = nullptr, *p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    const HRESULT hr = m_loop[d]->Lock(0, static_cast<std::uint32_t>(bytes), &p1, &n1, &p2, &n2, 0);
    if (FAILED(hr))
        return hr;
    // A range locked from offset 0 that fits the buffer cannot wrap, so the first part holds all
    // of it.
    std::memcpy(p1, data, n1);
    return m_loop[d]->Unlock(p1, n1, p2, n2);
}

// Fades the deck out, copies m_loopSize bytes of the forward buffer from offset into the loop
// buffer and repeats them. CreateLoopBuffer must have set up the buffer and that length
// beforehand.
HRESULT CDaxDirectSound::StartLoopAt(int deck, int offset)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_forward[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    StopDeck(d);
    if (m_loop[d] != nullptr)
        m_loop[d]->Stop();

    void *p1 = nullptr, *p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    const int bytes = m_loopSize[d];
    if (offset < 0)
        return E_INVALIDARG;
    // A stretch that cannot be copied is not played: the loop buffer would
    // hold silence or a stale loop.
    HRESULT hr = m_forward[d]->Lock(static_cast<std::uint32_t>(offset),
                                    static_cast<std::uint32_t>(bytes), &p1, &n1, &p2, &n2, 0);
    if (FAILED(hr))
        return hr;
    std::vector<std::int16_t> stretch(static_cast<std::size_t>(bytes + 1) / 2, 0);
    auto* out = reinterpret_cast<std::uint8_t*>(stretch.data());
    std::memcpy(out, p1, n1);
    if (p2 != nullptr)
        std::memcpy(out + n1, p2, n2);
    m_forward[d]->Unlock(p1, n1, p2, n2);

    // The length is passed in 16-bit samples, so 4000 bytes give 2000. Working on the copy leaves
    // the forward buffer's audio as it was.
    DaxFadeInOut(stretch.data(), bytes / 2, 100);

    hr = FillLoopBuffer(d, stretch.data(), bytes);
    if (FAILED(hr))
        return hr;
    // The loop buffer exists here, since FillLoopBuffer fails without one. SetVolume and SetPan
    // reach only buffers present when they are called, so a newer loop buffer takes its level and
    // pan from the forward one.
    std::int32_t volume = 0, pan = 0;
    m_forward[d]->GetVolume(&volume);
    m_forward[d]->GetPan(&pan);
    m_loop[d]->SetVolume(volume);
    m_loop[d]->SetPan(pan);
    return m_loop[d]->Play(0, 0, DSBPLAY_LOOPING);
}

// Without a loop buffer this does nothing and gives S_OK. Otherwise the forward buffer starts from
// its current position, even if the loop was never played.
HRESULT CDaxDirectSound::CloseLoopBuffer(int deck)
{
    const int d = Deck(deck);
    if (m_loop[d] == nullptr)
        return S_OK;
    m_loop[d]->Stop();
    m_loop[d].reset();
    if (!HasDevice() || m_forward[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    return m_forward[d]->Play(0, 0, DSBPLAY_LOOPING);
}

void CDaxDirectSound::ResetCursors(int deck)
{
    const int d = Deck(deck);
    // The forward write cursor and play position go back to 0 together, so the next block written
    // is the first one played.
    m_forwardWriteCursor[d] = 0;
    if (m_forward[d] != nullptr)
        m_forward[d]->SetCurrentPosition(0);
    if (m_reverse[d] != nullptr)
        m_reverse[d]->SetCurrentPosition(0);
}
