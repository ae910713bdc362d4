// The stepped and whole-document formatting operations: indents, spacing
// and list levels by steps, tab settings, the Format Brush and shrinking
// the document by a page.

#include "editing/formatting_steps.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/formatting.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/undo_steps.h"
#include "editing/list_commands.h"
#include "editing/style_commands.h"
#include "foundation/handles.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// The automatic paragraph spacing ("Auto"), and the value it counts as when
// spacing grows.
constexpr int32_t kAutoSpacing = -20;
// Both are in the units of SpaceBefore and SpaceAfter. Growing automatic spacing by one step gives
// 280 + 60 = 340.
constexpr int32_t kAutoSpacingValue = 280;
constexpr int32_t kSpacingStep = 60;

// The text width and the page height of the section that holds the
// paragraph's page.
int32_t TextWidthAt(TDoc& doc, int32_t par) {
    const TSection* s = doc.PageSectionOfPar(par);
    // A width of 0 makes the clamp in StepParagraphProperty bring the left indent to 0. Margins
    // that add up to more than the page width end in the same 0.
    if (!s) return 0;
    const TPageParams& pp = s->PageParams;
    return std::max(pp[kPageWidth] - pp[kMarginLeft] - pp[kMarginRight], 0);
}

int32_t PageHeightAt(TDoc& doc, int32_t par) {
    const TSection* s = doc.PageSectionOfPar(par);
    // With a height of 0 the limit in MoreSpacing is 0 too, so the spacing becomes 0.
    return s ? std::max(s->PageParams[kPageHeight], 0) : 0;
}

bool SectionStartsAt(const TDoc& doc, int32_t par) {
    // The break belongs to the paragraph before, so the section starts at par when par - 1 carries
    // it. Both must be in the same story.
    return par > 0 && doc.StoryOfPar(par - 1) == doc.StoryOfPar(par) && doc.Par(par - 1)->SectionBreak() != nullptr;
}

// Lays out again what the edits since the last call changed, to the end.
void Repaginate(TDoc& doc) {
    doc.FinishRelayoutInPlace();
    const int32_t from = doc.CurrentPostActions().FirstPage;
    // kNone means that no page was marked as changed. PaginateToEnd runs in either case, because
    // ShrinkPageCount reads PageCount right after this call.
    if (from != TPostActions::kNone) doc.Paginate(std::max(from, 0), INT32_MAX);
    doc.PaginateToEnd();
}

// The property that groups paragraphs for a mode.
bool SameStepProperty(const TParFormat& a, const TParFormat& b, int32_t mode) {
    // Both indent modes compare both indents, since the new values are worked out from the pair.
    // The list modes, which land in the default, need the same list and the same level.
    switch (mode) {
        case kStepLeftIndent:
        case kStepFirstLineOutdent: return a.FirstIndent == b.FirstIndent && a.LeftIndent == b.LeftIndent;
        case kStepLessSpaceBefore:
        case kStepMoreSpaceBefore: return a.SpaceBefore == b.SpaceBefore;
        case kStepLessSpaceAfter:
        case kStepMoreSpaceAfter: return a.SpaceAfter == b.SpaceAfter;
        default: return a.List == b.List && a.ListLevel == b.ListLevel;
    }
}

// Automatic spacing drops straight to 0 rather than to 280 - 60. Other values stop at 0: 100 gives
// 40, then 0.
int32_t LessSpacing(int32_t v) { return v == kAutoSpacing ? 0 : std::max(v - kSpacingStep, 0); }

int32_t MoreSpacing(int32_t v, int32_t pageHeight) {
    // Negative values other than the automatic one count as 0. The result is capped at four tenths
    // of the page height: on a page 15840 high the cap is 6336, and a value already above it is
    // brought down to it.
    const int32_t from = v == kAutoSpacing ? kAutoSpacingValue : std::max(v, 0);
    return std::min(from + kSpacingStep, pageHeight * 4 / 10);
}

// A multi-level definition of the gallery whose nine levels all show
// bullets (or all numbers); none when the gallery has none.
const TAutoList* GalleryMultiLevel(bool bullets) {
    // The gallery has to be loaded before it is searched. The definition returned still belongs to
    // the gallery, so a caller that wants to change it must clone it.
    LoadListGallery(false);
    for (const std::unique_ptr<TAutoList>& list : ListGallery(2)) {
        bool fits = true;
        for (int32_t n = 0; n < kListLevelCount && fits; ++n)
            fits = bullets ? list->IsBulletLevel(n) : list->IsNumberedLevel(n);
        if (fits) return list.get();
    }
    return nullptr;
}

