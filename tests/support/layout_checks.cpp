/*
 * Checks a finished page layout for broken relations and returns the failures as text, empty when
 * none was found. The public functions walk a box tree and pass its boxes to the helpers in the
 * unnamed namespaces, which gather failures in a TReport. CheckLayoutRelations joins the four
 * checks that work on a tree, while CheckEveryParagraphPlaced starts from the document's
 * paragraphs and pages. Failure texts name their place through PathOf and LineText. DumpBoxTree
 * and FirstDifference serve to compare layouts as text.
 */
#include "tests/support/layout_checks.h"

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/layout/line_filler.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/section.h"

namespace vlx {

namespace {

// A check reports at most this many failures.
constexpr int32_t kMaxReports = 8;

// A box can carry several of these flags, so the order of the tests picks the name: one with both
// kBoxStory and kBoxText is called a story.
const char* KindName(const TBox& box) {
    if (box.Kind == kKindPage) return "page";
    if (box.Flags & kBoxRegion) return "region";
    if (box.Flags & kBoxColumn) return "column";
    if (box.Flags & kBoxDropCap) return "drop cap";
    if (box.Flags & kBoxRowEnd) return "row end";
    if (box.Flags & kBoxCell) return "cell";
    if (box.Flags & kBoxTable) return "table";
    if (box.Flags & kBoxStory) return "story";
    if (box.Flags & kBoxText) return "text";
    return "box";
}

std::string RectText(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) + ", " +
           std::to_string(r.Bottom) + ")";
}

// "page 2 > region 0 > column 1 > story 0 > text 3": the page by its
// number, every other box by its place among its parent's children.
std::string PathOf(const TBox& box) {
    std::string path;
    // Climbs from the box to the root and puts each step in front of the path. A root that is no
    // page gets the number 0.
    for (const TBox* b = &box; b; b = b->Parent) {
        int32_t at = b->Kind == kKindPage ? b->Index : 0;
        if (b->Parent) at = b->Parent->IndexOf(const_cast<TBox*>(b));
        std::string step = std::string(KindName(*b)) + " " + std::to_string(at);
        path = path.empty() ? step : step + " > " + path;
    }
    return path;
}

// -1 stands for a line without a paragraph; CheckChainEnd relies on it to leave such lines alone.
int32_t ParIndexOf(const TLine& line) { return line.Par ? line.Par->Index() : -1; }

std::string LineText(const TLine& line) {
    return "line " + std::to_string(line.Index) + " of paragraph " + std::to_string(ParIndexOf(line)) + " (top " +
           std::to_string(line.Top) + ", height " + std::to_string(line.Height) + ", right " +
           std::to_string(line.Right) + ")";
}

// Collects failure texts up to the limit.
struct TReport {
    std::string Text;
    // Counts the failures left out of Text as well, so that Finish can tell how many were dropped.
    int32_t Count = 0;

