// The Word binary writer on small documents built in code: the bytes it
// writes for the edge cases of its structures, and what our reader and an
// independent checker read back.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "editing/style_commands.h"
#include "formats/office/doc/doc_reader.h"
#include "formats/office/doc/doc_writer.h"
#include "formats/open.h"
#include "formats/save.h"
#include "foundation/date_time.h"
#include "foundation/handles.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "graphics/format_records.h"
#include "tests/formats/office/doc/doc_writer_util.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// One saved Word file with its three streams already cut out of the compound storage, so a test
// can look at raw bytes by stream offset. Word starts with the file information block, whose
// fields say where the structures in Table begin. Data may be empty, and the huge row test asserts
// that it is not before reading from it.
struct TWritten {
    std::string File;
    std::vector<uint8_t> Word, Table, Data;
};

// Fills the caller's document from RTF, saves it to memory and splits the result into streams. The
// document stays with the caller so that it can be compared with what reads back. The checks are
// EXPECT and ADD_FAILURE because ASSERT needs a function returning void, so after a failed read or
// save the test goes on with whatever was produced.
TWritten WriteRtfAsWord(TDoc& doc, const std::string& rtf) {
    EXPECT_NE(ReadRtfText(doc, rtf), 0) << rtf;
    TWritten w;
    EXPECT_EQ(SaveAsWord(doc, w.File), kSaveDone) << doc.FailureReason;
    w.Word = WordStream(w.File, u"WordDocument");
    w.Table = WordStream(w.File, u"1Table");
    w.Data = WordStream(w.File, u"Data");
    // Each fault the checker reports becomes a failure of the calling test, so a test that goes
    // through this helper also checks the file's structure without asking for it.
    for (const std::string& fault : CheckWordFile(w.File)) ADD_FAILURE() << fault;
    return w;
}

// Finds a run of bytes at any offset. Word stores numbers low byte first, so the patterns passed
// in have their opcodes reversed: sprm 0x2A0C is looked for as 0x0C, 0x2A. Patterns include the
// operand where possible, since two bytes alone could turn up by chance in a whole stream.
bool Contains(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// The piece's fc: bit 30 set for 8-bit text.
bool EightBit(const TWritten& w) {
    // The block's field at 0x1A2 is the offset of the piece table in the table stream. The sum
    // below skips the type byte and 4-byte length (5), the two character positions that bound a
    // single piece (8) and the piece's leading flags (2), 15 bytes in all. It holds for one piece
    // with no property runs ahead of the table.
    const uint32_t clx = Le32(w.Word, 0x1A2);
    return (Le32(w.Table, clx + 5 + 8 + 2) & 0x40000000u) != 0;
}

// Sets the global save settings to hidden for the length of a test and puts the old ones back at
// its end. The member copy is taken before the constructor's body changes the global, and the
// destructor also runs when an ASSERT leaves the test early, so the change does not leak into the
// next test.
struct TSaveScope {
    TSaveMarks Marks = SaveMarks;
    TSaveScope() { SaveMarks.RunsHidden = true; }
    ~TSaveScope() { SaveMarks = Marks; }
};

TEST(DocWriter, TextWidthFollowsEveryCharacterOfTheTextStream) {
    const TSaveScope scope;
    // The width is chosen once for the whole text stream, not per story. The accented e and the
    // euro sign are both in code page 1252 and keep 8-bit text, although the euro's code point,
    // 8364, is far above 255. Alpha is not in that page, so one of them in a footnote widens the
    // main text too.
    struct TCase {
        const char* Rtf;
        bool EightBit;
    } cases[] = {
            {R"({\rtf1 plain caf\u233? text\par})", true},
            {R"({\rtf1 price 5\u8364?\par})", true},
            {R"({\rtf1 alpha \u945?\par})", false},
            // Only the field instruction holds a Greek letter.
            {R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://x/\u945?"}{\fldrslt link}}\par})", false},
            {R"({\rtf1 note{\chftn{\footnote\pard {\chftn} \u945?}}\par})", false},
    };
    for (const TCase& c : cases) {
        TDoc doc(false);
        const TWritten w = WriteRtfAsWord(doc, c.Rtf);
        EXPECT_EQ(EightBit(w), c.EightBit) << c.Rtf;
        TDoc back(false);
        // A wrong width would garble the text or shift it, so the main text is also compared after
        // reading back. ASSERT stops the test here because the comparison means nothing on a
        // document that failed to load.
        ASSERT_TRUE(ReadWord(back, w.File)) << c.Rtf;
        EXPECT_EQ(MainText(back), MainText(doc)) << c.Rtf;
    }
}

TEST(DocWriter, StoriesAndTheirLengths) {
    const TSaveScope scope;
    {
        TDoc doc(false);
        const TWritten w = WriteRtfAsWord(doc, R"({\rtf1 one\par two\par})");
        // The block counts characters per story: main text at 0x4C, footnotes at 0x50, headers at
        // 0x54 and endnotes at 0x60. Each paragraph adds its mark, so "one" and "two" give 3 + 1 +
        // 3 + 1 = 8. Stories that do not exist must count 0, because the stories lie one after
        // another and the lengths are what separates them.
        EXPECT_EQ(Le32(w.Word, 0x4C), 8u);  // "one\r" "two\r"
        EXPECT_EQ(Le32(w.Word, 0x50), 0u);
        EXPECT_EQ(Le32(w.Word, 0x54), 0u);
        EXPECT_EQ(Le32(w.Word, 0x60), 0u);
    }
    {
        TDoc doc(false);
        const TWritten w = WriteRtfAsWord(
                doc, R"({\rtf1{\header\pard head\par}main{\chftn{\footnote\pard {\chftn} the note\par}}\par})");
        // Footnote and header stories are only required to be non-empty here, since their exact
        // lengths include marks the format adds. The paragraph counts and the dump below check the
        // content itself.
        EXPECT_GT(Le32(w.Word, 0x50), 0u);
        EXPECT_GT(Le32(w.Word, 0x54), 0u);
        TDoc back(false);
        ASSERT_TRUE(ReadWord(back, w.File));
        EXPECT_EQ(back.StoryParCounts[kStoryFootnotes], doc.StoryParCounts[kStoryFootnotes]);
        EXPECT_EQ(back.StoryParCounts[kStoryHeaderFooter], doc.StoryParCounts[kStoryHeaderFooter]);
        EXPECT_EQ(DumpWithoutFieldNumbers(DumpDocument(back, kDumpRtfRoundTrip)),
                  DumpWithoutFieldNumbers(DumpDocument(doc, kDumpRtfRoundTrip)));
    }
}

TEST(DocWriter, HiddenNoteSeparatorsComeBack) {
    const TSaveScope scope;
    // Runs through the four combinations of two bits: bit 0 is for footnotes and bit 1 for
    // endnotes. The document has one footnote and no headers, so nothing but the separators can
    // call for a header story.
    for (uint8_t flags = 0; flags < 4; ++flags) {
        TDoc doc(false);
        ASSERT_NE(ReadRtfText(doc, R"({\rtf1 main{\chftn{\footnote\pard {\chftn} the note\par}}\par})"), 0);
        doc.NoteSeparator = flags;
        std::string file;
        ASSERT_EQ(SaveAsWord(doc, file), kSaveDone) << doc.FailureReason;
        for (const std::string& fault : CheckWordFile(file)) ADD_FAILURE() << fault;
        const std::vector<uint8_t> word = WordStream(file, u"WordDocument"), table = WordStream(file, u"1Table");
        // The separator stories of footnotes (first) and endnotes (fourth):
        // two empty paragraphs where the separator is hidden, none else.
        if (Le32(word, 0xF6) != 0) {
            // The table at 0xF2 is a list of 4-byte character positions, and a story's length is
            // the difference of two neighbours. Stepping 12 bytes goes from story 0 to story 3.
            // With flags 1, story 0 must have length 0 and story 3 length 2, as a clear bit is
            // what writes the two paragraph marks.
            const uint32_t hdd = Le32(word, 0xF2);
            for (uint32_t kind = 0; kind < 2; ++kind)
                EXPECT_EQ(Le32(table, hdd + 12 * kind + 4) - Le32(table, hdd + 12 * kind),
                          (flags & (1u << kind)) ? 0u : 2u)
                        << int(flags);
        } else {
            EXPECT_EQ(flags, 3);
        }
        TDoc back(false);
        ASSERT_TRUE(ReadWord(back, file));
        EXPECT_EQ(back.NoteSeparator, flags);
        EXPECT_EQ(MainText(back), MainText(doc));
    }
}

// An empty bookmark comes back where it was, and so do bookmarks that end
// where another begins.
TEST(DocWriter, EmptyBookmarksComeBackInPlace) {
    const TSaveScope scope;
    TDoc doc(false);
    // The name e starts and ends at character 4, inside "Beautiful". The name a covers characters
    // 10 to 13 and b begins at 13, so a start and an end share one position, and mixing up their
    // order would stretch or empty one of the two.
    const TWritten w = WriteRtfAsWord(doc, R"({\rtf1 Beau{\*\bkmkstart e}{\*\bkmkend e}tiful {\*\bkmkstart a}one)"
                                           R"({\*\bkmkend a}{\*\bkmkstart b}two{\*\bkmkend b}\par})");
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, w.File));
    EXPECT_EQ(DumpWithoutFieldNumbers(DumpDocument(back, kDumpRtfRoundTrip)),
              DumpWithoutFieldNumbers(DumpDocument(doc, kDumpRtfRoundTrip)));
}

