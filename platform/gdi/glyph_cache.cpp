// The glyph cache: a map from key to a node of a recency list, so a hit
// costs a hash look-up and a splice, and eviction takes the list's tail.

#include "platform/gdi/glyph_cache.h"

#include <algorithm>
#include <list>
#include <unordered_map>

#include "platform/gdi/font.h"

namespace vlx::platform::gdi {
namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

struct TKeyHash {
    size_t operator()(const TGlyphKey& k) const {
        uint64_t h = Mix(k.Face, uint64_t(k.Glyph) << 16 | uint64_t(k.PhaseX) << 8 | k.PhaseY);
        h = Mix(h, k.XX);
        h = Mix(h, k.XY);
        h = Mix(h, k.YX);
        h = Mix(h, k.YY);
        h = Mix(h, k.Embolden);
        return size_t(h ^ (h >> 29));
    }
};

// What an entry costs besides its rows: the node, the map's slot and the key.
constexpr size_t kEntryOverhead = 160;

struct TEntry {
    TGlyphKey Key;
    TCachedGlyph Glyph;
    size_t Bytes = 0;
};

class TGlyphCache {
public:
    const TCachedGlyph* Find(const TGlyphKey& key) {
        auto it = Index_.find(key);
        if (it == Index_.end()) return nullptr;
        if (it->second != Order_.begin()) Order_.splice(Order_.begin(), Order_, it->second);
        return &it->second->Glyph;
    }

    const TCachedGlyph* Store(const TGlyphKey& key, const TCachedGlyph& glyph) {
        Erase(key);
        TEntry entry;
        entry.Key = key;
        entry.Glyph = glyph;  // copies the values into a block of their own size
        entry.Bytes = kEntryOverhead + glyph.Alpha.size();
        Order_.push_front(std::move(entry));
        Bytes_ += Order_.front().Bytes;
        Index_.emplace(key, Order_.begin());
        while (Bytes_ > kGlyphCacheBudget && Order_.size() > 1) {
            Index_.erase(Order_.back().Key);
            Bytes_ -= Order_.back().Bytes;
            Order_.pop_back();
        }
        return &Order_.front().Glyph;
    }

    void ForgetFace(uint64_t face) {
        for (auto it = Order_.begin(); it != Order_.end();) {
            if (it->Key.Face == face) {
                Index_.erase(it->Key);
                Bytes_ -= it->Bytes;
                it = Order_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Clear() {
        Index_.clear();
        Order_.clear();
        Bytes_ = 0;
    }

    size_t Entries() const { return Order_.size(); }
    size_t Bytes() const { return Bytes_; }
    bool Enabled = true;

private:
    void Erase(const TGlyphKey& key) {
        auto it = Index_.find(key);
        if (it == Index_.end()) return;
        Bytes_ -= it->second->Bytes;
        Order_.erase(it->second);
        Index_.erase(it);
    }

    std::list<TEntry> Order_;  // most recent first
    std::unordered_map<TGlyphKey, std::list<TEntry>::iterator, TKeyHash> Index_;
    size_t Bytes_ = 0;
};

// Never destroyed: faces may be freed during exit.
TGlyphCache& Cache() {
    static auto* cache = new TGlyphCache;
    return *cache;
}

}  // namespace

const TCachedGlyph* FindCachedGlyph(const TGlyphKey& key) { return Cache().Enabled ? Cache().Find(key) : nullptr; }

const TCachedGlyph* StoreCachedGlyph(const TGlyphKey& key, const TCachedGlyph& glyph) {
    return Cache().Store(key, glyph);
}

bool GlyphCacheEnabled() { return Cache().Enabled; }

void ForgetFaceGlyphs(uint64_t faceId) { Cache().ForgetFace(faceId); }

void ClearGlyphCache() {
    std::lock_guard lock(FontLock());
    Cache().Clear();
}

size_t GlyphCacheEntries() {
    std::lock_guard lock(FontLock());
    return Cache().Entries();
}

size_t GlyphCacheBytes() {
    std::lock_guard lock(FontLock());
    return Cache().Bytes();
}

void EnableGlyphCache(bool enabled) {
    std::lock_guard lock(FontLock());
    Cache().Enabled = enabled;
    if (!enabled) Cache().Clear();
}

}  // namespace vlx::platform::gdi
