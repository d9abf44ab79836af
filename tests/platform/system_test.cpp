/*
 * Checks mount parsing, drive classification, processor load and version facts, mostly against
 * text and folders the tests build themselves. Mount text goes through ParseMountInfo, and
 * FindMount then searches the parsed entries. ClassifyMount and ProcessorLoadSampler are pointed
 * at files under a temporary folder, so their results don't hang on the host. A few tests do ask
 * the real machine and pass only where its temporary folder, kernel and sound layer meet the
 * expectations. Injected platform facts outlive the call that sets them, so the test that injects
 * them also removes them.
 */
#include "platform/system/drive_type.h"
#include "platform/system/platform_facts.h"
#include "platform/system/processor_load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Owns one scratch folder and deletes it with its contents on destruction. A copy would delete the
// same folder, so keep each object in its own scope.
struct TempFolder {
    TempFolder()
    {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array,
        // not a pointer to a literal.
        char pattern[] = "/tmp/tenvo-system-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(path); }
    fs::path path;
};

// Replaces earlier content, which lets the sampler test feed successive readings through one file.
// The unnamed stream closes at the end of its statement, so the text is on disk before the caller
// reads it.
void WriteFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Seven of these lines are well formed; the others are empty, lack fields or the separator, or
// have a non-numeric device number. Tests address entries by index, so inserting a good line
// shifts the expectations.
const char* const kMountInfo =
    "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "40 28 11:0 / /media/cd ro,nosuid shared:7 - iso9660 /dev/sr0 ro,nojoliet\n"
    "41 28 8:17 / /media/My\\040Stick rw master:3 shared:9 - vfat /dev/sdb1 rw,fmask=0022\n"
    "42 28 8:1 /home /home rw - ext4 /dev/sda1 rw\n"
    "43 28 0:45 / /media/cdrom rw - tmpfs tmpfs rw\n"
    "\n"
    "garbage line\n"
    "44 28 x:y / /bad rw - ext4 /dev/sdc rw\n"
    "45 28 8:2 / /nosep rw ext4 /dev/sda2 rw\n"
    "46 28 8:3 relative rw - ext4\n"
    "47 28 8:4 / /short rw -\n"
    "48 28 0:46 / /media/cd rw - tmpfs shadow rw\n";

TEST(MountInfo, ParsesGoodLinesAndSkipsOddOnes)
{
    const auto mounts = platform::ParseMountInfo(kMountInfo);
    // Fatal on mismatch, because the lines below index up to 6.
    ASSERT_EQ(mounts.size(), 7u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].fsType, "ext4");
    EXPECT_EQ(mounts[0].source, "/dev/vda");
    EXPECT_EQ(mounts[0].major, 254u);
    EXPECT_EQ(mounts[2].fsType, "iso9660");
    EXPECT_EQ(mounts[2].source, "/dev/sr0");
    // Optional fields before the separator, and an escaped space.
    EXPECT_EQ(mounts[3].mountPoint, "/media/My Stick");
    EXPECT_EQ(mounts[3].fsType, "vfat");
    EXPECT_EQ(mounts[3].major, 8u);
    EXPECT_EQ(mounts[3].minor, 17u);
    // The last good line follows all the malformed ones, so this proves that parsing carries on
    // after them and keeps file order.
    EXPECT_EQ(mounts[6].source, "shadow");
}

TEST(MountInfo, FindsTheMountThatHoldsAPath)
{
    const auto mounts = platform::ParseMountInfo(kMountInfo);
    // Joins mount point and source, since the point alone can't tell the two mounts on /media/cd
    // apart.
    const auto at = [&](const std::string& path) {
        const platform::MountEntry* mount = platform::FindMount(mounts, path);
        return mount != nullptr ? mount->mountPoint + "|" + mount->source : std::string("none");
    };
    EXPECT_EQ(at("/"), "/|/dev/vda");
    EXPECT_EQ(at("/usr/share/x.wav"), "/|/dev/vda");
    EXPECT_EQ(at("/media/My Stick/a.mp3"), "/media/My Stick|/dev/sdb1");
    // "/media/cdrom" is not inside "/media/cd".
    EXPECT_EQ(at("/media/cdrom/t.wav"), "/media/cdrom|tmpfs");
    // The later of two mounts on one place hides the earlier.
    EXPECT_EQ(at("/media/cd/track01.wav"), "/media/cd|shadow");
    // With an empty table there is not even a root entry to fall back on.
    EXPECT_EQ(platform::FindMount({}, "/x"), nullptr);
}

