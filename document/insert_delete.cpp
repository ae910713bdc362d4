// Insertion and deletion of text: the content-stream primitives and plain
// text turned into a stream.

#include "document/insert_delete.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/layout/font_fallback.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "document/undo_steps.h"
#include "foundation/char_classes.h"
#include "foundation/handles.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/format_records.h"
#include "platform/locale/localeinfo.h"
#include "proofing/autocorrect.h"

namespace vlx {

namespace {

uint16_t ReadCodeUnit(const uint8_t* p) {
    uint16_t u;
    std::memcpy(&u, p, 2);
    return u;
}

// The format in force at the end of a checked stream that starts in
// format; a paragraph break starts the next paragraph in the default format.
void ApplyStreamEscapes(const TMemory& stream, TCharFormat& format) {
    int32_t i = 0;
    while (i + 2 <= stream.Size) {
        const uint16_t u = ReadCodeUnit(stream.Data + i);
        if (u == kStreamParBreak) {
            format = DefaultCharFormat();
            i += 2;
        } else if (u == 0 && i + 9 <= stream.Size) {
            const uint8_t code = stream.Data[i + 2];
            int32_t value;
            std::memcpy(&value, stream.Data + i + 3, 4);
            if (IsAttributeCode(code)) format[code] = value;
            i += 9;
        } else if (u == kStreamParFormat) {
            i += kStreamFormatRecordSize;
        } else {
            i += 2;
        }
    }
}

// Escapes that turn format `from` into `to`.
void AppendFormatChange(TMemory& stream, const TCharFormat& from, const TCharFormat& to) {
    for (int32_t n = 0; n < kCharAttrCount; ++n)
        if (from[n] != to[n]) AppendCodeEscape(stream, uint8_t(n), to[n]);
}

void CheckPar(const TDoc& doc, int32_t par) {
    if (par < 0 || par >= doc.Pars.Count) throw EEditRefused("A position lies outside the document");
}

// The character format in front of the escapes standing at a position,
// and the one behind them (what the text at the position has).
void FormatsAtPos(const TDoc& doc, const TDocPos& pos, TCharFormat& before, TCharFormat& behind) {
    const TMemory& text = *doc.Par(pos.Par)->Text;
    int32_t at = PosBoundary(text, pos.Offset);
    CharFormatAtOffset(text, at, before);
    while (at + 9 <= text.Size && ReadCodeUnit(text.Data + at) == 0 && IsAttributeCode(text.Data[at + 2])) at += 9;
    CharFormatAtOffset(text, at, behind);
}

// Escapes that give text format `to` where it would otherwise have either
// `a` or `b`.
void AppendFormatChange2(TMemory& stream, const TCharFormat& a, const TCharFormat& b, const TCharFormat& to) {
    for (int32_t n = 0; n < kCharAttrCount; ++n)
        if (a[n] != to[n] || b[n] != to[n]) AppendCodeEscape(stream, uint8_t(n), to[n]);
}

int32_t CountBreaks(const TMemory& stream) {
    std::vector<TStreamSegment> segments;
    SplitContentStream(stream, segments);
    return int32_t(segments.size()) - 1;
}

// A range of several paragraphs that meets a table must stay inside one
// cell without taking its last mark, or take whole rows (with text outside
// the table around them).
void CheckTableRange(const TDoc& doc, const TDocPos& start, const TDocPos& end) {
    bool meetsTable = false;
    const int32_t last = end.Offset == 0 && end.Par > start.Par ? end.Par - 1 : end.Par;
    for (int32_t i = start.Par; i <= std::min(end.Par, doc.Pars.Count - 1); ++i)
        if (IsTablePar(doc, i)) meetsTable = true;
    if (!meetsTable) return;
    if (start.Par == end.Par) {
        if (end.Offset >= doc.Par(end.Par)->Length)
            throw EEditRefused("A table cell mark cannot be deleted on its own");
        return;
    }
    if (IsTablePar(doc, start.Par) && end.Par < doc.Pars.Count && IsTablePar(doc, end.Par) &&
        SameCell(doc, start.Par, end.Par) && end.Offset < doc.Par(end.Par)->Length)
        return;
    // The text of a paragraph outside a table cannot join a row.
    if (start.Offset > 0 && !IsTablePar(doc, start.Par) && end.Par < doc.Pars.Count && IsTablePar(doc, end.Par))
        throw EEditRefused("The deletion would cut a table row apart");
    // Text outside a table may go with the rows up to or from it.
    const bool startsRow =
            !IsTablePar(doc, start.Par) || (start.Offset == 0 && RowFirstPar(doc, start.Par) == start.Par);
    const bool endsRow = (end.Offset > 0 && !IsTablePar(doc, end.Par)) ||
                         (end.Offset == 0 && (!IsTablePar(doc, last) || IsRowEndPar(doc, last)));
    if (!startsRow || !endsRow) throw EEditRefused("The deletion would cut a table row apart");
}

std::vector<TField*> FieldsWhollyIn(const TMemory& content, uint8_t fieldClass);

// Takes out the field markers crossing an insertion point, unless the
// caller took them out already; a paragraph break inserted counts as
// typing (bookmarks starting there stay behind the new text).
TCrossingFields CrossingInsertion(TDoc& doc, const TDocPos& pos, int32_t parBreaks) {
    doc.PushStateIf(kStateTypingText, parBreaks > 0);
    struct TPop {
        TDoc& Doc;
        ~TPop() { Doc.PopState(); }
    } pop{doc};
    return TCrossingFields(doc, pos, pos, true, !doc.State(kStateFieldsTakenOut));
}

// The command's handler asked for edit positions and no smart-space
// adjustment is running.
uint8_t RecordsEditPositions(const TDoc& doc) {
    return doc.State(kStateRecordEditPositions) && !doc.State(kStateAdjustingSmartSpaces) ? 1 : 0;
}

}  // namespace

TIncomingObjects::~TIncomingObjects() {
    // An object that the insertion linked is in the document's list here
    // (undoing the operation, which comes later, hands it to the
    // insertion's step); the others go. Looked up by handle, so that one
    // freed already reads as gone.
    for (const THandle h : Rows)
        if (TTableRow* row = HandleTo<TTableRow>(h); row && Doc.TableRows.IndexOf(row) < 0) delete row;
    for (const THandle h : Sections)
        if (TSection* section = HandleTo<TSection>(h); section && Doc.Sections.IndexOf(section) < 0) delete section;
}

void TIncomingObjects::Add(std::unique_ptr<TSection> section) {
    Sections.push_back(section->Handle);
    section->Doc = &Doc;
    (void)section.release();
}

void TIncomingObjects::Add(std::unique_ptr<TTableRow> row) {
    Rows.push_back(row->Handle);
    (void)row.release();
}

void TIncomingObjects::Keep() {
    Sections.clear();
    Rows.clear();
}

TDocPos InsertContent(TDoc& doc, const TMemory& content, const TDocPos& pos, uint8_t flags, uint8_t story,
                      int32_t parBreaks) {
    CheckPar(doc, pos.Par);
    TPar& par = *doc.Par(pos.Par);
    if (pos.Offset < 0 || pos.Offset >= par.Length) throw EEditRefused("A position lies outside the document");
    if (story >= kStoryCount || doc.StoryOfPar(pos.Par) != story)
        throw EEditRefused("The position lies outside the story");
    // Checks every item of the stream before anything changes.
    if (CountBreaks(content) != parBreaks) throw EEditRefused("The content's paragraph count is wrong");
    if (IsTablePar(doc, pos.Par) && IsRowEndPar(doc, pos.Par))
        throw EEditRefused("Nothing can be inserted at the end of a table row");
    doc.RefuseLockedEdit(pos, pos);
    const bool inFront = (flags & kInsertInFrontOfMarkers) != 0;
    auto wholeParagraphs = [&] {
        std::vector<TStreamSegment> segments;
        SplitContentStream(content, segments);
        return segments.size() > 1 && segments.back().Begin == segments.back().End;
    };
    if (inFront && (pos.Offset != 0 || !wholeParagraphs()))
        throw EEditRefused("Only whole paragraphs go in front of a paragraph's markers");

    auto step = std::make_unique<TInsDelOperation>(doc);
    step->Content.AssignData(content.Data, content.Size);
    if (!(flags & kInsertFormatAppended)) {
        TCharFormat before;
        TCharFormat behind;
        FormatsAtPos(doc, pos, before, behind);
        TCharFormat after = before;
        ApplyStreamEscapes(content, after);
        AppendFormatChange2(step->Content, after, before, behind);
    }
    step->Mode = 0;
    step->StartPar = pos.Par;
    step->StartOffset = pos.Offset;
    step->ParBreaks = parBreaks;
    step->RelinkObjects = (flags & kInsertKeepObjects) ? 0 : 1;
    step->RecordEditPos = RecordsEditPositions(doc);
    step->Story = story;
    // The first run inserts at the paragraph's first byte.
    if (inFront) step->InsertInFrontOfMarkers();
    // Links showing their address take text typed into them as the address.
    std::optional<TAddressLinks> addressLinks;
    if (parBreaks == 0) addressLinks.emplace(doc, pos, pos);
    // In front of the markers nothing crosses them: they all stay with the
    // text behind the new paragraphs.
    TCrossingFields crossing =
            inFront ? TCrossingFields(doc, pos, pos, true, false) : CrossingInsertion(doc, pos, parBreaks);
    // The position after the insertion is read before the step goes to the
    // open operation, which frees it while recording is suspended.
    step->Redo();
    const TDocPos after = step->PosAfter;
    doc.AddSubOperation(std::move(step));
    crossing.PutBack(after, after);
    TDocPos caret;
    caret.Par = after.Par;
    caret.Offset = after.Offset;
    TDocPos first{pos.Par, pos.Offset, 0, 0};
    if (flags & kInsertSmartSpaces) {
        // The spaces at the end, then at the start unless the content was
        // only spaces that went.
        const TSmartSpaceResult atEnd = AdjustSmartSpaces(doc, caret);
        caret.Offset += (atEnd.Inserted ? 1 : 0) - atEnd.DeletedBefore;
        if (after.Par != pos.Par || after.Offset - pos.Offset > atEnd.DeletedBefore) {
            const TSmartSpaceResult atStart = AdjustSmartSpaces(doc, first);
            const int32_t shift = (atStart.Inserted ? 1 : 0) - atStart.DeletedBefore - atStart.DeletedAfter;
            first.Offset += (atStart.Inserted ? 1 : 0) - atStart.DeletedBefore;
            if (caret.Par == pos.Par) caret.Offset += shift;
        }
    }
    doc.Caret = caret;
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = caret;
    post.Caret.Line = 0;
    if (post.Selection) {
        if (flags & kInsertSelect)
            post.Selection->SetRange(first.Par, first.Offset, caret.Par, caret.Offset);
        else
            post.Selection->Clear();
    }
    if (addressLinks) addressLinks->Update();
    // A drop cap the new text broke up or enclosed goes. While the caller
    // holds the crossing fields, it validates once they are back.
    if (!doc.State(kStateFieldsTakenOut)) {
        doc.ValidateDropCaps(pos.Par);
        if (caret.Par != pos.Par) doc.ValidateDropCaps(caret.Par);
    }
    // A reference mark inserted may stand before the marks of notes whose
    // texts come first.
    if (!FieldsWhollyIn(content, kFieldNoteMark).empty()) doc.SortNoteTexts();
    return caret;
}

namespace {

// A range checked and adjusted for deletion; Empty when nothing is left.
struct TDeletePlan {
    TDocPos Start;
    TDocPos End;
    bool Empty = true;
};

// Checks a range's ends and adjusts its end as the deletion does, without
// changing anything; refuses bad ranges with EEditRefused.
TDeletePlan AdjustRange(const TDoc& doc, const TDocPos& startIn, int32_t flags, const TDocPos& endIn) {
    TDeletePlan plan;
    TDocPos& start = plan.Start;
    TDocPos& end = plan.End;
    start = TDocPos{startIn.Par, startIn.Offset, 0, 0};
    end = TDocPos{endIn.Par, endIn.Offset, 0, 0};
    // The end at the paragraph count means the end of the last paragraph.
    if (end.Par == doc.Pars.Count && end.Offset == 0 && doc.Pars.Count > 0) {
        end.Par = doc.Pars.Count - 1;
        end.Offset = doc.Par(end.Par)->Length;
    }
    CheckPar(doc, start.Par);
    CheckPar(doc, end.Par);
    if (start.Offset < 0 || start.Offset >= doc.Par(start.Par)->Length || end.Offset < 0 ||
        end.Offset > doc.Par(end.Par)->Length)
        throw EEditRefused("A position lies outside the document");
    if (end.Par < start.Par || (end.Par == start.Par && end.Offset < start.Offset))
        throw EEditRefused("The range ends before it starts");
    const int32_t story = doc.StoryOfPar(start.Par);
    if (doc.StoryOfPar(end.Par) != story) throw EEditRefused("The range crosses from one story into another");
    // A paragraph's text cannot join a table row. The end of a row's end
    // paragraph stands for the start of the paragraph after it.
    const bool endsInTable =
            IsTablePar(doc, end.Par) &&
            !(end.Offset >= doc.Par(end.Par)->Length && IsRowEndPar(doc, end.Par) && end.Par < doc.StoryLastPar(story));
    if (start.Offset > 0 && !IsTablePar(doc, start.Par) && endsInTable)
        throw EEditRefused("The deletion would cut a table row apart");

    // A range that takes the paragraph mark joins the next paragraph, or
    // keeps the mark of the story's last paragraph, or of a paragraph that
    // a table follows when the range starts inside a paragraph.
    if (end.Offset >= doc.Par(end.Par)->Length) {
        const bool tableAfter = start.Offset > 0 && !IsTablePar(doc, end.Par) && IsTablePar(doc, end.Par + 1);
        if (!(flags & kDeleteNoParMark) && end.Par < doc.StoryLastPar(story) && !tableAfter) {
            ++end.Par;
            end.Offset = 0;
        } else {
            end.Offset = doc.Par(end.Par)->Length - 1;
        }
    }
    plan.Empty = end.Par == start.Par && end.Offset <= start.Offset;
    return plan;
}

// A range checked and adjusted whose table paragraphs are whole rows or lie
// inside one cell.
TDeletePlan PlanDelete(const TDoc& doc, const TDocPos& startIn, int32_t flags, const TDocPos& endIn) {
    TDeletePlan plan = AdjustRange(doc, startIn, flags, endIn);
    if (plan.Empty) return plan;
    CheckTableRange(doc, plan.Start, plan.End);
    doc.RefuseLockedEdit(plan.Start, plan.End);
    return plan;
}

// One range of a deletion split at table rows; Main is the one that keeps
// the caller's flags (the others stay inside a cell).
struct TPiece {
    TDocRange Range;
    bool Main = false;
};

// The contents of the cells whose paragraphs run from `from` up to, not
// including, paragraph `to` of one row, each without its end-of-cell mark.
void AddCellContents(const TDoc& doc, int32_t from, int32_t to, std::vector<TPiece>& pieces) {
    for (int32_t p = from; p < to;) {
        TDocRange cell;
        GetCellRange(doc, p, cell);
        if (cell.End.Par >= to) cell.End.Par = to - 1;
        cell.End.Offset = doc.Par(cell.End.Par)->Length - 1;
        cell.Start.Offset = 0;
        if (PosBefore(cell.Start, cell.End)) pieces.push_back(TPiece{cell, false});
        p = cell.End.Par + 1;
    }
}

// A checked and adjusted range that leaves the cell it starts in, or ends
// in a table row it does not start in front of, cuts rows apart. It is
// split so that every row stays whole: the text of the cut rows that lies
// in the range is deleted cell by cell (the cells stay), and the rows and
// paragraphs between go as one range. False when no row is cut.
bool SplitAtTableRows(const TDoc& doc, const TDocPos& start, const TDocPos& end, std::vector<TPiece>& pieces) {
    pieces.clear();
    auto atRowStart = [&](const TDocPos& p) {
        return p.Offset == 0 && (!IsTablePar(doc, p.Par) || RowFirstPar(doc, p.Par) == p.Par);
    };
    auto closedRowEnd = [&](int32_t par) {
        const int32_t rowEnd = RowEndPar(doc, par);
        if (!IsRowEndPar(doc, rowEnd)) throw EEditRefused("The table's last row is not closed");
        return rowEnd;
    };
    const int32_t storyLast = doc.StoryLastPar(doc.StoryOfPar(start.Par));
    TDocPos from = start;
    TDocPos to = end;
    bool split = false;
    std::vector<TPiece> tail;

    // The range starts inside a row and leaves its cell.
    if (IsTablePar(doc, start.Par) && !atRowStart(start)) {
        const int32_t rowEnd = closedRowEnd(start.Par);
        const bool startsAtRowEnd = start.Par == rowEnd;
        const int32_t cellLast = startsAtRowEnd ? rowEnd : CellLastPar(doc, start.Par);
        if (end.Par > cellLast) {
            split = true;
            int32_t next = cellLast + 1;
            if (!startsAtRowEnd) {
                TDocRange first;
                MakeDocRange(start.Par, start.Offset, cellLast, doc.Par(cellLast)->Length - 1, first);
                if (PosBefore(first.Start, first.End)) pieces.push_back(TPiece{first, false});
            }
            if (end.Par <= rowEnd) {
                // The range ends in the same row.
                const int32_t endCell = end.Par < rowEnd ? CellFirstPar(doc, end.Par) : rowEnd;
                AddCellContents(doc, next, endCell, pieces);
                TDocRange last;
                MakeDocRange(endCell, 0, end.Par, end.Offset, last);
                if (end.Par < rowEnd && PosBefore(last.Start, last.End)) pieces.push_back(TPiece{last, false});
                if (pieces.empty()) throw EEditRefused("A table cell mark cannot be deleted on its own");
                return true;
            }
            AddCellContents(doc, next, rowEnd, pieces);
            from = TDocPos{rowEnd + 1, 0, 0, 0};
        }
    }
    // The range ends inside a row that it does not take whole.
    if (end.Par < doc.Pars.Count && IsTablePar(doc, end.Par) && !atRowStart(end)) {
        const int32_t rowFirst = RowFirstPar(doc, end.Par);
        const int32_t rowEnd = closedRowEnd(end.Par);
        if (PosBefore(from, TDocPos{rowFirst, 0, 0, 0}) || (from.Par == rowFirst && from.Offset == 0)) {
            split = true;
            if (end.Par == rowEnd && rowEnd < storyLast) {
                // Everything but the row's end mark: the row goes whole.
                to = TDocPos{rowEnd + 1, 0, 0, 0};
            } else {
                const int32_t endCell = end.Par < rowEnd ? CellFirstPar(doc, end.Par) : rowEnd;
                AddCellContents(doc, rowFirst, endCell, tail);
                TDocRange last;
                MakeDocRange(endCell, 0, end.Par, end.Offset, last);
                if (end.Par < rowEnd && PosBefore(last.Start, last.End)) tail.push_back(TPiece{last, false});
                to = TDocPos{rowFirst, 0, 0, 0};
            }
        }
    }
    if (!split) return false;
    if (PosBefore(from, to)) pieces.push_back(TPiece{TDocRange{from, to}, true});
    pieces.insert(pieces.end(), tail.begin(), tail.end());
    if (pieces.empty()) throw EEditRefused("A table cell mark cannot be deleted on its own");
    return true;
}

// Handles of the fields whose start and end markers both stand in a
// content stream.
std::vector<TField*> FieldsWhollyIn(const TMemory& content, uint8_t fieldClass) {
    std::vector<THandle> starts;
    std::vector<TField*> whole;
    int32_t i = 0;
    while (i + 2 <= content.Size) {
        const uint16_t u = ReadCodeUnit(content.Data + i);
        if (u == kStreamParFormat) {
            i += kStreamFormatRecordSize;
        } else if (u == 0 && i + 9 <= content.Size) {
            const uint8_t code = content.Data[i + 2];
            int32_t value;
            std::memcpy(&value, content.Data + i + 3, 4);
            if (code == kEscFieldStart) {
                starts.push_back(THandle(value));
            } else if (code == kEscFieldEnd &&
                       std::find(starts.begin(), starts.end(), THandle(value)) != starts.end()) {
                TField* f = HandleTo<TField>(THandle(value));
                if (f && f->Class == fieldClass) whole.push_back(f);
            }
            i += 9;
        } else {
            i += 2;
        }
    }
    return whole;
}

// The shapes anchored in the paragraphs first..last leave the z-order.
void RemoveAnchoredShapes(TDoc& doc, int32_t first, int32_t last) {
    for (int32_t p = first; p <= last; ++p) {
        const TMemory& t = *doc.Par(p)->Text;
        for (int32_t at = 0; at < t.Size;) {
            const int32_t n = ItemSizeAt(t, at);
            if (n == kEscapeSize && EscapeCode(t.Data + at) == kEscFieldStart) {
                const TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
                if (f && f->Class == kFieldShapeAnchor && f->Object)
                    if (auto* shape = dynamic_cast<TShape*>(f->Object)) doc.RemoveShapeFromOrder(*shape);
            }
            at += n;
        }
    }
}

}  // namespace

// The note reference marks whose both markers stand in start..end.
std::vector<TField*> NoteMarksWhollyIn(const TDoc& doc, const TDocPos& start, const TDocPos& end) {
    std::vector<THandle> opened;
    std::vector<TField*> whole;
    for (int32_t p = start.Par; p <= std::min(end.Par, doc.Pars.Count - 1); ++p) {
        const TMemory& t = *doc.Par(p)->Text;
        int32_t position = 0;
        for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) {
            const bool afterStart = p > start.Par || position >= start.Offset;
            const bool beforeEnd = p < end.Par || position <= end.Offset;
            if (!beforeEnd) break;
            if (ItemSizeAt(t, at) != kEscapeSize) {
                ++position;
                continue;
            }
            const uint8_t code = EscapeCode(t.Data + at);
            const THandle h = THandle(EscapeValue(t.Data + at));
            if (code == kEscFieldStart && afterStart && (p < end.Par || position < end.Offset)) {
                opened.push_back(h);
            } else if (code == kEscFieldEnd && std::find(opened.begin(), opened.end(), h) != opened.end()) {
                TField* f = HandleTo<TField>(h);
                if (f && f->Class == kFieldNoteMark) whole.push_back(f);
            }
            if (IsPositionCode(code)) ++position;
        }
    }
    return whole;
}

