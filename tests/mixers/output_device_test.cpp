// The output-device handlers as the configuration window drives them, on
// offline devices.
#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "engine/direct_sound.h"
#include "engine/disc_rings.h"
#include "mixers/deck_link.h"
#include "engine/mixer_engine.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/registry/registry.h"
#include "platform/sound/offline_sound_output.h"
#include "tests/mixers/hub_fakes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

// Starts each test with the headphones output open on an offline device, both devices chosen by
// name through the configuration window, and scripted decks that count their stops. The decks and
// the headphones mixer are declared before the main mixer, which holds pointers to them, so they
// outlive it.
class OutputDeviceTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    std::shared_ptr<platform::OfflineSoundOutput> mainOut = platform::OfflineSoundOutput::Create("TestMain");
    std::shared_ptr<platform::OfflineSoundOutput> phonesOut = platform::OfflineSoundOutput::Create("TestPhones");
    ScriptedDeck decks[2];
    CDaxHeadphonesMixer phones;
    CDaxMainMixer mixer;

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        platform::SetRegistryFolder(root.path().toStdString());
        phones.SetUpWindow(mixer.Handle());
        mixer.Init(nullptr, nullptr, &phones);
        // Init gets no decks; the scripted ones are put in before a device is chosen, because a
        // device change stops the decks.
        mixer.SetDeckForTest(0, &decks[0]);
        mixer.SetDeckForTest(1, &decks[1]);
        mixer.Configure().FillSoundDeviceChoosers({{mainOut->Id(), "TestMain"}, {phonesOut->Id(), "TestPhones"}},
                                                  [](const platform::SoundDeviceInfo&) { return true; });
        ASSERT_TRUE(mixer.Configure().SelectMainDevice("TestMain"));
        ASSERT_TRUE(mixer.Configure().SelectPhonesDevice("TestPhones"));
        ASSERT_TRUE(Open(phones.Engine()));
    }
    void TearDown() override { platform::SetRegistryFolder(""); }

    // A missing engine or a missing device counts as closed, so the tests need no null checks of
    // their own.
    static bool Open(CDaxMixerEngine* engine)
    {
        return engine && engine->Device() && engine->Device()->IsOpen();
    }
};

TEST_F(OutputDeviceTest, HeadphonesOffClosesTheDeviceWithTheWindowHidden)
{
    ASSERT_FALSE(mixer.showPhones.Value());
    // Choosing the devices in SetUp may already have stopped the decks, so only the difference is
    // compared.
    const int stopsBefore = decks[0].stops + decks[1].stops;
    // SetCurSel moves the selection without running the handler, which is why the handler is
    // called by hand.
    mixer.Configure().phonesChooser.SetCurSel(0);
    mixer.Configure().OnPhonesDeviceChanged();
    EXPECT_FALSE(Open(phones.Engine()));
    // Both platters stop on a headphones change, as on a main one.
    EXPECT_EQ(decks[0].stops + decks[1].stops, stopsBefore + 2);
    // Chosen again, it opens again.
    ASSERT_TRUE(mixer.Configure().SelectPhonesDevice("TestPhones"));
    EXPECT_TRUE(Open(phones.Engine()));
    EXPECT_TRUE(Open(mixer.MainEngine()));
}

TEST_F(OutputDeviceTest, VanishedHeadphonesAreShownLostAndReopenWhenChosenAgainWhileTheMainPlaysOn)
{
    using State = CDaxConfigure::OutputState;
    CDaxConfigure& configure = mixer.Configure();
    // The shown states change only when the outputs are checked, so this first check gives the
    // starting point for the failure below.
    configure.CheckOutputs();
    ASSERT_EQ(configure.ShownState(0), State::Playing);
    ASSERT_EQ(configure.ShownState(1), State::Playing);
    phonesOut->Fail();
    configure.CheckOutputs();
    EXPECT_EQ(configure.ShownState(1), State::Lost);
    EXPECT_EQ(configure.phonesChooser.GetWindowText(), std::string("TestPhones") + CDaxConfigure::kLostSuffix);
    EXPECT_EQ(configure.ShownState(0), State::Playing);
    EXPECT_TRUE(Open(mixer.MainEngine()));
    const std::uint64_t rendered = mainOut->FramesRendered();
    mainOut->Advance(1024);
    // An exact count shows that the main output was neither stopped nor reopened by the loss of
    // the other one.
    EXPECT_EQ(mainOut->FramesRendered(), rendered + 1024);
    // Plugged in again and chosen again: the same entry reopens it.
    phonesOut = platform::OfflineSoundOutput::Create("TestPhones");
    // Selects the entry that is already selected. The index does not change, yet the choice has to
    // be acted on, or a lost device could not be brought back this way.
    configure.phonesChooser.UserSelect(configure.phonesChooser.GetCurSel());
    EXPECT_TRUE(Open(phones.Engine()));
    // The variable now holds the new device, so this shows that the engine opened that one and not
    // the failed one.
    EXPECT_TRUE(phonesOut->Attached());
    EXPECT_EQ(configure.ShownState(1), State::Playing);
    EXPECT_EQ(configure.phonesChooser.GetWindowText(), "TestPhones");
}

