#pragma once
// Audio files made at test time: exact PCM WAV written here, other formats
// converted from it with the ffmpeg and sox tools.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

// A fresh folder, removed with the object.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tenvo-media-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        m_path = made ? made : pattern;
    }
    ~TempDir()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Sample value (16-bit scale) of channel c at frame i.
using Signal = std::function<int(std::int64_t i, int c)>;

inline int Tone(std::int64_t i, int c, int rate)
{
    const double f = c == 0 ? 440.0 : 660.0;
    const double a = c == 0 ? 8000.0 : 4000.0;
    return static_cast<int>(std::lround(a * std::sin(2.0 * M_PI * f * static_cast<double>(i) / rate)));
}

// A pattern that never repeats within a few blocks and tells the channels
// apart; multiples of 256 so that 8-bit files hold it exactly.
inline int Ramp(std::int64_t i, int c)
{
    const int v = static_cast<int>((i * 37) % 250) * 256 - 32000;
    return c == 0 ? v : -v - 256;
}

inline bool WriteWav(const std::string& path, int rate, int channels, int bits, std::int64_t frames,
                     const Signal& signal)
{
    const int frameBytes = channels * bits / 8;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * frameBytes);
    std::vector<std::uint8_t> data;
    data.reserve(dataBytes + 44);
    auto put16 = [&](std::uint32_t v) {
        data.push_back(v & 0xff);
        data.push_back((v >> 8) & 0xff);
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    auto tag = [&](const char* t) { data.insert(data.end(), t, t + 4); };
    tag("RIFF");
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(static_cast<std::uint32_t>(channels));
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate * frameBytes));
    put16(static_cast<std::uint32_t>(frameBytes));
    put16(static_cast<std::uint32_t>(bits));
    tag("data");
    put32(dataBytes);
    for (std::int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const int v = signal(i, c);
            if (bits == 8)
                data.push_back(static_cast<std::uint8_t>((v >> 8) + 128));
            else
                put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

inline bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// ffmpeg -i source [options] target
inline bool Convert(const std::string& source, const std::string& options, const std::string& target)
{
    return Run("ffmpeg -nostdin -y -loglevel error -i '" + source + "' " + options + " '" + target + "'");
}

} // namespace fixtures
