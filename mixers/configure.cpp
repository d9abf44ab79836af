/*
 * Runs the configuration window: output devices, equalizer latency and type, and the program-wide
 * switches. SetUpToolTips must come first, as it stores the owner that receives the messages and
 * fills the device lists; ApplySettings then selects the stored devices and replays the stored
 * choices through the same setters the mouse handlers use. Most setters update the control, tell
 * the owner or a global, and store the value. The lists, ids and names of the devices share one
 * index, with entry 0 as the disabled output. An optional probe, polled by a timer, drives the
 * device lights.
 */
#include "mixers/configure.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/default_placement.h"
#include "core/messages.h"
#include "core/settings.h"
#include "platform/window/screen_metrics.h"
#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"
#include "ui/layout_view.h"

#include <QWidget>

#include <charconv>
#include <cmath>

CDaxConfigureControls::CDaxConfigureControls()
{
    ui::BuildControls(resources::DialogTemplateOf(resources::kConfigureDialog), All());
}

// This one list serves the template building, the layout's search by id and the view, so a control
// left out of it gets none of the three. The pointers are to members and hold only as long as the
// object does.
std::vector<platform::Control*> CDaxConfigureControls::All()
{
    std::vector<platform::Control*> all = {
        &mainChooser,    &phonesChooser,    &setLatency[0],      &setLatency[1],      &actualLatency[0],
        &actualLatency[1], &latencyText[0], &latencyText[1],     &toolTips,           &scopeTriggering,
        &titleBars,      &graphNumberType,  &eqEngine[0],        &eqEngine[1],        &eqNumberType[0],
        &eqNumberType[1], &tipOfTheDay,     &saveWindowPositions, &deviceLight[0],    &deviceLight[1]};
    // Taken by reference: with a copy, the stored address would be that of the loop variable.
    for (CNiButton& label : labels)
        all.push_back(&label);
    return all;
}

