/*
 * Checks an index that maps each formatting value in a fragment to the ranges of text that carry
 * it, and the search for similar formatting that uses it. Small documents pin single cases: a run
 * across a paragraph mark, separate stories, table rows, special characters. After Build,
 * CheckAgainstOracle compares the entries character by character with the formats read straight
 * from the paragraphs, and the random test rests on that comparison alone. FindSimilar runs the
 * search on a real selection and returns what is selected afterwards with the message shown.
 */
#include "document/format_index.h"

#include <gtest/gtest.h>

#include <random>

#include "document/document.h"
#include "foundation/message_boxes.h"
#include "graphics/format_attributes.h"
#include "tests/document/caret_test_support.h"

namespace vlx {
namespace {

using test::Esc;
using test::RangesOf;
using test::Txt;

// The positions of paragraph i covered by the fragment.
bool Covers(const TCompoundFragment& f, int32_t par, int32_t pos) {
    // Ranges are half-open and compared by paragraph first, so offsets count only in the first and
    // last paragraph. A range {0,2}..{1,2} covers (0,2) and (1,1), but not (1,2).
    for (const TDocRange& r : f.Ranges()) {
        const bool afterStart = par > r.Start.Par || (par == r.Start.Par && pos >= r.Start.Offset);
        const bool beforeEnd = par < r.End.Par || (par == r.End.Par && pos < r.End.Offset);
        if (afterStart && beforeEnd) return true;
    }
    return false;
}

// Every character of the indexed fragment must lie in exactly the entries
// of its own values, and every entry's ranges only over such characters.
void CheckAgainstOracle(TDoc& doc, const TFormattingIndex& index, const TCompoundFragment& indexed) {
    // Ranges that continue one another must have been joined.
    for (int32_t kind = kIndexCharAttrs; kind <= kIndexParAttrs; ++kind) {
        for (const TFormatIndexEntry& e : index.Kinds[kind].Entries()) {
            const auto ranges = RangesOf(*e.Ranges);
            // Starting at 1 compares each range with the one before it; entries with a single
            // range have nothing to join.
            for (size_t k = 1; k < ranges.size(); ++k) {
                const TDocPos& end = ranges[k - 1].End;
                const TDocPos& next = ranges[k].Start;
                const bool sameStory = doc.StoryOfPar(end.Par) == doc.StoryOfPar(next.Par);
                // Touching counts as a failure too: {0,2}..{0,4} followed by a range starting at
                // {0,4} should have been one range.
                EXPECT_FALSE(next.Par == end.Par && next.Offset <= end.Offset);
                // The end of one paragraph and offset 0 of the next are the same place for
                // joining, but only within one story. Paragraphs that are neighbours by number in
                // two stories keep separate ranges.
                EXPECT_FALSE(sameStory && next.Par == end.Par + 1 && next.Offset == 0 &&
                             end.Offset == doc.Par(end.Par)->Length)
                        << "attr " << e.Attr << " key " << e.Key;
            }
        }
    }
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        // The mark's own attributes would give a wrong expectation: in the two-row test it has no
        // bold escape, yet the bold range runs over it.
        if (IsRowEndPar(doc, i)) continue;  // indexed with the cell before it
        const TPar& par = *doc.Par(i);
        for (int32_t p = 0; p < par.Length; ++p) {
            const bool inside = Covers(indexed, i, p);
            TCharFormat cf;
            // The character at p is read with offset p + 1, one past it.
            par.RawCharFormatAt(p + 1, cf);
            // Entries are also compared at positions outside the fragment, where the expected
            // answer is false, so a range that spills over its bounds fails.
            for (const TFormatIndexEntry& e : index.Kinds[kIndexCharAttrs].Entries()) {
                const bool expected = inside && cf[e.Attr] == e.Key;
                EXPECT_EQ(Covers(*e.Ranges, i, p), expected)
                        << "char attr " << e.Attr << " key " << e.Key << " at " << i << ":" << p;
            }
            if (inside) {
                // The loop above sees only entries that exist, so a value left out of the index
                // would pass it. This one demands an entry for each attribute value inside the
                // fragment, the style excepted.
                for (int32_t a = 0; a < kCharAttrCount; ++a) {
                    if (a == kCharStyle) continue;
                    EXPECT_NE(index.Kinds[kIndexCharAttrs].Find(a, cf[a]), nullptr);
                }
            }
            for (const TFormatIndexEntry& e : index.Kinds[kIndexParAttrs].Entries()) {
                // Two paragraph attributes are indexed as pairs: an entry for attribute 1 also
                // holds the value of attribute 0, and one for 2 that of 3. Both halves must match;
                // other entries hold 0 as their second value.
                const int32_t second = e.Attr == 1   ? GetParAttr(par.Format, 0)
                                       : e.Attr == 2 ? GetParAttr(par.Format, 3)
                                                     : 0;
                const bool expected = inside && GetParAttr(par.Format, e.Attr) == e.Key && second == e.Second;
                EXPECT_EQ(Covers(*e.Ranges, i, p), expected) << "par attr " << e.Attr << " at " << i << ":" << p;
            }
        }
    }
}

TEST(FormatIndexTest, BoldAcrossParagraphMarkIsOneRange) {
    test::TCaretDoc t;
    t.Add({Txt(u"ab"), Esc(kCharBold, 1), Txt(u"cd")});
    t.Add({Esc(kCharBold, 1), Txt(u"ef"), Esc(kCharBold, 0), Txt(u"gh")});
    TCompoundFragment all;
    all.SetRange(0, 0, 1, t.Doc.Par(1)->Length);
    TFormattingIndex index;
    index.Build(t.Doc, all);
    const TFormatIndexEntry* bold = index.Kinds[kIndexCharAttrs].Find(kCharBold, 1);
    ASSERT_NE(bold, nullptr);
    ASSERT_EQ(bold->Ranges->Count(), 1);
    // Bold starts at "cd", runs over the paragraph mark and ends after "ef", so two separately
    // written runs come out as one range.
    EXPECT_EQ(RangesOf(*bold->Ranges)[0], (TDocRange{{0, 2}, {1, 2}}));
    CheckAgainstOracle(t.Doc, index, all);
    // "ab" and "gh" are plain and the rest is bold, so there is no common value. Italic is off
    // throughout and stays a defined 0.
    EXPECT_EQ(index.CommonCharFormat[kCharBold], kUndefined32);
    EXPECT_EQ(index.CommonCharFormat[kCharItalic], 0);

    TCompoundFragment boldPart;
    boldPart.SetRange(0, 2, 1, 2);
    // The same index object is built again for a smaller fragment; the mixed bold of the first
    // build must not linger in the common format.
    index.Build(t.Doc, boldPart);
    EXPECT_EQ(index.CommonCharFormat[kCharBold], 1);
    EXPECT_EQ(index.CommonParFormat.Alignment, 0);
}

TEST(FormatIndexTest, NoteStoryDoesNotContinueMainTextRun) {
    test::TCaretDoc t;
    t.Add({Esc(kCharItalic, 1), Txt(u"main")});
    t.Add({Esc(kCharItalic, 1), Txt(u"note")}, kStoryFootnotes);
    TCompoundFragment f;
    f.SetRange(0, 0, 0, t.Doc.Par(0)->Length);
    const int32_t note = t.Doc.StoryFirstPar(kStoryFootnotes);
    TDocRange r{{note, 0}, {note, t.Doc.Par(note)->Length}};
    f.Add(r);
    TFormattingIndex index;
    index.Build(t.Doc, f);
    const TFormatIndexEntry* italic = index.Kinds[kIndexCharAttrs].Find(kCharItalic, 1);
    ASSERT_NE(italic, nullptr);
    // Both runs are italic and one ends where its paragraph ends while the other starts at offset
    // 0, yet the change of story keeps them apart.
    EXPECT_EQ(italic->Ranges->Count(), 2);
    CheckAgainstOracle(t.Doc, index, f);
}

TEST(FormatIndexTest, BoldInConsecutiveRowsIncludesRowEnd) {
    test::TCaretDoc t;
    t.Text(u"before");
    for (int r = 0; r < 2; ++r) {
        TTableRow* row = t.Doc.TableRows.Add(std::make_unique<TTableRow>());
        row->CellCount = 1;
        row->Cells[0].RightEdge = 1440;
        TPar* cell = t.Doc.AddPar(kStoryMain);
        test::Fill(*cell, {Esc(kCharBold, 1), Txt(u"cell"), Esc(kEscCellEnd, 0)});
        cell->Format.InTable = 1;
        TPar* end = t.Doc.AddPar(kStoryMain);
        // The escape carries the handle of the row added above, which ties the end mark to its
        // row.
        test::Fill(*end, {Esc(kEscRowEnd, row->Handle)});
        end->Format.InTable = 1;
    }
    t.Text(u"after");
    TCompoundFragment all;
    all.SetRange(0, 0, 5, t.Doc.Par(5)->Length);
    TFormattingIndex index;
    index.Build(t.Doc, all);
    const TFormatIndexEntry* bold = index.Kinds[kIndexCharAttrs].Find(kCharBold, 1);
    ASSERT_NE(bold, nullptr);
    // Paragraphs 1 and 3 are the cells, 2 and 4 the row end marks. Bold joins across the first
    // mark and goes on to the end of the second.
    EXPECT_EQ(RangesOf(*bold->Ranges), (std::vector<TDocRange>{{{1, 0}, {4, t.Doc.Par(4)->Length}}}));
    CheckAgainstOracle(t.Doc, index, all);
}

TEST(FormatIndexTest, SpecialCharactersAreSingleRanges) {
    test::TCaretDoc t;
    t.Add({Txt(u"a\u2013b\u2013"), Esc(kEscSpecialChar, kCharTab), Txt(u"c\u2003")});
    TCompoundFragment all;
    // Offsets 1 to 4 hold dash, "b", dash and tab. The "c" at 5 and the wide space at 6 lie
    // outside.
    all.SetRange(0, 1, 0, 5);
    TFormattingIndex index;
    index.Build(t.Doc, all);
    const TFormatIndexEntry* dash = index.Kinds[kIndexSpecials].Find(0, 0x2013);
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(RangesOf(*dash->Ranges), (std::vector<TDocRange>{{{0, 1}, {0, 2}}, {{0, 3}, {0, 4}}}));
    const TFormatIndexEntry* tab = index.Kinds[kIndexSpecials].Find(0, kCharTab);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(RangesOf(*tab->Ranges), (std::vector<TDocRange>{{{0, 4}, {0, 5}}}));
    EXPECT_EQ(index.Kinds[kIndexSpecials].Find(0, 0x2003), nullptr);  // outside the range
}

// Random paragraphs of random formats, indexed over random ranges, agree
// with the per-character oracle.
TEST(FormatIndexTest, RandomDocumentsAgreeWithOracle) {
    // The fixed seed gives the same documents on each run. An added or removed rng() call changes
    // what follows it.
    std::mt19937 rng(34);
    for (int round = 0; round < 30; ++round) {
        test::TCaretDoc t;
        const int pars = 1 + int(rng() % 5);
        for (int p = 0; p < pars; ++p) {
            std::vector<test::TItem> items;
            const int pieces = int(rng() % 5);
            for (int k = 0; k < pieces; ++k) {
                // Few attributes with few values make neighbouring pieces often agree, which is
                // what puts the joining of ranges to work.
                const int32_t attr = std::array{kCharBold, kCharItalic, kCharSize, kCharColor}[rng() % 4];
                items.push_back(Esc(attr, attr == kCharSize ? 20 + int32_t(rng() % 3) * 4 : int32_t(rng() % 2)));
                // The text may be empty, which leaves escapes directly behind one another.
                items.push_back(Txt(std::u16string(rng() % 4, u'x')));
            }
            TPar& par = t.Add(items);
            par.Format.Alignment = int8_t(rng() % 2);
            par.Format.LeftIndent = int16_t(rng() % 2 * 360);
            // The product is unsigned and wraps; the narrowing to int16_t brings it back to -360.
            par.Format.FirstIndent = int16_t(rng() % 2 * -360);
        }
        TCompoundFragment f;
        for (int k = 0; k < 2; ++k) {
            const int32_t a = int32_t(rng() % pars), b = int32_t(rng() % pars);
            const int32_t sp = std::min(a, b), ep = std::max(a, b);
            const int32_t so = int32_t(rng() % (t.Doc.Par(sp)->Length + 1));
            const int32_t eo = int32_t(rng() % (t.Doc.Par(ep)->Length + 1));
            // Within one paragraph the end may not precede the start: offsets 5 and 2 become the
            // empty range 5..5.
            TDocRange r{{sp, so}, {ep, sp == ep ? std::max(so, eo) : eo}};
            if (k == 0)
                f.SetRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
            else
                f.Add(r);
        }
        // The two ranges can overlap or come in either order, so they are normalized before the
        // index and the oracle use them.
        f.Normalize();
        TFormattingIndex index;
        index.Build(t.Doc, f);
        CheckAgainstOracle(t.Doc, index, f);
    }
}

// Runs the search with the selection (sp, so)..(ep, eo) and gives back the
// ranges selected afterwards and the message shown.
struct TSimilarResult {
    std::vector<TDocRange> Selected;
    std::string Message;
};
TSimilarResult FindSimilar(test::TCaretDoc& t, TDocRange sel, bool font, bool paragraph) {
    TSimilarResult out;
    auto saved = MessageBoxHook;
    // The hook answers OK in place of a dialog and keeps the text. It refers to the local result,
    // so the former hook must be back before this function returns.
    MessageBoxHook = [&](std::string_view text, uint8_t, uint16_t) {
        out.Message = std::string(text);
        return kResultOK;
    };
    // The end offset comes before the end paragraph in this call.
    t.Doc.SelectRange(sel.Start.Par, sel.Start.Offset, 0, sel.End.Offset, sel.End.Par);
    TFormattingIndex index;
    // The index is handed over unbuilt; the search fills it.
    SelectSimilarFormatting(t.Doc, index, font, paragraph);
    MessageBoxHook = saved;
    out.Selected = RangesOf(*t.Doc.Selection);
    return out;
}

TEST(FormatIndexTest, SimilarFontSelectsOnlyBoldItalic) {
    test::TCaretDoc t;
    // "a" plain, "bb" bold, "cc" bold italic, "d" italic
    t.Add({Txt(u"a"), Esc(kCharBold, 1), Txt(u"bb"), Esc(kCharItalic, 1), Txt(u"cc"), Esc(kCharBold, 0), Txt(u"d")});
    t.Add({Esc(kCharItalic, 1), Txt(u"e"), Esc(kCharBold, 1), Txt(u"ff"), Esc(kCharBold, 0), Txt(u"g")});
    const TSimilarResult r = FindSimilar(t, {{0, 3}, {0, 5}}, true, false);
    // "bb" lacks italic and "d" lacks bold, so only "cc" and "ff" match on both. The count in the
    // message includes the selection itself.
    EXPECT_EQ(r.Selected, (std::vector<TDocRange>{{{0, 3}, {0, 5}}, {{1, 1}, {1, 3}}}));
    EXPECT_EQ(r.Message, "2 similarly formatted fragment(s) found.");
}

TEST(FormatIndexTest, OnlyFragmentSoFormattedKeepsSelection) {
    test::TCaretDoc t;
    t.Add({Txt(u"ab"), Esc(kCharBold, 1), Txt(u"cd"), Esc(kCharBold, 0), Txt(u"ef")});
    const TSimilarResult r = FindSimilar(t, {{0, 2}, {0, 4}}, true, false);
    // The one match is the selection, which gets the other message instead of a count of 1.
    EXPECT_EQ(r.Selected, (std::vector<TDocRange>{{{0, 2}, {0, 4}}}));
    EXPECT_EQ(r.Message, "The document contains no fragments formatted similarly to the current selection.");
}

TEST(FormatIndexTest, SimilarParagraphsNeedSameAlignmentAndIndentPair) {
    test::TCaretDoc t;
    const int16_t firstIndents[] = {0, 0, -360, 0, 0};
    const int8_t alignments[] = {1, 1, 1, 0, 1};
    for (int i = 0; i < 5; ++i) {
        TPar& par = t.Text(u"text");
        par.Format.Alignment = alignments[i];
        par.Format.LeftIndent = 360;
        par.Format.FirstIndent = firstIndents[i];
    }
    const TSimilarResult r = FindSimilar(t, {{0, 1}, {0, 1}}, false, true);
    const int32_t len = t.Doc.Par(0)->Length;
    // An empty selection stands for its whole paragraph. Paragraphs 0 and 1 match and join, 2
    // differs in first indent, 3 in alignment, and 4 matches alone: three paragraphs, but two
    // fragments.
    EXPECT_EQ(r.Selected, (std::vector<TDocRange>{{{0, 0}, {1, len}}, {{4, 0}, {4, len}}}));
    EXPECT_EQ(r.Message, "2 similarly formatted fragment(s) found.");
}

}  // namespace
}  // namespace vlx
