/*
 * Keeps one record per font face name and one GDI font per format key and device height, and
 * builds both on demand. Enumeration fills the name-sorted record list, and a lookup by name adds
 * a record for a face it does not find. Selecting a font resolves the format's font handle to such
 * a record, creates the GDI font on a cache miss, reads its metrics and remembers which DC holds
 * it; widths and kerning pairs are then measured from it and cached. Much of this shares the
 * reference DC with other painters, so the object selected there is checked before it is relied
 * on. When the installed set changes, the records stay and everything derived from them is
 * dropped.
 */
#include "graphics/font_manager.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>

#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "graphics/back_buffer.h"
#include "graphics/canvas.h"
#include "graphics/font_files.h"
#include "platform/gdi/font.h"
#include "platform/user/user_api.h"

namespace vlx {

namespace {

// The option "Use My Favorite Fonts only" of the general option flags.
constexpr int32_t kFavouriteFontsOnly = 0x10000000;

// The text rendering setting "TxtRender" (0..4; 3 and 4 draw through
// DirectWrite) as the fonts see it: without DirectWrite 3 and 4 read as 0.
int32_t TextRenderMode() {
    constexpr bool kDirectWrite = false;
    const int32_t mode = GeneralOptions.TxtRender;
    return !kDirectWrite && mode >= 3 ? 0 : mode;
}

// Mode 1 turns smoothing off, and each value other than 0 and 1 asks for ClearType.
BYTE FontQuality() {
    switch (TextRenderMode()) {
        case 0: return DEFAULT_QUALITY;
        case 1: return NONANTIALIASED_QUALITY;
        default: return CLEARTYPE_QUALITY;
    }
}

// Folds one UTF-16 unit to one unit, so names keep their length while being compared. Surrogates
// come back unchanged, because half a pair has no case of its own.
char16_t FoldUnit(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    return char16_t(u_foldCase(c, U_FOLD_CASE_DEFAULT));
}

// Defines the order of the record list: folded units first, then the shorter name, so "arial"
// equals "Arial" and both come before "Arial Black". The binary searches by name rely on it, so
// insertion and lookup must both go through this function.
int CompareNames(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = FoldUnit(a[i]), y = FoldUnit(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A face name as a logical font holds it: at most 31 units, never half a
// surrogate pair.
void PutFaceName(LOGFONTW& lf, std::u16string_view name) {
    // With 40 units, n starts at 31; if unit 30 is a high surrogate, its partner would be cut off,
    // so n becomes 30. A name that fits whole is not shortened.
    size_t n = std::min<size_t>(name.size(), LF_FACESIZE - 1);
    if (n > 0 && n < name.size() && name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF) --n;
    std::copy_n(name.begin(), n, lf.lfFaceName);
    lf.lfFaceName[n] = 0;
}

// The character scale of a key: percent, 100 when it is not a sound value.
int32_t ScaleOf(const TCharFormat& format) {
    const int32_t scale = format[kCharScale];
    return scale >= 1 && scale <= 1000 ? scale : 100;
}

// The two sides are not alike: the size stored in key is already a device height, so it is
// compared with height and not with the size in format. Scales go through ScaleOf, so 0 and 100
// give the same key.
bool SameKey(const TCharFormat& key, const TCharFormat& format, int32_t height) {
    return key[kCharFont] == format[kCharFont] && key[kCharSize] == height && key[kCharBold] == format[kCharBold] &&
           key[kCharItalic] == format[kCharItalic] && ScaleOf(key) == ScaleOf(format);
}

// Reads the character map of a face by name in the reference DC.
void LoadCharacterMap(std::u16string_view name, std::vector<char32_t>& chars, std::vector<uint16_t>* glyphs) {
    LOGFONTW lf{};
    lf.lfHeight = -16;
    lf.lfCharSet = DEFAULT_CHARSET;
    PutFaceName(lf, name);
    HDC dc = ServiceDC();
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    ReadCharacterMap(dc, chars, glyphs, nullptr, true);
    // The old font goes back first, since GDI does not delete a font that is still selected into a
    // DC.
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
}

// The metrics of the font selected into dc, with the line gap spread over
// ascent and descent.
void ReadSharedMetrics(HDC dc, TSharedFont& f) {
    // Example: ascent 900, descent -200 and gap 33 give half 16, ascent 916 and descent 33 - 16 +
    // 200 = 217. The line height is 1133, the full 900 + 200 + 33, with the odd unit going to the
    // descent.
    OUTLINETEXTMETRICW otm{};
    int64_t ascent, descent;
    if (GetOutlineTextMetricsW(dc, sizeof(otm), &otm)) {
        f.Metrics = otm.otmTextMetrics;
        const int64_t gap = int64_t(otm.otmMacLineGap);
        const int64_t half = gap / 2;
        ascent = int64_t(otm.otmMacAscent) + half;
        descent = gap - half - otm.otmMacDescent;
    } else {
        // A font without outline metrics keeps its plain ascent and descent, so its ExtraAscent is
        // 0.
        f.Metrics = TEXTMETRICW{};
        GetTextMetricsW(dc, &f.Metrics);
        ascent = f.Metrics.tmAscent;
        descent = f.Metrics.tmDescent;
    }
    // Holding each value to a quarter of the int32_t range leaves room to add a few of them
    // without overflow.
    const auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -(INT32_MAX / 4), INT32_MAX / 4)); };
    // This must come before the next line, which overwrites the original ascent it subtracts.
    f.ExtraAscent = clamp(ascent - f.Metrics.tmAscent);
    f.Metrics.tmAscent = clamp(ascent);
    f.Metrics.tmDescent = clamp(descent);
    f.Descent = f.Metrics.tmDescent;
    f.LineHeight = clamp(ascent + descent);
}

}  // namespace

