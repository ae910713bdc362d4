#pragma once
// The current directory, drives and volumes, and a few file-system helpers
// that the W functions do not offer.
//
// A "drive" on Linux is the mount point of a file system: GetDriveTypeW and
// GetDiskFreeSpaceW take any path on it (not only its root) and answer for
// the file system that holds the path. Removable media are block devices
// that the kernel marks removable; USB and IEEE 1394 disks are told apart by
// the bus the device hangs on (read from sysfs), which stands in for the
// storage-device property query of Windows.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/types.h"

// Drive types.
inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;

// The current directory. Returns its length without the zero; when the
// buffer is too small, the length it needs with the zero (buffer untouched);
// 0 on failure. The directory has no trailing '/' (except the root).
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
// Makes a folder the current directory of the process.
BOOL SetCurrentDirectoryW(LPCWSTR pathName);

// The type of the file system that holds the path; DRIVE_NO_ROOT_DIR when
// the path does not exist.
UINT GetDriveTypeW(LPCWSTR rootPathName);

// Cluster geometry and free space of the file system that holds the path.
// A cluster is the file system's allocation unit; counts beyond 32 bits are
// capped at 0xFFFFFFFF.
BOOL GetDiskFreeSpaceW(LPCWSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters);

namespace vlx::platform {

// The current directory of any length; empty with the last error on failure.
std::u16string CurrentDirectory();

// The mount point of the file system that holds the path (of its nearest
// existing folder when the path does not exist), without a trailing '/'
// except for the root itself. Empty with the last error when nothing of the
// path exists or the path is not absolute.
std::u16string MountPointOf(std::u16string_view path);

// Bus types of a storage device, with their Windows values.
enum class TStorageBus : uint8_t {
    Unknown = 0,
    Scsi = 1,
    Atapi = 2,
    Ata = 3,
    Ieee1394 = 4,
    Usb = 7,
    Sata = 11,
    Sd = 12,
    Mmc = 13,
    Virtual = 14,
    Nvme = 17
};

struct TStorageDeviceInfo {
    TStorageBus BusType = TStorageBus::Unknown;
    bool RemovableMedia = false;
};

// The storage device behind the file system that holds the path. False,
// with the last error, when the file system has no block device (network,
// memory and pseudo file systems) or the device cannot be queried.
bool QueryStorageDevice(std::u16string_view path, TStorageDeviceInfo& info);

// The rules that turn what sysfs says about a block device into a bus type:
// devicePath is the resolved sysfs path of the device
// ("/sys/devices/pci0000:00/.../usb2/2-1/.../block/sdb").
TStorageBus BusTypeOfDevicePath(std::string_view devicePath);
// The drive type of a file system of that type (as /proc/self/mountinfo
// names it) whose block device has that removable flag.
UINT DriveTypeOfFileSystem(std::string_view fileSystemType, bool removableDevice);

// The absolute path with every symbolic link, "." and ".." resolved; the
// path must exist. Empty with the last error on failure.
std::u16string CanonicalPath(std::u16string_view path);

// True when the path itself (its last component not followed) is a
// symbolic link.
bool IsSymbolicLink(std::u16string_view path);

// Creates a new file exclusively (never opening an existing one or following
// a symbolic link), readable and writable by its owner only (mode 0600).
// FALSE with ERROR_FILE_EXISTS when the name is taken.
[[nodiscard]] BOOL CreatePrivateFile(std::u16string_view path);
// Creates a new folder exclusively with mode 0700; FALSE with
// ERROR_ALREADY_EXISTS when the name is taken.
[[nodiscard]] BOOL CreatePrivateFolder(std::u16string_view path);

}  // namespace vlx::platform
