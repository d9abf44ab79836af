// The deck window without files: tempo, platter, effect chooser, time
// display, timers, tool windows, window handlers, layout and tool tips.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "decks/deck_effects.h"
#include "decks/deck_equalizer.h"
#include "decks/deck_info.h"
#include "decks/deck_layout.h"
#include "decks/play_list.h"
#include "platform/input/keyboard_state.h"
#include "platform/registry/registry.h"
#include "platform/window/screen_metrics.h"
#include "platform/window/scripted_dialogs.h"
#include "tests/support/deck_parts.h"
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Builds a scratch folder whose name ends in the process id, so test programs running at the same
// time do not share files. A folder that already exists is accepted, so tests within one process
// may ask for the same name repeatedly and get the same path.
std::string TempFolder(const char* name)
{
    const fs::path dir = fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir.string();
}

// ---------------------------------------------------------------- tempo

TEST(DeckTempo, LabelAndRateTable)
{
    // The tempo, four times the spindle and the whole steps add up to one percentage, which is
    // limited to 75 either way. For example -8 - 4 - 3 = -15, and 44100 * 0.85 = 37485.
    struct Row {
        float tempo, spindle;
        int steps;
        float base;
        const char* label;
        int rate;
    };
    // Labels and rates are cut, not rounded. The exact products 47628 for 8 % and 77175 for 75 %
    // come out one lower, because the single precision percentage falls just short, while -75 %
    // still gives 11025. The label of 1.25 + 1 is "2.2%", not "2.3%".
    const Row rows[] = {
        {8.0f, 0.0f, 0, 44100.0f, "8.0%", 47627},     // single precision, evaluated wider
        {0.0f, 0.0f, 80, 44100.0f, "75.0%", 77174},   // clamped to 75 %
        {0.0f, 0.0f, -80, 44100.0f, "-75.0%", 11025},
        {2.3f, 0.0f, 0, 44100.0f, "2.3%", 45114},     // the 0.01 nudge keeps 2.3
        {-0.3f, 0.0f, 0, 44100.0f, "-0.3%", 43967},
        {1.0f, 0.0f, 0, 48000.0f, "1.0%", 48479},
        {-0.05f, 0.0f, 0, 44100.0f, "0.0%", 44077},   // shown as 0, rate not rounded
        {0.0f, 0.5f, 0, 44100.0f, "2.0%", 44981},     // the spindle counts four times
        {-8.0f, -1.0f, -3, 44100.0f, "-15.0%", 37485},
        {1.25f, 0.0f, 1, 44100.0f, "2.2%", 45092},
    };
    for (const Row& r : rows) {
        const DeckTempo t = ComputeDeckTempo(r.tempo, r.spindle, r.steps, r.base);
        EXPECT_EQ(t.label, r.label) << r.tempo << " " << r.spindle << " " << r.steps;
        EXPECT_EQ(t.rate, r.rate) << r.tempo << " " << r.spindle << " " << r.steps;
    }
}

// ---------------------------------------------------------------- the deck

class DeckWindowTest : public ::testing::Test {
protected:
    // The shared globals are set before the parts are built, so a value left by another test does
    // not reach the new deck. Building already sends messages to the mixer; they are drained and
    // dropped so that each test counts only what it caused itself.
    void SetUp() override
    {
        platform::SetRegistryFolder(TempFolder("tenvo_deckwin_cfg"));
        g_deckSourceType[0].store(1);
        g_deckPlaying[0].store(0);
        g_actualEqLatencyBlocks[0].store(10);
        g_smallScreen.store(0);
        MakeDeckParts(0, mixer.Handle(), info, list, deck);
        mixer.Drain();
        mixer.log.clear();
    }
    // Shutdown comes before the deck is destroyed, while the information window, the list and the
    // mixer recorder still exist. The playing flag is global and would otherwise carry over into
    // the next test.
    void TearDown() override
    {
        deck->Shutdown();
        deck.reset();
        g_deckPlaying[0].store(0);
    }
    CDaxDeck::Controls& C() { return deck->GetControls(); }
    // Pumps the posted messages into the log first, then takes the newest rate. The log is not
    // cleared, so an older rate is returned when nothing new was sent since; -1 means there was
    // none at all.
    int LastRate()
    {
        mixer.Drain();
        const auto rates = mixer.Only({WM_APP_DECK_RATE});
        return rates.empty() ? -1 : static_cast<int>(rates.back().l);
    }

    // Members are destroyed in reverse order, so the recorder has to stay first: its handle is
    // what the deck parts were given, and it must outlive them.
    MessageRecorder mixer;
    std::unique_ptr<CDaxDeckInfo> info;
    std::unique_ptr<CDaxPlayList> list;
    std::unique_ptr<CDaxDeck> deck;
};

TEST_F(DeckWindowTest, TempoControlsActOnTheRate)
{
    C().tempo.SetValue(1.0);
    EXPECT_EQ(C().tempoLabel.Caption(), "1.0%");
    EXPECT_EQ(LastRate(), 44540);
    // The deck's own rate is the full 44100 * 1.01 = 44541, while the message carries the
    // truncated single precision result, one lower. The two must not be compared for equality.
    EXPECT_NEAR(deck->GetPlaybackRate(), 44541.0, 1e-6);
    // Steps: +1 with the left button, a right release clears them.
    C().tempoUp.UserMouseDown(platform::kMouseLeft, 0, 0, 0);
    C().tempoUp.UserMouseDown(platform::kMouseLeft, 0, 0, 0);
    // Two left presses give two steps, so the label shows 1.0 + 2 = 3.0 %. A right press must
    // leave the count alone, because clearing belongs to the right release that follows.
    C().tempoDown.UserMouseDown(platform::kMouseRight, 0, 0, 0);  // no step, only an update
    EXPECT_EQ(deck->GetTempoSteps(), 2);
    EXPECT_EQ(C().tempoLabel.Caption(), "3.0%");
    EXPECT_NEAR(deck->GetPlaybackRate(), 44541.0, 1e-6);  // without the steps
    C().tempoDown.UserMouseUp(platform::kMouseRight, 0, 0, 0);
    EXPECT_EQ(deck->GetTempoSteps(), 0);
    // Reset keeps the tempo and gives it back.
    C().resetTempo.SetValue(true);
    // While the reset button is down, the slide is locked at 0, so the remembered 1.0 cannot be
    // overtaken by a new setting before the button is released again.
    EXPECT_EQ(C().tempo.Value(), 0.0);
    EXPECT_FALSE(C().tempo.IsEnabled());
    EXPECT_EQ(LastRate(), 44100);
    C().resetTempo.SetValue(false);
    EXPECT_EQ(C().tempo.Value(), 1.0);
    EXPECT_TRUE(C().tempo.IsEnabled());
    // A right release puts the tempo slide to 0; the spindle springs back
    // on any release; the keyboard steps are clamped to the axis.
    C().tempo.UserMouseUp(platform::kMouseLeft, 0, 0, 0);
    EXPECT_EQ(C().tempo.Value(), 1.0);
    C().tempo.UserMouseUp(platform::kMouseRight, 0, 0, 0);
    EXPECT_EQ(C().tempo.Value(), 0.0);
    // The spindle value is a step added to its present position: from 0 it goes to 0.5, which
    // counts four times and shows as 2.0 %.
    deck->SetSpindle(0.5);
    EXPECT_EQ(C().tempoLabel.Caption(), "2.0%");
    C().spindle.UserMouseUp(platform::kMouseLeft, 0, 0, 0);
    EXPECT_EQ(C().spindle.Value(), 0.0);
    // From 0 a step of 20 stops at the axis maximum of 8, and the rate that is sent belongs to the
    // clamped value, not to the requested one.
    deck->SetTempoSlide(20.0);
    EXPECT_EQ(C().tempo.Value(), 8.0);
    EXPECT_EQ(LastRate(), 47627);
}

