// The key map: every row of the held, press and release tables for both
// decks, with the modifiers that change or cancel them; then the same keys
// driving the real windows through the root dialog and its poll thread.

#include "core/app_globals.h"
#include "core/messages.h"
#include "decks/deck.h"
#include "frame/key_commands.h"
#include "frame/keyboard.h"
#include "frame/root_dialog.h"
#include "mixers/equalizer.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/input/keyboard_state.h"
#include "platform/registry/registry.h"
#include "platform/system/platform_facts.h"
#include "platform/window/scripted_dialogs.h"
#include "tests/support/good_platform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using platform::KeyboardState;

namespace {

// Writes down every operation a key asks for.
class Recorder : public CTenvoKeyTargets {
public:
    // Kept in the order asked, and compared in that order: letting go of F must give "nudge off A"
    // before "reverse off A".
    std::vector<std::string> calls;

    void StepTempo(int d, double s) override { Add("tempo", d, s); }
    void StepSpindle(int d, double s) override { Add("nudge", d, s); }
    void AddTempoSteps(int d, int n) override { Add("tempo steps", d, n); }
    void StepEqualizerBand(int d, int b, double s) override { Add("band " + std::to_string(b), d, s); }
    void StepDeckLevel(bool p, int d, double s) override { Add(p ? "phones level" : "level", d, s); }
    // Deck -1 marks a control that belongs to no deck, so the text carries no letter.
    void StepVolume(bool p, double s) override { Add(p ? "phones volume" : "volume", -1, s); }
    void StepCrossFader(bool p, double s) override { Add(p ? "phones fader" : "fader", -1, s); }
    void SetPositionFraction(int d, double f) override { Add("position", d, f); }
    void ResetWindowPositions() override { calls.push_back("reset places"); }
    void ToggleFullScreen() override { calls.push_back("full screen"); }
    void PressEject(int d) override { Add("eject", d); }
    void PressStartStop(int d) override { Add("start/stop", d); }
    void PressNeedle(int d) override { Add("needle", d); }
    void PressReverse(int d) override { Add("reverse on", d); }
    void PressPreviousTrack(int d) override { Add("previous", d); }
    void PressNextTrack(int d) override { Add("next", d); }
    void PressFastForward(int d) override { Add("fast forward on", d); }
    void PressRewind(int d) override { Add("rewind on", d); }
    void GenerateHelpPages() override { calls.push_back("help pages"); }
    void ResetSpindle(int d) override { Add("nudge off", d); }
    void ReleaseReverse(int d) override { Add("reverse off", d); }
    void ReleaseFastForward(int d) override { Add("fast forward off", d); }
    void ReleaseRewind(int d) override { Add("rewind off", d); }
    void EndKeyboardScratch(int d) override { Add("scratch end", d); }

private:
    // Builds one line such as "band 1 A +0.05". NAN stands for no value, since 0 is a real one: a
    // jump to the start is recorded as "position A +0".
    void Add(const std::string& what, int deck, double value = NAN)
    {
        std::string text = what;
        if (deck >= 0)
            text += deck == 0 ? " A" : " B";
        if (!std::isnan(value)) {
            char number[32];
            // The + flag shows the direction even for 0, and %g rounds to six significant digits,
            // so a fraction worked out as 0.6000000000000001 still reads +0.6.
            std::snprintf(number, sizeof number, " %+g", value);
            text += number;
        }
        calls.push_back(text);
    }
};

// Picks the entry point a case goes through: the polled key, the forwarded press or the forwarded
// release. Describe indexes its names by these values, so the two orders must agree.
enum Kind { Held, Down, Up };
constexpr KeyModifiers kNone{false, false}, kShift{false, true}, kCtrl{true, false}, kBoth{true, true};

// One key event and the exact operations it must ask for; an empty list means the key must do
// nothing with these modifiers.
struct Case {
    Kind kind;
    int key;
    KeyModifiers modifiers;
    std::vector<std::string> calls;
};

std::string Describe(const Case& c)
{
    const char* kinds[] = {"held", "down", "up"};
    char text[64];
    std::snprintf(text, sizeof text, "%s 0x%02X ctrl=%d shift=%d", kinds[c.kind], c.key,
                  c.modifiers.ctrl, c.modifiers.shift);
    return text;
}

TEST(KeyMap, EveryRowForBothDecks)
{
    // Polled keys are written as characters such as ',' and forwarded ones as virtual-key codes
    // such as vk::kOemComma, so one physical key can stand in the table under two values. The same
    // letter can also do different things by route: 'F' held nudges deck A, while a press of 'F'
    // with Ctrl turns its reverse on, and one release of 'F' has to end both.
    const Case cases[] = {
        // Tempo and fine tempo: any modifier cancels them.
        {Held, 'R', kNone, {"tempo A +0.05"}},   {Held, 'Q', kNone, {"tempo A -0.05"}},
        {Held, 'P', kNone, {"tempo B +0.05"}},   {Held, 'U', kNone, {"tempo B -0.05"}},
        {Held, 'E', kNone, {"tempo A +0.005"}},  {Held, 'W', kNone, {"tempo A -0.005"}},
        {Held, 'O', kNone, {"tempo B +0.005"}},  {Held, 'I', kNone, {"tempo B -0.005"}},
        {Held, 'R', kCtrl, {}},                  {Held, 'P', kShift, {}},
        {Held, 'I', kBoth, {}},
        // Nudge; Shift gives whole tempo steps; Ctrl cancels.
        {Held, 'F', kNone, {"nudge A +0.05"}},   {Held, 'V', kNone, {"nudge A -0.05"}},
        {Held, 'J', kNone, {"nudge B +0.05"}},   {Held, 'M', kNone, {"nudge B -0.05"}},
        {Held, 'F', kShift, {"tempo steps A +1"}}, {Held, 'M', kShift, {"tempo steps B -1"}},
        {Held, 'V', kCtrl, {}},                  {Held, 'J', kBoth, {}},
        // Equalizer bands; Shift the larger step; Ctrl cancels.
        {Held, 'A', kNone, {"band 0 A +0.05"}},  {Held, 'Z', kNone, {"band 0 A -0.05"}},
        {Held, 'S', kNone, {"band 1 A +0.05"}},  {Held, 'X', kNone, {"band 1 A -0.05"}},
        {Held, 'D', kNone, {"band 2 A +0.05"}},  {Held, 'C', kNone, {"band 2 A -0.05"}},
        {Held, 'K', kNone, {"band 0 B +0.05"}},  {Held, ',', kNone, {"band 0 B -0.05"}},
        {Held, 'L', kNone, {"band 1 B +0.05"}},  {Held, '.', kNone, {"band 1 B -0.05"}},
        {Held, ';', kNone, {"band 2 B +0.05"}},  {Held, '/', kNone, {"band 2 B -0.05"}},
        {Held, 'S', kShift, {"band 1 A +0.2"}},  {Held, '/', kShift, {"band 2 B -0.2"}},
        {Held, 'K', kCtrl, {}},
        // Levels, volume, cross fader; Ctrl moves the headphones mixer's.
        {Held, 'T', kNone, {"level A +0.01"}},   {Held, 'G', kNone, {"level A -0.01"}},
        {Held, 'Y', kNone, {"level B +0.01"}},   {Held, 'H', kNone, {"level B -0.01"}},
        {Held, 'T', kShift, {"level A +0.1"}},   {Held, 'T', kBoth, {"phones level A +0.1"}},
        {Held, 'H', kCtrl, {"phones level B -0.01"}},
        {Held, 0x21, kNone, {"volume +0.01"}},   {Held, 0x22, kNone, {"volume -0.01"}},
        {Held, 0x21, kShift, {"volume +0.1"}},   {Held, 0x22, kCtrl, {"phones volume -0.01"}},
        {Held, 'N', kNone, {"fader +0.02"}},     {Held, 'B', kNone, {"fader -0.02"}},
        {Held, 'N', kShift, {"fader +0.2"}},     {Held, 'B', kBoth, {"phones fader -0.2"}},
        {Held, 'B', kCtrl, {"phones fader -0.02"}},
        {Held, '1', kNone, {}},
        // Jumps in the track: no modifier at all.
        {Down, '1', kNone, {"position A +0"}},   {Down, '2', kNone, {"position A +0.2"}},
        {Down, '3', kNone, {"position A +0.4"}}, {Down, '4', kNone, {"position A +0.6"}},
        {Down, '5', kNone, {"position A +0.8"}}, {Down, '6', kNone, {"position B +0"}},
        {Down, '7', kNone, {"position B +0.2"}}, {Down, '8', kNone, {"position B +0.4"}},
        {Down, '9', kNone, {"position B +0.6"}}, {Down, '0', kNone, {"position B +0.8"}},
        {Down, '3', kCtrl, {}},                  {Down, '3', kShift, {}},
        // Window places, whatever the modifiers.
        {Down, vk::kHome, kNone, {"reset places"}}, {Down, vk::kHome, kBoth, {"reset places"}},
        {Down, vk::kEnd, kCtrl, {"full screen"}},
        // Transport: Ctrl without Shift.
        {Down, 'A', kCtrl, {"eject A"}},         {Down, 'J', kCtrl, {"eject B"}},
        {Down, 'S', kCtrl, {"start/stop A"}},    {Down, 'K', kCtrl, {"start/stop B"}},
        {Down, 'D', kCtrl, {"needle A"}},        {Down, 'L', kCtrl, {"needle B"}},
        {Down, 'F', kCtrl, {"reverse on A"}},    {Down, vk::kOem1, kCtrl, {"reverse on B"}},
        {Down, 'C', kCtrl, {"previous A"}},      {Down, vk::kOemPeriod, kCtrl, {"previous B"}},
        {Down, 'V', kCtrl, {"next A"}},          {Down, vk::kOem2, kCtrl, {"next B"}},
        {Down, 'X', kCtrl, {"fast forward on A"}}, {Down, vk::kOemComma, kCtrl, {"fast forward on B"}},
        {Down, 'Z', kCtrl, {"rewind on A"}},     {Down, 'M', kCtrl, {"rewind on B"}},
        {Down, 'S', kBoth, {}},                  {Down, 'S', kNone, {}},
        {Down, vk::kF5, kBoth, {"help pages"}},  {Down, vk::kF5, kCtrl, {}},
        // Releases end what the press or the hold started, whatever the
        // modifiers are by then (Ctrl or Shift may go first).
        {Up, 'F', kNone, {"nudge off A", "reverse off A"}},
        {Up, 'F', kCtrl, {"nudge off A", "reverse off A"}},
        {Up, 'F', kShift, {"nudge off A", "reverse off A"}},
        {Up, 'V', kShift, {"nudge off A"}},      {Up, 'J', kNone, {"nudge off B"}},
        {Up, 'M', kNone, {"nudge off B", "rewind off B"}},
        {Up, 'M', kBoth, {"nudge off B", "rewind off B"}},
        {Up, vk::kOem1, kNone, {"reverse off B"}}, {Up, vk::kOem1, kCtrl, {"reverse off B"}},
        {Up, vk::kOemComma, kShift, {"fast forward off B"}}, {Up, 'X', kNone, {"fast forward off A"}},
        {Up, 'Z', kCtrl, {"rewind off A"}},      {Up, 'W', kBoth, {"scratch end A"}},
        {Up, 'O', kNone, {"scratch end B"}},     {Up, 'R', kNone, {}},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so calls from one row cannot show up in the next.
        Recorder recorder;
        switch (c.kind) {
        case Held: OnPolledKey(recorder, static_cast<char>(c.key), c.modifiers); break;
        case Down: OnKeyDownForwarded(recorder, c.key, c.modifiers); break;
        case Up: OnKeyUpForwarded(recorder, c.key, c.modifiers); break;
        }
        EXPECT_EQ(recorder.calls, c.calls) << Describe(c);
    }
}

// ---- the real windows ----

class WindowKeysTest : public ::testing::Test {
protected:
    // Registry folder, platform facts and data folder are replaced before the dialog is built, so
    // that it starts from the test's own settings rather than the user's. A fatal failure in here
    // skips the test body but not TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        platform::SetRegistryFolder(folder.path().toStdString());
        platform::InjectPlatformFacts(GoodPlatformFacts());
        CTenvoDlg::SetStageSleep(1ms);
        setenv("XDG_DATA_HOME", (folder.path() + "/data").toStdString().c_str(), 1);
        dialog = std::make_unique<CTenvoDlg>();
        ASSERT_TRUE(dialog->OnInitDialog());
        // The keyboard state is one shared instance, so keys left down by an earlier test would
        // count as held here.
        KeyboardState::Instance().Clear();
        // Once the windows have shown, the root dialog active and bound:
        // modifiers and held keys read.
        platform::PumpUntil([] { return false; }, 50ms);
        QApplication::setActiveWindow(dialog->Widget());
        g_keyboard.SetWindow(dialog->Handle());
    }
    void TearDown() override
    {
        KeyboardState::Instance().Clear();
        // Destroyed while the registry folder and platform facts are still the test's own, since
        // anything the dialog reads or saves on its way out must stay in the temporary folder.
        // After a failed SetUp the pointer may be empty, and reset then does nothing.
        dialog.reset();
        QApplication::setActiveWindow(nullptr);
        CTenvoDlg::SetStageSleep(200ms);
        platform::InjectPlatformFacts(std::nullopt);
        platform::SetRegistryFolder("");
    }
    // Sends the message the root dialog gets for a polled key, without the poll thread. The send
    // returns once the window has handled it, so the slide can be read on the next line.
    void Held(char key) { platform::SendMessage(dialog->Handle(), WM_APP_KEY_HELD, static_cast<platform::WPARAM>(key), 0); }
    // Ctrl+"," typed on the view holds deck B's fast forward; letting go of
    // Ctrl first and then of "," still ends it.
    void CtrlCommaHoldsFastForward(QWidget* view)
    {
        CNiButton& fastForward = dialog->Deck(1)->GetControls().fastForward;
        // No track is loaded in these tests, so the button is enabled by hand.
        fastForward.SetEnabled(true);
        const auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
            QKeyEvent event(type, key, modifiers);
            QApplication::sendEvent(view, &event);
        };
        send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        send(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier);
        // The view only forwards the key; the button changes when the root dialog's queue is
        // served, so the test has to pump messages while it waits.
        EXPECT_TRUE(platform::PumpUntil([&] { return fastForward.Value(); }, 5s));
        send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        // This release no longer carries Ctrl, so it must be matched by its key alone; a check for
        // Ctrl here would leave fast forward on.
        send(QEvent::KeyRelease, Qt::Key_Comma, Qt::NoModifier);
        EXPECT_TRUE(platform::PumpUntil([&] { return !fastForward.Value(); }, 5s));
    }

    QTemporaryDir folder;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<CTenvoDlg> dialog;
};

