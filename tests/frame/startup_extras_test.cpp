// The start-up's splash, 3D graph and tip of the day, the system menu's about
// box and the help pages written from the live windows.

#include "core/settings.h"
#include "decks/deck.h"
#include "decks/phase_vocoder.h"
#include "frame/root_dialog.h"
#include "frame/startup_log.h"
#include "frame/tip_of_the_day.h"
#include "mixers/graph_3d.h"
#include "mixers/main_mixer.h"
#include "platform/input/keyboard_state.h"
#include "platform/registry/registry.h"
#include "platform/system/platform_facts.h"
#include "platform/window/scripted_dialogs.h"
#include "tests/support/good_platform.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

// Runs the root dialog's start-up on injected platform facts and a temporary settings folder, then
// checks the windows, menu entries, help pages and key commands it leaves behind. The fixture logs
// start-up steps by name, with the splash's visibility at that moment, so tests compare positions
// in the log rather than times. The log hook, folder and facts are set before a test builds its
// CTenvoDlg, since OnInitDialog runs with them. A file dialog is answered from
// dialogs.fileAnswers, so the answer is queued before the call that asks.
class StartupExtrasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsFolder.isValid());
        platform::SetRegistryFolder(settingsFolder.path().toStdString());
        platform::InjectPlatformFacts(GoodPlatformFacts());
        // The hook adds one entry to log and one to splashUp for each step, so an index found in
        // log also fits splashUp.
        SetStartupStepLog([this](const std::string& step) {
            log.push_back(step);
            // Whether the splash is up at each step.
            splashUp.push_back(SplashVisible());
        });
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it is removed before the fixture is
        // destroyed.
        SetStartupStepLog({});
        platform::InjectPlatformFacts(std::nullopt);
        platform::SetRegistryFolder("");
    }
    static bool SplashVisible()
    {
        // The splash is known only by its object name here, and one that exists but is hidden does
        // not count.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "splash" && w->isVisible())
                return true;
        return false;
    }
    // Gives the first position of a step, or -1 when it was never logged. A missing step would
    // pass a plain "less than" check (-1 < 5), so tests also ask for 0 or more, or for "greater
    // than" an earlier step.
    std::ptrdiff_t IndexOf(const std::string& step) const
    {
        auto it = std::find(log.begin(), log.end(), step);
        return it == log.end() ? -1 : it - log.begin();
    }

    QTemporaryDir settingsFolder;
    platform::ScriptedDialogs dialogs;
    std::vector<std::string> log;
    std::vector<bool> splashUp;
};

} // namespace

TEST_F(StartupExtrasTest, SplashCoversStartUpAndIsGoneBeforeTheFirstWindowIsUsed)
{
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    const auto splash = IndexOf("splash");
    ASSERT_GE(splash, 0);
    EXPECT_LT(splash, IndexOf("window: main mixer"));
    // Reads the state stored when the step was logged; by now OnInitDialog has returned and the
    // splash itself is gone.
    EXPECT_TRUE(splashUp[static_cast<std::size_t>(IndexOf("windows shown"))]);
    // Start-up has returned: the splash went with it.
    EXPECT_FALSE(SplashVisible());

    // The 3D graph comes after the headphones mixer and before deck A, hidden
    // in "3D Plot" with its stored state.
    EXPECT_GT(IndexOf("window: 3D graph"), IndexOf("window: headphones mixer"));
    EXPECT_LT(IndexOf("window: 3D graph"), IndexOf("window: deck A"));
    ASSERT_NE(dialog.Graph3D(), nullptr);
    // The graph belongs to the main mixer although it is a separate window on the screen.
    EXPECT_EQ(dialog.Graph3D()->Owner(), dialog.MainMixer()->Handle());
    EXPECT_EQ(dialog.Graph3D()->mode.Caption(), "3D Plot");
    EXPECT_EQ(dialog.Graph3D()->splitJoin.Caption(), "Split");
    // The main mixer shows and places it; shown or not, it is a window of
    // its own.
    if (QWidget* view = dialog.Graph3D()->View()) {
        EXPECT_TRUE(view->isWindow());
    }

    // Each deck made its phase vocoder window, set up and hidden.
    for (int deck = 0; deck < 2; ++deck) {
        CDaxPhaseVocoder* pv = dialog.Deck(deck)->PhaseVocoder();
        ASSERT_NE(pv, nullptr);
        EXPECT_EQ(pv->Graph(1070).PlotCount(), CDaxPhaseVocoder::kOverlapPlots);
        EXPECT_FALSE(pv->IsShown());
        // Shown and hidden again through the deck's own handler, so the window ends as start-up
        // left it.
        dialog.Deck(deck)->OnShowPhaseVocoder(true);
        EXPECT_TRUE(pv->IsShown());
        dialog.Deck(deck)->OnShowPhaseVocoder(false);
        EXPECT_FALSE(pv->IsShown());
    }
}

