#include "platform/media/media_reader.h"

#include "platform/thread/realtime_guard.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

// Frames or packets in a row that the decoder may reject before the stream
// counts as ended: damaged data is skipped, a stream that is nothing but
// damage ends.
constexpr int kMaxDamagedInRow = 256;

constexpr std::int64_t kUnitsPerSecond = 10000000;  // 100 ns

// The fewest bytes a second of audio takes in any codec FFmpeg reads,
// container included; a silent FLAC or Opus stream comes near it. A duration
// beyond what the file holds at this rate is not believed.
constexpr std::int64_t kMinBytesPerSecond = 8;

// More than any codec holds in one packet (Monkey's Audio's longest frames
// hold under 7 s).
constexpr std::int64_t kMaxPacketSeconds = 10;

std::int64_t Saturate(__int128 v)
{
    if (v > INT64_MAX)
        return INT64_MAX;
    if (v < INT64_MIN)
        return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

// value x num / den, rounded to nearest, saturated; 0 for a bad ratio.
std::int64_t Rescale(std::int64_t value, std::int64_t num, std::int64_t den)
{
    if (num <= 0 || den <= 0)
        return 0;
    const __int128 p = static_cast<__int128>(value) * num;
    return Saturate((p + (p >= 0 ? den / 2 : -(den / 2))) / den);
}

std::int64_t ToUnits(std::int64_t value, AVRational timeBase)
{
    return Rescale(value, static_cast<std::int64_t>(timeBase.num) * kUnitsPerSecond, timeBase.den);
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Reads the file's first bytes, so that a drive that has to spin up does so
// before the open's time bound starts. false when the file cannot be read.
bool ReadFirstBytes(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    char byte = 0;
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::read(fd, &byte, 1) >= 0;
    ::close(fd);
    return ok;
}

// FFmpeg reports damaged data on stderr by default; a player just plays on.
void QuietLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

bool RateIsPlayable(int rate)
{
    return rate >= kMediaMinSampleRate && rate <= kMediaMaxSampleRate;
}

} // namespace

struct MediaReader::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* swr = nullptr;
    int streamIndex = -1;

    // The converter is built for the input format it last saw.
    int swrInFormat = -1;
    int swrInRate = 0;
    AVChannelLayout swrInLayout{};

    // Delivered format.
    AVSampleFormat outFormat = AV_SAMPLE_FMT_S16;
    int outChannels = 0;
    int outRate = 0;
    int outFrameBytes = 0;

    // Decoded frames not yet delivered.
    std::vector<std::uint8_t> pending;
    std::size_t pendingOffset = 0;
    std::size_t pendingBytes = 0;

    bool demuxEnded = false;
    bool decoderFlushed = false;
    bool ended = false;
    // Damaged packets and frames since the last good frame.
    int damagedInRow = 0;
    // After a seek: the first frame (at the delivered rate) to deliver; -1 none.
    std::int64_t seekTarget = -1;

    // Duration in 100 ns, 0 unknown; the length found by reading, once asked.
    std::int64_t duration = 0;
    bool lengthRead = false;
    std::int64_t readLength = 0;

    // The time bound of the open (and of reading the length): FFmpeg asks
    // the interrupt callback between reads, and gives up once it says so.
    // The bound is the open's own time: time the machine kept the thread
    // waiting for a processor (a loaded machine) moves the deadline on, so a
    // sound file is never refused for the load alone.
    int budgetMilliseconds = 0;
    bool budgetRunning = false;
    bool budgetSpent = false;
    std::chrono::steady_clock::time_point deadline{};
    pid_t budgetThread = 0;
    std::int64_t budgetRunDelayNs = -1;

    // The thread's time spent waiting to run, in ns; -1 unknown.
    static std::int64_t RunDelayNs(pid_t thread)
    {
        const std::string path = "/proc/self/task/" + std::to_string(thread) + "/schedstat";
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (file == nullptr)
            return -1;
        long long run = 0, wait = -1;
        if (std::fscanf(file, "%lld %lld", &run, &wait) != 2)
            wait = -1;
        std::fclose(file);
        return wait;
    }

    void StartBudget()
    {
        budgetSpent = false;
        budgetRunning = budgetMilliseconds > 0;
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMilliseconds);
        budgetThread = static_cast<pid_t>(::syscall(SYS_gettid));
        budgetRunDelayNs = budgetRunning ? RunDelayNs(budgetThread) : -1;
    }

    // Past the deadline: true when time withheld since the last look moved it on.
    bool DeadlineMovedOn()
    {
        if (budgetRunDelayNs < 0 || static_cast<pid_t>(::syscall(SYS_gettid)) != budgetThread)
            return false;
        const std::int64_t now = RunDelayNs(budgetThread);
        if (now <= budgetRunDelayNs)
            return false;
        deadline += std::chrono::nanoseconds(now - budgetRunDelayNs);
        budgetRunDelayNs = now;
        return std::chrono::steady_clock::now() < deadline;
    }

    // false when the budget ran out; afterwards reads are never interrupted.
    bool StopBudget()
    {
        budgetRunning = false;
        if (budgetSpent && format && format->pb) {
            // An interrupted read leaves its error in the byte reader.
            format->pb->error = 0;
            format->pb->eof_reached = 0;
        }
        return !budgetSpent;
    }

    static int Interrupt(void* opaque)
    {
        auto* self = static_cast<State*>(opaque);
        if (!self->budgetRunning)
            return 0;
        if (!self->budgetSpent && (std::chrono::steady_clock::now() < self->deadline || self->DeadlineMovedOn()))
            return 0;
        self->budgetSpent = true;
        return 1;
    }

    // true once too many damaged packets or frames came in a row: the data
    // ends there.
    bool Damaged()
    {
        if (++damagedInRow <= kMaxDamagedInRow)
            return false;
        ended = true;
        return true;
    }

    // A duration the file cannot hold is unknown (0).
    std::int64_t Plausible(std::int64_t units) const
    {
        if (units <= 0)
            return 0;
        const std::int64_t size = format->pb ? avio_size(format->pb) : -1;
        if (size <= 0)
            return units;
        const AVCodecParameters& par = *format->streams[streamIndex]->codecpar;
        __int128 bytesPerSecond = kMinBytesPerSecond;
        const int bits = av_get_bits_per_sample(par.codec_id);
        if (bits > 0) {
            // A codec of constant bit rate (PCM, most ADPCM): half its rate
            // still leaves room for any honest header.
            bytesPerSecond = std::max<__int128>(
                bytesPerSecond, static_cast<__int128>(bits) * std::max(1, par.ch_layout.nb_channels) *
                                    std::max(1, par.sample_rate) / 16);
        }
        const std::int64_t most = Saturate(static_cast<__int128>(size) * kUnitsPerSecond / bytesPerSecond +
                                           kUnitsPerSecond);
        return units <= most ? units : 0;
    }

    std::int64_t ContainerDuration() const
    {
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            return Plausible(Rescale(format->duration, kUnitsPerSecond, AV_TIME_BASE));
        const AVStream* stream = format->streams[streamIndex];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            return Plausible(ToUnits(stream->duration, stream->time_base));
        return 0;
    }

    ~State()
    {
        swr_free(&swr);
        av_channel_layout_uninit(&swrInLayout);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    std::uint8_t* ReserveOutput(std::size_t bytes)
    {
        if (pending.size() < bytes)
            pending.resize(bytes);
        pendingOffset = 0;
        pendingBytes = 0;
        return pending.data();
    }

    bool EnsureConverter(const AVFrame& f)
    {
        if (swr && swrInFormat == f.format && swrInRate == f.sample_rate &&
            av_channel_layout_compare(&swrInLayout, &f.ch_layout) == 0)
            return true;
        swr_free(&swr);
        av_channel_layout_uninit(&swrInLayout);
        AVChannelLayout inLayout{};
        if (f.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f.ch_layout.nb_channels <= 0)
            av_channel_layout_default(&inLayout, std::max(1, f.ch_layout.nb_channels));
        else
            av_channel_layout_copy(&inLayout, &f.ch_layout);
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, outChannels);
        int rc = swr_alloc_set_opts2(&swr, &outLayout, outFormat, outRate, &inLayout,
                                     static_cast<AVSampleFormat>(f.format), f.sample_rate, 0,
                                     nullptr);
        if (rc >= 0 && inLayout.nb_channels == 1 && outChannels == 2) {
            // A mono source plays at full level on both sides, not 3 dB down.
            const double unity[2] = {1.0, 1.0};
            rc = swr_set_matrix(swr, unity, 1);
        }
        if (rc >= 0)
            rc = swr_init(swr);
        av_channel_layout_uninit(&outLayout);
        if (rc < 0) {
            av_channel_layout_uninit(&inLayout);
            swr_free(&swr);
            return false;
        }
        swrInLayout = inLayout;
        swrInFormat = f.format;
        swrInRate = f.sample_rate;
        return true;
    }

    // Turns the decoded frame into delivered frames in pending. false when it
    // yields nothing.
    bool TakeFrame()
    {
        const AVFrame& f = *frame;
        if (f.nb_samples <= 0)
            return false;
        std::int64_t drop = 0;
        if (seekTarget >= 0) {
            const std::int64_t pts = f.best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE) {
                const AVRational tb = format->streams[streamIndex]->time_base;
                const std::int64_t start =
                    Rescale(pts, static_cast<std::int64_t>(tb.num) * outRate, tb.den);
                drop = Saturate(static_cast<__int128>(seekTarget) - start);
            }
            if (drop >= f.nb_samples)
                return false;
            seekTarget = -1;
            drop = std::max<std::int64_t>(drop, 0);
        }

        const AVSampleFormat inFormat = static_cast<AVSampleFormat>(f.format);
        const int inChannels = f.ch_layout.nb_channels;
        const bool sameLayout = av_get_packed_sample_fmt(inFormat) == outFormat &&
                                inChannels == outChannels &&
                                (inChannels == 1 || !av_sample_fmt_is_planar(inFormat)) &&
                                f.sample_rate == outRate;
        std::size_t frames = 0;
        if (sameLayout) {
            frames = static_cast<std::size_t>(f.nb_samples - drop);
            std::uint8_t* out = ReserveOutput(frames * outFrameBytes);
            std::memcpy(out, f.data[0] + drop * outFrameBytes, frames * outFrameBytes);
        } else {
            if (!EnsureConverter(f))
                return false;
            const int capacity = swr_get_out_samples(swr, f.nb_samples);
            if (capacity <= 0)
                return false;
            std::uint8_t* out = ReserveOutput(static_cast<std::size_t>(capacity) * outFrameBytes);
            const int made = swr_convert(swr, &out, capacity,
                                         const_cast<const std::uint8_t**>(f.extended_data),
                                         f.nb_samples);
            if (made <= drop)
                return false;
            frames = static_cast<std::size_t>(made - drop);
            pendingOffset = static_cast<std::size_t>(drop) * outFrameBytes;
        }
        pendingBytes = frames * outFrameBytes;
        return pendingBytes > 0;
    }

    // What a resampling converter still holds once the decoder is drained.
    bool FlushConverter()
    {
        if (!swr)
            return false;
        const int capacity = swr_get_out_samples(swr, 0);
        if (capacity <= 0)
            return false;
        std::uint8_t* out = ReserveOutput(static_cast<std::size_t>(capacity) * outFrameBytes);
        const int made = swr_convert(swr, &out, capacity, nullptr, 0);
        if (made <= 0)
            return false;
        pendingBytes = static_cast<std::size_t>(made) * outFrameBytes;
        return true;
    }

    // Decodes until pending holds frames; false at the end of the data. A
    // damaged frame is left out and the next follows it directly.
    bool Refill()
    {
        while (!ended) {
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0) {
                // A frame at a rate no output plays, or of no channels, is
                // damage too (and would make the converter's output huge).
                const bool usable = RateIsPlayable(frame->sample_rate) && frame->ch_layout.nb_channels > 0;
                const bool got = usable && TakeFrame();
                av_frame_unref(frame);
                if (got)
                    damagedInRow = 0;
                else if (!usable)
                    Damaged();
                if (got)
                    return true;
                continue;
            }
            if (received == AVERROR_EOF) {
                // Drained: what the converter holds is the last of the data.
                if (FlushConverter())
                    return true;
                ended = true;
                break;
            }
            if (received != AVERROR(EAGAIN)) {
                Damaged();
                continue;
            }
            if (demuxEnded) {
                if (decoderFlushed) {
                    ended = true;
                    break;
                }
                decoderFlushed = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (av_read_frame(format, packet) < 0) {
                // End of file, or a container too damaged to read on.
                demuxEnded = true;
                continue;
            }
            if (packet->stream_index == streamIndex) {
                const int sent = avcodec_send_packet(codec, packet);
                if (sent < 0 && sent != AVERROR(EAGAIN))
                    Damaged();
            }
            av_packet_unref(packet);
        }
        return false;
    }
};

