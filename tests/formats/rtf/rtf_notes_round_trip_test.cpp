// Footnotes and endnotes saved as RTF and opened again: the reference styles
// give the marks their own attributes, the character styles written around
// note references read back as they were written, and the second save of a
// reopened document equals the first.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/repairs.h"
#include "formats/save.h"
#include "foundation/unicode.h"
#include "graphics/format_records.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = VLX_CORPUS;

// Notes without a style sheet, as simple converters write them.
constexpr std::string_view kPlainNotes =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard\\plain Text\\chftn"
        "{\\footnote\\pard\\plain{\\up6\\chftn} First note.} and more\\chftn"
        "{\\footnote\\ftnalt\\pard\\plain{\\up6\\chftn} An endnote.}.\\par Next.\\par}";

// Notes with the reference styles of a word processor's style sheet; there
// is no endnote reference style.
constexpr std::string_view kStyledNotes =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
        "{\\stylesheet{\\s0 Normal;}{\\*\\cs10\\additive Default Paragraph Font;}"
        "{\\*\\cs15\\additive\\sbasedon10\\super\\b footnote reference;}}"
        "\\pard\\plain\\f1 Text{\\cs15\\super\\b\\chftn}{\\footnote\\pard\\plain{\\cs15\\super\\b\\chftn} First note.}"
        " and more{\\cs15\\super\\b\\chftn}{\\footnote\\ftnalt\\pard\\plain{\\cs15\\super\\b\\chftn} An endnote.}."
        "\\par Next.\\par}";

// Saves with a fixed clock, so that two saves can be compared byte by byte.
class RtfNotesRoundTrip : public ::testing::Test {
protected:
    // Opens `rtf`, saves it, opens the save and saves again.
    void RoundTrip(std::string_view rtf) {
        ASSERT_NE(ReadRtfText(First, rtf), 0);
        Save1 = SavedRtf(First);
        ASSERT_NE(ReadRtfText(Second, Save1), 0);
        Save2 = SavedRtf(Second);
    }

    const TFixedSaveClock Clock;
    TDoc First{false};
    TDoc Second{false};
    std::string Save1;
    std::string Save2;
};

// The note-style part of a save: the character-style entries of the style
// sheet and every "\cs" word of the body, in order.
std::string NoteStylePart(const std::string& rtf) {
    std::string part;
    size_t at = 0;
    while ((at = rtf.find("\\cs", at)) != std::string::npos) {
        size_t end = at + 3;
        while (end < rtf.size() && std::isdigit(uint8_t(rtf[end]))) ++end;
        if (end == at + 3) {
            at = end;
            continue;
        }
        // A style-sheet entry goes whole, up to its end.
        if (at >= 3 && rtf.compare(at - 3, 3, "{\\*") == 0) end = std::min(rtf.find(";}", end), rtf.size());
        part += rtf.substr(at, end - at);
        part += '\n';
        at = end;
    }
    return part;
}

// The dump line of one paragraph ("  P1 main: ...").
std::string ParLine(TDoc& doc, int32_t par) {
    const std::string dump = DumpDocument(doc, kDumpNoTimes);
    const std::string key = "  P" + std::to_string(par) + " ";
    const size_t at = dump.find(key);
    if (at == std::string::npos) return {};
    return dump.substr(at, dump.find('\n', at) - at);
}

// A table in a note keeps its width: the row is written whole though the
// note lies outside the main text being saved.
TEST_F(RtfNotesRoundTrip, ATableInANoteKeepsItsWidth) {
    RoundTrip(
            "{\\rtf1\\ansi Text\\chftn{\\footnote\\pard\\plain\\chftn  \\trowd\\trftsWidth2\\trwWidth5000"
            "\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row\\pard after} more.\\par}");
    ASSERT_EQ(First.TableRows.Count, 1);
    ASSERT_EQ(Second.TableRows.Count, 1);
    EXPECT_EQ(First.TableRows.Item(0)->TableWidth, 5000);
    EXPECT_EQ(Second.TableRows.Item(0)->TableWidth, 5000);
    EXPECT_EQ(DumpDocument(Second, kDumpRtfRoundTrip), DumpDocument(First, kDumpRtfRoundTrip));
}

TEST_F(RtfNotesRoundTrip, PlainNotesSaveTheSameBytesAgain) {
    RoundTrip(kPlainNotes);
    EXPECT_EQ(Save2, Save1);
    EXPECT_NE(Save1.find("{\\*\\cs2\\additive\\sbasedon1\\super Footnote Reference;}"), std::string::npos);
    for (int32_t k = 0; k < 2; ++k) EXPECT_TRUE(SameCharFormat(Second.NoteFormats[k], First.NoteFormats[k])) << k;
}

