// The main mixer's layout for the large and the small screen class, its tool
// tips and help texts, and the store, restore and reset of every window's
// place.

#include "mixers/main_mixer.h"

#include "core/app_globals.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "mixers/headphones_mixer.h"
#include "platform/window/screen_metrics.h"
#include "ui/layout_view.h"

#include <array>
#include <span>

namespace {

// Builds the main mixer's layout from constant tables and keeps the places of the windows around
// it. SetUpToolTipsAndLayout walks an order list, looks up each key's row and texts, and feeds
// cells, fonts and tool tips to m_layout; it then calls ApplyWindowLayout to restore the stored
// places. Those are kept separately for each screen class, and g_smallScreen says which class is
// in force, so it has to be right before a place is read or written. SetRect and CurrentRect turn
// a dialog id into the window concerned. The headphones mixer and the 3D graph also carry stacking
// numbers, which decide which of them sits lower when both are shown.
struct Cell {
    float x, y, w, h;
};

enum class Kind : std::uint8_t { Plain, Font, Group };

// One component or group of the layout. Light bars and the main graphs
// carry one set of texts for all their members (the tool tip on the first);
// the other groups take each member's own texts.
struct Row {
    // Matches an entry of the order lists. It equals the first id of the row, and for a row with
    // sharedTexts it is also the id under which the texts are looked up.
    int key;
    // Font takes effect only where the class has a font size above 0. Otherwise the row is added
    // like a Plain one, as 1171 and 1172 are in the small class.
    Kind kind;
    // Sized for the longest groups, the beat bars with 12 lights. Shorter rows leave zeros at the
    // end, which are never read because the loops stop at count.
    std::array<int, 12> ids;
    int count;
    // Position and size as fractions of the window: 1037 starts at 0.9 and 0.71 and is 0.1 by 0.29
    // in size, so it ends at 1.0 both ways. A cell of zeros has no area, which is how a component
    // is left out of sight in one class while it keeps its record.
    Cell large, small;
    int fontLarge, fontSmall; // 0: no scaled font
    // Passed on for Group rows only. The direction is given per class because the same group may
    // run differently in each.
    bool verticalLarge, reversedLarge, verticalSmall, reversedSmall;
    bool sharedTexts;
};

// The texts of one control or, for a row with shared texts, of the whole group. The name doubles
// as the tool tip.
struct Texts {
    int id;
    const char* title;
    const char* description;
    const char* name;
    // Small-class variants; null: the same as above.
    const char* titleSmall = nullptr;
    // Each variant falls back by itself. Control 1103 has only a small name, so its title and
    // description are the same in both classes.
    const char* descriptionSmall = nullptr;
    const char* nameSmall = nullptr;
};

// Keys of the light bars and the main graphs: their first control.
constexpr int kRmsBarA = 1138, kRmsBarB = 1158, kBeatBarA = 1125, kBeatBarB = 1137, kMainGraphs = 1117,
              kTypeButtons = 1122;

// Pads a short id list with zeros to the fixed size of Row::ids. As kRows is constexpr, a list of
// more than 12 ids writes past the array during constant evaluation and does not compile. The
// number of ids is not kept, so each row states its count again, and the two must agree.
constexpr std::array<int, 12> Ids(std::initializer_list<int> ids)
{
    std::array<int, 12> a{};
    int i = 0;
    for (int id : ids)
        a[static_cast<std::size_t>(i++)] = id;
    return a;
}

// Found by key through RowOf, so the sequence of rows here has no effect; the order lists decide
// that. A new control needs a row here, its key in the order list of each class that shows it, and
// an entry in kTexts if it is to have a tool tip.
constexpr Row kRows[] = {
    {1180, Kind::Font, Ids({1180}), 1, {0, 0.13f, 0.1f, 0.08f}, {0, 0.07f, 0.1f, 0.09f}, 8, 14, false, false, false, false, false},
    {1181, Kind::Plain, Ids({1181}), 1, {0.1f, 0.13f, 0.45f, 0.08f}, {0.1f, 0.07f, 0.45f, 0.09f}, 0, 0, false, false, false, false, false},
    {1182, Kind::Plain, Ids({1182}), 1, {0.448f, 0, 0.052f, 0.13f}, {0, 0, 0, 0}, 0, 0, false, false, false, false, false},
    {1091, Kind::Plain, Ids({1091}), 1, {0, 0.07f, 0.08f, 0.06f}, {0.08f, 0, 0.08f, 0.07f}, 0, 0, false, false, false, false, false},
    {1183, Kind::Plain, Ids({1183}), 1, {0.948f, 0, 0.052f, 0.13f}, {0, 0, 0, 0}, 0, 0, false, false, false, false, false},
    {1092, Kind::Plain, Ids({1092}), 1, {0.5f, 0.07f, 0.08f, 0.06f}, {0.58f, 0, 0.08f, 0.07f}, 0, 0, false, false, false, false, false},
    {1171, Kind::Font, Ids({1171}), 1, {0.348f, 0, 0.1f, 0.07f}, {0, 0, 0, 0}, 10, 0, false, false, false, false, false},
    {1172, Kind::Font, Ids({1172}), 1, {0.848f, 0, 0.1f, 0.07f}, {0, 0, 0, 0}, 10, 0, false, false, false, false, false},
    {kRmsBarA, Kind::Group, Ids({1138, 1150, 1151, 1152, 1153, 1154, 1155, 1156, 1157}), 9,
     {0.08f, 0, 0.268f, 0.07f}, {0, 0, 0, 0}, 0, 0, false, false, true, true, true},
    {kRmsBarB, Kind::Group, Ids({1158, 1159, 1160, 1161, 1162, 1163, 1164, 1165, 1166}), 9,
     {0.58f, 0, 0.268f, 0.07f}, {0, 0, 0, 0}, 0, 0, false, false, true, true, true},
    {1167, Kind::Font, Ids({1167}), 1, {0.79f, 0.90333f, 0.11f, 0.09667f}, {0.79f, 0.89333f, 0.11f, 0.10667f}, 14, 16, false, false, false, false, false},
    {1057, Kind::Plain, Ids({1057}), 1, {0.55f, 0.23f, 0.1125f, 0.07f}, {0.55f, 0.17f, 0.1125f, 0.07f}, 0, 0, false, false, false, false, false},
    {1121, Kind::Plain, Ids({1121}), 1, {0.6625f, 0.23f, 0.3375f, 0.07f}, {0.6625f, 0.17f, 0.3375f, 0.07f}, 0, 0, false, false, false, false, false},
    {1063, Kind::Plain, Ids({1063}), 1, {0.55f, 0.13f, 0.45f, 0.1f}, {0.55f, 0.07f, 0.45f, 0.1f}, 0, 0, false, false, false, false, false},
    {1184, Kind::Plain, Ids({1184}), 1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, false, false, false, false, false},
    {1119, Kind::Plain, Ids({1119}), 1, {0, 0.21f, 0.1f, 0.5f}, {0, 0.16f, 0.1f, 0.52f}, 0, 0, false, false, false, false, false},
    {1185, Kind::Plain, Ids({1185}), 1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, false, false, false, false, false},
    {1120, Kind::Plain, Ids({1120}), 1, {0.2f, 0.21f, 0.1f, 0.5f}, {0.2f, 0.16f, 0.1f, 0.52f}, 0, 0, false, false, false, false, false},
    {1036, Kind::Group, Ids({1036, 1038}), 2, {0.79f, 0.71f, 0.11f, 0.19333f}, {0.79f, 0.68f, 0.11f, 0.21333f}, 0, 0, true, false, true, false, false},
    {1037, Kind::Group, Ids({1037, 1124, 1103}), 3, {0.9f, 0.71f, 0.1f, 0.29f}, {0.9f, 0.68f, 0.1f, 0.32f}, 0, 0, true, false, true, false, false},
    {kBeatBarA, Kind::Group, Ids({1125, 1126, 1127, 1128, 1129, 1130, 1131, 1132, 1133, 1134, 1135, 1136}), 12,
     {0.08f, 0.07f, 0.368f, 0.06f}, {0.16f, 0, 0.34f, 0.07f}, 0, 0, false, false, false, false, true},
    {kBeatBarB, Kind::Group, Ids({1137, 1139, 1140, 1141, 1142, 1143, 1144, 1145, 1146, 1147, 1148, 1149}), 12,
     {0.58f, 0.07f, 0.368f, 0.06f}, {0.66f, 0, 0.34f, 0.07f}, 0, 0, false, false, false, false, true},
    {kMainGraphs, Kind::Group, Ids({1117, 1118}), 2, {0.3f, 0.3f, 0.7f, 0.41f}, {0.3f, 0.24f, 0.7f, 0.44f}, 0, 0, false, false, false, false, true},
    {kTypeButtons, Kind::Group, Ids({1122, 1099, 1123}), 3, {0.3f, 0.21f, 0.25f, 0.09f}, {0.3f, 0.16f, 0.25f, 0.08f}, 0, 0, false, false, false, false, false},
    {1115, Kind::Plain, Ids({1115}), 1, {0.1f, 0.21f, 0.1f, 0.5f}, {0.1f, 0.16f, 0.1f, 0.52f}, 0, 0, false, false, false, false, false},
    {1058, Kind::Plain, Ids({1058}), 1, {0.23f, 0.71f, 0.56f, 0.14f}, {0.23f, 0.68f, 0.56f, 0.14f}, 0, 0, false, false, false, false, false},
    {1173, Kind::Group, Ids({1173, 1174, 1175}), 3, {0.08f, 0.71f, 0.15f, 0.29f}, {0.08f, 0.68f, 0.15f, 0.32f}, 0, 0, true, true, true, true, false},
    {1116, Kind::Plain, Ids({1116}), 1, {0, 0.71f, 0.08f, 0.29f}, {0, 0.68f, 0.08f, 0.32f}, 0, 0, false, false, false, false, false},
    {1176, Kind::Plain, Ids({1176}), 1, {0.23f, 0.85f, 0.56f, 0.15f}, {0.23f, 0.82f, 0.56f, 0.18f}, 0, 0, false, false, false, false, false},
    {1021, Kind::Plain, Ids({1021}), 1, {0, 0, 0.08f, 0.07f}, {0, 0, 0.08f, 0.07f}, 0, 0, false, false, false, false, false},
    {1066, Kind::Plain, Ids({1066}), 1, {0.5f, 0, 0.08f, 0.07f}, {0.5f, 0, 0.08f, 0.07f}, 0, 0, false, false, false, false, false},
    {1168, Kind::Font, Ids({1168}), 1, {0, 0.13f, 0, 0.08f}, {0, 0, 0, 0}, 12, 0, false, false, false, false, false},
};

// The sequence in which components are added, and with it their record numbers. The small order
// differs in two ways: 1091 and 1092 come before 1182 and 1183, and 1168 is absent.
constexpr int kLargeOrder[] = {1180, 1181, 1182, 1091, 1183, 1092, 1171, 1172, kRmsBarA, kRmsBarB, 1167,
                               1057, 1121, 1063, 1184, 1119, 1185, 1120, 1036, 1037, kBeatBarA, kBeatBarB,
                               kMainGraphs, kTypeButtons, 1115, 1058, 1173, 1116, 1176, 1021, 1066, 1168};
// The overload light is no component of the small layout: it keeps its place.
constexpr int kSmallOrder[] = {1180, 1181, 1091, 1092, 1182, 1183, 1171, 1172, kRmsBarA, kRmsBarB, 1167,
                               1057, 1121, 1063, 1184, 1119, 1185, 1120, 1036, 1037, kBeatBarA, kBeatBarB,
                               kMainGraphs, kTypeButtons, 1115, 1058, 1173, 1116, 1176, 1021, 1066};

// Looked up by id through TextsOf. Controls 1184 and 1185 have no entry and so get no title,
// description, name or tool tip. The entry for 1168 must stay, since the small layout uses it
// without a null check.
const Texts kTexts[] = {
    {1180, "CPU Usage:", "CPU use percentage.", "CPU use"},
    {1181, "CPU Usage:", "CPU use percentage.", "CPU use"},
    {1091, "Enable Deck A Meters Button:", "Enables the graphs and meters for Deck A.", "turn meters on/off for deck A"},
    {1092, "Enable Deck B Meters Button:", "Enables the graphs and meters for Deck B.", "turn meters on/off for deck B"},
    {1182, "Deck A Beat LED:",
     "This lights up corresponding to the selected band and range on the Deck A Spectrum Graph.", "deck A beat LED"},
    {1183, "Deck B Beat LED:",
     "This lights up corresponding to the selected band and range on the Deck B Spectrum Graph.", "deck B beat LED",
     nullptr, "This meter lights up corresponding to the selected band and range on the Deck B Spectrum Graph."},
    {1171, "Deck A RMS Value:", "Indicates the RMS power of Deck A.", "deck A rms value"},
    {1172, "Deck B RMS Value:", "Indicates the RMS power of Deck B.", "deck B rms value"},
    {kRmsBarA, "Deck A Decibel Meter:", "Indicates the RMS power of Deck A using LEDs.", "deck A rms decibel meter"},
    {kRmsBarB, "Deck B Decibel Meter:", "Indicates the RMS power of Deck B using LEDs.", "deck B rms decibel meter"},
    {1167, "Low/High Resolution Mode Button:", "Switches between low and hi res mode.", "low/hi res mode"},
    {1057, "Main Mixer Auto Pan On Button:", "Turns auto-pan on or off.", "turn on/off auto-pan"},
    {1121, "Main Mixer Auto-Pan Speed:", "Use this to control the speed of the auto-pan.", "auto-pan speed"},
    {1063, "Main Mixer Balance Slide:", "Use this to set the main Balance.  Right click to center.", "main balance"},
    {1119, "Main Mixer Deck A Level Slide:", "Use this to set the level of Deck A.", "main deck A level 'T' and 'G'"},
    {1120, "Main Mixer Deck B Level Slide:", "Use this to set the level of Deck B.", "main deck B level: 'H' and 'Y'"},
    {1036, "Show Headphones Mixer Button:", "Press this button to show the Headphones Mixer.", "show/hide phones mixer",
     "Show Phones Mixer Button:", "Press this button to show the Phones Mixer."},
    {1038, "Show 3D Graph Button:", "This button shows the 3D Graph.", "show/hide 3D graph"},
    {1037, "Show Options Window Button:", "This displays the Tenvo Configuration window.", "options"},
    {1124, "Reset To Default Window Positions Button:", "Moves all windows back to their original positions.",
     "reset to window positions: 'Home'"},
    {1103, "Full Screen:", "Press this to ensure all screen real estate is taken.", "full screen: 'End'", nullptr,
     nullptr, "full screen: \"End\""},
    {kBeatBarA, "Deck A Beat Meter:", "Lights up according to the slected band in the Deck A spectrum plot.",
     "deck A zoom decibel meter", nullptr, nullptr, "deck A beat meter"},
    {kBeatBarB, "Deck B Beat Meter:", "Lights up according to the slected band in the Deck B spectrum plot.",
     "deck B beat meter"},
    {kMainGraphs, "Main Graphs:", "Plots reflecting the main output.", "main graphs"},
    {1122, "", "Change Main Mixer Deck A Graph Type:", "change deck A plot type (spectrum/scope)",
     "Main Mixer Deck A Graph Type:", "Switch the Deck A graph on the Main Mixer between scope and spectrum."},
    {1099, "", "Split/Mix Plots:", "split/mix plots", "Split/Mix Main Mixer Plots:",
     "Press this to switch between joining or separating the Deck plots on the Main Mixer."},
    {1123, "", "Change Main Mixer Deck B Graph Type:", "change deck B plot type (spectrum/scope)",
     "Main Mixer Deck B Graph Type:", "Switch the Deck B graph on the Main Mixer between scope and spectrum."},
    {1115, "Main Volume:", "Use this to adjust the main volume level.", "main volume 'PgDn' and 'PgUp'"},
    {1058, "Main Cross Fader:",
     "Slide the cross fader left and right to adjust the relative levels of Deck A and Deck B.  Click an arrow on "
     "the left or right of the cross fader and the cross fader will move halfway across. Right click to center",
     "main cross fader 'B', 'N', 'Shift-B', and 'Shift-N'"},
    {1173, "Cross Fader Curve Selections:", "Indicates the shapes that the cross fader transforms between.",
     "ramp curve"},
    {1174, "Cross Fader Curve Selections:", "Indicates the shapes that the cross fader tracnforms between.",
     "logarithmic curve"},
    {1175, "Cross Fader Curve Selections:", "Indicates the shapes that the cross fader tracnforms between.",
     "wedge curve"},
    {1116, "Main Cross Fader Curve Selector:",
     "Slide this to change the shape of the cross fader.  The Headphones cross fader also follows this curve.",
     "cross fader curve selector"},
    {1176, "Cross Fader Plot:", "Shows the curve the cross faders follow.", "cross fader plot"},
    {1021, "Show/Hide Deck A:", "Press to show or hide Deck A and its associated windows.", "show/hide deck A"},
    {1066, "Show/Hide Deck B:", "Press to show or hide Deck B and its associated windows.", "show/hide deck B"},
    {1168, "System Overload Monitor LED:", "Indicates the system overload level.", "sys overload LED"},
};

// Linear search; null for a key without a row, which makes the layout loop skip that key.
const Row* RowOf(int key)
{
    for (const Row& r : kRows)
        if (r.key == key)
            return &r;
    return nullptr;
}

// Linear search; null for an id without texts, which the layout loop takes as nothing to set.
const Texts* TextsOf(int id)
{
    for (const Texts& t : kTexts)
        if (t.id == id)
            return &t;
    return nullptr;
}

// Colours of an RMS bar's lights when off and, below, when on. The index is the band: green,
// yellow, red.
const CNiColor kRmsOff[3] = {CNiColor(10, 100, 10), CNiColor(100, 100, 10), CNiColor(100, 10, 10)};
const CNiColor kRmsOn[3] = {CNiColor(40, 255, 60), CNiColor(255, 255, 40), CNiColor(255, 50, 40)};

} // namespace

