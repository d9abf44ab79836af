// Blocks per second through CDaxAudioFile::ReadBlock for each file type, next
// to the ffmpeg command decoding the same file to raw 16-bit PCM (the whole
// subprocess timed).
//
// Open times of a 5-minute file of each type with the open's bounds (probe
// size, analyse duration, time budget) and, as the baseline, without them
// (FFmpeg's defaults, as before the bounds). BM_OpenCorpusWorst opens every
// file of the fuzz corpus (TENVO_FUZZ_CORPUS, by default the one scripts/fuzz
// grows) and reports the longest open.

#include "core/deck_globals.h"
#include "engine/audio_file.h"
#include "platform/media/media_reader.h"
#include "tests/engine/media_fixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kSeconds = 30;

using Encoding = std::pair<const char*, const char*>;

// A stereo tone of `seconds` as WAV and in each encoding (extension, ffmpeg
// options), named stem.EXT in a folder of its own.
struct ToneFiles {
    fixtures::TempDir dir;
    std::map<std::string, std::string> paths;

    ToneFiles(const std::string& stem, long long seconds, std::initializer_list<Encoding> encoded)
    {
        const std::string wav = dir / (stem + ".wav");
        fixtures::WriteWav(wav, 44100, 2, 16, 44100LL * seconds,
                           [](std::int64_t i, int c) { return fixtures::Tone(i, c, 44100); });
        paths["wav"] = wav;
        for (const auto& [ext, options] : encoded) {
            const std::string path = dir / (stem + "." + ext);
            fixtures::Convert(wav, options, path);
            paths[ext] = path;
        }
    }
};

ToneFiles& TheFiles()
{
    static ToneFiles files("tone", kSeconds,
                           {{"mp3", "-c:a libmp3lame -b:a 192k"}, {"ogg", "-c:a libvorbis -q:a 5"}, {"wma", "-c:a wmav2 -b:a 128k"}});
    return files;
}

void BM_ReadBlock(benchmark::State& state, const char* type)
{
    const std::string path = TheFiles().paths[type];
    CDaxAudioFile file;
    std::int16_t block[kBlockStereoSamples];
    long total = 0;
    for (auto _ : state) {
        if (!file.Open(path, true)) {
            state.SkipWithError("cannot open");
            return;
        }
        for (;;) {
            std::int32_t bytes = 0;
            bool end = false;
            // Deck B has no window: the end of the source closes the file.
            if (file.ReadBlock(1, block, bytes, end) != 0)
                break;
            ++total;
            benchmark::DoNotOptimize(block);
            if (end)
                break;
        }
    }
    state.counters["blocks_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

void BM_FfmpegCommand(benchmark::State& state, const char* type)
{
    const std::string path = TheFiles().paths[type];
    // Block count of the decoded file, for the same unit.
    long blocks = 0;
    {
        CDaxAudioFile file;
        file.Open(path, true);
        std::int16_t block[kBlockStereoSamples];
        std::int32_t bytes = 0;
        bool end = false;
        while (file.ReadBlock(1, block, bytes, end) == 0 && !end)
            ++blocks;
        ++blocks;
    }
    const std::string command = "ffmpeg -nostdin -loglevel error -i '" + path +
                                "' -f s16le -acodec pcm_s16le -y /dev/null";
    long total = 0;
    for (auto _ : state) {
        if (!fixtures::Run(command)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        total += blocks;
    }
    state.counters["blocks_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

ToneFiles& TheLongFiles()
{
    static ToneFiles files("long", 300, {{"mp3", "-c:a libmp3lame -b:a 192k"}, {"ogg", "-c:a libvorbis -q:a 5"}, {"flac", "-c:a flac"}});
    return files;
}

// bounded: the open's bounds as the decoder uses them; else FFmpeg's own
// defaults and no time limit, as the open was before.
void BM_Open(benchmark::State& state, const char* type, bool bounded)
{
    const std::string path = TheLongFiles().paths[type];
    const platform::MediaOpenBounds bounds = bounded ? platform::MediaOpenBounds{} : platform::MediaOpenBounds{0, 0, 0};
    platform::MediaReader reader;
    for (auto _ : state) {
        if (!reader.Open(path, bounds)) {
            state.SkipWithError("cannot open");
            return;
        }
        reader.Close();
    }
}

void BM_OpenCorpusWorst(benchmark::State& state)
{
    const char* given = std::getenv("TENVO_FUZZ_CORPUS");
    const std::filesystem::path corpus = given ? given : TENVO_SOURCE_DIR "/build-fuzz/corpus/audio_file";
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(corpus, error))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    if (files.empty()) {
        state.SkipWithError("no fuzz corpus: run scripts/fuzz first");
        return;
    }
    double worst = 0;
    std::string worstFile;
    long opened = 0;
    for (auto _ : state) {
        for (const std::string& f : files) {
            CDaxAudioFile file;
            const auto start = std::chrono::steady_clock::now();
            opened += file.Open(f, true);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (ms > worst) {
                worst = ms;
                worstFile = f;
            }
        }
    }
    state.counters["files"] = double(files.size());
    state.counters["opened_per_pass"] = double(opened) / double(state.iterations());
    state.counters["worst_open_ms"] = worst;
    state.SetLabel(std::filesystem::path(worstFile).filename().string());
}

} // namespace

BENCHMARK_CAPTURE(BM_Open, wav_baseline, "wav", false)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Open, wav_bounded, "wav", true)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Open, mp3_baseline, "mp3", false)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Open, mp3_bounded, "mp3", true)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Open, ogg_baseline, "ogg", false)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Open, ogg_bounded, "ogg", true)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Open, flac_baseline, "flac", false)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Open, flac_bounded, "flac", true)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCorpusWorst)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_CAPTURE(BM_ReadBlock, wav, "wav")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegCommand, wav, "wav")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBlock, mp3, "mp3")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegCommand, mp3, "mp3")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBlock, ogg, "ogg")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegCommand, ogg, "ogg")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBlock, wma, "wma")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegCommand, wma, "wma")->UseRealTime()->Unit(benchmark::kMillisecond);
