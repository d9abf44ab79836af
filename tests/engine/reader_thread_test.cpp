#include "engine/reader_thread.h"

#include "engine/prefetch_thread.h"

#include "core/deck_globals.h"
#include "core/messages.h"
#include "engine/audio_file.h"
#include "engine/disc_rings.h"
#include "tests/engine/media_fixtures.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Frame i of the fixture files carries its own index, so every delivered
// block tells where it came from.
int IndexSignal(std::int64_t i, int c) { return c == 0 ? int(i & 0x7fff) : int(i >> 15); }

bool BlockHolds(const std::uint8_t* block, std::int64_t firstFrame, std::int64_t fileFrames)
{
    std::int16_t samples[kBlockStereoSamples];
    std::memcpy(samples, block, kBlockBytes);
    for (int f = 0; f < kBlockFrames; ++f) {
        const std::int64_t i = (firstFrame + f) % fileFrames;
        if (samples[2 * f] != IndexSignal(i, 0) || samples[2 * f + 1] != IndexSignal(i, 1))
            return false;
    }
    return true;
}

// Deck A's window and reader thread, started and stopped the way the deck does.
class ReaderTest : public ::testing::Test {
protected:
    fixtures::TempDir dir;
    std::atomic<int> blocksDone{0};
    std::atomic<int> primedAt{-1};
    std::atomic<int> ended{0};
    std::atomic<int> endOfSource{0};
    std::function<platform::LRESULT()> onEndOfSource = [] { return platform::LRESULT{0}; };
    TestWindow window{[this](platform::UINT msg, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
        switch (msg) {
        case WM_APP_READER_BLOCK_DONE:
            ++blocksDone;
            // Lets a primed notice already posted be seen before the next block.
            platform::PumpMessages();
            return 0;
        case WM_APP_READER_PRIMED:
            primedAt = blocksDone.load();
            return 0;
        case WM_APP_READER_ENDED:
            ++ended;
            return 0;
        case WM_APP_END_OF_SOURCE:
            ++endOfSource;
            return onEndOfSource();
        default:
            return 0;
        }
    }};
    std::int32_t deckIndex = 0;
    platform::Thread thread;

    void SetUp() override
    {
        g_hDeck[0] = window.Handle();
        g_deckSourceType[0] = 1;
        g_actualEqLatencyBlocks[0] = 10;
        ForwardRingWakeEvent[0] = std::make_unique<platform::Event>();
        for (auto& flag : g_forwardRingFlags[0])
            flag = 0;
    }
    void TearDown() override
    {
        Stop();
        g_deckDecoder[0].Close();
        g_hDeck[0] = nullptr;
    }

    void Start()
    {
        ended = 0;
        // The stop before every start leaves the wake event set, so the first
        // pass fills the whole ring.
        ForwardRingWakeEvent[0]->Set();
        ASSERT_TRUE(thread.Start(
            [this](platform::ThreadContext& context) {
                AllocCounter::CountThisThread();
                ReaderThreadProc(context, &deckIndex);
            },
            platform::ThreadPriority::AboveNormal, &g_readerRunFlag[0]));
    }
    void Stop()
    {
        if (!thread.Joinable())
            return;
        platform::InterlockedExchange(g_readerRunFlag[0], 0);
        ForwardRingWakeEvent[0]->Set();
        EXPECT_TRUE(platform::PumpUntil([this] { return ended.load() > 0; }, 10s));
        EXPECT_TRUE(thread.Join(5000ms));
    }
    int FullSlots() const
    {
        int n = 0;
        for (const auto& flag : g_forwardRingFlags[0])
            n += flag.load();
        return n;
    }
    bool WaitUntil(const std::function<bool()>& done) { return platform::PumpUntil(done, 20s); }
};

TEST_F(ReaderTest, FreshReaderFillsTheRingAndPrimesAfter22Blocks)
{
    const std::int64_t frames = 300 * kBlockFrames;
    ASSERT_TRUE(fixtures::WriteWav(dir / "a.wav", 44100, 2, 16, frames, IndexSignal));
    ASSERT_TRUE(g_deckDecoder[0].Open(dir / "a.wav", true));
    Start();
    ASSERT_TRUE(WaitUntil([&] { return blocksDone.load() == kForwardRingSlots && g_readerWaiting[0].load() == 1; }));
    EXPECT_EQ(FullSlots(), kForwardRingSlots);
    // Attempt index 21 > latency 10 + 10: posted right after the 22nd block.
    EXPECT_TRUE(primedAt.load() == 22 || primedAt.load() == 23) << primedAt.load();
    for (int s = 0; s < kForwardRingSlots; ++s)
        ASSERT_TRUE(BlockHolds(g_forwardRingData[0][s], std::int64_t(s) * kBlockFrames, frames)) << s;

    // The drain frees ten slots and wakes the reader: exactly those are refilled
    // with the blocks that follow.
    for (int s = 0; s < 10; ++s)
        platform::InterlockedExchange(g_forwardRingFlags[0][s], 0);
    ForwardRingWakeEvent[0]->Set();
    ASSERT_TRUE(WaitUntil([&] { return blocksDone.load() == kForwardRingSlots + 10 && g_readerWaiting[0].load() == 1; }));
    for (int s = 0; s < 10; ++s)
        EXPECT_TRUE(BlockHolds(g_forwardRingData[0][s], std::int64_t(kForwardRingSlots + s) * kBlockFrames, frames)) << s;
    EXPECT_EQ(primedAt.load() >= 22, true);
    Stop();
    EXPECT_EQ(ended.load(), 1);
}

