// Both outputs on real sound sinks: the main mixer's hub feeds a deck's
// blocks, paced by the real refill notifications, to the "Main" and
// "Headphones" null sinks, and the sinks' monitors are recorded.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "engine/notification_waiters.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/sound/sound_device.h"
#include "tests/mixers/hub_fakes.h"
#include "tests/support/sound_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace sound_capture;

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;
constexpr double kAmplitude = 8000.0;

// A loaded deck playing one tone, then (chained) another, sample after sample.
class ToneDeck : public ScriptedDeck {
public:
    ToneDeck(double first, double second, long jointFrame) : m_freq{first, second}, m_joint(jointFrame) {}

    static double Sample(double f1, double f2, long joint, long n)
    {
        const double f = n < joint ? f1 : f2;
        return kAmplitude * std::sin(2.0 * kPi * f * static_cast<double>(n) / kRate);
    }
    double Reference(long n) const { return Sample(m_freq[0], m_freq[1], m_joint, n); }

    std::int32_t GetNextBlock(std::int32_t, void* destination) override
    {
        auto* out = static_cast<std::int16_t*>(destination);
        for (int i = 0; i < kBlockFrames; ++i, ++m_frame) {
            const auto v = static_cast<std::int16_t>(std::lround(Reference(m_frame)));
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
        ++blocksTaken;
        return 0;
    }
    void OnBlockPlayed(int play, int write) override
    {
        ahead = ((write / kBlockBytes - play / kBlockBytes) % kOutputSlots + kOutputSlots) % kOutputSlots;
    }

private:
    double m_freq[2];
    long m_joint;
    long m_frame = 0;
};

class WholePath : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = WhyNoTestSinks())
            TENVO_SKIP_WITHOUT_SINKS(why);
        dir = std::filesystem::temp_directory_path() / ("tenvo-whole-path-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_F(WholePath, ChainedTonesReachBothSinksWithoutAGap)
{
    constexpr double kFirst = 440.0, kSecond = 660.0;
    constexpr long kJoint = 40 * kBlockFrames + 123;  // mid-block, as a file ends anywhere
    ToneDeck deck(kFirst, kSecond, kJoint);

    CDaxHeadphonesMixer phones;
    CDaxMainMixer mixer;
    phones.SetUpWindow(mixer.Handle());
    mixer.Init(nullptr, nullptr, &phones);
    mixer.SetDeckForTest(0, &deck);
    mixer.Show(true);
    ASSERT_TRUE(mixer.Configure().SelectMainDevice("Main"));
    ASSERT_TRUE(mixer.Configure().SelectPhonesDevice("Headphones"));
    ASSERT_TRUE(mixer.volume.IsEnabled());
    ASSERT_TRUE(phones.IsVolumeEnabled());
    mixer.deckLevel[0].SetValue(1.0);
    mixer.crossFader.SetValue(-1.0);
    phones.deckLevel[0].SetValue(0.7);
    g_deckSourceType[0] = 1;
    g_actualEqLatencyBlocks[0] = 10;

    const auto h = mixer.Handle();
    platform::SendMessage(h, WM_APP_DECK_RECONFIGURED, 0, kRate);
    platform::SendMessage(h, WM_APP_PREFILL, 0, 0);
    ASSERT_EQ(deck.blocksTaken, 10);

    Recorder mainRec("Main.monitor", dir / "main.raw");
    Recorder phonesRec("Headphones.monitor", dir / "phones.raw");
    // The recorders run once the monitor's data reaches their files.
    platform::PumpUntil([&] { return mainRec.Frames() > 4410 && phonesRec.Frames() > 4410; },
                        std::chrono::milliseconds(5000));
    const long dropFrame = mainRec.Frames();
    platform::SendMessage(h, WM_APP_NEEDLE_DROPPED, 0, 0);
    platform::PumpUntil([] { return false; }, std::chrono::milliseconds(3000));
    platform::SendMessage(h, WM_APP_NEEDLE_LIFTED, 0, 0);
    platform::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    mainRec.Stop();
    phonesRec.Stop();
    EXPECT_TRUE(StopAllNotificationWaiters(std::chrono::milliseconds(2000)));
    // Blocks kept coming while it played: 3 s is about 112 blocks.
    EXPECT_GT(deck.blocksTaken, 90);

    // Each recording less the silences a late server left, and where they were.
    struct Sink {
        const char* name;
        std::vector<long> serverLate;
        std::vector<double> left;
        double gain;
    } sinks[] = {
        {"main", {}, {}, 0.0},
        {"phones", {}, {}, 0.0},
    };
    sinks[0].left = mainRec.Channel(0, "main", kBlockFrames / 2 - 1, &sinks[0].serverLate);
    sinks[1].left = phonesRec.Channel(0, "phones", kBlockFrames / 2 - 1, &sinks[1].serverLate);
    for (Sink& sink : sinks) {
        SCOPED_TRACE(sink.name);
        const std::vector<double>& s = sink.left;
        const long first = FirstSound(s, 0, 200.0);
        ASSERT_GE(first, 0) << "nothing was heard";
        ASSERT_GT(static_cast<long>(s.size()), first + kRate * 2);
        if (std::string(sink.name) == "main")
            std::printf("needle drop to first audible block on the main sink: about %.0f ms\n",
                        static_cast<double>(first - dropFrame) * 1000.0 / kRate);
        // The first tone, after the start fade.
        const long toneA = first + kRate / 5;
        EXPECT_NEAR(PeakFrequency(s, toneA, kRate / 4), kFirst, 8.0);
        sink.gain = Level(s, toneA, kRate / 4) / (kAmplitude / std::sqrt(2.0));
        // The second tone after the joint.
        const long toneB = first + kJoint + kRate / 10;
        EXPECT_NEAR(PeakFrequency(s, toneB, kRate / 4), kSecond, 8.0);
        EXPECT_NEAR(Level(s, toneB, kRate / 4) / (kAmplitude / std::sqrt(2.0)), sink.gain, 0.05 * sink.gain);

        // Around the joint the recording is the reference itself: a gap or a
        // repeated stretch there would spoil the match.
        std::vector<double> ref;
        for (long n = kJoint - 1500; n < kJoint + 1500; ++n)
            ref.push_back(deck.Reference(n));
        ASSERT_GT(static_cast<long>(s.size()), first + kJoint + 6000);
        EXPECT_TRUE(MatchesUnlessTheServerRanLate(s, first + kJoint - 6000, first + kJoint + 3000, ref,
                                                  sink.serverLate, 0.995, "across the joint"));
    }
    // Main: deck A alone at full level; headphones: centred fader, level 0.7,
    // each through the buffers' volume law (hundredths of a decibel).
    const auto heard = [](float level) {
        return std::pow(10.0, CDaxDirectSound::LinearToVolume(level) / 2000.0);
    };
    EXPECT_NEAR(sinks[0].gain, heard(1.0f), 0.05);
    EXPECT_NEAR(sinks[1].gain, heard(0.7f), 0.05);
}

} // namespace
