// Page settings and style operations of the document.

#include <memory>

#include "document/document.h"
#include "document/operations.h"
#include "document/undo_steps.h"
#include "foundation/format_attributes.h"
#include "foundation/style_sheets.h"

namespace vlx {

void TDoc::ApplyStyle(const TCompoundFragment* selection, const TDocRange* range, const TParFormat* /*parFormat*/,
                      const TCharFormat* /*charFormat*/, bool /*withFormats*/, int32_t style) {
    TParFormat format = UndefinedParFormat();
    SetParAttr(format, kParStyle, style);
    FormatParagraphs(selection, range, format);
}

void TDoc::FormatStyleList(const TCompoundFragment* /*selection*/, const TDocRange* /*range*/,
                           std::unique_ptr<TFormatStyleListInfo> info) {
    if (!info || !info->Styles || info->Styles->Count == 0) return;
    TSubOperation::Do(std::make_unique<TFormatStyleListOperation>(*this, std::move(info)));
}

}  // namespace vlx
