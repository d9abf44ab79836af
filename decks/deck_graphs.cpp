/*
 * Runs the graphs, peak meters, range markers and beat cursors of one deck window. UpdateGraphs is
 * the data path: it takes an output slot, moves the meters and markers, passes the slot through
 * m_feed and plots the result as scope traces or bars. Connect ties the controls to handlers,
 * which mostly call the setters that change the controls and store the setting. The captions of
 * the type, channel and beat mode buttons are themselves the state that the update reads, and
 * m_deck.plotBandCount is shared by both paths. While the deck's meters-off flag is set, updates
 * and the on/off switches return early.
 */
#include "decks/deck_graphs.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "ui/graph_setup.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace deck_meters;

namespace {

// Marks controls that are switched off, and the third scope band button when there are only two
// bands.
const CNiColor kGrey(128, 128, 128);
// The first trace wears this colour while it shows the sum, and kFirstTraceColour again
// afterwards.
const CNiColor kSumColour(255, 255, 255);
const CNiColor kFirstTraceColour(252, 156, 19);
// Indexed like the five band buttons. 2, 3 and 6 apply at once; 12 and 24 go through
// RequestPlotBandCount.
constexpr int kBandChoices[5] = {2, 3, 6, 12, 24};
constexpr platform::UINT kGraphTypeDelayMs = 300;
constexpr platform::UINT kPlotBandsDelayMs = 750;
constexpr platform::UINT kBeatFindPeriodMs = 100;
// Sent as the first parameter of the double-click message, beside the id of the control.
constexpr int kDeckDialog = 131;

} // namespace

// ShowGraphs writes this flag; it is read afresh on each call.
bool CDaxDeckGraphs::MetersOff() const { return g_deckMetersOff[m_deck.deckIndex].load() != 0; }
// Only the value 1 counts as playing; another value makes the feed refuse the slot.
bool CDaxDeckGraphs::Playing() const { return g_deckPlaying[m_deck.deckIndex].load() == 1; }

// ---------------------------------------------------------------- set-up

void CDaxDeckGraphs::Connect()
{
    // The handlers capture this object's pointer, so it must live as long as the controls can
    // raise their events.
    CDaxDeckControls& c = m_deck.GetControls();
    // down and up drop the three other event arguments and copy the handler into the connection,
    // which outlasts this function.
    const auto down = [](platform::Control& control, auto f) {
        control.MouseDown.Connect([f](int button, int, int, int) { f(button); });
    };
    const auto up = [](platform::Control& control, auto f) {
        control.MouseUp.Connect([f](int button, int, int, int) { f(button); });
    };
    down(c.graphType, [this](int b) { OnGraphTypeMouseDown(b); });
    down(c.graphChannels, [this](int b) { OnGraphChannelsMouseDown(b); });
    for (int i = 0; i < 5; ++i)
        down(c.bands[i], [this, i](int b) { OnBandsMouseDown(i, b); });
    for (int i = 0; i < 3; ++i)
        c.scopeBands[i].ValueChanged.Connect([this, i](bool on) { OnScopeBandValueChanged(i, on); });
    // Only changes reported with index 1 are stored as the gain.
    c.scopeGain.ValueChanged.Connect([this](int index, double) {
        if (index == 1)
            OnScopeGainValueChanged();
    });
    up(c.scopeGain, [this](int b) { OnScopeGainMouseUp(b); });
    c.sumScope.ValueChanged.Connect([this](bool on) { OnSumScopeValueChanged(on); });
    for (CNiGraph* g : {&c.graphA, &c.graphB}) {
        up(*g, [this](int b) { OnGraphMouseUp(b); });
        // Captured by value, because g points to the other graph on the next turn of the loop.
        const int id = g->Id();
        g->DblClick.Connect([this, id] { OnGraphDblClick(id); });
    }
    c.graphA.CursorChange.Connect([this](int cursor) { OnGraphCursorChange(cursor); });
    c.graphRange.ValueChanged.Connect([this](int pointer, double) { OnGraphRangeValueChanged(pointer); });
    up(c.graphRange, [this](int b) { OnGraphRangeMouseUp(b); });
    for (platform::Control* meter : std::initializer_list<platform::Control*>{&c.leftPeakMeter, &c.rightPeakMeter,
                                                                             &c.peakValue})
        up(*meter, [this](int b) { OnPeakMeterMouseUp(b); });
    c.leftPeakMeter.DblClick.Connect([this] { OnGraphDblClick(DeckControlId::kLeftPeakMeter); });
    c.rightPeakMeter.DblClick.Connect([this] { OnGraphDblClick(DeckControlId::kRightPeakMeter); });
    c.beatLedBand.ValueChanged.Connect([this](int index, double) {
        if (index == 1)
            OnBeatLedBandValueChanged();
    });
    down(c.beatFindMode, [this](int b) { OnBeatFindModeMouseDown(b); });
}

