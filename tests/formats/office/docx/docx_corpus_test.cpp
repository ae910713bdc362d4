// Every DOCX document of the corpus opens, and where the corpus holds the
// text another program made of it (the producing word processor's plain
// text, another converter's document tree, the source text), our
// paragraphs match it, each document at least to its bar.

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
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/read_state.h"
#include "formats/text/text_writer.h"
#include "foundation/char_classes.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// The build has to define VLX_CORPUS; the tests skip themselves when what they need is not below
// it.
const fs::path kCorpus = VLX_CORPUS;

// Documents whose text matches fewer than all expected paragraphs: the
// share each must reach and why it falls short. Every other document with
// an expected text must match every paragraph.
struct TTextBar {
    // The full file name with its extension, compared whole.
    const char* Document;
    // A share from 0 to 1. The document must reach it and yet stay below 1, or its row has to go.
    double Bar;
    const char* Reason;
};
// The bars sit a little under the share in the note beside them, so rounding cannot fail a
// document: 4 of 8 is 0.5 against a bar of 0.49. A bar of 0 leaves only the demand that the text
// does not match completely.
constexpr TTextBar kTextBars[] = {
        {"pandoc__textbox_image.docx", 0.0,  // 0 of 8
         "another converter's tree is written a word a line, and the comparison takes each line for a paragraph"},
        {"poi__comment.docx", 0.0,  // 0 of 3
         "Word's text lists the comment; comments are not read"},
        {"pandoc__notes.docx", 0.49,  // 4 of 8
         "the expected text numbers the notes and draws the separator line as text"},
        {"poi__60316.docx", 0.79,  // 16 of 20
         "Word's text lists the content of text boxes holding content controls in another order"},
        {"poi__form_footnotes.docx", 0.93,  // 137 of 146
         "Word's text gives note numbers as text; our notes carry them as marks"},
};

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened reads as
// an empty string, not as an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns null when opening fails and also when the file opened as some format other than DOCX;
// failure then takes the document's own reason. The qualified vlx::Open is the library's function,
// not this helper.
std::unique_ptr<TDoc> Open(const fs::path& path, std::string& failure) {
    auto doc = std::make_unique<TDoc>(false);
    doc->OpenOptions.SuppressOpenError = 1;
    doc->OpenOptions.NoFormatQuestion = 1;
    TDocOpeningOptions options;
    options.FileName = Utf8ToUtf16(path.string());
    if (vlx::Open(*doc, options) && doc->Format == kFormatDocx) return doc;
    failure = doc->FailureReason;
    return nullptr;
}

// A paragraph as compared: spaces, tabs and controls collapsed, trimmed.
std::string Normalise(std::u16string_view text) {
    std::u16string out;
    bool space = false;
    for (const char16_t c : text) {
        // Dropped without counting as a space, so a byte order mark cannot split a word or begin a
        // paragraph.
        if (c == u'\uFEFF') continue;
        if (c == u' ' || c == u'\t' || c == u'\u00A0' || c < 32) {
            // A space is only noted here and written before the next visible character. Leading
            // ones are ignored because out is still empty, and trailing ones are never written: a
            // tab, "a", two spaces, "b" and a space become "a b".
            space = !out.empty();
            continue;
        }
        if (space) out += u' ';
        space = false;
        out += c;
    }
    return Utf16ToUtf8(out);
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> pars;
    const std::u16string text = Utf8ToUtf16(bytes);
    size_t start = 0;
    // The loop runs one step past the last character so that the end of the text closes a line
    // too; otherwise a last line without a line break would be lost. "\r\n" gives an empty line
    // between its two characters, which is dropped like any blank line.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
        std::string par = Normalise(std::u16string_view(text).substr(start, i - start));
        if (!par.empty()) pars.push_back(par);
        start = i + 1;
    }
    return pars;
}

