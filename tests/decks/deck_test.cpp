// The deck against a recording stand-in for the main mixer, with real files
// decoded by a real reader thread.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/audio_file.h"
#include "engine/cd_audio.h"
#include "engine/disc_rings.h"
#include "platform/thread/owned_thread.h"
#include "tests/engine/cd_fixtures.h"
#include "tests/support/deck_parts.h"
#include "tests/support/message_recorder.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Fixtures {
public:
    Fixtures()
    {
        dir = fs::temp_directory_path() / ("tenvo_deck_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        Make("a.wav", 44100, 0.4);
        // Longer than the ring holds after a.wav, so the reader cannot reach
        // their end before the switch however slowly the test runs.
        Make("b.wav", 44100, 6.0);
        Make("c48.wav", 48000, 6.0);
        Make("long.wav", 44100, 8.0);
        Make("mid.wav", 44100, 2.0);  // primes the ring, then ends within it
        std::ofstream(dir / "broken.wav") << "this is not audio at all, only text";
    }
    ~Fixtures() { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    fs::path dir;

private:
    void Make(const char* name, int rate, double seconds)
    {
        const std::string cmd = "sox -q -n -r " + std::to_string(rate) + " -b 16 -c 2 '" +
                                (dir / name).string() + "' synth " + std::to_string(seconds) +
                                " sine 440 vol 0.3";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
};

Fixtures* g_files = nullptr;

class DeckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_files = new Fixtures(); }
    static void TearDownTestSuite()
    {
        delete g_files;
        g_files = nullptr;
    }

    void SetUp() override
    {
        g_deckSourceType[0].store(1);
        g_actualEqLatencyBlocks[0].store(10);
        g_eqLatencySetting[0].store(10);
        g_deckPlaying[0].store(0);
        g_hMainMixer = mixer.Handle();
        MakeDeckParts(0, mixer.Handle(), info, list, deck);
        // Like the main mixer: the prefill enables the play controls, and
        // the needle handlers set the playing flag.
        mixer.onMessage = [this](platform::UINT msg, platform::WPARAM, platform::LPARAM) {
            if (msg == WM_APP_PREFILL) {
                deck->TransportButtons().EnablePlayControls();
                deck->TransportButtons().EnableEject();
            } else if (msg == WM_APP_NEEDLE_DROPPED) {
                g_deckPlaying[0].store(1);
            } else if (msg == WM_APP_NEEDLE_LIFTED) {
                g_deckPlaying[0].store(0);
            }
            if (extra)
                extra(msg);
        };
    }

    void TearDown() override
    {
        deck->Shutdown();
        deck.reset();
        info.reset();
        list.reset();
        g_deckDecoder[0].Close();
        g_deckPlaying[0].store(0);
        g_hMainMixer = nullptr;
        g_cdAudio.reset();
        g_deckCdDrive[0].store(-1);
    }

    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds bound = 5000ms)
    {
        return platform::PumpUntil(done, bound);
    }
    CDaxDeck::Controls& C() { return deck->GetControls(); }
    int EnabledMask()
    {
        int m = 0;
        for (int i = 0; i < CDaxTransportButtons::kCount; ++i)
            m |= deck->TransportButtons().IsEnabled(i) ? 1 << i : 0;
        return m;
    }
    // Loads entry 0, starts the platter and waits until the output was pre-fed.
    void LoadAndStartPlatter(bool waitForPrefill = true)
    {
        list->LoadFirst();
        ASSERT_EQ(deck->LoadCurrentTrack(), 0);
        const int prefills = mixer.Count(WM_APP_PREFILL);
        deck->PressStartStopButton();
        ASSERT_EQ(C().startStop.Caption(), "stop");
        if (waitForPrefill) {
            ASSERT_TRUE(Pump([&] { return mixer.Count(WM_APP_PREFILL) > prefills; }));
        }
    }
    // Waits until the reader ran into the end of the first file.
    void WaitForChain() { ASSERT_TRUE(Pump([&] { return deck->IsChained(); })); }
    // Plays out the old track's blocks as the main mixer's refills would.
    void PlayOutChain(const std::string& oldTitle)
    {
        int guard = 0;
        while (deck->GetChainEndCount() > 0 && guard++ < 1000) {
            EXPECT_EQ(C().title.Caption(), oldTitle);
            EXPECT_TRUE(deck->IsChained());
            deck->DecrementChainEndCount();
            if (deck->GetChainEndCount() > 0)
                deck->OnBlockPlayed(0, 0);
        }
        deck->OnBlockPlayed(0, 0);
    }

    MessageRecorder mixer;
    std::function<void(platform::UINT)> extra;
    std::unique_ptr<CDaxDeckInfo> info;
    std::unique_ptr<CDaxPlayList> list;
    std::unique_ptr<CDaxDeck> deck;
};

