// RTF opened from memory, saved as RTF into memory and opened again: the
// writer must turn whatever document the reader built from arbitrary bytes
// into RTF that the reader opens, and both documents must walk cleanly.
// The writer meets states here that no document of the program's own makes,
// so this finds faults of the reader's bookkeeping faster than reading alone.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/open.h"
#include "formats/save.h"
#include "foundation/memory.h"

namespace {

// Names the broken promise before stopping.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "rtf_round_trip_fuzz: %s\n", what);
    std::abort();
}

bool Open(vlx::TDoc& doc, const uint8_t* data, size_t size) {
    vlx::TDocOpeningOptions options;
    options.Source = vlx::kSourceMemory;
    options.Format = vlx::kFormatRtf;
    options.Data = data;
    options.Size = int32_t(size);
    return Open(doc, options) != 0;
}

// Walks the plain text of every paragraph of every story.
void Walk(vlx::TDoc& doc) {
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        const vlx::TPlainText plain(*doc.Par(i));
        (void)plain;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // As in batch use: a failed save reports nothing and asks nothing.
    vlx::SaveMarks.RunsHidden = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    // The same input as the reader's target: the reader sees "{\rtf" first.
    std::vector<uint8_t> input = {'{', '\\', 'r', 't', 'f', '1', ' '};
    input.insert(input.end(), data, data + size);
    vlx::TDoc first;
    if (!Open(first, input.data(), input.size())) return 0;
    Walk(first);

    vlx::TMemory saved;
    vlx::TDocSavingOptions options;
    options.ToMemory = 1;
    options.Dest = &saved;
    options.Format = vlx::kFormatRtf;
    options.Range = MainTextRange(first);
    if (Save(first, options) != vlx::kSaveDone) Fail("a document that opened could not be saved");

    vlx::TDoc second;
    if (!Open(second, saved.Data, size_t(saved.Size))) Fail("the saved document did not open again");
    Walk(second);
    return 0;
}
