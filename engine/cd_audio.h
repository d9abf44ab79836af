#pragma once
// CDaxCDAudio: the program's one access point to audio CDs. Lists the drives
// (and the disc images named in the settings), opens a drive, reads its table
// of contents, reads two sectors per block with or without overlap
// correction, tells the deck when a track's data ends, and fetches disc and
// track titles from a CDDB server.
//
// Threads: ReadBlock runs on a deck's filler thread, everything else on the
// user-interface thread. Each drive has its own lock around its device, table
// of contents and read buffer, held only for a read or an update (never
// across the end-of-track message or a CDDB exchange), so closing or
// re-reading a drive while its deck reads is safe, and two decks reading two
// drives never share a buffer.

#include "platform/cd/cd_device.h"
#include "platform/cd/cddb.h"
#include "platform/sound/result.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

constexpr int kCdDriveRecords = 25;
constexpr int kCdDriveListCapacity = 8;
constexpr platform::HRESULT kCdReadFailed = platform::MakeResult(0x8000FFFF);

// The last CDDB query's answer.
struct CddbQueryItem {
    std::string category;
    std::uint32_t discId = 0;
    bool exact = false;
    std::string artist;
    std::string title;
};

struct DaxCDDrive {
    std::string artist;
    // Null while closed.
    std::unique_ptr<platform::CdDevice> cdHandle;
    std::atomic<std::int32_t> readAddress {0};
    std::atomic<std::int32_t> currentTrack {-1};
    // The device path (or image path) once opened; "unknown" until then.
    std::string driveRoot = "unknown";
    std::uint8_t cddbFound = 0;
    platform::CdToc toc;
    std::string discTitle;
    std::array<std::string, 100> trackTitles;

    std::mutex lock;
    std::atomic<int> jitterCorrection {0};
    // A deck's reader and prefetch threads both read its drive.
    std::atomic<double> lastReadTime {0.0};
    // Two sectors: this drive's own, so two decks never read into one buffer.
    alignas(16) std::uint8_t readBuffer[2 * platform::kCdSectorBytes] = {};
};

class CDaxCDAudio {
public:
    // Where drives come from and how they are opened; tests replace parts.
    struct Backend {
        std::function<std::vector<platform::CdDriveEntry>(int capacity)> listDrives;
        std::function<std::unique_ptr<platform::CdDevice>(const std::string& device)> openDevice;
        // Server, user and the fixed agent and path, taken before each query.
        std::function<platform::CddbOptions()> cddbOptions;
    };
    // The images of the "cdDiscImages" setting (paths separated by ";"), then
    // the system's drives; CDDB server and user from their settings.
    static Backend SystemBackend();

    CDaxCDAudio();
    explicit CDaxCDAudio(Backend backend);
    ~CDaxCDAudio();
    CDaxCDAudio(const CDaxCDAudio&) = delete;
    CDaxCDAudio& operator=(const CDaxCDAudio&) = delete;

    int GetDriveCount() const;
    // The drive's identification string; "" for an index outside the list.
    std::string GetDriveName(int drive) const;

    // Every operation below ignores a drive outside the list and a track
    // outside first..last (it does nothing and gives false, 0 or "").
    void OpenDrive(int drive);
    void CloseDrive(int drive);
    // false when no disc is readable (the table then reads 204/204). A drive
    // not open is asked through a device opened for the question.
    bool ReadToc(int drive);
    // 0 while the table of contents is unreadable.
    int GetTrackCount(int drive);
    std::int32_t GetTrackStart(int drive, int track);
    double GetTrackSeconds(int drive, int track);
    bool IsAudioTrack(int drive, int track);
    bool SetTrack(int drive, int track);
    void SeekFraction(int drive, float fraction);
    double GetPositionSeconds(int drive);
    void TrackFromPosition(int drive);
    void SetJitterCorrection(int drive, int on);

    // Reads the next block (two sectors, 4704 bytes) of the drive into
    // destination: 0 when stored, kCdReadFailed after ten failed attempts
    // (nothing stored, position unchanged). A short read is zero-filled and
    // advances by the sectors read. When the block starts at the current
    // track's end or one sector before it, endOfData is set and the deck's
    // window is sent WM_APP_END_OF_SOURCE; the read still takes place and
    // goes on into the next track.
    platform::HRESULT ReadBlock(int deck, int drive, void* destination, bool& endOfData);

    std::string GetDriveRoot(int drive) const;

    // Looks the disc up; 0 also when nothing matched (titles unchanged). A
    // failure clears the found flag and leaves the titles as they were.
    platform::HRESULT QueryCddb(int drive);
    bool HasCddbInfo(int drive) const;
    std::string GetArtist(int drive) const;
    std::string GetDiscTitle(int drive) const;
    // The disc title for n = 0, else the title of track n.
    std::string GetTrackTitle(int drive, int n) const;
    const CddbQueryItem& GetQueryItem() const { return m_queryItem; }

    // The title after "TTITLE<index>=" in a disc's entry, up to the end of
    // its line, without the line's "\r"; "" when the key is missing.
    static std::string CddbTrackTitle(std::string_view entry, int index);

private:
    bool ValidDrive(int drive) const { return drive >= 0 && drive < static_cast<int>(m_driveList.size()); }
    // Index of track in the drive's table, or -1; needs the drive's lock.
    static int EntryOf(const DaxCDDrive& record, int track);

    Backend m_backend;
    CddbQueryItem m_queryItem;
    std::vector<platform::CdDriveEntry> m_driveList;
    std::array<DaxCDDrive, kCdDriveRecords> m_drives;
};

// The CD reader both decks share; made by the application at start-up (null
// until then).
extern std::unique_ptr<CDaxCDAudio> g_cdAudio;

// The mounted CD file systems and the first fixed one, from the mount table.
int CountCdRomDrives();
// The mount point of the i-th; "" when there are not that many.
std::string GetCdDriveRootAt(int i);
// The mount point of the first fixed drive; "/" when none is found.
std::string GetFirstFixedDriveRoot();