// Travels through the LPARAM of the enumeration. Failed carries an exception past GDI as a flag,
// because a C++ exception must not unwind through the system's code.
struct TFontManager::TEnumContext {
    TFontManager* Manager;
    bool Failed = false;
};

// ---- registered fonts

TRegFont::TRegFont(std::u16string_view name, int32_t charset) : Name(name), Charset(charset), Symbol(charset == 2) {
    Handle = RegisterHandleOf(this);
}

TRegFont::~TRegFont() { UnregisterHandle(Handle); }

void TRegFont::EnsureCoverage() {
    // The flag, not an empty list, tells whether the map was read, so a font that covers nothing
    // is not read again on every question.
    if (CoverageKnown) return;
    LoadCharacterMap(Name, Covered, nullptr);
    CoverageKnown = true;
}

// Characters below 256 use two bit sets, one for "asked before" and one for the answer. For 'A'
// (0x41) the word is 1 and the bit is 1. Higher characters search the list each time.
bool TRegFont::Covers(char32_t c) {
    if (c >= 256) return LookUpCoverage(c);
    const size_t word = c >> 6;
    const uint64_t bit = uint64_t(1) << (c & 63);
    if (!(LowKnown_[word] & bit)) {
        // Both outcomes write the answer bit, because ForgetCoverage resets only the known bits
        // and may leave an old answer behind.
        if (LookUpCoverage(c))
            LowCovered_[word] |= bit;
        else
            LowCovered_[word] &= ~bit;
        LowKnown_[word] |= bit;
    }
    return (LowCovered_[word] & bit) != 0;
}

bool TRegFont::LookUpCoverage(char32_t c) {
    EnsureCoverage();
    if (std::binary_search(Covered.begin(), Covered.end(), c)) return true;
    if (!Symbol) return false;
    if (c >= 0xF000 && std::binary_search(Covered.begin(), Covered.end(), c - 0xF000)) return true;
    // A substitute face with Unicode codes (the system's stand-in for Symbol)
    // shows the code's character, as drawing does.
    const char32_t u = platform::gdi::SymbolFaceCharToUnicode(Name, c);
    return u != 0 && std::binary_search(Covered.begin(), Covered.end(), u);
}

