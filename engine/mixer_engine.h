#pragma once
// One output mixer's sound engine (0 main, 1 headphones): its device, the
// two cross-fader gain curves, the master volume and balance of the device's
// mixer lines, and the drift correction that keeps the headphones output in
// step with the main output. User-interface thread only; every forwarder does
// nothing (queries return 0) while no device object exists.

#include "engine/direct_sound.h"
#include "engine/mixer_volume.h"
#include "platform/window/window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDaxMixerEngine {
public:
    static constexpr int kCurvePoints = 99;
    static constexpr int kDriftThreshold = 10000;
    // The drift correction's filter: a reading that jumps this far from the
    // last one is held back until the next confirms it; the threshold is
    // judged on the median of the readings of the last second and a half or
    // so. An output the sound server stops asking for a while falls behind
    // and then leaps ahead as the server refills its buffer, for a few tenths
    // of a second, while what is heard stays in step: the median rides that
    // out where the mean of a few readings re-positioned twice, both skips.
    static constexpr int kDriftJumpBytes = 8192;
    static constexpr int kDriftMedianReadings = 64;
    // Two successive means of this many readings further apart than any
    // clock could drift in that time are a step (an output that stalled),
    // not drift: the rate is then measured afresh from there.
    static constexpr int kDriftStepReadings = 8;
    static constexpr int kDriftStepBytes = 4000;
    // A re-tune needs the drift of at least this long since the last
    // re-position or step, and never leaves the nominal rate by more than 1 %.
    static constexpr double kDriftRateWindowSeconds = 15.0;
    static constexpr int kDriftRateMinReadings = 32;
    static constexpr double kDriftRetuneLimit = 0.01;

    CDaxMixerEngine(std::int16_t identifier, platform::HWND owner);
    ~CDaxMixerEngine();
    CDaxMixerEngine(const CDaxMixerEngine&) = delete;
    CDaxMixerEngine& operator=(const CDaxMixerEngine&) = delete;

    HRESULT Init(const std::string& deviceId, const std::string& deviceName, bool use3D);
    void Close();

    void BuildCrossfaderCurve(float shape);
    void SetCrossfader(float fader, const float levels[2]);
    std::vector<double> GetCurveVector(int side) const;
    float CrossfaderGain(int deck) const { return m_crossfaderGain[deck == 1 ? 1 : 0]; }
    float Curve(int side, int index) const { return side == 0 ? m_curveA[index] : m_curveB[index]; }

    void SetVolumeA(float volume);
    void SetBalanceA(float balance);
    void SetVolumeB(float volume);
    void SetBalanceB(float balance);
    float GetVolumeA() const;
    float GetBalanceA() const { return m_balance; }
    float GetBalanceB() const { return m_balanceB; }

    void CorrectDrift(int deck, int target);
    std::int16_t GetDrift(int deck) const;
    // How often the drift correction has moved the deck's buffer onto its
    // target: each move is a skip the listener hears.
    long DriftRepositions(int deck) const { return m_repositions[Deck(deck)]; }
    float MeasureRate(int deck);
    HRESULT SetForwardFrequency(int deck, int hz);
    int StoredForwardFrequency(int deck) const { return m_forwardFrequency[deck == 1 ? 1 : 0]; }
    int GetForwardWriteBlock(int deck) const;

    // Forwarders.
    HRESULT SetDirection(int deck, int forward);
    void ReleaseDeck(int deck);
    HRESULT CreateDeckBuffers(int deck, int rate, bool notify);
    HRESULT CreateLoopBuffer(int deck, int rate, int bytes, bool notify);
    HRESULT StartLoopAt(int deck, int offset);
    HRESULT CloseLoopBuffer(int deck);
    int GetForwardPlayPosition(int deck) const;
    int GetForwardPlayBlock(int deck) const;
    int GetReversePlayPosition(int deck) const;
    int GetReversePlayBlock(int deck) const;
    int GetForwardWriteCursor(int deck) const;
    int GetReverseWriteCursor(int deck) const;
    int GetLoopPlayPosition(int deck) const;
    int GetForwardFrequency(int deck) const;
    bool IsForwardPlaying(int deck) const;
    HRESULT PlayForward(int deck);
    HRESULT PlayReverse(int deck);
    HRESULT StopDeck(int deck);
    HRESULT FadeOutReverse(int deck);
    HRESULT WriteForwardBlock(int deck, const std::int16_t* block, int deckReversed);
    HRESULT WriteReverseBlock(int deck, const std::int16_t* block, int deckReversed);
    HRESULT Set3DListenerPosition(float x, float y);
    HRESULT SetReverseFrequency(int deck, int hz);
    HRESULT SetReverseBlockPosition(int deck, int block);
    HRESULT SetForwardPosition(int deck, int block);
    HRESULT SetPan(int deck, float pan);
    HRESULT SetBandGain(int deck, int band, float level);
    HRESULT SetBandCount(int deck, int count);
    HRESULT SetEffectChain(int deck, std::uint8_t on);
    HRESULT SetEffect(int deck, const std::string& name);
    HRESULT SetEffectParameter(int deck, int n, float value);

    CDaxDirectSound* Device() const { return m_device.get(); }
    std::int16_t Identifier() const { return m_identifier; }
    // The seconds clock of drift and rate measurement (a test sets its own).
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }

private:
    static int Deck(int deck) { return deck == 1 ? 1 : 0; }
    double Now() const { return m_clock(); }

    float m_crossfaderGain[2] = {1.0f, 1.0f};
    float m_curveA[kCurvePoints] = {};
    float m_curveB[kCurvePoints] = {};
    std::int16_t m_identifier;
    platform::HWND m_owner;
    std::uint8_t m_driftMeasured[2] = {0, 0};
    double m_lastCorrectionTime[2] = {0.0, 0.0};
    long m_repositions[2] = {0, 0};
    float m_balance = 0.0f;
    float m_lineVolume = 0.0f;
    std::unique_ptr<CDaxDirectSound> m_device;
    int m_forwardFrequency[2] = {44100, 44100};
    int m_drift[2] = {0, 0};
    int m_previousDrift[2] = {0, 0};
    int m_nominalFrequency[2] = {44100, 44100};
    // What the drift correction keeps since the last re-position: the last
    // accepted reading, one held back, the recent readings for the median, and
    // the sums of a least-squares line through drift over time.
    struct DriftTrack {
        bool hasLast = false;
        int last = 0;
        bool hasPending = false;
        int pending = 0;
        int recent[kDriftMedianReadings] = {};
        int recentCount = 0;
        int recentNext = 0;
        long long blockSum = 0;
        int blockCount = 0;
        bool hasBlockMean = false;
        double blockMean = 0.0;
        double startTime = 0.0;
        double n = 0, sumT = 0, sumD = 0, sumTT = 0, sumTD = 0;
    };
    DriftTrack m_track[2];
    void AcceptDrift(int d, int drift, double now);
    void ResetDriftTrack(int d, double now);
    int m_ratePosition[2] = {0, 0};
    double m_rateTime[2] = {0.0, 0.0};
    std::function<double()> m_clock;
    CDaxMixerVolume m_speakers;
    CDaxMixerVolume m_waveOut;
    float m_balanceB = 0.0f;
    float m_volumeB = 0.0f;
};
