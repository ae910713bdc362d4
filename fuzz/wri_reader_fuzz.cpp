// The Windows Write reader on arbitrary bytes, opened as a memory block in
// the Write format: whatever the header, the property pages, the font table
// and the pictures claim, reading ends (with success or failure) and leaves
// a document whose paragraphs walk cleanly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/open.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    const std::vector<uint8_t> input(data, data + size);
    vlx::TDoc doc;
    vlx::TDocOpeningOptions options;
    options.Source = vlx::kSourceMemory;
    options.Format = vlx::kFormatWri;
    options.Data = input.data();
    options.Size = int32_t(input.size());
    const int32_t result = Open(doc, options);
    if (result == 0 && doc.FailureReason.empty()) std::abort();
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        vlx::TPar& par = *doc.Par(i);
        const vlx::TPlainText plain(par);
        (void)plain;
    }
    return 0;
}
