/*
 * Compares strings by a locale's sorting rules through ICU, and builds byte keys that sort in the
 * same order. A call resolves its locale, SetUpComparison turns locale and flags into a
 * TComparison (a shared collator plus the folding to apply), and the folded texts then go to ICU.
 * Differences that ICU attributes can express are set on the collator, while width, kana type and
 * some case differences are folded out of the text first. CompareStringW and SortKeyOf have to
 * keep the same steps in the same order, or keys would sort differently from direct comparisons.
 * CompareStringA widens its bytes and joins the wide path; CompareStringOrdinal uses neither
 * locale nor collator.
 */
#include "platform/locale/collation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/locale/codepages.h"
#include "platform/locale/languages.h"
#include "platform/locale/locale_internal.h"

namespace vlx::platform {

namespace {

// ---- Collators ----

struct TCollatorKey {
    std::string Locale;
    UCollationStrength Strength;
    bool CaseLevel;
    bool IgnoreSymbols;
    bool Numeric;

    // Member-wise ordering lets the struct be a std::map key. A field added here joins the
    // comparison by itself, so two different configurations cannot share one collator.
    auto operator<=>(const TCollatorKey&) const = default;
};

// Configured collators are made once and only read afterwards: ICU allows
// any number of threads to compare with the same collator as long as none
// changes its attributes.
class TCollatorCache final {
public:
    const UCollator* Get(const TCollatorKey& key) {
        // Held while the collator is opened and configured too, so two threads that ask for the
        // same new key cannot both create one.
        std::lock_guard lock(mMutex);
        if (const auto it = mCollators.find(key); it != mCollators.end()) return it->second;
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open(key.Locale.c_str(), &status);
        // A fallback to a parent or root locale is reported by ICU as a warning, which U_FAILURE
        // does not count, so a locale without rules of its own still gets a collator.
        if (U_FAILURE(status)) {
            if (collator) ucol_close(collator);
            return nullptr;
        }
        // With normalization on, canonically equivalent texts compare equal even when their
        // combining marks come in a different order.
        ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setStrength(collator, key.Strength);
        ucol_setAttribute(collator, UCOL_CASE_LEVEL, key.CaseLevel ? UCOL_ON : UCOL_OFF, &status);
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, key.Numeric ? UCOL_ON : UCOL_OFF, &status);
        // Shifted characters carry no weight at the primary and tertiary strengths used here; they
        // would count again at quaternary strength.
        ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, key.IgnoreSymbols ? UCOL_SHIFTED : UCOL_NON_IGNORABLE,
                          &status);
        // Spaces, punctuation, symbols and currency signs are all "symbols".
        if (key.IgnoreSymbols) ucol_setMaxVariable(collator, UCOL_REORDER_CODE_CURRENCY, &status);
        // ICU functions do nothing when the status passed in already holds a failure, so this one
        // check covers the attribute calls above.
        if (U_FAILURE(status)) {
            ucol_close(collator);
            return nullptr;
        }
        // Failed attempts are not stored, so a key that failed is tried again on its next use.
        mCollators.emplace(key, collator);
        return collator;
    }

private:
    std::mutex mMutex;
    std::map<TCollatorKey, UCollator*> mCollators;  // kept for the program's run
};

// The cache is allocated once and not deleted: the collator pointers that threads keep in
// SetUpComparison stay valid until the process ends, whatever the order of static destructors.
TCollatorCache& Collators() {
    static auto* cache = new TCollatorCache;
    return *cache;
}

// ---- Text folding before comparison ----

bool IsTurkic(LCID locale) {
    const WORD primary = PRIMARYLANGID(LANGIDFROMLCID(locale));
    return primary == LANG_TURKISH || primary == LANG_AZERI;
}

