#pragma once
// The vocabulary the RTF reader and writer share: the control words the
// program knows, their look-up, the words that open a destination, the byte
// classes and tokenizer primitives the reader runs over its byte buffer, and
// the hex coding of binary data.
//
// A word is named by its TRtfWord value, its index in RtfControlWordTable;
// neither reader nor writer spells a word out or uses a raw number. The
// table is in byte order (the look-up relies on it); both the enumeration
// and the table come from the one list below, and the build checks its
// order. "private1" is listed as the destination word it is in other
// programs' files; since a control word holds letters only, the tokenizer
// reads "\private1" as "private" with the parameter 1, so it is never found
// and its groups are skipped as unknown "{\*" groups.
//
// The tokenizer works on a read buffer that ends in at least four zero bytes,
// so looking a few bytes ahead is always safe. It never writes to the buffer
// except where a primitive says so (DecodeHexEscapes decodes in place).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vlx {

// X(Name, "text") for every control word, in byte order of the text. The
// formatter leaves the list and its two expansions as they are written.
// clang-format off
#define VLX_RTF_CONTROL_WORDS(X) \
    X(Aenddoc, "aenddoc") X(Aendnotes, "aendnotes") X(Aftncn, "aftncn") \
    X(Aftnnalc, "aftnnalc") X(Aftnnar, "aftnnar") X(Aftnnauc, "aftnnauc") \
    X(Aftnnchi, "aftnnchi") X(Aftnnrlc, "aftnnrlc") X(Aftnnruc, "aftnnruc") \
    X(Aftnrestart, "aftnrestart") X(Aftnrstcont, "aftnrstcont") \
    X(Aftnsep, "aftnsep") X(Aftnsepc, "aftnsepc") X(Aftnstart, "aftnstart") \
    X(Alntblind, "alntblind") X(Alt, "alt") X(Annotation, "annotation") \
    X(Ansicpg, "ansicpg") X(Atnauthor, "atnauthor") X(Atnicn, "atnicn") \
    X(Atnid, "atnid") X(Atnref, "atnref") X(Atntime, "atntime") \
    X(Atrfend, "atrfend") X(Atrfstart, "atrfstart") X(Author, "author") \
    X(Autosavedorigfmt, "autosavedorigfmt") \
    X(Autosavedorigname, "autosavedorigname") X(B, "b") X(Bin, "bin") \
    X(Bkmkend, "bkmkend") X(Bkmkstart, "bkmkstart") X(Blue, "blue") \
    X(Brdrb, "brdrb") X(Brdrbtw, "brdrbtw") X(Brdrcf, "brdrcf") \
    X(Brdrdash, "brdrdash") X(Brdrdashd, "brdrdashd") \
    X(Brdrdashdd, "brdrdashdd") X(Brdrdashdotstr, "brdrdashdotstr") \
    X(Brdrdashsm, "brdrdashsm") X(Brdrdb, "brdrdb") X(Brdrdot, "brdrdot") \
    X(Brdremboss, "brdremboss") X(Brdrengrave, "brdrengrave") \
    X(Brdrhair, "brdrhair") X(Brdrinset, "brdrinset") X(Brdrl, "brdrl") \
    X(Brdrnone, "brdrnone") X(Brdroutset, "brdroutset") X(Brdrr, "brdrr") \
    X(Brdrs, "brdrs") X(Brdrt, "brdrt") X(Brdrth, "brdrth") \
    X(Brdrthtnlg, "brdrthtnlg") X(Brdrthtnmg, "brdrthtnmg") \
    X(Brdrthtnsg, "brdrthtnsg") X(Brdrtnthlg, "brdrtnthlg") \
    X(Brdrtnthmg, "brdrtnthmg") X(Brdrtnthsg, "brdrtnthsg") \
    X(Brdrtnthtnlg, "brdrtnthtnlg") X(Brdrtnthtnmg, "brdrtnthtnmg") \
    X(Brdrtnthtnsg, "brdrtnthtnsg") X(Brdrtriple, "brdrtriple") \
    X(Brdrw, "brdrw") X(Brdrwavy, "brdrwavy") X(Brdrwavydb, "brdrwavydb") \
    X(Brsp, "brsp") X(Bullet, "bullet") X(Buptim, "buptim") X(Bxe, "bxe") \
    X(Caps, "caps") X(Category, "category") X(Cbpat, "cbpat") \
    X(Cell, "cell") X(Cellx, "cellx") X(Cf, "cf") X(Cfpat, "cfpat") \
    X(Charscalex, "charscalex") X(Chcbpat, "chcbpat") X(Chcfpat, "chcfpat") \
    X(Chftn, "chftn") X(Chftnsep, "chftnsep") X(Chftnsepc, "chftnsepc") \
    X(Chshdng, "chshdng") X(Clbrdrb, "clbrdrb") X(Clbrdrl, "clbrdrl") \
    X(Clbrdrr, "clbrdrr") X(Clbrdrt, "clbrdrt") X(Clcbpat, "clcbpat") \
    X(Clcfpat, "clcfpat") X(Clpadb, "clpadb") X(Clpadfb, "clpadfb") \
    X(Clpadfl, "clpadfl") X(Clpadfr, "clpadfr") X(Clpadft, "clpadft") \
    X(Clpadl, "clpadl") X(Clpadr, "clpadr") X(Clpadt, "clpadt") \
    X(Clrltvwdth, "clrltvwdth") X(Clshdng, "clshdng") \
    X(Clvertalb, "clvertalb") X(Clvertalc, "clvertalc") \
    X(Clvertalt, "clvertalt") X(Clvmgf, "clvmgf") X(Clvmrg, "clvmrg") \
    X(Collapsedh, "collapsedh") X(Colno, "colno") X(Colortbl, "colortbl") \
    X(Cols, "cols") X(Colsr, "colsr") X(Colsx, "colsx") X(Column, "column") \
    X(Colw, "colw") X(Comment, "comment") X(Company, "company") \
    X(Contextualspace, "contextualspace") X(Cpg, "cpg") \
    X(Creatim, "creatim") X(Cs, "cs") X(Ctrl, "ctrl") \
    X(Datafield, "datafield") X(Deflang, "deflang") \
    X(Deflangcoding, "deflangcoding") X(Deftab, "deftab") \
    X(Deleted, "deleted") X(Dn, "dn") X(Do, "do") X(Doccomm, "doccomm") \
    X(Dptxbxtext, "dptxbxtext") X(Dropcapli, "dropcapli") \
    X(Dropcapt, "dropcapt") X(Ds, "ds") X(Dskcharnr, "dskcharnr") \
    X(Dskparnr, "dskparnr") X(Dxfrtext, "dxfrtext") X(Dy, "dy") \
    X(Embo, "embo") X(Emdash, "emdash") X(Emfblip, "emfblip") \
    X(Endash, "endash") X(Endnhere, "endnhere") X(Expnd, "expnd") \
    X(Expndtw, "expndtw") X(F, "f") X(Facingp, "facingp") X(Falt, "falt") \
    X(Fcharset, "fcharset") X(Fet, "fet") X(Fi, "fi") X(Field, "field") \
    X(File, "file") X(Filetbl, "filetbl") X(Fldinst, "fldinst") \
    X(Fldrslt, "fldrslt") X(Fn, "fn") X(Fnetwork, "fnetwork") \
    X(Fontemb, "fontemb") X(Fontfile, "fontfile") X(Fonttbl, "fonttbl") \
    X(Footer, "footer") X(Footerf, "footerf") X(Footerl, "footerl") \
    X(Footerr, "footerr") X(Footery, "footery") X(Footnote, "footnote") \
    X(Fs, "fs") X(Ftnalt, "ftnalt") X(Ftnbj, "ftnbj") X(Ftncn, "ftncn") \
    X(Ftnnalc, "ftnnalc") X(Ftnnar, "ftnnar") X(Ftnnauc, "ftnnauc") \
    X(Ftnnchi, "ftnnchi") X(Ftnnrlc, "ftnnrlc") X(Ftnnruc, "ftnnruc") \
    X(Ftnrestart, "ftnrestart") X(Ftnrstcont, "ftnrstcont") \
    X(Ftnrstpg, "ftnrstpg") X(Ftnsep, "ftnsep") X(Ftnsepc, "ftnsepc") \
    X(Ftnstart, "ftnstart") X(Ftntj, "ftntj") X(Generator, "generator") \
    X(Green, "green") X(Header, "header") X(Headerf, "headerf") \
    X(Headerl, "headerl") X(Headerr, "headerr") X(Headery, "headery") \
    X(Highlight, "highlight") X(Hr, "hr") X(Htmautsp, "htmautsp") \
    X(Hyphauto, "hyphauto") X(Hyphcaps, "hyphcaps") \
    X(Hyphconsec, "hyphconsec") X(Hyphhotz, "hyphhotz") \
    X(Hyphpar, "hyphpar") X(I, "i") X(Ilvl, "ilvl") X(Impr, "impr") \
    X(Info, "info") X(Intbl, "intbl") X(Ixe, "ixe") \
    X(Jclisttab, "jclisttab") X(Jpegblip, "jpegblip") \
    X(Jpegdata, "jpegdata") X(Keep, "keep") X(Keepn, "keepn") \
    X(Keepnoff, "keepnoff") X(Keepoff, "keepoff") X(Kerning, "kerning") \
    X(Keycode, "keycode") X(Keywords, "keywords") X(Landscape, "landscape") \
    X(Lang, "lang") X(Ldblquote, "ldblquote") X(Levelfollow, "levelfollow") \
    X(Leveljc, "leveljc") X(Levellegal, "levellegal") \
    X(Levelnfc, "levelnfc") X(Levelnorestart, "levelnorestart") \
    X(Levelnumbers, "levelnumbers") X(Levelpicture, "levelpicture") \
    X(Levelstartat, "levelstartat") X(Leveltext, "leveltext") \
    X(Lfolevel, "lfolevel") X(Li, "li") X(Line, "line") \
    X(Linebetcol, "linebetcol") X(Linecont, "linecont") \
    X(Linemod, "linemod") X(Lineppage, "lineppage") \
    X(Linerestart, "linerestart") X(Linestarts, "linestarts") \
    X(Linex, "linex") X(List, "list") X(Listhybrid, "listhybrid") \
    X(Listid, "listid") X(Listlevel, "listlevel") \
    X(Listoverride, "listoverride") \
    X(Listoverridecount, "listoverridecount") \
    X(Listoverridestartat, "listoverridestartat") \
    X(Listoverridetable, "listoverridetable") X(Listpicture, "listpicture") \
    X(Listsimple, "listsimple") X(Listtable, "listtable") \
    X(Listtext, "listtext") X(Lndscpsxn, "lndscpsxn") X(Lquote, "lquote") \
    X(Ls, "ls") X(Mac, "mac") X(Manager, "manager") X(Margb, "margb") \
    X(Margbsxn, "margbsxn") X(Margl, "margl") X(Marglsxn, "marglsxn") \
    X(Margmirror, "margmirror") X(Margr, "margr") X(Margrsxn, "margrsxn") \
    X(Margt, "margt") X(Margtsxn, "margtsxn") X(Min, "min") X(Mo, "mo") \
    X(Nextfile, "nextfile") X(Nofchars, "nofchars") \
    X(Nofcharsws, "nofcharsws") X(Nofpages, "nofpages") \
    X(Nofwords, "nofwords") X(Noline, "noline") X(Nonshppict, "nonshppict") \
    X(Nosupersub, "nosupersub") X(Nowidctlpar, "nowidctlpar") \
    X(Objalias, "objalias") X(Objclass, "objclass") X(Objdata, "objdata") \
    X(Object, "object") X(Objname, "objname") X(Objsect, "objsect") \
    X(Objtime, "objtime") X(Operator, "operator") X(Outl, "outl") \
    X(Outlinelevel, "outlinelevel") X(Page, "page") X(Pagebb, "pagebb") \
    X(Pagebboff, "pagebboff") X(Paperh, "paperh") X(Paperw, "paperw") \
    X(Par, "par") X(Pard, "pard") X(Pghsxn, "pghsxn") X(Pgncont, "pgncont") \
    X(Pgndec, "pgndec") X(Pgnlcltr, "pgnlcltr") X(Pgnlcrm, "pgnlcrm") \
    X(Pgnrestart, "pgnrestart") X(Pgnstarts, "pgnstarts") \
    X(Pgnucltr, "pgnucltr") X(Pgnucrm, "pgnucrm") X(Pgwsxn, "pgwsxn") \
    X(Pich, "pich") X(Pichgoal, "pichgoal") X(Picprop, "picprop") \
    X(Picscalex, "picscalex") X(Picscaley, "picscaley") X(Pict, "pict") \
    X(Picw, "picw") X(Picwgoal, "picwgoal") X(Plain, "plain") X(Pn, "pn") \
    X(Pndec, "pndec") X(Pnf, "pnf") X(Pngblip, "pngblip") \
    X(Pnhang, "pnhang") X(Pnindent, "pnindent") X(Pnlcltr, "pnlcltr") \
    X(Pnlcrm, "pnlcrm") X(Pnlvl, "pnlvl") X(Pnlvlblt, "pnlvlblt") \
    X(Pnlvlbody, "pnlvlbody") X(Pnlvlcont, "pnlvlcont") \
    X(Pnprev, "pnprev") X(Pnseclvl, "pnseclvl") X(Pnstart, "pnstart") \
    X(Pntext, "pntext") X(Pntxta, "pntxta") X(Pntxtb, "pntxtb") \
    X(Pnucltr, "pnucltr") X(Pnucrm, "pnucrm") \
    X(Printim, "printim") X(Private1, "private1") X(Qc, "qc") X(Qj, "qj") \
    X(Ql, "ql") X(Qr, "qr") X(Rdblquote, "rdblquote") X(Red, "red") \
    X(Result, "result") X(Revtbl, "revtbl") X(Revtim, "revtim") X(Ri, "ri") \
    X(Row, "row") X(Rquote, "rquote") X(Rxe, "rxe") X(S, "s") X(Sa, "sa") \
    X(Saauto, "saauto") X(Saftnnalc, "saftnnalc") X(Saftnnar, "saftnnar") \
    X(Saftnnauc, "saftnnauc") X(Saftnnchi, "saftnnchi") \
    X(Saftnnrlc, "saftnnrlc") X(Saftnnruc, "saftnnruc") \
    X(Saftnrestart, "saftnrestart") X(Saftnrstcont, "saftnrstcont") \
    X(Saftnstart, "saftnstart") X(Sb, "sb") X(Sbasedon, "sbasedon") \
    X(Sbauto, "sbauto") X(Sbkcol, "sbkcol") X(Sbkeven, "sbkeven") \
    X(Sbknone, "sbknone") X(Sbkodd, "sbkodd") X(Sbkpage, "sbkpage") \
    X(Scaps, "scaps") X(Sec, "sec") X(Sect, "sect") X(Sectd, "sectd") \
    X(Sectfullsaved, "sectfullsaved") X(Sftnbj, "sftnbj") \
    X(Sftnnalc, "sftnnalc") X(Sftnnar, "sftnnar") X(Sftnnauc, "sftnnauc") \
    X(Sftnnchi, "sftnnchi") X(Sftnnrlc, "sftnnrlc") X(Sftnnruc, "sftnnruc") \
    X(Sftnrestart, "sftnrestart") X(Sftnrstcont, "sftnrstcont") \
    X(Sftnrstpg, "sftnrstpg") X(Sftnstart, "sftnstart") X(Sftntj, "sftntj") \
    X(Shad, "shad") X(Shading, "shading") X(Shift, "shift") X(Shp, "shp") \
    X(Shpbottom, "shpbottom") X(Shpbottompg, "shpbottompg") \
    X(Shpfhdr, "shpfhdr") X(Shpinst, "shpinst") X(Shpleft, "shpleft") \
    X(Shpleftpg, "shpleftpg") X(Shppict, "shppict") X(Shpright, "shpright") \
    X(Shprightpg, "shprightpg") X(Shprslt, "shprslt") X(Shpsel, "shpsel") \
    X(Shptop, "shptop") X(Shptoppg, "shptoppg") X(Shptxt, "shptxt") \
    X(Shpwr, "shpwr") X(Shpwrk, "shpwrk") X(Shpz, "shpz") X(Sl, "sl") \
    X(Slmult, "slmult") X(Sn, "sn") X(Snext, "snext") X(Sp, "sp") \
    X(Stloverrides, "stloverrides") X(Strike, "strike") \
    X(Striked, "striked") X(Stylesheet, "stylesheet") X(Sub, "sub") \
    X(Subject, "subject") X(Super, "super") X(Sv, "sv") \
    X(Svgdata, "svgdata") X(Tab, "tab") X(Tb, "tb") \
    X(Tblseltype, "tblseltype") X(Tc, "tc") X(Template, "template") \
    X(Title, "title") X(Titlepg, "titlepg") X(Tldot, "tldot") \
    X(Tlhyph, "tlhyph") X(Tlul, "tlul") X(Tqc, "tqc") X(Tqdec, "tqdec") \
    X(Tqr, "tqr") X(Trbrdrb, "trbrdrb") X(Trbrdrh, "trbrdrh") \
    X(Trbrdrl, "trbrdrl") X(Trbrdrr, "trbrdrr") X(Trbrdrt, "trbrdrt") \
    X(Trbrdrv, "trbrdrv") X(Trcbpat, "trcbpat") X(Trcfpat, "trcfpat") \
    X(Trftswidth, "trftswidth") X(Trgaph, "trgaph") X(Trhdr, "trhdr") \
    X(Trkeep, "trkeep") X(Trleft, "trleft") X(Trowd, "trowd") \
    X(Trpaddb, "trpaddb") X(Trpaddfb, "trpaddfb") X(Trpaddfl, "trpaddfl") \
    X(Trpaddfr, "trpaddfr") X(Trpaddft, "trpaddft") X(Trpaddl, "trpaddl") \
    X(Trpaddr, "trpaddr") X(Trpaddt, "trpaddt") X(Trqc, "trqc") \
    X(Trql, "trql") X(Trqr, "trqr") X(Trrh, "trrh") X(Trshdng, "trshdng") \
    X(Trwwidth, "trwwidth") X(Tx, "tx") X(Txe, "txe") X(U, "u") X(Uc, "uc") \
    X(Ud, "ud") X(Ul, "ul") X(Ulc, "ulc") X(Uld, "uld") X(Uldash, "uldash") \
    X(Uldashd, "uldashd") X(Uldashdd, "uldashdd") X(Uldb, "uldb") \
    X(Ulhwave, "ulhwave") X(Ulldash, "ulldash") X(Ulnone, "ulnone") \
    X(Ulth, "ulth") X(Ulthd, "ulthd") X(Ulthdash, "ulthdash") \
    X(Ulthdashd, "ulthdashd") X(Ulthdashdd, "ulthdashdd") \
    X(Ulthldash, "ulthldash") X(Ululdbwave, "ululdbwave") X(Ulw, "ulw") \
    X(Ulwave, "ulwave") X(Up, "up") X(Upr, "upr") X(Useltbaln, "useltbaln") \
    X(Version, "version") X(Vezarebank, "vezarebank") \
    X(Viewscale, "viewscale") X(Viewzk, "viewzk") X(Widctlpar, "widctlpar") \
    X(Widowctrl, "widowctrl") X(Wmetafile, "wmetafile") \
    X(Wrttarg, "wrttarg") X(Wrttargrelto, "wrttargrelto") \
    X(Wrttargtype, "wrttargtype") X(Xe, "xe") X(Yr, "yr") X(Yxe, "yxe") \
    X(Zoomtofitpage, "zoomtofitpage")

