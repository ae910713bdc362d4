/*
 * Drives the paragraph and text commands (join, sort, move, split, change case, convert keyboard
 * layout, reduce picture colours) on small documents and compares the resulting text, messages and
 * history. A test builds a TCmdDoc from an RTF body, sets the caret or selection if the command
 * depends on it, and usually passes the command to Run, which also takes it through undo and redo.
 * Text is compared in the form Main gives, with "|" between paragraphs, and the whole state
 * through dumps. The message hook, the document settings and the keyboard layouts are
 * process-wide, so they are put back after use.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/paragraph_commands.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "platform/user/keyboard_layout.h"
#include "platform/user/user_api.h"
#include "tests/document/field_index_check.h"
#include "tests/document/model_check.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// A document read from the RTF body given, with a window so that its
// commands are recorded; messages are caught.
struct TCmdDoc {
    TDoc Doc;
    // Takes Doc by reference, so it has to be declared after Doc: members are built in this order
    // and destroyed in reverse.
    TDocFormBase Window{Doc};
    std::vector<std::string> Messages;
    explicit TCmdDoc(const std::string& body) {
        // The body is read before the window is attached, and the tests count on an empty history
        // at this point.
        EXPECT_NE(ReadRtfText(Doc, "{\\rtf1 " + body + "}"), 0);
        Doc.Form = &Window;
        // The hook captures this, so the object has to stay where it was built. The hook is also a
        // single global: with two TCmdDocs alive, the one built later receives the messages.
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            Messages.emplace_back(text);
            // Read when the message appears, so a test can change Answer at any time before it
            // runs the command.
            return Answer;
        };
    }
    // The body of the destructor runs before the members go, so the hook and the document lose
    // their pointers while Window and Messages still exist.
    ~TCmdDoc() {
        MessageBoxHook = nullptr;
        Doc.Form = nullptr;
    }
    int32_t Answer = kResultNo;

    std::u16string Text(int32_t par) {
        TPar& p = *Doc.Par(par);
        const TPlainText plain(p);
        // Without its end mark; the last paragraph of a file may have none.
        const bool unmarked = par == Doc.StoryLastPar(kStoryMain) && p.LastChar() != kCharParEnd;
        // Length counts the end mark: "One" with its mark has Length 4 and gives 3 characters. The
        // max keeps an empty paragraph from turning 0 - 1 into a huge unsigned size.
        return std::u16string(plain.Text, size_t(std::max(p.Length - (unmarked ? 0 : 1), 0)));
    }
    // The main story's paragraphs as UTF-8, joined by "|".
    std::string Main() {
        std::string out;
        for (int32_t i = 0; i < Doc.StoryParCounts[kStoryMain]; ++i) {
            // An empty paragraph still gets its bar, so it shows as "||". The end of a table row
            // is a paragraph of its own and looks the same.
            if (i) out += '|';
            out += Utf16ToUtf8(Text(i));
        }
        return out;
    }
    // Laid out first: run resolution orders the escapes without positions.
    std::string Dump() {
        Doc.PaginateToEnd();
        return DumpDocument(Doc, kDumpNoTimes);
    }
    // Runs the command; when it changed the document, it is one operation
    // that undo takes back to the dump before and redo gives again.
    void Run(const std::function<void()>& command) {
        const std::string before = Dump();
        // The history count tells the two outcomes apart. An unchanged count means that the
        // command did nothing, and then the dump must not differ either.
        const int32_t operations = Doc.Operations.Count;
        command();
        if (Doc.Operations.Count == operations) {
            EXPECT_EQ(Dump(), before) << "a change without a history entry";
            return;
        }
        // A failure here leaves Run but not the calling test, which goes on with its own checks.
        ASSERT_EQ(Doc.Operations.Count, operations + 1);
        const std::string after = Dump();
        Doc.Undo();
        EXPECT_EQ(Dump(), before);
        // The document is left in its redone state, so what a test checks after Run has survived
        // an undo and a redo. One more Undo in the test returns to the state before the command.
        Doc.Redo();
        EXPECT_EQ(Dump(), after);
    }
    void Select(int32_t p1, int32_t o1, int32_t p2, int32_t o2) { Doc.Selection->SetRange(p1, o1, p2, o2); }
};

std::string Pars(std::initializer_list<const char*> texts) {
    std::string out;
    // The space after \par only ends the control word and adds no text. Since each text gets its
    // own \par, the last paragraph has a mark as well.
    for (const char* t : texts) out += std::string(t) + "\\par ";
    return out;
}

// ---- joining ----

TEST(JoinParagraphs, BlankParagraphsSeparateTheJoinedBlocks) {
    struct TCase {
        std::string Body;
        const char* Expected;
        bool Changes;
    };
    // Joined paragraphs get one space between them, and a blank paragraph stays as the border
    // between two blocks. In "A||B||C" each block holds a single paragraph, so there is nothing to
    // join and no history entry may appear.
    const TCase cases[] = {
            {Pars({"One", "", "Three", "Four"}), "One||Three Four", true},
            {Pars({"One", "Two", "Three"}), "One Two Three", true},
            // Only spaces of the blank kinds make a paragraph blank; a tab does not.
            {Pars({"A", "\\~ ", "B", "\\tab", "C"}), "A|\x0B |B \t C", true},
            {Pars({"A", "", "B", "", "C"}), "A||B||C", false},
    };
    for (const TCase& c : cases) {
        TCmdDoc d(c.Body);
        const int32_t last = d.Doc.StoryParCounts[kStoryMain] - 1;
        // The two values are the first and last paragraph, both inclusive.
        d.Run([&] { d.Doc.PerformCmdValue(kCmdJoinParagraphs, 0, last); });
        EXPECT_EQ(d.Main(), c.Expected) << c.Body;
        EXPECT_EQ(d.Doc.Operations.Count, c.Changes ? 1 : 0) << c.Body;
        if (c.Changes) {
            EXPECT_EQ(d.Doc.OperationAt(0)->Name(), u"join paragraphs");
        }
    }
}

TEST(JoinParagraphs, TablesAndBadRangesAreLeftAlone) {
    // The paragraphs are 0 Before, 1 a, 2 b, 3 c, 4 the row end, 5 After and 6 End. Joining 0 to 6
    // merges 1 with 2 and 5 with 6, which moves the row end to 3 and "After End" to 4.
    TCmdDoc d("Before\\par \\trowd\\cellx2000\\cellx4000\\intbl a\\par b\\cell c\\cell\\row\\pard After\\par End\\par");
    const std::string before = d.Dump();
    // A range past the last paragraph throws instead of being clipped. The dump comparison at the
    // end of the test also shows that the refused call left nothing behind.
    EXPECT_THROW(d.Doc.PerformCmdValue(kCmdJoinParagraphs, 0, 99), EEditRefused);
    // The paragraphs of a cell join; the cell, row and text around stay.
    d.Run([&] { d.Doc.PerformCmdValue(kCmdJoinParagraphs, 0, 6); });
    EXPECT_EQ(d.Text(1), u"a b");
    EXPECT_TRUE(IsRowEndPar(d.Doc, 3));
    EXPECT_EQ(d.Text(4), u"After End");
    d.Doc.Undo();
    EXPECT_EQ(d.Dump(), before);
}

TEST(JoinParagraphs, HeaderAndFooterTextsStaySeparate) {
    TCmdDoc d("Body\\par {\\header Head\\par}{\\footer Foot\\par}");
    // The header and the footer are neighbouring paragraphs of one story, so only a check for the
    // border between the two texts keeps a join over both from merging them.
    const int32_t first = d.Doc.StoryFirstPar(kStoryHeaderFooter);
    ASSERT_EQ(d.Doc.StoryParCounts[kStoryHeaderFooter], 2);
    const std::string before = d.Dump();
    d.Run([&] { d.Doc.PerformCmdValue(kCmdJoinParagraphs, first, first + 1); });
    EXPECT_EQ(d.Dump(), before);
    EXPECT_EQ(d.Doc.Operations.Count, 0);
}

// ---- sorting ----

TEST(SortParagraphs, OrdersByTheLinguisticComparisonInBothDirections) {
    struct TCase {
        std::string Body;
        int32_t Order;
        const char* Expected;
    };
    // Letters decide before case, and lower case goes first on a tie, hence a, A, b, B; order 1
    // gives the exact reverse. The hyphen counts only as a tie-break, so "co-op" lands right after
    // "coop". Digits compare one by one, not as numbers, which puts x10 before x9.
    const TCase cases[] = {
            {Pars({"b", "B", "a", "A", "c"}), 0, "a|A|b|B|c"},
            {Pars({"b", "B", "a", "A", "c"}), 1, "c|B|b|A|a"},
            {Pars({"co-op", "coop", "cob"}), 0, "cob|coop|co-op"},
            {Pars({"x10", "x9", "x1"}), 0, "x1|x10|x9"},
            // A bookmark from one paragraph into another keeps its block as it is.
            {"{\\*\\bkmkstart m}b\\par a{\\*\\bkmkend m}\\par c\\par", 0, "b|a|c"},
            // A last paragraph without a paragraph mark stays last.
            {"b\\par a\\par c", 0, "a|b|c"},
            {"b\\par c\\par a", 0, "b|c|a"},
    };
    for (const TCase& c : cases) {
        TCmdDoc d(c.Body);
        const int32_t last = d.Doc.StoryParCounts[kStoryMain] - 1;
        // The arguments are the first paragraph, the order (0 ascending, 1 descending) and the
        // last paragraph.
        d.Run([&] { d.Doc.PerformCmdArgs(kCmdSortParagraphs, 0, c.Order, last); });
        EXPECT_EQ(d.Main(), c.Expected) << c.Body;
    }
}

TEST(SortParagraphs, EachCellAndTheTextAroundATableSortApart) {
    TCmdDoc d(
            "z\\par y\\par \\trowd\\cellx2000\\cellx4000\\intbl q\\par p\\cell n\\par m\\cell\\row\\pard b\\par a\\par "
            "\\sect d\\par c\\par");
    // One call covers the whole story, yet five groups sort on their own: the text before the
    // table, each of the two cells, the text between the table and the section break, and the text
    // after that break.
    const int32_t last = d.Doc.StoryParCounts[kStoryMain] - 1;
    d.Run([&] { d.Doc.PerformCmdArgs(kCmdSortParagraphs, 0, 0, last); });
    // The cell-end marks stay in their slots; a section's last paragraph
    // stays where it is.
    EXPECT_EQ(d.Main(), "y|z|p|q|m|n||a|b||c|d");
    // The text "p" came from the paragraph that closed the cell. It now stands in slot 2 with an
    // ordinary paragraph mark, while "q" in slot 3 has taken over the cell end.
    EXPECT_EQ(d.Doc.Par(2)->LastChar(), kCharParEnd);
    EXPECT_EQ(d.Doc.Par(3)->LastChar(), kPlainCellEnd);
    // Slot 9 is the empty paragraph that \sect ends. Sorted with its neighbours it would go first
    // and carry the section break with it.
    EXPECT_NE(d.Doc.Par(9)->SectionBreak(), nullptr);
}

TEST(SortParagraphs, OffersToSelectTheDuplicates) {
    TCmdDoc d(Pars({"b", "a", "b", "a", "c"}));
    // Accepts the offer to select the duplicates; the default answer is No.
    d.Answer = kResultYes;
    d.Doc.PerformCmdArgs(kCmdSortParagraphs, 0, 0, 4);
    EXPECT_EQ(d.Main(), "a|a|b|b|c");
    ASSERT_EQ(d.Messages.size(), 1u);
    EXPECT_NE(d.Messages[0].find("identical text"), std::string::npos);
    // The first paragraph of each group of equals is left out. In a, a, b, b, c the selection
    // takes 1 and 3, so that deleting it would leave one of each.
    ASSERT_EQ(d.Doc.Selection->Count(), 2);
    EXPECT_EQ(d.Doc.Selection->GetRange(0)->Start.Par, 1);
    EXPECT_EQ(d.Doc.Selection->GetRange(1)->Start.Par, 3);
}

// ---- moving ----

TEST(MoveParagraphs, MovesTheBlockOverItsNeighbour) {
    struct TCase {
        int32_t Caret;
        bool Select;
        int32_t Direction;
        const char* Expected;
    };
    // Direction -1 moves up and 1 moves down. At either end of the story the command leaves the
    // order as it is.
    const TCase cases[] = {
            {1, false, -1, "B|A|C|D"}, {1, false, 1, "A|C|B|D"}, {0, false, -1, "A|B|C|D"},  // at the story's start
            {3, false, 1, "A|B|C|D"},  // the last paragraph of the main text
            {1, true, 1, "A|D|B|C"},   // the selected paragraphs 1..2
    };
    for (const TCase& c : cases) {
        TCmdDoc d(Pars({"A", "B", "C", "D"}));
        d.Doc.Caret = TDocPos{c.Caret, 0, 0, 0};
        // The range ends at offset 0 of paragraph 3, before any of its text, so paragraph 3 is not
        // part of the block and only 1 and 2 move.
        if (c.Select) d.Select(1, 0, 3, 0);
        d.Run([&] { d.Doc.PerformCmdData(kCmdMoveParagraphs, c.Direction); });
        EXPECT_EQ(d.Main(), c.Expected) << c.Caret << " " << c.Direction;
        // Checks that redo also brings back the selection on the moved block: it began at
        // paragraph 1 and has to begin at 2 once D has passed above it.
        if (c.Select && d.Doc.Operations.Count) {
            d.Doc.Undo();
            d.Doc.Redo();
            EXPECT_EQ(d.Doc.Selection->GetRange(0)->Start.Par, 2);
        }
    }
}

// A file that ends without a paragraph mark leaves its last paragraph open:
// it stays last, so that no paragraph runs into another.
TEST(MoveParagraphs, AnOpenLastParagraphStaysLast) {
    struct TCase {
        int32_t Caret;
        int32_t Direction;
        const char* Expected;
    };
    // C has no mark, so it may neither move up nor be passed by B. A and B can still change places
    // because both have marks.
    const TCase cases[] = {{2, -1, "A|B|C"}, {1, 1, "A|B|C"}, {0, 1, "B|A|C"}};
    for (const TCase& c : cases) {
        TCmdDoc d("A\\par B\\par C");
        d.Doc.Caret = TDocPos{c.Caret, 0, 0, 0};
        d.Run([&] { d.Doc.PerformCmdData(kCmdMoveParagraphs, c.Direction); });
        EXPECT_EQ(d.Main(), c.Expected) << c.Caret << " " << c.Direction;
        EXPECT_EQ(d.Doc.StoryParCounts[kStoryMain], 3);
    }
}

// A field that reaches from the block into the paragraph it would pass
// keeps the block in place; a block holding the whole field moves.
TEST(MoveParagraphs, AFieldAcrossTheBlockEdgeKeepsTheBlockInPlace) {
    // The field starts in paragraph 1, before B, and ends in paragraph 2, after C, so moving
    // either of these alone past the other would put its end before its start.
    const std::string body = "A\\par {\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt B\\par C}}\\par D\\par ";
    struct TCase {
        int32_t Caret;
        int32_t SelectTo;  // -1: a caret only
        int32_t Direction;
        const char* Expected;
    };
    const TCase cases[] = {
            {2, -1, -1, "A|B|C|D"},  // the field's end would pass its start
            {1, -1, 1, "A|B|C|D"},   // the field's start would pass its end
            {0, -1, 1, "B|A|C|D"},   // A passes the field's start only
            {1, 2, -1, "B|C|A|D"},   // the whole field moves
            {3, -1, -1, "A|B|D|C"},  // D passes the field's end only
    };
    for (const TCase& c : cases) {
        TCmdDoc d(body);
        d.Doc.Caret = TDocPos{c.Caret, 0, 0, 0};
        // Ending at offset 1, inside the text of the last paragraph, makes that paragraph part of
        // the block; an end at offset 0 would leave it out.
        if (c.SelectTo >= 0) d.Select(c.Caret, 0, c.SelectTo, 1);
        d.Run([&] { d.Doc.PerformCmdData(kCmdMoveParagraphs, c.Direction); });
        EXPECT_EQ(d.Main(), c.Expected) << c.Caret << " " << c.Direction;
        // Moving paragraphs shifts the places where fields start and end, so the field index is
        // checked too, here after the redo at the end of Run.
        EXPECT_EQ(FieldIndexDisagreement(d.Doc), "") << c.Caret << " " << c.Direction;
    }
}

TEST(MoveParagraphs, RowsMoveWholeAndTheRefusalsChangeNothing) {
    // The paragraphs are 0 A, 1 r1, 2 its row end, 3 r2, 4 its row end, 5 B and 6 N with its
    // footnote reference, which shows as \x10 in the text.
    TCmdDoc d(
            "A\\par \\trowd\\cellx2000\\intbl r1\\cell\\row\\pard \\trowd\\cellx2000\\intbl r2\\cell\\row\\pard B\\par "
            "N{\\super\\chftn{\\footnote{\\super\\chftn} note\\par}}\\par");
    // The caret in the second row moves the row above the first.
    d.Doc.Caret = TDocPos{3, 0, 0, 0};
    d.Run([&] { d.Doc.PerformCmdData(kCmdMoveParagraphs, -1); });
    EXPECT_EQ(d.Main(), "A|r2||r1||B|N\x10");
    // A paragraph moves up over a whole row.
    d.Doc.ClearSelection(0);
    // B is at 5 and the row above it fills 3 and 4, so the block has to go up by two paragraphs;
    // one step would put it inside the row.
    d.Doc.Caret = TDocPos{5, 0, 0, 0};
    d.Run([&] { d.Doc.PerformCmdData(kCmdMoveParagraphs, -1); });
    EXPECT_EQ(d.Main(), "A|r2||B|r1||N\x10");

    // Down: a paragraph goes after the whole row that follows it.
    d.Doc.Caret = TDocPos{0, 0, 0, 0};
    d.Run([&] { d.Doc.PerformCmdData(kCmdMoveParagraphs, 1); });
    EXPECT_EQ(d.Main(), "r2||A|B|r1||N\x10");
    // The caret travels with its paragraph: A was at 0 and now follows the two paragraphs of the
    // r2 row.
    EXPECT_EQ(d.Doc.Caret.Par, 2);

    const std::string before = d.Dump();
    const int32_t note = d.Doc.StoryFirstPar(kStoryFootnotes);
    // The caret in a footnote is refused with a message and not with an exception, unlike a bad
    // paragraph range in a join.
    d.Doc.Caret = TDocPos{note, 1, 0, 0};
    d.Doc.PerformCmdData(kCmdMoveParagraphs, -1);
    d.Doc.Caret = TDocPos{0, 0, 0, 0};
    d.Select(2, 0, 2, 1);
    // Paragraphs 2 and 3 are neighbours, but they are selected as two separate ranges, and that
    // alone is enough for the refusal.
    d.Doc.Selection->Add(TDocRange{{3, 0, 0, 0}, {3, 1, 0, 0}});
    d.Doc.PerformCmdData(kCmdMoveParagraphs, 1);
    // Exactly two messages also means that the three moves above gave none.
    ASSERT_EQ(d.Messages.size(), 2u);
    EXPECT_EQ(d.Messages[0], "This operation is not possible on footnotes/endnotes.");
    EXPECT_NE(d.Messages[1].find("non-contiguous fragments"), std::string::npos);
    EXPECT_EQ(d.Dump(), before);
}

// ---- the step builders ----

TEST(ParagraphStepBuilders, MoveAndMarkKindAreUndoneExactly) {
    TCmdDoc d(Pars({"A", "B", "C"}));
    const std::string before = d.Dump();
    // Both steps go into one operation, so the single Undo below has to take back the move and the
    // changed mark together.
    d.Doc.BeginOperation(kUndoOperation);
    // Moves paragraphs 2 to 2 in front of paragraph 0, giving C, A, B. The next step therefore
    // works on C, whose mark is at offset 1.
    MoveParagraphsTo(d.Doc, 2, 2, 0);
    SetMarkKind(d.Doc, 0, 1, kCharLineBreak);
    d.Doc.EndOperation(d.Doc.PopOperation());
    EXPECT_EQ(d.Text(0), u"C");
    EXPECT_EQ(d.Doc.Par(0)->LastChar(), kCharLineBreak);
    EXPECT_EQ(d.Text(1), u"A");
    d.Doc.Undo();
    EXPECT_EQ(d.Dump(), before);
    // The target 2 lies inside the block 1 to 2, so there is no place to move it to and the
    // builder refuses.
    EXPECT_THROW(MoveParagraphsTo(d.Doc, 1, 2, 2), EEditRefused);
}

// ---- case ----

TEST(ChangeCase, EachKindConvertsTheRange) {
    struct TCase {
        int32_t Kind;
        const char16_t* Text;
        const char16_t* Expected;
    };
    // "ß" stays under upper case, so the text keeps its length. Sentence and heading case leave a
    // capitalised word such as NASA alone in mixed text, but lower it when the whole text is in
    // capitals, where it no longer stands out.
    const TCase cases[] = {
            {kCaseUpper, u"Straße and café", u"STRAßE AND CAFÉ"},
            {kCaseLower, u"ÉCOLE Normale", u"école normale"},
            {kCaseInvert, u"Hello World 42", u"hELLO wORLD 42"},
            {kCaseSentence, u"the NASA team. it WORKS. \"quoted start.\"",
             u"The NASA team. It WORKS. \"Quoted start.\""},
            {kCaseSentence, u"ALL IN CAPITALS. second", u"All in capitals. Second"},
            {kCaseHeading, u"the NASA mission's end-game", u"The NASA Mission's End-Game"},
            {kCaseHeading, u"THE NASA MISSION", u"The Nasa Mission"},
    };
    for (const TCase& c : cases) {
        TCmdDoc d("x\\par");
        d.Doc.BeginOperation(kUndoOperation);
        // The text goes in as UTF-16 bytes, hence the length times 2, which spares the cases any
        // RTF escapes.
        InsertText(d.Doc,
                   std::span(reinterpret_cast<const uint8_t*>(c.Text), std::char_traits<char16_t>::length(c.Text) * 2),
                   TDocPos{0, 0, 0, 0}, 0);
        d.Doc.EndOperation(d.Doc.PopOperation());
        // Leaves out the "x" and the end mark. For "ÉCOLE Normale", Length is 13 + 2 = 15 and the
        // range ends at 13. The "x" must stay lower case, which catches a conversion that runs
        // past its range.
        const TDocRange range{{0, 0, 0, 0}, {0, d.Doc.Par(0)->Length - 2, 0, 0}};
        // The range is passed by address, so it has to outlive the call. A zero in its place makes
        // the command use the selection, or the word at the caret.
        d.Run([&] { d.Doc.PerformCmdFlags(kCmdChangeCase, 0, 0, c.Kind, reinterpret_cast<intptr_t>(&range)); });
        EXPECT_EQ(d.Text(0), std::u16string(c.Expected) + u"x") << c.Kind;
        // Each kind of case change is recorded under its own operation kind, 28 plus the case
        // kind. The last entry is looked up because the insertion above is in the history too.
        EXPECT_EQ(d.Doc.OperationAt(d.Doc.Operations.Count - 1)->Kind, 28 + c.Kind);
    }
}

TEST(ChangeCase, FormatsAndMarksStayAndTheSelectionIsKeptOnRequest) {
    TCmdDoc d("{\\b bold} plain\\tab {\\i it}\\par next line\\par");
    // Covers "ld plain", the tab, "it" and the paragraph mark, and ends before "next". It crosses
    // bold, plain and italic text, so the conversion has to keep the format of each part.
    d.Select(0, 2, 1, 0);
    const TDocPos caret{0, 2, 0, 0};
    d.Doc.Caret = caret;
    d.Run([&] { d.Doc.PerformCmdFlags(kCmdChangeCase, 0, kChangeCaseKeepSelection, kCaseUpper, 0); });
    EXPECT_EQ(d.Text(0), u"boLD PLAIN\tIT");
    EXPECT_EQ(d.Text(1), u"next line");
    EXPECT_EQ(d.Doc.CharAttrAtParPos(0, 3, kCharBold), 1);
    EXPECT_EQ(d.Doc.CharAttrAtParPos(0, 12, kCharItalic), 1);
    ASSERT_TRUE(d.Doc.HasSelection());
    EXPECT_EQ(d.Doc.Selection->GetRange(0)->Start.Offset, 2);
    // Without a selection: the word at the caret.
    d.Doc.ClearSelection(0);
    // The caret is inside "next", and the whole word is converted, not just the part after the
    // caret.
    d.Doc.Caret = TDocPos{1, 1, 0, 0};
    d.Run([&] { d.Doc.PerformCmdFlags(kCmdChangeCase, 0, 0, kCaseUpper, 0); });
    EXPECT_EQ(d.Text(1), u"NEXT line");
    EXPECT_THROW(d.Doc.PerformCmdFlags(kCmdChangeCase, 0, 0, 6, 0), EEditRefused);
    // A collapsed range changes nothing, unless the option takes the word
    // there (or, for sentences, the sentence before it).
    const TDocRange at{{1, 7, 0, 0}, {1, 7, 0, 0}};
    d.Doc.PerformCmdFlags(kCmdChangeCase, 0, 0, kCaseUpper, reinterpret_cast<intptr_t>(&at));
    EXPECT_EQ(d.Text(1), u"NEXT line");
    DocSettings.FormatWithoutSelection = true;
    d.Doc.PerformCmdFlags(kCmdChangeCase, 0, 0, kCaseUpper, reinterpret_cast<intptr_t>(&at));
    // The settings are global, so the option is switched off at once to keep it from reaching
    // later tests.
    DocSettings.FormatWithoutSelection = false;
    EXPECT_EQ(d.Text(1), u"NEXT LINE");
}

TEST(ChangeCase, CycleThroughCasePicksTheNextKind) {
    struct TCase {
        const char* Text;
        int32_t Kind;
    };
    // The choice follows the text: all lower case gives heading, all upper gives lower, and mixed
    // text or text without letters gives upper.
    const TCase cases[] = {
            {"lower words", kCaseHeading}, {"UPPER", kCaseLower}, {"Mixed", kCaseUpper}, {"42", kCaseUpper}};
    for (const TCase& c : cases) {
        TCmdDoc d(std::string(c.Text) + "\\par");
        d.Select(0, 0, 0, d.Doc.Par(0)->Length - 1);
        EXPECT_EQ(CycleCaseKind(d.Doc), c.Kind) << c.Text;
    }
}

// ---- keyboard layouts ----

class KeyboardLayoutConversion : public ::testing::Test {
protected:
    void SetUp() override {
        // One of the tests cuts the installed layouts down to "us", so a missing "ru" is the sign
        // that the full list has to be set up again.
        if (!platform::user::LayoutByName("ru")) platform::user::UseKeyboardLayouts("us,de,fr,ru");
        ActivateKeyboardLayout(platform::user::LayoutByName("us"), 0);
    }
    void TearDown() override {
        // The hooks set by the tests capture local variables by reference, so none may stay
        // installed after the test body ends.
        ChooseKeyboardLayoutsHook = nullptr;
        if (!platform::user::LayoutByName("ru")) platform::user::UseKeyboardLayouts("us,de,fr,ru");
        ActivateKeyboardLayout(platform::user::LayoutByName("us"), 0);
    }
    static void Convert(TCmdDoc& d, const TLayoutRequest& request) {
        // Covers the whole first paragraph except its end mark.
        const TDocRange range{{0, 0, 0, 0}, {0, d.Doc.Par(0)->Length - 1, 0, 0}};
        d.Run([&] {
            d.Doc.PerformCmdFlags(kCmdChangeCase, reinterpret_cast<intptr_t>(&request), 0, kCaseKeyboardLayout,
                                  reinterpret_cast<intptr_t>(&range));
        });
    }
};

TEST_F(KeyboardLayoutConversion, TextTakesTheKeysOfTheLayoutBeforeAndItsLanguage) {
    TCmdDoc d("Ghbdtn, vbh\\par");
    // From the active layout (us, first) to the one before it: the last
    // (ru), on which the comma key types "б".
    Convert(d, TLayoutRequest{});
    EXPECT_EQ(d.Text(0), u"Приветб мир");
    // 0x0419 is Russian. The language changes with the letters, so that the converted text is not
    // left marked with its former language.
    EXPECT_EQ(d.Doc.CharAttrAtParPos(0, 2, kCharLanguage), 0x0419);
    EXPECT_EQ(GetKeyboardLayout(0), platform::user::LayoutByName("ru"));
    // Explicit layouts: back from ru to us.
    LayoutManager().Load();
    // A request names its layouts by their index in the manager's list, so the list is loaded
    // first and the handles are looked up in it.
    const int32_t ru = LayoutManager().IndexOf(platform::user::LayoutByName("ru"));
    const int32_t us = LayoutManager().IndexOf(platform::user::LayoutByName("us"));
    // Mode 2 uses the two indices as given, source first. Going back, "б" becomes the comma again
    // because both are on the same key.
    Convert(d, TLayoutRequest{2, ru, us});
    EXPECT_EQ(d.Text(0), u"Ghbdtn, vbh");
}

TEST_F(KeyboardLayoutConversion, TheManagerListsTheLayoutsAndFindsThemByLanguage) {
    TLayoutManager& m = LayoutManager();
    m.Load();
    ASSERT_GE(m.Count(), 4);
    EXPECT_EQ(m.Layout(m.CurrentIndex()), platform::user::LayoutByName("us"));
    EXPECT_EQ(m.Layout(m.IndexOfLanguage(0x0407)), platform::user::LayoutByName("de"));
    // 0x0C0C is Canadian French. The installed "fr" does not count as a match, and the search
    // falls back to the current layout instead of reporting a failure.
    EXPECT_EQ(m.IndexOfLanguage(0x0C0C), m.CurrentIndex());  // no layout of that language
    EXPECT_EQ(m.Layout(-1), nullptr);
    EXPECT_EQ(m.Layout(m.Count()), nullptr);
    const HKL us = platform::user::LayoutByName("us");
    const HKL ru = platform::user::LayoutByName("ru");
    // Finds the key and shift state that type the character on the first layout and returns what
    // they type on the second. Upper-case "Ж" needs Shift, and the same key with Shift gives ":"
    // on us.
    EXPECT_EQ(TLayoutManager::CharInLayout(u'Q', us, ru), u'Й');
    EXPECT_EQ(TLayoutManager::CharInLayout(u'Ж', ru, us), u':');
    EXPECT_EQ(TLayoutManager::CharInLayout(u'€', us, ru), u'€');  // no key on us
}

TEST_F(KeyboardLayoutConversion, TheDialogChoosesOrCancelsAndOneLayoutIsRefused) {
    TCmdDoc d("qwerty\\par");
    const std::string before = d.Dump();
    HKL proposedSource = nullptr;
    ChooseKeyboardLayoutsHook = [&](HKL& source, HKL& target) {
        proposedSource = source;
        (void)target;
        // Returning false cancels the dialog. The source was already filled in as a proposal, but
        // the document must not change.
        return false;
    };
    Convert(d, TLayoutRequest{1, 0, 0});
    EXPECT_NE(proposedSource, nullptr);
    EXPECT_EQ(d.Dump(), before);
    // Here the hook overwrites both handles and accepts, so the layouts it sets decide the
    // conversion and not the indices in the request.
    ChooseKeyboardLayoutsHook = [&](HKL& source, HKL& target) {
        source = platform::user::LayoutByName("us");
        target = platform::user::LayoutByName("ru");
        return true;
    };
    Convert(d, TLayoutRequest{1, 0, 0});
    EXPECT_EQ(d.Text(0), u"йцукен");

    // With "us" alone there is no second layout to convert to, so the command shows its message
    // and leaves the text as it was. TearDown installs the full list again.
    platform::user::UseKeyboardLayouts("us");
    Convert(d, TLayoutRequest{});
    ASSERT_EQ(d.Messages.size(), 1u);
    EXPECT_EQ(d.Messages[0],
              "The \"convert between keyboard layouts\" operation requires at least two keyboard layouts to be "
              "installed.");
    EXPECT_EQ(d.Text(0), u"йцукен");
}

// ---- splitting ----

TEST(SplitParagraphs, EveryLaidOutLineBecomesAParagraph) {
    std::string words;
    // Forty words are meant to fill more than one line; the check on the line count below makes
    // sure that they do.
    for (int32_t i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    TCmdDoc d("Short\\par " + words + "\\par");
    d.Doc.PaginateToEnd();
    TPar& par = *d.Doc.Par(1);
    ASSERT_NE(par.Lines, nullptr);
    // Lines, their count and the expected texts are taken before the command runs, since splitting
    // changes the paragraph they belong to.
    const int32_t lines = par.Lines->Count;
    ASSERT_GE(lines, 2);
    std::vector<std::u16string> expected;
    const std::u16string text = d.Text(1);
    for (int32_t k = 0; k < lines; ++k) {
        const TLine& line = *par.Lines->Get<TLine*>(k);
        // A line ends where the next one begins, and the last line ends with the text.
        const int32_t end = k + 1 < lines ? par.Lines->Get<TLine*>(k + 1)->First : int32_t(text.size());
        expected.push_back(text.substr(size_t(line.First), size_t(end - line.First)));
    }
    d.Run([&] { d.Doc.PerformCmdValue(kCmdSplitParagraphs, 0, 1); });
    // The long paragraph turns into as many paragraphs as it had lines and "Short" stays one: with
    // 3 lines that makes 2 + 3 - 1 = 4.
    ASSERT_EQ(d.Doc.StoryParCounts[kStoryMain], 2 + lines - 1);
    EXPECT_EQ(d.Text(0), u"Short");
    for (int32_t k = 0; k < lines; ++k) {
        // Trailing spaces are removed on both sides, so the comparison does not depend on what
        // happens to the space at a line break.
        std::u16string want = expected[size_t(k)];
        while (!want.empty() && want.back() == u' ') want.pop_back();
        std::u16string got = d.Text(1 + k);
        while (!got.empty() && got.back() == u' ') got.pop_back();
        EXPECT_EQ(got, want) << k;
    }
}

// A typing format left open by a mixed selection (undefined attributes)
// reaches no text: the breaks take the format of the text they split.
TEST(SplitParagraphs, AnOpenTypingFormatLeavesTheTextSound) {
    std::string words;
    for (int32_t i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    TCmdDoc d("{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f1\\b " + words + "\\par");
    d.Doc.PaginateToEnd();
    ASSERT_GE(d.Doc.Par(0)->LineCount(), 2);
    TCharFormat first{};
    // The format of the text before the split is the standard that every resulting paragraph is
    // held to below.
    d.Doc.Par(0)->RawCharFormatAt(1, first);
    // Puts the font and bold of the typing format in the undefined state. If the new paragraph
    // breaks took their format from here, the undefined values would end up in the document.
    for (const int32_t n : {int32_t(kCharFont), int32_t(kCharBold)}) d.Doc.TypingFormat[n] = kUndefined32;
    d.Run([&] { d.Doc.PerformCmdValue(kCmdSplitParagraphs, 0, 0); });
    ASSERT_GE(d.Doc.StoryParCounts[kStoryMain], 2);
    EXPECT_EQ(ModelFaults(d.Doc), "");
    for (int32_t p = 0; p < d.Doc.StoryParCounts[kStoryMain]; ++p) {
        TCharFormat f{};
        d.Doc.Par(p)->RawCharFormatAt(1, f);
        EXPECT_EQ(f[kCharFont], first[kCharFont]) << p;
        EXPECT_EQ(f[kCharBold], first[kCharBold]) << p;
    }
    d.Doc.Undo();
    EXPECT_EQ(d.Doc.StoryParCounts[kStoryMain], 1);
    EXPECT_EQ(ModelFaults(d.Doc), "");
}

TEST(ParagraphCommands, AnEmptyDocumentAndAFrenchHeadingAreHandled) {
    TCmdDoc empty("");
    const std::string before = empty.Dump();
    // A zeroed range is collapsed at the very start of the document, where there is no text to
    // convert.
    const TDocRange nothing{};
    // These calls do not go through Run: one dump comparison and an empty history at the end cover
    // them all.
    empty.Doc.PerformCmdValue(kCmdJoinParagraphs, 0, 0);
    empty.Doc.PerformCmdValue(kCmdSplitParagraphs, 0, 0);
    empty.Doc.PerformCmdArgs(kCmdSortParagraphs, 0, 1, 0);
    empty.Doc.PerformCmdData(kCmdMoveParagraphs, 1);
    empty.Doc.PerformCmdData(kCmdMoveParagraphs, -1);
    empty.Doc.PerformCmdFlags(kCmdChangeCase, 0, 0, kCaseUpper, reinterpret_cast<intptr_t>(&nothing));
    empty.Doc.PerformCmdFlags(kCmdChangeCase, 0, 0, kCaseHeading, 0);
    empty.Doc.PerformCmdData(kCmdFormatPicture, 3);
    EXPECT_EQ(empty.Dump(), before);
    EXPECT_EQ(empty.Doc.Operations.Count, 0);

    // In French an apostrophe separates the elided article from the word.
    TCmdDoc french("{\\lang1036 l'homme d'affaires\\par}{\\lang1033 it's done\\par}");
    // The language of the text decides. As French (1036), the letter after an apostrophe starts a
    // new word and gets a capital; as English (1033), "it's" stays one word and must not become
    // "It'S".
    for (const int32_t p : {0, 1}) {
        const TDocRange range{{p, 0, 0, 0}, {p, french.Doc.Par(p)->Length - 1, 0, 0}};
        french.Doc.PerformCmdFlags(kCmdChangeCase, 0, 0, kCaseHeading, reinterpret_cast<intptr_t>(&range));
    }
    EXPECT_EQ(french.Text(0), u"L'Homme D'Affaires");
    EXPECT_EQ(french.Text(1), u"It's Done");
}

// ---- pictures ----

TEST(ReducePictureQuality, SelectedPicturesGetAtMostTheColoursAsked) {
    std::string png = ReadFileBytes(std::string(VLX_TEST_DATA) + "/pictures/corpus_poi_various.png");
    ASSERT_FALSE(png.empty());
    TCmdDoc d("A {\\pict\\pngblip\\picwgoal1440\\pichgoal1440 " + Hex(png) + "} B\\par");
    ASSERT_EQ(d.Doc.Shapes.Count, 1);
    TShape* shape = d.Doc.Shapes.Item(0);
    // The picture needs more than 4 colours to begin with, otherwise the reduction below would
    // have nothing to do.
    ASSERT_GT(shape->Graphic->ColorCount(), 4);
    // Kept only to compare identities: the command has to put a new graphic into the same shape,
    // and undo has to bring back this very object, not an equal copy.
    TDocGraphic* original = shape->Graphic.get();
    // A quality value of 8 is refused with an exception, even though no picture is selected yet.
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdFormatPicture, 8), EEditRefused);
    // "A ", the picture and " B" take five positions, so the range covers the whole text with the
    // picture at offset 2.
    d.Select(0, 0, 0, 5);
    d.Run([&] { d.Doc.PerformCmdData(kCmdFormatPicture, 1); });
    ASSERT_NE(shape->Graphic.get(), original);
    EXPECT_EQ(shape->Graphic->Kind, kPicturePng);
    // Clears the stored count so that the next line counts the colours of the new graphic instead
    // of relying on a remembered number.
    shape->Graphic->ColorCountCache = 0;
    EXPECT_LE(shape->Graphic->ColorCount(), 4);
    EXPECT_EQ(d.Doc.OperationAt(0)->Name(), u"format picture");
    d.Doc.Undo();
    EXPECT_EQ(shape->Graphic.get(), original);
    // Already few enough colours: nothing to do.
    d.Doc.Redo();
    const int32_t operations = d.Doc.Operations.Count;
    // The picture is back at 4 colours or fewer after the redo, so the same command must not add
    // another history entry.
    d.Doc.PerformCmdData(kCmdFormatPicture, 1);
    EXPECT_EQ(d.Doc.Operations.Count, operations);
}

}  // namespace
}  // namespace vlx
