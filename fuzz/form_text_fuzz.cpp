// Feeds arbitrary bytes to the text form converter (as a translated form of
// a language pack would come), and reads what it converts.

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/forms.h"
#include "foundation/memory.h"
#include "fuzz/fuzz_forms.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vlx::fuzz_forms::RegisterClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    if (size > (1u << 20)) return 0;
    TMemory out;
    out.AppendString("TPF0");
    if (ConvertFormText(std::span<const uint8_t>(data, size), out))
        fuzz_forms::ReadForms(out.Data, static_cast<size_t>(out.Size));
    return 0;
}
