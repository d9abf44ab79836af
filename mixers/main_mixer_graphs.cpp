// The main mixer's graphs and meters: the update the graphs-and-meters
// thread asks for, the deck meter switches and the light bars.

#include "mixers/main_mixer.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "engine/direct_sound.h"
#include "mixers/graph_3d.h"
#include "mixers/headphones_mixer.h"
#include "mixers/mixer_meters.h"
#include "ui/graph_setup.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Draws the decks' graphs and level lights on the thread that also refills the audio, so drawing
// gives way whenever refills are at risk. NoteRefillTime records each refill and, after a late
// one, sets a time before which OnAppUpdateGraphsAndMeters drops its updates. An update that goes
// ahead finds the block each playing deck is sounding and passes it to the text, plot, 3D and
// light helpers. The switch methods set the flags that gate those helpers and recolour the
// controls. ConnectMeterControls must run before the first update, because it sizes the scratch
// rows the plots copy into.
const CNiColor kGrey(128, 128, 128);
const CNiColor kBlack(0, 0, 0);

} // namespace

// Compares the gap since this deck's last refill with kLateRefillSeconds, once as it happened and
// once without the wait. With a limit L, a gap of 1.5 L of which 0.8 L was waiting would have been
// 0.7 L, so the graphs are deferred; with only 0.2 L of waiting it is still 1.3 L, and nothing is
// deferred.
void CDaxMainMixer::NoteRefillTime(int deck, double now, double waited)
{
    // The old time is read before it is overwritten, and the new one is stored even when the
    // method returns early, so the next refill has something to compare with.
    const double last = m_lastRefillTime[deck];
    m_lastRefillTime[deck] = now;
    // The first refill after a start or a pause has no one before it.
    if (last < 0.0 || now - last > 1.0)
        return;
    // Late only for its wait here: had this thread taken the notification
    // when it came, the refill would have been in time.
    const double notified = now - std::max(0.0, waited);
    if (now - last > kLateRefillSeconds && notified - last <= kLateRefillSeconds)
        m_graphsResumeAt = now + kGraphsDeferSeconds;
}

// Takes the nearer deadline of the decks still being refilled. A deck last refilled 10 ms ago
// leaves the late limit less 10 ms. The result is negative once a deadline has passed, until the
// deck counts as stopped.
double CDaxMainMixer::RefillSlackMs() const
{
    // A deck not refilled for this long has stopped or paused: it waits for nothing.
    constexpr double kStoppedSeconds = 0.5;
    const double now = Now();
    double slack = std::numeric_limits<double>::infinity();
    for (const double last : m_lastRefillTime)
        if (last >= 0.0 && now - last < kStoppedSeconds)
            slack = std::min(slack, 1000.0 * (last + kLateRefillSeconds - now));
    return slack;
}

void CDaxMainMixer::Set3DGraph(CDax3DGraph* graph)
{
    // The callback given below holds a raw pointer to this mixer, so a graph being replaced is
    // detached first and cannot go on asking it for slack.
    if (m_graph3D && m_graph3D != graph)
        m_graph3D->graph.SetDrawSlack(nullptr);
    m_graph3D = graph;
    // The software renderer draws on this thread for longer than a block at
    // times: a draw waits until it fits before the next refill is late.
    if (m_graph3D)
        m_graph3D->graph.SetDrawSlack([this] { return RefillSlackMs(); });
}

