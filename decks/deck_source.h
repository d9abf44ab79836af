#pragma once
// What the deck plays from: an audio file through the deck's decoder, or an
// audio CD track. The deck asks its current source instead of testing the
// source type, so each kind's handling stays in one place.

#include <cstdint>
#include <string>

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
    // Opens the play list's current entry for a load: -1 refused, the title
    // saying why and the deck left as it was; else 0, the load going on.
    // failedTitle is set when the entry could not be opened all the same
    // (the load goes on with nothing to read and shows it). needleWasDown
    // tells whether the open lifted the needle.
    virtual std::int32_t OpenCurrent(bool& needleWasDown, std::string& failedTitle) = 0;
    // Puts the source on the current entry, at fraction of its length.
    virtual void Seek(double fraction) = 0;
    // Opens the entry behind the current one to chain it: true when it opened.
    virtual bool OpenNext() = 0;
    // The chained track was played to its end: the play list moves on.
    virtual void SwitchToNext() = 0;
    // Gives the play list the current entry's length as the source measured it.
    virtual void RefreshLength() = 0;
    // The source's read position in the current entry and its length, seconds.
    virtual double PositionSeconds() const = 0;
    virtual double LengthSeconds() const = 0;
    virtual void OnPlatterStopped() = 0;
    virtual void OnShutdown() = 0;
};
