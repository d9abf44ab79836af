#pragma once
// The deck's reverse-ring filler: reads the blocks just behind the decoder's
// position into the reverse ring in descending time order. Started with the
// address of the deck's index; the starter sets g_prefetchRunFlag[deck].

#include "platform/thread/thread.h"

#include <cstdint>

std::uint32_t PrefetchThreadProc(platform::ThreadContext& context, const std::int32_t* deckIndex);

// The most reverse slots one pass refills.
constexpr int kPrefetchBatchLimit = 26;
