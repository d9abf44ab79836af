// The 3D graph window: the history's shift, the two surface shapes, range
// scaling, drawing of non-finite levels, and the pad with an injected stick.

#include "core/messages.h"
#include "core/settings.h"
#include "mixers/graph_3d.h"
#include "platform/controls/graph3d_view.h"
#include "platform/window/manual_timer_clock.h"
#include "tests/support/graph_3d_window.h"
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Opens the graph window with a recording owner and gives both decks a range up to 100, so a level
// of 10 is drawn at 0.1.
class Graph3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<Graph3DWindow>(owner.Handle());
        ASSERT_TRUE(window->settings.isValid());
        graph = &window->graph;
        graph->SetAxisValueA(0, 100.0);
        graph->SetAxisValueA(1, 100.0);
    }
    void TearDown() override { window.reset(); }
    // UpdateHistory only stores the new row; Redraw is what carries the history over to the
    // surface.
    void Feed(int deck, std::vector<double> values)
    {
        graph->UpdateHistory(deck, values.data(), static_cast<int>(values.size()));
        graph->Redraw(deck);
    }
    // The surface is indexed by band first and row second, with row 0 the newest update.
    double At(int band, int row) const
    {
        return graph->Surface()[static_cast<std::size_t>(band)][static_cast<std::size_t>(row)];
    }

    // Declared before the window, which is given its handle, so the owner is destroyed after it.
    MessageRecorder owner;
    std::unique_ptr<Graph3DWindow> window;
    CDax3DGraph* graph = nullptr;
};

} // namespace

TEST_F(Graph3DTest, HistoryKeepsTheLast80RowsNewestFirst)
{
    graph->SetSplitJoin("Join");
    // Update u holds u and u + 0.5 (in percent of the range).
    for (int u = 1; u <= 85; ++u)
        graph->UpdateHistory(0, std::vector<double>{double(u), u + 0.5}.data(), 2);
    // After 85 updates row r holds update 85 - r: row 0 holds 85, and row 79, the last, holds 6.
    const struct {
        int row;
        double first;
    } cases[] = {{0, 85}, {1, 84}, {40, 45}, {79, 6}};
    // The history is one flat array with rows as wide as the band count, here 2, so band b of row
    // r is at r * 2 + b. Index 160 is the first one past the 80 rows.
    const double* h = graph->History(0);
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(h[c.row * 2], c.first / 100.0) << c.row;
        EXPECT_DOUBLE_EQ(h[c.row * 2 + 1], (c.first + 0.5) / 100.0) << c.row;
    }
    // Updates 1 to 5 have left; nothing beyond the 80 rows was touched.
    EXPECT_DOUBLE_EQ(h[160], 0.0);
    // Deck B's history is its own.
    EXPECT_DOUBLE_EQ(graph->History(1)[0], 0.0);
    // Until this call the surface has not been asked to follow the updates. Band 1 of row 0 then
    // shows 85.5 / 100, and band 0 of row 79 shows 6 / 100.
    graph->Redraw(0);
    EXPECT_DOUBLE_EQ(At(1, 0), 0.855);
    EXPECT_DOUBLE_EQ(At(0, 79), 0.06);
}

TEST_F(Graph3DTest, SideBySideAndAveragedSurfaceShapes)
{
    // Deck A at 3 bands, deck B at 6.
    graph->SetSplitJoin("Join");
    Feed(0, {10, 20, 30});
    Feed(1, {40, 50, 60, 70, 80, 90});
    // Deck A's 3 bands come first and deck B's 6 follow, so the nine columns run from 0 to 8.
    EXPECT_DOUBLE_EQ(graph->graph.XAxis().GetMaximum(), 8.0);
    ASSERT_EQ(graph->graph.Surface().size(), 9u);
    const double sideBySide[9] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    for (int k = 0; k < 9; ++k)
        EXPECT_DOUBLE_EQ(graph->graph.Surface()[k][0], sideBySide[k]) << k;

    graph->SetSplitJoin("Split");
    Feed(0, {10, 20, 30});
    Feed(1, {40, 50, 60, 70, 80, 90});
    EXPECT_DOUBLE_EQ(graph->graph.XAxis().GetMaximum(), 5.0);
    ASSERT_EQ(graph->graph.Surface().size(), 6u);
    // Bands both decks have are averaged; the others show deck B alone. Row 1
    // (the updates before) lines up the same way for both decks.
    const double averaged[6] = {0.25, 0.35, 0.45, 0.7, 0.8, 0.9};
    for (int row : {0, 1})
        for (int k = 0; k < 6; ++k)
            EXPECT_DOUBLE_EQ(graph->graph.Surface()[k][row], averaged[k]) << k << " row " << row;
    EXPECT_EQ(CDaxSettings().GetThreeDGraphJoinOrSplit(), "Split");
}

