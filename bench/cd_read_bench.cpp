// Sectors read per second from a BIN/CUE image, plain and with overlap
// correction, as a multiple of real time (1x = 75 sectors/s): straight from
// the CD stand-in, and through CDaxCDAudio::ReadBlock (two sectors a block,
// with its 1 ms pause between reads of one drive). max_block_ms is the
// slowest block; a block plays for 26.7 ms at 1x.

#include "engine/cd_audio.h"
#include "platform/cd/cd_device.h"
#include "tests/engine/cd_fixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// The image, in a folder removed again at exit.
struct Image {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable local array, and the
    // result points into it. Assigning to folder copies the name before the array goes out of
    // scope. Without a folder there is nothing to measure, hence the abort.
    Image()
    {
        char pattern[] = "/tmp/tenvo-cd-bench.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        folder = made;
        path = cdfixture::WriteDiscImage(folder, "disc", 1);
    }
    ~Image() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    std::string path;
};

// The image is written on the first call and shared by every benchmark in the run. The returned
// reference stays valid until the static is destroyed at exit, which also deletes the folder.
const std::string& ImagePath()
{
    static const Image image;
    return image.path;
}

// kIsRate makes the library divide by the elapsed time: 7500 sectors in 2 s show as 3750
// sectors_per_s and 50 x_realtime. The slowest block is a plain value, only converted from seconds
// to milliseconds.
void Report(benchmark::State& state, std::int64_t sectors, double maxBlockSeconds)
{
    state.counters["sectors_per_s"] = benchmark::Counter(static_cast<double>(sectors), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(sectors / 75.0, benchmark::Counter::kIsRate);
    state.counters["max_block_ms"] = maxBlockSeconds * 1000.0;
}

void BM_DeviceRead(benchmark::State& state, bool overlapCorrection)
{
    auto device = platform::OpenCdDevice(ImagePath());
    if (!device) {
        state.SkipWithError("image did not open");
        return;
    }
    std::uint8_t buffer[2 * platform::kCdSectorBytes];
    std::int32_t lsn = 0;
    std::int64_t sectors = 0;
    double slowest = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int got = device->ReadAudio(lsn, 2, buffer, sizeof buffer, overlapCorrection);
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Zero counts as a failure too, since lsn would otherwise never advance.
        if (got <= 0) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(buffer[0]);
        sectors += got;
        lsn += got;
        // Wraps before a two-sector read could reach past kDataStart.
        if (lsn + 2 > cdfixture::kDataStart)
            lsn = 0;
    }
    Report(state, sectors, slowest);
}

void BM_ReadBlock(benchmark::State& state, bool overlapCorrection)
{
    CDaxCDAudio::Backend backend;
    // The list holds the image alone, so drive 0 below is the image.
    backend.listDrives = [](int capacity) { return platform::ListCdDrives({ImagePath()}, capacity); };
    backend.openDevice = [](const std::string& device) { return platform::OpenCdDevice(device); };
    CDaxCDAudio audio(backend);
    audio.OpenDrive(0);
    audio.SetJitterCorrection(0, overlapCorrection ? 1 : 0);
    if (!audio.SetTrack(0, 1)) {
        state.SkipWithError("image did not open");
        return;
    }
    alignas(16) std::uint8_t block[4704];
    std::int64_t sectors = 0;
    std::int64_t blocks = 0;
    double slowest = 0.0;
    for (auto _ : state) {
        bool end = false;
        const auto start = std::chrono::steady_clock::now();
        if (audio.ReadBlock(0, 0, block, end) != 0) {
            state.SkipWithError("read failed");
            return;
        }
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(block[0]);
        sectors += 2;
        // Selects the track again one block before kDataStart sectors are used up; with 600
        // sectors, that would be after 299 blocks. The call falls outside the slowest-block timing
        // but still counts towards the rate.
        if (++blocks % (cdfixture::kDataStart / 2 - 1) == 0)
            audio.SetTrack(0, 1);
    }
    Report(state, sectors, slowest);
}

} // namespace

// Rates use wall-clock time, because time spent waiting between reads uses no processor time and
// would otherwise inflate them.
BENCHMARK_CAPTURE(BM_DeviceRead, plain, false)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_DeviceRead, overlap_correction, true)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_ReadBlock, plain, false)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_ReadBlock, overlap_correction, true)->UseRealTime()->MinTime(2.0);
