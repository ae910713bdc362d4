// The XML tree: the job's arena, its name and attribute tables, nodes,
// look-ups and building.

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>

#include "formats/office/xml/xml_tree.h"
#include "foundation/exception.h"

namespace vlx {

// Stores the nodes, names, texts and attribute values of XML trees in one shared job record,
// reached through Job() without locking. Memory is carved from an arena that frees nothing singly.
// A name is entered once and then handled as an index, and attributes go into one common table of
// which a node holds a range. A released node waits in a pool, and NewXmlNode takes from that pool
// before it carves fresh memory. BeginXmlPools and EndXmlPools count open jobs; the reset at depth
// zero makes node pointers, name indexes and text views from before it invalid, except the shared
// null node.
uint8_t XmlTrimText = 0;
uint8_t XmlLineBreaks = 0;
uint8_t XmlMixedContent = 0;
uint8_t XmlOdfMode = 0;

namespace {

// Node flags.
constexpr uint8_t kFixedItems = 1;  // the child array holds exactly Count slots
// Path() and Parent() test this bit first, so a node without it costs no map look-up and adds no
// empty entry to Info.
constexpr uint8_t kHasInfo = 2;     // a path or parent is kept for the node
// Set when a node enters the pool and cleared when NewXmlNode constructs it anew. It keeps a node
// from entering the pool twice.
constexpr uint8_t kReleased = 4;

// Memory carved from blocks; all of it goes back at once.
class TArena {
public:
    ~TArena() { Reset(false); }

    // Bump allocation: pad to the alignment, hand out Cur and move it on. Above 512 KB (a quarter
    // of 2 MB) the request goes to NewBlock directly and Cur and Left stay as they were. When a
    // block is replaced, its unused tail stays idle until Reset.
    void* Alloc(size_t bytes, size_t align) {
        // A large allocation gets a block of its own, so that the present
        // block's free space serves the next ones.
        if (bytes > kLargeBlockSize / 4) return NewBlock(bytes);
        size_t pad = Padding(align);
        if (bytes + pad > Left) {
            // The first block is small, for the many small jobs; the next
            // ones are large, backed by huge pages where the system has them,
            // so that a large tree costs few page faults.
            const size_t size = Blocks.empty() ? kSmallBlockSize : kLargeBlockSize;
            Cur = NewBlock(size);
            Left = size;
            // Cur now points into another block, so the padding worked out for the old one no
            // longer holds.
            pad = Padding(align);
        }
        uint8_t* p = Cur + pad;
        Cur = p + bytes;
        Left -= bytes + pad;
        return p;
    }

    // Grows the newest allocation p (of old bytes) in place when it ends at
    // the free space and the block has room.
    bool TryExtend(const void* p, size_t old, size_t bytes) {
        // The caller must pass the exact old size, since p + old == Cur is the proof that nothing
        // was carved after p. Growing from 32 to 64 bytes needs 32 bytes left. On false nothing
        // has changed and the caller must allocate and copy.
        if (!Cur || static_cast<const uint8_t*>(p) + old != Cur || bytes - old > Left) return false;
        Cur += bytes - old;
        Left -= bytes - old;
        return true;
    }

    // Gives back the blocks; with keep, up to kKeptBlocks large blocks wait
    // for the next job, whose tree then grows into memory already mapped.
    void Reset(bool keep) {
        for (uint8_t* b : Blocks) {
            // Blocks of other sizes are freed because NewBlock takes from Spare for the large size
            // alone.
            if (keep && Sizes[b] == kLargeBlockSize && Spare.size() < kKeptBlocks)
                Spare.push_back(b);
            else
                std::free(b);
        }
        Blocks.clear();
        Sizes.clear();
        if (!keep) {
            for (uint8_t* b : Spare) std::free(b);
            Spare.clear();
        }
        Cur = nullptr;
        Left = 0;
        Total = 0;
    }

