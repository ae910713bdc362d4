// The glyph cache: a hash map whose entries note when they were last used,
// so a hit costs a look-up; over the budget the least recently used half
// goes at once.

#include "platform/gdi/glyph_cache.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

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

// What an entry costs besides its coverage: the map's node and slot.
constexpr size_t kEntryOverhead = 160;

struct TEntry {
    TCachedGlyph Glyph;
    size_t Bytes = 0;
    uint64_t LastUse = 0;
};

class TGlyphCache {
public:
    const TCachedGlyph* Find(const TGlyphKey& key) {
        auto it = Entries_.find(key);
        if (it == Entries_.end()) return nullptr;
        it->second.LastUse = ++Clock_;
        return &it->second.Glyph;
    }

    const TCachedGlyph* Store(const TGlyphKey& key, const TCachedGlyph& glyph) {
        const size_t bytes = kEntryOverhead + glyph.Alpha.size();
        if (Bytes_ + bytes > kGlyphCacheBudget) Evict(bytes);
        auto [it, added] = Entries_.try_emplace(key);
        if (!added) Bytes_ -= it->second.Bytes;
        it->second.Glyph = glyph;  // copies the values into a block of their own size
        it->second.Bytes = bytes;
        it->second.LastUse = ++Clock_;
        Bytes_ += bytes;
        return &it->second.Glyph;
    }

    void ForgetFace(uint64_t face) {
        std::erase_if(Entries_, [&](const auto& e) {
            if (e.first.Face != face) return false;
            Bytes_ -= e.second.Bytes;
            return true;
        });
    }

    void Clear() {
        Entries_.clear();
        Bytes_ = 0;
    }

    size_t Entries() const { return Entries_.size(); }
    size_t Bytes() const { return Bytes_; }
    bool Enabled = true;

private:
    // Makes room for `bytes` more: the least recently used glyphs go until
    // the cache holds at most half its budget.
    void Evict(size_t bytes) {
        std::vector<std::pair<uint64_t, size_t>> uses;  // last use and size of each entry
        uses.reserve(Entries_.size());
        for (const auto& e : Entries_) uses.emplace_back(e.second.LastUse, e.second.Bytes);
        std::sort(uses.begin(), uses.end());
        size_t total = Bytes_;
        uint64_t limit = 0;  // entries last used at or before this go
        for (const auto& [use, size] : uses) {
            if (total + bytes <= kGlyphCacheBudget / 2) break;
            total -= size;
            limit = use;
        }
        std::erase_if(Entries_, [&](const auto& e) {
            if (e.second.LastUse > limit) return false;
            Bytes_ -= e.second.Bytes;
            return true;
        });
    }

    std::unordered_map<TGlyphKey, TEntry, TKeyHash> Entries_;
    size_t Bytes_ = 0;
    uint64_t Clock_ = 0;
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