TEST(DocWriter, IndexEntriesAreHiddenTextWithoutFieldEntries) {
    const TSaveScope scope;
    TDoc doc(false);
    const TWritten w = WriteRtfAsWord(doc, R"({\rtf1 word{\field{\*\fldinst XE "entry"}}\par})");
    // The value at 0x11E is the length of the main text's field table. The XE field is the one
    // field in this document, so a length of 0 shows that it was given no entry there.
    EXPECT_EQ(Le32(w.Word, 0x11E), 0u);              // no PlcfFldMom
    // The opcode 0x0802 with operand 1 marks the characters of the field as hidden field text.
    // With no entry in the field table, this property is what tells a reader that the run is not
    // ordinary text.
    EXPECT_TRUE(Contains(w.Word, {0x02, 0x08, 1}));  // sprmCFFldVanish
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, w.File));
    EXPECT_EQ(DumpWithoutFieldNumbers(DumpDocument(back, kDumpRtfRoundTrip)),
              DumpWithoutFieldNumbers(DumpDocument(doc, kDumpRtfRoundTrip)));
}

TEST(DocWriter, PropertyListsOfTheEdgeCases) {
    const TSaveScope scope;
    // Automatic space before: 280 then the automatic flag.
    {
        TDoc doc(false);
        ASSERT_NE(ReadRtfText(doc, R"({\rtf1 x\par})"), 0);
        // The model marks automatic spacing with a negative value, which must not reach the file
        // as a distance. The bytes looked for are opcode 0xA413 with 0x0118, which is 280 twips,
        // followed directly by opcode 0x245B with 1.
        doc.Par(0)->Format.SpaceBefore = -20;
        std::string file;
        ASSERT_EQ(SaveAsWord(doc, file), kSaveDone);
        EXPECT_TRUE(Contains(WordStream(file, u"WordDocument"), {0x13, 0xA4, 0x18, 0x01, 0x5B, 0x24, 0x01}));
    }
    // A red background is the palette's highlight 6; an orange one is shading.
    {
        TDoc doc(false);
        const TWritten w = WriteRtfAsWord(
                doc,
                R"({\rtf1{\colortbl;\red255\green0\blue0;\red255\green128\blue0;}{\highlight1 red}{\highlight2 orange}\par})");
        // Opcode 0x2A0C is the highlight, which holds just a palette index. Orange has no exact
        // entry, so it goes out as opcode 0xCA71, character shading, whose operand of 10 bytes has
        // room for full colours.
        EXPECT_TRUE(Contains(w.Word, {0x0C, 0x2A, 0x06}));
        EXPECT_TRUE(Contains(w.Word, {0x71, 0xCA, 10}));
    }
    // One user style: the first after the fixed istds.
    {
        TDoc doc(false);
        const TWritten w = WriteRtfAsWord(doc, R"({\rtf1{\stylesheet{\s0 Normal;}{\s1 Mine;}}{\pard\s1 x\par}})");
        // The field at 0xA2 is the offset of the style sheet in the table stream. Its first two
        // bytes give the size of the header that follows, and the next two are the number of style
        // slots, hence the read at +2.
        const uint32_t stsh = Le32(w.Word, 0xA2);
        // Istds 0..14 are the fixed ones; the user style is istd 15 of 16.
        EXPECT_EQ(Le16(w.Table, stsh + 2), 16u);
        TDoc back(false);
        ASSERT_TRUE(ReadWord(back, w.File));
        ASSERT_EQ(back.Styles.Count, doc.Styles.Count);
        // The paragraph is looked up through its own style index, not by position in the list, so
        // this also shows that the index was mapped to slot 15 and back.
        EXPECT_EQ(back.Styles.Style(back.Par(0)->Format.Style)->Name, u"Mine");
    }
    // A one-column section with the default header distance: neither
    // sprmSCcolumns nor sprmSDyaHdrTop.
    {
        TDoc doc(false);
        const TWritten w = WriteRtfAsWord(doc, R"({\rtf1 x\par})");
        // The section table begins with two 4-byte character positions, as there is one section,
        // and then the section's descriptor. The 4-byte offset of the properties comes after 2
        // bytes of that descriptor, so it is read at 8 + 2.
        const uint32_t sed = Le32(w.Word, 0xCA);
        const uint32_t sepx = Le32(w.Table, sed + 8 + 2);
        // The properties themselves are in the main stream: a 2-byte length and then that many
        // bytes. Cutting out exactly this part matters for the two negative checks below, which
        // could fail on the same bytes elsewhere in the stream.
        const std::vector<uint8_t> sprms(w.Word.begin() + sepx + 2, w.Word.begin() + sepx + 2 + Le16(w.Word, sepx));
        EXPECT_FALSE(Contains(sprms, {0x0B, 0x50}));
        EXPECT_FALSE(Contains(sprms, {0x17, 0xB0}));
        // The page width, opcode 0xB01F, must be there. Without this check an empty or misplaced
        // slice would pass the two checks before it.
        EXPECT_TRUE(Contains(sprms, {0x1F, 0xB0}));
    }
}

