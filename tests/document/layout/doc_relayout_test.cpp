#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/layout_checks.h"
#include "tests/support/layout_documents.h"

namespace vlx {
namespace {

// Ten lines of exactly 240 twips a page.
std::string Rtf(const std::string& setup, const std::string& body) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh5280"
           "\\margl1440\\margr1440\\margt1440\\margb1440" +
           setup + body + "}";
}

std::string Line(const std::string& props = "", const std::string& text = "Line") {
    return "\\pard\\plain\\sl-240\\slmult0" + props + " " + text + "\\par ";
}

std::string Lines(int32_t n, const std::string& props = "") {
    std::string body;
    for (int32_t i = 0; i < n; ++i) body += Line(props);
    return body;
}

// The pages as boxes and lines, first to last (or to page `count`).
std::string Dump(const TDoc& doc, int32_t count = 0x7FFFFFFF) {
    std::string dump;
    for (int32_t k = 0; k < doc.PageCount() && k < count; ++k) dump += DumpBoxTree(*doc.PageAt(k));
    return dump;
}

// Pages built again come from the pool reset: a mark on the pages there are
// now tells later which of them stayed. Counting takes the marks off.
constexpr int32_t kMark = -7;
void MarkPages(TDoc& doc) {
    for (int32_t k = 0; k < doc.PageCount(); ++k) doc.PageAt(k)->Bounds.Left = kMark;
}
int32_t CountKeptPages(TDoc& doc) {
    int32_t kept = 0;
    for (int32_t k = 0; k < doc.PageCount(); ++k)
        if (doc.PageAt(k)->Bounds.Left == kMark) {
            ++kept;
            doc.PageAt(k)->Bounds.Left = 0;
        }
    return kept;
}

// The pages laid out again from nothing, to compare with.
std::string DumpFromScratch(TDoc& doc, int32_t count) {
    doc.ClearPages();
    doc.DiscardLines();
    doc.Paginate(0, count - 1);
    return Dump(doc, count);
}

// A document shown in a window of 1000 x 800 pixels, typed into through
// the command that the keyboard runs.
struct TShown {
    TDoc Doc;
    TDocFormBase Window{Doc};
    explicit TShown(const std::string& rtf) {
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        Window.ClientWidth = 1000;
        Window.ClientHeight = 800;
        Window.ClientRect = {0, 0, 1000, 800};
        Doc.Form = &Window;
    }
    ~TShown() { Doc.Form = nullptr; }

    void Type(char16_t ch) {
        TMemory text;
        text.AppendWideString(std::u16string_view(&ch, 1));
        Doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&text), 0);
    }
};

TEST(InvalidateFromPar, RepaginatesFromThePageBeforeTheFirstLineOfTheChange) {
    // Paragraphs 0-99 of one line each, pages 0-9; paragraphs 40-52 keep
    // with the next one (a chain longer than a page).
    std::string body = Lines(40) + Lines(13, "\\keepn") + Lines(47);
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, Rtf("", body)), 0);
    doc.PaginateToEnd();
    ASSERT_GE(doc.PageCount(), 10);
    const int32_t chain = FirstPageOf(doc, 40);
    struct TCase {
        int32_t Par;
        int32_t FirstPage;
    };
    const std::vector<TCase> cases = {
            {0, 0},
            {5, 0},
            {FirstPageOf(doc, 90) > 0 ? 90 : 5, std::max(FirstPageOf(doc, 90) - 1, 0)},
            {53, std::max(chain - 1, 0)},  // the chain moves with its last paragraph's successor
            {45, std::max(chain - 1, 0)},
    };
    ASSERT_LT(chain, FirstPageOf(doc, 53));
    for (const TCase& c : cases) {
        doc.PostActions->Reset();
        doc.InvalidateFromPar(c.Par);
        EXPECT_EQ(doc.PostActions->FirstPage, c.FirstPage) << "paragraph " << c.Par;
    }
    // An earlier page already recorded stays.
    doc.PostActions->Reset();
    doc.InvalidateFromPar(5);
    doc.InvalidateFromPar(90);
    EXPECT_EQ(doc.PostActions->FirstPage, 0);
}

