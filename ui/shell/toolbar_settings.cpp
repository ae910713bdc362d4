/*
 * Holds the toolbars' default contents and sizes, and the user's changes to them, read from and
 * written to hex text. Loading decodes the text to bytes, resets the object to its layout's
 * defaults and then lets each tagged record overwrite one setting, so anything not stored stays
 * default. Queries about lists, widths and rows look at the stored value first and fall back to
 * the static tables, which are indexed by bar id. Stored data names bars by separate codes,
 * translated both ways here. Two shared objects exist, one per layout, and a view option picks the
 * active one.
 */
#include "ui/shell/toolbar_settings.h"

#include <algorithm>

#include "foundation/settings.h"
#include "platform/user/user_api.h"
#include "ui/shell/toolbar_images.h"

namespace vlx {

namespace {

constexpr int32_t kS = 150100;  // separator
// Upper limit in pixels for a stored bar length or side width.
constexpr int32_t kMaxStoredLength = 16384;
constexpr int32_t kMaxStoredRows = 64;
constexpr int32_t kMaxListItems = 1024;
constexpr int32_t kR = 150101;  // row break

constexpr int32_t kFile[] = {100, 120,   180, 1260, 200, 300, 240, 260, 290,  280,  125,
                             265, 12310, 123, 231,  232, 230, 202, 220, 1311, 1312, 233};
constexpr int32_t kEdit[] = {3840, 3860, 3640, 3420, 3340, 3360, 3200, 3740, 8050, 3920, 3500, 3680, 3925, 3745,
                             5250, 4040, 3930, 3931, 3880, 3900, 4500, 6400, 3440, 3445, 3460, 3480, 3485};
constexpr int32_t kFont[] = {212100, 212200, 12120, 12140, 12160, 12170, 704,   705,   702,
                             12180,  12200,  12380, 12400, 12215, 12210, 12150, 12171, 12360,
                             12340,  12240,  12220, 12020, 12040, 12320, 12000};
constexpr int32_t kParagraph[] = {209050, 9080, 9081, 9082, 9083, 9320, 9321, 9322, 9120, 9100, 9170, 9235, 9180,
                                  9200,   9220, 9300, 9270, 9271, 9272, 9310, 9020, 9040, 9260, 9285, 9000};
constexpr int32_t kInsert[] = {3580, 3540, 3560, 3620, 3600, 15600, 5050, 4540, 4531,  15900, 3520,
                               4600, 5300, 5295, 5051, 5052, 3630,  5000, 3590, 15750, 5100,  3595};
constexpr int32_t kView[] = {6000, 7000, 6500, 7200, 6060, 6065, 6020, 8120, 90400, 90000, 90020, 90040, 8125, 8110};
constexpr int32_t kTools[] = {800, 12440, 870, 850, 863, 600, 880, 890, 1200, 4120};
// The classic layout's main bar in one list: separators split its groups and the single kR starts
// the second row. The literal 150100 is the same value as kS.
constexpr int32_t kClassic[] = {100,    120,  180,    300,    1260,   150100, 280,   290,   800,   kS,    3420, 3340,
                                3360,   702,  kS,     3840,   3860,   kS,     3580,  4540,  15900, 15600, kS,   6000,
                                100000, kR,   209050, 212100, 212200, kS,     12120, 12140, 12160, kS,    9080, 9081,
                                9082,   9083, kS,     9321,   9320,   9120,   9100,  kS,    704,   705};
constexpr int32_t kBar10[] = {4546, 4547, 4548};
constexpr int32_t kBar11[] = {4541, 4545, 4550, 4555, 4560, 4565, 4561};
constexpr int32_t kBar12[] = {4601, 4650, 4640, 4645, 4620, 4655, 4630};
constexpr int32_t kBar13[] = {5330, 5334, 5332, 5333, 5331, 5335};
constexpr int32_t kBar14[] = {1313, 1314, 1316, 1315};
constexpr int32_t kBar15[] = {7400, 7401, 7350, 3570, 3571, 15700, 7340, 7300, 7410};
constexpr int32_t kBar16[] = {9560, 9562, 9564, 9370, 9371, 9380, 9340, 9341, 9535, 9530, 9531, 9532};
constexpr int32_t kBar17[] = {9561, 9563, 9565, 9372, 9373, 9381, 9342, 9343, 9536, 9350, 9351};
constexpr int32_t kBar18[] = {90405, 90401, 90402, 90403, 90406, 90407};
constexpr int32_t kBar19[] = {16000, 15950, 16100, 16170, 16110, 15940, 16180, 16111,
                              16150, 16156, 16155, 16190, 16112, 16160, 16113};
constexpr int32_t kBar20[] = {15001, 3700, 15045, 15046, 15049, 15047, 15092, 15093};
constexpr int32_t kBar21[] = {15110, 15115, 15120};
constexpr int32_t kBar22[] = {5074, 5075, 5080, 5085, 5058, 5063};
constexpr int32_t kBar23[] = {5074, 5076, 5081, 5086, 5057, 5064};
constexpr int32_t kBar24[] = {5074, 5059, 5080, 5085, 5081, 5086, 5062};
constexpr int32_t kBar25[] = {15640, 15641, 15642, 15643};
constexpr int32_t kBar26[] = {8121, 8122};
constexpr int32_t kBar27[] = {8126, 8127, 8128};
constexpr int32_t kBar28[] = {15130, 15131, 15132};
constexpr int32_t kBar29[] = {703, 291};
constexpr int32_t kHelp[] = {100000, 101120, 640};

// Indexed by bar id, so the order must match kBarNames, kBarCodes and the width tables. Bars 7 to
// 9 and 31 have no default items.
const std::span<const int32_t> kDefaultLists[kCommandBarCount] = {
        kFile,  kEdit,  kFont,  kParagraph, kInsert, kView,  kTools, {},     {},     {},     kBar10,
        kBar11, kBar12, kBar13, kBar14,     kBar15,  kBar16, kBar17, kBar18, kBar19, kBar20, kBar21,
        kBar22, kBar23, kBar24, kBar25,     kBar26,  kBar27, kBar28, kBar29, kHelp,  {}};

// A carriage return inside a name is part of the string that CommandBarName hands out.
constexpr std::string_view kBarNames[kCommandBarCount] = {"File",
                                                          "Edit",
                                                          "Font",
                                                          "Paragraph",
                                                          "Insert",
                                                          "View",
                                                          "Tools",
                                                          "Custom 1",
                                                          "Custom 2",
                                                          "Custom 3",
                                                          "Hyperlink\rHistory",
                                                          "Hyperlink",
                                                          "Table of\rContents",
                                                          "Index",
                                                          "Document\rProject",
                                                          "Header &\rFooter",
                                                          "Bulleted List",
                                                          "Numbered List",
                                                          "View Side\rBy Side",
                                                          "Table",
                                                          "Picture",
                                                          "Horizontal\rLine",
                                                          "Footnote",
                                                          "Endnote",
                                                          "Footnote &\rEndnote",
                                                          "Section\rBreak",
                                                          "Spotlight",
                                                          "Split",
                                                          "Drop Cap",
                                                          "Print\rPreview",
                                                          "Help",
                                                          "Document Bar"};

// Bar id -> stored code.
constexpr int32_t kBarCodes[kCommandBarCount] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 28, 14, 15,
                                                 16, 17, 18, 19, 20, 29, 21, 22, 23, 24, 30, 31, 32, 25, 26, 27};

// Default widths in the top position by icon size and spacing (size 0
// normal, size 0 compact, size 1 normal ...), at 96 dpi.
struct TWidthRow {
    // Indexed by SizeColumn(), that is icon size * 2 plus 1 when compact: size 1 compact reads
    // entry 3.
    std::array<int32_t, 6> Widths;
};
// The number in a row's name is the lowest bar id using it; several bars share a row through
// kBarWidthRows.
constexpr TWidthRow kW0{{138, 118, 153, 134, 171, 151}};
constexpr TWidthRow kW1{{114, 98, 127, 111, 141, 125}};
constexpr TWidthRow kW2{{146, 126, 163, 143, 181, 161}};
constexpr TWidthRow kW5{{70, 60, 78, 68, 86, 76}};
constexpr TWidthRow kW6{{82, 70, 91, 79, 101, 89}};
constexpr TWidthRow kW7{{125, 125, 150, 150, 180, 180}};
constexpr TWidthRow kW10{{38, 32, 42, 36, 46, 40}};
constexpr TWidthRow kW15{{102, 88, 114, 100, 126, 112}};
constexpr TWidthRow kW30{{50, 42, 55, 47, 61, 53}};
constexpr TWidthRow kW31{{270, 270, 270, 270, 270, 270}};
constexpr const TWidthRow* kBarWidthRows[kCommandBarCount] = {
        &kW0,  &kW1,  &kW2, &kW0,  &kW2, &kW5,  &kW6, &kW7, &kW7, &kW7,  &kW10, &kW5,  &kW5,  &kW5,  &kW10, &kW15,
        &kW15, &kW15, &kW5, &kW15, &kW5, &kW10, &kW5, &kW5, &kW5, &kW10, &kW10, &kW10, &kW10, &kW10, &kW30, &kW31};
constexpr TWidthRow kSideWidths{{146, 126, 163, 143, 181, 161}};
// Rows a bar takes in a side position while SideRows holds 0 for it.
constexpr int32_t kDefaultSideRows[kCommandBarCount] = {3, 3, 3, 3, 3, 2, 2, 1, 1, 1, 1, 2, 1, 1, 1, 2,
                                                        2, 2, 1, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 2};

// A combo box's command id and its default widths, in the same column order as TWidthRow and also
// unscaled.
struct TComboRow {
    int32_t Id;
    std::array<int32_t, 6> Widths;
};
constexpr TComboRow kComboTable[] = {
        {206100, {60, 54, 68, 62, 76, 70}}, {209050, {128, 112, 143, 128, 161, 145}},
        {209150, {80, 80, 80, 80, 80, 80}}, {212100, {88, 75, 103, 93, 116, 108}},
        {212200, {44, 42, 46, 42, 51, 45}},
};

// Commands whose button has an arrow part beside it; MinBarWidth adds ArrowPartWidth for these,
// whereas those in kMenuButtonIds count as a plain button.
constexpr int32_t kDropDownIds[] = {100,   120,   200,  300,  640,  850,   1260,   3360,  3485, 3960,
                                    3540,  3560,  3580, 3600, 3620, 3740,  702,    704,   705,  12440,
                                    15600, 15900, 9320, 9321, 9322, 12160, 100000, 101120};
constexpr int32_t kMenuButtonIds[] = {4040,  8127,  9235,  12150, 15001, 15049, 15640,
                                      15670, 15810, 15940, 15950, 16170, 16180};

template <size_t N>
bool Contains(const int32_t (&table)[N], int32_t id) {
    return std::find(std::begin(table), std::end(table), id) != std::end(table);
}

// Writes the low byte first and drops everything above 16 bits, so callers must keep record
// lengths within 65535.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutI32(std::vector<uint8_t>& out, int32_t value) {
    const auto v = uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}