TEST_F(DeckWindowTest, BalanceAndAutoPan)
{
    // With the manual clock, timers fire only when the test advances the time, so the pan curve
    // does not depend on the speed of the machine. It is switched back at the end because the
    // clock is shared by the whole process.
    platform::UseManualTimerClock(true);
    C().balance.SetValue(0.4);
    mixer.Drain();
    ASSERT_FALSE(mixer.Only({WM_APP_DECK_BALANCE}).empty());
    C().autoPanSpeed.SetValue(1.0);
    C().autoPan.SetValue(true);
    double lowest = 1.0, highest = -1.0;
    // Twelve steps of 100 ms cover 1.2 s, more than one full cycle. Samples a tenth of a cycle
    // apart lie at most 18 degrees from a peak, where the sine is still about 0.951, hence the
    // limits of 0.9 rather than 1.
    for (int i = 0; i < 12; ++i) {
        platform::AdvanceManualTimerClock(100ms);
        platform::PumpMessages();
        lowest = std::min(lowest, C().balance.Value());
        highest = std::max(highest, C().balance.Value());
    }
    // One sine cycle a second swings the balance through both sides.
    EXPECT_LT(lowest, -0.9);
    EXPECT_GT(highest, 0.9);
    C().autoPan.SetValue(false);
    // Switching auto pan off restores the balance from before it started. It was kept in single
    // precision, so the comparison uses 0.4f widened to double; the double 0.4 differs from it by
    // about 6e-9 and would not match.
    EXPECT_DOUBLE_EQ(C().balance.Value(), 0.4f);
    C().balance.UserMouseUp(platform::kMouseRight, 0, 0, 0);
    EXPECT_EQ(C().balance.Value(), 0.0);
    platform::UseManualTimerClock(false);
}

// ---------------------------------------------------------------- platter

class PlatterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The latency of ten blocks is the threshold for feeding again after a backward move, so
        // the tracking test's limits of 10 and 9 blocks depend on this value.
        g_actualEqLatencyBlocks[0].store(10);
        platter.Attach(mixer.Handle(), 0, &knob2D, &knob3D);
        // Pointers are counted from 1. The second one shows the feed state by its colour, so it
        // has to exist before the platter is tracked.
        knob3D.SetPointerCount(2);
    }
    // Turns a phase into a byte position: one revolution is 564480 bytes, that is 120 blocks of
    // 4704. A phase of 0.75 becomes 423360.
    void Phase(double phase) { platter.UpdateFromPlayPosition(static_cast<int>(phase * 564480), 0); }
    MessageRecorder mixer;
    CNiKnob knob2D, knob3D;
    // Declared after the knobs it points to, so that it is destroyed before them.
    CDaxTurntable platter;
};

TEST_F(PlatterTest, DragReleaseResumesAtTheBlockUnderTheMark)
{
    platter.BeginTouch();
    knob3D.SetValue(0.5);
    platter.EndScratch(0.5, false);
    // The block must reach the mixer before the play message, so that playback resumes at the new
    // place. Half a turn is 0.5 * 120 = block 60. The feed stays off after the release.
    const auto sent = mixer.Only({WM_APP_TURNTABLE_SPEED, WM_APP_DECK_PLAY});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].msg, WM_APP_TURNTABLE_SPEED);
    EXPECT_EQ(sent[0].l, 60);
    EXPECT_EQ(sent[1].msg, WM_APP_DECK_PLAY);
    EXPECT_EQ(sent[1].l, 1);
    EXPECT_FALSE(platter.IsFeedEnabled());
    EXPECT_FALSE(platter.IsTouched());
    // A mark on the full turn is the turn's start: block 0, never 120.
    mixer.log.clear();
    platter.BeginTouch();
    knob3D.SetValue(1.0);
    platter.EndScratch(1.0, false);
    EXPECT_EQ(mixer.Only({WM_APP_TURNTABLE_SPEED}).at(0).l, 0);
}

TEST_F(PlatterTest, DropWithShiftLoopsFromTheClickToThePhase)
{
    platter.SetMode(1);
    // In this mode the click's place is the phase reported by playback, not the knob's value, so
    // the position is set before the touch begins.
    Phase(0.75);
    platter.BeginTouch();
    ASSERT_EQ(mixer.Only({WM_APP_DECK_PLAY}).at(0).l, 0);  // the forward stream stops
    mixer.log.clear();
    knob3D.SetValue(0.25);
    // A true result means that a loop was made. It runs from 0.75 through the turn's end to 0.25,
    // half a revolution, so the second buffer is opened with 564480 / 2 = 282240 bytes.
    EXPECT_TRUE(platter.EndScratch(0.25, true));
    const auto sent = mixer.Only({WM_APP_OPEN_SECOND_BUFFER, WM_APP_SECOND_BUFFER_SEEK, WM_APP_DECK_PLAY});
    // The play message is in the filter although none is expected: a count of two proves that the
    // forward stream is not started again while the loop is held. The buffer must be opened before
    // the seek in it.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].msg, WM_APP_OPEN_SECOND_BUFFER);
    EXPECT_EQ(sent[0].l, 282240);
    EXPECT_EQ(sent[1].msg, WM_APP_SECOND_BUFFER_SEEK);
    EXPECT_TRUE(platter.IsLoopHeld());
    EXPECT_EQ(platter.GetStartPhase(), 0.25);
    // A loop of no length is a plain release at the clicked block.
    platter.ClearReleased();
    mixer.log.clear();
    platter.BeginTouch();
    knob3D.SetValue(0.75);
    EXPECT_FALSE(platter.EndScratch(0.75, true));
    EXPECT_FALSE(platter.IsLoopHeld());
    EXPECT_EQ(mixer.Count(WM_APP_OPEN_SECOND_BUFFER), 0);
    EXPECT_EQ(mixer.Only({WM_APP_TURNTABLE_SPEED}).at(0).l, 90);
    EXPECT_EQ(mixer.Only({WM_APP_DECK_PLAY}).back().l, 1);
}

// A steady drag: every knob change is tracked at once, and the deck's 300 ms
// look in between finds the knob where the last change left it. That is no
// hold; only a look after a whole period without a change stops the sound.
TEST_F(PlatterTest, ALookBetweenTheMovesOfASteadyDragKeepsTheSound)
{
    // In reverse the platter starts and stops the backward stream, so the test looks at the
    // reverse play messages only.
    platter.SetReverse(true);
    platter.BeginTouch();
    knob3D.SetValue(0.5);
    platter.Track();  // the touch itself: the hand stops the platter
    ASSERT_EQ(mixer.Only({WM_APP_DECK_REVERSE_PLAY}).size(), 1u);
    mixer.log.clear();
    double value = 0.5;
    // Each pass stands for one timer period: three moves of 0.01, then one look that sees no
    // change. After five passes the knob has gone from 0.5 to 0.35, without crossing the turn's
    // start. If a look right after a move counted as a hold, every pass would add a stop and a
    // start.
    for (int tick = 0; tick < 5; ++tick) {
        for (int move = 0; move < 3; ++move) {
            value -= 0.01;
            knob3D.SetValue(value);
            platter.Track();  // the value change
        }
        platter.Track();  // the deck's look
    }
    const auto sent = mixer.Only({WM_APP_DECK_REVERSE_PLAY});
    ASSERT_EQ(sent.size(), 1u) << "the drag was cut";
    EXPECT_EQ(sent[0].l, 1);  // the first movement after the touch
    // Held still for a whole period: the next look stops the sound, once.
    mixer.log.clear();
    // The last look of the loop already used up the allowance that follows a move, so the first of
    // these two sends the stop. The second must stay quiet, as the sound is stopped already.
    platter.Track();
    platter.Track();
    ASSERT_EQ(mixer.Only({WM_APP_DECK_REVERSE_PLAY}).size(), 1u);
    EXPECT_EQ(mixer.Only({WM_APP_DECK_REVERSE_PLAY}).at(0).l, 0);
}

