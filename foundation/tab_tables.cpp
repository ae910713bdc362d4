#include "foundation/tab_tables.h"

#include <algorithm>

namespace vlx {

int32_t MaxTabStops = kDefaultMaxTabStops;

TTabStop UnpackTabStop(uint32_t word) { return {TabStopPosition(word), TabStopAlignment(word), int32_t(word >> 28)}; }

uint32_t PackTabStop(int32_t position, int32_t alignment, int32_t leader) {
    // Masking may bring a huge position below the least one; it stays at 15.
    const uint32_t p = std::max<uint32_t>(uint32_t(std::max(position, kMinTabPosition)) & 0xFFFFFF, kMinTabPosition);
    return p | (uint32_t(alignment) & 0xF) << 24 | (uint32_t(leader) & 0xF) << 28;
}

uint32_t TTabTable::NextStop(int32_t x) const {
    for (int32_t i = 0; i < Count; ++i) {
        const uint32_t stop = Stop(i);
        if (TabStopAlignment(stop) != kTabBar && TabStopPosition(stop) > x) return stop;
    }
    return kNoFurtherTabStop;
}

bool TTabTable::SameStops(const TTabTable& other) const {
    if (Count != other.Count) return false;
    for (int32_t i = 0; i < Count; ++i)
        if (Stop(i) != other.Stop(i)) return false;
    return true;
}

int32_t IndexOfTabStopAt(const TTabTable& table, int32_t position) {
    for (int32_t i = table.Count - 1; i >= 0; --i)
        if (TabStopPosition(table.Stop(i)) == position) return i;
    return -1;
}

bool HasTabStopAt(const TTabTable& table, int32_t position) { return IndexOfTabStopAt(table, position) >= 0; }

bool AddTabStopWord(TTabTable& table, uint32_t word) {
    if (table.Count >= MaxTabStops) return false;
    if (TabStopPosition(word) < kMinTabPosition) word = (word & 0xFF000000) | kMinTabPosition;
    for (int32_t i = 0; i < table.Count; ++i)
        if (table.Stop(i) == word) return false;
    table.Add(word);
    return true;
}

bool AddTabStop(TTabTable& table, int32_t position, int32_t alignment, int32_t leader) {
    return AddTabStopWord(table, PackTabStop(position, alignment, leader));
}

void DeleteTabStopAt(TTabTable& table, int32_t position) {
    const int32_t i = IndexOfTabStopAt(table, position);
    if (i >= 0) table.Delete(i);
}

void SortTabStops(TTabTable& table) {
    table.Sort([&table](int32_t i, int32_t j) {
        const uint32_t a = table.Stop(i);
        const uint32_t b = table.Stop(j);
        if (const int32_t d = TabStopPosition(a) - TabStopPosition(b); d != 0) return d;
        return a < b ? -1 : a > b ? 1 : 0;
    });
}

namespace {

uint64_t HashOfStops(const TTabTable& table) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over the 32-bit words
    for (int32_t i = 0; i < table.Count; ++i) {
        uint32_t word = table.Stop(i);
        for (int b = 0; b < 4; ++b, word >>= 8) {
            hash ^= word & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

// The positions beyond which paragraph stops end: 31680 twips (22 inches)
// minus the right indent.
constexpr int32_t kTabLimit = 31680;
// Default stops at a tiny default width would fill the working table with
// tens of thousands of stops; no paragraph needs more than this many.
constexpr int32_t kMaxWorkingStops = 4096;

}  // namespace

TTabManager::TTabManager() { Tables.push_back(std::make_unique<TTabTable>()); }

int32_t TTabManager::FindOrAddTable(const TTabTable& table, const TTabTable** pooled) {
    if (pooled) *pooled = nullptr;
    if (table.Count == 0) return 0;
    const uint64_t hash = HashOfStops(table);
    const auto [first, last] = ByHash.equal_range(hash);
    // Several entries of one hash: the lowest index is the first match.
    int32_t found = -1;
    for (auto it = first; it != last; ++it)
        if ((found < 0 || it->second < found) && Tables[size_t(it->second)]->SameStops(table)) found = it->second;
    if (found < 0) {
        if (Count() >= kMaxTables) return 0;
        auto copy = std::make_unique<TTabTable>();
        copy->SetCapacity(table.Count);
        for (int32_t i = 0; i < table.Count; ++i) copy->Add(table.Stop(i));
        found = Count();
        Tables.push_back(std::move(copy));
        ByHash.emplace(hash, found);
    }
    if (pooled) *pooled = Tables[size_t(found)].get();
    return found;
}

const TTabTable* TTabManager::Table(int32_t index) const {
    if (index <= 0 || index >= Count()) return nullptr;
    return Tables[size_t(index)].get();
}

void TTabManager::PrepareParTabs(int32_t tabIndex, int32_t rightIndent, int32_t defaultTabStop) {
    // The right indent is part of what was filled for: paragraphs that
    // share a table but not their right indent end their stops differently.
    if (CachedIndex != kUndefinedIndex && CachedIndex == tabIndex && CachedWidth == defaultTabStop &&
        CachedRightIndent == rightIndent)
        return;
    TTabTable& working = *Tables.front();
    working.Clear();
    CachedIndex = tabIndex;
    CachedWidth = defaultTabStop;
    CachedRightIndent = rightIndent;
    const int64_t limit = int64_t(kTabLimit) - rightIndent;

    int64_t last = 0;  // the position of the last non-bar stop examined
    if (const TTabTable* table = Table(tabIndex)) {
        for (int32_t i = 0; i < table->Count; ++i) {
            const uint32_t stop = table->Stop(i);
            if (TabStopAlignment(stop) == kTabBar) continue;
            last = TabStopPosition(stop);
            if (last >= limit && working.Count > 0) break;
            working.Add(stop);
        }
    }

    // A width that is no positive number would never advance.
    const int64_t width = defaultTabStop > 0 ? defaultTabStop : 720;
    while (working.Count < kMaxWorkingStops) {
        const int64_t next = (last / width + 1) * width;
        if ((next > limit && working.Count > 0) || next > kMaxTabPosition) break;
        working.Add(PackTabStop(int32_t(next), kTabLeft, 0));
        last = next;
    }
}

TTabManager& TabManager() {
    static TTabManager manager;
    return manager;
}

}  // namespace vlx
