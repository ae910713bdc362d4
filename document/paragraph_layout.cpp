// Paragraphs and their lines: reformatting, line lookup, indents, breaks and
// the saved layout of a temporarily changed paragraph; list labels.

#include <algorithm>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/line.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "foundation/numeric.h"
#include "foundation/tab_tables.h"

namespace vlx {

namespace {

// Screen pixels per inch that layout units refer to.
constexpr int32_t kLayoutDpi = 96;

// Twips to layout units (sixteenths of a screen pixel at 100 %).
int32_t TwipsToLayoutUnits(int32_t twips) { return MulDiv(twips, 16 * kLayoutDpi, 1440); }

// Calls f(code, value) for every position-taking item before position end
// (text units as code 0xFF with the unit as value) until f returns false.
template <class F>
void ForEachPosition(const TMemory& t, int32_t end, F&& f) {
    // Attribute escapes and field markers are stepped over without raising pos, so pos counts as
    // the paragraph's Length does. The walk stops at whichever comes first: the end of the buffer,
    // position end, or a false from f. Damaged text raises EDamagedParagraph through ItemSizeAt,
    // so callers may see an exception after some calls of f.
    int32_t pos = 0;
    for (int32_t at = 0; at < t.Size && pos < end;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == 2) {
            if (!f(uint8_t(0xFF), int32_t(ReadUnit(t.Data + at)))) return;
            ++pos;
        } else if (IsPositionCode(EscapeCode(t.Data + at))) {
            if (!f(EscapeCode(t.Data + at), EscapeValue(t.Data + at))) return;
            ++pos;
        }
        at += size;
    }
}

}  // namespace

// With resolve false the lines are only given back and both state flags cleared; width plays no
// part, which is why NumberNoteMarks can pass 0. With resolve true the runs and the spacing are
// worked out before FormatLines, and kParLaidOut is set last.
void TPar::Reformat(bool resolve, int32_t width) {
    if (Lines) RecycleLines(*Lines);
    if (!resolve) {
        Flags &= ~(kParLaidOut | kParRunsResolved);
        return;
    }
    ResolveRuns();
    int32_t right = Format.RightIndent;
    // A negative right indent would widen the lines past width. With a nonzero ViewMode it counts
    // as 0: for width 5000 and indent -200, FormatLines is given 5000 instead of 5200.
    if (right < 0 && Doc && Doc->ViewMode != 0) right = 0;
    ResolveLayoutSpacing();
    FormatLines(0, width - right, nullptr);
    Flags |= kParLaidOut;
}

void TPar::FormatLines(int32_t fromLine, int32_t /*width*/, TWrapContext* /*wrap*/) {
    // Line filling comes with the layout: until then the lines from fromLine
    // on are given back and none are made.
    EnsureList(Lines);
    if (fromLine == 0) Flags &= ~kParFlowsAround;
    while (Lines->Count > std::max(fromLine, 0)) {
        RecycleLine(LineAt(Lines->Count - 1));
        Lines->DeleteLast();
    }
}

// A pooled line may have served another paragraph, so the fields are set here for pooled and new
// lines alike; a field left out could carry a stale value over. The line is not added to Lines;
// that is left to the caller.
TLine* TPar::AcquireLine() {
    TLine* line = TakePooledLine();
    if (!line) line = new TLine;
    line->Par = this;
    line->Right = 0;
    line->StartFormat = 0;
    line->StreamOffset = 0;
    line->StreamLength = 0;
    line->Height = 0;
    line->Top = 0;
    line->First = 0;
    line->Count = 0;
    line->Box = nullptr;
    line->Index = 0;
    line->Flags = kLineShadedFields;
    line->Row = 0;
    line->LineNumber = 0;
    return line;
}

// Binary search that relies on the lines being in order of First. It returns 0 when there are no
// lines, so the result is a valid index only if LineCount() is above 0. A position past the end of
// the last line yields the last line.
int32_t TPar::LineOfChar(int32_t pos, int32_t hintLine, bool preferEarlier) const {
    const int32_t n = LineCount();
    if (n == 0) return 0;
    int32_t lo = 0;
    int32_t hi = n - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const TLine& line = *LineAt(mid);
        if (pos < line.First) {
            hi = mid - 1;
        } else if (pos >= line.First + line.Count && mid < n - 1) {
            lo = mid + 1;
        } else {
            // At a soft wrap the caret may stay at the end of the earlier line.
            if (pos == line.First && mid > 0 && lo + hi > 1 && hintLine < mid &&
                (preferEarlier || !LineAt(mid - 1)->EndsWithBreak()))
                return mid - 1;
            return mid;
        }
    }
    return std::clamp(lo, 0, n - 1);
}

