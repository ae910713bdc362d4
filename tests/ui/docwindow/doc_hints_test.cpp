// The document window's hover hints: hyperlinks by screen tip, address and
// bookmark, cross-references to present and missing bookmarks, the
// Ctrl+click line, notes long and empty, the page gap, no hint during a
// drag or a tool, and limits that never split a surrogate pair.

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/selection_formats.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_hints.h"

namespace vlx::testing {
namespace {

// Opens small RTF documents in a document window and asks it for the hint at a point, checking
// whether one shows, its text and its reshow timeout. Rtf wraps a body in a header that sets Arial
// at 12 points. A test looks a word up with Find, steps into it or just before it, and HintOver
// turns that offset into window coordinates for HintAt. The edit flags and the pointer tool are
// global and change the hints, so the fixture sets both before each test and resets them after.
std::string Rtf(const std::string& body) { return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + body + "}"; }

class DocHintsTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        savedEdit = EditOptions.Flags;
        // Cleared so that the expected texts do not carry the extra line about Ctrl+Click.
        EditOptions.Flags &= ~kEditCtrlClickFollowsLinks;
        PointerTools.Mode = 0;
    }
    void TearDown() override {
        EditOptions.Flags = savedEdit;
        PointerTools.Mode = 0;
        DocWindowTest::TearDown();
    }
    // The hint over the middle of the character at offset of par.
    static TDocHint HintOver(TDoc& doc, int32_t par, int32_t offset) {
        // Only the paragraph's first line is measured, so offset has to lie on it.
        const TLine& line = *doc.Par(par)->LineAt(0);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        const TPoint o = box.DocOrigin();
        // The middle lies halfway between the left edges of this character and the next: edges at
        // 40 and 48 give 44.
        const int32_t x = o.X + box.DeviceInsets.Left + (line.DeviceX(offset) + line.DeviceX(offset + 1)) / 2;
        // line.Top is in twips and has to be converted before it joins the pixel values.
        const int32_t y = o.Y + box.DeviceInsets.Top + doc.TwipsToPixelsY(line.Top) + line.DeviceHeight() / 2;
        const TPoint client = Form(doc).DocToClient(x, y);
        return Form(doc).HintAt(client.X, client.Y);
    }
    // The offset of the first character of word in paragraph par.
    static int32_t Find(TDoc& doc, int32_t par, std::u16string_view word) {
        const std::u16string text = TextBetween(doc, {{par, 0, 0, 0}, {par, doc.Par(par)->Length, 0, 0}}, 0);
        const size_t at = text.find(word);
        EXPECT_NE(at, std::u16string::npos);
        return int32_t(at);
    }
    int32_t savedEdit = 0;
};

