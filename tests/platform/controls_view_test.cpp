#include "platform/controls/button_view.h"
#include "platform/controls/combo_box_view.h"
#include "platform/controls/control_view.h"
#include "platform/controls/graph_view.h"
#include "platform/controls/knob_view.h"
#include "platform/controls/led_strip_view.h"
#include "platform/controls/list_view_widget.h"
#include "platform/controls/ni_controls.h"
#include "platform/controls/slide_view.h"

#include <gtest/gtest.h>

#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>
#include <memory>

using namespace platform;

namespace {

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, mods);
    QCoreApplication::sendEvent(w, &e);
}

void Click(QWidget* w, QPoint pos, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    Send(w, QEvent::MouseButtonPress, pos, b, m);
    Send(w, QEvent::MouseButtonRelease, pos, b, m);
}

void Drag(QWidget* w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Lets pending paints happen, bounded.
void Settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
    }
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(ViewTest, MouseButtonsAndModifiersReachTheEvents)
{
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        int code, mask;
    };
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, 1, 0},
        {Qt::RightButton, Qt::ShiftModifier, 2, 1},
        {Qt::MiddleButton, Qt::ControlModifier, 4, 2},
        {Qt::LeftButton, Qt::AltModifier, 1, 4},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 1, 7},
    };
    CNiButton b;
    b.SetGeometry({10, 10, 60, 30});
    QWidget* view = CreateControlView(b, window.get());
    EXPECT_EQ(view->geometry(), QRect(10, 10, 60, 30));
    for (const Case& c : cases) {
        int down[4] = {}, up[4] = {};
        ScopedConnection d = b.MouseDown.Connect([&](int bt, int sh, int x, int y) { down[0] = bt; down[1] = sh; down[2] = x; down[3] = y; });
        ScopedConnection u = b.MouseUp.Connect([&](int bt, int sh, int x, int y) { up[0] = bt; up[1] = sh; up[2] = x; up[3] = y; });
        Click(view, QPoint(5, 7), c.button, c.mods);
        EXPECT_EQ(down[0], c.code);
        EXPECT_EQ(down[1], c.mask);
        EXPECT_EQ(down[2], 5);
        EXPECT_EQ(down[3], 7);
        EXPECT_EQ(up[0], c.code);
        EXPECT_EQ(up[1], c.mask);
    }
}

