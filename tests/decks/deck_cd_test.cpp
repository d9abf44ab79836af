// Both decks in CD mode on disc images, with the real main mixer keeping the
// drive bookkeeping (no output device open) and the real CD reader.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/cd_audio.h"
#include "engine/disc_rings.h"
#include "mixers/main_mixer.h"
#include "platform/registry/registry.h"
#include "tests/engine/cd_fixtures.h"
#include "tests/support/deck_parts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace cdfixture;

namespace {

constexpr int kEject = 1 << 0, kStartStop = 1 << 1;

// An image read through a device that notes whether each read asked for
// overlap correction.
class NotingDevice : public platform::CdDevice {
public:
    NotingDevice(std::unique_ptr<platform::CdDevice> inner, std::atomic<int>* corrected)
        : m_inner(std::move(inner)), m_corrected(corrected)
    {
    }
    bool ReadToc(platform::CdToc& toc) override { return m_inner->ReadToc(toc); }
    int ReadAudio(std::int32_t lsn, int count, std::uint8_t* buffer, std::size_t capacity,
                  bool overlapCorrection) override
    {
        m_corrected->store(overlapCorrection ? 1 : 0);
        return m_inner->ReadAudio(lsn, count, buffer, capacity, overlapCorrection);
    }

private:
    std::unique_ptr<platform::CdDevice> m_inner;
    std::atomic<int>* m_corrected;
};

std::atomic<int> g_lastReadCorrected{-1};

class DeckCdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        platform::SetRegistryFolder(folder.path().toStdString());
        // The play lists keep their default lists there too.
        setenv("XDG_DATA_HOME", folder.path().toStdString().c_str(), 1);
        cue[0] = WriteDiscImage(Folder(), "first", 1);
        cue[1] = WriteDiscImage(Folder(), "second", 2);
        const std::vector<std::string> images = {cue[0], cue[1]};
        g_cdAudio = std::make_unique<CDaxCDAudio>(CDaxCDAudio::Backend{
            [images](int capacity) { return platform::ListCdDrives(images, capacity); },
            [](const std::string& device) -> std::unique_ptr<platform::CdDevice> {
                auto inner = platform::OpenCdDevice(device);
                if (!inner)
                    return nullptr;
                return std::make_unique<NotingDevice>(std::move(inner), &g_lastReadCorrected);
            },
            {}});
        ASSERT_EQ(g_cdAudio->GetDriveCount(), 2);
        mixer = std::make_unique<CDaxMainMixer>();
        for (int d = 0; d < 2; ++d) {
            g_deckSourceType[d].store(1);
            g_deckCdDrive[d].store(-1);
            g_deckPlaying[d].store(0);
            // The output takes no blocks ahead: the test reads the ring itself.
            g_actualEqLatencyBlocks[d].store(0);
            MakeDeckParts(d, mixer->Handle(), info[d], list[d], deck[d]);
        }
        mixer->Init(deck[0].get(), deck[1].get(), nullptr);
    }
    void TearDown() override
    {
        for (auto& d : deck)
            if (d)
                d->Shutdown();
        for (int d = 0; d < 2; ++d) {
            deck[d].reset();
            list[d].reset();
            info[d].reset();
            g_deckSourceType[d].store(1);
            g_deckCdDrive[d].store(-1);
            g_deckPlaying[d].store(0);
        }
        mixer.reset();
        g_cdAudio.reset();
    }

    fs::path Folder() const { return folder.path().toStdString(); }
    CDaxDeck::Controls& C(int d = 0) { return deck[d]->GetControls(); }
    std::vector<std::string> Chooser(int d) { return C(d).driveChooser.Items(); }
    int EnabledMask(int d = 0)
    {
        int m = 0;
        for (int i = 0; i < CDaxTransportButtons::kCount; ++i)
            m |= deck[d]->TransportButtons().IsEnabled(i) ? 1 << i : 0;
        return m;
    }
    // The user picks the chooser item that names the drive.
    void UserSelectDrive(int d, int drive)
    {
        platform::ComboBox& chooser = C(d).driveChooser;
        for (int i = 0; i < chooser.GetCount(); ++i)
            if (chooser.GetItemData(i) == drive)
                chooser.UserSelect(i);
    }
    static bool Pump(const std::function<bool()>& done, std::chrono::milliseconds bound = 5000ms)
    {
        return platform::PumpUntil(done, bound);
    }
    static void PumpFor(std::chrono::milliseconds t)
    {
        platform::PumpUntil([] { return false; }, t);
    }
    // Takes the next block out of the deck's forward ring as the output
    // would; false when none came within the bound.
    bool NextBlock(int d, std::uint8_t* block)
    {
        return Pump([&] { return deck[d]->GetNextBlock(0, block) == 0; }, 3000ms);
    }

    QTemporaryDir folder;
    std::string cue[2];
    std::unique_ptr<CDaxMainMixer> mixer;
    std::unique_ptr<CDaxDeckInfo> info[2];
    std::unique_ptr<CDaxPlayList> list[2];
    std::unique_ptr<CDaxDeck> deck[2];
};