// Nothing is selected: no range, or only empty ones.
bool NothingSelected(const TCompoundFragment& f) {
    for (const TDocRange& r : f.Ranges())
        if (!IsCollapsedRange(r)) return false;
    return true;
}

}  // namespace

// ---- indents, spacing and list levels by steps ----

void StepParagraphProperty(TDoc& doc, const TCompoundFragment* selection, const TDocRange* range, int32_t step,
                           int32_t mode) {
    // Works in two passes: the ranges are cut into groups of neighbouring paragraphs with equal
    // values, then each group is formatted from the values of its first paragraph. The range check
    // matters because the switches treat every mode they do not name as a list mode.
    if (mode < kStepLeftIndent || mode > kStepDemoteListItem) return;
    // Relies on the two list modes having the highest numbers of the step modes.
    const bool listMode = mode >= kStepPromoteListItem;
    TPooledFragment ranges = FormattingRanges(doc, selection, range);
    struct TGroup {
        int32_t First, Last;
    };
    // All groups are found before the first is formatted, so the comparison sees the values as
    // they were at the call.
    std::vector<TGroup> groups;
    for (const TDocRange& r : ranges->Ranges()) {
        doc.CheckRange(r, false);
        for (int32_t p = r.Start.Par; p <= r.End.Par;) {
            int32_t last = p;
            // Left indents 0, 0, 720 with equal first-line indents give two groups, the first of
            // two paragraphs. Indents and spacing also split where a section starts, because the
            // text width and page height are taken from the group's first paragraph; list levels
            // use neither.
            while (last < r.End.Par && SameStepProperty(doc.Par(p)->Format, doc.Par(last + 1)->Format, mode) &&
                   (listMode || !SectionStartsAt(doc, last + 1)))
                ++last;
            groups.push_back({p, last});
            p = last + 1;
        }
    }
    for (const TGroup& g : groups) {
        // A copy, so that the values read after FormatAutoList below are still those from before
        // the step.
        const TParFormat cur = doc.Par(g.First)->Format;
        TDocRange groupRange;
        MakeDocRange(g.First, 0, g.Last, doc.ParLength(g.Last), groupRange);
        // Attributes left undefined are not changed by FormatParagraphs, so each case sets just
        // what it steps.
        TParFormat f = UndefinedParFormat();
        switch (mode) {
            case kStepLeftIndent:
            case kStepFirstLineOutdent: {
                const int32_t width = TextWidthAt(doc, g.First);
                // The sum is taken in 64 bits so that a large step cannot overflow before the
                // clamp. A left indent of 720 with a step of -1440 ends at 0.
                int32_t left = int32_t(std::clamp<int64_t>(int64_t(cur.LeftIndent) + step, 0, width));
                // In the other mode the first-line indent makes up for the move of the left one:
                // left 720, first 0 and step 360 give left 1080 and first -360, so the first line
                // still starts at 720.
                if (mode == kStepLeftIndent) {
                    // Keeps a hanging first line from starting left of the margin: with a
                    // first-line indent of -360, a left indent stepped down to 0 is raised to 360.
                    if (cur.FirstIndent < 0 && left < -cur.FirstIndent) left = -cur.FirstIndent;
                    f.FirstIndent = cur.FirstIndent;
                } else {
                    // The first line stays where it was.
                    f.FirstIndent = int16_t(std::clamp(cur.LeftIndent + cur.FirstIndent - left, -31680, 31680));
                }
                f.LeftIndent = int16_t(left);
                break;
            }
            case kStepLessSpaceBefore: f.SpaceBefore = int16_t(LessSpacing(cur.SpaceBefore)); break;
            case kStepLessSpaceAfter: f.SpaceAfter = int16_t(LessSpacing(cur.SpaceAfter)); break;
            case kStepMoreSpaceBefore:
                f.SpaceBefore = int16_t(MoreSpacing(cur.SpaceBefore, PageHeightAt(doc, g.First)));
                break;
            case kStepMoreSpaceAfter:
                f.SpaceAfter = int16_t(MoreSpacing(cur.SpaceAfter, PageHeightAt(doc, g.First)));
                break;
            default: {
                // Groups without a list, or whose list handle no longer leads to a list, are
                // passed over; the other groups are still stepped.
                if (cur.List == 0) continue;
                TAutoList* list = HandleTo<TAutoList>(THandle(cur.List));
                if (!list) continue;
                // A single-level list counts as level 0 whatever level the paragraph has stored.
                const int32_t level = list->SingleLevel ? 0 : std::clamp<int32_t>(cur.ListLevel, 0, 8);
                const int32_t next = level + (mode == kStepPromoteListItem ? -1 : 1);
                // Promoting at level 0 or demoting at level 8 leaves the group as it is.
                if (next < 0 || next > 8) continue;
                // A style linked to the list gives way to the style of the
                // next level.
                if (const TStyle* style = doc.StyleAt(cur.Style);
                    style && GetParAttr(style->ParFormat, kParList) == cur.List) {
                    const int32_t other = doc.Styles.IndexOfListStyle(cur.List, next);
                    // The style brings the level with it, so the group is done and the direct
                    // formatting is skipped. Without a style for that level the code goes on below
                    // and formats directly.
                    if (other >= 0) {
                        ApplyStyle(doc, nullptr, &groupRange, nullptr, nullptr, true, other);
                        continue;
                    }
                }
                if (list->SingleLevel && next > 0) {
                    // A single-level list becomes a multi-level one of the
                    // same kind, its levels indented by steps.
                    const TAutoList* model = GalleryMultiLevel(list->IsBulletLevel(0));
                    // Without a fitting gallery definition the group keeps its level.
                    if (!model) continue;
                    std::unique_ptr<TAutoList> copy = CloneAutoList(*model);
                    // The first level is kept from the list itself, so its items at level 0 keep
                    // their label.
                    copy->Levels[0] = list->Levels[0];
                    for (int32_t n = 0; n < kListLevelCount; ++n) {
                        TParFormat& lf = copy->Levels[n].LabelParFormat;
                        // Level 0 keeps the group's left indent and each deeper level adds one
                        // kIndentStep; the clamp keeps the value within 16 bits.
                        lf.LeftIndent = int16_t(std::clamp(cur.LeftIndent + kIndentStep * n, -31680, 31680));
                        lf.FirstIndent = cur.FirstIndent;
                    }
                    // Must come before list->LevelOf(next) is read below, which is to find the new
                    // levels. The copy passes to FormatAutoList.
                    FormatAutoList(doc, *list, std::move(copy));
                }
                // Set before the filling, which supplies just the attributes still undefined, so
                // the label's format cannot replace the level.
                f.ListLevel = int8_t(next);
                FillUndefinedParAttrs(f, list->LevelOf(next).LabelParFormat);
                // The indents of the other paragraphs at that level, when
                // they all agree.
                bool found = false;
                // The search covers the whole document and stops at the first disagreement.
                bool agree = true;
                int16_t first = 0;
                int16_t left = 0;
                for (int32_t p = 0; p < doc.Pars.Count && agree; ++p) {
                    // The group's own indents are about to be replaced, so they have no say.
                    if (p >= g.First && p <= g.Last) continue;
                    const TParFormat& o = doc.Par(p)->Format;
                    if (o.List != cur.List || o.ListLevel != next) continue;
                    if (found && (o.FirstIndent != first || o.LeftIndent != left)) agree = false;
                    first = o.FirstIndent;
                    left = o.LeftIndent;
                    found = true;
                }
                // If two other paragraphs at the level both have left 1080 and first -360, the
                // group takes these. If one has 1080 and another 1440, or there are none, the
                // indents of the label's format stay.
                if (found && agree) {
                    f.FirstIndent = first;
                    f.LeftIndent = left;
                }
                // The paragraphs stay in their list; a list attribute filled in from the label's
                // format must not be written over it.
                ClearParAttr(f, kParList);
                break;
            }
        }
        doc.FormatParagraphs(nullptr, &groupRange, f);
    }
}

