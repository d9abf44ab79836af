// Pictures of the 3D graph (averaged, side by side, and the 3D sound pad) and
// of the help index, saved under test-output/screenshots for people to look
// at. The surface needs OpenGL 2.1 (Xvfb's software renderer gives it).

#include "frame/help_pages.h"
#include "frame/help_sources.h"
#include "mixers/graph_3d.h"
#include "platform/controls/graph3d_view.h"
#include "platform/registry/registry.h"
#include "tests/support/graph_3d_window.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path OutputFolder() { return screenshot::OutputFolder("screenshots"); }

using screenshot::Settle;

// Number of distinct colours, a rough measure of something drawn.
int Colours(const QImage& image)
{
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

// The window as the X server shows it (what a user sees), child windows included.
QImage OnScreen(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage();
}

// The 3D graph's cell of the window, in window pixels.
QRect GraphArea(const CDax3DGraph& graph)
{
    const QWidget* view = graph.View();
    for (const CDax3DGraph::PlacedCell& cell : graph.PlacedCells())
        if (cell.entry->id == graph.graph.Id())
            return QRect(int(cell.x * view->width()), int(cell.y * view->height()), int(cell.w * view->width()),
                         int(cell.h * view->height()));
    return QRect();
}

void Feed(CDax3DGraph& graph, int updates)
{
    std::vector<double> levels(24);
    for (int t = 0; t < updates; ++t)
        for (int deck = 0; deck < 2; ++deck) {
            const int bands = deck == 0 ? 24 : 12;
            for (int k = 0; k < bands; ++k)
                levels[static_cast<std::size_t>(k)] =
                    280000.0 * (0.5 + 0.4 * std::sin(0.35 * k + 0.15 * t + 2.0 * deck)) * std::exp(-0.04 * k);
            graph.UpdateHistory(deck, levels.data(), bands);
            graph.Redraw(deck);
        }
}

} // namespace

