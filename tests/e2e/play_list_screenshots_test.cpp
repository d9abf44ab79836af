// Pictures of a play list window with entries, in file mode (a selected row,
// the loaded row playing, the progress of a folder add) and in CD mode,
// saved under test-output/screenshots for people to look at.

#include "decks/play_list.h"

#include "platform/window/scripted_dialogs.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_window.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path OutputFolder() { return screenshot::OutputFolder("screenshots"); }

using screenshot::Settle;

bool HasColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

class PlayListScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataDir = fs::temp_directory_path() / ("tenvo_play_list_shots_" + std::to_string(::getpid()));
        setenv("XDG_DATA_HOME", dataDir.c_str(), 1);
        list.SetLengthProbe([](const std::string&, float&) { return false; });
        list.SetUpWindow(deck.Handle(), 0);
    }
    void TearDown() override { fs::remove_all(dataDir); }
    QImage Shoot(const std::string& name, int settleMs = 400)
    {
        QWidget* view = list.View();
        view->show();
        Settle(settleMs);
        const QImage image = view->grab().toImage();
        EXPECT_TRUE(image.save(QString::fromStdString((OutputFolder() / (name + ".png")).string())));
        return image;
    }

    fs::path dataDir;
    TestWindow deck{nullptr};
    CDaxPlayList list;
};

} // namespace

TEST_F(PlayListScreenshots, FileModeWithEntriesAndAFolderAdd)
{
    list.SetMode(1);
    const char* names[] = {"Opening Theme", "Second Wind", "Night Drive", "Low Tide", "Blue Hour",
                           "Paper Planes", "Longest Day", "Closing Time"};
    float length = 183.0f;
    for (const char* name : names) {
        list.AddItem(std::string("/music/") + name + ".mp3", length, "");
        length += 37.0f;
    }
    list.LoadItemAt(2);
    list.SetPlaying(true);
    list.SelectItem(4);
    list.PlaceToolWindow(WindowRect{40, 40, 40 + 560, 40 + 380});
    const QImage image = Shoot("play_list_file_mode");
    // The loaded row's green object, the selection's triangle and the
    // buttons' pictures are drawn.
    EXPECT_TRUE(HasColour(image, 0xFF10A030));
    EXPECT_TRUE(HasColour(image, 0xFFF08000));
    EXPECT_TRUE(HasColour(image, 0xFFE8B830));

    // A folder add shows its progress where the search was.
    fs::create_directories(dataDir / "music");
    for (int i = 0; i < 400; ++i)
        std::ofstream(dataDir / "music" / ("track " + std::to_string(i) + ".mp3")) << "x";
    platform::ScriptedDialogs dialogs;
    dialogs.folderAnswers = {(dataDir / "music").string()};
    list.AddFolderDialog();
    ASSERT_TRUE(list.FolderAddRunning());
    // Taken before the add has run its course.
    Shoot("play_list_folder_add", 0);
    EXPECT_TRUE(list.GetControls().progress.IsVisible());
    list.CancelFolderAdd();
}

TEST_F(PlayListScreenshots, CdModeWithTracks)
{
    list.SetMode(0);
    for (int track = 1; track <= 6; ++track)
        list.AddItem("/cd/Track " + std::to_string(track) + ".cda", 200.0f + 11.0f * track, "",
                     static_cast<std::uint32_t>(track));
    list.LoadItemAt(0);
    list.SetPlaying(false);
    list.PlaceToolWindow(WindowRect{40, 40, 40 + 560, 40 + 380});
    const QImage image = Shoot("play_list_cd_mode");
    // The loaded row's blue object; no file buttons.
    EXPECT_TRUE(HasColour(image, 0xFF2050D0));
    EXPECT_FALSE(list.IsComponentVisible(4));
}
