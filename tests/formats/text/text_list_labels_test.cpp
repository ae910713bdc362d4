// List labels in written plain text: an opened document's labels wait for
// numbering, and the text writer numbers them before it writes. Checked on
// small documents of every kind of list and on the corpus, against the
// plain text the producing word processor wrote and the labels it wrote
// into its own files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "formats/open.h"
#include "formats/save.h"
#include "formats/text/text_encodings.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = VLX_CORPUS;

// The document written to a text file, as bytes.
std::string WrittenText(TDoc& doc, int32_t encoding = kEncodingUtf8, int32_t lineEnds = kLineEndLf) {
    const std::string path = ::testing::TempDir() + "vlx_labels_" + std::to_string(getpid()) + ".txt";
    doc.FileName = Utf8ToUtf16(path);
    TDocSavingOptions options;
    options.Format = kFormatTxt;
    options.Encoding = encoding;
    options.LineEnds = uint8_t(lineEnds);
    options.Range = MainTextRange(doc);
    EXPECT_EQ(Save(doc, options), kSaveDone);
    doc.CloseFileHandle();
    std::string bytes = ReadFileBytes(path);
    fs::remove(path);
    return bytes;
}

std::unique_ptr<TDoc> OpenFile(const fs::path& path) {
    auto doc = CreateHiddenDoc();
    TDocOpeningOptions options;
    options.Source = kSourceFile;
    options.Format = kFormatDetect;
    options.FileName = Utf8ToUtf16(path.string());
    if (!Open(*doc, options)) return nullptr;
    return doc;
}

// ---- small documents ----

// One list level of a \listtable: its number style, its label template
// ("%n" is the number of level n, "*" a bullet) and what follows the
// label (0 tab, 1 blank, 2 nothing).
struct TLevel {
    int32_t Style;
    std::string_view Template;
    int32_t Follow = 0;
};

std::string LevelRtf(const TLevel& level) {
    std::string text;  // \leveltext: its length in units, then the units
    int32_t units = 0;
    for (size_t i = 0; i < level.Template.size(); ++i, ++units) {
        const char c = level.Template[i];
        if (c == '%' && i + 1 < level.Template.size())
            text += std::string("\\'0") + level.Template[++i];
        else if (c == '*')
            text += "\\u8226 ?";
        else
            text += c;
    }
    char length[16];
    std::snprintf(length, sizeof length, "\\'%02x", unsigned(units));
    return "{\\listlevel\\levelnfc" + std::to_string(level.Style) + "\\levelstartat1\\levelfollow" +
           std::to_string(level.Follow) + "{\\leveltext" + length + text + ";}}";
}

