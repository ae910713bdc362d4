// The sections of the settings file from LoadSave on: loading and saving
// options with the recent lists, printing, colours, AutoCorrect, web export,
// the clip library, date formats, overused words, and the sections kept for
// their owners.

#include <algorithm>
#include <cstring>

#include "foundation/colour_modes.h"
#include "foundation/config_keys.h"
#include "foundation/config_manager.h"
#include "foundation/date_formats.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/number_format.h"
#include "foundation/word_data.h"

namespace vlx {

using namespace config_keys;

namespace {

// "Paths": one line per folder kind, empty lines included.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    // Empty text gives no lines at all, where the loop below would give one empty line, so an
    // empty "Paths" entry leaves the list of folders empty.
    if (text.empty()) return lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u"\r\n", start);
        // With no further break the rest of the text is the last line. Text that ends in a break
        // therefore gives a final empty line: "A\r\n" becomes "A" and "".
        lines.emplace_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos) break;
        start = end + 2;
    }
    return lines;
}

// LoadLoadSave falls back on this folder when the file names none, and SaveLoadSave leaves the
// entry out when the folder equals it. Both must go through this function, or a folder left out on
// saving would come back as another one.
std::u16string DefaultBackupFolder() { return SystemFolderFile(u"Backup"); }

constexpr std::string_view kKindlegenDefault = "\"%1\"";

}  // namespace

// Fills LoadSaveOptions and then loads the recent lists. Many defaults given here are repeated in
// SaveLoadSave, which leaves out values equal to them. A default changed in one of the two alone
// would make an omitted value come back as a different one.
void TConfigMan::LoadLoadSave(TSettingsStorage& s) {
    TLoadSaveOptions& l = LoadSaveOptions;
    s.SetSection("LoadSave");
    l.Flags = s.ReadIntDef("Flags", 0x5AB3);
    // The flags are read first because they decide whether these two entries count. With the flag
    // off both fields are cleared, so that a second load does not keep documents from an earlier
    // one.
    if (l.Flags & kLoadSaveReloadDocs) {
        l.DocsToReload = s.ReadStringW("DocsToReload");
        l.ReloadDoc_ToActivate = s.ReadPath("ReloadDoc_ToActivate");
    } else {
        l.DocsToReload.clear();
        l.ReloadDoc_ToActivate.clear();
    }
    l.DocWndPlacement = ReadLines(s, "DocWndPlacement");
    // The place of a line in the list is its folder kind, so empty lines in the middle must
    // survive the split. The list may be shorter than the number of kinds, since SaveLoadSave
    // drops empty lines at the end.
    l.Paths = SplitLines(BarsToLineBreaksW(s.ReadStringW("Paths")));
    for (std::u16string& path : l.Paths) path = ExpandPath(path);
    l.BackupFolder = s.ReadPath("BackupFolder");
    // The folder is made when the first copy is put there, not here: a path
    // read from the file makes no folder by being read.
    if (l.BackupFolder.empty()) l.BackupFolder = DefaultBackupFolder();
    // Each row gives the entry name, the field, the lowest and highest value, the default and the
    // rule for writing it. SaveLoadSave holds the same rows, and the two tables have to be changed
    // together.
    ReadInts(s, {{"Backup_MaxFiles", &l.Backup_MaxFiles, 0, 9, 5, TWritten::Changed},
                 {"Backup_MinDiff", &l.Backup_MinDiff, 0, 16, 2, TWritten::Changed},
                 {"Backup_AutoRemoveAfter", &l.Backup_AutoRemoveAfter, 1, 3650, 120, TWritten::Changed},
                 {"AutoSave", &l.AutoSave, 0, 120, 3, TWritten::Changed},
                 {"ReuseEncPass", &l.ReuseEncPass, 0, 3, 0, TWritten::NonZero},
                 {"EbookMargUnit", &l.EbookMargUnit, 0, 5, 2, TWritten::Changed}});
    s.ReadString("EbookMargL", "0.5", l.EbookMargL);
    s.ReadString("EbookMargR", "0.5", l.EbookMargR);
    s.ReadString("EbookMargT", "0.5", l.EbookMargT);
    s.ReadString("EbookMargB", "0.5", l.EbookMargB);
    l.EbookFntSave = s.ReadInteger("EbookFntSave", 0, 2, 1);
    l.EbookFntEmbedEx = s.ReadStringW("EbookFntEmbedEx");
    l.kindlegen_cmdline = s.ReadRawString("kindlegen_cmdline");
    // An entry that is present but empty also gets the default, so the command line is not left
    // empty by loading.
    if (l.kindlegen_cmdline.empty()) l.kindlegen_cmdline = kKindlegenDefault;
    l.Ebook_LastSavedDoc = s.ReadPath("Ebook_LastSavedDoc");
    l.BatConv_DestFmt = s.ReadRawString("BatConv_DestFmt");
    ReadInts(s, {{"TxtEncoding", &l.TxtEncoding, -1, 11, -1, TWritten::Changed},
                 {"TxtLineEnd", &l.TxtLineEnd, 0, 3, 0, TWritten::Changed}});
    l.PDF = ReadNarrow<uint8_t>(s, "PDF", 0x3E);

    // The lists are shared objects outside LoadSaveOptions. Their names here must match those in
    // SaveLoadSave, which may skip them depending on the general options.
    DocPaths().Load("DocPaths");
    PicPaths().Load("PicPaths");
    RecentDocs().Load("RecentDocs");
    InsertDocs().Load("InsertDocs");
    InsertPics().Load("InsertPics");
}

