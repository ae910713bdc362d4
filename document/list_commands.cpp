// List commands of the document.

#include <memory>

#include "document/document.h"
#include "document/operations.h"
#include "document/lists.h"
#include "document/undo_steps.h"

namespace vlx {

// Wraps a list and a definition, whose ownership passes along, in an operation object handed to
// TSubOperation::Do to run.
void TDoc::FormatAutoList(const TAutoList& list, std::unique_ptr<TAutoList> definition) {
    TSubOperation::Do(std::make_unique<TFormatAutoListOperation>(*this, list, std::move(definition)));
}

}  // namespace vlx
