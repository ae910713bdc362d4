/*
 * Decides whether opens of one file may coexist, using a process-wide table of live opens and, for
 * other processes, byte locks on the file itself. AcquireShare compares the new open with the
 * table first, then takes and probes locks, and the record it returns stays listed until it is
 * destroyed. IsActionDenied asks the same two sources about a file given by name. Sizes of live
 * mappings sit in the same per-file entries, which go once both lists are empty. One mutex guards
 * the whole table.
 */
#include "platform/kernel/file_sharing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/errors.h"

namespace vlx::platform {

namespace {

// Lock bytes, far beyond any real file data.
constexpr off_t kLockBase = 0x7FFFFFFF00000000LL;
// Each value is an offset from kLockBase, so kDeniesRead locks the byte kLockBase + 3. Cooperating
// processes must agree on these numbers, so reordering them breaks the check between differing
// builds.
enum TLockSlot : off_t {
    kHasRead = 0,
    kHasWrite,
    kHasDelete,
    kDeniesRead,
    kDeniesWrite,
    kDeniesDelete,
};

// The pointers in Opens are not owned: each record takes itself out in its destructor. MappedSizes
// keeps duplicates, one entry for each mapping.
struct TFileState {
    std::vector<const TShareRecord*> Opens;
    std::vector<uint64_t> MappedSizes;
    bool Empty() const { return Opens.empty() && MappedSizes.empty(); }
};

struct TShareTable {
    std::mutex Lock;
    std::map<TFileKey, TFileState> Files;
};

TShareTable& Table() {
    static TShareTable* table = new TShareTable;  // outlives static destructors
    return *table;
}

// The test is symmetric. If a reads and shares only reading while b writes and shares everything,
// b.Write meets !a.ShareWrite and they conflict, whichever came first.
bool Conflict(const TShareMode& a, const TShareMode& b) {
    return (b.Read && !a.ShareRead) || (b.Write && !a.ShareWrite) || (b.Delete && !a.ShareDelete) ||
           (a.Read && !b.ShareRead) || (a.Write && !b.ShareWrite) || (a.Delete && !b.ShareDelete);
}

flock LockOn(TLockSlot slot, short type) {
    // Zero initialisation matters: the open-file-description lock commands require l_pid to be 0.
    flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = kLockBase + slot;
    l.l_len = 1;
    return l;
}

// True when another open file description holds a lock on the slot.
bool SlotHeldByOthers(int fd, TLockSlot slot) {
    // Asking about an exclusive lock makes any shared lock of another description show up; a
    // shared request would conflict with none of them. The query itself takes no lock.
    flock l = LockOn(slot, F_WRLCK);
    if (fcntl(fd, F_OFD_GETLK, &l) != 0) return false;  // no lock support: nothing to see
    return l.l_type != F_UNLCK;
}

// Takes the shared locks that announce this open to other processes, then
// looks for the locks of opens that conflict with it.
bool TakeAndCheckLocks(int fd, const TShareMode& m) {
    // An open that reads and shares only reading locks kHasRead, kDeniesWrite and kDeniesDelete,
    // and below probes kDeniesRead, kHasWrite and kHasDelete.
    const std::pair<bool, TLockSlot> take[] = {
            {m.Read, kHasRead},          {m.Write, kHasWrite},          {m.Delete, kHasDelete},
            {!m.ShareRead, kDeniesRead}, {!m.ShareWrite, kDeniesWrite}, {!m.ShareDelete, kDeniesDelete},
    };
    for (const auto& [wanted, slot] : take) {
        if (!wanted) continue;
        flock l = LockOn(slot, F_RDLCK);
        while (fcntl(fd, F_OFD_SETLK, &l) != 0) {
            if (errno == EINTR) continue;
            // Nobody takes exclusive locks on these bytes, so any failure
            // means the file system or descriptor cannot lock (a write-only
            // descriptor, a file system without locks): share only within
            // the process.
            return true;
        }
    }
    const std::pair<bool, TLockSlot> probe[] = {
            {m.Read, kDeniesRead},    {m.Write, kDeniesWrite},    {m.Delete, kDeniesDelete},
            {!m.ShareRead, kHasRead}, {!m.ShareWrite, kHasWrite}, {!m.ShareDelete, kHasDelete},
    };
    for (const auto& [wanted, slot] : probe)
        if (wanted && SlotHeldByOthers(fd, slot)) return false;
    return true;
}

}  // namespace

TShareRecord::TShareRecord(TFileKey key, TShareMode mode) : Key(key), ModeValue(mode) {}

TShareRecord::~TShareRecord() {
    // Must match the early return in AcquireShare, which leaves such records out of the table.
    if (!ModeValue.HasDataAccess()) return;
    TShareTable& t = Table();
    std::lock_guard guard(t.Lock);
    const auto it = t.Files.find(Key);
    if (it == t.Files.end()) return;
    std::erase(it->second.Opens, this);
    if (it->second.Empty()) t.Files.erase(it);
}

std::unique_ptr<TShareRecord> AcquireShare(int fd, TFileKey key, TShareMode mode) {
    // Declared before the guard so that on failure the mutex is released before the record's
    // destructor locks it again; the reverse order would deadlock.
    auto record = std::make_unique<TShareRecord>(key, mode);
    if (!mode.HasDataAccess()) return record;
    TShareTable& t = Table();
    std::lock_guard guard(t.Lock);
    // Creates the entry if there is none, which is why the failure path removes it again when it
    // is empty.
    TFileState& state = t.Files[key];
    const bool inProcessConflict = std::any_of(state.Opens.begin(), state.Opens.end(),
                                               [&](const TShareRecord* r) { return Conflict(r->Mode(), mode); });
    // A conflict in the table skips the locks altogether, and a negative fd limits the check to
    // this process.
    if (inProcessConflict || (fd >= 0 && !TakeAndCheckLocks(fd, mode))) {
        // The caller closes fd, which releases any locks taken.
        if (state.Empty()) t.Files.erase(key);
        SetLastError(ERROR_SHARING_VIOLATION);
        return nullptr;
    }
    state.Opens.push_back(record.get());
    return record;
}

bool IsActionDenied(const std::string& path, TNamedAction action) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const TFileKey key{st.st_dev, st.st_ino};
    {
        // The mutex covers only the table search and is released before the file is opened and
        // probed.
        TShareTable& t = Table();
        std::lock_guard guard(t.Lock);
        const auto it = t.Files.find(key);
        if (it != t.Files.end())
            for (const TShareRecord* r : it->second.Opens) {
                if (action == TNamedAction::Delete && !r->Mode().ShareDelete) return true;
                if (action == TNamedAction::Replace && !r->Mode().ShareWrite) return true;
            }
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;  // cannot look: only this process's opens count
    struct stat now {};
    bool denied = false;
    // The name may have been given to another file since the lstat; locks found there would say
    // nothing about the file asked about.
    if (fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        denied = SlotHeldByOthers(fd, action == TNamedAction::Delete ? kDeniesDelete : kDeniesWrite);
    // Closing drops no locks of this process's other opens, because these locks belong to the open
    // file description and not to the process.
    close(fd);
    return denied;
}

TMappedSizeRecord::TMappedSizeRecord(TFileKey key, uint64_t size) : Key(key), Size(size) {
    TShareTable& t = Table();
    std::lock_guard guard(t.Lock);
    t.Files[Key].MappedSizes.push_back(Size);
}

TMappedSizeRecord::~TMappedSizeRecord() {
    TShareTable& t = Table();
    std::lock_guard guard(t.Lock);
    const auto it = t.Files.find(Key);
    if (it == t.Files.end()) return;
    auto& sizes = it->second.MappedSizes;
    // Removes one matching entry only: with two mappings of 4096 bytes, the other still protects
    // the file.
    if (const auto s = std::find(sizes.begin(), sizes.end(), Size); s != sizes.end()) sizes.erase(s);
    if (it->second.Empty()) t.Files.erase(it);
}

uint64_t LargestMappedSize(TFileKey key) {
    TShareTable& t = Table();
    std::lock_guard guard(t.Lock);
    const auto it = t.Files.find(key);
    if (it == t.Files.end() || it->second.MappedSizes.empty()) return 0;
    return *std::max_element(it->second.MappedSizes.begin(), it->second.MappedSizes.end());
}

}  // namespace vlx::platform
