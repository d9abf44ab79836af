/*
 * Runs CDaxAudioFile against real files: the tests write WAVs with known patterns, convert some
 * with external tools, then open them and pull blocks, mostly through ReadAll. DeckWindow sits in
 * slot 0 of g_hDeck and answers the end-of-source message; that answer decides whether a read
 * carries on into a newly opened file or ends and closes the decoder. Reads made with deck index 1
 * find no window. Ramp files are compared sample by sample, lossy ones by level and approximate
 * length. Later tests cover seeking, unreadable input and use from two threads.
 */
#include "engine/audio_file.h"

#include "core/deck_globals.h"
#include "core/messages.h"
#include "platform/window/scripted_dialogs.h"
#include "tests/engine/media_fixtures.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <thread>

namespace {

// ReadBlock returns this while no file is open, which is the state after a failed Open and also
// after an end of source that brought no next file.
constexpr platform::HRESULT kNotOpen = platform::MakeResult(0x8000FFFF);

// The deck window as the decoder sees it: answers the end of the source.
struct DeckWindow {
    // Answering 0 means there is no next file, so the decoder closes. A test that wants playback
    // to continue replaces this with a handler that opens a file and answers 1.
    std::function<platform::LRESULT()> onEndOfSource = [] { return platform::LRESULT{0}; };
    std::atomic<int> endOfSourceCount{0};
    // Declared after the callback and the counter because its handler uses both: members are built
    // in order and destroyed in reverse, so they outlive the window.
    TestWindow window{[this](platform::UINT msg, platform::WPARAM, platform::LPARAM) {
        if (msg == WM_APP_END_OF_SOURCE) {
            // Counted before the handler runs, so the message is recorded whatever the handler
            // does or answers.
            ++endOfSourceCount;
            return onEndOfSource();
        }
        return platform::LRESULT{1};
    }};

