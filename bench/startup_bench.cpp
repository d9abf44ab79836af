// Start-up with stored settings to the first refill: the whole root dialog
// start-up (every window, the stored settings pass, both output devices
// opened from their stored names, both decks' default lists read), then deck
// A's first track started and its output advanced until the main mixer's
// first refill has fed it. Offline outputs stand in for the two devices, so
// the figure is the program's own time. Median and max over 20 runs.
//
// Also counts the settings file's writes of one start-up.

#include "bench/offscreen_app.h"
#include "core/deck_globals.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "decks/play_list.h"
#include "engine/block.h"
#include "frame/root_dialog.h"
#include "mixers/main_mixer.h"
#include "platform/registry/registry.h"
#include "platform/sound/offline_sound_output.h"
#include "platform/system/platform_facts.h"
#include "platform/window/scripted_dialogs.h"
#include "platform/window/window.h"
#include "tests/support/good_platform.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

QApplication& App()
{
    QApplication& app = OffscreenApp("startup_bench");
    // Windows the program keeps for the whole run would go after the
    // application's own state at static destruction: the process ends once
    // the figures are out.
    static const bool once = [] {
        std::atexit([] {
            std::fflush(nullptr);
            std::_Exit(0);
        });
        return true;
    }();
    (void)once;
    return app;
}

struct Stored {
    Stored()
    {
        App();
        platform::InjectPlatformFacts(GoodPlatformFacts());
        setenv("XDG_DATA_HOME", (folder.path() + "/data").toStdString().c_str(), 1);
        platform::SetRegistryFolder(folder.path().toStdString());
        track = folder.path().toStdString() + "/tone.wav";
        std::system(("sox -D -q -n -r 44100 -b 16 -c 2 '" + track + "' synth 5 sine 440 vol 0.3").c_str());
        CDaxSettings s;
        s.SetShowTipOfTheDay(false);
        s.SetSoundDeviceMain("BenchMain");
        s.SetSoundDevicePhones("BenchPhones");
        // One start stores every default; later starts read them.
        const long writesBefore = platform::RegistryFileWrites();
        CTenvoDlg dialog;
        dialog.OnInitDialog();
        firstStartWrites = platform::RegistryFileWrites() - writesBefore;
        for (int deck = 0; deck < 2; ++deck) {
            dialog.PlayList(deck)->Clear();
            dialog.PlayList(deck)->AddItem(track, 5.0f, "tone");
            dialog.PlayList(deck)->SaveDefaultList();
        }
        CTenvoDlg::SetStageSleep(std::chrono::milliseconds(0));
        dialog.Shutdown();
    }
    QTemporaryDir folder;
    std::string track;
    long firstStartWrites = 0;
    std::shared_ptr<platform::OfflineSoundOutput> mainOut = platform::OfflineSoundOutput::Create("BenchMain");
    std::shared_ptr<platform::OfflineSoundOutput> phonesOut = platform::OfflineSoundOutput::Create("BenchPhones");
    platform::ScriptedDialogs dialogs;
};

Stored& Store()
{
    // Lives to the end of the process: the outputs outlast every dialog.
    static Stored* stored = new Stored;
    return *stored;
}

void BM_StartupToFirstRefill(benchmark::State& state)
{
    Stored& stored = Store();
    CTenvoDlg::SetStageSleep(std::chrono::milliseconds(0));
    long writes = 0;
    for (auto _ : state) {
        const long writesBefore = platform::RegistryFileWrites();
        const auto start = std::chrono::steady_clock::now();
        auto dialog = std::make_unique<CTenvoDlg>();
        if (!dialog->OnInitDialog()) {
            state.SkipWithError("start-up failed");
            break;
        }
        CDaxDeck& deck = *dialog->Deck(0);
        // A file deck with its stored list's first track.
        g_deckSourceType[0].store(1);
        deck.PlayList()->LoadFirst();
        deck.LoadCurrentTrack();
        deck.PressStartStopButton();
        deck.PressNeedleButton();
        const int before = deck.forwardReadIndex;
        const bool fed = platform::PumpUntil([&] {
            stored.mainOut->Advance(kBlockFrames);
            return deck.forwardReadIndex != before;
        }, std::chrono::milliseconds(5000));
        const auto end = std::chrono::steady_clock::now();
        writes = platform::RegistryFileWrites() - writesBefore;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!fed) {
            state.SkipWithError("no refill fed deck A");
            break;
        }
        dialog->Shutdown();
        dialog.reset();
    }
    state.counters["file writes, first start"] = static_cast<double>(stored.firstStartWrites);
    state.counters["file writes, later start"] = static_cast<double>(writes);
}
BENCHMARK(BM_StartupToFirstRefill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

} // namespace