// AcquireLine hands out lines with a null Box, so a laid-out paragraph does not count as placed
// until its first line has one. The other lines are not looked at.
bool TPar::IsPlaced() const { return (Flags & kParLaidOut) && LineCount() > 0 && LineAt(0)->Box; }

// True for position 0, as nothing precedes it. Plain units arrive with code 0xFF, so a character
// whose low byte equals a break kind is not taken for a break.
bool TPar::OnlyBreaksBefore(int32_t pos) const {
    bool only = true;
    ForEachPosition(*Text, pos, [&](uint8_t code, int32_t value) {
        const int32_t kind = value & 0xFF;
        only = code == kEscSpecialChar && (kind == kCharColumnBreak || kind == kCharPageBreak);
        return only;
    });
    return only;
}

void TPar::PrepareTabs() const {
    TabManager().PrepareParTabs(Format.TabTable, Format.RightIndent, Doc ? Doc->DefaultTabStop : 720);
}

// Text behind leading column or page breaks still gets the first-line indent. With left 720 and
// first -360 such a position starts at 360 twips, which is 384 layout units (24 pixels at 100 %);
// other lines start at 768.
int32_t TPar::LineStartX(int32_t pos) const {
    const int32_t left = Format.LeftIndent;
    const int32_t first = Format.FirstIndent;
    int32_t x = TwipsToLayoutUnits(pos == 0 || OnlyBreaksBefore(pos) ? left + first : left);
    // Draft views have no margin to hang text into.
    if (Doc && Doc->ViewMode != 0 && !IsLabel()) {
        const int32_t leftmost = std::min(left, left + first);
        // The same shift goes to first and later lines, so a hanging indent keeps its shape: with
        // left 0 and first -360 the first line moves from -384 to 0 and the others from 0 to 384.
        if (leftmost < 0) x += TwipsToLayoutUnits(-leftmost);
    }
    return x;
}

int32_t TPar::BorderSpaceBelow() const {
    if (IsLabel() || Format.Borders == 0) return 0;
    const TBorderSet set = GetBorderSet(Format.Borders);
    bool lastOfGroup = true;
    if (Doc) {
        // A paragraph that is not in the document's list has index -1; first and last then stay
        // equal to it, and it is treated as the last of its group, with the bottom border.
        const int32_t index = Index();
        int32_t first = index;
        int32_t last = index;
        if (index >= 0) Doc->GetBorderGroup(index, first, last);
        lastOfGroup = index == last;
    }
    const TBorder& b = set.Sides[lastOfGroup ? kBorderBottom : kBorderInside];
    return b.Style == kNoBorderStyle ? 0 : b.Width + b.Spacing;
}

bool TPar::HasHardBreak(bool countSectionBreak) const {
    bool found = false;
    bool lastIsSection = false;
    ForEachPosition(*Text, Length, [&](uint8_t code, int32_t value) {
        const int32_t kind = value & 0xFF;
        if (code == kEscSpecialChar && (kind == kCharColumnBreak || kind == kCharPageBreak)) found = true;
        // Overwritten at each position, so after a full walk it tells about the last position
        // only; a section break further forward does not count.
        lastIsSection = code == kEscSectionBreak;
        return !found;
    });
    return found || (countSectionBreak && lastIsSection);
}

bool TPar::HasNoteNumberChar() const {
    bool found = false;
    ForEachPosition(*Text, Length, [&](uint8_t code, int32_t value) {
        found = code == kEscSpecialChar && (value & 0xFF) == kCharNoteNumber;
        return !found;
    });
    return found;
}

void TPar::SaveLayout(TSavedParLayout& saved) {
    // A record that is used again still owns the lines of its earlier save, which have to be given
    // back before the pointer is replaced.
    if (saved.Lines) {
        RecycleLines(*saved.Lines);
        RecycleList(saved.Lines);
    }
    saved.Lines = Lines;
    Lines = nullptr;
    saved.Text.reset(Text->Clone());
    saved.Length = Length;
    saved.Flags = Flags;
    saved.FlagsExtra = FlagsExtra;
    // Cleared only after Flags was saved, so that RestoreLayout brings the bit back along with the
    // lines it describes. The paragraph keeps its text but has no lines from here on.
    Flags &= ~kParLaidOut;
}

void TPar::RestoreLayout(TSavedParLayout& saved) {
    // The lines made for the temporary text go first; then the saved ones change owner, and
    // saved.Lines is nulled so that they have a single owner.
    FreeLines();
    Lines = saved.Lines;
    saved.Lines = nullptr;
    if (saved.Text) Text->Assign(*saved.Text);
    saved.Text.reset();
    Length = saved.Length;
    Flags = saved.Flags;
    FlagsExtra = saved.FlagsExtra;
    // The cached plain text may have been taken from the temporary text, which has just been
    // replaced.
    if (CachedTextPar() == this) ClearParTextCache();
}