    // The checks ask this between steps and stop early, so the number of dropped failures covers
    // only those met before stopping.
    bool Full() const { return Count >= kMaxReports; }
    void Add(const std::string& failure) {
        // The eighth failure finds Count at 7 and is kept; the ninth finds 8 and is merely
        // counted.
        if (Count++ < kMaxReports) Text += failure + "\n";
    }
};

template <typename TVisit>
void ForEachBox(const TBox& box, const TVisit& visit) {
    // Visits a box before its children. The walk itself does not stop early, so a visitor has to
    // watch the report's limit on its own.
    visit(box);
    for (int32_t i = 0; i < box.ChildCount(); ++i) ForEachBox(*box.Child(i), visit);
}

// ---- lines inside their boxes ----

// Growth was cut short above the box: some box from it up has reached a
// height limit, so a forced line may hang out of it.
bool GrowthLimited(const TBox& box) {
    // The box itself is part of the walk. A height equal to the limit counts as reached.
    for (const TBox* b = &box; b; b = b->Parent)
        if (b->MaxHeight != kUnlimitedHeight && b->Height() >= b->MaxHeight) return true;
    return false;
}

// A line of that height fits in no box of the page: it is placed anyway,
// first in its box, once the page's regions have taken their final heights.
bool TallerThanPage(const TBox& box, int32_t height) {
    const TBox* page = box.Page ? box.Page : &box;
    return height > page->Height() - page->Insets.Top - page->Insets.Bottom;
}

// Boxes whose lines are placed whatever room there is.
bool PlacesWithoutRoom(const TBox& box) {
    // Header and footer text is recognised on the box itself, row ends and covered cells also on
    // the boxes around it.
    if (box.Story == kStoryHeaderFooter || box.InFooter()) return true;
    for (const TBox* b = &box; b; b = b->Parent)
        if (b->Flags & (kBoxRowEnd | kBoxCoveredCell)) return true;
    return false;
}

// True for a paragraph whose single character is the section break. CheckLinesOf lets its line
// hang below the box.
bool IsLoneSectionBreak(const TPar& par) { return par.Length == 1 && par.LastChar() == kPlainSectionBreak; }

void CheckLinesOf(const TBox& box, TReport& report) {
    // Line positions count from inside the insets, so this is the height that a line's bottom is
    // held against.
    const int32_t inner = box.Height() - box.Insets.Top - box.Insets.Bottom;
    for (int32_t i = 0; i < box.Lines.Count && !report.Full(); ++i) {
        const TLine* line = box.LineAt(i);
        if (!line) continue;
        const std::string where = PathOf(box) + ": " + LineText(*line);
        // Box and line must point at each other. If they do not, the remaining tests are skipped,
        // because the line's measures may belong to another box.
        if (line->Box != &box || line->BoxIndex != i) {
            const auto* other = static_cast<const TBox*>(line->Box);
            report.Add(where + " does not point back at the box at index " + std::to_string(i) + " but at " +
                       (other ? PathOf(*other) : std::string("no box")) + " index " + std::to_string(line->BoxIndex));
            continue;
        }
        // The checks go on after this one, so a single line can add several failures.
        if (line->Top < 0) report.Add(where + " starts above the box");
        const TPar* par = line->Par;
        if (!par) continue;
        int32_t bottom = line->Top + line->Height;
        // The space after a paragraph may run past the end of the box. A last line at top 900 with
        // height 300 and 100 after it counts as ending at 1100, not 1200. A negative space is
        // taken as 0 and does not push the bottom down.
        if (line->IsLastOfPar()) bottom -= std::max<int32_t>(par->LayoutSpaceAfter, 0);
        // A height limit or an over-tall line excuses the first line alone; the other two
        // exceptions hold for a line at any index.
        const bool mayHang = IsLoneSectionBreak(*par) || PlacesWithoutRoom(box) ||
                             (i == 0 && (GrowthLimited(box) || TallerThanPage(box, bottom - line->Top)));
        if (bottom > inner && !mayHang)
            report.Add(where + " ends below the box's inner height " + std::to_string(inner));
        // A drop cap's box is as wide as its letter, not as its paragraph.
        if (box.Flags & kBoxDropCap) continue;
        // A negative index gives no paragraph to ask the text width for, so the width test is left
        // out.
        const int32_t i2 = par->Index();
        if (i2 < 0) continue;
        // A negative right indent lets text reach past the text width: -200 allows 200 more, while
        // a positive indent allows nothing extra.
        const int32_t overhang = std::max(0, -int32_t(par->Format.RightIndent));
        const int32_t width = box.TextWidth(i2);
        if (line->Right > width + overhang)
            report.Add(where + " is wider than the box's text width " + std::to_string(width));
    }
}

// ---- boxes that do not overlap ----

bool TakesPart(const TBox& parent, const TBox& child) {
    // Covered cells may lie over other boxes. Directly on a page only regions are compared, and a
    // box without width or height covers no area.
    if (child.Flags & kBoxCoveredCell) return false;
    if (parent.Kind == kKindPage && !(child.Flags & kBoxRegion)) return false;
    return child.Width() > 0 && child.Height() > 0;
}

void CheckChildrenApart(const TBox& box, TReport& report) {
    std::vector<const TBox*> children;
    for (int32_t i = 0; i < box.ChildCount(); ++i)
        if (TakesPart(box, *box.Child(i))) children.push_back(box.Child(i));
    std::sort(children.begin(), children.end(),
              [](const TBox* a, const TBox* b) { return a->Bounds.Top < b->Bounds.Top; });
    // Sorted by top, a box can only meet those that start above its bottom.
    for (size_t a = 0; a < children.size() && !report.Full(); ++a) {
        // The inner loop ends at the first box that starts at or below this one's bottom; the sort
        // guarantees that later ones do too. Meets is still needed, since boxes side by side share
        // heights without overlapping.
        for (size_t b = a + 1; b < children.size() && children[b]->Bounds.Top < children[a]->Bounds.Bottom; ++b) {
            if (!Meets(children[a]->Bounds, children[b]->Bounds)) continue;
            report.Add(PathOf(*children[a]) + " " + RectText(children[a]->Bounds) + " overlaps " +
                       PathOf(*children[b]) + " " + RectText(children[b]->Bounds));
        }
    }
}

// ---- keep-with-next chains ----

bool IsKeepBox(const TBox& box, const TBox& root) {
    // Picks the boxes whose end is a real break in the text flow: story boxes of main text,
    // footnotes or endnotes, but no cells or tables.
    if (!(box.Flags & kBoxStory) || (box.Flags & (kBoxCell | kBoxTable))) return false;
    if (box.Story != kStoryMain && box.Story != kStoryFootnotes && box.Story != kStoryEndnotes) return false;
    // The root is accepted without a column around it, so a check can start at a story box on its
    // own.
    return &box == &root || (box.Parent && (box.Parent->Flags & kBoxColumn));
}

// The page was cut before the anchor of a wrapping shape that did not fit
// on it: the box ends inside the paragraph, right before that anchor, and
// the shape stands on a later page. Keeping the chain together gives way to
// the cut.
bool EndsAtShapeCut(const TBox& box, const TLine& last) {
    const TBox* root = &box;
    while (root->Parent) root = root->Parent;
    // A line that ends its paragraph cannot be a cut inside it, and without a page at the root
    // there is no page to compare the shape's with.
    if (root->Kind != kKindPage || !box.Doc || last.IsLastOfPar()) return false;
    // The first position of the paragraph that is no longer in this box. An anchor at or after it
    // was left for later.
    const int32_t end = last.First + last.Count;
    for (int32_t k = 0; k < box.Doc->Shapes.Count; ++k) {
        const TShape* shape = box.Doc->Shapes.Item(k);
        if (shape && shape->AnchorPar == last.Par && shape->AnchorField && shape->AnchorOffset >= end &&
            shape->Props.WrapType != kWrapNone && shape->Page != root)
            return true;
    }
    return false;
}

void CheckChainEnd(TBox& box, const TKeptWithNext& kept, TReport& report) {
    const TLine* last = box.LastLine();
    const TLine* first = box.FirstLine();
    // An empty box, or one without a document, has no chain to test.
    if (!last || !first || !box.Doc) return;
    TDoc& doc = *box.Doc;
    const int32_t p = ParIndexOf(*last);
    const int32_t top = ParIndexOf(*first);
    // Lines without a known paragraph are passed over, and so are boxes that end in a table
    // paragraph.
    if (p < 0 || top < 0 || IsTablePar(doc, p)) return;
    const int32_t story = doc.StoryOfPar(p);
    if (!kept(box, p)) return;
    // Ending inside a kept paragraph goes straight on to the search below. After its last line, a
    // break is accepted where the story ends or where the next paragraph asks for a new page.
    if (last->IsLastOfPar()) {
        // The chain goes on to the next paragraph's first line.
        if (p >= doc.StoryLastPar(story)) return;
        if (doc.Par(p + 1)->Format.PageBreakBefore > 0) return;
    }
    // Walks back to the paragraph where the chain begins, but not beyond the story's start or the
    // box's first paragraph.
    int32_t start = p;
    const int32_t storyFirst = doc.StoryFirstPar(story);
    while (start > storyFirst && start > top && kept(box, start - 1)) --start;
    // If a box shows paragraphs 3 to 7 and 5 to 7 are kept, start is 5 and the chain could have
    // moved on as a whole, so it is reported. If 3 to 7 are all kept, start is 3 and moving the
    // chain would leave the box empty.
    if (start <= top) return;  // the chain fills the box from its first line
    if (EndsAtShapeCut(box, *last)) return;
    report.Add(PathOf(box) + ": the box ends " + (last->IsLastOfPar() ? "after" : "inside") + " paragraph " +
               std::to_string(p) + ", kept with the next, but its chain starts at paragraph " + std::to_string(start) +
               ", below the box's first line (paragraph " + std::to_string(top) + ")");
}

void CheckChains(TBox& box, TBox& root, const TKeptWithNext& kept, TReport& report) {
    // The root is handed down unchanged, because IsKeepBox compares the box with it.
    if (IsKeepBox(box, root)) CheckChainEnd(box, kept, report);
    for (int32_t i = 0; i < box.ChildCount() && !report.Full(); ++i) CheckChains(*box.Child(i), root, kept, report);
}

std::string Finish(const TReport& report) {
    // Exactly eight failures fit without the closing line; with ten counted, it says 2 more.
    if (report.Count <= kMaxReports) return report.Text;
    return report.Text + "... and " + std::to_string(report.Count - kMaxReports) + " more\n";
}

void DumpBox(const TBox& box, int32_t depth, std::string& out) {
    // Two spaces for each level. A box's own lines come before its children, so equal trees give
    // equal text.
    const std::string indent(size_t(depth) * 2, ' ');
    out += indent + KindName(box) + " flags " + std::to_string(box.Flags) + " story " + std::to_string(box.Story) +
           " column " + std::to_string(box.Column) + " index " + std::to_string(box.Index) + " bounds " +
           RectText(box.Bounds) + " insets " + RectText(box.Insets) + " content " + std::to_string(box.ContentHeight) +
           "\n";
    for (int32_t i = 0; i < box.Lines.Count; ++i) {
        const TLine* line = box.LineAt(i);
        if (!line) continue;
        out += indent + "  line par " + std::to_string(ParIndexOf(*line)) + " first " + std::to_string(line->First) +
               " count " + std::to_string(line->Count) + " top " + std::to_string(line->Top) + " height " +
               std::to_string(line->Height) + "\n";
    }
    for (int32_t i = 0; i < box.ChildCount(); ++i) DumpBox(*box.Child(i), depth + 1, out);
}

}  // namespace