// Reads the bytes PutI32 writes, low byte first on any machine. The caller must make sure four
// bytes are readable. Each byte is widened to unsigned first, so the top one is not shifted into a
// sign bit.
int32_t GetI32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
// Layout of a record: 16-bit tag, 16-bit length in bytes (not in values), then the values. Tag 5
// with the value 1 becomes 05 00 04 00 01 00 00 00.
void PutRecord(std::vector<uint8_t>& out, uint16_t tag, const std::vector<int32_t>& values) {
    PutU16(out, tag);
    PutU16(out, uint32_t(values.size() * 4));
    for (int32_t v : values) PutI32(out, v);
}

// Both divisions drop the fraction, so the width must reach 14 whole inches: at 96 dpi 1343 pixels
// give 13 and fail, 1344 give 14 and pass.
bool ScreenWiderThan13Inches() {
    const int32_t dpi = int32_t(GetDpiForSystem());
    return dpi > 0 && GetSystemMetrics(SM_CXSCREEN) / dpi > 13;
}

}  // namespace

std::string_view CommandBarName(int32_t barId) {
    return barId >= 0 && barId < kCommandBarCount ? kBarNames[barId] : std::string_view();
}

// The classic layout replaces the list of kClassicBar alone; its other bars share the modern
// defaults. The spans point at static tables and so stay valid.
std::span<const int32_t> DefaultBarList(int32_t barId, bool classic) {
    if (barId < 0 || barId >= kCommandBarCount) return {};
    if (classic && barId == kClassicBar) return kClassic;
    return kDefaultLists[barId];
}

