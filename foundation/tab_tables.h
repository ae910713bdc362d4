#pragma once
// Tab stops and the shared tab tables.
//
// A tab stop is one 32-bit word: the position in twips from the paragraph's
// left edge in bits 0..23 (never below 15), the alignment in bits 24..27 and
// the leader (the fill before the stop, 0 none) in bits 28..31.
//
// Every distinct list of stops is stored once, in the process-wide tab
// manager; a paragraph format names its list by index (0 = no stops).
// Tables are never removed while the program runs. The manager belongs to
// the UI thread.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/list.h"

namespace vlx {

// Alignments.
inline constexpr int32_t kTabLeft = 0;
inline constexpr int32_t kTabCentre = 1;
inline constexpr int32_t kTabRight = 2;
inline constexpr int32_t kTabDecimal = 3;
inline constexpr int32_t kTabBar = 4;  // a vertical line, not a stop

inline constexpr int32_t kMinTabPosition = 15;
inline constexpr int32_t kMaxTabPosition = 0xFFFFFF;
// What NextStop gives when no stop follows: position 0xFFFFFF, left, no
// leader.
inline constexpr uint32_t kNoFurtherTabStop = 0x00FFFFFF;

// The most stops a table takes; other code consults it before adding.
inline constexpr int32_t kDefaultMaxTabStops = 50;
extern int32_t MaxTabStops;

struct TTabStop {
    int32_t Position;
    int32_t Alignment;
    int32_t Leader;
};

TTabStop UnpackTabStop(uint32_t word);
// A position of 15 or less becomes 15; the position keeps its low 24 bits
// (and again at least 15), alignment and leader their low 4 bits each.
uint32_t PackTabStop(int32_t position, int32_t alignment, int32_t leader);
inline int32_t TabStopPosition(uint32_t word) { return int32_t(word & 0xFFFFFF); }
inline int32_t TabStopAlignment(uint32_t word) { return int32_t(word >> 24 & 0xF); }

// A list of tab-stop words, kept sorted by position by its users.
class TTabTable final : public TList {
public:
    uint32_t Stop(int32_t i) const { return uint32_t(Get<intptr_t>(i)); }
    // The first stop in table order that is no bar and lies beyond x; else
    // kNoFurtherTabStop.
    uint32_t NextStop(int32_t x) const;
    // Same count and the same words in the same order.
    bool SameStops(const TTabTable& other) const;
};

// The index of the stop at exactly that position (searched from the last);
// -1 when there is none.
int32_t IndexOfTabStopAt(const TTabTable& table, int32_t position);
bool HasTabStopAt(const TTabTable& table, int32_t position);
// Appends the word (its position packed as at least 15) unless the table
// holds MaxTabStops stops or more or already holds that word. Returns
// whether it was appended.
bool AddTabStopWord(TTabTable& table, uint32_t word);
bool AddTabStop(TTabTable& table, int32_t position, int32_t alignment, int32_t leader);
// Deletes the stop at that position (the last one there) if there is one.
void DeleteTabStopAt(TTabTable& table, int32_t position);
// Sorts by position, stops at the same position by their whole word, so
// that equal sets of stops sort alike.
void SortTabStops(TTabTable& table);

class TTabManager final {
public:
    // The cache's "not filled yet" values.
    static constexpr int32_t kUndefinedIndex = -0x8000;
    static constexpr int32_t kUndefinedWidth = INT32_MIN;
    // Paragraph formats keep the index in 16 signed bits.
    static constexpr int32_t kMaxTables = 0x8000;

    TTabManager();
    TTabManager(const TTabManager&) = delete;
    TTabManager& operator=(const TTabManager&) = delete;

    // The index of the pooled table with the same stops in the same order,
    // appending a copy when there is none; 0 (and no pooled table) for an
    // empty table. Callers sort the table first, so that equal sets of stops
    // share one index. When all indexes are taken, a new table gets 0.
    int32_t FindOrAddTable(const TTabTable& table, const TTabTable** pooled = nullptr);

    // The pooled table of an index; nullptr for 0 (no stops) and for an
    // index that names no table.
    const TTabTable* Table(int32_t index) const;
    // Pooled tables plus one (index 0).
    int32_t Count() const { return int32_t(Tables.size()); }

    // Fills the working table with the stops that line layout uses for a
    // paragraph: those of its table (tabIndex) up to 31680 twips minus its
    // right indent, bars left out, followed by default stops at the multiples
    // of the document's default tab width. Nothing is done when the table
    // was last filled for the same index, right indent and width.
    void PrepareParTabs(int32_t tabIndex, int32_t rightIndent, int32_t defaultTabStop);
    const TTabTable& WorkingTable() const { return *Tables.front(); }
    // Makes the next PrepareParTabs fill the working table anew.
    void ResetCache() { CachedIndex = kUndefinedIndex; }

private:
    // Item 0 is the working table; it never serves as a pooled table.
    std::vector<std::unique_ptr<TTabTable>> Tables;
    // Pooled indexes by the hash of their stops.
    std::unordered_multimap<uint64_t, int32_t> ByHash;
    int32_t CachedIndex = kUndefinedIndex;
    int32_t CachedWidth = kUndefinedWidth;
    int32_t CachedRightIndent = 0;
};

// The process-wide tab manager, made on first use.
TTabManager& TabManager();

}  // namespace vlx
