// The play list window's row work: loading marks and icons, search, moving
// and deleting at both ends, and the selection mark.

#include "decks/play_list.h"

#include "core/messages.h"
#include "tests/support/play_list_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Exercises row operations on a play list and checks that the visible rows, the track list behind
// them, the selection and the loaded mark stay in step. Tests fill the list with short names, call
// the handlers that clicks and keys would reach, then read back both sides through the helpers.
// Messages to the deck are counted as well, since some operations must notify it and others must
// not. Loaded and selected are separate marks: either can be -1, and they may point at different
// rows.
class PlayListWindow : public PlayListFixture {
protected:
    PlayListWindow() : PlayListFixture("play_list_window") {}

    // The 60 seconds given to each entry appear as "1:00" in the second column, and "/m/a.mp3"
    // shows as "a" in the first.
    void Fill(const std::vector<std::string>& names)
    {
        for (const std::string& n : names)
            list.AddItem("/m/" + n + ".mp3", 60.0f, "");
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        const auto& lv = list.GetControls().list;
        for (int i = 0; i < lv.GetItemCount(); ++i)
            out.push_back(lv.GetItemText(i, 0));
        return out;
    }
    // Reads the names from the track list, whereas Rows reads them from the list control;
    // comparing the two reveals a view that has drifted from its data.
    std::vector<std::string> Entries()
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(list.GetTrackList().GetFileName(i));
        return out;
    }
};

} // namespace

TEST_F(PlayListWindow, IconTable)
{
    Fill({"a", "b", "c"});
    struct Case {
        int selected, loaded;
        bool playing;
        std::vector<int> icons;
    };
    using P = CDaxPlayList;
    // Playing alters only the loaded row's icon: with row 1 selected and row 2 loaded, row 1 looks
    // the same whether or not the deck plays.
    const std::vector<Case> cases = {
        {-1, -1, false, {P::kPlain, P::kPlain, P::kPlain}},
        {0, -1, false, {P::kSelected, P::kPlain, P::kPlain}},
        {0, 0, false, {P::kSelectedLoaded, P::kPlain, P::kPlain}},
        {0, 0, true, {P::kSelectedLoadedPlaying, P::kPlain, P::kPlain}},
        {1, 2, false, {P::kPlain, P::kSelected, P::kLoadedStopped}},
        {1, 2, true, {P::kPlain, P::kSelected, P::kLoadedPlaying}},
    };
    for (const Case& c : cases) {
        list.SetSelection(c.selected);
        if (c.loaded >= 0)
            list.LoadItemAt(c.loaded);
        list.SetPlaying(c.playing);
        list.RefreshIcons();
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(list.GetRowIcon(r), c.icons[r]) << "selected " << c.selected << " loaded " << c.loaded << " row " << r;
        // Takes the loaded mark off again so that the next case does not inherit it.
        list.UnmarkLoaded(list.GetLoadedIndex());
    }
}

TEST_F(PlayListWindow, LoadingMarks)
{
    Fill({"a", "b", "c"});
    // Expects success: LoadNext with no loaded entry starts at the top.
    EXPECT_FALSE(list.LoadNext() == false);  // nothing loaded: row 0
    EXPECT_EQ(list.GetLoadedIndex(), 0);
    // There is no wrapping to the end from row 0; the call fails and the mark stays.
    EXPECT_FALSE(list.LoadPrevious());
    EXPECT_EQ(list.GetLoadedIndex(), 0);
    EXPECT_TRUE(list.GetTrackList().IsLoaded(0));
    // Unusable entries are passed by; with nothing usable after, LoadNext
    // fails and the loaded entry stays.
    list.GetTrackList().SetUnusable(2, true);
    // With row 2 unusable, row 1 is the last candidate: the first call moves from 0 to 1 and the
    // second finds nothing.
    EXPECT_TRUE(list.LoadNext());
    EXPECT_EQ(list.GetLoadedIndex(), 1);
    EXPECT_FALSE(list.LoadNext());
    EXPECT_EQ(list.GetLoadedIndex(), 1);
    EXPECT_TRUE(list.GetTrackList().IsLoaded(1));
    EXPECT_EQ(list.GetCurrentPath(), "/m/b.mp3");
    // Clearing and deleting all forget the loaded entry.
    list.Clear();
    EXPECT_EQ(list.GetLoadedIndex(), -1);
    Fill({"x", "y"});
    list.LoadItemAt(1);
    // A second argument of 1 empties the whole list, while 0, used in the move and delete test,
    // removes just the selected row.
    list.OnDeleteMouseDown(1, 1);
    EXPECT_EQ(list.GetLoadedIndex(), -1);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.LoadNext());
}

TEST_F(PlayListWindow, DoubleClickLoadsOnceAndTellsTheDeck)
{
    Fill({"a", "b"});
    list.OnListDoubleClick(1);
    EXPECT_EQ(list.GetLoadedIndex(), 1);
    EXPECT_EQ(Posted(WM_APP_LOAD_SELECTED), 1);
    list.OnListDoubleClick(1);
    // The entry is already loaded, so the repeated double click posts nothing. The earlier message
    // is no longer counted either.
    EXPECT_EQ(Posted(WM_APP_LOAD_SELECTED), 0);
}

