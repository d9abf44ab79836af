#pragma once
// One audio file as a stream of blocks at the file's own sample rate, with the
// gapless hand-over to the next file when the data ends.

#include "engine/block.h"
#include "platform/media/media_reader.h"
#include "platform/sound/result.h"

#include <cstdint>
#include <mutex>
#include <string>

class CDaxAudioFile {
public:
    CDaxAudioFile();
    ~CDaxAudioFile();
    CDaxAudioFile(const CDaxAudioFile&) = delete;
    CDaxAudioFile& operator=(const CDaxAudioFile&) = delete;

    // true when the file is ready to read. A file that exists but cannot be
    // read says "Unknown File Type" unless quiet (every caller passes quiet).
    bool Open(const std::string& path, bool quiet);
    void Close();

    // Fills the 4704-byte destination with the next block: 0 when a block was
    // stored (also the last, zero-padded one, which sets endOfData), or
    // 0x8000FFFF when no file is open and nothing was stored. At the end of
    // the data the deck window of deck is asked whether another file follows
    // (WM_APP_END_OF_SOURCE); when it opened one, the block is completed from
    // it. bytesRead tells how many bytes of the block came from the file.
    platform::HRESULT ReadBlock(int deck, void* destination, std::int32_t& bytesRead,
                                bool& endOfData);

    // Moves the read position back by blocks x 1176 frames, not below 0.
    void Rewind(int blocks);
    // Seeks to fraction (0..1) of the duration.
    void SeekFraction(float fraction);

    double GetPositionSeconds() const;
    double GetDurationSeconds() const;
    std::int32_t GetSampleRate() const;
    std::string GetPath() const;
    // True when the open file lies on a CD or a removable drive.
    bool IsOnRemovableDrive() const;

    // Position in bytes of 16-bit stereo at 44100 Hz (the seconds the
    // position stands for x 176400), and the whole seconds of the duration in
    // the same unit.
    std::int64_t GetPosition() const;
    std::int64_t GetTotalBytes() const;
    std::int32_t GetChannels() const;
    std::int32_t GetBitsPerSample() const;

private:
    void CloseLocked();
    // Converts frames of the file's format from m_buffer into 16-bit stereo.
    void Convert(int frames, std::int16_t* destination) const;
    std::int64_t PositionLocked() const;
    double DurationSecondsLocked() const;

    // Serialises reads with Close, Open and the seeks; never held across the
    // end-of-source send, whose handler opens the next file in this decoder.
    mutable std::mutex m_lock;
    platform::MediaReader m_stream;
    // Receive buffer: one block of the file's own format (at most 4704 bytes).
    alignas(32) std::uint8_t m_buffer[kBlockBytes];
    std::string m_path;
    std::int32_t m_bitsPerSample = 16;
    std::int32_t m_channels = 2;
    std::int32_t m_sampleRate = 44100;
    // Frames taken from the stream since the open or the last seek.
    std::int64_t m_frames = 0;
    std::int64_t m_totalBytes = 0;
};

// Each deck's file decoder, for the whole run.
extern CDaxAudioFile g_deckDecoder[2];
