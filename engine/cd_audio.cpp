/*
 * Reads audio CDs in blocks of two sectors and keeps one record per drive with its device, table
 * of contents, current track and read address. OpenDrive fills the record, SetTrack or
 * SeekFraction sets the address, and ReadBlock reads there and moves it on. The record's lock
 * guards the device, table and position, and is released for slow work such as opening a device,
 * messaging the deck or querying CDDB. QueryCddb stores the disc, artist and track titles that the
 * title getters return. The functions at the end look up drives in the system's mount table
 * instead.
 */
#include "engine/cd_audio.h"

#include "core/deck_globals.h"
#include "core/settings.h"
#include "core/messages.h"
#include "platform/system/drive_type.h"
#include "platform/window/window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

std::unique_ptr<CDaxCDAudio> g_cdAudio;

namespace {

constexpr int kReadAttempts = 10;
constexpr int kBlockSectors = 2;
// 2352 / 176400 is 1/75 s, so 4500 sectors last 60 s.
constexpr double kSecondsPerSector = 2352.0 / 176400.0;

// The steady clock has an arbitrary start but never jumps back, so only differences between two
// calls mean something.
double TimerSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Sleep1ms()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A text setting, with its default stored on the first read like every
// other setting.
std::string TextSetting(SettingId id)
{
    CDaxSettings settings;
    const SettingDefinition& definition = SettingDefinitionOf(id);
    const std::string name = SettingName(definition, 0);
    if (auto value = settings.ReadString(name))
        return *value;
    if (!definition.hasDefault)
        return "";
    settings.WriteString(name, definition.text);
    return definition.text;
}

// Empty parts are dropped: "a;;b" gives a and b.
std::vector<std::string> SplitPaths(const std::string& text)
{
    std::vector<std::string> paths;
    std::stringstream stream(text);
    std::string path;
    while (std::getline(stream, path, ';'))
        if (!path.empty())
            paths.push_back(path);
    return paths;
}

// The table is read anew on each call, so an index passed to GetCdDriveRootAt only fits a count
// taken while the same mounts were in place.
std::vector<platform::MountEntry> Mounts()
{
    std::ifstream file("/proc/self/mountinfo");
    std::stringstream text;
    text << file.rdbuf();
    return platform::ParseMountInfo(text.str());
}

} // namespace

CDaxCDAudio::Backend CDaxCDAudio::SystemBackend()
{
    // The settings are read when a function runs, not here: the disc images when the drive list is
    // built, the CDDB server and user at each query.
    Backend backend;
    backend.listDrives = [](int capacity) {
        return platform::ListCdDrives(SplitPaths(TextSetting(SettingId::CdDiscImages)), capacity);
    };
    backend.openDevice = [](const std::string& device) { return platform::OpenCdDevice(device); };
    backend.cddbOptions = [] {
        platform::CddbOptions options;
        options.server = TextSetting(SettingId::CddbServer);
        options.user = TextSetting(SettingId::CddbUserId);
        return options;
    };
    return backend;
}

CDaxCDAudio::CDaxCDAudio() : CDaxCDAudio(SystemBackend()) {}

CDaxCDAudio::CDaxCDAudio(Backend backend) : m_backend(std::move(backend))
{
    // The list is made once, so drive numbers stay fixed for the object's life. It is cut to the
    // capacity even if the backend returns more, because the same number also picks the record in
    // m_drives.
    if (m_backend.listDrives)
        m_driveList = m_backend.listDrives(kCdDriveListCapacity);
    if (m_driveList.size() > static_cast<std::size_t>(kCdDriveListCapacity))
        m_driveList.resize(kCdDriveListCapacity);
}

CDaxCDAudio::~CDaxCDAudio()
{
    for (DaxCDDrive& record : m_drives) {
        // Taking the lock lets a read in progress finish before its device is destroyed.
        std::lock_guard<std::mutex> guard(record.lock);
        record.cdHandle.reset();
    }
}

int CDaxCDAudio::GetDriveCount() const
{
    return static_cast<int>(m_driveList.size());
}

std::string CDaxCDAudio::GetDriveName(int drive) const
{
    return ValidDrive(drive) ? m_driveList[drive].id : std::string();
}

// Turns a disc's track number into a table index, or -1 when the table is unreadable or lacks the
// track: with first 1 and last 12, track 3 gives 2. The caller must hold the record's lock.
// Callers also use entry k + 1 as the track's end, so the table needs one entry after the last
// track.
int CDaxCDAudio::EntryOf(const DaxCDDrive& record, int track)
{
    if (!record.toc.Valid() || track < record.toc.first || track > record.toc.last)
        return -1;
    return track - record.toc.first;
}

