// libFuzzer target: CDaxAudioFile over a file of the fuzzer's bytes. Opens
// it, reads, seeks to a fraction, rewinds and reads on to the end (bounded),
// as a deck would with a hostile user's file. Built with clang under
// AddressSanitizer and UndefinedBehaviorSanitizer by scripts/fuzz.

#include "engine/audio_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// One folder per process, removed at exit; the input is written to a
// regular file in it, as the decoder opens only regular files.
struct Folder {
    std::string path;
    Folder()
    {
        path = (std::filesystem::temp_directory_path() / "tenvo-fuzz-XXXXXX").string();
        if (!mkdtemp(path.data()))
            std::abort();
    }
    ~Folder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

// Where the content leaves the type open, the name's extension decides: the
// input's size picks one, so that every demuxer's weak probe is tried.
std::string PathFor(std::size_t size)
{
    static const char* const extensions[] = {"", ".mp3", ".wav", ".ogg", ".flac", ".wma", ".m4a", ".opus"};
    static const Folder folder;
    return folder.path + "/input" + extensions[size % 8];
}

bool Write(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == size;
}

// Reads up to blocks blocks on deck B, which has no window: the end of the
// data closes the file. false once it is closed.
bool Read(CDaxAudioFile& file, int blocks)
{
    static std::int16_t block[kBlockStereoSamples];
    for (int i = 0; i < blocks; ++i) {
        std::int32_t bytes = 0;
        bool end = false;
        if (file.ReadBlock(1, block, bytes, end) != 0)
            return false;
        if (bytes < 0 || bytes > kBlockBytes)
            std::abort();
        if (end)
            return false;
    }
    return true;
}

void Check(const CDaxAudioFile& file)
{
    // Lengths and positions are never negative nor out of step.
    const double seconds = file.GetDurationSeconds();
    if (!(seconds >= 0.0) || file.GetTotalBytes() < 0 || file.GetPosition() < 0 ||
        file.GetPositionSeconds() < 0.0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = PathFor(size);
    if (!Write(path, data, size))
        return 0;
    // The last byte steers the seeks, as the user's hand would.
    const std::uint8_t steer = size ? data[size - 1] : 0;
    CDaxAudioFile file;
    if (file.Open(path, true)) {
        const int rate = file.GetSampleRate();
        if (rate < 100 || rate > 200000)
            std::abort();
        Check(file);
        if (Read(file, 8)) {
            file.SeekFraction(static_cast<float>(steer & 0x0f) / 15.0f);
            Check(file);
            if (Read(file, 8)) {
                file.Rewind(steer >> 4);
                Check(file);
                // On to the end, bounded: a small file can hold hours of
                // silence.
                Read(file, 2000);
            }
        }
        Check(file);
    }
    file.Close();
    return 0;
}