namespace {

// Deletes the paragraphs first..last of a note story, which end it. A
// story's last paragraph mark cannot go within the story, so the
// paragraphs move in front of the main text's last paragraph first (as a
// new note's paragraph comes in) and go there; undo moves them back.
void DeleteStoryEnd(TDoc& doc, int32_t story, int32_t first, int32_t last) {
    TStateFlag noSort(doc, kStateNoNoteSort);
    const int32_t count = last - first + 1;
    auto move = std::make_unique<TMoveParsOperation>(doc);
    move->From = first;
    move->Count = count;
    move->To = doc.StoryLastPar(kStoryMain);
    move->CrossStory = 1;
    move->FromStory = uint8_t(story);
    move->ToStory = kStoryMain;
    const int32_t host = move->To;
    TSubOperation::Do(std::move(move));
    auto step = std::make_unique<TInsDelOperation>(doc);
    step->Mode = 1;
    step->StartPar = host;
    step->StartOffset = 0;
    step->EndPar = host + count;
    step->EndOffset = 0;
    step->ParBreaks = count;
    step->Story = kStoryMain;
    TSubOperation::Do(std::move(step));
}

// Deletes whole texts of a story, given by their first and last paragraphs:
// texts of consecutive paragraphs go as one range, the last first, and the
// caret keeps its place in the main text. A range that ends the story is
// taken out with the story's end.
void DeleteParRanges(TDoc& doc, int32_t story, std::vector<std::pair<int32_t, int32_t>> ranges) {
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int32_t, int32_t>> merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
        const TDocPos caret = doc.Caret;
        if (it->second >= doc.StoryLastPar(story)) {
            DeleteStoryEnd(doc, story, it->first, it->second);
        } else {
            const TDeletePlan plan = PlanDelete(doc, TDocPos{it->first, 0, 0, 0}, kDeleteKeepLastFormat,
                                                TDocPos{it->second + 1, 0, 0, 0});
            if (!plan.Empty) {
                auto step = std::make_unique<TInsDelOperation>(doc);
                step->Mode = 1;
                step->StartPar = plan.Start.Par;
                step->StartOffset = plan.Start.Offset;
                step->EndPar = plan.End.Par;
                step->EndOffset = plan.End.Offset;
                step->ParBreaks = plan.End.Par - plan.Start.Par;
                step->Story = uint8_t(story);
                TSubOperation::Do(std::move(step));
            }
        }
        doc.Caret = caret;
    }
}

}  // namespace

