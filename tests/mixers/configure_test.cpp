#include "mixers/configure.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "platform/registry/registry.h"
#include "platform/window/manual_timer_clock.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ostream>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Sent {
    platform::UINT msg;
    platform::WPARAM w;
    platform::LPARAM l;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& m)
{
    return os << "{" << m.msg - WM_APP << ", " << m.w << ", " << m.l << "}";
}

class ConfigureTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    std::vector<Sent> sent;
    // Device ids the owner received, "" for the disabled entry.
    std::vector<std::pair<int, std::string>> devices;
    TestWindow owner{[this](platform::UINT msg, platform::WPARAM w, platform::LPARAM l) {
        if (msg == WM_APP_OUTPUT_DEVICE) {
            const auto* id = reinterpret_cast<const std::string*>(l);
            devices.emplace_back(static_cast<int>(w), id ? *id : std::string());
        } else {
            sent.push_back({msg, w, l});
        }
        return platform::LRESULT{0};
    }};
    CDaxConfigure configure;

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        platform::SetRegistryFolder(root.path().toStdString());
        for (int d = 0; d < 2; ++d) g_actualEqLatencyBlocks[d] = g_eqLatencySetting[d] = 0;
        configure.SetUpToolTips(owner.Handle());
        Fill({"Main", "Headphones", "USB"});
        sent.clear();
        devices.clear();
    }
    void TearDown() override { platform::SetRegistryFolder(""); }

    void Fill(const std::vector<std::string>& names, const std::vector<std::string>& failing = {})
    {
        std::vector<platform::SoundDeviceInfo> list;
        for (const auto& n : names) list.push_back({"id:" + n, n});
        configure.FillSoundDeviceChoosers(list, [failing](const platform::SoundDeviceInfo& d) {
            return std::find(failing.begin(), failing.end(), d.name) == failing.end();
        });
    }
    std::vector<std::string> Entries(const platform::ComboBox& chooser) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < chooser.GetCount(); ++i) out.push_back(chooser.GetLBText(i));
        return out;
    }
};

TEST(ConfigureLatencyText, CutDownToTenthsInSinglePrecision)
{
    const std::pair<double, const char*> cases[] = {
        {5, "0.1 s"}, {10, "0.2 s"}, {15, "0.4 s"}, {45, "1.1 s"}, {75, "2 s"}, {118, "3.1 s"}};
    for (const auto& [blocks, text] : cases) EXPECT_EQ(CDaxConfigure::LatencyText(blocks), text) << blocks;
}

TEST_F(ConfigureTest, SetUpStartsAtFifteenSetAndTwentyNineActualWithoutStoring)
{
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(g_eqLatencySetting[d], 15);
        EXPECT_EQ(g_actualEqLatencyBlocks[d], CDaxConfigure::kStartActualLatency);
        EXPECT_EQ(configure.latencyText[d].Caption(), "0.4 s");
        // The stored latency is the user's, read later by ApplySettings.
        EXPECT_EQ(CDaxSettings().GetEqLatencyInNotifies(d), 10);
    }
}

// Each step: operation, flag, expected actual latency (set latency 15).
TEST_F(ConfigureTest, FlagPairSequenceWritesTheLatencyEveryTime)
{
    struct Step {
        bool actual;
        int flag;
        int blocks;
    };
    const Step steps[] = {
        {false, 1, 15},  // set latency
        {false, 1, 15},  // again: the slide does not move, the latency still holds
        {true, 0, 118},  // maximum
        {false, 1, 118}, // the maximum wins over the set latency
        {false, 0, 29},  // the quarter is asked for
        {true, 1, 29},   // released while the quarter holds
        {false, 1, 15},
        {false, 0, 29},
        {false, 0, 29},
    };
    for (int d = 0; d < 2; ++d) {
        int i = 0;
        for (const Step& s : steps) {
            // Whatever else wrote the global, the operation writes it.
            g_actualEqLatencyBlocks[d] = -1;
            if (s.actual)
                configure.ShowActualEqLatency(d, s.flag);
            else
                configure.ShowEqLatency(d, s.flag);
            EXPECT_EQ(g_actualEqLatencyBlocks[d], s.blocks) << "deck " << d << " step " << i;
            EXPECT_EQ(static_cast<int>(configure.actualLatency[d].Value()), s.blocks);
            ++i;
        }
    }
}

