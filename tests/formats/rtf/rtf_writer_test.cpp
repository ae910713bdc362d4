/*
 * Builds small documents by hand, writes them as RTF and looks for the expected words in the
 * result. TTestDoc holds a document together with the objects its paragraphs refer to by handle,
 * and its Write drives the writer straight into memory. SavedRtf takes the longer way through a
 * real file, which the tests of repeated saves and of a foreign reader need. Paragraphs are filled
 * with text, codes that carry a value or a handle, and special characters that end them. Tests
 * that change the global save options or the clock put them back, as later tests share them.
 */
#include "formats/rtf/rtf_writer.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <memory>
#include <string>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "formats/save.h"
#include "formats/writer_output.h"
#include "foundation/settings.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {
namespace {

// The result is what a kCharFont code carries. The font is dereferenced unchecked, so the name
// must be one the manager finds.
int32_t FontHandle(std::u16string_view name) { return int32_t(FontManager().FindRegFont(name, 0)->Handle); }

// A document whose paragraphs the tests fill; it owns the fields, rows,
// shapes and lists they make.
struct TTestDoc {
    // The default sheet supplies the built-in styles, such as heading 1, which the first test
    // looks for as \s1.
    TTestDoc() { Doc.Styles.Assign(StyleManager().DefaultSheet()); }
    ~TTestDoc() {
        // This body runs before Doc itself is destroyed, so the list is cleared after the deletes
        // and Doc never sees the dead pointers.
        for (int32_t i = 0; i < Doc.Fields.Count; ++i) delete Doc.Fields.Item(i);
        Doc.Fields.Clear();
    }

    // The next main-text paragraph: the first one, then new ones.
    TPar& Main() {
        // A new document already has one paragraph. It is handed out first, or each test would
        // start with an empty one.
        if (!UsedFirst) {
            UsedFirst = true;
            return *Doc.Par(0);
        }
        return *Doc.AddPar(kStoryMain);
    }
    // The field belongs to the fixture and is deleted in its destructor; callers only fill it in
    // and put its handle into paragraphs.
    TField* NewField(uint8_t fieldClass, uint8_t type = 0) {
        auto* f = new TField(fieldClass, type);
        Doc.Fields.Add(f);
        return f;
    }
    TAutoList* NewList() {
        Lists.push_back(CreateAutoList());
        return Lists.back().get();
    }

    // The whole main text as RTF written to memory.
    std::string Write(uint8_t flags = 0, const TDocRange* range = nullptr, int32_t* result = nullptr) {
        // The steps of a save are done by hand here. Fonts and colours must be collected before
        // WriteRtf, because their tables stand at the head of the file and the text refers to
        // entries by number. Without a range the main text is written whole.
        TMemory dest;
        TDocSavingOptions o;
        o.ToMemory = 1;
        o.Dest = &dest;
        o.Flags = flags;
        o.Range = range ? *range : MainTextRange(Doc);
        o.Format = kFormatRtf;
        DocWriterOutput out(Doc, o);
        out.WriteTables = 1;
        out.HasFootnotes = Doc.StoryParCounts[kStoryFootnotes] > 0;
        out.HasEndnotes = Doc.StoryParCounts[kStoryEndnotes] > 0;
        out.CollectFontsAndColors();
        const int32_t r = WriteRtf(out);
        if (result) *result = r;
        return std::string(reinterpret_cast<const char*>(dest.Data), size_t(dest.Size));
    }

