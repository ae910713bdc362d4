// The Word binary reader: Word 97 and later documents in full, Word 6/95
// documents in a reduced form. The streams are read whole (never more than
// they hold) and every structure is reached through the bounded reader.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/charsets.h"
#include "formats/detect.h"
#include "formats/office/doc/doc_pictures.h"
#include "formats/office/doc/doc_reader.h"
#include "formats/read_state.h"
#include "foundation/char_classes.h"
#include "foundation/date_time.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/style_sheets.h"
#include "platform/locale/codepages.h"
#include "platform/ole/property_set.h"
#include "platform/ole/storage.h"

namespace vlx {

namespace {

constexpr const char* kEncryptedMessage =
        "Document \"%s\" cannot be opened because Vellumix doesn't support MS Word encrypted documents.";
constexpr int32_t kMaxCells = 63;
constexpr int32_t kMaxCellEdge = 31680;
constexpr int32_t kMaxFieldDepth = 64;
constexpr size_t kPage = 512;
constexpr int32_t kFieldTypeShape = 95;

// A note number format (nfc) as the model keeps it: the formats it knows,
// decimal for the others.
int32_t WordNoteFormat(int32_t nfc) { return (nfc >= 0 && nfc <= 4) || nfc == 9 ? nfc : 0; }

// A DTTM: minutes, hours, day, month and year - 1900 in bit fields; 0 (or
// a date that cannot be) gives no date.
TDateTime DttmToDateTime(uint32_t dttm) {
    if (dttm == 0) return 0;
    SYSTEMTIME t{};
    t.wMinute = WORD(dttm & 0x3F);
    t.wHour = WORD((dttm >> 6) & 0x1F);
    t.wDay = WORD((dttm >> 11) & 0x1F);
    t.wMonth = WORD((dttm >> 16) & 0x0F);
    t.wYear = WORD(1900 + ((dttm >> 20) & 0x1FF));
    if (t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wHour > 23 || t.wMinute > 59) return 0;
    const TDateTime value = SystemTimeToDateTime(t);
    return value < 1 ? Now() : value;
}

// Toggled character attributes.
bool IsToggle(int32_t attr) { return (attr >= kCharBold && attr <= kCharDoubleStrike) || (attr >= 9 && attr <= 14); }

// What a run's CHPX says beyond the character format.
struct TRunExtra {
    bool Special = false;
    bool Deleted = false;
    bool Object = false;
    bool Ole = false;
    bool Data = false;
    int32_t PicLocation = -1;
    int32_t SymbolChar = -1;
    int32_t SymbolFont = -1;
    int32_t Charset = 0;
    // The East Asian font (sprmCRgFtc1; -1 none, -2 the default font) and
    // hint (sprmCIdctHint).
    int32_t EastAsianFont = -1;
    int32_t EastAsianHint = 0;
    // A list level's picture bullet: the flag (sprmCPbiGrf bit 0) and the
    // picture's index in the "_PictureBullets" bookmark.
    bool PictureBullet = false;
    int32_t PictureBulletIndex = -1;
};

struct TCellProps {
    int32_t Flags = 0;
    uint8_t Merged = 0, MergeFirst = 0, VAlign = 0;
    TBorder Borders[4];  // top, left, bottom, right as read
    int32_t Shading = kAutoColor;
    int32_t Margins[4] = {kUndefined32, kUndefined32, kUndefined32, kUndefined32};  // by model side
};

// The row properties a paragraph record carries.
struct TRowProps {
    bool RowEnd = false;
    int32_t Alignment = 0;
    int32_t GapHalf = kUndefined32;
    int32_t Height = 0;
    uint8_t CantSplit = 0, Header = 0;
    int32_t CellCount = 0;
    int32_t Edges[kMaxCells + 2]{};
    TCellProps Cells[kMaxCells + 1];
    TBorder TableBorders[6];
    bool HasBorders = false;
    int32_t DefaultPadding[4] = {kUndefined32, kUndefined32, kUndefined32, kUndefined32};  // by model side
    int32_t Shading = kAutoColor;
    int32_t RelativeWidth = 0;  // fiftieths of a percent of the available width; 0 none
};

struct TParRecord {
    TParFormat Format{};
    TRowProps Row;
    bool BorderSeen = false;
    TBorderSet Borders{};
    int32_t DropCap = 0;
    int32_t DropCapDistance = 0;
    // Word 6 autonumbering: the ANLD operand, the level (sprmPNLvlAnm) and
    // whether the level said to skip the number.
    TDocBytes Anld;
    int32_t AnldLevel = 0;
    bool AnldSkip = false;
};

struct TPiece {
    uint32_t CpStart = 0, CpEnd = 0;
    uint32_t Fc = 0;  // byte offset of the first character
    bool Compressed = false;
    uint16_t Prm = 0;
};

struct TFontEntry {
    int32_t Handle = 0;
    int32_t Charset = 0;
    std::u16string Name;
};

// A bte PLC: FC boundaries and page numbers.
struct TBteTable {
    std::vector<uint32_t> Fcs;
    std::vector<uint32_t> Pages;
    // Past the table's last FC a file that is not complex is read page by
    // page: the page last found there, 0 before one was.
    uint32_t SequentialPage = 0;
};

struct TFieldLevel {
    TField* Field = nullptr;
    bool Collecting = true;
    std::u16string Instruction;
};

class TWordReader {
public:
    TWordReader(TDocReadState& state) : State(state), Doc(state.Doc) {}
    void Run();

private:
    // ---- streams and tables ----
    std::vector<uint8_t> LoadStream(const char16_t* name, bool required);
    TDocBytes Table(TWordFib::TPair pair) const;
    void ReadPieces();
    void ReadBte(TWordFib::TPair pair, TBteTable& table);
    void ReadFonts();
    void ReadStyles();
    void ReadDop();
    void ReadProperties();
    void ReadBookmarks();
    void ReadLists();
    size_t ReadLevel(const TDocBytes& t, size_t at, TListLevel& level);

    // ---- properties ----
    void ApplyChpx(const TDocBytes& grpprl, TCharFormat& chars, TRunExtra& extra);
    void ApplyCharSprm(const TDocBytes& g, size_t at, uint16_t op, TCharFormat& chars, TRunExtra& extra);
    void ApplyCharStyle(int32_t istd, TCharFormat& chars) const;
    uint8_t Word6HeaderMask(int32_t section) const;
    std::vector<std::u16string> ReadSttb(const TDocBytes& names, size_t limit) const;
    void ReadAssociatedStrings();
    void ApplyAnld(TParRecord& rec);
    void ApplyPapx(const TDocBytes& grpprl, size_t start, TParRecord& rec, bool styleMode, int32_t depth);
    void ApplyParSprm(const TDocBytes& g, size_t at, uint16_t op, TParRecord& rec, bool styleMode, int32_t depth);
    void ApplyTabs(const TDocBytes& g, size_t at, uint16_t op, TParRecord& rec);
    void ApplySectionSprms(const TDocBytes& g, TSection& section);
    uint16_t Opcode(const TDocBytes& g, size_t at) const;
    size_t OperandAt(size_t at) const { return at + (Fib.Word97 ? 2 : 1); }
    int32_t StyleIndexOfIstd(int32_t istd) const;
    TDocBytes FkpEntry(TBteTable& bte, uint32_t fc, bool papx, uint32_t& runStart, uint32_t& runEnd);
    TDocBytes FkpRun(const TDocBytes& page, uint32_t fc, bool papx, uint32_t& runStart, uint32_t& runEnd);
    void LoadCharRun(uint32_t fc);
    void LoadParRecord(uint32_t fc, TParRecord& rec);
    TCharFormat StyleChars(int32_t style) const;
    void ApplyPieceSprms(const TPiece& piece, TCharFormat* chars, TParRecord* par);

    // ---- text ----
    void ReadMain();
    void ReadNotes(bool endnotes);
    void ReadHeaders();
    void ReadStoryBlock(const TField& block, uint32_t cpStart, uint32_t cpEnd, int32_t story, TOwnedList<TPar>& target);
    void ReadRange(uint32_t cpStart, uint32_t cpEnd, int32_t story);
    void HandleChar(char16_t c, uint32_t cp, uint32_t fc, int32_t story);
    void HandleSpecial(char16_t c, uint32_t cp, int32_t story);
    void EmitCharFormat(bool whole);
    void EndParagraph(uint32_t markFc, int32_t endKind);
    void MakeDropCap(const TParRecord& rec);
    void NewParagraph();
    void AppendSpecial(uint8_t kind);
    void EndRow();
    void SectionBreak(uint32_t cp);
    void ApplySection(int32_t index, TSection& section);
    void FieldBegin();
    void FieldSeparator();
    void FieldEnd();
    void ProcessMarks(uint32_t cp);
    void EndBookmark(TField* bookmark);
    void EndBookmarksAt(uint32_t cp);
    bool NoLevelCollecting() const;
    uint32_t CodePageOfRun() const;
    void UseEastAsianFont();
    // ---- pictures and text boxes ----
    void ReadDrawingTables();
    void ReadInline();
    void ReadDrawingObject(uint32_t cp, int32_t story);
    void InsertTextBox(int32_t textId, bool header);
    uint32_t StoryStart(int32_t story) const;

    TDocReadState& State;
    TDoc& Doc;
    TWordFib Fib;
    std::vector<uint8_t> WordBytes, TableBytes, DataBytes;
    TDocBytes Word, TableView, DataView;
    std::vector<TPiece> Pieces;
    std::vector<TDocBytes> Prcs;
    TBteTable BteChp, BtePap;
    std::vector<TFontEntry> Fonts;
    // Styles by istd: the index in the document's sheet, -1 none.
    std::vector<int32_t> StyleOfIstd;
    std::vector<int32_t> CharStyleOfIstd;
    // Each character style's format with its base styles' filled in.
    std::vector<TCharFormat> CharStyleFormats;
    std::vector<TCharFormat> ResolvedChars;
    std::vector<TParFormat> ResolvedPars;
    // Word 6 paragraph styles' autonumbering (ANLD and level), by style
    // index; an empty ANLD where the style numbers nothing.
    struct TStyleAnld {
        TDocBytes Anld;
        int32_t Level = 0;
        bool Skip = false;
    };
    std::vector<TStyleAnld> StyleAnlds;
    TCharFormat BaseChars{};
    TTabTable WorkTabs;
    std::vector<TDocBytes> SepxOf;
    // Lists: the document list of each LFO (by ilfo - 1), 0 none.
    std::vector<int32_t> ListOfLfo;
    std::vector<uint32_t> SedCps;

