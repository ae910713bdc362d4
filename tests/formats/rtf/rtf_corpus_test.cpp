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
#include "document/section.h"
#include "foundation/char_classes.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = VLX_CORPUS;

// Documents whose text matches fewer than all expected paragraphs: the
// share each must reach (a little below what the reader reaches now, less
// than one paragraph's worth, so that losing any paragraph fails) and why
// it falls short. Every other document must match every paragraph; a
// listed one that comes to match them all must leave the list.
struct TTextBar {
    const char* Document;
    double Bar;
    const char* Reason;
};
constexpr TTextBar kTextBars[] = {
        {"striprtf__TX_RTF32_18.0.541.501.rtf", 0.07,  // 1 of 14
         "a \\u with \\uc1 and no fallback character takes the next character as its fallback"},
        {"jsword__doc_apachepoi_footnote.doc.rtf", 0.24,  // 2 of 8
         "Word's text lists the comments and the note separator lines; the reader skips comments"},
        {"striprtf__mac_textedit_hyperlink.rtf", 0.33,  // 1 of 3
         "striprtf writes a hyperlink's address after its text"},
        {"striprtf__calcium_score.rtf", 0.49,  // 1 of 2
         "striprtf writes a table as one line with bars between the cells"},
        {"jsword__doc_apachepoi_test-fields.doc.rtf", 0.53,  // 7 of 13
         "Word's text lists the comments and the note separator lines; the reader skips comments"},
        {"jsword__doc_apachepoi_Lists.doc.rtf", 0.97,  // 38 of 39
         "the paragraphs compared here hold no labels (the written text with its labels is compared in "
         "text_list_labels_test.cpp); only labels of up to six characters are left out of Word's text"},
};

// What the manifest lists that a document does not give, and why.
struct TKnownGap {
    const char* Document;
    const char* What;  // "\\pict" or a field keyword
};
constexpr TKnownGap kKnownGaps[] = {
        // The picture's data after \bin10 are ten bytes 0xFF, not a metafile.
        {"tika__testBinControlWord.rtf", "\\pict"},
        // The only DATE field stands in a comment, which the reader skips.
        {"jsword__doc_apachepoi_test-fields.doc.rtf", "DATE"},
};
bool IsKnownGap(const std::string& document, const std::string& what) {
    for (const TKnownGap& g : kKnownGaps)
        if (document == g.Document && what == g.What) return true;
    return false;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<TDoc> Open(const fs::path& path) {
    auto doc = std::make_unique<TDoc>(false);
    if (ReadRtfText(*doc, ReadFile(path)) == 0) return nullptr;
    return doc;
}

// The manifest's lines for the RTF documents: file name, features.
std::map<std::string, std::string> Manifest() {
    std::map<std::string, std::string> rows;
    std::istringstream in(ReadFile(kCorpus / "MANIFEST.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream cols(line);
        for (std::string cell; std::getline(cols, cell, '\t');) cells.push_back(cell);
        if (cells.size() < 7 || cells[0].rfind("rtf/", 0) != 0 || cells[0].rfind("rtf/expected/", 0) == 0) continue;
        rows[cells[0].substr(4)] = cells[6];
    }
    return rows;
}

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
    c.Tables = doc.TableRows.Count;
    c.Notes = doc.StoryParCounts[kStoryFootnotes] + doc.StoryParCounts[kStoryEndnotes];
    c.HeaderFooter = doc.StoryParCounts[kStoryHeaderFooter];
    c.Pictures = doc.Shapes.Count;
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField& f = *doc.Fields.Item(i);
        if (f.Class == kFieldBookmark) ++c.Bookmarks;
        if (f.Class != kFieldInstruction) continue;
        ++c.Fields;
        c.FieldKinds.emplace_back(FieldTypeName(f.Type));
    }
    return c;
}

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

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
        const std::string detected = features.substr(std::min(features.size(), features.find("detected:")));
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
        if (Has(detected, "\\pict") && !IsKnownGap(name, "\\pict")) {
            EXPECT_GT(c.Pictures, 0);
        }
        const size_t at = detected.find("fields:");
        if (at != std::string::npos) {
            EXPECT_GT(c.Fields, 0);
            // Every listed kind that the field table knows is there.
            std::string kinds = detected.substr(at + 7);
            kinds = kinds.substr(0, kinds.find_first_of(";|"));
            std::istringstream list(kinds);
            int32_t index;
            for (std::string kind; std::getline(list, kind, '/');) {
                while (!kind.empty() && kind.back() == ' ') kind.pop_back();
                if (kind.empty() || !FieldTypeList().Find(kind, index) || IsKnownGap(name, kind)) continue;
                EXPECT_NE(std::find(c.FieldKinds.begin(), c.FieldKinds.end(), kind), c.FieldKinds.end()) << kind;
            }
        }
    }
    EXPECT_GT(files, 50);
}

