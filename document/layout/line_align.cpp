// Alignment, justification and height of a filled line, and the extra
// height that paragraph spacing and borders give its first line.

#include <algorithm>
#include <optional>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/layout/doc_units.h"
#include "document/layout/line.h"
#include "document/layout/line_filler.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "foundation/char_classes.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"

namespace vlx {

namespace {

enum : int32_t { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2, kAlignJustify = 3 };

int32_t ParAlignment(const TPar& par) {
    const int32_t a = par.Format.Alignment;
    return a >= kAlignLeft && a <= kAlignRight ? a : kAlignJustify;
}

// The alignment property of the horizontal rule the line holds, or -1.
int32_t RuleAlignment(const TLine& line) {
    const TMemory& t = *line.Par->Text;
    int32_t at = std::clamp(line.StreamOffset, 0, t.Size);
    const int32_t end = int32_t(std::clamp<int64_t>(int64_t(at) + std::max(line.StreamLength, 0), 0, t.Size));
    for (; at < end; at += ItemSizeAt(t, at)) {
        if (ItemSizeAt(t, at) != kEscapeSize || EscapeCode(t.Data + at) != kEscObject) continue;
        const TShape* shape = HandleTo<TShape>(THandle(EscapeValue(t.Data + at)));
        if (!shape || !shape->IsHorizontalRule()) continue;
        const int32_t v = shape->Props.GetValue(kSpAlignHR);
        return v >= kAlignLeft && v <= kAlignRight ? v : kAlignLeft;
    }
    return -1;
}

// The exact height of the drop cap's own line, twips.
int32_t DropCapHeight(const TPar& par) {
    if (!par.Doc) return 0;
    const int32_t index = par.Index();
    if (index < 0) return 0;
    const TField* field = par.Doc->FieldIndex().DropCapOfPar(index);
    const auto* data = field ? dynamic_cast<const TDropCapData*>(field->Object) : nullptr;
    return data ? data->Height : 0;
}

bool IsBreakKind(char16_t ch) { return ch >= kCharParEnd && ch <= kCharPageBreak; }

// Punctuation that a nonbreaking space keeps its width before.
bool KeepsSpaceBefore(char16_t ch) {
    return ch == u'!' || ch == u',' || ch == u'.' || ch == u':' || ch == u';' || ch == u'?';
}

bool OptionOn(int32_t bit) { return (GeneralOptions.FlagsDOn & bit) != 0; }

// Spreads the free space over the spaces of a justified line: count
// positions, of which the first kept are not hanging breaks and spaces.
void Justify(TLine& line, const char16_t* plainText, int32_t count, int32_t kept, int32_t space) {
    auto ch = [&](int32_t i) { return i >= 0 && i < count ? plainText[line.First + i] : char16_t(0); };
    const bool nonbreaking = OptionOn(kFlagsDOnJustifyNonbreakingSpaces);
    auto stretches = [&](int32_t i) {
        const char16_t c = ch(i);
        if (c == u' ') return true;
        return c == kCharNonBreakingSpace && nonbreaking && !KeepsSpaceBefore(ch(i + 1));
    };
    // Leading spaces keep their width, and so does everything up to the
    // last tab: the text after it is what fills the line.
    int32_t start = 0;
    while (start < kept && SpaceSet().Contains(ch(start))) ++start;
    for (int32_t i = kept - 1; i >= start; --i) {
        if (ch(i) == kCharTab) {
            start = i + 1;
            break;
        }
    }
    int32_t spaces = 0;
    for (int32_t i = start; i < kept - 1; ++i) spaces += stretches(i) ? 1 : 0;
    if (spaces == 0) return;
    int32_t k = 0;
    for (int32_t i = start; i < count; ++i) {
        if (i < kept - 1 && stretches(i)) ++k;
        line.Positions[size_t(i + 1)] += MulDiv(k, space, spaces);
    }
}

}  // namespace

void TLine::Align(const char16_t* plainText) {
    if (!Par) return;
    if (Flags & kLineDropCap) {
        // The drop cap stands in a box of its own beside the following lines.
        Height = -DropCapHeight(*Par);
        return;
    }
    std::optional<TPlainText> own;
    if (!plainText) {
        CacheParText(Par);
        own.emplace(*Par);
        plainText = own->Text;
    }
    const int32_t count = CheckedCount();
    auto ch = [&](int32_t i) { return i >= 0 && i < count ? plainText[First + i] : char16_t(0); };

    int32_t alignment = ParAlignment(*Par);
    if (Flags & kLineHorizontalRule) {
        const int32_t rule = RuleAlignment(*this);
        if (rule >= 0) alignment = rule;
    }
    if (alignment != kAlignLeft && count > 0) {
        // Breaks and the spaces before them hang beyond the right edge.
        int32_t kept = count;
        while (kept > 0 && IsBreakKind(ch(kept - 1))) --kept;
        while (kept > 0 && ch(kept - 1) == u' ') --kept;
        const int32_t space =
                std::max(0, LayoutTwipsToUnits(Par->Doc, Right, ScreenPixelsPerInch()) - Positions[size_t(kept)]);
        if (space > 0 && (alignment == kAlignCentre || alignment == kAlignRight)) {
            const int32_t shift = alignment == kAlignCentre ? space / 2 : space;
            for (int32_t k = 0; k <= count; ++k) Positions[size_t(k)] += shift;
        } else if (space > 0 && !IsLastOfPar() &&
                   (ch(count - 1) != kCharLineBreak || OptionOn(kFlagsDOnJustifyLineBreakSpaces))) {
            Justify(*this, plainText, count, kept, space);
        }
    }

    if (!(Par->Doc && Par->Doc->LineLayout.MeasuringLines) && CarriesListLabel() && Par->Label()->LineCount() > 0) {
        const TLine& label = *Par->Label()->LineAt(0);
        Ascent = std::max(Ascent, label.Ascent);
        TextAscent = std::max(TextAscent, label.TextAscent);
    }
    Height = HeightFor(Ascent, Descent, TextAscent, IsLastOfPar() || (Flags & kLineFitsPage), true);
}

int32_t TLine::HeightFor(int32_t ascent, int32_t descent, int32_t textAscent, bool lastLine, bool spaceAfter) const {
    if (!Par) return 0;
    const TDoc* doc = Par->Doc;
    // Heights of absurd fonts and spacings add up in 64 bits and are kept
    // within a range whose sums cannot overflow.
    static constexpr int64_t kMaxHeight = INT32_MAX / 4;
    const auto units = [](int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, 0, kMaxHeight)); };
    int64_t height = LayoutUnitsToTwips(doc, units(ascent, descent), ScreenPixelsPerInch());
    const TParFormat& format = Par->Format;
    const int32_t v = format.LineSpacing;
    if (format.LineRule != 0) {
        if (v != 240) {
            // As MulDiv: halves round away from zero.
            const int64_t p =
                    int64_t(LayoutUnitsToTwips(doc, units(textAscent, descent), ScreenPixelsPerInch())) * (v - 240);
            height += p >= 0 ? (p + 120) / 240 : -((120 - p) / 240);
            height = std::max<int64_t>(height, 1);
        }
    } else if (v < 0) {
        height = -int64_t(v);
    } else if (v > 0) {
        height = std::max<int64_t>(height, v);
    }
    height = std::min(height, kMaxHeight);
    if (lastLine) height += int64_t(Par->BorderSpaceBelow()) + (spaceAfter ? Par->LayoutSpaceAfter : 0);
    return int32_t(std::clamp<int64_t>(height + BorderSpacing(), INT32_MIN / 2, INT32_MAX / 2));
}

