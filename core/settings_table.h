#pragma once
// Every value the settings store keeps: its name, kind and default.

#include <cstdint>
#include <span>
#include <string>

enum class SettingKind { Bool, Dword, Float, String };

enum class SettingId {
    // Values without a deck.
    ShowTipOfTheDay,
    TipOfTheDayIndex,
    SoundDeviceMain,
    SoundDevicePhones,
    GraphNumberType,
    UseIntegersForGraphs,
    ScopeTriggerOnState,
    TitleBarsOnState,
    ToolTipsOnSettingName,
    ThreeDGraphEnabledState,
    ThreeDGraphJoinOrSplit,
    ThreeDGraphMode,
    BeatLEDBandIndex,
    BeatLEDsEnabledState,
    MainMixerGraphEnabledState,
    MainMixerNumGraphs,
    MainMixerXFaderCurveParameter,
    PhonesMixerGraphEnabledState,
    PhonesMixerNumGraphs,
    CdDiscImages,
    CddbServer,
    CddbUserId,
    // Values per deck.
    MetersEnabled,
    ScopeBandOnState0,
    ScopeBandOnState1,
    ScopeBandOnState2,
    DeckBeatFindMode,
    DeckGraphEnabled,
    DeckGraphNumChannels,
    DeckGraphRangeEnabled,
    DeckGraphType,
    DeckPeakPowerMeterEnabled,
    DeckScopeGainSettingName,
    TimeDisplayMode,
    Turntable2DOr3D,
    TurntableMode,
    EqOnState,
    EqClipProtectOnState,
    EqFilterType,
    NumBandsInEqualizer,
    NumBandsInPlot,
    EqLatencyInNotifies,
    MainMixerGraphType,
    PhonesMixerGraphType,
    DeckMode,
    DeckEQNumberType,
    DeckEQType,
    MainDeckLevel,
    PhonesDeckLevel,
    Count
};

struct SettingDefinition {
    SettingId id;
    // '#' stands for the deck letter; a name without one is shared by both decks.
    const char* name;
    SettingKind kind;
    bool hasDefault;
    std::int32_t number; // default of a bool or dword
    float real;          // default of a float
    const char* text;    // default of a string
};

const SettingDefinition& SettingDefinitionOf(SettingId id);
std::span<const SettingDefinition> SettingDefinitions();

// "A" for deck 0, "B" for deck 1, nothing for any other number.
std::string DeckLetter(int deck);
// The stored name of a value for a deck.
std::string SettingName(const SettingDefinition& definition, int deck);
