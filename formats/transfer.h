#pragma once
// Moving content between documents as file data: reading a file or a memory
// block into a document, and writing a range of a document into memory, as
// pasting, dragging, the clipboard and the Vezare bank do.

#include <cstdint>
#include <string_view>

namespace vlx {

class TDoc;
class TMemory;
struct TDocRange;

// Reads into the empty document the named file (data null) or the memory
// block of size bytes. format: the file format code, or any value above 6
// to detect it (a memory block is read in the format given). Nonzero when
// the document was read.
int32_t LoadDocumentData(TDoc& doc, std::u16string_view fileName, const uint8_t* data, int32_t size, int32_t format);
// Appends the range of the document, written in the format (0 RTF), to
// out; flags are the writers' save flags. 0 written, 2 failed.
uint8_t SaveRangeData(TDoc& doc, const TDocRange& range, int32_t format, uint8_t flags, TMemory& out);

}  // namespace vlx
