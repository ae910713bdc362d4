/*
 * Checks how tab stops are packed into 32-bit words, kept in tables, pooled and expanded into the
 * stops of a paragraph. A word holds the position in its low 24 bits, the alignment in the next
 * four and the leader in the top four. TTabManager gives equal sets one index once their stops
 * stand in the same order, and index 0 means no stops. PrepareParTabs takes such an index and
 * fills the working table with the set's own stops, then default ones. MaxTabStops is a global, so
 * a test that changes it must put it back.
 */
#include "foundation/tab_tables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace vlx {
namespace {

std::vector<uint32_t> StopsOf(const TTabTable& table) {
    std::vector<uint32_t> stops;
    for (int32_t i = 0; i < table.Count; ++i) stops.push_back(table.Stop(i));
    return stops;
}

std::vector<int32_t> PositionsOf(const TTabTable& table) {
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < table.Count; ++i) positions.push_back(TabStopPosition(table.Stop(i)));
    return positions;
}

// Both ends are inclusive, but the last value is the last whole step: 1000 to 31680 by 1000 ends
// at 31000.
std::vector<int32_t> Multiples(int32_t step, int32_t from, int32_t to) {
    std::vector<int32_t> v;
    for (int32_t p = from; p <= to; p += step) v.push_back(p);
    return v;
}

// The lower bound of 15 has to hold before and after the mask. The low 24 bits of -500 alone would
// read as 16776716, while 0x1000005 is large until the mask leaves 5. The position 0x7FFFFFFF is a
// special case that packs to kNoFurtherTabStop.
TEST(TabStops, PackAndUnpack) {
    struct TCase {
        int32_t Position, Alignment, Leader;
        uint32_t Word;
    } const cases[] = {
            {720, kTabRight, 1, 0x120002D0},       {10, kTabLeft, 0, 15},                           // at least 15
            {-500, kTabCentre, 0, 0x0100000F},     {100000000, kTabLeft, 0, 100000000 & 0xFFFFFF},  // the low 24 bits
            {0x7FFFFFFF, 0, 0, kNoFurtherTabStop}, {0x1000005, 0, 0, 15},  // masked below 15: still 15
            {2000, 0x14, 0x1F, 0xF40007D0},                                // alignment and leader keep 4 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackTabStop(c.Position, c.Alignment, c.Leader), c.Word) << c.Position;
    }
    // The word splits into leader 0xF, alignment 4 and position 0x300, which is 768.
    const TTabStop stop = UnpackTabStop(0xF4000300);
    EXPECT_EQ(stop.Position, 768);
    EXPECT_EQ(stop.Alignment, kTabBar);
    EXPECT_EQ(stop.Leader, 15);
}

TEST(TabStops, AddFindAndDelete) {
    TTabTable table;
    EXPECT_TRUE(AddTabStop(table, 720, kTabLeft, 0));
    EXPECT_FALSE(AddTabStop(table, 720, kTabLeft, 0));  // the same word again
    EXPECT_TRUE(AddTabStop(table, 720, kTabRight, 0));  // same place, other kind
    EXPECT_TRUE(AddTabStopWord(table, 0x01000003));     // position 3 goes in as 15
    // Stops stay in the order they were added; nothing sorts them until SortTabStops is called.
    EXPECT_EQ(StopsOf(table), (std::vector<uint32_t>{720, 0x020002D0, 0x0100000F}));
    EXPECT_FALSE(AddTabStopWord(table, 0x0100000F));

    EXPECT_EQ(IndexOfTabStopAt(table, 720), 1);  // searched from the last
    EXPECT_EQ(IndexOfTabStopAt(table, 15), 2);
    EXPECT_EQ(IndexOfTabStopAt(table, 721), -1);
    EXPECT_TRUE(HasTabStopAt(table, 720));
    EXPECT_FALSE(HasTabStopAt(table, 0));

    // One call removes one stop, the last one at that place. The right-aligned stop goes first and
    // the left-aligned one needs a second call.
    DeleteTabStopAt(table, 720);
    EXPECT_EQ(StopsOf(table), (std::vector<uint32_t>{720, 0x0100000F}));
    DeleteTabStopAt(table, 1000);
    EXPECT_EQ(table.Count, 2);
    DeleteTabStopAt(table, 720);
    DeleteTabStopAt(table, 15);
    EXPECT_EQ(table.Count, 0);
}