TEST(Screenshots, Graph3DInBothPlotModesAndThePad)
{
    if (!platform::Graph3DView::OpenGLAvailable()) {
        // The tests' own display has no OpenGL; the X display has, so this
        // test runs again there, as a child.
        const char* display = std::getenv("DISPLAY");
        if (std::getenv("TENVO_SCREENSHOT_CHILD") || !display || !*display)
            GTEST_SKIP() << "no OpenGL 2.1 here";
        // The X display's OpenGL driver (Mesa) and its font shaping keep
        // allocations to the end, from modules already unloaded that no
        // suppression can name; the leak checker is off for this run only.
        const std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" TENVO_SCREENSHOT_CHILD=1 "
                                    "QT_QPA_PLATFORM=xcb /proc/" +
                                    std::to_string(getpid()) + "/exe --gtest_filter=Screenshots.*:Graph3DOnScreen.*";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return;
    }
    Graph3DWindow window;
    CDax3DGraph& graph = window.graph;
    window.ShowPlot(520, 420);
    // What the user sees when the window first shows: the surface drawn on
    // screen, not a blank rectangle.
    ASSERT_TRUE(screenshot::WaitUntilPainted(graph.View()));
    const QImage onScreen = OnScreen(graph.View());
    EXPECT_TRUE(onScreen.save(QString::fromStdString((OutputFolder() / "3d_graph_first_shown.png").string())));
    EXPECT_GT(Colours(onScreen.copy(GraphArea(graph))), 50);
    for (const char* mode : {"Split", "Join"}) {
        graph.SetSplitJoin(mode);
        Feed(graph, 80);
        ASSERT_TRUE(screenshot::WaitUntilPainted(graph.View()));
        const QImage picture = platform::Graph3DView::Grab(graph.View());
        const std::string name = std::string("3d_graph_") + (mode == std::string("Split") ? "averaged" : "side_by_side");
        EXPECT_TRUE(picture.save(QString::fromStdString((OutputFolder() / (name + ".png")).string())));
        EXPECT_GT(Colours(picture), 50) << name;
    }
    graph.SetControllerForTest([](int& x, int& y) {
        x = 400;
        y = -600;
        return true;
    });
    graph.SetMode("3D Sound");
    graph.OnTimer(CDax3DGraph::kPadTimer);
    Settle(200);
    ASSERT_TRUE(screenshot::WaitUntilPainted(graph.View()));
    EXPECT_TRUE(platform::Graph3DView::Grab(graph.View())
                    .save(QString::fromStdString((OutputFolder() / "3d_graph_sound_pad.png").string())));
    // No controller (none is attached here): the pad says so in white on its
    // black ground, and the stick rests at the middle.
    graph.SetControllerForTest(nullptr);
    graph.OnTimer(CDax3DGraph::kPadTimer);
    ASSERT_TRUE(screenshot::WaitUntilPainted(graph.View()));
    // The pad's scale was set while it was hidden: its axis is as wide as
    // the labels it has now, not as the ones before.
    const auto* padScale = graph.View()->findChild<QWidget*>(QStringLiteral("QwtPlotAxisYLeft"));
    ASSERT_NE(padScale, nullptr);
    EXPECT_GE(padScale->width(), QFontMetrics(padScale->font()).horizontalAdvance(QStringLiteral("-1000")));
    if (graph.PadStatus() == "No game controller") {
        const QImage picture = platform::Graph3DView::Grab(graph.View());
        EXPECT_TRUE(picture.save(QString::fromStdString((OutputFolder() / "3d_graph_sound_pad_no_controller.png").string())));
        const auto* status = graph.View()->findChild<QLabel*>(QStringLiteral("padStatus"));
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(status->isVisible());
        EXPECT_EQ(status->text().toStdString(), "No game controller");
        const platform::Rect p = graph.pad.Geometry();
        const QRect padArea(p.x, p.y, p.width, p.height);
        EXPECT_TRUE(padArea.contains(status->geometry())) << "the text lies on the pad";
        int white = 0, black = 0;
        const QRect r = status->geometry();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                white += c.lightness() > 200;
                black += c.lightness() < 30;
            }
        EXPECT_GT(white, 30) << "text drawn";
        EXPECT_GT(black, r.width() * r.height() / 2) << "on black";
        EXPECT_EQ(graph.pad.Cursor(1).X(), 0.0);
        EXPECT_EQ(graph.pad.Cursor(1).Y(), 0.0);
    }
    graph.Show(false);
}

TEST(Screenshots, HelpIndexInABrowser)
{
    const char* display = std::getenv("DISPLAY");
    if (!platform::Graph3DView::OpenGLAvailable() && !std::getenv("TENVO_SCREENSHOT_CHILD") && display && *display)
        GTEST_SKIP() << "written by the run on the X display, with the 3D graph drawn";
    QTemporaryDir folder;
    const std::string root = folder.path().toStdString() + "/";
    Graph3DWindow window;
    CDax3DGraph& graph = window.graph;
    graph.SetSplitJoin("Split");
    window.ShowPlot(400, 320);
    Feed(graph, 80);
    Settle(200);
    std::vector<HelpWindowSource> windows(7);
    windows[5].layout = HelpLayoutOf(graph);
    windows[5].saveScreenshot = [&](const std::string& png) {
        return platform::Graph3DView::Grab(graph.View()).save(QString::fromStdString(png), "PNG");
    };
    WriteHelpPageSet(root, windows);
    platform::SetRegistryFolder("");

    QTextBrowser browser;
    browser.resize(700, 600);
    browser.setSearchPaths({folder.path()});
    browser.setSource(QUrl::fromLocalFile(folder.path() + "/index.htm"));
    browser.show();
    Settle(200);
    EXPECT_NE(browser.toPlainText().indexOf("Table Of Contents:"), -1);
    EXPECT_TRUE(browser.grab().save(QString::fromStdString((OutputFolder() / "help_index.png").string())));
    browser.setSource(QUrl::fromLocalFile(folder.path() + "/3d_graph.htm"));
    Settle(200);
    EXPECT_NE(browser.toPlainText().indexOf("Plots the spectrum in 3 Dimensions."), -1);
    EXPECT_TRUE(browser.grab().save(QString::fromStdString((OutputFolder() / "help_3d_graph.png").string())));
}

