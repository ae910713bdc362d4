// The Windows Write reader.

#include "formats/office/wri/wri_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "formats/read_state.h"
#include "foundation/exception.h"
#include "foundation/tab_tables.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/format_records.h"
#include "platform/locale/codepages.h"

namespace vlx {

namespace {

// Turns a Write or DOS Word file held wholly in memory into document paragraphs, text codes and
// picture shapes. ParseHeader checks the page numbers and picks the layout; TWriteReader then
// walks the text byte by byte while two TPropWalk cursors, one for paragraph runs and one for
// character runs, keep pace with the position. Fonts must be loaded before the text, because
// character runs look up both their font handle and their code page in that table. Text collects
// in a pending buffer that has to be flushed before any code is appended, or codes and text would
// change places. Inconsistent offsets end in an exception, which ReadWindowsWrite turns into a
// failure message and a 0 result.
constexpr uint16_t kWriteId = 0xBE31;
constexpr uint16_t kWriteIdWithObjects = 0xBE32;
constexpr uint16_t kToolWord = 0xAB00;
constexpr uint16_t kDefaultProps = 0xFFFF;

// Header fields.
constexpr int32_t kFcMacAt = 14;
constexpr int32_t kPnParaAt = 18;
constexpr int32_t kPnFfntbAt = 28;
constexpr int32_t kPnMacAt = 96;

// Property pages: the entries from byte 4, six bytes each; the count in the
// last byte; property blocks addressed from byte 4.
constexpr int32_t kEntriesAt = 4;
constexpr int32_t kEntrySize = 6;
constexpr int32_t kCountAt = 127;
// Integer division leaves the bytes that cannot hold a whole entry: (127 - 4) / 6 gives 20.
constexpr int32_t kMaxEntries = (kCountAt - kEntriesAt) / kEntrySize;  // 20

// The default property records.
constexpr int32_t kParRecordSize = 78;
constexpr int32_t kCharRecordSize = 6;
constexpr int32_t kTabsAt = 22;
// Fourteen stops of four bytes from byte 22 end exactly at the record's size: 22 + 14 * 4 = 78.
constexpr int32_t kMaxTabs = 14;
// Two bits tested together; either one set makes the paragraph a special one.
constexpr uint8_t kHeadOrFoot = 0x06;
constexpr uint8_t kPictureFlag = 0x10;

// Pictures: the header before the data, and the mapping modes of objects
// that are no metafiles.
constexpr int32_t kPictureHeaderSize = 40;

// Fonts reachable by a character format's nine bits of font number.
constexpr int32_t kMaxFonts = 512;
constexpr int32_t kFaceNameBytes = 33;

constexpr UINT kWriteCodePage = 1252;
constexpr UINT kDosCodePage = 437;

[[noreturn]] void Damaged(const char* what) {
    throw Exception(std::string("The Write document is damaged: ") + what + ".");
}

uint16_t U16(std::span<const uint8_t> b, size_t at) {
    if (at + 2 > b.size()) Damaged("a field lies past the end of the file");
    return uint16_t(b[at] | b[at + 1] << 8);
}

// The bytes are joined as unsigned so that a high top byte does not shift into a sign bit. A value
// of 0x80000000 or more comes out negative, and the range checks of the callers then refuse it.
int32_t I32(std::span<const uint8_t> b, size_t at) {
    if (at + 4 > b.size()) Damaged("a field lies past the end of the file");
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

// Checks no bounds: the caller must own two bytes at p. Callers that need the unsigned value cast
// the result back to uint16_t.
int16_t I16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }

// The header's numbers, checked against the file.
struct TWriteHeader {
    // Set last by ParseHeader, so None marks a header that failed a check even when other fields
    // are already filled.
    TWriteLayout Layout = TWriteLayout::None;
    int32_t FcMac = 0;
    int32_t PnChar = 0;  // the first character-property page
    int32_t PnPara = 0;
    int32_t PnFfntb = 0;
    int32_t PnMac = 0;
};

// Answers a bad header with Layout None instead of throwing, so it can also be used to probe a
// file's type. Since head must hold a whole page, the field reads below stay inside it.
TWriteHeader ParseHeader(std::span<const uint8_t> head, int64_t size) {
    TWriteHeader h;
    if (size <= 0 || size % kWritePageSize != 0 || size / kWritePageSize > kWriteMaxPages ||
        head.size() < size_t(kWritePageSize))
        return h;
    const uint16_t id = U16(head, 0);
    if ((id != kWriteId && id != kWriteIdWithObjects) || U16(head, 4) != kToolWord) return h;
    const int32_t pages = int32_t(size / kWritePageSize);
    // A page count of zero is what tells the DOS layout from Write's; the count is then taken from
    // the file size instead.
    const int32_t pnMac = U16(head, kPnMacAt);
    if (pnMac > pages) return h;
    h.FcMac = I32(head, kFcMacAt);
    h.PnPara = U16(head, kPnParaAt);
    h.PnFfntb = U16(head, kPnFfntbAt);
    h.PnMac = pnMac != 0 ? pnMac : pages;
    // The text starts on the second page, so its end cannot lie before that. This also catches an
    // offset that turned negative in I32.
    if (h.FcMac < kWritePageSize || h.FcMac > size) return h;
    // Character pages start at the first page boundary at or after the text's end. With 128-byte
    // pages, an end at 300 gives page 3, and an end at exactly 256 gives page 2.
    h.PnChar = int32_t((int64_t(h.FcMac) + kWritePageSize - 1) / kWritePageSize);
    // At least one character page before the paragraph pages, and at least
    // one paragraph page.
    if (h.PnPara <= h.PnChar || h.PnPara >= h.PnMac) return h;
    h.Layout = pnMac != 0 ? TWriteLayout::Write : TWriteLayout::Dos;
    return h;
}

// The code page of a face name's script suffix.
UINT CodePageOfFace(std::u16string_view name) {
    struct TSuffix {
        std::u16string_view Text;
        UINT CodePage;
    };
    static constexpr TSuffix kSuffixes[] = {
            {u" ce", 1250}, {u" cyr", 1251}, {u" greek", 1253}, {u" tur", 1254}, {u" baltic", 1257}};
    for (const TSuffix& s : kSuffixes) {
        if (name.size() < s.Text.size()) continue;
        const std::u16string_view end = name.substr(name.size() - s.Text.size());
        bool same = true;
        for (size_t i = 0; i < end.size() && same; ++i) {
            char16_t c = end[i];
            // Only A to Z are folded, which is enough because the suffixes are plain lower-case
            // ASCII.
            if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
            same = c == s.Text[i];
        }
        if (same) return s.CodePage;
    }
    return kWriteCodePage;
}

// The character set a font is registered with for its code page.
int32_t CharsetOfCodePage(UINT codePage) {
    switch (codePage) {
        case 1250: return 238;
        case 1251: return 204;
        case 1253: return 161;
        case 1254: return 162;
        case 1257: return 186;
        default: return 0;
    }
}

// One byte as a UTF-16 unit in a code page, each page's table made once.
class TByteDecoder {
public:
    char16_t Decode(UINT codePage, uint8_t byte) {
        if (codePage != CodePage_) {
            // Code page 0 stands for "no table yet", so callers must pass a real code page number.
            CodePage_ = codePage;
            auto it = std::find_if(Tables_.begin(), Tables_.end(), [&](const auto& t) { return t.first == codePage; });
            if (it == Tables_.end()) {
                std::array<char16_t, 256> table{};
                for (int32_t b = 0; b < 256; ++b) {
                    const char c = char(b);
                    WCHAR out[2] = {};
                    // A byte that does not convert to exactly one unit by itself becomes the
                    // replacement character.
                    table[size_t(b)] = MultiByteToWideChar(codePage, MB_PRECOMPOSED, &c, 1, out, 2) == 1
                                               ? char16_t(out[0])
                                               : char16_t(0xFFFD);
                }
                Tables_.emplace_back(codePage, table);
                it = Tables_.end() - 1;
            }
            // Adding a table can move the vector's storage and leave the old pointer dangling. The
            // vector grows only in this branch, and the pointer is set again here each time.
            Table_ = &it->second;
        }
        return (*Table_)[byte];
    }

private:
    UINT CodePage_ = 0;
    const std::array<char16_t, 256>* Table_ = nullptr;
    std::vector<std::pair<UINT, std::array<char16_t, 256>>> Tables_;
};

// A walk over the entries of one kind of property page.
struct TPropWalk {
    // Starts at the kind's first page and moves on only when that page's entries are used up.
    int32_t Page = 0;      // the current page
    int32_t PageEnd = 0;   // the first page past this kind's pages
    int32_t Index = -1;    // the entry on the page; -1 before the first
    int32_t Count = 0;     // entries on the page
    // Exclusive: the run holds positions below this value. It never decreases during a walk.
    int32_t FcLim = 0;     // the end of the current run
    int32_t BfProp = -1;   // the current run's property block (-1 none read yet)
    bool Changed = false;  // the last entry read named another block
};

// Holds only a view of the file bytes, so the buffer must outlive the reader. ReadFontTable has to
// be called before ReadText.
class TWriteReader {
public:
    TWriteReader(TDocReadState& state, std::span<const uint8_t> file, const TWriteHeader& header)
        : State_(state), Doc_(state.Doc), File_(file), H_(header) {
        DefaultCodePage_ = H_.Layout == TWriteLayout::Dos ? kDosCodePage : kWriteCodePage;
        Paras_.Page = H_.PnPara;
        Paras_.PageEnd = H_.PnMac;
        Chars_.Page = H_.PnChar;
        // The paragraph pages follow the character pages directly, so the first of them ends the
        // character walk.
        Chars_.PageEnd = H_.PnPara;
        SetDefaultParFormat(ParFormat_);
        SetDefaultCharFormat(CharFormat_);
    }

