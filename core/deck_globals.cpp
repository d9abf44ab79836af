/*
 * Start state of both decks: not playing, file as source, no CD drive, and ring wake events null
 * until assigned.
 */
#include "core/deck_globals.h"

platform::HWND g_hDeck[2] = {nullptr, nullptr};
platform::Interlocked g_deckPlaying[2]{};
platform::Interlocked g_deckSourceType[2]{1, 1};
// Written out because zero would mean drive 0.
platform::Interlocked g_deckCdDrive[2]{-1, -1};
platform::Interlocked g_deckOutputLow[2]{};
platform::Interlocked g_deckDiscBufferLow[2]{};
platform::Interlocked g_actualEqLatencyBlocks[2]{};
platform::Interlocked g_deckMetersOff[2]{};
platform::Interlocked g_eqIntegerPath[2]{};
std::unique_ptr<platform::Event> ForwardRingWakeEvent[2];
std::unique_ptr<platform::Event> ReverseRingWakeEvent[2];
platform::Interlocked g_readerGeneration[2]{};