    // The text walk.
    uint32_t CharRunStart = 1, CharRunEnd = 0;
    TCharFormat RunRecord{};
    TRunExtra RunExtra;
    TCharFormat RunChars{};  // the effective format of the current run
    TCharFormat Emitted{};   // what the paragraph's escapes say now
    int32_t ParStyle = 0;    // the paragraph style the current run resolves against
    // A paragraph began (a note's or header's first one holds its block's
    // start marker already): its style is looked up at its first run.
    bool ParStyleStale = true;
    const TPiece* CurrentPiece = nullptr;
    std::vector<TFieldLevel> FieldStack;
    int32_t SectionIndex = 0;
    int32_t SectionBkc = -1;               // the bkc of the section property list applied last
    int32_t BreakKindBeforeLastBreak = 0;  // of the section the last break ended
    // Marks of the main text: bookmark starts and ends, note references.
    struct TMark {
        uint32_t Cp;
        int32_t Kind;  // 0 bookmark start, 1 bookmark end, 2 footnote reference, 3 endnote reference
        int32_t Index;
    };
    std::vector<TMark> Marks;
    size_t NextMark = 0;
    uint32_t MarkFloor = 0;  // marks before it belong to stories not read here
    std::vector<TField*> Bookmarks;
    std::vector<TField*> NoteMarks[2];
    TField* PendingNoteMark = nullptr;
    uint32_t PendingNoteEnd = 0;
    bool InNoteText = false;
    // Drawn objects: the anchors of the main text and of the headers (CPs
    // relative to their story), the drawing group read once, and the text
    // box boundaries of the two text box stories.
    struct TAnchor {
        uint32_t Cp;
        TFspa Fspa;
    };
    std::vector<TAnchor> Anchors[2];
    TWordDrawings Drawings;
    bool DrawingsRead = false;
    std::vector<uint32_t> TextBoxCps[2];
    bool InTextBox = false;
    int32_t CellMarksInRow = 0;  // cell marks of the row being read
    int32_t Story = 0;           // of the text being read
};

uint16_t TWordReader::Opcode(const TDocBytes& g, size_t at) const { return Fib.Word97 ? g.U16(at) : g.U8(at); }

std::vector<uint8_t> TWordReader::LoadStream(const char16_t* name, bool required) {
    std::vector<uint8_t> bytes;
    IStream* stream = nullptr;
    if (State.WordStorage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) != S_OK) {
        if (required) throw EWordFormat("a stream is missing");
        return bytes;
    }
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    // The stream's size is bounded by the file: its chain was checked.
    bytes.resize(size_t(std::min<ULONGLONG>(stat.cbSize, 0x7FFFFFFF)));
    ULONG got = 0;
    const HRESULT hr = stream->Read(bytes.data(), ULONG(bytes.size()), &got);
    stream->Release();
    if (hr < 0 || got != bytes.size()) throw EWordFormat("a stream cannot be read");
    return bytes;
}

TDocBytes TWordReader::Table(TWordFib::TPair pair) const {
    if (Fib.Lcb[pair] == 0) return TDocBytes();
    return TableView.Sub(Fib.Fc[pair], Fib.Lcb[pair]);
}

// ---------------------------------------------------------------- tables

void TWordReader::ReadPieces() {
    const TDocBytes clx = Fib.Word97 || Fib.Complex ? Table(TWordFib::kClx) : TDocBytes();
    uint32_t total = 0;
    for (const uint32_t n : Fib.StoryLength) total += n;
    if (clx.Size == 0) {
        if (Fib.Word97) throw EWordFormat("the piece table is missing");
        TPiece p;
        p.CpEnd = total;
        p.Fc = Fib.FcMin;
        p.Compressed = true;
        Pieces.push_back(p);
        return;
    }
    size_t at = 0;
    while (at < clx.Size) {
        const uint8_t type = clx.U8(at);
        if (type == 1) {
            const uint16_t cb = clx.U16(at + 1);
            Prcs.push_back(clx.Sub(at + 3, cb));
            at += 3 + size_t(cb);
        } else if (type == 2) {
            const uint32_t lcb = clx.U32(at + 1);
            const TDocBytes plc = clx.Sub(at + 5, lcb);
            if (lcb < 4) throw EWordFormat("the piece table is empty");
            const size_t n = (lcb - 4) / 12;
            uint32_t previous = 0;
            for (size_t i = 0; i < n; ++i) {
                TPiece p;
                p.CpStart = plc.U32(4 * i);
                p.CpEnd = plc.U32(4 * (i + 1));
                if (p.CpStart < previous || p.CpEnd < p.CpStart) throw EWordFormat("the piece table goes back");
                previous = p.CpEnd;
                const size_t pcd = 4 * (n + 1) + 8 * i;
                const uint32_t fc = plc.U32(pcd + 2);
                p.Prm = plc.U16(pcd + 6);
                if (Fib.Word97 && (fc & 0x40000000)) {
                    p.Compressed = true;
                    p.Fc = (fc & ~0x40000000u) / 2;
                } else {
                    p.Compressed = !Fib.Word97;
                    p.Fc = fc;
                }
                const uint64_t bytes = uint64_t(p.CpEnd - p.CpStart) * (p.Compressed ? 1 : 2);
                if (uint64_t(p.Fc) + bytes > Word.Size) throw EWordFormat("a piece lies past its stream");
                Pieces.push_back(p);
            }
            return;
        } else {
            throw EWordFormat("the piece table is damaged");
        }
    }
    throw EWordFormat("the piece table is missing");
}

void TWordReader::ReadBte(TWordFib::TPair pair, TBteTable& table) {
    const TDocBytes plc = Table(pair);
    if (plc.Size < 4) return;
    const size_t entry = Fib.Word97 ? 4 : 2;
    const size_t n = (plc.Size - 4) / (4 + entry);
    table.Fcs.resize(n + 1);
    table.Pages.resize(n);
    for (size_t i = 0; i <= n; ++i) table.Fcs[i] = plc.U32(4 * i);
    for (size_t i = 0; i < n; ++i)
        table.Pages[i] = Fib.Word97 ? plc.U32(4 * (n + 1) + 4 * i) : plc.U16(4 * (n + 1) + 2 * i);
}

void TWordReader::ReadFonts() {
    const TDocBytes t = Table(TWordFib::kFfn);
    if (t.Size == 0) return;
    size_t at = Fib.Word97 ? 4 : 2;
    const size_t end = Fib.Word97 ? t.Size : std::min<size_t>(t.Size, t.U16(0));
    const size_t count = Fib.Word97 ? t.U32(0) : SIZE_MAX;
    while (at < end && Fonts.size() < count && Fonts.size() < 0x7FFF) {
        const size_t len = size_t(t.U8(at)) + 1;
        const TDocBytes rec = t.Sub(at, std::min(len, t.Size - at));
        std::u16string name, alt;
        int32_t charset = 0;
        if (Fib.Word97) {
            charset = rec.Size > 4 ? rec.U8(4) : 0;
            if (charset == 77) charset = 0;
            const size_t chars = rec.Size > 40 ? (rec.Size - 40) / 2 : 0;
            for (size_t i = 0; i < chars; ++i) name.push_back(char16_t(rec.U16(40 + 2 * i)));
        } else {
            charset = rec.Size > 4 ? rec.U8(4) : 0;
            for (size_t i = 6; i < rec.Size; ++i) name.push_back(char16_t(rec.U8(i)));
        }
        const size_t altAt = rec.Size > 5 ? rec.U8(5) : 0;
        const size_t nul = name.find(u'\0');
        if (altAt > 0 && altAt < name.size() && nul != std::u16string::npos && nul < altAt) {
            alt = name.substr(altAt);
            alt = alt.substr(0, alt.find(u'\0'));
        }
        name = name.substr(0, nul);
        // A face the system lacks gives way to the file's alternative name.
        if (!alt.empty()) {
            const TRegFont* main = name.empty() ? nullptr : FontManager().RegisteredFont(name);
            if (!main || !main->Installed) name = alt;
        }
        if (name.empty()) name = u"Times New Roman";
        TFontEntry e;
        e.Charset = charset;
        e.Handle = int32_t(FontManager().FindRegFont(name, charset)->Handle);
        e.Name = std::move(name);
        Fonts.push_back(std::move(e));
        at += len;
    }
}

int32_t TWordReader::StyleIndexOfIstd(int32_t istd) const {
    if (istd >= 0 && size_t(istd) < StyleOfIstd.size() && StyleOfIstd[size_t(istd)] >= 0)
        return StyleOfIstd[size_t(istd)];
    return 0;
}

void TWordReader::ReadStyles() {
    const TDocBytes t = Table(TWordFib::kStshf);
    TStyleList& styles = Doc.Styles;
    styles.FreeObjects();
    if (t.Size < 2) {
        styles.AddNewStyle(StyleManager().DefaultSheet().Style(kStyleNormal));
        return;
    }
    const size_t cbStshi = t.U16(0);
    const TDocBytes stshi = t.Sub(2, std::min(cbStshi, t.Size - 2));
    const size_t cstd = stshi.Size >= 2 ? stshi.U16(0) : 0;
    const size_t cbBase = stshi.Size >= 4 ? stshi.U16(2) : (Fib.Word97 ? 10 : 4);
    struct TStd {
        TDocBytes Bytes;
        int32_t Sgc = 0, Base = 4095, Next = 0, Sti = 4094;
    };
    std::vector<TStd> stds;
    size_t at = 2 + cbStshi;
    for (size_t i = 0; i < cstd && at + 2 <= t.Size && stds.size() < 0x7FFF; ++i) {
        const size_t cb = t.U16(at);
        TStd s;
        s.Bytes = t.Sub(at + 2, std::min(cb, t.Size - at - 2));
        if (s.Bytes.Size >= 6) {
            s.Sti = s.Bytes.U16(0) & 0x0FFF;
            s.Sgc = s.Bytes.U16(2) & 0x000F;
            s.Base = s.Bytes.U16(2) >> 4;
            s.Next = s.Bytes.U16(4) >> 4;
        } else {
            s.Sgc = 0;
        }
        stds.push_back(s);
        at += 2 + cb;
    }
    StyleOfIstd.assign(stds.size(), -1);
    CharStyleOfIstd.assign(stds.size(), -1);
    // Names and property lists of one STD: name, then UPXs at even offsets.
    auto parse = [&](const TStd& s, std::u16string& name, TDocBytes& papx, TDocBytes& chpx) {
        const TDocBytes& b = s.Bytes;
        size_t p = cbBase;
        if (Fib.Word97) {
            const size_t n = b.U16(p);
            for (size_t k = 0; k < n; ++k) name.push_back(char16_t(b.U16(p + 2 + 2 * k)));
            p += 2 + 2 * n + 2;
        } else {
            const size_t n = b.U8(p);
            for (size_t k = 0; k < n; ++k) name.push_back(char16_t(b.U8(p + 1 + k)));
            p += 1 + n + 1;
        }
        const size_t comma = name.find(u',');
        if (comma != std::u16string::npos && comma > 0) name.resize(comma);
        const int32_t upxCount = s.Sgc == 1 ? 2 : 1;
        for (int32_t u = 0; u < upxCount; ++u) {
            if (p & 1) ++p;
            if (p + 2 > b.Size) break;
            const size_t cb = b.U16(p);
            const TDocBytes upx = b.Sub(p + 2, std::min(cb, b.Size - p - 2));
            if (s.Sgc == 1 && u == 0)
                papx = upx;
            else
                chpx = upx;
            p += 2 + cb;
        }
    };
    // First pass: create the styles.
    for (size_t i = 0; i < stds.size(); ++i) {
        const TStd& s = stds[i];
        if (s.Bytes.Size < 6 || (s.Sgc != 1 && s.Sgc != 2)) continue;
        TStyleList& list = s.Sgc == 1 ? styles : State.CharStyles;
        if (list.Count >= 0x7FFF) continue;
        TStyle* style = list.AddNewStyle(nullptr);
        if (s.Sti <= 90) style->BuiltIn = s.Sti;
        (s.Sgc == 1 ? StyleOfIstd : CharStyleOfIstd)[i] = list.Count - 1;
    }
    if (styles.Count == 0) styles.AddNewStyle(StyleManager().DefaultSheet().Style(kStyleNormal));
    // Format passes: base styles may come later in the sheet.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < stds.size(); ++i) {
            const TStd& s = stds[i];
            const int32_t index = s.Sgc == 1 ? StyleOfIstd[i] : CharStyleOfIstd[i];
            if (index < 0) continue;
            TStyleList& list = s.Sgc == 1 ? styles : State.CharStyles;
            TStyle* style = list.Style(index);
            std::u16string name;
            TDocBytes papx, chpx;
            try {
                parse(s, name, papx, chpx);
            } catch (const EWordFormat&) {
                continue;  // a damaged style keeps what was read
            }
            if (pass == 0) {
                // A built-in style goes by the system's name, whatever the
                // file calls it.
                if (style->BuiltIn >= 0)
                    if (std::u16string builtIn = EnglishStyleName(style->BuiltIn); !builtIn.empty())
                        name = std::move(builtIn);
                style->Name = name.empty() ? u"Style " + Utf8ToUtf16(std::to_string(i)) : name;
                style->DisplayName = style->Name;
                if (s.Base != 4095 && size_t(s.Base) < stds.size()) {
                    const int32_t base = s.Sgc == 1 ? StyleOfIstd[size_t(s.Base)] : CharStyleOfIstd[size_t(s.Base)];
                    style->BaseStyle = base;
                }
                if (s.Sgc == 1 && size_t(s.Next) < stds.size() && StyleOfIstd[size_t(s.Next)] >= 0)
                    style->NextStyle = StyleOfIstd[size_t(s.Next)];
            }
            TCharFormat chars;
            ClearCharFormat(chars);
            TRunExtra extra;
            if (chpx.Size > 0) ApplyChpx(chpx, chars, extra);
            if (extra.Charset && chars[kCharFont] == kUndefined32) chars[kCharFont] = kUndefined32;
            style->CharFormat = chars;
            if (s.Sgc == 1) {
                TParRecord rec;
                ClearParFormat(rec.Format);
                if (s.Base == 4095) rec.Format.WidowControl = 1;
                // A style's tab changes apply to its base style's stops,
                // never to those of the style read before it.
                WorkTabs.Clear();
                if (styles.ValidIndex(style->BaseStyle) && style->BaseStyle != index) {
                    const int32_t baseTabs = styles.Style(style->BaseStyle)->ParFormat.TabTable;
                    if (baseTabs > 0)
                        if (const TTabTable* pooled = TabManager().Table(baseTabs)) WorkTabs.Assign(*pooled);
                }
                // A style's paragraph list starts with a 2-byte istd in both
                // versions (the property pages of Word 6 hold a 1-byte one).
                if (papx.Size >= 2) ApplyPapx(papx, 2, rec, true, 0);
                if (rec.BorderSeen) rec.Format.Borders = int16_t(InternBorderSet(rec.Borders));
                rec.Format.Style = int16_t(index);
                style->ParFormat = rec.Format;
                if (!Fib.Word97 && pass == 1 && (rec.Anld.Size > 0 || rec.AnldSkip)) {
                    if (StyleAnlds.size() <= size_t(index)) StyleAnlds.resize(size_t(index) + 1);
                    StyleAnlds[size_t(index)] = {rec.Anld, rec.AnldLevel, rec.AnldSkip};
                }
                if (s.Base == 4095 && style->CharFormat[kCharSize] == kUndefined32) style->CharFormat[kCharSize] = 20;
            }
        }
    }
    // Paragraph styles without base take the sheet's standard font.
    const int32_t standardFont = stshi.Size >= 14 ? stshi.U16(12) : -1;
    for (int32_t i = 0; i < styles.Count; ++i) {
        TStyle* s = styles.Style(i);
        if (s->BaseStyle < 0 && s->CharFormat[kCharFont] == kUndefined32 && standardFont >= 0 &&
            size_t(standardFont) < Fonts.size())
            s->CharFormat[kCharFont] = Fonts[size_t(standardFont)].Handle;
    }
    // Toggles (129: the opposite of the base style's) are resolved along the
    // base chain.
    ResolveStyleInheritance(styles, State.DefaultCharFormat);
    ResolveStyleInheritance(State.CharStyles, State.DefaultCharFormat);
    ResolveSheetFormats(styles, ResolvedChars, ResolvedPars, 0);
    // Character styles along their base chains (bounded: the links were
    // repaired, and a chain is never longer than the list).
    const TStyleList& charStyles = State.CharStyles;
    CharStyleFormats.assign(size_t(charStyles.Count), TCharFormat{});
    for (int32_t i = 0; i < charStyles.Count; ++i) {
        TCharFormat& f = CharStyleFormats[size_t(i)];
        ClearCharFormat(f);
        int32_t k = i;
        for (int32_t steps = 0; steps <= charStyles.Count && charStyles.ValidIndex(k); ++steps) {
            const TStyle* style = charStyles.Style(k);
            for (int32_t a = 0; a < kCharAttrCount; ++a)
                if (f[a] == kUndefined32) f[a] = style->CharFormat[a];
            if (style->BaseStyle == k) break;
            k = style->BaseStyle;
        }
        f[kCharStyle] = kUndefined32;
    }
}

// A run's character style (sprmCIstd): the attributes it defines, over the
// run's own. The Hyperlink style inside a table of contents leaves the
// entries as the contents' styles make them; the note reference styles
// format the note marks through the document's note formats instead.
void TWordReader::ApplyCharStyle(int32_t istd, TCharFormat& chars) const {
    if (istd < 0 || size_t(istd) >= CharStyleOfIstd.size()) return;
    const int32_t index = CharStyleOfIstd[size_t(istd)];
    if (index < 0 || size_t(index) >= CharStyleFormats.size()) return;
    constexpr int32_t kBuiltInFootnoteReference = 38, kBuiltInEndnoteReference = 42, kBuiltInHyperlink = 85;
    const int32_t builtIn = State.CharStyles.Style(index)->BuiltIn;
    if (builtIn == kBuiltInFootnoteReference || builtIn == kBuiltInEndnoteReference) return;
    if (builtIn == kBuiltInHyperlink)
        for (const TFieldLevel& level : FieldStack)
            if (level.Field && level.Field->Type == kFieldTypeToc) return;
    const TCharFormat& f = CharStyleFormats[size_t(index)];
    for (int32_t a = 0; a < kCharAttrCount; ++a)
        if (f[a] != kUndefined32) chars[a] = f[a];
}

TCharFormat TWordReader::StyleChars(int32_t style) const {
    TCharFormat chars = BaseChars;
    if (style >= 0 && size_t(style) < ResolvedChars.size()) {
        const TCharFormat& s = ResolvedChars[size_t(style)];
        for (int32_t a = 0; a < kCharAttrCount; ++a)
            if (s[a] != kUndefined32) chars[a] = s[a];
    }
    return chars;
}

void TWordReader::ReadDop() {
    const TDocBytes t = Table(TWordFib::kDop);
    if (t.Size == 0) return;
    uint8_t dop[500]{};
    std::memcpy(dop, t.Data, std::min<size_t>(500, t.Size));
    const TDocBytes d(dop, sizeof dop);
    const int32_t tab = d.S16(0x0A);
    if (tab > 0) Doc.DefaultTabStop = tab;
    TSection* first = Doc.FirstSection();
    if (first) {
        if (d.U8(0x06) & 0x20) first->PageParams.SetByteAt(kMirrorMarginsByte, 1);
        if (d.U8(0x00) & 0x01) first->PageParams.SetByteAt(kOddEvenHeadersByte, 1);
        // The note settings of the first section; the number formats at
        // their own words in Word 97, in bit fields in Word 6.
        TNoteSettings& fn = first->FootnoteSettings;
        TNoteSettings& en = first->EndnoteSettings;
        fn.Position = (d.U8(0x00) >> 5) & 3;
        fn.Restart = uint8_t(d.U16(0x02) & 3);
        fn.Start = std::clamp<int32_t>(d.U16(0x02) >> 2, 1, 0x3FFF);
        en.Restart = uint8_t(d.U16(0x34) & 3);
        en.Start = std::clamp<int32_t>(d.U16(0x34) >> 2, 1, 0x3FFF);
        en.Position = d.U8(0x36) & 3;
        if (Fib.Word97) {
            if (t.Size >= 0x1F0) {
                fn.NumberFormat = WordNoteFormat(d.S16(0x1EC));
                en.NumberFormat = WordNoteFormat(d.S16(0x1EE));
            }
        } else {
            fn.NumberFormat = WordNoteFormat((d.U16(0x36) >> 2) & 0x0F);
            en.NumberFormat = WordNoteFormat((d.U16(0x36) >> 6) & 0x0F);
        }
    }
    // View, language, dates and counts.
    const int32_t zoom = (d.U16(0x52) >> 3) & 0x1FF;
    Doc.Zoom = zoom >= kMinZoom && zoom <= kMaxZoom ? zoom : 100;
    static constexpr uint8_t kZoomOfKind[4] = {kZoomPercent, kZoomWholePage, kZoomPageWidth, kZoomTextWidth};
    Doc.ZoomMode = kZoomOfKind[(d.U16(0x52) >> 12) & 3];
    if (d.U16(0x12) != 0) Doc.DefaultLanguage = d.U16(0x12);
    Doc.Props.CreationTime = DttmToDateTime(d.U32(0x14));
    Doc.Props.ModificationTime = DttmToDateTime(d.U32(0x18));
    Doc.FileInfo.PrintTime = DttmToDateTime(d.U32(0x1C));
    Doc.FileInfo.Words = int32_t(std::min<uint32_t>(d.U32(0x26), INT32_MAX));
    Doc.FileInfo.Chars = int32_t(std::min<uint32_t>(d.U32(0x2A), INT32_MAX));
    Doc.FileInfo.Pages = d.U16(0x2E);
    if (Fib.Word97) Doc.FileInfo.CharsWithSpaces = int32_t(std::min<uint32_t>(d.U32(0x1AA), INT32_MAX));
    Doc.HyphOptions.Capitals = (d.U8(0x05) >> 3) & 1;
    Doc.HyphOptions.Auto = (d.U8(0x05) >> 4) & 1;
    if (d.S16(0x0E) > 0) Doc.HyphOptions.Zone = d.S16(0x0E);
    Doc.HyphOptions.Limit = std::max<int32_t>(0, d.S16(0x10));
}

