// The interface thread slowed on purpose: every draw of deck A's graph holds
// it 60 ms, longer than two blocks. Refills are posted at the block rate as
// the notification waiter posts them, and the program's own graphs-and-meters
// and overload monitor threads run. The graph work is dropped (fewer draws
// than updates asked for) and every refill is still served well inside the
// blocks the output keeps queued ahead.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "frame/startup_threads.h"
#include "mixers/deck_link.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/thread/owned_thread.h"
#include "tests/mixers/two_deck_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRefills = 150;  // four seconds of blocks
constexpr auto kBlock = std::chrono::microseconds(1000000LL * kBlockFrames / 44100);

// The hub's view of deck A: when each refill was served; each moves the
// output on by one block.
class TimedLink : public CDaxDeckLink {
public:
    TimedLink(CDaxDeck* deck, RecordingOutput& output) : CDaxDeckLink(deck), m_output(output) {}
    void OnBlockPlayed(int play, int write) override
    {
        CDaxDeckLink::OnBlockPlayed(play, write);
        if (served.size() < kRefills)
            served.push_back(Clock::now());
        m_output.forwardPlay = static_cast<int>(served.size() % kOutputSlots) * 4704;
    }
    std::vector<Clock::time_point> served;

private:
    RecordingOutput& m_output;
};

TEST(GraphsOverload, SlowDrawingIsDroppedAndEveryRefillKeepsItsTime)
{
    TwoDeckMixer rig;
    rig.BuildMixer();
    CDaxMainMixer& mixer = rig.mixer;
    RecordingOutput& output = rig.output;
    auto& deck = rig.deck;
    TimedLink link(deck[0].get(), output);
    link.served.reserve(kRefills);
    mixer.SetDeckForTest(0, &link);
    deck[0]->Graphs().SetGraphType("Bars");
    deck[0]->Graphs().SetPlotBandCount(6);
    deck[0]->Graphs().SetBeatFindMode("Man");
    // The slow painter.
    deck[0]->GetControls().graphA.Plot(1).SetColor(CNiColor(30, 75, 0));
    static_cast<platform::Control&>(deck[0]->GetControls().graphA).Changed.Connect([](platform::ControlChange what) {
        if (what != platform::ControlChange::Data)
            return;
        const auto until = Clock::now() + 60ms;
        while (Clock::now() < until) {
        }
    });

    if (!g_updateGraphsAndMetersEvent)
        g_updateGraphsAndMetersEvent = std::make_unique<platform::Event>(platform::Event::Reset::Auto, true);
    if (!OverloadMonitorEvent)
        OverloadMonitorEvent = std::make_unique<platform::Event>(platform::Event::Reset::Auto);
    g_uiOverloaded = 0;
    g_pendingHeartbeats = 0;
    g_startupComplete = 1;
    g_deckPlaying[0] = 1;
    platform::OwnedThread graphs{2000ms, &platform::PumpUntil};
    platform::OwnedThread monitor{2000ms, &platform::PumpUntil};
    ASSERT_TRUE(StartGraphsAndMetersThread(graphs));
    ASSERT_TRUE(StartOverloadMonitorThread(monitor));

    // The waiter's posts, on the block clock.
    std::vector<Clock::time_point> posted(kRefills);
    std::atomic<int> postedCount{0};
    const platform::HWND target = mixer.Handle();
    std::thread poster([&] {
        const auto start = Clock::now();
        for (int i = 0; i < kRefills; ++i) {
            std::this_thread::sleep_until(start + i * kBlock);
            posted[static_cast<std::size_t>(i)] = Clock::now();
            postedCount.store(i + 1);
            platform::PostMessage(target, WM_APP_REFILL, 0, 0);
        }
    });
    platform::PumpUntil([&] { return link.served.size() >= static_cast<std::size_t>(kRefills); }, 20s);
    poster.join();

    g_graphsThreadRunFlag = 0;
    g_overloadMonitorRunFlag = 0;
    graphs.Stop();
    monitor.Stop();
    g_deckPlaying[0] = 0;
    g_startupComplete = 0;
    g_uiOverloaded = 0;

    ASSERT_EQ(link.served.size(), static_cast<std::size_t>(kRefills));
    Clock::duration worst{};
    for (int i = 0; i < kRefills; ++i)
        worst = std::max(worst, link.served[static_cast<std::size_t>(i)] - posted[static_cast<std::size_t>(i)]);
    const long draws = deck[0]->Graphs().DrawCount();
    std::printf("refills %d, longest wait %.1f ms; graph updates drawn %ld, dropped %ld\n", kRefills,
                std::chrono::duration<double, std::milli>(worst).count(), draws, mixer.GraphUpdatesDropped());
    // The output keeps 15 blocks queued at the default latency: 8 is well inside.
    EXPECT_LT(worst, 8 * kBlock);
    EXPECT_GT(mixer.GraphUpdatesDropped(), 0);
    EXPECT_LT(draws, kRefills / 3) << "the slow drawing was not held back";
    EXPECT_GT(draws, 0) << "nothing was drawn at all";

    mixer.SetDeckForTest(0, nullptr);
    mixer.SetMainOutputForTest(nullptr);
    for (auto& d : deck)
        d->Shutdown();
    g_hMainMixer = nullptr;
}

} // namespace