namespace {

// One component of the window's layout: where it sits (fractions of the
// client area), its font (0: none), its pixel insets or height ratio, and
// its help texts.
struct ConfigureCell {
    // Looked up among the controls of All(); a row whose id is not found there is skipped.
    int id;
    float x, y, w, h;
    int font;
    // Four zeros mean no inset, and no pixel rectangle is then set for the component.
    int inset[4];
    // 1.0 means no ratio: SetUpLayout passes on other values only.
    float ratio;
    // A member of fixed pixel height; 0: not one. (The device choosers take
    // their cell: a Qt drop-down opens its list outside its own height.)
    int groupPixels;
    const char* title;
    const char* name;
    const char* description;
};

constexpr const char* kEqNumberTypeText =
    "Change the number type used by the Deck A Equalizer.  You can switch between between floats(32-bit) and "
    "ints(16-bit)";
constexpr const char* kEqTypeText = "Switch between the Orvane and the Direct Sound Equalizer";
constexpr const char* kGraphTypeText =
    "Change the number type used by the graphs and meters between floats(64-bit) and ints(32-bit)";

// In registration order. The actual-latency texts that share the set
// latency's display are not registered a second time: a control is placed
// by one cell only.
constexpr ConfigureCell kCells[] = {
    {1201, 0.72f, 0.44f, 0.28f, 0.12f, 0, {}, 1.0f, 0, "Save Window Positions:",
     "when off, window positions reset at program start",
     "Save the postion of the windows for the next time you load Tenvo."},
    {1179, 0.44f, 0.44f, 0.28f, 0.12f, 0, {}, 1.0f, 0, "Turn On Tip Of The Day:", "tip of the day on/off",
     "When checked, a tip of the day will appear at program start."},
    {1036, 0.38f, 0.66f, 0.12f, 0.12f, 12, {1, 2, 1, 1}, 1.0f, 0, "Deck A EQ Number Type:", "ints or floats for EQ",
     kEqNumberTypeText},
    {1187, 0.27f, 0.66f, 0.11f, 0.12f, 10, {}, 1.0f, 0, "Deck A EQ Number Type:", "ints or floats for EQ",
     kEqNumberTypeText},
    {1189, 0.0f, 0.56f, 0.4f, 0.1f, 12, {}, 1.0f, 0, "Deck A Equalizer Settings:", "deck A EQ settings",
     "All of these controls relate to the Deck A Equalizer."},
    {1066, 0.11f, 0.66f, 0.16f, 0.12f, 12, {1, 2, 1, 1}, 1.0f, 0, "Deck A EQ Type:", "change EQ type", kEqTypeText},
    {1191, 0.0f, 0.66f, 0.11f, 0.12f, 12, {}, 1.0f, 0, "Deck A EQ Type:", "change EQ type", kEqTypeText},
    {1058, 0.0f, 0.78f, 0.42f, 0.2f, 0, {0, 5, 0, 5}, 1.0f, 0, "Deck A Equalizer Latency Setting:",
     "deck A EQ delay", "Use this to adjust the delay of the Equalizer."},
    {1057, 0.42f, 0.78f, 0.08f, 0.2f, 12, {0, 5, 0, 5}, 1.0f, 0, "Deck A Equalizer Latency Value:",
     "deck A EQ delay seconds", "Displays the equalizer delay in seconds."},
    {1059, 0.5f, 0.78f, 0.42f, 0.2f, 0, {0, 5, 0, 5}, 1.0f, 0, "Deck B Equalizer Latency Setting:",
     "deck B EQ delay", "Use this to adjust the delay of the Equalizer."},
    {1062, 0.92f, 0.78f, 0.08f, 0.2f, 12, {0, 5, 0, 5}, 1.0f, 0, "Deck B Equalizer Latency Value:",
     "deck B EQ delay seconds", "Displays the equalizer delay in seconds."},
    {1060, 0.0f, 0.0f, 0.0f, 0.0f, 0, {}, 1.0f, 0, "Actual Deck A Equalizer Latency Setting:",
     "actual deck A EQ delay", "Shows the actual delay of the Equalizer."},
    {1061, 0.0f, 0.0f, 0.0f, 0.0f, 0, {}, 1.0f, 0, "Actual Deck B Equalizer Latency Setting:",
     "actual deck B EQ delay", "Shows the actual delay of the Equalizer."},
    {1037, 0.88f, 0.66f, 0.12f, 0.12f, 12, {1, 2, 1, 1}, 1.0f, 0, "Graphs And Meters Number Type:",
     "ints or floats for graphs", kGraphTypeText},
    {1188, 0.77f, 0.66f, 0.11f, 0.12f, 10, {}, 1.0f, 0, "Deck A EQ Number Type:", "ints or floats for EQ",
     kEqNumberTypeText},
    {1190, 0.5f, 0.56f, 0.4f, 0.1f, 12, {}, 1.0f, 0, "Deck B Equalizer Settings:", "deck B EQ settings",
     "All of these controls relate to the Deck B Equalizer."},
    {1067, 0.61f, 0.66f, 0.16f, 0.12f, 12, {1, 2, 1, 1}, 1.0f, 0, "Deck B EQ Type:", "change EQ type", kEqTypeText},
    {1192, 0.5f, 0.66f, 0.11f, 0.12f, 12, {}, 1.0f, 0, "Deck B EQ Type:", "change EQ type", kEqTypeText},
    {1024, 0.9f, 0.22f, 0.1f, 0.22f, 16, {}, 0.5f, 0, "Graphs And Meters Number Type:",
     "ints or floats for graphs", kGraphTypeText},
    {1193, 0.68f, 0.22f, 0.22f, 0.22f, 12, {}, 1.0f, 0, "Graphs And Meters Number Type:",
     "ints or floats for graphs", kGraphTypeText},
    {1177, 0.0f, 0.14f, 0.44f, 0.14f, 0, {}, 1.0f, 0, "Main Sound Device Chooser:", "main sound device chooser",
     "Select sound device for the Main Mixer output."},
    {1194, 0.0f, 0.0f, 0.35f, 0.14f, 12, {}, 1.0f, 0, "Main Sound Device Chooser:", "main sound device chooser",
     "Select sound device for the Main Mixer output."},
    // The lights beside the choosers' labels: green while the chosen device
    // plays, red when it vanished.
    {1199, 0.36f, 0.0f, 0.08f, 0.14f, 0, {4, 3, 4, 3}, 1.0f, 0, "Main Sound Device Light:",
     "main sound device playing/lost",
     "Green while the main sound device plays, red when it has vanished: choose it again to reopen it."},
    {1178, 0.0f, 0.42f, 0.44f, 0.14f, 0, {}, 1.0f, 0, "Headphones Sound Device Chooser:",
     "headphones sound device chooser", "Select sound device for the Headphones Mixer output."},
    {1195, 0.0f, 0.28f, 0.35f, 0.14f, 12, {}, 1.0f, 0, "Headphones Sound Device Chooser:",
     "headphones sound device chooser", "Select sound device for the Headphones Mixer output."},
    {1200, 0.36f, 0.28f, 0.08f, 0.14f, 0, {4, 3, 4, 3}, 1.0f, 0, "Headphones Sound Device Light:",
     "headphones sound device playing/lost",
     "Green while the headphones sound device plays, red when it has vanished: choose it again to reopen it."},
    {1023, 0.6f, 0.22f, 0.08f, 0.22f, 12, {}, 0.5f, 0, "Title Bars On/Off:", "title bars on/off",
     "Turn the window title bars on and off."},
    {1196, 0.44f, 0.22f, 0.16f, 0.22f, 12, {}, 1.0f, 0, "Title Bars On/Off:", "title bars on/off",
     "Turn the window title bars on and off."},
    {1022, 0.9f, 0.0f, 0.1f, 0.22f, 12, {}, 0.5f, 0, "Scope Graph Triggering On/Off Button:",
     "scope graph triggering on/off", "The scope graph will attempt to lock down the waveform when this is on."},
    {1197, 0.68f, 0.0f, 0.22f, 0.22f, 12, {}, 1.0f, 0, "Scope Graph Triggering On/Off Button:",
     "scope graph triggering on/off", "The scope graph will attempt to lock down the waveform when this is on."},
    {1021, 0.6f, 0.0f, 0.08f, 0.22f, 12, {}, 0.5f, 0, "Tool Tips On/Off:", "tool tips on/off",
     "When on, helpful messages will appear over each control."},
    {1198, 0.44f, 0.0f, 0.16f, 0.22f, 12, {0, 0, 1, 0}, 1.0f, 0, "Tool Tips On/Off:", "tool tips on/off",
     "When checked, helpful messages will appear over each control."},
};

const CNiColor kLightOff(60, 60, 60);
const CNiColor kLightPlaying(40, 255, 60);
const CNiColor kLightLost(255, 50, 40);

} // namespace

