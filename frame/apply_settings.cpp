// The root dialog's stored settings pass: the rows bound to the windows'
// operations, the output devices and the windows' places.

#include "frame/root_dialog.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "engine/direct_sound.h"
#include "engine/mixer_engine.h"
#include "frame/startup_log.h"
#include "frame/stored_settings.h"
#include "mixers/configure.h"
#include "mixers/equalizer.h"
#include "mixers/graph_3d.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"

#include <QWidget>

#include <cstdio>

namespace {

StoredSettingsTargets::Range RangeOf(const CNiSlide& slide)
{
    return {slide.GetAxis().GetMinimum(), slide.GetAxis().GetMaximum()};
}

bool OutputOpen(const CDaxMixerEngine* engine)
{
    return engine && engine->Device() && engine->Device()->IsOpen();
}

} // namespace

void CTenvoDlg::SetDeckMetersEnabled(int deck, bool on)
{
    if (deck != 0 && deck != 1)
        return;
    platform::InterlockedExchange(g_deckMetersOff[deck], on ? 0 : 1);
    // The graphs thread starts with the first deck's meters on and ends once
    // both are off.
    OnGraphsThreadRequest(on ? 1 : 0, 0);
}

void CTenvoDlg::ApplyStoredSettings()
{
    if (!m_mainMixer || !m_decks[0] || !m_decks[1])
        return;
    // Nothing is shown yet: the windows take their stored state unseen and
    // show once it is all applied.
    CDaxMainMixer& mixer = *m_mainMixer;

    StoredSettingsTargets t;
    auto deck = [this](int d) -> CDaxDeck& { return *m_decks[d]; };
    t.setDeckMetersEnabled = [this](int d, bool on) { SetDeckMetersEnabled(d, on); };
    t.setScopeBandButton = [deck](int d, int band, bool on) { deck(d).GetControls().scopeBands[band].SetValue(on); };
    t.setScopeGain = [deck](int d, double gain) { deck(d).GetControls().scopeGain.SetValue(gain); };
    t.setTimeDisplayMode = [deck](int d, const std::string& mode) { deck(d).SetTimeDisplayMode(mode); };
    t.setTurntable2D3D = [deck](int d, const std::string& text) { deck(d).SetTurntable2D3D(text); };
    t.setTurntableMode = [deck](int d, const std::string& text) { deck(d).SetTurntableMode(text); };
    t.setEqBandCount = [this](int d, int n) {
        if (m_equalizers[d])
            m_equalizers[d]->ChangeBandCount(n, true);
    };
    t.setEqAntiClip = [this](int d, bool on) {
        if (m_equalizers[d])
            m_equalizers[d]->SetAntiClipButton(on);
    };
    t.setEqOn = [this](int d, bool on) {
        if (m_equalizers[d])
            m_equalizers[d]->SetOnButton(on);
    };
    t.setBeatLedBand = [deck](int d, double band) { deck(d).GetControls().beatLedBand.SetValue(band); };
    // A deck already in the stored mode is left alone: switching to file
    // mode reads the default list again.
    t.setDeckMode = [deck](int d, int mode) {
        if (g_deckSourceType[d].load() != mode)
            deck(d).SetDeckMode(mode);
    };
    t.setBeatFindMode = [deck](int d, const std::string& mode) { deck(d).Graphs().SetBeatFindMode(mode); };
    t.setPlotVisible = [deck](int d, bool on) { deck(d).Graphs().SetPlotVisible(on, false); };
    t.setGraphChannelCount = [deck](int d, int n) { deck(d).Graphs().SetGraphChannelCount(n); };
    t.setGraphRangeEnabled = [deck](int d, bool on) { deck(d).Graphs().SetGraphRangeEnabled(on, false); };
    t.setDeckGraphType = [deck](int d, const std::string& type) { deck(d).Graphs().SetGraphType(type); };
    t.setPeakPowerMeterEnabled = [deck](int d, bool on) { deck(d).Graphs().SetPeakPowerMeterEnabled(on, false); };
    t.setPlotBandCount = [deck](int d, int n) { deck(d).Graphs().SetPlotBandCount(n); };
    t.setEqFilterType = [this](int d, const std::string& name) {
        if (m_equalizers[d])
            m_equalizers[d]->SetFilterType(name);
    };
    t.setBeatMeterLeds = [&mixer](bool on) { mixer.SetBeatMeterLeds(on); };
    t.setMetersButton = [&mixer](int d, bool on) { mixer.metersButton[d].SetValue(on); };
    t.setMainGraphEnabled = [&mixer](bool on) { mixer.GraphPair().SetEnabled(on); };
    t.setMainNumGraphs = [&mixer](int n) { mixer.SetNumGraphs(n); };
    t.setMainGraphType = [&mixer](int d, const std::string& type) { mixer.SetGraphType(d, type); };
    t.setCurveSelector = [&mixer](double c) { mixer.SetCurveSelector(c); };
    if (m_graph3D) {
        CDax3DGraph& graph = *m_graph3D;
        t.show3DImage = [&graph](bool on) { graph.ShowImage(on, false); };
        t.set3DSplitJoin = [&graph](const std::string& text) { graph.SetSplitJoin(text); };
        t.set3DMode = [&graph](const std::string& text) { graph.SetMode(text); };
    }
    if (m_phones) {
        CDaxHeadphonesMixer& phones = *m_phones;
        t.setPhonesGraphEnabled = [&phones](bool on) { phones.SetGraphEnabled(on); };
        t.setPhonesNumGraphs = [&phones](int n) { phones.SetNumGraphs(n); };
        t.setPhonesGraphType = [&phones](int d, const std::string& type) { phones.SetGraphType(d, type); };
    }
    t.applyConfiguration = [this] { OpenOutputDevices(); };
    t.scopeGain = RangeOf(m_decks[0]->GetControls().scopeGain);
    t.beatLedBand = RangeOf(m_decks[0]->GetControls().beatLedBand);
    t.curveSelector = RangeOf(mixer.curveSelector);
    ApplyStoredSettingRows(t);
    LogStartupStep("stored settings");
}

