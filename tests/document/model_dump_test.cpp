/*
 * Builds small documents in memory and compares their text dumps, whole, by excerpts or against
 * the dump of a second document. Two fixtures feed the tests: TSample holds formatted text,
 * styles, a bookmark and tab and border tables, while TObjects has a row, a list, a picture and
 * linked fields. Text refers to such objects by handles that differ from one instance to the next,
 * so the dumps replace them with names counted within the document, such as S0 or F0. The option
 * bits passed to DumpDocument and SameDocuments choose what is left out or evened out before
 * comparing.
 */
#include "document/model_dump.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/tab_tables.h"
#include "graphics/font_manager.h"

namespace vlx {
namespace {

// A document of two sections with formatted text, a bookmark, a tab table,
// a border set, a footnote paragraph and a style of its own.
struct TSample {
    TSample() {
        Doc.Styles.Assign(StyleManager().DefaultSheet());
        // The new style lands behind those of the default sheet. Deleting index 1 until two are
        // left removes the ones in between, so Quote slides down to index 1, which p1.Format.Style
        // and the expected dump rely on.
        TStyle* quote = Doc.Styles.AddNewStyle(nullptr);
        quote->Name = quote->DisplayName = u"Quote";
        quote->BaseStyle = 0;
        quote->CharFormat[kCharItalic] = 1;
        // The dump prints this in decimal: 5 * 4096 + 1 * 256 + 2 = 20738.
        quote->HotKey = 0x5102;
        while (Doc.Styles.Count > 2) Doc.Styles.DeleteStyle(1);  // Normal and Quote

        // Leaves the document with two sections. The returned one ends with paragraph 0 and gets
        // the two columns; paragraph 1 falls into the other, which keeps one column. The
        // section-break escape below carries this section's handle and is dumped as S0.
        TSection* first = Doc.NewSection(0);
        first->Format.ColumnCount = 2;
        Doc.Props.Title = u"A \"sample\"";
        Doc.Fields.Add(&Bookmark);

        TPar& p0 = *Doc.Par(0);
        p0.AppendText(u"Plain ");
        p0.AppendCode(kCharBold, 1);
        p0.AppendCode(kCharFont, int32_t(FontManager().FindRegFont(u"Arial", 1)->Handle));
        // Braces and backslash are literal text here. The dump puts a backslash before each of
        // them, so that text cannot be mistaken for an escape such as {bold 1}.
        p0.AppendText(u"{bold}\\");
        p0.AppendCode(kCharBold, 0);
        p0.AppendSpecialChar(kCharTab);
        p0.AppendCode(kEscSectionBreak, int32_t(first->Handle));
        TTabTable tabs;
        // The stops are added in the wrong order on purpose of the sort below, which puts 720
        // before 1440 as the dump lists them.
        AddTabStop(tabs, 1440, kTabRight, 1);
        AddTabStop(tabs, 720, kTabLeft, 0);
        SortTabStops(tabs);
        p0.Format.TabTable = int16_t(TabManager().FindOrAddTable(tabs));

        TPar& p1 = *Doc.AddPar(kStoryMain);
        p1.AppendCode(kEscFieldStart, int32_t(Bookmark.Handle));
        // Five UTF-16 units: x, é, a surrogate pair for the emoji and the control character 0007.
        // Escapes take no position, so the bookmark runs from P1:0 to P1:5. The control character
        // is dumped by its code, the rest as UTF-8.
        p1.AppendText(u"x\u00e9\U0001F600\x0007");
        p1.AppendCode(kEscFieldEnd, int32_t(Bookmark.Handle));
        p1.AppendSpecialChar(kCharParEnd);
        p1.Format.Style = 1;
        p1.Format.LeftIndent = 720;
        TBorderSet borders;
        InitBorderSet(borders);
        borders.Sides[kBorderBottom].Style = 1;
        borders.Sides[kBorderBottom].Width = 15;
        p1.Format.Borders = int16_t(InternBorderSet(borders));

        TPar& note = *Doc.AddPar(kStoryFootnotes);
        note.AppendText(u"n");
        note.AppendSpecialChar(kCharParEnd);
    }

