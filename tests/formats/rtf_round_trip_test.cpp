// Every RTF document of the corpus, opened, saved as RTF and opened again,
// keeps its text in every story and its tables, notes, fields, bookmarks,
// pictures and sections.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "document/document.h"
#include "document/field.h"
#include "document/paragraph.h"
#include "formats/save.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = VLX_CORPUS;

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

TEST(RtfRoundTrip, CorpusDocumentsKeepTheirContent) {
    if (!fs::exists(kCorpus / "rtf")) GTEST_SKIP() << "no corpus";
    const auto clock = SaveClock;
    SaveClock = [] { return TDateTime(45100.75); };
    int32_t checked = 0;
    for (const auto& entry : fs::directory_iterator(kCorpus / "rtf")) {
        if (entry.path().extension() != ".rtf") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        TDoc first(false);
        ASSERT_NE(ReadRtfText(first, ReadFile(entry.path())), 0);
        const std::string saved = Saved(first);
        TDoc second(false);
        ASSERT_NE(ReadRtfText(second, saved), 0);
        EXPECT_EQ(StoryText(second), StoryText(first));
        EXPECT_EQ(Counts(second), Counts(first));
        ++checked;
    }
    SaveClock = clock;
    EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace vlx
