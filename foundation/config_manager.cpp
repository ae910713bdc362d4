/*
 * Moves the program's settings between the settings file and the global option records, and packs
 * per-document data into compressed lists. At startup OpenSettingsStore picks the store and
 * ReadStartupSettings takes the few values needed first; TConfigMan::Load then reads the sections
 * from that same store. Saving goes the other way: SaveSettings chooses the file name, Save opens
 * it, Write fills it section by section and Commit ends it. The single TConfigMan is made on first
 * use and wires GlobalDynamicOptions to the separate option records, so a reset has to build a new
 * one last.
 */
#include "foundation/config_manager.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "foundation/colour_modes.h"
#include "foundation/command_line.h"
#include "foundation/compression.h"
#include "foundation/date_formats.h"
#include "foundation/exception.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/language_packs.h"
#include "foundation/message_boxes.h"
#include "foundation/number_format.h"
#include "foundation/settings_storage.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "foundation/word_data.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/files.h"
#include "platform/shell/special_folders.h"

namespace vlx {

// May be left empty, in which case saving goes on without a backup; a false result makes
// SaveSettings give up before it opens the file.
std::function<bool(std::u16string_view fileName)> SettingsBackupCopy;
std::function<void(TKeptSection& section)> SaveHyphenationExceptions;
std::function<void(TKeptSection& section)> SaveLanguageHistory;
int32_t LastRunVer = 0;
// Starts as if no version were stored; ReadStartupSettings keeps the same rule when it reads 0.
int32_t EffectiveLastRunVer = kLastRunVersion;
std::u16string FavoritesFolder;
std::u16string AddressBookFolder;
TDocDataList EbookMeta;
TDocDataList WritingData;
int32_t TextColourMode = 0;

namespace {

// The lists are small: a 4 KB window and small hash tables keep the
// compressor's state near 20 KB instead of the default quarter megabyte,
// which the heap would otherwise grow and give back at every save.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 12, 4, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can take all the
    // input and no output loop is needed. Any other result than Z_STREAM_END gives an empty
    // vector.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::vector<uint8_t>();
}

// Lowest byte first, as ReadLE expects: 300 in two bytes becomes 0x2C, 0x01. Higher bits that do
// not fit are dropped, so the value must fit the width.
void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A bounded reader over the inflated bytes.
struct TByteReader {
    std::span<const uint8_t> Data;
    size_t Pos = 0;
    bool Take(size_t n, std::span<const uint8_t>& part) {
        // Pos stays within Data.size(), so the subtraction cannot wrap, while Pos + n could with a
        // huge n from damaged data. A failed Take leaves Pos and part unchanged.
        if (n > Data.size() - Pos) return false;
        part = Data.subspan(Pos, n);
        Pos += n;
        return true;
    }
    bool ReadLE(int bytes, uint32_t& value) {
        std::span<const uint8_t> part;
        if (!Take(size_t(bytes), part)) return false;
        value = 0;
        for (int i = 0; i < bytes; ++i) value |= uint32_t(part[size_t(i)]) << (8 * i);
        return true;
    }
};

// A shared prefix of n characters (2..18) with the previous path is stored
// as the one character n + 13.
std::u16string FrontCode(const std::u16string& path, const std::u16string& previous) {
    size_t n = 0;
    while (n < path.size() && n < previous.size() && n < 18 && path[n] == previous[n]) ++n;
    // The code takes one character itself, so a shared prefix of one would save nothing. With
    // "C:/a/x.rtf" before it, "C:/a/y.rtf" shares 5 characters and becomes character 18 followed
    // by "y.rtf". Codes run from 15 to 31, control characters that can be told from the start of
    // an ordinary path.
    if (n < 2) return path;
    return char16_t(n + 13) + path.substr(n);
}

std::u16string ExpandFrontCode(const std::u16string& coded, const std::u16string& previous) {
    if (coded.empty() || coded[0] < 14 || coded[0] > 31) return coded;
    const size_t reuse = std::min<size_t>(coded[0] - 13u, previous.size());
    return previous.substr(0, reuse) + coded.substr(1);
}

std::unique_ptr<TConfigMan>& ManagerSlot() {
    static std::unique_ptr<TConfigMan> manager;
    return manager;
}

}  // namespace

// ----------------------------------------------------------- TDocDataList