constexpr int kEject = 1 << 0, kStartStop = 1 << 1, kNeedle = 1 << 2, kDirection = 1 << 3;
constexpr int kRewind = 1 << 4, kForward = 1 << 5, kPrevious = 1 << 6, kNext = 1 << 7;
constexpr int kPlay = kNeedle | kRewind | kForward | kPrevious | kNext;

TEST_F(DeckTest, TransportEnablingFollowsItsTable)
{
    list->AddItem(g_files->Path("long.wav"), -1.0f, "long");
    // A disc image as the one CD drive.
    const std::string cue = cdfixture::WriteDiscImage(g_files->dir, "disc", 1);
    g_cdAudio = std::make_unique<CDaxCDAudio>(CDaxCDAudio::Backend{
        [cue](int capacity) { return platform::ListCdDrives({cue}, capacity); },
        [](const std::string& device) { return platform::OpenCdDevice(device); }, {}});
    struct Row {
        const char* event;
        std::function<void()> action;
        int expected;
    };
    const std::vector<Row> table = {
        {"put in CD mode", [&] { g_deckSourceType[0].store(0); deck->ResetControls(); }, 0},
        {"CD drive selected", [&] { deck->SelectCdDrive(0); }, kEject | kStartStop},
        {"put in file mode", [&] { g_deckSourceType[0].store(1); deck->ResetControls(); }, kEject},
        {"track loaded", [&] { list->LoadFirst(); ASSERT_EQ(deck->LoadCurrentTrack(), 0); },
         kEject | kStartStop},
        {"platter started", [&] { deck->PressStartStopButton(); }, kEject | kStartStop | kPlay},
        {"ring primed, output pre-fed",
         [&] { ASSERT_TRUE(Pump([&] { return mixer.Count(WM_APP_PREFILL) > 0; })); },
         kEject | kStartStop | kPlay},
        {"needle dropped", [&] { deck->PressNeedleButton(); }, kEject | kStartStop | kPlay | kDirection},
        {"needle lifted", [&] { deck->PressNeedleButton(); }, kEject | kStartStop | kPlay},
        {"loop ended", [&] { deck->TransportButtons().EnableDirection(); },
         kEject | kStartStop | kPlay | kDirection},
        {"platter stopped", [&] { deck->PressStartStopButton(); },
         kEject | kStartStop | (kPlay & ~kNeedle) | kDirection},
    };
    for (const auto& row : table) {
        row.action();
        EXPECT_EQ(EnabledMask(), row.expected) << row.event;
    }
    // A deck in CD mode without a drive refuses to turn or load.
    g_deckSourceType[0].store(0);
    deck->ResetControls();
    deck->SelectCdDrive(-1);
    deck->TransportButtons().EnableStartStop();
    deck->PressStartStopButton();
    EXPECT_EQ(C().startStop.Caption(), "start");
    EXPECT_FALSE(deck->IsReaderRunning());
    EXPECT_EQ(deck->LoadCurrentTrack(), -1);
    EXPECT_EQ(C().title.Caption(), "No CD Drive Is Selected");
    g_deckSourceType[0].store(1);
}

