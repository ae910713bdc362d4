// The insert commands: page numbering of sections, envelopes added as a
// section of their own, and the manual hyphenation pass.

#include "document/insert_commands.h"

#include <algorithm>
#include <memory>

#include "document/document.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "foundation/list.h"

namespace vlx {

// ---- page numbering ----

bool TDoc::SetPageNumbering(const TPageNumbering& numbering) {
    if (numbering.NumberStyle > kMaxPageNumberStyle) throw EEditRefused("The page number style is not known");
    if (numbering.Start < -1) throw EEditRefused("Page numbers start at 0 or above");
    std::unique_ptr<TList> sections;
    if (Selection && !IsEmptyFragment(Selection.get())) {
        sections.reset(SectionsInSelection(*Selection));
    } else {
        TDocRange caret{Caret, Caret};
        sections.reset(SectionsInRange(caret));
    }
    auto step = std::make_unique<TFormatSectOperation>(*this);
    step->PageNumbersOnly = 1;
    bool changed = false;
    for (int32_t i = 0; i < sections->Count; ++i) {
        const TSection* section = sections->ItemAs<TSection>(i);
        if (!section) continue;
        changed = changed || section->PageNumberFormat != numbering.NumberStyle ||
                  section->PageNumberStart != numbering.Start;
        step->Sections.push_back(section->Handle);
        step->PageNumbers.emplace_back(numbering.NumberStyle, numbering.Start);
    }
    if (!changed) return false;
    TSubOperation::Do(std::move(step));
    TPostActions& post = CurrentPostActions();
    if (post.Selection) post.Selection->Assign(*Selection);
    return true;
}

TDocRange PageNumberingRange(TDoc& doc) {
    const int32_t lastMain = doc.StoryLastPar(kStoryMain);
    int32_t first = 0, last = lastMain;
    if (!doc.HeaderFooterText) {
        TDocRange range{doc.Caret, doc.Caret};
        if (doc.Selection && !IsEmptyFragment(doc.Selection.get())) doc.Selection->GetExtent(range);
        first = std::clamp(range.Start.Par, 0, lastMain);
        last = std::clamp(range.End.Par, first, lastMain);
        if (const TSection* s = doc.SectionOfPar(first)) first = std::clamp(s->FirstPar, 0, lastMain);
        if (const TSection* s = doc.SectionOfPar(last)) last = std::clamp(s->LastPar, first, lastMain);
    }
    return TDocRange{TDocPos{first, 0, 0, 0}, TDocPos{last, std::max(doc.ParLength(last) - 1, 0), 0, 0}};
}

}  // namespace vlx