// Returns -1 for a dropped update and 0 otherwise, even when no deck had anything new to draw.
platform::LRESULT CDaxMainMixer::OnAppUpdateGraphsAndMeters(platform::WPARAM, platform::LPARAM)
{
    // Overloaded (the heartbeats wait), or the refills came late just now:
    // the drawing waits, the refills go first.
    if (g_uiOverloaded.load() != 0 || Now() < m_graphsResumeAt) {
        ++m_graphUpdatesDropped;
        return -1;
    }
    bool drew = false;
    // Both decks' surfaces go to the 3D graph in the same update, so that
    // the renderer draws once for both.
    const double now = Now();
    // The second test covers a clock that has gone back, as it may after SetClock; without it the
    // surface would stay still until the clock caught up. The decision is taken once, before the
    // loop, so both decks share it.
    const bool redraw3D = now - m_last3DRedraw >= m_3dRedrawInterval || now < m_last3DRedraw;
    bool redrew3D = false;
    for (int d = 0; d < 2; ++d) {
        CDaxDeck* deck = m_deckWindows[d];
        if (!deck || g_deckPlaying[d].load() != 1 || g_deckMetersOff[d].load() != 0)
            continue;
        // A playing deck that is short of data ends the whole update, not just its own part, since
        // drawing the other deck would hold this same thread.
        if (g_deckOutputLow[d].load() != 0 || g_deckDiscBufferLow[d].load() != 0) {
            ++m_graphUpdatesDropped;
            return -1;
        }
        const int blockBytes = CDaxDirectSound::kBlockBytes;
        // Play positions are in bytes, and dividing gives the output slot. In reverse the slots
        // count from the other end: a position in slot 0 gives kOutputSlots - 1, one in the last
        // slot gives 0.
        const int block = deck->IsReverse() ? kOutputSlots - 1 - m_main->GetReversePlayPosition(d) / blockBytes
                                            : m_main->GetForwardPlayPosition(d) / blockBytes;
        // Updates may come faster than blocks are played; a block already drawn is not drawn
        // again.
        if (block == m_lastGraphBlock[d])
            continue;
        m_lastGraphBlock[d] = block;
        deck->UpdateGraphs(block);
        UpdateRmsText(d, block);
        if (m_mainGraphsOn)
            PlotMainGraphs(d);
        if (m_phones && showPhones.Value() && m_phones->IsGraphEnabled())
            PlotPhonesGraph(d);
        if (m_graph3D && show3DGraph.Value()) {
            Feed3DGraph(d, redraw3D);
            redrew3D = redrew3D || redraw3D;
        }
        if (m_deckLightsOn)
            UpdateRmsMeter(d, block);
        if (m_beatLightsOn)
            UpdateBeatLed(d);
        drew = true;
    }
    // The time moves on only when a surface was really redrawn, so an update with no new block
    // does not use up the interval.
    if (redrew3D)
        m_last3DRedraw = now;
    // The frame rate counts updates that drew at least one deck; the meter is read before Reset
    // starts it afresh.
    if (drew) {
        ++m_graphRedraws;
        m_frameRateValue = m_frameRate.Measure();
        m_frameRate.Reset();
        if (m_graph3D && show3DGraph.Value())
            m_graph3D->SetFramesPerSecond(m_frameRateValue);
    }
    return 0;
}

void CDaxMainMixer::UpdateRmsText(int deck, int block)
{
    const double v = m_deckWindows[deck]->GetMeanRmsLevel(block);
    rmsText[deck].SetStateTextA(m_rmsText.Push(v));
}

void CDaxMainMixer::UpdateRmsMeter(int deck, int block)
{
    const double v = m_deckWindows[deck]->GetMeanRmsLevel(block);
    m_rmsBars[deck].SetLevel(static_cast<float>(mixer_meters::RmsLightLevel(v)));
}

// One level drives both the colour of the beat light and the length of the bar; a negative ratio
// counts as 0.
void CDaxMainMixer::UpdateBeatLed(int deck)
{
    CDaxDeck* d = m_deckWindows[deck];
    const double level = std::max(0.0, d->GraphRangeRatio());
    beatLight[deck].SetOffColor(mixer_meters::BeatLightColour(d->GetColor1(), d->GetColor2(), level));
    m_beatBars[deck].SetLevel(static_cast<float>(level));
}

