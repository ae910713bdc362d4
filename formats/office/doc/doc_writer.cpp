// The Word binary writer. The text of all stories is gathered first, with
// its character and paragraph runs, fields, bookmarks, notes and sections
// by character position; then the text width is chosen from every character
// the text stream receives, and the streams are laid out: the FIB, the text
// from 0x600, the FKP pages and the section property lists in
// "WordDocument", the document tables in "1Table", huge paragraph property
// lists in "Data". Every structure is written field by field, little-endian.

#include "formats/office/doc/doc_writer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/office/doc/doc_pictures.h"
#include "formats/office/doc/doc_reader.h"
#include "formats/writer_output.h"
#include "foundation/date_time.h"
#include "foundation/exception.h"
#include "foundation/settings.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "platform/ole/property_set.h"
#include "platform/ole/storage.h"

namespace vlx {

namespace {

// Must stay equal to kFibSize: Run puts the text right behind the zeroed FIB, while WriteFkps and
// WritePieceTable compute text offsets from this constant.
constexpr uint32_t kFcMin = 0x600;
constexpr size_t kFibSize = 0x600;
// Property pages are addressed by number, their offset divided by 512, so "WordDocument" is padded
// to this size before pages are added.
constexpr size_t kPage = 512;
// Keeps a paragraph list small enough for an empty page. A list of 480 bytes takes 482 with its
// two leading bytes and starts at offset 28, while the page's head needs 8 + 13 = 21 bytes for one
// run.
constexpr size_t kMaxPapxInPage = 480;
constexpr uint16_t kLid = 0x0409;

// The 16 colours of the Word palette as COLORREF values, index 1..16.
constexpr uint32_t kIcoColors[17] = {0,        0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
                                     0x0000FF, 0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000,
                                     0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};

// The code page 1252 characters of 0x80..0x9F that are not Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of code page 1252 for a character; -1 when it has none.
int32_t Cp1252Byte(char16_t c) {
    // In these two ranges the byte equals the character, so the table is searched just for the
    // rest.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    // The position in the table gives the byte: U+20AC is entry 0 and becomes 0x80. The table
    // holds control characters such as U+0081 at their own places, so they keep their value, while
    // U+0080 is not in it and has no byte.
    for (int32_t i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    // A single character that ends here makes Run store the whole text with two bytes per
    // character.
    return -1;
}

// A growing little-endian byte buffer.
struct TBytes {
    // The buffer's length doubles as the next write offset, which is how the stream writers learn
    // where a structure starts.
    std::vector<uint8_t> B;
    size_t Size() const { return B.size(); }
    void U8(uint32_t v) { B.push_back(uint8_t(v)); }
    void U16(uint32_t v) {
        B.push_back(uint8_t(v));
        B.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Append(const std::vector<uint8_t>& other) { B.insert(B.end(), other.begin(), other.end()); }
    void Zeros(size_t n) { B.insert(B.end(), n, 0); }
    // Adds nothing when the size is already a multiple. A size of 1300 padded to 512 leaves a
    // remainder of 276, so 236 zeros bring it to 1536.
    void PadTo(size_t multiple) {
        if (B.size() % multiple) Zeros(multiple - B.size() % multiple);
    }
    // Overwrites bytes that must already be there; nothing grows here and the range is not
    // checked. It serves values known late, such as the FIB's fields and a style's offset to its
    // property lists.
    void Put16(size_t at, uint32_t v) {
        B[at] = uint8_t(v);
        B[at + 1] = uint8_t(v >> 8);
    }
    void Put32(size_t at, uint32_t v) {
        Put16(at, v & 0xFFFF);
        Put16(at + 2, v >> 16);
    }
};

// A property list being built: sprms of two-byte opcodes.
struct TSprms : TBytes {
    void Op(uint16_t op) { U16(op); }
    // The operand's width has to match the one the opcode's top bits announce, which
    // WordSprmLength decodes: one byte here, two in Op16, four in Op32. With a mismatch a reader
    // would take operand bytes for the next opcode.
    void Op8(uint16_t op, uint32_t v) {
        U16(op);
        U8(v);
    }
    void Op16(uint16_t op, uint32_t v) {
        U16(op);
        U16(v);
    }
    void Op32(uint16_t op, uint32_t v) {
        U16(op);
        U32(v);
    }
    // A shading operand: size 10, automatic foreground, the colour, no pattern.
    void Shd(uint16_t op, int32_t color) {
        U16(op);
        // The size counts what follows it: 4 bytes of foreground, 4 of background and 2 of
        // pattern.
        U8(10);
        U32(0xFF000000u);
        U32(uint32_t(color));
        U16(0);
    }
};

// Both kAutoColor and other negative values become 0xFF000000, the automatic colour of a COLORREF
// operand.
uint32_t ColorRef(int32_t color) { return color == kAutoColor || color < 0 ? 0xFF000000u : uint32_t(color); }

// True when a palette index alone can carry the colour. Callers use it to decide whether the full
// colour has to be written besides the index.
bool IsIcoColor(int32_t color) {
    if (color == kAutoColor) return true;
    for (int32_t i = 1; i <= 16; ++i)
        if (uint32_t(color) == kIcoColors[i]) return true;
    return false;
}

// Packs a border into four bytes: width, style, palette index and spacing. Twips become eighths of
// a point, so a width of 10 gives 4; with style 1, black and a spacing of 20 the result is
// 0x01010104. A side without border is all ones.
uint32_t Brc80(const TBorder& b) {
    if (b.Style == kNoBorderStyle) return 0xFFFFFFFFu;
    const uint32_t width = uint32_t(std::clamp(b.Width * 8 / 20, 0, 255));
    uint32_t style = uint32_t(std::clamp(b.Style, 0, 255));
    // Styles 26 and 27 are replaced by 14 and 15 in this short form. The callers notice these
    // styles and write the true number in a further property, so a change here has to be matched
    // there.
    if (style == 26) style = 14;
    if (style == 27) style = 15;
    const uint32_t space = uint32_t(std::clamp(b.Spacing / 20, 0, 31));
    return width | style << 8 | uint32_t(NearestWordIco(b.Color)) << 16 | space << 24;
}

// The long form of a border, eight bytes, for which the callers write the size themselves. Unlike
// Brc80 it keeps the full colour and leaves the styles 26 and 27 as they are.
void PutBrc(TSprms& s, const TBorder& b) {
    s.U32(ColorRef(b.Color));
    s.U8(uint32_t(std::clamp(b.Width * 8 / 20, 0, 255)));
    s.U8(uint32_t(std::clamp(b.Style, 0, 255)));
    s.U8(uint32_t(std::clamp(b.Spacing / 20, 0, 31)));
    s.U8(0);
}

// DTTM of a date-time; 0 for none.
uint32_t DateTimeToDttm(TDateTime value) {
    if (value == 0) return 0;
    const SYSTEMTIME t = DateTimeToSystemTime(value);
    // The year takes nine bits counted from 1900, so years outside 1900..2411 cannot be held and
    // give 0, the same as no date.
    if (t.wYear < 1900 || t.wYear > 1900 + 511) return 0;
    // Minute, hour, day, month and year are packed from bit 0 upwards. 2 January 2000, 03:04,
    // becomes 4 + (3 << 6) + (2 << 11) + (1 << 16) + (100 << 20), which is 0x064110C4. The bits
    // above the year, for the weekday, stay 0.
    return uint32_t(t.wMinute & 0x3F) | uint32_t(t.wHour & 0x1F) << 6 | uint32_t(t.wDay & 0x1F) << 11 |
           uint32_t(t.wMonth & 0x0F) << 16 | uint32_t(t.wYear - 1900) << 20;
}

// One run of equal properties over character positions.
struct TRun {
    // End is the position behind the last character. Runs follow each other without gaps, which
    // WriteFkps relies on when it writes one boundary between two neighbours.
    uint32_t Start, End;
    int32_t Props;  // index in the property pool; -1 none
};

// A mark of a field: its position counted from the start of the story, and the two bytes the field
// table stores for it. For a field's start these are the mark character 19 below and the field
// type above.
struct TFld {
    uint32_t Cp;
    uint16_t Fld;
};

// Start is counted from the beginning of the whole text. EndIndex is a place in BklCps, not a
// position, and is -1 while the bookmark is open.
struct TBookmarkOut {
    std::u16string Name;
    uint32_t Start = 0;
    int32_t EndIndex = -1;
};

// Gathered while the main text is written and used twice afterwards: WriteNoteStory writes the
// note texts in this order, and WriteNoteReferences writes the positions. Text may be null, in
// which case the note gets an empty paragraph.
struct TNoteRef {
    uint32_t Cp;
    bool Auto;
    TField* Text;
};

// Stories of the field tables, in the FIB's order.
enum : int32_t { kFldMain = 0, kFldHeader = 1, kFldFootnote = 2, kFldEndnote = 3 };

// Pools of identical property lists.
class TPropPool {
public:
    // Equal lists get the same number, so runs can be compared by number and WriteFkps can store a
    // list once per page. An empty list gets -1 and no entry; such a run refers to no properties.
    int32_t Intern(const std::vector<uint8_t>& bytes) {
        if (bytes.empty()) return -1;
        const auto it = Index.find(bytes);
        if (it != Index.end()) return it->second;
        Items.push_back(bytes);
        Index.emplace(bytes, int32_t(Items.size() - 1));
        return int32_t(Items.size() - 1);
    }
    // Takes numbers of 0 and up, so a run's -1 has to be tested before. The reference holds until
    // the next Intern, which may move the items.
    const std::vector<uint8_t>& Item(int32_t i) const { return Items[size_t(i)]; }

private:
    std::vector<std::vector<uint8_t>> Items;
    std::map<std::vector<uint8_t>, int32_t> Index;
};

// Writes one document, once: Run collects text and runs in the members and then lays out the
// streams, and nothing resets the members for a second pass. The gathering half fills Text, the
// pools and the position lists; the stream half reads them and appends to Word and Table.
class TWordWriter {
public:
    // Dereferences the document at once, so out.Doc must not be null; WriteWordBinary tests it
    // before.
    explicit TWordWriter(DocWriterOutput& out) : Out(out), Doc(*out.Doc) {}
    void Run();

private:
    // ---- preparation ----
    void PrepareStyles();
    void PrepareFonts();
    int32_t FontNumber(int32_t handle);

    // ---- property lists ----
    TCharFormat RunBase(int32_t style) const;
    std::vector<uint8_t> BuildChpx(const TCharFormat& f);
    std::vector<uint8_t> BuildRunChpx(bool special, bool vanish);
    void BuildParSprms(const TParFormat& f, TSprms& s, bool styleMode, const TTabTable* baseTabs);
    std::vector<uint8_t> BuildParPapx(const TParFormat& own, const TTableRow* row);
    void BuildRowProperties(const TTableRow& row, TSprms& s);
    std::vector<uint8_t> StoreHugePapx(const std::vector<uint8_t>& papx);

    // ---- text ----
    uint32_t Cp() const { return uint32_t(Text.size()); }
    void UseChpx(int32_t props);
    void Put(char16_t c);
    void PutSpecial(char16_t c, bool vanish = false);
    void EndPar(char16_t mark, const std::vector<uint8_t>& papx);
    void CloseStoryParagraphs();
    void WriteRange(const TDocRange& range);
    void WriteParagraph(int32_t i, int32_t start, int32_t end, bool lastOfRange);
    void WriteInlinePicture(TShape& shape, bool hidden = false);
    void WritePictureBullets();
    void WriteDropCapEnd(TField* f);
    void WriteDrawings();
    void AddOwnBookmark(const std::u16string& name, uint32_t cp);
    void AddOwnBookmarks();
    void FieldStart(TField* f);
    void FieldEnd(TField* f);
    void WriteBlock(TField* block);
    void WriteNoteStory(int32_t kind);
    void CloseOpenBookmarks();
    void WriteHeaderStory();

    // ---- streams ----
    void WriteStyleSheet();
    void WriteFkps(bool papx);
    void WriteLvc();
    void WriteSections();
    void WriteNoteReferences(int32_t kind);
    void WriteBookmarks();
    void WriteFieldTables();
    void WriteListTables();
    void WritePieceTable();
    void WriteFontTable();
    void WriteDop();
    void WriteAssoc();
    void WriteSttbExtended(const std::vector<std::u16string>& strings, size_t maxChars);
    void SetPair(size_t at, size_t fc, size_t lcb);
    void Store();
    void WritePropertySets(IStorage* storage);

    DocWriterOutput& Out;
    TDoc& Doc;
    TDocRange Range{};
    bool WholeDocument = true;

    // Styles: the resolved formats, each style's istd, the style of each istd.
    std::vector<TCharFormat> StyleChars;
    std::vector<TParFormat> StylePars;
    // Indexed by the model's style number, while a Word istd is a place in the style sheet. The -1
    // in it lasts only while PrepareStyles hands out numbers.
    std::vector<int32_t> IstdOf;
    int32_t Cstd = 15;
    // Fonts: numbers by handle, and the fonts in number order.
    std::unordered_map<int32_t, int32_t> FontNumbers;
    // A font's number is its index here, and FontNumbers holds the same number by handle, so the
    // two grow together. Text, styles and list labels may still add fonts, so the table is written
    // after them.
    std::vector<const TRegFont*> FontList;

    // The gathered text and its runs.
    std::u16string Text;
    TPropPool Chpxs, Papxs;
    std::vector<TRun> CharRuns, ParRuns;
    // The pool index of the run in progress, which began at CurStart. The run enters CharRuns when
    // UseChpx sees another index.
    int32_t CurChpx = -1;
    uint32_t CurStart = 0;
    // Where the paragraph in progress begins; equal to Cp() right after a paragraph mark.
    // CloseStoryParagraphs and the drop caps read this to learn whether text is pending.
    uint32_t ParStart = 0;
    // The properties of the last ended paragraph, used again for the extra paragraphs that close a
    // story.
    std::vector<uint8_t> LastPapx;
    // Keyed by the sprms without the istd, so paragraphs of different styles can share one copy in
    // "Data".
    std::map<std::vector<uint8_t>, uint32_t> HugePapxs;

    // The walk.
    TCharFormat Char{};
    // The style whose format is subtracted from a run's. It has to be set together with CharDirty,
    // like Char and NoteRef.
    int32_t ParStyle = 0;
    // Says that CurKey is out of date. Code that changes Char, ParStyle or NoteRef sets it;
    // otherwise Put would go on with the old properties.
    bool CharDirty = true;
    int32_t CurKey = -1;  // the pool index of the current format's CHPX
    uint8_t NoteRef = 0;  // 1 footnote, 2 endnote reference style
    int32_t Story = kStoryMain;
    int32_t FieldStory = kFldMain;
    uint32_t StoryStart = 0;
    // Fields whose start was written and whose end is due. FieldEnd ignores a field that is not
    // here, which is how a field skipped at its start is skipped at its end as well.
    std::vector<TField*> OpenObjects;
    int32_t Depth = 0;

    // Per story and table.
    uint32_t Ccp[4]{};  // main, footnotes, headers, endnotes
    std::vector<TFld> Fields[4];
    std::vector<TBookmarkOut> Bookmarks;
    std::unordered_map<const TField*, size_t> OpenBookmarks;
    // Bookmark ends, appended as the bookmarks are closed; TBookmarkOut::EndIndex points into it.
    std::vector<uint32_t> BklCps;
    std::vector<TNoteRef> NoteRefs[2];
    std::vector<uint32_t> NoteTextCps[2];
    std::vector<uint32_t> HddCps;
    std::vector<TSection*> WrittenSections;
    // One entry fewer than WrittenSections in the usual case: the last section has no break of its
    // own, and its end is the total length that WriteSections adds.
    std::vector<uint32_t> SectionEnds;
    // The order gives the numbers: a paragraph names a list by its place here plus one, and
    // WriteListTables writes the lists in the same order.
    std::vector<const TAutoList*> Lists;
    // The paragraph being written (drop caps end it early).
    TPar* CurPar = nullptr;
    // Floating shapes of the main text and of the headers with their CPs.
    std::vector<TShape*> Floating[2];
    std::vector<uint32_t> FloatingCps[2];
    bool HasPictures = false;
    int32_t CollapsedCounter = 0;
    // The pictures of the used lists' picture bullets, in the order their
    // levels name them, and whether they were written.
    std::vector<TShape*> BulletPictures;
    bool BulletsWritten = false;

    // The streams.
    TBytes Word, Table, Data;
    // The offset behind the last text byte, taken before drawings and pages are added to the
    // stream.
    uint32_t FcMac = 0;
    bool Wide = false;
    uint32_t CpnChp = 0, CpnPap = 0;
};

// ---------------------------------------------------------------- preparation

void TWordWriter::PrepareStyles() {
    const TStyleList& styles = Doc.Styles;
    ResolveSheetFormats(styles, StyleChars, StylePars, 0);
    IstdOf.assign(size_t(styles.Count), -1);
    bool taken[10] = {};
    if (styles.Count > 0) {
        IstdOf[0] = 0;
        taken[0] = true;
    }
    // The first style of each heading level 1..9 gets the istd of its level, and a second one is
    // treated like a custom style. With a first style, a heading 2, a custom style and another
    // heading 2, the numbers are 0, 2, 15 and 16, and Cstd is 17.
    for (int32_t i = 1; i < styles.Count; ++i) {
        const int32_t b = styles.Style(i)->BuiltIn;
        if (b >= 1 && b <= 9 && !taken[b]) {
            IstdOf[size_t(i)] = b;
            taken[b] = true;
        }
    }
    // The numbers 10 to 14 are left free for the fixed places; WriteStyleSheet puts the default
    // character font and the two note reference styles at 10, 11 and 12.
    int32_t next = 15;
    for (int32_t i = 1; i < styles.Count; ++i)
        if (IstdOf[size_t(i)] < 0) IstdOf[size_t(i)] = next++;
    Cstd = std::max(15, next);
}

void TWordWriter::PrepareFonts() {
    TFontManager& fonts = FontManager();
    // These two take the numbers 0 and 1 before the document's fonts. Number 0 is also what
    // FontNumber returns for a font it cannot add, so such text shows in the first one.
    FontList.push_back(fonts.FindRegFont(u"Times New Roman", 0));
    FontList.push_back(fonts.FindRegFont(u"Symbol", 2));
    // emplace keeps an existing entry, so if both names lead to the same handle the lower number
    // stays.
    for (size_t i = 0; i < FontList.size(); ++i) FontNumbers.emplace(int32_t(FontList[i]->Handle), int32_t(i));
    for (const TRegFont* f : Out.UsedFonts()) FontNumber(int32_t(f->Handle));
}

int32_t TWordWriter::FontNumber(int32_t handle) {
    const auto it = FontNumbers.find(handle);
    if (it != FontNumbers.end()) return it->second;
    const TRegFont* font = RegFontOf(THandle(handle));
    // An unknown handle or a full list falls back to font 0 instead of failing the save. The limit
    // keeps the number positive in a signed 16-bit operand.
    if (!font || FontList.size() >= 0x7FFF) return 0;
    FontList.push_back(font);
    FontNumbers.emplace(handle, int32_t(FontList.size() - 1));
    return int32_t(FontList.size() - 1);
}

// ---------------------------------------------------------------- property lists

// What a reader takes for a run before its own properties: the program's
// default format in US English under the paragraph style's (every style
// without base is written with a size).
TCharFormat TWordWriter::RunBase(int32_t style) const {
    TCharFormat base = DefaultCharFormat();
    base[kCharLanguage] = kLid;
    // A style number outside the resolved formats leaves the default format, so callers need not
    // check it.
    if (style >= 0 && size_t(style) < StyleChars.size()) {
        const TCharFormat& s = StyleChars[size_t(style)];
        for (int32_t a = 0; a < kCharAttrCount; ++a)
            if (s[a] != kUndefined32) base[a] = s[a];
    }
    return base;
}

// Writes a property for each defined attribute it knows and nothing for undefined ones, so the
// same function serves run differences, whole styles and list labels. The order is fixed, so equal
// formats give equal bytes, and the pool can merge them.
std::vector<uint8_t> TWordWriter::BuildChpx(const TCharFormat& f) {
    TSprms s;
    auto defined = [&](int32_t a) { return f[a] != kUndefined32; };
    auto flag = [&](int32_t a, uint16_t op) {
        if (defined(a)) s.Op8(op, f[a] == 0 ? 0 : 1);
    };
    if (defined(kCharFont)) {
        const int32_t n = FontNumber(f[kCharFont]);
        s.Op16(0x4A4F, uint32_t(n));
        s.Op16(0x4A51, uint32_t(n));
    }
    // The size is in half points, 24 for 12 points; the clamp keeps out 0 and sizes that are too
    // large.
    if (defined(kCharSize)) s.Op16(0x4A43, uint32_t(std::clamp(f[kCharSize], 2, 3276)));
    flag(kCharBold, 0x0835);
    flag(kCharItalic, 0x0836);
    flag(kCharStrike, 0x0837);
    flag(kCharDoubleStrike, 0x2A53);
    if (defined(kCharUnderline)) s.Op8(0x2A3E, uint32_t(std::clamp(f[kCharUnderline], 0, 255)));
    if (defined(kCharUnderlineColor)) s.Op32(0x6877, uint32_t(f[kCharUnderlineColor]));
    flag(kCharSmallCaps, 0x083A);
    flag(kCharAllCaps, 0x083B);
    flag(kCharShadow, 0x0839);
    flag(kCharOutline, 0x0838);
    flag(kCharEmboss, 0x0858);
    flag(kCharEngrave, 0x0854);
    if (defined(kCharColor)) {
        // The nearest palette index goes first and the exact colour behind it. Properties apply in
        // order, so a reader that knows the second takes the exact colour, and one that does not
        // still has the index.
        s.Op8(0x2A42, uint32_t(NearestWordIco(f[kCharColor])));
        s.Op32(0x6870, ColorRef(f[kCharColor]));
    }
    if (defined(kCharHighlight)) {
        // Highlighting can name palette colours only. No highlight is written as index 0, which
        // also cancels one from the style; a colour outside the palette is written as shading
        // behind the characters instead.
        const int32_t c = f[kCharHighlight];
        if (c == kAutoColor || c == kNoHighlight)
            s.Op8(0x2A0C, 0);
        else if (IsIcoColor(c))
            s.Op8(0x2A0C, uint32_t(NearestWordIco(c)));
        else
            s.Shd(0xCA71, c);
    }
    if (defined(kCharVerticalScript)) s.Op8(0x2A48, uint32_t(std::clamp(f[kCharVerticalScript], 0, 2)));
    if (defined(kCharScale)) s.Op16(0x4852, uint32_t(std::clamp(f[kCharScale], 1, 600)));
    // Negative values are kept by their low 16 bits: -20 becomes 0xFFEC, which a reader takes as a
    // signed number again.
    if (defined(kCharSpacing)) s.Op16(0x8840, uint32_t(std::clamp(f[kCharSpacing], -32768, 32767)));
    // The operand counts half points, so the model's offset is doubled: 3 is written as 6.
    if (defined(kCharVerticalOffset)) s.Op16(0x4845, uint32_t(std::clamp(f[kCharVerticalOffset] * 2, -32768, 32767)));
    if (defined(kCharKerning)) s.Op16(0x484B, uint32_t(std::clamp(f[kCharKerning], 0, 32767)));
    if (defined(kCharLanguage)) {
        s.Op16(0x486D, uint32_t(f[kCharLanguage] & 0xFFFF));
        s.Op16(0x4873, uint32_t(f[kCharLanguage] & 0xFFFF));
    }
    return std::move(s.B);
}

// The CHPX of the pending run: the note reference style when it is on, then
// the attributes that differ from the paragraph style's.
std::vector<uint8_t> TWordWriter::BuildRunChpx(bool special, bool vanish) {
    TCharFormat f = Char;
    // Char holds the complete format. What the reader would have anyway from the paragraph style
    // is taken out, so plain text ends with an empty list and the pool number -1.
    ExcludeEqualCharAttrs(f, RunBase(ParStyle));
    f[kCharStyle] = kUndefined32;
    TSprms s;
    // 11 and 12 are the istds of the note reference styles in WriteStyleSheet. The style comes
    // first so that the attributes after it can override it.
    if (NoteRef) s.Op16(0x4A30, NoteRef == 2 ? 12 : 11);
    s.Append(BuildChpx(f));
    // Without this property a reader would take characters such as 1, 8, 19, 20 and 21 for plain
    // text and not for pictures and field marks.
    if (special) s.Op8(0x0855, 1);
    if (vanish) s.Op8(0x0802, 1);
    return std::move(s.B);
}

// Appends to s the properties for the defined attributes of f. In style mode, used for styles and
// list levels, the in-table property is left out, the outline level is written without looking at
// the style, and the tab stops of the base are replaced as a whole.
void TWordWriter::BuildParSprms(const TParFormat& f, TSprms& s, bool styleMode, const TTabTable* baseTabs) {
    auto defined = [&](int32_t a) { return !IsParAttrUndefined(f, a); };
    auto flag = [&](int32_t a, uint16_t op) {
        if (defined(a)) s.Op8(op, uint32_t(GetParAttr(f, a) == 127 ? 129 : GetParAttr(f, a) ? 1 : 0));
    };
    if (defined(kParListLevel)) s.Op8(0x260A, uint32_t(std::clamp<int32_t>(f.ListLevel, 0, 8)));
    if (defined(kParList)) {
        // The number is the list's place in Lists plus one, so the third list gives 3. No list, or
        // one that is not among the used lists, gives 0, which also takes away a list that the
        // style sets.
        int32_t ilfo = 0;
        if (f.List != 0)
            if (const auto* list = HandleTo<TAutoList>(THandle(f.List))) {
                const auto it = std::find(Lists.begin(), Lists.end(), list);
                if (it != Lists.end()) ilfo = int32_t(it - Lists.begin()) + 1;
            }
        s.Op16(0x460B, uint32_t(ilfo));
    }
    if (defined(kParFirstIndent)) {
        // Each indent is written under an older opcode and its later counterpart with the same
        // value, so readers that know just one of them agree. The same is done for the alignment
        // below.
        s.Op16(0x8411, uint16_t(f.FirstIndent));
        s.Op16(0x8460, uint16_t(f.FirstIndent));
    }
    if (defined(kParLeftIndent)) {
        s.Op16(0x840F, uint16_t(f.LeftIndent));
        s.Op16(0x845E, uint16_t(f.LeftIndent));
    }
    if (defined(kParLineSpacing)) {
        // The four operand bytes are two 16-bit values, the spacing and its rule. An undefined
        // rule is written as 1, because the operand cannot leave it out.
        s.Op(0x6412);
        s.U16(uint16_t(f.LineSpacing));
        s.U16(defined(kParLineRule) ? uint16_t(f.LineRule) : 1);
    }
    if (defined(kParRightIndent)) {
        s.Op16(0x840E, uint16_t(f.RightIndent));
        s.Op16(0x845D, uint16_t(f.RightIndent));
    }
    if (defined(kParAlignment)) {
        const uint32_t jc = uint32_t(std::clamp<int32_t>(f.Alignment, 0, 3));
        s.Op8(0x2403, jc);
        s.Op8(0x2461, jc);
    }
    flag(kParKeepWithNext, 0x2406);
    flag(kParKeepTogether, 0x2405);
    flag(kParPageBreakBefore, 0x2407);
    if (defined(kParWidowControl)) s.Op8(0x2431, f.WidowControl ? 1 : 0);
    flag(kParNoHyphenation, 0x242A);
    if (defined(kParSpaceBefore)) {
        // The model's -20 stands for automatic spacing: 280 twips are written for readers without
        // it, and the flag behind is set. For other values the flag is written as 0, so that an
        // automatic spacing of the style does not win. Space after works the same way.
        s.Op16(0xA413, f.SpaceBefore == -20 ? 280 : uint16_t(f.SpaceBefore));
        s.Op8(0x245B, f.SpaceBefore == -20 ? 1 : 0);
    }
    if (defined(kParSpaceAfter)) {
        s.Op16(0xA414, f.SpaceAfter == -20 ? 280 : uint16_t(f.SpaceAfter));
        s.Op8(0x245C, f.SpaceAfter == -20 ? 1 : 0);
    }
    flag(kParContextualSpacing, 0x246D);
    flag(kParNoLineNumbers, 0x240C);
    if (defined(kParOutlineLevel)) {
        // A paragraph whose style is a built-in heading 1..9 takes its level from that style, so
        // its own level is not written.
        const TStyle* style = Doc.Styles.ValidIndex(f.Style) ? Doc.Styles.Style(f.Style) : nullptr;
        if (styleMode || !style || style->BuiltIn < 1 || style->BuiltIn > 9)
            s.Op8(0x2640, uint32_t(std::clamp<int32_t>(f.OutlineLevel, 0, 9)));
    }
    if (defined(kParTabTable)) {
        // Deleted: the base's stops this table lacks; added: its stops the
        // base lacks.
        const TTabTable* own = f.TabTable > 0 ? TabManager().Table(f.TabTable) : nullptr;
        // With base stops at 720 and 1440 and own stops at 720 and 2160, a paragraph deletes 1440
        // and adds 2160. In style mode it deletes both base stops and adds both own ones. A stop
        // that keeps its place but changes alignment or leader is just added.
        std::vector<int32_t> removed;
        std::vector<uint32_t> added;
        if (baseTabs)
            for (int32_t k = 0; k < baseTabs->Count; ++k) {
                const uint32_t w = baseTabs->Stop(k);
                if (!own || IndexOfTabStopAt(*own, TabStopPosition(w)) < 0 || styleMode)
                    removed.push_back(TabStopPosition(w));
            }
        if (own)
            for (int32_t k = 0; k < own->Count; ++k) {
                const uint32_t w = own->Stop(k);
                bool inBase = false;
                for (int32_t b = 0; baseTabs && b < baseTabs->Count && !inBase; ++b) inBase = baseTabs->Stop(b) == w;
                if (styleMode || !inBase) added.push_back(w);
            }
        // At most 255 bytes follow the size byte: 1 + 2d + 1 + 3a.
        while (!removed.empty() && 2 + 2 * removed.size() + 3 * added.size() > 255) removed.pop_back();
        while (!added.empty() && 2 + 2 * removed.size() + 3 * added.size() > 255) added.pop_back();
        // The size byte limits the list, so stops are dropped from the end, deleted ones first.
        // With 100 own stops and no base, 2 + 300 bytes are too many and 84 stops with 254 bytes
        // remain. With nothing to change, no property is written.
        if (!removed.empty() || !added.empty()) {
            s.Op(0xC60D);
            s.U8(uint32_t(2 + 2 * removed.size() + 3 * added.size()));
            s.U8(uint32_t(removed.size()));
            for (const int32_t p : removed) s.U16(uint16_t(std::min(p, 32767)));
            s.U8(uint32_t(added.size()));
            for (const uint32_t w : added) s.U16(uint16_t(std::min(TabStopPosition(w), 32767)));
            // The descriptors form a list of their own behind the positions, in the same order.
            // Alignment lies in the low three bits and the leader above it: alignment 2 with
            // leader 1 gives 10.
            for (const uint32_t w : added) {
                const TTabStop t = UnpackTabStop(w);
                s.U8(uint32_t((t.Alignment & 7) | (std::min(t.Leader, 7) << 3)));
            }
        }
    }
    // Without tables in the output the cells become ordinary paragraphs, and this property would
    // make a reader look for a row that is not there.
    if (!styleMode && defined(kParInTable) && f.InTable && Out.WriteTables) s.Op8(0x2416, 1);
    if (defined(kParBorders) && f.Borders != 0) {
        const TBorderSet set = GetBorderSet(f.Borders);
        // The order belongs to the opcodes: side k is written under 0x6424 + k here and under
        // 0xC64E + k below.
        static constexpr int32_t kSides[5] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight, kBorderInside};
        // Turns false when the short form loses something, a colour outside the palette or the
        // styles 26 and 27. Then the long form follows the short one and overrides it in readers
        // that know it.
        bool exact = true;
        for (int32_t k = 0; k < 5; ++k) {
            const TBorder& b = set.Sides[kSides[k]];
            s.Op32(uint16_t(0x6424 + k), Brc80(b));
            if (b.Style != kNoBorderStyle && (!IsIcoColor(b.Color) || b.Style == 26 || b.Style == 27)) exact = false;
        }
        if (!exact)
            for (int32_t k = 0; k < 5; ++k) {
                const TBorder& b = set.Sides[kSides[k]];
                if (b.Style == kNoBorderStyle) continue;
                s.Op(uint16_t(0xC64E + k));
                s.U8(8);
                PutBrc(s, b);
            }
    }
    // No shading is written too: it may undo the shading of the base style.
    if (defined(kParShading)) s.Shd(0xC64D, int32_t(ColorRef(f.Shading)));
}

std::vector<uint8_t> TWordWriter::BuildParPapx(const TParFormat& own, const TTableRow* row) {
    // An invalid style number is treated as style 0, so the istd and the subtracted format always
    // belong together.
    const int32_t style = Doc.Styles.ValidIndex(own.Style) ? own.Style : 0;
    TParFormat f = own;
    const TParFormat* styleFormat = size_t(style) < StylePars.size() ? &StylePars[size_t(style)] : nullptr;
    if (styleFormat) ExcludeEqualParAttrs(f, *styleFormat);
    // A reader lays the list level over the paragraph; indents go as a pair.
    if (!IsParAttrUndefined(f, kParFirstIndent) || !IsParAttrUndefined(f, kParLeftIndent)) {
        // If only the first indent differs from the style's, the left indent would be missing
        // here, and the one of the list level would show instead of the paragraph's own.
        f.FirstIndent = own.FirstIndent;
        f.LeftIndent = own.LeftIndent;
    }
    if (!IsParAttrUndefined(f, kParList) || !IsParAttrUndefined(f, kParListLevel)) {
        f.List = own.List;
        f.ListLevel = own.ListLevel;
    }
    // The subtraction may have removed the in-table state, and WriteStyleSheet clears it from the
    // styles. It has to be taken from the paragraph itself, or a cell's paragraph would fall out
    // of its table.
    f.InTable = own.InTable;
    TSprms s;
    // The two bytes of the istd open the list. StoreHugePapx depends on this when it separates
    // them from the sprms.
    s.U16(uint32_t(IstdOf.empty() ? 0 : IstdOf[size_t(style)]));
    const TTabTable* styleTabs =
            styleFormat && styleFormat->TabTable > 0 ? TabManager().Table(styleFormat->TabTable) : nullptr;
    if (own.TabTable != (styleFormat ? styleFormat->TabTable : 0)) f.TabTable = own.TabTable;
    BuildParSprms(f, s, false, styleTabs);
    if (row) {
        // A row end has to count as inside the table. The property is added just where
        // BuildParSprms has not written it already.
        if (!(f.InTable && Out.WriteTables)) s.Op8(0x2416, 1);
        BuildRowProperties(*row, s);
    }
    if (s.Size() > kMaxPapxInPage) return StoreHugePapx(s.B);
    return std::move(s.B);
}

void TWordWriter::BuildRowProperties(const TTableRow& row, TSprms& s) {
    // At most 63 cells are written and further ones are dropped. The limit also keeps the lists of
    // four bytes per cell at 252, within their size byte.
    const int32_t n = std::clamp(CellCountOf(row), 0, 63);
    const int32_t gap = std::clamp(row.DefaultMargins[kBorderLeft], 0, 31680);
    s.Op8(0x2417, 1);
    s.Op16(0x9602, uint32_t(gap));
    // The edges as Word keeps them: the text edges less the half gap.
    s.Op(0xD608);
    // The size counts one more than the bytes after it. Three cells have 1 byte of count, 4 edges
    // of 2 bytes and 3 descriptors of 20, which is 69, and 22 * 3 + 4 = 70 is written.
    s.U16(uint32_t(22 * n + 4));
    s.U8(uint32_t(n));
    int32_t edge = row.LeftEdge;
    s.U16(uint16_t(std::clamp(edge - gap, -32768, 32767)));
    for (int32_t c = 0; c < n; ++c) {
        // A cell without right edge takes the edge before it and gets no width. With the left edge
        // at 0, a gap of 108 and right edges of 2000 and undefined, the values written are -108,
        // 1892 and 1892.
        const int32_t right = row.Cells[c].RightEdge == kUndefined32 ? edge : row.Cells[c].RightEdge;
        edge = right;
        s.U16(uint16_t(std::clamp(right - gap, -32768, 32767)));
    }
    bool wide = false, anyShading = false;
    int32_t lastShaded = -1;
    for (int32_t c = 0; c < n; ++c) {
        const TTableCell& cell = row.Cells[c];
        // Each cell takes 20 bytes: this word of flags, an empty word and four short borders. The
        // alignment starts at bit 7, so alignment 1 in the first cell of a merge gives 0x80 + 0x40
        // = 0xC0.
        s.U16(uint32_t(std::min<int32_t>(cell.VerticalAlignment, 3)) << 7 | uint32_t(cell.MergeFirst ? 1 : 0) << 6 |
              uint32_t(cell.Merged ? 1 : 0) << 5);
        s.U16(0);
        for (const int32_t side : {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight}) {
            s.U32(Brc80(cell.Borders[side]));
            if (cell.Borders[side].Style == 26 || cell.Borders[side].Style == 27) wide = true;
        }
        if (cell.Shading != kAutoColor) {
            anyShading = true;
            // The shading lists below stop at the last shaded cell; cells behind it are simply not
            // mentioned.
            lastShaded = c;
        }
    }
    s.Op16(0x9407, uint16_t(std::clamp(row.HeightRule, -32768, 32767)));
    if (row.TableWidth > 0) {
        // The width relative to the available width, in fiftieths of a percent.
        s.Op(0xF614);
        // The 2 names the unit. In fiftieths of a percent the full width is 5000.
        s.U8(2);
        s.U16(uint32_t(std::min(row.TableWidth, kMaxRelativeTableWidth)));
    }
    if (row.NoBreak) s.Op8(0x3403, 1);
    if (row.HeaderRow) s.Op8(0x3404, 1);
    s.Op16(0x5400, uint32_t(std::clamp(row.Alignment, 0, 2)));
    s.Op16(0x548A, uint32_t(std::clamp(row.Alignment, 0, 2)));
    if (anyShading) {
        s.Op(0xD609);
        // Two bytes for each cell up to the last shaded one, with the palette index from bit 5 on.
        // An unshaded cell in between is written as 0 to keep the places right.
        s.U8(uint32_t(2 * (lastShaded + 1)));
        for (int32_t c = 0; c <= lastShaded; ++c)
            s.U16(row.Cells[c].Shading == kAutoColor ? 0 : uint32_t(NearestWordIco(row.Cells[c].Shading)) << 5);
    }
    if (row.BackgroundColor != kAutoColor && row.BackgroundColor >= 0) s.Shd(0xD660, row.BackgroundColor);
    // Cell paddings: cell, cell + 1, the side's bit, twips.
    static constexpr int32_t kPadSides[4] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight};
    // A cell writes only the paddings it sets itself; undefined ones are left to the row's
    // defaults. The six bytes are the cell range, the side's bit, the unit and the width: a right
    // padding of 115 in cell 1 gives 1, 2, 8, 3 and 115.
    for (int32_t c = 0; c < n; ++c)
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t m = row.Cells[c].Margins[kPadSides[k]];
            if (m == kUndefined32) continue;
            s.Op(0xD632);
            s.U8(6);
            s.U8(uint32_t(c));
            s.U8(uint32_t(c + 1));
            s.U8(1u << k);
            s.U8(3);
            s.U16(uint16_t(std::clamp(m, 0, 31680)));
        }
    // A reader takes the half gap for the left and right defaults.
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t m = row.DefaultMargins[kPadSides[k]];
        // Left and right are compared with the half gap, top and bottom with 0. With margins of
        // 108 at both sides and 40 at the top, only the top one is written.
        if (m == (k == 1 || k == 3 ? gap : 0)) continue;
        s.Op(0xD634);
        s.U8(6);
        s.U8(0);
        s.U8(1);
        s.U8(1u << k);
        s.U8(3);
        s.U16(uint16_t(std::clamp(m, 0, 31680)));
    }
    // The short borders replaced the styles 26 and 27, so the true style numbers follow, one byte
    // per side in the order of the sides above and for each cell.
    if (wide) {
        s.Op(0xD662);
        s.U8(uint32_t(4 * n));
        for (int32_t c = 0; c < n; ++c)
            for (const int32_t side : {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight})
                s.U8(uint32_t(std::clamp(row.Cells[c].Borders[side].Style, 0, 255)));
    }
    bool exact = true;
    for (int32_t c = 0; c < n && exact; ++c)
        for (int32_t side = 0; side < 4; ++side)
            if (row.Cells[c].Borders[side].Style != kNoBorderStyle && !IsIcoColor(row.Cells[c].Borders[side].Color))
                exact = false;
    if (!exact) {
        // The colours per side: top, left, bottom, right.
        static constexpr int32_t kCvSides[4] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight};
        for (int32_t k = 0; k < 4; ++k) {
            // Four consecutive opcodes carry the colours, one for each side. Each list names all
            // written cells, even those whose colour the palette holds, since a cell is found by
            // its place.
            s.Op(uint16_t(0xD61A + k));
            s.U8(uint32_t(4 * n));
            for (int32_t c = 0; c < n; ++c) s.U32(ColorRef(row.Cells[c].Borders[kCvSides[k]].Color));
        }
    }
    if (anyShading) {
        for (const uint16_t op : {uint16_t(0xD612), uint16_t(0xD670)}) {
            s.Op(op);
            s.U8(uint32_t(10 * (lastShaded + 1)));
            for (int32_t c = 0; c <= lastShaded; ++c) {
                s.U32(0xFF000000u);
                s.U32(ColorRef(row.Cells[c].Shading));
                s.U16(0);
            }
        }
    }
}