std::string CheckLinesInsideBoxes(const TBox& root) {
    TReport report;
    ForEachBox(root, [&](const TBox& box) { CheckLinesOf(box, report); });
    return Finish(report);
}

std::string CheckBoxesDoNotOverlap(const TBox& root) {
    TReport report;
    // Compares children of one parent with each other; boxes under different parents are not held
    // against one another.
    ForEachBox(root, [&](const TBox& box) { CheckChildrenApart(box, report); });
    return Finish(report);
}

std::string CheckKeepChains(TBox& root, const TKeptWithNext& keptWithNext) {
    TReport report;
    CheckChains(root, root, keptWithNext, report);
    return Finish(report);
}

// ---- lines clear of floating shapes ----

namespace {

// The line's text in its box's inner coordinates: trailing spaces and
// marks left out, and the space after its paragraph.
bool LineInk(const TLine& line, TRect& ink) {
    // Positions holds the edges between characters, so a text width needs at least two entries.
    if (!line.Par || line.Count <= 0 || line.Positions.size() < 2) return false;
    TPar& par = *line.Par;
    // Held to the last edge there is, in case the line counts more characters than it has
    // positions for.
    int32_t end = std::min<int32_t>(line.Count, int32_t(line.Positions.size()) - 1);
    // Moves end back over trailing spaces and marks. In "ab", a space and a paragraph mark, the
    // count of 4 becomes 2, and the right edge is then Positions[2].
    while (end > 0) {
        const char16_t c = par.CharAt(line.First + end - 1);
        if (c != u' ' && c != kCharParEnd && c != kCharLineBreak && c != kCharPageBreak && c != kCharColumnBreak &&
            c != kPlainSectionBreak)
            break;
        --end;
    }
    // A line of nothing but spaces and marks has no ink and so cannot meet a shape.
    if (end <= 0) return false;
    const int32_t dpi = ScreenPixelsPerInch();
    // The edges are kept in layout units and are turned into twips, the unit of the line's top and
    // height, at the screen's resolution.
    const int32_t left = LayoutUnitsToTwips(par.Doc, line.Positions[0], dpi);
    const int32_t right = LayoutUnitsToTwips(par.Doc, line.Positions[size_t(end)], dpi);
    int32_t height = line.Height;
    if (line.IsLastOfPar()) height -= par.LayoutSpaceAfter;
    // The edges are put in order in case the end lies left of the start, and the height is at
    // least 1, so a large space after the paragraph cannot turn the rectangle over.
    ink = TRect{std::min(left, right), line.Top, std::max(left, right), line.Top + std::max(height, 1)};
    return ink.Right > ink.Left;
}

// The areas the shape keeps clear for text in the box, in page coordinates.
void ClearAreas(const TShape& shape, const TRect& onPage, const TBox& box, const TPoint& origin,
                std::vector<TRect>& areas) {
    // The caller reuses one vector for shape after shape, so areas of the previous shape must go
    // first. A wrap type that neither branch handles leaves it empty, and the shape then keeps
    // nothing clear.
    areas.clear();
    const int32_t kind = shape.Props.WrapType;
    // ExclusionRect works in the box's coordinates, so the shape is shifted in by the box's origin
    // and each result is shifted back out to the page.
    const TRect inBox = Shifted(onPage, -int64_t(origin.X), -int64_t(origin.Y));
    if (kind == kWrapTopBottom || kind == kWrapSquare ||
        ((kind == kWrapTight || kind == kWrapThrough) && !shape.Props.HasWrapPolygon())) {
        areas.push_back(Shifted(shape.ExclusionRect(inBox, box), origin.X, origin.Y));
    } else if (kind == kWrapTight || kind == kWrapThrough) {
        // A wrap polygon comes as a set of rectangles, and each one becomes its own area, so text
        // may stand in the gaps that the shape's outer rectangle would cover.
        for (const TRect& r : const_cast<TShape&>(shape).WrapRects()) {
            areas.push_back(Shifted(shape.ExclusionRect(WrapRectToTwips(r, inBox), box), origin.X, origin.Y));
        }
    }
}

}  // namespace

