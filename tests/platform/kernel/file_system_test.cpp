/*
 * Checks the Windows-style folder, path, mount and global memory calls of the platform layer on a
 * POSIX host. The folder tests build real files below the fixture's Root, call the function under
 * test with a path made by Path, and then compare its result with the last error, the mode bits or
 * what exists on disk. The two table-driven device tests work on strings alone, so they need no
 * hardware. The memory test follows a single block from allocation through nested locks to a
 * second free.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/file_system.h"
#include "platform/kernel/global_memory.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

using namespace vlx::platform;
using TFileSystemTest = TKernelFolderTest;

TEST_F(TFileSystemTest, CurrentDirectoryRoundTrip) {
    // The current directory belongs to the whole process, so the starting one is kept here and set
    // again at the end; later tests would otherwise run inside a folder of this one.
    const std::u16string saved = CurrentDirectory();
    std::filesystem::create_directories(Root / "a b");
    ASSERT_TRUE(SetCurrentDirectoryW(Path("a b").c_str()));
    EXPECT_EQ(CurrentDirectory(), CanonicalPath(Path("a b")));
    char16_t small[2];
    // A buffer that is too small yields the needed size with the terminating null, a sufficient
    // one the length without it. For a directory of 20 characters the first call gives 21 and the
    // second 20.
    const DWORD needed = GetCurrentDirectoryW(2, small);
    EXPECT_EQ(needed, CurrentDirectory().size() + 1);
    std::u16string buffer(needed, u'\0');
    EXPECT_EQ(GetCurrentDirectoryW(needed, buffer.data()), needed - 1);

    Put("file", "x");
    EXPECT_FALSE(SetCurrentDirectoryW(Path("file").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(SetCurrentDirectoryW(Path("missing").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(SetCurrentDirectoryW(saved.c_str()));
}

TEST_F(TFileSystemTest, CanonicalPathsAndLinks) {
    std::filesystem::create_directories(Root / "real");
    std::filesystem::create_directory_symlink(Root / "real", Root / "link");
    const std::u16string real = CanonicalPath(Path("real"));
    EXPECT_EQ(CanonicalPath(Path("link")), real);
    // Going up from real leads to Root, and link leads back into real, so dots and links have to
    // be resolved together.
    EXPECT_EQ(CanonicalPath(Path("real/../link/.")), real);
    EXPECT_TRUE(CanonicalPath(Path("missing")).empty());
    EXPECT_TRUE(IsSymbolicLink(Path("link")));
    // With a trailing slash POSIX lstat looks at the link's target, so the slash must not reach it
    // unchanged.
    EXPECT_TRUE(IsSymbolicLink(Path("link/")));
    EXPECT_FALSE(IsSymbolicLink(Path("real")));
    EXPECT_FALSE(IsSymbolicLink(Path("missing")));
}

TEST_F(TFileSystemTest, PrivateFilesAndFoldersAreExclusive) {
    ASSERT_TRUE(CreatePrivateFile(Path("secret")));
    EXPECT_EQ(ModeOf("secret"), 0600u);
    EXPECT_FALSE(CreatePrivateFile(Path("secret")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // A planted link is never followed.
    std::filesystem::create_symlink(Root / "target", Root / "planted");
    EXPECT_FALSE(CreatePrivateFile(Path("planted")));
    // The link dangles, so an open that followed it would have created target.
    EXPECT_FALSE(Exists("target"));

    ASSERT_TRUE(CreatePrivateFolder(Path("box")));
    EXPECT_EQ(ModeOf("box"), 0700u);
    EXPECT_FALSE(CreatePrivateFolder(Path("box")));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST_F(TFileSystemTest, MountPointsAndDriveTypes) {
    EXPECT_EQ(MountPointOf(u"/"), u"/");
    const std::u16string mount = MountPointOf(Path(""));
    ASSERT_FALSE(mount.empty());
    // The slash makes the prefix end at a folder boundary, so a mount at /mnt/a does not match
    // /mnt/ab. The root already ends in one.
    EXPECT_EQ(CanonicalPath(Path("")).rfind(mount == u"/" ? u"/" : mount + u"/", 0), 0u);
    // A missing path belongs to its nearest existing folder's file system.
    EXPECT_EQ(MountPointOf(Path("missing/deeper/file")), mount);
    EXPECT_TRUE(MountPointOf(u"relative/path").empty());

    const UINT type = GetDriveTypeW(Path("").c_str());
    // The type depends on where the machine keeps Root, for example DRIVE_RAMDISK on tmpfs, so
    // several local types are accepted.
    EXPECT_TRUE(type == DRIVE_FIXED || type == DRIVE_RAMDISK || type == DRIVE_REMOVABLE) << type;
    EXPECT_EQ(GetDriveTypeW(Path("missing").c_str()), DRIVE_NO_ROOT_DIR);

    DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceW(Path("").c_str(), &sectors, &bytes, &freeClusters, &total));
    // The product is the cluster size in bytes, widened first so that it cannot wrap at 32 bits.
    EXPECT_GE(uint64_t(sectors) * bytes, 512u);
    EXPECT_GT(total, 0u);
}

// The disk's own name does not tell the bus: sda to sdd stand here for four different ones. The
// usb, ata and fw parts must also win over the host part, which those paths share with the plain
// SCSI one.
TEST(StorageDevices, BusTypesFromDevicePaths) {
    const struct {
        const char* Path;
        TStorageBus Bus;
    } cases[] = {
            {"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb",
             TStorageBus::Usb},
            {"/sys/devices/pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sda", TStorageBus::Sata},
            {"/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", TStorageBus::Nvme},
            {"/sys/devices/pci0000:00/0000:00:1e.6/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", TStorageBus::Sd},
            {"/sys/devices/virtual/block/loop0", TStorageBus::Virtual},
            {"/sys/devices/pci0000:00/fw1/fw1.0/host7/block/sdc", TStorageBus::Ieee1394},
            {"/sys/devices/platform/host3/target3:0:0/block/sdd", TStorageBus::Scsi},
            {"", TStorageBus::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(BusTypeOfDevicePath(c.Path), c.Bus) << c.Path;
}

// The type name goes before the removable flag: iso9660 is removable here yet counts as a CD-ROM,
// while for vfat the flag decides.
TEST(StorageDevices, DriveTypesOfFileSystems) {
    const struct {
        const char* Type;
        bool Removable;
        UINT Expected;
    } cases[] = {
            {"ext4", false, DRIVE_FIXED},    {"vfat", true, DRIVE_REMOVABLE},     {"nfs4", false, DRIVE_REMOTE},
            {"cifs", false, DRIVE_REMOTE},   {"fuse.sshfs", false, DRIVE_REMOTE}, {"iso9660", true, DRIVE_CDROM},
            {"tmpfs", false, DRIVE_RAMDISK}, {"overlay", false, DRIVE_FIXED},
    };
    for (const auto& c : cases) EXPECT_EQ(DriveTypeOfFileSystem(c.Type, c.Removable), c.Expected) << c.Type;
}

TEST(GlobalMemory, BlocksAreCheckedHandles) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 5u);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[4], 0);  // never old data
    bytes[0] = 42;
    // This second lock must give the same memory and raises the lock count to two, which the
    // unlocks below count down.
    EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(block))[0], 42);
    EXPECT_TRUE(GlobalUnlock(block));   // still locked once
    EXPECT_FALSE(GlobalUnlock(block));  // now unlocked
    // The last unlock returns FALSE although it worked, so only the last error tells it from a
    // failure.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(CloseHandle(block));
    // GlobalFree returns null on success and the handle itself on failure, as the second free
    // below shows.
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalFree(block), block);
    // One byte more than 1 GiB is refused.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, (size_t(1) << 30) + 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace
}  // namespace vlx::test
