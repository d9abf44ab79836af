/*
 * Fills a deck's reverse ring in batches, one batch per wake-up. The source is read forwards but
 * the slots are filled backwards, so rising slot numbers run back in time. For a file, the decoder
 * is rewound before and after each batch.
 */
#include "engine/prefetch_thread.h"

#include "core/deck_globals.h"
#include "core/messages.h"
#include "engine/audio_file.h"
#include "engine/disc_rings.h"
#include "engine/reader_thread.h"

std::uint32_t PrefetchThreadProc(platform::ThreadContext& context, const std::int32_t* deckIndex)
{
    const int d = *deckIndex;
    platform::Event* wake = ReverseRingWakeEvent[d].get();
    // Every slot starts as free, so the first wake-up finds a full batch to read.
    for (auto& flag : g_reverseRingFlags[d])
        platform::InterlockedExchange(flag, 0);
    int s = 0;
    const auto running = [d] { return g_prefetchRunFlag[d].load() != 0; };

    while (wake && running()) {
        wake->Wait();
        if (!running())
            break;
        int n = 0;
        for (const auto& flag : g_reverseRingFlags[d]) {
            n += flag.load() == 0 ? 1 : 0;
            if (n >= kPrefetchBatchLimit)
                break;
        }
        const bool file = g_deckSourceType[d].load() == 1;
        if (file)
            g_deckDecoder[d].Rewind(n);
        for (int k = 0; k < n; ++k) {
            context.CheckSuspend();
            if (!running())
                return 0;
            // With s = 0 and n = 3 the slots are 2, 1, 0: the oldest block is read first and lands
            // furthest from s.
            const int slot = (s + n - 1 - k) % kReverseRingSlots;
            bool endOfData = false;
            // A failed read still marks the slot: it keeps what it held.
            ReadDeckSourceBlock(d, g_reverseRingData[d][slot], endOfData);
            platform::InterlockedExchange(g_reverseRingFlags[d][slot], 1);
            platform::SendMessage(g_hDeck[d], WM_APP_PREFETCH_BLOCK_DONE, 0, 0);
        }
        // The n reads moved the decoder forward again; this second rewind puts it at the batch's
        // start, so the next batch continues further back.
        if (file)
            g_deckDecoder[d].Rewind(n);
        s = (s + n) % kReverseRingSlots;
    }
    return 0;
}
