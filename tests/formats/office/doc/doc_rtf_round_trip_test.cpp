// Every Word document of the corpus, opened, saved as RTF and opened again,
// gives the same document by the model dump (with the normalisations for
// what RTF itself changes).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/model_dump.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "tests/formats/dump_difference.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// The documents that come back with a known difference, and why.
struct TKnownDifference {
    const char* Document;
    const char* Reason;
};
constexpr TKnownDifference kKnownDifferences[] = {
        {"poi__footnote.doc", "a Word file's fields are put in text order when it opens, an RTF file's are not"},
        {"poi__test-fields.doc", "a Word file's fields are put in text order when it opens, an RTF file's are not"},
        {"poi__watermark.doc", "a Word file's fields are put in text order when it opens, an RTF file's are not"},
        {"tika__testWORD_various.doc",
         "a Word file's fields are put in text order when it opens, an RTF file's are not"},
};

bool KnownToDiffer(const std::string& name) {
    for (const TKnownDifference& k : kKnownDifferences)
        if (name == k.Document) return true;
    return false;
}

TEST(DocRtfRoundTrip, CorpusDocumentsComeBackEqual) {
    const fs::path corpus = fs::path(VLX_CORPUS) / "doc";
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    const TFixedSaveClock clock;
    // A save names its user as the last to save.
    const std::u16string user = GeneralOptions.UsrName;
    GeneralOptions.UsrName = u"Tester";
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(corpus))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    int32_t compared = 0;
    for (const fs::path& path : paths) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        TDoc first(false);
        TDocOpeningOptions options;
        options.Source = kSourceFile;
        options.FileName = Utf8ToUtf16(path.string());
        if (!Open(first, options) || first.Format != 1) continue;  // not a Word file we read
        const std::string saved = SavedRtf(first);
        TDoc second(false);
        ASSERT_NE(ReadRtfText(second, saved), 0);
        const std::string before = DumpDocument(first, kDumpRtfRoundTrip);
        const std::string after = DumpDocument(second, kDumpRtfRoundTrip);
        // Of those, all but the fields' numbers must agree.
        const bool known = KnownToDiffer(name);
        const std::string a = known ? DumpWithoutFieldNumbers(before) : before;
        const std::string b = known ? DumpWithoutFieldNumbers(after) : after;
        if (a != b) ADD_FAILURE() << name << ": the document read back differs: " << FirstDumpDifference(a, b);
        ++compared;
    }
    GeneralOptions.UsrName = user;
    EXPECT_GT(compared, 20);
}

}  // namespace
}  // namespace vlx
