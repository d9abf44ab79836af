// Keys and pacing:
// - a key press on a window to the control's value-changed (forwarded press,
//   '3'/'1' moving deck A's track position), and a held key to the control's
//   value-changed (the poll thread's 30 ms pass moving the cross fader);
// - the keyboard poll's own work per 30 ms pass (reading the key table);
// - the graphs-and-meters thread's pacing with both decks playing: the main
//   mixer's real refill handler runs at the block rate on offline outputs and
//   sets the graphs event every fourth refill (nominal period two blocks,
//   53.3 ms); the spread of the intervals between the thread's updates.

#include "bench/offscreen_app.h"
#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "decks/deck.h"
#include "engine/mixer_engine.h"
#include "frame/keyboard.h"
#include "frame/root_dialog.h"
#include "frame/startup_threads.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/input/keyboard_state.h"
#include "platform/registry/registry.h"
#include "platform/sound/offline_sound_output.h"
#include "platform/system/platform_facts.h"
#include "platform/thread/owned_thread.h"
#include "platform/window/scripted_dialogs.h"
#include "tests/mixers/hub_fakes.h"
#include "tests/support/good_platform.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

QApplication& App()
{
    return OffscreenApp("keyboard_pacing_bench");
}

// Takes its samples by value because it sorts them, so the caller's list keeps its order. The
// prefix goes before each counter name: "jitter_" gives jitter_p50_ms.
void Percentiles(benchmark::State& state, std::vector<double> ms, const char* prefix)
{
    // An empty list adds no counters, since the indexing and back() below need at least one
    // sample.
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    // For an even count this is the upper of the two middle samples: 500 samples give index 250,
    // with no averaging.
    state.counters[std::string(prefix) + "p50_ms"] = ms[ms.size() / 2];
    // The index is cut down to a whole number and cannot pass the last sample: 500 samples give
    // 0.99 * 499 = 494.01, so index 494.
    state.counters[std::string(prefix) + "p99_ms"] = ms[static_cast<std::size_t>(0.99 * static_cast<double>(ms.size() - 1))];
    state.counters[std::string(prefix) + "max_ms"] = ms.back();
}

// A started root dialog with every window, on the offscreen platform.
struct Program {
    // Declared first and so destroyed last: the folder on disk outlives the dialog that uses the
    // registry kept in it.
    QTemporaryDir folder;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<CTenvoDlg> dialog;
    Program()
    {
        // The application has to exist before the dialog creates any widget. The registry folder
        // and platform facts are also in place before the dialog is constructed.
        App();
        platform::SetRegistryFolder(folder.path().toStdString());
        platform::InjectPlatformFacts(GoodPlatformFacts());
        CTenvoDlg::SetStageSleep(1ms);
        dialog = std::make_unique<CTenvoDlg>();
        dialog->OnInitDialog();
        QApplication::setActiveWindow(dialog->MainMixer()->View());
    }
    ~Program()
    {
        // The dialog goes first, while the injected facts and the temporary registry folder still
        // apply. Only then are both put back for the next benchmark.
        dialog.reset();
        platform::InjectPlatformFacts(std::nullopt);
        platform::SetRegistryFolder("");
    }
};