TEST(DriveType, ClassifiesDiscsRemovableAndFixedDrives)
{
    // A small /sys: sdb is removable with partition sdb1, sda is fixed.
    TempFolder sys;
    WriteFile(sys.path / "block/sdb/removable", "1\n");
    WriteFile(sys.path / "block/sdb/sdb1/partition", "1\n");
    WriteFile(sys.path / "block/sda/removable", "0\n");
    WriteFile(sys.path / "block/sda/sda1/partition", "1\n");
    WriteFile(sys.path / "block/sr1/removable", "1\n");
    fs::create_directories(sys.path / "dev/block");
    // A relative link target is resolved from the link's own folder, so two steps up from
    // dev/block lead back to the root of this small tree.
    fs::create_directory_symlink("../../block/sdb/sdb1", sys.path / "dev/block/8:17");
    fs::create_directory_symlink("../../block/sda/sda1", sys.path / "dev/block/8:1");
    fs::create_directory_symlink("../../block/sda", sys.path / "dev/block/8:0");
    // Neither major number 254 nor the by-label source of the matching case hints at a disc; only
    // this link leads to the name sr1. Its removable flag is 1 as well, so the disc verdict has to
    // win over Removable.
    fs::create_directory_symlink("../../block/sr1", sys.path / "dev/block/254:9");

    struct Case {
        platform::MountEntry mount;
        platform::DriveType expected;
    };
    using platform::DriveType;
    // The disc cases differ in their clue: file system type, major number 11, device name, or the
    // name behind the link. For 8:17 the flag sits in the parent folder sdb, not in the partition.
    // 8:33 and 0:45 have no link at all and fall back to Fixed.
    const Case cases[] = {
        {{11, 0, "/media/cd", "iso9660", "/dev/sr0"}, DriveType::CdRom},
        {{0, 50, "/mnt/dvd", "udf", "/dev/loop3"}, DriveType::CdRom},
        {{11, 1, "/mnt/x", "ext2", "/dev/whatever"}, DriveType::CdRom},
        {{99, 1, "/mnt/y", "ext2", "/dev/scd0"}, DriveType::CdRom},
        {{254, 9, "/mnt/z", "vfat", "/dev/disk/by-label/Z"}, DriveType::CdRom},
        {{8, 17, "/media/stick", "vfat", "/dev/sdb1"}, DriveType::Removable},
        {{8, 1, "/home", "ext4", "/dev/sda1"}, DriveType::Fixed},
        {{8, 0, "/data", "ext4", "/dev/sda"}, DriveType::Fixed},
        {{8, 33, "/gone", "ext4", "/dev/sdc1"}, DriveType::Fixed},
        {{0, 45, "/tmp", "tmpfs", "tmpfs"}, DriveType::Fixed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ClassifyMount(c.mount, sys.path.string()), c.expected) << c.mount.mountPoint;
}

TEST(DriveType, ThisMachinesTemporaryFolderIsFixed)
{
    TempFolder folder;
    // Holds only on a host whose /tmp is on a fixed drive. Paths that don't exist yet, relative
    // ones and the empty one must get an answer too.
    EXPECT_FALSE(platform::IsOnRemovableDrive(folder.path.string()));
    EXPECT_FALSE(platform::IsOnRemovableDrive((folder.path / "not/yet/there.wav").string()));
    EXPECT_FALSE(platform::IsOnRemovableDrive("relative.wav"));
    EXPECT_FALSE(platform::IsOnRemovableDrive(""));
}

TEST(ProcessorLoad, ParsesTheAllProcessorLine)
{
    const auto times = platform::ParseProcStat("cpu  10 20 30 400 50 6 7 8 9 10\ncpu0 1 1 1 1\nintr 5\n");
    ASSERT_TRUE(times);
    // Idle is the fourth plus the fifth column, 400 + 50. The total adds the first eight, 10 + 20
    // + 30 + 400 + 50 + 6 + 7 + 8 = 531.
    EXPECT_EQ(times->idle, 450u);
    EXPECT_EQ(times->total, 531u); // guest time is already in user and nice
    // Four columns are enough, the absent ones counting as zero; the two-column line below is
    // refused.
    EXPECT_EQ(platform::ParseProcStat("cpu 1 2 3 4\n")->total, 10u);
    EXPECT_FALSE(platform::ParseProcStat("cpu0 1 2 3 4\n"));
    EXPECT_FALSE(platform::ParseProcStat("cpu 1 2\n"));
    EXPECT_FALSE(platform::ParseProcStat(""));
}

TEST(ProcessorLoad, SamplerGivesTheBusyShareBetweenCalls)
{
    TempFolder folder;
    const fs::path stat = folder.path / "stat";
    platform::ProcessorLoadSampler sampler(stat.string());
    WriteFile(stat, "cpu 100 0 100 700 100 0 0 0\n");
    // The first call has no earlier reading, so it covers the whole count: 1000 in total, 800
    // idle, 200 busy.
    EXPECT_DOUBLE_EQ(sampler.Sample(), 0.2); // since boot
    WriteFile(stat, "cpu 300 0 300 1200 200 0 0 0\n");
    EXPECT_DOUBLE_EQ(sampler.Sample(), 0.4); // 400 busy of 1000
    // No time passed: nothing to say.
    EXPECT_EQ(sampler.Sample(), 0.0);
    // An unreadable file gives 0 and leaves the last reading as the start.
    fs::remove(stat);
    EXPECT_EQ(sampler.Sample(), 0.0);
    WriteFile(stat, "cpu 300 0 300 2000 200 0 0 0\n");
    // Measured from the reading of 2000 total and 1400 idle, all 800 new ticks are idle. Had the
    // failed read cleared that start, the result would be 600 / 2800 instead.
    EXPECT_DOUBLE_EQ(sampler.Sample(), 0.0);

    platform::ProcessorLoadSampler real;
    const double load = real.Sample();
    // The real load is unknown, so only its range can be checked.
    EXPECT_GE(load, 0.0);
    EXPECT_LE(load, 1.0);
}

TEST(PlatformFacts, ThisMachinePassesTheStartUpChecks)
{
    const platform::PlatformFacts facts = platform::GetPlatformFacts();
    EXPECT_TRUE(facts.soundLayerSufficient);
    EXPECT_EQ(facts.soundLayerMajor, 2);
    EXPECT_FALSE(facts.kernelRelease.empty());
    EXPECT_FALSE(facts.oldPlatform);
}

TEST(PlatformFacts, AnInjectedOldPlatformIsReportedUntilRemoved)
{
    platform::PlatformFacts old;
    old.soundLayerMajor = 1;
    old.soundLayerMinor = 2;
    // The verdicts come from the real functions rather than being typed in, so this also covers
    // versions well below both limits.
    old.soundLayerSufficient = platform::SoundLayerSufficient(1, 2, 15);
    old.kernelRelease = "2.6.32-5-686";
    old.oldPlatform = platform::KernelIsOld(old.kernelRelease);
    EXPECT_FALSE(old.soundLayerSufficient);
    EXPECT_TRUE(old.oldPlatform);

    platform::InjectPlatformFacts(old);
    EXPECT_FALSE(platform::GetPlatformFacts().soundLayerSufficient);
    EXPECT_TRUE(platform::GetPlatformFacts().oldPlatform);
    EXPECT_EQ(platform::GetPlatformFacts().kernelRelease, "2.6.32-5-686");
    // An empty optional brings the real facts back. The checks above are non-fatal, so this line
    // is reached even when one fails, and later tests in the process don't see the old platform.
    platform::InjectPlatformFacts(std::nullopt);
    EXPECT_TRUE(platform::GetPlatformFacts().soundLayerSufficient);
    EXPECT_FALSE(platform::GetPlatformFacts().oldPlatform);
}

TEST(PlatformFacts, VersionVerdicts)
{
    EXPECT_FALSE(platform::SoundLayerSufficient(2, 0, 9));
    EXPECT_TRUE(platform::SoundLayerSufficient(2, 0, 10));
    // Patch 5 is below the 10 needed at 2.0, yet the higher minor number decides first. Comparing
    // each part on its own would wrongly refuse this and 3.0.0.
    EXPECT_TRUE(platform::SoundLayerSufficient(2, 26, 5));
    EXPECT_TRUE(platform::SoundLayerSufficient(3, 0, 0));
    EXPECT_TRUE(platform::KernelIsOld("3.1.10"));
    // The limit lies between 3.1.10 and 3.2.0, and a text suffix after the numbers must not
    // disturb the verdict.
    EXPECT_FALSE(platform::KernelIsOld("3.2.0"));
    EXPECT_FALSE(platform::KernelIsOld("6.1.0-18-amd64"));
    EXPECT_FALSE(platform::KernelIsOld("")); // unknown is not old
}

} // namespace
