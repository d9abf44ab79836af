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
    // Set latency of deck A, deck B in seconds.
    Label(1057, "0.4 s").Shown(),
    Label(1062, "0.4 s").Shown(),
    // Switches show their state as their caption; the window toggles them.
    Button(1021, "ON").Acting(Action::Indicator).Shown(),
    Button(1022, "OFF").Acting(Action::Indicator).Shown(),
    Button(1023, "ON").Acting(Action::Indicator).Shown(),
    Button(1024, "Floats").Acting(Action::Indicator).Shown(),
    Button(1066, "Orvane").Acting(Action::Indicator).Shown(),
    Button(1067, "Orvane").Acting(Action::Indicator).Shown(),
    Button(1036, "Ints").Acting(Action::Indicator).Shown(),
    Button(1037, "Ints").Acting(Action::Indicator).Shown(),
    // Check boxes.
    Button(1179, "Tip Of The Day").Acting(Action::SwitchWhenPressed),
    Button(1201, "Save Window Positions").Acting(Action::SwitchWhenPressed),
    // Whether the chosen main and headphones devices play.
    Light(1199),
    Light(1200),
    Label(1187, "Num Type:"),
    Label(1188, "Num Type:"),
    Label(1189, "Deck A EQ Settings:"),
    Label(1190, "Deck B EQ Settings:"),
    Label(1191, "Type:"),
    Label(1192, "Type:"),
    Label(1193, "Graph Num Type:"),
    Label(1194, "Main Sound Device:"),
    Label(1195, "Phones Sound Device:"),
    Label(1196, "Title Bars:"),
    Label(1197, "ScopeTriggering:"),
    Label(1198, "Tool Tips:"),
};

// 131: the deck window, in id order. The deck lays it out itself (its
// layout table), so no row is in the plain view.
constexpr ControlTemplate kDeck[] = {
    Button(1021, "eject").Acting(Action::Indicator),
    Button(1022, "start").Acting(Action::Indicator),
    Button(1023, "drop").Acting(Action::Indicator),
    Button(1024, "fwd", "rev").Acting(Action::SwitchWhenPressed),
    Button(1025, "<<").Acting(Action::SwitchUntilReleased),
    Button(1026, ">>").Acting(Action::SwitchUntilReleased),
    Button(1027, "|<").Acting(Action::Indicator),
    Button(1028, ">|").Acting(Action::Indicator),
    // Graph range: pointers 1 and 2 the user's, 3 and 4 the band levels.
    Slide(1029, 0.0, 280000.0).Pointers(4, 3),
    Button(1036, "EQ"),
    Button(1037, "list"),
    Button(1038, "info"),
    Button(1057, "fix").Hidden(),
    Slide(1058, -8.0, 8.0),
    // Until an effect is chosen its slides run 0 .. 1.
    Slide(1059, 0.0, 1.0),
    Slide(1060, 0.0, 1.0),
    Slide(1063, -1.0, 1.0),
    // The deck opens on the spectrum; the scope's controls are stacked
    // under the beat light band selector, out of sight.
    Button(1066, "Bars").Acting(Action::Indicator),
    Graph(1067),
    Graph(1068),
    ComboBox(1069),
    Slide(1070, 0.0, 24.0),
    Button(1071, "3D").Acting(Action::Indicator),
    Knob(1072, 0.0, 1.0).Pointers(2, 2).Hidden(),
    Knob(1073, 0.0, 1.0).Pointers(2, 2),
    Button(1074, "File").Acting(Action::Indicator),
    Slide(1075, 0.0, 1.0).PointerColor(kPointerGrey),
    Button(1076, "reset"),
    ComboBox(1077),
    Button(1078, "1").Acting(Action::Indicator),
    Button(1079, "pan"),
    // Auto-pan speed in sweeps per second.
    Slide(1080, 0.0, 2.0),
    Button(1081, "2").Acting(Action::Indicator),
    Button(1082, "3").Acting(Action::Indicator),
    Button(1083, "6").Acting(Action::Indicator),
    Button(1084, "12").Acting(Action::Indicator),
    Button(1085, "24").Acting(Action::Indicator),
    Button(1086, "1").Hidden(),
    Button(1087, "2").Hidden(),
    Button(1088, "3").Hidden(),
    Button(1089, "Man").Acting(Action::Indicator),
    Button(1090, "Drag").Acting(Action::Indicator),
    Button(1091, "PV"),
    Button(1092, "-1%").Acting(Action::Indicator),
    Button(1093, "+1%").Acting(Action::Indicator),
    Slide(1094, -1.0, 1.0),
    // Scope gain as a factor on the traces.
    Slide(1095, 0.0, 10.0).Value(1.0).Hidden(),
    Slide(1096, 50.0, 96.0).Pointers(2, 2),
    Slide(1097, 50.0, 96.0).Pointers(2, 2),
    Button(1098, "sum").Hidden(),
    Button(1099, "Elapsed In Track:").Acting(Action::Indicator),
    Label(1103, "No Track Is Loaded"),
    Label(1104, "0/0"),
    Light(1105),
    Light(1106),
    Label(1107, ""),
    Label(1108, ""),
    Light(1109),
    Label(1112, "0.0%"),
    Label(1113, "00:00:00"),
    Label(1114, "0.0"),
    Slide(1204, 0.1, 10.0).Value(1.0).Hidden(),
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

// 137: the equalizer's band level slides, band 0 (lowest) first, on the own
// equalizer's axis (each mode gives them theirs); pointer 2 shows the gain
// the anti-clip rule applies.
constexpr ControlTemplate kEqualizer[] = {
    Slide(1037, 0.0, 2.0).Pointers(2, 2), Slide(1038, 0.0, 2.0).Pointers(2, 2),
    Slide(1039, 0.0, 2.0).Pointers(2, 2), Slide(1040, 0.0, 2.0).Pointers(2, 2),
    Slide(1041, 0.0, 2.0).Pointers(2, 2), Slide(1042, 0.0, 2.0).Pointers(2, 2),
    Slide(1043, 0.0, 2.0).Pointers(2, 2), Slide(1044, 0.0, 2.0).Pointers(2, 2),
    Slide(1045, 0.0, 2.0).Pointers(2, 2), Slide(1046, 0.0, 2.0).Pointers(2, 2),
    Slide(1047, 0.0, 2.0).Pointers(2, 2), Slide(1048, 0.0, 2.0).Pointers(2, 2),
    // Selected band (axis 0..band count - 1), frequency response, isolate.
    Slide(1049, 0.0, 2.0).Shown(),
    Graph(1029).Shown(),
    Button(1050, "Isolate", "Isolate -->").Acting(Action::Indicator).Shown(),
    Button(1021, "EQ On"),
    Button(1022, "Anti-Clip"),
    ComboBox(1030),
    Button(1031, "12").Acting(Action::Indicator),
    Button(1032, "6").Acting(Action::Indicator),
    Button(1033, "3").Acting(Action::Indicator),
    Button(1034, "2").Acting(Action::Indicator),
    Slide(1035, 10.0, 500.0),
    Button(1036, "Reset").Acting(Action::Indicator),
    Label(1051, "100"),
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
