/*
 * Drives two deck graphs that show either bars or a scope, drawn separately or with both decks'
 * bars joined on the first graph. Init must hand over the controls first; until then the methods
 * mostly fall through their null checks. The button captions are the state: they hold the graph
 * type and the graph count, and the plotting code reads the count back on each call. The enable
 * flags of the pair and of each deck are kept apart, so a deck that is off stays off when the pair
 * comes back on. Incoming data is copied into buffers per deck before it is plotted.
 */
#include "mixers/deck_graph_pair.h"

#include "ui/graph_setup.h"

#include <algorithm>
#include <cmath>

CDaxDeckGraphPair::CDaxDeckGraphPair()
{
    for (int d = 0; d < 2; ++d) {
        m_spectrum[d].assign(kSpectrumSize, 0.0);
        m_intSpectrum[d].assign(kSpectrumSize, 0);
        m_scope[d].assign(kScopeRows, std::vector<double>(kScopePoints, 0.0));
        m_intScope[d].assign(kScopeRows, std::vector<std::int32_t>(kScopePoints, 0));
    }
    m_plotRow.reserve(kSpectrumSize);
}

void CDaxDeckGraphPair::Init(CNiGraph* const graphs[2], CNiSlide* const gainSlides[2], CNiButton* const buttons[3],
                             CDaxLayout* layout)
{
    for (int d = 0; d < 2; ++d) {
        m_graph[d] = graphs[d];
        m_gain[d] = gainSlides[d];
    }
    m_type[0] = buttons[0];
    m_split = buttons[1];
    m_type[1] = buttons[2];
    m_layout = layout;
    // The pictures are taken from the buttons here, before SetGraphType and SetNumGraphs set a
    // single picture on them. Deck 0's type button supplies the pictures for both decks.
    if (m_type[0]) {
        m_barsPicture = m_type[0]->StateImageB();
        m_scopePicture = m_type[0]->StateImageA();
    }
    if (m_split) {
        m_twoPicture = m_split->StateImageB();
        m_onePicture = m_split->StateImageA();
    }
}

void CDaxDeckGraphPair::SetColors(CNiColor a, CNiColor b)
{
    m_colour[0] = a;
    m_colour[1] = b;
}

std::string CDaxDeckGraphPair::GetGraphTypeText(int deck) const
{
    if ((deck != 0 && deck != 1) || !m_type[deck])
        return std::string();
    return m_type[deck]->Caption();
}

// The split button's caption is the only record of the count; 0 means there is no button or it has
// another caption.
int CDaxDeckGraphPair::GetNumGraphs() const
{
    if (!m_split)
        return 0;
    if (m_split->Caption() == "1")
        return 1;
    if (m_split->Caption() == "2")
        return 2;
    return 0;
}

// A count of 0 also counts as joined.
bool CDaxDeckGraphPair::Joined() const { return GetNumGraphs() != 2; }

// Without a slide the data passes unscaled. The deck is not checked here, so callers must have
// limited it to 0 or 1.
double CDaxDeckGraphPair::Gain(int deck) const { return m_gain[deck] ? m_gain[deck]->Value() : 1.0; }

void CDaxDeckGraphPair::SetGraphType(int deck, const std::string& text)
{
    if ((deck != 0 && deck != 1) || !m_type[deck] || !m_graph[deck])
        return;
    CNiButton& button = *m_type[deck];
    if (text == "Scope") {
        button.SetStateTexts("Scope");
        button.SetStateImages(m_scopePicture);
        ConfigureScopeGraph(*m_graph[deck], m_colour[deck]);
    } else if (text == "Bars") {
        button.SetStateTexts("Bars");
        button.SetStateImages(m_barsPicture);
        // With two graphs a deck's graph gets one plot in its own colour; otherwise it gets two,
        // one per deck. The split caption must therefore be current before this runs.
        if (GetNumGraphs() == 2)
            ConfigureSpectrumGraph(*m_graph[deck], 1, &m_colour[deck]);
        else
            ConfigureSpectrumGraph(*m_graph[deck], 2, m_colour);
    }
}

void CDaxDeckGraphPair::SetNumGraphs(int graphsGroup, int n, int typeGroup, const LayoutRect& windowRect)
{
    if ((n == 1 || n == 2) && m_split) {
        m_split->SetStateTexts(n == 1 ? "1" : "2");
        m_split->SetStateImages(n == 1 ? m_onePicture : m_twoPicture);
        if (m_layout) {
            m_layout->SplitGroup(graphsGroup, n);
            // The type group is split into one part more than the graphs: n = 1 gives 2 parts, n =
            // 2 gives 3.
            m_layout->SplitGroup(typeGroup, n + 1);
        }
    }
    // Reapplying each deck's state makes SetGraphType set up the bars again for the new count.
    // This runs even when n is rejected.
    for (int d = 0; d < 2; ++d)
        SetDeckEnabled(d, m_deckEnabled[d] != 0);
    if (m_layout)
        m_layout->RepositionAll(windowRect);
}

void CDaxDeckGraphPair::SetDeckEnabled(int deck, bool on)
{
    if (deck != 0 && deck != 1)
        return;
    // The flag is kept even when the controls are missing, as SetEnabled and SetNumGraphs read it
    // later.
    m_deckEnabled[deck] = on ? 1 : 0;
    if (!m_graph[deck] || !m_type[deck])
        return;
    if (!on) {
        ConfigureImageGraph(*m_graph[deck], false);
        m_type[deck]->SetEnabled(false);
        m_type[deck]->SetPicturesVisible(false);
        return;
    }
    // A deck that is on still shows as disabled while the whole pair is off.
    ConfigureImageGraph(*m_graph[deck], m_allEnabled != 0);
    m_type[deck]->SetEnabled(m_allEnabled != 0);
    m_type[deck]->SetPicturesVisible(m_allEnabled != 0);
    if (m_allEnabled)
        SetGraphType(deck, m_type[deck]->Caption());
}