TEST_F(RtfNotesRoundTrip, StyledNotesSaveTheSameBytesAgain) {
    RoundTrip(kStyledNotes);
    EXPECT_EQ(Save2, Save1);
    EXPECT_EQ(NoteStylePart(Save2), NoteStylePart(Save1));
    for (int32_t k = 0; k < 2; ++k) EXPECT_TRUE(SameCharFormat(Second.NoteFormats[k], First.NoteFormats[k])) << k;
}

TEST_F(RtfNotesRoundTrip, ReferenceStylesGiveTheMarksOnlyTheirOwnAttributes) {
    RoundTrip(kStyledNotes);
    const TCharFormat& footnote = First.NoteFormats[0];
    EXPECT_EQ(footnote[kCharVerticalScript], 1);
    EXPECT_EQ(footnote[kCharBold], 1);
    for (const int32_t unset : {kCharFont, kCharSize, kCharItalic, kCharStyle, kCharLanguage})
        EXPECT_EQ(footnote[unset], kUndefined32) << unset;
    // No endnote reference style: the endnote marks keep their format.
    TDoc fresh(false);
    EXPECT_TRUE(SameCharFormat(First.NoteFormats[1], fresh.NoteFormats[1]));
    // Saved, they are written with exactly those attributes.
    EXPECT_NE(Save1.find("\\sbasedon1\\b\\super Footnote Reference;}"), std::string::npos);
    EXPECT_NE(Save1.find("\\sbasedon1\\super Endnote Reference;}"), std::string::npos);
}

TEST_F(RtfNotesRoundTrip, MapNoteReferenceStylesTakesTheStyleAsRead) {
    TDoc doc(false);
    TStyleList charStyles;
    TStyle* style = charStyles.AddNewStyle(nullptr);
    style->Name = u"ENDNOTE REFERENCE";
    style->CharFormat = UndefinedCharFormat();
    style->CharFormat[kCharSize] = 16;
    ASSERT_TRUE(MapNoteReferenceStyles(doc, charStyles));
    TCharFormat expected = UndefinedCharFormat();
    expected[kCharSize] = 16;
    EXPECT_TRUE(SameCharFormat(doc.NoteFormats[1], expected));
    EXPECT_EQ(doc.NoteFormats[0][kCharVerticalScript], 1);
    EXPECT_EQ(doc.NoteFormats[0][kCharSize], kUndefined32);
}

TEST_F(RtfNotesRoundTrip, DefaultParagraphFontEndsTheReferenceStyle) {
    RoundTrip(kPlainNotes);
    // The reference style written before each note reference reads back and
    // ends after the note; the next paragraph carries no character style.
    const std::string note = ParLine(Second, 0);
    EXPECT_NE(note.find("{cstyle 2}"), std::string::npos) << note;
    EXPECT_NE(note.find("{cstyle 3}"), std::string::npos) << note;
    EXPECT_EQ(note.rfind("{cstyle"), note.rfind("{cstyle -1}")) << note;
    const std::string next = ParLine(Second, 1);
    EXPECT_EQ(next.find("cstyle"), std::string::npos) << next;
}

TEST_F(RtfNotesRoundTrip, TabStopsOfANotesLastParagraphStayInTheNote) {
    // The note ends with its group, without a paragraph mark.
    RoundTrip(
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard\\plain Text\\chftn"
            "{\\footnote\\pard\\plain\\tx2183\\tx5619{\\up6\\chftn} First note.} more.\\par}");
    for (TDoc* doc : {&First, &Second}) {
        EXPECT_EQ(doc->Par(0)->Format.TabTable, 0);
        EXPECT_NE(doc->Par(doc->StoryFirstPar(kStoryFootnotes))->Format.TabTable, 0);
    }
    EXPECT_EQ(Save2, Save1);
}

TEST_F(RtfNotesRoundTrip, CorpusNoteStylesSaveTheSameAgain) {
    if (!fs::exists(kCorpus / "rtf")) GTEST_SKIP() << "no corpus";
    for (const char* name :
         {"pandoc__footnote.rtf", "jsword__doc_apachepoi_footnote.doc.rtf", "formatcorpus__lorem-ipsum.rtf"}) {
        SCOPED_TRACE(name);
        TDoc first(false);
        ASSERT_NE(ReadRtfText(first, ReadFileBytes(kCorpus / "rtf" / name)), 0);
        const std::string save1 = SavedRtf(first);
        TDoc second(false);
        ASSERT_NE(ReadRtfText(second, save1), 0);
        const std::string save2 = SavedRtf(second);
        EXPECT_EQ(NoteStylePart(save2), NoteStylePart(save1));
        EXPECT_NE(NoteStylePart(save1).find("Footnote Reference"), std::string::npos);
        for (int32_t k = 0; k < 2; ++k) EXPECT_TRUE(SameCharFormat(second.NoteFormats[k], first.NoteFormats[k])) << k;
    }
}

}  // namespace
}  // namespace vlx