// Reads the map a second time, since EnsureCoverage keeps no glyph ids. The returned reference
// holds until ForgetCoverage or SetCoverage drops the list.
const std::vector<uint16_t>& TRegFont::CoveredGlyphs() {
    EnsureCoverage();
    if (!Glyphs_) {
        auto glyphs = std::make_unique<std::vector<uint16_t>>();
        std::vector<char32_t> chars;
        LoadCharacterMap(Name, chars, glyphs.get());
        // Both lists come from the same map; a font that changed meanwhile
        // gives glyph 0 for what it no longer has.
        if (chars != Covered) {
            // Example: Covered is 41, 42, 43 and the new map has 41 and 43 with glyphs 5 and 7;
            // the result is 5, 0, 7, still parallel to Covered.
            std::vector<uint16_t> aligned(Covered.size(), 0);
            for (size_t i = 0; i < Covered.size(); ++i) {
                const auto it = std::lower_bound(chars.begin(), chars.end(), Covered[i]);
                if (it != chars.end() && *it == Covered[i]) aligned[i] = (*glyphs)[size_t(it - chars.begin())];
            }
            glyphs->swap(aligned);
        }
        Glyphs_ = std::move(glyphs);
    }
    return *Glyphs_;
}

void TRegFont::ForgetCoverage() {
    CoverageKnown = false;
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<char32_t>().swap(Covered);
    std::fill(std::begin(LowKnown_), std::end(LowKnown_), 0);
    Glyphs_.reset();
}

void TRegFont::SetCoverage(std::vector<char32_t> characters) {
    // Forgetting first also drops the cached low answers and glyph ids that belonged to the
    // previous list.
    ForgetCoverage();
    Covered = std::move(characters);
    CoverageKnown = true;
}

// ---- shared fonts

TSharedFont::~TSharedFont() {
    if (!Handle) return;
    // Measuring must not find a deleted font in the reference DC.
    HDC ref = ServiceDC();
    if (GetCurrentObject(ref, OBJ_FONT) == Handle) SelectObject(ref, StockFontHandle);
    DeleteObject(Handle);
}

// Leaves the font selected in the reference DC, so a run of measurements selects it once. The
// advance is the sum of the three ABC parts, of which A and C may be negative: 1 + 8 - 2 gives 7.
int32_t TSharedFont::Measure(char16_t unit) const {
    HDC ref = ServiceDC();
    if (!Handle) return 0;
    if (GetCurrentObject(ref, OBJ_FONT) != Handle) SelectObject(ref, Handle);
    ABC abc{};
    if (!GetCharABCWidthsW(ref, unit, unit, &abc)) return 0;
    const int64_t w = int64_t(abc.abcA) + abc.abcB + abc.abcC;
    // The lower bound stops one above INT32_MIN, which is kUnmeasured; a width equal to that
    // marker would be measured again on each call.
    return int32_t(std::clamp<int64_t>(w, INT32_MIN + 1, INT32_MAX));
}

// Units below 256 are looked up directly in an array. The others live in two parallel vectors,
// sorted by unit and filled as they are asked for.
int32_t TSharedFont::CharWidth(char16_t unit) {
    if (unit < 256) {
        int32_t& w = NarrowWidths_[unit];
        if (w == kUnmeasured) w = Measure(unit);
        return w;
    }
    const auto it = std::lower_bound(WideChars_.begin(), WideChars_.end(), unit);
    const size_t at = size_t(it - WideChars_.begin());
    if (it != WideChars_.end() && *it == unit) return WideWidths_[at];
    // These three spaces are computed from the em size instead of being measured: with an em of
    // 20, the en space is 10, the em space 20 and the four-per-em space 5.
    const int32_t em = Metrics.tmHeight - Metrics.tmInternalLeading;
    int32_t w;
    switch (unit) {
        case 0x2002: w = MulDiv(em, 50, 100); break;  // en space
        case 0x2003: w = em; break;                   // em space
        case 0x2005: w = MulDiv(em, 25, 100); break;  // four-per-em space
        default: w = Measure(unit);
    }
    // The insertion invalidates the iterator, so the second vector uses the index taken before it.
    // Both must grow at the same position to stay parallel.
    WideChars_.insert(it, unit);
    WideWidths_.insert(WideWidths_.begin() + ptrdiff_t(at), w);
    return w;
}

int32_t TKerningPairs::Amount(char16_t first, char16_t second) const {
    const auto it = std::lower_bound(Pairs.begin(), Pairs.end(), std::make_pair(first, second),
                                     [](const KERNINGPAIR& p, const std::pair<char16_t, char16_t>& key) {
                                         return p.wFirst != key.first ? p.wFirst < key.first : p.wSecond < key.second;
                                     });
    // The search stops at the first pair not below the key, which may be a different pair, so both
    // characters are checked again. It needs the order that SelectKerning establishes.
    return it != Pairs.end() && it->wFirst == first && it->wSecond == second ? it->iKernAmount : 0;
}