TEST_F(Graph3DTest, LevelsScaleIntoTheDeckRangeWithoutClamping)
{
    graph->SetSplitJoin("Join");
    // Value A is the upper end of the range and value B the lower, so a level is drawn at (level -
    // 100) / 200: 0 gives -0.5 and 500 gives 2.0.
    graph->SetAxisValueA(0, 300.0);
    graph->SetAxisValueB(0, 100.0);
    Feed(0, {100, 200, 300, 0, 500});
    const double expected[5] = {0.0, 0.5, 1.0, -0.5, 2.0};
    for (int k = 0; k < 5; ++k)
        EXPECT_DOUBLE_EQ(At(k, 0), expected[k]) << k;
    graph->ClearChannel(0);
    // A cleared channel is drawn at 0.0, not at the -0.5 that a level of 0 would give in this
    // range.
    EXPECT_DOUBLE_EQ(At(2, 0), 0.0);
    // More bands than a row holds are cut to 24.
    std::vector<double> wide(30, 300.0);
    Feed(0, wide);
    EXPECT_EQ(graph->PointCount(0), 24);
}

TEST_F(Graph3DTest, NonFiniteLevelsAreDrawnAtTheFloor)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        // Only values that are not finite fall to the floor of 0.0; -0.25 lies below the floor and
        // is still drawn as it is.
        double level, drawn;
    } cases[] = {{0.5, 0.5}, {std::nan(""), 0.0}, {inf, 0.0}, {-inf, 0.0}, {-0.25, -0.25}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(platform::Graph3DView::HeightForDrawing(c.level, 0.0), c.drawn) << c.level;
    // A range of no height gives non-finite levels; the window still draws.
    graph->SetSplitJoin("Join");
    // Both ends of the range are now 0, so a level of 0 becomes 0 / 0, which is not a number, and
    // a level of 1 becomes an infinity.
    graph->SetAxisValueA(0, 0.0);
    Feed(0, {0.0, 1.0});
    EXPECT_TRUE(std::isnan(At(0, 0)));
    // Shown so that the next feed reaches the drawing code; getting through it is the check.
    graph->Show(true);
    Feed(0, {0.0, 1.0});
    graph->Show(false);
}

TEST_F(Graph3DTest, RightClickTogglesTheLivePlotAndStoresIt)
{
    EXPECT_EQ(graph->graph.PlotAreaColor(), CNiColor(0, 0, 0));
    // Button 2 is the right one. The grey area marks the plot as off, and the stored state changes
    // along with it.
    graph->graph.UserMouseUp(2, 0, 0, 0);
    EXPECT_FALSE(graph->ImageShown());
    EXPECT_FALSE(graph->graph.PlotVisible());
    EXPECT_EQ(graph->graph.PlotAreaColor(), CNiColor(128, 128, 128));
    EXPECT_FALSE(CDaxSettings().GetThreeDGraphEnabledState());
    graph->graph.UserMouseUp(2, 0, 0, 0);
    EXPECT_TRUE(graph->graph.PlotVisible());
    EXPECT_TRUE(CDaxSettings().GetThreeDGraphEnabledState());
}