// Where the page before ends was decided by what precedes the changed
// paragraph unless that paragraph starts its page: a paragraph further down
// the page and the text of a note referenced on the page leave the page
// before as it is.
TEST(InvalidateFromPar, AChangeBelowThePagesFirstLineKeepsThePageBefore) {
    const std::string note = "{\\super\\chftn}{\\footnote\\pard\\plain\\sl-240\\slmult0{\\super\\chftn} A note.}";
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, Rtf("", Lines(45) + Line("", "With note" + note) + Lines(30))), 0);
    doc.PaginateToEnd();
    const int32_t page = FirstPageOf(doc, 45);
    ASSERT_GT(page, 0);
    const int32_t first = doc.PageAt(page)->FirstLine(StoryBit(kStoryMain))->Par->Index();
    ASSERT_LT(first, 45);
    const int32_t noteText = doc.StoryFirstPar(kStoryFootnotes);
    ASSERT_EQ(FirstPageOf(doc, noteText), page);
    struct TCase {
        int32_t Par;
        int32_t FirstPage;
    };
    for (const TCase& c : {TCase{first, page - 1}, TCase{first + 1, page}, TCase{45, page}, TCase{noteText, page}}) {
        doc.PostActions->Reset();
        doc.InvalidateFromPar(c.Par);
        EXPECT_EQ(doc.PostActions->FirstPage, c.FirstPage) << "paragraph " << c.Par;
    }
}

TEST(InvalidateFromPar, NoteTextCarriedOverMovesTheStartBack) {
    // A footnote of 25 lines on the first page's last line runs over the
    // next pages.
    std::string note = "{\\super\\chftn}{\\footnote\\pard\\plain\\sl-240\\slmult0{\\super\\chftn} ";
    for (int32_t i = 0; i < 25; ++i) note += "Note line\\line ";
    note += "}";
    std::string body = Lines(9) + Line("", "With note" + note) + Lines(60);
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, Rtf("", body)), 0);
    doc.PaginateToEnd();
    // The first page whose predecessor carries no note text over, and a
    // paragraph two pages further on.
    int32_t carrying = -1;
    for (int32_t k = 1; k < doc.PageCount(); ++k) {
        const TPage& before = *doc.PageAt(k - 1);
        if (before.PendingFootnotes && before.PendingFootnotes->Count() > 0) carrying = k;
    }
    ASSERT_GT(carrying, 0) << "the note does not run over";
    int32_t par = -1;
    for (int32_t i = 0; i < doc.StoryParCounts[kStoryMain] && par < 0; ++i)
        if (FirstPageOf(doc, i) == carrying + 1) par = i;
    ASSERT_GE(par, 0);
    doc.PostActions->Reset();
    doc.InvalidateFromPar(par);
    EXPECT_LT(doc.PostActions->FirstPage, carrying);
}

TEST(InvalidateFromPar, HeaderTextRepaginatesFromBeforeItsFirstPage) {
    const std::string setup = "\\facingp\\titlepg{\\headerf" + Line("", "F") + "}{\\headerr" + Line("", "R") + "}";
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, Rtf(setup, Lines(45))), 0);
    doc.PaginateToEnd();
    ASSERT_GE(doc.PageCount(), 3);
    const TField* odd = doc.PageAt(2)->HeaderField;
    ASSERT_NE(odd, nullptr);
    doc.PostActions->Reset();
    doc.InvalidateFromPar(doc.FieldRange(*odd).Start.Par);
    EXPECT_EQ(doc.PostActions->FirstPage, 1);
}