TEST(DocWriter, HugeRowPropertiesGoToDataOnce) {
    const TSaveScope scope;
    // Forty bordered cells make a row definition of 41 edges at 2 bytes and 40 cell records of 20
    // bytes, about 880 bytes. That does not fit the 512-byte pages that hold paragraph properties,
    // so it has to go elsewhere. The same row is written twice to see whether its properties are
    // shared.
    std::string row = R"(\trowd)";
    for (int32_t c = 1; c <= 40; ++c) row += "\\clbrdrt\\brdrs\\cellx" + std::to_string(200 * c);
    std::string cells;
    for (int32_t c = 1; c <= 40; ++c) cells += "\\intbl c\\cell";
    const std::string rtf = "{\\rtf1 " + row + cells + "\\row " + row + cells + "\\row\\pard after\\par}";
    TDoc doc(false);
    const TWritten w = WriteRtfAsWord(doc, rtf);
    ASSERT_FALSE(w.Data.empty());
    // Both rows refer to the one copy (sprmPHugePapx2 at offset 0).
    EXPECT_EQ(Le16(w.Data, 0) + 2u, w.Data.size());
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, w.File));
    // Reading both rows back shows that the second one's reference leads to the shared copy too.
    // The count is asserted first because the next line takes row 1.
    ASSERT_EQ(back.TableRows.Count, 2);
    EXPECT_EQ(back.TableRows.Item(1)->CellCount, 40);
    EXPECT_EQ(DumpDocument(back, kDumpRtfRoundTrip), DumpDocument(doc, kDumpRtfRoundTrip));
}

TEST(DocWriter, LongBookmarkNamesStayDistinct) {
    const TSaveScope scope;
    // The names are 261 characters long and differ in their last one alone. Cutting both at 255
    // would leave two equal strings of the letter b, so the writer has to make them differ within
    // the limit.
    const std::string stem(260, 'b');
    const std::string rtf = "{\\rtf1 {\\*\\bkmkstart " + stem + "1}one{\\*\\bkmkend " + stem + "1} {\\*\\bkmkstart " +
                            stem + "2}two{\\*\\bkmkend " + stem + "2}\\par}";
    TDoc doc(false);
    const TWritten w = WriteRtfAsWord(doc, rtf);
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, w.File));
    std::vector<std::u16string> names;
    // Bookmarks are kept as fields of their own class in the model, with the name as the field's
    // text, so they are picked out of the list by class.
    for (int32_t i = 0; i < back.Fields.Count; ++i)
        if (back.Fields.Item(i)->Class == kFieldBookmark) names.push_back(back.Fields.Item(i)->Text);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_LE(names[0].size(), 255u);
}

TEST(DocWriter, SavingLeavesTheDocumentAsItWas) {
    const TSaveScope scope;
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc, R"({\rtf1{\footnote x}text{\field{\*\fldinst PAGE}{\fldrslt 1}}\par})"), 0);
    // The save puts the field list in text order, as every writer's does.
    const std::string unedited = DumpWithoutFieldNumbers(DumpDocument(doc));
    // One edit in the history, to be undone after the save.
    doc.BeginOperation(kUndoOperation);
    ASSERT_GE(EnsureBuiltInStyle(doc, kStyleHeading1), 0);
    doc.EndOperation(doc.PopOperation());
    const bool modified = doc.Modified;
    // The position in the history, its length and the saved mark must all survive. This save goes
    // to a string, so the document still has to count as unsaved in its own file.
    const int32_t undoIndex = doc.UndoIndex, operations = doc.Operations.Count, savedMark = doc.SavedMark;
    const std::string before = DumpWithoutFieldNumbers(DumpDocument(doc));
    std::string file;
    ASSERT_EQ(SaveAsWord(doc, file), kSaveDone);
    EXPECT_EQ(DumpWithoutFieldNumbers(DumpDocument(doc)), before);
    EXPECT_EQ(doc.Modified, modified);
    EXPECT_EQ(doc.UndoIndex, undoIndex);
    EXPECT_EQ(doc.Operations.Count, operations);
    EXPECT_EQ(doc.SavedMark, savedMark);
    // Undoes the added heading style. Had the save left a step of its own in the history, this
    // call would take back that step and the style would still be in the dump.
    doc.Undo();
    EXPECT_EQ(DumpWithoutFieldNumbers(DumpDocument(doc)), unedited);
}

TEST(DocWriter, SavesOntoAFileThatOpensAsWord) {
    const TSaveScope scope;
    // The process number in the name keeps test processes that run at the same time from writing
    // to one file.
    const fs::path path = fs::path(::testing::TempDir()) / ("vlx_docw_" + std::to_string(getpid()) + ".doc");
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc, R"({\rtf1{\info{\title The title}{\author An author}}Saved\par})"), 0);
    // The format comes from the extension of the name passed to the lookup, not from the path, so
    // any name ending in .doc does here.
    ASSERT_EQ(SaveUnderName(doc, Utf8ToUtf16(path.string()), FormatOfFileName(u"x.doc")), kSaveDone);
    // Lets go of the saved file before a second document opens the same path.
    doc.CloseFileHandle();
    TDoc back(false);
    TDocOpeningOptions options;
    options.FileName = Utf8ToUtf16(path.string());
    ASSERT_TRUE(Open(back, options));
    EXPECT_EQ(back.Format, kFormatDoc);
    EXPECT_EQ(MainText(back), u"Saved");
    EXPECT_EQ(back.Props.Title, u"The title");
    EXPECT_EQ(back.Props.Author, u"An author");
    back.CloseFileHandle();
    // The independent reader finds the streams and the summary properties.
    // The system's interpreter, where the distribution installs the reader.
    if (std::system("/usr/bin/python3 -c 'import olefile' >/dev/null 2>&1") == 0) {
        // The metadata comes back as bytes, hence the b prefixes. The code page is a signed 16-bit
        // property, so 65001 for UTF-8 can show up as 65001 - 65536 = -535. The last assertion
        // compares the size recorded at 0x40 of the main stream with the stream's real length.
        const std::string script =
                "import olefile,sys\n"
                "o=olefile.OleFileIO(sys.argv[1])\n"
                "assert o.exists('WordDocument') and o.exists('1Table')\n"
                "m=o.get_metadata()\n"
                "assert m.title==b'The title', m.title\n"
                "assert m.author==b'An author', m.author\n"
                "assert m.codepage in (65001, -535), m.codepage\n"
                "assert o.exists('\\x05DocumentSummaryInformation')\n"
                "w=o.openstream('WordDocument').read()\n"
                "assert int.from_bytes(w[0x40:0x44],'little')==len(w)\n";
        const fs::path py = path.string() + ".py";
        std::ofstream(py) << script;
        EXPECT_EQ(std::system(("/usr/bin/python3 '" + py.string() + "' '" + path.string() + "'").c_str()), 0);
        fs::remove(py);
    }
    fs::remove(path);
}