// Returns a view of the constant arrays. They live as long as the program, so the span stays valid
// after the call.
std::span<const int> CDaxMainMixer::LayoutOrder(bool small)
{
    return small ? std::span<const int>(kSmallOrder) : std::span<const int>(kLargeOrder);
}

// Sets up the whole layout for one class, with nonzero small choosing the small one. It runs again
// at each change of resolution, so every step has to replace what the previous run left. The deck
// windows should be known by then, because DeckColor1 and DeckColor2 give white for a deck without
// one.
void CDaxMainMixer::SetUpToolTipsAndLayout(int small)
{
    // While this is set, OnSize leaves the EQ latency display alone, so the resizing caused by the
    // steps below does not switch it.
    m_layoutBusy = 1;
    // The components of the previous run have to go first, or the same controls would be added a
    // second time and the record numbers taken from Count() would carry on after the old ones.
    m_layout.ResetComponents();

    // Light bars and their colours.
    for (int d = 0; d < 2; ++d) {
        CNiButton* rms[9];
        for (int i = 0; i < 9; ++i)
            rms[i] = &rmsLights[d][i];
        m_rmsBars[d].SetLeds(9, rms);
        for (int i = 0; i < 9; ++i) {
            // Lights 0 to 3 are green, 4 to 7 yellow, and only light 8, the last, is red.
            const int band = i < 4 ? 0 : i < 8 ? 1 : 2;
            m_rmsBars[d].SetColours(i, kRmsOff[band], kRmsOn[band]);
        }
        CNiButton* beat[12];
        for (int i = 0; i < 12; ++i)
            beat[i] = &beatLights[d][i];
        // Unlike the RMS bars, all twelve lights of a beat bar share one pair of colours, the
        // deck's own.
        m_beatBars[d].SetLeds(12, beat);
        for (int i = 0; i < 12; ++i)
            m_beatBars[d].SetColours(i, DeckColor1(d), DeckColor2(d));
    }

    CNiGraph* graphPointers[2] = {&graphs[0], &graphs[1]};
    CNiSlide* gains[2] = {&deckLevel[0], &deckLevel[1]};
    CNiButton* buttons[3] = {&graphType[0], &splitButton, &graphType[1]};
    // The pair gets the layout as well as its controls, since SetNumGraphs later has it rearrange
    // the groups made below.
    m_graphPair.Init(graphPointers, gains, buttons, &m_layout);
    m_graphPair.SetColors(DeckColor1(0), DeckColor1(1));

    const bool isSmall = small != 0;
    // The caption names the class now in force. ToggleResolution compares it with "Hi" to choose
    // the other class, so the two spellings must stay the same.
    resolutionButton.SetStateTexts(isSmall ? "Low" : "Hi");
    // Must come before ApplyWindowLayout, which reads this flag to choose the class whose stored
    // places it restores.
    platform::InterlockedExchange(g_smallScreen, isSmall ? 1 : 0);

    for (int key : LayoutOrder(isSmall)) {
        const Row* row = RowOf(key);
        if (!row)
            continue;
        const Cell& c = isSmall ? row->small : row->large;
        const int font = isSmall ? row->fontSmall : row->fontLarge;
        // Entries beyond the row's count stay null, and so does one whose id ControlById does not
        // find.
        platform::Control* members[12] = {};
        for (int k = 0; k < row->count; ++k)
            members[k] = ControlById(row->ids[static_cast<std::size_t>(k)]);
        // Texts on the next component records, the tool tip from the name.
        for (int k = 0; k < row->count; ++k) {
            // With shared texts every member looks up the row's key, so all nine lights of an RMS
            // bar carry the same title. Otherwise each member has the texts of its own id.
            const Texts* t = TextsOf(row->sharedTexts ? row->key : row->ids[static_cast<std::size_t>(k)]);
            // The components are added only after this loop, so Count() is still the number the
            // row's first member will get. If it is 8 when a nine-light bar comes up, the members'
            // texts go to records 8 to 16. Adding the components before the texts would shift them
            // onto the wrong records.
            const int index = m_layout.Count() + k;
            if (!t)
                continue;
            // Small variants are chosen text by text. In the small class 1036 takes its own title
            // and description but keeps the common name, because nameSmall is null there.
            m_layout.SetComponentTitle(index, isSmall && t->titleSmall ? t->titleSmall : t->title);
            m_layout.SetComponentDescription(index, isSmall && t->descriptionSmall ? t->descriptionSmall
                                                                                  : t->description);
            const char* name = isSmall && t->nameSmall ? t->nameSmall : t->name;
            m_layout.SetComponentName(index, name);
            // A bar with shared texts gets one tool tip, on its first member. Members that were
            // not found are passed over, since the call dereferences the pointer.
            if (members[k] && (!row->sharedTexts || k == 0))
                m_layout.ToolTips().AddTool(*members[k], name);
        }
        // Taken before the row is added, because Count() moves on with it. The adjustments in the
        // switch below need the number of the row's first record.
        const int first = m_layout.Count();
        if (row->kind == Kind::Group) {
            const bool vertical = isSmall ? row->verticalSmall : row->verticalLarge;
            const bool reversed = isSmall ? row->reversedSmall : row->reversedLarge;
            // The group number returned here is needed later for two rows only: SetNumGraphs hands
            // the graphs' and the type buttons' groups to m_graphPair.
            const int group = m_layout.AddComponentGroup(members, row->count, c.x, c.y, c.w, c.h, vertical, reversed);
            if (key == kMainGraphs)
                m_graphsGroup = group;
            else if (key == kTypeButtons)
                m_typeGroup = group;
        } else if (row->kind == Kind::Font && font > 0) {
            m_layout.AddNiFontComponentScaled(members[0], c.x, c.y, c.w, c.h, font);
        } else {
            // Font rows without a size for this class end up here too.
            m_layout.AddComponent(members[0], c.x, c.y, c.w, c.h);
        }
        // Fine adjustments that a cell of fractions cannot express, applied to the record just
        // added.
        switch (key) {
        case 1173: m_layout.SetComponentPixelRect(first, 2, 1, 2, 1); break;
        case 1116: m_layout.SetComponentSizeRatio(first, 0.8f); break;
        // The size ratio applies to 1176 in the small class only, while 1116 above has it in both.
        case 1176:
            m_layout.SetComponentPixelRect(first, 8, 0, 8, 0);
            if (isSmall)
                m_layout.SetComponentSizeRatio(first, 0.8f);
            break;
        case 1168: m_layout.SetComponentPixelRect(first, 0, 2, 0, 2); break;
        default: break;
        }
    }
    if (isSmall) {
        // The overload light's texts go on a record no component takes.
        const Texts* t = TextsOf(1168);
        // After the loop Count() is one past the last record, so these texts overwrite none of the
        // components' own. The light still gets its tool tip, although the small layout does not
        // place it.
        m_layout.SetComponentTitle(m_layout.Count(), t->title);
        m_layout.SetComponentDescription(m_layout.Count(), t->description);
        m_layout.SetComponentName(m_layout.Count(), t->name);
        m_layout.ToolTips().AddTool(overloadLight, t->name);
    }
    // Works on the finished list of components, so it has to follow the loop.
    m_layout.CalculateLayout(kDialogId);
    m_layout.ToolTips().Activate(g_toolTipsOn.load() != 0);
    // The graphs' looks for the types on their buttons.
    for (int d = 0; d < 2; ++d)
        m_graphPair.SetDeckEnabled(d, m_graphPair.IsDeckEnabled(d));
    // Needs both the new g_smallScreen and the calculated layout, so it comes near the end.
    ApplyWindowLayout();
    // Cleared only after the windows have been placed and shown, since that can reach OnSize.
    m_layoutBusy = 0;
    // A deck that is holding a loop is left out, as is one that is not there.
    for (int d = 0; d < 2; ++d)
        if (m_decks[d] && !m_decks[d]->IsLoopHeld())
            m_configure.ShowEqLatency(d, 0);
}