TEST_F(PlatterTest, TrackingWrapsStandsStillOnceAndFeedsAgainBelowTheLatency)
{
    platter.BeginTouch();
    knob3D.SetValue(0.95);
    platter.Track();
    // Going from 0.95 to 0.05 is taken as the shorter way across the turn's start, +0.1, and not
    // as -0.9. Without this wrap a forward drag over the mark would look like a long backward
    // jump.
    knob3D.SetValue(0.05);
    platter.Track();
    EXPECT_NEAR(platter.GetLastMove(), 0.1, 1e-12);
    // Holding still stops the sound, once; moving again starts it.
    mixer.log.clear();
    // The first look still belongs to the move before it, the second finds a whole period without
    // change and sends the stop. That is why two calls yield a single message.
    platter.Track();
    platter.Track();
    EXPECT_EQ(mixer.Count(WM_APP_DECK_PLAY), 1);
    EXPECT_EQ(mixer.Only({WM_APP_DECK_PLAY}).at(0).l, 0);
    knob3D.SetValue(0.02);
    platter.Track();
    EXPECT_EQ(mixer.Only({WM_APP_DECK_PLAY}).back().l, 1);
    EXPECT_NEAR(platter.GetLastMove(), -0.03, 1e-12);
    // A backward move stops the feed until the output is closer than the latency.
    EXPECT_FALSE(platter.IsFeedEnabled());
    EXPECT_EQ(knob3D.Pointer(2).GetColor(), CNiColor(100, 10, 10));
    // The distance between the two positions has to be strictly below the latency: exactly ten
    // blocks keep the feed off, nine switch it on. The pointer colour changes from red to green
    // together with the flag.
    platter.SetPositions(0, 10 * 4704);
    EXPECT_FALSE(platter.IsFeedEnabled());
    platter.SetPositions(0, 9 * 4704);
    EXPECT_TRUE(platter.IsFeedEnabled());
    EXPECT_EQ(knob3D.Pointer(2).GetColor(), CNiColor(10, 100, 10));
    // The reverse flag switches which stream a standstill stops (the first
    // look after the move above is still inside the movement).
    platter.SetReverse(true);
    platter.Track();
    platter.Track();
    EXPECT_EQ(mixer.Only({WM_APP_DECK_REVERSE_PLAY}).at(0).l, 0);
}

TEST_F(DeckWindowTest, PlatterHandlersFollowTheDeck)
{
    // Nothing happens while the deck is silent, and every mouse-up ends a touch.
    C().knob3D.UserMouseDown(platform::kMouseLeft, 0, 0, 0);
    EXPECT_FALSE(deck->Turntable().IsTouched());
    g_deckPlaying[0].store(1);
    C().knob3D.UserMouseDown(platform::kMouseLeft, 0, 0, 0);
    ASSERT_TRUE(deck->Turntable().IsTouched());
    // The deck stops while the hand is still on the platter. The release must then end the touch
    // without a message, since a play message here would start a deck that was stopped meanwhile.
    g_deckPlaying[0].store(0);
    mixer.log.clear();
    C().knob3D.UserMouseUp(platform::kMouseLeft, 0, 0, 0);
    EXPECT_FALSE(deck->Turntable().IsTouched());
    EXPECT_TRUE(mixer.log.empty());

    // A touched platter in "Drag" shows the hand's place in the info window
    // and turns the direction with the movement.
    g_deckPlaying[0].store(1);
    // The knob is placed before the press, so this change is not tracked; the touch starts from
    // 0.5 and the two changes after it are the hand's backward movement.
    C().knob3D.SetValue(0.5);
    C().knob3D.UserMouseDown(platform::kMouseLeft, 0, 0, 0);
    C().knob3D.SetValue(0.4);
    C().knob3D.SetValue(0.3);
    // The forward slot is 0.3 * 120 = 36, and the backward stream is read from the other end, 120
    // - 36 = 84. The direction button shows the hand's direction only during the touch and goes
    // back on release.
    EXPECT_EQ(info->GetForwardReadSlot(), 36);
    EXPECT_EQ(info->GetBackwardReadSlot(), 84);
    EXPECT_TRUE(C().direction.Value());
    C().knob3D.UserMouseUp(platform::kMouseLeft, 0, 0, 0);
    EXPECT_FALSE(C().direction.Value());

    // A shift-click in "Drop" that makes no loop leaves mode and direction usable.
    C().platterMode.UserMouseDown(platform::kMouseLeft, 0, 0, 0);
    ASSERT_EQ(C().platterMode.Caption(), "Drop");
    EXPECT_EQ(CDaxSettings().GetTurntableMode(0), "Drop");
    deck->TransportButtons().EnableDirection();
    // Putting the knob on the current phase makes click and release meet at the same place, so the
    // shift-click has no length to loop over. A held loop would be the case in which the two
    // controls could stay locked.
    C().knob3D.SetValue(deck->Turntable().GetPhase());
    C().knob3D.UserMouseDown(platform::kMouseLeft, platform::kShiftMask, 0, 0);
    C().knob3D.UserMouseUp(platform::kMouseLeft, platform::kShiftMask, 0, 0);
    EXPECT_TRUE(C().platterMode.IsEnabled());
    EXPECT_TRUE(deck->TransportButtons().IsEnabled(CDaxTransportButtons::kDirection));

    // 2D / 3D: the platter is the knob shown, and the choice is stored.
    C().turntable2D3D.UserMouseDown(platform::kMouseLeft, 0, 0, 0);
    EXPECT_EQ(C().turntable2D3D.Caption(), "2D");
    EXPECT_EQ(deck->Turntable().Knob(), &C().knob2D);
    EXPECT_TRUE(C().knob2D.IsVisible());
    EXPECT_FALSE(C().knob3D.IsVisible());
    EXPECT_EQ(CDaxSettings().GetTurntable2DOr3D(0), "2D");
    // A nudge of one unit is 0.01 of a turn and wraps at the turn's start: 0 - 0.01 becomes 0.99,
    // and 0.99 + 0.01 becomes 0 rather than 1.
    deck->NudgeTurntableKnob(-1);
    EXPECT_NEAR(C().knob2D.Value(), 0.99, 1e-12);
    deck->NudgeTurntableKnob(1);
    EXPECT_NEAR(C().knob2D.Value(), 0.0, 1e-12);
}

// ---------------------------------------------------------------- effects