void CDaxCDAudio::OpenDrive(int drive)
{
    if (!ValidDrive(drive))
        return;
    // The old device is released before the same drive is opened again.
    CloseDrive(drive);
    DaxCDDrive& record = m_drives[drive];
    // Opened before the lock is taken, so calls that need the record do not wait for it.
    std::unique_ptr<platform::CdDevice> device;
    if (m_backend.openDevice)
        device = m_backend.openDevice(m_driveList[drive].device);
    std::lock_guard<std::mutex> guard(record.lock);
    record.cdHandle = std::move(device);
    record.readAddress = 0;
    // A failed read leaves the table marked unreadable (204/204).
    platform::CdToc toc;
    if (record.cdHandle)
        record.cdHandle->ReadToc(toc);
    record.toc = std::move(toc);
    record.driveRoot = m_driveList[drive].device;
}

void CDaxCDAudio::CloseDrive(int drive)
{
    if (!ValidDrive(drive))
        return;
    DaxCDDrive& record = m_drives[drive];
    // Declared outside the locked block, so the device is destroyed only after the lock is
    // released. The table stays in the record, while ReadBlock fails for want of a device.
    std::unique_ptr<platform::CdDevice> closing;
    {
        std::lock_guard<std::mutex> guard(record.lock);
        closing = std::move(record.cdHandle);
    }
}

bool CDaxCDAudio::ReadToc(int drive)
{
    if (!ValidDrive(drive))
        return false;
    DaxCDDrive& record = m_drives[drive];
    // An open drive is asked through its own device. A closed one gets a temporary device that
    // goes away on return, so the drive stays closed. In both cases the new table replaces the old
    // one even if the read failed.
    std::unique_ptr<platform::CdDevice> asked;
    {
        std::lock_guard<std::mutex> guard(record.lock);
        if (record.cdHandle) {
            platform::CdToc toc;
            record.cdHandle->ReadToc(toc);
            record.toc = std::move(toc);
            return record.toc.Valid();
        }
    }
    if (m_backend.openDevice)
        asked = m_backend.openDevice(m_driveList[drive].device);
    platform::CdToc toc;
    if (asked)
        asked->ReadToc(toc);
    std::lock_guard<std::mutex> guard(record.lock);
    record.toc = std::move(toc);
    return record.toc.Valid();
}

int CDaxCDAudio::GetTrackCount(int drive)
{
    if (!ValidDrive(drive))
        return 0;
    DaxCDDrive& record = m_drives[drive];
    std::lock_guard<std::mutex> guard(record.lock);
    return record.toc.Valid() ? record.toc.last - record.toc.first + 1 : 0;
}

std::int32_t CDaxCDAudio::GetTrackStart(int drive, int track)
{
    if (!ValidDrive(drive))
        return 0;
    DaxCDDrive& record = m_drives[drive];
    std::lock_guard<std::mutex> guard(record.lock);
    // An unknown track also gives 0, which a caller cannot tell from a track starting at sector 0.
    const int k = EntryOf(record, track);
    return k < 0 ? 0 : record.toc.entries[k].lsn;
}

double CDaxCDAudio::GetTrackSeconds(int drive, int track)
{
    if (!ValidDrive(drive))
        return 0.0;
    DaxCDDrive& record = m_drives[drive];
    std::lock_guard<std::mutex> guard(record.lock);
    const int k = EntryOf(record, track);
    if (k < 0)
        return 0.0;
    // The length runs to the next entry's start: from sector 0 to 13500 is 180 s.
    const auto frames = static_cast<std::uint32_t>(record.toc.entries[k + 1].lsn - record.toc.entries[k].lsn);
    return frames * kSecondsPerSector;
}

bool CDaxCDAudio::IsAudioTrack(int drive, int track)
{
    if (!ValidDrive(drive) || track < 0)
        return false;
    DaxCDDrive& record = m_drives[drive];
    std::lock_guard<std::mutex> guard(record.lock);
    const int k = EntryOf(record, track);
    // Bit 0x04 of the control field marks a data track.
    return k >= 0 && (record.toc.entries[k].control & 0x04) == 0;
}

bool CDaxCDAudio::SetTrack(int drive, int track)
{
    if (!ValidDrive(drive))
        return false;
    DaxCDDrive& record = m_drives[drive];
    std::lock_guard<std::mutex> guard(record.lock);
    // An unknown track leaves both the current track and the read address as they were.
    const int k = EntryOf(record, track);
    if (k < 0)
        return false;
    record.currentTrack = track;
    record.readAddress = record.toc.entries[k].lsn;
    return true;
}

