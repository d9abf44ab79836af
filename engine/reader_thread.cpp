/*
 * Keeps a deck's forward ring filled from its file or audio CD. Each wake-up counts the free slots
 * and reads that many blocks in ring order, marking each slot and telling the deck window. The
 * thread ends on a stop or after a file's last block, and reports its end to that window.
 */
#include "engine/reader_thread.h"

#include "core/deck_globals.h"
#include "core/messages.h"
#include "engine/audio_file.h"
#include "engine/cd_audio.h"
#include "engine/disc_rings.h"

std::int32_t ReadDeckSourceBlock(int deck, void* destination, bool& endOfData)
{
    endOfData = false;
    if (g_deckSourceType[deck].load() == 1) {
        std::int32_t bytesRead = 0;
        return g_deckDecoder[deck].ReadBlock(deck, destination, bytesRead, endOfData);
    }
    // Audio CD: the deck's drive, once the reader exists and a drive is held.
    const int drive = g_deckCdDrive[deck].load();
    // Failing here stores nothing, so the reader leaves the slot free and tries again.
    if (!g_cdAudio || drive < 0)
        return platform::E_FAIL;
    return g_cdAudio->ReadBlock(deck, drive, destination, endOfData);
}

std::uint32_t ReaderThreadProc(platform::ThreadContext& context, const std::int32_t* deckIndex)
{
    const int d = *deckIndex;
    // Set by the starter before this thread exists.
    const auto generation = static_cast<platform::WPARAM>(g_readerGeneration[d].load());
    platform::Event* wake = ForwardRingWakeEvent[d].get();
    platform::InterlockedExchange(g_readerWaiting[d], 0);
    platform::InterlockedExchange(g_readerBusyMark[d], 0);
    for (auto& flag : g_forwardRingFlags[d])
        platform::InterlockedExchange(flag, 0);
    int w = 0;
    bool primed = false;
    const auto running = [d] { return g_readerRunFlag[d].load() != 0; };

    while (wake && running()) {
        platform::InterlockedExchange(g_readerBusyMark[d], 0);
        platform::InterlockedExchange(g_readerWaiting[d], 1);
        wake->Wait();
        platform::InterlockedExchange(g_readerWaiting[d], 0);
        // A stop sets the same event, so the run flag must be checked again before any reading.
        if (!running())
            break;

        // The count is fixed for the pass; slots freed while it runs wait for the next wake-up.
        int n = 0;
        for (const auto& flag : g_forwardRingFlags[d])
            n += flag.load() == 0 ? 1 : 0;

        bool ended = false;
        for (int i = 0; i < n && !ended; ++i) {
            context.CheckSuspend();
            if (!running()) {
                ended = true;
                break;
            }
            bool endOfData = false;
            // A failed read still uses up one of the n tries, so a failing source cannot hold the
            // thread in this loop.
            if (ReadDeckSourceBlock(d, g_forwardRingData[d][w], endOfData) != 0)
                continue;  // nothing stored: the same slot is tried again
            // Marked only once the block is stored, so a set flag means the slot's data is
            // complete.
            platform::InterlockedExchange(g_forwardRingFlags[d][w], 1);
            platform::SendMessage(g_hDeck[d], WM_APP_READER_BLOCK_DONE, 0, 0);
            if (g_deckSourceType[d].load() == 1 && endOfData) {
                ended = true;
                break;
            }
            // Sent once per run, at the end of a full pass or earlier when enough is buffered:
            // with a latency of 4 blocks, i must exceed 14, so the 16th read triggers it.
            if (!primed && (i == n - 1 || i > g_actualEqLatencyBlocks[d].load() + 10)) {
                PostMessageUntilDone(g_hDeck[d], WM_APP_READER_PRIMED, generation, 0, running);
                primed = true;
            }
            w = (w + 1) % kForwardRingSlots;
        }
        if (ended)
            break;
    }
    // Reached on a stop, at the end of a file and when there is no wake event, so the deck window
    // is told in each case.
    platform::SendMessage(g_hDeck[d], WM_APP_READER_ENDED, generation, 0);
    return 0;
}
