#include "platform/controls/ni_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace platform;

TEST(Controls, ButtonValueChangedOncePerRealChangeAlsoFromTheProgram)
{
    CNiButton b;
    std::vector<bool> seen;
    b.ValueChanged.Connect([&](bool v) { seen.push_back(v); });
    b.SetValue(true);
    b.SetValue(true);
    b.SetValue(false);
    b.SetValue(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    b.SetStateTextA("start");
    b.SetStateTextB("stop");
    EXPECT_EQ(b.Caption(), "start");
    b.SetValue(true);
    EXPECT_EQ(b.Caption(), "stop");
}

TEST(Controls, ButtonActionsAndMouseEvents)
{
    struct Case {
        CNiButton::Action action;
        bool afterDown, afterUp;
    };
    const Case cases[] = {
        {CNiButton::Action::SwitchWhenPressed, true, true},
        {CNiButton::Action::SwitchWhenReleased, false, true},
        {CNiButton::Action::SwitchUntilReleased, true, false},
        {CNiButton::Action::Indicator, false, false},
    };
    for (const Case& c : cases) {
        CNiButton b;
        b.SetAction(c.action);
        std::vector<std::string> log;
        b.MouseDown.Connect([&](int button, int shift, int, int) { log.push_back("down " + std::to_string(button) + "/" + std::to_string(shift)); });
        b.ValueChanged.Connect([&](bool v) { log.push_back(v ? "on" : "off"); });
        b.MouseUp.Connect([&](int button, int, int, int) { log.push_back("up " + std::to_string(button)); });
        b.UserMouseDown(kMouseLeft, kShiftMask, 1, 1);
        EXPECT_EQ(b.Value(), c.afterDown);
        b.UserMouseUp(kMouseLeft, 0, 1, 1);
        EXPECT_EQ(b.Value(), c.afterUp);
        EXPECT_EQ(log.front(), "down 1/1");
        EXPECT_EQ(log.back(), "up 1");
        // Right clicks raise the events but never work the button.
        b.UserMouseDown(kMouseRight, 0, 1, 1);
        b.UserMouseUp(kMouseRight, 0, 1, 1);
        EXPECT_EQ(b.Value(), c.afterUp);
    }

    CNiButton disabled;
    int downs = 0;
    disabled.MouseDown.Connect([&](int, int, int, int) { ++downs; });
    disabled.SetEnabled(false);
    disabled.UserMouseDown(kMouseLeft, 0, 0, 0);
    EXPECT_EQ(downs, 0);
    EXPECT_FALSE(disabled.Value());
}

TEST(Controls, SlidePointersRaiseTheirOwnIndex)
{
    CNiSlide s;
    s.GetAxis().SetMinMax(0.0, 280000.0);
    s.SetPointerCount(4);
    std::vector<std::pair<int, double>> seen;
    s.ValueChanged.Connect([&](int p, double v) { seen.emplace_back(p, v); });
    s.Pointer(1).SetValue(0.0); // already 0: silent
    s.Pointer(2).SetValue(280000.0);
    s.Pointer(2).SetValue(280000.0);
    s.Pointer(4).SetValue(5.0);
    s.SetValue(7.0);
    EXPECT_EQ(seen, (std::vector<std::pair<int, double>>{{2, 280000.0}, {4, 5.0}, {1, 7.0}}));
    EXPECT_EQ(s.Value(), 7.0);
    // Colours and visibility are not value changes.
    s.Pointer(4).SetColor(CNiColor(128, 128, 128));
    s.Pointer(3).SetVisible(false);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Controls, SlideUserPressPicksNearestMovablePointer)
{
    CNiSlide s;
    s.GetAxis().SetMinMax(0.0, 100.0);
    s.SetPointerCount(3);
    s.Pointer(1).SetValue(10.0);
    s.Pointer(2).SetValue(90.0);
    s.Pointer(3).SetValue(50.0);
    s.Pointer(3).SetMode(CNiPointer::Mode::Indicator);
    std::vector<int> order;
    s.MouseDown.Connect([&](int, int, int, int) { order.push_back(0); });
    s.ValueChanged.Connect([&](int p, double) { order.push_back(p); });
    s.UserPress(kMouseLeft, 0, 0, 0, 0.55); // nearest movable is pointer 2
    EXPECT_EQ(s.GrabbedPointer(), 2);
    EXPECT_DOUBLE_EQ(s.Pointer(2).Value(), 55.0);
    EXPECT_EQ(s.Pointer(3).Value(), 50.0);
    s.UserDrag(1.5); // clamped to the axis
    EXPECT_DOUBLE_EQ(s.Pointer(2).Value(), 100.0);
    s.UserRelease(kMouseLeft, 0, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{0, 2, 2}));
    s.UserPress(kMouseRight, 0, 0, 0, 0.0);
    EXPECT_DOUBLE_EQ(s.Pointer(1).Value(), 10.0);
}

