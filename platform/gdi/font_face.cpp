// Font faces: the file in memory, FreeType for tables and outlines,
// HarfBuzz for the character map and advances, with caches per face.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/gdi/font.h"

namespace vlx::platform::gdi {

// Opens font files and answers questions about their faces in font units: metrics, glyph ids,
// advances, outlines, tables and kerning. TFace::Open hands out shared faces from a process-wide
// cache. On a miss, Load reads the file into memory and sets up FreeType and HarfBuzz over those
// same bytes. Later queries fill per-face caches on first use, and they build on each other:
// CharKerning needs Kerning, and both need Unicodes and Glyph. The caches have no locking of their
// own, so callers must hold the font lock while they query a face. The UTF-16 helpers at the end
// serve the naming code.
std::recursive_mutex& FontLock() {
    // The mutex is allocated once and not freed, so a face destroyed during process exit can still
    // lock it.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

void* FreeTypeLibrary() {
    // The initializer runs once, even with several threads arriving together. A failure is kept as
    // null and not tried again, so callers must test the result.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) return FT_Library(nullptr);
        return l;
    }();
    return library;
}

namespace {

FT_Library Library() { return static_cast<FT_Library>(FreeTypeLibrary()); }

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        // ftell gives -1 on failure, so the test for a positive size rejects that case together
        // with empty files.
        const long size = std::ftell(f);
        if (size > 0 && size_t(size) <= kMaxFontFileBytes && std::fseek(f, 0, SEEK_SET) == 0) {
            try {
                out.resize(size_t(size));
                // A short read counts as failure, although out then already has its full size;
                // callers must not use its contents after false.
                ok = std::fread(out.data(), 1, out.size(), f) == out.size();
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
    }
    std::fclose(f);
    return ok;
}

// A name from the name table: Windows Unicode names in US English first,
// then any Windows Unicode name, then a Macintosh Roman one.
std::u16string SfntName(FT_Face face, FT_UShort id) {
    // Fonts without a name table report a count of zero, which leads to an empty string and lets
    // FillMetrics fall back to FreeType's own names.
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    int best = -1, bestRank = 0;
    FT_SfntName chosen{};
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName n;
        if (FT_Get_Sfnt_Name(face, i, &n) != 0 || n.name_id != id) continue;
        int rank = 0;
        if (n.platform_id == TT_PLATFORM_MICROSOFT &&
            (n.encoding_id == TT_MS_ID_UNICODE_CS || n.encoding_id == 10 || n.encoding_id == TT_MS_ID_SYMBOL_CS))
            rank = n.language_id == 0x409 ? 3 : 2;
        else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN && n.language_id == 0)
            rank = 1;
        // The strict comparison keeps the first record among equals and skips rank 0, the records
        // in encodings that are not handled here.
        if (rank > bestRank) {
            bestRank = rank;
            best = int(i);
            // This copies the record but not its text: the string pointer still refers to memory
            // of the face, which must stay open until the text is decoded below.
            chosen = n;
        }
    }
    std::u16string out;
    if (best < 0) return out;
    if (bestRank >= 2) {
        // Windows names are big-endian UTF-16, so the bytes 0x00 0x41 give U+0041. An odd last
        // byte is dropped.
        for (FT_UInt i = 0; i + 1 < chosen.string_len; i += 2)
            out.push_back(char16_t(chosen.string[i] << 8 | chosen.string[i + 1]));
    } else {
        for (FT_UInt i = 0; i < chosen.string_len; ++i) out.push_back(char16_t(chosen.string[i]));
    }
    return out;
}