int32_t BarCodeOf(int32_t barId) { return barId >= 0 && barId < kCommandBarCount ? kBarCodes[barId] : -1; }

// Inverse of BarCodeOf. Codes are unique but do not follow the ids throughout: code 28 is bar 13
// while code 14 is bar 14. An unknown code gives -1, which callers must test before indexing.
int32_t BarIdOfCode(int32_t code) {
    for (int32_t id = 0; id < kCommandBarCount; ++id)
        if (kBarCodes[id] == code) return id;
    return -1;
}

bool IsBarComboId(int32_t id) {
    return std::any_of(std::begin(kComboTable), std::end(kComboTable), [id](const TComboRow& r) { return r.Id == id; });
}

// The result is for 96 dpi and the caller scales it. Command 212100 at icon size 1 compact reads
// column 3, which is 93. An id that is not a combo box gives 0.
int32_t ComboTableWidth(int32_t id, int32_t iconSizeIndex, bool compact) {
    const int32_t column = std::clamp(iconSizeIndex, 0, 2) * 2 + (compact ? 1 : 0);
    for (const TComboRow& r : kComboTable)
        if (r.Id == id) return r.Widths[size_t(column)];
    return 0;
}

bool IsDropDownCommand(int32_t id) { return Contains(kDropDownIds, id); }
bool IsMenuButtonCommand(int32_t id) { return Contains(kMenuButtonIds, id); }

