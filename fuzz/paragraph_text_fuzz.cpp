// Paragraph text as readers and paste build it from outside data: whatever
// the bytes, the text walks either report a damaged paragraph or answer
// consistently, and run resolution is idempotent.

#include <cstddef>
#include <cstdint>

#include "tests/document/paragraph_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vlx::test::TParagraphCheck* check = new vlx::test::TParagraphCheck;
    check->Run(data, size);
    return 0;
}
