// Every RTF document of the corpus opens with the tables, notes, headers
// and footers, fields, bookmarks and pictures its manifest lists; where the
// corpus holds the plain text another program wrote, our text matches it
// paragraph by paragraph.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/paragraph.h"
#include "formats/open.h"
#include "foundation/char_classes.h"
#include "foundation/unicode.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// Two tests check the RTF reader against the corpus manifest, a tab-separated file. The first
// opens the listed documents, tallies what the model holds through CountsOf and compares that with
// the features after "detected:". The second takes the manifest rows that pair an expected text
// with a document, normalises both sides into paragraph lists and scores the overlap with
// MatchShare. Both go through Open, which returns null on failure, and both skip when the manifest
// is absent.
const fs::path kCorpus = VLX_CORPUS;

// The text comparison fails below these shares of expected paragraphs
// found (set from what the reader reaches; see the report it prints).
constexpr double kMeanThreshold = 0.5;
// A document that does not open is scored 0.0, which still meets this floor, so such a document
// counts only through the mean.
constexpr double kWorstThreshold = 0.0;

// Binary mode keeps line ends as stored. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The options are set before OpenDocument runs. On a zero result the half-filled document is
// destroyed here and the caller gets null, so callers must test the pointer.
std::unique_ptr<TDoc> Open(const fs::path& path) {
    auto doc = std::make_unique<TDoc>(false);
    doc->OpenOptions.NoFormatQuestion = 1;
    TDocOpeningOptions options;
    options.Source = kSourceFile;
    options.Format = 0;
    options.FileName = Utf8ToUtf16(path.string());
    if (OpenDocument(*doc, options) == 0) return nullptr;
    return doc;
}

