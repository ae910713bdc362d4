/*
 * Parses the character maps of fonts, lists the font files of folders by family and style, and
 * cuts fonts down to the glyphs in use. A scan reads each file through one source interface, adds
 * a record and family entries for each face, and then completes and sorts the families;
 * TFontFiles::Find depends on that sort. Subsetting holds a whole font in a TMemory, passes it to
 * CreateFontPackage and, if asked, rebuilds the result from selected tables. Numbers in font files
 * are big-endian and are read through TBytes, which leaves range checks to its callers.
 */
#include "graphics/font_files.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "platform/fontsub/fontsub.h"
#include "platform/gdi/font_folders.h"
#include "platform/gdi/gdi.h"

namespace vlx {

// ---- Unicode blocks

const TUnicodeBlock UnicodeBlocks[kUnicodeBlockCount] = {
        {0x0020, 0x007F, TText::BlockBasicLatin},
        {0x0080, 0x00FF, TText::BlockLatin1},
        {0x0100, 0x017F, TText::BlockLatinExtendedA},
        {0x0180, 0x024F, TText::BlockLatinExtendedB},
        {0x0250, 0x02AF, TText::BlockIpaExtensions},
        {0x02B0, 0x02FF, TText::BlockSpacingModifierLetters},
        {0x0300, 0x036F, TText::BlockCombiningDiacriticalMarks},
        {0x0370, 0x03FF, TText::BlockGreekAndCoptic},
        {0x0400, 0x04FF, TText::BlockCyrillic},
        {0x0500, 0x052F, TText::BlockCyrillicSupplementary},
        {0x0530, 0x058F, TText::BlockArmenian},
        {0x0590, 0x05FF, TText::BlockHebrew},
        {0x0600, 0x06FF, TText::BlockArabic},
        {0x0700, 0x074F, TText::BlockSyriac},
        {0x0750, 0x077F, TText::BlockArabicSupplement},
        {0x0780, 0x07BF, TText::BlockThaana},
        {0x0900, 0x097F, TText::BlockDevanagari},
        {0x0980, 0x09FF, TText::BlockBengali},
        {0x0A00, 0x0A7F, TText::BlockGurmukhi},
        {0x0A80, 0x0AFF, TText::BlockGujarati},
        {0x0B00, 0x0B7F, TText::BlockOriya},
        {0x0B80, 0x0BFF, TText::BlockTamil},
        {0x0C00, 0x0C7F, TText::BlockTelugu},
        {0x0C80, 0x0CFF, TText::BlockKannada},
        {0x0D00, 0x0D7F, TText::BlockMalayalam},
        {0x0D80, 0x0DFF, TText::BlockSinhala},
        {0x0E00, 0x0E7F, TText::BlockThai},
        {0x0E80, 0x0EFF, TText::BlockLao},
        {0x0F00, 0x0FFF, TText::BlockTibetan},
        {0x1000, 0x109F, TText::BlockMyanmar},
        {0x10A0, 0x10FF, TText::BlockGeorgian},
        {0x1100, 0x11FF, TText::BlockHangulJamo},
        {0x1200, 0x137F, TText::BlockEthiopic},
        {0x1380, 0x139F, TText::BlockEthiopicSupplement},
        {0x13A0, 0x13FF, TText::BlockCherokee},
        {0x1400, 0x167F, TText::BlockUnifiedCanadianAboriginalSyllabics},
        {0x1680, 0x169F, TText::BlockOgham},
        {0x16A0, 0x16FF, TText::BlockRunic},
        {0x1700, 0x171F, TText::BlockTagalog},
        {0x1720, 0x173F, TText::BlockHanunoo},
        {0x1740, 0x175F, TText::BlockBuhid},
        {0x1760, 0x177F, TText::BlockTagbanwa},
        {0x1780, 0x17FF, TText::BlockKhmer},
        {0x1800, 0x18AF, TText::BlockMongolian},
        {0x1900, 0x194F, TText::BlockLimbu},
        {0x1950, 0x197F, TText::BlockTaiLe},
        {0x1980, 0x19DF, TText::BlockNewTaiLue},
        {0x19E0, 0x19FF, TText::BlockKhmerSymbols},
        {0x1A00, 0x1A1F, TText::BlockBuginese},
        {0x1D00, 0x1D7F, TText::BlockPhoneticExtensions},
        {0x1D80, 0x1DBF, TText::BlockPhoneticExtensionsSupplement},
        {0x1DC0, 0x1DFF, TText::BlockCombiningDiacriticalMarksSupplement},
        {0x1E00, 0x1EFF, TText::BlockLatinExtendedAdditional},
        {0x1F00, 0x1FFF, TText::BlockGreekExtended},
        {0x2000, 0x206F, TText::BlockGeneralPunctuation},
        {0x2070, 0x209F, TText::BlockSuperscriptsAndSubscripts},
        {0x20A0, 0x20CF, TText::BlockCurrencySymbols},
        {0x20D0, 0x20FF, TText::BlockCombiningDiacriticalMarksForSymbols},
        {0x2100, 0x214F, TText::BlockLetterlikeSymbols},
        {0x2150, 0x218F, TText::BlockNumberForms},
        {0x2190, 0x21FF, TText::BlockArrows},
        {0x2200, 0x22FF, TText::BlockMathematicalOperators},
        {0x2300, 0x23FF, TText::BlockMiscellaneousTechnical},
        {0x2400, 0x243F, TText::BlockControlPictures},
        {0x2440, 0x245F, TText::BlockOpticalCharacterRecognition},
        {0x2460, 0x24FF, TText::BlockEnclosedAlphanumerics},
        {0x2500, 0x257F, TText::BlockBoxDrawing},
        {0x2580, 0x259F, TText::BlockBlockElements},
        {0x25A0, 0x25FF, TText::BlockGeometricShapes},
        {0x2600, 0x26FF, TText::BlockMiscellaneousSymbols},
        {0x2700, 0x27BF, TText::BlockDingbats},
        {0x27C0, 0x27EF, TText::BlockMiscellaneousMathematicalSymbolsA},
        {0x27F0, 0x27FF, TText::BlockSupplementalArrowsA},
        {0x2800, 0x28FF, TText::BlockBraillePatterns},
        {0x2900, 0x297F, TText::BlockSupplementalArrowsB},
        {0x2980, 0x29FF, TText::BlockMiscellaneousMathematicalSymbolsB},
        {0x2A00, 0x2AFF, TText::BlockSupplementalMathematicalOperators},
        {0x2B00, 0x2BFF, TText::BlockMiscellaneousSymbolsAndArrows},
        {0x2C00, 0x2C5F, TText::BlockGlagolitic},
        {0x2C80, 0x2CFF, TText::BlockCoptic},
        {0x2D00, 0x2D2F, TText::BlockGeorgianSupplement},
        {0x2D30, 0x2D7F, TText::BlockTifinagh},
        {0x2D80, 0x2DDF, TText::BlockEthiopicExtended},
        {0x2E00, 0x2E7F, TText::BlockSupplementalPunctuation},
        {0x2E80, 0x2EFF, TText::BlockCjkRadicalsSupplement},
        {0x2F00, 0x2FDF, TText::BlockKangxiRadicals},
        {0x2FF0, 0x2FFF, TText::BlockIdeographicDescriptionCharacters},
        {0x3000, 0x303F, TText::BlockCjkSymbolsAndPunctuation},
        {0x3040, 0x309F, TText::BlockHiragana},
        {0x30A0, 0x30FF, TText::BlockKatakana},
        {0x3100, 0x312F, TText::BlockBopomofo},
        {0x3130, 0x318F, TText::BlockHangulCompatibilityJamo},
        {0x3190, 0x319F, TText::BlockKanbun},
        {0x31A0, 0x31BF, TText::BlockBopomofoExtended},
        {0x31C0, 0x31EF, TText::BlockCjkStrokes},
        {0x31F0, 0x31FF, TText::BlockKatakanaPhoneticExtensions},
        {0x3200, 0x32FF, TText::BlockEnclosedCjkLettersAndMonths},
        {0x3300, 0x33FF, TText::BlockCjkCompatibility},
        {0x3400, 0x4DBF, TText::BlockCjkUnifiedIdeographsExtensionA},
        {0x4DC0, 0x4DFF, TText::BlockYijingHexagramSymbols},
        {0x4E00, 0x9FFF, TText::BlockCjkUnifiedIdeographs},
        {0xA000, 0xA48F, TText::BlockYiSyllables},
        {0xA490, 0xA4CF, TText::BlockYiRadicals},
        {0xA700, 0xA71F, TText::BlockModifierToneLetters},
        {0xA800, 0xA82F, TText::BlockSylotiNagri},
        {0xAC00, 0xD7AF, TText::BlockHangulSyllables},
        {0xD800, 0xDB7F, TText::BlockHighSurrogates},
        {0xDB80, 0xDBFF, TText::BlockHighPrivateUseSurrogates},
        {0xDC00, 0xDFFF, TText::BlockLowSurrogates},
        {0xE000, 0xF8FF, TText::BlockPrivateUseArea},
        {0xF900, 0xFAFF, TText::BlockCjkCompatibilityIdeographs},
        {0xFB00, 0xFB4F, TText::BlockAlphabeticPresentationForms},
        {0xFB50, 0xFDFF, TText::BlockArabicPresentationFormsA},
        {0xFE00, 0xFE0F, TText::BlockVariationSelectors},
        {0xFE10, 0xFE1F, TText::BlockVerticalForms},
        {0xFE20, 0xFE2F, TText::BlockCombiningHalfMarks},
        {0xFE30, 0xFE4F, TText::BlockCjkCompatibilityForms},
        {0xFE50, 0xFE6F, TText::BlockSmallFormVariants},
        {0xFE70, 0xFEFF, TText::BlockArabicPresentationFormsB},
        {0xFF00, 0xFFEF, TText::BlockHalfwidthAndFullwidthForms},
};

// A binary search, so the table must stay ascending and free of overlaps; a new row has to go in
// at its place. Codes in a gap between rows, such as U+0800, and those below U+0020 give
// kNoUnicodeBlock.
int32_t UnicodeBlockOf(uint32_t codePoint) {
    int32_t lo = 0, hi = kUnicodeBlockCount - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (codePoint < UnicodeBlocks[mid].First)
            hi = mid - 1;
        else if (codePoint > UnicodeBlocks[mid].Last)
            lo = mid + 1;
        else
            return mid;
    }
    return kNoUnicodeBlock;
}