// Starts the program twice on one settings folder. The first dialog lives in an inner scope, so it
// is destroyed before the second start reads the settings it left.
TEST_F(StartupExtrasTest, TipOfTheDayOpensAfterTheWindowsOnlyWhenSwitchedOn)
{
    {
        CTenvoDlg dialog;
        ASSERT_TRUE(dialog.OnInitDialog());
        ASSERT_NE(dialog.TipOfTheDay(), nullptr);
        EXPECT_GT(IndexOf("window: tip of the day"), IndexOf("windows shown"));
        EXPECT_LT(IndexOf("window: tip of the day"), IndexOf("startup complete"));
        EXPECT_EQ(dialog.TipOfTheDay()->TipText(), CDaxTipOfTheDay::kTips[0]);
        EXPECT_TRUE(dialog.TipOfTheDay()->View()->isVisible());
        const QRect mixer = dialog.MainMixer()->View()->frameGeometry();
        // Centres are whole pixels, and the mixer is measured with its frame but the tip without,
        // so a difference of up to 2 is accepted.
        EXPECT_NEAR(dialog.TipOfTheDay()->View()->geometry().center().x(), mixer.center().x(), 2);
        // This choice must reach the stored settings, because the second dialog has no other way
        // to know of it.
        dialog.TipOfTheDay()->OnShowAtStartupClicked(false);
    }
    // Without this the first start's tip step would still be found, and the check for -1 below
    // would fail.
    log.clear();
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.TipOfTheDay(), nullptr);
    EXPECT_EQ(IndexOf("window: tip of the day"), -1);
    // The first start showed tip 0 and moved the stored index on to 1. The second showed none, so
    // the index stays at 1 and does not become 2.
    EXPECT_EQ(CDaxSettings().GetTipOfTheDayIndex(), 1);
}

TEST_F(StartupExtrasTest, SystemMenuAboutCommandRunsTheAboutBox)
{
    // Stored before the dialog is built, as start-up decides from it whether to open the tip
    // window.
    CDaxSettings().SetShowTipOfTheDay(false);
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    QString title;
    // The about box runs its own event loop and blocks OnSysCommand, so its answer is queued
    // beforehand. The timer fires inside that loop, notes the title and accepts the box, which
    // lets the call return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            box->accept();
        }
    });
    dialog.OnSysCommand(0x10);
    EXPECT_EQ(title, "About Tenvo");

    // The main mixer's menu carries the entry after a separator; choosing it
    // reaches the root dialog, which runs the box.
    const auto& items = dialog.MainMixer()->SystemMenu().Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 0u);
    EXPECT_EQ(items[1].id, 0x10u);
    EXPECT_EQ(items[1].text, "&AboutTenvo ...");
    // The wait below ends when the title is not empty, so the first box's title must go or it
    // would end at once.
    title.clear();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        // Posted on: the box opens once the root dialog handles it.
        QTimer* poll = new QTimer;
        // The pointer is captured by value because the outer lambda has returned by the time the
        // timer ticks. The timer is removed with deleteLater since this code runs inside its own
        // signal.
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                box->accept();
                poll->deleteLater();
            }
        });
        poll->start(10);
    });
    dialog.MainMixer()->SystemMenu().Choose(0x10);
    shown = platform::PumpUntil([&] { return !title.isEmpty(); }, std::chrono::milliseconds(3000));
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, "About Tenvo");
}