MediaReader::MediaReader() = default;
MediaReader::~MediaReader() = default;

bool MediaReader::Open(const std::string& path, const MediaOpenBounds& bounds)
{
    AssertNotRealtime("MediaReader::Open");
    Close();
    QuietLibrary();
    if (path.empty() || !IsRegularFile(path))
        return false;
    if (bounds.milliseconds > 0 && !ReadFirstBytes(path))
        return false;

    auto state = std::make_unique<State>();
    state->format = avformat_alloc_context();
    if (!state->format)
        return false;
    state->budgetMilliseconds = bounds.milliseconds;
    state->format->interrupt_callback.callback = &State::Interrupt;
    state->format->interrupt_callback.opaque = state.get();
    AVDictionary* options = nullptr;
    // Only the file itself is read: no network, no other protocol named inside it.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // A file of nothing (zeros, say) can keep the stream search reading to
    // its end; an audio stream shows itself in its first packets.
    if (bounds.probeBytes > 0)
        av_dict_set_int(&options, "probesize", bounds.probeBytes, 0);
    if (bounds.analyzeMicroseconds > 0)
        av_dict_set_int(&options, "analyzeduration", bounds.analyzeMicroseconds, 0);
    const std::string url = "file:" + path;
    state->StartBudget();
    // On failure the library frees the context and clears the pointer.
    const int opened = avformat_open_input(&state->format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return false;
    const int found = avformat_find_stream_info(state->format, nullptr);
    // A file that needs longer than the budget to show its stream is refused
    // whatever it showed: its reader was cut off in the middle.
    if (!state->StopBudget() || found < 0)
        return false;
    const AVCodec* decoder = nullptr;
    state->streamIndex =
        av_find_best_stream(state->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (state->streamIndex < 0 || !decoder)
        return false;
    AVStream* stream = state->format->streams[state->streamIndex];
    state->codec = avcodec_alloc_context3(decoder);
    if (!state->codec || avcodec_parameters_to_context(state->codec, stream->codecpar) < 0)
        return false;
    state->codec->pkt_timebase = stream->time_base;
    state->codec->thread_count = 1;
    if (avcodec_open2(state->codec, decoder, nullptr) < 0)
        return false;
    const int channels = state->codec->ch_layout.nb_channels;
    if (!RateIsPlayable(state->codec->sample_rate) || channels <= 0)
        return false;

    const AVSampleFormat packed = av_get_packed_sample_fmt(state->codec->sample_fmt);
    if ((packed == AV_SAMPLE_FMT_U8 || packed == AV_SAMPLE_FMT_S16) &&
        (channels == 1 || channels == 2)) {
        state->outFormat = packed;
        state->outChannels = channels;
    } else {
        state->outFormat = AV_SAMPLE_FMT_S16;
        state->outChannels = 2;
    }
    state->outRate = state->codec->sample_rate;
    state->outFrameBytes = state->outChannels * av_get_bytes_per_sample(state->outFormat);
    state->duration = state->ContainerDuration();

    state->packet = av_packet_alloc();
    state->frame = av_frame_alloc();
    if (!state->packet || !state->frame)
        return false;
    state->pending.resize(64 * 1024);
    m_state = std::move(state);
    return true;
}

void MediaReader::Close() { m_state.reset(); }

bool MediaReader::IsOpen() const { return m_state != nullptr; }

int MediaReader::Channels() const { return m_state ? m_state->outChannels : 0; }

int MediaReader::SampleRate() const { return m_state ? m_state->outRate : 0; }

int MediaReader::BitsPerSample() const
{
    return m_state ? av_get_bytes_per_sample(m_state->outFormat) * 8 : 0;
}

std::int64_t MediaReader::Duration() const { return m_state ? m_state->duration : 0; }

std::int64_t MediaReader::LengthByReading()
{
    if (!m_state)
        return 0;
    State& s = *m_state;
    if (s.lengthRead)
        return s.readLength;
    s.lengthRead = true;
    const AVStream* stream = s.format->streams[s.streamIndex];
    // From the start, so that the packets' own lengths add up to the whole.
    if (avformat_seek_file(s.format, -1, INT64_MIN, 0, 0, 0) < 0)
        av_seek_frame(s.format, -1, 0, AVSEEK_FLAG_BACKWARD);
    // A packet claiming more than any codec puts in one is forged (the
    // demuxer takes the last Ogg packet's length from its page's granule
    // position, say) and adds nothing.
    const std::int64_t longest = Rescale(kMaxPacketSeconds, stream->time_base.den, stream->time_base.num);
    std::int64_t sum = 0;
    std::int64_t end = INT64_MIN;
    s.StartBudget();
    while (av_read_frame(s.format, s.packet) >= 0) {
        if (s.packet->stream_index == s.streamIndex) {
            const std::int64_t length =
                s.packet->duration > 0 && s.packet->duration <= longest ? s.packet->duration : 0;
            sum = Saturate(static_cast<__int128>(sum) + length);
            const std::int64_t at = s.packet->pts != AV_NOPTS_VALUE ? s.packet->pts : s.packet->dts;
            if (at != AV_NOPTS_VALUE)
                end = std::max(end, Saturate(static_cast<__int128>(at) + length));
        }
        av_packet_unref(s.packet);
    }
    if (!s.StopBudget())
        return 0;
    // The timestamps serve only a stream whose packets tell no lengths.
    std::int64_t length = s.Plausible(ToUnits(sum, stream->time_base));
    if (length == 0 && end != INT64_MIN) {
        const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        length = s.Plausible(ToUnits(Saturate(static_cast<__int128>(end) - start), stream->time_base));
    }
    s.readLength = length;
    return length;
}

int MediaReader::Read(void* destination, int frames)
{
    AssertNotRealtime("MediaReader::Read");
    if (!m_state || frames <= 0)
        return 0;
    State& s = *m_state;
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::size_t wanted = static_cast<std::size_t>(frames) * s.outFrameBytes;
    std::size_t stored = 0;
    while (stored < wanted) {
        if (s.pendingBytes == 0 && !s.Refill())
            break;
        const std::size_t n = std::min(wanted - stored, s.pendingBytes);
        std::memcpy(out + stored, s.pending.data() + s.pendingOffset, n);
        stored += n;
        s.pendingOffset += n;
        s.pendingBytes -= n;
    }
    return static_cast<int>(stored / s.outFrameBytes);
}

bool MediaReader::Seek(std::int64_t time)
{
    AssertNotRealtime("MediaReader::Seek");
    if (!m_state)
        return false;
    State& s = *m_state;
    time = std::max<std::int64_t>(time, 0);
    const std::int64_t target = time / 10;  // to AV_TIME_BASE
    if (avformat_seek_file(s.format, -1, INT64_MIN, target, target, 0) < 0 &&
        av_seek_frame(s.format, -1, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(s.codec);
    swr_free(&s.swr);
    s.swrInFormat = -1;
    s.pendingOffset = 0;
    s.pendingBytes = 0;
    s.demuxEnded = false;
    s.decoderFlushed = false;
    s.ended = false;
    s.damagedInRow = 0;
    s.seekTarget = Rescale(time, s.outRate, kUnitsPerSecond);
    return true;
}

} // namespace platform