// ---- note marks ----

namespace {

TField& MarkerField(const uint8_t* escape) {
    TField* field = HandleTo<TField>(THandle(EscapeValue(escape)));
    if (!field) throw EDamagedParagraph();
    return *field;
}

}  // namespace

bool TPar::NumberNoteMarks(int32_t fromLine, int32_t& footnoteCounter, int32_t& endnoteCounter) {
    const TMemory& t = *Text;
    int32_t at = 0;
    // A fromLine past the last line starts at the end of the text; the step back below then still
    // reaches markers that follow the end mark.
    if (fromLine > 0) at = fromLine < LineCount() ? std::clamp(LineAt(fromLine)->StreamOffset, 0, t.Size) : t.Size;
    // Marks written just in front of the line's first character belong to it.
    while (at > 0 && ItemSizeBefore(t, at) == kEscapeSize && !IsPositionCode(EscapeCode(t.Data + at - kEscapeSize)))
        at -= kEscapeSize;
    bool changed = false;
    for (; at < t.Size; at += ItemSizeAt(t, at)) {
        if (ItemSizeAt(t, at) != kEscapeSize || EscapeCode(t.Data + at) != kEscFieldStart) continue;
        TField& mark = MarkerField(t.Data + at);
        if (mark.Class != kFieldNoteMark) continue;
        TField* noteText = mark.Linked;
        // A mark without a linked note text is counted as a footnote.
        int32_t& counter = noteText && noteText->NoteKind != 0 ? endnoteCounter : footnoteCounter;
        if (!(mark.FieldFlags & 1)) {
            // A mark with its own text does not count.
            mark.Number = counter - 1;
            continue;
        }
        // SetNoteNumber stands first so that the number is set even without a document or note
        // text. When it reports a change, the note text's paragraphs lose their layout.
        if (mark.SetNoteNumber(Doc ? Doc->SectionOfPar(Index()) : nullptr, counter) && Doc && noteText) {
            const TDocRange& range = Doc->FieldRange(*noteText);
            const int32_t last = std::min(range.End.Par, Doc->Pars.Count - 1);
            for (int32_t p = std::max(range.Start.Par, 0); p <= last; ++p) Doc->Pars.Item(p)->Reformat(false, 0);
            changed = true;
        }
        ++counter;
    }
    return changed;
}

// Goes the opposite way to NumberNoteMarks: from the note text around this paragraph's start,
// through Linked, to the mark. Automatically numbered marks (bit 0 of FieldFlags set) are left
// alone.
bool TPar::SyncNoteTextMark() {
    if (!Doc) return false;
    TDocPos pos;
    MakeParStartPos(Index(), pos);
    const TField* noteText = Doc->FindFieldOfClassAt(pos, kFieldNoteText);
    const TField* mark = noteText ? noteText->Linked : nullptr;
    if (!mark || (mark->FieldFlags & 1)) return false;
    bool changed = false;
    const TMemory& t = *Text;
    for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) {
        if (ItemSizeAt(t, at) != kEscapeSize || EscapeCode(t.Data + at) != kEscFieldStart) continue;
        TField& number = MarkerField(t.Data + at);
        if (number.Class != kFieldNoteNumber || number.MarkText == mark->MarkText) continue;
        number.MarkText = mark->MarkText;
        changed = true;
    }
    return changed;
}

// ---- lists ----

namespace {

// List 0 means no list and gives null, while a nonzero handle whose list is gone counts as damage
// and throws.
TAutoList* ListOf(const TParFormat& format) {
    if (format.List == 0) return nullptr;
    TAutoList* list = HandleTo<TAutoList>(THandle(format.List));
    if (!list) throw EDamagedParagraph();
    return list;
}

}  // namespace

bool TPar::IsNumbered() const {
    const TAutoList* list = ListOf(Format);
    return list && list->IsNumberedLevel(Format.ListLevel);
}

void TPar::ListLabelText(std::u16string& text) {
    text.clear();
    if (!IsNumbered()) return;
    // Renumbering has to come before the label's text is read, or an outdated number would be
    // returned.
    if (Doc && Doc->ListLabelsStale) Doc->RenumberLists();
    if (!Label) return;
    {
        const TPlainText plain(*Label);
        text.assign(plain.Text, size_t(Label->Length));
    }
    // The unit after the number (tab or space) is not part of the label's
    // text; one space stands for it.
    if (ListOf(Format)->FollowCharKind(Format.ListLevel) == 2) return;
    if (!text.empty()) text.pop_back();
    // A Length of 1 is a paragraph with nothing but its end mark, so no space is needed to part
    // the label from text.
    if (Length > 1) text += u' ';
}

}  // namespace vlx
