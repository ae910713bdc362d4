// Collapsed headings: the blocks of main text hidden under collapsed
// headings, the questions of what is hidden, and collapsing, expanding and
// revealing. The flag is the heading's TParFormat::Collapsed; the blocks
// are derived from the flags and found again whenever the stale mark is set
// (every edit that can move headings or text sets it).

#include "document/collapsed_headings.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/view_preview.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "foundation/settings.h"
#include "platform/user/user_api.h"

namespace vlx {

namespace {

// The blocks of each document that has looked for them.
struct TBlocksOfDoc {
    std::vector<TCollapsedBlock> Blocks;
    bool Known = false;  // found once; later only when stale
};

std::mutex& BlocksLock() {
    static std::mutex lock;
    return lock;
}

std::unordered_map<const TDoc*, TBlocksOfDoc>& BlocksTable() {
    static std::unordered_map<const TDoc*, TBlocksOfDoc> table;
    return table;
}

TBlocksOfDoc& BlocksOf(const TDoc& doc) {
    const std::lock_guard<std::mutex> hold(BlocksLock());
    return BlocksTable()[&doc];
}

// The outline level of a paragraph: 0..8 headings, 9 body text (any other
// stored value counts as body text).
int32_t LevelOf(const TDoc& doc, int32_t i) {
    const int32_t level = doc.Par(i)->Format.OutlineLevel;
    return level >= 0 && level < 9 ? level : 9;
}

bool HeadingsCollapse() { return EditOptions.CollapsibleHeadings != 2; }

bool HighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

// Whether paragraph i of the main text has something under it that it can
// hide: a paragraph of a deeper level, or a table right after a heading.
bool HasTextBelow(const TDoc& doc, int32_t i) {
    const int32_t last = doc.StoryLastPar(kStoryMain);
    if (i < 0 || i >= last || last >= doc.Pars.Count || doc.StoryOfPar(i) != kStoryMain || IsTablePar(doc, i))
        return false;
    const int32_t level = LevelOf(doc, i);
    if (level < LevelOf(doc, i + 1)) return true;
    return level < 9 && IsTablePar(doc, i + 1);
}

// The page where laying out must start again so that the text from
// paragraph i on is placed anew: the page of its first line (the one
// before it when a note carried over), or the first page not built yet.
int32_t PageToRebuild(const TDoc& doc, int32_t i) {
    int32_t page = doc.PageCount();
    if (i >= 0 && i < doc.Pars.Count) {
        const TPar& par = *doc.Par(i);
        if (par.LineCount() > 0)
            if (const TPage* p = PageOfLine(par.LineAt(0))) page = std::min(page, p->Index);
    }
    while (page > 0 && page <= doc.PageCount() && doc.PageAt(page - 1)->NotesPending()) --page;
    return std::clamp(page, 0, doc.PageCount());
}

}  // namespace

const std::vector<TCollapsedBlock>& CollapsedBlocks(const TDoc& doc) { return BlocksOf(doc).Blocks; }

void ForgetCollapsedBlocks(const TDoc& doc) {
    const std::lock_guard<std::mutex> hold(BlocksLock());
    BlocksTable().erase(&doc);
}

bool CanCollapseHeading(const TDoc& doc, int32_t i) { return HeadingsCollapse() && HasTextBelow(doc, i); }

bool TDoc::IsCollapsibleHeading(int32_t i) const {
    if (EditOptions.CollapsibleHeadings == 2 || !HasTextBelow(*this, i)) return false;
    return !HighContrastOn();
}

int32_t TDoc::UpdateCollapsedBlocks() {
    TBlocksOfDoc& own = BlocksOf(*this);
    std::vector<TCollapsedBlock>& blocks = own.Blocks;
    if (own.Known && !State(kStateCollapsedBlocksStale)) return int32_t(blocks.size());
    StateFlags[kStateCollapsedBlocksStale] = 0;
    own.Known = true;
    blocks.clear();
    const int32_t last = std::min(StoryLastPar(kStoryMain), Pars.Count - 1);
    int32_t i = std::max(StoryFirstPar(kStoryMain), 0);
    while (i < last) {
        // Most paragraphs are not collapsed: that is looked at first.
        if (Par(i)->Format.Collapsed <= 0) {
            ++i;
            continue;
        }
        const int32_t level = LevelOf(*this, i);
        if (level >= 9 || IsTablePar(*this, i)) {
            ++i;
            continue;
        }
        // A whole table goes into the block; so does text of a deeper level.
        int32_t end = i;
        int32_t j = i + 1;
        while (j <= last) {
            if (IsTablePar(*this, j)) {
                end = std::clamp(TableLastPar(*this, j), j, last);
                j = end + 1;
            } else if (LevelOf(*this, j) > level) {
                end = j++;
            } else {
                break;
            }
        }
        if (end > i) blocks.push_back({i + 1, end});
        // Collapsed headings inside the block add nothing.
        i = end + 1;
    }
    // What was hidden is searched differently now.
    vlx::StopSelectionInstances(*this);
    return int32_t(blocks.size());
}

int32_t CollapsedBlockOf(const TDoc& doc, int32_t i) {
    // Only a document shown in a window hides text.
    if (!doc.Form || i < 0 || i >= doc.Pars.Count) return -1;
    if (const_cast<TDoc&>(doc).UpdateCollapsedBlocks() == 0) return -1;
    // The blocks are in paragraph order and do not overlap.
    const std::vector<TCollapsedBlock>& blocks = CollapsedBlocks(doc);
    const auto after = std::upper_bound(blocks.begin(), blocks.end(), i,
                                        [](int32_t par, const TCollapsedBlock& b) { return par < b.First; });
    if (after == blocks.begin()) return -1;
    const auto block = after - 1;
    return i <= block->Last ? int32_t(block - blocks.begin()) : -1;
}

void FindCollapsedBlock(const TDoc& doc, int32_t par, int32_t& first, int32_t& last) {
    const int32_t k = CollapsedBlockOf(doc, par);
    first = k >= 0 ? CollapsedBlocks(doc)[size_t(k)].First : -1;
    last = k >= 0 ? CollapsedBlocks(doc)[size_t(k)].Last : -1;
}

bool IsNoteHiddenByCollapse(const TDoc& doc, int32_t i) {
    if (!doc.Form || i < 0 || i >= doc.Pars.Count) return false;
    const int32_t story = doc.StoryOfPar(i);
    if (story != kStoryFootnotes && story != kStoryEndnotes) return false;
    if (const_cast<TDoc&>(doc).UpdateCollapsedBlocks() == 0) return false;
    const TField* text = doc.FindFieldOfClassAt(TDocPos{i, 0, 0, 0}, kFieldNoteText);
    if (!text || !text->Linked) return false;
    const int32_t mark = doc.FieldRange(*text->Linked).Start.Par;
    return doc.StoryOfPar(mark) == kStoryMain && CollapsedBlockOf(doc, mark) >= 0;
}

bool TDoc::IsParHidden(int32_t i) const {
    return IsVMergeContinuation(*this, i) || CollapsedBlockOf(*this, i) >= 0 || IsNoteHiddenByCollapse(*this, i);
}

int32_t TDoc::NearestVisiblePar(int32_t i) const {
    if (i < 0 || i >= Pars.Count) return i;
    // Each step goes to an earlier paragraph, so the walk ends.
    for (;;) {
        const int32_t k = CollapsedBlockOf(*this, i);
        if (k >= 0) {
            i = CollapsedBlocks(*this)[size_t(k)].First - 1;
        } else if (i > 0 && IsNoteHiddenByCollapse(*this, i)) {
            --i;
        } else {
            return i;
        }
    }
}

TDocPos NearestVisiblePos(const TDoc& doc, const TDocPos& pos) {
    if (pos.Par < 0 || pos.Par >= doc.Pars.Count) return pos;
    const int32_t visible = doc.NearestVisiblePar(pos.Par);
    if (visible == pos.Par) return pos;
    TDocPos end;
    MakeDocPos(visible, doc.Par(visible)->Length, end);
    return end;
}

bool ToggleCollapsedHeading(TDoc& doc, const TDocPos& pos) {
    if (pos.Par < 0 || pos.Par >= doc.Pars.Count) return false;
    TPar& heading = *doc.Par(pos.Par);
    const bool collapse = heading.Format.Collapsed <= 0;
    if (collapse && !CanCollapseHeading(doc, pos.Par)) return false;
    if (!collapse && (doc.StoryOfPar(pos.Par) != kStoryMain || IsTablePar(doc, pos.Par))) return false;
    // The view's state, not an edit: no undo step, no modified mark.
    const int32_t from = PageToRebuild(doc, pos.Par);
    heading.Format.Collapsed = collapse ? 1 : 0;
    doc.StateFlags[kStateCollapsedBlocksStale] = 1;
    doc.UpdateCollapsedBlocks();
    TDocPos at = pos;
    at.Offset = std::clamp(at.Offset, 0, heading.Length);
    doc.Paginate(from, from);
    doc.PaginateToPos(at, at.Line);
    doc.PlaceCaret(at, kCaretCollapse);
    doc.InvalidateSpotlight();
    doc.Repaint();
    doc.RequestUiRefresh();
    return true;
}

namespace {

// Clears the flags of the headings whose blocks hold paragraph i, the
// outer ones after the inner; the first paragraph of the outermost heading
// expanded, or -1 when i was not hidden.
int32_t ExpandHeadingsHiding(TDoc& doc, int32_t i) {
    int32_t outermost = -1;
    for (int32_t k = CollapsedBlockOf(doc, i); k >= 0; k = CollapsedBlockOf(doc, i)) {
        const int32_t heading = CollapsedBlocks(doc)[size_t(k)].First - 1;
        TPar& par = *doc.Par(heading);
        if (par.Format.Collapsed <= 0) break;
        par.Format.Collapsed = 0;
        doc.StateFlags[kStateCollapsedBlocksStale] = 1;
        outermost = heading;
    }
    return outermost;
}

// The paragraph in the main text whose block decides whether paragraph i
// is shown: for a note's text, the paragraph of its reference mark.
int32_t ParDecidingVisibility(const TDoc& doc, int32_t i) {
    const int32_t story = doc.StoryOfPar(i);
    if (story != kStoryFootnotes && story != kStoryEndnotes) return i;
    const TField* text = doc.FindFieldOfClassAt(TDocPos{i, 0, 0, 0}, kFieldNoteText);
    if (!text || !text->Linked) return i;
    return doc.FieldRange(*text->Linked).Start.Par;
}

}  // namespace

int32_t RevealPar(TDoc& doc, int32_t i) {
    if (!doc.Form || i < 0 || i >= doc.Pars.Count || doc.UpdateCollapsedBlocks() == 0) return -1;
    const int32_t outer = ExpandHeadingsHiding(doc, ParDecidingVisibility(doc, i));
    if (outer >= 0) doc.UpdateCollapsedBlocks();
    return outer;
}

bool ExpandToReveal(TDoc& doc, const TCompoundFragment& fragment) {
    if (!doc.Form || fragment.Count() == 0 || doc.UpdateCollapsedBlocks() == 0) return false;
    bool changed = false;
    for (int32_t r = fragment.Count() - 1; r >= 0; --r) {
        const TDocRange& range = *fragment.GetRange(r);
        const int32_t first = std::clamp(std::min(range.Start.Par, range.End.Par), 0, doc.Pars.Count - 1);
        const int32_t last = std::clamp(std::max(range.Start.Par, range.End.Par), 0, doc.Pars.Count - 1);
        // The blocks meeting the range, from the last; expanding one may
        // uncover the block of a heading nested in it, found on the next round.
        for (;;) {
            doc.UpdateCollapsedBlocks();
            const std::vector<TCollapsedBlock>& blocks = CollapsedBlocks(doc);
            const auto after = std::upper_bound(blocks.begin(), blocks.end(), last,
                                                [](int32_t par, const TCollapsedBlock& b) { return par < b.First; });
            if (after == blocks.begin() || (after - 1)->Last < first) break;
            TPar& heading = *doc.Par((after - 1)->First - 1);
            if (heading.Format.Collapsed <= 0) break;
            heading.Format.Collapsed = 0;
            doc.StateFlags[kStateCollapsedBlocksStale] = 1;
            changed = true;
        }
        // Notes whose reference marks are hidden.
        for (int32_t p = last; p >= first; --p) {
            const int32_t story = doc.StoryOfPar(p);
            if (story == kStoryMain) break;
            if (story != kStoryFootnotes && story != kStoryEndnotes) continue;
            if (ExpandHeadingsHiding(doc, ParDecidingVisibility(doc, p)) >= 0) changed = true;
        }
    }
    if (!changed) return false;
    doc.UpdateCollapsedBlocks();
    doc.Paginate(0, 0);
    TDocPos at = doc.Caret;
    doc.PaginateToPos(at, at.Line);
    doc.PlaceCaret(at, 0);
    doc.InvalidateSpotlight();
    doc.Repaint();
    doc.RequestUiRefresh();
    return true;
}

bool ClearCollapsedHeadings(TDoc& doc) {
    bool any = false;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        if (par.Format.Collapsed == 0) continue;
        par.Format.Collapsed = 0;
        any = true;
    }
    if (!any) return false;
    doc.StateFlags[kStateCollapsedBlocksStale] = 1;
    doc.UpdateCollapsedBlocks();
    if (doc.Pages.Count > 0) {
        doc.Paginate(0, 0);
        TDocPos at = doc.Caret;
        doc.PaginateToPos(at, at.Line);
        doc.PlaceCaret(at, 0);
        doc.Repaint();
    }
    return true;
}

}  // namespace vlx
