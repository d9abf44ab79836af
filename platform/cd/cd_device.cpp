#include "platform/cd/cd_device.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// libcdio writes its warnings to stderr; a missing disc or a damaged image
// is an answer here, not something to print.
void QuietLog(cdio_log_level_t, const char*) {}

void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(QuietLog); });
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsBlockDevice(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode);
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Trimmed(const char* text, std::size_t size)
{
    std::string value(text, strnlen(text, size));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\0'))
        value.pop_back();
    return value;
}

std::string DriveId(const char* device)
{
    std::string id;
    if (CdIo_t* cdio = cdio_open(device, DRIVER_DEVICE)) {
        cdio_hwinfo_t info {};
        if (cdio_get_hwinfo(cdio, &info)) {
            for (const std::string& part : {Trimmed(info.psz_vendor, sizeof info.psz_vendor),
                                            Trimmed(info.psz_model, sizeof info.psz_model),
                                            Trimmed(info.psz_revision, sizeof info.psz_revision)}) {
                if (part.empty())
                    continue;
                if (!id.empty())
                    id += ' ';
                id += part;
            }
        }
        cdio_destroy(cdio);
    }
    return id.empty() ? std::string(device) : id;
}

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    char folder[4096];
    return getcwd(folder, sizeof folder) ? std::string(folder) + "/" + path : path;
}

// The data file the first FILE line of a cue sheet names, resolved against
// the sheet's folder; "" when there is none.
std::string CueDataFile(const std::string& sheet)
{
    FILE* file = std::fopen(sheet.c_str(), "rb");
    if (!file)
        return "";
    char line[1024];
    std::string name;
    while (name.empty() && std::fgets(line, sizeof line, file)) {
        std::string_view text(line);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        if (text.size() < 5 || text.substr(0, 5) != "FILE ")
            continue;
        text.remove_prefix(5);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        if (!text.empty() && text.front() == '"') {
            const auto close = text.find('"', 1);
            if (close != std::string_view::npos)
                name = std::string(text.substr(1, close - 1));
        } else {
            name = std::string(text.substr(0, text.find_first_of(" \t\r\n")));
        }
    }
    std::fclose(file);
    if (name.empty())
        return "";
    return name.front() == '/' ? name : DirName(sheet) + name;
}

// The last n characters of path in lower case ("" when it is shorter).
std::string LowerEnd(const std::string& path, std::size_t n)
{
    if (path.size() < n)
        return "";
    std::string end = path.substr(path.size() - n);
    for (char& c : end)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end;
}

bool EndsWithCue(const std::string& path)
{
    return LowerEnd(path, 4) == ".cue";
}

// libcdio's cue and cdrdao parsers store every TRACK line in a table of one
// disc's tracks without a bound, so a sheet with more overruns the heap.
// They read lines with fgets into 4096 and 512 bytes and take the first word
// of each; the same reading counts what they would store.
bool MoreTracksThanADisc(const std::string& sheet)
{
    const std::string end = LowerEnd(sheet, 3);
    if (end != "cue" && end != "toc")
        return false;  // the parsers read only sheets named so
    for (const int lineBytes : {4096, 512}) {
        FILE* file = std::fopen(sheet.c_str(), "rb");
        if (!file)
            return false;
        std::vector<char> line(static_cast<std::size_t>(lineBytes));
        int tracks = 0;
        while (tracks <= CDIO_CD_MAX_TRACKS && std::fgets(line.data(), lineBytes, file)) {
            std::string_view text(line.data());
            const auto word = text.find_first_not_of(" \t\n\r");
            if (word != std::string_view::npos && text.substr(word, 5) == "TRACK"
                && (word + 5 == text.size() || std::strchr(" \t\n\r", text[word + 5])))
                ++tracks;
        }
        std::fclose(file);
        if (tracks > CDIO_CD_MAX_TRACKS)
            return true;
    }
    return false;
}

