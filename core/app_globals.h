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

// The other shared events of start-up. Unnamed: per deck the turntable drop
// and track-length request events, the overload monitor's wake event and the
// four capture notification events (nothing sets those). Named, created
// signalled by start-up: per deck the deck-information event (and the
// graphs-and-meters event below).
extern std::unique_ptr<platform::Event> CaptureNotifyEvent[4];
extern std::unique_ptr<platform::Event> TurntableDropEvent[2];
extern std::unique_ptr<platform::Event> LengthRequestEvent[2];
extern std::unique_ptr<platform::Event> OverloadMonitorEvent;
extern std::unique_ptr<platform::Event> UpdateDeckInfoEvent[2];
inline constexpr const char* kUpdateGraphsAndMetersEventName = "Update Graphs And Meters Event";
inline constexpr const char* kUpdateDeckInfoEventName[2] = {"Deck A Update Deck Info Event",
                                                            "Deck B Update Deck Info Event"};
// Set with TurntableDropEvent when a deck in "Drop" mode drops or stops.
extern platform::Interlocked g_turntableDropFlag[2];

// 1 while both decks play with both decks' meters on.
extern platform::Interlocked g_bothDecksLive;
// "Update Graphs And Meters Event": set by the refill paths to pace the
// graphs-and-meters thread (auto-reset).
extern std::unique_ptr<platform::Event> g_updateGraphsAndMetersEvent;
