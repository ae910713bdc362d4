// Feeds arbitrary bytes to the binary form reader: as a form read into a
// form instance, as a translation read over one, and as a form whose root
// class the data names.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_forms.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vlx::fuzz_forms::RegisterClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    vlx::fuzz_forms::ReadForms(data, size);
    return 0;
}
