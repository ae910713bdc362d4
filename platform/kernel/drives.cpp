// Drives: mount points, file-system types, storage devices and free space.

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/kernel/file_system.h"
#include "platform/kernel/native_path.h"

namespace vlx::platform {

namespace {

// MountPoint is held unescaped so that it can be compared directly with paths from realpath.
struct TMountEntry {
    std::string MountPoint;
    std::string FileSystemType;
};

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string UnescapeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    for (size_t i = 0; i < field.size(); ++i) {
        // Three octal digits must follow the backslash; anything shorter is copied as it stands.
        // "\040" gives 4 << 3 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

// The mounts of this process, in mount order (later mounts hide earlier
// ones at the same place). At most a few megabytes are read.
std::vector<TMountEntry> ReadMounts() {
    std::vector<TMountEntry> mounts;
    // The "e" flag closes the descriptor on exec, so child processes do not inherit it. If the
    // file cannot be opened the list is empty, and MountPointOf falls back to comparing devices.
    FILE* f = std::fopen("/proc/self/mountinfo", "re");
    if (!f) return mounts;
    std::string line;
    std::array<char, 4096> chunk{};
    size_t total = 0;
    const auto parse = [&mounts](std::string_view text) {
        std::vector<std::string_view> fields;
        for (size_t pos = 0; pos < text.size();) {
            // Without another space, find returns npos; the min turns that into the end of the
            // text, which also ends the loop.
            const size_t end = std::min(text.find(' ', pos), text.size());
            if (end > pos) fields.push_back(text.substr(pos, end - pos));
            pos = end + 1;
        }
        // The number of optional fields before the lone dash varies, so the type is located from
        // the dash and not by a fixed index. In "40 28 8:17 / /data rw - ext4 /dev/sdb1 rw",
        // fields[4] is /data and the field after the dash is ext4. Lines without this shape are
        // skipped.
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (fields.size() < 5 || dash == fields.end() || dash + 1 == fields.end()) return;
        mounts.push_back({UnescapeMountField(fields[4]), std::string(*(dash + 1))});
    };
    while (std::fgets(chunk.data(), chunk.size(), f)) {
        const std::string_view piece(chunk.data());
        total += piece.size();
        // Past 8 MiB reading stops, and the entries parsed so far are still returned.
        if (total > (size_t(8) << 20)) break;
        line += piece;
        // fgets returns at most 4095 characters, so a longer line arrives in pieces and is parsed
        // only once its newline has been read.
        if (line.empty() || line.back() != '\n') continue;
        line.pop_back();
        parse(line);
        line.clear();
    }
    std::fclose(f);
    return mounts;
}

bool IsPathPrefix(std::string_view folder, std::string_view path) {
    // The root needs its own case because it already ends in the separator: the general test would
    // look for a slash at index 1 of "/usr". That test keeps "/mnt" from matching "/mntx".
    if (folder == "/") return !path.empty() && path.front() == '/';
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// The canonical form of the path's nearest existing ancestor (the path
// itself when it exists), or empty.
std::string NearestExistingCanonical(std::string path) {
    if (path.empty() || path.front() != '/') {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    // Climbs one folder whenever realpath fails, whatever the reason. If only /data exists,
    // /data/new/file yields /data. The root is tried last, which ends the loop.
    for (;;) {
        // realpath allocates its result with malloc when given no buffer, so it must be released
        // with free.
        const std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
        if (resolved) return resolved.get();
        if (path == "/") break;
        path = ParentFolderOf(path);
    }
    SetLastError(ERROR_PATH_NOT_FOUND);
    return {};
}

// The mount entry that holds a canonical path: the longest mount point that
// is a prefix of it, the last one mounted there.
bool FindMount(const std::string& canonical, TMountEntry& found) {
    bool any = false;
    for (TMountEntry& m : ReadMounts()) {
        if (!IsPathPrefix(m.MountPoint, canonical)) continue;
        // Two prefixes of one path with equal length are the same mount point, so >= lets the
        // later mount, which hides the earlier one, win.
        if (!any || m.MountPoint.size() >= found.MountPoint.size()) {
            found = std::move(m);
            any = true;
        }
    }
    return any;
}

// Without /proc: climb while the parent lies on the same device.
std::string MountPointByDevice(const std::string& canonical) {
    struct stat st {};
    if (stat(canonical.c_str(), &st) != 0) return "/";
    std::string current = canonical;
    // A change of st_dev between a folder and its parent marks the mount point. For /data/a with
    // /data on its own device, the climb stops at /data because / differs. A parent that cannot be
    // examined also ends it.
    while (current != "/") {
        const std::string parent = ParentFolderOf(current);
        struct stat up {};
        if (stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
        current = parent;
    }
    return current;
}

std::string ReadSmallFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "re");
    if (!f) return {};
    char buffer[64] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    // Trailing newlines and spaces are trimmed so that callers can compare with "1". A file that
    // cannot be opened gives an empty string, which they treat as not removable.
    std::string text(buffer, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The sysfs folder of the whole disk that holds device dev, resolved; empty
// when the device is no block device.
std::string DiskFolderOfDevice(dev_t dev) {
    const std::string link = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    const std::unique_ptr<char, decltype(&free)> resolved(realpath(link.c_str(), nullptr), &free);
    if (!resolved) return {};
    std::string folder = resolved.get();
    struct stat st {};
    // A partition's folder contains a file named partition and lies inside its disk's folder,
    // while the removable attribute belongs to the disk. Device 8:1, for example, may resolve to
    // .../sda/sda1, which becomes .../sda.
    if (stat((folder + "/partition").c_str(), &st) == 0) folder = ParentFolderOf(folder);
    return folder;
}

bool IsRemovableBlockDevice(dev_t dev) {
    const std::string disk = DiskFolderOfDevice(dev);
    return !disk.empty() && ReadSmallFile(disk + "/removable") == "1";
}

}  // namespace

// The path need not exist, since its nearest existing ancestor decides. Symbolic links are
// resolved before the mount lookup, so the answer is the mount holding the target, not the link.
std::u16string MountPointOf(std::u16string_view path) {
    std::string native;
    if (!ToNativePath(path, native)) return {};
    const std::string canonical = NearestExistingCanonical(native);
    if (canonical.empty()) return {};
    TMountEntry mount;
    if (FindMount(canonical, mount)) return FromNativePath(mount.MountPoint);
    return FromNativePath(MountPointByDevice(canonical));
}

TStorageBus BusTypeOfDevicePath(std::string_view devicePath) {
    // Look at each component of the device's path from the bus down.
    TStorageBus bus = TStorageBus::Unknown;
    for (size_t pos = 0; pos < devicePath.size();) {
        const size_t end = std::min(devicePath.find('/', pos), devicePath.size());
        const std::string_view part = devicePath.substr(pos, end - pos);
        pos = end + 1;
        // Requiring a digit accepts numbered instances such as "mmc0" and passes over class
        // folders such as "mmc_host".
        const auto startsWithThenDigit = [&part](std::string_view prefix) {
            return part.size() > prefix.size() && part.starts_with(prefix) && part[prefix.size()] >= '0' &&
                   part[prefix.size()] <= '9';
        };
        // USB and FireWire end the search, because disks behind them also show a SCSI host further
        // down. The ata and host cases only fill in an unknown bus, so "ata1/host0" stays Sata.
        if (startsWithThenDigit("usb")) return TStorageBus::Usb;
        if (part.starts_with("fw") || part == "firewire") return TStorageBus::Ieee1394;
        if (part == "virtual")
            bus = TStorageBus::Virtual;
        else if (startsWithThenDigit("nvme"))
            bus = TStorageBus::Nvme;
        else if (startsWithThenDigit("mmc"))
            bus = TStorageBus::Sd;
        else if (startsWithThenDigit("ata") && bus == TStorageBus::Unknown)
            bus = TStorageBus::Sata;
        else if (startsWithThenDigit("host") && bus == TStorageBus::Unknown)
            bus = TStorageBus::Scsi;
    }
    return bus;
}

// The file-system type takes precedence over the device: a udf disc in a removable drive is still
// a CD-ROM. Names must match exactly, and those not listed fall through to the removable flag.
UINT DriveTypeOfFileSystem(std::string_view type, bool removableDevice) {
    static constexpr std::string_view kRemote[] = {
            "nfs",         "nfs4",        "cifs",           "smb3",          "smbfs", "ncpfs",
            "afs",         "9p",          "ceph",           "glusterfs",     "davfs", "fuse.sshfs",
            "fuse.davfs2", "fuse.rclone", "fuse.glusterfs", "fuse.smbnetfs", "sshfs"};
    for (std::string_view r : kRemote)
        if (type == r) return DRIVE_REMOTE;
    if (type == "iso9660" || type == "udf") return DRIVE_CDROM;
    if (type == "tmpfs" || type == "ramfs") return DRIVE_RAMDISK;
    return removableDevice ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

bool QueryStorageDevice(std::u16string_view path, TStorageDeviceInfo& info) {
    // Cleared first so that a failed query leaves no values from an earlier one.
    info = {};
    std::string native;
    if (!ToNativePath(path, native)) return false;
    const std::string canonical = NearestExistingCanonical(native);
    if (canonical.empty()) return false;
    struct stat st {};
    if (stat(canonical.c_str(), &st) != 0) return FailForPath(canonical);
    const std::string disk = DiskFolderOfDevice(st.st_dev);
    // File systems with no block device behind them, such as tmpfs, end here.
    if (disk.empty()) return FailWith(ERROR_NOT_SUPPORTED);
    info.RemovableMedia = ReadSmallFile(disk + "/removable") == "1";
    info.BusType = BusTypeOfDevicePath(disk);
    return true;
}

}  // namespace vlx::platform

using namespace vlx::platform;

UINT GetDriveTypeW(LPCWSTR rootPathName) {
    std::string native;
    if (!ToNativePath(rootPathName, native)) return DRIVE_NO_ROOT_DIR;
    struct stat st {};
    if (native.front() != '/' || stat(native.c_str(), &st) != 0) return DRIVE_NO_ROOT_DIR;
    // Mount points are listed in resolved form, so the path must be resolved too before matching.
    // Unlike in MountPointOf, a path that does not exist is refused.
    const std::unique_ptr<char, decltype(&free)> resolved(realpath(native.c_str(), nullptr), &free);
    if (!resolved) return DRIVE_NO_ROOT_DIR;
    TMountEntry mount;
    const std::string type = FindMount(resolved.get(), mount) ? mount.FileSystemType : std::string();
    return DriveTypeOfFileSystem(type, IsRemovableBlockDevice(st.st_dev));
}

BOOL GetDiskFreeSpaceW(LPCWSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters) {
    std::string native;
    if (!ToNativePath(rootPathName, native)) return FALSE;
    struct statvfs vs {};
    if (statvfs(native.c_str(), &vs) != 0) return FailForPath(native);
    // f_frsize is the unit in which statvfs counts blocks; the fallbacks keep the cluster size
    // from being zero.
    const uint64_t cluster = vs.f_frsize ? vs.f_frsize : (vs.f_bsize ? vs.f_bsize : 512);
    // A 4096-byte cluster is reported as 8 sectors of 512. A cluster below 512 bytes becomes a
    // single sector of its own size, so the division below never yields 0.
    const uint64_t sector = cluster >= 512 ? 512 : cluster;
    // Saturates counts that exceed 32 bits; a plain cast would turn 2^32 + 5 blocks into 5.
    const auto cap = [](uint64_t v) { return static_cast<DWORD>(std::min<uint64_t>(v, 0xFFFFFFFFu)); };
    if (sectorsPerCluster) *sectorsPerCluster = cap(cluster / sector);
    if (bytesPerSector) *bytesPerSector = cap(sector);
    // f_bavail leaves out blocks reserved for privileged users, so this is what an ordinary
    // process can use.
    if (numberOfFreeClusters) *numberOfFreeClusters = cap(vs.f_bavail);
    if (totalNumberOfClusters) *totalNumberOfClusters = cap(vs.f_blocks);
    return TRUE;
}