// ---- tab settings ----

void FormatTabs(TDoc& doc, int32_t defaultTabStop, int32_t tabSet) {
    // With nothing to change no step is recorded, so undo gets no empty entry.
    if (defaultTabStop == doc.DefaultTabStop && tabSet == TFormatTabsOperation::kNoTabTable) return;
    auto step = std::make_unique<TFormatTabsOperation>(doc);
    step->DefaultTabStop = defaultTabStop;
    step->TabTable = tabSet;
    // The step takes over the fragment and so keeps its targets after this function returns.
    step->Targets.reset(SelectionOrCaretPar(doc));
    TSubOperation::Do(std::move(step));
}

// ---- the Format Brush ----

TFormatBrush& FormatBrush() {
    // One brush serves all documents. It is not freed, so it stays valid while other static
    // objects are destroyed at exit.
    static TFormatBrush* brush = new TFormatBrush;
    return *brush;
}

// Applies what the brush holds in order: a named style, which ends the work, otherwise character
// format, paragraph format and then table rows. The returns after the paragraph format leave out
// just the table part.
void ApplyFormatBrush(TDoc& doc) {
    TPooledFragment target(SelectionOrCaretPar(doc));
    const TBrushParRecord& par = BrushParRecord();
    if (!par.Text.empty()) {
        const int32_t style = doc.Styles.IndexOfDisplayName(par.Text);
        // A style name this document does not have falls through to the direct formats.
        if (style >= 0) {
            ApplyStyle(doc, target.get(), nullptr, nullptr, nullptr, true, style);
            return;
        }
    }
    doc.FormatFont(target.get(), nullptr, BrushCharFormat());
    if (!IsParFormatEmpty(par.Format)) doc.FormatParagraphs(target.get(), nullptr, par.Format);

    const TFormatBrush& brush = FormatBrush();
    if (brush.Rows.empty() || target->Count() == 0) return;
    const int32_t tablePar = target->GetRange(0)->Start.Par;
    // Row and cell formats are applied when both ends of every range lie in the table where the
    // first range starts.
    for (const TDocRange& r : target->Ranges())
        if (!IsTablePar(doc, r.Start.Par) || !IsTablePar(doc, r.End.Par) || !SameTable(doc, tablePar, r.Start.Par) ||
            !SameTable(doc, tablePar, r.End.Par))
            return;
    // These two kinds carry row properties besides those of the cells. With other kinds there is
    // nothing to apply at a row's end mark.
    const bool rowKind = brush.TableKind == 2 || brush.TableKind == 3;
    if (!rowKind && AtRowEnd(doc)) return;

    // The cells touched, whole, row by row in order.
    struct TRowCellsTouched {
        TTableRow* Row;
        std::vector<int32_t> Cells;
    };
    std::vector<TRowCellsTouched> touched;
    for (const TDocRange& r : target->Ranges())
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            if (IsRowEndPar(doc, p)) continue;
            TTableRow* row = TableRowOf(doc, p);
            if (!row) continue;
            // Each row is listed once, in the order it is first met; that order pairs it with the
            // brush's rows below. The cells are likewise listed once, however many of their
            // paragraphs are selected.
            auto it = std::find_if(touched.begin(), touched.end(), [&](const auto& t) { return t.Row == row; });
            if (it == touched.end()) it = touched.insert(touched.end(), TRowCellsTouched{row, {}});
            std::vector<int32_t>& cells = it->Cells;
            const int32_t cell = CellIndexOfPar(doc, p);
            if (cell >= 0 && std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
        }
    if (touched.empty()) return;

    // Owns the new formats while the request holds plain pointers to them, so it must live until
    // FormatRows returns. Growth of the vector moves the owners, not the rows.
    std::vector<std::unique_ptr<TTableRow>> formats;
    TFormatRowsParams request;
    request.TablePar = tablePar;
    request.Pos = target->GetRange(0)->Start;
    for (size_t k = 0; k < touched.size(); ++k) {
        const TTableRow& row = *touched[k].Row;
        // The last brush row repeats: two brush rows over four touched rows are used as 0, 1, 1,
        // 1.
        const TTableRow& model = *brush.Rows[std::min(k, brush.Rows.size() - 1)];
        auto format = std::make_unique<TTableRow>();
        // Starting from the row's own record keeps everything the brush does not set.
        CopyRowRecord(*format, row);
        if (rowKind) {
            format->LeftEdge = model.LeftEdge;
            format->Alignment = model.Alignment;
            format->NoBreak = model.NoBreak;
            format->HeaderRow = model.HeaderRow;
            std::copy(std::begin(model.DefaultMargins), std::end(model.DefaultMargins), format->DefaultMargins);
        }
        const int32_t modelCells = CellCountOf(model);
        std::vector<int32_t> cells = touched[k].Cells;
        // Several ranges can add cells out of order. Once sorted, the cells pair with the model by
        // rank, not by column: touched cells 2 and 4 take model cells 0 and 1, and the model's
        // last cell repeats for the rest.
        std::sort(cells.begin(), cells.end());
        for (size_t j = 0; j < cells.size() && modelCells > 0; ++j) {
            const TTableCell& from = model.Cells[std::min(int32_t(j), modelCells - 1)];
            // A covered cell of a merge in the model gives nothing; the target cell paired with it
            // keeps its format.
            if (from.Merged && !from.MergeFirst) continue;
            TTableCell& to = format->Cells[cells[j]];
            std::copy(std::begin(from.Margins), std::end(from.Margins), to.Margins);
            to.VerticalAlignment = from.VerticalAlignment;
            std::copy(std::begin(from.Borders), std::end(from.Borders), to.Borders);
            to.Shading = from.Shading;
            to.PatternColor = from.PatternColor;
            to.ShadingPercent = from.ShadingPercent;
        }
        // Rows and NewFormats run in parallel: entry k of one belongs to entry k of the other.
        request.Rows.push_back(row.Handle);
        request.NewFormats.push_back(format.get());
        formats.push_back(std::move(format));
    }
    doc.FormatRows(request);
}

