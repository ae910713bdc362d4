// Bookmarks whose ends cross the ends of fields, saved as RTF and opened
// again: a bookmark is a marker, not a group, so its start and end come back
// at the same text positions whether they stand inside a field's result or
// outside it, and the second save equals the first.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "document/document.h"
#include "document/field.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/save.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

std::string Saved(TDoc& doc) {
    static int32_t serial = 0;
    const std::string path = ::testing::TempDir() + "vlx_bookmarks_" + std::to_string(getpid()) + "_" +
                             std::to_string(++serial) + ".rtf";
    EXPECT_EQ(SaveUnderName(doc, Utf8ToUtf16(path), kFormatRtf), 0);
    doc.CloseFileHandle();
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::remove(path.c_str());
    return bytes;
}

// The main text with its field markers: "[name" and "name]" for a bookmark,
// "{" and "}" for a field; other codes left out, paragraphs joined by "|".
std::string Marked(TDoc& doc) {
    std::string out;
    for (int32_t p = 0; p < doc.Pars.Count && doc.StoryOfPar(p) == kStoryMain; ++p) {
        if (p > 0) out += '|';
        const TMemory& t = *doc.Par(p)->Text;
        for (int32_t at = 0; at < t.Size;) {
            const int32_t size = ItemSizeAt(t, at);
            if (size == 2) {
                AppendUtf8(out, ReadUnit(t.Data + at));
            } else {
                const uint8_t code = EscapeCode(t.Data + at);
                const TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
                if (f && (code == kEscFieldStart || code == kEscFieldEnd)) {
                    const bool start = code == kEscFieldStart;
                    if (f->Class == kFieldBookmark)
                        out += start ? "[" + Utf16ToUtf8(f->Text) : Utf16ToUtf8(f->Text) + "]";
                    else if (f->Class == kFieldInstruction)
                        out += start ? "{" : "}";
                }
            }
            at += size;
        }
    }
    return out;
}

struct TCase {
    const char* Name;
    const char* Body;    // the document's text, RTF
    const char* Marked;  // the text as read, with its markers
};

void PrintTo(const TCase& c, std::ostream* out) { *out << c.Name; }

#define PAGE(result) "{\\field{\\*\\fldinst PAGE }{\\fldrslt " result "}}"
#define BS(name) "{\\*\\bkmkstart " name "}"
#define BE(name) "{\\*\\bkmkend " name "}"

const TCase kCases[] = {
        {"EndsInsideResult", "a" BS("B") "b" PAGE("c" BE("B") "d") "e", "a[Bb{cB]d}e"},
        {"StartsInsideResultEndsAfter", "a" PAGE("b" BS("B") "c") "d" BE("B") "e", "a{b[Bc}dB]e"},
        {"StartsInsideResultEndsAtItsEnd", "a" PAGE("b" BS("B") "c") BE("B") "e", "a{b[Bc}B]e"},
        {"EndsAfterField", BS("B") "a" PAGE("b") BE("B") "c", "[Ba{b}B]c"},
        {"EndsWhereNestedFieldEnds",
         "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt " BS("B") "a" PAGE("1" BE("B")) "}}b", "{[Ba{1B]}}b"},
        {"EndsBetweenNestedFieldEnds",
         BS("B") "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt a" PAGE("1") BE("B") "}}b", "[B{a{1}B]}b"},
        {"CrossesTwoFields", "a" PAGE("b" BS("B") "c") "d" PAGE("e" BE("B") "f") "g", "a{b[Bc}d{eB]f}g"},
        {"CrossesParagraphs", "a" PAGE("b" BS("B") "c") "\\par d" BE("B") "e", "a{b[Bc}|dB]e"},
        // The end of a note's text is the end of its group.
        {"EmptyAtTheEndOfANote", "a{\\footnote\\ftnalt n" BS("B") BE("B") "}b", "ab"},
};

#undef PAGE
#undef BS
#undef BE

class RtfBookmarksRoundTrip : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override {
        Clock = SaveClock;
        SaveClock = [] { return TDateTime(45100.75); };
    }
    void TearDown() override { SaveClock = Clock; }
    decltype(SaveClock) Clock;
};

TEST_P(RtfBookmarksRoundTrip, MarkersComeBackWhereTheyStood) {
    const TCase& c = GetParam();
    const std::string rtf =
            std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard\\plain ") + c.Body + "\\par}";
    TDoc first(false);
    ASSERT_NE(ReadRtfText(first, rtf), 0);
    EXPECT_EQ(Marked(first), c.Marked);
    const std::string saved = Saved(first);
    TDoc second(false);
    ASSERT_NE(ReadRtfText(second, saved), 0);
    EXPECT_EQ(Marked(second), c.Marked) << saved;
    EXPECT_EQ(DumpDocument(second, kDumpRtfRoundTrip), DumpDocument(first, kDumpRtfRoundTrip));
    EXPECT_EQ(Saved(second), saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfBookmarksRoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vlx