TEST_F(DeckTest, RepositionWithTheNeedleDownDropsItAgainAfterThePrefill)
{
    list->AddItem(g_files->Path("long.wav"), -1.0f, "long");
    LoadAndStartPlatter();
    deck->PressNeedleButton();
    ASSERT_EQ(C().needle.Caption(), "lift");
    ASSERT_TRUE(Pump([&] { return mixer.Count(WM_APP_NEEDLE_DROPPED) == 1; }));
    mixer.log.clear();

    deck->SetPositionFraction(0.5);
    EXPECT_EQ(C().needle.Caption(), "drop");
    EXPECT_FALSE(deck->TransportButtons().IsEnabled(CDaxTransportButtons::kNeedle));
    EXPECT_TRUE(deck->IsReaderRunning());
    ASSERT_TRUE(Pump([&] { return C().needle.Caption() == "lift"; }));
    const auto order = mixer.Only({WM_APP_NEEDLE_LIFTED, WM_APP_PREFILL, WM_APP_NEEDLE_DROPPED});
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].msg, WM_APP_NEEDLE_LIFTED);
    EXPECT_EQ(order[1].msg, WM_APP_PREFILL);
    EXPECT_EQ(order[2].msg, WM_APP_NEEDLE_DROPPED);
    EXPECT_NEAR(g_deckDecoder[0].GetPositionSeconds(), 4.0, 4.0 * 170 * 1176 / 44100.0);
}

TEST_F(DeckTest, DirectionBackToForwardResumesAtThePlatterBlock)
{
    list->AddItem(g_files->Path("long.wav"), -1.0f, "long");
    LoadAndStartPlatter();
    deck->PressNeedleButton();
    C().knob3D.SetValue(0.5);
    deck->PressReverse();
    EXPECT_TRUE(deck->IsReverse());
    mixer.log.clear();
    deck->ReleaseReverse();
    EXPECT_FALSE(deck->IsReverse());
    const auto order = mixer.Only({WM_APP_REVERSE_STOPPED, WM_APP_TURNTABLE_SPEED, WM_APP_DECK_PLAY});
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].msg, WM_APP_REVERSE_STOPPED);
    EXPECT_EQ(order[1].msg, WM_APP_TURNTABLE_SPEED);
    EXPECT_EQ(order[1].l, 60);
    EXPECT_EQ(order[2].msg, WM_APP_DECK_PLAY);
    EXPECT_EQ(order[2].l, 1);
}

TEST_F(DeckTest, EqualRatesSwitchExactlyWhenTheOldBlocksHavePlayed)
{
    list->AddItem(g_files->Path("a.wav"), -1.0f, "a");
    list->AddItem(g_files->Path("b.wav"), -1.0f, "b");
    LoadAndStartPlatter();
    WaitForChain();
    EXPECT_GT(deck->GetChainEndCount(), 0);
    EXPECT_EQ(g_deckDecoder[0].GetPath(), g_files->Path("b.wav"));
    // A second end-of-source while chained changes nothing.
    EXPECT_EQ(deck->OnEndOfSource(), 0);
    C().progress.SetValue(0.9);
    PlayOutChain("a");
    EXPECT_FALSE(deck->IsChained());
    EXPECT_EQ(C().title.Caption(), "b");
    EXPECT_EQ(C().trackCounter.Caption(), "2/2");
    EXPECT_EQ(deck->GetPosition(), 0.0);
    EXPECT_NEAR(list->GetItemLength(1), 6.0f, 0.05f);
    EXPECT_EQ(mixer.Count(WM_APP_NEEDLE_LIFTED), 0);
    EXPECT_EQ(mixer.Count(WM_APP_DECK_RECONFIGURED), 1);  // the first prime only
}

