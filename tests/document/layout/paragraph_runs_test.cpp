#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "graphics/font_manager.h"
#include "tests/document/paragraph_check.h"
#include "tests/document/paragraph_test_util.h"

namespace vlx {
namespace {

using test::Describe;
using test::EndMark;
using test::Esc;
using test::Fill;
using test::Txt;

class RunsTest : public testing::Test {
protected:
    RunsTest() {
        Names = {{Bookmark.Handle, "bm"}, {NoteMark.Handle, "note"}, {NoteText.Handle, "text"},
                 {Link.Handle, "link"},   {Entry.Handle, "xe"},      {Plain.Handle, "fld"}};
    }

    TPar& Make(const std::vector<test::TItem>& items) {
        Pars.push_back(std::make_unique<TPar>(&Doc));
        Fill(*Pars.back(), items);
        return *Pars.back();
    }
    std::string Resolved(const std::vector<test::TItem>& items) {
        TPar& par = Make(items);
        par.ResolveRuns();
        return Describe(par, Names);
    }

    TDoc Doc;
    std::vector<std::unique_ptr<TPar>> Pars;
    TField Bookmark{kFieldBookmark, 0};
    TField NoteMark{kFieldNoteMark, 0};
    TField NoteText{kFieldNoteText, 0};
    TField Link{kFieldInstruction, kFieldTypeHyperlink};
    TField Entry{kFieldInstruction, kFieldTypeIndexEntry};
    TField Plain{kFieldInstruction, 33};
    std::vector<std::pair<THandle, std::string>> Names;
};

TEST_F(RunsTest, AttributeEscapesAreNormalised) {
    const struct {
        std::vector<test::TItem> items;
        std::string result;
    } cases[] = {
            // A restatement of the value in force disappears.
            {{Txt(u"a"), Esc(kCharBold, 0), Txt(u"b")}, "ab"},
            {{Txt(u"a"), Esc(kCharBold, 1), Txt(u"b"), Esc(kCharBold, 1), Txt(u"c")}, "a[2:1]bc"},
            // Of two escapes of one attribute with nothing between, the later stays.
            {{Txt(u"a"), Esc(kCharBold, 1), Esc(kCharSize, 30), Esc(kCharBold, 2), Txt(u"b")}, "a[1:30][2:2]b"},
            // ... unless it restores the value before them: then neither stays.
            {{Txt(u"a"), Esc(kCharBold, 1), Esc(kCharSize, 30), Esc(kCharBold, 0), Txt(u"b")}, "a[1:30]b"},
            {{Txt(u"a"), Esc(kCharItalic, 1), Esc(kCharItalic, 0), Esc(kCharItalic, 1), Txt(u"b")}, "a[3:1]b"},
            // An object between them is a position: both stay.
            {{Txt(u"a"), Esc(kCharBold, 1), Esc(kEscSpecialChar, 9), Esc(kCharBold, 0), Txt(u"b")},
             "a[2:1][23:9][2:0]b"},
            // Attribute escapes after the end mark go; field markers stay.
            {{Txt(u"ab"), EndMark(), Esc(kCharBold, 1), Esc(kCharSize, 30)}, "ab[23:2]"},
            {{Txt(u"ab"), EndMark(), Esc(kCharBold, 1), Esc(kEscFieldEnd, Plain.Handle)}, "ab[23:2][29:fld]"},
            // Not in a short buffer (17 bytes or less).
            {{Txt(u"abcd"), Esc(kCharBold, 1)}, "abcd[2:1]"},
            // An escape code this version does not know is kept and stepped over.
            {{Txt(u"a"), Esc(40, 7), Esc(kCharBold, 0), Txt(u"b"), EndMark()}, "a[40:7]b[23:2]"},
    };
    for (const auto& c : cases) EXPECT_EQ(Resolved(c.items), c.result);
}

TEST_F(RunsTest, FieldMarkersMoveOutOfFormatting) {
    const struct {
        std::vector<test::TItem> items;
        std::string result;
    } cases[] = {
            // A start marker written after attribute escapes ends up in front of them.
            {{Txt(u"a"), Esc(kCharBold, 1), Esc(kCharItalic, 1), Esc(kEscFieldStart, Plain.Handle), Txt(u"b"),
              Esc(kEscFieldEnd, Plain.Handle), EndMark()},
             "a[28:fld][2:1][3:1]b[29:fld][23:2]"},
            // Never over a text unit or an object, never into the first slot.
            {{Esc(kCharBold, 1), Esc(kEscFieldStart, Plain.Handle), Txt(u"b"), EndMark()}, "[2:1][28:fld]b[23:2]"},
            {{Txt(u"a"), Esc(kEscSpecialChar, 9), Esc(kEscFieldStart, Plain.Handle), Txt(u"b")}, "a[23:9][28:fld]b"},
            // A note mark goes outside a bookmark that starts at the same place.
            {{Txt(u"a"), Esc(kEscFieldStart, Bookmark.Handle), Esc(kEscFieldStart, NoteMark.Handle), Txt(u"b")},
             "a[28:note][28:bm]b"},
            {{Txt(u"a"), Esc(kEscFieldStart, Link.Handle), Esc(kEscFieldStart, Bookmark.Handle), Txt(u"b")},
             "a[28:link][28:bm]b"},
            // A note text starts before a bookmark or index entry that ends there.
            {{Txt(u"a"), Esc(kEscFieldEnd, Bookmark.Handle), Esc(kEscFieldStart, NoteText.Handle), Txt(u"b")},
             "a[28:text][29:bm]b"},
            {{Txt(u"a"), Esc(kEscFieldEnd, Link.Handle), Esc(kEscFieldStart, NoteText.Handle), Txt(u"b")},
             "a[29:link][28:text]b"},
            // A plain field ends before a note mark ends.
            {{Txt(u"a"), Esc(kEscFieldEnd, NoteMark.Handle), Esc(kEscFieldEnd, Link.Handle), Txt(u"b")},
             "a[29:link][29:note]b"},
            // Note starts do not pass each other.
            {{Txt(u"a"), Esc(kEscFieldStart, NoteText.Handle), Esc(kEscFieldStart, NoteMark.Handle), Txt(u"b")},
             "a[28:text][28:note]b"},
            // An index entry's end stays inside a note text that starts there.
            {{Txt(u"a"), Esc(kEscFieldStart, NoteText.Handle), Esc(kEscFieldEnd, Entry.Handle), Txt(u"b")},
             "a[28:text][29:xe]b"},
            // An index entry's end passes every other marker except its own start.
            {{Txt(u"a"), Esc(kEscFieldStart, Entry.Handle), Esc(kEscFieldStart, Link.Handle),
              Esc(kEscFieldEnd, Entry.Handle), Txt(u"b")},
             "a[28:xe][29:xe][28:link]b"},
    };
    for (const auto& c : cases) EXPECT_EQ(Resolved(c.items), c.result);
}

TEST_F(RunsTest, FlagsDescribeTheText) {
    TSection section(&Doc);
    TShape inlineShape;
    TShape rule;
    rule.HorizontalRule = true;
    TShape floating;
    TField anchor(kFieldShapeAnchor, 0);
    anchor.Object = &floating;
    TField symbol(kFieldInstruction, kFieldTypeSymbol);
    TField dropCap(kFieldDropCap, 0);
    TRegFont* symbolFont = FontManager().FindRegFont(u"Symbol", 2);
    const auto special = [](TSpecialChar k) { return Esc(kEscSpecialChar, int32_t(k)); };
    const struct {
        std::vector<test::TItem> items;
        uint16_t flags;
    } cases[] = {
            {{Txt(u"a"), EndMark()}, 0},
            {{special(kCharColumnBreak), EndMark()}, kParHasHardBreak},
            {{special(kCharPageBreak), EndMark()}, kParHasHardBreak},
            {{Txt(u"a"), Esc(kEscSectionBreak, section.Handle)}, kParHasHardBreak},
            {{Esc(kCharVerticalOffset, 3), Txt(u"a"), EndMark()}, kParHasVerticalOffset},
            {{Esc(kCharFont, symbolFont->Handle), Txt(u"a"), EndMark()}, kParHasSymbols},
            {{Esc(kEscObject, inlineShape.Handle), EndMark()}, kParHasInlineObject},
            {{Esc(kEscObject, rule.Handle), EndMark()}, kParHasHorizontalRule},
            {{Esc(kEscFieldStart, symbol.Handle), Txt(u"a"), Esc(kEscFieldEnd, symbol.Handle), EndMark()},
             kParHasSymbols | kParAdjoiningFieldFormat | kParHasFieldMarkers},
            {{Esc(kEscFieldStart, Link.Handle), Txt(u"a"), Esc(kEscFieldEnd, Link.Handle), EndMark()},
             kParAdjoiningFieldFormat | kParHasFieldMarkers},
            {{Esc(kEscFieldStart, NoteMark.Handle), Txt(u"1"), Esc(kEscFieldEnd, NoteMark.Handle), EndMark()},
             kParAdjoiningFieldFormat | kParHasFieldMarkers},
            {{Esc(kEscFieldStart, Bookmark.Handle), Txt(u"a"), Esc(kEscFieldEnd, Bookmark.Handle), EndMark()},
             kParHasFieldMarkers},
            {{Esc(kEscFieldStart, dropCap.Handle), Txt(u"a"), Esc(kEscFieldEnd, dropCap.Handle), EndMark()},
             kParHasDropCap | kParAdjoiningFieldFormat | kParHasFieldMarkers},
            {{Txt(u"x"), Esc(kEscFieldStart, dropCap.Handle), Txt(u"a"), Esc(kEscFieldEnd, dropCap.Handle), EndMark()},
             kParHasFieldMarkers},
            {{Txt(u"ab"), Esc(kEscFieldStart, anchor.Handle), Esc(kEscFieldEnd, anchor.Handle), EndMark()},
             kParHasFloatingShapes | kParHasFieldMarkers},
    };
    for (const auto& c : cases) {
        TPar& par = Make(c.items);
        // Label, layout and wrap state survive; the derived flags are recomputed.
        par.Flags = 0xFFFF & ~kParRunsResolved;
        par.ResolveRuns();
        EXPECT_EQ(par.Flags, c.flags | kParFlagsKeptByResolve | kParRunsResolved) << Describe(par, Names);
    }
    EXPECT_EQ(rule.AnchorOffset, 0);
    ASSERT_EQ(Pars.back()->Extra().AnchoredShapes.Count, 1);
    EXPECT_EQ(Pars.back()->Extra().AnchoredShapes.ItemAs<TShape>(0), &floating);
    EXPECT_EQ(floating.AnchorPar, Pars.back().get());
    EXPECT_EQ(floating.AnchorOffset, 2);
    EXPECT_EQ(floating.AnchorField, &anchor);
}

TEST_F(RunsTest, ResolvedOnceUntilChanged) {
    TPar& par = Make({Txt(u"a"), Esc(kCharBold, 0), Txt(u"b"), EndMark()});
    par.EditExtras().DeviceWidths.Widths.assign(3, 10);
    par.ResolveRuns();
    EXPECT_EQ(Describe(par), "ab[23:2]");
    EXPECT_TRUE(par.Extra().DeviceWidths.Empty());
    EXPECT_EQ(par.ExtrasIfAny(), nullptr);
    par.AppendCode(kCharBold, 0);
    par.ResolveRuns();  // still marked resolved: nothing happens
    EXPECT_EQ(Describe(par), "ab[23:2][2:0]");
    par.Reformat(false, 0);
    par.ResolveRuns();
    EXPECT_EQ(Describe(par), "ab[23:2]");
}

TEST_F(RunsTest, FallbackFontsPerPosition) {
    TRegFont* narrow = FontManager().FindRegFont(u"Runs Narrow Face", 0);
    narrow->SetCoverage({u'a', u'b'});
    TRegFont* wide = FontManager().FindRegFont(u"Runs Wide Face", 0);
    wide->SetCoverage({u'a', u'b', 0x3042});

    TPar& covered = Make({Esc(kCharFont, narrow->Handle), Txt(u"ab"), EndMark()});
    covered.ResolveRuns();
    EXPECT_TRUE(covered.Extra().CharFonts.empty());

    TPar& par = Make({Txt(u"a"), Esc(kCharFont, narrow->Handle), Txt(u"b\x3042"), EndMark()});
    par.ResolveRuns();
    const THandle def = THandle(DefaultCharFormat()[kCharFont]);
    EXPECT_EQ(par.Extra().CharFonts, (std::vector<THandle>{def, narrow->Handle, wide->Handle, narrow->Handle}));
}

TEST_F(RunsTest, FontsNotInstalledLearnTheirDocuments) {
    TRegFont* a = FontManager().FindRegFont(u"Runs Missing A", 0);
    TRegFont* b = FontManager().FindRegFont(u"Runs Missing B", 0);
    TRegFont* c = FontManager().FindRegFont(u"Runs Missing C", 0);
    // a is replaced before any text; b draws text; c is set at the end.
    TPar& par = Make({Esc(kCharFont, a->Handle), Esc(kCharSize, 30), Esc(kCharFont, b->Handle), Txt(u"x"),
                      Esc(kCharFont, c->Handle)});
    par.ResolveRuns();
    EXPECT_FALSE(a->Users.Contains(&Doc));
    EXPECT_TRUE(b->Users.Contains(&Doc));
    EXPECT_TRUE(c->Users.Contains(&Doc));
}

TEST_F(RunsTest, DamagedTextKeepsItsBytes) {
    auto gone = std::make_unique<TField>(kFieldBookmark, 0);
    TPar& par = Make({Txt(u"a"), Esc(kCharBold, 0), Txt(u"b"), Esc(kEscFieldStart, gone->Handle), Txt(u"c")});
    gone.reset();
    EXPECT_THROW(par.ResolveRuns(), EDamagedParagraph);
    // The walked part was compacted, the rest kept whole.
    EXPECT_EQ(par.Text->Size, 2 + 2 + kEscapeSize + 2);
    EXPECT_EQ(ItemSizeAt(*par.Text, 4), kEscapeSize);
    EXPECT_EQ(par.Flags & kParRunsResolved, 0);
}

TEST_F(RunsTest, SymbolPositions) {
    TRegFont* symbolFont = FontManager().FindRegFont(u"Symbol", 2);
    TField symbol(kFieldInstruction, kFieldTypeSymbol);
    TPar& none = Make({Txt(u"ab"), EndMark()});
    none.ResolveRuns();
    EXPECT_EQ(none.SymbolPositions(), nullptr);

    TPar& par = Make({Txt(u"a"), Esc(kCharFont, symbolFont->Handle), Txt(u"bc"),
                      Esc(kCharFont, int32_t(DefaultCharFormat()[kCharFont])), Txt(u"d"),
                      Esc(kEscFieldStart, symbol.Handle), Txt(u"e"), Esc(kEscFieldEnd, symbol.Handle), Txt(u"f"),
                      EndMark()});
    par.ResolveRuns();
    std::unique_ptr<TList> positions(par.SymbolPositions());
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(std::vector<intptr_t>(positions->begin(), positions->end()), (std::vector<intptr_t>{1, 2, 4}));
}

// Arbitrary bytes as paragraph text: every walk either reports damage or
// gives consistent answers, and resolving twice equals resolving once.
TEST(RunsRobustness, ArbitraryTextNeverBreaksTheWalks) {
    test::TParagraphCheck check;
    std::mt19937 rng(12345);
    std::vector<uint8_t> bytes;
    for (int32_t round = 0; round < 3000; ++round) {
        bytes.resize(rng() % 120);
        for (uint8_t& b : bytes) b = uint8_t(rng());
        check.Run(bytes.data(), bytes.size());
    }
}

}  // namespace
}  // namespace vlx
