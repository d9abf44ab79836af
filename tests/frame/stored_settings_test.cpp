// Start-up's stored settings: each stored value reaches its window operation
// in its row's order, brought into range; an empty or damaged store gives
// the defaults; the output devices open from their stored names, the main
// one on the system's default when its stored device is gone.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "engine/direct_sound.h"
#include "engine/mixer_engine.h"
#include "frame/root_dialog.h"
#include "frame/stored_settings.h"
#include "mixers/equalizer.h"
#include "mixers/graph_3d.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/registry/registry.h"
#include "platform/sound/offline_sound_output.h"
#include "platform/system/platform_facts.h"
#include "platform/window/scripted_dialogs.h"
#include "tests/support/good_platform.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the stored-settings rows against a recorder instead of real windows, so a test can compare
// the exact sequence of calls. A test writes values through CDaxSettings or straight into the
// settings file, calls ApplyStoredSettingRows with the targets from Recorder, then checks the
// collected lines against a list built by Calls from edited copies of the defaults. The settings
// folder must be redirected before the first value is written, which SetUp takes care of. The
// derived fixture further down keeps this redirection but starts the real root dialog.
class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        platform::SetRegistryFolder(folder.path().toStdString());
        // A reporter that does nothing keeps the messages about unreadable values out of the test
        // output; TearDown replaces it with an empty one.
        platform::SetRegistryReporter([](const std::string&) {});
    }
    void TearDown() override
    {
        platform::SetRegistryReporter({});
        platform::SetRegistryFolder("");
    }

    // Every operation writes its call into the log.
    StoredSettingsTargets Recorder()
    {
        // The targets are called after this function has returned, so each one holds its own copy
        // of put; a reference to the local would dangle. The copies still write into this
        // fixture's calls through the captured this.
        StoredSettingsTargets t;
        // Builds one line as name(deck)=value, for instance "scopeGain(0)=2.5". The stream's
        // default formatting decides the expected texts: a bool comes out as 1 or 0, and the
        // double 4.0 as "4".
        auto put = [this](const std::string& name, int deck, const auto& value) {
            std::ostringstream line;
            line << name << '(' << deck << ")=" << value;
            calls.push_back(line.str());
        };
        t.setDeckMetersEnabled = [this, put](int d, bool on) {
            put("meters", d, on);
            // As the main mixer's switch does: the beat lights' state is
            // stored along the way.
            CDaxSettings().SetBeatLEDsEnabledState(on);
        };
        t.setDeckMode = [put](int d, int v) { put("deckMode", d, v); };
        t.setBeatFindMode = [put](int d, const std::string& v) { put("beatFind", d, v); };
        t.setPlotVisible = [put](int d, bool v) { put("plot", d, v); };
        t.setGraphChannelCount = [put](int d, int v) { put("channels", d, v); };
        t.setGraphRangeEnabled = [put](int d, bool v) { put("range", d, v); };
        t.setDeckGraphType = [put](int d, const std::string& v) { put("graphType", d, v); };
        t.setPeakPowerMeterEnabled = [put](int d, bool v) { put("peak", d, v); };
        // The band number becomes part of the name, so band 1 of deck A switched off is logged as
        // "scopeBand1(0)=0".
        t.setScopeBandButton = [put](int d, int band, bool v) { put("scopeBand" + std::to_string(band), d, v); };
        t.setScopeGain = [put](int d, double v) { put("scopeGain", d, v); };
        t.setTimeDisplayMode = [put](int d, const std::string& v) { put("time", d, v); };
        t.setTurntable2D3D = [put](int d, const std::string& v) { put("2D3D", d, v); };
        t.setTurntableMode = [put](int d, const std::string& v) { put("platter", d, v); };
        t.setEqBandCount = [put](int d, int v) { put("eqBands", d, v); };
        t.setEqFilterType = [put](int d, const std::string& v) { put("eqFilter", d, v); };
        t.setEqAntiClip = [put](int d, bool v) { put("eqClip", d, v); };
        t.setEqOn = [put](int d, bool v) { put("eqOn", d, v); };
        t.setPlotBandCount = [put](int d, int v) { put("plotBands", d, v); };
        t.setBeatLedBand = [put](int d, double v) { put("beatBand", d, v); };
        t.setMetersButton = [put](int d, bool v) { put("metersButton", d, v); };
        // Rows that belong to no deck are logged with deck -1, which keeps them apart from the
        // rows of decks 0 and 1.
        t.setMainGraphEnabled = [put](bool v) { put("mainGraphs", -1, v); };
        t.setMainNumGraphs = [put](int v) { put("mainNumGraphs", -1, v); };
        t.setMainGraphType = [put](int d, const std::string& v) { put("mainGraphType", d, v); };
        t.setCurveSelector = [put](double v) { put("curve", -1, v); };
        t.show3DImage = [put](bool v) { put("3DImage", -1, v); };
        t.set3DSplitJoin = [put](const std::string& v) { put("3DSplit", -1, v); };
        t.set3DMode = [put](const std::string& v) { put("3DMode", -1, v); };
        t.setPhonesGraphEnabled = [put](bool v) { put("phonesGraphs", -1, v); };
        t.setPhonesNumGraphs = [put](int v) { put("phonesNumGraphs", -1, v); };
        t.setPhonesGraphType = [put](int d, const std::string& v) { put("phonesGraphType", d, v); };
        t.setBeatMeterLeds = [put](bool v) { put("beatLeds", -1, v); };
        t.applyConfiguration = [put] { put("configuration", -1, ""); };
        // The slide limits, lowest and highest, that out-of-range stored values are brought into:
        // a stored gain of 99 arrives as 4, beat band 30 as 24 and curve 7.5 as 1.
        t.scopeGain = {0.0, 4.0};
        t.beatLedBand = {1.0, 24.0};
        t.curveSelector = {-1.0, 1.0};
        return t;
    }

    // The calls for one deck, in their order, from the values given.
    static std::vector<std::string> DeckCalls(int d, const std::vector<std::string>& v)
    {
        // The position in this table is the row's place in the order, and the tests index their
        // expected values by it: 11 is the scope gain, 19 the plot bands. "meters" stands both
        // first and last because the switch is called twice for each deck. The table has 23 names,
        // so v must not be longer.
        const char* names[] = {"meters",    "deckMode",  "beatFind",   "plot",       "channels",  "range",
                               "graphType", "peak",      "scopeBand0", "scopeBand1", "scopeBand2", "scopeGain",
                               "time",      "2D3D",      "platter",    "eqBands",    "eqFilter",  "eqClip",
                               "eqOn",      "plotBands", "beatBand",   "metersButton", "meters"};
        std::vector<std::string> out;
        for (std::size_t i = 0; i < v.size(); ++i)
            out.push_back(std::string(names[i]) + "(" + std::to_string(d) + ")=" + v[i]);
        return out;
    }
    static std::vector<std::string> Calls(const std::vector<std::string>& deckA, const std::vector<std::string>& deckB,
                                          const std::vector<std::string>& once)
    {
        // All rows of deck A come first, then those of deck B, then the rows applied once. With
        // full lists deck A takes indexes 0 to 22, deck B 23 to 45 and the single rows 46 to 59.
        std::vector<std::string> all = DeckCalls(0, deckA);
        for (const std::string& c : DeckCalls(1, deckB))
            all.push_back(c);
        const char* names[] = {"mainGraphs(-1)",      "mainNumGraphs(-1)", "mainGraphType(0)",   "mainGraphType(1)",
                               "curve(-1)",           "3DImage(-1)",       "3DSplit(-1)",        "3DMode(-1)",
                               "phonesGraphs(-1)",    "phonesNumGraphs(-1)", "phonesGraphType(0)", "phonesGraphType(1)",
                               "beatLeds(-1)",        "configuration(-1)"};
        for (std::size_t i = 0; i < once.size(); ++i)
            all.push_back(std::string(names[i]) + "=" + once[i]);
        return all;
    }

    // The framework makes a new fixture object for each test, so every test starts with its own
    // empty folder and an empty call list. The folder is removed when the fixture is destroyed,
    // after TearDown has already pointed the registry elsewhere.
    QTemporaryDir folder;
    std::vector<std::string> calls;
};

