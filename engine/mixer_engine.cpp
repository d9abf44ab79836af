/*
 * Puts the crossfader, line balance and drift correction on top of the sound device, and forwards
 * the remaining deck calls to it. CorrectDrift compares a deck's play position with a target;
 * AcceptDrift gathers the readings in m_track until their median is too large, and then the buffer
 * is moved and its frequency may be re-tuned. SetForwardFrequency supplies the nominal rate that
 * bounds the re-tuning, so a deck's rate has to be set through it. Until Init has created a
 * device, forwarded calls return 0, which an HRESULT caller sees as S_OK.
 */
#include "engine/mixer_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

using namespace platform;

namespace {

// The farthest apart two positions in the circular buffer can be; a larger difference is shorter
// the other way round.
constexpr int kHalfBuffer = CDaxDirectSound::kBufferBytes / 2;  // 282240
constexpr std::uint32_t kSpeakersLine = 4;
constexpr std::uint32_t kWaveOutLine = 0x1008;

// The steady clock never runs backward, which the elapsed times here rely on; only differences
// between its readings mean anything.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Balance lowers the opposite side and leaves the near one at full line volume: volume 0.5 with
// balance -0.5 gives left 50, right 25.
void ApplyBalance(CDaxMixerVolume& line, float lineVolume, float balance)
{
    const int v = static_cast<int>(lineVolume * 100.0f);
    int left = v, right = v;
    if (balance < 0.0f)
        right = static_cast<int>((1.0f + balance) * static_cast<float>(v));
    else if (balance > 0.0f)
        left = static_cast<int>((1.0f - balance) * static_cast<float>(v));
    line.SetLeftRight(left, right);
}

} // namespace

CDaxMixerEngine::CDaxMixerEngine(std::int16_t identifier, HWND owner)
    : m_identifier(identifier), m_owner(owner), m_clock(&SteadySeconds)
{
    // Shape 1 puts both decks at full gain in the centre: t is 49.5 and n is 49, so index 49 is
    // already 1 on both curves.
    BuildCrossfaderCurve(1.0f);
}

CDaxMixerEngine::~CDaxMixerEngine() = default;

HRESULT CDaxMixerEngine::Init(const std::string& deviceId, const std::string& deviceName, bool use3D)
{
    // An empty id or name leaves the present device in place and still reports success.
    if (deviceId.empty() || deviceName.empty())
        return S_OK;
    // Destroys the old device first; assignment alone would build the new one while the old still
    // existed.
    m_device.reset();
    m_device = std::make_unique<CDaxDirectSound>();
    const HRESULT hr = m_device->Open(m_owner, deviceId, use3D);
    m_speakers.Open(deviceName, m_owner, kSpeakersLine);
    m_waveOut.Open(deviceName, m_owner, kWaveOutLine);
    // Only the device's result is returned, not that of the two lines. After a failure m_device is
    // still set, which is why the balance setters also ask IsOpen.
    return hr;
}

void CDaxMixerEngine::Close()
{
    // The object stays, so later calls are still forwarded to it.
    if (m_device != nullptr)
        m_device->ReleaseAll();
}

void CDaxMixerEngine::BuildCrossfaderCurve(float shape)
{
    const float c = std::clamp(shape, -1.0f, 1.0f);
    const float k = 0.01010101f;
    // A negative shape lifts the middle of the curve: at -0.5 the exponent is 1/2, and index 49
    // gives about 0.70 instead of 0.49.
    if (c < 0.0f) {
        for (int i = 0; i < kCurvePoints; ++i)
            m_curveB[i] = std::pow(static_cast<float>(i) * k, 1.0f / (1.0f - 2.0f * c));
    } else if (c == 0.0f) {
        for (int i = 0; i < kCurvePoints; ++i)
            m_curveB[i] = static_cast<float>(i) * k;
    } else {
        // A positive shape reaches full gain early and stays there: at 0.5, t is 74.25, so points
        // from 74 on are 1.
        const float t = (1.0f - c / 2.0f) * 99.0f;
        const int n = static_cast<int>(t);
        for (int i = 0; i < kCurvePoints; ++i)
            m_curveB[i] = i < n ? static_cast<float>(i) / t : 1.0f;
    }
    // Curve A is curve B mirrored about index 49, so it must be filled after B.
    for (int j = 0; j < kCurvePoints; ++j)
        m_curveA[j] = m_curveB[98 - j];
}

