#pragma once
// Dated backup copies of files in one backup folder (the LoadSave setting
// "BackupFolder"): the document file before a save overwrites it, a file
// about to be replaced, the settings file before it is rewritten, snapshots
// and copies on the user's command. A copy of "Report.rtf" last written on
// 17 May 2024 at 09:30 is "Report 24-05-17 0930.rtf": the stamp is the
// last-write time of the file copied, and the copy keeps that time.
//
// MakeBackupCopy also keeps the folder in order: it keeps at most
// "Backup_MaxFiles" copies per document, removes copies older than
// "Backup_AutoRemoveAfter" days (LoadSave flag 0x4000) and refuses a new copy
// of a document whose newest copy is less than "Backup_MinDiff" older than
// the file. Files whose names carry no stamp are never moved or removed.

#include <cstdint>
#include <string>
#include <string_view>

namespace vlx {

class TDoc;
class TStringList;

// Flags of MakeBackupCopy.
inline constexpr uint8_t kBackupNoInterval = 0x01;    // copy even when the newest copy is recent
inline constexpr uint8_t kBackupMove = 0x02;          // move the source instead of copying it
inline constexpr uint8_t kBackupEvenIfOff = 0x04;     // work while backups are switched off
inline constexpr uint8_t kBackupCleanUpOnly = 0x08;   // tidy the folder, make no copy, create nothing
inline constexpr uint8_t kBackupNameBySource = 0x10;  // name the copy after the source, not the document

// LoadSave "Flags" bits read here (kLoadSaveBackups, settings.h, switches
// backups on).
inline constexpr int32_t kLoadSaveBackupSubfolders = 0x20;    // a sub-folder per document
inline constexpr int32_t kLoadSaveBackupAutoRemove = 0x4000;  // remove copies after some days

// Copies of a document kept, by "Backup_MaxFiles" (index 9: no limit), and
// the least minutes between two copies, by "Backup_MinDiff".
inline constexpr int32_t kBackupMaxFilesCounts[] = {1, 2, 3, 4, 6, 10, 20, 30, 50, 0};
inline constexpr int32_t kBackupMinDiffMinutes[] = {1,   2,   5,   10,  15,  20,  30,  45,  60,
                                                    120, 180, 240, 300, 360, 540, 720, 1440};

// Makes a copy of Source (or of the document's file) in the backup folder
// and keeps the folder in order. False only when a copy was to be made, it
// failed and the user chose Cancel in the error message (Retry tries
// again); callers about to overwrite a file go on only on true. With a
// document, its BackupMark and LastBackupTime are set when a copy is tried.
bool MakeBackupCopy(TDoc* doc, std::u16string_view source, uint8_t flags);

// Makes SaveSettings(true) copy the old settings file first
// (SettingsBackupCopy, foundation/config_manager.h). Run at start-up.
void InstallBackups();

// ---- stamps ----
inline constexpr int32_t kBackupStampLength = 14;
// Space, two digits, "-", two digits, "-", two digits, space, four digits.
bool IsBackupStamp(std::u16string_view text);
// The stamp " yy-mm-dd hhmm" of the file's last-write time.
std::u16string BackupStamp(std::u16string_view source);
// Name without extension, the stamp of source's last-write time, the
// extension of name.
std::u16string BackupFileName(std::u16string_view name, std::u16string_view source);
// name := the file-name part of path; when the 14 code units before its
// extension are a stamp with at least one code unit in front, they are cut
// out of name and given in stamp; else stamp is empty. stamp may be null.
void SplitBackupStamp(std::u16string_view path, std::u16string* stamp, std::u16string& name);
// Each entry becomes its file name with the stamp moved behind the
// extension; entries without a stamp leave the list; the list is sorted and
// the stamps cut off again, objects kept: copies of one document stand
// together, oldest first.
void SortBackupList(TStringList& list);

}  // namespace vlx
