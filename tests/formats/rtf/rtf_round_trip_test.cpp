// Every RTF document of the corpus, opened, saved as RTF and opened again,
// gives the same document by the model dump (with the normalisations for
// what the format itself changes), and saving the reopened document again
// gives the same bytes as the first save.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/model_dump.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = VLX_CORPUS;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A short unified-style diff of the first place where two texts differ: a
// few lines of context, then at most kShown lines of each side, up to where
// the two texts agree again for kSync lines.
std::string FirstDifference(const std::string& before, const std::string& after) {
    constexpr size_t kContext = 2, kShown = 6, kSync = 3, kSearch = 400;
    const std::vector<std::string> a = Lines(before), b = Lines(after);
    size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
    const auto agree = [&](size_t i, size_t j) {
        for (size_t k = 0; k < kSync; ++k) {
            if (i + k >= a.size() || j + k >= b.size()) return i + k >= a.size() && j + k >= b.size();
            if (a[i + k] != b[j + k]) return false;
        }
        return true;
    };
    size_t endA = a.size(), endB = b.size();
    bool found = false;
    for (size_t d = 1; d <= 2 * kSearch && !found; ++d)
        for (size_t i = 0; i <= d && !found; ++i)
            if (first + i <= a.size() && first + d - i <= b.size() && agree(first + i, first + d - i)) {
                endA = first + i;
                endB = first + d - i;
                found = true;
            }
    std::ostringstream out;
    const size_t from = first > kContext ? first - kContext : 0;
    out << "@@ -" << first + 1 << "," << endA - first << " +" << first + 1 << "," << endB - first << " @@\n";
    for (size_t i = from; i < first; ++i) out << " " << a[i] << "\n";
    for (size_t i = first; i < endA && i < first + kShown; ++i) out << "-" << a[i] << "\n";
    if (endA - first > kShown) out << "-... " << endA - first - kShown << " more\n";
    for (size_t i = first; i < endB && i < first + kShown; ++i) out << "+" << b[i] << "\n";
    if (endB - first > kShown) out << "+... " << endB - first - kShown << " more\n";
    return out.str();
}

// The saves split into one control word or text piece per line, so that the
// diff of two saves shows the words that differ.
std::string Tokens(const std::string& rtf) {
    std::string out;
    for (size_t i = 0; i < rtf.size(); ++i) {
        if ((rtf[i] == '\\' || rtf[i] == '{' || rtf[i] == '}') && i > 0 && out.back() != '\n') out += '\n';
        out += rtf[i] == '\n' || rtf[i] == '\r' ? ' ' : rtf[i];
    }
    return out;
}

TEST(RtfRoundTrip, FirstDifferenceShowsTheDifferingLines) {
    EXPECT_EQ(FirstDifference("a\nb\nc\nd\ne\n", "a\nb\nc\nx\ne\n"), "@@ -4,1 +4,1 @@\n b\n c\n-d\n+x\n");
    EXPECT_EQ(FirstDifference("a\nb\n", "a\nb\nc\n"), "@@ -3,0 +3,1 @@\n a\n b\n+c\n");
    // Only the first hunk.
    EXPECT_EQ(FirstDifference("a\nb\nc\nd\ne\nf\ng\n", "a\nx\nb\nc\nd\ne\ny\n"), "@@ -2,0 +2,1 @@\n a\n+x\n");
    EXPECT_EQ(Tokens("{\\rtf1\\b x}"), "{\n\\rtf1\n\\b x\n}");
}

TEST(RtfRoundTrip, CorpusDocumentsComeBackEqual) {
    if (!fs::exists(kCorpus / "rtf")) GTEST_SKIP() << "no corpus";
    const TFixedSaveClock clock;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(kCorpus / "rtf"))
        if (entry.path().extension() == ".rtf") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        TDoc first(false);
        ASSERT_NE(ReadRtfText(first, ReadFileBytes(path)), 0);
        const std::string saved = SavedRtf(first);
        TDoc second(false);
        ASSERT_NE(ReadRtfText(second, saved), 0);
        const std::string savedAgain = SavedRtf(second);

        const std::string before = DumpDocument(first, kDumpRtfRoundTrip);
        const std::string after = DumpDocument(second, kDumpRtfRoundTrip);
        if (before != after) {
            ADD_FAILURE() << name << ": the document read back differs:\n" << FirstDifference(before, after);
        }
        if (saved != savedAgain) {
            ADD_FAILURE() << name << ": the second save differs:\n"
                          << FirstDifference(Tokens(saved), Tokens(savedAgain));
        }
    }
    EXPECT_GT(paths.size(), 50u);
}

// A SYMBOL field whose result holds a paragraph end comes back with the
// same text and the same symbol.
TEST(RtfRoundTrip, SymbolFieldWithAParagraphEndInItsResult) {
    const TFixedSaveClock clock;
    TDoc first(false);
    ASSERT_NE(ReadRtfText(first, "{\\rtf1 a{\\field{\\*\\fldinst SYMBOL 183}{\\fldrslt old\\par new}} b\\par}"), 0);
    const std::string saved = SavedRtf(first);
    TDoc second(false);
    ASSERT_NE(ReadRtfText(second, saved), 0);
    const std::string before = DumpDocument(first, kDumpRtfRoundTrip);
    EXPECT_NE(before.find("old{par}"), std::string::npos) << before;
    EXPECT_EQ(before, DumpDocument(second, kDumpRtfRoundTrip)) << saved;
    EXPECT_EQ(SavedRtf(second), saved);
}

}  // namespace
}  // namespace vlx
