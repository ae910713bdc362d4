#include "foundation/format_description.h"

namespace vlx {

void FormatDescription(const TCharFormat* /*charFormat*/, const TParFormat* /*parFormat*/,
                       std::string_view /*separator*/, std::string& out, int32_t /*options*/) {
    out.clear();
}

}  // namespace vlx
