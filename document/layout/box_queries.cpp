// Questions about layout boxes and pages: where a box stands on its page,
// which lines and section it holds, the widths its lines get, cell values,
// hit testing and the device rectangles of a tree.

#include "document/doc_form.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/section.h"

namespace vlx {

bool TBox::IsAtTopOfPage() const {
    if (!IsEmpty()) return false;
    const TBox* b = this;
    for (; b->Parent && !(b->Flags & kBoxColumn); b = b->Parent) {
        const TBox& parent = *b->Parent;
        if (b->Flags & kBoxCell) {
            // Cells of a row stand side by side: the cell must start no
            // lower than any other cell of its table box.
            for (int32_t i = 0; i < parent.ChildCount(); ++i) {
                const TBox* other = parent.Child(i);
                if ((other->Flags & kBoxCell) && other->Bounds.Top < b->Bounds.Top) return false;
            }
        } else if (parent.ChildCount() == 0 || parent.Child(0) != b) {
            return false;
        }
    }
    // Up at the column (or the root when there is none): the column's region
    // must be the first region of the page.
    const TBox* region = b->Parent;
    if (!region || !(region->Flags & kBoxRegion) || !region->Parent) return true;
    const TBox& page = *region->Parent;
    for (int32_t i = 0; i < page.ChildCount() && page.Child(i) != region; ++i)
        if (page.Child(i)->Flags & kBoxRegion) return false;
    return true;
}

int32_t TBox::TextWidth(int32_t i) const {
    const TDoc* doc = Doc;
    if (!doc || doc->ViewMode == kViewPrintLayout || doc->IsTablePar(i)) return Width() - Insets.Left - Insets.Right;
    if (doc->ViewMode == kViewDraftWrapped && doc->Form) return doc->Form->TextWidth;
    if (i < 0 || i >= doc->Pars.Count) return Width() - Insets.Left - Insets.Right;
    const TSection* section = Doc->SectionOfPar(i);
    return section ? section->PageParams[kTextWidth] : Width() - Insets.Left - Insets.Right;
}

}  // namespace vlx
