// Adding files and folders to a play list window: the order entries take,
// a folder tree with a link loop, a FIFO and 2 000 files added while the
// window goes on serving other timers, and what a running folder add holds
// back.

#include "decks/play_list.h"

#include "platform/window/scripted_dialogs.h"
#include "tests/support/play_list_paths.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The count rises only when the message loop delivers a timer message, so a count that grows
// during a folder add shows the loop was not blocked.
class TickCounter : public platform::MessageTarget {
public:
    void OnTimer(platform::UINT) override { ++ticks; }
    int ticks = 0;
};

class AddFiles : public ::testing::Test {
protected:
    // The folder name carries the process id and the test name, so tests running side by side
    // never share a tree.
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("tenvo_add_files_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left files behind, and they would end up in the expected
        // lists.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The default list goes to the test's own folder.
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        // The probe finds no length for any file, so made-up paths and one-byte files will do as
        // tracks.
        list.SetLengthProbe([](const std::string&, float&) { return false; });
        list.SetUpWindow(deck.Handle(), 0);
        list.SetMode(1);
        list.Clear();
    }
    void TearDown() override
    {
        // Only some tests build the tree. With an error code the call does not throw when the
        // closed folder is missing. The rights have to come back first, because without them
        // remove_all cannot empty that folder.
        std::error_code ignored;
        fs::permissions(dir / "tree" / "closed", fs::perms::owner_all, ignored);
        fs::remove_all(dir);
    }
    void Touch(const fs::path& p)
    {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    // The tree: files in two levels, a file with no extension, a link loop,
    // a link to a folder, a link to a file, a FIFO, a folder that cannot be
    // read and 2 000 files. Returns the paths that must be added.
    std::vector<std::string> MakeTree()
    {
        const fs::path t = dir / "tree";
        std::vector<std::string> expected;
        // Only the last extension counts: b.txt.wma is expected, while notes.txt below is created
        // but left out.
        for (const char* name : {"z.mp3", "a.mp3", "sub/m.WAV", "README", "sub/deeper/q.ogg", "b.txt.wma"}) {
            Touch(t / name);
            expected.push_back((t / name).string());
        }
        Touch(t / "notes.txt");
        // The link points back at the tree's own root. Nothing reached through it or through
        // sublink is expected, so files in sub count once, under their real path.
        fs::create_directory_symlink(t, t / "sub" / "loop");
        fs::create_directory_symlink(t / "sub", t / "sublink");
        // Unlike a folder link, a link to a file is expected, under the link's own name.
        fs::create_symlink(t / "a.mp3", t / "alink.mp3");
        expected.push_back((t / "alink.mp3").string());
        // The FIFO has a matching extension, so its name alone would let it in. It is not expected
        // in the list, and opening it for reading would wait for a writer.
        EXPECT_EQ(::mkfifo((t / "pipe.mp3").c_str(), 0600), 0);
        fs::create_directories(t / "closed");
        Touch(t / "closed" / "hidden.mp3");
        if (::geteuid() == 0)  // root reads it anyway
            expected.push_back((t / "closed" / "hidden.mp3").string());
        // The rights go last, since hidden.mp3 could not be created in a closed folder.
        fs::permissions(t / "closed", fs::perms::none);
        for (int i = 0; i < 2000; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "many/f%04d.mp3", i);
            Touch(t / name);
            expected.push_back((t / name).string());
        }
        // The sort compares whole paths byte by byte, so README comes before a.mp3, and
        // sub/deeper/q.ogg before sub/m.WAV. The zero-padded numbers keep the 2 000 files in
        // counting order.
        std::sort(expected.begin(), expected.end());
        return expected;
    }
    std::vector<std::string> Paths() { return ListPaths(list); }

    fs::path dir;
    TestWindow deck{nullptr};
    CDaxPlayList list;
};

} // namespace

TEST_F(AddFiles, FilesGoInFrontOfTheSelectionInReverseOrder)
{
    for (int i = 0; i < 8; ++i)
        list.AddItem("/m/" + std::to_string(i) + ".mp3", -1.0f, "");
    list.SelectItem(5);
    platform::ScriptedDialogs dialogs;
    // Each AddFilesDialog call uses up one answer: the first with row 5 selected, the second with
    // no selection.
    dialogs.fileAnswers = {{"/n/a.mp3", "/n/b.mp3", "/n/c.mp3"}, {"/n/x.mp3", "/n/y.mp3"}};
    list.AddFilesDialog();
    const std::vector<std::string> paths = Paths();
    // The three files take rows 5 to 7 with the last one on top, and /m/5.mp3 moves from row 5 to
    // row 8.
    EXPECT_EQ(std::vector<std::string>(paths.begin() + 5, paths.begin() + 9),
              (std::vector<std::string>{"/n/c.mp3", "/n/b.mp3", "/n/a.mp3", "/m/5.mp3"}));
    // The selection ends on the row just above the new files, /m/4.mp3.
    EXPECT_EQ(list.GetSelection(), 4);
    EXPECT_EQ(list.GetRowIcon(4), CDaxPlayList::kSelected);
    // The view and the track list are separate stores, so an insert has to reach the same row in
    // both.
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.GetControls().list.GetItemText(i, 0), list.GetTrackList().GetFileName(i)) << i;
    // With nothing selected they are appended in the dialog's order.
    list.SetSelection(-1);
    list.AddFilesDialog();
    EXPECT_EQ(Paths().back(), "/n/y.mp3");
    EXPECT_EQ(Paths()[Paths().size() - 2], "/n/x.mp3");
}

