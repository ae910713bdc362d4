// Feeds arbitrary bytes to the string lists' text loading (in each encoding)
// and to the form-data reader of streamed string properties.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/component.h"
#include "foundation/exception.h"
#include "foundation/streams.h"
#include "foundation/strings.h"

// Sends one input down two separate paths: three kinds of list load it as text and save it again,
// then a fresh list reads it as streamed items. Only the second path catches Exception, so one
// thrown while loading or saving text leaves the function.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    // The 1 MiB cap also keeps the casts of size to int32_t exact.
    if (size > (1u << 20)) return 0;
    for (int kind = 0; kind < 3; ++kind) {
        std::unique_ptr<TStringList> list(kind == 0   ? NewStringList()
                                          : kind == 1 ? NewAnsiStringListForLanguage(1049)
                                                      : NewWideStringList());
        TMemoryStream stream;
        stream.WriteBuffer(data, static_cast<int32_t>(size));
        // Back to the start, so that loading begins at the first input byte.
        stream.SetPosition(0);
        list->LoadFromStream(stream);
        TMemoryStream out;
        list->SaveToStream(out);
    }
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int32_t>(size));
    stream.SetPosition(0);
    try {
        TStringList list;
        TReader reader(&stream, 4096);
        list.ReadItems(&reader);
    } catch (const Exception&) {}
    return 0;
}
