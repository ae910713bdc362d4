// The DOCX writer on small documents read from RTF: the package frame,
// properties and settings, checked on the parts written and on what the
// reader makes of them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/layout/doc_form.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "formats/office/xml/xml_tree.h"
#include "formats/office/zip/zip.h"
#include "formats/open.h"
#include "formats/save.h"
#include "foundation/date_time.h"
#include "foundation/handles.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// Opens the bytes as a document of the given format and returns null when Open refuses them, so
// callers check the result with ASSERT_TRUE before using it. The options hold a plain pointer into
// the caller's string, which must therefore live until Open returns.
std::unique_ptr<TDoc> OpenBytes(const std::string& bytes, int32_t format) {
    auto doc = std::make_unique<TDoc>(false);
    doc->OpenOptions.SuppressOpenError = 1;
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = format;
    options.Data = reinterpret_cast<const uint8_t*>(bytes.data());
    options.Size = int32_t(bytes.size());
    if (!Open(*doc, options)) return nullptr;
    return doc;
}

// Wraps the body in the outer group and the \ansi header, so the tests pass neither. The space
// after \ansi ends that control word; without it a body starting with a letter, such as "Hello",
// would run into the word and be lost as text.
std::unique_ptr<TDoc> FromRtf(const std::string& body) { return OpenBytes("{\\rtf1\\ansi " + body + "}", kFormatRtf); }

// The document saved as DOCX into memory.
std::string SaveDocx(TDoc& doc, uint8_t flags = 0) {
    // Receives the package. It lives only for this call, which is why the bytes are copied into a
    // string at the end.
    TMemory saved;
    TDocSavingOptions options;
    options.ToMemory = 1;
    options.Dest = &saved;
    options.Format = kFormatDocx;
    options.Flags = flags;
    options.Range = MainTextRange(doc);
    // A failed save is reported with the document's reason but doesn't stop the test: the ASSERT
    // macros return without a value and can't be used in a function that returns a string. The
    // checks that follow may then fail as well, so read the first failure first.
    EXPECT_EQ(Save(doc, options), kSaveDone) << doc.FailureReason;
    return std::string(reinterpret_cast<const char*>(saved.Data), size_t(saved.Size));
}

// The parts of a package, listed and read as text.
struct TPackage {
    // Takes its own copy of the bytes, because the tests pass the temporary that SaveDocx returns
    // while the unpacked zip is built on a span over them. The span is made from the member Bytes
    // and not from the parameter, so it stays valid as long as the package does.
    explicit TPackage(const std::string& bytes)
        : Bytes(bytes), Zip(std::span(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()), u"") {}
    bool Has(std::u16string_view name) const { return Zip.FindEntry(name) != nullptr; }
    // Returns an empty string when the entry can't be read. A check that some piece is absent
    // therefore also passes for a part that isn't there; where that difference matters, ask Has or
    // look for an expected piece as well.
    std::string Part(std::u16string_view name) const {
        TMemory m;
        if (!Zip.ReadEntry(name, m)) return {};
        return std::string(reinterpret_cast<const char*>(m.Data), size_t(m.Size));
    }
    // Must stay declared before Zip: members are initialized in the order of declaration, and Zip
    // is built over these bytes.
    std::string Bytes;
    TUnpackedZip Zip;
};

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Checks the parts that a one-line document must have, then the links between them: the content
// types must name the main part, and the relationships of the document part must start with the
// settings as rId0.
TEST(DocxWriter, WritesThePackageFrame) {
    auto doc = FromRtf("Hello\\par");
    ASSERT_TRUE(doc);
    const TPackage package(SaveDocx(*doc));
    for (const char16_t* name : {u"[Content_Types].xml", u"_rels/.rels", u"word/document.xml", u"docProps/core.xml",
                                 u"docProps/app.xml", u"word/settings.xml", u"word/_rels/document.xml.rels"})
        EXPECT_TRUE(package.Has(name)) << Utf16ToUtf8(name);
    const std::string types = package.Part(u"[Content_Types].xml");
    EXPECT_TRUE(Contains(types, "<Default Extension=\"rels\""));
    EXPECT_TRUE(Contains(types, "<Override PartName=\"/word/document.xml\""));
    const std::string rels = package.Part(u"word/_rels/document.xml.rels");
    // The first relationship of the document part is the settings'.
    EXPECT_TRUE(Contains(rels,
                         "Id=\"rId0\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/settings\" Target=\"settings.xml\""));
    EXPECT_TRUE(package.Part(u"word/document.xml").starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\""));
    // The program's own values travel in the application properties as XML comments starting with
    // "vlx:", which other XML readers skip. Later tests look for the caret and the table selection
    // kind in the same place.
    EXPECT_TRUE(Contains(package.Part(u"docProps/app.xml"), "<!-- vlx:appVersion=5.0.0.17 -->"));
}

TEST(DocxWriter, WritesNotesPartsOnlyForAHiddenSeparator) {
    auto doc = FromRtf("Text\\par");
    ASSERT_TRUE(doc);
    // With the value 3 a text without notes gets no footnotes part. With 1 the footnotes part is
    // written even though the text has no note, since it is then needed to tell the two kinds of
    // separator apart.
    doc->NoteSeparator = 3;
    EXPECT_FALSE(TPackage(SaveDocx(*doc)).Has(u"word/footnotes.xml"));
    doc->NoteSeparator = 1;  // the endnote separator hidden
    const TPackage package(SaveDocx(*doc));
    const std::string footnotes = package.Part(u"word/footnotes.xml");
    const std::string endnotes = package.Part(u"word/endnotes.xml");
    EXPECT_TRUE(Contains(footnotes, "<w:separator/>"));
    // The separator and its continuation take the first ids of the part, with 1 for the
    // continuation. Real notes have to be numbered after them.
    EXPECT_TRUE(Contains(footnotes, "w:type=\"continuationSeparator\" w:id=\"1\""));
    EXPECT_FALSE(Contains(endnotes, "<w:separator/>"));
    EXPECT_FALSE(Contains(endnotes, "<w:continuationSeparator/>"));
    auto back = OpenBytes(package.Bytes, kFormatDocx);
    ASSERT_TRUE(back);
    // The value has no element of its own among those checked here; the reader must arrive at 1
    // again from a package whose footnotes show a separator and whose endnotes show none.
    EXPECT_EQ(back->NoteSeparator, 1);
}

