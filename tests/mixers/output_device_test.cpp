// The output-device handlers as the configuration window drives them, on
// offline devices.
#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "engine/direct_sound.h"
#include "engine/mixer_engine.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/registry/registry.h"
#include "platform/sound/offline_sound_output.h"
#include "tests/mixers/hub_fakes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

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
        mixer.SetDeckForTest(0, &decks[0]);
        mixer.SetDeckForTest(1, &decks[1]);
        mixer.Configure().FillSoundDeviceChoosers({{mainOut->Id(), "TestMain"}, {phonesOut->Id(), "TestPhones"}},
                                                  [](const platform::SoundDeviceInfo&) { return true; });
        ASSERT_TRUE(mixer.Configure().SelectMainDevice("TestMain"));
        ASSERT_TRUE(mixer.Configure().SelectPhonesDevice("TestPhones"));
        ASSERT_TRUE(Open(phones.Engine()));
    }
    void TearDown() override { platform::SetRegistryFolder(""); }

    static bool Open(CDaxMixerEngine* engine)
    {
        return engine && engine->Device() && engine->Device()->IsOpen();
    }
};

TEST_F(OutputDeviceTest, HeadphonesOffClosesTheDeviceWithTheWindowHidden)
{
    ASSERT_FALSE(mixer.showPhones.Value());
    const int stopsBefore = decks[0].stops + decks[1].stops;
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

TEST_F(OutputDeviceTest, ReopenedMainOutputIsCentredUnderTheCentredSlide)
{
    mixer.balance.SetValue(0.6);
    ASSERT_FLOAT_EQ(mixer.MainEngine()->GetBalanceA(), 0.6f);
    // Off (the slide goes to the centre while the device is closed), then on.
    mixer.Configure().mainChooser.SetCurSel(0);
    mixer.Configure().OnMainDeviceChanged();
    EXPECT_FALSE(Open(mixer.MainEngine()));
    EXPECT_EQ(mixer.balance.Value(), 0.0);
    ASSERT_TRUE(mixer.Configure().SelectMainDevice("TestMain"));
    ASSERT_TRUE(Open(mixer.MainEngine()));
    EXPECT_EQ(mixer.MainEngine()->GetBalanceA(), 0.0f);
    EXPECT_EQ(mixer.MainEngine()->GetBalanceB(), 0.0f);
}

}  // namespace
