// The section commands through the command system: break kinds, merging
// neighbours (nothing at the first or last section) and "Delete section".

#include "ui/shell/section_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/message_boxes.h"
#include "foundation/value_scope.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/commands.h"
#include "ui/shell/table_commands.h"

namespace vlx {
namespace {

// Runs the section commands by number on small RTF documents and compares column counts, break
// kinds and text with what is expected. The sections have different column counts, so the counts
// tell which format survived a merge or deletion. A command finds its section through the caret or
// through the panel's current section, and the tests set one or the other before running it. Dumps
// taken before the command and after undoing it must be equal, which proves that undo restores the
// document.
constexpr int32_t kDump = kDumpNoTimes;

// Three sections: one column, two columns, three columns.
constexpr char kSectionsRtf[] =
        "{\\rtf1\\ansi \\sectd\\sbkpage\\cols1 one\\sect"
        "\\sectd\\sbknone\\cols2 two\\sect"
        "\\sectd\\sbkeven\\cols3 three\\par}";

// The paragraphs' texts, each closed by "\r".
std::u16string MainText(TDoc& doc) {
    std::u16string text;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TDocRange r = ParRange(doc, i);
        // The range includes the mark that ends the paragraph. Dropping it and adding "\r" makes a
        // section break and a plain paragraph end look alike, so the text can be compared across a
        // merge.
        r.End.Offset -= 1;
        text += TextBetween(doc, r, 0) + u"\r";
    }
    return text;
}

// The member order matters: Window is built from Doc, and Hook writes to Messages, so both are
// declared after what they use and are destroyed before it.
struct SectionCommandsTest : ::testing::Test {
    TDoc Doc;
    TDocFormBase Window{Doc};
    std::vector<std::string> Messages;
    // Records the text and answers OK at once, so a message box cannot stop the test and the tests
    // can check that none came up.
    TValueScope<std::function<int32_t(std::string_view, uint8_t, uint16_t)>> Hook{
            MessageBoxHook, [this](std::string_view text, uint8_t, uint16_t) {
                Messages.emplace_back(text);
                return kResultOK;
            }};

    // Prepares a document for ExecuteCommand, which is given no document: the commands are
    // installed, the window attached and the document made the active one.
    void Open(std::string_view rtf) {
        InstallPictureTableCommands();
        ASSERT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        ActivateDocument(&Doc);
    }
    void TearDown() override {
        // The panel's section and the active document are kept outside the fixture, so they must
        // let go of Doc before it is destroyed.
        SetSectionsPanelCurrent(nullptr, -1);
        ActivateDocument(nullptr);
        // Window is destroyed before Doc, which would otherwise still point to it.
        Doc.Form = nullptr;
    }
    void Caret(int32_t par) {
        Doc.ClearSelection(0);
        Doc.PlaceCaret(TDocPos{par, 0, 0, 0}, 0);
    }
    std::vector<int32_t> Columns() {
        std::vector<int32_t> columns;
        for (int32_t i = 0; i < Doc.Sections.Count; ++i) columns.push_back(Doc.Sections.Item(i)->Format.ColumnCount);
        return columns;
    }
    std::string Dump() { return DumpDocument(Doc, kDump); }
};

TEST_F(SectionCommandsTest, BreakKindCommandsChangeTheCaretSectionsBreak) {
    Open(kSectionsRtf);
    ASSERT_EQ(Doc.Sections.Count, 3);
    const std::string start = Dump();
    // The break byte is the distance from the first id: 15650 gives 0 and 15653 gives 3.
    for (int32_t id = 15650; id <= 15653; ++id) {
        Caret(1);  // "two", ending the second section
        ExecuteCommand(id);
        EXPECT_EQ(Doc.Par(1)->SectionBreak()->Format.BreakByte(), id - 15650) << id;
        // No panel section was set here, so the answer 1 comes from the caret in the second
        // section.
        EXPECT_EQ(SectionsPanelCurrent(Doc), 1);
    }
    while (Doc.CanUndo()) Doc.Undo();
    EXPECT_EQ(Dump(), start);
}

TEST_F(SectionCommandsTest, MergesJoinNeighboursInTheFormatOfOneInOneStep) {
    Open(kSectionsRtf);
    const std::string start = Dump();
    const std::u16string text = MainText(Doc);
    struct TCase {
        int32_t Id;
        int32_t Caret;  // the caret's paragraph, or -1 for the panel's section
        int32_t Panel;  // the section highlighted in the panel
        std::vector<int32_t> Columns;
        std::vector<int32_t> LastPars;  // of each section left
    };
    const TCase cases[] = {
            {15641, 0, -1, {2, 3}, {1, 2}},  // the caret's section takes the next one's format
            {15642, 0, -1, {1, 3}, {1, 2}},  // the next section takes the caret's
            {15641, 1, -1, {1, 3}, {0, 2}},
            {15662, -1, 1, {1, 3}, {1, 2}},  // the highlighted and the previous one, in the previous one's format
            {15663, -1, 1, {1, 3}, {0, 2}},  // the highlighted and the next one, in the next one's format
    };
    // For example, 15641 with the caret in paragraph 1 joins the second and third sections in the
    // third's format. Columns 1, 2, 3 become 1, 3, and the sections left end at paragraphs 0 and
    // 2.
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Id << " at " << c.Caret << "/" << c.Panel);
        // With -1 the caret stays where it was and the panel's section decides.
        if (c.Caret >= 0) Caret(c.Caret);
        SetSectionsPanelCurrent(&Doc, c.Panel);
        ExecuteCommand(c.Id);
        EXPECT_EQ(Columns(), c.Columns);
        std::vector<int32_t> lastPars;
        // The index is rebuilt before LastPar is read, as the merge has changed which paragraph
        // ends which section.
        Doc.RebuildSectionIndex();
        for (int32_t i = 0; i < Doc.Sections.Count; ++i) lastPars.push_back(Doc.Sections.Item(i)->LastPar);
        EXPECT_EQ(lastPars, c.LastPars);
        // The text keeps its paragraphs; only the break went.
        EXPECT_EQ(MainText(Doc), text);
        // Compares pointers: the break at the end of the first section must be the very object
        // listed first in Sections.
        EXPECT_EQ(Doc.Par(c.LastPars[0])->SectionBreak(), Doc.Sections.Item(0));
        // A single undo has to bring back break and format together, and it gives the next case
        // its three sections again.
        Doc.Undo();
        EXPECT_EQ(Dump(), start);
    }
    // The merged document saves and reads back as two sections.
    Caret(0);
    ExecuteCommand(15641);
    TDoc again;
    ASSERT_NE(ReadRtfText(again, SavedRtf(Doc)), 0);
    EXPECT_EQ(again.Sections.Count, 2);
    EXPECT_EQ(MainText(again), text);
}

