// TUnpackedZip: lists an archive mapped into memory and inflates entries on
// demand. The archive is outside data: every offset, size and count is
// checked against the mapped bytes before it is used, inflation is bounded by
// the declared size, and each entry's CRC is checked.

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "formats/office/xml/xml_tree.h"
#include "formats/office/zip/zip.h"
#include "foundation/encoding.h"
#include "foundation/exception.h"
#include "foundation/folders.h"
#include "foundation/streams.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"
#include "platform/kernel/mapping.h"

namespace vlx {

namespace {

namespace fs = std::filesystem;

// Names without the UTF-8 flag are in the OEM code page of the writers that
// made them.
constexpr uint32_t kOemCodePage = 437;
// Deflate cannot expand data by more than about 1032 to 1: a declared size
// beyond that is a lie, and believing it would allocate memory for nothing.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint32_t kInflateChunk = 65536;
constexpr size_t kMaxCommentBytes = 65535;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

std::u16string DecodeName(const uint8_t* bytes, size_t count, bool utf8) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes), count);
    if (utf8) return Utf8ToUtf16(raw);
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::u16string(raw.begin(), raw.end());
    return AnsiToWide(raw, kOemCodePage);
}

// The byte ranges [local header, end of data) of the entries listed so far;
// an entry whose range meets another's is damage (or a zip bomb that reuses
// one stream for many entries).
class TRegionSet {
public:
    bool Claim(uint64_t start, uint64_t end) {
        auto next = regions.lower_bound(start);
        if (next != regions.end() && next->first < end) return false;
        if (next != regions.begin() && std::prev(next)->second > start) return false;
        regions.emplace_hint(next, start, end);
        return true;
    }

private:
    std::map<uint64_t, uint64_t> regions;
};

// Feeds the entry's uncompressed bytes to sink in blocks; false when the
// data is damaged, longer or shorter than declared, or fails its CRC, or
// when sink refuses a block.
// Sizes that data of this method can have, within the reader's cap.
bool PlausibleSizes(const ZipEntryRecord& entry) {
    if (entry.UncompressedSize > kZipMaxEntrySize) return false;
    if (!entry.Deflated) return entry.CompressedSize == entry.UncompressedSize;
    return entry.UncompressedSize <= uint64_t(entry.CompressedSize) * kMaxDeflateRatio + 64;
}

template <class TSink>
bool UnpackEntry(const ZipEntryRecord& entry, TSink&& sink) {
    if (!PlausibleSizes(entry)) return false;
    uint32_t crc = 0;
    if (!entry.Deflated) {
        for (uint32_t done = 0; done < entry.UncompressedSize;) {
            const uint32_t n = std::min(kInflateChunk, entry.UncompressedSize - done);
            crc = static_cast<uint32_t>(crc32(crc, entry.Data + done, n));
            if (!sink(entry.Data + done, n)) return false;
            done += n;
        }
        return crc == entry.Crc;
    }
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
    struct TEnd {
        z_stream* zs;
        ~TEnd() { inflateEnd(zs); }
    } end{&zs};
    auto buffer = std::make_unique<uint8_t[]>(kInflateChunk);
    zs.next_in = const_cast<Bytef*>(entry.Data);
    zs.avail_in = entry.CompressedSize;
    uint64_t total = 0;
    for (;;) {
        zs.next_out = buffer.get();
        zs.avail_out = kInflateChunk;
        const int result = inflate(&zs, Z_NO_FLUSH);
        const uint32_t produced = kInflateChunk - zs.avail_out;
        if (produced > 0) {
            total += produced;
            if (total > entry.UncompressedSize) return false;
            crc = static_cast<uint32_t>(crc32(crc, buffer.get(), produced));
            if (!sink(buffer.get(), produced)) return false;
        }
        if (result == Z_STREAM_END) break;
        // Z_BUF_ERROR here means the input ran out before the stream ended.
        if (result != Z_OK) return false;
    }
    return total == entry.UncompressedSize && crc == entry.Crc;
}

std::string NativePath(std::u16string_view path) { return Utf16ToUtf8(path); }

// True when path, with symbolic links of its existing part resolved, lies
// strictly inside folder (an empty folder is the current one).
bool LiesInside(std::u16string_view folder, std::u16string_view path) {
    std::error_code ec;
    fs::path base = fs::absolute(folder.empty() ? fs::path(".") : fs::path(NativePath(folder)), ec);
    if (!ec) base = fs::weakly_canonical(base, ec);
    if (ec) return false;
    fs::path target = fs::absolute(fs::path(NativePath(path)), ec);
    if (!ec) target = fs::weakly_canonical(target, ec);
    if (ec) return false;
    if (!base.has_filename()) base = base.parent_path();  // drop a trailing separator
    auto b = base.begin();
    auto t = target.begin();
    for (; b != base.end(); ++b, ++t)
        if (t == target.end() || *b != *t) return false;
    return t != target.end() && !t->empty();
}

}  // namespace