// Full case folding, which can lengthen the text: ß becomes ss, and one unit can become three.
// Hence three units for each input unit plus one for the terminator, so a text of 2 units gets a
// buffer of 7.
std::u16string FoldCase(std::u16string_view text, bool turkic) {
    const uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    std::u16string out(text.size() * 3 + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
            u_strFoldCase(out.data(), int32_t(out.size()), text.data(), int32_t(text.size()), options, &status);
    // The text goes on unfolded if ICU fails, so the comparison still gives a result, but one that
    // sees case.
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(size_t(n));
    return out;
}

// Full-width and half-width forms become their ordinary forms.
std::u16string FoldWidth(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // NextCodePoint moves i past the code point, so start to i spans the units to copy when
        // nothing is replaced, two of them for a surrogate pair.
        const size_t start = i;
        const char32_t c = NextCodePoint(text, i);
        // Replacing just the wide and narrow forms turns full-width Ａ (U+FF21) into A, but leaves
        // ligatures, superscripts and circled digits alone, which a full NFKD pass would change as
        // well.
        const int type = u_getIntPropertyValue(UChar32(c), UCHAR_DECOMPOSITION_TYPE);
        UChar decomposition[16];
        int32_t n = 0;
        if (type == U_DT_WIDE || type == U_DT_NARROW) {
            UErrorCode s = U_ZERO_ERROR;
            n = unorm2_getDecomposition(nfkd, UChar32(c), decomposition, 16, &s);
            if (U_FAILURE(s)) n = 0;
        }
        // The ICU call gives a negative length for a code point without a decomposition, so this
        // test also catches that case and copies the original.
        if (n > 0)
            out.append(decomposition, size_t(n));
        else
            out.append(text.substr(start, i - start));
    }
    // Half-width katakana and their voicing marks combine again.
    std::u16string composed(out.size() + 1, u'\0');
    const int32_t n =
            unorm2_normalize(nfc, out.data(), int32_t(out.size()), composed.data(), int32_t(composed.size()), &status);
    if (U_FAILURE(status)) return out;
    composed.resize(size_t(n));
    return composed;
}

// Hiragana lies 0x60 below katakana in Unicode: ア U+30A2 becomes あ U+3042. The two iteration marks
// U+30FD and U+30FE move by the same distance, while the long-vowel mark U+30FC has no hiragana
// twin and stays. The length does not change, so the work is done in place.
void KatakanaToHiragana(std::u16string& text) {
    for (char16_t& c : text) {
        if (c >= 0x30A1 && c <= 0x30F6)
            c = char16_t(c - 0x60);
        else if (c == 0x30FD || c == 0x30FE)
            c = char16_t(c - 0x60);
    }
}

// Drops the ASCII hyphen and apostrophe and sets removed to their number, overwriting what it
// held: "co-op's" gives "coops" and 2.
std::u16string WithoutWordSortIgnorables(std::u16string_view text, size_t& removed) {
    std::u16string out;
    out.reserve(text.size());
    removed = 0;
    for (char16_t c : text) {
        if (c == u'-' || c == u'\'')
            ++removed;
        else
            out.push_back(c);
    }
    return out;
}

// ICU answers -1, 0 or 1. The CSTR values 1, 2 and 3 leave 0 free to mean failure in the public
// functions.
int ToCstr(UCollationResult r) {
    switch (r) {
        case UCOL_LESS: return CSTR_LESS_THAN;
        case UCOL_GREATER: return CSTR_GREATER_THAN;
        default: return CSTR_EQUAL;
    }
}

// Lengths are passed explicitly, so the views need no terminator and may contain zero units.
int Compare(const UCollator* collator, std::u16string_view a, std::u16string_view b) {
    return ToCstr(ucol_strcoll(collator, a.data(), int32_t(a.size()), b.data(), int32_t(b.size())));
}

constexpr DWORD kCompareFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_DIGITSASNUMBERS |
                                LINGUISTIC_IGNORECASE | LINGUISTIC_IGNOREDIACRITIC | SORT_STRINGSORT |
                                NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH | NORM_LINGUISTIC_CASING;

// How texts are compared under a locale and a set of flags: the configured
// collator and the folding applied to each text before it.
struct TComparison {
    // Borrowed from the collator cache, so it must not be closed or have its attributes changed
    // here.
    const UCollator* Collator = nullptr;
    LCID Id = 0;
    DWORD Flags = 0;
    // Set when case is ignored but marks still count. No collator strength drops case and keeps
    // accents, so the text is case-folded instead.
    bool CaseFolded = false;
    // Hyphens and apostrophes are set aside in a first round. Off with SORT_STRINGSORT, and also
    // when symbols are ignored, since the collator then skips both characters anyway.
    bool WordSort = false;

    // The text with the differences that the flags ignore folded away;
    // buffer holds it when it had to change.
    std::u16string_view Folded(std::u16string_view text, std::u16string& buffer) const {
        // The result views either the caller's text or buffer, so both must outlive it.
        if ((Flags & (NORM_IGNOREWIDTH | NORM_IGNOREKANATYPE)) == 0 && !CaseFolded) return text;
        buffer = text;
        // Width goes first because the kana step knows just the full-width range: half-width ｱ
        // U+FF71 becomes ア U+30A2 here and あ U+3042 in the next step.
        if (Flags & NORM_IGNOREWIDTH) buffer = FoldWidth(buffer);
        if (Flags & NORM_IGNOREKANATYPE) KatakanaToHiragana(buffer);
        if (CaseFolded) buffer = FoldCase(buffer, IsTurkic(Id));
        return buffer;
    }
};