// ---- TToolbarSettings ----

TToolbarSettings::TToolbarSettings(uint8_t layout) : Layout(layout) { ResetToDefaults(); }

// Everything but Layout is set here, and Layout decides which defaults apply. Clearing Changed
// means that Save leaves the stored text alone until something is loaded or altered.
void TToolbarSettings::ResetToDefaults() {
    const bool classic = Layout == 1;
    Changed = 0;
    ShowContextBarsWhileCustomizing = 0;
    IconLightness = classic ? 4 : 1;
    Rows = classic ? 2 : 3;
    Compact = 1;
    // The modern layout starts with the larger icon size on a wide screen; the classic one starts
    // at size 0 without asking the system.
    IconSizeIndex = classic ? 0 : (ScreenWiderThan13Inches() ? 1 : 0);
    CategoryLabels = 1;
    HiddenBars = classic ? std::vector<int32_t>{} : std::vector<int32_t>{7, 8, 9};
    HintMode = 1;
    ComboPreviews = 1;
    // Zero in BarWidths, SideRows and SideWidth means nothing is stored, and the query methods
    // then use the tables.
    BarWidths.fill(0);
    SideRows.fill(0);
    // An absent list means the default one. That differs from a present but empty list, which
    // leaves the bar without items.
    for (auto& list : CustomLists) list.reset();
    SideWidth = 0;
    ComboWidths.clear();
}