// Window places. The mixers' views count their rectangle with frame and
// caption (ui/layout_view.h); the deck windows are given by the root dialog.

LayoutRect CDaxMainMixer::DefaultRect(int dialogId, int deck) const
{
    // The default depends on the screen class and on the current full-screen size, so it is worked
    // out anew on each call and never taken from the stored places.
    const WindowRect r = CDaxSettings::GetDefaultWindowRect(dialogId, deck, g_smallScreen.load() != 0,
                                                            platform::GetSystemMetrics(platform::SM_CXFULLSCREEN),
                                                            platform::GetSystemMetrics(platform::SM_CYFULLSCREEN));
    return LayoutRect{r.left, r.top, r.right, r.bottom};
}

// The deck number matters only for dialog 131. A headphones mixer that does not exist gives an
// empty rectangle.
LayoutRect CDaxMainMixer::CurrentRect(int dialogId, int deck) const
{
    switch (dialogId) {
    // Before the view exists the layout's own rectangle stands in for it, so callers need not
    // create the view just to ask.
    case kDialogId: return m_view ? ui::GetViewWindowRect(m_view.get(), m_layout) : m_layout.WindowRect();
    case CDaxHeadphonesMixer::kDialogId: return m_phones ? m_phones->GetWindowRect() : LayoutRect{};
    case 131: return DeckViewRect(deck);
    default: return LayoutRect{};
    }
}

