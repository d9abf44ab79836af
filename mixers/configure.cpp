#include "mixers/configure.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"

#include <QWidget>

#include <charconv>
#include <cmath>

CDaxConfigureControls::CDaxConfigureControls()
{
    ui::BuildControls(resources::DialogTemplateOf(resources::kConfigureDialog), All());
}

std::vector<platform::Control*> CDaxConfigureControls::All()
{
    return {&mainChooser,     &phonesChooser,    &setLatency[0],      &setLatency[1],   &actualLatency[0],
            &actualLatency[1], &latencyText[0],  &latencyText[1],     &toolTips,        &scopeTriggering,
            &titleBars,        &graphNumberType, &eqEngine[0],        &eqEngine[1],     &eqNumberType[0],
            &eqNumberType[1]};
}

CDaxConfigure::CDaxConfigure()
{
    for (int d = 0; d < 2; ++d) {
        // The hidden actual-latency slide shows the deck's latency; the
        // latency itself is written where it is decided (SetActualLatency),
        // as a slide set to the value it has raises no event.
        actualLatency[d].ValueChanged.Connect([d](int pointer, double v) {
            if (pointer == 1)
                g_actualEqLatencyBlocks[d] = static_cast<std::int32_t>(v);
        });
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
}

CDaxConfigure::~CDaxConfigure() = default;

std::string CDaxConfigure::LatencyText(double blocks)
{
    const float tenths = std::trunc(static_cast<float>(blocks) * 1176.0f * (1.0f / 44100.0f) * 10.0f);
    const float seconds = tenths * 0.1f;
    char text[32];
    // Like "%g", whatever the user's locale.
    const auto end = std::to_chars(text, text + sizeof text, seconds, std::chars_format::general, 6).ptr;
    return std::string(text, end) + " s";
}

void CDaxConfigure::SetUpToolTips(platform::HWND owner)
{
    m_owner = owner;
    // The start values are not a user's choice: nothing is stored for them.
    m_settingUp = true;
    for (int d = 0; d < 2; ++d) {
        setLatency[d].GetAxis().SetMinMax(5.0, 118.0);
        actualLatency[d].GetAxis().SetMinMax(5.0, 118.0);
        setLatency[d].SetValue(15);
        // Whatever the slide held, the latency starts at the quarter.
        SetEqLatency(d, static_cast<int>(setLatency[d].Value()));
        m_quarterLatency[d] = m_fullLatency[d] = 0;
        SetActualLatency(d, kStartActualLatency);
    }
    m_settingUp = false;
    FillSoundDeviceChoosers(platform::SoundDevice::Enumerate());
}

void CDaxConfigure::FillSoundDeviceChoosers(const std::vector<platform::SoundDeviceInfo>& devices,
                                            const DeviceOpener& opener)
{
    mainChooser.ResetContent();
    phonesChooser.ResetContent();
    m_mainIds.clear();
    m_phonesIds.clear();
    mainChooser.AddString(kDisabledEntry);
    m_mainIds.emplace_back();
    int kept = 0;
    for (const platform::SoundDeviceInfo& device : devices) {
        if (device.name == kPrimaryDriverEntry || kept == kMaxDevices)
            continue;
        // One device open at a time: ALSA hardware devices refuse a second
        // opener, so holding them all would fail devices that work.
        const bool opens = opener ? opener(device) : [&] {
            std::unique_ptr<platform::SoundDevice> probe;
            return platform::SoundDevice::Open(device.id, &probe) == platform::DS_OK && probe;
        }();
        if (!opens)
            continue;
        mainChooser.AddString(device.name);
        m_mainIds.push_back(device.id);
        ++kept;
    }
    for (int i = 0; i < mainChooser.GetCount(); ++i)
        phonesChooser.AddString(mainChooser.GetLBText(i));
    m_phonesIds = m_mainIds;
}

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
    return mainChooser.GetCount() > 1 ? mainChooser.GetWindowText() : std::string();
}

std::string CDaxConfigure::GetPhonesDeviceName() const
{
    return phonesChooser.GetCount() > 1 ? phonesChooser.GetWindowText() : std::string();
}

void CDaxConfigure::DeviceChanged(int which)
{
    platform::ComboBox& own = which == 0 ? mainChooser : phonesChooser;
    platform::ComboBox& other = which == 0 ? phonesChooser : mainChooser;
    const int s = own.GetCurSel();
    own.SetCurSel(s);
    // One device never serves both outputs; the disabled entry may.
    if (s > 0 && other.GetCurSel() == s) {
        other.SetCurSel(0);
        DeviceChanged(1 - which);
    }
    // No selection (an empty chooser) is the disabled entry: the output goes
    // off and nothing is stored.
    const std::string* id = s < 0 ? nullptr : EntryId(own, which == 0 ? m_mainIds : m_phonesIds);
    platform::SendMessage(m_owner, WM_APP_OUTPUT_DEVICE, static_cast<platform::WPARAM>(which),
                          reinterpret_cast<platform::LPARAM>(id));
    if (s < 0)
        return;
    own.SetCurSel(s);
    CDaxSettings settings;
    if (which == 0)
        settings.SetSoundDeviceMain(own.GetWindowText());
    else
        settings.SetSoundDevicePhones(own.GetWindowText());
}

