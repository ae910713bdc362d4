/*
 * Holds the list of supported code pages and builds the mapping tables of each one on first use.
 * FindCodePage looks a number up in kPages and has TCodePageBuilder fill the matching slot of
 * gSlots once; later calls return the same object. Table pages are derived from an ICU converter,
 * with byte patches where a page differs from it, while the Unicode and symbol pages get only
 * their general data. Encode and BestFit then read the finished page without changing it.
 * ActualCodePage turns the selectors 0 to 3 into real page numbers and has to come before the
 * lookup, because kPages has no entries for them.
 */
#include "platform/locale/codepage_table.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>

#include <mutex>

#include "platform/locale/languages.h"
#include "platform/locale/locale_internal.h"

namespace vlx::platform {

namespace {

// A byte whose meaning differs from the ICU table a page is built from.
struct TBytePatch {
    // Indexes TCodePage::Single directly, so a patch can change single-byte codes but not lead and
    // trail pairs.
    uint8_t Byte;
    char16_t Unit;
};

// Laid over the converter of page 10079: byte 0xDC, for example, decodes to U+00D0 there.
constexpr TBytePatch kMacIcelandic[] = {{0xA0, 0x00DD}, {0xDC, 0x00D0}, {0xDD, 0x00F0},
                                        {0xDE, 0x00DE}, {0xDF, 0x00FE}, {0xE0, 0x00FD}};
// Laid over the same converter for page 10010, where byte 0xAE decodes to U+0102.
constexpr TBytePatch kMacRomanian[] = {{0xAE, 0x0102}, {0xAF, 0x015E}, {0xBE, 0x0103},
                                       {0xBF, 0x015F}, {0xDE, 0x0162}, {0xDF, 0x0163}};

// Patches and PatchCount belong together: BuildTable reads exactly PatchCount elements, so the
// count must come from the same array. Entries without patches leave both at their defaults, and
// the loop does not run.
struct TPageEntry {
    UINT Number;
    TCodePageKind Kind;
    const char* IcuName;  // table pages: the ICU converter they come from
    const char16_t* Name;
    const TBytePatch* Patches = nullptr;
    size_t PatchCount = 0;
};

constexpr TCodePageKind kTable = TCodePageKind::Table;

// An entry's index is also its index in gSlots. Numbers must be unique, since the lookup stops at
// the first match, but they need not be sorted. A table entry must name a converter whose
// characters take one or two bytes, or its page cannot be built.
const TPageEntry kPages[] = {
        {42, TCodePageKind::Symbol, nullptr, u"42    (Symbol)"},
        {437, kTable, "ibm-437_P100-1995", u"437   (OEM - United States)"},
        {720, kTable, "ibm-720_P100-1997", u"720   (Arabic - Transparent ASMO)"},
        {737, kTable, "ibm-737_P100-1997", u"737   (OEM - Greek 437G)"},
        {775, kTable, "ibm-775_P100-1996", u"775   (OEM - Baltic)"},
        {850, kTable, "ibm-850_P100-1995", u"850   (OEM - Multilingual Latin I)"},
        {852, kTable, "ibm-852_P100-1995", u"852   (OEM - Latin II)"},
        {855, kTable, "ibm-855_P100-1995", u"855   (OEM - Cyrillic)"},
        {857, kTable, "ibm-857_P100-1995", u"857   (OEM - Turkish)"},
        {858, kTable, "ibm-858_P100-1997", u"858   (OEM - Multilingual Latin I + Euro)"},
        {860, kTable, "ibm-860_P100-1995", u"860   (OEM - Portuguese)"},
        {861, kTable, "ibm-861_P100-1995", u"861   (OEM - Icelandic)"},
        {862, kTable, "ibm-862_P100-1995", u"862   (OEM - Hebrew)"},
        {863, kTable, "ibm-863_P100-1995", u"863   (OEM - Canadian French)"},
        {864, kTable, "ibm-864_X110-1999", u"864   (OEM - Arabic)"},
        {865, kTable, "ibm-865_P100-1995", u"865   (OEM - Nordic)"},
        {866, kTable, "ibm-866_P100-1995", u"866   (OEM - Russian)"},
        {869, kTable, "ibm-869_P100-1995", u"869   (OEM - Modern Greek)"},
        {874, kTable, "windows-874-2000", u"874   (ANSI/OEM - Thai)"},
        {932, kTable, "ibm-943_P15A-2003", u"932   (ANSI/OEM - Japanese Shift-JIS)"},
        {936, kTable, "windows-936-2000", u"936   (ANSI/OEM - Simplified Chinese GBK)"},
        {949, kTable, "windows-949-2000", u"949   (ANSI/OEM - Korean)"},
        {950, kTable, "windows-950-2000", u"950   (ANSI/OEM - Traditional Chinese Big5)"},
        {1200, TCodePageKind::Utf16LE, nullptr, u"1200  (Unicode)"},
        {1201, TCodePageKind::Utf16BE, nullptr, u"1201  (Unicode - Big-Endian)"},
        {1250, kTable, "ibm-5346_P100-1998", u"1250  (ANSI - Central Europe)"},
        {1251, kTable, "ibm-5347_P100-1998", u"1251  (ANSI - Cyrillic)"},
        {1252, kTable, "ibm-5348_P100-1997", u"1252  (ANSI - Latin I)"},
        {1253, kTable, "ibm-5349_P100-1998", u"1253  (ANSI - Greek)"},
        {1254, kTable, "ibm-5350_P100-1998", u"1254  (ANSI - Turkish)"},
        {1255, kTable, "ibm-9447_P100-2002", u"1255  (ANSI - Hebrew)"},
        {1256, kTable, "ibm-9448_X100-2005", u"1256  (ANSI - Arabic)"},
        {1257, kTable, "ibm-9449_P100-2002", u"1257  (ANSI - Baltic)"},
        {1258, kTable, "ibm-5354_P100-1998", u"1258  (ANSI/OEM - Viet Nam)"},
        {10000, kTable, "macos-0_2-10.2", u"10000 (MAC - Roman)"},
        {10006, kTable, "macos-6_2-10.4", u"10006 (MAC - Greek I)"},
        {10007, kTable, "macos-7_3-10.2", u"10007 (MAC - Cyrillic)"},
        {10010, kTable, "macos-0_2-10.2", u"10010 (MAC - Romania)", kMacRomanian, std::size(kMacRomanian)},
        // Apple's Cyrillic table has been the Ukrainian one since Mac OS 9.
        {10017, kTable, "macos-7_3-10.2", u"10017 (MAC - Ukraine)"},
        {10029, kTable, "macos-29-10.2", u"10029 (MAC - Latin II)"},
        {10079, kTable, "macos-0_2-10.2", u"10079 (MAC - Icelandic)", kMacIcelandic, std::size(kMacIcelandic)},
        {10081, kTable, "macos-35-10.2", u"10081 (MAC - Turkish)"},
        {20127, kTable, "US-ASCII", u"20127 (US-ASCII)"},
        {20866, kTable, "ibm-878_P100-1996", u"20866 (Russian - KOI8)"},
        {21866, kTable, "ibm-1168_P100-2002", u"21866 (Ukrainian - KOI8-U)"},
        {28591, kTable, "ISO-8859-1", u"28591 (ISO 8859-1 Latin I)"},
        {28592, kTable, "ibm-912_P100-1995", u"28592 (ISO 8859-2 Central Europe)"},
        {28593, kTable, "ibm-913_P100-2000", u"28593 (ISO 8859-3 Latin 3)"},
        {28594, kTable, "ibm-914_P100-1995", u"28594 (ISO 8859-4 Baltic)"},
        {28595, kTable, "ibm-915_P100-1995", u"28595 (ISO 8859-5 Cyrillic)"},
        {28596, kTable, "ibm-1089_P100-1995", u"28596 (ISO 8859-6 Arabic)"},
        {28597, kTable, "ibm-9005_X110-2007", u"28597 (ISO 8859-7 Greek)"},
        {28598, kTable, "ibm-5012_P100-1999", u"28598 (ISO 8859-8 Hebrew: Visual Ordering)"},
        {28599, kTable, "ibm-920_P100-1995", u"28599 (ISO 8859-9 Latin 5)"},
        {28603, kTable, "ibm-921_P100-1995", u"28603 (ISO 8859-13 Latin 7)"},
        {28605, kTable, "ibm-923_P100-1998", u"28605 (ISO 8859-15 Latin 9)"},
        {65000, TCodePageKind::Utf7, nullptr, u"65000 (UTF-7)"},
        {65001, TCodePageKind::Utf8, nullptr, u"65001 (UTF-8)"},
};

constexpr size_t kPageCount = std::size(kPages);

// Page stays null when the build returned nullptr. Once is spent by then too, so a failed build is
// not tried again; only an exception out of the build would leave it open for another try.
struct TSlot {
    std::once_flag Once;
    std::unique_ptr<TCodePage> Page;
};

TSlot gSlots[kPageCount];

}  // namespace

// Build sets what the kinds have in common and gives table pages to BuildTable. A page is handed
// out only when complete, so its readers need no lock.
class TCodePageBuilder {
public:
    static std::unique_ptr<TCodePage> Build(const TPageEntry& entry);

private:
    // On false the page may be partly filled, and Build drops it.
    static bool BuildTable(TCodePage& page, const TPageEntry& entry);
};

namespace {

// Runs ICU on one byte sequence; returns the single BMP unit it stands for,
// or kUnmapped.
char16_t DecodeWithIcu(UConverter* cnv, const char* bytes, int32_t length) {
    UChar out[4];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(cnv);
    const int32_t n = ucnv_toUChars(cnv, out, 4, bytes, length, &status);
    // A result of several units, a surrogate pair included, cannot be stored in one table cell and
    // so counts as unmapped.
    if (U_FAILURE(status) || n != 1 || out[0] == TCodePage::kUnmapped) return TCodePage::kUnmapped;
    return out[0];
}

// The bytes ICU writes for a unit (its own choice where two sequences decode
// to the same unit), as one byte or lead << 8 | trail; -1 when it has none.
int EncodeWithIcu(UConverter* cnv, char16_t c) {
    char out[8];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(cnv);
    const int32_t n = ucnv_fromUChars(cnv, out, sizeof out, &c, 1, &status);
    if (U_FAILURE(status)) return -1;
    // The casts to uint8_t keep a byte such as 0x81 from becoming negative where char is signed,
    // which would look like a failure. The bytes 0x81 and 0x40 give 0x8140.
    if (n == 1) return uint8_t(out[0]);
    if (n == 2) return (uint8_t(out[0]) << 8) | uint8_t(out[1]);
    return -1;
}

}  // namespace

// Works in an order that matters: decode every byte and pair, apply the patches, derive the
// reverse table from the patched result, and last collect best fits for the units still without a
// code.
bool TCodePageBuilder::BuildTable(TCodePage& page, const TPageEntry& entry) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(entry.IcuName, &status);
    if (U_FAILURE(status) || cnv == nullptr) return false;
    status = U_ZERO_ERROR;
    // With the stop callbacks, ICU reports an error for input it cannot map. Its default callbacks
    // would write substitution characters, which would enter the tables as if they were real
    // mappings.
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const int8_t maxBytes = ucnv_getMaxCharSize(cnv);
    // The tables can hold single bytes and lead and trail pairs, nothing longer.
    if (U_FAILURE(status) || maxBytes < 1 || maxBytes > 2) {
        ucnv_close(cnv);
        return false;
    }
    page.MaxCharSize = UINT(maxBytes);

