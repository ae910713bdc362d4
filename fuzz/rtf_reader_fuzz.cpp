// The RTF reader on arbitrary bytes, opened as a memory block: whatever the
// bytes, reading ends (with success or failure) and leaves a document whose
// paragraphs walk cleanly, and the caller's memory is left as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/open.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    // The reader sees "{\rtf" first, so the fuzzer spends its time inside.
    std::vector<uint8_t> input = {'{', '\\', 'r', 't', 'f', '1', ' '};
    input.insert(input.end(), data, data + size);
    const std::vector<uint8_t> copy = input;
    vlx::TDoc doc;
    vlx::TDocOpeningOptions options;
    options.Source = vlx::kSourceMemory;
    options.Format = vlx::kFormatRtf;
    options.Data = input.data();
    options.Size = int32_t(input.size());
    static_cast<void>(Open(doc, options));  // refusing an input is a normal outcome
    if (input != copy) std::abort();
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        vlx::TPar& par = *doc.Par(i);
        const vlx::TPlainText plain(par);
        (void)plain;
    }
    return 0;
}
