// The hyphenation hook of line filling: when a character does not fit, the
// word it belongs to may be broken at its hyphenation points; filling then
// resumes from the last break with those points as further places to
// break.

#include <algorithm>

#include "document/document.h"
#include "document/layout/hyphenation.h"
#include "document/layout/line.h"
#include "document/layout/line_filler.h"
#include "document/paragraph.h"
#include "foundation/char_classes.h"

namespace vlx {

namespace {

constexpr int32_t kMaxHyphenatedWord = TLangHyphData::kMaxWordLength;
constexpr int32_t kLanguageNone = 1024;
constexpr int32_t kPrimaryEnglish = 9;
constexpr int32_t kPrimaryFrench = 12;
constexpr int32_t kPrimaryItalian = 16;

bool IsApostrophe(char16_t c) { return c == 0x27 || c == 0x60 || c == 0x2018 || c == 0x2019; }

}  // namespace

bool TLineFiller::HyphenSessionHere() const {
    return Doc.HyphenSession.Par >= 0 && Doc.HyphenSession.Line == Line.Index && Doc.HyphenSession.Par == Par.Index();
}

bool TLineFiller::HyphenPointAfter(int32_t pos) const { return std::binary_search(Points.begin(), Points.end(), pos); }

bool TLineFiller::TryHyphenate() {
    TLine& L = Line;
    if (BreakingWord || Measuring || Par.Format.NoHyphenation) return false;
    const bool session = HyphenSessionHere();
    if (!Doc.HyphOptions.Auto && !session) return false;
    const int32_t index = Par.Index();
    if (index < 0) return false;
    const int32_t limit = Doc.HyphOptions.Limit;
    if (limit > 0) {
        int32_t run = 0;
        for (int32_t i = L.Index - 1; i >= 0 && i < Par.LineCount() && run < limit; --i) {
            if (!(Par.LineAt(i)->Flags & kLineHyphenated)) break;
            ++run;
        }
        if (run >= limit) return false;
    }
    const int32_t pos = L.First + L.Count;  // the character that did not fit
    const int32_t breakPos = L.First + std::max(LastBreak.Count, 0);
    const int32_t breakX = L.Positions[size_t(std::max(LastBreak.Count, 0))];
    const int32_t zone = Doc.HyphOptions.Zone;
    const bool zoneAllows = zone <= 0 || zone < L.Right - UnitsToTwips(breakX);

    int32_t at = pos;
    // Each retry moves back over separators, never before the last break.
    for (int32_t attempt = 0; attempt < 8; ++attempt) {
        TDocPos where;
        MakeDocPos(index, at, where);
        const TDocSpan word = WordAtWithin(Doc, where, kMaxHyphenatedWord);
        int32_t start = word.Length > 0 ? word.Pos.Offset : at;
        int32_t length = word.Length;
        // A word too long to hyphenate is left whole, and so is one in an
        // address or file name.
        bool treat = length >= 2 && length <= kMaxHyphenatedWord && start < pos && start + length > breakPos;
        if (treat) {
            if (LinkOrFileAtWithin(Doc, where, kMaxHyphenatedWord).Length > 0) treat = false;
            if (treat && !session)
                for (int32_t k = start + 1; k < pos; ++k)
                    if (Plain[k] == kCharOptionalHyphen) treat = false;
        }
        if (treat) {
            TCharFormat format;
            Par.RawCharFormatAt(start + 2, format);
            const int32_t language = format[kCharLanguage];
            if (language == kLanguageNone) return false;
            const int32_t primary = language & 0x3FF;
            int32_t end = start + length;
            if (primary == kPrimaryFrench || primary == kPrimaryItalian) {
                // Elided articles and pronouns are words of their own.
                for (int32_t k = start; k < end; ++k)
                    if (IsApostrophe(Plain[k])) {
                        if (k >= pos) {
                            end = k;
                            break;
                        }
                        start = k + 1;
                    }
                length = end - start;
                if (length < 2 || start >= pos) return false;
            }
            bool accepted = session && length > 3 && start < pos && zoneAllows;
            // The word's letters without optional hyphens, and the
            // position of each.
            char16_t letters[kMaxHyphenatedWord + 1];
            int32_t where16[kMaxHyphenatedWord + 1];
            int32_t n = 0;
            for (int32_t k = start; k < end && n < kMaxHyphenatedWord + 1; ++k) {
                if (Plain[k] == kCharOptionalHyphen) continue;
                where16[n] = k;
                letters[n++] = Plain[k];
            }
            if (primary == kPrimaryEnglish && n >= 2) {
                if (QuoteSet().Contains(letters[n - 2]) && (letters[n - 1] == u's' || letters[n - 1] == u'S'))
                    n -= 2;  // a possessive ending
                else if (QuoteSet().Contains(letters[n - 1])) {
                    if (letters[n - 2] == u'n' || letters[n - 2] == u'N')
                        letters[n - 1] = u'g';  // "goin'" hyphenates as "going"
                    else
                        --n;
                }
            } else if (primary == kPrimaryEnglish && n == 1 && QuoteSet().Contains(letters[0])) {
                n = 0;
            }
            bool taken = false;
            TLangHyphData& data = THyphManager::Instance().ForLanguage(language);
            if (data.HasPatterns()) {
                if (n == 0 || n > kMaxHyphenatedWord) {
                    accepted = false;
                } else {
                    data.Hyphenate(std::u16string_view(letters, size_t(n)), Points);
                    bool changes = Doc.HyphOptions.Capitals != 0;
                    for (int32_t k = 0; k < n && !changes; ++k) changes = ToUpper(letters[k]) != letters[k];
                    taken = !Points.empty() && changes;
                }
            }
            if (taken || accepted) {
                // Points count letters; each becomes the position after
                // which the line may break.
                int32_t kept = 0;
                if (taken)
                    for (const int32_t p : Points)
                        if (p >= 1 && p < n && where16[p - 1] + 1 < end) Points[size_t(kept++)] = where16[p - 1];
                Points.resize(size_t(kept));
                std::sort(Points.begin(), Points.end());
                BreakingWord = true;
                WordStart = start;
                WordEnd = end;
                PointsUsable = zoneAllows;
                if (session) {
                    // The manual pass reads the word and its points.
                    Doc.HyphenSession.Word.Start = start;
                    Doc.HyphenSession.Word.End = end;
                    Doc.HyphenSession.Word.Points.assign(Points.begin(), Points.end());
                }
                return true;
            }
            Points.clear();
        }
        if (session) return false;
        // A word behind separators: try the word before them.
        if (!(start > breakPos && start > 0 && IsWordDelimiter(Plain[start - 1]) != 0)) return false;
        int32_t s = start;
        while (s > breakPos && IsWordDelimiter(Plain[s - 1]) != 0) --s;
        if (s <= breakPos || s >= at) return false;
        at = s;
    }
    return false;
}

}  // namespace vlx