void CDaxConfigure::OnMainDeviceChanged() { DeviceChanged(0); }
void CDaxConfigure::OnPhonesDeviceChanged() { DeviceChanged(1); }

bool CDaxConfigure::SelectMainDevice(const std::string& name)
{
    for (int i = 0; i < mainChooser.GetCount(); ++i) {
        if (mainChooser.GetLBText(i) == name) {
            mainChooser.SetCurSel(i);
            OnMainDeviceChanged();
            return true;
        }
    }
    return false;
}

bool CDaxConfigure::SelectPhonesDevice(const std::string& name)
{
    for (int i = 0; i < phonesChooser.GetCount(); ++i) {
        if (phonesChooser.GetLBText(i) == name) {
            phonesChooser.SetCurSel(i);
            OnPhonesDeviceChanged();
            return true;
        }
    }
    return false;
}

void CDaxConfigure::SetEqLatency(int deck, int blocks)
{
    if (deck != 0 && deck != 1)
        return;
    // Raises this again, nested, with the same value when it changes.
    setLatency[deck].SetValue(blocks);
    const double v = setLatency[deck].Value();
    latencyText[deck].SetStateTexts(LatencyText(v));
    const auto stored = static_cast<std::int32_t>(v);
    g_eqLatencySetting[deck] = stored;
    if (!m_settingUp)
        CDaxSettings().SetEqLatencyInNotifies(deck, stored);
}

void CDaxConfigure::SetActualLatency(int deck, double blocks)
{
    actualLatency[deck].SetValue(blocks);
    g_actualEqLatencyBlocks[deck] = static_cast<std::int32_t>(blocks);
}

void CDaxConfigure::ShowEqLatency(int deck, int flag)
{
    if (deck != 0 && deck != 1)
        return;
    m_quarterLatency[deck] = flag ? 0 : 1;
    double v;
    if (flag) {
        if (m_fullLatency[deck]) {
            ShowActualEqLatency(deck, 0);
            return;
        }
        v = setLatency[deck].Value();
    } else {
        v = 0.25 * actualLatency[deck].GetAxis().GetMaximum();
    }
    SetActualLatency(deck, v);
}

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
    platform::SendMessage(m_owner, WM_APP_TITLE_BARS, on ? 1 : 0, 0);
    CDaxSettings().SetTitleBarsOnState(on);
}

void CDaxConfigure::SetGraphNumberType(const std::string& type)
{
    if (type != "Ints" && type != "Floats")
        return;
    const bool ints = type == "Ints";
    graphNumberType.SetStateTexts(type);
    platform::SendMessage(m_owner, WM_APP_GRAPH_NUMBER_TYPE, ints ? 0 : 1, ints ? 1 : 0);
    CDaxSettings().SetGraphNumberType(type);
}

void CDaxConfigure::PostUntilDone(unsigned message, int deck, int value)
{
    // A post fails only for a window that does not exist, which trying
    // again cannot mend.
    platform::PostMessage(m_owner, message, static_cast<platform::WPARAM>(deck), value);
}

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
    auto select = [](platform::ComboBox& chooser, const std::string& name, int fallback) {
        for (int i = 0; i < chooser.GetCount(); ++i)
            if (chooser.GetLBText(i) == name) {
                chooser.SetCurSel(i);
                return;
            }
        chooser.SetCurSel(chooser.GetCount() > fallback ? fallback : 0);
    };
    // Both names first: the main choice may take the headphones' device and
    // store the disabled entry for them before they are read.
    const std::string mainName = settings.GetSoundDeviceMain();
    const std::string phonesName = settings.GetSoundDevicePhones();
    select(mainChooser, mainName, 1);
    OnMainDeviceChanged();
    select(phonesChooser, phonesName, 2);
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
    const bool useInts = settings.GetUseIntegersForGraphs();
    if (useInts && graphNumberType.Caption() == "Floats")
        SetGraphNumberType("Ints");
    else if (!useInts && graphNumberType.Caption() == "Ints")
        SetGraphNumberType("Floats");
}

void CDaxConfigure::Show(bool on)
{
    if (!m_view)
        m_view = ui::BuildView(resources::DialogTemplateOf(kDialogId), All());
    ui::ShowView(m_view.get(), on);
}