TEST_F(WindowKeysTest, HeldKeysStepTheWindowsSlidesAndStopAtTheirEnds)
{
    CDaxMainMixer& mixer = *dialog->MainMixer();
    CDaxHeadphonesMixer& phones = *dialog->HeadphonesMixer();
    CNiSlide& tempoA = dialog->Deck(0)->GetControls().tempo;
    CNiSlide& bandB2 = dialog->Equalizer(1)->bandSlides[2];
    struct Step {
        char key;
        int ctrlShift;  // bit 0 Ctrl, bit 1 Shift
        CNiSlide* slide;
        double step;
    };
    // The rows run in order on the same windows and each leaves its slide at an end. Shift+N
    // therefore starts with the main cross fader already at its maximum, where the clamp expects
    // no movement, and '/' starts band 2 of deck B from the top that ';' left.
    const Step steps[] = {
        {'R', 0, &tempoA, +0.05},
        {'N', 0, &mixer.crossFader, +0.02},
        {'N', 2, &mixer.crossFader, +0.2},
        {'N', 1, &phones.crossFader, +0.02},
        {'T', 3, &phones.deckLevel[0], +0.1},
        {'G', 2, &mixer.deckLevel[0], -0.1},
        {0x22, 0, &mixer.volume, -0.01},
        {';', 0, &bandB2, +0.05},
        {'/', 0, &bandB2, -0.05},
    };
    for (const Step& s : steps) {
        // Both modifiers are set for each row, which also lets go of those of the row before. For
        // 3 both bits are set, for 2 only Shift.
        KeyboardState::Instance().SetKey(platform::DIK_LCONTROL, s.ctrlShift & 1);
        KeyboardState::Instance().SetKey(platform::DIK_RSHIFT, s.ctrlShift & 2);
        const double before = s.slide->Value();
        const double min = s.slide->GetAxis().GetMinimum(), max = s.slide->GetAxis().GetMaximum();
        Held(s.key);
        // The step may be cut short by the end of the axis. With a maximum of 1, say, a slide at
        // 0.99 and a step of 0.02 must end at 1, not 1.01.
        EXPECT_NEAR(s.slide->Value(), std::clamp(before + s.step, min, max), 1e-9) << s.key;
        // Held long enough, the slide stops at its end.
        for (int i = 0; i < 500; ++i)
            Held(s.key);
        // 500 sends of even the smallest step, 0.01, add up to a travel of 5.
        EXPECT_DOUBLE_EQ(s.slide->Value(), s.step > 0 ? max : min) << s.key;
    }
    // Ctrl+R does nothing.
    KeyboardState::Instance().SetKey(platform::DIK_LCONTROL, true);
    KeyboardState::Instance().SetKey(platform::DIK_RSHIFT, false);
    // The first row left the tempo at its maximum, where a working R could not move it either;
    // from 0 a step would show.
    tempoA.SetValue(0.0);
    Held('R');
    EXPECT_EQ(tempoA.Value(), 0.0);
}

