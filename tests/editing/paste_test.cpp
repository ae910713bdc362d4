#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/text_ranges.h"
#include "editing/clipboard_manager.h"
#include "editing/paste.h"
#include "formats/transfer.h"
#include "foundation/handles.h"
#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/user_api.h"
#include "tests/document/model_check.h"
#include "tests/document/table_test_support.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// Shapes held by undo steps are out of the text. A style sheet change gives
// back the formats of the text on undo, not escapes without effect.
constexpr int32_t kDump = kDumpNoTimes | kDumpNoRemovedShapes | kDumpEscapeChanges;

std::string Corpus(const std::string& name) { return ReadFileBytes(std::string(VLX_CORPUS) + "/rtf/" + name); }

std::unique_ptr<TDoc> DocFromRtf(std::string_view rtf) {
    auto doc = CreateHiddenDoc();
    EXPECT_NE(LoadDocumentData(*doc, u"", reinterpret_cast<const uint8_t*>(rtf.data()), int32_t(rtf.size()), 0), 0);
    return doc;
}

// A document read from RTF with a window, so that its commands are
// recorded.
struct TTarget {
    std::unique_ptr<TDoc> Doc;
    std::unique_ptr<TDocFormBase> Window;
    explicit TTarget(std::string_view rtf) : Doc(DocFromRtf(rtf)), Window(std::make_unique<TDocFormBase>(*Doc)) {
        Doc->Form = Window.get();
    }
    ~TTarget() { Doc->Form = nullptr; }
    TDoc* operator->() const { return Doc.get(); }
    TDoc& operator*() const { return *Doc; }
};

std::u16string StoryText(TDoc& doc, int32_t story) { return RangeTextMulti(doc, StoryRange(doc, story), 0); }
std::u16string MainText(TDoc& doc) { return StoryText(doc, kStoryMain); }

void PasteRtf(TDoc& doc, std::string_view rtf, int32_t command = kPastePlain, uint8_t options = 0) {
    TMemory block;
    block.AssignData(rtf.data(), int32_t(rtf.size()));
    TPasteData data;
    data.Source = kPasteRtfBlock;
    data.Data = &block;
    data.Command = command;
    data.Options = options;
    doc.PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
}

// Undo gives back the dump of before, redo the dump of after.
void ExpectUndoRedo(TDoc& doc, const std::string& before) {
    const std::string after = DumpDocument(doc, kDump);
    doc.Undo();
    EXPECT_EQ(DumpDocument(doc, kDump), before);
    doc.Redo();
    EXPECT_EQ(DumpDocument(doc, kDump), after);
}

class PasteTest : public ::testing::Test {};

// A corpus document pasted into a document with text keeps its text, its
// paragraph bytes (formats, fields and objects), its notes, headers,
// footers, lists and shapes; undo gives the target back exactly.
TEST_F(PasteTest, CorpusDocumentInsertedKeepsItsContent) {
    for (const char* name :
         {"jsword__doc_apachepoi_footnote.doc.rtf", "rtfpipe__rtf2xml_headers_footers.rtf",
          "rtfpipe__rtf2xml_bullet_list.rtf", "jsword__doc_apachepoi_PngPicture.doc.rtf", "pandoc__table_simple.rtf",
          "tika__testRTFHyperlinkAndStyles.rtf", "rtfpipe__phprtflite_document_sections.rtf"}) {
        SCOPED_TRACE(name);
        const std::string rtf = Corpus(name);
        ASSERT_FALSE(rtf.empty());
        auto source = DocFromRtf(rtf);
        TTarget target("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Before.\\par After.\\par}");
        target->Caret = TDocPos{1, 0, 0, 0};
        const std::string before = DumpDocument(*target, kDump);
        const int32_t targetPars = target->StoryParCounts[kStoryMain];
        PasteRtf(*target, rtf);

        // The main text: the source's paragraphs stand from paragraph 1 on,
        // each position with the same text and character format (the
        // character style mapped by name).
        const int32_t n = source->StoryParCounts[kStoryMain];
        EXPECT_EQ(target->StoryParCounts[kStoryMain], targetPars + ParBreaksRead(*source));
        for (int32_t p = 0; p + 1 < n; ++p) {
            const TPar& a = *source->Par(p);
            const TPar& b = *target->Par(1 + p);
            ASSERT_EQ(TextBetween(*source, ParRange(*source, p), 0), TextBetween(*target, ParRange(*target, 1 + p), 0));
            for (int32_t i = 0; i + 1 < a.Length; ++i) {
                TCharFormat fa;
                TCharFormat fb;
                source->MergedCharFormat(TDocRange{{p, i, 0, 0}, {p, i + 1, 0, 0}}, fa);
                target->MergedCharFormat(TDocRange{{1 + p, i, 0, 0}, {1 + p, i + 1, 0, 0}}, fb);
                fa[kCharStyle] = fb[kCharStyle] = 0;
                ASSERT_EQ(std::memcmp(&fa, &fb, sizeof fa), 0) << "paragraph " << p << " position " << i;
            }
            EXPECT_EQ(source->Styles.Style(a.Format.Style)->Name, target->Styles.Style(b.Format.Style)->Name);
            EXPECT_EQ(a.Format.List != 0, b.Format.List != 0);
            EXPECT_EQ(a.Format.InTable, b.Format.InTable);
            EXPECT_EQ(a.Format.Alignment, b.Format.Alignment);
        }
        // Notes arrive with their stories.
        for (const int32_t story : {kStoryFootnotes, kStoryEndnotes})
            if (source->StoryParCounts[story] > 0) {
                EXPECT_NE(StoryText(*target, story).find(StoryText(*source, story).substr(0, 20)), std::u16string::npos)
                        << "story " << story;
            }
        // Header and footer texts arrive with the sections that use them
        // (those whose breaks the content holds); the source's last section
        // stays behind, and so do its texts, which no section would use.
        std::vector<const TField*> sourceHeaderTexts;
        for (int32_t s = 0; s + 1 < source->Sections.Count; ++s)
            for (const TField* f : source->Sections.Item(s)->HeaderFooter)
                if (f && std::find(sourceHeaderTexts.begin(), sourceHeaderTexts.end(), f) == sourceHeaderTexts.end())
                    sourceHeaderTexts.push_back(f);
        int32_t arrived = 0;
        for (int32_t i = 0; i < target->Fields.Count; ++i) {
            const TField* f = target->Fields.Item(i);
            if (f->Class != kFieldHeaderFooter) continue;
            ++arrived;
            bool used = false;
            for (int32_t s = 0; s < target->Sections.Count; ++s)
                for (const TField* h : target->Sections.Item(s)->HeaderFooter) used = used || h == f;
            EXPECT_TRUE(used) << "a header or footer text that no section uses";
        }
        EXPECT_GE(arrived, int32_t(sourceHeaderTexts.size()));
        int32_t targetShapes = 0;
        for (int32_t i = 0; i < target->Shapes.Count; ++i)
            targetShapes += (target->Shapes.Item(i)->Flags & kShapeRemoved) ? 0 : 1;
        EXPECT_EQ(targetShapes, source->Shapes.Count);
        EXPECT_GE(target->AutoLists.Count, source->AutoLists.Count > 0 ? 1 : 0);
        ExpectUndoRedo(*target, before);
    }
}