void TWordReader::ReadProperties() {
    if (!Fib.Word97) return;
    IPropertySetStorage* sets = nullptr;
    if (StgCreatePropSetStg(State.WordStorage, 0, &sets) != S_OK) return;
    auto readSet = [&](const FMTID& id, const std::vector<std::pair<PROPID, std::u16string*>>& strings) {
        IPropertyStorage* set = nullptr;
        if (sets->Open(id, STGM_READ | STGM_SHARE_EXCLUSIVE, &set) != S_OK) return;
        PROPSPEC cp;
        cp.propid = PID_CODEPAGE;
        PROPVARIANT cpv;
        set->ReadMultiple(1, &cp, &cpv);
        const int32_t codePage = cpv.vt == VT_I2 ? int32_t(uint16_t(cpv.iVal)) : 0;
        PropVariantClear(&cpv);
        if ((codePage >= 1250 && codePage <= 1257) || codePage == 65001) {
            for (const auto& [id2, target] : strings) {
                PROPSPEC spec;
                spec.propid = id2;
                PROPVARIANT v;
                if (set->ReadMultiple(1, &spec, &v) == S_OK && v.vt == VT_LPSTR && v.pszVal && *v.pszVal) {
                    const std::string_view text(v.pszVal);
                    if (codePage == 65001) {
                        *target = Utf8ToUtf16(text);
                    } else {
                        const int n = MultiByteToWideChar(UINT(codePage), 0, text.data(), int(text.size()), nullptr, 0);
                        std::u16string out(size_t(std::max(n, 0)), u'\0');
                        if (n > 0) MultiByteToWideChar(UINT(codePage), 0, text.data(), int(text.size()), out.data(), n);
                        *target = out;
                    }
                }
                PropVariantClear(&v);
            }
        }
        set->Release();
    };
    TDocProps& p = Doc.Props;
    readSet(FMTID_SummaryInformation, {{PIDSI_TITLE, &p.Title},
                                       {PIDSI_SUBJECT, &p.Subject},
                                       {PIDSI_AUTHOR, &p.Author},
                                       {PIDSI_KEYWORDS, &p.Keywords},
                                       {PIDSI_COMMENTS, &p.Comments},
                                       {PIDSI_LASTAUTHOR, &p.LastSavedBy}});
    readSet(FMTID_DocSummaryInformation, {{2, &p.Category}, {14, &p.Manager}, {15, &p.Company}});
    sets->Release();
}

// The strings of an STTB, at most `limit`: Word 97's extended (UTF-16)
// or plain (8-bit) form, Word 6's plain strings after the total length.
std::vector<std::u16string> TWordReader::ReadSttb(const TDocBytes& names, size_t limit) const {
    std::vector<std::u16string> list;
    if (names.Size < 2) return list;
    size_t at = 0;
    bool wide = false;
    size_t count = 0, extra = 0;
    if (Fib.Word97 && names.U16(0) == 0xFFFF) {
        wide = true;
        count = names.U16(2);
        extra = names.U16(4);
        at = 6;
    } else if (Fib.Word97) {
        count = names.U16(0);
        extra = names.U16(2);
        at = 4;
    } else {
        count = SIZE_MAX;
        at = 2;
    }
    while (list.size() < count && list.size() < limit && names.Has(at, 1)) {
        std::u16string name;
        if (wide) {
            const size_t len = names.U16(at);
            for (size_t k = 0; k < len; ++k) name.push_back(char16_t(names.U16(at + 2 + 2 * k)));
            at += 2 + 2 * len;
        } else {
            const size_t len = names.U8(at);
            for (size_t k = 0; k < len; ++k) name.push_back(char16_t(names.U8(at + 1 + k)));
            at += 1 + len;
        }
        at += extra;
        list.push_back(name);
    }
    return list;
}

// The associated strings fill the summary properties the property sets
// left empty (Word 6 files have only these).
void TWordReader::ReadAssociatedStrings() {
    const std::vector<std::u16string> strings = ReadSttb(Table(TWordFib::kAssoc), 18);
    TDocProps& p = Doc.Props;
    const std::pair<size_t, std::u16string*> slots[] = {{2, &p.Title},    {3, &p.Subject}, {4, &p.Keywords},
                                                        {5, &p.Comments}, {6, &p.Author},  {7, &p.LastSavedBy}};
    for (const auto& [index, target] : slots)
        if (index < strings.size() && !strings[index].empty() && target->empty()) *target = strings[index];
}

void TWordReader::ReadBookmarks() {
    if (Doc.OpenOptions.NoBookmarks) return;
    const TDocBytes names = Table(TWordFib::kBkmk);
    const TDocBytes bkf = Table(TWordFib::kBkf);
    const TDocBytes bkl = Table(TWordFib::kBkl);
    if (bkl.Size < 8 || bkf.Size < 8) return;
    const size_t n = std::min((bkf.Size - 4) / 8, bkl.Size / 4 - 1);
    const std::vector<std::u16string> list = ReadSttb(names, n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t start = bkf.U32(4 * i);
        const uint32_t endIndex = bkf.U16(4 * (n + 1) + 4 * i);
        if (endIndex >= n + 1 || i >= list.size() || list[i].empty()) continue;
        const uint32_t end = bkl.U32(4 * endIndex);
        if (end < start) continue;
        TField* field = Doc.AdoptField(CreateBookmark(list[i]));
        Bookmarks.push_back(field);
        Marks.push_back({start, 0, int32_t(Bookmarks.size() - 1)});
        Marks.push_back({end, 1, int32_t(Bookmarks.size() - 1)});
    }
}

// One LVL: the LVLF, the paragraph and character property lists and the
// number text; returns the offset after it.
size_t TWordReader::ReadLevel(const TDocBytes& t, size_t at, TListLevel& level) {
    const TDocBytes lvlf = t.Sub(at, 28);
    level.StartAt = lvlf.S32(0);
    level.NumberStyle = lvlf.U8(4);
    const uint8_t flags = lvlf.U8(5);
    level.LabelAlignment = uint8_t(std::min(flags & 3, 2));
    level.LegalNumbering = (flags >> 2) & 1;
    level.NoRestart = (flags >> 3) & 1;
    level.FollowChar = std::min<uint8_t>(lvlf.U8(15), 2);
    const size_t cbChpx = lvlf.U8(24), cbPapx = lvlf.U8(25);
    at += 28;
    const TDocBytes papx = t.Sub(at, cbPapx);
    at += cbPapx;
    const TDocBytes chpx = t.Sub(at, cbChpx);
    at += cbChpx;
    WorkTabs.Clear();
    TParRecord rec;
    ClearParFormat(rec.Format);
    const int16_t noTabs = rec.Format.TabTable;
    ApplyPapx(papx, 0, rec, true, 0);
    // A level's tab change that leaves no tab stop sets none.
    if (rec.Format.TabTable == 0) rec.Format.TabTable = noTabs;
    rec.Format.InTable = int8_t(kUndefined8);
    rec.Format.ListLevel = int8_t(kUndefined8);
    level.LabelParFormat = rec.Format;
    TCharFormat chars;
    ClearCharFormat(chars);
    TRunExtra extra;
    ApplyChpx(chpx, chars, extra);
    level.LabelCharFormat = chars;
    // The picture is found after loading, among the bookmark's pictures.
    if (extra.PictureBullet && extra.PictureBulletIndex >= 0) level.DeferredPicture = extra.PictureBulletIndex;
    const size_t n = t.U16(at);
    std::u16string text;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = char16_t(t.U16(at + 2 + 2 * i));
        if (c >= 0xF000 && c <= 0xF0FF) c = char16_t(c & 0xFF);
        if (text.size() < 255) text.push_back(c);
    }
    level.NumberText = text;
    return at + 2 + 2 * n;
}

void TWordReader::ReadLists() {
    if (!Fib.Word97 || Fib.Lcb[TWordFib::kLst] == 0 || Fib.Lcb[TWordFib::kLfo] == 0) return;
    const uint32_t from = Fib.Fc[TWordFib::kLst];
    const uint32_t to = Fib.Fc[TWordFib::kLfo];
    const TDocBytes lst = TableView.Sub(from, to > from ? to - from : Fib.Lcb[TWordFib::kLst]);
    const TDocBytes lfo = Table(TWordFib::kLfo);
    const size_t count = lst.U16(0);
    std::vector<std::pair<uint32_t, TAutoList*>> read;
    size_t at = 2 + 28 * count;
    lst.Need(0, at);
    for (size_t i = 0; i < count; ++i) {
        const TDocBytes lstf = lst.Sub(2 + 28 * i, 28);
        TAutoList* list = State.AutoLists.Add(CreateAutoList());
        list->SingleLevel = lstf.U8(26) & 1;
        const int32_t levels = list->SingleLevel ? 1 : kListLevelCount;
        for (int32_t l = 0; l < levels; ++l) at = ReadLevel(lst, at, list->Levels[l]);
        read.emplace_back(lstf.U32(0), list);
    }
    const size_t lfoCount = lfo.U32(0);
    if (lfoCount > (lfo.Size - 4) / 16) throw EWordFormat("the list overrides reach past their table");
    size_t data = 4 + 16 * lfoCount;
    std::vector<std::pair<uint32_t, int32_t>> made;  // lsid and document list
    for (size_t j = 0; j < lfoCount; ++j) {
        const uint32_t lsid = lfo.U32(4 + 16 * j);
        const size_t overrides = lfo.U8(4 + 16 * j + 12);
        struct TOverride {
            int32_t Level, StartAt;
            bool Start, Formatting;
            TListLevel Lvl;
        };
        std::vector<TOverride> ovs;
        for (size_t k = 0; k < overrides && k < 9; ++k) {
            while (lfo.Has(data, 4) && lfo.U32(data) == 0xFFFFFFFF) data += 4;
            TOverride ov{};
            ov.StartAt = lfo.S32(data);
            const uint8_t flags = lfo.U8(data + 4);
            ov.Level = std::min(flags & 0x0F, 8);
            ov.Start = (flags >> 4) & 1;
            ov.Formatting = (flags >> 5) & 1;
            data += 8;
            if (ov.Formatting) data = ReadLevel(lfo, data, ov.Lvl);
            ovs.push_back(std::move(ov));
        }
        int32_t handle = 0;
        TAutoList* source = nullptr;
        for (auto it = read.rbegin(); it != read.rend(); ++it)
            if (it->first == lsid) {
                source = it->second;
                break;
            }
        if (source) {
            const bool anyStart = std::any_of(ovs.begin(), ovs.end(), [](const TOverride& o) { return o.Start; });
            for (const auto& [id, h] : made)
                if (!anyStart && id == lsid) handle = h;
            if (handle == 0) {
                TAutoList* list = Doc.AutoLists.Add(CloneAutoList(*source));
                for (const TOverride& o : ovs) {
                    TListLevel& level = list->Levels[o.Level];
                    if (o.Formatting) {
                        const uint8_t noRestart = level.NoRestart;
                        level = o.Lvl;
                        level.NoRestart = noRestart;
                    }
                    if (o.Start) level.StartAt = o.StartAt;
                }
                handle = int32_t(list->Handle);
                made.emplace_back(lsid, handle);
            }
        }
        ListOfLfo.push_back(handle);
    }
    State.ListTableRead = true;
}

// ---------------------------------------------------------------- properties

void TWordReader::ApplyChpx(const TDocBytes& g, TCharFormat& chars, TRunExtra& extra) {
    const size_t opSize = Fib.Word97 ? 2 : 1;
    size_t at = 0;
    while (at + opSize <= g.Size) {
        const size_t len = WordSprmLength(g, at, Fib.Word97);
        if (len == 0 || at + len > g.Size) break;
        ApplyCharSprm(g, at, Opcode(g, at), chars, extra);
        at += len;
    }
}