// Moves the window of a dialog id. With show false it does not hide anything; it only leaves the
// visibility as it is.
void CDaxMainMixer::SetRect(int dialogId, int deck, const LayoutRect& r, bool show)
{
    switch (dialogId) {
    case kDialogId:
        // The main mixer's view is made on demand, so a place can be set before the window has
        // ever been shown.
        EnsureView();
        ui::SetViewWindowRect(m_view.get(), m_layout, r);
        if (show)
            ui::ShowLayoutView(m_view.get(), true);
        break;
    case CDaxHeadphonesMixer::kDialogId:
        if (m_phones) {
            m_phones->SetWindowRect(r);
            if (show)
                m_phones->Show(true);
        }
        break;
    case 131:
        SetDeckViewRect(deck, r, show);
        break;
    // The rectangle is remembered by Place3DGraph even while there is no graph window.
    case 129:
        Place3DGraph(r, show);
        break;
    default:
        break;
    }
}

// Puts a window back to its default place and stores that place for the current class, so the next
// restore finds it there too.
void CDaxMainMixer::PlaceWindow(int dialogId, int deck)
{
    const LayoutRect r = DefaultRect(dialogId, deck);
    CDaxSettings().SetWindowRect(dialogId, deck, g_smallScreen.load() != 0, r.left, r.top, r.right, r.bottom);
    // For other ids only the stored place changes. Note that show is true here: a hidden window
    // comes up.
    if (dialogId == 131 || dialogId == kDialogId || dialogId == CDaxHeadphonesMixer::kDialogId)
        SetRect(dialogId, deck, r, true);
}

