/*
 * Runs two time-critical loops that talk to the windows by message. One posts heartbeats to the
 * main mixer and sets an overload flag when they pile up; the other sends the held keys to the
 * root dialog. Each loop runs while its global run flag is 1 and no stop is requested, so the flag
 * must be 1 before the loop is first tested.
 */
#include "frame/startup_threads.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "frame/keyboard.h"
#include "platform/window/window.h"

#include <chrono>

using namespace std::chrono_literals;

int OverloadMonitorThreadProc(platform::ThreadContext& context)
{
    // Clears an overload left over from an earlier run.
    platform::InterlockedExchange(g_uiOverloaded, 0);
    while (g_overloadMonitorRunFlag.load() == 1 && !context.StopRequested()) {
        if (OverloadMonitorEvent)
            OverloadMonitorEvent->Wait(500ms);
        // Tested again after the wait, so a wake-up meant to stop the thread posts no further
        // heartbeat.
        if (g_overloadMonitorRunFlag.load() != 1 || context.StopRequested())
            break;
        // Only a heartbeat that was really posted is counted; this loop never lowers the count.
        if (platform::PostMessage(g_hMainMixer, WM_APP_HEARTBEAT, 0, 0))
            platform::InterlockedIncrement(g_pendingHeartbeats);
        // One outstanding heartbeat is normal; a second posted before the first is taken off the
        // count makes it 2, an overload if a deck is playing and start-up is complete. Once set,
        // the flag stays until the count is back to 1 or less, even if both decks stop.
        if (g_pendingHeartbeats.load() > 1) {
            const bool playing = g_deckPlaying[0].load() != 0 || g_deckPlaying[1].load() != 0;
            if (playing && g_startupComplete.load() == 1 && g_uiOverloaded.load() == 0)
                platform::InterlockedExchange(g_uiOverloaded, 1);
        } else if (g_uiOverloaded.load() == 1) {
            platform::InterlockedExchange(g_uiOverloaded, 0);
        }
    }
    return 0;
}

int KeyboardPollThreadProc(platform::ThreadContext& context)
{
    while (g_keyboardPollRunFlag.load() == 1 && !context.StopRequested()) {
        int count = 0;
        const char* keys = g_keyboard.GetHeldKeys(count);
        // The run flag is tested before each key, so a stop in mid-batch leaves the remaining keys
        // unsent.
        for (int i = 0; i < count && g_keyboardPollRunFlag.load() == 1; ++i) {
            // The character travels sign-extended.
            const auto character = static_cast<signed char>(keys[i]);
            // For example, byte 0xE9 is sent as -23, not 233.
            platform::SendMessage(g_hRootDlg, WM_APP_KEY_HELD,
                                  static_cast<platform::WPARAM>(static_cast<std::intptr_t>(character)),
                                  0);
        }
        // Limits polling to about 33 rounds a second.
        platform::SleepFor(30ms, context.StopToken());
    }
    return 0;
}

namespace {
// The caller owns the returned thread; a failed start gives null.
std::unique_ptr<platform::Thread> StartPacing(int (*proc)(platform::ThreadContext&),
                                              platform::Interlocked& runFlag)
{
    auto thread = std::make_unique<platform::Thread>();
    if (!thread->Start([proc](platform::ThreadContext& context) { proc(context); },
                       platform::ThreadPriority::TimeCritical, &runFlag))
        return nullptr;
    return thread;
}
} // namespace

std::unique_ptr<platform::Thread> StartOverloadMonitorThread()
{
    return StartPacing(OverloadMonitorThreadProc, g_overloadMonitorRunFlag);
}

std::unique_ptr<platform::Thread> StartKeyboardPollThread()
{
    return StartPacing(KeyboardPollThreadProc, g_keyboardPollRunFlag);
}

bool StartOverloadMonitorThread(platform::OwnedThread& owner)
{
    // The last callback sets the event the loop waits on, so a stop need not sit out the 500 ms.
    return owner.Start([](platform::ThreadContext& context) { OverloadMonitorThreadProc(context); },
                       platform::ThreadPriority::TimeCritical, &g_overloadMonitorRunFlag, [] {
                           if (OverloadMonitorEvent)
                               OverloadMonitorEvent->Set();
                       });
}

bool StartKeyboardPollThread(platform::OwnedThread& owner)
{
    return owner.Start([](platform::ThreadContext& context) { KeyboardPollThreadProc(context); },
                       platform::ThreadPriority::TimeCritical, &g_keyboardPollRunFlag);
}
