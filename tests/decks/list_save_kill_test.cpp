// kill -9 of a program that saves its default list in a loop: the list on
// disk is always a whole list, the one before or the one after the save.

#include "decks/list_file_format.h"
#include "decks/list_file_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to the child, so that it sees the XDG_DATA_HOME set in the test and saves to the path
// this process reads.
extern char** environ;
namespace fs = std::filesystem;

TEST(ListSaveKill, TheDefaultListIsAlwaysWhole)
{
    const fs::path dir = fs::temp_directory_path() / ("tenvo_save_kill_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Must come before both the path lookup and the spawn, or the two processes would use
    // different lists.
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    const std::string helper = std::string(TENVO_BINARY_DIR) + "/tests/list_save_loop";
    const std::string listPath = listfile::DefaultListPath('A');
    constexpr int kEntries = 2000;
    // The fixed seed repeats the same delays from run to run, though scheduling still moves the
    // exact moment of the kill.
    std::mt19937 random(12345);

    for (int round = 0; round < 8; ++round) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe, so its "saving" line can be waited for.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string count = std::to_string(kEntries);
        char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(count.c_str()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // Wait for the first save, then kill it somewhere in a later one.
        char buffer[16] = {};
        // If the child ends without printing, this returns 0 and the test fails. That works only
        // because the parent's copy of the write end is closed above, as the read would otherwise
        // wait for ever.
        ASSERT_GT(::read(out[0], buffer, sizeof buffer), 0);
        ::close(out[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A helper whose save fails exits with 1, and then no save would have been interrupted.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself";

        std::string text;
        ASSERT_TRUE(listfile::ReadRegularFile(listPath, text)) << "round " << round;
        std::vector<listfile::Entry> entries;
        ASSERT_TRUE(listfile::ReadM3u(text, entries)) << "round " << round;
        // The helper switches between 2000 entries and 2001 with the extra one, so another count
        // means a torn file.
        ASSERT_TRUE(entries.size() == kEntries || entries.size() == kEntries + 1)
            << "round " << round << ": " << entries.size() << " entries";
        // Index 1999 holds the last regular track in both forms.
        EXPECT_EQ(entries[kEntries - 1].path, "/music/track " + std::to_string(kEntries - 1) + ".mp3");
        if (entries.size() == kEntries + 1) {
            EXPECT_EQ(entries.back().path, "/music/extra.mp3");
        }
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    fs::remove_all(dir);
}
