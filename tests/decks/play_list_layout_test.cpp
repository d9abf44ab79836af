// The play list window's layout: its components with their help texts and
// tool tips, the button group, the two modes and the progress slide at many
// window sizes without overlaps, the column width, its pictures, and its
// view: typing into the search field stays there while other keys are
// forwarded to the keyboard handler.

#include "decks/play_list.h"

#include "core/app_globals.h"
#include "core/messages.h"
#include "platform/input/keyboard_state.h"
#include "platform/window/scripted_dialogs.h"
#include "platform/window/screen_metrics.h"
#include "tests/support/play_list_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Drives one play list window through its layout and its Qt view, using the list and data folder
// that the base fixture supplies. The tests compare three things that have to agree: the layout's
// component table, the geometry and visibility of the platform controls, and the widgets of the
// view. The shared placement helper measures controls against the client area and against each
// other, so it has to run after the mode and window size are set. The view test goes further,
// sending real key events and pumping the message queue before it looks at their effects. Mode 1
// shows the group of six list buttons and mode 0 gives their column to the list and the search
// row.
class PlayListLayout : public PlayListFixture {
protected:
    PlayListLayout() : PlayListFixture("play_list_layout") {}

    // Every shown control: inside the client area, and no two overlap.
    void ExpectPlacedWithoutOverlaps(const LayoutRect& window, const std::string& what)
    {
        // Control geometry is relative to the client area, so the frame comes off both sides of
        // the window's width and height, and the caption off the height as well.
        const platform::ScreenMetrics m = platform::GetScreenMetrics();
        const CDaxLayout& layout = list.Layout();
        const int clientW = window.Width() - 2 * m.frameWidth;
        const int clientH = window.Height() - 2 * m.frameHeight - layout.CaptionHeight();
        std::vector<platform::Rect> shown;
        for (int i = 0; i < layout.Count(); ++i) {
            const platform::Control* c = layout.ComponentAt(i).control;
            // A fatal assertion in a void helper returns from the helper only, so the calling test
            // carries on with its next check. The control and the layout's own shown flag have to
            // agree before the flag can decide what is measured.
            ASSERT_EQ(c->IsVisible(), layout.ComponentAt(i).shown) << what << " component " << i;
            if (!c->IsVisible())
                continue;
            const platform::Rect r = c->Geometry();
            EXPECT_GE(r.x, 0) << what << " component " << i;
            EXPECT_GE(r.y, 0) << what << " component " << i;
            EXPECT_LE(r.x + r.width, clientW) << what << " component " << i;
            EXPECT_LE(r.y + r.height, clientH) << what << " component " << i;
            for (std::size_t j = 0; j < shown.size(); ++j) {
                const platform::Rect& o = shown[j];
                // The comparisons are strict, so controls that merely touch do not count as
                // meeting: one at x 10 with width 20 ends at 30, and a neighbour starting at x 30
                // passes.
                const bool meet = r.x < o.x + o.width && o.x < r.x + r.width && r.y < o.y + o.height &&
                                  o.y < r.y + r.height;
                EXPECT_FALSE(meet) << what << ": component " << i << " overlaps an earlier one";
            }
            // Added only after the comparison, so a control is not tested against itself and each
            // pair is tested once.
            shown.push_back(r);
        }
    }
};

} // namespace