    void ReadFontTable();
    void ReadText();

private:
    // ---- property pages ----
    void NextEntry(TPropWalk& walk);
    // The run's property record: the default record with the block over
    // its start, at most the record's size.
    void LoadRecord(const TPropWalk& walk, uint8_t* record, int32_t size, const uint8_t* defaults);
    void NextParEntry();
    void NextCharEntry();
    // Reads character entries until the run holds the position, then puts
    // the format's changes into the text.
    void CatchUpChars();
    bool SpecialPar() const;
    void SkipSpecialPars();
    void ReadPicture();

    // ---- text ----
    void Flush();
    // Text only gathers here; whatever appends a code to the paragraph must flush first to keep
    // the order.
    void PutChar(char16_t c) { Pending_ += c; }
    void PutSpecial(TSpecialChar kind) {
        Flush();
        State_.Par->AppendSpecialChar(kind);
    }
    // Escapes for every attribute of format that differs from from.
    void PutChanges(const TCharFormat& from, const TCharFormat& to);
    void EndParagraph();

    TDocReadState& State_;
    TDoc& Doc_;
    std::span<const uint8_t> File_;
    TWriteHeader H_;
    UINT DefaultCodePage_;

    std::vector<THandle> Fonts_;
    // Runs parallel to Fonts_: the same font number indexes both, so entries must be added to the
    // two together.
    std::vector<UINT> FontCodePages_;

