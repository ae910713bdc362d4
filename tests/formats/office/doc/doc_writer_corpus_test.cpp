// Every RTF, Word, DOCX, OpenDocument and Write document of the corpus that
// opens, saved as a Word file to memory and read back by our reader, gives
// the same document by the model dump (with the normalisations of the RTF round trip, and the
// differences listed below, each with its reason); a second
// save of the read-back document gives the same dump again. The same
// documents converted by `vlxtool convert`, as a user converts them, give
// files whose text is the source's and that an independent reader finds
// well-formed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/shape.h"
#include "document/model_dump.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "formats/save.h"
#include "formats/text/text_encodings.h"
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

// The files of a corpus folder, in name order.
std::vector<fs::path> SortedFiles(const fs::path& folder) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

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
        for (const fs::path& path : SortedFiles(corpus / kind)) {
            const std::string name = path.filename().string();
            SCOPED_TRACE(name);
            TDoc first(false);
            first.OpenOptions.SuppressOpenError = 1;
            first.OpenOptions.NoFormatQuestion = 1;
            TDocOpeningOptions options;
            options.Source = kSourceFile;
            options.FileName = Utf8ToUtf16(path.string());
            // Files the folder holds that open as plain text are left out.
            if (!Open(first, options) || first.Format == kFormatTxt) continue;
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

// ---- vlxtool convert ----

// Runs a command; its standard output, and its exit status (-1 when it did
// not exit).
std::string RunCommand(const std::string& command, int& status) {
    std::string out;
    status = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// What the independent reader lists of a compound file: "S <stream> ..."
// and "P <set> <id> <value>" lines, by their first words.
std::map<std::string, std::string> IndependentListing(const std::string& file, bool& missing) {
    int status = 0;
    const std::string listing = RunCommand(
            "/usr/bin/python3 " + std::string(VLX_TEST_DATA) + "/ole/olefile_dump.py '" + file + "' 2>&1", status);
    missing = status == 2;
    EXPECT_TRUE(status == 0 || missing) << file << ": " << listing.substr(0, 300);
    std::map<std::string, std::string> lines;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        const size_t key = line.rfind("S ", 0) == 0 ? line.find(' ', 2) : line.find(' ', line.find(' ', 2) + 1);
        if (key != std::string::npos) lines[line.substr(0, key)] = line.substr(key + 1);
    }
    return lines;
}

// The documents whose main text ends in a line break without a paragraph
// mark: the text gains an empty last line, because a Word file's main text
// ends with a paragraph mark.
const std::string kTextGainsAFinalMark[] = {"rtfpipe__phprtflite_document_sections.rtf", "pydocx__default.docx"};

// The main text as the text writer saves it (UTF-8, LF line ends).
std::string PlainText(TDoc& doc) {
    TMemory saved;
    TDocSavingOptions options;
    options.ToMemory = 1;
    options.Dest = &saved;
    options.Format = kFormatTxt;
    options.Encoding = kEncodingUtf8;
    options.LineEnds = uint8_t(kLineEndLf);
    options.Range = MainTextRange(doc);
    EXPECT_EQ(Save(doc, options), kSaveDone);
    return std::string(reinterpret_cast<const char*>(saved.Data), size_t(saved.Size));
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DocConvertCorpus, VlxToolConvertsEveryDocumentToAWellFormedWordFile) {
    const fs::path corpus = fs::path(VLX_CORPUS);
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    const fs::path dir = fs::path(::testing::TempDir()) / ("vlx_convert_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The documents that open, each with its own output name.
    std::vector<std::pair<fs::path, fs::path>> jobs;
    std::vector<std::unique_ptr<TDoc>> sources;
    for (const char* kind : {"rtf", "doc", "docx", "odt", "wri"}) {
        for (const fs::path& path : SortedFiles(corpus / kind)) {
            auto source = std::make_unique<TDoc>(false);
            source->OpenOptions.SuppressOpenError = 1;
            source->OpenOptions.NoFormatQuestion = 1;
            TDocOpeningOptions options;
            options.Source = kSourceFile;
            options.FileName = Utf8ToUtf16(path.string());
            const bool opens = Open(*source, options) && source->Format != kFormatTxt;
            source->CloseFileHandle();
            if (!opens) continue;
            jobs.emplace_back(path, dir / std::to_string(jobs.size()));
            sources.push_back(std::move(source));
        }
    }
    // The counts the file is to hold, taken before the text is saved.
    std::vector<std::array<int32_t, 3>> counts;
    std::vector<std::string> texts;
    for (const auto& source : sources) {
        counts.push_back({source->FileInfo.Pages, source->FileInfo.Words, source->StoryParCounts[kStoryMain]});
        texts.push_back(PlainText(*source));
    }
    // As a user runs it, four at a time.
    {
        std::ofstream list(dir / "jobs", std::ios::binary);
        for (const auto& [in, out] : jobs) list << in.string() << '\0' << out.string() << '\0';
    }
    std::ofstream(dir / "job.sh") << Quoted(VLX_TOOL)
                                  << " convert \"$1\" \"$2.doc\" >\"$2.err\" 2>&1; echo $? >\"$2.status\"\n";
    int status = 0;
    RunCommand("xargs -0 -n 2 -P 4 -a " + Quoted(dir / "jobs") + " sh " + Quoted(dir / "job.sh"), status);
    ASSERT_EQ(status, 0);
    int32_t independent = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const std::string name = jobs[i].first.filename().string();
        SCOPED_TRACE(name);
        const TDoc& source = *sources[i];
        const std::string out = jobs[i].second.string();
        EXPECT_EQ(ReadBytes(out + ".status"), "0\n") << ReadBytes(out + ".err");
        const std::string bytes = ReadBytes(out + ".doc");
        for (const std::string& fault : CheckWordFile(bytes)) ADD_FAILURE() << fault;
        // The output's text, as a text file has it, is the source's; a
        // document whose main text ends without a paragraph mark gets one.
        TDoc back(false);
        ASSERT_TRUE(ReadWord(back, bytes)) << back.FailureReason;
        const bool finalMark = std::find(std::begin(kTextGainsAFinalMark), std::end(kTextGainsAFinalMark), name) !=
                               std::end(kTextGainsAFinalMark);
        EXPECT_EQ(FirstDumpDifference(texts[i] + (finalMark ? "\n" : ""), PlainText(back)), "") << "the text";

        // The independent reader finds the streams and the two property
        // sets with the document's title, author, counts and code page.
        bool missing = false;
        const std::map<std::string, std::string> found = IndependentListing(out + ".doc", missing);
        if (missing) continue;
        ++independent;
        EXPECT_TRUE(found.contains("S WordDocument"));
        EXPECT_TRUE(found.contains("S 1Table"));
        // In-line pictures stand in "Data".
        const bool inlinePictures = std::any_of(back.Shapes.begin(), back.Shapes.end(),
                                                [](const TShape* shape) { return !shape->AnchorField; });
        EXPECT_EQ(found.contains("S Data"), !WordStream(bytes, u"Data").empty());
        if (inlinePictures) EXPECT_TRUE(found.contains("S Data"));
        const auto value = [&](const std::string& key) {
            const auto it = found.find(key);
            return it == found.end() ? std::string("<none>") : it->second;
        };
        for (const std::string set : {"SummaryInformation", "DocumentSummaryInformation"}) {
            const std::string codePage = value("P " + set + " 1");
            EXPECT_TRUE(codePage == "65001" || codePage == "-535") << set << " code page " << codePage;
        }
        if (!source.Props.Title.empty()) EXPECT_EQ(value("P SummaryInformation 2"), Utf16ToUtf8(source.Props.Title));
        if (!source.Props.Author.empty()) EXPECT_EQ(value("P SummaryInformation 4"), Utf16ToUtf8(source.Props.Author));
        EXPECT_EQ(value("P SummaryInformation 14"), std::to_string(counts[i][0]));
        EXPECT_EQ(value("P SummaryInformation 15"), std::to_string(counts[i][1]));
        EXPECT_EQ(value("P DocumentSummaryInformation 6"), std::to_string(counts[i][2]));
    }
    fs::remove_all(dir);
    EXPECT_GT(jobs.size(), 150u);
    if (independent == 0) GTEST_SKIP() << "python3-olefile is not installed";
}

}  // namespace
}  // namespace vlx
