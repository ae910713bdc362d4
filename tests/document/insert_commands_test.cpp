// The insert commands: page numbering of sections.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/doc_form.h"
#include "document/document.h"
#include "document/insert_commands.h"
#include "document/insert_delete.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/section.h"
#include "document/selection.h"
#include "tests/formats/rtf_read_util.h"

namespace vlx {
namespace {

// Three sections; the second numbers its pages in upper-case roman from 3,
// the others decimal, continued.
const char* const kThreeSections =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
        "\\sectd{\\footer {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}one\\par\\sect"
        "\\sectd\\pgnucrm\\pgnrestart\\pgnstarts3 two\\par\\sect"
        "\\sectd three\\par four\\par}";

// Window is built from Doc, so Doc has to be declared first. The pages are laid out here, before a
// test takes its first dump.
struct TNumberingDoc {
    TDoc Doc;
    TDocForm Window{Doc};
    TNumberingDoc() {
        EXPECT_NE(ReadRtfText(Doc, kThreeSections), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
    }
    // Members are destroyed in reverse order, Window before Doc, so the pointer is cleared while
    // both still exist.
    ~TNumberingDoc() { Doc.Form = nullptr; }
    std::string Dump() { return DumpDocument(Doc, kDumpNoTimes); }
    TSection& Sect(int32_t i) { return *Doc.Sections.Item(i); }
    // The command's argument is the address of the numbering, which must stay valid until the call
    // returns. A temporary passed by a test does, as it lives to the end of the full expression.
    void Perform(const TPageNumbering& numbering) {
        Doc.PerformCmdData(kCmdSetPageNumbering, reinterpret_cast<intptr_t>(&numbering));
    }
};

// The loaded sections have styles 0, 4, 0 and starts -1, 3, -1, where -1 continues the count. The
// caret case changes section 2 alone; the selection case gives sections 0 and 1 style 1 and start
// 7 each and leaves section 2 as loaded.
TEST(SetPageNumbering, TheSelectedSectionsOrTheCaretsTakeTheNumbering) {
    const struct {
        const char* Name;
        int32_t SelectFrom, SelectTo;  // sections; -1: the caret in SelectTo
        TPageNumbering Numbering;
        uint8_t WantStyle[3];
        int32_t WantStart[3];
    } cases[] = {
            {"caret", -1, 2, {3, 1}, {0, 4, 3}, {-1, 3, 1}},
            {"caret continues", -1, 1, {0, -1}, {0, 0, 0}, {-1, -1, -1}},
            {"selection", 0, 1, {1, 7}, {1, 1, 0}, {7, 7, -1}},
            {"all", 0, 2, {2, 0}, {2, 2, 2}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TNumberingDoc d;
        d.Doc.Selection->Clear();
        const int32_t last = d.Sect(c.SelectTo).FirstPar;
        d.Doc.Caret = TDocPos{last, 1, 0, 0};
        // The range begins at offset 1 and ends at offset 2 of a paragraph, so a section selected
        // only in part still takes the numbering.
        if (c.SelectFrom >= 0) d.Doc.Selection->SetRange(d.Sect(c.SelectFrom).FirstPar, 1, last, 2);
        const std::string before = d.Dump();
        const int32_t ops = d.Doc.Operations.Count;
        d.Perform(c.Numbering);
        // One operation covers however many sections change, so the single Undo below brings them
        // all back.
        ASSERT_EQ(d.Doc.Operations.Count, ops + 1);
        EXPECT_EQ(d.Doc.Operations.Last()->Kind, kUndoPageNumbers);
        for (int32_t s = 0; s < 3; ++s) {
            EXPECT_EQ(d.Sect(s).PageNumberFormat, c.WantStyle[s]) << s;
            EXPECT_EQ(d.Sect(s).PageNumberStart, c.WantStart[s]) << s;
        }
        d.Doc.PaginateToEnd();
        const std::string after = d.Dump();
        d.Doc.Undo(false);
        EXPECT_EQ(d.Dump(), before);
        d.Doc.Redo();
        d.Doc.PaginateToEnd();
        EXPECT_EQ(d.Dump(), after);
        TDoc reopened(false);
        ASSERT_NE(ReadRtfText(reopened, SavedRtf(d.Doc)), 0);
        reopened.PaginateToEnd();
        EXPECT_EQ(DumpDocument(reopened, kDumpRtfRoundTrip), DumpDocument(d.Doc, kDumpRtfRoundTrip));
    }
}

TEST(SetPageNumbering, BadOrUnchangedNumberingRecordsNothing) {
    TNumberingDoc d;
    d.Doc.Selection->Clear();
    d.Doc.Caret = TDocPos{d.Sect(1).FirstPar, 0, 0, 0};
    const std::string before = d.Dump();
    const int32_t ops = d.Doc.Operations.Count;
    // Style 5 and start -2 lie just past accepted values: 4 is this section's own style and -1
    // means continued.
    EXPECT_THROW(d.Perform(TPageNumbering{5, 1}), EEditRefused);
    EXPECT_THROW(d.Perform(TPageNumbering{0, -2}), EEditRefused);
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdSetPageNumbering, 0), EEditRefused);
    d.Perform(TPageNumbering{4, 3});  // what the section has
    EXPECT_EQ(d.Doc.Operations.Count, ops);
    EXPECT_EQ(d.Dump(), before);
}

}  // namespace
}  // namespace vlx