std::string CheckLinesClearOfShapes(const TBox& root) {
    TReport report;
    // Shapes are checked on a page in print layout; for another root or view the result is empty.
    if (root.Kind != kKindPage || !root.Doc || root.Doc->ViewMode != kViewPrintLayout) return {};
    const auto& page = static_cast<const TPage&>(root);
    if (page.Shapes.Count == 0) return {};
    std::vector<TRect> areas;
    ForEachBox(root, [&](const TBox& box) {
        if (report.Full() || !(box.Flags & kBoxText) || box.Story != kStoryMain || box.Lines.Count == 0) return;
        // Text in a table cell or a drop cap, at whatever depth, is left out. The return ends the
        // visit of this box alone, and the walk goes on.
        for (const TBox* b = &box; b; b = b->Parent)
            if (b->Flags & (kBoxCell | kBoxDropCap)) return;
        const TPoint origin = box.OffsetToAncestor({0, 0}, &root);
        // Two origins are in use: shapes are placed from the box's outer corner, and line ink from
        // inside its insets.
        const TPoint inner{origin.X + box.Insets.Left, origin.Y + box.Insets.Top};
        for (int32_t k = 0; k < page.Shapes.Count && !report.Full(); ++k) {
            const auto* shape = page.Shapes.ItemAs<TShape>(k);
            // Shapes without an anchor, or with one in a table, are not checked.
            if (!shape || !shape->AnchorPar || IsTablePar(*root.Doc, shape->AnchorPar->Index())) continue;
            // ShapeRects runs parallel to the page's shapes. A shape without an entry there falls
            // back on its own rectangle.
            const TRect onPage = k < int32_t(page.ShapeRects.size()) ? page.ShapeRects[size_t(k)] : shape->Rect;
            ClearAreas(*shape, onPage, box, origin, areas);
            for (int32_t i = 0; i < box.Lines.Count && !report.Full(); ++i) {
                const TLine* line = box.LineAt(i);
                TRect ink;
                if (!line || !LineInk(*line, ink)) continue;
                // A line wider than its box holds an item that fits nowhere
                // (an over-wide picture); it is placed all the same.
                if (ink.Width() > box.Bounds.Width() - box.Insets.Left - box.Insets.Right) continue;
                const TRect inkOnPage = Shifted(ink, inner.X, inner.Y);
                for (const TRect& area : areas)
                    if (Meets(inkOnPage, area)) {
                        report.Add(PathOf(box) + ": " + LineText(*line) + " at " + RectText(inkOnPage) +
                                   " meets shape " + std::to_string(k) + " (wrap " +
                                   std::to_string(shape->Props.WrapType) + ") keeping " + RectText(area) + " clear");
                        // One failure for a line and a shape is enough, even if the line meets
                        // several of the shape's areas.
                        break;
                    }
            }
        }
    });
    // Finish is not needed: each failure is preceded by a test of the limit, so the count cannot
    // pass eight.
    return report.Text;
}