// A save to a file shows its progress by main-text paragraphs, as the
// other writers do, and ends it.
TEST(DocWriter, SavingToAFileShowsItsProgress) {
    // This test needs the opposite setting from the scope used elsewhere: with hidden runs there
    // would be no progress to observe. The old settings are kept and put back by hand.
    const TSaveMarks marks = SaveMarks;
    SaveMarks.RunsHidden = false;
    const fs::path path = fs::path(::testing::TempDir()) / ("vlx_docp_" + std::to_string(getpid()) + ".doc");
    TDoc doc(false);
    std::string rtf = "{\\rtf1 ";
    for (int32_t i = 0; i < 600; ++i) rtf += "Paragraph " + std::to_string(i) + "\\par ";
    ASSERT_NE(ReadRtfText(doc, rtf + "}"), 0);
    TUndoWindowServices& ui = UndoWindowServices();
    // The callbacks are global, so the whole set is copied before three of them are replaced. The
    // RTF has been read by then, and progress from reading cannot mix with the calls counted here.
    const TUndoWindowServices kept = ui;
    int32_t maximum = -1, ends = 0;
    bool success = false;
    std::vector<int32_t> positions;
    ui.BeginProgress = [&](int32_t m, std::u16string_view) { maximum = m; };
    ui.SetProgress = [&](int32_t position) { positions.push_back(position); };
    ui.EndProgress = [&](bool done) {
        ++ends;
        success = done;
    };
    const uint8_t result = SaveUnderName(doc, Utf8ToUtf16(path.string()), FormatOfFileName(u"x.doc"));
    // The callbacks hold references to this function's local variables and must be gone before it
    // returns. That is why the result is kept and asserted only after the callbacks, settings and
    // file are cleaned up: an ASSERT returns at once.
    ui = kept;
    SaveMarks = marks;
    doc.CloseFileHandle();
    fs::remove(path);
    ASSERT_EQ(result, kSaveDone) << doc.FailureReason;
    EXPECT_GE(maximum, 600);
    // The position is reported at multiples of 256 paragraphs. For 600 paragraphs these are 256
    // and 512, as the next, 768, lies beyond the end. Finishing is told by the single end call,
    // not by a last position.
    EXPECT_EQ(positions, (std::vector<int32_t>{256, 512}));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(success);
}

TEST(DocWriter, SelectionsStartingInATableOrEndingInAFieldGiveWholeStructures) {
    const TSaveScope scope;
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc, R"({\rtf1 \trowd\cellx2000\cellx4000\intbl one\cell\intbl two\cell\row\pard )"
                               R"(before {\field{\*\fldinst PAGE}{\fldrslt 12}} after\par})"),
              0);
    const int32_t last = doc.StoryParCounts[kStoryMain] - 1;
    // From the second cell to inside the field's result.
    TDocRange range{{1, 0}, {last, 8}};
    std::string file;
    ASSERT_EQ(SaveAsWord(doc, file, &range), kSaveDone) << doc.FailureReason;
    for (const std::string& fault : CheckWordFile(file)) ADD_FAILURE() << fault;
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, file));
    const std::u16string text = MainText(back);
    EXPECT_EQ(text.substr(0, 3), u"two");
    // The text ahead of the field must be there and the text behind it must not: completing the
    // field may not pull in the rest of the paragraph.
    EXPECT_NE(text.find(u"before"), std::u16string::npos);
    EXPECT_EQ(text.find(u"after"), std::u16string::npos);
}

TEST(DocWriter, DocumentsAtTheModelsLimitsSaveAndReadBack) {
    const TSaveScope scope;
    // A row of 63 cells, 1,000 bookmarks of 300-character names alike in
    // their first 255, 64 unequal columns.
    std::string rtf = "{\\rtf1 \\trowd";
    for (int32_t c = 1; c <= 63; ++c) rtf += "\\cellx" + std::to_string(150 * c);
    for (int32_t c = 1; c <= 63; ++c) rtf += "\\intbl x\\cell";
    rtf += "\\row\\pard ";
    // A stem of 295 characters and a five-digit number from 10000 to 10999 make 300-character
    // names that are all different, but whose differences lie well past character 255.
    const std::string stem(295, 'n');
    for (int32_t b = 0; b < 1000; ++b) {
        const std::string name = stem + std::to_string(10000 + b);
        rtf += "{\\*\\bkmkstart " + name + "}w{\\*\\bkmkend " + name + "} ";
    }
    rtf += "\\par}";
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc, rtf), 0);
    ASSERT_EQ(doc.TableRows.Count, 1);
    TTableRow& row = *doc.TableRows.Item(0);
    // The borders are set directly in the model, after reading. Even cells get style 26 and odd
    // cells style 27, so neighbours differ and the written style list shows whether the cell order
    // is kept. The colour is stored with red in the low byte: red 0x56, green 0x34, blue 0x12.
    for (int32_t c = 0; c < 63; ++c)
        for (int32_t side = 0; side < 4; ++side) {
            row.Cells[c].Borders[side].Style = 26 + (c & 1);
            row.Cells[c].Borders[side].Width = 30;
            row.Cells[c].Borders[side].Color = 0x123456;
        }
    TSectionFormat& columns = doc.Sections.Item(0)->Format;
    columns.ColumnCount = 64;
    columns.EqualColumns = 0;
    // Each column gets its own width, so a lost or shifted column shows: column 63 must come back
    // as 100 + 63 = 163.
    for (int32_t c = 0; c < 64; ++c) {
        columns.Columns[c].Width = 100 + c;
        columns.Columns[c].GapAfter = 20;
    }
    std::string file;
    ASSERT_EQ(SaveAsWord(doc, file), kSaveDone) << doc.FailureReason;
    for (const std::string& fault : CheckWordFile(file)) ADD_FAILURE() << fault;
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, file));
    ASSERT_EQ(back.TableRows.Count, 1);
    EXPECT_EQ(back.TableRows.Item(0)->CellCount, 63);
    // The first cell, an odd one and the last cover both styles and the far end of the row.
    for (int32_t c : {0, 1, 62}) {
        const TBorder& b = back.TableRows.Item(0)->Cells[c].Borders[kBorderTop];
        EXPECT_EQ(b.Style, 1) << c;  // an opened table holds single cell borders
        EXPECT_EQ(b.Color, 0x123456) << c;
    }
    // The wide border styles in full, and the colours outside the palette,
    // in the row's properties (stored in "Data": they pass a page).
    const std::vector<uint8_t> data = WordStream(file, u"Data");
    // The operand of opcode 0xD662 has one byte per side, 63 x 4 = 252, and starts with cell 0's
    // four sides in style 26, then cell 1's in 27.
    EXPECT_TRUE(Contains(data, {0x62, 0xD6, 252, 26, 26, 26, 26, 27, 27}));
    // Opcode 0xD61A holds the top borders' colours alone, at 4 bytes per cell, which is again 63 x
    // 4 = 252. The first colour reads red, green, blue and a zero byte.
    EXPECT_TRUE(Contains(data, {0x1A, 0xD6, 252, 0x56, 0x34, 0x12, 0x00}));
    std::set<std::u16string> names;
    for (int32_t i = 0; i < back.Fields.Count; ++i)
        if (back.Fields.Item(i)->Class == kFieldBookmark) names.insert(back.Fields.Item(i)->Text);
    // A set drops equal names, so a size of 1,000 means that no two names became the same when
    // they were shortened.
    EXPECT_EQ(names.size(), 1000u);
    EXPECT_EQ(back.Sections.Item(0)->Format.ColumnCount, 64);
    EXPECT_EQ(back.Sections.Item(0)->Format.Columns[63].Width, 163);
}