    // Only slot 0 is filled, so a test must read with deck index 0 to have its end of source
    // counted here. The destructor clears the slot again so that no stale handle reaches the next
    // test.
    DeckWindow() { g_hDeck[0] = window.Handle(); }
    ~DeckWindow() { g_hDeck[0] = nullptr; }
};

// What one complete read of a source produced. ended is set only when ReadBlock reported the end;
// a failed read or reaching the block limit leaves it false.
struct Decoded {
    std::vector<std::int16_t> samples;  // interleaved stereo, padding removed
    int blocks = 0;
    bool ended = false;
};

// Reads blocks until the end of the data (bounded, so a decoder that never
// ends fails instead of hanging).
Decoded ReadAll(CDaxAudioFile& file, int deckIndex = 0, int maxBlocks = 20000)
{
    Decoded out;
    std::int16_t block[kBlockStereoSamples];
    for (int i = 0; i < maxBlocks; ++i) {
        std::int32_t bytes = 0;
        bool end = false;
        // A failed read is not counted as a block, so a decoder that was never opened gives blocks
        // == 0 and ended == false.
        if (file.ReadBlock(deckIndex, block, bytes, end) != 0)
            break;
        ++out.blocks;
        // bytes covers real data only, not the silence that fills up the last block, and each
        // sample takes two bytes: 2000 bytes append 1000 samples, which is 500 stereo frames.
        out.samples.insert(out.samples.end(), block, block + bytes / 2);
        if (end) {
            out.ended = true;
            break;
        }
    }
    return out;
}

// Root mean square of one channel (0 left, 1 right) over a span counted in frames, not samples.
// The caller must make sure that from + frames does not pass the end of the data, as nothing is
// checked here.
double Rms(const std::vector<std::int16_t>& s, int channel, std::size_t from, std::size_t frames)
{
    double sum = 0;
    for (std::size_t i = from; i < from + frames; ++i)
        sum += double(s[2 * i + channel]) * s[2 * i + channel];
    return std::sqrt(sum / double(frames));
}

// The members are destroyed in reverse order, so the decoder goes first, then the deck window it
// may send to, and last the folder holding its files.
class AudioFileTest : public ::testing::Test {
protected:
    fixtures::TempDir dir;
    DeckWindow deck;
    CDaxAudioFile file;
};

// How each kind of file arrives: the file's own format when it is 8/16-bit
// mono/stereo PCM, else 16-bit stereo; always at the file's own rate.
TEST_F(AudioFileTest, FormatTable)
{
    const std::string s16 = dir / "source16.wav";
    const std::string mono16 = dir / "mono16.wav";
    const int rate = 44100;
    const std::int64_t frames = 44100;
    ASSERT_TRUE(fixtures::WriteWav(s16, rate, 2, 16, frames, [](std::int64_t i, int c) { return fixtures::Tone(i, c, 44100); }));
    ASSERT_TRUE(fixtures::WriteWav(mono16, rate, 1, 16, frames, [](std::int64_t i, int) { return fixtures::Tone(i, 0, 44100); }));
    // The 8-bit files carry the ramp instead of a tone, so that they can be compared exactly after
    // widening to 16 bits.
    ASSERT_TRUE(fixtures::WriteWav(dir / "mono8.wav", rate, 1, 8, frames, fixtures::Ramp));
    ASSERT_TRUE(fixtures::WriteWav(dir / "stereo8.wav", rate, 2, 8, frames, fixtures::Ramp));
    ASSERT_TRUE(fixtures::WriteWav(dir / "r48000.wav", 48000, 2, 16, 48000, [](std::int64_t i, int c) { return fixtures::Tone(i, c, 48000); }));
    ASSERT_TRUE(fixtures::WriteWav(dir / "r22050.wav", 22050, 1, 16, 22050, [](std::int64_t i, int) { return fixtures::Tone(i, 0, 22050); }));
    ASSERT_TRUE(fixtures::Convert(s16, "-c:a pcm_s24le", dir / "s24.wav"));
    ASSERT_TRUE(fixtures::Convert(s16, "-c:a pcm_f32le", dir / "f32.wav"));
    // Merges three copies of the stereo source into one six-channel file, which the decoder has to
    // bring down to stereo.
    ASSERT_TRUE(fixtures::Run("sox -M '" + s16 + "' '" + s16 + "' '" + s16 + "' '" + (dir / "six.wav") + "'"));
    ASSERT_TRUE(fixtures::Convert(s16, "-c:a libmp3lame -b:a 192k", dir / "tone.mp3"));
    ASSERT_TRUE(fixtures::Convert(s16, "-c:a libvorbis -q:a 5", dir / "tone.ogg"));
    ASSERT_TRUE(fixtures::Convert(s16, "-c:a wmav2 -b:a 128k", dir / "tone.wma"));
    ASSERT_TRUE(fixtures::Convert(mono16, "-c:a libmp3lame -b:a 128k", dir / "mono.mp3"));

    // One row per file: the format the getters must report, then which of the checks below apply.
    // bits and channels describe what the getters say, not the blocks, since ReadBlock delivers
    // 16-bit stereo for the 8-bit and mono rows too.
    struct Case {
        const char* name;
        int bits, channels, rate;
        bool exactLength;  // PCM: every frame, no more
        bool monoSource;   // left and right must be equal
        bool exactRamp;    // holds fixtures::Ramp exactly
    };
    const Case cases[] = {
        {"source16.wav", 16, 2, 44100, true, false, false},
        {"mono16.wav", 16, 1, 44100, true, true, false},
        {"mono8.wav", 8, 1, 44100, true, true, true},
        {"stereo8.wav", 8, 2, 44100, true, false, true},
        {"r48000.wav", 16, 2, 48000, true, false, false},
        {"r22050.wav", 16, 1, 22050, true, true, false},
        {"s24.wav", 16, 2, 44100, true, false, false},
        {"f32.wav", 16, 2, 44100, true, false, false},
        {"six.wav", 16, 2, 44100, true, false, false},
        {"tone.mp3", 16, 2, 44100, false, false, false},
        {"tone.ogg", 16, 2, 44100, false, false, false},
        {"tone.wma", 16, 2, 44100, false, false, false},
        {"mono.mp3", 16, 2, 44100, false, true, false},
    };
    // Reference decode of the 16-bit source, kept for the exact comparison with the 24-bit and
    // float copies made from it.
    Decoded source;
    ASSERT_TRUE(file.Open(s16, true));
    source = ReadAll(file);
    ASSERT_EQ(source.samples.size(), std::size_t(2 * frames));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same decoder object serves all rows. Each ReadAll runs to the end of the source,
        // which closes the file, so the next Open starts from a closed decoder.
        ASSERT_TRUE(file.Open(dir / c.name, true));
        EXPECT_EQ(file.GetBitsPerSample(), c.bits);
        EXPECT_EQ(file.GetChannels(), c.channels);
        EXPECT_EQ(file.GetSampleRate(), c.rate);
        EXPECT_NEAR(file.GetDurationSeconds(), 1.0, 0.08);
        // The total counts whole seconds at one fixed byte rate, whatever the file's own rate or
        // sample size. The one-second files at 22050, 44100 and 48000 Hz therefore all give the
        // same number, and a little codec padding does not change it.
        EXPECT_EQ(file.GetTotalBytes(), kBytesPerSecond);
        const Decoded d = ReadAll(file);
        ASSERT_TRUE(d.ended);
        const std::size_t got = d.samples.size() / 2;
        if (c.exactLength)
            EXPECT_EQ(got, std::size_t(c.rate));
        else
            EXPECT_NEAR(double(got), double(c.rate), 0.06 * c.rate);
        // The padded last block announces the end: the block count covers the data.
        EXPECT_EQ(d.blocks, int(got / kBlockFrames) + 1);
        // The level check below reads frames 4000 to 7999, so a shorter decode must stop here
        // before it indexes past the end.
        ASSERT_GT(got, std::size_t(8000));
        if (c.monoSource) {
            for (std::size_t i = 0; i < got; ++i)
                ASSERT_EQ(d.samples[2 * i], d.samples[2 * i + 1]) << i;
        }
        if (c.exactRamp) {
            for (std::size_t i = 0; i < got; ++i) {
                ASSERT_EQ(d.samples[2 * i], fixtures::Ramp(std::int64_t(i), 0)) << i;
                // A mono source has only channel 0, and its value must show up on the right side
                // as well.
                ASSERT_EQ(d.samples[2 * i + 1], fixtures::Ramp(std::int64_t(i), c.channels == 1 ? 0 : 1)) << i;
            }
        } else if (std::string(c.name) == "s24.wav" || std::string(c.name) == "f32.wav") {
            EXPECT_EQ(d.samples, source.samples);  // widened from 16-bit: comes back exact
        } else {
            // Level of each side as made (mono sources carry the left tone on both).
            const double left = Rms(d.samples, 0, 4000, 4000);
            const double right = Rms(d.samples, 1, 4000, 4000);
            // A sine has an RMS of its peak divided by the square root of two, so a left peak of
            // 8000 gives about 5657 and a right peak of 4000 about 2828.
            const double wantLeft = 8000 / std::sqrt(2.0);
            const double wantRight = c.monoSource ? wantLeft : 4000 / std::sqrt(2.0);
            // Mixing six channels down to two may change the level, so that file only has to land
            // within half of the expected value; the others must be within a tenth.
            const double tolerance = std::string(c.name) == "six.wav" ? 0.5 : 0.1;
            EXPECT_NEAR(left / wantLeft, 1.0, tolerance);
            EXPECT_NEAR(right / wantRight, 1.0, tolerance);
        }
        // The position counts output bytes at the file's own rate.
        EXPECT_EQ(file.GetPosition(), 0);  // closed after the end (no next file)
    }
}

