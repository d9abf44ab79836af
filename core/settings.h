#pragma once
// CDaxSettings: the values the program keeps between runs (settings, sound
// devices, window places per screen class), one named value each in the
// program's store (platform/registry). Stateless: make one on the stack for
// each use. Nothing is cached; every access goes to the store, and a setter's
// value is stored when it returns.
//
// A getter with a default stores the default when the value is missing, so
// the value is present from its first read. A value that cannot be read, is
// of the wrong kind, or is a float that is not finite counts as missing. The
// store never throws; its troubles are reported by the store itself.

#include "core/default_placement.h"
#include "core/settings_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct FullScreenSize {
    int width = 1280;
    int height = 1024;
};

class CDaxSettings {
public:
    // Core operations on one named value.
    bool ValueExists(const std::string& name);
    // Missing when there is no number of that name.
    std::optional<std::int32_t> ReadDword(const std::string& name);
    // Missing when there is no string of that name.
    std::optional<std::string> ReadString(const std::string& name);
    void WriteDword(const std::string& name, std::uint32_t value);
    void WriteString(const std::string& name, const std::string& value);

    // Name builders. Field: 0 bottom, 1 left, 2 right, 3 top, 4 hasMoved,
    // 5 ordinal.
    static std::string MixerLevelName(int mixer, int deck);
    static std::string WindowShowName(int dialogId, int deck, bool lowRes);
    static std::string WindowRectName(int dialogId, int deck, int field, bool lowRes);

    // Window placement.
    bool GetWindowShown(int dialogId, int deck, bool lowRes);
    void SetWindowShown(int dialogId, int deck, bool lowRes, bool shown);
    // A missing side resets all four to the default for the current screen.
    WindowRect GetWindowRect(int dialogId, int deck, bool lowRes);
    void SetWindowRect(int dialogId, int deck, bool lowRes, std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom);
    bool GetWindowHasMoved(int dialogId, int deck);
    void SetWindowHasMoved(int dialogId, int deck, bool moved);
    // -1 while none is stored.
    std::int32_t GetWindowOrdinal(int dialogId, int deck);
    void SetWindowOrdinal(int dialogId, int deck, std::int32_t ordinal);
    static WindowRect GetDefaultWindowRect(int dialogId, int deck, bool lowRes, int width, int height);

    // The full-screen client size the store places windows on; until a source
    // is set, the 1280 x 1024 reference screen.
    static void SetFullScreenSizeSource(std::function<FullScreenSize()> source);
    static FullScreenSize CurrentFullScreenSize();