TEST(DeckEffects, LabelsTruncateWithTheirUnits)
{
    struct Row {
        const char* effect;
        int n;
        double v;
        const char* label;
    };
    // Digits are cut towards zero, which shows best on negative values: -18.05 gives "-18dB" and
    // -12.345 gives "-12.34%". The stored unit may differ from the one shown, as 1234.567 ms is
    // shown as "1.23s" and the ratio 0.12345 as "12.34%". An unknown effect has an empty label.
    const Row rows[] = {
        {"Echo", 1, 50, "50%"},         {"Echo", 2, 500, "0.5s"},
        {"Reverb", 1, 1234.567, "1.23s"}, {"Reverb", 2, 0.12345, "12.34%"},
        {"Gargle", 1, 20.7, "20Hz"},    {"Gargle", 2, 0.5, "tri"},
        {"Gargle", 2, 1.0, "sqr"},      {"Flanger", 1, -12.345, "-12.34%"},
        {"Flanger", 2, 2, "2ms"},       {"Chorus", 1, 25, "25%"},
        {"Chorus", 2, 1.1, "1Hz"},      {"Compressor", 2, 10, "0.01s"},
        {"Distortion", 1, -18.05, "-18dB"}, {"Distortion", 2, 15, "15%"},
        {"No Effect", 1, 3, ""},        {"Wah", 1, 3, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(deck_effects::Label(r.effect, r.n, r.v), r.label) << r.effect << " " << r.n << " " << r.v;
}

TEST_F(DeckWindowTest, EffectChooserSetsTheSlidesAndTellsTheMixerInOrder)
{
    auto& chooser = C().effectChooser;
    // The selection index is the position in this list, so the order matters to the rest of the
    // test: 4 is the echo, 6 the gargle and 0 switches the effect off.
    EXPECT_EQ(chooser.Items(), (std::vector<std::string>{"No Effect", "Chorus", "Compressor", "Distortion", "Echo",
                                                          "Flanger", "Gargle", "Reverb"}));
    EXPECT_EQ(deck->GetEffectName(), "No Effect");
    EXPECT_EQ(chooser.Id(), 1077);

    chooser.UserSelect(4);
    // The effect is sent at once, its parameters only posted: they arrive after it.
    mixer.Drain();
    // (Each slide's new default posts too, so each parameter comes twice.)
    const auto order = mixer.Only({WM_APP_DECK_EFFECT, WM_APP_EFFECT_PARAMETER});
    // One effect message plus two slides with two posts each makes five. The effect has to come
    // first, because a parameter that arrived before it would meet the previously selected effect.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0].msg, WM_APP_DECK_EFFECT);
    EXPECT_EQ(order.back().l, 2);
    EXPECT_EQ(mixer.Only({WM_APP_EFFECT_PARAMETER}).size(), 4u);
    EXPECT_EQ(C().effectValue1.Caption(), "50%");
    EXPECT_EQ(C().effectValue2.Caption(), "0.5s");
    EXPECT_EQ(C().effectSlide2.Caption(), "delay");
    EXPECT_TRUE(C().effectSlide1.IsEnabled());
    EXPECT_EQ(deck->GetEffectParameter(2), 500.0);

    mixer.log.clear();
    chooser.UserSelect(0);
    mixer.Drain();
    // Without an effect there is nothing for the parameters to act on, so the slides fall to their
    // minimum and are disabled without a message of their own. Only the effect change itself is
    // sent.
    EXPECT_EQ(mixer.Count(WM_APP_EFFECT_PARAMETER), 0);
    EXPECT_EQ(mixer.Count(WM_APP_DECK_EFFECT), 1);
    EXPECT_EQ(C().effectValue1.Caption(), "");
    EXPECT_EQ(C().effectValue2.Caption(), "");
    EXPECT_FALSE(C().effectSlide1.IsEnabled());
    EXPECT_FALSE(C().effectSlide2.IsEnabled());
    // The ranges stay those of the echo; the values go to their minimum.
    EXPECT_EQ(C().effectSlide2.GetAxis().GetMaximum(), 2000.0);
    EXPECT_EQ(deck->GetEffectParameter(2), 1.0);
    EXPECT_EQ(deck->GetEffectName(), "No Effect");

    chooser.UserSelect(6);
    C().effectSlide2.SetValue(0.5);
    EXPECT_EQ(C().effectValue2.Caption(), "tri");
    C().effectSlide2.SetValue(1.0);
    EXPECT_EQ(C().effectValue2.Caption(), "sqr");
}

// ---------------------------------------------------------------- time display

TEST_F(DeckWindowTest, TimeDisplayModes)
{
    list->AddItem("/nowhere/a.wav", 200.0f, "a");
    list->AddItem("/nowhere/b.wav", 180.0f, "b");
    list->AddItem("/nowhere/c.wav", 100.0f, "c");
    EXPECT_EQ(list->GetTotalLength(), 480);
    EXPECT_EQ(list->GetLengthBefore(0), 0);
    EXPECT_EQ(list->GetLengthBefore(2), 380);
    // Item 1 has 200 s before it and lasts 180 s of the 480 s total. At 30 s into it the list has
    // played 230 s, shown as 00:03:50, and 250 s remain, shown as 00:04:10.
    list->LoadItemAt(1);
    struct Row {
        const char* mode;
        double progress;
        const char* shown;
    };
    const Row rows[] = {
        {"Elapsed In Track:", 30.0 / 180, "00:00:30"},
        {"Remaining In Track:", 30.0 / 180, "00:02:30"},
        {"Elapsed In List:", 30.0 / 180, "00:03:50"},
        {"Remaining In List:", 30.0 / 180, "00:04:10"},
        {"Remaining In Track:", 0.5, "00:01:30"},
    };
    for (const Row& r : rows) {
        // The mode and the progress are both set before the display is updated, because the shown
        // text is computed from the two together with the loaded item's length.
        deck->SetTimeDisplayMode(r.mode);
        C().progress.SetValue(r.progress);
        deck->UpdateTimeDisplay();
        EXPECT_EQ(C().timeDisplay.Caption(), r.shown) << r.mode << " " << r.progress;
    }
    // The mode button cycles through the four and stores each.
    deck->SetTimeDisplayMode("no such mode");
    EXPECT_EQ(C().timeMode.Caption(), "Remaining In Track:");
    const char* next[] = {"Elapsed In List:", "Remaining In List:", "Elapsed In Track:", "Remaining In Track:"};
    for (const char* mode : next) {
        C().timeMode.UserMouseDown(platform::kMouseLeft, 0, 0, 0);
        EXPECT_EQ(C().timeMode.Caption(), mode);
        EXPECT_EQ(CDaxSettings().GetTimeDisplayMode(0), mode);
    }
    // An unknown length makes the remaining time negative.
    list->SetCurrentLength(-1.0f);
    EXPECT_LT(DeckTimeDisplaySeconds("Remaining In Track:", 0.5, list.get()), 0);
    EXPECT_EQ(DeckTimeDisplaySeconds("something else", 0.5, list.get()), 0);
}

// ---------------------------------------------------------------- timers

TEST_F(DeckWindowTest, PlaybackTimersActOnlyWhileTheDeckPlays)
{
    list->AddItem("/nowhere/a.wav", 100.0f, "a");
    list->LoadItemAt(0);
    C().fastForward.SetValue(true);
    C().progress.SetValue(0.5);
    // Fast forward is already on and the progress is at 0.5, so a tick that skipped the playing
    // check would move something. The same ticks are repeated with the flag set and then do have
    // an effect.
    for (platform::UINT id : {DeckTimer::kSeek, DeckTimer::kTimeDisplay, DeckTimer::kTurntable,
                              DeckTimer::kBeatFind})
        deck->OnTimer(id);
    EXPECT_EQ(C().progress.Value(), 0.5);
    EXPECT_EQ(C().graphA.Cursor(1).Y(), 0.0);
    g_deckPlaying[0].store(1);
    C().graphA.Cursor(2).SetY(280000.0);
    deck->OnTimer(DeckTimer::kSeek);
    // One seek tick moves the progress from 0.50 to 0.51, which is second 51 of the 100 s item.
    // The time display is refreshed by its own timer, so that tick has to follow the seek tick.
    EXPECT_DOUBLE_EQ(C().progress.Value(), 0.51);
    deck->OnTimer(DeckTimer::kTimeDisplay);
    EXPECT_EQ(C().timeDisplay.Caption(), "00:00:51");
    deck->OnTimer(DeckTimer::kBeatFind);
    // A beat-find tick moves the two cursors towards each other by 1000: the first from 0 up to
    // 1000, the second from 280000 down to 279000.
    EXPECT_EQ(C().graphA.Cursor(1).Y(), 1000.0);
    EXPECT_EQ(C().graphA.Cursor(2).Y(), 279000.0);
    C().fastForward.SetValue(false);

    // The needle re-drop gives up after 51 ticks with the needle disabled.
    g_deckPlaying[0].store(0);
    platform::UseManualTimerClock(true);
    deck->SetTimer(DeckTimer::kNeedleRedrop, 100);
    for (int i = 0; i < 60; ++i) {
        platform::AdvanceManualTimerClock(100ms);
        platform::PumpMessages();
    }
    // Sixty ticks are more than the timer lives for. That no such timer is left to kill proves
    // that it ended itself.
    EXPECT_FALSE(deck->KillTimer(DeckTimer::kNeedleRedrop));
    platform::UseManualTimerClock(false);
}

TEST_F(DeckWindowTest, OpenFilesTakesAllLoadsTheFirstAndBoundsTheAnswer)
{
    const std::string dir = TempFolder("tenvo_deckwin_files");
    std::vector<std::string> paths;
    for (const char* name : {"one.wav", "two.wav", "three.wav"}) {
        paths.push_back(dir + "/" + name);
        std::ofstream(paths.back()) << "not audio";
    }
    // An item that is already in the list shows that opened files are appended and that the first
    // new one is loaded: it lands at index 1, behind the old item, and the count becomes 4.
    list->AddItem("/nowhere/old.wav", 10.0f, "old");
    platform::ScriptedDialogs dialogs;
    // Each entry is the answer to one dialog. Once the entries are used up, the next dialog counts
    // as cancelled, which the last step of this test relies on.
    dialogs.fileAnswers = {paths};
    deck->OnTimer(DeckTimer::kOpenFiles);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].file.filter,
              "Files (*.wav; *.mp3; *.wma; *.ogg)|*.wav; *.mp3; *.wma; *.ogg|All Files (*.*)|*.*||");
    EXPECT_NE(dialogs.shown[0].file.flags & platform::OFN_ALLOWMULTISELECT, 0u);
    EXPECT_EQ(list->GetCount(), 4);
    EXPECT_EQ(list->GetLoadedIndex(), 1);
    EXPECT_EQ(list->GetCurrentPath(), paths[0]);

    // What does not fit the 10000-character answer is left out.
    std::vector<std::string> many(60, dir + "/" + std::string(200, 'x') + ".wav");
    dialogs.fileAnswers = {many};
    deck->OnTimer(DeckTimer::kOpenFiles);
    // Each path takes its own length plus one separator out of the 10000 characters, so the
    // whole-number quotient is how many fit. The names alone have 204 characters, so 60 of them
    // always exceed the limit.
    EXPECT_EQ(list->GetCount(), 4 + 10000 / (many[0].size() + 1));
    // A cancelled dialog changes nothing.
    deck->OnTimer(DeckTimer::kOpenFiles);
    EXPECT_EQ(list->GetCount(), 4 + 10000 / (many[0].size() + 1));
    fs::remove_all(dir);
}