TEST_F(AddFiles, AFolderTreeIsAddedInPathOrderWhileOtherTimersRun)
{
    const std::vector<std::string> expected = MakeTree();
    platform::ScriptedDialogs dialogs;
    dialogs.folderAnswers = {(dir / "tree").string()};
    TickCounter other;
    other.SetTimer(1, 10);
    // The call returns with the add still running; the files arrive later, on timer ticks.
    list.AddFolderDialog();
    EXPECT_TRUE(list.FolderAddRunning());
    EXPECT_TRUE(list.IsComponentVisible(13));
    EXPECT_FALSE(list.IsComponentVisible(12));
    int ticksDuringAdd = 0;
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
            // The count is copied only while the add runs, so ticks that come during the later
            // view fill do not count.
            if (list.FolderAddRunning())
                ticksDuringAdd = other.ticks;
            // The view may still be filling when the add is over, and the row count below needs
            // both to be finished.
            return !list.FolderAddRunning() && !list.ViewFillPending();
        },
        std::chrono::seconds(60)));
    EXPECT_GT(ticksDuringAdd, 1) << "the folder add held the window";
    EXPECT_EQ(Paths(), expected);
    EXPECT_EQ(list.GetControls().list.GetItemCount(), static_cast<int>(expected.size()));
    EXPECT_TRUE(list.GetControls().addFolder.IsEnabled());
    EXPECT_FALSE(list.IsComponentVisible(13));
    EXPECT_TRUE(list.IsComponentVisible(12));
}

TEST_F(AddFiles, ASaveDuringAFolderAddWritesEveryFileAndRowOperationsWait)
{
    const std::vector<std::string> expected = MakeTree();
    list.AddItem("/0/first.mp3", 1.0f, "");
    list.SelectItem(0);
    platform::ScriptedDialogs dialogs;
    dialogs.folderAnswers = {(dir / "tree").string()};
    list.AddFolderDialog();
    // One tick by hand gets the add under way, with no message loop to carry it to its end.
    list.OnTimer(CDaxPlayList::kFolderQueueTimer);
    ASSERT_TRUE(list.FolderAddRunning());
    // Row operations wait for the folder add: nothing moves or goes.
    list.OnDeleteMouseDown(1, 1);
    list.OnDeleteMouseDown(1, 0);
    list.OnMoveDownValueChanged(true);
    list.OnListDoubleClick(0);
    EXPECT_EQ(list.GetTrackList().GetPath(0), "/0/first.mp3");
    // No loaded row means that the double click was held back too.
    EXPECT_EQ(list.GetLoadedIndex(), -1);

    const std::string out = (dir / "saved.m3u").string();
    // The save completes the running add inside the call: no timer is served between here and the
    // next check.
    ASSERT_TRUE(list.WriteListFile(out, ".m3u"));
    EXPECT_FALSE(list.FolderAddRunning());
    CDaxPlayList back;
    back.SetLengthProbe([](const std::string&, float&) { return false; });
    back.SetUpWindow(deck.Handle(), 1);
    ASSERT_TRUE(back.ReadListFile(out));
    // The extra one is /0/first.mp3, which was in the list before the add.
    EXPECT_EQ(back.GetCount(), static_cast<int>(expected.size()) + 1);
}

TEST_F(AddFiles, SwitchingToCdModeCancelsAFolderAdd)
{
    MakeTree();
    platform::ScriptedDialogs dialogs;
    dialogs.folderAnswers = {(dir / "tree").string()};
    list.AddFolderDialog();
    list.OnTimer(CDaxPlayList::kFolderQueueTimer);
    list.SetMode(0);
    EXPECT_FALSE(list.FolderAddRunning());
    // Ticks that arrive after the cancel must not bring tree files into the CD list.
    for (int i = 0; i < 5; ++i)
        list.OnTimer(CDaxPlayList::kFolderQueueTimer);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Title(), "Deck A Play List (CD Mode)");
    EXPECT_FALSE(list.IsComponentVisible(4));
}

TEST_F(AddFiles, ACancelledBrowserEndsOnTheNextTick)
{
    // No folder answer is queued, so the browser returns as cancelled. The add still counts as
    // started until the queue timer finds nothing to do.
    platform::ScriptedDialogs dialogs;
    list.AddFolderDialog();
    EXPECT_TRUE(list.IsComponentVisible(13));
    list.OnTimer(CDaxPlayList::kFolderQueueTimer);
    EXPECT_FALSE(list.FolderAddRunning());
    EXPECT_FALSE(list.IsComponentVisible(13));
}

TEST(FolderScanExtensions, TheSubstringTestOfThePatternList)
{
    // A name passes when its extension is part of a listed one, in either case: "mp" is found
    // inside "mp3". README and "a." have an empty extension, which is part of any text. "mp4" is
    // longer than the shared "mp" and fails.
    for (const char* yes : {"a.mp3", "a.MP3", "a.Wav", "a.ogg", "a.wma", "README", "a.mp", "a.w", "a."})
        EXPECT_TRUE(CDaxFolderScan::ExtensionMatches(yes)) << yes;
    for (const char* no : {"a.txt", "a.flac", "a.m3u", "a.mp4"})
        EXPECT_FALSE(CDaxFolderScan::ExtensionMatches(no)) << no;
}