void CDaxDeckGraphPair::SetEnabled(bool on)
{
    // Must be set before the loop, because SetDeckEnabled reads it.
    m_allEnabled = on ? 1 : 0;
    for (int d = 0; d < 2; ++d) {
        if (m_graph[d])
            ConfigureImageGraph(*m_graph[d], on);
        if (m_type[d]) {
            m_type[d]->SetEnabled(on);
            m_type[d]->SetPicturesVisible(on);
        }
        // Comes last so that a deck switched off on its own is disabled again after the lines
        // above enabled it.
        SetDeckEnabled(d, m_deckEnabled[d] != 0);
    }
    if (m_split) {
        m_split->SetEnabled(on);
        m_split->SetPicturesVisible(on);
    }
}

void CDaxDeckGraphPair::SetNumberType(int doubles, int ints)
{
    // Only the pairs 0/1 (linear axis) and 1/0 (logarithmic axis) act; any other combination
    // leaves the axes alone.
    for (CNiGraph* g : m_graph) {
        if (!g)
            continue;
        if (doubles == 0 && ints == 1)
            SetGraphYAxisLinear(*g);
        else if (doubles == 1 && ints == 0)
            SetGraphYAxisLog(*g);
    }
}

void CDaxDeckGraphPair::SetAxisRange(int deck, double lo, double hi)
{
    if ((deck != 0 && deck != 1) || !m_graph[deck])
        return;
    CNiAxis& axis = m_graph[deck]->XAxis();
    // The axis is touched only when a limit really changes.
    if (axis.GetMinimum() != lo || axis.GetMaximum() != hi)
        axis.SetMinMax(lo, hi);
}

void CDaxDeckGraphPair::PlotDeck(int deck, int n, std::span<const double> spectrum)
{
    if (deck != 0 && deck != 1)
        return;
    CNiGraph* graph = m_graph[deck];
    // Graph 0 is needed for either deck, since joined bars are drawn there.
    if (!graph || !m_graph[0])
        return;
    // Keeps n a valid index into both the spectrum and the copy: 100 elements limit it to 99.
    n = std::clamp(n, 0, std::min(kSpectrumSize - 1, static_cast<int>(spectrum.size()) - 1));
    const double gain = Gain(deck);
    if (graph->XAxis().GetMaximum() != n)
        graph->XAxis().SetMinMax(0.0, n);
    std::vector<double>& copy = m_spectrum[deck];
    // Element 0 is skipped and keeps its initial zero. Elements above n keep older values, beyond
    // the axis end set above.
    for (int i = 1; i <= n; ++i)
        copy[static_cast<std::size_t>(i)] = gain * spectrum[static_cast<std::size_t>(i)];
    // Plots count from 1: when joined, deck 0 draws plot 1 and deck 1 plot 2 of the first graph.
    if (GetNumGraphs() == 2)
        graph->Plot(1).PlotY(copy);
    else
        m_graph[0]->Plot(deck + 1).PlotY(copy);
}

void CDaxDeckGraphPair::PlotDeckInts(int deck, int n, std::span<const std::int32_t> spectrum)
{
    if (deck != 0 && deck != 1)
        return;
    CNiGraph* graph = m_graph[deck];
    if (!graph || !m_graph[0])
        return;
    n = std::clamp(n, 0, std::min(kSpectrumSize - 1, static_cast<int>(spectrum.size()) - 1));
    // The slide runs 0..1: the scaled element never leaves the 32-bit range.
    const double gain = std::clamp(Gain(deck), 0.0, 1.0);
    if (graph->XAxis().GetMaximum() != n)
        graph->XAxis().SetMinMax(0.0, n);
    std::vector<std::int32_t>& copy = m_intSpectrum[deck];
    // Truncation goes toward zero: gain 0.5 turns 7 into 3 and -7 into -3.
    for (int i = 1; i <= n; ++i)
        copy[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(std::trunc(gain * spectrum[static_cast<std::size_t>(i)]));
    // This buffer serves both decks, so it is refilled on every call and holds nothing between
    // calls.
    m_plotRow.assign(copy.begin(), copy.end());
    if (GetNumGraphs() == 2)
        graph->Plot(1).PlotY(m_plotRow);
    else
        m_graph[0]->Plot(deck + 1).PlotY(m_plotRow);
}

void CDaxDeckGraphPair::StoreDoubles(int deck, const std::vector<std::vector<double>>& scope)
{
    if (deck != 0 && deck != 1)
        return;
    const double gain = Gain(deck);
    std::vector<std::vector<double>>& copy = m_scope[deck];
    // The copy takes the shape of the input, row by row, so rows may differ in length.
    copy.resize(scope.size());
    for (std::size_t r = 0; r < scope.size(); ++r) {
        copy[r].resize(scope[r].size());
        for (std::size_t i = 0; i < scope[r].size(); ++i)
            copy[r][i] = gain * scope[r][i];
    }
    if (m_graph[deck])
        m_graph[deck]->PlotY(copy);
}

void CDaxDeckGraphPair::StoreInts(int deck, const std::vector<std::vector<std::int32_t>>& scope)
{
    if (deck != 0 && deck != 1)
        return;
    // The integers are kept and plotted as given, without the slide's gain that StoreDoubles
    // applies.
    m_intScope[deck] = scope;
    m_plotRows.resize(scope.size());
    for (std::size_t r = 0; r < scope.size(); ++r)
        m_plotRows[r].assign(scope[r].begin(), scope[r].end());
    if (m_graph[deck])
        m_graph[deck]->PlotY(m_plotRows);
}