    // Stays all false for one-byte converters, so the loops below treat each byte as a single one.
    UBool starters[256] = {};
    if (maxBytes == 2) {
        status = U_ZERO_ERROR;
        ucnv_getStarters(cnv, starters, &status);
        if (U_FAILURE(status)) {
            ucnv_close(cnv);
            return false;
        }
    }

    page.Single.fill(TCodePage::kUnmapped);
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        if (starters[b]) {
            page.Double.emplace_back();
            auto& row = page.Double.back();
            row.fill(TCodePage::kUnmapped);
            // Stores the row's index plus one, so the first lead byte gets 1; the reverse loop
            // subtracts the one again.
            page.LeadSlot[b] = uint8_t(page.Double.size());
            for (int t = 0; t < 256; ++t) {
                const char pair[2] = {byte, char(t)};
                row[t] = DecodeWithIcu(cnv, pair, 2);
                // Marks a byte that completes a pair with at least one lead byte, not necessarily
                // with each of them.
                if (row[t] != TCodePage::kUnmapped) page.ValidTrail[t] = true;
            }
            continue;
        }
        // Control codes keep their values, as in every Windows table (some
        // IBM tables exchange 0x1A, 0x1C and 0x7F).
        if (b < 0x20 || b == 0x7F)
            page.Single[b] = char16_t(b);
        else
            page.Single[b] = DecodeWithIcu(cnv, &byte, 1);
    }
    // Keeps the values from before the patches, so that the best-fit step can tell which bytes
    // were changed.
    std::array<char16_t, 256> icuSingle = page.Single;
    for (size_t i = 0; i < entry.PatchCount; ++i) page.Single[entry.Patches[i].Byte] = entry.Patches[i].Unit;

    // Reverse mapping: only sequences that decode back to the unit. Where two
    // sequences decode to the same unit, ICU's own encoding decides.
    page.mEncode.assign(0x10000, 0);
    // A slot of 0 means no code yet, which is why U+0000 is left out here and handled in Encode.
    // The first code found stays unless ICU itself writes the later one: if 0xA0 came first and
    // ICU encodes the unit as 0xB0, then 0xB0 replaces it.
    auto addReverse = [&](char16_t unit, int code) {
        if (unit == TCodePage::kUnmapped || unit == 0) return;
        uint16_t& slot = page.mEncode[unit];
        if (slot == 0) {
            slot = uint16_t(code);
            return;
        }
        if (EncodeWithIcu(cnv, unit) == code) slot = uint16_t(code);
    };
    // Single bytes go first, so a unit that has both a single byte and a pair keeps the byte
    // unless ICU prefers the pair.
    for (int b = 0; b < 256; ++b)
        if (!starters[b]) addReverse(page.Single[b], b);
    for (int b = 0; b < 256; ++b) {
        if (!starters[b]) continue;
        const auto& row = page.Double[page.LeadSlot[b] - 1];
        for (int t = 0; t < 256; ++t) addReverse(row[t], (b << 8) | t);
    }

    // ICU's one-way mappings become best fits, unless they point at a byte
    // that a patch gave another meaning.
    USet* set = uset_openEmpty();
    status = U_ZERO_ERROR;
    ucnv_getUnicodeSet(cnv, set, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &status);
    // A failure here costs only the best fits; the exact mappings are complete, and the page is
    // still returned.
    if (U_SUCCESS(status)) {
        // Makes EncodeWithIcu give the one-way mappings too, which the loop below is looking for.
        ucnv_setFallback(cnv, true);
        const int32_t ranges = uset_getItemCount(set);
        for (int32_t r = 0; r < ranges; ++r) {
            UChar32 first = 0, last = 0;
            UErrorCode itemStatus = U_ZERO_ERROR;
            if (uset_getItem(set, r, &first, &last, nullptr, 0, &itemStatus) != 0) continue;  // a string
            // The tables are keyed by single UTF-16 units, so a range is cut off at U+FFFF.
            for (UChar32 c = first; c <= last && c < 0x10000; ++c) {
                // Units with an exact code are skipped, which leaves mBestFit with the inexact
                // ones.
                if (c == 0 || page.mEncode[c] != 0 || (c >= 0xD800 && c <= 0xDFFF)) continue;
                const int code = EncodeWithIcu(cnv, char16_t(c));
                if (code < 0) continue;
                // ICU knows nothing of the patches. A unit that it writes as 0xA0 must not get
                // that byte on page 10079, where 0xA0 now reads back as U+00DD.
                if (code < 0x100 && page.Single[code] != icuSingle[code]) continue;
                page.mBestFit.emplace(char16_t(c), uint16_t(code));
            }
        }
    }
    uset_close(set);
    ucnv_close(cnv);
    return true;
}