void TWordReader::ApplyCharSprm(const TDocBytes& g, size_t at, uint16_t op, TCharFormat& chars, TRunExtra& extra) {
    const size_t o = OperandAt(at);
    auto toggle = [&](int32_t attr) {
        const int32_t v = g.U8(o);
        if (v == 129 && chars[attr] == 129)
            chars[attr] = kUndefined32;
        else
            chars[attr] = v;
    };
    auto font = [&](int32_t ftc) {
        if (ftc >= 0 && size_t(ftc) < Fonts.size()) {
            chars[kCharFont] = Fonts[size_t(ftc)].Handle;
            extra.Charset = Fonts[size_t(ftc)].Charset;
        } else {
            chars[kCharFont] = State.DefaultCharFormat[kCharFont];
            extra.Charset = 0;
        }
    };
    if (!Fib.Word97) {
        // Word 6 opcodes mapped onto the Word 97 effects.
        switch (op) {
            case 85: toggle(kCharBold); return;
            case 86: toggle(kCharItalic); return;
            case 87: toggle(kCharStrike); return;
            case 88: toggle(kCharOutline); return;
            case 89: toggle(kCharShadow); return;
            case 90: toggle(kCharSmallCaps); return;
            case 91: toggle(kCharAllCaps); return;
            case 93: font(g.U16(o)); return;
            case 94: {
                const int32_t kind = g.U8(o);
                chars[kCharUnderline] = kind <= 7 ? kind : 1;
                return;
            }
            case 96: chars[kCharSpacing] = g.S16(o); return;
            case 98: chars[kCharColor] = WordIcoColor(g.U8(o)); return;
            case 99: {
                const int32_t hps = g.U16(o);
                if (hps >= 2 && hps <= 2000) chars[kCharSize] = hps;
                return;
            }
            case 101: chars[kCharVerticalOffset] = int8_t(g.U8(o)) / 2; return;
            case 104: chars[kCharVerticalScript] = g.U8(o); return;
            case 117: extra.Special = g.U8(o) != 0; return;
            case 118: extra.Object = g.U8(o) != 0; return;
            case 68:
                if (g.U8(o) >= 4) extra.PicLocation = g.S32(o + 1);
                extra.Special = true;
                return;
            case 65: extra.Deleted = g.U8(o) != 0; return;
            case 80: ApplyCharStyle(g.U16(o), chars); return;
            default: return;
        }
    }
    switch (op) {
        case 0x0835: toggle(kCharBold); return;
        case 0x0836: toggle(kCharItalic); return;
        case 0x0837: toggle(kCharStrike); return;
        case 0x2A53: toggle(kCharDoubleStrike); return;
        case 0x083A: toggle(kCharSmallCaps); return;
        case 0x083B: toggle(kCharAllCaps); return;
        case 0x0839: toggle(kCharShadow); return;
        case 0x0838: toggle(kCharOutline); return;
        case 0x0858: toggle(kCharEmboss); return;
        case 0x0854: toggle(kCharEngrave); return;
        case 0x2A3E: {
            static const int32_t kKnown[] = {0, 1, 2, 3, 4, 6, 7, 9, 10, 11, 20, 23, 25, 26, 27, 39, 43, 55};
            const int32_t kind = g.U8(o);
            chars[kCharUnderline] =
                    std::find(std::begin(kKnown), std::end(kKnown), kind) != std::end(kKnown) ? kind : 1;
            return;
        }
        case 0x6877: chars[kCharUnderlineColor] = int32_t(g.U32(o)); return;
        case 0x2A42: chars[kCharColor] = WordIcoColor(g.U8(o)); return;
        case 0x6870: {
            const uint32_t cv = g.U32(o);
            chars[kCharColor] = (cv & 0xFF000000u) ? kAutoColor : int32_t(cv);
            return;
        }
        case 0x2A0C: chars[kCharHighlight] = WordIcoColor(g.U8(o) & 0x1F); return;
        case 0xCA71: {
            // A plain background: cvBack under an automatic cvFore, no pattern.
            const uint32_t fore = g.U32(o + 1), back = g.U32(o + 5);
            if ((fore & 0xFF000000u) && g.U16(o + 9) == 0)
                chars[kCharHighlight] = (back & 0xFF000000u) ? kAutoColor : int32_t(back & 0xFFFFFF);
            return;
        }
        case 0x2A48: chars[kCharVerticalScript] = g.U8(o) <= 2 ? g.U8(o) : 0; return;
        case 0x4A43: {
            const int32_t hps = g.U16(o);
            if (hps >= 2 && hps <= 2000) chars[kCharSize] = hps;
            return;
        }
        case 0x4845: chars[kCharVerticalOffset] = g.S16(o) / 2; return;
        case 0x484B: {
            const int32_t hps = g.U16(o);
            if (hps == 0 || (hps >= 2 && hps <= 2000)) chars[kCharKerning] = hps;
            return;
        }
        case 0x4852: {
            const int32_t scale = g.U16(o);
            if (scale >= 1 && scale <= 600) chars[kCharScale] = scale;
            return;
        }
        case 0x8840: chars[kCharSpacing] = g.S16(o); return;
        case 0x486D:
        case 0x4873: {
            const int32_t lid = g.U16(o);
            chars[kCharLanguage] = lid == 0 ? ProgramDefaultLanguage() : lid < 256 ? lid + 1024 : lid;
            return;
        }
        case 0x4A4F: font(g.U16(o)); return;
        case 0x4A50: {
            const size_t ftc = g.U16(o);
            extra.EastAsianFont = ftc < Fonts.size() ? int32_t(ftc) : -2;
            return;
        }
        case 0x286F: extra.EastAsianHint = g.U8(o); return;
        case 0x4A30: ApplyCharStyle(g.U16(o), chars); return;
        case 0x6887: extra.PictureBulletIndex = int32_t(std::min<uint32_t>(g.U32(o), INT32_MAX)); return;
        case 0x4888: extra.PictureBullet = (g.U16(o) & 1) != 0; return;
        case 0x0855: extra.Special = g.U8(o) != 0; return;
        case 0x0856: extra.Object = g.U8(o) != 0; return;
        case 0x0806: extra.Data = g.U8(o) != 0; return;
        case 0x080A: extra.Ole = g.U8(o) != 0; return;
        case 0x0800: extra.Deleted = g.U8(o) != 0; return;
        case 0x6A03:
            extra.PicLocation = g.S32(o);
            extra.Special = true;
            return;
        case 0x6A09: {
            const int32_t ftc = g.U16(o);
            extra.SymbolChar = g.U16(o + 2);
            extra.SymbolFont = ftc;
            font(ftc);
            extra.Special = true;
            return;
        }
        default: return;
    }
}

void TWordReader::ApplyTabs(const TDocBytes& g, size_t at, uint16_t op, TParRecord& rec) {
    const size_t o = OperandAt(at);
    size_t p = o + 1;
    const uint8_t del = g.U8(p);
    const bool withClose = op == 0xC615 || (!Fib.Word97 && op == 23);
    std::vector<int32_t> removed, close;
    for (size_t i = 0; i < del; ++i) removed.push_back(g.S16(p + 1 + 2 * i));
    p += 1 + 2 * size_t(del);
    if (withClose) {
        for (size_t i = 0; i < del; ++i) close.push_back(g.S16(p + 2 * i));
        p += 2 * size_t(del);
    }
    const uint8_t add = g.U8(p);
    for (size_t i = 0; i < removed.size(); ++i) {
        const int32_t tolerance = i < close.size() ? std::abs(close[i]) : 0;
        for (int32_t k = WorkTabs.Count - 1; k >= 0; --k)
            if (std::abs(TabStopPosition(WorkTabs.Stop(k)) - removed[i]) <= tolerance) WorkTabs.Delete(k);
    }
    for (size_t i = 0; i < add; ++i) {
        const int32_t pos = g.S16(p + 1 + 2 * i);
        const uint8_t tbd = g.U8(p + 1 + 2 * size_t(add) + i);
        int32_t align = tbd & 7;
        if (align == 6) continue;
        if (align > 4) align = 0;
        const int32_t leader = (tbd & 0x20) ? 3 : (tbd >> 3) & 7;
        DeleteTabStopAt(WorkTabs, pos);
        AddTabStop(WorkTabs, pos, align, leader);
    }
    SortTabStops(WorkTabs);
    rec.Format.TabTable = WorkTabs.Count > 0 ? int16_t(TabManager().FindOrAddTable(WorkTabs)) : 0;
}

void TWordReader::ApplyPapx(const TDocBytes& g, size_t start, TParRecord& rec, bool styleMode, int32_t depth) {
    const size_t opSize = Fib.Word97 ? 2 : 1;
    size_t at = start;
    while (at + opSize <= g.Size) {
        const size_t len = WordSprmLength(g, at, Fib.Word97);
        if (len == 0 || at + len > g.Size) break;
        ApplyParSprm(g, at, Opcode(g, at), rec, styleMode, depth);
        at += len;
    }
}

namespace {

TBorder Brc80(uint32_t v) {
    TBorder b;
    if (v == 0xFFFFFFFF) {
        b.Style = kNoBorderStyle;
        b.Color = kAutoColor;
        return b;
    }
    if (v == 0) return b;
    b.Width = int32_t(v & 0xFF) * 20 / 8;
    b.Style = int32_t((v >> 8) & 0xFF);
    if (b.Style > 27) b.Style = 1;
    b.Color = WordIcoColor(int32_t((v >> 16) & 0xFF));
    b.Spacing = int32_t((v >> 24) & 0x1F) * 20;
    return b;
}

TBorder Brc97(const TDocBytes& g, size_t at) {
    TBorder b;
    const uint32_t cv = g.U32(at);
    const uint32_t rest = g.U32(at + 4);
    if (cv == 0xFFFFFFFF && rest == 0xFFFFFFFF) {
        b.Style = kNoBorderStyle;
        b.Color = kAutoColor;
        return b;
    }
    if (rest == 0 && cv == 0) return b;
    b.Width = int32_t(rest & 0xFF) * 20 / 8;
    b.Style = int32_t((rest >> 8) & 0xFF);
    if (b.Style > 27) b.Style = 1;
    b.Color = (cv & 0xFF000000u) ? kAutoColor : int32_t(cv);
    b.Spacing = int32_t((rest >> 16) & 0x1F) * 20;
    return b;
}

TBorder Brc6(uint16_t v) {
    TBorder b;
    if (v == 0xFFFF) {
        b.Style = kNoBorderStyle;
        b.Color = kAutoColor;
        return b;
    }
    if (v == 0) return b;
    const int32_t w = v & 7;
    b.Width = w * 15;
    b.Style = (v >> 3) & 3;
    if (w == 6) {
        b.Width = 15;
        b.Style = 6;
    } else if (w == 7) {
        b.Width = 15;
        b.Style = 22;
    }
    b.Color = WordIcoColor((v >> 6) & 0x1F);
    b.Spacing = ((v >> 11) & 0x1F) * 20;
    return b;
}

// Model border slots of the Word order top, left, bottom, right, between.
constexpr int32_t kSlotOfWordSide[5] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight, kBorderInside};

}  // namespace

void TWordReader::ApplyParSprm(const TDocBytes& g, size_t at, uint16_t op, TParRecord& rec, bool styleMode,
                               int32_t depth) {
    const size_t o = OperandAt(at);
    TParFormat& f = rec.Format;
    TRowProps& row = rec.Row;
    auto flag = [&](uint8_t v) { return int8_t(v == 129 ? 127 : v); };
    auto border = [&](int32_t side, const TBorder& b) {
        if (!rec.BorderSeen) InitBorderSet(rec.Borders);
        rec.BorderSeen = true;
        rec.Borders.Sides[kSlotOfWordSide[side]] = b;
    };
    auto defTable = [&](size_t operand, size_t size, bool word97) {
        // cell count, edges, then TCs (20 bytes Word 97, 10 Word 6)
        const size_t end = operand + size;
        if (size < 1) return;
        const int32_t count = g.U8(operand);
        // Only the edges the operand holds count, and at most the model's cells.
        const int32_t edges = int32_t((size - 1) / 2);
        const int32_t kept = std::max(0, std::min({count, kMaxCells, edges - 1}));
        row.CellCount = kept;
        for (int32_t i = 0; i <= kept; ++i) row.Edges[i] = g.S16(operand + 1 + 2 * size_t(i));
        const size_t tcSize = word97 ? 20 : 10;
        size_t tc = operand + 1 + 2 * size_t(count + 1);
        for (int32_t i = 0; i < kept && tc + tcSize <= end; ++i, tc += tcSize) {
            TCellProps& cell = row.Cells[i];
            const uint16_t flags = g.U16(tc);
            cell.Merged = (flags >> 5) & 1;
            cell.MergeFirst = (flags >> 6) & 1;
            cell.VAlign = uint8_t((flags >> 7) & 3);
            cell.Flags = (flags >> 14) == 1;
            for (int32_t side = 0; side < 4; ++side)
                cell.Borders[side] =
                        word97 ? Brc80(g.U32(tc + 4 + 4 * size_t(side))) : Brc6(g.U16(tc + 2 + 2 * size_t(side)));
        }
    };
    if (!Fib.Word97) {
        switch (op) {
            case 2: f.Style = int16_t(StyleIndexOfIstd(g.U8(o))); return;
            case 5: f.Alignment = int8_t(g.U8(o) <= 3 ? g.U8(o) : 0); return;
            case 7: f.KeepTogether = flag(g.U8(o)); return;
            case 8: f.KeepWithNext = flag(g.U8(o)); return;
            case 9: f.PageBreakBefore = flag(g.U8(o)); return;
            case 14: f.NoLineNumbers = flag(g.U8(o)); return;
            case 44: f.NoHyphenation = flag(g.U8(o)); return;
            case 51: f.WidowControl = int8_t(g.U8(o)); return;
            case 15:
            case 23: ApplyTabs(g, at, op, rec); return;
            case 16: f.RightIndent = g.S16(o); return;
            case 17: f.LeftIndent = g.S16(o); return;
            case 19: f.FirstIndent = g.S16(o); return;
            case 20:
                f.LineSpacing = g.S16(o);
                f.LineRule = g.S16(o + 2);
                return;
            case 21: f.SpaceBefore = g.S16(o); return;
            case 22: f.SpaceAfter = g.S16(o); return;
            case 24:
                if (!Doc.State(kStateNoTables)) f.InTable = int8_t(g.U8(o) ? 1 : 0);
                return;
            case 25: row.RowEnd = g.U8(o) != 0; return;
            case 38:
            case 39:
            case 40:
            case 41:
            case 42: border(op - 38, Brc6(g.U16(o))); return;
            case 46: rec.DropCap = g.U16(o); return;
            case 49: rec.DropCapDistance = g.S16(o); return;
            case 12: rec.Anld = g.Sub(at + 2, g.U8(at + 1)); return;
            case 13: {
                const int32_t v = g.U8(o);
                rec.AnldLevel = v >= 1 && v <= 9 ? v - 1 : 0;
                rec.AnldSkip = v == 12;
                return;
            }
            case 182: row.Alignment = g.U16(o); return;
            case 184: row.GapHalf = g.S16(o); return;
            case 189: row.Height = g.S16(o); return;
            case 185: row.CantSplit = g.U8(o); return;
            case 186: row.Header = g.U8(o); return;
            case 190: defTable(at + 3, size_t(std::max(0, g.U16(at + 1) - 1)), false); return;
            default: return;
        }
    }
    switch (op) {
        case 0x4600: f.Style = int16_t(StyleIndexOfIstd(g.U16(o))); return;
        case 0x2403:
        case 0x2461: f.Alignment = int8_t(g.U8(o) <= 3 ? g.U8(o) : 0); return;
        case 0x2405: f.KeepTogether = flag(g.U8(o)); return;
        case 0x2406: f.KeepWithNext = flag(g.U8(o)); return;
        case 0x2407: f.PageBreakBefore = flag(g.U8(o)); return;
        case 0x240C: f.NoLineNumbers = flag(g.U8(o)); return;
        case 0x242A: f.NoHyphenation = flag(g.U8(o)); return;
        case 0x246D: f.ContextualSpacing = flag(g.U8(o)); return;
        case 0x2431: f.WidowControl = int8_t(g.U8(o)); return;
        case 0x2416:
            if (!Doc.State(kStateNoTables)) {
                f.InTable = int8_t(g.U8(o) ? 1 : 0);
                if (f.InTable) State.TablesRead = true;
            }
            return;
        case 0x2417: row.RowEnd = g.U8(o) != 0; return;
        case 0x245B:
            if (g.U8(o) == 1)
                f.SpaceBefore = -20;
            else if (f.SpaceBefore == -20)
                f.SpaceBefore = 0;
            return;
        case 0x245C:
            if (g.U8(o) == 1)
                f.SpaceAfter = -20;
            else if (f.SpaceAfter == -20)
                f.SpaceAfter = 0;
            return;
        case 0x260A: f.ListLevel = int8_t(g.U8(o) <= 8 ? g.U8(o) : 0); return;
        case 0x460B: {
            const uint32_t ilfo = g.U16(o);
            if (ilfo == 0) {
                f.List = 0;
            } else if (ilfo - 1 < ListOfLfo.size() && ListOfLfo[ilfo - 1] != 0) {
                f.List = ListOfLfo[ilfo - 1];
                if (f.ListLevel < 0 || f.ListLevel > 8) f.ListLevel = 0;
            }
            return;
        }
        case 0x2640: f.OutlineLevel = int8_t(g.U8(o)); return;
        case 0x6412:
            f.LineSpacing = g.S16(o);
            f.LineRule = g.S16(o + 2);
            return;
        case 0x840E:
        case 0x845D: f.RightIndent = g.S16(o); return;
        case 0x840F:
        case 0x845E: f.LeftIndent = g.S16(o); return;
        case 0x8411:
        case 0x8460: f.FirstIndent = g.S16(o); return;
        case 0xA413: f.SpaceBefore = g.S16(o); return;
        case 0xA414: f.SpaceAfter = g.S16(o); return;
        case 0xC60D:
        case 0xC615: ApplyTabs(g, at, op, rec); return;
        case 0x6424:
        case 0x6425:
        case 0x6426:
        case 0x6427:
        case 0x6428: border(op - 0x6424, Brc80(g.U32(o))); return;
        case 0xC64E:
        case 0xC64F:
        case 0xC650:
        case 0xC651:
        case 0xC652: border(op - 0xC64E, Brc97(g, o + 1)); return;
        case 0xC64D: {
            const uint32_t fore = g.U32(o + 1);
            const uint32_t back = g.U32(o + 5);
            if ((fore & 0xFF000000u) && g.U16(o + 9) == 0)
                f.Shading = (back & 0xFF000000u) ? kAutoColor : int32_t(back & 0xFFFFFF);
            return;
        }
        case 0x442C: rec.DropCap = g.U16(o); return;
        case 0x842F: rec.DropCapDistance = g.S16(o); return;
        case 0x6645:
        case 0x6646: {
            // The sprms live in "Data"; they are applied here, but one
            // that names another list in "Data" is not followed.
            if (depth > 0 || styleMode) return;
            const uint32_t offset = g.U32(o);
            const uint16_t size = DataView.U16(offset);
            ApplyPapx(DataView.Sub(size_t(offset) + 2, size), 0, rec, styleMode, depth + 1);
            return;
        }
        case 0x5400: row.Alignment = g.U16(o); return;
        case 0x9601: {
            const int32_t gap = row.GapHalf == kUndefined32 ? 0 : row.GapHalf;
            const int32_t shift = g.S16(o) - gap - row.Edges[0];
            for (int32_t i = 0; i <= row.CellCount; ++i) row.Edges[i] += shift;
            return;
        }
        case 0x9602: {
            const int32_t old = row.GapHalf == kUndefined32 ? 0 : row.GapHalf;
            row.GapHalf = g.S16(o);
            if (row.CellCount > 0) row.Edges[0] += old - row.GapHalf;
            return;
        }
        case 0x9407: row.Height = g.S16(o); return;
        case 0x3403: row.CantSplit = g.U8(o); return;
        case 0x3404: row.Header = g.U8(o); return;
        case 0xD608: defTable(at + 4, size_t(std::max(0, g.U16(at + 2) - 1)), true); return;
        case 0xD605:
            for (int32_t side = 0; side < 6; ++side) row.TableBorders[side] = Brc80(g.U32(o + 1 + 4 * size_t(side)));
            row.HasBorders = true;
            return;
        case 0xD613:
            for (int32_t side = 0; side < 6; ++side) row.TableBorders[side] = Brc97(g, o + 1 + 8 * size_t(side));
            row.HasBorders = true;
            return;
        case 0xD612: {
            const size_t cb = g.U8(o);
            for (size_t i = 0; i < cb / 10 && i < size_t(kMaxCells); ++i) {
                const uint32_t fore = g.U32(o + 1 + 10 * i), back = g.U32(o + 5 + 10 * i);
                const uint32_t cv = g.U16(o + 9 + 10 * i) == 1 ? fore : back;
                row.Cells[i].Shading = (cv & 0xFF000000u) ? kAutoColor : int32_t(cv);
            }
            return;
        }
        case 0xD62B: {
            const size_t itc = g.U8(o + 1);
            const uint8_t v = g.U8(o + 2);
            if (itc < size_t(kMaxCells) && v != 2) {
                row.Cells[itc].Merged = v != 0;
                row.Cells[itc].MergeFirst = v == 3;
            }
            return;
        }
        case 0xD632:
        case 0xD634: {
            // Cell paddings in twips: cells itcFirst..itcLim, the sides by
            // bit (top, left, bottom, right).
            if (g.U8(o) < 6 || g.U8(o + 4) != 3) return;
            static constexpr int32_t kSides[4] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight};
            const size_t first = g.U8(o + 1), lim = std::min<size_t>(g.U8(o + 2), kMaxCells);
            const uint8_t sides = g.U8(o + 3);
            const int32_t width = std::min<int32_t>(g.U16(o + 5), 31680);
            for (int32_t k = 0; k < 4; ++k) {
                if (!(sides & (1 << k))) continue;
                if (op == 0xD634)
                    row.DefaultPadding[kSides[k]] = width;
                else
                    for (size_t i = first; i < lim; ++i) row.Cells[i].Margins[kSides[k]] = width;
            }
            return;
        }
        case 0xD609: {
            // SHD80 words: the foreground colour for a solid pattern, else
            // the background.
            const size_t count = std::min<size_t>(g.U8(o) / 2, kMaxCells);
            for (size_t i = 0; i < count; ++i) {
                const uint16_t shd = g.U16(o + 1 + 2 * i);
                row.Cells[i].Shading = WordIcoColor((shd >> 10) == 1 ? shd & 0x1F : (shd >> 5) & 0x1F);
            }
            return;
        }
        case 0xD61A:
        case 0xD61B:
        case 0xD61C:
        case 0xD61D: {
            // One side's border colour per cell (top, left, bottom, right).
            const size_t count = std::min<size_t>(g.U8(o) / 4, kMaxCells);
            for (size_t i = 0; i < count; ++i) {
                const uint32_t cv = g.U32(o + 1 + 4 * i);
                row.Cells[i].Borders[op - 0xD61A].Color = (cv & 0xFF000000u) ? kAutoColor : int32_t(cv & 0xFFFFFF);
            }
            return;
        }
        case 0xF614:
            row.RelativeWidth = g.U8(o) == 2 ? std::min<int32_t>(g.U16(o + 1), kMaxRelativeTableWidth) : 0;
            return;
        case 0xD660: {
            const uint32_t fore = g.U32(o + 1), back = g.U32(o + 5);
            const uint32_t cv = g.U16(o + 9) == 1 ? fore : back;
            row.Shading = (cv & 0xFF000000u) ? kAutoColor : int32_t(cv & 0xFFFFFF);
            return;
        }
        case 0xD662: {
            // The styles of the borders per cell (top, left, bottom, right):
            // those a BRC80 cannot hold in full.
            const size_t count = std::min<size_t>(g.U8(o) / 4, kMaxCells);
            for (size_t i = 0; i < count; ++i)
                for (size_t side = 0; side < 4; ++side) {
                    TBorder& b = row.Cells[i].Borders[side];
                    const uint8_t style = g.U8(o + 1 + 4 * i + side);
                    if (b.Style != kNoBorderStyle && style != kNoBorderStyle && style <= 27) b.Style = style;
                }
            return;
        }
        case 0xD62C: {
            const size_t first = g.U8(o + 1), lim = std::min<size_t>(g.U8(o + 2), kMaxCells);
            for (size_t i = first; i < lim; ++i) row.Cells[i].VAlign = uint8_t(std::min<uint8_t>(g.U8(o + 3), 3));
            return;
        }
        default: return;
    }
}