// A document whose last section is empty keeps it: the file says it was
// written here, so the reader keeps the paragraph after the last break.
TEST(DocWriter, AnEmptyLastSectionComesBack) {
    TDoc doc(false);
    const TWritten w = WriteRtfAsWord(doc, "{\\rtf1 text\\sect\\sectd\\landscape\\pard\\par}");
    ASSERT_EQ(doc.Sections.Count, 2);
    EXPECT_EQ(Le32(w.Word, kFibProductOffset), kOwnWordProduct);
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, w.File));
    EXPECT_EQ(back.Sections.Count, 2);
    // Two sections with one paragraph each: "text" and the empty one after the break. Dropping the
    // last paragraph would take the landscape section with it, as a section needs a paragraph to
    // hold it.
    EXPECT_EQ(back.StoryParCounts[kStoryMain], 2);
    EXPECT_EQ(DumpDocument(back, kDumpRtfRoundTrip), DumpDocument(doc, kDumpRtfRoundTrip));
}

// Paragraph border styles a BRC80 cannot hold (outset 26, inset 27) and
// border colours outside the palette come back as they were; so do the
// colours of cell borders and cell shading.
TEST(DocWriter, BordersAndShadingReadBackInFull) {
    struct TCase {
        const char* Style;
        int32_t Model;
        const char* Colour;  // colour table entry 1
        int32_t Rgb;
        // The paragraph's top BRC80: 30 twips are 12 eighths of a point, the
        // default spacing of 80 twips 4 points.
        uint8_t Brc80Style, Ico;
    };
    // The colours are given with red in the low byte, so red 18, green 52, blue 86 becomes
    // 0x563412. The old border record can hold just a palette index, and this colour lies nearer
    // to dark blue, index 9, than to black. Styles 27 and 26 are replaced there by 15 and 14.
    const TCase cases[] = {
            {"brdrinset", 27, "\\red255\\green0\\blue0;", 0x0000FF, 15, 6},
            {"brdroutset", 26, "\\red255\\green0\\blue0;", 0x0000FF, 14, 6},
            {"brdrinset", 27, "\\red18\\green52\\blue86;", 0x563412, 15, 9},
            {"brdrdb", 3, "\\red18\\green52\\blue86;", 0x563412, 3, 9},
            {"brdrs", 1, "\\red0\\green0\\blue255;", 0xFF0000, 1, 2},
    };
    for (const TCase& c : cases) {
        const std::string border = std::string("\\") + c.Style + "\\brdrw30\\brdrcf1";
        const std::string rtf = std::string("{\\rtf1{\\colortbl;") + c.Colour + "}\\pard\\brdrt" + border +
                                " para\\par\\trowd\\trcbpat1\\clcbpat1\\clbrdrt" + border +
                                "\\cellx2000\\intbl cell\\cell\\row\\pard\\par}";
        TDoc doc(false);
        const TWritten w = WriteRtfAsWord(doc, rtf);
        // Opcode 0x6424 is the paragraph's top border in the old form: width, style, colour index
        // and spacing. Older readers get this approximation, while the checks below show that the
        // exact style and colour are stored as well.
        EXPECT_TRUE(Contains(w.Word, {0x24, 0x64, 12, c.Brc80Style, c.Ico, 4})) << c.Style << " " << c.Rgb;
        TDoc back(false);
        ASSERT_TRUE(ReadWord(back, w.File)) << c.Style;
        const TPar* par = back.Par(0);
        // The paragraph format holds a reference to a shared border set, not the borders
        // themselves, so the set is looked up first.
        const TBorder& top = GetBorderSet(par->Format.Borders).Sides[kBorderTop];
        EXPECT_EQ(top.Style, c.Model) << c.Style << " " << c.Rgb;
        EXPECT_EQ(top.Color, c.Rgb) << c.Style << " " << c.Rgb;
        ASSERT_EQ(back.TableRows.Count, 1);
        const TTableCell& cell = back.TableRows.Item(0)->Cells[0];
        EXPECT_EQ(cell.Borders[kBorderTop].Style, 1) << c.Style << " " << c.Rgb;  // cells hold single borders
        EXPECT_EQ(cell.Borders[kBorderTop].Color, c.Rgb) << c.Style << " " << c.Rgb;
        EXPECT_EQ(cell.Shading, c.Rgb) << c.Style << " " << c.Rgb;
        EXPECT_EQ(back.TableRows.Item(0)->BackgroundColor, c.Rgb) << c.Style << " " << c.Rgb;
    }
}

// A highlight outside the Word palette travels as character shading, and a
// style that takes away its base style's shading says so.
TEST(DocWriter, ShadingOutsideThePaletteAndNoShadingComeBack) {
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc,
                          "{\\rtf1{\\colortbl;\\red171\\green221\\blue241;\\red0\\green0\\blue0;}"
                          "{\\stylesheet{\\s0 Normal;}{\\s1\\cbpat2 Dark;}{\\s2\\sbasedon1 Light;}}"
                          "\\pard\\s2 {\\highlight1 marked} plain\\par}"),
              0);
    const int32_t light = doc.Styles.IndexOfName(u"Light");
    ASSERT_GE(light, 0);
    // Light is based on Dark, which is shaded black. The automatic colour set here means no
    // shading, and it differs from saying nothing: if the writer left it out, Light would inherit
    // the black on reading.
    doc.Styles.Style(light)->ParFormat.Shading = kAutoColor;
    std::string file;
    ASSERT_EQ(SaveAsWord(doc, file), kSaveDone) << doc.FailureReason;
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, file));
    TCharFormat marked;
    // Position 1 is inside the word "marked", away from the edges of the run.
    back.CharFormatAtParPos(0, 1, marked);
    // Red 171, green 221, blue 241 are 0xAB, 0xDD, 0xF1, which with red in the low byte give
    // 0xF1DDAB. The exact value shows that the colour was not moved to a palette entry.
    EXPECT_EQ(marked[kCharHighlight], 0xF1DDAB);
    ASSERT_GE(back.Styles.IndexOfName(u"Light"), 0);
    EXPECT_EQ(back.Styles.Style(back.Styles.IndexOfName(u"Light"))->ParFormat.Shading, kAutoColor);
    EXPECT_EQ(DumpDocument(back, kDumpRtfRoundTrip), DumpDocument(doc, kDumpRtfRoundTrip));
}