// Writes places, shown states and stacking numbers for the class in force. ToggleResolution calls
// it before it switches, while g_smallScreen still names the class being left.
void CDaxMainMixer::SaveWindowLayout()
{
    // Before initialisation the windows are not yet in their real places, and storing them would
    // overwrite the good ones.
    if (!m_initialised)
        return;
    const bool lowRes = g_smallScreen.load() != 0;
    CDaxSettings settings;
    const auto store = [&](int dialogId, int deck) {
        const LayoutRect r = CurrentRect(dialogId, deck);
        settings.SetWindowRect(dialogId, deck, lowRes, r.left, r.top, r.right, r.bottom);
    };
    store(kDialogId, 0);
    store(129, 0);
    settings.SetWindowShown(129, 0, lowRes, show3DGraph.Value());
    // The number is written only for a shown window, so a hidden one keeps its earlier entry.
    // Places and shown states are stored per class, but the stacking numbers are shared by both.
    if (show3DGraph.Value())
        settings.SetWindowOrdinal(129, 0, m_3dGraphNumber);
    if (m_phones) {
        store(CDaxHeadphonesMixer::kDialogId, 0);
        settings.SetWindowShown(CDaxHeadphonesMixer::kDialogId, 0, lowRes, showPhones.Value());
        if (showPhones.Value())
            settings.SetWindowOrdinal(CDaxHeadphonesMixer::kDialogId, 0, m_phones->StackingNumber());
    }
    settings.SetWindowShown(131, 0, lowRes, showDeckA.Value());
    settings.SetWindowShown(131, 1, lowRes, showDeckB.Value());
    for (int d = 0; d < 2; ++d) {
        // Without a view the rectangle would be empty and would replace the stored one.
        if (m_deckViews[d])
            store(131, d);
        // The deck's tool windows keep their own places once the deck window
        // reports them.
        SaveDeckToolWindows(d);
    }
}

