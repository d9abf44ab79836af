#pragma once
// Globals of the root dialog and the pacing threads, with their start values.
// Flags and counters shared with worker threads are atomic.

#include "platform/thread/thread.h"
#include "platform/window/window.h"

#include <memory>
#include <string>

namespace platform { class Thread; }

extern platform::HWND g_hRootDlg;
extern platform::HWND g_hMainMixer;
extern platform::Interlocked g_allMinimised;
extern std::atomic<float> g_cpuUsage;
extern platform::Interlocked g_pendingHeartbeats;
extern platform::Interlocked g_diagnosticRate;
extern std::string g_helpFileName;
extern platform::Interlocked g_toolTipsOn;
extern platform::Interlocked g_uiOverloaded;
extern platform::Interlocked g_eqLatencySetting[2];
extern platform::Interlocked g_readAheadBlocks[2];
extern platform::Interlocked g_deckRate[2];
extern platform::Interlocked g_phonesDriftRate[2];
extern platform::Interlocked g_phonesDriftFrequency[2];
extern platform::Interlocked g_phonesDriftBytes[2];
extern platform::Interlocked g_startupComplete;

// Pacing threads and their run flags.
extern platform::Interlocked g_overloadMonitorRunFlag;
extern platform::Interlocked g_keyboardPollRunFlag;
extern platform::Interlocked g_graphsThreadRunFlag;
extern platform::Interlocked g_deckInfoTickRunFlag[2];
extern platform::Thread* g_graphsThread;
extern platform::Thread* g_deckInfoTickThread[2];

// 0 = graph data as doubles ("Floats"), 1 = as 32-bit integers ("Ints").
extern platform::Interlocked g_graphNumberType;
// 1 on a small screen (full-screen area at most 800 wide or 600 high).
extern platform::Interlocked g_smallScreen;
// 1 while the deck scopes search a rising zero crossing to trigger on.
extern platform::Interlocked g_scopeTriggerOn;

// Notification events of the output buffers (auto-reset, not signalled) and
// the stop flags of their waiter threads, per deck.
extern std::unique_ptr<platform::Event> RefillNotifyEvent[2];
extern std::unique_ptr<platform::Event> ReverseRefillNotifyEvent[2];
extern std::unique_ptr<platform::Event> SecondBufferNotifyEvent[2];
extern platform::Interlocked g_refillStopFlag[2];
extern platform::Interlocked g_reverseRefillStopFlag[2];
extern platform::Interlocked g_loopStopFlag[2];