// A property list too long for an FKP page: its sprms go to "Data" once,
// and the list keeps its istd and the offset there.
std::vector<uint8_t> TWordWriter::StoreHugePapx(const std::vector<uint8_t>& papx) {
    // The istd stays in the page, so the copy in "Data" starts behind it.
    const std::vector<uint8_t> sprms(papx.begin() + 2, papx.end());
    uint32_t offset;
    const auto it = HugePapxs.find(sprms);
    if (it != HugePapxs.end()) {
        offset = it->second;
    } else {
        // The length in front of the stored list has 16 bits, so a longer list cannot be
        // described, and the save fails instead of writing a wrong length.
        if (sprms.size() > 0xFFFF) throw Exception("A paragraph's properties are too large for a Word document");
        offset = uint32_t(Data.Size());
        Data.U16(uint32_t(sprms.size()));
        Data.Append(sprms);
        HugePapxs.emplace(sprms, offset);
    }
    TSprms s;
    s.U8(papx[0]);
    s.U8(papx[1]);
    // The short list that is returned has eight bytes, the istd and this one property with the
    // offset, and so fits a page.
    s.Op32(0x6646, offset);
    return std::move(s.B);
}

// ---------------------------------------------------------------- text

void TWordWriter::UseChpx(int32_t props) {
    // Equal numbers extend the run, so neighbouring characters with the same properties share one
    // entry.
    if (props == CurChpx) return;
    // Has to run before the character is added, as the current length of the text is the border
    // between the runs. A run that received no character is not recorded.
    if (Cp() > CurStart) CharRuns.push_back({CurStart, Cp(), CurChpx});
    CurChpx = props;
    CurStart = Cp();
}

