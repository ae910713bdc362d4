// Formats and objects at the selection: merged formats, the format at a
// position, the typing format, and the range queries of the model.

#include "document/selection_formats.h"

#include <algorithm>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "graphics/format_attributes.h"

namespace vlx {

// Reads formats out of paragraph text, where changes of format stand as escapes between the
// characters. WalkEscapes is the shared scan beneath the helpers: PartCharFormat builds on it for
// the merged formats, MarkersAtGap for the typing format. CharFormatInPar starts from a
// paragraph's raw format and corrects it beside fields. UpdateTypingFormat draws on both and
// leaves its result in the document's TypingFormat, FormatBeforeCaret and FormatAfterCaret, with
// the active pointer tool applied last. The functions at the end work on positions instead: they
// find objects, cut fields and cell marks, and build ranges for paragraphs and stories.
TPointerTools PointerTools;

namespace {

bool IsFieldOfTypingClass(const TField& f) {
    return f.Class == kFieldInstruction || f.Class == kFieldNoteMark || f.Class == kFieldNoteNumber;
}

// Calls onItem(passed, code, value) for every escape of the paragraph, with
// the number of positions passed before it, and counts positions.
template <class TOnEscape>
void WalkEscapes(const TPar& par, TOnEscape&& onEscape) {
    const TMemory& t = *par.Text;
    int32_t passed = 0;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == kEscapeSize) {
            const uint8_t code = EscapeCode(t.Data + at);
            // An escape that takes up a position itself, such as an object, is counted like a
            // character and not reported; the callback sees only escapes that stand between
            // positions. Returning false from it ends the walk.
            if (IsPositionCode(code)) {
                ++passed;
            } else if (!onEscape(passed, code, EscapeValue(t.Data + at))) {
                return;
            }
        } else {
            ++passed;
        }
        at += size;
    }
}

// The format of the covered part first..end - 1 of a paragraph: the
// escapes in front of the first covered character set values, those
// between covered characters that change a value make it undefined.
void PartCharFormat(const TPar& par, int32_t first, int32_t end, TCharFormat& format) {
    // With first 2 and end 5, escapes with 2 or fewer positions passed set values, those with 3 or
    // 4 are compared, and one with 5 stops the walk. An empty part (first equal to end) yields
    // just the values in force at first.
    format = DefaultCharFormat();
    WalkEscapes(par, [&](int32_t passed, uint8_t code, int32_t value) {
        if (!IsAttributeCode(code)) return true;
        if (passed <= first) {
            format[code] = value;
            return true;
        }
        if (passed > end - 1) return false;
        // Once undefined, an attribute stays so, even if a later escape returns to the first
        // value.
        if (format[code] != value) format[code] = kUndefined32;
        return true;
    });
}

// The field markers standing between character offset - 1 and character
// offset: whether they end a field of class 0, 3 or 4, and whether they
// start a field.
void MarkersAtGap(const TPar& par, int32_t offset, bool& typingFieldEnds, bool& fieldStarts) {
    typingFieldEnds = fieldStarts = false;
    // The start of a paragraph has no character before it, so markers there are not reported and
    // both flags stay false.
    if (offset <= 0) return;
    WalkEscapes(par, [&](int32_t passed, uint8_t code, int32_t value) {
        // Several markers can share one gap, so the walk goes on through all escapes with exactly
        // offset positions passed, and both flags may come out true.
        if (passed < offset) return true;
        if (passed > offset) return false;
        if (!IsFieldMarkerCode(code)) return true;
        const TField* f = HandleTo<TField>(THandle(value));
        if (!f) throw EDamagedParagraph();
        if (code == kEscFieldEnd && IsFieldOfTypingClass(*f)) typingFieldEnds = true;
        if (code == kEscFieldStart) fieldStarts = true;
        return true;
    });
}

// An undefined highlight counts as none, just like the automatic colour.
bool IsSetHighlight(int32_t h) { return h != kUndefined32 && h != kAutoColor; }

}  // namespace

// ---- merged formats ----

void TDoc::MergedParFormat(const TCompoundFragment& fragment, TParFormat& format) const {
    // Stays true until a paragraph has supplied the starting format; row-end paragraphs do not
    // count. If it is still true at the end, the fragment held nothing but row ends and the table
    // cell format stands in.
    bool first = true;
    for (const TDocRange& r : fragment.Ranges()) {
        CheckRange(r, false);
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            if (IsRowEndPar(*this, p)) continue;
            if (first)
                format = Par(p)->Format;
            else
                UndefineDifferingParAttrs(format, Par(p)->Format);
            first = false;
        }
    }
    if (first) format = TableCellParFormat();
}

