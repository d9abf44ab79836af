// A close of the program reached while a deck's reader stop waits for its
// reader (served by that wait's own message pump): the stop, the deck's
// shutdown and the close all finish, and the windows go only once the wait
// is over, so nothing touches a freed deck or reader.

#include "core/deck_globals.h"
#include "core/messages.h"
#include "decks/deck.h"
#include "decks/play_list.h"
#include "engine/disc_rings.h"
#include "frame/root_dialog.h"
#include "platform/registry/registry.h"
#include "platform/system/platform_facts.h"
#include "platform/thread/owned_thread.h"
#include "platform/window/scripted_dialogs.h"
#include "tests/support/good_platform.h"
#include "tests/support/test_window.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

using namespace std::chrono_literals;

namespace {

TEST(CloseDuringReaderStop, WindowsGoOnlyAfterTheWait)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    platform::SetRegistryFolder(folder.path().toStdString());
    // The decks' default lists, saved at the close, are this test's own.
    setenv("XDG_DATA_HOME", (folder.path() + "/data").toStdString().c_str(), 1);
    platform::InjectPlatformFacts(GoodPlatformFacts());
    platform::ScriptedDialogs dialogs;
    const std::string wav = folder.path().toStdString() + "/long.wav";
    ASSERT_EQ(std::system(("sox -q -n -r 44100 -b 16 -c 2 '" + wav + "' synth 8 sine 440 vol 0.3").c_str()), 0);

    {
        CTenvoDlg dialog;
        ASSERT_TRUE(dialog.OnInitDialog());
        g_deckSourceType[0].store(1);
        CDaxDeck* deck = dialog.Deck(0);
        deck->PlayList()->AddItem(wav, -1.0f, "long");
        deck->PlayList()->LoadFirst();
        ASSERT_EQ(deck->LoadCurrentTrack(), 0);
        deck->PressStartStopButton();
        ASSERT_TRUE(platform::PumpUntil([&] { return deck->IsReaderRunning(); }, 5s));

        // Queued before the stop, served by the first round of its wait: a
        // probe, then the close the main mixer's close box sends.
        constexpr platform::UINT kProbe = 0x8000 + 3;
        int waitsAtClose = -1;
        TestWindow probe([&](platform::UINT msg, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
            if (msg == kProbe)
                waitsAtClose = platform::OwnedThread::WaitsInProgress();
            return 0;
        });
        platform::PostMessage(probe.Handle(), kProbe, 0, 0);
        platform::PostMessage(dialog.Handle(), WM_APP_SHUTDOWN, 0, 0);
        deck->PressStartStopButton();

        EXPECT_GT(waitsAtClose, 0) << "the close did not come inside the reader stop's wait";
        EXPECT_TRUE(dialog.Closed());
        // The deck outlived its own stop and was shut down by the close.
        ASSERT_EQ(dialog.Deck(0), deck);
        EXPECT_FALSE(deck->IsReaderRunning());
        EXPECT_EQ(g_readerRunFlag[0].load(), 0);
        // No later command starts a reader on the shut-down deck.
        deck->StartReaderThread();
        EXPECT_FALSE(deck->IsReaderRunning());
    }
    g_deckSourceType[0].store(0);
    platform::InjectPlatformFacts(std::nullopt);
    platform::SetRegistryFolder("");
}

} // namespace
