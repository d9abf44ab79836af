// The whole path with the real parts: deck A with its information window,
// play list and equalizer, the main mixer with its engine on the "Main" sink
// and the headphones mixer on "Headphones", chosen in the configuration
// window. Tone files made by sox go in through the play list, the deck's own
// transport plays them, and both sinks' monitors are recorded.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/audio_file.h"
#include "engine/direct_sound.h"
#include "engine/notification_waiters.h"
#include "mixers/equalizer.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/sound/sound_device.h"
#include "platform/window/window.h"
#include "tests/support/sound_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace sound_capture;

constexpr int kRate = 44100;

// The left channel of a 16-bit stereo WAV file, from its data chunk.
std::vector<double> WavLeft(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> left;
    std::size_t p = 12;
    while (p + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[p + 4], 4);
        if (std::memcmp(&bytes[p], "data", 4) == 0) {
            const std::size_t end = std::min(bytes.size(), p + 8 + size);
            for (std::size_t i = p + 8; i + 4 <= end; i += 4) {
                std::int16_t v = 0;
                std::memcpy(&v, &bytes[i], 2);
                left.push_back(v);
            }
            break;
        }
        p += 8 + size + (size & 1);
    }
    return left;
}

class DeckWholePath : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = WhyNoTestSinks())
            TENVO_SKIP_WITHOUT_SINKS(why);
        dir = fs::temp_directory_path() / ("tenvo-deck-whole-path-" + std::to_string(getpid()));
        fs::create_directories(dir);

        g_deckSourceType[0] = 1;
        g_deckPlaying[0] = 0;
        phones = std::make_unique<CDaxHeadphonesMixer>();
        mixer = std::make_unique<CDaxMainMixer>();
        info = std::make_unique<CDaxDeckInfo>();
        list = std::make_unique<CDaxPlayList>();
        eq = std::make_unique<CDaxEqualizer>();
        deck = std::make_unique<CDaxDeck>();
        eq->SetDeck(0);
        info->SetUpWindow(deck->Handle(), 0);
        list->SetUpWindow(deck->Handle(), 0);
        deck->InitDeck(0, mixer->Handle(), info.get(), eq.get(), list.get());
        phones->SetUpWindow(mixer->Handle());
        mixer->Init(deck.get(), nullptr, phones.get());
        mixer->Show(true);
        // Start-up: the latency the configuration window holds, then the
        // devices chosen there.
        mixer->Configure().actualLatency[0].SetValue(10);
        ASSERT_EQ(g_actualEqLatencyBlocks[0].load(), 10);
        ASSERT_TRUE(mixer->Configure().SelectMainDevice("Main"));
        ASSERT_TRUE(mixer->Configure().SelectPhonesDevice("Headphones"));
        ASSERT_TRUE(mixer->volume.IsEnabled());
        ASSERT_TRUE(phones->IsVolumeEnabled());
        mixer->deckLevel[0].SetValue(1.0);
        mixer->crossFader.SetValue(-1.0);
        phones->deckLevel[0].SetValue(0.7);
    }
    void TearDown() override
    {
        if (deck)
            deck->Shutdown();
        EXPECT_TRUE(StopAllNotificationWaiters(2000ms));
        deck.reset();
        mixer.reset();
        phones.reset();
        eq.reset();
        list.reset();
        info.reset();
        g_deckDecoder[0].Close();
        g_deckPlaying[0] = 0;
        if (!dir.empty())
            fs::remove_all(dir);
    }

    fs::path Tone(const char* name, double freq, double seconds)
    {
        const fs::path file = dir / name;
        // No dither: the file is the exact reference of what must be heard.
        const std::string cmd = "sox -D -q -n -r 44100 -b 16 -c 2 '" + file.string() + "' synth " +
                                std::to_string(seconds) + " sine " + std::to_string(freq) + " vol 0.25";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return file;
    }
    // Both recorders, once the monitors' data reaches their files.
    void StartRecorders()
    {
        mainRec = std::make_unique<Recorder>("Main.monitor", dir / "main.raw");
        phonesRec = std::make_unique<Recorder>("Headphones.monitor", dir / "phones.raw");
        ASSERT_TRUE(platform::PumpUntil(
            [&] { return mainRec->Frames() > kRate / 5 && phonesRec->Frames() > kRate / 5; }, 5000ms));
    }
    void StopRecorders()
    {
        mainRec->Stop();
        phonesRec->Stop();
    }
    // Drops the needle as the user would, noting each recording's frame at
    // that moment.
    void DropNeedle()
    {
        dropFrame[0] = mainRec->Frames();
        dropFrame[1] = phonesRec->Frames();
        deck->PressNeedleButton();
    }
    void PlayFor(std::chrono::milliseconds t)
    {
        platform::PumpUntil([] { return false; }, t);
    }
    // Main: deck A alone at full level; headphones: centred fader, level 0.7,
    // each through the buffers' volume law (hundredths of a decibel).
    static double Heard(float level) { return std::pow(10.0, CDaxDirectSound::LinearToVolume(level) / 2000.0); }

    fs::path dir;
    std::unique_ptr<CDaxHeadphonesMixer> phones;
    std::unique_ptr<CDaxMainMixer> mixer;
    std::unique_ptr<CDaxDeckInfo> info;
    std::unique_ptr<CDaxPlayList> list;
    std::unique_ptr<CDaxEqualizer> eq;
    std::unique_ptr<CDaxDeck> deck;
    std::unique_ptr<Recorder> mainRec;
    std::unique_ptr<Recorder> phonesRec;
    long dropFrame[2] = {};
};