// The reader and the decoder allocate nothing per block. (Without a deck
// window, so that the window layer's own queueing is not counted.)
TEST_F(ReaderTest, ReadingAllocatesNothing)
{
    if (!AllocCounter::Available())
        GTEST_SKIP() << "allocations are not counted under the sanitizer";
    ASSERT_TRUE(fixtures::WriteWav(dir / "a.wav", 44100, 2, 16, 400 * kBlockFrames, IndexSignal));
    ASSERT_TRUE(g_deckDecoder[0].Open(dir / "a.wav", true));
    g_hDeck[0] = nullptr;
    Start();
    for (int pass = 0; pass < 10; ++pass) {
        ASSERT_TRUE(WaitUntil([&] { return FullSlots() == kForwardRingSlots && g_readerWaiting[0].load() == 1; }));
        if (pass == 0)
            AllocCounter::Reset();  // once per thread: the window layer learns the thread
        for (int s = 0; s < 20; ++s)
            platform::InterlockedExchange(g_forwardRingFlags[0][(pass * 20 + s) % kForwardRingSlots], 0);
        ForwardRingWakeEvent[0]->Set();
    }
    ASSERT_TRUE(WaitUntil([&] { return FullSlots() == kForwardRingSlots && g_readerWaiting[0].load() == 1; }));
    platform::InterlockedExchange(g_readerRunFlag[0], 0);
    ForwardRingWakeEvent[0]->Set();
    EXPECT_TRUE(thread.Join(5000ms));
    EXPECT_EQ(AllocCounter::Count(), 0);
}

TEST_F(ReaderTest, ShortFileEndsWithoutPrimed)
{
    ASSERT_TRUE(fixtures::WriteWav(dir / "a.wav", 44100, 2, 16, 15 * kBlockFrames + 600, IndexSignal));
    ASSERT_TRUE(g_deckDecoder[0].Open(dir / "a.wav", true));
    Start();
    ASSERT_TRUE(WaitUntil([&] { return ended.load() == 1; }));
    EXPECT_EQ(blocksDone.load(), 16);  // the last, padded block is stored
    EXPECT_EQ(FullSlots(), 16);
    EXPECT_EQ(endOfSource.load(), 1);
    platform::PumpMessages();
    EXPECT_EQ(primedAt.load(), -1);
    EXPECT_TRUE(thread.Join(5000ms));
}

TEST_F(ReaderTest, FailingBatchStoresNothingAndWaits)
{
    g_deckDecoder[0].Close();  // every read fails
    Start();
    ASSERT_TRUE(WaitUntil([&] { return g_readerWaiting[0].load() == 1 && !ForwardRingWakeEvent[0]->IsSet(); }));
    // Waiting, not spinning: it stays parked until woken.
    std::this_thread::sleep_for(50ms);
    platform::PumpMessages();
    EXPECT_EQ(g_readerWaiting[0].load(), 1);
    EXPECT_EQ(blocksDone.load(), 0);
    EXPECT_EQ(primedAt.load(), -1);
    EXPECT_EQ(FullSlots(), 0);
    Stop();
    EXPECT_EQ(ended.load(), 1);
}

// A stop that comes before the new thread has run is kept: the thread never
// sets its own run flag, so it ends instead of waiting for ever.
TEST_F(ReaderTest, StopRightAfterStartIsNeverLost)
{
    g_deckDecoder[0].Close();
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        Start();
        Stop();
        ASSERT_EQ(ended.load(), 1);
        ASSERT_FALSE(thread.Running());
    }
}

