// The Word binary reader on arbitrary bytes, opened as a memory block: the
// input is either a whole compound file or, when it does not start as one,
// the "WordDocument" stream (the first half) and the table stream (the
// rest) that the target wraps into a compound file in memory. Whatever the
// bytes, reading ends with success or failure and leaves a document whose
// paragraphs walk cleanly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/open.h"
#include "platform/ole/storage.h"

namespace {

std::vector<uint8_t> Wrap(const uint8_t* data, size_t size) {
    ILockBytes* bytes = nullptr;
    CreateILockBytesInMemory(&bytes);
    IStorage* storage = nullptr;
    StgCreateDocfileOnILockBytes(bytes, 0x1012, 0, &storage);
    const size_t half = size / 2;
    const struct {
        const char16_t* Name;
        const uint8_t* Data;
        size_t Size;
    } streams[] = {{u"WordDocument", data, half},
                   {u"1Table", data + half, size - half},
                   {u"0Table", data + half, size - half}};
    for (const auto& s : streams) {
        IStream* stream = nullptr;
        if (storage->CreateStream(s.Name, 0x1012, 0, 0, &stream) != S_OK) continue;
        ULONG written = 0;
        (void)stream->Write(s.Data, ULONG(s.Size), &written);
        stream->Release();
    }
    storage->Commit(0);
    storage->Release();
    const uint8_t* out = nullptr;
    size_t outSize = 0;
    std::vector<uint8_t> file;
    if (GetLockBytesMemory(bytes, &out, &outSize)) file.assign(out, out + outSize);
    bytes->Release();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::vector<uint8_t> input;
    if (size >= 8 && std::memcmp(data, kSignature, 8) == 0)
        input.assign(data, data + size);
    else
        input = Wrap(data, size);
    vlx::TDoc doc;
    vlx::TDocOpeningOptions options;
    options.Source = vlx::kSourceMemory;
    options.Format = vlx::kFormatDoc;
    options.Data = input.data();
    options.Size = int32_t(input.size());
    static_cast<void>(Open(doc, options));  // refusing an input is a normal outcome
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        vlx::TPar& par = *doc.Par(i);
        const vlx::TPlainText plain(par);
        (void)plain;
    }
    return 0;
}
