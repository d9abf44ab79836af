#include "resources/dialog_template.h"

#include <iterator>
#include <stdexcept>
#include <string>

namespace resources {
namespace {

using Action = ControlTemplate::Action;
constexpr Rgb kPointerGrey{100, 100, 100};

// 130: the configuration window's device choosers and equalizer latencies.
constexpr ControlTemplate kConfigure[] = {
    ComboBox(1177).Shown(),
    ComboBox(1178).Shown(),
    Slide(1058, 5.0, 118.0).Shown(),
    Slide(1059, 5.0, 118.0).Shown(),
    // The actual latencies are kept out of sight.
    Slide(1060, 5.0, 118.0),
    Slide(1061, 5.0, 118.0),
};

// 131: the deck window.
constexpr ControlTemplate kDeck[] = {
    Label(1103, "No Track Is Loaded").At(0, 0, 1, 6),
    Label(1104, "0/0").At(0, 6),
    Label(1113, "0:00:00").At(0, 7),
    Button(1021, "eject").Acting(Action::Indicator).At(1, 0),
    Button(1022, "start").Acting(Action::Indicator).At(1, 1),
    Button(1023, "drop").Acting(Action::Indicator).At(1, 2),
    Button(1024, "fwd", "rev").Acting(Action::SwitchWhenPressed).At(1, 3),
    Button(1025, "<<").Acting(Action::SwitchUntilReleased).At(1, 4),
    Button(1026, ">>").Acting(Action::SwitchUntilReleased).At(1, 5),
    Button(1027, "|<").Acting(Action::Indicator).At(1, 6),
    Button(1028, ">|").Acting(Action::Indicator).At(1, 7),
    Slide(1075, 0.0, 1.0).PointerColor(kPointerGrey).At(2, 0, 1, 8),
    Knob(1073, 0.0, 1.0).Pointers(2, 2).At(3, 0, 3, 4),
    Slide(1058, -8.0, 8.0).At(3, 4, 3, 1),
    Slide(1094, -1.0, 1.0).At(3, 5, 3, 1),
    Label(1112, "0.0%").At(3, 6),
    Button(1090, "Drag").Acting(Action::Indicator).At(4, 6),
    Light(1106).At(3, 7),
    Light(1109).At(4, 7),
    Light(1105).At(5, 7),
    Slide(1063, -1.0, 1.0).At(6, 0, 1, 4),
    ComboBox(1069).At(6, 4, 1, 2),
    Button(1074, "File").Acting(Action::Indicator).At(6, 6),
    // Not in the plain view yet.
    ComboBox(1061),
    Slide(1059, 0.0, 1.0),
    Slide(1060, 0.0, 1.0),
    Slide(1098).Pointers(2),
    Knob(1072, 0.0, 1.0).Pointers(2, 2).Hidden(),
};

// 132: the deck information window.
constexpr ControlTemplate kDeckInfo[] = {
    Button(1066, "Meters").At(0, 0, 3, 1),
    LedStrip(1101, 170).At(0, 1),
    Slide(1104, 0.0, 170.0).At(0, 2),
    Light(1022).At(0, 3),
    LedStrip(1100, 50).At(1, 1),
    Slide(1103, 0.0, 50.0).At(1, 2),
    Light(1021).At(1, 3),
    Slide(1068, 0.0, 120.0).At(2, 1, 1, 2),
    Slide(1067, 0.0, 120.0).At(3, 1, 1, 2),
    Slide(1065, 0.0, 120.0).At(4, 1, 1, 2),
    Slide(1062, 0.0, 120.0).At(5, 1, 1, 2),
    Slide(1064, 0.0, 120.0).At(6, 1, 1, 2),
    // Given their range and never written.
    Slide(1058, 0.0, 120.0),
    Slide(1059, 0.0, 120.0),
    Slide(1063, 0.0, 120.0),
    Slide(1060, 0.0, 120.0),
    Slide(1061, 0.0, 120.0),
    Slide(1102),
};

// 137: the equalizer's band level slides, band 0 (lowest) first; each mode
// gives them their axis.
constexpr ControlTemplate kEqualizer[] = {
    Slide(1037), Slide(1038), Slide(1039), Slide(1040), Slide(1041), Slide(1042),
    Slide(1043), Slide(1044), Slide(1045), Slide(1046), Slide(1047), Slide(1048),
};

// 141: the main mixer.
constexpr ControlTemplate kMainMixer[] = {
    Slide(1119, 0.0, 1.0).Shown(),
    Slide(1120, 0.0, 1.0).Shown(),
    Slide(1115, 0.0, 1.0).Shown(),
    Slide(1063, -1.0, 1.0).Shown(),
    Slide(1058, -1.0, 1.0).Value(-1.0).Shown(),
    Button(1021, "Deck A").Shown(),
    Button(1066, "Deck B").Shown(),
    Button(1036, "Phones").Shown(),
    Button(1037, "Options").Shown(),
    Button(1038, "3D").Shown(),
    Button(1091, "Meters").Shown(),
    Button(1092, "Meters").Shown(),
    Light(1168).Shown(),
    Graph(1117),
    Graph(1118),
    Button(1171, "0.0"),
    Button(1172, "0.0"),
    // The rest of the window: its layout places them (no plain view).
    Slide(1116, -1.0, 1.0).Value(-1.0),
    Graph(1176),
    Graph(1173),
    Graph(1174),
    Graph(1175),
    Button(1057, "Auto Pan"),
    Slide(1121, 0.0, 2.0),
    // Buttons whose mouse-down handler acts and whose caption is the state.
    Button(1124, "Home").Acting(ControlTemplate::Action::Indicator),
    Button(1103, "End").Acting(ControlTemplate::Action::Indicator),
    Button(1167, "Hi").Acting(ControlTemplate::Action::Indicator),
    Button(1122, "Bars").Acting(ControlTemplate::Action::Indicator),
    Button(1123, "Bars").Acting(ControlTemplate::Action::Indicator),
    Button(1099, "2").Acting(ControlTemplate::Action::Indicator),
    Slide(1181, 0.0, 100.0).Pointers(1, 1),
    Label(1180, "CPU"),
    Light(1182),
    Light(1183),
    Label(1184, ""),
    Label(1185, ""),
    // RMS light bars (lowest first): deck A, deck B.
    Light(1138),
    Light(1150),
    Light(1151),
    Light(1152),
    Light(1153),
    Light(1154),
    Light(1155),
    Light(1156),
    Light(1157),
    Light(1158),
    Light(1159),
    Light(1160),
    Light(1161),
    Light(1162),
    Light(1163),
    Light(1164),
    Light(1165),
    Light(1166),
    // Beat light bars: deck A, deck B.
    Light(1125),
    Light(1126),
    Light(1127),
    Light(1128),
    Light(1129),
    Light(1130),
    Light(1131),
    Light(1132),
    Light(1133),
    Light(1134),
    Light(1135),
    Light(1136),
    Light(1137),
    Light(1139),
    Light(1140),
    Light(1141),
    Light(1142),
    Light(1143),
    Light(1144),
    Light(1145),
    Light(1146),
    Light(1147),
    Light(1148),
    Light(1149),
};

// 143: the headphones mixer.
constexpr ControlTemplate kHeadphonesMixer[] = {
    Slide(1058, 0.0, 1.0).Shown(),
    // No headphones device until one is chosen.
    Slide(1059, 0.0, 1.0).Disabled().Shown(),
    Slide(1060, 0.0, 1.0).Shown(),
    Slide(1063, -1.0, 1.0).Shown(),
    Slide(1064, -1.0, 1.0).Shown(),
    Slide(1065, -1.0, 1.0).Shown(),
    Graph(1061),
    Graph(1062),
    Button(1066, "Separate Ears"),
    // The graph pair's buttons: their captions are the state.
    Button(1021, "Bars").Acting(ControlTemplate::Action::Indicator),
    Button(1022, "Bars").Acting(ControlTemplate::Action::Indicator),
    Button(1023, "2").Acting(ControlTemplate::Action::Indicator),
};

constexpr DialogTemplate kConfigureDialogTemplate{kConfigureDialog, "Tenvo Configuration", ViewLayout::Column,
                                                  kConfigure};
constexpr DialogTemplate kDeckDialogTemplate{kDeckDialog, "Deck #", ViewLayout::Grid, kDeck};
constexpr DialogTemplate kDeckInfoDialogTemplate{kDeckInfoDialog, "Deck # Info", ViewLayout::Grid, kDeckInfo};
constexpr DialogTemplate kEqualizerDialogTemplate{kEqualizerDialog, "Deck # Equalizer", ViewLayout::Column,
                                                  kEqualizer};
constexpr DialogTemplate kMainMixerDialogTemplate{kMainMixerDialog, "Main Mixer", ViewLayout::Column, kMainMixer};
constexpr DialogTemplate kHeadphonesMixerDialogTemplate{kHeadphonesMixerDialog, "Headphones Mixer",
                                                        ViewLayout::Column, kHeadphonesMixer};

constexpr const DialogTemplate* kTemplates[] = {
    &kConfigureDialogTemplate, &kDeckDialogTemplate,       &kDeckInfoDialogTemplate,
    &kEqualizerDialogTemplate, &kMainMixerDialogTemplate, &kHeadphonesMixerDialogTemplate,
};

constexpr bool IdsUnique(std::span<const ControlTemplate> rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (rows[i].id == rows[j].id)
                return false;
    return true;
}
constexpr bool AllIdsUnique()
{
    for (const DialogTemplate* t : kTemplates)
        if (!IdsUnique(t->controls))
            return false;
    return true;
}
static_assert(AllIdsUnique(), "a control id appears twice in one template");

} // namespace

const DialogTemplate& DialogTemplateOf(int templateId)
{
    for (const DialogTemplate* t : kTemplates)
        if (t->id == templateId)
            return *t;
    throw std::out_of_range("no dialog template " + std::to_string(templateId));
}

std::span<const DialogTemplate* const> DialogTemplates() { return kTemplates; }

} // namespace resources