void TWordWriter::Put(char16_t c) {
    // The property list is built at the first character after a change and not at the change, so
    // several attributes changed in a row cost one list.
    if (CharDirty) {
        CurKey = Chpxs.Intern(BuildRunChpx(false, false));
        CharDirty = false;
    }
    // Needed even if nothing changed: PutSpecial may have switched to another run, and this
    // returns to the properties of the text.
    UseChpx(CurKey);
    Text.push_back(c);
}

void TWordWriter::PutSpecial(char16_t c, bool vanish) {
    // Goes past CurKey and leaves it as it is, so that the next Put finds its own properties
    // again.
    UseChpx(Chpxs.Intern(BuildRunChpx(true, vanish)));
    Text.push_back(c);
}

void TWordWriter::EndPar(char16_t mark, const std::vector<uint8_t>& papx) {
    // The mark belongs to the paragraph it ends, so it is added before the run is closed. It
    // carries the character properties in force at that point.
    Put(mark);
    ParRuns.push_back({ParStart, Cp(), Papxs.Intern(papx)});
    ParStart = Cp();
    LastPapx = papx;
}

// Text after a story's last paragraph mark (field ends the model keeps
// behind a paragraph end) is closed by a paragraph of its own.
void TWordWriter::CloseStoryParagraphs() {
    // The two zero bytes stand for istd 0 without properties and are used when no paragraph was
    // ended before.
    if (ParStart < Cp()) EndPar(13, LastPapx.empty() ? std::vector<uint8_t>{0, 0} : LastPapx);
}