    TPropWalk Paras_;
    TPropWalk Chars_;
    uint8_t ParRecord_[kParRecordSize] = {};
    TParFormat ParFormat_{};
    // May run ahead of what the paragraph holds; PutChanges brings the two together.
    TCharFormat CharFormat_{};  // the format of the current character run
    TCharFormat Written_{};     // the format the text has at its end
    UINT CodePage_ = kWriteCodePage;
    // An offset from the start of the file, not of the text, as run ends are too. The text begins
    // on the second page.
    int32_t Pos_ = kWritePageSize;

    std::u16string Pending_;
    TByteDecoder Decoder_;
};

void TWriteReader::ReadFontTable() {
    // The DOS layout gets no fonts here, so its runs keep the default font and code page 437.
    if (H_.Layout != TWriteLayout::Write || H_.PnFfntb >= H_.PnMac) return;
    const size_t end = size_t(H_.PnMac) * kWritePageSize;
    // A count (not used), then the entries.
    size_t at = size_t(H_.PnFfntb) * kWritePageSize + 2;
    // The limit matches the largest number a character record can give, 7 * 64 + 63 = 511.
    while (int32_t(Fonts_.size()) < kMaxFonts) {
        // The view is cut at the last counted page, so a length field beyond it raises an error
        // even if the file has more bytes.
        const uint16_t cbFfn = U16(File_.first(end), at);
        if (cbFfn == 0) break;
        if (cbFfn == 0xFFFF) {
            // The table goes on at the next page.
            at = (at / kWritePageSize + 1) * kWritePageSize;
            if (at >= end) Damaged("the font table runs past the last page");
            continue;
        }
        if (at + 2 + cbFfn > end) Damaged("a font entry lies past the end of the file");
        std::string face;
        // The name starts after the two length bytes and one further byte, and stops at a zero, at
        // 33 bytes or at the end of the pages.
        for (size_t k = at + 3; k < end && k < at + 3 + kFaceNameBytes && File_[k] != 0; ++k) face += char(File_[k]);
        std::u16string name;
        for (const char c : face) name += Decoder_.Decode(kWriteCodePage, uint8_t(c));
        const UINT codePage = CodePageOfFace(name);
        Fonts_.push_back(FontManager().FindRegFont(name, CharsetOfCodePage(codePage))->Handle);
        FontCodePages_.push_back(codePage);
        // The length does not count its own two bytes.
        at += size_t(cbFfn) + 2;
        if (at >= end) break;
    }
}

void TWriteReader::NextEntry(TPropWalk& walk) {
    // Stays on the page while it has entries left; otherwise the first entry of a page is read.
    // The page number advances only if an entry was read before, so the first call opens the
    // starting page.
    if (walk.Index >= 0 && walk.Index + 1 < walk.Count) {
        ++walk.Index;
    } else {
        if (walk.Index >= 0) ++walk.Page;
        // Callers ask for another entry only while the text goes on, so running out of pages here
        // means the runs do not cover it.
        if (walk.Page >= walk.PageEnd) Damaged("the property pages end before the text");
        walk.Count = File_[size_t(walk.Page) * kWritePageSize + kCountAt];
        if (walk.Count == 0 || walk.Count > kMaxEntries) Damaged("a property page has a wrong number of entries");
        walk.Index = 0;
    }
    const size_t at = size_t(walk.Page) * kWritePageSize + kEntriesAt + size_t(walk.Index) * kEntrySize;
    // A value with the top bit set becomes negative and fails the order check below.
    const int32_t fcLim = I32(File_, at);
    // Runs of no length occur (and are passed over); runs going back do not.
    if (fcLim < walk.FcLim || fcLim <= kWritePageSize) Damaged("the property runs do not follow the text");
    walk.FcLim = fcLim;
    const int32_t bfProp = U16(File_, at + 4);
    walk.Changed = bfProp != walk.BfProp;
    walk.BfProp = bfProp;
}

void TWriteReader::LoadRecord(const TPropWalk& walk, uint8_t* record, int32_t size, const uint8_t* defaults) {
    // Blocks are stored shortened, so bytes they leave out must already hold their defaults.
    std::memcpy(record, defaults, size_t(size));
    const int32_t block = kEntriesAt + walk.BfProp;
    if (block >= kCountAt) Damaged("a property block lies outside its page");
    const uint8_t* page = File_.data() + size_t(walk.Page) * kWritePageSize;
    // The block's first byte is its length. An offset of 100 puts that byte at 104 and the data at
    // 105, leaving room for at most 22 bytes before the entry count at 127.
    const int32_t length = page[block];
    if (block + 1 + length > kCountAt) Damaged("a property block runs past its page");
    // A block longer than the record (some writers add more tab stops than
    // the record holds) gives only what the record has room for.
    std::memcpy(record, page + block + 1, size_t(std::min(length, size)));
}

void TWriteReader::NextParEntry() {
    NextEntry(Paras_);
    if (!Paras_.Changed) return;
    static constexpr uint8_t kDefaults[kParRecordSize] = {61, 0, 30, 0, 0, 0, 0, 0, 0, 0, 240};
    // The format is rebuilt from defaults, so nothing from the previous paragraph's block carries
    // over.
    SetDefaultParFormat(ParFormat_);
    if (Paras_.BfProp == kDefaultProps) {
        // The record is reset too, because SpecialPar reads its flags from there; stale flags
        // would make a plain paragraph be skipped.
        std::memcpy(ParRecord_, kDefaults, sizeof ParRecord_);
        return;
    }
    LoadRecord(Paras_, ParRecord_, kParRecordSize, kDefaults);
    const uint8_t* r = ParRecord_;
    const int32_t justification = r[1] & 3;
    ParFormat_.Alignment = int8_t(justification);
    ParFormat_.RightIndent = I16(r + 4);
    ParFormat_.LeftIndent = I16(r + 6);
    ParFormat_.FirstIndent = I16(r + 8);
    const int16_t spacing = I16(r + 10);
    // Zero or negative spacing leaves the default line spacing in place.
    if (spacing > 0) {
        if (H_.Layout == TWriteLayout::Write) {
            // Write's line spacing is single, one and a half or double
            // lines, given as 240ths of a line.
            ParFormat_.LineRule = 1;
            ParFormat_.LineSpacing = spacing;
        } else {
            ParFormat_.LineRule = 0;
            ParFormat_.LineSpacing = spacing;
        }
    }
    // A first position of zero means no stops, and the paragraph keeps the default tab table.
    if (I16(r + kTabsAt) != 0) {
        TTabTable tabs;
        for (int32_t i = 0; i < kMaxTabs; ++i) {
            const uint8_t* t = r + kTabsAt + 4 * i;
            // Read as unsigned, so positions of 32768 and above do not turn negative.
            const int32_t position = uint16_t(I16(t));
            if (position == 0) break;
            const int32_t kind = t[2] & 7;
            // In Write's layout any non-zero kind is a decimal tab. The DOS layout also knows 1 as
            // centred and 2 as right.
            int32_t alignment = kind != 0 ? kTabDecimal : kTabLeft;
            if (H_.Layout == TWriteLayout::Dos && (kind == 1 || kind == 2))
                alignment = kind == 1 ? kTabCentre : kTabRight;
            AddTabStop(tabs, position, alignment, 0);
        }
        SortTabStops(tabs);
        ParFormat_.TabTable = int16_t(TabManager().FindOrAddTable(tabs));
    }
}

void TWriteReader::NextCharEntry() {
    NextEntry(Chars_);
    if (!Chars_.Changed) return;
    SetDefaultCharFormat(CharFormat_);
    // Reset along with the format, so a run without a known font does not decode with the previous
    // run's code page.
    CodePage_ = DefaultCodePage_;
    if (Chars_.BfProp == kDefaultProps) return;
    static constexpr uint8_t kDefaults[kCharRecordSize] = {1, 0, 24, 0, 0, 0};
    uint8_t r[kCharRecordSize];
    LoadRecord(Chars_, r, kCharRecordSize, kDefaults);
    // The low two bits of byte 1 are bold and italic, the upper six the low part of the font
    // number; byte 4 adds three more bits. With byte 1 at 9 and byte 4 at 1, the font is 64 + 2 =
    // 66 and the run is bold.
    const int32_t font = (r[4] & 7) * 64 + r[1] / 4;
    if (font < int32_t(Fonts_.size())) {
        CharFormat_[kCharFont] = int32_t(Fonts_[size_t(font)]);
        CodePage_ = FontCodePages_[size_t(font)];
    }
    // A size of zero keeps the default size.
    if (r[2] != 0) CharFormat_[kCharSize] = r[2];
    CharFormat_[kCharBold] = r[1] & 1;
    CharFormat_[kCharItalic] = r[1] >> 1 & 1;
    CharFormat_[kCharUnderline] = r[3] & 1;
    // The byte is signed: 12 is positive and gives 1, while 244 reads as -12 and gives 2.
    const int8_t vertical = int8_t(r[5]);
    CharFormat_[kCharVerticalScript] = vertical > 0 ? 1 : vertical < 0 ? 2 : 0;
}

void TWriteReader::CatchUpChars() {
    // At the end of the text no more entries are asked for, since the walk may have none left and
    // would report damage.
    if (Pos_ < Chars_.FcLim || Pos_ >= H_.FcMac) return;
    while (Pos_ >= Chars_.FcLim) NextCharEntry();
    PutChanges(Written_, CharFormat_);
}

// Judges the paragraph by the record last loaded, so the paragraph walk must already stand on the
// run holding the position.
bool TWriteReader::SpecialPar() const {
    const uint8_t flags = ParRecord_[16];
    if (flags & kHeadOrFoot) return true;
    // The DOS layout has no pictures; the bit means something else there.
    return H_.Layout == TWriteLayout::Write && (flags & kPictureFlag);
}

// Header, footer and picture paragraphs put no text or paragraph end into the document. A
// picture's code therefore lands at the head of the next ordinary paragraph. The loop handles
// several such paragraphs in a row.
void TWriteReader::SkipSpecialPars() {
    while (Pos_ < H_.FcMac && SpecialPar()) {
        if (!(ParRecord_[16] & kHeadOrFoot)) ReadPicture();
        // The run end may lie past the text, so the position is held at the text's end.
        Pos_ = std::min(Paras_.FcLim, H_.FcMac);
        if (Paras_.FcLim < H_.FcMac) NextParEntry();
        // The jump can pass over several character runs; the format must be that of the new
        // position before text is read there.
        CatchUpChars();
    }
}

void TWriteReader::ReadPicture() {
    const int32_t end = std::min(Paras_.FcLim, H_.FcMac);
    if (Pos_ + kPictureHeaderSize > end) Damaged("a picture's header lies outside its paragraph");
    const uint8_t* p = File_.data() + Pos_;
    const int32_t mappingMode = uint16_t(I16(p));
    // These two modes mark objects without a metafile; they are passed over and leave nothing in
    // the document.
    if (mappingMode == 227 || mappingMode == 228) return;
    const int32_t size = I32(File_, size_t(Pos_) + 32);
    // Subtracting from the room left, rather than adding to the size, keeps a huge size from
    // overflowing.
    if (size < 0 || size > end - Pos_ - kPictureHeaderSize) Damaged("a picture's data lie outside its paragraph");
    // Comes after the checks, so a damaged picture is reported even when shapes are not wanted.
    if (Doc_.OpenOptions.NoShapes) return;
    auto shape = std::make_unique<TShape>(&Doc_);
    TDocGraphic& graphic = *shape->Graphic;
    // Data the graphic does not accept drop the picture without failing the document.
    if (!graphic.AssignData(File_.subspan(size_t(Pos_) + kPictureHeaderSize, size_t(size)))) return;
    graphic.Kind = kPictureMetafile;
    graphic.FromWmf = 1;
    graphic.MapMode = mappingMode & 15;
    graphic.ExtentX = uint16_t(I16(p + 2));
    graphic.ExtentY = uint16_t(I16(p + 4));
    const int32_t width = uint16_t(I16(p + 10)), height = uint16_t(I16(p + 12));
    // Fifteen units make one pixel, so a width of 1440 gives 96. The floor of 1 keeps a tiny
    // picture from having no size.
    shape->PictureWidth = std::max(width / 15, 1);
    shape->PictureHeight = std::max(height / 15, 1);
    TShapeProps& props = shape->Props;
    props.NaturalWidth = width;
    props.NaturalHeight = height;
    // The file gives tenths of a percent: 1000 becomes 100. Values below 10 come out as 0 and
    // count as unscaled.
    const int32_t scaleX = uint16_t(I16(p + 36)) / 10, scaleY = uint16_t(I16(p + 38)) / 10;
    props.ScaleX = scaleX > 0 ? scaleX : 100;
    props.ScaleY = scaleY > 0 ? scaleY : 100;
    // Resized by a corner, it keeps its proportions, as pictures of RTF do.
    props.SetValue(kSpLockAspectRatio, 1);
    // The document takes over the shape, so its handle is read through the returned pointer and
    // not through the emptied one.
    const TShape* added = Doc_.AddShape(std::move(shape));
    Flush();
    State_.Par->AppendCode(kEscObject, int32_t(added->Handle));
}

void TWriteReader::Flush() {
    if (Pending_.empty()) return;
    State_.Par->AppendText(Pending_);
    Pending_.clear();
}

void TWriteReader::PutChanges(const TCharFormat& from, const TCharFormat& to) {
    Flush();
    // Only differing attributes are written, so from must be what the text really has at its end;
    // Written_ is updated afterwards to keep that true.
    for (int32_t a = 0; a < kCharAttrCount; ++a)
        if (from[a] != to[a]) State_.Par->AppendCode(uint8_t(a), to[a]);
    Written_ = to;
}

void TWriteReader::EndParagraph() {
    PutSpecial(kCharParEnd);
    TPar* done = State_.Par;
    // Uses the format of the run that held this paragraph, so it must happen before the caller
    // moves on to the next paragraph entry.
    done->Format = ParFormat_;
    done->CompactText();
    State_.Par = State_.ParList->Add(Doc_.NewPar());
    // A new paragraph starts with the default format, so formatting still in force has to be
    // written again.
    Written_ = DefaultCharFormat();
}

void TWriteReader::ReadText() {
    // Both walks need their first entry before any position is tested. NextEntry demands a run end
    // past the first page, so these entries hold the starting position.
    NextParEntry();
    NextCharEntry();
    Written_ = DefaultCharFormat();
    SkipSpecialPars();
    // CatchUpChars writes nothing for the first run, since no run has ended yet, so its format is
    // put in here.
    PutChanges(Written_, CharFormat_);
    const uint8_t* text = File_.data();
    while (Pos_ < H_.FcMac) {
        const uint8_t c = text[Pos_];
        switch (c) {
            case 9: PutSpecial(kCharTab); break;
            case 11: PutSpecial(kCharLineBreak); break;
            case 12: PutSpecial(kCharPageBreak); break;
            case 13:
                EndParagraph();
                // The line feed after the carriage return.
                if (Pos_ + 1 < H_.FcMac && text[Pos_ + 1] == 10) ++Pos_;
                // A carriage return with its line feed moves on by two bytes, a lone one by one.
                ++Pos_;
                while (Pos_ >= Paras_.FcLim && Paras_.FcLim < H_.FcMac) NextParEntry();
                CatchUpChars();
                SkipSpecialPars();
                // Needed even when the character run did not change, because EndParagraph reset
                // Written_. After a change CatchUpChars has already written the codes, and this
                // adds none.
                PutChanges(Written_, CharFormat_);
                continue;
            default:
                // Other control bytes are dropped but still count as positions, which keeps the
                // runs aligned.
                if (c > 31) {
                    const char16_t u = Decoder_.Decode(CodePage_, c);
                    // A non-breaking space is the special character, as
                    // every reader makes it.
                    if (u == 0xA0)
                        PutSpecial(kCharNonBreakingSpace);
                    else
                        PutChar(u);
                }
                break;
        }
        ++Pos_;
        // Runs after the step, so the next byte is decoded with its own run's code page and
        // format.
        CatchUpChars();
    }
    Flush();
    // The paragraph left open at the end never passes through EndParagraph, so it gets its format
    // here.
    State_.Par->Format = ParFormat_;
}

// The whole input, from its first byte.
std::vector<uint8_t> ReadWholeInput(TDocReadState& state) {
    if (state.FileSize > kWriteMaxPages * kWritePageSize) Damaged("the file is larger than a Write file can be");
    if (ReadPosition(state) != 0) Damaged("the file is not read from its start");
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(std::max<int64_t>(state.FileSize, 0)));
    for (;;) {
        // Takes what the buffer already holds before asking for more, so bytes loaded earlier, for
        // instance to detect the format, are not lost.
        bytes.insert(bytes.end(), state.ReadPtr, state.DataEnd);
        state.ReadPtr = state.DataEnd;
        if (state.EndOfInput) break;
        if (!FillReadBuffer(state)) throw Exception(state.Failure.empty() ? "The file cannot be read." : state.Failure);
        if (int64_t(bytes.size()) > state.FileSize) Damaged("the file grew while it was read");
    }
    return bytes;
}

}  // namespace