// Whether the maps of a face's 'cmap' table include a Unicode one and a
// Windows symbol one. The table is read itself: FreeType adds a Unicode map
// of its own to a compact-outline font that has none. False, false when the
// face has no such table.
void CmapKinds(FT_Face face, bool& unicode, bool& symbol) {
    unicode = symbol = false;
    const FT_ULong tag = TableTag('c', 'm', 'a', 'p');
    FT_ULong length = 0;
    // With a null buffer FreeType only reports the table's length. Fewer than 4 bytes cannot hold
    // the header, which is a version and a record count of two bytes each.
    if (!FT_IS_SFNT(face) || FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length < 4) return;
    uint8_t head[4];
    FT_ULong n = sizeof(head);
    if (FT_Load_Sfnt_Table(face, tag, 0, head, &n) != 0) return;
    // The count in the header is cut to the 8-byte records that fit in the table. With a length of
    // 28 and a claimed count of 10, (28 - 4) / 8 leaves 3.
    const size_t count = std::min<size_t>(size_t(head[2]) << 8 | head[3], (length - 4) / 8);
    if (count == 0) return;
    std::vector<uint8_t> records(count * 8);
    n = FT_ULong(records.size());
    if (FT_Load_Sfnt_Table(face, tag, 4, records.data(), &n) != 0) return;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r = records.data() + 8 * i;
        const int platform = r[0] << 8 | r[1], encoding = r[2] << 8 | r[3];
        // Platform 0 is Unicode; platform 3 is Windows, where encoding 1 covers the first plane,
        // 10 all of Unicode and 0 a symbol font.
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) unicode = true;
        if (platform == 3 && encoding == 0) symbol = true;
    }
}

