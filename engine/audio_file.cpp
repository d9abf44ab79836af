#include "engine/audio_file.h"

#include "platform/system/drive_type.h"

#include "core/deck_globals.h"
#include "core/messages.h"
#include "platform/window/dialogs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

constexpr std::int64_t kUnitsPerSecond = 10000000;  // the stream's 100 ns

// value x num / den, truncated or rounded to nearest (as the stream rounds
// its seek targets), saturated; den > 0. The length of a long file at a high
// rate is enough to overflow a plain product.
std::int64_t MulDiv(std::int64_t value, std::int64_t num, std::int64_t den, bool round = false)
{
    __int128 p = static_cast<__int128>(value) * num;
    if (round)
        p += p >= 0 ? den / 2 : -(den / 2);
    const __int128 q = p / den;
    return q > INT64_MAX ? INT64_MAX : q < INT64_MIN ? INT64_MIN : static_cast<std::int64_t>(q);
}

} // namespace

CDaxAudioFile::CDaxAudioFile()
{
    std::memset(m_buffer, 0, sizeof m_buffer);
}

CDaxAudioFile::~CDaxAudioFile() { Close(); }

bool CDaxAudioFile::Open(const std::string& path, bool quiet)
{
    std::lock_guard lock(m_lock);
    CloseLocked();
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error))
        return false;
    // A file that cannot be read keeps its path until the next Close, like a
    // track that was chosen but would not open.
    m_path = path;
    if (!m_stream.Open(path)) {
        if (!quiet)
            platform::MessageBox(nullptr, "Unknown File Type", "Tenvo");
        return false;
    }
    m_bitsPerSample = m_stream.BitsPerSample();
    m_channels = m_stream.Channels();
    m_sampleRate = m_stream.SampleRate();
    m_frames = 0;
    m_totalBytes = static_cast<std::int64_t>(std::trunc(DurationSecondsLocked())) * kBytesPerSecond;
    return true;
}

void CDaxAudioFile::Close()
{
    std::lock_guard lock(m_lock);
    CloseLocked();
}

void CDaxAudioFile::CloseLocked()
{
    m_stream.Close();
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_path.clear();
    m_frames = 0;
}

