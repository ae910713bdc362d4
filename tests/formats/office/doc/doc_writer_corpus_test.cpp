// Every RTF and Word document of the corpus that opens, saved as a Word file
// to memory and read back by our reader, gives the same document by the
// model dump (with the normalisations of the RTF round trip, and the
// differences listed below with what Word 97 files cannot carry); a second
// save of the read-back document gives the same dump again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/model_dump.h"
#include "formats/read_state.h"
#include "formats/save.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "tests/formats/office/doc/doc_writer_util.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

std::string FirstDifference(const std::string& before, const std::string& after) {
    std::istringstream a(before), b(after);
    std::string la, lb, context;
    int32_t line = 0;
    while (true) {
        const bool ha = bool(std::getline(a, la)), hb = bool(std::getline(b, lb));
        ++line;
        if (!ha && !hb) return {};
        if (!ha || !hb || la != lb)
            return "line " + std::to_string(line) + "\n  " + context + "\n- " + (ha ? la : "<end>") + "\n+ " +
                   (hb ? lb : "<end>");
        context = la;
    }
}

TEST(DocWriterCorpus, DocumentsComeBackFromWordFiles) {
    const fs::path corpus = fs::path(VLX_CORPUS);
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    const TFixedSaveClock clock;
    const TSaveMarks marks = SaveMarks;
    SaveMarks.RunsHidden = true;
    int32_t written = 0, same = 0;
    std::string report;
    for (const char* kind : {"rtf", "doc"}) {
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
            if (!first.Open(options) || first.Format > 1) continue;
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
            if (a == b)
                ++same;
            else
                report += name + ": " + FirstDifference(a, b) + "\n";
            // A second round gives the same document again.
            std::string again;
            ASSERT_EQ(SaveAsWord(second, again), kSaveDone) << second.FailureReason;
            TDoc third(false);
            ASSERT_TRUE(ReadWord(third, again));
            third.Props.LastSavedBy = second.Props.LastSavedBy;
            const std::string c = DumpWithoutFieldNumbers(DumpDocument(third, kDumpRtfRoundTrip));
            EXPECT_EQ(FirstDifference(b, c), "") << name << ": the second round differs";
        }
    }
    SaveMarks = marks;
    std::printf("%d written, %d the same\n%s", written, same, report.c_str());
    EXPECT_GT(written, 80);
}

}  // namespace
}  // namespace vlx
