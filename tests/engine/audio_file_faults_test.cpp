// Hostile and damaged files through CDaxAudioFile: damaged frames are skipped,
// the open is bounded in time, forged durations and rates are not believed.

#include "engine/audio_file.h"

#include "platform/window/scripted_dialogs.h"
#include "tests/engine/media_fixtures.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

void Store(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::size_t Find(const Bytes& bytes, const std::string& what, std::size_t from = 0)
{
    const auto at = std::search(bytes.begin() + std::ptrdiff_t(from), bytes.end(), what.begin(), what.end(),
                                [](std::uint8_t a, char b) { return a == std::uint8_t(b); });
    return at == bytes.end() ? std::string::npos : std::size_t(at - bytes.begin());
}

void PutLE(Bytes& b, std::size_t at, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}

void PutBE(Bytes& b, std::size_t at, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b[at + i] = std::uint8_t(v >> (8 * (n - 1 - i)));
}

// The checksum of an Ogg page (CRC-32, polynomial 0x04c11db7, unreflected).
std::uint32_t OggCrc(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= std::uint32_t(p[i]) << 24;
        for (int k = 0; k < 8; ++k)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Sets the granule position of the file's last Ogg page, checksum mended.
void ForgeLastOggGranule(Bytes& b, std::uint64_t granule)
{
    std::size_t last = std::string::npos;
    for (std::size_t at = Find(b, "OggS"); at != std::string::npos; at = Find(b, "OggS", at + 1))
        last = at;
    ASSERT_NE(last, std::string::npos);
    const std::size_t segments = b[last + 26];
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i)
        size += b[last + 27 + i];
    ASSERT_LE(last + size, b.size());
    PutLE(b, last + 6, granule, 8);
    PutLE(b, last + 22, 0, 4);
    PutLE(b, last + 22, OggCrc(&b[last], size), 4);
}

struct Decoded {
    std::vector<std::int16_t> samples;  // interleaved stereo, padding removed
    bool ended = false;
};

// Reads to the end on deck B, which has no window: its end of source closes
// the file. Bounded, so that a decoder that never ends fails the test.
Decoded ReadAll(CDaxAudioFile& file, int maxBlocks = 40000)
{
    Decoded out;
    std::int16_t block[kBlockStereoSamples];
    for (int i = 0; i < maxBlocks; ++i) {
        std::int32_t bytes = 0;
        bool end = false;
        if (file.ReadBlock(1, block, bytes, end) != 0)
            break;
        out.samples.insert(out.samples.end(), block, block + bytes / 2);
        if (end) {
            out.ended = true;
            break;
        }
    }
    return out;
}

std::int64_t DecodedFrames(const std::string& path)
{
    CDaxAudioFile file;
    if (!file.Open(path, true))
        return -1;
    const Decoded d = ReadAll(file);
    return d.ended ? std::int64_t(d.samples.size() / 2) : -1;
}

// Frames the ffmpeg command decodes from the file.
std::int64_t FfmpegFrames(const fixtures::TempDir& dir, const std::string& path)
{
    const std::string raw = dir / "decoded.raw";
    if (!fixtures::Run("ffmpeg -nostdin -y -loglevel quiet -i '" + path + "' -f s16le -ac 2 '" + raw + "'"))
        return -1;
    std::error_code error;
    return std::int64_t(std::filesystem::file_size(raw, error) / 4);
}

// The start of the FLAC frame that holds sample frame at (fixed block size).
std::size_t FlacFrameHeader(const Bytes& b, int frameIndex)
{
    // Frames begin with the sync code 0xfff8; the first comes after the
    // metadata, which ends with the last-block flag.
    int seen = 0;
    for (std::size_t i = 42; i + 1 < b.size(); ++i) {
        if (b[i] == 0xff && b[i + 1] == 0xf8 && seen++ == frameIndex)
            return i;
    }
    return std::string::npos;
}

class AudioFileFaultsTest : public ::testing::Test {
protected:
    fixtures::TempDir dir;
    CDaxAudioFile file;

    std::string ToneWav(const std::string& name, double seconds, int rate = 44100, int channels = 2)
    {
        const std::string path = dir / name;
        EXPECT_TRUE(fixtures::WriteWav(path, rate, channels, 16, std::llround(seconds * rate),
                                       [rate](std::int64_t i, int c) { return fixtures::Tone(i, c, rate); }));
        return path;
    }
};

// One damaged frame is skipped: the track plays on to its end, as the ffmpeg
// command plays it, and a stream that is all damage still ends.
TEST_F(AudioFileFaultsTest, DamagedFrameIsSkipped)
{
    struct Case {
        const char* name;
        double seconds;
        int frame;      // FLAC frame whose header is damaged
        int offset;     // byte of the header zeroed
    };
    const Case cases[] = {
        {"ten.flac", 10.0, 4, 2},
        {"ten_b4.flac", 10.0, 4, 4},
        {"sixty.flac", 60.0, 57, 2},
        {"first.flac", 10.0, 0, 3},
        {"many.flac", 10.0, 20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = ToneWav("source.wav", c.seconds);
        const std::string path = dir / c.name;
        ASSERT_TRUE(fixtures::Convert(wav, "-c:a flac", path));
        Bytes b = Load(path);
        const int damaged = std::string(c.name) == "many.flac" ? 10 : 1;
        for (int k = 0; k < damaged; ++k) {
            const std::size_t at = FlacFrameHeader(b, c.frame + 3 * k);
            ASSERT_NE(at, std::string::npos);
            b[at + c.offset] = 0;
        }
        Store(path, b);

        const std::int64_t total = std::llround(c.seconds * 44100);
        const std::int64_t ours = DecodedFrames(path);
        const std::int64_t theirs = FfmpegFrames(dir, path);
        ASSERT_GT(theirs, 0);
        // No fewer than the ffmpeg command decodes, within a few of the
        // 4096-frame FLAC frames (it leaves out a few more around the
        // damage), and never more than the file holds.
        EXPECT_GE(ours, theirs - 3 * 4096);
        EXPECT_GT(ours, total - damaged * 4 * 4096);
        EXPECT_LE(ours, total);
    }

    // Nothing but damage: every frame header broken. It ends, and soon.
    const std::string wav = ToneWav("source.wav", 5.0);
    const std::string path = dir / "ruined.flac";
    ASSERT_TRUE(fixtures::Convert(wav, "-c:a flac", path));
    Bytes b = Load(path);
    for (int k = 0;; ++k) {
        const std::size_t at = FlacFrameHeader(b, k);
        if (at == std::string::npos)
            break;
        b[at + 2] = 0;
    }
    Store(path, b);
    auto frames = std::async(std::launch::async, [&] { return DecodedFrames(path); });
    ASSERT_EQ(frames.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_LT(frames.get(), 5 * 44100);
}

// The output is continuous around a skipped frame: what follows the damage
// is the file's next good frame, played on without a gap or a repeat.
TEST_F(AudioFileFaultsTest, OutputContinuesAfterSkippedFrame)
{
    const std::string wav = dir / "ramp.wav";
    const std::int64_t total = 44100 * 4;
    ASSERT_TRUE(fixtures::WriteWav(wav, 44100, 2, 16, total, fixtures::Ramp));
    const std::string path = dir / "ramp.flac";
    ASSERT_TRUE(fixtures::Convert(wav, "-c:a flac", path));
    Bytes b = Load(path);
    const std::size_t at = FlacFrameHeader(b, 10);
    ASSERT_NE(at, std::string::npos);
    b[at + 2] = 0;
    Store(path, b);

    ASSERT_TRUE(file.Open(path, true));
    const Decoded d = ReadAll(file);
    ASSERT_TRUE(d.ended);
    const std::size_t frames = d.samples.size() / 2;
    ASSERT_GT(frames, std::size_t(total / 2));
    // Each delivered frame is a frame of the file; the file's frame number
    // jumps once, forward, where frames were left out.
    std::int64_t source = 0;
    int jumps = 0;
    for (std::size_t i = 0; i < frames; ++i, ++source) {
        if (d.samples[2 * i] != fixtures::Ramp(source, 0)) {
            // Ramp repeats every 250 frames: find the next match in step.
            std::int64_t next = source + 1;
            while (next < total && (d.samples[2 * i] != fixtures::Ramp(next, 0) ||
                                    (i + 1 < frames && d.samples[2 * i + 2] != fixtures::Ramp(next + 1, 0))))
                ++next;
            ASSERT_LT(next, total) << i;
            source = next;
            ++jumps;
        }
        ASSERT_EQ(d.samples[2 * i + 1], fixtures::Ramp(source, 1)) << i;
    }
    EXPECT_EQ(jumps, 1);
    EXPECT_LE(source, total);
}

// A file of nothing is refused within the open's time bound, whatever it is
// named (a 2 GB file of zeros named .mp3 kept the stream search reading it
// all, a minute).
TEST_F(AudioFileFaultsTest, OpenOfNothingIsBounded)
{
    const char* names[] = {"zeros.mp3", "zeros.ogg", "zeros.flac", "zeros.wav", "zeros.wma", "zeros.m4a", "zeros"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        { std::ofstream(path, std::ios::binary); }
        ASSERT_EQ(::truncate(path.c_str(), 2LL << 30), 0);  // sparse: no disk used
        const auto start = std::chrono::steady_clock::now();
        auto opened = std::async(std::launch::async, [&] {
            CDaxAudioFile probe;
            return probe.Open(path, true);
        });
        ASSERT_EQ(opened.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_FALSE(opened.get());
        // The bound is half a second; the margin is for a busy machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        std::filesystem::remove(path);
    }
}

// A busy machine alone never makes a file unopenable: the open's bound is
// its own time. The opening thread is kept off its processor by a spinning
// thread of normal priority on the same one (the opener at SCHED_IDLE, which
// any thread may choose) for far longer than the bound.
TEST_F(AudioFileFaultsTest, OpenOnABusyMachineCountsOnlyItsOwnTime)
{
    const std::string path = dir / "busy.wav";
    ASSERT_TRUE(fixtures::WriteWav(path, 44100, 2, 16, 44100, fixtures::Ramp));
    const int cpu = sched_getcpu();
    ASSERT_GE(cpu, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::atomic<bool> spin{true}, spinning{false};
    std::thread hog([&] {
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            return;
        spinning = true;
        while (spin.load(std::memory_order_relaxed)) {
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bool opened = false;
    std::atomic<bool> pinned{false};
    std::atomic<pid_t> openerId{0};
    std::chrono::steady_clock::duration took{};
    std::thread opener([&] {
        sched_param idle{};
        openerId = static_cast<pid_t>(::syscall(SYS_gettid));
        if (sched_setaffinity(0, sizeof one, &one) != 0 || sched_setscheduler(0, SCHED_IDLE, &idle) != 0)
            return;
        pinned = true;
        const auto start = std::chrono::steady_clock::now();
        CDaxAudioFile probe;
        opened = probe.Open(path, true);
        took = std::chrono::steady_clock::now() - start;
    });
    // The hog holds the processor for 2 s, four times the bound, then lets go.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    spin = false;
    // Back to normal and free to move, so that other work on a loaded machine
    // does not keep it waiting too.
    if (pinned.load()) {
        sched_param normal{};
        sched_setscheduler(openerId.load(), SCHED_OTHER, &normal);
        sched_setaffinity(openerId.load(), sizeof all, &all);
    }
    opener.join();
    hog.join();
    if (!pinned || !spinning.load())
        GTEST_SKIP() << "threads cannot be pinned or made idle here";
    EXPECT_TRUE(opened) << "refused after " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms";
}

// Forged durations: no overflow anywhere, and the length is either the
// file's own or unknown (0); a seek then works on the length found by
// reading the file.
TEST_F(AudioFileFaultsTest, ForgedDurations)
{
    const std::string wav = ToneWav("tone.wav", 6.0);
    ASSERT_TRUE(fixtures::Convert(wav, "-c:a libvorbis -q:a 3", dir / "good.ogg"));
    ASSERT_TRUE(fixtures::Convert(wav, "-c:a libopus -b:a 64k", dir / "good.opus"));
    ASSERT_TRUE(fixtures::Convert(wav, "-c:a wmav2 -b:a 128k", dir / "good.wma"));
    ASSERT_TRUE(fixtures::Convert(wav, "-c:a libmp3lame -b:a 128k", dir / "good.mp3"));

    struct Case {
        const char* name;
        const char* from;
        std::function<void(Bytes&)> forge;
    };
    const Case cases[] = {
        {"granule_max.ogg", "good.ogg", [](Bytes& b) { ForgeLastOggGranule(b, 0x7fffffffffffffffull); }},
        {"granule_near.ogg", "good.ogg", [](Bytes& b) { ForgeLastOggGranule(b, 0x7ffffffffffff000ull); }},
        {"granule_neg.ogg", "good.ogg", [](Bytes& b) { ForgeLastOggGranule(b, 0x8000000000000001ull); }},
        {"granule_far.opus", "good.opus", [](Bytes& b) { ForgeLastOggGranule(b, 0x7ffffffffff00000ull); }},
        {"play_max.wma", "good.wma",
         [](Bytes& b) {
             // File properties object: play duration at 64, send duration at 72.
             const std::string guid("\xa1\xdc\xab\x8c\x47\xa9\xcf\x11\x8e\xe4\x00\xc0\x0c\x20\x53\x65", 16);
             const std::size_t at = Find(b, guid);
             ASSERT_NE(at, std::string::npos);
             PutLE(b, at + 64, ~0ull, 8);
             PutLE(b, at + 72, ~0ull, 8);
         }},
        {"play_big.wma", "good.wma",
         [](Bytes& b) {
             const std::string guid("\xa1\xdc\xab\x8c\x47\xa9\xcf\x11\x8e\xe4\x00\xc0\x0c\x20\x53\x65", 16);
             const std::size_t at = Find(b, guid);
             ASSERT_NE(at, std::string::npos);
             PutLE(b, at + 64, 0x7fffffffffffffffull, 8);
         }},
        {"frames_max.mp3", "good.mp3",
         [](Bytes& b) {
             std::size_t at = Find(b, "Info");
             if (at == std::string::npos)
                 at = Find(b, "Xing");
             ASSERT_NE(at, std::string::npos);
             ASSERT_TRUE(b[at + 7] & 1);  // frame count present
             PutBE(b, at + 8, 0xffffffffu, 4);
         }},
        {"data_max.wav", "tone.wav", [](Bytes& b) { PutLE(b, 40, 0x7ffffff0u, 4); }},
    };
    const std::int64_t realFrames = 6 * 44100;
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = Load(dir / c.from);
        c.forge(b);
        const std::string path = dir / c.name;
        Store(path, b);
        if (!file.Open(path, true))
            continue;  // refusing it is as good an answer
        ++opened;
        // Unknown, or one the file can hold (a forged granule position
        // that is merely wrong cannot be told from a true one).
        const double seconds = file.GetDurationSeconds();
        EXPECT_TRUE(seconds >= 0.0 && seconds < 12.0) << seconds;
        EXPECT_EQ(file.GetTotalBytes(), std::int64_t(std::trunc(seconds)) * kBytesPerSecond);
        // Half way, by the length the container tells or else by the one
        // found by reading the file.
        file.SeekFraction(0.5f);
        const double at = file.GetPositionSeconds();
        EXPECT_NEAR(at, seconds > 0 ? seconds / 2 : 3.0, 0.1);
        EXPECT_NEAR(double(file.GetPosition()), at * kBytesPerSecond, 4.0);
        // And the data read next starts there.
        const Decoded rest = ReadAll(file);
        EXPECT_TRUE(rest.ended);
        EXPECT_NEAR(double(rest.samples.size() / 2), realFrames - at * 44100, 0.05 * realFrames);
    }
    // Forged lengths alone do not make a file unreadable.
    EXPECT_EQ(opened, int(std::size(cases)));
}

// Rates no output plays are refused as a file of unknown type, not played
// at a clamped rate; the limits themselves play.
TEST_F(AudioFileFaultsTest, SampleRateLimits)
{
    struct Case {
        std::uint32_t rate;
        bool opens;
    };
    const Case cases[] = {
        {1, false}, {99, false}, {100, true}, {200000, true}, {200001, false}, {2147483647u, false},
    };
    const std::string source = ToneWav("source.wav", 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Bytes b = Load(source);
        PutLE(b, 24, c.rate, 4);
        PutLE(b, 28, std::uint64_t(c.rate) * 4, 4);  // byte rate, as the header's 32 bits hold it
        std::string name = "r";
        name += std::to_string(c.rate);
        name += ".wav";
        const std::string path = dir / name;
        Store(path, b);
        platform::ScriptedDialogs dialogs;
        EXPECT_EQ(file.Open(path, false), c.opens);
        if (c.opens) {
            EXPECT_EQ(file.GetSampleRate(), std::int32_t(c.rate));
            EXPECT_TRUE(dialogs.shown.empty());
            const Decoded d = ReadAll(file);
            EXPECT_EQ(d.samples.size(), std::size_t(2 * 22050));
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].text, "Unknown File Type");
            std::int16_t block[kBlockStereoSamples];
            std::int32_t bytes = 0;
            bool end = false;
            EXPECT_EQ(file.ReadBlock(1, block, bytes, end), platform::MakeResult(0x8000FFFF));
        }
    }
}

// After a seek the position is the time sought to, from the exact length:
// a half-second file sought to its half is at a quarter second (not 0), and
// the data read next starts there.
TEST_F(AudioFileFaultsTest, PositionAfterSeek)
{
    struct Case {
        const char* name;
        double seconds;
        int rate, channels;
        float fraction;
    };
    const Case cases[] = {
        {"half.wav", 0.5, 44100, 2, 0.5f},
        {"short.wav", 0.9, 44100, 1, 0.25f},
        {"odd.wav", 3.9, 22050, 1, 0.7f},
        {"long.wav", 8.046, 48000, 2, 0.5f},
        {"end.wav", 2.0, 44100, 2, 1.0f},
        {"start.wav", 2.0, 44100, 2, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        const std::int64_t frames = std::llround(c.seconds * c.rate);
        ASSERT_TRUE(fixtures::WriteWav(path, c.rate, c.channels, 16, frames, fixtures::Ramp));
        ASSERT_TRUE(file.Open(path, true));
        file.SeekFraction(c.fraction);
        const std::int64_t want = std::llround(double(frames) * c.fraction);
        EXPECT_NEAR(file.GetPositionSeconds(), double(want) / c.rate, 1.0 / c.rate);
        const std::int64_t at = std::llround(file.GetPositionSeconds() * c.rate);
        EXPECT_EQ(file.GetPosition(), at * kBytesPerSecond / c.rate);
        std::int16_t block[kBlockStereoSamples];
        std::int32_t bytes = 0;
        bool end = false;
        ASSERT_EQ(file.ReadBlock(1, block, bytes, end), 0);
        if (at < frames) {
            ASSERT_GT(bytes, 0);
            EXPECT_EQ(block[0], fixtures::Ramp(at, 0));
        } else {
            EXPECT_EQ(bytes, 0);
        }
    }

    // A coded file: the position is the fraction of its exact length.
    const std::string wav = dir / "coded.wav";
    ASSERT_TRUE(fixtures::WriteWav(wav, 44100, 2, 16, 44100 * 8 + 2000, fixtures::Ramp));
    for (const char* ext : {"mp3", "ogg", "flac"}) {
        SCOPED_TRACE(ext);
        const std::string path = dir / (std::string("coded.") + ext);
        ASSERT_TRUE(fixtures::Convert(wav, "", path));
        ASSERT_TRUE(file.Open(path, true));
        const double length = file.GetDurationSeconds();
        ASSERT_GT(length, 8.0);
        file.SeekFraction(0.5f);
        EXPECT_NEAR(file.GetPositionSeconds(), length / 2, 1.0 / 44100);
    }
}

} // namespace
