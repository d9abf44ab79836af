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
    // CD error correction: captions only in CD mode, out of sight.
    Button(1057).Disabled(),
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
    Button(1021).Shown(),
    Button(1066).Shown(),
    Button(1036).Shown(),
    Button(1037).Shown(),
    Button(1038).Shown(),
    Button(1091).Shown(),
    Button(1092).Shown(),
    Light(1168).Shown(),
    Graph(1117),
    Graph(1118),
    Button(1171, "0.0"),
    Button(1172, "0.0"),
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