// Deletes the texts of notes whose reference marks went, each whole.
void DeleteNoteTexts(TDoc& doc, const std::vector<TField*>& marks) {
    for (const int32_t story : {kStoryEndnotes, kStoryFootnotes}) {
        std::vector<std::pair<int32_t, int32_t>> ranges;  // first and last paragraph of each text
        for (TField* mark : marks) {
            TField* text = mark->Linked;
            if (!text || text->Class != kFieldNoteText || doc.Fields.IndexOf(text) < 0) continue;
            const int32_t first = doc.StoryFirstPar(story);
            const int32_t last = doc.StoryLastPar(story);
            if (doc.StoryParCounts[story] == 0) continue;
            TDocPos s;
            TDocPos e;
            if (!FindFieldMarker(doc, text->Handle, kEscFieldStart, first, last, s) || s.Offset != 0 ||
                !FindFieldMarker(doc, text->Handle, kEscFieldEnd, s.Par, last, e))
                continue;
            ranges.emplace_back(s.Par, e.Par);
        }
        DeleteParRanges(doc, story, std::move(ranges));
    }
}

namespace {

// Deletes the header and footer texts whose markers stand in the header
// and footer story, each from the start of its first paragraph; texts of
// consecutive paragraphs go as one range, the last first. A text that ends
// its story stays (as a note text does).
void DeleteHeaderFooterTexts(TDoc& doc, const std::vector<TField*>& blocks) {
    const int32_t story = kStoryHeaderFooter;
    if (doc.StoryParCounts[story] == 0) return;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    const int32_t first = doc.StoryFirstPar(story);
    const int32_t last = doc.StoryLastPar(story);
    for (const TField* block : blocks) {
        TDocPos s;
        TDocPos e;
        if (!FindFieldMarker(doc, block->Handle, kEscFieldStart, first, last, s) || s.Offset != 0 ||
            !FindFieldMarker(doc, block->Handle, kEscFieldEnd, s.Par, last, e) || e.Par >= last)
            continue;
        ranges.emplace_back(s.Par, e.Par);
    }
    DeleteParRanges(doc, story, std::move(ranges));
}

// Sections whose breaks a deletion in the main text takes out. A break
// ends the section that holds it, so the text in front of it joins the
// section behind: that one takes over each header and footer the first
// section of the range has and it lacks; when the deletion reaches the end
// of the main text it also takes the first section's columns and page
// setup (the text that stays is that section's). The header and footer
// texts of the sections that left go with them.
class TSectionMerge {
public:
    void Before(TDoc& doc, const TDocPos& start, const TDocPos& end) {
        TSection* first = doc.SectionOfPar(start.Par);
        TSection* last = doc.SectionOfPar(end.Par);
        if (!first || !last || first == last) return;
        First = first;
        Last = last;
        FirstFormat = first->Format;
        FirstPage = first->PageParams;
        ReachesEnd = end.Par >= doc.StoryLastPar(kStoryMain);
        for (int32_t i = 0; i < doc.Sections.Count; ++i) Old.push_back(doc.Sections.Item(i));
        THandle firstRefs[kHeaderFooterSlots];
        THandle lastRefs[kHeaderFooterSlots];
        bool moved = false;
        for (int32_t k = 0; k < kHeaderFooterSlots; ++k) {
            firstRefs[k] = first->HeaderFooter[k] ? first->HeaderFooter[k]->Handle : kNoHandle;
            lastRefs[k] = last->HeaderFooter[k] ? last->HeaderFooter[k]->Handle : kNoHandle;
            if (firstRefs[k] != kNoHandle && lastRefs[k] == kNoHandle) {
                lastRefs[k] = firstRefs[k];
                firstRefs[k] = kNoHandle;
                moved = true;
            }
        }
        if (!moved) return;
        TSubOperation::Do(std::make_unique<TChangeSectHeadersOperation>(doc, *last, lastRefs));
        TSubOperation::Do(std::make_unique<TChangeSectHeadersOperation>(doc, *first, firstRefs));
    }