// Writes the options that `o` points to, not the member LoadSaveOptions that loading fills. Both
// o.LoadSave and o.General are dereferenced without a check and must be set.
void TConfigMan::SaveLoadSave(TIniFile& f, const TGlobalDynamicOptions& o) {
    TLoadSaveOptions l = *o.LoadSave;
    f.SetSection("LoadSave");
    f.WriteInteger("Flags", l.Flags);
    // The documents to reopen are written just when the flag is set, the same condition under
    // which LoadLoadSave reads them.
    if (l.Flags & kLoadSaveReloadDocs) {
        f.WriteStringWIfNotEmpty("DocsToReload", l.DocsToReload);
        f.WritePathIfNotEmpty("ReloadDoc_ToActivate", l.ReloadDoc_ToActivate);
    }
    WriteLinesIfNotEmpty(f, "DocWndPlacement", l.DocWndPlacement);
    {
        std::vector<std::u16string> lines;
        for (size_t kind = 0; kind < l.Paths.size(); ++kind) {
            const std::u16string& path = l.Paths[kind];
            // A folder on a removable drive may be gone at the next start, so it is not stored
            // unless it lies on the program's own drive. With the program on F:, a folder on F: is
            // kept and one on a removable G: becomes an empty line. An empty ProgramDrive would
            // match each path, and then nothing counts as away.
            const bool away = !path.empty() && IsRemovableDrive(path) && !path.starts_with(ProgramDrive);
            // A folder that equals the default for its kind is stored as an empty line too. The
            // line itself must still be added, because the ones after it find their kind by
            // position.
            lines.push_back(away || path == DefaultDocFolder(static_cast<int32_t>(kind)) ? std::u16string()
                                                                                         : AbbreviatePath(path));
        }
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        std::u16string text;
        // The separator goes before each line but the first. If kinds 0 and 2 have folders A and B
        // and kinds 1 and 3 have none to store, the last line is dropped above and the text is
        // "A||||B", which splits into three lines again on loading.
        for (size_t i = 0; i < lines.size(); ++i) text += (i ? u"||" : u"") + lines[i];
        f.WriteStringWIfNotEmpty("Paths", text);
    }
    // The default folder is left out, so the next load works it out afresh instead of being tied
    // to a stored path.
    if (l.BackupFolder != DefaultBackupFolder()) f.WritePathIfNotEmpty("BackupFolder", l.BackupFolder);
    WriteInts(f, {{"Backup_MaxFiles", &l.Backup_MaxFiles, 0, 9, 5, TWritten::Changed},
                  {"Backup_MinDiff", &l.Backup_MinDiff, 0, 16, 2, TWritten::Changed},
                  {"Backup_AutoRemoveAfter", &l.Backup_AutoRemoveAfter, 1, 3650, 120, TWritten::Changed},
                  {"AutoSave", &l.AutoSave, 0, 120, 3, TWritten::Changed},
                  {"ReuseEncPass", &l.ReuseEncPass, 0, 3, 0, TWritten::NonZero},
                  {"EbookMargUnit", &l.EbookMargUnit, 0, 5, 2, TWritten::Changed}});
    f.WriteStringIfChanged("EbookMargL", l.EbookMargL, "0.5");
    f.WriteStringIfChanged("EbookMargR", l.EbookMargR, "0.5");
    f.WriteStringIfChanged("EbookMargT", l.EbookMargT, "0.5");
    f.WriteStringIfChanged("EbookMargB", l.EbookMargB, "0.5");
    f.WriteIntIfChanged("EbookFntSave", l.EbookFntSave, 1);
    f.WriteStringWIfNotEmpty("EbookFntEmbedEx", l.EbookFntEmbedEx);
    // Unlike its neighbours this entry is written even when it holds the default.
    f.WriteString("kindlegen_cmdline", l.kindlegen_cmdline.empty() ? kKindlegenDefault : l.kindlegen_cmdline);
    f.WritePathIfNotEmpty("Ebook_LastSavedDoc", l.Ebook_LastSavedDoc);
    f.WriteStringIfNotEmpty("BatConv_DestFmt", l.BatConv_DestFmt);
    f.WriteIntIfChanged("TxtEncoding", l.TxtEncoding, -1);
    f.WriteIntIfChanged("TxtLineEnd", l.TxtLineEnd, 0);
    f.WriteIntIfChanged("PDF", l.PDF, 0x3E);

    const int32_t off = o.General->FlagsDOff;
    // A set bit turns the saving off. The folder lists and the document and picture lists have
    // separate bits, so one group can be saved without the other.
    if (!(off & kFlagsDOffNoRecentFolders)) {
        DocPaths().Save("DocPaths", f);
        PicPaths().Save("PicPaths", f);
    }
    if (!(off & kFlagsDOffNoRecentDocs)) {
        RecentDocs().Save("RecentDocs", f);
        InsertDocs().Save("InsertDocs", f);
        InsertPics().Save("InsertPics", f);
    }
}

