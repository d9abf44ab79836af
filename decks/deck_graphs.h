#pragma once
// The deck's graphs, peak meters and beat light level: the controls around
// graphs A and B (type, channels, plot and scope bands, gain, sum, graph
// range, beat finding) and the per-slot update the main mixer asks for. The
// per-slot data are the deck's fields, filled by its per-block source; the
// window-free steps are CDaxDeckGraphFeed and deck_meters.

#include "decks/deck_graph_feed.h"
#include "decks/deck_meters.h"

#include <cstdint>
#include <string>
#include <vector>

class CDaxDeck;

class CDaxDeckGraphs {
public:
    explicit CDaxDeckGraphs(CDaxDeck& deck) : m_deck(deck) {}
    CDaxDeckGraphs(const CDaxDeckGraphs&) = delete;
    CDaxDeckGraphs& operator=(const CDaxDeckGraphs&) = delete;

    // The event sink of the graph controls, and their state after set-up.
    void Connect();
    void SetUp();

    // ---- the main mixer's graphs-and-meters update ----
    void UpdateGraphs(std::int32_t slot);
    void ResetGraphs();
    void SetGraphNumberType(bool floats, bool ints);
    double GetGraphRangePointer1() const;
    double GetGraphRangePointer2() const;
    double GraphRangeRatio() const;
    float GetMeanRmsLevel(std::int32_t slot) const;
    float GetMeanPeakLevel(std::int32_t slot) const;
    // The mono display band vector (25 entries, entry 0 empty) and the mono
    // scope matrix, as the last update left them.
    const double* MonoDisplay() const { return m_feed.Display().Display(deck_meters::kMono); }
    const std::int32_t* MonoDisplayInt() const { return m_feed.Display().DisplayInt(deck_meters::kMono); }
    const double (&MonoScope() const)[deck_meters::kScopeRows][deck_meters::kScopePoints] { return m_feed.MonoScope(); }
    const std::int32_t (&MonoScopeInt() const)[deck_meters::kScopeRows][deck_meters::kScopePoints]
    {
        return m_feed.MonoScopeInt();
    }
    // Graph draws since the deck was made (a test sees what was drawn).
    long DrawCount() const { return m_drawCount; }

    // ---- stored settings and switches ----
    void SetGraphType(const std::string& type);
    void SetGraphChannelCount(int n);
    void SetPlotBandCount(int n);
    void ApplyPlotBandCount(int n);
    void RequestPlotBandCount(int n);
    void SetScopeBandButton(int band, bool on);
    // A stored gain outside the slide's axis (or not a number) is clamped.
    void SetScopeGain(float gain);
    void SetGraphRangeEnabled(bool on, bool keep);
    void SetPlotVisible(bool on, bool keep);
    void SetPeakPowerMeterEnabled(bool on, bool keep);
    void ShowGraphs(bool on);
    void SetBeatLedBand(int band);
    void SetBeatFindMode(const std::string& mode);
    // Applies the stored graph settings in the stored-settings order.
    void ApplyStoredSettings();

    // ---- timers ----
    void OnGraphTypeTimer();
    void OnPlotBandsTimer();
    void OnBeatFindTimer();

    // ---- event handlers ----
    void OnGraphTypeMouseDown(int button);
    void OnGraphChannelsMouseDown(int button);
    void OnBandsMouseDown(int which, int button);
    void OnScopeBandValueChanged(int band, bool on);
    void OnScopeGainValueChanged();
    void OnScopeGainMouseUp(int button);
    void OnSumScopeValueChanged(bool on);
    void OnGraphMouseUp(int button);
    void OnGraphDblClick(int id);
    void OnGraphRangeValueChanged(int pointer);
    void OnGraphRangeMouseUp(int button);
    void OnPeakMeterMouseUp(int button);
    void OnBeatLedBandValueChanged();
    void OnBeatFindModeMouseDown(int button);
    void OnGraphCursorChange(int cursor);

    bool PlotVisible() const { return m_plotVisible; }
    bool GraphRangeEnabled() const { return m_graphRangeEnabled; }
    bool PeakMeterEnabled() const { return m_peakMeterEnabled; }
    float PeakHoldLevel(int side) const { return m_peak[side == 1 ? 1 : 0].held; }

private:
    bool MetersOff() const;
    bool Playing() const;
    void UpdatePeakMeters(std::int32_t slot);
    void UpdateLevelMarkers();
    void UpdateGraphData(std::int32_t slot);
    void UpdateScopeBandPlots();
    void ApplyPlotBandCount(int n, bool relayout);
    void SetSumScope(bool on);
    void LayoutDeckGraph();
    void PlotScope(int graph, const double (&matrix)[deck_meters::kScopeRows][deck_meters::kScopePoints]);
    void PlotScope(int graph, const std::int32_t (&matrix)[deck_meters::kScopeRows][deck_meters::kScopePoints]);
    void PlotLevels(int graph, const double* vector);
    void PlotLevels(int graph, const std::int32_t* vector);
    void PlotTraces(int graph, int rows);

    CDaxDeck& m_deck;
    CDaxDeckGraphFeed m_feed;
    deck_meters::PeakMeter m_peak[2];
    bool m_plotVisible = true;
    bool m_graphRangeEnabled = true;
    bool m_peakMeterEnabled = true;
    bool m_rangeBusy = false;
    bool m_cursorBusy = false;
    int m_requestedBands = 0;
    long m_drawCount = 0;
    // Scratch for plotting, sized once.
    double m_traces[deck_meters::kScopeRows][deck_meters::kScopePoints] = {};
    std::vector<double> m_row = std::vector<double>(deck_meters::kScopePoints);
    std::vector<double> m_bars = std::vector<double>(deck_meters::kDisplayEntries);
};
