/*
 * Keeps one process-wide table of slots and packs a slot's position and generation into each
 * handle. Registration takes a slot and raises its generation, unregistration marks the slot dead
 * and queues it for reuse, and look-up compares the handle's generation with the slot's, which is
 * how stale handles are told apart. Nothing here locks, so calls must stay on one thread.
 */
#include "foundation/handles.h"

#include <cassert>
#include <deque>
#include <vector>

#include "foundation/exception.h"

namespace vlx {

namespace {

// A handle is (generation << 24) | (slot index + 1); the generation is never
// 0 and index + 1 is never 0, so no handle equals kNoHandle.
constexpr uint32_t kIndexBits = 24;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kMaxSlots = kIndexMask;  // index + 1 must fit

struct TSlot {
    void* Object = nullptr;
    THandleKind Kind = nullptr;
    uint8_t Generation = 0;
    bool Live = false;
};

struct TRegistry {
    std::vector<TSlot> Slots;
    std::deque<uint32_t> Free;  // oldest freed slot first
    uint32_t Live = 0;
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

}  // namespace

THandle RegisterHandle(void* object, THandleKind kind) {
    TRegistry& r = Registry();
    uint32_t index;
    // Keep some slots resting before reuse, so stale handles stay stale long.
    if (r.Free.size() > 1024 || (!r.Free.empty() && r.Slots.size() >= kMaxSlots)) {
        index = r.Free.front();
        r.Free.pop_front();
    } else {
        if (r.Slots.size() >= kMaxSlots) throw EOutOfMemory();
        index = static_cast<uint32_t>(r.Slots.size());
        r.Slots.emplace_back();
    }
    TSlot& slot = r.Slots[index];
    // Slot 0 first gives 0x01000001 and after one reuse 0x02000001; past 255 the byte wraps to 0,
    // which is skipped.
    slot.Generation = static_cast<uint8_t>(slot.Generation + 1);
    if (slot.Generation == 0) slot.Generation = 1;
    slot.Object = object;
    slot.Kind = kind;
    slot.Live = true;
    ++r.Live;
    return (uint32_t(slot.Generation) << kIndexBits) | (index + 1);
}

void UnregisterHandle(THandle handle) {
    if (handle == kNoHandle) return;
    TRegistry& r = Registry();
    // Low bits of zero wrap to 0xFFFFFFFF here, which the range check below refuses.
    const uint32_t index = (handle & kIndexMask) - 1;
    if (index >= r.Slots.size()) return;
    TSlot& slot = r.Slots[index];
    // A stale or repeated call stops here, so no slot enters Free twice and Live stays right.
    if (!slot.Live || slot.Generation != (handle >> kIndexBits)) return;
    slot.Live = false;
    slot.Object = nullptr;
    slot.Kind = nullptr;
    r.Free.push_back(index);
    --r.Live;
}

void* LookupHandle(THandle handle, THandleKind kind) {
    if (handle == kNoHandle) return nullptr;
    TRegistry& r = Registry();
    const uint32_t index = (handle & kIndexMask) - 1;
    if (index >= r.Slots.size()) return nullptr;
    const TSlot& slot = r.Slots[index];
    if (!slot.Live || slot.Generation != (handle >> kIndexBits) || slot.Kind != kind) return nullptr;
    return slot.Object;
}

uint32_t LiveHandleCount() { return Registry().Live; }

}  // namespace vlx