void TWordReader::ApplySectionSprms(const TDocBytes& g, TSection& s) {
    const size_t opSize = Fib.Word97 ? 2 : 1;
    size_t at = 0;
    TPageParams& pp = s.PageParams;
    // Page numbers restart only where the section says so, at its start
    // number (1 unless given); elsewhere they continue.
    bool pageRestart = false;
    int32_t pageStart = 1;
    while (at + opSize <= g.Size) {
        const size_t len = WordSprmLength(g, at, Fib.Word97);
        if (len == 0 || at + len > g.Size) break;
        const size_t o = OperandAt(at);
        uint16_t op = Opcode(g, at);
        if (!Fib.Word97) {
            // Word 6 section opcodes onto Word 97 ones.
            switch (op) {
                case 162: op = 0x301D; break;
                case 164: op = 0xB01F; break;
                case 165: op = 0xB020; break;
                case 166: op = 0xB021; break;
                case 167: op = 0xB022; break;
                case 168: op = 0x9023; break;
                case 169: op = 0x9024; break;
                case 156: op = 0xB017; break;
                case 157: op = 0xB018; break;
                case 143: op = 0x300A; break;
                case 144: op = 0x500B; break;
                case 142: op = 0x3009; break;
                case 145: op = 0x900C; break;
                case 147: op = 0x300E; break;
                case 150: op = 0x3011; break;
                case 161: op = 0x501C; break;
                case 152: op = 0x3013; break;
                case 154: op = 0x5015; break;
                case 155: op = 0x9016; break;
                case 160: op = 0x501B; break;
                default: op = 0; break;
            }
        }
        switch (op) {
            case 0x301D: pp.SetByteAt(kPageOrientationByte, g.U8(o) == 2 ? 1 : 0); break;
            case 0xB01F: pp[kPageWidth] = g.U16(o); break;
            case 0xB020: pp[kPageHeight] = g.U16(o); break;
            case 0xB021: pp[kMarginLeft] = g.S16(o); break;
            case 0xB022: pp[kMarginRight] = g.S16(o); break;
            case 0x9023: pp[kMarginTop] = std::abs(g.S16(o)); break;
            case 0x9024: pp[kMarginBottom] = std::abs(g.S16(o)); break;
            case 0xB017: pp[kHeaderDistance] = g.U16(o); break;
            case 0xB018: pp[kFooterDistance] = g.U16(o); break;
            case 0x300A: pp.SetByteAt(kTitlePageByte, g.U8(o) ? 1 : 0); break;
            case 0x3009: SectionBkc = g.U8(o); break;
            case 0x3012: pp.SetByteAt(kSuppressEndnotesByte, g.U8(o) ? 0 : 1); break;
            case 0x500B: s.Format.ColumnCount = std::clamp<int32_t>(g.U16(o) + 1, 1, kMaxColumns); break;
            case 0x900C: s.Format.ColumnGap = std::max<int32_t>(0, g.S16(o)); break;
            case 0x3019: s.Format.ColumnLine = g.U8(o) ? 1 : 0; break;
            case 0x3005: s.Format.EqualColumns = g.U8(o) ? 1 : 0; break;
            case 0xF203:
            case 0xF204: {
                const size_t column = g.U8(o);
                if (column >= size_t(kMaxColumns)) break;
                const int32_t value = std::max<int32_t>(0, g.U16(o + 1));
                if (op == 0xF203)
                    s.Format.Columns[column].Width = value;
                else
                    s.Format.Columns[column].GapAfter = value;
                break;
            }
            case 0x300E: s.PageNumberFormat = uint8_t(WordNfcToPageNumberKind(g.U8(o))); break;
            case 0x303B: s.FootnoteSettings.Position = g.U8(o) & 3; break;
            case 0x5040: s.FootnoteSettings.NumberFormat = WordNoteFormat(g.S16(o)); break;
            case 0x503F: s.FootnoteSettings.Start = std::clamp<int32_t>(g.U16(o), 1, 0x3FFF); break;
            case 0x303C: s.FootnoteSettings.Restart = uint8_t(g.U8(o) & 3); break;
            case 0x5042: s.EndnoteSettings.NumberFormat = WordNoteFormat(g.S16(o)); break;
            case 0x5041: s.EndnoteSettings.Start = std::clamp<int32_t>(g.U16(o), 1, 0x3FFF); break;
            case 0x303E: s.EndnoteSettings.Restart = uint8_t(g.U8(o) & 3); break;
            case 0x3011: pageRestart = g.U8(o) != 0; break;
            case 0x501C: pageStart = g.U16(o); break;
            case 0x5015: {
                const int32_t step = g.U16(o);
                pp[kLineNumberStep] = step <= 100 ? step : 0;
                break;
            }
            case 0x3013: pp[kLineNumberRestart] = std::min<int32_t>(g.U8(o), 2); break;
            case 0x9016: {
                const int32_t distance = g.S16(o);
                pp[kLineNumberDistance] = distance >= 0 && distance <= 31680 ? distance : 0;
                break;
            }
            case 0x501B: {
                const int32_t first = g.U16(o) + 1;
                pp[kLineNumberStart] = first <= 0x7FFF ? first : 1;
                break;
            }
            default: break;
        }
        at += len;
    }
    s.PageNumberStart = pageRestart ? pageStart : -1;
    // Landscape pages come with their width and height as stored; the text
    // width follows the page and its margins.
    pp[kTextWidth] = pp[kPageWidth] - pp[kMarginLeft] - pp[kMarginRight];
    s.SetPageParams(pp);
    ValidateSectionFormat(s.Format);
}

// The FKP entry covering fc: the property list bytes (empty for none) and
// the run's FC range.
TDocBytes TWordReader::FkpEntry(TBteTable& bte, uint32_t fc, bool papx, uint32_t& runStart, uint32_t& runEnd) {
    runStart = fc;
    runEnd = fc + 1;
    if (bte.Pages.empty()) return TDocBytes();
    auto it = std::upper_bound(bte.Fcs.begin(), bte.Fcs.end(), fc);
    size_t i = it == bte.Fcs.begin() ? 0 : size_t(it - bte.Fcs.begin()) - 1;
    if (i >= bte.Pages.size()) i = bte.Pages.size() - 1;
    if (!Fib.Complex && !bte.Fcs.empty() && fc >= bte.Fcs.back()) {
        // Outside the table: the page found there last, then the next one.
        const uint32_t from = std::max(bte.SequentialPage, bte.Pages.back());
        for (const uint32_t pn : {from, from + 1}) {
            const uint64_t at = uint64_t(pn) * kPage;
            if (pn < from || at + kPage > Word.Size) break;
            const TDocBytes page = Word.Sub(size_t(at), kPage);
            const size_t crun = page.U8(511);
            const size_t bx = papx ? (Fib.Word97 ? 13 : 7) : 1;
            if (crun == 0 || 4 * (crun + 1) + bx * crun > 511 || fc < page.U32(0) || fc >= page.U32(4 * crun)) continue;
            bte.SequentialPage = pn;
            return FkpRun(page, fc, papx, runStart, runEnd);
        }
        return TDocBytes();
    }
    const uint64_t pageAt = uint64_t(bte.Pages[i]) * kPage;
    if (pageAt + kPage > Word.Size) throw EWordFormat("a property page lies past its stream");
    return FkpRun(Word.Sub(size_t(pageAt), kPage), fc, papx, runStart, runEnd);
}

// The property list of the run of an FKP page that holds fc; empty when none
// does or the run has none.
TDocBytes TWordReader::FkpRun(const TDocBytes& page, uint32_t fc, bool papx, uint32_t& runStart, uint32_t& runEnd) {
    const size_t crun = page.U8(511);
    const size_t bx = papx ? (Fib.Word97 ? 13 : 7) : 1;
    if (4 * (crun + 1) + bx * crun > 511) throw EWordFormat("a property page holds too many runs");
    for (size_t j = 0; j < crun; ++j) {
        const uint32_t a = page.U32(4 * j), b = page.U32(4 * (j + 1));
        if (fc < a || fc >= b) continue;
        runStart = a;
        runEnd = b;
        const size_t offset = size_t(page.U8(4 * (crun + 1) + bx * j)) * 2;
        if (offset == 0) return TDocBytes();
        if (offset >= 511) throw EWordFormat("a property list lies outside its page");
        if (!papx) {
            const size_t cb = page.U8(offset);
            if (offset + 1 + cb > 511) throw EWordFormat("a property list lies outside its page");
            return page.Sub(offset + 1, cb);
        }
        size_t cb = page.U8(offset);
        size_t start = offset + 1;
        size_t size = 0;
        if (Fib.Word97) {
            if (cb == 0) {
                cb = page.U8(offset + 1);
                start = offset + 2;
                size = 2 * cb;
            } else {
                size = 2 * cb - 1;
            }
        } else {
            size = 2 * cb;
        }
        if (start + size > 511) throw EWordFormat("a property list lies outside its page");
        return page.Sub(start, size);
    }
    return TDocBytes();
}

