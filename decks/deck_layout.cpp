/*
 * Describes the deck window as a table of rows, one for each control, and turns that table into
 * components of a layout object. AddDeckLayoutComponents walks the rows in order, taking a single
 * control or a whole group at each step: it stores the texts, adds the controls with the method
 * the row names, then applies fonts, insets and visibility. The order of the rows matters, because
 * the members of a group have to stand together and two groups are recognised by their position in
 * the table. The layout is calculated once, after the last row, and the numbers of those two
 * groups go back to the caller.
 */
#include "decks/deck_layout.h"

#include "ui/layout.h"

namespace {

using H = DeckLayoutComponent::How;
using G = DeckLayoutComponent::Group;

// A row holds its own position, the control id, then x, y, width and height as fractions of the
// window, so 1 is the full width or height. Next come the way it is added, the kind of group and
// its size, the font size and character count, four pixel insets, the title, the description, the
// short name with an optional second one, and the invisible flag. Members of a group follow each
// other and repeat the group's rectangle and size. Rows 26 and 32 are looked up by position below,
// so a row inserted before them means changing those numbers too.
const std::vector<DeckLayoutComponent> kTable = {
    {0, 1081, 0, 0.093333, 0.07, 0.4, H::GroupMember, G::VerticalReversed, 5, 12, 1, {-1, -1, -1, -1},
     "Number Of Bands in Plot:",
     "Click on one of these to change the number of bands in the spectrum plot.",
     "# bands in plot", nullptr, false},
    {1, 1082, 0, 0.093333, 0.07, 0.4, H::GroupMember, G::VerticalReversed, 5, 12, 1, {-1, -1, -1, -1},
     "Number Of Bands in Plot:",
     "Click on one of these to change the number of bands in the spectrum plot.",
     "# bands in plot", nullptr, false},
    {2, 1083, 0, 0.093333, 0.07, 0.4, H::GroupMember, G::VerticalReversed, 5, 12, 1, {-1, -1, -1, -1},
     "Number Of Bands in Plot:",
     "Click on one of these to change the number of bands in the spectrum plot.",
     "# bands in plot", nullptr, false},
    {3, 1084, 0, 0.093333, 0.07, 0.4, H::GroupMember, G::VerticalReversed, 5, 12, 1, {-1, -1, -1, -1},
     "Number Of Bands in Plot:",
     "Click on one of these to change the number of bands in the spectrum plot.",
     "# bands in plot", nullptr, false},
    {4, 1085, 0, 0.093333, 0.07, 0.4, H::GroupMember, G::VerticalReversed, 5, 12, 1, {-1, -1, -1, -1},
     "Number Of Bands in Plot:",
     "Click on one of these to change the number of bands in the spectrum plot.",
     "# bands in plot", nullptr, false},
    {5, 1069, 0.07, 0, 0.93, 0.08, H::FixedHeight, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "CD Drive Chooser:",
     "Select the CD drive this deck plays from.",
     "Select a CD drive", nullptr, false},
    {6, 1057, 0, 0, 0, 0, H::Font, G::None, 1, 12, 1, {-1, -1, -1, -1},
     "CD Error Correction:",
     "This button turns error correction on or off for CD reading.",
     "error correction", nullptr, true},
    {7, 1029, 0.07, 0.08, 0.06, 0.613333, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Graph Range:",
     "Set the range for the deck's bar graph and the 3D graph.",
     "graph range", nullptr, false},
    {8, 1104, 0.59, 0.923333, 0.28, 0.076667, H::Font, G::None, 1, 20, 1, {-1, -1, -1, -1},
     "Current Track Number:",
     "This shows the number of the loaded track and the number of tracks in the play list.",
     "current track #", nullptr, false},
    {9, 1091, 0, 0, 0, 0, H::Font, G::None, 1, 10, 1, {-1, -1, -1, -1},
     "",
     "",
     "", nullptr, false},
    {10, 1079, 0.55, 0.58, 0.0425, 0.06, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Deck Auto-Pan On Button:",
     "This button turns the automatic panning of this deck on or off.",
     "Toggle auto-pan", nullptr, false},
    {11, 1080, 0.5925, 0.58, 0.1275, 0.06, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Deck Auto-Pan Speed:",
     "This slide sets how fast the automatic panning swings from side to side.",
     "Auto-pan speed", nullptr, false},
    {12, 1063, 0.55, 0.48, 0.17, 0.1, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Deck Balance:",
     "This slide adjusts the left-right balance for this deck only.",
     "balance", nullptr, false},
    {13, 1095, 0.29, 0.14, 0.16, 0.06, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Scope Gain:",
     "This slide sets the gain of the deck's scope plots.",
     "scope gain", nullptr, false},
    {14, 1204, 0.13, 0.14, 0.16, 0.06, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Scope Time Range:",
     "This slide sets the time range of the deck's scope plots.",
     "scope time range", nullptr, false},
    {15, 1070, 0.13, 0.08, 0.32, 0.1, H::Stacked, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Beat LED Band Selector:",
     "Use this slide to select a band for the Beat LEDs on the Mixer.",
     "Select a band for Beat LEDs", nullptr, false},
    {16, 1105, 0.611, 0.41, 0.051, 0.07, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Disc Buffer Low LED:",
     "This LED will light up when the disc buffer is low and has been prioritized.",
     "Disc buffer is low warning LED", nullptr, false},
    {17, 1106, 0.662, 0.41, 0.051, 0.07, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Disc Read Error LED:",
     "This LED lights up when the deck could not read its source.",
     "Deck read error LED", nullptr, false},
    {18, 1077, 0.813333, 0.08, 0.186667, 0.08, H::FixedHeight, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Deck Effect Chooser:",
     "Choose the effect this deck's sound goes through.",
     "Choose an effect", nullptr, false},
    {19, 1059, 0.813333, 0.16, 0.093333, 0.543333, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Effect Parameter 1:",
     "This slide sets the first parameter of the chosen effect.",
     "first effect parameter", nullptr, false},
    {20, 1060, 0.906667, 0.16, 0.093333, 0.543333, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Effect Parameter 2:",
     "This slide sets the second parameter of the chosen effect.",
     "second effect parameter", nullptr, false},
    {21, 1107, 0.813333, 0.703333, 0.093333, 0.08, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Effect Parameter 1 Value:",
     "This shows the value of the first effect parameter.",
     "value of first effect parameter", nullptr, false},
    {22, 1108, 0.906667, 0.703333, 0.093333, 0.08, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Effect Parameter 2 Value:",
     "This shows the value of the second effect parameter.",
     "value of second effect parameter", nullptr, false},
    {23, 1066, 0, 0.493333, 0.07, 0.2, H::GroupMember, G::Vertical, 3, 0, 1, {-1, -1, -1, -1},
     "Deck Graph Type:",
     "This button switches the deck graph between scope and spectrum.",
     "scope/spectrum", nullptr, false},
    {24, 1078, 0, 0.493333, 0.07, 0.2, H::GroupMember, G::Vertical, 3, 0, 1, {-1, -1, -1, -1},
     "Split/Join Deck Graph:",
     "This button shows the two channels in one graph or in two.",
     "split/join graph", nullptr, false},
    {25, 1089, 0, 0.493333, 0.07, 0.2, H::GroupMember, G::Vertical, 3, 10, 5, {-1, -1, -1, -1},
     "Beat Finding Mode:",
     "This button switches beat finding between automatic and manual.",
     "auto/manual beat finding", nullptr, false},
    {26, 1067, 0.13, 0.18, 0.32, 0.513333, H::GroupMember, G::SideBySide, 2, 0, 1, {-1, -1, -1, -1},
     "Deck Graph:",
     "right click: turn this plot off\ndouble click: select this plot exclusively",
     "deck plot (right click to turn off)", nullptr, false},
    {27, 1068, 0.13, 0.18, 0.32, 0.513333, H::GroupMember, G::SideBySide, 2, 0, 1, {-1, -1, -1, -1},
     "Deck Graph:",
     "right click: turn this plot off\ndouble click: select this plot exclusively",
     "deck plot (right click to turn off)", nullptr, false},
    {28, 1109, 0.56, 0.41, 0.051, 0.07, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Fresh Data Is Low Warning LED:",
     "Lights up when the disc buffer is low and its priority has been increased.",
     "low fresh data LED", nullptr, false},
    {29, 1074, 0, 0, 0.07, 0.093333, H::Font, G::None, 1, 12, 1, {-1, -1, -1, -1},
     "Deck Mode Button:",
     "This button switches the deck between playing files and playing a CD.",
     "Deck Mode (File/CD)", nullptr, false},
    {30, 1114, 0.45, 0.71, 0.1, 0.073333, H::Font, G::None, 1, 12, 1, {1, 1, 1, 1},
     "Left Peak Decibel Value:",
     "This shows the peak decibels of the deck's left channel.",
     "left peak dB value", nullptr, false},
    {31, 1075, 0, 0.873333, 1, 0.05, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Track Progress Indicator:",
     "This displays the current progress of the track that is playing.\nYou can reposition the track by clicking on this control.",
     "track progress bar", nullptr, false},
    {32, 1086, 0.2, 0.08, 0.25, 0.06, H::GroupMember, G::SideBySide, 3, 0, 1, {-1, -1, -1, -1},
     "Scope Band Enable Buttons:",
     "These buttons turn the bands of the scope plot on or off.",
     "Turn on/off scope bands", nullptr, false},
    {33, 1087, 0.2, 0.08, 0.25, 0.06, H::GroupMember, G::SideBySide, 3, 0, 1, {-1, -1, -1, -1},
     "Scope Band Enable Buttons:",
     "These buttons turn the bands of the scope plot on or off.",
     "Turn on/off scope bands", nullptr, false},
    {34, 1088, 0.2, 0.08, 0.25, 0.06, H::GroupMember, G::SideBySide, 3, 0, 1, {-1, -1, -1, -1},
     "Scope Band Enable Buttons:",
     "These buttons turn the bands of the scope plot on or off.",
     "Turn on/off scope bands", nullptr, false},
    {35, 1096, 0.45, 0.48, 0.05, 0.23, H::Plain, G::None, 1, 0, 1, {2, 2, 1, 1},
     "Left Peak Decibel Meter:",
     "This displays the peak decibels that the deck left channel is generating in a 16 bit range.\nThis should be monitored if the equalizer anti-clip is turned off.",
     "left peak dB meter", nullptr, false},
    {36, 1076, 0.635, 0.64, 0.085, 0.071667, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Reset Tempo:",
     "This button sets the tempo to 0% and back to where it was.",
     "reset tempo", nullptr, false},
    {37, 1097, 0.5, 0.48, 0.05, 0.23, H::Plain, G::None, 1, 0, 1, {1, 2, 2, 1},
     "Right Peak Decibel Meter:",
     "This displays the peak decibels that the deck right channel is generating in a 16 bit range.\nThis should be monitored if the equalizer anti-clip is turned off.",
     "right peak dB meter", nullptr, false},
    {38, 1038, 0, 0, 0, 0, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Show Deck Info:",
     "This button shows or hides the deck information window.",
     "show deck information", nullptr, false},
    {39, 1036, 0.55, 0.711667, 0.085, 0.071667, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Show The Equalizer:",
     "This button shows or hides the deck's equalizer.",
     "show the equalizer", nullptr, false},
    {40, 1037, 0.635, 0.711667, 0.085, 0.071667, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Show The Play List:",
     "This button shows or hides the deck's play list.",
     "show the play list", nullptr, false},
    {41, 1093, 0.766667, 0.08, 0.046667, 0.2, H::GroupMember, G::Vertical, 2, 0, 1, {-1, -1, -1, -1},
     "Arbitrary Tempo Change:",
     "This button will increase the tempo of the track by 1%.",
     "arbitrary tempo change up: 'Shift-F'", "arbitrary tempo change up: 'Shift-J'", false},
    {42, 1092, 0.766667, 0.08, 0.046667, 0.2, H::GroupMember, G::Vertical, 2, 0, 1, {-1, -1, -1, -1},
     "Arbitrary Tempo Change:",
     "This button will decrease the tempo of the track by 1%.",
     "arbitrary tempo change down: 'Shift-V'", "arbitrary tempo change down: 'Shift-M'", false},
    {43, 1094, 0.72, 0.08, 0.046667, 0.2, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Spindle Slide:",
     "This slide will change the tempo +/- 4%\nand will return to center when released.",
     "temporary tempo change: 'F' and 'V'", "temporary tempo change: 'J' and 'M'", false},
    {44, 1098, 0.13, 0.08, 0.07, 0.06, H::Font, G::None, 1, 8, 1, {-1, -1, -1, -1},
     "Sum Scope Plot Button:",
     "This button sums the scope plots into one.",
     "sum scope plots", nullptr, false},
    {45, 1112, 0.87, 0.923333, 0.13, 0.076667, H::Font, G::None, 1, 20, 1, {-1, -1, -1, -1},
     "Tempo Value:",
     "This shows the tempo change of the deck in per cent.",
     "tempo/pitch change", nullptr, false},
    {46, 1021, 0, 0.693333, 0.45, 0.09, H::GroupMember, G::SideBySide, 4, 0, 1, {-1, -1, -1, -1},
     "Eject Button:",
     "In File Mode:\nShows an open file dialog.\nIn CD Mode:\nRereads the CD drive.",
     "eject button: Ctrl-'A'", "eject button: Ctrl-'J'", false},
    {47, 1022, 0, 0.693333, 0.45, 0.09, H::GroupMember, G::SideBySide, 4, 12, 1, {-1, -1, -1, -1},
     "Start/Stop Button:",
     "This will start and stop the turntable rotation.\nOnly while the turntable is rotating will the disc buffer be filled.",
     "start/stop turntable: Ctrl-'S'", "start/stop turntable: Ctrl-'K'", false},
    {48, 1023, 0, 0.693333, 0.45, 0.09, H::GroupMember, G::SideBySide, 4, 0, 1, {-1, -1, -1, -1},
     "Drop Lift Needle Button:",
     "This button drops the needle to play the track or lifts it.",
     "drop the needle Ctrl-'D'", "drop the needle Ctrl-'L'", false},
    {49, 1024, 0, 0.693333, 0.45, 0.09, H::GroupMember, G::SideBySide, 4, 0, 1, {-1, -1, -1, -1},
     "Turntable Direction:",
     "This button plays the track forwards or backwards.",
     "reverse: Ctrl-'F'", "reverse: Ctrl-';'", false},
    {50, 1025, 0, 0.783333, 0.45, 0.09, H::GroupMember, G::SideBySide, 4, 0, 1, {-1, -1, -1, -1},
     "Rewind:",
     "Hold this button to move back through the track.",
     "rewind: Ctrl-'Z'", "rewind: Ctrl-'M'", false},
    {51, 1026, 0, 0.783333, 0.45, 0.09, H::GroupMember, G::SideBySide, 4, 0, 1, {-1, -1, -1, -1},
     "Fast Forward:",
     "Hold this button to move forward through the track.",
     "fast forward: Ctrl-'X'", "fast forward: Ctrl-','", false},
    {52, 1027, 0, 0.783333, 0.45, 0.09, H::GroupMember, G::SideBySide, 4, 0, 1, {-1, -1, -1, -1},
     "Previous Track:",
     "This button loads the previous track of the play list.",
     "load previous track Ctrl-'C'", "load previous track Ctrl-'.'", false},
    {53, 1028, 0, 0.783333, 0.45, 0.09, H::GroupMember, G::SideBySide, 4, 0, 1, {-1, -1, -1, -1},
     "Next Track:",
     "This button loads the next track of the play list.",
     "load next track: Ctrl-'V'", "load next track: Ctrl-'/'", false},
    {54, 1103, 0.45, 0.783333, 0.55, 0.09, H::FontFixed, G::None, 1, 15, 20, {-1, -1, -1, -1},
     "Current Track Name:",
     "This shows the name of the track in the deck.",
     "name of track in deck", nullptr, false},
    {55, 1113, 0.34, 0.923333, 0.25, 0.076667, H::Font, G::None, 1, 20, 1, {-1, -1, -1, -1},
     "Track Time Display:",
     "This shows the time chosen by the timer mode button.",
     "time display", nullptr, false},
    {56, 1099, 0, 0.923333, 0.34, 0.076667, H::Font, G::None, 1, 12, 1, {-1, -1, -1, -1},
     "Track Timer Mode:",
     "Switch the time display between Elapsed In Track, Elapsed In List, Remaining In Track and RemainingInList",
     "timer mode", nullptr, false},
    {57, 1072, 0.45, 0.08, 0.27, 0.33, H::Plain, G::None, 1, 0, 1, {0, 0, 0, 0},
     "Turntable:",
     "In \"drop\" mode:\nleft click: reposition\nhold shift and click: loop\nright click: exit loop\n\nIn \"drag\" mode:\nclick and drag to scratch",
     "turntable", nullptr, false},
    {58, 1071, 0.55, 0.64, 0.085, 0.071667, H::Font, G::None, 1, 12, 1, {-1, -1, -1, -1},
     "Turntable 2D/3D Button:",
     "This button switches between the flat and the 3D turntable.",
     "change between 2D and 3D turntable", nullptr, false},
    {59, 1090, 0.45, 0.41, 0.11, 0.07, H::Font, G::None, 1, 10, 1, {2, 1, 3, 1},
     "Turntable Mode:",
     "This button switches the turntable between drag and drop mode.",
     "turntable mode (drag/drop)", nullptr, false},
    {60, 1058, 0.72, 0.28, 0.093333, 0.503333, H::Plain, G::None, 1, 0, 1, {-1, -1, -1, -1},
     "Tempo Slide:",
     "This slide adjusts the track tempo +/- 8%",
     "track tempo/pitch 'Q', 'W', 'E' and 'R'", "track tempo/pitch 'U', 'I', 'O' and 'P'", false},
};

} // namespace