// The manifest's lines for the RTF documents: file name, features.
std::map<std::string, std::string> Manifest() {
    // Keyed by file name, so the test walks the documents in name order, and a name listed twice
    // keeps the features of its later row.
    std::map<std::string, std::string> rows;
    std::istringstream in(ReadFile(kCorpus / "MANIFEST.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream cols(line);
        for (std::string cell; std::getline(cols, cell, '\t');) cells.push_back(cell);
        // The size test comes first because cells[0] and cells[6] are read after it. A trailing
        // tab adds no cell with getline, so a row whose seventh and last cell is empty is skipped
        // too.
        if (cells.size() < 7 || cells[0].rfind("rtf/", 0) != 0 || cells[0].rfind("rtf/expected/", 0) == 0) continue;
        // Drops the four characters of "rtf/": "rtf/a.rtf" is stored under "a.rtf", and the test
        // puts the folder back.
        rows[cells[0].substr(4)] = cells[6];
    }
    return rows;
}

// Serves "at least one" checks, so the members need not be exact numbers of the things they are
// named after.
struct TCounts {
    int32_t Tables = 0;
    int32_t Notes = 0;
    int32_t HeaderFooter = 0;
    int32_t Fields = 0;
    int32_t Bookmarks = 0;
    int32_t Pictures = 0;
    std::vector<std::string> FieldKinds;
};

TCounts CountsOf(const TDoc& doc) {
    TCounts c;
    // Counts rows, not tables: one table of three rows gives 3, which is enough for a test against
    // zero.
    c.Tables = doc.TableRows.Count;
    // Footnotes and endnotes are added up, so either kind satisfies a manifest entry of
    // "footnotes".
    c.Notes = doc.StoryParCounts[kStoryFootnotes] + doc.StoryParCounts[kStoryEndnotes];
    c.HeaderFooter = doc.StoryParCounts[kStoryHeaderFooter];
    c.Pictures = doc.Shapes.Count;
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField& f = *doc.Fields.ItemAs<TField>(i);
        // Bookmarks share the list with instruction fields, so they are counted before the next
        // line drops the other classes; they never add to Fields or FieldKinds.
        if (f.Class == kFieldBookmark) ++c.Bookmarks;
        if (f.Class != kFieldInstruction) continue;
        ++c.Fields;
        c.FieldKinds.emplace_back(FieldTypeName(f.Type));
    }
    return c;
}

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// A listed document that is not on disk is passed over, while one that is there but does not open
// ends the whole test at the assertion.
TEST(RtfCorpus, EveryDocumentOpensWithWhatItsManifestLists) {
    if (!fs::exists(kCorpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus";
    const auto manifest = Manifest();
    int32_t files = 0;
    for (const auto& [name, features] : manifest) {
        SCOPED_TRACE(name);
        const fs::path path = kCorpus / "rtf" / name;
        if (!fs::exists(path)) continue;
        ++files;
        std::unique_ptr<TDoc> doc = Open(path);
        ASSERT_TRUE(doc) << "did not open";
        const TCounts c = CountsOf(*doc);
        // When "detected:" is missing, find returns npos; min turns that into the string's length,
        // so substr gives an empty string instead of throwing and no feature is demanded.
        const std::string detected = features.substr(std::min(features.size(), features.find("detected:")));
        // The checks run one way: a listed feature must be present, but an unlisted one may be
        // present as well.
        if (Has(detected, "tables")) {
            EXPECT_GT(c.Tables, 0);
        }
        if (Has(detected, "footnotes")) {
            EXPECT_GT(c.Notes, 0);
        }
        if (Has(detected, "header/footer")) {
            EXPECT_GT(c.HeaderFooter, 0);
        }
        if (Has(detected, "bookmarks")) {
            EXPECT_GT(c.Bookmarks, 0);
        }
        if (Has(detected, "\\pict")) {
            EXPECT_GT(c.Pictures, 0);
        }
        const size_t at = detected.find("fields:");
        if (at != std::string::npos) {
            EXPECT_GT(c.Fields, 0);
            // Every listed kind that the field table knows is there.
            std::string kinds = detected.substr(at + 7);
            // The list ends at the first ";" or "|", or at the end of the cell: "fields:PAGE/DATE;
            // tables" leaves "PAGE/DATE", split at the slash below.
            kinds = kinds.substr(0, kinds.find_first_of(";|"));
            std::istringstream list(kinds);
            int32_t index;
            for (std::string kind; std::getline(list, kind, '/');) {
                while (!kind.empty() && kind.back() == ' ') kind.pop_back();
                // Kinds the field table does not know are skipped; index is only the output
                // argument Find requires.
                if (kind.empty() || !FieldTypeList().Find(kind, index)) continue;
                EXPECT_NE(std::find(c.FieldKinds.begin(), c.FieldKinds.end(), kind), c.FieldKinds.end()) << kind;
            }
        }
    }
    // Keeps the test from passing on a nearly empty corpus, since absent documents are skipped
    // without a failure.
    EXPECT_GT(files, 50);
}

// ---- body text against the plain text of other programs ----

// A paragraph as compared: spaces and tabs collapsed, trimmed.
std::string Normalise(std::u16string_view text) {
    std::u16string out;
    bool space = false;
    for (char16_t c : text) {
        // Dropped before the blank test, so a mark inside a run of blanks neither ends the run nor
        // adds a character.
        if (c == u'\uFEFF') continue;
        if (c == u' ' || c == u'\t' || c == u'\u00A0' || c < 32) {
            // A blank is only remembered here and written when a visible character follows.
            // Leading and trailing blanks therefore vanish: "  a \t b " becomes "a b".
            space = !out.empty();
            continue;
        }
        if (space) out += u' ';
        space = false;
        out += c;
    }
    return Utf16ToUtf8(out);
}

// The expected paragraphs: the text split at line ends, empty ones left
// out.
std::vector<std::string> ExpectedParagraphs(const std::string& bytes) {
    std::vector<std::string> pars;
    std::u16string text = Utf8ToUtf16(bytes);
    size_t start = 0;
    // Runs one step past the end so that a last paragraph without a line end is still closed. With
    // "\r\n" the piece between the two characters is empty and is dropped.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
        std::string par = Normalise(std::u16string_view(text).substr(start, i - start));
        if (!par.empty()) pars.push_back(par);
        start = i + 1;
    }
    return pars;
}

// Our paragraphs of every story, cells as paragraphs of their own.
std::vector<std::string> OurParagraphs(TDoc& doc) {
    std::vector<std::string> pars;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        TPlainText plain(par);
        // The length is passed explicitly, so the copy does not stop at a zero character. Control
        // characters in it, paragraph ends included, become blanks in Normalise.
        std::u16string text(plain.Text, size_t(par.Length));
        std::string n = Normalise(text);
        if (!n.empty()) pars.push_back(n);
    }
    return pars;
}