// A reader that read a short file to its end has sent its ENDED (a send,
// served first) before its primed post is handled: the notice still counts.
TEST_F(DeckTest, PrimedNoticeOfAReaderThatEndedByItselfStillPrefeeds)
{
    list->AddItem(g_files->Path("mid.wav"), -1.0f, "mid");
    list->LoadFirst();
    ASSERT_EQ(deck->LoadCurrentTrack(), 0);
    deck->PressStartStopButton();
    ASSERT_TRUE(Pump([&] { return !deck->IsReaderRunning() && mixer.Count(WM_APP_PREFILL) == 1; }));
    mixer.log.clear();
    deck->OnMessage(WM_APP_READER_PRIMED, static_cast<platform::WPARAM>(deck->ReaderGeneration()), 0);
    EXPECT_TRUE(Pump([&] { return mixer.Count(WM_APP_PREFILL) == 1; }));
}

TEST_F(DeckTest, AnotherRateRebuildsTheOutputsAtTheSwitch)
{
    list->AddItem(g_files->Path("a.wav"), -1.0f, "a");
    list->AddItem(g_files->Path("c48.wav"), -1.0f, "c48");
    LoadAndStartPlatter();
    WaitForChain();
    mixer.log.clear();
    PlayOutChain("a");
    Pump([&] { return mixer.Count(WM_APP_NEEDLE_DROPPED) > 0; }, 1000ms);
    const auto order = mixer.Only({WM_APP_NEEDLE_LIFTED, WM_APP_DECK_RECONFIGURED, WM_APP_NEEDLE_DROPPED});
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].msg, WM_APP_NEEDLE_LIFTED);
    EXPECT_EQ(order[0].l, 48000);
    EXPECT_EQ(order[1].msg, WM_APP_DECK_RECONFIGURED);
    EXPECT_EQ(order[1].l, 48000);
    EXPECT_EQ(order[2].msg, WM_APP_NEEDLE_DROPPED);
    EXPECT_EQ(order[2].l, 0);
}

TEST_F(DeckTest, AnUnopenableNextFileEndsTheTrackAndKeepsItsLength)
{
    list->AddItem(g_files->Path("a.wav"), -1.0f, "a");
    list->AddItem(g_files->Path("broken.wav"), 123.0f, "broken");
    // The first file ends before the ring is primed: no prefill comes.
    LoadAndStartPlatter(false);
    WaitForChain();
    PlayOutChain("a");
    EXPECT_EQ(list->GetLoadedIndex(), 1);
    EXPECT_EQ(list->GetItemLength(1), 123.0f);
    // The first slot the source had nothing for ends the track.
    Pump([&] { return !deck->IsReaderRunning(); }, 2000ms);
    deck->blockTags[3] = -1;
    deck->OnBlockPlayed(3 * kBlockBytes, 10 * kBlockBytes);
    EXPECT_TRUE(deck->IsEndReached());
    EXPECT_EQ(C().startStop.Caption(), "start");
    EXPECT_EQ(C().progress.Value(), 1.0);
    EXPECT_EQ(list->GetItemLength(1), 123.0f);
}

TEST_F(DeckTest, LoadingRefusesMissingAndUndecodableFiles)
{
    list->AddItem(g_files->Path("long.wav"), -1.0f, "long");
    list->AddItem(g_files->Path("broken.wav"), 50.0f, "broken");
    list->AddItem(g_files->Path("missing.wav"), 50.0f, "missing");
    LoadAndStartPlatter();
    EXPECT_NEAR(list->GetItemLength(0), 8.0f, 0.05f);
    // Next while the platter turns: the reader is stopped before the decoder
    // changes. A file that cannot be decoded leaves the deck as it was: the
    // platter turns on, the buttons stay, and the reader finds no data.
    const int enabled = EnabledMask();
    list->LoadNext();
    EXPECT_EQ(deck->LoadCurrentTrack(), 0);
    EXPECT_EQ(C().title.Caption(), "Unknown File Type");
    EXPECT_EQ(C().startStop.Caption(), "stop");
    EXPECT_EQ(EnabledMask(), enabled);
    EXPECT_EQ(list->GetItemLength(1), 50.0f);
    list->LoadNext();
    EXPECT_EQ(deck->LoadCurrentTrack(), -1);
    EXPECT_EQ(C().title.Caption(), "The file does not exist");
}

