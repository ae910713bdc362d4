/*
 * Makes dated backup copies of files and thins out the older ones in the same folder.
 * MakeBackupCopy runs in a fixed order: it lists the folder, removes what is too old, groups the
 * rest by document name through SortBackupList, trims each group, and only then builds the new
 * copy's path and copies or moves the file. The stamp in a file name is what marks it as a backup;
 * BackupStamp writes it, and SplitBackupStamp recognises it and takes it out again. A true result
 * means the caller may go on, even if no copy was made.
 */
#include "document/backups.h"

#include <algorithm>
#include <cstdint>

#include "document/document.h"
#include "foundation/config_manager.h"
#include "foundation/date_time.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"

namespace vlx {

namespace {

// Paths of copies must stay below this length; the base name is shortened
// until they do.
constexpr size_t kMaxBackupPath = 256;

// Only "/" separates folders here. The result is a view into path, so it is valid only as long as
// the caller's text.
std::u16string_view FileNamePart(std::u16string_view path) {
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Where the extension of a file name starts (its dot); the length when it
// has none.
size_t ExtensionStart(std::u16string_view name) {
    // The last dot counts: "a.tar.gz" gives 5, and ".profile" gives 0, which leaves an empty base
    // name. Pass a bare file name, as a dot in a folder name would count too.
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? name.size() : dot;
}

std::u16string WithExtension(std::u16string_view name, std::u16string_view extension) {
    return std::u16string(name.substr(0, ExtensionStart(name))) + std::u16string(extension);
}

int64_t ModifiedSeconds(std::u16string_view file) { return DateTimeToSeconds(FileModifiedTime(file)); }

// The base name shortened by one code unit before "...": "LongName.rtf"
// becomes "LongNam....rtf", then "LongNa....rtf". False when nothing is
// left to take away.
bool ShortenBaseName(std::u16string& base) {
    const size_t ext = ExtensionStart(base);
    // The dots of an earlier pass are stripped first, so they do not pile up. The first pass makes
    // the name two units longer (8 become 10 for "LongName"); only later passes shorten it, by one
    // unit each.
    std::u16string stem = base.substr(0, ext);
    while (!stem.empty() && stem.back() == u'.') stem.pop_back();
    if (stem.empty()) return false;
    stem.pop_back();
    base = stem + u"..." + base.substr(ext);
    return true;
}

// The copy failed: the error message with Retry and Cancel. True for Retry.
bool AskRetry(std::u16string_view target) {
    const std::string text = std::string(Txt(TText::ErrorCreatingBackup)) + "\r\r" + Utf16ToUtf8(target) + "\r\r" +
                             Txt(TText::BackupCopyHint);
    // Any answer other than Retry counts as Cancel.
    return ShowMsg(text, kMsgError, kButtonsRetryCancel) == kResultRetry;
}

// Trailing slashes go because the target path adds its own "/"; a lone "/" is kept.
std::u16string BackupFolder() {
    std::u16string folder =
            LoadSaveOptions.BackupFolder.empty() ? SystemFolderFile(u"Backup") : LoadSaveOptions.BackupFolder;
    while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
    return folder;
}

}  // namespace

// ---- stamps ----

bool IsBackupStamp(std::u16string_view text) {
    // A "0" in the pattern stands for any digit, and other characters stand for themselves. Only
    // the shape is tested: " 99-99-99 9999" passes as well.
    static constexpr char16_t kPattern[] = u" 00-00-00 0000";
    if (text.size() != size_t(kBackupStampLength)) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = kPattern[i] == u'0';
        if (digit ? !(text[i] >= u'0' && text[i] <= u'9') : text[i] != kPattern[i]) return false;
    }
    return true;
}

std::u16string BackupStamp(std::u16string_view source) {
    const SYSTEMTIME t = DateTimeToSystemTime(FileModifiedTime(source));
    // Each number is padded to two digits (2024 gives "24", May gives "05"), so the result has the
    // fixed length that SplitBackupStamp counts back from the extension.
    return Utf8ToUtf16(Format(" %.2d-%.2d-%.2d %.2d%.2d",
                              {int(t.wYear % 100), int(t.wMonth), int(t.wDay), int(t.wHour), int(t.wMinute)}));
}

std::u16string BackupFileName(std::u16string_view name, std::u16string_view source) {
    const size_t ext = ExtensionStart(name);
    return std::u16string(name.substr(0, ext)) + BackupStamp(source) + std::u16string(name.substr(ext));
}

// For "Report 24-05-17 0930.rtf" the extension starts at 20, so the stamp is looked for at 6 and
// name becomes "Report.rtf". Without a stamp, name is still set to the full file name.
void SplitBackupStamp(std::u16string_view path, std::u16string* stamp, std::u16string& name) {
    name = FileNamePart(path);
    if (stamp) stamp->clear();
    const size_t ext = ExtensionStart(name);
    if (ext <= size_t(kBackupStampLength)) return;  // at least one code unit before the stamp
    const size_t at = ext - size_t(kBackupStampLength);
    if (!IsBackupStamp(std::u16string_view(name).substr(at, size_t(kBackupStampLength)))) return;
    if (stamp) *stamp = name.substr(at, size_t(kBackupStampLength));
    name.erase(at, size_t(kBackupStampLength));
}

void SortBackupList(TStringList& list) {
    std::u16string stamp, name;
    // Runs backwards so that a deletion does not shift entries still to be visited.
    for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
        SplitBackupStamp(list.GetW(i), &stamp, name);
        if (stamp.empty())
            list.Delete(i);
        else
            list.PutW(i, name + stamp);
    }
    // With the stamp at the end, "Report.rtf 24-05-17 0930" sorts by document first and then by
    // time, since the stamp runs from year down to minute in fixed widths.
    list.Sort();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const std::u16string entry = list.GetW(i);
        list.PutW(i, std::u16string_view(entry).substr(0, entry.size() - size_t(kBackupStampLength)));
    }
}