// Hands out the table itself, not a copy, and the reference stays good until the program ends. The
// table is filled during start-up, so an initializer of a global in another source file must not
// count on it being ready.
const std::vector<DeckLayoutComponent>& DeckLayoutTable() { return kTable; }

// Rebuilds the layout from the table. controlOf is asked once for each row, in table order, and
// may return null: such a row gets no tool tip, but its texts are stored and the null goes on to
// the layout call like any other control. The deck number only affects the choice of the short
// names; places, fonts and insets are the same for each deck.
DeckLayoutIndices AddDeckLayoutComponents(CDaxLayout& layout, int deck,
                                          const std::function<platform::Control*(int controlId)>& controlOf)
{
    constexpr int kDeckDialogId = 131;
    // Carries the numbers the layout gives to the graph group and the scope band group. They come
    // from AddComponentGroup and are not table positions.
    DeckLayoutIndices kept;
    // Starts from an empty layout, so that a second call replaces the components and does not
    // append the rows again.
    layout.ResetComponents();
    std::size_t i = 0;
    // Each pass handles one single control or one complete group, so i always stands on a single
    // row or on the first row of a group. From 0 it jumps to 5 over the five plot band buttons,
    // then goes by ones to 23, where a group of three takes it to 26, and it ends at 61.
    while (i < kTable.size()) {
        // The rectangle, the way of adding and the kind of group are read from this first row
        // alone. Changing them in a later row of the same group has no effect.
        const DeckLayoutComponent& row = kTable[i];
        // The group kind decides, not the size: a row without a group counts as one control
        // whatever its size field says.
        const int members = row.group == G::None ? 1 : row.groupSize;
        // The number the first of these controls is about to get. It has to be read before
        // anything is added, because the calls before and after the switch all address the
        // controls as first + k.
        const int first = layout.Count();
        // Room for eight members; the largest group in the table has five. A group of more than
        // eight would write past the end, so the array has to grow with it.
        platform::Control* controls[8] = {};
        for (int k = 0; k < members; ++k) {
            // The texts come from each member's own row, so controls in one group can differ, as
            // the tempo up and tempo down buttons in rows 41 and 42 do.
            const DeckLayoutComponent& m = kTable[i + static_cast<std::size_t>(k)];
            controls[k] = controlOf(m.controlId);
            // Takes the deck number because some rows carry two names with different keys: row 43
            // has 'F' and 'V' in the first and 'J' and 'M' in the second. Rows whose keys do not
            // differ have a null pointer in the second place.
            const std::string name = m.ShortName(deck);
            layout.SetComponentTitle(first + k, m.title);
            layout.SetComponentDescription(first + k, m.description);
            layout.SetComponentName(first + k, name);
            // The tool tip needs a real control to attach to and a text to show, so a row lacking
            // either is passed over.
            if (controls[k] && !name.empty())
                layout.ToolTips().AddTool(*controls[k], name);
        }
        // The table keeps doubles and the layout takes floats. Neighbours share their edges: in
        // the bottom strip the timer mode ends at 0.34, the time display at 0.34 + 0.25 = 0.59,
        // the track number at 0.59 + 0.28 = 0.87 and the tempo value at 0.87 + 0.13 = 1. Moving
        // one edge therefore means changing the row beside it as well.
        const float x = static_cast<float>(row.x), y = static_cast<float>(row.y);
        const float w = static_cast<float>(row.w), h = static_cast<float>(row.h);
        // There is no default branch: a new way of adding needs its own case, or its controls
        // would never reach the layout and the numbers used after the switch would not belong to
        // them.
        switch (row.how) {
        case H::Plain: layout.AddComponent(controls[0], x, y, w, h); break;
        // The character count is not passed on here, so changing it in a row of this kind does
        // nothing.
        case H::Font: layout.AddNiFontComponentScaled(controls[0], x, y, w, h, row.fontSize); break;
        // Used for the track name alone, with font size 15 and 20 characters.
        case H::FontFixed:
            layout.AddNiFontComponent(controls[0], x, y, w, h, row.fontSize, row.characters);
            break;
        // Used for the beat band slide alone. Its rectangle, 0.13 to 0.45 across and 0.08 to 0.18
        // down, covers the sum button and the scope band buttons and reaches into the scope gain
        // and time range slides, so these controls share one area of the window.
        case H::Stacked: layout.AddStackedComponent(controls[0], x, y, w, h); break;
        // Used for the CD drive chooser and the effect chooser, which get a height in pixels along
        // with their fractions.
        case H::FixedHeight: layout.AddGroupMember(controls[0], x, y, w, h, kDeckChooserPixels, 1); break;
        case H::GroupMember: {
            // Both vertical kinds count as vertical here; the reversed one differs only in the
            // last argument of the call below.
            const bool vertical = row.group != G::SideBySide;
            // All members go in with one call and share one rectangle: the four buttons from Eject
            // to Turntable Direction divide a width of 0.45 among them. The order in the array is
            // the table order, and only the plot band buttons in rows 0 to 4 ask for the reversed
            // one.
            const int group = layout.AddComponentGroup(controls, members, x, y, w, h, vertical,
                                                       row.group == G::VerticalReversed);
            // Compares with the first row of the graph group. The test can only succeed while row
            // 26 opens its group, since later members never become the current row here.
            if (row.controlId == kTable[26].controlId)
                kept.graphGroup = group;
            // The same lookup for the scope band buttons, whose group opens at row 32.
            if (row.controlId == kTable[32].controlId)
                kept.scopeBandGroup = group;
            break;
        }
        }
        // A second pass over the same rows, after the switch, because it adjusts components that
        // have to exist by then. Font, insets and visibility are each member's own, unlike the
        // rectangle.
        for (int k = 0; k < members; ++k) {
            const DeckLayoutComponent& m = kTable[i + static_cast<std::size_t>(k)];
            // A group's members get their fonts one by one.
            if (row.how == H::GroupMember && m.fontSize > 0)
                layout.SetComponentFont(first + k, m.fontSize, m.characters);
            // A first inset of -1 means that the row sets none, and the other three are not
            // tested. Zero is a real value: the turntable in row 57 has four zeros and still gets
            // its pixel rectangle, while the mode button in row 59 passes 2, 1, 3 and 1.
            if (m.insets[0] >= 0)
                layout.SetComponentPixelRect(first + k, m.insets[0], m.insets[1], m.insets[2], m.insets[3]);
            // Only hiding is done here; a visible row makes no call. Row 6, the CD error
            // correction button, is the one that starts hidden.
            if (m.invisible)
                layout.SetComponentVisible(first + k, false);
        }
        // Steps over the whole group. A size that is too small would make the leftover members
        // start a group of their own, and one that is too large would swallow the rows that
        // follow.
        i += static_cast<std::size_t>(members);
    }
    layout.UseSmallCaption();
    // Runs once, after the last row and the caption setting, so that the calculation sees the
    // complete set of components.
    layout.CalculateLayout(kDeckDialogId);
    return kept;
}