void TWordReader::ApplyPieceSprms(const TPiece& piece, TCharFormat* chars, TParRecord* par) {
    if (piece.Prm == 0) return;
    TDocBytes g;
    uint8_t single[4]{};
    if (piece.Prm & 1) {
        const size_t index = piece.Prm >> 1;
        if (index >= Prcs.size()) return;
        g = Prcs[index];
    } else {
        // A single sprm through the published table of the piece modifier;
        // only the character toggles and sizes that fast saves use most.
        const uint8_t isprm = uint8_t((piece.Prm >> 1) & 0x7F);
        const uint8_t value = uint8_t(piece.Prm >> 8);
        uint16_t op = 0;
        switch (isprm) {
            case 0x41: op = 0x0835; break;
            case 0x42: op = 0x0836; break;
            case 0x43: op = 0x0837; break;
            case 0x44: op = 0x0838; break;
            case 0x45: op = 0x0839; break;
            case 0x46: op = 0x083A; break;
            case 0x47: op = 0x083B; break;
            default: return;
        }
        if (!Fib.Word97) return;
        single[0] = uint8_t(op);
        single[1] = uint8_t(op >> 8);
        single[2] = value;
        g = TDocBytes(single, 3);
    }
    if (chars) {
        TRunExtra extra;
        ApplyChpx(g, *chars, extra);
    }
    if (par) ApplyPapx(g, 0, *par, false, 0);
}

void TWordReader::LoadCharRun(uint32_t fc) {
    uint32_t start = 0, end = 0;
    const TDocBytes chpx = FkpEntry(BteChp, fc, false, start, end);
    CharRunStart = start;
    CharRunEnd = end;
    ClearCharFormat(RunRecord);
    RunExtra = TRunExtra{};
    if (chpx.Size > 0) ApplyChpx(chpx, RunRecord, RunExtra);
    if (CurrentPiece) ApplyPieceSprms(*CurrentPiece, &RunRecord, nullptr);
    // The effective format: the paragraph style's, then the run's with the
    // toggles resolved against it.
    const TCharFormat style = StyleChars(ParStyle);
    RunChars = style;
    for (int32_t a = 0; a < kCharAttrCount; ++a) {
        const int32_t v = RunRecord[a];
        if (v == kUndefined32) continue;
        if (IsToggle(a)) {
            const int32_t base = style[a] == kUndefined32 ? 0 : style[a];
            RunChars[a] = v == 128 ? base : v == 129 ? (base ? 0 : 1) : (v ? 1 : 0);
        } else {
            RunChars[a] = v;
        }
    }
    // A font from the paragraph or character style brings its character set.
    if (RunExtra.Charset == 0) {
        for (const TFontEntry& e : Fonts)
            if (e.Handle == RunChars[kCharFont]) {
                RunExtra.Charset = e.Charset;
                break;
            }
    }
    if (RunExtra.EastAsianHint == 1) UseEastAsianFont();
}

// A run hinted as East Asian shows in its East Asian font; without one, in
// its own font when that is East Asian, else in the first East Asian font
// of the file.
void TWordReader::UseEastAsianFont() {
    auto eastAsian = [](int32_t charset) { return charset == 128 || charset == 134 || charset == 136; };
    const TFontEntry* font = nullptr;
    if (RunExtra.EastAsianFont == -2) {
        RunChars[kCharFont] = State.DefaultCharFormat[kCharFont];
        RunExtra.Charset = 0;
        return;
    }
    if (RunExtra.EastAsianFont >= 0 && size_t(RunExtra.EastAsianFont) < Fonts.size()) {
        font = &Fonts[size_t(RunExtra.EastAsianFont)];
    } else if (eastAsian(RunExtra.Charset)) {
        return;
    } else {
        for (const TFontEntry& e : Fonts)
            if (eastAsian(e.Charset)) {
                font = &e;
                break;
            }
    }
    if (!font) return;
    RunChars[kCharFont] = font->Handle;
    RunExtra.Charset = font->Charset;
}

void TWordReader::LoadParRecord(uint32_t fc, TParRecord& rec) {
    uint32_t start = 0, end = 0;
    const TDocBytes papx = FkpEntry(BtePap, fc, true, start, end);
    rec = TParRecord{};
    int32_t istd = 0;
    if (papx.Size >= (Fib.Word97 ? 2u : 1u)) istd = Fib.Word97 ? papx.U16(0) : papx.U8(0);
    const int32_t style = StyleIndexOfIstd(istd);
    SetDefaultParFormat(rec.Format);
    if (size_t(style) < ResolvedPars.size()) {
        const TParFormat& s = ResolvedPars[size_t(style)];
        MergeParFormat(rec.Format, s);
    }
    rec.Format.Style = int16_t(style);
    rec.Format.InTable = 0;
    // A Word 6 style's numbering, nearest along the base chain, unless the
    // paragraph's own sprms say otherwise.
    for (int32_t k = style, steps = 0; Doc.Styles.ValidIndex(k) && steps <= Doc.Styles.Count; ++steps) {
        if (size_t(k) < StyleAnlds.size() && (StyleAnlds[size_t(k)].Anld.Size > 0 || StyleAnlds[size_t(k)].Skip)) {
            const TStyleAnld& a = StyleAnlds[size_t(k)];
            rec.Anld = a.Anld;
            rec.AnldLevel = a.Level;
            rec.AnldSkip = a.Skip;
            break;
        }
        const int32_t base = Doc.Styles.Style(k)->BaseStyle;
        if (base == k) break;
        k = base;
    }
    WorkTabs.Clear();
    if (rec.Format.TabTable > 0)
        if (const TTabTable* pooled = TabManager().Table(rec.Format.TabTable)) WorkTabs.Assign(*pooled);
    InitBorderSet(rec.Borders);
    if (papx.Size > 0) ApplyPapx(papx, Fib.Word97 ? 2 : 1, rec, false, 0);
    if (CurrentPiece) ApplyPieceSprms(*CurrentPiece, nullptr, &rec);
    if (rec.BorderSeen) rec.Format.Borders = int16_t(InternBorderSet(rec.Borders));
}

// ---------------------------------------------------------------- text

uint32_t TWordReader::CodePageOfRun() const {
    if (RunExtra.Charset == 2) return 1252;
    // Word 6 files keep a Macintosh font's set, whose text is read with its
    // Macintosh page.
    const uint32_t cp = CharsetCodePage(RunExtra.Charset);
    return cp && IsValidCodePage(cp) ? cp : 1252;
}

void TWordReader::EmitCharFormat(bool whole) {
    for (int32_t a = kCharAttrCount - 1; a >= 0; --a) {
        const int32_t v = RunChars[a] == kUndefined32 ? State.DefaultCharFormat[a] : RunChars[a];
        if (whole ? v != State.DefaultCharFormat[a] : v != Emitted[a]) State.Par->AppendCode(uint8_t(a), v);
    }
    for (int32_t a = 0; a < kCharAttrCount; ++a)
        Emitted[a] = RunChars[a] == kUndefined32 ? State.DefaultCharFormat[a] : RunChars[a];
}

void TWordReader::NewParagraph() {
    State.Par->CompactText();
    TPar* par = State.ParList->Add(Doc.NewPar());
    par->Format = State.Par->Format;
    par->Format.InTable = 0;
    State.Par = par;
    Emitted = State.DefaultCharFormat;
    ParStyleStale = true;
    CharRunStart = 1;
    CharRunEnd = 0;  // the next character loads its run again
}

void TWordReader::AppendSpecial(uint8_t kind) { State.Par->AppendSpecialChar(TSpecialChar(kind)); }

// Word 6 autonumbering: the paragraph's ANLD becomes a list of its own,
// with the level the paragraph names; the repairs after loading join the
// lists of consecutive numbered paragraphs and build their level texts.
void TWordReader::ApplyAnld(TParRecord& rec) {
    const TDocBytes& a = rec.Anld;
    if (a.Size < 20 || Doc.AutoLists.Count >= 0x7FFF) return;
    const int32_t levelIndex = std::clamp(rec.AnldLevel, 0, kListLevelCount - 1);
    TListLevel level;
    level.NumberStyle = a.U8(0);
    const size_t before = a.U8(1), after = a.U8(2);
    const uint8_t flags = a.U8(3), set = a.U8(4), kulIco = a.U8(5);
    level.LabelAlignment = uint8_t(std::min(flags & 3, 2));
    level.LegalNumbering = (flags >> 2) & 1;
    TCharFormat& chars = level.LabelCharFormat;
    // Bold, italic, small caps and caps when their set bits are on.
    const int32_t attrs[4] = {kCharBold, kCharItalic, kCharSmallCaps, kCharAllCaps};
    for (int32_t k = 0; k < 4; ++k)
        if (flags & (0x10 << k)) chars[attrs[k]] = (set >> (3 + k)) & 1;
    if (set & 0x01) chars[kCharStrike] = (set >> 7) & 1;
    if (set & 0x02) chars[kCharUnderline] = kulIco & 7;
    if ((kulIco >> 3) < 17) chars[kCharColor] = WordIcoColor(kulIco >> 3);
    const size_t ftc = a.U16(6);
    bool symbol = false;
    if (ftc < Fonts.size()) {
        chars[kCharFont] = Fonts[ftc].Handle;
        symbol = Fonts[ftc].Charset == 2;
    }
    const int32_t hps = a.U16(8);
    if (hps >= 2 && hps <= 2000) chars[kCharSize] = hps;
    level.StartAt = a.U16(10);
    // The texts before and after the number, 8-bit; a symbol font's
    // characters keep their codes.
    auto text = [&](size_t from, size_t count) {
        std::u16string out;
        for (size_t k = from; k < from + count && k < 32 && 20 + k < a.Size; ++k) {
            const char c = char(a.U8(20 + k));
            char16_t u = char16_t(uint8_t(c));
            if (!symbol && uint8_t(c) >= 0x80 &&
                MultiByteToWideChar(1252, 0, &c, 1, reinterpret_cast<LPWSTR>(&u), 1) != 1)
                u = char16_t(uint8_t(c));
            if (u >= 32) out.push_back(u);
        }
        return out;
    };
    level.TextBefore = text(0, before);
    level.TextAfter = text(before, after);
    level.LabelParFormat.FirstIndent = rec.Format.FirstIndent;
    level.LabelParFormat.LeftIndent = rec.Format.LeftIndent;
    auto list = CreateAutoList();
    list->SingleLevel = levelIndex == 0 ? 1 : 0;
    list->Levels[levelIndex] = level;
    rec.Format.List = int32_t(list->Handle);
    rec.Format.ListLevel = int8_t(levelIndex);
    Doc.AutoLists.Add(std::move(list));
}

// Ends the paragraph whose mark lies at markFc: 0 a paragraph mark, 1 a
// cell mark, 2 a section break (its escape is already there).
void TWordReader::EndParagraph(uint32_t markFc, int32_t endKind) {
    TParRecord rec;
    LoadParRecord(markFc, rec);
    if (rec.Anld.Size > 0 && !rec.AnldSkip) ApplyAnld(rec);
    TPar& par = *State.Par;
    par.Format = rec.Format;
    if (endKind == 1 && rec.Format.InTable && !Doc.State(kStateNoTables)) {
        if (rec.Row.RowEnd) {
            if (rec.Row.CellCount > 0) {
                auto row = std::make_unique<TTableRow>();
                InitTableRow(*row);
                const TRowProps& r = rec.Row;
                row->Alignment = std::clamp(r.Alignment, 0, 2);
                const int32_t gap = r.GapHalf == kUndefined32 ? 0 : r.GapHalf;
                row->LeftEdge = std::clamp(r.Edges[0] + gap, -kMaxCellEdge, kMaxCellEdge);
                row->DefaultMargins[kBorderLeft] = row->DefaultMargins[kBorderRight] = std::clamp(gap, 0, 31680);
                for (int32_t side = 0; side < 4; ++side)
                    if (r.DefaultPadding[side] != kUndefined32) row->DefaultMargins[side] = r.DefaultPadding[side];
                row->HeightRule = r.Height;
                row->NoBreak = r.CantSplit;
                row->HeaderRow = r.Header;
                row->BackgroundColor = r.Shading;
                row->TableWidth = r.RelativeWidth;
                if (r.HasBorders) {
                    const int32_t order[6] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight, 4, 5};
                    for (int32_t i = 0; i < 6; ++i) row->Borders[order[i]] = r.TableBorders[i];
                }
                row->CellCount = r.CellCount;
                for (int32_t i = 0; i < r.CellCount; ++i) {
                    TTableCell& cell = row->Cells[i];
                    InitCellRecord(cell);
                    cell.RightEdge = std::clamp(r.Edges[i + 1] + gap, -kMaxCellEdge, kMaxCellEdge);
                    const TCellProps& c = r.Cells[i];
                    cell.VerticalAlignment = uint8_t(std::min<int32_t>(c.VAlign, 2));
                    cell.Merged = c.Merged;
                    cell.MergeFirst = c.MergeFirst;
                    cell.Shading = c.Shading;
                    const int32_t sides[4] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight};
                    for (int32_t s = 0; s < 4; ++s) cell.Borders[sides[s]] = c.Borders[s];
                    for (int32_t s = 0; s < 4; ++s) cell.Margins[s] = c.Margins[s];
                }
                par.Text->SetSize(0);
                par.Length = 0;
                par.Format.InTable = 1;
                par.AppendCode(kEscRowEnd, int32_t(row->Handle));
                Doc.TableRows.Add(std::move(row));
                State.TablesRead = true;
            }
            CellMarksInRow = 0;
            NewParagraph();
            return;
        }
        if (CellMarksInRow >= kMaxCells) {
            // The marks of cells past a row's last one end paragraphs of that cell.
            par.Format.InTable = 1;
            AppendSpecial(kCharParEnd);
            NewParagraph();
            return;
        }
        ++CellMarksInRow;
        par.AppendCode(kEscCellEnd, 0);
        NewParagraph();
        return;
    }
    // A paragraph inside a cell stays in it.
    par.Format.InTable = endKind == 0 && rec.Format.InTable && !Doc.State(kStateNoTables) ? 1 : 0;
    if (!par.Format.InTable) CellMarksInRow = 0;
    const int32_t dropKind = rec.DropCap & 7;
    if (endKind == 0 && (dropKind == 1 || dropKind == 2) && par.Length > 0 && Story == 0 && !InTextBox &&
        !Doc.OpenOptions.NoStories && !Doc.OpenOptions.NoSections) {
        MakeDropCap(rec);
        return;
    }
    if (endKind != 2) AppendSpecial(kCharParEnd);
    NewParagraph();
}

// The paragraph's letters become a drop cap: a drop-cap field encloses
// them and the next paragraph's text goes on in the same paragraph.
void TWordReader::MakeDropCap(const TParRecord& rec) {
    TPar& par = *State.Par;
    auto field = CreateFieldOfClass(kFieldDropCap);
    auto* data = new TDropCapData;
    data->Kind = uint8_t(rec.DropCap & 7);
    data->Lines = uint8_t(std::clamp((rec.DropCap >> 3) & 0x1F, 1, 10));
    data->Distance = int16_t(std::clamp(rec.DropCapDistance, 0, int32_t(INT16_MAX)));
    if (par.Format.LineRule == 0 && par.Format.LineSpacing < 0) data->Height = par.Format.LineSpacing;
    field->Object = data;
    TField* f = Doc.AdoptField(std::move(field));
    // The start marker goes behind the escapes in front of the first
    // letter, so that the letters' format stands where an edit puts it.
    const TMemory& t = *par.Text;
    int32_t at = 0;
    while (at + kEscapeSize <= t.Size && ReadUnit(t.Data + at) == 0 && !IsPositionCode(EscapeCode(t.Data + at)))
        at += kEscapeSize;
    TMemory start;
    AppendCodeEscape(start, kEscFieldStart, int32_t(f->Handle));
    par.Text->Insert(start.Data, at, start.Size);
    par.AppendCode(kEscFieldEnd, int32_t(f->Handle));
    par.Flags |= kParHasDropCap;
}

bool TWordReader::NoLevelCollecting() const {
    for (const TFieldLevel& l : FieldStack)
        if (l.Collecting) return false;
    return true;
}

void TWordReader::FieldBegin() {
    if (FieldStack.size() >= size_t(kMaxFieldDepth)) throw EWordFormat("fields nest too deeply");
    FieldStack.push_back(TFieldLevel{});
}