TEST_F(PlayListLayout, ComponentsCarryTheirControlsTitlesAndToolTips)
{
    struct Row {
        int index, id;
        const char* title;
        const char* name;
    };
    // The index is the position in the layout and the id belongs to the control; the two follow
    // different orders. The name serves twice, as the component's name and as the tool tip text.
    const Row rows[] = {
        {0, 1057, "Name/Tag/Path Button:", "name/tag/path"},
        {1, 1055, "Delete Item:", "delete item"},
        {2, 1036, "Move Item Up:", "move item up"},
        {3, 1037, "Move Item Down:", "move item down"},
        {4, 1021, "Open List:", "open list"},
        {5, 1022, "Add a File:", "add a file (inserted after selection)"},
        {6, 1023, "Add a Folder:", "add a folder (inserted after selection)"},
        {7, 1024, "Add a List:", "add a list (inserted after selection)"},
        {8, 1025, "Save List As:", "save as"},
        {9, 1026, "Save List:", "save list"},
        {10, 1052, "Play List Control:", "Play List"},
        {11, 1054, "Search Button:", "Click to search"},
        {12, 1053, "Text To Search For:", "text to search for"},
        {13, 1058, "Play List Progress Bar:", "add files status"},
        {14, 1056, "Select No Items:", "select no items"},
    };
    CDaxLayout& layout = list.Layout();
    ASSERT_EQ(layout.Count(), 15);
    for (const Row& row : rows) {
        const CDaxLayout::Component& c = layout.ComponentAt(row.index);
        ASSERT_NE(c.control, nullptr);
        EXPECT_EQ(c.control->Id(), row.id) << row.index;
        EXPECT_EQ(c.title, row.title) << row.index;
        EXPECT_EQ(c.name, row.name) << row.index;
        EXPECT_FALSE(c.description.empty()) << row.index;
        // The tips are on once the window is set up.
        EXPECT_EQ(c.control->ToolTipText(), row.name) << row.index;
        // Indexes 4 to 9 form the button group, the same six that mode 0 hides in the size test.
        EXPECT_EQ(c.inGroup, row.index >= 4 && row.index <= 9) << row.index;
    }
    EXPECT_EQ(layout.GetComponentDescription(1),
              "This will remove the selected item from the play list.  Hold shift and press this to delete all of "
              "the items.");
    EXPECT_EQ(layout.GetComponentDescription(10), "The Play List:\ntriange = Item is selected.\nblue object = Item is "
                                                  "loaded in deck.\ngreen object = Item is playing.");
    // Set up: the progress slide hidden, the search shown.
    EXPECT_FALSE(list.IsComponentVisible(13));
    EXPECT_TRUE(list.IsComponentVisible(11));
    EXPECT_TRUE(list.IsComponentVisible(12));
}

TEST_F(PlayListLayout, ModesAndProgressAtManySizesPlaceEveryControlWithoutOverlaps)
{
    const CDaxPlayList::Controls& c = list.GetControls();
    // Besides the reference size these cover a window too small for comfort, a large one with an
    // origin other than 0, and odd dimensions that force the shares to be rounded.
    const LayoutRect sizes[] = {list.Layout().ReferenceRect(), {0, 0, 200, 140}, {100, 50, 1300, 950},
                                {0, 0, 731, 313}};
    // Mode 1 comes round twice so that the group is also checked after it has been hidden and
    // brought back.
    for (int mode : {1, 0, 1}) {
        list.SetMode(mode);
        for (const LayoutRect& window : sizes) {
            const std::string what = "mode " + std::to_string(mode) + " at " + std::to_string(window.Width()) +
                                     " x " + std::to_string(window.Height());
            list.SetWindowRect(window);
            ExpectPlacedWithoutOverlaps(window, what);
            for (int i = 4; i <= 9; ++i)
                EXPECT_EQ(list.IsComponentVisible(i), mode == 1) << what;
            // The search row: Find:, the field, the text mode button.
            EXPECT_LT(c.searchButton.Geometry().x, c.search.Geometry().x) << what;
            EXPECT_LT(c.search.Geometry().x, c.textMode.Geometry().x) << what;
            // The extra 2 lets the search field's bottom edge lie at most one pixel past the top
            // of the list.
            EXPECT_LT(c.search.Geometry().y + c.search.Geometry().height, c.list.Geometry().y + 2) << what;
            if (mode == 1) {
                // Six buttons of equal height, Open List at the top, left of the list.
                const platform::Rect open = c.openList.Geometry();
                const platform::Rect save = c.saveList.Geometry();
                EXPECT_LT(open.y, c.addFile.Geometry().y) << what;
                EXPECT_LT(c.saveListAs.Geometry().y, save.y) << what;
                EXPECT_NEAR(open.height, save.height, 1) << what;
                EXPECT_LE(open.x + open.width, c.list.Geometry().x + 1) << what;
                // Rounding may cost up to a pixel per button, hence the tolerance of 6. A column
                // of 100 pixels, for instance, could give a top button of 16, and 16 * 6 = 96 is
                // within the limit.
                EXPECT_NEAR(open.height * 6, save.y + save.height - open.y, 6) << what;
            } else {
                // The list and the search take the buttons' column.
                EXPECT_LE(c.list.Geometry().x, 4) << what;
                EXPECT_LE(c.searchButton.Geometry().x, 4) << what;
                // In mode 0 the button keeps its place in the search row, where its position was
                // checked above, but cannot be used.
                EXPECT_FALSE(c.textMode.IsEnabled());
            }
        }
    }
    // A folder add shows its progress where the search was, in both modes.
    list.SetWindowRect(sizes[0]);
    const std::filesystem::path folder = dataDir / "music";
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.mp3", "b.mp3"})
        std::ofstream(folder / name) << "x";
    platform::ScriptedDialogs dialogs;
    // The answer has to be in place before AddFolderDialog runs, since that call takes it as the
    // folder picked by the user.
    dialogs.folderAnswers = {folder.string()};
    list.AddFolderDialog();
    // The add is still under way when the dialog call returns, which is what makes the progress
    // slide observable here. If it were not running, the checks below would mean nothing, so the
    // test stops.
    ASSERT_TRUE(list.FolderAddRunning());
    EXPECT_TRUE(list.IsComponentVisible(13));
    ExpectPlacedWithoutOverlaps(sizes[0], "progress shown");
    EXPECT_FALSE(c.search.IsVisible());
    EXPECT_TRUE(c.progress.IsVisible());
    // Stops the add so that it is not left running when the test ends.
    list.CancelFolderAdd();
}