void CDaxCDAudio::SeekFraction(int drive, float fraction)
{
    if (!ValidDrive(drive))
        return;
    DaxCDDrive& record = m_drives[drive];
    std::lock_guard<std::mutex> guard(record.lock);
    const int k = EntryOf(record, record.currentTrack);
    if (k < 0)
        return;
    // std::clamp would let NaN through, so it becomes 0 first.
    const double f = std::clamp(std::isnan(fraction) ? 0.0 : static_cast<double>(fraction), 0.0, 1.0);
    const std::int32_t start = record.toc.entries[k].lsn;
    const std::int32_t end = record.toc.entries[k + 1].lsn;
    // Start 1000, end 4000 and fraction 0.5 give sector 2500. Fraction 1 gives the end itself,
    // which ReadBlock still reports as end of data.
    record.readAddress = start + static_cast<std::int32_t>(std::trunc((end - start) * f));
}

double CDaxCDAudio::GetPositionSeconds(int drive)
{
    if (!ValidDrive(drive))
        return 0.0;
    DaxCDDrive& record = m_drives[drive];
    std::lock_guard<std::mutex> guard(record.lock);
    const int k = EntryOf(record, record.currentTrack);
    if (k < 0)
        return 0.0;
    return (record.readAddress - record.toc.entries[k].lsn) * kSecondsPerSector;
}

void CDaxCDAudio::TrackFromPosition(int drive)
{
    if (!ValidDrive(drive))
        return;
    DaxCDDrive& record = m_drives[drive];
    std::lock_guard<std::mutex> guard(record.lock);
    if (!record.toc.Valid())
        return;
    // Searching from the last track finds the latest one starting at or before the address: with
    // tracks 1 to 3 at 0, 5000 and 9000, address 6000 gives track 2. An address before the first
    // track changes nothing.
    for (int track = record.toc.last; track >= record.toc.first; --track) {
        if (record.toc.entries[track - record.toc.first].lsn <= record.readAddress) {
            record.currentTrack = track;
            return;
        }
    }
}

void CDaxCDAudio::SetJitterCorrection(int drive, int on)
{
    if (ValidDrive(drive))
        m_drives[drive].jitterCorrection = on != 0 ? 1 : 0;
}

platform::HRESULT CDaxCDAudio::ReadBlock(int deck, int drive, void* destination, bool& endOfData)
{
    endOfData = false;
    if (!ValidDrive(drive) || deck < 0 || deck > 1 || !destination)
        return kCdReadFailed;
    DaxCDDrive& record = m_drives[drive];

    double t = TimerSeconds();
    // Calls less than 10 ms apart are slowed by a 1 ms sleep. A block lasts about 26.7 ms, so
    // reading at playing speed does not wait here.
    if (t - record.lastReadTime < 0.01) {
        Sleep1ms();
        t = TimerSeconds();
    }
    record.lastReadTime = t;

    {
        std::lock_guard<std::mutex> guard(record.lock);
        // No disc to read: a closed drive or an unreadable table.
        if (!record.cdHandle || !record.toc.Valid())
            return kCdReadFailed;
        const int k = EntryOf(record, record.currentTrack);
        if (k >= 0) {
            const std::int32_t end = record.toc.entries[k + 1].lsn;
            const std::int32_t address = record.readAddress;
            // True when less than a full block remains: with end 1000, addresses 999 and 1000
            // count, while 998 still has its two sectors.
            endOfData = end - kBlockSectors < address && address <= end;
        }
    }
    // Without the drive's lock: the deck's handler may move the position.
    if (endOfData)
        platform::SendMessage(g_hDeck[deck], WM_APP_END_OF_SOURCE, 0, 0);

    // Each attempt takes the lock anew and uses the current address, so a position set by the
    // deck's handler applies to this very block. The sleep between attempts is outside the lock,
    // which lets other calls in.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        {
            std::lock_guard<std::mutex> guard(record.lock);
            if (record.cdHandle) {
                // Reading into the record's own buffer leaves destination untouched if all
                // attempts fail.
                const int sectors = record.cdHandle->ReadAudio(record.readAddress, kBlockSectors, record.readBuffer,
                                                               sizeof record.readBuffer,
                                                               record.jitterCorrection.load() != 0);
                if (sectors > 0) {
                    // Never more than the block, whatever the reader claims;
                    // a short read leaves silence after its sectors.
                    const int stored = std::min(sectors, kBlockSectors);
                    const std::size_t bytes = static_cast<std::size_t>(stored) * platform::kCdSectorBytes;
                    std::memcpy(destination, record.readBuffer, bytes);
                    std::memset(static_cast<std::uint8_t*>(destination) + bytes, 0, sizeof record.readBuffer - bytes);
                    // Only the sectors stored are counted, so after a short read the next block
                    // starts at the first sector not delivered.
                    record.readAddress += stored;
                    return 0;
                }
            }
        }
        Sleep1ms();
    }
    return kCdReadFailed;
}