namespace {

// ---- bounded big-endian reads

class TBytes {
public:
    // Holds a view and not a copy, so the bytes have to outlive this object.
    explicit TBytes(std::span<const uint8_t> data) : D(data) {}
    size_t Size() const { return D.size(); }
    // Compares by subtraction, because offset + count could overflow with values from a file. With
    // 10 bytes, Has(8, 2) and Has(10, 0) hold but Has(8, 3) does not.
    bool Has(uint64_t offset, uint64_t count) const { return offset <= D.size() && count <= D.size() - offset; }
    // Does not check the range: callers first ask Has for the whole stretch they are going to
    // read.
    uint16_t U16(size_t offset) const { return uint16_t(D[offset] << 8 | D[offset + 1]); }
    uint32_t U32(size_t offset) const {
        // Each byte is widened before it is shifted; as a plain int, a first byte of 0x80 or more
        // would be shifted into the sign bit.
        return uint32_t(D[offset]) << 24 | uint32_t(D[offset + 1]) << 16 | uint32_t(D[offset + 2]) << 8 | D[offset + 3];
    }
    std::span<const uint8_t> Sub(size_t offset, size_t count) const { return D.subspan(offset, count); }

private:
    std::span<const uint8_t> D;
};

// Puts the first letter in the high byte, to match what U32 reads from a file: 'cmap' is
// 0x636D6170. GetFontData wants the opposite order, so ReadCharacterMap builds its own constant.
constexpr uint32_t Tag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

// ---- character maps

using TCodeGlyph = std::pair<char32_t, uint16_t>;

// Work limits: the codes of a sound map's segments or groups never overlap,
// so a subtable names each code at most once. A table that asks for more is
// inconsistent and is not walked further.
constexpr int64_t kFormat4Codes = 0x10000;
// The count of code points from 0 to 0x10FFFF.
constexpr int64_t kFormat12Codes = 0x110000;
// One budget for the subtables of a character map together, 3,145,728 codes, so that many records
// that each keep to their own limit cannot add up without end.
constexpr int64_t kTableCodes = 0x300000;

// Reads the four parallel arrays of a format 4 subtable: end codes, start codes, deltas and range
// offsets. Pairs are appended to map as they are found, so after false the caller has to remove
// the partial result.
bool ReadFormat4(const TBytes& t, size_t off, std::vector<TCodeGlyph>& map, int64_t& budget) {
    if (!t.Has(off, 14)) return false;
    // The field holds twice the segment count, which is also the byte length of each array;
    // clearing the low bit keeps the arrays at whole entries.
    const size_t segX2 = t.U16(off + 6) & ~1u;
    const size_t segCount = segX2 / 2;
    const size_t endBase = off + 14;
    // The extra 2 steps over a padding word between the end codes and the start codes.
    const size_t startBase = endBase + segX2 + 2;
    const size_t deltaBase = startBase + segX2;
    const size_t rangeBase = deltaBase + segX2;
    if (!t.Has(endBase, segX2 * 4 + 2)) return false;
    int64_t codes = 0;
    for (size_t s = 0; s < segCount; ++s) {
        const uint32_t end = t.U16(endBase + 2 * s);
        const uint32_t start = t.U16(startBase + 2 * s);
        const uint16_t delta = t.U16(deltaBase + 2 * s);
        const uint32_t rangeOffset = t.U16(rangeBase + 2 * s);
        // Skips a segment that ends at 0xFFFF, the mark that closes the list, and segments wholly
        // below the space. This comes before the order test, so such segments are never taken for
        // damage.
        if (end == 0xFFFF || (start < 32 && end < 32)) continue;
        if (start > end) return false;
        // The end is at least 32 and not below start here, so from never passes it and the count
        // below is at least 1.
        const uint32_t from = std::max<uint32_t>(32, start);
        codes += end - from + 1;
        budget -= end - from + 1;
        // Checked before the segment is walked, so an oversized one costs no work. Codes 128 to
        // 159 count toward the limits although they are not stored.
        if (codes > kFormat4Codes || budget < 0) return false;
        for (uint32_t c = from; c <= end; ++c) {
            if (c >= 128 && c <= 159) continue;
            uint16_t glyph = 0;
            if (rangeOffset == 0) {
                // The sum wraps at 16 bits, which is how a delta expresses a negative shift: code
                // 65 with delta 0xFFE3 gives glyph 36.
                glyph = uint16_t(c + delta);
            } else {
                // The range offset counts from the position of its own entry in the array. For
                // segment 0 with offset 4 and c two above start, the glyph lies at rangeBase + 8.
                // The index uses start and not from, as the glyph list begins at the segment's
                // true start.
                const uint64_t at = uint64_t(rangeBase) + 2 * s + rangeOffset + 2 * uint64_t(c - start);
                if (t.Has(at, 2)) {
                    glyph = t.U16(size_t(at));
                    // Glyph 0 stands for a missing character and must stay 0, so the delta is
                    // added only to the others.
                    if (glyph != 0) glyph = uint16_t(glyph + delta);
                }
            }
            // Codes whose glyph is 0 are listed too; a caller that wants only characters with an
            // outline has to look at the glyphs.
            map.emplace_back(char32_t(c), glyph);
        }
    }
    return true;
}

// Reads groups of 12 bytes (first code, last code, first glyph) and appends them to map. As with
// ReadFormat4, a false result can leave a partial list behind.
bool ReadFormat12(const TBytes& t, size_t off, std::vector<TCodeGlyph>& map, int64_t& budget) {
    if (!t.Has(off, 16)) return false;
    const uint64_t groups = t.U32(off + 12);
    // groups is 64-bit, so the multiplication by 12 cannot wrap and slip past the check.
    if (!t.Has(off + 16, groups * 12)) return false;
    int64_t codes = 0;
    for (uint64_t g = 0; g < groups; ++g) {
        const size_t at = off + 16 + size_t(g) * 12;
        const uint32_t start = t.U32(at), end = t.U32(at + 4), startGlyph = t.U32(at + 8);
        // The upper limit also keeps the 32-bit loop counter below from wrapping round.
        if (start > end || end > 0x10FFFF) return false;
        codes += int64_t(end) - start + 1;
        budget -= int64_t(end) - start + 1;
        if (codes > kFormat12Codes || budget < 0) return false;
        // Glyphs run in step with the codes: a group from 0x1F600 with first glyph 500 gives 502
        // to 0x1F602. Numbers are cut to 16 bits.
        for (uint32_t c = start; c <= end; ++c) map.emplace_back(char32_t(c), uint16_t(startGlyph + (c - start)));
    }
    return true;
}

// Stands in where no map could be read: the 224 codes from 32 to 255, each with glyph 0.
void FillDefaultCodes(std::vector<char32_t>& chars, std::vector<uint16_t>* glyphs) {
    chars.clear();
    for (char32_t c = 32; c <= 255; ++c) chars.push_back(c);
    if (glyphs) glyphs->assign(chars.size(), 0);
}

}  // namespace

