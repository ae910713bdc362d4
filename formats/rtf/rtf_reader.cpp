// The RTF reader's frame: the group stack, the loop over the bytes of a
// group, text and code pages, character and paragraph formatting, breaks,
// and the dispatch of control words and destinations to the reader's parts.

#include <algorithm>
#include <cstring>

#include "document/document.h"
#include "document/field.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/charsets.h"
#include "formats/rtf/rtf_reader_state.h"
#include "foundation/settings.h"
#include "foundation/system_routines.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "platform/locale/codepages.h"

namespace vlx {

namespace {

// Reads an RTF document into a TDoc by recursive descent over its groups. ReadRtf prepares the
// state and enters the outermost group; ReadGroupLoop then sorts the bytes into nested groups,
// control words, escapes and text runs, and words go to DispatchRtfControlWord with the formats
// they change. The current character format is held in r.Chars and mirrored as codes in the
// paragraph's text, and the two must stay in step. PushRtfState and PopRtfState save and restore
// formatting around a group. The read pointer is shared state, and the loops call More before each
// step so that the buffer is refilled in time.
constexpr int32_t kSymbolCharset = 2;

// The special character a converted character stands for, 0 when none.
uint8_t SpecialCharCode(char16_t ch) {
    switch (ch) {
        case 9: return kCharTab;
        case 11: return kCharLineBreak;
        case 12: return kCharPageBreak;
        case 15: return kCharColumnBreak;
        case 16:
        case 0x2011: return kCharNonBreakingHyphen;
        case 31:
        case 0xAD: return kCharOptionalHyphen;
        case 0xA0: return kCharNonBreakingSpace;
        // With 0, AppendConverted drops the character, because apart from control characters it
        // asks only about ones listed here; ReadHexEscapes and ReadUnicodeChar still keep it as
        // text when it is 32 or more.
        default: return 0;
    }
}

// In these pages a character may take two bytes, so a run must not be cut between a lead byte and
// its trail byte, and a trail byte must not be judged on its own.
bool IsDoubleByteCodePage(uint32_t cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361; }

// The scratch buffers of text conversion, reused by every read.
std::u16string& WideScratch() {
    // The buffer keeps its capacity between calls. There is only one, so a caller clears it first
    // and must be done with its text before anything else that uses it runs.
    static std::u16string s;
    return s;
}
std::string& ByteScratch() {
    static std::string s;
    return s;
}

// Converts bytes with a code page and appends the result to out.
void ConvertBytes(const uint8_t* bytes, int32_t n, uint32_t cp, std::u16string& out) {
    if (n <= 0) return;
    const uint8_t* src = bytes;
    // Plain ASCII needs no conversion under the single-byte pages.
    if (!IsDoubleByteCodePage(cp)) {
        bool ascii = true;
        for (int32_t i = 0; i < n && ascii; ++i) ascii = src[i] < 0x80;
        if (ascii) {
            out.append(src, src + n);
            return;
        }
    }
    if (cp == kMacRomanPage && !IsValidCodePage(cp)) {
        // Without a converter the Macintosh bytes become the Windows bytes
        // of the nearest characters.
        std::string& tmp = ByteScratch();
        tmp.resize(size_t(n));
        MacRomanToAnsi(bytes, reinterpret_cast<uint8_t*>(tmp.data()), n);
        src = reinterpret_cast<const uint8_t*>(tmp.data());
        cp = 1252;
    }
    const size_t at = out.size();
    // One UTF-16 unit per input byte is reserved and the string is then cut to what the conversion
    // returned: four bytes that form two double-byte characters leave two units.
    out.resize(at + size_t(n));
    int got = MultiByteToWideChar(cp, 0, reinterpret_cast<const char*>(src), n,
                                  reinterpret_cast<WCHAR*>(out.data() + at), n);
    // A page the system cannot convert falls back to 1252, so the text is kept with perhaps wrong
    // accents instead of being lost. If that fails too, nothing is appended.
    if (got <= 0 && cp != 1252)
        got = MultiByteToWideChar(1252, 0, reinterpret_cast<const char*>(src), n,
                                  reinterpret_cast<WCHAR*>(out.data() + at), n);
    out.resize(at + size_t(std::max(got, 0)));
}

bool ReadFailedAbort(TRtfReadState& r) {
    // Only a refill marked as failed throws; one that returned false without that mark goes back
    // to More, which then judges by the data left.
    if (r.Read.ReadFailed) throw ERtfReadError("The document could not be read.");
    return false;
}

// Makes at least the next bytes available: refills once the read pointer
// has passed the refill mark. False at the end of the input.
bool More(TRtfReadState& r) {
    TDocReadState& s = r.Read;
    // Refilling as soon as the pointer passes the mark, and not at the end of the data, keeps
    // bytes ahead of it for callers that look at p[1] or scan a whole control word.
    if (s.ReadPtr > s.RefillMark && !s.EndOfInput) {
        if (!FillReadBuffer(s)) ReadFailedAbort(r);
    }
    return s.ReadPtr < s.DataEnd;
}

// Paragraph measures are 16 bits wide: 40000 becomes 32767 here, where a plain cast would wrap it
// to -25536.
int16_t Clamp16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// Compares addresses, not contents: a style's format that happens to equal the body's is still not
// the body, and gets no codes in the paragraph text.
bool IsBody(const TRtfReadState& r, const TCharFormat& chars) { return &chars == &r.Chars; }

// Skips the characters that stand for a \u character: \'hh and bytes of 32
// and more count one each, control words are stepped over, groups skipped.
void SkipUnicodeFallback(TRtfReadState& r, int32_t count) {
    while (count > 0 && More(r)) {
        uint8_t*& p = r.P();
        const uint8_t c = *p;
        if (c == '{') {
            // A skipped group does not lower the count, so the search for fallback characters goes
            // on behind it.
            SkipRtfGroup(r);
        } else if (c == '}') {
            // The brace is left unread: the group's own loop must see it to restore the state,
            // even when fewer fallback characters were found than announced.
            return;
        } else if (c == '\\') {
            if (p[1] == '\'') {
                p += std::min<int64_t>(4, r.Read.DataEnd - p);
                --count;
            } else if (kRtfLetters[p[1]]) {
                // The word is only measured, neither looked up nor carried out, so formatting
                // among the fallback characters has no effect.
                const TRtfToken t = ScanControlWord(p + 1);
                p += 1 + t.Length;
            } else {
                p += std::min<int64_t>(2, r.Read.DataEnd - p);
                --count;
            }
        } else if (c < 32) {
            // Line ends and other control bytes are not fallback characters and do not count.
            ++p;
        } else {
            ++p;
            --count;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- state

TRtfReadState::TRtfReadState(TDocReadState& state) : Read(state), Doc(state.Doc) {}

TRtfReadState::~TRtfReadState() = default;

TRtfHeaderScope::TRtfHeaderScope(TRtfReadState& r)
    : R(r),
      SavedInHeaderTable(r.InHeaderTable),
      SavedPar(r.Read.Par),
      SavedParList(r.Read.ParList),
      SavedTable(std::move(r.TableState)) {
    // The member initialisers have moved the old table state away, so a new one is needed before
    // anything in the header table is read. Paragraph output goes to a scratch list for as long as
    // the scope lives.
    R.TableState = NewRtfTableState(R);
    TPar* scratch = Scratch.Add(R.Doc.NewPar());
    // The scratch paragraph starts with the real paragraph's format and the destructor copies it
    // back, so paragraph formatting read inside the scope is carried over while text is not. A
    // current paragraph must therefore exist when the scope begins.
    scratch->Format = SavedPar->Format;
    R.Read.Par = scratch;
    R.Read.ParList = &Scratch;
    R.InHeaderTable = true;
}

TRtfHeaderScope::~TRtfHeaderScope() {
    // The format has to be taken from the scratch paragraph before R.Read.Par is switched back.
    SavedPar->Format = R.Read.Par->Format;
    R.Read.Par = SavedPar;
    R.Read.ParList = SavedParList;
    R.TableState = std::move(SavedTable);
    R.InHeaderTable = SavedInHeaderTable;
}

TRtfNesting::TRtfNesting(TRtfReadState& r) : R(r) {
    if (++R.NestDepth > kMaxRtfGroupDepth) {
        // The destructor of an object whose constructor throws does not run, so the count is taken
        // back here. The limit bounds the recursion of the reader; a destination reached through
        // ReadRtfGroup counts twice, once there and once in ReadRtfDestination.
        --R.NestDepth;
        throw ERtfReadError("The document's groups are nested too deeply.");
    }
}

TRtfWordPart RtfWordPart(TRtfWord word) {
    using W = TRtfWord;
    // The table is built on the first call and shared afterwards, so each later lookup is one
    // array access. A word that is to reach one of the parts must stand in that part's list below.
    static const auto table = [] {
        std::array<TRtfWordPart, kRtfWordCount> t{};
        const W document[] = {
                W::Version,      W::Nofpages,
                W::Nofwords,     W::Nofchars,
                W::Nofcharsws,   W::Deftab,
                W::Widowctrl,    W::Hyphauto,
                W::Hyphcaps,     W::Hyphconsec,
                W::Hyphhotz,     W::Viewscale,
                W::Viewzk,       W::Deflangcoding,
                W::Dskparnr,     W::Dskcharnr,
                W::Vezarebank,   W::Wrttarg,
                W::Wrttargrelto, W::Wrttargtype,
                W::Tblseltype,   W::Shpsel,
                W::Paperw,       W::Pgwsxn,
                W::Paperh,       W::Pghsxn,
                W::Landscape,    W::Lndscpsxn,
                W::Margl,        W::Marglsxn,
                W::Margr,        W::Margrsxn,
                W::Margt,        W::Margtsxn,
                W::Margb,        W::Margbsxn,
                W::Headery,      W::Footery,
                W::Margmirror,   W::Facingp,
                W::Titlepg,      W::Cols,
                W::Colsx,        W::Colno,
                W::Colw,         W::Colsr,
                W::Linebetcol,   W::Linemod,
                W::Linex,        W::Linestarts,
                W::Linerestart,  W::Linecont,
                W::Lineppage,    W::Pgnstarts,
                W::Pgnrestart,   W::Pgncont,
                W::Pgndec,       W::Pgnlcltr,
                W::Pgnucltr,     W::Pgnlcrm,
                W::Pgnucrm,      W::Sbknone,
                W::Sbkpage,      W::Sbkeven,
                W::Sbkodd,       W::Sectfullsaved,
                W::Endnhere,     W::Sectd,
                W::Ftnalt,       W::Ftnbj,
                W::Sftnbj,       W::Ftntj,
                W::Sftntj,       W::Ftnnar,
                W::Ftnnruc,      W::Ftnnrlc,
                W::Ftnnauc,      W::Ftnnalc,
                W::Ftnnchi,      W::Sftnnar,
                W::Sftnnruc,     W::Sftnnrlc,
                W::Sftnnauc,     W::Sftnnalc,
                W::Sftnnchi,     W::Ftnrstcont,
                W::Ftnrestart,   W::Ftnrstpg,
                W::Sftnrstcont,  W::Sftnrestart,
                W::Sftnrstpg,    W::Ftnstart,
                W::Sftnstart,    W::Aendnotes,
                W::Aenddoc,      W::Aftnnar,
                W::Aftnnruc,     W::Aftnnrlc,
                W::Aftnnauc,     W::Aftnnalc,
                W::Aftnnchi,     W::Saftnnar,
                W::Saftnnruc,    W::Saftnnrlc,
                W::Saftnnauc,    W::Saftnnalc,
                W::Saftnnchi,    W::Aftnrstcont,
                W::Aftnrestart,  W::Saftnrstcont,
                W::Saftnrestart, W::Aftnstart,
                W::Saftnstart,   W::Yr,
                W::Mo,           W::Dy,
                W::Hr,           W::Min,
                W::Sec,          W::Chftnsep,
                W::Chftnsepc,
        };
        const W table[] = {
                W::Brdrl,          W::Brdrt,      W::Brdrr,        W::Brdrb,      W::Brdrbtw,    W::Clbrdrl,
                W::Clbrdrt,        W::Clbrdrr,    W::Clbrdrb,      W::Trbrdrl,    W::Trbrdrt,    W::Trbrdrr,
                W::Trbrdrb,        W::Trbrdrh,    W::Trbrdrv,      W::Brdrs,      W::Brdrth,     W::Brdrdb,
                W::Brdrhair,       W::Brdrdot,    W::Brdrdash,     W::Brdrdashd,  W::Brdrdashdd, W::Brdrtriple,
                W::Brdrtnthsg,     W::Brdrthtnsg, W::Brdrtnthtnsg, W::Brdrtnthmg, W::Brdrthtnmg, W::Brdrtnthtnmg,
                W::Brdrtnthlg,     W::Brdrthtnlg, W::Brdrtnthtnlg, W::Brdrwavy,   W::Brdrwavydb, W::Brdrdashsm,
                W::Brdrdashdotstr, W::Brdremboss, W::Brdrengrave,  W::Brdroutset, W::Brdrinset,  W::Brdrnone,
                W::Brdrw,          W::Brdrcf,     W::Brsp,         W::Shading,    W::Cfpat,      W::Cbpat,
                W::Clcbpat,        W::Clcfpat,    W::Clshdng,      W::Trcbpat,    W::Trcfpat,    W::Trshdng,
                W::Clpadl,         W::Clpadt,     W::Clpadr,       W::Clpadb,     W::Clpadfl,    W::Clpadft,
                W::Clpadfr,        W::Clpadfb,    W::Clvertalt,    W::Clvertalc,  W::Clvertalb,  W::Clvmgf,
                W::Clvmrg,         W::Clrltvwdth, W::Cellx,        W::Trowd,      W::Trql,       W::Trqc,
                W::Trqr,           W::Trleft,     W::Trrh,         W::Trgaph,     W::Trpaddl,    W::Trpaddt,
                W::Trpaddr,        W::Trpaddb,    W::Trpaddfl,     W::Trpaddft,   W::Trpaddfr,   W::Trpaddfb,
                W::Trftswidth,     W::Trwwidth,   W::Trhdr,        W::Trkeep,     W::Cell,       W::Row,
        };
        const W object[] = {
                W::Picw,     W::Pich,      W::Picwgoal,  W::Pichgoal, W::Picscalex,  W::Picscaley,   W::Zoomtofitpage,
                W::Emfblip,  W::Wmetafile, W::Jpegblip,  W::Pngblip,  W::Bin,        W::Shpleft,     W::Shptop,
                W::Shpright, W::Shpbottom, W::Shpleftpg, W::Shptoppg, W::Shprightpg, W::Shpbottompg, W::Shpwr,
                W::Shpwrk,   W::Shpz,      W::Shpfhdr,   W::Bxe,      W::Ixe,        W::Yxe,
        };
        // The lists are applied in this order, so a word entered in two of them would go to the
        // later one.
        for (const W w : document) t[size_t(w)] = TRtfWordPart::Document;
        for (const W w : table) t[size_t(w)] = TRtfWordPart::Table;
        for (const W w : object) t[size_t(w)] = TRtfWordPart::Object;
        return t;
    }();
    // None is answered before the table is indexed with it.
    return word == TRtfWord::None ? TRtfWordPart::Core : table[size_t(word)];
}

// ---------------------------------------------------------------- text

uint32_t RtfDocumentCodePage(const TRtfReadState& r) {
    const auto cp = uint32_t(r.AnsiCodePage);
    // The Macintosh flag is applied at each call and not stored in AnsiCodePage, so \mac and
    // \ansicpg may come in either order.
    return (r.Flags & kRtfMacText) ? MacCodePage(cp) : cp;
}

uint32_t RtfCurrentCodePage(const TRtfReadState& r) {
    // Destination text, such as a name read as a string, does not depend on the font that happens
    // to be current.
    if (r.Flags & kRtfDestinationText) return RtfDocumentCodePage(r);
    const int32_t charset = r.Charset;
    // A symbol font has no code page of its own; its bytes are widened through 1252, and the text
    // functions then adjust the characters.
    if (charset == kSymbolCharset) return 1252;
    // A font without a character set of its own (none given, or the default
    // set) takes the document's code page.
    if (charset == INT32_MIN || charset == 1) return RtfDocumentCodePage(r);
    uint32_t cp = CharsetCodePage(charset);
    // A character set without a known page takes the system's page.
    if (cp == 0) cp = GetACP();
    // Older single-byte pages are replaced by 1252: 437 becomes 1252, while 874, the double-byte
    // pages and those from 1250 up are kept.
    if (cp < 1250 && cp != 874 && !IsDoubleByteCodePage(cp)) cp = 1252;
    return (r.Flags & kRtfMacText) ? MacCodePage(cp) : cp;
}

bool RtfParHasText(const TRtfReadState& r) { return r.Read.Par && r.Read.Par->Length > 0; }

void RtfAppendChar(TRtfReadState& r, char16_t ch) { AppendChar(r.Read, ch); }

void RtfAppendSpecial(TRtfReadState& r, uint8_t kind) { AppendSpecialChar(r.Read, kind); }

namespace {

// Appends converted characters, turning those that stand for special
// characters into them.
void AppendConverted(TRtfReadState& r, std::u16string_view text) {
    // Ordinary characters are gathered and appended as one piece whenever a special one interrupts
    // them: "a", 9, "b" gives the text "a", a tab and the text "b".
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        // This test must let through every character that SpecialCharCode knows from 32 up, as one
        // missing here would stay plain text.
        if (ch >= 32 && ch != 0xA0 && ch != 0xAD && ch != 0x2011) continue;
        AppendChars(r.Read, text.substr(start, i - start));
        start = i + 1;
        // Control characters without a special meaning yield 0 and are dropped, since start has
        // already moved past them.
        if (const uint8_t kind = SpecialCharCode(ch)) RtfAppendSpecial(r, kind);
    }
    AppendChars(r.Read, text.substr(start));
}

// Appends the characters of a run of escaped plain-text bytes: they stay
// text, except a no-break space (a Macintosh or double-byte page gives it
// for bytes other than 160), which is the special character as everywhere.
void AppendEscapedRun(TRtfReadState& r, std::u16string_view text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != 0xA0) continue;
        AppendChars(r.Read, text.substr(start, i - start));
        start = i + 1;
        RtfAppendSpecial(r, kCharNonBreakingSpace);
    }
    AppendChars(r.Read, text.substr(start));
}

// A run of plain-text bytes at the read pointer.
void ReadTextRun(TRtfReadState& r) {
    uint8_t*& p = r.P();
    const uint8_t* start = p;
    // The scan tests no bound, so it depends on a byte that is no plain-text byte standing behind
    // the data.
    const uint8_t* q = p;
    while (kRtfPlainTextBytes[*q]) ++q;
    const uint32_t cp = RtfCurrentCodePage(r);
    // The run may have stopped in the middle of a double-byte character, and converting it so
    // would damage that character and the next.
    if (IsDoubleByteCodePage(cp) && q > start && q < r.Read.DataEnd && *q >= 0x80) {
        // A lead byte whose trail byte is no plain-text byte (160).
        const uint8_t* lead = q - 1;
        if (IsDBCSLeadByteEx(cp, *lead)) {
            // Count back: the byte before q is a lead byte only when an odd
            // run of lead bytes ends there.
            int32_t leads = 0;
            // Trail bytes may lie in the lead range too, so only the parity tells. With two
            // lead-range bytes before q they form a pair and the byte at q stands alone; with one
            // or three, the last is unpaired and the byte at q is its trail byte.
            for (const uint8_t* b = lead; b >= start && IsDBCSLeadByteEx(cp, *b); --b) ++leads;
            if (leads % 2 == 1) ++q;
        }
    }
    // The pointer moves before the skip test, because hidden text must be consumed as well or the
    // group loop would meet it again.
    p = const_cast<uint8_t*>(q);
    if (r.Skipping()) return;
    std::u16string& w = WideScratch();
    w.clear();
    ConvertBytes(start, int32_t(q - start), cp, w);
    // Moves private-use characters down to the byte range. The sum wraps at 16 bits, so 0xF041
    // becomes 0x0041.
    if (r.Charset == kSymbolCharset)
        for (char16_t& c : w)
            if (c > 0xF01F) c = char16_t(c + 0x1000);
    AppendConverted(r, w);
}

// Byte 160 of body text: the non-breaking space of the Windows pages; the
// Macintosh pages have another character there (the dagger), kept as text.
void ReadByte160(TRtfReadState& r) {
    const uint32_t cp = RtfCurrentCodePage(r);
    if (!IsDoubleByteCodePage(cp)) {
        static constexpr uint8_t kByte = 160;
        std::u16string& w = WideScratch();
        w.clear();
        ConvertBytes(&kByte, 1, cp, w);
        // An empty result, a control character, the replacement character or a no-break space
        // falls through to the special character below.
        if (w.size() == 1 && w[0] >= 32 && w[0] != 0xA0 && w[0] != 0xFFFD) {
            RtfAppendChar(r, w[0]);
            return;
        }
    }
    RtfAppendSpecial(r, kCharNonBreakingSpace);
}

// A run of \'hh escapes at the read pointer (body text).
void ReadHexEscapes(TRtfReadState& r) {
    uint8_t*& p = r.P();
    uint8_t* at = p;
    // The escapes are decoded in place: afterwards the first n bytes at "at" hold the values,
    // written over the escape text. The source text can therefore not be read a second time.
    const int32_t n = DecodeHexEscapes(at, r.Read.DataEnd - at);
    if (n == 0) {
        // Not two hex digits: the escape and the hex digits among the next
        // two bytes are dropped.
        p += 2;
        // For "\'4x" the escape and the "4" go, and the "x" is then read as text.
        for (int32_t i = 0; i < 2 && p < r.Read.DataEnd && kRtfHexDigits[*p] < 16; ++i) ++p;
        return;
    }
    // Each escape took four bytes, so three of them move the pointer by 12.
    p = at + 4 * n;
    if (r.Skipping()) return;
    const uint32_t cp = RtfCurrentCodePage(r);
    const bool dbcs = IsDoubleByteCodePage(cp);
    std::u16string& w = WideScratch();
    int32_t i = 0;
    while (i < n) {
        int32_t j = i;
        while (j < n) {
            // A lead byte takes the next byte with it whatever that is, as a trail byte need not
            // be a plain-text byte. A lead byte at the very end has no partner and is judged like
            // a single byte.
            if (dbcs && IsDBCSLeadByteEx(cp, at[j]) && j + 1 < n) {
                j += 2;
                continue;
            }
            if (!kRtfPlainTextBytes[at[j]]) break;
            ++j;
        }
        // Neighbouring bytes are converted together, because a double-byte character can be
        // written as two escapes and must reach the converter whole.
        if (j > i) {
            w.clear();
            ConvertBytes(at + i, j - i, cp, w);
            if (r.Charset == kSymbolCharset)
                for (char16_t& c : w)
                    if (c > 0xF01F) c = char16_t(c + 0x1000);
            AppendEscapedRun(r, w);
            i = j;
            continue;
        }
        // One byte that is no plain-text byte, converted alone.
        w.clear();
        ConvertBytes(at + i, 1, cp, w);
        // Moved on before the tests below, so that a byte that converts to nothing cannot hold up
        // the loop.
        ++i;
        if (w.empty()) continue;
        char16_t ch = w[0];
        if (r.Charset == kSymbolCharset && ch > 0xF01F) ch = char16_t(ch + 0x1000);
        // The special characters are tried first, since a tab or line break is below 32 and would
        // otherwise be lost with the other control characters.
        if (const uint8_t kind = SpecialCharCode(ch))
            RtfAppendSpecial(r, kind);
        else if (ch >= 32)
            RtfAppendChar(r, ch);
    }
}

// \u N with its fallback characters.
void ReadUnicodeChar(TRtfReadState& r) {
    const int32_t value = r.Param();
    const int32_t skip = r.UnicodeSkip;
    // While text is skipped the fallback characters may stay: they are dropped as ordinary hidden
    // text.
    if (r.Skipping()) return;
    SkipUnicodeFallback(r, skip);
    char16_t ch = char16_t(uint32_t(value) & 0xFFFF);
    if (const uint8_t kind = SpecialCharCode(ch)) {
        RtfAppendSpecial(r, kind);
        return;
    }
    if (ch < 32) return;
    // In a symbol font 0xF0B7 becomes 0x00B7, the code that the same character has when it is
    // written as a byte.
    if (r.Charset == kSymbolCharset && ch > 0xF000) ch = char16_t(ch - 0xF000);
    RtfAppendChar(r, ch);
}

}  // namespace

// ---------------------------------------------------------------- formatting

int32_t RtfColour(const TRtfReadState& r, int32_t index) {
    // Any index outside the table, also a negative one, means the automatic colour, so a file
    // without a colour table needs no special care.
    if (index < 0 || size_t(index) >= r.Colours.size()) return kAutoColor;
    return r.Colours[size_t(index)];
}

const TDocFontInfo& RtfFontEntry(const TRtfReadState& r, int32_t number) {
    // The binary search needs r.Fonts sorted by number. An unknown number gives the default font
    // entry, so callers always get a usable one.
    auto it = std::lower_bound(r.Fonts.begin(), r.Fonts.end(), number,
                               [](const TDocFontInfo& f, int32_t n) { return f.Number < n; });
    if (it != r.Fonts.end() && it->Number == number) return *it;
    return r.DefaultFont;
}

namespace {

// For these attributes SetAttr drops a setting that changes nothing, whereas other attributes get
// a code even when the value is repeated.
bool IsToggleAttr(int32_t attr) {
    switch (attr) {
        case kCharBold:
        case kCharItalic:
        case kCharStrike:
        case kCharDoubleStrike:
        case kCharSmallCaps:
        case kCharAllCaps:
        case kCharShadow:
        case kCharOutline:
        case kCharEmboss:
        case kCharEngrave: return true;
        default: return false;
    }
}

// The table-of-contents rule: inside a table of contents, a value that the
// "Hyperlink" character style itself gives is not applied.
bool TocRuleHolds(const TRtfReadState& r, int32_t attr, int32_t value) {
    if (!(r.Flags & kRtfTocResult) || r.HyperlinkStyle < 0) return false;
    const TStyle* style = r.Read.CharStyles.Style(r.HyperlinkStyle);
    // HyperlinkStyle is an index into the styles, but r.Chars holds the number used in the file;
    // CharStyleNumbers translates one into the other, and its size is checked before it is
    // indexed.
    if (!style || size_t(r.HyperlinkStyle) >= r.CharStyleNumbers.size() ||
        r.Chars[kCharStyle] != r.CharStyleNumbers[size_t(r.HyperlinkStyle)])
        return false;
    return style->CharFormat[attr] == value;
}

}  // namespace

void RtfSetCharAttr(TRtfReadState& r, int32_t attr, int32_t value) {
    // Tested before r.Chars is touched, so a value held back leaves neither the state nor the text
    // changed.
    if (TocRuleHolds(r, attr, value)) return;
    r.Chars[attr] = value;
    // The code goes into the paragraph at the place reached so far and affects the text that
    // follows. Without a paragraph only the state changes.
    if (r.Read.Par) r.Read.Par->AppendCode(uint8_t(attr), value);
}

namespace {

// Sets a character attribute on the target formats: the body (with its code
// appended) or a style's or level's format.
void SetAttr(TRtfReadState& r, TCharFormat& chars, int32_t attr, int32_t value) {
    if (IsBody(r, chars)) {
        if (IsToggleAttr(attr) && chars[attr] == value) return;
        RtfSetCharAttr(r, attr, value);
    } else {
        chars[attr] = value;
    }
}

void ApplyPlain(TRtfReadState& r, TCharFormat& chars) {
    const TCharFormat& def = r.Read.DefaultCharFormat;
    if (IsBody(r, chars)) {
        auto set = [&](int32_t attr, int32_t value) {
            // Only real differences produce codes. The font and the language come from the
            // document's defaults and not from the default character format, so they are set apart
            // from the numbered loop.
            if (chars[attr] != value) RtfSetCharAttr(r, attr, value);
        };
        set(kCharFont, r.DefaultFont.Font);
        for (int32_t a = 1; a <= 21; ++a) set(a, def[a]);
        set(kCharLanguage, r.DefaultLanguage);
        // The character set must follow the font back to the default, or the next bytes would be
        // converted with the code page of the previous font.
        r.Charset = r.DefaultFont.Charset;
        r.CharShading = 0;
        r.CharPatternColour = kAutoColor;
    } else {
        chars = def;
        chars[kCharFont] = r.DefaultFont.Font;
        chars[kCharLanguage] = r.DefaultLanguage;
    }
}

void ApplyPard(TRtfReadState& r, TParFormat& par, bool body) {
    // A \pard in the middle of a paragraph must not cancel the page break that the paragraph
    // already has. With no text yet, the break is reset like everything else.
    const bool keepBreak = body && RtfParHasText(r) && par.PageBreakBefore;
    const int16_t style = par.Style;
    SetDefaultParFormat(par);
    // A style's format keeps its own style index through the reset; in the body the paragraph
    // falls back to the default style.
    if (!body) par.Style = style;
    if (keepBreak) par.PageBreakBefore = 1;
    par.WidowControl = r.DefaultWidowControl ? 1 : 0;
    // Tab stops, borders, shading and drop-cap words are gathered outside the format until they
    // are used, so a reset of the format alone would let them leak into the next paragraph. They
    // belong to the body and are not touched for a style.
    if (body) {
        r.ListContinues = false;
        r.Read.PendingTabs.Clear();
        InitBorderSet(r.Read.PendingBorders);
        r.Flags &= ~kRtfBorderPending;
        r.Shading = 0;
        r.PatternColour = kAutoColor;
        r.DropCap = TRtfDropCap{};
    }
}

int32_t UnderlineKind(TRtfWord word, const TRtfReadState& r) {
    using W = TRtfWord;
    switch (word) {
        case W::Ulnone: return 0;
        case W::Ul: return r.HasParam() && r.Param() == 0 ? 0 : 1;
        case W::Ulw: return 2;
        case W::Uldb: return 3;
        case W::Uld: return 4;
        case W::Ulth: return 6;
        case W::Uldash: return 7;
        case W::Uldashd: return 9;
        case W::Uldashdd: return 10;
        case W::Ulwave: return 11;
        case W::Ulthd: return 20;
        case W::Ulthdash: return 23;
        case W::Ulthdashd: return 25;
        case W::Ulthdashdd: return 26;
        case W::Ulhwave: return 27;
        case W::Ulldash: return 39;
        case W::Ululdbwave: return 43;
        case W::Ulthldash: return 55;
        // The dispatcher calls this for exactly the words above. A word added to its list must be
        // added here too, or -1 would be stored as the underline.
        default: return -1;
    }
}

// \page and \column: breaks, or line breaks where the content cannot hold them.
void AppendBreak(TRtfReadState& r, uint8_t kind) {
    if (r.Skipping() || (r.Flags & kRtfFieldInstruction)) return;
    const TDoc& doc = r.Doc;
    const bool inCell = r.Read.Par && r.Read.Par->Format.InTable;
    if (doc.OpenOptions.NoStories || doc.OpenOptions.NoSections || inCell) kind = kCharLineBreak;
    RtfAppendSpecial(r, kind);
}

// Begins a new paragraph after the current one (the caller appends any
// paragraph mark): the pending tab stops and borders go to the current one,
// the new one takes its format and opens with the character formatting in
// force.
void StartNextParagraph(TRtfReadState& r) {
    TPar* prev = r.Read.Par;
    // A paragraph with an older-numbering label but no numbering of its own
    // continues the list of the paragraph before, past continuation
    // paragraphs.
    if (r.NumberTextSeen && prev->Format.List == 0 && r.Read.ParList->Count >= 2) {
        // Count - 1 is the paragraph just ended, so the search begins one before it. With a list
        // paragraph, a continuation paragraph and the current one, k starts at 1, steps over the
        // continuation to 0, and the current paragraph takes the list of the first.
        int32_t k = r.Read.ParList->Count - 2;
        for (auto c = r.Read.ContinuedListPars.rbegin();
             k > 0 && c != r.Read.ContinuedListPars.rend() && *c == r.Read.ParList->Item(k); ++c)
            --k;
        const TPar* before = r.Read.ParList->Item(k);
        if (before->Format.List != 0 && before->Format.List != kUndefined32) {
            prev->Format.List = before->Format.List;
            prev->Format.ListLevel = before->Format.ListLevel;
        }
    }
    r.NumberTextSeen = false;
    // Recorded in reading order, which the backward walk above relies on.
    if (r.ListContinues && prev->Format.List == 0) r.Read.ContinuedListPars.push_back(prev);
    // Has to come before the new paragraph copies this format, so that the tab stops and borders
    // just read are inherited as well.
    RtfInternPending(r, prev->Format);
    // The finished text keeps only the room it fills: most paragraphs are
    // never edited.
    prev->CompactText();
    TPar* par = r.Read.ParList->Add(r.Doc.NewPar());
    par->Format = prev->Format;
    r.Read.Par = par;
    // A new paragraph begins at the default format, so each attribute that differs from it needs a
    // code at the start; without them the formatting would stop at the paragraph's end.
    for (int32_t a = kCharAttrCount - 1; a >= 0; --a)
        if (r.Chars[a] != r.Read.DefaultCharFormat[a]) par->AppendCode(uint8_t(a), r.Chars[a]);
}

void ReadSectionBreak(TRtfReadState& r) {
    if (r.Flags & kRtfFieldInstruction) return;
    const TDoc& doc = r.Doc;
    // Inside tables, notes, headers, footers and header tables, or when sections are not wanted,
    // no section is made and only a new paragraph begins.
    if (doc.OpenOptions.NoStories || doc.OpenOptions.NoSections || (r.Read.Par && r.Read.Par->Format.InTable) ||
        (r.Flags & (kRtfInNote | kRtfInHeaderFooter)) || r.InHeaderTable) {
        RtfNewParagraph(r);
        return;
    }
    // The section being read is the document's last: sections are only
    // ever added at the end.
    TSection* ending = r.Doc.LastSection();
    r.Read.Par->AppendCode(kEscSectionBreak, int32_t(ending->Handle));
    TSection* next = r.Doc.NewSection(r.Doc.Sections.Count);
    // The next section starts as a copy of the one that ends, so section properties stay in force
    // until the file changes them.
    next->AssignFormat(*ending);
    // A new paragraph without a paragraph mark: the section break ends it.
    r.Flags &= ~kRtfDropCapContinues;
    StartNextParagraph(r);
}

// At a paragraph mark: a paragraph read under drop-cap words (in the text
// or in the margin) that holds text, in the main text outside a table,
// becomes the drop cap's letters: a drop-cap field encloses its text and
// the paragraph goes on with the next one's text.
bool ReadDropCap(TRtfReadState& r) {
    TPar* par = r.Read.Par;
    const TDoc& doc = r.Doc;
    const TRtfDropCap& cap = r.DropCap;
    // Any failed condition returns false with nothing changed, and ReadParagraphMark then ends the
    // paragraph in the usual way.
    if ((cap.Kind != 1 && cap.Kind != 2) || !par || par->Length <= 0 || par->Format.InTable ||
        (r.Flags & (kRtfInNote | kRtfInHeaderFooter | kRtfStyleSheet)) || r.InHeaderTable ||
        doc.OpenOptions.NoStories || doc.OpenOptions.NoSections)
        return false;
    auto field = CreateFieldOfClass(kFieldDropCap);
    auto* data = new TDropCapData;
    data->Kind = uint8_t(cap.Kind);
    // The file's numbers are held to what the fields can store: a line count of 0 becomes 1 and
    // one of 50 becomes 10.
    data->Lines = uint8_t(std::clamp(cap.Lines, 1, 10));
    data->Distance = int16_t(std::clamp(cap.Distance, 0, int32_t(INT16_MAX)));
    // Only a negative line spacing without the multiple rule is taken over as the height of the
    // letters.
    if (par->Format.LineRule == 0 && par->Format.LineSpacing < 0) data->Height = par->Format.LineSpacing;
    field->Object = data;
    TField* f = r.Doc.AdoptField(std::move(field));
    // The start marker goes behind the escapes in front of the first
    // letter, so that the letters' format stands where an edit puts it.
    const TMemory& t = *par->Text;
    int32_t at = 0;
    // Walks over whole escapes and stops at the first text unit or at an escape that takes a
    // position itself. Two formatting codes in front of a letter put the marker at 2 *
    // kEscapeSize.
    while (at + kEscapeSize <= t.Size && ReadUnit(t.Data + at) == 0 && !IsPositionCode(EscapeCode(t.Data + at)))
        at += kEscapeSize;
    TMemory start;
    AppendCodeEscape(start, kEscFieldStart, int32_t(f->Handle));
    par->Text->Insert(start.Data, at, start.Size);
    par->AppendCode(kEscFieldEnd, int32_t(f->Handle));
    par->Flags |= kParHasDropCap;
    // Tells the next RtfNewParagraph to stay in this paragraph, so that the following text joins
    // the enclosed letters.
    r.Flags |= kRtfDropCapContinues;
    return true;
}

void ReadParagraphMark(TRtfReadState& r) {
    if (r.Skipping() || (r.Flags & kRtfFieldInstruction)) return;
    if (ReadDropCap(r)) {
        // The words of the drop cap's paragraph end with it.
        r.DropCap = TRtfDropCap{};
        // Starts no paragraph here: it only takes back the flag that ReadDropCap has set. No
        // paragraph mark is appended either.
        RtfNewParagraph(r);
        return;
    }
    // The mark belongs to the paragraph that ends, so it must be appended before the current
    // paragraph changes.
    RtfAppendSpecial(r, kCharParEnd);
    RtfNewParagraph(r);
}

}  // namespace

void RtfInternPending(TRtfReadState& r, TParFormat& par) {
    TDocReadState& s = r.Read;
    // The gathered stops become the index of a shared table, and the list is emptied so the next
    // paragraph does not receive them again. With none gathered, the paragraph keeps the table it
    // has; borders work the same way under their flag.
    if (s.PendingTabs.Count > 0) {
        SortTabStops(s.PendingTabs);
        par.TabTable = int16_t(TabManager().FindOrAddTable(s.PendingTabs));
        s.PendingTabs.Clear();
    }
    if (r.Flags & kRtfBorderPending) {
        par.Borders = int16_t(InternBorderSet(s.PendingBorders));
        InitBorderSet(s.PendingBorders);
        r.Flags &= ~kRtfBorderPending;
    }
}

void RtfNewParagraph(TRtfReadState& r) {
    if (r.Flags & kRtfDropCapContinues) {
        r.Flags &= ~kRtfDropCapContinues;
        return;
    }
    StartNextParagraph(r);
}

void PushRtfState(TRtfReadState& r) {
    TPar* par = r.Read.Par;
    // Pending tab stops and borders were read outside the group, so they are put into the format
    // before it is saved. Otherwise the closing brace would bring back a format without them.
    RtfInternPending(r, par->Format);
    // The entries stay allocated after a pop and are used again; GroupDepth, and not the vector's
    // size, is the number of open groups.
    if (r.GroupDepth >= int32_t(r.Groups.size())) r.Groups.emplace_back();
    TRtfGroupEntry& e = r.Groups[size_t(r.GroupDepth++)];
    e.Chars = r.Chars;
    e.Charset = r.Charset;
    e.ParFormat = par->Format;
    e.UnicodeSkip = r.UnicodeSkip;
    e.SkipText = r.Skipping();
}

void PopRtfState(TRtfReadState& r) {
    // A closing brace without a saved state changes nothing.
    if (r.GroupDepth <= 0) return;
    const TRtfGroupEntry& e = r.Groups[size_t(--r.GroupDepth)];
    // Only attributes changed inside the group need a code to take them back. They are written
    // directly and not through RtfSetCharAttr, so the table-of-contents rule cannot stop a
    // restoration.
    for (int32_t a = kCharAttrCount - 1; a >= 0; --a)
        if (e.Chars[a] != r.Chars[a]) {
            r.Chars[a] = e.Chars[a];
            r.Read.Par->AppendCode(uint8_t(a), e.Chars[a]);
        }
    r.Charset = e.Charset;
    // Goes to the paragraph that is current now, which need not be the one in which the group
    // began.
    r.Read.Par->Format = e.ParFormat;
    r.UnicodeSkip = e.UnicodeSkip;
    if (e.SkipText)
        r.Flags |= kRtfSkipText;
    else
        r.Flags &= ~kRtfSkipText;
}

// ---------------------------------------------------------------- dispatch

void DispatchRtfControlWord(TRtfReadState& r, TCharFormat& chars, TParFormat& par) {
    using W = TRtfWord;
    // The targets are the body's formats or those of a style or list level. The first switch
    // handles the words that can apply to either and the text words; the rest are offered to the
    // tab words and then to the part that RtfWordPart names. Unknown words end here without
    // effect.
    const W word = r.Word;
    const bool body = IsBody(r, chars);
    if (word == W::None) return;
    switch (r.Word) {
        // ---- character formatting ----
        case W::B: SetAttr(r, chars, kCharBold, r.Toggle()); return;
        case W::I: SetAttr(r, chars, kCharItalic, r.Toggle()); return;
        case W::Strike: SetAttr(r, chars, kCharStrike, r.Toggle()); return;
        case W::Striked: SetAttr(r, chars, kCharDoubleStrike, r.Toggle() != 0 ? 1 : 0); return;
        case W::Scaps: SetAttr(r, chars, kCharSmallCaps, r.Toggle()); return;
        case W::Caps: SetAttr(r, chars, kCharAllCaps, r.Toggle()); return;
        case W::Shad: SetAttr(r, chars, kCharShadow, r.Toggle()); return;
        case W::Outl: SetAttr(r, chars, kCharOutline, r.Toggle()); return;
        case W::Embo: SetAttr(r, chars, kCharEmboss, r.Toggle()); return;
        case W::Impr: SetAttr(r, chars, kCharEngrave, r.Toggle()); return;
        case W::Ul:
        case W::Ulnone:
        case W::Ulw:
        case W::Uldb:
        case W::Uld:
        case W::Ulth:
        case W::Uldash:
        case W::Uldashd:
        case W::Uldashdd:
        case W::Ulwave:
        case W::Ulthd:
        case W::Ulthdash:
        case W::Ulthdashd:
        case W::Ulthdashdd:
        case W::Ulhwave:
        case W::Ulldash:
        case W::Ululdbwave:
        case W::Ulthldash: SetAttr(r, chars, kCharUnderline, UnderlineKind(word, r)); return;
        case W::Ulc: SetAttr(r, chars, kCharUnderlineColor, RtfColour(r, r.Param())); return;
        case W::Cs:
            // "Default Paragraph Font" is the absence of a character style.
            SetAttr(r, chars, kCharStyle, r.NoCharStyleNumber == r.Param() ? -1 : r.Param());
            return;
        case W::Cf: SetAttr(r, chars, kCharColor, RtfColour(r, r.Param())); return;
        case W::Highlight: SetAttr(r, chars, kCharHighlight, RtfColour(r, r.Param())); return;
        case W::Chshdng: r.CharShading = r.Param(); return;
        case W::Chcfpat: r.CharPatternColour = RtfColour(r, r.Param()); return;
        case W::Chcbpat:
            // The background colour serves as a highlight only while no shading and no pattern
            // colour has been read, so those words count only when they stand before \chcbpat.
            if (r.CharShading == 0 && r.CharPatternColour == kAutoColor)
                SetAttr(r, chars, kCharHighlight, RtfColour(r, r.Param()));
            return;
        case W::Super: SetAttr(r, chars, kCharVerticalScript, 1); return;
        case W::Sub: SetAttr(r, chars, kCharVerticalScript, 2); return;
        case W::Nosupersub: SetAttr(r, chars, kCharVerticalScript, 0); return;
        case W::Charscalex:
            // A scale outside 1 to 600 percent is ignored and the one in force stays.
            if (r.Param() >= 1 && r.Param() <= 600) SetAttr(r, chars, kCharScale, r.Param());
            return;
        case W::Expndtw: SetAttr(r, chars, kCharSpacing, r.Param()); return;
        // Five times the unit of \expndtw, so \expnd4 equals \expndtw20. The unsigned product
        // keeps a huge parameter from overflowing a signed one.
        case W::Expnd: SetAttr(r, chars, kCharSpacing, int32_t(uint32_t(r.Param()) * 5u)); return;
        case W::Up: SetAttr(r, chars, kCharVerticalOffset, r.Param() / 2); return;
        case W::Dn: SetAttr(r, chars, kCharVerticalOffset, -(r.Param() / 2)); return;
        case W::Kerning:
            if (r.Param() == 0 || (r.Param() >= 2 && r.Param() <= 2000)) SetAttr(r, chars, kCharKerning, r.Param());
            return;
        case W::Lang: SetAttr(r, chars, kCharLanguage, LanguageFromRtf(r.Param())); return;
        case W::Deflang:
            r.DefaultLanguage = LanguageFromRtf(r.Param());
            SetAttr(r, chars, kCharLanguage, r.DefaultLanguage);
            return;
        case W::F: {
            const TDocFontInfo& entry = RtfFontEntry(r, r.Param());
            // Only the body's font decides how bytes are converted; a font named in a style must
            // not change the code page of the text being read.
            if (body) r.Charset = entry.Charset;
            SetAttr(r, chars, kCharFont, entry.Font);
            return;
        }
        case W::Fs:
            if (r.Param() >= 2 && r.Param() <= 2000) SetAttr(r, chars, kCharSize, r.Param());
            return;
        case W::Plain: ApplyPlain(r, chars); return;

        // ---- paragraph formatting ----
        case W::Pard: ApplyPard(r, par, body); return;
        case W::Fi: par.FirstIndent = Clamp16(r.Param()); return;
        case W::Li: par.LeftIndent = Clamp16(r.Param()); return;
        case W::Ri: par.RightIndent = Clamp16(r.Param()); return;
        case W::Sl: {
            const int32_t v = r.Param();
            // The values 0 and 1000 stand for single spacing, stored as 240.
            par.LineSpacing = (v == 0 || v == 1000) ? int16_t(240) : Clamp16(v);
            // \sl resets the rule, so \slmult works only when it comes after it.
            par.LineRule = 0;
            return;
        }
        case W::Slmult:
            par.LineRule = int16_t(r.Toggle() != 0 ? 1 : 0);
            // A negative spacing is an exact height, which cannot also be a multiple.
            if (par.LineSpacing < 0) par.LineRule = 0;
            return;
        case W::Ql: par.Alignment = 0; return;
        case W::Qc: par.Alignment = 1; return;
        case W::Qr: par.Alignment = 2; return;
        case W::Qj: par.Alignment = 3; return;
        case W::Keepn: par.KeepWithNext = 1; return;
        case W::Keepnoff: par.KeepWithNext = 0; return;
        case W::Keep: par.KeepTogether = 1; return;
        case W::Keepoff: par.KeepTogether = 0; return;
        case W::Pagebb: par.PageBreakBefore = 1; return;
        case W::Pagebboff: par.PageBreakBefore = 0; return;
        case W::Widctlpar: par.WidowControl = 1; return;
        case W::Nowidctlpar: par.WidowControl = 0; return;
        case W::Hyphpar: par.NoHyphenation = r.Toggle() == 0 ? 1 : 0; return;
        case W::Sb: par.SpaceBefore = Clamp16(r.Param()); return;
        case W::Sa: par.SpaceAfter = Clamp16(r.Param()); return;
        case W::Sbauto:
            // -20 marks automatic spacing. \sbauto0 takes back only that mark, so a space set by
            // \sb stays as it is.
            if (r.Param() == 1)
                par.SpaceBefore = -20;
            else if (r.Param() == 0 && par.SpaceBefore == -20)
                par.SpaceBefore = 0;
            return;
        case W::Saauto:
            if (r.Param() == 1)
                par.SpaceAfter = -20;
            else if (r.Param() == 0 && par.SpaceAfter == -20)
                par.SpaceAfter = 0;
            return;
        case W::Contextualspace: par.ContextualSpacing = r.Toggle() != 0 ? 1 : 0; return;
        case W::Noline: par.NoLineNumbers = r.Toggle() != 0 ? 1 : 0; return;
        case W::S: par.Style = int16_t(RtfStyleIndex(r, r.Param())); return;
        case W::Outlinelevel: {
            const int32_t v = r.Param();
            // Levels outside 0 to 9 become 9, the same value that an explicit 9 gives.
            par.OutlineLevel = int8_t(v < 0 || v > 9 ? 9 : v);
            return;
        }
        case W::Ls:
            // A style's list number waits for the list tables, which come
            // after the style sheet.
            if (r.Flags & kRtfStyleSheet)
                par.List = std::max(r.Param(), 0);
            else
                RtfApplyListNumber(r, par, r.Param());
            return;
        case W::Ilvl: par.ListLevel = int8_t(std::clamp(r.Param(), 0, 8)); return;
        case W::Intbl:
            // With tables switched off the paragraph is never marked as being in one, so its
            // breaks and drop caps are treated as ordinary text's.
            if (r.Doc.OpenOptions.NoTables) return;
            par.InTable = 1;
            r.Read.TablesRead = true;
            return;
        case W::Collapsedh:
            // Kept only while collapsed headings are restored from files.
            if (r.Doc.OpenOptions.NoStories || r.Doc.OpenOptions.NoSections || EditOptions.CollapsibleHeadings != 0)
                return;
            par.Collapsed = 1;
            r.Doc.StateFlags[kStateCollapsedBlocksStale] = 1;
            return;
        // The drop-cap words are only noted here. ReadDropCap uses them at the paragraph mark, and
        // \pard clears them.
        case W::Dropcapt: r.DropCap.Kind = r.Param(); return;
        case W::Dropcapli: r.DropCap.Lines = r.Param(); return;
        case W::Dxfrtext: r.DropCap.Distance = r.Param(); return;

        // ---- text ----
        case W::Par: ReadParagraphMark(r); return;
        case W::Sect: ReadSectionBreak(r); return;
        case W::Line:
            if (!r.Skipping()) RtfAppendSpecial(r, kCharLineBreak);
            return;
        case W::Tab:
            if (!r.Skipping()) RtfAppendSpecial(r, kCharTab);
            return;
        case W::Page: AppendBreak(r, kCharPageBreak); return;
        case W::Column: AppendBreak(r, kCharColumnBreak); return;
        case W::Chftn: RtfAppendSpecial(r, kCharNoteNumber); return;
        case W::Bullet:
        case W::Emdash:
        case W::Endash:
        case W::Lquote:
        case W::Rquote:
        case W::Ldblquote:
        case W::Rdblquote: {
            if (r.Skipping()) return;
            static constexpr std::pair<W, char16_t> kSymbols[] = {
                    {W::Bullet, 0x2022}, {W::Emdash, 0x2014},    {W::Endash, 0x2013},    {W::Lquote, 0x2018},
                    {W::Rquote, 0x2019}, {W::Ldblquote, 0x201C}, {W::Rdblquote, 0x201D},
            };
            for (const auto& [w, ch] : kSymbols)
                if (w == word) RtfAppendChar(r, ch);
            return;
        }
        case W::U: ReadUnicodeChar(r); return;
        case W::Uc: r.UnicodeSkip = std::clamp(r.Param(), 0, 64); return;
        case W::Ansicpg:
            // A page that cannot be converted gives 0 and leaves the page in force.
            if (const int32_t cp = ConvertibleCodePage(r.Param())) r.AnsiCodePage = cp;
            return;
        case W::Mac: r.Flags |= kRtfMacText; return;
        case W::Deleted:
            // \deleted0 makes text visible again. The flag is also saved with each pushed group,
            // so it ends with the group at the latest.
            if (r.Toggle())
                r.Flags |= kRtfSkipText;
            else
                r.Flags &= ~kRtfSkipText;
            return;
        default: break;
    }
    if (DispatchRtfTabWord(r, word)) return;
    switch (RtfWordPart(word)) {
        case TRtfWordPart::Document: DispatchRtfDocumentWord(r, word); return;
        case TRtfWordPart::Table: DispatchRtfTableWord(r, word, par); return;
        case TRtfWordPart::Object: DispatchRtfObjectWord(r, word); return;
        case TRtfWordPart::Core: return;  // ignored
    }
}

// ---------------------------------------------------------------- groups

namespace {

// Steps past a control word at the read pointer (a backslash and a letter)
// and looks it up.
void TakeControlWord(TRtfReadState& r) {
    uint8_t*& p = r.P();
    // The token and the word describe the last control word taken, and reading on replaces them. A
    // caller that needs the parameter after further reading must copy it first, as ReadUnicodeChar
    // does.
    r.Token = ScanControlWord(p + 1);
    r.Word = LookupControlWord(r.Token);
    p += 1 + r.Token.Length;
}

// The formats that formatting words go to: a style's or level's while the
// style sheet or a list level is read, else the body's.
void DispatchToTarget(TRtfReadState& r) {
    if (r.Flags & kRtfStyleSheet) {
        // When the style sheet has no target open at this place, the word falls through to the
        // body formats.
        if (RtfDispatchToHeaderTarget(r)) return;
    }
    DispatchRtfControlWord(r, r.Chars, r.Read.Par->Format);
}

// The loop over a group's bytes after its opening token; returns after the
// closing "}" (popping when pushed) or at the end of the input.
void ReadGroupLoop(TRtfReadState& r, bool pushed) {
    for (;;) {
        if (!More(r)) return;
        // A reference to the shared read pointer, so moving p here is seen by every function
        // called below.
        uint8_t*& p = r.P();
        const uint8_t c = *p;
        switch (c) {
            case '{': ReadRtfGroup(r, true); break;
            case '}':
                ++p;
                // The outermost group is read without a push, and its closing brace must then not
                // pop.
                if (pushed) PopRtfState(r);
                return;
            case '\\': {
                const uint8_t n = p[1];
                if (kRtfLetters[n]) {
                    TakeControlWord(r);
                    DispatchToTarget(r);
                } else if (n == '\'') {
                    ReadHexEscapes(r);
                } else if (n == '\r' || n == '\n') {
                    // A backslash before a line end is another way to write \par.
                    p += 2;
                    ReadParagraphMark(r);
                } else {
                    p += 2;
                    // The symbol has been consumed already; hidden text needs only that.
                    if (r.Skipping()) break;
                    switch (n) {
                        case '-': RtfAppendSpecial(r, kCharOptionalHyphen); break;
                        case '_': RtfAppendSpecial(r, kCharNonBreakingHyphen); break;
                        case '~': RtfAppendSpecial(r, kCharNonBreakingSpace); break;
                        case '\\':
                        case '{':
                        case '}': RtfAppendChar(r, char16_t(n)); break;
                        // The backslash was the last byte of the data, so stepping over two bytes
                        // may have passed the end, and the pointer is brought back to it.
                        case 0: p = std::min(p, r.Read.DataEnd); break;
                        default: break;
                    }
                }
                break;
            }
            case '\t':
                ++p;
                if (!r.Skipping()) RtfAppendSpecial(r, kCharTab);
                break;
            case 160:
                ++p;
                if (!r.Skipping()) ReadByte160(r);
                break;
            default:
                // Line ends in the file carry no meaning and are passed over one byte at a time,
                // like the other control bytes; the tab has its own case above.
                if (c < 32)
                    ++p;
                else
                    ReadTextRun(r);
                break;
        }
    }
}

}  // namespace

void ReadRtfGroup(TRtfReadState& r, bool push) {
    TRtfNesting nesting(r);
    uint8_t*& p = r.P();
    // Looks ahead without moving the pointer, because ReadRtfDestination enters the group itself.
    // A starred group with an unknown word goes there too and is skipped as a whole.
    const TRtfWord dest = LookupRtfDestination(p);
    if (dest != TRtfWord::None || IsStarredGroup(p)) {
        ReadRtfDestination(r, dest);
        return;
    }
    if (push) PushRtfState(r);
    ++p;
    ReadGroupLoop(r, push);
}

void ReadRtfGroupContent(TRtfReadState& r, bool push) {
    // For callers that have already passed the group's opening and first word; reading goes on to
    // the closing brace, which is consumed here.
    TRtfNesting nesting(r);
    if (push) PushRtfState(r);
    ReadGroupLoop(r, push);
}

namespace {

// At q, just after a backslash: when "bin" and a count follow, the count (a
// negative one as 0) and q moved past the control word and its delimiting
// blank; otherwise -1 and q unchanged.
int64_t TakeBinCount(uint8_t*& q, const uint8_t* end) {
    if (end - q < 4 || q[0] != 'b' || q[1] != 'i' || q[2] != 'n') return -1;
    uint8_t* d = q + 3;
    const bool negative = *d == '-';
    if (negative) ++d;
    if (d >= end || *d < '0' || *d > '9') return -1;
    int64_t n = 0;
    int digits = 0;
    while (d < end && *d >= '0' && *d <= '9') {
        // Digits after the twelfth are consumed but not added, so the count stays below 10 to the
        // 12th and cannot overflow.
        if (++digits <= 12) n = n * 10 + (*d - '0');
        ++d;
    }
    if (d < end && *d == ' ') ++d;
    // Moved only now, so every earlier return of -1 leaves q where the caller had it. "bin12 "
    // gives 12, with q behind the blank.
    q = d;
    return negative ? 0 : n;
}

}  // namespace

void SkipRtfGroupRest(TRtfReadState& r) {
    // The caller has passed the opening brace, so one group is open and the loop ends at its own
    // closing brace.
    int64_t depth = 1;
    while (More(r)) {
        uint8_t*& p = r.P();
        const uint8_t* end = r.Read.DataEnd;
        // While input remains, the scan ends one byte past the refill mark, because More refills
        // only when the pointer is greater than the mark. Stopping at the mark itself would never
        // bring in new data.
        const uint8_t* limit = std::min<const uint8_t*>(end, r.Read.EndOfInput ? end : r.Read.RefillMark + 1);
        uint8_t* q = p;
        while (q < limit) {
            const uint8_t c = *q++;
            if (c == '\\') {
                // Binary data may hold any byte, braces included: pass over it.
                if (const int64_t n = TakeBinCount(q, end); n >= 0) {
                    // RtfSkipBytes works from the read pointer, so that is set first; it may also
                    // refill, after which q is of no use, and clearing it keeps the line after the
                    // loop from moving the pointer back.
                    p = q;
                    RtfSkipBytes(r, n);
                    q = nullptr;
                    break;
                }
                // The byte after a backslash is passed over unseen, so that \{ and \} do not count
                // as braces.
                if (q < end) ++q;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (--depth == 0) {
                    p = q;
                    return;
                }
            }
        }
        if (q) p = q;
    }
}

void SkipRtfGroup(TRtfReadState& r) {
    if (!More(r)) return;
    uint8_t*& p = r.P();
    // Does nothing unless a group begins at the pointer, so the caller's position is kept.
    if (*p != '{') return;
    ++p;
    SkipRtfGroupRest(r);
}

TRtfWord RtfEnterGroup(TRtfReadState& r) {
    uint8_t*& p = r.P();
    ++p;
    // Passes the optional star mark, so that the word taken below is the destination's own in both
    // ways of writing it.
    if (p[0] == '\\' && p[1] == '*') p += 2;
    while (*p == '\r' || *p == '\n') ++p;
    // Cleared first, so a group that opens with text does not leave the word of an earlier one
    // behind.
    r.Word = TRtfWord::None;
    if (IsControlWordStart(p)) {
        TakeControlWord(r);
        return r.Word;
    }
    return TRtfWord::None;
}

void RtfSkipBytes(TRtfReadState& r, int64_t n) {
    while (n > 0 && More(r)) {
        uint8_t*& p = r.P();
        // Goes in steps, as the run may be longer than the data in the buffer. If the input ends
        // first, the rest of the count is dropped without an error.
        const int64_t here = std::min<int64_t>(n, r.Read.DataEnd - p);
        p += here;
        n -= here;
    }
}

namespace {

void EnterDestination(TRtfReadState& r) { RtfEnterGroup(r); }

// \upr: its first group is skipped and the \ud group that follows is read.
void ReadUnicodeAlternative(TRtfReadState& r) {
    bool first = true;
    while (More(r)) {
        uint8_t*& p = r.P();
        if (*p == '}') {
            ++p;
            return;
        }
        if (*p == '{') {
            // The first group holds the plain version of the text and a later one the Unicode
            // version; reading both would put the text in twice.
            if (first)
                SkipRtfGroup(r);
            else
                ReadRtfGroup(r, true);
            first = false;
        } else if (*p == '\\') {
            p += std::min<int64_t>(2, r.Read.DataEnd - p);
        } else {
            ++p;
        }
    }
}

}  // namespace

void ReadRtfDestination(TRtfReadState& r, TRtfWord word) {
    TRtfNesting nesting(r);
    using W = TRtfWord;
    // Takes the opening and the keyword, so each function below starts right behind them and has
    // to consume the group's closing brace.
    EnterDestination(r);
    switch (word) {
        case W::Fonttbl: ReadFontTable(r); return;
        case W::Colortbl: ReadColourTable(r); return;
        case W::Stylesheet: ReadStyleSheet(r); return;
        case W::Listtable: ReadListTable(r); return;
        case W::Listoverridetable: ReadListOverrideTable(r); return;
        case W::Pn: ReadOldNumbering(r, r.Read.Par->Format); return;
        case W::Pntext:
            // The label's text is dropped, but StartNextParagraph uses the note to continue the
            // list of the paragraph before.
            r.NumberTextSeen = true;
            SkipRtfGroupRest(r);
            return;
        case W::Ud: ReadRtfGroupContent(r, true); return;
        case W::Upr: ReadUnicodeAlternative(r); return;
        case W::Info:
        case W::Title:
        case W::Subject:
        case W::Author:
        case W::Manager:
        case W::Company:
        case W::Operator:
        case W::Category:
        case W::Keywords:
        case W::Doccomm:
        case W::Creatim:
        case W::Revtim:
        case W::Printim:
        case W::Autosavedorigfmt:
        case W::Autosavedorigname:
        case W::Header:
        case W::Headerl:
        case W::Headerr:
        case W::Headerf:
        case W::Footer:
        case W::Footerl:
        case W::Footerr:
        case W::Footerf:
        case W::Footnote:
        case W::Ftnsep:
        case W::Aftnsep: ReadRtfStoryDestination(r, word); return;
        case W::Field:
        case W::Fldinst:
        case W::Fldrslt:
        case W::Bkmkstart:
        case W::Bkmkend:
        case W::Xe:
        case W::Pict:
        case W::Jpegdata:
        case W::Svgdata:
        case W::Picprop:
        case W::Shp:
        case W::Shpinst:
        case W::Shppict:
        case W::Shptxt:
        case W::Sp:
        case W::Sn:
        case W::Sv:
        case W::Object:
        case W::Result: ReadRtfObjectDestination(r, word); return;
        // Also reached with no word at all, for a starred group whose keyword is unknown.
        default: SkipRtfGroupRest(r); return;
    }
}

// ---------------------------------------------------------------- destination text

namespace {

template <typename TTarget>
void AppendDestBytes(TRtfReadState& r, const uint8_t* bytes, int32_t n, TTarget& target) {
    // A byte string takes the bytes as they stand; a wide string gets them converted with the
    // current code page, which within destination text is the document's.
    if constexpr (std::is_same_v<TTarget, std::string>) {
        (void)r;
        target.append(reinterpret_cast<const char*>(bytes), size_t(n));
    } else {
        ConvertBytes(bytes, n, RtfCurrentCodePage(r), target);
    }
}

template <typename TTarget>
void AppendDestChar(TTarget& target, char16_t ch) {
    if constexpr (std::is_same_v<TTarget, std::string>) {
        // Writes the character as UTF-8 into a byte string: 0xE9 becomes C3 A9 and 0x20AC becomes
        // E2 82 AC.
        if (ch < 0x80) {
            target.push_back(char(ch));
        } else if (ch < 0x800) {
            target.push_back(char(0xC0 | (ch >> 6)));
            target.push_back(char(0x80 | (ch & 0x3F)));
        } else {
            target.push_back(char(0xE0 | (ch >> 12)));
            target.push_back(char(0x80 | ((ch >> 6) & 0x3F)));
            target.push_back(char(0x80 | (ch & 0x3F)));
        }
    } else {
        target.push_back(ch);
    }
}

template <typename TTarget, typename TChar>
bool EndsWithStop(const TTarget& target, TChar stop) {
    // A stop of 0 means that there is none, and the text then runs to the end of the group.
    return stop != 0 && !target.empty() && TChar(target.back()) == stop;
}

// Reads destination text to the closing "}" of the current group; true
// when the group ended, false when the stop character ended the reading.
template <typename TTarget, typename TChar>
bool ReadDestTextLoop(TRtfReadState& r, TTarget& target, TChar stop, bool pushed) {
    const bool instruction = (r.Flags & kRtfFieldInstruction) != 0;
    for (;;) {
        // The end of the input counts as the end of the group, so a cut-off file still returns the
        // text read so far.
        if (!More(r)) return true;
        uint8_t*& p = r.P();
        const uint8_t c = *p;
        if (c == '}') {
            ++p;
            if (pushed) PopRtfState(r);
            return true;
        }
        if (c == '{') {
            const TRtfWord dest = LookupRtfDestination(p);
            if (IsStarredGroup(p)) {
                // Starred groups hold data and no text, so they are passed over before anything
                // else is tried.
                SkipRtfGroup(r);
            } else if (instruction && dest == TRtfWord::Field) {
                // A field nested in a field's instruction is read as a field of its own, and its
                // bytes do not go into target here. Other destinations in an instruction are
                // skipped, while outside one their content is read as text.
                ReadRtfDestination(r, dest);
            } else if (instruction && dest != TRtfWord::None) {
                SkipRtfGroup(r);
            } else {
                TRtfNesting nesting(r);
                PushRtfState(r);
                ++p;
                // A stop inside a nested group ends all levels at once. The braces of those groups
                // are still unread and their states still pushed.
                if (!ReadDestTextLoop(r, target, stop, true)) return false;
            }
            continue;
        }
        if (c == '\\') {
            const uint8_t n = p[1];
            if (kRtfLetters[n]) {
                TakeControlWord(r);
                if (r.Word == TRtfWord::U) {
                    const int32_t value = r.Param();
                    SkipUnicodeFallback(r, r.UnicodeSkip);
                    if (!r.Skipping()) AppendDestChar(target, char16_t(uint32_t(value) & 0xFFFF));
                } else if (r.Word == TRtfWord::Tab && instruction) {
                    // In an instruction the tab is a character of the string; elsewhere the word
                    // takes its usual way and does not reach the target.
                    AppendDestChar(target, u'\t');
                } else {
                    DispatchToTarget(r);
                }
            } else if (n == '\'') {
                uint8_t* at = p;
                const int32_t count = DecodeHexEscapes(at, r.Read.DataEnd - at);
                if (count == 0) {
                    p += 2;
                    for (int32_t i = 0; i < 2 && p < r.Read.DataEnd && kRtfHexDigits[*p] < 16; ++i) ++p;
                } else {
                    p = at + 4 * count;
                    AppendDestBytes(r, at, count, target);
                }
            } else {
                p += std::min<int64_t>(2, r.Read.DataEnd - p);
                // Only the three escaped characters that stand for themselves are text here; other
                // symbols, such as \~, are dropped.
                if (n == '\\' || n == '{' || n == '}') AppendDestChar(target, char16_t(n));
            }
            // Tested after escapes as well, since the stop may be written as one: with ";" as the
            // stop, \'3b ends the text too.
            if (EndsWithStop(target, stop)) return false;
            continue;
        }
        if (c < 32) {
            ++p;
            continue;
        }
        // A text run; with a stop character it ends after the stop.
        const uint8_t* start = p;
        const uint8_t* q = p;
        // Unlike body text, the run includes byte 160, because a string has no special characters
        // to turn it into.
        while (kRtfPlainTextBytes[*q] || *q == 160) {
            if (stop != 0 && *q == uint8_t(stop)) {
                // The stop is taken into the run and so ends up in the target; a caller that does
                // not want it has to remove it.
                ++q;
                break;
            }
            ++q;
        }
        p = const_cast<uint8_t*>(q);
        AppendDestBytes(r, start, int32_t(q - start), target);
        if (EndsWithStop(target, stop)) return false;
    }
}

template <typename TTarget, typename TChar>
void ReadDestText(TRtfReadState& r, TTarget& target, TChar stop) {
    TRtfNesting nesting(r);
    // Remembers whether the flag was set already, so that a read nested in another does not clear
    // it for the outer one.
    const uint16_t saved = r.Flags & kRtfDestinationText;
    r.Flags |= kRtfDestinationText;
    target.clear();
    const int32_t depth = r.GroupDepth;
    try {
        ReadDestTextLoop(r, target, stop, false);
    } catch (...) {
        // Only this one bit is put back; changes that words inside the text made to other flags
        // remain. The same is done after a normal end.
        r.Flags = uint16_t((r.Flags & ~kRtfDestinationText) | saved);
        throw;
    }
    // Groups left open by a stop character are closed by the caller's loop;
    // their state stays pushed until then.
    (void)depth;
    r.Flags = uint16_t((r.Flags & ~kRtfDestinationText) | saved);
}

}  // namespace

void ReadRtfDestinationText(TRtfReadState& r, std::u16string& target, char16_t stop) { ReadDestText(r, target, stop); }

void ReadRtfDestinationText8(TRtfReadState& r, std::string& target, char stop) { ReadDestText(r, target, stop); }

// ---------------------------------------------------------------- the entry

int32_t ReadRtf(TDocReadState& state) {
    try {
        TRtfReadState r(state);
        TDoc& doc = state.Doc;
        if (doc.Format == kFormatCod) {
            uint8_t* start = state.Buffer->Data;
            // In this format the text starts 42 bytes into the buffer; shorter data leave the
            // pointer at their end and nothing is read.
            state.ReadPtr = std::min(start + 42, state.DataEnd);
        }
        r.AnsiCodePage = 1252;
        r.UnicodeSkip = 1;
        r.DefaultLanguage = doc.OpenOptions.LoadingTemplate ? ProgramDefaultLanguage() : 1033;
        r.Chars = state.DefaultCharFormat;
        r.Flags = 0;

        state.AutoLists.Add(CreateAutoList());  // the placeholder no override matches
        // Until the file names its default font this entry stands in for it, and RtfFontEntry
        // returns it for any number missing from the font table.
        r.DefaultFont.Number = 0x7FFFFFFF;
        r.DefaultFont.Font = state.DefaultCharFormat[kCharFont];
        r.DefaultFont.Name = u"Times New Roman";
        r.DefaultFont.Charset = 0;
        r.Charset = r.DefaultFont.Charset;
        r.SectionState = NewRtfSectionState(r);
        r.TableState = NewRtfTableState(r);
        r.ObjectState = NewRtfObjectState(r);
        InitBorderSet(state.PendingBorders);

        while (More(r) && *r.P() != '{') ++r.P();
        // Read without a push, so the formats in force at the end of the document are not taken
        // back before the last steps below.
        if (More(r)) ReadRtfGroup(r, false);
        // A file may end without a paragraph mark: the tab stops and borders
        // read for its last paragraph belong to it all the same.
        if (state.Par) RtfInternPending(r, state.Par->Format);
        // Fields that the file left open are closed before the sections are finished.
        CloseOpenFields(state);
        FinishRtfSections(r);
        state.StyleListsAreNumbers = true;
        // Style formats still hold the list numbers of the file, because the style sheet is read
        // before the list tables. These pairs of number and handle allow them to be matched to the
        // lists afterwards.
        for (const TRtfListInfo& list : r.DocLists)
            for (const int32_t number : list.Numbers) state.ListNumbers.emplace_back(number, list.List->Handle);
        return 1;
    } catch (const EAbort&) {
        // An abort ends the read without a message; other exceptions leave their text in Failure.
        // Both return 0, and what was read up to then stays in the document.
        return 0;
    } catch (const std::exception& e) {
        state.Failure = e.what();
        return 0;
    }
}

}  // namespace vlx
