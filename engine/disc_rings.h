#pragma once
// The disc-buffer rings of both decks: a forward ring of 170 blocks filled
// ahead of the play position by the reader thread and a reverse ring of 50
// blocks for the prefetch thread. They meet the per-block source only
// through one full/empty flag per slot and one wake event per ring.

#include "engine/block.h"
#include "platform/thread/thread.h"

#include <cstdint>

constexpr int kForwardRingSlots = 170;
constexpr int kReverseRingSlots = 50;
// The per-block source wakes the filler of a ring after this many deliveries.
constexpr int kRingWakeInterval = 10;

// Slot contents, indexed by deck and slot.
alignas(64) extern std::uint8_t g_forwardRingData[2][kForwardRingSlots][kBlockBytes];
alignas(64) extern std::uint8_t g_reverseRingData[2][kReverseRingSlots][kBlockBytes];
// 0 = slot empty (the filler owns it), 1 = slot holds a block not yet consumed.
extern platform::Interlocked g_forwardRingFlags[2][kForwardRingSlots];
extern platform::Interlocked g_reverseRingFlags[2][kReverseRingSlots];

// 1 while the filler thread is to run; set by whoever starts the thread.
extern platform::Interlocked g_readerRunFlag[2];
extern platform::Interlocked g_prefetchRunFlag[2];
// 1 while the reader waits on its wake event.
extern platform::Interlocked g_readerWaiting[2];
// Cleared by the reader each time it goes back to waiting, set by the deck's
// throttle timer; a 1 found at the next tick means the reader never paused.
extern platform::Interlocked g_readerBusyMark[2];
