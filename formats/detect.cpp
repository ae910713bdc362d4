// Format detection.

#include "formats/detect.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "formats/office/wri/wri_reader.h"
#include "formats/office/zip/zip.h"
#include "foundation/file_utils.h"
#include "platform/ole/storage.h"

namespace vlx {

namespace {

constexpr std::string_view kRtfStart = "{\\rtf";
constexpr std::string_view kCodSignature = "987D Ttcad";
constexpr int64_t kCodMinSize = 59;
constexpr std::string_view kContentTypes = "[Content_Types].xml";
constexpr std::string_view kDocxMain =
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr std::string_view kDocxTemplate =
        "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
constexpr std::string_view kOdtMimeType = "application/vnd.oasis.opendocument.text";

// The first bytes of the input, as the first buffer holds them.
std::string_view Head(const TDocReadState& state) {
    const uint8_t* start = state.Buffer->Data;
    return std::string_view(reinterpret_cast<const char*>(start), size_t(state.DataEnd - start));
}

uint16_t Word16(std::string_view head, size_t at) {
    if (head.size() < at + 2) return 0;
    return uint16_t(uint8_t(head[at]) | uint8_t(head[at + 1]) << 8);
}

// The zip package on the file, opened the first time a test needs it.
TUnpackedZip* Package(TDocReadState& state) {
    if (state.Package) return state.Package->GetCount() > 0 ? state.Package.get() : nullptr;
    if (state.PackageFolder.empty()) state.PackageFolder = CreateTempFolder();
    if (state.Options.Source == kSourceMemory)
        state.Package = std::make_unique<TUnpackedZip>(
                std::span<const uint8_t>(state.Buffer->Data, size_t(state.DataEnd - state.Buffer->Data)),
                state.PackageFolder);
    else
        state.Package = std::make_unique<TUnpackedZip>(state.File, state.PackageFolder);
    return state.Package->GetCount() > 0 ? state.Package.get() : nullptr;
}

bool IsZip(const TDocReadState& state) {
    const std::string_view head = Head(state);
    return head.size() >= 4 && (Word16(head, 0) | uint32_t(Word16(head, 2)) << 16) == kZipLocalSignature;
}

std::string_view EntryText(TUnpackedZip& zip, std::u16string_view name, TMemory& bytes) {
    const std::u16string path = zip.FindEntry(name) ? std::u16string(name) : std::u16string();
    // Entries are listed with the package folder in front.
    if (!zip.ReadEntry(name, bytes)) return {};
    return std::string_view(reinterpret_cast<const char*>(bytes.Data), size_t(bytes.Size));
}

std::u16string MemberPath(const TDocReadState& state, std::string_view member) {
    return state.PackageFolder + std::u16string(member.begin(), member.end());
}

bool TestDocx(TDocReadState& state) {
    if (!IsZip(state)) return false;
    TUnpackedZip* zip = Package(state);
    if (!zip) return false;
    TMemory bytes;
    const std::string_view text = EntryText(*zip, MemberPath(state, kContentTypes), bytes);
    if (text.empty()) return false;
    return text.find(kDocxMain) != std::string_view::npos || text.find(kDocxTemplate) != std::string_view::npos;
}

bool TestOdt(TDocReadState& state) {
    if (!IsZip(state)) return false;
    TUnpackedZip* zip = Package(state);
    if (!zip) return false;
    TMemory bytes;
    return EntryText(*zip, MemberPath(state, "mimetype"), bytes) == kOdtMimeType;
}

// The Word test: a compound file whose "WordDocument" stream starts with a
// Word FIB (Word 6/95 or Word 97 and later). The storage is opened over the
// handle the document already holds (or over the memory block), so neither
// a read-only file nor one that others use needs a copy; when the test
// passes, the storage and the FIB stay in the read state for the reader.
bool TestDoc(TDocReadState& state) {
    if (state.WordTest != 0) return state.WordTest == 1;
    state.WordTest = 2;
    const std::string_view head = Head(state);
    if (state.FileSize < 512 || head.size() < 8 || std::memcmp(head.data(), kCompoundFileSignature, 8) != 0)
        return false;
    ILockBytes* bytes = nullptr;
    if (state.Options.Source == kSourceMemory)
        CreateILockBytesOnMemory(state.Buffer->Data, head.size(), &bytes);
    else
        CreateILockBytesOnHandle(state.File, &bytes);
    if (!bytes) return false;
    IStorage* storage = nullptr;
    const HRESULT hr = StgOpenStorageOnILockBytes(
            bytes, nullptr, STGM_DIRECT_SWMR | STGM_SHARE_DENY_WRITE | STGM_READWRITE, nullptr, 0, &storage);
    bytes->Release();
    if (hr < 0 || !storage) return false;
    std::vector<uint8_t> fib(kWordFibSize, 0);
    IStream* stream = nullptr;
    ULONG got = 0;
    if (storage->OpenStream(u"WordDocument", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) == S_OK) {
        if (stream->Read(fib.data(), ULONG(fib.size()), &got) < 0) got = 0;
        stream->Release();
    }
    const uint16_t ident = uint16_t(fib[0] | fib[1] << 8);
    const uint16_t version = uint16_t(fib[2] | fib[3] << 8);
    if (got < 4 || (ident != 0xA5DC && ident != 0xA5EC) || version <= 100) {
        storage->Release();
        return false;
    }
    if (state.WordStorage) state.WordStorage->Release();
    state.WordStorage = storage;
    state.WordFib = std::move(fib);
    state.WordTest = 1;
    return true;
}

// Write files of both layouts: Write's own and the older DOS one, which has
// 0 at byte 96.
bool TestWrite(const TDocReadState& state) {
    const std::string_view head = Head(state);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(head.data()), head.size());
    return WriteLayoutOf(bytes, state.FileSize) != TWriteLayout::None;
}

}  // namespace

bool DetectFormat(TDocReadState& state, int32_t format) {
    const std::string_view head = Head(state);
    switch (format) {
        case 0: return state.FileSize >= 6 && head.substr(0, kRtfStart.size()) == kRtfStart;
        case 1: return TestDoc(state);
        case 2: return TestDocx(state);
        case 3: return TestOdt(state);
        case 4: return state.FileSize >= kCodMinSize && head.substr(0, kCodSignature.size()) == kCodSignature;
        case 5: return TestWrite(state);
        default: return true;
    }
}

int32_t DetectFileFormat(TDocReadState& state) {
    for (const int32_t format : kDetectionOrder)
        if (DetectFormat(state, format)) return format;
    return 6;
}

}  // namespace vlx