// The paragraphs of another converter's document tree: the words (Str)
// and spaces of each line, which holds one block.
std::vector<std::string> NativeParagraphs(const std::string& bytes) {
    std::vector<std::string> pars;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        std::u16string text;
        for (size_t at = 0; at < line.size();) {
            // Words are consumed up to their closing quote, so a word that itself reads "Space" is
            // not taken for the Space token below.
            if (line.compare(at, 5, "Str \"") == 0) {
                at += 5;
                std::string word;
                while (at < line.size() && line[at] != '"') {
                    // A backslash before digits starts a decimal character code: \8217 builds up
                    // 8, 82, 821, 8217 and gives the right single quote. Before anything else the
                    // backslash is dropped and the next character is taken as it stands, so \"
                    // does not end the word.
                    if (line[at] == '\\' && at + 1 < line.size()) {
                        ++at;
                        if (std::isdigit(uint8_t(line[at]))) {
                            uint32_t code = 0;
                            while (at < line.size() && std::isdigit(uint8_t(line[at])))
                                code = code * 10 + (line[at++] - '0');
                            // One UTF-16 unit cannot hold a code above 0xFFFF, so a question mark
                            // stands in for it.
                            word += Utf16ToUtf8(code > 0xFFFF ? u"?" : std::u16string(1, char16_t(code)));
                            // The digits may have run up to the closing quote or the end of the
                            // line, so the loop condition has to be checked again before another
                            // character is taken.
                            continue;
                        }
                    }
                    word += line[at++];
                }
                text += Utf8ToUtf16(word);
                ++at;
            } else if (line.compare(at, 5, "Space") == 0 || line.compare(at, 9, "SoftBreak") == 0 ||
                       line.compare(at, 9, "LineBreak") == 0) {
                text += u' ';
                // Five characters are the whole of "Space" but only part of the two longer names;
                // the "reak" left over matches no token and is passed over one character at a
                // time.
                at += 5;
            } else {
                ++at;
            }
        }
        std::string par = Normalise(text);
        if (!par.empty()) pars.push_back(par);
    }
    return pars;
}

// Our text as lines, as a plain-text file has it: each paragraph of every
// story (main text, notes, headers and footers) with its list label, line,
// page and column breaks ending lines too.
std::vector<std::string> OurParagraphs(TDoc& doc) {
    std::u16string text;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        // The label is not among the paragraph's characters, so it is put in front of them, as a
        // plain-text file would show it.
        text += PlainListLabel(par);
        const TPlainText plain(par);
        for (int32_t k = 0; k < par.Length; ++k) {
            const char16_t c = plain.Text[k];
            const bool end = c == kCharParEnd || c == kCharLineBreak || c == kCharPageBreak || c == kCharColumnBreak ||
                             c == kPlainSectionBreak || c == kPlainRowEnd;
            text += end ? u'\n' : c;
        }
        // A paragraph that already ended in a break gets a second newline here. That does no harm,
        // since Lines drops empty lines.
        text += u'\n';
    }
    // Going through Lines gives our text the same splitting and collapsing of spaces as the
    // expected text files.
    return Lines(Utf16ToUtf8(text));
}

// Takes a first word of one to six bytes for a label: "1. Intro" becomes "Intro", while
// "Introduction to" stays whole. An ordinary short word goes as well, "The end" becoming "end", so
// callers strip both sides or also try the unstripped text.
std::string WithoutLabel(const std::string& par) {
    const size_t space = par.find(' ');
    if (space == std::string::npos || space == 0 || space > 6) return par;
    return par.substr(space + 1);
}

// One minus the edit distance divided by the longer length, counted in UTF-8 bytes. "note 1" and
// "note 2" differ by one edit in six, which gives 0.83 and misses the nine tenths MatchShare asks
// for.
double Similarity(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return a == b ? 1.0 : 0.0;
    // The work grows with the product of the two lengths, so beyond 4000 bytes only equal texts
    // count as alike.
    if (a.size() > 4000 || b.size() > 4000) return a == b ? 1.0 : 0.0;
    // A single row of the edit-distance table is kept: after step i, row[j] is the distance
    // between the first i bytes of a and the first j bytes of b.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous row's value at j - 1, which the loop has already overwritten by the
        // time it is needed.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return 1.0 - double(row[b.size()]) / double(std::max(a.size(), b.size()));
}