// Saves with soCopy so that the modification time set by the test survives the save. The test goes
// from a document with a creation time to one without and checks the core properties each time.
TEST(DocxWriter, WritesDatesInUtcAndLeavesOutEmptyOnes) {
    auto doc = FromRtf("Text\\par");
    ASSERT_TRUE(doc);
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    t.wHour = 10;
    t.wMinute = 20;
    t.wSecond = 30;
    doc->Props.CreationTime = SystemTimeToDateTime(t);
    // The ampersand and angle brackets would break the XML if they were written raw, so they have
    // to come out as entities.
    doc->Props.Author = u"Ann & <Bob>";
    // A copy keeps the stored modification time: equal to the creation.
    doc->Props.ModificationTime = doc->Props.CreationTime;
    doc->FileInfo.Version = 12;
    const std::string core = TPackage(SaveDocx(*doc, soCopy)).Part(u"docProps/core.xml");
    EXPECT_TRUE(Contains(core, "<dc:creator>Ann &amp; &lt;Bob&gt;</dc:creator>"));
    EXPECT_TRUE(Contains(core, "<cp:revision>12</cp:revision>"));
    // Only the day and the closing Z are compared. The hour may shift when the time is turned into
    // UTC, so the test leaves it open and relies on the read-back comparison below for the exact
    // value.
    EXPECT_TRUE(Contains(core, "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-03-05T"));
    EXPECT_TRUE(Contains(core, "Z</dcterms:created>"));
    // Both times are equal here, and in that case no modified element is written.
    EXPECT_FALSE(Contains(core, "dcterms:modified"));
    auto back = OpenBytes(TPackage(SaveDocx(*doc, soCopy)).Bytes, kFormatDocx);
    ASSERT_TRUE(back);
    // The comparison is exact: the conversion to UTC on writing and back on reading must cancel
    // out to the same stored number.
    EXPECT_EQ(back->Props.CreationTime, doc->Props.CreationTime);
    EXPECT_EQ(back->FileInfo.Version, 12);
    // Zero stands for no date. The element must then be missing altogether, not hold a date
    // computed from zero.
    doc->Props.CreationTime = 0;
    EXPECT_FALSE(Contains(TPackage(SaveDocx(*doc, soCopy)).Part(u"docProps/core.xml"), "dcterms:created"));
}

TEST(DocxWriter, ProgramValuesComeBack) {
    auto doc = FromRtf("One\\par Two\\par");
    ASSERT_TRUE(doc);
    doc->FileInfo.WritingTarget = 5000;
    doc->FileInfo.WritingTargetType = 1;
    doc->FileInfo.WritingTargetRelativeTo = 2;
    doc->ZoomMode = kZoomTextWidth;
    doc->Zoom = 150;
    doc->DefaultTabStop = 567;
    doc->HyphOptions.Auto = 1;
    doc->HyphOptions.Capitals = 0;
    doc->HyphOptions.Zone = 283;
    // The load and save options are shared by the whole process. The old flags are put back right
    // after the save and before any ASSERT that could leave the test early, so that the other
    // tests don't start writing carets.
    const int32_t savedFlags = LoadSaveOptions.Flags;
    LoadSaveOptions.Flags |= kLoadSaveCaretPosition;
    // Paragraph 1 and character 2, both counted from zero, so the caret stands in "Two". The same
    // two numbers appear unchanged in the comments checked below.
    doc->Caret = {1, 2};
    const std::string bytes = SaveDocx(*doc);
    LoadSaveOptions.Flags = savedFlags;
    const std::string app = TPackage(bytes).Part(u"docProps/app.xml");
    EXPECT_TRUE(Contains(app, "<!-- vlx:caretPosPar=1 --><!-- vlx:caretPosChar=2 -->"));
    // Whole-document saves carry no table-selection kind.
    EXPECT_FALSE(Contains(app, "vlx:tblSelType"));
    auto back = OpenBytes(bytes, kFormatDocx);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->FileInfo.WritingTarget, 5000);
    EXPECT_EQ(back->FileInfo.WritingTargetType, 1);
    EXPECT_EQ(back->FileInfo.WritingTargetRelativeTo, 2);
    EXPECT_EQ(back->ZoomMode, kZoomTextWidth);
    EXPECT_EQ(back->Zoom, 150);
    EXPECT_EQ(back->DefaultTabStop, 567);
    EXPECT_EQ(back->HyphOptions.Auto, 1);
    EXPECT_EQ(back->HyphOptions.Capitals, 0);
    EXPECT_EQ(back->HyphOptions.Zone, 283);
}

// The counterpart of the whole-document save above: a clipboard copy writes the table selection
// kind and leaves out the caret, although the caret flag is set here too. This shows that the kind
// of save decides, and not the flag alone.
TEST(DocxWriter, CopiesCarryTheTableSelectionKindAndNoCaret) {
    auto doc = FromRtf("One\\par Two\\par");
    ASSERT_TRUE(doc);
    const int32_t savedFlags = LoadSaveOptions.Flags;
    LoadSaveOptions.Flags |= kLoadSaveCaretPosition;
    doc->Caret = {1, 2};
    // SaveMarks is global like the option flags, so it is copied whole and put back before the
    // checks.
    const TSaveMarks marks = SaveMarks;
    SaveMarks.ClipboardCopy = true;
    const std::string app = TPackage(SaveDocx(*doc, soCopy)).Part(u"docProps/app.xml");
    SaveMarks = marks;
    LoadSaveOptions.Flags = savedFlags;
    EXPECT_TRUE(Contains(app, "<!-- vlx:tblSelType=")) << app;
    EXPECT_FALSE(Contains(app, "vlx:caretPos"));
}

// Makes three saves of one document in different states: header being edited, clipboard copy in
// that same state, and caret in the header story without header mode. The results are kept and
// compared only after the global options are restored.
TEST(DocxWriter, WhileAHeaderIsEditedTheMainCaretIsKeptAndCopiesTakeNoHeaders) {
    auto doc = FromRtf("{\\header\\pard Head\\par}One\\par Two\\par");
    ASSERT_TRUE(doc);
    TField* header = nullptr;
    // Takes the first header or footer slot in use. The slots are pointers and are null where the
    // section has no such header.
    for (TField* slot : doc->Sections.Item(0)->HeaderFooter)
        if (slot && !header) header = slot;
    ASSERT_TRUE(header);
    const int32_t savedFlags = LoadSaveOptions.Flags;
    LoadSaveOptions.Flags |= kLoadSaveCaretPosition;
    doc->HeaderFooterText = header;
    // While a header is edited, Caret points into the header's story and this field holds the
    // place in the main text to return to. The save must write this one, 1 and 2, and not the
    // caret in the header.
    doc->HeaderFooterReturn = {1, 2};
    doc->Caret = {doc->StoryFirstPar(kStoryHeaderFooter), 1};
    const TPackage saved(SaveDocx(*doc));
    const TSaveMarks marks = SaveMarks;
    SaveMarks.ClipboardCopy = true;
    const TPackage copy(SaveDocx(*doc, soCopy));
    SaveMarks = marks;
    doc->HeaderFooterText = nullptr;
    // The caret in another story without header mode (as in a note): no caret.
    doc->Caret = {doc->StoryFirstPar(kStoryHeaderFooter), 1};
    const std::string other = TPackage(SaveDocx(*doc)).Part(u"docProps/app.xml");
    LoadSaveOptions.Flags = savedFlags;
    doc->Caret = {0, 0};
    EXPECT_TRUE(Contains(saved.Part(u"docProps/app.xml"), "<!-- vlx:caretPosPar=1 --><!-- vlx:caretPosChar=2 -->"));
    EXPECT_TRUE(Contains(saved.Part(u"word/document.xml"), "<w:headerReference"));
    EXPECT_FALSE(Contains(copy.Part(u"word/document.xml"), "<w:headerReference"));
    // Looks through the entries as well as the body, because a header part left in the package
    // without a reference to it would not show in the document part.
    for (int32_t i = 0; i < copy.Zip.Count; ++i) EXPECT_FALSE(copy.Zip.GetW(i).starts_with(u"word/header"));
    EXPECT_FALSE(Contains(other, "vlx:caretPos")) << other;
}