void TDoc::MergedParFormat(const TDocRange& range, TParFormat& format) const {
    TPooledFragment f(FragmentFromRange(range));
    MergedParFormat(*f, format);
}

// Merges like MergedParFormat, but over the covered characters. For a range from paragraph 3,
// offset 5 to paragraph 5, offset 0, it reads paragraph 3 from offset 5 and all of paragraph 4;
// paragraph 5 is left out here, although its paragraph format does count in MergedParFormat.
void TDoc::MergedCharFormat(const TCompoundFragment& fragment, TCharFormat& format) const {
    bool first = true;
    for (const TDocRange& r : fragment.Ranges()) {
        CheckRange(r, false);
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            // An end paragraph reached only at its start holds nothing of
            // the range.
            if (p == r.End.Par && p > r.Start.Par && r.End.Offset == 0) continue;
            if (IsRowEndPar(*this, p)) continue;
            const TPar& par = *Par(p);
            const int32_t from = p == r.Start.Par ? r.Start.Offset : 0;
            const int32_t to = p == r.End.Par ? r.End.Offset : par.Length;
            TCharFormat part;
            PartCharFormat(par, from, to, part);
            if (first)
                format = part;
            else
                UndefineDifferingCharAttrs(format, part);
            first = false;
        }
    }
    if (first) format = DefaultCharFormat();
}

void TDoc::MergedCharFormat(const TDocRange& range, TCharFormat& format) const {
    TPooledFragment f(FragmentFromRange(range));
    MergedCharFormat(*f, format);
}

// ---- the format at a position ----

void TDoc::CharFormatInPar(int32_t parIndex, int32_t offset, TCharFormat& format) {
    const int32_t length = ParLength(parIndex);
    if (offset < 0) throw EDocPosition("A format cannot be read at a negative offset.");
    // Offsets beyond the end are cut to the length, so callers may pass one past the last
    // position. A negative offset throws instead.
    offset = std::min(offset, length);
    TPar& par = *Par(parIndex);
    // RawCharFormatAt(k + 1) gives the format of character k, so an offset above 0 reads the
    // character in front of it. The + 1 in the calls below and in UpdateTypingFormat is there to
    // read the character that follows a position.
    par.RawCharFormatAt(offset, format);
    if (State(kStateRawFormats)) return;
    par.ResolveRuns();
    if (!(par.Flags & kParAdjoiningFieldFormat)) return;

    TFieldIndex& index = FieldIndex();
    // Right after a drop cap the text goes on in the format of the first
    // character after it.
    if (const TField* dropCap = index.DropCapOfPar(parIndex)) {
        if (offset == dropCap->Range.End.Offset && dropCap->Range.End.Par == parIndex && offset < length) {
            ++offset;
            par.RawCharFormatAt(offset, format);
        }
    }
    TDocRange fieldRange;
    // The lookup uses the character before offset, so that a field ending exactly at offset is
    // found. For a field covering 4 to 9, offset 9 looks at character 8.
    const TField* field = index.FindFieldAt(MakePos(parIndex, std::max(offset - 1, 0)), &fieldRange, nullptr,
                                            kAnyFieldKind, kAnyFieldClass);
    if (!field || fieldRange.End.Par != parIndex) return;
    const bool atStart = offset == 0 && SameDocPos(fieldRange.Start, MakePos(parIndex, 0));
    const bool atEnd = offset > 0 && offset == fieldRange.End.Offset;
    // Strictly inside a field the text keeps the field's own format; the correction is for its two
    // edges only.
    if (!atStart && !atEnd) return;

    // The nearest character outside such fields: before the field, else
    // after it.
    auto outside = [&](int32_t k) {
        // Characters of a neighbouring field are passed over too, so two adjoining fields do not
        // lend each other their formats.
        return !index.FindFieldAt(MakePos(parIndex, k), nullptr, nullptr, kAnyFieldKind, kAnyFieldClass);
    };
    TCharFormat beside;
    bool found = false;
    if (offset > 0 && fieldRange.Start.Par == parIndex) {
        // For the field covering 4 to 9 the search starts at character 3, whose format is
        // RawCharFormatAt(4). The search behind the field runs only when this one finds nothing.
        for (int32_t k = fieldRange.Start.Offset - 1; k >= 0 && !found; --k)
            if (outside(k)) {
                par.RawCharFormatAt(k + 1, beside);
                found = true;
            }
    }
    for (int32_t k = fieldRange.End.Offset; !found && k < length; ++k)
        if (outside(k)) {
            par.RawCharFormatAt(k + 1, beside);
            found = true;
        }
    // The paragraph has no character outside fields, so there is nothing to borrow and the raw
    // format stands.
    if (!found) return;
    // How much is borrowed depends on the field: a symbol gives up its whole format, a hyperlink
    // only underline and colour, a note mark or number only its raised or lowered script. Other
    // attributes, and fields of other kinds, keep the raw format.
    if (field->Class == kFieldInstruction && field->Type == kFieldTypeSymbol) {
        format = beside;
    } else if (field->Class == kFieldInstruction && field->Type == kFieldTypeHyperlink) {
        format[kCharUnderline] = beside[kCharUnderline];
        format[kCharColor] = beside[kCharColor];
    } else if (field->Class == kFieldNoteMark || field->Class == kFieldNoteNumber) {
        format[kCharVerticalScript] = beside[kCharVerticalScript];
    }
}