// With its window gone the primed post gives up instead of spinning.
TEST_F(ReaderTest, PrimedPostGivesUpWithoutWindow)
{
    ASSERT_TRUE(fixtures::WriteWav(dir / "a.wav", 44100, 2, 16, 200 * kBlockFrames, IndexSignal));
    ASSERT_TRUE(g_deckDecoder[0].Open(dir / "a.wav", true));
    g_hDeck[0] = nullptr;
    Start();
    ASSERT_TRUE(WaitUntil([&] { return FullSlots() == kForwardRingSlots && g_readerWaiting[0].load() == 1; }));
    platform::InterlockedExchange(g_readerRunFlag[0], 0);
    ForwardRingWakeEvent[0]->Set();
    EXPECT_TRUE(thread.Join(5000ms));
}

// 100 000 blocks through the ring, the file chained onto itself without a
// gap: each block arrives once and in order.
TEST_F(ReaderTest, StressDeliversEveryBlockOnceInOrder)
{
    const std::int64_t frames = 400 * kBlockFrames + 123;
    const std::string path = dir / "loop.wav";
    ASSERT_TRUE(fixtures::WriteWav(path, 44100, 2, 16, frames, IndexSignal));
    ASSERT_TRUE(g_deckDecoder[0].Open(path, true));
    onEndOfSource = [&] { return platform::LRESULT{g_deckDecoder[0].Open(path, true) ? 1 : 0}; };
    Start();
    constexpr int kBlocks = 100000;
    int r = 0;
    int counter = 0;
    int bad = 0;
    const auto deadline = std::chrono::steady_clock::now() + 240s;
    for (int delivered = 0; delivered < kBlocks && std::chrono::steady_clock::now() < deadline;) {
        if (g_forwardRingFlags[0][r].load() == 0) {
            platform::PumpUntil([&] { return g_forwardRingFlags[0][r].load() != 0; }, 100ms);
            continue;
        }
        if (!BlockHolds(g_forwardRingData[0][r], std::int64_t(delivered) * kBlockFrames, frames))
            ++bad;
        platform::InterlockedExchange(g_forwardRingFlags[0][r], 0);
        r = (r + 1) % kForwardRingSlots;
        ++delivered;
        if (++counter >= kRingWakeInterval) {
            counter = 0;
            ForwardRingWakeEvent[0]->Set();
        }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_GE(endOfSource.load(), kBlocks / 400 - 1);
    Stop();
}

// The prefetch thread (which nothing in the program starts) fills at most 26
// reverse slots per pass with the blocks just behind the decoder's position,
// in descending time order, and leaves the position that far back.
TEST_F(ReaderTest, PrefetchFillsBehindThePosition)
{
    const std::int64_t frames = 100 * kBlockFrames;
    ASSERT_TRUE(fixtures::WriteWav(dir / "a.wav", 44100, 2, 16, frames, IndexSignal));
    ASSERT_TRUE(g_deckDecoder[0].Open(dir / "a.wav", true));
    std::int16_t block[kBlockStereoSamples];
    std::int32_t bytes = 0;
    bool end = false;
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(g_deckDecoder[0].ReadBlock(0, block, bytes, end), 0);
    std::atomic<int> done{0};
    TestWindow prefetchWindow{[&](platform::UINT msg, platform::WPARAM, platform::LPARAM) {
        done += msg == WM_APP_PREFETCH_BLOCK_DONE;
        return platform::LRESULT{0};
    }};
    g_hDeck[0] = prefetchWindow.Handle();
    ReverseRingWakeEvent[0] = std::make_unique<platform::Event>(platform::Event::Reset::Auto, true);
    platform::Thread prefetch;
    ASSERT_TRUE(prefetch.Start([this](platform::ThreadContext& context) { PrefetchThreadProc(context, &deckIndex); },
                               platform::ThreadPriority::AboveNormal, &g_prefetchRunFlag[0]));
    ASSERT_TRUE(WaitUntil([&] { return done.load() == kPrefetchBatchLimit; }));
    platform::InterlockedExchange(g_prefetchRunFlag[0], 0);
    ReverseRingWakeEvent[0]->Set();
    EXPECT_TRUE(prefetch.Join(5000ms));
    int full = 0;
    for (const auto& flag : g_reverseRingFlags[0])
        full += flag.load();
    EXPECT_EQ(full, kPrefetchBatchLimit);
    // Slot 0 holds block 39 (just behind the position), slot 25 block 14.
    for (int s = 0; s < kPrefetchBatchLimit; ++s)
        EXPECT_TRUE(BlockHolds(g_reverseRingData[0][s], std::int64_t(39 - s) * kBlockFrames, frames)) << s;
    EXPECT_EQ(g_deckDecoder[0].GetPosition(), std::int64_t(40 - kPrefetchBatchLimit) * kBlockBytes);
    g_hDeck[0] = window.Handle();
}

} // namespace