TEST_F(ViewTest, ButtonViewTogglesAndDoubleClicks)
{
    CNiButton b;
    b.SetGeometry({0, 0, 60, 30});
    QWidget* view = CreateControlView(b, window.get());
    int changes = 0, dbl = 0, downs = 0;
    b.ValueChanged.Connect([&](bool) { ++changes; });
    b.DblClick.Connect([&] { ++dbl; });
    b.MouseDown.Connect([&](int, int, int, int) { ++downs; });
    Click(view, QPoint(10, 10));
    EXPECT_TRUE(b.Value());
    Send(view, QEvent::MouseButtonDblClick, QPoint(10, 10), Qt::LeftButton, Qt::NoModifier);
    Send(view, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(downs, 1);
    EXPECT_FALSE(b.Value());
    EXPECT_EQ(changes, 2);
    // The view follows the model's enabled, visible and tool tip state.
    b.SetEnabled(false);
    EXPECT_FALSE(view->isEnabled());
    b.SetToolTipText("eject");
    EXPECT_EQ(view->toolTip(), "eject");
    b.SetVisible(false);
    EXPECT_TRUE(view->isHidden());
}

TEST_F(ViewTest, SlideViewMovesThePointerUnderTheMouse)
{
    CNiSlide s;
    s.GetAxis().SetMinMax(0.0, 1.0);
    s.SetGeometry({0, 0, 300, 40});
    auto* view = static_cast<SlideView*>(CreateControlView(s, window.get()));
    std::vector<int> events;
    s.MouseDown.Connect([&](int, int, int, int) { events.push_back(-1); });
    s.ValueChanged.Connect([&](int p, double) { events.push_back(p); });
    s.MouseUp.Connect([&](int, int, int, int) { events.push_back(-2); });
    const QRect t = view->Track();
    Send(view, QEvent::MouseButtonPress, QPoint(t.left() + (t.width() - 1) / 2, 10), Qt::LeftButton, Qt::NoModifier);
    EXPECT_NEAR(s.Value(), 0.5, 0.01);
    Drag(view, QPoint(t.right() + 40, 10));
    EXPECT_DOUBLE_EQ(s.Value(), 1.0);
    Send(view, QEvent::MouseButtonRelease, QPoint(t.right(), 10), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(events, (std::vector<int>{-1, 1, 1, -2}));
}

TEST_F(ViewTest, KnobViewClickJumpsToAngleAndDragWraps)
{
    CNiKnob k;
    k.SetAngles(135.0, 134.99);
    k.SetGeometry({0, 0, 101, 101});
    QWidget* view = CreateControlView(k, window.get());
    const QPointF c = QRectF(view->rect()).center();
    auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180.0;
        return QPoint(int(std::lround(c.x() + 40 * std::cos(a))), int(std::lround(c.y() + 40 * std::sin(a))));
    };
    Send(view, QEvent::MouseButtonPress, at(315.0), Qt::LeftButton, Qt::NoModifier); // upper right
    EXPECT_NEAR(k.Value(), 0.5, 0.02);
    Drag(view, at(120.0));
    EXPECT_GT(k.Value(), 0.94);
    Drag(view, at(150.0)); // across the seam: wraps to the start
    EXPECT_LT(k.Value(), 0.06);
    Send(view, QEvent::MouseButtonRelease, at(150.0), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(k.Dragging());
}

TEST_F(ViewTest, ComboViewNotifiesOnlyForTheUser)
{
    ComboBox c;
    for (const char* e : {"No Effect", "Chorus", "Echo"})
        c.AddString(e);
    c.SetCurSel(0);
    auto* view = static_cast<ComboBoxView*>(CreateControlView(c, window.get()));
    int notes = 0;
    c.SelChange.Connect([&] { ++notes; });
    EXPECT_EQ(view->count(), 3);
    c.SetCurSel(2);
    EXPECT_EQ(view->currentIndex(), 2);
    EXPECT_EQ(notes, 0);
    // What the user's pick in the drop-down list emits.
    emit view->activated(1);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(c.GetCurSel(), 1);
    c.AddString("Reverb");
    EXPECT_EQ(view->count(), 4);
    EXPECT_EQ(notes, 1);
}

TEST_F(ViewTest, ListViewWidgetFollowsRowsAndReportsClicks)
{
    ListView lv;
    lv.InsertColumn(0, "Files", 200);
    lv.InsertColumn(1, "Time", 46);
    lv.SetGeometry({0, 0, 300, 200});
    auto* view = static_cast<ListViewWidget*>(CreateControlView(lv, window.get()));
    window->show();
    for (int i = 0; i < 3; ++i)
        lv.InsertItem(i, "track " + std::to_string(i));
    lv.SetItemText(1, 1, "3:07");
    EXPECT_EQ(view->model()->rowCount(), 3);
    EXPECT_EQ(view->model()->index(1, 1).data().toString(), "3:07");
    lv.DeleteItem(0);
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), "track 1");

    std::vector<int> clicks, dbl;
    lv.Click.Connect([&](int r) { clicks.push_back(r); });
    lv.DoubleClick.Connect([&](int r) { dbl.push_back(r); });
    const QRect row1 = view->visualRect(view->model()->index(1, 0));
    ASSERT_TRUE(row1.isValid());
    Click(view->viewport(), row1.center());
    EXPECT_EQ(lv.GetSelectionMark(), 1);
    Send(view->viewport(), QEvent::MouseButtonDblClick, row1.center(), Qt::LeftButton, Qt::NoModifier);
    Click(view->viewport(), QPoint(5, 190)); // below the rows
    EXPECT_EQ(clicks, (std::vector<int>{1, -1}));
    EXPECT_EQ(dbl, (std::vector<int>{1}));
    EXPECT_EQ(lv.GetSelectionMark(), 1);
}