// ---- body text against the plain text of other programs ----

// A paragraph as compared: spaces and tabs collapsed, trimmed.
std::string Normalise(std::u16string_view text) {
    std::u16string out;
    bool space = false;
    for (char16_t c : text) {
        if (c == u'\uFEFF') continue;
        if (c == u' ' || c == u'\t' || c == u'\u00A0' || c < 32) {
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
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
        std::string par = Normalise(std::u16string_view(text).substr(start, i - start));
        if (!par.empty()) pars.push_back(par);
        start = i + 1;
    }
    return pars;
}

// Our paragraphs of every story, cells as paragraphs of their own and, as
// other programs write them, each row's cells on one line. Note marks show
// the numbers the document displays: footnotes and endnotes counted in text
// order in the number formats of the first section.
std::vector<std::string> OurParagraphs(TDoc& doc) {
    std::vector<std::u16string> numbers[2];
    const TSection& section = *doc.FirstSection();
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField& f = *doc.Fields.Item(i);
        if (f.Class != kFieldNoteMark) continue;
        const int32_t kind = f.Linked && f.Linked->NoteKind == 1 ? 1 : 0;
        const TNoteSettings& settings = kind ? section.EndnoteSettings : section.FootnoteSettings;
        std::u16string number;
        FormatNumberInStyle(settings.Start + int32_t(numbers[kind].size()), settings.NumberFormat, number);
        numbers[kind].push_back(number);
    }
    size_t next[4] = {0, 0, 0, 0};  // the next number in the text, the footnotes, the endnotes
    std::vector<std::u16string> textMarks;
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField& f = *doc.Fields.Item(i);
        if (f.Class == kFieldNoteMark && f.FieldFlags & kFieldAutoNumbered) {
            const int32_t kind = f.Linked && f.Linked->NoteKind == 1 ? 1 : 0;
            textMarks.push_back(next[kind + 1] < numbers[kind].size() ? numbers[kind][next[kind + 1]] : u"");
            ++next[kind + 1];
        }
    }
    next[1] = next[2] = 0;
    std::vector<std::string> pars;
    std::u16string row;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        const int32_t story = doc.StoryOfPar(i);
        TPlainText plain(par);
        std::u16string text;
        for (int32_t k = 0; k < par.Length; ++k) {
            const char16_t c = plain.Text[k];
            if (c != kCharNoteNumber) {
                text += c;
            } else if (story == kStoryMain) {
                if (next[0] < textMarks.size()) text += textMarks[next[0]++];
            } else if (story == kStoryFootnotes || story == kStoryEndnotes) {
                const int32_t kind = story == kStoryEndnotes ? 1 : 0;
                if (next[kind + 1] < numbers[kind].size()) text += numbers[kind][next[kind + 1]++];
            }
        }
        std::string n = Normalise(text);
        if (par.LastChar() == kPlainCellEnd) row += text + u" ";
        if (par.LastChar() == kPlainRowEnd) {
            pars.push_back(Normalise(row));
            row.clear();
        }
        if (!n.empty()) pars.push_back(n);
    }
    return pars;
}

