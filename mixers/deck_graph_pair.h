#pragma once
// The two decks' sound on two graphs of a mixer window: per deck its
// spectrum as bars or its scope, scaled by one of the window's slides, in
// one joined graph (both decks on the first) or in two side by side. The
// captions of the three buttons are the state: "Bars" / "Scope" per deck,
// "1" (joined) or "2" on the split button. Not a window: the main mixer and
// the headphones mixer each hold one and give it their controls.

#include "platform/controls/ni_controls.h"
#include "ui/layout.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CDaxDeckGraphPair {
public:
    static constexpr int kSpectrumSize = 25;
    static constexpr int kScopeRows = 3;
    static constexpr int kScopePoints = 100;

    CDaxDeckGraphPair();

    // buttons: deck A type, split, deck B type.
    void Init(CNiGraph* const graphs[2], CNiSlide* const gainSlides[2], CNiButton* const buttons[3],
              CDaxLayout* layout);
    void SetColors(CNiColor a, CNiColor b);
    CNiColor Color(int deck) const { return m_colour[deck == 1 ? 1 : 0]; }

    // The type button's caption of deck 0 or 1; empty for other numbers.
    std::string GetGraphTypeText(int deck) const;
    // 1 joined, 2 split, 0 when the split caption is neither.
    int GetNumGraphs() const;

    void SetGraphType(int deck, const std::string& text);
    void SetNumGraphs(int graphsGroup, int n, int typeGroup, const LayoutRect& windowRect);
    void SetDeckEnabled(int deck, bool on);
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_allEnabled != 0; }
    bool IsDeckEnabled(int deck) const { return m_deckEnabled[deck == 1 ? 1 : 0] != 0; }
    // (0, 1): integer graph data; (1, 0): doubles; anything else nothing.
    void SetNumberType(int doubles, int ints);
    void SetAxisRange(int deck, double lo, double hi);

    // Entry b + 1 of spectrum holds band b; n bands (at most 24).
    void PlotDeck(int deck, int n, std::span<const double> spectrum);
    void PlotDeckInts(int deck, int n, std::span<const std::int32_t> spectrum);
    // Scope rows (3 of 100 points), scaled by the gain and plotted one per row.
    void StoreDoubles(int deck, const std::vector<std::vector<double>>& scope);
    void StoreInts(int deck, const std::vector<std::vector<std::int32_t>>& scope);

    const std::vector<double>& SpectrumCopy(int deck) const { return m_spectrum[deck == 1 ? 1 : 0]; }

private:
    bool Joined() const;
    double Gain(int deck) const;

    std::uint8_t m_allEnabled = 1;
    std::uint8_t m_deckEnabled[2] = {1, 1};
    CNiGraph* m_graph[2] = {nullptr, nullptr};
    CNiColor m_colour[2] = {CNiColor(255, 255, 255), CNiColor(255, 255, 255)};
    std::vector<double> m_spectrum[2];
    std::vector<std::int32_t> m_intSpectrum[2];
    std::vector<std::vector<double>> m_scope[2];
    std::vector<std::vector<std::int32_t>> m_intScope[2];
    // Rows of the integer scope as doubles, for the plot.
    std::vector<std::vector<double>> m_plotRows;
    std::vector<double> m_plotRow;
    CNiSlide* m_gain[2] = {nullptr, nullptr};
    CNiButton* m_type[2] = {nullptr, nullptr};
    CNiButton* m_split = nullptr;
    CNiPicture m_barsPicture, m_scopePicture, m_twoPicture, m_onePicture;
    CDaxLayout* m_layout = nullptr;
};