// Fills the option structures and the shared colour, date format and overused word objects from
// the sections after "LoadSave". SaveLaterSections is its counterpart and has to agree on names
// and defaults.
void TConfigMan::LoadLaterSections(TSettingsStorage& s) {
    TPrintOptions& p = PrintOptions;
    s.SetSection("Print");
    p.Flags = ReadNarrow<uint8_t>(s, "Flags", 5);
    p.PrnDuplexInfoEx = s.ReadRawString("PrnDuplexInfoEx");
    p.BookletSize = s.ReadInteger("BookletSize", 4, INT32_MAX, INT32_MAX);
    // INT32_MAX is kept as a value of its own and is not written on saving. Other sizes are
    // rounded down to a multiple of 4 and held to 64 at most: 7 becomes 4, 63 becomes 60 and 100
    // becomes 64.
    if (p.BookletSize != INT32_MAX) p.BookletSize = p.BookletSize < 65 ? p.BookletSize / 4 * 4 : 64;

    s.SetSection("ColorScheme");
    TColorModeState& modes = ColorModes();
    for (int32_t i = 0; i < kColorModeCount; ++i) {
        // The built-in mode supplies the defaults. Its scheme is turned into hex text first, so
        // that a missing entry and a stored one take the same way through ColorSchemeFromHex.
        const TColorMode& builtIn = DefaultColorMode(i);
        const std::string n = std::to_string(i);
        modes.Modes[i].UIColor = static_cast<COLORREF>(s.ReadIntDef("Mode" + n + "UI", int32_t(builtIn.UIColor)));
        std::string scheme;
        s.ReadString("Mode" + n + "CS", ColorSchemeToHex(builtIn.Scheme), scheme);
        ColorSchemeFromHex(modes.Modes[i].Scheme, scheme);
    }
    // The two bytes go into locals because the mode must be set through SetCurrentColorMode, not
    // by writing the field. This comes after the loop so that the schemes are loaded before one is
    // made current, and FollowSystem is set before FollowSystemColorMode runs.
    uint8_t current = 0, follow = 0;
    s.ReadPackedBytes("ColorMode", &current, &follow, nullptr, nullptr, 0, 0x0102, 0x0100);
    modes.FollowSystem = follow;
    SetCurrentColorMode(current);
    FollowSystemColorMode();
    ColorScheme.ColPal = s.ReadRawString("ColPal");
    ColorScheme.MoreCols = s.ReadInt("MoreCols");
    // Bytes the file does not supply stay 0xFF. SaveLaterSections relies on this when it cuts 0xFF
    // bytes from the end.
    std::memset(ColorScheme.CustomColors, 0xFF, sizeof ColorScheme.CustomColors);
    {
        const std::string text = s.ReadRawString("ColDlg_CustCols");
        // std::copy below does not check the size of its target, so the length is checked here.
        // Two digits make a byte, and 128 digits give 64 bytes; the limit must not exceed what
        // CustomColors holds. Text of odd or excessive length is ignored and the array stays 0xFF.
        if (text.size() % 2 == 0 && text.size() >= 2 && text.size() <= 128) {
            const std::vector<uint8_t> bytes = s.ReadBinary("ColDlg_CustCols");
            std::copy(bytes.begin(), bytes.end(), ColorScheme.CustomColors);
        }
    }

    TAutocorrectOptions& a = AutocorrectOptions;
    s.SetSection("Autocorrect");
    a.Flags = ReadNarrow<uint16_t>(s, "Flags", 0x1BFF);
    a.AutoBullets = ReadNarrow<uint8_t>(s, "AutoBullets", 0x1F);
    a.FileExts = ReadList(s, "FileExts", JoinList(DefaultFileExtensions()));
    // The order matters on saving, where the joined list is compared as text with the joined
    // defaults.
    std::sort(a.FileExts.begin(), a.FileExts.end());

    TSaveAsWebOptions& w = SaveAsWebOptions;
    s.SetSection("SaveAsWeb");
    w.SepFldr = ReadByteBool(s, "SepFldr", true);
    w.BkClr = s.ReadIntDef("BkClr", int32_t(0x80000000));
    w.BkImg = s.ReadPath("BkImg");

    TClipLibraryOptions& c = ClipLibraryOptions;
    // The folder does not come from the settings file; it is worked out at each load.
    c.Folder = SystemFolderFile(u"Clip Library");
    s.SetSection("ClipLib");
    c.Flags = ReadNarrow<uint8_t>(s, "Flags", 3);
    c.RecentClip = s.ReadPath("RecentClip");
    c.AddTextClip_RecentFolder = s.ReadStringW("AddTextClip_RecentFolder");
    c.AddGraphicClip_RecentFolder = s.ReadStringW("AddGraphicClip_RecentFolder", u"Images");

    TDateTimeFormatInfo& formats = DateTimeFormats();
    s.SetSection("DateTime");
    s.ReadPackedBytes("Flags", &formats.LetterCase, &formats.UpdateAutomatically, nullptr, nullptr, 0, 0x0104, 0);
    // Entries from an earlier load have to go first, or the check for a known language below would
    // reject the new ones.
    formats.Items.Clear();
    const int32_t count = s.ReadInteger("Count", 0, 1000, 0);
    for (int32_t i = 0; i < count; ++i) {
        s.SetSection("DateTime\\" + std::to_string(i));
        const int32_t lang = s.ReadInt("Lang");
        // A missing number becomes -1, which is out of range, so Create picks the default that
        // fits the language.
        const int32_t date = s.ReadIntDef("DefDateFmt", -1), time = s.ReadIntDef("DefTimeFmt", -1);
        const std::u16string overrides = BarsToLineBreaksW(s.ReadStringW("Overrides"));
        // There is one entry for a language; when the file names it twice, the first section wins.
        if (formats.Find(lang)) continue;
        formats.Items.Add(TLangDateTimeFormatInfo::Create(lang, date, time, -1, overrides));
    }

    TOverusedWordsOptions& ow = OverusedWordsOptions;
    s.SetSection("OverusedWords");
    ow.Flags = ReadNarrow<uint8_t>(s, "Flags", 0x5B);
    ow.MinDistance = s.ReadInteger("MinDistance", 1, 500, 15);
    ow.SentSize = s.ReadInteger("SentSize", 2, 500, 25);
    // The stored data is handed over together with LastRunVer, which therefore has to be set
    // before this function is called.
    OverusedWords().SetStoredCustomData(s.ReadBinary("CustomData"), LastRunVer);
}