// The 3D graph shown on the X display with its surfaces joined, and its
// view's own draw counts. Run there by the first test above.
class Graph3DOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::Graph3DView::OpenGLAvailable())
            GTEST_SKIP() << "run on the X display, where the surface is drawn";
        window = std::make_unique<Graph3DWindow>();
        graph = &window->graph;
        graph->SetSplitJoin("Join");
        window->ShowPlot(420, 340);
        const std::vector<platform::Graph3DView*> views = platform::Graph3DView::ViewsIn(graph->View());
        ASSERT_EQ(views.size(), 1u);
        stats = &views.front()->Stats();
        Settle(300);
    }
    void TearDown() override
    {
        if (!graph)
            return;
        graph->graph.SetDrawSlack(nullptr);
        graph->Show(false);
        graph = nullptr;
        window.reset();
    }
    // Whether a draw past `draws` came within the time.
    bool DrawnAfter(long draws, int withinMs) const
    {
        QElapsedTimer t;
        t.start();
        while (stats->draws == draws && t.elapsed() < withinMs)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return stats->draws > draws;
    }

    std::unique_ptr<Graph3DWindow> window;
    CDax3DGraph* graph = nullptr;
    const platform::Graph3DView::DrawStats* stats = nullptr;
};

// The software renderer draws on the interface thread: a draw waits while
// the slack the model gives (the time until a refill would come late) is
// shorter than a draw, but no longer than half a second; with room it goes
// ahead.
TEST_F(Graph3DOnScreen, DrawWaitsForSlackButNotForEver)
{
    // Room enough: updates are drawn.
    for (int i = 0; i < 3; ++i) {
        const long before = stats->draws;
        Feed(*graph, 1);
        EXPECT_TRUE(DrawnAfter(before, 5000)) << i;
    }
    // No room: the draw waits half a second, then goes ahead.
    double slack = 0.0;
    graph->graph.SetDrawSlack([&] { return slack; });
    const long before = stats->draws, heldBefore = stats->heldBack;
    QElapsedTimer sinceFed;
    Feed(*graph, 1);
    sinceFed.start();
    EXPECT_TRUE(DrawnAfter(before, 5000));
    EXPECT_GE(sinceFed.elapsed(), 490);
    EXPECT_EQ(stats->heldBack, heldBefore + 1);
    // Room again.
    slack = std::numeric_limits<double>::infinity();
    const long again = stats->draws;
    Feed(*graph, 1);
    EXPECT_TRUE(DrawnAfter(again, 5000));
}

// The library draws at once when its window is exposed; with no slack that
// draw waits too, and the retry draws it within the bound.
TEST_F(Graph3DOnScreen, ExposeDrawWaitsForSlackToo)
{
    QWindow* surface = nullptr;
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->inherits("QtDataVisualization::QAbstract3DGraph") && w->isExposed())
            surface = w;
    ASSERT_NE(surface, nullptr);
    graph->graph.SetDrawSlack([] { return 0.0; });
    // Drawn at once, the expose would count here; held, it is left to the
    // retry (a hold already under way counts no second time).
    const long before = stats->draws;
    QExposeEvent expose(QRegion(QRect(QPoint(0, 0), surface->size())));
    QCoreApplication::sendEvent(surface, &expose);
    EXPECT_EQ(stats->draws, before);
    EXPECT_GT(stats->heldBack, 0);
    EXPECT_TRUE(DrawnAfter(before, 5000));
}
