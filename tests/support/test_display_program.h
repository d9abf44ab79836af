#pragma once
// A fixture for a test that drives the whole program on the shared test
// display with key events: it takes the display's turn (key events go to the
// focused window), keeps the program's files in a folder of the test's own,
// and starts the program with a track on deck A, its start-up and shutdown
// reports in that folder.

#include "tests/support/program_run.h"
#include "tests/support/x_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

class TestDisplayProgram : public ::testing::Test {
protected:
    // name: the test's folder, "tenvo-NAME-PID" in the temporary folder.
    explicit TestDisplayProgram(std::string name) : m_name(std::move(name)) {}

    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test starts one)";
        if (!std::filesystem::exists(program_run::Binary()))
            GTEST_SKIP() << "no program at " << program_run::Binary();
        if (!x_windows::HaveTool("xdotool"))
            GTEST_SKIP() << "no xdotool";
        ASSERT_TRUE(m_lock.Take());
        folder = program_run::TempFolder(m_name);
    }
    void TearDown() override
    {
        program_run::Kill(pid);
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // The program with `track` on deck A, once its start-up has completed.
    void Start(const std::filesystem::path& track)
    {
        program_run::Changes changes = program_run::PrivateFolders(folder);
        changes["QT_QPA_PLATFORM"] = std::nullopt;
        changes["TENVO_TEST_TRACK_A"] = track.string();
        changes["TENVO_STATE_REPORT"] = StateFile().string();
        changes["TENVO_STARTUP_REPORT"] = (folder / "started.txt").string();
        const program_run::Startup startup = program_run::StartAndWaitForStartup(
            pid, changes, folder / "stderr.txt", folder / "started.txt", std::chrono::seconds(60));
        ASSERT_GT(pid, 0);
        ASSERT_NE(startup, program_run::Startup::Ended) << "the program ended during start-up";
        ASSERT_EQ(startup, program_run::Startup::Complete) << "start-up did not complete";
    }
    // What the program wrote when its shutdown began.
    std::filesystem::path StateFile() const { return folder / "state.txt"; }

    pid_t pid = -1;
    std::filesystem::path folder;

private:
    std::string m_name;
    program_run::DisplayLock m_lock;
};