// The result is never empty: without a usable subtable it holds the default codes. When glyphs is
// given, it runs parallel to chars. Damaged takes priority over the other results even if some
// subtables were read, so the lists can still hold real codes then.
TCmapStatus ParseCharacterMap(std::span<const uint8_t> table, std::vector<char32_t>& chars,
                              std::vector<uint16_t>* glyphs, bool* hasUnicodeMap, bool allowFormat12) {
    chars.clear();
    if (glyphs) glyphs->clear();
    if (hasUnicodeMap) *hasUnicodeMap = false;
    const TBytes t(table);
    bool unicode = false, used12 = false, damaged = false;
    std::vector<TCodeGlyph> map;
    int64_t budget = kTableCodes;
    if (!t.Has(0, 4)) {
        damaged = true;
    } else {
        size_t records = t.U16(2);
        if (!t.Has(4, uint64_t(records) * 8)) {
            damaged = true;
            // With a table cut short, the records that are whole are still used: 30 bytes hold (30
            // - 4) / 8 = 3 of them.
            records = (t.Size() - 4) / 8;
        }
        std::vector<uint32_t> done;  // subtables already read (several records may share one)
        // Damage alone does not end the walk, since a later subtable may be sound; it stops once
        // the shared budget is used up as well.
        for (size_t i = 0; i < records && !(damaged && budget < 0); ++i) {
            const size_t rec = 4 + 8 * i;
            // Only records of platform 3, Windows, are followed.
            if (t.U16(rec) != 3) continue;
            const uint32_t off = t.U32(rec + 4);
            if (!t.Has(off, 2)) {
                damaged = true;
                continue;
            }
            if (std::find(done.begin(), done.end(), off) != done.end()) continue;
            done.push_back(off);
            const uint16_t format = t.U16(off);
            const size_t before = map.size();
            if (format == 4) {
                // After a format 12 map has been taken, format 4 maps are ignored; together with
                // the swap below this makes format 12 win in whichever order the records come.
                if (used12) continue;
                if (ReadFormat4(t, off, map, budget)) {
                    unicode = true;
                } else {
                    // Drops what the failed subtable had added and keeps the entries of earlier
                    // ones.
                    map.resize(before);
                    damaged = true;
                }
            } else if (format == 12 && allowFormat12) {
                // Read into a list of its own, so that a failure leaves the codes gathered from
                // format 4 untouched.
                std::vector<TCodeGlyph> groups;
                if (ReadFormat12(t, off, groups, budget)) {
                    // Replaces the codes gathered so far instead of merging with them.
                    map.swap(groups);
                    unicode = used12 = true;
                } else {
                    damaged = true;
                }
            }
        }
    }
    if (hasUnicodeMap) *hasUnicodeMap = unicode;
    if (map.empty()) {
        FillDefaultCodes(chars, glyphs);
    } else {
        // Ascending, each code once: the first map that named a code keeps it.
        std::stable_sort(map.begin(), map.end(),
                         [](const TCodeGlyph& a, const TCodeGlyph& b) { return a.first < b.first; });
        map.erase(std::unique(map.begin(), map.end(),
                              [](const TCodeGlyph& a, const TCodeGlyph& b) { return a.first == b.first; }),
                  map.end());
        // A symbol font maps its characters into the private use area from
        // U+F000: they count as the codes below it.
        const char32_t shift = map.front().first >= 0xF000 && map.front().first <= 0xF8FF ? 0xF000 : 0;
        chars.reserve(map.size());
        if (glyphs) glyphs->reserve(map.size());
        for (const auto& [code, glyph] : map) {
            // The lowest code alone decides the shift. If it is 0xF020, each code drops by 0xF000
            // and that one is listed as 0x20; a map with any code below U+F000 stays as it is.
            chars.push_back(code - shift);
            if (glyphs) glyphs->push_back(glyph);
        }
    }
    if (damaged) return TCmapStatus::Damaged;
    return unicode ? TCmapStatus::Read : TCmapStatus::NoUnicodeMap;
}