// Applies records on top of the current state without resetting it, so Load resets first. Unknown
// tags are skipped by their length. For the single-value settings a repeated tag overwrites the
// earlier one, while hidden bars add up and a bar's first custom list wins.
void TToolbarSettings::LoadFromBytes(std::span<const uint8_t> value) {
    // Any stored bytes count as a change, so Save writes the settings back even if nothing is
    // altered later.
    Changed = value.empty() ? 0 : 1;
    size_t pos = 0;
    bool hiddenRead = false;
    // pos never passes the end, so this unsigned subtraction cannot wrap; fewer than four leftover
    // bytes are ignored.
    while (value.size() - pos >= 4) {
        const uint32_t tag = uint32_t(value[pos]) | uint32_t(value[pos + 1]) << 8;
        const size_t length = size_t(value[pos + 2]) | size_t(value[pos + 3]) << 8;
        pos += 4;
        // A record cut short ends the reading; the records before it keep their effect.
        if (length > value.size() - pos) break;
        const uint8_t* data = value.data() + pos;
        pos += length;
        // A record is applied only when its length suits its tag.
        const bool oneInt = length >= 4;
        const int32_t first = oneInt ? GetI32(data) : 0;
        switch (tag) {
            case 5:
                if (oneInt) ShowContextBarsWhileCustomizing = first != 0;
                break;
            case 10:
                // Just the low byte is looked at: 3 is taken, while 5 or -1 (255) falls back to
                // the layout's default.
                if (oneInt) IconLightness = uint8_t(first) > 4 ? (Layout == 1 ? 4 : 1) : uint8_t(first);
                break;
            case 20:
                // Accepts 1 to 5 rows; 0 or more gives the layout's default.
                if (oneInt) Rows = uint8_t(first) == 0 || uint8_t(first) > 5 ? (Layout == 1 ? 2 : 3) : uint8_t(first);
                break;
            case 30:
                if (oneInt) Compact = first != 0;
                break;
            case 35:
                // Larger values become 2, which keeps the index inside the three size pairs of the
                // width tables.
                if (oneInt) IconSizeIndex = std::min<uint8_t>(uint8_t(first), 2);
                break;
            case 40:
                if (length % 4 != 0) break;
                // The first such record replaces the default hidden bars, so an empty one means
                // that no bar is hidden. Later ones must not clear again, since they add to the
                // list.
                if (!hiddenRead) HiddenBars.clear();
                hiddenRead = true;
                for (size_t i = 0; i < length; i += 4) {
                    const int32_t id = BarIdOfCode(GetI32(data + i));
                    // Skips codes of unknown bars, and the document bar, which stored data cannot
                    // hide.
                    if (id < 0 || id == kDocumentBarBar) continue;
                    if (std::find(HiddenBars.begin(), HiddenBars.end(), id) == HiddenBars.end())
                        HiddenBars.push_back(id);
                }
                break;
            case 50:
                if (oneInt) CategoryLabels = first != 0;
                break;
            case 60:
                // A mode past the known three is read as no extended hints.
                if (oneInt) HintMode = uint8_t(first) > 2 ? 0 : uint8_t(first);
                break;
            case 62:
                if (oneInt) ComboPreviews = first != 0;
                break;
            case 70:
            case 75:
                // Both tags hold pairs of bar code and value, eight bytes each; a record with a
                // partial pair is ignored whole.
                if (length % 8 != 0) break;
                for (size_t i = 0; i < length; i += 8) {
                    const int32_t id = BarIdOfCode(GetI32(data + i));
                    const int32_t v = GetI32(data + i + 4);
                    // The help bar takes no stored size, and SaveToBytes leaves it out likewise.
                    if (id < 0 || id == kHelpBar) continue;
                    // Sizes past any screen are cut to one, so that no sum
                    // of bar lengths or rows can overflow.
                    if (tag == 70 && v >= 36) BarWidths[size_t(id)] = std::min(v, kMaxStoredLength);
                    // Zero or negative row counts are passed over, leaving the default in force.
                    if (tag == 75 && v > 0) SideRows[size_t(id)] = std::min(v, kMaxStoredRows);
                }
                break;
            case 80: {
                // The first value is the bar's code and the rest are its items. A record of just
                // the code stores an empty list, which is kept as the user's choice of an empty
                // bar.
                if (!oneInt || length % 4 != 0) break;
                const int32_t id = BarIdOfCode(first);
                if (id < 0 || CustomLists[size_t(id)]) break;
                // A bar holds at most a screen's worth of items; the rest of
                // an overlong list is dropped.
                std::vector<int32_t> list;
                // Counted in bytes including the code: at most 4 + 4 * 1024 = 4100, so 1024 items.
                const size_t end = std::min<size_t>(length, 4 + 4 * size_t(kMaxListItems));
                list.reserve((end - 4) / 4);
                for (size_t i = 4; i < end; i += 4) list.push_back(GetI32(data + i));
                CustomLists[size_t(id)] = std::move(list);
                break;
            }
            case 100:
                // Out-of-range widths are pulled to the limits, so 10 becomes 36, and the result
                // never reads as the unset 0.
                if (oneInt) SideWidth = std::clamp(first, 36, kMaxStoredLength);
                break;
            case 110:
                // Kept as raw bytes in groups of 12: bar code, command id, width. The widths are
                // not checked here but limited in StoredComboWidth.
                if (length % 12 == 0) ComboWidths.assign(data, data + length);
                break;
            default: break;
        }
    }
}

