// The handle table of the drawing layer. A handle's bits are
// (slot + 1) << 16 | generation << 4 | kind: the slot finds the entry in
// O(1), the generation tells a reused slot from the one the handle named, and
// the kind refuses a handle of one sort passed where another is expected.

#include <mutex>
#include <vector>

#include "platform/gdi/objects.h"

namespace vlx::platform::gdi {
namespace {

struct TSlot {
    std::shared_ptr<TGdiObject> Object;
    uint16_t Generation = 0;
};

struct TTable {
    std::mutex Lock;
    std::vector<TSlot> Slots;
    std::vector<uint32_t> Free;  // reused oldest first (a queue kept as a ring)
    size_t FreeHead = 0;
    size_t Live = 0;
};

TTable& Table() {
    static TTable* table = new TTable;  // outlives every static that may still delete objects
    return *table;
}

constexpr uintptr_t kGenerationMask = 0xFFF;
constexpr uint32_t kMaxSlots = 1u << 24;

uintptr_t Encode(uint32_t slot, uint16_t generation, TObjectKind kind) {
    return (uintptr_t(slot) + 1) << 16 | (uintptr_t(generation) & kGenerationMask) << 4 | uintptr_t(kind);
}

}  // namespace

HGDIOBJ RegisterObject(std::shared_ptr<TGdiObject> object) {
    if (!object) return nullptr;
    TTable& t = Table();
    std::lock_guard guard(t.Lock);
    uint32_t slot;
    if (t.FreeHead < t.Free.size()) {
        slot = t.Free[t.FreeHead++];
        if (t.FreeHead > 4096 && t.FreeHead * 2 > t.Free.size()) {
            t.Free.erase(t.Free.begin(), t.Free.begin() + static_cast<ptrdiff_t>(t.FreeHead));
            t.FreeHead = 0;
        }
    } else {
        if (t.Slots.size() >= kMaxSlots) return nullptr;
        slot = static_cast<uint32_t>(t.Slots.size());
        t.Slots.emplace_back();
    }
    TSlot& s = t.Slots[slot];
    s.Generation = static_cast<uint16_t>((s.Generation + 1) & kGenerationMask);
    if (s.Generation == 0) s.Generation = 1;
    const HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(Encode(slot, s.Generation, object->Kind));
    object->Handle = handle;
    s.Object = std::move(object);
    ++t.Live;
    return handle;
}

namespace {

TSlot* Find(TTable& t, HGDIOBJ handle) {
    const uintptr_t bits = reinterpret_cast<uintptr_t>(handle);
    const uintptr_t slotPlusOne = bits >> 16;
    if (slotPlusOne == 0 || slotPlusOne > t.Slots.size()) return nullptr;
    TSlot& s = t.Slots[slotPlusOne - 1];
    if (!s.Object || s.Generation != ((bits >> 4) & kGenerationMask)) return nullptr;
    if (uint8_t(s.Object->Kind) != (bits & 0xF)) return nullptr;
    return &s;
}

}  // namespace

void UnregisterObject(HGDIOBJ handle) {
    std::shared_ptr<TGdiObject> dropped;  // released outside the lock
    TTable& t = Table();
    std::lock_guard guard(t.Lock);
    TSlot* s = Find(t, handle);
    if (!s) return;
    dropped = std::move(s->Object);
    s->Object.reset();
    t.Free.push_back(static_cast<uint32_t>(s - t.Slots.data()));
    --t.Live;
}

std::shared_ptr<TGdiObject> LookupObject(HGDIOBJ handle) {
    TTable& t = Table();
    std::lock_guard guard(t.Lock);
    TSlot* s = Find(t, handle);
    return s ? s->Object : nullptr;
}

uint8_t HandleKindBits(HGDIOBJ handle) {
    const uintptr_t bits = reinterpret_cast<uintptr_t>(handle);
    return (bits >> 16) == 0 ? 0 : uint8_t(bits & 0xF);
}

size_t LiveObjectCount() {
    TTable& t = Table();
    std::lock_guard guard(t.Lock);
    return t.Live;
}

}  // namespace vlx::platform::gdi