    // Counts whole blocks rather than the bytes carved from them. Spare blocks are left out until
    // NewBlock takes them again.
    int64_t Bytes() const { return Total; }

private:
    static constexpr size_t kSmallBlockSize = size_t(1) << 18;
    static constexpr size_t kLargeBlockSize = size_t(1) << 21;
    // 16 blocks of 2 MB make the 32 MB that may stay behind after a job.
    static constexpr size_t kKeptBlocks = 16;
    std::vector<uint8_t*> Blocks;
    std::unordered_map<const uint8_t*, size_t> Sizes;
    std::vector<uint8_t*> Spare;
    uint8_t* Cur = nullptr;
    size_t Left = 0;
    int64_t Total = 0;

    // The bytes from Cur to the next multiple of align, which must be a power of two. With align 8
    // and an address ending in 5 it gives 3; on an aligned address 8 - 0 is masked to 0.
    size_t Padding(size_t align) const {
        return (align - (reinterpret_cast<uintptr_t>(Cur) & (align - 1))) & (align - 1);
    }

    uint8_t* NewBlock(size_t size) {
        // Room in the list is made before the block is obtained, so the push_back below cannot
        // throw and leak it.
        Blocks.reserve(Blocks.size() + 1);
        uint8_t* block = nullptr;
        if (size == kLargeBlockSize && !Spare.empty()) {
            block = Spare.back();
            Spare.pop_back();
        } else if (size == kLargeBlockSize) {
            // Huge pages where the system gives them: a large tree then costs
            // few page faults.
            block = static_cast<uint8_t*>(std::aligned_alloc(kLargeBlockSize, kLargeBlockSize));
            // This is a hint whose result is ignored: if the system refuses, the block works with
            // ordinary pages. The block is aligned to its own size so that a huge page of 2 MB can
            // cover it.
            if (block) madvise(block, kLargeBlockSize, MADV_HUGEPAGE);
        } else {
            block = static_cast<uint8_t*>(std::malloc(size));
        }
        if (!block) throw std::bad_alloc();
        Blocks.push_back(block);
        Sizes[block] = size;
        Total += int64_t(size);
        return block;
    }
};

struct TAttrRecord {
    uint32_t Name;  // an index into the name table
    const char16_t* Value;
};

struct TNodeInfo {
    // Kept outside the node, so that nodes without a path or parent do not pay for these fields.
    std::u16string Path;
    TXML* Parent = nullptr;
};

// Everything the trees of the present job hold.
struct TXmlJob {
    TArena Arena;
    // The name table: index -> NUL-terminated bytes and length; the hash
    // slots hold index + 1.
    std::vector<std::string_view> Names{std::string_view("", 0)};
    // The size must stay a power of two, because look-ups mask the hash with size - 1. A slot of 0
    // is free.
    std::vector<uint32_t> Slots = std::vector<uint32_t>(256, 0);
    // The attribute table in chunks, so that records never move.
    std::vector<TAttrRecord*> AttrChunks;
    int32_t AttrCount = 0;
    // Keyed by node address, so an entry must go when its node is used again or the arena is
    // reset; otherwise a new node at that address could inherit the old path.
    std::unordered_map<const TXML*, TNodeInfo> Info;
    // Released nodes. Their children are released only when the node is
    // used again, so that releasing a large tree costs nothing at once.
    std::vector<TXML*> Released;
    // The number of open jobs. Reset leaves it alone.
    int32_t Depth = 0;

