// Character and paragraph formatting of the document: the operations behind
// every font and paragraph command. Each adds its steps to the open
// operation; a call that changes nothing adds none.

#include <algorithm>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/formatting.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "foundation/settings.h"
#include "graphics/format_attributes.h"
#include "proofing/spelling.h"

namespace vlx {

namespace {

// Nothing is selected: no range, or only empty ones.
bool NothingSelected(const TCompoundFragment& f) {
    for (const TDocRange& r : f.Ranges())
        if (!IsCollapsedRange(r)) return false;
    return true;
}

// Indents are kept in 16 bits; no page is wider than this.
constexpr int32_t kIndentLimit = 31680;

int32_t ClampIndent(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kIndentLimit, kIndentLimit)); }

// Attributes that exclude each other: switching one on switches the others
// off. The walk goes downwards, so that of several switched on together the
// highest-numbered stays.
void ResolveExclusiveAttributes(TCharFormat& f) {
    auto on = [&](int32_t n) { return f[n] != kUndefined32 && f[n] > 0; };
    for (int32_t n = kCharAttrCount - 1; n >= 0; --n) {
        if (!on(n)) continue;
        switch (n) {
            case kCharStrike: f[kCharDoubleStrike] = 0; break;
            case kCharDoubleStrike: f[kCharStrike] = 0; break;
            case kCharSmallCaps: f[kCharAllCaps] = 0; break;
            case kCharAllCaps: f[kCharSmallCaps] = 0; break;
            case kCharShadow:
            case kCharOutline:
                f[kCharEmboss] = 0;
                f[kCharEngrave] = 0;
                break;
            case kCharEmboss:
                f[kCharShadow] = 0;
                f[kCharOutline] = 0;
                f[kCharEngrave] = 0;
                break;
            case kCharEngrave:
                f[kCharShadow] = 0;
                f[kCharOutline] = 0;
                f[kCharEmboss] = 0;
                break;
            default: break;
        }
    }
}

// The range of the values that go by steps.
int32_t ClampCharValue(int32_t attr, int64_t v) {
    switch (attr) {
        case kCharSize: return int32_t(std::clamp<int64_t>(v, 2, 2000));
        case kCharSpacing: return int32_t(std::clamp<int64_t>(v, -20000, 20000));
        case kCharVerticalOffset: return int32_t(std::clamp<int64_t>(v, -1000, 1000));
        default: return int32_t(v);
    }
}

// A value rounded to the nearest integer, halves away from zero.
int64_t RoundHalfAway(int64_t num, int64_t den) {
    const int64_t q = (num < 0 ? -num : num) * 2 + den;
    const int64_t r = q / (den * 2);
    return num < 0 ? -r : r;
}

}  // namespace

TCharFormat HyperlinkCharFormat() {
    TCharFormat format = UndefinedCharFormat();
    format[kCharUnderline] = EditOptions.HLinkULine;
    format[kCharColor] = EditOptions.HLinkColor;
    return format;
}

TPooledFragment FormattingRanges(const TDoc& doc, const TCompoundFragment* selection, const TDocRange* range) {
    const TCompoundFragment& source = selection ? *selection : *doc.Selection;
    TPooledFragment ranges(FragmentFromRangeOrClone(source, range));
    ranges->Normalize();
    if (!range && NothingSelected(*ranges)) {
        // An empty selection stands for the caret.
        TDocRange caret;
        MakeDocRange(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset, caret);
        ranges->SetCount(0);
        ranges->Add(caret);
    }
    return ranges;
}

std::span<const int32_t> FontSizeList() { return GeneralOptions.FontSizes; }

int32_t StepCharValue(int32_t attr, int32_t value, int32_t step) {
    if (value == kUndefined32) value = DefaultCharFormat()[attr];
    const int64_t v = value;
    switch (attr) {
        case kCharSize: {
            int64_t n = v;
            const std::span<const int32_t> sizes = FontSizeList();
            if (step == kStepToSmallerSize) {
                const auto it = std::lower_bound(sizes.begin(), sizes.end(), value);
                if (it != sizes.begin()) n = *(it - 1);
            } else if (step == kStepToLargerSize) {
                const auto it = std::upper_bound(sizes.begin(), sizes.end(), value);
                if (it != sizes.end()) n = *it;
            } else if (step > kStepToSmallerSize && step < kStepToLargerSize) {
                n = v + step;
            } else {
                // Proportional scaling by (step - 2000) percent, in 64 bits:
                // the product overflows 32 bits for large steps.
                n = RoundHalfAway(v * (int64_t(step) - kSizeScaleBase), 100);
            }
            return ClampCharValue(attr, n);
        }
        case kCharSpacing: return ClampCharValue(attr, RoundHalfAway(v, 2) * 2 + step);
        case kCharVerticalOffset: return ClampCharValue(attr, v + step);
        default: return value;
    }
}

// ---- applying formats ----