std::vector<uint8_t> TDocDataList::Encode(int32_t recordSize) const {
    std::vector<uint8_t> raw;
    if (recordSize > 0) PutLE(raw, static_cast<uint32_t>(recordSize), 2);
    std::u16string previous;
    for (const TEntry& entry : Items) {
        const std::u16string abbreviated = AbbreviatePath(entry.Path);
        const std::string coded = Utf16ToUtf8(FrontCode(abbreviated, previous));
        // A length byte cannot name a longer path: such an entry is left out.
        if (coded.size() > 255) continue;
        // Set only for entries really written: the decoder does not see a skipped path, so coding
        // the next one against it would expand to a wrong name. The abbreviated form is kept, as
        // Decode does.
        previous = abbreviated;
        raw.push_back(static_cast<uint8_t>(coded.size()));
        raw.insert(raw.end(), coded.begin(), coded.end());
        if (recordSize > 0) {
            std::vector<uint8_t> record(entry.Data);
            // Every record must have exactly the size announced at the start, so shorter data is
            // filled with zeros and longer data is cut.
            record.resize(static_cast<size_t>(recordSize));
            raw.insert(raw.end(), record.begin(), record.end());
        } else {
            PutLE(raw, static_cast<uint32_t>(entry.Data.size()), 4);
            raw.insert(raw.end(), entry.Data.begin(), entry.Data.end());
        }
    }
    return Deflate(raw);
}

// The list is emptied first and filled only after the whole stream has been read, so a failure
// anywhere leaves it empty, not half loaded. Empty input counts as a failure.
bool TDocDataList::Decode(std::span<const uint8_t> stored, int32_t recordSize) {
    Items.clear();
    std::vector<uint8_t> raw;
    if (!InflateBounded(stored, kMaxInflated, raw)) return false;
    TByteReader in{raw};
    uint32_t storedRecord = 0;
    if (recordSize > 0 && !in.ReadLE(2, storedRecord)) return false;
    std::u16string previous;
    std::vector<TEntry> items;
    while (in.Pos < raw.size()) {
        std::span<const uint8_t> part;
        uint32_t length = 0;
        if (!in.ReadLE(1, length) || !in.Take(length, part)) return false;
        const std::u16string abbreviated =
                ExpandFrontCode(Utf8ToUtf16({reinterpret_cast<const char*>(part.data()), part.size()}), previous);
        previous = abbreviated;
        TEntry entry;
        entry.Path = ExpandPath(abbreviated);
        if (recordSize > 0) {
            // The stored record size moves the reader on, while recordSize decides what is kept.
            // This lets a record change its size: 10 stored bytes read as 16 get 6 zeros at the
            // end, and 20 stored bytes are all consumed but only the first 16 kept.
            if (!in.Take(storedRecord, part)) return false;
            entry.Data.assign(part.begin(), part.begin() + std::min<size_t>(part.size(), size_t(recordSize)));
            entry.Data.resize(static_cast<size_t>(recordSize));
        } else {
            uint32_t size = 0;
            if (!in.ReadLE(4, size) || !in.Take(size, part)) return false;
            entry.Data.assign(part.begin(), part.end());
        }
        items.push_back(std::move(entry));
    }
    // Sorting has to wait until all paths are expanded, since each code refers to the entry stored
    // just before it. Entries with equal paths keep their stored order.
    std::stable_sort(items.begin(), items.end(), [](const TEntry& a, const TEntry& b) { return a.Path < b.Path; });
    Items = std::move(items);
    return true;
}

// Counts every year as 365 days and every month as 31, so it is no calendar day count and should
// be compared only with numbers made here. 15 March 2024 gives 738760 + 93 + 15 = 738868.
int32_t DayNumber(int32_t year, int32_t month, int32_t day) { return year * 365 + month * 31 + day; }

int32_t TodayNumber() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return DayNumber(now.wYear, now.wMonth, now.wDay);
}

TColorSchemeSettings::TColorSchemeSettings() { std::memset(CustomColors, 0xFF, sizeof CustomColors); }

// ------------------------------------------------------------- TConfigMan

TConfigMan::TConfigMan() {
    // The pointers lead to the global records, not to copies, so a save through
    // GlobalDynamicOptions sees their current values.
    GlobalDynamicOptions.General = &GeneralOptions;
    GlobalDynamicOptions.View = &ViewOptions;
    GlobalDynamicOptions.Edit = &EditOptions;
    GlobalDynamicOptions.LoadSave = &LoadSaveOptions;
}

TConfigMan::~TConfigMan() = default;

// Do not keep the reference across ResetSettingsToDefaults, which destroys this object and puts
// another in its place.
TConfigMan& ConfigMan() {
    auto& slot = ManagerSlot();
    if (!slot) slot = std::make_unique<TConfigMan>();
    return *slot;
}