TEST_F(PlayListLayout, ColumnWidthFollowsTheListsShareOfTheWindow)
{
    list.SetMode(1);
    for (int width : {540, 300, 1000}) {
        list.SetWindowRect(LayoutRect{0, 0, width, 400});
        // The list's share is cut to a whole number before 88 is taken off: a width of 540 gives
        // 442.8, then 442, then 354.
        EXPECT_EQ(list.GetControls().list.GetColumnWidth(0), static_cast<int>(width * 0.82f) - 88) << width;
    }
    list.SetMode(0);
    // The window is still 1000 wide from the loop's last pass, so the mode change alone has to
    // widen the column: 920 - 88 = 832.
    EXPECT_EQ(list.GetControls().list.GetColumnWidth(0), static_cast<int>(1000 * 0.92f) - 88);
    // Never below nothing.
    list.SetWindowRect(LayoutRect{0, 0, 60, 100});
    // Still in mode 0, 60 * 0.92 is 55 after cutting, and 55 - 88 would be -33, so the width stops
    // at 0. The second column keeps its 46.
    EXPECT_EQ(list.GetControls().list.GetColumnWidth(0), 0);
    EXPECT_EQ(list.GetControls().list.GetColumnWidth(1), 46);
}

TEST_F(PlayListLayout, RowIconsAndButtonPicturesComeWithTheWindow)
{
    const CDaxPlayList::Controls& c = list.GetControls();
    const std::vector<CNiPicture>& icons = c.list.ImageList();
    ASSERT_EQ(icons.size(), 7u);
    std::set<std::vector<std::uint32_t>> distinct;
    for (const CNiPicture& icon : icons) {
        ASSERT_FALSE(icon.IsEmpty());
        EXPECT_EQ(icon.Width(), 16);
        EXPECT_EQ(icon.Height(), 16);
        // A set drops equal pixel vectors, so seven entries at the end prove that no two icons
        // look alike.
        distinct.insert(icon.Pixels());
    }
    EXPECT_EQ(distinct.size(), 7u);
    // Plain rows show nothing; the others something.
    for (std::size_t i = 0; i < icons.size(); ++i) {
        int opaque = 0;
        // The top byte of a pixel is its alpha, so this counts the pixels that are not fully
        // transparent.
        for (std::uint32_t p : icons[i].Pixels())
            opaque += (p >> 24) != 0;
        // Checked both ways: the plain icon must be wholly transparent and every other icon must
        // have at least one visible pixel.
        EXPECT_EQ(opaque == 0, i == CDaxPlayList::kPlain) << i;
    }
    for (const CNiButton* b : {&c.openList, &c.addFile, &c.addFolder, &c.addList, &c.saveListAs, &c.saveList,
                               &c.moveUp, &c.moveDown, &c.searchButton, &c.deleteButton, &c.selectNone}) {
        EXPECT_FALSE(b->StateImageA().IsEmpty()) << b->Id();
        // Both button states carry the same picture, so a change of state does not alter the
        // image.
        EXPECT_TRUE(b->StateImageA().SameAs(b->StateImageB())) << b->Id();
    }
    EXPECT_EQ(c.searchButton.Caption(), "Find:");
    EXPECT_TRUE(c.textMode.StateImageA().IsEmpty());
}

