/*
 * Creates a compound file with a single 1536-byte stream and reports success only when that stream
 * was created and written in full.
 */
#include "tests/formats/office/doc/word_test_files.h"

#include "foundation/unicode.h"
#include "platform/ole/storage.h"

namespace vlx {

bool WriteWordFileWithoutTableStream(const std::string& path) {
    IStorage* storage = nullptr;
    if (StgCreateDocfile(Utf8ToUtf16(path).c_str(), 0x1012, 0, &storage) != S_OK) return false;
    IStream* stream = nullptr;
    bool done = storage->CreateStream(u"WordDocument", 0x1012, 0, 0, &stream) == S_OK;
    if (done) {
        std::string fib(1536, '\0');
        // Magic 0xA5EC, version 193, and the flag that names "1Table" as the table stream, which
        // is not created.
        fib[0] = char(0xEC), fib[1] = char(0xA5), fib[2] = char(193), fib[0x0B] = 0x02;
        ULONG written = 0;
        done = stream->Write(fib.data(), ULONG(fib.size()), &written) == S_OK && written == fib.size();
        stream->Release();
    }
    storage->Release();
    return done;
}

}  // namespace vlx