// ---- the manager

int TFontManager::EnumFaceProc(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD, LPARAM param) {
    // Returning 1 continues the enumeration and 0 ends it, so skipped faces return 1 and only a
    // caught exception returns 0.
    auto& context = *reinterpret_cast<TEnumContext*>(param);
    try {
        if (!logFont || !metrics) return 1;
        if (!(metrics->tmPitchAndFamily & TMPF_VECTOR)) return 1;
        if (logFont->lfCharSet == OEM_CHARSET) return 1;
        size_t n = 0;
        while (n < LF_FACESIZE && logFont->lfFaceName[n]) ++n;
        const std::u16string_view name(logFont->lfFaceName, n);
        // Names with a leading '@' are the rotated variants for vertical text, which would
        // duplicate their upright faces.
        if (name.empty() || name.front() == u'@') return 1;
        TRegFont* font = context.Manager->RegisteredFont(name);
        if (!font) font = context.Manager->Register(name, logFont->lfCharSet);
        // GDI reports a face once for each character set it supports. The first one accepted fills
        // the record and later ones stop here; FontsChanged clears the flag so that the record is
        // filled afresh.
        if (font->Installed) return 1;  // an earlier character set of the face
        font->Charset = logFont->lfCharSet;
        font->PitchAndFamily = logFont->lfPitchAndFamily;
        font->Installed = true;
        font->Available = true;
        font->Symbol = font->Charset == SYMBOL_CHARSET;
        return 1;
    } catch (...) {
        context.Failed = true;
        return 0;
    }
}

TFontManager::TFontManager() {
    InitGraphics();
    // Private files must be added before the enumeration for their faces to be found by it.
    if (Portable && !ProgramFolder.empty()) AddPrivateFontFolder(ProgramFolder + u"Fonts");
    // Enumerating before the lookups below lets them find installed faces with their enumerated
    // character set; the given one is used only for a face that has to be registered.
    EnumerateFonts();
    // The faces the program names itself. Symbol and Wingdings are symbol
    // fonts whether or not the system has them.
    FindRegFont(u"Arial", DEFAULT_CHARSET);
    FindRegFont(u"Times New Roman", DEFAULT_CHARSET);
    FindRegFont(u"Symbol", SYMBOL_CHARSET);
    FindRegFont(u"Wingdings", SYMBOL_CHARSET);
}

// The GDI fonts are deleted before the private font files they may have been made from are
// removed.
TFontManager::~TFontManager() {
    Current_ = nullptr;
    Shared_.clear();
    Kerning_.clear();
    for (const std::u16string& file : PrivateFontFiles) RemoveFontResourceW(file.c_str());
    for (TRegFont* f : RegFonts_) delete f;
}

