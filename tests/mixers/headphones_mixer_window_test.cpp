// The headphones mixer's own controls: separate ears, its graph pair's
// switches, the title bar, its layout and tool tips.

#include "core/settings.h"
#include "engine/notification_waiters.h"
#include "mixers/headphones_mixer.h"
#include "platform/registry/registry.h"
#include "platform/window/screen_metrics.h"
#include "tests/mixers/hub_fakes.h"
#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class HeadphonesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = program_run::TempFolder("phones");
        platform::SetRegistryFolder(folder.string());
        platform::SetScreenMetrics(platform::ScreenMetrics{});
        phones.SetUpWindow(nullptr);
        phones.SetOutputForTest(&output);
    }
    void TearDown() override
    {
        phones.SetOutputForTest(nullptr);
        platform::ResetScreenMetrics();
        fs::remove_all(folder);
    }

    fs::path folder;
    std::vector<std::string> log;
    RecordingOutput output{"phones", &log};
    CDaxHeadphonesMixer phones;
};

TEST_F(HeadphonesWindowTest, SeparateEarsPansTheDecksApartAndBack)
{
    phones.separateEars.SetValue(true);
    EXPECT_EQ(phones.balance[0].Value(), -1.0);
    EXPECT_EQ(phones.balance[1].Value(), 1.0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "phones:SetPan"), 2);
    phones.separateEars.SetValue(false);
    EXPECT_EQ(phones.balance[0].Value(), 0.0);
    EXPECT_EQ(phones.balance[1].Value(), 0.0);
    // The cross fader's right click centres it.
    phones.crossFader.SetValue(0.6);
    phones.crossFader.UserMouseUp(platform::kMouseRight, 0, 0, 0);
    EXPECT_EQ(phones.crossFader.Value(), 0.0);
}

TEST_F(HeadphonesWindowTest, GraphSwitchesAreStored)
{
    CDaxSettings settings;
    phones.splitButton.UserMouseDown(platform::kMouseLeft, 0, 0, 0);
    EXPECT_EQ(phones.splitButton.Caption(), "1");
    EXPECT_EQ(settings.GetPhonesMixerNumGraphs(), 1);
    phones.graphType[1].UserMouseDown(platform::kMouseLeft, 0, 0, 0);
    EXPECT_EQ(phones.graphType[1].Caption(), "Scope");
    EXPECT_EQ(settings.GetPhonesMixerGraphType(1), "Scope");
    phones.graphType[1].UserMouseDown(platform::kMouseRight, 0, 0, 0); // left button only
    EXPECT_EQ(phones.graphType[1].Caption(), "Scope");
    // A right click on a graph switches the pair off and on.
    phones.graphs[0].UserMouseUp(platform::kMouseRight, 0, 0, 0);
    EXPECT_FALSE(phones.IsGraphEnabled());
    EXPECT_FALSE(phones.splitButton.IsEnabled());
    EXPECT_FALSE(settings.GetPhonesMixerGraphEnabledState());
    phones.graphs[1].UserMouseUp(platform::kMouseRight, 0, 0, 0);
    EXPECT_TRUE(phones.IsGraphEnabled());
}

TEST_F(HeadphonesWindowTest, LayoutTitleBarAndToolTips)
{
    EXPECT_EQ(phones.Layout().Count(), 12);
    EXPECT_EQ(phones.Layout().CaptionHeight(), platform::GetSystemMetrics(platform::SM_CYSMSIZE));
    EXPECT_EQ(phones.volume.ToolTipText(), "phones volume Ctrl + PgUp and PgDwn");
    EXPECT_EQ(phones.graphType[0].ToolTipText(), "change deck A plot type (spectrum/scope)");
    EXPECT_EQ(phones.splitButton.ToolTipText(), ""); // group members after the first have none
    // Without the title bar the window is the caption lower around the same
    // client area, which the controls still fill.
    phones.SetWindowRect(LayoutRect{0, 0, 400, 300});
    const platform::Rect fader = phones.crossFader.Geometry();
    phones.ShowFrame(false);
    EXPECT_FALSE(phones.Layout().HasCaption());
    EXPECT_EQ(phones.GetWindowRect().Height(), 300 - platform::GetSystemMetrics(platform::SM_CYSMSIZE));
    EXPECT_EQ(phones.crossFader.Geometry(), fader);
    phones.ShowFrame(true);
    EXPECT_EQ(phones.GetWindowRect().Height(), 300);
}

} // namespace