void CDaxMixerEngine::SetCrossfader(float fader, const float levels[2])
{
    // Clamped (and NaN taken as the left end) so the index stays in the curve.
    const float x = fader > -1.0f ? std::min(fader, 1.0f) : -1.0f;
    // Maps -1, 0 and 1 to indexes 0, 49 and 98.
    const int index = static_cast<int>((x + 1.0f) * 0.5f * 98.0f) % kCurvePoints;
    m_crossfaderGain[0] = m_curveA[index];
    m_crossfaderGain[1] = m_curveB[index];
    if (m_device != nullptr) {
        m_device->SetVolume(0, m_crossfaderGain[0] * levels[0]);
        m_device->SetVolume(1, m_crossfaderGain[1] * levels[1]);
    }
}

std::vector<double> CDaxMixerEngine::GetCurveVector(int side) const
{
    const float* curve = side == 0 ? m_curveA : m_curveB;
    return std::vector<double>(curve, curve + kCurvePoints);
}

void CDaxMixerEngine::SetBalanceA(float balance)
{
    // Without an open device the new balance is dropped, not stored for later.
    if (m_device == nullptr || !m_device->IsOpen())
        return;
    m_balance = balance;
    ApplyBalance(m_speakers, m_lineVolume, balance);
}

void CDaxMixerEngine::SetVolumeA(float volume)
{
    // Stored before the call because SetBalanceA reads it. It is kept even while the device is
    // closed and takes effect with the next balance that gets through.
    m_lineVolume = volume;
    SetBalanceA(m_balance);
}

void CDaxMixerEngine::SetBalanceB(float balance)
{
    if (m_device == nullptr || !m_device->IsOpen())
        return;
    m_balanceB = balance;
    ApplyBalance(m_waveOut, m_volumeB, balance);
}

void CDaxMixerEngine::SetVolumeB(float volume)
{
    m_volumeB = volume;
    SetBalanceB(m_balanceB);
}

float CDaxMixerEngine::GetVolumeA() const
{
    // These starting values yield 1.0 if the line leaves them unchanged. The result averages both
    // sides, so balance lowers it: 50 and 25 give 0.375.
    int left = 100, right = 100;
    m_speakers.GetLeftRight(&left, &right);
    return static_cast<float>(left + right) * 0.005f;
}

