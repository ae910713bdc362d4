#pragma once
// Moving content between documents as file data: reading a file or a memory
// block into a document, and writing a range of a document into memory. The
// readers and writers build on the document model, so the model reaches them
// through these hooks; the formats layer installs them at start-up
// (InstallDocumentTransfer, formats/transfer.h), as vlxtool and tests do.
// Without them nothing can be loaded or written: Load answers 0 and
// SaveRange fails.

#include <cstdint>
#include <functional>
#include <string_view>

#include "document/position.h"

namespace vlx {

class TDoc;
class TMemory;

struct TDocTransfer {
    // Reads into the empty document the named file (data null) or the
    // memory block of size bytes. format: the file format code, or any
    // value above 6 to detect it (a memory block is read in the format
    // given). Nonzero when the document was read.
    std::function<int32_t(TDoc& doc, std::u16string_view fileName, const uint8_t* data, int32_t size, int32_t format)>
            Load;
    // Appends the range of the document, written in the format (0 RTF), to
    // out; flags are the writers' save flags. 0 written, 2 failed.
    std::function<uint8_t(TDoc& doc, const TDocRange& range, int32_t format, uint8_t flags, TMemory& out)> SaveRange;
};

TDocTransfer& DocTransfer();

}  // namespace vlx