// Expected values of one deck, in the order of the names in DeckCalls. A change to the rows has to
// be made in both places, or each later value is paired with the wrong name.
const std::vector<std::string> kDefaultDeck = {"1", "1",     "Auto", "1", "1", "1", "Bars", "1", "1", "1", "1", "1",
                                               "Elapsed In Track:", "3D", "Drop", "3", "Hanning", "1", "0", "3",
                                               "1", "1",    "1"};
// Expected values of the rows applied once, in the order of the names in Calls. The last one is
// empty because applying the configuration carries no value and is logged as "configuration(-1)=".
const std::vector<std::string> kDefaultOnce = {"1", "2", "Bars", "Bars", "-1", "0", "Split", "3D Plot",
                                               "0", "2", "Bars", "Bars", "1",  ""};

TEST_F(StoredSettingsTest, EveryRowInItsOrderWithStoredValuesBroughtIntoRange)
{
    // Everything is stored before the rows are applied; the recorder logs only what
    // ApplyStoredSettingRows passes on, so a value written later would not show up.
    CDaxSettings s;
    // Deck A: what a user leaves; deck B: a hand-edited store out of range.
    s.SetMetersEnabled(0, false);
    s.SetDeckMode(0, 0);
    s.SetDeckBeatFindMode(0, "Manual");
    s.SetDeckGraphEnabled(0, false);
    s.SetDeckGraphNumChannels(0, 2);
    s.SetScopeBandOnState(0, 1, false);
    s.SetDeckScopeGainSettingName(0, 2.5f);
    s.SetTimeDisplayMode(0, "Remaining In Track:");
    s.SetTurntable2DOr3D(0, "2D");
    s.SetTurntableMode(0, "Drag");
    s.SetNumBandsInEqualizer(0, 6);
    s.SetEqOnState(0, true);
    s.SetNumBandsInPlot(0, 12);
    s.SetDeckMode(1, 7);
    s.SetDeckGraphNumChannels(1, -3);
    s.SetDeckScopeGainSettingName(1, 99.0f);
    s.SetNumBandsInEqualizer(1, 40);
    s.SetNumBandsInPlot(1, 5);
    s.SetBeatLEDBandIndex(1, 30);
    s.SetMainMixerNumGraphs(0);
    s.SetMainMixerXFaderCurveParameter(7.5f);
    s.SetThreeDGraphMode("3D Sound");
    s.SetPhonesMixerGraphEnabledState(true);
    s.SetPhonesMixerGraphType(1, "Scope");
    // The user's beat lights off survive the meters switches before them.
    s.SetBeatLEDsEnabledState(false);

    ApplyStoredSettingRows(Recorder());

    std::vector<std::string> a = kDefaultDeck, b = kDefaultDeck, once = kDefaultOnce;
    // Index 0 stays "1" although deck A's meters are stored as off: the first switch turns them on
    // regardless, and the stored state arrives only with the button and the second switch, indexes
    // 21 and 22.
    a[1] = "0", a[2] = "Manual", a[3] = "0", a[4] = "2", a[9] = "0", a[11] = "2.5", a[12] = "Remaining In Track:";
    a[13] = "2D", a[14] = "Drag", a[15] = "6", a[18] = "1", a[19] = "12", a[21] = "0", a[22] = "0";
    // Deck mode 0..1, channels 1..2, gain within the slide, 1..12 bands,
    // the nearest plot band count, the beat band within the slide.
    b[1] = "1", b[4] = "1", b[11] = "4", b[15] = "12", b[19] = "6", b[20] = "24";
    // One beat band serves both decks.
    a[20] = "24";
    // Two graphs at most, the curve within its slide, the 3D graph always as
    // the plot, the beat lights as the user left them.
    once[1] = "1", once[4] = "1", once[8] = "1", once[11] = "Scope", once[12] = "0";
    EXPECT_EQ(calls, Calls(a, b, once));
    EXPECT_EQ(s.GetThreeDGraphMode(), "3D Sound") << "the mode is not read; only the 3D graph's own setter stores it";
}

