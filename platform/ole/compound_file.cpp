// Compound files: the reader (bounded, loop-checked) and the version 3
// writer, with the storage and stream objects over them.

#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ole/property_set.h"
#include "platform/ole/storage.h"

namespace {

// In the sector tables these top values stand in place of a next sector, so no real sector may
// carry such a number; Allocate and Save stop below them.
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
// Same bits as kFreeSect, but used for directory entries: no sibling, no child, no parent, or
// nothing found.
constexpr uint32_t kNoStream = 0xFFFFFFFF;
// The header's own list starts at byte 76, and 109 numbers of four bytes fill it exactly: 76 + 436
// = 512.
constexpr uint32_t kHeaderDifat = 109;
constexpr uint32_t kMiniSector = 64;
constexpr uint32_t kEntrySize = 128;
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

constexpr uint8_t kTypeEmpty = 0;
constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;

// Numbers are put together byte by byte, so the file's little-endian order holds on any host and p
// needs no alignment.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
    // The casts come before the shifts: as a plain int, p[3] << 24 would run into the sign bit
    // from 0x80 on.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool SameGuid(const GUID_OLE& a, const GUID_OLE& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

// The format's name order: shorter names first, then character by character
// after simple upper-casing.
int CompareNames(const std::u16string& a, const std::u16string& b) {
    // Length decides first, so "b" comes before "aa". Names that differ only in case, such as
    // "Data" and "DATA", compare equal, which makes Find ignore case.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        const UChar32 x = u_toupper(a[i]), y = u_toupper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// One directory entry in memory. Its position in TCompoundFile::Nodes is its id, which parents,
// streams and storages hold on to; entries are flagged as removed and not erased, so that ids stay
// valid. In a file that was read, the id is also the entry number that Left, Right and Child refer
// to.
struct TNode {
    std::u16string Name;
    uint8_t Type = kTypeEmpty;
    uint8_t Clsid[16]{};
    uint32_t StateBits = 0;
    uint64_t Created = 0, Modified = 0;
    // Stays kNoStream for the root and for entries the tree does not reach.
    uint32_t Parent = kNoStream;
    std::vector<uint32_t> Children;
    // The stream's size and its sectors: in the mini stream when read and
    // Mini, else in the file.
    uint32_t Start = kEndOfChain;
    // In a file being written, a stream with an empty Chain has Size equal to Head.size();
    // ReadStream and WriteStream rely on this.
    uint64_t Size = 0;
    bool Mini = false;
    bool Bad = false;  // its chain is broken: opening it fails
    std::vector<uint32_t> Chain;
    // Written: a stream below the mini-stream cutoff is held here until the
    // commit puts it into the mini stream; a larger one is in its sectors
    // (Chain) on the medium as it is written.
    std::vector<uint8_t> Head;
    // Handles may still be open on a removed entry: their writes fail with STG_E_REVERTED and
    // their reads find a size of 0.
    bool Removed = false;
    // Raw links while reading.
    uint32_t Left = kNoStream, Right = kNoStream, Child = kNoStream;
};

// One compound file over an ILockBytes, shared by the storage and stream objects opened on it. It
// is either read, filled by Load, or written, starting empty and put on the medium by Save; the
// constructor's flag decides which for its whole life. Nodes[0] is the root in both cases.
class TCompoundFile {
public:
    explicit TCompoundFile(ILockBytes* bytes, bool writing) : Bytes(bytes), Writing(writing) { Bytes->AddRef(); }
    ~TCompoundFile() {
        // A file being written saves what was not committed.
        if (Writing && Dirty) {
            try {
                Save();
            } catch (const std::bad_alloc&) {}
        }
        // The byte object goes first, while the handle it may work on is still open.
        Bytes->Release();
        if (OwnedFile) CloseHandle(OwnedFile);
    }
    TCompoundFile(const TCompoundFile&) = delete;
    TCompoundFile& operator=(const TCompoundFile&) = delete;

    HRESULT Load();
    HRESULT Save();
    HRESULT ReadStream(TNode& node, uint64_t pos, uint8_t* out, uint32_t cb, uint32_t* got);
    HRESULT WriteStream(TNode& node, uint64_t pos, const uint8_t* data, uint32_t cb);
    HRESULT ResizeStream(TNode& node, uint64_t size);
    uint32_t NewNode(uint32_t parent, std::u16string name, uint8_t type);
    void Remove(uint32_t id);
    uint32_t Find(uint32_t storage, const std::u16string& name) const;

    ILockBytes* Bytes;
    bool Writing;
    // Set by every change to nodes or streams and cleared at the very end of Save, so a commit
    // that failed is tried once more in the destructor.
    bool Dirty = false;
    // Set through OwnFile when the handle was opened here. A caller who brings an ILockBytes keeps
    // charge of what lies beneath it.
    HANDLE OwnedFile = nullptr;
    std::vector<TNode> Nodes;

private:
    HRESULT ReadSector(uint32_t sector, uint8_t* out);
    HRESULT Walk(uint32_t start, const std::vector<uint32_t>& table, std::vector<uint8_t>& used, uint64_t limit,
                 std::vector<uint32_t>& chain);
    HRESULT ReadAll(uint64_t offset, uint8_t* out, uint32_t cb);
    HRESULT BuildTree(uint32_t storage, std::vector<uint8_t>& visited);
    // Writing: sectors taken from the free ones first, then from the end.
    HRESULT Allocate(std::vector<uint32_t>& chain, uint64_t count);
    void FreeFrom(std::vector<uint32_t>& chain, size_t keep);
    HRESULT WriteChain(const std::vector<uint32_t>& chain, uint64_t pos, const uint8_t* data, size_t cb);
    HRESULT ZeroChain(const std::vector<uint32_t>& chain, uint64_t from, uint64_t to);
    HRESULT Extend(TNode& node, uint64_t size, uint64_t zeroTo);

    // Load takes both from the header. A written file keeps these defaults, which must agree with
    // kWriteSector, because ReadStream uses them for written chains as well.
    uint32_t Shift = 9;
    uint32_t SectorSize = 512;
    uint64_t SectorCount = 0;
    // Applies to reading, where the header may give another value; the writing methods use
    // kMiniStreamCutoff directly.
    uint32_t Cutoff = kMiniStreamCutoff;
    std::vector<uint32_t> Fat, MiniFat;
    std::vector<uint32_t> MiniChain;  // the mini stream's sectors
    uint64_t MiniSize = 0;
    // Writing: sectors in use end below Next; FreeSectors are free ones
    // below it (smallest last); MetaSectors hold the last commit's mini
    // stream, tables and directory, given back at the next commit.
    uint32_t Next = 0;
    std::vector<uint32_t> FreeSectors;
    std::vector<uint32_t> MetaSectors;
};

HRESULT TCompoundFile::ReadAll(uint64_t offset, uint8_t* out, uint32_t cb) {
    ULONG got = 0;
    const HRESULT hr = Bytes->ReadAt(offset, out, cb, &got);
    if (hr < 0) return hr;
    // A short read counts as damage, since callers ask for bytes that the file's own tables say
    // are there.
    return got == cb ? S_OK : STG_E_DOCFILECORRUPT;
}

HRESULT TCompoundFile::ReadSector(uint32_t sector, uint8_t* out) {
    if (sector >= SectorCount) return STG_E_DOCFILECORRUPT;
    // The header takes up one whole sector, so sector 2 with Shift 9 starts at (2 + 1) << 9 =
    // 1536.
    return ReadAll((uint64_t(sector) + 1) << Shift, out, SectorSize);
}

// Follows a chain through the table; each sector may belong to one chain
// only (used), and limit caps the sectors taken (the rest is not walked).
HRESULT TCompoundFile::Walk(uint32_t start, const std::vector<uint32_t>& table, std::vector<uint8_t>& used,
                            uint64_t limit, std::vector<uint32_t>& chain) {
    chain.clear();
    uint32_t s = start;
    while (s != kEndOfChain && chain.size() < limit) {
        // Marking each sector as it is taken is what ends a looped chain: the second visit fails.
        // Reaching limit is no error, and a chain may also end early with S_OK, so callers that
        // need a certain number of sectors must compare chain.size() themselves.
        if (s >= table.size() || s >= used.size() || used[s]) return STG_E_DOCFILECORRUPT;
        used[s] = 1;
        chain.push_back(s);
        s = table[s];
    }
    return S_OK;
}

HRESULT TCompoundFile::Load() {
    uint8_t header[512];
    if (ReadAll(0, header, sizeof header) < 0) return STG_E_INVALIDHEADER;
    if (std::memcmp(header, kSignature, 8) != 0 || Get16(header + 28) != 0xFFFE) return STG_E_INVALIDHEADER;
    Shift = Get16(header + 30);
    // Sectors of 512 bytes (shift 9) or 4096 bytes (shift 12) are accepted. The mini sector shift
    // must be 6, since kMiniSector is fixed at 1 << 6 = 64.
    if ((Shift != 9 && Shift != 12) || Get16(header + 32) != 6) return STG_E_INVALIDHEADER;
    SectorSize = 1u << Shift;
    Cutoff = Get32(header + 56);
    STATSTG stat{};
    if (Bytes->Stat(&stat, STATFLAG_NONAME) < 0) return STG_E_READFAULT;
    if (stat.cbSize < SectorSize) return STG_E_DOCFILECORRUPT;
    // Rounds up, so that a last sector cut short still counts: 1300 bytes in 512-byte sectors give
    // 1299 / 512 = 2. ReadStream can use the bytes such a sector has, while ReadSector fails on
    // it.
    SectorCount = (stat.cbSize - SectorSize + SectorSize - 1) / SectorSize;
    // Keeps sector numbers within 32 bits and clear of the marker values.
    SectorCount = std::min<uint64_t>(SectorCount, 0xFFFFFFF0u);
    const uint32_t perSector = SectorSize / 4;
    // One map serves the DIFAT, the FAT, the directory, the mini FAT, the mini stream and the
    // large streams, so a sector claimed by two of them is noticed whichever comes second.
    std::vector<uint8_t> used(size_t(SectorCount), 0);
    std::vector<uint8_t> buffer(SectorSize);

    // The FAT's sectors: the header's 109, then the DIFAT chain.
    const uint32_t fatCount = Get32(header + 44);
    // Tested before any table is sized by it: each FAT sector must exist in the file, so the table
    // cannot outgrow the file.
    if (fatCount > SectorCount) return STG_E_DOCFILECORRUPT;
    std::vector<uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    for (uint32_t i = 0; i < kHeaderDifat && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(Get32(header + 76 + 4 * i));
    uint32_t difat = Get32(header + 68);
    uint32_t difatLeft = Get32(header + 72);
    while (fatSectors.size() < fatCount) {
        // A DIFAT chain that loops, leaves the file or runs longer than the header says ends here.
        if (difat >= SectorCount || used[difat] || difatLeft == 0) return STG_E_DOCFILECORRUPT;
        used[difat] = 1;
        --difatLeft;
        if (HRESULT hr = ReadSector(difat, buffer.data()); hr < 0) return hr;
        // The last number of a DIFAT sector is left out because it links to the next one: a
        // 512-byte sector holds 127 FAT sector numbers and one link.
        for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(Get32(buffer.data() + 4 * i));
        difat = Get32(buffer.data() + 4 * (perSector - 1));
    }
    Fat.assign(size_t(fatCount) * perSector, kFreeSect);
    for (size_t i = 0; i < fatSectors.size(); ++i) {
        const uint32_t s = fatSectors[i];
        if (s >= SectorCount || used[s]) return STG_E_DOCFILECORRUPT;
        used[s] = 1;
        if (HRESULT hr = ReadSector(s, buffer.data()); hr < 0) return hr;
        for (uint32_t j = 0; j < perSector; ++j) Fat[i * perSector + j] = Get32(buffer.data() + 4 * j);
    }
    // Entries past the end of the file describe no sector; with them cut off, Walk refuses a link
    // to one.
    if (Fat.size() > SectorCount) Fat.resize(size_t(SectorCount));

    // The directory.
    std::vector<uint32_t> chain;
    // No length is taken from the header for the directory, so the walk has no limit and ends
    // through used. An empty chain would leave no root entry to look at below.
    if (Walk(Get32(header + 48), Fat, used, UINT64_MAX, chain) < 0 || chain.empty()) return STG_E_DOCFILECORRUPT;
    const uint32_t perDirSector = SectorSize / kEntrySize;
    Nodes.resize(chain.size() * perDirSector);
    for (size_t i = 0; i < chain.size(); ++i) {
        if (HRESULT hr = ReadSector(chain[i], buffer.data()); hr < 0) return hr;
        for (uint32_t j = 0; j < perDirSector; ++j) {
            const uint8_t* e = buffer.data() + j * kEntrySize;
            TNode& node = Nodes[i * perDirSector + j];
            // The stored length is in bytes. It is capped at the 64 bytes of the name field, so
            // that a larger value does not pull the fields behind it into the name.
            const uint32_t nameBytes = std::min<uint32_t>(Get16(e + 64), 64);
            for (uint32_t k = 0; k + 1 < nameBytes; k += 2) {
                const char16_t c = char16_t(Get16(e + k));
                if (c == 0) break;
                node.Name.push_back(c);
            }
            node.Type = e[66];
            node.Left = Get32(e + 68);
            node.Right = Get32(e + 72);
            node.Child = Get32(e + 76);
            std::memcpy(node.Clsid, e + 80, 16);
            node.StateBits = Get32(e + 96);
            node.Created = uint64_t(Get32(e + 100)) | uint64_t(Get32(e + 104)) << 32;
            node.Modified = uint64_t(Get32(e + 108)) | uint64_t(Get32(e + 112)) << 32;
            node.Start = Get32(e + 116);
            node.Size = Get32(e + 120);
            // With 512-byte sectors the upper half of the size is ignored.
            if (Shift == 12) node.Size |= uint64_t(Get32(e + 124)) << 32;
        }
    }
    if (Nodes[0].Type != kTypeRoot) return STG_E_DOCFILECORRUPT;

    // The mini FAT and the mini stream.
    const uint32_t miniFatCount = Get32(header + 64);
    if (miniFatCount > 0) {
        if (Walk(Get32(header + 60), Fat, used, miniFatCount, chain) < 0) return STG_E_DOCFILECORRUPT;
        MiniFat.resize(chain.size() * perSector);
        for (size_t i = 0; i < chain.size(); ++i) {
            if (HRESULT hr = ReadSector(chain[i], buffer.data()); hr < 0) return hr;
            for (uint32_t j = 0; j < perSector; ++j) MiniFat[i * perSector + j] = Get32(buffer.data() + 4 * j);
        }
    }
    // In the root entry, size and start describe the mini stream. All small streams depend on it,
    // so damage here fails the whole Load, unlike a broken chain of a single stream further down.
    MiniSize = Nodes[0].Size;
    if (MiniSize > 0) {
        const uint64_t need = (MiniSize + SectorSize - 1) / SectorSize;
        if (need > SectorCount || Walk(Nodes[0].Start, Fat, used, need, MiniChain) < 0 || MiniChain.size() < need)
            return STG_E_DOCFILECORRUPT;
    }

    // The tree, then each stream's chain.
    std::vector<uint8_t> visited(Nodes.size(), 0);
    // With the root marked beforehand, a link that leads back to it is an error.
    visited[0] = 1;
    if (HRESULT hr = BuildTree(0, visited); hr < 0) return hr;
    std::vector<uint8_t> miniUsed(MiniFat.size(), 0);
    const uint64_t miniSectors = MiniSize / kMiniSector;
    for (TNode& node : Nodes) {
        // Entries outside the tree claim no sectors, so they cannot spoil a stream that can be
        // reached.
        if (node.Type != kTypeStream || node.Parent == kNoStream || node.Size == 0) continue;
        if (node.Size < Cutoff) {
            node.Mini = true;
            // A stream of 130 bytes needs (130 + 63) / 64 = 3 mini sectors.
            const uint64_t need = (node.Size + kMiniSector - 1) / kMiniSector;
            // A chain that is too short, looped or shared condemns this one stream; Load goes on,
            // so the others can still be opened.
            if (need > miniUsed.size() || Walk(node.Start, MiniFat, miniUsed, need, node.Chain) < 0 ||
                node.Chain.size() < need)
                node.Bad = true;
            // A number may lie inside the mini FAT and yet past the end of the mini stream, where
            // there is nothing to read.
            for (uint32_t s : node.Chain)
                if (s >= miniSectors) node.Bad = true;
        } else {
            const uint64_t need = (node.Size + SectorSize - 1) / SectorSize;
            if (need > SectorCount || Walk(node.Start, Fat, used, need, node.Chain) < 0 || node.Chain.size() < need)
                node.Bad = true;
        }
        if (node.Bad) node.Chain.clear();
    }
    return S_OK;
}

// Collects a storage's children from its subtree of siblings.
HRESULT TCompoundFile::BuildTree(uint32_t storage, std::vector<uint8_t>& visited) {
    // Two stacks take the place of recursion, so a tree as deep as the directory is long does not
    // use up the call stack. pending is emptied before the next storage is taken, which is why
    // parent is right for every entry popped from it.
    std::vector<uint32_t> pending;
    std::vector<uint32_t> storages{storage};
    while (!storages.empty()) {
        const uint32_t parent = storages.back();
        storages.pop_back();
        if (Nodes[parent].Child != kNoStream) pending.push_back(Nodes[parent].Child);
        while (!pending.empty()) {
            const uint32_t id = pending.back();
            pending.pop_back();
            // An entry that is linked twice, or a cycle of links, fails here, so every entry is
            // handled at most once.
            if (id >= Nodes.size() || visited[id]) return STG_E_DOCFILECORRUPT;
            visited[id] = 1;
            TNode& node = Nodes[id];
            if (node.Left != kNoStream) pending.push_back(node.Left);
            if (node.Right != kNoStream) pending.push_back(node.Right);
            // An entry of another type is not listed and its Child is ignored, but its siblings
            // have already been queued and are still found.
            if (node.Type != kTypeStream && node.Type != kTypeStorage) continue;
            node.Parent = parent;
            Nodes[parent].Children.push_back(id);
            if (node.Type == kTypeStorage) storages.push_back(id);
        }
    }
    return S_OK;
}

HRESULT TCompoundFile::ReadStream(TNode& node, uint64_t pos, uint8_t* out, uint32_t cb, uint32_t* got) {
    *got = 0;
    // Reading at or past the end is no error: got stays 0 and the result is S_OK.
    if (pos >= node.Size) return S_OK;
    if (Writing && node.Chain.empty()) {
        // An empty chain in a file being written means the bytes are still in Head. pos is below
        // Size, which equals Head.size() here, so the subtraction cannot wrap.
        const uint32_t n = uint32_t(std::min<uint64_t>(cb, node.Head.size() - pos));
        std::memcpy(out, node.Head.data() + pos, n);
        *got = n;
        return S_OK;
    }
    cb = uint32_t(std::min<uint64_t>(cb, node.Size - pos));
    while (*got < cb) {
        uint64_t fileOffset = 0;
        uint32_t run = 0;
        if (node.Mini) {
            const uint64_t mini = pos / kMiniSector;
            const uint32_t inner = uint32_t(pos % kMiniSector);
            // Two translations: mini sector to place in the mini stream, then that place to a file
            // sector. With Shift 9, pos 70 and Chain[1] = 9 this gives 9 * 64 + 6 = 582, which is
            // byte 70 of the mini stream's sector 1; if MiniChain[1] is 4, the file offset is 5 *
            // 512 + 70 = 2630.
            const uint64_t streamOffset = uint64_t(node.Chain[size_t(mini)]) * kMiniSector + inner;
            const uint64_t sector = streamOffset >> Shift;
            if (sector >= MiniChain.size()) return STG_E_DOCFILECORRUPT;
            fileOffset = ((uint64_t(MiniChain[size_t(sector)]) + 1) << Shift) + (streamOffset & (SectorSize - 1));
            run = kMiniSector - inner;
        } else {
            size_t index = size_t(pos >> Shift);
            const uint32_t inner = uint32_t(pos & (SectorSize - 1));
            fileOffset = ((uint64_t(node.Chain[index]) + 1) << Shift) + inner;
            // Joining neighbours can carry run past what is still wanted by part of a sector; it
            // is trimmed below, before the read.
            run = SectorSize - inner;
            // Neighbouring sectors are read in one go.
            while (index + 1 < node.Chain.size() && node.Chain[index + 1] == node.Chain[index] + 1 && run < cb - *got) {
                ++index;
                run += SectorSize;
            }
        }
        run = std::min(run, cb - *got);
        if (HRESULT hr = ReadAll(fileOffset, out + *got, run); hr < 0) return hr;
        *got += run;
        pos += run;
    }
    return S_OK;
}

uint32_t TCompoundFile::NewNode(uint32_t parent, std::u16string name, uint8_t type) {
    TNode node;
    node.Name = std::move(name);
    node.Type = type;
    node.Parent = parent;
    // The vector may move its elements here, so a TNode reference held across NewNode becomes
    // invalid. Keep the id and look the node up again.
    Nodes.push_back(std::move(node));
    const uint32_t id = uint32_t(Nodes.size() - 1);
    if (parent != kNoStream) Nodes[parent].Children.push_back(id);
    Dirty = true;
    return id;
}

// Takes everything below a storage along. The id stays in the parent's Children, and whoever walks
// that list has to skip removed entries. The sectors are free at once, so the next write may reuse
// them.
void TCompoundFile::Remove(uint32_t id) {
    TNode& node = Nodes[id];
    if (node.Removed) return;
    node.Removed = true;
    FreeFrom(node.Chain, 0);
    std::vector<uint8_t>().swap(node.Head);
    node.Size = 0;
    for (const uint32_t child : node.Children) Remove(child);
    Dirty = true;
}

uint32_t TCompoundFile::Find(uint32_t storage, const std::u16string& name) const {
    // Skipping removed entries lets a replaced name lead to its new entry.
    for (const uint32_t id : Nodes[storage].Children)
        if (!Nodes[id].Removed && CompareNames(Nodes[id].Name, name) == 0) return id;
    return kNoStream;
}

// ---- writing ----
//
// A stream goes to the medium as it is written: below the mini-stream
// cutoff its bytes are held (they end in the mini stream at the commit);
// once it reaches the cutoff it takes sectors, and every further write goes
// straight to them. The commit writes the mini stream, the mini FAT, the
// directory, the FAT and the DIFAT after the streams, and the header. So the
// memory a written file takes is its small streams and a table of four bytes
// per sector, whatever its size.

constexpr uint32_t kWriteSector = 512;
// The first number that is not given out; the last usable sector is 0xFFFFFFF9.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;

HRESULT TCompoundFile::Allocate(std::vector<uint32_t>& chain, uint64_t count) {
    // Tested before anything is taken, so STG_E_MEDIUMFULL leaves the chain and the free list as
    // they were.
    if (count > FreeSectors.size() + (kMaxRegularSector - Next)) return STG_E_MEDIUMFULL;
    // With the room reserved, the push_back calls below need no memory, so a failed allocation
    // cannot strike between taking a sector and recording it.
    chain.reserve(size_t(chain.size() + count));
    for (; count > 0 && !FreeSectors.empty(); --count) {
        chain.push_back(FreeSectors.back());
        FreeSectors.pop_back();
    }
    for (; count > 0; --count) chain.push_back(Next++);
    return S_OK;
}

// Gives back the sectors of a chain past its first keep.
void TCompoundFile::FreeFrom(std::vector<uint32_t>& chain, size_t keep) {
    if (chain.size() <= keep) return;
    // Given back largest first, they are taken again smallest first.
    for (size_t i = chain.size(); i-- > keep;) FreeSectors.push_back(chain[i]);
    chain.resize(keep);
}

// Writes bytes at a position of a chain's sectors, neighbouring sectors in
// one go. The chain covers the range.
HRESULT TCompoundFile::WriteChain(const std::vector<uint32_t>& chain, uint64_t pos, const uint8_t* data, size_t cb) {
    while (cb > 0) {
        size_t index = size_t(pos / kWriteSector);
        const uint32_t inner = uint32_t(pos % kWriteSector);
        const uint64_t fileOffset = (uint64_t(chain[index]) + 1) * kWriteSector + inner;
        size_t run = kWriteSector - inner;
        // A run stops growing once it reaches 64 MiB, so its length fits the ULONG that WriteAt
        // takes even where cb is larger.
        while (run < cb && run < 0x4000000 && index + 1 < chain.size() && chain[index + 1] == chain[index] + 1) {
            ++index;
            run += kWriteSector;
        }
        run = std::min(run, cb);
        ULONG written = 0;
        if (HRESULT hr = Bytes->WriteAt(fileOffset, data, ULONG(run), &written); hr < 0) return hr;
        // A write that succeeds but stops short is an error as well; the loop does not go on from
        // where it ended.
        if (written != run) return STG_E_WRITEFAULT;
        data += run;
        pos += run;
        cb -= run;
    }
    return S_OK;
}

HRESULT TCompoundFile::ZeroChain(const std::vector<uint32_t>& chain, uint64_t from, uint64_t to) {
    // One shared block of zeros serves every call; longer ranges are written in pieces of 64 KiB.
    static const uint8_t zeros[65536] = {};
    while (from < to) {
        const size_t n = size_t(std::min<uint64_t>(to - from, sizeof zeros));
        if (HRESULT hr = WriteChain(chain, from, zeros, n); hr < 0) return hr;
        from += n;
    }
    return S_OK;
}

// Gives a stream in sectors room for size bytes; what lies between its end
// and zeroTo reads as zeros.
HRESULT TCompoundFile::Extend(TNode& node, uint64_t size, uint64_t zeroTo) {
    // node.Size is left alone here. WriteStream sets it after the data is on the medium, so a
    // failed write does not make the stream longer.
    const uint64_t need = (size + kWriteSector - 1) / kWriteSector;
    if (need > node.Chain.size())
        if (HRESULT hr = Allocate(node.Chain, need - node.Chain.size()); hr < 0) return hr;
    // For a stream of 5000 bytes and a write of 100 bytes at 6000, bytes 5000 to 6000 are zeroed
    // and the rest is left for the caller to fill. Without this, a reused sector would show old
    // bytes in the gap.
    if (zeroTo > node.Size)
        if (HRESULT hr = ZeroChain(node.Chain, node.Size, std::min(zeroTo, size)); hr < 0) return hr;
    return S_OK;
}

HRESULT TCompoundFile::WriteStream(TNode& node, uint64_t pos, const uint8_t* data, uint32_t cb) {
    if (node.Removed) return STG_E_REVERTED;
    const uint64_t end = std::max<uint64_t>(node.Size, pos + cb);
    Dirty = true;
    // An empty Chain is the mark of a held stream. Once a stream has sectors, writes keep it
    // there; the way back into memory is through ResizeStream.
    if (node.Chain.empty() && end < kMiniStreamCutoff) {
        // Bytes past the end are appended, not zeroed first and copied over.
        if (pos > node.Head.size()) node.Head.resize(size_t(pos));
        // With 10 bytes held, a write of 5 at position 8 copies 2 over the old bytes and appends
        // 3, which makes 13.
        const size_t inPlace = std::min<size_t>(cb, node.Head.size() - size_t(pos));
        if (inPlace) std::memcpy(node.Head.data() + pos, data, inPlace);
        if (inPlace < cb) node.Head.insert(node.Head.end(), data + inPlace, data + cb);
        node.Size = node.Head.size();
        return S_OK;
    }
    // This must happen before Extend, which takes all bytes below node.Size to be in the sectors
    // already and starts zeroing from there.
    if (node.Chain.empty() && node.Size > 0) {
        // The stream reaches the cutoff: its held bytes go to its sectors.
        if (HRESULT hr = Allocate(node.Chain, (node.Size + kWriteSector - 1) / kWriteSector); hr < 0) return hr;
        if (HRESULT hr = WriteChain(node.Chain, 0, node.Head.data(), node.Head.size()); hr < 0) return hr;
        // Swapping with an empty vector gives the memory back; clear would keep the capacity.
        std::vector<uint8_t>().swap(node.Head);
    }
    if (HRESULT hr = Extend(node, end, pos); hr < 0) return hr;
    if (HRESULT hr = WriteChain(node.Chain, pos, data, cb); hr < 0) return hr;
    node.Size = end;
    return S_OK;
}

HRESULT TCompoundFile::ResizeStream(TNode& node, uint64_t size) {
    if (node.Removed) return STG_E_REVERTED;
    if (size == node.Size) return S_OK;
    Dirty = true;
    if (size < kMiniStreamCutoff) {
        // Back below the cutoff: the bytes kept return to memory.
        if (!node.Chain.empty()) {
            std::vector<uint8_t> head(static_cast<size_t>(size));
            uint32_t got = 0;
            // The bytes are fetched while the chain still owns its sectors, and a failed read
            // leaves the stream as it was.
            if (HRESULT hr = ReadStream(node, 0, head.data(), uint32_t(size), &got); hr < 0) return hr;
            // Emptying the chain is what turns the stream back into a held one.
            FreeFrom(node.Chain, 0);
            node.Head = std::move(head);
        } else {
            node.Head.resize(size_t(size));
        }
        node.Size = size;
        return S_OK;
    }
    if (size > node.Size) {
        // Growing to or past the cutoff: a zero byte written at the new end
        // moves held bytes to sectors and zeroes the gap.
        const uint8_t zero = 0;
        // size is greater than node.Size, so size - 1 is at or past the old end and no byte of the
        // stream is overwritten.
        return WriteStream(node, size - 1, &zero, 1);
    }
    // The last sector kept may still hold bytes past the new end. Extend zeroes them if the stream
    // grows again, and Save zeroes them before a commit.
    FreeFrom(node.Chain, size_t((size + kWriteSector - 1) / kWriteSector));
    node.Size = size;
    return S_OK;
}

// A directory entry on its way to the file. Node is an id in Nodes, while Left, Right and Child
// are positions in the list of output entries, which become the entry numbers in the file.
struct TOutEntry {
    uint32_t Node;
    uint32_t Left = kNoStream, Right = kNoStream, Child = kNoStream;
    uint8_t Color = 1;  // black
    uint32_t Start = kEndOfChain;
    uint64_t Size = 0;
};

// Builds a balanced tree of the sorted range; the deepest level of a tree
// that is not complete is red, everything else black, which makes every path
// from the root to a leaf hold the same number of black entries.
uint32_t BuildRedBlack(std::vector<TOutEntry>& out, const std::vector<uint32_t>& sorted, size_t lo, size_t hi,
                       uint32_t depth, uint32_t redDepth) {
    if (lo >= hi) return kNoStream;
    // The middle name becomes the parent. Of four names the third is the root, the second and
    // fourth lie below it, and the first, alone at depth 2, is red.
    const size_t mid = lo + (hi - lo) / 2;
    const uint32_t id = sorted[mid];
    out[id].Left = BuildRedBlack(out, sorted, lo, mid, depth + 1, redDepth);
    out[id].Right = BuildRedBlack(out, sorted, mid + 1, hi, depth + 1, redDepth);
    out[id].Color = depth == redDepth ? 0 : 1;
    return id;
}

// Writes everything except the data of streams that already have sectors. The order follows from
// what depends on what: the mini stream, mini FAT and directory take their sectors first, then the
// FAT is sized, since it has to describe them all, and the header that points to it goes last. It
// may run many times on one file, each commit replacing the tables of the one before.
HRESULT TCompoundFile::Save() {
    constexpr uint32_t kPerSector = kWriteSector / 4;
    // The last commit's tables and directory are given back; free sectors at
    // the end are dropped, so that the file does not grow commit by commit.
    FreeSectors.insert(FreeSectors.end(), MetaSectors.begin(), MetaSectors.end());
    MetaSectors.clear();
    std::sort(FreeSectors.begin(), FreeSectors.end());
    // With Next at 10 and sectors 3, 8 and 9 free, 9 and 8 are dropped and Next falls to 8, while
    // 3 stays on the list.
    while (!FreeSectors.empty() && FreeSectors.back() + 1 == Next) {
        FreeSectors.pop_back();
        --Next;
    }
    std::reverse(FreeSectors.begin(), FreeSectors.end());

    // Entries: the root first, then every live node under it.
    std::vector<uint32_t> order{0};
    // order grows while it is walked, level by level. A removed node is not entered, so nothing
    // beneath it is entered either.
    for (size_t i = 0; i < order.size(); ++i)
        for (const uint32_t child : Nodes[order[i]].Children)
            if (!Nodes[child].Removed) order.push_back(child);
    // Translates node ids into entry numbers, which differ once something was removed: if nodes 1
    // to 3 lie in the root and 2 is gone, node 3 becomes entry 2.
    std::vector<uint32_t> index(Nodes.size(), kNoStream);
    std::vector<TOutEntry> out(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        index[order[i]] = uint32_t(i);
        out[i].Node = order[i];
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const TNode& node = Nodes[order[i]];
        if (node.Type == kTypeStream) continue;
        std::vector<uint32_t> kids;
        for (const uint32_t child : node.Children)
            if (!Nodes[child].Removed) kids.push_back(index[child]);
        // The tree built from kids is a search tree, so it has to be sorted by the format's name
        // order.
        std::sort(kids.begin(), kids.end(), [&](uint32_t a, uint32_t b) {
            return CompareNames(Nodes[out[a].Node].Name, Nodes[out[b].Node].Name) < 0;
        });
        // height is the number of levels: four children need 3, as 2 levels hold just three, and
        // depth 2 becomes red. Three children fill 2 levels, and UINT32_MAX leaves all of them
        // black. No children count as complete, so height - 1 is not evaluated for a height of 0.
        uint32_t height = 0;
        while ((size_t(1) << height) - 1 < kids.size()) ++height;
        const bool complete = kids.size() == (size_t(1) << height) - 1;
        out[i].Child = BuildRedBlack(out, kids, 0, kids.size(), 0, complete ? UINT32_MAX : height - 1);
    }

    // Streams in sectors keep them; the small ones go to the mini stream.
    std::vector<uint32_t> miniFat;
    uint64_t miniBytes = 0;
    for (TOutEntry& e : out) {
        const TNode& node = Nodes[e.Node];
        if (node.Type != kTypeStream) continue;
        e.Size = node.Size;
        if (e.Size == 0) continue;
        if (!node.Chain.empty()) {
            e.Start = node.Chain[0];
            // The rest of the last sector is zeroed: a sector given back and
            // taken again may hold old bytes.
            const uint64_t end = uint64_t(node.Chain.size()) * kWriteSector;
            if (HRESULT hr = ZeroChain(node.Chain, node.Size, end); hr < 0) return hr;
        } else {
            // Mini sectors are handed out in a row, in the order of out, and the loop that fills
            // the mini stream must visit the streams in the same order. A 130-byte stream starting
            // at 5 adds the links 6 and 7 and an end mark.
            const uint32_t count = uint32_t((e.Size + kMiniSector - 1) / kMiniSector);
            e.Start = uint32_t(miniFat.size());
            for (uint32_t k = 0; k < count; ++k) miniFat.push_back(k + 1 < count ? e.Start + k + 1 : kEndOfChain);
            miniBytes += uint64_t(count) * kMiniSector;
        }
    }
    std::vector<uint32_t> miniChain, miniFatChain, dirChain;
    if (miniBytes > 0) {
        if (HRESULT hr = Allocate(miniChain, (miniBytes + kWriteSector - 1) / kWriteSector); hr < 0) return hr;
        // Recorded before the first write that could fail, so that the next Save gets these
        // sectors back either way. The other tables do the same.
        MetaSectors.insert(MetaSectors.end(), miniChain.begin(), miniChain.end());
        // The root entry carries the mini stream's start and size, where Load looks for them.
        out[0].Start = miniChain[0];
        out[0].Size = miniBytes;
        // Written a megabyte at a time, each stream padded to its mini sectors.
        std::vector<uint8_t> chunk;
        uint64_t at = 0;
        auto flush = [&](bool last) {
            // The last chunk runs to the end of the mini stream's last sector.
            if (last) chunk.resize(size_t(uint64_t(miniChain.size()) * kWriteSector - at), 0);
            const HRESULT hr = WriteChain(miniChain, at, chunk.data(), chunk.size());
            at += chunk.size();
            chunk.clear();
            return hr;
        };
        for (const TOutEntry& e : out) {
            const TNode& node = Nodes[e.Node];
            if (node.Type != kTypeStream || e.Size == 0 || !node.Chain.empty()) continue;
            chunk.insert(chunk.end(), node.Head.begin(), node.Head.end());
            // Padding the whole chunk works because every stream before this one ended on a mini
            // sector boundary, and so did every chunk already written.
            chunk.resize((chunk.size() + kMiniSector - 1) / kMiniSector * kMiniSector, 0);
            if (chunk.size() >= (1u << 20))
                if (HRESULT hr = flush(false); hr < 0) return hr;
        }
        if (HRESULT hr = flush(true); hr < 0) return hr;
    }
    auto putTable = [&](const std::vector<uint32_t>& table, const std::vector<uint32_t>& chain) {
        // The fill of 0xFF makes every entry past the end of the table read as kFreeSect.
        std::vector<uint8_t> bytes(chain.size() * kWriteSector, 0xFF);
        for (size_t i = 0; i < table.size(); ++i) Put32(bytes.data() + 4 * i, table[i]);
        return WriteChain(chain, 0, bytes.data(), bytes.size());
    };
    const uint32_t miniFatSectors = uint32_t((miniFat.size() + kPerSector - 1) / kPerSector);
    if (HRESULT hr = Allocate(miniFatChain, miniFatSectors); hr < 0) return hr;
    MetaSectors.insert(MetaSectors.end(), miniFatChain.begin(), miniFatChain.end());
    if (HRESULT hr = putTable(miniFat, miniFatChain); hr < 0) return hr;

    // Four entries of 128 bytes share a sector: five entries take two sectors and leave three
    // unused.
    const uint32_t dirSectors = uint32_t((out.size() + 3) / 4);
    if (HRESULT hr = Allocate(dirChain, dirSectors); hr < 0) return hr;
    MetaSectors.insert(MetaSectors.end(), dirChain.begin(), dirChain.end());
    std::vector<uint8_t> dir(size_t(dirSectors) * kWriteSector, 0);
    for (size_t i = 0; i < dir.size() / kEntrySize; ++i) {
        uint8_t* p = dir.data() + i * kEntrySize;
        // Set for unused entries as well, since a link of 0 would name the root entry.
        Put32(p + 68, kNoStream);
        Put32(p + 72, kNoStream);
        Put32(p + 76, kNoStream);
        if (i >= out.size()) continue;
        const TOutEntry& e = out[i];
        const TNode& node = Nodes[e.Node];
        const size_t chars = std::min<size_t>(node.Name.size(), kMaxStreamName);
        for (size_t k = 0; k < chars; ++k) Put16(p + 2 * k, node.Name[k]);
        // The stored length is in bytes and includes the terminator: "Root Entry" gives 22.
        Put16(p + 64, uint32_t(chars + 1) * 2);
        p[66] = i == 0 ? kTypeRoot : node.Type;
        p[67] = e.Color;
        Put32(p + 68, e.Left);
        Put32(p + 72, e.Right);
        Put32(p + 76, e.Child);
        std::memcpy(p + 80, node.Clsid, 16);
        Put32(p + 96, node.StateBits);
        Put32(p + 116, e.Size == 0 ? kEndOfChain : e.Start);
        // The size field is written with 32 bits, which is why TOleStream refuses to let a stream
        // grow past 0xFFFFFFFF.
        Put32(p + 120, uint32_t(e.Size));
    }
    if (HRESULT hr = WriteChain(dirChain, 0, dir.data(), dir.size()); hr < 0) return hr;

    // The FAT and the DIFAT follow everything else; their own sectors count.
    uint32_t fatCount = 0, difatCount = 0;
    // Table sectors need table entries too, so the counts are raised until they settle. 1020
    // sectors first ask for 8 FAT sectors, but 1028 ask for 9; 1029 still fit into 9, and the loop
    // ends.
    for (;;) {
        const uint64_t total = uint64_t(Next) + fatCount + difatCount;
        const uint32_t fat = uint32_t((total + kPerSector - 1) / kPerSector);
        // The header lists the first 109 FAT sectors and each DIFAT sector 127 more, so the 110th
        // is the first to need one.
        const uint32_t difatNeed = fat > kHeaderDifat ? (fat - kHeaderDifat + kPerSector - 2) / (kPerSector - 1) : 0;
        if (fat == fatCount && difatNeed == difatCount) break;
        fatCount = fat;
        difatCount = difatNeed;
    }
    if (uint64_t(Next) + fatCount + difatCount > kMaxRegularSector) return STG_E_MEDIUMFULL;
    // These sectors come from the end and not from the free list, since the count above adds all
    // of them to Next. Being consecutive, they can be numbered as fatStart + i in the header and
    // the DIFAT.
    const uint32_t fatStart = Next;
    const uint32_t difatStart = fatStart + fatCount;
    const uint32_t total = difatStart + difatCount;
    // Starting out as free covers both the sectors in FreeSectors and the entries past the last
    // sector.
    std::vector<uint32_t> fat(size_t(fatCount) * kPerSector, kFreeSect);
    auto link = [&](const std::vector<uint32_t>& chain) {
        // A chain of 7, 8 and 12 sets fat[7] = 8, fat[8] = 12 and marks fat[12] as the end.
        for (size_t k = 0; k < chain.size(); ++k) fat[chain[k]] = k + 1 < chain.size() ? chain[k + 1] : kEndOfChain;
    };
    for (const TOutEntry& e : out)
        if (Nodes[e.Node].Type == kTypeStream) link(Nodes[e.Node].Chain);
    link(miniChain);
    link(miniFatChain);
    link(dirChain);
    for (uint32_t k = 0; k < fatCount; ++k) fat[fatStart + k] = kFatSect;
    for (uint32_t k = 0; k < difatCount; ++k) fat[difatStart + k] = kDifSect;
    std::vector<uint32_t> fatChain(fatCount), difatChain(difatCount);
    for (uint32_t k = 0; k < fatCount; ++k) fatChain[k] = fatStart + k;
    for (uint32_t k = 0; k < difatCount; ++k) difatChain[k] = difatStart + k;
    // Next and MetaSectors are brought up to date before the tables are written, so a failure
    // below does not lose track of these sectors.
    Next = total;
    MetaSectors.insert(MetaSectors.end(), fatChain.begin(), fatChain.end());
    MetaSectors.insert(MetaSectors.end(), difatChain.begin(), difatChain.end());
    if (HRESULT hr = putTable(fat, fatChain); hr < 0) return hr;
    if (difatCount > 0) {
        std::vector<uint32_t> difat(size_t(difatCount) * kPerSector, kFreeSect);
        for (uint32_t i = kHeaderDifat; i < fatCount; ++i) {
            const uint32_t k = i - kHeaderDifat;
            // The last place in each DIFAT sector is kept for the link. FAT sector 236 has k = 127
            // and goes to place 0 of the second DIFAT sector, index 128.
            difat[(k / (kPerSector - 1)) * kPerSector + k % (kPerSector - 1)] = fatStart + i;
        }
        for (uint32_t d = 0; d < difatCount; ++d)
            difat[size_t(d) * kPerSector + kPerSector - 1] = d + 1 < difatCount ? difatStart + d + 1 : kEndOfChain;
        if (HRESULT hr = putTable(difat, difatChain); hr < 0) return hr;
    }
    // Sectors left free hold nothing of what was given back.
    for (const uint32_t s : FreeSectors)
        if (HRESULT hr = ZeroChain({s}, 0, kWriteSector); hr < 0) return hr;

    // Goes out once all the tables it points to are written; its offsets are the ones Load reads.
    uint8_t header[512]{};
    std::memcpy(header, kSignature, 8);
    Put16(header + 24, 0x3E);
    Put16(header + 26, 3);
    Put16(header + 28, 0xFFFE);
    Put16(header + 30, 9);
    Put16(header + 32, 6);
    Put32(header + 44, fatCount);
    Put32(header + 48, dirChain[0]);
    Put32(header + 56, kMiniStreamCutoff);
    Put32(header + 60, miniFatSectors ? miniFatChain[0] : kEndOfChain);
    Put32(header + 64, miniFatSectors);
    Put32(header + 68, difatCount ? difatStart : kEndOfChain);
    Put32(header + 72, difatCount);
    // Places the FAT does not need are marked free, and any FAT sector past the 109th is found
    // through the DIFAT.
    for (uint32_t i = 0; i < kHeaderDifat; ++i) Put32(header + 76 + 4 * i, i < fatCount ? fatStart + i : kFreeSect);
    ULONG written = 0;
    if (HRESULT hr = Bytes->WriteAt(0, header, sizeof header, &written); hr < 0) return hr;
    if (written != sizeof header) return STG_E_WRITEFAULT;
    // The medium ends with the last sector (it may have held a longer file).
    if (HRESULT hr = Bytes->SetSize((uint64_t(total) + 1) * kWriteSector); hr < 0) return hr;
    if (HRESULT hr = Bytes->Flush(); hr < 0) return hr;
    Dirty = false;
    return S_OK;
}

// ---- COM objects ----

template <class Interface>
class TRefCounted : public Interface {
public:
    ULONG AddRef() override { return ++Refs; }
    ULONG Release() override {
        // The count is kept in a local because the object no longer exists after delete this.
        const ULONG left = --Refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    // An object starts with the reference its creator hands to the caller, so the code that makes
    // one calls no AddRef.
    std::atomic<ULONG> Refs{1};
};

// A handle on one stream: the node's id and a position of its own. Its share in the file keeps the
// file open after the storage it came from is released. The node is looked up anew on each call,
// as creating elements may move the nodes in memory.
class TOleStream final : public TRefCounted<IStream> {
public:
    TOleStream(std::shared_ptr<TCompoundFile> file, uint32_t node) : File(std::move(file)), Node(node) {}
    HRESULT QueryInterface(const GUID_OLE& iid, void** object) override {
        if (!object) return E_POINTER;
        if (SameGuid(iid, IID_IUnknown) || SameGuid(iid, IID_IStream)) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint64_t Size() const { return File->Nodes[Node].Size; }
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead) *pcbRead = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        uint32_t got = 0;
        const HRESULT hr = File->ReadStream(File->Nodes[Node], Pos, static_cast<uint8_t*>(pv), cb, &got);
        // The position follows what actually arrived, even when the read failed part of the way.
        Pos += got;
        if (pcbRead) *pcbRead = got;
        return hr < 0 ? hr : S_OK;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        if (!File->Writing) return STG_E_ACCESSDENIED;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        // The end of the write must fit the 32-bit size field of the directory entry.
        if (Pos + cb > 0xFFFFFFFFull) return STG_E_MEDIUMFULL;
        if (cb == 0) return S_OK;
        HRESULT hr = E_FAIL;
        // Running out of memory is turned into a result code here, because no C++ exception should
        // cross a COM interface.
        try {
            hr = File->WriteStream(File->Nodes[Node], Pos, static_cast<const uint8_t*>(pv), cb);
        } catch (const std::bad_alloc&) {
            hr = STG_E_INSUFFICIENTMEMORY;
        }
        if (hr < 0) return hr;
        Pos += cb;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPos) override {
        LONGLONG base = 0;
        switch (origin) {
            case STREAM_SEEK_SET: base = 0; break;
            case STREAM_SEEK_CUR: base = LONGLONG(Pos); break;
            case STREAM_SEEK_END: base = LONGLONG(Size()); break;
            default: return STG_E_INVALIDFUNCTION;
        }
        const LONGLONG to = base + move;
        if (to < 0) return STG_E_INVALIDFUNCTION;
        // A position past the end is allowed: reads there give nothing, and a write fills the gap
        // with zeros.
        Pos = ULONGLONG(to);
        if (newPos) *newPos = Pos;
        return S_OK;
    }
    HRESULT SetSize(ULONGLONG size) override {
        if (!File->Writing) return STG_E_ACCESSDENIED;
        if (size > 0xFFFFFFFFull) return STG_E_MEDIUMFULL;
        try {
            return File->ResizeStream(File->Nodes[Node], size);
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
    }
    HRESULT CopyTo(IStream* target, ULONGLONG cb, ULONGLONG* pcbRead, ULONGLONG* pcbWritten) override {
        if (!target) return STG_E_INVALIDPOINTER;
        ULONGLONG done = 0, put = 0;
        uint8_t buffer[65536];
        while (done < cb) {
            ULONG got = 0;
            if (HRESULT hr = Read(buffer, ULONG(std::min<ULONGLONG>(sizeof buffer, cb - done)), &got); hr < 0)
                return hr;
            // The end of the source ends the copy without an error, so the caller learns from the
            // counts how much there was. If a read or write fails, the counts are left unset.
            if (got == 0) break;
            done += got;
            ULONG written = 0;
            if (HRESULT hr = target->Write(buffer, got, &written); hr < 0) return hr;
            put += written;
        }
        if (pcbRead) *pcbRead = done;
        if (pcbWritten) *pcbWritten = put;
        return S_OK;
    }
    // Nothing to do for a single stream: its directory entry and tables reach the medium with the
    // storage's Commit or when the file object is destroyed.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* stat, DWORD flag) override;
    HRESULT Clone(IStream** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        // The copy shares the file and the node, so it sees the same bytes; from here on only the
        // positions differ.
        auto* copy = new TOleStream(File, Node);
        copy->Pos = Pos;
        *out = copy;
        return S_OK;
    }

private:
    std::shared_ptr<TCompoundFile> File;
    uint32_t Node;
    ULONGLONG Pos = 0;
};

LPWSTR CopyName(const std::u16string& name) {
    // By the COM convention for STATSTG, the receiver frees the name with CoTaskMemFree, so it has
    // to come from the matching allocator.
    auto* out = static_cast<char16_t*>(CoTaskMemAlloc((name.size() + 1) * sizeof(char16_t)));
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
    return out;
}

void FillStat(const TCompoundFile& file, uint32_t id, STATSTG* stat, DWORD flag) {
    const TNode& node = file.Nodes[id];
    *stat = STATSTG{};
    // With STATFLAG_NONAME no name is allocated, and the caller has none to free.
    if (!(flag & STATFLAG_NONAME)) stat->pwcsName = CopyName(node.Name);
    // The root has a type of its own in the file and is reported as a storage.
    stat->type = node.Type == kTypeStream ? STGTY_STREAM : STGTY_STORAGE;
    stat->cbSize = node.Size;
    std::memcpy(stat->clsid, node.Clsid, 16);
    stat->grfStateBits = node.StateBits;
}

HRESULT TOleStream::Stat(STATSTG* stat, DWORD flag) {
    if (!stat) return STG_E_INVALIDPOINTER;
    FillStat(*File, Node, stat, flag);
    return S_OK;
}

// Walks a list of ids taken when the enumeration began, so elements created later do not appear.
// Ids of elements removed since then still lead to a node, as nodes are not erased.
class TOleEnum final : public TRefCounted<IEnumSTATSTG> {
public:
    TOleEnum(std::shared_ptr<TCompoundFile> file, std::vector<uint32_t> ids)
        : File(std::move(file)), Ids(std::move(ids)) {}
    HRESULT QueryInterface(const GUID_OLE& iid, void** object) override {
        if (!object) return E_POINTER;
        if (SameGuid(iid, IID_IUnknown)) {
            *object = static_cast<IEnumSTATSTG*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT Next(ULONG celt, STATSTG* out, ULONG* fetched) override {
        if (!out) return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        while (n < celt && At < Ids.size()) FillStat(*File, Ids[At++], &out[n++], STATFLAG_DEFAULT);
        if (fetched) *fetched = n;
        // S_FALSE says that fewer than celt elements were left, which is how a caller notices the
        // end.
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override {
        const size_t left = Ids.size() - At;
        // With two elements left, a Skip of four moves to the end and returns S_FALSE.
        At += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        At = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumSTATSTG** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        auto* copy = new TOleEnum(File, Ids);
        copy->At = At;
        *out = copy;
        return S_OK;
    }

private:
    std::shared_ptr<TCompoundFile> File;
    std::vector<uint32_t> Ids;
    size_t At = 0;
};

bool ValidName(LPCWSTR name) {
    if (!name) return false;
    size_t n = 0;
    for (; name[n]; ++n) {
        // Fails when a character stands at position kMaxStreamName, so a name of exactly that
        // length passes; it also bounds the scan.
        if (n >= kMaxStreamName) return false;
        if (name[n] == u'/' || name[n] == u'\\' || name[n] == u':' || name[n] == u'!') return false;
    }
    return n > 0;
}

// A handle on one storage node. It keeps no list of its own: every call goes to the shared file,
// so several objects on the same node see each other's changes.
class TOleStorage final : public TRefCounted<IStorage> {
public:
    TOleStorage(std::shared_ptr<TCompoundFile> file, uint32_t node) : File(std::move(file)), Node(node) {}
    HRESULT QueryInterface(const GUID_OLE& iid, void** object) override {
        if (!object) return E_POINTER;
        if (SameGuid(iid, IID_IUnknown) || SameGuid(iid, IID_IStorage)) {
            *object = static_cast<IStorage*>(this);
            AddRef();
            return S_OK;
        }
        // Property sets are served by a separate object built on this storage.
        if (SameGuid(iid, IID_IPropertySetStorage))
            return StgCreatePropSetStg(this, 0, reinterpret_cast<IPropertySetStorage**>(object));
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT CreateStream(LPCWSTR name, DWORD mode, DWORD, DWORD, IStream** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        uint32_t id = kNoStream;
        if (const HRESULT hr = NewChild(name, mode, kTypeStream, id); hr != S_OK) return hr;
        *out = new TOleStream(File, id);
        return S_OK;
    }
    HRESULT OpenStream(LPCWSTR name, void*, DWORD, DWORD, IStream** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (!name) return STG_E_INVALIDNAME;
        const uint32_t id = File->Find(Node, std::u16string(name));
        // Streams and storages share one set of names, so a storage of this name counts as not
        // found here.
        if (id == kNoStream || File->Nodes[id].Type != kTypeStream) return STG_E_FILENOTFOUND;
        if (File->Nodes[id].Bad) return STG_E_DOCFILECORRUPT;
        *out = new TOleStream(File, id);
        return S_OK;
    }
    HRESULT CreateStorage(LPCWSTR name, DWORD mode, DWORD, DWORD, IStorage** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        uint32_t id = kNoStream;
        if (const HRESULT hr = NewChild(name, mode, kTypeStorage, id); hr != S_OK) return hr;
        *out = new TOleStorage(File, id);
        return S_OK;
    }
    HRESULT OpenStorage(LPCWSTR name, IStorage*, DWORD, SNB, DWORD, IStorage** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (!name) return STG_E_INVALIDNAME;
        const uint32_t id = File->Find(Node, std::u16string(name));
        if (id == kNoStream || File->Nodes[id].Type != kTypeStorage) return STG_E_FILENOTFOUND;
        *out = new TOleStorage(File, id);
        return S_OK;
    }
    HRESULT Commit(DWORD) override {
        if (!File->Writing) return S_OK;
        // Save writes the whole file, whichever of its storages is committed.
        return File->Save();
    }
    HRESULT Revert() override { return S_OK; }
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        std::vector<uint32_t> ids;
        for (const uint32_t id : File->Nodes[Node].Children)
            if (!File->Nodes[id].Removed) ids.push_back(id);
        *out = new TOleEnum(File, std::move(ids));
        return S_OK;
    }
    HRESULT DestroyElement(LPCWSTR name) override {
        if (!name) return STG_E_INVALIDNAME;
        if (!File->Writing) return STG_E_ACCESSDENIED;
        const uint32_t id = File->Find(Node, std::u16string(name));
        if (id == kNoStream) return STG_E_FILENOTFOUND;
        File->Remove(id);
        return S_OK;
    }
    HRESULT Stat(STATSTG* stat, DWORD flag) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        FillStat(*File, Node, stat, flag);
        stat->type = STGTY_STORAGE;
        return S_OK;
    }
    // To be called once the storage exists; from then on the handle is closed together with the
    // shared file, not by the function that opened it.
    void OwnFile(HANDLE handle) { File->OwnedFile = handle; }

private:
    // Makes a child of the given type named name; an existing one of that
    // name is replaced only with STGM_CREATE.
    HRESULT NewChild(LPCWSTR name, DWORD mode, uint8_t type, uint32_t& id) {
        if (!ValidName(name)) return STG_E_INVALIDNAME;
        if (!File->Writing) return STG_E_ACCESSDENIED;
        const std::u16string key(name);
        id = File->Find(Node, key);
        if (id != kNoStream) {
            if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
            // A replaced element is not reused: handles open on the old one see it as removed, and
            // the new one gets an id of its own.
            File->Remove(id);
        }
        id = File->NewNode(Node, key, type);
        return S_OK;
    }

    std::shared_ptr<TCompoundFile> File;
    uint32_t Node;
};

DWORD ShareOf(DWORD mode) {
    // Picks out the sharing bits. A mode that names none of the listed kinds shares both reading
    // and writing.
    switch (mode & 0x70) {
        case STGM_SHARE_EXCLUSIVE:
        case STGM_SHARE_DENY_READ: return 0;
        case STGM_SHARE_DENY_WRITE: return FILE_SHARE_READ;
        default: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

HRESULT FromLastError() {
    // Must be called right after the call that failed, before another one sets the error anew.
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND: return STG_E_FILENOTFOUND;
        case ERROR_PATH_NOT_FOUND: return STG_E_PATHNOTFOUND;
        case ERROR_SHARING_VIOLATION: return STG_E_SHAREVIOLATION;
        case ERROR_FILE_EXISTS: return STG_E_FILEALREADYEXISTS;
        default: return STG_E_ACCESSDENIED;
    }
}

}  // namespace

HRESULT StgIsStorageILockBytes(ILockBytes* plkbyt) {
    if (!plkbyt) return STG_E_INVALIDPOINTER;
    uint8_t head[8]{};
    ULONG got = 0;
    if (HRESULT hr = plkbyt->ReadAt(0, head, sizeof head, &got); hr < 0) return hr;
    // Fewer than eight bytes means "not a compound file" and gives S_FALSE; error codes are kept
    // for failed reads.
    return got == sizeof head && std::memcmp(head, kSignature, 8) == 0 ? S_OK : S_FALSE;
}

HRESULT StgIsStorageFile(LPCWSTR pwcsName) {
    if (!pwcsName) return STG_E_INVALIDNAME;
    HANDLE file = CreateFileW(pwcsName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FromLastError();
    ILockBytes* bytes = nullptr;
    CreateILockBytesOnHandle(file, &bytes);
    const HRESULT hr = StgIsStorageILockBytes(bytes);
    // The byte object is let go before the handle beneath it is closed.
    bytes->Release();
    CloseHandle(file);
    return hr;
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* plkbyt, IStorage*, DWORD, SNB, DWORD, IStorage** ppstgOpen) {
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!plkbyt) return STG_E_INVALIDPOINTER;
    // Opened for reading: Writing stays false whatever mode was asked for, so calls that create,
    // write, resize or destroy return STG_E_ACCESSDENIED.
    auto file = std::make_shared<TCompoundFile>(plkbyt, false);
    HRESULT hr = E_FAIL;
    try {
        hr = file->Load();
    } catch (const std::bad_alloc&) {
        hr = STG_E_INSUFFICIENTMEMORY;
    }
    // Leaving here drops the only share in the file, whose destructor gives back its reference to
    // plkbyt.
    if (hr < 0) return hr;
    *ppstgOpen = new TOleStorage(std::move(file), 0);
    return S_OK;
}

HRESULT StgOpenStorage(LPCWSTR pwcsName, IStorage* priority, DWORD grfMode, SNB exclude, DWORD reserved,
                       IStorage** ppstgOpen) {
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!pwcsName) return STG_E_INVALIDNAME;
    const DWORD access = (grfMode & 3) ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    HANDLE handle =
            CreateFileW(pwcsName, access, ShareOf(grfMode), nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FromLastError();
    ILockBytes* bytes = nullptr;
    CreateILockBytesOnHandle(handle, &bytes);
    IStorage* storage = nullptr;
    const HRESULT hr = StgOpenStorageOnILockBytes(bytes, priority, grfMode, exclude, reserved, &storage);
    // The file took a reference of its own in its constructor, so this one can go, whether or not
    // the open succeeded.
    bytes->Release();
    if (hr < 0) {
        // No storage has taken over the handle yet, so it is closed here.
        CloseHandle(handle);
        return hr;
    }
    // The storage owns the handle it opened.
    static_cast<TOleStorage*>(storage)->OwnFile(handle);
    *ppstgOpen = storage;
    return S_OK;
}

HRESULT StgCreateDocfileOnILockBytes(ILockBytes* plkbyt, DWORD, DWORD, IStorage** ppstgOpen) {
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!plkbyt) return STG_E_INVALIDPOINTER;
    auto file = std::make_shared<TCompoundFile>(plkbyt, true);
    // The first node gets id 0, which the rest of the code takes to be the root. NewNode also
    // marks the file as changed, so even a storage that is released untouched is saved.
    file->NewNode(kNoStream, u"Root Entry", kTypeRoot);
    *ppstgOpen = new TOleStorage(std::move(file), 0);
    return S_OK;
}

HRESULT StgCreateDocfile(LPCWSTR pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen) {
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!pwcsName) return STG_E_INVALIDNAME;
    // Without STGM_CREATE an existing file is left alone: CREATE_NEW fails, and FromLastError
    // reports STG_E_FILEALREADYEXISTS.
    HANDLE handle = CreateFileW(pwcsName, GENERIC_READ | GENERIC_WRITE, ShareOf(grfMode), nullptr,
                                (grfMode & STGM_CREATE) ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FromLastError();
    ILockBytes* bytes = nullptr;
    CreateILockBytesOnHandle(handle, &bytes);
    IStorage* storage = nullptr;
    StgCreateDocfileOnILockBytes(bytes, grfMode, reserved, &storage);
    bytes->Release();
    // The cast holds because the function called above makes a TOleStorage.
    static_cast<TOleStorage*>(storage)->OwnFile(handle);
    *ppstgOpen = storage;
    return S_OK;
}