int32_t TDoc::CharAttrAtParPos(int32_t par, int32_t offset, int32_t attr) {
    // The number is tested before it is used as an index into the format.
    if (attr < 0 || attr >= kCharAttrCount) throw EDocPosition("There is no character attribute of that number.");
    TCharFormat f;
    CharFormatInPar(par, offset, f);
    return f[attr];
}

// ---- the typing format ----

void TDoc::UpdateTypingFormat(const TDocPos& where, bool force) {
    // A position just behind the last paragraph is taken as the end of that paragraph; this must
    // happen before CheckPos sees it.
    TDocPos pos = where;
    if (pos.Par == Pars.Count && pos.Par > 0) MakeDocPos(pos.Par - 1, Par(pos.Par - 1)->Length, pos);
    CheckPos(pos);
    TPar& par = *Par(pos.Par);
    const int32_t length = par.Length;

    // Three cases follow: a selection, a position read from the text (forced, or away from the
    // caret), and the caret itself, which keeps the current format CurCharFormat. With force set,
    // a selection is ignored. Only the first range of a multiple selection counts.
    if (!force && HasSelection()) {
        const TDocRange r = *Selection->GetRange(0);
        if (ParEndTyping)
            CharFormatInPar(r.End.Par, kAtParLength, TypingFormat);
        else
            CharFormatAt(r.Start, TypingFormat);
        FormatBeforeCaret = r.Start.Offset > 0 ? TypingFormat : DefaultCharFormat();
        // The character right after the range; behind the end mark of a
        // main-text paragraph it is the next paragraph's first.
        TDocPos after = r.End;
        if (after.Offset >= Par(after.Par)->Length && StoryOfPar(after.Par) == kStoryMain &&
            after.Par < StoryLastPar(kStoryMain))
            MakeDocPos(after.Par + 1, 0, after);
        CharFormatInPar(after.Par, after.Offset + 1, FormatAfterCaret);
        TypingFormat[kCharHighlight] =
                CurCharFormat[kCharHighlight] == kUndefined32 ? kAutoColor : CurCharFormat[kCharHighlight];
    } else if (force || !SameDocPos(pos, Caret)) {
        par.RawCharFormatAt(pos.Offset, FormatBeforeCaret);
        FormatAfterCaret = FormatBeforeCaret;
        CharFormatAt(pos, TypingFormat);
        // The highlight comes from the character behind the position, while the rest of the format
        // comes from CharFormatAt.
        if (pos.Offset < length) {
            TCharFormat at;
            par.RawCharFormatAt(pos.Offset + 1, at);
            TypingFormat[kCharHighlight] = at[kCharHighlight];
        }
    } else {
        if (ParEndTyping) {
            CharFormatInPar(pos.Par, kAtParLength, TypingFormat);
        } else {
            TypingFormat = CurCharFormat;
            int32_t language = TypingFormat[kCharLanguage];
            LanguageForNewText(language);
            TypingFormat[kCharLanguage] = language;
        }
        bool fieldEnds = false;
        bool fieldStarts = false;
        MarkersAtGap(par, pos.Offset, fieldEnds, fieldStarts);
        // Tested before fieldStarts, so where one field ends and another begins at the same gap,
        // the ending field decides.
        if (fieldEnds) {
            par.RawCharFormatAt(pos.Offset, FormatBeforeCaret);
            par.RawCharFormatAt(pos.Offset + 1, FormatAfterCaret);
        } else if (fieldStarts) {
            par.RawCharFormatAt(pos.Offset + 1, FormatAfterCaret);
            if (pos.Offset > 0)
                CharFormatAtParPos(pos.Par, pos.Offset - 1, FormatBeforeCaret);
            else
                FormatBeforeCaret = FormatAfterCaret;
        } else if (State(kStateTypingFromCaret)) {
            CharFormatAt(pos, FormatBeforeCaret);
            FormatAfterCaret = FormatBeforeCaret;
        } else {
            FormatBeforeCaret = CurCharFormat;
            CharFormatAt(pos, FormatAfterCaret);
        }
        // Highlighting goes on only into highlighted text.
        if (IsSetHighlight(TypingFormat[kCharHighlight])) {
            // With length 6, offsets 5 and 6 have no text character behind them and the highlight
            // is dropped; at offset 3 it becomes that of character 3.
            if (pos.Offset >= length - 1) {
                TypingFormat[kCharHighlight] = kAutoColor;
            } else {
                TCharFormat at;
                par.RawCharFormatAt(pos.Offset + 1, at);
                TypingFormat[kCharHighlight] = at[kCharHighlight];
            }
        }
    }

    // The tools come after all three cases so that their settings win. They change only
    // TypingFormat; the formats before and after the caret stay as found.
    switch (PointerTools.Mode) {
        case 2: {
            MergeCharFormat(TypingFormat, BrushCharFormat());
            // Settled again after the merge, which can bring in the brush's language.
            int32_t language = TypingFormat[kCharLanguage];
            LanguageForNewText(language);
            TypingFormat[kCharLanguage] = language;
            break;
        }
        case 4: TypingFormat[kCharHighlight] = PointerTools.HighlighterColor; break;
        case 5: TypingFormat[kCharColor] = PointerTools.FontColor; break;
        default: break;
    }
}

