// One region of a page: a band that holds one section's columns. Each
// column first takes the notes still pending from earlier text, then the
// main text from where the pages built so far left it.

#include <algorithm>
#include <memory>

#include "document/collapsed_headings.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/layout/box.h"
#include "document/layout/box_fill.h"
#include "document/layout/line.h"
#include "document/layout/page_builder.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"

namespace vlx {

namespace {

// Room between columns and page edges in draft views.
constexpr int32_t kDraftInset = 360;

int32_t NoteStart(const TNoteSettings& settings) { return settings.Start > 0 ? settings.Start : 1; }

// The last main-text line of the box's tree, searched from the last child.
const TLine* LastMainLine(const TBox& column) {
    for (int32_t i = column.ChildCount() - 1; i >= 0; --i) {
        const TBox& child = *column.Child(i);
        if (!(child.Flags & kBoxStory) || child.Story != kStoryMain) continue;
        if (const TLine* line = child.LastLine()) return line;
    }
    return nullptr;
}

bool EndsItsPar(const TLine& line) { return line.Par && line.First + line.Count >= line.Par->Length; }

// The endnotes go to the end of the document rather than of each section.
bool EndnotesAtDocEnd(const TDoc& doc) {
    const TSection* first = doc.FirstSection();
    return !first || first->EndnoteSettings.Position == 3;
}

std::unique_ptr<TCompoundFragment>& PendingOf(TPage& page, uint8_t story) {
    return story == kStoryFootnotes ? page.PendingFootnotes : page.PendingEndnotes;
}

void AddPending(std::unique_ptr<TCompoundFragment>& pending, const TDocRange& range) {
    if (!HasPendingNotes(pending.get())) pending.reset();
    if (!pending) {
        pending = std::make_unique<TCompoundFragment>();
        *pending->GetRange(0) = range;
    } else {
        pending->Add(range);
    }
}

}  // namespace

// ---- the previous text ----

TPreviousEnd FindPreviousEnd(TDoc& doc) {
    TPreviousEnd found;
    for (int32_t n = doc.PageCount() - 1; n >= 0 && !found.Line; --n) {
        TPage* page = doc.PageAt(n);
        for (int32_t r = page->ChildCount() - 1; r >= 0 && !found.Line; --r) {
            TBox& region = *page->Child(r);
            if (!(region.Flags & kBoxRegion)) continue;
            for (int32_t c = region.ChildCount() - 1; c >= 0 && !found.Line; --c) {
                found.Line = LastMainLine(*region.Child(c));
                if (found.Line) found.Page = page;
            }
        }
    }
    if (!found.Line || !found.Line->Par) {
        found = {};
        return found;
    }
    found.Story = static_cast<TBox*>(found.Line->Box);
    while (found.Story && !(found.Story->Flags & kBoxStory && found.Story->Story == kStoryMain && found.Story->Parent &&
                            (found.Story->Parent->Flags & kBoxColumn)))
        found.Story = found.Story->Parent;
    found.Par = found.Line->Par->Index();
    found.EndsPar = EndsItsPar(*found.Line);
    if (found.EndsPar && found.Par + 1 < doc.Pars.Count) {
        int32_t first = -1;
        int32_t last = -1;
        FindCollapsedBlock(doc, found.Par + 1, first, last);
        if (first >= 0 && last > found.Par) found.Par = last;
    }
    return found;
}

TSection* PreviousBreakSection(TDoc& doc, const TPreviousEnd& previous) {
    if (!previous.Line || !previous.EndsPar || previous.Par < 0 || previous.Par >= doc.Pars.Count) return nullptr;
    return doc.Par(previous.Par)->SectionBreak();
}

TSection* NextPageSection(TDoc& doc, const TPreviousEnd& previous, bool notesPending) {
    const int32_t last = std::max(0, doc.StoryLastPar(kStoryMain));
    if (!previous.Line) return doc.PageSectionOfPar(0);
    int32_t p = std::min(previous.Par, last);
    if (!notesPending && PreviousBreakSection(doc, previous)) p = std::min(p + 1, last);
    return doc.PageSectionOfPar(p);
}

bool TableRowsPlaced(const TDoc& doc, int32_t i) {
    if (i < 0 || i >= doc.Pars.Count || !IsTablePar(doc, i)) return true;
    const int32_t first = TableFirstPar(doc, i);
    const int32_t last = std::min(TableLastPar(doc, i), doc.Pars.Count - 1);
    // From the last paragraph back: while the table is being laid out its
    // later rows are the ones not placed yet, so that the answer comes at
    // once rather than after the rows already placed.
    for (int32_t k = last; k >= std::max(first, 0); --k) {
        const TPar& par = *doc.Par(k);
        if (doc.IsParHidden(k)) continue;
        if (!(par.Flags & kParLaidOut) || par.LineCount() == 0 || !par.LineAt(par.LineCount() - 1)->Box) return false;
    }
    return true;
}

// ---- the builder ----

TPageBuilder::TPageBuilder(TDoc& doc, TPage& page)
    : Doc(doc),
      Page(page),
      Print(doc.ViewMode == kViewPrintLayout),
      MainLast(std::max(0, doc.StoryLastPar(kStoryMain))) {}

bool TPageBuilder::NotesPending() const { return Page.NotesPending(); }

bool TPageBuilder::MainTextStart(const TPreviousEnd& previous, TDocPos& start) const {
    start = {};
    if (!previous.Line) {
        MakeParStartPos(Doc.StoryFirstPar(kStoryMain), start);
        return Doc.StoryParCounts[kStoryMain] > 0;
    }
    const int32_t p = previous.Par;
    // A table goes on from its first paragraph (its layout skips the rows
    // already placed) until all its rows are placed, also when the text
    // ends with it and its last row end is placed while a cell goes on.
    if (IsTablePar(Doc, p)) {
        if (!TableRowsPlaced(Doc, p)) {
            MakeParStartPos(TableFirstPar(Doc, p), start);
            return true;
        }
        const int32_t after = TableLastPar(Doc, p) + 1;
        if (after > MainLast) return false;
        MakeParStartPos(after, start);
        return true;
    }
    if (previous.EndsPar) {
        if (p >= MainLast) return false;
        MakeParStartPos(p + 1, start);
    } else {
        MakeDocPos(p, previous.Line->First + previous.Line->Count, start);
    }
    return start.Par <= MainLast;
}

void TPageBuilder::SetRegionSection(const TPreviousEnd& previous, TSection* breakSection) {
    Doc.RebuildSectionIndex();
    if (!previous.Line) {
        Section = Doc.SectionOfPar(0);
        Page.NextFootnote = NoteStart(Section->FootnoteSettings);
        Page.NextEndnote = NoteStart(Section->EndnoteSettings);
    } else {
        const bool nextSection = breakSection && !NotesPending();
        Section = Doc.SectionOfPar(nextSection ? std::min(previous.Par + 1, MainLast) : previous.Par);
        const bool newPage = previous.Page != &Page;
        if (newPage && previous.Page) {
            Page.NextFootnote = previous.Page->NextFootnote;
            Page.NextEndnote = previous.Page->NextEndnote;
        }
        if (Print) {
            const TNoteSettings& foot = Section->FootnoteSettings;
            if ((foot.Restart == 1 && nextSection) || (foot.Restart == 2 && newPage))
                Page.NextFootnote = NoteStart(foot);
            const TNoteSettings& end = Section->EndnoteSettings;
            if (end.Restart == 1 && nextSection) Page.NextEndnote = NoteStart(end);
        }
    }

    // The geometry of the region's columns: the page's own size and side
    // margins with the section's column layout.
    const TSection& pageSection = Page.Section ? *Page.Section : *Section;
    Params = pageSection.PageParams;
    ClampPageParams(Params);
    Doc.PageMargins(pageSection, Page.Index, MarginLeft, MarginRight);
    Params[kTextWidth] = std::max(0, Params[kPageWidth] - MarginLeft - MarginRight);
    Columns = Print ? std::clamp(Section->Format.ColumnCount, 1, kMaxColumns) : 1;
    Bounds.assign(size_t(Columns), TColumnBounds{});
    if (Columns > 1) {
        TSectionFormat format = Section->Format;
        format.ColumnCount = Columns;
        try {
            for (int32_t i = 0; i < Columns; ++i) GetColumnBounds(format, Params, i, Bounds[size_t(i)]);
        } catch (const ESectionError&) {
            // A column table that cannot be laid out: the text goes in one column.
            Columns = 1;
            Bounds.assign(1, TColumnBounds{});
        }
    }
}

TBox* TPageBuilder::NewRegion(int32_t limit) {
    int32_t top = Page.Insets.Top;
    bool found = false;
    for (int32_t i = Page.ChildCount() - 1; i >= 0 && !found; --i)
        if (Page.Child(i)->Flags & kBoxRegion) {
            top = Page.Child(i)->Bounds.Bottom;
            found = true;
        }
    if (!found && Page.HeaderBox) top = Page.HeaderBox->Bounds.Bottom;
    TBox* region = TBox::Acquire(Page, kKindBox);
    region->Flags = kBoxRegion;
    region->Bounds = {0, top, Page.Width(), top};
    region->RuleHeight = 0;
    Limit = limit;
    const int32_t n = Page.ChildCount();
    if (Page.FooterBox && n > 0 && Page.Child(n - 1) == Page.FooterBox)
        Page.InsertChild(n - 1, region);
    else
        Page.AddChild(region);
    return region;
}

TBox* TPageBuilder::NewColumn(TBox& region, int32_t column) {
    const int32_t width = Page.Width();
    TBox* box = TBox::Acquire(region, kKindBox);
    box->Flags = kBoxColumn;
    // The height limit holds for each column: a column that grows asks
    // its region only for what the region lacks.
    box->MaxHeight = Limit;
    if (Columns == 1) {
        box->Column = kNoStory;
        box->Bounds = {0, 0, width, 0};
        if (Print)
            box->Insets = {std::clamp(MarginLeft, 0, width), 0, std::clamp(MarginRight, 0, width), 0};
        else
            box->Insets = {kDraftInset, 0, kDraftInset, 0};
    } else {
        // Each column reaches half way into the gaps beside it, the outer
        // ones to the page edges; its text lies inside the insets.
        const auto textLeftOf = [&](int32_t i) { return MarginLeft + Bounds[size_t(i)].X; };
        const TColumnBounds& b = Bounds[size_t(column)];
        const int32_t textLeft = textLeftOf(column);
        const int32_t textRight = textLeft + std::max(b.Width, 0);
        int32_t left = 0;
        if (column > 0) {
            const TColumnBounds& before = Bounds[size_t(column - 1)];
            left = textLeftOf(column - 1) + std::max(before.Width, 0) + std::max(before.GapAfter, 0) / 2;
        }
        int32_t right = column == Columns - 1 ? width : textRight + std::max(b.GapAfter, 0) / 2;
        left = std::clamp(left, 0, width);
        right = std::clamp(right, left, width);
        box->Column = uint8_t(column);
        box->Bounds = {left, 0, right, 0};
        const int32_t insetLeft = std::clamp(textLeft - left, 0, right - left);
        const int32_t insetRight = std::clamp(right - textRight, 0, right - left - insetLeft);
        box->Insets = {insetLeft, 0, insetRight, 0};
    }
    region.AddChild(box);
    return box;
}

// ---- notes ----

uint8_t TPageBuilder::LayOutNotes(TBox& column, uint8_t story) {
    std::unique_ptr<TCompoundFragment>& pending = PendingOf(Page, story);
    if (!HasPendingNotes(pending.get())) return kLayoutAll;
    Page.PushSnapshot();
    TBox* notes = column.StoryBox(story);
    uint8_t result = kLayoutAll;
    if (notes->IsEmpty() && notes->Insets.Top == 0) {
        // Room for the separator above the notes; in draft views only the
        // story's first note has one.
        const TDocRange& first = *pending->GetRange(0);
        const bool separator = Print || (first.Start.Par == Doc.StoryFirstPar(story) && first.Start.Offset == 0);
        if (separator) {
            int32_t granted = 0;
            if (column.GrowChild(*notes, kSeparatorHeight, false, granted))
                notes->Insets.Top = kSeparatorHeight;
            else if (!column.IsEmpty())
                result = kLayoutNothing;
            // An empty column too short for the separator takes the note
            // text alone, so that every note finds a place.
        }
    }
    bool placed = false;
    while (result != kLayoutNothing && HasPendingNotes(pending.get())) {
        TDocRange range = *pending->GetRange(0);
        if (IsCollapsedRange(range) || CompareDocPos(range.Start, range.End) >= 0) {
            pending->Delete(0);
            continue;
        }
        const TDocPos before = range.Start;
        notes->Paginate(range);
        const bool moved = CompareDocPos(range.Start, before) > 0;
        placed = placed || moved;
        // A rollback inside may have put a saved copy of the list back.
        if (!HasPendingNotes(pending.get())) break;
        if (!moved) {
            result = placed ? kLayoutPart : kLayoutNothing;
            break;
        }
        if (CompareDocPos(range.Start, range.End) < 0) {
            *pending->GetRange(0) = range;
            result = kLayoutPart;
            break;
        }
        pending->Delete(0);
    }
    if (result == kLayoutNothing) Page.RestoreSnapshot();
    Page.PopSnapshot();
    if (!HasPendingNotes(pending.get())) pending.reset();
    return result;
}

void TPageBuilder::CollectVisibleNotes(uint8_t story) {
    std::unique_ptr<TCompoundFragment>& pending = PendingOf(Page, story);
    pending.reset();
    const int32_t first = Doc.StoryFirstPar(story);
    const int32_t last = std::min(Doc.StoryLastPar(story), Doc.Pars.Count - 1);
    const bool collapsed = Doc.Form && Doc.UpdateCollapsedBlocks() > 0;
    int32_t runStart = -1;
    const auto closeRun = [&](int32_t end) {
        if (runStart < 0) return;
        TDocRange range;
        MakeParRange(runStart, 0, 0, range);
        PosAtParEnd(Doc, range.End, end);
        AddPending(pending, range);
        runStart = -1;
    };
    for (int32_t i = first; i <= last; ++i) {
        if (collapsed && IsNoteHiddenByCollapse(Doc, i)) {
            closeRun(i - 1);
        } else if (runStart < 0) {
            runStart = i;
        }
    }
    closeRun(last);
}

void TPageBuilder::CollectSectionEndnotes(int32_t last) {
    if (Doc.StoryParCounts[kStoryEndnotes] <= 0) return;
    Doc.RebuildSectionIndex();
    last = std::clamp(last, 0, MainLast);
    // The sections before whose endnotes wait for a later section end.
    const TSection* section = Doc.SectionOfPar(last);
    int32_t first = section->FirstPar;
    for (int32_t i = section->Number - 1; i >= 0 && i < Doc.SectionLookup.Count; --i) {
        const TSection* before = Doc.SectionLookup.Item(i);
        if (!before->PageParams.ByteAt(kSuppressEndnotesByte)) break;
        first = before->FirstPar;
    }
    first = std::clamp(first, 0, last);
    std::unique_ptr<TCompoundFragment>& pending = Page.PendingEndnotes;
    std::vector<TDocRange> texts;
    for (int32_t i = first; i <= last; ++i) {
        const TPar& par = *Doc.Par(i);
        for (int32_t k = 0; k < par.LineCount(); ++k) {
            const TLine& line = *par.LineAt(k);
            if (!line.LastEndnoteMark()) continue;
            texts.clear();
            CollectLineNoteTexts(Doc, line, 1, texts);
            for (const TDocRange& text : texts) AddPending(pending, text);
        }
    }
}

void TPageBuilder::CollectNotesAtTextEnd(bool onlyMissing) {
    const auto missing = [&](uint8_t story, int32_t par) {
        if (!onlyMissing) return true;
        if (HasPendingNotes(PendingOf(Page, story).get())) return false;
        return par >= 0 && par < Doc.Pars.Count && !Doc.Par(par)->IsPlaced();
    };
    if (!Print && Doc.StoryParCounts[kStoryFootnotes] > 0 &&
        missing(kStoryFootnotes, Doc.StoryFirstPar(kStoryFootnotes)))
        CollectVisibleNotes(kStoryFootnotes);
    if (Doc.StoryParCounts[kStoryEndnotes] <= 0) return;
    if (!Print || EndnotesAtDocEnd(Doc)) {
        if (missing(kStoryEndnotes, Doc.StoryFirstPar(kStoryEndnotes))) CollectVisibleNotes(kStoryEndnotes);
    } else if (missing(kStoryEndnotes, Doc.StoryLastPar(kStoryEndnotes))) {
        CollectSectionEndnotes(MainLast);
    }
}

// ---- the region ----

TRegionResult TPageBuilder::FillRegion(int32_t limit) {
    TBox* region = NewRegion(limit);
    TDocPos mainEnd = MainTextRange(Doc).End;
    // A cut before a shape's anchor ends the page's main text there.
    const bool cut = HasCut && CompareDocPos(CutEnd, mainEnd) < 0;
    if (cut) mainEnd = CutEnd;
    bool pageBreak = false;
    bool sectionBreak = false;
    bool restart = false;
    bool pageEnds = false;
    TSection* previousBreak = nullptr;
    int32_t regionsBefore = 0;
    for (int32_t i = 0; i < Page.ChildCount(); ++i)
        if (Page.Child(i) != region && (Page.Child(i)->Flags & kBoxRegion)) ++regionsBefore;

    for (int32_t i = 0; i < Columns || i == 0; ++i) {
        const TPreviousEnd previous = FindPreviousEnd(Doc);
        TSection* breakSection = PreviousBreakSection(Doc, previous);
        const bool notesAtStart = NotesPending();
        if (i == 0) {
            SetRegionSection(previous, breakSection);
            previousBreak = breakSection;
        }
        TBox* column = NewColumn(*region, i);
        TDocPos start;
        const bool mainLeft = MainTextStart(previous, start);
        // Text that ended with a break at its very end: its notes have not
        // been gathered yet.
        if (!mainLeft) CollectNotesAtTextEnd(true);

        // Notes still pending from earlier text go first.
        LayOutNotes(*column, kStoryFootnotes);
        if (!HasPendingNotes(Page.PendingFootnotes.get()) && (!Print || breakSection || !mainLeft))
            LayOutNotes(*column, kStoryEndnotes);
        const bool pending = NotesPending();

        if (Print && !pending && i == 0 && regionsBefore == 0 && breakSection && previous.Page != &Page) {
            // A section that starts on an even (odd) page leaves the page
            // before it blank; after notes that went on from the previous
            // section's last page, a section that starts a page does not
            // share that page.
            const uint8_t kind = breakSection->Format.BreakByte();
            if ((kind == 2 && Page.Index % 2 == 0) || (kind == 3 && Page.Index % 2 == 1) ||
                (notesAtStart && kind != kBreakContinuous)) {
                pageEnds = true;
                break;
            }
        }
        if (pageBreak || sectionBreak) break;
        if (restart) break;

        // The main text.
        bool complete = !mainLeft;
        if (mainLeft && !pending && cut && CompareDocPos(start, mainEnd) >= 0) {
            pageBreak = true;
            break;
        }
        if (mainLeft && !pending) {
            Page.PushSnapshot();
            TBox* story = column->StoryBox(kStoryMain);
            TDocRange range{start, mainEnd};
            const uint8_t result = story->Paginate(range);
            if (result & kLayoutShapeRestart) {
                Page.PopSnapshot();
                restart = true;
                break;
            }
            if (result & kLayoutNothing) Page.RestoreSnapshot();
            Page.PopSnapshot();
            if (result & kLayoutPageBreak) pageBreak = true;
            if (result & kLayoutSectionBreak) {
                sectionBreak = true;
                if (Print && !EndnotesAtDocEnd(Doc) && !Section->PageParams.ByteAt(kSuppressEndnotesByte)) {
                    CollectSectionEndnotes(std::max(range.Start.Par - 1, 0));
                    if (!HasPendingNotes(Page.PendingFootnotes.get())) LayOutNotes(*column, kStoryEndnotes);
                }
            }
            if ((result & kLayoutAll) && IsCollapsedRange(range) && cut) {
                // The rest of the text starts the next page.
                pageBreak = true;
            } else if ((result & kLayoutAll) && IsCollapsedRange(range)) {
                complete = true;
                CollectNotesAtTextEnd(false);
                LayOutNotes(*column, kStoryFootnotes);
                if (!HasPendingNotes(Page.PendingFootnotes.get())) LayOutNotes(*column, kStoryEndnotes);
            }
        }

        if (column->IsEmpty()) break;
        if (complete && !NotesPending()) break;
        if ((pageBreak || sectionBreak) && !NotesPending()) break;
    }

    if (!restart) GrowAllowance(*region);

    if (restart) return kRegionRestart;
    const bool ended = sectionBreak || (previousBreak && previousBreak == Section);
    if (!ended || pageEnds || pageBreak || Section->Format.BreakByte() != kBreakContinuous || NotesPending() ||
        region->IsEmpty())
        return kRegionPageDone;
    const TLine* last = nullptr;
    for (int32_t c = region->ChildCount() - 1; c >= 0 && !last; --c) last = LastMainLine(*region->Child(c));
    if (last && (last->EndsWithPageBreak() || (last->Flags & kLinePageBreakInside))) return kRegionPageDone;
    // The section reaches the end of the main text.
    if (Section->LastPar >= MainLast) return kRegionPageDone;
    // Footnotes of this section at the page bottom keep the next section
    // off this page.
    if (Doc.StoryParCounts[kStoryFootnotes] > 0 && Section->FootnoteSettings.Position == 1) {
        for (int32_t c = 0; c < region->ChildCount(); ++c) {
            const TBox& column = *region->Child(c);
            for (int32_t k = 0; k < column.ChildCount(); ++k) {
                const TBox& notes = *column.Child(k);
                if (notes.Story != kStoryFootnotes || notes.IsEmpty()) continue;
                const TLine* line = notes.FirstLine();
                if (!line || !line->Par) continue;
                TDocPos pos;
                MakeParStartPos(line->Par->Index(), pos);
                const TField* text = Doc.FindFieldOfClassAt(pos, kFieldNoteText);
                const TField* mark = text ? text->Linked : nullptr;
                if (!mark) continue;
                const int32_t ref = Doc.FieldRange(*mark).Start.Par;
                if (ref >= Section->FirstPar && ref <= Section->LastPar) return kRegionPageDone;
            }
        }
    }
    return kRegionSectionEnded;
}

void TPageBuilder::GrowAllowance(TBox& region) {
    // A sixth of the last line's height below it, so that descenders and
    // the caret of the column's last line stay inside the column.
    for (int32_t c = 0; c < region.ChildCount(); ++c) {
        TBox& column = *region.Child(c);
        if (column.ChildCount() == 0) continue;
        TBox& story = *column.Child(column.ChildCount() - 1);
        if (!(story.Flags & kBoxStory) || story.ChildCount() == 0) continue;
        TBox& text = *story.Child(story.ChildCount() - 1);
        if (!(text.Flags & kBoxText) || text.Lines.Count == 0) continue;
        const TLine* line = text.LineAt(text.Lines.Count - 1);
        if (!line) continue;
        const int32_t amount = std::abs(line->Height) / 6;
        if (amount <= 0) continue;
        int32_t granted = 0;
        const int32_t before = text.Height();
        story.GrowChild(text, amount, true, granted);
        column.ColumnAllowance = uint16_t(std::clamp(text.Height() - before, 0, 0xFFFF));
    }
}

}  // namespace vlx
