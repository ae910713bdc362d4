// Every ODT document of the corpus opens (the encrypted one is refused with
// its reason), and where the corpus holds the text another program made of
// it (the producing word processor's plain text, another converter's
// document tree or Markdown, the source text), our paragraphs match it,
// each document at least to its bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/read_state.h"
#include "formats/text/text_writer.h"
#include "foundation/unicode.h"
#include "tests/formats/office/odt/odt_test_package.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = VLX_CORPUS;

// Documents whose text matches fewer than all expected paragraphs: the
// share each must reach and why it falls short. Every other document with
// an expected text must match every paragraph.
struct TTextBar {
    const char* Document;
    double Bar;
    const char* Reason;
};
constexpr TTextBar kTextBars[] = {
        {nullptr, 0.0, nullptr},  // every document with an expected text matches it whole
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<TDoc> Open(const fs::path& path, std::string& failure) {
    auto doc = std::make_unique<TDoc>(false);
    doc->OpenOptions.SuppressOpenError = 1;
    doc->OpenOptions.NoFormatQuestion = 1;
    TDocOpeningOptions options;
    options.FileName = Utf8ToUtf16(path.string());
    if (vlx::Open(*doc, options) && doc->Format == kFormatOdt) return doc;
    failure = doc->FailureReason;
    return nullptr;
}

// A paragraph as compared: spaces, tabs and controls collapsed, trimmed.
std::string Normalise(std::u16string_view text) {
    std::u16string out;
    bool space = false;
    for (const char16_t c : text) {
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

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> pars;
    const std::u16string text = Utf8ToUtf16(bytes);
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
        std::string par = Normalise(std::u16string_view(text).substr(start, i - start));
        if (!par.empty()) pars.push_back(par);
        start = i + 1;
    }
    return pars;
}

// The paragraphs of another converter's document tree: the words (Str),
// code (Code) and spaces of each block (Para, Plain, Header), a line break
// ending a line as in a plain-text file.
std::vector<std::string> NativeParagraphs(const std::string& bytes) {
    std::vector<std::string> pars;
    std::u16string text;
    const auto flush = [&] {
        std::string par = Normalise(text);
        if (!par.empty()) pars.push_back(par);
        text.clear();
    };
    // The string literal that starts at `at` (a double quote), unescaped.
    const auto literal = [&](size_t& at) {
        std::string word;
        ++at;
        while (at < bytes.size() && bytes[at] != '"') {
            if (bytes[at] == '\\' && at + 1 < bytes.size()) {
                ++at;
                if (std::isdigit(uint8_t(bytes[at]))) {
                    uint32_t code = 0;
                    while (at < bytes.size() && std::isdigit(uint8_t(bytes[at])))
                        code = code * 10 + (bytes[at++] - '0');
                    word += Utf16ToUtf8(code > 0xFFFF ? u"?" : std::u16string(1, char16_t(code)));
                    continue;
                }
                if (bytes[at] == 'n') {
                    word += ' ';
                    ++at;
                    continue;
                }
            }
            word += bytes[at++];
        }
        ++at;
        return word;
    };
    const auto startsWith = [&](size_t at, std::string_view word) { return bytes.compare(at, word.size(), word) == 0; };
    for (size_t at = 0; at < bytes.size();) {
        if (startsWith(at, "Str \"")) {
            at += 4;
            text += Utf8ToUtf16(literal(at));
        } else if (startsWith(at, "Code (")) {
            const size_t close = bytes.find(')', at);
            at = close == std::string::npos ? bytes.size() : bytes.find('"', close);
            if (at == std::string::npos) break;
            text += Utf8ToUtf16(literal(at));
        } else if (startsWith(at, "Space") || startsWith(at, "SoftBreak")) {
            text += u' ';
            at += 5;
        } else if (startsWith(at, "LineBreak") || startsWith(at, "Para") || startsWith(at, "Plain") ||
                   startsWith(at, "Header")) {
            flush();
            at += 4;
        } else if (bytes[at] == '"') {
            literal(at);  // an attribute or a link target
        } else {
            ++at;
        }
    }
    flush();
    return pars;
}

// Our paragraphs of every story as lines, as a plain-text file has them:
// each paragraph with its list label, line, page and column breaks ending
// lines too.
std::vector<std::string> OurParagraphs(TDoc& doc) {
    std::u16string text;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        text += PlainListLabel(par);
        const TPlainText plain(par);
        for (int32_t k = 0; k < par.Length; ++k) {
            const char16_t c = plain.Text[k];
            const bool end = c == kCharParEnd || c == kCharLineBreak || c == kCharPageBreak || c == kCharColumnBreak ||
                             c == kPlainSectionBreak || c == kPlainRowEnd;
            text += end ? u'\n' : c;
        }
        text += u'\n';
    }
    return Lines(Utf16ToUtf8(text));
}

