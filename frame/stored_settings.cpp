/*
 * Replays the stored settings into the windows through a table of callbacks. Each deck's rows run
 * first, with a settings object of their own, then the main mixer, the 3D graph, the headphones
 * and a closing configuration step. Numbers with a fixed range are clamped or snapped on the way,
 * while on/off and text values go on as stored. The beat lights' choice is read before the deck
 * rows and applied after them, because those rows switch the meters.
 */
#include "frame/stored_settings.h"

#include "core/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The arguments are evaluated before op is tested, so a setting passed here is read even when its
// operation is empty.
template <class F, class... A> void Call(const F& op, A&&... args)
{
    if (op)
        op(std::forward<A>(args)...);
}

// std::clamp needs low <= high, so the ends are sorted first: a range of {10, 0} clamps 12 to 10
// and -1 to 0.
double Clamp(double value, const StoredSettingsTargets::Range& range)
{
    // A range given the wrong way round still clamps.
    const double low = std::min(range.low, range.high), high = std::max(range.low, range.high);
    return std::clamp(value, low, high);
}

int ClampInt(std::int32_t value, int low, int high) { return std::clamp<std::int32_t>(value, low, high); }

// The equalizer's bands: 1 .. 12.
constexpr int kMaxEqBands = 12;

void ApplyDeckRows(const StoredSettingsTargets& t, int deck)
{
    // The meters are switched on ahead of the other rows and get their stored state in the last
    // one, so the rows between run with meters on.
    CDaxSettings s;
    Call(t.setDeckMetersEnabled, deck, true);
    // 0 audio CD, 1 file.
    Call(t.setDeckMode, deck, ClampInt(s.GetDeckMode(deck), 0, 1));
    Call(t.setBeatFindMode, deck, s.GetDeckBeatFindMode(deck));
    Call(t.setPlotVisible, deck, s.GetDeckGraphEnabled(deck));
    Call(t.setGraphChannelCount, deck, ClampInt(s.GetDeckGraphNumChannels(deck), 1, 2));
    Call(t.setGraphRangeEnabled, deck, s.GetDeckGraphRangeEnabled(deck));
    Call(t.setDeckGraphType, deck, s.GetDeckGraphType(deck));
    Call(t.setPeakPowerMeterEnabled, deck, s.GetDeckPeakPowerMeterEnabled(deck));
    for (int band = 0; band < 3; ++band)
        Call(t.setScopeBandButton, deck, band, s.GetScopeBandOnState(deck, band));
    Call(t.setScopeGain, deck, Clamp(s.GetDeckScopeGainSettingName(deck), t.scopeGain));
    Call(t.setTimeDisplayMode, deck, s.GetTimeDisplayMode(deck));
    Call(t.setTurntable2D3D, deck, s.GetTurntable2DOr3D(deck));
    Call(t.setTurntableMode, deck, s.GetTurntableMode(deck));
    Call(t.setEqBandCount, deck, ClampInt(s.GetNumBandsInEqualizer(deck), 1, kMaxEqBands));
    Call(t.setEqFilterType, deck, s.GetEqFilterType(deck));
    Call(t.setEqAntiClip, deck, s.GetEqClipProtectOnState(deck));
    Call(t.setEqOn, deck, s.GetEqOnState(deck));
    Call(t.setPlotBandCount, deck, NearestPlotBandCount(s.GetNumBandsInPlot(deck)));
    Call(t.setBeatLedBand, deck, Clamp(s.GetBeatLEDBandIndex(deck), t.beatLedBand));
    const bool meters = s.GetMetersEnabled(deck);
    Call(t.setMetersButton, deck, meters);
    Call(t.setDeckMetersEnabled, deck, meters);
}

} // namespace

// Keeps the first count with the smallest distance. 4 gives 3 (distance 1), and 9 lies 3 from both
// 6 and 12 and gives 6, since a later count must be strictly nearer to win. Values below 2 give 2,
// those above 24 give 24.
int NearestPlotBandCount(int bands)
{
    static constexpr int kCounts[] = {2, 3, 6, 12, 24};
    int best = kCounts[0];
    for (int c : kCounts)
        if (std::abs(c - bands) < std::abs(best - bands))
            best = c;
    return best;
}

void ApplyStoredSettingRows(const StoredSettingsTargets& t)
{
    // Read before anything else: switching the decks' meters stores the beat
    // lights' state as it goes, which would lose the user's choice.
    const bool beatLeds = CDaxSettings().GetBeatLEDsEnabledState();
    for (int deck = 0; deck < 2; ++deck)
        ApplyDeckRows(t, deck);

    CDaxSettings s;
    Call(t.setMainGraphEnabled, s.GetMainMixerGraphEnabledState());
    // A stored 0 shows one graph and a stored 5 shows two.
    Call(t.setMainNumGraphs, ClampInt(s.GetMainMixerNumGraphs(), 1, 2));
    for (int deck = 0; deck < 2; ++deck)
        Call(t.setMainGraphType, deck, s.GetMainMixerGraphType(deck));
    Call(t.setCurveSelector, Clamp(s.GetMainMixerXFaderCurveParameter(), t.curveSelector));
    Call(t.show3DImage, s.GetThreeDGraphEnabledState());
    Call(t.set3DSplitJoin, s.GetThreeDGraphJoinOrSplit());
    // The 3D graph always starts as the plot, whatever was stored.
    Call(t.set3DMode, std::string("3D Plot"));
    Call(t.setPhonesGraphEnabled, s.GetPhonesMixerGraphEnabledState());
    Call(t.setPhonesNumGraphs, ClampInt(s.GetPhonesMixerNumGraphs(), 1, 2));
    for (int deck = 0; deck < 2; ++deck)
        Call(t.setPhonesGraphType, deck, s.GetPhonesMixerGraphType(deck));
    Call(t.setBeatMeterLeds, beatLeds);
    Call(t.applyConfiguration);
}
