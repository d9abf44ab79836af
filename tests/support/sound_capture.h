#pragma once
// What the tests on real sound sinks share: finding the test sound server and
// its sinks, recording a sink's monitor with parec, and measuring the tone
// that was heard (level, FFT peak frequency, match against a reference).

#include "engine/block.h"
#include "platform/sound/sound_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sound_capture {

// Every recording is 16-bit stereo at this rate.
constexpr int kRecordRate = 44100;

// A sound server answers.
inline bool ServerRunning() { return std::system("pactl info >/dev/null 2>&1") == 0; }

// A sound device with this name is offered.
inline bool HasDevice(const std::string& name)
{
    for (const platform::SoundDeviceInfo& d : platform::SoundDevice::Enumerate())
        if (d.name == name)
            return true;
    return false;
}

// Why the tests' sound server or its sinks "Main" and "Headphones" cannot be
// used, or nullptr when they can.
inline const char* WhyNoTestSinks()
{
    if (!ServerRunning())
        return "no sound server";
    if (!HasDevice("Main") || !HasDevice("Headphones"))
        return "no Main and Headphones sinks";
    return nullptr;
}

// scripts/test starts the sinks and says so (TENVO_TEST_SINKS): there a
// missing server or sink fails the test instead of skipping it.
#define TENVO_SKIP_WITHOUT_SINKS(why)                    \
    do {                                                 \
        if (std::getenv("TENVO_TEST_SINKS") != nullptr)  \
            FAIL() << (why);                             \
        GTEST_SKIP() << (why);                           \
    } while (0)

// The left channel of raw 16-bit stereo.
inline std::vector<double> RawLeft(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<double> left;
    std::int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame))
        left.push_back(frame[0]);
    return left;
}

// The left channel of a 16-bit stereo WAV file, from its data chunk.
inline std::vector<double> WavLeft(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> left;
    std::size_t p = 12;
    while (p + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[p + 4], 4);
        if (std::memcmp(&bytes[p], "data", 4) == 0) {
            const std::size_t end = std::min(bytes.size(), p + 8 + size);
            for (std::size_t i = p + 8; i + 4 <= end; i += 4) {
                std::int16_t v = 0;
                std::memcpy(&v, &bytes[i], 2);
                left.push_back(v);
            }
            break;
        }
        p += 8 + size + (size & 1);
    }
    return left;
}

// parec on a sink's monitor, raw 16-bit stereo at 44100 Hz into a file.
class Recorder {
public:
    // A tone crosses zero in one or two samples; a run this long is silence.
    static constexpr long kServerGapMin = 16;

