/*
 * Pins the numbers, names and parameter formats of the application's own window messages, and the
 * helper that posts them. The first two tests go through the name lookup and the table
 * kAppMessages, the third packs values into message parameters and back, and the last posts to
 * test windows and pumps the queue.
 */
#include "core/messages.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(Messages, NumbersAndNames)
{
    struct Case { platform::UINT msg; unsigned n; const char* name; };
    const Case cases[] = {
        {WM_APP_RECREATE_MAIN_OUTPUT, 1, "WM_APP_RECREATE_MAIN_OUTPUT"},
        {WM_APP_READER_PRIMED, 16, "WM_APP_READER_PRIMED"},
        {WM_APP_READER_ENDED, 22, "WM_APP_READER_ENDED"},
        {WM_APP_END_OF_SOURCE, 24, "WM_APP_END_OF_SOURCE"},
        {WM_APP_EQ_BAND_LEVEL, 27, "WM_APP_EQ_BAND_LEVEL"},
        {WM_APP_REFILL, 42, "WM_APP_REFILL"},
        {WM_APP_HEARTBEAT, 60, "WM_APP_HEARTBEAT"},
        {WM_APP_EQ_LATENCY_SHOWN, 65, "WM_APP_EQ_LATENCY_SHOWN"},
    };
    for (const auto& c : cases) {
        // 0x8000 is WM_APP, the start of the range that Windows leaves to applications.
        EXPECT_EQ(c.msg, 0x8000u + c.n);
        EXPECT_STREQ(AppMessageName(c.msg), c.name);
    }
    // Every number 1..65 but 23 has exactly one distinct name.
    std::set<std::string> names;
    for (unsigned n = 1; n <= 65; ++n) {
        const std::string name = AppMessageName(WM_APP + n);
        if (n == 23) {
            EXPECT_EQ(name, "");
        } else {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(name.rfind("WM_APP_", 0), 0u) << n;
            names.insert(name);
        }
    }
    // The set drops duplicates, so two numbers sharing a name would leave fewer than 65 - 1 = 64.
    EXPECT_EQ(names.size(), 64u);
    EXPECT_STREQ(AppMessageName(WM_APP + 66), "");
}

// The table's rows carry how each message is sent and what its parameters are.
TEST(Messages, TableRows)
{
    const std::set<std::string> kinds = {"S", "P", "P+", "S, P+", "-"};
    for (const AppMessageInfo& row : kAppMessages) {
        // Comparing addresses also catches a number listed twice, because the lookup can return
        // only one of the two rows.
        EXPECT_EQ(FindAppMessage(row.msg), &row) << row.name;
        EXPECT_TRUE(kinds.count(row.kind)) << row.name << " " << row.kind;
        EXPECT_STRNE(row.wParam, "") << row.name;
        EXPECT_STRNE(row.lParam, "") << row.name;
    }
    EXPECT_EQ(FindAppMessage(WM_APP + 23), nullptr);
    EXPECT_EQ(FindAppMessage(WM_APP + 66), nullptr);
    const AppMessageInfo* refill = FindAppMessage(WM_APP_REFILL);
    ASSERT_NE(refill, nullptr);
    EXPECT_STREQ(refill->kind, "S");
    EXPECT_STREQ(refill->wParam, "deck");
    EXPECT_STREQ(FindAppMessage(WM_APP_EQ_BAND_LEVEL)->wParam, "deck x 65536 + band");
}

TEST(Messages, ParameterPacking)
{
    // The deck goes above the low 16 bits: 1 x 65536 + 2 = 65538.
    EXPECT_EQ(MakeDeckBand(1, 2), 65538u);
    EXPECT_EQ(DeckOfDeckBand(65538u), 1);
    EXPECT_EQ(BandOfDeckBand(65538u), 2);
    EXPECT_EQ(MakeDeckBand(0, 11), 11u);

    EXPECT_EQ(FloatToParam(-1.0f), 0xBF800000u);
    EXPECT_EQ(FloatToParam(0.5f), 0x3F000000u);
    // Exact equality holds because the bits are carried over, not a rounded number.
    for (float f : {0.0f, 1.0f, -1.0f, 0.123456f, 1e-30f}) {
        EXPECT_EQ(ParamToFloat(FloatToParam(f)), f);
        EXPECT_EQ(LParamToFloat(FloatToLParam(f)), f);
    }
}

TEST(Messages, RepeatedPostDeliversOnceAndGivesUpOnAGoneWindow)
{
    int received = 0;
    const auto count = [&](platform::UINT, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
        ++received;
        return 0;
    };
    platform::HWND gone;
    {
        TestWindow window(count);
        EXPECT_TRUE(PostMessageUntilDone(window.Handle(), WM_APP_LIST_CHANGED, 0, 0));
        // A posted message waits in the queue, so the handler runs only once the queue is pumped.
        platform::PumpMessages();
        EXPECT_EQ(received, 1);
        // Kept beyond the block that owns the window, to have the handle of a window that is gone.
        gone = window.Handle();
    }
    EXPECT_FALSE(PostMessageUntilDone(gone, WM_APP_LIST_CHANGED, 0, 0));
    TestWindow live(count);
    EXPECT_TRUE(PostMessageUntilDone(live.Handle(), WM_APP_LIST_CHANGED, 0, 0, [] { return false; }));
}
