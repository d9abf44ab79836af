// Numbered window timers, on the manual test clock and on the real one.

#include "platform/window/manual_timer_clock.h"
#include "platform/window/window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::UINT;

namespace {

class Ticker : public platform::MessageTarget {
public:
    void OnTimer(UINT id) override
    {
        onUiThread = onUiThread && platform::IsUiThread();
        ticks.push_back(id);
        if (onTick)
            onTick(id);
    }
    int Count(UINT id) const { return static_cast<int>(std::count(ticks.begin(), ticks.end(), id)); }
    std::vector<UINT> ticks;
    std::function<void(UINT)> onTick;
    std::atomic<bool> onUiThread{true};
};

TEST(WindowTimers, TicksCoalesceAndKeepTheirPhase)
{
    platform::ManualTimerClock clock;
    Ticker w;
    ASSERT_TRUE(w.SetTimer(1, 100));
    clock.Advance(99ms);
    EXPECT_EQ(w.Count(1), 0);
    clock.Advance(1ms);
    EXPECT_EQ(w.Count(1), 1);
    // A long stall gives one tick, not ten.
    clock.Advance(1000ms);
    EXPECT_EQ(w.Count(1), 2);
    // The next tick stays on the timer's own beat (t = 1200).
    clock.Advance(99ms);
    EXPECT_EQ(w.Count(1), 2);
    clock.Advance(1ms);
    EXPECT_EQ(w.Count(1), 3);
    // Pumping does not tick while the clock stands still.
    platform::PumpMessages();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Count(1), 3);
    EXPECT_TRUE(w.onUiThread);
}

TEST(WindowTimers, SettingAgainRestartsTheIntervalAndReplacesThePeriod)
{
    platform::ManualTimerClock clock;
    Ticker w;
    ASSERT_TRUE(w.SetTimer(3, 100));
    clock.Advance(60ms);
    ASSERT_TRUE(w.SetTimer(3, 100));  // restarts: next tick at 160, not 100
    clock.Advance(60ms);
    EXPECT_EQ(w.Count(3), 0);
    clock.Advance(40ms);
    EXPECT_EQ(w.Count(3), 1);
    ASSERT_TRUE(w.SetTimer(3, 30));  // one timer 3, now every 30 ms
    for (int i = 0; i < 10; ++i)
        clock.Advance(10ms);
    EXPECT_EQ(w.Count(3), 4);
}

TEST(WindowTimers, KillStopsOnlyThatTimerAndDeadWindowsTickNoMore)
{
    platform::ManualTimerClock clock;
    Ticker a;
    auto b = std::make_unique<Ticker>();
    ASSERT_TRUE(a.SetTimer(1, 50));
    ASSERT_TRUE(a.SetTimer(2, 50));
    ASSERT_TRUE(b->SetTimer(1, 50));
    clock.Advance(50ms);
    EXPECT_EQ(a.ticks, (std::vector<UINT>{1, 2}));
    EXPECT_EQ(b->Count(1), 1);
    EXPECT_TRUE(a.KillTimer(1));
    EXPECT_FALSE(a.KillTimer(1));
    EXPECT_FALSE(a.KillTimer(9));
    b.reset();
    clock.Advance(50ms);
    clock.Advance(50ms);
    EXPECT_EQ(a.ticks, (std::vector<UINT>{1, 2, 2, 2}));
}

TEST(WindowTimers, HandlersMayKillSetOrDestroyDuringATick)
{
    platform::ManualTimerClock clock;
    Ticker a;
    auto b = std::make_unique<Ticker>();
    // a's tick kills itself and destroys b, whose timer is due in the same scan.
    a.onTick = [&](UINT id) {
        a.KillTimer(id);
        a.SetTimer(7, 20);
        b.reset();
    };
    ASSERT_TRUE(a.SetTimer(1, 10));
    ASSERT_TRUE(b->SetTimer(1, 10));
    clock.Advance(10ms);
    EXPECT_EQ(a.ticks, (std::vector<UINT>{1}));
    EXPECT_EQ(b, nullptr);
    a.onTick = nullptr;
    clock.Advance(20ms);
    EXPECT_EQ(a.ticks, (std::vector<UINT>{1, 7}));
}

// The real clock drives timers through the Qt loop and through PumpUntil,
// also for a timer set from another thread.
TEST(WindowTimers, RealClockTicksThroughTheEventLoopAndPumps)
{
    Ticker w;
    std::thread([&] { ASSERT_TRUE(w.SetTimer(4, 10)); }).join();
    ASSERT_TRUE(platform::PumpUntil([&] { return w.Count(4) >= 3; }, 10s));
    QEventLoop loop;
    w.onTick = [&](UINT) {
        if (w.Count(4) >= 6)
            loop.quit();
    };
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(w.Count(4), 6);
    EXPECT_TRUE(w.KillTimer(4));
    const int before = w.Count(4);
    platform::PumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(w.Count(4), before);
    EXPECT_TRUE(w.onUiThread);
}

} // namespace
