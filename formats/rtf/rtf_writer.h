#pragma once
// The RTF writer: a document, or a range of it, as the program's native
// format, through the writer output context. Serves RTF (format 0), the
// enciphered document (4) and ODF and Windows Write documents (3, 5), which
// are saved as RTF.

#include <cstdint>

namespace vlx {

class DocWriterOutput;

// 0 on success, 2 when an exception (also the abort of a cancelled write)
// occurred.
uint8_t WriteRtf(DocWriterOutput& out);

}  // namespace vlx