// The source has one of each construct that text-only saving flattens: a bookmark, a field with
// the result 7, and a footnote. The markup must go while the visible result stays, so "Page " and
// the field's result read back as "Page 7".
TEST(DocxWriter, TextOnlyWritesTheTextOfFieldsBookmarksAndNotes) {
    auto doc =
            FromRtf("{\\*\\bkmkstart here}Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}{\\*\\bkmkend here}"
                    " note{\\chftn{\\footnote \\pard{\\chftn} The note.}} end\\par");
    ASSERT_TRUE(doc);
    const TPackage package(SaveDocx(*doc, soTextOnly));
    const std::string body = package.Part(u"word/document.xml");
    for (const char* piece :
         {"<w:fldChar", "<w:instrText", "<w:bookmarkStart", "<w:bookmarkEnd", "<w:footnoteReference"})
        EXPECT_FALSE(Contains(body, piece)) << piece;
    // With the reference gone from the body, the note's own part must go too.
    EXPECT_FALSE(package.Has(u"word/footnotes.xml"));
    auto back = OpenBytes(package.Bytes, kFormatDocx);
    ASSERT_TRUE(back);
    // Checks the document read back and not only the XML: no field of these three classes may come
    // back by another route. The class number is printed on failure.
    for (TField* f : back->Fields)
        EXPECT_TRUE(f->Class != kFieldInstruction && f->Class != kFieldBookmark && f->Class != kFieldNoteMark)
                << int(f->Class);
    const std::u16string text = TPlainText(*back->Par(0)).Text;
    EXPECT_NE(text.find(u"Page 7"), std::u16string::npos) << Utf16ToUtf8(text);
    EXPECT_NE(text.find(u"end"), std::u16string::npos);
}

// ---------------------------------------------------------------- body

std::string DocumentXml(TDoc& doc) { return TPackage(SaveDocx(doc)).Part(u"word/document.xml"); }

// Counts the places where the piece starts, moving on by one character after each match, so
// overlapping matches count too: "aa" occurs twice in "aaa". The pieces counted in these tests are
// tags and can't overlap themselves.
int32_t CountOf(const std::string& text, const std::string& piece) {
    int32_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The part of text from the first piece on.
std::string From(const std::string& text, const std::string& piece) {
    // Gives an empty string when the piece is missing, so callers that go on to check for absence
    // should first make sure that the result isn't empty.
    const size_t at = text.find(piece);
    return at == std::string::npos ? std::string() : text.substr(at);
}

// "One {\b bold} two" needs three runs, for "One ", "bold" and " two". The \b0 case opens a group
// and sets a format that is already in force, so the text around it must stay in a single run.
TEST(DocxWriterBody, SplitsRunsAtFormatChangesOnly) {
    struct TCase {
        const char* Rtf;
        int32_t Runs;
    } cases[] = {
            {"Plain text\\par", 1},
            {"One {\\b bold} two\\par", 3},
            {"Same {\\b0 format}\\par", 1},  // an escape that changes nothing
    };
    for (const TCase& c : cases) {
        auto doc = FromRtf(c.Rtf);
        ASSERT_TRUE(doc) << c.Rtf;
        const std::string body = From(DocumentXml(*doc), "<w:body>");
        // Counts a run's start tag with and without attributes. Both spellings end in a character
        // after the r, so <w:rPr> and <w:rStyle> are not taken for runs.
        EXPECT_EQ(CountOf(body, "<w:r>") + CountOf(body, "<w:r "), c.Runs) << c.Rtf << body;
        // A run with empty properties and no text would come from splitting at a place where there
        // is nothing to write.
        EXPECT_EQ(CountOf(body, "<w:r><w:rPr></w:rPr></w:r>"), 0);
    }
}

// Uses one field with a result and one without. PAGE is written as begin, instruction, separate,
// result and end; XE has an empty result and goes from the instruction straight to the end. That
// makes two ends but a single separate mark.
TEST(DocxWriterBody, WritesComplexFieldsAndBookmarks) {
    auto doc =
            FromRtf("{\\*\\bkmkstart here}Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"
                    "{\\field{\\*\\fldinst XE \"entry\"}{\\fldrslt }}{\\*\\bkmkend here}\\par");
    ASSERT_TRUE(doc);
    const std::string body = DocumentXml(*doc);
    EXPECT_TRUE(Contains(body,
                         "<w:fldChar w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\"> PAGE "
                         "</w:instrText><w:fldChar w:fldCharType=\"separate\"/>"))
            << body;
    // Quotes inside element text may be written raw or as entities; both are valid XML and mean
    // the same, so either is accepted.
    EXPECT_TRUE(Contains(body, "XE &quot;entry&quot; </w:instrText></w:r>") ||
                Contains(body, "XE \"entry\" </w:instrText></w:r>"))
            << body;
    EXPECT_EQ(CountOf(body, "w:fldCharType=\"end\""), 2);
    EXPECT_EQ(CountOf(body, "w:fldCharType=\"separate\""), 1);
    EXPECT_TRUE(Contains(body, "<w:bookmarkStart w:id=\""));
    EXPECT_TRUE(Contains(body, "w:name=\"here\"/>"));
    EXPECT_EQ(CountOf(body, "<w:bookmarkEnd "), 1);
    // Hides the bookmark in the model and saves again. The start and the end must disappear
    // together, as either one alone would leave an unpaired mark.
    for (int32_t i = 0; i < doc->Fields.Count; ++i)
        if (doc->Fields.Item(i)->Class == kFieldBookmark) doc->Fields.Item(i)->FieldFlags |= kFieldHiddenBookmark;
    const std::string hidden = DocumentXml(*doc);
    EXPECT_FALSE(Contains(hidden, "bookmarkStart"));
    EXPECT_FALSE(Contains(hidden, "bookmarkEnd"));
}

// The separator has id 0 and its continuation id 1, so the first real note gets id 2. The note in
// its part, the reference in the body and the separator named in the settings are tied together by
// these numbers alone, so a change to the numbering must reach all three.
TEST(DocxWriterBody, WritesNotesAfterTheSeparators) {
    auto doc = FromRtf("Text{\\chftn{\\footnote \\pard{\\chftn} The note.}} more\\par");
    ASSERT_TRUE(doc);
    const TPackage package(SaveDocx(*doc));
    const std::string notes = package.Part(u"word/footnotes.xml");
    EXPECT_TRUE(Contains(notes, "w:type=\"separator\" w:id=\"0\""));
    EXPECT_TRUE(Contains(notes, "<w:footnote w:id=\"2\">")) << notes;
    EXPECT_TRUE(Contains(notes, "<w:footnoteRef/>"));
    EXPECT_TRUE(Contains(notes, "The note."));
    const std::string body = package.Part(u"word/document.xml");
    EXPECT_TRUE(Contains(body, "<w:rStyle w:val=\"FootnoteReference\"/>"));
    EXPECT_TRUE(Contains(body, "<w:footnoteReference w:id=\"2\"/>")) << body;
    // The RTF has no stylesheet, yet the reference run names this style, so the writer has to
    // supply its definition.
    EXPECT_TRUE(Contains(package.Part(u"word/styles.xml"), "w:styleId=\"FootnoteReference\""));
    EXPECT_TRUE(Contains(package.Part(u"word/settings.xml"), "<w:footnote w:id=\"0\"/>"));
}

// WordprocessingML keeps the properties of every section but the last inside the paragraph that
// ends the section; those of the last section stand as the final child of the body. The second
// section is 15840 by 12240 twips, which is 11 by 8.5 inches, hence landscape.
TEST(DocxWriterBody, PutsSectionPropertiesInTheEndingParagraphAndTheBody) {
    auto doc = FromRtf("First\\sect\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240 Second\\par");
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->Sections.Count, 2);
    const std::string body = DocumentXml(*doc);
    const size_t first = body.find("<w:sectPr>");
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(body.find("<w:pPr>"), first);
    // The 200 characters are slack for the run markup around the text: the properties must belong
    // to the paragraph holding "First" and not to a later one.
    EXPECT_LT(first, body.find("First") + 200);
    EXPECT_TRUE(Contains(body, "w:orient=\"landscape\"/>"));
    // The last section closes the body.
    const size_t last = body.rfind("<w:sectPr>");
    EXPECT_NE(first, last);
    EXPECT_TRUE(Contains(body.substr(last), "</w:sectPr></w:body>"));
}

