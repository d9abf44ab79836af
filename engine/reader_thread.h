#pragma once
// The deck's forward-ring filler. Started with the address of the deck's
// index; the starter sets g_readerRunFlag[deck] to 1 before the thread runs,
// and the thread never sets it itself, so a stop that comes first is kept.
// Stopping: run flag 0, then the wake event set.

#include "platform/thread/thread.h"

#include <cstdint>

std::uint32_t ReaderThreadProc(platform::ThreadContext& context, const std::int32_t* deckIndex);

// Reads one block of the deck's current source into destination: 0 when a
// block was stored. endOfData is set with the last block of a file.
std::int32_t ReadDeckSourceBlock(int deck, void* destination, bool& endOfData);