// The share of expected paragraphs found among ours (each of ours used
// once): the same text, the same with or without a list label, or nine
// tenths alike.
double MatchShare(const std::vector<std::string>& expected, std::vector<std::string> ours,
                  std::vector<std::string>& missing) {
    // Nothing expected counts as fully matched, which also keeps the division at the end from
    // dividing by zero.
    if (expected.empty()) return 1.0;
    int32_t found = 0;
    for (const std::string& e : expected) {
        // The strictest comparison goes first, so a merely similar paragraph is not used up while
        // an identical one is there. Extra paragraphs of ours do not lower the share.
        auto it = std::find(ours.begin(), ours.end(), e);
        if (it == ours.end())
            it = std::find_if(ours.begin(), ours.end(), [&](const std::string& o) {
                // The second test is for a label only the expected text has. With "1. The end"
                // expected and "The end" ours, stripping both gives "The end" and "end", which
                // differ; leaving ours whole makes them equal.
                return WithoutLabel(o) == WithoutLabel(e) || o == WithoutLabel(e);
            });
        if (it == ours.end())
            it = std::find_if(ours.begin(), ours.end(), [&](const std::string& o) { return Similarity(e, o) >= 0.9; });
        if (it != ours.end()) {
            ++found;
            // A paragraph expected twice must therefore occur twice in our text.
            ours.erase(it);
        } else {
            missing.push_back(e);
        }
    }
    return double(found) / double(expected.size());
}

// The expected text of a document: the word processor's, else the source
// text, else another converter's tree; empty when the corpus has none.
std::vector<std::string> Expected(const std::string& stem) {
    const fs::path folder = kCorpus / "docx" / "expected";
    // The first file that exists decides, even if it holds no text; the result is then empty and
    // the document is only checked for opening.
    if (fs::exists(folder / (stem + ".docx.word.txt"))) return Lines(ReadFile(folder / (stem + ".docx.word.txt")));
    if (fs::exists(folder / (stem + ".txt"))) return Lines(ReadFile(folder / (stem + ".txt")));
    if (fs::exists(folder / (stem + ".native"))) return NativeParagraphs(ReadFile(folder / (stem + ".native")));
    return {};
}

// Works in two passes: the first opens the documents and collects their shares, the second judges
// them, so that a failure message can carry the complete report.
TEST(DocxCorpus, EveryDocumentOpensAndItsTextMatchesTheExpectedText) {
    if (!fs::exists(kCorpus / "docx")) GTEST_SKIP() << "no corpus";
    struct TResult {
        double Share;
        std::string Name;
        std::vector<std::string> Missing;
    };
    std::vector<TResult> results;
    int32_t files = 0;
    for (const auto& item : fs::directory_iterator(kCorpus / "docx")) {
        if (!item.is_regular_file() || item.path().extension() != ".docx") continue;
        ++files;
        const std::string name = item.path().filename().string();
        SCOPED_TRACE(name);
        std::string failure;
        std::unique_ptr<TDoc> doc = Open(item.path(), failure);
        // A document that does not open ends the whole test here, before any share is judged or
        // the report printed.
        ASSERT_TRUE(doc) << failure;
        const std::vector<std::string> expected = Expected(item.path().stem().string());
        // Without an expected text, opening was the whole check, and the document stays out of the
        // report.
        if (expected.empty()) continue;
        TResult r{0.0, name, {}};
        r.Share = MatchShare(expected, OurParagraphs(*doc), r.Missing);
        results.push_back(std::move(r));
    }
    // Keeps the test from passing on a corpus folder that is there but nearly empty.
    EXPECT_GT(files, 50);
    std::sort(results.begin(), results.end(), [](const TResult& a, const TResult& b) { return a.Share < b.Share; });
    std::string report = "share of expected paragraphs found, worst first:\n";
    for (const TResult& r : results) {
        report += "  " + std::to_string(r.Share) + " " + r.Name + " (" + std::to_string(r.Missing.size()) + " missing)";
        if (!r.Missing.empty()) report += " (e.g. missing \"" + r.Missing[0].substr(0, 60) + "\")";
        report += "\n";
    }
    std::cout << report;
    for (const TResult& r : results) {
        const auto known = std::find_if(std::begin(kTextBars), std::end(kTextBars),
                                        [&](const TTextBar& b) { return r.Name == b.Document; });
        if (known == std::end(kTextBars)) {
            // Comparing doubles exactly works here because a full match divides a number by
            // itself, which gives exactly 1.0.
            EXPECT_EQ(r.Share, 1.0) << r.Name << " misses paragraphs:\n" << report;
            continue;
        }
        EXPECT_GE(r.Share, known->Bar) << r.Name << " (" << known->Reason << ")\n" << report;
        // The upper limit keeps the table current: once the reader improves enough to match
        // everything, the test fails until the row is removed.
        EXPECT_LT(r.Share, 1.0) << r.Name << " matches every paragraph now: its row leaves the list of bars";
    }
}