TEST_F(AudioFileTest, PositionIsTrueForMonoAndOtherRates)
{
    ASSERT_TRUE(fixtures::WriteWav(dir / "a.wav", 22050, 1, 16, 22050 * 2, fixtures::Ramp));
    ASSERT_TRUE(file.Open(dir / "a.wav", true));
    std::int16_t block[kBlockStereoSamples];
    std::int32_t bytes = 0;
    bool end = false;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(file.ReadBlock(0, block, bytes, end), 0);
    // The file is 16-bit mono, yet a full block has the full stereo byte count, because bytes
    // measures the output and not what was read from the file.
    EXPECT_EQ(bytes, kBlockBytes);
    // The position is playing time expressed in the fixed byte rate: ten blocks of frames divided
    // by 22050 give the seconds, times kBytesPerSecond. This keeps it comparable with
    // GetTotalBytes, which is two seconds' worth here.
    EXPECT_EQ(file.GetPosition(), 10 * kBlockFrames * kBytesPerSecond / 22050);
    EXPECT_DOUBLE_EQ(file.GetPositionSeconds(), 10.0 * kBlockFrames / 22050);
    EXPECT_EQ(file.GetTotalBytes(), 2 * kBytesPerSecond);
}

TEST_F(AudioFileTest, BlockBoundaries)
{
    std::int16_t block[kBlockStereoSamples];
    std::int32_t bytes = 0;
    bool end = false;

    // Shorter than one block: the first read pads and announces the end at once.
    ASSERT_TRUE(fixtures::WriteWav(dir / "short.wav", 44100, 2, 16, 500, fixtures::Ramp));
    ASSERT_TRUE(file.Open(dir / "short.wav", true));
    // Filled with ones so that the zeros checked below must have been written by ReadBlock and
    // cannot be left over from before.
    std::fill(std::begin(block), std::end(block), std::int16_t(1));
    ASSERT_EQ(file.ReadBlock(0, block, bytes, end), 0);
    EXPECT_TRUE(end);
    EXPECT_EQ(bytes, 2000);
    EXPECT_EQ(deck.endOfSourceCount.load(), 1);
    // Last real sample: frame 499, right channel, at index 2 * 499 + 1 = 999. Everything from
    // index 1000 on must be silence.
    EXPECT_EQ(block[999], fixtures::Ramp(499, 1));
    for (int i = 1000; i < kBlockStereoSamples; ++i)
        ASSERT_EQ(block[i], 0) << i;
    EXPECT_EQ(file.GetPath(), "");  // no next file: closed
    EXPECT_EQ(file.ReadBlock(0, block, bytes, end), kNotOpen);

    // Data ending exactly on a block boundary: the next block is silent and ends it.
    deck.endOfSourceCount = 0;
    ASSERT_TRUE(fixtures::WriteWav(dir / "exact.wav", 44100, 2, 16, 3 * kBlockFrames, fixtures::Ramp));
    ASSERT_TRUE(file.Open(dir / "exact.wav", true));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(file.ReadBlock(0, block, bytes, end), 0);
        EXPECT_FALSE(end);
    }
    // Three full blocks used up the data exactly, but the window has not been asked yet; the
    // message goes out only when the fourth read finds nothing left.
    EXPECT_EQ(deck.endOfSourceCount.load(), 0);
    std::fill(std::begin(block), std::end(block), std::int16_t(1));
    ASSERT_EQ(file.ReadBlock(0, block, bytes, end), 0);
    EXPECT_TRUE(end);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(std::count(std::begin(block), std::end(block), 0), kBlockStereoSamples);
    EXPECT_EQ(deck.endOfSourceCount.load(), 1);

    // 3.9 s counts three whole seconds.
    ASSERT_TRUE(fixtures::WriteWav(dir / "long.wav", 44100, 2, 16, 44100 * 39 / 10, fixtures::Ramp));
    ASSERT_TRUE(file.Open(dir / "long.wav", true));
    EXPECT_EQ(file.GetTotalBytes(), 3 * kBytesPerSecond);
    // The duration keeps the fraction that the total drops: 44100 * 39 / 10 = 171990 frames, which
    // is 3.9 seconds.
    EXPECT_NEAR(file.GetDurationSeconds(), 3.9, 1e-3);
}