void TWordWriter::FieldStart(TField* f) {
    // Cases that return leave the field out of OpenObjects, and FieldEnd will pass over it; cases
    // that break register it for its end. A new case has to choose between the two.
    switch (f->Class) {
        case kFieldInstruction: {
            // A field without instruction is no field to a reader: its
            // result stays as text.
            if (f->Text.find_first_not_of(u' ') == std::u16string::npos) return;
            // An index entry is written as hidden text: no entry in the field tables, no separator
            // mark, and each of its characters with the hidden property.
            const bool xe = f->Type == kFieldTypeIndexEntry;
            // The position is taken before the mark is added and so points at the mark itself.
            // Type 33 gives 33 * 256 + 19 = 0x2113.
            if (!xe) Fields[FieldStory].push_back({Cp() - StoryStart, uint16_t(f->Type << 8 | 19)});
            PutSpecial(19, xe);
            // Control characters in the instruction become spaces, since in the text they would be
            // read as marks.
            const std::u16string instruction = u" " + f->Text + u" ";
            for (const char16_t c : instruction) {
                if (xe) {
                    UseChpx(Chpxs.Intern(BuildRunChpx(false, true)));
                    Text.push_back(c < 32 ? u' ' : c);
                } else {
                    Put(c < 32 ? u' ' : c);
                }
            }
            if (!xe) {
                // The separator: what follows in the text is the field's result, until FieldEnd
                // writes the mark 21.
                Fields[FieldStory].push_back({Cp() - StoryStart, 0xFF94});
                PutSpecial(20);
            }
            break;
        }
        case kFieldBookmark:
            // Bookmarks of the main text and the notes; a reader drops those
            // of headers and footers.
            if ((Story != kStoryMain && Story != kStoryFootnotes && Story != kStoryEndnotes) || f->IsHiddenBookmark() ||
                f->Text.empty())
                return;
            // Remembers the entry by the field, because the end arrives later as the same field
            // and other bookmarks may begin in between.
            OpenBookmarks[f] = Bookmarks.size();
            Bookmarks.push_back({f->Text, Cp(), -1});
            break;
        case kFieldNoteMark: {
            if (Story != kStoryMain) return;
            const TField* text = f->Linked;
            // 1 for endnotes, 0 for footnotes and for a mark without linked text. The same number
            // selects the lists of WriteNoteStory and WriteNoteReferences.
            const int32_t kind = text && text->NoteKind == 1 ? 1 : 0;
            NoteRefs[kind].push_back({Cp(), (f->FieldFlags & kFieldAutoNumbered) != 0, f->Linked});
            // Text up to the field's end gets the reference style: 1 for footnotes, 2 for
            // endnotes. The flag below makes the next Put build its properties anew.
            NoteRef = uint8_t(kind + 1);
            CharDirty = true;
            break;
        }
        case kFieldNoteNumber:
            // Inside a note the story tells which of the two styles the number takes.
            NoteRef = Story == kStoryEndnotes ? 2 : 1;
            CharDirty = true;
            break;
        case kFieldShapeAnchor: {
            // A floating picture: character 8 where it is anchored and its
            // FSPA; the drawing group is written at the end.
            auto* shape = dynamic_cast<TShape*>(f->Object);
            // Just the main text and the headers have lists of floating shapes. Shapes in notes,
            // shapes without graphic and shapes nested more than one block deep are left out.
            const int32_t k = Story == kStoryMain ? 0 : Story == kStoryHeaderFooter ? 1 : -1;
            if (!shape || k < 0 || !shape->Graphic || Depth > 1) return;
            Floating[k].push_back(shape);
            FloatingCps[k].push_back(Cp() - StoryStart);
            PutSpecial(8);
            HasPictures = true;
            // An anchor is a single character without an end to wait for, so it is not registered
            // as open.
            return;
        }
        case kFieldDropCap:
            // The letters become a paragraph of their own, which works only if nothing of the
            // paragraph was written before them. CurPar is null when the saved range starts inside
            // the paragraph.
            if (Story != kStoryMain || !CurPar || Cp() != ParStart) return;
            break;
        default: return;
    }
    OpenObjects.push_back(f);
}

void TWordWriter::FieldEnd(TField* f) {
    // Searches the whole list and not just its last entry, as fields may overlap without being
    // nested.
    const auto open = std::find(OpenObjects.begin(), OpenObjects.end(), f);
    if (open == OpenObjects.end()) return;
    OpenObjects.erase(open);
    switch (f->Class) {
        case kFieldInstruction: {
            const bool xe = f->Type == kFieldTypeIndexEntry;
            if (!xe) Fields[FieldStory].push_back({Cp() - StoryStart, 0x8095});
            PutSpecial(21, xe);
            break;
        }
        case kFieldBookmark: {
            const auto it = OpenBookmarks.find(f);
            if (it == OpenBookmarks.end()) break;
            // The index is the place that the next line fills, so the two lines belong together in
            // this order.
            Bookmarks[it->second].EndIndex = int32_t(BklCps.size());
            BklCps.push_back(Cp());
            OpenBookmarks.erase(it);
            break;
        }
        case kFieldNoteMark:
        case kFieldNoteNumber:
            NoteRef = 0;
            CharDirty = true;
            break;
        case kFieldDropCap: WriteDropCapEnd(f); break;
        default: break;
    }
}

void TWordWriter::AddOwnBookmark(const std::u16string& name, uint32_t cp) {
    // Start and end are the same position, a bookmark without length that marks a place.
    Bookmarks.push_back({name, cp, int32_t(BklCps.size())});
    BklCps.push_back(cp);
}

// The caret position and the writing target travel as bookmarks at the end
// of the saved text, which the open procedure takes out again.
void TWordWriter::AddOwnBookmarks() {
    // Steps back over the last mark, so that the bookmark lies within the saved text and not
    // behind it.
    const uint32_t at = Cp() > 0 ? Cp() - 1 : 0;
    const bool copy = (Out.Options.Flags & soCopy) != 0;
    // A name the document already uses is not added a second time.
    auto add = [&](const std::string& text) {
        const std::u16string name = Utf8ToUtf16(text);
        if (!Doc.BookmarkExists(name)) AddOwnBookmark(name, at);
    };
    // Written for the full document and not for a copy, and only when the caret is not at the very
    // start. Paragraph 3 and offset 12 give "_CursorPos_3_12".
    if (SaveCaretPosition() && !copy && WholeDocument && (Doc.Caret.Par > 0 || Doc.Caret.Offset > 0))
        add("_CursorPos_" + std::to_string(Doc.Caret.Par) + "_" + std::to_string(Doc.Caret.Offset));
    const TDocFileInfo& info = Doc.FileInfo;
    if (WholeDocument && info.WritingTarget != 0 && info.WritingTarget != INT32_MAX)
        add("_WritingTarget_" + std::to_string(info.WritingTargetType) + "_" + std::to_string(info.WritingTarget) +
            "_" + std::to_string(info.WritingTargetRelativeTo));
}

// The letters of a drop cap end a paragraph of their own, whose properties
// say how they drop; the text goes on in the next paragraph.
void TWordWriter::WriteDropCapEnd(TField* f) {
    // Without letters since the paragraph's start there is nothing to drop, and an empty paragraph
    // would appear.
    if (!CurPar || Cp() == ParStart) return;
    const auto* data = dynamic_cast<const TDropCapData*>(f->Object);
    const int32_t kind = data && data->Kind == 2 ? 2 : 1;
    const int32_t lines = std::clamp<int32_t>(data ? data->Lines : 3, 1, 10);
    TParFormat letters = DefaultParFormat();
    // A negative spacing is an exact line height in Word, so the height is kept at or below 0.
    letters.LineSpacing = int16_t(std::clamp(data ? data->Height : 0, -31680, 0));
    letters.LineRule = 0;
    letters.LeftIndent = CurPar->Format.LeftIndent;
    // Holds the letters on the same page as the text they belong to.
    letters.KeepWithNext = 1;
    letters.PageBreakBefore = CurPar->Format.PageBreakBefore;
    letters.Style = CurPar->Format.Style;
    std::vector<uint8_t> papx = BuildParPapx(letters, nullptr);
    TSprms s;
    s.B = std::move(papx);
    s.Op8(0x261B, kind == 2 ? 0xA0 : 0x20);
    // The kind lies in the low three bits and the number of lines above it: kind 1 over 3 lines
    // gives 25.
    s.Op16(0x442C, uint32_t(kind | lines << 3));
    if (data && data->Distance > 0) s.Op16(0x842F, uint32_t(data->Distance));
    // Moves ParStart behind the letters, so the rest of the text becomes the next paragraph, which
    // gets its mark from WriteParagraph.
    EndPar(13, s.B);
}

void TWordWriter::WriteInlinePicture(TShape& shape, bool hidden) {
    if (!shape.Graphic || Depth > 1) return;
    TMemory block;
    WriteInlineShape(shape, block);
    if (block.Size <= 0) return;
    // Taken before the block is appended, as it is the offset of the block's first byte in "Data".
    const uint32_t location = uint32_t(Data.Size());
    Data.B.insert(Data.B.end(), block.Data, block.Data + block.Size);
    TSprms s;
    s.B = BuildRunChpx(true, hidden);
    s.Op32(0x6A03, location);
    // The location is part of the properties, so two pictures get two runs even where their
    // formats are equal.
    UseChpx(Chpxs.Intern(s.B));
    Text.push_back(1);
    HasPictures = true;
}

// The pictures of picture bullets travel as hidden inline pictures inside
// the bookmark "_PictureBullets" before the saved text's last paragraph
// mark; a level names its picture by its place there.
void TWordWriter::WritePictureBullets() {
    // The flag matters because WriteParagraph asks for the pictures at several kinds of last mark,
    // and they may be written just once.
    if (Story != kStoryMain || BulletPictures.empty() || BulletsWritten) return;
    BulletsWritten = true;
    const uint32_t start = Cp();
    for (TShape* picture : BulletPictures) WriteInlinePicture(*picture, true);
    CharDirty = true;
    Bookmarks.push_back({u"_PictureBullets", start, int32_t(BklCps.size())});
    BklCps.push_back(Cp());
}

// The drawing group and the anchors of the floating pictures.
void TWordWriter::WriteDrawings() {
    if (Floating[0].empty() && Floating[1].empty()) return;
    TMemory word, dgg;
    // The stream goes through a buffer of the other type and is taken back whole, so what the call
    // appends lies behind the text. This has to happen before WriteFkps, which pads the stream and
    // numbers its pages by offset.
    word.Append(Word.B.data(), int32_t(Word.Size()));
    WriteDrawingGroup(Floating[0], Floating[1], word, dgg);
    Word.B.assign(word.Data, word.Data + word.Size);
    size_t start = Table.Size();
    Table.B.insert(Table.B.end(), dgg.Data, dgg.Data + dgg.Size);
    SetPair(0x22A, start, Table.Size() - start);
    const int32_t mainCount = int32_t(Floating[0].size());
    const uint32_t lengths[2] = {Ccp[0], Ccp[2]};
    for (int32_t k = 0; k < 2; ++k) {
        if (Floating[k].empty()) continue;
        start = Table.Size();
        // The table's form: the anchors' positions within their story, the story's length as the
        // closing position, then one record for each shape in the same order.
        for (const uint32_t cp : FloatingCps[k]) Table.U32(cp);
        Table.U32(lengths[k]);
        TMemory records;
        for (size_t j = 0; j < Floating[k].size(); ++j)
            WriteFspa(*Floating[k][j], FloatingShapeId(int32_t(j + 1), k == 1, mainCount), records);
        Table.B.insert(Table.B.end(), records.Data, records.Data + records.Size);
        SetPair(k == 0 ? 0x1DA : 0x1E2, start, Table.Size() - start);
    }
}

