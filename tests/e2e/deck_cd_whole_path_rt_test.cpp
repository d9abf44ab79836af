// The whole path from a disc image: deck A in CD mode on a BIN/CUE image
// made of two tone tracks, the real CD reader, the main mixer with its engine
// on the "Main" sink. The deck's own chooser and transport play it, and the
// sink's monitor is recorded.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/cd_audio.h"
#include "engine/direct_sound.h"
#include "engine/notification_waiters.h"
#include "mixers/equalizer.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/registry/registry.h"
#include "platform/window/window.h"
#include "tests/support/deck_rig.h"
#include "tests/support/sound_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
constexpr int kSectorFrames = 588;
// An odd number of sectors: the joint falls inside a two-sector block.
constexpr int kTrack1Sectors = 157;
constexpr int kTrack2Sectors = 300;
constexpr double kFirst = 440.0, kSecond = 660.0;

std::string Msf(int sectors)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", sectors / 75 / 60, sectors / 75 % 60, sectors % 75);
    return text;
}

class DeckCdWholePath : public DeckRigTest {
protected:
    void SetUp() override
    {
        if (const char* why = WhyNoTestSinks())
            TENVO_SKIP_WITHOUT_SINKS(why);
        dir = fs::temp_directory_path() / ("tenvo-deck-cd-whole-path-" + std::to_string(getpid()));
        fs::create_directories(dir);
        platform::SetRegistryFolder((dir / "config").string());
        // The play list keeps its default list there too.
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        MakeImage();

        const std::string cue = (dir / "tones.cue").string();
        g_cdAudio = std::make_unique<CDaxCDAudio>(CDaxCDAudio::Backend{
            [cue](int capacity) { return platform::ListCdDrives({cue}, capacity); },
            [](const std::string& device) { return platform::OpenCdDevice(device); }, {}});
        ASSERT_EQ(g_cdAudio->GetDriveCount(), 1);

        g_deckSourceType[0] = 1;
        g_deckCdDrive[0] = -1;
        g_deckPlaying[0] = 0;
        BuildDeckA(false);
    }
    void TearDown() override
    {
        ReleaseDeckA();
        g_cdAudio.reset();
        g_deckSourceType[0] = 1;
        g_deckCdDrive[0] = -1;
        g_deckPlaying[0] = 0;
        if (!dir.empty())
            fs::remove_all(dir);
    }

    // tones.bin: track 1 a 440 Hz tone, track 2 a 660 Hz tone, both written
    // by sox with no dither, so they are the exact reference of what is heard.
    void MakeImage()
    {
        const auto tone = [&](const char* name, double freq, int sectors) {
            const fs::path file = dir / name;
            const std::string cmd = "sox -D -q -r 44100 -n -r 44100 -b 16 -c 2 -e signed -L -t raw '" + file.string() +
                                    "' synth " + std::to_string(sectors * kSectorFrames) + "s sine " +
                                    std::to_string(freq) + " vol 0.25";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
            return file;
        };
        const fs::path a = tone("a.raw", kFirst, kTrack1Sectors);
        const fs::path b = tone("b.raw", kSecond, kTrack2Sectors);
        first = RawLeft(a);
        second = RawLeft(b);
        ASSERT_EQ(static_cast<long>(first.size()), kTrack1Sectors * kSectorFrames);
        ASSERT_EQ(static_cast<long>(second.size()), kTrack2Sectors * kSectorFrames);
        {
            std::ofstream bin(dir / "tones.bin", std::ios::binary);
            for (const fs::path& part : {a, b}) {
                std::ifstream in(part, std::ios::binary);
                bin << in.rdbuf();
            }
        }
        std::ofstream(dir / "tones.cue") << "FILE \"tones.bin\" BINARY\n"
                                            "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                            "  TRACK 02 AUDIO\n    INDEX 01 "
                                         << Msf(kTrack1Sectors) << "\n";
    }
    // CD mode, the image chosen in the drive chooser as the user would: the
    // first track is loaded and the platter started; then the needle drops.
    void PlayTrack1()
    {
        deck->SetDeckMode(0);
        platform::ComboBox& chooser = deck->GetControls().driveChooser;
        ASSERT_EQ(chooser.GetCount(), 2);
        chooser.UserSelect(1);
        ASSERT_EQ(list->GetCount(), 2);
        ASSERT_TRUE(platform::PumpUntil([&] { return deck->GetControls().startStop.Caption() == "stop"; }, 5000ms));
        ASSERT_EQ(deck->GetControls().title.Caption(), "Track 1");
        ASSERT_TRUE(platform::PumpUntil(
            [&] { return deck->TransportButtons().IsEnabled(CDaxTransportButtons::kNeedle); }, 5000ms));
        mainRec = std::make_unique<Recorder>("Main.monitor", dir / "main.raw");
        ASSERT_TRUE(platform::PumpUntil([&] { return mainRec->Flowing(); }, 5000ms));
        dropFrame = mainRec->Frames();
        deck->PressNeedleButton();
        ASSERT_TRUE(platform::PumpUntil([] { return g_deckPlaying[0].load() == 1; }, 1000ms));
    }
    static void PlayFor(std::chrono::milliseconds t)
    {
        platform::PumpUntil([] { return false; }, t);
    }

