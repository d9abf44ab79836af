// Blocks per second through CDaxAudioFile::ReadBlock for each file type, next
// to the ffmpeg command decoding the same file to raw 16-bit PCM (the whole
// subprocess timed).

#include "core/deck_globals.h"
#include "engine/audio_file.h"
#include "tests/engine/media_fixtures.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

constexpr int kSeconds = 30;

struct Files {
    fixtures::TempDir dir;
    std::map<std::string, std::string> paths;
    std::map<std::string, long> blocks;

    Files()
    {
        const std::string wav = dir / "tone.wav";
        fixtures::WriteWav(wav, 44100, 2, 16, 44100LL * kSeconds,
                           [](std::int64_t i, int c) { return fixtures::Tone(i, c, 44100); });
        paths["wav"] = wav;
        const std::pair<const char*, const char*> encoded[] = {
            {"mp3", "-c:a libmp3lame -b:a 192k"},
            {"ogg", "-c:a libvorbis -q:a 5"},
            {"wma", "-c:a wmav2 -b:a 128k"},
        };
        for (const auto& [ext, options] : encoded) {
            const std::string path = dir / (std::string("tone.") + ext);
            fixtures::Convert(wav, options, path);
            paths[ext] = path;
        }
    }
};

Files& TheFiles()
{
    static Files files;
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

} // namespace

BENCHMARK_CAPTURE(BM_ReadBlock, wav, "wav")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegCommand, wav, "wav")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBlock, mp3, "mp3")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegCommand, mp3, "mp3")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBlock, ogg, "ogg")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegCommand, ogg, "ogg")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBlock, wma, "wma")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegCommand, wma, "wma")->UseRealTime()->Unit(benchmark::kMillisecond);
