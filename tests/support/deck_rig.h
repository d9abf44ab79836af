#pragma once
// Deck A with the real parts around it, wired as the program wires them at
// start-up: its information window, play list and equalizer, the main mixer
// with its engine on the "Main" sink and the headphones mixer. For tests of
// the whole path from a deck to the sound sinks, driven through the deck's
// own controls.

#include "core/deck_globals.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/direct_sound.h"
#include "engine/mixer_engine.h"
#include "engine/notification_waiters.h"
#include "mixers/equalizer.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/sound/sound_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

class DeckRigTest : public ::testing::Test {
protected:
    // Builds and wires the parts, then does what start-up does: the latency
    // the configuration window holds, the devices chosen there ("Main", and
    // "Headphones" for the headphones with `headphonesDevice`), deck A at
    // full level with the cross fader at its side.
    void BuildDeckA(bool headphonesDevice)
    {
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
        mixer->Configure().actualLatency[0].SetValue(10);
        ASSERT_EQ(g_actualEqLatencyBlocks[0].load(), 10);
        ASSERT_TRUE(mixer->Configure().SelectMainDevice("Main"));
        if (headphonesDevice) {
            ASSERT_TRUE(mixer->Configure().SelectPhonesDevice("Headphones"));
        }
        ASSERT_TRUE(mixer->volume.IsEnabled());
        if (headphonesDevice) {
            ASSERT_TRUE(phones->IsVolumeEnabled());
        }
        mixer->deckLevel[0].SetValue(1.0);
        mixer->crossFader.SetValue(-1.0);
    }
    // How often the sound server asked an output (0 main, 1 headphones) for
    // data late so far, by the output's own count of its callbacks.
    std::uint64_t LateCallbacks(int output) const
    {
        CDaxMixerEngine* engine = output == 0 ? mixer->MainEngine() : phones->Engine();
        const platform::SoundDevice* d = engine && engine->Device() ? engine->Device()->Device() : nullptr;
        return d ? d->Stats().lateCallbacks : 0;
    }
    // The longest run of digital silence a recording's analysis takes out as
    // the sound server's (Recorder::Channel): the usual short one, or, while
    // the server asked the output for data late (on a virtual machine the
    // host stops a processor for 100 ms at times), up to a fifth of a second.
    static long ServerGapLimit(std::uint64_t lateCallbacks)
    {
        return lateCallbacks > 0 ? 44100 / 5 : kBlockFrames / 2 - 1;
    }
    // The deck shut down, the waiters for its notifications ended, and the
    // parts gone.
    void ReleaseDeckA()
    {
        if (deck)
            deck->Shutdown();
        EXPECT_TRUE(StopAllNotificationWaiters(std::chrono::milliseconds(2000)));
        deck.reset();
        mixer.reset();
        phones.reset();
        eq.reset();
        list.reset();
        info.reset();
    }

    std::unique_ptr<CDaxHeadphonesMixer> phones;
    std::unique_ptr<CDaxMainMixer> mixer;
    std::unique_ptr<CDaxDeckInfo> info;
    std::unique_ptr<CDaxPlayList> list;
    std::unique_ptr<CDaxEqualizer> eq;
    std::unique_ptr<CDaxDeck> deck;
};