    // The names, attribute chunks and released nodes point into the arena, so they must be dropped
    // together with it. Name index 0 is put back at once because it stands for the empty name.
    void Reset(bool keepBlocks) {
        Arena.Reset(keepBlocks);
        Names.assign(1, std::string_view("", 0));
        Slots.assign(256, 0);
        AttrChunks.clear();
        AttrCount = 0;
        Info.clear();
        Released.clear();
    }
};
// A chunk holds 1 << 12 = 4096 records. AttrAt and XmlPushAttribute both split an attribute number
// by this shift.
constexpr int32_t kAttrChunkShift = 12;
constexpr int32_t kAttrChunk = 1 << kAttrChunkShift;

TXmlJob& Job() {
    // The record is never destroyed, so code that runs during program exit can still reach it.
    static TXmlJob* const job = new TXmlJob;
    return *job;
}

// Names are short: they are hashed eight bytes at a time.
uint64_t HashName(std::string_view name) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = name.size() * kMul;
    const char* p = name.data();
    size_t left = name.size();
    for (; left >= 8; p += 8, left -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    uint64_t w = 0;
    for (size_t i = 0; i < left; ++i) w |= uint64_t(uint8_t(p[i])) << (8 * i);
    h = (h ^ w) * kMul;
    return h ^ (h >> 32);
}

void* ArenaAlloc(size_t bytes, size_t align) { return Job().Arena.Alloc(bytes, align); }

// Copies UTF-16 units into the arena with a terminating zero.
const char16_t* CopyUnits(std::u16string_view text) {
    auto* p = static_cast<char16_t*>(ArenaAlloc((text.size() + 1) * 2, 2));
    if (!text.empty()) std::memcpy(p, text.data(), text.size() * 2);
    p[text.size()] = 0;
    return p;
}

// The capacity of a child array: exact when fixed, else the power of two
// it grew to.
int32_t ItemCapacity(const TXML& node) {
    if (node.Count == 0) return 0;
    if (node.Flags & kFixedItems) return node.Count;
    return std::max<int32_t>(4, int32_t(std::bit_ceil(uint32_t(node.Count))));
}

// Makes room for one more child; the caller must then raise Count, or ItemCapacity no longer
// matches the array. A full array of 4 goes to 8 slots, and a fixed one of 5 also goes to 8, in
// place if it is the arena's newest allocation. Otherwise the pointers are copied and the old
// array stays unused in the arena.
void GrowItems(TXML& node) {
    const int32_t capacity = ItemCapacity(node);
    if (node.Count < capacity) return;
    // Keeps the rounded-up capacity within int32_t.
    if (node.Count >= (1 << 29)) throw EOutOfMemory();
    const int32_t wanted = std::max<int32_t>(4, int32_t(std::bit_ceil(uint32_t(node.Count + 1))));
    TArena& a = Job().Arena;
    if (node.Items && a.TryExtend(node.Items, size_t(capacity) * sizeof(TXML*), size_t(wanted) * sizeof(TXML*))) {
        node.Flags &= uint8_t(~kFixedItems);
        return;
    }
    auto** items = static_cast<TXML**>(ArenaAlloc(size_t(wanted) * sizeof(TXML*), alignof(TXML*)));
    if (node.Count > 0) std::memcpy(items, node.Items, size_t(node.Count) * sizeof(TXML*));
    node.Items = items;
    node.Flags &= uint8_t(~kFixedItems);
}

// Attribute 5000 is in chunk 5000 >> 12 = 1 at place 5000 & 4095 = 904. The number is not checked
// against AttrCount.
TAttrRecord& AttrAt(int32_t i) {
    const TXmlJob& job = Job();
    return job.AttrChunks[size_t(i >> kAttrChunkShift)][i & (kAttrChunk - 1)];
}

// Appends one attribute to the table and to the node's range.
void PushAttr(TXML& node, std::string_view name, std::u16string_view value) {
    TXmlName n;
    n = name;
    XmlPushAttribute(node, n.Id, value);
}

// Each byte becomes one unit with no UTF-8 decoding, so text beyond ASCII belongs in the calls
// that take UTF-16.
std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string DecimalText(int32_t value) {
    // The longest value, -2147483648, needs 11 characters.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::u16string(digits, end);
}

bool SameName(uint32_t id, std::string_view name) { return Job().Names[id] == name; }

}  // namespace

// ---------------------------------------------------------------- names

uint32_t XmlNameId(std::string_view name, bool add) {
    if (name.empty()) return 0;
    TXmlJob& job = Job();
    size_t mask = job.Slots.size() - 1;
    size_t at = size_t(HashName(name)) & mask;
    for (;; at = (at + 1) & mask) {
        const uint32_t slot = job.Slots[at];
        if (slot == 0) break;
        if (job.Names[slot - 1] == name) return slot - 1;
    }
    if (!add) return kXmlNoName;
    if (job.Names.size() >= 0x7FFFFFFF) throw EOutOfMemory();
    // The name is copied because the caller's bytes may be temporary, and terminated because
    // XmlAttrName hands it out as a C string.
    auto* bytes = static_cast<char*>(ArenaAlloc(name.size() + 1, 1));
    std::memcpy(bytes, name.data(), name.size());
    bytes[name.size()] = 0;
    const auto id = uint32_t(job.Names.size());
    job.Names.emplace_back(bytes, name.size());
    job.Slots[at] = id + 1;
    // The table doubles once names fill more than half of it: with 256 slots that is at the 129th
    // entry, counting the empty name. The slots depend on the mask, so the names are hashed again;
    // the loop starts at 1 because the empty name has no slot.
    if (job.Names.size() * 2 > job.Slots.size()) {
        std::vector<uint32_t> slots(job.Slots.size() * 2, 0);
        mask = slots.size() - 1;
        for (uint32_t i = 1; i < job.Names.size(); ++i) {
            size_t k = size_t(HashName(job.Names[i])) & mask;
            while (slots[k] != 0) k = (k + 1) & mask;
            slots[k] = i + 1;
        }
        job.Slots.swap(slots);
    }
    return id;
}

TXmlName& TXmlName::operator=(std::string_view name) {
    Id = XmlNameId(name);
    return *this;
}

std::string_view TXmlName::View() const {
    const TXmlJob& job = Job();
    // An index outside the table, such as kXmlNoName, reads as an empty name. The view points to
    // arena bytes, so it stays good when Names itself is reallocated.
    return Id < job.Names.size() ? job.Names[Id] : std::string_view();
}

// ---------------------------------------------------------------- text

TXmlText& TXmlText::operator=(std::u16string_view text) {
    if (text.empty()) {
        Ptr = u"";
        Len = 0;
        return *this;
    }
    if (text.size() >= 0x7FFFFFFF) throw EOutOfMemory();
    Ptr = CopyUnits(text);
    Len = uint32_t(text.size());
    return *this;
}

TXmlText& TXmlText::operator+=(std::u16string_view text) {
    if (text.empty()) return *this;
    // Besides saving work, this keeps the literal u"" out of the code below, which writes through
    // Ptr.
    if (Len == 0) return *this = text;
    if (size_t(Len) + text.size() >= 0x7FFFFFFF) throw EOutOfMemory();
    const size_t total = Len + text.size();
    TArena& a = Job().Arena;
    // The sizes include the terminator, which the new units overwrite: adding one unit to a text
    // of two grows 6 bytes to 8. Repeated appends stay cheap as long as nothing else is allocated
    // in between.
    if (a.TryExtend(Ptr, (size_t(Len) + 1) * 2, (total + 1) * 2)) {
        auto* p = const_cast<char16_t*>(Ptr);
        std::memcpy(p + Len, text.data(), text.size() * 2);
        p[total] = 0;
    } else {
        auto* p = static_cast<char16_t*>(ArenaAlloc((total + 1) * 2, 2));
        std::memcpy(p, Ptr, size_t(Len) * 2);
        std::memcpy(p + Len, text.data(), text.size() * 2);
        p[total] = 0;
        Ptr = p;
    }
    Len = uint32_t(total);
    return *this;
}

// Both arguments are clamped: with Len 10, from 8 and count 5 leave 2 units. No new terminator is
// written, so after the end is cut the text must be read by its length, not up to a zero.
void TXmlText::Narrow(size_t from, size_t count) {
    if (from > Len) from = Len;
    if (count > Len - from) count = Len - from;
    Ptr += from;
    Len = uint32_t(count);
}

// ---------------------------------------------------------------- nodes

TXML* XmlNullNode() {
    // Allocated outside the arena and never freed, so it outlives jobs and its address can serve
    // as the test in IsNull.
    static TXML* const null = new TXML;
    return null;
}

bool TXML::IsNull() const { return this == XmlNullNode(); }

// Reusing a node moves its children into the pool, one level per call, so the cost of releasing a
// tree is spread over later calls. Items and Flags must be read before the construction at the
// end, which clears them.
TXML* NewXmlNode() {
    TXmlJob& job = Job();
    if (!job.Released.empty()) {
        TXML* node = job.Released.back();
        job.Released.pop_back();
        // Its children take its place in the pool.
        for (int32_t i = 0; i < node->Count; ++i)
            if (TXML* child = node->Items[i]; child && !child->IsNull() && !(child->Flags & kReleased)) {
                child->Flags |= kReleased;
                job.Released.push_back(child);
            }
        // Without this, a later SetParent on the reused node would set kHasInfo again and bring
        // back the old path.
        if (node->Flags & kHasInfo) job.Info.erase(node);
        return new (node) TXML;
    }
    return new (ArenaAlloc(sizeof(TXML), alignof(TXML))) TXML;
}

// Null, the shared null node and a second release are ignored. The children still listed in the
// node go with it, so a child that is to live on must first be taken out with Delete or Clear.
void ReleaseXml(TXML* node) {
    if (!node || node->IsNull() || (node->Flags & kReleased)) return;
    node->Flags |= kReleased;
    Job().Released.push_back(node);
}

void TrimXmlNodePool() {
    TXmlJob& job = Job();
    // Does nothing while a job is open. Outside jobs it ends the life of the remaining trees,
    // released or not.
    if (job.Depth == 0) job.Reset(false);
}

// A released parent with two unreleased leaf children counts as 3, though Released holds one
// entry. Children already marked are skipped because they have entries of their own.
int32_t XmlPoolCount() {
    // The released nodes with the children they still hold, iteratively.
    std::vector<const TXML*> work(Job().Released.begin(), Job().Released.end());
    int32_t count = 0;
    while (!work.empty()) {
        const TXML* n = work.back();
        work.pop_back();
        ++count;
        for (int32_t i = 0; i < n->Count; ++i)
            if (const TXML* child = n->Items[i]; child && !child->IsNull() && !(child->Flags & kReleased))
                work.push_back(child);
    }
    return count;
}

int64_t XmlArenaBytes() { return Job().Arena.Bytes(); }

void TXML::Add(TXML* child) {
    GrowItems(*this);
    Items[Count++] = child;
}

void TXML::Insert(int32_t index, TXML* child) {
    // An index equal to Count appends; others outside the list are ignored, and the child is then
    // not added.
    if (index < 0 || index > Count) return;
    GrowItems(*this);
    std::memmove(Items + index + 1, Items + index, size_t(Count - index) * sizeof(TXML*));
    Items[index] = child;
    ++Count;
}

void TXML::Delete(int32_t index) {
    if (index < 0 || index >= Count) return;
    std::memmove(Items + index, Items + index + 1, size_t(Count - index - 1) * sizeof(TXML*));
    // The capacity read from the count never exceeds the array's.
    --Count;
    // ItemCapacity gives 0 for an empty node, so the array is dropped to match and the next Add
    // starts afresh.
    if (Count == 0) {
        Items = nullptr;
        Flags &= uint8_t(~kFixedItems);
    }
}

void TXML::Clear() {
    Count = 0;
    Items = nullptr;
    Flags &= uint8_t(~kFixedItems);
}

const std::u16string& TXML::Path() const {
    static const std::u16string empty;
    if (!(Flags & kHasInfo)) return empty;
    // The reference stays valid when the map grows, but ends when the node is used again or the
    // job record is reset.
    return Job().Info[this].Path;
}

void TXML::SetPath(std::u16string_view path) {
    // The null node is shared by failed look-ups, so a path stored on it would show up everywhere.
    if (IsNull()) return;
    Flags |= kHasInfo;
    Job().Info[this].Path = path;
}

TXML* TXML::Parent() const {
    // Returning itself lets a chain of upward steps run on from a failed look-up. A real node
    // without a parent gives nullptr instead, so that case needs a test.
    if (IsNull()) return const_cast<TXML*>(this);
    if (!(Flags & kHasInfo)) return nullptr;
    return Job().Info[this].Parent;
}

void TXML::SetParent(TXML* parent) {
    if (IsNull()) return;
    Flags |= kHasInfo;
    Job().Info[this].Parent = parent;
}

// ---------------------------------------------------------------- jobs

void BeginXmlPools() { ++Job().Depth; }

void EndXmlPools() {
    TXmlJob& job = Job();
    // A surplus call does not take the depth below zero, but the reset below still runs and ends
    // trees made outside jobs.
    if (job.Depth > 0) --job.Depth;
    if (job.Depth == 0) job.Reset(true);
}

int32_t XmlAttrCount() { return Job().AttrCount; }

const char* XmlAttrName(int32_t i) { return Job().Names[AttrAt(i).Name].data(); }

const char16_t* XmlAttrValue(int32_t i) { return AttrAt(i).Value; }

// Appends an attribute record (name by index) to the node's range.
void XmlPushAttribute(TXML& node, uint32_t name, std::u16string_view value) {
    TXmlJob& job = Job();
    const int32_t number = job.AttrCount;
    if (number == 0x7FFFFFFF) throw EOutOfMemory();
    // A new chunk is due at numbers 0, 4096, 8192 and so on. Earlier chunks stay where they are,
    // so records keep their addresses.
    if ((number & (kAttrChunk - 1)) == 0)
        job.AttrChunks.push_back(
                static_cast<TAttrRecord*>(ArenaAlloc(sizeof(TAttrRecord) * kAttrChunk, alignof(TAttrRecord))));
    job.AttrChunks.back()[number & (kAttrChunk - 1)] = {name, CopyUnits(value)};
    job.AttrCount = number + 1;
    if (node.FirstAttr < 0) node.FirstAttr = number;
    // The range simply stretches to the newest record. If node A got number 0, node B number 1 and
    // A then number 2, A's range 0..2 would take in B's attribute.
    node.LastAttr = number;
}

// The index of the node's first attribute named by index; -1 when none.
int32_t XmlFindAttribute(const TXML& node, uint32_t name) {
    if (node.FirstAttr < 0) return -1;
    for (int32_t i = node.FirstAttr; i <= node.LastAttr; ++i)
        if (AttrAt(i).Name == name) return i;
    return -1;
}

// Gives the node a child array of exactly the items.
void XmlSetItems(TXML& node, TXML* const* items, int32_t count) {
    if (count == 0) {
        node.Items = nullptr;
        node.Count = 0;
        return;
    }
    auto** copy = static_cast<TXML**>(ArenaAlloc(size_t(count) * sizeof(TXML*), alignof(TXML*)));
    std::memcpy(copy, items, size_t(count) * sizeof(TXML*));
    node.Items = copy;
    node.Count = count;
    node.Flags |= kFixedItems;
}

std::string OoxmlSchemaUri(std::string_view path) {
    return std::string("http://schemas.openxmlformats.org").append(path);
}

// ---------------------------------------------------------------- look-up

TXML* TXML::Child(std::string_view name) const {
    for (int32_t i = 0; i < Count; ++i)
        if (Items[i]->Name == name) return Items[i];
    return XmlNullNode();
}

TXML* TXML::ChildEither(std::string_view name1, std::string_view name2) const {
    // name1 wins even when a child called name2 comes earlier.
    TXML* found = Child(name1);
    return found->IsNull() ? Child(name2) : found;
}

// A child of the right name without the attribute, or with another value, does not end the search.
TXML* TXML::ChildWithAttr(std::string_view name, std::string_view attrName, std::u16string_view value) const {
    for (int32_t i = 0; i < Count; ++i) {
        TXML* c = Items[i];
        if (c->Name != name) continue;
        const char16_t* v = c->FindAttr(attrName);
        if (v && std::u16string_view(v) == value) return c;
    }
    return XmlNullNode();
}

TXML* TXML::ChildOfKind(int32_t kind) const {
    // Compares the whole Kind, not just its low byte.
    for (int32_t i = 0; i < Count; ++i)
        if (Items[i]->Kind == kind) return Items[i];
    return XmlNullNode();
}

const char16_t* TXML::FindAttr(std::string_view name) const {
    // Needed before the loop: the range -1..-1 would otherwise make it read record -1.
    if (FirstAttr < 0) return nullptr;
    for (int32_t i = FirstAttr; i <= LastAttr; ++i)
        if (SameName(AttrAt(i).Name, name)) return AttrAt(i).Value;
    return nullptr;
}

bool TXML::GetAttr(std::string_view name, std::string& value) const {
    const char16_t* v = FindAttr(name);
    if (!v) return false;
    value.clear();
    // The high byte is dropped, so U+0141 comes out as the byte 0x41, the letter A.
    for (; *v; ++v) value.push_back(char(*v & 0xFF));
    return true;
}

bool TXML::GetAttrW(std::string_view name, std::u16string& value) const {
    const char16_t* v = FindAttr(name);
    if (!v) return false;
    value = v;
    return true;
}

bool TXML::GetWAttr(std::string_view name, std::string& value) const {
    if (GetAttr(std::string("w:").append(name), value)) return true;
    // Unlike GetAttr, a missing attribute empties value, so a caller's default does not survive.
    value.clear();
    return false;
}

bool TXML::GetWAttrW(std::string_view name, std::u16string& value) const {
    if (GetAttrW(std::string("w:").append(name), value)) return true;
    value.clear();
    return false;
}

bool TXML::AttrIs(std::string_view name, std::string_view value) const {
    const char16_t* v = FindAttr(name);
    if (!v) return false;
    size_t i = 0;
    for (; v[i]; ++i)
        if (i >= value.size() || char(v[i] & 0xFF) != value[i]) return false;
    // Catches a value longer than the attribute: "on" against "one" leaves the loop at 2, which is
    // not 3.
    return i == value.size();
}

bool TXML::WAttrIs(std::string_view name, std::string_view value) const {
    return AttrIs(std::string("w:").append(name), value);
}

// The whole text must be the number: "+5" gives 5, while an empty text, "12 " and "2147483648"
// give def. The plus sign is skipped by hand because from_chars does not accept it.
int32_t TXML::TextAsInt(int32_t def) const {
    std::string digits;
    for (const char16_t c : Text) {
        if (c > 0x7F) return def;
        digits.push_back(char(c));
    }
    int32_t value = 0;
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    if (first != last && *first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last ? value : def;
}

// ---------------------------------------------------------------- building

TXML* TXML::AddChild(std::string_view name) {
    TXML* node = NewXmlNode();
    node->Name = name;
    Add(node);
    return node;
}

TXML* TXML::AddWChild(std::string_view name) { return AddChild(std::string("w:").append(name)); }

TXML* TXML::AddChildText(std::string_view name, std::u16string_view text) {
    TXML* node = AddChild(name);
    node->Text = text;
    return node;
}

TXML* TXML::AddChildInt(std::string_view name, int32_t value) { return AddChildText(name, DecimalText(value)); }

// The AddAttr family appends without looking for an existing attribute of the same name; with
// duplicates, FindAttr returns the first.
void TXML::AddAttr(std::string_view name, std::string_view value) { PushAttr(*this, name, Widen(value)); }
void TXML::AddAttrW(std::string_view name, std::u16string_view value) { PushAttr(*this, name, value); }
void TXML::AddAttrInt(std::string_view name, int32_t value) { PushAttr(*this, name, DecimalText(value)); }
void TXML::AddWAttr(std::string_view name, std::string_view value) { AddAttr(std::string("w:").append(name), value); }
void TXML::AddWAttrW(std::string_view name, std::u16string_view value) {
    AddAttrW(std::string("w:").append(name), value);
}
void TXML::AddWAttrInt(std::string_view name, int32_t value) { AddAttrInt(std::string("w:").append(name), value); }

void TXML::AddUriAttr(std::string_view name, std::string_view value) {
    // The test for an empty value must come first, as value[0] would otherwise be read past the
    // end.
    if (!value.empty() && value[0] == '/')
        AddAttr(name, OoxmlSchemaUri(value));
    else
        AddAttr(name, value);
}

}  // namespace vlx
