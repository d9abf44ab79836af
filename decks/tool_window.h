#pragma once
// What a deck needs of each of its tool windows (deck information,
// equalizer, play list): show and hide, place, and the two facts the deck
// keeps in the window for stacking them at its side of the screen.

#include "core/default_placement.h"

#include <cstdint>

class CDaxToolWindow {
public:
    virtual ~CDaxToolWindow() = default;

    virtual void ShowToolWindow(bool on) = 0;
    // The window's screen rectangle now.
    virtual WindowRect GetToolWindowRect() const = 0;
    // Moves and sizes the window, brings it to the top and shows it.
    virtual void PlaceToolWindow(const WindowRect& r) = 0;

    // Set when the user moved the window away from its place in the stack
    // (restored from the stored layout); cleared whenever the deck puts it
    // back at its default place.
    std::uint8_t hasMoved = 0;
    // Its place in the deck's stack: 0 at the top.
    std::int32_t stackNumber = 0;
};