TEST_F(DeckTest, ProgressStepNeedsAPositiveLength)
{
    for (float length : {0.0f, -1.0f}) {
        list->Clear();
        list->AddItem(g_files->Path("long.wav"), length, "x");
        list->LoadFirst();
        list->SetCurrentLength(length);
        C().fastForward.SetValue(true);
        C().progress.SetValue(0.25);
        deck->StepTrackProgress();
        EXPECT_EQ(C().progress.Value(), 0.25) << length;
        C().fastForward.SetValue(false);
    }
}

TEST_F(DeckTest, AMouseUpAlwaysEndsThePlatterTouch)
{
    g_deckPlaying[0].store(1);
    C().knob3D.UserMouseDown(1, 0, 0, 0);
    ASSERT_TRUE(deck->Turntable().IsTouched());
    g_deckPlaying[0].store(0);  // the needle went up meanwhile
    C().knob3D.UserMouseUp(1, 0, 0, 0);
    EXPECT_FALSE(deck->Turntable().IsTouched());
}

TEST_F(DeckTest, StaleReadersNeverPrefeedAndStopsNeverHang)
{
    list->AddItem(g_files->Path("long.wav"), -1.0f, "long");
    list->LoadFirst();
    ASSERT_EQ(deck->LoadCurrentTrack(), 0);
    // Stop right after start, many times over.
    for (int i = 0; i < 20; ++i) {
        deck->PressStartStopButton();
        deck->PressStartStopButton();
        ASSERT_FALSE(deck->IsReaderRunning());
    }
    // A primed notice from a reader that has been stopped is ignored.
    const int stale = deck->ReaderGeneration();
    deck->PressStartStopButton();
    const int live = deck->ReaderGeneration();
    ASSERT_GT(live, stale);
    mixer.log.clear();
    deck->OnMessage(WM_APP_READER_PRIMED, static_cast<platform::WPARAM>(stale), 0);
    EXPECT_EQ(mixer.Count(WM_APP_PREFILL), 0);
    EXPECT_EQ(mixer.Count(WM_APP_DECK_RECONFIGURED), 0);
    ASSERT_TRUE(Pump([&] { return mixer.Count(WM_APP_PREFILL) == 1; }));

    // Commands arriving while a stop waits for its reader: a nested start is
    // not taken, a play list load is deferred until the stop is done.
    deck->PressNeedleButton();
    extra = [&](platform::UINT msg) {
        if (msg == WM_APP_NEEDLE_LIFTED) {
            deck->StartReaderThread();
            deck->PressStartStopButton();
            deck->OnMessage(WM_APP_LOAD_SELECTED, 0, 0);
        }
    };
    deck->PressStartStopButton();
    extra = nullptr;
    EXPECT_EQ(C().startStop.Caption(), "start");
    // The stop retires the reader's generation; the nested start made none.
    const int afterStop = deck->ReaderGeneration();
    EXPECT_EQ(afterStop, live + 1);
    EXPECT_FALSE(deck->IsReaderRunning());
    // The deferred load runs afterwards and starts the platter with one reader.
    ASSERT_TRUE(Pump([&] { return deck->IsReaderRunning(); }));
    EXPECT_GT(deck->ReaderGeneration(), afterStop);
    EXPECT_EQ(C().startStop.Caption(), "stop");
}