// A count taken of a document, to compare the saved one with what reads back.
int64_t CountOfFields(const TDoc& doc, uint8_t fieldClass) {
    int64_t n = 0;
    for (TField* f : doc.Fields) n += f->Class == fieldClass ? 1 : 0;
    return n;
}

// Nine levels of a list, each with a picture bullet; paragraphs on each.
std::string PictureBulletList(const std::string& png, int32_t listNumber) {
    // Builds the list tables alone: one picture, nine levels that all name picture 0, and an
    // override that makes the list available as ls1. The caller adds the paragraphs that use it.
    std::string rtf =
            "{\\*\\listtable{\\*\\listpicture{\\*\\shppict{\\pict\\pngblip\\picw2\\pich2\\picwgoal200"
            "\\pichgoal200 " +
            png + "}}}{\\list\\listtemplateid1";
    for (int32_t level = 0; level < 9; ++level)
        rtf += "{\\listlevel\\levelnfc23\\levelstartat1\\levelpicture0{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}}";
    rtf += "\\listid" + std::to_string(listNumber) + "}}{\\*\\listoverridetable{\\listoverride\\listid" +
           std::to_string(listNumber) + "\\listoverridecount0\\ls1}}";
    return rtf;
}

TEST(DocWriter, LargeDocumentsSaveAndReadBackWhole) {
    const TSaveScope scope;
    const std::string png =
            "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001149444154789c63f8cfc0c0f01f8c801"
            "8001df003fdd3d07d260000000049454e44ae426082";
    // A case gives its text as a function, so that the large strings are built when their case
    // runs instead of all at once. The count picks the one quantity that the case puts under load.
    struct TCase {
        const char* Name;
        std::function<std::string()> Rtf;
        std::function<int64_t(const TDoc&)> Count;  // equal in the saved and the read document
        int64_t Expected;
    } cases[] = {
            {"100,000 paragraphs of distinct formats",
             [] {
                 std::string rtf;
                 // The indent runs through 1,000 values and the spacing changes after each full
                 // round, giving 1,000 x 100 = 100,000 different pairs. For n = 12345 the indent
                 // is 3450 and the spacing 120, so no two paragraphs can share their properties.
                 for (int32_t n = 0; n < 100000; ++n)
                     rtf += "\\pard\\li" + std::to_string(n % 1000 * 10) + "\\sa" + std::to_string(n / 1000 * 10) +
                            " p\\par ";
                 return rtf;
             },
             [](const TDoc& doc) { return int64_t(doc.StoryParCounts[kStoryMain]); }, 100000},
            {"the same list on 10,000 paragraphs",
             [] {
                 std::string rtf =
                         "{\\*\\listtable{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc0\\levelstartat1"
                         "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid7}}"
                         "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";
                 for (int32_t n = 0; n < 10000; ++n) rtf += "\\pard\\ls1 item\\par ";
                 return rtf;
             },
             [](const TDoc& doc) {
                 int64_t n = 0;
                 for (int32_t i = 0; i < doc.StoryParCounts[kStoryMain]; ++i) n += doc.Par(i)->Format.List != 0;
                 return n;
             },
             10000},
            {"10,000 bookmarks with 300-character names",
             [] {
                 std::string rtf;
                 const std::string stem(295, 'm');
                 for (int32_t b = 0; b < 10000; ++b) {
                     const std::string name = stem + std::to_string(10000 + b);
                     rtf += "{\\*\\bkmkstart " + name + "}w{\\*\\bkmkend " + name + "} ";
                     if (b % 100 == 99) rtf += "\\par ";
                 }
                 return rtf + "\\par";
             },
             [](const TDoc& doc) { return CountOfFields(doc, kFieldBookmark); }, 10000},
            {"picture bullets on every level",
             [&png] {
                 std::string rtf = PictureBulletList(png, 5);
                 for (int32_t level = 0; level < 9; ++level)
                     rtf += "\\pard\\ls1\\ilvl" + std::to_string(level) + " level\\par ";
                 return rtf;
             },
             [](const TDoc& doc) {
                 const auto* list = HandleTo<TAutoList>(THandle(doc.Par(0)->Format.List));
                 int64_t n = 0;
                 // The null test in the loop condition makes a lost list count as 0 and fail the
                 // comparison instead of crashing.
                 for (int32_t level = 0; list && level < 9; ++level) n += list->Levels[level].PictureBullet != nullptr;
                 return n;
             },
             9},
            {"2,000 floating pictures",
             [&png] {
                 std::string rtf;
                 for (int32_t n = 0; n < 2000; ++n) {
                     rtf += "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom1440\\shpwr3"
                            "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal1440"
                            "\\pichgoal1440 " +
                            png + "}}}}}";
                     // Ten pictures are anchored in each paragraph, 200 paragraphs in all, so many
                     // anchors lie close together.
                     if (n % 10 == 9) rtf += "text\\par ";
                 }
                 return rtf;
             },
             [](const TDoc& doc) { return CountOfFields(doc, kFieldShapeAnchor); }, 2000},
            {"500 sections with six headers and footers each",
             [] {
                 std::string rtf = "\\facingp ";
                 for (int32_t n = 0; n < 500; ++n) {
                     rtf += "\\sectd\\titlepg{\\headerl\\pard hl\\par}{\\headerr\\pard hr\\par}{\\headerf\\pard "
                            "hf\\par}"
                            "{\\footerl\\pard fl\\par}{\\footerr\\pard fr\\par}{\\footerf\\pard ff\\par}\\pard body";
                     // The last section ends with a paragraph, since one more section break would
                     // open section 501. With 500 sections of six slots the expected count is
                     // 3,000.
                     rtf += n < 499 ? "\\sect " : "\\par";
                 }
                 return rtf;
             },
             [](const TDoc& doc) {
                 int64_t n = 0;
                 for (TSection* section : doc.Sections)
                     for (TField* slot : section->HeaderFooter) n += slot != nullptr;
                 return n;
             },
             3000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc doc(false);
        const TWritten w = WriteRtfAsWord(doc, "{\\rtf1\\ansi " + c.Rtf() + "}");
        // The count is first checked on the document read from RTF. This keeps something lost by
        // the RTF reader from passing unnoticed, because the comparison after it would find two
        // equally short documents.
        EXPECT_EQ(c.Count(doc), c.Expected);
        TDoc back(false);
        ASSERT_TRUE(ReadWord(back, w.File));
        EXPECT_EQ(c.Count(back), c.Count(doc));
        EXPECT_EQ(MainText(back), MainText(doc));
    }
}

// A PNG of random pixels, stored without compression: about 3 x width x
// height bytes, as hex for RTF.
std::string RandomPngHex(uint32_t width, uint32_t height) {
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (1 + 3 * width));
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        // Each row of a PNG begins with a filter byte, and 0 means that the pixels are stored as
        // they are. A row is therefore 1 + 3 x width bytes.
        raw.push_back(0);
        for (uint32_t x = 0; x < 3 * width; ++x) {
            // A fixed seed gives the same picture in each run, and the unsigned product wraps by
            // design. The byte is taken from bits 16 to 23 because the low bits of such a
            // generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            raw.push_back(uint8_t(seed >> 16));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    // Level 0 stores the data without compressing it, so the size of the file can be foretold. The
    // call replaces the bound in packedSize with the real length, which the buffer is then cut to.
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 0);
    packed.resize(packedSize);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Writes one PNG chunk: length, type, data, checksum, with numbers high byte first. The length
    // counts the data alone, while the checksum covers the type and the data, which is why these
    // two are joined in one buffer first.
    const auto chunk = [&png](const char* type, const std::vector<uint8_t>& data) {
        const uint32_t n = uint32_t(data.size());
        for (int32_t k = 3; k >= 0; --k) png.push_back(uint8_t(n >> (8 * k)));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
        for (int32_t k = 3; k >= 0; --k) png.push_back(uint8_t(crc >> (8 * k)));
    };
    std::vector<uint8_t> header;
    for (const uint32_t v : {width, height})
        for (int32_t k = 3; k >= 0; --k) header.push_back(uint8_t(v >> (8 * k)));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * png.size());
    for (const uint8_t b : png) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

