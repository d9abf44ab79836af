/*
 * Runs CDaxSettings against a registry kept in a temporary folder and checks both what the
 * accessors return and what lands in the store. The fixture points the registry there, collects
 * its error reports and fixes the screen at 1000 by 800. The table in Rows drives the broad tests:
 * first reads, setters and a store that can't be opened. The rule behind most expectations is that
 * a getter finding no usable value returns the default and also writes it, so the order of raw
 * checks and getter calls matters. Sound devices and window ordinals have no default and stay
 * absent.
 */
#include "core/settings.h"

#include "platform/registry/registry.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <variant>
#include <vector>

void PrintTo(const WindowRect& r, std::ostream* out)
{
    *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

using Value = std::variant<bool, std::int32_t, float, std::string>;

// Text of a value for failure messages. Strings get quotes so that an empty one stays visible, and
// floats come out with six decimals, so 0.7f shows as 0.700000.
std::string Show(const Value& value)
{
    return std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The choice has to be made at compile time: std::to_string doesn't accept a
            // std::string, so an ordinary if would not compile for that alternative. All branches
            // give std::string because std::visit needs one result type.
            if constexpr (std::is_same_v<T, std::string>)
                return "\"" + v + "\"";
            else if constexpr (std::is_same_v<T, bool>)
                return std::string(v ? "true" : "false");
            else
                return std::to_string(v);
        },
        value);
}

// GoogleTest builds a new fixture object for each test, so tests share neither folder nor reports.
// The folder, reporter and screen source are set through static or free functions and outlive the
// object, which is why TearDown has to reset them.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A temporary folder can fail to be created. The fatal check then keeps the test body from
        // running against some other place.
        ASSERT_TRUE(m_root.isValid());
        platform::SetRegistryFolder(m_root.path().toStdString());
        // The callback holds this pointer, so it must be replaced before the fixture is destroyed;
        // TearDown runs early enough for that.
        platform::SetRegistryReporter([this](const std::string& message) { m_reports.push_back(message); });
        // A fixed size makes the default rectangles predictable on whatever display the tests run.
        CDaxSettings::SetFullScreenSizeSource([] { return FullScreenSize {1000, 800}; });
    }
    void TearDown() override
    {
        CDaxSettings::SetFullScreenSizeSource({});
        platform::SetRegistryReporter({});
        platform::SetRegistryFolder("");
    }

    // Has to name the same file as the registry code, since the helpers below change and read that
    // file directly.
    QString FilePath() const { return m_root.path() + "/Orvane/Tenvo.conf"; }
    // Deletes one value behind the settings object's back, to imitate a store that is only partly
    // filled. The final check goes through the registry code, so a removal it doesn't see is
    // reported here and not as a puzzling result later. A fatal check leaves only this helper, not
    // the calling test.
    void RemoveRaw(const char* name)
    {
        QSettings file(FilePath(), QSettings::IniFormat);
        file.remove(QString("Settings/") + name);
        file.sync();
        ASSERT_FALSE(platform::RegistryValueExists(name));
    }
    // Writes bytes exactly as given, which QSettings would not do, so a damaged file can be made.
    // Opening a file doesn't create its folder, so that comes first. The file is flushed and
    // closed when the local object goes out of scope.
    void WriteRawFile(const QByteArray& text)
    {
        QDir().mkpath(m_root.path() + "/Orvane");
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // An empty result never equals a number, so comparing this with a plain value also fails when
    // the value is missing.
    static std::optional<std::uint32_t> Number(const std::string& name) { return platform::RegistryReadNumber(name); }

    // Declared first and so destroyed last: the folder is deleted only after the settings object
    // is gone.
    QTemporaryDir m_root;
    std::vector<std::string> m_reports;
    CDaxSettings m_settings;
};

// Every stored value: its names for deck A and deck B (the same name twice
// for a value without a deck), kind, default, another value to store, and
// its accessors.
struct Row {
    const char* nameA;
    const char* nameB;
    // Chooses how Stored decodes the raw value, so it must agree with the type held in byDefault
    // and other. Variants of different types are unequal even for the same number: a bool true
    // doesn't equal an integer 1.
    char kind; // b bool, d dword, f float, s string
    Value byDefault;
    // Must differ from byDefault, otherwise a setter that stores nothing would go unnoticed.
    Value other;
    std::function<Value(CDaxSettings&, int)> get;
    // Only useIntegersForGraphs leaves this empty. Calling an empty std::function throws, so the
    // setter test looks before it calls.
    std::function<void(CDaxSettings&, int, const Value&)> set; // empty: no setter
};