TEST(TabStops, TheLimitOfStops) {
    TTabTable table;
    for (int32_t i = 1; i <= 50; ++i) EXPECT_TRUE(AddTabStop(table, i * 100, kTabLeft, 0));
    // 6000 is not in the table yet, so the refusal comes from the limit and not from the duplicate
    // check.
    EXPECT_FALSE(AddTabStop(table, 6000, kTabLeft, 0));
    EXPECT_EQ(table.Count, 50);

    MaxTabStops = 51;
    EXPECT_TRUE(AddTabStop(table, 6000, kTabLeft, 0));
    EXPECT_FALSE(AddTabStop(table, 6100, kTabLeft, 0));
    // Other tests in this process fill tables up to the default limit and compare against it.
    MaxTabStops = kDefaultMaxTabStops;
}

TEST(TabStops, SortAndNextStop) {
    TTabTable table;
    AddTabStop(table, 3000, kTabLeft, 0);
    AddTabStop(table, 1000, kTabBar, 0);
    AddTabStop(table, 2000, kTabDecimal, 2);
    AddTabStop(table, 1000, kTabRight, 0);
    SortTabStops(table);
    EXPECT_EQ(PositionsOf(table), (std::vector<int32_t>{1000, 1000, 2000, 3000}));

    EXPECT_EQ(table.NextStop(0), PackTabStop(1000, kTabRight, 0));  // the bar is passed over
    // The search is for a position strictly greater than the one given, so a stop exactly at 1000
    // does not count.
    EXPECT_EQ(table.NextStop(1000), PackTabStop(2000, kTabDecimal, 2));
    EXPECT_EQ(table.NextStop(2999), PackTabStop(3000, kTabLeft, 0));
    EXPECT_EQ(table.NextStop(3000), kNoFurtherTabStop);
    EXPECT_EQ(TTabTable().NextStop(INT32_MIN), kNoFurtherTabStop);
}

TEST(TabManager, EqualSetsShareOneIndex) {
    TTabManager manager;
    TTabTable empty;
    const TTabTable* pooled = &empty;
    // The empty set is never stored: it gets index 0, and the out pointer is cleared even though
    // it held an address before.
    EXPECT_EQ(manager.FindOrAddTable(empty, &pooled), 0);
    EXPECT_EQ(pooled, nullptr);

    // The same set added in different orders, with two stops at one place.
    TTabTable a, b;
    AddTabStop(a, 2000, kTabLeft, 1);
    AddTabStop(a, 1000, kTabRight, 0);
    AddTabStop(a, 1000, kTabCentre, 0);
    AddTabStop(b, 1000, kTabCentre, 0);
    AddTabStop(b, 1000, kTabRight, 0);
    AddTabStop(b, 2000, kTabLeft, 1);
    // Sorting must also settle the order of stops at one position. If the centred and
    // right-aligned stops at 1000 kept their order of adding, a and b would differ and get two
    // indices.
    SortTabStops(a);
    SortTabStops(b);
    const int32_t ia = manager.FindOrAddTable(a, &pooled);
    EXPECT_EQ(ia, 1);
    ASSERT_NE(pooled, nullptr);
    EXPECT_NE(pooled, &a);
    EXPECT_TRUE(pooled->SameStops(a));
    EXPECT_EQ(manager.FindOrAddTable(b), ia);

    // The pool keeps its own copy.
    AddTabStop(a, 5000, kTabLeft, 0);
    EXPECT_EQ(manager.Table(ia)->Count, 3);
    // The fourth stop makes this a different set, so it takes the next free index. Count is then 3
    // because the reserved index 0 is counted too.
    EXPECT_EQ(manager.FindOrAddTable(a), 2);
    EXPECT_EQ(manager.FindOrAddTable(b), ia);
    EXPECT_EQ(manager.Count(), 3);

    // Valid indices run from 1 to Count() - 1. Zero, the count itself and negative values give
    // null.
    EXPECT_EQ(manager.Table(0), nullptr);
    EXPECT_EQ(manager.Table(3), nullptr);
    EXPECT_EQ(manager.Table(-1), nullptr);
}