TEST(RelayoutParInPlace, TypingInsideALineMovesNoPageWithOrWithoutANoteMark) {
    std::string text;
    for (int32_t i = 0; i < 60; ++i) text += "word ";
    // A paragraph of several lines; one holding a footnote's mark starts a
    // page, so that it and its note fit there.
    const std::string note = "{\\super\\chftn}{\\footnote\\pard\\plain\\sl-240\\slmult0{\\super\\chftn} A note.}";
    struct TCase {
        int32_t Before;
        std::string Mark;
    };
    for (const TCase& c : {TCase{45, ""}, TCase{40, note}}) {
        SCOPED_TRACE(c.Before);
        TShown shown(Rtf("", Lines(c.Before) + Line("", "Some " + c.Mark + text) + Lines(40)));
        TDoc& doc = shown.Doc;
        doc.PaginateToEnd();
        const int32_t count = doc.PageCount();
        MarkPages(doc);
        const int32_t p = c.Before;
        const TPar& par = *doc.Par(p);
        ASSERT_GT(par.LineCount(), 2);
        const int32_t lines = par.LineCount();
        ASSERT_EQ(PageOfLine(par.LineAt(0)), PageOfLine(par.LineAt(lines - 1)));
        const TObject* box = par.LineAt(1)->Box;
        const int32_t top = par.LineAt(1)->Top;

        doc.Caret = TDocPos{p, par.LineAt(1)->First + 2, 0, 0};
        doc.ViewRequests.Clear();
        shown.Type(u'x');

        EXPECT_EQ(doc.PostActions->FirstPage, TPostActions::kNone);
        // Only the paragraph is painted again, not the whole view.
        EXPECT_EQ(doc.ViewRequests.WholeRepaints, 0);
        ASSERT_EQ(doc.ViewRequests.RepaintedRanges.size(), 1u);
        EXPECT_EQ(doc.ViewRequests.RepaintedRanges[0].Start.Par, p);
        EXPECT_EQ(doc.ViewRequests.RepaintedRanges[0].End.Par, p);
        ASSERT_EQ(doc.PageCount(), count);
        EXPECT_EQ(CountKeptPages(doc), count);
        ASSERT_EQ(par.LineCount(), lines);
        EXPECT_EQ(par.LineAt(1)->Box, box);
        EXPECT_EQ(par.LineAt(1)->Top, top);
        EXPECT_TRUE(par.IsPlaced());
        for (int32_t k = 0; k < count; ++k) EXPECT_EQ(CheckLinesInsideBoxes(*doc.PageAt(k)), "") << "page " << k;
        const std::string after = Dump(doc);
        EXPECT_EQ(FirstDifference(after, DumpFromScratch(doc, count)), "");
    }
}

// A command builds the pages from the first changed one to the last
// visible one, no further. A break in the first paragraph of its page may
// move that paragraph back onto the page before, which is built again; a
// break further down the page leaves that page as it is. Either way the
// pages are those of a layout from scratch.
TEST(RelayoutParInPlace, ABreakRepaginatesFromThePageItMayChangeAndMatchesAFreshLayout) {
    for (const int32_t below : {0, 5}) {
        SCOPED_TRACE(below);
        TShown shown(Rtf("", Lines(120)));
        TDoc& doc = shown.Doc;
        doc.PaginateToEnd();
        ASSERT_EQ(doc.PageCount(), 12);
        const int32_t first = doc.PageAt(7)->FirstLine(StoryBit(kStoryMain))->Par->Index();
        ASSERT_EQ(FirstPageOf(doc, first + below), 7);
        MarkPages(doc);
        doc.Caret = TDocPos{first + below, 2, 0, 0};
        doc.ScrollToY(doc.PageViewRect(7).Top);  // the view shows the caret
        shown.Type(u'\r');
        const int32_t from = below == 0 ? 6 : 7;
        EXPECT_EQ(CountKeptPages(doc), from);
        EXPECT_EQ(doc.PageCount(), std::min(std::max(from, doc.LastVisiblePage()) + 1, 13));
        const int32_t count = doc.PageCount();
        const std::string after = Dump(doc);
        EXPECT_EQ(FirstDifference(after, DumpFromScratch(doc, count)), "");
    }
}

// Every seventh paragraph runs on over two lines.
void LongAndShortItems(TPar& par, int32_t i) {
    par.AppendText(i % 7 == 3 ? u"An item of the list that runs on over two lines of the page, with a good "
                                u"many words in it, more than one line holds at this width"
                              : u"An item of the list");
}