TEST_F(AudioFileTest, GaplessJoinIsSampleExact)
{
    // First file ends mid-block; the second continues the same pattern.
    const std::int64_t firstFrames = 2 * kBlockFrames + 700;
    const std::int64_t secondFrames = 3 * kBlockFrames + 100;
    ASSERT_TRUE(fixtures::WriteWav(dir / "one.wav", 44100, 2, 16, firstFrames, fixtures::Ramp));
    // The second file differs in sample size and channel count, so the join also has to survive a
    // change of format. Its ramp starts at firstFrames, which makes the left channel run on
    // without a step.
    ASSERT_TRUE(fixtures::WriteWav(dir / "two.wav", 44100, 1, 8, secondFrames,
                                   [&](std::int64_t i, int) { return fixtures::Ramp(i + firstFrames, 0); }));
    ASSERT_TRUE(file.Open(dir / "one.wav", true));
    bool opened = false;
    // Open is called here while ReadBlock is still waiting for the answer, so the decoder must
    // accept being reopened in the middle of a read. The first message opens the second file and
    // answers 1; the next one answers 0 and ends the source, hence the count of two below.
    deck.onEndOfSource = [&] {
        if (opened)
            return platform::LRESULT{0};
        opened = file.Open(dir / "two.wav", true);
        return platform::LRESULT{opened ? 1 : 0};
    };
    const Decoded d = ReadAll(file);
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(deck.endOfSourceCount.load(), 2);
    ASSERT_EQ(d.samples.size(), std::size_t(2 * (firstFrames + secondFrames)));
    for (std::int64_t i = 0; i < firstFrames + secondFrames; ++i) {
        ASSERT_EQ(d.samples[2 * i], fixtures::Ramp(i, 0)) << i;
        // The right channel follows its own ramp in the stereo file, then equals the left one once
        // the mono file takes over.
        ASSERT_EQ(d.samples[2 * i + 1], fixtures::Ramp(i, i < firstFrames ? 1 : 0)) << i;
    }
    // Both files together make five blocks plus 800 frames. The count matches one continuous
    // source, which shows that the block with the join was filled from both files instead of being
    // padded.
    EXPECT_EQ(d.blocks, int((firstFrames + secondFrames) / kBlockFrames) + 1);
}

