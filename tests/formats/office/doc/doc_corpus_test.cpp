// The Word documents of the corpus: the format test takes the Word 97 and
// Word 6/95 files and no others, the encrypted one is refused with its
// message, `vlxtool text` of each matches the plain text its producing
// word processor saved, paragraph by paragraph, up to a bar per document,
// and `vlxtool info` counts the objects its manifest row names.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/table_row.h"
#include "document/section.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "foundation/char_classes.h"
#include "foundation/unicode.h"

namespace {

namespace fs = std::filesystem;

// VLX_CORPUS is a string the build defines. The tests below skip when this folder is missing, so a
// build without the corpus still passes.
const fs::path kCorpus = fs::path(VLX_CORPUS) / "doc";

// Binary mode keeps the bytes as stored, so Paragraphs sees a carriage return and a line feed as
// two characters. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs vlxtool; its standard output, the error stream appended when asked.
std::string Tool(const std::string& args, int& status, bool withErrors = false) {
    // The shell splits the command, so callers put paths in single quotes. The error stream joins
    // the output only where a test looks for a message; otherwise it is dropped and cannot mix
    // with the text being compared.
    const std::string command = std::string(VLX_TOOL) + " " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // pclose waits for the tool, so it comes after the loop has drained the pipe. Closing earlier
    // could end a tool that is still writing and spoil its status.
    const int raw = pclose(pipe);
    // A tool ended by a signal has no exit code; -1 keeps a crash apart from success and from any
    // real code, which lies in 0 to 255.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// A paragraph as compared: spaces, tabs and controls collapsed, trimmed.
std::string Normalise(std::u16string_view text) {
    std::u16string out;
    // A blank is only remembered here and written once a visible character follows it. So runs
    // shrink to one space and trailing blanks vanish: " a \t b " becomes "a b".
    bool space = false;
    for (char16_t c : text) {
        // A byte order mark is dropped without counting as a blank, so a first paragraph that
        // carries one still equals the same text without it.
        if (c == u'\uFEFF') continue;
        if (c == u' ' || c == u'\t' || c == u'\u00A0' || c < 32) {
            // While nothing has been written yet, blanks are forgotten, which trims the start.
            space = !out.empty();
            continue;
        }
        if (space) out += u' ';
        space = false;
        out += c;
    }
    return vlx::Utf16ToUtf8(out);
}

// Splits at carriage return, line feed and form feed, and drops pieces that are empty once
// normalised. A CR LF pair therefore makes one break, and neither blank lines nor page breaks
// count as paragraphs.
std::vector<std::string> Paragraphs(const std::string& bytes) {
    std::vector<std::string> pars;
    const std::u16string text = vlx::Utf8ToUtf16(bytes);
    size_t start = 0;
    // The extra pass at i == text.size() acts as a closing break; without it, a last paragraph
    // with no line end would be lost.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n' && text[i] != u'\f') continue;
        std::string par = Normalise(std::u16string_view(text).substr(start, i - start));
        if (!par.empty()) pars.push_back(par);
        // After a break in the last position start equals text.size(), which substr still accepts,
        // giving an empty piece.
        start = i + 1;
    }
    return pars;
}

// The documents whose text matches fewer than all expected paragraphs: the
// share each must reach and why it falls short.
struct TTextBar {
    const char* Document;
    // The least share of expected paragraphs to be found, from 0 to 1. At 0.0 the share cannot
    // fail the test, but the tool must still exit with 0.
    double Bar;
    // For whoever changes the bar; BarOf uses just the other two fields.
    const char* Reason;
};
constexpr TTextBar kTextBars[] = {
        {"poi__61490.doc", 0.85, "Word's text holds the headers and footers; vlxtool text the body"},
        {"poi__DiffFirstPageHeadFoot.doc", 0.5, "Word's text holds the headers and footers; vlxtool text the body"},
        {"poi__HeaderFooterUnicode.doc", 0.8, "Word's text holds the headers and footers; vlxtool text the body"},
        {"poi__footnote.doc", 0.0,
         "Word's text shows note numbers and comment marks in the body and lists notes, comments and separators"},
        {"poi__endingnote.doc", 0.0, "Word's text shows the note number in the body and lists notes and separators"},
        {"poi__test-fields.doc", 0.0,
         "Word's text shows note numbers and comment marks in the body; its DATE result is the saved one"},
};

double BarOf(const std::string& name) {
    for (const TTextBar& b : kTextBars)
        if (name == b.Document) return b.Bar;
    // A document that is not listed must match in full, so a new corpus document starts at the
    // strictest bar.
    return 1.0;
}

TEST(DocCorpus, FormatTestTakesWordFilesOnly) {
    if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
    int32_t files = 0;
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        // The iterator does not descend, and this skips the "expected" folder itself, whose text
        // files are no Word documents.
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        int status = 0;
        // The error stream is included because the refusal of the encrypted document is looked for
        // in the same string as the normal output.
        const std::string info = Tool("info '" + entry.path().string() + "'", status, true);
        // These two may be opened as something else or refused, so their exit status is left open;
        // they just must not be reported as DOC.
        if (name == "formatcorpus__NEWSSLID.DOC" || name == "libwps__various_word20.doc") {
            EXPECT_EQ(info.find("format: DOC"), std::string::npos) << info.substr(0, 300);
        } else if (name == "poi__password_tika_binaryrc4.doc") {
            // Both are needed: the exit code shows the refusal, the message shows that encryption
            // is the reason and not some other read error.
            EXPECT_NE(status, 0);
            EXPECT_NE(info.find("because Vellumix doesn't support MS Word encrypted documents"), std::string::npos)
                    << info.substr(0, 300);
        } else {
            EXPECT_EQ(status, 0) << info.substr(0, 300);
        }
    }
    // Guards against an empty or half-copied folder, with which the loop would pass without
    // testing much: at least 26 files must have been seen.
    EXPECT_GT(files, 25);
}

