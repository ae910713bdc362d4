/*
 * Fills an options record from plain arguments and passes it to Open or Save, whose result goes
 * back unchanged.
 */
#include "formats/transfer.h"

#include <string>

#include "document/document.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "formats/save.h"
#include "formats/writer_output.h"

namespace vlx {

int32_t LoadDocumentData(TDoc& doc, std::u16string_view fileName, const uint8_t* data, int32_t size, int32_t format) {
    TDocOpeningOptions options;
    options.Format = format;
    if (data) {
        if (size < 0) return 0;
        options.Source = kSourceMemory;
        // Only the pointer is stored here, so the caller's block must stay valid until Open
        // returns.
        options.Data = data;
        options.Size = size;
        options.FileName = std::u16string(fileName);
    } else {
        options.Source = kSourceFile;
        options.FileName = std::u16string(fileName);
    }
    return Open(doc, options);
}

uint8_t SaveRangeData(TDoc& doc, const TDocRange& range, int32_t format, uint8_t flags, TMemory& out) {
    TDocSavingOptions options;
    options.ToMemory = 1;
    options.Flags = flags;
    options.Range = range;
    options.Format = format;
    // The caller keeps ownership of the block; the writers append to it.
    options.Dest = &out;
    return Save(doc, options);
}

}  // namespace vlx