TEST_F(AudioFileTest, RewindAndSeekFraction)
{
    ASSERT_TRUE(fixtures::WriteWav(dir / "a.wav", 44100, 2, 16, 44100 * 20, fixtures::Ramp));
    ASSERT_TRUE(file.Open(dir / "a.wav", true));
    std::int16_t first[kBlockStereoSamples], block[kBlockStereoSamples];
    std::int32_t bytes = 0;
    bool end = false;
    ASSERT_EQ(file.ReadBlock(0, first, bytes, end), 0);
    ASSERT_EQ(file.ReadBlock(0, block, bytes, end), 0);
    // Rewind counts in blocks and stops at the start: two were read and five are asked for, so the
    // position becomes 0 and not negative.
    file.Rewind(5);  // more than was read: back to the start
    EXPECT_EQ(file.GetPosition(), 0);
    ASSERT_EQ(file.ReadBlock(0, block, bytes, end), 0);
    EXPECT_EQ(0, std::memcmp(first, block, kBlockBytes));
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(file.ReadBlock(0, block, bytes, end), 0);
    file.Rewind(2);
    // One block after the first rewind plus four more makes five; going back two leaves three, and
    // the next read must begin at that very frame.
    EXPECT_EQ(file.GetPosition(), 3 * kBlockBytes);
    ASSERT_EQ(file.ReadBlock(0, block, bytes, end), 0);
    EXPECT_EQ(block[0], fixtures::Ramp(3 * kBlockFrames, 0));

    file.SeekFraction(0.5f);
    // Half of 20 seconds is 10, so the next block must start at frame 441000, exact on both
    // channels.
    EXPECT_EQ(file.GetPosition(), file.GetTotalBytes() / 2);
    ASSERT_EQ(file.ReadBlock(0, block, bytes, end), 0);
    EXPECT_EQ(block[0], fixtures::Ramp(44100 * 10, 0));
    EXPECT_EQ(block[1], fixtures::Ramp(44100 * 10, 1));
}