// Writes the single settings in any case, but sizes, lists and combo widths just where they are
// set, so unset ones follow the defaults at the next load.
std::vector<uint8_t> TToolbarSettings::SaveToBytes() const {
    std::vector<uint8_t> out;
    PutRecord(out, 5, {ShowContextBarsWhileCustomizing});
    PutRecord(out, 10, {IconLightness});
    PutRecord(out, 20, {Rows});
    PutRecord(out, 30, {Compact});
    PutRecord(out, 35, {IconSizeIndex});
    // Works on a copy, since the method is const. Sorting by id before translating to codes makes
    // the bytes independent of the order in which bars were hidden.
    std::vector<int32_t> hidden = HiddenBars;
    std::sort(hidden.begin(), hidden.end());
    for (int32_t& id : hidden) id = BarCodeOf(id);
    PutRecord(out, 40, hidden);
    PutRecord(out, 50, {CategoryLabels});
    PutRecord(out, 60, {HintMode});
    PutRecord(out, 62, {ComboPreviews});
    for (const uint16_t tag : {uint16_t(70), uint16_t(75)}) {
        const auto& values = tag == 70 ? BarWidths : SideRows;
        std::vector<int32_t> pairs;
        for (int32_t id = 0; id < kCommandBarCount; ++id)
            if (values[size_t(id)] != 0 && id != kHelpBar) {
                pairs.push_back(BarCodeOf(id));
                pairs.push_back(values[size_t(id)]);
            }
        // A record holds at most 65535 bytes; 32 pairs never come near.
        if (!pairs.empty()) PutRecord(out, tag, pairs);
    }
    for (int32_t id = 0; id < kCommandBarCount; ++id) {
        if (!CustomLists[size_t(id)]) continue;
        std::vector<int32_t> record{BarCodeOf(id)};
        const auto& list = *CustomLists[size_t(id)];
        // Keeps the 16-bit length from overflowing: 16382 items plus the code are 16383 values, or
        // 65532 bytes.
        const size_t kept = std::min<size_t>(list.size(), 65535 / 4 - 1);
        record.insert(record.end(), list.begin(), list.begin() + ptrdiff_t(kept));
        PutRecord(out, 80, record);
    }
    if (SideWidth > 0) PutRecord(out, 100, {SideWidth});
    if (!ComboWidths.empty()) {
        // Cuts to whole 12-byte entries, at most 5461 of them (65532 bytes), so the loader's
        // length test passes.
        const size_t kept = std::min<size_t>(ComboWidths.size() / 12 * 12, 65535 / 12 * 12);
        // The entries are already stored low byte first, so the header is written by hand and the
        // bytes copied as they are.
        PutU16(out, 110);
        PutU16(out, uint32_t(kept));
        out.insert(out.end(), ComboWidths.begin(), ComboWidths.begin() + ptrdiff_t(kept));
    }
    return out;
}