// Restores the windows for the current class in three steps: hide them, move them, then show those
// that were shown. The show buttons are set and their handlers are called as well, because setting
// a button to the value it already has cannot be relied on to raise a change.
void CDaxMainMixer::ApplyWindowLayout()
{
    const bool lowRes = g_smallScreen.load() != 0;
    CDaxSettings settings;
    const auto stored = [&](int dialogId, int deck) {
        const WindowRect r = settings.GetWindowRect(dialogId, deck, lowRes);
        return LayoutRect{r.left, r.top, r.right, r.bottom};
    };
    // Hidden first, so that no window is seen jumping while its rectangle changes.
    for (int d = 0; d < 2; ++d)
        SetDeckViewShown(d, false);
    ui::ShowLayoutView(m_view.get(), false);
    if (m_phones)
        m_phones->Show(false);
    SetRect(kDialogId, 0, stored(kDialogId, 0), false);
    for (int d = 0; d < 2; ++d) {
        if (m_deckViews[d])
            SetDeckViewRect(d, stored(131, d), false);
        ApplyDeckToolWindows(d);
    }
    ui::ShowLayoutView(m_view.get(), true);
    showDeckA.SetValue(settings.GetWindowShown(131, 0, lowRes));
    showDeckB.SetValue(settings.GetWindowShown(131, 1, lowRes));
    // Called directly because the views were hidden above: if the button already held true, its
    // handler might not run and the deck would stay hidden.
    SetDeckViewShown(0, showDeckA.Value());
    SetDeckViewShown(1, showDeckB.Value());
    if (m_phones) {
        // The headphones mixer comes before the 3D graph, since OnShow3DGraph reads showPhones to
        // choose the graph's stacking number.
        SetRect(CDaxHeadphonesMixer::kDialogId, 0, stored(CDaxHeadphonesMixer::kDialogId, 0), false);
        const bool shown = settings.GetWindowShown(CDaxHeadphonesMixer::kDialogId, 0, lowRes);
        showPhones.SetValue(shown);
        OnShowPhones(shown);
        const std::int32_t ordinal = settings.GetWindowOrdinal(CDaxHeadphonesMixer::kDialogId, 0);
        // Has to follow OnShowPhones, which assigns a number of its own. An ordinal of -1 means
        // there is none to restore.
        if (shown && ordinal != -1)
            m_phones->SetStackingNumber(ordinal);
    }
    // In the small class the graph comes up at this place. In the large class On3DGraphTimer
    // replaces it with the default place.
    Place3DGraph(stored(129, 0), false);
    const bool graphShown = settings.GetWindowShown(129, 0, lowRes);
    show3DGraph.SetValue(graphShown);
    OnShow3DGraph(graphShown);
    const std::int32_t ordinal = settings.GetWindowOrdinal(129, 0);
    // OnShow3DGraph has only started its delay, so the restored number is in place when
    // On3DGraphTimer uses it to choose the graph's height on screen.
    if (graphShown && ordinal != -1)
        m_3dGraphNumber = ordinal;
}