CDaxConfigure::CDaxConfigure()
{
    // The handlers capture d by value, so each keeps its own deck number after the loop has ended.
    for (int d = 0; d < 2; ++d) {
        // The hidden actual-latency slide shows the deck's latency; the
        // latency itself is written where it is decided (SetActualLatency),
        // as a slide set to the value it has raises no event.
        actualLatency[d].ValueChanged.Connect([d](int pointer, double v) {
            // The cast drops the fraction: a slide at 29.5 is written as 29 blocks.
            if (pointer == 1)
                g_actualEqLatencyBlocks[d] = static_cast<std::int32_t>(v);
        });
        // SetEqLatency sets this same slide again, which ends there because a slide set to the
        // value it already has raises no event.
        setLatency[d].ValueChanged.Connect([this, d](int pointer, double v) {
            if (pointer == 1)
                SetEqLatency(d, static_cast<int>(v));
        });
        eqEngine[d].MouseDown.Connect([this, d](int button, int, int, int) {
            if (button == 1)
                PressEqEngine(d);
        });
        eqNumberType[d].MouseDown.Connect([this, d](int button, int, int, int) {
            if (button == 1)
                PressEqNumberType(d);
        });
    }
    // The caption holds the state of these switches. Only the text "OFF" turns one on; any other
    // caption turns it off.
    toolTips.MouseDown.Connect([this](int button, int, int, int) {
        if (button == 1)
            SetToolTips(toolTips.Caption() == "OFF");
    });
    scopeTriggering.MouseDown.Connect([this](int button, int, int, int) {
        if (button == 1)
            SetScopeTriggering(scopeTriggering.Caption() == "OFF");
    });
    titleBars.MouseDown.Connect([this](int button, int, int, int) {
        if (button == 1)
            SetTitleBars(titleBars.Caption() == "OFF");
    });
    graphNumberType.MouseDown.Connect([this](int button, int, int, int) {
        if (button == 1)
            SetGraphNumberType(graphNumberType.Caption() == "Floats" ? "Ints" : "Floats");
    });
    mainChooser.SelChange.Connect([this] { OnMainDeviceChanged(); });
    phonesChooser.SelChange.Connect([this] { OnPhonesDeviceChanged(); });
    // Picking the entry already chosen changes no selection: it reopens a
    // device that vanished.
    mainChooser.SelEndOk.Connect([this] { DevicePicked(0); });
    phonesChooser.SelEndOk.Connect([this] { DevicePicked(1); });
    // SetUpToolTips loads this box from the same setting, so an event raised by that load writes
    // back the value just read.
    tipOfTheDay.ValueChanged.Connect([](bool on) { CDaxSettings().SetShowTipOfTheDay(on); });
    for (CNiButton& light : deviceLight) {
        light.SetOffColor(kLightOff);
        light.SetOnColor(kLightPlaying);
    }
}

// Stops the timer that SetOutputProbe may have started, so that no tick is left running for a
// destroyed window.
CDaxConfigure::~CDaxConfigure()
{
    KillTimer(1);
}

// Turns blocks of 1176/44100 s, about 26.7 ms each, into seconds cut down to tenths, not rounded.
// 20 blocks are 0.533 s and give "0.5 s"; 118 blocks are 3.147 s and give "3.1 s". Printing six
// digits hides the small float error left by the multiplication by 0.1.
std::string CDaxConfigure::LatencyText(double blocks)
{
    const float tenths = std::trunc(static_cast<float>(blocks) * 1176.0f * (1.0f / 44100.0f) * 10.0f);
    const float seconds = tenths * 0.1f;
    char text[32];
    // Like "%g", whatever the user's locale.
    const auto end = std::to_chars(text, text + sizeof text, seconds, std::chars_format::general, 6).ptr;
    // to_chars writes no terminating zero, so the end pointer marks the length.
    return std::string(text, end) + " s";
}