    void After(TDoc& doc) {
        if (!First) return;
        doc.RebuildSectionIndex();
        if (ReachesEnd && doc.Sections.IndexOf(Last) >= 0) {
            if (std::memcmp(&FirstFormat, &Last->Format, sizeof FirstFormat) != 0) {
                auto format = std::make_unique<TFormatSectOperation>(doc);
                format->Sections.push_back(Last->Handle);
                format->Formats.push_back(FirstFormat);
                TSubOperation::Do(std::move(format));
            }
            if (std::memcmp(&FirstPage, &Last->PageParams, sizeof FirstPage) != 0) {
                auto page = std::make_unique<TChangePageParamsOperation>(doc);
                page->Add(*Last, FirstPage);
                TSubOperation::Do(std::move(page));
            }
        }
        if (doc.Sections.Count == int32_t(Old.size())) return;
        // The texts of the sections that left, unless a section that stays
        // shows them.
        std::vector<TField*> gone;
        for (const TSection* s : Old) {
            if (doc.Sections.IndexOf(s) >= 0) continue;
            for (TField* block : s->HeaderFooter) {
                if (!block || doc.Fields.IndexOf(block) < 0 || std::find(gone.begin(), gone.end(), block) != gone.end())
                    continue;
                bool shown = false;
                for (int32_t i = 0; i < doc.Sections.Count && !shown; ++i)
                    for (const TField* f : doc.Sections.Item(i)->HeaderFooter) shown = shown || f == block;
                if (!shown) gone.push_back(block);
            }
        }
        if (!gone.empty()) DeleteHeaderFooterTexts(doc, gone);
    }

private:
    TSection* First = nullptr;
    TSection* Last = nullptr;
    TSectionFormat FirstFormat;
    TPageParams FirstPage{};
    bool ReachesEnd = false;
    std::vector<const TSection*> Old;
};

// The tables a deletion changed the rows of, by a paragraph in or next to
// them, repaired once every range is gone.
class TTableRepairs {
public:
    // Before deleting start..end: remembers the paragraph at the start, and
    // the one before it, when the range takes more than the inside of one
    // cell and meets a table or stands between two paragraphs that do.
    void Note(const TDoc& doc, const TDocPos& start, const TDocPos& end) {
        if (end.Par <= start.Par) return;
        if (IsTablePar(doc, start.Par) && IsTablePar(doc, end.Par) && SameCell(doc, start.Par, end.Par)) return;
        const int32_t storyFirst = doc.StoryFirstPar(doc.StoryOfPar(start.Par));
        bool meets = false;
        for (int32_t i = std::max(start.Par - 1, storyFirst); i <= end.Par && !meets; ++i) meets = IsTablePar(doc, i);
        if (!meets) return;
        Pars.push_back(start.Par);
        if (start.Par > storyFirst) Pars.push_back(start.Par - 1);
    }
    // A deletion in front of the remembered paragraphs moved them.
    void Shift(const TDocPos& start, const TDocPos& end) {
        const int32_t removed = end.Par - start.Par;
        for (int32_t& p : Pars)
            if (p > start.Par) p = std::max(start.Par, p - removed);
    }
    // Normalises each remembered table once, the last first (a table that
    // loses rows moves only the paragraphs behind it).
    void Run(TDoc& doc) {
        std::sort(Pars.begin(), Pars.end(), std::greater<>());
        int32_t doneFirst = -1;
        for (const int32_t p : Pars) {
            if (p < 0 || p >= doc.Pars.Count || !IsTablePar(doc, p)) continue;
            const int32_t first = TableFirstPar(doc, p);
            if (first == doneFirst) continue;
            doneFirst = first;
            doc.NormalizeTable(p);
        }
        Pars.clear();
    }

private:
    std::vector<int32_t> Pars;
};

// Under the delete command, a range that covers exactly whole cells of one
// table (from a cell's start to a cell's end, its end-of-cell mark
// included) empties those cells instead: cells receives the content of
// each, without its end-of-cell mark, in document order. False for any
// other range.
bool WholeCellContents(const TDoc& doc, TDocPos start, TDocPos end, std::vector<TDocRange>& cells) {
    cells.clear();
    if (!doc.State(kStateDeleteCommand) || doc.Pars.Count == 0) return false;
    if (end.Par == doc.Pars.Count && end.Offset == 0) MakeDocPos(end.Par - 1, doc.Par(end.Par - 1)->Length, end);
    if (start.Par < 0 || start.Par >= doc.Pars.Count || end.Par < 0 || end.Par >= doc.Pars.Count) return false;
    // The start of a paragraph stands for the end of the one before it.
    if (end.Offset == 0 && end.Par > start.Par) MakeDocPos(end.Par - 1, doc.Par(end.Par - 1)->Length, end);
    if (start.Offset != 0 || !IsTablePar(doc, start.Par) || IsRowEndPar(doc, start.Par) ||
        CellFirstPar(doc, start.Par) != start.Par)
        return false;
    const TPar& last = *doc.Par(end.Par);
    if (!IsTablePar(doc, end.Par) || last.LastChar() != kPlainCellEnd || end.Offset < last.Length) return false;
    if (!SameTable(doc, start.Par, end.Par)) return false;
    for (int32_t p = start.Par; p <= end.Par;) {
        if (IsRowEndPar(doc, p)) {
            ++p;
            continue;
        }
        TDocRange cell;
        GetCellRange(doc, p, cell);
        --cell.End.Offset;
        if (PosBefore(cell.Start, cell.End)) cells.push_back(cell);
        p = cell.End.Par + 1;
    }
    return true;
}

bool DeleteCore(TDoc& doc, const TDeletePlan& plan, int32_t flags, TTableRepairs& repairs) {
    const TDocPos& start = plan.Start;
    const TDocPos& end = plan.End;
    const int32_t story = doc.StoryOfPar(start.Par);
    repairs.Note(doc, start, end);

    // Joining from inside a paragraph, or Backspace at the start of a list
    // paragraph: the joined paragraph keeps the format of the first one.
    const bool backspaceIntoList =
            (flags & kDeleteBackspace) && end.Offset == 0 && end.Par > start.Par && doc.Par(end.Par)->Format.List != 0;
    if (!(flags & kDeleteKeepLastFormat) && (start.Offset > 0 || backspaceIntoList) && end.Par > start.Par) {
        auto format = std::make_unique<TFormatParsOperation>(doc);
        if (format->AddPar(end.Par, doc.Par(start.Par)->Format)) TSubOperation::Do(std::move(format));
    }
    // Shapes anchored in paragraphs deleted whole leave the z-order.
    const bool wholePars = start.Offset == 0 && end.Offset == 0 && end.Par > start.Par;
    if (start.Offset == 0 && end.Par > start.Par && !(flags & kDeleteKeepObjects))
        RemoveAnchoredShapes(doc, start.Par, end.Par - 1);

    auto step = std::make_unique<TInsDelOperation>(doc);
    step->Mode = 1;
    step->StartPar = start.Par;
    step->StartOffset = start.Offset;
    step->EndPar = end.Par;
    step->EndOffset = end.Offset;
    step->ParBreaks = end.Par - start.Par;
    step->RecordEditPos = RecordsEditPositions(doc);
    step->RelinkObjects = (flags & kDeleteKeepObjects) ? 0 : 1;
    step->Story = uint8_t(story);
    // The note marks go before the crossing fields are taken out: a mark
    // at the range's edge leaves as a whole field, not with the text.
    std::vector<TField*> noteMarks;
    if (!((flags & kDeleteKeepNotes) && story == kStoryMain)) noteMarks = NoteMarksWhollyIn(doc, start, end);
    TAddressLinks addressLinks(doc, start, end);
    TSectionMerge sections;
    if (story == kStoryMain && !(flags & kDeleteNoSectionMerge) && end.Par > start.Par)
        sections.Before(doc, start, end);
    TCrossingFields crossing(doc, start, end, false, !doc.State(kStateReplacing));
    TSubOperation::Do(std::move(step));
    crossing.PutBack(start, start);
    sections.After(doc);

    doc.Caret = TDocPos{start.Par, start.Offset, 0, 0};
    if ((flags & kDeleteSmartSpaces) && !wholePars) AdjustSmartSpaces(doc, start);
    if (!noteMarks.empty() && !doc.State(kStateReplacing)) DeleteNoteTexts(doc, noteMarks);
    addressLinks.Update();
    // A replacement validates once its crossing fields are back.
    if (!(flags & kDeleteKeepObjects) && !doc.State(kStateReplacing)) doc.ValidateDropCaps(doc.Caret.Par);
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = doc.Caret;
    post.Caret.Line = 0;
    if (post.Selection) post.Selection->Clear();
    return true;
}

}  // namespace