// A same-named target style wins; a style the target lacks is added.
TEST_F(PasteTest, SameNamedTargetStyleWinsMissingStylesAreAdded) {
    const std::string rtf =
            "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s5\\qc\\b Quote;}{\\s6\\qr Own Style;}}"
            "{\\pard\\s5\\qc\\b Quoted\\par}{\\pard\\s6\\qr Own\\par}}";
    TTarget target("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\li720 Quote;}}Text\\par}");
    const int32_t quote = target->Styles.IndexOfName(u"Quote");
    ASSERT_GE(quote, 0);
    const TParFormat quoteFormat = target->Styles.Style(quote)->ParFormat;
    EXPECT_LT(target->Styles.IndexOfName(u"Own Style"), 0);
    const std::string before = DumpDocument(*target, kDump);
    PasteRtf(*target, rtf);
    EXPECT_EQ(std::memcmp(&target->Styles.Style(quote)->ParFormat, &quoteFormat, sizeof quoteFormat), 0);
    const int32_t own = target->Styles.IndexOfName(u"Own Style");
    ASSERT_GE(own, 0);
    EXPECT_EQ(target->Styles.Style(own)->ParFormat.Alignment, 2);
    EXPECT_EQ(target->Par(0)->Format.Style, quote);
    EXPECT_EQ(target->Par(1)->Format.Style, own);
    ExpectUndoRedo(*target, before);
}

// A document pasted into itself, from its own saved RTF, doubles its text.
TEST_F(PasteTest, DocumentInsertedIntoItself) {
    TTarget doc(Corpus("jsword__doc_apachepoi_footnote.doc.rtf"));
    const std::u16string text = MainText(*doc);
    const std::u16string notes = StoryText(*doc, kStoryFootnotes);
    TMemory saved;
    ASSERT_EQ(SaveRangeData(*doc, MainTextRange(*doc), 0, 1, saved), 0);
    doc->Caret = TDocPos{doc->StoryLastPar(kStoryMain), 0, 0, 0};
    const std::string before = DumpDocument(*doc, kDump);
    PasteRtf(*doc, std::string_view(reinterpret_cast<const char*>(saved.Data), size_t(saved.Size)));
    const std::u16string now = MainText(*doc);
    EXPECT_GE(now.size(), 2 * text.size() - 2);
    EXPECT_GT(StoryText(*doc, kStoryFootnotes).size(), notes.size());
    ExpectUndoRedo(*doc, before);
}

// Many styles and lists in the pasted content are handled.
TEST_F(PasteTest, ThousandsOfStylesAndListsAreHandled) {
    std::string rtf = "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}";
    for (int32_t i = 1; i <= 5000; ++i) rtf += "{\\s" + std::to_string(i) + " Style " + std::to_string(i) + ";}";
    rtf += "}{\\*\\listtable";
    for (int32_t i = 1; i <= 1000; ++i)
        rtf += "{\\list\\listid" + std::to_string(i) +
               "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}}";
    rtf += "}{\\*\\listoverridetable";
    for (int32_t i = 1; i <= 1000; ++i)
        rtf += "{\\listoverride\\listid" + std::to_string(i) + "\\ls" + std::to_string(i) + "}";
    rtf += "}";
    for (int32_t i = 1; i <= 1000; ++i)
        rtf += "{\\pard\\s" + std::to_string(i) + "\\ls" + std::to_string(i) + " Item " + std::to_string(i) + "\\par}";
    rtf += "}";
    TTarget target("{\\rtf1\\ansi Text\\par}");
    const int32_t styles = target->Styles.Count;
    const std::string before = DumpDocument(*target, kDump);
    PasteRtf(*target, rtf);
    EXPECT_EQ(target->StoryParCounts[kStoryMain], 1001);
    EXPECT_GE(target->Styles.Count, styles + 1000);
    EXPECT_GE(target->AutoLists.Count, 1);
    ExpectUndoRedo(*target, before);
}

// Damaged or foreign blocks leave the target unchanged.
TEST_F(PasteTest, DamagedBlocksLeaveTheTargetUnchanged) {
    for (const std::string& bad : {std::string("not rtf at all"), std::string("{\\rtf"), std::string("{\\rtf1{{{{{{"),
                                   std::string("{\\rtf1 \\par\\par\\par}") + std::string(3, '\0')}) {
        TTarget target("{\\rtf1\\ansi Text\\par}");
        const std::string before = DumpDocument(*target, kDump);
        try {
            PasteRtf(*target, bad);
        } catch (const EEditRefused&) {}
        const std::u16string text = MainText(*target);
        EXPECT_NE(text.find(u"Text"), std::u16string::npos) << bad << " " << Utf16ToUtf8(text);
        if (target->UndoIndex < 0) {
            EXPECT_EQ(DumpDocument(*target, kDump), before);
        }
    }
}

