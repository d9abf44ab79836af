#pragma once
// Per-deck shared globals (index 0 = deck A, 1 = deck B). Flags and counters
// shared with worker threads are atomic.

#include "platform/thread/thread.h"
#include "platform/window/window.h"

#include <memory>

extern platform::HWND g_hDeck[2];
// 1 while the needle is down and the deck's output streams run; changed only
// by the main mixer.
extern platform::Interlocked g_deckPlaying[2];
// 0 audio CD, 1 file.
extern platform::Interlocked g_deckSourceType[2];
// CD drive index of the deck, -1 none.
extern platform::Interlocked g_deckCdDrive[2];
extern platform::Interlocked g_deckOutputLow[2];
extern platform::Interlocked g_deckDiscBufferLow[2];
extern platform::Interlocked g_actualEqLatencyBlocks[2];
extern platform::Interlocked g_deckMetersOff[2];
// 1 = 16-bit equalizer arithmetic, 0 = float.
extern platform::Interlocked g_eqIntegerPath[2];
// Wake events of the filler threads.
extern std::unique_ptr<platform::Event> ForwardRingWakeEvent[2];
extern std::unique_ptr<platform::Event> ReverseRingWakeEvent[2];
// Number of the deck's latest reader; the reader carries it in its notices,
// so one from a reader that has since been stopped can be told apart.
extern platform::Interlocked g_readerGeneration[2];