// ---------------------------------------------------------------- window handlers

TEST_F(DeckWindowTest, WindowHandlers)
{
    MessageRecorder root;
    // Keys go to whatever window this global names, so it is set before the first key and cleared
    // at the end: the recorder is local and its handle must not be used after the test.
    g_hRootDlg = root.Handle();
    deck->OnActivate(true);
    deck->OnActivate(false);
    const auto shown = mixer.Only({WM_APP_EQ_LATENCY_SHOWN});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].l, 1);
    EXPECT_EQ(shown[1].l, 0);

    // True means the key was consumed. Both directions are forwarded, as the root has to see the
    // release as well as the press.
    EXPECT_TRUE(deck->PreTranslateKey(true, 'F', 33));
    EXPECT_TRUE(deck->PreTranslateKey(false, 'F', 33));
    root.Drain();
    const auto keys = root.Only({WM_APP_KEY_DOWN, WM_APP_KEY_UP});
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].msg, WM_APP_KEY_DOWN);
    EXPECT_EQ(keys[0].w, static_cast<platform::WPARAM>('F'));

    for (CNiButton* b : {&C().showDeckInfo, &C().showEqualizer, &C().showPlayList})
        b->SetValue(true);
    // The id tells which window was closed: 132 is the information window, and only its button is
    // released. An unknown id such as 999 changes no button.
    deck->OnMessage(WM_APP_WINDOW_CLOSED, 132, 0);
    EXPECT_FALSE(C().showDeckInfo.Value());
    EXPECT_TRUE(C().showEqualizer.Value());
    deck->OnMessage(WM_APP_WINDOW_CLOSED, 999, 0);
    EXPECT_TRUE(C().showEqualizer.Value());
    // Closing the deck releases the buttons of its remaining tool windows and reports the deck's
    // own id, 131, with the deck number to the mixer.
    deck->OnCancel();
    EXPECT_FALSE(C().showEqualizer.Value());
    EXPECT_FALSE(C().showPlayList.Value());
    const auto closed = mixer.Only({WM_APP_WINDOW_CLOSED});
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].w, 131u);
    EXPECT_EQ(closed[0].l, 0);
    g_hRootDlg = nullptr;

    // The information window's close box tells the deck, which releases its button.
    C().showDeckInfo.SetValue(true);
    info->OnCancel();
    EXPECT_FALSE(C().showDeckInfo.Value());
}

// ---------------------------------------------------------------- tool windows

class FakeToolWindow : public CDaxToolWindow {
public:
    void ShowToolWindow(bool on) override { shown = on; }
    WindowRect GetToolWindowRect() const override { return rect; }
    void PlaceToolWindow(const WindowRect& r) override
    {
        rect = r;
        shown = true;
    }
    bool shown = false;
    WindowRect rect;
};

