// A document opened from memory (a DOCX package, or RTF for any other
// input), saved as DOCX into memory, opened again and saved again: the
// writer must turn whatever document a reader built from arbitrary bytes
// into a package that the DOCX reader opens, and a second round must give
// the same document as the first.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/model_dump.h"
#include "formats/open.h"
#include "formats/save.h"
#include "foundation/memory.h"
#include "foundation/settings.h"

namespace {

// Names the broken promise before stopping.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "docx_round_trip_fuzz: %s\n", what);
    std::abort();
}

bool Open(vlx::TDoc& doc, const uint8_t* data, size_t size, int32_t format) {
    doc.OpenOptions.SuppressOpenError = 1;
    vlx::TDocOpeningOptions options;
    options.Source = vlx::kSourceMemory;
    options.Format = format;
    options.Data = data;
    options.Size = int32_t(size);
    return Open(doc, options) != 0;
}

void SaveDocx(vlx::TDoc& doc, vlx::TMemory& saved) {
    vlx::TDocSavingOptions options;
    options.ToMemory = 1;
    options.Dest = &saved;
    options.Format = vlx::kFormatDocx;
    options.Range = MainTextRange(doc);
    if (Save(doc, options) != vlx::kSaveDone) Fail("a document that opened could not be saved as DOCX");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // As in batch use: a failed save reports nothing and asks nothing.
    vlx::SaveMarks.RunsHidden = true;
    // Every save stamps the user as the last to save; an empty name would
    // let the author stand in for it in the package (cp:lastModifiedBy).
    vlx::GeneralOptions.UsrName = u"Fuzz";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    std::vector<uint8_t> input;
    int32_t format = vlx::kFormatDocx;
    if (size >= 4 && std::memcmp(data, "PK\3\4", 4) == 0) {
        input.assign(data, data + size);
    } else {
        // The same input as the RTF reader's target.
        input = {'{', '\\', 'r', 't', 'f', '1', ' '};
        input.insert(input.end(), data, data + size);
        format = vlx::kFormatRtf;
    }
    vlx::TDoc source(false);
    if (!Open(source, input.data(), input.size(), format)) return 0;

    vlx::TMemory first;
    SaveDocx(source, first);
    vlx::TDoc once(false);
    if (!Open(once, first.Data, size_t(first.Size), vlx::kFormatDocx)) Fail("the saved package did not open");
    vlx::TMemory second;
    SaveDocx(once, second);
    vlx::TDoc twice(false);
    if (!Open(twice, second.Data, size_t(second.Size), vlx::kFormatDocx)) Fail("the second package did not open");
    // A save may drop escapes that change nothing; the dumps compare the
    // formats in force. The reader numbers the fields of notes and headers
    // as it meets them, which the order of the parts decides.
    constexpr int32_t kOptions = vlx::kDumpNoTimes | vlx::kDumpEscapeChanges;
    const std::string a = vlx::DumpWithoutFieldNumbers(vlx::DumpDocument(once, kOptions));
    const std::string b = vlx::DumpWithoutFieldNumbers(vlx::DumpDocument(twice, kOptions));
    if (a != b) {
        // The first line that differs, for whoever reads the crash.
        size_t start = 0;
        while (start < a.size() && start < b.size() && a[start] == b[start]) ++start;
        start = a.rfind('\n', start) == std::string::npos ? 0 : a.rfind('\n', start) + 1;
        std::fprintf(stderr, "first: %s\nsecond: %s\n", a.substr(start, a.find('\n', start) - start).c_str(),
                     b.substr(start, b.find('\n', start) - start).c_str());
        Fail("the second package reads back as another document than the first");
    }
    return 0;
}