TEST(Controls, KnobAngles)
{
    CNiKnob k;
    k.SetAngles(135.0, 134.99); // one whole turn, clockwise from lower left
    EXPECT_TRUE(k.IsWholeTurn());
    struct Case { double angle; double value; };
    const Case cases[] = {{135.0, 0.0}, {225.0, 90.0 / 359.99}, {315.0, 180.0 / 359.99}, {45.0, 270.0 / 359.99},
                          {134.0, 359.0 / 359.99}};
    for (const Case& c : cases) {
        EXPECT_NEAR(k.ValueAtAngle(c.angle), c.value, 1e-9) << c.angle;
        EXPECT_NEAR(k.AngleOfValue(c.value), c.angle, 1e-6) << c.angle;
    }
    // Screen offsets: y points down, so (0, 1) is straight down at 90 degrees.
    EXPECT_DOUBLE_EQ(KnobControl::AngleOfOffset(1, 0), 0.0);
    EXPECT_DOUBLE_EQ(KnobControl::AngleOfOffset(0, 1), 90.0);
    EXPECT_DOUBLE_EQ(KnobControl::AngleOfOffset(-1, 0), 180.0);
    EXPECT_DOUBLE_EQ(KnobControl::AngleOfOffset(0, -1), 270.0);

    CNiKnob partial; // 135 -> 45: 270 degrees; the gap at the bottom clamps
    partial.GetAxis().SetMinMax(0.0, 10.0);
    EXPECT_NEAR(partial.ValueAtAngle(270.0), 5.0, 1e-9);
    EXPECT_NEAR(partial.ValueAtAngle(80.0), 10.0, 1e-9);
    EXPECT_NEAR(partial.ValueAtAngle(100.0), 0.0, 1e-9);
}

TEST(Controls, KnobClickJumpsAndDragWraps)
{
    CNiKnob k;
    k.SetAngles(135.0, 134.99);
    std::vector<double> values;
    k.ValueChanged.Connect([&](int p, double v) { EXPECT_EQ(p, 1); values.push_back(v); });
    // Press straight up (270 degrees): 135 degrees along the scale.
    k.UserPress(kMouseLeft, 0, 0, 0, 0.0, -10.0);
    EXPECT_NEAR(k.Value(), 135.0 / 359.99, 1e-9);
    // Drag just before the seam, then across it.
    const double before = 133.0 * M_PI / 180.0, after = 137.0 * M_PI / 180.0;
    k.UserDrag(10 * std::cos(before), 10 * std::sin(before));
    EXPECT_GT(k.Value(), 0.99);
    k.UserDrag(10 * std::cos(after), 10 * std::sin(after));
    EXPECT_LT(k.Value(), 0.01);
    k.UserRelease(kMouseLeft, kShiftMask, 0, 0);
    k.UserDrag(0, 10); // released: no change
    EXPECT_EQ(values.size(), 3u);
}

TEST(Controls, GraphPlotsAxesAndCursors)
{
    CNiGraph g;
    ASSERT_NE(g.AxisByName("YAxis-1"), nullptr);
    EXPECT_EQ(g.AxisByName("YAxis-1"), &g.YAxis());
    EXPECT_EQ(g.AxisByName("XAxis"), &g.XAxis());
    EXPECT_EQ(g.AxisByName("nope"), nullptr);
    g.XAxis().SetMinMax(0, 99);
    EXPECT_EQ(g.XAxis().GetMaximum(), 99);

    g.PlotY(std::vector<std::vector<double>>{{1, 2}, {3}, {4, 5, 6}});
    EXPECT_EQ(g.PlotCount(), 3);
    EXPECT_EQ(g.Plot(3).Data(), (std::vector<double>{4, 5, 6}));
    g.PlotY(std::vector<int>{7, 8});
    EXPECT_EQ(g.Plot(1).Data(), (std::vector<double>{7, 8}));
    g.ClearData();
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(g.Plot(i).Data().empty());

    g.Cursor(2).SetStyle(CNiCursor::Style::Y);
    std::vector<int> changes;
    g.CursorChange.Connect([&](int i) { changes.push_back(i); });
    g.Cursor(1).SetPosition(3, 4); // the program moving a cursor is silent
    g.UserMoveCursor(2, 50, 1000);  // a Y cursor keeps its x
    EXPECT_EQ(g.Cursor(2).X(), 0);
    EXPECT_EQ(g.Cursor(2).Y(), 1000);
    g.UserMoveCursor(2, 70, 1000); // no real move
    g.UserMoveCursor(9, 1, 1);     // no such cursor
    EXPECT_EQ(changes, (std::vector<int>{2}));
}