void CDaxConfigure::SetUpToolTips(platform::HWND owner)
{
    // Set before anything else, since the setters and device changes address their messages to
    // this window.
    m_owner = owner;
    // The start values are not a user's choice: nothing is stored for them.
    m_settingUp = true;
    for (int d = 0; d < 2; ++d) {
        setLatency[d].GetAxis().SetMinMax(5.0, 118.0);
        // This maximum also fixes the two forced latencies: ShowEqLatency takes a quarter of it,
        // 29.5, and ShowActualEqLatency the whole 118.
        actualLatency[d].GetAxis().SetMinMax(5.0, 118.0);
        setLatency[d].SetValue(15);
        // Whatever the slide held, the latency starts at the quarter.
        SetEqLatency(d, static_cast<int>(setLatency[d].Value()));
        m_quarterLatency[d] = m_fullLatency[d] = 0;
        SetActualLatency(d, kStartActualLatency);
    }
    // From here on SetEqLatency stores what it is given.
    m_settingUp = false;
    SetUpLayout();
    // This fills the lists without choosing an entry. ApplySettings selects by name from them, so
    // it has to run later.
    FillSoundDeviceChoosers(platform::SoundDevice::Enumerate());
    // The check box shows what start-up will do.
    tipOfTheDay.SetValue(CDaxSettings().GetShowTipOfTheDay());
    if (m_view)
        OnSize(ui::kSizeRestored);
    m_layout.ToolTips().Activate(g_toolTipsOn.load() != 0);
}

void CDaxConfigure::SetUpLayout()
{
    // Dropping the old components first lets the rows be registered again from index 0.
    m_layout.ResetComponents();
    m_layout.UseSmallCaption();
    std::vector<platform::Control*> controls = All();
    auto byId = [&controls](int id) -> platform::Control* {
        for (platform::Control* c : controls)
            if (c->Id() == id)
                return c;
        return nullptr;
    };
    for (const ConfigureCell& cell : kCells) {
        platform::Control* control = byId(cell.id);
        if (!control)
            continue;
        // The count before the add is the index the new component will get, so the texts set now
        // belong to it. Rows without a control are skipped before this point and leave no gap in
        // the numbering.
        const int index = m_layout.Count();
        m_layout.SetComponentTitle(index, cell.title);
        m_layout.SetComponentDescription(index, cell.description);
        m_layout.SetComponentName(index, cell.name);
        m_layout.ToolTips().AddTool(*control, cell.name);
        // A pixel height wins over a font, and a row with neither is placed as a plain component.
        if (cell.groupPixels > 0)
            m_layout.AddGroupMember(control, cell.x, cell.y, cell.w, cell.h, cell.groupPixels, 0);
        else if (cell.font > 0)
            m_layout.AddNiFontComponentScaled(control, cell.x, cell.y, cell.w, cell.h, cell.font);
        else
            m_layout.AddComponent(control, cell.x, cell.y, cell.w, cell.h);
        if (cell.inset[0] || cell.inset[1] || cell.inset[2] || cell.inset[3])
            m_layout.SetComponentPixelRect(index, cell.inset[0], cell.inset[1], cell.inset[2], cell.inset[3]);
        if (cell.ratio != 1.0f)
            m_layout.SetComponentSizeRatio(index, cell.ratio);
    }
    // Runs once the rows are registered, so the calculation covers them together.
    m_layout.CalculateLayout(kDialogId);
}

void CDaxConfigure::FillSoundDeviceChoosers(const std::vector<platform::SoundDeviceInfo>& devices,
                                            const DeviceOpener& opener)
{
    mainChooser.ResetContent();
    phonesChooser.ResetContent();
    m_mainIds.clear();
    m_phonesIds.clear();
    m_mainNames.clear();
    // -1 means that no entry of that chooser carries the lost mark.
    m_lostEntry[0] = m_lostEntry[1] = -1;
    mainChooser.AddString(kDisabledEntry);
    // The disabled entry gets an empty id, which EntryId turns into null. It also keeps the ids in
    // step with the list: the first device is entry 1 in both.
    m_mainIds.emplace_back();
    m_mainNames.emplace_back(kDisabledEntry);
    int kept = 0;
    for (const platform::SoundDeviceInfo& device : devices) {
        // kept counts the devices that opened, so one that fails takes no place. Once kMaxDevices
        // are listed the rest are passed over without being opened.
        if (device.name == kPrimaryDriverEntry || kept == kMaxDevices)
            continue;
        // One device open at a time: ALSA hardware devices refuse a second
        // opener, so holding them all would fail devices that work.
        const bool opens = opener ? opener(device) : [&] {
            // Local to the lambda, so the device is released again before the next one is tried.
            std::unique_ptr<platform::SoundDevice> probe;
            return platform::SoundDevice::Open(device.id, &probe) == platform::DS_OK && probe;
        }();
        if (!opens)
            continue;
        mainChooser.AddString(device.name);
        m_mainIds.push_back(device.id);
        m_mainNames.push_back(device.name);
        ++kept;
    }
    // The headphones list is a copy of the main one in the same order. DeviceChanged depends on
    // this when it compares the two selections by index to find a shared device.
    for (int i = 0; i < mainChooser.GetCount(); ++i)
        phonesChooser.AddString(mainChooser.GetLBText(i));
    m_phonesIds = m_mainIds;
    m_phonesNames = m_mainNames;
}