// libcdio reads the data file named like the sheet ("x.cue" -> "x.bin"),
// whatever the sheet's FILE line says. When the two differ, the sheet and
// the file it names are linked under those names in a private folder, which
// lives as long as the device.
class LinkedImage {
public:
    LinkedImage(const std::string& sheet, const std::string& data)
    {
        char pattern[] = "/tmp/tenvo-cd.XXXXXX";
        if (!mkdtemp(pattern))
            return;
        m_folder = pattern;
        if (::symlink(Absolute(sheet).c_str(), (m_folder + "/image.cue").c_str()) != 0 ||
            ::symlink(Absolute(data).c_str(), (m_folder + "/image.bin").c_str()) != 0) {
            Remove();
            return;
        }
        m_sheet = m_folder + "/image.cue";
    }
    ~LinkedImage() { Remove(); }
    LinkedImage(const LinkedImage&) = delete;
    LinkedImage& operator=(const LinkedImage&) = delete;

    const std::string& Sheet() const { return m_sheet; }

private:
    void Remove()
    {
        if (m_folder.empty())
            return;
        ::unlink((m_folder + "/image.cue").c_str());
        ::unlink((m_folder + "/image.bin").c_str());
        ::rmdir(m_folder.c_str());
        m_folder.clear();
        m_sheet.clear();
    }

    std::string m_folder;
    std::string m_sheet;
};

// Paranoia reports through a callback without a context; the reading thread
// is the one that asked, so a flag per thread carries the verdict back.
thread_local bool t_paranoiaReadError = false;

void ParanoiaCallback(long, paranoia_cb_mode_t mode)
{
    if (mode == PARANOIA_CB_READERR)
        t_paranoiaReadError = true;
}

class LibCdioDevice final : public CdDevice {
public:
    LibCdioDevice(CdIo_t* cdio, const std::vector<std::string>& watched, std::unique_ptr<LinkedImage> links)
        : m_cdio(cdio), m_links(std::move(links))
    {
        for (const std::string& path : watched) {
            struct stat info {};
            if (::stat(path.c_str(), &info) == 0)
                m_watched.push_back({path, info.st_ino, info.st_size});
        }
    }

    ~LibCdioDevice() override
    {
        CloseParanoia();
        cdio_destroy(m_cdio);
    }

    bool ReadToc(CdToc& toc) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        toc = CdToc {};
        m_leadOut = 0;
        if (!Present())
            return false;
        const track_t first = cdio_get_first_track_num(m_cdio);
        const track_t count = cdio_get_num_tracks(m_cdio);
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
            return false;
        CdToc read;
        read.first = first;
        read.last = first + count - 1;
        if (read.first < 1 || read.last > 99)
            return false;
        for (int track = read.first; track <= read.last + 1; ++track) {
            const bool leadOut = track > read.last;
            const track_t number = static_cast<track_t>(leadOut ? CDIO_CDROM_LEADOUT_TRACK : track);
            const lsn_t lsn = cdio_get_track_lsn(m_cdio, number);
            if (lsn == CDIO_INVALID_LSN)
                return false;
            CdTocEntry entry;
            entry.track = number;
            entry.lsn = lsn;
            if (!leadOut && cdio_get_track_format(m_cdio, number) != TRACK_FORMAT_AUDIO)
                entry.control = 0x04;
            read.entries.push_back(entry);
        }
        if (!read.Valid())
            return false;
        m_leadOut = read.entries.back().lsn;
        toc = std::move(read);
        return true;
    }

    int ReadAudio(std::int32_t lsn, int count, std::uint8_t* buffer, std::size_t capacity,
                  bool overlapCorrection) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!buffer || lsn < 0 || !Present())
            return -1;
        if (m_leadOut == 0) {
            const lsn_t leadOut = cdio_get_track_lsn(m_cdio, CDIO_CDROM_LEADOUT_TRACK);
            m_leadOut = leadOut == CDIO_INVALID_LSN ? 0 : leadOut;
        }
        // Never past the lead-out: an image has no sectors there, and a
        // library that reads on would hand back whatever follows.
        count = std::min<long long>({static_cast<long long>(count),
                                     static_cast<long long>(capacity / kCdSectorBytes),
                                     static_cast<long long>(m_leadOut) - lsn});
        if (count <= 0)
            return -1;
        return overlapCorrection ? ReadCorrected(lsn, count, buffer) : ReadPlain(lsn, count, buffer);
    }

