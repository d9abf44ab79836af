#pragma once
// Reader control: starts and stops the deck's disc-buffer reader and its
// prefetch thread. The threads and their bookkeeping are the deck's fields;
// this binds them by name, so the stop code reads as the deck's own.

#include "engine/block.h"
#include "platform/thread/owned_thread.h"
#include "platform/window/window.h"

#include <cstdint>

class CDaxDeck;

class CDaxDeckReaders {
public:
    explicit CDaxDeckReaders(CDaxDeck& deck);
    CDaxDeckReaders(const CDaxDeckReaders&) = delete;
    CDaxDeckReaders& operator=(const CDaxDeckReaders&) = delete;

    void StartReaderThread();
    void StopReaderThread();
    void StartPrefetchThread();
    void StopPrefetchThread();
    void OnBufferPrimed(std::int32_t generation);
    void OnReaderThreadEnded(std::int32_t generation);
    void StopReaderImpl();
    void JoinRetiredReaders();
    // Stops the prefetch thread and waits for it to end, serving its sends.
    void EndPrefetchThread();

private:
    void SetTimer(platform::UINT id, platform::UINT milliseconds);
    void KillTimer(platform::UINT id);
    platform::HWND Handle() const;
    std::int32_t SourceRate() const;

    CDaxDeck& m_deck;
    const std::int32_t& deckIndex;
    const platform::HWND& m_mainMixer;
    const bool& m_shuttingDown;
    std::int32_t (&blockTags)[kOutputSlots];
    std::uint8_t& loaded;
    std::int32_t& forwardReadIndex;
    std::int32_t& reverseReadIndex;
    std::uint8_t& m_readerPaused;
    platform::OwnedThread& m_reader;
    platform::OwnedThread& m_prefetch;
    std::int32_t& m_readerGeneration;
    bool& m_stopping;
    bool& m_loadPending;
};