TEST(Controls, ComboNotifiesOnlyOnUserChange)
{
    ComboBox c;
    int notes = 0;
    int picks = 0;
    c.SelChange.Connect([&] { ++notes; });
    c.SelEndOk.Connect([&] { ++picks; });
    for (const char* e : {"No Effect", "Chorus", "Compressor"})
        c.AddString(e);
    EXPECT_EQ(c.SetCurSel(0), 0);
    EXPECT_EQ(c.SetCurSel(2), 2);
    EXPECT_EQ(notes, 0);
    c.UserSelect(1);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(c.GetCurSel(), 1);
    c.UserSelect(1); // the same item again is no change
    c.UserSelect(7);
    EXPECT_EQ(notes, 1);
    // Every pick of the user ends the selection, the same item's too.
    EXPECT_EQ(picks, 2);
    EXPECT_EQ(c.GetLBText(1), "Chorus");
    EXPECT_EQ(c.GetLBText(3), "");
    EXPECT_EQ(c.FindStringExact(-1, "chorus"), 1);
    EXPECT_EQ(c.FindStringExact(-1, "Reverb"), -1);
    EXPECT_EQ(c.SetCurSel(5), -1);
    EXPECT_EQ(c.GetCurSel(), -1);
    c.SetCurSel(2);
    c.DeleteString(0);
    EXPECT_EQ(c.GetCurSel(), 1);
    c.ResetContent();
    EXPECT_EQ(c.GetCount(), 0);
    // Item data moves with its item and goes with it.
    c.AddString("none");
    c.AddString("drive");
    EXPECT_TRUE(c.SetItemData(0, -1));
    EXPECT_TRUE(c.SetItemData(1, 3));
    EXPECT_FALSE(c.SetItemData(2, 5));
    c.InsertString(0, "first");
    EXPECT_EQ(c.GetItemData(0), 0);
    EXPECT_EQ(c.GetItemData(1), -1);
    EXPECT_EQ(c.GetItemData(2), 3);
    c.DeleteString(1);
    EXPECT_EQ(c.GetItemData(1), 3);
    EXPECT_EQ(c.GetItemData(7), 0);
    EXPECT_EQ(c.GetCurSel(), -1);
}

TEST(Controls, ListViewRowSemantics)
{
    ListView lv;
    lv.InsertColumn(0, "Files", 200);
    lv.InsertColumn(1, "Time", 46);
    for (int i = 0; i < 4; ++i)
        lv.InsertItem(i, "row" + std::to_string(i), 1);
    EXPECT_EQ(lv.InsertItem(99, "row4"), 4); // beyond the end appends
    EXPECT_EQ(lv.GetItemCount(), 5);

    // The mark follows its row on inserts and deletes above it.
    lv.SetSelectionMark(2);
    lv.InsertItem(0, "new");
    EXPECT_EQ(lv.GetSelectionMark(), 3);
    lv.InsertItem(3, "at mark");
    EXPECT_EQ(lv.GetSelectionMark(), 4);
    lv.InsertItem(6, "below");
    EXPECT_EQ(lv.GetSelectionMark(), 4);
    lv.DeleteItem(0);
    EXPECT_EQ(lv.GetSelectionMark(), 3);
    EXPECT_EQ(lv.GetItemText(3, 0), "row2");
    // Deleting the marked row leaves the mark on the row that moves up.
    lv.DeleteItem(3);
    EXPECT_EQ(lv.GetSelectionMark(), 3);
    EXPECT_EQ(lv.GetItemText(3, 0), "row3");
    // ... or on the new last row.
    lv.SetSelectionMark(lv.GetItemCount() - 1);
    lv.DeleteItem(lv.GetItemCount() - 1);
    EXPECT_EQ(lv.GetSelectionMark(), lv.GetItemCount() - 1);

    // Missing rows and columns read as empty; writes fail.
    EXPECT_TRUE(lv.SetItemText(1, 1, "1:00"));
    EXPECT_EQ(lv.GetItemText(1, 1), "1:00");
    EXPECT_EQ(lv.GetItemText(0, 1), "");
    EXPECT_EQ(lv.GetItemText(50, 0), "");
    EXPECT_EQ(lv.GetItemText(-1, 0), "");
    EXPECT_FALSE(lv.SetItemText(50, 0, "x"));
    EXPECT_FALSE(lv.SetItemText(0, 2, "x"));
    EXPECT_TRUE(lv.SetItemData(0, -1));
    EXPECT_EQ(lv.GetItemData(0), -1);
    EXPECT_EQ(lv.GetItemData(50), 0);
    EXPECT_EQ(lv.GetItemImage(50), -1);
    EXPECT_FALSE(lv.DeleteItem(50));

    std::vector<int> clicks;
    lv.Click.Connect([&](int row) { clicks.push_back(row); });
    lv.UserClick(1);
    EXPECT_EQ(lv.GetSelectionMark(), 1);
    lv.UserClick(-1); // below the rows: the mark stays
    EXPECT_EQ(lv.GetSelectionMark(), 1);
    EXPECT_EQ(clicks, (std::vector<int>{1, -1}));

    lv.DeleteAllItems();
    EXPECT_EQ(lv.GetSelectionMark(), -1);
    EXPECT_EQ(lv.GetItemCount(), 0);
}