// A section without a header reference takes over the header of the section before it. The first
// section has nothing to take over, so its empty header can be left out; the second must write its
// empty header or it would show an inherited one. Hence exactly one part and one reference.
TEST(DocxWriterBody, WritesEmptyHeadersOnlyForLaterSections) {
    auto doc = FromRtf("{\\header \\pard\\par}First\\sect\\sectd{\\header \\pard\\par}Second\\par");
    ASSERT_TRUE(doc);
    const TPackage package(SaveDocx(*doc));
    int32_t headers = 0;
    for (int32_t i = 0; i < package.Zip.Count; ++i) headers += package.Zip.GetW(i).starts_with(u"word/header") ? 1 : 0;
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(CountOf(package.Part(u"word/document.xml"), "<w:headerReference"), 1);
}

TEST(DocxWriterBody, KeepsLeftAndRightHeadersInTheirOrderInEverySection) {
    auto doc =
            FromRtf("\\facingp{\\headerr \\pard right\\par}{\\headerl \\pard left\\par}First\\sect\\sectd"
                    "{\\headerr \\pard right 2\\par}{\\headerl \\pard left 2\\par}Second\\par");
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->Sections.Count, 2);
    auto back = OpenBytes(SaveDocx(*doc), kFormatDocx);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Sections.Count, 2);
    // This setting must be on in both sections after reading; otherwise the left headers would be
    // in the package but not be used for even pages.
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(back->Sections.Item(i)->PageParams.ByteAt(kOddEvenHeadersByte), 1) << i;
    // If the source names nobody as its last saver, a name found on reading back is cleared, so
    // that the dumps don't differ by it alone.
    if (doc->Props.LastSavedBy.empty()) back->Props.LastSavedBy.clear();
    // Compares whole dumps, which catches swapped left and right headers as well as lost text.
    // Field numbers are taken out since they may differ between the two documents without meaning
    // anything.
    EXPECT_EQ(DumpWithoutFieldNumbers(DumpDocument(*back, kDumpRtfRoundTrip)),
              DumpWithoutFieldNumbers(DumpDocument(*doc, kDumpRtfRoundTrip)));
}

// ---------------------------------------------------------------- styles

TEST(DocxWriterStyles, GivesIdsFromTheLastStyleAndDropsTogglesOfTheBase) {
    auto doc =
            FromRtf("{\\stylesheet{\\s0 Normal;}{\\s1\\b\\sbasedon0 Title;}"
                    "{\\s2\\b\\i\\sbasedon1 Title!;}{\\s3\\sbasedon0 \\'e9\\'e8;}}"
                    "\\pard\\s2 Text\\par");
    ASSERT_TRUE(doc);
    // "Title" and "Title!" both lead to the id Title. Since ids are given out from the last style
    // backwards, the later "Title!" gets it and the earlier style must take another. The third
    // name consists of accented letters only, which leaves nothing of it for an id.
    const std::string styles = TPackage(SaveDocx(*doc)).Part(u"word/styles.xml");
    EXPECT_TRUE(Contains(styles, "w:styleId=\"Style")) << styles;
    const std::string later = From(styles, "<w:name w:val=\"Title!\"/>");
    ASSERT_FALSE(later.empty());
    // Cut at the end of this style, so that the bold of another style further on can't be mistaken
    // for its own.
    const std::string later1 = later.substr(0, later.find("</w:style>"));
    // The base style is bold already, so bold is no difference and is left out. Italic is new in
    // this style and has to be written.
    EXPECT_FALSE(Contains(later1, "<w:b/>"));
    EXPECT_TRUE(Contains(later1, "<w:i/>"));
    EXPECT_TRUE(Contains(styles, "w:styleId=\"Title\"><w:name w:val=\"Title!\"/>")) << styles;
}

// The ids of the styles of one type in a styles part.
std::vector<std::string> StyleIdsOfType(const std::string& styles, const std::string& type) {
    // Collects the ids in file order and keeps duplicates, which lets a caller compare the count
    // with that of a set to find an id given twice. It relies on the type being the first
    // attribute of the style element and the id following it.
    std::vector<std::string> ids;
    const std::string key = "<w:style w:type=\"" + type + "\"";
    for (size_t at = styles.find(key); at != std::string::npos; at = styles.find(key, at + 1)) {
        // Skips the 11 characters of w:styleId=" to the first character of the id, which then runs
        // up to the next quote.
        const size_t id = styles.find("w:styleId=\"", at) + 11;
        ids.push_back(styles.substr(id, styles.find('"', id) - id));
    }
    return ids;
}