    fs::path dir;
    std::vector<double> first, second;
    std::unique_ptr<Recorder> mainRec;
    long dropFrame = 0;
};

TEST_F(DeckCdWholePath, Track1PlaysAndChainsIntoTrack2WithoutAGap)
{
    const std::uint64_t lateBefore = LateCallbacks(0);
    PlayTrack1();
    if (HasFatalFailure())
        return;
    // Track 1 lasts 2.09 s; well into track 2.
    PlayFor(3500ms);
    EXPECT_EQ(list->GetLoadedIndex(), 1) << "the deck did not move on to track 2";
    EXPECT_EQ(deck->GetControls().title.Caption(), "Track 2");
    // Four seconds of the sink's time after the needle drop (track 2 lasts
    // 4 s more), however late a loaded machine delivers them.
    platform::PumpUntil([&] { return mainRec->Frames() >= dropFrame + 4 * kRate; }, 6000ms);
    deck->PressNeedleButton();
    const std::uint64_t late = LateCallbacks(0) - lateBefore;
    PlayFor(300ms);
    mainRec->Stop();

    if (late > 0)
        std::printf("main: its server asked for data late %llu times while it played\n",
                    static_cast<unsigned long long>(late));
    std::vector<long> serverLate;
    const std::vector<double> s = mainRec->Channel(0, "main", kBlockFrames / 2 - 1, &serverLate);
    const long start = FirstSound(s, 0, 200.0);
    ASSERT_GE(start, dropFrame) << "sound before the needle drop";
    const long joint = static_cast<long>(first.size());
    ASSERT_GT(static_cast<long>(s.size()), start + joint + kRate) << "too little was heard";
    EXPECT_NEAR(PeakFrequency(s, start + kRate / 4, kRate), kFirst, 3.0);
    EXPECT_NEAR(PeakFrequency(s, start + joint + kRate / 10, kRate / 2), kSecond, 3.0);
    // Both tracks at one level, less what a late server left silent; the
    // joint itself is matched below on the recording as it was.
    const std::vector<double> level = mainRec->Channel(0, static_cast<int*>(nullptr), ServerGapLimit(late));
    const long levelStart = FirstSound(level, 0, 200.0);
    EXPECT_NEAR(Rms(level, levelStart + joint + kRate / 10, kRate / 2) / Rms(level, levelStart + kRate / 4, kRate),
                1.0, 0.05);

    // The image's own samples: inside track 1, and across the joint into
    // track 2 at one gain, where a gap or a repeat spoils the match.
    std::vector<double> reference = first;
    reference.insert(reference.end(), second.begin(), second.end());
    std::vector<double> inside(reference.begin() + kRate / 2, reference.begin() + kRate / 2 + 3000);
    std::vector<double> around(reference.begin() + joint - 1500, reference.begin() + joint + 1500);
    EXPECT_TRUE(MatchesUnlessTheServerRanLate(s, start + kRate / 2 - 20000, start + kRate / 2 + 20000, inside,
                                              serverLate, 0.995, "inside track 1"));
    const long expected = start + joint - 1500;
    EXPECT_TRUE(MatchesUnlessTheServerRanLate(s, expected - 20000, expected + 20000, around, serverLate, 0.995,
                                              "across the joint"));
}

TEST_F(DeckCdWholePath, ImageRemovedWhilePlayingEndsTheTrack)
{
    PlayTrack1();
    if (HasFatalFailure())
        return;
    PlayFor(700ms);
    ASSERT_EQ(g_deckPlaying[0].load(), 1);
    // The disc is taken out: the reads fail from here on.
    fs::remove(dir / "tones.bin");
    // What was read plays out, then the track ends: the platter stops.
    EXPECT_TRUE(platform::PumpUntil([&] { return deck->GetControls().startStop.Caption() == "start"; }, 10000ms));
    EXPECT_TRUE(deck->IsEndReached());
    EXPECT_FALSE(deck->IsReaderRunning());
    // What the outputs still held has reached the sink within a second of
    // its time, however late a loaded machine delivers it.
    const long stoppedAt = mainRec->Frames();
    platform::PumpUntil([&] { return mainRec->Frames() >= stoppedAt + kRate; }, 5000ms);
    mainRec->Stop();
    // It was heard until then, and is silent at the end.
    const std::vector<double> s = mainRec->Channel(0);
    const long start = FirstSound(s, 0, 200.0);
    ASSERT_GE(start, dropFrame);
    EXPECT_NEAR(PeakFrequency(s, start + kRate / 4, kRate / 4), kFirst, 3.0);
    ASSERT_GT(static_cast<long>(s.size()), kRate / 10);
    EXPECT_LT(Rms(s, static_cast<long>(s.size()) - kRate / 10, kRate / 10), 1.0);
    // The deck can take the drive again: the missing image reads as no disc.
    deck->PressEjectButton();
    EXPECT_TRUE(platform::PumpUntil(
        [&] { return deck->GetControls().title.Caption() == "There is no CD in the Drive."; }, 3000ms));
}

} // namespace