enum class TRtfWord : int16_t {
    None = -1,
#define VLX_RTF_WORD_ENUM(name, text) name,
    VLX_RTF_CONTROL_WORDS(VLX_RTF_WORD_ENUM)
#undef VLX_RTF_WORD_ENUM
    Count
};

inline constexpr int32_t kRtfWordCount = int32_t(TRtfWord::Count);
static_assert(kRtfWordCount == 498);

// The text of every word, indexed by its TRtfWord value.
inline constexpr std::array<std::string_view, kRtfWordCount> RtfControlWordTable = {
#define VLX_RTF_WORD_TEXT(name, text) std::string_view(text),
    VLX_RTF_CONTROL_WORDS(VLX_RTF_WORD_TEXT)
#undef VLX_RTF_WORD_TEXT
};
// clang-format on

constexpr std::string_view RtfWordText(TRtfWord word) {
    return word == TRtfWord::None ? std::string_view() : RtfControlWordTable[size_t(word)];
}

// ---------------------------------------------------------- byte classes

namespace rtf_detail {
constexpr std::array<bool, 256> MakePlainTextBytes() {
    std::array<bool, 256> t{};
    for (int32_t b = 0; b < 256; ++b) t[b] = !(b < 32 || b == '\\' || b == '{' || b == '}' || b == 160);
    return t;
}
constexpr std::array<uint8_t, 256> MakeLetters() {
    std::array<uint8_t, 256> t{};
    for (int32_t b = 'a'; b <= 'z'; ++b) t[b] = uint8_t(b);
    for (int32_t b = 'A'; b <= 'Z'; ++b) t[b] = uint8_t(b - 'A' + 'a');
    return t;
}
constexpr std::array<uint8_t, 256> MakeHexDigits() {
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = 255;
    for (int32_t b = '0'; b <= '9'; ++b) t[b] = uint8_t(b - '0');
    for (int32_t b = 'a'; b <= 'f'; ++b) t[b] = uint8_t(b - 'a' + 10);
    for (int32_t b = 'A'; b <= 'F'; ++b) t[b] = uint8_t(b - 'A' + 10);
    return t;
}
}  // namespace rtf_detail