    TDoc Doc;
    bool UsedFirst = false;
    // Members are destroyed in reverse order, so the lists and shapes go before Doc does.
    std::vector<std::unique_ptr<TAutoList>> Lists;
    std::vector<std::unique_ptr<TShape>> Shapes;
};

// The document saved as an RTF file under a new name, read back as bytes.
std::string SavedRtf(TDoc& doc) {
    // The process number keeps test processes running side by side apart, and the serial keeps two
    // saves of one test apart.
    static int32_t serial = 0;
    const std::string path = ::testing::TempDir() + "vlx_rtf_writer_" + std::to_string(getpid()) + "_" +
                             std::to_string(++serial) + ".rtf";
    EXPECT_EQ(SaveUnderName(doc, Utf8ToUtf16(path), kFormatRtf), 0);
    // The handle is closed before the file is read back and removed.
    doc.CloseFileHandle();
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::remove(path.c_str());
    return bytes.str();
}

// What follows the header tables and settings.
std::string BodyOf(const std::string& rtf) { return rtf.substr(std::min(rtf.find("\\fet"), rtf.size())); }

size_t Count(const std::string& s, std::string_view what) {
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// The text argument is expanded twice. A call passed here, such as u.Write(), runs again when a
// failure is printed.
#define EXPECT_HAS(text, part) EXPECT_NE((text).find(part), std::string::npos) << "missing " << (part) << "\n" << (text)
#define EXPECT_LACKS(text, part) EXPECT_EQ((text).find(part), std::string::npos) << "found " << (part) << "\n" << (text)

TEST(RtfWriter, SkeletonAndHeaderTables) {
    TTestDoc t;
    TPar& p = t.Main();
    p.AppendText(u"Hello");
    // The low byte of a colour is red, so 0x0000FF becomes \red255\green0\blue0. The first entry
    // of the colour table is left empty, which makes this one \cf1.
    p.AppendCode(kCharColor, 0x0000FF);
    p.AppendText(u" red");
    p.AppendSpecialChar(kCharParEnd);
    t.Doc.Props.Title = u"Plain title";
    const std::string rtf = t.Write();
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\uc0\\deflang", 0), 0u) << rtf;
    EXPECT_EQ(rtf.back(), '}');
    // Every brace character is counted, escaped ones too, so the comparison suits only texts with
    // balanced braces of their own.
    EXPECT_EQ(Count(rtf, "{"), Count(rtf, "}"));
    EXPECT_HAS(rtf, "{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset0 Times New Roman;}}");
    EXPECT_HAS(rtf, "{\\colortbl;\\red255\\green0\\blue0;}");
    EXPECT_HAS(rtf, "{\\stylesheet{");
    EXPECT_HAS(rtf, "{\\*\\generator Vellumix Word Processor ");
    EXPECT_HAS(rtf, "{\\title Plain title}");
    EXPECT_HAS(rtf, "\\htmautsp\\useltbaln\\alntblind");
    EXPECT_HAS(rtf, "\\pard\\plain\\f1\\fs24");
    EXPECT_HAS(rtf, "{\\*\\cs34\\additive Default Paragraph Font;}");
    EXPECT_HAS(rtf, "{\\s1\\sbasedon0\\snext0");
    EXPECT_HAS(rtf, "} heading 1;}");
    EXPECT_HAS(rtf, "Hello");
    EXPECT_HAS(rtf, "\\cf1 ");
    EXPECT_HAS(rtf, "\\par");
    // No information group without it.
    const std::string bare = t.Write(soNoInfo);
    EXPECT_LACKS(bare, "\\info");
    // The flag drops this entry of the style sheet as well, which the first write did contain.
    EXPECT_LACKS(bare, "Default Paragraph Font");
}

TEST(RtfWriter, RunsAsGroupsAndParagraphFormatsAsDifferences) {
    TTestDoc t;
    TPar& p = t.Main();
    p.AppendText(u"plain ");
    p.AppendCode(kCharBold, 1);
    p.AppendText(u"bold");
    p.AppendCode(kCharBold, 0);
    p.AppendText(u" after");
    p.AppendSpecialChar(kCharParEnd);
    // Both paragraphs get the same format, so only the first has a difference to write.
    for (int k = 0; k < 2; ++k) {
        TPar& q = t.Main();
        q.Format.Alignment = 1;
        q.Format.KeepWithNext = 1;
        q.AppendText(k ? u"second" : u"first");
        q.AppendSpecialChar(kCharParEnd);
    }
    TPar& last = t.Main();
    last.AppendText(u"reset");
    last.AppendSpecialChar(kCharParEnd);
    const std::string rtf = t.Write();
    EXPECT_HAS(rtf, "plain {\\b bold} after");
    // Bold ends with the closing brace of its group, so no word to switch it off is needed.
    EXPECT_LACKS(rtf, "\\b0");
    EXPECT_HAS(rtf, "\\qc\\keepn first");
    // Only the body is counted, as a style in the header could carry the same word.
    EXPECT_EQ(Count(BodyOf(rtf), "\\qc"), 1u);  // the second paragraph writes no paragraph words
    EXPECT_HAS(rtf, "\\pard reset");            // keep with next switched off resets
}

TEST(RtfWriter, ScriptsSwitchFontNumbersAndUnicodeFallsBack) {
    TTestDoc t;
    TPar& p = t.Main();
    p.AppendText(u"Hi \u043c\u0438\u0440 caf\u00e9 \u4e2d");
    p.AppendSpecialChar(kCharParEnd);
    t.Doc.Props.Title = u"\u0418\u043c\u044f";
    const std::string rtf = t.Write();
    // Cyrillic (index 2) comes before Western (index 3).
    EXPECT_HAS(rtf, "{\\f1\\fcharset204 Times New Roman;}{\\f2\\fcharset0 Times New Roman;}");
    EXPECT_HAS(rtf, "\\pard\\plain\\f2\\fs24");
    EXPECT_HAS(rtf, "Hi \\f1\\'ec\\'e8\\'f0 caf\\f2\\'e9 \\u20013");
    EXPECT_HAS(rtf, "{\\upr{\\title ???}{\\*\\ud{\\title \\u1048\\u1084\\u1103}}}");
    TTestDoc u;
    TPar& q = u.Main();
    q.AppendText(u"\uffe0");
    q.AppendSpecialChar(kCharParEnd);
    EXPECT_HAS(u.Write(), "\\u-32");
}

TEST(RtfWriter, StylesListsAndTabStops) {
    TTestDoc t;
    TStyle* quote = t.Doc.Styles.AddNewStyle(nullptr);
    quote->Name = quote->DisplayName = u"Quote";
    quote->BaseStyle = 0;
    // Italic is the only character format the style sets itself, and so the one word expected
    // after \stloverrides.
    quote->CharFormat[kCharItalic] = 1;
    TAutoList* list = t.NewList();
    list->SingleLevel = 1;
    list->Levels[0].NumberStyle = kNumberDecimal;
    // The zero character stands for the number of level 0. It is made by count because a literal
    // would end at it. The text is two characters long with the number in first place, hence
    // \'02\'00. in \leveltext and \'01 in \levelnumbers.
    list->Levels[0].NumberText = std::u16string(1, u'\0') + u".";
    TPar& p = t.Main();
    p.Format.Style = int16_t(quote->Index());
    p.Format.List = int32_t(list->Handle);
    // A hanging indent: the first line starts 360 to the left of 720. The list's tab is then
    // expected at 720, ahead of the stop at 2880 added below.
    p.Format.FirstIndent = -360;
    p.Format.LeftIndent = 720;
    TTabTable tabs;
    AddTabStop(tabs, 2880, kTabRight, 1);
    p.Format.TabTable = int16_t(TabManager().FindOrAddTable(tabs));
    p.AppendText(u"item");
    p.AppendSpecialChar(kCharParEnd);
    const std::string rtf = t.Write();
    EXPECT_HAS(rtf, "\\sbasedon0");
    EXPECT_HAS(rtf, "{\\*\\stloverrides\\i} Quote;}");
    EXPECT_HAS(rtf, "{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelstartat1\\levelnfc0");
    EXPECT_HAS(rtf, "{\\leveltext \\'02\\'00.;}{\\levelnumbers \\'01;}");
    EXPECT_HAS(rtf, "\\listid65536}");
    // Paragraphs do not name the list itself: \ls1 points to this override, which leads to the
    // list by its \listid.
    EXPECT_HAS(rtf, "{\\listoverride\\listid65536\\listoverridecount0\\ls1}");
    EXPECT_HAS(rtf, "\\ls1");
    // The list tab at the left indent joins the paragraph's own stop.
    EXPECT_HAS(rtf, "\\jclisttab\\tx720\\tqr\\tldot\\tx2880");
}

TEST(RtfWriter, TablesWithMergedCells) {
    TTestDoc t;
    TTableRow* row = t.Doc.TableRows.Add(std::make_unique<TTableRow>());
    row->CellCount = 2;
    row->LeftEdge = 0;
    row->Cells[0].RightEdge = 2000;
    // The cell starts a vertical merge, which is written as \clvmgf.
    row->Cells[0].MergeFirst = 1;
    row->Cells[1].RightEdge = 4000;
    row->Cells[1].Borders[kBorderBottom] = TBorder{15, 1, kAutoColor, 0, {}};
    row->BackgroundColor = 0x0000FF;  // red
    // A cell's last paragraph ends with a cell end code in place of a paragraph end.
    for (const char16_t* text : {u"a", u"b"}) {
        TPar& c = t.Main();
        c.Format.InTable = 1;
        c.AppendText(text);
        c.AppendCode(kEscCellEnd, 0);
    }
    TPar& end = t.Main();
    end.Format.InTable = 1;
    // The row end is a paragraph of its own, and its code carries the handle of the row that holds
    // the edges, borders and shading of the cells before it.
    end.AppendCode(kEscRowEnd, int32_t(row->Handle));
    TPar& after = t.Main();
    after.AppendText(u"after");
    after.AppendSpecialChar(kCharParEnd);
    const std::string rtf = t.Write();
    EXPECT_HAS(rtf, "\\trowd");
    EXPECT_HAS(rtf, "\\clvmgf");
    // The row's shading, with its colour in the table.
    EXPECT_HAS(rtf, "\\red255\\green0\\blue0;");
    EXPECT_HAS(rtf, "\\trcbpat1");
    EXPECT_HAS(rtf, "\\cellx2000");
    EXPECT_HAS(rtf, "\\clbrdrb\\brdrs\\brdrw15\\cellx4000");
    EXPECT_HAS(rtf, "\\intbl a\\cell");
    EXPECT_HAS(rtf, "b\\cell");
    EXPECT_HAS(rtf, "\\row");
    EXPECT_EQ(Count(rtf, "\\trowd"), 1u);
}

TEST(RtfWriter, FieldsBookmarksAndNotes) {
    TTestDoc t;
    TField* link = t.NewField(kFieldInstruction, kFieldTypeHyperlink);
    link->Text = u"HYPERLINK \"http://example.com\"";
    TField* mark = t.NewField(kFieldBookmark);
    mark->Text = u"here";
    TField* ref = t.NewField(kFieldNoteMark);
    TField* text = t.NewField(kFieldNoteText);
    // The mark in the main text and the note's text are separate fields, linked both ways so that
    // either leads to the other.
    ref->Linked = text;
    text->Linked = ref;
    TPar& p = t.Main();
    p.AppendCode(kEscFieldStart, int32_t(mark->Handle));
    p.AppendText(u"See ");
    p.AppendCode(kEscFieldEnd, int32_t(mark->Handle));
    p.AppendCode(kEscFieldStart, int32_t(link->Handle));
    p.AppendText(u"site");
    p.AppendCode(kEscFieldEnd, int32_t(link->Handle));
    p.AppendCode(kEscFieldStart, int32_t(ref->Handle));
    p.AppendSpecialChar(kCharNoteNumber);
    p.AppendCode(kEscFieldEnd, int32_t(ref->Handle));
    p.AppendText(u".");
    p.AppendSpecialChar(kCharParEnd);
    TPar& n = *t.Doc.AddPar(kStoryFootnotes);
    n.AppendCode(kEscFieldStart, int32_t(text->Handle));
    n.AppendText(u"The note.");
    n.AppendSpecialChar(kCharParEnd);
    n.AppendCode(kEscFieldEnd, int32_t(text->Handle));
    // Paragraphs are numbered through all stories: the main text has number 0, so the note is
    // number 1. The range is set last, when the paragraph has its full length.
    MakeDocRange(1, 0, 1, n.Length, text->Range);
    const std::string rtf = t.Write();
    EXPECT_HAS(rtf, "{\\*\\bkmkstart here}See {\\*\\bkmkend here}");
    EXPECT_HAS(rtf, "{\\field{\\*\\fldinst{\\f1  HYPERLINK \"http://example.com\" }}{\\fldrslt{\\f1 site}}}}");
    // The note is stored in a story of its own but written as a group right after its mark.
    EXPECT_HAS(rtf, "\\chftn{\\footnote\\pard\\plain\\f1\\fs24");
    EXPECT_HAS(rtf, "The note.");
    EXPECT_HAS(rtf, "{\\*\\ftnsep");
    // Text only: no fields, bookmarks or notes.
    const std::string plain = t.Write(soTextOnly);
    EXPECT_LACKS(plain, "\\field");
    EXPECT_LACKS(plain, "\\bkmkstart");
    EXPECT_LACKS(plain, "{\\footnote");
    // The link's field is gone, but the text it displayed stays.
    EXPECT_HAS(plain, "site");
}

TEST(RtfWriter, SectionsHeadersAndFooters) {
    TTestDoc t;
    TSection* first = t.Doc.NewSection(0);
    // The section that closes the document has no break code; its format is reached through
    // LastSection. The earlier section is named by the break that ends it.
    TSection* second = t.Doc.LastSection();
    second->Format.BreakKind = kBreakContinuous;
    second->Format.ColumnCount = 2;
    TField* header = t.NewField(kFieldHeaderFooter);
    first->HeaderFooter[kHeaderOdd] = header;
    TPar& p = t.Main();
    p.AppendText(u"one");
    p.AppendCode(kEscSectionBreak, int32_t(first->Handle));
    TPar& q = t.Main();
    q.AppendText(u"two");
    q.AppendSpecialChar(kCharParEnd);
    TPar& h = *t.Doc.AddPar(kStoryHeaderFooter);
    h.AppendCode(kEscFieldStart, int32_t(header->Handle));
    h.AppendText(u"Head");
    h.AppendSpecialChar(kCharParEnd);
    h.AppendCode(kEscFieldEnd, int32_t(header->Handle));
    // Two main paragraphs come first, so the header is paragraph 2.
    MakeDocRange(2, 0, 2, h.Length, header->Range);
    // The sections were edited directly, so the document is told before anything is written.
    t.Doc.SectionsChanged();
    const std::string rtf = t.Write();
    EXPECT_HAS(rtf, "{\\header\\pard\\plain\\f1\\fs24");
    EXPECT_HAS(rtf, "Head\\par");
    EXPECT_HAS(rtf, "one\\sect\\sectd");
    EXPECT_HAS(rtf, "\\cols2");
    EXPECT_HAS(rtf, "\\sectfullsaved");
}

TEST(RtfWriter, PicturesInTheirOwnFormat) {
    const int32_t saved = LoadSaveOptions.Flags;
    SetOptionBit(LoadSaveOptions.Flags, kLoadSaveCompactRtf, true);  // native pictures
    TTestDoc t;
    auto shape = std::make_unique<TShape>();
    shape->PictureWidth = 2;
    shape->PictureHeight = 1;
    // The PNG signature and four more bytes are enough, as the data is expected back unchanged in
    // hex. The goal sizes are in twips, 15 to a pixel: 2 x 1 pixels give 30 and 15.
    shape->PictureData = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13};
    TPar& p = t.Main();
    p.AppendCode(kEscObject, int32_t(shape->Handle));
    p.AppendSpecialChar(kCharParEnd);
    // Moving the pointer leaves the shape where it is, so the handle already in the paragraph
    // stays good.
    t.Shapes.push_back(std::move(shape));
    const std::string rtf = t.Write();
    // The options are global and are put back as soon as the writing is done.
    LoadSaveOptions.Flags = saved;
    EXPECT_HAS(rtf, "{\\pict\\pngblip\\picw52\\pich26\\picwgoal30\\pichgoal15 89504e470d0a1a0a0000000d}");
}

TEST(RtfWriter, SavedWithAFixedClockSameBytes) {
    const auto clock = SaveClock;
    // A save stamps the time into \revtim, so with a running clock two saves could differ. The
    // fixed value lies in 2023, as the last check expects.
    SaveClock = [] { return TDateTime(45100.75); };
    TTestDoc t;
    t.Doc.Props.CreationTime = 45000.5;
    TPar& p = t.Main();
    p.AppendText(u"Saved twice \u00e9");
    p.AppendSpecialChar(kCharParEnd);
    // The two files have different names, so equal bytes also require that the name stays out of
    // the contents.
    const std::string a = SavedRtf(t.Doc), b = SavedRtf(t.Doc);
    SaveClock = clock;
    EXPECT_EQ(a, b);
    EXPECT_HAS(a, "{\\revtim\\yr2023");
}

TEST(RtfWriter, SameDocumentSameBytes) {
    TTestDoc t;
    t.Doc.Props.CreationTime = 45000.5;
    // Write does not go through SaveUnderName, so both dates are given here and no fixed clock is
    // set.
    t.Doc.Props.ModificationTime = 45001.25;
    TPar& p = t.Main();
    p.AppendCode(kCharFont, FontHandle(u"Arial"));
    p.AppendText(u"Stable \u00e9");
    p.AppendSpecialChar(kCharParEnd);
    const std::string a = t.Write(), b = t.Write();
    EXPECT_EQ(a, b);
    EXPECT_HAS(a, "{\\creatim\\yr");
    EXPECT_HAS(a, "{\\revtim\\yr");
}

TEST(RtfWriter, DamagedModelsWriteWithoutCrashing) {
    TTestDoc t;
    auto* gone = new TField(kFieldInstruction, 0);
    // The handle is kept while the field is deleted, which leaves a number that once was valid and
    // now leads nowhere.
    const int32_t goneHandle = int32_t(gone->Handle);
    delete gone;
    TTableRow* emptyRow = t.Doc.TableRows.Add(std::make_unique<TTableRow>());  // no cells
    TPar& p = t.Main();
    p.Format.List = 0x7FFF0000;  // no such list
    p.Format.Borders = 30000;    // no such border set
    p.AppendCode(kCharFont, 0x7FFF0001);
    p.AppendCode(kCharSize, kUndefined32);
    p.AppendCode(kCharColor, kUndefined32);
    p.AppendText(u"x");
    // The start and the end of the deleted field lie in different paragraphs, with a broken
    // object, a broken section break and a row without cells between them.
    p.AppendCode(kEscFieldStart, goneHandle);
    p.AppendCode(kEscObject, 0x7FFF0002);
    p.AppendCode(kEscSectionBreak, 0x7FFF0003);
    TPar& c = t.Main();
    c.Format.InTable = 1;
    c.AppendCode(kEscCellEnd, 0);
    TPar& r = t.Main();
    r.Format.InTable = 1;
    r.AppendCode(kEscRowEnd, int32_t(emptyRow->Handle));
    TPar& f = t.Main();
    f.AppendCode(kEscFieldEnd, goneHandle);
    f.AppendSpecialChar(kCharParEnd);
    // Starting at -1 makes sure that the 0 checked below was really returned by the writer.
    int32_t result = -1;
    const std::string rtf = t.Write(0, nullptr, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Count(rtf, "{"), Count(rtf, "}"));
    // A range beyond the document is held inside it.
    TDocRange wild;
    // The document has four paragraphs, so both ends of this range lie outside it.
    MakeDocRange(-5, -1, 99, 99, wild);
    EXPECT_FALSE(t.Write(0, &wild, &result).empty());
    EXPECT_EQ(result, 0);
}

// The text that the converter "unrtf" reads from an RTF file; empty when
// it cannot run.
std::string UnrtfText(const std::string& rtf) {
    const std::string dir = ::testing::TempDir();
    const std::string in = dir + "vlx_unrtf_in.rtf", out = dir + "vlx_unrtf_out.txt";
    // The temporary stream is destroyed at the end of the statement, so the file is complete and
    // closed before the converter starts.
    std::ofstream(in, std::ios::binary) << rtf;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1, the standard output, goes into the file read below; descriptor 2, the error
    // output, is thrown away.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "/usr/bin/unrtf", option = "--text";
    // posix_spawn wants an argument list of non-const pointers ended by a null one. No shell is
    // involved, so the path needs no quoting.
    char* argv[] = {program.data(), option.data(), const_cast<char*>(in.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    int status = 0;
    // The output is read only after the converter has ended, or it could be cut short.
    waitpid(pid, &status, 0);
    std::ifstream result(out, std::ios::binary);
    std::stringstream text;
    text << result.rdbuf();
    std::remove(in.c_str());
    std::remove(out.c_str());
    return text.str();
}

TEST(RtfWriter, AnotherProgramReadsOurText) {
    if (access("/usr/bin/unrtf", X_OK) != 0) GTEST_SKIP() << "unrtf is not installed";
    TTestDoc t;
    TField* link = t.NewField(kFieldInstruction, kFieldTypeHyperlink);
    link->Text = u"HYPERLINK \"http://example.com\"";
    TPar& p = t.Main();
    p.Format.Alignment = 1;
    p.AppendText(u"Opening words ");
    p.AppendCode(kCharBold, 1);
    p.AppendText(u"in bold");
    p.AppendCode(kCharBold, 0);
    p.AppendSpecialChar(kCharTab);
    p.AppendCode(kEscFieldStart, int32_t(link->Handle));
    p.AppendText(u"linked text");
    p.AppendCode(kEscFieldEnd, int32_t(link->Handle));
    p.AppendSpecialChar(kCharParEnd);
    TPar& q = t.Main();
    q.Format.LeftIndent = 720;
    // Braces and the backslash have a meaning in RTF, so they come back unchanged only if the
    // writer escapes them.
    q.AppendText(u"Second paragraph {with braces} and a back\\slash");
    q.AppendSpecialChar(kCharParEnd);
    // The same document is checked with the compact option off and on. The option is put back
    // straight after the save, before the texts are compared.
    for (bool compact : {false, true}) {
        const int32_t saved = LoadSaveOptions.Flags;
        SetOptionBit(LoadSaveOptions.Flags, kLoadSaveCompactRtf, compact);
        const std::string text = UnrtfText(SavedRtf(t.Doc));
        LoadSaveOptions.Flags = saved;
        SCOPED_TRACE(text);
        for (const char* words :
             {"Opening words", "in bold", "linked text", "Second paragraph", "{with braces}", "back\\slash"})
            EXPECT_NE(text.find(words), std::string::npos) << words;
    }
}

}  // namespace
}  // namespace vlx