// A paste that locked text refuses, inserting or replacing, changes
// nothing and leaves none of the table rows, sections and fields it read
// behind once the target goes.
TEST_F(PasteTest, ARefusedPasteLeavesNothingOfItsContentBehind) {
    const std::string content =
            "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard "
            "{\\*\\bkmkstart m}One{\\*\\bkmkend m}\\sect Two\\par}";
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        // The first round leaves what lives on anyway (fonts, styles of the
        // program); the second must leave nothing more.
        for (int32_t round = 0; round < 2; ++round) {
            const uint32_t live = LiveHandleCount();
            {
                TTarget target("{\\rtf1\\ansi Locked words.\\par Free.\\par}");
                TDocRange words;
                MakeDocRange(0, 0, 0, 12, words);
                target->Selection->SetCount(0);
                target->Selection->Add(words);
                target->PerformCmdData(kCmdLockSelection, 0);
                target->Selection->SetCount(0);
                if (replace) {
                    MakeDocRange(0, 2, 0, 5, words);
                    target->Selection->Add(words);
                }
                target->Caret = TDocPos{0, 3, 0, 0};
                const std::string before = DumpDocument(*target, kDump);
                EXPECT_THROW(PasteRtf(*target, content), EEditRefused);
                EXPECT_EQ(DumpDocument(*target, kDump), before);
            }
            if (round == 1) EXPECT_EQ(LiveHandleCount(), live);
        }
    }
}

