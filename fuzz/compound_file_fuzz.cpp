// The compound-file reader on arbitrary bytes held in memory: open the
// storage, walk every storage, read every stream whole and every summary
// property set. Whatever the bytes, each call ends with success or an error
// and reads nothing outside the input.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ole/property_set.h"
#include "platform/ole/storage.h"

namespace {

// Visits the elements of one storage depth first: streams are read to their end, sub-storages are
// opened and handed back to this function. Elements that fail to open are skipped, since an error
// is a valid answer to malformed input.
void Walk(IStorage* storage, int depth) {
    // The root is depth 0, so storages down to depth 8 are listed and a deeper one returns at
    // once. This bounds the recursion whatever nesting the directory claims.
    if (depth > 8) return;
    IEnumSTATSTG* items = nullptr;
    if (storage->EnumElements(0, nullptr, 0, &items) != S_OK) return;
    STATSTG stat{};
    std::vector<uint8_t> buffer(65536);
    while (items->Next(1, &stat, nullptr) == S_OK) {
        if (stat.type == STGTY_STREAM) {
            IStream* stream = nullptr;
            if (storage->OpenStream(stat.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) == S_OK) {
                ULONGLONG total = 0;
                ULONG got = 0;
                while (stream->Read(buffer.data(), ULONG(buffer.size()), &got) == S_OK && got > 0) total += got;
                // A stream may end early but must not give more than its entry states: with cbSize
                // 100000, reads of 65536 and 34464 bytes pass, and one byte more aborts.
                if (total > stat.cbSize) std::abort();
                stream->Release();
            }
        } else {
            IStorage* sub = nullptr;
            if (storage->OpenStorage(stat.pwcsName, nullptr, STGM_READ, nullptr, 0, &sub) == S_OK) {
                Walk(sub, depth + 1);
                sub->Release();
            }
        }
        // The enumerator allocates the name for its caller, so it is freed for streams and
        // storages alike, after the opens that use it.
        CoTaskMemFree(stat.pwcsName);
    }
    items->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ILockBytes* bytes = nullptr;
    if (CreateILockBytesOnMemory(data, size, &bytes) != S_OK) std::abort();
    IStorage* storage = nullptr;
    const HRESULT hr = StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ, nullptr, 0, &storage);
    // Released before hr is tested, so both outcomes drop this reference; an opened storage holds
    // its own.
    bytes->Release();
    if (hr != S_OK) return 0;
    Walk(storage, 0);
    IPropertySetStorage* sets = nullptr;
    if (StgCreatePropSetStg(storage, 0, &sets) == S_OK) {
        for (const FMTID* id : {&FMTID_SummaryInformation, &FMTID_DocSummaryInformation}) {
            IPropertyStorage* set = nullptr;
            // A file need not contain either set.
            if (sets->Open(*id, STGM_READ, &set) != S_OK) continue;
            IEnumSTATPROPSTG* items = nullptr;
            if (set->Enum(&items) == S_OK) {
                STATPROPSTG item{};
                while (items->Next(1, &item, nullptr) == S_OK) {
                    PROPSPEC spec;
                    spec.propid = item.propid;
                    PROPVARIANT value;
                    set->ReadMultiple(1, &spec, &value);
                    PropVariantClear(&value);
                }
                items->Release();
            }
            set->Release();
        }
        sets->Release();
    }
    storage->Release();
    return 0;
}
