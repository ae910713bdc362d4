// Every RTF, Word, DOCX, OpenDocument and Write document of the corpus that
// opens, saved as a Word file to memory and read back by our reader, gives
// the same document by the model dump (with the normalisations of the RTF round trip, and the
// differences listed below, each with its reason); a second
// save of the read-back document gives the same dump again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/model_dump.h"
#include "formats/read_state.h"
#include "formats/save.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "tests/formats/dump_difference.h"
#include "tests/formats/office/doc/doc_writer_util.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// The documents that come back with a known difference, and why.
struct TKnownDifference {
    const char* Document;
    const char* Reason;
};
constexpr const char* kFinalMark = "a Word file's main text ends with a paragraph mark";
constexpr const char* kSymbolBullets = "the reader takes a symbol font's bullet character by its low byte";
constexpr const char* kHeadings = "heading styles take Word's fixed style numbers 1 to 9 and move ahead in the list";
constexpr const char* kInlineShapes = "inline pictures keep their picture and size, not their line and fill";
constexpr const char* kGridSpans = "a Word 97 row has no column grid: a cell spanning grid columns is one wider cell";
constexpr const char* kNoteNumbers = "the note number of a note's text is a character, not a field";
constexpr const char* kUnsetAspectLock =
        "a picture whose aspect lock is unset is written as unlocked, which is what unset means";
constexpr const char* kRules =
        "a horizontal rule's picture header holds its height, which reads back as its size, and a rule reads back "
        "with its aspect locked";
constexpr const char* kFloatingSize =
        "a floating picture is written at its shown size (natural size and scale become that size at 100 %) and "
        "without its layout-in-cell flag";
constexpr TKnownDifference kKnownDifferences[] = {
        {"pandoc__accent.rtf", kFinalMark},
        {"rtfparserkit__test10001Encoding.rtf", kFinalMark},
        {"rtfparserkit__test950Encoding.rtf", kFinalMark},
        {"striprtf__mac_textedit_hyperlink.rtf", kFinalMark},
        {"rtfpipe__phprtflite_document_sections.rtf", kFinalMark},
        {"jsword__doc_apachepoi_Lists.doc.rtf", kSymbolBullets},
        {"rtfpipe__Issue46.rtf", kSymbolBullets},
        {"rtfpipe__RtfTestDocument.rtf", kSymbolBullets},
        {"rtfpipe__rtf2xml_bullet_list.rtf", kSymbolBullets},
        {"rtfpipe__rtf2xml_nested_lists_indents_word.rtf", kSymbolBullets},
        {"rtfparserkit__testGitHubIssue6.rtf", kHeadings},
        {"tika__testRTFJapanese.rtf", kHeadings},
        {"rtfpipe__Issue39.rtf", kInlineShapes},
        {"tika__testRTFRegularImages.rtf", kInlineShapes},
        {"rtfpipe__Issue37.rtf", "a shape without type is written as a picture frame"},
        {"jsword__doc_apachepoi_PngPicture.doc.rtf", "a floating picture's natural size is kept in whole pixels"},
        {"poi__equation.doc", "a metafile is written as its PNG rendering"},
        {"rtfpipe__Issue23.rtf", "bookmarks ending and starting at one position are read back ends first"},
        {"jsword__doc_apachepoi_test-fields.doc.rtf", kNoteNumbers},
        {"tika__testRTFVarious.rtf", kNoteNumbers},
        {"odfdo__note.odt", kNoteNumbers},
        {"pandoc__endnote.odt", kNoteNumbers},
        {"pandoc__footnote.odt", kNoteNumbers},
        {"tika__testODFwithOOo3.odt", kNoteNumbers},
        {"docxrs__from_doc.docx", kGridSpans},
        {"docxrs__table_merged_libre_office.docx", kGridSpans},
        {"pandoc__table_header_rowspan.docx", kGridSpans},
        {"pandoc__table_variable_width.docx", kGridSpans},
        {"pydocx__tbl-cell-access.docx", kGridSpans},
        {"poi__form_footnotes.docx", "a Word 97 row has no column grid; symbol bullets by their low byte"},
        {"poi__drawing.docx",
         "a Word 97 row has no column grid; unset aspect locks, horizontal rules and floating pictures as below"},
        {"pandoc__golden_tables.docx", kHeadings},
        {"pydocx__default.docx",
         "heading styles take Word's fixed numbers; the main text ends with a paragraph mark; symbol bullets by "
         "their low byte"},
        {"poi__checkboxes.docx", kSymbolBullets},
        {"poi__VariousPictures.docx", kUnsetAspectLock},
        {"tika__testInstrLink.docx", kRules},
        {"docxrs__image_inline_and_anchor.docx", kFloatingSize},
        {"docx4j__arabic_align.docx", kSymbolBullets},
        {"pandoc__lists.docx", kSymbolBullets},
        {"poi__60316.docx", kSymbolBullets},
        {"formatcorpus__testWindowsWrite.wri", kFinalMark},
        {"poi__MSWriteOld.wri", kFinalMark},
        {"tika__testMSWriteFile.wri", kFinalMark},
};