void CDaxAudioFile::Convert(int frames, std::int16_t* out) const
{
    const std::uint8_t* in = m_buffer;
    if (m_bitsPerSample == 16 && m_channels == 2) {
        std::memcpy(out, in, static_cast<std::size_t>(frames) * 4);
    } else if (m_bitsPerSample == 16) {
        std::int16_t mono[kBlockFrames];
        std::memcpy(mono, in, static_cast<std::size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = mono[i];
            out[2 * i + 1] = mono[i];
        }
    } else if (m_channels == 2) {
        for (int i = 0; i < 2 * frames; ++i)
            out[i] = static_cast<std::int16_t>((in[i] - 128) * 256);
    } else {
        for (int i = 0; i < frames; ++i) {
            const auto v = static_cast<std::int16_t>((in[i] - 128) * 256);
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
    }
}

platform::HRESULT CDaxAudioFile::ReadBlock(int deck, void* destination, std::int32_t& bytesRead,
                                           bool& endOfData)
{
    constexpr platform::HRESULT kNotOpen = platform::MakeResult(0x8000FFFF);
    auto* out = static_cast<std::int16_t*>(destination);
    int frames = 0;
    {
        std::lock_guard lock(m_lock);
        if (!m_stream.IsOpen())
            return kNotOpen;
        // Always one block of the file's own format, whatever its width.
        frames = m_stream.Read(m_buffer, kBlockFrames);
        if (frames > 0)
            Convert(frames, out);
        bytesRead = frames * 4;
        m_frames += frames;
        endOfData = frames < kBlockFrames;
        if (!endOfData)
            return 0;
        std::memset(out + 2 * frames, 0, static_cast<std::size_t>(kBlockFrames - frames) * 4);
    }

    // The deck decides whether another file follows and, if so, opens it in
    // this decoder while this thread waits here.
    const platform::LRESULT answer =
        platform::SendMessage(g_hDeck[deck], WM_APP_END_OF_SOURCE, 0, 0);

    std::lock_guard lock(m_lock);
    if (answer == 0) {
        CloseLocked();
        return 0;
    }
    endOfData = false;
    if (!m_stream.IsOpen())
        return kNotOpen;
    if (frames > 0) {
        // Exactly the missing frames from the new file; it then reads on from
        // there, so nothing is skipped or played twice.
        const int missing = kBlockFrames - frames;
        const int joined = m_stream.Read(m_buffer, missing);
        if (joined > 0)
            Convert(joined, out + 2 * frames);
        m_frames = joined;
        bytesRead = (frames + joined) * 4;
    }
    return 0;
}

void CDaxAudioFile::Rewind(int blocks)
{
    std::lock_guard lock(m_lock);
    m_frames = std::max<std::int64_t>(0, m_frames - static_cast<std::int64_t>(blocks) * kBlockFrames);
    if (m_stream.IsOpen())
        m_stream.Seek(MulDiv(m_frames, kUnitsPerSecond, m_sampleRate));
}

void CDaxAudioFile::SeekFraction(float fraction)
{
    std::lock_guard lock(m_lock);
    if (!m_stream.IsOpen())
        return;
    // A file whose container tells no length is measured by reading it.
    std::int64_t duration = m_stream.Duration();
    if (duration <= 0)
        duration = m_stream.LengthByReading();
    const double share = std::isfinite(fraction) ? std::clamp(static_cast<double>(fraction), 0.0, 1.0) : 0.0;
    // (Far inside what an int64 holds, so the conversion is defined.)
    const auto time = static_cast<std::int64_t>(std::min(std::trunc(static_cast<double>(duration) * share), 9e18));
    m_stream.Seek(time);
    // The position is that of the frame the stream was sought to, from the
    // exact length (not the whole seconds of the total bytes).
    m_frames = MulDiv(time, m_sampleRate, kUnitsPerSecond, true);
}

std::int64_t CDaxAudioFile::PositionLocked() const
{
    return MulDiv(m_frames, kBytesPerSecond, m_sampleRate);
}

double CDaxAudioFile::DurationSecondsLocked() const
{
    return static_cast<double>(m_stream.Duration()) * 1e-7;
}

double CDaxAudioFile::GetPositionSeconds() const
{
    std::lock_guard lock(m_lock);
    if (!m_stream.IsOpen())
        return 0.0;
    return static_cast<double>(m_frames) / m_sampleRate;
}

double CDaxAudioFile::GetDurationSeconds() const
{
    std::lock_guard lock(m_lock);
    return DurationSecondsLocked();
}

std::int32_t CDaxAudioFile::GetSampleRate() const
{
    std::lock_guard lock(m_lock);
    return m_sampleRate;
}

std::string CDaxAudioFile::GetPath() const
{
    std::lock_guard lock(m_lock);
    return m_path;
}

bool CDaxAudioFile::IsOnRemovableDrive() const
{
    const std::string path = GetPath();
    return !path.empty() && platform::IsOnRemovableDrive(path);
}

std::int64_t CDaxAudioFile::GetPosition() const
{
    std::lock_guard lock(m_lock);
    return PositionLocked();
}

std::int64_t CDaxAudioFile::GetTotalBytes() const
{
    std::lock_guard lock(m_lock);
    return m_totalBytes;
}

std::int32_t CDaxAudioFile::GetChannels() const
{
    std::lock_guard lock(m_lock);
    return m_channels;
}

std::int32_t CDaxAudioFile::GetBitsPerSample() const
{
    std::lock_guard lock(m_lock);
    return m_bitsPerSample;
}

CDaxAudioFile g_deckDecoder[2];