TEST_F(PlayListWindow, SearchRunsForwardWithoutWrapping)
{
    Fill({"alpha", "beta", "gamma", "Alphabet"});
    struct Case {
        int from;
        std::string text;
        int expected;
    };
    // Matching ignores case and begins after the selected row. From row 0 "alpha" passes over its
    // own row and lands on "Alphabet" at 3; from row 3 nothing follows, so the selection stays at
    // 3.
    const std::vector<Case> cases = {
        {-1, "ALPHA", 0}, {0, "alpha", 3}, {3, "alpha", 3}, {2, "beta", 2}, {1, "", 2}, {3, "", 3},
    };
    for (const Case& c : cases) {
        list.SetSelection(c.from);
        list.GetControls().search.SetText(c.text);
        list.OnSearchMouseDown(1);
        EXPECT_EQ(list.GetSelection(), c.expected) << "from " << c.from << " '" << c.text << "'";
    }
    // Enter in the field searches through the window's message.
    list.SetSelection(-1);
    list.GetControls().search.SetText("gam");
    // 13 is the carriage return code sent by Enter.
    list.GetControls().search.OnKeyDown(13);
    platform::PumpMessages();
    EXPECT_EQ(list.GetSelection(), 2);

    // An empty list read (the default list at the first start) leaves no mark
    // that the rows added next would push past the end, out of the search.
    list.Clear();
    list.SetSelection(-1);
    const std::string empty = (dataDir / "empty.m3u").string();
    std::filesystem::create_directories(dataDir);
    std::FILE* f = std::fopen(empty.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A header without entries makes a file that reads successfully but adds no rows.
    std::fputs("#EXTM3U\r\n", f);
    std::fclose(f);
    ASSERT_TRUE(list.ReadListFile(empty));
    Fill({"alpha", "beta", "gamma"});
    EXPECT_EQ(list.GetSelection(), -1);
    // The search field still holds "gam" from above, so the hit is "gamma" at row 2.
    list.OnSearchMouseDown(1);
    EXPECT_EQ(list.GetSelection(), 2);
}

TEST_F(PlayListWindow, MoveAndDeleteAtBothEnds)
{
    Fill({"a", "b", "c"});
    list.LoadItemAt(0);
    list.SetSelection(0);
    list.OnMoveUpValueChanged(true);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Posted(WM_APP_LIST_CHANGED), 0);
    list.OnMoveDownValueChanged(true);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(Entries(), Rows());
    EXPECT_EQ(list.GetSelection(), 1);
    // The mark follows the entry, not the row number: "a" was loaded at 0 and has moved to 1.
    EXPECT_EQ(list.GetLoadedIndex(), 1);
    EXPECT_EQ(list.GetControls().list.GetItemText(1, 1), "1:00");
    list.SetSelection(2);
    list.OnMoveDownValueChanged(true);  // the last row stays, the deck still hears
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "a", "c"}));
    // One message for the real move and one for the attempt at the last row. The attempt at the
    // top posted none.
    EXPECT_EQ(Posted(WM_APP_LIST_CHANGED), 2);
    list.OnMoveUpValueChanged(true);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(Entries(), Rows());
    // Moving "c" up pushes the loaded "a" down to row 2, and its mark goes along although it was
    // not the selected row.
    EXPECT_EQ(list.GetLoadedIndex(), 2);

    // Deleting the last row selects the new last row; the loaded one goes.
    list.SetSelection(2);
    list.OnDeleteMouseDown(1, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(list.GetSelection(), 1);
    EXPECT_EQ(list.GetLoadedIndex(), -1);
    list.SetSelection(0);
    list.OnDeleteMouseDown(1, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"c"}));
    // Removing row 0 leaves the selection at 0, now on the entry that moved up.
    EXPECT_EQ(list.GetSelection(), 0);
    list.OnDeleteMouseDown(1, 0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetSelection(), -1);
}

TEST_F(PlayListWindow, RowOperationsFinishAPendingViewFill)
{
    Fill({"a", "b", "c", "d"});
    list.LoadItemAt(3);
    list.RebuildView();
    ASSERT_TRUE(list.ViewFillPending());
    list.SetSelection(-1);
    // The handler has to complete the pending fill itself, since the test pumps no messages before
    // comparing rows with entries.
    list.OnListDoubleClick(2);
    EXPECT_EQ(list.GetLoadedIndex(), 2);
    EXPECT_EQ(Rows(), Entries());
    // Name, Tag and Path row texts.
    list.SetMode(1);
    list.GetTrackList().GetTitleWithTag(0, false);
    // The texts run in a circle, so the third press returns to "Name".
    for (const char* expected : {"Tag", "Path", "Name"}) {
        list.OnNameTagPathMouseDown(1);
        EXPECT_EQ(list.GetControls().textMode.StateTextA(), expected);
        list.FinishViewFill();
    }
}

TEST_F(PlayListWindow, QuestionsAndTotals)
{
    list.AddItem("/m/a.mp3", 61.9f, "");
    list.AddItem("/m/b.mp3", -1.0f, "");
    list.AddItem("/m/c.mp3", 3e9f, "");
    // The lengths 61.9 and -1 before row 2 come to 60 in whole seconds.
    EXPECT_EQ(list.GetLengthBefore(2), 60);
    EXPECT_EQ(list.GetLengthBefore(0), 0);
    // 3e9 seconds does not fit in a 32-bit int, so the total stops at the largest value instead of
    // overflowing.
    EXPECT_EQ(list.GetTotalLength(), 2147483647);
    EXPECT_EQ(list.GetCurrentData(), 0);
    list.LoadFirst();
    EXPECT_EQ(list.GetNextPath(), "/m/b.mp3");
    // The file name comes without folder and extension: "/m/a.mp3" gives "a".
    EXPECT_EQ(list.GetCurrentFileName(), "a");
}