// Replaces all settings by what the text holds. Decoding stops at the first pair with a character
// that is not a hex digit, and an odd last digit is dropped: "0A1" gives the single byte 10. Empty
// text leaves the plain defaults.
void TToolbarSettings::Load(std::string_view hexText) {
    std::vector<uint8_t> bytes;
    bytes.reserve(hexText.size() / 2);
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i + 1 < hexText.size(); i += 2) {
        const int hi = nibble(hexText[i]), lo = nibble(hexText[i + 1]);
        if (hi < 0 || lo < 0) break;
        bytes.push_back(uint8_t(hi << 4 | lo));
    }
    // The reset must come first: LoadFromBytes touches just what the records name, so values of an
    // earlier load would otherwise remain.
    ResetToDefaults();
    LoadFromBytes(bytes);
}

// Leaves the caller's text untouched while Changed is 0, and does not clear the flag after
// writing.
void TToolbarSettings::Save(std::string& hexText) const {
    if (!Changed) return;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    hexText.clear();
    for (uint8_t b : SaveToBytes()) {
        hexText.push_back(kDigits[b >> 4]);
        hexText.push_back(kDigits[b & 15]);
    }
}

// The span may point into the object's own list, so it must not be used after that list is
// replaced or reset. A present list wins even when it is empty.
std::span<const int32_t> TToolbarSettings::BarList(int32_t barId) const {
    if (barId < 0 || barId >= kCommandBarCount) return {};
    if (CustomLists[size_t(barId)]) return *CustomLists[size_t(barId)];
    return DefaultBarList(barId, Layout == 1);
}

bool TToolbarSettings::IsHidden(int32_t barId) const {
    return std::find(HiddenBars.begin(), HiddenBars.end(), barId) != HiddenBars.end();
}

// Takes icon size and spacing from the shared metrics, not from this object's fields, so widths
// match the metrics in force.
int32_t TToolbarSettings::SizeColumn() const {
    const TToolbarMetrics& m = ToolbarMetrics();
    return std::clamp(m.IconSizeIndex, 0, 2) * 2 + (m.Compact ? 1 : 0);
}

// A stored width is used in pixels without scaling but never below what the widest item needs; a
// default width is returned without that check.
int32_t TToolbarSettings::BarWidth(int32_t barId) const {
    if (barId < 0 || barId >= kCommandBarCount) return 0;
    if (BarWidths[size_t(barId)] > 0) return std::max(BarWidths[size_t(barId)], MinBarWidth(barId));
    return DefaultBarWidth(barId);
}

// Widest item plus a gap on both sides and 2 pixels. With buttons of 24, an arrow part of 12 and
// gaps of 1, a bar with a drop-down button needs 36 + 2 + 2 = 40. Separators and row breaks count
// as a button and so never widen the result.
int32_t TToolbarSettings::MinBarWidth(int32_t barId) const {
    const TToolbarMetrics& m = ToolbarMetrics();
    if (barId == kDocumentBarBar) return m.Scaled(100);
    int32_t widest = m.ButtonSize;
    for (int32_t id : BarList(barId)) {
        if (id == kBarListEnd) break;
        int32_t w = m.ButtonSize;
        if (IsBarComboId(id))
            w = StoredComboWidth(barId, id);
        else if (IsDropDownCommand(id))
            w += m.ArrowPartWidth;
        widest = std::max(widest, w);
    }
    return widest + 2 * m.ButtonGap + 2;
}