void TWordReader::FieldSeparator() {
    if (FieldStack.empty()) return;
    TFieldLevel& top = FieldStack.back();
    if (!top.Collecting) return;
    top.Collecting = false;
    if (NoLevelCollecting()) top.Field = CreateFieldFromInstruction(State, top.Instruction);
}

void TWordReader::FieldEnd() {
    if (FieldStack.empty()) return;
    TFieldLevel top = std::move(FieldStack.back());
    FieldStack.pop_back();
    if (top.Collecting) top.Collecting = false;
    if (!NoLevelCollecting()) return;
    if (!top.Field && top.Instruction.find_first_not_of(u' ') != std::u16string::npos) {
        top.Field = CreateFieldFromInstruction(State, top.Instruction);
    }
    if (!top.Field) return;
    TField* field = top.Field;
    if (State.OpenFields.IndexOf(field) < 0) return;
    if (field->Type != kFieldTypeIndexEntry && FieldStartsInCurrentPar(State, field) &&
        field->Range.Start.Offset == State.Par->Length)
        AppendChar(State, u' ');
    State.OpenFields.Remove(field);
    TPar* par = State.Par;
    if (par->Length == 0 && field->Type != kFieldTypeIndexEntry && State.ParList->Count > 1)
        par = State.ParList->Item(State.ParList->Count - 2);
    par->AppendCode(kEscFieldEnd, int32_t(field->Handle));
}

void TWordReader::ProcessMarks(uint32_t cp) {
    if (PendingNoteMark && cp >= PendingNoteEnd) {
        State.Par->AppendCode(kEscFieldEnd, int32_t(PendingNoteMark->Handle));
        PendingNoteMark = nullptr;
    }
    while (NextMark < Marks.size() && Marks[NextMark].Cp <= cp) {
        const TMark& m = Marks[NextMark++];
        if (m.Cp < MarkFloor) continue;
        switch (m.Kind) {
            case 0: {
                TField* b = Bookmarks[size_t(m.Index)];
                State.Par->AppendCode(kEscFieldStart, int32_t(b->Handle));
                State.OpenFields.Add(b);
                break;
            }
            case 1: EndBookmark(Bookmarks[size_t(m.Index)]); break;
            default: {
                if (Doc.OpenOptions.NoStories) break;
                const int32_t kind = m.Kind - 2;
                TField* mark = Doc.AdoptField(CreateFieldOfClass(kFieldNoteMark));
                mark->FieldFlags |= uint8_t(m.Index);
                NoteMarks[kind].push_back(mark);
                State.Par->AppendCode(kEscFieldStart, int32_t(mark->Handle));
                PendingNoteMark = mark;
                PendingNoteEnd = m.Cp + 1;
                break;
            }
        }
    }
}

// A bookmark's end: in the current paragraph when that has text or the
// bookmark began in it, else at the end of the previous one.
void TWordReader::EndBookmark(TField* bookmark) {
    if (State.OpenFields.IndexOf(bookmark) < 0) return;
    State.OpenFields.Remove(bookmark);
    TPar* par = State.Par;
    if (par->Length == 0 && !FieldStartsInCurrentPar(State, bookmark) && State.ParList->Count > 1)
        par = State.ParList->Item(State.ParList->Count - 2);
    par->AppendCode(kEscFieldEnd, int32_t(bookmark->Handle));
}

// The ends of bookmarks begun before a story's end CP: a start there
// belongs to the next story or note.
void TWordReader::EndBookmarksAt(uint32_t cp) {
    while (NextMark < Marks.size() && Marks[NextMark].Cp == cp && Marks[NextMark].Kind == 1)
        EndBookmark(Bookmarks[size_t(Marks[NextMark++].Index)]);
}

void TWordReader::HandleSpecial(char16_t c, uint32_t cp, int32_t story) {
    switch (c) {
        case 1:
            if (FieldStack.empty() || !FieldStack.back().Collecting) ReadInline();
            return;
        case 2: AppendSpecial(kCharNoteNumber); return;
        case 8:
            if (FieldStack.empty() || !FieldStack.back().Collecting) ReadDrawingObject(cp, story);
            return;
        case 19: FieldBegin(); return;
        case 20: FieldSeparator(); return;
        case 21: FieldEnd(); return;
        default: break;
    }
    if (RunExtra.SymbolChar >= 32 && (FieldStack.empty() || !FieldStack.back().Collecting)) {
        char16_t ch = char16_t(RunExtra.SymbolChar);
        if (ch >= 0xF000 && ch <= 0xF0FF) ch = char16_t(ch - 0xF000);
        // A SYMBOL field naming the character and its font holds it (the
        // run is already in that font).
        const int32_t ftc = RunExtra.SymbolFont;
        std::u16string instruction = u"SYMBOL " + Utf8ToUtf16(std::to_string(int32_t(ch)));
        if (ftc >= 0 && size_t(ftc) < Fonts.size() && !Fonts[size_t(ftc)].Name.empty())
            instruction += u" \\f \"" + Fonts[size_t(ftc)].Name + u"\"";
        TField* field = CreateFieldFromInstruction(State, instruction);
        AppendChar(State, ch);
        if (field && State.OpenFields.IndexOf(field) >= 0) {
            State.OpenFields.Remove(field);
            State.Par->AppendCode(kEscFieldEnd, int32_t(field->Handle));
        }
    }
}

void TWordReader::HandleChar(char16_t c, uint32_t cp, uint32_t fc, int32_t story) {
    if (RunExtra.Deleted) return;
    if (RunExtra.Special && (c < 32 || c == 19 || c == 20 || c == 21)) {
        HandleSpecial(c, cp, story);
        return;
    }
    if (RunExtra.Special && RunExtra.SymbolChar >= 32) {
        HandleSpecial(c, cp, story);
        return;
    }
    if (!FieldStack.empty() && FieldStack.back().Collecting) {
        if (c >= 32) FieldStack.back().Instruction.push_back(c);
        return;
    }
    const bool inCell = State.Par->Format.InTable != 0;
    switch (c) {
        case 7: EndParagraph(fc, 1); return;
        case 9: AppendSpecial(kCharTab); return;
        case 11: AppendSpecial(kCharLineBreak); return;
        case 12:
            if (story == 0 && std::binary_search(SedCps.begin(), SedCps.end(), cp + 1) && !inCell &&
                cp + 1 == Fib.StoryLength[0]) {
                // The last section's mark is the main text's last paragraph mark.
                EndParagraph(fc, 0);
            } else if (story == 0 && std::binary_search(SedCps.begin(), SedCps.end(), cp + 1) &&
                       cp + 1 < Fib.StoryLength[0] && !Doc.OpenOptions.NoSections && !inCell) {
                SectionBreak(cp);
                EndParagraph(fc, 2);
            } else {
                AppendSpecial(Doc.OpenOptions.NoStories || inCell ? kCharLineBreak : kCharPageBreak);
            }
            return;
        case 13: EndParagraph(fc, 0); return;
        case 14: AppendSpecial(inCell ? kCharLineBreak : kCharColumnBreak); return;
        case 30: AppendSpecial(kCharNonBreakingHyphen); return;
        case 31: AppendSpecial(kCharOptionalHyphen); return;
        case 160: AppendSpecial(kCharNonBreakingSpace); return;
        default: break;
    }
    if (c < 32) return;
    AppendChar(State, c);
}

// ---------------------------------------------------------------- pictures

uint32_t TWordReader::StoryStart(int32_t story) const {
    uint32_t start = 0;
    for (int32_t i = 0; i < story && i < 7; ++i) start += Fib.StoryLength[i];
    return start;
}

void TWordReader::ReadDrawingTables() {
    if (!Fib.Word97) return;
    const TWordFib::TPair spa[2] = {TWordFib::kSpaMom, TWordFib::kSpaHdr};
    const TWordFib::TPair boxes[2] = {TWordFib::kTxbxTxt, TWordFib::kHdrTxbxTxt};
    for (int32_t h = 0; h < 2; ++h) {
        const TDocBytes plc = Table(spa[h]);
        if (plc.Size >= 30) {
            const size_t n = (plc.Size - 4) / 30;
            for (size_t i = 0; i < n; ++i) {
                const TDocBytes record = plc.Sub(4 * (n + 1) + 26 * i, 26);
                Anchors[h].push_back({plc.U32(4 * i), ParseFspa({record.Data, record.Size})});
            }
            std::stable_sort(Anchors[h].begin(), Anchors[h].end(),
                             [](const TAnchor& a, const TAnchor& b) { return a.Cp < b.Cp; });
        }
        const TDocBytes txt = Table(boxes[h]);
        if (txt.Size >= 30) {
            const size_t n = (txt.Size - 4) / 26;
            for (size_t i = 0; i <= n; ++i) TextBoxCps[h].push_back(txt.U32(4 * i));
        }
    }
}

void TWordReader::ReadInline() {
    if (RunExtra.Ole || Doc.OpenOptions.NoShapes || RunExtra.PicLocation < 0) return;
    // Word 6 files keep their pictures in the main stream.
    const std::vector<uint8_t>& bytes = Fib.Word97 ? DataBytes : WordBytes;
    std::unique_ptr<TShape> shape;
    try {
        shape = ReadInlinePicture(&Doc, bytes, uint32_t(RunExtra.PicLocation));
    } catch (const EWordFormat&) {
        return;  // a damaged picture is left out
    }
    if (!shape) return;
    shape->Props.WrapType = kWrapInLine;
    const TShape* added = Doc.AddShape(std::move(shape));
    State.Par->AppendCode(kEscObject, int32_t(added->Handle));
}

void TWordReader::ReadDrawingObject(uint32_t cp, int32_t story) {
    if (story != 0 && story != 2) return;
    const bool header = story == 2;
    const uint32_t at = cp - StoryStart(story);
    const std::vector<TAnchor>& anchors = Anchors[header ? 1 : 0];
    const auto found =
            std::lower_bound(anchors.begin(), anchors.end(), at, [](const TAnchor& a, uint32_t v) { return a.Cp < v; });
    if (found == anchors.end() || found->Cp != at) return;
    const TFspa& fspa = found->Fspa;
    if (!DrawingsRead) {
        DrawingsRead = true;
        try {
            const TDocBytes dgg = Table(TWordFib::kDggInfo);
            Drawings.Load({dgg.Data, dgg.Size});
        } catch (const EWordFormat&) {
            // A drawing group past its stream holds no shapes.
        }
    }
    TOfficeArtShape read;
    if (!Drawings.FindShape(fspa.Spid, header, read)) return;
    if (read.BlipId > 0 && read.ShapeType == kShapeTypePictureFrame) {
        if (RunExtra.Ole || Doc.OpenOptions.NoShapes) return;
        const TEscherRecord* fbse = Drawings.Blip(read.BlipId);
        TBlipPicture picture;
        if (!fbse || !ReadBlip(*fbse, WordBytes, picture)) return;
        auto shape = std::make_unique<TShape>(&Doc);
        ApplyOfficeArtShape(read, *shape);
        const int32_t width = int32_t(std::clamp<int64_t>(int64_t(fspa.Right) - fspa.Left, 0, kMaxCellEdge * 4));
        const int32_t height = int32_t(std::clamp<int64_t>(int64_t(fspa.Bottom) - fspa.Top, 0, kMaxCellEdge * 4));
        if (!LoadWordPicture(picture, *shape, width, height, 100, 100)) return;
        const TField* field = nullptr;
        for (auto it = FieldStack.rbegin(); it != FieldStack.rend() && !field; ++it) field = it->Field;
        const bool inShapeField = field && field->Type == kFieldTypeShape;
        if (InTextBox || inShapeField) {
            const TShape* added = Doc.AddShape(std::move(shape));
            State.Par->AppendCode(kEscObject, int32_t(added->Handle));
            return;
        }
        TShapeProps& props = shape->Props;
        // A floating shape wraps by one of the known kinds; anything else
        // reads as square wrap.
        props.WrapType = fspa.Wrap >= kWrapTopBottom && fspa.Wrap <= kWrapThrough ? fspa.Wrap : kWrapSquare;
        props.WrapSide = fspa.WrapSide <= 3 ? fspa.WrapSide : 0;
        props.Bounds = TRect(fspa.Left, fspa.Top, fspa.Left + width, fspa.Top + height);
        props.SetValue(kSpPosRelH, fspa.Bx);
        props.SetValue(kSpPosRelV, fspa.By);
        if (fspa.BelowText) props.SetValue(kSpBehindDocument, 1);
        if (header) shape->Layer = kShapeLayerHeaderFooter;
        TShape* added = Doc.AddShape(std::move(shape));
        TField* anchor = Doc.AdoptField(CreateFieldOfClass(kFieldShapeAnchor));
        anchor->Object = added;
        added->AnchorField = anchor;
        State.Par->AppendCode(kEscFieldStart, int32_t(anchor->Handle));
        State.Par->AppendCode(kEscFieldEnd, int32_t(anchor->Handle));
        return;
    }
    if (read.TextId >= 0) InsertTextBox(read.TextId, header);
}

// The text box's paragraphs join the flow where it is anchored: the current
// paragraph takes its first paragraph, the others follow, and the rest of
// the anchoring paragraph starts a new one.
void TWordReader::InsertTextBox(int32_t textId, bool header) {
    if (InTextBox) return;
    const std::vector<uint32_t>& cps = TextBoxCps[header ? 1 : 0];
    const int64_t index = int64_t(textId / 0x10000) - 1;
    if (index < 0 || size_t(index) + 1 >= cps.size()) return;
    const uint32_t from = cps[size_t(index)], to = cps[size_t(index) + 1];
    const int32_t story = header ? 6 : 5;
    if (from >= to || to > Fib.StoryLength[story]) return;
    const uint32_t start = StoryStart(story);
    const int8_t inTable = State.Par->Format.InTable;
    const int32_t first = State.ParList->Count - 1;
    std::vector<TFieldLevel> fields = std::move(FieldStack);
    FieldStack.clear();
    const TPiece* piece = CurrentPiece;
    InTextBox = true;
    Doc.PushState(kStateNoTables);
    ReadRange(start + from, start + to, story);
    Doc.PopState();
    InTextBox = false;
    FieldStack = std::move(fields);
    CurrentPiece = piece;
    CharRunStart = 1;
    CharRunEnd = 0;
    for (int32_t i = std::max(first, 0); i < State.ParList->Count; ++i)
        State.ParList->Item(i)->Format.InTable = inTable;
}

void TWordReader::ApplySection(int32_t index, TSection& section) {
    if (index < 0 || size_t(index) >= SepxOf.size() || SepxOf[size_t(index)].Size == 0) return;
    ApplySectionSprms(SepxOf[size_t(index)], section);
}

void TWordReader::SectionBreak(uint32_t cp) {
    (void)cp;
    TSection* ending = Doc.LastSection();
    BreakKindBeforeLastBreak = ending->Format.BreakKind;
    State.Par->AppendCode(kEscSectionBreak, int32_t(ending->Handle));
    TSection* next = Doc.NewSection(Doc.Sections.Count);
    next->AssignFormat(*ending);
    ++SectionIndex;
    SectionBkc = -1;
    ApplySection(SectionIndex, *next);
    // The new section's break kind is how the ending section's break starts it.
    static constexpr int32_t kKindOfBkc[5] = {0, -1, 1, 2, 3};
    if (SectionBkc >= 0 && SectionBkc <= 4 && kKindOfBkc[SectionBkc] >= 0)
        ending->Format.BreakKind = (ending->Format.BreakKind & ~0xFF) | kKindOfBkc[SectionBkc];
}