// Entry 0 receives the raw format of the first character at the range's start, entry 1 that of the
// character right behind its end. The corrections beside fields made by CharFormatInPar are not
// applied.
void TDoc::StoreRangeEdgeFormats(const TDocRange& range) {
    CheckRange(range, false);
    Par(range.Start.Par)->RawCharFormatAt(range.Start.Offset + 1, RangeEdgeFormats[0]);
    Par(range.End.Par)->RawCharFormatAt(range.End.Offset + 1, RangeEdgeFormats[1]);
}

// ---- objects and fields ----

TShape* ShapeAt(const TDoc& doc, const TDocPos& pos) {
    if (pos.Par < 0 || pos.Par >= doc.Pars.Count) return nullptr;
    const TPar& par = *doc.Par(pos.Par);
    if (pos.Offset < 0 || pos.Offset >= par.Length) return nullptr;
    // Positions and bytes differ because escapes lie between the characters, so the position is
    // first turned into a byte offset. The item's size is tested before its code is read, since a
    // plain character has no code.
    const int32_t at = par.OffsetOfPos(pos.Offset);
    const TMemory& t = *par.Text;
    if (at >= t.Size || ItemSizeAt(t, at) != kEscapeSize || EscapeCode(t.Data + at) != kEscObject) return nullptr;
    return HandleTo<TShape>(THandle(EscapeValue(t.Data + at)));
}

// Works by whole paragraphs. With a field over paragraphs 3 to 6, a range in 4 to 5 lies within it
// and does not cut it, while one in 3 to 4 does. A range over 2 to 7 encloses the field, which
// counts as a cut unless enclosedCounts is set.
bool RangeCutsField(TDoc& doc, const TDocRange& range, bool enclosedCounts, TList** list) {
    doc.CheckRange(range, false);
    TList* touching = doc.FieldsInRange(range);
    bool cut = false;
    for (int32_t i = 0; i < touching->Count && !cut; ++i) {
        const TField& f = *touching->ItemAs<TField>(i);
        // Fields within a single paragraph are never reported as cut.
        if (f.Range.Start.Par == f.Range.End.Par || !IntersectRanges(nullptr, f.Range, range)) continue;
        const bool encloses = f.Range.Start.Par < range.Start.Par && f.Range.End.Par > range.End.Par;
        const bool enclosed = f.Range.Start.Par >= range.Start.Par && f.Range.End.Par <= range.End.Par;
        if (!encloses && !(enclosedCounts && enclosed)) cut = true;
    }
    // The list holds all fields FieldsInRange returned, even when the loop stopped early. A caller
    // that asks for it takes it over and has to recycle it; otherwise it is recycled here.
    if (list)
        *list = touching;
    else
        RecycleList(touching);
    return cut;
}

