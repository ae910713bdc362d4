#include "document/list_numbering.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "foundation/number_format.h"
#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// Labels are laid out on one line that never wraps.
// Label widths are screen pixels at 100 %.
constexpr int32_t kScreenDpi = 96;

int32_t SaturatingAdd(int32_t a, int32_t b) {
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

// The decimal digits of n with at least minDigits digits after the sign.
void AppendDecimal(std::u16string& out, int64_t n, size_t minDigits) {
    char buf[24];
    const bool negative = n < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    const auto end = std::to_chars(buf, buf + sizeof buf, magnitude).ptr;
    const size_t digits = size_t(end - buf);
    if (negative) out += u'-';
    if (digits < minDigits) out.append(minDigits - digits, u'0');
    out.append(buf, end);
}

// The character format at the paragraph's end: that of its end mark.
void EndCharFormat(const TPar& par, TCharFormat& format) { par.RawCharFormatAt(par.Length, format); }

int32_t HalfPointsToPixels(int32_t size) { return std::max(MulDiv(size, kScreenDpi, 144), 1); }

// ---- the walk back over the numbered paragraphs ----

// What a pass knows of one list: for each level the newest paragraph
// numbered at it (its index among the list's members, -1 for none) and its
// number. Walking back over the members, newest first, reaches the first
// paragraph of a level or of a group of levels that this table gives in one
// look, so a pass over n paragraphs stays O(n).
struct TListPass {
    int32_t Last[kListLevelCount];
    int32_t Number[kListLevelCount];
    int32_t Count = 0;

    TListPass() {
        std::fill(std::begin(Last), std::end(Last), -1);
        std::fill(std::begin(Number), std::end(Number), 0);
    }
};

struct TWalk {
    bool Found = false;      // a paragraph of the level was met
    int32_t Number = 0;      // its number
    bool DeeperMet = false;  // a paragraph of a deeper level was met on the way
};

// The walk for level h: it ends at the newest paragraph of level h, or,
// unless noRestart, at the newest paragraph of a higher level (smaller
// index) when that is newer. Deeper paragraphs are passed and noted.
TWalk WalkBack(const TListPass& pass, int32_t h, bool noRestart) {
    TWalk walk;
    int32_t stop = -1;  // the member the walk ends at; -1: it ran to the start
    int32_t higher = -1;
    if (!noRestart)
        for (int32_t k = 0; k < h; ++k) higher = std::max(higher, pass.Last[k]);
    if (pass.Last[h] > higher) {
        walk.Found = true;
        walk.Number = pass.Number[h];
        stop = pass.Last[h];
    } else {
        stop = higher;
    }
    for (int32_t k = h + 1; k < kListLevelCount; ++k)
        if (pass.Last[k] > stop) walk.DeeperMet = true;
    return walk;
}

// The label text of a paragraph at `level` of the list and its number: the
// level's start value unless the template shows the level's own number.
std::u16string BuildLabelText(const TAutoList& list, int32_t level, const TListPass& pass, uint32_t language,
                              int32_t& number) {
    const TListLevel& own = list.Levels[level];
    number = own.StartAt;
    bool numbered = false;
    std::u16string text;
    std::u16string piece;
    const size_t n = std::min(own.NumberText.size(), size_t(kMaxListTemplateLength));
    for (size_t i = 0; i < n && text.size() < size_t(kMaxListLabelLength); ++i) {
        const char16_t c = own.NumberText[i];
        if (c >= kListLevelCount) {
            text += c;
            continue;
        }
        const int32_t h = c;
        if (h == level) {
            if (!numbered) {
                const TWalk walk = WalkBack(pass, h, own.NoRestart != 0);
                if (walk.Found)
                    number = SaturatingAdd(walk.Number, 1);
                else if (walk.DeeperMet)
                    // An item after deeper items counts as the second.
                    number = SaturatingAdd(own.StartAt, 1);
                numbered = true;
            }
            const int32_t style =
                    own.LegalNumbering && own.NumberStyle != kNumberDecimalZero ? kNumberDecimal : own.NumberStyle;
            FormatListNumber(number, style, language, piece);
        } else {
            const TListLevel& other = list.Levels[h];
            const TWalk walk = WalkBack(pass, h, other.NoRestart != 0);
            int32_t style = other.NumberStyle;
            if (own.LegalNumbering && style != kNumberDecimalZero && !IsBulletNumberKind(style) && style != kNumberNone)
                style = kNumberDecimal;
            FormatListNumber(walk.Found ? walk.Number : other.StartAt, style, language, piece);
        }
        text += piece;
    }
    if (text.size() > size_t(kMaxListLabelLength)) text.resize(size_t(kMaxListLabelLength));
    return text;
}

// ---- the label's content ----

// The attributes a bullet does not take from the paragraph's text.
constexpr int32_t kBulletPlainAttrs[] = {kCharBold,    kCharItalic,  kCharStrike,  kCharDoubleStrike,  kCharSmallCaps,
                                         kCharAllCaps, kCharSpacing, kCharKerning, kCharVerticalScript};

// The level's label format over the format so far. A font that no longer
// exists is not taken over, so the label's text stays sound.
void MergeLabelFormat(TCharFormat& format, const TCharFormat& label) {
    const int32_t font = format[kCharFont];
    MergeCharFormat(format, label);
    if (!RegFontOf(THandle(format[kCharFont]))) format[kCharFont] = font;
}

int32_t TextWidthInPixels(const TCharFormat& format, std::u16string_view text) {
    TSharedFont* font = FontManager().SelectFont(format, -HalfPointsToPixels(format[kCharSize]));
    int64_t width = 0;
    for (const char16_t c : text) width += font->CharWidth(c);
    return int32_t(std::min<int64_t>(width, INT32_MAX / 2));
}

struct TLabelContent {
    TMemory Text;
    int32_t Count = 0;
    TCharFormat LabelFormat;  // the label text's format
    TCharFormat EndFormat;    // the format at the paragraph's end
    int32_t PictureScale = 100;
};

// out.EndFormat holds the format at the paragraph's end.
void BuildLabelContent(const TListLevel& level, uint8_t follow, const std::u16string& labelText, TLabelContent& out) {
    if (labelText.empty() && follow == kFollowNothing) return;
    const TCharFormat& def = DefaultCharFormat();
    TCharFormat& f = out.LabelFormat;
    f = out.EndFormat;
    f[kCharUnderline] = 0;
    if (IsBulletNumberKind(level.NumberStyle))
        for (const int32_t a : kBulletPlainAttrs) f[a] = 0;
    if (const TShape* picture = level.PictureBullet) {
        const int32_t size =
                level.LabelCharFormat[kCharSize] != kUndefined32 ? level.LabelCharFormat[kCharSize] : f[kCharSize];
        if (picture->PictureHeight > 0)
            out.PictureScale = std::clamp(MulDiv(HalfPointsToPixels(size), 85, picture->PictureHeight), 1, 10000);
    }
    MergeLabelFormat(f, level.LabelCharFormat);

    TMemory& t = out.Text;
    if (!labelText.empty()) {
        for (int32_t a = kCharAttrCount - 1; a >= 0; --a)
            if (f[a] != def[a]) AppendCodeEscape(t, uint8_t(a), f[a]);
        if (level.PictureBullet) {
            AppendCodeEscape(t, kEscObject, int32_t(level.PictureBullet->Handle));
            out.Count = 1;
        } else {
            // The placeholders are replaced, so no unit 0 or 1 is left.
            uint8_t* p = t.Extend(int32_t(labelText.size() * 2));
            for (size_t i = 0; i < labelText.size(); ++i) WriteUnit(p + 2 * i, labelText[i]);
            out.Count = int32_t(labelText.size());
        }
    }
    if (follow == kFollowNothing) return;
    // The tab or blank keeps the label's size but otherwise looks like the
    // paragraph's end.
    const TCharFormat& from = labelText.empty() ? def : f;
    for (int32_t a = kCharAttrCount - 1; a >= 0; --a)
        if (a != kCharSize && out.EndFormat[a] != from[a]) AppendCodeEscape(t, uint8_t(a), out.EndFormat[a]);
    if (follow == kFollowTab)
        AppendCodeEscape(t, kEscSpecialChar, kCharTab);
    else
        t.AppendWord(u' ');
    ++out.Count;
}

bool SameContent(const TMemory& a, const TMemory& b) {
    return a.Size == b.Size && (a.Size == 0 || std::memcmp(a.Data, b.Data, size_t(a.Size)) == 0);
}

// ---- the pass ----

class TListNumberer {
public:
    explicit TListNumberer(TDoc& doc) : Doc(doc) {}

    TListRenumbering Run(std::span<TAutoList* const> allLists) {
        for (TAutoList* list : allLists)
            if (list) list->ClearMembers();
        for (int32_t i = 0; i < Doc.Pars.Count; ++i) {
            TPar& par = *Doc.Pars.Item(i);
            if (par.IsLabel()) continue;
            Index = i;
            // A list that no longer exists counts as none.
            TAutoList* list = par.Format.List != 0 ? HandleTo<TAutoList>(THandle(par.Format.List)) : nullptr;
            if (!list || par.Length <= 0 || IsVMergeContinuation(Doc, i))
                EmptyLabel(par);
            else
                Number(par, *list);
        }
        Doc.ListLabelsStale = false;
        return Result;
    }

private:
    TListPass& PassOf(TAutoList& list) {
        auto [it, added] = Passes.try_emplace(&list);
        if (added) list.ClearMembers();
        return it->second;
    }

    // The paragraph's layout no longer holds. One that the edit re-lays in
    // place keeps its lines in their boxes, marked stale, for that.
    void InvalidateLayout(TPar& par) {
        if (Doc.NoteRelabelledInPlace(Index))
            par.Flags &= uint16_t(~(kParLaidOut | kParRunsResolved));
        else
            par.Reformat(false, 0);
    }

    // The label's text is about to change: a cached plain text of it goes.
    static void ForgetLabelText(const TAutoListPar& label) {
        if (CachedTextPar() == &label) ClearParTextCache();
    }

    void EmptyLabel(TPar& par) {
        TAutoListPar* label = par.Label();
        if (!label || label->Text->Size == 0) return;
        ForgetLabelText(*label);
        label->Text->SetSize(0);
        label->Length = 0;
        label->LabelShift = 0;
        label->Reformat(false, 0);
        InvalidateLayout(par);
        ++Result.LabelsEmptied;
    }

    void Number(TPar& par, TAutoList& list) {
        TListPass& pass = PassOf(list);
        const int32_t level = list.EffectiveLevel(par.Format.ListLevel);
        const TListLevel& L = list.Levels[level];
        const uint8_t follow = list.FollowCharKind(level);

        TLabelContent content;
        EndCharFormat(par, content.EndFormat);
        int32_t number = 0;
        std::u16string labelText =
                BuildLabelText(list, level, pass, uint32_t(content.EndFormat[kCharLanguage]), number);
        // The picture stands where a one-character placeholder is.
        if (L.PictureBullet) labelText = u"\n";

        if (!par.Label()) par.SetLabel(std::make_unique<TAutoListPar>(par.Doc, &par));
        TAutoListPar* label = par.Label();
        BuildLabelContent(L, follow, labelText, content);
        if (L.PictureBullet) label->PictureScale = content.PictureScale;

        const bool same = SameContent(content.Text, *label->Text) &&
                          label->Format.FirstIndent == par.Format.FirstIndent &&
                          label->Format.LeftIndent == par.Format.LeftIndent &&
                          label->Format.TabTable == par.Format.TabTable && label->LabelAlignment == L.LabelAlignment;
        if (!same) Rebuild(par, *label, L, follow, labelText, content);

        list.AddMember(&par, number, level);
        pass.Last[level] = pass.Count++;
        pass.Number[level] = number;
        ++Result.Numbered;
    }

    // What the paragraph's first line takes from its label: the label line's
    // width and heights and the label's shift.
    struct TLabelFit {
        int32_t Width = 0;
        int32_t Ascent = 0;
        int32_t TextAscent = 0;
        int32_t Shift = 0;
        bool operator==(const TLabelFit&) const = default;
    };
    static std::optional<TLabelFit> FitOf(const TAutoListPar& label) {
        if (label.Length <= 0 || label.LineCount() != 1) return std::nullopt;
        const TLine& line = *label.LineAt(0);
        const int32_t width = line.Positions.empty() ? 0 : line.Positions.back() - line.Positions.front();
        return TLabelFit{width, line.Ascent, line.TextAscent, label.LabelShift};
    }

    void Rebuild(TPar& par, TAutoListPar& label, const TListLevel& L, uint8_t follow, const std::u16string& labelText,
                 TLabelContent& content) {
        const std::optional<TLabelFit> before = FitOf(label);
        ForgetLabelText(label);
        label.Text->Swap(content.Text);
        label.Length = content.Count;
        label.LabelAlignment = L.LabelAlignment;
        // The indents are taken over even by an empty label, so that an
        // unchanged empty label is not rebuilt on every pass.
        label.Format.FirstIndent = par.Format.FirstIndent;
        label.Format.LeftIndent = par.Format.LeftIndent;
        label.Format.TabTable = par.Format.TabTable;
        label.Reformat(false, 0);
        label.LabelShift = 0;
        if (label.Length > 0) {
            if (!labelText.empty() && (L.LabelAlignment == 1 || L.LabelAlignment == 2)) {
                int32_t width = 0;
                if (const TShape* picture = L.PictureBullet)
                    width = MulDiv(picture->PictureWidth, content.PictureScale, 100);
                else
                    width = TextWidthInPixels(content.LabelFormat, labelText);
                if (follow == kFollowSpace) {
                    TCharFormat blank = content.EndFormat;
                    blank[kCharSize] = content.LabelFormat[kCharSize];
                    width += TextWidthInPixels(blank, u" ");
                }
                label.LabelShift = L.LabelAlignment == 1 ? width / 2 : width;
            }
            // Laid out once the shift is known: the label's line moves by it.
            label.Reformat(true, kListLabelWidth);
        }
        // A label as wide and tall as before (a number that grew a digit
        // still ending before its tab stop) leaves the paragraph's lines as
        // they are when the edit re-lays them in place: only the label
        // changed, and it is painted with them.
        if (!before || !(par.Flags & kParLaidOut) || par.LineCount() == 0 || FitOf(label) != before ||
            !Doc.NoteRelabelledInPlace(Index))
            InvalidateLayout(par);
        ++Result.LabelsRebuilt;
    }

    TDoc& Doc;
    int32_t Index = 0;  // the paragraph being numbered
    TListRenumbering Result;
    std::unordered_map<TAutoList*, TListPass> Passes;
};

}  // namespace

