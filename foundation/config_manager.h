#pragma once
// The configuration manager: opens the settings file "Vellumix.ini" at
// start-up, loads every option record of foundation/settings.h from it, and
// writes the whole file anew at shutdown and on request. Values equal to
// their defaults are not written, so a missing key always means "default".
//
// Sections whose owners keep their own data in the file (the toolbars, hot
// keys, sounds, language history, hyphenation exceptions, AutoCorrect
// entries, format palette and list gallery) are kept here as they were read
// and written back unchanged until their owners read and write them.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/settings.h"

namespace vlx {

class TSettingsStorage;
class TIniFile;
class TOverusedWords_LangData;

// A per-document data list ("EbookMeta", "WritingData"): document paths,
// sorted, each with a block of bytes.
struct TDocDataList {
    struct TEntry {
        std::u16string Path;
        std::vector<uint8_t> Data;
    };
    std::vector<TEntry> Items;

    // The stored form: for a record list the record size as 16 bits, then
    // each entry as its front-coded abbreviated path (a length byte and
    // UTF-8 bytes) and its block (record lists: the record; others: a
    // 32-bit size and the bytes), compressed with zlib. recordSize 0 means
    // blocks of any size.
    std::vector<uint8_t> Encode(int32_t recordSize) const;
    // Any damage (a bad stream, an inflated size beyond kMaxInflated, a
    // length beyond the data) empties the list and returns false.
    bool Decode(std::span<const uint8_t> stored, int32_t recordSize);

    static constexpr size_t kMaxInflated = size_t(8) << 20;
};

// The size of a "WritingData" record; its third int32 is the day it was last
// touched (year * 365 + month * 31 + day).
inline constexpr int32_t kWritingDataRecordSize = 12;
int32_t DayNumber(int32_t year, int32_t month, int32_t day);
int32_t TodayNumber();

// A section kept whole: its name and key lines as read.
struct TKeptSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Lines;
};

// Hot-key data that the hot-key manager takes over at start-up.
struct THotKeySettings {
    std::vector<uint8_t> Overrides{0, 0, 0, 0};  // "HotKeyOverridesEx"; one int32 0: none
    std::string ComplexCmdHotKeys[4];            // lines
    std::string SymbolHotKeys;                   // lines
};

// The main window's place for the current screen size.
struct TMainWndPlace {
    int32_t State = 2;  // 0 normal, 2 maximised
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// The find window's settings and histories.
struct TFindReplaceSettings {
    int32_t Size = 0;
    int32_t FindTextFlags = 0;
    std::vector<std::u16string> FindHistory;
    std::vector<std::u16string> ReplaceHistory;
};

// Section "ColorScheme" beside the colour modes.
struct TColorSchemeSettings {
    std::string ColPal;  // the colour palette as stored (kept for the colour manager)
    int32_t MoreCols = 0;
    uint8_t CustomColors[64];  // the colour dialog's 16 custom colours; 0xFF unused
    TColorSchemeSettings();
};

class TConfigMan final {
public:
    TConfigMan();
    ~TConfigMan();
    TConfigMan(const TConfigMan&) = delete;
    TConfigMan& operator=(const TConfigMan&) = delete;

    // Reads every section from the process-wide store into the records.
    void Load();
    // Writes every section from the options into a new settings file named
    // fileName, through a temporary file renamed over the old one. Raises
    // EFileError when the file cannot be written (the old file stays).
    void Save(const TGlobalDynamicOptions& options, std::u16string_view fileName);
    // Writes every section into a writer without committing it.
    void Write(const TGlobalDynamicOptions& options, TIniFile& file);
    // Shutdown and autosave: nothing under "dss"; else saves to the "sfn"
    // file or "Vellumix.ini", first copying the old file to the backups
    // when makeBackup is set. A failure to write is reported to the user;
    // false then.
    bool SaveSettings(bool makeBackup);
    // After the options dialog: the colour mode, the recent lists.
    void Apply();
    // Copies display-control bytes 0..3 to the view controls.
    void ApplyViewControls(const uint8_t controls[5]);

    int32_t PreviewZoom = 100;
    int32_t PreviewZoomKind = 4;
    uint8_t ViewControls[5] = {0, 0, 3, 1, 0};
    uint8_t PreviewControls[4] = {0, 0, 2, 1};
    uint8_t MouseMode = 3;

