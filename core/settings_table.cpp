/*
 * Holds the name, kind and default of each setting in one table built at compile time, and turns a
 * row and a deck number into the name used in the store. Small constexpr builders fill the rows,
 * so each row sets just the default field that fits its kind. SettingDefinitionOf uses the id
 * itself as the row index, which is why two static assertions tie the table's length and order to
 * SettingId. SettingName then puts the deck letter into names that have a place for it.
 */
#include "core/settings_table.h"

#include <cstddef>

namespace {

// The default goes into the number field as 1 or 0, because bools are stored and read back as
// numbers.
constexpr SettingDefinition Bool(SettingId id, const char* name, bool value)
{
    return {id, name, SettingKind::Bool, true, value ? 1 : 0, 0.0f, ""};
}
constexpr SettingDefinition Dword(SettingId id, const char* name, std::int32_t value)
{
    return {id, name, SettingKind::Dword, true, value, 0.0f, ""};
}
// The default goes into the real field; number stays 0 and is not what GetFloat falls back on.
constexpr SettingDefinition Float(SettingId id, const char* name, float value)
{
    return {id, name, SettingKind::Float, true, 0, value, ""};
}
constexpr SettingDefinition Text(SettingId id, const char* name, const char* value)
{
    return {id, name, SettingKind::String, true, 0, 0.0f, value};
}
// With hasDefault false, GetString returns an empty string for a missing value and does not write
// one.
constexpr SettingDefinition TextWithoutDefault(SettingId id, const char* name)
{
    return {id, name, SettingKind::String, false, 0, 0.0f, ""};
}

using enum SettingId;

// A "#" marks where the deck letter goes; a name without one is shared by both decks, as with
// beatLEDBandIndex. The names are the keys in the store, so renaming one makes values saved under
// the old name look missing.
constexpr SettingDefinition kSettings[] = {
    Bool(ShowTipOfTheDay, "showTipOfTheDay", true),
    Dword(TipOfTheDayIndex, "tipOfTheDayIndex", 0),
    TextWithoutDefault(SoundDeviceMain, "soundDeviceMain"),
    TextWithoutDefault(SoundDevicePhones, "soundDevicePhones"),
    Text(GraphNumberType, "graphNumberType", "Floats"),
    Bool(UseIntegersForGraphs, "useIntegersForGraphs", false),
    Bool(ScopeTriggerOnState, "scopeTriggerOnState", true),
    Bool(TitleBarsOnState, "titleBarsOnState", true),
    Bool(ToolTipsOnSettingName, "toolTipsOnSettingName", true),
    Bool(ThreeDGraphEnabledState, "threeDGraphEnabledState", false),
    Text(ThreeDGraphJoinOrSplit, "threeDGraphJoinOrSplit", "Split"),
    Text(ThreeDGraphMode, "threeDGraphMode", "3D Sound"),
    Dword(BeatLEDBandIndex, "beatLEDBandIndex", 1),
    Bool(BeatLEDsEnabledState, "beatLEDsEnabledState", true),
    Bool(MainMixerGraphEnabledState, "mainMixerGraphEnabledState", true),
    Dword(MainMixerNumGraphs, "mainMixerNumGraphs", 2),
    Float(MainMixerXFaderCurveParameter, "mainMixerXFaderCurveParameter", -1.0f),
    Bool(PhonesMixerGraphEnabledState, "phonesMixerGraphEnabledState", false),
    Dword(PhonesMixerNumGraphs, "phonesMixerNumGraphs", 2),
    // Disc images read as CD drives, paths separated by ";".
    TextWithoutDefault(CdDiscImages, "cdDiscImages"),
    // The CDDB server (host or host:port) and the user named in each query.
    Text(CddbServer, "cddbServer", "gnudb.gnudb.org"),
    Text(CddbUserId, "cddbUserId", "user"),

    Bool(MetersEnabled, "metersEnabledDeck#", true),
    Bool(ScopeBandOnState0, "scopeBandOnState0Deck#", true),
    Bool(ScopeBandOnState1, "scopeBandOnState1Deck#", true),
    Bool(ScopeBandOnState2, "scopeBandOnState2Deck#", true),
    Text(DeckBeatFindMode, "deckBeatFindModeDeck#", "Auto"),
    Bool(DeckGraphEnabled, "deckGraphEnabledDeck#", true),
    Dword(DeckGraphNumChannels, "deckGraphNumChannelsDeck#", 1),
    Bool(DeckGraphRangeEnabled, "deckGraphRangeEnabledDeck#", true),
    Text(DeckGraphType, "deckGraphTypeDeck#", "Bars"),
    Bool(DeckPeakPowerMeterEnabled, "deckPeakPowerMeterEnabledDeck#", true),
    Float(DeckScopeGainSettingName, "deckScopeGainSettingNameDeck#", 1.0f),
    Text(TimeDisplayMode, "timeDisplayModeDeck#", "Elapsed In Track:"),
    Text(Turntable2DOr3D, "turntable2DOr3DDeck#", "3D"),
    Text(TurntableMode, "turntableModeDeck#", "Drop"),
    Bool(EqOnState, "EqOnStateDeck#", false),
    Bool(EqClipProtectOnState, "EqClipProtectOnStateDeck#", true),
    Text(EqFilterType, "EqFilterTypeDeck#", "Hanning"),
    Dword(NumBandsInEqualizer, "numBandsInEqualizerDeck#", 3),
    Dword(NumBandsInPlot, "numBandsInPlotDeck#", 3),
    Dword(EqLatencyInNotifies, "EqLatencyInNotifiesDeck#", 10),
    Text(MainMixerGraphType, "mainMixerGraphTypeDeck#", "Bars"),
    Text(PhonesMixerGraphType, "phonesMixerGraphTypeDeck#", "Bars"),
    Dword(DeckMode, "deck#Mode", 1),
    Dword(DeckEQNumberType, "deck#EQNumberType", 0),
    Dword(DeckEQType, "deck#EQType", 1),
    Float(MainDeckLevel, "mainDeck#Level", 0.7f),
    Float(PhonesDeckLevel, "phonesDeck#Level", 0.7f),
};

// The array takes its length from its rows, so a forgotten row would shorten it and leave the last
// id pointing past the end. This stops the build instead.
static_assert(std::size(kSettings) == static_cast<std::size_t>(SettingId::Count));

// Checks that row i carries id i. The count alone would not notice two swapped rows, which would
// give each setting the other's name and default.
constexpr bool InIdOrder()
{
    for (std::size_t i = 0; i < std::size(kSettings); ++i)
        if (kSettings[i].id != static_cast<SettingId>(i))
            return false;
    return true;
}
static_assert(InIdOrder(), "rows must follow the order of SettingId");

} // namespace

const SettingDefinition& SettingDefinitionOf(SettingId id)
{
    // There is no range check: the id must be below SettingId::Count.
    return kSettings[static_cast<std::size_t>(id)];
}

std::span<const SettingDefinition> SettingDefinitions()
{
    // The span views the static table, so it stays valid for the whole run and callers need not
    // copy it.
    return kSettings;
}

std::string DeckLetter(int deck)
{
    // Any deck other than 0 or 1 gives an empty string, so the name is built without a letter.
    return deck == 0 ? "A" : deck == 1 ? "B" : "";
}

std::string SettingName(const SettingDefinition& definition, int deck)
{
    const std::string name = definition.name;
    const auto at = name.find('#');
    if (at == std::string::npos)
        return name;
    // Only the first "#" is replaced: "deck#Mode" for deck 1 becomes "deckBMode". When the mark is
    // the last character, at + 1 equals the length, for which substr returns an empty string, so
    // "metersEnabledDeck#" for deck 0 becomes "metersEnabledDeckA".
    return name.substr(0, at) + DeckLetter(deck) + name.substr(at + 1);
}