// Documents whose model, saved as RTF and read back, differs from the one
// read from the DOCX, and why.
struct TRoundTripDifference {
    const char* Document;
    const char* Reason;
};
// A row covers the document's whole dump and not just the difference its reason names. The test
// then demands that the two dumps still differ in some way.
constexpr TRoundTripDifference kRoundTripDifferences[] = {
        {"poi__drawing.docx", "a cell's grid span is kept in the model but RTF carries only its right edge"},
        {"pandoc__table_variable_width.docx",
         "a cell's grid span is kept in the model but RTF carries only its right edge"},
        {"pydocx__tbl-cell-access.docx", "a cell's grid span is kept in the model but RTF carries only its right edge"},
        {"docxrs__table_merged_libre_office.docx",
         "a cell's grid span is kept in the model but RTF carries only its right edge"},
        {"docxrs__from_doc.docx", "a cell's grid span is kept in the model but RTF carries only its right edge"},
        {"pandoc__table_header_rowspan.docx",
         "a cell's grid span is kept in the model but RTF carries only its right edge"},
        {"poi__VariousPictures.docx",
         "pictures read from RTF lock their aspect ratio; DOCX pictures keep what the file says"},
        {"docx4j__odd_even_different_first_page.docx",
         "the dump numbers the header fields one later: a field before them is not written back"},
        {"poi__form_footnotes.docx", "font changes around symbols that change nothing are not written back"},
        {"docx2python__symbols.docx", "font changes around symbols that change nothing are not written back"},
        {"poi__checkboxes.docx", "a paragraph shading given as automatic reads back from RTF as black"},
        {"tika__testWORD_features.docx",
         "a font name holding \";\" (a list of fonts) ends at the first \";\" in RTF's font table"},
        {"pandoc__textbox_image.docx",
         "a text-box paragraph without tab stops reads back from RTF with an empty tab table"},
};

// A dump without what saving itself stamps on the document (who saved it).
std::string WithoutSaveStamps(const std::string& dump) {
    std::istringstream in(dump);
    std::string out;
    // The line is dropped wherever the words stand in it. Each kept line is written with a
    // newline, also a last one that had none, which FirstDifference relies on.
    for (std::string line; std::getline(in, line);)
        if (line.find("last saved by:") == std::string::npos) out += line + "\n";
    return out;
}

// The first line where two dumps differ.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lx, ly;
    for (int32_t line = 1;; ++line) {
        // Both streams are read before either result is tested, so the dumps stay in step. When
        // one ends first, its line reads as empty and the other's next line with text shows up as
        // the difference.
        const bool more = bool(std::getline(x, lx)), moreY = bool(std::getline(y, ly));
        if (!more && !moreY) return {};
        if (lx != ly)
            return "line " + std::to_string(line) + ":\n  docx: " + lx.substr(0, 200) +
                   "\n  rtf:  " + ly.substr(0, 200);
    }
}