    // Held for their owners; written back as read.
    THotKeySettings HotKeys;
    std::string FormatPalette;  // RTF
    std::string ListGallery;    // RTF
    std::string Toolbars;       // hex
    std::string ToolbarsClassic;
    std::u16string TocInstructionDefault() const;
    TMainWndPlace MainWnd;
    TFindReplaceSettings FindReplace;
    TColorSchemeSettings ColorScheme;
    std::vector<TKeptSection> AutocorrectSections;  // "Autocorrect\%d"
    std::vector<TKeptSection> SoundSections;        // "Sounds\..."
    TKeptSection LangHistory;
    TKeptSection Hyphenation;

    // The overused-words data of a language (its primary language), loaded
    // on first use.
    TOverusedWords_LangData& OverusedLangData(int32_t lang);

private:
    void LoadGeneral(TSettingsStorage& s);
    void LoadDocumentSections(TSettingsStorage& s);
    void LoadWindowSections(TSettingsStorage& s);
    void LoadLoadSave(TSettingsStorage& s);
    void LoadLaterSections(TSettingsStorage& s);
    void LoadKeptSections(TSettingsStorage& s);
    void SaveGeneral(TIniFile& f, const TGlobalDynamicOptions& o);
    void SaveDocumentSections(TIniFile& f, const TGlobalDynamicOptions& o);
    void SaveWindowSections(TIniFile& f, const TGlobalDynamicOptions& o);
    void SaveLoadSave(TIniFile& f, const TGlobalDynamicOptions& o);
    void SaveLaterSections(TIniFile& f);
};

TConfigMan& ConfigMan();

// Start-up: makes the process-wide store (a reader over the settings file,
// or a bare store under "dls" or without a file) and reads the values that
// the language and keyboard set-up need.
void OpenSettingsStore();
// The reads of OpenSettingsStore from the process-wide store: the general
// values that the language needs, the language, and the hot keys.
void ReadStartupSettings();
// When "AutoSave" is on: SaveSettings without a backup.
void AutoSaveSettings();
// Every option record, the manager and the recent lists back to their
// defaults, as before the first Load.
void ResetSettingsToDefaults();
// A deep copy of an options bundle; the target gets records of its own.
void CopyOptions(const TGlobalDynamicOptions& source, TGlobalDynamicOptions& target);
// Trims the six recent lists to "Histories".
void TrimRecentLists();

// Name when it includes a folder; otherwise that file in the folder that
// holds the settings.
std::u16string SettingsFilePath(std::u16string_view name);
// Kind 0 the home folder; 5 the pictures folder; else "Documents/" in the
// home folder; with a final '/'.
std::u16string DefaultDocFolder(int32_t kind);
std::u16string DefaultTablePath();
// False, after a message, for a path that ends with a separator.
bool IsAllowedFileLocation(std::u16string_view path);
// 0 top, 1 left, 2 right.
int32_t ToolbarPosition();
bool IsControlBoardPanelShown(int32_t panel);

// Copies the old settings file to the backup folder before SaveSettings
// replaces it; false when the copy failed and the user cancelled, and then
// the file is not replaced. Installed by the backups at start-up
// (InstallBackups, document/backups.h), empty until then.
extern std::function<bool(std::u16string_view fileName)> SettingsBackupCopy;
// Writes the hyphenation module's exception words into the kept section
// "Hyphenation" before the settings are saved; installed by the document
// layer at start-up, empty until then (the section is written as read).
extern std::function<void(TKeptSection& section)> SaveHyphenationExceptions;
// Writes the language history into the kept section "LangHistory" before
// the settings are saved; installed by the start-up, empty until then (the
// section is written as read).
extern std::function<void(TKeptSection& section)> SaveLanguageHistory;

// Values of the last start-up read (the language: foundation/language_packs.h).
extern int32_t LastRunVer;           // as read
extern int32_t EffectiveLastRunVer;  // as read, or kLastRunVersion when none
extern std::u16string FavoritesFolder;
extern std::u16string AddressBookFolder;
extern TDocDataList EbookMeta;
extern TDocDataList WritingData;
// How line painting colours text: 0, 1 or 2, from FlagsDOn and FlagsDOff.
extern int32_t TextColourMode;

}  // namespace vlx
