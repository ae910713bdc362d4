#pragma once
// The RTF writer: a document, or a range of it, as the program's native
// format (RTF 1 with a few control words of the program's own), emitted
// through the writer output context of one save. Serves RTF (format 0), the
// enciphered document (4) and ODF and Windows Write documents (3, 5), which
// are saved as RTF.

#include <cstdint>

namespace vlx {

class DocWriterOutput;

// Writes the range of the context's saving options. 0 on success, 2 when
// an exception occurred (a cancelled write error among them); the partial
// output is left to the caller.
uint8_t WriteRtf(DocWriterOutput& out);

// Binary picture data ("\bin") is written while this program-wide counter
// is above 0; WriteRtf raises it for a file save with the compact and binary
// options on, and the Safe Copy and clip-collection saves raise it too.
extern int32_t RtfBinaryDataCounter;

}  // namespace vlx