// Moves the windows now shown to their default places and leaves hidden ones alone.
// ToggleFullScreen calls it too, passing the left button to get past the check.
void CDaxMainMixer::OnResetPositionsMouseDown(int button)
{
    if (button != platform::kMouseLeft)
        return;
    // The main mixer's default place is not stored.
    SetRect(kDialogId, 0, DefaultRect(kDialogId, 0), true);
    if (showDeckA.Value() && m_deckWindows[0])
        PlaceWindow(131, 0);
    if (showDeckB.Value() && m_deckWindows[1])
        PlaceWindow(131, 1);
    for (int d = 0; d < 2; ++d)
        ShowDeckToolWindows(d);
    // These two go through their own functions and not PlaceWindow, because their place also
    // depends on which was shown first.
    if (showPhones.Value())
        PlacePhones();
    if (show3DGraph.Value())
        PlaceGraph();
}

// Headphones mixer and 3D graph share the area under the main mixer: the one
// shown later is placed lower.

void CDaxMainMixer::PlacePhones()
{
    if (!m_phones)
        return;
    // Lowered only in the large class, and only if the graph was shown earlier. With graph 0 and
    // phones 1 the offset applies; with equal numbers it is 0.
    const int offset = g_smallScreen.load() == 0 && show3DGraph.Value() && m_3dGraphNumber < m_phones->StackingNumber()
                           ? PhonesOffset()
                           : 0;
    LayoutRect r = DefaultRect(CDaxHeadphonesMixer::kDialogId, 0);
    // Top and bottom move together, so the height stays the same.
    r.top += offset;
    r.bottom += offset;
    SetRect(CDaxHeadphonesMixer::kDialogId, 0, r, true);
}