// Gives the ink of main-text lines in page coordinates, leaving out cells and drop caps as the
// shape check does. Lines without ink add no entry, so an index here is not a line number.
std::vector<TRect> MainTextInks(const TBox& page) {
    std::vector<TRect> inks;
    ForEachBox(page, [&](const TBox& box) {
        if (!(box.Flags & kBoxText) || box.Story != kStoryMain) return;
        for (const TBox* b = &box; b; b = b->Parent)
            if (b->Flags & (kBoxCell | kBoxDropCap)) return;
        const TPoint origin = box.OffsetToAncestor({box.Insets.Left, box.Insets.Top}, &page);
        for (int32_t i = 0; i < box.Lines.Count; ++i) {
            TRect ink;
            if (const TLine* line = box.LineAt(i); line && LineInk(*line, ink))
                inks.push_back(Shifted(ink, origin.X, origin.Y));
        }
    });
    return inks;
}

std::string CheckLayoutRelations(TBox& root, const TKeptWithNext& keptWithNext) {
    // Each check has its own report, so one of them reaching its limit does not silence the
    // others.
    return CheckLinesInsideBoxes(root) + CheckBoxesDoNotOverlap(root) + CheckKeepChains(root, keptWithNext) +
           CheckLinesClearOfShapes(root);
}

