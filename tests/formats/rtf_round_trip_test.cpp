// Every RTF document of the corpus, opened, saved as RTF and opened again,
// gives the same document by the model dump (with the normalisations for
// what the format itself changes), and saving the reopened document again
// gives the same bytes as the first save.
//
// Documents whose model does not come back equal yet are listed below with
// the reason. A listed document that now comes back equal fails the test, so
// the list only ever shrinks.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/save.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = VLX_CORPUS;

struct TKnownDifference {
    const char* Name;
    const char* Reason;
};

// Documents whose reopened model differs from the first (by the dump).
const std::vector<TKnownDifference> kDumpDifferences = {
    {"jsword__doc_apachepoi_PngPicture.doc.rtf", "a picture converted to a Windows metafile comes back with the metafile's pixel size"},
    {"pandoc__image.rtf", "a picture converted to a Windows metafile comes back with the metafile's pixel size"},
    {"rtfpipe__Issue37.rtf", "a picture converted to a Windows metafile comes back with the metafile's pixel size"},
    {"rtfpipe__Issue39.rtf", "a picture converted to a Windows metafile comes back with the metafile's pixel size"},
    {"tika__testRTFRegularImages.rtf", "a picture converted to a Windows metafile comes back with the metafile's pixel size"},
};


const char* ReasonFor(const std::vector<TKnownDifference>& list, const std::string& name) {
    for (const TKnownDifference& known : list)
        if (name == known.Name) return known.Reason;
    return nullptr;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Saved(TDoc& doc) {
    static int32_t serial = 0;
    const std::string path =
        ::testing::TempDir() + "vlx_round_trip_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".rtf";
    EXPECT_EQ(SaveUnderName(doc, Utf8ToUtf16(path), kFormatRtf), 0);
    doc.CloseFileHandle();
    std::string bytes = ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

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

// The text of every story, one line per paragraph; format codes left out.
std::string StoryText(TDoc& doc) {
    std::u16string text;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        const TPlainText plain(par);
        // An empty header or footer is not written: there is nothing in it.
        if (doc.StoryOfPar(i) == kStoryHeaderFooter && par.Length == 1 && plain.Text[0] == kCharParEnd) continue;
        text += char16_t(u'0' + doc.StoryOfPar(i));
        text += u':';
        text.append(plain.Text, size_t(par.Length));
        text += u'\n';
    }
    return Utf16ToUtf8(text);
}

bool IsEmptyHeaderFooter(TDoc& doc, const TField& f) {
    if (f.Class != kFieldHeaderFooter) return false;
    for (int32_t p = f.Range.Start.Par; p <= f.Range.End.Par && p < doc.Pars.Count; ++p) {
        if (p < 0) continue;
        const TPlainText plain(*doc.Par(p));
        for (int32_t k = 0; k < doc.Par(p)->Length; ++k)
            if (plain.Text[k] != kCharParEnd) return false;
    }
    return true;
}

// What the model keeps of a document, in counts.
std::string Counts(TDoc& doc) {
    int32_t fields[16] = {};
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const TField& f = *doc.Fields.ItemAs<TField>(i);
        // An empty header or footer is not written: there is nothing in it.
        if (IsEmptyHeaderFooter(doc, f)) continue;
        if (f.Class < 16) ++fields[f.Class];
    }
    std::ostringstream out;
    out << "sections " << doc.Sections.Count << ", rows " << doc.TableRows.Count << ", shapes " << doc.Shapes.Count;
    for (int32_t c = 0; c < 16; ++c)
        if (fields[c]) out << ", class " << c << ": " << fields[c];
    return out.str();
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
    const auto clock = SaveClock;
    SaveClock = [] { return TDateTime(45100.75); };
    std::set<std::string> met;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(kCorpus / "rtf"))
        if (entry.path().extension() == ".rtf") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        const std::string name = path.filename().string();
        met.insert(name);
        SCOPED_TRACE(name);
        TDoc first(false);
        ASSERT_NE(ReadRtfText(first, ReadFile(path)), 0);
        const std::string saved = Saved(first);
        TDoc second(false);
        ASSERT_NE(ReadRtfText(second, saved), 0);
        const std::string savedAgain = Saved(second);

        const std::string before = DumpDocument(first, kDumpRtfRoundTrip);
        const std::string after = DumpDocument(second, kDumpRtfRoundTrip);
        if (ReasonFor(kDumpDifferences, name)) {
            if (before == after) ADD_FAILURE() << name << ": the dumps are now equal, remove from list";
            // The text and the objects still have to come back.
            EXPECT_EQ(StoryText(second), StoryText(first));
            EXPECT_EQ(Counts(second), Counts(first));
        } else if (before != after) {
            ADD_FAILURE() << name << ": the document read back differs:\n" << FirstDifference(before, after);
        }
        if (saved != savedAgain) {
            ADD_FAILURE() << name << ": the second save differs:\n"
                          << FirstDifference(Tokens(saved), Tokens(savedAgain));
        }
    }
    SaveClock = clock;
    EXPECT_GT(met.size(), 50u);
    for (const TKnownDifference& known : kDumpDifferences)
        EXPECT_TRUE(met.count(known.Name)) << known.Name << ": not in the corpus, remove from list";
}

}  // namespace
}  // namespace vlx