TEST(DocCorpus, TextMatchesWhatWordSaved) {
    if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
    int32_t compared = 0;
    for (const auto& entry : fs::directory_iterator(kCorpus / "expected")) {
        std::string expectedName = entry.path().filename().string();
        std::string name;
        // The suffix has nine characters, so "poi__footnote.doc.word.txt" gives
        // "poi__footnote.doc", the name used in the corpus folder and in kTextBars. The length
        // test rejects a file named by the suffix alone.
        if (expectedName.size() > 9 && expectedName.ends_with(".word.txt"))
            name = expectedName.substr(0, expectedName.size() - 9);
        else if (expectedName == "textract__raw_text.txt")
            name = "textract__raw_text.doc";
        else
            continue;
        SCOPED_TRACE(name);
        int status = 0;
        const std::string ours = Tool("text '" + (kCorpus / name).string() + "'", status);
        // ASSERT leaves the whole test, so the documents after a failing one are not compared in
        // that run.
        ASSERT_EQ(status, 0);
        std::vector<std::string> expected = Paragraphs(ReadFile(entry.path()));
        // Word's text shows a bullet's glyph, ours "* " for every bullet.
        for (std::string& p : expected)
            for (const char* bullet : {"\u2022 ", "\u27A2 "})
                if (p.rfind(bullet, 0) == 0) p = "* " + p.substr(std::string(bullet).size());
        // Word writes each cell on a line of its own, vlxtool a row's cells
        // on one line between tabs: both forms count.
        std::vector<std::string> got = Paragraphs(ours);
        // Normalise turns tabs into spaces, so a row "a\tb" is in got as "a b" from the first
        // pass. This second pass over the raw output, with tabs made line breaks, adds "a" and "b"
        // as well.
        std::string cells = ours;
        std::replace(cells.begin(), cells.end(), '\t', '\n');
        for (std::string& p : Paragraphs(cells)) got.push_back(std::move(p));
        // Used for lookup only: a match removes nothing, so the share depends neither on the order
        // of the paragraphs nor on how often one occurs.
        const std::multiset<std::string> have(got.begin(), got.end());
        int32_t matched = 0;
        // Collects the unmatched paragraphs for the failure message. It stops growing once it
        // holds 400 bytes, so a document that differs throughout does not flood the log.
        std::string missing;
        for (const std::string& p : expected) {
            if (have.count(p))
                ++matched;
            else if (missing.size() < 400)
                missing += "\n  " + p;
        }
        // An expected text without paragraphs counts as matched, which also avoids dividing zero
        // by zero. As an example, 17 of 20 gives 0.85, just enough for poi__61490.doc.
        const double share = expected.empty() ? 1.0 : double(matched) / double(expected.size());
        EXPECT_GE(share, BarOf(name)) << matched << " of " << expected.size() << "; missing:" << missing;
        ++compared;
    }
    EXPECT_GT(compared, 15);
}

