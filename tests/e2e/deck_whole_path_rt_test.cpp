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
#include "engine/mixer_engine.h"
#include "platform/sound/sound_device.h"
#include "platform/window/window.h"
#include "tests/support/deck_rig.h"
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

class DeckWholePath : public DeckRigTest {
protected:
    void SetUp() override
    {
        if (const char* why = WhyNoTestSinks())
            TENVO_SKIP_WITHOUT_SINKS(why);
        dir = fs::temp_directory_path() / ("tenvo-deck-whole-path-" + std::to_string(getpid()));
        fs::create_directories(dir);

        g_deckSourceType[0] = 1;
        g_deckPlaying[0] = 0;
        BuildDeckA(true);
        if (HasFatalFailure())
            return;
        phones->deckLevel[0].SetValue(0.7);
    }
    void TearDown() override
    {
        ReleaseDeckA();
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
            [&] { return mainRec->Flowing() && phonesRec->Flowing(); }, 5000ms));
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
    const std::uint64_t lateBefore[2] = {LateCallbacks(0), LateCallbacks(1)};
    DropNeedle();
    ASSERT_TRUE(platform::PumpUntil([] { return g_deckPlaying[0].load() == 1; }, 1000ms));
    PlayFor(2500ms);
    deck->PressNeedleButton();
    EXPECT_TRUE(platform::PumpUntil([] { return g_deckPlaying[0].load() == 0; }, 1000ms));
    const std::uint64_t lateAfter[2] = {LateCallbacks(0), LateCallbacks(1)};
    PlayFor(300ms);
    StopRecorders();

    struct Sink {
        const char* name;
        Recorder* rec;
        double expectedGain;
        long dropFrame;
        std::uint64_t lateCallbacks;
    } sinks[] = {{"main", mainRec.get(), Heard(1.0f), dropFrame[0], lateAfter[0] - lateBefore[0]},
                 {"phones", phonesRec.get(), Heard(0.7f), dropFrame[1], lateAfter[1] - lateBefore[1]}};
    // Both sinks are streams of one server: a stall of the server shows late
    // in whichever stream's callbacks it caught, and can leave the other
    // stream's sink silent while that stream's own came in time.
    const std::uint64_t serverLate = sinks[0].lateCallbacks + sinks[1].lateCallbacks;
    const long longestGap = ServerGapLimit(serverLate);
    for (const Sink& sink : sinks) {
        SCOPED_TRACE(sink.name);
        if (sink.lateCallbacks > 0)
            std::printf("%s: its server asked for data late %llu times while it played\n", sink.name,
                        static_cast<unsigned long long>(sink.lateCallbacks));
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(c == 0 ? "left" : "right");
            const std::vector<double> s = sink.rec->Channel(c, sink.name, longestGap);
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
            // Around such a silence the server may also fade; a dip is the
            // program's only while its server kept asking in time.
            if (serverLate > 0 && low <= 0.9 * high)
                std::printf("%s: a dip to %.2f of the level, with its server late\n", sink.name, low / high);
            else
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
    // Long enough past the joint for a loaded machine's late start and the
    // server's 200 ms still to come.
    PlayFor(4200ms);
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
        std::vector<long> serverLate;
        const std::vector<double> s =
            (k == 0 ? mainRec : phonesRec)->Channel(0, k == 0 ? "main" : "phones", kBlockFrames / 2 - 1, &serverLate);
        const long first = FirstSound(s, 0, 200.0);
        ASSERT_GE(first, dropFrame[k]) << "sound before the needle drop";
        const long expected = first + joint - 1500;
        ASSERT_GT(static_cast<long>(s.size()), expected + 3 * kRate / 2) << "too little was heard";
        EXPECT_NEAR(PeakFrequency(s, first + kRate / 4, kRate), kFirst, 3.0);
        EXPECT_NEAR(PeakFrequency(s, first + joint + kRate / 10, kRate), kSecond, 3.0);
        EXPECT_NEAR(Rms(s, first + joint + kRate / 10, kRate) / Rms(s, first + kRate / 4, kRate), 1.0, 0.05);
        EXPECT_TRUE(MatchesUnlessTheServerRanLate(s, expected - 20000, expected + 20000, around, serverLate, 0.995,
                                                  "across the joint"));
    }
}


