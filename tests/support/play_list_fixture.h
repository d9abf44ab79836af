#pragma once
// Deck A's play list window on a stand-in deck window that keeps what is
// posted to it, with no length probing and no timers; the default list (which
// a mode switch reads and writes) in a folder of the test's own.

#include "decks/play_list.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

class PlayListFixture : public ::testing::Test {
protected:
    // name: the folder of the default list, "tenvo_NAME_PID" in the
    // temporary folder.
    explicit PlayListFixture(std::string name) : m_name(std::move(name)) {}

    void SetUp() override
    {
        dataDir = std::filesystem::temp_directory_path() / ("tenvo_" + m_name + "_" + std::to_string(::getpid()));
        setenv("XDG_DATA_HOME", dataDir.c_str(), 1);
        list.SetLengthProbe([](const std::string&, float&) { return false; });
        list.SetUpWindow(deck.Handle(), 0);
        list.KillAllTimers();
    }
    void TearDown() override { std::filesystem::remove_all(dataDir); }

    // How many of msg the deck window was sent since the last look.
    int Posted(platform::UINT msg)
    {
        platform::PumpMessages();
        int n = 0;
        for (platform::UINT m : messages)
            n += m == msg;
        messages.clear();
        return n;
    }

    std::filesystem::path dataDir;
    std::vector<platform::UINT> messages;
    TestWindow deck{[this](platform::UINT m, platform::WPARAM, platform::LPARAM) {
        messages.push_back(m);
        return platform::LRESULT{0};
    }};
    CDaxPlayList list;

private:
    std::string m_name;
};