int32_t TFontManager::AddPrivateFontFolder(std::u16string_view folder) {
    std::error_code ec;
    std::vector<std::string> files;
    // Errors go into ec instead of being thrown, so a missing folder ends the loop at once and
    // gives 0.
    for (std::filesystem::directory_iterator it(Utf16ToUtf8(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (ext == ".otf" || ext == ".ttc" || ext == ".ttf") files.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes the files load in the same order each time.
    std::sort(files.begin(), files.end());
    int32_t added = 0;
    for (const std::string& file : files) {
        std::u16string path = Utf8ToUtf16(file);
        // Only files that GDI accepted are remembered, so the destructor removes just those.
        if (AddFontResourceW(path.c_str()) > 0) {
            PrivateFontFiles.push_back(std::move(path));
            ++added;
        }
    }
    // The program's windows hear of the new faces as of any font change.
    if (added > 0) PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    return added;
}

// DEFAULT_CHARSET with an empty face name asks for all faces in all character sets. It can run
// again, because the callback reuses a record of the same name.
void TFontManager::EnumerateFonts() {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    TEnumContext context{this};
    EnumFontFamiliesExW(ScreenDC, &lf, EnumFaceProc, reinterpret_cast<LPARAM>(&context), 0);
    if (context.Failed) throw std::bad_alloc();
    // DirectWrite adds the full names of its fonts; without it the list is
    // empty and nothing changes here.
    for (TRegFont* f : RegFonts_)
        if (!f->Available && IsDirectWriteName(f->Name)) f->Available = true;
}

bool TFontManager::IsDirectWriteName(std::u16string_view name) const {
    // DirectWriteNames has to be sorted by CompareNames, not by plain unit order, for this search
    // to work.
    return std::binary_search(DirectWriteNames.begin(), DirectWriteNames.end(), name,
                              [](std::u16string_view a, std::u16string_view b) { return CompareNames(a, b) < 0; });
}

TRegFont* TFontManager::RegisteredFont(std::u16string_view name) const {
    const auto it =
            std::lower_bound(RegFonts_.begin(), RegFonts_.end(), name,
                             [](const TRegFont* f, std::u16string_view n) { return CompareNames(f->Name, n) < 0; });
    return it != RegFonts_.end() && CompareNames((*it)->Name, name) == 0 ? *it : nullptr;
}

// Does not look for an existing record, so callers must have tried RegisteredFont first; otherwise
// a name could appear twice.
TRegFont* TFontManager::Register(std::u16string_view name, int32_t charset) {
    const auto it =
            std::lower_bound(RegFonts_.begin(), RegFonts_.end(), name,
                             [](const TRegFont* f, std::u16string_view n) { return CompareNames(f->Name, n) < 0; });
    // The record is owned here until it is in the list, so it is freed if the insertion throws.
    auto font = std::make_unique<TRegFont>(name, charset);
    font->Available = IsDirectWriteName(name);
    TRegFont* f = font.get();
    RegFonts_.insert(it, f);
    font.release();
    return f;
}

TRegFont* TFontManager::FindRegFont(std::u16string_view name, int32_t charset) {
    // An exact match wins, so a face whose real name ends in one of the suffixes below is found as
    // itself.
    if (TRegFont* f = RegisteredFont(name)) return f;
    // "Arial CE" and the like name a character set of their base face.
    const size_t blank = name.rfind(u' ');
    if (blank != std::u16string_view::npos && blank + 1 < name.size() &&
        std::all_of(name.begin() + ptrdiff_t(blank) + 1, name.end(), [](char16_t c) { return c >= 33 && c <= 128; })) {
        // For "Arial CE" the suffix is " CE" and the base "Arial". If the base is not registered
        // either, the full name gets a record of its own.
        const std::u16string_view suffix = name.substr(blank);
        for (const std::u16string_view known : {u" Baltic", u" Tur", u" Greek", u" Cyr", u" CE"}) {
            if (CompareNames(suffix, known) != 0) continue;
            if (TRegFont* f = RegisteredFont(name.substr(0, blank))) return f;
            break;
        }
    }
    return Register(name, charset);
}

void TFontManager::ForgetDocument(TDoc* doc) {
    for (TRegFont* f : RegFonts_) f->Users.Remove(doc);
}

// On false, font keeps its value. An empty name is accepted while font is undefined, which leaves
// it undefined.
bool TFontManager::ConfirmFontName(int32_t& font, std::u16string_view name, const std::function<void()>& focusEdit) {
    if (name.empty()) {
        if (font == kUndefined32) return true;
        ShowMsg(Txt(TText::ValueCannotBeBlank), kMsgError, kButtonsOK);
        if (focusEdit) focusEdit();
        return false;
    }
    // The test is for the exact name, so "Arial CE" brings up the question even where the lookup
    // below then settles on Arial.
    if (!RegisteredFont(name)) {
        if (focusEdit) focusEdit();
        if (ShowMsg(Format(Txt(TText::FontUnavailableQuestion), {name}), kMsgConfirmation, kButtonsYesNo) == kResultNo)
            return false;
    }
    font = int32_t(FindRegFont(name, ANSI_CHARSET)->Handle);
    return true;
}

void TFontManager::FillFontNames(TStrings& strings) {
    strings.BeginUpdate();
    strings.Clear();
    // Favourites come in the order of the options and need only be registered, while the second
    // part takes only installed faces and leaves out those named here.
    for (const std::u16string& name : GeneralOptions.FavFonts)
        if (TRegFont* f = RegisteredFont(name)) strings.AddObjectW(f->Name, f);
    if (!(GeneralOptions.Flags & kFavouriteFontsOnly)) {
        for (TRegFont* f : RegFonts_) {
            if (!f->Installed) continue;
            if (std::any_of(GeneralOptions.FavFonts.begin(), GeneralOptions.FavFonts.end(),
                            [&](const std::u16string& name) { return CompareNames(name, f->Name) == 0; }))
                continue;
            strings.AddObjectW(f->Name, f);
        }
    }
    strings.EndUpdate();
}

// Leaves the new font selected in dc, which SelectFont counts on when it records the DC as holding
// it.
std::unique_ptr<TSharedFont> TFontManager::CreateSharedFont(const TCharFormat& format, int32_t height, HDC dc) const {
    std::unique_ptr<TSharedFont> f(new TSharedFont);
    f->Format = format;
    f->Format[kCharSize] = height;
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = format[kCharBold] == 0 ? FW_NORMAL : format[kCharBold] == 1 ? FW_BOLD : FW_DONTCARE;
    lf.lfItalic = BYTE(format[kCharItalic] & 0xFF);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = FontQuality();
    // If the handle leads to no record, the face name stays empty and GDI picks a face.
    if (const TRegFont* reg = RegFontOf(THandle(format[kCharFont]))) PutFaceName(lf, reg->Name);
    f->Handle = CreateFontIndirectW(&lf);
    // Must precede the early return, as CharWidth reads this table even when there is no GDI font.
    std::fill(std::begin(f->NarrowWidths_), std::end(f->NarrowWidths_), TSharedFont::kUnmeasured);
    // Without a font (no fonts at all) the metrics stay 0 and every width
    // measures 0.
    if (!f->Handle) return f;
    SelectObject(dc, f->Handle);
    ReadSharedMetrics(dc, *f);
    const int32_t scale = ScaleOf(format);
    if (scale != 100) {
        // Scaling needs the natural average width first, hence the second font: average 10 at 150
        // percent gives 15. The minimum is 1 because an lfWidth of 0 means the natural width.
        lf.lfWidth = std::max(1, MulDiv(f->Metrics.tmAveCharWidth, scale, 100));
        if (HFONT scaled = CreateFontIndirectW(&lf)) {
            // The scaled font replaces the first one in dc before that one is deleted. If it could
            // not be made, the unscaled font and its metrics stay.
            SelectObject(dc, scaled);
            DeleteObject(f->Handle);
            f->Handle = scaled;
            ReadSharedMetrics(dc, *f);
        }
    }
    return f;
}

// Whether dc is the one the current font was last selected into and still
// holds it: the reference DC is also the back buffer's, into which painters
// select fonts of their own.
bool TFontManager::HoldsFont(HDC dc, const TSharedFont& font) const {
    return dc == CurrentDC_ && GetCurrentObject(dc, OBJ_FONT) == font.Handle;
}

// Tries the current font, then the cache, then makes a new one; each path counts one use.
TSharedFont* TFontManager::SelectFont(const TCharFormat& format, int32_t height, bool select, HDC dc) {
    if (Current_ && SameKey(Current_->Format, format, height)) {
        if (select && !HoldsFont(dc, *Current_)) {
            SelectObject(dc, Current_->Handle);
            CurrentDC_ = dc;
        }
    } else {
        TSharedFont* hit = nullptr;
        for (const auto& f : Shared_) {
            if (f.get() != Current_ && SameKey(f->Format, format, height)) {
                hit = f.get();
                break;
            }
        }
        if (!hit) {
            HDC target = dc ? dc : ServiceDC();
            // Reading the metrics selects the new font into target, so it ends up there even when
            // select is false. The cache holds pointers, so fonts handed out earlier keep their
            // addresses when the vector shifts.
            Shared_.insert(Shared_.begin(), CreateSharedFont(format, height, target));
            Current_ = Shared_.front().get();
            CurrentDC_ = target;
            ++Current_->UseCount;
            return Current_;
        }
        Current_ = hit;
        // The font is now current but not yet in a DC; clearing this keeps HoldsFont from trusting
        // the previous font's DC.
        CurrentDC_ = nullptr;
        if (select) {
            SelectObject(dc, hit->Handle);
            CurrentDC_ = dc;
        }
    }
    ++Current_->UseCount;
    return Current_;
}

// The font must still be in the cache, since only its address is kept as current.
void TFontManager::SelectFont(TSharedFont& font, bool select, HDC dc) {
    if (Current_ != &font) {
        Current_ = &font;
        CurrentDC_ = nullptr;
    }
    if (select && !HoldsFont(dc, font)) {
        SelectObject(dc, font.Handle);
        CurrentDC_ = dc;
    }
    ++font.UseCount;
}

TKerningPairs* TFontManager::SelectKerning(const TCharFormat& format, int32_t height, HDC dc) {
    if (CurrentKerning_ && SameKey(CurrentKerning_->Format, format, height)) return CurrentKerning_;
    for (auto it = Kerning_.rbegin(); it != Kerning_.rend(); ++it) {
        if (SameKey((*it)->Format, format, height)) {
            CurrentKerning_ = it->get();
            return CurrentKerning_;
        }
    }
    auto pairs = std::make_unique<TKerningPairs>();
    pairs->Format = format;
    pairs->Format[kCharSize] = height;
    // The pairs are read from the key's own font, whatever dc held.
    HDC target = dc ? dc : ServiceDC();
    // GetKerningPairsW reads whatever font the DC holds, so this must come first. As a side
    // effect, a kerning miss also changes the current shared font.
    SelectFont(format, height, true, target);
    constexpr DWORD kMaxPairs = 1u << 22;
    // The first call only asks for the number of pairs. A failure, zero or a count above the limit
    // leaves the list empty, and that empty list is cached too.
    const DWORD count = GetKerningPairsW(target, 0, nullptr);
    if (count > 0 && count != GDI_ERROR && count <= kMaxPairs) {
        pairs->Pairs.resize(count);
        const DWORD got = GetKerningPairsW(target, count, pairs->Pairs.data());
        pairs->Pairs.resize(got == GDI_ERROR ? 0 : std::min(got, count));
        const auto before = [](const KERNINGPAIR& a, const KERNINGPAIR& b) {
            return a.wFirst != b.wFirst ? a.wFirst < b.wFirst : a.wSecond < b.wSecond;
        };
        // Amount needs this order. The stable sort keeps repeated pairs in the font's sequence, so
        // the first of them is the one found.
        if (!std::is_sorted(pairs->Pairs.begin(), pairs->Pairs.end(), before))
            std::stable_sort(pairs->Pairs.begin(), pairs->Pairs.end(), before);
    }
    Kerning_.push_back(std::move(pairs));
    CurrentKerning_ = Kerning_.back().get();
    return CurrentKerning_;
}

// Records are reset and not freed, because documents refer to them by handle.
void TFontManager::FontsChanged() {
    for (TRegFont* f : RegFonts_) {
        f->Installed = false;
        f->Available = false;
        f->ForgetCoverage();
    }
    EnumerateFonts();
    // The plain pointers are cleared along with the fonts and pairs they point to, so neither is
    // left dangling.
    Current_ = nullptr;
    CurrentDC_ = nullptr;
    Shared_.clear();
    CurrentKerning_ = nullptr;
    Kerning_.clear();
    ++Generation_;
    // Runs last, so the callback sees the new faces, empty caches and the raised generation.
    if (OnFontsChanged) OnFontsChanged();
}

void TFontManager::TrimSharedFonts() {
    // From here on the cache is in order of use, most used first, with later fonts inserted ahead
    // of it.
    std::stable_sort(Shared_.begin(), Shared_.end(),
                     [](const std::unique_ptr<TSharedFont>& a, const std::unique_ptr<TSharedFont>& b) {
                         return a->UseCount > b->UseCount;
                     });
    if (Shared_.size() <= kKeptSharedFonts) return;
    // Walks from the back, so an erasure does not move entries still to be visited. With 130 fonts
    // it looks at 129 and 128; if one is current it stays, leaving 129.
    for (size_t i = Shared_.size(); i-- > kKeptSharedFonts;)
        if (Shared_[i].get() != Current_) Shared_.erase(Shared_.begin() + ptrdiff_t(i));
    ++Generation_;
}

TFontManager& FontManager() {
    // The constructor must not call this function, directly or through others, because re-entering
    // the initialization of a static is undefined.
    static TFontManager* manager = new TFontManager;
    return *manager;
}

}  // namespace vlx