    // Values without a deck.
    bool GetShowTipOfTheDay() { return GetBool(SettingId::ShowTipOfTheDay, 0); }
    void SetShowTipOfTheDay(bool on) { SetBool(SettingId::ShowTipOfTheDay, 0, on); }
    std::int32_t GetTipOfTheDayIndex() { return GetDword(SettingId::TipOfTheDayIndex, 0); }
    void SetTipOfTheDayIndex(std::int32_t index) { SetDword(SettingId::TipOfTheDayIndex, 0, index); }
    // "" while none is stored.
    std::string GetSoundDeviceMain() { return GetString(SettingId::SoundDeviceMain, 0); }
    void SetSoundDeviceMain(const std::string& name) { SetString(SettingId::SoundDeviceMain, 0, name); }
    std::string GetSoundDevicePhones() { return GetString(SettingId::SoundDevicePhones, 0); }
    void SetSoundDevicePhones(const std::string& name) { SetString(SettingId::SoundDevicePhones, 0, name); }
    std::string GetGraphNumberType() { return GetString(SettingId::GraphNumberType, 0); }
    // Stores only "Ints" or "Floats"; any other text is ignored.
    void SetGraphNumberType(const std::string& type);
    bool GetUseIntegersForGraphs() { return GetBool(SettingId::UseIntegersForGraphs, 0); }
    bool GetScopeTriggerOnState() { return GetBool(SettingId::ScopeTriggerOnState, 0); }
    void SetScopeTriggerOnState(bool on) { SetBool(SettingId::ScopeTriggerOnState, 0, on); }
    bool GetTitleBarsOnState() { return GetBool(SettingId::TitleBarsOnState, 0); }
    void SetTitleBarsOnState(bool on) { SetBool(SettingId::TitleBarsOnState, 0, on); }
    bool GetToolTipsOnSettingName() { return GetBool(SettingId::ToolTipsOnSettingName, 0); }
    void SetToolTipsOnSettingName(bool on) { SetBool(SettingId::ToolTipsOnSettingName, 0, on); }
    bool GetThreeDGraphEnabledState() { return GetBool(SettingId::ThreeDGraphEnabledState, 0); }
    void SetThreeDGraphEnabledState(bool on) { SetBool(SettingId::ThreeDGraphEnabledState, 0, on); }
    std::string GetThreeDGraphJoinOrSplit() { return GetString(SettingId::ThreeDGraphJoinOrSplit, 0); }
    void SetThreeDGraphJoinOrSplit(const std::string& text) { SetString(SettingId::ThreeDGraphJoinOrSplit, 0, text); }
    std::string GetThreeDGraphMode() { return GetString(SettingId::ThreeDGraphMode, 0); }
    void SetThreeDGraphMode(const std::string& text) { SetString(SettingId::ThreeDGraphMode, 0, text); }
    // One value serves both decks.
    std::int32_t GetBeatLEDBandIndex(int deck) { return GetDword(SettingId::BeatLEDBandIndex, deck); }
    void SetBeatLEDBandIndex(int deck, std::int32_t index) { SetDword(SettingId::BeatLEDBandIndex, deck, index); }
    bool GetBeatLEDsEnabledState() { return GetBool(SettingId::BeatLEDsEnabledState, 0); }
    void SetBeatLEDsEnabledState(bool on) { SetBool(SettingId::BeatLEDsEnabledState, 0, on); }
    bool GetMainMixerGraphEnabledState() { return GetBool(SettingId::MainMixerGraphEnabledState, 0); }
    void SetMainMixerGraphEnabledState(bool on) { SetBool(SettingId::MainMixerGraphEnabledState, 0, on); }
    std::int32_t GetMainMixerNumGraphs() { return GetDword(SettingId::MainMixerNumGraphs, 0); }
    void SetMainMixerNumGraphs(std::int32_t count) { SetDword(SettingId::MainMixerNumGraphs, 0, count); }
    float GetMainMixerXFaderCurveParameter() { return GetFloat(SettingId::MainMixerXFaderCurveParameter, 0); }
    void SetMainMixerXFaderCurveParameter(float value) { SetFloat(SettingId::MainMixerXFaderCurveParameter, 0, value); }
    bool GetPhonesMixerGraphEnabledState() { return GetBool(SettingId::PhonesMixerGraphEnabledState, 0); }
    void SetPhonesMixerGraphEnabledState(bool on) { SetBool(SettingId::PhonesMixerGraphEnabledState, 0, on); }
    std::int32_t GetPhonesMixerNumGraphs() { return GetDword(SettingId::PhonesMixerNumGraphs, 0); }
    void SetPhonesMixerNumGraphs(std::int32_t count) { SetDword(SettingId::PhonesMixerNumGraphs, 0, count); }