TEST(DocxWriterStyles, NamesOnlyCharacterStylesAsRunStyles) {
    // A run, a style and a list label carrying the number a character style
    // had in the file read; the document's style at that index is a
    // paragraph style.
    auto doc =
            FromRtf("{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs40 heading 1;}{\\*\\cs2\\i Emphasis;}}"
                    "\\pard Plain {\\cs2\\i styled}{\\chftn{\\footnote \\pard{\\chftn} Note.}}\\par");
    ASSERT_TRUE(doc);
    // A reference into the document, so the next line changes the style itself. Style 1 is
    // "heading 1", a paragraph style, and its number must not end up as a run style anywhere.
    TCharFormat& normal = doc->Styles.Style(0)->CharFormat;
    normal[kCharStyle] = 1;
    const TPackage package(SaveDocx(*doc));
    const std::string styles = package.Part(u"word/styles.xml");
    const std::vector<std::string> charIds = StyleIdsOfType(styles, "character");
    const std::vector<std::string> parIds = StyleIdsOfType(styles, "paragraph");
    for (const char16_t* part : {u"word/document.xml", u"word/styles.xml", u"word/footnotes.xml"}) {
        const std::string text = package.Part(part);
        for (size_t at = text.find("<w:rStyle w:val=\""); at != std::string::npos;
             at = text.find("<w:rStyle w:val=\"", at + 1)) {
            // The searched piece, <w:rStyle w:val=", is 17 characters long, so the id starts right
            // after it.
            const size_t start = at + 17;
            const std::string id = text.substr(start, text.find('"', start) - start);
            // Each id named by a run must belong to a character style in the styles part. The loop
            // says nothing if a part has no run style at all, which is why a known one is looked
            // for after it.
            EXPECT_NE(std::find(charIds.begin(), charIds.end(), id), charIds.end())
                    << Utf16ToUtf8(part) << " names " << id << " as a run style";
        }
        for (const std::string& id : parIds) EXPECT_FALSE(Contains(text, "<w:rStyle w:val=\"" + id + "\"/>"));
    }
    EXPECT_TRUE(Contains(package.Part(u"word/document.xml"), "<w:rStyle w:val=\"FootnoteReference\"/>"));
    // Read back, the styled run keeps its own formatting and takes none of
    // the paragraph style's.
    auto back = OpenBytes(package.Bytes, kFormatDocx);
    ASSERT_TRUE(back);
    TPar& par = *back->Par(0);
    const std::u16string text = TPlainText(par).Text;
    const int32_t at = int32_t(text.find(u"styled"));
    ASSERT_GE(at, 0);
    TCharFormat format;
    // One past the start of the word puts the position inside "styled" and not on its border with
    // the plain text before it, where the neighbour's format could be returned.
    back->CharFormatAtParPos(0, at + 1, format);
    EXPECT_EQ(format[kCharItalic], 1);
    EXPECT_NE(format[kCharBold], 1);
    // 40 half-points is the 20 point size of "heading 1". Together with the bold check it shows
    // that nothing of that paragraph style has leaked into the run.
    EXPECT_NE(format[kCharSize], 40);
    EXPECT_NE(back->Styles.Style(0)->CharFormat[kCharBold], 1);
}

TEST(DocxWriterStyles, WritesParagraphPropertyEdgeCases) {
    // In the first cases the sign in the RTF carries a meaning that DOCX spells out. A negative
    // space before becomes automatic spacing with 280 twips as its value. A line height of -300
    // means exactly 300 and +300 means at least 300. A first-line indent of -360 becomes a hanging
    // indent of 360.
    struct TCase {
        const char* Rtf;
        // The border case converts units: a width of 15 twips is 0.75 point, written as 6 eighths
        // of a point, and a distance of 80 twips is written as 4 points. The highlight is written
        // by name, so the colour 255, 255, 0 of the table has to be recognized as yellow.
        const char* Expected;
    } cases[] = {
            {"\\pard\\sb-20 x\\par", "w:before=\"280\" w:beforeAutospacing=\"1\""},
            {"\\pard\\sl-300\\slmult0 x\\par", "w:line=\"300\" w:lineRule=\"exact\""},
            {"\\pard\\sl300\\slmult0 x\\par", "w:line=\"300\" w:lineRule=\"atLeast\""},
            {"\\pard\\fi-360\\li720 x\\par", "<w:ind w:left=\"720\" w:hanging=\"360\"/>"},
            {"\\pard\\brdrb\\brdrs\\brdrw15\\brsp80 x\\par", "w:sz=\"6\" w:space=\"4\""},
            {"{\\colortbl;\\red255\\green255\\blue0;}\\pard{\\highlight1 x}\\par", "<w:highlight w:val=\"yellow\"/>"},
    };
    for (const TCase& c : cases) {
        auto doc = FromRtf(c.Rtf);
        ASSERT_TRUE(doc) << c.Rtf;
        const std::string body = DocumentXml(*doc);
        EXPECT_TRUE(Contains(body, c.Expected)) << c.Rtf << "\n" << body;
    }
}

TEST(DocxWriterStyles, AStyleTakesAwayItsBaseStylesShading) {
    auto doc =
            FromRtf("{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}{\\s1\\cbpat1 Dark;}"
                    "{\\s2\\sbasedon1 Light;}}\\pard\\s2 x\\par");
    ASSERT_TRUE(doc);
    // The stylesheet defines "Light" last, so it has the highest index and its base "Dark" the one
    // before. The next two checks make sure of this before the test relies on it.
    const int32_t light = doc->Styles.Count - 1;
    ASSERT_EQ(doc->Styles.Style(light)->Name, u"Light");
    ASSERT_NE(doc->Styles.Style(light - 1)->ParFormat.Shading, kAutoColor);
    // Set in the model directly, so that the style differs from its shaded base for certain,
    // whatever the RTF reader made of a style that names no shading.
    doc->Styles.Style(light)->ParFormat.Shading = kAutoColor;
    const std::string styles = TPackage(SaveDocx(*doc)).Part(u"word/styles.xml");
    const size_t at = styles.find("w:styleId=\"Light\"");
    ASSERT_NE(at, std::string::npos);
    // Automatic shading has to be written out here. Leaving the element away would mean no
    // difference from the base, and the style would inherit the dark fill.
    EXPECT_TRUE(Contains(styles.substr(at, styles.find("</w:style>", at) - at), "w:fill=\"auto\"")) << styles;
    auto back = OpenBytes(SaveDocx(*doc), kFormatDocx);
    ASSERT_TRUE(back);
    // Equal counts are needed before the index from the first document can be used on the second.
    ASSERT_EQ(back->Styles.Count, doc->Styles.Count);
    EXPECT_EQ(back->Styles.Style(light)->ParFormat.Shading, kAutoColor);
}

// The second level's text is given in RTF as a length of 4 followed by level 0, a dot, level 1 and
// a dot. DOCX counts levels from one in this text, so it becomes "%1.%2.", while w:ilvl still
// counts from zero and stays 1.
TEST(DocxWriterStyles, WritesListsWithLevelTexts) {
    auto doc =
            FromRtf("{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
                    "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc4\\levelstartat1"
                    "{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}\\listid7}}"
                    "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
                    "\\pard\\ls1\\ilvl1 Item\\par");
    ASSERT_TRUE(doc);
    const TPackage package(SaveDocx(*doc));
    const std::string numbering = package.Part(u"word/numbering.xml");
    EXPECT_TRUE(Contains(numbering, "<w:lvlText w:val=\"%1.%2.\"/>")) << numbering;
    EXPECT_TRUE(Contains(numbering, "<w:numFmt w:val=\"lowerLetter\"/>"));
    EXPECT_TRUE(Contains(package.Part(u"word/document.xml"), "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\""));
    // Without lists neither the numbering part nor a relationship to it may be written; a
    // relationship alone would point at a missing part.
    auto plain = FromRtf("No list\\par");
    ASSERT_TRUE(plain);
    const TPackage none(SaveDocx(*plain));
    EXPECT_FALSE(none.Has(u"word/numbering.xml"));
    EXPECT_FALSE(Contains(none.Part(u"word/_rels/document.xml.rels"), "numbering"));
}

// ---------------------------------------------------------------- tables