// The effect chooser while the deck plays: the sound layer refuses a chain
// change on a playing buffer, so the hub stops, changes and plays on; the
// parameters follow the effect. "No Effect" leaves the buffer bare.
TEST_F(DeckWholePath, EffectChosenWhilePlayingReachesTheOutputsChain)
{
    const fs::path file = Tone("tone.wav", 440.0, 6.0);
    list->AddItem(file.string(), -1.0f, "tone");
    ASSERT_FALSE(list->LoadFirst());
    ASSERT_EQ(deck->LoadCurrentTrack(), 0);
    deck->PressStartStopButton();
    PlayFor(700ms);
    deck->PressNeedleButton();
    ASSERT_TRUE(platform::PumpUntil([] { return g_deckPlaying[0].load() == 1; }, 1000ms));
    PlayFor(300ms);
    CDaxDirectSound* ds = mixer->MainEngine()->Device();
    ASSERT_NE(ds, nullptr);
    const auto effects = [&] {
        int n = 0;
        for (int k = 0; k < platform::kEffectKindCount; ++k) {
            std::shared_ptr<platform::SoundEffect> e;
            for (std::uint32_t i = 0;
                 platform::SUCCEEDED(ds->ForwardBuffer(0)->GetObjectInPath(static_cast<platform::EffectKind>(k), i, &e)); ++i)
                ++n;
        }
        return n;
    };
    EXPECT_EQ(deck->GetEffectName(), "No Effect");
    EXPECT_EQ(effects(), 0) << "a deck with no effect has an effect on its buffer";

    auto& chooser = deck->GetControls().effectChooser;
    chooser.UserSelect(chooser.FindStringExact(-1, "Echo"));
    PlayFor(300ms);
    EXPECT_TRUE(ds->IsForwardPlaying(0));
    EXPECT_EQ(effects(), 1);
    auto* echo = platform::EffectAs<platform::SoundEffectEcho>(ds->EffectInterface(0, platform::EffectKind::Echo));
    ASSERT_NE(echo, nullptr);
    platform::DSFXEcho params{};
    echo->GetAllParameters(&params);
    EXPECT_EQ(params.fFeedback, 50.0f);
    EXPECT_EQ(params.fLeftDelay, 500.0f);
    deck->GetControls().effectSlide1.SetValue(70.0);
    PlayFor(100ms);
    echo->GetAllParameters(&params);
    EXPECT_EQ(params.fFeedback, 70.0f);

    chooser.UserSelect(0);
    PlayFor(300ms);
    EXPECT_TRUE(ds->IsForwardPlaying(0));
    EXPECT_EQ(effects(), 0);
    deck->PressNeedleButton();
}