std::unique_ptr<TCodePage> TCodePageBuilder::Build(const TPageEntry& entry) {
    auto page = std::make_unique<TCodePage>();
    page->Number = entry.Number;
    page->Kind = entry.Kind;
    page->Name = entry.Name;
    // Only table pages can fail; the other kinds need no converter and get a fixed maximum size.
    switch (entry.Kind) {
        case TCodePageKind::Table:
            if (!BuildTable(*page, entry)) return nullptr;
            break;
        case TCodePageKind::Utf8: page->MaxCharSize = 4; break;
        case TCodePageKind::Utf7: page->MaxCharSize = 5; break;
        case TCodePageKind::Utf16LE:
        case TCodePageKind::Utf16BE: page->MaxCharSize = 2; break;
        case TCodePageKind::Symbol: page->MaxCharSize = 1; break;
    }
    return page;
}

// Gives the byte, or lead << 8 | trail, or -1 when the page has no exact code. It needs a page
// filled by BuildTable, which gives mEncode an entry for each of the 65536 units. U+0000 is
// answered first because a stored 0 means unmapped.
int TCodePage::Encode(char16_t c) const {
    if (c == 0) return 0;
    const uint16_t code = mEncode[c];
    return code != 0 ? code : -1;
}

// Meant for units that Encode rejects. ICU's one-way mappings take precedence over the
// decomposition.
int TCodePage::BestFit(char16_t c) const {
    if (const auto it = mBestFit.find(c); it != mBestFit.end()) return it->second;
    // A letter with marks stands for its base letter when the page has that
    // (U+0100 -> 'A', fullwidth 'Ａ' -> 'A'); sequences of several letters
    // (ligatures, fractions) have no single stand-in.
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status)) return -1;
    UChar decomposition[32];
    const int32_t n = unorm2_getDecomposition(nfkd, c, decomposition, 32, &status);
    // A unit without a decomposition gives a negative length, so it ends here with -1.
    if (U_FAILURE(status) || n <= 0 || n > 32) return -1;
    // Starts after the base letter, as everything behind it must be a mark. U+0100 becomes U+0041
    // U+0304 and passes; the ligature U+FB01 becomes "fi" and is refused at the "i".
    for (int32_t i = 1; i < n; ++i) {
        const int8_t type = u_charType(decomposition[i]);
        if (type != U_NON_SPACING_MARK && type != U_COMBINING_SPACING_MARK && type != U_ENCLOSING_MARK) return -1;
    }
    if (IsHighSurrogate(decomposition[0]) || IsLowSurrogate(decomposition[0])) return -1;
    return Encode(decomposition[0]);
}