namespace {

// Checks a range, or under the delete command each cell content of a range
// of whole cells, and appends its plans.
void PlanRange(const TDoc& doc, const TDocPos& start, int32_t flags, const TDocPos& end,
               std::vector<TDeletePlan>& plans, std::vector<int32_t>& planFlags) {
    const int32_t cellFlags = flags & ~(kDeleteSmartSpaces | kDeleteSmartPerRange);
    std::vector<TDocRange> cells;
    if (WholeCellContents(doc, start, end, cells)) {
        for (const TDocRange& cell : cells) {
            plans.push_back(PlanDelete(doc, cell.Start, cellFlags, cell.End));
            planFlags.push_back(cellFlags);
        }
        return;
    }
    const TDeletePlan whole = AdjustRange(doc, start, flags, end);
    std::vector<TPiece> pieces;
    if (whole.Empty || !SplitAtTableRows(doc, whole.Start, whole.End, pieces)) {
        plans.push_back(PlanDelete(doc, start, flags, end));
        planFlags.push_back(flags);
        return;
    }
    for (const TPiece& piece : pieces) {
        const int32_t f = piece.Main ? flags : cellFlags;
        plans.push_back(PlanDelete(doc, piece.Range.Start, f | kDeleteNoParMark, piece.Range.End));
        planFlags.push_back(f);
    }
}

// Deletes the planned ranges from the last to the first, then repairs the
// tables whose rows they changed. The delete command's flag is off
// meanwhile: the cells of a whole-cell range are emptied one by one.
bool RunPlans(TDoc& doc, const std::vector<TDeletePlan>& plans, const std::vector<int32_t>& planFlags) {
    TTableRepairs repairs;
    bool deleted = false;
    {
        TStateFlag cellByCell(doc, kStateDeleteCommand, false);
        TStateFlag noNormalize(doc, kStateNoTableNormalize);
        for (size_t k = plans.size(); k-- > 0;) {
            TDeletePlan plan = plans[k];
            if (plan.Empty) continue;
            // A range reaching behind the caret that an earlier deletion
            // left is pulled back to it.
            if (deleted) {
                if (PosAfter(plan.End, doc.Caret)) plan.End = TDocPos{doc.Caret.Par, doc.Caret.Offset, 0, 0};
                if (!PosBefore(plan.Start, plan.End)) continue;
            }
            repairs.Shift(plan.Start, plan.End);
            deleted = DeleteCore(doc, plan, planFlags[k], repairs) || deleted;
        }
    }
    repairs.Run(doc);
    return deleted;
}

}  // namespace