// A list of numbered paragraphs and another equal one after it (300 and
// 300 unless told), shown in a window; `fill` gives each its text and
// format.
struct TTwoLists {
    TDoc Doc;
    TDocFormBase Window{Doc};
    TAutoList* First = nullptr;
    TAutoList* Second = nullptr;
    explicit TTwoLists(int32_t first = 300, int32_t total = 600,
                       const std::function<void(TPar&, int32_t)>& fill = LongAndShortItems) {
        Doc.InitNewDocument();
        Doc.Pars.Clear();
        for (int32_t& c : Doc.StoryParCounts) c = 0;
        std::unique_ptr<TAutoList> made = CreateAutoList();
        made->SingleLevel = 1;
        made->Levels[0].NumberText = std::u16string(u"\x0000.", 2);
        First = Doc.AutoLists.Add(CloneAutoList(*made));
        Second = Doc.AutoLists.Add(std::move(made));
        for (int32_t i = 0; i < total; ++i) {
            TPar* par = Doc.AddPar(kStoryMain);
            fill(*par, i);
            par->AppendSpecialChar(kCharParEnd);
            par->Format.List = int32_t((i < first ? First : Second)->Handle);
            par->Format.ListLevel = 0;
        }
        Doc.RenumberParsFrom(0);
        Doc.SectionsChanged();
        Window.ClientWidth = 1000;
        Window.ClientHeight = 800;
        Window.ClientRect = {0, 0, 1000, 800};
        Doc.Form = &Window;
    }
    ~TTwoLists() { Doc.Form = nullptr; }
};

// A format given to many paragraphs at once: when their lines keep their
// number and heights (a list joined to the one before, all of it
// relabelled), every page stays; otherwise (an indent that wraps the lines
// anew) the pages are built again from the first change. Either way, and
// after undoing, the pages and labels are those of a layout from scratch.
TEST(RelayoutParsInPlace, AFormatOfManyParagraphsKeepsThePagesWhenTheLinesKeepTheirHeights) {
    struct TCase {
        const char* Name;
        int32_t Attr;
        bool Kept;
    };
    for (const TCase& c : {TCase{"list", kParList, true}, TCase{"indent", kParLeftIndent, false}}) {
        SCOPED_TRACE(c.Name);
        TTwoLists lists;
        TDoc& doc = lists.Doc;
        doc.Paginate(0, 7);
        ASSERT_EQ(doc.PageCount(), 8);
        ASSERT_FALSE(doc.PaginationComplete);
        const int32_t count = doc.PageCount();
        doc.Caret = TDocPos{310, 0, 0, 0};
        const int32_t changed = FirstPageOf(doc, 300);
        ASSERT_LT(doc.PageAt(changed)->FirstLine(StoryBit(kStoryMain))->Par->Index(), 300);
        MarkPages(doc);

        TPooledFragment pars(AcquireFragment());
        pars->Add(TDocRange{ParRange(doc, 300).Start, ParRange(doc, 599).End});
        TParFormat format = UndefinedParFormat();
        SetParAttr(format, c.Attr, c.Attr == kParList ? int32_t(lists.First->Handle) : 2880);
        doc.Perform(kCmdFormatParagraph, reinterpret_cast<intptr_t>(pars.get()), 0, 0,
                    reinterpret_cast<intptr_t>(&format), 0);

        std::u16string label;
        doc.Par(450)->ListLabelText(label);
        EXPECT_EQ(label, c.Kept ? u"451. " : u"151. ");
        // Paragraph 300 stands below the first line of its page: the page
        // before stays.
        EXPECT_EQ(CountKeptPages(doc), c.Kept ? count : changed);
        const int32_t built = doc.PageCount();
        for (int32_t k = 0; k < built; ++k) EXPECT_EQ(CheckLinesInsideBoxes(*doc.PageAt(k)), "") << "page " << k;
        EXPECT_EQ(FirstDifference(Dump(doc), DumpFromScratch(doc, built)), "");

        doc.Undo();
        doc.Par(450)->ListLabelText(label);
        EXPECT_EQ(label, u"151. ");
        const int32_t undone = doc.PageCount();
        EXPECT_EQ(FirstDifference(Dump(doc), DumpFromScratch(doc, undone)), "");
    }
}