// The two outputs' render positions jitter against each other by several
// device periods, now and then by far more for one reading. Each large drift
// still re-positions the buffer onto the target, but the re-tune uses the
// slope of the drift over everything read since the last re-position (a
// least-squares line over many seconds of readings, not the difference of two
// single readings, which turned one jittered reading into an oscillation),
// leaves out steps (an output that stalled falls behind at once, which is no
// clock running slow), and stays within 1 % of the deck's nominal rate: real
// device clocks differ by far less.
void CDaxMixerEngine::CorrectDrift(int deck, int target)
{
    const int d = Deck(deck);
    const int p = m_device != nullptr ? m_device->GetForwardPlayPosition(d) : 0;
    int drift = target - p;
    // Takes the short way round the circular buffer. With target 1000 and position 564000 the raw
    // drift is -563000; adding 564480 gives 1480, meaning playback is 1480 bytes behind.
    if (std::abs(drift) > kHalfBuffer)
        drift += p < target ? -CDaxDirectSound::kBufferBytes : CDaxDirectSound::kBufferBytes;
    m_drift[d] = drift;

    const double now = Now();
    DriftTrack& track = m_track[d];
    // Settles the jump held back last time. If this reading confirms it, the held one is accepted
    // first, which moves track.last and lets this one pass the test below; if not, it is discarded
    // as jitter.
    if (track.hasPending) {
        track.hasPending = false;
        if (std::abs(drift - track.pending) <= kDriftJumpBytes)
            AcceptDrift(d, track.pending, now);  // a real step: two agree
    }
    // A sudden jump waits for a second reading and causes no correction yet.
    if (track.hasLast && std::abs(drift - track.last) > kDriftJumpBytes) {
        track.hasPending = true;
        track.pending = drift;
        return;
    }
    AcceptDrift(d, drift, now);

    int sorted[kDriftMedianReadings];
    std::copy(track.recent, track.recent + track.recentCount, sorted);
    // The median keeps a lone outlier from moving the buffer once several readings are in.
    // AcceptDrift has just run, so recentCount is at least 1 and the middle index is valid.
    std::nth_element(sorted, sorted + track.recentCount / 2, sorted + track.recentCount);
    if (std::abs(sorted[track.recentCount / 2]) <= kDriftThreshold)
        return;

    m_lastCorrectionTime[d] = now;
    ++m_repositions[d];
    // The device takes a byte position here, whereas this class's own SetForwardPosition takes a
    // block number.
    if (m_device != nullptr)
        m_device->SetForwardPosition(d, target);
    const double window = now - track.startTime;
    // The first re-position after a frequency is set never re-tunes; it only clears the starting
    // offset, so that later drift reflects the clocks.
    if (m_driftMeasured[d] && window >= kDriftRateWindowSeconds && track.n >= kDriftRateMinReadings) {
        const double denominator = track.n * track.sumTT - track.sumT * track.sumT;
        if (denominator > 0.0) {
            // Least-squares slope of drift over time. Drifts 0, 400, 800 at 0, 1, 2 seconds give
            // (3 * 2000 - 3 * 1200) / 6 = 400 bytes per second, and at 4 bytes a frame that adds
            // 100 Hz. A positive slope means playback is falling behind, so the frequency rises.
            const double bytesPerSecond = (track.n * track.sumTD - track.sumT * track.sumD) / denominator;
            const double nominal = m_nominalFrequency[d];
            // The limits surround the nominal rate, not the current one, so repeated re-tunes
            // cannot creep away. Rounding them inward keeps whole hertz within the range.
            const double wanted =
                std::clamp(m_forwardFrequency[d] + std::trunc(bytesPerSecond / 4.0),
                           std::ceil(nominal * (1.0 - kDriftRetuneLimit)),
                           std::floor(nominal * (1.0 + kDriftRetuneLimit)));
            const int hz = static_cast<int>(std::clamp<double>(wanted, DSBFREQUENCY_MIN, DSBFREQUENCY_MAX));
            // Only a frequency the buffer took is remembered as set.
            if (m_device != nullptr && SUCCEEDED(m_device->SetForwardFrequency(d, hz)))
                m_forwardFrequency[d] = hz;
        }
    }
    m_previousDrift[d] = drift;
    m_driftMeasured[d] = 1;
    // Readings from before the move do not belong to the same line as those after it, so the track
    // starts afresh.
    ResetDriftTrack(d, now);
}

// Feeds one reading into three records: the ring behind the median, the block mean that detects
// steps, and the sums for the slope.
void CDaxMixerEngine::AcceptDrift(int d, int drift, double now)
{
    DriftTrack& track = m_track[d];
    if (track.n == 0 && !track.hasLast)
        track.startTime = now;
    track.hasLast = true;
    track.last = drift;
    track.recent[track.recentNext] = drift;
    track.recentNext = (track.recentNext + 1) % kDriftMedianReadings;
    track.recentCount = std::min(track.recentCount + 1, kDriftMedianReadings);
    track.blockSum += drift;
    if (++track.blockCount == kDriftStepReadings) {
        const double mean = static_cast<double>(track.blockSum) / kDriftStepReadings;
        // When the mean shifts too far from the previous block's, the fitted line restarts. This
        // has to precede the sums below, so the reading that completes the block becomes the first
        // point of the new line at t = 0. The median ring is kept, so the offset left by the step
        // can still trigger a re-position.
        if (track.hasBlockMean && std::fabs(mean - track.blockMean) > kDriftStepBytes) {
            track.n = track.sumT = track.sumD = track.sumTT = track.sumTD = 0.0;
            track.startTime = now;
        }
        track.hasBlockMean = true;
        track.blockMean = mean;
        track.blockSum = 0;
        track.blockCount = 0;
    }
    const double t = now - track.startTime;
    track.n += 1.0;
    track.sumT += t;
    track.sumD += drift;
    track.sumTT += t * t;
    track.sumTD += t * drift;
}