TEST_F(ConfigureTest, SetLatencyFromTheSlideStoresAndShows)
{
    configure.setLatency[1].SetValue(45.7);
    EXPECT_EQ(g_eqLatencySetting[1], 45);
    EXPECT_EQ(configure.setLatency[1].Value(), 45);
    EXPECT_EQ(configure.latencyText[1].Caption(), "1.1 s");
    EXPECT_EQ(CDaxSettings().GetEqLatencyInNotifies(1), 45);
    EXPECT_EQ(g_eqLatencySetting[0], 15);
    // Setting the latency leaves the actual latency alone.
    EXPECT_EQ(g_actualEqLatencyBlocks[1], 29);
}

TEST_F(ConfigureTest, ChoosersDropThePrimaryDriverFailuresAndBeyondTwenty)
{
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> failing;
        std::vector<std::string> entries;  // after the disabled entry
    };
    std::vector<std::string> many, firstTwenty;
    for (int i = 0; i < 25; ++i) many.push_back("dev" + std::to_string(i));
    firstTwenty.assign(many.begin() + 1, many.begin() + 21);
    const Case cases[] = {
        {{"Main"}, {}, {"Main"}},
        {{}, {}, {}},
        {{"Primary Sound Driver", "Main", "Headphones"}, {}, {"Main", "Headphones"}},
        {{"Main", "Broken", "Headphones"}, {"Broken"}, {"Main", "Headphones"}},
        {many, {"dev0"}, firstTwenty},
    };
    for (const Case& c : cases) {
        Fill(c.names, c.failing);
        std::vector<std::string> want{CDaxConfigure::kDisabledEntry};
        want.insert(want.end(), c.entries.begin(), c.entries.end());
        EXPECT_EQ(Entries(configure.mainChooser), want);
        EXPECT_EQ(Entries(configure.phonesChooser), want);
    }
}

TEST_F(ConfigureTest, OneDeviceNeverServesBothOutputs)
{
    ASSERT_TRUE(configure.SelectMainDevice("Headphones"));
    ASSERT_TRUE(configure.SelectPhonesDevice("Headphones"));
    // The main output gives the device up first, then the headphones get it.
    const std::vector<std::pair<int, std::string>> want = {
        {0, "id:Headphones"}, {0, ""}, {1, "id:Headphones"}};
    EXPECT_EQ(devices, want);
    EXPECT_EQ(configure.mainChooser.GetCurSel(), 0);
    CDaxSettings settings;
    EXPECT_EQ(settings.GetSoundDeviceMain(), CDaxConfigure::kDisabledEntry);
    EXPECT_EQ(settings.GetSoundDevicePhones(), "Headphones");
}

TEST_F(ConfigureTest, AnEmptyHeadphonesChooserIsDisabledAndNothingIsStored)
{
    CDaxSettings().SetSoundDevicePhones("Headphones");
    configure.phonesChooser.ResetContent();
    configure.OnPhonesDeviceChanged();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0], std::make_pair(1, std::string()));
    EXPECT_EQ(configure.GetPhonesDeviceGuid(), nullptr);
    EXPECT_EQ(CDaxSettings().GetSoundDevicePhones(), "Headphones");
}