TEST_F(DeckWindowTest, ToolWindowsStackInTheOrderOpened)
{
    platform::ScreenMetrics metrics;
    metrics.fullScreenWidth = 1280;
    metrics.fullScreenHeight = 1000;
    platform::SetScreenMetrics(metrics);
    FakeToolWindow windows[3];
    for (int w = 0; w < 3; ++w)
        deck->SetToolWindow(w, &windows[w]);
    // These references hide the fixture's own information window for the rest of the test. The
    // deck works with the fakes from here on.
    FakeToolWindow& info = windows[CDaxDeck::kDeckInfoWindow];
    FakeToolWindow& eq = windows[CDaxDeck::kEqualizerWindow];
    FakeToolWindow& pl = windows[CDaxDeck::kPlayListWindow];
    // The home rectangle depends on the window id, the deck, the screen class and the screen size.
    // The size here must match the metrics set above, from which the deck gets its own placement.
    const auto home = [](int id) { return CDaxSettings::GetDefaultWindowRect(id, 0, false, 1280, 1000); };
    const auto down = [](WindowRect r, int dy) {
        r.top += dy;
        r.bottom += dy;
        return r;
    };

    // The steps build on each other, so their order is part of the test. Each gives the full
    // expected state of all three windows, which also catches a window that moved when it should
    // not have.
    struct Step {
        const char* what;
        std::function<void()> act;
        WindowRect info, eq, pl;
        int infoStack, eqStack, plStack;
    };
    // A window is pushed down by the heights of those opened before it. The play list goes down
    // 320 under the equalizer, the information window 320 + 240 = 560 under both. When the
    // equalizer closes, only its 320 are taken away, leaving 240 for the information window. The
    // stack number is the count of open windows before it.
    const std::vector<Step> steps = {
        {"equalizer", [&] { deck->SetEqualizerShown(true); }, {}, home(137), {}, 0, 0, 0},
        {"play list under it", [&] { deck->SetPlayListShown(true); }, {}, home(137), down(home(144), 320), 0, 0, 1},
        {"info pushes nothing", [&] { deck->SetDeckInfoShown(true); }, down(home(132), 320 + 240), home(137),
         down(home(144), 320), 2, 0, 1},
        {"equalizer closed: the later ones move up", [&] { deck->SetEqualizerShown(false); },
         down(home(132), 240), home(137), home(144), 1, 0, 0},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(info.rect, s.info) << s.what;
        EXPECT_EQ(eq.rect, s.eq) << s.what;
        EXPECT_EQ(pl.rect, s.pl) << s.what;
        EXPECT_EQ(info.stackNumber, s.infoStack) << s.what;
        EXPECT_EQ(eq.stackNumber, s.eqStack) << s.what;
        EXPECT_EQ(pl.stackNumber, s.plStack) << s.what;
    }
    EXPECT_FALSE(eq.shown);
    EXPECT_FALSE(CDaxSettings().GetWindowShown(137, 0, false));
    EXPECT_TRUE(CDaxSettings().GetWindowShown(144, 0, false));

    // Once one window was moved by hand, closing moves none of the others.
    pl.hasMoved = 1;
    const WindowRect infoBefore = info.rect;
    deck->SetPlayListShown(false);
    EXPECT_EQ(info.rect, infoBefore);
    // A right click puts a shown window back home and clears its moved flag;
    // on a hidden one it does nothing.
    info.hasMoved = 1;
    C().showDeckInfo.UserMouseUp(platform::kMouseRight, 0, 0, 0);
    EXPECT_EQ(info.hasMoved, 0);
    EXPECT_EQ(info.rect, home(132));
    // An empty rectangle makes any placement visible. The play list was closed just above, so the
    // right click has to leave it empty.
    pl.rect = {};
    C().showPlayList.UserMouseUp(platform::kMouseRight, 0, 0, 0);
    EXPECT_EQ(pl.rect, WindowRect{});
    // On a small screen a shown window stays where it is.
    g_smallScreen.store(1);
    // A rectangle that no default would produce shows that opening did not place the window. The
    // right click does place it, at the home position for the small screen.
    eq.rect = {1, 2, 3, 4};
    deck->SetEqualizerShown(true);
    EXPECT_EQ(eq.rect, (WindowRect{1, 2, 3, 4}));
    C().showEqualizer.UserMouseUp(platform::kMouseRight, 0, 0, 0);
    EXPECT_EQ(eq.rect, CDaxSettings::GetDefaultWindowRect(137, 0, true, 1280, 1000));
    g_smallScreen.store(0);
    platform::SetScreenMetrics(platform::ScreenMetrics{});
    for (int w = 0; w < 3; ++w)
        deck->SetToolWindow(w, nullptr);
}

// ---------------------------------------------------------------- set-up and layout

TEST_F(DeckWindowTest, SetUpBindsEveryControlWithItsId)
{
    // The list is in ascending order and is compared as a whole, so a missing, doubled or
    // misplaced control fails. There are 62 ids against 61 layout components, because the 2D and
    // 3D platters share one component.
    const std::vector<int> ids = {1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1036, 1037, 1038, 1057,
                                  1058, 1059, 1060, 1063, 1066, 1067, 1068, 1069, 1070, 1071, 1072, 1073, 1074,
                                  1075, 1076, 1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087,
                                  1088, 1089, 1090, 1091, 1092, 1093, 1094, 1095, 1096, 1097, 1098, 1099, 1103,
                                  1104, 1105, 1106, 1107, 1108, 1109, 1112, 1113, 1114, 1204};
    std::vector<int> bound;
    for (platform::Control* c : C().All())
        bound.push_back(c->Id());
    EXPECT_EQ(bound, ids);
    EXPECT_EQ(C().graphRange.Kind(), platform::ControlKind::Slide);
    EXPECT_EQ(C().effectChooser.Kind(), platform::ControlKind::ComboBox);
    EXPECT_EQ(C().graphRange.Pointer(2).Value(), 280000.0);
    EXPECT_EQ(C().tempo.Pointer(1).GetColor(), CNiColor(30, 75, 0));
    EXPECT_EQ(C().title.OnTextColor(), CNiColor(0, 255, 0));
    EXPECT_EQ(g_deckCdDrive[0].load(), -1);
    EXPECT_EQ(deck->WindowTitle(), "Deck A");
    EXPECT_EQ(deck->GetPlotBandCount(), 0);
    EXPECT_EQ(C().autoPanSpeed.Value(), 0.5);
}

TEST(DeckLayout, SixtyOneComponentsWithTheirTips)
{
    const auto& table = DeckLayoutTable();
    ASSERT_EQ(table.size(), 61u);
    // Collected in table order, so the expected list also pins the order of these three rows and
    // not just their ids.
    std::vector<int> zero;
    for (const auto& row : table)
        if (row.ZeroArea())
            zero.push_back(row.controlId);
    EXPECT_EQ(zero, (std::vector<int>{1057, 1091, 1038}));
    EXPECT_TRUE(table[6].invisible);
    // The argument is the deck number. The same row can carry different keys for each deck, as in
    // the tips that name 'J' and 'M' for deck 1.
    EXPECT_STREQ(table[0].ShortName(0), "# bands in plot");
    EXPECT_STREQ(table[43].ShortName(1), "temporary tempo change: 'J' and 'M'");
    EXPECT_STREQ(table[46].ShortName(1), "eject button: Ctrl-'J'");
    EXPECT_STREQ(table[60].ShortName(0), "track tempo/pitch 'Q', 'W', 'E' and 'R'");
    EXPECT_STREQ(table[7].title, "Graph Range:");
    EXPECT_EQ(table[7].controlId, 1029);
    EXPECT_EQ(table[18].controlId, 1077);
    // The two sides must differ: for control 1091 the right side is false, so its title has to be
    // empty, and for every other row it is true, so the title must not be.
    for (const auto& row : table)
        EXPECT_NE(std::string(row.title).empty(), row.controlId != 1091) << row.index;
    // A reversed vertical group fills from the bottom.
    CDaxLayout layout;
    // No controls are given to the layout, so only the computed rectangles count. Component 0
    // comes first in the table but has to lie below component 4.
    AddDeckLayoutComponents(layout, 0, [](int) { return nullptr; });
    ASSERT_EQ(layout.Count(), 61);
    layout.RepositionAll(LayoutRect{0, 0, 700, 600});
    const LayoutRect first = layout.ComponentAt(0).placed;
    const LayoutRect last = layout.ComponentAt(4).placed;
    EXPECT_GT(first.top, last.top);
}