TEST_F(DocHintsTest, AHyperlinkShowsItsTipItsAddressOrTheSentenceAtItsBookmark) {
    struct TCase {
        const char* Name;
        std::string Instruction;
        std::u16string Expected;
    };
    // A backslash is escaped twice, for C++ and for RTF: four in the source leave two in the RTF,
    // which the reader takes as one in the field instruction. The sentence expected for target
    // starts at the bookmark and runs past its end to "Last."
    const TCase cases[] = {
            {"screen tip", "HYPERLINK \"http://example.com/\" \\\\o \"The tip\"", u"The tip"},
            {"address", "HYPERLINK \"http://example.com/a\"", u"http://example.com/a"},
            {"address and bookmark", "HYPERLINK \"http://example.com/\" \\\\l \"part\"", u"http://example.com/#part"},
            {"bookmark alone", "HYPERLINK \\\\l \"target\"", u"Target sentence here. Last."},
            {"missing bookmark", "HYPERLINK \\\\l \"nowhere\"", u"#nowhere"},
            {"PAGEREF", "PAGEREF target \\\\h", u"Target sentence here. Last."},
            {"PAGEREF to a missing bookmark", "PAGEREF gone \\\\h", u"#gone"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc =
                Open(Rtf("See {\\field{\\*\\fldinst " + c.Instruction +
                         "}{\\fldrslt linktext}} now.\\par "
                         "First one. {\\*\\bkmkstart target}Target sentence here.{\\*\\bkmkend target} Last.\\par"));
        const TDocHint hint = HintOver(doc, 0, Find(doc, 0, u"linktext") + 2);
        EXPECT_TRUE(hint.Show);
        EXPECT_EQ(hint.ReshowTimeout, 50);
        EXPECT_EQ(hint.Text, c.Expected);
    }
    // Hostile instructions: a huge address is cut, a malformed one gives a
    // short hint.
    for (const std::string& instruction :
         {"HYPERLINK \"http://a.example/" + std::string(20000, 'x') + "\"",
          std::string("HYPERLINK \"http://a.ex \\\\o"), std::string("HYPERLINK \\\\l")}) {
        TDoc& doc = Open(Rtf("See {\\field{\\*\\fldinst " + instruction + "}{\\fldrslt linktext}} now.\\par"));
        const TDocHint hint = HintOver(doc, 0, Find(doc, 0, u"linktext") + 2);
        // The address of over 20,000 characters goes far beyond 1024 units, so this bound fails if
        // it is not cut.
        EXPECT_LE(hint.Text.size(), 1024u) << instruction.substr(0, 40);
    }
}

TEST_F(DocHintsTest, TheCtrlClickOptionAddsItsLineAndASelectionLeavesTheTextEmpty) {
    TDoc& doc = Open(Rtf("See {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt linktext}} now.\\par"));
    const int32_t at = Find(doc, 0, u"linktext") + 2;
    EditOptions.Flags |= kEditCtrlClickFollowsLinks;
    EXPECT_EQ(HintOver(doc, 0, at).Text, u"http://a.example/\r\rUse Ctrl+Click to follow hyperlink");
    // The selection lies away from the link, yet it still empties the text while Show stays true.
    doc.SelectRange(0, 0, 0, 2, 0);
    const TDocHint selected = HintOver(doc, 0, at);
    EXPECT_TRUE(selected.Show);
    EXPECT_TRUE(selected.Text.empty());
}

TEST_F(DocHintsTest, ANoteShowsItsTextCutAtItsLimitsAndAnEmptyNoteNothing) {
    std::string longNote;
    for (int32_t i = 0; i < 40; ++i) longNote += "\\par Paragraph " + std::to_string(i) + " of the note with words";
    TDoc& doc = Open(
            Rtf("Short{\\chftn{\\footnote\\pard{\\chftn} The note text.}} and long{\\chftn{\\footnote\\pard{\\chftn} "
                "Start" +
                longNote + "}} and empty{\\chftn{\\footnote\\pard}} end.\\par"));
    // The note's reference is the single character before the text that follows it, hence the -1.
    TDocHint hint = HintOver(doc, 0, Find(doc, 0, u" and long") - 1);
    EXPECT_TRUE(hint.Show);
    EXPECT_NE(hint.Text.find(u"The note text."), std::u16string::npos) << Utf16ToUtf8(hint.Text);
    hint = HintOver(doc, 0, Find(doc, 0, u" and empty") - 1);
    ASSERT_TRUE(hint.Show);
    EXPECT_LE(hint.Text.size(), 1024u + 3u);
    // Seventeen paragraphs at most: the first and sixteen more.
    EXPECT_EQ(std::count(hint.Text.begin(), hint.Text.end(), u'\r'), 16);
    // "Start" and paragraphs 0 to 15 make up the seventeen, so 16 is the first one left out.
    // Together they come to fewer than 600 units, so here the paragraph limit does the cutting,
    // not the length.
    EXPECT_EQ(hint.Text.find(u"Paragraph 16 "), std::u16string::npos);
    hint = HintOver(doc, 0, Find(doc, 0, u" end.") - 1);
    EXPECT_FALSE(hint.Show);
    // A note of 10,000 paragraphs gives the same short hint.
    std::string hugeNote;
    for (int32_t i = 0; i < 10000; ++i) hugeNote += "\\par p" + std::to_string(i);
    TDoc& huge = Open(Rtf("Huge{\\chftn{\\footnote\\pard{\\chftn} Start" + hugeNote + "}} end.\\par"));
    hint = HintOver(huge, 0, Find(huge, 0, u" end.") - 1);
    ASSERT_TRUE(hint.Show);
    EXPECT_EQ(std::count(hint.Text.begin(), hint.Text.end(), u'\r'), 16);
}

TEST_F(DocHintsTest, LimitsNeverSplitASurrogatePair) {
    for (const size_t limit : {size_t(1), size_t(4), size_t(128)}) {
        std::u16string text;
        while (text.size() < limit + 4) text += u"\U0001F600";  // two units each
        // The limits passed are all odd: 1, 3 and 127. Since each character takes two units, the
        // cut would fall between the halves of a pair.
        CutHintText(text, limit - (limit % 2 == 0 ? 1 : 0));
        ASSERT_FALSE(text.empty() && limit > 1);
        // D800 to DBFF are first halves, which must not end the text without their second.
        EXPECT_FALSE(text.back() >= 0xD800 && text.back() <= 0xDBFF) << limit;
    }
    std::u16string exact = u"abc";
    // A text exactly as long as the limit stays whole and gets nothing added.
    CutHintText(exact, 3);
    EXPECT_EQ(exact, u"abc");
}

TEST_F(DocHintsTest, NoHintDuringADragOrAToolAndTheTextElsewhereHasNone) {
    TDoc& doc = Open(Rtf("See {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt linktext}} now.\\par"));
    const int32_t at = Find(doc, 0, u"linktext") + 2;
    EXPECT_TRUE(HintOver(doc, 0, at).Show);
    EXPECT_FALSE(HintOver(doc, 0, 1).Show) << "plain text";
    // Point and text are the same as in the first check above, so only this bit can hide the hint.
    Form(doc).StateBits |= dsMouseSelect;
    EXPECT_FALSE(HintOver(doc, 0, at).Show);
    // Cleared again so that the next check depends on the tool alone.
    Form(doc).StateBits &= ~dsMouseSelect;
    PointerTools.Mode = kToolMagnifier;
    EXPECT_FALSE(HintOver(doc, 0, at).Show);
}

TEST_F(DocHintsTest, TheGapBetweenPagesTellsHowToHideTheWhiteSpace) {
    TDoc& doc = Open(ParagraphsRtf(80));
    doc.PaginateToEnd();
    ASSERT_GE(doc.Pages.Count, 2);
    const TRect second = doc.PageAt(1)->DeviceBounds;
    // Puts the top of the second page 100 pixels below the top of the view, so that the gap above
    // it is visible.
    doc.ScrollTo({doc.Scroll.X, second.Top - 100});
    // Two pixels above the second page's top edge is still between the pages.
    const TPoint gap = Form(doc).DocToClient(second.Left + 40, second.Top - 2);
    const TDocHint hint = Form(doc).HintAt(gap.X, gap.Y);
    EXPECT_TRUE(hint.Show);
    EXPECT_EQ(hint.ReshowTimeout, 200);
    EXPECT_EQ(hint.Text, u"Double-click to hide white space");
}

}  // namespace
}  // namespace vlx::testing