// A list label ("1.", "a)", a bullet) at the start of an expected
// paragraph: our text keeps labels out of the paragraphs.
std::string WithoutLabel(const std::string& par) {
    const size_t space = par.find(' ');
    if (space == std::string::npos || space == 0 || space > 6) return par;
    const std::string label = par.substr(0, space);
    bool alnum = false;
    for (const char c : label) alnum |= std::isalnum(uint8_t(c)) != 0;
    const char last = label.back();
    if (!alnum || last == '.' || last == ')') return par.substr(space + 1);
    return par;
}

// Levenshtein similarity of two texts, 0..1.
double Similarity(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return a == b ? 1.0 : 0.0;
    if (a.size() > 4000 || b.size() > 4000) return a == b ? 1.0 : 0.0;
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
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
// once): the same text, the same without a list label, or nine tenths
// alike (an unknown character, a different symbol).
double MatchShare(const std::vector<std::string>& expected, std::vector<std::string> ours,
                  std::vector<std::string>& missing) {
    if (expected.empty()) return 1.0;
    int32_t found = 0;
    for (const std::string& e : expected) {
        auto it = std::find(ours.begin(), ours.end(), e);
        if (it == ours.end()) it = std::find(ours.begin(), ours.end(), WithoutLabel(e));
        if (it == ours.end())
            it = std::find_if(ours.begin(), ours.end(), [&](const std::string& o) { return Similarity(e, o) >= 0.9; });
        if (it != ours.end()) {
            ++found;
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
        if (expectation.size() < 4 || expectation.substr(expectation.size() - 4) != ".txt") continue;
        const size_t at = line.find("EXPECTATION for rtf/");
        if (at == std::string::npos) continue;
        const std::string rest = line.substr(at + 16);
        const std::string document = rest.substr(0, rest.find(':'));
        std::unique_ptr<TDoc> doc = Open(kCorpus / document);
        if (!doc) {
            results.push_back({0.0, document, {"(did not open)"}});
            continue;
        }
        TResult r{0.0, document, {}};
        r.Share = MatchShare(ExpectedParagraphs(ReadFile(kCorpus / expectation)), OurParagraphs(*doc), r.Missing);
        results.push_back(std::move(r));
    }
    ASSERT_FALSE(results.empty());
    std::sort(results.begin(), results.end(), [](const TResult& a, const TResult& b) { return a.Share < b.Share; });
    std::string report = "share of expected paragraphs found, worst first:\n";
    for (const TResult& r : results) {
        report += "  " + std::to_string(r.Share) + " " + r.Name;
        if (!r.Missing.empty()) report += " (e.g. missing \"" + r.Missing[0].substr(0, 60) + "\")";
        report += "\n";
    }
    std::cout << report;
    for (const TResult& r : results) {
        const std::string name = r.Name.substr(r.Name.find('/') + 1);
        const auto known = std::find_if(std::begin(kTextBars), std::end(kTextBars),
                                        [&](const TTextBar& b) { return name == b.Document; });
        if (known == std::end(kTextBars)) {
            EXPECT_EQ(r.Share, 1.0) << name << " misses paragraphs:\n" << report;
            continue;
        }
        EXPECT_GE(r.Share, known->Bar) << name << " (" << known->Reason << ")\n" << report;
        EXPECT_LT(r.Share, 1.0) << name << " matches every paragraph now: its row leaves the list of bars";
    }
    for (const TTextBar& b : kTextBars) {
        EXPECT_TRUE(std::any_of(results.begin(), results.end(),
                                [&](const TResult& r) { return r.Name == std::string("rtf/") + b.Document; }))
                << b.Document << " has no expected text";
    }
}

}  // namespace
}  // namespace vlx
