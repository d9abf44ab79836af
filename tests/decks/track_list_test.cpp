/*
 * Checks the track list's entry bookkeeping and its title lookup in files. The plain tests build a
 * fresh list with Append, change it, and compare either the path order, through Paths, or single
 * fields read back by index. The TagFiles tests write real files into a temporary folder, because
 * GetTitleWithTag reads the file whose path the entry holds. Several tests run a table of cases,
 * and the loop names the failing case in its message.
 */
#include "decks/track_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

std::vector<std::string> Paths(const CDaxTrackList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetPath(i));
    return out;
}

class TagFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("tenvo_track_list_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // body bytes of audio, then the 128-byte tail
    std::string Write(const std::string& name, std::size_t bodySize, const std::string& tail)
    {
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        out << std::string(bodySize, 'x') << tail;
        return path;
    }

    // Lays out an ID3v1 tag: the 3-byte mark, the title in bytes 3 to 32, the artist from byte 33,
    // zeros up to 128. A shorter title is padded with zeros; one of exactly 30 bytes leaves no
    // zero between it and the artist.
    static std::string Tag(const std::string& title30, const std::string& artist)
    {
        std::string tag = "TAG" + title30;
        tag.resize(33, '\0');
        tag += artist;
        tag.resize(128, '\0');
        return tag;
    }

    std::filesystem::path dir;
};

} // namespace

TEST(TrackList, OutOfRangeQueriesGiveFixedAnswers)
{
    CDaxTrackList list;
    list.Append("/music/a.mp3", 61.0f, "A", 7);
    for (int index : {-1, 1, 5}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(list.GetPath(index), "");
        EXPECT_EQ(list.GetTitle(index), "");
        EXPECT_EQ(list.GetFileName(index), "");
        EXPECT_EQ(list.GetLength(index), -1.0f);
        EXPECT_EQ(list.GetData(index), 0u);
        EXPECT_EQ(list.GetTimeText(index), "");
        EXPECT_FALSE(list.IsLoaded(index));
        EXPECT_FALSE(list.IsMeasuring(index));
        EXPECT_TRUE(list.IsUnusable(index));
        EXPECT_EQ(list.GetTitleWithTag(index, true), "");
    }
    EXPECT_EQ(list.GetData(0), 7u);
    EXPECT_FALSE(list.IsUnusable(0));
    // Setters outside the range do nothing.
    list.SetLength(3, 5.0f);
    list.SetLoaded(-1);
    list.ClearLoaded(9);
    EXPECT_EQ(list.GetLength(0), 61.0f);
}

TEST(TrackList, InsertPlacesBeforeTheEntryAtIndexAndStartsClean)
{
    CDaxTrackList list;
    list.Append("b", 1.0f, "", 0xFFFFFFFFu);
    list.Insert("a", 2.0f, "t", 3, 0);
    // Index -1 appends. The list is then a, b, c, and inserting at 2 puts x in front of c.
    list.Insert("c", 3.0f, "", 4, -1);
    list.Insert("x", 4.0f, "", 5, 2);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"a", "b", "x", "c"}));
    EXPECT_EQ(list.GetData(1), 0xFFFFFFFFu);
    EXPECT_EQ(list.GetTitle(0), "t");
    EXPECT_FALSE(list.IsLoaded(2));
    EXPECT_FALSE(list.IsMeasuring(2));
    EXPECT_FALSE(list.IsUnusable(2));
}