// Inline pictures, floating pictures and text boxes of the corpus: the
// counts `vlxtool info` gives, and a text box's text in the flow.
TEST(DocCorpus, PicturesAndTextBoxesArePlaced) {
    if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
    struct TCase {
        const char* Document;
        // Two neighbouring lines of the info output, in this order. The final line feed makes the
        // count exact: "shapes: 1" does not match "shapes: 10".
        const char* Counts;
    };
    const TCase cases[] = {
            {"antiword__testdoc.doc", "pictures: 2\nshapes: 0\n"},   // a JPEG and a PNG in line
            {"poi__PngPicture.doc", "pictures: 0\nshapes: 1\n"},     // a floating PNG
            {"poi__WithArtShapes.doc", "pictures: 0\nshapes: 0\n"},  // drawn shapes only
            {"poi__equation.doc", "pictures: 1\nshapes: 0\n"},       // the equation's picture
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Document);
        int status = 0;
        const std::string info = Tool("info '" + (kCorpus / c.Document).string() + "'", status);
        ASSERT_EQ(status, 0);
        EXPECT_NE(info.find(c.Counts), std::string::npos) << info;
    }
    int status = 0;
    const std::string text = Tool("text '" + (kCorpus / "tika__testWORD_various.doc").string() + "'", status);
    // rfind from position 0 tests the start of the text only, so the box's text must come before
    // everything else in the flow.
    EXPECT_EQ(text.rfind("Here is a text box\n", 0), 0u) << text.substr(0, 200);
}

// The summary properties the reader takes equal what an independent reader
// (python3-olefile) finds in the same files.
TEST(DocCorpus, PropertiesEqualAnIndependentReader) {
    if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
    int32_t compared = 0;
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        const std::string name = entry.path().filename().string();
        // The encrypted document is left out because the reader refuses it and so has no
        // properties to compare.
        if (!entry.is_regular_file() || name == "poi__password_tika_binaryrc4.doc") continue;
        SCOPED_TRACE(name);
        // The script lists properties as lines such as "P SummaryInformation 2 My title": the set,
        // the property id, then the value up to the end of the line.
        const std::string command = "/usr/bin/python3 " + std::string(VLX_TEST_DATA) + "/ole/olefile_dump.py '" +
                                    entry.path().string() + "' 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string listing;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) listing.append(buffer, n);
        const int raw = pclose(pipe);
        // Exit code 2, or no normal exit, is taken to mean that the Python module is missing. The
        // skip ends the whole test, not just this document.
        if (!WIFEXITED(raw) || WEXITSTATUS(raw) == 2) GTEST_SKIP() << "python3-olefile is not installed";
        if (WEXITSTATUS(raw) != 0) continue;  // not a compound file
        auto doc = std::make_unique<vlx::TDoc>(false);
        vlx::TDocOpeningOptions options;
        options.Source = vlx::kSourceFile;
        options.FileName = vlx::Utf8ToUtf16(entry.path().string());
        // Files that do not open, or open as another format, are passed over here;
        // FormatTestTakesWordFilesOnly is the test that checks opening.
        if (!Open(*doc, options) || doc->Format != 1) continue;
        // Filled from property 1 as the listing is read, so it affects only the lines after that
        // one. Strings listed before a code page are not compared.
        std::string codePage;
        // Property ids of the summary information set, each paired with the model field the reader
        // fills from it.
        const std::pair<int, const std::u16string*> fields[] = {
                {2, &doc->Props.Title},    {3, &doc->Props.Subject},  {4, &doc->Props.Author},
                {5, &doc->Props.Keywords}, {6, &doc->Props.Comments}, {8, &doc->Props.LastSavedBy}};
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);) {
            const std::string prefix = "P SummaryInformation ";
            if (line.rfind(prefix, 0) != 0) continue;
            // The search starts behind the prefix, so it finds the space that ends the id. Later
            // spaces stay in the value: "2 My title" gives id 2 and "My title".
            const size_t space = line.find(' ', prefix.size());
            if (space == std::string::npos) continue;
            const int id = std::stoi(line.substr(prefix.size(), space - prefix.size()));
            const std::string value = line.substr(space + 1);
            if (id == 1) codePage = value;
            // Only strings in UTF-8 or in code pages 1250 to 1257 are compared. The range test
            // compares text, not numbers, so the length is needed too: "12500" also sorts between
            // "1250" and "1257".
            const bool read = codePage == "65001" || (codePage >= "1250" && codePage <= "1257" && codePage.size() == 4);
            for (const auto& [pid, field] : fields)
                if (pid == id && read && !value.empty()) {
                    EXPECT_EQ(vlx::Utf16ToUtf8(*field), value) << "property " << id;
                    ++compared;
                }
        }
    }
    // Without this the test would pass if the listing changed its form and no line matched any
    // more.
    EXPECT_GT(compared, 10);
}