TEST_F(DeckCdTest, ModeSwitchSetsChooserButtonsAndStoredMode)
{
    deck[0]->SetDeckMode(0);
    EXPECT_EQ(g_deckSourceType[0].load(), 0);
    EXPECT_EQ(C().modeButton.Caption(), "CD");
    EXPECT_EQ(Chooser(0), (std::vector<std::string>{"No CD Drive Selected", "first.cue", "second.cue"}));
    EXPECT_EQ(C().driveChooser.GetCurSel(), 0);
    EXPECT_EQ(C().driveChooser.GetItemData(0), -1);
    EXPECT_TRUE(C().driveChooser.IsEnabled());
    EXPECT_EQ(C().cdErrorCorrection.StateTextA(), "CD E.C. Is On");
    EXPECT_EQ(C().cdErrorCorrection.StateTextB(), "CD E.C. Is Off");
    EXPECT_TRUE(C().cdErrorCorrection.IsEnabled());
    EXPECT_EQ(C().title.Caption(), "No CD Drive Is Selected");
    EXPECT_EQ(EnabledMask(), 0);
    EXPECT_EQ(CDaxSettings().GetDeckMode(0), 0);
    EXPECT_EQ(deck[0]->GetCdDriveName(), "unknown");
    EXPECT_EQ(list[0]->GetMode(), 0);
    EXPECT_EQ(list[0]->Title(), "Deck A Play List (CD Mode)");

    UserSelectDrive(0, 1);
    EXPECT_EQ(g_deckCdDrive[0].load(), 1);
    EXPECT_EQ(deck[0]->GetCdDriveName(), cue[1]);

    // Back to file mode: the drive is released, the chooser emptied.
    deck[0]->PressModeButton();
    EXPECT_EQ(g_deckSourceType[0].load(), 1);
    EXPECT_EQ(g_deckCdDrive[0].load(), -1);
    EXPECT_EQ(C().modeButton.Caption(), "File");
    EXPECT_EQ(C().driveChooser.GetCount(), 0);
    EXPECT_FALSE(C().driveChooser.IsEnabled());
    EXPECT_EQ(C().cdErrorCorrection.StateTextA(), "");
    EXPECT_EQ(C().cdErrorCorrection.StateTextB(), "");
    EXPECT_FALSE(C().cdErrorCorrection.IsEnabled());
    EXPECT_EQ(C().title.Caption(), "No File Is Loaded");
    EXPECT_EQ(EnabledMask(), kEject);
    EXPECT_EQ(CDaxSettings().GetDeckMode(0), 1);
    // The disc's tracks are gone from the file list and its default list.
    EXPECT_EQ(list[0]->GetMode(), 1);
    EXPECT_EQ(list[0]->GetCount(), 0);
    deck[0]->SetDeckMode(0);
    deck[0]->SetDeckMode(1);
    EXPECT_EQ(list[0]->GetCount(), 0);
    EXPECT_EQ(deck[0]->GetCdDriveName(), "unknown");

    // While the platter turns the mode button is disabled: nothing changes.
    deck[0]->SetDeckMode(0);
    UserSelectDrive(0, 0);
    ASSERT_TRUE(Pump([&] { return C().startStop.Caption() == "stop"; }));
    deck[0]->SetDeckMode(1);
    deck[0]->PressModeButton();
    EXPECT_EQ(g_deckSourceType[0].load(), 0);
    EXPECT_EQ(g_deckCdDrive[0].load(), 0);
    // Any other mode is no mode.
    deck[0]->StopDeck();
    deck[0]->SetDeckMode(2);
    EXPECT_EQ(g_deckSourceType[0].load(), 0);
}