// Null stands for no selection, an index past the list, or the disabled entry. Otherwise the
// pointer leads into the id list itself and is good only until FillSoundDeviceChoosers rebuilds
// that list.
const std::string* CDaxConfigure::EntryId(const platform::ComboBox& chooser,
                                          const std::vector<std::string>& ids)
{
    const int s = chooser.GetCurSel();
    if (s < 0 || s >= static_cast<int>(ids.size()) || ids[s].empty())
        return nullptr;
    return &ids[s];
}

const std::string* CDaxConfigure::GetMainDeviceGuid() const { return EntryId(mainChooser, m_mainIds); }
const std::string* CDaxConfigure::GetPhonesDeviceGuid() const { return EntryId(phonesChooser, m_phonesIds); }

std::string CDaxConfigure::GetMainDeviceName() const
{
    const int s = mainChooser.GetCurSel();
    // Empty when the list holds nothing but the disabled entry. The name comes from the stored
    // names and not from the chooser's text, which may carry the lost mark.
    return mainChooser.GetCount() > 1 && s >= 0 && s < static_cast<int>(m_mainNames.size()) ? m_mainNames[s]
                                                                                             : std::string();
}

std::string CDaxConfigure::GetPhonesDeviceName() const
{
    const int s = phonesChooser.GetCurSel();
    return phonesChooser.GetCount() > 1 && s >= 0 && s < static_cast<int>(m_phonesNames.size()) ? m_phonesNames[s]
                                                                                                 : std::string();
}

void CDaxConfigure::DeviceChanged(int which)
{
    platform::ComboBox& own = which == 0 ? mainChooser : phonesChooser;
    platform::ComboBox& other = which == 0 ? phonesChooser : mainChooser;
    // A new choice clears the vanished mark: the next look at the outputs
    // tells how the device opened.
    ShowOutputState(which, OutputState::Off);
    const int s = own.GetCurSel();
    own.SetCurSel(s);
    // One device never serves both outputs; the disabled entry may.
    if (s > 0 && other.GetCurSel() == s) {
        // The other output is switched off and announced before this one is, so the owner hears
        // that the device is free before it is asked to use it. The nested call has selection 0
        // and therefore cannot come back here. With the headphones on entry 2, choosing 2 for the
        // main output moves the headphones to 0 and stores that.
        other.SetCurSel(0);
        DeviceChanged(1 - which);
    }
    // No selection (an empty chooser) is the disabled entry: the output goes
    // off and nothing is stored.
    const std::string* id = s < 0 ? nullptr : EntryId(own, which == 0 ? m_mainIds : m_phonesIds);
    // The message carries a pointer to the id in this window's own list, or null for the disabled
    // entry. A receiver that needs the id for longer must copy it.
    platform::SendMessage(m_owner, WM_APP_OUTPUT_DEVICE, static_cast<platform::WPARAM>(which),
                          reinterpret_cast<platform::LPARAM>(id));
    if (s < 0)
        return;
    own.SetCurSel(s);
    const std::vector<std::string>& names = Names(which);
    // The plain name is stored, so that SelectByName can find it again at the next start.
    const std::string name = s < static_cast<int>(names.size()) ? names[s] : own.GetWindowText();
    CDaxSettings settings;
    if (which == 0)
        settings.SetSoundDeviceMain(name);
    else
        settings.SetSoundDevicePhones(name);
    // Shows the result at once instead of at the next timer tick.
    CheckOutputs();
}

// With no entry marked lost the index is -1 and the pick is ignored, so choosing a working device
// again does not reopen it.
void CDaxConfigure::DevicePicked(int which)
{
    const platform::ComboBox& own = which == 0 ? mainChooser : phonesChooser;
    // Only a pick of the entry already chosen: another entry's pick goes
    // through the selection change.
    if (m_lostEntry[which] >= 0 && own.GetCurSel() == m_lostEntry[which])
        DeviceChanged(which);
}