TEST(DocxCorpus, EveryDocumentSavedAsRtfReadsBackTheSame) {
    if (!fs::exists(kCorpus / "docx")) GTEST_SKIP() << "no corpus";
    for (const auto& item : fs::directory_iterator(kCorpus / "docx")) {
        if (!item.is_regular_file() || item.path().extension() != ".docx") continue;
        const std::string name = item.path().filename().string();
        SCOPED_TRACE(name);
        std::string failure;
        std::unique_ptr<TDoc> doc = Open(item.path(), failure);
        ASSERT_TRUE(doc) << failure;
        // Dumped before SavedRtf runs, so nothing that saving changes in the document can enter
        // this side of the comparison.
        const std::string before = WithoutSaveStamps(DumpDocument(*doc, kDumpRtfRoundTrip));
        TDoc back(false);
        back.OpenOptions.SuppressOpenError = 1;
        ASSERT_NE(ReadRtfText(back, SavedRtf(*doc)), 0);
        const std::string after = WithoutSaveStamps(DumpDocument(back, kDumpRtfRoundTrip));
        const bool known = std::any_of(std::begin(kRoundTripDifferences), std::end(kRoundTripDifferences),
                                       [&](const TRoundTripDifference& d) { return name == d.Document; });
        if (known) {
            EXPECT_NE(before, after) << name << " reads back the same now: its row leaves the list";
            continue;
        }
        // Comparing to a bool keeps a failure from printing both dumps in full; the message shows
        // only the first line that differs.
        EXPECT_EQ(before == after, true) << name << " differs at " << FirstDifference(before, after);
    }
}

// ---- the objects the manifest lists ----

// What the manifest lists that a document does not give, and why.
struct TFeatureGap {
    const char* Document;
    const char* Feature;  // as the manifest names it, or a field keyword
    const char* Reason;
};
// A row excuses one feature of one document, and both strings must match exactly. Unlike the two
// tables above, a row that is no longer needed is simply skipped and does not fail the test.
constexpr TFeatureGap kFeatureGaps[] = {
        {"pydocx__comments-rich-para.docx", "media:.jpeg",
         "the picture stands in a comment, and comments are not read"},
        {"mammoth__external-picture.docx", "anchored/floating drawing",
         "the picture is linked, not embedded: it becomes an INCLUDEPICTURE field and nothing is fetched"},
        {"mammoth__text-box.docx", "anchored/floating drawing",
         "the drawing is a text box, whose text is read into the flow; it holds no picture"},
        {"mammoth__text-box.docx", "VML", "the VML is the text box's fallback, read as the text box"},
        {"poi__60316.docx", "anchored/floating drawing",
         "the drawings are a group and text boxes: the text boxes' text is read into the flow, the group holds no "
         "picture"},
        {"poi__60316.docx", "VML", "the VML is the text boxes' fallback, read as the text boxes"},
};
// Asked twice by the manifest test: with a whole manifest entry, and with a single field keyword
// out of a "fields:" entry.
bool IsFeatureGap(const std::string& document, const std::string& feature) {
    return std::any_of(std::begin(kFeatureGaps), std::end(kFeatureGaps),
                       [&](const TFeatureGap& g) { return document == g.Document && feature == g.Feature; });
}

