#pragma once
// The configuration window: the two output device choosers, the set and the
// actual equalizer latency of each deck, the equalizer engine and number type
// per deck, the graph number type and the interface switches; every change
// goes to the main mixer as a message and, where it is kept, to the settings.

#include "platform/controls/ni_controls.h"
#include "platform/sound/sound_device.h"
#include "platform/window/window.h"
#include "ui/layout.h"

#include <functional>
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
    CNiButton latencyText[2] = {CNiButton(1057), CNiButton(1062)};
    CNiButton toolTips{1021};
    CNiButton scopeTriggering{1022};
    CNiButton titleBars{1023};
    CNiButton graphNumberType{1024};
    CNiButton eqEngine[2] = {CNiButton(1066), CNiButton(1067)};
    CNiButton eqNumberType[2] = {CNiButton(1036), CNiButton(1037)};
    // Check boxes: tip of the day at start-up, keep the window positions.
    CNiButton tipOfTheDay{1179};
    CNiButton saveWindowPositions{1201};
    // Whether each chosen device plays (green), vanished (red) or is off.
    CNiButton deviceLight[2] = {CNiButton(1199), CNiButton(1200)};
    // Fixed labels 1187..1198.
    CNiButton labels[12] = {CNiButton(1187), CNiButton(1188), CNiButton(1189), CNiButton(1190),
                            CNiButton(1191), CNiButton(1192), CNiButton(1193), CNiButton(1194),
                            CNiButton(1195), CNiButton(1196), CNiButton(1197), CNiButton(1198)};
};

class CDaxConfigure : public platform::MessageTarget, public CDaxConfigureControls {
public:
    using Controls = CDaxConfigureControls;

    static constexpr int kDialogId = 130;
    static constexpr const char* kDisabledEntry = "No Sound Device Selected (Disabled)";
    // The enumeration's alias of the default device, never offered.
    static constexpr const char* kPrimaryDriverEntry = "Primary Sound Driver";
    static constexpr int kMaxDevices = 20;
    // Where the actual latency starts: a quarter of the slide's maximum.
    static constexpr int kStartActualLatency = 29;

    // "%g s" of the latency in seconds cut down to tenths, in single
    // precision (15 blocks "0.4 s", 45 blocks "1.1 s").
    static std::string LatencyText(double blocks);

    // What the owner reports of an output: off (no device chosen or
    // opened), playing, or lost (its device failed or vanished).
    enum class OutputState { Off, Playing, Lost };
    using OutputProbe = std::function<OutputState(int which)>;
    // How often the outputs are looked at, in ms.
    static constexpr int kProbeMs = 500;
    // Shown after the name of a chosen device that vanished.
    static constexpr const char* kLostSuffix = " (lost)";

    CDaxConfigure();
    ~CDaxConfigure() override;

    // Keeps the owner (the main mixer), sets the latency slides and fills the
    // device choosers from the devices the sound layer lists.
    void SetUpToolTips(platform::HWND owner);
    // The disabled entry, then one entry per device (name shown, id as data):
    // at most 20 devices, without "Primary Sound Driver", and only those that
    // open when tested one at a time (opener: the test; empty: open them
    // through the sound layer).
    using DeviceOpener = std::function<bool(const platform::SoundDeviceInfo&)>;
    void FillSoundDeviceChoosers(const std::vector<platform::SoundDeviceInfo>& devices,
                                 const DeviceOpener& opener = {});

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

    // Sets the deck's latency slide, its text and g_eqLatencySetting, and
    // stores it (not while the window sets itself up).
    void SetEqLatency(int deck, int blocks);
    // Actual latency: set latency (flag 1) or a quarter of the maximum (0);
    // the maximum (ShowActualEqLatency with 0) wins over both until released.
    // Both write g_actualEqLatencyBlocks themselves.
    void ShowEqLatency(int deck, int flag);
    void ShowActualEqLatency(int deck, int flag);

    void SetToolTips(bool on);
    void SetScopeTriggering(bool on);
    void SetTitleBars(bool on);
    // "Ints" or "Floats"; any other text does nothing.
    void SetGraphNumberType(const std::string& type);
    // A left press on the deck's engine / number-type button: toggles its
    // caption and posts the new state to the owner.
    void PressEqEngine(int deck);
    void PressEqNumberType(int deck);
    // The stored settings, through the same handlers.
    void ApplySettings();
    // Check box 1201, read by the stored-settings pass.
    bool IsSaveWindowPositions() const { return saveWindowPositions.Value(); }

    // The owner's report of both outputs (0 main, 1 headphones); with it the
    // window looks at them every kProbeMs and shows a vanished device in its
    // chooser and light. Choosing that entry again reopens it.
    void SetOutputProbe(OutputProbe probe);
    void CheckOutputs();
    OutputState ShownState(int which) const { return m_shown[which == 1 ? 1 : 0]; }

    bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }

    void Show(bool on);
    // The close box: the owner releases its button; the window hides.
    void OnCancel();
    // WM_SIZE: the controls follow the window rectangle.
    void OnSize(int sizeType);
    void ShowFrame(bool on);
    LayoutRect GetWindowRect() const;
    void SetWindowRect(const LayoutRect& r);
    QWidget* View();
    CDaxLayout& Layout() { return m_layout; }
    Controls& GetControls() { return *this; }

    void OnTimer(platform::UINT id) override;

private:
    void SetUpLayout();
    void DeviceChanged(int which);
    void DevicePicked(int which);
    void ShowOutputState(int which, OutputState state);
    const std::vector<std::string>& Names(int which) const { return which == 0 ? m_mainNames : m_phonesNames; }
    bool SelectByName(int which, const std::string& name);
    void SetActualLatency(int deck, double blocks);
    void PostUntilDone(unsigned message, int deck, int value);
    static const std::string* EntryId(const platform::ComboBox& chooser,
                                      const std::vector<std::string>& ids);

    platform::HWND m_owner = nullptr;
    // Item data of each chooser entry; "" for the disabled entry.
    std::vector<std::string> m_mainIds;
    std::vector<std::string> m_phonesIds;
    // Each entry's device name (the text shown may carry kLostSuffix).
    std::vector<std::string> m_mainNames;
    std::vector<std::string> m_phonesNames;
    OutputProbe m_probe;
    OutputState m_shown[2] = {OutputState::Off, OutputState::Off};
    // The entry marked lost in each chooser, -1 none.
    int m_lostEntry[2] = {-1, -1};
    CDaxLayout m_layout;
    std::uint8_t m_quarterLatency[2] = {0, 0};
    std::uint8_t m_fullLatency[2] = {0, 0};
    bool m_busy = false;
    bool m_settingUp = false;
    std::unique_ptr<QWidget> m_view;
};