void TDoc::FormatFont(const TCompoundFragment* selection, const TDocRange* range, const TCharFormat& format,
                      int32_t flags) {
    TCharFormat f = format;
    // The "(Any)" highlight of the format dialogs leaves the highlight alone.
    if (f[kCharHighlight] == kNoHighlight) f[kCharHighlight] = kUndefined32;
    if (IsCharFormatEmpty(f)) return;
    ResolveExclusiveAttributes(f);
    // Sizes, spacing and offsets out of range are clamped, as the steps
    // clamp them.
    for (const int32_t attr : {kCharSize, kCharSpacing, kCharVerticalOffset})
        if (f[attr] != kUndefined32) f[attr] = ClampCharValue(attr, f[attr]);

    TPooledFragment ranges = FormattingRanges(*this, selection, range);
    if (NothingSelected(*ranges)) {
        const TDocPos pos = ranges->GetRange(0)->Start;
        const bool languageMenu = (flags & kFormatFontLanguageMenu) != 0;
        if ((EditOptions.Flags & kEditFormatWithoutSelection) != 0 || languageMenu) {
            CheckPos(pos);
            const bool withLanguage = languageMenu && f[kCharLanguage] != kUndefined32;
            TDocRange word{};
            if (!withLanguage || !SpellcheckManager().WordAtCaret(*this, pos, word, f[kCharLanguage])) {
                const TDocSpan span = WordAt(*this, pos);
                MakeDocRange(span.Pos.Par, span.Pos.Offset, span.Pos.Par, span.Pos.Offset + span.Length, word);
            }
            const bool hasLength = !IsCollapsedRange(word) && word.Start.Par == pos.Par && word.End.Par == pos.Par;
            const bool inside = withLanguage ? word.Start.Offset <= pos.Offset && pos.Offset <= word.End.Offset
                                             : word.Start.Offset < pos.Offset && pos.Offset < word.End.Offset;
            if (hasLength && inside) {
                ranges->Clear();
                ranges->Add(word);
            } else if (ParLength(pos.Par) == 1) {
                TDocRange endMark;
                MakeDocRange(pos.Par, 0, pos.Par, 1, endMark);
                ranges->Clear();
                ranges->Add(endMark);
            }
        }
    }

    if (NothingSelected(*ranges)) {
        // Nothing to format: the attributes wait for the next typed text.
        MergeCharFormat(CurCharFormat, f);
        if ((ConstructionState & 2) == 0) PendingTypingFormat = true;
        return;
    }

    if (PendingTypingFormat) FillUndefinedCharAttrs(f, CurCharFormat);
    const int32_t index = FindOrAddCharFormat(f);
    for (const TDocRange& r : ranges->Ranges()) {
        if (IsCollapsedRange(r)) continue;
        CheckRange(r, false);
        auto step = std::make_unique<TFormatFontOperation>(*this);
        step->StartPar = r.Start.Par;
        step->StartOffset = r.Start.Offset;
        step->EndPar = r.End.Par;
        step->EndOffset = r.End.Offset;
        step->AppliedFormat = index;
        TSubOperation::Do(std::move(step));
    }
    StoreSelectionInPostActions();
    if (flags & kFormatFontClearKeptSelection) CurrentPostActions().Selection->Clear();
}

void TDoc::FormatParagraphs(const TCompoundFragment* selection, const TDocRange* range, const TParFormat& format) {
    if (IsParFormatEmpty(format)) return;
    TPooledFragment ranges = FormattingRanges(*this, selection, range);
    const bool pairDefinedFirst = !IsParAttrUndefined(format, kParFirstIndent);
    const bool pairDefinedLeft = !IsParAttrUndefined(format, kParLeftIndent);
    for (const TDocRange& r : ranges->Ranges()) {
        CheckRange(r, false);
        auto step = std::make_unique<TFormatParsOperation>(*this);
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            const TParFormat& current = Par(p)->Format;
            // A table row's end mark takes the default paragraph format; it
            // stays in its table.
            const bool rowEnd = ParLength(p) == 1 && IsRowEndPar(*this, p);
            const TParFormat& given = rowEnd ? DefaultParFormat() : format;
            TParFormat target = given;
            // The left indent asked for is where the leftmost line starts.
            const bool firstDefined = rowEnd || pairDefinedFirst;
            const bool leftDefined = rowEnd || pairDefinedLeft;
            const int32_t curFirst = current.FirstIndent;
            const int32_t curLeft = current.LeftIndent;
            if (leftDefined && !firstDefined) {
                const int32_t left = given.LeftIndent;
                SetParAttr(target, kParLeftIndent, ClampIndent(curFirst < 0 ? int64_t(left) - curFirst : left));
            } else if (firstDefined && !leftDefined) {
                const int32_t first = given.FirstIndent;
                const int64_t visible = int64_t(curLeft) + (curFirst < 0 ? curFirst : 0);
                SetParAttr(target, kParFirstIndent, ClampIndent(first));
                SetParAttr(target, kParLeftIndent, ClampIndent(first < 0 ? visible - first : visible));
            }
            ClearParAttr(target, kParCollapsed);
            if (rowEnd) ClearParAttr(target, kParInTable);
            step->AddPar(p, target);
        }
        if (!step->Empty()) TSubOperation::Do(std::move(step));
    }
    StoreSelectionInPostActions();
}

}  // namespace vlx
