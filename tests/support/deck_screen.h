#pragma once
// Where a deck window's component lies on the screen, for whole-program tests
// that click it: the deck's layout table laid out for the window rectangle
// around the client area the window manager reports.

#include "decks/deck_layout.h"
#include "platform/window/screen_metrics.h"
#include "ui/layout.h"

#include <utility>

// The component's rectangle within the client area of a deck window whose
// client area is width x height.
inline LayoutRect DeckComponentRectIn(int width, int height, int component)
{
    CDaxLayout layout;
    AddDeckLayoutComponents(layout, 0, [](int) { return nullptr; });
    const platform::ScreenMetrics m = platform::GetScreenMetrics();
    layout.RepositionAll(LayoutRect{0, 0, width + 2 * m.frameWidth, height + 2 * m.frameHeight + layout.CaptionHeight()});
    return layout.ComponentAt(component).placed;
}

// Its centre on the screen, the client area at (x, y).
inline std::pair<int, int> DeckComponentCentre(int x, int y, int width, int height, int component)
{
    const LayoutRect r = DeckComponentRectIn(width, height, component);
    return {x + (r.left + r.right) / 2, y + (r.top + r.bottom) / 2};
}