void TWordWriter::WriteParagraph(int32_t i, int32_t start, int32_t end, bool lastOfRange) {
    TPar& par = *Doc.Par(i);
    const TMemory& t = *par.Text;
    const int32_t length = par.Length;
    // A negative end asks for the whole paragraph, and one past the end is cut to its length.
    if (end < 0 || end > length) end = length;
    start = std::clamp(start, 0, end);
    ParStyle = Doc.Styles.ValidIndex(par.Format.Style) ? par.Format.Style : 0;
    CurPar = start == 0 ? &par : nullptr;
    if (Story == kStoryMain && start == 0 && par.Format.Collapsed > 0 && par.Format.OutlineLevel >= 0 &&
        par.Format.OutlineLevel < 9 && !par.Format.InTable) {
        // A collapsed heading keeps its state in a bookmark of its own.
        std::u16string name;
        // Counts on until the name is free in the document, so that the heading's state does not
        // fall on a bookmark of the user.
        do name = Utf8ToUtf16("_collapsedh_" + std::to_string(++CollapsedCounter));
        while (Doc.BookmarkExists(name));
        AddOwnBookmark(name, Cp());
    }
    // Starts with the format in force at the first written position. Without it, a range starting
    // inside a paragraph would miss the attributes set before its start.
    Doc.CharFormatAtParPos(i, start, Char);
    CharDirty = true;
    int32_t at = start > 0 ? par.OffsetOfPos(start) : 0;
    int32_t endByte = end >= length ? t.Size : par.OffsetAfterPos(end - 1);
    // Field ends that directly follow the last written character are included, so that a field
    // finishing at the range's end is closed by its own end.
    while (endByte + kEscapeSize <= t.Size && ReadUnit(t.Data + endByte) == 0 &&
           EscapeCode(t.Data + endByte) == kEscFieldEnd)
        endByte += kEscapeSize;
    // Ensures one paragraph mark at most: further end items after the first are passed over, while
    // field ends behind it are still handled.
    bool marked = false;
    while (at < endByte) {
        const int32_t size = ItemSizeAt(t, at);
        const uint8_t* item = t.Data + at;
        // Moves on before the item is handled, so `at` names the following item inside the switch.
        at += size;
        if (size == 2) {
            const char16_t c = char16_t(ReadUnit(item));
            // Codes below 32 have meanings of their own in Word text, 7 ends a cell and 13 a
            // paragraph, so stray ones become spaces.
            Put(c < 32 ? u' ' : c);
            continue;
        }
        const uint8_t code = EscapeCode(item);
        const int32_t value = EscapeValue(item);
        if (IsAttributeCode(code)) {
            // An attribute set to its present value leaves the cached properties valid, which
            // saves building them again.
            if (Char[code] != value) {
                Char[code] = value;
                CharDirty = true;
            }
            continue;
        }
        switch (code) {
            case kEscSpecialChar:
                switch (value & 0xFF) {
                    case 2:
                    case 3:
                    case 4:
                    case 5:
                        if (!marked) {
                            // The bullet pictures have to stand before the last mark, because text
                            // behind it would need a paragraph of its own.
                            if (lastOfRange) WritePictureBullets();
                            EndPar(13, BuildParPapx(par.Format, nullptr));
                        }
                        marked = true;
                        break;
                    case kCharColumnBreak: Put(14); break;
                    case kCharLineBreak: Put(11); break;
                    case kCharPageBreak: Put(12); break;
                    case kCharTab: Put(9); break;
                    case kCharNonBreakingSpace: Put(160); break;
                    case kCharNonBreakingHyphen: Put(30); break;
                    case kCharOptionalHyphen: Put(31); break;
                    // Character 2 stands for the note's number and counts as such through the
                    // special property that PutSpecial adds.
                    case kCharNoteNumber: PutSpecial(2); break;
                    default: break;
                }
                break;
            case kEscSectionBreak: {
                if (marked) break;
                marked = true;
                TSection* ended = HandleTo<TSection>(THandle(value));
                // Character 12 is used for a break between two sections of the saved main text. At
                // the range's last paragraph, in other stories or without a section object an
                // ordinary mark is enough; Run adds the last section itself.
                if (Story != kStoryMain || !ended || lastOfRange) {
                    if (lastOfRange) WritePictureBullets();
                    EndPar(13, BuildParPapx(par.Format, nullptr));
                    break;
                }
                EndPar(12, BuildParPapx(par.Format, nullptr));
                WrittenSections.push_back(ended);
                // The position behind the break, so the break character belongs to the section it
                // ends.
                SectionEnds.push_back(Cp());
                break;
            }
            case kEscCellEnd:
                if (marked) break;
                marked = true;
                EndPar(Out.WriteTables ? 7 : 13, BuildParPapx(par.Format, nullptr));
                break;
            case kEscRowEnd: {
                if (marked) break;
                marked = true;
                const TTableRow* row = HandleTo<TTableRow>(THandle(value));
                // Nothing at all is written for the row end when tables are left out. Since
                // `marked` is set already, no empty paragraph takes its place.
                if (!Out.WriteTables || !row) break;
                TParFormat f = par.Format;
                // A row is ended by a paragraph inside the table, whatever the model's paragraph
                // says. The change is made on a copy.
                f.InTable = 1;
                EndPar(7, BuildParPapx(f, row));
                break;
            }
            case kEscObject:
                if (TShape* shape = HandleTo<TShape>(THandle(value))) WriteInlinePicture(*shape);
                break;
            case kEscFieldStart:
                if (TField* f = HandleTo<TField>(THandle(value))) {
                    if (f->Class == kFieldNoteMark)
                        while (at + kEscapeSize <= endByte && ReadUnit(t.Data + at) == 0 &&
                               IsAttributeCode(EscapeCode(t.Data + at))) {
                            Char[EscapeCode(t.Data + at)] = EscapeValue(t.Data + at);
                            CharDirty = true;
                            at += kEscapeSize;
                        }
                    FieldStart(f);
                }
                break;
            case kEscFieldEnd:
                if (TField* f = HandleTo<TField>(THandle(value))) FieldEnd(f);
                break;
            default: break;
        }
    }
    if (Story == kStoryMain && lastOfRange) {
        // Everything still open ends with the saved text.
        while (!OpenObjects.empty()) FieldEnd(OpenObjects.back());
    }
    // A range that stops before the paragraph's end still needs a mark, or this text would run
    // into what comes next. For a row end that was not reached nothing is written.
    if (!marked) {
        const bool rowEnd = t.Size >= kEscapeSize && ReadUnit(t.Data) == 0 && EscapeCode(t.Data) == kEscRowEnd;
        if (!rowEnd) {
            if (lastOfRange) WritePictureBullets();
            EndPar(13, BuildParPapx(par.Format, nullptr));
        }
    }
    // Notes and headers do not count towards the progress, which goes by the paragraphs of the
    // main text.
    if (Story != kStoryMain) return;
    ++Out.ParCount;
    Out.ReportProgress();
}

void TWordWriter::WriteRange(const TDocRange& range) {
    // The ends are limited to paragraphs that exist. Offsets apply to the first and the last
    // paragraph alone, and those between are written whole.
    const int32_t last = std::min(range.End.Par, Doc.Pars.Count - 1);
    for (int32_t i = std::max(range.Start.Par, 0); i <= last; ++i)
        WriteParagraph(i, i == range.Start.Par ? range.Start.Offset : 0, i == range.End.Par ? range.End.Offset : -1,
                       i == last);
}

// A note text or header or footer: its paragraphs whole, with its own
// fields, in the current story.
void TWordWriter::WriteBlock(TField* block) {
    // Blocks may hold fields that lead to further blocks, so the depth is limited to four.
    if (!block || Depth >= 4) return;
    const TDocRange range = Doc.FieldRange(*block);
    // A block whose range does not fit the document is skipped. WriteNoteStory then sees no new
    // text and writes an empty paragraph.
    if (range.Start.Par < 0 || range.End.Par >= Doc.Pars.Count || range.End.Par < range.Start.Par) return;
    ++Depth;
    // The block works with an empty list, so it cannot close a field of the surrounding text, and
    // what it leaves open is ended within it. The outer list and the note style come back
    // afterwards.
    const std::vector<TField*> outer = std::move(OpenObjects);
    OpenObjects.clear();
    const uint8_t noteRef = NoteRef;
    NoteRef = 0;
    for (int32_t i = range.Start.Par; i <= range.End.Par; ++i) WriteParagraph(i, 0, -1, i == range.End.Par);
    while (!OpenObjects.empty()) FieldEnd(OpenObjects.back());
    CloseStoryParagraphs();
    OpenObjects = outer;
    NoteRef = noteRef;
    --Depth;
}

void TWordWriter::WriteNoteStory(int32_t kind) {
    if (NoteRefs[kind].empty()) return;
    Story = kind == 0 ? kStoryFootnotes : kStoryEndnotes;
    FieldStory = kind == 0 ? kFldFootnote : kFldEndnote;
    StoryStart = Cp();
    std::vector<uint32_t>& cps = NoteTextCps[kind];
    for (const TNoteRef& ref : NoteRefs[kind]) {
        // The note's start counted from the start of the story, one entry for each reference in
        // the same order.
        cps.push_back(Cp() - StoryStart);
        const uint32_t before = Cp();
        WriteBlock(ref.Text);
        // Each note needs a paragraph at least; otherwise two notes would start at the same
        // position.
        if (Cp() == before) EndPar(13, std::vector<uint8_t>{0, 0});
    }
    cps.push_back(Cp() - StoryStart);
    CloseOpenBookmarks();
    // The story ends with an extra mark, and its start and end are both recorded. Two notes of 10
    // and 6 characters, marks included, give 0, 10, 16 and 17, and a story length of 17.
    EndPar(13, LastPapx);
    cps.push_back(Cp() - StoryStart);
    Ccp[kind == 0 ? 1 : 3] = Cp() - StoryStart;
}

// Bookmarks still open end where the story's text ends.
void TWordWriter::CloseOpenBookmarks() {
    // The map has no fixed order, but all bookmarks closed here end at the same position, so the
    // order does not matter.
    for (const auto& [field, index] : OpenBookmarks) {
        Bookmarks[index].EndIndex = int32_t(BklCps.size());
        BklCps.push_back(Cp());
    }
    OpenBookmarks.clear();
}

void TWordWriter::WriteHeaderStory() {
    // The story is needed when one of the two note separators is hidden or a written section has a
    // header or footer with content. Otherwise its length stays 0 and no table is written for it.
    bool any = (Doc.NoteSeparator & 3) != 3;
    for (TSection* section : WrittenSections)
        for (int32_t slot = 0; slot < kHeaderFooterSlots; ++slot)
            if (section->HeaderFooter[slot] && !Out.IsEmptyTextBlock(section->HeaderFooter[slot])) any = true;
    if (!any) return;
    Story = kStoryHeaderFooter;
    FieldStory = kFldHeader;
    StoryStart = Cp();
    HddCps.push_back(0);
    // The separators, continuation separators and continuation notices of
    // a kind of notes whose separator is hidden: two empty paragraphs each
    // (which the reader takes for a hidden separator); Word's own where the
    // document shows them.
    for (int32_t slot = 0; slot < 6; ++slot) {
        // The first three places belong to footnotes and bit 1, the other three to endnotes and
        // bit 2. A set bit means the separator is shown.
        const bool clear = !(Doc.NoteSeparator & (slot < 3 ? 1 : 2));
        for (int32_t k = 0; clear && k < 2; ++k) {
            // With the format equal to the base of style 0, the empty paragraphs get no character
            // properties of their own.
            Char = RunBase(0);
            ParStyle = 0;
            NoteRef = 0;
            CharDirty = true;
            EndPar(13, std::vector<uint8_t>{0, 0});
        }
        // A position is added even when nothing was written. A place is found by counting, and two
        // equal positions mean an empty one.
        HddCps.push_back(Cp() - StoryStart);
    }
    for (size_t k = 0; k < WrittenSections.size(); ++k) {
        TSection* section = WrittenSections[k];
        // Each section fills the same number of places, written or not, so the place of a header
        // follows from the section's number and the slot.
        for (int32_t slot = 0; slot < kHeaderFooterSlots; ++slot) {
            TField* block = section->HeaderFooter[slot];
            if (block && (!Out.IsEmptyTextBlock(block) || (!WholeDocument && k == 0))) WriteBlock(block);
            HddCps.push_back(Cp() - StoryStart);
        }
    }
    EndPar(13, LastPapx.empty() ? std::vector<uint8_t>{0, 0} : LastPapx);
    HddCps.push_back(Cp() - StoryStart);
    Ccp[2] = Cp() - StoryStart;
}

// ---------------------------------------------------------------- tables

void TWordWriter::SetPair(size_t at, size_t fc, size_t lcb) {
    // Overwrites eight bytes of the FIB, which has to be in the stream already; Run adds it as
    // zeros before the first table. The offsets are the ones ParseWordFib reads.
    Word.Put32(at, uint32_t(fc));
    Word.Put32(at + 4, uint32_t(lcb));
}

void TWordWriter::WriteSttbExtended(const std::vector<std::u16string>& strings, size_t maxChars) {
    // The 0xFFFF announces strings of two-byte characters. The number of strings and the size of
    // extra data, none here, follow; each string is led by its length and has no closing zero.
    Table.U16(0xFFFF);
    Table.U16(uint32_t(strings.size()));
    Table.U16(0);
    for (const std::u16string& s : strings) {
        const size_t n = std::min(s.size(), maxChars);
        Table.U16(uint32_t(n));
        for (size_t k = 0; k < n; ++k) Table.U16(s[k]);
    }
}

