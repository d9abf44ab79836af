// A DJ's set: the whole program on a display of its own with a window
// manager (openbox) and the test sinks, driven only through its windows with
// xdotool (paths typed into the real file dialogs, clicks), recorded on
// both sinks. The first session starts from an empty settings store, fills
// both decks' lists, picks the headphones device, plays deck A, cross-fades
// to deck B while it plays, and quits; the second start brings back the
// lists and the devices, and deck B sounds on the main sink as soon as it is
// started. That session is killed with SIGKILL; the next start reads whole
// lists and settings.

#include "decks/deck_layout.h"
#include "decks/list_file_format.h"
#include "decks/list_file_io.h"
#include "tests/support/deck_screen.h"
#include "tests/support/program_run.h"
#include "tests/support/sound_capture.h"
#include "tests/support/x_windows.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sound_capture;
using Clock = std::chrono::steady_clock;

namespace {

using program_run::WaitFor;
using x_windows::HaveTool;
const auto Slurp = program_run::ReadFile;

// The deck's needle button in its layout, and the main mixer's cross fader
// (its right end) as fractions of the window.
constexpr int kNeedleComponent = 48;
constexpr double kCrossFaderRight = 0.76, kCrossFaderY = 0.74;

// The strongest frequency of the recording over [from, from + count), 0
// when it is silent. The sound server's short gaps are taken out of what was
// heard, so it can end before a mark read as the recorder's frame count: a
// stretch past its end is the last one it has.
double ToneAt(const std::vector<double>& s, long from, long count)
{
    from = std::min(from, static_cast<long>(s.size()) - count);
    if (from < 0 || Rms(s, from, count) < 100.0)
        return 0.0;
    return PeakFrequency(s, from, count);
}

// Waits until the last quarter second on the sink is the tone. A loaded
// machine can take seconds to pass a click on to the program, so what is
// heard tells when it took effect; the bound only catches a click that
// never did.
bool HearsTone(const Recorder& recorder, double hz)
{
    const long piece = kRecordRate / 4;
    return WaitFor(
        [&] {
            const std::vector<double> s = recorder.Left();
            return std::abs(ToneAt(s, static_cast<long>(s.size()) - piece, piece) - hz) < 15.0;
        },
        10s, 100ms);
}

class DjSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = WhyNoTestSinks())
            GTEST_SKIP() << why;
        if (!HaveTool("Xvfb") || !HaveTool("openbox") || !HaveTool("xdotool") || !HaveTool("sox"))
            GTEST_SKIP() << "needs Xvfb, openbox, xdotool and sox";
        folder = program_run::TempFolder("dj-set");
        fs::create_directories(folder / "music");
        screen.emplace(1280, 1024, folder, true);
        ASSERT_FALSE(screen->Name().empty());
        display = screen->On();
    }
    void TearDown() override
    {
        program_run::Kill(pid);
        screen.reset();
        if (!folder.empty())
            fs::remove_all(folder);
    }

    void Start(const std::string& label)
    {
        report = folder / ("report-" + label);
        state = folder / ("state-" + label);
        errors = folder / ("stderr-" + label);
        program_run::Changes changes = program_run::PrivateFolders(folder);
        changes["DISPLAY"] = display.Name();
        changes["QT_QPA_PLATFORM"] = "xcb";
        changes["TENVO_STARTUP_REPORT"] = report.string();
        changes["TENVO_STATE_REPORT"] = state.string();
        started = Clock::now();
        ASSERT_EQ(program_run::StartAndWaitForStartup(pid, changes, errors, report, 20s, 50ms),
                  program_run::Startup::Complete)
            << Slurp(errors);
        ASSERT_TRUE(WaitFor([&] { return !Window("^Main Mixer$").empty(); }, 10s));
        // The tip of the day stays open over the main mixer's middle: its
        // keys would reach the root dialog, whose Escape ends the program.
        std::this_thread::sleep_for(1500ms);
    }
    std::string X(const std::string& args) const { return display.X(args); }
    std::string Window(const std::string& title) const { return display.Window(pid, title); }
    std::set<std::string> Windows() const { return display.Windows(pid, "."); }
    // Clicks at fractions of the window's size.
    void ClickAt(const std::string& window, double fx, double fy, int clicks = 1) const
    {
        display.ClickIn(window, fx, fy, clicks);
    }
    // A click on a component of a deck window's layout.
    void ClickDeck(const std::string& deck, int component)
    {
        const x_windows::Geometry g = display.GeometryOf(deck);
        const auto [x, y] = DeckComponentCentre(0, 0, g.width, g.height, component);
        X("mousemove --window " + deck + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    // Add File on the play list window, the path typed into the dialog.
    void AddFile(const std::string& list, const std::string& file)
    {
        const std::set<std::string> before = Windows();
        ClickAt(list, 0.05, 1.5 / 6.0);
        const std::string dialog = display.WaitForNewWindow(pid, before, "Open", 10s);
        ASSERT_FALSE(dialog.empty()) << "no file dialog";
        ASSERT_TRUE(display.EnterIntoDialog(pid, dialog, file, "windowactivate")) << "the dialog stayed";
    }
    void Close()
    {
        const std::string root = Window("^Tenvo 1.2$");
        ASSERT_FALSE(root.empty());
        X("windowactivate --sync " + root + " key Escape");
        const std::optional<int> status = program_run::WaitForExit(pid, 15s);
        pid = -1;
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0) << Slurp(errors);
    }
    std::vector<listfile::Entry> List(char deck) const
    {
        std::vector<listfile::Entry> entries;
        std::string text;
        const fs::path file = folder / "data" / "Orvane" / "Tenvo" / (std::string("Deck") + deck + "PlayList.m3u");
        if (listfile::ReadRegularFile(file.string(), text))
            listfile::ReadM3u(text, entries);
        return entries;
    }
    std::map<std::string, std::string> Settings() const
    {
        QSettings file(QString::fromStdString((folder / "config" / "Orvane" / "Tenvo.conf").string()),
                       QSettings::IniFormat);
        std::map<std::string, std::string> out;
        out["status"] = file.status() == QSettings::NoError ? "ok" : "damaged";
        file.beginGroup("Settings");
        for (const QString& key : file.childKeys())
            out[key.toStdString()] = file.value(key).toString().toStdString();
        return out;
    }
    std::map<std::string, double> State() const { return program_run::ReadState(state); }

    fs::path folder, report, state, errors;
    std::optional<x_windows::PrivateDisplay> screen;
    x_windows::Display display;
    pid_t pid = -1;
    Clock::time_point started;
};