// Needs the store already set by OpenSettingsStore.
void TConfigMan::Load() {
    TSettingsStorage& s = SettingsStore();
    FavoritesFolder = SystemFolderFile(u"Favorites");
    LoadGeneral(s);
    LoadDocumentSections(s);
    LoadWindowSections(s);
    LoadLoadSave(s);
    LoadLaterSections(s);
    LoadKeptSections(s);
    const int32_t on = GeneralOptions.FlagsDOn, off = GeneralOptions.FlagsDOff;
    // Needs the flags LoadGeneral has read. Without the FlagsDOn bit the mode is 0; with it, the
    // FlagsDOff bit chooses 2 when set and 1 when clear.
    TextColourMode = !(on & kFlagsDOnTextColours) ? 0 : (off & kFlagsDOffTextColours) ? 2 : 1;
}

void TConfigMan::Save(const TGlobalDynamicOptions& options, std::u16string_view fileName) {
    TIniFile file(fileName, true);
    Write(options, file);
    file.Commit();
}

void TConfigMan::Write(const TGlobalDynamicOptions& options, TIniFile& file) {
    SaveGeneral(file, options);
    SaveDocumentSections(file, options);
    SaveWindowSections(file, options);
    SaveLoadSave(file, options);
    // Takes no options, so what it writes does not follow the options passed to Write.
    SaveLaterSections(file);
}

bool TConfigMan::SaveSettings(bool makeBackup) {
    // Saving switched off on the command line counts as success, so callers do not take it for a
    // failed save.
    if (CommandLineSwitches().Has(kSwitchDontSaveSettings)) return true;
    std::u16string name = CommandLineSwitches().SettingsFile;
    name = SettingsFilePath(name.empty() ? std::u16string_view(u"Vellumix.ini") : std::u16string_view(name));
    if (makeBackup) {
        const DWORD attributes = GetFileAttributesW(name.c_str());
        // The user cancelled a failed copy: the old file stays as it is.
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && SettingsBackupCopy &&
            !SettingsBackupCopy(name))
            return false;
    }
    // An Exception from opening, writing or committing the file is shown to the user here and
    // becomes false.
    try {
        Save(GlobalDynamicOptions, name);
    } catch (const Exception& e) {
        ShowMsg(e.Message, kMsgError, kButtonsOK);
        return false;
    }
    return true;
}

void TConfigMan::Apply() {
    ApplyCurrentColorMode();
    TrimRecentLists();
}

TOverusedWords_LangData& TConfigMan::OverusedLangData(int32_t lang) { return OverusedWords().LangData(lang); }

// The array size in the parameter is not enforced by the language: the caller must pass at least
// five bytes.
void TConfigMan::ApplyViewControls(const uint8_t controls[5]) {
    std::copy_n(controls, 4, ViewControls);
    ViewControls[4] = controls[4];
}

std::u16string TConfigMan::TocInstructionDefault() const {
    return FormatW(u"TOC \\h \\o \"1-3\" \\u \\r2 \\e \"%s\"", {TxtW(TText::UndoTableOfContents)});
}

// The store stays null when loading is switched off or the file does not exist. A missing default
// file is normal, as on a first run, and passes silently; only a file named on the command line is
// reported.
void OpenSettingsStore() {
    std::unique_ptr<TSettingsStorage> store;
    if (!CommandLineSwitches().Has(kSwitchDontLoadSettings)) {
        const std::u16string given = CommandLineSwitches().SettingsFile;
        const std::u16string path = SettingsFilePath(given.empty() ? std::u16string_view(u"Vellumix.ini") : given);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        const bool exists = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        if (exists)
            store = std::make_unique<TIniFile>(path, false);
        else if (!given.empty())
            ShowMsg(Format(Txt(TText::CannotOpenFile), {path}), kMsgError, kButtonsOK);
    }
    // Must come before ReadStartupSettings, which reads through SettingsStore().
    SetSettingsStore(std::move(store));
    ReadStartupSettings();
}

void ReadStartupSettings() {
    TSettingsStorage& s = SettingsStore();
    s.SetSection("General");
    GeneralOptions.FlagsDOff = s.ReadInt("FlagsDOff");
    UiLang = s.ReadRawString("UI_Lang");
    // UiLang has to be set by now, as it names the language to load.
    LoadUiLanguage();
    LastRunVer = s.ReadInt("LastRunVer");
    EffectiveLastRunVer = LastRunVer == 0 ? kLastRunVersion : LastRunVer;
    THotKeySettings& hotKeys = ConfigMan().HotKeys;
    hotKeys.Overrides = s.ReadBinary("HotKeyOverridesEx");
    // Code using the overrides then finds at least four zero bytes when the key is missing.
    if (hotKeys.Overrides.empty()) hotKeys.Overrides.assign(4, 0);
    for (int i = 0; i < 4; ++i)
        hotKeys.ComplexCmdHotKeys[i] = BarsToLineBreaks(s.ReadRawString("ComplexCmdHotKeys" + std::to_string(i)));
    hotKeys.SymbolHotKeys = BarsToLineBreaks(s.ReadRawString("SymbolHotKeys"));
}