std::string WithoutLabel(const std::string& par) {
    const size_t space = par.find(' ');
    if (space == std::string::npos || space == 0 || space > 6) return par;
    return par.substr(space + 1);
}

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
// once): the same text, the same with or without a list label, or nine
// tenths alike.
double MatchShare(const std::vector<std::string>& expected, std::vector<std::string> ours,
                  std::vector<std::string>& missing) {
    if (expected.empty()) return 1.0;
    int32_t found = 0;
    for (const std::string& e : expected) {
        auto it = std::find(ours.begin(), ours.end(), e);
        if (it == ours.end())
            it = std::find_if(ours.begin(), ours.end(), [&](const std::string& o) {
                return WithoutLabel(o) == WithoutLabel(e) || o == WithoutLabel(e) || WithoutLabel(o) == e;
            });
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

// The paragraphs of another converter's Markdown: each block of lines
// joined, list markers, emphasis and link targets left out.
std::vector<std::string> MarkdownParagraphs(const std::string& bytes) {
    std::vector<std::string> pars;
    std::string block;
    const auto flush = [&] {
        std::string par = Normalise(Utf8ToUtf16(block));
        if (!par.empty()) pars.push_back(par);
        block.clear();
    };
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos) {
            flush();
            continue;
        }
        line = line.substr(at);
        if (line.rfind("- ", 0) == 0 || line.rfind("* ", 0) == 0 || line.rfind("> ", 0) == 0) {
            flush();
            line = line.substr(2);
        }
        std::string plain;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '*' || c == '_' || c == '[' || c == '`') continue;
            if (c == ']' && i + 1 < line.size() && line[i + 1] == '(') {
                i = std::min(line.find(')', i), line.size());
                continue;
            }
            if (c == ']') continue;
            plain += c;
        }
        block += (block.empty() ? "" : " ") + plain;
    }
    flush();
    return pars;
}

// The expected text of a document: the word processor's, else the source
// text, else another converter's tree or Markdown; empty when the corpus has
// none.
std::vector<std::string> Expected(const std::string& stem) {
    const fs::path folder = kCorpus / "odt" / "expected";
    const std::string base = stem.substr(0, stem.find('.'));
    if (fs::exists(folder / (stem + ".odt.word.txt"))) {
        // The word processor's text ends with its note separators.
        std::vector<std::string> lines = Lines(ReadFile(folder / (stem + ".odt.word.txt")));
        std::erase_if(lines, [](const std::string& l) { return l.find_first_not_of('-') == std::string::npos; });
        return lines;
    }
    if (fs::exists(folder / (base + ".txt"))) return Lines(ReadFile(folder / (base + ".txt")));
    if (fs::exists(folder / (stem + ".native"))) return NativeParagraphs(ReadFile(folder / (stem + ".native")));
    if (fs::exists(folder / (stem + ".md"))) return MarkdownParagraphs(ReadFile(folder / (stem + ".md")));
    return {};
}

TEST(OdtCorpus, EveryDocumentOpensAndItsTextMatchesTheExpectedText) {
    if (!fs::exists(kCorpus / "odt")) GTEST_SKIP() << "no corpus";
    struct TResult {
        double Share;
        std::string Name;
        std::vector<std::string> Missing;
    };
    std::vector<TResult> results;
    int32_t files = 0;
    for (const auto& item : fs::directory_iterator(kCorpus / "odt")) {
        if (!item.is_regular_file() || item.path().extension() != ".odt") continue;
        ++files;
        const std::string name = item.path().filename().string();
        SCOPED_TRACE(name);
        std::string failure;
        std::unique_ptr<TDoc> doc = Open(item.path(), failure);
        if (name == "tika__testODTEncrypted.odt") {
            EXPECT_FALSE(doc);
            EXPECT_NE(failure.find("encrypted"), std::string::npos) << failure;
            continue;
        }
        ASSERT_TRUE(doc) << failure;
        const std::vector<std::string> expected = Expected(item.path().stem().string());
        if (expected.empty()) continue;
        TResult r{0.0, name, {}};
        r.Share = MatchShare(expected, OurParagraphs(*doc), r.Missing);
        results.push_back(std::move(r));
    }
    EXPECT_EQ(files, 25);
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
                                        [&](const TTextBar& b) { return b.Document && r.Name == b.Document; });
        if (known == std::end(kTextBars)) {
            EXPECT_EQ(r.Share, 1.0) << r.Name << " misses paragraphs:\n" << report;
            continue;
        }
        EXPECT_GE(r.Share, known->Bar) << r.Name << " (" << known->Reason << ")\n" << report;
        EXPECT_LT(r.Share, 1.0) << r.Name << " matches every paragraph now: its row leaves the list of bars";
    }
}

// Every document saved as RTF reads back as the same model.
TEST(OdtCorpus, EveryDocumentSavesAsRtfAndReadsBackTheSame) {
    if (!fs::exists(kCorpus / "odt")) GTEST_SKIP() << "no corpus";
    for (const auto& item : fs::directory_iterator(kCorpus / "odt")) {
        if (!item.is_regular_file() || item.path().extension() != ".odt") continue;
        SCOPED_TRACE(item.path().filename().string());
        std::string failure;
        std::unique_ptr<TDoc> doc = Open(item.path(), failure);
        if (!doc) continue;  // the encrypted one, checked above
        TDoc back(false);
        ASSERT_NE(ReadRtfText(back, SavedRtf(*doc)), 0);
        NormaliseForComparison(*doc);
        NormaliseForComparison(back);
        EXPECT_EQ(DumpDocument(*doc, kDumpRtfRoundTrip), DumpDocument(back, kDumpRtfRoundTrip));
    }
}

// The legacy StarOffice package has no "mimetype" entry: it fails the ODT
// test and is not read as ODT.
TEST(OdtCorpus, TheLegacyPackageIsNotTakenForOdt) {
    const fs::path sxw = kCorpus / "odt" / "tika__testStarOffice-6.0-writer.sxw";
    if (!fs::exists(sxw)) GTEST_SKIP() << "no corpus";
    std::string failure;
    EXPECT_FALSE(Open(sxw, failure));
}

}  // namespace
}  // namespace vlx