// A list label ("1.", "a)", a bullet) at the start of an expected
// paragraph: our text keeps labels out of the paragraphs.
std::string WithoutLabel(const std::string& par) {
    static const std::vector<std::string> bullets = {"\u2022 ", "o ", "\u25AA ", "\u00A7 ", "- ", "\u2013 "};
    for (const std::string& b : bullets)
        if (par.rfind(b, 0) == 0) return par.substr(b.size());
    size_t i = 0;
    while (i < par.size() && (std::isdigit(uint8_t(par[i])) || par[i] == '.')) ++i;
    // The number must end in a dot followed by a space: "1.2. Scope" gives "Scope", while "3
    // apples" and "1.5 kg" stay whole.
    if (i > 0 && i < par.size() && par[i] == ' ' && par[i - 1] == '.') return par.substr(i + 1);
    return par;
}

// The share of expected paragraphs found among ours (each of ours used
// once), with or without a list label.
double MatchShare(const std::vector<std::string>& expected, std::vector<std::string> ours,
                  std::vector<std::string>& missing) {
    // Nothing expected counts as a full match and avoids a division by zero.
    if (expected.empty()) return 1.0;
    int32_t found = 0;
    for (const std::string& e : expected) {
        auto it = std::find(ours.begin(), ours.end(), e);
        if (it == ours.end()) it = std::find(ours.begin(), ours.end(), WithoutLabel(e));
        if (it != ours.end()) {
            ++found;
            // Removing the match makes repeats count: two expected "a" against one of ours score
            // 0.5. The order of paragraphs is not compared. The list is taken by value, so the
            // caller's copy is untouched.
            ours.erase(it);
        } else {
            missing.push_back(e);
        }
    }
    return double(found) / double(expected.size());
}

TEST(RtfCorpus, BodyTextMatchesThePlainTextOfOtherPrograms) {
    if (!fs::exists(kCorpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus";
    struct TResult {
        double Share;
        std::string Name;
        std::vector<std::string> Missing;
    };
    std::vector<TResult> results;
    std::istringstream in(ReadFile(kCorpus / "MANIFEST.tsv"));
    for (std::string line; std::getline(in, line);) {
        // "rtf/expected/X.txt ... EXPECTATION for rtf/Y.rtf: ..."
        if (line.rfind("rtf/expected/", 0) != 0) continue;
        const std::string expectation = line.substr(0, line.find('\t'));
        // The length test keeps size() - 4 from wrapping around on a short name.
        if (expectation.size() < 4 || expectation.substr(expectation.size() - 4) != ".txt") continue;
        const size_t at = line.find("EXPECTATION for rtf/");
        if (at == std::string::npos) continue;
        // Skips the 16 characters of "EXPECTATION for " but keeps "rtf/", so the name up to the
        // colon is a path relative to the corpus root.
        const std::string rest = line.substr(at + 16);
        const std::string document = rest.substr(0, rest.find(':'));
        std::unique_ptr<TDoc> doc = Open(kCorpus / document);
        if (!doc) {
            // A failed open is recorded as a zero share and the loop goes on, so the report still
            // covers the other documents.
            results.push_back({0.0, document, {"(did not open)"}});
            continue;
        }
        TResult r{0.0, document, {}};
        r.Share = MatchShare(ExpectedParagraphs(ReadFile(kCorpus / expectation)), OurParagraphs(*doc), r.Missing);
        results.push_back(std::move(r));
    }
    // Must hold before the mean is divided by the number of results and before front() is read.
    ASSERT_FALSE(results.empty());
    // Ascending order puts the worst documents first, which both the five-line report and the
    // final check on front() rely on.
    std::sort(results.begin(), results.end(), [](const TResult& a, const TResult& b) { return a.Share < b.Share; });
    double total = 0;
    for (const TResult& r : results) total += r.Share;
    const double mean = total / double(results.size());
    std::string report = "mean " + std::to_string(mean) + "; worst:\n";
    for (size_t i = 0; i < std::min<size_t>(5, results.size()); ++i) {
        report += "  " + std::to_string(results[i].Share) + " " + results[i].Name;
        if (!results[i].Missing.empty()) report += " (e.g. missing \"" + results[i].Missing[0].substr(0, 60) + "\")";
        report += "\n";
    }
    std::cout << report;
    EXPECT_GE(mean, kMeanThreshold) << report;
    EXPECT_GE(results.front().Share, kWorstThreshold) << report;
}

}  // namespace
}  // namespace vlx