// Fills both the double and the integer rows, so callers may pick either. std::copy does not grow
// its target: the rows must already have their full length, and kScopeRows must not exceed the
// three rows held.
void CDaxMainMixer::CopyScope(int deck)
{
    const CDaxDeckGraphs& g = m_deckWindows[deck]->Graphs();
    for (int r = 0; r < CDaxDeckGraphPair::kScopeRows; ++r) {
        std::copy(std::begin(g.MonoScope()[r]), std::end(g.MonoScope()[r]), m_scopeCopy[r].begin());
        std::copy(std::begin(g.MonoScopeInt()[r]), std::end(g.MonoScopeInt()[r]), m_scopeCopyInt[r].begin());
    }
}

// The type button's caption chooses the plot, and a caption other than Bars or Scope draws
// nothing. With the split button at 2 the graph pair gets the data; otherwise everything goes onto
// the first graph.
void CDaxMainMixer::PlotMainGraphs(int deck)
{
    const CDaxDeck* d = m_deckWindows[deck];
    const CDaxDeckGraphs& g = d->Graphs();
    const int n = std::clamp<int>(d->GetPlotBandCount(), 0, CDaxDeckGraphPair::kSpectrumSize - 1);
    const bool ints = g_graphNumberType.load() != 0;
    const std::string& type = graphType[deck].Caption();
    const bool split = splitButton.Caption() == "2";
    if (type == "Bars") {
        m_graphPair.SetAxisRange(deck, 0.0, n);
        if (split) {
            if (ints)
                m_graphPair.PlotDeckInts(deck, n, std::span<const std::int32_t>(g.MonoDisplayInt(), 25));
            else
                m_graphPair.PlotDeck(deck, n, std::span<const double>(g.MonoDisplay(), 25));
        } else {
            if (ints)
                m_plotRow.assign(g.MonoDisplayInt(), g.MonoDisplayInt() + 25);
            else
                m_plotRow.assign(g.MonoDisplay(), g.MonoDisplay() + 25);
            // Both decks share the first graph here: deck 0 draws plot 1 and deck 1 plot 2.
            graphs[0].Plot(deck + 1).PlotY(m_plotRow);
        }
    } else if (type == "Scope") {
        m_graphPair.SetAxisRange(deck, 0.0, 99.0);
        CopyScope(deck);
        if (split) {
            if (ints)
                m_graphPair.StoreInts(deck, m_scopeCopyInt);
            else
                m_graphPair.StoreDoubles(deck, m_scopeCopy);
        } else {
            for (int r = 0; r < CDaxDeckGraphPair::kScopeRows; ++r) {
                if (ints)
                    m_plotRow.assign(m_scopeCopyInt[r].begin(), m_scopeCopyInt[r].end());
                else
                    m_plotRow.assign(m_scopeCopy[r].begin(), m_scopeCopy[r].end());
                // Row 0 goes to plot 1, row 1 to plot 2 and so on, whichever deck it is.
                graphs[0].Plot(r + 1).PlotY(m_plotRow);
            }
        }
    }
}

// Needs the headphones mixer to exist, which the caller has checked.
void CDaxMainMixer::PlotPhonesGraph(int deck)
{
    CDaxDeckGraphPair& pair = m_phones->GraphPair();
    const int graphsShown = pair.GetNumGraphs();
    // A single graph has one type for both decks, two graphs have one each, and with any other
    // count nothing is plotted.
    const std::string type = graphsShown == 1 ? pair.GetGraphTypeText(0) : graphsShown == 2 ? pair.GetGraphTypeText(deck)
                                                                                           : std::string();
    const CDaxDeck* d = m_deckWindows[deck];
    const CDaxDeckGraphs& g = d->Graphs();
    const int n = d->GetPlotBandCount();
    const bool ints = g_graphNumberType.load() != 0;
    if (type == "Bars") {
        if (ints)
            pair.PlotDeckInts(deck, n, std::span<const std::int32_t>(g.MonoDisplayInt(), 25));
        else
            pair.PlotDeck(deck, n, std::span<const double>(g.MonoDisplay(), 25));
    } else if (type == "Scope") {
        CopyScope(deck);
        if (ints)
            pair.StoreInts(deck, m_scopeCopyInt);
        else
            pair.StoreDoubles(deck, m_scopeCopy);
    }
}