TEST(TabManager, WordsLoadedFromRecordsMatchWordsAdded) {
    // A table read from a record of 32-bit words holds them sign-extended;
    // a stop with a leader has its top bit set.
    TTabManager manager;
    // Both ways of filling a table must lead to one index, so the comparison may not depend on how
    // the word was widened.
    TTabTable added;
    AddTabStop(added, 720, kTabLeft, 15);
    const uint32_t word = 0xF00002D0;
    TTabTable loaded;
    // The length is in bytes: 4 is one 32-bit word.
    loaded.AssignArray(&word, 4);
    EXPECT_EQ(manager.FindOrAddTable(added), 1);
    EXPECT_EQ(manager.FindOrAddTable(loaded), 1);
    EXPECT_EQ(manager.Table(1)->Stop(0), word);
}

TEST(TabManager, ManyTablesAndAFullPool) {
    TTabManager manager;
    TTabTable table;
    // A placeholder, so that SetItem has an element 0 to overwrite.
    table.Add(uint32_t(0));
    // Starts at 1 because index 0 is taken by the empty set. The position i + 100 differs in each
    // round, so each table is a new set and gets the next index.
    for (int32_t i = 1; i < TTabManager::kMaxTables; ++i) {
        table.SetItem(0, PackTabStop(i + 100, i % 5, i % 16));
        ASSERT_EQ(manager.FindOrAddTable(table), i);
    }
    // Looks up a sample of the pooled tables, which must still be found under their first index
    // now that the pool is full.
    for (int32_t i = 1; i < TTabManager::kMaxTables; i += 997) {
        table.SetItem(0, PackTabStop(i + 100, i % 5, i % 16));
        EXPECT_EQ(manager.FindOrAddTable(table), i);
    }
    // Every 16-bit index is taken: a new table gets none.
    table.SetItem(0, PackTabStop(50, 0, 0));
    const TTabTable* pooled = &table;
    EXPECT_EQ(manager.FindOrAddTable(table, &pooled), 0);
    EXPECT_EQ(pooled, nullptr);
    EXPECT_EQ(manager.Count(), TTabManager::kMaxTables);
}

class ParTabs : public testing::Test {
protected:
    // Stores the words as given, without the checks of AddTabStop and without sorting, so callers
    // list stops by rising position.
    int32_t Pool(std::initializer_list<uint32_t> stops) {
        TTabTable table;
        for (const uint32_t s : stops) table.Add(s);
        return manager.FindOrAddTable(table);
    }
    // Returns a copy of the positions, because the next PrepareParTabs refills the same working
    // table.
    std::vector<int32_t> Prepare(int32_t index, int32_t rightIndent, int32_t width = 720) {
        manager.PrepareParTabs(index, rightIndent, width);
        return PositionsOf(manager.WorkingTable());
    }
    TTabManager manager;
};

TEST_F(ParTabs, DefaultStopsUpToTheLimit) {
    // Stops run up to and including 31680 less the right indent. With an indent of 30000 the limit
    // is 1680, which leaves room for 720 and 1440.
    EXPECT_EQ(Prepare(0, 0), Multiples(720, 720, 31680));
    EXPECT_EQ(Prepare(0, 0, 1000), Multiples(1000, 1000, 31000));
    EXPECT_EQ(Prepare(0, 30000), (std::vector<int32_t>{720, 1440}));
    // However large the right indent, one default stop.
    EXPECT_EQ(Prepare(0, 31680), (std::vector<int32_t>{720}));
    EXPECT_EQ(Prepare(0, 32767), (std::vector<int32_t>{720}));
    // Default stops carry neither alignment nor leader bits, so they are plain left tabs.
    for (const uint32_t stop : StopsOf(manager.WorkingTable())) EXPECT_EQ(stop >> 24, 0u);
}

