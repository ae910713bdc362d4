#pragma once
// Building one page of TDoc::Paginate: the regions of the page with their
// columns, the main text laid into the columns, the footnotes and endnotes
// that are pending, and the balancing of the columns of a section that ends
// on the page. Internal to the layout driver (document/layout/doc_paginate.cpp
// builds the page loop and the balancing, doc_fill_region.cpp the regions).

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "document/layout/box.h"
#include "document/position.h"
#include "document/section.h"

namespace vlx {

class TCompoundFragment;
class TDoc;
class TField;
class TLine;
class TPage;
class TSection;

// What a region of a page reports (BalanceColumns, FillRegion).
enum TRegionResult : uint8_t {
    kRegionSectionEnded = 0,  // the section ended and the next one continues on this page
    kRegionPageDone = 1,
    kRegionRestart = 2,  // a floating shape asks for the page again
};

// The last main-text line placed on the pages built so far, searched from
// the last page back: the page's regions, their columns and each column's
// children from the last.
struct TPreviousEnd {
    const TLine* Line = nullptr;  // none before any text
    int32_t Par = -1;             // its paragraph; a collapsed block's last paragraph when it ends the block
    TBox* Story = nullptr;        // the main-text story box holding the line
    TPage* Page = nullptr;        // the page holding it
    bool EndsPar = false;         // the line ends its paragraph
};
TPreviousEnd FindPreviousEnd(TDoc& doc);

// The section break that ends the previous text: the section of the break
// at the end of its paragraph when the line ends that paragraph.
TSection* PreviousBreakSection(TDoc& doc, const TPreviousEnd& previous);

// The page section of the text after the previous text (or of paragraph 0
// before any text): the next section when the previous text ended with a
// section break and the notes it left are placed.
TSection* NextPageSection(TDoc& doc, const TPreviousEnd& previous, bool notesPending);

// Every paragraph of the table holding paragraph i that the document does
// not hide has its last line placed (true outside tables). A table whose
// last row is placed may still hold cells that go on after it.
bool TableRowsPlaced(const TDoc& doc, int32_t i);

// While it lives (one call of TDoc::Paginate, which changes no section),
// the header and footer texts of the document's sections are looked up
// once: each section's own of a kind, else the nearest earlier section's.
// Without it every page would search back through the sections.
class THeaderFooterLookup final {
public:
    explicit THeaderFooterLookup(const TDoc& doc);
    ~THeaderFooterLookup();
    THeaderFooterLookup(const THeaderFooterLookup&) = delete;
    THeaderFooterLookup& operator=(const THeaderFooterLookup&) = delete;

    // The text of the kind for pages of the section; null when none.
    TField* Find(const TSection* section, int32_t kind);

    static thread_local THeaderFooterLookup* Active;
    const TDoc& Doc;

private:
    THeaderFooterLookup* Outer;
    bool Built = false;
    std::vector<TField*> Fields;  // per section, kHeaderFooterSlots each
    std::unordered_map<const TSection*, int32_t> Places;
};

class TPageBuilder final {
public:
    TPageBuilder(TDoc& doc, TPage& page);
    TPageBuilder(const TPageBuilder&) = delete;
    TPageBuilder& operator=(const TPageBuilder&) = delete;

    // Lays out one region of the page (a snapshot around it): the columns
    // filled without a height limit, balanced by bisection of the height
    // when the section ends on this page with several columns in print
    // layout; then the region and its columns take their final heights.
    TRegionResult BalanceColumns();

    // ---- one region (doc_fill_region.cpp) ----
    // A new region at the bottom of the page's content whose columns may
    // grow up to the height limit, filled with pending notes and the main text.
    TRegionResult FillRegion(int32_t limit);
    // Lays the page's pending notes of the story (1 footnotes, 2 endnotes)
    // into the column's note box: kLayoutAll when all were placed,
    // kLayoutPart when the box is full, kLayoutNothing when nothing fits
    // (the page is then as before).
    uint8_t LayOutNotes(TBox& column, uint8_t story);
    // The pending notes of the story become one range per run of note
    // paragraphs not hidden under collapsed headings.
    void CollectVisibleNotes(uint8_t story);
    // The endnotes referenced in the sections that end here (from after the
    // last section whose endnotes were placed to the section of paragraph
    // last) join the pending endnotes.
    void CollectSectionEndnotes(int32_t last);
    // At the end of the main text: the footnotes (draft views) and the
    // endnotes of the document's end or of the last sections become
    // pending; with onlyMissing only those not placed or pending yet.
    void CollectNotesAtTextEnd(bool onlyMissing);

    // Whether the page has pending footnotes or endnotes.
    bool NotesPending() const;

    // The main text of the page ends here (before the anchor of a shape
    // that must start the next page) when HasCut is set.
    bool HasCut = false;
    TDocPos CutEnd{};

private:
    // The bisection of a region's height (at most b) on a page with
    // shapes: each height tried keeps the shapes placed, a shape restart
    // tries the height again, and the shapes and rectangles of the last
    // height that fitted are the page's when the region is filled at the
    // height found. regionStart is where the region's text starts.
    TRegionResult BalanceWithShapes(int32_t b, const TDocPos& regionStart);
    TBox* NewRegion(int32_t limit);
    TBox* NewColumn(TBox& region, int32_t column);
    void SetRegionSection(const TPreviousEnd& previous, TSection* breakSection);
    // Where the main text goes on from; false when it is complete.
    bool MainTextStart(const TPreviousEnd& previous, TDocPos& start) const;
    void FinishRegion(TBox& region, bool pageDone);
    void GrowAllowance(TBox& region);

    TDoc& Doc;
    TPage& Page;
    bool Print;  // print layout (not a draft view)
    int32_t MainLast;
    // The region being filled.
    TSection* Section = nullptr;
    TPageParams Params{};
    int32_t MarginLeft = 0;
    int32_t MarginRight = 0;
    int32_t Columns = 1;
    int32_t Limit = kUnlimitedHeight;  // the region's height limit
    std::vector<TColumnBounds> Bounds;
};

}  // namespace vlx