void BM_KeyPressToValueChanged(benchmark::State& state)
{
    Program program;
    QWidget* view = program.dialog->MainMixer()->View();
    CNiSlide& progress = program.dialog->Deck(0)->GetControls().progress;
    // The clock's zero time point means "no change yet"; both the callback and the wait below rely
    // on it.
    Clock::time_point changed{};
    progress.ValueChanged.Connect([&](int, double) { changed = Clock::now(); });
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        const int key = (n++ % 2) ? Qt::Key_1 : Qt::Key_3;
        // Cleared before the press is sent, because the value may change inside sendEvent. The
        // wait then finds its condition already true.
        changed = {};
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        platform::PumpUntil([&] { return changed != Clock::time_point{}; }, 1s);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
        // Ends at the time stamped in the callback, not when PumpUntil returns, so the pump's own
        // delay in noticing the change is left out.
        const double elapsed = std::chrono::duration<double, std::milli>(changed - start).count();
        ms.push_back(elapsed);
        // The library expects seconds here, so 2.5 ms is passed as 0.0025.
        state.SetIterationTime(elapsed / 1000.0);
        // Serves what the press and release left queued, outside the measured time, so it does not
        // run into the next sample.
        platform::PumpMessages();
    }
    Percentiles(state, ms, "");
}
// Manual time makes the reported time the one given to SetIterationTime; the key release and the
// final pumping are not in it.
BENCHMARK(BM_KeyPressToValueChanged)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Sets the key in the shared key table and sends no key event, so each sample includes the wait
// for the poll's next pass. The pause at the end of an iteration runs from 40 to 69 ms: 47 after
// the first sample, 54 after the second. It outlasts a 30 ms pass and shifts the start against the
// poll.
void BM_HeldKeyToValueChanged(benchmark::State& state)
{
    Program program;
    CNiSlide& fader = program.dialog->MainMixer()->crossFader;
    Clock::time_point changed{};
    fader.ValueChanged.Connect([&](int, double) { changed = Clock::now(); });
    std::vector<double> ms;
    for (auto _ : state) {
        // Back to the start before the marker is cleared, so that a change raised by this call
        // itself is not taken for the key's.
        fader.SetValue(-1.0);
        changed = {};
        const auto start = Clock::now();
        platform::KeyboardState::Instance().SetKey(0x31, true);  // N
        platform::PumpUntil([&] { return changed != Clock::time_point{}; }, 1s);
        platform::KeyboardState::Instance().SetKey(0x31, false);
        const double elapsed = std::chrono::duration<double, std::milli>(changed - start).count();
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
        // Let the next pass find the key up (a random phase against the poll).
        platform::PumpUntil([] { return false; }, std::chrono::milliseconds(40 + (ms.size() * 7) % 30));
    }
    Percentiles(state, ms, "");
}
BENCHMARK(BM_HeldKeyToValueChanged)->Iterations(150)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PollPassKeyRead(benchmark::State& state)
{
    App();
    platform::MessageTarget window;
    QWidget widget;
    widget.show();
    QApplication::setActiveWindow(&widget);
    platform::KeyboardState::Instance().RegisterWindow(window.Handle(), &widget);
    CDaxKeyboard keyboard;
    keyboard.Open(window.Handle());
    const int held = static_cast<int>(state.range(0));
    // The argument says how many of these codes are held, so it must not exceed three.
    const int codes[] = {0x13, 0x31, 0x1E};
    for (int i = 0; i < held; ++i)
        platform::KeyboardState::Instance().SetKey(codes[i], true);
    int count = 0;
    // Timed separately from the library, because the share of the tick is worked out from the time
    // per pass after the loop.
    const auto start = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(keyboard.GetHeldKeys(count));
        benchmark::DoNotOptimize(count);
    }
    const double perPass = std::chrono::duration<double>(Clock::now() - start).count() /
                           static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    // Checks the last pass: a read that missed the held keys would otherwise report a time for the
    // wrong work.
    if (count != held)
        state.SkipWithError("held keys not read");
    // The key table is one shared instance, so keys left down here would still be held in later
    // benchmarks.
    platform::KeyboardState::Instance().Clear();
    platform::KeyboardState::Instance().UnregisterWindow(window.Handle());
    // Share of the 30 ms tick, in millionths.
    state.counters["of_30ms_tick_ppm"] = perPass / 0.030 * 1e6;
}
BENCHMARK(BM_PollPassKeyRead)->Arg(0)->Arg(3);

// Records when the graphs thread's updates arrive.
class UpdateClock : public platform::MessageTarget {
public:
    // Stamps the time when the message is handled, so any wait in the queue counts towards the
    // interval. Other messages are dropped.
    platform::LRESULT OnMessage(platform::UINT msg, platform::WPARAM, platform::LPARAM) override
    {
        if (msg == WM_APP_UPDATE_GRAPHS_AND_METERS)
            times.push_back(Clock::now());
        return 0;
    }
    std::vector<Clock::time_point> times;
};