void TWordWriter::WriteStyleSheet() {
    const TStyleList& styles = Doc.Styles;
    Table.PadTo(kPage);
    const size_t start = Table.Size();
    // The 20 is the number of bytes up to the first style: six words and eight zeros.
    Table.U16(20);
    Table.U16(uint32_t(Cstd));
    Table.U16(10);
    Table.U16(1);
    Table.U16(105);
    Table.U16(15);
    Table.U16(3);
    Table.Zeros(8);
    // Turns IstdOf around. Places without a style keep -1.
    std::vector<int32_t> styleOfIstd(size_t(Cstd), -1);
    for (int32_t i = 0; i < styles.Count; ++i) styleOfIstd[size_t(IstdOf[size_t(i)])] = i;
    TCharFormat defaults = DefaultCharFormat();
    defaults[kCharSize] = 20;
    defaults[kCharLanguage] = kLid;
    for (int32_t istd = 0; istd < Cstd; ++istd) {
        const int32_t index = styleOfIstd[size_t(istd)];
        TSprms std;
        std::u16string name;
        // The temporary character styles of the notes.
        const bool character = index < 0 && istd >= 10 && istd <= 12;
        if (index < 0 && !character) {
            // An empty place is written as length 0 and not skipped, since a style's istd is its
            // place in the sheet.
            Table.U16(0);
            continue;
        }
        // 4094 is Word's number for a style that is not built in, and 4095 says that there is no
        // base. The following style is the style itself unless the model names another.
        int32_t sti = 4094, base = 4095, next = istd;
        if (character) {
            static constexpr int32_t kSti[3] = {65, 38, 42};
            static constexpr const char16_t* kNames[3] = {u"Default Paragraph Font", u"footnote reference",
                                                          u"endnote reference"};
            sti = kSti[istd - 10];
            name = kNames[istd - 10];
            if (istd > 10) base = 10;
        } else {
            const TStyle& style = *styles.Style(index);
            if (style.BuiltIn >= 0 && style.BuiltIn <= 90) sti = style.BuiltIn;
            // A style that names itself as its base is written without base, as a reader following
            // the chain would not come to an end.
            if (styles.ValidIndex(style.BaseStyle) && style.BaseStyle != index) base = IstdOf[size_t(style.BaseStyle)];
            if (styles.ValidIndex(style.NextStyle)) next = IstdOf[size_t(style.NextStyle)];
            name = style.Name.substr(0, 253);
        }
        std.U16(uint32_t(sti) | (sti != 4094 ? 0x4000u : 0));
        // The low four bits hold the kind, 1 for paragraph and 2 for character styles, with the
        // base above them: a paragraph style without base gives 0xFFF1. The next word holds the
        // number of property lists, two or one, below the following style.
        std.U16((character ? 2u : 1u) | uint32_t(base) << 4);
        std.U16((character ? 1u : 2u) | uint32_t(next) << 4);
        const size_t bchUpe = std.Size();
        std.U16(0);
        std.U16(0);
        std.U16(uint32_t(name.size()));
        for (const char16_t c : name) std.U16(c);
        std.U16(0);
        // Fills the gap left above with the offset of the property lists, known once the name is
        // written.
        std.Put16(bchUpe, uint32_t(std.Size()));
        if (character) {
            std.PadTo(2);
            TCharFormat chars = UndefinedCharFormat();
            // Place 11 takes the first of the note formats and place 12 the second; place 10 stays
            // without properties.
            if (istd > 10) chars = Doc.NoteFormats[istd - 11];
            chars[kCharStyle] = kUndefined32;
            const std::vector<uint8_t> chpx = BuildChpx(chars);
            std.U16(uint32_t(chpx.size()));
            std.Append(chpx);
        } else {
            const TStyle& style = *styles.Style(index);
            TParFormat pars = style.ParFormat;
            // Style, table membership and the collapsed state belong to a paragraph and not to a
            // style, so they are kept out of the sheet.
            ClearParAttr(pars, kParStyle);
            ClearParAttr(pars, kParInTable);
            ClearParAttr(pars, kParCollapsed);
            const bool hasBase = styles.ValidIndex(style.BaseStyle) && style.BaseStyle != index;
            // A reader starts a style without base with widow control on.
            if (!hasBase && IsParAttrUndefined(pars, kParWidowControl)) pars.WidowControl = 0;
            // The base's resolved format is needed for the tab stops, because those inherited from
            // further up must be deleted as well.
            const TParFormat* baseFormat = hasBase ? &StylePars[size_t(style.BaseStyle)] : nullptr;
            const TTabTable* baseTabs =
                    baseFormat && baseFormat->TabTable > 0 ? TabManager().Table(baseFormat->TabTable) : nullptr;
            TSprms papx;
            papx.U16(uint32_t(istd));
            BuildParSprms(pars, papx, true, baseTabs);
            // Each property list starts at an even offset, and the length in front of it does not
            // count the filling byte.
            std.PadTo(2);
            std.U16(uint32_t(std::min<size_t>(papx.Size(), 0xFFFF)));
            std.Append(papx.B);
            TCharFormat chars = style.CharFormat;
            chars[kCharStyle] = kUndefined32;
            // A reader gives a style without base 10 points where it sets
            // no size; the program's default is what the style shows.
            if (!hasBase && chars[kCharSize] == kUndefined32) chars[kCharSize] = DefaultCharFormat()[kCharSize];
            const std::vector<uint8_t> chpx = BuildChpx(chars);
            std.PadTo(2);
            std.U16(uint32_t(chpx.size()));
            std.Append(chpx);
        }
        std.PadTo(2);
        Table.U16(uint32_t(std.Size()));
        Table.Append(std.B);
    }
    SetPair(0xA2, start, Table.Size() - start);
}

// The FKP pages of one kind after the text, with their bte PLC.
void TWordWriter::WriteFkps(bool papx) {
    Word.PadTo(kPage);
    const std::vector<TRun>& runs = papx ? ParRuns : CharRuns;
    const TPropPool& pool = papx ? Papxs : Chpxs;
    const uint32_t width = Wide ? 2 : 1;
    // Besides its text offset a run takes 1 byte in a character page and 13 in a paragraph page,
    // the place of its list and 12 zeros.
    const size_t entry = papx ? 13 : 1;
    std::vector<uint32_t> bteFcs;
    std::vector<uint32_t> pages;
    size_t r = 0;
    while (r < runs.size()) {
        std::vector<uint8_t> page(kPage, 0);
        // Lists already on this page, by pool number, with their places. Runs with equal
        // properties share one copy, but each page needs its own.
        std::unordered_map<int32_t, uint8_t> placed;
        // The page fills from both ends: offsets and entries grow from the start, lists come down
        // from the end. The last byte is kept for the number of runs.
        size_t top = kPage - 1;  // property lists grow down from here
        std::vector<uint32_t> fcs;
        std::vector<uint8_t> offsets;
        while (r < runs.size()) {
            const TRun& run = runs[r];
            size_t need = 0;
            // A run without properties keeps the place 0, which means no list.
            const bool have = run.Props < 0 || placed.count(run.Props);
            size_t bytes = 0;
            if (!have) {
                const size_t n = pool.Item(run.Props).size();
                // A paragraph list has two bytes in front and is rounded up to an even length; a
                // character list has one length byte.
                bytes = papx ? 2 + (n + 1) / 2 * 2 : 1 + n;
            }
            const size_t count = fcs.size() + 1;
            // The head with this run included: one offset more than there are runs, and one entry
            // each. Three character runs need 4 * 4 + 3 = 19 bytes.
            need = 4 * (count + 1) + entry * count;
            size_t newTop = top;
            if (!have) {
                // Lists start at even offsets because their place is stored halved. A first
                // character list of 5 bytes needs 6, starts at (511 - 6) rounded down to 504, and
                // is stored as 252.
                newTop = (top - bytes) & ~size_t(1);
                if (bytes > top) newTop = 0;
            }
            // When the head would reach into the lists the page is closed, and this run starts the
            // next one.
            if (need > newTop || count > 255) break;
            uint8_t offset = 0;
            if (run.Props >= 0) {
                if (have) {
                    offset = placed[run.Props];
                } else {
                    const std::vector<uint8_t>& g = pool.Item(run.Props);
                    if (papx) {
                        page[newTop] = 0;
                        page[newTop + 1] = uint8_t((g.size() + 1) / 2);
                        std::memcpy(&page[newTop + 2], g.data(), g.size());
                    } else {
                        page[newTop] = uint8_t(g.size());
                        std::memcpy(&page[newTop + 1], g.data(), g.size());
                    }
                    top = newTop;
                    offset = uint8_t(newTop / 2);
                    placed[run.Props] = offset;
                }
            }
            // Character positions become byte offsets in the stream: position 10 lies at 0x600 +
            // 20 in wide text and at 0x600 + 10 in 8-bit text.
            fcs.push_back(kFcMin + run.Start * width);
            offsets.push_back(offset);
            ++r;
        }
        // An empty page here means that one list is too big for any page. Without the exception
        // the outer loop would try the same run for ever.
        if (fcs.empty()) throw Exception("A property list does not fit its page");
        const uint32_t endFc = kFcMin + runs[r - 1].End * width;
        const size_t crun = fcs.size();
        TBytes head;
        for (const uint32_t fc : fcs) head.U32(fc);
        head.U32(endFc);
        for (size_t k = 0; k < crun; ++k) {
            head.U8(offsets[k]);
            if (papx) head.Zeros(12);
        }
        std::memcpy(page.data(), head.B.data(), head.Size());
        page[kPage - 1] = uint8_t(crun);
        // Pages follow each other without gaps, so the table takes the first page's start once and
        // then the end of each page: one offset more than pages.
        if (bteFcs.empty()) bteFcs.push_back(fcs.front());
        bteFcs.push_back(endFc);
        // Taken before the page is appended, when the padded stream's length is exactly the start
        // of the page.
        pages.push_back(uint32_t(Word.Size() / kPage));
        Word.B.insert(Word.B.end(), page.begin(), page.end());
    }
    const size_t start = Table.Size();
    for (const uint32_t fc : bteFcs) Table.U32(fc);
    for (const uint32_t pn : pages) Table.U32(pn);
    SetPair(papx ? 0x102 : 0xFA, start, Table.Size() - start);
    (papx ? CpnPap : CpnChp) = uint32_t(pages.size());
}

void TWordWriter::WriteLvc() {
    Word.PadTo(kPage);
    const uint32_t pn = uint32_t(Word.Size() / kPage);
    std::vector<uint8_t> page(kPage, 0);
    const uint32_t fcs[2] = {kFcMin, FcMac};
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t b = 0; b < 4; ++b) page[size_t(4 * k + b)] = uint8_t(fcs[k] >> (8 * b));
    // Built like the pages of WriteFkps: 254 is the halved offset 508, where a length of 2 and its
    // two bytes stand, and the last byte counts the single run from the text's start to its end.
    page[8] = 254;
    page[508] = 2;
    page[509] = 1;
    page[510] = 1;
    page[511] = 1;
    Word.B.insert(Word.B.end(), page.begin(), page.end());
    const size_t start = Table.Size();
    Table.U32(kFcMin);
    Table.U32(FcMac);
    Table.U32(pn);
    SetPair(0x34A, start, Table.Size() - start);
    Word.Put32(0x8C, 1);
}

void TWordWriter::WriteSections() {
    std::vector<uint32_t> fcs;
    const TSection* previous = nullptr;
    for (const TSection* section : WrittenSections) {
        const TPageParams& p = section->PageParams;
        // The value of the section before, or the standard one for the first section. A property
        // equal to the standard is still written when the section before had another value.
        auto prev = [&](int32_t index, int32_t standard) { return previous ? previous->PageParams[index] : standard; };
        TSprms s;
        const bool landscape = p.ByteAt(kPageOrientationByte) == 1;
        if (landscape || (previous && previous->PageParams.ByteAt(kPageOrientationByte) == 1))
            s.Op8(0x301D, landscape ? 2 : 1);
        s.Op16(0xB01F, uint32_t(std::clamp(p[kPageWidth], 0, 31680)));
        s.Op16(0xB020, uint32_t(std::clamp(p[kPageHeight], 0, 31680)));
        // Margins may be negative, so they are cut to 16 bits with their sign, unlike the page
        // sizes and distances.
        s.Op16(0xB021, uint16_t(std::clamp(p[kMarginLeft], -31680, 31680)));
        s.Op16(0xB022, uint16_t(std::clamp(p[kMarginRight], -31680, 31680)));
        s.Op16(0x9023, uint16_t(std::clamp(p[kMarginTop], -31680, 31680)));
        s.Op16(0x9024, uint16_t(std::clamp(p[kMarginBottom], -31680, 31680)));
        if (p[kHeaderDistance] != 720 || prev(kHeaderDistance, 720) != 720)
            s.Op16(0xB017, uint32_t(std::clamp(p[kHeaderDistance], 0, 31680)));
        if (p[kFooterDistance] != 720 || prev(kFooterDistance, 720) != 720)
            s.Op16(0xB018, uint32_t(std::clamp(p[kFooterDistance], 0, 31680)));
        const bool title = p.ByteAt(kTitlePageByte) != 0;
        if (title || (previous && previous->PageParams.ByteAt(kTitlePageByte) != 0)) s.Op8(0x300A, title ? 1 : 0);
        const TSectionFormat& f = section->Format;
        const int32_t columns = std::clamp(f.ColumnCount, 1, kMaxColumns);
        if (columns != 1 || (previous && previous->Format.ColumnCount != 1)) s.Op16(0x500B, uint32_t(columns - 1));
        if (previous) {
            // The model keeps the kind of a break with the section before it, Word with the
            // section that starts there. The first section therefore has none, and the result 2 is
            // left out as Word's standard.
            const int32_t bkc = SectionBreakToBkc(previous->Format.BreakByte());
            if (bkc != 2) s.Op8(0x3009, uint32_t(bkc));
        }
        if (columns > 1 || (previous && previous->Format.ColumnCount > 1)) {
            s.Op8(0x3005, f.EqualColumns ? 1 : 0);
            s.Op16(0x900C, uint32_t(std::clamp(f.ColumnGap, 0, 31680)));
            if (!f.EqualColumns)
                for (int32_t c = 0; c < columns; ++c) {
                    // With unequal columns each one gets its width and the gap behind it in a
                    // property of its own, led by the column's number.
                    s.Op(0xF203);
                    s.U8(uint32_t(c));
                    s.U16(uint32_t(std::clamp(f.Columns[c].Width, 0, 31680)));
                    s.Op(0xF204);
                    s.U8(uint32_t(c));
                    s.U16(uint32_t(std::clamp(f.Columns[c].GapAfter, 0, 31680)));
                }
            s.Op8(0x3019, f.ColumnLine ? 1 : 0);
        }
        if (p.ByteAt(kSuppressEndnotesByte) == 1) s.Op8(0x3012, 0);
        s.Op8(0x300E, uint32_t(PageNumberKindToWordNfc(section->PageNumberFormat)));
        // A negative start means that the numbering goes on from the section before, so neither of
        // the two properties is written.
        if (section->PageNumberStart >= 0) {
            s.Op8(0x3011, 1);
            s.Op16(0x501C, uint32_t(std::min(section->PageNumberStart, 0xFFFF)));
        }
        // The section's own note settings (the DOP holds the first section's).
        const TNoteSettings& fn = section->FootnoteSettings;
        const TNoteSettings& en = section->EndnoteSettings;
        s.Op8(0x303B, uint32_t(std::clamp(fn.Position, 0, 3)));
        s.Op16(0x5040, uint32_t(std::clamp(fn.NumberFormat, 0, 255)));
        s.Op16(0x503F, uint32_t(std::clamp(fn.Start, 1, 0x3FFF)));
        s.Op8(0x303C, uint32_t(fn.Restart & 3));
        s.Op16(0x5042, uint32_t(std::clamp(en.NumberFormat, 0, 255)));
        s.Op16(0x5041, uint32_t(std::clamp(en.Start, 1, 0x3FFF)));
        s.Op8(0x303E, uint32_t(en.Restart & 3));
        if (p[kLineNumberStep] > 0) {
            s.Op16(0x5015, uint32_t(std::clamp(p[kLineNumberStep], 0, 100)));
            s.Op8(0x3013, p[kLineNumberRestart] == 1 ? 1 : p[kLineNumberRestart] == 2 ? 2 : 0);
            s.Op16(0x9016, uint32_t(std::clamp(p[kLineNumberDistance], 0, 31680)));
            // Word stores the first line number less one, so 1 is written as 0.
            s.Op16(0x501B, uint32_t(std::clamp(p[kLineNumberStart] - 1, 0, 32767)));
        }
        // The offset of the length word in front of the list; the section table below refers to
        // it.
        fcs.push_back(uint32_t(Word.Size()));
        Word.U16(uint32_t(s.Size()));
        Word.Append(s.B);
        previous = section;
    }
    const size_t start = Table.Size();
    // The positions are 0, the end of each section but the last, and the total length of all
    // stories. Behind them each section has 12 bytes, of which the offset of its list is the part
    // in use.
    Table.U32(0);
    for (const uint32_t cp : SectionEnds) Table.U32(cp);
    Table.U32(Ccp[0] + Ccp[1] + Ccp[2] + Ccp[3]);
    for (const uint32_t fc : fcs) {
        Table.U16(0);
        Table.U32(fc);
        Table.U16(0);
        Table.U32(0);
    }
    SetPair(0xCA, start, Table.Size() - start);
}