void CDaxDeckGraphs::SetUp()
{
    CDaxDeckControls& c = m_deck.GetControls();
    m_plotVisible = true;
    m_graphRangeEnabled = true;
    m_peak[0] = m_peak[1] = PeakMeter{};
    // Forgets the last slot, so the first one that arrives is drawn.
    m_feed.Clear();
    // Graph A's two level cursors are horizontal lines on the level axis.
    for (int i = 1; i <= 2; ++i) {
        CNiCursor& cursor = c.graphA.Cursor(i);
        cursor.SetStyle(CNiCursor::Style::Y);
        cursor.SetColor(i == 1 ? m_deck.deckColour1 : m_deck.deckColour2);
        // The cursors start at the full span of the level axis, the same span that manual beat
        // mode restores.
        cursor.SetPosition(0.0, i == 1 ? 0.0 : kLevelAxisTop);
    }
    // Beat cursors are used on graph A only.
    c.graphB.Cursor(1).SetVisible(false);
    c.graphB.Cursor(2).SetVisible(false);
    c.graphRange.Pointer(3).SetValue(c.graphRange.GetAxis().GetMinimum());
    c.graphRange.Pointer(4).SetValue(c.graphRange.GetAxis().GetMinimum());
    c.graphRange.Pointer(4).SetColor(m_deck.deckColour2);
    for (CNiGraph* g : {&c.graphA, &c.graphB})
        ConfigureSpectrumGraph(*g, 1, &m_deck.deckColour1);
    // Graph B stays hidden until SetGraphChannelCount is given 2.
    c.graphB.SetVisible(false);
    // The level axis as the graph number type has it (no labels on doubles).
    const bool floats = g_graphNumberType.load() == 0;
    SetGraphNumberType(floats, !floats);
    LayoutDeckGraph();
}

void CDaxDeckGraphs::ApplyStoredSettings()
{
    // Each value goes through the normal setter, so controls and members follow as if the user had
    // chosen it. The last three calls do nothing while the meters are off. A stored band count of
    // 12 or 24 is only completed when the band timer fires.
    CDaxSettings s;
    const int d = m_deck.deckIndex;
    SetGraphType(s.GetDeckGraphType(d));
    SetGraphChannelCount(s.GetDeckGraphNumChannels(d));
    SetPlotBandCount(s.GetNumBandsInPlot(d));
    for (int b = 0; b < 3; ++b)
        SetScopeBandButton(b, s.GetScopeBandOnState(d, b));
    SetScopeGain(s.GetDeckScopeGainSettingName(d));
    SetBeatFindMode(s.GetDeckBeatFindMode(d));
    SetBeatLedBand(s.GetBeatLEDBandIndex(d));
    SetGraphRangeEnabled(s.GetDeckGraphRangeEnabled(d), false);
    SetPeakPowerMeterEnabled(s.GetDeckPeakPowerMeterEnabled(d), false);
    // Comes after the type and channel setters, because both run LayoutDeckGraph, which could show
    // again the cursors that a hidden plot has to keep hidden.
    SetPlotVisible(s.GetDeckGraphEnabled(d), false);
}

// ---------------------------------------------------------------- the update

void CDaxDeckGraphs::UpdateGraphs(std::int32_t slot)
{
    // The slot indexes the deck's peak and graph arrays below, so one outside 0 to kOutputSlots -
    // 1 must stop here.
    if (MetersOff() || slot < 0 || slot >= kOutputSlots)
        return;
    UpdatePeakMeters(slot);
    // Runs before the new slot is fed in, so the markers show the band levels of the slot taken
    // before.
    UpdateLevelMarkers();
    UpdateGraphData(slot);
}

void CDaxDeckGraphs::UpdatePeakMeters(std::int32_t slot)
{
    if (!m_peakMeterEnabled)
        return;
    CDaxDeckControls& c = m_deck.GetControls();
    CNiSlide* meters[2] = {&c.leftPeakMeter, &c.rightPeakMeter};
    const float peaks[2] = {m_deck.peakLeft[slot], m_deck.peakRight[slot]};
    for (int side = 0; side < 2; ++side) {
        CNiSlide& meter = *meters[side];
        PeakMeter& m = m_peak[side];
        // The mark is read back from the control, so a mark moved elsewhere, such as the reset to
        // 0 on switching off, is the one that carries on.
        m.mark = meter.Pointer(2).Value();
        UpdatePeakMeter(m, peaks[side], meter.GetAxis().GetMinimum(), meter.GetAxis().GetMaximum());
        meter.Pointer(1).SetValue(m.value);
        meter.Pointer(2).SetValue(m.mark);
    }
    // The label shows the held peak of the side with the higher mark. Marks of 0.4 left and 0.6
    // right pick the right side; equal marks pick the left.
    const bool right = c.leftPeakMeter.Pointer(2).Value() < c.rightPeakMeter.Pointer(2).Value();
    c.peakValue.SetStateTexts(PeakLabelText(m_peak[right ? 1 : 0].held));
}

