#pragma once
// Share modes between opens of one file. Every open that asks for data access
// records its access and its share mode; a later open fails with a sharing
// violation when the earlier open's share mode forbids the new access, or the
// new share mode forbids the earlier open's access (both ways, as Windows
// does). Opens without read, write or delete access take part in nothing.
//
// Within the process a table keyed by (device, inode) decides. Across
// processes each open also holds shared open-file-description locks on bytes
// far beyond any real file data: one byte for each access it has and each
// access it denies. A new open takes its own locks first and then probes for
// locks of other opens on the bytes that conflict with it; two opens racing
// each other can then both fail, but never both succeed. The locks are
// advisory and only our own program honours them; where the file system
// does not support them the check stays within the process.

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/types.h"

namespace vlx::platform {

struct TFileKey {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const TFileKey&) const = default;
    bool operator<(const TFileKey& o) const { return Device != o.Device ? Device < o.Device : Inode < o.Inode; }
};

// Access and share in normalised form.
struct TShareMode {
    bool Read = false, Write = false, Delete = false;
    bool ShareRead = false, ShareWrite = false, ShareDelete = false;
    bool HasDataAccess() const { return Read || Write || Delete; }
};

// One open's place in the sharing table; leaving the table when destroyed.
class TShareRecord final {
public:
    TShareRecord(TFileKey key, TShareMode mode);
    ~TShareRecord();
    TShareRecord(const TShareRecord&) = delete;
    TShareRecord& operator=(const TShareRecord&) = delete;

    const TShareMode& Mode() const { return ModeValue; }

private:
    TFileKey Key;
    TShareMode ModeValue;
};

// Checks a new open of the file behind fd (already open, not yet shared)
// against all other opens and enters it in the table. nullptr, with
// ERROR_SHARING_VIOLATION as last error, when the share modes conflict. An
// open without data access gets a record that takes part in nothing.
std::unique_ptr<TShareRecord> AcquireShare(int fd, TFileKey key, TShareMode mode);

// What the caller is about to do to a file by name.
enum class TNamedAction { Delete, Replace };

// True when an open of the file at path (not following a final symbolic
// link) forbids the action: Delete (deleting or renaming it) is forbidden by
// opens without FILE_SHARE_DELETE, Replace (renaming another file over it)
// by opens without FILE_SHARE_WRITE. A missing file is forbidden nothing.
bool IsActionDenied(const std::string& path, TNamedAction action);

// Mapped sizes: a file whose views are mapped must not shrink below them,
// or touching the view would fault.
class TMappedSizeRecord final {
public:
    TMappedSizeRecord(TFileKey key, uint64_t size);
    ~TMappedSizeRecord();
    TMappedSizeRecord(const TMappedSizeRecord&) = delete;
    TMappedSizeRecord& operator=(const TMappedSizeRecord&) = delete;

private:
    TFileKey Key;
    uint64_t Size;
};

// The largest size mapped by a live mapping of the file (0 for none).
uint64_t LargestMappedSize(TFileKey key);

}  // namespace vlx::platform