TEST_F(DeckWholePath, LoadedToneIsHeardOnBothSinks)
{
    constexpr double kFreq = 440.0;
    const fs::path file = Tone("tone.wav", kFreq, 4.0);
    const std::vector<double> reference = WavLeft(file);
    ASSERT_EQ(static_cast<long>(reference.size()), 4 * kRate);
    const double referenceRms = Rms(reference, kRate, kRate);

    list->AddItem(file.string(), -1.0f, "tone");
    ASSERT_FALSE(list->LoadFirst()) << "the entry was refused";
    ASSERT_EQ(deck->LoadCurrentTrack(), 0);
    StartRecorders();
    deck->PressStartStopButton();
    ASSERT_EQ(deck->GetControls().startStop.Caption(), "stop");
    // The user's moment between starting the platter and dropping the needle.
    PlayFor(700ms);
    ASSERT_TRUE(deck->TransportButtons().IsEnabled(CDaxTransportButtons::kNeedle));
    DropNeedle();
    ASSERT_TRUE(platform::PumpUntil([] { return g_deckPlaying[0].load() == 1; }, 1000ms));
    PlayFor(2500ms);
    deck->PressNeedleButton();
    EXPECT_TRUE(platform::PumpUntil([] { return g_deckPlaying[0].load() == 0; }, 1000ms));
    PlayFor(300ms);
    StopRecorders();

    struct Sink {
        const char* name;
        Recorder* rec;
        double expectedGain;
        long dropFrame;
    } sinks[] = {{"main", mainRec.get(), Heard(1.0f), dropFrame[0]},
                 {"phones", phonesRec.get(), Heard(0.7f), dropFrame[1]}};
    for (const Sink& sink : sinks) {
        SCOPED_TRACE(sink.name);
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(c == 0 ? "left" : "right");
            int gaps = 0;
            const std::vector<double> s = sink.rec->Channel(c, &gaps);
            if (gaps > 0)
                std::printf("%s: the sound server ran late %d times (its silence taken out)\n", sink.name, gaps);
            // Nothing before the needle went down.
            const long first = FirstSound(s, 0, 200.0);
            ASSERT_GE(first, sink.dropFrame) << "sound before the needle drop";
            ASSERT_GT(static_cast<long>(s.size()), first + 2 * kRate) << "too little was heard";
            if (std::string(sink.name) == "main" && c == 0)
                std::printf("needle drop after a load to first audible block on the main sink: %.0f ms\n",
                            static_cast<double>(first - sink.dropFrame) * 1000.0 / kRate);
            // Well inside: past the start fade, before the lift.
            const long from = first + kRate / 4;
            const long count = kRate;
            EXPECT_NEAR(PeakFrequency(s, from, count), kFreq, 3.0);
            EXPECT_NEAR(Rms(s, from, count) / referenceRms, sink.expectedGain, 0.05);
            // No dropout anywhere in the played stretch: every 10 ms holds the tone.
            double low = 1e9, high = 0;
            for (long at = from; at + kRate / 100 <= from + 2 * kRate - kRate / 4; at += kRate / 100) {
                const double r = Rms(s, at, kRate / 100);
                low = std::min(low, r);
                high = std::max(high, r);
            }
            EXPECT_GT(low, 0.9 * high);
        }
    }
}