int32_t TToolbarSettings::DefaultBarWidth(int32_t barId) const {
    const TToolbarMetrics& m = ToolbarMetrics();
    if (barId < 0 || barId >= kCommandBarCount) return 0;
    // Built from the current metrics rather than the 96 dpi table, so this sum does not go through
    // Scaled.
    if (Layout == 1 && barId == kClassicBar) return 20 * m.ButtonSize + 15 * m.ArrowPartWidth + 26 * m.ButtonGap + 2;
    // Bar 3 uses kW0, so at icon size 1 compact it is 134 before scaling.
    return m.Scaled(kBarWidthRows[barId]->Widths[size_t(SizeColumn())]);
}

int32_t TToolbarSettings::SideBarWidth() const {
    if (SideWidth > 0) return SideWidth;
    return ToolbarMetrics().Scaled(kSideWidths.Widths[size_t(SizeColumn())]);
}

int32_t TToolbarSettings::SideBarRows(int32_t barId) const {
    if (barId < 0 || barId >= kCommandBarCount) return 1;
    return SideRows[size_t(barId)] > 0 ? SideRows[size_t(barId)] : kDefaultSideRows[barId];
}

// Looks the pair up in the raw entries without stopping at a match, so the last of several wins.
// Zero or less, like no entry, gives the scaled table width; a command that is no combo box gives
// 0.
int32_t TToolbarSettings::StoredComboWidth(int32_t barId, int32_t commandId) const {
    if (!IsBarComboId(commandId)) return 0;
    const int32_t code = BarCodeOf(barId);
    int32_t width = 0;
    for (size_t i = 0; i + 12 <= ComboWidths.size(); i += 12)
        if (GetI32(&ComboWidths[i]) == code && GetI32(&ComboWidths[i + 4]) == commandId)
            width = GetI32(&ComboWidths[i + 8]);
    const TToolbarMetrics& m = ToolbarMetrics();
    if (width > 0) {
        const int32_t lowest = 2 * GetSystemMetrics(SM_CXVSCROLL);
        // Raised to at least the lower limit, because std::clamp needs its bounds in order. With a
        // scroll bar of 17 and a screen of 1920 the range is 34 to 480, so a stored 600 is
        // returned as 480.
        const int32_t highest = std::max(lowest, GetSystemMetrics(SM_CXSCREEN) / 4);
        return std::clamp(width, lowest, highest);
    }
    return m.Scaled(ComboTableWidth(commandId, m.IconSizeIndex, m.Compact));
}

// Rebuilds the entries without any for this bar and command, then appends the new one, so no
// duplicates are left. A width of 0 or less just removes the entry, which brings the default back.
// The width is stored as given and limited when read.
void TToolbarSettings::SetComboWidth(int32_t barId, int32_t commandId, int32_t width) {
    const int32_t code = BarCodeOf(barId);
    std::vector<uint8_t> kept;
    for (size_t i = 0; i + 12 <= ComboWidths.size(); i += 12)
        if (!(GetI32(&ComboWidths[i]) == code && GetI32(&ComboWidths[i + 4]) == commandId))
            kept.insert(kept.end(), ComboWidths.begin() + ptrdiff_t(i), ComboWidths.begin() + ptrdiff_t(i + 12));
    if (width > 0) {
        std::vector<uint8_t> record;
        PutI32(record, code);
        PutI32(record, commandId);
        PutI32(record, width);
        kept.insert(kept.end(), record.begin(), record.end());
    }
    ComboWidths = std::move(kept);
    // Without this, Save would skip writing the new width.
    Changed = 1;
}

// Created at the first call and holding defaults until Load is called on it. Creation asks the
// system for screen size and dpi.
TToolbarSettings& ModernToolbarSettings() {
    static TToolbarSettings settings(0);
    return settings;
}

TToolbarSettings& ClassicToolbarSettings() {
    static TToolbarSettings settings(1);
    return settings;
}

bool ClassicToolbarsChosen() { return ViewOptions.Toolbars[1] == 1; }

// Chosen anew at each call; a reference kept across a change of the option still points to the
// previous layout's settings.
TToolbarSettings& ActiveToolbarSettings() {
    return ClassicToolbarsChosen() ? ClassicToolbarSettings() : ModernToolbarSettings();
}

}  // namespace vlx