TEST(TrackList, RemoveMoveUpMoveDown)
{
    CDaxTrackList list;
    for (const char* p : {"0", "1", "2", "3"})
        list.Append(p, -1.0f, "", 0);
    list.MoveUp(0);
    list.MoveDown(3);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"0", "1", "2", "3"}));
    list.MoveUp(2);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"0", "2", "1", "3"}));
    list.MoveDown(0);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"2", "0", "1", "3"}));
    list.MoveDown(2);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"2", "0", "3", "1"}));
    list.Remove(1);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"2", "3", "1"}));
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(TrackList, MeasuringIsExclusive)
{
    CDaxTrackList list;
    for (int i = 0; i < 3; ++i)
        list.Append(std::to_string(i), -1.0f, "", 0);
    list.SetMeasuring(1);
    list.SetMeasuring(2);
    EXPECT_FALSE(list.IsMeasuring(1));
    EXPECT_TRUE(list.IsMeasuring(2));
    // Index 3 is past the last entry, yet the call still has an effect: the old mark is cleared
    // and no entry gets a new one.
    list.SetMeasuring(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(list.IsMeasuring(i));
    list.SetLoaded(0);
    EXPECT_TRUE(list.IsLoaded(0));
    list.ClearLoaded(0);
    EXPECT_FALSE(list.IsLoaded(0));
}

TEST(TrackList, TimeText)
{
    struct Case { float seconds; const char* text; };
    // Only -1.0f itself means unknown: -0.99999994f, the next float above it, already shows 0:00.
    // Seconds are cut, not rounded, and minutes run past 59: 3725.4 s is 62 * 60 + 5, so 62:05.
    const Case cases[] = {
        {-1.0f, ""}, {0.0f, "0:00"}, {59.9f, "0:59"}, {60.0f, "1:00"}, {61.0f, "1:01"},
        {599.0f, "9:59"}, {3725.4f, "62:05"}, {-0.5f, "0:00"}, {-0.99999994f, "0:00"},
    };
    CDaxTrackList list;
    for (const Case& c : cases) {
        list.RemoveAll();
        list.Append("p", c.seconds, "", 0);
        EXPECT_EQ(list.GetTimeText(0), c.text) << c.seconds;
    }
}

TEST(TrackList, FileNameDropsFolderDriveAndExtension)
{
    struct Case { const char* path; const char* name; };
    // The name starts after the last slash, backslash or drive colon, and only its last dot cuts
    // off an extension: archive.tar.gz gives archive.tar, and the dot in the folder b.c does not
    // count.
    const Case cases[] = {
        {"/home/u/Music/Song One.mp3", "Song One"},
        {"C:\\Music\\b.mp3", "b"},
        {"C:track.wav", "track"},
        {"/a/b.c/noext", "noext"},
        {"/a/archive.tar.gz", "archive.tar"},
        {"Track 3", "Track 3"},
        {"/a/dir/", ""},
    };
    CDaxTrackList list;
    for (const Case& c : cases) {
        list.RemoveAll();
        list.Append(c.path, -1.0f, "", 0);
        EXPECT_EQ(list.GetFileName(0), c.name) << c.path;
    }
}

TEST(TrackList, InsertSortedByPath)
{
    struct Case {
        std::vector<std::string> before;
        std::string path;
        int start;
        std::vector<std::string> after;
    };
    // A path goes before the first entry, from start on, that sorts after it, or at the end if
    // there is none. The list need not be sorted. A start of -1 searches from the beginning, and
    // one past the end appends.
    const Case cases[] = {
        {{}, "m", 5, {"m"}},
        {{"C:\\a.mp3", "C:\\c.mp3"}, "C:\\b.mp3", -1, {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"}},
        // Lower-case letters compare above upper-case ones.
        {{"C:\\a.mp3", "C:\\c.mp3"}, "c:\\b.mp3", -1, {"C:\\a.mp3", "C:\\c.mp3", "c:\\b.mp3"}},
        // The search starts at start: earlier entries are not looked at.
        {{"z", "a", "c"}, "b", 1, {"z", "a", "b", "c"}},
        {{"z", "y"}, "a", -1, {"a", "z", "y"}},
        {{"z", "y"}, "a", 2, {"z", "y", "a"}},
        {{"z", "y"}, "a", 7, {"z", "y", "a"}},
        // Equal paths go after the existing one.
        {{"a", "b"}, "a", 0, {"a", "a", "b"}},
    };
    for (const Case& c : cases) {
        CDaxTrackList list;
        for (const auto& p : c.before)
            list.Append(p, -1.0f, "", 0);
        list.InsertSortedByPath(c.path, 1.0f, "", 0, c.start);
        EXPECT_EQ(Paths(list), c.after) << c.path << " from " << c.start;
    }
}

TEST(TrackList, SortByPathIsAscendingAndStable)
{
    CDaxTrackList list;
    for (const char* p : {"b", "a", "B", "a", "c"})
        list.Append(p, -1.0f, p, 0);
    // The length marks the first of the two equal paths. After the sort it must still be the one
    // at index 1; had they changed places, -1.0f would stand there.
    list.SetLength(1, 1.0f);
    list.SortByPath();
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"B", "a", "a", "b", "c"}));
    EXPECT_EQ(list.GetLength(1), 1.0f);
    EXPECT_TRUE(CDaxTrackList::PathLess("C:\\z", "c:\\a"));
    EXPECT_FALSE(CDaxTrackList::PathLess("a", "a"));
    // Bytes above 0x7F sort after ASCII.
    EXPECT_TRUE(CDaxTrackList::PathLess("z", "\xc3\xa9"));
}

TEST_F(TagFiles, Id3v1TitleReplacesTheTitle)
{
    struct Case {
        const char* name;
        std::size_t body;
        std::string tail;
        std::string expected;
    };
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    // A tag is read only from a file longer than 128 bytes. Where one is found, even an empty
    // title replaces the old one, and a Latin-1 byte comes back as UTF-8: 0xE9 becomes 0xC3 0xA9.
    const Case cases[] = {
        {"plain.mp3", 1000, Tag("Hello", "Artist"), "Hello"},
        {"full.mp3", 10, Tag(thirty, "Artist"), thirty},
        {"empty.mp3", 10, Tag("", "Artist"), ""},
        {"notag.mp3", 1000, std::string(128, 'q'), "Old"},
        {"short.mp3", 0, Tag("Never", "read"), "Old"}, // exactly 128 bytes
        {"small.mp3", 20, "", "Old"},
        {"latin1.mp3", 10, Tag("Caf\xe9", ""), "Caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDaxTrackList list;
        list.Append(Write(c.name, c.body, c.tail), 1.0f, "Old", 0);
        // The call without the tag must come first: the one with it stores the title it read in
        // the entry, and Old is gone.
        EXPECT_EQ(list.GetTitleWithTag(0, false), "Old");
        EXPECT_EQ(list.GetTitleWithTag(0, true), c.expected);
        EXPECT_EQ(list.GetTitle(0), c.expected);
    }
}

TEST_F(TagFiles, MissingFileOrFifoKeepsTheTitle)
{
    CDaxTrackList list;
    list.Append((dir / "missing.mp3").string(), 1.0f, "Kept", 0);
    EXPECT_EQ(list.GetTitleWithTag(0, true), "Kept");

    // Opening a pipe for reading normally waits until a writer opens it, and none does here, so a
    // plain open would hang the test.
    const std::string fifo = (dir / "pipe.mp3").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    list.Append(fifo, 1.0f, "Pipe", 0);
    EXPECT_EQ(list.GetTitleWithTag(1, true), "Pipe"); // must not block
}