// The paste modes on a table of cases: selection and command in, text out.
TEST_F(PasteTest, PasteModes) {
    const std::string bold = "{\\rtf1\\ansi{\\b New}}";
    struct TCase {
        const char* Name;
        std::vector<TDocRange> Ranges;
        int32_t Command;
        const char16_t* Expected;
    };
    const std::vector<TCase> cases = {
            {"at the caret", {}, kPastePlain, u"one New two three\r\n"},
            {"over one range", {{{0, 4, 0, 0}, {0, 7, 0, 0}}}, kPastePlain, u"one New three\r\n"},
            {"over three ranges",
             {{{0, 0, 0, 0}, {0, 3, 0, 0}}, {{0, 4, 0, 0}, {0, 7, 0, 0}}, {{0, 8, 0, 0}, {0, 13, 0, 0}}},
             kPastePlain,
             u"New New New\r\n"},
            {"as environment", {}, kPasteAsEnvironment, u"one Newtwo three\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTarget doc("{\\rtf1\\ansi one two three\\par}");
        doc->Caret = TDocPos{0, 4, 0, 0};
        doc->Selection->Clear();
        if (!c.Ranges.empty()) {
            *doc->Selection->GetRange(0) = c.Ranges[0];
            for (size_t k = 1; k < c.Ranges.size(); ++k) doc->Selection->Add(c.Ranges[k]);
            doc->Caret = c.Ranges.back().End;
        }
        const std::string before = DumpDocument(*doc, kDump);
        PasteRtf(*doc, bold, c.Command);
        EXPECT_EQ(TextBetween(*doc, ParRange(*doc, 0), 0), c.Expected);
        // Plain paste keeps the bold; paste as environment takes the format
        // at the caret.
        const TDocRange word{{0, 4, 0, 0}, {0, 7, 0, 0}};
        TCharFormat merged;
        doc->MergedCharFormat(word, merged);
        if (std::u16string(c.Expected).substr(4, 3) == u"New") {
            EXPECT_EQ(merged[kCharBold] != 0, c.Command == kPastePlain);
        }
        ExpectUndoRedo(*doc, before);
    }
}

// Pasting with the caret in a table: a whole table goes in as new rows
// above the caret's row; other content stays in the caret's cell.
TEST_F(PasteTest, PasteIntoTables) {
    const std::string table =
            "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl a\\cell "
            "b\\cell\\row\\trowd\\cellx2000\\cellx4000\\intbl "
            "c\\cell d\\cell\\row\\pard after\\par}";
    struct TCase {
        const char* Name;
        std::string Content;
        int32_t Rows;                   // table rows after
        const char16_t* FirstCellText;  // what the caret's paragraph starts with after
        int32_t CellPars;               // pasted paragraphs that stand in the cell
    };
    const std::vector<TCase> cases = {
            {"a table as new rows",
             "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl X\\cell Y\\cell\\row\\pard\\par}", 3, u"X\r\n", 0},
            {"text into the cell", "{\\rtf1\\ansi New}", 2, u"New", 0},
            {"paragraphs into the cell", "{\\rtf1\\ansi One\\par Two\\par}", 2, u"One", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTarget doc(table);
        // The caret at the start of the second row's first cell ("c").
        int32_t cellPar = -1;
        for (int32_t p = 0; p < doc->Pars.Count && cellPar < 0; ++p)
            if (TextBetween(*doc, ParRange(*doc, p), 0) == u"c\r\n") cellPar = p;
        ASSERT_GE(cellPar, 0);
        doc->Caret = TDocPos{cellPar, 0, 0, 0};
        doc->Selection->Clear();
        const std::string before = DumpDocument(*doc, kDump);
        PasteRtf(*doc, c.Content);
        // One table still.
        doc->ClearTableCaches();
        EXPECT_EQ(int32_t(TableRowStarts(*doc, 0).size()), c.Rows) << DumpDocument(*doc, 0);
        EXPECT_EQ(TableFaults(*doc), "");
        EXPECT_EQ(TextBetween(*doc, ParRange(*doc, 0), 0), u"a\r\n");
        EXPECT_EQ(TextBetween(*doc, ParRange(*doc, cellPar), 0).substr(0, 3), c.FirstCellText);
        for (int32_t p = 0; p < doc->StoryParCounts[kStoryMain]; ++p)
            if (TextBetween(*doc, ParRange(*doc, p), 0).find(u"after") != std::u16string::npos) {
                EXPECT_FALSE(IsTablePar(*doc, p));
            }
        int32_t inCell = 0;
        for (int32_t p = 0; p < doc->StoryParCounts[kStoryMain]; ++p) {
            const std::u16string t = TextBetween(*doc, ParRange(*doc, p), 0);
            if (t.find(u"One") != std::u16string::npos || t.find(u"Two") != std::u16string::npos) {
                EXPECT_TRUE(IsTablePar(*doc, p));
                ++inCell;
            }
        }
        EXPECT_EQ(inCell, c.CellPars);
        ExpectUndoRedo(*doc, before);
    }
}

// A table copied in the program, alone or with text around it, pasted at
// the start of any cell: a cell holds no table, so the table goes in as new
// rows or flat, as paragraphs of the cell. The model stays sound and one
// undo gives the document back.
TEST_F(PasteTest, ACopiedTableAtTheStartOfACell) {
    const std::string table =
            "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl a\\cell "
            "b\\cell\\row\\trowd\\cellx2000\\cellx4000\\intbl "
            "c\\cell d\\cell\\row\\pard after\\par}";
    TTarget source(
            "{\\rtf1\\ansi before\\par\\trowd\\cellx1000\\cellx2500\\intbl X\\cell Y\\cell\\row"
            "\\trowd\\cellx1000\\cellx2500\\intbl Z\\cell W\\cell\\row\\pard tail\\par}");
    int32_t tail = 0;
    while (tail < source->Pars.Count && TextBetween(*source, ParRange(*source, tail), 0) != u"tail\r\n") ++tail;
    ASSERT_LT(tail, source->Pars.Count);
    struct TCopy {
        const char* Name;
        TDocRange Range;
    };
    const TCopy copies[] = {
            {"the table", {{1, 0, 0, 0}, {tail, 0, 0, 0}}},
            {"the table and the text after it", {{1, 0, 0, 0}, {tail, 4, 0, 0}}},
            {"text and the table", {{0, 0, 0, 0}, {tail, 0, 0, 0}}},
            {"text, the table and text", {{0, 2, 0, 0}, {tail, 2, 0, 0}}},
    };
    for (const TCopy& copy : copies) {
        TMemory block;
        ASSERT_EQ(SaveRangeData(*source, copy.Range, 0, 0x01, block), 0);
        const std::string rtf(reinterpret_cast<const char*>(block.Data), size_t(block.Size));
        for (const char16_t* cell : {u"a", u"b", u"c", u"d"})
            for (const uint8_t options : {uint8_t(0), kPasteAtCaret}) {
                SCOPED_TRACE(std::string(copy.Name) + ", before " + Utf16ToUtf8(cell) + (options ? ", dropped" : ""));
                TTarget doc(table);
                int32_t par = 0;
                while (TextBetween(*doc, ParRange(*doc, par), 0) != std::u16string(cell) + u"\r\n") ++par;
                doc->Caret = TDocPos{par, 0, 0, 0};
                doc->Selection->Clear();
                const std::string before = DumpDocument(*doc, kDump);
                PasteRtf(*doc, rtf, kPastePlain, options);
                EXPECT_EQ(ModelFaults(*doc), "");
                EXPECT_EQ(TableFaults(*doc), "");
                // The text of the cell and of the document after the table
                // are still there, out of any table.
                const std::u16string text = MainText(*doc);
                EXPECT_NE(text.find(std::u16string(cell)), std::u16string::npos);
                EXPECT_NE(text.find(u"X"), std::u16string::npos);
                const int32_t last = doc->StoryParCounts[kStoryMain] - 1;
                EXPECT_EQ(TextBetween(*doc, ParRange(*doc, last), 0), u"after\r\n");
                EXPECT_FALSE(IsTablePar(*doc, last));
                ExpectUndoRedo(*doc, before);
            }
    }
}

// The texts of the main text's table, a row per string, cells joined by
// '|'; and the right edges of each row's cells.
std::vector<std::u16string> RowTexts(TDoc& doc) {
    std::vector<std::u16string> rows;
    doc.ClearTableCaches();
    for (const int32_t start : TableRowStarts(doc, 0)) {
        std::u16string row;
        for (int32_t p = start; p < RowEndPar(doc, start); p = CellLastPar(doc, p) + 1) {
            const int32_t last = CellLastPar(doc, p);
            if (p > start) row += u"|";
            row += TextBetween(doc, TDocRange{{p, 0, 0, 0}, {last, doc.Par(last)->Length - 1, 0, 0}}, 0);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<int32_t> RowEdges(TDoc& doc, int32_t row) {
    std::vector<int32_t> edges;
    const TTableRow* record = TableRowOf(doc, TableRowStarts(doc, 0).at(size_t(row)));
    for (int32_t c = 0; record && c < CellCountOf(*record); ++c) edges.push_back(record->Cells[c].RightEdge);
    return edges;
}

// Cells pasted over the cells from the caret's on, or as new columns
// before the caret's cell; rows the table lacks are appended.
TEST_F(PasteTest, PasteCellsAndColumns) {
    const std::string table =
            "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl a\\cell "
            "b\\cell\\row\\trowd\\cellx2000\\cellx4000\\intbl "
            "c\\cell d\\cell\\row\\pard after\\par}";
    const std::string oneRow =
            "{\\rtf1\\ansi\\trowd\\clcbpat2\\cellx1000\\cellx2500\\intbl X\\cell {\\b Y}\\cell\\row\\pard\\par}";
    const std::string twoRows =
            "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2500\\intbl X\\cell Y\\cell\\row\\trowd\\cellx1000\\cellx2500"
            "\\intbl Z\\cell W\\cell\\row\\pard\\par}";
    struct TCase {
        const char* Name;
        std::string Content;
        int32_t Command;
        const char16_t* CaretCell;  // the text of the caret's cell
        std::vector<std::u16string> Rows;
        int32_t EdgesRow;  // the row whose right edges are checked
        std::vector<int32_t> Edges;
    };
    const std::vector<TCase> cases = {
            {"cells over a row", oneRow, kPasteCells, u"c", {u"a|b", u"X|Y"}, 1, {2000, 4000}},
            {"cells past the row's end", oneRow, kPasteCells, u"d", {u"a|b", u"c|X|Y"}, 1, {2000, 4000, 5500}},
            {"cells with rows appended", twoRows, kPasteCells, u"c", {u"a|b", u"X|Y", u"Z|W"}, 2, {2000, 4000}},
            {"columns before the caret's cell",
             oneRow,
             kPasteNewColumns,
             u"b",
             {u"a|X|Y|b", u"c|d"},
             0,
             {2000, 3000, 4500, 6500}},
            {"columns at the row's start with rows appended",
             twoRows,
             kPasteNewColumns,
             u"c",
             {u"a|b", u"X|Y|c|d", u"Z|W||"},
             1,
             {1000, 2500, 4500, 6500}},
            {"a block of cells copied from a table, into the first row",
             "{\\rtf1\\ansi\\tblseltype1" + oneRow.substr(11),
             kPastePlain,
             u"b",
             {u"a|X|Y|b", u"c|d"},
             0,
             {2000, 3000, 4500, 6500}},
            {"a block of cells copied from a table, below the first row",
             "{\\rtf1\\ansi\\tblseltype1" + oneRow.substr(11),
             kPastePlain,
             u"c",
             {u"a|b", u"X|Y"},
             1,
             {2000, 4000}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTarget doc(table);
        int32_t caretPar = -1;
        for (int32_t p = 0; p < doc->Pars.Count && caretPar < 0; ++p)
            if (TextBetween(*doc, ParRange(*doc, p), 0) == std::u16string(c.CaretCell) + u"\r\n") caretPar = p;
        ASSERT_GE(caretPar, 0);
        doc->Caret = TDocPos{caretPar, 0, 0, 0};
        doc->Selection->Clear();
        const std::string before = DumpDocument(*doc, kDump);
        PasteRtf(*doc, c.Content, c.Command);
        EXPECT_EQ(RowTexts(*doc), c.Rows);
        EXPECT_EQ(RowEdges(*doc, c.EdgesRow), c.Edges);
        EXPECT_EQ(TableFaults(*doc), "");
        EXPECT_EQ(TextBetween(*doc, ParRange(*doc, doc->StoryParCounts[kStoryMain] - 1), 0), u"after\r\n");
        // The pasted cells keep their text formats and take the content
        // cells' properties.
        for (int32_t p = 0; p < doc->Pars.Count; ++p)
            if (TextBetween(*doc, ParRange(*doc, p), 0) == u"Y\r\n" && c.Content == oneRow) {
                TCharFormat merged;
                doc->MergedCharFormat(TDocRange{{p, 0, 0, 0}, {p, 1, 0, 0}}, merged);
                EXPECT_NE(merged[kCharBold], 0);
            }
        ExpectUndoRedo(*doc, before);
    }
}

// Text pasted over whole cells of several cells: a paragraph, or a
// tab-separated value, per cell, repeated when the cells outnumber them.
TEST_F(PasteTest, PasteTextIntoSelectedCells) {
    const std::string table =
            "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl a\\cell b\\cell c\\cell\\row\\pard "
            "after\\par}";
    struct TCase {
        const char* Name;
        std::string Content;
        int32_t LastCell;  // the selection covers cells 0..LastCell
        bool Clipboard;    // Content is plain text on the clipboard
        std::vector<std::u16string> Rows;
    };
    const std::vector<TCase> cases = {
            {"three tab-separated values into three cells",
             "{\\rtf1\\ansi one\\tab {\\b two}\\tab three\\par}",
             2,
             false,
             {u"one|two|three"}},
            {"two paragraphs repeated over three cells",
             "{\\rtf1\\ansi one\\par two\\par}",
             2,
             false,
             {u"one|two|one"}},
            {"clipboard text into three cells", "one\ttwo\tthree\r\n", 2, true, {u"one|two|three"}},
            {"paragraphs with and without tabs are not split",
             "{\\rtf1\\ansi x\\tab y\\par z\\par}",
             1,
             false,
             {u"x\ty|z|c"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTarget doc(table);
        const int32_t last = c.LastCell;
        doc->Selection->Clear();
        *doc->Selection->GetRange(0) = TDocRange{{0, 0, 0, 0}, {last, doc->Par(last)->Length, 0, 0}};
        doc->Caret = TDocPos{last, doc->Par(last)->Length, 0, 0};
        const std::string before = DumpDocument(*doc, kDump);
        if (c.Clipboard) {
            const std::u16string text(c.Content.begin(), c.Content.end());
            ASSERT_TRUE(OpenClipboard(nullptr));
            EmptyClipboard();
            HGLOBAL t = GlobalAlloc(GHND, (text.size() + 1) * 2);
            std::memcpy(GlobalLock(t), text.c_str(), (text.size() + 1) * 2);
            GlobalUnlock(t);
            SetClipboardData(CF_UNICODETEXT, t);
            CloseClipboard();
            TPasteData data;
            doc->PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
        } else {
            PasteRtf(*doc, c.Content);
        }
        EXPECT_EQ(RowTexts(*doc), c.Rows);
        EXPECT_EQ(TableFaults(*doc), "");
        EXPECT_EQ(doc->StoryParCounts[kStoryMain], 5);
        for (int32_t p = 0; p < 3; ++p) EXPECT_TRUE(IsTablePar(*doc, p));
        if (!c.Clipboard && c.Rows.front() == u"one|two|three") {
            TCharFormat merged;
            doc->MergedCharFormat(TDocRange{{1, 0, 0, 0}, {1, 3, 0, 0}}, merged);
            EXPECT_NE(merged[kCharBold], 0);
        }
        ExpectUndoRedo(*doc, before);
    }
}

// A whole table pasted over selected cells fills them in the content's
// cell order, again from the first when the cells outnumber it; rows copied
// as rows replace one range of whole rows.
TEST_F(PasteTest, PasteTableIntoSelectedCells) {
    const std::string table =
            "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl a\\cell "
            "b\\cell\\row\\trowd\\cellx2000\\cellx4000\\intbl "
            "c\\cell d\\cell\\row\\pard after\\par}";
    const std::string content =
            "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\\trowd\\clcbpat2\\cellx1000\\cellx2500\\intbl "
            "X\\cell Y\\cell\\row\\pard\\par}";
    struct TCase {
        const char* Name;
        std::string Content;
        TDocRange Range;
        std::vector<std::u16string> Rows;
    };
    const std::vector<TCase> cases = {
            {"two cells of a row", "{\\rtf1\\ansi" + content, {{0, 0, 0, 0}, {1, 2, 0, 0}}, {u"X|Y", u"c|d"}},
            {"four cells take the content twice",
             "{\\rtf1\\ansi" + content,
             {{0, 0, 0, 0}, {4, 2, 0, 0}},
             {u"X|Y", u"X|Y"}},
            {"one cell takes the first", "{\\rtf1\\ansi" + content, {{4, 0, 0, 0}, {4, 2, 0, 0}}, {u"a|b", u"c|X"}},
            {"rows copied as rows over a whole row",
             "{\\rtf1\\ansi\\tblseltype2" + content,
             {{0, 0, 0, 0}, {3, 0, 0, 0}},
             {u"X|Y", u"c|d"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTarget doc(table);
        doc->Selection->Clear();
        *doc->Selection->GetRange(0) = c.Range;
        doc->Caret = c.Range.End;
        const std::string before = DumpDocument(*doc, kDump);
        PasteRtf(*doc, c.Content);
        EXPECT_EQ(RowTexts(*doc), c.Rows) << DumpDocument(*doc, 0);
        EXPECT_EQ(TableFaults(*doc), "");
        // The cells that took X take its shading.
        for (const int32_t start : TableRowStarts(*doc, 0)) {
            const TTableRow* row = TableRowOf(*doc, start);
            ASSERT_NE(row, nullptr);
            for (int32_t p = start, cell = 0; p < RowEndPar(*doc, start); p = CellLastPar(*doc, p) + 1, ++cell) {
                const bool x = TextBetween(*doc, ParRange(*doc, p), 0) == u"X\r\n";
                EXPECT_EQ(row->Cells[cell].Shading != kAutoColor, x) << cell;
            }
        }
        ExpectUndoRedo(*doc, before);
    }
}

// Several ranges, in cells or not: each gets the content, the cells keep
// their end marks.
TEST_F(PasteTest, PasteOverRangesAcrossCells) {
    const std::string table =
            "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl aa\\cell bb\\cell cc\\cell\\row\\pard "
            "after\\par}";
    struct TCase {
        const char* Name;
        std::vector<TDocRange> Ranges;
        std::vector<std::u16string> Rows;
        const char16_t* After;
    };
    const std::vector<TCase> cases = {
            {"ranges in two cells",
             {{{0, 0, 0, 0}, {0, 1, 0, 0}}, {{2, 1, 0, 0}, {2, 2, 0, 0}}},
             {u"Newa|bb|cNew"},
             u"after\r\n"},
            {"a range in a cell and one after the table",
             {{{1, 0, 0, 0}, {1, 1, 0, 0}}, {{4, 0, 0, 0}, {4, 5, 0, 0}}},
             {u"aa|Newb|cc"},
             u"New\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTarget doc(table);
        doc->Selection->Clear();
        *doc->Selection->GetRange(0) = c.Ranges[0];
        for (size_t k = 1; k < c.Ranges.size(); ++k) doc->Selection->Add(c.Ranges[k]);
        doc->Caret = c.Ranges.back().End;
        const std::string before = DumpDocument(*doc, kDump);
        PasteRtf(*doc, "{\\rtf1\\ansi New}");
        EXPECT_EQ(RowTexts(*doc), c.Rows);
        EXPECT_EQ(TableFaults(*doc), "");
        EXPECT_EQ(TextBetween(*doc, ParRange(*doc, doc->StoryParCounts[kStoryMain] - 1), 0), c.After);
        ExpectUndoRedo(*doc, before);
    }
}

// New columns or cells that would give a row more than 63 cells change
// nothing.
TEST_F(PasteTest, TooManyColumnsChangeNothing) {
    std::string wide = "{\\rtf1\\ansi\\trowd";
    for (int32_t i = 1; i <= 62; ++i) wide += "\\cellx" + std::to_string(100 * i);
    wide += "\\intbl";
    for (int32_t i = 1; i <= 62; ++i) wide += " x\\cell";
    wide += "\\row\\pard\\par}";
    const std::string row =
            "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl a\\cell b\\cell c\\cell\\row\\pard\\par}";
    // Cells pasted on the row's end would go past the last cell a row
    // holds.
    const std::pair<int32_t, int32_t> cases[] = {{kPasteNewColumns, 0}, {kPasteCells, 0}, {kPasteCells, 62}};
    for (const auto& [command, caretPar] : cases) {
        TTarget doc(wide);
        ASSERT_TRUE(IsTablePar(*doc, 0)) << DumpDocument(*doc, 0);
        ASSERT_TRUE(IsRowEndPar(*doc, 62));
        doc->Caret = TDocPos{caretPar, 0, 0, 0};
        doc->Selection->Clear();
        const std::string before = DumpDocument(*doc, kDump);
        PasteRtf(*doc, row, command);
        EXPECT_EQ(DumpDocument(*doc, kDump), before);
        EXPECT_LT(doc->UndoIndex, 0);
    }
}

// The clipboard: its rich text wins over its text; text alone is typed.
TEST_F(PasteTest, ClipboardRichTextAndText) {
    for (const bool withRtf : {true, false}) {
        SCOPED_TRACE(withRtf);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        const std::u16string text = u"plain words";
        HGLOBAL t = GlobalAlloc(GHND, (text.size() + 1) * 2);
        std::memcpy(GlobalLock(t), text.c_str(), (text.size() + 1) * 2);
        GlobalUnlock(t);
        SetClipboardData(CF_UNICODETEXT, t);
        if (withRtf) {
            const std::string rtf = "{\\rtf1\\ansi {\\i rich words}}";
            HGLOBAL r = GlobalAlloc(GHND, rtf.size() + 1);
            std::memcpy(GlobalLock(r), rtf.c_str(), rtf.size() + 1);
            GlobalUnlock(r);
            SetClipboardData(RegisterClipboardFormatA("Rich Text Format"), r);
        }
        CloseClipboard();
        TTarget doc("{\\rtf1\\ansi X\\par}");
        doc->Caret = TDocPos{0, 0, 0, 0};
        TPasteData data;
        doc->PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
        EXPECT_EQ(TextBetween(*doc, ParRange(*doc, 0), 0), withRtf ? u"rich words X\r\n" : u"plain wordsX\r\n");
    }
}

// A column block copied in the program goes in below itself at the
// caret's place, the lines the target lacks made as new paragraphs; one
// undo takes it back. The same text without the block flag is a plain
// paste.
TEST_F(PasteTest, AColumnBlockGoesInLineBelowLine) {
    auto source = DocFromRtf("{\\rtf1\\ansi abcd\\par efgh\\par ijkl\\par}");
    TPooledFragment block(AcquireFragment());
    for (int32_t p = 0; p < 3; ++p) {
        TDocRange r;
        MakeParRange(p, 1, 3, r);
        block->Add(r);
    }
    block->ColumnBlock = 1;
    source->Selection->Assign(*block);
    TClipboardManager& clipboard = *ClipboardManager();
    ASSERT_TRUE(clipboard.Open(0));
    ASSERT_TRUE(clipboard.CopySelection(*source));
    clipboard.Close();
    ASSERT_TRUE(clipboard.Open(0));
    EXPECT_EQ(clipboard.NativeFlags() & kNativeBlock, kNativeBlock);
    clipboard.Close();

    TTarget doc("{\\rtf1\\ansi 0123456\\par ABCDEFG\\par}");
    doc->Caret = TDocPos{0, 2, 0, 0};
    const std::string before = DumpDocument(*doc, kDump);
    TPasteData data;
    doc->PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
    ASSERT_GE(doc->StoryParCounts[kStoryMain], 3);
    EXPECT_EQ(TextBetween(*doc, ParRange(*doc, 0), 0), u"01bc23456\r\n");
    EXPECT_EQ(TextBetween(*doc, ParRange(*doc, 1), 0), u"ABfgCDEFG\r\n");
    EXPECT_EQ(TextBetween(*doc, ParRange(*doc, 2), 0).substr(0, 2), u"jk");
    ExpectUndoRedo(*doc, before);
}

// The fragment copy of tables of contents: the text with its character
// formats at the start of another paragraph; and moves.
TEST_F(PasteTest, CopyAndMoveFragments) {
    TTarget doc("{\\rtf1\\ansi {\\b Heading} text\\par Entry\\par}");
    const std::string before = DumpDocument(*doc, kDump);
    TFragmentRequest copy;
    copy.Start = {0, 0, 0, 0};
    copy.End = {0, 7, 0, 0};
    copy.Drop = {1, 0, 0, 0};
    copy.Flags = 0x400;
    doc->PerformCmdData(kCmdCopyOrMoveFragment, reinterpret_cast<intptr_t>(&copy));
    EXPECT_EQ(TextBetween(*doc, ParRange(*doc, 1), 0), u"Heading Entry\r\n");
    TCharFormat merged;
    doc->MergedCharFormat(TDocRange{{1, 0, 0, 0}, {1, 7, 0, 0}}, merged);
    EXPECT_NE(merged[kCharBold], 0);
    doc->MergedCharFormat(TDocRange{{1, 7, 0, 0}, {1, 13, 0, 0}}, merged);
    EXPECT_EQ(merged[kCharBold], 0);
    ExpectUndoRedo(*doc, before);

    // Moving after itself, and inside itself (nothing).
    TTarget moved("{\\rtf1\\ansi alpha beta gamma\\par}");
    TFragmentRequest move;
    move.Start = {0, 0, 0, 0};
    move.End = {0, 6, 0, 0};
    move.Drop = {0, 3, 0, 0};
    move.Flags = 0x2000;
    const std::string unchanged = DumpDocument(*moved, kDump);
    moved->PerformCmdData(kCmdCopyOrMoveFragment, reinterpret_cast<intptr_t>(&move));
    EXPECT_EQ(DumpDocument(*moved, kDump), unchanged);
    move.Drop = {0, 16, 0, 0};
    moved->PerformCmdData(kCmdCopyOrMoveFragment, reinterpret_cast<intptr_t>(&move));
    EXPECT_EQ(TextBetween(*moved, ParRange(*moved, 0), 0), u"beta gamma alpha\r\n");
    move.Start = {0, 11, 0, 0};
    move.End = {0, 16, 0, 0};
    move.Drop = {0, 0, 0, 0};
    move.Flags = 0x2000 | 0x40;
    moved->PerformCmdData(kCmdCopyOrMoveFragment, reinterpret_cast<intptr_t>(&move));
    EXPECT_EQ(TextBetween(*moved, ParRange(*moved, 0), 0), u"alpha beta gamma\r\n");
}

// A document never holds two bookmarks of one name: copied text brings its
// bookmark under a new name; a move takes along under its name a bookmark
// lying wholly in the moved text, also when it is exactly that text.
// Dropped in front of the source, so that the content goes in while the
// original still stands.
TEST_F(PasteTest, CopiedAndMovedBookmarksKeepNamesUnique) {
    auto bookmarks = [](TDoc& doc) {
        std::vector<std::u16string> names;
        for (int32_t i = 0; i < doc.Fields.Count; ++i)
            if (doc.Fields.Item(i)->Class == kFieldBookmark) names.push_back(doc.Fields.Item(i)->Text);
        std::sort(names.begin(), names.end());
        return names;
    };
    struct TCase {
        const char* Name;
        int32_t From, To;  // offsets in the second paragraph
        int32_t Flags;
        std::vector<std::u16string> Names;  // none: only unique with "Mark" among them
    };
    const TCase cases[] = {
            {"copy", 3, 8, 0, {u"Mark", u"Mark_vlx1"}},
            {"move of the whole bookmark", 3, 8, 0x2000, {u"Mark"}},
            {"copy of exactly its text", 4, 7, 0, {u"Mark", u"Mark_vlx1"}},
            {"move of exactly its text", 4, 7, 0x2000, {u"Mark"}},
            {"move cutting through it", 0, 5, 0x2000, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTarget doc("{\\rtf1\\ansi first\\par one {\\*\\bkmkstart Mark}two{\\*\\bkmkend Mark} three\\par}");
        const std::string before = DumpDocument(*doc, kDump);
        TFragmentRequest request;
        request.Start = {1, c.From, 0, 0};
        request.End = {1, c.To, 0, 0};
        request.Drop = {0, 0, 0, 0};
        request.Flags = c.Flags;
        doc->PerformCmdData(kCmdCopyOrMoveFragment, reinterpret_cast<intptr_t>(&request));
        const std::vector<std::u16string> names = bookmarks(*doc);
        if (!c.Names.empty()) {
            EXPECT_EQ(names, c.Names);
            // Every bookmark, moved or copied, still holds its text.
            for (int32_t i = 0; i < doc->Fields.Count; ++i)
                if (const TField& f = *doc->Fields.Item(i); f.Class == kFieldBookmark)
                    EXPECT_EQ(TextBetween(*doc, doc->FieldRange(f), 0), u"two") << Utf16ToUtf8(f.Text);
        } else {
            EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
            EXPECT_NE(std::find(names.begin(), names.end(), u"Mark"), names.end());
        }
        ExpectUndoRedo(*doc, before);
    }
}

// Symbols and files are pastes.
TEST_F(PasteTest, SymbolsAndFiles) {
    TTarget doc("{\\rtf1\\ansi ab\\par}");
    doc->Caret = TDocPos{0, 1, 0, 0};
    const std::string before = DumpDocument(*doc, kDump);
    const TCharFormat typing = doc->TypingFormat;
    const std::u16string font = u"Symbol";
    doc->PerformCmdArgs(kCmdInsertSymbol, 0x3A9, reinterpret_cast<intptr_t>(&font), 0);
    EXPECT_EQ(TextBetween(*doc, ParRange(*doc, 0), 0), u"a\u03A9b\r\n");
    EXPECT_EQ(std::memcmp(&doc->TypingFormat, &typing, sizeof typing), 0);
    // A symbol font's character stands in a SYMBOL field naming it.
    std::vector<const TField*> symbols;
    for (int32_t i = 0; i < doc->Fields.Count; ++i)
        if (doc->Fields.Item(i)->Type == kFieldTypeSymbol) symbols.push_back(doc->Fields.Item(i));
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0]->Text, u"SYMBOL 937 \\f \"Symbol\" \\u");
    const TDocRange inField = doc->FieldRange(*symbols[0]);
    EXPECT_EQ(TextBetween(*doc, inField, 0), u"\u03A9");
    ExpectUndoRedo(*doc, before);
    // A tab becomes the special character.
    doc->PerformCmdArgs(kCmdInsertSymbol, 9, 0, 0);
    EXPECT_EQ(TextBetween(*doc, ParRange(*doc, 0), 0).substr(0, 3), u"a\u03A9\t");
    EXPECT_THROW(doc->PerformCmdArgs(kCmdInsertSymbol, 0, 0, 0), EEditRefused);

    TTarget target("{\\rtf1\\ansi Start\\par}");
    const std::string start = DumpDocument(*target, kDump);
    TPasteData file;
    file.Source = kPasteFromFile;
    file.Name = Utf8ToUtf16(std::string(VLX_CORPUS) + "/rtf/jsword__doc_apachepoi_footnote.doc.rtf");
    target->PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&file));
    EXPECT_GT(target->StoryParCounts[kStoryFootnotes], 0);
    EXPECT_NE(MainText(*target).find(u"Test text"), std::u16string::npos);
    ExpectUndoRedo(*target, start);
    // A file that is not there inserts nothing.
    file.Name = u"/nonexistent/file.rtf";
    const std::string now = DumpDocument(*target, kDump);
    target->PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&file));
    EXPECT_EQ(DumpDocument(*target, kDump), now);
}

TEST_F(PasteTest, AWholeDocumentInsertedIntoAnEmptyOneBringsItsPageSetup) {
    const fs::path file = fs::temp_directory_path() / ("vlx-page-setup-" + std::to_string(getpid()) + ".rtf");
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\paperw15840\\paperh12240\\margl720\\margr900"
                                             "\\cols2 Wide text\\par}";
    TPasteData insert;
    insert.Source = kPasteFromFile;
    insert.Name = Utf8ToUtf16(file.string());
    struct TCase {
        const char* What;
        const char* Target;
        bool SelectAll;
        bool Takes;
    } cases[] = {
            {"an empty document", "{\\rtf1\\ansi \\par}", false, true},
            {"a document whose whole text is selected", "{\\rtf1\\ansi Old text\\par}", true, true},
            {"a document with text", "{\\rtf1\\ansi Old text\\par}", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TTarget target(c.Target);
        if (c.SelectAll) target->SelectRange(0, 0, kSelectNoRefresh, target->ParLength(0) - 1, 0);
        const std::string before = DumpDocument(*target, kDump);
        target->PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&insert));
        ASSERT_NE(MainText(*target).find(u"Wide text"), std::u16string::npos);
        const TSection& first = *target->SectionOfPar(0);
        EXPECT_EQ(first.PageParams[kPageWidth] == 15840, c.Takes);
        EXPECT_EQ(first.PageParams[kMarginRight] == 900, c.Takes);
        EXPECT_EQ(first.Format.ColumnCount == 2, c.Takes);
        ExpectUndoRedo(*target, before);
    }
    // A fragment that does not hold its section's end brings none.
    TTarget empty("{\\rtf1\\ansi \\par}");
    PasteRtf(*empty, "{\\rtf1\\ansi\\paperw15840 Part\\par}");
    EXPECT_EQ(empty->SectionOfPar(0)->PageParams[kPageWidth], 12240);
    TTarget whole("{\\rtf1\\ansi \\par}");
    PasteRtf(*whole, "{\\rtf1\\ansi\\paperw15840 All\\par\\sectfullsaved}");
    EXPECT_EQ(whole->SectionOfPar(0)->PageParams[kPageWidth], 15840);
    fs::remove(file);
}

}  // namespace
}  // namespace vlx