TEST_F(Graph3DTest, PadFollowsTheStickAndPostsItsPosition)
{
    platform::ManualTimerClock clock;
    int stickX = 0, stickY = 0;
    bool attached = true;
    // Takes the place of a game controller. When unplugged it returns false and leaves x and y
    // alone, so the pad has to supply its own resting position.
    graph->SetControllerForTest([&](int& x, int& y) {
        if (!attached)
            return false;
        x = stickX;
        y = stickY;
        return true;
    });
    graph->SetMode("3D Sound");
    EXPECT_FALSE(graph->graph.IsVisible());
    EXPECT_TRUE(graph->pad.IsVisible());
    const struct {
        int x, y;
    } cases[] = {{-1000, 1000}, {0, 0}, {250, -750}, {1000, -1000}};
    for (const auto& c : cases) {
        stickX = c.x;
        stickY = c.y;
        // Emptied each time so that the count below proves one message per 50 ms step.
        owner.log.clear();
        clock.Advance(50ms);
        platform::PumpMessages();
        EXPECT_DOUBLE_EQ(graph->pad.Cursor(1).X(), c.x);
        EXPECT_DOUBLE_EQ(graph->pad.Cursor(1).Y(), c.y);
        ASSERT_EQ(owner.log.size(), 1u);
        EXPECT_EQ(owner.log[0].msg, WM_APP_3D_SOUND_POSITION);
        // The position travels as floats packed into the two message parameters, x in the first
        // and y in the second.
        EXPECT_EQ(ParamToFloat(owner.log[0].w), float(c.x));
        EXPECT_EQ(LParamToFloat(owner.log[0].l), float(c.y));
    }
    EXPECT_EQ(graph->PadStatus(), "");
    // Unplugged: the pad rests at the middle, says so, and (0, 0) is sent.
    attached = false;
    owner.log.clear();
    clock.Advance(50ms);
    platform::PumpMessages();
    EXPECT_DOUBLE_EQ(graph->pad.Cursor(1).X(), 0.0);
    EXPECT_EQ(graph->PadStatus(), "No game controller");
    ASSERT_EQ(owner.log.size(), 1u);
    EXPECT_EQ(ParamToFloat(owner.log[0].w), 0.0f);
    // Back to the plot: the pad is no longer read.
    graph->mode.UserMouseDown(1, 0, 0, 0);
    EXPECT_EQ(graph->mode.Caption(), "3D Plot");
    EXPECT_EQ(CDaxSettings().GetThreeDGraphMode(), "3D Plot");
    owner.log.clear();
    // Four times the 50 ms step, so a timer still running would have posted by now.
    clock.Advance(200ms);
    platform::PumpMessages();
    EXPECT_TRUE(owner.log.empty());
}

TEST_F(Graph3DTest, ButtonsReachTheOwner)
{
    graph->graph.UserDblClick(1, 0, 0, 0);
    graph->soundOn.SetValue(true);
    EXPECT_TRUE(graph->Is3DSoundSelected());
    graph->OnCancel();
    platform::PumpMessages();
    ASSERT_EQ(owner.log.size(), 3u);
    // The double-click comes first in the test but last in the log: it is posted and waits for the
    // pump, while the other two reach the owner directly.
    EXPECT_EQ(owner.log[0].msg, WM_APP_RECREATE_MAIN_OUTPUT);
    EXPECT_EQ(owner.log[1].msg, WM_APP_WINDOW_CLOSED);
    EXPECT_EQ(owner.log[1].w, 129u);
    EXPECT_EQ(owner.log[2].msg, WM_APP_GRAPH_DBLCLICK);
    EXPECT_EQ(owner.log[2].l, 1022);
    // Flatten and reset give two different views; reset is the start view.
    graph->flattenView.UserMouseDown(1, 0, 0, 0);
    // A default-constructed view is the start view, so flattening must move away from it and reset
    // must return to exactly it.
    EXPECT_NE(graph->graph.GetView(), platform::Graph3DControl::View());
    graph->resetView.UserMouseDown(1, 0, 0, 0);
    EXPECT_EQ(graph->graph.GetView(), platform::Graph3DControl::View());
}