TEST_F(StoredSettingsTest, AnEmptyStoreGivesEveryDefaultAndStoresIt)
{
    ApplyStoredSettingRows(Recorder());
    // The recorder's meters switch stored the beat lights: what matters is
    // that they were read before it.
    EXPECT_EQ(calls, Calls(kDefaultDeck, kDefaultDeck, kDefaultOnce));
    CDaxSettings s;
    // A sample of names from both decks and from the single rows, enough to show that reading a
    // missing value also writes its default back. The beat lights' entry would exist in any case,
    // since the recorder's meters switch writes it.
    for (const char* name : {"metersEnabledDeckA", "deckBMode", "numBandsInPlotDeckB", "EqFilterTypeDeckA",
                             "mainMixerXFaderCurveParameter", "phonesMixerGraphTypeDeckB", "beatLEDsEnabledState",
                             "scopeBandOnState2DeckB", "threeDGraphJoinOrSplit"})
        EXPECT_TRUE(s.ValueExists(name)) << name;
}

TEST_F(StoredSettingsTest, ADamagedStoreKeepsTheProgramGoingWithDefaults)
{
    // The folder has to exist first, because opening a QFile for writing creates the file but not
    // its parent folders.
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/Orvane"));
    QFile file(folder.path() + "/Orvane/Tenvo.conf");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Mixes a number that is not one, control bytes in place of a flag, an empty text where a
    // number belongs, an unclosed section header and embedded zero bytes.
    static const char kDamaged[] = "[Settings]\nnumBandsInPlotDeckA=dword:zz\nmetersEnabledDeckA=\x01\x02\xff\n"
                                   "mainMixerNumGraphs=sz:\n[broken\n\x00\x00garbage=1=2\n";
    // The length comes from the array, less its closing zero; a length found by looking for the
    // first zero byte would drop the end of the data.
    file.write(kDamaged, sizeof kDamaged - 1);
    // Closing flushes QFile's buffer, so the damaged text is on disk before the settings are read.
    file.close();
    ApplyStoredSettingRows(Recorder());
    // Has to be an ASSERT, as the lines below index into calls. It also proves that a bad value
    // skips no row. Index 19 is deck A's plot bands; 23 * 2 + 1 = 47 is the second row after both
    // decks.
    ASSERT_EQ(calls.size(), Calls(kDefaultDeck, kDefaultDeck, kDefaultOnce).size());
    EXPECT_EQ(calls[19], "plotBands(0)=3");
    EXPECT_EQ(calls[23 * 2 + 1], "mainNumGraphs(-1)=2");
}