// ---- the objects the manifest names ----

// The manifest's row of each Word document, by file name.
std::map<std::string, std::string> DocManifest() {
    // Maps "poi__footnote.doc" to the seventh column of the row whose first column is
    // "doc/poi__footnote.doc". Rows for other folders and rows with fewer than seven columns are
    // left out; if a file has two rows, the later one stands.
    std::map<std::string, std::string> rows;
    std::istringstream in(ReadFile(fs::path(VLX_CORPUS) / "MANIFEST.tsv"));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream cols(line);
        for (std::string cell; std::getline(cols, cell, '\t');) cells.push_back(cell);
        if (cells.size() >= 7 && cells[0].rfind("doc/", 0) == 0) rows[cells[0].substr(4)] = cells[6];
    }
    return rows;
}

// What a manifest row names, as the row words it, and what the document
// gives for it: an info line's least count ("tables: 1"), or a field kind
// ("field HYPERLINK"), a row's cells ("cells 7") or a first-page header
// ("first-page header"), read from the model.
struct TManifestObject {
    const char* Document;
    // Must occur word for word in the seventh column of the manifest row, so rewording the
    // manifest means changing this too.
    const char* Named;
    // The form picks the check: text with ": " is a count looked up in the info output, anything
    // else is looked up in the opened document.
    const char* Gives;
};
// A document may have several rows, one per thing checked. Counts with a colon are minimums, while
// "cells 7" must be met exactly.
constexpr TManifestObject kManifestObjects[] = {
        {"poi__simple-table.doc", "2x3 table", "tables: 1"},
        {"poi__simple-table.doc", "2x3 table", "table rows: 2"},
        {"poi__footnote.doc", "footnotes", "notes: 1"},
        {"poi__endingnote.doc", "endnotes", "notes: 1"},
        {"poi__pageref.doc", "PAGEREF field", "field PAGEREF"},
        {"poi__test-fields.doc", "various fields", "fields: 5"},
        {"poi__table-merges.doc", "merged table cells", "tables: 1"},
        {"poi__innertable.doc", "nested table", "tables: 1"},
        {"poi__HeaderFooterUnicode.doc", "non-ASCII header/footer", "headers and footers: 1"},
        {"poi__DiffFirstPageHeadFoot.doc", "different first-page header/footer", "headers and footers: 2"},
        {"poi__DiffFirstPageHeadFoot.doc", "different first-page header/footer", "first-page header"},
        {"poi__PngPicture.doc", "PNG picture", "shapes: 1"},
        {"poi__watermark.doc", "watermark shape in header", "headers and footers: 1"},
        {"poi__equation.doc", "Equation Editor OLE object", "pictures: 1"},
        {"poi__57603-seven_columns.doc", "seven text columns", "cells 7"},
        {"poi__rasp.doc", "with tables", "tables: 1"},
        {"tika__testWORD_various.doc", "footnotes", "notes: 1"},
        {"tika__testWORD_various.doc", "headers", "headers and footers: 1"},
        {"tika__testWORD_various.doc", "tables", "tables: 1"},
        {"tika__testWORD_phonetic.doc", "phonetic guide (ruby) field", "field EQ"},
        {"tika__testWORD_closingSmartQInHyperLink.doc", "hyperlink", "field HYPERLINK"},
};