TEST(DocxWriterTables, BuildsTheGridFromAllCellEdges) {
    auto doc =
            FromRtf("\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
                    "\\trowd\\cellx3000\\cellx4000\\pard\\intbl c\\cell d\\cell\\row\\pard After\\par");
    ASSERT_TRUE(doc);
    const std::string body = DocumentXml(*doc);
    EXPECT_TRUE(Contains(body,
                         "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"1000\"/>"
                         "<w:gridCol w:w=\"1000\"/></w:tblGrid>"))
            << body;
    EXPECT_EQ(CountOf(body, "<w:gridSpan w:val=\"2\"/>"), 2);
    EXPECT_EQ(CountOf(body, "<w:tc>"), 4);
    EXPECT_EQ(CountOf(body, "<w:vAlign w:val=\"top\"/>"), 4);
    EXPECT_EQ(CountOf(body, "<w:tcBorders>"), 4);
    EXPECT_TRUE(Contains(body, "<w:trHeight w:val=\"0\" w:hRule=\"auto\"/>"));
    EXPECT_TRUE(Contains(body, "After"));
}

// The table takes its indent of 100 from the first row. The second row starts further right, at
// 600, so it skips one grid column, and the width given for the skipped part is the row's own left
// edge. Its negative height of -400 means exactly 400 twips.
TEST(DocxWriterTables, OffsetsRowsAgainstTheTableIndent) {
    auto doc =
            FromRtf("\\trowd\\trleft100\\cellx2000\\pard\\intbl a\\cell\\row"
                    "\\trowd\\trleft600\\trrh-400\\cellx2000\\pard\\intbl b\\cell\\row\\pard\\par");
    ASSERT_TRUE(doc);
    const std::string body = DocumentXml(*doc);
    EXPECT_TRUE(Contains(body, "<w:tblInd w:w=\"100\" w:type=\"dxa\"/>")) << body;
    EXPECT_TRUE(Contains(body, "<w:gridBefore w:val=\"1\"/>"));
    EXPECT_TRUE(Contains(body, "<w:wBefore w:w=\"600\" w:type=\"dxa\"/>"));
    EXPECT_TRUE(Contains(body, "<w:trHeight w:val=\"400\" w:hRule=\"exact\"/>"));
}

// ---------------------------------------------------------------- pictures

constexpr const char* kRedPng =
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8cfc0000003"
        "010100c9fe92ef0000000049454e44ae426082";
constexpr const char* kBluePng =
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c636060f80f0001"
        "0301000889c2ec0000000049454e44ae426082";

// Builds an RTF picture group with equal width and height. The goal is in twips, so the default of
// 1440 is one inch, and the scale is in percent. The space before the hex digits ends the last
// control word; without it the digits would be read as part of the scale.
std::string Picture(const char* hex, int32_t goal = 1440, int32_t scale = 100) {
    return std::string("{\\pict\\pngblip\\picw1\\pich1\\picwgoal") + std::to_string(goal) + "\\pichgoal" +
           std::to_string(goal) + "\\picscalex" + std::to_string(scale) + "\\picscaley" + std::to_string(scale) + " " +
           hex + "}";
}

// The first two pictures have the same data at different scales and share image1. The blue one is
// the third picture and is stored as image3, so a number is skipped instead of being given to the
// next file. The drawings still get ids of their own, 1 to 3.
TEST(DocxWriterPictures, StoresEqualPicturesOnceWithUniqueDrawingIds) {
    auto doc = FromRtf(Picture(kRedPng, 1440, 50) + Picture(kRedPng) + Picture(kBluePng) + "\\par");
    ASSERT_TRUE(doc);
    const TPackage package(SaveDocx(*doc));
    EXPECT_TRUE(package.Has(u"word/media/image1.png"));
    EXPECT_FALSE(package.Has(u"word/media/image2.png"));
    EXPECT_TRUE(package.Has(u"word/media/image3.png"));
    const std::string body = package.Part(u"word/document.xml");
    // One inch at 50 percent is 720 twips, and at 635 EMU a twip that makes 457200. The scale is
    // part of the drawing's extent, which is why differently scaled pictures can share one stored
    // file.
    EXPECT_TRUE(Contains(body, "<wp:extent cx=\"457200\" cy=\"457200\"/>")) << body;
    for (const char* id : {"<wp:docPr id=\"1\"", "<wp:docPr id=\"2\"", "<wp:docPr id=\"3\""})
        EXPECT_TRUE(Contains(body, id)) << id;
    const std::string rels = package.Part(u"word/_rels/document.xml.rels");
    EXPECT_EQ(CountOf(rels, "Target=\"media/image1.png\""), 1);
    EXPECT_TRUE(Contains(package.Part(u"[Content_Types].xml"), "<Default Extension=\"png\""));
}

TEST(DocxWriterPictures, StoresMetafilesAsTheirPngRenderingAtTheirSize) {
    const std::string data = std::string(VLX_TEST_DATA) + "/metafiles/";
    for (const auto& [blip, file] : {std::pair<const char*, const char*>{"wmetafile8", "rtfjs_simplepict.wmf"},
                                     {"emfblip", "poi_various_pictures.emf"}}) {
        SCOPED_TRACE(file);
        auto doc = FromRtf(std::string("a{\\pict\\") + blip + "\\picwgoal1500\\pichgoal750 " +
                           Hex(ReadFileBytes(data + file)) + "}b\\par");
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->Shapes.Count, 1);
        const TPackage package(SaveDocx(*doc));
        const std::string png = package.Part(u"word/media/image1.png");
        ASSERT_TRUE(png.starts_with("\x89PNG"));
        const std::string types = package.Part(u"[Content_Types].xml");
        EXPECT_TRUE(Contains(types, "<Default Extension=\"png\""));
        // No metafile type may be declared, since only the rendering is stored.
        EXPECT_FALSE(Contains(types, "Extension=\"emf\"") || Contains(types, "Extension=\"wmf\""));
        // The rendering is the picture's natural size in pixels, so that it
        // reads back at the same size and scale.
        auto back = OpenBytes(SaveDocx(*doc), kFormatDocx);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->Shapes.Count, 1);
        const TShapeProps& before = doc->Shapes.Item(0)->Props;
        const TShapeProps& after = back->Shapes.Item(0)->Props;
        // At 96 pixels an inch a pixel is 15 twips. The rendering has whole pixels, so the sizes
        // are compared in pixels and a remainder below one pixel is ignored.
        EXPECT_EQ(after.NaturalWidth / 15, before.NaturalWidth / 15);
        EXPECT_EQ(after.NaturalHeight / 15, before.NaturalHeight / 15);
        EXPECT_EQ(after.ScaleX, before.ScaleX);
        EXPECT_EQ(after.ScaleY, before.ScaleY);
    }
}

// Relationship ids are looked up in the relationships of the part that uses them. A picture in a
// header must therefore be listed with the header; an entry with the document part would not be
// found from there.
TEST(DocxWriterPictures, RelatesHeaderPicturesFromTheHeader) {
    auto doc = FromRtf("{\\header \\pard " + Picture(kRedPng) + "\\par}Body\\par");
    ASSERT_TRUE(doc);
    const TPackage package(SaveDocx(*doc));
    EXPECT_TRUE(Contains(package.Part(u"word/_rels/header1.xml.rels"), "media/image1.png"));
    EXPECT_FALSE(Contains(package.Part(u"word/_rels/document.xml.rels"), "media/image1.png"));
}

