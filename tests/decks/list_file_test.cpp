// M3U and PLS text: the reader's rules, round trips, and the list files of a
// play list window (open, add, save, the default list).

#include "decks/list_file_format.h"
#include "decks/list_file_io.h"
#include "decks/play_list.h"

#include "core/messages.h"
#include "platform/window/scripted_dialogs.h"
#include "tests/support/message_recorder.h"
#include "tests/support/play_list_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using listfile::Entry;

namespace {

// Gives back an empty string when the file can't be opened, so a missing file and an empty one
// look the same to the caller. Binary mode keeps CR LF as it stands on disk.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces an existing file and doesn't create missing folders, so callers make the parent first.
// The stream closes on return, so the code under test then sees the full text.
void Spit(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// One row of the reader table. The header field is the value the reader must return, and expected
// is the full list of entries in order, compared exactly.
struct ReaderCase {
    const char* name;
    bool pls;
    std::string text;
    bool header;
    std::vector<Entry> expected;
};

} // namespace

namespace listfile {
// The test library finds this by argument-dependent lookup, so it has to stay in the namespace of
// Entry. In the unnamed namespace above it would not be found and failures would print less
// readable values.
void PrintTo(const Entry& e, std::ostream* os) { *os << "{" << e.path << ", " << e.length << ", " << e.title << "}"; }
} // namespace listfile

TEST(ListFileFormat, ReaderTable)
{
    // Length -1 means unknown, while 0 comes from text without a number. "#EXTINF:" takes indices
    // 0 to 7, so in "#EXTINF:,My Title" the comma sits at index 8 and the row expects neither
    // length nor title. In PLS the order File, Title, Length matters: after File1 and File2 in a
    // row, /b.mp3 is lost, Title2 is not given to /a.mp3, and reading picks up again at File3.
    const std::vector<ReaderCase> cases = {
        {"extinf with length and title", false, "#EXTM3U\r\n#EXTINF:241,Song\r\n/m/a.mp3\r\n", true,
         {{"/m/a.mp3", 241, "Song"}}},
        {"comma at index 8 hides the title", false, "#EXTM3U\n#EXTINF:,My Title\n/a.mp3\n", true,
         {{"/a.mp3", -1, ""}}},
        {"no comma: unknown length, path still read", false, "#EXTM3U\n#EXTINF:241\n/a.mp3\n", true,
         {{"/a.mp3", -1, ""}}},
        {"bare paths are skipped", false, "#EXTM3U\n/a.mp3\n/b.mp3\n", true, {}},
        {"leading blanks and sign; stops at other characters", false, "#EXTM3U\n#EXTINF: +12x,T\n/a\n", true,
         {{"/a", 12, "T"}}},
        {"no number reads 0", false, "#EXTM3U\n#EXTINF:abc,T\n/a\n", true, {{"/a", 0, "T"}}},
        {"negative length is unknown", false, "#EXTM3U\n#EXTINF:-5,T\n/a\n", true, {{"/a", -1, "T"}}},
        {"overflowing length saturates", false, "#EXTM3U\n#EXTINF:99999999999999999999,T\n/a\n", true,
         {{"/a", 2147483647, "T"}}},
        {"extinf as the last line gives an empty path", false, "#EXTM3U\n#EXTINF:3,T", true, {{"", 3, "T"}}},
        {"byte-order mark before the header", false, "\xEF\xBB\xBF#EXTM3U\n#EXTINF:1,A\n/a\n", true,
         {{"/a", 1, "A"}}},
        {"header is compared with case", false, "#extm3u\n#EXTINF:1,A\n/a\n", false, {}},
        {"empty file", false, "", false, {}},
        {"pls in order", true,
         "[playlist]\r\nFile1=/a.mp3\r\nTitle1=A\r\nLength1=60\r\nNumberOfEntries=1\r\nVersion=2\r\n", true,
         {{"/a.mp3", 60, "A"}}},
        {"pls File, Length, Title loses title and length", true,
         "[playlist]\nFile1=/a.mp3\nLength1=60\nTitle1=A\n", true, {{"/a.mp3", -1, ""}}},
        {"pls two File lines in a row lose the second", true,
         "[playlist]\nFile1=/a.mp3\nFile2=/b.mp3\nTitle2=B\nFile3=/c.mp3\nTitle3=C\nLength3=3\n", true,
         {{"/a.mp3", -1, ""}, {"/c.mp3", 3, "C"}}},
        {"pls File= without number and lower case are skipped", true, "[playlist]\nFile=/a\nfile1=/b\n", true, {}},
        {"pls with byte-order mark", true, "\xEF\xBB\xBF[playlist]\nFile1=/a\nTitle1=\nLength1=-1\n", true,
         {{"/a", -1, ""}}},
        {"pls header with case", true, "[Playlist]\nFile1=/a\n", false, {}},
    };
    for (const ReaderCase& c : cases) {
        std::vector<Entry> got;
        // The result tells only whether the header was recognised, not whether entries were found:
        // the row with bare paths returns true with an empty list. In the rows without a valid
        // header the list must stay empty too.
        const bool header = c.pls ? listfile::ReadPls(c.text, got) : listfile::ReadM3u(c.text, got);
        EXPECT_EQ(header, c.header) << c.name;
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(ListFileFormat, RoundTripsKeepPathsLengthsAndTitles)
{
    // The first title holds a comma, which must not be taken for the one that ends the length. The
    // other two keep an unknown length (-1) apart from a real length of 0.
    const std::vector<Entry> entries = {
        {"/music/Ärger über Öl/née.mp3", 241, "Tïtle, with comma"},
        {"/music/b.ogg", -1, ""},
        {"/music/c d.wav", 0, "C"},
    };
    for (bool pls : {false, true}) {
        const std::string text = pls ? listfile::WritePls(entries) : listfile::WriteM3u(entries);
        // Every line ends in CR LF, the last one too.
        ASSERT_GE(text.size(), 2u);
        // The size check above has to stop the test first: on a shorter text, size() - 2 would
        // wrap round and substr would throw.
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                EXPECT_EQ(text[i - 1], '\r') << "line feed without CR at " << i;
            }
        }
        std::vector<Entry> back;
        ASSERT_TRUE(pls ? listfile::ReadPls(text, back) : listfile::ReadM3u(text, back));
        EXPECT_EQ(back, entries) << (pls ? "pls" : "m3u");
    }
    // Exact bytes are pinned as well, because a round trip alone would still pass if writer and
    // reader shared the same mistake.
    EXPECT_EQ(listfile::WriteM3u({{"/a", -1, "T"}}), "#EXTM3U\r\n#EXTINF:-1,T\r\n/a\r\n");
    EXPECT_EQ(listfile::WritePls({{"/a", -1, "T"}}),
              "[playlist]\r\nFile1=/a\r\nTitle1=T\r\nLength1=-1\r\nNumberOfEntries=1\r\nVersion=2\r\n");
    EXPECT_EQ(listfile::WritePls({}), "[playlist]\r\nNumberOfEntries=0\r\nVersion=2\r\n");
}

TEST(ListFileFormat, LineBreaksNeverReachTheFile)
{
    // The first entry has its break in the title, the second in the path, and the third shows that
    // writing goes on after the bad one.
    const std::vector<Entry> entries = {{"/a.mp3", 1, "two\r\nlines"}, {"/bad\nname.mp3", 2, "B"}, {"/c.mp3", 3, "C"}};
    for (bool pls : {false, true}) {
        const std::string text = pls ? listfile::WritePls(entries) : listfile::WriteM3u(entries);
        std::vector<Entry> back;
        ASSERT_TRUE(pls ? listfile::ReadPls(text, back) : listfile::ReadM3u(text, back));
        // In a title, CR and LF each become one space, so "two\r\nlines" comes back with two
        // spaces. An entry with a break in its path is dropped whole, since a changed path would
        // name another file.
        const std::vector<Entry> expected = {{"/a.mp3", 1, "two  lines"}, {"/c.mp3", 3, "C"}};
        EXPECT_EQ(back, expected);
    }
}

TEST(ListFileFormat, WholeSecondsAndExtensions)
{
    // Fractions are cut off, but -0.5 gives -1 and not 0, because a negative length means unknown.
    // 1e30 is held at the largest int, where a plain cast would be undefined.
    EXPECT_EQ(listfile::WholeSeconds(59.9f), 59);
    EXPECT_EQ(listfile::WholeSeconds(-1.0f), -1);
    EXPECT_EQ(listfile::WholeSeconds(-0.5f), -1);
    EXPECT_EQ(listfile::WholeSeconds(1e30f), 2147483647);
    // Letter case of the extension doesn't matter, and only the last path component counts: the
    // ".m3u" of a folder in "/x.m3u/list" gives None.
    EXPECT_EQ(listfile::FormatOf("/x/List.M3U"), listfile::Format::M3u);
    EXPECT_EQ(listfile::FormatOf("/x/a.Pls"), listfile::Format::Pls);
    EXPECT_EQ(listfile::FormatOf("/x.m3u/list"), listfile::Format::None);
    EXPECT_EQ(listfile::ResolveAgainstList("/l/x.m3u", "sub/a.mp3"), "/l/sub/a.mp3");
    EXPECT_EQ(listfile::ResolveAgainstList("/l/x.m3u", "./a.mp3"), "/l/a.mp3");
    EXPECT_EQ(listfile::ResolveAgainstList("/l/x.m3u", "/abs.mp3"), "/abs.mp3");
    EXPECT_EQ(listfile::ResolveAgainstList("/l/x.m3u", "http://h/s"), "http://h/s");
}

// ---------------------------------------------------------------- the window's list files

namespace {

// Gives each test a play list window for deck index 0, a recorder for the messages it sends to its
// deck, and a scratch folder that also serves as the data home.
class PlayListFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep test programs that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("tenvo_list_files_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        // The value is copied at once, since the later setenv may invalidate the pointer. The
        // separate flag tells an unset variable from one set to an empty string.
        const char* old = std::getenv("XDG_DATA_HOME");
        oldData = old ? old : "";
        hadData = old != nullptr;
        // Has to come before a default list path is used, or the tests would read and overwrite
        // the user's own list.
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        deck = std::make_unique<MessageRecorder>();
        list = std::make_unique<CDaxPlayList>();
        // The probe declines for each path, so the tests can use names that don't exist on disk.
        list->SetLengthProbe([](const std::string&, float&) { return false; });
        list->SetUpWindow(deck->Handle(), 0);
    }
    void TearDown() override
    {
        // The list was given the recorder's handle, so it goes first, while that window still
        // exists.
        list.reset();
        deck.reset();
        // The environment belongs to the whole process, so later tests would otherwise inherit a
        // data home that is about to be deleted.
        if (hadData)
            setenv("XDG_DATA_HOME", oldData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(dir);
    }
    std::vector<std::string> Paths() const { return ListPaths(*list); }
    // Pumps the queue first, so that messages still waiting are counted. The recorder's log is up
    // to date after this call as well.
    int Count(platform::UINT msg)
    {
        platform::PumpMessages();
        return deck->Count(msg);
    }

    fs::path dir;
    std::string oldData;
    bool hadData = false;
    std::unique_ptr<MessageRecorder> deck;
    std::unique_ptr<CDaxPlayList> list;
};

} // namespace

TEST_F(PlayListFiles, OpenListCancelOrUnreadableKeepsTheList)
{
    list->AddItem("/keep/a.mp3", 10.0f, "");
    list->AddItem("/keep/b.mp3", 20.0f, "");
    Spit(dir / "junk.m3u", "not a list\n");
    platform::ScriptedDialogs dialogs;
    // Answers are used up in order, one for each dialog: an empty one for cancel, a file without a
    // header, and a path that doesn't exist.
    dialogs.fileAnswers = {{}, {(dir / "junk.m3u").string()}, {(dir / "missing.m3u").string()}};
    for (int i = 0; i < 3; ++i)
        list->OnOpenListMouseDown(1);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/keep/a.mp3", "/keep/b.mp3"}));

    Spit(dir / "good.M3U", "#EXTM3U\r\n#EXTINF:5,Five\r\n/n/five.mp3\r\n");
    dialogs.fileAnswers = {{(dir / "good.M3U").string()}};
    list->OnOpenListMouseDown(1);
    // Opening replaces the two kept entries, where adding a list would append to them.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/n/five.mp3"}));
    // The first column comes from the file name, "five" from /n/five.mp3, and not from the title
    // "Five" in the list.
    EXPECT_EQ(list->GetControls().list.GetItemText(0, 0), "five");
    EXPECT_EQ(list->GetControls().list.GetItemText(0, 1), "0:05");
    EXPECT_EQ(list->ListPath(), (dir / "good.M3U").string());
    // Reading a list does not load one of its tracks.
    EXPECT_EQ(list->GetLoadedIndex(), -1);
}

TEST_F(PlayListFiles, AddListAppendsAndResolvesRelativePaths)
{
    list->AddItem("/keep/a.mp3", 10.0f, "");
    fs::create_directories(dir / "lists");
    // The first entry is relative, so it must resolve to the "lists" folder that holds the file
    // and not to the working directory.
    Spit(dir / "lists" / "rel.pls",
         "[playlist]\nFile1=sub/x.mp3\nTitle1=X\nLength1=7\nFile2=/abs/y.mp3\nTitle2=Y\nLength2=8\nNumberOfEntries=2\n");
    platform::ScriptedDialogs dialogs;
    dialogs.fileAnswers = {{(dir / "lists" / "rel.pls").string()}};
    list->OnAddListMouseDown(1);
    // The timer is fired by hand, so the checks below don't depend on the clock.
    list->OnTimer(CDaxPlayList::kAddListTimer);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/keep/a.mp3", (dir / "lists" / "sub/x.mp3").string(), "/abs/y.mp3"}));
    // Two entries are added but only one change message is sent. Count also pumps the queue, so it
    // has to run before the log is read below.
    EXPECT_EQ(Count(WM_APP_LIST_CHANGED), 1);
    // The latency display is opened before the dialog and closed after it.
    std::vector<std::pair<platform::WPARAM, platform::LPARAM>> latency;
    for (const auto& m : deck->log)
        if (m.msg == WM_APP_LATENCY_DISPLAY)
            latency.push_back({m.w, m.l});
    EXPECT_EQ(latency, (std::vector<std::pair<platform::WPARAM, platform::LPARAM>>{{0, 0}, {1, 0}}));
}

TEST_F(PlayListFiles, SaveAsTakesAnyLetterCaseAndAddsTheMissingExtension)
{
    list->AddItem("/m/a.mp3", 61.7f, "A");
    list->AddItem("/m/b.mp3", -1.0f, "");
    platform::ScriptedDialogs dialogs;
    // One known extension in upper case, one name without an extension, and one extension that is
    // refused.
    dialogs.fileAnswers = {{(dir / "List.M3U").string()}, {(dir / "noext").string()}, {(dir / "x.txt").string()}};
    for (int i = 0; i < 3; ++i)
        list->SaveListAsDialog();
    // 61.7 seconds is written as 61, and the unknown length as -1 with nothing after the comma.
    EXPECT_EQ(Slurp(dir / "List.M3U"), "#EXTM3U\r\n#EXTINF:61,A\r\n/m/a.mp3\r\n#EXTINF:-1,\r\n/m/b.mp3\r\n");
    EXPECT_EQ(Slurp(dir / "noext.m3u"), Slurp(dir / "List.M3U"));
    // The title still names the last list that was saved, so the refused x.txt leaves it alone.
    EXPECT_EQ(list->Title(), (dir / "noext.m3u").string());
    EXPECT_FALSE(fs::exists(dir / "x.txt"));
    // Three file dialogs and one message box for x.txt make four, which puts the message box at
    // index 3.
    ASSERT_EQ(dialogs.shown.size(), 4u);
    EXPECT_EQ(dialogs.shown[3].kind, platform::ScriptedDialogs::Kind::MessageBox);
}

TEST_F(PlayListFiles, LineBreakInAFileNameIsRefusedWithAMessage)
{
    platform::ScriptedDialogs dialogs;
    // A single answer with two paths stands for a multiple selection. The bad name is refused by
    // itself and the good one is still added.
    dialogs.fileAnswers = {{"/m/ok.mp3", "/m/bad\nname.mp3"}};
    list->AddFilesDialog();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/m/ok.mp3"}));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_NE(dialogs.shown[1].text.find("line break"), std::string::npos);
}

TEST_F(PlayListFiles, DefaultListSurvivesAModeRoundTripAndKeepsAnUnreadableOneAsBak)
{
    // The first SetMode(0) at start-up must not write an empty default list.
    const std::string path = list->DefaultListPath();
    EXPECT_EQ(path, (dir / "data" / "Orvane" / "Tenvo" / "DeckAPlayList.m3u").string());
    fs::create_directories(fs::path(path).parent_path());
    // The byte-order mark and the bare line feeds are forms the writer doesn't produce, so even a
    // rewrite with the same entries would show up in the byte comparison.
    Spit(path, "\xEF\xBB\xBF#EXTM3U\n#EXTINF:3,T\n/m/t.mp3\n");
    list->SetMode(0);
    EXPECT_EQ(Slurp(path), "\xEF\xBB\xBF#EXTM3U\n#EXTINF:3,T\n/m/t.mp3\n");
    list->SetMode(1);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/m/t.mp3"}));
    EXPECT_EQ(list->Title(), "Deck A Play List (File Mode)");
    list->AddItem("/m/u.mp3", 4.0f, "U");
    list->SetMode(0);  // saves, then empties
    EXPECT_EQ(list->GetCount(), 0);
    // The save wrote the list in the writer's own form, so the byte-order mark is gone and the
    // lines end in CR LF.
    EXPECT_EQ(Slurp(path), "#EXTM3U\r\n#EXTINF:3,T\r\n/m/t.mp3\r\n#EXTINF:4,U\r\n/m/u.mp3\r\n");

    // A default list that does not read as one is kept aside.
    Spit(path, "garbage");
    list->SetMode(1);
    EXPECT_EQ(list->GetCount(), 0);
    list->AddItem("/m/v.mp3", 5.0f, "V");
    // Once this returns, the unreadable text must be in the .bak file and the new list under the
    // usual name, so nothing the user had is lost.
    EXPECT_TRUE(list->SaveDefaultList());
    EXPECT_EQ(Slurp(path + ".bak"), "garbage");
    EXPECT_EQ(Slurp(path), "#EXTM3U\r\n#EXTINF:5,V\r\n/m/v.mp3\r\n");
}

TEST_F(PlayListFiles, ReadingAFifoOrADeviceNeverBlocks)
{
    const fs::path fifo = dir / "fifo.m3u";
    // Opening a FIFO for reading normally waits for a writer, and there is none here. A regression
    // would therefore show as a test that hangs and not as a failed check.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(list->ReadListFile(fifo.string()));
    EXPECT_FALSE(list->ReadListFile("/dev/zero.m3u"));
    std::string text;
    // /dev/zero opens at once but has no end, so a reader that goes on to end of file would never
    // return.
    EXPECT_FALSE(listfile::ReadRegularFile("/dev/zero", text));
    EXPECT_EQ(list->GetCount(), 0);
}