TEST_F(PlayListLayout, TheViewShowsEveryControlAndTheSearchFieldKeepsItsTyping)
{
    list.SetMode(1);
    for (const char* name : {"alpha", "beta", "gamma"})
        list.AddItem(std::string("/m/") + name + ".mp3", 60.0f, "");
    QWidget* view = list.View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle().toStdString(), "Deck A Play List (File Mode)");
    list.PlaceToolWindow(WindowRect{20, 20, 560, 400});
    // Qt gives a widget keyboard focus only while its window is active, so this has to come before
    // the setFocus calls below.
    QApplication::setActiveWindow(view);
    auto* field = view->findChild<QLineEdit*>();
    auto* rows = view->findChild<QTreeView*>();
    ASSERT_NE(field, nullptr);
    ASSERT_NE(rows, nullptr);
    const platform::Rect r = list.GetControls().search.Geometry();
    // The Qt field has to sit exactly where the platform control says it is, which ties the view
    // to the geometry checked in the other tests.
    EXPECT_EQ(field->geometry(), QRect(r.x, r.y, r.width, r.height));

    // Forwarding as the root dialog registers the play list.
    TestWindow root{[this](platform::UINT m, platform::WPARAM, platform::LPARAM) {
        // Records each message so that the forwarded keys can be counted afterwards.
        messages.push_back(m);
        return platform::LRESULT{0};
    }};
    platform::KeyboardState& keyboard = platform::KeyboardState::Instance();
    ASSERT_TRUE(keyboard.Attach());
    // The root window stands in as receiver of forwarded keys, with separate messages for press
    // and release.
    keyboard.SetKeyTarget(root.Handle(), WM_APP_KEY_DOWN, WM_APP_KEY_UP);
    keyboard.RegisterWindow(list.Handle(), view, {true, false, true});

    field->setFocus();
    QTest::keyClicks(field, "gam");
    EXPECT_EQ(list.GetControls().search.GetText(), "gam");
    // Three letters were typed, yet neither presses nor releases may reach the key target.
    EXPECT_EQ(Posted(WM_APP_KEY_DOWN) + Posted(WM_APP_KEY_UP), 0);
    // Enter searches and is not forwarded.
    QTest::keyClick(field, Qt::Key_Return);
    // The search started by Enter arrives through a message, so the selection is settled only
    // after the queue has been pumped.
    platform::PumpMessages();
    ASSERT_EQ(list.GetCount(), 3);
    // Only "gamma" contains "gam", so row 2 is the one possible hit.
    EXPECT_EQ(list.GetSelection(), 2);
    EXPECT_EQ(Posted(WM_APP_KEY_DOWN), 0);

    // Keys in the list go to the keyboard handler.
    rows->setFocus();
    QTest::keyPress(rows, Qt::Key_X);
    EXPECT_EQ(Posted(WM_APP_KEY_DOWN), 1);
    QTest::keyRelease(rows, Qt::Key_X);
    EXPECT_EQ(Posted(WM_APP_KEY_UP), 1);
    // The X went to the list, so the text typed earlier must be unchanged.
    EXPECT_EQ(list.GetControls().search.GetText(), "gam");

    // The close box tells the deck and hides the window.
    messages.clear();
    view->close();
    platform::PumpMessages();
    QApplication::processEvents();
    EXPECT_EQ(Posted(WM_APP_WINDOW_CLOSED), 1);
    EXPECT_FALSE(view->isVisible());
    // The keyboard state is a single shared instance that outlives this test, while the root
    // window and the view do not. Without dropping the registration and the key target, it would
    // keep handles to destroyed windows.
    keyboard.UnregisterWindow(list.Handle());
    keyboard.SetKeyTarget(nullptr, 0, 0);
    QApplication::setActiveWindow(nullptr);
}