// Taking a page break out of a paragraph that holds only the break: the
// pages after it move up one, as a layout from scratch gives them.
TEST(RelayoutAfterDeleting, APageBreakTakenOutRemovesItsPage) {
    std::string body;
    for (int32_t i = 0; i < 40; ++i) body += "\\pard\\page\\par ";
    TShown shown("{\\rtf1\\viewkind1{\\footer \\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 0}}\\par}" + body +
                 "abc\\par}");
    TDoc& doc = shown.Doc;
    doc.Paginate(0, 0x7FFFFFFF);
    ASSERT_EQ(doc.PageCount(), 41);
    const TDocPos start{1, 0, 0, 0};
    const TDocPos end{1, 1, 0, 0};
    doc.PerformCmdArgs(kCmdDeleteText, 0, reinterpret_cast<intptr_t>(&end), reinterpret_cast<intptr_t>(&start));
    doc.PaginateToEnd();
    EXPECT_EQ(doc.PageCount(), 40);
    const int32_t count = doc.PageCount();
    const std::string after = Dump(doc);
    EXPECT_EQ(FirstDifference(after, DumpFromScratch(doc, count)), "");
}

// Where each paragraph's first line starts, with its label's text.
std::string FirstLineStarts(TDoc& doc) {
    std::string out;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        if (par.LineCount() == 0) continue;
        std::u16string label;
        par.ListLabelText(label);
        out += std::to_string(i) + " " + Utf16ToUtf8(label) + "at " + std::to_string(par.LineAt(0)->Positions[0]) +
               "\n";
    }
    return out;
}

// Joining a list to the one before relabels it without laying its lines out
// again, except where a label's new width moves the text after it: there
// ("105." passes the hanging indent that "5." and "96." end before) the
// lines start further right, as a layout from scratch puts them.
TEST(RelayoutParsInPlace, ARelabelledParagraphKeepsItsLinesUnlessItsLabelGrowsPastItsTab) {
    TTwoLists lists(95, 105, [](TPar& par, int32_t) {
        par.AppendText(u"Item");
        par.Format.LeftIndent = 360;
        par.Format.FirstIndent = -360;
    });
    TDoc& doc = lists.Doc;
    doc.ListLabelsStale = true;
    doc.Paginate(0, 0x7FFFFFFF);
    doc.Caret = TDocPos{100, 0, 0, 0};
    const int32_t count = doc.PageCount();
    ASSERT_GT(doc.Par(95)->LineCount(), 0);
    ASSERT_GT(doc.Par(104)->LineCount(), 0);
    const int32_t before95 = doc.Par(95)->LineAt(0)->Positions[0];
    const int32_t before104 = doc.Par(104)->LineAt(0)->Positions[0];

    TPooledFragment pars(AcquireFragment());
    pars->Add(TDocRange{ParRange(doc, 95).Start, ParRange(doc, 104).End});
    TParFormat format = UndefinedParFormat();
    SetParAttr(format, kParList, int32_t(lists.First->Handle));
    doc.Perform(kCmdFormatParagraph, reinterpret_cast<intptr_t>(pars.get()), 0, 0, reinterpret_cast<intptr_t>(&format),
                0);
    ASSERT_GT(doc.Par(95)->LineCount(), 0);
    ASSERT_GT(doc.Par(104)->LineCount(), 0);
    EXPECT_EQ(doc.Par(95)->LineAt(0)->Positions[0], before95);
    EXPECT_GT(doc.Par(104)->LineAt(0)->Positions[0], before104);
    const std::string after = FirstLineStarts(doc);
    EXPECT_NE(after.find("104 105. at"), std::string::npos);
    const std::string dump = Dump(doc);
    EXPECT_EQ(FirstDifference(dump, DumpFromScratch(doc, count)), "");
    EXPECT_EQ(FirstDifference(after, FirstLineStarts(doc)), "");

    doc.Undo();
    const std::string undone = FirstLineStarts(doc);
    EXPECT_NE(undone.find("104 10. at"), std::string::npos);
    EXPECT_EQ(doc.Par(104)->LineAt(0)->Positions[0], before104);
    DumpFromScratch(doc, doc.PageCount());
    EXPECT_EQ(FirstDifference(undone, FirstLineStarts(doc)), "");
}

