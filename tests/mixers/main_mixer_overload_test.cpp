/*
 * Sets the count of waiting heartbeats by hand, passes the mixer one heartbeat, and checks the
 * count and the light, row by row. The message goes straight to OnMessage, so no queue or timer
 * can add heartbeats of its own.
 */
#include "core/app_globals.h"
#include "core/messages.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"

#include <gtest/gtest.h>

// Every handled heartbeat takes one off the count of heartbeats waiting; the
// light shows the count, red while any are still waiting.
TEST(MainMixerOverload, HeartbeatTakesOneOffTheWaitingCount)
{
    CDaxHeadphonesMixer phones;
    CDaxMainMixer mixer;
    phones.SetUpWindow(mixer.Handle());
    mixer.Init(nullptr, nullptr, &phones);

    struct Step {
        int waitingBefore;
        int waitingAfter;
        CNiColor on;
        const char* caption;
    };
    // With 3 waiting, handling one leaves 2: red, caption "2". The colour follows the count after
    // the subtraction, so 1 before already gives green.
    const Step steps[] = {
        {3, 2, CNiColor(255, 50, 40), "2"},
        {2, 1, CNiColor(255, 50, 40), "1"},
        {1, 0, CNiColor(40, 255, 60), "0"},
    };
    for (const Step& step : steps) {
        g_pendingHeartbeats.store(step.waitingBefore);
        const bool before = mixer.overloadLight.Value();
        mixer.OnMessage(WM_APP_HEARTBEAT, 0, 0);
        // The light flips with every heartbeat handled, so it is compared with its former value
        // and not with a fixed state.
        EXPECT_NE(mixer.overloadLight.Value(), before);
        EXPECT_EQ(g_pendingHeartbeats.load(), step.waitingAfter);
        EXPECT_EQ(mixer.overloadLight.OnColor(), step.on);
        EXPECT_EQ(mixer.overloadLight.StateTextA(), step.caption);
    }
    g_pendingHeartbeats.store(0);
    g_hMainMixer = nullptr;
}
