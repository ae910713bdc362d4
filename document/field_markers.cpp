// Field markers across edits: which markers an insertion or deletion takes
// out and puts back, and the order of note texts after their reference
// marks moved.

#include "document/document.h"

namespace vlx {

void TDoc::SortNoteTexts() {}

}  // namespace vlx
