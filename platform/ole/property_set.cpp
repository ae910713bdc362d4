// Property sets: the serialized form of one section of properties in a
// stream of a compound file.

#include "platform/ole/property_set.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Stores a table of typed values under numeric ids in one stream of a storage and reads it back.
// Opening loads the whole stream, and parsing turns the section that matches the requested id into
// a map; reads, writes, deletions and enumeration then work on that map alone. Commit serializes
// the map again and recreates the stream, and the destructor does so for changes not yet saved.
// Each set holds a reference on its storage, so the storage is still there for that last write.
const FMTID FMTID_SummaryInformation = {0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
const FMTID FMTID_DocSummaryInformation = {
        0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
const FMTID FMTID_UserDefinedProperties = {
        0xD5CDD505, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};

namespace {

// Property set streams above this size are not read.
constexpr uint32_t kMaxSetSize = 16 * 1024 * 1024;

bool SameGuid(const GUID_OLE& a, const GUID_OLE& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Add16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Add32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void AddGuid(std::vector<uint8_t>& out, const GUID_OLE& g) {
    Add32(out, g.Data1);
    Add16(out, g.Data2);
    Add16(out, g.Data3);
    out.insert(out.end(), g.Data4, g.Data4 + 8);
}
GUID_OLE GetGuid(const uint8_t* p) {
    GUID_OLE g{};
    g.Data1 = Get32(p);
    g.Data2 = uint16_t(p[4] | p[5] << 8);
    g.Data3 = uint16_t(p[6] | p[7] << 8);
    std::memcpy(g.Data4, p + 8, 8);
    return g;
}

// A null result means that the set is not supported; Create, Open and Delete test for it, and
// Commit relies on the tests in Create and Open.
const char16_t* StreamNameOf(const FMTID& id) {
    if (SameGuid(id, FMTID_SummaryInformation)) return u"\x5SummaryInformation";
    // The literal is split after the escape because D is a hexadecimal digit: unsplit, \x5D would
    // be read as one character. Both ids share this stream, and Parse tells their sections apart
    // by id.
    if (SameGuid(id, FMTID_DocSummaryInformation) || SameGuid(id, FMTID_UserDefinedProperties))
        return u"\x5"
               u"DocumentSummaryInformation";
    return nullptr;
}

// One value as stored: the type, the number (integers, booleans, file
// times) and the bytes of a string (8-bit without its zero, or UTF-16).
struct TValue {
    VARTYPE Type = VT_EMPTY;
    uint64_t Number = 0;
    std::string Bytes;
    std::u16string Wide;
};

template <class Interface>
class TRefCounted : public Interface {
public:
    HRESULT QueryInterface(const GUID_OLE& iid, void** object) override {
        if (!object) return E_POINTER;
        if (SameGuid(iid, IID_IUnknown)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++Refs; }
    ULONG Release() override {
        const ULONG left = --Refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    std::atomic<ULONG> Refs{1};
};

class TPropEnum final : public TRefCounted<IEnumSTATPROPSTG> {
public:
    explicit TPropEnum(std::vector<STATPROPSTG> items) : Items(std::move(items)) {}
    HRESULT Next(ULONG celt, STATPROPSTG* out, ULONG* fetched) override {
        if (!out) return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        while (n < celt && At < Items.size()) out[n++] = Items[At++];
        if (fetched) *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override {
        const size_t left = Items.size() - At;
        At += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        At = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumSTATPROPSTG** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        auto* copy = new TPropEnum(Items);
        copy->At = At;
        *out = copy;
        return S_OK;
    }

private:
    std::vector<STATPROPSTG> Items;
    size_t At = 0;
};

class TPropertyStorage final : public TRefCounted<IPropertyStorage> {
public:
    TPropertyStorage(IStorage* storage, const FMTID& id, const CLSID& clsid, bool writable)
        : Storage(storage), Id(id), Clsid(clsid), Writable(writable) {
        Storage->AddRef();
    }
    ~TPropertyStorage() override {
        // Commit uses Storage, so it has to run before the reference is given up. A destructor
        // can't return the result; a caller that needs it calls Commit first.
        if (Dirty) Commit(0);
        Storage->Release();
    }
    HRESULT Parse(const std::vector<uint8_t>& bytes);

    HRESULT ReadMultiple(ULONG count, const PROPSPEC specs[], PROPVARIANT values[]) override {
        if (count && (!specs || !values)) return STG_E_INVALIDPOINTER;
        bool any = false;
        for (ULONG i = 0; i < count; ++i) {
            // The slot is overwritten without being freed, so a value left from an earlier read
            // has to go through PropVariantClear first. A specification by name stays VT_EMPTY, as
            // does an id the set lacks.
            values[i] = PROPVARIANT{};
            if (specs[i].ulKind != PRSPEC_PROPID) continue;
            const auto it = Values.find(specs[i].propid);
            if (it == Values.end()) continue;
            any = true;
            const TValue& v = it->second;
            values[i].vt = v.Type;
            switch (v.Type) {
                case VT_LPSTR: {
                    auto* s = static_cast<char*>(CoTaskMemAlloc(v.Bytes.size() + 1));
                    std::memcpy(s, v.Bytes.data(), v.Bytes.size());
                    s[v.Bytes.size()] = 0;
                    values[i].pszVal = s;
                    break;
                }
                case VT_LPWSTR: {
                    auto* s = static_cast<char16_t*>(CoTaskMemAlloc((v.Wide.size() + 1) * 2));
                    std::copy(v.Wide.begin(), v.Wide.end(), s);
                    s[v.Wide.size()] = 0;
                    values[i].pwszVal = s;
                    break;
                }
                case VT_I2:
                // Going through uint16_t restores the sign: -1 is stored as 0xFFFF and comes back
                // as -1.
                case VT_BOOL: values[i].iVal = SHORT(uint16_t(v.Number)); break;
                case VT_I4:
                case VT_UI4: values[i].ulVal = ULONG(v.Number); break;
                default: values[i].uhVal = v.Number; break;
            }
        }
        return any ? S_OK : S_FALSE;
    }
    HRESULT WriteMultiple(ULONG count, const PROPSPEC specs[], const PROPVARIANT values[], PROPID) override {
        if (!Writable) return STG_E_ACCESSDENIED;
        if (count && (!specs || !values)) return STG_E_INVALIDPOINTER;
        for (ULONG i = 0; i < count; ++i) {
            if (specs[i].ulKind != PRSPEC_PROPID || specs[i].propid < 1) return STG_E_INVALIDPARAMETER;
            TValue v;
            v.Type = values[i].vt;
            switch (v.Type) {
                case VT_LPSTR: v.Bytes = values[i].pszVal ? values[i].pszVal : ""; break;
                case VT_LPWSTR: v.Wide = values[i].pwszVal ? values[i].pwszVal : u""; break;
                case VT_I2:
                case VT_BOOL: v.Number = uint16_t(values[i].iVal); break;
                case VT_I4:
                case VT_UI4: v.Number = values[i].ulVal; break;
                case VT_FILETIME: v.Number = values[i].uhVal; break;
                // Writing an empty value deletes the property; continue goes on with the next i of
                // the loop and skips the assignment after the switch.
                case VT_EMPTY: Values.erase(specs[i].propid); continue;
                default: return STG_E_INVALIDPARAMETER;
            }
            Values[specs[i].propid] = std::move(v);
        }
        Dirty = true;
        return S_OK;
    }
    HRESULT DeleteMultiple(ULONG count, const PROPSPEC specs[]) override {
        if (!Writable) return STG_E_ACCESSDENIED;
        for (ULONG i = 0; i < count; ++i)
            if (specs[i].ulKind == PRSPEC_PROPID) Values.erase(specs[i].propid);
        Dirty = true;
        return S_OK;
    }
    HRESULT Commit(DWORD) override;
    HRESULT Revert() override { return S_OK; }
    HRESULT Enum(IEnumSTATPROPSTG** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        std::vector<STATPROPSTG> items;
        // The list is a snapshot in ascending id order, the order of the map; later changes to the
        // set don't show in it.
        for (const auto& [id, v] : Values) items.push_back(STATPROPSTG{nullptr, id, v.Type});
        *out = new TPropEnum(std::move(items));
        return S_OK;
    }

    bool Dirty = false;

private:
    IStorage* Storage;
    FMTID Id;
    CLSID Clsid;
    bool Writable;
    std::map<PROPID, TValue> Values;
};

// Checks the header, finds the section for Id and loads its values. Value offsets count from the
// start of the section, and types outside the switch are skipped. A failure may leave some values
// loaded, but Dirty is still false, so when Open releases the set nothing is written back.
HRESULT TPropertyStorage::Parse(const std::vector<uint8_t>& bytes) {
    const size_t size = bytes.size();
    const uint8_t* b = bytes.data();
    // The first 28 bytes are the fixed header that Commit writes: 2 + 2 + 4 + 16 + 4, with the
    // section count last, at offset 24.
    if (size < 28 || b[0] != 0xFE || b[1] != 0xFF) return STG_E_INVALIDHEADER;
    const uint32_t sections = Get32(b + 24);
    size_t section = SIZE_MAX;
    // The size test bounds the loop whatever count the stream claims: an entry takes 20 bytes, so
    // a stream of 48 bytes has room for i = 0 and stops at i = 1.
    for (uint32_t i = 0; i < sections && 28 + 20 * size_t(i) + 20 <= size; ++i) {
        const uint8_t* entry = b + 28 + 20 * size_t(i);
        if (SameGuid(GetGuid(entry), Id)) {
            section = Get32(entry + 16);
            break;
        }
    }
    if (section == SIZE_MAX || section > size || size - section < 8) return STG_E_INVALIDHEADER;
    const uint8_t* s = b + section;
    const size_t limit = std::min<size_t>(Get32(s), size - section);
    const uint32_t count = Get32(s + 4);
    // Dividing avoids the overflow that 8 * count could have: a limit of 40 leaves room for (40 -
    // 8) / 8 = 4 entries.
    if (limit < 8 || count > (limit - 8) / 8) return STG_E_INVALIDHEADER;
    for (uint32_t i = 0; i < count; ++i) {
        const PROPID id = Get32(s + 8 + 8 * size_t(i));
        const size_t at = Get32(s + 12 + 8 * size_t(i));
        if (id == 0 || id >= 0x80000000u) continue;  // dictionary and special ids
        // The test at > limit comes first so that limit - at can't wrap; the 4 bytes are for the
        // type.
        if (at > limit || limit - at < 4) return STG_E_INVALIDHEADER;
        const uint8_t* p = s + at + 4;
        const size_t room = limit - at - 4;
        TValue v;
        v.Type = VARTYPE(Get32(s + at));
        switch (v.Type) {
            case VT_I2:
            case VT_BOOL:
                if (room < 2) return STG_E_INVALIDHEADER;
                v.Number = uint16_t(p[0] | p[1] << 8);
                break;
            case VT_I4:
            case VT_UI4:
                if (room < 4) return STG_E_INVALIDHEADER;
                v.Number = Get32(p);
                break;
            case VT_FILETIME:
                if (room < 8) return STG_E_INVALIDHEADER;
                v.Number = uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32;
                break;
            case VT_LPSTR: {
                if (room < 4) return STG_E_INVALIDHEADER;
                const uint32_t n = Get32(p);
                if (n > room - 4) return STG_E_INVALIDHEADER;
                const char* text = reinterpret_cast<const char*>(p + 4);
                // The count includes the terminating zero, but the text ends at the first zero
                // found within it, so zeros behind the text aren't kept.
                v.Bytes.assign(text, std::find(text, text + n, '\0'));
                break;
            }
            case VT_LPWSTR: {
                if (room < 4) return STG_E_INVALIDHEADER;
                const uint32_t n = Get32(p);
                // Here the count is in 16-bit units, so a room of 11 bytes allows (11 - 4) / 2 = 3
                // of them.
                if (n > (room - 4) / 2) return STG_E_INVALIDHEADER;
                for (uint32_t k = 0; k < n; ++k) {
                    const char16_t c = char16_t(p[4 + 2 * k] | p[5 + 2 * k] << 8);
                    if (c == 0) break;
                    v.Wide.push_back(c);
                }
                break;
            }
            default: continue;
        }
        // When an id occurs twice, the later entry replaces the earlier one.
        Values[id] = std::move(v);
    }
    return S_OK;
}

HRESULT TPropertyStorage::Commit(DWORD) {
    // A read-only set can't have changes, since WriteMultiple and DeleteMultiple refuse it, so
    // there is nothing to save.
    if (!Writable) return S_OK;
    std::vector<uint8_t> values;
    std::vector<std::pair<PROPID, uint32_t>> offsets;
    // Offsets count from the section start, past the size, the count and 8 bytes for each table
    // entry. With two VT_I4 values head is 24, the first lies at 24 and the second at 32.
    const uint32_t head = 8 + 8 * uint32_t(Values.size());
    for (const auto& [id, v] : Values) {
        offsets.emplace_back(id, head + uint32_t(values.size()));
        Add32(values, v.Type);
        switch (v.Type) {
            case VT_LPSTR:
                Add32(values, uint32_t(v.Bytes.size() + 1));
                values.insert(values.end(), v.Bytes.begin(), v.Bytes.end());
                values.push_back(0);
                break;
            case VT_LPWSTR:
                // Type, count and 3 units for a text of 2 characters make 4 + 4 + 6 = 14 bytes,
                // which the loop after the switch pads to 16 so that the next offset is a multiple
                // of 4.
                Add32(values, uint32_t(v.Wide.size() + 1));
                for (const char16_t c : v.Wide) Add16(values, c);
                Add16(values, 0);
                break;
            case VT_I2:
            case VT_BOOL: Add16(values, uint32_t(v.Number)); break;
            case VT_FILETIME:
                Add32(values, uint32_t(v.Number));
                Add32(values, uint32_t(v.Number >> 32));
                break;
            default: Add32(values, uint32_t(v.Number)); break;
        }
        while (values.size() % 4) values.push_back(0);
    }
    std::vector<uint8_t> out;
    Add16(out, 0xFFFE);
    Add16(out, 0);
    Add32(out, 0x00020006);
    AddGuid(out, Clsid);
    Add32(out, 1);
    AddGuid(out, Id);
    // The one section starts right after the header and its entry: 28 + 20 = 48.
    Add32(out, 48);
    Add32(out, head + uint32_t(values.size()));
    Add32(out, uint32_t(Values.size()));
    for (const auto& [id, at] : offsets) {
        Add32(out, id);
        Add32(out, at);
    }
    out.insert(out.end(), values.begin(), values.end());
    IStream* stream = nullptr;
    HRESULT hr =
            Storage->CreateStream(StreamNameOf(Id), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (hr < 0) return hr;
    ULONG written = 0;
    hr = stream->Write(out.data(), ULONG(out.size()), &written);
    stream->Release();
    // After a failure Dirty keeps its value, so another Commit or the destructor tries again.
    if (hr >= 0) Dirty = false;
    return hr;
}

class TPropertySetStorage final : public TRefCounted<IPropertySetStorage> {
public:
    explicit TPropertySetStorage(IStorage* storage) : Storage(storage) { Storage->AddRef(); }
    ~TPropertySetStorage() override { Storage->Release(); }
    HRESULT QueryInterface(const GUID_OLE& iid, void** object) override {
        if (object && SameGuid(iid, IID_IPropertySetStorage)) {
            *object = static_cast<IPropertySetStorage*>(this);
            AddRef();
            return S_OK;
        }
        return TRefCounted<IPropertySetStorage>::QueryInterface(iid, object);
    }
    HRESULT Create(const FMTID& id, const CLSID* clsid, DWORD, DWORD, IPropertyStorage** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (!StreamNameOf(id)) return STG_E_INVALIDPARAMETER;
        auto* set = new TPropertyStorage(Storage, id, clsid ? *clsid : CLSID{}, true);
        // Nothing has reached the storage yet; the mark makes the destructor write the stream even
        // when no value was ever set.
        set->Dirty = true;
        *out = set;
        return S_OK;
    }
    HRESULT Open(const FMTID& id, DWORD mode, IPropertyStorage** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        const char16_t* name = StreamNameOf(id);
        if (!name) return STG_E_FILENOTFOUND;
        IStream* stream = nullptr;
        HRESULT hr = Storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
        if (hr < 0) return hr;
        STATSTG stat{};
        stream->Stat(&stat, STATFLAG_NONAME);
        // The size is checked before the buffer is allocated, so the stream's claim can't make it
        // larger than 16 MiB.
        if (stat.cbSize > kMaxSetSize) {
            stream->Release();
            return STG_E_INSUFFICIENTMEMORY;
        }
        std::vector<uint8_t> bytes(size_t(stat.cbSize));
        ULONG got = 0;
        hr = stream->Read(bytes.data(), ULONG(bytes.size()), &got);
        stream->Release();
        if (hr < 0) return hr;
        // After a short read Parse must see the bytes that arrived, not the zeros behind them.
        bytes.resize(got);
        // The low two bits of mode hold the access: STGM_READ is 0 and leaves the set read-only,
        // while STGM_WRITE (1) and STGM_READWRITE (2) make it writable.
        auto* set = new TPropertyStorage(Storage, id, CLSID{}, (mode & 3) != 0);
        hr = set->Parse(bytes);
        if (hr < 0) {
            set->Release();
            return hr;
        }
        *out = set;
        return S_OK;
    }
    HRESULT Delete(const FMTID& id) override {
        const char16_t* name = StreamNameOf(id);
        if (!name) return STG_E_FILENOTFOUND;
        return Storage->DestroyElement(name);
    }

private:
    IStorage* Storage;
};

}  // namespace

HRESULT PropVariantClear(PROPVARIANT* pvar) {
    if (!pvar) return S_OK;
    // The strings come from CoTaskMemAlloc in ReadMultiple. Going back to VT_EMPTY afterwards
    // drops the freed pointer, so clearing the same value twice does no harm.
    if (pvar->vt == VT_LPSTR) CoTaskMemFree(pvar->pszVal);
    if (pvar->vt == VT_LPWSTR) CoTaskMemFree(pvar->pwszVal);
    *pvar = PROPVARIANT{};
    return S_OK;
}

// The new object takes its own reference on pStorage, so the caller may release its own at once.
HRESULT StgCreatePropSetStg(IStorage* pStorage, DWORD, IPropertySetStorage** ppPropSetStg) {
    if (!ppPropSetStg) return STG_E_INVALIDPOINTER;
    *ppPropSetStg = nullptr;
    if (!pStorage) return STG_E_INVALIDPOINTER;
    *ppPropSetStg = new TPropertySetStorage(pStorage);
    return S_OK;
}
