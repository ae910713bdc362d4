/*
 * Copies, compares and classifies list definitions, keeps the record of their numbered paragraphs,
 * and reads number labels typed by hand. A definition is found by its handle, registered for as
 * long as the object lives; the hooks installed at the end look it up that way on each call. In a
 * single-level list level 0 stands for the whole list, and the copying of pictures, the comparison
 * and the level queries follow that. A numbering pass clears the members first and then adds them
 * one by one.
 */
#include "document/lists.h"

#include <algorithm>
#include <climits>
#include <string>

#include "document/document.h"
#include "document/layout/shape.h"
#include "foundation/number_format.h"
#include "graphics/format_attributes.h"
#include "graphics/format_description.h"

namespace vlx {

static_assert(sizeof(intptr_t) >= 8, "a member record packs a 32-bit number and a level into one item");

TAutoList::TAutoList() { Handle = RegisterHandleOf(this); }

TAutoList::~TAutoList() { UnregisterHandle(Handle); }

// Handle and members stay as they are, so paragraphs that name this list by handle still find it
// under its new definition. Pictures are still the source's own shapes afterwards; AssignForDoc
// replaces them with copies.
void TAutoList::Assign(const TAutoList& source) {
    if (&source == this) return;
    SingleLevel = source.SingleLevel;
    for (int32_t i = 0; i < kListLevelCount; ++i) Levels[i] = source.Levels[i];
}

void TAutoList::AssignForDoc(const TAutoList& source, TDoc& doc) {
    Assign(source);
    const int32_t used = SingleLevel ? 1 : kListLevelCount;
    for (int32_t i = 0; i < used; ++i)
        if (TShape* bullet = Levels[i].PictureBullet) Levels[i].PictureBullet = doc.CopyShape(*bullet);
}

namespace {

// Two missing pictures match, one missing does not; distinct shapes match when their picture data
// is equal.
bool SamePicture(const TShape* a, const TShape* b) {
    if (!a || !b) return a == b;
    return a == b || a->PictureData == b->PictureData;
}

// The number style is compared first because kCompareStylesOnly lets it decide alone;
// kCompareIgnoreStart leaves out just the start value.
bool SameLevel(const TListLevel& a, const TListLevel& b, uint32_t flags) {
    if (a.NumberStyle != b.NumberStyle) return false;
    if (flags & kCompareStylesOnly) return true;
    if (!(flags & kCompareIgnoreStart) && a.StartAt != b.StartAt) return false;
    return SameCharFormat(a.LabelCharFormat, b.LabelCharFormat) && SameParFormat(a.LabelParFormat, b.LabelParFormat) &&
           a.LabelAlignment == b.LabelAlignment && a.FollowChar == b.FollowChar && a.NoRestart == b.NoRestart &&
           a.LegalNumbering == b.LegalNumbering && a.NumberText == b.NumberText &&
           SamePicture(a.PictureBullet, b.PictureBullet);
}

}  // namespace

bool TAutoList::SameAs(const TAutoList& other, uint32_t flags) const {
    if (SingleLevel != other.SingleLevel) return false;
    // Levels above 0 of a single-level list may differ without making the lists unequal.
    const int32_t top = SingleLevel ? 0 : kListLevelCount - 1;
    for (int32_t i = top; i >= 0; --i)
        if (!SameLevel(Levels[i], other.Levels[i], flags)) return false;
    return true;
}

// 2 is a multi-level list, 0 a single-level bullet list, 1 any other single-level list.
int32_t TAutoList::Kind() const {
    if (!SingleLevel) return 2;
    return IsBulletLevel(0) ? 0 : 1;
}

// Gives an index that is valid in Levels: in a multi-level list 12 becomes 8 and -1 becomes 0.
int32_t TAutoList::EffectiveLevel(int32_t level) const {
    return SingleLevel ? 0 : std::clamp(level, 0, kListLevelCount - 1);
}

bool TAutoList::IsBulletLevel(int32_t level) const { return IsBulletNumberKind(LevelOf(level).NumberStyle); }

bool TAutoList::IsNumberedLevel(int32_t level) const { return IsNumberKind(LevelOf(level).NumberStyle); }

bool TAutoList::IsAllBullets() const {
    const int32_t used = SingleLevel ? 1 : kListLevelCount;
    for (int32_t i = 0; i < used; ++i)
        if (IsNumberKind(Levels[i].NumberStyle)) return false;
    return true;
}

// A value beyond the known kinds counts as nothing following the label.
uint8_t TAutoList::FollowCharKind(int32_t level) const {
    const uint8_t kind = LevelOf(level).FollowChar;
    return kind > kFollowNothing ? uint8_t(kFollowNothing) : kind;
}

// Both lists are emptied together because entry i of one belongs to entry i of the other.
void TAutoList::ClearMembers() {
    Members.SetCount(0);
    Members2.SetCount(0);
}

void TAutoList::AddMember(TPar* par, int32_t number, int32_t level) {
    Members.Add(par);
    // The level takes the low byte and the number the bits above it: number 5 at level 2 is stored
    // as 1282. Multiplying in 64 bits keeps the whole 32-bit range, negative numbers included.
    Members2.Add(intptr_t(int64_t(number) * 256 + (level & 0xFF)));
}

std::unique_ptr<TAutoList> CreateAutoList() { return std::make_unique<TAutoList>(); }

std::unique_ptr<TAutoList> CloneAutoList(const TAutoList& source) {
    auto list = CreateAutoList();
    list->Assign(source);
    return list;
}

// Appends the 1-based position of each level's first placeholder, in level order, skipping absent
// levels: the units 0, '.', 1 give 1 and 3. The limit of 255 units keeps a position within a byte.
void LevelNumberPositions(std::u16string_view numberText, std::vector<uint8_t>& positions) {
    const size_t limit = std::min<size_t>(numberText.size(), 255);
    for (char16_t level = 0; level < kListLevelCount; ++level) {
        const size_t j = numberText.substr(0, limit).find(level);
        if (j != std::u16string_view::npos) positions.push_back(uint8_t(j + 1));
    }
}

namespace {

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsAsciiLower(char16_t c) { return c >= u'a' && c <= u'z'; }

// A non-negative decimal integer of ASCII digits that fits 32 bits.
bool ReadInteger(std::u16string_view s, int32_t& n) {
    int64_t v = 0;
    for (const char16_t c : s) {
        if (!IsAsciiDigit(c)) return false;
        v = v * 10 + (c - u'0');
        // Checking after each digit keeps v far from 64-bit overflow, however long the text is.
        if (v > INT32_MAX) return false;
    }
    n = int32_t(v);
    return !s.empty();
}

}  // namespace

// Appends every reading of the label as a pair in kinds and values, since one label can be
// ambiguous: "i." is roman 1 and also letter 9. templ receives just the punctuation, such as "()"
// for "(3)". When the result is false, none of the three outputs has been touched.
bool ParseManualListLabel(std::u16string_view text, std::u16string& templ, std::vector<int32_t>& kinds,
                          std::vector<int32_t>& values) {
    if (text.size() < 2) return false;
    const char16_t last = text.back();
    if (last != u')' && last != u'.') return false;
    const bool parenthesised = text.front() == u'(';
    if (parenthesised && last != u')') return false;
    std::u16string_view rest = text.substr(0, text.size() - 1);
    if (parenthesised) rest.remove_prefix(1);
    if (rest.empty()) return false;

    const size_t kindsBefore = kinds.size();
    int32_t n = 0;
    if (ReadInteger(rest, n)) {
        values.push_back(n);
        // "05" reads only as zero-padded, "7" only as plain decimal, while "12" looks the same in
        // both styles and yields both.
        if (rest.size() == 2 && rest[0] == u'0') {
            kinds.push_back(kNumberDecimalZero);
        } else {
            kinds.push_back(kNumberDecimal);
            if (rest.size() > 1) {
                kinds.push_back(kNumberDecimalZero);
                values.push_back(n);
            }
        }
    } else {
        // A roman numeral in either case.
        std::string upper;
        bool ascii = true;
        bool allLower = true;
        for (const char16_t c : rest) {
            if (c > 0x7F) {
                ascii = false;
                break;
            }
            // A single capital makes the numeral upper case, so "Iv" is read as upper roman 4.
            if (IsAsciiUpper(c)) allLower = false;
            upper += char(IsAsciiLower(c) ? c - 32 : c);
        }
        const int32_t roman = ascii ? ParseRoman(upper, 0) : 0;
        if (roman > 0) {
            kinds.push_back(allLower ? kNumberLowerRoman : kNumberUpperRoman);
            values.push_back(roman);
        }
        // One letter repeated: A = 1, Z = 26, AA = 27.
        const char16_t first = rest[0];
        // The length bound keeps the value below within 32 bits. "cc" gives 3 + 26 = 29; "ii",
        // already read as roman 2, also gives 9 + 26 = 35.
        if ((IsAsciiUpper(first) || IsAsciiLower(first)) &&
            std::all_of(rest.begin(), rest.end(), [first](char16_t c) { return c == first; }) &&
            rest.size() - 1 <= size_t((INT32_MAX - 26) / 26)) {
            const int32_t letter = (IsAsciiLower(first) ? first - 32 : first) - 64;
            kinds.push_back(IsAsciiLower(first) ? kNumberLowerLetter : kNumberUpperLetter);
            values.push_back(letter + 26 * int32_t(rest.size() - 1));
        }
    }
    // The caller's vectors may already hold entries, so success is judged by growth, not by being
    // non-empty.
    if (kinds.size() == kindsBefore) return false;
    templ.clear();
    if (parenthesised) templ += u'(';
    templ += last;
    return true;
}

// The hooks capture nothing and resolve the handle at each call, so a list that is gone answers -1
// or false instead of leaving a dangling pointer.
void InstallListDescriptions() {
    ListKindHook = [](int32_t list) {
        const TAutoList* found = HandleTo<TAutoList>(THandle(list));
        return found ? found->Kind() : -1;
    };
    ListLevelIndentsHook = [](int32_t list, int32_t level, int16_t& firstIndent, int16_t& leftIndent) {
        const TAutoList* found = HandleTo<TAutoList>(THandle(list));
        if (!found) return false;
        const TParFormat& f = found->LevelOf(level).LabelParFormat;
        const bool hasFirst = !IsParAttrUndefined(f, kParFirstIndent);
        const bool hasLeft = !IsParAttrUndefined(f, kParLeftIndent);
        // With neither indent defined the outputs stay untouched; with just one defined, the other
        // is reported as 0.
        if (!hasFirst && !hasLeft) return false;
        firstIndent = hasFirst ? f.FirstIndent : int16_t(0);
        leftIndent = hasLeft ? f.LeftIndent : int16_t(0);
        return true;
    };
}

}  // namespace vlx
