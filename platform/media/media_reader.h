#pragma once
// Reads the PCM of an audio file of any type FFmpeg decodes.
//
// The delivered format is the file's own when it is 8- or 16-bit PCM with one
// or two channels; anything else (24/32-bit, float, more channels, planar
// codecs) arrives as 16-bit stereo at the file's own rate. Nothing is
// resampled. Damaged frames are skipped; a stream that is nothing but damage
// ends as end of data.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Sample rates a file may have: those the sound output can play.
constexpr int kMediaMinSampleRate = 100;
constexpr int kMediaMaxSampleRate = 200000;

// How much an open may read to find the audio stream, and for how long: a
// file that shows no stream within them is refused. A 0 leaves that bound to
// FFmpeg's defaults (and no time limit).
struct MediaOpenBounds {
    std::int64_t probeBytes = 1 << 20;
    std::int64_t analyzeMicroseconds = 1000000;
    int milliseconds = 500;
};

class MediaReader {
public:
    MediaReader();
    ~MediaReader();
    MediaReader(const MediaReader&) = delete;
    MediaReader& operator=(const MediaReader&) = delete;

    // Opens a regular file (FIFOs, devices and folders are refused without
    // being opened). Closes a file already open first. Refuses a file whose
    // rate lies outside kMediaMinSampleRate..kMediaMaxSampleRate. The time
    // bound starts once the file's first bytes have been read, so a drive
    // that has to spin up first does not count against it.
    bool Open(const std::string& path, const MediaOpenBounds& bounds = MediaOpenBounds{});
    void Close();
    bool IsOpen() const;

    // Delivered format; 0 when closed.
    int Channels() const;
    int SampleRate() const;
    int BitsPerSample() const;
    int FrameBytes() const { return Channels() * BitsPerSample() / 8; }

    // Duration in units of 100 ns; 0 when unknown or closed. A duration the
    // file cannot hold (far more than its size holds at the least bit rate
    // its codec can have) counts as unknown.
    std::int64_t Duration() const;

    // The length in units of 100 ns found by reading the file's packets
    // through to the end, for a file whose container tells none: once per
    // open, bounded in time like the open, 0 when it is not found. It leaves
    // the read position anywhere: Seek next.
    std::int64_t LengthByReading();

    // Stores up to frames frames of the delivered format at destination and
    // returns how many were stored: fewer only at the end of the data, 0 once
    // the data has ended (or when closed).
    int Read(void* destination, int frames);

    // Positions the stream at a time in units of 100 ns; the next Read starts
    // with the frame at that time. false when the stream cannot seek.
    bool Seek(std::int64_t time);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
