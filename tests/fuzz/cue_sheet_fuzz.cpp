// Cue sheets as a user's setting could name them: opening the sheet, reading
// its table of contents and reading sectors of every track must never crash,
// read out of bounds or hang, whatever the sheet says.

#include "platform/cd/cd_device.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A folder with a small data file "disc.bin" (40 sectors) that sheets name,
// removed at exit. libcdio opens the data file named like the sheet, so the
// sheet is disc.cue.
struct Folder {
    Folder()
    {
        char pattern[] = "/tmp/tenvo-cue-fuzz.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        path = made;
        if (FILE* file = std::fopen((path + "/disc.bin").c_str(), "wb")) {
            std::vector<std::uint8_t> sector(platform::kCdSectorBytes);
            for (int s = 0; s < 40; ++s) {
                for (std::size_t i = 0; i < sector.size(); ++i)
                    sector[i] = static_cast<std::uint8_t>(s + i);
                std::fwrite(sector.data(), 1, sector.size(), file);
            }
            std::fclose(file);
        }
    }
    ~Folder()
    {
        ::unlink((path + "/disc.cue").c_str());
        ::unlink((path + "/disc.bin").c_str());
        ::rmdir(path.c_str());
    }
    std::string path;
};

const std::string& FolderPath()
{
    static const Folder folder;
    return folder.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string cue = FolderPath() + "/disc.cue";
    if (FILE* file = std::fopen(cue.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    std::unique_ptr<platform::CdDevice> device = platform::OpenCdDevice(cue);
    if (!device)
        return 0;
    platform::CdToc toc;
    const bool valid = device->ReadToc(toc);
    if (valid != toc.Valid() || (!valid && (toc.first != platform::kCdNoTrack || !toc.entries.empty())))
        std::abort();
    // One block at the start of every track and before the lead-out; with
    // overlap correction too for the first track only (it is slow).
    std::vector<std::uint8_t> block(2 * platform::kCdSectorBytes + 1, 0xEE);
    for (std::size_t i = 0; valid && i < toc.entries.size(); ++i) {
        for (std::int32_t lsn : {toc.entries[i].lsn, toc.entries[i].lsn - 1}) {
            const int got = device->ReadAudio(lsn, 2, block.data(), block.size() - 1, i == 0 && size % 2 == 0);
            if (got > 2 || block.back() != 0xEE)
                std::abort();
        }
    }
    return 0;
}
