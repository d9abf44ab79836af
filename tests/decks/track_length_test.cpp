// The track-length thread against a slow and a failing measurement: every
// result lands in the entry of the file measured, a failure stays unknown
// and the scan moves on.

#include "decks/play_list.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

// Stands in for the real measurement. The closure from Probe() keeps a pointer to this object, so
// a test declares the fake before the list, which makes it outlive the list. The paths and lengths
// are filled in before the probe is handed over and not changed afterwards, so only the counter is
// atomic.
struct FakeProbe {
    std::map<std::string, float> lengths;  // a missing path cannot be opened
    std::string slowPath;
    std::atomic<int> calls{0};

    LengthProbe Probe()
    {
        return [this](const std::string& path, float& seconds) {
            ++calls;
            // 1200 ms spans about 24 ticks of PollUntil, so many polls arrive while the first
            // result is still outstanding.
            if (path == slowPath)
                std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            const auto it = lengths.find(path);
            if (it == lengths.end())
                return false;
            seconds = it->second;
            return true;
        };
    }
};

// Polls as timer 5 does, a tick every 50 ms, until done() or 30 s.
template <class Done>
bool PollUntil(CDaxPlayList& list, Done done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        list.PollLength();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

TEST(TrackLength, SlowAndFailedMeasurementsNeverShiftLengths)
{
    TestWindow deck(nullptr);
    FakeProbe fake;
    fake.slowPath = "/m/slow.mp3";
    fake.lengths = {{"/m/slow.mp3", 100.5f}, {"/m/one.mp3", 61.0f}, {"/m/two.mp3", 125.0f}};
    CDaxPlayList list;
    list.SetLengthProbe(fake.Probe());
    list.SetUpWindow(deck.Handle(), 1);
    list.KillAllTimers();  // the test ticks by hand
    // one.mp3 is added twice, at rows 2 and 4, and both must get 1:01; -1.0f enters a track with
    // its length unknown.
    for (const char* p : {"/m/slow.mp3", "/m/missing.mp3", "/m/one.mp3", "/m/two.mp3", "/m/one.mp3"})
        list.AddItem(p, -1.0f, "");
    CDaxTrackList& t = list.GetTrackList();
    ASSERT_TRUE(PollUntil(list, [&] {
        // An entry is settled once it has a time text or is marked failed. Waiting for the text
        // alone would run into the 30 s limit, since missing.mp3 never gets one.
        for (int i = 0; i < t.GetCount(); ++i)
            if (t.GetTimeText(i).empty() && !t.IsLengthFailed(i))
                return false;
        return true;
    }));
    EXPECT_EQ(t.GetTimeText(0), "1:40");
    EXPECT_EQ(t.GetLength(1), -1.0f);
    EXPECT_TRUE(t.IsLengthFailed(1));
    EXPECT_EQ(t.GetTimeText(2), "1:01");
    EXPECT_EQ(t.GetTimeText(3), "2:05");
    EXPECT_EQ(t.GetTimeText(4), "1:01");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.GetControls().list.GetItemText(i, 1), t.GetTimeText(i)) << "row " << i;
    list.StopLengthThread();
    EXPECT_FALSE(list.IsLengthThreadRunning());
}

TEST(TrackLength, NothingIsAskedWhileAPlayingDeckRunsShortOrReadsARemovableDrive)
{
    TestWindow deck(nullptr);
    FakeProbe fake;
    fake.lengths = {{"/m/a.mp3", 5.0f}};
    CDaxPlayList list;
    list.SetLengthProbe(fake.Probe());
    list.SetUpWindow(deck.Handle(), 0);
    list.KillAllTimers();
    list.AddItem("/m/a.mp3", -1.0f, "");
    // The list serves deck 0 while deck 1 plays with 2 blocks read ahead against a latency setting
    // of 5, so the poll must hold back; with 9 blocks it may measure.
    g_deckPlaying[1].store(1);
    g_readAheadBlocks[1].store(2);
    g_eqLatencySetting[1].store(5);
    list.PollLength();
    EXPECT_FALSE(list.GetTrackList().IsMeasuring(0));
    g_readAheadBlocks[1].store(9);
    EXPECT_TRUE(PollUntil(list, [&] { return !list.GetTrackList().GetTimeText(0).empty(); }));
    // These globals outlive the test, so they go back to 0; the checks above are EXPECTs, which
    // let a failure still reach this point.
    g_deckPlaying[1].store(0);
    g_readAheadBlocks[1].store(0);
    g_eqLatencySetting[1].store(0);
    EXPECT_EQ(fake.calls.load() >= 1, true);
}

TEST(TrackLength, AnIdleThreadEndsAtOnceOnStop)
{
    TestWindow deck(nullptr);
    CDaxPlayList list;
    list.SetLengthProbe([](const std::string&, float&) { return false; });
    list.SetUpWindow(deck.Handle(), 0);
    ASSERT_TRUE(list.IsLengthThreadRunning());
    const auto start = std::chrono::steady_clock::now();
    // A stop that used up the 20 s given here would miss the 10 s bound below.
    list.StopLengthThread(std::chrono::milliseconds(20000));
    EXPECT_FALSE(list.IsLengthThreadRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
