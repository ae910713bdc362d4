/*
 * Creates no metafile graphic: each extension asked for gets nullptr.
 */
#include "foundation/graphics.h"

namespace vlx {

TGraphic* NewMetafileGraphic(std::u16string_view) { return nullptr; }

}  // namespace vlx
