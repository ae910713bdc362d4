#pragma once
// The DOCX writer: a document, or a range of it, as a WordprocessingML
// package, entered from TDoc::Save for format 2. Every part is built as an
// XML tree, and the package is zipped in memory and handed to the save's
// output: the replacement file beside the document's file, or the caller's
// memory block.

#include <cstdint>

namespace vlx {

class DocWriterOutput;

// kSaveDone, or kSaveFailed with the document's FailureReason set.
uint8_t WriteDocx(DocWriterOutput& out);

}  // namespace vlx