// Works in two passes: values are copied from the tables that exist, then gaps are filled with
// fallbacks, so each fallback must come after the table that could supply the value. Fields that
// no table sets keep what m held before, so pass a freshly constructed TFaceMetrics.
void FillMetrics(FT_Face face, TFaceMetrics& m) {
    m.UnitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    m.XMin = int(face->bbox.xMin);
    m.YMin = int(face->bbox.yMin);
    m.XMax = int(face->bbox.xMax);
    m.YMax = int(face->bbox.yMax);
    const char* format = FT_Get_Font_Format(face);
    m.Cff = format && std::string_view(format) == "CFF";
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (hhea) {
        m.HheaAscender = hhea->Ascender;
        m.HheaDescender = hhea->Descender;
        m.HheaLineGap = hhea->Line_Gap;
        m.MaxAdvance = hhea->advance_Width_Max;
        m.CaretRise = hhea->caret_Slope_Rise;
        m.CaretRun = hhea->caret_Slope_Run;
    } else {
        m.HheaAscender = face->ascender;
        m.HheaDescender = face->descender;
        // The line gap is what the line height has beyond ascent and descent. The descender is
        // negative: height 1200, ascender 900 and descender -250 give 1200 - 1150 = 50.
        m.HheaLineGap = std::max(0, int(face->height) - (face->ascender - face->descender));
        m.MaxAdvance = face->max_advance_width;
    }
    auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    if (head) m.LowestPpem = head->Lowest_Rec_PPEM;
    m.Bold = face->style_flags & FT_STYLE_FLAG_BOLD;
    m.Italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType uses version 0xFFFF to mark an OS/2 table that is not there.
    if (os2 && os2->version != 0xFFFF) {
        m.WinAscent = os2->usWinAscent;
        m.WinDescent = os2->usWinDescent;
        m.TypoAscender = os2->sTypoAscender;
        m.TypoDescender = os2->sTypoDescender;
        m.TypoLineGap = os2->sTypoLineGap;
        m.AvgCharWidth = os2->xAvgCharWidth;
        m.Weight = os2->usWeightClass;
        m.FsSelection = os2->fsSelection;
        m.FsType = os2->fsType;
        for (int i = 0; i < 10; ++i) m.Panose[i] = os2->panose[i];
        m.SubXSize = os2->ySubscriptXSize;
        m.SubYSize = os2->ySubscriptYSize;
        m.SubXOffset = os2->ySubscriptXOffset;
        m.SubYOffset = os2->ySubscriptYOffset;
        m.SupXSize = os2->ySuperscriptXSize;
        m.SupYSize = os2->ySuperscriptYSize;
        m.SupXOffset = os2->ySuperscriptXOffset;
        m.SupYOffset = os2->ySuperscriptYOffset;
        m.StrikeoutSize = os2->yStrikeoutSize;
        m.StrikeoutPosition = os2->yStrikeoutPosition;
        // The table grew over time: these fields exist from version 2 on, and the code-page bits
        // below from version 1 on. In older tables the defaults stay.
        if (os2->version >= 2) {
            m.XHeight = os2->sxHeight;
            m.CapHeight = os2->sCapHeight;
            m.DefaultChar = os2->usDefaultChar;
            m.BreakChar = os2->usBreakChar ? os2->usBreakChar : 0x20;
        }
        m.FirstChar = os2->usFirstCharIndex;
        m.LastChar = os2->usLastCharIndex;
        m.Signature.fsUsb[0] = DWORD(os2->ulUnicodeRange1);
        m.Signature.fsUsb[1] = DWORD(os2->ulUnicodeRange2);
        m.Signature.fsUsb[2] = DWORD(os2->ulUnicodeRange3);
        m.Signature.fsUsb[3] = DWORD(os2->ulUnicodeRange4);
        if (os2->version >= 1) {
            m.Signature.fsCsb[0] = DWORD(os2->ulCodePageRange1);
            m.Signature.fsCsb[1] = DWORD(os2->ulCodePageRange2);
        }
        // Bit 5 of fsSelection means bold and bit 0 italic. Either source is enough, so a style
        // flag already found by FreeType is not lost.
        m.Bold = m.Bold || (os2->fsSelection & 0x20);
        m.Italic = m.Italic || (os2->fsSelection & 0x01);
    }
    // The Windows descent counts downwards as a positive number while the hhea descender is
    // negative below the baseline, hence the changed sign: -250 becomes 250.
    if (m.WinAscent == 0 && m.WinDescent == 0) {
        m.WinAscent = std::max(0, m.HheaAscender);
        m.WinDescent = std::max(0, -m.HheaDescender);
    }
    if (m.TypoAscender == 0 && m.TypoDescender == 0) {
        m.TypoAscender = m.HheaAscender;
        m.TypoDescender = m.HheaDescender;
        m.TypoLineGap = m.HheaLineGap;
    }
    // Last resort when the hhea values gave nothing either, so the cell height is not zero. An em
    // of 1000 gives 800 up and 200 down.
    if (m.WinAscent + m.WinDescent <= 0) {
        m.WinAscent = m.UnitsPerEm * 4 / 5;
        m.WinDescent = m.UnitsPerEm / 5;
    }
    if (m.StrikeoutSize <= 0) m.StrikeoutSize = std::max(1, m.UnitsPerEm / 20);
    if (m.StrikeoutPosition == 0) m.StrikeoutPosition = m.UnitsPerEm * 3 / 10;
    if (m.XHeight == 0) m.XHeight = m.UnitsPerEm / 2;
    if (m.CapHeight == 0) m.CapHeight = m.UnitsPerEm * 7 / 10;
    // A zero subscript height is taken as a sign that the whole group is unset, so superscript
    // sizes are replaced as well. For an em of 2048 the sizes become 1365 and the offsets 292 and
    // 921.
    if (m.SubYSize == 0) {
        m.SubXSize = m.SupXSize = m.SubYSize = m.SupYSize = m.UnitsPerEm * 2 / 3;
        m.SubYOffset = m.UnitsPerEm / 7;
        m.SupYOffset = m.UnitsPerEm * 9 / 20;
    }
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    if (post) {
        m.UnderlinePosition = post->underlinePosition;
        m.UnderlineThickness = post->underlineThickness;
        // The table holds degrees as 16.16 fixed point, counter-clockwise from the vertical. A
        // slant of -12 degrees is stored as -786432 and becomes -120.
        m.ItalicAngle = int(std::lround(double(post->italicAngle) / 65536.0 * 10));
        m.FixedPitch = post->isFixedPitch != 0;
    } else {
        m.UnderlinePosition = face->underline_position;
        m.UnderlineThickness = face->underline_thickness;
    }
    m.FixedPitch = m.FixedPitch || FT_IS_FIXED_WIDTH(face);
    if (m.UnderlineThickness <= 0) m.UnderlineThickness = std::max(1, m.UnitsPerEm / 20);
    // Negative because the underline lies below the baseline and y grows upwards; an em of 2048
    // gives -204.
    if (m.UnderlinePosition == 0) m.UnderlinePosition = -m.UnitsPerEm / 10;
    if (m.AvgCharWidth <= 0) m.AvgCharWidth = m.MaxAdvance > 0 ? m.MaxAdvance / 2 : m.UnitsPerEm / 2;
    if (m.MaxAdvance <= 0) m.MaxAdvance = m.UnitsPerEm;
    // A font with only a symbol character map.
    bool unicode = false;
    CmapKinds(face, unicode, m.Symbol);
    // Formats such as Type 1 have no 'cmap' table, so CmapKinds found nothing and FreeType's list
    // of character maps decides instead.
    if (!FT_IS_SFNT(face)) {
        for (int i = 0; i < face->num_charmaps; ++i) {
            const FT_CharMap cm = face->charmaps[i];
            if (cm->encoding == FT_ENCODING_MS_SYMBOL) m.Symbol = true;
            if (cm->encoding == FT_ENCODING_UNICODE) unicode = true;
        }
    }
    // A face that has both kinds of map counts as a Unicode face.
    m.Symbol = m.Symbol && !unicode;
    // Bit 31 of the code-page bits stands for the symbol character set. It is set here even when
    // the OS/2 table does not claim it.
    if (m.Symbol) m.Signature.fsCsb[0] |= 0x80000000u;
    // The family of the Panose classification (Latin text faces).
    if (m.Panose[0] == 2) {
        const uint8_t serif = m.Panose[1];
        // Proportion 9 means monospaced and is tested before the serif style. Serif styles 11 to
        // 13 are sans serif; 0 and 1 mean "any" and "no fit" and leave the family undecided.
        if (m.Panose[3] == 9) {
            m.FamilyBits = FF_MODERN;
        } else if (serif >= 11 && serif <= 13) {
            m.FamilyBits = FF_SWISS;
        } else if (serif >= 2) {
            m.FamilyBits = FF_ROMAN;
        }
    } else if (m.Panose[0] == 3) {
        m.FamilyBits = FF_SCRIPT;
    } else if (m.Panose[0] == 4 || m.Panose[0] == 5) {
        m.FamilyBits = FF_DECORATIVE;
    }
    // The fixed-pitch flag overrides whatever the Panose class suggested, so this has to come
    // after it.
    if (m.FixedPitch) m.FamilyBits = FF_MODERN;
    m.Family = SfntName(face, TT_NAME_ID_FONT_FAMILY);
    m.Style = SfntName(face, TT_NAME_ID_FONT_SUBFAMILY);
    m.FullName = SfntName(face, TT_NAME_ID_FULL_NAME);
    m.PostScriptName = SfntName(face, TT_NAME_ID_PS_NAME);
    if (m.Family.empty() && face->family_name) m.Family = Utf8ToUtf16(face->family_name);
    if (m.Style.empty() && face->style_name) m.Style = Utf8ToUtf16(face->style_name);
    // Needs the family and style fallbacks above to have run: family "Example" and style "Bold"
    // give "Example Bold".
    if (m.FullName.empty()) m.FullName = m.Style.empty() ? m.Family : m.Family + u" " + m.Style;
}

}  // namespace