// An empty probe stops the timer, and the lights then keep what they last showed, because
// CheckOutputs returns without a probe.
void CDaxConfigure::SetOutputProbe(OutputProbe probe)
{
    m_probe = std::move(probe);
    if (m_probe)
        SetTimer(1, kProbeMs);
    else
        KillTimer(1);
    CheckOutputs();
}

void CDaxConfigure::OnTimer(platform::UINT id)
{
    if (id == 1)
        CheckOutputs();
}

void CDaxConfigure::CheckOutputs()
{
    if (!m_probe)
        return;
    for (int which = 0; which < 2; ++which) {
        const platform::ComboBox& own = which == 0 ? mainChooser : phonesChooser;
        // No device chosen: off, whatever the owner still holds.
        const OutputState state = own.GetCurSel() > 0 ? m_probe(which) : OutputState::Off;
        // Acts on a change only, since ShowOutputState may delete and insert list entries, which
        // need not happen on each tick.
        if (state != m_shown[which])
            ShowOutputState(which, state);
    }
}

// Works in two steps: first the old mark is undone from the stored name, then a new one is added
// if needed. Starting from the plain name keeps the suffix from being added twice when the state
// is Lost on two calls running.
void CDaxConfigure::ShowOutputState(int which, OutputState state)
{
    platform::ComboBox& own = which == 0 ? mainChooser : phonesChooser;
    const std::vector<std::string>& names = Names(which);
    // The entry's text back to the device's name...
    if (int lost = m_lostEntry[which]; lost >= 0 && lost < static_cast<int>(names.size())) {
        // The selection is remembered because deleting an entry can clear or shift it.
        const int s = own.GetCurSel();
        own.DeleteString(lost);
        own.InsertString(lost, names[lost]);
        own.SetCurSel(s);
    }
    m_lostEntry[which] = -1;
    // ...or, for a device that vanished, marked as lost.
    const int s = own.GetCurSel();
    // Entry 0 is the disabled output and has no device to lose, so it is not marked.
    if (state == OutputState::Lost && s > 0 && s < static_cast<int>(names.size())) {
        own.DeleteString(s);
        own.InsertString(s, names[s] + kLostSuffix);
        own.SetCurSel(s);
        m_lostEntry[which] = s;
    }
    m_shown[which] = state;
    CNiButton& light = deviceLight[which];
    light.SetOnColor(state == OutputState::Lost ? kLightLost : kLightPlaying);
    light.SetValue(state != OutputState::Off);
}

void CDaxConfigure::OnMainDeviceChanged() { DeviceChanged(0); }
void CDaxConfigure::OnPhonesDeviceChanged() { DeviceChanged(1); }

// Compares the stored names, so an entry marked as lost is still found, and the first of two equal
// names wins. It moves the selection and nothing else: the caller has to run the change handler to
// tell the owner and store the choice.
bool CDaxConfigure::SelectByName(int which, const std::string& name)
{
    platform::ComboBox& own = which == 0 ? mainChooser : phonesChooser;
    const std::vector<std::string>& names = Names(which);
    for (int i = 0; i < own.GetCount() && i < static_cast<int>(names.size()); ++i) {
        if (names[i] == name) {
            own.SetCurSel(i);
            return true;
        }
    }
    return false;
}

// An unknown name returns false and leaves the selection, the owner and the store as they were.
bool CDaxConfigure::SelectMainDevice(const std::string& name)
{
    if (!SelectByName(0, name))
        return false;
    OnMainDeviceChanged();
    return true;
}

bool CDaxConfigure::SelectPhonesDevice(const std::string& name)
{
    if (!SelectByName(1, name))
        return false;
    OnPhonesDeviceChanged();
    return true;
}

void CDaxConfigure::SetEqLatency(int deck, int blocks)
{
    if (deck != 0 && deck != 1)
        return;
    // Raises this again, nested, with the same value when it changes.
    setLatency[deck].SetValue(blocks);
    // Read back from the slide, so the text, the global and the store agree with what the slide
    // holds and not with what was asked for.
    const double v = setLatency[deck].Value();
    latencyText[deck].SetStateTexts(LatencyText(v));
    const auto stored = static_cast<std::int32_t>(v);
    g_eqLatencySetting[deck] = stored;
    if (!m_settingUp)
        CDaxSettings().SetEqLatencyInNotifies(deck, stored);
}

// Writes the global directly as well as the slide, so it is right even when the slide raises no
// event. 29.5 stays on the slide while the global gets 29.
void CDaxConfigure::SetActualLatency(int deck, double blocks)
{
    actualLatency[deck].SetValue(blocks);
    g_actualEqLatencyBlocks[deck] = static_cast<std::int32_t>(blocks);
}

