/*
 * Checks the commands that change page settings, apply styles, replace the style sheet and
 * redefine a style from the caret. A fixture reads RTF into a document, lays it out and attaches a
 * window so that commands are recorded for undo. The tests place the caret or a selection, run a
 * command with an integer or a record passed by address, and read the resulting formats. Many run
 * through a helper that compares dumps of the whole document across undo and redo, so a command
 * must restore everything the dump shows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/undo_steps.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// Styles: Body (plain), Strong (bold on), Light (bold off, set after
// reading), Red (red and underlined); colour 2 red, 3 blue.
const char* const kHead =
        "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;"
        "\\red0\\green0\\blue255;}{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 Body;}{\\s2\\b\\sbasedon0 Strong;}"
        "{\\s3\\b0\\sbasedon0 Light;}{\\s4\\cf2\\ul\\sbasedon0 Red;}}";

// A document read from RTF, with a window so that its commands are
// recorded.
struct TStyleDoc {
    TDoc Doc;
    // Holds a reference to Doc and so must be declared after it: members are built in this order
    // and destroyed in reverse.
    TDocFormBase Window{Doc};
    // The body goes after the head with the test styles; a whole document
    // is read as it is.
    explicit TStyleDoc(const std::string& body, bool whole = false) {
        InstallListDescriptions();
        // The head leaves the outermost RTF group open, and the added brace closes it. EXPECT is
        // used because the fatal ASSERT macros cannot return from a constructor.
        EXPECT_NE(ReadRtfText(Doc, whole ? body : std::string(kHead) + body + "}"), 0);
        // Laid out as an open document is: layout drops the escapes that
        // no position follows.
        Doc.PaginateToEnd();
        // A whole document may lack the style Light, and it gets no window here: the caller must
        // set Doc.Form to have commands recorded.
        if (whole) return;
        // The reader leaves out what equals the defaults.
        Doc.Styles.Style(Style(u"Light"))->CharFormat[kCharBold] = 0;
        Doc.Form = &Window;
    }
    // Window is destroyed before Doc, so Doc must not keep a pointer to it.
    ~TStyleDoc() { Doc.Form = nullptr; }

    // Undoing a format change gives back the values of the text, not
    // always escapes without effect nor their order among field markers.
    // Indexed, as a command leaves it: the field list in index order.
    std::string Dump() {
        Doc.RebuildFieldIndex();
        return DumpDocument(Doc, kDumpNoTimes | kDumpEscapeChanges);
    }
    int32_t Style(const char16_t* name) const { return Doc.Styles.IndexOfName(name); }
    // The attribute of the character at pos.
    int32_t Attr(int32_t par, int32_t pos, int32_t attr) const {
        TCharFormat f;
        // The format at a position is that of the character before it, hence pos + 1 for the
        // character at pos.
        Doc.Par(par)->RawCharFormatAt(pos + 1, f);
        return f[attr];
    }
    int32_t Find(int32_t par, std::u16string_view text) {
        TPlainText plain(*Doc.Par(par));
        const std::u16string_view all(plain.Text);
        const size_t at = all.find(text);
        EXPECT_NE(at, std::u16string_view::npos);
        // A text that is not found records a failure and gives -1; the test goes on.
        return int32_t(at);
    }
    // Caret and selection must agree, so the cleared selection's one range is collapsed onto the
    // caret. SelectionChanged comes last, when both are in place.
    void CaretAt(int32_t par, int32_t offset) {
        Doc.Caret = TDocPos{par, offset, 0, 0};
        Doc.Selection->Clear();
        MakeRangeFromPositions(Doc.Caret, Doc.Caret, *Doc.Selection->GetRange(0));
        Doc.SelectionChanged();
    }
    // Runs the command, then checks that undo gives back the dump from
    // before it and redo the dump after it.
    void PerformAndCheckUndo(const std::function<void()>& command) {
        const std::string before = Dump();
        command();
        // Returns from this helper only; the calling test carries on after the failure.
        ASSERT_TRUE(Doc.CanUndo());
        const std::string after = Dump();
        // A command without effect would pass the undo and redo comparisons trivially.
        EXPECT_NE(after, before);
        Doc.Undo();
        EXPECT_EQ(Dump(), before);
        Doc.Redo();
        EXPECT_EQ(Dump(), after);
    }
    // Needs at least one recorded operation, the latest being at UndoIndex.
    uint8_t LastKind() const { return Doc.OperationAt(Doc.UndoIndex)->Kind; }
};

// Commands take integer arguments, so records travel as addresses.
intptr_t Ptr(const void* p) { return reinterpret_cast<intptr_t>(p); }

// ---- page settings ----

TEST(PageSettings, RequestsAreKeptInsideThePage) {
    struct TCase {
        const char* Name;
        std::function<void(TPageParams&)> Request;
        int32_t Width, Height, Left, Right, Header;
        uint8_t Orientation;
    };
    // Expected values follow from a page of 11906 by 16838 with side margins of 1440. In the first
    // case a left margin of 20000 is cut to 11906 - 1440 - 180 = 10286, which leaves 180 for the
    // text. The header limit is 16838 * 40 / 100 = 6735 in integer arithmetic. Orientation alone
    // swaps the sides, but not when the request also gives the size.
    const TCase cases[] = {
            {"left margin beyond the text leaves 180 twips", [](TPageParams& r) { r[kMarginLeft] = 20000; }, 11906,
             16838, 11906 - 1440 - 180, 1440, 720, 0},
            {"landscape alone swaps width and height", [](TPageParams& r) { r.SetByteAt(kPageOrientationByte, 1); },
             16838, 11906, 1440, 1440, 720, 1},
            {"explicit size and orientation stay as given",
             [](TPageParams& r) {
                 r[kPageWidth] = 12000;
                 r[kPageHeight] = 15000;
                 r.SetByteAt(kPageOrientationByte, 1);
             },
             12000, 15000, 1440, 1440, 720, 1},
            {"width and both margins are taken together",
             [](TPageParams& r) {
                 r[kPageWidth] = 10000;
                 r[kMarginLeft] = 2000;
                 r[kMarginRight] = 3000;
             },
             10000, 16838, 2000, 3000, 720, 0},
            {"header distance at most 40 percent of the height", [](TPageParams& r) { r[kHeaderDistance] = 10000; },
             11906, 16838, 1440, 1440, 16838 * 40 / 100, 0},
            {"a hostile record still gives a page",
             [](TPageParams& r) {
                 r[kPageWidth] = 0;
                 r[kPageHeight] = 0;
                 r[kMarginLeft] = r[kMarginRight] = r[kMarginTop] = r[kMarginBottom] = 0;
                 // A negative distance is raised to 0, just as the zero sizes are raised to
                 // kMinPageSize.
                 r[kHeaderDistance] = -5;
             },
             kMinPageSize, kMinPageSize, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The second section is the control: the caret stands in the first one, and only that may
        // change.
        TStyleDoc d("\\paperw11906\\paperh16838\\margl1440\\margr1440 First\\sect Second\\par");
        TPageParams request;
        // Cleared fields mean "leave as it is", so each case sets only what it asks for.
        ClearPageParams(request);
        c.Request(request);
        d.CaretAt(0, 0);
        d.PerformAndCheckUndo([&] { d.Doc.PerformCmdData(kCmdPageSettings, Ptr(&request)); });
        EXPECT_EQ(d.LastKind(), kUndoPageSettings);
        const TPageParams& p = d.Doc.FirstSection()->PageParams;
        EXPECT_EQ(p[kPageWidth], c.Width);
        EXPECT_EQ(p[kPageHeight], c.Height);
        EXPECT_EQ(p[kMarginLeft], c.Left);
        EXPECT_EQ(p[kMarginRight], c.Right);
        EXPECT_EQ(p[kHeaderDistance], c.Header);
        // The text width is derived, so it has to follow the limited margins and not the requested
        // ones.
        EXPECT_EQ(p[kTextWidth], c.Width - c.Left - c.Right);
        EXPECT_EQ(p.ByteAt(kPageOrientationByte), c.Orientation);
        // Only the caret's section changes.
        EXPECT_EQ(d.Doc.LastSection()->PageParams[kPageWidth], 11906);
    }
}

TEST(PageSettings, ARangeChangesTheSectionsItTouchesAndAnEmptyRequestNothing) {
    TStyleDoc d("\\paperw11906\\paperh16838 First\\sect Second\\sect Third\\par");
    ASSERT_EQ(d.Doc.Sections.Count, 3);
    TPageParams request;
    ClearPageParams(request);
    // With no field set there is nothing to change, so no undo step may appear.
    d.Doc.PerformCmdData(kCmdPageSettings, Ptr(&request));
    EXPECT_FALSE(d.Doc.CanUndo());
    request[kMarginTop] = 2000;
    TDocRange range;
    // From paragraph 1 to paragraph 2, which touches the second and third sections; the first must
    // stay as it was.
    MakeDocRange(1, 0, 2, 1, range);
    d.Doc.PerformCmdValue(kCmdPageSettings, Ptr(&request), Ptr(&range));
    EXPECT_NE(d.Doc.Sections.Item(0)->PageParams[kMarginTop], 2000);
    EXPECT_EQ(d.Doc.Sections.Item(1)->PageParams[kMarginTop], 2000);
    EXPECT_EQ(d.Doc.Sections.Item(2)->PageParams[kMarginTop], 2000);
}

// ---- applying a style ----

TEST(ApplyStyle, TheTextKeepsWhatVariesAndTheStyleDoesNotSet) {
    struct TCase {
        const char16_t* Style;
        int32_t PlainBold, BoldWordBold;
    };
    // Body says nothing about bold, so the bold word keeps its own. Strong and Light both set a
    // value, on and off, and that overrides the word as well.
    const TCase cases[] = {{u"Body", 0, 1}, {u"Strong", 1, 1}, {u"Light", 0, 0}};
    for (const TCase& c : cases) {
        // Copies five units for each name: "Body" with its terminator, "Light" whole, "Strong"
        // without its last letter. A shorter name would make this read past its end.
        SCOPED_TRACE(std::string(c.Style, c.Style + 5));
        TStyleDoc d("\\pard\\s0 Plain {\\b bold} text\\par\\pard\\s0\\fs40 All large\\par");
        const int32_t bold = d.Find(0, u"bold");
        d.CaretAt(0, 2);
        // The last argument 1 applies the formats of the style as well; with 0 the text keeps its
        // own.
        d.PerformAndCheckUndo([&] { d.Doc.PerformCmdValue(kCmdApplyStyle, d.Style(c.Style), 1); });
        EXPECT_EQ(d.LastKind(), kUndoApplyStyle);
        EXPECT_EQ(d.Doc.Par(0)->Format.Style, d.Style(c.Style));
        EXPECT_EQ(d.Attr(0, 0, kCharBold), c.PlainBold);
        EXPECT_EQ(d.Attr(0, bold + 1, kCharBold), c.BoldWordBold);
        // Formatting of the whole paragraph alike is the style's to give.
        d.CaretAt(1, 0);
        d.Doc.PerformCmdValue(kCmdApplyStyle, d.Style(c.Style), 1);
        // The size of 40 covers the whole second paragraph, so it gives way and both paragraphs
        // end up with the size the style yields.
        EXPECT_EQ(d.Attr(1, 0, kCharSize), d.Attr(0, 0, kCharSize));
        EXPECT_NE(d.Attr(1, 0, kCharSize), 40);
    }
}

TEST(ApplyStyle, WithoutItsFormatsAHeadingStyleStillMakesAHeading) {
    // Read as a whole document because the common head has no heading style.
    TStyleDoc d(
            "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0 Normal;}{\\s1\\b\\sbasedon0 heading "
            "2;}}\\pard\\s0 One\\par\\pard\\s0 Two\\par}",
            true);
    d.Doc.Form = &d.Window;  // recorded
    const int32_t heading = d.Style(u"heading 2");
    ASSERT_GE(heading, 0);
    d.CaretAt(0, 1);
    d.PerformAndCheckUndo([&] { d.Doc.PerformCmdValue(kCmdApplyStyle, heading, 0); });
    EXPECT_EQ(d.Doc.Par(0)->Format.Style, heading);
    // Outline levels count from 0, so heading 2 gives 1; the untouched paragraph stays at 9. The
    // level is set even though the style's formats are not applied.
    EXPECT_EQ(d.Doc.Par(0)->Format.OutlineLevel, 1);  // as a file read back gives it
    EXPECT_EQ(d.Doc.Par(1)->Format.OutlineLevel, 9);
    EXPECT_EQ(d.Attr(0, 0, kCharBold), 0);  // the formats stay the text's own
}

TEST(ApplyStyle, HyperlinksKeepTheirLookOutsideATableOfContents) {
    TStyleDoc d(
            "\\pard\\s1 See {\\field{\\*\\fldinst HYPERLINK \"http://a.example\"}{\\fldrslt {\\cf3\\ul here}}} now\\par"
            "\\pard\\s1 {\\field{\\*\\fldinst TOC \\\\o}{\\fldrslt {\\field{\\*\\fldinst HYPERLINK \\\\l \"x\"}"
            "{\\fldrslt {\\cf3\\ul Entry}}}}}\\par");
    const int32_t here = d.Find(0, u"here");
    const int32_t blue = d.Attr(0, here, kCharColor);
    const int32_t underline = d.Attr(0, here, kCharUnderline);
    const int32_t red = d.Doc.Styles.Style(d.Style(u"Red"))->CharFormat[kCharColor];
    ASSERT_NE(blue, red);
    d.Doc.Selection->Clear();
    // Reaches into both paragraphs, so one command meets the plain link and the link inside the
    // table of contents.
    MakeDocRange(0, 0, 1, 1, *d.Doc.Selection->GetRange(0));
    d.PerformAndCheckUndo([&] { d.Doc.PerformCmdValue(kCmdApplyStyle, d.Style(u"Red"), 1); });
    EXPECT_EQ(d.Attr(0, 0, kCharColor), red);
    // The plain link keeps its colour and underline while the text around it turns red.
    EXPECT_EQ(d.Attr(0, here, kCharColor), blue);
    EXPECT_EQ(d.Attr(0, here, kCharUnderline), underline);
    EXPECT_EQ(d.Attr(0, d.Find(0, u"now"), kCharColor), red);
    const int32_t entry = d.Find(1, u"Entry");
    // Inside a table of contents the link is treated as ordinary text and takes the style's
    // colour.
    EXPECT_EQ(d.Attr(1, entry, kCharColor), red);
}

TEST(ApplyStyle, NoteMarksKeepTheirVerticalPosition) {
    TStyleDoc d("\\pard\\s1 Note{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Text.\\par}} {\\super up}\\par");
    TStyle& red = *d.Doc.Styles.Style(d.Style(u"Red"));
    // Red now sets the vertical position explicitly; otherwise the raised word "up" would keep its
    // own and the test would show no difference.
    red.CharFormat[kCharVerticalScript] = 0;
    // The note mark directly follows the four letters of "Note".
    const int32_t mark = d.Find(0, u"Note") + 4;
    const int32_t up = d.Find(0, u"up");
    ASSERT_EQ(d.Attr(0, mark, kCharVerticalScript), 1);
    d.CaretAt(0, 0);
    d.PerformAndCheckUndo([&] { d.Doc.PerformCmdValue(kCmdApplyStyle, d.Style(u"Red"), 1); });
    // Both were superscript before. Only the note mark keeps it; the ordinary word takes the 0
    // from the style.
    EXPECT_EQ(d.Attr(0, mark, kCharVerticalScript), 1);
    EXPECT_EQ(d.Attr(0, up, kCharVerticalScript), 0);
}

TEST(ApplyStyle, WithoutFormatsOnlyTheIndexChanges) {
    TStyleDoc d("\\pard\\s1\\qc Plain {\\b bold} text\\par");
    const std::string before = d.Dump();
    d.CaretAt(0, 3);
    // Strong would turn bold on, but with 0 as the last argument the centred alignment and the
    // plain text stay.
    d.Doc.PerformCmdValue(kCmdApplyStyle, d.Style(u"Strong"), 0);
    EXPECT_EQ(d.Doc.Par(0)->Format.Style, d.Style(u"Strong"));
    EXPECT_EQ(d.Doc.Par(0)->Format.Alignment, 1);
    EXPECT_EQ(d.Attr(0, 0, kCharBold), 0);
    d.Doc.Undo();
    EXPECT_EQ(d.Dump(), before);
}

TEST(ApplyStyle, BadArgumentsAreRefusedAndAStyleAppliedAgainAddsNothing) {
    TStyleDoc d("\\pard\\s1 Plain {\\b bold} text\\par");
    const std::string before = d.Dump();
    // Count is the first index past the end. Null records, a range beyond the last paragraph and a
    // bad style index inside the record are refused too.
    EXPECT_THROW(d.Doc.PerformCmdValue(kCmdApplyStyle, d.Doc.Styles.Count, 1), EEditRefused);
    EXPECT_THROW(d.Doc.PerformCmdValue(kCmdApplyStyle, -2, 1), EEditRefused);
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdFormatStyleList, 0), EEditRefused);
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdPageSettings, 0), EEditRefused);
    TPageParams request;
    ClearPageParams(request);
    request[kMarginTop] = 100;
    TDocRange outside;
    MakeDocRange(0, 0, d.Doc.Pars.Count + 2, 0, outside);
    EXPECT_THROW(d.Doc.PerformCmdValue(kCmdPageSettings, Ptr(&request), Ptr(&outside)), EEditRefused);
    auto info = std::make_unique<TFormatStyleListInfo>(d.Doc.Styles);
    info->ApplyStyle = d.Doc.Styles.Count + 5;
    // release() hands the record over to the command, so the test does not delete it, not even
    // when the command throws.
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdFormatStyleList, Ptr(info.release())), EEditRefused);
    // One check after all the refusals: none of them may have changed the document or left an undo
    // step.
    EXPECT_EQ(d.Dump(), before);
    EXPECT_FALSE(d.Doc.CanUndo());
    d.CaretAt(0, 0);
    d.Doc.PerformCmdValue(kCmdApplyStyle, d.Style(u"Strong"), 1);
    const int32_t index = d.Doc.UndoIndex;
    d.Doc.PerformCmdValue(kCmdApplyStyle, d.Style(u"Strong"), 1);
    // The second run finds the paragraph already as the style wants it, so the undo position must
    // not move.
    EXPECT_EQ(d.Doc.UndoIndex, index);
}

// ---- changing the style sheet ----

TEST(FormatStyleList, ChangedStylesReachTheirParagraphsAsTheFlagsSay) {
    struct TCase {
        uint8_t Flags;
        int32_t Bold, Italic;
    };
    // Body becomes bold; the paragraph is italic throughout.
    const TCase cases[] = {{0, 1, 1}, {kStyleListKeepFormatting, 0, 1}, {kStyleListTakeNewFormats, 1, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Flags));
        TStyleDoc d("\\pard\\s1\\i Slanted text\\par\\pard\\s0 Normal text\\par");
        const int32_t body = d.Style(u"Body");
        // The record holds a copy of the style sheet. Edits to it do not touch the document until
        // the command runs, so the dump taken before the command still shows the old sheet.
        auto info = std::make_unique<TFormatStyleListInfo>(d.Doc.Styles);
        info->Styles->Style(body)->CharFormat[kCharBold] = 1;
        // Names the style whose paragraphs the command must update.
        info->MarkChanged(body);
        info->Flags = c.Flags;
        // Also applied to the caret's paragraph, which is why that one becomes bold under each set
        // of flags.
        info->ApplyStyle = d.Style(u"Strong");
        d.CaretAt(1, 0);
        d.PerformAndCheckUndo([&] { d.Doc.PerformCmdData(kCmdFormatStyleList, Ptr(info.release())); });
        EXPECT_EQ(d.LastKind(), kUndoFormatStyles);
        EXPECT_EQ(d.Doc.Styles.Style(body)->CharFormat[kCharBold], 1);
        EXPECT_EQ(d.Attr(0, 0, kCharBold), c.Bold);
        EXPECT_EQ(d.Attr(0, 0, kCharItalic), c.Italic);
        EXPECT_EQ(d.Doc.Par(1)->Format.Style, d.Style(u"Strong"));
        EXPECT_EQ(d.Attr(1, 0, kCharBold), 1);
    }
}

TEST(FormatStyleList, TheCaretParagraphCanTakeItsStyleAgain) {
    TStyleDoc d("\\pard\\s1 Body text\\par\\pard\\s0\\i Slanted\\par");
    auto info = std::make_unique<TFormatStyleListInfo>(d.Doc.Styles);
    info->Styles->Style(d.Style(u"Body"))->ParFormat.Alignment = 2;
    info->MarkChanged(d.Style(u"Body"));
    // The caret stands in a paragraph of Normal, which is not among the changed styles; only this
    // flag makes it lose its italic.
    info->Flags = kStyleListReapplyCaretStyle;
    d.CaretAt(1, 2);
    d.PerformAndCheckUndo([&] { d.Doc.PerformCmdData(kCmdFormatStyleList, Ptr(info.release())); });
    EXPECT_EQ(d.Doc.Par(0)->Format.Alignment, 2);
    EXPECT_EQ(d.Attr(1, 0, kCharItalic), 0);
}

TEST(FormatStyleList, ADamagedParagraphLeavesTheSheetAndTheTextAsTheyWere) {
    TStyleDoc d("\\pard\\s1 One\\par\\pard\\s0 Two\\par\\pard\\s1 Three\\par");
    const int32_t body = d.Style(u"Body");
    const int32_t boldBefore = d.Doc.Styles.Style(body)->CharFormat[kCharBold];
    // A lone code unit 1 cannot stand in text.
    const uint8_t bad[2] = {1, 0};
    // Puts the two bytes of that unit at the start of the last paragraph of style Body, so the
    // first one comes before the damage.
    d.Doc.Par(2)->Text->Insert(bad, 0, 2);
    auto info = std::make_unique<TFormatStyleListInfo>(d.Doc.Styles);
    info->Styles->Style(body)->CharFormat[kCharBold] = 1;
    info->MarkChanged(body);
    // The failure must leave no half-done work: the sheet, the first paragraph and the undo list
    // are all checked below.
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdFormatStyleList, Ptr(info.release())), EDamagedParagraph);
    EXPECT_EQ(d.Doc.Styles.Style(body)->CharFormat[kCharBold], boldBefore);
    EXPECT_EQ(d.Attr(0, 0, kCharBold), 0);
    EXPECT_FALSE(d.Doc.CanUndo());
}

TEST(FormatStyleList, NewListDefinitionsReplaceThoseThatDiffer) {
    TStyleDoc d("\\pard\\s1 Text\\par");
    TAutoList* list = d.Doc.AutoLists.Add(CreateAutoList());
    TAutoList* same = d.Doc.AutoLists.Add(CreateAutoList());
    auto info = std::make_unique<TFormatStyleListInfo>(d.Doc.Styles);
    // Both lists go along as clones, but only the first is altered. The identical second one must
    // not add an undo step.
    info->Lists.push_back(CloneAutoList(*list));
    info->Lists.back()->Levels[0].NumberStyle = kNumberUpperRoman;
    info->Lists.push_back(CloneAutoList(*same));
    info->Styles->Style(d.Style(u"Body"))->ParFormat.Alignment = 2;
    info->MarkChanged(d.Style(u"Body"));
    d.Doc.PerformCmdData(kCmdFormatStyleList, Ptr(info.release()));
    // The pointer taken before the command still serves, so the definition was replaced inside the
    // existing list object.
    EXPECT_EQ(list->Levels[0].NumberStyle, kNumberUpperRoman);
    EXPECT_EQ(d.Doc.Par(0)->Format.Alignment, 2);
    EXPECT_EQ(d.Doc.OperationAt(d.Doc.UndoIndex)->Count, 2) << "one step for the changed list, one for the sheet";
    d.Doc.Undo();
    EXPECT_EQ(list->Levels[0].NumberStyle, kNumberDecimal);
    EXPECT_EQ(d.Doc.Par(0)->Format.Alignment, 0);
}

TEST(FormatStyleList, AListStyleResolvesToItsLevelIndents) {
    TStyleDoc d("\\pard\\s1 Text\\par");
    TAutoList* list = d.Doc.AutoLists.Add(CreateAutoList());
    list->Levels[2].LabelParFormat.FirstIndent = -300;
    list->Levels[2].LabelParFormat.LeftIndent = 900;
    TStyle& body = *d.Doc.Styles.Style(d.Style(u"Body"));
    body.ParFormat.List = int32_t(list->Handle);
    body.ParFormat.ListLevel = 2;
    // The style's own indent differs from the 900 of the list level, so the result shows which of
    // them was used.
    body.ParFormat.LeftIndent = 100;
    TParFormat p;
    // With the flag the indents come from the level's label format; without it, below, the style's
    // own 100 is returned. Null leaves out the character format.
    ResolveStyleFormats(body, nullptr, &p, kResolveListIndents);
    EXPECT_EQ(p.FirstIndent, -300);
    EXPECT_EQ(p.LeftIndent, 900);
    ResolveStyleFormats(body, nullptr, &p, 0);
    EXPECT_EQ(p.LeftIndent, 100);
}

TEST(FormatStyleList, CorpusDocumentsRestyledAndUndone) {
    for (const char* name :
         {"rtfpipe__rtf2xml_bullet_list.rtf", "tika__testRTFHyperlinkAndStyles.rtf", "pandoc__footnote.rtf",
          "jsword__doc_apachepoi_table-merges.doc.rtf", "rtfpipe__rtf2xml_nested_lists_indents_word.rtf"}) {
        SCOPED_TRACE(name);
        const auto bytes = ReadFileBytes(std::string(VLX_CORPUS) + "/rtf/" + name);
        ASSERT_FALSE(bytes.empty()) << "the corpus file is missing";
        TStyleDoc d(bytes, true);
        TDoc& doc = d.Doc;
        // The fixture attaches no window to a whole document.
        doc.Form = &d.Window;
        // The selection covers the main text only, from paragraph 0 to its last one; notes and
        // headers are left out.
        const int32_t last = doc.StoryParCounts[kStoryMain] - 1;
        ASSERT_GE(last, 0);
        doc.Selection->Clear();
        MakeDocRange(0, 0, last, doc.Par(last)->Length, *doc.Selection->GetRange(0));
        const int32_t heading = doc.Styles.IndexOfBuiltIn(kStyleHeading1);
        // A file may have no such style, in which case only the style sheet change is tested.
        if (heading >= 0) {
            // An exception counts as a failure without ending the loop, so the remaining files are
            // still tried.
            EXPECT_NO_THROW(d.PerformAndCheckUndo([&] { doc.PerformCmdValue(kCmdApplyStyle, heading, 1); }));
        }
        auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
        info->Styles->Style(kStyleNormal)->CharFormat[kCharItalic] = 1;
        info->MarkChanged(kStyleNormal);
        EXPECT_NO_THROW(d.PerformAndCheckUndo([&] { doc.PerformCmdData(kCmdFormatStyleList, Ptr(info.release())); }));
    }
}

// ---- redefining a style from the caret ----

TEST(UpdateStyle, TheStyleTakesTheCaretFormatsAndItsParagraphsFollowWhenAsked) {
    for (const bool take : {true, false}) {
        SCOPED_TRACE(take);
        TStyleDoc d("\\pard\\s1\\qc {\\b Bold here}\\par\\pard\\s1 Plain there\\par\\pard\\s0 Normal\\par");
        const int32_t body = d.Style(u"Body");
        d.CaretAt(0, 2);
        // A style of -1 stands for the style at the caret. The last argument decides whether other
        // paragraphs of that style follow.
        d.PerformAndCheckUndo([&] { d.Doc.PerformCmdValue(kCmdUpdateStyle, -1, take ? 1 : 0); });
        EXPECT_EQ(d.LastKind(), 27);
        const TStyle& s = *d.Doc.Styles.Style(body);
        EXPECT_EQ(s.CharFormat[kCharBold], 1);
        EXPECT_EQ(s.ParFormat.Alignment, 1);
        EXPECT_EQ(s.CharFormat[kCharSize], kUndefined32) << "equal to the base: not part of the style";
        EXPECT_EQ(s.CharFormat[kCharLanguage], kUndefined32);
        // The second paragraph has the same style and changes only when asked; the third is Normal
        // and stays plain either way.
        EXPECT_EQ(d.Attr(1, 0, kCharBold), take ? 1 : 0);
        EXPECT_EQ(d.Doc.Par(1)->Format.Alignment, take ? 1 : 0);
        EXPECT_EQ(d.Attr(2, 0, kCharBold), 0);
    }
}

TEST(UpdateStyle, ListIndentsOfParagraphsOfOtherStylesStay) {
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared);
        TStyleDoc d("\\pard\\s1 One\\par\\pard\\s1 Two\\par\\pard\\s0 Other\\par");
        TAutoList* list = d.Doc.AutoLists.Add(CreateAutoList());
        list->Levels[0].LabelParFormat.FirstIndent = -360;
        list->Levels[0].LabelParFormat.LeftIndent = 360;
        const int32_t handle = int32_t(list->Handle);
        for (int32_t i = 0; i < 3; ++i) {
            TParFormat& f = d.Doc.Par(i)->Format;
            // When the list is not shared, the Normal paragraph stays off it and only Body
            // paragraphs use it.
            if (i == 2 && !shared) continue;
            f.List = handle;
            f.ListLevel = 0;
            f.FirstIndent = -360;
            // The Body paragraphs stand at 720 although the list level says 360. Updating the
            // style has to carry 720 into a list definition.
            f.LeftIndent = i == 2 ? 360 : 720;
        }
        const int32_t lists = d.Doc.AutoLists.Count;
        d.CaretAt(0, 1);
        d.PerformAndCheckUndo([&] { d.Doc.PerformCmdValue(kCmdUpdateStyle, d.Style(u"Body"), 1); });
        const TStyle& body = *d.Doc.Styles.Style(d.Style(u"Body"));
        if (shared) {
            // Changing the shared list would move the Normal paragraph from 360 to 720. Body and
            // its paragraphs therefore get a list of their own, and the old one keeps its indent.
            ASSERT_EQ(d.Doc.AutoLists.Count, lists + 1);
            const TAutoList* own = d.Doc.AutoLists.Last();
            EXPECT_EQ(body.ParFormat.List, int32_t(own->Handle));
            EXPECT_EQ(own->Levels[0].LabelParFormat.LeftIndent, 720);
            EXPECT_EQ(list->Levels[0].LabelParFormat.LeftIndent, 360);
            EXPECT_EQ(d.Doc.Par(1)->Format.List, int32_t(own->Handle));
            EXPECT_EQ(d.Doc.Par(2)->Format.List, handle);
        } else {
            EXPECT_EQ(d.Doc.AutoLists.Count, lists);
            // With no other style on the list, its level is changed in place and no list is added.
            EXPECT_EQ(list->Levels[0].LabelParFormat.LeftIndent, 720);
        }
        // The helper ends with a redo, so the command is in force again here and one undo must
        // remove both the new list and the changed indent.
        d.Doc.Undo();
        EXPECT_EQ(d.Doc.AutoLists.Count, lists);
        EXPECT_EQ(list->Levels[0].LabelParFormat.LeftIndent, 360);
    }
}

TEST(UpdateStyle, NoCaretStyleDoesNothing) {
    TStyleDoc d("\\pard\\s1 Text\\par");
    d.CaretAt(0, 0);
    // Must follow CaretAt, which reports the new selection and could set the current formats anew.
    // With the style undefined, -1 has no style to stand for.
    SetParAttr(d.Doc.CurParFormat, kParStyle, kUndefined32);
    d.Doc.PerformCmdValue(kCmdUpdateStyle, -1, 1);
    EXPECT_FALSE(d.Doc.CanUndo());
}

}  // namespace
}  // namespace vlx