// Writes a rectangle for failure messages as position and size, for example "3,4 50x20".
std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Deck B at both screen classes: the tips name deck B's keys, and no two
// visible controls of the real window overlap.
TEST(DeckLayout, NoVisibleControlsOverlapAtEitherScreenClass)
{
    MessageRecorder mixer;
    // The screen class is set before the deck is built, since the set-up takes its sizes from it.
    // A fresh deck for each class keeps the first layout from influencing the second.
    for (int small : {0, 1}) {
        g_smallScreen.store(small);
        CDaxDeck deck;
        deck.InitDeck(1, mixer.Handle(), nullptr, nullptr, nullptr);
        EXPECT_EQ(deck.ToolTips().GetText(deck.GetControls().eject), "eject button: Ctrl-'J'");
        EXPECT_EQ(deck.GetColor1(), CNiColor(98, 81, 30));
        std::unique_ptr<QWidget> view(deck.CreateView());
        view->show();
        // Child widgets count as visible only when the parent is shown, and the layout needs its
        // events handled first; without both, the list of boxes could be empty.
        platform::PumpMessages();
        struct Box {
            int id;
            QRect rect;
        };
        std::vector<Box> boxes;
        // Only direct children are compared. A widget nested in another one lies inside its parent
        // and would be reported as an overlap.
        for (QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->width() > 0 && child->height() > 0)
                boxes.push_back({static_cast<int>(boxes.size()), child->geometry()});
        // Guards against a pass without meaning: with few or no boxes, the pair loop below would
        // find no overlap whatever the layout did.
        EXPECT_GE(boxes.size(), 50u);
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].rect.intersects(boxes[j].rect))
                    << "screen class " << small << ": " << i << " and " << j << " at "
                    << Text(boxes[i].rect) << " and " << Text(boxes[j].rect);
        deck.Shutdown();
    }
    g_smallScreen.store(0);
}


// The window's CDaxLayout places every control at both screen classes, with
// and without the title bar: each control where its component lies, the
// tool tips the components' names, the bottom row at the client area's
// bottom, and no two visible widgets overlapping.
TEST(DeckLayout, TheLayoutPlacesTheRealWindowAtBothScreenClasses)
{
    MessageRecorder mixer;
    struct Case {
        int small, deck;
        bool frame;
        int screenWidth, screenHeight;
    };
    // Every combination of screen class and deck appears once, and each class is run with and
    // without the title bar.
    const Case cases[] = {
        {0, 0, true, 1280, 973}, {0, 1, false, 1280, 973}, {1, 0, false, 800, 549}, {1, 1, true, 800, 549}};
    for (const Case& k : cases) {
        const std::string what = "small " + std::to_string(k.small) + " deck " + std::to_string(k.deck) +
                                 (k.frame ? " with" : " without") + " title bar";
        platform::ScreenMetrics metrics;
        metrics.fullScreenWidth = k.screenWidth;
        metrics.fullScreenHeight = k.screenHeight;
        // Metrics and screen class have to be in place before the deck is made, and the title bar
        // is chosen before the view is shown, so that the final layout works with the right client
        // area.
        platform::SetScreenMetrics(metrics);
        g_smallScreen.store(k.small);
        CDaxDeck deck;
        deck.InitDeck(k.deck, mixer.Handle(), nullptr, nullptr, nullptr);
        std::unique_ptr<QWidget> view(deck.CreateView());
        deck.ShowFrame(k.frame);
        view->show();
        platform::PumpMessages();
        deck.Relayout();

        const CDaxLayout& layout = deck.Layout();
        ASSERT_EQ(layout.Count(), 61) << what;
        EXPECT_EQ(layout.HasCaption(), k.frame) << what;
        // The window itself must keep the default rectangle for its id, 131, with or without a
        // title bar; only the space inside it changes.
        const WindowRect home = DefaultWindowRect(131, k.deck, k.small != 0, k.screenWidth, k.screenHeight,
                                                  k.screenHeight);
        EXPECT_EQ(deck.GetWindowRect(), (LayoutRect{home.left, home.top, home.right, home.bottom})) << what;
        for (int i = 0; i < layout.Count(); ++i) {
            const CDaxLayout::Component& c = layout.ComponentAt(i);
            ASSERT_NE(c.control, nullptr) << what << " component " << i;
            if (!c.name.empty()) {
                EXPECT_EQ(deck.ToolTips().GetText(*c.control), c.name) << what << " component " << i;
            }
            // Hidden and empty components have no place to compare, and a control of fixed height
            // keeps its own instead of filling its component.
            if (!c.shown || c.placed.Width() <= 0 || c.placed.Height() <= 0 || c.fixedHeight)
                continue;
            // Within the one pixel the slit closing may add.
            const platform::Rect& g = c.control->Geometry();
            // Right and bottom edges are compared as position plus size, so a control that is
            // shifted and one that is stretched both show up, each by the edge that is off.
            EXPECT_LE(std::abs(g.x - c.placed.left), 1) << what << " component " << i;
            EXPECT_LE(std::abs(g.y - c.placed.top), 1) << what << " component " << i;
            EXPECT_LE(std::abs(g.x + g.width - c.placed.right), 1) << what << " component " << i;
            EXPECT_LE(std::abs(g.y + g.height - c.placed.bottom), 1) << what << " component " << i;
        }
        // The timer mode button ends at the client area's bottom, less the margin.
        EXPECT_NEAR(layout.ComponentAt(56).placed.bottom, view->height() - 3, 1) << what;
        EXPECT_EQ(deck.ToolTips().GetText(deck.GetControls().knob3D), "turntable") << what;

        std::vector<QRect> boxes;
        for (QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->width() > 0 && child->height() > 0)
                boxes.push_back(child->geometry());
        EXPECT_GE(boxes.size(), 50u) << what;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                    << what << ": " << Text(boxes[i]) << " and " << Text(boxes[j]);
        deck.Shutdown();
    }
    g_smallScreen.store(0);
    platform::ResetScreenMetrics();
}

TEST_F(DeckWindowTest, ThePlatterComponentFollowsTheKnobShown)
{
    std::unique_ptr<QWidget> view(deck->CreateView());
    // The first mode comes again at the end, so the switch is tested in both directions and not
    // only away from the initial state.
    for (const char* mode : {"2D", "3D", "2D"}) {
        deck->SetTurntable2D3D(mode);
        CNiKnob& shown = std::string(mode) == "2D" ? C().knob2D : C().knob3D;
        CNiKnob& other = std::string(mode) == "2D" ? C().knob3D : C().knob2D;
        const int platter = deck->LayoutIndices().platter;
        EXPECT_EQ(deck->Layout().ComponentAt(platter).control, &shown) << mode;
        EXPECT_TRUE(shown.IsVisible()) << mode;
        EXPECT_FALSE(other.IsVisible()) << mode;
        // A knob that was hidden while the window was laid out may have no proper size yet, so the
        // width shows that the switch also places the knob and does not just make it visible.
        EXPECT_GT(shown.Geometry().width, 50) << mode;
        // Within the one pixel the slit closing may add.
        EXPECT_LE(std::abs(shown.Geometry().x - deck->Layout().ComponentAt(platter).placed.left), 1) << mode;
    }
}

