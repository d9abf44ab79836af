#pragma once
// Audio CD drives and disc images through libcdio: the drive list, the table
// of contents in sector numbers (LSN) and raw audio sector reads, plain or
// with overlap correction (libcdio-paranoia).
//
// A BIN/CUE (or NRG) disc image stands in for a drive: it is listed, opened
// and read like one. An image that disappears while it is open reads as a
// drive whose disc was taken out: every read fails.
//
// Self-contained on purpose (no other stand-in, no Qt), so the fuzz targets
// can build it alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr int kCdSectorBytes = 2352;
// Track numbers that mark "no readable table of contents".
constexpr int kCdNoTrack = 204;

struct CdDriveEntry {
    // Shown to the user: vendor, model and revision of a drive, the file
    // name of an image.
    std::string id;
    // What OpenCdDevice takes: the device path or the image path.
    std::string device;
};

// The images first (in the order given; paths that do not exist are left
// out), then the system's CD drives, at most capacity entries in all.
std::vector<CdDriveEntry> ListCdDrives(const std::vector<std::string>& images, int capacity);

struct CdTocEntry {
    std::uint8_t control = 0; // bit 0x04 set: data track
    std::uint8_t track = 0;   // 1..99, 0xAA for the lead-out
    std::int32_t lsn = 0;     // start sector
};

// first..last with one entry each, then the lead-out entry. Unreadable:
// first = last = kCdNoTrack and no entries.
struct CdToc {
    int first = kCdNoTrack;
    int last = kCdNoTrack;
    std::vector<CdTocEntry> entries;
    bool Valid() const;
};

class CdDevice {
public:
    virtual ~CdDevice() = default;
    // false (and toc marked unreadable) when there is no readable disc or
    // the table is not well formed.
    virtual bool ReadToc(CdToc& toc) = 0;
    // Reads up to count sectors from lsn into buffer (capacity bytes) and
    // returns how many were stored: fewer at the end of the disc, 0 or less
    // when nothing could be read. overlapCorrection reads through paranoia.
    virtual int ReadAudio(std::int32_t lsn, int count, std::uint8_t* buffer, std::size_t capacity,
                          bool overlapCorrection) = 0;
};

// Null when the device or image cannot be opened.
std::unique_ptr<CdDevice> OpenCdDevice(const std::string& device);

} // namespace platform