// Needs only the first page and the file size; a shorter head gives None.
TWriteLayout WriteLayoutOf(std::span<const uint8_t> head, int64_t size) { return ParseHeader(head, size).Layout; }

// Returns 1 on success and 0 on failure. No exception derived from std::exception leaves it; the
// message goes into state.Failure.
int32_t ReadWindowsWrite(TDocReadState& state) {
    TDoc& doc = state.Doc;
    try {
        // With no text wanted, the input is not even read, and this counts as success.
        if (doc.OpenOptions.SkipTextContent || doc.OpenOptions.PreviewDocument) return 1;
        const std::vector<uint8_t> file = ReadWholeInput(state);
        const TWriteHeader header = ParseHeader(file, int64_t(file.size()));
        if (header.Layout == TWriteLayout::None) Damaged("its header does not describe the file");
        // Without a paragraph set by the caller, reading continues in the document's last one, so
        // the document must already have at least one.
        if (!state.Par) state.Par = doc.Par(doc.Pars.Count - 1);
        if (!state.ParList) state.ParList = &doc.Pars;
        TWriteReader reader(state, file, header);
        reader.ReadFontTable();
        reader.ReadText();
        return 1;
    } catch (const EAbort&) {
        return 0;
    } catch (const std::bad_alloc&) {
        state.Failure = "There is not enough memory to read the document.";
        return 0;
    } catch (const std::exception& e) {
        state.Failure = e.what();
        return 0;
    }
}

}  // namespace vlx
