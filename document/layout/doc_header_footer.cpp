// Headers and footers of the laid-out pages.

#include "document/document.h"
#include "document/layout/box.h"

namespace vlx {

void TDoc::LayOutHeadersFooters(TPage& /*page*/) {}

void TDoc::LayOutHeaderFooter(TPage& /*page*/, int32_t /*kind*/) {}

void TDoc::UpdatePageFields(TField* /*field*/, int32_t /*pageIndex*/, TDocRange& /*range*/) {}

void TPage::RelayoutHeaderFooter(TField* /*field*/) {}

void TPage::ClearEditedHeaderFooter() {}

}  // namespace vlx
