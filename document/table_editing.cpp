// Table editing: row formats and the repair of a table after a structural
// edit.

#include <memory>

#include "document/document.h"
#include "document/operations.h"
#include "document/undo_steps.h"

namespace vlx {

void TDoc::FormatRows(const TFormatRowsParams& request) {
    auto step = std::make_unique<TFormatRowsOperation>(*this, request);
    if (!step->Empty()) TSubOperation::Do(std::move(step));
}

int32_t TDoc::NormalizeTable(int32_t /*i*/) { return 0; }

}  // namespace vlx