// What a manifest row names that the document does not give, and why.
struct TManifestGap {
    const char* Document;
    const char* Named;
    const char* Reason;
};
// The test checks only that the manifest still names these things, so an entry goes stale visibly
// when its row is reworded.
constexpr TManifestGap kManifestGaps[] = {
        {"poi__WithArtShapes.doc", "WordArt / drawing shapes",
         "the drawn shapes (rectangles and an ellipse) are neither pictures nor text boxes: the model holds neither "
         "(info: pictures 0, shapes 0)"},
        {"poi__57603-seven_columns.doc", "seven text columns",
         "the seven columns are the cells of a table row: the section's properties set no column count"},
        {"poi__watermark.doc", "watermark shape in header",
         "the watermark is a WordArt shape, read as its header without the shape"},
};

// Searching from a line feed keeps a key from matching the tail of a longer one. In "\ntables: 2"
// the match is at 0, and 0 + 6 + 3 is the index of the digit. A missing line gives -1, which is
// below any least count and so fails the comparison.
int32_t InfoCount(const std::string& info, const std::string& key) {
    const size_t at = info.find("\n" + key + ": ");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + key.size() + 3);
}

TEST(DocCorpus, InfoCountsWhatTheManifestNames) {
    if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
    const std::map<std::string, std::string> manifest = DocManifest();
    for (const TManifestGap& g : kManifestGaps)
        EXPECT_NE(manifest.at(g.Document).find(g.Named), std::string::npos) << g.Document << ": " << g.Named;
    // Lets a document with several rows, such as poi__simple-table.doc, run the tool once.
    std::map<std::string, std::string> infos;  // vlxtool info of each document
    std::string shown;
    for (const TManifestObject& o : kManifestObjects) {
        SCOPED_TRACE(std::string(o.Document) + ": " + o.Named + " -> " + o.Gives);
        // Checked first because at() on the next line would throw for a document without a row.
        ASSERT_TRUE(manifest.contains(o.Document));
        EXPECT_NE(manifest.at(o.Document).find(o.Named), std::string::npos) << "the manifest names it";
        const fs::path path = kCorpus / o.Document;
        const std::string gives = o.Gives;
        if (gives.find(": ") != std::string::npos) {
            if (!infos.contains(o.Document)) {
                int status = 0;
                // The added line feed lets InfoCount find a key on the first line of the output
                // too.
                infos[o.Document] = "\n" + Tool("info '" + path.string() + "'", status);
                ASSERT_EQ(status, 0);
                shown += o.Document + infos[o.Document] + "\n";
            }
            const std::string& info = infos[o.Document];
            const std::string key = gives.substr(0, gives.find(": "));
            // The number follows the key and its ": ", so "table rows: 2" is read from index 10 +
            // 2.
            EXPECT_GE(InfoCount(info, key), std::atoi(gives.c_str() + key.size() + 2)) << info;
            continue;
        }
        // Field kinds, cells per row and header slots are read from the model itself, so the
        // document is opened in this process.
        vlx::TDoc doc(false);
        vlx::TDocOpeningOptions options;
        options.Source = vlx::kSourceFile;
        options.FileName = vlx::Utf8ToUtf16(path.string());
        ASSERT_TRUE(Open(doc, options));
        if (gives.rfind("field ", 0) == 0) {
            bool found = false;
            for (int32_t i = 0; i < doc.Fields.Count; ++i) {
                const vlx::TField& f = *doc.Fields.Item(i);
                found |= f.Class == vlx::kFieldInstruction && vlx::FieldTypeName(f.Type) == gives.substr(6);
            }
            EXPECT_TRUE(found);
        } else if (gives.rfind("cells ", 0) == 0) {
            // The widest row of the document must have exactly the given number of cells; a wider
            // one elsewhere would fail as well.
            int32_t most = 0;
            for (int32_t i = 0; i < doc.TableRows.Count; ++i)
                most = std::max(most, vlx::CellCountOf(*doc.TableRows.Item(i)));
            EXPECT_EQ(most, std::atoi(gives.c_str() + 6));
        } else {
            // The last form left, so a mistyped Gives in the table stops here and does not pass
            // unnoticed.
            ASSERT_EQ(gives, "first-page header");
            bool first = false;
            for (int32_t i = 0; i < doc.Sections.Count; ++i)
                first |= doc.Sections.Item(i)->HeaderFooter[vlx::TDoc::kFirstHeader] != nullptr;
            EXPECT_TRUE(first);
        }
        doc.CloseFileHandle();
    }
    // Puts the info output of the counted documents in the test log, so actual counts can be
    // compared with the minimums even when the test passes.
    std::printf("%s", shown.c_str());
}

}  // namespace