    TDoc Doc;
    TField Bookmark{kFieldBookmark, 0};
};

// Compares the whole text, so a line added, dropped or moved fails here. Paragraph formats show
// only what departs from the default: P0 lists just its tab table and P2 has no format line. Times
// are left out because they would differ between runs.
TEST(ModelDump, ShowsEverythingTheDocumentHolds) {
    TSample sample;
    const std::string dump = DumpDocument(sample.Doc, kDumpNoTimes);
    EXPECT_EQ(dump,
              "document\n"
              "  stories: main 2, footnotes 1, endnotes 0, headers and footers 0\n"
              "  default tab stop: 720\n"
              "  footnote marks: script 1\n"
              "  endnote marks: script 1\n"
              "  note separator: 3\n"
              "  hyphenation: auto 0, capitals 1, zone 360, limit 0\n"
              "  title: \"A \\\"sample\\\"\"\n"
              "styles: 2\n"
              "  0 \"Normal\" (built-in 0): base none, next 0\n"
              "    char: font \"Arial\", size 20\n"
              "    par: style 0, list none\n"
              "  1 \"Quote\": base 0, next 1, hot key 20738\n"
              "    char: italic 1\n"
              "    par: style 1, list none\n"
              "sections: 2\n"
              "  S0: paragraphs 0..0, break 1, columns 2 equal, gap 720, line 0\n"
              "    page: 12240 x 15840, margins 1440 1440 1440 1440, header 720, footer 720, text width 9360\n"
              "    page values: v26 1\n"
              "    page numbers: format 0, continued\n"
              "    footnotes: position 1, format 0, start 1, restart 0\n"
              "    endnotes: position 3, format 2, start 1, restart 0\n"
              "    headers and footers: none\n"
              "  S1: paragraphs 1..1, break 1, columns 1 equal, gap 720, line 0\n"
              "    page: 12240 x 15840, margins 1440 1440 1440 1440, header 720, footer 720, text width 9360\n"
              "    page values: v26 1\n"
              "    page numbers: format 0, continued\n"
              "    footnotes: position 1, format 0, start 1, restart 0\n"
              "    endnotes: position 3, format 2, start 1, restart 0\n"
              "    headers and footers: none\n"
              "paragraphs: 3\n"
              "  P0 main: Plain {bold 1}{font \"Arial\"}\\{bold\\}\\\\{bold 0}{tab}{section-break S0}\n"
              "    format: tabs T0\n"
              "  P1 main: {field F0}x\xC3\xA9\xF0\x9F\x98\x80\\u{0007}{/field F0}{par}\n"
              "    format: left 720, style 1, borders B0\n"
              "  P2 footnotes: n{par}\n"
              "fields: 1\n"
              "  F0: bookmark \"\", P1:0..P1:5\n"
              "tab tables\n"
              "  T0: 720 left, 1440 right leader 1\n"
              "border sets\n"
              "  B0: bottom style 1 width 15 colour auto spacing 80\n");
}

TEST(ModelDump, EqualDocumentsDumpAlike) {
    TSample a;
    TSample b;
    EXPECT_TRUE(SameDocuments(a.Doc, b.Doc, kDumpNoTimes));
    // Handles differ between the two, names do not.
    EXPECT_NE(a.Bookmark.Handle, b.Bookmark.Handle);

    const struct {
        const char* What;
        void (*Change)(TDoc&);
    } changes[] = {
            {"text", [](TDoc& d) { d.Par(2)->AppendText(u"m"); }},
            {"paragraph format", [](TDoc& d) { d.Par(2)->Format.Alignment = 1; }},
            {"page", [](TDoc& d) { d.LastSection()->PageParams[kMarginTop] = 720; }},
            {"style", [](TDoc& d) { d.Styles.Style(1)->NextStyle = 0; }},
            {"tab stop", [](TDoc& d) { d.DefaultTabStop = 360; }},
            {"story", [](TDoc& d) { d.AddPar(kStoryEndnotes); }},
    };
    for (const auto& c : changes) {
        // A fresh sample for each entry keeps the changes apart. If they piled up in one document,
        // a change the dump misses would be hidden by an earlier one.
        TSample changed;
        c.Change(changed.Doc);
        EXPECT_FALSE(SameDocuments(a.Doc, changed.Doc, kDumpNoTimes)) << c.What;
    }
    // View state is no content.
    b.Doc.SetZoom(200);
    b.Doc.Scroll = {5, 5};
    EXPECT_TRUE(SameDocuments(a.Doc, b.Doc, kDumpNoTimes));
}

// Two kinds of damage: a complete escape whose handle finds no row, after which the dump goes on,
// and an escape that breaks off, where it reports the byte offset. Both must appear as markers, in
// the paragraph alone and in the whole document.
TEST(ModelDump, DamagedTextIsShownNotFollowed) {
    TDoc doc;
    TPar& par = *doc.Par(0);
    par.AppendText(u"ok");
    par.AppendCode(kEscRowEnd, 12345);  // no such row
    par.Text->AppendWord(0);            // an escape cut off
    par.Text->AppendWord(5);
    EXPECT_EQ(DumpParText(par), "ok{row gone}{damaged at byte 13}");
    const std::string dump = DumpDocument(doc);
    EXPECT_NE(dump.find("P0 main: ok{row gone}{damaged at byte 13}\n"), std::string::npos);
    EXPECT_NE(dump.find("created: "), std::string::npos);
}

// The second argument is the format to compare with. With nullptr the undefined values are skipped
// and the three set ones come out in the dump's own order, size first although it was set last.
// With a reference format only the differences remain.
TEST(ModelDump, FormatsAlone) {
    TCharFormat c = UndefinedCharFormat();
    // Red sits in the low byte, so 0x0000FF reads rgb(255,0,0).
    c[kCharColor] = 0x0000FF;
    c[kCharHighlight] = kNoHighlight;
    c[kCharSize] = 24;
    EXPECT_EQ(DumpCharFormat(c, nullptr), "size 24, colour rgb(255,0,0), highlight none");
    TCharFormat d = DefaultCharFormat();
    // The high bit marks a system colour, and the low bits hold its number: 0x12 is 18.
    d[kCharUnderlineColor] = int32_t(0x80000012);
    EXPECT_EQ(DumpCharFormat(d, &DefaultCharFormat()), "underline-colour system 18");
    TParFormat p = DefaultParFormat();
    p.Shading = 0x00FF00;
    // An undefined value counts as a difference from the defined default and is shown as a
    // question mark.
    p.SpaceBefore = kUndefined16;
    EXPECT_EQ(DumpParFormat(p, &DefaultParFormat()), "before ?, shading rgb(0,255,0)");
}

// A document with a table row, a bulleted list, an in-line picture, a
// PAGE field, a footnote and a header.
struct TObjects {
    explicit TObjects(bool withHeader = true) {
        Doc.Styles.Assign(StyleManager().DefaultSheet());
        // Has to come first: the escapes below store the handles of Picture, Row and List, which
        // are null until this call.
        TRowBuilder();
        // P0: a one-cell row holding a picture; P1: a list paragraph with a
        // PAGE field and a footnote mark.
        TPar& cell = *Doc.Par(0);
        cell.AppendCode(kEscObject, int32_t(Picture->Handle));
        cell.AppendCode(kEscCellEnd, 0);
        cell.AppendCode(kEscRowEnd, int32_t(Row->Handle));
        cell.Format.InTable = 1;

        TPar& item = *Doc.AddPar(kStoryMain);
        item.AppendText(u"Page ");
        // The text before takes positions 0 to 4 and escapes take none, so this field's result
        // lies at P1:5..P1:6 and the note mark at P1:6..P1:7.
        item.AppendCode(kEscFieldStart, int32_t(Page.Handle));
        item.AppendText(u"1");
        item.AppendCode(kEscFieldEnd, int32_t(Page.Handle));
        item.AppendCode(kEscFieldStart, int32_t(Mark.Handle));
        item.AppendSpecialChar(kCharNoteNumber);
        item.AppendCode(kEscFieldEnd, int32_t(Mark.Handle));
        item.AppendSpecialChar(kCharParEnd);
        item.Format.List = int32_t(List->Handle);

        TPar& note = *Doc.AddPar(kStoryFootnotes);
        note.AppendCode(kEscFieldStart, int32_t(Note.Handle));
        note.AppendText(u"n");
        note.AppendSpecialChar(kCharParEnd);
        // The end escape follows the paragraph end, so the field spans both positions of the
        // paragraph, P2:0..P2:2.
        note.AppendCode(kEscFieldEnd, int32_t(Note.Handle));

        if (withHeader) {
            TPar& header = *Doc.AddPar(kStoryHeaderFooter);
            header.AppendCode(kEscFieldStart, int32_t(Header.Handle));
            header.AppendSpecialChar(kCharParEnd);
            header.AppendCode(kEscFieldEnd, int32_t(Header.Handle));
            Doc.LastSection()->HeaderFooter[kHeaderOdd] = &Header;
        }

        Page.Text = u" PAGE ";
        Mark.FieldFlags = kFieldAutoNumbered;
        Mark.Linked = &Note;
        Note.Linked = &Mark;
        for (TField* f : {&Page, &Mark, &Note}) Doc.Fields.Add(f);
        if (withHeader) Doc.Fields.Add(&Header);
    }