// About 1,000 pages of mixed text, tables and notes.
const std::string& ThousandPageRtf() {
    static const std::string rtf = [] {
        std::mt19937 random(26);
        return MixedDocumentRtf([&random] { return uint32_t(random()); }, 4000, false);
    }();
    return rtf;
}

TEST(RelayoutAfterTyping, OneCharacterOnPage500RebuildsOnlyThePagesUpToTheVisibleOnes) {
    TShown shown(ThousandPageRtf());
    TDoc& doc = shown.Doc;
    doc.PaginateToEnd();
    ASSERT_GT(doc.PageCount(), 900);
    // Show page 500 and put the caret at the start of its first text line
    // outside tables.
    doc.ScrollToY(doc.PageViewRect(500).Top);
    TList lines;
    doc.PageAt(500)->CollectLines(StoryBit(kStoryMain), lines);
    int32_t par = -1;
    for (int32_t i = 0; i < lines.Count && par < 0; ++i) {
        const TLine& line = *lines.ItemAs<TLine>(i);
        if (line.Par && !IsTablePar(doc, line.Par->Index()) && line.Par->Length > 1) {
            par = line.Par->Index();
            doc.Caret = TDocPos{par, line.First, 0, 0};
        }
    }
    ASSERT_GE(par, 0);
    const int32_t start = FirstPageOf(doc, par);
    MarkPages(doc);

    shown.Type(u'\r');  // a new paragraph: the pages after it move

    // Kept: the pages before the one before the paragraph's first line
    // (fewer when notes run over from the pages before).
    const int32_t kept = CountKeptPages(doc);
    EXPECT_LE(kept, start - 1);
    EXPECT_GE(kept, start - 10);
    const int32_t rebuilt = doc.PageCount() - kept;
    EXPECT_EQ(doc.PageCount(), std::max(kept, doc.LastVisiblePage()) + 1);
    EXPECT_LT(rebuilt, 30) << "the driver rebuilt " << rebuilt << " pages";
    EXPECT_FALSE(doc.PaginationComplete);
    // The same pages as a layout from scratch.
    const int32_t count = doc.PageCount();
    const std::string after = Dump(doc);
    EXPECT_EQ(FirstDifference(after, DumpFromScratch(doc, count)), "");
}