TEST_F(StartupExtrasTest, HelpPagesGoIntoTheChosenFolderWithTheWindowsPictures)
{
    CDaxSettings().SetShowTipOfTheDay(false);
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    // With 0 nothing is asked; with 1 the save dialog opens.
    dialog.GenerateHelpPages(0);
    EXPECT_TRUE(dialogs.shown.empty());
    dialogs.fileAnswers.push_back({});  // cancelled
    dialog.GenerateHelpPages(1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].file.fileName, "index.htm");
    EXPECT_TRUE(dialogs.shown[0].file.save);

    QTemporaryDir out;
    const std::string folder = out.path().toStdString();
    // Only the folder part of the answer counts: the pages are written beside the chosen name, and
    // no file of that name is made.
    dialogs.fileAnswers.push_back({folder + "/anything.txt"});
    // Start-up leaves the 3D graph hidden, so it is shown before the run that has to write
    // 3d_graph.png.
    dialog.MainMixer()->show3DGraph.SetValue(true);
    dialog.GenerateHelpPages(1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "/anything.txt")));
    for (const char* page : {"getting_started.htm", "index.htm", "overview.htm", "keyboard_map.htm", "deck.htm",
                             "equalizer.htm", "play_list.htm", "main_mixer.htm", "phones_mixer.htm", "3d_graph.htm",
                             "configuration_window.htm"})
        EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "/" + page))) << page;
    for (const char* image : {"deck.png", "equalizer.png", "play_list.png", "main_mixer.png", "phones_mixer.png",
                              "3d_graph.png", "configuration_window.png"})
        EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "/images/" + image))) << image;
    // The window pages map their live layouts: areas over the picture, each
    // linked to an anchor on its page.
    for (const char* page : {"deck.htm", "equalizer.htm", "play_list.htm", "main_mixer.htm", "phones_mixer.htm",
                             "configuration_window.htm"}) {
        QFile file(QString::fromStdString(folder + "/" + page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
        const std::string text = file.readAll().toStdString();
        // Group 1 is the anchor, groups 2 to 5 are left, top, right and bottom. For "10, 20, 60,
        // 40" the width check below compares 10 with 60.
        const std::regex area("<AREA HREF=\"#([^\"]+)\" SHAPE=\"rect\" COORDS=\"(\\d+), (\\d+), (\\d+), (\\d+)\">");
        int areas = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), area), end; it != end; ++it) {
            ++areas;
            EXPECT_NE(text.find("<A NAME=" + (*it)[1].str() + ">"), std::string::npos) << page << " " << (*it)[1];
            EXPECT_LT(std::stoi((*it)[2]), std::stoi((*it)[4])) << page;
        }
        // A page without any matching area would skip the loop and its checks, so a minimum count
        // is required.
        EXPECT_GE(areas, 5) << page;
    }
}

// Home, End and Ctrl+Shift+F5 typed in a window that forwards its keys reach
// the main mixer's and the root dialog's own operations.
TEST_F(StartupExtrasTest, HomeEndAndHelpKeysRunTheirWindowOperations)
{
    CDaxSettings().SetShowTipOfTheDay(false);
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    QWidget* view = dialog.MainMixer()->View();
    ASSERT_NE(view, nullptr);
    QApplication::setActiveWindow(view);
    platform::KeyboardState::Instance().RefreshActive();
    const auto key = [view](QEvent::Type type, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(type, code, modifiers);
        QApplication::sendEvent(view, &event);
    };
    // Sends both events without modifiers, even while a modifier key is held.
    const auto tap = [&](int code) {
        key(QEvent::KeyPress, code);
        key(QEvent::KeyRelease, code);
    };

    const QRect home = view->geometry();
    view->move(home.x() + 150, home.y() + 90);
    // If the move had no effect, the check after Home would pass without the key doing anything.
    ASSERT_NE(view->geometry(), home);
    tap(Qt::Key_Home);
    EXPECT_TRUE(platform::PumpUntil([&] { return view->geometry() == home; }, std::chrono::milliseconds(2000)));

    // End shows every window again in its default place.
    dialog.MainMixer()->showPhones.SetValue(false);
    // Both the hidden headphones mixer and the moved window have to be put right by the one key.
    view->move(home.x() + 40, home.y() + 30);
    tap(Qt::Key_End);
    EXPECT_TRUE(platform::PumpUntil([&] { return dialog.MainMixer()->showPhones.Value(); },
                                    std::chrono::milliseconds(2000)));
    EXPECT_EQ(view->geometry(), home);

    // F5 alone is no command; with Ctrl and Shift held it asks where the
    // help pages go (answered with Cancel).
    tap(Qt::Key_F5);
    // There is no event to wait for when nothing should happen, so the full 200 ms are served
    // before looking.
    platform::PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(dialogs.shown.empty());
    dialogs.fileAnswers.push_back({});
    key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    key(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    // This F5 event carries no modifiers itself; Ctrl and Shift count because their presses came
    // before and they are not yet released.
    tap(Qt::Key_F5);
    EXPECT_TRUE(platform::PumpUntil([&] { return !dialogs.shown.empty(); }, std::chrono::milliseconds(2000)));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].file.fileName, "index.htm");
    // The keyboard state is shared by the whole process, so the held keys are released before the
    // test ends.
    key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier);
    key(QEvent::KeyRelease, Qt::Key_Control);
    QApplication::setActiveWindow(nullptr);
}