    // Values per deck (deck first).
    bool GetMetersEnabled(int deck) { return GetBool(SettingId::MetersEnabled, deck); }
    void SetMetersEnabled(int deck, bool on) { SetBool(SettingId::MetersEnabled, deck, on); }
    // Bands 0, 1 and 2 are stored; any other band reads false and stores nothing.
    bool GetScopeBandOnState(int deck, int band);
    void SetScopeBandOnState(int deck, int band, bool on);
    std::string GetDeckBeatFindMode(int deck) { return GetString(SettingId::DeckBeatFindMode, deck); }
    void SetDeckBeatFindMode(int deck, const std::string& mode) { SetString(SettingId::DeckBeatFindMode, deck, mode); }
    bool GetDeckGraphEnabled(int deck) { return GetBool(SettingId::DeckGraphEnabled, deck); }
    void SetDeckGraphEnabled(int deck, bool on) { SetBool(SettingId::DeckGraphEnabled, deck, on); }
    std::int32_t GetDeckGraphNumChannels(int deck) { return GetDword(SettingId::DeckGraphNumChannels, deck); }
    void SetDeckGraphNumChannels(int deck, std::int32_t count) { SetDword(SettingId::DeckGraphNumChannels, deck, count); }
    bool GetDeckGraphRangeEnabled(int deck) { return GetBool(SettingId::DeckGraphRangeEnabled, deck); }
    void SetDeckGraphRangeEnabled(int deck, bool on) { SetBool(SettingId::DeckGraphRangeEnabled, deck, on); }
    std::string GetDeckGraphType(int deck) { return GetString(SettingId::DeckGraphType, deck); }
    void SetDeckGraphType(int deck, const std::string& type) { SetString(SettingId::DeckGraphType, deck, type); }
    bool GetDeckPeakPowerMeterEnabled(int deck) { return GetBool(SettingId::DeckPeakPowerMeterEnabled, deck); }
    void SetDeckPeakPowerMeterEnabled(int deck, bool on) { SetBool(SettingId::DeckPeakPowerMeterEnabled, deck, on); }
    float GetDeckScopeGainSettingName(int deck) { return GetFloat(SettingId::DeckScopeGainSettingName, deck); }
    void SetDeckScopeGainSettingName(int deck, float gain) { SetFloat(SettingId::DeckScopeGainSettingName, deck, gain); }
    std::string GetTimeDisplayMode(int deck) { return GetString(SettingId::TimeDisplayMode, deck); }
    void SetTimeDisplayMode(int deck, const std::string& mode) { SetString(SettingId::TimeDisplayMode, deck, mode); }
    std::string GetTurntable2DOr3D(int deck) { return GetString(SettingId::Turntable2DOr3D, deck); }
    void SetTurntable2DOr3D(int deck, const std::string& text) { SetString(SettingId::Turntable2DOr3D, deck, text); }
    std::string GetTurntableMode(int deck) { return GetString(SettingId::TurntableMode, deck); }
    void SetTurntableMode(int deck, const std::string& mode) { SetString(SettingId::TurntableMode, deck, mode); }
    bool GetEqOnState(int deck) { return GetBool(SettingId::EqOnState, deck); }
    void SetEqOnState(int deck, bool on) { SetBool(SettingId::EqOnState, deck, on); }
    bool GetEqClipProtectOnState(int deck) { return GetBool(SettingId::EqClipProtectOnState, deck); }
    void SetEqClipProtectOnState(int deck, bool on) { SetBool(SettingId::EqClipProtectOnState, deck, on); }
    std::string GetEqFilterType(int deck) { return GetString(SettingId::EqFilterType, deck); }
    void SetEqFilterType(int deck, const std::string& type) { SetString(SettingId::EqFilterType, deck, type); }
    std::int32_t GetNumBandsInEqualizer(int deck) { return GetDword(SettingId::NumBandsInEqualizer, deck); }
    void SetNumBandsInEqualizer(int deck, std::int32_t count) { SetDword(SettingId::NumBandsInEqualizer, deck, count); }
    std::int32_t GetNumBandsInPlot(int deck) { return GetDword(SettingId::NumBandsInPlot, deck); }
    void SetNumBandsInPlot(int deck, std::int32_t count) { SetDword(SettingId::NumBandsInPlot, deck, count); }
    std::int32_t GetEqLatencyInNotifies(int deck) { return GetDword(SettingId::EqLatencyInNotifies, deck); }
    void SetEqLatencyInNotifies(int deck, std::int32_t value) { SetDword(SettingId::EqLatencyInNotifies, deck, value); }
    std::string GetMainMixerGraphType(int deck) { return GetString(SettingId::MainMixerGraphType, deck); }
    void SetMainMixerGraphType(int deck, const std::string& type) { SetString(SettingId::MainMixerGraphType, deck, type); }
    std::string GetPhonesMixerGraphType(int deck) { return GetString(SettingId::PhonesMixerGraphType, deck); }
    void SetPhonesMixerGraphType(int deck, const std::string& type) { SetString(SettingId::PhonesMixerGraphType, deck, type); }
    // 0 audio CD, 1 file.
    std::int32_t GetDeckMode(int deck) { return GetDword(SettingId::DeckMode, deck); }
    void SetDeckMode(int deck, std::int32_t mode) { SetDword(SettingId::DeckMode, deck, mode); }
    // 0 floats, 1 integers.
    std::int32_t GetDeckEQNumberType(int deck) { return GetDword(SettingId::DeckEQNumberType, deck); }
    void SetDeckEQNumberType(int deck, std::int32_t type) { SetDword(SettingId::DeckEQNumberType, deck, type); }
    // 0 the sound layer's parametric equalizer, 1 the program's own.
    std::int32_t GetDeckEQType(int deck) { return GetDword(SettingId::DeckEQType, deck); }
    void SetDeckEQType(int deck, std::int32_t type) { SetDword(SettingId::DeckEQType, deck, type); }
    float GetMainDeckLevel(int deck) { return GetFloat(SettingId::MainDeckLevel, deck); }
    void SetMainDeckLevel(int deck, float level) { SetFloat(SettingId::MainDeckLevel, deck, level); }
    float GetPhonesDeckLevel(int deck) { return GetFloat(SettingId::PhonesDeckLevel, deck); }
    void SetPhonesDeckLevel(int deck, float level) { SetFloat(SettingId::PhonesDeckLevel, deck, level); }

private:
    bool GetBool(SettingId id, int deck);
    void SetBool(SettingId id, int deck, bool value);
    std::int32_t GetDword(SettingId id, int deck);
    void SetDword(SettingId id, int deck, std::int32_t value);
    float GetFloat(SettingId id, int deck);
    void SetFloat(SettingId id, int deck, float value);
    std::string GetString(SettingId id, int deck);
    void SetString(SettingId id, int deck, const std::string& value);

    // A number under name, or the default stored first when there is none.
    std::int32_t DwordOrStoreDefault(const std::string& name, std::int32_t fallback);
    std::optional<float> ReadFloat(const std::string& name);
};