// ---- shrinking by a page ----

bool ShrinkPageCount(TDoc& doc) {
    // The page count to beat is exact only once the layout has reached the end.
    doc.PaginateToEnd();
    TStateFlag held(doc, kStateRepaintHeld);
    TOperation* op = doc.CurrentOperation;
    // Steps recorded before this call belong to the caller. If there were three and a trial adds
    // two, takeBack undoes the fifth, then the fourth, and leaves three.
    const int32_t recorded = op ? op->Count : 0;
    auto takeBack = [&] {
        if (!op) return;
        TStateFlag undoing(doc, kStateUndoing);
        for (int32_t i = op->Count - 1; i >= recorded; --i) {
            // Undone from last to first, since each step expects the document as it left it, and
            // deleted only after it was undone.
            op->Step(i)->Undo();
            op->Delete(i);
        }
    };
    const TDocRange main = MainTextRange(doc);
    TPooledFragment text(FragmentFromRange(main));
    const int32_t pages = doc.PageCount();
    // A round can lower the page count only when text at the smallest size
    // would: pages held by breaks, tables or pictures stay however small
    // the text gets. One trial at the smallest size decides it before the
    // rounds start, so that such a document is paginated three times, not
    // once per half point.
    {
        TCharFormat smallest = UndefinedCharFormat();
        smallest[kCharSize] = 2;
        doc.FormatFont(text.get(), nullptr, smallest);
        Repaginate(doc);
        // Read before takeBack, while the layout is still that of the smallest size.
        const bool possible = doc.PageCount() < pages;
        takeBack();
        if (!possible) {
            // The text has its sizes back but the pages are still laid out for the trial. When the
            // rounds go on instead, the first round's Repaginate makes up for this.
            Repaginate(doc);
            return false;
        }
    }
    // Each round lowers every run by a half point; it ends when the page
    // count drops, and at the latest when all text reaches the smallest
    // size or a round changes nothing.
    for (;;) {
        TCharFormat merged;
        // Read before the round's step. With mixed sizes the merged size is undefined, hence not
        // 2, and the rounds go on.
        doc.MergedCharFormat(main, merged);
        const int32_t before = op ? op->Count : 0;
        if (merged[kCharSize] != 2) StepCharAttribute(doc, text.get(), -1, kCharSize);
        // Giving up takes back every round, not just the last one, so a failed call leaves the
        // text as it found it.
        if (merged[kCharSize] == 2 || (op && op->Count == before)) {
            takeBack();
            Repaginate(doc);
            return false;
        }
        Repaginate(doc);
        // On success the steps of all rounds stay in the open operation and are undone together
        // with it.
        if (doc.PageCount() < pages) break;
    }
    doc.StoreSelectionInPostActions();
    return true;
}

