#pragma once
// What the deck plays from: an audio file through the deck's decoder, or an
// audio CD track. The deck asks its current source instead of testing the
// source type, so each kind's handling stays in one place.

#include <cstdint>

class CDaxDeckSource {
public:
    virtual ~CDaxDeckSource() = default;

    // Whether the deck can load, read and play from this source.
    virtual bool CanRead() const = 0;
    // Sample rate of what the reader delivers, Hz.
    virtual std::int32_t SampleRate() const = 0;
    // The eject button stays usable with nothing loaded.
    virtual bool EjectWithoutTrack() const = 0;
    virtual void Eject() = 0;
    // Puts the source on the current entry, at fraction of its length.
    virtual void Seek(double fraction) = 0;
    // Opens the entry behind the current one to chain it: true when it opened.
    virtual bool OpenNext() = 0;
    // Gives the play list the current entry's length as the source measured it.
    virtual void RefreshLength() = 0;
    virtual void OnPlatterStopped() = 0;
    virtual void OnShutdown() = 0;
};
