#pragma once
// Reads the PCM of an audio file of any type FFmpeg decodes.
//
// The delivered format is the file's own when it is 8- or 16-bit PCM with one
// or two channels; anything else (24/32-bit, float, more channels, planar
// codecs) arrives as 16-bit stereo at the file's own rate. Nothing is
// resampled. A damaged stream ends as end of data.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class MediaReader {
public:
    MediaReader();
    ~MediaReader();
    MediaReader(const MediaReader&) = delete;
    MediaReader& operator=(const MediaReader&) = delete;

    // Opens a regular file (FIFOs, devices and folders are refused without
    // being opened). Closes a file already open first.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;

    // Delivered format; 0 when closed.
    int Channels() const;
    int SampleRate() const;
    int BitsPerSample() const;
    int FrameBytes() const { return Channels() * BitsPerSample() / 8; }

    // Duration in units of 100 ns; 0 when unknown or closed.
    std::int64_t Duration() const;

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