TEST(Controls, LedStripReportsOnlyChangedLights)
{
    LedStrip strip(0, 170);
    std::vector<std::vector<int>> reports;
    strip.LightsChanged.Connect([&](const std::vector<int>& changed) { reports.push_back(changed); });
    std::vector<short> flags(170, 0);
    strip.SetLights(flags.data(), 170); // all already off
    EXPECT_TRUE(reports.empty());
    flags[3] = 1;
    flags[169] = 1;
    strip.SetLights(flags.data(), 170);
    flags[3] = 0;
    flags[10] = 1;
    strip.SetLights(flags.data(), 170);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], (std::vector<int>{3, 169}));
    EXPECT_EQ(reports[1], (std::vector<int>{3, 10}));
    EXPECT_TRUE(strip.IsOn(169));
    EXPECT_FALSE(strip.IsOn(3));
    EXPECT_FALSE(strip.IsOn(170));
    // A shorter source only touches its own lights.
    flags.assign(5, 1);
    strip.SetLights(flags.data(), 5);
    EXPECT_EQ(reports.back(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(strip.IsOn(169));
}

TEST(Controls, ToolTipsShowOnlyWhileActiveAndForgetDeadControls)
{
    auto button = std::make_unique<CNiButton>();
    CNiSlide slide;
    ToolTips tips;
    tips.AddTool(*button, "eject button");
    tips.AddTool(slide, "balance");
    EXPECT_EQ(button->ToolTipText(), "");
    tips.Activate(true);
    EXPECT_EQ(button->ToolTipText(), "eject button");
    EXPECT_EQ(tips.GetText(slide), "balance");
    button.reset();
    tips.Activate(false); // must not touch the destroyed button
    EXPECT_EQ(slide.ToolTipText(), "");
    tips.Activate(true);
    tips.DestroyAll();
    EXPECT_EQ(slide.ToolTipText(), "");
    EXPECT_EQ(tips.GetText(slide), "");
}

TEST(Controls, SignalSurvivesDisconnectDuringEmission)
{
    Signal<int> s;
    int a = 0, b = 0;
    Connection second;
    s.Connect([&](int v) {
        a += v;
        second.Disconnect();
    });
    second = s.Connect([&](int v) { b += v; });
    s(1);
    s(1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    {
        ScopedConnection scoped = s.Connect([&](int v) { b += v; });
        s(5);
    }
    s(5);
    EXPECT_EQ(b, 5);
}

TEST(Controls, Graph3DSurfaceAndView)
{
    CNiGraph3D g;
    EXPECT_EQ(g.ZAxis().Name(), "ZAxis");
    int data = 0;
    g.Changed.Connect([&](ControlChange c) { data += c == ControlChange::Data; });
    g.PlotSurface({{1, 2, 3}, {4}});
    ASSERT_EQ(g.Surface().size(), 2u);
    EXPECT_EQ(g.Surface()[1], (std::vector<double>{4, 0, 0})); // rows padded to the first
    auto v = g.GetView();
    v.latitude -= 45;
    g.SetView(v);
    g.ResetView();
    EXPECT_EQ(g.GetView(), CNiGraph3D::View());
    EXPECT_EQ(data, 1);
}