// Bytes that are plain text: all but 0..31, backslash, braces and 160.
inline constexpr std::array<bool, 256> kRtfPlainTextBytes = rtf_detail::MakePlainTextBytes();
// Letters of control words mapped to lower case; every other byte to 0.
inline constexpr std::array<uint8_t, 256> kRtfLetters = rtf_detail::MakeLetters();
// Hex digits mapped to 0..15; every other byte to 255.
inline constexpr std::array<uint8_t, 256> kRtfHexDigits = rtf_detail::MakeHexDigits();

// ---------------------------------------------------------- destinations

// The words that open a destination when they are the first word of a group,
// sorted by index.
inline constexpr int32_t kRtfDestinationCount = 104;
std::span<const TRtfWord> RtfDestinationSet();
bool IsRtfDestinationWord(TRtfWord word);

// ---------------------------------------------------------- tokens

// A control word in the buffer: Start is its first letter (after the
// backslash); the word has WordLength letters and the token, with its
// parameter and the one space that may end it, Length bytes.
struct TRtfToken {
    const uint8_t* Start = nullptr;
    int32_t WordLength = 0;
    int32_t Length = 0;
};

// "{" followed by "\*".
bool IsStarredGroup(const uint8_t* p);
// A backslash followed by a control-word letter.
bool IsControlWordStart(const uint8_t* p);
// Scans the control word whose first letter is at p.
TRtfToken ScanControlWord(const uint8_t* p);
// The word of a token (case ignored), TRtfWord::None when unknown.
TRtfWord LookupControlWord(const TRtfToken& token);
// The word named by text (lower case), TRtfWord::None when unknown.
TRtfWord LookupControlWord(std::string_view text);
// The parameter (32-bit, wrapping); 0 without digits.
int32_t ParamValue(const TRtfToken& token);
// Something stands between the word and its ending space ("-" alone counts).
bool HasParam(const TRtfToken& token);
// The parameter, or 1 without one.
int32_t ToggleValue(const TRtfToken& token);

