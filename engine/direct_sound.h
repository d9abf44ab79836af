#pragma once
// One open sound device of an output: per deck a forward buffer that plays
// the deck's blocks in order, a reverse buffer holding the same blocks
// time-reversed in mirrored order, and a loop buffer replaying a copied
// stretch of the forward buffer; the primary format with the optional 3D
// listener; and each deck's effect and parametric-equalizer chain.
//
// User-interface thread only. Results: 0, CO_E_NOTINITIALIZED when the
// device (or a device that has failed) or the buffer an operation needs does
// not exist, -1 from the fades when there is nothing to do, otherwise the
// sound layer's result.

#include "engine/resampler.h"
#include "platform/sound/effects/effect.h"
#include "platform/sound/result.h"
#include "platform/sound/sound_buffer.h"
#include "platform/sound/sound_device.h"
#include "platform/window/window.h"

#include <cstdint>
#include <memory>
#include <string>

using platform::HRESULT;

class CDaxDirectSound {
public:
    static constexpr int kBlockBytes = 4704;
    static constexpr int kBlocks = 120;
    static constexpr int kBufferBytes = kBlockBytes * kBlocks;  // 564480, 3.2 s
    static constexpr int kMaxBands = 12;
    static constexpr int kEffectSlots = 7;
    // Creation flags: frequency, pan, volume, effects, global focus, accurate
    // position; position notify is added when notifications are requested.
    static constexpr std::uint32_t kBufferFlags = 0x182E0;
    static constexpr HRESULT kLockFailed = platform::MakeResult(0x8002000D);
    static constexpr HRESULT kUnexpected = platform::MakeResult(0x8000FFFF);

    CDaxDirectSound();
    ~CDaxDirectSound();
    CDaxDirectSound(const CDaxDirectSound&) = delete;
    CDaxDirectSound& operator=(const CDaxDirectSound&) = delete;

    // deviceId as the device list gives it.
    HRESULT Open(platform::HWND window, const std::string& deviceId, bool use3D);
    HRESULT SetPrimaryFormat(int channels, int rate, int bits, bool use3D);
    HRESULT CreateDeckBuffers(int deck, int rate, bool notify);
    void ReleaseDeck(int deck);
    void ReleaseAll();

    HRESULT WriteForwardBlock(int deck, const std::int16_t* block, int deckReversed);
    HRESULT WriteReverseBlock(int deck, const std::int16_t* block, int deckReversed);
    HRESULT PlayForward(int deck);
    HRESULT PlayReverse(int deck);
    HRESULT FadeOutReverse(int deck);
    HRESULT StopDeck(int deck);
    HRESULT SetDirection(int deck, int forward);
    HRESULT SetVolume(int deck, float gain);
    HRESULT SetPan(int deck, float pan);
    HRESULT SetForwardFrequency(int deck, int hz);
    HRESULT SetReverseFrequency(int deck, int hz);
    HRESULT SetForwardPosition(int deck, int bytes);
    HRESULT SetReversePosition(int deck, int bytes);
    int GetForwardPlayPosition(int deck) const;
    int GetReversePlayPosition(int deck) const;
    int GetLoopPlayPosition(int deck) const;
    int GetForwardWriteCursor(int deck) const;
    int GetReverseWriteCursor(int deck) const;
    int GetForwardFrequency(int deck) const;
    bool IsForwardPlaying(int deck) const;
    bool IsOpen() const;
    HRESULT Set3DListenerPosition(float x, float y);

    HRESULT CreateLoopBuffer(int deck, int rate, int bytes, bool notify);
    HRESULT FillLoopBuffer(int deck, const std::int16_t* data, int bytes);
    HRESULT StartLoopAt(int deck, int offset);
    HRESULT CloseLoopBuffer(int deck);
    void ResetCursors(int deck);

    static int LinearToVolume(float gain);
    // Pan -1..1 to hundredths of a decibel.
    static int PanToDirectSound(float pan);
    // The volume of fade step i (0..499) from silence towards v, and from v
    // towards silence.
    static int FadeInStep(int i, int v);
    static int FadeOutStep(int i, int v);
    static constexpr int kFadeSteps = 500;
    HRESULT FadeInAndPlay(platform::SoundBuffer* buffer);
    HRESULT FadeOutAndStop(platform::SoundBuffer* buffer);

    // Effects and the parametric-equalizer chain.
    HRESULT SetEffect(int deck, const std::string& name);
    HRESULT SetEffectChain(int deck, std::uint8_t on);
    HRESULT SetBandCount(int deck, int count);
    HRESULT SetBandGain(int deck, int band, float level);
    HRESULT SetEffectParameter(int deck, int n, float value);
    // The effect a name selects; any other name gives the parametric equalizer.
    static platform::EffectKind GetEffectGuid(const std::string& name);
    float GetBandFrequency(int deck, int band) const;

    // What the tests and the hub read back.
    const std::string& EffectName(int deck) const { return m_effectName[Deck(deck)]; }
    int BandCount(int deck) const { return m_bandCount[Deck(deck)]; }
    bool EqualizerOn(int deck) const { return m_equalizerOn[Deck(deck)] != 0; }
    float BandGain(int deck, int band) const { return m_bandGain[Deck(deck)][band]; }
    platform::SoundEffect* BandInterface(int deck, int band) const
    {
        return m_bandFx[Deck(deck)][band].get();
    }
    platform::SoundEffect* EffectInterface(int deck, platform::EffectKind kind) const;
    platform::SoundBuffer* ForwardBuffer(int deck) const { return m_forward[Deck(deck)].get(); }
    platform::SoundBuffer* ReverseBuffer(int deck) const { return m_reverse[Deck(deck)].get(); }
    platform::SoundBuffer* LoopBuffer(int deck) const { return m_loop[Deck(deck)].get(); }
    platform::SoundDevice* Device() const { return m_device.get(); }

private:
    static int Deck(int deck) { return deck == 1 ? 1 : 0; }
    bool HasDevice() const;
    HRESULT CreateBuffer(int rate, int bytes, bool notify, std::shared_ptr<platform::SoundBuffer>* out);
    HRESULT WriteBlock(platform::SoundBuffer* buffer, int* cursor, const std::int16_t* block, int step);
    int ReverseStartPosition(int deck) const;
    HRESULT ReplaceEffects(int deck, std::uint32_t count, const platform::EffectKind* kinds,
                           bool chainOn);
    void ObtainEffectInterface(int deck, platform::EffectKind kind, HRESULT* result);

    CDaxResampler m_resampler;
    int m_bandCount[2] = {3, 3};
    float m_bandGain[2][kMaxBands] = {};
    float m_bandCentre[2][kMaxBands] = {};
    std::uint8_t m_equalizerOn[2] = {0, 0};
    std::shared_ptr<platform::SoundEffect> m_bandFx[2][kMaxBands];
    std::shared_ptr<platform::SoundEffect> m_effectFx[2][kEffectSlots];
    int m_reverseWriteCursor[2] = {0, 0};
    int m_forwardWriteCursor[2] = {0, 0};
    std::shared_ptr<platform::SoundBuffer> m_reverse[2];
    std::shared_ptr<platform::SoundBuffer> m_forward[2];
    std::shared_ptr<platform::SoundBuffer> m_loop[2];
    int m_loopSize[2] = {0, 0};
    int m_deckRate[2] = {44100, 44100};
    std::string m_effectName[2] = {"No Effect", "No Effect"};
    std::shared_ptr<platform::SoundListener> m_listener;
    std::unique_ptr<platform::SoundDevice> m_device;
    platform::HWND m_window = nullptr;
};
