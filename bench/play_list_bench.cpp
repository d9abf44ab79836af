// Play list work at 10 000 entries: finding the loaded entry, the icons, a
// search that runs to the end, the total length and one view-fill tick
// (each should stay under 5 ms); inserting 1 000 folder files sorted into
// 10 000 entries; and one length probe per file for MP3, Ogg and WAV (the
// probe alone, not a decode).

#include "bench/offscreen_app.h"
#include "decks/play_list.h"
#include "decks/track_length.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kEntries = 10000;

QApplication& App()
{
    return OffscreenApp("play_list_bench");
}

// Number 1234 becomes "/music/artist 234/track 01234.mp3". The artist repeats every 500 entries
// but the track number does not, so each path is unique. The zero padding makes text order match
// number order within a folder.
std::string PathOf(int i)
{
    char path[64];
    std::snprintf(path, sizeof path, "/music/artist %03d/track %05d.mp3", i % 500, i);
    return path;
}

struct Filled {
    Filled()
    {
        App();
        // The paths name no real files, so the probe is replaced by one that fails at once, before
        // any entry is added.
        list.SetLengthProbe([](const std::string&, float&) { return false; });
        list.SetUpWindow(nullptr, 0);
        // Stops the timers after the window's set-up, so that a view-fill tick comes from the
        // benchmark's own call and not in the middle of another measurement.
        list.KillAllTimers();
        for (int i = 0; i < kEntries; ++i)
            list.AddItem(PathOf(i), static_cast<float>(i % 600), "");
        list.LoadItemAt(kEntries / 2);
        list.SetSelection(kEntries / 3);
    }
    CDaxPlayList list;
};

// Filled once, on first use, and then shared, so the 10 000 insertions are not repeated. Changes
// such as the selection or the search text carry over to the benchmarks that run later.
Filled& Lists()
{
    static Filled filled;
    return filled;
}

void BM_FindLoadedIndex(benchmark::State& state)
{
    CDaxPlayList& list = Lists().list;
    for (auto _ : state) {
        list.FindLoadedIndex();
        benchmark::DoNotOptimize(list.GetLoadedIndex());
    }
}
BENCHMARK(BM_FindLoadedIndex)->Unit(benchmark::kMillisecond);

void BM_RefreshIcons(benchmark::State& state)
{
    CDaxPlayList& list = Lists().list;
    for (auto _ : state)
        list.RefreshIcons();
}
BENCHMARK(BM_RefreshIcons)->Unit(benchmark::kMillisecond);

void BM_SearchWithoutMatch(benchmark::State& state)
{
    CDaxPlayList& list = Lists().list;
    list.GetControls().search.SetText("no such track");
    for (auto _ : state) {
        // Clears the selection on each pass, so every search sets out from the same state.
        list.SetSelection(-1);
        list.OnSearchMouseDown(1);
    }
}
BENCHMARK(BM_SearchWithoutMatch)->Unit(benchmark::kMillisecond);

void BM_TotalLength(benchmark::State& state)
{
    CDaxPlayList& list = Lists().list;
    for (auto _ : state)
        benchmark::DoNotOptimize(list.GetTotalLength());
}
BENCHMARK(BM_TotalLength)->Unit(benchmark::kMillisecond);

void BM_ViewFillTick(benchmark::State& state)
{
    CDaxPlayList& list = Lists().list;
    for (auto _ : state) {
        // The rebuild is kept out of the time. It is needed before each tick, or later ticks would
        // find the view already further filled.
        state.PauseTiming();
        list.RebuildView();
        state.ResumeTiming();
        list.OnTimer(CDaxPlayList::kViewFillTimer);
    }
    // Completes the fill that the last tick left under way, as the list is shared.
    list.FinishViewFill();
}
BENCHMARK(BM_ViewFillTick)->Unit(benchmark::kMillisecond);

void BM_InsertThousandSortedIntoTenThousand(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A new list for each iteration, built while the timing is paused; reusing one would make
        // it 1 000 entries longer each time.
        CDaxTrackList tracks;
        for (int i = 0; i < kEntries; ++i)
            tracks.Append(PathOf(i * 2), -1.0f, "", 0xFFFFFFFFu);
        state.ResumeTiming();
        // The existing entries have even numbers and these have odd ones (1, 21, up to 19981), so
        // no inserted path equals one already there.
        for (int i = 0; i < 1000; ++i)
            tracks.InsertSortedByPath(PathOf(i * 20 + 1), -1.0f, "", 0xFFFFFFFFu, 0);
        benchmark::DoNotOptimize(tracks.GetCount());
    }
}
BENCHMARK(BM_InsertThousandSortedIntoTenThousand)->Unit(benchmark::kMillisecond);

// Three-minute files, so that a probe that decoded the whole file would show.
std::string Fixture(const char* extension)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tenvo_play_list_bench";
    std::filesystem::create_directories(dir);
    const std::string wav = (dir / "tone.wav").string();
    // The files stay in the temporary folder, so later runs skip the slow generation.
    if (!std::filesystem::exists(wav)) {
        const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 180 sine 440 vol 0.3";
        // An empty path tells the caller that the tool failed or is not installed.
        if (std::system(make.c_str()) != 0)
            return std::string();
    }
    const std::string out = (dir / (std::string("tone.") + extension)).string();
    // For "wav" the output is the source file itself, so there is nothing to convert.
    if (std::string(extension) != "wav" && !std::filesystem::exists(out)) {
        const std::string make = "ffmpeg -nostdin -y -loglevel error -i '" + wav + "' '" + out + "'";
        if (std::system(make.c_str()) != 0)
            return std::string();
    }
    return out;
}

void BM_LengthProbe(benchmark::State& state, const char* extension)
{
    // Made before the timed loop, so generating or converting the file does not count.
    const std::string path = Fixture(extension);
    if (path.empty()) {
        state.SkipWithError("fixture could not be made (sox, ffmpeg)");
        return;
    }
    float seconds = 0.0f;
    for (auto _ : state) {
        if (!ProbeTrackLength(path, seconds)) {
            state.SkipWithError("probe failed");
            return;
        }
    }
    // Shows the probed length beside the time; it should be near the 180 seconds generated.
    state.counters["seconds"] = seconds;
}
BENCHMARK_CAPTURE(BM_LengthProbe, mp3, "mp3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LengthProbe, ogg, "ogg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LengthProbe, wav, "wav")->Unit(benchmark::kMillisecond);

} // namespace
