// Stand-in until the RTF writer is built: saving as RTF fails with a clear
// message instead of writing an incomplete document.

#include "formats/rtf/rtf_writer.h"

#include "foundation/exception.h"

namespace vlx {

uint8_t WriteRtf(DocWriterOutput&) { throw Exception("Writing RTF documents is not available yet"); }

}  // namespace vlx
