// The whole program under the test display with the test sinks: a user
// opens the configuration window from the main mixer, chooses "Main" and
// "Headphones" in its two device choosers (xdotool), and plays deck A. The
// sinks' monitors show the deck on the main sink at its main level and on
// the Headphones sink at its headphones level; then the equalizer window is
// opened from the deck, switched on, and the slide of the tone's band
// dragged down, which the main sink hears. Screenshots of the configuration
// and equalizer windows are kept under test-output/.

#include "core/settings.h"
#include "decks/deck_layout.h"
#include "engine/direct_sound.h"
#include "engine/filter_bank_f.h"
#include "platform/registry/registry.h"
#include "platform/window/window.h"
#include "tests/support/deck_screen.h"
#include "tests/support/program_run.h"
#include "tests/support/program_windows.h"
#include "tests/support/screenshot.h"
#include "tests/support/sound_capture.h"
#include "tests/support/x_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sound_capture;

namespace {

using x_windows::HaveTool;

constexpr double kTone = 440.0;
constexpr double kAmplitude = 0.25 * 32767.0;

// The program with deck A's track, its settings and lists in home.
ProgramWindows StartProgram(const std::string& display, const fs::path& home, const fs::path& track)
{
    program_run::Changes changes = program_run::PrivateFolders(home);
    changes["QT_QPA_PLATFORM"] = "xcb";
    changes["TENVO_TEST_TRACK_A"] = track.string();
    return ProgramWindows(display, changes, home / "stderr.txt");
}

class ConfigureHeadphones : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = WhyNoTestSinks())
            GTEST_SKIP() << why;
        if (!std::getenv("DISPLAY") || !HaveTool("xdotool") || !HaveTool("ffmpeg") || !HaveTool("sox"))
            GTEST_SKIP() << "needs the test display, xdotool, ffmpeg and sox";
        dir = program_run::TempFolder("configure-phones");
    }
    void TearDown() override
    {
        if (!dir.empty())
            fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(ConfigureHeadphones, ChosenInTheRealWindowTheHeadphonesSinkGetsTheHeadphonesMix)
{
    const fs::path track = dir / "tone.wav";
    ASSERT_EQ(std::system(("sox -D -q -n -r 44100 -b 16 -c 2 '" + track.string() + "' synth 30 sine " +
                           std::to_string(static_cast<int>(kTone)) + " vol 0.25")
                              .c_str()),
              0);
    // What the user left last time: deck A at full level on the main mixer
    // and at 0.7 on the headphones, the wedge curve (both decks full at the
    // centre), no tip of the day. No devices: they are chosen below.
    platform::SetRegistryFolder((dir / "config").string());
    {
        CDaxSettings settings;
        settings.SetMainDeckLevel(0, 1.0f);
        settings.SetPhonesDeckLevel(0, 0.7f);
        settings.SetMainMixerXFaderCurveParameter(1.0f);
        settings.SetShowTipOfTheDay(false);
    }
    platform::SetRegistryFolder("");

    const ProgramWindows program = StartProgram(std::getenv("DISPLAY"), dir, track);
    ASSERT_GT(program.Pid(), 0);
    const std::string mainMixer = program.Window("Main Mixer", 30s);
    ASSERT_FALSE(mainMixer.empty()) << "no main mixer";
    const std::string deckA = program.Window("Deck A");
    ASSERT_FALSE(deckA.empty()) << "no deck A window";
    std::this_thread::sleep_for(1s);
    program.CloseTipOfTheDay(500ms);

    // The "Options" button: the top of the button group at the main mixer's
    // lower right (x 0.9..1, y 0.71..1, three high).
    const ProgramWindows::Geometry m = program.GeometryOf(mainMixer);
    const double optionsY = (71.0 * 6 + 29) / 600;
    program.Click(m, 0.95, optionsY);
    const std::string configure = program.Window("Tenvo Configuration", 5s);
    ASSERT_FALSE(configure.empty()) << "the main mixer's configuration button was not where it was";
    std::this_thread::sleep_for(300ms);
    const ProgramWindows::Geometry c = program.GeometryOf(configure);
    ASSERT_GT(c.width, 100);
    // The choosers' cells: x 0..0.44, y 0.14..0.28 (main) and 0.42..0.56
    // (headphones); each opens its list, the device's name is typed and taken.
    struct Choice {
        double y;
        const char* name;
    };
    for (const Choice& choice : {Choice{0.21, "Main"}, Choice{0.49, "Headphones"}}) {
        program.Click(c, 0.22, choice.y);
        std::this_thread::sleep_for(500ms);
        program.X(std::string("type --delay 20 ") + choice.name);
        program.X("key Return");
        std::this_thread::sleep_for(700ms);
    }
    // The lights beside the choosers turn green once the devices play.
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(program.Screenshot(c, screenshot::OutputFolder() / "configuration-window-devices-chosen.png"));
    const std::string config = (dir / "config" / "Orvane" / "Tenvo.conf").string();
    const std::string stored = program_run::ReadFile(config);
    EXPECT_NE(stored.find("Headphones"), std::string::npos) << stored;
    program.Click(m, 0.95, optionsY);
    std::this_thread::sleep_for(300ms);

    // The device changes stopped the platter: start it, then drop the needle.
    const ProgramWindows::Geometry g = program.GeometryOf(deckA);
    const auto centre = [&](int component) {
        const auto [x, y] = DeckComponentCentre(g.x, g.y, g.width, g.height, component);
        return std::to_string(x) + " " + std::to_string(y);
    };
    Recorder mainRec("Main.monitor", dir / "main.raw");
    Recorder phonesRec("Headphones.monitor", dir / "phones.raw");
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return mainRec.Flowing() && phonesRec.Flowing(); }, 5000ms));
    program.X("mousemove --sync " + centre(47) + " click 1");
    std::this_thread::sleep_for(1500ms);
    program.X("mousemove --sync " + centre(48) + " click 1");
    std::this_thread::sleep_for(4000ms);
    mainRec.Stop();
    phonesRec.Stop();

    // The deck's equalizer button (component 39) shows the equalizer window.
    program.X("mousemove --sync " + centre(39) + " click 1");
    const std::string equalizer = program.Window("Deck A Equalizer", 5s);
    EXPECT_FALSE(equalizer.empty()) << "the deck's equalizer button showed no window";
    if (!equalizer.empty()) {
        std::this_thread::sleep_for(500ms);
        const ProgramWindows::Geometry e = program.GeometryOf(equalizer);
        EXPECT_TRUE(program.Screenshot(e, screenshot::OutputFolder() / "equalizer-window-deck-a.png"));

        // The equalizer on (its button at the top left), then the slide of
        // the band that holds the tone (of the three the window opens with,
        // side by side from x 0.22, y 0.46..0.87) dragged to its bottom: the
        // tone drops on the main sink.
        CDaxFilterBankF bank;
        bank.SetBandCount(3);
        int band = 0;
        while (band < 2 && bank.GetBandEdgeHz(band, 1) < kTone)
            ++band;
        Recorder rec("Main.monitor", dir / "main-eq.raw");
        ASSERT_TRUE(platform::PumpUntil([&] { return rec.Flowing(); }, 5000ms));
        program.Click(e, 0.06, 0.05);
        std::this_thread::sleep_for(1500ms);
        const long on = rec.Frames();
        const double x = 0.22 + 0.26 * (band + 0.5);
        program.X("mousemove --sync " + std::to_string(e.x + static_cast<int>(e.width * x)) + " " +
                  std::to_string(e.y + static_cast<int>(e.height * 0.665)) + " mousedown 1 sleep 0.1 mousemove " +
                  std::to_string(e.x + static_cast<int>(e.width * x)) + " " +
                  std::to_string(e.y + static_cast<int>(e.height * 0.9)) + " sleep 0.1 mouseup 1");
        const long moved = rec.Frames();
        // What is heard follows the slide after the blocks already queued
        // and the server's buffer have played, later on a loaded machine:
        // the drop is looked for over the next seconds.
        constexpr long kLookFor = 5 * kRecordRate;
        ASSERT_TRUE(platform::PumpUntil([&] { return rec.Frames() >= moved + kLookFor + kRecordRate; }, 15000ms));
        rec.Stop();
        EXPECT_TRUE(program.Screenshot(e, screenshot::OutputFolder() / "equalizer-window-deck-a-band-down.png"));
        const std::vector<double> s = rec.Channel(0);
        ASSERT_GE(static_cast<long>(s.size()), moved + kLookFor + kRecordRate * 3 / 4);
        // Before: the equalizer on at about unity; after: the band gone, in
        // every half second from the first one it is gone in.
        const double before = Rms(s, on - kRecordRate / 2, kRecordRate / 2) / (kAmplitude / std::sqrt(2.0));
        long gone = -1;
        for (long at = moved; at + kRecordRate / 4 <= moved + kLookFor && gone < 0; at += kRecordRate / 20)
            if (Rms(s, at, kRecordRate / 4) / (kAmplitude / std::sqrt(2.0)) < 0.3 * before)
                gone = at;
        const double after =
            gone < 0 ? 1.0 : Rms(s, gone + kRecordRate / 4, kRecordRate / 2) / (kAmplitude / std::sqrt(2.0));
        std::printf("main sink: the tone in band %d at %.3f with the equalizer on, %.3f with the band down, "
                    "%.2f s after the drag\n",
                    band, before, after, gone < 0 ? -1.0 : static_cast<double>(gone - moved) / kRecordRate);
        EXPECT_GT(before, 0.7);
        EXPECT_GE(gone, 0) << "the band down was not heard within " << kLookFor / kRecordRate << " s";
        EXPECT_LT(after, 0.3 * before);
    }

    // Main: deck A alone at full level (the fader starts at deck A);
    // headphones: the centred fader at the wedge's full gain, level 0.7; each
    // through the buffers' volume law.
    const auto heard = [](float level) { return std::pow(10.0, CDaxDirectSound::LinearToVolume(level) / 2000.0); };
    struct Sink {
        const char* name;
        const Recorder& rec;
        double expected;
    } sinks[] = {{"main", mainRec, heard(1.0f)}, {"headphones", phonesRec, heard(0.7f)}};
    for (const Sink& sink : sinks) {
        SCOPED_TRACE(sink.name);
        const std::vector<double> s = sink.rec.Channel(0, sink.name);
        const long first = FirstSound(s, 0, 200.0);
        ASSERT_GE(first, 0) << "nothing was heard";
        // After the start fade, a second of the tone.
        const long from = first + kRecordRate / 2;
        ASSERT_GT(static_cast<long>(s.size()), from + kRecordRate);
        EXPECT_NEAR(PeakFrequency(s, from, kRecordRate / 2), kTone, 8.0);
        const double gain = Rms(s, from, kRecordRate) / (kAmplitude / std::sqrt(2.0));
        std::printf("%s sink: deck A heard at %.3f of the source (expected %.3f)\n", sink.name, gain, sink.expected);
        EXPECT_NEAR(gain, sink.expected, 0.05);
    }
}

} // namespace
