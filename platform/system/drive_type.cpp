/*
 * Finds out what kind of drive a path lies on by matching it against the kernel's mount table.
 * GetDriveType normalises the path, parses the table, picks an entry with FindMount and passes it
 * to ClassifyMount, which turns to sysfs only when the entry itself does not settle the answer.
 * The table is read afresh on each call, so a disc mounted in the meantime is noticed. Failed
 * lookups end in Fixed.
 */
#include "platform/system/drive_type.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string Unescape(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A first digit of at most 3 keeps the value within one byte (\377 is 255). A backslash
        // without three such digits after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3'
            && field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            // For \040 this gives 0 * 64 + 4 * 8 + 0 = 32, a space.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string ReadFirstLine(const fs::path& file)
{
    // An unreadable file leaves the line empty, which ClassifyMount takes as not removable.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool IsOpticalName(const std::string& deviceName)
{
    return StartsWith(deviceName, "sr") || StartsWith(deviceName, "scd");
}

// The mount table as a string; empty when it cannot be read.
std::string ReadAll(const char* file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text)
{
    std::vector<MountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        // id, parent, major:minor, root, mount point, options, [optional...], "-", type, source
        std::size_t separator = 6;
        // The number of optional fields varies, so the type and source are found from the dash. In
        // "25 1 8:2 / /home rw shared:1 - ext4 /dev/sda2 rw" the dash is field 7, the type field 8
        // and the source field 9.
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        // Passing this test means at least eight fields, so the fixed indexes 2 and 4 below are in
        // range.
        if (separator + 1 >= fields.size())
            continue; // too short, or no separator and file system type
        MountEntry mount;
        const std::string& device = fields[2];
        const std::size_t colon = device.find(':');
        if (colon == std::string::npos)
            continue;
        // stoul throws on text that is not a number or is too large; such a line is dropped and
        // the rest are still read.
        try {
            mount.major = static_cast<unsigned>(std::stoul(device.substr(0, colon)));
            mount.minor = static_cast<unsigned>(std::stoul(device.substr(colon + 1)));
        } catch (const std::exception&) {
            continue;
        }
        mount.mountPoint = Unescape(fields[4]);
        if (mount.mountPoint.empty() || mount.mountPoint[0] != '/')
            continue;
        mount.fsType = fields[separator + 1];
        if (separator + 2 < fields.size())
            mount.source = Unescape(fields[separator + 2]);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

// The result points into mounts and is valid only as long as that vector is unchanged.
const MountEntry* FindMount(const std::vector<MountEntry>& mounts, const std::string& path)
{
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : mounts) {
        const std::string& point = mount.mountPoint;
        // The character after the prefix must be a slash, or /media/cd would claim /media/cd2. The
        // root needs its own case, since its slash is already part of the prefix.
        const bool contains = point == "/"
            || (StartsWith(path, point.c_str())
                && (path.size() == point.size() || path[point.size()] == '/'));
        if (contains && (best == nullptr || point.size() >= best->mountPoint.size()))
            best = &mount;
    }
    return best;
}

DriveType ClassifyMount(const MountEntry& mount, const std::string& sysRoot)
{
    if (mount.fsType == "iso9660" || mount.fsType == "udf")
        return DriveType::CdRom;
    constexpr unsigned kScsiCdMajor = 11;
    if (mount.major == kScsiCdMajor)
        return DriveType::CdRom;
    if (StartsWith(mount.source, "/dev/") && IsOpticalName(fs::path(mount.source).filename().string()))
        return DriveType::CdRom;
    if (mount.major == 0)
        return DriveType::Fixed; // no block device behind it
    std::error_code error;
    // The major:minor entry is a link into the device tree; resolving it gives the kernel's own
    // device name and a real parent folder. For 8:17 that may be a folder sdb/sdb1, whose parent
    // sdb holds the removable attribute.
    fs::path device = fs::canonical(
        fs::path(sysRoot) / "dev" / "block" / (std::to_string(mount.major) + ":" + std::to_string(mount.minor)),
        error);
    if (error)
        return DriveType::Fixed;
    // A partition's attributes live with its disk.
    if (fs::exists(device / "partition", error))
        device = device.parent_path();
    // Tested again on the kernel's name, because the mount source may be an alias that does not
    // look optical.
    if (IsOpticalName(device.filename().string()))
        return DriveType::CdRom;
    return ReadFirstLine(device / "removable") == "1" ? DriveType::Removable : DriveType::Fixed;
}

DriveType GetDriveType(const std::string& path)
{
    if (path.empty())
        return DriveType::Fixed;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return DriveType::Fixed;
    // Links are resolved first, so a link on a fixed disk that leads to a CD is judged by the CD.
    const fs::path normal = fs::weakly_canonical(absolute, error);
    if (error)
        return DriveType::Fixed;
    const std::vector<MountEntry> mounts = ParseMountInfo(ReadAll("/proc/self/mountinfo"));
    const MountEntry* mount = FindMount(mounts, normal.string());
    return mount != nullptr ? ClassifyMount(*mount) : DriveType::Fixed;
}

bool IsOnRemovableDrive(const std::string& path)
{
    return GetDriveType(path) != DriveType::Fixed;
}

} // namespace platform