bool RangeHasCellMark(const TDoc& doc, const TDocRange& range) {
    if (range.Start.Par < 0 || range.End.Par >= doc.Pars.Count) return false;
    for (int32_t p = std::max(range.Start.Par, 0); p <= range.End.Par; ++p) {
        const TPar& par = *doc.Par(p);
        const char16_t last = par.LastChar();
        // A cell or row mark is the last character of its paragraph, and that character itself
        // must lie in the range; touching the paragraph is not enough.
        if ((last == kPlainCellEnd || last == kPlainRowEnd) && PosInRange(MakePos(p, par.Length - 1), range))
            return true;
    }
    return false;
}

// The result is a pooled copy, so changing it leaves the selection alone. The caller gives it back
// with ReleaseFragment.
TCompoundFragment* SelectionOrCaretPar(const TDoc& doc) {
    if (doc.HasSelection()) return CloneFragment(*doc.Selection);
    return FragmentFromRange(ParRange(doc, doc.Caret.Par));
}

// ---- ranges of paragraphs and stories ----

int32_t PosAtParTextEnd(const TDoc& doc, TDocPos& pos, int32_t par) {
    // A negative par means the paragraph before pos, which then needs pos.Par of at least 1. For a
    // length of 5 the offset becomes 4, in front of the end mark, where PosAtParEnd gives 5.
    const int32_t i = par < 0 ? pos.Par - 1 : par;
    MakeDocPos(i, std::max(doc.ParLength(i) - 1, 0), pos);
    return pos.Offset;
}

int32_t PosAtParEnd(const TDoc& doc, TDocPos& pos, int32_t par) {
    const int32_t i = par < 0 ? pos.Par - 1 : par;
    MakeDocPos(i, doc.ParLength(i), pos);
    return pos.Offset;
}

TDocRange ParRange(const TDoc& doc, int32_t i) {
    TDocRange r;
    MakeParRange(i, 0, doc.ParLength(i), r);
    return r;
}

TDocRange WholeDocRange(const TDoc& doc) {
    TDocRange r{};
    if (doc.Pars.Count > 0) MakeDocRange(0, 0, doc.Pars.Count - 1, doc.Par(doc.Pars.Count - 1)->Length, r);
    return r;
}

TDocRange StoryRange(const TDoc& doc, int32_t story) {
    const int32_t first = doc.StoryFirstPar(story);
    const int32_t last = std::min(doc.StoryLastPar(story), doc.Pars.Count - 1);
    TDocRange r;
    // An empty story gives the empty range where it would start.
    if (last < first)
        MakeCollapsedRange(first, 0, r);
    else
        MakeDocRange(first, 0, last, doc.Par(last)->Length, r);
    return r;
}

TDocRange MainTextRange(const TDoc& doc) { return StoryRange(doc, kStoryMain); }

TDocRange HeaderFooterRange(const TDoc& doc) {
    TDocRange r{};
    if (doc.HeaderFooterText) r = doc.FieldRange(*doc.HeaderFooterText);
    return r;
}

TDocRange CurrentStoryRange(const TDoc& doc) {
    if (doc.HeaderFooterText) return HeaderFooterRange(doc);
    // The story number is capped, so a caret in any story numbered above the header and footer
    // story gets that story's range.
    return StoryRange(doc, std::min(CaretStory(doc), int32_t(kStoryHeaderFooter)));
}

TDocRange BodyAndNotesRange(const TDoc& doc) {
    if (doc.HeaderFooterText) return HeaderFooterRange(doc);
    // If the header and footer story starts at paragraph 12, the range runs from 0 to 11. When no
    // paragraph precedes it, last is -1 and the zeroed range is returned.
    const int32_t last = std::min(doc.StoryFirstPar(kStoryHeaderFooter), doc.Pars.Count) - 1;
    TDocRange r{};
    if (last >= 0) MakeDocRange(0, 0, last, doc.Par(last)->Length, r);
    return r;
}

void EditableStoriesFragment(const TDoc& doc, TCompoundFragment& fragment) {
    if (doc.HeaderFooterText) {
        // SetRange first reduces the fragment to one range and resets ColumnBlock; the range is
        // then overwritten.
        fragment.SetRange(0, 0, 0, 0);
        *fragment.GetRange(0) = HeaderFooterRange(doc);
        return;
    }
    fragment.SetCount(0);
    for (int32_t story = kStoryMain; story <= kStoryEndnotes; ++story)
        if (doc.StoryParCounts[story] > 0 && doc.StoryFirstPar(story) < doc.Pars.Count)
            fragment.Add(StoryRange(doc, story));
    // SetCount(0) left the fragment without ranges, and a fragment must hold at least one between
    // operations; if no story added one, Clear restores the single empty range.
    if (fragment.Count() == 0) fragment.Clear();
}

}  // namespace vlx