void TWordWriter::WriteNoteReferences(int32_t kind) {
    if (NoteRefs[kind].empty()) return;
    size_t start = Table.Size();
    for (const TNoteRef& ref : NoteRefs[kind]) Table.U32(ref.Cp);
    Table.U32(Ccp[0] + Ccp[1] + Ccp[2] + 1);
    // A 1 marks a note that numbers itself, a 0 one whose mark is text of its own.
    for (const TNoteRef& ref : NoteRefs[kind]) Table.U16(ref.Auto ? 1 : 0);
    SetPair(kind == 0 ? 0xAA : 0x20A, start, Table.Size() - start);
    start = Table.Size();
    // Written as NoteTextCps holds them, with the two closing positions that WriteNoteStory added.
    for (const uint32_t cp : NoteTextCps[kind]) Table.U32(cp);
    SetPair(kind == 0 ? 0xB2 : 0x212, start, Table.Size() - start);
}

void TWordWriter::WriteBookmarks() {
    if (Bookmarks.empty()) return;
    // Names cut to 255 characters stay distinct: a cut name that another
    // already has ends in a number instead.
    std::vector<std::u16string> names;
    std::unordered_set<std::u16string> used;
    // Takes all full names first, so a cut name cannot collide with a short one that comes later
    // in the list.
    for (const TBookmarkOut& b : Bookmarks) used.insert(b.Name);
    // The last number given to each cut name, so that many names cut alike
    // take their numbers in one pass.
    std::unordered_map<std::u16string, int32_t> numbers;
    for (const TBookmarkOut& b : Bookmarks) {
        std::u16string name = b.Name;
        if (name.size() > 255) {
            name.resize(255);
            if (used.count(name)) {
                const std::u16string cut = name;
                int32_t& n = numbers[cut];
                do {
                    // The number replaces the end of the name and keeps its length at 255. Of two
                    // longer names with the same first 255 characters the first keeps the cut, and
                    // the second has 253 of them and "_1".
                    const std::u16string suffix = Utf8ToUtf16("_" + std::to_string(++n));
                    name = cut.substr(0, 255 - suffix.size()) + suffix;
                } while (used.count(name));
            }
            used.insert(name);
        }
        names.push_back(name);
    }
    const uint32_t last = Ccp[0] + Ccp[1] + Ccp[2] + Ccp[3];
    size_t start = Table.Size();
    WriteSttbExtended(names, 255);
    SetPair(0x142, start, Table.Size() - start);
    start = Table.Size();
    // Names, starts and end indexes are three lists in the same order, and a bookmark is put
    // together by its place in them. The end positions follow in a table of their own.
    for (const TBookmarkOut& b : Bookmarks) Table.U32(b.Start);
    Table.U32(last);
    for (const TBookmarkOut& b : Bookmarks) Table.U32(uint32_t(b.EndIndex));
    SetPair(0x14A, start, Table.Size() - start);
    start = Table.Size();
    for (const uint32_t cp : BklCps) Table.U32(cp);
    Table.U32(last);
    SetPair(0x152, start, Table.Size() - start);
}

void TWordWriter::WriteFieldTables() {
    static constexpr size_t kAt[4] = {0x11A, 0x122, 0x12A, 0x21A};
    // Ordered like Fields, with headers before footnotes, while Ccp has footnotes before headers;
    // hence the crossed indexes.
    const uint32_t lengths[4] = {Ccp[0], Ccp[2], Ccp[1], Ccp[3]};
    for (int32_t k = 0; k < 4; ++k) {
        if (Fields[k].empty()) continue;
        const size_t start = Table.Size();
        for (const TFld& f : Fields[k]) Table.U32(f.Cp);
        Table.U32(lengths[k]);
        for (const TFld& f : Fields[k]) Table.U16(f.Fld);
        SetPair(kAt[k], start, Table.Size() - start);
    }
}

void TWordWriter::WriteListTables() {
    if (Lists.empty()) return;
    size_t start = Table.Size();
    Table.U16(uint32_t(Lists.size()));
    for (size_t i = 0; i < Lists.size(); ++i) {
        // The first list gets the number 0x10000. The table of list references below computes the
        // same numbers, and that is the only link between the two.
        Table.U32(uint32_t(i + 1) + 0xFFFF);
        Table.U32(0);
        // 4095 says for each of the nine levels that no paragraph style is tied to it.
        for (int32_t k = 0; k < 9; ++k) Table.U16(4095);
        Table.U8(Lists[i]->SingleLevel ? 1 : 0);
        Table.U8(0);
    }
    for (const TAutoList* list : Lists) {
        // A list of one level stores one level, which has to agree with the flag written for it
        // above.
        const int32_t levels = list->SingleLevel ? 1 : kListLevelCount;
        for (int32_t l = 0; l < levels; ++l) {
            const TListLevel& level = list->Levels[l];
            TSprms papx;
            TParFormat f = level.LabelParFormat;
            const TTabTable* tabs =
                    !IsParAttrUndefined(f, kParTabTable) && f.TabTable > 0 ? TabManager().Table(f.TabTable) : nullptr;
            // The tab stops are taken out to be written in a form of their own below. The other
            // attributes name lists, styles and table membership, which a label's format has no
            // use for.
            ClearParAttr(f, kParTabTable);
            ClearParAttr(f, kParList);
            ClearParAttr(f, kParListLevel);
            ClearParAttr(f, kParStyle);
            ClearParAttr(f, kParInTable);
            BuildParSprms(f, papx, true, nullptr);
            if (tabs && tabs->Count > 0) {
                // 50 stops take 2 + 150 bytes, which leaves room in the 255 bytes that the list
                // may have in all.
                const size_t n = std::min<size_t>(size_t(tabs->Count), 50);
                papx.Op(0xC615);
                papx.U8(uint32_t(2 + 3 * n));
                papx.U8(0);
                papx.U8(uint32_t(n));
                for (size_t k = 0; k < n; ++k)
                    papx.U16(uint16_t(std::min(TabStopPosition(tabs->Stop(int32_t(k))), 32767)));
                for (size_t k = 0; k < n; ++k) {
                    const TTabStop t = UnpackTabStop(tabs->Stop(int32_t(k)));
                    papx.U8(uint32_t((t.Alignment & 7) | (std::min(t.Leader, 7) << 3)));
                }
            }
            TCharFormat chars = level.LabelCharFormat;
            chars[kCharStyle] = kUndefined32;
            std::vector<uint8_t> chpx = BuildChpx(chars);
            const auto bullet = std::find(BulletPictures.begin(), BulletPictures.end(), level.PictureBullet);
            if (level.PictureBullet && bullet != BulletPictures.end()) {
                TSprms s;
                s.B = std::move(chpx);
                s.Op32(0x6887, uint32_t(bullet - BulletPictures.begin()));  // sprmCPbiIBullet
                s.Op16(0x4888, 1);                                          // sprmCPbiGrf
                chpx = std::move(s.B);
            }
            // The lengths are stored in one byte each. A list that is too long is dropped whole,
            // because one cut in the middle of a property could not be read.
            if (papx.Size() > 255) papx.B.resize(0);
            if (chpx.size() > 255) chpx.clear();
            std::u16string text = level.NumberText.substr(0, 255);
            Table.U32(uint32_t(level.StartAt));
            Table.U8(uint32_t(std::clamp(level.NumberStyle, 0, 255)));
            // The alignment takes the low two bits, and 4 and 8 are flags above it.
            Table.U8(uint32_t(std::min<int32_t>(level.LabelAlignment, 2)) | uint32_t(level.LegalNumbering ? 4 : 0) |
                     uint32_t(level.NoRestart ? 8 : 0));
            uint8_t nums[9] = {};
            size_t count = 0;
            for (size_t k = 0; k < text.size() && count < 9; ++k)
                if (text[k] < 9) nums[count++] = uint8_t(k + 1);
            for (const uint8_t b : nums) Table.U8(b);
            Table.U8(std::min<uint32_t>(level.FollowChar, 2));
            Table.U32(0);
            Table.U32(0);
            Table.U8(uint32_t(chpx.size()));
            Table.U8(uint32_t(papx.Size()));
            Table.U8(0);
            Table.U8(0);
            Table.Append(papx.B);
            Table.Append(chpx);
            Table.U16(uint32_t(text.size()));
            for (const char16_t c : text) Table.U16(c);
        }
    }
    SetPair(0x2E2, start, Table.Size() - start);
    start = Table.Size();
    Table.U32(uint32_t(Lists.size()));
    for (size_t i = 0; i < Lists.size(); ++i) {
        Table.U32(uint32_t(i + 1) + 0xFFFF);
        Table.Zeros(12);
    }
    for (size_t i = 0; i < Lists.size(); ++i) Table.U32(0xFFFFFFFFu);
    SetPair(0x2EA, start, Table.Size() - start);
    start = Table.Size();
    // One empty name for each list, so that the number of names agrees with the number of lists.
    WriteSttbExtended(std::vector<std::u16string>(Lists.size()), 0);
    SetPair(0x372, start, Table.Size() - start);
}

void TWordWriter::WritePieceTable() {
    const size_t start = Table.Size();
    Table.U8(2);
    // One piece covers the whole text: two positions of four bytes and a descriptor of eight make
    // 16.
    Table.U32(4 * 2 + 8);
    Table.U32(0);
    Table.U32(Cp());
    Table.U16(0);
    // For 8-bit text the offset is doubled and bit 30 is set: 0x600 becomes 0x40000C00. Wide text
    // has its plain offset. This must agree with the width in which Run wrote the text.
    Table.U32(Wide ? kFcMin : (kFcMin * 2) | 0x40000000u);
    Table.U16(0);
    SetPair(0x1A2, start, Table.Size() - start);
}

void TWordWriter::WriteFontTable() {
    const size_t start = Table.Size();
    Table.U32(uint32_t(FontList.size()));
    for (const TRegFont* font : FontList) {
        const std::u16string name = font->Name.substr(0, 100);
        // The entry's length without this byte itself: "Symbol" has 6 characters and gives 53.
        // Names are cut to 100 characters, which keeps the value at 241 and within a byte.
        Table.U8(uint32_t(2 * name.size() + 41));
        Table.Zeros(3);
        Table.U8(uint32_t(font->Charset == 0 ? 0 : font->Charset) & 0xFF);
        Table.Zeros(35);
        for (const char16_t c : name) Table.U16(c);
        Table.U16(0);
    }
    SetPair(0x112, start, Table.Size() - start);
}

void TWordWriter::WriteDop() {
    TBytes d;
    d.Zeros(500);
    // The document has one place for these settings, so those of the first section are taken;
    // WriteSections writes each section's own.
    const TSection* first = Doc.Sections.Count > 0 ? Doc.Sections.Item(0) : nullptr;
    if (first && first->PageParams.ByteAt(kOddEvenHeadersByte)) d.B[0] |= 1;
    if (first && first->PageParams.ByteAt(kMirrorMarginsByte)) d.B[6] |= 0x20;
    if (first) {
        const TNoteSettings& fn = first->FootnoteSettings;
        const TNoteSettings& en = first->EndnoteSettings;
        d.B[0] |= uint8_t((std::clamp(fn.Position, 0, 3) & 3) << 5);
        // The restart kind takes two bits and the first number lies above it: no restart and a
        // start at 1 give 4.
        d.Put16(0x02, uint32_t(fn.Restart & 3) | uint32_t(std::clamp(fn.Start, 1, 0x3FFF)) << 2);
        d.Put16(0x34, uint32_t(en.Restart & 3) | uint32_t(std::clamp(en.Start, 1, 0x3FFF)) << 2);
        d.B[0x36] |= uint8_t(std::clamp(en.Position, 0, 3) & 3);
        d.Put16(0x1EC, uint32_t(std::clamp(fn.NumberFormat, 0, 255)));
        d.Put16(0x1EE, uint32_t(std::clamp(en.NumberFormat, 0, 255)));
    }
    if (Doc.HyphOptions.Capitals) d.B[5] |= 0x08;
    if (Doc.HyphOptions.Auto) d.B[5] |= 0x10;
    // A distance of 0 is raised to 1, so that default tab stops always lead forward.
    d.Put16(0x0A, uint32_t(std::clamp(Doc.DefaultTabStop, 1, 31680)));
    d.Put16(0x0E, uint32_t(std::clamp(Doc.HyphOptions.Zone, 0, 31680)));
    d.Put16(0x10, uint32_t(std::clamp(Doc.HyphOptions.Limit, 0, 32767)));
    d.Put16(0x12, uint32_t(Doc.DefaultLanguage != 0 ? Doc.DefaultLanguage & 0xFFFF : kLid));
    // Zoom percent and kind (the model's page width, text width and whole
    // page as Word's 2, 3 and 1).
    static constexpr uint32_t kWordZoomKind[4] = {0, 2, 3, 1};
    const uint32_t zoomKind = Doc.ZoomMode <= kZoomWholePage ? kWordZoomKind[Doc.ZoomMode] : 0;
    // The percentage starts at bit 3 and the kind at bit 12. A zoom of 100 at page width gives 800
    // + 8192 = 8992.
    d.Put16(0x52, uint32_t(std::clamp(Doc.Zoom, kMinZoom, kMaxZoom)) << 3 | zoomKind << 12);
    d.Put32(0x14, DateTimeToDttm(Doc.Props.CreationTime));
    d.Put32(0x18, DateTimeToDttm(Doc.Props.ModificationTime));
    d.Put32(0x1C, DateTimeToDttm(Doc.FileInfo.PrintTime));
    d.Put32(0x26, uint32_t(std::max(Doc.FileInfo.Words, 0)));
    d.Put32(0x2A, uint32_t(std::max(Doc.FileInfo.Chars, 0)));
    d.Put16(0x2E, uint32_t(std::clamp(Doc.FileInfo.Pages, 0, 0xFFFF)));
    d.Put16(0x19A, 18);
    d.Put32(0x1AA, uint32_t(std::max(Doc.FileInfo.CharsWithSpaces, 0)));
    const size_t start = Table.Size();
    Table.Append(d.B);
    SetPair(0x192, start, 500);
}