bool DeleteRange(TDoc& doc, const TDocPos& start, int32_t flags, const TDocPos& end) {
    std::vector<TDeletePlan> plans;
    std::vector<int32_t> planFlags;
    PlanRange(doc, start, flags, end, plans, planFlags);
    return RunPlans(doc, plans, planFlags);
}

bool DeleteRanges(TDoc& doc, const TCompoundFragment& fragment, int32_t flags) {
    TPooledFragment ranges(CloneFragment(fragment));
    doc.NormalizeSelection(*ranges);
    // Every range is checked before the first one goes.
    std::vector<TDeletePlan> plans;
    std::vector<int32_t> planFlags;
    for (const TDocRange& r : ranges->Ranges()) {
        if (IsCollapsedRange(r)) continue;
        int32_t f = flags;
        if (flags & kDeleteSmartPerRange) {
            f &= ~kDeleteSmartSpaces;
            if (IsWholeWordRange(doc, r)) f |= kDeleteSmartSpaces;
        }
        PlanRange(doc, r.Start, f, r.End, plans, planFlags);
    }
    return RunPlans(doc, plans, planFlags);
}

// ---- smart spaces ----

namespace {

bool InList(const std::u16string& list, char16_t ch) { return list.find(ch) != std::u16string::npos; }

bool IsTimeSeparatorAt(const char16_t* text, int32_t length, int32_t i) {
    // A digit, the time separator and a digit, as in 12:30.
    static const char16_t separator = [] {
        char16_t buffer[8] = {};
        return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, reinterpret_cast<LPWSTR>(buffer), 8) > 0 && buffer[0]
                       ? buffer[0]
                       : u':';
    }();
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    return i > 0 && i + 1 < length && text[i] == separator && digit(text[i - 1]) && digit(text[i + 1]);
}

// The character at i of the paragraph's plain text as the smart-space rule
// reads it: straight and single typographic quotes as the double
// typographic quote they stand for.
char16_t SmartChar(const char16_t* text, int32_t i, const TAutocorrectLangOptions& rules,
                   const std::u16string& spaceBefore) {
    char16_t c = text[i];
    if (c == u'"' || c == u'\'') {
        const char16_t prev = i > 0 ? text[i - 1] : 0;
        const bool opening = i == 0 || SpaceSet().Contains(prev) ||
                             (InList(spaceBefore, prev) && prev != u'"' && prev != u'\'' && prev != 0x2018 &&
                              !rules.IsOpeningQuote(prev));
        return opening ? char16_t(0x201C) : char16_t(0x201D);
    }
    if (c == 0x2018) return 0x201C;
    if (c == 0x2019) return 0x201D;
    return c;
}