TEST_F(DeckCdTest, DrivesAreSharedOutAndReselectionChangesNothing)
{
    deck[0]->SetDeckMode(0);
    deck[1]->SetDeckMode(0);
    UserSelectDrive(0, 0);
    // Deck B is offered only the drive deck A does not hold; A keeps its own.
    EXPECT_EQ(Chooser(1), (std::vector<std::string>{"No CD Drive Selected", "second.cue"}));
    EXPECT_EQ(Chooser(0), (std::vector<std::string>{"No CD Drive Selected", "first.cue", "second.cue"}));
    EXPECT_EQ(C(0).driveChooser.GetWindowText(), "first.cue");
    UserSelectDrive(1, 1);
    EXPECT_EQ(g_deckCdDrive[1].load(), 1);
    EXPECT_EQ(Chooser(0), (std::vector<std::string>{"No CD Drive Selected", "first.cue"}));
    EXPECT_EQ(C(0).driveChooser.GetWindowText(), "first.cue");
    EXPECT_EQ(C(1).driveChooser.GetWindowText(), "second.cue");
    // A drive the other deck holds is refused: deck B keeps its own.
    deck[1]->AddCdDrive("first.cue", 0);
    C(1).driveChooser.UserSelect(2);
    EXPECT_EQ(g_deckCdDrive[1].load(), 1);
    EXPECT_EQ(g_deckCdDrive[0].load(), 0);
    EXPECT_EQ(C(1).driveChooser.GetWindowText(), "second.cue");

    // The first track of each disc was loaded and started.
    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(d);
        ASSERT_TRUE(Pump([&] { return C(d).startStop.Caption() == "stop"; }));
        EXPECT_EQ(C(d).title.Caption(), "Track 1");
        EXPECT_EQ(list[d]->GetLoadedIndex(), 0);
    }
    // The refills and a request for the drive the deck holds neither reload
    // nor restart anything.
    const std::int32_t generation = deck[0]->ReaderGeneration();
    deck[0]->SelectCdDrive(0);
    platform::SendMessage(mixer->Handle(), WM_APP_SELECT_CD_DRIVE, 0, 0);
    platform::SendMessage(mixer->Handle(), WM_APP_FILL_CD_DRIVE_LIST, 0, 0);
    PumpFor(900ms);
    EXPECT_EQ(g_deckCdDrive[0].load(), 0);
    EXPECT_EQ(C(0).driveChooser.GetWindowText(), "first.cue");
    EXPECT_EQ(deck[0]->ReaderGeneration(), generation);
    EXPECT_EQ(C(0).startStop.Caption(), "stop");
    // Out-of-list drives are no drive.
    deck[1]->StopDeck();
    deck[1]->SelectCdDrive(7);
    EXPECT_EQ(g_deckCdDrive[1].load(), -1);
}

TEST_F(DeckCdTest, SelectedDriveFillsThePlayListWithItsTracks)
{
    deck[0]->SetDeckMode(0);
    UserSelectDrive(0, 0);
    EXPECT_EQ(C().title.Caption(), "No Track Is Loaded");
    EXPECT_EQ(EnabledMask(), kEject | kStartStop);
    ASSERT_EQ(list[0]->GetCount(), 3);
    struct Row {
        const char* name;
        float seconds;
        std::uint32_t data;
    } rows[] = {{"Track 1", 1000 / 75.0f, 1}, {"Track 2", 999 / 75.0f, 2}, {"Track 3", 300 / 75.0f, 3}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[0]->GetTrackList().GetPath(i), rows[i].name);
        EXPECT_NEAR(list[0]->GetItemLength(i), rows[i].seconds, 1e-3);
        EXPECT_EQ(list[0]->GetTrackList().GetData(i), rows[i].data);
    }
    EXPECT_NEAR(list[0]->GetItemLength(0), 13.333f, 1e-3);
    // The rows show the track names, also after the view is rebuilt; the
    // window title is the drive's name.
    EXPECT_EQ(list[0]->Title(), "first.cue");
    platform::ListView& view = list[0]->GetControls().list;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(Pump([&] { return view.GetItemCount() == 3; }));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(view.GetItemText(i, 0), rows[i].name);
            EXPECT_EQ(view.GetItemData(i), i + 1);
        }
        if (pass == 0) {
            EXPECT_EQ(list[0]->GetSelection(), 0);
        }
        list[0]->RebuildView();
    }
    // 750 ms later the first track plays from its first sector.
    EXPECT_EQ(C().startStop.Caption(), "start");
    ASSERT_TRUE(Pump([&] { return C().startStop.Caption() == "stop"; }));
    EXPECT_EQ(C().title.Caption(), "Track 1");
    EXPECT_EQ(C().trackCounter.Caption(), "1/3");
    alignas(16) std::uint8_t block[4704];
    ASSERT_TRUE(NextBlock(0, block));
    EXPECT_EQ(std::memcmp(block, SectorBytes(1, 0).data(), kSectorBytes), 0);
    EXPECT_EQ(std::memcmp(block + kSectorBytes, SectorBytes(1, 1).data(), kSectorBytes), 0);
}