std::string CDaxCDAudio::GetDriveRoot(int drive) const
{
    return ValidDrive(drive) ? m_drives[drive].driveRoot : std::string("unknown");
}

std::string CDaxCDAudio::CddbTrackTitle(std::string_view entry, int index)
{
    return platform::CddbTrackTitle(entry, index);
}

platform::HRESULT CDaxCDAudio::QueryCddb(int drive)
{
    // Cleared first, so a failed query does not leave the previous match behind.
    m_queryItem = CddbQueryItem {};
    if (!ValidDrive(drive))
        return platform::E_INVALIDARG;
    DaxCDDrive& record = m_drives[drive];
    platform::CddbOptions options = m_backend.cddbOptions ? m_backend.cddbOptions() : platform::CddbOptions {};
    options.path = "/~cddb/cddb.cgi";
    options.agent = "program 1.0";

    platform::CdToc toc;
    {
        // The query works on a copy of the table, so block reads are not held up by the network.
        std::lock_guard<std::mutex> guard(record.lock);
        toc = record.toc;
    }
    int count = 0;
    platform::CddbMatch match;
    std::int32_t result = platform::CddbQuery(options, toc, count, match);
    if (result != 0) {
        record.cddbFound = 0;
        return result;
    }
    // No match counts as success; m_queryItem stays empty.
    if (count <= 0)
        return 0;
    // The entry is fetched before anything is changed, so a read that fails
    // leaves the titles as they were.
    std::string entry;
    result = platform::CddbRead(options, match, entry);
    if (result != 0) {
        record.cddbFound = 0;
        return result;
    }

    m_queryItem = {match.category, match.discId, match.exact, match.artist, match.title};
    record.cddbFound = 1;
    // Keeps what follows the first slash: "Band/Album" gives "Album", and a title without a slash
    // is kept whole.
    const auto slash = match.title.find('/');
    record.discTitle = slash == std::string::npos ? match.title : match.title.substr(slash + 1);
    record.artist = match.artist;
    const int tracks = toc.Valid() ? toc.last - toc.first + 1 : 0;
    for (int j = 0; j < tracks && j < static_cast<int>(record.trackTitles.size()); ++j)
        record.trackTitles[j] = CddbTrackTitle(entry, j);
    return 0;
}

bool CDaxCDAudio::HasCddbInfo(int drive) const
{
    return ValidDrive(drive) && m_drives[drive].cddbFound != 0;
}

std::string CDaxCDAudio::GetArtist(int drive) const
{
    return ValidDrive(drive) ? m_drives[drive].artist : std::string();
}

std::string CDaxCDAudio::GetDiscTitle(int drive) const
{
    return ValidDrive(drive) ? m_drives[drive].discTitle : std::string();
}

std::string CDaxCDAudio::GetTrackTitle(int drive, int n) const
{
    // n may equal the number of titles, because 0 is the disc title and n = 1 is the first
    // track's.
    if (!ValidDrive(drive) || n < 0 || n > static_cast<int>(m_drives[drive].trackTitles.size()))
        return "";
    return n == 0 ? m_drives[drive].discTitle : m_drives[drive].trackTitles[n - 1];
}

int CountCdRomDrives()
{
    int count = 0;
    for (const platform::MountEntry& mount : Mounts())
        if (platform::ClassifyMount(mount) == platform::DriveType::CdRom)
            ++count;
    return count;
}

std::string GetCdDriveRootAt(int i)
{
    // i is only decremented at CD mounts, since && stops earlier for the others: i = 1 returns the
    // second CD mount. Too large an index gives an empty string.
    for (const platform::MountEntry& mount : Mounts())
        if (platform::ClassifyMount(mount) == platform::DriveType::CdRom && i-- == 0)
            return mount.mountPoint;
    return "";
}

std::string GetFirstFixedDriveRoot()
{
    // The "/dev/" prefix leaves out mounts that have no device node as their source.
    for (const platform::MountEntry& mount : Mounts())
        if (mount.source.rfind("/dev/", 0) == 0 && platform::ClassifyMount(mount) == platform::DriveType::Fixed)
            return mount.mountPoint;
    return "/";
}