// A flag of 0 forces the quarter latency and any other flag lifts it. Lifting it goes to the full
// latency if that is still forced, otherwise to the user's setting. With the setting at 15:
// quarter forced gives 29.5, full forced then gives 118, lifting the quarter keeps 118, and
// lifting the full returns to 15.
void CDaxConfigure::ShowEqLatency(int deck, int flag)
{
    if (deck != 0 && deck != 1)
        return;
    m_quarterLatency[deck] = flag ? 0 : 1;
    double v;
    if (flag) {
        if (m_fullLatency[deck]) {
            // The nested call passes 0 and so takes the other branch there; the two methods cannot
            // call each other in a loop.
            ShowActualEqLatency(deck, 0);
            return;
        }
        v = setLatency[deck].Value();
    } else {
        v = 0.25 * actualLatency[deck].GetAxis().GetMaximum();
    }
    SetActualLatency(deck, v);
}

// The mirror of ShowEqLatency for the full latency: lifting it falls back to the quarter while
// that is still forced. When both are forced, the later call decides.
void CDaxConfigure::ShowActualEqLatency(int deck, int flag)
{
    if (deck != 0 && deck != 1)
        return;
    m_fullLatency[deck] = flag ? 0 : 1;
    double v;
    if (flag) {
        if (m_quarterLatency[deck]) {
            ShowEqLatency(deck, 0);
            return;
        }
        v = setLatency[deck].Value();
    } else {
        v = actualLatency[deck].GetAxis().GetMaximum();
    }
    SetActualLatency(deck, v);
}

void CDaxConfigure::SetToolTips(bool on)
{
    toolTips.SetStateTexts(on ? "ON" : "OFF");
    g_toolTipsOn = on ? 1 : 0;
    CDaxSettings().SetToolTipsOnSettingName(on);
}

void CDaxConfigure::SetScopeTriggering(bool on)
{
    scopeTriggering.SetStateTexts(on ? "ON" : "OFF");
    platform::InterlockedExchange(g_scopeTriggerOn, on ? 1 : 0);
    CDaxSettings().SetScopeTriggerOnState(on);
}

void CDaxConfigure::SetTitleBars(bool on)
{
    titleBars.SetStateTexts(on ? "ON" : "OFF");
    // This window's own frame is not changed here; ShowFrame does that.
    platform::SendMessage(m_owner, WM_APP_TITLE_BARS, on ? 1 : 0, 0);
    CDaxSettings().SetTitleBarsOnState(on);
}

void CDaxConfigure::SetGraphNumberType(const std::string& type)
{
    // Any other text is ignored before the caption, the owner or the store is touched.
    if (type != "Ints" && type != "Floats")
        return;
    const bool ints = type == "Ints";
    graphNumberType.SetStateTexts(type);
    // The two parameters are opposites: "Ints" sends 0 and 1, "Floats" sends 1 and 0.
    platform::SendMessage(m_owner, WM_APP_GRAPH_NUMBER_TYPE, ints ? 0 : 1, ints ? 1 : 0);
    CDaxSettings().SetGraphNumberType(type);
}

// Despite the name it posts once. The caller goes on without waiting for the message to be
// handled.
void CDaxConfigure::PostUntilDone(unsigned message, int deck, int value)
{
    // A post fails only for a window that does not exist, which trying
    // again cannot mend.
    platform::PostMessage(m_owner, message, static_cast<platform::WPARAM>(deck), value);
}

// Flips the caption and posts the new state. Nothing is stored here, and the same holds for
// PressEqNumberType.
void CDaxConfigure::PressEqEngine(int deck)
{
    if (deck != 0 && deck != 1)
        return;
    const bool own = eqEngine[deck].Caption() == "Direct Sound";
    eqEngine[deck].SetStateTexts(own ? "Orvane" : "Direct Sound");
    PostUntilDone(WM_APP_EQ_ENGINE, deck, own ? 1 : 0);
}

void CDaxConfigure::PressEqNumberType(int deck)
{
    if (deck != 0 && deck != 1)
        return;
    const bool ints = eqNumberType[deck].Caption() == "Floats";
    eqNumberType[deck].SetStateTexts(ints ? "Ints" : "Floats");
    PostUntilDone(WM_APP_EQ_NUMBER_TYPE, deck, ints ? 1 : 0);
}

