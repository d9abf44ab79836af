#pragma once
// The two pacing threads start-up starts: the overload monitor and the
// keyboard poll. Each runs while its run flag is 1; the starter sets the flag
// (platform::Thread::Start), so a stop that comes before the thread first
// runs is never lost.

#include "platform/thread/owned_thread.h"
#include "platform/thread/thread.h"

#include <memory>

// Heartbeat every 500 ms (or when woken) to the main mixer; raises and clears
// g_uiOverloaded from the count of heartbeats not yet handled.
int OverloadMonitorThreadProc(platform::ThreadContext& context);
// Every 30 ms one WM_APP_KEY_HELD per held key, sent to the root dialog.
int KeyboardPollThreadProc(platform::ThreadContext& context);

// Start either thread at time-critical priority; null when it cannot start.
std::unique_ptr<platform::Thread> StartOverloadMonitorThread();
std::unique_ptr<platform::Thread> StartKeyboardPollThread();
// The same, owned by owner (whose stops then clear the run flag and, for the
// monitor, wake it); false when it cannot start.
bool StartOverloadMonitorThread(platform::OwnedThread& owner);
bool StartKeyboardPollThread(platform::OwnedThread& owner);
