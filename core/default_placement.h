#pragma once
// Default screen rectangles of the program's windows, per screen class.
// Large screens: main mixer top centre with the headphones mixer and the 3D
// graph below it, deck A's column on the left, deck B's on the right. Small
// screens: the decks share the top, the other windows the lower part.

#include <cstdint>

struct WindowRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The default rectangle of a window (dialog id) of a deck (0 A, 1 B; only
// decks, deck information, equalizers and play lists depend on it) on a
// width x height screen. fullScreenHeight is the screen's current full-screen
// client height, which the small-screen 3D graph takes for its bottom
// whatever height is passed. An unknown window or deck gives {0, 0, 0, 0}.
WindowRect DefaultWindowRect(int dialogId, int deck, bool lowRes, int width, int height, int fullScreenHeight);