int32_t TLine::BorderSpacing() const {
    if (!Par) return 0;
    // A list label's line stands beside its owner's first line.
    const TPar* par = Par;
    if (par->IsLabel()) par = static_cast<const TAutoListPar*>(par)->Labelled;
    if (!par) return 0;
    if (Count > 0) {
        const char16_t first = Par->CharAt(First);
        if (first == kPlainSectionBreak || first == kCharColumnBreak || first == kCharPageBreak) return 0;
    }
    if (Index == 1 && Par->LineCount() > 1) {
        // Behind a drop cap or a lone page or column break the second line
        // is the first of the text.
        const TLine& line0 = *Par->LineAt(0);
        const bool lone = line0.Count == 1 && line0.Par &&
                          (Par->CharAt(line0.First) == kCharColumnBreak || Par->CharAt(line0.First) == kCharPageBreak);
        if (!(line0.Flags & kLineDropCap) && !lone) return 0;
    } else if (Index != 0) {
        return 0;
    }
    int32_t spacing = par->LayoutSpaceBefore;
    if (par->Format.Borders != 0) {
        const TBorderSet set = GetBorderSet(par->Format.Borders);
        bool firstOfGroup = true;
        const int32_t index = par->Doc ? par->Index() : -1;
        if (index >= 0) {
            int32_t first = index;
            int32_t last = index;
            par->Doc->GetBorderGroup(index, first, last);
            firstOfGroup = index == first;
        }
        const TBorder& top = set.Sides[firstOfGroup ? kBorderTop : kBorderInside];
        if (top.Style != kNoBorderStyle) spacing += BorderExtent(top);
    }
    return spacing;
}

}  // namespace vlx