TEST_F(ConfigureTest, ApplySettingsFallsBackAndPressesUntilTheStoredState)
{
    struct Case {
        std::string main, phones;
        int numberType[2], engine[2];
        std::string mainWant, phonesWant;
        // Posted (message, deck, value) in order.
        std::vector<Sent> posts;
    };
    const Case cases[] = {
        // Stored names found; number types start at "Ints": one press to
        // "Floats", two to stay at "Ints"; engines start at "Orvane".
        {"USB", "Main", {0, 1}, {1, 0}, "id:USB", "id:Main",
         {{WM_APP_EQ_NUMBER_TYPE, 0, 0},
          {WM_APP_EQ_NUMBER_TYPE, 1, 0},
          {WM_APP_EQ_NUMBER_TYPE, 1, 1},
          {WM_APP_EQ_ENGINE, 0, 0},
          {WM_APP_EQ_ENGINE, 0, 1},
          {WM_APP_EQ_ENGINE, 1, 0}}},
        // Unknown names: entry 1 for the main output (taking the headphones'
        // device, whose stored name still counts), entry 2 for the
        // headphones. The buttons start where the first run left them.
        {"Gone", "Gone too", {1, 1}, {0, 0}, "id:Main", "id:Headphones",
         {{WM_APP_EQ_NUMBER_TYPE, 0, 1},
          {WM_APP_EQ_NUMBER_TYPE, 1, 0},
          {WM_APP_EQ_NUMBER_TYPE, 1, 1},
          {WM_APP_EQ_ENGINE, 0, 0},
          {WM_APP_EQ_ENGINE, 1, 1},
          {WM_APP_EQ_ENGINE, 1, 0}}},
    };
    for (const Case& c : cases) {
        {
            CDaxSettings s;
            s.SetSoundDeviceMain(c.main);
            s.SetSoundDevicePhones(c.phones);
            for (int d = 0; d < 2; ++d) {
                s.SetDeckEQNumberType(d, c.numberType[d]);
                s.SetDeckEQType(d, c.engine[d]);
                s.SetEqLatencyInNotifies(d, 45);
            }
        }
        sent.clear();
        devices.clear();
        configure.ApplySettings();
        platform::PumpMessages();
        // The last word for each output.
        std::string last[2] = {"none", "none"};
        for (const auto& [which, id] : devices) last[which] = id;
        EXPECT_EQ(last[0], c.mainWant);
        EXPECT_EQ(last[1], c.phonesWant);
        std::vector<Sent> posts;
        for (const Sent& m : sent)
            if (m.msg == WM_APP_EQ_NUMBER_TYPE || m.msg == WM_APP_EQ_ENGINE) posts.push_back(m);
        EXPECT_EQ(posts, c.posts);
        for (int d = 0; d < 2; ++d) {
            EXPECT_EQ(g_eqLatencySetting[d], 45);
            EXPECT_EQ(configure.latencyText[d].Caption(), "1.1 s");
            // Engine and number type are not stored by the presses.
            EXPECT_EQ(CDaxSettings().GetDeckEQNumberType(d), c.numberType[d]);
        }
    }
}

TEST_F(ConfigureTest, GraphNumberTypeFollowsUseIntegersLast)
{
    struct Case {
        std::string stored;
        bool useIntegers;
        std::string caption;
        Sent last;
    };
    const Case cases[] = {
        {"Ints", false, "Floats", {WM_APP_GRAPH_NUMBER_TYPE, 1, 0}},
        {"Ints", true, "Ints", {WM_APP_GRAPH_NUMBER_TYPE, 0, 1}},
        {"Floats", true, "Ints", {WM_APP_GRAPH_NUMBER_TYPE, 0, 1}},
    };
    for (const Case& c : cases) {
        CDaxSettings().SetGraphNumberType(c.stored);
        sent.clear();
        // useIntegersForGraphs has no setter: only the stored file holds it.
        ASSERT_TRUE(platform::RegistryWriteNumber("useIntegersForGraphs", c.useIntegers ? 1 : 0));
        configure.ApplySettings();
        EXPECT_EQ(configure.graphNumberType.Caption(), c.caption);
        Sent last{};
        for (const Sent& m : sent)
            if (m.msg == WM_APP_GRAPH_NUMBER_TYPE) last = m;
        EXPECT_EQ(last, c.last);
    }
}

TEST_F(ConfigureTest, SwitchesToggleOnLeftPressesOnly)
{
    configure.toolTips.UserMouseDown(2, 0, 0, 0);
    EXPECT_EQ(configure.toolTips.Caption(), "ON");
    configure.toolTips.UserMouseDown(1, 0, 0, 0);
    EXPECT_EQ(configure.toolTips.Caption(), "OFF");
    EXPECT_EQ(g_toolTipsOn, 0);
    EXPECT_FALSE(CDaxSettings().GetToolTipsOnSettingName());
    configure.scopeTriggering.UserMouseDown(1, 0, 0, 0);
    EXPECT_EQ(g_scopeTriggerOn, 1);
    configure.titleBars.UserMouseDown(1, 0, 0, 0);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (Sent{WM_APP_TITLE_BARS, 0, 0}));
    EXPECT_FALSE(CDaxSettings().GetTitleBarsOnState());
}