// The whole start-up on the program's own windows, with two offline outputs
// as the devices a user may have.
class StoredSettingsStartupTest : public StoredSettingsTest {
protected:
    // The base goes first: it redirects the registry folder, and only then does the tip-of-the-day
    // setting land in the temporary store.
    void SetUp() override
    {
        StoredSettingsTest::SetUp();
        platform::InjectPlatformFacts(GoodPlatformFacts());
        CDaxSettings().SetShowTipOfTheDay(false);
    }
    void TearDown() override
    {
        platform::InjectPlatformFacts(std::nullopt);
        StoredSettingsTest::TearDown();
    }
    // An engine may be missing or have no device, so both are checked before the device is asked;
    // either case counts as not open.
    static bool Open(const CDaxMixerEngine* engine) { return engine && engine->Device() && engine->Device()->IsOpen(); }

    // As members, both outputs exist before SetUp runs and outlive the dialog, which is a local of
    // the test body. The phones' name must match the one the first test stores.
    std::shared_ptr<platform::OfflineSoundOutput> mainOut = platform::OfflineSoundOutput::Create("StoredMain");
    std::shared_ptr<platform::OfflineSoundOutput> phonesOut = platform::OfflineSoundOutput::Create("StoredPhones");
    platform::ScriptedDialogs dialogs;
};