TEST_F(OutputDeviceTest, ReopenedMainOutputIsCentredUnderTheCentredSlide)
{
    mixer.balance.SetValue(0.6);
    // Makes sure the engine really held 0.6, since the zeros at the end would prove nothing
    // otherwise.
    ASSERT_FLOAT_EQ(mixer.MainEngine()->GetBalanceA(), 0.6f);
    // Off (the slide goes to the centre while the device is closed), then on.
    mixer.Configure().mainChooser.SetCurSel(0);
    mixer.Configure().OnMainDeviceChanged();
    EXPECT_FALSE(Open(mixer.MainEngine()));
    EXPECT_EQ(mixer.balance.Value(), 0.0);
    ASSERT_TRUE(mixer.Configure().SelectMainDevice("TestMain"));
    ASSERT_TRUE(Open(mixer.MainEngine()));
    // The slide was centred with no open device to pass the value to, so the reopened output must
    // not come back with the old 0.6.
    EXPECT_EQ(mixer.MainEngine()->GetBalanceA(), 0.0f);
    EXPECT_EQ(mixer.MainEngine()->GetBalanceB(), 0.0f);
}

// A real deck played on a main output opened from its stored name through
// the configuration window: the hub keeps the start latency of 29 blocks
// ahead from the first refill and never writes the slot that is playing.
TEST_F(OutputDeviceTest, StoredDeviceKeepsTheStartLatencyAndNeverWritesThePlayingSlot)
{
    // The main device is stored by name and the headphones as disabled, so ApplySettings has only
    // the main output to open.
    CDaxSettings().SetSoundDeviceMain("TestMain");
    CDaxSettings().SetSoundDevicePhones(CDaxConfigure::kDisabledEntry);
    mixer.Configure().ApplySettings();
    ASSERT_TRUE(Open(mixer.MainEngine()));
    EXPECT_EQ(g_actualEqLatencyBlocks[0], 29);

    CDaxDeck deck;
    CDaxDeckInfo info;
    deck.deckIndex = 0;
    deck.loaded = 1;
    deck.deckInfo = &info;
    ForwardRingWakeEvent[0] = std::make_unique<platform::Event>();
    ReverseRingWakeEvent[0] = std::make_unique<platform::Event>();
    // The link stands between the mixer and the real deck and takes the place of the scripted one.
    // Both are locals, while the mixer belongs to the fixture.
    CDaxDeckLink link(&deck);
    mixer.SetDeckForTest(0, &link);
    mixer.OnMessage(WM_APP_DECK_RECONFIGURED, 0, 44100);
    mixer.OnMessage(WM_APP_DECK_PLAY, 0, 1);
    g_deckPlaying[0] = 1;
    ASSERT_TRUE(mixer.MainEngine()->IsForwardPlaying(0));

    int firstFed = -1, mostAhead = 0;
    for (int refill = 0; refill < 400; ++refill) {
        // Set again before every refill, so that none depends on the flags the one before it left.
        for (auto& flag : g_forwardRingFlags[0]) flag = 1;
        const int playing = mixer.MainEngine()->GetForwardPlayBlock(0);
        const int before = deck.forwardReadIndex;
        mixer.OnMessage(WM_APP_REFILL, 0, 0);
        // The read index wraps at the end of the ring, so the ring size is added before the
        // remainder: from the last slot to slot 2 counts as 3 blocks.
        const int fed = (deck.forwardReadIndex - before + kForwardRingSlots) % kForwardRingSlots;
        if (fed > 0 && firstFed < 0) firstFed = refill;
        const int write = mixer.MainEngine()->GetForwardWriteBlock(0);
        // The write slot may have wrapped while the playing one has not, which makes the
        // difference negative. The second remainder brings it back into range: with N slots,
        // playing N - 2 and writing 3 gives 5.
        const int ahead = ((write - playing) % kOutputSlots + kOutputSlots) % kOutputSlots;
        // The next write lands ahead of the playing slot, never on it.
        ASSERT_NE(write, mixer.MainEngine()->GetForwardPlayBlock(0)) << "refill " << refill;
        mostAhead = std::max(mostAhead, ahead);
        // Plays one block for each refill, so after the first fill the distance has to be held and
        // not just reached.
        mainOut->Advance(kBlockFrames);
    }
    g_deckPlaying[0] = 0;
    // The mixer outlives the link and the deck, so the scripted deck goes back in before they are
    // destroyed.
    mixer.SetDeckForTest(0, &decks[0]);
    EXPECT_EQ(firstFed, 0);
    // mostAhead is the largest distance over all 400 refills; the bounds leave a little room
    // around the 29 blocks of start latency.
    EXPECT_GE(mostAhead, 28);
    EXPECT_LE(mostAhead, 31);
}

}  // namespace
