#pragma once
// The deck window's 61 layout components: where each control sits as
// fractions of the client area, how it is added, and its title,
// description and short name (the short name is its tool tip), for deck A
// and deck B. The window's CDaxLayout is filled from this table and places
// the controls at both screen classes.

#include <functional>
#include <string>
#include <vector>

class CDaxLayout;
namespace platform { class Control; }

struct DeckLayoutComponent {
    enum class How {
        Plain,        // AddComponent
        Font,         // AddNiFontComponentScaled, characters 1 unless given
        FontFixed,    // AddNiFontComponent
        GroupMember,  // a member of the row's group (AddComponentGroup)
        FixedHeight,  // AddGroupMember: kFixedPixels high, the controls below stretch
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

// A chooser's window height in pixels, its drop-down list included: it does
// not follow the window's size.
inline constexpr int kDeckChooserPixels = 80;

// Component indices and group numbers the deck's graph set-up changes later.
struct DeckLayoutIndices {
    int scopeGain = 13;
    int scopeTimeRange = 14;
    int beatLedBand = 15;
    int sumScope = 44;
    int platter = 57;
    int graphGroup = -1;
    int scopeBandGroup = -1;
};

// Clears layout and registers the 61 components of deck (0 A, 1 B) in table
// order with their texts and tool tips, each control found by its id
// (controlOf may return nullptr: the component is placed but moves nothing);
// row 6 is kept out of sight. Then the small caption and the layout
// computed for the deck's dialog. The tool tips are left inactive.
DeckLayoutIndices AddDeckLayoutComponents(CDaxLayout& layout, int deck,
                                          const std::function<platform::Control*(int controlId)>& controlOf);