// G0 and S0 drop the deck number, so such a row makes the same call for both decks; GD and SD pass
// it on.
#define G0(fn) [](CDaxSettings& s, int) -> Value { return s.fn(); }
#define GD(fn) [](CDaxSettings& s, int d) -> Value { return s.fn(d); }
// std::get doesn't convert: it throws when the row's value holds another type than the macro
// names. That is why the integers in the table are written as I(17) and not left to chance.
#define S0(fn, T) [](CDaxSettings& s, int, const Value& v) { s.fn(std::get<T>(v)); }
#define SD(fn, T) [](CDaxSettings& s, int d, const Value& v) { s.fn(d, std::get<T>(v)); }
// The band number is fixed in the row and only the deck varies, so BAND_G(2) reads band 2 of
// whichever deck is asked for.
#define BAND_G(n) [](CDaxSettings& s, int d) -> Value { return s.GetScopeBandOnState(d, n); }
#define BAND_S(n) [](CDaxSettings& s, int d, const Value& v) { s.SetScopeBandOnState(d, n, std::get<bool>(v)); }
using S = std::string;
using I = std::int32_t;

const std::vector<Row>& Rows()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid. The row beatLEDBandIndex is special: its accessors take a deck, yet both names
    // are the same.
    static const std::vector<Row> rows = {
        {"showTipOfTheDay", "showTipOfTheDay", 'b', true, false, G0(GetShowTipOfTheDay), S0(SetShowTipOfTheDay, bool)},
        {"tipOfTheDayIndex", "tipOfTheDayIndex", 'd', I(0), I(17), G0(GetTipOfTheDayIndex), S0(SetTipOfTheDayIndex, I)},
        {"graphNumberType", "graphNumberType", 's', S("Floats"), S("Ints"), G0(GetGraphNumberType), S0(SetGraphNumberType, S)},
        {"useIntegersForGraphs", "useIntegersForGraphs", 'b', false, true, G0(GetUseIntegersForGraphs), {}},
        {"scopeTriggerOnState", "scopeTriggerOnState", 'b', true, false, G0(GetScopeTriggerOnState), S0(SetScopeTriggerOnState, bool)},
        {"titleBarsOnState", "titleBarsOnState", 'b', true, false, G0(GetTitleBarsOnState), S0(SetTitleBarsOnState, bool)},
        {"toolTipsOnSettingName", "toolTipsOnSettingName", 'b', true, false, G0(GetToolTipsOnSettingName), S0(SetToolTipsOnSettingName, bool)},
        {"threeDGraphEnabledState", "threeDGraphEnabledState", 'b', false, true, G0(GetThreeDGraphEnabledState), S0(SetThreeDGraphEnabledState, bool)},
        {"threeDGraphJoinOrSplit", "threeDGraphJoinOrSplit", 's', S("Split"), S("Join"), G0(GetThreeDGraphJoinOrSplit), S0(SetThreeDGraphJoinOrSplit, S)},
        {"threeDGraphMode", "threeDGraphMode", 's', S("3D Sound"), S("3D Plot"), G0(GetThreeDGraphMode), S0(SetThreeDGraphMode, S)},
        {"beatLEDBandIndex", "beatLEDBandIndex", 'd', I(1), I(5), GD(GetBeatLEDBandIndex), SD(SetBeatLEDBandIndex, I)},
        {"beatLEDsEnabledState", "beatLEDsEnabledState", 'b', true, false, G0(GetBeatLEDsEnabledState), S0(SetBeatLEDsEnabledState, bool)},
        {"mainMixerGraphEnabledState", "mainMixerGraphEnabledState", 'b', true, false, G0(GetMainMixerGraphEnabledState), S0(SetMainMixerGraphEnabledState, bool)},
        {"mainMixerNumGraphs", "mainMixerNumGraphs", 'd', I(2), I(1), G0(GetMainMixerNumGraphs), S0(SetMainMixerNumGraphs, I)},
        {"mainMixerXFaderCurveParameter", "mainMixerXFaderCurveParameter", 'f', -1.0f, 0.25f, G0(GetMainMixerXFaderCurveParameter), S0(SetMainMixerXFaderCurveParameter, float)},
        {"phonesMixerGraphEnabledState", "phonesMixerGraphEnabledState", 'b', false, true, G0(GetPhonesMixerGraphEnabledState), S0(SetPhonesMixerGraphEnabledState, bool)},
        {"phonesMixerNumGraphs", "phonesMixerNumGraphs", 'd', I(2), I(1), G0(GetPhonesMixerNumGraphs), S0(SetPhonesMixerNumGraphs, I)},

        {"metersEnabledDeckA", "metersEnabledDeckB", 'b', true, false, GD(GetMetersEnabled), SD(SetMetersEnabled, bool)},
        {"scopeBandOnState0DeckA", "scopeBandOnState0DeckB", 'b', true, false, BAND_G(0), BAND_S(0)},
        {"scopeBandOnState1DeckA", "scopeBandOnState1DeckB", 'b', true, false, BAND_G(1), BAND_S(1)},
        {"scopeBandOnState2DeckA", "scopeBandOnState2DeckB", 'b', true, false, BAND_G(2), BAND_S(2)},
        {"deckBeatFindModeDeckA", "deckBeatFindModeDeckB", 's', S("Auto"), S("Manual"), GD(GetDeckBeatFindMode), SD(SetDeckBeatFindMode, S)},
        {"deckGraphEnabledDeckA", "deckGraphEnabledDeckB", 'b', true, false, GD(GetDeckGraphEnabled), SD(SetDeckGraphEnabled, bool)},
        {"deckGraphNumChannelsDeckA", "deckGraphNumChannelsDeckB", 'd', I(1), I(2), GD(GetDeckGraphNumChannels), SD(SetDeckGraphNumChannels, I)},
        {"deckGraphRangeEnabledDeckA", "deckGraphRangeEnabledDeckB", 'b', true, false, GD(GetDeckGraphRangeEnabled), SD(SetDeckGraphRangeEnabled, bool)},
        {"deckGraphTypeDeckA", "deckGraphTypeDeckB", 's', S("Bars"), S("Lines"), GD(GetDeckGraphType), SD(SetDeckGraphType, S)},
        {"deckPeakPowerMeterEnabledDeckA", "deckPeakPowerMeterEnabledDeckB", 'b', true, false, GD(GetDeckPeakPowerMeterEnabled), SD(SetDeckPeakPowerMeterEnabled, bool)},
        {"deckScopeGainSettingNameDeckA", "deckScopeGainSettingNameDeckB", 'f', 1.0f, 3.5f, GD(GetDeckScopeGainSettingName), SD(SetDeckScopeGainSettingName, float)},
        {"timeDisplayModeDeckA", "timeDisplayModeDeckB", 's', S("Elapsed In Track:"), S("Remaining In Track:"), GD(GetTimeDisplayMode), SD(SetTimeDisplayMode, S)},
        {"turntable2DOr3DDeckA", "turntable2DOr3DDeckB", 's', S("3D"), S("2D"), GD(GetTurntable2DOr3D), SD(SetTurntable2DOr3D, S)},
        {"turntableModeDeckA", "turntableModeDeckB", 's', S("Drop"), S("Drag"), GD(GetTurntableMode), SD(SetTurntableMode, S)},
        {"EqOnStateDeckA", "EqOnStateDeckB", 'b', false, true, GD(GetEqOnState), SD(SetEqOnState, bool)},
        {"EqClipProtectOnStateDeckA", "EqClipProtectOnStateDeckB", 'b', true, false, GD(GetEqClipProtectOnState), SD(SetEqClipProtectOnState, bool)},
        {"EqFilterTypeDeckA", "EqFilterTypeDeckB", 's', S("Hanning"), S("Blackman"), GD(GetEqFilterType), SD(SetEqFilterType, S)},
        {"numBandsInEqualizerDeckA", "numBandsInEqualizerDeckB", 'd', I(3), I(24), GD(GetNumBandsInEqualizer), SD(SetNumBandsInEqualizer, I)},
        {"numBandsInPlotDeckA", "numBandsInPlotDeckB", 'd', I(3), I(12), GD(GetNumBandsInPlot), SD(SetNumBandsInPlot, I)},
        {"EqLatencyInNotifiesDeckA", "EqLatencyInNotifiesDeckB", 'd', I(10), I(-3), GD(GetEqLatencyInNotifies), SD(SetEqLatencyInNotifies, I)},
        {"mainMixerGraphTypeDeckA", "mainMixerGraphTypeDeckB", 's', S("Bars"), S("Scope"), GD(GetMainMixerGraphType), SD(SetMainMixerGraphType, S)},
        {"phonesMixerGraphTypeDeckA", "phonesMixerGraphTypeDeckB", 's', S("Bars"), S("Scope"), GD(GetPhonesMixerGraphType), SD(SetPhonesMixerGraphType, S)},
        {"deckAMode", "deckBMode", 'd', I(1), I(0), GD(GetDeckMode), SD(SetDeckMode, I)},
        {"deckAEQNumberType", "deckBEQNumberType", 'd', I(0), I(1), GD(GetDeckEQNumberType), SD(SetDeckEQNumberType, I)},
        {"deckAEQType", "deckBEQType", 'd', I(1), I(0), GD(GetDeckEQType), SD(SetDeckEQType, I)},
        {"mainDeckALevel", "mainDeckBLevel", 'f', 0.7f, 0.125f, GD(GetMainDeckLevel), SD(SetMainDeckLevel, float)},
        {"phonesDeckALevel", "phonesDeckBLevel", 'f', 0.7f, 0.0f, GD(GetPhonesDeckLevel), SD(SetPhonesDeckLevel, float)},
    };
    return rows;
}