TEST(DocxWriterPictures, LeavesOutAPictureWhoseDataIsGone) {
    auto doc = FromRtf("Before" + Picture(kRedPng) + "after\\par");
    ASSERT_TRUE(doc);
    for (int32_t i = 0; i < doc->Shapes.Count; ++i)
        if (TDocGraphic* g = doc->Shapes.Item(i)->Graphic.get()) {
            // Closes the open handle and points the file name at nothing, so that the data can be
            // reached neither way. SaveDocx still expects the save to succeed.
            g->FileHandle.Close();
            g->DataFile = u"/nonexistent/vlx-picture";
        }
    const TPackage package(SaveDocx(*doc));
    EXPECT_FALSE(package.Has(u"word/media/image1.png"));
    // The two words must follow each other directly: the lost picture leaves no drawing and no
    // empty run, and the text around it joins into one run.
    EXPECT_TRUE(Contains(package.Part(u"word/document.xml"), "Beforeafter"));
}

TEST(DocxWriterBody, WritesADropCapAsAFramedParagraphBeforeTheRest) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, "{\\rtf1 Drop caps open the chapter of a long story.\\par}"), 0);
    // Setting a drop cap needs a laid out document, so the document gets a form and is paginated
    // first.
    TDocFormBase window{doc};
    doc.Form = &window;
    doc.PaginateToEnd();
    // Passed to the command by address, so it has to stay alive during the call. The 3 comes back
    // as the number of lines and the 144 as the horizontal space in twips; the 2 selects the
    // variant that is written as "margin".
    const TDropCapRequest request{2, 3, 144, 0};
    doc.Selection->Clear();
    doc.Caret = TDocPos{0, 0, 0, 0};
    doc.PerformCmdArgs(kCmdSetDropCaps, 0, reinterpret_cast<intptr_t>(&request), 0);
    const std::string body = DocumentXml(doc);
    // The window is declared after the document and so is destroyed before it. The pointer is
    // cleared here, ahead of the checks, so that the document doesn't hold a dangling one when it
    // is destroyed itself.
    doc.Form = nullptr;
    EXPECT_TRUE(Contains(body,
                         "<w:framePr w:dropCap=\"margin\" w:lines=\"3\" w:hSpace=\"144\" w:wrap=\"auto\" "
                         "w:vAnchor=\"text\" w:hAnchor=\"page\"/>"))
            << body;
    EXPECT_TRUE(Contains(body, "w:lineRule=\"exact\""));
    // The letter, then the rest in a paragraph of its own.
    const std::string rest = From(body, "<w:framePr");
    // The text starts at the frame properties, which are already inside the first paragraph, so
    // its start tag isn't counted. Exactly one more paragraph may follow, the one with the rest of
    // the text.
    EXPECT_EQ(CountOf(rest, "<w:p>") + CountOf(rest, "<w:p "), 1);
    EXPECT_TRUE(Contains(rest, ">D</w:t>"));
    EXPECT_TRUE(Contains(rest, "rop caps open"));
}

// ---------------------------------------------------------------- files

TEST(DocxWriterFiles, SavesOntoTheDocumentsOwnFileAndKeepsItsHandle) {
    // An array and not a pointer to a literal, because mkdtemp replaces the X characters in place.
    // A directory of its own lets the test count the files at the end.
    char pattern[] = "/tmp/vlx-docxw-XXXXXX";
    const std::filesystem::path dir = mkdtemp(pattern);
    const std::filesystem::path path = dir / "saved.docx";
    auto doc = FromRtf("Saved text\\par");
    ASSERT_TRUE(doc);
    const TSaveMarks marks = SaveMarks;
    SaveMarks.RunsHidden = true;
    ASSERT_EQ(SaveUnderName(*doc, Utf8ToUtf16(path.string()), kFormatDocx), kSaveDone) << doc->FailureReason;
    EXPECT_TRUE(doc->FileHandle.IsOpen());
    EXPECT_EQ(doc->Format, kFormatDocx);
    // Again onto its own open file: replaced, and the handle kept.
    doc->Props.Title = u"Second";
    ASSERT_EQ(SaveUnderName(*doc, Utf8ToUtf16(path.string()), kFormatDocx), kSaveDone);
    EXPECT_TRUE(doc->FileHandle.IsOpen());
    SaveMarks = marks;
    // Closes the document's handle before the directory is counted and the file is read through a
    // separate stream.
    doc->CloseFileHandle();
    int32_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
    // Just the saved file may remain; a temporary file left behind by either save would raise the
    // count.
    EXPECT_EQ(files, 1);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    auto back = OpenBytes(bytes, kFormatDocx);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Props.Title, u"Second");
    EXPECT_TRUE(Contains(TPackage(bytes).Part(u"word/document.xml"), "Saved text"));
    std::filesystem::remove_all(dir);
}

// The hot key is written as a decimal number in a comment of the styles part: 0x3104 is 12548.
// After reading, the style is looked up by its name, so the test doesn't depend on the order in
// which the styles come back.
TEST(DocxWriterStyles, HotKeysAndTheDefaultLanguageComeBack) {
    auto doc = FromRtf("{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 Quote;}}\\pard\\s1 Text\\par");
    ASSERT_TRUE(doc);
    ASSERT_GE(doc->Styles.Count, 2);
    doc->Styles.Style(1)->HotKey = 0x3104;
    doc->DefaultLanguage = 1031;
    const std::string bytes = SaveDocx(*doc);
    EXPECT_TRUE(Contains(TPackage(bytes).Part(u"word/styles.xml"), "<!-- vlx:hotKey=12548 -->"));
    auto back = OpenBytes(bytes, kFormatDocx);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->DefaultLanguage, 1031);
    const int32_t quote = back->Styles.IndexOfName(u"Quote");
    ASSERT_GE(quote, 0);
    EXPECT_EQ(back->Styles.Style(quote)->HotKey, 0x3104);
}

// Documents at the model's limits give packages whose parts parse and whose
// text reads back.
TEST(DocxWriterBadInput, AwkwardTextNamesAndInstructionsStayWellFormed) {
    std::string longName = "{\\*\\bkmkstart ";
    // Makes a bookmark name of 15,000 characters out of everything that needs escaping in XML,
    // including the sequence that ends a CDATA section.
    for (int32_t i = 0; i < 2500; ++i) longName += "<&\"]]>";
    std::string cells = "\\trowd";
    for (int32_t c = 1; c <= 63; ++c) cells += "\\cellx" + std::to_string(c * 100);
    cells += "\\pard\\intbl ";
    for (int32_t c = 1; c <= 63; ++c) cells += "c\\cell ";
    cells += "\\row\\pard ";
    auto doc = FromRtf(longName +
                       "}Text\\u-10000?\\'01 end{\\field{\\*\\fldinst QUOTE \"a\\'02\\'1f\"}"
                       "{\\fldrslt r}}\\par " +
                       cells + "After\\par");
    ASSERT_TRUE(doc);
    const TPackage package(SaveDocx(*doc));
    for (int32_t i = 0; i < package.Zip.Count; ++i) {
        const std::u16string name = package.Zip.GetW(i);
        if (!name.ends_with(u".xml") && !name.ends_with(u".rels")) continue;
        std::string text = package.Part(name);
        // The parser is given a pointer and no length, so the text needs an end of its own. The
        // zero bytes are added to the copy of the part and not to the package.
        text.append(4, '\0');
        TXML* root = ParseXml(reinterpret_cast<const uint8_t*>(text.data()));
        EXPECT_TRUE(root) << Utf16ToUtf8(name);
        ReleaseXml(root);
        // The name ends in these characters and is followed by the attribute's closing quote, so
        // finding them together means that the name was written without escaping.
        EXPECT_FALSE(Contains(text, "]]>\"")) << "an unescaped name in " << Utf16ToUtf8(name);
    }
    const std::string body = package.Part(u"word/document.xml");
    EXPECT_EQ(CountOf(body, "<w:tc>"), 63);
    // The cell edges are 100 twips apart and all different, so each of the 63 cells must have a
    // grid column of its own.
    EXPECT_EQ(CountOf(body, "<w:gridCol "), 63);
    auto back = OpenBytes(package.Bytes, kFormatDocx);
    ASSERT_TRUE(back);
    EXPECT_GE(back->Pars.Count, 3);
}