TEST_F(ParTabs, OwnStopsThenDefaults) {
    const int32_t bar = Pool({PackTabStop(2000, kTabBar, 0)});
    // A bar is no place to tab to: it is left out and does not push the start of the defaults
    // either.
    EXPECT_EQ(Prepare(bar, 0), Multiples(720, 720, 31680));

    const int32_t own =
            Pool({PackTabStop(1000, kTabRight, 1), PackTabStop(3000, kTabBar, 0), PackTabStop(5000, kTabDecimal, 0)});
    std::vector<int32_t> expected = {1000, 5000};
    // Defaults begin at the first multiple of the width beyond the last own stop: 7 * 720 = 5040
    // follows 5000.
    for (const int32_t p : Multiples(720, 5040, 31680)) expected.push_back(p);
    EXPECT_EQ(Prepare(own, 0), expected);
    EXPECT_EQ(manager.WorkingTable().Stop(0), PackTabStop(1000, kTabRight, 1));
    EXPECT_EQ(manager.WorkingTable().Stop(1), PackTabStop(5000, kTabDecimal, 0));

    // Limit 1680: the stop at 5000 lies beyond it, and so does every default.
    EXPECT_EQ(Prepare(own, 30000), (std::vector<int32_t>{1000}));
    // A first stop beyond the limit is kept, the next is not.
    const int32_t far = Pool({PackTabStop(2000, kTabLeft, 0), PackTabStop(3000, kTabLeft, 0)});
    EXPECT_EQ(Prepare(far, 30000), (std::vector<int32_t>{2000}));
}

TEST_F(ParTabs, MoreThanFiftyStopsAndTheLimitStays) {
    TTabTable table;
    for (int32_t i = 1; i <= 50; ++i) AddTabStop(table, i * 100, kTabLeft, 0);
    const int32_t index = manager.FindOrAddTable(table);
    const std::vector<int32_t> positions = Prepare(index, 0);
    // 50 own stops up to 5000, then 38 defaults from 5040 to 31680, make 88. The working table may
    // exceed MaxTabStops, but the global must read the same afterwards.
    EXPECT_EQ(positions.size(), 50u + (31680 - 5040) / 720 + 1);
    EXPECT_EQ(MaxTabStops, kDefaultMaxTabStops);
}

TEST_F(ParTabs, TheCacheNeverServesAnotherParagraph) {
    const int32_t own = Pool({PackTabStop(1000, kTabLeft, 0)});
    // The multiples of 720 from 1440 to 31680 are 43, and those of 1440 are 22. A result may be
    // reused only if table, right indent and default width all agree, so each call here changes
    // one of them.
    EXPECT_EQ(Prepare(own, 0).size(), 1u + 43u);
    EXPECT_EQ(Prepare(own, 0, 1440).size(), 1u + 22u);
    // Paragraphs of one table but different right indents get their own
    // limits, whichever is laid out first.
    EXPECT_EQ(Prepare(own, 30000, 1440), (std::vector<int32_t>{1000, 1440}));
    EXPECT_EQ(Prepare(own, 0, 1440).size(), 1u + 22u);
    EXPECT_EQ(Prepare(0, 0, 1440).size(), 22u);
    manager.ResetCache();
    EXPECT_EQ(Prepare(0, 0, 1440).size(), 22u);
}

TEST_F(ParTabs, BadValuesGiveDefaults) {
    // An index that names no table reads as no stops; a default width that
    // is no positive number as 720.
    EXPECT_EQ(Prepare(-5, 0), Multiples(720, 720, 31680));
    EXPECT_EQ(Prepare(999, 0), Multiples(720, 720, 31680));
    EXPECT_EQ(Prepare(0, 0, 0), Multiples(720, 720, 31680));
    EXPECT_EQ(Prepare(0, 0, -1), Multiples(720, 720, 31680));
    // A tiny default width stays bounded.
    EXPECT_LE(Prepare(0, -32768, 1).size(), 4096u);
}

TEST(TabManager, OneProcessWideManager) {
    EXPECT_EQ(&TabManager(), &TabManager());
    // Uses the empty set, which adds nothing to the pool shared by the process.
    EXPECT_EQ(TabManager().FindOrAddTable(TTabTable()), 0);
}

}  // namespace
}  // namespace vlx
