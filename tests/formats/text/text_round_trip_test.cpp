// Plain text saved by the text writer and read back by the text reader: the
// same paragraphs in every encoding and line-end style, and a text file
// read and saved unchanged gives the same bytes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/save.h"
#include "formats/text/text_encodings.h"
#include "formats/text/text_reader.h"
#include "foundation/unicode.h"
#include "tests/document/caret_test_support.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The paragraphs' plain text without their end marks.
std::vector<std::u16string> ParTexts(TDoc& doc) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        const TPlainText plain(par);
        std::u16string text(plain.Text, size_t(par.Length));
        if (!text.empty() && text.back() == kCharParEnd) text.pop_back();
        out.push_back(text);
    }
    return out;
}

// Reads the bytes of a text file in the encoding into doc; the line-end
// style the reader found.
uint8_t ReadBack(TDoc& doc, std::string_view bytes, int32_t encoding) {
    bytes.remove_prefix(ByteOrderMark(encoding).size());
    TPlainTextInput input;
    input.Pos = reinterpret_cast<const uint8_t*>(bytes.data());
    input.End = input.Pos + bytes.size();
    input.AtEnd = true;
    TPar* current = doc.Par(0);
    const uint8_t style = ReadTextParagraphs(doc, current, input, encoding, PlainTextStartFormat(nullptr)).Style();
    // What opening does after the reader: the paragraphs are the main text.
    doc.StoryParCounts[kStoryMain] = doc.Pars.Count;
    doc.SectionsChanged();
    return style;
}

struct TSample {
    int32_t Encoding;
    std::u16string_view Text;
};
constexpr TSample kSamples[] = {
        {kEncodingUtf8, u"Gr\u00FC\u00DFe \u4E2D \U0001F600"},
        {kEncodingUtf8Bom, u"\u20AC 5 \U00020000"},
        {kEncodingUtf16LE, u"\u0416\u0438\u0437\u043D\u044C \U0001F600"},
        {kEncodingUtf16BE, u"\u05E9\u05DC\u05D5\u05DD \u4E2D"},
        {kEncodingCp1250, u"\u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148"},
        {kEncodingCp1251, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {kEncodingCp1252, u"caf\u00E9 \u20AC na\u00EFve"},
        {kEncodingCp1253, u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"},
        {kEncodingCp1254, u"\u011Fa\u015F\u0131 \u0130"},
        {kEncodingCp1255, u"\u05E9\u05DC\u05D5\u05DD"},
        {kEncodingCp1256, u"\u0645\u0631\u062D\u0628\u0627"},
        {kEncodingCp1257, u"\u0101\u017Eu\u013C\u0137"},
};

class TextRoundTrip : public testing::Test {
protected:
    TextRoundTrip() {
        char pattern[] = "/tmp/vlx-roundtrip-XXXXXX";
        Dir = mkdtemp(pattern);
    }
    ~TextRoundTrip() override { fs::remove_all(Dir); }

    uint8_t Save(TDoc& doc, const fs::path& path, int32_t encoding, int32_t style) {
        doc.FileName = Utf8ToUtf16(path.string());
        TDocSavingOptions o;
        o.Format = kFormatTxt;
        o.Encoding = encoding;
        o.LineEnds = uint8_t(style);
        o.Range = MainTextRange(doc);
        return vlx::Save(doc, o);
    }

    fs::path Dir;
};

TEST_F(TextRoundTrip, EveryEncodingAndLineEndStyleGivesTheSameText) {
    for (const TSample& sample : kSamples) {
        for (int32_t style = 0; style < kLineEndStyleCount; ++style) {
            test::TCaretDoc t;
            t.Text(u"First line");
            t.Text(sample.Text);
            t.Text(u"");
            t.Add({test::Txt(u"a"), test::Esc(kEscSpecialChar, int32_t(kCharTab)), test::Txt(u"b"),
                   test::Esc(kEscSpecialChar, int32_t(kCharNonBreakingSpace)), test::Txt(u"c")});
            t.Text(u"last");
            const fs::path path = Dir / "saved.txt";
            ASSERT_EQ(Save(t.Doc, path, sample.Encoding, style), kSaveDone);
            const std::string bytes = FileBytes(path);

            TDoc back;
            const uint8_t foundStyle = ReadBack(back, bytes, sample.Encoding);
            EXPECT_EQ(ParTexts(back), ParTexts(t.Doc)) << sample.Encoding << " " << style;
            EXPECT_EQ(foundStyle, style) << sample.Encoding << " " << style;

            // Saved again in what the reader found, the file is the same.
            const fs::path again = Dir / "again.txt";
            ASSERT_EQ(Save(back, again, sample.Encoding, foundStyle), kSaveDone);
            EXPECT_EQ(FileBytes(again), bytes) << sample.Encoding << " " << style;
            back.CloseFileHandle();
            t.Doc.CloseFileHandle();
        }
    }
}

TEST_F(TextRoundTrip, ATextFileReadAndSavedUnchangedKeepsItsBytes) {
    // Lone line feeds and blank lines, as editors write them.
    const std::string files[] = {"one\n\ntwo\nthree", "a\r\nb\r\n\r\nc", "x\ry\r\rz", "\xEF\xBB\xBFm\xC3\xBC\n\nn"};
    for (const std::string& file : files) {
        const int32_t encoding = file.starts_with("\xEF\xBB\xBF") ? kEncodingUtf8Bom : kEncodingUtf8;
        TDoc doc;
        const uint8_t style = ReadBack(doc, file, encoding);
        const fs::path path = Dir / "same.txt";
        ASSERT_EQ(Save(doc, path, encoding, style), kSaveDone);
        EXPECT_EQ(FileBytes(path), file);
        doc.CloseFileHandle();
    }
}

}  // namespace
}  // namespace vlx
