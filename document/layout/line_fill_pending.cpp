// Stand-ins for line filling until it is built:
// weak definitions, so that the real ones replace them when they are linked.

#include "document/document.h"
#include "document/layout/line.h"

namespace vlx {

__attribute__((weak)) void TLine::Fill(int32_t& bytesLeft, const uint8_t*& cursor, const char16_t*, TWrapContext*) {
    cursor += std::max(bytesLeft, 0);
    bytesLeft = 0;
    Count = 0;
}

__attribute__((weak)) TCharFormat& LayoutCharFormat() {
    static TCharFormat format = DefaultCharFormat();
    return format;
}

__attribute__((weak)) void PrepareLineFormat(TPar&, const TCharFormat& format) { LayoutCharFormat() = format; }

}  // namespace vlx