uint8_t SmartClass(char16_t c, bool before, const std::u16string& spaceBefore, const std::u16string& spaceAfter) {
    if (SpaceSet().Contains(c)) return 0;
    const bool inBefore = InList(spaceBefore, c);
    const bool inAfter = InList(spaceAfter, c);
    if (before) {
        if (inBefore) return 1;
        if (inAfter) return 2;
    } else {
        if (inAfter) return 2;
        if (inBefore) return 1;
    }
    if (IsWordDelimiter(c) == 0 || SeparatorSet().Contains(c)) return 4;
    return 3;
}

bool AsksForSpace(uint8_t before, uint8_t after) { return (before == 2 || before == 4) && (after == 1 || after == 4); }

// A field marker stands at the position of the paragraph.
bool MarkerAt(const TDoc& doc, int32_t par, int32_t offset) {
    const TMemory& t = *doc.Par(par)->Text;
    for (int32_t at = PosBoundary(t, offset); at < t.Size;) {
        const int32_t n = ItemSizeAt(t, at);
        if (n != kEscapeSize) return false;
        const uint8_t code = EscapeCode(t.Data + at);
        if (IsFieldMarkerCode(code)) return true;
        if (IsPositionCode(code)) return false;
        at += n;
    }
    return false;
}

}  // namespace

TSmartSpaceClasses ClassifySmartSpace(TDoc& doc, int32_t parIndex, int32_t offset,
                                      const TAutocorrectLangOptions* rules) {
    CheckPar(doc, parIndex);
    TPar& par = *doc.Par(parIndex);
    if (offset < 0 || offset >= par.Length) throw EEditRefused("A position lies outside the document");
    if (!rules) {
        TCharFormat f;
        par.RawCharFormatAt(offset, f);
        rules = &AutocorrectLangOptions(uint32_t(f[kCharLanguage]));
    }
    std::u16string spaceBefore = rules->SpaceBefore;
    std::u16string spaceAfter = rules->SpaceAfter;
    if (rules->QuotationMode == 2) {
        for (std::u16string* list : {&spaceBefore, &spaceAfter}) {
            std::erase(*list, char16_t(0x201C));
            if (InList(*list, 0x201D)) list->push_back(0x201C);
        }
    } else if (rules->QuotationMode == 3) {
        for (std::u16string* list : {&spaceBefore, &spaceAfter})
            for (char16_t& c : *list)
                if (c == 0x00AB)
                    c = 0x00BB;
                else if (c == 0x00BB)
                    c = 0x00AB;
    }
    const TPlainText plain(par);
    const char16_t* text = plain.Text;
    const int32_t length = par.Length;
    TSmartSpaceClasses out;
    if (offset == 0)
        out.Before = 1;
    else if (IsTimeSeparatorAt(text, length, offset - 1))
        out.Before = 1;
    else
        out.Before = SmartClass(SmartChar(text, offset - 1, *rules, spaceBefore), true, spaceBefore, spaceAfter);
    const bool atEnd = offset >= length - 1;
    char16_t after = 0;
    if (atEnd) {
        out.After = 2;
    } else if (IsTimeSeparatorAt(text, length, offset)) {
        out.After = 2;
    } else {
        after = SmartChar(text, offset, *rules, spaceBefore);
        out.After = SmartClass(after, false, spaceBefore, spaceAfter);
    }
    out.AfterWantsSpaceBefore = !atEnd && InList(spaceBefore, after) ? 1 : 0;
    out.AtEndOrBeforeSpaceAfter = atEnd || InList(spaceAfter, after) ? 1 : 0;
    out.Neither = !out.AfterWantsSpaceBefore && !out.AtEndOrBeforeSpaceAfter ? 1 : 0;
    return out;
}

TSmartSpaceResult AdjustSmartSpaces(TDoc& doc, const TDocPos& pos) {
    TStateFlag adjusting(doc, kStateAdjustingSmartSpaces);
    TSmartSpaceResult result;
    doc.CurrentPostActions().Caret = pos;
    const TSmartSpaceClasses at = ClassifySmartSpace(doc, pos.Par, pos.Offset);
    if (AsksForSpace(at.Before, at.After) && !MarkerAt(doc, pos.Par, pos.Offset)) {
        static const char16_t space = u' ';
        InsertText(doc, std::span(reinterpret_cast<const uint8_t*>(&space), 2), pos, 0);
        result.Inserted = true;
        return result;
    }
    TPar& par = *doc.Par(pos.Par);
    int32_t before = 0;
    int32_t after = 0;
    bool sentenceEndBefore = false;
    bool sentenceEndAtSpan = false;
    {
        const TPlainText plain(par);
        const char16_t* text = plain.Text;
        while (pos.Offset - before > 0 && SpaceSet().Contains(text[pos.Offset - before - 1])) ++before;
        while (pos.Offset + after < par.Length - 1 && SpaceSet().Contains(text[pos.Offset + after])) ++after;
        auto sentenceEnd = [&](int32_t i) {
            return i > 0 && (text[i - 1] == u'.' || text[i - 1] == u'!' || text[i - 1] == u'?');
        };
        sentenceEndBefore = sentenceEnd(pos.Offset);
        sentenceEndAtSpan = sentenceEnd(pos.Offset - before);
    }
    if (before + after == 0) return result;
    const TSmartSpaceClasses outer = ClassifySmartSpace(doc, pos.Par, pos.Offset - before);
    const TSmartSpaceClasses outerAfter = ClassifySmartSpace(doc, pos.Par, pos.Offset + after);
    TCharFormat f;
    par.RawCharFormatAt(pos.Offset, f);
    const bool keepTwo = (AutocorrectLangOptions(uint32_t(f[kCharLanguage])).Flags2 &
                          TAutocorrectLangOptions::kKeepTwoSpacesAfterSentence) != 0;
    if (AsksForSpace(outer.Before, outerAfter.After)) {
        // One space remains.
        if (before == 0)
            after = after == 2 && sentenceEndBefore && keepTwo ? 0 : std::max(after - 1, 0);
        else
            before = before == 2 && sentenceEndAtSpan && keepTwo ? 0 : before - 1;
    }
    if (before + after == 0 || MarkerAt(doc, pos.Par, pos.Offset - before) ||
        MarkerAt(doc, pos.Par, pos.Offset + after))
        return result;
    DeleteRange(doc, TDocPos{pos.Par, pos.Offset - before, 0, 0}, 0, TDocPos{pos.Par, pos.Offset + after, 0, 0});
    result.DeletedBefore = before;
    result.DeletedAfter = after;
    return result;
}