// The prefetch thread: a start right after a stop, while the stopped thread
// still waits in its last send, must leave one running thread, not none; and
// the deck's shutdown ends it before the wake event and the windows it
// reports to go.
TEST_F(DeckTest, PrefetchRestartsAfterAStopAndEndsWithTheShutdown)
{
    deck->StartPrefetchThread();
    ASSERT_TRUE(deck->IsPrefetchRunning());
    ASSERT_TRUE(ReverseRingWakeEvent[0]);
    // Not pumped: its first block-done send stays pending.
    ReverseRingWakeEvent[0]->Set();
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (platform::PendingSendCount() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    ASSERT_GT(platform::PendingSendCount(), 0u);

    deck->StopPrefetchThread();
    deck->StartPrefetchThread();
    Pump([] { return false; }, 200ms);
    EXPECT_TRUE(deck->IsPrefetchRunning());
    EXPECT_EQ(g_prefetchRunFlag[0].load(), 1);

    deck->Shutdown();
    EXPECT_FALSE(deck->IsPrefetchRunning());
    EXPECT_EQ(g_prefetchRunFlag[0].load(), 0);
}

TEST_F(DeckTest, ReaderThrottlePausesABusyReaderWhileSilentAndResumesIt)
{
    list->AddItem(g_files->Path("long.wav"), -1.0f, "long");
    LoadAndStartPlatter();
    ASSERT_TRUE(deck->IsReaderRunning());
    // While the deck plays the tick does nothing at all.
    g_deckPlaying[0].store(1);
    g_readerBusyMark[0].store(0);
    deck->OnTimer(DeckTimer::kReaderThrottle);
    EXPECT_EQ(g_readerBusyMark[0].load(), 0);
    g_deckPlaying[0].store(0);
    // A reader that has not gone back to waiting since the last tick pauses.
    g_readerBusyMark[0].store(1);
    g_readerWaiting[0].store(0);
    deck->OnTimer(DeckTimer::kReaderThrottle);
    EXPECT_TRUE(deck->IsReaderSuspended());
    EXPECT_TRUE(C().readErrorLight.Value());
    // A second tick while paused changes nothing; the resume tick ends the pause.
    deck->OnTimer(DeckTimer::kReaderThrottle);
    EXPECT_TRUE(deck->IsReaderSuspended());
    deck->OnTimer(DeckTimer::kReaderResume);
    EXPECT_FALSE(deck->IsReaderSuspended());
    EXPECT_FALSE(C().readErrorLight.Value());
    // A reader that waits is left alone.
    g_readerWaiting[0].store(1);
    g_readerBusyMark[0].store(1);
    deck->OnTimer(DeckTimer::kReaderThrottle);
    EXPECT_FALSE(deck->IsReaderSuspended());
    EXPECT_FALSE(C().readErrorLight.Value());
}

TEST(DeckInfo, PositionsFlagsAndOneTickerPerStart)
{
    MessageRecorder mixer;
    g_hMainMixer = mixer.Handle();
    g_eqLatencySetting[1].store(10);
    CDaxDeckInfo info;
    info.SetUpWindow(nullptr, 1);
    EXPECT_EQ(info.Caption(), "Deck B Info");
    struct Case { int read, write, distance; bool low; };
    for (const Case& c : {Case{0, 8, 8, true}, Case{0, 9, 9, false}, Case{100, 5, 25, false},
                          Case{50, 50, 0, true}}) {
        info.SetForwardPositions(c.read, c.write);
        EXPECT_EQ(info.GetDistance(), c.distance);
        EXPECT_EQ(info.IsOutputBufferLow(), c.low) << c.read << " " << c.write;
        EXPECT_EQ(g_readAheadBlocks[1].load(), c.distance);
    }
    platform::Interlocked flags[CDaxDeckInfo::kForwardSlots]{};
    for (int i = 0; i < 128; ++i)
        flags[i].store(1);
    info.SetForwardRingLeds(flags);
    EXPECT_FALSE(info.IsDiscBufferLow());
    flags[127].store(0);
    info.SetForwardRingLeds(flags);
    EXPECT_TRUE(info.IsDiscBufferLow());

    // The light strip is updated by difference and only with the meters on.
    auto& c = info.GetControls();
    std::vector<int> changed;
    c.forwardLeds.LightsChanged.Connect([&](const std::vector<int>& v) { changed = v; });
    info.UpdateForwardRingDisplay();
    EXPECT_TRUE(changed.empty());
    c.meters.SetValue(true);
    info.UpdateForwardRingDisplay();
    EXPECT_EQ(changed.size(), 127u);
    flags[0].store(0);
    info.SetForwardRingLeds(flags);
    info.UpdateForwardRingDisplay();
    EXPECT_EQ(changed, std::vector<int>{0});

    // A quick off and on leaves exactly one ticker.
    c.meters.SetValue(false);
    c.meters.SetValue(true);
    EXPECT_TRUE(info.IsTickerRunning());
    mixer.log.clear();
    // One ticker ticks 4 or 5 times in 4.5 s (one more may come from the
    // stopped ticker's last send); two tickers would tick at least 8 times.
    platform::PumpUntil([] { return false; }, 4500ms);
    EXPECT_GE(mixer.Count(WM_APP_DECK_INFO_TICK), 3);
    EXPECT_LE(mixer.Count(WM_APP_DECK_INFO_TICK), 6) << mixer.Count(WM_APP_DECK_INFO_TICK);
    c.meters.SetValue(false);
    EXPECT_EQ(c.forwardFilled.Value(), 0.0);
    info.StopTicker();
    EXPECT_FALSE(info.IsTickerRunning());
    g_hMainMixer = nullptr;
}

// A reader that outlives its stop's bound: here it is held in its first
// block-done send by a window of the test that stands in for the deck's
// handle, and that handler stops and starts the deck meanwhile. No start may
// make a second reader while the held one runs, also a start clicked during
// the join that follows the stop (served by the join's own pump); once the
// held reader has ended a start works again.
TEST_F(DeckTest, AReaderOutlivingItsStopBlocksEveryStartUntilItHasEnded)
{
    struct Bound {
        Bound() { CDaxDeck::SetReaderStopBound(300ms); }
        ~Bound() { CDaxDeck::SetReaderStopBound(CDaxDeck::kDefaultReaderStopBound); }
    } bound;
    list->AddItem(g_files->Path("long.wav"), -1.0f, "long");
    list->LoadFirst();
    ASSERT_EQ(deck->LoadCurrentTrack(), 0);

    constexpr platform::UINT kClick = 0x8000 + 5;
    platform::HWND relayHandle = nullptr;
    bool held = false;
    int stoppedGeneration = -1;
    int waitsAtClick = -1;
    bool startedWhileHeld = false;
    bool startedDuringJoin = false;
    TestWindow relay([&](platform::UINT msg, platform::WPARAM w, platform::LPARAM l) -> platform::LRESULT {
        if (msg == kClick) {
            // Served first by the stop's own wait; the click is meant for the join's.
            if (deck->ReaderGeneration() == stoppedGeneration) {
                platform::PostMessage(relayHandle, kClick, 0, 0);
                return 0;
            }
            waitsAtClick = platform::OwnedThread::WaitsInProgress();
            deck->StartReaderThread();
            startedDuringJoin = deck->IsReaderRunning();
            deck->StopReaderThread();
            return 0;
        }
        if (msg == WM_APP_READER_BLOCK_DONE && !held) {
            held = true;
            stoppedGeneration = deck->ReaderGeneration();
            platform::PostMessage(relayHandle, kClick, 0, 0);
            deck->StopReaderThread();
            EXPECT_FALSE(deck->IsReaderRunning());
            deck->StartReaderThread();
            startedWhileHeld = deck->IsReaderRunning();
            return 0;
        }
        return deck->OnMessage(msg, w, l);
    });
    relayHandle = relay.Handle();
    g_hDeck[0] = relay.Handle();
    deck->StartReaderThread();
    ASSERT_TRUE(Pump([&] { return held; }));
    g_hDeck[0] = deck->Handle();

    EXPECT_FALSE(startedWhileHeld);
    EXPECT_GT(waitsAtClick, 0) << "the click did not come inside the join's wait";
    EXPECT_FALSE(startedDuringJoin);
    EXPECT_FALSE(deck->IsReaderRunning());
    // Released, the held reader ends; then one start makes one reader.
    ASSERT_TRUE(Pump([&] {
        deck->StartReaderThread();
        return deck->IsReaderRunning();
    }));
    EXPECT_EQ(g_readerRunFlag[0].load(), 1);
}

} // namespace