TEST_F(AudioFileTest, BadFilesFailOrEndNeverHang)
{
    ASSERT_TRUE(fixtures::WriteWav(dir / "good.wav", 44100, 2, 16, 44100 * 2, [](std::int64_t i, int c) { return fixtures::Tone(i, c, 44100); }));
    ASSERT_TRUE(fixtures::Convert(dir / "good.wav", "-c:a libmp3lame", dir / "good.mp3"));
    ASSERT_TRUE(fixtures::Convert(dir / "good.wav", "-c:a libvorbis", dir / "good.ogg"));
    { std::ofstream(dir / "empty.wav"); }
    { std::ofstream(dir / "text.mp3") << "This is not music at all, just some words.\n"; }
    std::filesystem::create_directory(dir / "folder.wav");
    // A named pipe with no writer can block a plain open for reading, so the decoder has to turn
    // it down without waiting on it.
    ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
    // Copies only the leading part of a file, where keep is the fraction of its bytes to retain.
    auto copyCut = [&](const std::string& from, const std::string& to, double keep) {
        std::ifstream in(from, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(to, std::ios::binary) << bytes.substr(0, std::size_t(bytes.size() * keep));
    };
    // Overwrites every 97th byte from offset 200 on. The first 200 bytes stay intact, and the
    // fixed seed makes the damage the same on every run.
    auto copyDamaged = [&](const std::string& from, const std::string& to) {
        std::ifstream in(from, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::uint32_t seed = 12345;
        for (std::size_t i = 200; i < bytes.size(); i += 97) {
            seed = seed * 1103515245u + 12345u;
            bytes[i] = char(seed >> 24);
        }
        std::ofstream(to, std::ios::binary) << bytes;
    };
    copyCut(dir / "good.wav", dir / "cut.wav", 0.5);
    copyCut(dir / "good.mp3", dir / "cut.mp3", 0.5);
    copyCut(dir / "good.ogg", dir / "cut.ogg", 0.5);
    // The two-second source holds 352800 bytes of samples, so a thousandth is roughly 352 bytes:
    // the header and a few frames. It must still open, although the header promises far more data
    // than there is.
    copyCut(dir / "good.wav", dir / "header.wav", 0.001);
    copyDamaged(dir / "good.mp3", dir / "damaged.mp3");
    copyDamaged(dir / "good.ogg", dir / "damaged.ogg");
    copyDamaged(dir / "good.wav", dir / "damaged.wav");

    // Expected result of Open. Either leaves that result unchecked, but the read must still come
    // to an end.
    enum Open { Fails, Opens, Either };
    struct Case {
        const char* name;
        Open opens;
    };
    // A small Ogg file cut or damaged may lose its set-up headers: then it
    // does not open at all, which is as good an answer.
    const Case cases[] = {
        {"", Fails}, {"missing.wav", Fails}, {"empty.wav", Fails}, {"text.mp3", Fails},
        {"folder.wav", Fails}, {"fifo.wav", Fails}, {"cut.wav", Opens}, {"cut.mp3", Opens},
        {"cut.ogg", Either}, {"header.wav", Opens}, {"damaged.mp3", Opens},
        {"damaged.ogg", Either}, {"damaged.wav", Opens},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty name has to reach Open as an empty path; joined to the folder it would test
        // the folder instead.
        const std::string path = *c.name ? dir / c.name : std::string();
        // Bounded: a file that blocks the open fails here instead of hanging.
        auto opened = std::async(std::launch::async, [&] {
            CDaxAudioFile probe;
            const bool ok = probe.Open(path, true);
            // Deck B has no window here: its end of source answers 0 at once.
            const Decoded d = ReadAll(probe, 1);
            // Either the source reported its end, or nothing could be read at all, as with a file
            // that did not open. Blocks without an end mean a read failed midway or the block
            // limit was reached.
            return std::make_pair(ok, d.ended || d.blocks == 0);
        });
        ASSERT_EQ(opened.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        const auto [ok, ended] = opened.get();
        if (c.opens != Either) {
            EXPECT_EQ(ok, c.opens == Opens);
        }
        EXPECT_TRUE(ended);
    }
    // Only a file that exists but cannot be read is worth a message, and only
    // when the caller asks for one.
    {
        // Records the dialogs shown in this scope. True as the second argument of Open keeps it
        // quiet; with false, the missing file still shows nothing and the unreadable one shows
        // exactly one message.
        platform::ScriptedDialogs dialogs;
        CDaxAudioFile probe;
        EXPECT_FALSE(probe.Open(dir / "text.mp3", true));
        EXPECT_EQ(probe.GetPath(), dir / "text.mp3");  // kept until the next Close
        EXPECT_FALSE(probe.Open(dir / "missing.wav", false));
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_FALSE(probe.Open(dir / "text.mp3", false));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "Unknown File Type");
    }
    // A closed decoder stores nothing.
    std::int16_t block[kBlockStereoSamples];
    // The sevens must all survive the failed read, which shows that the caller's buffer is left
    // untouched when no file is open.
    std::fill(std::begin(block), std::end(block), std::int16_t(7));
    std::int32_t bytes = 0;
    bool end = false;
    EXPECT_FALSE(file.Open(dir / "missing.wav", true));
    EXPECT_EQ(file.ReadBlock(0, block, bytes, end), kNotOpen);
    EXPECT_EQ(std::count(std::begin(block), std::end(block), 7), kBlockStereoSamples);
    EXPECT_EQ(file.GetPositionSeconds(), 0.0);
    EXPECT_EQ(file.GetDurationSeconds(), 0.0);
}

// One thread reads without pause while the other opens, closes, seeks and rewinds the same
// decoder. There is no expected sound to compare; the test has to get through all 200 rounds and
// finish with some successful reads.
TEST_F(AudioFileTest, CloseAndOpenWhileReadingNeverRace)
{
    ASSERT_TRUE(fixtures::WriteWav(dir / "a.wav", 44100, 2, 16, 44100, fixtures::Ramp));
    ASSERT_TRUE(fixtures::Convert(dir / "a.wav", "-c:a libmp3lame", dir / "a.mp3"));
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        std::int16_t block[kBlockStereoSamples];
        while (!stop) {
            std::int32_t bytes = 0;
            bool end = false;
            // Failures are normal here, since the file may be closed at that moment, so only
            // successful reads are counted. Deck index 1 keeps the end of source away from the
            // fixture's window.
            if (file.ReadBlock(1, block, bytes, end) == 0)
                ++reads;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Even rounds open the MP3 and odd ones the WAV, so the decoder is replaced by one of
        // another format while a read may be in progress.
        file.Open(dir / (i % 2 ? "a.wav" : "a.mp3"), true);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Every third round closes first, so the seek and the rewind below also run on a decoder
        // with no file open.
        if (i % 3 == 0)
            file.Close();
        file.SeekFraction(0.3f);
        file.Rewind(1);
    }
    stop = true;
    // The reader uses locals of this test by reference, so it has to be finished before they go
    // out of scope.
    reader.join();
    EXPECT_GT(reads.load(), 0);
}

} // namespace