TEST_F(StoredSettingsStartupTest, StoredStateReachesTheWindowsAndAGoneMainDeviceFallsBackToTheDefault)
{
    CDaxSettings s;
    s.SetSoundDeviceMain("A Device Unplugged Long Ago");
    s.SetSoundDevicePhones("StoredPhones");
    s.SetMainMixerXFaderCurveParameter(42.0f);
    s.SetPhonesMixerGraphEnabledState(true);
    s.SetTurntable2DOr3D(1, "2D");
    s.SetTimeDisplayMode(0, "Remaining In Track:");
    s.SetEqOnState(1, true);
    s.SetNumBandsInEqualizer(1, 99);
    s.SetMetersEnabled(0, false);
    s.SetMetersEnabled(1, false);
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    CDaxMainMixer& mixer = *dialog.MainMixer();
    // The main output plays on the first device the chooser offers (the
    // system's default), and the chooser shows it.
    EXPECT_TRUE(Open(mixer.MainEngine()));
    EXPECT_EQ(mixer.Configure().mainChooser.GetCurSel(), 1);
    // The fallback is also stored: the name of the device that is gone has been replaced by the
    // text of the chooser's entry 1.
    EXPECT_EQ(s.GetSoundDeviceMain(), mixer.Configure().mainChooser.GetLBText(1));
    EXPECT_TRUE(Open(dialog.HeadphonesMixer()->Engine()));
    EXPECT_EQ(mixer.Configure().phonesChooser.GetWindowText(), "StoredPhones");
    // Compared with the axis' own maximum, not with a number, because the limits here come from
    // the real slide and not from the recorder. The stored 42 lies beyond it and is held at the
    // end.
    EXPECT_DOUBLE_EQ(mixer.curveSelector.Value(), mixer.curveSelector.GetAxis().GetMaximum());
    EXPECT_TRUE(dialog.HeadphonesMixer()->IsGraphEnabled());
    EXPECT_EQ(dialog.Deck(1)->GetControls().turntable2D3D.Caption(), "2D");
    EXPECT_EQ(dialog.Deck(0)->GetControls().timeMode.Caption(), "Remaining In Track:");
    EXPECT_TRUE(dialog.Equalizer(1)->IsOn());
    EXPECT_EQ(dialog.Equalizer(1)->bandCount, CDaxEqualizer::kMaxBands);
    // Both decks' meters off: the graphs thread ran for start-up only.
    EXPECT_EQ(g_deckMetersOff[0].load(), 1);
    EXPECT_EQ(g_deckMetersOff[1].load(), 1);
    EXPECT_FALSE(mixer.metersButton[0].Value());
    EXPECT_TRUE(mixer.View()->isVisible());
    EXPECT_TRUE(dialog.DeckView(0)->isVisible());
}

TEST_F(StoredSettingsStartupTest, WithNothingStoredTheMainOutputIsTheDefaultDevice)
{
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    CDaxMainMixer& mixer = *dialog.MainMixer();
    EXPECT_TRUE(Open(mixer.MainEngine()));
    EXPECT_EQ(mixer.Configure().mainChooser.GetCurSel(), 1);
    // The default device is listed twice (as the default and by its name):
    // the headphones never fall back onto the main output's device.
    const platform::ComboBox& phones = mixer.Configure().phonesChooser;
    // Two outcomes are accepted: the phones chooser stays on entry 0, or it shows a device whose
    // text differs from the main chooser's.
    EXPECT_TRUE(phones.GetCurSel() == 0 || phones.GetWindowText() != mixer.Configure().mainChooser.GetWindowText())
        << phones.GetWindowText();
    EXPECT_NE(dialog.GraphsThread(), nullptr) << "meters on by default keep the graphs thread";
}

TEST(NearestPlotBandCount, OneOfTheFiveCounts)
{
    // Pairs of input and expected count. Values below 2 or above 24 go to the nearest end. A value
    // exactly halfway goes to the lower count: 9 is 3 away from both 6 and 12 and gives 6, and 18
    // is 6 away from both 12 and 24 and gives 12.
    const int cases[][2] = {{-4, 2}, {0, 2}, {2, 2}, {3, 3}, {4, 3}, {5, 6}, {9, 6}, {10, 12}, {18, 12}, {19, 24}, {900, 24}};
    for (const auto& c : cases)
        EXPECT_EQ(NearestPlotBandCount(c[0]), c[1]) << c[0];
}

} // namespace