TDocPos InsertText(TDoc& doc, std::span<const uint8_t> text, const TDocPos& pos, uint8_t flags, uint8_t options) {
    CheckPar(doc, pos.Par);
    if (pos.Offset < 0 || pos.Offset >= doc.Par(pos.Par)->Length)
        throw EEditRefused("A position lies outside the document");
    const bool inTable = IsTablePar(doc, pos.Par);
    TMemory stream;
    TCharFormat before;
    TCharFormat behind;
    FormatsAtPos(doc, pos, before, behind);
    // An attribute the typing format leaves open (a format merged over a
    // selection of mixed text) is the one of the text at the position:
    // the text never holds an undefined value.
    TCharFormat typing = doc.TypingFormat;
    FillUndefinedCharAttrs(typing, behind);
    AppendFormatChange2(stream, before, behind, typing);
    TRegFont* const typingFont = RegFontOf(THandle(typing[kCharFont]));
    TRegFont* currentFont = typingFont;
    // Sections made by section breaks; the insertion links them into the
    // document.
    std::vector<std::unique_ptr<TSection>> newSections;
    TSection* insertionSection = nullptr;
    int32_t positions = 0;
    int32_t breaks = 0;
    const size_t n = text.size();
    size_t i = 0;
    while (i + 2 <= n) {
        const char16_t u = ReadCodeUnit(text.data() + i);
        i += 2;
        if (u == u'\r' || u == u'\n') {
            // A CR LF or LF CR pair ends one paragraph.
            if (i + 2 <= n) {
                const char16_t next = ReadCodeUnit(text.data() + i);
                if ((next == u'\r' || next == u'\n') && next != u) i += 2;
            }
            AppendCodeEscape(stream, kEscSpecialChar, kCharParEnd);
            AppendStreamBreak(stream, nullptr);
            ++breaks;
            ++positions;
            AppendFormatChange(stream, DefaultCharFormat(), typing);
            continue;
        }
        if (u < 32) {
            uint8_t kind = 0;
            switch (u) {
                case 9: kind = kCharTab; break;
                case 11: kind = kCharLineBreak; break;
                case 12: kind = kCharPageBreak; break;
                case 14: kind = kCharColumnBreak; break;
                default: break;
            }
            if (kind == kCharPageBreak && !inTable && (options & kTextSectionMarkers) && i + 3 <= n &&
                ReadCodeUnit(text.data() + i) == 0) {
                // A section break from the program's own caller: the marker
                // is whole and names a known kind, else it is refused.
                const uint8_t breakKind = text[i + 2];
                if (breakKind > 4) throw EEditRefused("The section break kind is not known");
                if (doc.StoryOfPar(pos.Par) != kStoryMain) throw EEditRefused("Section breaks belong to the main text");
                if (!insertionSection) insertionSection = doc.SectionOfPar(pos.Par);
                auto section = std::make_unique<TSection>(&doc);
                if (insertionSection)
                    section->AssignFormat(*insertionSection);
                else
                    section->SetDefaults();
                section->Format.BreakKind = breakKind;
                AppendCodeEscape(stream, kEscSectionBreak, int32_t(section->Handle));
                AppendStreamBreak(stream, nullptr);
                newSections.push_back(std::move(section));
                ++breaks;
                ++positions;
                AppendFormatChange(stream, DefaultCharFormat(), typing);
                i += 3;
                continue;
            }
            if (kind == 0) continue;  // other control characters are dropped
            if (inTable && (kind == kCharPageBreak || kind == kCharColumnBreak)) kind = kCharLineBreak;
            AppendCodeEscape(stream, kEscSpecialChar, kind);
            ++positions;
            continue;
        }
        switch (u) {
            case 0x00A0: AppendCodeEscape(stream, kEscSpecialChar, kCharNonBreakingSpace); break;
            case 0x2011: AppendCodeEscape(stream, kEscSpecialChar, kCharNonBreakingHyphen); break;
            case 0x00AD: AppendCodeEscape(stream, kEscSpecialChar, kCharOptionalHyphen); break;
            default: {
                const char16_t c = u;
                // A character the font lacks switches to a font that has it;
                // back to the typing font as soon as that one covers a character.
                if (currentFont != typingFont && FontCoversChar(typingFont, c)) {
                    currentFont = typingFont;
                    AppendCodeEscape(stream, kCharFont, int32_t(typingFont->Handle));
                } else if (currentFont && !FontCoversChar(currentFont, c)) {
                    if (TRegFont* other = FontForChar(doc, c, currentFont, true); other && other != currentFont) {
                        currentFont = other;
                        AppendCodeEscape(stream, kCharFont, int32_t(other->Handle));
                    }
                }
                stream.AppendWideString(std::u16string_view(&c, 1));
            }
        }
        ++positions;
    }
    if (positions == 0) {
        doc.CurrentPostActions().Caret = doc.Caret;
        return pos;
    }
    // InsertContent closes the stream with the format behind the position.
    const TDocPos end = InsertContent(doc, stream, pos, uint8_t(flags & ~kInsertFormatAppended),
                                      uint8_t(doc.StoryOfPar(pos.Par)), breaks);
    if (newSections.empty()) return end;
    TSection* first = newSections.front().get();
    for (auto& section : newSections) (void)section.release();  // the document holds them now
    if (insertionSection) HandOverHeadersAndFooters(doc, *insertionSection, *first);
    return end;
}

void HandOverHeadersAndFooters(TDoc& doc, TSection& from, TSection& to) {
    if (doc.Sections.IndexOf(&from) < 0) return;
    THandle refs[kHeaderFooterSlots];
    bool any = false;
    for (int32_t k = 0; k < kHeaderFooterSlots; ++k) {
        refs[k] = from.HeaderFooter[k] ? from.HeaderFooter[k]->Handle : kNoHandle;
        any = any || refs[k] != kNoHandle;
    }
    if (!any) return;
    TSubOperation::Do(std::make_unique<TChangeSectHeadersOperation>(doc, to, refs));
    const THandle none[kHeaderFooterSlots] = {};
    TSubOperation::Do(std::make_unique<TChangeSectHeadersOperation>(doc, from, none));
}

TDocPos TDoc::InsertContent(const TMemory& content, const TDocPos& pos, uint8_t flags, uint8_t story,
                            int32_t parBreaks) {
    return vlx::InsertContent(*this, content, pos, flags, story, parBreaks);
}

bool TDoc::DeleteRange(const TDocPos& start, int32_t flags, const TDocPos& end) {
    return vlx::DeleteRange(*this, start, flags, end);
}

TDocPos TDoc::InsertText(std::span<const uint8_t> text, const TDocPos& pos, uint8_t flags, uint8_t options) {
    return vlx::InsertText(*this, text, pos, flags, options);
}

bool FindFieldMarker(const TDoc& doc, THandle field, uint8_t code, int32_t first, int32_t last, TDocPos& pos) {
    for (int32_t p = std::max(first, 0); p <= std::min(last, doc.Pars.Count - 1); ++p) {
        const int32_t at = EscapePosition(*doc.Par(p), code, int32_t(field));
        if (at >= 0) {
            pos = TDocPos{p, at, 0, 0};
            return true;
        }
    }
    return false;
}

bool HeaderFooterTextPars(const TDoc& doc, const TField& block, int32_t& first, int32_t& last) {
    const int32_t storyFirst = doc.StoryFirstPar(kStoryHeaderFooter);
    const int32_t storyLast = doc.StoryLastPar(kStoryHeaderFooter);
    TDocPos s;
    TDocPos e;
    if (storyLast < storyFirst || !FindFieldMarker(doc, block.Handle, kEscFieldStart, storyFirst, storyLast, s) ||
        !FindFieldMarker(doc, block.Handle, kEscFieldEnd, s.Par, storyLast, e))
        return false;
    first = s.Par;
    last = e.Par;
    return true;
}

}  // namespace vlx