// ---- the copy ----

bool MakeBackupCopy(TDoc* doc, std::u16string_view source, uint8_t flags) {
    const TLoadSaveOptions& options = LoadSaveOptions;
    const bool cleanUpOnly = (flags & kBackupCleanUpOnly) != 0;
    // Switched-off backups are no failure: true lets the caller go on with its save.
    if (!(options.Flags & kLoadSaveBackups) && !(flags & kBackupEvenIfOff) && !cleanUpOnly) return true;

    const std::u16string folder = BackupFolder();
    bool wanted = false;
    if (!cleanUpOnly) {
        // The result is ignored because an existing folder is reported as a failure too; a folder
        // that is really missing shows up when the copy fails.
        static_cast<void>(CreateDirectoryW(folder.c_str(), nullptr));
        wanted = true;
    }
    // Settings from the file are outside input: keep them in their ranges.
    const int32_t maxIndex = std::clamp(options.Backup_MaxFiles, 0, int32_t(std::size(kBackupMaxFilesCounts)) - 1);
    // A stored index of 42 is clamped to 9, whose count 0 means no limit.
    const int32_t keep = kBackupMaxFilesCounts[maxIndex];
    const int32_t minDiff =
            kBackupMinDiffMinutes[std::clamp(options.Backup_MinDiff, 0, int32_t(std::size(kBackupMinDiffMinutes)) - 1)];
    const int32_t days = std::clamp(options.Backup_AutoRemoveAfter, 1, 3650);

    TStringList files;
    files.Wide = 1;
    ListFiles(folder, u".*", files, 0);

    // Removal by age.
    if (options.Flags & kLoadSaveBackupAutoRemove) {
        const int64_t limit = DateTimeToSeconds(Now()) - int64_t(days) * 86400;
        std::u16string stamp, name;
        for (int32_t i = files.GetCount() - 1; i >= 0; --i) {
            const std::u16string path = files.GetW(i);
            SplitBackupStamp(path, &stamp, name);
            // The entry leaves the list only once its file is gone, so a copy that could not be
            // removed still counts in the trimming below.
            if (!stamp.empty() && ModifiedSeconds(path) < limit && DeleteToRecycleBin(path)) files.Delete(i);
        }
    }

    // The copies by the name of their document, oldest first; each entry's
    // object is its index in files.
    TStringList work;
    work.Wide = 1;
    // SortBackupList reorders the entries and replaces their paths by bare names, so the index is
    // the only way back to the file. From here on files must not change.
    for (int32_t i = 0; i < files.GetCount(); ++i) work.AddObjectW(files.GetW(i), reinterpret_cast<void*>(intptr_t(i)));
    SortBackupList(work);
    const auto pathOf = [&](int32_t i) { return files.GetW(int32_t(reinterpret_cast<intptr_t>(work.GetObject(i)))); };

    std::u16string from, base;
    if (wanted) {
        // An explicit source wins over the document's own file. With neither a document nor
        // kBackupNameBySource, base stays empty and nothing is copied.
        from = !source.empty() ? std::u16string(source) : doc ? doc->DocFileName() : std::u16string();
        if (flags & kBackupNameBySource)
            base = from;
        else if (doc && (doc->Format == kFormatOdt || doc->Format == kFormatWri))
            base = WithExtension(doc->FileName, u".rtf");
        else if (doc)
            base = doc->DocFileName();
        base = FileNamePart(base);
        // Nothing to copy.
        if (from.empty() || base.empty()) wanted = false;
    }

    for (int32_t i = 0; i < work.GetCount();) {
        const std::u16string name = work.GetW(i);
        // Copies of one document stand next to each other after sorting, so a group is the run of
        // n equal names starting at i.
        int32_t n = 1;
        while (i + n < work.GetCount() && work.CompareW(work.GetW(i + n), name, TStrings::TCompare::WithoutCase) == 0)
            ++n;
        // In a clean-up base is empty, so no group counts as the current document's.
        const bool mine = !base.empty() && work.CompareW(name, base, TStrings::TCompare::WithoutCase) == 0;
        if (mine && wanted && !(flags & kBackupNoInterval)) {
            // The last of the group is the newest. With a least difference of 5 minutes, a file
            // written 240 seconds after it gets no copy, while one written 300 seconds after it
            // does. An unchanged file differs by 0 and is refused as well.
            const int64_t newest = ModifiedSeconds(pathOf(i + n - 1));
            if (ModifiedSeconds(from) - newest < int64_t(minDiff) * 60) wanted = false;
        }
        if (keep > 0) {
            const int32_t limit = mine ? keep - 1 : keep;
            while (n > limit) {
                // A copy that cannot be removed stays; the clean-up goes on.
                static_cast<void>(DeleteToRecycleBin(pathOf(i)));
                // Taken out of work but not out of files, which keeps the stored indexes right.
                // The next oldest copy moves up to i, and the loop ends even when a file could not
                // be removed.
                work.Delete(i);
                --n;
            }
        }
        i += n;
    }
    // Done before the target's own sub-folder is created below, which would still be empty at this
    // point.
    RemoveEmptySubfolders(folder);
    if (!wanted) return true;

    // The target; the base name is shortened until the path is short enough.
    std::u16string target;
    bool fits = false;
    const std::u16string stamp = BackupStamp(from);
    while (true) {
        target = folder + u"/";
        // With a limit of one copy (index 0) there is no sub-folder. Otherwise base appears twice
        // in the path, so each shortening counts double.
        if ((options.Flags & kLoadSaveBackupSubfolders) && maxIndex > 0) target += base + u"/";
        const size_t ext = ExtensionStart(base);
        target += base.substr(0, ext) + stamp + base.substr(ext);
        if (target.size() < kMaxBackupPath) {
            fits = true;
            break;
        }
        if (!ShortenBaseName(base)) break;
    }
    if (fits) {
        const size_t slash = target.rfind(u'/');
        static_cast<void>(CreateDirectoryW(target.substr(0, slash).c_str(), nullptr));
    }
    if (doc) {
        doc->BackupMark = doc->UndoIndex;
        doc->LastBackupTime = Now();
    }
    while (true) {
        // A folder so deep that no name fits fails like a copy that fails.
        if (fits) {
            // An existing target is overwritten. Stamps go down to the minute only, so two copies
            // of a file written twice within one minute share a name and the later one stays.
            // MOVEFILE_COPY_ALLOWED lets a move reach another volume.
            const BOOL done = (flags & kBackupMove) ? MoveFileExW(from.c_str(), target.c_str(),
                                                                  MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING)
                                                    : CopyFileW(from.c_str(), target.c_str(), FALSE);
            if (done) return true;
        }
        if (!AskRetry(target)) return false;
    }
}

void InstallBackups() {
    SettingsBackupCopy = [](std::u16string_view fileName) {
        // There is no document here, so without kBackupNameBySource the copy would have no name
        // and would be skipped. The usual interval still applies.
        return MakeBackupCopy(nullptr, fileName, kBackupNameBySource);
    };
}

}  // namespace vlx