TEST_F(WindowKeysTest, PollThreadMovesAHeldKeysSlideOneStepPerPass)
{
    CNiSlide& fader = dialog->MainMixer()->crossFader;
    // Starting at -1 leaves the fader room to climb: five steps of 0.02 take it to -0.9, and the
    // 1e-9 below allows for rounding in the sums.
    fader.SetValue(-1.0);
    // Set in the shared keyboard state, with no message sent: only the poll thread can turn this
    // into movement.
    KeyboardState::Instance().SetKey(0x31, true);  // N
    ASSERT_TRUE(platform::PumpUntil([&] { return fader.Value() >= -1.0 + 5 * 0.02 - 1e-9; }, 10s));
    KeyboardState::Instance().SetKey(0x31, false);
    // The last send may still be on its way.
    platform::PumpUntil([] { return false; }, 100ms);
    // Distance from the start counted in steps: a fader at -0.86 gives 0.14 / 0.02 = 7. How many
    // passes fit in is up to timing, so the test asks only for a whole number.
    const double steps = (fader.Value() + 1.0) / 0.02;
    EXPECT_NEAR(steps, std::round(steps), 1e-6) << "not whole steps: " << fader.Value();
    const double stopped = fader.Value();
    platform::PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(fader.Value(), stopped);
}