TListRenumbering RenumberDocLists(TDoc& doc, std::span<TAutoList* const> allLists) {
    return TListNumberer(doc).Run(allLists);
}

void FormatListNumber(int32_t number, int32_t style, uint32_t language, std::u16string& text) {
    text.clear();
    // Ordinals and words take the magnitude; the one magnitude that 32 bits
    // cannot hold keeps its sign, which those routines write as digits.
    const int32_t magnitude = number == INT32_MIN ? number : std::abs(number);
    switch (style) {
        case kNumberDecimal: AppendDecimal(text, number, 1); break;
        case kNumberUpperRoman:
        case kNumberLowerRoman: text = Utf8ToUtf16(FormatRoman(number, style == kNumberLowerRoman)); break;
        case kNumberUpperLetter:
        case kNumberLowerLetter: text = Utf8ToUtf16(FormatLetters(number, style == kNumberLowerLetter)); break;
        case kNumberOrdinal: text = Utf8ToUtf16(OrdinalNumber(magnitude, language)); break;
        case kNumberCardinalText: text = Utf8ToUtf16(NumberToWords(magnitude, language)); break;
        case kNumberOrdinalText: text = Utf8ToUtf16(NumberToOrdinalWords(magnitude, language)); break;
        case kNumberDecimalZero: AppendDecimal(text, number, 2); break;
        default:
            if (IsNumberKind(style) && style != kNumberNone) AppendDecimal(text, number, 1);
            break;
    }
}

