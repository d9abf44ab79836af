/*
 * Defines the storage behind the ring declarations once for the whole program; the block data has
 * static storage and so starts as zeros.
 */
#include "engine/disc_rings.h"

alignas(64) std::uint8_t g_forwardRingData[2][kForwardRingSlots][kBlockBytes];
alignas(64) std::uint8_t g_reverseRingData[2][kReverseRingSlots][kBlockBytes];
platform::Interlocked g_forwardRingFlags[2][kForwardRingSlots];
platform::Interlocked g_reverseRingFlags[2][kReverseRingSlots];
platform::Interlocked g_readerRunFlag[2];
platform::Interlocked g_prefetchRunFlag[2];
platform::Interlocked g_readerWaiting[2];
platform::Interlocked g_readerBusyMark[2];