// A keyboard nudge that carries the spindle across the centre stops there
// and releases its key, for the key of its direction and deck; without the
// flag, or without a crossing, a step is only a step.
TEST(DeckNudge, ACrossingWithTheFlagReleasesTheNudgeKey)
{
    MessageRecorder mixer, root;
    g_hRootDlg = root.Handle();
    // The expected value is the start plus the step unless the centre stops it: 0.1 - 0.15 gives 0
    // with the flag and -0.05 without. Landing exactly on 0 counts as a crossing, as in 0.05 -
    // 0.05, but starting from 0 does not. Downward steps release 'V' or 'M', upward ones 'F' or
    // 'J', for deck 0 or 1.
    struct Row {
        int deck;
        double start, step;
        bool flag;
        char key;  // 0: no release
        double value;
    };
    const Row rows[] = {
        {0, 0.1, -0.15, true, 'V', 0.0},  {0, -0.1, 0.1, true, 'F', 0.0},  {1, 0.05, -0.05, true, 'M', 0.0},
        {1, -0.2, 0.25, true, 'J', 0.0},  {0, 0.1, -0.15, false, 0, -0.05}, {0, 0.2, -0.05, true, 0, 0.15},
        {0, 0.0, 0.05, true, 0, 0.05},
    };
    for (const Row& r : rows) {
        CDaxDeck deck;
        deck.InitDeck(r.deck, mixer.Handle(), nullptr, nullptr, nullptr);
        deck.GetControls().spindle.SetValue(r.start);
        // The start value is set before the flag and the log is cleared after both, so that only
        // the step itself can release a key.
        deck.SetKeyboardNudge(r.flag);
        root.log.clear();
        deck.SetSpindle(r.step);
        root.Drain();
        const auto ups = root.Only({WM_APP_KEY_UP});
        const std::string what = std::to_string(r.deck) + " " + std::to_string(r.start) + " " +
                                 std::to_string(r.step);
        EXPECT_NEAR(deck.GetControls().spindle.Value(), r.value, 1e-9) << what;
        if (r.key) {
            ASSERT_EQ(ups.size(), 1u) << what;
            EXPECT_EQ(ups[0].w, static_cast<platform::WPARAM>(r.key)) << what;
            // The flag is used up by the release, so one held key gets one release. Without a
            // crossing it stays as it was and the next step can still trigger it.
            EXPECT_FALSE(deck.IsKeyboardNudge()) << what;
        } else {
            EXPECT_TRUE(ups.empty()) << what;
            EXPECT_EQ(deck.IsKeyboardNudge(), r.flag) << what;
        }
        deck.Shutdown();
    }
    g_hRootDlg = nullptr;
}

// The information window shown by its button forwards its keys to the root
// dialog's keyboard handling and leaves the keyboard where it is.
TEST_F(DeckWindowTest, TheInformationWindowForwardsItsKeys)
{
    using platform::KeyboardState;
    MessageRecorder root;
    ASSERT_TRUE(KeyboardState::Instance().Attach());
    // The key target is shared by the whole process. It is pointed at the local recorder here and
    // reset at the end, together with the keys noted as held, so no later test inherits either.
    KeyboardState::Instance().SetKeyTarget(root.Handle(), WM_APP_KEY_DOWN, WM_APP_KEY_UP);
    deck->SetDeckInfoShown(true);
    QWidget* view = info->View();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, Qt::Key_F, Qt::NoModifier);
        // The event is handled before this call returns, so it may live on the stack. The
        // forwarded message is posted, however, and needs the drain below to reach the log.
        QApplication::sendEvent(view, &event);
    }
    root.Drain();
    const auto keys = root.Only({WM_APP_KEY_DOWN, WM_APP_KEY_UP});
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].msg, WM_APP_KEY_DOWN);
    EXPECT_EQ(keys[1].msg, WM_APP_KEY_UP);
    EXPECT_EQ(keys[0].w, static_cast<platform::WPARAM>('F'));
    deck->SetDeckInfoShown(false);
    EXPECT_FALSE(view->isVisible());
    KeyboardState::Instance().SetKeyTarget(nullptr, 0, 0);
    KeyboardState::Instance().Clear();
}

// The members an equalizer must provide are inert here; only the colours are kept. The vector
// stays empty until the deck sets them, so its size of 4 also proves that the call was made.
class ColourRecordingEqualizer : public CDaxDeckEqualizer {
public:
    bool IsOn() const override { return false; }
    std::int32_t Mode() const override { return 1; }
    void ShowLevels16(std::int16_t*, std::int16_t*, bool) override {}
    void ShowLevelsFloat(float*, float*, bool) override {}
    void SetColors(CNiColor a, CNiColor b, CNiColor c, CNiColor d) override { colours = {a, b, c, d}; }
    std::vector<CNiColor> colours;
};

// Set-up gives the equalizer the deck's colour pair (its first and third
// colours are the ones it uses).
TEST(DeckToolWindows, TheEqualizerGetsTheDecksColours)
{
    MessageRecorder mixer;
    platform::ScreenMetrics metrics;
    metrics.fullScreenWidth = 1280;
    metrics.fullScreenHeight = 1000;
    platform::SetScreenMetrics(metrics);
    g_smallScreen.store(0);
    for (int d : {0, 1}) {
        // Declared before the deck, so it is still there when the deck shuts down and is
        // destroyed.
        ColourRecordingEqualizer eq;
        CDaxDeck deck;
        deck.InitDeck(d, mixer.Handle(), nullptr, &eq, nullptr);
        ASSERT_EQ(eq.colours.size(), 4u);
        EXPECT_EQ(eq.colours[0], deck.GetColor1());
        EXPECT_EQ(eq.colours[2], deck.GetColor2());
        deck.Shutdown();
    }
    platform::ResetScreenMetrics();
}


// Set-up keeps the buttons' state images as it found them: the graph type
// and channels buttons' in the deck, the needle's (and the three after it)
// as the transport's spare pictures, the needle-up picture first.
TEST(DeckSetUp, SavesTheButtonPicturesItFinds)
{
    MessageRecorder mixer;
    CDaxDeck deck;
    CDaxDeck::Controls& c = deck.GetControls();
    const auto picture = [](std::uint32_t colour) { return CNiPicture::FromArgb(2, 2, {colour, colour, colour, colour}); };
    // Five plain pictures in different colours, so that a mix-up between buttons, or between a
    // button's two states, cannot compare as equal.
    const CNiPicture up = picture(0xFF0000FFu), down = picture(0xFF00FF00u), bars = picture(0xFFFF0000u),
                     one = picture(0xFF123456u), two = picture(0xFF654321u);
    // The images have to be on the buttons before the deck is initialised, because the set-up is
    // the moment at which it copies them away.
    c.needle.SetStateImageA(up);
    c.needle.SetStateImageB(down);
    c.graphType.SetStateImageB(bars);
    c.graphChannels.SetStateImageA(one);
    c.graphChannels.SetStateImageB(two);
    deck.InitDeck(0, mixer.Handle(), nullptr, nullptr, nullptr);
    // Index 0 is the picture for a button's first state and 1 that for its second, so the channels
    // button gives its A image at 0 and its B image at 1. The transport's spare pictures keep the
    // same order for the needle: up at 0, down at 1.
    EXPECT_TRUE(deck.SavedGraphTypePicture(1).SameAs(bars));
    EXPECT_TRUE(deck.SavedChannelsPicture(0).SameAs(one));
    EXPECT_TRUE(deck.SavedChannelsPicture(1).SameAs(two));
    EXPECT_TRUE(deck.TransportButtons().sparePictures[0].SameAs(up));
    EXPECT_TRUE(deck.TransportButtons().sparePictures[1].SameAs(down));
    deck.Shutdown();
}

} // namespace