// What the store holds under a name, in the row's kind.
std::optional<Value> Stored(const Row& row, const std::string& name)
{
    // Strings have a read function of their own, so they are dealt with before the numeric kinds,
    // which all share one 32-bit read.
    if (row.kind == 's') {
        if (auto text = platform::RegistryReadString(name))
            return Value(*text);
        return std::nullopt;
    }
    const auto number = platform::RegistryReadNumber(name);
    if (!number)
        return std::nullopt;
    switch (row.kind) {
    case 'b':
        // A non-fatal check, because the fatal ones can't be used in a function that returns a
        // value.
        EXPECT_LE(*number, 1u) << name << ": a bool is stored as 0 or 1";
        return Value(*number != 0);
    // The number is a bit pattern. Converting it by value would turn 0x3F800000 into 1065353216
    // instead of 1.0.
    case 'f': return Value(std::bit_cast<float>(*number));
    // Brings negative numbers back: -3 is stored as 0xFFFFFFFD and becomes -3 again.
    default: return Value(static_cast<std::int32_t>(*number));
    }
}

TEST_F(SettingsTest, EmptyStoreGetsEveryDefaultWrittenOnFirstRead)
{
    for (const Row& row : Rows()) {
        for (int deck = 0; deck < 2; ++deck) {
            const std::string name = deck == 0 ? row.nameA : row.nameB;
            // Compares the text, not the pointers: one side is made a std::string first. For a
            // shared name deck A's read has already created the value, so only deck A's turn can
            // expect it to be absent.
            const bool shared = std::string(row.nameA) == row.nameB;
            if (!shared || deck == 0) {
                ASSERT_FALSE(platform::RegistryValueExists(name)) << name;
            }
            // This one call has to do two things, return the default and write it. The store is
            // looked at only afterwards.
            const Value got = row.get(m_settings, deck);
            EXPECT_EQ(got, row.byDefault) << name << " gave " << Show(got);
            EXPECT_EQ(Stored(row, name), std::optional<Value>(row.byDefault)) << name;
            if (!shared && deck == 0) { // deck A's read leaves deck B's value alone
                EXPECT_FALSE(platform::RegistryValueExists(row.nameB)) << row.nameB;
            }
        }
    }
    // A missing value is a normal case and must not be reported as an error.
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(SettingsTest, EverySetterStoresUnderItsGettersName)
{
    for (const Row& row : Rows()) {
        if (!row.set)
            continue;
        for (int deck = 0; deck < 2; ++deck) {
            const std::string name = deck == 0 ? row.nameA : row.nameB;
            row.set(m_settings, deck, row.other);
            // Looks into the store before calling the getter. The other way round, the getter
            // could fill in a missing value itself and blur what the setter did.
            EXPECT_EQ(Stored(row, name), std::optional<Value>(row.other)) << name;
            EXPECT_EQ(row.get(m_settings, deck), row.other) << name;
            // Goes back to the default, so that for a name shared by both decks the second pass
            // starts from a different value and a lost write shows again.
            row.set(m_settings, deck, row.byDefault);
            EXPECT_EQ(row.get(m_settings, deck), row.byDefault) << name;
        }
    }
}

TEST_F(SettingsTest, ValuesWithoutDefaultReadAsEmptyAndStayAbsent)
{
    // Nothing may be written by these reads; the loop over the raw names below proves it. An
    // ordinal uses -1 for "not stored".
    EXPECT_EQ(m_settings.GetSoundDeviceMain(), "");
    EXPECT_EQ(m_settings.GetSoundDevicePhones(), "");
    EXPECT_EQ(m_settings.GetWindowOrdinal(132, 0), -1);
    EXPECT_EQ(m_settings.GetWindowOrdinal(143, 0), -1);
    for (const char* name : {"soundDeviceMain", "soundDevicePhones", "deckInfoAordinalHiRes", "phonesMixerordinalHiRes"})
        EXPECT_FALSE(platform::RegistryValueExists(name)) << name;

    m_settings.SetSoundDeviceMain("Built-in Audio, Analog Stereo");
    m_settings.SetSoundDevicePhones("USB Headset");
    m_settings.SetWindowOrdinal(144, 1, 3);
    EXPECT_EQ(m_settings.GetSoundDeviceMain(), "Built-in Audio, Analog Stereo");
    EXPECT_EQ(m_settings.GetSoundDevicePhones(), "USB Headset");
    // Deck 1 becomes the letter B in the name. The later read for deck 0 still gives -1, so the
    // decks don't share the value.
    EXPECT_EQ(Number("playListBordinalHiRes"), 3u);
    EXPECT_EQ(m_settings.GetWindowOrdinal(144, 1), 3);
    EXPECT_EQ(m_settings.GetWindowOrdinal(144, 0), -1);
}

TEST_F(SettingsTest, NameBuilders)
{
    // The third argument of WindowRectName picks the part: 0 bottom, 1 left, 2 right, 3 top, 4
    // hasMoved, 5 ordinal. That isn't the order of WindowRect's fields. Spelling differs between
    // the two builders as well: window 141 has no part in its show name but "mainMixer" in its
    // rectangle names, and a changed letter would lose values already stored.
    const std::pair<std::string, std::string> cases[] = {
        {CDaxSettings::MixerLevelName(0, 0), "mainDeckALevel"},
        {CDaxSettings::MixerLevelName(0, 1), "mainDeckBLevel"},
        {CDaxSettings::MixerLevelName(1, 0), "phonesDeckALevel"},
        {CDaxSettings::MixerLevelName(1, 1), "phonesDeckBLevel"},
        {CDaxSettings::WindowShowName(131, 0, true), "showDeckALoRes"},
        {CDaxSettings::WindowShowName(132, 1, false), "showDeckInfoBHiRes"},
        {CDaxSettings::WindowShowName(137, 0, true), "showEqualizerALoRes"},
        {CDaxSettings::WindowShowName(144, 1, false), "showplayListBHiRes"},
        {CDaxSettings::WindowShowName(143, 0, true), "showphonesMixerLoRes"},
        {CDaxSettings::WindowShowName(143, 1, true), "showphonesMixerLoRes"},
        {CDaxSettings::WindowShowName(129, 0, false), "showthreeDGraphHiRes"},
        {CDaxSettings::WindowShowName(129, 0, true), "showthreeDGraphLoRes"},
        {CDaxSettings::WindowShowName(130, 0, true), "showConfigureLoRes"},
        {CDaxSettings::WindowShowName(141, 0, true), "showLoRes"},
        {CDaxSettings::WindowShowName(141, 1, false), "showHiRes"},
        {CDaxSettings::WindowRectName(141, 0, 1, false), "mainMixerleftHiRes"},
        {CDaxSettings::WindowRectName(131, 0, 0, true), "deckAbottomLoRes"},
        {CDaxSettings::WindowRectName(144, 1, 3, false), "playListBtopHiRes"},
        {CDaxSettings::WindowRectName(143, 0, 2, true), "phonesMixerrightLoRes"},
        {CDaxSettings::WindowRectName(132, 0, 4, false), "deckInfoAhasMovedHiRes"},
        {CDaxSettings::WindowRectName(137, 1, 5, false), "equalizerBordinalHiRes"},
        {CDaxSettings::WindowRectName(129, 1, 3, true), "threeDGraphtopLoRes"},
        {CDaxSettings::WindowRectName(130, 0, 0, false), "configurebottomHiRes"},
        // Outside the tables: no part, no letter.
        {CDaxSettings::WindowShowName(999, 0, false), "showHiRes"},
        {CDaxSettings::WindowShowName(131, 2, false), "showDeckHiRes"},
        {CDaxSettings::WindowRectName(131, -1, 1, true), "deckleftLoRes"},
    };
    for (const auto& [built, expected] : cases)
        EXPECT_EQ(built, expected);
}

TEST_F(SettingsTest, FloatsAreStoredAsTheirSinglePrecisionBits)
{
    m_settings.SetMainMixerXFaderCurveParameter(-1.0f);
    EXPECT_EQ(Number("mainMixerXFaderCurveParameter"), 0xBF800000u);
    EXPECT_EQ(m_settings.GetMainMixerXFaderCurveParameter(), -1.0f);
    m_settings.SetPhonesDeckLevel(1, 0.7f);
    EXPECT_EQ(Number("phonesDeckBLevel"), 0x3F333333u);
    // Exact comparison is possible because the same 32 bits come back; nothing passes through
    // decimal text.
    EXPECT_EQ(m_settings.GetPhonesDeckLevel(1), 0.7f);
    m_settings.SetDeckScopeGainSettingName(0, 1.0f);
    EXPECT_EQ(Number("deckScopeGainSettingNameDeckA"), 0x3F800000u);
    // Denormals and negative zero keep their bits too.
    const float tiny = std::numeric_limits<float>::denorm_min();
    // The smallest denormal has only its lowest bit set, so any rounding or flushing to zero on
    // the way would lose it.
    m_settings.SetMainDeckLevel(0, tiny);
    EXPECT_EQ(m_settings.GetMainDeckLevel(0), tiny);
    m_settings.SetMainDeckLevel(1, -0.0f);
    // The raw bits are compared because -0.0f == 0.0f is true, and a lost sign would pass a
    // comparison of floats.
    EXPECT_EQ(Number("mainDeckBLevel"), 0x80000000u);
}

TEST_F(SettingsTest, NonFiniteFloatReadsAsMissing)
{
    // Two NaN patterns and both infinities: in all four the exponent bits are all ones, which
    // marks a value that isn't finite.
    for (std::uint32_t bits : {0x7FC00000u, 0x7F800000u, 0xFF800000u, 0xFFFFFFFFu}) {
        // Written past the setter, as a damaged store would hold it. The getter must return the
        // default and also repair the store, here with the bits of -1.0f.
        platform::RegistryWriteNumber("mainMixerXFaderCurveParameter", bits);
        EXPECT_EQ(m_settings.GetMainMixerXFaderCurveParameter(), -1.0f);
        EXPECT_EQ(Number("mainMixerXFaderCurveParameter"), 0xBF800000u);
        // The same patterns arriving through a setter must not come back either; the getter falls
        // to 0.7f.
        m_settings.SetPhonesDeckLevel(0, std::bit_cast<float>(bits));
        EXPECT_EQ(m_settings.GetPhonesDeckLevel(0), 0.7f);
    }
}

TEST_F(SettingsTest, BoolsReadAnyNonZeroAsTrue)
{
    // The default is false here, so a true result can come only from the stored 5.
    platform::RegistryWriteNumber("EqOnStateDeckB", 5);
    EXPECT_TRUE(m_settings.GetEqOnState(1));
    platform::RegistryWriteNumber("showDeckInfoAHiRes", 0xFFFFFFFFu);
    EXPECT_TRUE(m_settings.GetWindowShown(132, 0, false));
    m_settings.SetEqOnState(1, true);
    // The setter writes 1, not the 5 that was there, though both read as true.
    EXPECT_EQ(Number("EqOnStateDeckB"), 1u);
}

TEST_F(SettingsTest, ValueOfTheWrongKindReadsAsMissing)
{
    // The text isn't parsed as a number: the getter gives 0, not 7, and replaces the string with a
    // numeric 0.
    platform::RegistryWriteString("tipOfTheDayIndex", "7");
    EXPECT_EQ(m_settings.GetTipOfTheDayIndex(), 0);
    EXPECT_EQ(Number("tipOfTheDayIndex"), 0u);
    platform::RegistryWriteNumber("deckGraphTypeDeckA", 3);
    EXPECT_EQ(m_settings.GetDeckGraphType(0), "Bars");
    EXPECT_EQ(platform::RegistryReadString("deckGraphTypeDeckA"), "Bars");
    // With no default to fall back on, a value of the wrong kind gives the same result as a
    // missing one: empty text here, -1 for the ordinal below.
    platform::RegistryWriteNumber("soundDeviceMain", 1);
    EXPECT_EQ(m_settings.GetSoundDeviceMain(), "");
    platform::RegistryWriteString("deckInfoBordinalHiRes", "2");
    EXPECT_EQ(m_settings.GetWindowOrdinal(132, 1), -1);
    platform::RegistryWriteString("mainMixerXFaderCurveParameter", "0.5");
    EXPECT_EQ(m_settings.GetMainMixerXFaderCurveParameter(), -1.0f);
}

TEST_F(SettingsTest, GraphNumberTypeTakesOnlyItsTwoWords)
{
    // The comparison is case-sensitive and a refused word stores nothing. The raw check has to
    // come before any getter call, because reading would write the default.
    m_settings.SetGraphNumberType("ints");
    EXPECT_FALSE(platform::RegistryValueExists("graphNumberType"));
    m_settings.SetGraphNumberType("Ints");
    EXPECT_EQ(m_settings.GetGraphNumberType(), "Ints");
    // "Ints" is stored beforehand, not the default, so a refused word that reset the value to
    // "Floats" would show.
    for (const char* bad : {"", "Ints ", "Float", "FLOATS", "Doubles"}) {
        m_settings.SetGraphNumberType(bad);
        EXPECT_EQ(m_settings.GetGraphNumberType(), "Ints") << bad;
    }
    m_settings.SetGraphNumberType("Floats");
    EXPECT_EQ(m_settings.GetGraphNumberType(), "Floats");
}

TEST_F(SettingsTest, BeatLedBandIsOneValueForBothDecks)
{
    // Set for deck 1 and read for both: the deck argument is accepted but doesn't select a
    // separate value. The checks at the end make sure no name with a deck suffix appears.
    m_settings.SetBeatLEDBandIndex(1, 4);
    EXPECT_EQ(m_settings.GetBeatLEDBandIndex(0), 4);
    EXPECT_EQ(m_settings.GetBeatLEDBandIndex(1), 4);
    EXPECT_EQ(Number("beatLEDBandIndex"), 4u);
    EXPECT_FALSE(platform::RegistryValueExists("beatLEDBandIndexDeckA"));
    EXPECT_FALSE(platform::RegistryValueExists("beatLEDBandIndexDeckB"));
}

TEST_F(SettingsTest, ScopeBandsOutsideTheThreeStoreNothing)
{
    // Gives false although bands 0 to 2 default to true, and leaves no value behind, unlike a
    // normal first read.
    EXPECT_FALSE(m_settings.GetScopeBandOnState(0, 3));
    m_settings.SetScopeBandOnState(0, -1, true);
    EXPECT_FALSE(platform::RegistryValueExists("scopeBandOnState3DeckA"));
    EXPECT_FALSE(platform::RegistryValueExists("scopeBandOnState-1DeckA"));
}

TEST_F(SettingsTest, WindowShownDefaultsAndNames)
{
    struct Case {
        int id;
        int deck;
        bool lowRes;
        const char* name;
        bool byDefault;
    };
    // The decks (131) and the two mixers (141 and 143) start shown, the other windows hidden. No
    // name occurs twice, so each case begins with an absent value.
    const Case cases[] = {
        {131, 0, false, "showDeckAHiRes", true},     {131, 1, true, "showDeckBLoRes", true},
        {141, 0, false, "showHiRes", true},          {143, 0, true, "showphonesMixerLoRes", true},
        {132, 0, false, "showDeckInfoAHiRes", false}, {137, 1, true, "showEqualizerBLoRes", false},
        {144, 1, false, "showplayListBHiRes", false}, {129, 0, false, "showthreeDGraphHiRes", false},
        {130, 0, true, "showConfigureLoRes", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_settings.GetWindowShown(c.id, c.deck, c.lowRes), c.byDefault) << c.name;
        EXPECT_EQ(Number(c.name), c.byDefault ? 1u : 0u) << c.name;
        // Stores the opposite of the default, so the next read can't be satisfied by the default.
        m_settings.SetWindowShown(c.id, c.deck, c.lowRes, !c.byDefault);
        EXPECT_EQ(m_settings.GetWindowShown(c.id, c.deck, c.lowRes), !c.byDefault) << c.name;
    }
}

TEST_F(SettingsTest, HasMovedIsAlwaysTheHighResolutionName)
{
    EXPECT_FALSE(m_settings.GetWindowHasMoved(132, 0));
    // The read itself wrote this 0. The accessors take no resolution argument, so one flag serves
    // both layouts.
    EXPECT_EQ(Number("deckInfoAhasMovedHiRes"), 0u);
    m_settings.SetWindowHasMoved(132, 0, true);
    EXPECT_EQ(Number("deckInfoAhasMovedHiRes"), 1u);
    EXPECT_TRUE(m_settings.GetWindowHasMoved(132, 0));
    EXPECT_FALSE(platform::RegistryValueExists("deckInfoAhasMovedLoRes"));
    EXPECT_FALSE(m_settings.GetWindowHasMoved(144, 1));
    EXPECT_TRUE(platform::RegistryValueExists("playListBhasMovedHiRes"));
}

TEST_F(SettingsTest, WindowRectDefaultsForTheCurrentScreen)
{
    // The screen source says 1000 x 800.
    EXPECT_EQ(m_settings.GetWindowRect(131, 1, false), (WindowRect {639, 0, 1000, 351}));
    // The read stores the default as four separate numbers. The left edge is 0.64 in single
    // precision times 1000, just under 640, cut to 639.
    EXPECT_EQ(Number("deckBleftHiRes"), 639u);
    EXPECT_EQ(Number("deckBtopHiRes"), 0u);
    EXPECT_EQ(Number("deckBrightHiRes"), 1000u);
    // Likewise 0.44 x 800 falls just short of 352 and is cut to 351.
    EXPECT_EQ(Number("deckBbottomHiRes"), 351u);
    // The small-screen layout splits at half the width and 0.55 of the height: 0.55 x 800 = 440.
    EXPECT_EQ(m_settings.GetWindowRect(141, 0, true), (WindowRect {0, 440, 500, 800}));

    m_settings.SetWindowRect(131, 1, false, -20, 5, 300, 240);
    // A negative edge wraps to a large unsigned number in the store and has to return as -20.
    EXPECT_EQ(Number("deckBleftHiRes"), static_cast<std::uint32_t>(-20));
    EXPECT_EQ(m_settings.GetWindowRect(131, 1, false), (WindowRect {-20, 5, 300, 240}));
}

TEST_F(SettingsTest, OneMissingSideResetsTheWholeRectangle)
{
    m_settings.SetWindowRect(131, 0, false, 10, 20, 30, 40);
    RemoveRaw("deckAtopHiRes");
    // The three remaining sides, 10, 30 and 40, are thrown away too. Mixing them with one default
    // edge could give a rectangle nobody chose.
    EXPECT_EQ(m_settings.GetWindowRect(131, 0, false), (WindowRect {0, 0, 360, 351}));
    EXPECT_EQ(Number("deckAbottomHiRes"), 351u);
    EXPECT_EQ(Number("deckArightHiRes"), 360u);
    // A side of the wrong kind counts as missing as well.
    m_settings.SetWindowRect(143, 0, true, 1, 2, 3, 4);
    // The text "1" looks like the number stored before, but its kind alone makes the side missing,
    // and again all four edges fall back to the default.
    platform::RegistryWriteString("phonesMixerleftLoRes", "1");
    EXPECT_EQ(m_settings.GetWindowRect(143, 0, true), (WindowRect {500, 440, 1000, 800}));
}

TEST_F(SettingsTest, UnknownWindowOrDeckHasAnEmptyDefault)
{
    EXPECT_EQ(CDaxSettings::GetDefaultWindowRect(999, 0, false, 1280, 1024), WindowRect {});
    // Decks are 0 and 1, so 2 is the first number past the end; -1 below checks the other side.
    EXPECT_EQ(CDaxSettings::GetDefaultWindowRect(131, 2, false, 1280, 1024), WindowRect {});
    EXPECT_EQ(CDaxSettings::GetDefaultWindowRect(144, -1, true, 1280, 1024), WindowRect {});
    // Windows without a deck take any deck number.
    EXPECT_EQ(CDaxSettings::GetDefaultWindowRect(141, 7, false, 1280, 1024), (WindowRect {460, 0, 819, 409}));
}

TEST_F(SettingsTest, SmallScreen3DGraphEndsAtTheScreensCurrentHeight)
{
    // The source's height of 570 is deliberately unlike the 600 passed in. Window 129 takes its
    // bottom from the source, while its top, 0.55 x 600 = 330, comes from the argument; window 137
    // uses the argument for both.
    CDaxSettings::SetFullScreenSizeSource([] { return FullScreenSize {800, 570}; });
    EXPECT_EQ(CDaxSettings::GetDefaultWindowRect(129, 0, true, 800, 600), (WindowRect {400, 330, 800, 570}));
    EXPECT_EQ(CDaxSettings::GetDefaultWindowRect(137, 0, true, 800, 600), (WindowRect {0, 330, 400, 600}));
}

TEST_F(SettingsTest, UnreadableStoreKeepsTheProgramGoingOnDefaults)
{
    // With a folder at that path the file can be opened neither for reading nor for writing, and
    // no permissions have to be changed.
    ASSERT_TRUE(QDir().mkpath(FilePath())); // a folder where the file should be
    for (const Row& row : Rows())
        EXPECT_EQ(row.get(m_settings, 1), row.byDefault) << row.nameB;
    // Window 132 has no height by default, so top and bottom are both 351.
    EXPECT_EQ(m_settings.GetWindowRect(132, 1, false), (WindowRect {639, 351, 1000, 351}));
    EXPECT_EQ(m_settings.GetSoundDeviceMain(), "");
    // Changes last for the session.
    m_settings.SetEqLatencyInNotifies(0, 25);
    m_settings.SetSoundDeviceMain("Speakers");
    m_settings.SetMainMixerXFaderCurveParameter(0.5f);
    // The file can't have kept this, so the value comes from memory. It differs from the default
    // of 10, which rules out a fallback.
    EXPECT_EQ(m_settings.GetEqLatencyInNotifies(0), 25);
    EXPECT_EQ(m_settings.GetSoundDeviceMain(), "Speakers");
    EXPECT_EQ(m_settings.GetMainMixerXFaderCurveParameter(), 0.5f);
    // Reading and writing each said once.
    EXPECT_EQ(m_reports.size(), 2u);
}

TEST_F(SettingsTest, CorruptStoreKeepsTheProgramGoing)
{
    // The first literal is split after \x7f because a hex escape takes in all the hex digits that
    // follow, and the E of "ELF" is one.
    WriteRawFile(QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0[Settings]\nshowTipOfTheDay=dword:\nmainDeckALevel=dword:7fc00000\n"
                            "deckAMode=@Variant(\\0\\0\\0\\n)\nEqFilterTypeDeckA=a,b\n\xff\xfe\n",
                            121));
    // "dword:" without digits counts as missing, so the default true is returned.
    EXPECT_TRUE(m_settings.GetShowTipOfTheDay());
    // The stored 7fc00000 is a well-formed number but the bits of a NaN, so it is refused when
    // read as a float.
    EXPECT_EQ(m_settings.GetMainDeckLevel(0), 0.7f);
    EXPECT_EQ(m_settings.GetDeckMode(0), 1);
    EXPECT_EQ(m_settings.GetEqFilterType(0), "Hanning");
    // The repaired values are in the file now.
    QSettings file(FilePath(), QSettings::IniFormat);
    // Reads the file's own text through a separate QSettings object: a number is kept as "dword:"
    // with eight hex digits, here the default mode 1.
    EXPECT_EQ(file.value("Settings/deckAMode").toString(), "dword:00000001");
    EXPECT_EQ(file.value("Settings/EqFilterTypeDeckA").toString(), "Hanning");
}

} // namespace