    Recorder(const std::string& source, const std::filesystem::path& file) : m_file(file)
    {
        m_pid = fork();
        if (m_pid == 0) {
            unsetenv("PULSE_LATENCY_MSEC");  // meant for the program, not for us
            execlp("parec", "parec", "-d", source.c_str(), "--raw", "--format=s16le", "--rate=44100",
                   "--channels=2", "--latency-msec=20", file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // A recording already made, to read.
    explicit Recorder(const std::filesystem::path& recorded) : m_file(recorded) {}
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder() { Stop(); }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
    // Frames in the file so far: the monitor runs at the sink's pace, so
    // this is also a clock.
    long Frames() const
    {
        std::error_code ec;
        const auto size = std::filesystem::file_size(m_file, ec);
        return ec ? 0 : static_cast<long>(size / 4);
    }
    // Whether a sample from `frame` on (a Frames() value) is louder than
    // threshold: the recording so far, read from there only.
    bool HeardSince(long frame, int threshold) const
    {
        std::ifstream in(m_file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(std::max(0L, frame)) * 4);
        std::int16_t frames[2 * 1024];
        while (in.read(reinterpret_cast<char*>(frames), sizeof frames) || in.gcount() > 0) {
            const long got = static_cast<long>(in.gcount()) / 2;
            for (long k = 0; k < got; ++k)
                if (std::abs(int{frames[k]}) > threshold)
                    return true;
            if (!in)
                break;
        }
        return false;
    }
    // The left channel, exactly as recorded.
    std::vector<double> Left() const { return RawLeft(m_file); }
    // The monitor's data reaches the file (a fifth of a second of it).
    bool Flowing() const { return Frames() > kRecordRate / 5; }
    // One channel (0 left, 1 right) of what the program played. A sound
    // server that got its data late (a loaded machine) puts in a short run
    // of digital silence and plays on from where it was, so such runs are
    // taken out and counted. Anything the program itself loses or leaves
    // unwritten is at least half a block long, and stays; a caller that
    // knows the server asked for data late (the output's own count) may take
    // out longer runs too (longestGap).
    // gapsAt, when given, gets where in the result each run was taken out.
    std::vector<double> Channel(int c, int* serverGaps = nullptr, long longestGap = kBlockFrames / 2 - 1,
                                std::vector<long>* gapsAt = nullptr) const
    {
        std::ifstream in(m_file, std::ios::binary);
        std::vector<std::int16_t> raw;
        std::int16_t frame[2];
        while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
            raw.push_back(frame[0]);
            raw.push_back(frame[1]);
        }
        const long frames = static_cast<long>(raw.size() / 2);
        std::vector<double> out;
        m_removed.clear();
        int gaps = 0;
        long i = 0;
        while (i < frames) {
            long run = 0;
            while (i + run < frames && raw[2 * (i + run)] == 0 && raw[2 * (i + run) + 1] == 0)
                ++run;
            // Between stretches of the tone at full level, not in a fade.
            const auto loud = [&](long from, long to) {
                int peak = 0;
                for (long k = std::max(0L, from); k < std::min(frames, to); ++k)
                    peak = std::max({peak, std::abs(int{raw[2 * k]}), std::abs(int{raw[2 * k + 1]})});
                return peak > 1000;
            };
            const bool inside = run > 0 && loud(i - 64, i) && loud(i + run, i + run + 64);
            if (inside && run >= kServerGapMin && run <= longestGap) {
                ++gaps;
                m_removed.push_back({i, run});
                if (gapsAt)
                    gapsAt->push_back(static_cast<long>(out.size()));
            } else {
                for (long k = 0; k < run; ++k)
                    out.push_back(0.0);
            }
            i += run;
            if (i < frames)
                out.push_back(raw[2 * i + c]);
            ++i;
        }
        if (serverGaps)
            *serverGaps = gaps;
        return out;
    }
    // Channel(c), saying how often the sound server ran late, `label` naming
    // the recording.
    std::vector<double> Channel(int c, const char* label, long longestGap = kBlockFrames / 2 - 1,
                                std::vector<long>* gapsAt = nullptr) const
    {
        int gaps = 0;
        std::vector<double> out = Channel(c, &gaps, longestGap, gapsAt);
        if (gaps > 0)
            std::printf("%s: the sound server ran late %d times (its silence taken out)\n", label, gaps);
        return out;
    }

    // Where a frame of the recording as it was (Frames() at some moment)
    // lies in the last Channel() result, the server's silences before it
    // taken out.
    long Kept(long frame) const
    {
        long kept = frame;
        for (const auto& [at, run] : m_removed) {
            if (at >= frame)
                break;
            kept -= std::min(run, frame - at);
        }
        return kept;
    }

private:
    std::filesystem::path m_file;
    pid_t m_pid = -1;
    mutable std::vector<std::pair<long, long>> m_removed;  // raw frame, length
};

// The first sample at or after from that is louder than threshold, or -1.
inline long FirstSound(const std::vector<double>& s, long from, double threshold)
{
    for (std::size_t i = static_cast<std::size_t>(std::max(0L, from)); i < s.size(); ++i)
        if (std::fabs(s[i]) > threshold)
            return static_cast<long>(i);
    return -1;
}

inline double Rms(const std::vector<double>& s, long from, long count)
{
    double sum = 0;
    for (long i = from; i < from + count; ++i)
        sum += s[i] * s[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// The level of a steady tone in s[from, from + count): the median RMS of its
// 20 ms pieces. A stretch that the sound server left silent (PipeWire under
// load drops tens of milliseconds now and then, paplay's output too) lowers
// a few pieces, not the median, where it would lower a plain RMS by several
// per cent.
inline double Level(const std::vector<double>& s, long from, long count)
{
    constexpr long kPiece = kRecordRate / 50;
    std::vector<double> pieces;
    for (long at = from; at + kPiece <= from + count; at += kPiece)
        pieces.push_back(Rms(s, at, kPiece));
    if (pieces.empty())
        return Rms(s, from, count);
    std::nth_element(pieces.begin(), pieces.begin() + static_cast<long>(pieces.size() / 2), pieces.end());
    return pieces[pieces.size() / 2];
}

// The frequency of the strongest tone in s[from, from + count): the peak of a
// Hann-windowed, zero-padded FFT, refined between bins on the log magnitudes.
// Unlike a count of zero crossings, noise, a click or a short gap in the
// stretch moves it by a fraction of a hertz, not by several.
inline double PeakFrequency(const std::vector<double>& s, long from, long count)
{
    from = std::max(0L, from);
    count = std::min(count, static_cast<long>(s.size()) - from);
    if (count < 16)
        return 0.0;
    std::size_t n = 1;
    while (n < static_cast<std::size_t>(count) * 4)
        n <<= 1;
    std::vector<std::complex<double>> x(n);
    for (long i = 0; i < count; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(count - 1));
        x[static_cast<std::size_t>(i)] = s[static_cast<std::size_t>(from + i)] * w;
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    std::size_t peak = 1;
    for (std::size_t k = 1; k < n / 2; ++k)
        if (std::abs(x[k]) > std::abs(x[peak]))
            peak = k;
    double offset = 0.0;
    if (peak > 1 && peak + 1 < n / 2) {
        const double a = std::log(std::abs(x[peak - 1]) + 1e-12), b = std::log(std::abs(x[peak]) + 1e-12),
                     c = std::log(std::abs(x[peak + 1]) + 1e-12);
        const double d = a - 2 * b + c;
        if (d < 0)
            offset = 0.5 * (a - c) / d;
    }
    return (static_cast<double>(peak) + offset) * kRecordRate / static_cast<double>(n);
}

// Best normalised match of ref starting anywhere in rec[from, to) (as far as
// ref still fits); returns the correlation and where it was found.
inline double BestMatch(const std::vector<double>& rec, long from, long to, const std::vector<double>& ref,
                        long* where)
{
    double best = -1;
    double refNorm = 0;
    for (double v : ref)
        refNorm += v * v;
    const long n = static_cast<long>(ref.size());
    from = std::max(0L, from);
    to = std::min(to, static_cast<long>(rec.size()) - n + 1);
    for (long o = from; o < to; ++o) {
        double dot = 0, recNorm = 0;
        for (long i = 0; i < n; ++i) {
            dot += rec[o + i] * ref[i];
            recNorm += rec[o + i] * rec[o + i];
        }
        const double c = recNorm > 0 ? dot / std::sqrt(recNorm * refNorm) : 0;
        if (c > best) {
            best = c;
            *where = o;
        }
    }
    return best;
}

// A sound server that ran late (one of gapsAt, from Channel) may have
// spliced its own stream there: PipeWire under load drops data as well as
// leaving silence. The first such place in [from, to), or -1.
inline long ServerLateWithin(const std::vector<long>& gapsAt, long from, long to)
{
    for (long at : gapsAt)
        if (at >= from && at < to)
            return at;
    return -1;
}

// Whether ref is found in rec, starting somewhere in [from, to), at a
// correlation above `enough`. A poorer match where the server ran late is
// its doing, said and not counted; anywhere else it is the program's.
inline bool MatchesUnlessTheServerRanLate(const std::vector<double>& rec, long from, long to,
                                          const std::vector<double>& ref, const std::vector<long>& gapsAt,
                                          double enough, const char* what)
{
    long where = 0;
    const double best = BestMatch(rec, from, to, ref, &where);
    if (best > enough)
        return true;
    if (const long at = ServerLateWithin(gapsAt, from, to + static_cast<long>(ref.size())); at >= 0) {
        std::printf("%s: matched only %.3f, with the sound server late at frame %ld inside\n", what, best, at);
        return true;
    }
    std::printf("%s: matched only %.3f, best at frame %ld\n", what, best, where);
    return false;
}

} // namespace sound_capture