TEST_F(ConfigureTest, AVanishedDeviceIsShownUntilChosenAgainAndTheOtherOutputIsLeftAlone)
{
    using State = CDaxConfigure::OutputState;
    using namespace std::chrono_literals;
    platform::ManualTimerClock clock;
    State reported[2] = {State::Playing, State::Playing};
    ASSERT_TRUE(configure.SelectMainDevice("Main"));
    ASSERT_TRUE(configure.SelectPhonesDevice("Headphones"));
    configure.SetOutputProbe([&](int which) { return reported[which]; });
    for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(configure.ShownState(w), State::Playing);
        EXPECT_TRUE(configure.deviceLight[w].Value());
    }
    const platform::Color playing = configure.deviceLight[0].OnColor();
    devices.clear();

    // The headphones vanish: seen at the next look, in their chooser and light only.
    reported[1] = State::Lost;
    clock.Advance(std::chrono::milliseconds(CDaxConfigure::kProbeMs));
    EXPECT_EQ(configure.ShownState(1), State::Lost);
    EXPECT_EQ(configure.phonesChooser.GetWindowText(), std::string("Headphones") + CDaxConfigure::kLostSuffix);
    EXPECT_EQ(configure.phonesChooser.GetCurSel(), 2);
    EXPECT_NE(configure.deviceLight[1].OnColor(), playing);
    EXPECT_TRUE(configure.deviceLight[1].Value());
    EXPECT_EQ(configure.mainChooser.GetLBText(2), "Headphones");
    EXPECT_EQ(configure.ShownState(0), State::Playing);
    // The device is still the chosen one, by its own name.
    EXPECT_EQ(configure.GetPhonesDeviceName(), "Headphones");
    EXPECT_EQ(CDaxSettings().GetSoundDevicePhones(), "Headphones");
    EXPECT_TRUE(devices.empty());

    // Choosing the same entry again reopens it.
    reported[1] = State::Playing;
    configure.phonesChooser.UserSelect(2);
    EXPECT_EQ(devices, (std::vector<std::pair<int, std::string>>{{1, "id:Headphones"}}));
    EXPECT_EQ(configure.phonesChooser.GetWindowText(), "Headphones");
    EXPECT_EQ(configure.ShownState(1), State::Playing);
    EXPECT_EQ(configure.deviceLight[1].OnColor(), playing);
    // A pick of the entry of a device that plays changes nothing.
    configure.phonesChooser.UserSelect(2);
    configure.mainChooser.UserSelect(1);
    EXPECT_EQ(devices.size(), 1u);

    // Lost again, and the user picks another device instead: one change.
    reported[1] = State::Lost;
    clock.Advance(std::chrono::milliseconds(CDaxConfigure::kProbeMs));
    devices.clear();
    configure.phonesChooser.UserSelect(3);
    EXPECT_EQ(devices, (std::vector<std::pair<int, std::string>>{{1, "id:USB"}}));
    EXPECT_EQ(configure.phonesChooser.GetLBText(2), "Headphones");
    // The disabled entry is off whatever the owner still holds.
    configure.phonesChooser.UserSelect(0);
    EXPECT_EQ(configure.ShownState(1), State::Off);
    EXPECT_FALSE(configure.deviceLight[1].Value());
    configure.SetOutputProbe({});
}

TEST_F(ConfigureTest, CheckBoxesAndLayout)
{
    // Tip of the day: stored on every click, shown as stored at set-up.
    configure.tipOfTheDay.UserMouseDown(1, 0, 0, 0);
    const bool on = configure.tipOfTheDay.Value();
    EXPECT_EQ(CDaxSettings().GetShowTipOfTheDay(), on);
    CDaxConfigure again;
    again.SetUpToolTips(owner.Handle());
    EXPECT_EQ(again.tipOfTheDay.Value(), on);
    // Save window positions starts unchecked and is read as it stands.
    EXPECT_FALSE(again.IsSaveWindowPositions());
    again.saveWindowPositions.UserMouseDown(1, 0, 0, 0);
    EXPECT_TRUE(again.IsSaveWindowPositions());

    // Every control but the hidden actual latencies has a cell with a name.
    CDaxLayout& layout = configure.Layout();
    for (platform::Control* c : configure.All()) {
        int cells = 0;
        for (int i = 0; i < layout.Count(); ++i)
            if (layout.ComponentAt(i).control == c) {
                ++cells;
                EXPECT_FALSE(layout.GetComponentName(i).empty()) << c->Id();
                const bool hidden = c->Id() == 1060 || c->Id() == 1061;
                EXPECT_EQ(layout.ComponentAt(i).w == 0.0f, hidden) << c->Id();
            }
        EXPECT_EQ(cells, 1) << c->Id();
    }
    // The close box releases the owner's button.
    configure.Show(true);
    configure.OnCancel();
    EXPECT_EQ(sent.back(), (Sent{WM_APP_WINDOW_CLOSED, 130, 0}));
}

}  // namespace
