#include "platform/media/media_reader.h"

#include "platform/thread/realtime_guard.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Packets in a row that a decoder may reject before the stream counts as
// ended: damaged data is skipped, a stream that is nothing but damage ends.
constexpr int kMaxBadPackets = 256;

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// FFmpeg reports damaged data on stderr by default; a player just plays on.
void QuietLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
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
    int badPackets = 0;
    // After a seek: the first frame (at the delivered rate) to deliver; -1 none.
    std::int64_t seekTarget = -1;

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
                const std::int64_t start = av_rescale_q(pts, tb, AVRational{1, outRate});
                drop = seekTarget - start;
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

    // Decodes until pending holds frames; false at the end of the data.
    bool Refill()
    {
        while (!ended) {
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0) {
                const bool got = TakeFrame();
                av_frame_unref(frame);
                if (got)
                    return true;
                continue;
            }
            if (received != AVERROR(EAGAIN)) {
                // Drained, or a decoder that cannot go on: the data ends here.
                if (received == AVERROR_EOF && FlushConverter())
                    return true;
                ended = true;
                break;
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
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    if (++badPackets > kMaxBadPackets)
                        demuxEnded = true;
                } else {
                    badPackets = 0;
                }
            }
            av_packet_unref(packet);
        }
        return false;
    }
};

MediaReader::MediaReader() = default;
MediaReader::~MediaReader() = default;

bool MediaReader::Open(const std::string& path)
{
    AssertNotRealtime("MediaReader::Open");
    Close();
    QuietLibrary();
    if (path.empty() || !IsRegularFile(path))
        return false;

    auto state = std::make_unique<State>();
    AVDictionary* options = nullptr;
    // Only the file itself is read: no network, no other protocol named inside it.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + path;
    const int opened = avformat_open_input(&state->format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return false;
    if (avformat_find_stream_info(state->format, nullptr) < 0)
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
    if (state->codec->sample_rate <= 0)
        return false;

    const int channels = state->codec->ch_layout.nb_channels;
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

std::int64_t MediaReader::Duration() const
{
    if (!m_state)
        return 0;
    if (m_state->format->duration != AV_NOPTS_VALUE && m_state->format->duration > 0)
        return m_state->format->duration * 10;  // AV_TIME_BASE is microseconds
    const AVStream* stream = m_state->format->streams[m_state->streamIndex];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, 10000000});
    return 0;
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
    s.badPackets = 0;
    s.seekTarget = av_rescale(time, s.outRate, 10000000);
    return true;
}

} // namespace platform
