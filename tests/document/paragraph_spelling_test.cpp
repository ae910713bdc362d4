/*
 * Checks how a paragraph keeps its spelling state: the misspelled ranges, a separate mark and the
 * one range already checked. AddMisspelling starts with a packed form and moves to an array once a
 * pair no longer fits, while GetMisspellings reads both forms alike. The state holds only for the
 * generation of the shared SpellcheckManager it was made in, so raising that counter outdates it,
 * and ResetSpellStateIfStale then clears it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "proofing/spelling.h"

namespace vlx {
namespace {

std::vector<std::pair<int32_t, int32_t>> Pairs(const TPar& par) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const TMisspelling& m : par.GetMisspellings()) out.emplace_back(m.Pos, m.Length);
    return out;
}

// The top bit of MisspellCount tells the packed form from the array. GetMisspellings hides the
// difference, so the tests have to read the bit itself.
bool Packed(const TPar& par) { return (par.Spelling().MisspellCount & 0x80000000u) != 0; }

// Three pairs fit, each with a position up to 1023 (ten bits) and a length up to 63 (six bits).
// One pair beyond these limits moves the whole list to the array.
TEST(ParagraphSpelling, PackedUntilItNoLongerFits) {
    const struct {
        std::vector<std::pair<int32_t, int32_t>> added;
        bool packed;
    } cases[] = {
            {{{0, 5}}, true},
            {{{0, 5}, {10, 3}, {1023, 63}}, true},
            {{{0, 5}, {10, 3}, {20, 4}, {30, 2}}, false},  // a fourth pair
            {{{1024, 5}}, false},                          // position too large
            {{{0, 64}}, false},                            // length too large
            {{{2000, 5}, {0, 5}}, false},                  // once an array, always an array
            {{{0, 5}, {0, 5}}, true},                      // a pair already listed changes nothing
    };
    for (const auto& c : cases) {
        TDoc doc;
        TPar par(&doc);
        for (const auto& [pos, len] : c.added) par.AddMisspelling(pos, len, false);
        EXPECT_EQ(Packed(par), c.packed) << c.added.size();
        auto expected = c.added;
        if (expected.size() == 2 && expected[0] == expected[1]) expected.pop_back();
        EXPECT_EQ(Pairs(par), expected);
    }
}

TEST(ParagraphSpelling, MarkIsKeptInBothForms) {
    TDoc doc;
    TPar par(&doc);
    par.AddMisspelling(0, 0, true);
    // The mark is bit 30. A position and length of 0 add no pair, so the packed bit is still
    // clear.
    EXPECT_EQ(par.Spelling().MisspellCount, 0x40000000u);
    par.AddMisspelling(4, 3, false);
    bool mark = false;
    EXPECT_EQ(par.GetMisspellings(&mark).size(), 1u);
    EXPECT_TRUE(mark);
    EXPECT_TRUE(Packed(par));
    // 5000 is above 1023, so the pair (4, 3) and the mark must both be carried over into the
    // array.
    par.AddMisspelling(5000, 3, false);
    EXPECT_FALSE(Packed(par));
    EXPECT_EQ(Pairs(par), (std::vector<std::pair<int32_t, int32_t>>{{4, 3}, {5000, 3}}));
    par.GetMisspellings(&mark);
    EXPECT_TRUE(mark);
}

TEST(ParagraphSpelling, CheckedRangeGrowsOnlyWhenTouching) {
    const struct {
        std::vector<std::pair<int32_t, int32_t>> marks;
        int32_t from, to;
    } cases[] = {
            {{{5, 10}}, 5, 10},           {{{5, 10}, {10, 20}}, 5, 20},  // touching
            {{{5, 10}, {0, 6}}, 0, 10},                                  // overlapping
            {{{5, 10}, {12, 20}}, 5, 10},                                // disjoint: not recorded
            {{{5, 10}, {7, 7}}, 5, 10},                                  // empty: nothing happens
    };
    // The first mark is taken as it is, since there is no range yet for it to touch.
    for (const auto& c : cases) {
        TDoc doc;
        TPar par(&doc);
        for (const auto& [from, to] : c.marks) par.MarkSpellChecked(from, to);
        EXPECT_EQ(par.Spelling().From, c.from);
        EXPECT_EQ(par.Spelling().To, c.to);
    }
}

TEST(ParagraphSpelling, NewGenerationResetsTheState) {
    TDoc doc;  // its first paragraph comes before this one
    auto* par = doc.AddPar(kStoryMain);
    par->MarkSpellChecked(0, 10);
    // Five pairs are more than the packed form holds, so the reset below also has an array to
    // empty.
    for (int32_t i = 0; i < 5; ++i) par->AddMisspelling(100 + i, 4, false);
    par->EditExtras().SpellExtra = std::make_unique<TObject>();
    EXPECT_TRUE(par->SpellCheckCovers(2, 8));
    EXPECT_FALSE(par->SpellCheckCovers(2, 11));

    doc.SpellScanPar = 0;
    ++SpellcheckManager().Generation;
    // The range is still stored here; the changed generation alone makes it count for nothing.
    EXPECT_FALSE(par->SpellCheckCovers(2, 8));
    par->ResetSpellStateIfStale();
    EXPECT_EQ(par->Spelling().From, 0);
    EXPECT_EQ(par->Spelling().To, 0);
    EXPECT_TRUE(par->GetMisspellings().empty());
    EXPECT_TRUE(par->Extra().MisspellArray.empty());
    EXPECT_EQ(par->Extra().SpellExtra, nullptr);
    EXPECT_EQ(par->ExtrasIfAny(), nullptr);  // nothing left in the extras
    EXPECT_EQ(doc.SpellScanPar, 1);          // raised to this paragraph
}

}  // namespace
}  // namespace vlx