// The manifest's detected features of each DOCX document, by file name.
std::map<std::string, std::vector<std::string>> DocxManifest() {
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream in(ReadFile(kCorpus / "MANIFEST.tsv"));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream cols(line);
        for (std::string cell; std::getline(cols, cell, '\t');) cells.push_back(cell);
        // rfind with position 0 is a test for a prefix. Rows too short to have the seventh column,
        // rows of other formats and the expected texts are passed over.
        if (cells.size() < 7 || cells[0].rfind("docx/", 0) != 0 || cells[0].rfind("docx/expected/", 0) == 0) continue;
        const size_t at = cells[6].find("detected:");
        if (at == std::string::npos) continue;
        // The list starts after the nine characters of "detected:" and ends at the next '|' or the
        // end of the cell: "detected: tables; footnotes | x" gives "tables" and "footnotes".
        std::string detected = cells[6].substr(at + 9);
        detected = detected.substr(0, detected.find('|'));
        // The key is the path without "docx/". Taking the reference creates the row even if no
        // feature follows, so the document is still opened by the test.
        std::vector<std::string>& features = rows[cells[0].substr(5)];
        std::istringstream list(detected);
        for (std::string f; std::getline(list, f, ';');) {
            // For an item of blanks only, this erases everything, and the next line then erases
            // from position npos + 1, which is 0, leaving it empty to be skipped.
            f.erase(0, f.find_first_not_of(' '));
            f.erase(f.find_last_not_of(' ') + 1);
            if (!f.empty()) features.push_back(f);
        }
    }
    return rows;
}

TEST(DocxCorpus, EveryDocumentOpensWithWhatItsManifestLists) {
    if (!fs::exists(kCorpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus";
    int32_t files = 0;
    for (const auto& [name, features] : DocxManifest()) {
        SCOPED_TRACE(name);
        const fs::path path = kCorpus / "docx" / name;
        // A row may name a file the corpus folder lacks; the count at the end makes sure enough
        // documents were really opened.
        if (!fs::exists(path)) continue;
        ++files;
        std::string failure;
        std::unique_ptr<TDoc> doc = Open(path, failure);
        ASSERT_TRUE(doc) << failure;
        int32_t notes = 0, bookmarks = 0;
        std::vector<std::string> kinds;
        for (int32_t i = 0; i < doc->Fields.Count; ++i) {
            const TField& f = *doc->Fields.Item(i);
            // Footnotes and endnotes go into one count, so either kind satisfies a manifest entry
            // for the other.
            notes += f.Class == kFieldNoteText;
            bookmarks += f.Class == kFieldBookmark;
            if (f.Class == kFieldInstruction) kinds.emplace_back(FieldTypeName(f.Type));
        }
        // Entries are matched by their beginning because some carry details behind the name, such
        // as a count in brackets or a file extension.
        const auto starts = [](const std::string& f, std::string_view what) { return f.rfind(what, 0) == 0; };
        for (const std::string& f : features) {
            if (IsFeatureGap(name, f)) continue;
            SCOPED_TRACE(f);
            if (starts(f, "tables")) EXPECT_GT(doc->TableRows.Count, 0);
            if (starts(f, "footnotes") || starts(f, "endnotes")) EXPECT_GT(notes, 0);
            if (starts(f, "headers/footers")) EXPECT_GT(doc->StoryParCounts[kStoryHeaderFooter], 0);
            if (starts(f, "bookmarks")) EXPECT_GT(bookmarks, 0);
            if (starts(f, "inline images") || starts(f, "anchored/floating drawing") || starts(f, "media:") ||
                starts(f, "VML"))
                EXPECT_GT(doc->Shapes.Count, 0);
            if (starts(f, "w:hyperlink")) EXPECT_NE(std::find(kinds.begin(), kinds.end(), "HYPERLINK"), kinds.end());
            // The only count that must be exact. The name and bracket take nine characters, and
            // stoi stops at the closing bracket, so "sections(3)" asks for 3; an entry without a
            // number there would throw.
            if (starts(f, "sections(")) EXPECT_EQ(doc->Sections.Count, std::stoi(f.substr(9)));
            if (!starts(f, "fields:")) continue;
            std::istringstream list(f.substr(7));
            int32_t index;
            for (std::string kind; std::getline(list, kind, '/');) {
                // Keywords our field type list does not know are passed over. Find needs index for
                // its answer, but only whether it found the keyword matters here.
                if (kind.empty() || !FieldTypeList().Find(kind, index) || IsFeatureGap(name, kind)) continue;
                EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
            }
        }
    }
    EXPECT_GT(files, 50);
}

}  // namespace
}  // namespace vlx
