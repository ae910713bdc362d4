// The repairs after loading, on small broken documents built in memory:
// each must leave a model whose dump names no missing object.

#include "formats/repairs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/read_state.h"
#include "foundation/strings.h"
#include "graphics/format_attributes.h"

namespace vlx {
namespace {

// A document whose fields the test frees (the document does not own them).
struct TFixture {
    TDoc Doc;
    // The body runs before the members go, so Doc.Fields can still be walked here. Only fields
    // still in the list are deleted, and only shapes a test has put into Shapes, so a test that
    // makes a shape, or gets one from a repair, must add it there.
    ~TFixture() {
        for (int32_t i = 0; i < Doc.Fields.Count; ++i) delete Doc.Fields.Item(i);
        for (TShape* s : Shapes) delete s;
    }
    std::vector<TShape*> Shapes;

    // Appends a field around text in paragraph 0.
    TField* AddField(uint8_t fieldClass, uint8_t type, std::u16string text, std::u16string_view shown = u"x") {
        auto* f = new TField(fieldClass, type);
        f->Text = std::move(text);
        Doc.Fields.Add(f);
        TPar& par = *Doc.Par(0);
        // The start and end codes carry the same handle, which ties the stretch of text between
        // them to this field. A field is therefore in two places, the Fields list and the
        // paragraph's codes, and a repair that removes one has to clear both.
        par.AppendCode(kEscFieldStart, int32_t(f->Handle));
        par.AppendText(shown);
        par.AppendCode(kEscFieldEnd, int32_t(f->Handle));
        return f;
    }
    TField* AddBookmark(std::u16string name) { return AddField(kFieldBookmark, 0, std::move(name)); }
    // The paragraph mark is appended like everything else, so this has to come after the last
    // AddField or AddBookmark; a field added later would land behind the mark.
    void EndPar() { Doc.Par(0)->AppendSpecialChar(kCharParEnd); }
};

// Searches the whole dump for the words it prints in place of an object it can't find. The search
// is on plain text, so a test document must not contain one of these strings itself, or the check
// fails on a sound model. The dump is printed on failure.
void ExpectConsistent(TDoc& doc) {
    const std::string dump = DumpDocument(doc, kDumpNoTimes);
    for (const char* bad : {"gone", "F?", "R?", "damaged"}) EXPECT_EQ(dump.find(bad), std::string::npos) << dump;
}

TEST(Repairs, BookmarkNamesAreMadeValidAndUniqueAgainstTheTarget) {
    struct TCase {
        std::vector<std::u16string> Names;
        std::vector<std::u16string> Target;
        std::vector<std::u16string> Expected;
    };
    const std::u16string longName(38, u'n');
    // In the second case "Intro" clashes with "intro", so case doesn't count, and the number runs
    // on from name to name: "Outro" gets _vlx2 although its _vlx1 is free. In the third, an old
    // suffix is replaced rather than doubled, and 1 and 2 are taken, which leaves 3. In the
    // fourth, the 38 characters are cut to 35 so that the 5 of "_vlx1" bring the name to 40.
    const TCase cases[] = {
            {{u"1st name"}, {}, {u"_st_name"}},
            {{u"Intro", u"Other", u"Outro"}, {u"intro", u"Outro"}, {u"Intro_vlx1", u"Other", u"Outro_vlx2"}},
            {{u"Intro_vlx1"}, {u"Intro_vlx1", u"Intro_vlx2"}, {u"Intro_vlx3"}},
            {{longName}, {longName}, {longName.substr(0, 35) + u"_vlx1"}},
            {{u"Keep"}, {u"Other"}, {u"Keep"}},
    };
    for (const TCase& c : cases) {
        TFixture fx;
        std::vector<TField*> marks;
        for (const auto& n : c.Names) marks.push_back(fx.AddBookmark(n));
        // Both fields refer to the first bookmark by its old name, once as a plain argument and
        // once behind a switch. A rename that left them alone would break the reference without
        // the bookmark check noticing it.
        TField* pageRef = fx.AddField(kFieldInstruction, kFieldTypePageRef, u"PAGEREF \"" + c.Names[0] + u"\" \\h");
        TField* link = fx.AddField(kFieldInstruction, kFieldTypeHyperlink, u"HYPERLINK \\l \"" + c.Names[0] + u"\"");
        fx.EndPar();
        // The target's names compared as the field index compares them.
        const std::unique_ptr<TStringList> target(NewSortedWideStringList());
        for (const auto& t : c.Target) target->AddW(t);
        // FindW also reports a position, which is of no use here; only whether the name was found
        // counts. The lambda holds target by reference, so target must outlive the call below.
        const TBookmarkNameTaken taken = [&target](std::u16string_view n) {
            int32_t at;
            return target->FindW(n, at);
        };
        // With no target names a null pointer is passed, and names are then only made valid: "1st
        // name" becomes "_st_name" without a suffix.
        MakeBookmarkNamesUnique(fx.Doc, c.Target.empty() ? nullptr : &taken);
        for (size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(marks[i]->Text, c.Expected[i]);
        EXPECT_EQ(pageRef->Text, u"PAGEREF \"" + c.Expected[0] + u"\" \\h");
        // Only the quoted name is looked for, so the test leaves open how the rest of the link's
        // text is written.
        EXPECT_NE(link->Text.find(u"\"" + c.Expected[0] + u"\""), std::u16string::npos)
                << std::string(link->Text.begin(), link->Text.end());
        ExpectConsistent(fx.Doc);
    }
}

// The values travel in the bookmark names as numbers separated by underscores. Once read, the
// bookmarks leave the document, and only the ordinary one stays.
TEST(Repairs, ReservedBookmarksAreConsumed) {
    TFixture fx;
    fx.AddBookmark(u"_CursorPos_3_17");
    fx.AddBookmark(u"_WritingTarget_2_5000_1");
    fx.AddBookmark(u"_collapsedh_1");
    fx.AddBookmark(u"Kept");
    fx.EndPar();
    const TReservedBookmarks found = ConsumeReservedBookmarks(fx.Doc);
    EXPECT_TRUE(found.HasCaret);
    // The document has a single paragraph, yet paragraph 3 is reported: the numbers come back as
    // written and are not checked against the text. Whoever uses them has to do that.
    EXPECT_EQ(found.CaretPar, 3);
    EXPECT_EQ(found.CaretOffset, 17);
    EXPECT_TRUE(found.HasWritingTarget);
    EXPECT_EQ(found.TargetType, 2);
    EXPECT_EQ(found.TargetValue, 5000);
    EXPECT_EQ(found.TargetRelativeTo, 1);
    EXPECT_EQ(found.CollapsedHeadings, 1);
    // The collapsed state is not only counted but also stored in the paragraph that held the
    // bookmark.
    EXPECT_EQ(fx.Doc.Par(0)->Format.Collapsed, 1);
    // This has to be an ASSERT, because the next line reads item 0, which may not exist if the
    // count is wrong.
    ASSERT_EQ(fx.Doc.Fields.Count, 1);
    EXPECT_EQ(fx.Doc.Fields.Item(0)->Text, u"Kept");
    ExpectConsistent(fx.Doc);
}

// Removing a field takes away its codes and its entry in Fields, while the text it showed, here
// "12", stays as ordinary text. The list of fields to remove is emptied too, so its pointers can't
// be used a second time.
TEST(Repairs, ListedFieldsAreRemovedKeepingTheirText) {
    TFixture fx;
    TField* a = fx.AddField(kFieldInstruction, kFieldTypePage, u"PAGE", u"12");
    fx.AddField(kFieldInstruction, kFieldTypeDate, u"DATE", u"today");
    fx.EndPar();
    TList remove;
    remove.Add(a);
    RemoveListedFields(fx.Doc, remove);
    EXPECT_EQ(fx.Doc.Fields.Count, 1);
    EXPECT_EQ(remove.Count, 0);
    const std::string text = DumpParText(*fx.Doc.Par(0));
    EXPECT_NE(text.find("12"), std::string::npos) << text;
    ExpectConsistent(fx.Doc);
}

TEST(Repairs, NormalMovesFirstAndStylesBecomeRelative) {
    TDoc doc;
    TStyleList& styles = doc.Styles;
    // The styles a new document comes with are dropped, so that the indexes used below start at 0
    // and are known.
    styles.FreeObjects();
    auto add = [&](std::u16string name, int32_t builtIn, int32_t base) {
        TStyle* s = styles.NewStyle(nullptr);
        s->Name = s->DisplayName = std::move(name);
        s->BuiltIn = builtIn;
        s->BaseStyle = base;
        // Count is read before the style is added, so it is the index the new style is about to
        // get: each style names itself as the next one.
        s->NextStyle = styles.Count;
        styles.AddStyle(s);
        return s;
    };
    // The order is heading 1, Body, Normal, with indexes 0, 1 and 2. The two bases of 2 thus point
    // forward to Normal, which is the case that goes wrong if styles are moved without
    // renumbering.
    TStyle* h1 = add(u"heading 1", 1, 2);
    TStyle* body = add(u"Body", -1, 2);
    TStyle* normal = add(u"Normal", 0, -1);
    normal->CharFormat[kCharSize] = 22;
    body->CharFormat[kCharSize] = 22;  // repeats its base
    body->CharFormat[kCharBold] = 1;
    h1->CharFormat[kCharLanguage] = 1031;
    doc.Par(0)->Format.Style = 1;  // Body
    doc.Par(0)->AppendSpecialChar(kCharParEnd);

    TStyleListRepair repair;
    // False means that the styles carry their full formatting, the inherited part included. Values
    // equal to the base's are then taken out, so that a later change to the base reaches the
    // derived style.
    repair.OwnValues = false;
    FixStyleList(doc, repair);
    ASSERT_EQ(styles.Style(0), normal);
    EXPECT_EQ(styles.Style(1), h1);
    EXPECT_EQ(styles.Style(2), body);
    // Every stored index has to follow the move: the bases go from 2 to 0, Body's next style from
    // 1 to 2, and the paragraph's style from 1 to 2. The other styles keep their order behind
    // Normal.
    EXPECT_EQ(h1->BaseStyle, 0);
    EXPECT_EQ(body->BaseStyle, 0);
    EXPECT_EQ(body->NextStyle, 2);
    EXPECT_EQ(doc.Par(0)->Format.Style, 2);
    // Size 22 equals Normal's and becomes undefined, so it is inherited again; bold differs from
    // the base and stays.
    EXPECT_EQ(body->CharFormat[kCharSize], kUndefined32);
    EXPECT_EQ(body->CharFormat[kCharBold], 1);
    // The language is removed although Normal sets none, so this is not the comparison with the
    // base that cleared Body's size.
    EXPECT_EQ(h1->CharFormat[kCharLanguage], kUndefined32);
    // Outline levels count from 0, so the built-in heading 1 gets level 0, although the test never
    // set one.
    EXPECT_EQ(h1->ParFormat.OutlineLevel, 0);
    for (int32_t i = 0; i < styles.Count; ++i) EXPECT_EQ(styles.Style(i)->Index(), i);
    ExpectConsistent(doc);

    // Styles that carry only their own values keep them.
    body->CharFormat[kCharSize] = 22;
    repair.OwnValues = true;
    // The size is again equal to the base's, but this time it counts as a deliberate setting and
    // survives. The second run also works on a list already in order, so the indexes don't move
    // again.
    FixStyleList(doc, repair);
    EXPECT_EQ(body->CharFormat[kCharSize], 22);
}

// The list is copied from the style into the paragraph's own format, but only where the paragraph
// names none; a list handle of its own wins over the style's.
TEST(Repairs, ParagraphsTakeTheirStylesListUnlessTheyHaveOne) {
    TDoc doc;
    TStyle* s = doc.Styles.AddNewStyle(nullptr);
    s->Name = s->DisplayName = u"List Para";
    // Both lists belong to the test, and the style and the paragraph know them only by handle, so
    // they have to live until the last check.
    auto list = CreateAutoList();
    auto own = CreateAutoList();
    s->ParFormat.List = int32_t(list->Handle);
    s->ParFormat.ListLevel = 12;  // out of range
    doc.Par(0)->Format.Style = int16_t(s->Index());
    doc.Par(0)->AppendSpecialChar(kCharParEnd);
    TPar* second = doc.AddPar(kStoryMain);
    second->Format.Style = int16_t(s->Index());
    second->Format.List = int32_t(own->Handle);
    second->AppendSpecialChar(kCharParEnd);
    FixStyleList(doc, {});
    // A level out of range goes back to 0, not to the highest valid level.
    EXPECT_EQ(s->ParFormat.ListLevel, 0);
    EXPECT_EQ(doc.Par(0)->Format.List, int32_t(list->Handle));
    EXPECT_EQ(second->Format.List, int32_t(own->Handle));
}

// After the repair every level has both indents defined, so code that reads them needn't handle
// the undefined value. The one indent that was set, 720 on level 3, has to come through unchanged.
TEST(Repairs, ListLevelIndentsAreDefined) {
    auto list = CreateAutoList();
    list->Levels[3].LabelParFormat.LeftIndent = 720;
    TAutoList* lists[] = {list.get()};
    FixListLevelIndents(lists);
    for (const TListLevel& level : list->Levels) {
        EXPECT_FALSE(IsParAttrUndefined(level.LabelParFormat, kParFirstIndent));
        EXPECT_FALSE(IsParAttrUndefined(level.LabelParFormat, kParLeftIndent));
    }
    EXPECT_EQ(list->Levels[3].LabelParFormat.LeftIndent, 720);
    EXPECT_EQ(list->Levels[0].LabelParFormat.FirstIndent, 0);
}

TEST(Repairs, OldNumberingJoinsRunsOfListParagraphs) {
    // Three \pn paragraphs with a list each (the second one level deeper),
    // then a plain paragraph, then a bullet list that equals a later one.
    TDoc doc;
    // The list of paragraphs and the story's count have to be emptied together. With a count left
    // at 1, the document would claim a paragraph that is no longer there.
    doc.Pars.Clear();
    doc.StoryParCounts[0] = 0;
    TList lists;
    auto newList = [&](int32_t style, std::u16string before, std::u16string after) {
        // The lists are released from their owners, as the repair thins out the raw list it is
        // given. Those still in it at the end are deleted by the test.
        TAutoList* l = CreateAutoList().release();
        l->Levels[0].NumberStyle = style;
        l->Levels[0].TextBefore = std::move(before);
        l->Levels[0].TextAfter = std::move(after);
        l->Levels[0].LabelParFormat.LeftIndent = 360;
        lists.Add(l);
        return l;
    };
    auto addPar = [&](TAutoList* l, int32_t level) {
        TPar* p = doc.AddPar(kStoryMain);
        p->Format.List = l ? int32_t(l->Handle) : 0;
        p->Format.ListLevel = int8_t(level);
        p->AppendText(u"item");
        p->AppendSpecialChar(kCharParEnd);
        return p;
    };
    TAutoList* a = newList(kNumberDecimal, u"", u")");
    TAutoList* b = newList(kNumberLowerLetter, u"(", u")");
    TAutoList* c = newList(kNumberDecimal, u"", u"");
    TAutoList* bullet1 = newList(kNumberBullet, u"\u2022", u"");
    TAutoList* bullet2 = newList(kNumberBullet, u"\u2022", u"");
    // The first three paragraphs follow each other without a gap and form one run, though each has
    // its own list. The run takes over the first list, a, and b's numbering goes to level 1
    // because its paragraph is at that level.
    TPar* p0 = addPar(a, 0);
    TPar* p1 = addPar(b, 1);
    TPar* p2 = addPar(c, 0);
    addPar(nullptr, 0);
    TPar* p4 = addPar(bullet1, 0);
    // The plain paragraph separates the two bullet lists, so they are not one run. They are joined
    // because their settings are the same, and the later paragraph is pointed at the earlier list.
    addPar(nullptr, 0);
    TPar* p6 = addPar(bullet2, 0);

    ConvertOldNumbering(doc, lists);
    EXPECT_EQ(lists.Count, 2);  // a (with b and c merged) and the first bullet list
    EXPECT_EQ(p0->Format.List, int32_t(a->Handle));
    EXPECT_EQ(p1->Format.List, int32_t(a->Handle));
    EXPECT_EQ(p2->Format.List, int32_t(a->Handle));
    EXPECT_EQ(p4->Format.List, int32_t(bullet1->Handle));
    EXPECT_EQ(p6->Format.List, int32_t(bullet1->Handle));
    EXPECT_EQ(a->SingleLevel, 0);
    // The character with the value of the level stands for that level's number, so level 0 is a
    // zero character. The length has to be given, since the string would otherwise end before its
    // first character.
    EXPECT_EQ(a->Levels[0].NumberText, std::u16string(u"\0.", 2));  // the last run member's level, "." added
    EXPECT_EQ(a->Levels[1].NumberText, std::u16string(u"(\1)", 3));
    // Levels beyond the read ones copy the one before, further indented.
    EXPECT_EQ(a->Levels[2].NumberStyle, kNumberLowerLetter);
    EXPECT_EQ(a->Levels[2].LabelParFormat.LeftIndent, 1080);
    EXPECT_EQ(bullet1->Levels[0].NumberText, u"\u2022");
    for (int32_t i = 0; i < lists.Count; ++i) delete lists.ItemAs<TAutoList>(i);
}

TEST(Repairs, PictureBulletsComeFromTheirBookmark) {
    TFixture fx;
    auto* s0 = new TShape();
    auto* s1 = new TShape();
    fx.Shapes = {s0, s1};
    // The bookmark is built by hand, as AddField can put only text between the codes and this one
    // has to enclose two picture objects.
    auto* mark = new TField(kFieldBookmark, 0);
    mark->Text = u"_PictureBullets";
    fx.Doc.Fields.Add(mark);
    TPar& par = *fx.Doc.Par(0);
    par.AppendText(u"a");
    par.AppendCode(kEscFieldStart, int32_t(mark->Handle));
    par.AppendCode(kEscObject, int32_t(s0->Handle));
    par.AppendCode(kEscObject, int32_t(s1->Handle));
    par.AppendCode(kEscFieldEnd, int32_t(mark->Handle));
    par.AppendText(u"b");
    fx.EndPar();
    auto list = CreateAutoList();
    // The number is a position among the pictures inside the bookmark, counted from 0, so 1 means
    // s1. Position 5 doesn't exist with two pictures, and that level is left without a picture
    // instead of failing the whole call.
    list->Levels[0].DeferredPicture = 1;
    list->Levels[1].DeferredPicture = 5;  // beyond the pictures
    TAutoList* lists[] = {list.get()};
    EXPECT_EQ(ResolvePictureBullets(fx.Doc, lists), 1);
    EXPECT_EQ(list->Levels[0].PictureBullet, s1);
    EXPECT_EQ(list->Levels[1].PictureBullet, nullptr);
    EXPECT_EQ(fx.Doc.Fields.Count, 0);
    // The bookmark goes with everything it enclosed, pictures included. What is left is "a", "b"
    // and the paragraph mark, which makes 3.
    EXPECT_EQ(par.Length, 3);
    EXPECT_EQ(DumpParText(par), "ab{par}");
    ExpectConsistent(fx.Doc);
}

// The style is found by its name, and its character format becomes the document's format for note
// marks. Without such a style the call returns false.
TEST(Repairs, NoteReferenceStylesGiveTheMarksTheirFormat) {
    TDoc doc;
    TStyleList charStyles;
    TStyle* s = charStyles.AddNewStyle(nullptr);
    s->Name = u"footnote reference";
    s->CharFormat[kCharVerticalScript] = 1;
    EXPECT_TRUE(MapNoteReferenceStyles(doc, charStyles));
    EXPECT_EQ(doc.NoteFormats[0][kCharVerticalScript], 1);
    TStyleList none;
    EXPECT_FALSE(MapNoteReferenceStyles(doc, none));
}

// ---- tables

struct TTableFixture {
    TDoc Doc;
    std::vector<TTableRow*> Rows;

    TTableFixture() {
        // The paragraph a new document starts with would otherwise stand before the first row and
        // shift every index used in the tests.
        Doc.Pars.Clear();
        Doc.StoryParCounts[0] = 0;
    }
    // A row of cells with the given right edges, one paragraph per cell
    // and the row's end paragraph.
    TTableRow* AddRow(std::vector<int32_t> edges, int32_t left = 0) {
        // The document owns the row; Rows only keeps the pointers in the order of adding, so they
        // are valid as long as Doc is.
        TTableRow* row = Doc.TableRows.Add(std::make_unique<TTableRow>());
        row->LeftEdge = left;
        row->CellCount = int32_t(edges.size());
        for (size_t c = 0; c < edges.size(); ++c) row->Cells[c].RightEdge = edges[c];
        for (size_t c = 0; c < edges.size(); ++c) {
            TPar* p = Doc.AddPar(kStoryMain);
            p->Format.InTable = 1;
            p->AppendText(u"cell");
            p->AppendCode(kEscCellEnd, 0);
        }
        // A row of n cells takes n + 1 paragraphs, the last of which holds just the row-end code
        // with the row's handle. After AddRow({1000}) the cell is paragraph 0 and the row end
        // paragraph 1.
        TPar* end = Doc.AddPar(kStoryMain);
        end->Format.InTable = 1;
        end->AppendCode(kEscRowEnd, int32_t(row->Handle));
        Rows.push_back(row);
        return row;
    }
    void AddText() {
        TPar* p = Doc.AddPar(kStoryMain);
        p->AppendText(u"after");
        p->AppendSpecialChar(kCharParEnd);
    }
};

TEST(Repairs, TablesAreNormalised) {
    TTableFixture fx;
    TTableRow* r0 = fx.AddRow({1000, 2000}, 0);
    // The edges differ from the first row's by at most 2, too little to be separate columns. The
    // repair has to bring them to the same values, here those of the first row: 0, 1000 and 2000.
    TTableRow* r1 = fx.AddRow({1002, 1999}, 2);
    TTableRow* r2 = fx.AddRow({1000, 2001}, 1);
    fx.AddText();
    // The margin and the table width are set in the first row only, yet the loop below expects
    // them in all three: they hold for the table, not for one row.
    r0->DefaultMargins[0] = 108;
    r0->HeaderRow = r1->HeaderRow = r2->HeaderRow = 1;
    r0->TableWidth = 2500;
    r0->Cells[0].Borders[kBorderTop] = {2, 3, 0};     // double, 2 twips
    r0->Cells[0].Borders[kBorderLeft] = {500, 1, 0};  // too wide
    // Cell 1 of the first row starts a vertical merge, and cell 1 of the second continues it. The
    // third row takes no part, which decides below whether it may stay a header row.
    r0->Cells[1].MergeFirst = 1;
    r0->Cells[1].Merged = 1;
    r0->Cells[1].Shading = 0x00FF00;
    r1->Cells[1].Merged = 1;
    r1->Cells[1].Borders[kBorderBottom] = {15, 1, 0};
    r2->Cells[0].Merged = 0;

    FixTables(fx.Doc, false);
    for (TTableRow* r : fx.Rows) {
        EXPECT_EQ(r->LeftEdge, 0);
        EXPECT_EQ(r->Cells[0].RightEdge, 1000);
        EXPECT_EQ(r->Cells[1].RightEdge, 2000);
        EXPECT_EQ(r->DefaultMargins[0], 108);
        EXPECT_EQ(r->TableWidth, 2500);
    }
    // A double line of width 2 turns into a single one of width 10, and the width of 500 is cut to
    // 120, so widths are held to a range at both ends.
    EXPECT_EQ(r0->Cells[0].Borders[kBorderTop].Style, 1);
    EXPECT_EQ(r0->Cells[0].Borders[kBorderTop].Width, 10);
    EXPECT_EQ(r0->Cells[0].Borders[kBorderLeft].Width, 120);
    EXPECT_EQ(r0->Cells[0].Borders[kBorderRight].Style, kNoBorderStyle);
    // The merge: the head takes the bottom border, the continuation the head's shading.
    EXPECT_EQ(r0->Cells[1].Borders[kBorderBottom].Width, 15);
    EXPECT_EQ(r1->Cells[1].Shading, 0x00FF00);
    // A header row stays one only while it continues a merge.
    EXPECT_EQ(r1->HeaderRow, 1);
    EXPECT_EQ(r2->HeaderRow, 0);
    ExpectConsistent(fx.Doc);
}

// Unset cell borders take the row's: the outer borders at the table's
// edges, the inside ones elsewhere; full shading in a pattern colour is that
// colour.
TEST(Repairs, CellBordersFallBackToTheRowsAndPatternShadingIsTheBackground) {
    TTableFixture fx;
    TTableRow* r0 = fx.AddRow({1000, 2000});
    TTableRow* r1 = fx.AddRow({1000, 2000});
    fx.AddText();
    // Each side has its own width, so a width found in a cell shows which row border it came from.
    // The right border is left out on purpose, to see what a cell at the table's edge does without
    // one.
    for (TTableRow* r : {r0, r1}) {
        r->Borders[kBorderLeft] = {30, 1, 0};
        r->Borders[kBorderTop] = {20, 1, 0};
        r->Borders[kBorderBottom] = {25, 1, 0};
        r->Borders[4] = {40, 1, 0};  // inside horizontal
        r->Borders[5] = {15, 1, 0};  // inside vertical
    }
    r1->Cells[1].Borders[kBorderTop] = {60, 1, 0};  // set: kept
    // The percentage is in hundredths, so 10000 is full shading. The first row has it on the row,
    // the second on one cell, to check both places.
    r0->ShadingPercent = 10000;
    r0->PatternColor = 0x0000FF;
    r1->Cells[0].ShadingPercent = 10000;
    r1->Cells[0].PatternColor = 0x00FF00;
    FixTables(fx.Doc, false);
    struct TCase {
        TTableRow* Row;
        int32_t Cell;
        int32_t Side;
        int32_t Width;
    };
    const TCase cases[] = {
            {r0, 0, kBorderLeft, 30}, {r0, 1, kBorderLeft, 15},  {r0, 0, kBorderTop, 20},    {r1, 0, kBorderTop, 40},
            {r1, 1, kBorderTop, 60},  {r0, 0, kBorderRight, 15}, {r0, 0, kBorderBottom, 40}, {r1, 0, kBorderBottom, 25},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Row->Cells[c.Cell].Borders[c.Side].Width, c.Width) << c.Cell << " " << c.Side;
    EXPECT_EQ(r0->Cells[1].Borders[kBorderRight].Style, kNoBorderStyle);  // the row has no right border
    EXPECT_EQ(r0->BackgroundColor, 0x0000FF);
    EXPECT_EQ(r1->Cells[0].Shading, 0x00FF00);
    // Shading set on a cell stays with the cell; the row's own background remains automatic.
    EXPECT_EQ(r1->BackgroundColor, kAutoColor);
}

// The stray paragraph is marked as being in a table, but no row end follows it, so it belongs to
// no row. It loses the mark, while the complete row before it keeps its own.
TEST(Repairs, InsertedTableParagraphsWithoutRowEndLeaveTheTable) {
    TTableFixture fx;
    fx.AddRow({1000});
    TPar* stray = fx.Doc.AddPar(kStoryMain);
    stray->Format.InTable = 1;
    stray->AppendText(u"stray");
    stray->AppendSpecialChar(kCharParEnd);
    FixTables(fx.Doc, true);
    EXPECT_EQ(stray->Format.InTable, 0);
    EXPECT_EQ(fx.Doc.Par(0)->Format.InTable, 1);
}

// Inserted content: a row end is its mark alone. What else its paragraph
// held moves to a new paragraph after it when the row end ends its story or
// carries the end of a header/footer text; otherwise to the front of the
// next paragraph.
TEST(Repairs, InsertedRowEndsStandAloneAndNeverEndTheirStory) {
    struct TCase {
        const char* Name;
        bool Leading;    // "x" and a bold code before the mark
        bool BlockEnd;   // a header/footer text's end marker after it
        bool TextAfter;  // a paragraph follows in the story
        int32_t Pars;    // paragraphs of the story after
        int32_t NextLength;
    };
    // The last number is the length of the paragraph after the row end. A new paragraph has its
    // mark alone, 1, or "x" and the mark, 2. In the last case "x" goes in front of "after" and its
    // mark, 1 + 6 = 7, and no paragraph is added. Format codes and field ends don't count in the
    // length.
    const TCase cases[] = {
            {"a bare row end ending the story", false, false, false, 3, 1},
            {"a row end with text ending the story", true, false, false, 3, 2},
            {"a row end carrying a text block's end", true, true, true, 4, 2},
            {"a row end with text before another paragraph", true, false, true, 3, 7},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableFixture fx;
        // The field lives on the stack and is gone before fx, so it has to be taken out of the
        // document's list at the end of each round.
        TField block(kFieldHeaderFooter, 0);
        fx.Doc.Fields.Add(&block);
        fx.AddRow({1000});
        TPar& end = *fx.Doc.Par(1);
        if (c.Leading) {
            // The stored text and the length are kept separately and have to be reset together
            // before the paragraph is filled again, now with the bold code and "x" ahead of the
            // row end.
            end.Text->SetSize(0);
            end.Length = 0;
            end.AppendCode(kCharBold, 1);
            end.AppendText(u"x");
            end.AppendCode(kEscRowEnd, int32_t(fx.Rows[0]->Handle));
        }
        if (c.BlockEnd) end.AppendCode(kEscFieldEnd, int32_t(block.Handle));
        if (c.TextAfter) fx.AddText();
        FixTables(fx.Doc, true);
        ASSERT_EQ(fx.Doc.StoryParCounts[kStoryMain], c.Pars);
        EXPECT_EQ(fx.Doc.Par(1)->Length, 1);
        EXPECT_EQ(fx.Doc.Par(1)->Text->Size, 9);  // the row-end code alone
        EXPECT_TRUE(IsRowEndPar(fx.Doc, 1));
        const TPar& next = *fx.Doc.Par(2);
        EXPECT_EQ(next.Format.InTable, 0);
        EXPECT_EQ(next.Length, c.NextLength);
        fx.Doc.Fields.Remove(&block);
    }
}

// ---- pictures

TEST(Repairs, PicturesAreRecognisedBySignature) {
    struct TCase {
        std::vector<uint8_t> Head;
        std::string Kind;
    };
    // The mark of this format stands at offset 40, not at the front, so the head has to be at
    // least 44 bytes long to be recognised.
    std::vector<uint8_t> emf(44, 0);
    emf[0] = 1;
    emf[40] = ' ', emf[41] = 'E', emf[42] = 'M', emf[43] = 'F';
    const TCase cases[] = {
            {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "png"},
            {{0xFF, 0xD8, 0xFF, 0xE0}, "jpeg"},
            {{'G', 'I', 'F', '8', '9', 'a'}, "gif"},
            {emf, "emf"},
            {{0xD7, 0xCD, 0xC6, 0x9A, 0, 0}, "wmf"},
            {{'<', '?', 'x', 'm', 'l', '?', '>', '<', 's', 'v', 'g', '>'}, "svg"},
            {{'#', '!', '/', 'b', 'i', 'n'}, ""},
            {{}, ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(PictureTypeBySignature(c.Head), c.Kind);
}

TEST(Repairs, LinkedPicturesAreReadOnlyFromRegularPictureFiles) {
    namespace fs = std::filesystem;
    // The process number keeps test runs that go on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("vlx_repairs_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when its path is returned.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return (dir / name).u16string();
    };
    const std::u16string good = write("a.png", png);
    // The name ends in .png but the content is text: the content decides, not the extension.
    const std::u16string text = write("b.png", {'h', 'e', 'l', 'l', 'o'});
    std::vector<uint8_t> data;
    EXPECT_TRUE(ReadLinkedPicture(good, data));
    EXPECT_EQ(data, png);
    EXPECT_FALSE(ReadLinkedPicture(text, data));
    EXPECT_FALSE(ReadLinkedPicture(dir.u16string(), data));
    // This device can be opened and read without end, so it has to be refused for not being a
    // regular file, before its content is read.
    EXPECT_FALSE(ReadLinkedPicture(u"/dev/zero", data));
    EXPECT_FALSE(ReadLinkedPicture(u"", data));

    // An INCLUDEPICTURE field gets the picture and goes; its text stays.
    TFixture fx;
    fx.AddField(kFieldInstruction, 67, u"INCLUDEPICTURE \"a.png\" \\d", u"alt");
    fx.AddField(kFieldInstruction, kFieldTypeHyperlink, u"HYPERLINK \"page.html\"", u"link");
    fx.EndPar();
    // The base names a page in the test's directory, so "a.png" resolves to the file written
    // above. The page itself needn't exist, as only its address is used. The hyperlink is made
    // absolute in the same pass.
    ResolveFieldPictures(fx.Doc, u"file://" + dir.u16string() + u"/index.html");
    ASSERT_EQ(fx.Doc.Fields.Count, 1);
    EXPECT_NE(fx.Doc.Fields.Item(0)->Text.find(u"file://"), std::u16string::npos);
    EXPECT_NE(fx.Doc.Fields.Item(0)->Text.find(u"page.html"), std::u16string::npos);
    TPar& par = *fx.Doc.Par(0);
    ASSERT_GT(par.Text->Size, 3 * kEscapeSize);
    // The picture's object code has to stand at the very front, where the removed field started.
    EXPECT_EQ(EscapeCode(par.Text->Data), kEscObject);
    auto* shape = HandleTo<TShape>(THandle(EscapeValue(par.Text->Data)));
    ASSERT_NE(shape, nullptr);
    // The repair made this shape, and the fixture frees only what is listed here.
    fx.Shapes.push_back(shape);
    EXPECT_EQ(shape->PictureData, png);
    fs::remove_all(dir);
}

// A relative name replaces the base's last part and its query, a leading slash keeps only the
// host, and two slashes keep only the scheme. A drive letter counts as a full address, and without
// a base the address stays as it is.
TEST(Repairs, AddressesResolveAgainstTheBase) {
    const std::u16string base = u"http://host.example/dir/page.html?q=1";
    EXPECT_EQ(ResolveAddress(u"pic.png", base), u"http://host.example/dir/pic.png");
    EXPECT_EQ(ResolveAddress(u"/top.png", base), u"http://host.example/top.png");
    EXPECT_EQ(ResolveAddress(u"//cdn.example/x.png", base), u"http://cdn.example/x.png");
    EXPECT_EQ(ResolveAddress(u"https://other/x.png", base), u"https://other/x.png");
    EXPECT_EQ(ResolveAddress(u"C:\\x.png", base), u"C:\\x.png");
    EXPECT_EQ(ResolveAddress(u"pic.png", u""), u"pic.png");
}

TEST(Repairs, ShapesGetTheirTypePlaceWrapPropertiesAndPolygon) {
    const std::vector<TWrapPoint> square = {{0, 0}, {21600, 0}, {21600, 21600}, {0, 21600}};
    // The tidied polygon has neither neighbouring repeats nor the closing point equal to the
    // first, which brings these seven points down to the four of square.
    std::vector<TWrapPoint> repeated = {{0, 0}, {0, 0}, {21600, 0}, {21600, 21600}, {21600, 21600}, {0, 21600}, {0, 0}};
    struct TCase {
        const char* Name;
        int32_t WrapType;
        bool Typed;          // the shape type was stored
        bool Behind;         // fBehindDocument was stored as 1
        bool Placed;         // Bounds were given
        bool Lock;           // lock aspect ratios (RTF)
        bool ExpectBehind;   // fBehindDocument after the repair
        bool ExpectPolygon;  // the (tidied) polygon stays
    };
    const TCase cases[] = {
            {"inline untyped", kWrapInLine, false, true, false, false, false, false},
            {"square placed by nothing", kWrapSquare, true, true, false, true, false, false},
            {"top and bottom", kWrapTopBottom, true, false, true, false, false, false},
            {"none keeps in front or behind", kWrapNone, true, true, true, true, true, false},
            {"tight", kWrapTight, true, false, true, true, true, true},
            {"through", kWrapThrough, false, false, false, false, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc doc(false);
        TShape* shape = doc.AddShape(std::make_unique<TShape>());
        TShapeProps& props = shape->Props;
        if (!c.Typed) props.Remove(kSpShapeType);
        if (c.Behind) props.SetValue(kSpBehindDocument, 1);
        props.WrapType = c.WrapType;
        props.WrapPolygon = repeated;
        props.NaturalWidth = 1000;
        props.NaturalHeight = 500;
        props.ScaleX = 50;
        props.ScaleY = 200;
        const TRect given{100, 200, 900, 700};
        if (c.Placed) props.Bounds = given;
        FixShapes(doc, c.Lock);
        EXPECT_EQ(props.GetValue(kSpShapeType), kShapeTypePictureFrame);
        // The stored value survives only without wrapping. Tight and through end up behind the
        // text even though it wasn't stored, and the other kinds end up in front even though it
        // was.
        EXPECT_EQ(props.GetValue(kSpBehindDocument), c.ExpectBehind ? 1 : 0);
        EXPECT_EQ(props.WrapPolygon, c.ExpectPolygon ? square : std::vector<TWrapPoint>{});
        EXPECT_EQ(props.Has(kSpLockAspectRatio), c.Lock);
        const bool floating = c.WrapType != kWrapInLine;
        // A floating shape without a place gets one at the origin in its scaled natural size: 1000
        // at 50 percent is 500 wide, and 500 at 200 percent is 1000 high. An inline shape has no
        // place at all.
        const TRect expected = !floating ? TRect{} : c.Placed ? given : TRect{0, 0, 500, 1000};
        EXPECT_EQ(props.Bounds, expected);
        EXPECT_EQ(props.Has(kSpLayoutInCell), floating && !c.Placed);
    }
}

TEST(Repairs, ShapesKeepWhatTheFileSaid) {
    TDoc doc(false);
    TShape* shape = doc.AddShape(std::make_unique<TShape>());
    shape->Props.SetValue(kSpShapeType, kShapeTypeTextBox);
    shape->Props.WrapType = kWrapSquare;
    shape->Props.WrapPolygon = {{0, 0}, {0, 0}, {5, 5}};
    TShape* frame = doc.AddShape(std::make_unique<TShape>());
    // This frame has no bounds and the call asks for locking, so both properties would be set if
    // they were missing. Stored as 0, they count as given and must not be overwritten.
    frame->Props.WrapType = kWrapSquare;
    frame->Props.SetValue(kSpLockAspectRatio, 0);
    frame->Props.SetValue(kSpLayoutInCell, 0);
    FixShapes(doc, true);
    // Other shapes than picture frames are left as they are.
    EXPECT_EQ(shape->Props.WrapPolygon.size(), 3u);
    EXPECT_FALSE(shape->Props.Has(kSpLockAspectRatio));
    EXPECT_EQ(frame->Props.GetValue(kSpLockAspectRatio), 0);
    EXPECT_EQ(frame->Props.GetValue(kSpLayoutInCell), 0);
}

TEST(Repairs, ShapesAreSortedAndNumberedPerLayer) {
    struct TSpec {
        const char* Name;
        uint8_t Layer;
        int32_t WrapType;
        int32_t ZOrder;
        bool Removed;
    };
    // In list order; the header/footer layer goes first, each layer by its
    // order value, equal values keeping their places.
    const TSpec specs[] = {
            {"body 7", 0, kWrapSquare, 7, false},      {"header 4", kShapeLayerHeaderFooter, kWrapNone, 4, false},
            {"held by undo", 0, kWrapSquare, 2, true}, {"in line", 0, kWrapInLine, 0, false},
            {"body 3", 0, kWrapTight, 3, false},       {"header -1", kShapeLayerHeaderFooter, kWrapSquare, -1, false},
            {"body 3 later", 0, kWrapNone, 3, false},
    };
    TDoc doc(false);
    // The repair reorders the shapes, so each is recognised by its pointer rather than by its
    // position.
    std::map<TShape*, std::string> names;
    for (const TSpec& s : specs) {
        TShape* shape = doc.AddShape(std::make_unique<TShape>());
        shape->Layer = s.Layer;
        shape->Props.WrapType = s.WrapType;
        shape->Props.ZOrder = s.ZOrder;
        shape->Props.Bounds = {0, 0, 10, 10};
        if (s.Removed) shape->Flags |= kShapeRemoved;
        names[shape] = s.Name;
    }
    FixShapes(doc, false);
    // Inline and removed shapes are sorted with their layer but take no number and keep their old
    // value. The body's others count from 0 without them, so 3, 3 and 7 become 0, 1 and 2, and the
    // header layer starts again at 0.
    const std::vector<std::pair<std::string, int32_t>> expected = {
            {"header -1", 0}, {"header 4", 1},     {"in line", 0}, {"held by undo", 2},
            {"body 3", 0},    {"body 3 later", 1}, {"body 7", 2},
    };
    std::vector<std::pair<std::string, int32_t>> got;
    for (TShape* shape : doc.Shapes) got.emplace_back(names[shape], shape->Props.ZOrder);
    EXPECT_EQ(got, expected);
}

// Runs the overloads that take their input from the read state and leave their results there, one
// after another on one document. Each of the three fields is meant for a different repair: one is
// consumed, one is listed for removal, and one is renamed.
TEST(Repairs, RunInOpeningOrderOnTheReadState) {
    TFixture fx;
    fx.AddBookmark(u"_CursorPos_0_2");
    TField* page = fx.AddField(kFieldInstruction, kFieldTypePage, u"PAGE", u"1");
    fx.AddBookmark(u"two words");
    fx.EndPar();
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    TDocReadState state(fx.Doc, options);
    state.FieldsToRemove.Add(page);
    ResolvePictureBullets(fx.Doc, state);
    ConsumeReservedBookmarks(fx.Doc, state);
    MakeBookmarkNamesUnique(fx.Doc, state);
    RemoveListedFields(fx.Doc, state);
    FixStyleList(fx.Doc, state);
    ConvertOldNumbering(fx.Doc, state);
    FixListLevelIndents(fx.Doc, state);
    ResolveFieldPictures(fx.Doc, state);
    MapNoteReferenceStyles(fx.Doc, state);
    FixShapes(fx.Doc, state);
    FixTables(fx.Doc, state);
    EXPECT_EQ(state.CaretPar, 0);
    EXPECT_EQ(state.CaretOffset, 2);
    ASSERT_EQ(fx.Doc.Fields.Count, 1);
    EXPECT_EQ(fx.Doc.Fields.Item(0)->Text, u"two_words");
    ExpectConsistent(fx.Doc);
}

}  // namespace
}  // namespace vlx
