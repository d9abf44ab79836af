#include "decks/deck_readers.h"

#include "decks/deck.h"
#include "core/deck_globals.h"
#include "engine/disc_rings.h"
#include "engine/reader_thread.h"
#include "engine/prefetch_thread.h"
#include "core/messages.h"

#include <algorithm>
#include <chrono>

namespace {

std::chrono::milliseconds g_readerStopBound = CDaxDeck::kDefaultReaderStopBound;

platform::WPARAM W(int deck) { return static_cast<platform::WPARAM>(deck); }

} // namespace

CDaxDeckReaders::CDaxDeckReaders(CDaxDeck& deck)
    : m_deck(deck), deckIndex(deck.deckIndex), m_mainMixer(deck.m_mainMixer),
      m_shuttingDown(deck.m_shuttingDown), blockTags(deck.blockTags), loaded(deck.loaded),
      forwardReadIndex(deck.forwardReadIndex), reverseReadIndex(deck.reverseReadIndex),
      m_readerPaused(deck.m_readerPaused), m_reader(deck.m_reader), m_prefetch(deck.m_prefetch),
      m_readerGeneration(deck.m_readerGeneration),
      m_stopping(deck.m_stopping), m_loadPending(deck.m_loadPending)
{
}

void CDaxDeckReaders::SetTimer(platform::UINT id, platform::UINT milliseconds) { m_deck.SetTimer(id, milliseconds); }
void CDaxDeckReaders::KillTimer(platform::UINT id) { m_deck.KillTimer(id); }
platform::HWND CDaxDeckReaders::Handle() const { return m_deck.Handle(); }
std::int32_t CDaxDeckReaders::SourceRate() const { return m_deck.SourceRate(); }

void CDaxDeck::SetReaderStopBound(std::chrono::milliseconds bound) { g_readerStopBound = bound; }

void CDaxDeckReaders::StartReaderThread()
{
    // A start asked for while a stop waits for its reader is not taken: the
    // command that caused it was refused or deferred.
    if (m_stopping || m_shuttingDown)
        return;
    if (!m_deck.Source().CanRead())
        return;
    std::fill(std::begin(blockTags), std::end(blockTags), 0);
    loaded = 0;
    StopReaderThread();
    // The stop's wait served messages: a shutdown may have come meanwhile. A
    // stopped reader that outlived the stop still shares the run flag and the
    // ring, so no reader starts until it has ended.
    if (m_stopping || m_shuttingDown || m_reader.AnyAlive())
        return;
    forwardReadIndex = 0;
    loaded = 1;
    const int d = deckIndex;
    // The stopped reader's blocks belong to the old position: none of them
    // is handed out before the new reader's first pass.
    for (auto& flag : g_forwardRingFlags[d])
        platform::InterlockedExchange(flag, 0);
    // The stop above retired the last generation; the new reader takes the
    // fresh one.
    g_readerGeneration[d].store(m_readerGeneration);
    // The new reader's first pass fills the whole ring.
    if (ForwardRingWakeEvent[d])
        ForwardRingWakeEvent[d]->Set();
    if (!m_reader.Start([this](platform::ThreadContext& context) { ReaderThreadProc(context, &deckIndex); },
                        platform::ThreadPriority::AboveNormal, &g_readerRunFlag[d], [d] {
                            if (ForwardRingWakeEvent[d])
                                ForwardRingWakeEvent[d]->Set();
                        })) {
        loaded = 0;
        return;
    }
    SetTimer(6, 300);
    SetTimer(13, 50);
}

void CDaxDeckReaders::StopReaderThread()
{
    if (m_stopping)
        return;  // the stop under way ends the reader
    StopReaderImpl();
    JoinRetiredReaders();
    if (m_loadPending && !m_shuttingDown) {
        m_loadPending = false;
        platform::PostMessage(Handle(), WM_APP_LOAD_SELECTED, 0, 0);
    }
}

void CDaxDeckReaders::StopReaderImpl()
{
    const int d = deckIndex;
    KillTimer(6);
    KillTimer(13);
    KillTimer(16);
    m_stopping = true;
    if (m_reader)
        m_reader->Resume();
    m_readerPaused = 0;
    platform::InterlockedExchange(g_readerRunFlag[d], 0);
    if (ForwardRingWakeEvent[d])
        ForwardRingWakeEvent[d]->Set();
    // Waits for the reader, serving the sends it may be blocked in (block
    // done, end of source, ended) meanwhile. The wait holds its own share of
    // the reader: a handler run by it (a close, a second click) may stop or
    // join the same reader.
    const platform::StopOutcome outcome = m_reader.Stop(g_readerStopBound);
    if (outcome == platform::StopOutcome::OwnerGone)
        return;
    // Notices still queued from the stopped reader are stale from here on.
    if (outcome != platform::StopOutcome::Restarted)
        m_readerGeneration = m_readerGeneration + 1;
    m_stopping = false;
}

void CDaxDeckReaders::JoinRetiredReaders()
{
    // Readers that outlived a stop's bound get another bounded wait.
    m_reader.JoinRetired(g_readerStopBound);
}

void CDaxDeckReaders::OnReaderThreadEnded(std::int32_t generation)
{
    // The thread returns right after this send: it is retired now and joined
    // later, never here.
    if (m_reader && generation == m_readerGeneration)
        m_reader.RequestStop();
}

void CDaxDeckReaders::OnBufferPrimed(std::int32_t generation)
{
    // Only the current reader's notice counts; one from a reader stopped
    // since would prefeed a ring that is being refilled. A reader that read a
    // short file to its end may already have ended: its ENDED send overtakes
    // this post, and the notice still stands.
    if (m_stopping || generation != m_readerGeneration)
        return;
    if (m_reader)
        m_reader->SetPriority(platform::ThreadPriority::BelowNormal);
    const std::int32_t r = SourceRate();
    PostMessageUntilDone(m_mainMixer, WM_APP_DECK_RECONFIGURED, W(deckIndex), r);
    PostMessageUntilDone(m_mainMixer, WM_APP_PREFILL, W(deckIndex), 0);
}

void CDaxDeckReaders::StartPrefetchThread()
{
    if (m_shuttingDown)
        return;
    if (m_prefetch && m_prefetch->Running()) {
        if (g_prefetchRunFlag[deckIndex].load() != 0)
            return;
        // Stopped but not ended yet: the new start would set its run flag
        // again and keep the old thread going, so it ends first.
        EndPrefetchThread();
    }
    // A shutdown may have come during that wait; a thread that outlived it
    // still shares the flag and the ring.
    if (m_shuttingDown || m_prefetch.AnyAlive())
        return;
    reverseReadIndex = 0;
    const int d = deckIndex;
    m_prefetch.Start([this](platform::ThreadContext& context) { PrefetchThreadProc(context, &deckIndex); },
                     platform::ThreadPriority::AboveNormal, &g_prefetchRunFlag[d], [d] {
                         if (ReverseRingWakeEvent[d])
                             ReverseRingWakeEvent[d]->Set();
                     });
}

void CDaxDeckReaders::StopPrefetchThread()
{
    platform::InterlockedExchange(g_prefetchRunFlag[deckIndex], 0);
    if (ReverseRingWakeEvent[deckIndex])
        ReverseRingWakeEvent[deckIndex]->Set();
}

void CDaxDeckReaders::EndPrefetchThread()
{
    if (!m_prefetch.AnyAlive())
        return;
    StopPrefetchThread();
    // It may be blocked in a send to this window: the wait serves it, holding
    // its own share of the thread.
    m_prefetch.Stop(g_readerStopBound);
}
