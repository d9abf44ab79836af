#pragma once
// The configuration window, as far as the main mixer's hub uses it: the two
// output device choosers, the actual equalizer latency of each deck and the
// busy flag that keeps the latency display untouched while the main mixer
// lays itself out. The full window comes later.

#include "platform/controls/ni_controls.h"
#include "platform/sound/sound_device.h"
#include "platform/window/window.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

// The configuration window's controls by id; the window takes them as a
// base, so the main mixer and the tests reach them by name.
struct CDaxConfigureControls {
    CDaxConfigureControls();
    // Every control, for the dialog builder.
    std::vector<platform::Control*> All();

    platform::ComboBox mainChooser{1177};
    platform::ComboBox phonesChooser{1178};
    CNiSlide setLatency[2] = {CNiSlide(1058), CNiSlide(1059)};
    CNiSlide actualLatency[2] = {CNiSlide(1060), CNiSlide(1061)};
};

class CDaxConfigure : public platform::MessageTarget, public CDaxConfigureControls {
public:
    using Controls = CDaxConfigureControls;

    static constexpr int kDialogId = 130;
    static constexpr const char* kDisabledEntry = "No Sound Device Selected (Disabled)";

    CDaxConfigure();
    ~CDaxConfigure() override;

    // Keeps the owner (the main mixer), sets the latency slides and fills the
    // device choosers from the devices the sound layer lists.
    void SetUpToolTips(platform::HWND owner);
    // The disabled entry, then one entry per device (name shown, id as data).
    void FillSoundDeviceChoosers(const std::vector<platform::SoundDeviceInfo>& devices);

    // The chosen device's id, null for the disabled entry or an empty chooser.
    const std::string* GetMainDeviceGuid() const;
    const std::string* GetPhonesDeviceGuid() const;
    // The chosen entry's text, "" while a chooser holds at most one entry.
    std::string GetMainDeviceName() const;
    std::string GetPhonesDeviceName() const;
    void OnMainDeviceChanged();
    void OnPhonesDeviceChanged();
    // Selects the first entry with that text (exact) and applies it; false
    // when no entry has it.
    bool SelectMainDevice(const std::string& name);
    bool SelectPhonesDevice(const std::string& name);

    void ShowEqLatency(int deck, int flag);
    void ShowActualEqLatency(int deck, int flag);

    bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }

    void Show(bool on);
    Controls& GetControls() { return *this; }

private:
    void DeviceChanged(int which);
    static const std::string* EntryId(const platform::ComboBox& chooser,
                                      const std::vector<std::string>& ids);

    platform::HWND m_owner = nullptr;
    // Item data of each chooser entry; "" for the disabled entry.
    std::vector<std::string> m_mainIds;
    std::vector<std::string> m_phonesIds;
    std::uint8_t m_quarterLatency[2] = {0, 0};
    std::uint8_t m_fullLatency[2] = {0, 0};
    bool m_busy = false;
    std::unique_ptr<QWidget> m_view;
};