void TWordReader::ReadRange(uint32_t cpStart, uint32_t cpEnd, int32_t story) {
    const int32_t outerStory = Story;
    Story = story;
    for (const TPiece& piece : Pieces) {
        const uint32_t from = std::max(cpStart, piece.CpStart);
        const uint32_t to = std::min(cpEnd, piece.CpEnd);
        if (from >= to) continue;
        CurrentPiece = &piece;
        CharRunStart = 1;
        CharRunEnd = 0;
        const uint32_t width = piece.Compressed ? 1 : 2;
        for (uint32_t cp = from; cp < to; ++cp) {
            const uint32_t fc = piece.Fc + (cp - piece.CpStart) * width;
            if (fc < CharRunStart || fc >= CharRunEnd) {
                if (ParStyleStale) {
                    // A new paragraph: its style decides the run's base.
                    TParRecord rec;
                    LoadParRecord(fc, rec);
                    ParStyle = rec.Format.Style;
                    ParStyleStale = false;
                }
                LoadCharRun(fc);
                EmitCharFormat(false);
            }
            if (story == 0 || story == 1) ProcessMarks(cp);
            char16_t c;
            if (piece.Compressed) {
                const uint8_t b = Word.U8(fc);
                if (b < 0x80) {
                    c = b;
                } else if (b == 150 || b == 151) {
                    c = b == 150 ? u'\u2013' : u'\u2014';
                } else {
                    const char in = char(b);
                    char16_t out = u'?';
                    if (MultiByteToWideChar(CodePageOfRun(), 0, &in, 1, reinterpret_cast<LPWSTR>(&out), 1) != 1)
                        out = char16_t(b);
                    c = out;
                }
            } else {
                c = char16_t(Word.U16(fc));
            }
            HandleChar(c, cp, fc, story);
        }
    }
    CurrentPiece = nullptr;
    Story = outerStory;
}

// A paragraph of its mark and formats only: no text, field or bookmark.
bool HoldsOnlyItsMark(const TPar& par) {
    if (par.Length != 1 || par.LastChar() != kCharParEnd) return false;
    const TMemory& t = *par.Text;
    for (int32_t at = 0; at < t.Size; at += kEscapeSize)
        if (IsFieldMarkerCode(EscapeCode(t.Data + at))) return false;
    return true;
}

void TWordReader::ReadMain() {
    // At one CP: note marks, the ends of bookmarks begun before, the
    // starts, then the ends of empty bookmarks (after their own start).
    std::vector<uint32_t> startOf(Bookmarks.size(), 0);
    for (const TMark& m : Marks)
        if (m.Kind == 0 && size_t(m.Index) < startOf.size()) startOf[size_t(m.Index)] = m.Cp;
    const auto rank = [&startOf](const TMark& m) {
        if (m.Kind >= 2) return 0;
        if (m.Kind == 0) return 2;
        return size_t(m.Index) < startOf.size() && startOf[size_t(m.Index)] == m.Cp ? 3 : 1;
    };
    std::stable_sort(Marks.begin(), Marks.end(), [&rank](const TMark& a, const TMark& b) {
        return a.Cp < b.Cp || (a.Cp == b.Cp && rank(a) < rank(b));
    });
    ApplySection(0, *Doc.FirstSection());
    State.Par = Doc.Par(0);
    Emitted = State.DefaultCharFormat;
    ReadRange(0, Fib.StoryLength[0], 0);
    // What starts at the main text's end CP starts the footnotes.
    if (Fib.StoryLength[1] > 0)
        EndBookmarksAt(Fib.StoryLength[0]);
    else
        ProcessMarks(Fib.StoryLength[0]);
    if (PendingNoteMark) {
        State.Par->AppendCode(kEscFieldEnd, int32_t(PendingNoteMark->Handle));
        PendingNoteMark = nullptr;
    }
    while (!FieldStack.empty()) FieldStack.pop_back();
    CloseOpenFields(State);
}

// Reads the text between two character positions of a story into a block
// of its own: its paragraphs open with the block's start marker and end with
// its end marker, an empty last paragraph (not one ending a table row) goes,
// and the paragraphs join target.
void TWordReader::ReadStoryBlock(const TField& block, uint32_t cpStart, uint32_t cpEnd, int32_t story,
                                 TOwnedList<TPar>& target) {
    TOwnedList<TPar> list;
    TPar* first = list.Add(Doc.NewPar());
    TOwnedList<TPar>* savedList = State.ParList;
    TPar* savedPar = State.Par;
    State.ParList = &list;
    State.Par = first;
    first->AppendCode(kEscFieldStart, int32_t(block.Handle));
    Emitted = State.DefaultCharFormat;
    ParStyleStale = true;
    Doc.PushStateOff(kStateNoTables);
    // A note's bookmarks: those of earlier stories and notes are not read here.
    if (story == 1) MarkFloor = cpStart;
    ReadRange(cpStart, cpEnd, story);
    if (story == 1) EndBookmarksAt(cpEnd);
    Doc.PopState();
    FieldStack.clear();
    CloseOpenFields(State);
    State.ParList = savedList;
    State.Par = savedPar;
    if (list.Count >= 2 && list.Last()->Length == 0 && !list.Item(list.Count - 2)->Format.InTable)
        list.Delete(list.Count - 1);
    TPar& last = *list.Last();
    last.Format.InTable = 0;
    if (last.LastChar() != kCharParEnd) last.AppendSpecialChar(kCharParEnd);
    last.AppendCode(kEscFieldEnd, int32_t(block.Handle));
    target.TakeAll(list);
}

// Reads each note text into its own block, linked with its reference mark.
void TWordReader::ReadNotes(bool endnotes) {
    const TDocBytes txt = Table(endnotes ? TWordFib::kEndTxt : TWordFib::kFndTxt);
    std::vector<TField*>& marks = NoteMarks[endnotes ? 1 : 0];
    if (txt.Size < 8 || marks.empty()) return;
    const uint32_t storyStart =
            endnotes ? Fib.StoryLength[0] + Fib.StoryLength[1] + Fib.StoryLength[2] + Fib.StoryLength[3]
                     : Fib.StoryLength[0];
    const size_t n = txt.Size / 4 - 1;
    TOwnedList<TPar>& target = endnotes ? State.EndnotePars : State.FootnotePars;
    const uint32_t storyLength = Fib.StoryLength[endnotes ? 4 : 1];
    for (size_t j = 0; j < n && j < marks.size(); ++j) {
        uint32_t from = txt.U32(4 * j), to = txt.U32(4 * (j + 1));
        if (to <= from || to > storyLength) continue;
        TField* text = Doc.AdoptField(CreateFieldOfClass(kFieldNoteText));
        text->Linked = marks[j];
        marks[j]->Linked = text;
        text->NoteKind = endnotes ? 1 : 0;
        ReadStoryBlock(*text, storyStart + from, storyStart + to, 1, target);
    }
}

// The header mask of a Word 6 section (sprmSGprfIhdt): which of its six
// header and footer stories the file holds.
uint8_t TWordReader::Word6HeaderMask(int32_t section) const {
    if (section < 0 || size_t(section) >= SepxOf.size()) return 0;
    const TDocBytes& g = SepxOf[size_t(section)];
    uint8_t mask = 0;
    size_t at = 0;
    while (at < g.Size) {
        const size_t len = WordSprmLength(g, at, false);
        if (len == 0 || at + len > g.Size) break;
        if (g.U8(at) == 153 && len >= 2) mask = g.U8(at + 1);
        at += len;
    }
    return mask;
}

void TWordReader::ReadHeaders() {
    const TDocBytes hdd = Table(TWordFib::kHdd);
    if (hdd.Size < 8 || Doc.OpenOptions.NoStories || Doc.OpenOptions.NoSections) return;
    const uint32_t storyStart = Fib.StoryLength[0] + Fib.StoryLength[1];
    const size_t n = hdd.Size / 4 - 1;
    // What each story of the PLC is: -1 a note separator, else section * 6
    // + kind. Word 97 files hold six separators and six stories per
    // section; Word 6 files only the stories their masks name: the
    // separators of the DOP's mask, then each section's own.
    std::vector<int32_t> slots;
    if (Fib.Word97) {
        for (size_t i = 0; i < n && i / 6 <= size_t(Doc.Sections.Count); ++i)
            slots.push_back(i < 6 ? -1 : int32_t(i - 6));
        // A separator story of two empty paragraphs hides the separator
        // line of its kind of notes (the first story the footnotes', the
        // fourth the endnotes').
        const auto paragraphEnd = [&](uint32_t cp) {
            for (const TPiece& piece : Pieces)
                if (cp >= piece.CpStart && cp < piece.CpEnd) {
                    const size_t width = piece.Compressed ? 1 : 2;
                    const size_t fc = size_t(piece.Fc) + size_t(cp - piece.CpStart) * width;
                    return Word.Has(fc, width) && (width == 1 ? Word.U8(fc) : Word.U16(fc)) == 13;
                }
            return false;
        };
        for (uint32_t kind = 0; kind < 2 && n >= 6; ++kind) {
            const uint32_t from = hdd.U32(12 * kind), to = hdd.U32(12 * kind + 4);
            if (to >= from && to - from == 2 && to <= Fib.StoryLength[2] && paragraphEnd(storyStart + from) &&
                paragraphEnd(storyStart + from + 1))
                Doc.NoteSeparator = uint8_t(Doc.NoteSeparator & ~(1u << kind));
        }
    } else {
        const TDocBytes dop = Table(TWordFib::kDop);
        const uint8_t noteMask = dop.Size >= 2 ? dop.U8(1) : 0;
        for (int32_t bit = 0; bit < 6; ++bit)
            if (noteMask & (1 << bit)) slots.push_back(-1);
        for (int32_t section = 0; section < Doc.Sections.Count && slots.size() < n; ++section) {
            const uint8_t mask = Word6HeaderMask(section);
            for (int32_t kind = 0; kind < 6; ++kind)
                if (mask & (1 << kind)) slots.push_back(section * 6 + kind);
        }
    }
    for (size_t i = 0; i < n && i < slots.size(); ++i) {
        if (slots[i] < 0) continue;
        const int32_t section = slots[i] / 6;
        const int32_t slot = slots[i] % 6;
        if (section >= Doc.Sections.Count) break;
        uint32_t from = hdd.U32(4 * i), to = hdd.U32(4 * (i + 1));
        if (to <= from || to > Fib.StoryLength[2]) continue;
        auto block = CreateFieldOfClass(kFieldHeaderFooter);
        ReadStoryBlock(*block, storyStart + from, storyStart + to, 2, State.HeaderFooterPars);
        TField* field = Doc.AdoptField(std::move(block));
        Doc.Sections.Item(section)->HeaderFooter[slot] = field;
    }
}

void TWordReader::Run() {
    // A memory block comes without detection: the Word test runs here.
    if (State.WordTest == 0) DetectFormat(State, kFormatDoc);
    if (!State.WordStorage || State.WordFib.size() < 0x20) throw EWordFormat("the FIB is missing");
    const TDocBytes fibView(State.WordFib.data(), State.WordFib.size());
    Fib = ParseWordFib(fibView);
    if (Fib.Encrypted) {
        const std::string text = vlx::Format(kEncryptedMessage, {Utf16ToUtf8(State.Options.FileName)});
        ShowMsg(text, kMsgInformation, kButtonsOK);
        State.Failure = text;
        throw EAbort();
    }
    WordBytes = LoadStream(u"WordDocument", true);
    Word = TDocBytes(WordBytes.data(), WordBytes.size());
    if (Fib.Word97) {
        TableBytes = LoadStream(Fib.TableOne ? u"1Table" : u"0Table", true);
        TableView = TDocBytes(TableBytes.data(), TableBytes.size());
    } else {
        TableView = Word;
    }
    DataBytes = LoadStream(u"Data", false);
    DataView = TDocBytes(DataBytes.data(), DataBytes.size());

    BaseChars = State.DefaultCharFormat;
    BaseChars[kCharSize] = 20;
    BaseChars[kCharLanguage] = Fib.Lid;
    ReadDop();
    ReadProperties();
    try {
        ReadAssociatedStrings();
    } catch (const EWordFormat&) {
        // Damaged strings leave the properties as the property sets give them.
    }
    ReadBookmarks();
    ReadFonts();
    try {
        ReadLists();
    } catch (const EWordFormat&) {
        // Damaged list tables leave the paragraphs without lists.
        ListOfLfo.clear();
    }
    ReadStyles();
    ReadPieces();
    ReadBte(TWordFib::kBtePapx, BtePap);
    ReadBte(TWordFib::kBteChpx, BteChp);
    try {
        ReadDrawingTables();
    } catch (const EWordFormat&) {
        // Damaged anchor tables leave the drawn objects out, not the text.
        Anchors[0].clear();
        Anchors[1].clear();
        TextBoxCps[0].clear();
        TextBoxCps[1].clear();
    }
    // Sections: boundaries and property lists.
    const TDocBytes sed = Table(TWordFib::kSed);
    if (sed.Size >= 16) {
        const size_t n = (sed.Size - 4) / 16;
        for (size_t i = 0; i <= n; ++i) SedCps.push_back(sed.U32(4 * i));
        for (size_t i = 0; i < n; ++i) {
            const int32_t fcSepx = sed.S32(4 * (n + 1) + 12 * i + 2);
            TDocBytes sepx;
            if (fcSepx >= 0 && Word.Has(size_t(fcSepx), 2)) {
                const size_t cb = Word.U16(size_t(fcSepx));
                if (Word.Has(size_t(fcSepx) + 2, cb)) sepx = Word.Sub(size_t(fcSepx) + 2, cb);
            }
            SepxOf.push_back(sepx);
        }
        std::sort(SedCps.begin(), SedCps.end());
    }
    // Note references of the main text.
    const TWordFib::TPair refs[2] = {TWordFib::kFndRef, TWordFib::kEndRef};
    for (int32_t kind = 0; kind < 2; ++kind) {
        const TDocBytes plc = Table(refs[kind]);
        if (plc.Size < 6) continue;
        const size_t n = (plc.Size - 4) / 6;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t cp = plc.U32(4 * i);
            const int32_t autoNumber = plc.U16(4 * (n + 1) + 2 * i) != 0 ? kFieldAutoNumbered : 0;
            Marks.push_back({cp, 2 + kind, autoNumber});
        }
    }
    ReadMain();
    if (!Doc.OpenOptions.NoStories) {
        ReadNotes(false);
        ReadNotes(true);
        ReadHeaders();
    }
    // A last paragraph mark right after a section break: the document ends
    // with one section less and without that empty paragraph. Our writer
    // writes that only for a document whose last section is empty, which
    // its files keep.
    TOwnedList<TPar>& pars = Doc.Pars;
    int32_t last = pars.Count - 1;
    if (last >= 0 && pars.Item(last)->Length == 0) --last;  // begun after the last mark
    if (!Fib.OwnFile && last >= 1 && Doc.Sections.Count > 1 && HoldsOnlyItsMark(*pars.Item(last))) {
        TPar* before = pars.Item(last - 1);
        const TMemory& t = *before->Text;
        if (t.Size >= kEscapeSize && EscapeCode(t.Data + t.Size - kEscapeSize) == kEscSectionBreak) {
            before->Text->SetSize(t.Size - kEscapeSize);
            --before->Length;
            before->AppendSpecialChar(kCharParEnd);
            while (pars.Count > last) pars.Delete(pars.Count - 1);
            Doc.Sections.Delete(Doc.Sections.Count - 1);
            // No section follows the last one: its break kind is as before.
            Doc.LastSection()->Format.BreakKind = BreakKindBeforeLastBreak;
        }
    }
    State.Par = pars.Last();
}

}  // namespace

int32_t ReadWordBinary(TDocReadState& state) {
    TWordReader reader(state);
    try {
        reader.Run();
    } catch (const EAbort&) {
        throw;
    } catch (const EWordFormat& e) {
        state.Failure = e.what();
        CloseOpenFields(state);
        return 0;
    } catch (const std::bad_alloc&) {
        state.Failure = "Out of memory";
        return 0;
    }
    return 1;
}

}  // namespace vlx