TEST_F(WindowKeysTest, LosingTheFocusWithKeysHeldStopsTheirActions)
{
    CNiSlide& tempo = dialog->Deck(0)->GetControls().tempo;
    CNiSlide& spindle = dialog->Deck(0)->GetControls().spindle;
    QWidget* view = dialog->DeckView(0);
    ASSERT_NE(view, nullptr);
    QApplication::setActiveWindow(view);
    ASSERT_EQ(KeyboardState::Instance().BoundWindow(), dialog->Deck(0)->Handle());
    // R and F held on deck A's window: the tempo climbs, the nudge is held.
    for (int key : {Qt::Key_R, Qt::Key_F}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
    }
    // With steps of 0.05, passing 0.1 from zero takes a third step, so both keys are seen to
    // repeat and not just to act once.
    ASSERT_TRUE(platform::PumpUntil([&] { return tempo.Value() > 0.1 && spindle.Value() > 0.1; }, 10s));

    // No release event is sent to the view: losing the active window alone must end both keys.
    QApplication::setActiveWindow(nullptr);
    // The forwarded release of F brings the nudge back; R moves no further.
    EXPECT_TRUE(platform::PumpUntil([&] { return spindle.Value() == 0.0; }, 5s));
    platform::PumpUntil([] { return false; }, 100ms);
    const double stopped = tempo.Value();
    platform::PumpUntil([] { return false; }, 300ms);
    // R has no release action of its own in the key map, so its slide is not expected to return to
    // 0 as the nudge does; the test asks only that it stops.
    EXPECT_EQ(tempo.Value(), stopped);
}