// A document with one list (its levels) under two overrides: \ls1 and
// \ls2, which starts the list again; paragraphs are RTF after the header.
std::string ListDocument(const std::vector<TLevel>& levels, std::string_view body) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}{\\*\\listtable{\\list";
    for (const TLevel& level : levels) rtf += LevelRtf(level);
    rtf += "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
           "{\\listoverride\\listid7\\listoverridecount1{\\lfolevel\\listoverridestartat{\\listlevel\\levelstartat1}}"
           "\\ls2}}";
    rtf += body;
    rtf += "}";
    return rtf;
}

// A list paragraph: \ls (1 or 2), level and text.
std::string Item(int32_t ls, int32_t level, std::string_view text) {
    return "\\pard\\ls" + std::to_string(ls) + "\\ilvl" + std::to_string(level) + " " + std::string(text) + "\\par\n";
}
std::string Plain(std::string_view text) { return "\\pard " + std::string(text) + "\\par\n"; }

constexpr int32_t kDecimal = 0, kUpperRoman = 1, kLowerRoman = 2, kLowerLetter = 4, kBullet = 23;

struct TTextCase {
    const char* Name;
    std::string Rtf;
    std::string Text;  // written as UTF-8 with LF line ends
};

TEST(TextListLabels, OpenedDocumentsWriteTheirLabels) {
    const std::vector<TLevel> outline = {
            {kDecimal, "%0."}, {kLowerLetter, "%1)"}, {kLowerRoman, "%2."}, {kBullet, "*"}, {kUpperRoman, "%0.%4"}};
    const std::vector<TTextCase> cases = {
            {"numbers, letters, Roman numerals and bullets on five levels",
             ListDocument(outline, Item(1, 0, "One") + Item(1, 1, "Alpha") + Item(1, 1, "Beta") + Item(1, 2, "Deep") +
                                           Item(1, 2, "Deeper") + Item(1, 3, "Dot") + Item(1, 4, "Upper") +
                                           Item(1, 4, "Upper too") + Item(1, 0, "Two") + Item(1, 1, "Gamma")),
             "1. One\na) Alpha\nb) Beta\ni. Deep\nii. Deeper\n* Dot\n1.I Upper\n1.II Upper too\n2. Two\na) Gamma"},
            {"continued after an interruption, then started again",
             ListDocument({{kDecimal, "%0."}}, Item(1, 0, "One") + Item(1, 0, "Two") + Plain("Between") +
                                                       Item(1, 0, "Three") + Item(2, 0, "Again") + Item(2, 0, "More") +
                                                       Plain("After")),
             "1. One\n2. Two\nBetween\n3. Three\n1. Again\n2. More\nAfter"},
            {"what follows the label: a tab and a blank give a blank, nothing gives none",
             ListDocument({{kDecimal, "%0.", 0}, {kDecimal, "%0.%1", 1}, {kLowerLetter, "(%2)", 2}},
                          Item(1, 0, "Tab") + Item(1, 1, "Blank") + Item(1, 2, "Tight") + Item(1, 2, "Again")),
             "1. Tab\n1.1 Blank\n(a)Tight\n(b)Again"},
            {"an empty item gets its label without the blank",
             ListDocument({{kDecimal, "%0."}, {kBullet, "*"}},
                          Item(1, 0, "One") + Item(1, 0, "") + Item(1, 0, "Three") + Item(1, 1, "") + Item(1, 0, "")),
             "1. One\n2.\n3. Three\n* \n4."},
            {"the older numbering of paragraphs",
             "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
             "\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvl1\\pnstart1{\\pntxta .}}one\\par\n"
             "\\pard{\\pntext 2.\\tab}{\\*\\pn\\pnlvl1\\pnstart1{\\pntxta .}}two\\par\n"
             "\\pard{\\pntext (1)\\tab}{\\*\\pn\\pnlvl2\\pnstart4{\\pntxtb (}{\\pntxta )}}four\\par\n"
             "\\pard{\\pntext\\f1 \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb \\'b7}}dot\\par\n"
             "\\pard plain\\par}",
             "1. one\n2. two\n(4) four\n* dot\nplain"},
            {"the older numbering of common Windows editors: the body level, number formats, continuation "
             "paragraphs and labels repeated without numbering",
             "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
             "\\pard{\\pntext\\f0 1)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta)}}"
             "\\fi-360\\li720 one\\par\n"
             "{\\pntext\\f0 2)\\tab}two\\par\n"
             "\\pard{\\pntext\\f0 3)\\tab}three\\par\n"
             "\\pard{\\*\\pn\\pnlvlcont}more\\par\n"
             "\\pard{\\pntext i.\\tab}{\\*\\pn\\pnlvlbody\\pnlcrm{\\pntxta .}}roman\\par\\pard x\\par\n"
             "\\pard{\\pntext I.\\tab}{\\*\\pn\\pnlvlbody\\pnucrm{\\pntxta .}}Roman\\par\\pard x\\par\n"
             "\\pard{\\pntext a.\\tab}{\\*\\pn\\pnlvlbody\\pnlcltr{\\pntxta .}}letter\\par\\pard x\\par\n"
             "\\pard{\\pntext A.\\tab}{\\*\\pn\\pnlvlbody\\pnucltr{\\pntxta .}}Letter\\par}",
             "1) one\n2) two\n3) three\nmore\ni. roman\nx\nI. Roman\nx\na. letter\nx\nA. Letter"},
            {"continuation paragraphs of the older numbering keep the list going; a paragraph of another format "
             "after one starts its own",
             "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
             "\\pard{\\pntext\\f0 1)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnstart1\\pndec{\\pntxta)}}one\\par\n"
             "\\pard{\\*\\pn\\pnlvlcont}more\\par\n"
             "and more\\par\n"
             "\\pard{\\pntext\\f0 2)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnstart1\\pndec{\\pntxta)}}two\\par\n"
             "\\pard{\\*\\pn\\pnlvlcont}more\\par\n"
             "\\pard{\\pntext\\f0 3)\\tab}three\\par\n"
             "\\pard{\\*\\pn\\pnlvlcont}more\\par\n"
             "\\pard{\\pntext\\f0 4)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnstart1\\pndec{\\pntxta)}}four\\par\n"
             "\\pard{\\*\\pn\\pnlvlcont}more\\par\n"
             "\\pard{\\pntext i.\\tab}{\\*\\pn\\pnlvlbody\\pnlcrm{\\pntxta .}}roman\\par\n"
             "\\pard plain\\par}",
             "1) one\nmore\nand more\n2) two\nmore\n3) three\nmore\n4) four\nmore\ni. roman\nplain"},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc doc(false);
        ASSERT_NE(ReadRtfText(doc, c.Rtf), 0) << c.Rtf;
        EXPECT_TRUE(doc.ListLabelsStale);  // opening leaves the numbering to its users
        EXPECT_EQ(WrittenText(doc), c.Text) << c.Rtf;
        EXPECT_FALSE(doc.ListLabelsStale);
    }
}

// RTF also carries the labels, as \listtext for readers that do not number
// lists; a just-opened document is numbered before it is written.
TEST(TextListLabels, SavedRtfCarriesTheNumberedLabels) {
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc, ListDocument({{kDecimal, "%0."}}, Item(1, 0, "One") + Item(1, 0, "Two"))), 0);
    ASSERT_TRUE(doc.ListLabelsStale);
    const std::string rtf = SavedRtf(doc);
    EXPECT_NE(rtf.find("{\\listtext"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("2."), std::string::npos) << rtf;
    EXPECT_FALSE(doc.ListLabelsStale);
}