TUnpackedZip::TUnpackedZip(HANDLE fileHandle, std::u16string_view prefix) {
    Wide = 1;
    const std::u16string normalized = ZipEntryPath(prefix);
    baseFolder = normalized.substr(0, normalized.rfind(u'/') + 1);
    LARGE_INTEGER size{};
    if (fileHandle == INVALID_HANDLE_VALUE || !GetFileSizeEx(fileHandle, &size) || size.QuadPart <= 0) return;
    mapping.Reset(CreateFileMappingW(fileHandle, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping.IsOpen()) return;
    view.Reset(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!view.IsOpen()) {
        mapping.Close();
        return;
    }
    List({static_cast<const uint8_t*>(view.Get()), static_cast<size_t>(size.QuadPart)}, normalized);
}

TUnpackedZip::TUnpackedZip(std::span<const uint8_t> data, std::u16string_view prefix) {
    Wide = 1;
    const std::u16string normalized = ZipEntryPath(prefix);
    baseFolder = normalized.substr(0, normalized.rfind(u'/') + 1);
    List(data, normalized);
}

TUnpackedZip::~TUnpackedZip() { Clear(); }

void TUnpackedZip::List(std::span<const uint8_t> data, std::u16string_view prefix) {
    const uint8_t* const base = data.data();
    const size_t size = data.size();
    if (!base || size < size_t(kZipEndRecordSize) || Le32(base) != kZipLocalHeaderSignature) return;

    // The end record is found by its signature from the back; a comment of
    // up to 65,535 bytes may follow it, and must fit in the file.
    const size_t last = size - kZipEndRecordSize;
    const size_t first = last > kMaxCommentBytes ? last - kMaxCommentBytes : 0;
    size_t endRecord = size;
    for (size_t p = last + 1; p-- > first;) {
        if (Le32(base + p) == kZipEndRecordSignature && p + kZipEndRecordSize + Le16(base + p + 20) <= size) {
            endRecord = p;
            break;
        }
    }
    if (endRecord == size) return;
    const uint32_t total = Le16(base + endRecord + 10);
    const uint64_t directory = Le32(base + endRecord + 16);
    if (directory > endRecord) return;

    // The records lie between the directory's start and the end record, so
    // their number is bounded by that span, whatever the count claims.
    std::vector<std::u16string> names;
    try {
        records.reserve(std::min<size_t>(total, (endRecord - directory) / kZipCentralHeaderSize));
        names.reserve(records.capacity());
        TRegionSet regions;
        uint64_t pos = directory;
        for (uint32_t i = 0; i < total; ++i) {
            if (pos + kZipCentralHeaderSize > endRecord) break;
            const uint8_t* record = base + pos;
            if (Le32(record) != kZipCentralHeaderSignature) break;
            const uint16_t flags = Le16(record + 8);
            const uint16_t method = Le16(record + 10);
            // Reading stops at the first entry it cannot read.
            if ((flags & kZipFlagEncrypted) != 0 || (method != 0 && method != 8)) break;
            const uint64_t next =
                    pos + kZipCentralHeaderSize + Le16(record + 28) + Le16(record + 30) + Le16(record + 32);
            if (next > endRecord) break;

            const uint64_t local = Le32(record + 42);
            if (local + kZipLocalHeaderSize > directory) break;
            const uint8_t* header = base + local;
            if (Le32(header) != kZipLocalHeaderSignature) break;
            const uint16_t nameBytes = Le16(header + 26);
            const uint64_t dataStart = local + kZipLocalHeaderSize + nameBytes + Le16(header + 28);
            const uint32_t compressedSize = Le32(record + 20);
            const uint64_t dataEnd = dataStart + compressedSize;
            if (dataEnd > directory || !regions.Claim(local, dataEnd)) break;
            pos = next;

            if (nameBytes == 0 || nameBytes > kZipMaxNameBytes) continue;
            std::u16string name =
                    ZipEntryPath(DecodeName(header + kZipLocalHeaderSize, nameBytes, (flags & kZipFlagUtf8) != 0));
            if (name.back() == u'/') continue;  // a folder
            if (!IsSafeZipEntryName(name)) continue;
            ZipEntryRecord entry;
            entry.Data = base + dataStart;
            entry.CompressedSize = compressedSize;
            entry.UncompressedSize = Le32(record + 24);
            entry.Crc = Le32(record + 16);
            entry.Deflated = method == 8 ? 1 : 0;
            records.push_back(entry);
            names.push_back(std::u16string(prefix) + name);
        }
        for (size_t i = 0; i < records.size(); ++i) AddObjectW(names[i], &records[i]);
        SetSorted(true);
    } catch (const std::exception&) {
        // Out of memory while listing: the archive reads as empty.
        Clear();
        records.clear();
    }
}

const ZipEntryRecord* TUnpackedZip::FindEntry(std::u16string_view name) const {
    int32_t index = 0;
    if (!FindW(ZipEntryPath(name), index)) return nullptr;
    return &Entry(index);
}

bool TUnpackedZip::ReadEntry(std::u16string_view name, TMemory& out) const {
    out.SetSize(0);
    const ZipEntryRecord* entry = FindEntry(name);
    if (!entry) return false;
    if (!PlausibleSizes(*entry)) return false;
    try {
        out.SetSize(static_cast<int32_t>(entry->UncompressedSize));
        int32_t filled = 0;
        const auto copy = [&](const uint8_t* block, uint32_t count) {
            std::memcpy(out.Data + filled, block, count);
            filled += static_cast<int32_t>(count);
            return true;
        };
        const bool ok = entry->UncompressedSize == 0 || UnpackEntry(*entry, copy);
        if (ok) return true;
    } catch (const std::exception&) {}
    out.SetSize(0);
    return false;
}

bool TUnpackedZip::ExtractEntry(std::u16string_view name, std::u16string_view target) {
    int32_t index = 0;
    if (!FindW(ZipEntryPath(name), index)) return false;
    auto* entry = static_cast<ZipEntryRecord*>(GetObject(index));
    if (entry->Extracted && target.empty()) return true;

    // Without a target the entry goes to its own listed path, which must
    // resolve inside the prefix folder (a link planted there could point
    // elsewhere).
    const std::u16string path = target.empty() ? GetW(index) : std::u16string(target);
    if (target.empty() && !LiesInside(baseFolder, path)) return false;
    try {
        if (const size_t slash = path.rfind(u'/');
            slash != std::u16string::npos && slash > 0 && !CreateFolderPath(std::u16string_view(path).substr(0, slash)))
            return false;
        // The file is written beside its place and put there only when
        // complete, so a failure leaves nothing half-written.
        TFileStream out(path, fmCreate);
        const auto write = [&](const uint8_t* block, uint32_t count) {
            return out.Write(block, static_cast<int32_t>(count)) == static_cast<int32_t>(count);
        };
        const bool ok = entry->UncompressedSize == 0 || UnpackEntry(*entry, write);
        if (!ok) {
            out.Abandon();
            return false;
        }
        out.Close();
    } catch (const std::exception&) {
        return false;
    }
    if (target.empty()) entry->Extracted = 1;
    return true;
}

TXML* ParseZipEntryXml(const TUnpackedZip& zip, std::u16string_view name, TXML& nodes, int64_t* inflatedTotal) {
    const ZipEntryRecord* entry = zip.FindEntry(name);
    if (!entry || entry->UncompressedSize == 0 || entry->UncompressedSize > kZipMaxXmlPartSize ||
        !PlausibleSizes(*entry))
        return XmlNullNode();
    if (inflatedTotal) {
        if (*inflatedTotal + entry->UncompressedSize > kZipMaxXmlPackageSize) return XmlNullNode();
        *inflatedTotal += entry->UncompressedSize;
    }
    TMemory* buffer = AcquireMemorySized(int32_t(entry->UncompressedSize) + 4);
    TXML* root = nullptr;
    try {
        int32_t filled = 0;
        const auto copy = [&](const uint8_t* block, uint32_t count) {
            std::memcpy(buffer->Data + filled, block, count);
            filled += int32_t(count);
            return true;
        };
        if (UnpackEntry(*entry, copy)) {
            std::memset(buffer->Data + filled, 0, 4);
            root = ParseXml(buffer->Data);
        }
    } catch (const std::exception&) {
        root = nullptr;
    }
    RecycleMemory(buffer);
    if (!root) return XmlNullNode();
    root->SetPath(ZipEntryPath(name));
    nodes.Add(root);
    return root;
}

}  // namespace vlx