TEST_F(WindowKeysTest, KeyPressesOnAWindowDriveTheTransport)
{
    QWidget* view = dialog->MainMixer()->View();
    ASSERT_NE(view, nullptr);
    QApplication::setActiveWindow(view);
    // Keys typed on the main mixer's view must reach deck B, so this covers the whole way from a
    // Qt key event to another window's button.
    CtrlCommaHoldsFastForward(view);
}

TEST_F(WindowKeysTest, CtrlSQueuedBehindABusyInterfaceCountsTheCtrlItCameWith)
{
    QWidget* view = dialog->MainMixer()->View();
    ASSERT_NE(view, nullptr);
    QApplication::setActiveWindow(view);
    CNiButton& startStop = dialog->Deck(0)->GetControls().startStop;
    startStop.SetEnabled(true);
    int presses = 0;
    // The handler adds 1 when the button goes on and 0 when it goes off, so a press and its return
    // count once. It refers to presses, which is declared first and so outlives the connection.
    platform::ScopedConnection counting = startStop.ValueChanged.Connect([&](bool on) { presses += on; });

    // Every event of a sequence arrives before the root dialog handles the
    // first forwarded key, as when the interface thread is busy.
    enum Event { CtrlDown, CtrlUp, ShiftDown, ShiftUp, SDown, SUp };
    struct Sequence {
        const char* name;
        std::vector<Event> events;
        int presses;
    };
    // The first and third rows tell the moment of typing from the moment of handling: in one Ctrl
    // is already up when S is handled yet must count, in the other it is down by then yet must
    // not. Reading the live keyboard state would get both wrong.
    const Sequence sequences[] = {
        {"quick Ctrl+S", {CtrlDown, SDown, CtrlUp, SUp}, 1},
        {"S alone", {SDown, SUp}, 0},
        {"S, then Ctrl pressed before it is handled", {SDown, SUp, CtrlDown}, 0},
        {"quick Ctrl+Shift+S", {CtrlDown, ShiftDown, SDown, ShiftUp, CtrlUp, SUp}, 0},
        {"Ctrl+S with Shift pressed after the S", {CtrlDown, SDown, ShiftDown, SUp, ShiftUp, CtrlUp}, 1},
    };
    for (const Sequence& sequence : sequences) {
        presses = 0;
        // Changed before each send, so a press of Ctrl carries Ctrl itself and its release no
        // longer does, and S carries whatever is down at that point.
        Qt::KeyboardModifiers held;
        const auto send = [&](QEvent::Type type, int key) {
            QKeyEvent event(type, key, held);
            QApplication::sendEvent(view, &event);
        };
        for (Event e : sequence.events) {
            switch (e) {
            case CtrlDown: held |= Qt::ControlModifier; send(QEvent::KeyPress, Qt::Key_Control); break;
            case CtrlUp: held &= ~Qt::ControlModifier; send(QEvent::KeyRelease, Qt::Key_Control); break;
            case ShiftDown: held |= Qt::ShiftModifier; send(QEvent::KeyPress, Qt::Key_Shift); break;
            case ShiftUp: held &= ~Qt::ShiftModifier; send(QEvent::KeyRelease, Qt::Key_Shift); break;
            case SDown: send(QEvent::KeyPress, Qt::Key_S); break;
            case SUp: send(QEvent::KeyRelease, Qt::Key_S); break;
            }
        }
        // The first pump of the sequence. Serving messages between the events would handle S with
        // the keys still as typed, and the rows would no longer test the delay.
        platform::PumpMessages();
        EXPECT_EQ(presses, sequence.presses) << sequence.name;
        // Only the third sequence ends with Ctrl down; left there, it would still be down in the
        // keyboard state when the next one starts.
        if (held & Qt::ControlModifier) {
            held &= ~Qt::ControlModifier;
            send(QEvent::KeyRelease, Qt::Key_Control);
        }
        platform::PumpMessages();
    }
}

TEST_F(WindowKeysTest, TheEqualizerWindowForwardsItsKeysAndTakesTheKeyboard)
{
    CDaxEqualizer* eq = dialog->Equalizer(0);
    ASSERT_NE(eq, nullptr);
    QWidget* view = eq->View();
    ASSERT_NE(view, nullptr);
    view->show();
    QApplication::setActiveWindow(view);
    EXPECT_EQ(KeyboardState::Instance().BoundWindow(), eq->Handle());
    // Deck A's equalizer drives deck B here: what the key does depends on the key, not on the
    // window it was typed in.
    CtrlCommaHoldsFastForward(view);
    view->hide();
}

} // namespace