    // A plain method despite its name: it makes the row, the list and the picture. The document's
    // lists take the new objects, and the raw pointers kept here are only for reaching them while
    // Doc lives.
    void TRowBuilder() {
        Row = Doc.TableRows.Add(std::make_unique<TTableRow>());
        Row->LeftEdge = -108;
        Row->DefaultMargins[kBorderLeft] = Row->DefaultMargins[kBorderRight] = 108;
        Row->CellCount = 1;
        // Cell width counts from the row's left edge: 2000 - (-108) = 2108.
        Row->Cells[0].RightEdge = 2000;
        Row->Cells[0].VerticalAlignment = 1;
        // Only the top margin is set, so the cell's padding is dumped as ? 50 ? ?, in the order
        // left, top, right, bottom.
        Row->Cells[0].Margins[kBorderTop] = 50;
        Row->Cells[0].Borders[kBorderBottom] = {10, 1, 0x0000FF, 0, {}};
        Row->ShadingPercent = 2500;

        List = Doc.AutoLists.Add(CreateAutoList());
        List->SingleLevel = 1;
        List->Levels[0].NumberStyle = kNumberBullet;
        List->Levels[0].NumberText = u"\u2022";
        List->Levels[0].LabelParFormat.LeftIndent = 360;

        Picture = Doc.Shapes.Add(std::make_unique<TShape>(&Doc));
        // The dump also gives the size in twips at 15 to the pixel: 4 x 3 becomes 60 x 45.
        Picture->PictureWidth = 4;
        Picture->PictureHeight = 3;
        Picture->Graphic->Kind = kPicturePng;
        Picture->Graphic->AssignData(std::vector<uint8_t>{'a'});
    }