void CDaxMixerEngine::ResetDriftTrack(int d, double now)
{
    m_track[d] = DriftTrack{};
    m_track[d].startTime = now;
}

std::int16_t CDaxMixerEngine::GetDrift(int deck) const
{
    return static_cast<std::int16_t>(m_drift[Deck(deck)]);
}

// Gives the average rate since the previous call, which also sets the baseline for the next one.
// From 560000 to 13160 the advance is -546840 + 564480 = 17640 bytes; over 0.1 s that is 44100 Hz.
// Only one wrap can be seen, so calls must come less than a full buffer apart.
float CDaxMixerEngine::MeasureRate(int deck)
{
    const int d = Deck(deck);
    const double now = Now();
    const int p = GetForwardPlayPosition(d);
    int advance = p - m_ratePosition[d];
    if (p < m_ratePosition[d])
        advance += CDaxDirectSound::kBufferBytes;
    m_ratePosition[d] = p;
    const double elapsed = now - m_rateTime[d];
    m_rateTime[d] = now;
    // Two measurements at the same instant give no rate.
    if (elapsed <= 0.0)
        return 0.0f;
    return static_cast<float>(advance / (elapsed * 4.0));
}

// Sets a new nominal rate and forgets the drift measured at the old one. CorrectDrift tunes the
// device directly instead of calling this, since that would move the nominal rate along with each
// correction.
HRESULT CDaxMixerEngine::SetForwardFrequency(int deck, int hz)
{
    const int d = Deck(deck);
    m_forwardFrequency[d] = hz;
    m_nominalFrequency[d] = hz;
    m_driftMeasured[d] = 0;
    ResetDriftTrack(d, Now());
    return m_device != nullptr ? m_device->SetForwardFrequency(d, hz) : S_OK;
}

int CDaxMixerEngine::GetForwardWriteBlock(int deck) const
{
    return m_device != nullptr ? m_device->GetForwardWriteCursor(deck) / CDaxDirectSound::kBlockBytes : 0;
}

// The 0 also stands for a position, block or frequency when there is no device, so callers cannot
// tell it from a real zero.
#define TENVO_FORWARD(call) (m_device != nullptr ? m_device->call : 0)

