#pragma once
// Whether a path lies on a CD or removable drive, from the mount table
// (/proc/self/mountinfo) and the block devices' attributes under /sys.

#include <string>
#include <vector>

namespace platform {

enum class DriveType { Fixed, Removable, CdRom };

// One line of a mountinfo table.
struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mountPoint;
    std::string fsType;
    std::string source;
};

// Lines that do not have the mountinfo shape are skipped; octal escapes
// (\040 for a space) in paths are decoded.
std::vector<MountEntry> ParseMountInfo(const std::string& text);
// The mount an absolute, normalised path lies on: the longest mount point
// that contains it, the later of two equal ones (it hides the earlier).
// Null when none does.
const MountEntry* FindMount(const std::vector<MountEntry>& mounts, const std::string& path);
// A disc file system or an optical device is a CD; a block device whose
// disk says it is removable is removable; anything else is fixed.
DriveType ClassifyMount(const MountEntry& mount, const std::string& sysRoot = "/sys");

// The drive type of the mount that holds path (a relative path is taken from
// the working folder; a path that does not exist yet is judged by the folder
// it would be in). Fixed when nothing can be found out.
DriveType GetDriveType(const std::string& path);
// True for a CD or removable drive; false for an empty path.
bool IsOnRemovableDrive(const std::string& path);

} // namespace platform