    TDoc Doc;
    TTableRow* Row = nullptr;
    TAutoList* List = nullptr;
    TShape* Picture = nullptr;
    TField Page{kFieldInstruction, kFieldTypePage};
    TField Mark{kFieldNoteMark, 0};
    TField Note{kFieldNoteText, 0};
    TField Header{kFieldHeaderFooter, 0};
};

TEST(ModelDump, ShowsFieldsRowsListsAndPictures) {
    TObjects sample;
    const std::string dump = DumpDocument(sample.Doc, kDumpNoTimes);
    // Only excerpts are looked for, so other lines of the dump may change without failing here. A
    // multi-line excerpt also requires its lines to follow each other directly.
    for (const char* expected : {
                 "  P0 main: {object O0}{cell}{row R0}\n",
                 "  P1 main: Page {field F0}1{/field F0}{field F1}{note-number}{/field F1}{par}\n"
                 "    format: list L0\n",
                 "fields: 4\n"
                 "  F0: field type 33 PAGE, instruction \" PAGE \", P1:5..P1:6\n"
                 "  F1: note mark auto-numbered, text F2, P1:6..P1:7\n"
                 "  F2: footnote text, mark F1, P2:0..P2:2\n"
                 "  F3: header/footer S0 slot 1, P3:0..P3:1\n",
                 "rows: 1\n"
                 "  R0: left -108, gap 108, height 0, align 0, width 0 (type 0, preferred 0), padding 108 0 108 0, "
                 "shading auto, shading 2500, cells 1\n"
                 "    cell 0: right 2000, width 2108, vertical 1, padding ? 50 ? ?; borders: bottom style 1 width 10 "
                 "colour rgb(255,0,0) spacing 0\n",
                 "lists\n"
                 "  L0: one level\n"
                 "    level 0: start 1, format 23, align 0, text \"\xE2\x80\xA2\", follow 0\n"
                 "      par: left 360\n",
                 "shapes\n"
                 "  O0: type 75, rect 0 0 0 0, layer 0\n",
                 "    picture: 4 x 3 pixels, 60 x 45 twips, png, 1 bytes, hash af63dc4c8601ec8c\n",
         })
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\nin\n" << dump;
    EXPECT_EQ(DumpHash(reinterpret_cast<const uint8_t*>("a"), 1), 0xaf63dc4c8601ec8cull);
}

// Each normalisation makes equal what the RTF writer cannot tell apart, and
// only with its option.
TEST(ModelDump, NormalisationsOfTheRtfRoundTrip) {
    const struct {
        const char* What;
        int32_t Option;
        void (*Change)(TObjects&);
    } cases[] = {
            {"escape order and escapes without effect", kDumpEscapeChanges,
             [](TObjects& s) {
                 TPar& p = *s.Doc.Par(1);
                 p.Text->Size = 0;
                 p.Length = 0;
                 p.AppendCode(kCharItalic, 1);
                 p.AppendCode(kCharBold, 0);  // the default already
                 p.AppendCode(kCharBold, 1);
                 p.AppendText(u"Page ");
             }},
            {"style formats", kDumpStyleFormatsResolved,
             [](TObjects& s) { s.Doc.Styles.Style(1)->ParFormat.Alignment = int8_t(DefaultParFormat().Alignment); }},
            {"built-in style names", kDumpStyleNamesAsWritten,
             [](TObjects& s) { s.Doc.Styles.Style(1)->Name = u"HEADING 1"; }},
            {"empty header of the first section", kDumpNoEmptyFirstHeaders, nullptr},
            {"picture bytes", kDumpPicturesAsWritten,
             [](TObjects& s) {
                 s.Picture->Graphic->Kind = kPictureMetafile;
                 s.Picture->Graphic->AssignData(std::vector<uint8_t>{'w', 'm', 'f'});
             }},
            {"row values not written", kDumpRowsAsWritten,
             [](TObjects& s) {
                 s.Row->ShadingPercent = kUndefined32;
                 // Repeats the row's default left margin of 108, so the cell's effective padding
                 // stays the same. Without the option the dump still tells 108 from an undefined
                 // value.
                 s.Row->Cells[0].Margins[kBorderLeft] = 108;
             }},
            {"character style", kDumpNoCharStyle, [](TObjects& s) { s.Doc.Par(1)->AppendCode(kCharStyle, 3); }},
            {"a shape held by undo", kDumpNoRemovedShapes,
             [](TObjects& s) { s.Doc.Shapes.Add(std::make_unique<TShape>(&s.Doc))->Flags |= kShapeRemoved; }},
    };
    for (const auto& c : cases) {
        TObjects a;
        // A null Change marks the header case: b is built without the header that a has, and
        // nothing is altered afterwards.
        TObjects b(c.Change != nullptr);
        // This case rewrites both documents: bold 1, italic 1 in a against italic 1, bold 0, bold
        // 1 in b. Both reach the same format in front of the same text.
        if (c.Option == kDumpEscapeChanges) {
            TPar& p = *a.Doc.Par(1);
            p.Text->Size = 0;
            p.Length = 0;
            p.AppendCode(kCharBold, 1);
            p.AppendCode(kCharItalic, 1);
            p.AppendText(u"Page ");
        }
        if (c.Change) c.Change(b);
        // The first check proves that the change is visible at all, without which the second would
        // pass for nothing. The third passes the combined option alone, so it has to cover the
        // case without help from the single one.
        EXPECT_FALSE(SameDocuments(a.Doc, b.Doc, kDumpNoTimes)) << c.What;
        EXPECT_TRUE(SameDocuments(a.Doc, b.Doc, kDumpNoTimes | c.Option))
                << c.What << "\n"
                << DumpDocument(a.Doc, kDumpNoTimes | c.Option) << "\n"
                << DumpDocument(b.Doc, kDumpNoTimes | c.Option);
        EXPECT_TRUE(SameDocuments(a.Doc, b.Doc, kDumpRtfRoundTrip)) << c.What;
    }
}

}  // namespace
}  // namespace vlx