TEST_F(DeckWholePath, ChainedFilesJoinWithoutAGapOrRepeat)
{
    constexpr double kFirst = 440.0, kSecond = 660.0;
    // The first file ends mid-block, as files do.
    const fs::path a = Tone("a.wav", kFirst, 2.05);
    const fs::path b = Tone("b.wav", kSecond, 3.0);
    std::vector<double> reference = WavLeft(a);
    const long joint = static_cast<long>(reference.size());
    ASSERT_EQ(joint, 90405);
    ASSERT_NE(joint % kBlockFrames, 0);
    const std::vector<double> second = WavLeft(b);
    reference.insert(reference.end(), second.begin(), second.end());

    list->AddItem(a.string(), -1.0f, "a");
    list->AddItem(b.string(), -1.0f, "b");
    StartRecorders();
    // A double click in the list loads the entry and starts the platter.
    list->OnListDoubleClick(0);
    ASSERT_TRUE(platform::PumpUntil([&] { return deck->GetControls().startStop.Caption() == "stop"; }, 3000ms));
    PlayFor(700ms);
    DropNeedle();
    ASSERT_TRUE(platform::PumpUntil([] { return g_deckPlaying[0].load() == 1; }, 1000ms));
    PlayFor(3600ms);
    EXPECT_EQ(list->GetLoadedIndex(), 1) << "the deck did not move on to the second file";
    EXPECT_EQ(deck->GetControls().title.Caption(), list->GetCurrentFileName());
    deck->PressNeedleButton();
    PlayFor(300ms);
    StopRecorders();

    // Around the joint the recording is the two files' samples back to back,
    // at one gain: a gap or a repeated stretch there spoils the match.
    std::vector<double> around(reference.begin() + joint - 1500, reference.begin() + joint + 1500);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "main" : "phones");
        int gaps = 0;
        const std::vector<double> s = (k == 0 ? mainRec : phonesRec)->Channel(0, &gaps);
        if (gaps > 0)
            std::printf("%s: the sound server ran late %d times (its silence taken out)\n", k == 0 ? "main" : "phones", gaps);
        const long first = FirstSound(s, 0, 200.0);
        ASSERT_GE(first, dropFrame[k]) << "sound before the needle drop";
        const long expected = first + joint - 1500;
        ASSERT_GT(static_cast<long>(s.size()), expected + 3 * kRate / 2) << "too little was heard";
        EXPECT_NEAR(PeakFrequency(s, first + kRate / 4, kRate), kFirst, 3.0);
        EXPECT_NEAR(PeakFrequency(s, first + joint + kRate / 10, kRate), kSecond, 3.0);
        EXPECT_NEAR(Rms(s, first + joint + kRate / 10, kRate) / Rms(s, first + kRate / 4, kRate), 1.0, 0.05);
        long where = 0;
        EXPECT_GT(BestMatch(s, expected - 20000, expected + 20000, around, &where), 0.995);
    }
}

} // namespace