HRESULT CDaxMixerEngine::SetDirection(int deck, int forward) { return TENVO_FORWARD(SetDirection(deck, forward)); }
void CDaxMixerEngine::ReleaseDeck(int deck)
{
    if (m_device != nullptr)
        m_device->ReleaseDeck(deck);
}
HRESULT CDaxMixerEngine::CreateDeckBuffers(int deck, int rate, bool notify)
{
    return TENVO_FORWARD(CreateDeckBuffers(deck, rate, notify));
}
HRESULT CDaxMixerEngine::CreateLoopBuffer(int deck, int rate, int bytes, bool notify)
{
    return TENVO_FORWARD(CreateLoopBuffer(deck, rate, bytes, notify));
}
HRESULT CDaxMixerEngine::StartLoopAt(int deck, int offset) { return TENVO_FORWARD(StartLoopAt(deck, offset)); }
HRESULT CDaxMixerEngine::CloseLoopBuffer(int deck) { return TENVO_FORWARD(CloseLoopBuffer(deck)); }
int CDaxMixerEngine::GetForwardPlayPosition(int deck) const { return TENVO_FORWARD(GetForwardPlayPosition(deck)); }
// Rounds down to the block being played, so a position inside a block gives that block's number.
int CDaxMixerEngine::GetForwardPlayBlock(int deck) const
{
    return GetForwardPlayPosition(deck) / CDaxDirectSound::kBlockBytes;
}
int CDaxMixerEngine::GetReversePlayPosition(int deck) const { return TENVO_FORWARD(GetReversePlayPosition(deck)); }
int CDaxMixerEngine::GetReversePlayBlock(int deck) const
{
    return GetReversePlayPosition(deck) / CDaxDirectSound::kBlockBytes;
}
int CDaxMixerEngine::GetForwardWriteCursor(int deck) const { return TENVO_FORWARD(GetForwardWriteCursor(deck)); }
int CDaxMixerEngine::GetReverseWriteCursor(int deck) const { return TENVO_FORWARD(GetReverseWriteCursor(deck)); }
int CDaxMixerEngine::GetLoopPlayPosition(int deck) const { return TENVO_FORWARD(GetLoopPlayPosition(deck)); }
// Asks the device rather than m_forwardFrequency, so the answer need not equal the nominal rate
// after a re-tune.
int CDaxMixerEngine::GetForwardFrequency(int deck) const { return TENVO_FORWARD(GetForwardFrequency(deck)); }
bool CDaxMixerEngine::IsForwardPlaying(int deck) const
{
    return m_device != nullptr && m_device->IsForwardPlaying(deck);
}
HRESULT CDaxMixerEngine::PlayForward(int deck) { return TENVO_FORWARD(PlayForward(deck)); }
HRESULT CDaxMixerEngine::PlayReverse(int deck) { return TENVO_FORWARD(PlayReverse(deck)); }
HRESULT CDaxMixerEngine::StopDeck(int deck) { return TENVO_FORWARD(StopDeck(deck)); }
HRESULT CDaxMixerEngine::FadeOutReverse(int deck) { return TENVO_FORWARD(FadeOutReverse(deck)); }
HRESULT CDaxMixerEngine::WriteForwardBlock(int deck, const std::int16_t* block, int deckReversed)
{
    return TENVO_FORWARD(WriteForwardBlock(deck, block, deckReversed));
}
HRESULT CDaxMixerEngine::WriteReverseBlock(int deck, const std::int16_t* block, int deckReversed)
{
    return TENVO_FORWARD(WriteReverseBlock(deck, block, deckReversed));
}
HRESULT CDaxMixerEngine::Set3DListenerPosition(float x, float y) { return TENVO_FORWARD(Set3DListenerPosition(x, y)); }
// Unlike the forward setter, this leaves the drift state alone, as only the forward buffer is
// tracked.
HRESULT CDaxMixerEngine::SetReverseFrequency(int deck, int hz) { return TENVO_FORWARD(SetReverseFrequency(deck, hz)); }
HRESULT CDaxMixerEngine::SetReverseBlockPosition(int deck, int block)
{
    return TENVO_FORWARD(SetReversePosition(deck, block * CDaxDirectSound::kBlockBytes));
}
// Takes a block number and converts it to bytes. The drift track is not reset, so a move made here
// shows up in CorrectDrift as a step unless the target moves with it.
HRESULT CDaxMixerEngine::SetForwardPosition(int deck, int block)
{
    return TENVO_FORWARD(SetForwardPosition(deck, block * CDaxDirectSound::kBlockBytes));
}
HRESULT CDaxMixerEngine::SetPan(int deck, float pan) { return TENVO_FORWARD(SetPan(deck, pan)); }
HRESULT CDaxMixerEngine::SetBandGain(int deck, int band, float level)
{
    return TENVO_FORWARD(SetBandGain(deck, band, level));
}
HRESULT CDaxMixerEngine::SetBandCount(int deck, int count) { return TENVO_FORWARD(SetBandCount(deck, count)); }
HRESULT CDaxMixerEngine::SetEffectChain(int deck, std::uint8_t on) { return TENVO_FORWARD(SetEffectChain(deck, on)); }
HRESULT CDaxMixerEngine::SetEffect(int deck, const std::string& name) { return TENVO_FORWARD(SetEffect(deck, name)); }
HRESULT CDaxMixerEngine::SetEffectParameter(int deck, int n, float value)
{
    return TENVO_FORWARD(SetEffectParameter(deck, n, value));
}

#undef TENVO_FORWARD