// A paragraph break, its undo, and two paragraphs joined by deleting the
// mark between them, on the middle page of a long document. The pages past
// the visible ones are built again later: meanwhile the text on them is
// placed nowhere (the caret's page is built when asked for), and once the
// pages are complete they, the page count and the caret's page are those
// of a layout from scratch.
TEST(RelayoutAfterTyping, AnEditOnAMiddlePageGivesTheFreshLayoutOnceThePagesAreComplete) {
    static const std::string rtf = [] {
        std::mt19937 random(71);
        return MixedDocumentRtf([&random] { return uint32_t(random()); }, 500, false);
    }();
    const auto typeBreak = [](TShown& shown, int32_t) { shown.Type(u'\r'); };
    const auto undoBreak = [](TShown& shown, int32_t) {
        shown.Type(u'\r');
        shown.Doc.PaginateToEnd();
        shown.Doc.Undo();
    };
    const auto join = [](TShown& shown, int32_t par) {
        TDocPos start{par - 1, shown.Doc.Par(par - 1)->Length - 1, 0, 0};  // the paragraph mark
        TDocPos end{par, 0, 0, 0};
        shown.Doc.PerformCmdFlags(kCmdDeleteText, 0, 0, reinterpret_cast<intptr_t>(&end),
                                  reinterpret_cast<intptr_t>(&start));
    };
    const struct {
        const char* Name;
        std::function<void(TShown&, int32_t)> Edit;
    } cases[] = {{"break", typeBreak}, {"break undone", undoBreak}, {"join", join}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShown shown(rtf);
        TDoc& doc = shown.Doc;
        doc.PaginateToEnd();
        const int32_t middle = doc.PageCount() / 2;
        ASSERT_GT(middle, 40);
        doc.ScrollToY(doc.PageViewRect(middle).Top);
        // The start of a paragraph of text after another one.
        TList lines;
        doc.PageAt(middle)->CollectLines(StoryBit(kStoryMain), lines);
        int32_t par = -1;
        for (int32_t i = 0; i < lines.Count && par < 0; ++i) {
            const TLine& line = *lines.ItemAs<TLine>(i);
            const int32_t p = line.Par ? line.Par->Index() : -1;
            if (p > 0 && line.Index == 0 && !IsTablePar(doc, p) && !IsTablePar(doc, p - 1) && line.Par->Length > 1 &&
                doc.Par(p - 1)->Length > 1)
                par = p;
        }
        ASSERT_GE(par, 0);
        doc.Caret = TDocPos{par, 0, 0, 0};

        c.Edit(shown, par);

        EXPECT_FALSE(doc.PaginationComplete);
        EXPECT_LT(doc.PageCount(), middle + 20);
        const int32_t last = doc.StoryLastPar(kStoryMain);
        EXPECT_FALSE(doc.Par(last)->IsPlaced());
        TDocPos end{last, 0, 0, 0};
        doc.PaginateToPos(end, 0);
        ASSERT_TRUE(doc.Par(last)->IsPlaced());
        doc.PaginateToEnd();
        EXPECT_EQ(doc.RetiredPages.Count, 0);
        const int32_t pages = doc.PageCount();
        const std::string after = Dump(doc);
        EXPECT_EQ(FirstDifference(after, DumpFromScratch(doc, pages)), "");
        doc.PaginateToEnd();
        EXPECT_EQ(doc.PageCount(), pages);
        TDocPos fresh{last, 0, 0, 0};
        doc.PaginateToPos(fresh, 0);
        EXPECT_EQ(fresh.Page, end.Page);
    }
}

// Footnotes put in out of order (each note's text is moved among the
// others into the order of the references) and undone one by one: after
// every step the pages are those of a layout from scratch. With one long
// note running over a page, the note texts are held by index and every
// page from the first moved note is laid out again; without it, undoing
// the last note keeps the pages before its own.
TEST(RelayoutAfterUndo, FootnotesUndoneOneByOneGiveTheLayoutFromScratch) {
    for (const bool longNote : {false, true}) {
        SCOPED_TRACE(longNote ? "a note runs over" : "short notes");
        std::string body = Lines(80);
        if (longNote) {
            std::string note = "{\\super\\chftn}{\\footnote\\pard\\plain\\sl-240\\slmult0{\\super\\chftn} ";
            for (int32_t i = 0; i < 25; ++i) note += "Note line\\line ";
            body = Lines(9) + Line("", "With note" + note + "}") + Lines(70);
        }
        TShown shown(Rtf("", body));
        TDoc& doc = shown.Doc;
        doc.PaginateToEnd();
        TInsertNote_Options options;
        int32_t inserted = 0;
        for (const int32_t par : {70, 12, 45, 3, 58, 30, 77, 20}) {
            doc.Caret = TDocPos{par, 2, 0, 0};
            doc.PerformCmdData(kCmdInsertNote, reinterpret_cast<intptr_t>(&options));
            ++inserted;
        }
        doc.PaginateToEnd();
        EXPECT_EQ(FirstDifference(Dump(doc), DumpFromScratch(doc, doc.PageCount())), "");
        for (int32_t step = 0; step < inserted; ++step) {
            SCOPED_TRACE("undo " + std::to_string(step + 1));
            doc.PaginateToEnd();
            MarkPages(doc);
            doc.Undo();
            doc.PaginateToEnd();
            const int32_t kept = CountKeptPages(doc);
            // The last note inserted stands on page 2 or later.
            if (step == 0 && !longNote) {
                EXPECT_GE(kept, 1);
            }
            EXPECT_EQ(FirstDifference(Dump(doc), DumpFromScratch(doc, doc.PageCount())), "");
        }
        EXPECT_EQ(doc.StoryParCounts[kStoryFootnotes], longNote ? 1 : 0);
    }
}

}  // namespace
}  // namespace vlx