void ListNumberText(TDoc& doc, int32_t parIndex, int32_t number, std::u16string& text, int32_t style) {
    uint32_t language = uint32_t(ProgramDefaultLanguage());
    if (parIndex >= 0 && parIndex < doc.Pars.Count) {
        TCharFormat end;
        EndCharFormat(*doc.Pars.Item(parIndex), end);
        language = uint32_t(end[kCharLanguage]);
    }
    FormatListNumber(number, style, language, text);
}

void ListLabelText(const TAutoList& list, int32_t level, std::u16string& text, std::vector<TListLabelPart>* parts,
                   uint32_t language) {
    level = std::clamp(level, 0, kListLevelCount - 1);
    const TListLevel& own = list.Levels[level];
    const std::u16string_view templ = std::u16string_view(own.NumberText).substr(0, size_t(kMaxListTemplateLength));
    // Built from the last placeholder to the first, as the parts list is.
    text.assign(templ);
    std::u16string piece;
    for (size_t i = text.size(); i-- > 0;) {
        const char16_t c = text[i];
        if (c >= kListLevelCount) continue;
        const int32_t h = c;
        int32_t number = 0;
        int32_t style = 0;
        if (list.SingleLevel) {
            number = SaturatingAdd(own.StartAt, level);
            style = own.NumberStyle;
        } else {
            const TListLevel& other = list.Levels[h];
            number = other.StartAt;
            style = other.NumberStyle;
            if ((own.LegalNumbering && style != kNumberDecimalZero) || IsBulletNumberKind(style) ||
                style == kNumberNone)
                style = kNumberDecimal;
        }
        FormatListNumber(number, style, language, piece);
        text.replace(i, 1, piece);
        if (parts) parts->push_back({h, piece});
    }
    if (text.size() > size_t(kMaxListLabelLength)) text.resize(size_t(kMaxListLabelLength));
}

std::unique_ptr<TOwnedList<TAutoList>> CopyAutoLists(const TList& lists) {
    auto copies = std::make_unique<TOwnedList<TAutoList>>();
    for (int32_t i = 0; i < lists.Count; ++i) copies->Add(CloneAutoList(*lists.ItemAs<TAutoList>(i)));
    return copies;
}

void RestoreAutoLists(TList& lists, std::unique_ptr<TOwnedList<TAutoList>> copies) {
    if (!copies) return;
    for (int32_t i = 0; i < copies->Count && i < lists.Count; ++i) lists.ItemAs<TAutoList>(i)->Assign(*copies->Item(i));
}

bool SameListPars(const TDoc& doc, int32_t i, int32_t j) {
    const TOwnedList<TPar>& pars = doc.Pars;
    if (i < 0 || i >= pars.Count || j < 0 || j >= pars.Count) return false;
    const int32_t list = pars.Item(i)->Format.List;
    return list != 0 && pars.Item(j)->Format.List == list;
}

}  // namespace vlx