// The bands start at element 1 of the display row, so with n = 10 elements 1 to 10 are taken. The
// caller has checked that the 3D graph exists.
void CDaxMainMixer::Feed3DGraph(int deck, bool redraw)
{
    const CDaxDeck* d = m_deckWindows[deck];
    const int n = std::clamp<int>(d->GetPlotBandCount(), 0, CDax3DGraph::kMaxBands);
    // The history takes every update; the surface, which the software
    // renderer draws on this thread for longer than a block, is redrawn at a
    // bounded rate so that the refills in between keep their time.
    m_graph3D->UpdateHistory(deck, d->Graphs().MonoDisplay() + 1, n);
    if (!redraw)
        return;
    m_graph3D->Redraw(deck);
    ++m_3dRedraws;
}

// ---------------------------------------------------------------- switches

void CDaxMainMixer::SetMetersButton(int deck, bool on)
{
    if (deck == 0 || deck == 1)
        metersButton[deck].SetValue(on);
}

// True only while both decks play and both switches are on, so the answer can change without a
// switch being touched.
bool CDaxMainMixer::AreBothDeckMetersOn() const
{
    return g_deckPlaying[0].load() == 1 && g_deckPlaying[1].load() == 1 && metersButton[0].Value() &&
           metersButton[1].Value();
}

// Does not set the button itself: the live flag and the 3D plot mode at the end read the buttons,
// not the argument, so the button must already hold its new value.
void CDaxMainMixer::SetDeckMetersEnabled(int deck, bool on, bool save)
{
    if (deck != 0 && deck != 1)
        return;
    CNiButton& button = metersButton[deck];
    CDaxDeck* d = m_deckWindows[deck];
    if (on) {
        button.SetFaceColors(DeckColor2(deck));
        button.SetOnTextColor(DeckColor2(deck));
        m_graphPair.SetDeckEnabled(deck, true);
        if (d)
            d->ShowGraphs(true);
        if (m_phones)
            m_phones->GraphPair().SetDeckEnabled(deck, true);
        SetBeatMeterLeds(true);
        SetDeckColorLeds(true);
        // No block has the number -1, so the next update draws even if the deck still stands in
        // the block drawn last.
        m_lastGraphBlock[deck] = -1;
        platform::SendMessage(g_hRootDlg, WM_APP_GRAPHS_THREAD, 1, 0);
    } else {
        // Both decks are cleared, because the light switches below also act on both.
        for (int k = 0; k < 2; ++k) {
            ResetDeckMeters(k);
            if (m_phones)
                m_phones->ClearDeckGraph(k);
        }
        m_graphPair.SetDeckEnabled(deck, false);
        if (d)
            d->ShowGraphs(false);
        if (m_phones)
            m_phones->GraphPair().SetDeckEnabled(deck, false);
        SetBeatMeterLeds(false);
        SetDeckColorLeds(false);
        button.SetFaceColors(kBlack);
        button.SetOffTextColor(DeckColor1(deck));
        platform::SendMessage(g_hRootDlg, WM_APP_GRAPHS_THREAD, 0, 0);
    }
    // Governs the meters setting alone; SetBeatMeterLeds has stored the beat lights' state by now
    // in either case.
    if (save)
        CDaxSettings().SetMetersEnabled(deck, on);
    g_bothDecksLive = AreBothDeckMetersOn() ? 1 : 0;
    if (m_graph3D)
        m_graph3D->SetPlotMode(metersButton[0].Value() || metersButton[1].Value());
}