// ---- text placed ----

namespace {

// The last main-text line of the pages before page n, or none.
const TLine* LastMainLineBefore(const TDoc& doc, int32_t n) {
    // Goes back page by page, so blank pages in between are stepped over until one with main text
    // turns up.
    for (int32_t k = n - 1; k >= 0; --k) {
        const TLine* last = nullptr;
        ForEachBox(*doc.PageAt(k), [&](const TBox& box) {
            // Boxes that name no story are let in as well; the story of the line's paragraph then
            // decides. Later matches replace earlier ones, which leaves the last line in the order
            // of the walk.
            if (box.Story != kStoryMain && box.Story != kNoStory) return;
            for (int32_t i = 0; i < box.Lines.Count; ++i)
                if (const TLine* line = box.LineAt(i);
                    line && line->Par && doc.StoryOfPar(line->Par->Index()) == kStoryMain)
                    last = line;
        });
        if (last) return last;
    }
    return nullptr;
}

// Page n is left blank because the section after the text before it starts
// on an even or odd page.
bool BlankForSection(const TDoc& doc, int32_t n) {
    const TLine* last = LastMainLineBefore(doc, n);
    // If the text before stops inside a paragraph, no section can have ended there, so a blank
    // page has no excuse.
    if (!last || !last->IsLastOfPar()) return false;
    const TSection* section = last->Par->SectionBreak();
    if (!section) return false;
    const uint8_t kind = section->Format.BreakByte();
    return kind == 2 || kind == 3;
}

}  // namespace