// How many documents come back with the same dump: every one but those
// listed above.
constexpr int32_t kSameDumpsAtLeast = 134;

const char* KnownDifference(const std::string& name) {
    for (const TKnownDifference& k : kKnownDifferences)
        if (name == k.Document) return k.Reason;
    return nullptr;
}

TEST(DocWriterCorpus, DocumentsComeBackFromWordFiles) {
    const fs::path corpus = fs::path(VLX_CORPUS);
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    const TFixedSaveClock clock;
    const TSaveMarks marks = SaveMarks;
    SaveMarks.RunsHidden = true;
    int32_t written = 0, same = 0;
    std::string report;
    for (const char* kind : {"rtf", "doc", "docx", "odt", "wri"}) {
        std::vector<fs::path> paths;
        for (const auto& entry : fs::directory_iterator(corpus / kind))
            if (entry.is_regular_file()) paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        for (const fs::path& path : paths) {
            const std::string name = path.filename().string();
            SCOPED_TRACE(name);
            TDoc first(false);
            first.OpenOptions.SuppressOpenError = 1;
            first.OpenOptions.NoFormatQuestion = 1;
            TDocOpeningOptions options;
            options.Source = kSourceFile;
            options.FileName = Utf8ToUtf16(path.string());
            // Files the folder holds that open as plain text are left out.
            if (!first.Open(options) || first.Format == kFormatTxt) continue;
            std::string bytes;
            ASSERT_EQ(SaveAsWord(first, bytes), kSaveDone) << first.FailureReason;
            ++written;
            for (const std::string& fault : CheckWordFile(bytes)) ADD_FAILURE() << name << ": " << fault;
            TDoc second(false);
            ASSERT_TRUE(ReadWord(second, bytes)) << second.FailureReason;
            EXPECT_EQ(MainText(second), MainText(first)) << name;
            // The file names the author as the last to save when the
            // document names nobody.
            if (first.Props.LastSavedBy.empty()) second.Props.LastSavedBy.clear();
            const std::string a = DumpWithoutFieldNumbers(DumpDocument(first, kDumpRtfRoundTrip));
            const std::string b = DumpWithoutFieldNumbers(DumpDocument(second, kDumpRtfRoundTrip));
            if (a == b) {
                ++same;
            } else if (const char* reason = KnownDifference(name)) {
                report += name + " (" + reason + "): " + FirstDumpDifference(a, b) + "\n";
            } else {
                ADD_FAILURE() << name << ": the document read back differs: " << FirstDumpDifference(a, b);
            }
            // A second round gives the same document again.
            std::string again;
            ASSERT_EQ(SaveAsWord(second, again), kSaveDone) << second.FailureReason;
            TDoc third(false);
            ASSERT_TRUE(ReadWord(third, again));
            third.Props.LastSavedBy = second.Props.LastSavedBy;
            const std::string c = DumpWithoutFieldNumbers(DumpDocument(third, kDumpRtfRoundTrip));
            EXPECT_EQ(FirstDumpDifference(b, c), "") << name << ": the second round differs";
        }
    }
    SaveMarks = marks;
    std::printf("%d written, %d the same; known differences:\n%s", written, same, report.c_str());
    EXPECT_GT(written, 80);
    EXPECT_GE(same, kSameDumpsAtLeast);
}

}  // namespace
}  // namespace vlx