TEST_F(SectionCommandsTest, MergesAtTheFirstOrLastSectionDoNothingWhateverAvailabilitySays) {
    Open(kSectionsRtf);
    const std::string start = Dump();
    // Past availability, straight to the handler.
    SetSectionsPanelCurrent(&Doc, 0);
    // The handler returns true although nothing changes: the result says that it took the command,
    // not that it did anything.
    EXPECT_TRUE(RunSectionCommand(CommandManager(), Doc, 15662));
    SetSectionsPanelCurrent(&Doc, 2);
    EXPECT_TRUE(RunSectionCommand(CommandManager(), Doc, 15663));
    Caret(2);  // the last paragraph ends no section
    EXPECT_TRUE(RunSectionCommand(CommandManager(), Doc, 15641));
    EXPECT_TRUE(RunSectionCommand(CommandManager(), Doc, 15642));
    EXPECT_EQ(Dump(), start);
    EXPECT_TRUE(Messages.empty());
    // Availability gives the reasons.
    SetSectionsPanelCurrent(&Doc, 0);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(15662));
    SetSectionsPanelCurrent(&Doc, 2);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(15663));
    // The last section still has a previous neighbour, so that merge stays enabled while the one
    // with the next is not.
    EXPECT_TRUE(CommandManager().IsCommandEnabled(15662));
}

TEST_F(SectionCommandsTest, DeleteSectionOnTheOnlySectionDeletesItsTextAndKeepsItsFormat) {
    Open("{\\rtf1\\ansi \\sectd\\sbkodd\\cols2 alpha\\par beta\\par}");
    ASSERT_EQ(Doc.Sections.Count, 1);
    const std::string start = Dump();
    const uint8_t kind = Doc.Sections.Item(0)->Format.BreakByte();
    SetSectionsPanelCurrent(&Doc, 0);
    EXPECT_TRUE(RunSectionCommand(CommandManager(), Doc, 15664));
    ASSERT_EQ(Doc.Sections.Count, 1);
    EXPECT_EQ(Columns(), std::vector<int32_t>{2});
    EXPECT_EQ(Doc.Sections.Item(0)->Format.BreakByte(), kind);
    // A document keeps at least one paragraph, so deleting all the text leaves a single empty one.
    EXPECT_EQ(MainText(Doc), u"\r");
    Doc.Undo();
    EXPECT_EQ(Dump(), start);
}

TEST_F(SectionCommandsTest, DeleteSectionTakesItsTextAndTheBreakBetweenItAndTheRest) {
    struct TCase {
        int32_t Section;
        std::vector<int32_t> Columns;
        std::u16string Text;
    };
    // Deleting the middle section leaves columns 1 and 3. Deleting the last one also removes the
    // break before it, and "two" then ends the document but keeps its two columns.
    for (const TCase& c : {TCase{1, {1, 3}, u"one\rthree\rmore\r"}, TCase{2, {1, 2}, u"one\rtwo\r"}}) {
        // Every case reads its own document. It is never activated, as the handler is given the
        // document directly.
        TDoc doc;
        TDocFormBase window{doc};
        ASSERT_NE(ReadRtfText(doc,
                              "{\\rtf1\\ansi \\sectd\\cols1 one\\sect\\sectd\\cols2 two\\sect"
                              "\\sectd\\cols3 three\\par more\\par}"),
                  0);
        doc.Form = &window;
        const std::string start = DumpDocument(doc, kDump);
        SetSectionsPanelCurrent(&doc, c.Section);
        EXPECT_TRUE(RunSectionCommand(CommandManager(), doc, 15664));
        std::vector<int32_t> columns;
        for (int32_t i = 0; i < doc.Sections.Count; ++i) columns.push_back(doc.Sections.Item(i)->Format.ColumnCount);
        EXPECT_EQ(columns, c.Columns) << c.Section;
        EXPECT_EQ(MainText(doc), c.Text) << c.Section;
        doc.Undo();
        EXPECT_EQ(DumpDocument(doc, kDump), start) << c.Section;
        doc.Form = nullptr;
    }
}

}  // namespace
}  // namespace vlx