// Tokens prepared for "par", "row" and "cell" (a line break after a
// backslash reads as the first).
const TRtfToken& RtfParToken();
const TRtfToken& RtfRowToken();
const TRtfToken& RtfCellToken();

// At "{": the first word of the group, right after the brace or after
// "{\*", when it is a destination word; TRtfWord::None otherwise (for a
// "{\*" group that means: skip it).
TRtfWord LookupRtfDestination(const uint8_t* p);

// ---------------------------------------------------------- hex coding

// Decodes the run of \'hh escapes at p in place, one byte per escape, into
// the bytes from p on; room is the number of buffer bytes from p on (whole
// escapes of four bytes are decoded). The run ends at the first escape whose
// two digits are not both hex digits. Returns the number of escapes decoded.
int32_t DecodeHexEscapes(uint8_t* p, int64_t room);
// Decodes pairs of hex digits from p into output until max bytes are written
// or a pair does not start with two hex digits; p is left after the last
// pair. Returns the number of bytes written.
int32_t DecodeHexData(const uint8_t*& p, uint8_t* output, int32_t max);
// Writes each byte as two lower-case hex digits, high half first; output
// receives 2 * count characters.
void EncodeHex(const uint8_t* bytes, int32_t count, char* output);
std::string EncodeHex(std::span<const uint8_t> bytes);

}  // namespace vlx