void CDaxMainMixer::ApplyStoredMeterSettings()
{
    CDaxSettings settings;
    for (int d = 0; d < 2; ++d)
        SetMetersButton(d, settings.GetMetersEnabled(d));
    SetBeatMeterLeds(settings.GetBeatLEDsEnabledState());
    SetGraphEnabled(settings.GetMainMixerGraphEnabledState());
}

// Switches the level lights of both decks. Unlike the beat lights, this state is not stored.
void CDaxMainMixer::SetDeckColorLeds(bool on)
{
    m_deckLightsOn = on ? 1 : 0;
    for (int d = 0; d < 2; ++d) {
        if (on) {
            m_rmsBars[d].ApplyColours();
            rmsText[d].SetOffColor(DeckColor1(d));
            rmsText[d].SetOffTextColor(DeckColor2(d));
        } else {
            m_rmsBars[d].Reset();
            // Text and background in the same grey hide the number, which UpdateRmsText goes on
            // setting while the lights are off.
            rmsText[d].SetOffColor(kGrey);
            rmsText[d].SetOffTextColor(kGrey);
        }
    }
}

void CDaxMainMixer::SetBeatMeterLeds(bool on)
{
    // With the flag cleared, UpdateBeatLed is no longer called by the updates and cannot paint
    // over the grey set below.
    m_beatLightsOn = on ? 1 : 0;
    for (int d = 0; d < 2; ++d) {
        if (on) {
            m_beatBars[d].ApplyColours();
            beatLight[d].SetOffColor(DeckColor1(d));
        } else {
            m_beatBars[d].Reset();
            beatLight[d].SetOffColor(kGrey);
        }
    }
    CDaxSettings().SetBeatLEDsEnabledState(on);
}

// Gates the main mixer's own plots only; the headphones and 3D graphs are still fed.
void CDaxMainMixer::SetGraphEnabled(bool on)
{
    m_mainGraphsOn = on ? 1 : 0;
    m_graphPair.SetEnabled(on);
    CDaxSettings().SetMainMixerGraphEnabledState(on);
}

void CDaxMainMixer::ConnectMeterControls()
{
    for (int d = 0; d < 2; ++d) {
        metersButton[d].ValueChanged.Connect([this, d](bool on) { SetDeckMetersEnabled(d, on, true); });
        // A right click on a light of either deck toggles the lights of both. The flag is read at
        // the click, not when the handler is connected.
        for (CNiButton& light : beatLights[d])
            light.MouseUp.Connect([this](int button, int, int, int) {
                if (button == platform::kMouseRight)
                    SetBeatMeterLeds(!m_beatLightsOn);
            });
        for (CNiButton& light : rmsLights[d])
            light.MouseUp.Connect([this](int button, int, int, int) {
                if (button == platform::kMouseRight)
                    SetDeckColorLeds(!m_deckLightsOn);
            });
        rmsText[d].MouseUp.Connect([this](int button, int, int, int) {
            if (button == platform::kMouseRight)
                SetDeckColorLeds(!m_deckLightsOn);
        });
        graphs[d].MouseUp.Connect([this](int button, int, int, int) {
            if (button == platform::kMouseRight)
                SetGraphEnabled(!m_mainGraphsOn);
        });
        const int id = graphs[d].Id();
        // Posted rather than sent, so the root dialog handles it after the control has finished
        // with its double click.
        graphs[d].DblClick.Connect([id] { platform::PostMessage(g_hRootDlg, WM_APP_GRAPH_DBLCLICK, kDialogId, id); });
    }
    for (auto& row : m_scopeCopy)
        row.assign(CDaxDeckGraphPair::kScopePoints, 0.0);
    for (auto& row : m_scopeCopyInt)
        row.assign(CDaxDeckGraphPair::kScopePoints, 0);
    // Scope rows are the longest the plots assign, so with this room m_plotRow need not allocate
    // during an update.
    m_plotRow.reserve(CDaxDeckGraphPair::kScopePoints);
}