void CDaxConfigure::ApplySettings()
{
    CDaxSettings settings;
    auto select = [this](int which, const std::string& name, int fallback) {
        platform::ComboBox& chooser = which == 0 ? mainChooser : phonesChooser;
        // A name not in the list falls back to entry 1 for the main output and entry 2 for the
        // headphones. With one device the list has two entries, so the headphones' 2 is out of
        // reach and they get the disabled entry. The change handler that follows stores the
        // fallback as the new choice.
        if (!SelectByName(which, name))
            chooser.SetCurSel(chooser.GetCount() > fallback ? fallback : 0);
    };
    // Both names first: the main choice may take the headphones' device and
    // store the disabled entry for them before they are read.
    const std::string mainName = settings.GetSoundDeviceMain();
    const std::string phonesName = settings.GetSoundDevicePhones();
    select(0, mainName, 1);
    OnMainDeviceChanged();
    // Comes after the main output, so if both stored names are the same device the headphones keep
    // it and the main output moves to the disabled entry.
    select(1, phonesName, 2);
    OnPhonesDeviceChanged();

    SetGraphNumberType(settings.GetGraphNumberType());
    SetScopeTriggering(settings.GetScopeTriggerOnState());
    SetTitleBars(settings.GetTitleBarsOnState());
    SetToolTips(settings.GetToolTipsOnSettingName());
    for (int d = 0; d < 2; ++d)
        SetEqLatency(d, settings.GetEqLatencyInNotifies(d));

    // Every press posts its state, so the main mixer always gets at least
    // one message and the last one carries the final state.
    for (int d = 0; d < 2; ++d) {
        // Each press flips between two texts, so the loop needs at most one more. If the caption
        // is "Floats" and that is wanted, the first press posts 1 for "Ints" and the second posts
        // 0 for "Floats".
        const char* want = settings.GetDeckEQNumberType(d) == 1 ? "Ints" : "Floats";
        PressEqNumberType(d);
        while (eqNumberType[d].Caption() != want)
            PressEqNumberType(d);
    }
    for (int d = 0; d < 2; ++d) {
        const char* want = settings.GetDeckEQType(d) == 1 ? "Orvane" : "Direct Sound";
        PressEqEngine(d);
        while (eqEngine[d].Caption() != want)
            PressEqEngine(d);
    }
    // This second setting has the last word: if it disagrees with the number type applied above,
    // the type is switched and stored again.
    const bool useInts = settings.GetUseIntegersForGraphs();
    if (useInts && graphNumberType.Caption() == "Floats")
        SetGraphNumberType("Ints");
    else if (!useInts && graphNumberType.Caption() == "Ints")
        SetGraphNumberType("Floats");
}

// Creates the window on first use and gives it its default rectangle. OnSize comes last because it
// does nothing until m_view is set.
QWidget* CDaxConfigure::View()
{
    if (!m_view) {
        const std::vector<platform::Control*> controls = All();
        m_view = ui::CreateLayoutView(
            "Tenvo Configuration", controls, m_layout,
            ui::LayoutViewEvents{[this] { OnCancel(); }, [this](int sizeType) { OnSize(sizeType); }});
        const platform::ScreenMetrics m = platform::GetScreenMetrics();
        const ::WindowRect r = DefaultWindowRect(kDialogId, 0, false, m.fullScreenWidth, m.fullScreenHeight,
                                                 m.fullScreenHeight);
        ui::SetViewWindowRect(m_view.get(), m_layout, LayoutRect{r.left, r.top, r.right, r.bottom});
        OnSize(ui::kSizeRestored);
    }
    return m_view.get();
}

// Hiding a window that was not yet made returns early, as View() would create it just to hide it.
void CDaxConfigure::Show(bool on)
{
    if (!on && !m_view)
        return;
    ui::ShowLayoutView(View(), on);
}

// The window is hidden, not destroyed, so its controls and choices remain for the next Show.
void CDaxConfigure::OnCancel()
{
    platform::SendMessage(m_owner, WM_APP_WINDOW_CLOSED, kDialogId, 0);
    Show(false);
}

// A minimised window keeps its last layout instead of being fitted to the minimised size.
void CDaxConfigure::OnSize(int sizeType)
{
    if (sizeType == ui::kSizeMinimized || !m_view)
        return;
    m_layout.RepositionAll(ui::GetViewWindowRect(m_view.get(), m_layout));
}

// Also works before the view exists: the layout keeps the caption flag. The flag is set before
// OnSize so that the controls are placed with it in effect.
void CDaxConfigure::ShowFrame(bool on)
{
    m_layout.SetHasCaption(on);
    if (m_view)
        ui::SetViewFrame(m_view.get(), on);
    OnSize(ui::kSizeRestored);
}

// Falls back to the layout's rectangle instead of creating a window just to measure it.
LayoutRect CDaxConfigure::GetWindowRect() const
{
    return m_view ? ui::GetViewWindowRect(m_view.get(), m_layout) : m_layout.WindowRect();
}

// Creates the window if needed, so the default rectangle set by View() is replaced by r.
void CDaxConfigure::SetWindowRect(const LayoutRect& r)
{
    ui::SetViewWindowRect(View(), m_layout, r);
    OnSize(ui::kSizeRestored);
}