// Documents at the model's limits: each gives a package whose parts all
// parse, and reads back with what it holds.
TEST(DocxWriterBadInput, LargeDocumentsGiveWellFormedPackagesThatReadBack) {
    struct TCase {
        const char* Name;
        std::function<std::string()> Rtf;
        // Both the builder and the counter are functions, so each document is built only when its
        // turn comes. The counter is run on the document read from RTF and again on the one read
        // from DOCX.
        std::function<int64_t(TDoc&)> Count;  // equal in the saved and the read document
        // The number the RTF itself must yield, which guards against comparing two equally empty
        // documents. A value of -1 skips this check where the total isn't fixed by the source, and
        // only the two documents are compared.
        int64_t Expected;
    } cases[] = {
            {"10,000 pictures, all but one alike",
             [] {
                 // One blue picture and 9,999 red ones make 10,000. A paragraph ends after every
                 // hundredth red one, so that they don't all stand in a single paragraph.
                 std::string rtf = Picture(kBluePng);
                 for (int32_t n = 1; n < 10000; ++n) {
                     rtf += Picture(kRedPng);
                     if (n % 100 == 0) rtf += "\\par ";
                 }
                 return rtf + "\\par";
             },
             [](TDoc& doc) { return int64_t(doc.Shapes.Count); }, 10000},
            {"1,000 styles of one name and styles without ASCII letters",
             [] {
                 std::string rtf = "{\\stylesheet{\\s0 Normal;}";
                 for (int32_t n = 1; n <= 1000; ++n) rtf += "{\\s" + std::to_string(n) + "\\sbasedon0 Same;}";
                 // Both styles are named with the same two Greek letters, so they have no ASCII
                 // letters to build an id from and also clash with each other.
                 rtf += "{\\s1001\\sbasedon0 \\u945?\\u946?;}{\\s1002\\sbasedon0 \\u945?\\u946?;}}";
                 for (int32_t n = 1; n <= 1002; n += 50) rtf += "\\pard\\s" + std::to_string(n) + " styled\\par ";
                 return rtf;
             },
             [](TDoc& doc) { return int64_t(doc.Styles.Count); }, -1},
            {"lists on all nine levels with picture bullets",
             [] {
                 std::string rtf = "{\\*\\listtable{\\*\\listpicture{\\*\\shppict" + Picture(kRedPng) +
                                   "}}{\\list\\listtemplateid1";
                 for (int32_t level = 0; level < 9; ++level)
                     rtf += "{\\listlevel\\levelnfc23\\levelstartat1\\levelpicture0{\\leveltext\\'01\\u8226 ?;}"
                            "{\\levelnumbers;}}";
                 rtf += "\\listid5}}{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}";
                 for (int32_t level = 0; level < 9; ++level)
                     rtf += "\\pard\\ls1\\ilvl" + std::to_string(level) + " level\\par ";
                 return rtf;
             },
             [](TDoc& doc) {
                 // Reaches the list through the handle stored in the first paragraph's format. A
                 // paragraph without a list counts as 0, so a lost list shows as a wrong number
                 // and not as a crash.
                 const auto* list = HandleTo<TAutoList>(THandle(doc.Par(0)->Format.List));
                 int64_t n = 0;
                 for (int32_t level = 0; list && level < 9; ++level) n += list->Levels[level].PictureBullet != nullptr;
                 return n;
             },
             9},
            {"500 sections with six headers and footers each",
             [] {
                 std::string rtf = "\\facingp ";
                 for (int32_t n = 0; n < 500; ++n) {
                     rtf += "\\sectd\\titlepg{\\headerl\\pard hl\\par}{\\headerr\\pard hr\\par}{\\headerf\\pard "
                            "hf\\par}"
                            "{\\footerl\\pard fl\\par}{\\footerr\\pard fr\\par}{\\footerf\\pard ff\\par}\\pard body";
                     // The last section ends with a paragraph mark. Another \sect would open a
                     // section 501 and change the expected count of 500 times 6, or 3000.
                     rtf += n < 499 ? "\\sect " : "\\par";
                 }
                 return rtf;
             },
             [](TDoc& doc) {
                 int64_t n = 0;
                 for (TSection* section : doc.Sections)
                     for (TField* slot : section->HeaderFooter) n += slot != nullptr;
                 return n;
             },
             3000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = FromRtf(c.Rtf());
        ASSERT_TRUE(doc);
        if (c.Expected >= 0) {
            EXPECT_EQ(c.Count(*doc), c.Expected);
        }
        const TPackage package(SaveDocx(*doc));
        for (int32_t i = 0; i < package.Zip.Count; ++i) {
            const std::u16string name = package.Zip.GetW(i);
            if (!name.ends_with(u".xml") && !name.ends_with(u".rels")) continue;
            std::string text = package.Part(name);
            text.append(4, '\0');
            TXML* root = ParseXml(reinterpret_cast<const uint8_t*>(text.data()));
            EXPECT_TRUE(root) << Utf16ToUtf8(name);
            ReleaseXml(root);
        }
        const std::string styles = package.Part(u"word/styles.xml");
        const std::vector<std::string> ids = StyleIdsOfType(styles, "paragraph");
        // A set drops duplicates, so equal sizes prove the ids distinct. The case with a thousand
        // styles of one name depends on this, since references to styles go by id.
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "a style id given twice";
        auto back = OpenBytes(package.Bytes, kFormatDocx);
        ASSERT_TRUE(back);
        EXPECT_EQ(c.Count(*back), c.Count(*doc));
        EXPECT_EQ(back->StoryParCounts[kStoryMain], doc->StoryParCounts[kStoryMain]);
    }
    // Equal pictures are stored once.
    auto doc = FromRtf(Picture(kBluePng) + Picture(kRedPng) + Picture(kRedPng) + "\\par");
    ASSERT_TRUE(doc);
    const TPackage package(SaveDocx(*doc));
    int32_t media = 0;
    for (int32_t i = 0; i < package.Zip.Count; ++i) media += package.Zip.GetW(i).starts_with(u"word/media/") ? 1 : 0;
    // Two red pictures and one blue make two stored files. This is counted by the directory name
    // alone, so it doesn't depend on how the files are numbered.
    EXPECT_EQ(media, 2);
}

}  // namespace
}  // namespace vlx