void CDaxDeckGraphs::UpdateLevelMarkers()
{
    if (!m_graphRangeEnabled)
        return;
    // Keeps the loop inside the display even if the shared band count is out of range.
    const int n = std::clamp<int>(m_deck.plotBandCount, 0, kMaxBands);
    // The limits start crossed, so the first level pulls both in: levels 0.2, 0.7 and 0.5 on an
    // axis reaching above them give 0.2 and 0.7. With no bands they stay crossed.
    double lo = kLevelAxisTop, hi = 0.0;
    // Asks the feed rather than the global setting, because the display holds the number type of
    // the last slot taken.
    const bool ints = m_feed.NumberType() != 0;
    // Bands are entries 1 to n of the display; entry 0 is not a level to measure.
    for (int b = 1; b <= n; ++b) {
        const double v = ints ? static_cast<double>(MonoDisplayInt()[b]) : MonoDisplay()[b];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    CNiSlide& range = m_deck.GetControls().graphRange;
    const double low = range.GetAxis().GetMinimum(), high = range.GetAxis().GetMaximum();
    range.Pointer(3).SetValue(ForAxis(lo, low, high));
    range.Pointer(4).SetValue(ForAxis(hi, low, high));
}

void CDaxDeckGraphs::UpdateGraphData(std::int32_t slot)
{
    CDaxDeckControls& c = m_deck.GetControls();
    const CDaxDeck::SlotGraphData& data = m_deck.graphData[slot];
    const CDaxDeckGraphFeed::Slot in{data.traceDouble, data.traceInt, data.bandLevelDouble, data.bandLevelInt};
    const bool autoBeat = c.beatFindMode.Caption() == "Auto";
    CNiCursor& c1 = c.graphA.Cursor(1);
    CNiCursor& c2 = c.graphA.Cursor(2);
    // The user or the beat timer may have moved the cursors since the last slot, so the feed
    // starts from where they stand now.
    m_feed.cursor1 = c1.Y();
    m_feed.cursor2 = c2.Y();
    const int numberType = g_graphNumberType.load() == 0 ? 0 : 1;
    // False means the deck is not playing or the slot was already taken, and nothing is drawn
    // again.
    if (!m_feed.Update(slot, Playing(), numberType, m_deck.plotBandCount, in, autoBeat, c.beatLedBand.Value()))
        return;
    // Only automatic mode writes the cursors back; otherwise they stay where the user put them.
    if (autoBeat) {
        c1.SetY(m_feed.cursor1);
        c2.SetY(m_feed.cursor2);
    }
    // Checked after the feed has run, so the band display and the beat level stay current while
    // the plot is hidden.
    if (!m_plotVisible)
        return;
    const bool two = c.graphChannels.Caption() == "2";
    const std::string& type = c.graphType.Caption();
    if (type == "Scope") {
        if (!two) {
            numberType == 0 ? PlotScope(0, m_feed.MonoScope()) : PlotScope(0, m_feed.MonoScopeInt());
        } else {
            for (int side = 0; side < 2; ++side) {
                if (numberType == 0) {
                    // The deck stores traces as row, side, point, while PlotScope wants row,
                    // point. One side's rows are gathered here into a matrix of their own.
                    double m[kScopeRows][kScopePoints];
                    for (int r = 0; r < kScopeRows; ++r)
                        std::copy(std::begin(data.traceDouble[r][side]), std::end(data.traceDouble[r][side]), m[r]);
                    PlotScope(side, m);
                } else {
                    std::int32_t m[kScopeRows][kScopePoints];
                    for (int r = 0; r < kScopeRows; ++r)
                        std::copy(std::begin(data.traceInt[r][side]), std::end(data.traceInt[r][side]), m[r]);
                    PlotScope(side, m);
                }
            }
        }
        // Counts one per slot drawn, also when two graphs were plotted.
        ++m_drawCount;
    } else if (type == "Bars") {
        const CDaxBandDisplay& display = m_feed.Display();
        if (!two) {
            numberType == 0 ? PlotLevels(0, display.Display(kMono)) : PlotLevels(0, display.DisplayInt(kMono));
        } else {
            // With two channels graph A shows the left side and graph B the right.
            for (int side = 0; side < 2; ++side) {
                const Side s = side == 0 ? kLeft : kRight;
                numberType == 0 ? PlotLevels(side, display.Display(s)) : PlotLevels(side, display.DisplayInt(s));
            }
        }
        ++m_drawCount;
    }
}

void CDaxDeckGraphs::PlotTraces(int graph, int rows)
{
    CDaxDeckControls& c = m_deck.GetControls();
    CNiGraph& g = graph == 0 ? c.graphA : c.graphB;
    for (int r = 0; r < rows; ++r) {
        // Traces count from 0 and the graph's plots from 1, so row 0 goes to plot 1. Plots above
        // rows keep what they last showed.
        std::copy(std::begin(m_traces[r]), std::end(m_traces[r]), m_row.begin());
        g.Plot(r + 1).PlotY(m_row);
    }
}

void CDaxDeckGraphs::PlotScope(int graph, const double (&matrix)[kScopeRows][kScopePoints])
{
    CDaxDeckControls& c = m_deck.GetControls();
    const bool on[kScopeRows] = {c.scopeBands[0].Value(), c.scopeBands[1].Value(), c.scopeBands[2].Value()};
    // ScopeTraces fills m_traces and returns how many rows to draw. It runs first, being an
    // argument of PlotTraces, which then reads m_traces.
    PlotTraces(graph, ScopeTraces(matrix, ScopeBandCount(m_deck.plotBandCount), c.sumScope.Value(), on,
                                  c.scopeGain.Value(), m_traces));
}

void CDaxDeckGraphs::PlotScope(int graph, const std::int32_t (&matrix)[kScopeRows][kScopePoints])
{
    CDaxDeckControls& c = m_deck.GetControls();
    const bool on[kScopeRows] = {c.scopeBands[0].Value(), c.scopeBands[1].Value(), c.scopeBands[2].Value()};
    PlotTraces(graph, ScopeTraces(matrix, ScopeBandCount(m_deck.plotBandCount), c.sumScope.Value(), on,
                                  c.scopeGain.Value(), m_traces));
}

void CDaxDeckGraphs::PlotLevels(int graph, const double* vector)
{
    CDaxDeckControls& c = m_deck.GetControls();
    // vector must hold kDisplayEntries values whatever the band count; in Bars the X axis, set to
    // 0 to n, limits what is seen.
    std::copy(vector, vector + kDisplayEntries, m_bars.begin());
    (graph == 0 ? c.graphA : c.graphB).Plot(1).PlotY(m_bars);
}

void CDaxDeckGraphs::PlotLevels(int graph, const std::int32_t* vector)
{
    CDaxDeckControls& c = m_deck.GetControls();
    // The copy converts each integer to the element type of m_bars.
    std::copy(vector, vector + kDisplayEntries, m_bars.begin());
    (graph == 0 ? c.graphA : c.graphB).Plot(1).PlotY(m_bars);
}

void CDaxDeckGraphs::ResetGraphs()
{
    CDaxDeckControls& c = m_deck.GetControls();
    ClearGraphPlots(c.graphA);
    ClearGraphPlots(c.graphB);
    // Only the level pointers drop to the minimum; the peak marks of pointer 2 stay.
    for (CNiSlide* meter : {&c.leftPeakMeter, &c.rightPeakMeter})
        meter->Pointer(1).SetValue(meter->GetAxis().GetMinimum());
    c.peakValue.SetStateTexts("0.0");
    const double low = c.graphRange.GetAxis().GetMinimum();
    c.graphRange.Pointer(3).SetValue(low);
    c.graphRange.Pointer(4).SetValue(low);
}

double CDaxDeckGraphs::GraphRangeRatio() const
{
    CDaxDeckControls& c = m_deck.GetControls();
    // The selected band's level is set against the cursors on the graph itself, not the feed's
    // copies, so a cursor moved since the last slot counts at once.
    const double v = m_feed.BandLevel(c.beatLedBand.Value());
    return deck_meters::GraphRangeRatio(v, c.graphA.Cursor(1).Y(), c.graphA.Cursor(2).Y());
}

float CDaxDeckGraphs::GetMeanRmsLevel(std::int32_t slot) const
{
    // A slot outside the arrays reads as silence. Otherwise the two sides are averaged: 0.2 and
    // 0.4 give 0.3.
    if (slot < 0 || slot >= kOutputSlots)
        return 0.0f;
    return (m_deck.rmsLeft[slot] + m_deck.rmsRight[slot]) * 0.5f;
}

float CDaxDeckGraphs::GetMeanPeakLevel(std::int32_t slot) const
{
    // The same bounds rule as for the RMS level, applied to the peaks.
    if (slot < 0 || slot >= kOutputSlots)
        return 0.0f;
    return (m_deck.peakLeft[slot] + m_deck.peakRight[slot]) * 0.5f;
}

void CDaxDeckGraphs::SetGraphNumberType(bool floats, bool ints)
{
    CDaxDeckControls& c = m_deck.GetControls();
    // Exactly one flag must be set; with both or neither the axes stay as they are.
    for (CNiGraph* g : {&c.graphA, &c.graphB}) {
        if (floats && !ints)
            SetGraphYAxisLog(*g);
        else if (!floats && ints)
            SetGraphYAxisLinear(*g);
    }
}

double CDaxDeckGraphs::GetGraphRangePointer1() const
{
    // Pointers 1 and 2 are the limits of the shown level range, while 3 and 4 are the markers that
    // the update moves.
    return m_deck.GetControls().graphRange.Pointer(1).Value();
}
double CDaxDeckGraphs::GetGraphRangePointer2() const
{
    return m_deck.GetControls().graphRange.Pointer(2).Value();
}

// ---------------------------------------------------------------- type, channels, bands

void CDaxDeckGraphs::SetGraphType(const std::string& type)
{
    CDaxDeckControls& c = m_deck.GetControls();
    const bool scope = type == "Scope";
    if (scope || type == "Bars") {
        // The caption is changed first, because ApplyPlotBandCount and LayoutDeckGraph read the
        // type from it.
        c.graphType.SetStateTexts(type);
        for (platform::Control* control : std::initializer_list<platform::Control*>{
                 &c.scopeGain, &c.scopeTimeRange, &c.sumScope, &c.scopeBands[0], &c.scopeBands[1], &c.scopeBands[2]})
            m_deck.ShowLayoutControl(*control, scope);
        // The beat band selector belongs to the bars; the gain, time range, sum and band buttons
        // belong to the scope.
        m_deck.ShowLayoutControl(c.beatLedBand, !scope);
        for (CNiGraph* g : {&c.graphA, &c.graphB}) {
            if (scope)
                ConfigureScopeGraph(*g, m_deck.deckColour1);
            else
                ConfigureSpectrumGraph(*g, 1, &m_deck.deckColour1);
        }
        // The graphs must be configured before this, since it copies plot colours to the band
        // buttons. It skips its own relayout because one follows below.
        ApplyPlotBandCount(m_deck.plotBandCount, false);
        // The sum colour goes on after the plot colours have been copied to the band buttons.
        if (scope)
            SetSumScope(c.sumScope.Value());
        CDaxSettings().SetDeckGraphType(m_deck.deckIndex, type);
    }
    // An unknown type changes and stores nothing, but the layout is still refreshed.
    m_deck.Relayout();
    LayoutDeckGraph();
}

void CDaxDeckGraphs::LayoutDeckGraph()
{
    CDaxDeckControls& c = m_deck.GetControls();
    // The cursors bound the mono level of a band, so they are shown only for bars with one
    // channel.
    const bool shown = c.graphType.Caption() == "Bars" && c.graphChannels.Caption() == "1";
    c.graphA.Cursor(1).SetVisible(shown);
    c.graphA.Cursor(2).SetVisible(shown);
}

void CDaxDeckGraphs::SetGraphChannelCount(int n)
{
    CDaxDeckControls& c = m_deck.GetControls();
    // Other counts leave the buttons and the stored setting alone.
    if (n == 1 || n == 2) {
        c.graphChannels.SetStateTexts(n == 1 ? "1" : "2");
        // The selector picks a band of the mono display, so it is live with one channel only.
        c.beatLedBand.SetEnabled(n == 1);
        // The layout gives graph B its half of the graph group with two
        // channels; with one, graph A has the group alone.
        c.graphB.SetVisible(n == 2);
        CDaxSettings().SetDeckGraphNumChannels(m_deck.deckIndex, n);
    }
    LayoutDeckGraph();
    m_deck.Relayout();
}

void CDaxDeckGraphs::OnGraphChannelsMouseDown(int)
{
    // The button argument is ignored, so a press of either mouse button switches between 1 and 2.
    SetGraphChannelCount(m_deck.GetControls().graphChannels.Caption() == "1" ? 2 : 1);
}

void CDaxDeckGraphs::OnGraphTypeMouseDown(int button)
{
    if (button != platform::kMouseLeft)
        return;
    // The change itself waits for the timer, which then calls OnGraphTypeTimer.
    m_deck.OnForwardToMain(0);
    m_deck.SetTimer(DeckTimer::kGraphType, kGraphTypeDelayMs);
}

void CDaxDeckGraphs::OnGraphTypeTimer()
{
    // The timer would go on firing, switching the type back and forth, if it were not stopped
    // first.
    m_deck.KillTimer(DeckTimer::kGraphType);
    if (MetersOff())
        return;
    CDaxDeckControls& c = m_deck.GetControls();
    SetGraphType(c.graphType.Caption() == "Bars" ? "Scope" : "Bars");
    // Puts the range pointers' limits back on the Y axes after the graphs were configured afresh.
    // For a scope it only corrects the pointers and posts the message.
    OnGraphRangeValueChanged(1);
    if (m_deck.IsForeground())
        m_deck.OnForwardToMain(1);
}

void CDaxDeckGraphs::ApplyPlotBandCount(int n) { ApplyPlotBandCount(n, true); }

void CDaxDeckGraphs::ApplyPlotBandCount(int n, bool relayout)
{
    CDaxDeckControls& c = m_deck.GetControls();
    // A count of 1 becomes 2, and one above kMaxBands becomes kMaxBands. The shared count is then
    // set, which the next update passes to the feed.
    n = std::clamp(n, 2, kMaxBands);
    m_deck.plotBandCount = n;
    // The selector is a stacked component of n steps: values 1 .. n.
    c.beatLedBand.GetAxis().SetMinMax(1.0, static_cast<double>(n));
    // Bars get one X unit per band; 6 bands span 0 to 6.
    if (c.graphType.Caption() == "Bars") {
        for (CNiGraph* g : {&c.graphA, &c.graphB})
            g->XAxis().SetMinMax(0.0, static_cast<double>(n));
    } else if (c.graphType.Caption() == "Scope") {
        const int rows = ScopeBandCount(n);
        for (CNiGraph* g : {&c.graphA, &c.graphB}) {
            g->XAxis().SetMinMax(0.0, 100.0);
            Configure3DSpectrumGraph(*g, rows);
        }
        // Each button takes the colour of its trace in both states, so the graphs must be
        // configured before this loop.
        for (int b = 0; b < rows; ++b) {
            c.scopeBands[b].SetOffColor(c.graphA.Plot(b + 1).GetColor());
            c.scopeBands[b].SetOnColor(c.graphA.Plot(b + 1).GetColor());
        }
        if (n == 2)
            c.scopeBands[2].SetFaceColors(kGrey);
        // Hides the traces whose band button is off, now that the plots have been set up for the
        // new count.
        UpdateScopeBandPlots();
    }
    // The graph type's own change lays the window out once for both.
    if (relayout)
        m_deck.Relayout();
}

void CDaxDeckGraphs::RequestPlotBandCount(int n)
{
    // The shared count changes at once, so the next slot is already processed with it; the axes
    // and band buttons follow when the timer runs ApplyPlotBandCount.
    m_deck.plotBandCount = n;
    m_requestedBands = n;
    PostMessageUntilDone(m_deck.m_mainMixer, WM_APP_LATENCY_DISPLAY, static_cast<platform::WPARAM>(m_deck.deckIndex),
                         0);
    m_deck.SetTimer(DeckTimer::kPlotBands, kPlotBandsDelayMs);
}

void CDaxDeckGraphs::OnPlotBandsTimer()
{
    m_deck.KillTimer(DeckTimer::kPlotBands);
    // Uses the shared count and not the requested one, so a later choice wins: 24 followed by 6
    // within the delay applies 6 again here.
    ApplyPlotBandCount(m_deck.plotBandCount);
    m_deck.OnForwardToMain(1);
}

void CDaxDeckGraphs::OnBandsMouseDown(int which, int button)
{
    // which indexes both the buttons and kBandChoices, so it is checked before use.
    if (button != platform::kMouseLeft || which < 0 || which >= 5)
        return;
    CDaxDeckControls& c = m_deck.GetControls();
    // The five buttons act as one group, with only the chosen one on.
    for (int i = 0; i < 5; ++i)
        c.bands[i].SetValue(i == which);
    if (kBandChoices[which] <= 6)
        ApplyPlotBandCount(kBandChoices[which]);
    else
        RequestPlotBandCount(kBandChoices[which]);
}

void CDaxDeckGraphs::SetPlotBandCount(int n)
{
    // Counts without a button are ignored: 4 does nothing, while 12 is found at index 3.
    const int* it = std::find(std::begin(kBandChoices), std::end(kBandChoices), n);
    if (it == std::end(kBandChoices))
        return;
    // Acting as a left click keeps the buttons in step with the count.
    OnBandsMouseDown(static_cast<int>(it - std::begin(kBandChoices)), platform::kMouseLeft);
}

// ---------------------------------------------------------------- scope bands, gain, sum

void CDaxDeckGraphs::UpdateScopeBandPlots()
{
    CDaxDeckControls& c = m_deck.GetControls();
    for (CNiGraph* g : {&c.graphA, &c.graphB}) {
        // In sum mode the single trace is plot 1, shown whatever the band buttons say. The other
        // plots are left to SetSumScope.
        if (c.sumScope.Value()) {
            g->Plot(1).SetVisible(true);
            continue;
        }
        // Plot b belongs to button b - 1; a trace needs both its button and the plot switched on.
        for (int b = 1; b <= ScopeBandCount(m_deck.plotBandCount); ++b)
            g->Plot(b).SetVisible(c.scopeBands[b - 1].Value() && m_plotVisible);
    }
}

void CDaxDeckGraphs::SetSumScope(bool on)
{
    CDaxDeckControls& c = m_deck.GetControls();
    const int rows = ScopeBandCount(m_deck.plotBandCount);
    for (CNiGraph* g : {&c.graphA, &c.graphB}) {
        // The sum is drawn in plot 1, so that plot changes colour and the others are hidden. With
        // three rows, plots 2 and 3 go.
        g->Plot(1).SetColor(on ? kSumColour : kFirstTraceColour);
        for (int p = 2; p <= rows; ++p)
            g->Plot(p).SetVisible(!on);
    }
}

void CDaxDeckGraphs::OnScopeBandValueChanged(int band, bool on)
{
    // Stored before the plots are refreshed, which read the state from the buttons and not from
    // the argument.
    CDaxSettings().SetScopeBandOnState(m_deck.deckIndex, band, on);
    UpdateScopeBandPlots();
}

void CDaxDeckGraphs::SetScopeBandButton(int band, bool on)
{
    // A band outside 0 to 2 has no button and is ignored.
    if (band >= 0 && band < 3)
        m_deck.GetControls().scopeBands[band].SetValue(on);
}

void CDaxDeckGraphs::SetScopeGain(float gain)
{
    CNiSlide& slide = m_deck.GetControls().scopeGain;
    // The stored gain passes through ForAxis with the slide's own limits before it is set.
    slide.SetValue(ForAxis(gain, slide.GetAxis().GetMinimum(), slide.GetAxis().GetMaximum()));
}

void CDaxDeckGraphs::OnScopeGainValueChanged()
{
    CDaxSettings().SetDeckScopeGainSettingName(m_deck.deckIndex,
                                               static_cast<float>(m_deck.GetControls().scopeGain.Value()));
}

void CDaxDeckGraphs::OnScopeGainMouseUp(int button)
{
    // A right click is the shortcut back to a gain of 1.0.
    if (button == platform::kMouseRight)
        m_deck.GetControls().scopeGain.SetValue(1.0);
}

void CDaxDeckGraphs::OnSumScopeValueChanged(bool on) { SetSumScope(on); }

// ---------------------------------------------------------------- switches

void CDaxDeckGraphs::SetPlotVisible(bool on, bool keep)
{
    if (MetersOff())
        return;
    // keep leaves the user's choice and the stored setting untouched and changes only the
    // controls. ShowGraphs relies on this to hide the plot for a while and later restore it.
    if (!keep) {
        m_plotVisible = on;
        CDaxSettings().SetDeckGraphEnabled(m_deck.deckIndex, on);
    }
    CDaxDeckControls& c = m_deck.GetControls();
    ConfigureImageGraph(c.graphA, on);
    ConfigureImageGraph(c.graphB, on);
    c.graphChannels.SetPicturesVisible(on);
    c.graphType.SetPicturesVisible(on);
    if (on) {
        // Setting the type that is already in the caption configures the graphs again after
        // ConfigureImageGraph.
        SetGraphType(c.graphType.Caption());
        LayoutDeckGraph();
    } else {
        c.graphA.Cursor(1).SetVisible(false);
        c.graphA.Cursor(2).SetVisible(false);
    }
}

void CDaxDeckGraphs::OnGraphMouseUp(int button)
{
    // The current choice is flipped and stored, from either graph.
    if (button == platform::kMouseRight)
        SetPlotVisible(!m_plotVisible, false);
}

void CDaxDeckGraphs::OnGraphDblClick(int id)
{
    // Graphs and peak meters share this message; id tells the main mixer which control was
    // clicked.
    platform::PostMessage(m_deck.m_mainMixer, WM_APP_GRAPH_DBLCLICK, kDeckDialog, id);
}

void CDaxDeckGraphs::SetGraphRangeEnabled(bool on, bool keep)
{
    if (MetersOff())
        return;
    // Without keep the choice is remembered and stored; m_graphRangeEnabled then also stops
    // UpdateLevelMarkers.
    if (!keep) {
        m_graphRangeEnabled = on;
        CDaxSettings().SetDeckGraphRangeEnabled(m_deck.deckIndex, on);
    }
    CNiSlide& range = m_deck.GetControls().graphRange;
    if (on) {
        range.Pointer(4).SetColor(m_deck.deckColour2);
    } else {
        // Grey and parked at the minimum, the markers no longer show a level. Pointers 1 and 2
        // keep working.
        range.Pointer(4).SetColor(kGrey);
        range.Pointer(3).SetValue(range.GetAxis().GetMinimum());
        range.Pointer(4).SetValue(range.GetAxis().GetMinimum());
    }
}

void CDaxDeckGraphs::OnGraphRangeMouseUp(int button)
{
    if (button == platform::kMouseRight)
        SetGraphRangeEnabled(!m_graphRangeEnabled, false);
}

void CDaxDeckGraphs::OnGraphRangeValueChanged(int pointer)
{
    // The correction below moves a pointer, which comes back here.
    if ((pointer != 1 && pointer != 2) || m_rangeBusy)
        return;
    m_rangeBusy = true;
    CDaxDeckControls& c = m_deck.GetControls();
    CNiSlide& range = c.graphRange;
    double p1 = range.Pointer(1).Value(), p2 = range.Pointer(2).Value();
    // The correction gets the pointer that moved and works on p1 and p2, which are written back
    // only if it changed them. The axes below then use the corrected pair.
    if (CorrectRangePointers(pointer, p1, p2, range.GetAxis().GetMinimum(), range.GetAxis().GetMaximum())) {
        range.Pointer(1).SetValue(p1);
        range.Pointer(2).SetValue(p2);
    }
    // The pointers are levels, so they scale the Y axis of the bars and leave a scope alone.
    if (c.graphType.Caption() == "Bars")
        for (CNiGraph* g : {&c.graphA, &c.graphB})
            g->YAxis().SetMinMax(p1, p2);
    platform::PostMessage(m_deck.m_mainMixer, WM_APP_DECK_GRAPH_CURSOR, static_cast<platform::WPARAM>(m_deck.deckIndex),
                          pointer);
    m_rangeBusy = false;
}

void CDaxDeckGraphs::SetPeakPowerMeterEnabled(bool on, bool keep)
{
    if (MetersOff())
        return;
    // As with the other switches, keep changes the look but not the remembered choice.
    if (!keep) {
        m_peakMeterEnabled = on;
        CDaxSettings().SetDeckPeakPowerMeterEnabled(m_deck.deckIndex, on);
    }
    CDaxDeckControls& c = m_deck.GetControls();
    for (CNiSlide* meter : {&c.leftPeakMeter, &c.rightPeakMeter}) {
        if (on) {
            meter->SetFillColor(m_deck.deckColour1);
            meter->Pointer(1).SetColor(m_deck.deckColour2);
        } else {
            meter->SetFillColor(kGrey);
            meter->Pointer(1).SetValue(meter->GetAxis().GetMinimum());
            // UpdatePeakMeters reads its mark from pointer 2, so clearing it here lets the meter
            // start from 0 when it is switched on again.
            meter->Pointer(2).SetValue(0.0);
        }
    }
    if (on) {
        c.peakValue.SetStateTexts("0.0");
        c.peakValue.SetFaceColors(m_deck.deckColour1);
        c.peakValue.SetTextColors(m_deck.deckColour2);
    } else {
        m_peak[0].mark = m_peak[1].mark = 0.0;
        c.peakValue.SetStateTexts("");
        c.peakValue.SetFaceColors(kGrey);
    }
}

void CDaxDeckGraphs::OnPeakMeterMouseUp(int button)
{
    if (button == platform::kMouseRight)
        SetPeakPowerMeterEnabled(!m_peakMeterEnabled, false);
}

void CDaxDeckGraphs::ShowGraphs(bool on)
{
    if (on) {
        // The flag is cleared before the setters run, because they return at once while it is set.
        platform::InterlockedExchange(g_deckMetersOff[m_deck.deckIndex], 0);
        if (m_plotVisible) {
            // Removes the plots and levels left from before the graphs were hidden.
            ResetGraphs();
            SetPlotVisible(true, true);
        } else {
            SetPlotVisible(false, true);
        }
        // keep is true throughout, so m_plotVisible and m_peakMeterEnabled still hold the user's
        // choices and decide what comes back.
        SetPeakPowerMeterEnabled(m_peakMeterEnabled, true);
    } else {
        SetPlotVisible(false, true);
        SetPeakPowerMeterEnabled(false, true);
        // Set last: were it set first, the two calls above would do nothing and the graphs would
        // stay on show.
        platform::InterlockedExchange(g_deckMetersOff[m_deck.deckIndex], 1);
    }
}

// ---------------------------------------------------------------- beat finding

void CDaxDeckGraphs::SetBeatLedBand(int band) { m_deck.GetControls().beatLedBand.SetValue(band); }

void CDaxDeckGraphs::OnBeatLedBandValueChanged()
{
    const double v = m_deck.GetControls().beatLedBand.Value();
    // Converting an infinite or undefined value to an integer has no defined result, so band 1 is
    // stored instead. A value of 3.7 is stored as 3.
    CDaxSettings().SetBeatLEDBandIndex(m_deck.deckIndex, std::isfinite(v) ? static_cast<std::int32_t>(v) : 1);
}

void CDaxDeckGraphs::SetBeatFindMode(const std::string& mode)
{
    CDaxDeckControls& c = m_deck.GetControls();
    if (mode == "Auto") {
        // The timer runs for as long as the mode is Auto and calls OnBeatFindTimer every 100 ms.
        m_deck.SetTimer(DeckTimer::kBeatFind, kBeatFindPeriodMs);
    } else if (mode == "Man") {
        m_deck.KillTimer(DeckTimer::kBeatFind);
        // Manual mode starts with the cursors at the full level span, whatever automatic mode had
        // narrowed them to.
        c.graphA.Cursor(1).SetY(0.0);
        c.graphA.Cursor(2).SetY(kLevelAxisTop);
    } else {
        // An unknown mode leaves the caption, the timer and the stored setting as they were.
        return;
    }
    c.beatFindMode.SetStateTexts(mode);
    CDaxSettings().SetDeckBeatFindMode(m_deck.deckIndex, mode);
}

void CDaxDeckGraphs::OnBeatFindModeMouseDown(int button)
{
    // A caption other than Man switches to Man.
    if (button == platform::kMouseLeft)
        SetBeatFindMode(m_deck.GetControls().beatFindMode.Caption() == "Man" ? "Auto" : "Man");
}

void CDaxDeckGraphs::OnBeatFindTimer()
{
    CNiGraph& graph = m_deck.GetControls().graphA;
    double c1 = graph.Cursor(1).Y(), c2 = graph.Cursor(2).Y();
    // Works against the feed, which widens the cursors to take in the beat band's level with each
    // new slot in Auto. Both cursors are read and written back on each tick.
    PullBeatCursors(c1, c2);
    graph.Cursor(1).SetY(c1);
    graph.Cursor(2).SetY(c2);
}

void CDaxDeckGraphs::OnGraphCursorChange(int cursor)
{
    // Setting the cursor below can raise the same event; the busy flag ends that inner call.
    if (m_cursorBusy || (cursor != 1 && cursor != 2))
        return;
    m_cursorBusy = true;
    CNiGraph& graph = m_deck.GetControls().graphA;
    double c1 = graph.Cursor(1).Y(), c2 = graph.Cursor(2).Y();
    KeepCursorOrder(cursor, c1, c2);
    // Only the cursor that moved is corrected; the other stays where it was.
    graph.Cursor(cursor).SetY(cursor == 1 ? c1 : c2);
    m_cursorBusy = false;
}
