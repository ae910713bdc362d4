// Edit scripts that once left a document that later commands refused: each
// runs on its document, the model stays sound after it, and undoing every
// command gives back the document as it was read.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "document/document.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "editing/field_operations.h"
#include "formats/default_table.h"
#include "formats/open.h"
#include "foundation/unicode.h"
#include "tests/document/model_check.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tools/edit_script.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(VLX_TEST_DATA) / "undo-and-scale";

std::string CaseFile(const std::string& name) { return ReadFileBytes((kCases / name).string()); }

// A case's script, with the lines that name paragraphs by their numbers
// when it was recorded following what has changed since: a file whose
// table is inserted into a table cell now goes in flat, which leaves one
// paragraph fewer behind it.
std::string CaseScript(const std::string& name) {
    std::string script = CaseFile(name);
    if (name == "edit_undo_field_missing.txt")
        if (const size_t at = script.find("select 97:0 87:1\n"); at != std::string::npos)
            script.replace(at, 16, "select 96:0 87:1");
    return script;
}

// The services vlxtool installs at start-up.
class EditScriptCases : public testing::Test {
protected:
    void SetUp() override {
        InstallListDescriptions();
        InstallDefaultTable();
    }
};

// The document opened as "vlxtool edit" opens it, laid out as in a window.
std::unique_ptr<TDoc> OpenCase(const std::string& name) {
    auto doc = CreateHiddenDoc();
    TDocOpeningOptions options;
    options.Source = kSourceFile;
    options.Format = kFormatDetect;
    options.FileName = Utf8ToUtf16((kCases / name).string());
    EXPECT_TRUE(Open(*doc, options)) << name;
    doc->PaginateToEnd();
    return doc;
}

// The error of the run, empty when it ran through.
std::string RunScript(TDoc& doc, const std::string& script) {
    // Run from the cases' folder, as a user runs them: the files a script
    // inserts lie beside it.
    struct TInFolder {
        fs::path Kept = fs::current_path();
        TInFolder() { fs::current_path(kCases); }
        ~TInFolder() { fs::current_path(Kept); }
    } inFolder;
    try {
        RunEditScript(doc, script);
    } catch (const EEditScript& e) {
        return e.what();
    }
    return "";
}

TEST_F(EditScriptCases, UndoLeavesASoundDocumentAndGivesBackTheOriginal) {
    struct TCase {
        const char* Base;
        const char* Script;
        const char* Error;  // of the run, when its last line asks too much
    };
    const TCase cases[] = {
            {"edit_base.rtf", "edit_undo_damaged_par.txt", ""},
            {"edit_base_headers_footers.rtf", "edit_undo_field_missing.txt", "line 39: there is nothing to undo"},
            {"edit_base_table_merges.rtf", "edit_ubsan_list_indents.txt", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        const std::unique_ptr<TDoc> opened = OpenCase(c.Base);
        TDoc& doc = *opened;
        const std::string original = DumpDocument(doc, kDumpNoTimes);
        EXPECT_EQ(RunScript(doc, CaseScript(c.Script)), c.Error);
        ASSERT_EQ(ModelFaults(doc), "");
        // Every later command still works on it.
        EXPECT_EQ(RunScript(doc, "select 0:0\nperform type-text text=x\nundo"), "");
        while (doc.CanUndo()) doc.Undo();
        ASSERT_EQ(ModelFaults(doc), "");
        EXPECT_EQ(DumpDocument(doc, kDumpNoTimes), original);
    }
}

// A hyperlink over a range across table rows made a PAGE field: the saved
// file reads back, shows its text and updates its fields.
TEST_F(EditScriptCases, AFieldAcrossTableRowsSavesAndUpdates) {
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc, CaseFile("edit_base_nested_table.rtf")), 0);
    EXPECT_EQ(RunScript(doc, CaseScript("edit_field_across_rows_text_fails.txt")), "");
    EXPECT_EQ(ModelFaults(doc), "");
    TDoc reopened(false);
    ASSERT_NE(ReadRtfText(reopened, SavedRtf(doc)), 0);
    EXPECT_EQ(ModelFaults(reopened), "");
    EXPECT_NO_THROW(UpdateAutomaticFields(reopened, nullptr, MainTextRange(reopened)));
    EXPECT_EQ(RunScript(reopened, "perform update-fields"), "");
    EXPECT_EQ(ModelFaults(reopened), "");
}

TEST_F(EditScriptCases, ACaretAfterTheParagraphMarkIsRefusedWithItsLine) {
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc, CaseFile("edit_base.rtf")), 0);
    const std::string before = DumpDocument(doc, kDumpNoTimes);
    EXPECT_EQ(RunScript(doc, CaseScript("edit_offset_past_mark.txt")),
              "line 1: 0:12 lies after the paragraph mark: the caret can stand at most at 0:11");
    EXPECT_EQ(DumpDocument(doc, kDumpNoTimes), before);
    EXPECT_EQ(RunScript(doc, "select 0:11\nperform insert-text text=abc"), "");
}

// A floating picture from x = -2^31 + 1 to 2^31 - 1 is kept within the
// coordinates the program computes with, and saves.
TEST_F(EditScriptCases, AShapeOfHugeWidthIsClampedAndSaves) {
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc, CaseFile("shape_huge_width_save_overflow.rtf")), 0);
    ASSERT_EQ(doc.Shapes.Count, 1);
    const TShape& shape = *doc.Shapes.Item(0);
    EXPECT_GT(shape.Props.Bounds.Width(), 0);
    EXPECT_LT(shape.Props.Bounds.Left, 0);
    doc.PaginateToEnd();
    TDoc reopened(false);
    ASSERT_NE(ReadRtfText(reopened, SavedRtf(doc)), 0);
    ASSERT_EQ(reopened.Shapes.Count, 1);
    EXPECT_EQ(reopened.Shapes.Item(0)->Props.Bounds, shape.Props.Bounds);
}

}  // namespace
}  // namespace vlx