private:
    // Every file the device was opened from is still there, the same file
    // of the same size. An image that is deleted stays readable through its
    // open descriptor, and one that is cut short gives read errors, on which
    // paranoia itself has been seen to use freed memory: either is a disc
    // taken out.
    bool Present() const
    {
        for (const Watched& file : m_watched) {
            struct stat info {};
            if (::stat(file.path.c_str(), &info) != 0 || info.st_ino != file.inode || info.st_size != file.size)
                return false;
        }
        return true;
    }

    int ReadPlain(std::int32_t lsn, int count, std::uint8_t* buffer)
    {
        m_paranoiaNext = -1;  // the plain read moved the head
        if (cdio_read_audio_sectors(m_cdio, buffer, lsn, static_cast<std::uint32_t>(count)) != DRIVER_OP_SUCCESS)
            return -1;
        return count;
    }

    int ReadCorrected(std::int32_t lsn, int count, std::uint8_t* buffer)
    {
        if (!OpenParanoia())
            return -1;
        // Paranoia corrects within the one audio track its own table finds
        // the sector in, and started where that track holds no such sector
        // (past the audio, or in a track of no length) it retries for ever;
        // the sectors outside that track are read as they stand.
        const lsn_t first = cdio_cddap_disc_firstsector(m_drive);
        const lsn_t last = cdio_cddap_disc_lastsector(m_drive);
        if (first < 0 || last < first || lsn < first || lsn > last)
            return ReadPlain(lsn, count, buffer);
        const track_t track = cdio_cddap_sector_gettrack(m_drive, lsn);
        if (track == CDIO_INVALID_TRACK || cdio_cddap_track_audiop(m_drive, track) != 1)
            return ReadPlain(lsn, count, buffer);
        const lsn_t trackFirst = cdio_cddap_track_firstsector(m_drive, track);
        const lsn_t trackLast = std::min(cdio_cddap_track_lastsector(m_drive, track), last);
        if (trackFirst < 0 || trackLast < trackFirst || lsn < trackFirst || lsn > trackLast)
            return ReadPlain(lsn, count, buffer);
        const int corrected = static_cast<int>(std::min<long long>(count, static_cast<long long>(trackLast) - lsn + 1));
        if (lsn != m_paranoiaNext)
            cdio_paranoia_seek(m_paranoia, lsn, SEEK_SET);
        m_paranoiaNext = -1;
        int stored = 0;
        for (; stored < corrected; ++stored) {
            t_paranoiaReadError = false;
            const std::int16_t* sector = cdio_paranoia_read_limited(m_paranoia, ParanoiaCallback, 5);
            if (!sector || t_paranoiaReadError)
                break;
            std::memcpy(buffer + static_cast<std::size_t>(stored) * kCdSectorBytes, sector, kCdSectorBytes);
        }
        // Paranoia reads on without a seek only inside the track it was
        // sought in; the next track's sectors need a seek of their own.
        if (stored > 0 && lsn + stored <= trackLast)
            m_paranoiaNext = lsn + stored;
        if (stored == corrected && corrected < count) {
            const std::size_t offset = static_cast<std::size_t>(stored) * kCdSectorBytes;
            const int rest = ReadPlain(lsn + stored, count - stored, buffer + offset);
            if (rest > 0)
                stored += rest;
        }
        return stored > 0 ? stored : -1;
    }

    bool OpenParanoia()
    {
        if (m_paranoia)
            return true;
        if (m_paranoiaFailed)
            return false;
        char* messages = nullptr;
        m_drive = cdio_cddap_identify_cdio(m_cdio, CDDA_MESSAGE_FORGETIT, &messages);
        if (messages)
            cdio_cddap_free_messages(messages);
        if (!m_drive || cdio_cddap_open(m_drive) != 0) {
            CloseParanoia();
            m_paranoiaFailed = true;
            return false;
        }
        m_paranoia = cdio_paranoia_init(m_drive);
        if (!m_paranoia) {
            CloseParanoia();
            m_paranoiaFailed = true;
            return false;
        }
        cdio_paranoia_modeset(m_paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        m_paranoiaNext = -1;
        return true;
    }

    void CloseParanoia()
    {
        if (m_paranoia)
            cdio_paranoia_free(m_paranoia);
        m_paranoia = nullptr;
        if (m_drive)
            cdio_cddap_close_no_free_cdio(m_drive);
        m_drive = nullptr;
    }

    std::mutex m_lock;
    CdIo_t* m_cdio;
    struct Watched {
        std::string path;
        ino_t inode;
        off_t size;
    };
    std::vector<Watched> m_watched;
    std::unique_ptr<LinkedImage> m_links;
    lsn_t m_leadOut = 0;
    cdrom_drive_t* m_drive = nullptr;
    cdrom_paranoia_t* m_paranoia = nullptr;
    bool m_paranoiaFailed = false;
    // The sector paranoia reads next without a seek; -1 after anything else.
    std::int32_t m_paranoiaNext = -1;
};

} // namespace