void CTenvoDlg::OpenOutputDevices()
{
    CDaxConfigure& configure = m_mainMixer->Configure();
    CDaxSettings settings;
    const std::string storedMain = settings.GetSoundDeviceMain();
    const std::string storedPhones = settings.GetSoundDevicePhones();
    configure.ApplySettings();
    // The configuration window falls back to the first device (the system's
    // default) for a stored device that is gone; should that one not open,
    // the next ones are tried: the main output never stays closed while a
    // device plays. Only the user's own "disabled" keeps it closed.
    if (storedMain != CDaxConfigure::kDisabledEntry) {
        platform::ComboBox& chooser = configure.mainChooser;
        for (int i = 1; i < chooser.GetCount() && !OutputOpen(m_mainMixer->MainEngine()); ++i) {
            chooser.SetCurSel(i);
            configure.OnMainDeviceChanged();
        }
    }
    // The chooser lists the system's default device under its own name and
    // once more as itself: a fallback for the headphones that lands on the
    // main output's device would cue into the main speakers. The next other
    // device serves, or none.
    platform::ComboBox& phones = configure.phonesChooser;
    const std::string mainName = configure.mainChooser.GetWindowText();
    if (phones.GetCurSel() > 0 && phones.GetWindowText() == mainName && storedPhones != mainName) {
        int other = 0;
        for (int i = 1; i < phones.GetCount() && other == 0; ++i)
            if (phones.GetLBText(i) != mainName)
                other = i;
        phones.SetCurSel(other);
        configure.OnPhonesDeviceChanged();
    }
    const auto tell = [](const char* output, const std::string& stored, const std::string& chosen) {
        if (!stored.empty() && stored != chosen)
            std::fprintf(stderr, "Tenvo: the %s sound device \"%s\" is not there; the %s output uses \"%s\"\n",
                         output, stored.c_str(), output, chosen.c_str());
    };
    tell("main", storedMain, configure.mainChooser.GetWindowText());
    tell("headphones", storedPhones, configure.phonesChooser.GetWindowText());
    LogStartupStep(OutputOpen(m_mainMixer->MainEngine()) ? "main output open" : "main output closed");
}
