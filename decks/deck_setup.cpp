// The deck window's layout and tool tips, from the deck layout table.

#include "decks/deck.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/default_placement.h"
#include "decks/deck_layout.h"
#include "platform/window/screen_metrics.h"

#include <QWidget>

namespace {

constexpr int kPlatterComponent = 57;

// The client area of a deck window at its default place on this screen.
platform::Rect DefaultClientArea(int deck, bool frame)
{
    const int w = platform::GetSystemMetrics(platform::SM_CXFULLSCREEN);
    const int h = platform::GetSystemMetrics(platform::SM_CYFULLSCREEN);
    const WindowRect r = DefaultWindowRect(131, deck, g_smallScreen.load() != 0, w, h, h);
    int width = r.right - r.left, height = r.bottom - r.top;
    if (frame) {
        width -= 2 * platform::GetSystemMetrics(platform::SM_CXFRAME);
        height -= 2 * platform::GetSystemMetrics(platform::SM_CYFRAME) +
                  platform::GetSystemMetrics(platform::SM_CYSMSIZE);
    }
    return platform::Rect{0, 0, std::max(1, width), std::max(1, height)};
}

} // namespace

int CDaxDeck::DeckClientWidth() const { return DefaultClientArea(deckIndex, m_frameShown).width; }
int CDaxDeck::DeckClientHeight() const { return DefaultClientArea(deckIndex, m_frameShown).height; }

platform::Control* CDaxDeck::LayoutControl(int component)
{
    const DeckLayoutComponent& row = DeckLayoutTable()[static_cast<std::size_t>(component)];
    if (component == kPlatterComponent && m_platter.Knob())
        return m_platter.Knob();
    return m_controls->ById(row.controlId);
}

void CDaxDeck::SetUpLayout()
{
    for (const DeckLayoutComponent& row : DeckLayoutTable()) {
        platform::Control* control = m_controls->ById(row.controlId);
        if (!control)
            continue;
        const std::string tip = row.ShortName(deckIndex);
        if (!tip.empty())
            m_toolTips.AddTool(*control, tip);
        if (row.invisible)
            control->SetVisible(false);
    }
    // Both platter views are the one platter component.
    m_toolTips.AddTool(m_controls->knob2D, DeckLayoutTable()[kPlatterComponent].ShortName(deckIndex));
    Relayout();
}

void CDaxDeck::Relayout()
{
    int width = DeckClientWidth(), height = DeckClientHeight();
    if (const QWidget* view = View()) {
        width = view->width();
        height = view->height();
    }
    const auto& table = DeckLayoutTable();
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        platform::Control* control = LayoutControl(i);
        if (!control)
            continue;
        const DeckPixelRect r = DeckComponentRect(i, width, height);
        control->MoveWindow(r.x, r.y, r.width, r.height);
        if (const int size = DeckComponentFontSize(i, height))
            control->SetFontSize(size);
    }
    // The knob that is not the platter takes no room.
    CNiKnob& other = m_platter.Knob() == &m_controls->knob2D ? m_controls->knob3D : m_controls->knob2D;
    other.MoveWindow(0, 0, 0, 0);
}

void CDaxDeck::RelayoutPlatter() { Relayout(); }