TEST_F(ViewTest, GraphViewDragsACursorAndReportsIt)
{
    CNiGraph g;
    g.SetGeometry({0, 0, 300, 200});
    g.XAxis().SetMinMax(0, 24);
    g.YAxis().SetMinMax(0, 280000);
    g.Cursor(1).SetStyle(CNiCursor::Style::Y);
    g.Cursor(2).SetStyle(CNiCursor::Style::Y);
    g.Cursor(1).SetY(0);
    g.Cursor(2).SetY(140000);
    auto* view = static_cast<GraphView*>(CreateControlView(g, window.get()));
    window->show();
    Settle();
    g.PlotY(std::vector<double>(25, 1000.0));
    std::vector<int> moved;
    int dbl = 0, ups = 0;
    g.CursorChange.Connect([&](int i) { moved.push_back(i); });
    g.DblClick.Connect([&] { ++dbl; });
    g.MouseUp.Connect([&](int b, int, int, int) { ups += b; });
    QWidget* canvas = view->canvas();
    const QPoint p2 = view->ToCanvas(12, 140000);
    Send(canvas, QEvent::MouseButtonPress, p2, Qt::LeftButton, Qt::NoModifier);
    Drag(canvas, view->ToCanvas(12, 200000));
    Send(canvas, QEvent::MouseButtonRelease, view->ToCanvas(12, 200000), Qt::LeftButton, Qt::NoModifier);
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.front(), 2);
    EXPECT_NEAR(g.Cursor(2).Y(), 200000, 280000.0 / canvas->height() * 2);
    EXPECT_EQ(g.Cursor(1).Y(), 0);
    Send(canvas, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::NoModifier);
    Click(canvas, QPoint(5, 5), Qt::RightButton);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(ups, 1 + 2 + 0);
}

// Where the labels would overlap, the axis shows fewer major divisions; its
// range stays as set.
TEST_F(ViewTest, GraphAxisLabelsKeepClearOfEachOther)
{
    struct Case {
        int width, height;
        double xLo, xHi, yLo, yHi;
        bool yLog;
        int xDivisions;  // 0: the view's choice
    };
    const Case cases[] = {
        {300, 200, 0, 24, 0, 280000, false, 0},
        {110, 70, 0, 24, 0, 280000, false, 0},
        {200, 90, 0, 280000, 0, 280000, false, 0},
        {140, 60, -1000, 1000, -1000, 1000, false, 10},
        {220, 120, 20, 20000, 1, 100000, true, 0},
        {400, 300, 0, 1, 0, 1, false, 5},
    };
    for (const Case& c : cases) {
        CNiGraph g;
        g.SetGeometry({0, 0, c.width, c.height});
        g.XAxis().SetMinMax(c.xLo, c.xHi);
        g.XAxis().SetMajorDivisions(c.xDivisions);
        g.YAxis().SetLog(c.yLog);
        g.YAxis().SetMinMax(c.yLo, c.yHi);
        QWidget frame;
        frame.resize(420, 320);
        auto* view = static_cast<GraphView*>(CreateControlView(g, &frame));
        frame.show();
        Settle();
        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height);
        auto labelsClear = [&](const std::string& when) {
            for (const int id : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)}) {
                const bool horizontal = id == QwtPlot::xBottom;
                const QwtScaleDiv& div = view->axisScaleDiv(id);
                EXPECT_DOUBLE_EQ(div.lowerBound(), horizontal ? c.xLo : c.yLo) << when;
                EXPECT_DOUBLE_EQ(div.upperBound(), horizontal ? c.xHi : c.yHi) << when;
                const QList<double> ticks = div.ticks(QwtScaleDiv::MajorTick);
                const QFontMetrics metrics(view->axisWidget(id)->font());
                const QwtScaleMap map = view->canvasMap(id);
                for (int i = 1; i < ticks.size(); ++i) {
                    auto extent = [&](double v) {
                        const QString text = view->axisScaleDraw(id)->label(v).text();
                        return horizontal ? metrics.horizontalAdvance(text) : metrics.height();
                    };
                    const double apart = std::abs(map.transform(ticks[i]) - map.transform(ticks[i - 1]));
                    EXPECT_GE(apart, 0.5 * (extent(ticks[i]) + extent(ticks[i - 1])))
                        << when << (horizontal ? " x " : " y ") << ticks[i - 1] << " and " << ticks[i];
                }
            }
        };
        labelsClear(where);
        // The window's layout scales the fonts with the window.
        QFont bigger = view->font();
        bigger.setPointSizeF(bigger.pointSizeF() * 1.5);
        view->setFont(bigger);
        Settle();
        labelsClear(where + " larger font");
        view->setFont(QFont());
        Settle();
        if (c.width >= 300) {
            // With room the view keeps what it would choose anyway.
            EXPECT_GE(view->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick).size(),
                      c.xDivisions ? c.xDivisions : 4) << where;
        } else {
            EXPECT_GE(view->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick).size(), 2) << where;
        }
    }
}