// ---- the corpus ----

// The text Word wrote for its own list document, with line ends as it
// wrote them (CR) and its byte-order mark, against ours. What is honestly
// different is normalised first, each with its reason:
// - Word writes a bullet level's bullet character ("•", "➢", and "•" for
//   a symbol-font tick); a text file of ours gets "* " for every bullet;
// - Word writes the positive first-line indent of the tick list as three
//   blanks before the bullet; our text keeps no indents;
// - Word ends the file with a line end for the last paragraph mark; ours
//   has none there.
TEST(TextListLabels, WordsListDocumentWritesWordsLabels) {
    const fs::path document = kCorpus / "rtf" / "jsword__doc_apachepoi_Lists.doc.rtf";
    if (!fs::exists(document)) GTEST_SKIP() << "no corpus";
    std::unique_ptr<TDoc> doc = OpenFile(document);
    ASSERT_TRUE(doc);
    const std::string ours = WrittenText(*doc, kEncodingUtf8Bom, kLineEndCr);

    std::istringstream in(ReadFileBytes((kCorpus / "rtf" / "expected" / "jsword__doc_apachepoi_Lists.doc.rtf.txt")));
    std::string expected;
    for (std::string line; std::getline(in, line, '\r');) {
        for (const std::string_view bullet : {"\u2022 ", "\u27A2 ", "   \u2022 "})
            if (line.rfind(bullet, 0) == 0) line = "* " + line.substr(bullet.size());
        expected += line + "\r";
    }
    ASSERT_FALSE(expected.empty());
    expected.pop_back();
    EXPECT_EQ(ours, expected);
}

// Documents of other programs whose own labels (the \listtext they wrote
// beside each list paragraph, or the numbers of their converter's HTML)
// our text must show: restarts, continuations, Roman numerals, brackets.
struct TCorpusCase {
    const char* Document;
    std::vector<std::string> Lines;
};

TEST(TextListLabels, CorpusListsShowTheirProducersLabels) {
    if (!fs::exists(kCorpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus";
    const std::vector<TCorpusCase> cases = {
            {"rtfpipe__rtf2xml_nested_lists_indents_word.rtf",
             {"1. this is a list", "this should belong to the list above",
              "2. This is a continuation (so should still be in same list).", "3. Third point",
              "1. This list should start new, but should be part of big list", "2. like wise for this",
              "* bulleted list should belong to above"}},
            {"tika__testRTFListLibreOffice.rtf", {"1. one", "2. two", "3. three", "* first", "* third"}},
            {"tika__testRTFVarious.rtf", {"* Bullet 1", "1) Number bullet 1", "3) Number bullet 3"}},
            {"rtfpipe__RtfTestDocument.rtf", {"1. Bold", "10. Background color", "12. Normal text", "* Item 2"}},
            {"rtfpipe__Issue46.rtf", {"I. Align left :", "II. Align right:", "IV. Align justified:"}},
            {"rtfpipe__ListGoogle.rtf", {"1. Item 1", "2. Item 2"}},
    };
    for (const TCorpusCase& c : cases) {
        SCOPED_TRACE(c.Document);
        std::unique_ptr<TDoc> doc = OpenFile(kCorpus / "rtf" / c.Document);
        ASSERT_TRUE(doc);
        const std::string text = "\n" + WrittenText(*doc) + "\n";
        for (const std::string& line : c.Lines) EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace vlx