// ---- field steps for the field and note commands ----

std::unique_ptr<TInsDelFieldOperation> NewInsDelFieldOperation(TDoc& doc, TField& field, uint8_t present) {
    // Nothing changes until the caller runs the step. State tells whether the field is in the text
    // beforehand: inserting starts from 0.
    auto step = std::make_unique<TInsDelFieldOperation>(doc, field.Handle);
    step->State = present ? 1 : 0;
    return step;
}

// ---- stepping character values ----

void StepCharAttribute(TDoc& doc, const TCompoundFragment* selection, int32_t step, int32_t attr) {
    if (attr != kCharSize && attr != kCharSpacing && attr != kCharVerticalOffset) return;
    TPooledFragment ranges = FormattingRanges(doc, selection, nullptr);
    TCharFormat f = UndefinedCharFormat();
    // With no text selected the format for typing is stepped; where it leaves the attribute
    // undefined, the value at the caret is the starting point.
    if (NothingSelected(*ranges)) {
        int32_t value = doc.CurCharFormat[attr];
        if (value == kUndefined32) value = doc.CharAttrAt(doc.Caret, attr);
        f[attr] = StepCharValue(attr, value, step);
        doc.FormatFont(ranges.get(), nullptr, f);
        return;
    }
    struct TRun {
        TDocRange Range;
        int32_t Value;
    };
    // Runs are collected first and formatted afterwards, because formatting changes the very
    // values in the paragraph text that the scan reads.
    std::vector<TRun> runs;
    for (const TDocRange& r : ranges->Ranges()) {
        if (IsCollapsedRange(r)) continue;
        doc.CheckRange(r, false);
        TCharFormat merged;
        doc.MergedCharFormat(r, merged);
        // One value throughout needs no scan: the range becomes a single run, even across
        // paragraphs.
        if (merged[attr] != kUndefined32) {
            runs.push_back({r, StepCharValue(attr, merged[attr], step)});
            continue;
        }
        // Mixed: each run of one value is stepped on its own.
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            const TPar& par = *doc.Par(p);
            const int32_t from = p == r.Start.Par ? r.Start.Offset : 0;
            const int32_t to = p == r.End.Par ? r.End.Offset : par.Length;
            const TMemory& t = *par.Text;
            // Each paragraph starts from the default value, and its text is read from the
            // beginning even when the range starts later, so that the value in force at the
            // range's start is known.
            int32_t value = DefaultCharFormat()[attr];
            int32_t runStart = from;
            int32_t runValue = value;
            int32_t pos = 0;
            auto flush = [&](int32_t end) {
                // Drops empty runs, such as those of an empty paragraph.
                if (end <= runStart) return;
                const int32_t stepped = StepCharValue(attr, runValue, step);
                // A run that goes on from the end of the paragraph before
                // with the same value joins it: one step instead of two.
                if (runStart == 0 && !runs.empty()) {
                    TDocRange& last = runs.back().Range;
                    // Stepped values are compared, so runs that differed before but step to the
                    // same value join as well.
                    if (runs.back().Value == stepped && last.End.Par == p - 1 &&
                        last.End.Offset == doc.ParLength(p - 1)) {
                        MakeDocPos(p, end, last.End);
                        return;
                    }
                }
                TDocRange run;
                MakeDocRange(p, runStart, p, end, run);
                runs.push_back({run, stepped});
            };
            // A two-byte item is one character. Other items are escapes, which may set the
            // attribute's value and take up a position only when IsPositionCode says so; a changed
            // value therefore counts from the next position on.
            for (int32_t at = 0; at < t.Size && pos < to;) {
                const int32_t size = ItemSizeAt(t, at);
                bool position = size == 2;
                if (!position) {
                    const uint8_t code = EscapeCode(t.Data + at);
                    if (code == attr) value = EscapeValue(t.Data + at);
                    position = IsPositionCode(code);
                }
                if (position) {
                    // The first position in the range sets the run's value without closing a run.
                    if (pos == from) {
                        runValue = value;
                    } else if (pos > from && value != runValue) {
                        // The run ends before the current position. With value 24 at positions 0
                        // to 2 and 20 at 3 and 4, a range from 1 to 5 gives the run 1 to 3 here
                        // and 3 to 5 from the flush after the loop.
                        flush(pos);
                        runStart = pos;
                        runValue = value;
                    }
                    ++pos;
                }
                at += size;
            }
            flush(std::min(pos, to));
        }
    }
    for (const TRun& run : runs) {
        // The same format is reused, as no attribute but this one is ever defined in it.
        f[attr] = run.Value;
        doc.FormatFont(nullptr, &run.Range, f);
    }
}

}  // namespace vlx
