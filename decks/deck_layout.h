#pragma once
// The deck window's 61 layout components: where each control sits as
// fractions of the client area, how it is added, and its title,
// description and short name (the short name is its tool tip), for deck A
// and deck B. The layout manager places the window from this table.

#include <string>
#include <vector>

struct DeckLayoutComponent {
    enum class How {
        Plain,        // AddComponent
        Font,         // AddNiFontComponentScaled, characters 1 unless given
        FontFixed,    // AddNiFontComponent
        GroupMember,  // AddGroupMember of the row's group
        Stacked,      // AddStackedComponent
    };
    enum class Group { None, Vertical, VerticalReversed, SideBySide };

    int index;         // component index
    int controlId;
    double x, y, w, h; // of the component; group members: of the whole group
    How how;
    Group group;
    int groupSize;     // members of the group this row belongs to (1 alone)
    int fontSize;      // 0: not a font component
    int characters;
    int insets[4];     // left, top, right, bottom pixels; all -1: none set
    const char* title;
    const char* description;
    const char* shortNameA;
    const char* shortNameB;  // nullptr: the same as deck A's
    bool invisible;    // made invisible after it is added

    const char* ShortName(int deck) const { return deck == 1 && shortNameB ? shortNameB : shortNameA; }
    bool ZeroArea() const { return w == 0.0 && h == 0.0; }
};

// In component order; 61 rows.
const std::vector<DeckLayoutComponent>& DeckLayoutTable();

struct DeckPixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The pixel rectangle of component i in a client area of width x height,
// its group split among the members and its insets applied.
DeckPixelRect DeckComponentRect(int i, int width, int height);
// The scaled font size of component i for a client height (0: no font).
int DeckComponentFontSize(int i, int height);