// Mirror image of PlacePhones: the graph goes down when the headphones mixer has the lower number,
// for example phones 0 and graph 1.
void CDaxMainMixer::PlaceGraph()
{
    const int offset = g_smallScreen.load() == 0 && showPhones.Value() && m_phones &&
                               m_phones->StackingNumber() < m_3dGraphNumber
                           ? GraphOffset()
                           : 0;
    LayoutRect r = DefaultRect(129, 0);
    r.top += offset;
    r.bottom += offset;
    SetRect(129, 0, r, true);
}

// Distance by which the headphones mixer sits lower under the 3D graph, cut to whole pixels: a
// full-screen height of 1040 gives 353.6 and so 353. OnShow3DGraph subtracts the same amount to
// undo the shift.
int CDaxMainMixer::PhonesOffset()
{
    return static_cast<int>(0.34 * platform::GetSystemMetrics(platform::SM_CYFULLSCREEN));
}

// Distance by which the 3D graph sits lower under the headphones mixer: a height of 1040 gives
// 270.4 and so 270. OnShowPhones uses it again to move the graph back up.
int CDaxMainMixer::GraphOffset()
{
    return static_cast<int>(0.26 * platform::GetSystemMetrics(platform::SM_CYFULLSCREEN));
}

// Shows or hides the headphones mixer and keeps the stacking numbers in step: 0 for the upper
// window, 1 for one shown after the 3D graph.
void CDaxMainMixer::OnShowPhones(bool on)
{
    if (!m_phones)
        return;
    if (on) {
        // Shown after the 3D graph, it goes below it.
        m_phones->SetStackingNumber(0);
        if (show3DGraph.Value()) {
            m_phones->SetStackingNumber(1);
            // The number has to be set first, since PlacePhones compares it with the graph's to
            // decide on the offset.
            PlacePhones();
        }
        m_phones->Show(true);
        return;
    }
    m_phones->Show(false);
    // If the graph was the lower one, it takes over the free place: its number goes from 1 to 0
    // and it moves up by the offset it had been given.
    if (show3DGraph.Value() && m_phones->StackingNumber() < m_3dGraphNumber) {
        --m_3dGraphNumber;
        Move3DGraphUp(GraphOffset());
    }
}

// Switching on only starts a delay; the window itself appears in On3DGraphTimer 750 ms later.
// Switching off takes effect at once and lets a headphones mixer below the graph move up.
void CDaxMainMixer::OnShow3DGraph(bool on)
{
    const bool large = g_smallScreen.load() == 0;
    if (on) {
        for (int d = 0; d < 2; ++d)
            m_configure.ShowActualEqLatency(d, 0);
        // Set before the timer fires, because On3DGraphTimer derives the graph's place from it.
        // The small class does not stack the two windows and leaves the number alone.
        if (large)
            m_3dGraphNumber = showPhones.Value() ? 1 : 0;
        SetTimer(6, 750);
        return;
    }
    // A show still waiting must not bring the graph back.
    KillTimer(6);
    m_3dGraphNumber = 0;
    Show3DGraphWindow(false);
    // Only a headphones mixer that was lowered moves up; with number 0 it is already in the upper
    // place.
    if (large && showPhones.Value() && m_phones && m_phones->StackingNumber() > 0) {
        m_phones->SetStackingNumber(m_phones->StackingNumber() - 1);
        // Starts from where the window is now and not from its default, so a place the user has
        // dragged it to is shifted, not lost.
        LayoutRect r = m_phones->GetWindowRect();
        r.top -= PhonesOffset();
        r.bottom -= PhonesOffset();
        m_phones->SetWindowRect(r);
        m_phones->Raise();
    }
}

// Ends the delay begun by OnShow3DGraph: the graph is placed, then shown, and the latency display
// switched off there comes back on.
void CDaxMainMixer::On3DGraphTimer()
{
    // The timer would otherwise repeat every 750 ms and keep putting the graph back to its default
    // place.
    KillTimer(6);
    if (g_smallScreen.load() == 0) {
        LayoutRect r = DefaultRect(129, 0);
        if (m_3dGraphNumber > 0) {
            r.top += GraphOffset();
            r.bottom += GraphOffset();
        }
        // Placed without showing, so the graph first appears where it belongs.
        Place3DGraph(r, false);
    }
    Show3DGraphWindow(true);
    for (int d = 0; d < 2; ++d)
        m_configure.ShowActualEqLatency(d, 1);
}
