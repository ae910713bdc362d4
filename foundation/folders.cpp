/*
 * Decides where the program keeps its data, converts paths to a short stored form and back, and
 * walks folder trees to measure, list, copy or delete them. The global values derived from the
 * program file come first, because portable mode steers the choice of data folders, the repair of
 * stored paths and the use of the trash. Data folders are worked out on first request and then
 * served from a cache, so a changed global shows only after the cache is reset. The tree
 * operations share one listing helper and recursive workers that expect folders with a final '/'.
 */
#include "foundation/folders.h"

#include <array>
#include <vector>

#include "foundation/file_utils.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/kernel/file_system.h"
#include "platform/kernel/files.h"
#include "platform/kernel/folders.h"
#include "platform/kernel/unique_handle.h"
#include "platform/shell/special_folders.h"
#include "platform/shell/trash.h"

namespace vlx {

std::u16string ProgramFile;
std::u16string ProgramFolder;
std::u16string ProgramDrive;
bool OnRemovableDrive = false;
bool Portable = false;
std::u16string HomeFolderSetting;
bool AllowDriveAbbreviation = true;

namespace {

constexpr std::u16string_view kProgramName = u"Vellumix";
// Limits the recursion of the tree routines. The starting folder has depth 0, and anything deeper
// than 256 is passed over without an error, so a deletion leaves such a folder and its parents
// standing.
constexpr int kMaxTreeDepth = 256;

// One slot for each kind of GetDataFolder, indexed by the kind; a new kind needs a larger array
// here. An empty slot means not yet known.
std::array<std::u16string, 6>& DataFolderCache() {
    static std::array<std::u16string, 6> cache;
    return cache;
}

// An empty ProgramFile stands for "not initialised yet", so routines that read the program's
// location work even before start-up has set it. A location set explicitly earlier is kept.
void EnsureProgramLocation() {
    if (ProgramFile.empty()) InitProgramLocation();
}

bool IsFileThere(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsThere(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Only A to Z are folded, so the result does not depend on the locale: ".TXT" equals ".txt", while
// "Ä" and "ä" differ.
bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// One entry of a folder listing.
struct TEntry {
    std::u16string Name;
    DWORD Attributes = 0;
    uint64_t Size = 0;
    bool LinkedFolder = false;  // a symbolic link to a folder: never entered

    bool IsFolder() const { return (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsHidden() const { return (Attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0; }
};

// The entries of a folder (given with a final '/'), without "." and "..".
std::vector<TEntry> ListFolder(const std::u16string& folder) {
    std::vector<TEntry> entries;
    WIN32_FIND_DATAW data;
    const std::u16string mask = folder + u"*";
    const platform::TFindHandle search(FindFirstFileW(mask.c_str(), &data));
    if (!search.IsOpen()) return entries;
    do {
        const std::u16string_view name(data.cFileName);
        if (name == u"." || name == u"..") continue;
        TEntry entry{std::u16string(name), data.dwFileAttributes,
                     (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow, false};
        // Link status is looked up only for entries that report as folders; a link to a file is
        // treated like a file by the callers.
        if (entry.IsFolder()) entry.LinkedFolder = platform::IsSymbolicLink(folder + entry.Name);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search.Get(), &data));
    return entries;
}

// Takes the text from the last dot on, dot included: "a.tar.gz" gives ".gz". A name without a dot
// gives an empty text, so an empty extension in ListFiles matches just such names.
std::u16string ExtensionOf(std::u16string_view name) {
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(dot));
}

int64_t FolderSizeBelow(const std::u16string& folder, int64_t cluster, int depth) {
    if (depth > kMaxTreeDepth) return 0;
    int64_t total = 0;
    for (const TEntry& e : ListFolder(folder)) {
        if (e.IsHidden() || e.LinkedFolder) continue;
        if (e.IsFolder()) {
            total += FolderSizeBelow(folder + e.Name + u"/", cluster, depth + 1);
        } else {
            // The cap leaves room for adding cluster - 1 below without overflowing the signed
            // type.
            const auto size = static_cast<int64_t>(std::min<uint64_t>(e.Size, INT64_MAX / 2));
            // Rounds up to whole clusters: with clusters of 4096, 5000 bytes give 9095 / 4096 = 2
            // clusters, thus 8192, and an empty file gives 0. The cluster must be above 0;
            // FolderSize passes 1 when the real one is unknown, which yields plain byte sizes.
            total += (size + cluster - 1) / cluster * cluster;
        }
    }
    return total;
}

// Returns true when a sub-folder or a matching file was found below folder.
bool ListFilesBelow(const std::u16string& folder, std::u16string_view extension, TStrings& list, int32_t flags,
                    int depth) {
    if (depth > kMaxTreeDepth) return false;
    const bool anyExtension = extension == u".*";
    bool found = false;
    for (const TEntry& e : ListFolder(folder)) {
        if (e.IsHidden() && !(flags & kListHidden)) continue;
        if (e.IsFolder()) {
            if (e.LinkedFolder) continue;
            // Any real sub-folder counts as content, even an empty one. If "a/" holds nothing but
            // an empty "b/", kListEmptyFolders therefore lists "a/b/" but not "a/".
            found = true;
            const std::u16string sub = folder + e.Name + u"/";
            if (!ListFilesBelow(sub, extension, list, flags, depth + 1) && (flags & kListEmptyFolders)) list.AddW(sub);
        } else if (anyExtension || SameIgnoringAsciiCase(ExtensionOf(e.Name), extension)) {
            found = true;
            list.AddW(folder + e.Name);
        }
    }
    return found;
}

// Works depth first: contents go before the folder itself, because RemoveDirectoryW removes only
// empty folders. That same rule keeps a folder whose hidden entries were skipped, and with it all
// its parents.
void DeleteTreeBelow(const std::u16string& folder, bool toRecycleBin, int depth) {
    if (depth > kMaxTreeDepth) return;
    for (const TEntry& e : ListFolder(folder)) {
        if (e.IsHidden()) continue;
        const std::u16string path = folder + e.Name;
        if (e.IsFolder() && !e.LinkedFolder) {
            DeleteTreeBelow(path + u"/", toRecycleBin, depth + 1);
        } else if (e.LinkedFolder || !toRecycleBin) {
            // A link to a folder is removed as a file, without entering its target, and does not
            // go to the trash even when toRecycleBin is set.
            DeleteFileW(path.c_str());
        } else {
            DeleteToRecycleBin(path);
        }
    }
    const std::u16string self = RemoveBackslash(folder);
    RemoveDirectoryW(self.c_str());
}

// Relative paths of every entry below folder that is not hidden, folders
// before their contents.
void ListTree(const std::u16string& folder, const std::u16string& relative,
              std::vector<std::pair<std::u16string, bool>>& out, int depth) {
    if (depth > kMaxTreeDepth) return;
    for (const TEntry& e : ListFolder(folder + relative)) {
        if (e.IsHidden() || e.LinkedFolder) continue;
        const std::u16string path = relative + e.Name;
        // The parent is recorded before its contents. CopyFolderTree relies on this order to
        // create folders going forwards and to remove them going backwards.
        out.emplace_back(path, e.IsFolder());
        if (e.IsFolder()) ListTree(folder, path + u"/", out, depth + 1);
    }
}

}  // namespace

// The steps build on each other: the folder and drive come from ProgramFile, and Portable needs
// both the folder and OnRemovableDrive. The reset comes last, so that no folder cached under the
// previous values survives.
void InitProgramLocation(std::u16string_view programFile) {
    ProgramFile = programFile.empty() ? platform::ExecutablePath() : std::u16string(programFile);
    const size_t slash = ProgramFile.rfind(u'/');
    ProgramFolder = slash == std::u16string::npos ? std::u16string() : ProgramFile.substr(0, slash + 1);
    ProgramDrive = platform::MountPointOf(ProgramFile);
    OnRemovableDrive = !ProgramFile.empty() && IsRemovableDrive(ProgramFile);
    // Removable media alone are enough for portable mode. Otherwise the ini file beside the
    // program decides, and it is not even looked for when the program lies in an installation
    // folder.
    Portable = OnRemovableDrive || (!ProgramFolder.empty() && !platform::IsInProgramFilesFolder(ProgramFolder) &&
                                    IsFileThere(ProgramFolder + u"Vellumix.ini"));
    ResetDataFolders();
}

void ResetDataFolders() {
    for (std::u16string& folder : DataFolderCache()) folder.clear();
    ForgetTempFolder();
}

std::u16string GetSpecialFolder(int32_t csidl) {
    std::u16string path;
    if (platform::SpecialFolderPath(csidl | CSIDL_FLAG_CREATE, path) != S_OK) return {};
    return path;
}

std::u16string GetDataFolder(int32_t kind) {
    if (kind < 0 || kind > kSpellingFolder) return {};
    // Must run before the cache is read, since a first initialisation clears the cache.
    EnsureProgramLocation();
    // The reference stays valid through the nested GetDataFolder calls below, because the array
    // never moves and those calls fill other slots.
    std::u16string& cached = DataFolderCache()[static_cast<size_t>(kind)];
    if (!cached.empty()) return cached;
    const auto documentsFolder = [] {
        const std::u16string documents = GetSpecialFolder(CSIDL_PERSONAL);
        return documents.empty() ? std::u16string() : AddBackslash(documents) + std::u16string(kProgramName) + u"/";
    };
    std::u16string folder;
    switch (kind) {
        case kCommonDataFolder:
        case kUserDataFolder:
            if (Portable) {
                folder = ProgramFolder;
                break;
            }
            // The program's own folders are made private (mode 0700).
            folder = kind == kCommonDataFolder ? platform::ProgramDataFolder() : platform::ProgramConfigFolder();
            folder = FolderExists(folder) ? AddBackslash(folder) : documentsFolder();
            break;
        case kHiddenDataFolder: folder = GetDataFolder(kCommonDataFolder) + u"Hidden/"; break;
        case kPublicDataFolder: folder = GetDataFolder(kCommonDataFolder) + u"Public/"; break;
        case kHomeFolder:
            if (Portable)
                folder = ProgramFolder;
            else if (!HomeFolderSetting.empty() && FolderExists(HomeFolderSetting))
                folder = AddBackslash(HomeFolderSetting);
            else
                folder = documentsFolder();
            break;
        case kSpellingFolder: folder = GetDataFolder(kHomeFolder) + u"Spellcheck/"; break;
    }
    // A failure is not cached, so the next call tries again. The root is refused as a data folder.
    if (folder.empty() || folder == u"/" || !CreateFolderPath(folder)) return {};
    cached = folder;
    return cached;
}

std::u16string SystemFolderFile(std::u16string_view name) { return GetDataFolder(kHomeFolder) + std::u16string(name); }

std::u16string ProgramDictionaryFolder() {
    EnsureProgramLocation();
    if (ProgramFolder.empty()) return {};
    const std::u16string beside = ProgramFolder + u"Spellcheck/";
    if (FolderExists(beside)) return beside;
    // Guards the subtraction below, which would wrap around for the folder "/".
    if (ProgramFolder.size() < 2) return {};
    // Starts before the final '/' to find the one in front of the last folder name:
    // "/opt/x/tests/" is cut to "/opt/x/", and "/opt/x/Spellcheck/" is tried.
    const size_t slash = ProgramFolder.rfind(u'/', ProgramFolder.size() - 2);
    if (slash == std::u16string::npos) return {};
    const std::u16string above = ProgramFolder.substr(0, slash + 1) + u"Spellcheck/";
    return FolderExists(above) ? above : std::u16string();
}

// The home folder is tested first, so a file there gets "%" even if it also lies on the removable
// drive. Its final '/' is dropped with it: with the home folder "/d/Vellumix/",
// "/d/Vellumix/a.txt" becomes "%a.txt". Asking for the home folder also makes sure that the
// program's location is set.
std::u16string AbbreviatePath(std::u16string_view path) {
    const std::u16string home = GetDataFolder(kHomeFolder);
    if (!home.empty() && path.starts_with(home)) return u"%" + std::u16string(path.substr(home.size()));
    // ProgramDrive has no final '/', so the character after it must be one; otherwise
    // "/media/user/STICK2/a" would pass as a path on "/media/user/STICK". The '/' stays in the
    // stored text: "/media/user/STICK/a" becomes "%%/a".
    if (OnRemovableDrive && AllowDriveAbbreviation && !ProgramDrive.empty() && ProgramDrive != u"/" &&
        path.starts_with(ProgramDrive) && path.size() > ProgramDrive.size() && path[ProgramDrive.size()] == u'/')
        return u"%%" + std::u16string(path.substr(ProgramDrive.size()));
    return std::u16string(path);
}

std::u16string ExpandPath(std::u16string_view stored) {
    // The longer prefix has to be tested first, because "%%" also starts with "%".
    if (stored.starts_with(u"%%")) {
        EnsureProgramLocation();
        return ProgramDrive + std::u16string(stored.substr(2));
    }
    if (stored.starts_with(u"%")) return SystemFolderFile(stored.substr(1));
    return std::u16string(stored);
}

// With the program on "/media/user/STICK", a missing "/media/user/OLD/a.txt" becomes
// "/media/user/STICK/a.txt", provided that this exists. In every other case the path is left as it
// was, so a caller may pass any path.
void PortableDriveFix(std::u16string& path) {
    EnsureProgramLocation();
    if (!Portable || ProgramDrive.empty() || ProgramDrive == u"/") return;
    // Removable media are mounted side by side ("/media/user/LABEL"): a
    // path beside the program's drive names the same place on another one.
    const size_t slash = ProgramDrive.rfind(u'/');
    const std::u16string mountParent = ProgramDrive.substr(0, slash + 1);
    if (!path.starts_with(mountParent)) return;
    const size_t end = path.find(u'/', mountParent.size());
    if (end == std::u16string::npos || end == mountParent.size()) return;
    if (std::u16string_view(path).substr(0, end) == ProgramDrive || IsThere(path)) return;
    const std::u16string moved = ProgramDrive + path.substr(end);
    if (IsThere(moved)) path = moved;
}

bool EndsWithBackslash(std::u16string_view path) { return !path.empty() && path.back() == u'/'; }

// An empty path stays empty; adding the '/' would turn "no folder" into the root.
std::u16string AddBackslash(std::u16string_view path) {
    if (path.empty() || EndsWithBackslash(path)) return std::u16string(path);
    return std::u16string(path) + u"/";
}

std::u16string RemoveBackslash(std::u16string_view path) {
    if (path.size() > 1 && EndsWithBackslash(path)) path.remove_suffix(1);
    return std::u16string(path);
}

std::u16string MakeSearchMask(std::u16string_view folder, std::u16string_view extension) {
    return AddBackslash(folder) + u"*" + std::u16string(extension);
}

void SplitPath(std::u16string_view folder, TStrings& list) {
    list.Clear();
    for (size_t pos = 0; pos < folder.size();) {
        // Without a further '/' the part runs to the end of the text. Parts of length zero are
        // skipped, so "/a//b/" gives "a" and "b".
        const size_t end = std::min(folder.find(u'/', pos), folder.size());
        if (end > pos) list.AddW(folder.substr(pos, end - pos));
        pos = end + 1;
    }
}

bool FolderExists(std::u16string_view path) {
    if (path.empty() || path.front() != u'/') return false;
    const std::u16string name(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolderPath(std::u16string_view path) {
    const std::u16string full = RemoveBackslash(path);
    if (full.empty()) return false;
    // Starts at 1 to pass the leading '/', then creates each prefix in turn: for "/a/b" first
    // "/a", then "/a/b".
    for (size_t i = 1; i <= full.size(); ++i) {
        if (i != full.size() && full[i] != u'/') continue;
        const std::u16string part = full.substr(0, i);
        // A parent that exists or that the user may not write to does not stop the loop, as a
        // folder further down may still be allowed. The attribute check at the end gives the real
        // answer, and also rejects a file that bears the folder's name.
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
            GetLastError() != ERROR_ACCESS_DENIED)
            return false;
    }
    const DWORD attributes = GetFileAttributesW(full.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolderEmpty(std::u16string_view folder) {
    for (const TEntry& e : ListFolder(AddBackslash(folder)))
        if (!e.IsHidden()) return false;
    return true;
}

int32_t ClusterSize(std::u16string_view folder) {
    const std::u16string name(folder);
    DWORD sectorsPerCluster = 0, bytesPerSector = 0;
    if (!GetDiskFreeSpaceW(name.c_str(), &sectorsPerCluster, &bytesPerSector, nullptr, nullptr)) return 0;
    // Multiplied in 64 bits, for instance 8 sectors of 512 bytes to 4096; a product that does not
    // fit the result type is reported as unknown.
    const uint64_t size = uint64_t(sectorsPerCluster) * bytesPerSector;
    return size > INT32_MAX ? 0 : static_cast<int32_t>(size);
}

int64_t FolderSize(std::u16string_view folder) {
    const int32_t cluster = ClusterSize(folder);
    return FolderSizeBelow(AddBackslash(folder), cluster > 0 ? cluster : 1, 0);
}

// Adds to the list without clearing it, unlike SplitPath, so several folders or extensions can be
// gathered in one list.
void ListFiles(std::u16string_view folder, std::u16string_view extension, TStrings& list, int32_t flags) {
    list.BeginUpdate();
    ListFilesBelow(AddBackslash(folder), extension, list, flags, 0);
    list.EndUpdate();
}

void RemoveEmptySubfolders(std::u16string_view folder) {
    const std::u16string base = AddBackslash(folder);
    for (const TEntry& e : ListFolder(base)) {
        if (!e.IsFolder() || e.LinkedFolder) continue;
        const std::u16string sub = base + e.Name;
        // IsFolderEmpty ignores hidden entries, but RemoveDirectoryW does not: a sub-folder with
        // only hidden entries passes the test and still stays.
        if (IsFolderEmpty(sub)) RemoveDirectoryW(sub.c_str());
    }
}

void DeleteFolderTree(std::u16string_view folder, bool toRecycleBin) {
    // An empty name must not get further, and a folder that is itself a symbolic link is left
    // alone together with its target.
    if (folder.empty() || platform::IsSymbolicLink(folder)) return;
    DeleteTreeBelow(AddBackslash(folder), toRecycleBin, 0);
}

bool DeleteToRecycleBin(std::u16string_view file) {
    const std::u16string name(file);
    if (Portable || (GeneralOptions.FlagsDOff & kFlagsDOffNoRecycleBin)) return DeleteFileW(name.c_str());
    std::u16string list = name;
    // This adds one zero; c_str() supplies the other.
    list.push_back(0);  // the list ends with a second zero
    SHFILEOPSTRUCTW operation;
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    return SHFileOperationW(&operation) == 0;
}

// The result is that of the deletion alone: a file that cannot be opened or written in full is
// still deleted.
bool WipeAndDeleteFile(std::u16string_view file) {
    const std::u16string name(file);
    if (!platform::IsSymbolicLink(name)) {
        const platform::TFileHandle handle(
                CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        LARGE_INTEGER size{};
        if (handle.IsOpen() && GetFileSizeEx(handle.Get(), &size)) {
            const std::vector<uint8_t> zeros(65536, 0);
            // Writes at most 65536 bytes at a time, so 150000 bytes take 65536, 65536 and 18928.
            // It counts what was really written, and a write of 0 bytes ends the loop, which would
            // otherwise not finish.
            for (int64_t left = size.QuadPart; left > 0;) {
                const auto chunk = static_cast<DWORD>(std::min<int64_t>(left, int64_t(zeros.size())));
                DWORD written = 0;
                if (!WriteFile(handle.Get(), zeros.data(), chunk, &written, nullptr) || written == 0) break;
                left -= written;
            }
            // Best effort: the file is deleted next whether or not the zeros reached the disk.
            static_cast<void>(FlushFileBuffers(handle.Get()));
        }
    }
    return DeleteFileW(name.c_str());
}

bool CopyFolderTree(std::u16string_view source, std::u16string_view target, bool overwrite, bool move) {
    const std::u16string from = AddBackslash(source), to = AddBackslash(target);
    if (from.empty() || to.empty()) return true;
    const std::u16string canonicalFrom = platform::CanonicalPath(from), canonicalTo = platform::CanonicalPath(to);
    // Without this check a move onto the same folder under another spelling, with overwrite set,
    // would copy files onto themselves and then delete them.
    if (!canonicalFrom.empty() && canonicalFrom == canonicalTo) return true;  // copying a tree onto itself

    std::vector<std::pair<std::u16string, bool>> entries;
    // The listing comes before the target is created, so a new target inside the source is not
    // among the entries.
    ListTree(from, {}, entries, 0);
    CreateFolderPath(to);
    // A move deletes only the files it copied: one skipped because the
    // target kept its own stays where it was, and so does its folder.
    std::vector<bool> copied(entries.size(), false);
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [relative, isFolder] = entries[i];
        const std::u16string src = from + relative, dst = to + relative;
        if (isFolder) {
            // A folder that is already there is fine; one that cannot be made
            // fails the copy of the first file inside it, which asks the user.
            static_cast<void>(CreateDirectoryW(dst.c_str(), nullptr));
            continue;
        }
        if (!overwrite && IsThere(dst)) continue;
        while (!CopyFileW(src.c_str(), dst.c_str(), FALSE)) {
            // Any answer but cancel tries the same file again. Cancelling leaves the files copied
            // so far in the target, and since deletion starts only after the whole copy, a
            // cancelled move has removed nothing from the source.
            if (FileErrorMsg(dst, 0) == kResultCancel) return false;
        }
        copied[i] = true;
    }
    if (move) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::u16string path = from + entries[i].first;
            if (copied[i]) DeleteFileW(path.c_str());
        }
        // Folders go only when empty.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            const std::u16string path = from + it->first;
            if (it->second) RemoveDirectoryW(path.c_str());
        }
    }
    return true;
}

}  // namespace vlx