TEST_F(DeckCdTest, NoDiscShowsItsTextAndStartsNothing)
{
    deck[0]->SetDeckMode(0);
    list[0]->AddItem("/music/kept.wav", 3.0f, "kept");
    // The disc is gone before the drive is chosen.
    fs::remove(Folder() / "first.bin");
    UserSelectDrive(0, 0);
    EXPECT_EQ(g_deckCdDrive[0].load(), 0);
    EXPECT_EQ(C().title.Caption(), "There is no CD in the Drive.");
    // The play list is left as it was, and no first track is started later.
    ASSERT_EQ(list[0]->GetCount(), 1);
    EXPECT_EQ(list[0]->GetTrackList().GetPath(0), "/music/kept.wav");
    PumpFor(1200ms);
    EXPECT_EQ(C().startStop.Caption(), "start");
    EXPECT_FALSE(deck[0]->IsReaderRunning());
    EXPECT_EQ(C().title.Caption(), "There is no CD in the Drive.");
}

TEST_F(DeckCdTest, LoadRefusesDataTracksAndMissingDrives)
{
    deck[0]->SetDeckMode(0);
    // No drive: every load is refused.
    list[0]->AddItem("Track 1", 13.3f, "", 1);
    list[0]->LoadFirst();
    EXPECT_EQ(deck[0]->LoadCurrentTrack(), -1);
    EXPECT_EQ(C().title.Caption(), "No CD Drive Is Selected");
    deck[0]->PressStartStopButton();
    EXPECT_FALSE(deck[0]->IsReaderRunning());

    UserSelectDrive(0, 0);
    ASSERT_TRUE(Pump([&] { return C().startStop.Caption() == "stop"; }));
    struct Case {
        int item;
        std::int32_t result;
        const char* title;
    } cases[] = {{2, -1, "This is a data track."}, {1, 0, "Track 2"}, {0, 0, "Track 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        list[0]->LoadItemAt(c.item);
        EXPECT_EQ(deck[0]->LoadCurrentTrack(), c.result);
        EXPECT_EQ(C().title.Caption(), c.title);
    }
    // A track number outside the disc is refused like a data track.
    list[0]->AddItem("Track 9", 1.0f, "", 9);
    list[0]->LoadItemAt(3);
    EXPECT_EQ(deck[0]->LoadCurrentTrack(), -1);
}

TEST_F(DeckCdTest, EjectReleasesTheDriveAndReadsItAgain)
{
    deck[0]->SetDeckMode(0);
    UserSelectDrive(0, 0);
    ASSERT_TRUE(Pump([&] { return C().startStop.Caption() == "stop"; }));
    deck[0]->PressEjectButton();
    EXPECT_EQ(C().startStop.Caption(), "start");
    EXPECT_EQ(g_deckCdDrive[0].load(), -1);
    EXPECT_EQ(C().title.Caption(), "No CD Drive Is Selected");
    ASSERT_TRUE(Pump([&] { return g_deckCdDrive[0].load() == 0; }, 2000ms));
    EXPECT_EQ(C().driveChooser.GetWindowText(), "first.cue");
    ASSERT_TRUE(Pump([&] { return C().startStop.Caption() == "stop"; }));
    EXPECT_EQ(C().title.Caption(), "Track 1");
}

TEST_F(DeckCdTest, ErrorCorrectionButtonSwitchesOverlapReads)
{
    deck[0]->SetDeckMode(0);
    UserSelectDrive(0, 0);
    ASSERT_TRUE(Pump([&] { return C().startStop.Caption() == "stop"; }));
    alignas(16) std::uint8_t block[4704];
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        C().cdErrorCorrection.SetValue(on);
        // A reposition restarts the reader: its reads come after the switch.
        deck[0]->SetPositionFraction(0.5);
        ASSERT_TRUE(NextBlock(0, block));
        EXPECT_EQ(g_lastReadCorrected.load(), on ? 1 : 0);
        // Overlap correction on a clean image gives the same samples.
        EXPECT_EQ(std::memcmp(block, SectorBytes(1, 500).data(), kSectorBytes), 0);
    }
}