// A file beyond 7 MB needs more FAT sectors than the header lists: the
// storage chains them through DIFAT sectors, and the file reads back.
TEST(DocWriter, AFileBeyondSevenMegabytesTakesTheDifatPath) {
    const TSaveScope scope;
    TDoc doc(false);
    // At 1700 x 1600 the rows take 5,101 x 1,600 = 8,161,600 bytes. The header lists 109 FAT
    // sectors, each covering 128 sectors of 512 bytes, or 7,143,424 bytes together, so this
    // picture alone goes past what the header can reach.
    ASSERT_NE(ReadRtfText(doc, "{\\rtf1 Big{\\pict\\pngblip\\picwgoal2000\\pichgoal2000 " + RandomPngHex(1700, 1600) +
                                       "}picture\\par}"),
              0);
    ASSERT_EQ(doc.Shapes.Count, 1);
    std::string file;
    ASSERT_EQ(SaveAsWord(doc, file), kSaveDone) << doc.FailureReason;
    EXPECT_GT(file.size(), size_t(7) << 20);
    const std::vector<uint8_t> bytes(file.begin(), file.begin() + 512);
    // The check proves that the test really takes the longer path. If the picture or the sector
    // size changed so that this became 0, the rest would pass without testing the chain.
    EXPECT_GT(Le32(bytes, 72), 0u);  // the number of DIFAT sectors
    for (const std::string& fault : CheckWordFile(file)) ADD_FAILURE() << fault;
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, file));
    EXPECT_EQ(MainText(back), MainText(doc));
    ASSERT_EQ(back.Shapes.Count, 1);
    EXPECT_EQ(back.Shapes.Item(0)->PictureWidth, 1700);
    EXPECT_EQ(back.Shapes.Item(0)->PictureHeight, 1600);
    // The independent reader follows the DIFAT too: it finds every stream
    // at the size ours reads.
    const fs::path path = fs::path(::testing::TempDir()) / ("vlx_difat_" + std::to_string(getpid()) + ".doc");
    std::ofstream(path, std::ios::binary).write(file.data(), std::streamsize(file.size()));
    const std::string command = "/usr/bin/python3 " + std::string(VLX_TEST_DATA) + "/ole/olefile_dump.py '" +
                                path.string() + "' > '" + path.string() + ".txt' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(path.string() + ".txt");
    const std::string listing{std::istreambuf_iterator<char>(in), {}};
    fs::remove(path);
    fs::remove(path.string() + ".txt");
    // The script's exit code 2 is treated as a missing module and skips what is left, after our
    // own reader's checks have run. The value from system is a wait status, so it has to be taken
    // apart before it is compared.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "python3-olefile is not installed";
    ASSERT_EQ(status, 0) << listing;
    // Name and size are searched for together with the space after them. Without that space a size
    // of 812 would also match a line showing 8120.
    for (const char16_t* name : {u"WordDocument", u"1Table", u"Data"})
        EXPECT_NE(listing.find("S " + Utf16ToUtf8(name) + " " + std::to_string(WordStream(file, name).size()) + " "),
                  std::string::npos)
                << Utf16ToUtf8(name) << "\n"
                << listing.substr(0, 300);
}

// A picture whose data file went missing is left out; the rest is saved.
TEST(DocWriter, LeavesOutAPictureWhoseDataIsGone) {
    const TSaveScope scope;
    const std::string png =
            "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001149444154789c63f8cfc0c0f01f8c801"
            "8001df003fdd3d07d260000000049454e44ae426082";
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc, "{\\rtf1 Before{\\pict\\pngblip\\picwgoal200\\pichgoal200 " + png + "}after\\par}"), 0);
    ASSERT_EQ(doc.Shapes.Count, 1);
    // Closes the open file and points to a path that does not exist, so the picture's bytes cannot
    // be had from either place. The shape itself stays in the document, and the writer meets the
    // loss while saving.
    for (TShape* shape : doc.Shapes)
        if (TDocGraphic* g = shape->Graphic.get()) {
            g->FileHandle.Close();
            g->DataFile = u"/nonexistent/vlx-picture";
        }
    std::string file;
    ASSERT_EQ(SaveAsWord(doc, file), kSaveDone) << doc.FailureReason;
    for (const std::string& fault : CheckWordFile(file)) ADD_FAILURE() << fault;
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, file));
    EXPECT_EQ(MainText(back), u"Beforeafter");
}

TEST(DocWriter, NearestIco) {
    EXPECT_EQ(NearestWordIco(kAutoColor), 0);
    EXPECT_EQ(NearestWordIco(0x0000FF), 6);
    EXPECT_EQ(NearestWordIco(0x000000), 1);
    EXPECT_EQ(NearestWordIco(0x0000F0), 6);
    // Orange, red 255 and green 128, is 128 steps from red but 127 from yellow, so it goes to 7.
    // The last colour is one step off light gray and goes to 16. The automatic colour is no colour
    // to measure and has index 0 to itself.
    EXPECT_EQ(NearestWordIco(0x0080FF), 7);
    EXPECT_EQ(NearestWordIco(0xC0C0C1), 16);
}

