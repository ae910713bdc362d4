// Text outside plain Western RTF: double-byte pages in headers and notes,
// other single-byte pages among Western text, Macintosh documents and
// non-breaking spaces. Each fixture is opened, saved, opened again and saved
// again: the text of every story stays, and the second save gives the bytes
// of the first.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/save.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// The text of every story, one line per paragraph: "story:text"; special
// characters as "<kind>", the paragraph mark left out.
std::string StoryText(TDoc& doc) {
    std::string out;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        const TPlainText plain(par);
        std::u16string line;
        std::string text;
        for (int32_t k = 0; k < par.Length; ++k) {
            const char16_t c = plain.Text[k];
            if (c >= 32) {
                line += c;
                continue;
            }
            text += Utf16ToUtf8(line);
            line.clear();
            if (c != kCharParEnd) text += "<" + std::to_string(int32_t(c)) + ">";
        }
        text += Utf16ToUtf8(line);
        if (text.empty()) continue;
        out += std::to_string(doc.StoryOfPar(i)) + ":" + text + "\n";
    }
    if (!doc.Props.Title.empty()) out += "title:" + Utf16ToUtf8(doc.Props.Title) + "\n";
    return out;
}

struct TEncodingCase {
    const char* Name;
    const char* Rtf;
    const char* Text;        // the stories' text after the first reading
    const char* SavedHas;    // a phrase the first save holds ("" for none)
    const char* SavedLacks;  // a phrase it must not hold ("" for none)
};

// Story numbers: 0 main text, 1 footnotes, 3 headers and footers.
const TEncodingCase kCases[] = {
        {"japanese header and footnote",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 Times New Roman;}{\\f1\\fcharset128 MS Gothic;}}"
         "{\\header\\pard\\plain\\f1\\uc2 \\u26085\\'93\\'fa\\'96\\'7b\\'8c\\'ea\\par}"
         "\\pard\\plain\\f0 Body{\\footnote\\pard\\plain\\f1 \\'92\\'8d\\'8e\\'df\\f0  x\\par} end\\par}",
         "0:Body end\n1:注釈 x\n3:日本語\n", "\\u26085", "\\'93"},
        {"traditional chinese body under ansicpg950",
         "{\\rtf1\\ansi\\ansicpg950{\\fonttbl{\\f0\\fcharset136 MingLiU;}{\\f1\\fcharset0 Arial;}}"
         "{\\info{\\title \\'a4\\'a4}}\\f0 \\'a4\\'a4\\'a4\\'e5\\f1  A\\'a9\\par}",
         "0:中文 A©\ntitle:中\n", "\\'a9", ""},
        {"cyrillic inside western text",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}}"
         "{\\header\\pard\\plain\\f1 \\'c4\\'e0 \\f0 d\\'e9j\\'e0\\par}"
         "\\f0 Hello \\f1\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\f0  caf\\'e9{\\footnote\\pard\\plain\\f1 \\'cd\\'e5\\'f2 "
         "no\\par}\\par}",
         "0:Hello Привет café\n1:Нет no\n3:Да déjà\n", "\\fcharset204", ""},
        {"central european 1250",
         "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238{\\*\\fname Arial;}Arial CE;}}"
         "\\pard\\f0\\fs20 za\\'bf\\'f3\\'b3\\'e6 g\\'ea\\'9cl\\'b9\\par ZA\\'af\\'d3\\'a3\\'c6\\par}",
         "0:zażółć gęślą\n0:ZAŻÓŁĆ\n", "\\fcharset238", ""},
        {"mac roman document",
         "{\\rtf1\\mac\\ansicpg10000{\\fonttbl\\f0\\fswiss\\fcharset77 Helvetica;}"
         "\\f0 caf\\'8e \\'cax\\par caf\x8e\\par}",
         "0:café <11>x\n0:café\n", "\\~", "\\'a0"},
        {"mac roman symbols in text and title",
         "{\\rtf1\\mac\\ansicpg10000{\\fonttbl\\f0\\fswiss\\fcharset77 Helvetica;}{\\info{\\title \\'b9 r\\'a0}}"
         "\\f0 \\'b9\\'ad\\'b0 \\'c3x \\'dene\\par}",
         "0:π≠∞ √x ﬁne\ntitle:π r†\n", "", ""},
        {"mac japanese document",
         "{\\rtf1\\mac\\ansicpg10001{\\fonttbl\\f0\\fswiss\\fcharset77 Helvetica;\\f1\\fnil\\fcharset78 "
         "HiraKakuPro-W3;}"
         "\\f0 A \\f1\\'82\\'a8\\'93\\'c7\\'82\\'dd\\'83\\'5c\\f0  B\\'8e\\par}",
         "0:A お読みソ Bé\n", "", ""},
        {"non-breaking spaces and hyphens",
         "{\\rtf1\\ansi\\uc1{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 a\\~b\\'a0c\\u160?d\xa0"
         "e\\_f\\u8209?g\\-h\\par}",
         "0:a<11>b<11>c<11>d<11>e<12>f<12>g<15>h\n", "\\~", "\\'a0"},
};

TEST(RtfEncodingsRoundTrip, TextAndBytesStay) {
    const TFixedSaveClock clock;
    // The bytes checked below are those of the readable (not compact) form.
    const TValueScope readable(LoadSaveOptions.Flags, LoadSaveOptions.Flags & ~kLoadSaveCompactRtf);
    for (const TEncodingCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        TDoc first(false);
        ASSERT_NE(ReadRtfText(first, c.Rtf), 0);
        EXPECT_EQ(StoryText(first), c.Text);
        const std::string s1 = SavedRtf(first);
        if (*c.SavedHas) {
            EXPECT_NE(s1.find(c.SavedHas), std::string::npos) << s1;
        }
        if (*c.SavedLacks) {
            EXPECT_EQ(s1.find(c.SavedLacks), std::string::npos) << s1;
        }
        TDoc second(false);
        ASSERT_NE(ReadRtfText(second, s1), 0);
        EXPECT_EQ(StoryText(second), c.Text);
        EXPECT_EQ(SavedRtf(second), s1);
    }
}

// A no-break space or no-break hyphen that reached the model as text (from
// another format) is written as the special character the reader makes of
// it, so that the document saves to the same bytes once reopened.
TEST(RtfEncodingsRoundTrip, NoBreakCharactersAsTextSaveAsSpecialCharacters) {
    const TFixedSaveClock clock;
    TDoc first(false);
    ASSERT_NE(ReadRtfText(first, "{\\rtf1\\ansi\\f0 a}"), 0);
    TPar& par = *first.Par(first.Pars.Count - 1);
    ASSERT_NE(par.LastChar(), kCharParEnd);
    par.AppendText(u"x\u00a0y\u2011z");
    const std::string s1 = SavedRtf(first);
    EXPECT_NE(s1.find("x\\~y\\_z"), std::string::npos) << s1;
    TDoc second(false);
    ASSERT_NE(ReadRtfText(second, s1), 0);
    EXPECT_EQ(StoryText(second), "0:ax<11>y<12>z\n");
    EXPECT_EQ(SavedRtf(second), s1);
}

}  // namespace
}  // namespace vlx