// Fetches the character map of the font selected into dc and hands it to ParseCharacterMap. The
// failing paths fill in the default codes as well, so a caller always has a list to work with and
// learns of the failure from the status.
TCmapStatus ReadCharacterMap(HDC dc, std::vector<char32_t>& chars, std::vector<uint16_t>* glyphs, bool* hasUnicodeMap,
                             bool allowFormat12) {
    // The table's tag in memory order, as GetFontData takes it.
    constexpr DWORD kCmap = 'c' | 'm' << 8 | 'a' << 16 | DWORD('p') << 24;
    // A size above 16 MB is reported as damage without allocating or reading the table.
    constexpr DWORD kMaxCmapBytes = 16u << 20;
    // Without a buffer GetFontData only reports the size; GDI_ERROR means that the font gives no
    // such table.
    const DWORD size = GetFontData(dc, kCmap, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0 || size > kMaxCmapBytes) {
        FillDefaultCodes(chars, glyphs);
        if (hasUnicodeMap) *hasUnicodeMap = false;
        return size == GDI_ERROR || size == 0 ? TCmapStatus::Missing : TCmapStatus::Damaged;
    }
    std::vector<uint8_t> table(size);
    const DWORD read = GetFontData(dc, kCmap, 0, table.data(), size);
    if (read == GDI_ERROR) {
        FillDefaultCodes(chars, glyphs);
        if (hasUnicodeMap) *hasUnicodeMap = false;
        return TCmapStatus::Missing;
    }
    // The parser must see only the bytes that were really delivered, not the zeros left behind
    // them.
    table.resize(std::min<size_t>(read, table.size()));
    return ParseCharacterMap(table, chars, glyphs, hasUnicodeMap, allowFormat12);
}