TEST_F(DeckCdTest, ChainsIntoTheNextTrackWithoutReloadAndEndsAtTheList)
{
    deck[0]->SetDeckMode(0);
    UserSelectDrive(0, 0);
    ASSERT_TRUE(Pump([&] { return C().startStop.Caption() == "stop"; }));
    // Near the end of track 1 (sector 968): the reader runs into track 2.
    deck[0]->SetPositionFraction(0.96875);
    ASSERT_TRUE(Pump([&] { return deck[0]->IsChained(); }));
    const std::int32_t generation = deck[0]->ReaderGeneration();
    // The blocks come on across the joint, sector after sector. The test
    // takes them as the output would, so the hub's own prefill (once the
    // new reader is primed) must not take one of them meanwhile.
    CDaxHubDeck* const hub = mixer->DeckForTest(0);
    mixer->SetDeckForTest(0, nullptr);
    alignas(16) std::uint8_t block[4704];
    int sector = 968;
    int checked = 0;
    while (sector < kTrack2Start + 40) {
        ASSERT_TRUE(NextBlock(0, block)) << sector;
        ASSERT_EQ(std::memcmp(block, SectorBytes(1, sector).data(), kSectorBytes), 0) << sector;
        sector += 2;
        ++checked;
    }
    EXPECT_GT(checked, 20);
    mixer->SetDeckForTest(0, hub);
    // The old track played out: the play list moves on, the reader stays.
    while (deck[0]->GetChainEndCount() > 0)
        deck[0]->DecrementChainEndCount();
    deck[0]->OnBlockPlayed(0, 0);
    EXPECT_FALSE(deck[0]->IsChained());
    EXPECT_EQ(list[0]->GetLoadedIndex(), 1);
    EXPECT_EQ(C().title.Caption(), "Track 2");
    EXPECT_EQ(deck[0]->ReaderGeneration(), generation);
    // The reader's track follows its read address.
    EXPECT_GT(g_cdAudio->GetPositionSeconds(0), 0.0);
    EXPECT_LT(g_cdAudio->GetPositionSeconds(0), 8.0);

    // Track 2 runs into the data track: the deck does not play it.
    deck[0]->SetPositionFraction(0.97);
    ASSERT_TRUE(Pump([&] { return deck[0]->IsChained(); }));
    while (deck[0]->GetChainEndCount() > 0)
        deck[0]->DecrementChainEndCount();
    deck[0]->OnBlockPlayed(0, 0);
    EXPECT_EQ(C().startStop.Caption(), "start");
    EXPECT_FALSE(deck[0]->IsReaderRunning());
    EXPECT_TRUE(deck[0]->IsEndReached());
    EXPECT_EQ(C().title.Caption(), "This is a data track.");
}

TEST_F(DeckCdTest, AJumpInTheListReloadsAtTheSwitch)
{
    deck[0]->SetDeckMode(0);
    UserSelectDrive(0, 0);
    ASSERT_TRUE(Pump([&] { return C().startStop.Caption() == "stop"; }));
    // Track 1 followed by track 1 again: not the next track on the disc.
    list[0]->Clear();
    list[0]->AddItem("Track 1", 1000 / 75.0f, "", 1);
    list[0]->AddItem("Track 1", 1000 / 75.0f, "", 1);
    list[0]->LoadFirst();
    deck[0]->SetPositionFraction(0.96);
    ASSERT_TRUE(Pump([&] { return deck[0]->IsChained(); }));
    const std::int32_t generation = deck[0]->ReaderGeneration();
    while (deck[0]->GetChainEndCount() > 0)
        deck[0]->DecrementChainEndCount();
    deck[0]->OnBlockPlayed(0, 0);
    EXPECT_EQ(list[0]->GetLoadedIndex(), 1);
    EXPECT_NE(deck[0]->ReaderGeneration(), generation) << "the reader was not repositioned";
    alignas(16) std::uint8_t block[4704];
    ASSERT_TRUE(NextBlock(0, block));
    EXPECT_EQ(std::memcmp(block, SectorBytes(1, 0).data(), kSectorBytes), 0);
}

} // namespace