TEST_F(DjSet, ASetIsPlayedAndTheNextStartBringsItBack)
{
    const std::string toneA = (folder / "music" / "a 440.wav").string();
    const std::string toneA2 = (folder / "music" / "a 550.wav").string();
    const std::string toneB = (folder / "music" / "b 660.wav").string();
    for (const auto& [file, hz] : {std::pair{toneA, 440}, {toneA2, 550}, {toneB, 660}})
        ASSERT_EQ(std::system(("sox -D -q -n -r 44100 -b 16 -c 2 '" + file + "' synth 30 sine " + std::to_string(hz) +
                               " vol 0.4").c_str()),
                  0);

    // ---- the first session, from an empty store
    Start("first");
    const std::string listA = Window("^Deck A Play List"), listB = Window("^Deck B Play List");
    ASSERT_FALSE(listA.empty());
    ASSERT_FALSE(listB.empty());
    // "Headphones" as the headphones device: the main mixer's "Options"
    // button, the configuration window's second chooser (its cell x
    // 0..0.44, y 0.42..0.56), which opens its list for the name to be typed
    // and taken. A device change stops the platters, so this comes before
    // the tracks are loaded.
    const std::string mixer = Window("^Main Mixer$");
    ClickAt(mixer, 0.95, (71.0 * 6 + 29) / 600);
    ASSERT_TRUE(WaitFor([&] { return !Window("^Tenvo Configuration$").empty(); }, 5s));
    const std::string configure = Window("^Tenvo Configuration$");
    std::this_thread::sleep_for(300ms);
    ClickAt(configure, 0.22, 0.49);
    std::this_thread::sleep_for(500ms);
    X("type --delay 20 Headphones");
    X("key Return");
    std::this_thread::sleep_for(700ms);
    ClickAt(mixer, 0.95, (71.0 * 6 + 29) / 600);
    std::this_thread::sleep_for(300ms);

    AddFile(listA, toneA);
    AddFile(listA, toneA2);
    AddFile(listB, toneB);
    // The first row of each list goes to its deck.
    ClickAt(listA, 0.5, 0.22, 2);
    ClickAt(listB, 0.5, 0.22, 2);

    // The main volume up: a click at the top of its slide.
    ClickAt(mixer, 0.15, 0.21 + 0.003);

    Recorder main("Main.monitor", folder / "main.raw");
    ASSERT_TRUE(WaitFor([&] { return main.Flowing(); }, 5s));
    // The double click loaded each deck's first track and set its platter
    // turning; the needle goes down on deck A.
    const std::string deckA = Window("^Deck A$"), deckB = Window("^Deck B$");
    ClickDeck(deckA, kNeedleComponent);
    EXPECT_TRUE(HearsTone(main, 440.0)) << "deck A not heard within 10 s of its needle";
    std::this_thread::sleep_for(1000ms);
    const long aPlaying = main.Frames();
    // Deck B plays too; the cross fader goes over to it (a click at the
    // right end of its slide).
    ClickDeck(deckB, kNeedleComponent);
    std::this_thread::sleep_for(1000ms);
    ClickAt(mixer, kCrossFaderRight, kCrossFaderY);
    EXPECT_TRUE(HearsTone(main, 660.0)) << "deck B not heard within 10 s of the cross-fade";
    std::this_thread::sleep_for(500ms);
    const long bAcross = main.Frames();
    main.Stop();
    const auto firstLength = std::chrono::duration<double>(Clock::now() - started).count();
    Close();

    int gaps = 0;
    const std::vector<double> heard = main.Channel(0, &gaps);
    const long piece = kRecordRate / 4;
    // What the program held and said at its close, for a failure below.
    auto told = [&] {
        std::string out = "; at the close:";
        for (const auto& [name, value] : State())
            out += " " + name + "=" + std::to_string(value);
        return out + "; its stderr:\n" + Slurp(errors);
    };
    EXPECT_NEAR(ToneAt(heard, aPlaying - piece, piece), 440.0, 15.0) << "deck A not heard on the main sink" << told();
    EXPECT_NEAR(ToneAt(heard, bAcross - piece, piece), 660.0, 15.0)
        << "deck B not heard after the cross-fade" << told();

    // What the session left: both lists, the devices, every setting read at
    // start-up with its value.
    ASSERT_EQ(List('A').size(), 2u);
    EXPECT_EQ(List('A')[0].path, toneA);
    EXPECT_EQ(List('A')[1].path, toneA2);
    ASSERT_EQ(List('B').size(), 1u);
    EXPECT_EQ(List('B')[0].path, toneB);
    std::map<std::string, std::string> settings = Settings();
    EXPECT_EQ(settings["status"], "ok");
    EXPECT_EQ(settings["soundDevicePhones"], "Headphones");
    EXPECT_EQ(settings["soundDeviceMain"], "Main");
    EXPECT_TRUE(settings.count("metersEnabledDeckB"));
    EXPECT_TRUE(settings.count("numBandsInPlotDeckA"));
    const double writes = State()["settingsFileWrites"];
    std::printf("settings file: %.0f writes in a %.0f s session, %.1f a minute\n", writes, firstLength,
                writes * 60.0 / firstLength);
    ::testing::Test::RecordProperty("settings file writes a minute", std::to_string(writes * 60.0 / firstLength));

    // ---- the second session: everything is back
    Start("second");
    EXPECT_EQ(Slurp(errors).find("is not there"), std::string::npos) << Slurp(errors);
    EXPECT_EQ(Settings()["soundDevicePhones"], "Headphones");
    EXPECT_EQ(Settings()["soundDeviceMain"], "Main");
    const std::string listB2 = Window("^Deck B Play List");
    ASSERT_FALSE(listB2.empty());
    ClickAt(listB2, 0.5, 0.22, 2);
    ClickAt(Window("^Main Mixer$"), kCrossFaderRight, kCrossFaderY);
    Recorder again("Main.monitor", folder / "again.raw");
    ASSERT_TRUE(WaitFor([&] { return again.Flowing(); }, 5s));
    std::this_thread::sleep_for(1000ms);
    const long pressed = again.Frames();
    ClickDeck(Window("^Deck B$"), kNeedleComponent);
    std::this_thread::sleep_for(2500ms);
    again.Stop();
    const std::vector<double> second = again.Channel(0, &gaps);
    const long first = FirstSound(second, pressed, 200.0);
    ASSERT_GE(first, 0) << "deck B not heard on the main sink";
    EXPECT_LT(first - pressed, kRecordRate * 3 / 2) << "deck B took more than 1.5 s to sound";
    EXPECT_NEAR(ToneAt(second, static_cast<long>(second.size()) - piece, piece), 660.0, 15.0);

    // Killed in the middle of the session, after one more file for deck B.
    AddFile(listB2, toneA);
    program_run::Kill(pid);
    pid = -1;

    // ---- the next start reads whole lists and settings
    settings = Settings();
    EXPECT_EQ(settings["status"], "ok");
    EXPECT_EQ(settings["soundDevicePhones"], "Headphones");
    EXPECT_EQ(List('A').size(), 2u);
    const std::vector<listfile::Entry> b = List('B');
    ASSERT_GE(b.size(), 1u);
    for (const listfile::Entry& e : b)
        EXPECT_TRUE(fs::exists(e.path)) << e.path;
    Start("third");
    EXPECT_EQ(Slurp(errors).find("damaged"), std::string::npos) << Slurp(errors);
    Close();
    EXPECT_EQ(List('A').size(), 2u);
}

} // namespace
