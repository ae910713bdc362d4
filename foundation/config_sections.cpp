// The sections of the settings file: what each key fills, its range and
// default, and when it is written.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/char_classes.h"
#include "foundation/command_line.h"
#include "foundation/config_keys.h"
#include "foundation/config_manager.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/language_packs.h"
#include "foundation/number_format.h"
#include "foundation/numeric.h"
#include "foundation/settings_storage.h"
#include "foundation/system_routines.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/gdi/dc.h"
#include "platform/kernel/files.h"
#include "platform/locale/localeinfo.h"
#include "platform/user/user_api.h"

namespace vlx {

// Defines the process-wide option records and moves them between memory and the settings file,
// section by section. Each load method selects a section, reads its keys with their limits and
// defaults into the global records or the manager's members, then repairs values that only make
// sense together. Its save partner writes the same keys, mostly leaving out values equal to the
// default, so a default must be the same on both sides or a left-out value changes on the next
// read. The General section has to be loaded before the window sections, which look at its flags
// and run count. Options come from the bundle handed to the save methods, except for data held by
// the manager or in globals.
TGeneralOptions GeneralOptions;
TViewOptions ViewOptions;
TEditOptions EditOptions;
TLoadSaveOptions LoadSaveOptions;
TGlobalDynamicOptions GlobalDynamicOptions;
TEnvelopeOptions EnvelopeOptions;
TPrintOptions PrintOptions;
TSaveAsWebOptions SaveAsWebOptions;
TClipLibraryOptions ClipLibraryOptions;
TAutocorrectOptions AutocorrectOptions;
TOverusedWordsOptions OverusedWordsOptions;

namespace config_keys {

// Every key descriptor points at the field it fills, so one table row gives name, field, limits
// and default together. The same rows are repeated for WriteInts and must be changed in both
// places.
void ReadInts(TSettingsStorage& s, std::initializer_list<TIntKey> keys) {
    for (const TIntKey& k : keys) *k.Value = s.ReadInteger(k.Name, k.Min, k.Max, k.Default);
}

// The limits in the rows are not used here; only the default and the write rule count. With
// Changed, a FntScale of 200 is left out and a missing key reads as 200 again. NonZero suits only
// keys whose read default is 0, such as DefBulList.
void WriteInts(TSettingsStorage& s, std::initializer_list<TIntKey> keys) {
    for (const TIntKey& k : keys) {
        if (k.Written == TWritten::Always)
            s.WriteInteger(k.Name, *k.Value);
        else if (k.Written == TWritten::Changed)
            s.WriteIntIfChanged(k.Name, *k.Value, k.Default);
        else
            s.WriteIntIfNonZero(k.Name, *k.Value);
    }
}

// Gives exactly 1 or 0 for options kept in a byte, such as Maximize.
uint8_t ReadByteBool(TSettingsStorage& s, std::string_view name, bool defaultValue) {
    return s.ReadBool(name, defaultValue) ? 1 : 0;
}

// The stored bars become line breaks first, then the text is cut at each CR LF pair. Empty pieces
// are dropped, so "Arial||Calibri" gives two entries and an empty value gives an empty list. The
// last piece needs no break after it: its end is the text's end, and stepping two further ends the
// loop.
std::vector<std::u16string> ReadList(TSettingsStorage& s, std::string_view name, std::u16string_view defaultValue) {
    const std::u16string text = BarsToLineBreaksW(s.ReadStringW(name, defaultValue));
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The counterpart of ReadList. The separator goes in only once there is text before it, so an
// empty list gives an empty string, which lets the callers' "if not empty" writes leave the key
// out.
std::u16string JoinList(const std::vector<std::u16string>& lines) {
    std::u16string text;
    for (const std::u16string& line : lines) {
        if (!text.empty()) text += u"||";
        text += LineBreaksToBarsW(line);
    }
    return text;
}

std::string ReadLines(TSettingsStorage& s, std::string_view name) { return BarsToLineBreaks(s.ReadRawString(name)); }

void WriteLinesIfNotEmpty(TSettingsStorage& s, std::string_view name, const std::string& lines) {
    s.WriteStringIfNotEmpty(name, LineBreaksToBars(lines));
}

// With no file, or no such group in it, the section keeps its name but has no lines, which
// WriteKept takes as nothing to write. Old lines are cleared first, so loading twice does not mix
// two states.
void ReadKept(const TIniFile* file, std::string_view name, TKeptSection& section) {
    section.Name = std::string(name);
    section.Lines.clear();
    if (const TIniFileGroup* group = file ? file->Group(name) : nullptr) section.Lines = group->Lines;
}

// Returns before selecting the section when there are no lines. Otherwise the storage is left on
// this section, so a caller must select its own again before writing more keys.
void WriteKept(TSettingsStorage& s, const TKeptSection& section) {
    if (section.Lines.empty()) return;
    s.SetSection(section.Name);
    for (const auto& [key, value] : section.Lines) s.WriteString(key, value);
}

}  // namespace config_keys

using namespace config_keys;

namespace {

// Format names of "SaveSelAsFmt" and "DefDocFmt"; the read-only formats
// and unknown names give RTF.
constexpr const char* kFormatNames[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};

// The result is an index into kFormatNames, for example 2 for "DOCX" and 4 for "COD". The
// comparison is exact, so a name in lower case counts as unknown and gives 0. Indices 3 and 5 are
// known names but also turn into 0.
int32_t ReadFormat(TSettingsStorage& s, std::string_view name) {
    const std::string text = s.ReadRawString(name);
    for (int32_t i = 0; i < 7; ++i)
        if (text == kFormatNames[i]) return i == 3 || i == 5 ? 0 : i;
    return 0;
}

// The range test keeps a bad index from reading past the table; such a value is written as "RTF",
// which ReadFormat turns into 0.
const char* FormatName(int32_t format) { return format >= 0 && format < 7 ? kFormatNames[format] : "RTF"; }

// The control board's panel ids by position.
constexpr int32_t kPanelIds[kControlBoardPanels] = {0, 1, 7, 2, 3, 4, 9, 8, 10, 5, 6};

// Panels have two numberings: ids in the settings file, positions in memory. Id 7 is found at
// position 2; an id that is not in the table gives position 0.
int32_t PanelPosition(int32_t id) {
    for (int32_t p = 0; p < kControlBoardPanels; ++p)
        if (kPanelIds[p] == id) return p;
    return 0;
}

// Moves each bit from its id to its position: a stored set 0x80 holds id 7, which sits at position
// 2, so the result is 0x4. Bits for ids outside the table are dropped.
uint32_t PanelSetFromIds(uint32_t ids) {
    uint32_t positions = 0;
    for (int32_t p = 0; p < kControlBoardPanels; ++p)
        if (ids & (1u << kPanelIds[p])) positions |= 1u << p;
    return positions;
}

// The inverse of PanelSetFromIds, used when saving: position bit 0x4 becomes id bit 0x80 again.
uint32_t PanelSetToIds(uint32_t positions) {
    uint32_t ids = 0;
    for (int32_t p = 0; p < kControlBoardPanels; ++p)
        if (positions & (1u << p)) ids |= 1u << kPanelIds[p];
    return ids;
}

// Searches from the top down and gives 0 for an empty set, so callers make sure that the set has a
// member where position 0 would be wrong.
int32_t HighestPanel(uint32_t set) {
    for (int32_t p = kControlBoardPanels - 1; p >= 0; --p)
        if (set & (1u << p)) return p;
    return 0;
}

// Brings the panel fields into a state the board can show. The order matters: the disabled set is
// settled first, then the first pane's panel, which must be enabled, and only then the second
// pane's set, because that set may hold neither a disabled panel nor the first pane's current one.
void MakeBoardConsistent(TViewOptions& v) {
    constexpr uint32_t kAll = (1u << kControlBoardPanels) - 1;
    v.DisabledPanels &= kAll;
    v.SecondPanePanels &= kAll;
    // At least one panel must stay enabled, so when all are disabled position 0 is enabled again.
    // This also guarantees that the search for a new first panel below finds one.
    if (v.DisabledPanels == kAll) v.DisabledPanels &= ~1u;
    if (v.DisabledPanels & (1u << v.FirstPanel)) v.FirstPanel = HighestPanel(kAll & ~v.DisabledPanels);
    // Only the value 2 keeps a second pane. For other values its set is emptied, and the remaining
    // steps, which depend on that set, are skipped.
    if (v.ControlBoard[1] != 2) {
        v.SecondPanePanels = 0;
        return;
    }
    v.SecondPanePanels &= ~(v.DisabledPanels | (1u << v.FirstPanel));
    // A second pane with no panels left is switched off instead of being shown empty.
    if (!v.SecondPanePanels) {
        v.ControlBoard[1] = 0;
        return;
    }
    // The second pane's current panel must belong to its own set; if not, the member with the
    // highest position takes its place.
    if (!(v.SecondPanePanels & (1u << v.SecondPanel))) v.SecondPanel = HighestPanel(v.SecondPanePanels);
}

// The user's locale measures in metric units.
bool LocaleIsMetric() {
    char16_t buffer[4] = {};
    // The measure is returned as text, "0" for metric. A failed call returns 0 and so counts as
    // not metric.
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, buffer, 4) > 0 && buffer[0] == u'0';
}

// Returns the number of entries loaded. The result of Decode is not needed, since damaged data
// leaves the list empty, the same state as a missing key.
int32_t ReadDocDataList(TSettingsStorage& s, std::string_view name, TDocDataList& list, int32_t recordSize) {
    const std::vector<uint8_t> stored = s.ReadBinary(name);
    if (stored.empty())
        list.Items.clear();
    else
        list.Decode(stored, recordSize);
    return static_cast<int32_t>(list.Items.size());
}

// A folder of the same name does not count as the document, and neither does a path whose
// attributes cannot be read.
bool DocumentThere(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Filters into a separate list, so the one in memory keeps its entries. Documents that are not
// found at the moment of saving are left out of the file.
void WriteDocDataList(TSettingsStorage& s, std::string_view name, const TDocDataList& list, int32_t recordSize) {
    TDocDataList kept;
    const int32_t today = TodayNumber();
    for (const TDocDataList::TEntry& entry : list.Items) {
        if (!DocumentThere(entry.Path)) continue;
        // Only writing records carry a day, the int32 at byte offset 8; the size test comes first
        // so the copy stays inside the block. With today as 1000, a record of day 819 is dropped
        // and one of day 820 is kept.
        if (recordSize == kWritingDataRecordSize && entry.Data.size() >= 12) {
            int32_t day = 0;
            std::memcpy(&day, entry.Data.data() + 8, 4);
            if (day <= today - 181) continue;
        }
        kept.Items.push_back(entry);
    }
    // When nothing is left the key is not written at all, and ReadDocDataList reads a missing key
    // as an empty list.
    if (kept.Items.empty()) return;
    const std::vector<uint8_t> stored = kept.Encode(recordSize);
    if (!stored.empty()) s.WriteBinary(name, stored);
}

int32_t ScreenWidth() { return platform::gdi::ScreenSize().cx; }
int32_t ScreenHeight() { return platform::gdi::ScreenSize().cy; }

}  // namespace

const std::vector<std::u16string>& DefaultFileExtensions() {
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference. The entries are in ascending order.
    static const std::vector<std::u16string> list = {
            u"avi",  u"bmp", u"cod",  u"css", u"dat", u"dll", u"doc", u"docx", u"emf",  u"exe", u"gif", u"htm",
            u"html", u"ini", u"jpeg", u"jpg", u"js",  u"lnk", u"log", u"mp3",  u"mpeg", u"mpg", u"pdf", u"php",
            u"png",  u"rtf", u"tmp",  u"txt", u"wav", u"wmf", u"wmv", u"wri",  u"xls",  u"xml", u"zip"};
    return list;
}

// ------------------------------------------------------------------ General

void TConfigMan::LoadGeneral(TSettingsStorage& s) {
    TGeneralOptions& g = GeneralOptions;
    s.SetSection("General");
    g.RunCount = s.ReadInt("RunCount");
    // Bit 0 is forced on whatever the file says: a stored 6 becomes 7.
    g.Flags = s.ReadIntDef("Flags", kGeneralFlagsDefault) | 1;
    g.FlagsDOn = s.ReadIntDef("FlagsDOn", kFlagsDOnDefault);
    SetApostropheClass(2);
    // Packed values put the first field in the lowest byte, so the default 0x4B4B0201 means 1, 2,
    // 0x4B, 0x4B. The two numbers before the default are the lower and upper limits, packed in the
    // same way. SaveGeneral has to pass the same default.
    s.ReadPackedBytes("ODlgData", &g.ODlgData[0], &g.ODlgData[1], &g.ODlgData[2], &g.ODlgData[3], 0, 0x5F5F0303,
                      0x4B4B0201);
    g.FavSubfolder = s.ReadStringW("FavSubfolder");
    g.SaveSelAsFmt = ReadFormat(s, "SaveSelAsFmt");
    s.ReadPackedBytes("OSDlgData", &g.OSDlgData[0], &g.OSDlgData[1], &g.OSDlgData[2], &g.OSDlgData[3], 0x01010101,
                      0x0A070909, 0x03010808);
    {
        std::string text;
        s.ReadString("SavePicTmplt", "Img%s%s", text);
        g.SavePicTmplt = text;
    }
    g.DocTemplate = s.ReadStringW("DocTemplate");
    g.ImportStylesFile = s.ReadPath("ImportStylesFile");
    // Null pointers stand for bytes the key does not have. Here two bytes are used, and the
    // default 0xFFFF sets both to 255.
    s.ReadPackedBytes("CBCats", &g.CBCats[0], &g.CBCats[1], nullptr, nullptr, 0, 0xFFFF, 0xFFFF);
    g.InsSymbol_Font = s.ReadStringW("InsSymbol_Font");
    ReadInts(s, {{"InsSymbol_Char", &g.InsSymbol_Char, 32, 65535, 32, TWritten::Changed},
                 {"FntScale", &g.FntScale, 1, 1000, 200, TWritten::Changed}});
    g.HiliteCol = s.ReadIntDef("HiliteCol", 0x00FFFF);
    g.FontCol = s.ReadIntDef("FontCol", 0x0000FF);
    g.INDEX_Instr = s.ReadStringW("INDEX_Instr", u"INDEX");
    ReadInts(s, {{"DefBulList", &g.DefBulList, 0, INT32_MAX, 0, TWritten::NonZero},
                 {"DefNumList", &g.DefNumList, 0, INT32_MAX, 0, TWritten::NonZero},
                 {"DefOutlList", &g.DefOutlList, 0, INT32_MAX, 0, TWritten::NonZero}});
    g.LastBulPic = s.ReadPath("LastBulPic");
    // The file stores a yes/no value while the record counts from 1: no or missing gives 1, yes
    // gives 2. SaveGeneral subtracts 1 to get back.
    g.NoteKind = s.ReadBool("NoteKind", false) ? 2 : 1;
    g.Ftn_CustomMarkFont = s.ReadStringW("Ftn_CustomMarkFont", u"Wingdings");
    ReadInts(s, {{"Ftn_CustMarkSymb", &g.Ftn_CustMarkSymb, 32, 65535, 0xF081, TWritten::Changed},
                 {"SideBySide_Zoom", &g.SideBySide_Zoom, 10, 500, 100, TWritten::Changed},
                 {"SideBySide_ZoomKind", &g.SideBySide_ZoomKind, 0, 4, 2, TWritten::Changed},
                 {"NavObjType", &g.NavObjType, 0, 12, 4, TWritten::Changed}});
    s.ReadPackedBytes("TblData", &g.TblData[0], &g.TblData[1], &g.TblData[2], nullptr, 0x010101, 0x3F3F3F, 0x010205);
    ReadInts(s, {{"InsTableRows", &g.InsTableRows, 1, 16384, 5, TWritten::Changed},
                 {"TableToText_CellSep", &g.TableToText_CellSep, 0, 65535, 2, TWritten::Changed},
                 {"WritingTarget", &g.WritingTarget, 10, 1000000, 500, TWritten::Changed},
                 {"WritingTargetType", &g.WritingTargetType, 0, 2, 2, TWritten::Changed}});
    // The default is taken from a freshly built record, so the text stands in one place and
    // SaveGeneral compares with the same one.
    s.ReadString("HRProps", TGeneralOptions().HRProps, g.HRProps);
    static constexpr uint8_t kDropCapDefault[8] = {1, 3, 0, 0, 0, 0, 0, 0};
    s.ReadBinaryInto("DropCapProps", g.DropCapProps, kDropCapDefault);
    g.DropCapFont = s.ReadStringW("DropCapFont");
    g.SavedSearches = s.ReadRawString("SavedSearches");
    g.BFR = ReadList(s, "BFR", {});
    std::sort(g.BFR.begin(), g.BFR.end());
    // The default -1 lies outside 0..4 and so marks a missing key. Only then does the user's
    // locale decide, 0 for metric and 1 otherwise. SaveGeneral writes the key even for a default,
    // so a later change of locale does not alter a saved choice.
    const int32_t measurements = s.ReadInteger("Measurements", 0, 4, -1);
    g.Measurements = static_cast<uint8_t>(measurements >= 0 ? measurements : LocaleIsMetric() ? 0 : 1);
    ReadInts(s, {{"Histories", &g.Histories, 0, 30, 10, TWritten::Changed}});
    {
        const std::string text = s.ReadRawString("FontSizes");
        std::vector<int32_t> sizes;
        // Each size is eight hex digits, four bytes with the lowest first: "18000000" gives 24.
        // Digits left over at the end that do not fill a group of eight are ignored, and a pair
        // that is not hex counts as 0.
        for (size_t i = 0; i + 8 <= text.size(); i += 8) {
            const std::vector<uint8_t> bytes = [&] {
                std::vector<uint8_t> b(4);
                for (size_t k = 0; k < 4; ++k) {
                    int32_t v = ParseHex(text.substr(i + 2 * k, 2));
                    b[k] = static_cast<uint8_t>(v < 0 ? 0 : v);
                }
                return b;
            }();
            int32_t size = 0;
            std::memcpy(&size, bytes.data(), 4);
            sizes.push_back(size);
        }
        // Sorting comes first because unique removes only neighbouring duplicates. Sizes outside
        // 2..2000 go, which also removes groups that were read as 0, and an empty result is
        // replaced by the default sizes, so the list has at least those to offer.
        std::sort(sizes.begin(), sizes.end());
        std::erase_if(sizes, [](int32_t v) { return v < 2 || v > 2000; });
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        if (sizes.empty()) sizes.assign(kDefaultFontSizes.begin(), kDefaultFontSizes.end());
        g.FontSizes = std::move(sizes);
    }
    g.UsrName = s.ReadStringW("UsrName", UserName());
    // The test below uses the value as stored. The default 0x01F0 contains bit 0x80, so a file
    // without this key leaves the edit flags alone.
    const int32_t scFlags = s.ReadInteger("SCFlags", 0, 65535, 0x01F0);
    // Settings of older versions kept one edit option in another bit.
    if (!(scFlags & 0x80) && (EditOptions.Flags & 0x1000)) EditOptions.Flags = (EditOptions.Flags & ~0x1000) | 0x2000;
    // Bit 0x20 is forced on. The default 0x01F0 already contains it, so an untouched value still
    // equals the default and is not written on saving.
    g.SCFlags = scFlags | 0x20;
    ReadInts(s, {{"SCUL", &g.SCUL, 0, 0x04FFFFFF, 0x020000FF, TWritten::Changed}});
    s.ReadPackedBytes("InsPgNum", &g.InsPgNum[0], &g.InsPgNum[1], &g.InsPgNum[2], nullptr, 0, 0x010401, 0x010201);
    ReadInts(s, {{"TxtRender", &g.TxtRender, 0, 4, 4, TWritten::Changed},
                 {"KAccels", &g.KAccels, 0, 2, 0, TWritten::Changed}});
    g.TOC = s.ReadStringW("TOC", TocInstructionDefault());
    g.TocTempl = s.ReadStringW("TocTempl");
    {
        // Cleared first, because the file lists only messages with a non-zero value. The data is
        // pairs of index and value, and data of odd length is ignored. Pairs are applied from the
        // last to the first, so the first pair of a repeated index wins: {3,1,3,2} leaves 1 for
        // message 3. Indices beyond the table are skipped.
        std::fill(std::begin(g.OptMsg), std::end(g.OptMsg), uint8_t(0));
        const std::vector<uint8_t> pairs = s.ReadBinary("OptMsg");
        if (pairs.size() % 2 == 0)
            for (size_t i = pairs.size(); i >= 2; i -= 2)
                if (pairs[i - 2] < kOptionalMessageCount) g.OptMsg[pairs[i - 2]] = pairs[i - 1];
    }
    g.Notif1 = ReadLines(s, "Notif1");
    g.Notif2 = ReadLines(s, "Notif2");
    g.FavFonts = ReadList(s, "FavFonts", u"Arial||Calibri||Times New Roman||Verdana");
    // Kept in sorted order, the order in which SaveGeneral compares the list with the default
    // text.
    std::sort(g.FavFonts.begin(), g.FavFonts.end());
    g.FavSymbols = ReadLines(s, "FavSymbols");
    // Record size 0 means blocks of any length; the writing data below has fixed records. The save
    // calls must pass the same sizes, or the stored blocks are read back with the wrong layout.
    ReadDocDataList(s, "EbookMeta", EbookMeta, 0);
    ReadDocDataList(s, "WritingData", WritingData, kWritingDataRecordSize);
    FormatPalette = s.ReadRawString("FormatPalette");
    ListGallery = s.ReadRawString("ListGallery");
    Toolbars = s.ReadRawString("Toolbars");
    ToolbarsClassic = s.ReadRawString("ToolbarsClassic");
}

// Writes the keys that LoadGeneral reads, along with the language, the version and the hot keys.
// The options come from the bundle; the document data lists are globals, and the hot keys,
// palette, gallery and toolbars are the manager's members.
void TConfigMan::SaveGeneral(TIniFile& f, const TGlobalDynamicOptions& o) {
    // Works on a copy, so sorting the favourite fonts further down does not reorder the caller's
    // list.
    TGeneralOptions g = *o.General;
    f.SetSection("General");
    f.WriteStringIfNotEmpty("UI_Lang", SavedUiLang);
    f.WriteInteger("LastRunVer", kLastRunVersion);
    // Only the written number is raised, not the record. Saving several times in one session
    // therefore writes the same count, and the count grows by one per run and not per save.
    f.WriteInteger("RunCount", g.RunCount + 1);
    f.WriteInteger("Flags", g.Flags);
    f.WriteIntIfChanged("FlagsDOn", g.FlagsDOn, kFlagsDOnDefault);
    f.WriteIntIfNonZero("FlagsDOff", g.FlagsDOff);
    f.WritePackedBytes("ODlgData", &g.ODlgData[0], &g.ODlgData[1], &g.ODlgData[2], &g.ODlgData[3], 0x4B4B0201);
    f.WriteStringWIfNotEmpty("FavSubfolder", g.FavSubfolder);
    if (g.SaveSelAsFmt != 0) f.WriteString("SaveSelAsFmt", FormatName(g.SaveSelAsFmt));
    f.WritePackedBytes("OSDlgData", &g.OSDlgData[0], &g.OSDlgData[1], &g.OSDlgData[2], &g.OSDlgData[3], 0x03010808);
    f.WriteStringIfChanged("SavePicTmplt", g.SavePicTmplt, "Img%s%s");
    f.WriteStringWIfNotEmpty("DocTemplate", g.DocTemplate);
    f.WritePathIfNotEmpty("ImportStylesFile", g.ImportStylesFile);
    f.WritePackedBytes("CBCats", &g.CBCats[0], &g.CBCats[1], nullptr, nullptr, 0xFFFF);
    // Arial is treated like an empty name and left out; LoadGeneral gives an empty string for the
    // missing key.
    if (!g.InsSymbol_Font.empty() && g.InsSymbol_Font != u"Arial") f.WriteStringW("InsSymbol_Font", g.InsSymbol_Font);
    WriteInts(f, {{"InsSymbol_Char", &g.InsSymbol_Char, 32, 65535, 32, TWritten::Changed},
                  {"FntScale", &g.FntScale, 1, 1000, 200, TWritten::Changed}});
    f.WriteIntIfChanged("HiliteCol", g.HiliteCol, 0x00FFFF);
    f.WriteIntIfChanged("FontCol", g.FontCol, 0x0000FF);
    f.WriteStringWIfChanged("INDEX_Instr", g.INDEX_Instr, u"INDEX");
    WriteInts(f, {{"DefBulList", &g.DefBulList, 0, INT32_MAX, 0, TWritten::NonZero},
                  {"DefNumList", &g.DefNumList, 0, INT32_MAX, 0, TWritten::NonZero},
                  {"DefOutlList", &g.DefOutlList, 0, INT32_MAX, 0, TWritten::NonZero}});
    f.WritePathIfNotEmpty("LastBulPic", g.LastBulPic);
    f.WriteIntIfNonZero("NoteKind", g.NoteKind - 1);
    f.WriteStringWIfChanged("Ftn_CustomMarkFont", g.Ftn_CustomMarkFont, u"Wingdings");
    WriteInts(f, {{"Ftn_CustMarkSymb", &g.Ftn_CustMarkSymb, 32, 65535, 0xF081, TWritten::Changed},
                  {"SideBySide_Zoom", &g.SideBySide_Zoom, 10, 500, 100, TWritten::Changed},
                  {"SideBySide_ZoomKind", &g.SideBySide_ZoomKind, 0, 4, 2, TWritten::Changed},
                  {"NavObjType", &g.NavObjType, 0, 12, 4, TWritten::Changed}});
    f.WritePackedBytes("TblData", &g.TblData[0], &g.TblData[1], &g.TblData[2], nullptr, 0x010205);
    WriteInts(f, {{"InsTableRows", &g.InsTableRows, 1, 16384, 5, TWritten::Changed},
                  {"TableToText_CellSep", &g.TableToText_CellSep, 0, 65535, 2, TWritten::Changed},
                  {"WritingTarget", &g.WritingTarget, 10, 1000000, 500, TWritten::Changed},
                  {"WritingTargetType", &g.WritingTargetType, 0, 2, 2, TWritten::Changed}});
    f.WriteStringIfChanged("HRProps", g.HRProps, TGeneralOptions().HRProps);
    static constexpr uint8_t kDropCapDefault[8] = {1, 3, 0, 0, 0, 0, 0, 0};
    // Compares all eight bytes with the same default array as in LoadGeneral; the two arrays must
    // be kept equal.
    if (std::memcmp(g.DropCapProps, kDropCapDefault, 8) != 0) f.WriteBinary("DropCapProps", g.DropCapProps);
    f.WriteStringWIfNotEmpty("DropCapFont", g.DropCapFont);
    f.WriteStringIfNotEmpty("SavedSearches", g.SavedSearches);
    f.WriteStringWIfNotEmpty("BFR", JoinList(g.BFR));
    f.WriteInteger("Measurements", g.Measurements);
    f.WriteIntIfChanged("Histories", g.Histories, 10);
    // Comparing with both end iterators also compares the lengths, so a list that is merely
    // shorter or longer than the default counts as changed.
    if (!std::equal(g.FontSizes.begin(), g.FontSizes.end(), kDefaultFontSizes.begin(), kDefaultFontSizes.end())) {
        std::vector<uint8_t> bytes;
        // Splits each size into four bytes, lowest first, as LoadGeneral expects: 24 becomes 18 00
        // 00 00 in hex.
        for (int32_t size : g.FontSizes)
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(uint32_t(size) >> (8 * i)));
        f.WriteBinary("FontSizes", bytes);
    }
    f.WriteStringW("UsrName", g.UsrName);
    f.WriteIntIfChanged("SCFlags", g.SCFlags, 0x01F0);
    f.WriteIntIfChanged("SCUL", g.SCUL, 0x020000FF);
    f.WritePackedBytes("InsPgNum", &g.InsPgNum[0], &g.InsPgNum[1], &g.InsPgNum[2], nullptr, 0x010201);
    f.WriteIntIfChanged("TxtRender", g.TxtRender, 4);
    f.WriteIntIfChanged("KAccels", g.KAccels, 0);
    // An empty instruction is not stored, so the next load falls back to the default one.
    if (!g.TOC.empty()) f.WriteStringWIfChanged("TOC", g.TOC, TocInstructionDefault());
    f.WriteStringWIfNotEmpty("TocTempl", g.TocTempl);
    {
        // Stores a pair only for messages with a non-zero value. The index has to fit in one byte,
        // which limits the message table to 256 entries.
        std::vector<uint8_t> pairs;
        for (int32_t i = 0; i < kOptionalMessageCount; ++i)
            if (g.OptMsg[i]) pairs.insert(pairs.end(), {static_cast<uint8_t>(i), g.OptMsg[i]});
        if (!pairs.empty()) f.WriteBinary("OptMsg", pairs);
    }
    WriteLinesIfNotEmpty(f, "Notif1", g.Notif1);
    WriteLinesIfNotEmpty(f, "Notif2", g.Notif2);
    // Written even when there are no overrides; four zero bytes then say so.
    f.WriteBinary("HotKeyOverridesEx", HotKeys.Overrides);
    for (int i = 0; i < 4; ++i)
        WriteLinesIfNotEmpty(f, "ComplexCmdHotKeys" + std::to_string(i), HotKeys.ComplexCmdHotKeys[i]);
    WriteLinesIfNotEmpty(f, "SymbolHotKeys", HotKeys.SymbolHotKeys);
    // The default text lists its fonts in alphabetical order, so the list is sorted before
    // joining. The four default fonts then give exactly that text in whatever order they were
    // held, and the key is left out.
    std::sort(g.FavFonts.begin(), g.FavFonts.end());
    f.WriteStringWIfChanged("FavFonts", JoinList(g.FavFonts), u"Arial||Calibri||Times New Roman||Verdana");
    WriteLinesIfNotEmpty(f, "FavSymbols", g.FavSymbols);
    // With this flag set the key is missing from the newly written file, so the stored e-book data
    // ends there.
    if (!(g.FlagsDOff & kFlagsDOffNoEbookData)) WriteDocDataList(f, "EbookMeta", EbookMeta, 0);
    WriteDocDataList(f, "WritingData", WritingData, kWritingDataRecordSize);
    f.WriteStringIfNotEmpty("FormatPalette", FormatPalette);
    if (g.Flags & kGeneralListGallery) f.WriteStringIfNotEmpty("ListGallery", ListGallery);
    f.WriteStringIfNotEmpty("Toolbars", Toolbars);
    f.WriteStringIfNotEmpty("ToolbarsClassic", ToolbarsClassic);
}

// --------------------------------------- DefDocTemplates, Envelopes, MainWnd

namespace {

// These positions are not those of kFormatNames: the two formats that cannot be a default have no
// template, so TXT is 4 here and 6 there.
constexpr const char* kTemplateKeys[5] = {"Template_RTF", "Template_DOC", "Template_DOCX", "Template_COD",
                                          "Template_TXT"};

// Gives for example "_1920x1080", so that each screen size has its own keys for the window's
// place.
std::string ScreenSuffix() { return "_" + std::to_string(ScreenWidth()) + "x" + std::to_string(ScreenHeight()); }

}  // namespace

// Fills the document templates in the global bundle and the separate envelope record. Each of the
// five templates has its own default, taken from a freshly built record.
void TConfigMan::LoadDocumentSections(TSettingsStorage& s) {
    TDefDocTemplates& t = GlobalDynamicOptions.DefDocTemplates;
    const TDefDocTemplates defaults;
    s.SetSection("DefDocTemplates");
    t.DefDocFmt = ReadFormat(s, "DefDocFmt");
    for (int i = 0; i < 5; ++i) t.Templates[i] = s.ReadStringW(kTemplateKeys[i], defaults.Templates[i]);

    TEnvelopeOptions& e = EnvelopeOptions;
    AddressBookFolder = SystemFolderFile(u"Address Books");
    s.SetSection("Envelopes");
    e.LastAddrBook = s.ReadPath("LastAddrBook");
    e.LastAddr = s.ReadStringW("LastAddr");
    e.CSVNames = ReadList(s, "CSVNames", {});
    e.CSVTemplate = s.ReadRawString("CSVTemplate");
    // The default 0x000500 means 0, 5, 0, and the upper limits are 1, 5 and 1.
    s.ReadPackedBytes("Flags", &e.Flags[0], &e.Flags[1], &e.Flags[2], nullptr, 0, 0x010501, 0x000500);
    e.RetAddr = s.ReadStringW("RetAddr");
    ReadInts(s, {{"Width", &e.Width, 1440, 31680, 9360, TWritten::Changed},
                 {"Height", &e.Height, 1440, 31680, 5220, TWritten::Changed},
                 {"DA_Left", &e.DA_Left, 0, 8000, 4000, TWritten::Changed},
                 {"DA_Top", &e.DA_Top, 4000, 8000, 5000, TWritten::Changed},
                 {"RA_Left", &e.RA_Left, 0, 8000, 1000, TWritten::Changed},
                 {"RA_Top", &e.RA_Top, 0, 2000, 1000, TWritten::Changed}});
    e.AddrFont = s.ReadRawString("AddrFont");
}

// The templates come from the bundle that is passed in, but the envelope data comes from the
// global record, whichever bundle is being saved.
void TConfigMan::SaveDocumentSections(TIniFile& f, const TGlobalDynamicOptions& o) {
    const TDefDocTemplates& t = o.DefDocTemplates;
    const TDefDocTemplates defaults;
    f.SetSection("DefDocTemplates");
    if (t.DefDocFmt != 0) f.WriteString("DefDocFmt", FormatName(t.DefDocFmt));
    for (int i = 0; i < 5; ++i) f.WriteStringWIfChanged(kTemplateKeys[i], t.Templates[i], defaults.Templates[i]);

    TEnvelopeOptions e = EnvelopeOptions;
    f.SetSection("Envelopes");
    f.WritePathIfNotEmpty("LastAddrBook", e.LastAddrBook);
    f.WriteStringWIfNotEmpty("LastAddr", e.LastAddr);
    f.WriteStringWIfNotEmpty("CSVNames", JoinList(e.CSVNames));
    f.WriteStringIfNotEmpty("CSVTemplate", e.CSVTemplate);
    f.WritePackedBytes("Flags", &e.Flags[0], &e.Flags[1], &e.Flags[2], nullptr, 0x000500);
    f.WriteStringWIfNotEmpty("RetAddr", e.RetAddr);
    WriteInts(f, {{"Width", &e.Width, 1440, 31680, 9360, TWritten::Changed},
                  {"Height", &e.Height, 1440, 31680, 5220, TWritten::Changed},
                  {"DA_Left", &e.DA_Left, 0, 8000, 4000, TWritten::Changed},
                  {"DA_Top", &e.DA_Top, 4000, 8000, 5000, TWritten::Changed},
                  {"RA_Left", &e.RA_Left, 0, 8000, 1000, TWritten::Changed},
                  {"RA_Top", &e.RA_Top, 0, 2000, 1000, TWritten::Changed}});
    f.WriteStringIfNotEmpty("AddrFont", e.AddrFont);
}

// ---------------------- MainWnd, NewDocParams, Preview, FindReplace, View, Edit

void TConfigMan::LoadWindowSections(TSettingsStorage& s) {
    // Loads the window, new-document, preview, find, view and edit sections. The screen size is
    // taken once and serves the window's place as well as several limits and defaults further
    // down.
    const int32_t width = ScreenWidth(), height = ScreenHeight();
    const std::string suffix = ScreenSuffix();
    s.SetSection("MainWnd");
    const TCommandLineSwitches& switches = CommandLineSwitches();
    // The maximise switch overrides the stored state. The restore switch is looked at afterwards
    // and so wins if both are given. A stored 1 also becomes 0, leaving only 0 and 2.
    MainWnd.State = switches.Has(kSwitchMaximise) ? 2 : s.ReadInteger("State", 0, 2, 2);
    if (MainWnd.State == 1 || switches.Has(kSwitchRestore)) MainWnd.State = 0;
    // The default place is two thirds of the screen with a sixth free on each side: on 1920 x 1080
    // that is left 320, top 180, width 1280, height 720.
    const int32_t defLeft = width / 6, defTop = height / 6, defWidth = 4 * (width / 6), defHeight = 4 * (height / 6);
    MainWnd.Left = s.ReadIntDef("x" + suffix, defLeft);
    MainWnd.Top = s.ReadIntDef("y" + suffix, defTop);
    // The upper limit is raised to 370 on a smaller screen, so that it cannot fall below the lower
    // limit.
    MainWnd.Width = s.ReadInteger("cx" + suffix, 370, std::max(width, 370), defWidth);
    MainWnd.Height = s.ReadInteger("cy" + suffix, 370, std::max(height, 370), defHeight);
    // The place shrunk by 100 pixels on every side must still meet one of
    // the monitors; a place on a monitor that is gone takes the default.
    const int64_t l = int64_t(MainWnd.Left) + 100, t = int64_t(MainWnd.Top) + 100;
    // Computed in 64 bits, since the stored left and top may be any int32 and the sums could
    // overflow. The coordinates are brought back into range for the rectangle below.
    const int64_t r = int64_t(MainWnd.Left) + MainWnd.Width - 100, b = int64_t(MainWnd.Top) + MainWnd.Height - 100;
    auto coordinate = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const RECT inner{coordinate(l), coordinate(t), coordinate(r), coordinate(b)};
    // With one 1920 x 1080 monitor, a window of width 1280 at left -1900 has its shrunk right edge
    // at -720, meets no monitor and gets the default place. The state is kept in either case.
    if (!(l < r && t < b && MonitorFromRect(&inner, MONITOR_DEFAULTTONULL)))
        MainWnd = {MainWnd.State, defLeft, defTop, defWidth, defHeight};

    TGlobalDynamicOptions& d = GlobalDynamicOptions;
    s.SetSection("NewDocParams");
    d.Maximize = ReadByteBool(s, "Maximize", true);
    // With the flag the number continues from the file. Without it the number in memory moves on
    // by one, going from 99 back to 1.
    if (GeneralOptions.Flags & kGeneralKeepNewDocIndex)
        d.NewDoc_Index = s.ReadInteger("NewDoc_Index", 1, 99, 1);
    else
        d.NewDoc_Index = d.NewDoc_Index >= 99 ? 1 : d.NewDoc_Index + 1;
    d.ViewMode = static_cast<uint8_t>(s.ReadInteger("ViewMode", 0, 2, 0));
    d.ViewModeTXT = static_cast<uint8_t>(s.ReadInteger("ViewModeTXT", 0, 2, 2));

    s.SetSection("Preview");
    ReadInts(s, {{"Zoom", &PreviewZoom, 10, 500, 100, TWritten::Changed},
                 {"ZoomKind", &PreviewZoomKind, 0, 4, 4, TWritten::Changed}});
    s.ReadPackedBytes("Ctrls", &PreviewControls[0], &PreviewControls[1], &PreviewControls[2], &PreviewControls[3], 0,
                      0x01030101, 0x01020000);
    MouseMode = static_cast<uint8_t>(s.ReadInteger("MouseMode", 0, 6, 3));

    s.SetSection("FindReplace");
    FindReplace.Size = s.ReadInteger("Size", 0, 1, 0);
    FindReplace.FindTextFlags = s.ReadInteger("FindTextFlags", 0, 255, 0);
    // One loop serves both histories: the pointer in each tuple says which list to fill, and the
    // entries are the keys F0, F1 and so on, or R0, R1 and so on. The list is cleared first so
    // that loading again does not append, and empty entries are skipped, so it may end up shorter
    // than the count.
    for (const auto& [countKey, prefix, list] : {std::tuple{"FindCount", "F", &FindReplace.FindHistory},
                                                 std::tuple{"ReplaceCount", "R", &FindReplace.ReplaceHistory}}) {
        list->clear();
        const int32_t count = s.ReadInteger(countKey, 0, 30, 0);
        for (int32_t i = 0; i < count; ++i) {
            std::u16string entry = s.ReadStringW(prefix + std::to_string(i));
            if (!entry.empty()) list->push_back(std::move(entry));
        }
    }

    TViewOptions& v = ViewOptions;
    s.SetSection("View");
    v.Flags = s.ReadIntDef("Flags", 0xA326);
    // Only while the run count is still 0, and for screens wider than 1.4 times their height: 1920
    // x 1080 passes (19200 > 15120), 1280 x 1024 does not (12800 < 14336). Later runs keep the
    // user's choice.
    if (GeneralOptions.RunCount == 0 && width * 10 > height * 14) v.Flags |= kViewWideScreen;
    v.FldShading = s.ReadInteger("FldShading", 0, 2, 2);
    s.ReadPackedBytes("Toolbars", &v.Toolbars[0], &v.Toolbars[1], &v.Toolbars[2], nullptr, 0, 0x020102, 0x000001);
    s.ReadPackedBytes("DocBar", &v.DocBar[0], &v.DocBar[1], &v.DocBar[2], nullptr, 0x010000, 0x050401, 0x010201);
    // The bar may take up to a third of the screen, 640 on a width of 1920; the inner maximum
    // keeps this limit from falling below 60.
    v.DocBarWidth = s.ReadInteger("DocBarWidth", 60, std::max(60, width / 3), 120);
    v.SBarPanels3 = s.ReadIntDef("SBarPanels3", 0x1FC075) | 0x100000;
    s.ReadPackedBytes("ControlBoard", &v.ControlBoard[0], &v.ControlBoard[1], nullptr, nullptr, 0, 0x0201, 0x0001);
    v.CB_cx = s.ReadInt("CB_cx");
    // Two panel ids share one number, the first pane's in the low 16 bits. 0x00020007 holds ids 7
    // and 2, which are positions 2 and 3. The value is made unsigned so that the shift brings in
    // no sign bits.
    const auto tabs = static_cast<uint32_t>(s.ReadInt("CBTab"));
    v.FirstPanel = PanelPosition(int32_t(tabs & 0xFFFF));
    v.SecondPanel = PanelPosition(int32_t(tabs >> 16));
    v.DisabledPanels = PanelSetFromIds(static_cast<uint32_t>(s.ReadInt("DisCBTabs")));
    v.SecondPanePanels = PanelSetFromIds(static_cast<uint32_t>(s.ReadInt("CBTabs2")));
    // Must follow the reading of all panel fields and of ControlBoard, since it checks them
    // against each other.
    MakeBoardConsistent(v);
    v.DocMapLvls = s.ReadInteger("DocMapLvls", 0, 8, 8);
    v.LstManType = s.ReadInteger("LstManType", 0, 3, 3);
    v.FS_GUI = ReadNarrow<uint8_t>(s, "FS_GUI", 0x80);
    v.DefZoom = s.ReadInteger("DefZoom", -4, 500, 0);
    // The range also admits small positive values that are not accepted as a zoom; 1 to 9 become
    // 0, while 0 and the negative values stay as they are.
    if (v.DefZoom >= 1 && v.DefZoom <= 9) v.DefZoom = 0;
    v.Spotlight = ReadNarrow<uint16_t>(s, "Spotlight", 201);
    // The default height grows with the screen's resolution: 72 at 96 dpi, 108 at 144 dpi. It is
    // capped by the screen height, and heights from 1 to 15 become 0.
    const int32_t spotlightDefault = MulDiv(72, platform::gdi::ScreenDpi(), 96);
    v.SpotlightH = std::min(s.ReadIntDef("SpotlightH", spotlightDefault), height);
    if (v.SpotlightH >= 1 && v.SpotlightH <= 15) v.SpotlightH = 0;
    // The key holds four bytes only. The fifth is taken from the current controls, so the array
    // handed to ApplyViewControls is complete.
    uint8_t controls[5] = {0, 0, 3, 1, ViewControls[4]};
    s.ReadPackedBytes("Ctrls", &controls[0], &controls[1], &controls[2], &controls[3], 0, 0x01030101, 0x01030000);
    ApplyViewControls(controls);

    TEditOptions& e = EditOptions;
    s.SetSection("Edit");
    e.Flags = s.ReadIntDef("Flags", 0x2095BF);
    e.DozerOzez_SuggAddedLength = s.ReadInteger("DozerOzez_SuggAddedLength", 1, 20, 2);
    e.CollapsibleHeadings = static_cast<uint8_t>(s.ReadInteger("ColH", 0, 2, 0));
    e.ClipFmts = ReadNarrow<uint8_t>(s, "ClipFmts", 0);
    // When all four low bits are set the whole value is reset, higher bits included: 0x1F becomes
    // 0 just as 0x0F does.
    if ((e.ClipFmts & 15) == 15) e.ClipFmts = 0;
    e.MargBellArea = s.ReadInteger("MargBellArea", 0, 15840, 720);
    // The flags share one number with the three caret styles: the default 0x01050002 means flags 2
    // and styles 0, 5 and 1.
    s.ReadPackedBytes("CaretFlags", &e.CaretFlags, &e.Carets[0].Style, &e.Carets[1].Style, &e.Carets[2].Style, 0,
                      0x091414FF, 0x01050002);
    e.Carets[0].Color = s.ReadIntDef("CaretCol", 0);
    e.Carets[1].Color = s.ReadIntDef("CaretOvrCol", 0x0000FF);
    e.Carets[2].Color = s.ReadIntDef("CaretIndCol", 0x00FF00);
    e.HLinkULine = s.ReadInt("HLinkULine");
    e.HLinkColor = s.ReadIntDef("HLinkColor", 0xFF0000);
    e.PrefCurPos = s.ReadInteger("PrefCurPos", 0, 3, 3);
}

// The window's place, the preview, the find data and the view controls come from the manager; the
// new-document, view and edit values come from the bundle.
void TConfigMan::SaveWindowSections(TIniFile& f, const TGlobalDynamicOptions& o) {
    const std::string suffix = ScreenSuffix();
    f.SetSection("MainWnd");
    f.WriteIntIfChanged("State", MainWnd.State, 2);
    // The place is written even when it equals the default, because that default depends on the
    // screen size.
    f.WriteInteger("x" + suffix, MainWnd.Left);
    f.WriteInteger("y" + suffix, MainWnd.Top);
    f.WriteInteger("cx" + suffix, MainWnd.Width);
    f.WriteInteger("cy" + suffix, MainWnd.Height);

    f.SetSection("NewDocParams");
    f.WriteIntIfChanged("Maximize", o.Maximize, 1);
    f.WriteInteger("NewDoc_Index", o.NewDoc_Index);
    f.WriteIntIfChanged("ViewMode", o.ViewMode, 0);
    f.WriteIntIfChanged("ViewModeTXT", o.ViewModeTXT, 2);

    f.SetSection("Preview");
    f.WriteIntIfChanged("Zoom", PreviewZoom, 100);
    f.WriteIntIfChanged("ZoomKind", PreviewZoomKind, 4);
    f.WritePackedBytes("Ctrls", &PreviewControls[0], &PreviewControls[1], &PreviewControls[2], &PreviewControls[3],
                       0x01020000);
    f.WriteIntIfChanged("MouseMode", MouseMode, 3);

    f.SetSection("FindReplace");
    f.WriteIntIfChanged("Size", FindReplace.Size, 0);
    f.WriteIntIfNonZero("FindTextFlags", FindReplace.FindTextFlags);
    // With this flag neither the counts nor the entries are written, so both histories are empty
    // after the next load.
    if (!(o.General->FlagsDOff & kFlagsDOffNoFindHistories)) {
        for (const auto& [countKey, prefix, list] : {std::tuple{"FindCount", "F", &FindReplace.FindHistory},
                                                     std::tuple{"ReplaceCount", "R", &FindReplace.ReplaceHistory}}) {
            // The limit of 30 matches the range in which LoadWindowSections reads the count. Only
            // the first 30 entries are stored.
            const auto count = static_cast<int32_t>(std::min<size_t>(list->size(), 30));
            f.WriteIntIfNonZero(countKey, count);
            for (int32_t i = 0; i < count; ++i) f.WriteStringW(prefix + std::to_string(i), (*list)[size_t(i)]);
        }
    }

    TViewOptions v = *o.View;
    f.SetSection("View");
    f.WriteInteger("Flags", v.Flags);
    f.WriteIntIfChanged("FldShading", v.FldShading, 2);
    f.WritePackedBytes("Toolbars", &v.Toolbars[0], &v.Toolbars[1], &v.Toolbars[2], nullptr, 0x000001);
    f.WritePackedBytes("DocBar", &v.DocBar[0], &v.DocBar[1], &v.DocBar[2], nullptr, 0x010201);
    f.WriteIntIfChanged("DocBarWidth", v.DocBarWidth, 120);
    f.WriteInteger("SBarPanels3", v.SBarPanels3);
    f.WritePackedBytes("ControlBoard", &v.ControlBoard[0], &v.ControlBoard[1], nullptr, nullptr, 0x0001);
    f.WriteIntIfNonZero("CB_cx", v.CB_cx);
    // Turns positions back into ids, which is the form the file uses: positions 2 and 3 give 7 and
    // 2, together 0x00020007. Both fields index the table directly and so must be valid positions.
    f.WriteInteger("CBTab", kPanelIds[v.FirstPanel] | (kPanelIds[v.SecondPanel] << 16));
    f.WriteInteger("DisCBTabs", static_cast<int32_t>(PanelSetToIds(v.DisabledPanels)));
    f.WriteInteger("CBTabs2", static_cast<int32_t>(PanelSetToIds(v.SecondPanePanels)));
    f.WriteIntIfChanged("DocMapLvls", v.DocMapLvls, 8);
    f.WriteIntIfChanged("LstManType", v.LstManType, 3);
    f.WriteIntIfChanged("FS_GUI", v.FS_GUI, 0x80);
    f.WriteIntIfNonZero("DefZoom", v.DefZoom);
    f.WriteIntIfChanged("Spotlight", v.Spotlight, 201);
    // The default is worked out anew from the current resolution, with the same formula as on
    // loading.
    f.WriteIntIfChanged("SpotlightH", v.SpotlightH, MulDiv(72, platform::gdi::ScreenDpi(), 96));
    f.WritePackedBytes("Ctrls", &ViewControls[0], &ViewControls[1], &ViewControls[2], &ViewControls[3], 0x01030000);

    TEditOptions e = *o.Edit;
    f.SetSection("Edit");
    f.WriteInteger("Flags", e.Flags);
    f.WriteIntIfChanged("DozerOzez_SuggAddedLength", e.DozerOzez_SuggAddedLength, 2);
    f.WriteIntIfNonZero("ColH", e.CollapsibleHeadings);
    f.WriteIntIfNonZero("ClipFmts", e.ClipFmts);
    f.WriteIntIfChanged("MargBellArea", e.MargBellArea, 720);
    f.WritePackedBytes("CaretFlags", &e.CaretFlags, &e.Carets[0].Style, &e.Carets[1].Style, &e.Carets[2].Style,
                       0x01050002);
    // The three caret colours have different defaults. Only the first one is 0 and can use the
    // non-zero rule; the others are compared with the colours used on loading.
    f.WriteIntIfNonZero("CaretCol", e.Carets[0].Color);
    f.WriteIntIfChanged("CaretOvrCol", e.Carets[1].Color, 0x0000FF);
    f.WriteIntIfChanged("CaretIndCol", e.Carets[2].Color, 0x00FF00);
    f.WriteIntIfNonZero("HLinkULine", e.HLinkULine);
    f.WriteIntIfChanged("HLinkColor", e.HLinkColor, 0xFF0000);
    f.WriteIntIfChanged("PrefCurPos", e.PrefCurPos, 3);
}

}  // namespace vlx