// Returns nullptr for an unlisted number and for a page whose build failed. The object belongs to
// its slot, so callers must not delete it and may keep the pointer while the program runs.
const TCodePage* FindCodePage(UINT number) {
    for (size_t i = 0; i < kPageCount; ++i) {
        if (kPages[i].Number != number) continue;
        TSlot& slot = gSlots[i];
        // Threads that ask for the same page during its first build wait for it, while other pages
        // have flags of their own and are not held up.
        std::call_once(slot.Once, [&] { slot.Page = TCodePageBuilder::Build(kPages[i]); });
        return slot.Page.get();
    }
    return nullptr;
}

// Each selector asks for the language's page and takes it only if FindCodePage can supply it,
// which also builds that page. Otherwise a fixed page steps in.
UINT ActualCodePage(UINT number) {
    switch (number) {
        case 0: {  // CP_ACP
            const UINT acp = CodePagesOfLanguage(LANGIDFROMLCID(GetSystemDefaultLCID())).Ansi;
            return acp != 0 && FindCodePage(acp) != nullptr ? acp : 1252;
        }
        case 1: {  // CP_OEMCP
            const UINT oem = CodePagesOfLanguage(LANGIDFROMLCID(GetSystemDefaultLCID())).Oem;
            // Numbers up to 2 are selectors of this switch and not pages, so they count as having
            // no OEM page; the Mac case does the same.
            return oem > 2 && FindCodePage(oem) != nullptr ? oem : 437;
        }
        case 2: {  // CP_MACCP
            const UINT mac = CodePagesOfLanguage(LANGIDFROMLCID(GetSystemDefaultLCID())).Mac;
            return mac > 2 && FindCodePage(mac) != nullptr ? mac : 10000;
        }
        case 3: {  // CP_THREAD_ACP
            const UINT acp = CodePagesOfLanguage(LANGIDFROMLCID(ThreadLocale())).Ansi;
            // Falls back to the system's ANSI page; the recursion ends there, since case 0 does
            // not call on.
            return acp != 0 && FindCodePage(acp) != nullptr ? acp : ActualCodePage(0);
        }
        // Passed through unchecked, so the caller learns only from FindCodePage whether the page
        // is supported.
        default: return number;
    }
}

}  // namespace vlx::platform
