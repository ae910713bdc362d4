// Operations on sections as a whole.

#include <memory>

#include "document/document.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/section.h"
#include "document/undo_steps.h"

namespace vlx {

void TDoc::AssignSectionFormat(TSection& target, const TSection& source) {
    if (Sections.IndexOf(&target) < 0 || Sections.IndexOf(&source) < 0)
        throw EEditRefused("The section is not in the document");
    if (&target == &source) return;
    // The step rebuilds the section index and lays the text out again from
    // the first paragraph of either section, so the boundary between them
    // is evaluated anew.
    TSubOperation::Do(std::make_unique<TAssignSectOperation>(*this, target, source));
}

}  // namespace vlx