// ---- font files

namespace {

// A font file read in bounded pieces: from disk, or from memory.
class TFontSource {
public:
    virtual ~TFontSource() = default;
    virtual uint64_t Size() const = 0;
    // count bytes from offset; false when they are not all there.
    virtual bool Read(uint64_t offset, size_t count, std::vector<uint8_t>& out) = 0;
};

// Only views the caller's bytes, which have to stay in place as long as the source; Read hands out
// copies.
class TMemorySource final : public TFontSource {
public:
    explicit TMemorySource(std::span<const uint8_t> data) : Data(data) {}
    uint64_t Size() const override { return Data.size(); }
    bool Read(uint64_t offset, size_t count, std::vector<uint8_t>& out) override {
        if (offset > Data.size() || count > Data.size() - offset) return false;
        out.assign(Data.begin() + ptrdiff_t(offset), Data.begin() + ptrdiff_t(offset + count));
        return true;
    }

private:
    std::span<const uint8_t> Data;
};

class TFileSource final : public TFontSource {
public:
    explicit TFileSource(const std::string& path) : File(path, std::ios::binary) {
        // With an error code, file_size reports a failure instead of throwing. The size then
        // counts as 0, and IsOpen turns the file down just like an empty one.
        std::error_code ec;
        const auto n = std::filesystem::file_size(path, ec);
        Bytes = ec ? 0 : uint64_t(n);
    }
    bool IsOpen() const { return File.is_open() && Bytes > 0; }
    uint64_t Size() const override { return Bytes; }
    bool Read(uint64_t offset, size_t count, std::vector<uint8_t>& out) override {
        if (offset > Bytes || count > Bytes - offset) return false;
        out.resize(count);
        // An earlier read may have left the end-of-file or failure bit set, and with it the next
        // seek or read would fail.
        File.clear();
        File.seekg(std::streamoff(offset));
        File.read(reinterpret_cast<char*>(out.data()), std::streamsize(count));
        // A good stream has delivered all count bytes; when the end of the file was touched, the
        // number of bytes read decides.
        return File.good() || (File.eof() && size_t(File.gcount()) == count);
    }

private:
    std::ifstream File;
    // Measured once, when the file is opened. Reads are checked against this figure, and a file
    // that has shrunk since fails in Read.
    uint64_t Bytes = 0;
};

// Limits on what one font may make the scanner read.
constexpr uint32_t kMaxCollectionFonts = 4096;
// A longer name table is read only up to here, and names whose text lies beyond are passed over.
constexpr size_t kMaxNameTableBytes = 4u << 20;
// The fixed length of a head table, whose style bits ReadFace takes from byte 44.
constexpr size_t kHeadBytes = 54;

// Folds one UTF-16 unit at a time, with a short cut for ASCII. Surrogates are returned unchanged,
// so characters beyond U+FFFF are compared exactly and without regard to case pairs.
char16_t FoldUnit(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    return char16_t(u_foldCase(c, U_FOLD_CASE_DEFAULT));
}

// Defines the order of family names: by folded units, and the shorter first when one begins the
// other. Sorting, grouping and Find must all use it, or the binary search would miss entries.
int CompareFolded(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = FoldUnit(a[i]), y = FoldUnit(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsTrimmed(char16_t c) { return c == 0 || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }

// A name made up only of blanks and zeros becomes empty, and ReadFace then skips it.
std::u16string TrimmedName(std::u16string s) {
    size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(s[b])) ++b;
    while (e > b && IsTrimmed(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Accepts version 1.0, used with TrueType outlines, and 'OTTO', used with compact outlines.
// Anything else is no single font; ReadFontSource tests for a collection separately.
bool IsSfntHeader(const std::vector<uint8_t>& h) {
    static const uint8_t kTrueType[4] = {0, 1, 0, 0};
    return h.size() >= 4 && (std::memcmp(h.data(), kTrueType, 4) == 0 || std::memcmp(h.data(), "OTTO", 4) == 0);
}

// Reads the face whose table directory starts at fontOffset: its family and
// PostScript names and its style. False for a damaged face or one without a
// family name.
bool ReadFace(TFontSource& src, uint64_t fontOffset, int32_t faceIndex, std::u16string_view path, TFontFiles& out) {
    std::vector<uint8_t> buf;
    if (!src.Read(fontOffset, 12, buf) || !IsSfntHeader(buf)) return false;
    // A 16-bit count, so the directory read next takes at most 65535 * 16 = 1,048,560 bytes. It
    // has to be taken now, because that read overwrites buf.
    const size_t numTables = size_t(buf[4]) << 8 | buf[5];
    if (!src.Read(fontOffset + 12, numTables * 16, buf)) return false;
    const TBytes dir(buf);
    uint32_t nameOffset = 0, nameLength = 0, headOffset = 0, headLength = 0;
    bool hasName = false, hasHead = false;
    for (size_t i = 0; i < numTables; ++i) {
        const uint32_t tag = dir.U32(i * 16);
        if (tag == Tag('n', 'a', 'm', 'e')) {
            nameOffset = dir.U32(i * 16 + 8);
            nameLength = dir.U32(i * 16 + 12);
            hasName = true;
        } else if (tag == Tag('h', 'e', 'a', 'd')) {
            headOffset = dir.U32(i * 16 + 8);
            headLength = dir.U32(i * 16 + 12);
            hasHead = true;
        }
    }
    // The first 6 bytes of the name table hold its record count and the start of its texts, which
    // are read below without a further check.
    if (!hasName || !hasHead || headLength < kHeadBytes || nameLength < 6) return false;

    // The names: family (1) and PostScript name (6) of the Unicode and
    // Windows platforms, in UTF-16 big-endian.
    std::vector<uint8_t> nameTable;
    // Table offsets count from the start of the file, in a collection too, so fontOffset is not
    // added.
    if (!src.Read(nameOffset, std::min<size_t>(nameLength, kMaxNameTableBytes), nameTable)) return false;
    const TBytes names(nameTable);
    const size_t count = names.U16(2);
    const size_t storage = names.U16(4);
    std::vector<std::u16string> families;
    std::u16string postScript;
    // The count comes from the file; the loop ends early where a whole 12-byte record no longer
    // fits in the table.
    for (size_t i = 0; i < count && names.Has(6 + 12 * i, 12); ++i) {
        const size_t rec = 6 + 12 * i;
        const uint16_t platform = names.U16(rec), nameId = names.U16(rec + 6);
        const size_t length = names.U16(rec + 8), offset = names.U16(rec + 10);
        if ((platform != 0 && platform != 3) || (nameId != 1 && nameId != 6) || length < 2) continue;
        // The text's offset counts from the storage area, not from the table. A name that lies
        // outside is skipped and the face is still read.
        if (!names.Has(storage + offset, length)) continue;
        // Clearing the low bit of the length drops an odd last byte, which is half a UTF-16 unit.
        std::u16string name = TrimmedName(Utf16FromBytes(names.Sub(storage + offset, length & ~size_t(1)), true));
        if (name.empty()) continue;
        if (nameId == 6) {
            // With several PostScript names the last one stays. Family names are all collected,
            // for instance one for each language, but each only once when case is ignored.
            postScript = std::move(name);
        } else if (std::none_of(families.begin(), families.end(),
                                [&](const std::u16string& f) { return CompareFolded(f, name) == 0; })) {
            families.push_back(std::move(name));
        }
    }
    if (families.empty()) return false;

    if (!src.Read(headOffset, kHeadBytes, buf)) return false;
    const uint8_t style = uint8_t(TBytes(buf).U16(44) & 3);  // macStyle: bit 0 bold, bit 1 italic

    if (postScript.size() > kPostScriptNameLength) postScript.resize(kPostScriptNameLength);
    // Nothing is added to out before all checks have passed, so a refused face leaves no trace.
    // Families refer to the record by index, which stays valid when the vector grows.
    const int32_t file = int32_t(out.Files.size());
    // Both style fields start with the face's own style. CompleteFontFamilies changes only Style
    // in its copies, so the other still tells what the file holds.
    out.Files.push_back(TFontFileRecord{std::u16string(path), std::move(postScript), style, style, faceIndex});
    for (std::u16string& f : families) out.Families.push_back(TFontFamilyEntry{std::move(f), file});
    return true;
}

// Returns the number of faces taken: 0 or 1 for a single font, up to the number of its fonts for a
// collection.
int32_t ReadFontSource(TFontSource& src, std::u16string_view path, TFontFiles& out) {
    std::vector<uint8_t> head;
    if (!src.Read(0, 12, head)) return 0;
    if (IsSfntHeader(head)) return ReadFace(src, 0, 0, path, out) ? 1 : 0;
    if (std::memcmp(head.data(), "ttcf", 4) != 0) return 0;
    const uint32_t fonts = TBytes(head).U32(8);
    if (fonts == 0 || fonts > kMaxCollectionFonts) return 0;
    std::vector<uint8_t> offsets;
    if (!src.Read(12, size_t(fonts) * 4, offsets)) return 0;
    int32_t taken = 0;
    // Runs from the last face to the first; testing before the decrement lets the unsigned index
    // end at 0. The sort is stable, so of two faces with the same family and style Find returns
    // the later one. A damaged face does not stop the others.
    for (uint32_t i = fonts; i-- > 0;)
        if (ReadFace(src, TBytes(offsets).U32(i * 4), int32_t(i), path, out)) ++taken;
    return taken;
}

}  // namespace

// path is only stored in the records and not opened. The new entries are unsorted, so
// CompleteFontFamilies has to run before Find is used.
int32_t AddFontFileData(std::span<const uint8_t> data, std::u16string_view path, TFontFiles& out) {
    TMemorySource src(data);
    return ReadFontSource(src, path, out);
}

// Adds nothing and returns 0 when the file cannot be opened, is empty or holds no usable face.
int32_t AddFontFile(std::u16string_view path, TFontFiles& out) {
    TFileSource src(Utf16ToUtf8(path));
    if (!src.IsOpen()) return 0;
    return ReadFontSource(src, path, out);
}

// Sorts the entries by family and gives each family all four styles, borrowing a face for a style
// it lacks. Run it after the last file has been added.
void CompleteFontFamilies(TFontFiles& out) {
    const auto byFamily = [](const TFontFamilyEntry& a, const TFontFamilyEntry& b) {
        return CompareFolded(a.Family, b.Family) < 0;
    };
    std::stable_sort(out.Families.begin(), out.Families.end(), byFamily);
    // Fixed before the loop: copies are appended behind n and are not visited as families of their
    // own.
    const size_t n = out.Families.size();
    for (size_t first = 0; first < n;) {
        size_t last = first + 1;
        while (last < n && CompareFolded(out.Families[first].Family, out.Families[last].Family) == 0) ++last;
        // The entry of each style present, the first one where there are several.
        int32_t present[4] = {-1, -1, -1, -1};
        for (size_t i = first; i < last; ++i) {
            const uint8_t style = out.Files[size_t(out.Families[i].File)].Style & 3;
            // Keeps the index of the first entry, so an earlier face goes before a later one of
            // the same style. Copies are never entered here, so each one is borrowed from a face
            // read from a file.
            if (present[style] < 0) present[style] = int32_t(i);
        }
        for (uint8_t wanted = 0; wanted < 4; ++wanted) {
            if (present[wanted] >= 0) continue;
            int32_t from = -1;
            // Bold italic takes bold before italic. In a family of regular and bold, bold italic
            // borrows the bold face and italic the first style present, which is regular. A group
            // has at least one entry, so a source is always found.
            if ((wanted & kStyleBold) && present[kStyleBold] >= 0)
                from = present[kStyleBold];
            else if ((wanted & kStyleItalic) && present[kStyleItalic] >= 0)
                from = present[kStyleItalic];
            else
                for (int32_t s = 0; s < 4 && from < 0; ++s) from = present[s];
            // Taken by value, because the push_back calls below may move the vectors' contents and
            // leave a reference dangling.
            const TFontFamilyEntry entry = out.Families[size_t(from)];
            TFontFileRecord copy = out.Files[size_t(entry.File)];
            // Only the style asked for is changed; path, face index and names still point to the
            // borrowed face.
            copy.Style = wanted;
            out.Files.push_back(std::move(copy));
            out.Families.push_back(TFontFamilyEntry{entry.Family, int32_t(out.Files.size() - 1)});
        }
        first = last;
    }
    // The copies stand at the end, so the order has to be restored before Find can search by
    // halves.
    std::stable_sort(out.Families.begin(), out.Families.end(), byFamily);
}

// Finds the first entry of the family by binary search, then looks along its entries for the
// style. After CompleteFontFamilies a known family has all four styles, so null for a style from 0
// to 3 means an unknown family. The pointer leads into Files and lasts only until that vector
// changes.
const TFontFileRecord* TFontFiles::Find(std::u16string_view family, uint8_t style) const {
    auto it = std::lower_bound(
            Families.begin(), Families.end(), family,
            [](const TFontFamilyEntry& e, std::u16string_view f) { return CompareFolded(e.Family, f) < 0; });
    for (; it != Families.end() && CompareFolded(it->Family, family) == 0; ++it)
        if (Files[size_t(it->File)].Style == style) return &Files[size_t(it->File)];
    return nullptr;
}

void ScanFontFolders(const std::vector<std::u16string>& folders, TFontFiles& out) {
    for (const std::u16string& folder : folders) {
        std::error_code ec;
        std::vector<std::string> files;
        // A folder that is missing or fails partway ends its own loop without an exception; files
        // found before that are kept and the next folder follows. Subfolders are not entered.
        for (std::filesystem::directory_iterator it(Utf16ToUtf8(folder), ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec)) files.push_back(it->path().string());
        // The order of a directory listing is unspecified. Sorting makes each scan give the same
        // result, which matters because the first of several equal faces wins.
        std::sort(files.begin(), files.end());
        // Files are not chosen by extension: one that is no font is turned down by its header and
        // adds nothing.
        for (const std::string& file : files) AddFontFile(Utf8ToUtf16(file), out);
    }
    CompleteFontFamilies(out);
}

void ScanFontFiles(TFontFiles& out) { ScanFontFolders(platform::FontFolders(), out); }

// Pointers obtained from Find are invalid after this.
void FreeFontFiles(TFontFiles& files) {
    files.Families.clear();
    files.Files.clear();
}

// ---- subsets

namespace {

// Also keeps the file's length within the signed 32-bit size that SubsetFontFile passes to the
// buffer.
constexpr uint64_t kMaxFontFileBytes = uint64_t(256) << 20;

// The tables a PDF needs of an embedded font: TrueType outlines with their
// hinting, or compact outlines.
constexpr uint32_t kRebuildTables[] = {Tag('c', 'm', 'a', 'p'), Tag('c', 'v', 't', ' '), Tag('f', 'p', 'g', 'm'),
                                       Tag('g', 'l', 'y', 'f'), Tag('h', 'e', 'a', 'd'), Tag('h', 'h', 'e', 'a'),
                                       Tag('h', 'm', 't', 'x'), Tag('l', 'o', 'c', 'a'), Tag('m', 'a', 'x', 'p'),
                                       Tag('p', 'r', 'e', 'p'), Tag('C', 'F', 'F', ' ')};

// Overwrites bytes in place, so out must already reach past at + 1.
void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// The offset of a table in a single font's directory, 0 when absent.
uint32_t TableOffset(std::span<const uint8_t> font, uint32_t tag) {
    // Only for a single font: a collection has its font offsets where this expects the directory.
    // A directory cut short ends the search with 0.
    const TBytes t(font);
    if (!t.Has(0, 12)) return 0;
    const size_t n = t.U16(4);
    for (size_t i = 0; i < n && t.Has(12 + 16 * i, 16); ++i)
        if (t.U32(12 + 16 * i) == tag) return t.U32(12 + 16 * i + 8);
    return 0;
}

// A new font of the package's kept tables, in the package's order, each at a
// fresh offset padded to four bytes. False when the package's directory is
// unsound.
bool RebuildFont(std::span<const uint8_t> package, std::vector<uint8_t>& out, uint32_t& cmapOffset) {
    const TBytes t(package);
    if (!t.Has(0, 12)) return false;
    const size_t n = t.U16(4);
    // The whole directory must be present before any entry is read, whether its table is kept or
    // not.
    if (!t.Has(12, n * 16)) return false;
    std::vector<size_t> kept;
    for (size_t i = 0; i < n; ++i) {
        const size_t e = 12 + 16 * i;
        if (std::find(std::begin(kRebuildTables), std::end(kRebuildTables), t.U32(e)) == std::end(kRebuildTables))
            continue;
        // A kept table that reaches past the package fails the rebuild, since its bytes are copied
        // below without another check.
        if (!t.Has(t.U32(e + 8), t.U32(e + 12))) return false;
        kept.push_back(e);
    }
    const size_t count = kept.size();
    // h becomes the largest power of two not above count, for the search fields of the header.
    // Eleven tables give h = 8 and log2 = 3, and the fields become 128, 3 and 176 - 128 = 48.
    uint32_t h = 1, log2 = 0;
    while (count >= 2 * h) {
        h *= 2;
        ++log2;
    }
    size_t size = 12 + 16 * count;
    // Each length is rounded up to a multiple of four, so a table of 54 bytes takes 56. The copy
    // loop has to advance by the same rule, or tables would land at other places than were
    // reserved.
    for (const size_t e : kept) size += (size_t(t.U32(e + 12)) + 3) & ~size_t(3);
    // Zero-filling here also sets the padding bytes, which the copy loop never writes.
    out.assign(size, 0);
    std::memcpy(out.data(), package.data(), 4);  // the outline kind
    PutU16(out, 4, uint32_t(count));
    PutU16(out, 6, 16 * h);
    PutU16(out, 8, log2);
    PutU16(out, 10, uint32_t(count * 16 - 16 * h));
    size_t at = 12 + 16 * count;
    cmapOffset = 0;
    for (size_t k = 0; k < count; ++k) {
        const size_t e = kept[k], d = 12 + 16 * k;
        const uint32_t tag = t.U32(e), offset = t.U32(e + 8), length = t.U32(e + 12);
        PutU32(out, d, tag);
        PutU32(out, d + 4, t.U32(e + 4));  // the table's checksum is unchanged
        // The offset is the one entry field that differs from the package, as dropping tables
        // moves the others.
        PutU32(out, d + 8, uint32_t(at));
        PutU32(out, d + 12, length);
        std::memcpy(out.data() + at, package.data() + offset, length);
        // Stays 0 when the package has no character map.
        if (tag == Tag('c', 'm', 'a', 'p')) cmapOffset = uint32_t(at);
        at += (size_t(length) + 3) & ~size_t(3);
    }
    return true;
}

// The library allocates the package through these callbacks, so it has to be released with
// PackageFree and nothing else.
void* PackageAlloc(size_t size) { return std::malloc(size); }
void* PackageRealloc(void* block, size_t size) {
    // What realloc does with a size of 0 depends on the implementation; freeing here makes it
    // definite.
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}
void PackageFree(void* block) { std::free(block); }

}  // namespace

// Replaces the contents of buffer only on success. With Unchanged it still holds the whole font
// and cmapOffset is 0, so a caller can go on with the full font.
TSubsetResult SubsetFontData(std::span<const uint16_t> glyphs, int32_t faceIndex, uint32_t& cmapOffset, TMemory& buffer,
                             bool rebuild) {
    cmapOffset = 0;
    // The test for a collection needs the first bytes, and the face index is passed on as a 16-bit
    // number.
    if (buffer.Size < 12 || faceIndex < 0 || faceIndex > 0xFFFF) return TSubsetResult::Unchanged;
    std::vector<uint16_t> keep(glyphs.begin(), glyphs.end());
    // Sorting brings equal glyphs together so that unique can remove them; it works on a copy, so
    // the caller's list is untouched.
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    // The count is passed as a USHORT, in which 65536 would turn into 0.
    if (keep.size() > 0xFFFF) keep.erase(keep.begin());  // all 65536: glyph 0 is kept anyway
    // A collection needs a flag of its own, so that faceIndex selects the font within it.
    const bool collection = std::memcmp(buffer.Data, "ttcf", 4) == 0;
    unsigned char* package = nullptr;
    ULONG packageSize = 0, written = 0;
    const ULONG error = CreateFontPackage(
            buffer.Data, ULONG(buffer.Size), &package, &packageSize, &written,
            USHORT(TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST | (collection ? TTFCFP_FLAGS_TTC : 0)),
            USHORT(faceIndex), TTFCFP_SUBSET, TTFCFP_LANG_KEEP_ALL, TTFCFP_MS_PLATFORMID, TTFCFP_DONT_CARE, keep.data(),
            USHORT(keep.size()), PackageAlloc, PackageRealloc, PackageFree, nullptr);
    // Takes ownership at once, so each return below frees the package.
    std::unique_ptr<unsigned char, void (*)(void*)> owned(package, PackageFree);
    if (error != NO_ERROR || !package || written == 0 || written > ULONG(TMemory::kMaxCapacity))
        return TSubsetResult::Unchanged;
    const std::span<const uint8_t> bytes(package, written);
    if (!rebuild) {
        buffer.AssignData(package, int32_t(written));
        // Searched in the package, which lives until the function returns; the offset holds for
        // buffer too, as both start with the same bytes.
        cmapOffset = TableOffset(bytes, Tag('c', 'm', 'a', 'p'));
        return TSubsetResult::Subset;
    }
    std::vector<uint8_t> font;
    // A separate variable, so that a failed rebuild leaves the caller's cmapOffset at 0.
    uint32_t cmap = 0;
    if (!RebuildFont(bytes, font, cmap) || font.size() > size_t(TMemory::kMaxCapacity)) return TSubsetResult::Unchanged;
    buffer.AssignData(font.data(), int32_t(font.size()));
    cmapOffset = cmap;
    return TSubsetResult::Subset;
}

// Loads the file into buffer and subsets it there. Unreadable leaves buffer empty, while Unchanged
// leaves the complete file in it.
TSubsetResult SubsetFontFile(std::u16string_view path, std::span<const uint16_t> glyphs, int32_t faceIndex,
                             uint32_t& cmapOffset, TMemory& buffer, bool rebuild) {
    cmapOffset = 0;
    // Emptied first, so that a failure to read does not leave the font of an earlier call behind.
    buffer.SetSize(0);
    TFileSource src(Utf16ToUtf8(path));
    if (!src.IsOpen() || src.Size() > kMaxFontFileBytes) return TSubsetResult::Unreadable;
    std::vector<uint8_t> bytes;
    if (!src.Read(0, size_t(src.Size()), bytes)) return TSubsetResult::Unreadable;
    buffer.AssignData(bytes.data(), int32_t(bytes.size()));
    return SubsetFontData(glyphs, faceIndex, cmapOffset, buffer, rebuild);
}

}  // namespace vlx