// The DOP carries the view, the dates and the note number formats, and
// our reader takes them back; a date of 0 is written as DTTM 0.
TEST(DocWriter, DopSettingsComeBack) {
    const TSaveScope scope;
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc, R"({\rtf1 text\par})"), 0);
    doc.Zoom = 120;
    doc.ZoomMode = kZoomPageWidth;
    // The third value is the day of the week and the fourth the day, so this is 14 March 2021,
    // 09:26.
    doc.Props.CreationTime = SystemTimeToDateTime(SYSTEMTIME{2021, 3, 0, 14, 9, 26, 0, 0});
    doc.Props.ModificationTime = 0;
    doc.FirstSection()->FootnoteSettings.NumberFormat = 2;  // lower roman
    doc.FirstSection()->EndnoteSettings.NumberFormat = 4;   // lower letters
    std::string file;
    ASSERT_EQ(SaveAsWord(doc, file), kSaveDone) << doc.FailureReason;
    const std::vector<uint8_t> word = WordStream(file, u"WordDocument");
    const std::vector<uint8_t> table = WordStream(file, u"1Table");
    const uint32_t dop = Le32(word, 0x192);
    // The settings begin at the offset held at 0x192. The size is asserted first, since the reads
    // below would otherwise run past the end of the table stream.
    ASSERT_GE(table.size(), dop + 500u);
    EXPECT_EQ(Le32(table, dop + 0x18), 0u);  // no modification date
    // The date is packed in one number: minute, hour from bit 6, day from bit 11, month from bit
    // 16 and years since 1900 from bit 20, here 2021 - 1900 = 121. The weekday has the top three
    // bits, and they are 0 because that day was a Sunday.
    EXPECT_EQ(Le32(table, dop + 0x14), uint32_t(26 | 9 << 6 | 14 << 11 | 3 << 16 | 121 << 20));
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, file));
    EXPECT_EQ(back.Zoom, 120);
    EXPECT_EQ(back.ZoomMode, kZoomPageWidth);
    const SYSTEMTIME created = DateTimeToSystemTime(back.Props.CreationTime);
    EXPECT_EQ(created.wYear, 2021);
    EXPECT_EQ(created.wMonth, 3);
    EXPECT_EQ(created.wDay, 14);
    EXPECT_EQ(created.wHour, 9);
    EXPECT_EQ(created.wMinute, 26);
    EXPECT_EQ(back.FirstSection()->FootnoteSettings.NumberFormat, 2);
    EXPECT_EQ(back.FirstSection()->EndnoteSettings.NumberFormat, 4);
}

TEST(DocWriter, EachSectionKeepsItsNoteSettings) {
    const TSaveScope scope;
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc, R"({\rtf1 first\sect\sectd second\sect\sectd third\par})"), 0);
    ASSERT_EQ(doc.Sections.Count, 3);
    // Footnotes are changed in the second section and endnotes in the third, while the first keeps
    // what it had. Settings stored once for the whole document would give all three sections the
    // same values and fail for at least one.
    TNoteSettings& fn = doc.Sections.Item(1)->FootnoteSettings;
    fn.NumberFormat = 2;  // lower roman
    fn.Start = 7;
    fn.Restart = 2;
    fn.Position = 1;
    TNoteSettings& en = doc.Sections.Item(2)->EndnoteSettings;
    en.NumberFormat = 4;  // lower letters
    en.Start = 3;
    en.Restart = 1;
    std::string file;
    ASSERT_EQ(SaveAsWord(doc, file), kSaveDone) << doc.FailureReason;
    for (const std::string& fault : CheckWordFile(file)) ADD_FAILURE() << fault;
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, file));
    ASSERT_EQ(back.Sections.Count, 3);
    for (int32_t i = 0; i < 3; ++i) {
        // Footnote settings are compared as a whole. For endnotes the number format, start and
        // restart are compared one by one, and the position is left out.
        EXPECT_TRUE(back.Sections.Item(i)->FootnoteSettings == doc.Sections.Item(i)->FootnoteSettings) << i;
        EXPECT_EQ(back.Sections.Item(i)->EndnoteSettings.NumberFormat,
                  doc.Sections.Item(i)->EndnoteSettings.NumberFormat)
                << i;
        EXPECT_EQ(back.Sections.Item(i)->EndnoteSettings.Start, doc.Sections.Item(i)->EndnoteSettings.Start) << i;
        EXPECT_EQ(back.Sections.Item(i)->EndnoteSettings.Restart, doc.Sections.Item(i)->EndnoteSettings.Restart) << i;
    }
}

// A picture bullet goes into the file as a hidden picture inside the
// "_PictureBullets" bookmark, which its level names by index; our reader
// gives the level its picture back and the text neither.
TEST(DocWriter, PictureBulletsComeBackAsTheLevelsPictures) {
    const TSaveScope scope;
    const std::string png =
            "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001149444154789c63f8cfc0c0f01f8c801"
            "8001df003fdd3d07d260000000049454e44ae426082";
    const std::string rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\*\\listtable{\\*\\listpicture"
            "{\\*\\shppict{\\pict\\pngblip\\picw2\\pich2\\picwgoal200\\pichgoal200 " +
            png +
            "}}}{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelstartat1"
            "\\levelpicture0{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}}\\listid5}}"
            "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}"
            "\\pard\\ls1 first\\par\\pard\\ls1 second\\par}";
    TDoc doc(false);
    const TWritten w = WriteRtfAsWord(doc, rtf);
    const auto* before = HandleTo<TAutoList>(THandle(doc.Par(0)->Format.List));
    ASSERT_TRUE(before);
    ASSERT_TRUE(before->Levels[0].PictureBullet);
    // sprmCPbiIBullet 0 and sprmCPbiGrf 1 in the level's properties.
    EXPECT_TRUE(Contains(w.Table, {0x87, 0x68, 0, 0, 0, 0, 0x88, 0x48, 1, 0}));
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, w.File));
    EXPECT_EQ(MainText(back), MainText(doc));
    // The bookmark is a means of storage: once the levels have their pictures, neither it nor its
    // text may remain, or the next save would find them in the document.
    EXPECT_FALSE(back.BookmarkExists(u"_PictureBullets"));
    const auto* list = HandleTo<TAutoList>(THandle(back.Par(0)->Format.List));
    ASSERT_TRUE(list);
    const TShape* picture = list->Levels[0].PictureBullet;
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->PictureWidth, 2);
    EXPECT_EQ(picture->PictureHeight, 2);
    // Both paragraphs must share one list. Two separate lists would look alike, but the numbering
    // of their paragraphs would no longer belong together.
    EXPECT_EQ(back.Par(1)->Format.List, back.Par(0)->Format.List);
}

// Bookmarks in footnotes and endnotes come back where they were; bookmarks
// beginning at the ends of the main text and of a note stay in their story.
TEST(DocWriter, NoteBookmarksComeBack) {
    TDoc doc(false);
    const TWritten w =
            WriteRtfAsWord(doc,
                           "{\\rtf1 one{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} a {\\*\\bkmkstart fn}"
                           "foot{\\*\\bkmkend fn}}"
                           " two{\\super\\chftn}{\\footnote\\ftnalt\\pard{\\super\\chftn} {\\*\\bkmkstart en}end"
                           "{\\*\\bkmkend en}{\\*\\bkmkstart tail}{\\*\\bkmkend tail}}"
                           " {\\*\\bkmkstart main}three{\\*\\bkmkend main}\\par}");
    TDoc back(false);
    ASSERT_TRUE(ReadWord(back, w.File));
    EXPECT_EQ(DumpDocument(back, kDumpRtfRoundTrip), DumpDocument(doc, kDumpRtfRoundTrip));
    // The four are fn, en, tail and main. The name tail is empty and sits at the very end of the
    // endnote, where a position off by one would place it in another story.
    EXPECT_EQ(CountOfFields(back, kFieldBookmark), 4);
}

}  // namespace
}  // namespace vlx