// Scratching: the hand drags the platter backwards while the deck plays
// noise; what is heard meanwhile is the noise run backwards (noise matches
// only itself, so the direction is beyond doubt), and after the release the
// deck plays on forwards.
TEST_F(DeckWholePath, BackwardDragIsHeardReversedAndPlayGoesOnAfterRelease)
{
    const fs::path file = dir / "noise.wav";
    ASSERT_EQ(std::system(("sox -D -q -n -r 44100 -b 16 -c 2 '" + file.string() +
                           "' synth 8 whitenoise vol 0.25").c_str()), 0);
    const std::vector<double> reference = WavLeft(file);
    list->AddItem(file.string(), -1.0f, "noise");
    ASSERT_FALSE(list->LoadFirst());
    ASSERT_EQ(deck->LoadCurrentTrack(), 0);
    StartRecorders();
    deck->PressStartStopButton();
    PlayFor(700ms);
    DropNeedle();
    ASSERT_TRUE(platform::PumpUntil([] { return g_deckPlaying[0].load() == 1; }, 1000ms));
    PlayFor(2000ms);

    // Touch the platter at its mark and turn it back by a third of a turn in 1.2 s.
    CNiKnob& knob = *deck->Turntable().Knob();
    const auto offset = [&](double value, double& dx, double& dy) {
        const double a = knob.AngleOfValue(value) * M_PI / 180.0;
        dx = 100.0 * std::cos(a);
        dy = 100.0 * std::sin(a);
    };
    double value = knob.Value(), dx = 0, dy = 0;
    offset(value, dx, dy);
    const long touchedAt = mainRec->Frames();
    knob.UserPress(platform::kMouseLeft, 0, 0, 0, dx, dy);
    for (int i = 0; i < 60; ++i) {
        value -= 0.33 / 60;
        if (value < 0)
            value += 1.0;
        offset(value, dx, dy);
        knob.UserDrag(dx, dy);
        PlayFor(20ms);
    }
    EXPECT_TRUE(deck->IsReverse());
    const long releasedAt = mainRec->Frames();
    knob.UserRelease(platform::kMouseLeft, 0, 0, 0);
    EXPECT_FALSE(deck->IsReverse());
    // Two seconds of the sink's time after the release, however late a
    // loaded machine delivers them.
    platform::PumpUntil([&] { return mainRec->Frames() >= releasedAt + 2 * kRate; }, 8000ms);
    deck->PressNeedleButton();
    PlayFor(200ms);
    StopRecorders();

    const std::vector<double> s = mainRec->Channel(0, "main");
    // The moments above, in the recording less the server's silences.
    const long touchFrame = mainRec->Kept(touchedAt), releaseFrame = mainRec->Kept(releasedAt);
    ASSERT_GT(static_cast<long>(s.size()), releaseFrame + kRate * 3 / 2);
    // Stretches inside the backward drag, run backwards, are stretches of the
    // source; run forwards they are not. The drag moves in 20 ms steps, so the
    // reversed play's speed wobbles and matches near 0.9, where noise against
    // unrelated noise gives about 0.15: 0.7 tells them apart. A late period of
    // the server (taken out of the recording) may cut one stretch, so most of
    // them, not all, must match.
    constexpr long kPiece = 1024;
    long where = 0;
    int reversedMatches = 0;
    double worstForward = 0.0;
    for (int k = 2; k <= 8; ++k) {
        const long at = touchFrame + (releaseFrame - touchFrame) * k / 10;
        std::vector<double> piece(s.begin() + at, s.begin() + at + kPiece);
        std::vector<double> backwards(piece.rbegin(), piece.rend());
        const double asReversed = BestMatch(reference, 0, static_cast<long>(reference.size()), backwards, &where);
        const double asForward = BestMatch(reference, 0, static_cast<long>(reference.size()), piece, &where);
        std::printf("backward drag at %d0%%: %.3f against the reversed source, %.3f against the source\n", k,
                    asReversed, asForward);
        reversedMatches += asReversed > 0.7 ? 1 : 0;
        worstForward = std::max(worstForward, asForward);
    }
    EXPECT_GE(reversedMatches, 4);
    EXPECT_LT(worstForward, 0.5);
    // From 0.5 s after the release the deck plays the source forwards again
    // at its own speed: most stretches match it closely.
    int forwardMatches = 0;
    for (int k = 0; k < 5; ++k) {
        const long at = releaseFrame + kRate / 2 + k * kRate / 5;
        std::vector<double> after(s.begin() + at, s.begin() + at + kPiece);
        const double forwardAgain = BestMatch(reference, 0, static_cast<long>(reference.size()), after, &where);
        std::printf("after the release, +%.1f s: %.3f against the source\n", 0.5 + k * 0.2, forwardAgain);
        forwardMatches += forwardAgain > 0.9 ? 1 : 0;
    }
    EXPECT_GE(forwardMatches, 3) << "the deck does not play on forwards after the release";
}

} // namespace