// ---- faces

namespace {

uint64_t NextFaceId() {
    // Ids start at 1. Relaxed order is enough because the ids need only be distinct and order no
    // other memory.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

TFace::TFace(std::string path, int index) : Path(std::move(path)), Index(index), Id(NextFaceId()) {}

// Also runs for a face whose Load failed halfway, so each handle is tested. FreeType and HarfBuzz
// both point into Data_, which is a member and therefore outlives this body; the handles must be
// released here.
TFace::~TFace() {
    {
        // The mutex is recursive, so a thread that already holds the font lock can drop the last
        // reference to a face.
        std::lock_guard lock(FontLock());
        ForgetFaceGlyphs(Id);
    }
    if (HbFont_) hb_font_destroy(static_cast<hb_font_t*>(HbFont_));
    if (HbFace_) hb_face_destroy(static_cast<hb_face_t*>(HbFace_));
    if (Blob_) hb_blob_destroy(static_cast<hb_blob_t*>(Blob_));
    if (Ft_) FT_Done_Face(static_cast<FT_Face>(Ft_));
}

namespace {

// Faces by file and index, read once; forgotten when the set of fonts
// changes, so a font file replaced under the same name is read again (the
// fonts that use the old face keep it until they go).
struct TFaceCache {
    // A null entry stands for a file that could not be loaded.
    std::map<std::pair<std::string, int>, std::shared_ptr<TFace>> Faces;
    uint64_t Generation = 0;
};

}  // namespace

std::shared_ptr<TFace> TFace::Open(const std::string& path, int index) {
    static auto* state = new TFaceCache;
    auto* cache = &state->Faces;
    // Compared on each call, so a change in the set of fonts takes effect at the next Open without
    // anyone having to notify this cache.
    if (state->Generation != FontGeneration()) {
        cache->clear();
        state->Generation = FontGeneration();
    }
    const auto key = std::make_pair(path, index);
    auto it = cache->find(key);
    if (it != cache->end()) return it->second;
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<TFace> face(new TFace(path, index));
    // Dropping the face here runs its destructor, which releases whatever Load had already set up.
    if (!face->Load()) face = nullptr;
    // Failures are remembered too, so a broken file is read once.
    (*cache)[key] = face;
    return face;
}

// FreeType opens the path itself, so the file is not read whole into memory and no entry is made
// in the face cache. As in Load, faces without scalable outlines are refused.
bool TFace::ReadInfo(const std::string& path, int index, TFaceMetrics& out) {
    FT_Library library = Library();
    if (!library) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &face) != 0) return false;
    const bool ok = (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0;
    if (ok) FillMetrics(face, out);
    FT_Done_Face(face);
    return ok;
}

int TFace::CountFaces(const std::string& path) {
    FT_Library library = Library();
    if (!library) return 0;
    FT_Face face = nullptr;
    // Index -1 asks FreeType only to recognise the file and report how many faces it has; the
    // result is not a usable face.
    if (FT_New_Face(library, path.c_str(), -1, &face) != 0) return 0;
    const int count = int(std::max<FT_Long>(0, face->num_faces));
    FT_Done_Face(face);
    return count;
}

bool TFace::Load() {
    FT_Library library = Library();
    // A negative index would make FreeType merely probe the file, as CountFaces does, so it is
    // refused.
    if (!library || Index < 0 || !ReadFile(Path, Data_)) return false;
    FT_Face face = nullptr;
    // FreeType does not copy the bytes: Data_ must not be resized or reassigned from here on.
    if (FT_New_Memory_Face(library, Data_.data(), FT_Long(Data_.size()), Index, &face) != 0) return false;
    // Stored before the next check so that the destructor frees the face if that check fails.
    Ft_ = face;
    if (!(face->face_flags & FT_FACE_FLAG_SCALABLE)) return false;
    FillMetrics(face, M);
    GlyphCount = uint32_t(std::max<FT_Long>(0, face->num_glyphs));
    // The blob refers to Data_ in place, and having no destroy callback it leaves ownership with
    // the vector.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(Data_.data()), unsigned(Data_.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    Blob_ = blob;
    hb_face_t* hbFace = hb_face_create(blob, unsigned(Index));
    HbFace_ = hbFace;
    hb_font_t* font = hb_font_create(hbFace);
    HbFont_ = font;
    // With the scale equal to the em, HarfBuzz's advances come out in font units, the same as
    // FreeType's unscaled outlines.
    hb_font_set_scale(font, M.UnitsPerEm, M.UnitsPerEm);
    Advances_.assign(GlyphCount, INT32_MIN);
    return true;
}

uint32_t TFace::Glyph(char32_t c) {
    if (c < 0x10000) {
        // Characters of the first plane are cached in pages of 256, allocated when first touched:
        // U+20AC is slot 0xAC of page 0x20.
        const size_t page = c >> 8;
        if (CmapPages_.empty()) CmapPages_.resize(256);
        auto& p = CmapPages_[page];
        if (!p) {
            p = std::make_unique<std::array<uint32_t, 256>>();
            p->fill(0);
        }
        uint32_t& slot = (*p)[c & 0xFF];
        if (slot == 0) {
            hb_codepoint_t g = 0;
            if (!hb_font_get_nominal_glyph(static_cast<hb_font_t*>(HbFont_), c, &g)) g = 0;
            // Storing the glyph plus one keeps 0 free for "not looked up", so a missing character
            // is remembered as 1 and not searched again.
            slot = g + 1;
        }
        return slot - 1;
    }
    hb_codepoint_t g = 0;
    // Characters beyond the first plane are looked up each time, without a cache.
    if (c > 0x10FFFF || !hb_font_get_nominal_glyph(static_cast<hb_font_t*>(HbFont_), c, &g)) return 0;
    return g;
}

int32_t TFace::AdvanceUnits(uint32_t glyph) {
    // Advances_ has GlyphCount entries, so an id outside the face gets advance 0.
    if (glyph >= Advances_.size()) return 0;
    int32_t& a = Advances_[glyph];
    if (a == INT32_MIN) a = hb_font_get_glyph_h_advance(static_cast<hb_font_t*>(HbFont_), glyph);
    return a;
}

// Asks for the length first, then reads into a buffer of that size. An empty table counts as
// present. When false comes back after the resize, out no longer holds its old contents.
bool TFace::Table(uint32_t tag, std::vector<uint8_t>& out) const {
    if (tag == 0) {
        out.assign(Data_.begin(), Data_.end());
        return true;
    }
    FT_ULong length = 0;
    auto* face = static_cast<FT_Face>(Ft_);
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) return false;
    if (length > kMaxFontFileBytes) return false;
    try {
        out.resize(length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (length == 0) return true;
    return FT_Load_Sfnt_Table(face, tag, 0, out.data(), &length) == 0;
}

// The pointer goes into Outlines_. Adding other glyphs does not move it, but a call that empties a
// full cache makes it dangle, so do not keep it across calls for other glyphs. Failures give null
// and are not remembered.
const TGlyphOutline* TFace::Outline(uint32_t glyph) {
    auto it = Outlines_.find(glyph);
    if (it != Outlines_.end()) return &it->second;
    auto* face = static_cast<FT_Face>(Ft_);
    if (glyph >= GlyphCount) return nullptr;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return nullptr;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    // The whole cache is dropped once it holds more than 8192 outlines, which bounds it without
    // tracking use. This must come before the insertion below, whose address is returned.
    if (Outlines_.size() > 8192) Outlines_.clear();
    // The outline lives in the face's single glyph slot, which the next FT_Load_Glyph overwrites,
    // so its points are copied.
    const FT_Outline& o = face->glyph->outline;
    TGlyphOutline out;
    out.X.resize(size_t(o.n_points));
    out.Y.resize(size_t(o.n_points));
    out.Tags.assign(o.tags, o.tags + o.n_points);
    out.Contours.assign(o.contours, o.contours + o.n_contours);
    for (int i = 0; i < o.n_points; ++i) {
        out.X[size_t(i)] = int32_t(o.points[i].x);
        out.Y[size_t(i)] = int32_t(o.points[i].y);
    }
    // A blank glyph such as a space still yields an entry, with no points and a box of zeros. The
    // control box includes off-curve points, so it can be larger than the visible shape.
    if (o.n_points > 0) {
        FT_BBox box;
        FT_Outline_Get_CBox(&o, &box);
        out.XMin = int32_t(box.xMin);
        out.YMin = int32_t(box.yMin);
        out.XMax = int32_t(box.xMax);
        out.YMax = int32_t(box.yMax);
    }
    return &Outlines_.emplace(glyph, std::move(out)).first->second;
}

const std::vector<char32_t>& TFace::Unicodes() {
    if (Unicodes_) return *Unicodes_;
    hb_set_t* set = hb_set_create();
    hb_face_collect_unicodes(static_cast<hb_face_t*>(HbFace_), set);
    std::vector<char32_t> out;
    // The invalid value makes hb_set_next start at the smallest member. The ascending order
    // matters: Kerning and CharKerning stop at the first character above U+FFFF.
    hb_codepoint_t c = HB_SET_VALUE_INVALID;
    while (hb_set_next(set, &c)) out.push_back(char32_t(c));
    hb_set_destroy(set);
    Unicodes_ = std::move(out);
    return *Unicodes_;
}

const std::vector<TGlyphKern>& TFace::Kerning() {
    if (Kerning_) return *Kerning_;
    std::vector<TGlyphKern> pairs;
    // Only glyphs that characters of the first plane map to can be reported.
    std::vector<uint8_t> wanted(std::min<size_t>(GlyphCount, 0x10000), 0);
    for (char32_t c : Unicodes()) {
        if (c > 0xFFFF) break;
        const uint32_t g = Glyph(c);
        if (g < wanted.size()) wanted[g] = 1;
    }
    std::vector<uint8_t> table;
    // ReadKernTable is not given the wanted glyphs, so the filter below is what removes its pairs
    // for other glyphs.
    if (Table(TableTag('k', 'e', 'r', 'n'), table)) ReadKernTable(table, pairs);
    if (Table(TableTag('G', 'P', 'O', 'S'), table)) ReadGposKerning(table, wanted, pairs);
    // Afterwards both glyphs of each pair are below wanted.size(), at most 0x10000. CharKerning
    // relies on this when it indexes its own table by glyph id without a check.
    std::erase_if(pairs, [&](const TGlyphKern& p) {
        return p.First >= wanted.size() || p.Second >= wanted.size() || !wanted[p.First] || !wanted[p.Second];
    });
    NormalizeKerning(pairs);
    Kerning_ = std::move(pairs);
    return *Kerning_;
}

const std::vector<KERNINGPAIR>& TFace::CharKerning() {
    if (CharKerning_) return *CharKerning_;
    const std::vector<TGlyphKern>& pairs = Kerning();
    std::vector<KERNINGPAIR> out;
    if (!pairs.empty()) {
        // The characters of each glyph that has pairs.
        std::unordered_map<uint32_t, std::vector<WCHAR>> chars;
        std::vector<uint8_t> used(0x10000, 0);
        for (const TGlyphKern& p : pairs) used[p.First] = used[p.Second] = 1;
        for (char32_t c : Unicodes()) {
            if (c > 0xFFFF) break;
            const uint32_t g = Glyph(c);
            if (g < used.size() && used[g]) chars[g].push_back(WCHAR(c));
        }
        for (const TGlyphKern& p : pairs) {
            auto a = chars.find(p.First), b = chars.find(p.Second);
            if (a == chars.end() || b == chars.end()) continue;
            // Several characters can share a glyph, so a glyph pair expands to each combination:
            // two characters for the first glyph and one for the second give two entries.
            for (WCHAR first : a->second)
                for (WCHAR second : b->second) {
                    // The break leaves just the inner loop; the outer loops run on but add nothing
                    // more. The limit applies before sorting, so which pairs remain depends on
                    // glyph order, not character order.
                    if (out.size() >= kMaxKerningPairs) break;
                    out.push_back(KERNINGPAIR{first, second, p.Amount});
                }
        }
        std::sort(out.begin(), out.end(), [](const KERNINGPAIR& a, const KERNINGPAIR& b) {
            return a.wFirst != b.wFirst ? a.wFirst < b.wFirst : a.wSecond < b.wSecond;
        });
    }
    CharKerning_ = std::move(out);
    return *CharKerning_;
}

// ---- UTF-16 helpers

std::u16string FaceNameOf(const LOGFONTW& logFont) {
    std::u16string s;
    // Stops at the array's end as well, since a name that fills lfFaceName may have no terminator.
    for (int i = 0; i < LF_FACESIZE && logFont.lfFaceName[i]; ++i) s.push_back(logFont.lfFaceName[i]);
    return s;
}

void CopyName(std::u16string_view name, WCHAR* out, size_t capacity) {
    if (capacity == 0) return;
    // One place is kept for the terminator: a capacity of 32 holds 31 units, or 30 when the cut
    // would split a surrogate pair.
    size_t n = std::min(name.size(), capacity - 1);
    // Never end on the first half of a surrogate pair.
    if (n > 0 && n < name.size() && name[n - 1] >= 0xD800 && name[n - 1] < 0xDC00) --n;
    for (size_t i = 0; i < n; ++i) out[i] = name[i];
    // Fills the whole remainder, not just one terminator, so no stale characters stay in the
    // caller's buffer.
    for (size_t i = n; i < capacity; ++i) out[i] = 0;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // Each half carries 10 bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A half without its partner has no UTF-8 form and becomes the replacement character.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t b = uint8_t(s[i]);
        // Stands unless a sequence decodes, so a stray continuation byte or an invalid lead byte
        // costs one byte and yields one replacement character.
        char32_t c = 0xFFFD;
        size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            n = 4;
        }
        if (n > 1) {
            if (i + n > s.size()) {
                // A sequence cut off by the end of the text gives up just its lead byte; the bytes
                // after it are examined on their own.
                n = 1;
            } else {
                // The shift leaves the payload bits of the lead byte: for n = 3 the mask is 0x0F,
                // so 0xE2 contributes 2.
                c = b & (0x7F >> n);
                for (size_t k = 1; k < n; ++k) {
                    const uint8_t t = uint8_t(s[i + k]);
                    if ((t & 0xC0) != 0x80) {
                        c = 0xFFFD;
                        // Skips the bytes accepted so far but not the offending one, which is read
                        // again as a new start: E2 41 42 gives U+FFFD, "A", "B".
                        n = k;
                        break;
                    }
                    c = (c << 6) | (t & 0x3F);
                }
                // Together with the split below, this keeps unpaired surrogates out of the result.
                if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
            }
        }
        if (c >= 0x10000) {
            // The reverse of the joining in Utf16ToUtf8: U+1F600 less 0x10000 is 0xF600, whose
            // upper bits 0x3D and lower bits 0x200 give 0xD83D 0xDE00.
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
        i += n;
    }
    return out;
}

}  // namespace vlx::platform::gdi
