/*
 * Checks which list frees its items and in what order: TOwnedList destroys what it drops, TRefList
 * destroys nothing. The items write their id to a shared log when they die, so the log shows both
 * facts at once. The table test compares it twice, after the operation and after the list itself
 * is gone.
 */
#include "foundation/owned_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vlx {
namespace {

// Records its destruction in a shared log.
class TLogged final : public TObject {
public:
    // Keeps a reference to the log, which must therefore outlive the item.
    TLogged(std::vector<int>& log, int id) : Id(id), log_(log) {}
    ~TLogged() override { log_.push_back(Id); }
    const int Id;

private:
    std::vector<int>& log_;
};

// Equal sizes mean that the typed lists add no data members to TList.
static_assert(sizeof(TOwnedList<TLogged>) == sizeof(TList) && sizeof(TRefList<TLogged>) == sizeof(TList),
              "a typed list is a TList");

std::vector<int> IdsOf(const TOwnedList<TLogged>& list) {
    std::vector<int> ids;
    for (const TLogged* item : list) ids.push_back(item->Id);
    return ids;
}

class OwnedList : public ::testing::Test {
protected:
    void Fill(TOwnedList<TLogged>& list, int n) {
        for (int i = 0; i < n; ++i) list.Add(std::make_unique<TLogged>(Log, i));
    }
    // A fixture member, so it outlives the lists local to a test body.
    std::vector<int> Log;
};

TEST_F(OwnedList, FreesWhatItTakesOutLastFirst) {
    struct TCase {
        const char* Name;
        void (*Run)(TOwnedList<TLogged>&);
        std::vector<int> Freed;
        std::vector<int> Left;
        bool TakesFirst = false;  // the test takes item 0 out of the list's ownership first
    };
    // DeleteRange includes both ends: (1, 3) frees items 3, 2 and 1. Extract hands ownership to a
    // temporary, which dies at the end of the statement and logs 4.
    const TCase cases[] = {
            {"Delete", [](TOwnedList<TLogged>& l) { l.Delete(2); }, {2}, {0, 1, 3, 4, 5}},
            {"DeleteRange", [](TOwnedList<TLogged>& l) { l.DeleteRange(1, 3); }, {3, 2, 1}, {0, 4, 5}},
            {"Clear", [](TOwnedList<TLogged>& l) { l.Clear(); }, {5, 4, 3, 2, 1, 0}, {}},
            {"Extract", [](TOwnedList<TLogged>& l) { EXPECT_EQ(l.Extract(4)->Id, 4); }, {4}, {0, 1, 2, 3, 5}},
            // The plain list moves and removes without freeing.
            {"List", [](TOwnedList<TLogged>& l) { l.List().Delete(0); }, {}, {1, 2, 3, 4, 5}, true},
    };
    for (const TCase& c : cases) {
        Log.clear();
        // Declared outside the inner block so that item 0 dies after the second comparison;
        // otherwise its id would appear there as an extra entry.
        std::unique_ptr<TLogged> kept;
        {
            TOwnedList<TLogged> list;
            Fill(list, 6);
            // Has to happen before Run, which drops the pointer from the list without freeing it.
            if (c.TakesFirst) kept.reset(list.First());
            c.Run(list);
            EXPECT_EQ(Log, c.Freed) << c.Name;
            EXPECT_EQ(IdsOf(list), c.Left) << c.Name;
            Log.clear();
        }
        // The rest goes with the list, last first.
        std::vector<int> rest = c.Left;
        std::reverse(rest.begin(), rest.end());
        EXPECT_EQ(Log, rest) << c.Name;
    }
}

TEST_F(OwnedList, ReadsItsItemsTyped) {
    TOwnedList<TLogged> list;
    Fill(list, 3);
    TLogged* inserted = list.Insert(1, std::make_unique<TLogged>(Log, 9));
    EXPECT_EQ(list.Count, 4);
    EXPECT_EQ(list.Item(1), inserted);
    EXPECT_EQ(list.First()->Id, 0);
    EXPECT_EQ(list.Last()->Id, 2);
    EXPECT_EQ(list.IndexOf(inserted), 1);
    EXPECT_TRUE(list.Contains(inserted));
    EXPECT_EQ(*std::find_if(list.begin(), list.end(), [](const TLogged* l) { return l->Id == 2; }), list.Item(3));
    list.Exchange(0, 3);
    EXPECT_EQ(IdsOf(list), (std::vector<int>{2, 9, 1, 0}));
    // A nil entry (one that stands for none) is passed over when freeing.
    list.List().Add(nullptr);
    // Index 4 is the nil entry just added, so the log stays empty.
    list.Delete(4);
    EXPECT_TRUE(Log.empty());
}

TEST(RefList, FreesNothingAndPassesAsAList) {
    // Declared before the two items, which still write to it when they are destroyed.
    std::vector<int> log;
    TLogged a(log, 1), b(log, 2);
    {
        TRefList<TLogged> refs;
        refs.Add(&a);
        refs.Add(&b);
        std::vector<TLogged*> seen(refs.begin(), refs.end());
        EXPECT_EQ(seen, (std::vector<TLogged*>{&a, &b}));
        EXPECT_EQ(refs.Item(1), &b);
        TList& plain = refs;
        // Goes through the base class, and the items are on the stack, so freeing one here would
        // be undefined behaviour.
        plain.Delete(0);
        refs.Clear();
    }
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace vlx