// False (with the error set) for unknown flags or a locale without a
// collator.
bool SetUpComparison(LCID id, DWORD flags, TComparison& c) {
    if ((flags & ~kCompareFlags) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return false;
    }
    // The NORM and LINGUISTIC variants of a flag have the same effect here.
    const bool ignoreCase = (flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE)) != 0;
    const bool ignoreMarks = (flags & (NORM_IGNORENONSPACE | LINGUISTIC_IGNOREDIACRITIC)) != 0;
    const bool ignoreSymbols = (flags & NORM_IGNORESYMBOLS) != 0;
    c.Id = id;
    c.Flags = flags;
    c.CaseFolded = ignoreCase && !ignoreMarks;
    c.WordSort = (flags & SORT_STRINGSORT) == 0 && !ignoreSymbols;

    // The last collator a thread used is kept at hand: sorting compares
    // many strings with the same locale and flags.
    struct TLastCollator {
        LCID Id = 0;
        DWORD Flags = 0;
        const UCollator* Collator = nullptr;
    };
    thread_local TLastCollator last;
    // Id and flags must both match exactly. A hit skips the cache's lock and its map lookup.
    if (last.Collator != nullptr && last.Id == id && last.Flags == flags) {
        c.Collator = last.Collator;
        return true;
    }
    TCollatorKey key;
    // IcuLocaleOf would give en_US_POSIX for the invariant locale, whose collation follows ASCII
    // order; the root collation is wanted here instead.
    key.Locale = id == LOCALE_INVARIANT ? std::string("root") : IcuLocaleOf(id);
    // Primary strength compares base letters alone, which drops marks and case together. If just
    // the marks are to be ignored, the case level below brings case back: "resume" then equals
    // "résumé" but differs from "Resume".
    key.Strength = ignoreMarks ? UCOL_PRIMARY : UCOL_TERTIARY;
    key.CaseLevel = ignoreMarks && !ignoreCase;
    key.IgnoreSymbols = ignoreSymbols;
    key.Numeric = (flags & SORT_DIGITSASNUMBERS) != 0;
    c.Collator = Collators().Get(key);
    if (c.Collator == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Reached on success alone, so a failed setup leaves the thread's earlier entry usable.
    last = {id, flags, c.Collator};
    return true;
}

// Must list the same characters that WithoutWordSortIgnorables removes, because a search for these
// decides whether the longer word sort is needed.
constexpr std::u16string_view kWordSortIgnorables = u"-'";

// ucol_getSortKey returns the length the whole key needs, final zero byte included, even if the
// buffer is too small. Keys of up to 256 bytes therefore take one call, and longer ones a second
// call straight into the string.
void AppendSortKey(const UCollator* collator, std::u16string_view text, std::string& key) {
    uint8_t buffer[256];
    int32_t n = ucol_getSortKey(collator, text.data(), int32_t(text.size()), buffer, int32_t(sizeof buffer));
    if (n <= int32_t(sizeof buffer)) {
        key.append(reinterpret_cast<const char*>(buffer), size_t(n));
        return;
    }
    const size_t from = key.size();
    key.resize(from + size_t(n));
    n = ucol_getSortKey(collator, text.data(), int32_t(text.size()), reinterpret_cast<uint8_t*>(key.data() + from), n);
    key.resize(from + size_t(n));
}

}  // namespace

// Keys of the same locale and flags, compared as unsigned bytes, order the texts as CompareStringW
// does. On failure key keeps its old content.
bool SortKeyOf(LCID locale, DWORD flags, std::u16string_view text, std::string& key) {
    const LCID id = ResolveLocale(locale);
    if (id == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    TComparison c;
    if (!SetUpComparison(id, flags, c)) return false;
    std::u16string buffer;
    const std::u16string_view x = c.Folded(text, buffer);
    key.clear();
    // A text without ignorables gets the first part alone. The key of "coop" is thus a prefix of
    // the key of "co-op" and sorts before it, which matches CompareStringW ranking 0 removed
    // before 1.
    if (!c.WordSort || x.find_first_of(kWordSortIgnorables) == x.npos) {
        AppendSortKey(c.Collator, x, key);
        return true;
    }
    // As the word sort compares: first without hyphens and apostrophes
    // (the key ends in a zero byte, which no key holds inside), then by how
    // many there were, then with them.
    size_t removed = 0;
    AppendSortKey(c.Collator, WithoutWordSortIgnorables(x, removed), key);
    // The highest byte goes first so that byte order equals numeric order: 1 is written 00 00 00
    // 01 and 256 as 00 00 01 00.
    for (int shift = 24; shift >= 0; shift -= 8) key.push_back(char(uint8_t(uint32_t(removed) >> shift)));
    AppendSortKey(c.Collator, x, key);
    return true;
}

}  // namespace vlx::platform