// A desktop in a locale with a decimal comma still reads the axes as the
// program writes its own numbers.
TEST_F(ViewTest, GraphAxisLabelsIgnoreTheDesktopsLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CNiGraph g;
    g.SetGeometry({0, 0, 300, 200});
    QWidget frame;
    auto* view = static_cast<GraphView*>(CreateControlView(g, &frame));
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.5, "0.5"}, {-2.25, "-2.25"}, {280000, "280000"}, {1e-7, "1e-07"}};
    for (const auto& c : cases)
        for (const int id : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)})
            EXPECT_EQ(view->axisScaleDraw(id)->label(c.value).text().toStdString(), c.text) << c.value;
    QLocale::setDefault(before);
}

TEST_F(ViewTest, LedStripRepaintsOnlyChangedLights)
{
    LedStrip strip(0, 170);
    strip.SetGeometry({0, 0, 340, 12});
    auto* view = static_cast<LedStripView*>(CreateControlView(strip, window.get()));
    window->show();
    Settle();
    EXPECT_EQ(view->LightsPaintedLastTime(), 170); // the first paint draws all

    std::vector<short> flags(170, 0);
    flags[20] = 1;
    flags[100] = 1;
    strip.SetLights(flags.data(), 170);
    Settle();
    EXPECT_EQ(view->LightsPaintedLastTime(), 2);

    flags[20] = 0;
    strip.SetLights(flags.data(), 170);
    Settle();
    EXPECT_EQ(view->LightsPaintedLastTime(), 1);

    // Neighbouring lights share no pixels.
    EXPECT_FALSE(view->LightRect(5).intersects(view->LightRect(6)));
    EXPECT_EQ(view->LightRect(5).right() + 1, view->LightRect(6).left());
}

TEST_F(ViewTest, ModelDestroyedBeforeItsView)
{
    auto b = std::make_unique<CNiButton>();
    auto lv = std::make_unique<ListView>();
    lv->InsertItem(0, "x");
    QWidget* bv = CreateControlView(*b, window.get());
    auto* lvv = static_cast<ListViewWidget*>(CreateControlView(*lv, window.get()));
    window->show();
    b.reset();
    lv.reset();
    Click(bv, QPoint(2, 2));
    bv->repaint();
    EXPECT_EQ(lvv->model()->rowCount(), 0);
    lvv->repaint();
}
