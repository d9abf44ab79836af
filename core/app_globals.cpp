/*
 * Provides the storage and start values for state that windows and worker threads share, with
 * two-element arrays indexed by deck. Flags and counters start at zero unless a value is given.
 * Some events exist as soon as static initialisation has run, while others are null pointers until
 * one is assigned, so those must be created before a thread waits on them or sets them.
 */
#include "core/app_globals.h"

platform::HWND g_hRootDlg = nullptr;
platform::HWND g_hMainMixer = nullptr;
platform::Interlocked g_allMinimised{0};
std::atomic<float> g_cpuUsage{0.0f};
platform::Interlocked g_pendingHeartbeats{0};
platform::Interlocked g_diagnosticRate{0};
std::string g_helpFileName = "TenvoHtmlHelp.chm";
platform::Interlocked g_toolTipsOn{0};
platform::Interlocked g_uiOverloaded{0};
platform::Interlocked g_eqLatencySetting[2]{};
platform::Interlocked g_readAheadBlocks[2]{};
// Rates start at 44100 instead of zero, so a read before the first store still gives a usable
// rate.
platform::Interlocked g_deckRate[2]{44100, 44100};
platform::Interlocked g_phonesDriftRate[2]{44100, 44100};
platform::Interlocked g_phonesDriftFrequency[2]{44100, 44100};
platform::Interlocked g_phonesDriftBytes[2]{};
platform::Interlocked g_startupComplete{0};

platform::Interlocked g_overloadMonitorRunFlag{0};
platform::Interlocked g_keyboardPollRunFlag{0};
platform::Interlocked g_graphsThreadRunFlag{0};
platform::Interlocked g_deckInfoTickRunFlag[2]{};
// Plain pointers: nothing is deleted through them when the program's globals are destroyed.
platform::Thread* g_graphsThread = nullptr;
platform::Thread* g_deckInfoTickThread[2] = {nullptr, nullptr};

platform::Interlocked g_graphNumberType{0};
platform::Interlocked g_smallScreen{0};
platform::Interlocked g_scopeTriggerOn{0};

// Each element needs its own make_unique, since a unique_ptr cannot be copied and an element left
// out would be null.
std::unique_ptr<platform::Event> RefillNotifyEvent[2] = {std::make_unique<platform::Event>(),
                                                         std::make_unique<platform::Event>()};
std::unique_ptr<platform::Event> ReverseRefillNotifyEvent[2] = {
    std::make_unique<platform::Event>(), std::make_unique<platform::Event>()};
std::unique_ptr<platform::Event> SecondBufferNotifyEvent[2] = {
    std::make_unique<platform::Event>(), std::make_unique<platform::Event>()};
platform::Interlocked g_refillStopFlag[2]{};
platform::Interlocked g_reverseRefillStopFlag[2]{};
platform::Interlocked g_loopStopFlag[2]{};

// Null at first, unlike the buffer events above.
std::unique_ptr<platform::Event> CaptureNotifyEvent[4];
std::unique_ptr<platform::Event> TurntableDropEvent[2];
std::unique_ptr<platform::Event> LengthRequestEvent[2];
std::unique_ptr<platform::Event> OverloadMonitorEvent;
std::unique_ptr<platform::Event> UpdateDeckInfoEvent[2];
platform::Interlocked g_turntableDropFlag[2]{};

platform::Interlocked g_bothDecksLive{0};
std::unique_ptr<platform::Event> g_updateGraphsAndMetersEvent = std::make_unique<platform::Event>();
