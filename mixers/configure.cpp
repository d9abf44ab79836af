#include "mixers/configure.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"

#include <QWidget>

#include <cmath>

CDaxConfigureControls::CDaxConfigureControls()
{
    ui::BuildControls(resources::DialogTemplateOf(resources::kConfigureDialog), All());
}

std::vector<platform::Control*> CDaxConfigureControls::All()
{
    return {&mainChooser, &phonesChooser, &setLatency[0], &setLatency[1], &actualLatency[0], &actualLatency[1]};
}

CDaxConfigure::CDaxConfigure()
{
    for (int d = 0; d < 2; ++d) {
        // The hidden actual-latency slide is where the deck's latency lives.
        actualLatency[d].ValueChanged.Connect([d](int pointer, double v) {
            if (pointer == 1)
                g_actualEqLatencyBlocks[d] = static_cast<std::int32_t>(v);
        });
    }
    mainChooser.SelChange.Connect([this] { OnMainDeviceChanged(); });
    phonesChooser.SelChange.Connect([this] { OnPhonesDeviceChanged(); });
}

CDaxConfigure::~CDaxConfigure() = default;

void CDaxConfigure::SetUpToolTips(platform::HWND owner)
{
    m_owner = owner;
    setLatency[0].SetValue(15);
    setLatency[1].SetValue(15);
    for (int d = 0; d < 2; ++d)
        m_quarterLatency[d] = m_fullLatency[d] = 0;
    FillSoundDeviceChoosers(platform::SoundDevice::Enumerate());
}

void CDaxConfigure::FillSoundDeviceChoosers(const std::vector<platform::SoundDeviceInfo>& devices)
{
    mainChooser.ResetContent();
    phonesChooser.ResetContent();
    m_mainIds.clear();
    m_phonesIds.clear();
    mainChooser.AddString(kDisabledEntry);
    m_mainIds.emplace_back();
    for (const platform::SoundDeviceInfo& device : devices) {
        mainChooser.AddString(device.name);
        m_mainIds.push_back(device.id);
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
    const std::string* id = EntryId(own, which == 0 ? m_mainIds : m_phonesIds);
    platform::SendMessage(m_owner, WM_APP_OUTPUT_DEVICE, static_cast<platform::WPARAM>(which),
                          reinterpret_cast<platform::LPARAM>(id));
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
    actualLatency[deck].SetValue(v);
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
    actualLatency[deck].SetValue(v);
}

void CDaxConfigure::Show(bool on)
{
    if (!m_view)
        m_view = ui::BuildView(resources::DialogTemplateOf(kDialogId), All());
    ui::ShowView(m_view.get(), on);
}
