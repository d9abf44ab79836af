/*
 * Gives the main mixer one set of calls for both the main and the headphones output, each call
 * taking the deck number first where it concerns a deck. The main mixer usually makes the same
 * call on main and then headphones, but reads positions and cursors from the main output alone, so
 * that one sets the pace. The headphones output is kept in step through CorrectDrift.
 */
#pragma once
// What the main mixer's hub needs of one sound output. The real one wraps a
// CDaxMixerEngine (CDaxEngineOutput); tests put recording outputs in its place
// to see which output got what, in which order.

#include "platform/sound/result.h"

#include <cstdint>
#include <string>

using platform::HRESULT;

class CDaxHubOutput {
public:
    virtual ~CDaxHubOutput() = default;

    virtual int GetForwardWriteBlock(int deck) = 0;
    virtual HRESULT WriteForwardBlock(int deck, const std::int16_t* block, int deckReversed) = 0;
    virtual HRESULT WriteReverseBlock(int deck, const std::int16_t* block, int deckReversed) = 0;
    virtual bool IsForwardPlaying(int deck) = 0;
    virtual int GetForwardPlayPosition(int deck) = 0;
    virtual int GetForwardWriteCursor(int deck) = 0;
    virtual int GetReversePlayPosition(int deck) = 0;
    virtual int GetReverseWriteCursor(int deck) = 0;
    virtual int GetLoopPlayPosition(int deck) = 0;

    virtual HRESULT SetDirection(int deck, int forward) = 0;
    virtual void ReleaseDeck(int deck) = 0;
    // The main mixer asks for notifications on the main output only, so each refill or loop end is
    // announced once and not once per output.
    virtual HRESULT CreateDeckBuffers(int deck, int rate, bool notify) = 0;
    virtual HRESULT CreateLoopBuffer(int deck, int rate, int bytes, bool notify) = 0;
    virtual HRESULT StartLoopAt(int deck, int offset) = 0;
    virtual HRESULT CloseLoopBuffer(int deck) = 0;
    virtual HRESULT PlayForward(int deck) = 0;
    virtual HRESULT PlayReverse(int deck) = 0;
    virtual HRESULT StopDeck(int deck) = 0;
    // Reverse playback is ended with a fade, where StopDeck is the plain stop.
    virtual HRESULT FadeOutReverse(int deck) = 0;
    virtual HRESULT SetPan(int deck, float pan) = 0;
    virtual HRESULT SetEffect(int deck, const std::string& name) = 0;
    virtual HRESULT SetEffectParameter(int deck, int n, float value) = 0;
    virtual HRESULT SetEffectChain(int deck, std::uint8_t on) = 0;
    virtual HRESULT SetBandGain(int deck, int band, float level) = 0;
    virtual HRESULT SetBandCount(int deck, int count) = 0;
    virtual HRESULT Set3DListenerPosition(float x, float y) = 0;
    virtual HRESULT SetReverseBlockPosition(int deck, int block) = 0;
    virtual HRESULT SetForwardPosition(int deck, int block) = 0;
    virtual HRESULT SetReverseFrequency(int deck, int hz) = 0;
    virtual HRESULT SetForwardFrequency(int deck, int hz) = 0;
    virtual int GetForwardFrequency(int deck) = 0;

    virtual void CorrectDrift(int deck, int target) = 0;
    virtual std::int16_t GetDrift(int deck) = 0;
    // The levels are those of deck A and deck B, in that order.
    virtual void SetCrossfader(float fader, const float levels[2]) = 0;
};
