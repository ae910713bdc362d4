// Paragraphs and their lines: reformatting, line lookup, indents, breaks and
// the saved layout of a temporarily changed paragraph; list labels.

#include <algorithm>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/doc_units.h"
#include "document/layout/line.h"
#include "document/layout/line_filler.h"
#include "document/layout/note_numbering.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "foundation/numeric.h"
#include "foundation/tab_tables.h"
#include "foundation/value_scope.h"

namespace vlx {

namespace {

// Calls f(code, value) for every position-taking item before position end
// (text units as code 0xFF with the unit as value) until f returns false.
template <class F>
void ForEachPosition(const TMemory& t, int32_t end, F&& f) {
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

void TPar::Reformat(bool resolve, int32_t width) {
    if (Lines) RecycleLines(*Lines);
    if (!resolve) {
        Flags &= ~(kParLaidOut | kParRunsResolved);
        return;
    }
    ResolveRuns();
    int32_t right = Format.RightIndent;
    if (right < 0 && Doc && Doc->ViewMode != 0) right = 0;
    ResolveLayoutSpacing();
    FormatLines(0, width - right, nullptr);
    Flags |= kParLaidOut;
}

namespace {

// The character format in effect at a byte offset of the text: the
// default with every attribute escape before the offset applied.
void FormatAtOffset(const TPar& par, int32_t offset, TCharFormat& format) {
    format = DefaultCharFormat();
    const TMemory& t = *par.Text;
    for (int32_t at = 0; at < offset && at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == kEscapeSize && EscapeCode(t.Data + at) < kCharAttrCount)
            format[EscapeCode(t.Data + at)] = EscapeValue(t.Data + at);
        at += size;
    }
}

// The byte offset just behind the end marker of the paragraph's drop cap;
// 0 when it has none.
int32_t DropCapEnd(TPar& par) {
    const int32_t index = par.Index();
    if (!par.Doc || index < 0) return 0;
    const TField* field = par.Doc->FieldIndex().DropCapOfPar(index);
    if (!field) return 0;
    const TMemory& t = *par.Text;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == kEscapeSize && EscapeCode(t.Data + at) == kEscFieldEnd &&
            THandle(EscapeValue(t.Data + at)) == field->Handle)
            return at + size;
        at += size;
    }
    return 0;
}

bool Contains(const TRect& r, int32_t x, int32_t y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// Rows of a paragraph move down at most this often before the rest is made
// of plain lines: every move passes an exclusion's bottom, so a sane
// layout needs far fewer.
constexpr int32_t kMaxWrapSteps = 100000;

}  // namespace

void TPar::FormatLines(int32_t fromLine, int32_t width, TWrapContext* wrap) {
    EnsureList(Lines);
    fromLine = std::clamp(fromLine, 0, Lines->Count);
    if (fromLine == 0) Flags &= ~kParFlowsAround;
    while (Lines->Count > fromLine) {
        RecycleLine(LineAt(Lines->Count - 1));
        Lines->DeleteLast();
    }
    if (!Doc) return;
    // The label's first line gives the room it takes; lay it out first, as
    // filling is done one paragraph at a time.
    if (TAutoListPar* label = Label(); label && !IsLabel() && label->Length > 0 && !(label->Flags & kParLaidOut))
        label->Reformat(true, kListLabelWidth);

    CacheParText(this);
    const TPlainText plain(*this);
    const TMemory& t = *Text;
    int32_t start = 0;
    int32_t first = 0;
    int32_t row = -1;
    if (fromLine > 0) {
        const TLine& prev = *LineAt(fromLine - 1);
        start = std::clamp(prev.StreamOffset + prev.StreamLength, 0, t.Size);
        first = prev.First + prev.Count;
        row = prev.Row;
    }
    TCharFormat format;
    FormatAtOffset(*this, start, format);
    PrepareLineFormat(*this, format);

    int32_t bytesLeft = t.Size - start;
    const uint8_t* cursor = t.Data + start;
    auto newLine = [&]() {
        TLine* line = AcquireLine();
        line->Right = width;
        line->StartFormat = FindOrAddCharFormat(LayoutCharFormat());
        line->StreamOffset = int32_t(cursor - t.Data);
        line->First = first;
        line->Index = Lines->Count;
        line->LineNumber = line->Index;
        Lines->Add(line);
        return line;
    };
    auto fill = [&](TLine* line, TWrapContext* w) {
        line->Fill(bytesLeft, cursor, plain.Text, w);
        first += line->Count;
    };
    // Plain lines until the text is used up; a line that takes nothing
    // ends the loop (it cannot happen, but must not hang).
    auto plainLines = [&](uint32_t firstFlags, int32_t top) {
        while (bytesLeft > 0) {
            TLine* line = newLine();
            line->Row = ++row;
            line->Flags |= firstFlags;
            if (firstFlags) line->Top = top;
            firstFlags = 0;
            fill(line, nullptr);
            if (line->StreamLength == 0) break;
        }
    };

    if (fromLine == 0 && (Flags & kParHasDropCap)) {
        if (const int32_t end = DropCapEnd(*this); end > 0 && end <= bytesLeft) {
            // The drop cap's characters make a line of their own; box layout
            // lays out the rest beside it.
            const int32_t rest = bytesLeft - end;
            bytesLeft = end;
            TLine* line = newLine();
            line->LineNumber = 0;
            line->Row = 0;
            line->Flags |= kLineDropCap;
            {
                const TValueScope filling(Doc->LineLayout.FillingDropCap, uint8_t(1));
                fill(line, nullptr);
            }
            bytesLeft += rest;
            line->Align(plain.Text);
            return;
        }
    }

    if (!wrap) {
        plainLines(0, 0);
    } else {
        const int32_t dpi = ScreenPixelsPerInch();
        wrap->RightLimit = width;
        wrap->MinSegmentWidth = 1;
        wrap->Segments.clear();
        bool placed = false;
        bool movedDown = false;
        for (int32_t step = 0; bytesLeft > 0; ++step) {
            const int32_t y = wrap->Y;
            const bool below = std::any_of(wrap->Exclusions.begin(), wrap->Exclusions.end(),
                                           [y](const TRect& r) { return r.Bottom > y; });
            if (!below || step >= kMaxWrapSteps) {
                plainLines(movedDown ? uint32_t(kLineMovedDown) : 0, wrap->Y);
                break;
            }
            const int32_t rowFirst = Lines->Count;
            wrap->Segments.clear();
            wrap->RowHeight = 0;
            const int32_t leftStart = LayoutUnitsToTwips(Doc, LineStartX(first), dpi);
            if (!placed) {
                int32_t x = leftStart;
                for (size_t i = wrap->Exclusions.size(), moves = 0; i-- > 0 && moves < wrap->Exclusions.size() * 2;) {
                    const TRect& r = wrap->Exclusions[i];
                    if (Contains(r, x, y) && r.Right > x) {
                        x = r.Right;
                        i = wrap->Exclusions.size();
                        ++moves;
                    }
                }
                wrap->X = x;
            }
            placed = false;
            while (bytesLeft > 0 && wrap->X < wrap->RightLimit) {
                const bool firstSegment = Lines->Count == rowFirst;
                TLine* line = newLine();
                line->Top = wrap->Y;
                line->Flags |= kLineWrapSegment | kLineMovedDown | (firstSegment ? uint32_t(kLineRowStart) : 0u);
                line->Row = firstSegment ? row + 1 : row;
                if (!firstSegment) {
                    const TLine& prev = *LineAt(line->Index - 1);
                    line->Ascent = prev.Ascent;
                    line->TextAscent = prev.TextAscent;
                    line->Descent = prev.Descent;
                }
                const int32_t x = wrap->X;
                wrap->Segments.push_back(TRect{x, wrap->Y, x, wrap->Y});
                fill(line, wrap);
                if (line->StreamLength == 0) {
                    // Nothing fitted here: the segment goes.
                    Lines->DeleteLast();
                    RecycleLine(line);
                    wrap->Segments.pop_back();
                    if (wrap->X <= x) break;
                } else {
                    row = line->Row;
                    if (wrap->X <= x) break;
                }
            }
            if (Lines->Count == rowFirst) {
                // No room on this row: go down to where a segment of the
                // least width fits.
                Flags |= kParFlowsAround;
                int64_t next = INT64_MAX;
                for (const TRect& r : wrap->Exclusions)
                    if (r.Bottom > y) next = std::min<int64_t>(next, r.Bottom);
                if (next == INT64_MAX) next = int64_t(y) + 1;
                const int32_t height = std::max(wrap->RowHeight, 1);
                const int32_t minWidth = std::max(wrap->MinSegmentWidth, 1);
                int32_t x = leftStart;
                for (int32_t probes = 0; probes < kMaxWrapSteps; ++probes) {
                    const TRect probe{x, int32_t(std::min<int64_t>(next, INT32_MAX / 2)), x + minWidth,
                                      int32_t(std::min<int64_t>(next + height, INT32_MAX / 2))};
                    bool met = false;
                    int64_t step2 = INT64_MAX;
                    for (const TRect& r : wrap->Exclusions)
                        if (Meets(probe, r)) {
                            met = true;
                            x = std::max(x, r.Right);
                            step2 = std::min<int64_t>(step2, std::max<int64_t>(r.Bottom - next, 1));
                        }
                    if (!met) break;
                    if (int64_t(x) + minWidth > wrap->RightLimit) {
                        next += step2 == INT64_MAX ? 1 : step2;
                        x = leftStart;
                    }
                }
                wrap->Y = int32_t(std::min<int64_t>(next, INT32_MAX / 2));
                wrap->X = x;
                placed = true;
                movedDown = true;
                continue;
            }
            // The row is made: the next starts below its first segment, and
            // each segment ends at the first exclusion to its right.
            const TLine& head = *LineAt(rowFirst);
            int32_t rowBottom = wrap->Segments.empty() ? wrap->Y : wrap->Segments.front().Bottom;
            const int32_t lineTwips =
                    std::max(1, LayoutUnitsToTwips(Doc, std::max(head.Ascent + head.Descent, 0), dpi));
            if (rowBottom <= wrap->Y) rowBottom = wrap->Y + std::max(wrap->RowHeight, lineTwips);
            int32_t ascent = 0, textAscent = 0, descent = 0;
            for (int32_t i = rowFirst; i < Lines->Count; ++i) {
                TLine& seg = *LineAt(i);
                const size_t k = size_t(i - rowFirst);
                if (k < wrap->Segments.size()) {
                    TRect r = wrap->Segments[k];
                    r.Bottom = std::max(r.Bottom, rowBottom);
                    int32_t right = wrap->RightLimit;
                    for (const TRect& e : wrap->Exclusions)
                        if (Meets(TRect{r.Left, r.Top, wrap->RightLimit, r.Bottom}, e) && e.Left >= r.Left)
                            right = std::min(right, e.Left);
                    seg.Right = right;
                }
                ascent = std::max(ascent, seg.Ascent);
                textAscent = std::max(textAscent, seg.TextAscent);
                descent = std::max(descent, seg.Descent);
            }
            for (int32_t i = rowFirst; i < Lines->Count; ++i) {
                TLine& seg = *LineAt(i);
                seg.Ascent = ascent;
                seg.TextAscent = textAscent;
                seg.Descent = descent;
            }
            wrap->Y = rowBottom;
            movedDown = false;
        }
        wrap->Segments.clear();
        const int32_t n = Lines->Count;
        if (n > fromLine && (LineAt(fromLine)->Flags & kLineWrapSegment) && fromLine == 0) {
            const int32_t firstRow = LineAt(0)->Row;
            for (int32_t i = 0; i < n && LineAt(i)->Row == firstRow; ++i) LineAt(i)->Flags |= kLineFirstWrappedRow;
        }
        if (n > fromLine && (LineAt(n - 1)->Flags & kLineWrapSegment)) {
            const int32_t lastRow = LineAt(n - 1)->Row;
            for (int32_t i = n - 1; i >= fromLine && LineAt(i)->Row == lastRow; --i)
                LineAt(i)->Flags |= kLineLastWrappedRow;
        }
    }

    for (int32_t i = fromLine; i < Lines->Count; ++i) {
        TLine& line = *LineAt(i);
        line.Align(plain.Text);
        if (wrap && !(Flags & kParFlowsAround) && (line.Flags & kLineMovedDown)) {
            const TRect band{INT32_MIN / 2, line.Top, INT32_MAX / 2, line.Top + std::max(line.Height, 1)};
            for (const TRect& e : wrap->Exclusions)
                if (Meets(band, e)) Flags |= kParFlowsAround;
        }
    }
}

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

bool TPar::IsPlaced() const { return (Flags & kParLaidOut) && LineCount() > 0 && LineAt(0)->Box; }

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

int32_t TPar::LineStartX(int32_t pos) const {
    const int32_t left = Format.LeftIndent;
    const int32_t first = Format.FirstIndent;
    int32_t twips = pos == 0 || OnlyBreaksBefore(pos) ? left + first : left;
    // Draft views have no margin to hang text into. The sum is converted
    // once, so that a hanging indent and its correction cancel exactly.
    if (Doc && Doc->ViewMode != 0 && !IsLabel()) {
        const int32_t leftmost = std::min(left, left + first);
        if (leftmost < 0) twips -= leftmost;
    }
    return LayoutTwipsToUnits(Doc, twips, ScreenPixelsPerInch());
}

int32_t TPar::BorderSpaceBelow() const {
    if (IsLabel() || Format.Borders == 0) return 0;
    const TBorderSet set = GetBorderSet(Format.Borders);
    bool lastOfGroup = true;
    if (Doc) {
        const int32_t index = Index();
        int32_t first = index;
        int32_t last = index;
        if (index >= 0) Doc->GetBorderGroup(index, first, last);
        lastOfGroup = index == last;
    }
    const TBorder& b = set.Sides[lastOfGroup ? kBorderBottom : kBorderInside];
    return b.Style == kNoBorderStyle ? 0 : BorderExtent(b);
}

bool TPar::HasHardBreak(bool countSectionBreak) const {
    bool found = false;
    bool lastIsSection = false;
    ForEachPosition(*Text, Length, [&](uint8_t code, int32_t value) {
        const int32_t kind = value & 0xFF;
        if (code == kEscSpecialChar && (kind == kCharColumnBreak || kind == kCharPageBreak)) found = true;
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
    if (saved.Lines) {
        RecycleLines(*saved.Lines);
        RecycleList(saved.Lines);
    }
    saved.Lines = Lines;
    Lines = nullptr;
    saved.Text.reset(Text->Clone());
    saved.Length = Length;
    saved.Flags = Flags;
    Flags &= ~kParLaidOut;
}

void TPar::RestoreLayout(TSavedParLayout& saved) {
    FreeLines();
    Lines = saved.Lines;
    saved.Lines = nullptr;
    if (saved.Text) Text->Assign(*saved.Text);
    saved.Text.reset();
    Length = saved.Length;
    Flags = saved.Flags;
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

thread_local TNoteNumbering* TNoteNumbering::Active = nullptr;

TNoteNumbering::TNoteNumbering(const TDoc& doc) : Doc(doc), Outer(Active) { Active = this; }

TNoteNumbering::~TNoteNumbering() { Active = Outer; }

TNoteNumbering* TNoteNumbering::Of(const TDoc* doc) { return Active && doc == &Active->Doc ? Active : nullptr; }

// With a numbering under way, the counters stop where the marks are found
// to keep their numbers (the layout asks only whether a number changed).
bool TPar::NumberNoteMarks(int32_t fromLine, int32_t& footnoteCounter, int32_t& endnoteCounter) {
    // A paragraph known to hold no field markers holds no note marks.
    if ((Flags & kParRunsResolved) && !(Flags & kParHasFieldMarkers)) return false;
    const TMemory& t = *Text;
    int32_t at = 0;
    if (fromLine > 0) at = fromLine < LineCount() ? std::clamp(LineAt(fromLine)->StreamOffset, 0, t.Size) : t.Size;
    // Marks written just in front of the line's first character belong to it.
    while (at > 0 && ItemSizeBefore(t, at) == kEscapeSize && !IsPositionCode(EscapeCode(t.Data + at - kEscapeSize)))
        at -= kEscapeSize;
    // Within one pagination, marks after where the last numbering of this
    // paragraph started were numbered in one run: once a mark of each kind
    // keeps its number, so do all after it.
    TNoteNumbering* numbering = TNoteNumbering::Of(Doc);
    TNoteNumbering::TRun* run = nullptr;
    bool mayStop = false;
    bool footnotesKept = false;
    bool endnotesKept = false;
    if (numbering) {
        run = &numbering->Runs[this];
        mayStop = run->Text == &t && run->Size == t.Size && run->Start <= at;
        if (mayStop) {
            // A kind without marks after the last start is as good as kept.
            footnotesKept = !run->Footnotes;
            endnotesKept = !run->Endnotes;
        } else {
            *run = {&t, t.Size, at, false, false};
        }
        run->Start = at;
        if (mayStop && footnotesKept && endnotesKept) return false;
    }
    bool changed = false;
    for (; at < t.Size; at += ItemSizeAt(t, at)) {
        at = SkipCharacters(t, at, t.Size);
        if (at >= t.Size) break;
        if (ItemSizeAt(t, at) != kEscapeSize || EscapeCode(t.Data + at) != kEscFieldStart) continue;
        TField& mark = MarkerField(t.Data + at);
        if (mark.Class != kFieldNoteMark) continue;
        TField* noteText = mark.Linked;
        const bool endnote = noteText && noteText->NoteKind != 0;
        int32_t& counter = endnote ? endnoteCounter : footnoteCounter;
        if (run && !mayStop) (endnote ? run->Endnotes : run->Footnotes) = true;
        if (mayStop && (endnote ? endnotesKept : footnotesKept)) {
            // Numbered in the last run as now; counted all the same.
            if (mark.FieldFlags & 1) ++counter;
            if (footnotesKept && endnotesKept) break;
            continue;
        }
        const int32_t number = mark.FieldFlags & 1 ? counter : counter - 1;
        if (mayStop && mark.Number == number) (endnote ? endnotesKept : footnotesKept) = true;
        if (!(mark.FieldFlags & 1)) {
            // A mark with its own text does not count.
            mark.Number = counter - 1;
            continue;
        }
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

bool TPar::SyncNoteTextMark() {
    if (!Doc) return false;
    // The index is left as current as a look-up leaves it, whichever way
    // the note text is found.
    Doc->FieldIndex().PrepareLookUp();
    const TMemory& t = *Text;
    // The field of a marker; none for another item (read without raising:
    // a damaged marker is the concern of what reads the fields themselves).
    const auto fieldAt = [&t](int32_t at, uint8_t code) -> const TField* {
        if (ItemSizeAt(t, at) != kEscapeSize || EscapeCode(t.Data + at) != code) return nullptr;
        return HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
    };
    // Only a paragraph that shows a note number has anything to follow.
    bool numbered = false;
    for (int32_t at = 0; at < t.Size && !numbered; at += ItemSizeAt(t, at)) {
        at = SkipCharacters(t, at, t.Size);
        if (at >= t.Size) break;
        const TField* f = fieldAt(at, kEscFieldStart);
        numbered = f && f->Class == kFieldNoteNumber;
    }
    if (!numbered) return false;
    // The note text holding the paragraph's start: the one that starts in
    // front of its first position, as in a note's first paragraph; else it
    // is looked up (a note text that also ends there stands before it in
    // the index, and so does the look-up's answer).
    const TField* noteText = nullptr;
    bool lookUp = false;
    for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) {
        if (ItemSizeAt(t, at) != kEscapeSize || IsPositionCode(EscapeCode(t.Data + at))) break;
        const TField* start = fieldAt(at, kEscFieldStart);
        const TField* end = fieldAt(at, kEscFieldEnd);
        if (end && end->Class == kFieldNoteText) lookUp = true;
        if (!start || start->Class != kFieldNoteText) continue;
        lookUp = lookUp || noteText != nullptr;
        noteText = start;
    }
    if (!noteText || lookUp) {
        TDocPos pos;
        MakeParStartPos(Index(), pos);
        noteText = Doc->FindFieldOfClassAt(pos, kFieldNoteText);
    }
    const TField* mark = noteText ? noteText->Linked : nullptr;
    if (!mark || (mark->FieldFlags & 1)) return false;
    bool changed = false;
    for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) {
        at = SkipCharacters(t, at, t.Size);
        if (at >= t.Size) break;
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
    if (Doc && Doc->ListLabelsStale) Doc->RenumberLists();
    TAutoListPar* label = Label();
    if (!label) return;
    {
        const TPlainText plain(*label);
        text.assign(plain.Text, size_t(label->Length));
    }
    // The unit after the number (tab or space) is not part of the label's
    // text; one space stands for it.
    if (ListOf(Format)->FollowCharKind(Format.ListLevel) == 2) return;
    if (!text.empty()) text.pop_back();
    if (Length > 1) text += u' ';
}

}  // namespace vlx