void BM_GraphsPacingBothDecksPlaying(benchmark::State& state)
{
    App();
    constexpr auto kBlock = std::chrono::microseconds(26667);
    // Each block period sends two refills, one per deck, so every fourth refill falls two periods
    // apart: 53.334 ms.
    constexpr double kNominalMs = 2 * 26.667;
    auto mainOut = platform::OfflineSoundOutput::Create("PacingMain");
    auto phonesOut = platform::OfflineSoundOutput::Create("PacingPhones");
    // Declared before the mixer that is given their addresses, so they are destroyed after it.
    RepeatingToneDeck decks[2] = {RepeatingToneDeck(440.0), RepeatingToneDeck(440.0)};
    CDaxHeadphonesMixer phones;
    CDaxMainMixer mixer;
    phones.SetUpWindow(mixer.Handle());
    mixer.Init(nullptr, nullptr, &phones);
    mixer.SetDeckForTest(0, &decks[0]);
    mixer.SetDeckForTest(1, &decks[1]);
    mixer.MainEngine()->Init(mainOut->Id(), "PacingMain", false);
    phones.SelectDevice(nullptr, "PacingPhones");
    phones.Engine()->Init(phonesOut->Id(), "PacingPhones", false);
    for (int d = 0; d < 2; ++d) {
        mixer.OnMessage(WM_APP_DECK_RECONFIGURED, d, 44100);
        mixer.OnMessage(WM_APP_DECK_PLAY, d, 1);
        g_deckPlaying[d] = 1;
    }
    // Created before the thread starts and before the first refill, as the refills set it to wake
    // the thread.
    g_updateGraphsAndMetersEvent = std::make_unique<platform::Event>(platform::Event::Reset::Auto, false);
    UpdateClock clock;
    // Points the thread's updates at the recorder instead of the mixer, so the mixer's handling of
    // them takes no time in this loop.
    g_hMainMixer = clock.Handle();
    platform::OwnedThread graphs(2000ms, &platform::PumpUntil);
    StartGraphsAndMetersThread(graphs);

    std::vector<double> deviation;
    for (auto _ : state) {
        clock.times.clear();
        auto next = Clock::now();
        const auto end = next + std::chrono::seconds(state.range(0));
        while (next < end) {
            // One block period: a refill per deck, the outputs play a block.
            mixer.OnMessage(WM_APP_REFILL, 0, 0);
            mixer.OnMessage(WM_APP_REFILL, 1, 0);
            mainOut->Advance(kBlockFrames);
            phonesOut->Advance(kBlockFrames);
            // Each deadline is counted from the previous deadline, not from now, so one late block
            // does not push back all later ones.
            next += kBlock;
            // Pumping also delivers the updates to the recorder. The limit is 26 + 5 = 31 ms,
            // longer than a block, so normally the deadline ends the wait.
            platform::PumpUntil([&] { return Clock::now() >= next; }, std::chrono::duration_cast<std::chrono::milliseconds>(kBlock) + 5ms);
        }
        // Starts at the second update, since an interval needs two; with fewer than two nothing is
        // added.
        for (std::size_t i = 1; i < clock.times.size(); ++i) {
            const double interval = std::chrono::duration<double, std::milli>(clock.times[i] - clock.times[i - 1]).count();
            // The sign is dropped: intervals of 50 ms and 56.668 ms both count as about 3.33 ms of
            // jitter.
            deviation.push_back(std::abs(interval - kNominalMs));
        }
    }
    // The thread is stopped before the window handle it posts to is cleared and before the
    // recorder is destroyed.
    graphs.Stop();
    g_deckPlaying[0] = g_deckPlaying[1] = 0;
    g_hMainMixer = nullptr;
    // There is one interval fewer than there are updates, hence the added one. This holds because
    // the benchmark is registered for a single iteration.
    state.counters["updates"] = static_cast<double>(deviation.size() + 1);
    state.counters["nominal_ms"] = kNominalMs;
    Percentiles(state, deviation, "jitter_");
}
// The argument is the run's length in seconds; ten seconds give about 187 intervals.
BENCHMARK(BM_GraphsPacingBothDecksPlaying)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