void TWordWriter::WriteAssoc() {
    const TDocProps& p = Doc.Props;
    // The meaning of a string is its place among the 18, so unused places stay as empty strings.
    std::vector<std::u16string> strings(18);
    strings[2] = p.Title;
    strings[3] = p.Subject;
    strings[4] = p.Keywords;
    strings[5] = p.Comments;
    strings[6] = p.Author;
    strings[7] = p.LastSavedBy.empty() ? p.Author : p.LastSavedBy;
    const size_t start = Table.Size();
    WriteSttbExtended(strings, 256);
    SetPair(0x19A, start, Table.Size() - start);
}

// ---------------------------------------------------------------- the file

void WriteStream(IStorage* storage, const char16_t* name, const std::vector<uint8_t>& bytes) {
    IStream* stream = nullptr;
    if (storage->CreateStream(reinterpret_cast<LPCWSTR>(name), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                              0, &stream) != S_OK)
        throw Exception("The Word document's streams cannot be made");
    ULONG written = 0;
    const HRESULT hr = bytes.empty() ? S_OK : stream->Write(bytes.data(), ULONG(bytes.size()), &written);
    // Released before the result is tested, so the stream is not lost when the exception is
    // thrown.
    stream->Release();
    if (hr != S_OK || (!bytes.empty() && written != bytes.size()))
        throw Exception("The Word document's streams cannot be written");
}

void TWordWriter::WritePropertySets(IStorage* storage) {
    IPropertySetStorage* sets = nullptr;
    // Errors with the property sets are passed over, here and in the lambda: the document opens
    // without them, and the text matters more than its title or author.
    if (StgCreatePropSetStg(storage, 0, &sets) != S_OK) return;
    const TDocProps& p = Doc.Props;
    auto write = [&](const FMTID& id, const std::vector<std::pair<PROPID, std::u16string>>& strings,
                     const std::vector<std::pair<PROPID, int32_t>>& numbers) {
        IPropertyStorage* set = nullptr;
        if (sets->Create(id, nullptr, PROPSETFLAG_DEFAULT, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &set) !=
            S_OK)
            return;
        PROPSPEC spec;
        PROPVARIANT v;
        // The code page has to be in the set before the strings. They are passed as UTF-8 bytes,
        // which is what 65001 says.
        spec.propid = PID_CODEPAGE;
        v.vt = VT_I2;
        v.iVal = SHORT(int16_t(uint16_t(65001)));
        set->WriteMultiple(1, &spec, &v, 2);
        for (const auto& [pid, text] : strings) {
            if (text.empty()) continue;
            // The variant just points into this string, so it has to live until the value is
            // written, and the variant must not be cleared as if it owned the memory.
            std::string utf8 = Utf16ToUtf8(text);
            spec.propid = pid;
            PROPVARIANT s;
            s.vt = VT_LPSTR;
            s.pszVal = utf8.data();
            set->WriteMultiple(1, &spec, &s, 2);
        }
        for (const auto& [pid, value] : numbers) {
            spec.propid = pid;
            PROPVARIANT n;
            n.vt = VT_I4;
            n.lVal = value;
            set->WriteMultiple(1, &spec, &n, 2);
        }
        set->Commit(STGC_DEFAULT);
        set->Release();
    };
    const TDocFileInfo& info = Doc.FileInfo;
    std::vector<std::pair<PROPID, std::u16string>> summary = {
            {PIDSI_TITLE, p.Title},
            {PIDSI_SUBJECT, p.Subject},
            {PIDSI_AUTHOR, p.Author},
            {PIDSI_KEYWORDS, p.Keywords},
            {PIDSI_COMMENTS, p.Comments},
            {18, u"Vellumix 5.0.0.17"},
            {PIDSI_LASTAUTHOR, p.LastSavedBy.empty() ? p.Author : p.LastSavedBy}};
    if (WholeDocument && info.Version > 0)
        summary.push_back({PIDSI_REVNUMBER, Utf8ToUtf16(std::to_string(info.Version))});
    write(FMTID_SummaryInformation, summary,
          {{PIDSI_PAGECOUNT, info.Pages}, {PIDSI_WORDCOUNT, info.Words}, {PIDSI_CHARCOUNT, info.Chars}});
    std::vector<std::pair<PROPID, std::u16string>> document = {{2, p.Category}, {14, p.Manager}, {15, p.Company}};
    write(FMTID_DocSummaryInformation, document, {{6, Doc.StoryParCounts[kStoryMain]}});
    sets->Release();
}

// The compound file in memory, handed to the output.
void TWordWriter::Store() {
    ILockBytes* bytes = nullptr;
    if (CreateILockBytesInMemory(&bytes) != S_OK) throw Exception("Out of memory");
    IStorage* storage = nullptr;
    if (StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage) != S_OK) {
        bytes->Release();
        throw Exception("The Word document cannot be made");
    }
    // Both objects are released on each way out by an exception, which then goes on to the caller.
    try {
        WriteStream(storage, u"WordDocument", Word.B);
        WriteStream(storage, u"1Table", Table.B);
        if (!Data.B.empty()) WriteStream(storage, u"Data", Data.B);
        WritePropertySets(storage);
        if (storage->Commit(STGC_DEFAULT) != S_OK) throw Exception("The Word document cannot be written");
    } catch (...) {
        storage->Release();
        bytes->Release();
        throw;
    }
    storage->Release();
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The pointer leads into the memory of `bytes`, so that object is released after the output
    // has taken the data. Files over the limit of a 32-bit signed size are refused.
    const bool ok = GetLockBytesMemory(bytes, &data, &size) && size <= size_t(INT32_MAX);
    if (ok) {
        for (size_t at = 0; at < size;) {
            // The file is handed over in pieces of at most 1 MiB, and a last shorter one.
            const size_t n = std::min<size_t>(size - at, 1 << 20);
            Out.EmitBytes(data + at, int32_t(n));
            at += n;
        }
    }
    bytes->Release();
    if (!ok) throw Exception("The Word document cannot be written");
}

void TWordWriter::Run() {
    Range = Out.Options.Range;
    const int32_t mainPars = Doc.StoryParCounts[kStoryMain];
    // A range that does not start within the document is taken as the whole main text.
    if (Range.Start.Par < 0 || Range.Start.Par >= Doc.Pars.Count) Range = MainTextRange(Doc);
    Range.End.Par = std::min(Range.End.Par, std::max(mainPars - 1, 0));
    // Compared after the end was limited, so a range reaching past the main text still counts as
    // the whole document.
    WholeDocument = SameRange(Range, MainTextRange(Doc));
    // Needed before any text is written, because BuildParSprms looks up a paragraph's list number
    // here.
    Lists = Out.UsedLists();
    for (const TAutoList* list : Lists) {
        if (!list) continue;
        const int32_t levels = list->SingleLevel ? 1 : kListLevelCount;
        for (int32_t k = 0; k < levels; ++k) {
            TShape* picture = list->Levels[k].PictureBullet;
            // A picture used by several levels is stored once, and they all name the same place.
            if (picture && picture->Graphic &&
                std::find(BulletPictures.begin(), BulletPictures.end(), picture) == BulletPictures.end())
                BulletPictures.push_back(picture);
        }
    }
    PrepareFonts();
    PrepareStyles();

    // The text of every story.
    Story = kStoryMain;
    FieldStory = kFldMain;
    // The stories have to come in the order main text, footnotes, headers, endnotes. Ccp tells
    // their lengths alone, and a reader finds a story by adding up those before it.
    WriteRange(Range);
    CloseStoryParagraphs();
    // Follows the closing of the paragraphs, so that the last character is the final mark, and
    // precedes the taking of the length, which these bookmarks do not change.
    AddOwnBookmarks();
    CloseOpenBookmarks();
    Ccp[0] = Cp();
    // The section at the end of the range has no break in the saved text and is added here. It
    // must be known before WriteHeaderStory, which goes through the written sections.
    if (TSection* last = Doc.SectionOfPar(Range.End.Par)) WrittenSections.push_back(last);
    if (WrittenSections.empty() && Doc.Sections.Count > 0) WrittenSections.push_back(Doc.Sections.Item(0));
    WriteNoteStory(0);
    WriteHeaderStory();
    WriteNoteStory(1);
    // -2 is no pool number and also differs from -1, so the last run is closed whatever its
    // properties are.
    UseChpx(-2);
    CharRuns.erase(std::remove_if(CharRuns.begin(), CharRuns.end(), [](const TRun& r) { return r.Start >= r.End; }),
                   CharRuns.end());
    for (TRun& r : CharRuns)
        if (r.Props == -2) r.Props = -1;

    // The width: 8-bit when code page 1252 holds every character and every
    // bookmark name is Latin-1.
    Wide = false;
    // One width holds for the whole text: a single Greek letter makes each character take two
    // bytes. WriteFkps and WritePieceTable follow the same flag.
    for (const char16_t c : Text)
        if (Cp1252Byte(c) < 0) {
            Wide = true;
            break;
        }
    for (const TBookmarkOut& b : Bookmarks)
        for (const char16_t c : b.Name)
            if (c > 255) Wide = true;

    // "WordDocument": FIB, text, FKPs, section lists.
    Word.Zeros(kFibSize);
    for (const char16_t c : Text) {
        if (Wide)
            Word.U16(c);
        else
            Word.U8(uint32_t(Cp1252Byte(c)));
    }
    FcMac = uint32_t(Word.Size());
    WriteStyleSheet();
    WriteDrawings();
    // Left out when no header story was written; its pair then stays zero and reads as empty.
    if (!HddCps.empty()) {
        const size_t start = Table.Size();
        for (const uint32_t cp : HddCps) Table.U32(cp);
        SetPair(0xF2, start, Table.Size() - start);
    }
    // From here on the stream grows by whole pages. The section lists come behind them, since they
    // need no alignment and would otherwise force more padding.
    WriteFkps(false);
    WriteFkps(true);
    WriteLvc();
    WriteSections();
    WriteNoteReferences(0);
    WriteNoteReferences(1);
    WriteBookmarks();
    WriteFieldTables();
    WriteListTables();
    WritePieceTable();
    // Placed behind the style sheet and the lists, whose formats may still bring in fonts that no
    // text uses.
    WriteFontTable();
    WriteDop();
    WriteAssoc();

    // The FIB.
    Word.Put16(0x00, 0xA5EC);
    Word.Put16(0x02, 193);
    Word.Put16(0x06, kLid);
    // The bit 0x0200 names "1Table" as the stream of the tables, the name Store uses and the flag
    // that ParseWordFib reads as TableOne. 0x0008 is added for pictures.
    Word.Put16(0x0A, HasPictures ? 0x1208 : 0x1200);
    Word.Put16(0x0C, 101);
    Word.Put32(0x18, kFcMin);
    Word.Put32(0x1C, FcMac);
    Word.Put16(0x20, 14);
    Word.Put16(0x3E, 22);
    // Lets ParseWordFib recognise the file as this writer's own and set OwnFile.
    Word.Put32(kFibProductOffset, kOwnWordProduct);
    Word.Put32(0x4C, Ccp[0]);
    Word.Put32(0x50, Ccp[1]);
    Word.Put32(0x54, Ccp[2]);
    Word.Put32(0x60, Ccp[3]);
    Word.Put32(0x74, CpnChp);
    Word.Put32(0x80, CpnPap);
    Word.Put16(0x98, 164);
    Word.Put32(0x5BA, 0x010C0002);
    // The length of the finished stream. Nothing may be appended after this line.
    Word.Put32(0x40, uint32_t(Word.Size()));
    Store();
}

}  // namespace

int32_t NearestWordIco(int32_t color) {
    // The automatic colour, and any value with bits above the three colour bytes, has no place in
    // the palette and gives 0.
    if (color == kAutoColor || (color & 0xFF000000)) return 0;
    int32_t best = 1, bestDistance = INT32_MAX;
    for (int32_t i = 1; i <= 16; ++i) {
        const uint32_t a = uint32_t(color), b = kIcoColors[i];
        int32_t d = 0;
        // The distance is the sum of the differences in red, green and blue. 0x0000F0 is 15 away
        // from entry 6 and 112 from entry 13, so 6 wins; of two equally near entries the lower one
        // stays.
        for (int32_t k = 0; k < 3; ++k) d += std::abs(int32_t((a >> (8 * k)) & 0xFF) - int32_t((b >> (8 * k)) & 0xFF));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

uint8_t WriteWordBinary(DocWriterOutput& out) {
    if (!out.Doc) return kSaveFailed;
    // Notes, headers and footers are written from their fields' ranges.
    try {
        // A damaged paragraph ends the rebuilding but not the save, which goes on with the fields
        // as they then are. Other exceptions, also those from Run, reach the caller.
        out.Doc->RebuildFieldIndex();
    } catch (const EDamagedParagraph&) {}
    TWordWriter writer(out);
    writer.Run();
    return kSaveDone;
}

}  // namespace vlx