// Reads the sections that are carried along for their owners, so that SaveLaterSections can write
// them back even if no owner has touched them.
void TConfigMan::LoadKeptSections(TSettingsStorage& s) {
    const auto* file = dynamic_cast<const TIniFile*>(&s);
    ReadKept(file, "LangHistory", LangHistory);
    ReadKept(file, "Hyphenation", Hyphenation);
    AutocorrectSections.clear();
    SoundSections.clear();
    // Section names can be listed just for an ini file. With another kind of storage both lists
    // stay empty, as they were cleared above.
    if (!file) return;
    for (const std::string& name : file->SectionNames()) {
        // The backslash is part of the prefix, so the plain "Autocorrect" section, which
        // LoadLaterSections reads itself, is not taken as a kept one.
        std::vector<TKeptSection>* list = name.starts_with("Autocorrect\\") ? &AutocorrectSections
                                          : name.starts_with("Sounds\\")    ? &SoundSections
                                                                            : nullptr;
        if (!list) continue;
        list->emplace_back();
        ReadKept(file, name, list->back());
    }
}

void TConfigMan::SaveLaterSections(TIniFile& f) {
    const TPrintOptions& p = PrintOptions;
    f.SetSection("Print");
    f.WriteInteger("Flags", p.Flags);
    f.WriteStringIfNotEmpty("PrnDuplexInfoEx", p.PrnDuplexInfoEx);
    f.WriteIntIfChanged("BookletSize", p.BookletSize, INT32_MAX);

    // The hook may be unset. It runs before the write, so that what the owner puts into
    // LangHistory reaches the file; without it the section goes back as it was loaded.
    if (SaveLanguageHistory) SaveLanguageHistory(LangHistory);
    WriteKept(f, LangHistory);

    f.SetSection("ColorScheme");
    const TColorModeState& modes = ColorModes();
    for (int32_t i = 0; i < kColorModeCount; ++i) {
        const TColorMode& builtIn = DefaultColorMode(i);
        const std::string n = std::to_string(i);
        f.WriteIntIfChanged("Mode" + n + "UI", int32_t(modes.Modes[i].UIColor), int32_t(builtIn.UIColor));
        if (!SameScheme(modes.Modes[i].Scheme, builtIn.Scheme))
            f.WriteString("Mode" + n + "CS", ColorSchemeToHex(modes.Modes[i].Scheme));
    }
    f.WritePackedBytes("ColorMode", &modes.Current, &modes.FollowSystem, nullptr, nullptr, 0x0100);
    f.WriteStringIfNotEmpty("ColPal", ColorScheme.ColPal);
    f.WriteIntIfNonZero("MoreCols", ColorScheme.MoreCols);
    {
        // Bytes of 0xFF at the end are left out because loading fills the array with them. 12 34
        // 56 00 followed by nothing but FF is stored as four bytes, and an array of FF alone
        // writes no entry.
        size_t used = sizeof ColorScheme.CustomColors;
        while (used > 0 && ColorScheme.CustomColors[used - 1] == 0xFF) --used;
        if (used) f.WriteBinary("ColDlg_CustCols", {ColorScheme.CustomColors, used});
    }

    const TAutocorrectOptions& a = AutocorrectOptions;
    f.SetSection("Autocorrect");
    f.WriteIntIfChanged("Flags", a.Flags, 0x1BFF);
    f.WriteIntIfChanged("AutoBullets", a.AutoBullets, 0x1F);
    f.WriteStringWIfChanged("FileExts", JoinList(a.FileExts), JoinList(DefaultFileExtensions()));
    for (const TKeptSection& section : AutocorrectSections) WriteKept(f, section);

    const TSaveAsWebOptions& w = SaveAsWebOptions;
    f.SetSection("SaveAsWeb");
    f.WriteIntIfChanged("SepFldr", w.SepFldr, 1);
    f.WriteIntIfChanged("BkClr", w.BkClr, int32_t(0x80000000));
    f.WritePathIfNotEmpty("BkImg", w.BkImg);

    const TClipLibraryOptions& c = ClipLibraryOptions;
    f.SetSection("ClipLib");
    f.WriteInteger("Flags", c.Flags);
    f.WritePathIfNotEmpty("RecentClip", c.RecentClip);
    f.WriteStringWIfNotEmpty("AddTextClip_RecentFolder", c.AddTextClip_RecentFolder);
    f.WriteStringWIfChanged("AddGraphicClip_RecentFolder", c.AddGraphicClip_RecentFolder, u"Images");

    const TDateTimeFormatInfo& formats = DateTimeFormats();
    f.SetSection("DateTime");
    f.WritePackedBytes("Flags", &formats.LetterCase, &formats.UpdateAutomatically, nullptr, nullptr, 0);
    // Languages that still have their defaults are not stored; TDateTimeFormatInfo::LangInfo makes
    // them again when asked.
    std::vector<const TLangDateTimeFormatInfo*> own;
    for (int32_t i = formats.Items.Count - 1; i >= 0; --i)
        if (formats.Items.Item(i)->HasOwnSettings()) own.push_back(formats.Items.Item(i));
    // The count must be that of the sections written below, numbered from 0 without gaps, since
    // loading reads exactly that many. It is written before the loop because SetSection there
    // leaves "DateTime".
    f.WriteIntIfNonZero("Count", static_cast<int32_t>(own.size()));
    for (size_t i = 0; i < own.size(); ++i) {
        const TLangDateTimeFormatInfo& info = *own[i];
        f.SetSection("DateTime\\" + std::to_string(i));
        f.WriteInteger("Lang", info.Lang);
        f.WriteInteger("DefDateFmt", info.DefDateFmt);
        f.WriteInteger("DefTimeFmt", info.DefTimeFmt);
        std::vector<std::u16string> lines;
        for (int32_t k = 0; k < info.Overrides.Count; ++k) lines.push_back(info.Overrides.GetW(k));
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        std::u16string text;
        // Position is the format number, so empty lines before an override are kept. If format 2
        // alone has the override X, the text is "||||X"; Create adds the missing empty lines at
        // the end again.
        for (size_t k = 0; k < lines.size(); ++k) text += (k ? u"||" : u"") + LineBreaksToBarsW(lines[k]);
        f.WriteStringWIfNotEmpty("Overrides", text);
    }
    // As with the language history, the owner's hook comes before the write.
    if (SaveHyphenationExceptions) SaveHyphenationExceptions(Hyphenation);
    WriteKept(f, Hyphenation);
    for (const TKeptSection& section : SoundSections) WriteKept(f, section);

    const TOverusedWordsOptions& ow = OverusedWordsOptions;
    f.SetSection("OverusedWords");
    f.WriteInteger("Flags", ow.Flags);
    f.WriteIntIfChanged("MinDistance", ow.MinDistance, 15);
    f.WriteIntIfChanged("SentSize", ow.SentSize, 25);
    const std::vector<uint8_t> customData = OverusedWords().CustomDataToSave();
    if (!customData.empty()) f.WriteBinary("CustomData", customData);
}

}  // namespace vlx
