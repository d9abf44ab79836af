#pragma once
// BIN/CUE disc images written by the tests: audio tracks of 1000 and 999
// sectors and a data track of 300, each sector filled with a pattern that
// tells its place on the disc (and the disc, by its seed).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace cdfixture {

constexpr int kSectorBytes = 2352;
constexpr int kTrack1Sectors = 1000;
constexpr int kTrack2Sectors = 999;
constexpr int kDataSectors = 300;
constexpr int kTrack2Start = kTrack1Sectors;
constexpr int kDataStart = kTrack1Sectors + kTrack2Sectors;
constexpr int kLeadOut = kDataStart + kDataSectors;

inline std::int16_t Sample(int seed, int sector, int index)
{
    return static_cast<std::int16_t>((seed * 7919 + sector * 2749 + index * 37) & 0xffff);
}

inline std::vector<std::uint8_t> SectorBytes(int seed, int sector)
{
    std::vector<std::uint8_t> bytes(kSectorBytes);
    for (int i = 0; i < kSectorBytes / 2; ++i) {
        const auto value = static_cast<std::uint16_t>(Sample(seed, sector, i));
        bytes[2 * i] = static_cast<std::uint8_t>(value & 0xff);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return bytes;
}

inline std::string Msf(int sectors)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", sectors / 75 / 60, sectors / 75 % 60, sectors % 75);
    return text;
}

// Writes name.bin and name.cue into folder; returns the cue sheet's path.
inline std::string WriteDiscImage(const std::filesystem::path& folder, const std::string& name, int seed)
{
    const std::filesystem::path bin = folder / (name + ".bin");
    const std::filesystem::path cue = folder / (name + ".cue");
    if (FILE* file = std::fopen(bin.c_str(), "wb")) {
        for (int sector = 0; sector < kLeadOut; ++sector) {
            const std::vector<std::uint8_t> bytes = SectorBytes(seed, sector);
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        }
        std::fclose(file);
    }
    if (FILE* file = std::fopen(cue.c_str(), "w")) {
        std::fprintf(file,
                     "FILE \"%s.bin\" BINARY\n"
                     "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                     "  TRACK 02 AUDIO\n    INDEX 01 %s\n"
                     "  TRACK 03 MODE1/2352\n    INDEX 01 %s\n",
                     name.c_str(), Msf(kTrack2Start).c_str(), Msf(kDataStart).c_str());
        std::fclose(file);
    }
    return cue.string();
}

} // namespace cdfixture