std::string CheckEveryParagraphPlaced(const TDoc& doc) {
    TReport report;
    // Both ends are held within the document's paragraphs, so the loop does not ask for one that
    // does not exist.
    const int32_t first = std::max(doc.StoryFirstPar(kStoryMain), 0);
    const int32_t last = std::min(doc.StoryLastPar(kStoryMain), doc.Pars.Count - 1);
    for (int32_t i = first; i <= last && !report.Full(); ++i) {
        // Hidden paragraphs are not expected to have lines.
        if (doc.IsParHidden(i)) continue;
        const TPar& par = *doc.Par(i);
        if (!(par.Flags & kParLaidOut) || par.LineCount() == 0) {
            report.Add("paragraph " + std::to_string(i) + " has no lines");
            continue;
        }
        for (int32_t k = 0; k < par.LineCount(); ++k)
            if (!par.LineAt(k)->Box) {
                report.Add("line " + std::to_string(k) + " of paragraph " + std::to_string(i) + " (of " +
                           std::to_string(par.LineCount()) + ") has no box");
                // One failure for a paragraph is enough; its further lines are not looked at.
                break;
            }
    }
    for (int32_t n = 0; n < doc.PageCount() && !report.Full(); ++n) {
        const TPage& page = *doc.PageAt(n);
        // A page without lines passes only as the blank page before a section that starts on an
        // even or odd page.
        if (page.LineCount() == 0 && !BlankForSection(doc, n))
            report.Add("page " + std::to_string(n) + " holds no line");
    }
    return Finish(report);
}

std::string DumpBoxTree(const TBox& root) {
    std::string out;
    DumpBox(root, 0, out);
    return out;
}

std::string FirstDifference(std::string_view a, std::string_view b) {
    int32_t number = 1;
    while (!a.empty() || !b.empty()) {
        // Without a line break the search gives npos, and the piece cut out below is then the
        // whole remainder.
        const size_t ea = a.find('\n');
        const size_t eb = b.find('\n');
        const std::string_view la = a.substr(0, ea);
        const std::string_view lb = b.substr(0, eb);
        // Comparing emptiness catches a text that ends where the other has a blank line: for "x\n"
        // and "x\n\n" both second lines read as empty, but the first text is over and shows as
        // "(end)". A single missing line break at the very end is not seen as a difference.
        if (la != lb || a.empty() != b.empty())
            return "line " + std::to_string(number) + " differs:\n  " + (a.empty() ? "(end)" : std::string(la)) +
                   "\n  " + (b.empty() ? "(end)" : std::string(lb));
        a = ea == std::string_view::npos ? std::string_view() : a.substr(ea + 1);
        b = eb == std::string_view::npos ? std::string_view() : b.substr(eb + 1);
        ++number;
    }
    return {};
}

}  // namespace vlx