void ResetSettingsToDefaults() {
    GeneralOptions = {};
    ViewOptions = {};
    EditOptions = {};
    LoadSaveOptions = {};
    // This also drops the four pointers to the option records; the TConfigMan constructor run at
    // the end sets them again.
    GlobalDynamicOptions = {};
    EnvelopeOptions = {};
    PrintOptions = {};
    SaveAsWebOptions = {};
    ClipLibraryOptions = {};
    AutocorrectOptions = {};
    OverusedWordsOptions = {};
    EbookMeta = {};
    WritingData = {};
    LastRunVer = 0;
    EffectiveLastRunVer = kLastRunVersion;
    TextColourMode = 0;
    for (TFileList* list : {&DocPaths(), &PicPaths(), &RecentDocs(), &InsertDocs(), &InsertPics(), &SessionDocs()}) {
        list->Clear();
        list->Locked = 0;
    }
    ResetColorModes();
    DateTimeFormats().Items.Clear();
    DateTimeFormats().LetterCase = 0;
    DateTimeFormats().UpdateAutomatically = 0;
    OverusedWords().SetStoredCustomData({}, 0);
    ManagerSlot() = std::make_unique<TConfigMan>();
}

void AutoSaveSettings() {
    // Saves without a backup copy and ignores the result; SaveSettings has already told the user
    // about an error.
    if (LoadSaveOptions.AutoSave > 0) ConfigMan().SaveSettings(false);
}

// Copies deeply: target keeps its own four blocks and gets their contents, so later changes to one
// side do not show in the other. A null block in source leaves target's block as it was; a null
// block in target is allocated here and belongs to whoever holds target.
void CopyOptions(const TGlobalDynamicOptions& source, TGlobalDynamicOptions& target) {
    const auto copy = [](const auto* from, auto*& to) {
        using T = std::remove_cvref_t<decltype(*from)>;
        if (!from) return;
        if (!to) to = new T();
        *to = *from;
    };
    TGeneralOptions* general = target.General;
    TViewOptions* view = target.View;
    TEditOptions* edit = target.Edit;
    TLoadSaveOptions* loadSave = target.LoadSave;
    copy(source.General, general);
    copy(source.View, view);
    copy(source.Edit, edit);
    copy(source.LoadSave, loadSave);
    // Copies the plain fields but also source's pointers, which is why target's own were put aside
    // above and are restored below.
    target = source;
    target.General = general;
    target.View = view;
    target.Edit = edit;
    target.LoadSave = loadSave;
}

void TrimRecentLists() {
    for (TFileList* list : {&DocPaths(), &PicPaths(), &RecentDocs(), &InsertDocs(), &InsertPics(), &SessionDocs()})
        list->Trim(-1);
}

// A name with a slash is taken as a path and kept; a bare one such as "Vellumix.ini" goes into the
// user data folder, whose name must already end in a separator.
std::u16string SettingsFilePath(std::u16string_view name) {
    if (name.find(u'/') != std::u16string_view::npos) return std::u16string(name);
    return GetDataFolder(kUserDataFolder) + std::u16string(name);
}

std::u16string DefaultDocFolder(int32_t kind) {
    if (kind == 0) return GetDataFolder(kHomeFolder);
    if (kind == 5) return AddBackslash(GetSpecialFolder(CSIDL_MYPICTURES));
    return GetDataFolder(kHomeFolder) + u"Documents/";
}

std::u16string DefaultTablePath() { return SystemFolderFile(u"Default Table.rtf"); }

// Refuses a path that ends in a separator and so names no file: "C:/docs/" fails with a message,
// "C:/docs" passes. An empty path is allowed.
bool IsAllowedFileLocation(std::u16string_view path) {
    if (path.empty() || (path.back() != u'/' && path.back() != u'\\')) return true;
    ShowMsg(Txt(TText::FileLocationNotAllowed), kMsgInformation, kButtonsOK);
    return false;
}

int32_t ToolbarPosition() { return ViewOptions.Toolbars[1] == 1 ? 0 : ViewOptions.Toolbars[2]; }

// The second panel counts only while ControlBoard[1] is 2; with any other value a panel equal to
// SecondPanel alone is reported as not shown.
bool IsControlBoardPanelShown(int32_t panel) {
    return panel == ViewOptions.FirstPanel || (ViewOptions.ControlBoard[1] == 2 && panel == ViewOptions.SecondPanel);
}

}  // namespace vlx