bool CdToc::Valid() const
{
    if (first < 1 || first > last || last > 99)
        return false;
    if (entries.size() != static_cast<std::size_t>(last - first + 2))
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].lsn < 0 || (i > 0 && entries[i].lsn < entries[i - 1].lsn))
            return false;
    }
    return true;
}

std::vector<CdDriveEntry> ListCdDrives(const std::vector<std::string>& images, int capacity)
{
    InitLibrary();
    std::vector<CdDriveEntry> drives;
    for (const std::string& image : images) {
        if (static_cast<int>(drives.size()) >= capacity)
            return drives;
        if (IsRegularFile(image))
            drives.push_back({BaseName(image), image});
    }
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    for (char** device = devices; device && *device; ++device) {
        if (static_cast<int>(drives.size()) >= capacity)
            break;
        drives.push_back({DriveId(*device), *device});
    }
    if (devices)
        cdio_free_device_list(devices);
    return drives;
}

std::unique_ptr<CdDevice> OpenCdDevice(const std::string& device)
{
    InitLibrary();
    std::vector<std::string> watched;
    std::unique_ptr<LinkedImage> links;
    CdIo_t* cdio = nullptr;
    if (IsRegularFile(device)) {
        std::string opened = device;
        if (EndsWithCue(device)) {
            const std::string data = CueDataFile(device);
            const std::string guess = device.substr(0, device.size() - 4) + ".bin";
            if (!data.empty() && data != guess && IsRegularFile(data)) {
                links = std::make_unique<LinkedImage>(device, data);
                if (links->Sheet().empty())
                    return nullptr;
                opened = links->Sheet();
                watched.push_back(data);
            }
        }
        if (MoreTracksThanADisc(opened))
            return nullptr;
        // Only the image drivers: a device driver would send ioctls to a file.
        for (driver_id_t driver : {DRIVER_BINCUE, DRIVER_NRG, DRIVER_CDRDAO}) {
            if ((cdio = cdio_open(opened.c_str(), driver)))
                break;
        }
        if (!cdio)
            return nullptr;
        watched.push_back(device);
        // The data file libcdio reads, relative to the sheet's folder or to
        // the working folder.
        if (const char* source = links ? nullptr : cdio_get_arg(cdio, "source")) {
            const std::string name = source;
            if (!name.empty() && name != device) {
                if (name.front() != '/' && IsRegularFile(DirName(device) + name))
                    watched.insert(watched.begin(), DirName(device) + name);
                else if (IsRegularFile(name))
                    watched.insert(watched.begin(), name);
            }
        }
    } else if (IsBlockDevice(device)) {
        cdio = cdio_open(device.c_str(), DRIVER_DEVICE);
        if (!cdio)
            return nullptr;
    } else {
        return nullptr;  // FIFOs, folders and missing paths are never opened
    }
    return std::make_unique<LibCdioDevice>(cdio, watched, std::move(links));
}

} // namespace platform