using namespace vlx::platform;

int CompareStringW(LCID locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2) {
    const LCID id = ResolveLocale(locale);
    std::u16string_view a, b;
    // Tested before the other arguments, so bad flags are reported even if the locale or a string
    // is bad too.
    if ((dwCmpFlags & ~kCompareFlags) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (id == 0 || lpString1 == nullptr || lpString2 == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!InputText(lpString1, cchCount1, a) || !InputText(lpString2, cchCount2, b)) return 0;
    TComparison c;
    if (!SetUpComparison(id, dwCmpFlags, c)) return 0;

    std::u16string foldedA, foldedB;
    const std::u16string_view x = c.Folded(a, foldedA), y = c.Folded(b, foldedB);
    // With no ignorable in either text the rounds below would come to this same single comparison.
    if (!c.WordSort ||
        (x.find_first_of(kWordSortIgnorables) == x.npos && y.find_first_of(kWordSortIgnorables) == y.npos))
        return Compare(c.Collator, x, y);

    // "co-op" against "coops" is settled by the first round, coop before coops. "co-op" against
    // "coop" ties there and is settled by the counts, 1 against 0, so "co-op" comes second.
    size_t removedX = 0, removedY = 0;
    const int main =
            Compare(c.Collator, WithoutWordSortIgnorables(x, removedX), WithoutWordSortIgnorables(y, removedY));
    if (main != CSTR_EQUAL) return main;
    // Equal but for hyphens and apostrophes: the string with fewer of them
    // first, then by where they stand.
    if (removedX != removedY) return removedX < removedY ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    // Reached with equal counts, as for "co-op" and "coo-p", where the collator weighs the hyphens
    // in place.
    return Compare(c.Collator, x, y);
}

int CompareStringA(LCID locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1, LPCSTR lpString2, int cchCount2) {
    const LCID id = ResolveLocale(locale);
    std::string_view a, b;
    if (id == 0 || lpString1 == nullptr || lpString2 == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!InputBytes(lpString1, cchCount1, a) || !InputBytes(lpString2, cchCount2, b)) return 0;
    UINT codePage = CodePagesOfLanguage(LANGIDFROMLCID(id)).Ansi;
    // Languages that have no ANSI code page report 0 and use the system's page, as does a caller
    // who asks for it by flag.
    if ((dwCmpFlags & LOCALE_USE_CP_ACP) != 0 || codePage == 0) codePage = CP_ACP;
    auto widen = [&](std::string_view text, std::u16string& out) {
        // An empty text has to succeed here, since MultiByteToWideChar treats a length of 0 as an
        // error.
        if (text.empty()) return true;
        const int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
        if (n <= 0) return false;
        out.resize(size_t(n));
        return MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), out.data(), n) == n;
    };
    std::u16string wa, wb;
    if (!widen(a, wa) || !widen(b, wb)) return 0;
    // LOCALE_USE_CP_ACP has done its work and must be cleared, because CompareStringW refuses
    // flags outside kCompareFlags. The other flags are checked there, after the conversion.
    return CompareStringW(id, dwCmpFlags & ~LOCALE_USE_CP_ACP, wa.c_str(), int(wa.size()), wb.c_str(), int(wb.size()));
}

int CompareStringOrdinal(LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2, BOOL bIgnoreCase) {
    std::u16string_view a, b;
    if (lpString1 == nullptr || lpString2 == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!InputText(lpString1, cchCount1, a) || !InputText(lpString2, cchCount2, b)) return 0;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        // Half of a surrogate pair has no upper case of its own, so characters beyond U+FFFF are
        // compared without case mapping.
        if (bIgnoreCase) {
            const UChar32 ux = u_toupper(x), uy = u_toupper(y);
            if (ux <= 0xFFFF) x = char16_t(ux);
            if (uy <= 0xFFFF) y = char16_t(uy);
        }
        // Code unit order differs from code point order: a surrogate pair, starting at 0xD800 to
        // 0xDBFF, sorts before U+E000 to U+FFFF.
        if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    // One text is a prefix of the other, or they are equal; the shorter one comes first, "ab"
    // before "abc".
    if (a.size() == b.size()) return CSTR_EQUAL;
    return a.size() < b.size() ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}
