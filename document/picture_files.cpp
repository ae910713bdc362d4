#include "document/document.h"
#include "document/section.h"

namespace vlx {

// No picture files are read yet: no shape is made.
TShape* TDoc::CreateShapeFromFile(std::u16string_view /*fileName*/, int32_t /*type*/, int32_t /*flags*/) {
    return nullptr;
}

// The caret page's text width and the page height less its top and bottom
// margins.
SIZE TDoc::CaretTextArea() {
    TPageParams params;
    CaretPageParams(params);
    return SIZE{params[kTextWidth], params[kPageHeight] - params[kMarginTop] - params[kMarginBottom]};
}

}  // namespace vlx
