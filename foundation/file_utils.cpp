/*
 * Gathers the program's work with files and folders: sizes, times, content comparison, display
 * forms of paths, temporary names and drive kinds. Temporary names build on GetTempFolder, which
 * keeps its folder in a locked shared state, and on a counter in the same state that makes
 * successive names differ. Most failures come back as plain values such as 0, false or an empty
 * path, so callers have to test for these. Paths use "/" as separator, and folder paths handed out
 * for appending a name end with it.
 */
#include "foundation/file_utils.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "foundation/exception.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/number_format.h"
#include "foundation/settings.h"
#include "foundation/single_instance.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/file_system.h"
#include "platform/kernel/files.h"
#include "platform/kernel/folders.h"
#include "platform/kernel/native_path.h"
#include "platform/kernel/unique_handle.h"
#include "platform/shell/special_folders.h"
#include "platform/shell/trash.h"

namespace vlx {

namespace {

// RemoveTempLeftovers deletes whatever starts with this prefix. TempFileName spells the same
// prefix out in its format, so the two have to change together.
constexpr std::u16string_view kTempPrefix = u"~Vlm";
constexpr int64_t kSecondsPerDay = 86400;
constexpr double kMSecsPerDay = 86400000.0;
// Days from 1 January of year 1 (day 1) to 30 December 1899 (day 0 of a
// date-time).
constexpr int64_t kDateDelta = 693594;

std::vector<std::u16string>& DirectoryStack() {
    static std::vector<std::u16string> stack;
    return stack;
}

// Opens a file or folder for queries only: such an open takes part in no
// sharing, so it works while others hold the file.
HANDLE OpenForQuery(std::u16string_view fileName, DWORD share) {
    const std::u16string name(fileName);
    // Access 0 asks for attributes only, and FILE_FLAG_BACKUP_SEMANTICS is what lets the call open
    // a folder.
    return CreateFileW(name.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A file time as a local date-time through the DOS date and time format.
bool FileTimeToLocalDateTime(const FILETIME& fileTime, TDateTime& result) {
    FILETIME local, rounded;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&fileTime, &local)) return false;
    WORD dosDate = 0, dosTime = 0;
    // DOS times count in steps of two seconds, so the result has an even second. A date the DOS
    // format cannot hold keeps its unrounded time.
    if (FileTimeToDosDateTime(&local, &dosDate, &dosTime) && DosDateTimeToFileTime(dosDate, dosTime, &rounded))
        local = rounded;
    if (!FileTimeToSystemTime(&local, &st)) return false;
    result = SystemTimeToDateTime(st);
    return true;
}

// A file that cannot be opened or read for its times yields the current time, so the result does
// not tell whether the file exists.
TDateTime FileTimeOf(std::u16string_view fileName, bool creation) {
    const HANDLE file = OpenForQuery(fileName, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (file == INVALID_HANDLE_VALUE) return Now();
    FILETIME created, written;
    const bool ok = GetFileTime(file, &created, nullptr, &written);
    CloseHandle(file);
    TDateTime result = 0;
    if (!ok || !FileTimeToLocalDateTime(creation ? created : written, result)) return Now();
    return result;
}

bool Exists(const std::u16string& path) {
    // The second test finds a symbolic link whose target is gone: its name is taken although no
    // attributes can be read through it.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES || platform::IsSymbolicLink(path);
}

// Lock guards all the other fields. It is not recursive, and GetTempFolder holds it while
// ComputeTempFolder runs, so nothing called from there may come back to GetTempFolder or
// NextTempCounter.
struct TTempState {
    std::mutex Lock;
    std::u16string Folder;
    uint32_t Counter = 0;
    bool CounterSet = false;
};

TTempState& TempState() {
    static TTempState* state = new TTempState;  // outlives static destructors
    return *state;
}

int32_t NextTempCounter() {
    TTempState& state = TempState();
    std::lock_guard guard(state.Lock);
    if (!state.CounterSet) {
        // The random start, drawn once per run, makes it unlikely that two running instances try
        // the same names.
        state.Counter = static_cast<uint32_t>(platform::RandomBits() & 0xFFFFFF);
        state.CounterSet = true;
    }
    // The mask keeps the number non-negative as an int32_t; after 0x7FFFFFFF it starts again at 0.
    return static_cast<int32_t>(state.Counter++ & 0x7FFFFFFF);
}

// Chooses the folder: "Temp" in the user data folder for a portable program, else the private
// temporary folder. If that one does not exist after the attempt to create it, the personal folder
// takes its place. Empty means that none was found.
std::u16string ComputeTempFolder() {
    std::u16string folder;
    if (Portable) {
        folder = GetDataFolder(kUserDataFolder) + u"Temp";
        // A folder that cannot be made shows when the first file in it is created.
        static_cast<void>(platform::CreatePrivateFolder(folder));
    } else {
        folder = ResolveShellPath(platform::PrivateTempFolder());
        if (!folder.empty()) CreateFolderPath(folder);
    }
    if (folder.empty() || !FolderExists(folder)) folder = GetSpecialFolder(CSIDL_PERSONAL);
    return folder.empty() ? folder : AddBackslash(folder);
}

std::mutex& RemovableCacheLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Answers of IsRemovableDrive by mount point. Like its lock, the map is never destroyed, so it can
// still be used while static objects are being destroyed.
std::map<std::u16string, bool>& RemovableCache() {
    static auto* cache = new std::map<std::u16string, bool>;
    return *cache;
}

}  // namespace

std::u16string CurrentDir() {
    const std::u16string dir = platform::CurrentDirectory();
    return dir.empty() ? dir : AddBackslash(dir);
}

void PushCurrentDir() { DirectoryStack().push_back(CurrentDir()); }

// Each call undoes one PushCurrentDir. The entry is dropped even when the folder can no longer be
// entered, which keeps later pairs matched; an empty stack is ignored.
void PopCurrentDir() {
    auto& stack = DirectoryStack();
    if (stack.empty()) return;
    SetCurrentDirectoryW(stack.back().c_str());
    stack.pop_back();
}

// 0 stands both for an empty file and for one that cannot be opened or measured.
int64_t GetFileSizeByName(std::u16string_view fileName) {
    const std::u16string name(fileName);
    const HANDLE file = CreateFileW(name.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER size{};
    const bool ok = GetFileSizeEx(file, &size);
    CloseHandle(file);
    return ok ? size.QuadPart : 0;
}

bool FilesHaveSameContent(std::u16string_view fileName1, std::u16string_view fileName2) {
    const std::u16string name1(fileName1), name2(fileName2);
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const platform::TFileHandle fileA(
            CreateFileW(name1.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!fileA.IsOpen()) return false;
    const platform::TFileHandle fileB(
            CreateFileW(name2.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!fileB.IsOpen()) return false;
    const HANDLE a = fileA.Get();
    const HANDLE b = fileB.Get();
    LARGE_INTEGER sizeA{}, sizeB{};
    // Different sizes settle the answer without reading any content; a size that cannot be read
    // counts as different.
    bool same = GetFileSizeEx(a, &sizeA) && GetFileSizeEx(b, &sizeB) && sizeA.QuadPart == sizeB.QuadPart;
    // Compared block by block, so that large files need no large memory.
    std::vector<uint8_t> blockA(65536), blockB(65536);
    while (same) {
        DWORD gotA = 0, gotB = 0;
        if (!ReadFile(a, blockA.data(), static_cast<DWORD>(blockA.size()), &gotA, nullptr) ||
            !ReadFile(b, blockB.data(), static_cast<DWORD>(blockB.size()), &gotB, nullptr) || gotA != gotB) {
            same = false;
            break;
        }
        // Both reads returned the same count, so 0 means that both files ended together. Two empty
        // files arrive here at once and count as equal.
        if (gotA == 0) break;
        same = std::equal(blockA.begin(), blockA.begin() + gotA, blockB.begin());
    }
    return same;
}

// Picks the unit by size: below 65535 plain bytes, below 16777215 whole megabytes if the size is
// an exact multiple and rounded kilobytes otherwise, above that megabytes with two decimals. So
// 2097152 shows 2 MB and 100000 shows 98 KB. A negative size counts as 0.
std::u16string FormatFileSize(int64_t size) {
    const uint64_t n = size < 0 ? 0 : static_cast<uint64_t>(size);
    std::string number;
    TText unit = TText::SizeInBytes;
    if (n < 65535) {
        number = FormatThousands(n);
    } else if (n < 16777215) {
        const uint64_t mebibytes = n / 1048576;
        if (mebibytes * 1048576 == n) {
            number = FormatThousands(mebibytes);
            unit = TText::SizeInMB;
        } else {
            number = FormatThousands((n + 512) / 1024);
            unit = TText::SizeInKB;
        }
    } else {
        // Rounds to hundredths of a megabyte: 20000000 gives 1907, shown as 19.07. The 128-bit
        // product keeps size * 100 from overflowing, and a single digit of cents gets a leading
        // zero below.
        const auto hundredths = static_cast<uint64_t>((static_cast<unsigned __int128>(n) * 100 + 524288) / 1048576);
        const std::string cents = std::to_string(hundredths % 100);
        number = FormatThousands(hundredths / 100) + LocalizeDecimalPoint(".") + (cents.size() < 2 ? "0" : "") + cents;
        unit = TText::SizeInMB;
    }
    return Utf8ToUtf16(Format(Txt(unit), {number}));
}

std::u16string FileSizeText(std::u16string_view fileName) { return FormatFileSize(GetFileSizeByName(fileName)); }

std::u16string FolderSizeText(std::u16string_view folder) { return FormatFileSize(FolderSize(folder)); }

TDateTime FileCreatedTime(std::u16string_view fileName) { return FileTimeOf(fileName, true); }

TDateTime FileModifiedTime(std::u16string_view fileName) { return FileTimeOf(fileName, false); }

int64_t DateTimeToSeconds(TDateTime dateTime) {
    // The whole days are cut toward zero and the fraction counts forward also before the origin:
    // -1.25 is day -1 plus 6 hours, not minus 6. Milliseconds are rounded to the nearest before
    // the division drops the part below a second, so a time stored slightly under a full second
    // does not lose it.
    const double days = dateTime < 0 ? -static_cast<double>(static_cast<int64_t>(-dateTime))
                                     : static_cast<double>(static_cast<int64_t>(dateTime));
    const double fraction = dateTime - days;
    const auto milliseconds = static_cast<int64_t>(std::abs(fraction) * kMSecsPerDay + 0.5);
    return (static_cast<int64_t>(days) + kDateDelta) * kSecondsPerDay + milliseconds / 1000;
}

// CREATE_ALWAYS empties an existing file before the first write, so a failure can leave it empty
// or partly written.
bool WriteTextFile(std::u16string_view fileName, std::string_view text) {
    const std::u16string name(fileName);
    platform::TFileHandle file(
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        // WriteFile takes a 32-bit count, so long text goes out in pieces of at most 1 GiB; a
        // short write ends the loop as a failure.
        const auto chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, size_t(1) << 30));
        DWORD written = 0;
        ok = WriteFile(file.Get(), text.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    // The file is closed first even after a failed write, and an error that shows only on closing
    // makes the result false.
    return file.Close() && ok;
}

bool RewindFile(HANDLE file) { return SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER; }

// A path that cannot be resolved comes back unchanged. The separator at the end is restored
// because callers recognise folders by it.
std::u16string ResolveShellPath(std::u16string_view path) {
    std::u16string resolved = platform::CanonicalPath(path);
    if (resolved.empty()) return std::u16string(path);
    if (EndsWithBackslash(path)) resolved = AddBackslash(resolved);
    return resolved;
}

// Characters are dropped, not replaced: "a:b" becomes "ab", and text made only of such characters
// becomes empty.
std::u16string StripInvalidFileNameChars(std::u16string_view text) {
    std::u16string out;
    for (const char16_t c : text)
        if (std::u16string_view(u"\"*/:<>?\\|").find(c) == std::u16string_view::npos) out += c;
    return out;
}

// A single "&" in a caption marks the access key, so it is doubled: "A&B" becomes "A&&B". A lone
// "-" gets a space so that it is not taken for a menu separator.
std::u16string EscapeCaption(std::u16string_view text) {
    if (text == u"-") return u"- ";
    std::u16string out;
    for (const char16_t c : text) {
        out += c;
        if (c == u'&') out += u'&';
    }
    return out;
}

// Shortens in stages and stops as soon as the text fits: the file name alone where the settings
// allow it, then whole folders replaced by "...", then characters from the middle of the last
// part. The result can still be wider than maxWidth, because the head and about ten characters of
// the last part are kept.
void AbbreviatePath(std::u16string_view path, const TTextWidthFunc& textWidth, int32_t maxWidth, std::u16string& text,
                    bool keepPath) {
    const std::u16string full(path);
    const DWORD attributes = GetFileAttributesW(full.c_str());
    const bool isFolder = EndsWithBackslash(full) ||
                          (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    text = full;
    if (!keepPath && !ShowFullPathsInMenus() && !isFolder) {
        const size_t slash = full.rfind(u'/');
        if (slash != std::u16string::npos) text = full.substr(slash + 1);
    }
    if (textWidth(text) <= maxWidth) return;

    // The head: everything up to and including the first run of separators.
    size_t headEnd = text.find(u'/');
    if (headEnd == std::u16string::npos)
        headEnd = 0;
    else
        while (headEnd < text.size() && text[headEnd] == u'/') ++headEnd;
    const std::u16string head = text.substr(0, headEnd);
    const int32_t room = maxWidth - textWidth(head);
    std::vector<std::u16string> parts;
    // The <= lets a trailing separator produce an empty last part, which makes joined write the
    // separator again. It also guarantees at least one part, which parts.back() below relies on.
    for (size_t pos = headEnd; pos <= text.size();) {
        const size_t end = std::min(text.find(u'/', pos), text.size());
        parts.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    const auto joined = [&parts](ptrdiff_t ellipsisAt) {
        std::u16string s;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (static_cast<ptrdiff_t>(i) == ellipsisAt) s += u".../";
            s += parts[i];
            if (i + 1 < parts.size()) s += u'/';
        }
        return s;
    };
    ptrdiff_t removedAt = -1;
    while (parts.size() > 1 && textWidth(joined(removedAt)) > room) {
        // Index 1 goes first, so the first folder and the last part survive longest:
        // "/home/work/docs/a.txt" becomes "/home/.../docs/a.txt", "/home/.../a.txt" and finally
        // "/.../a.txt".
        removedAt = parts.size() > 2 ? 1 : 0;
        parts.erase(parts.begin() + removedAt);
    }
    // Then characters from the middle of the last part, keeping room for
    // the "..." that will stand there.
    std::u16string& last = parts.back();
    bool cut = false;
    const auto withEllipsis = [&]() {
        // The dots are inserted only for measuring and taken out again; otherwise the next erase
        // in the middle would remove the dots instead of text.
        std::u16string saved = last;
        if (cut) last.insert(last.size() / 2, u"...");
        const std::u16string s = joined(removedAt);
        last = saved;
        return s;
    };
    while (last.size() > 10 && textWidth(withEllipsis()) > room) {
        last.erase(last.size() / 2, 1);
        cut = true;
    }
    if (cut) last.insert(last.size() / 2, u"...");
    text = head + joined(removedAt);
}

std::u16string GetTempFolder() {
    TTempState& state = TempState();
    std::lock_guard guard(state.Lock);
    // The cached folder is checked on each call, so one deleted during the run is made or chosen
    // anew.
    if (state.Folder.empty() || !FolderExists(state.Folder)) state.Folder = ComputeTempFolder();
    return state.Folder;
}

// The next GetTempFolder chooses the folder afresh, so a changed Portable takes effect.
void ForgetTempFolder() {
    TTempState& state = TempState();
    std::lock_guard guard(state.Lock);
    state.Folder.clear();
}

// A name already present in the folder counts as usable. Any other is tried out by creating the
// file and deleting it again, which lets the file system judge length and characters.
bool IsUsableTempName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u".." || name.find(u'/') != std::u16string_view::npos) return false;
    const std::u16string folder = GetTempFolder();
    if (folder.empty()) return false;
    const std::u16string path = folder + std::u16string(name);
    if (Exists(path)) return true;
    if (!platform::CreatePrivateFile(path)) return false;
    DeleteFileW(path.c_str());
    return true;
}

// The format takes the counter first and the extension second. The name is only found free, not
// reserved; CreateTempFileOfKind adds the creation. An empty result means no folder, an unsuitable
// format or extension, or no free name in 100000 attempts.
std::u16string UniqueTempName(std::u16string_view format, std::u16string_view extension) {
    const std::u16string folder = GetTempFolder();
    if (folder.empty() || extension.find(u'/') != std::u16string_view::npos) return {};
    try {
        for (int attempt = 0; attempt < 100000; ++attempt) {
            const std::u16string name = FormatW(format, {NextTempCounter(), extension});
            if (name.empty() || name.find(u'/') != std::u16string::npos) return {};
            const std::u16string path = folder + name;
            if (!Exists(path)) return path;
        }
    } catch (const Exception&) {
        // A format that does not fit its arguments gives no name.
    }
    return {};
}

std::u16string TempFileName(std::u16string_view extension) { return UniqueTempName(u"~Vlm%d%s", extension); }

// Without the "~" these names do not match kTempPrefix, so RemoveTempLeftovers leaves such files
// alone.
std::u16string PlainTempFileName(std::u16string_view extension) { return UniqueTempName(u"Vlm%d%s", extension); }

std::u16string TempFileNameOfKind(int32_t kind) {
    static constexpr std::u16string_view kExtensions[] = {u".tmp", u".vsc", u".rtf", u".bmp"};
    // An unknown kind is treated as 0, which also keeps the index inside the table.
    if (kind < 0 || kind > 3) kind = 0;
    return TempFileName(kExtensions[kind]);
}

std::u16string CreateTempFileOfKind(int32_t kind) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string path = TempFileNameOfKind(kind);
        if (path.empty()) return {};
        if (platform::CreatePrivateFile(path)) return path;
        // Another process can take the name between the check and the creation, and only then is a
        // new name worth trying.
        if (GetLastError() != ERROR_FILE_EXISTS) return {};
    }
    return {};
}

std::u16string CreateTempFolder() {
    const std::u16string folder = GetTempFolder();
    if (folder.empty()) return {};
    for (int32_t n = 0; n < 100000; ++n) {
        // Numbers are tried from 0 up, and the creation itself is the test, so two processes
        // cannot both obtain the same folder.
        const std::u16string path = folder + std::u16string(kTempPrefix) + IntToStrW(n);
        if (platform::CreatePrivateFolder(path)) return path + u"/";
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

void RemoveTempLeftovers(std::u16string_view folder) {
    const std::u16string base = AddBackslash(folder);
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    const std::u16string mask = base + u"*";
    if (const platform::TFindHandle search(FindFirstFileW(mask.c_str(), &data)); search.IsOpen()) {
        do {
            const std::u16string_view name(data.cFileName);
            if (name.starts_with(kTempPrefix)) names.emplace_back(name);
        } while (FindNextFileW(search.Get(), &data));
    }
    // Deletion waits until the search is closed, so the listing does not change while it is being
    // read.
    for (const std::u16string& name : names) platform::DeleteTree(base + name);
    // This file lacks the prefix and therefore has to be deleted by name.
    const std::u16string setup = base + u"Vellumix Setup.exe";
    DeleteFileW(setup.c_str());
}

void CleanTempFolder() {
    // Another instance keeps its temporary files under the same prefix, and they may still be in
    // use.
    if (IsOtherInstanceRunning()) return;
    const std::u16string folder = GetTempFolder();
    if (!folder.empty()) RemoveTempLeftovers(folder);
}

UINT DriveTypeOf(std::u16string_view path) {
    const std::u16string root = platform::MountPointOf(path);
    // A path without a mount point is reported as DRIVE_NO_ROOT_DIR.
    return root.empty() ? DRIVE_NO_ROOT_DIR : GetDriveTypeW(root.c_str());
}

bool IsRemovableDrive(std::u16string_view path) {
    const std::u16string drive = platform::MountPointOf(path);
    if (drive.empty()) return false;
    {
        // The lock is released before the device is queried, so a slow drive does not hold up
        // other threads. Two threads may then query the same drive, and the later one simply
        // stores its answer again.
        std::lock_guard guard(RemovableCacheLock());
        const auto it = RemovableCache().find(drive);
        if (it != RemovableCache().end()) return it->second;
    }
    bool removable = false;
    const UINT type = GetDriveTypeW(drive.c_str());
    if (type == DRIVE_REMOVABLE) {
        removable = true;
    } else if (type == DRIVE_FIXED) {
        platform::TStorageDeviceInfo info;
        // External USB and IEEE 1394 disks report themselves as fixed, so the bus decides. A
        // failed query counts as not removable.
        removable = platform::QueryStorageDevice(drive, info) &&
                    (info.BusType == platform::TStorageBus::Usb || info.BusType == platform::TStorageBus::Ieee1394 ||
                     info.RemovableMedia);
    }
    std::lock_guard guard(RemovableCacheLock());
    // The answer is kept per mount point for the rest of the run.
    RemovableCache()[drive] = removable;
    return removable;
}

}  // namespace vlx
