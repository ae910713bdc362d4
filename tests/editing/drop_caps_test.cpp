/*
 * Checks drop caps from request to file and back: a document is read from RTF, a request goes
 * through kCmdSetDropCaps, and the resulting field, its data and the letter's format are examined.
 * Model dumps taken before and after a command are the yardstick for undo, redo, refusals and
 * saving. One test measures glyphs with GDI to confirm the chosen letter size. Others type, paste,
 * delete and join paragraphs around the letters, where the drop cap must either keep standing or
 * leave in the same undo step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/layout/measuring_font.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/drop_caps.h"
#include "editing/editing_state.h"
#include "graphics/canvas.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"
#include "tests/document/undo_test_util.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

using test::InOperation;

// A document read from RTF, with a window attached and its pages laid out. Window is declared
// after Doc because it is built on it, and so is destroyed first; the destructor therefore
// detaches it before the members go, and Doc never holds a pointer to a dead window.
struct TRtfDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    explicit TRtfDoc(const std::string& rtf) {
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // read is only recorded and the test runs on.
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
    }
    ~TRtfDoc() { Doc.Form = nullptr; }
    std::string Dump() { return DumpDocument(Doc, kDumpNoTimes); }
    // The field index is rebuilt first, as the edit just made may have left it out of date. The
    // result is null where the paragraph has no drop cap.
    TField* Cap(int32_t par) {
        Doc.RebuildFieldIndex();
        return Doc.FieldIndex().DropCapOfPar(par);
    }
    const TDropCapData* Data(int32_t par) {
        TField* f = Cap(par);
        return f ? dynamic_cast<const TDropCapData*>(f->Object) : nullptr;
    }
    // The letters begin at offset 0, so the end offset of their field is also their length,
    // counted in UTF-16 units. Zero means no drop cap.
    int32_t Letters(int32_t par) {
        TField* f = Cap(par);
        return f ? Doc.FieldRange(*f).End.Offset : 0;
    }
    void Make(int32_t par, const TDropCapRequest& request) {
        Doc.Selection->Clear();
        Doc.Caret = TDocPos{par, 0, 0, 0};
        // The paragraph comes from the caret and the request from the second pointer argument;
        // passing 0 there removes the drop cap instead.
        Doc.PerformCmdArgs(kCmdSetDropCaps, 0, reinterpret_cast<intptr_t>(&request), 0);
    }
};

const std::string kText =
        "{\\rtf1 Drop caps open the chapter of a long story that runs over several lines of text.\\par"
        " second paragraph\\par}";

TDropCapRequest Request(uint8_t kind, uint8_t lines, int16_t distance) { return {kind, lines, distance, 0}; }

TEST(DropCaps, MakingOneEnlargesTheFirstLetterAndUndoRedoAndRtfKeepIt) {
    for (const TDropCapRequest& request : {Request(1, 3, 0), Request(2, 2, 144), Request(1, 5, 72)}) {
        TRtfDoc d(kText);
        const std::string before = d.Dump();
        d.Make(0, request);
        const TDropCapData* data = d.Data(0);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(d.Doc.OperationAt(d.Doc.UndoIndex)->Name(), u"drop caps");
        EXPECT_EQ(data->Kind, request.Kind);
        EXPECT_EQ(data->Lines, request.Lines);
        EXPECT_EQ(data->Distance, request.Distance);
        // Height is kept as a negative number, in the same way as the -960 that the RTF test
        // further down reads from \sl-960.
        EXPECT_LT(data->Height, 0);
        EXPECT_EQ(d.Letters(0), 1);
        // The letter is larger than the text and moved down.
        EXPECT_GT(d.Doc.CharAttrAtParPos(0, 0, kCharSize), d.Doc.CharAttrAtParPos(0, 5, kCharSize));
        EXPECT_LT(d.Doc.CharAttrAtParPos(0, 0, kCharVerticalOffset), 0);
        const std::string after = d.Dump();

        // The file is written while the drop cap still stands, before the undo below takes it
        // away.
        TRtfDoc reopened(SavedRtf(d.Doc));
        EXPECT_EQ(reopened.Dump(), after);

        d.Doc.Undo();
        EXPECT_EQ(d.Dump(), before);
        d.Doc.Redo();
        EXPECT_EQ(d.Dump(), after);
    }
}

// A field that starts where the letters end stays outside the drop cap,
// one that starts inside them ends inside it: no field crosses it.
TEST(DropCaps, NoFieldCrossesTheLettersEnd) {
    // In both bodies the field begins directly behind the "B", at offset 1, which is also where
    // the drop cap ends: first a hyperlink, then a note reference.
    for (const char* body : {"B{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt ody}} text\\par",
                             "B{\\super\\chftn{\\footnote\\ftnalt{\\super\\chftn} n}}ody text\\par"}) {
        TRtfDoc d(std::string("{\\rtf1 ") + body + "}");
        d.Make(0, Request(1, 3, 0));
        ASSERT_EQ(d.Letters(0), 1) << body;
        const TField* cap = d.Cap(0);
        for (int32_t k = 0; k < d.Doc.Fields.Count; ++k) {
            const TField* f = d.Doc.Fields.Item(k);
            // The drop cap itself is passed over, and so are fields outside the main story, such
            // as the note's own text, whose positions say nothing about the letters.
            if (f == cap || d.Doc.StoryOfPar(d.Doc.FieldRange(*f).Start.Par) != kStoryMain) continue;
            EXPECT_GE(CompareDocPos(d.Doc.FieldRange(*f).Start, d.Doc.FieldRange(*cap).End), 0) << body;
        }
        TRtfDoc reopened(SavedRtf(d.Doc));
        EXPECT_EQ(DumpDocument(reopened.Doc, kDumpRtfRoundTrip), DumpDocument(d.Doc, kDumpRtfRoundTrip)) << body;
    }
}

TEST(DropCaps, MoreLinesGiveALargerLetter) {
    int32_t last = 0;
    for (uint8_t lines = 2; lines <= 5; ++lines) {
        // Each line count starts from a fresh document, so the size comes from the request alone
        // and not from an earlier enlargement.
        TRtfDoc d(kText);
        d.Make(0, Request(1, lines, 0));
        const int32_t size = d.Doc.CharAttrAtParPos(0, 0, kCharSize);
        EXPECT_GT(size, last) << int(lines);
        last = size;
    }
}

// The letters' glyph height at size s (half-points), sixteen times the
// screen size, in pixels.
int32_t GlyphHeight(TCharFormat format, int32_t s, char16_t letter) {
    InitGraphics();
    const int32_t dpi = ScreenLogPixels > 0 ? ScreenLogPixels : 96;
    format[kCharSize] = s;
    // One half-point is 1/144 inch, about 0.67 pixel at 96 dpi, too little to tell neighbouring
    // sizes apart. Sixteen times as large, the step is about 10.7 pixels.
    TSharedFont* font = FontManager().SelectFont(format, -MeasuringFontHeight(s * 16, dpi, false));
    HDC dc = CreateCompatibleDC(ScreenDC);
    // The device context must let go of the font before it is deleted, so the old object is kept
    // to be selected back. The font comes from the font manager and is not deleted here.
    HGDIOBJ old = SelectObject(dc, font->Handle);
    MAT2 identity{};
    // GetGlyphOutlineW needs a transformation matrix; with 1 on the diagonal and zero elsewhere it
    // leaves the glyph as it is.
    identity.eM11.value = 1;
    identity.eM22.value = 1;
    GLYPHMETRICS m{};
    GetGlyphOutlineW(dc, letter, GGO_METRICS, &m, 0, nullptr, &identity);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The black box is the height of the ink alone, without the blank space of the character cell.
    return int32_t(m.gmBlackBoxY);
}

TEST(DropCaps, TheSizeIsTheLargestWhoseLetterStaysBelowTheSpannedLines) {
    // Single spacing: the target is (lines - 1) line heights plus the
    // text's height less its internal leading and descent.
    TRtfDoc d(kText);
    d.Make(0, Request(1, 3, 0));
    const int32_t s = d.Doc.CharAttrAtParPos(0, 0, kCharSize);
    ASSERT_GT(s, 2);
    TCharFormat text;
    d.Doc.CharFormatAtParPos(0, 5, text);
    InitGraphics();
    const int32_t dpi = ScreenLogPixels > 0 ? ScreenLogPixels : 96;
    TSharedFont* font = FontManager().SelectFont(text, -MeasuringFontHeight(text[kCharSize] * 16, dpi, false));
    const int32_t h = font->LineHeight;
    // Three lines give two full line heights plus the reduced third. With a line height of 320, an
    // internal leading of 50 and a descent of 60, the target would be 640 + 210 = 850.
    const int32_t target = h * 2 + h - font->Metrics.tmInternalLeading - font->Metrics.tmDescent;
    TCharFormat letter;
    d.Doc.CharFormatAtParPos(0, 0, letter);
    // Together the two checks pin the size down: at s the "D" stays below the target, and one
    // half-point more reaches it.
    EXPECT_LT(GlyphHeight(letter, s, u'D'), target);
    EXPECT_GE(GlyphHeight(letter, s + 1, u'D'), target);
}

TEST(DropCaps, ReapplyingKeepsWhatTheRequestLeavesAndRemovingRestoresTheText) {
    TRtfDoc d(kText);
    const std::string before = d.Dump();
    d.Make(0, Request(2, 3, 100));
    const int32_t size3 = d.Doc.CharAttrAtParPos(0, 0, kCharSize);
    // The keep values leave kind and distance as the first request set them, 2 and 100. Only the
    // line count changes, from 3 to 4, and the letter has to be sized anew for it.
    d.Make(0, TDropCapRequest{TDropCapRequest::kKeep8, 4, TDropCapRequest::kKeep16, 0});
    const TDropCapData* data = d.Data(0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Kind, 2);
    EXPECT_EQ(data->Lines, 4);
    EXPECT_EQ(data->Distance, 100);
    EXPECT_EQ(d.Letters(0), 1);
    EXPECT_GT(d.Doc.CharAttrAtParPos(0, 0, kCharSize), size3);

    // Removing (no request) gives the letter the format of the text after it.
    d.Doc.Caret = TDocPos{0, 3, 0, 0};
    // The caret stands behind the letter, at offset 3: it is enough that it is in the drop cap's
    // paragraph.
    d.Doc.PerformCmdArgs(kCmdSetDropCaps, 0, 0, 0);
    EXPECT_EQ(d.Cap(0), nullptr);
    EXPECT_EQ(d.Doc.CharAttrAtParPos(0, 0, kCharSize), d.Doc.CharAttrAtParPos(0, 5, kCharSize));
    EXPECT_EQ(d.Doc.CharAttrAtParPos(0, 0, kCharVerticalOffset), d.Doc.CharAttrAtParPos(0, 5, kCharVerticalOffset));
    d.Doc.Undo();
    EXPECT_NE(d.Cap(0), nullptr);
    // With the undo above, these make three steps back, one for each command: the removal, the
    // second request and the first.
    d.Doc.Undo();
    d.Doc.Undo();
    EXPECT_EQ(d.Dump(), before);
}

TEST(DropCaps, PlacesWithoutADropCapAreLeftAlone) {
    const struct {
        const char* rtf;
        int32_t par;
    } cases[] = {
            {"{\\rtf1  leading blank and more text\\par}", 0},
            {"{\\rtf1 first\\par\\par}", 1},                                        // an empty paragraph
            {"{\\rtf1 A\\par}", 0},                                                 // nothing after the letter
            {"{\\rtf1 \\tab tab first\\par}", 0},                                   // a control character
            {"{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} pages\\par}", 0},   // a field of one letter
            {"{\\rtf1 {\\header Header text here\\par}body\\par}", -1},             // a header
            {"{\\rtf1 \\trowd\\cellx2000\\intbl cell text\\cell\\row x\\par}", 0},  // a table cell
    };
    for (const auto& c : cases) {
        TRtfDoc d(c.rtf);
        int32_t par = c.par;
        // The -1 in the table stands for the first header or footer paragraph, whose index is
        // known only once the file has been read.
        if (par < 0) par = d.Doc.StoryFirstPar(kStoryHeaderFooter);
        ASSERT_GE(par, 0) << c.rtf;
        const std::string before = d.Dump();
        // An unsuitable place is passed over quietly, while a request with bad values throws
        // EEditRefused.
        d.Make(par, Request(1, 3, 0));
        EXPECT_EQ(d.Cap(par), nullptr) << c.rtf;
        EXPECT_EQ(d.Dump(), before) << c.rtf;
    }
}

TEST(DropCaps, ALetterOutsideTheBasicPlaneIsOneLetter) {
    TRtfDoc d("{\\rtf1 \\u-10179?\\u-8704?ncient scripts run on\\par}");  // U+1D400
    d.Make(0, Request(1, 2, 0));
    ASSERT_NE(d.Cap(0), nullptr);
    EXPECT_EQ(d.Letters(0), 2);
}

TEST(DropCaps, BadRequestsAreRefusedBeforeAnyChange) {
    // Just outside the accepted values: kinds 0 and 3 around the valid 1 and 2, line counts of 0
    // and 11, and a negative distance.
    for (const TDropCapRequest& bad :
         {Request(0, 3, 0), Request(3, 3, 0), Request(1, 0, 0), Request(1, 11, 0), Request(1, 3, -1)}) {
        TRtfDoc d(kText);
        const std::string before = d.Dump();
        EXPECT_THROW(d.Make(0, bad), EEditRefused);
        EXPECT_EQ(d.Dump(), before);
    }
}

TEST(DropCaps, TypingInsideTheLettersTakesTheDropCapOutAndPutsItBack) {
    TRtfDoc d(kText);
    d.Make(0, Request(1, 3, 50));
    // The height is copied out now, because the field that carries it is taken out of the document
    // next.
    const int32_t height = d.Data(0)->Height;
    // Position 0 lies inside the letters, so the drop cap is taken out and remembered in the
    // editing state until RestoreDropCap puts it back.
    InOperation(d.Doc, [&] { SuspendDropCap(d.Doc, TDocPos{0, 0, 0, 0}); });
    EXPECT_EQ(d.Cap(0), nullptr);
    InOperation(d.Doc, [&] { RestoreDropCap(d.Doc); });
    const TDropCapData* data = d.Data(0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Lines, 3);
    EXPECT_EQ(data->Distance, 50);
    EXPECT_EQ(data->Height, height);
    EXPECT_EQ(d.Letters(0), 1);
    // A position after the letters leaves the drop cap alone.
    InOperation(d.Doc, [&] { SuspendDropCap(d.Doc, TDocPos{0, 3, 0, 0}); });
    EXPECT_NE(d.Cap(0), nullptr);
    // The skipped call must not mark anything as suspended either, or a later restore would act on
    // a drop cap that is still in place.
    EXPECT_FALSE(EditingState(d.Doc).SuspendedDropCap.Active);
}

TEST(DropCaps, TypedTextKeepsTheNumberOfLettersAndUndoesWhole) {
    for (const bool replacing : {false, true}) {
        TRtfDoc d(kText);
        d.Make(0, Request(1, 3, 0));
        const std::string before = d.Dump();
        d.Doc.Selection->Clear();
        // With the letter selected, the typed text takes its place; without a selection it goes in
        // front. Either way the drop cap must still cover one letter afterwards, not the two that
        // were typed.
        if (replacing) d.Doc.Selection->Add(TDocRange{TDocPos{0, 0, 0, 0}, TDocPos{0, 1, 0, 0}});
        d.Doc.Caret = TDocPos{0, 0, 0, 0};
        TMemory typed;
        typed.AppendWideString(u"XY");
        d.Doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&typed), 0);
        ASSERT_NE(d.Cap(0), nullptr) << replacing;
        EXPECT_EQ(d.Letters(0), 1) << replacing;
        EXPECT_EQ(d.Data(0)->Lines, 3);
        // A single undo must take back the typing together with whatever happened to the drop cap
        // meanwhile.
        d.Doc.Undo();
        EXPECT_EQ(d.Dump(), before) << replacing;
    }
}

// Edits that leave a drop cap where it cannot stand remove it in the same
// step; those that keep it standing keep it. Undo brings back the drop cap.
TEST(DropCaps, EditsRemoveADropCapThatNoLongerStands) {
    enum TEdit { kInsert, kDelete, kPaste };
    // Offsets refer to "Dropped caps run on" in paragraph 1, which is 19 characters long: deleting
    // 1 to 19 leaves only the letter. Deleting from offset 5 of "first" to the start of paragraph
    // 1 removes the mark between them, so the letter no longer begins a paragraph.
    const struct {
        const char* Name;
        TEdit Edit;
        TDocPos Start, End;
        std::u16string Text;  // inserted or pasted; "\r" a paragraph break
        bool Stays;
    } cases[] = {
            {"a paragraph break after the letter", kInsert, {1, 1, 0, 0}, {1, 1, 0, 0}, u"\r", false},
            {"text after the letter", kInsert, {1, 4, 0, 0}, {1, 4, 0, 0}, u"more", true},
            {"everything after the letter", kDelete, {1, 1, 0, 0}, {1, 19, 0, 0}, u"", false},
            {"joined to the paragraph before", kDelete, {0, 5, 0, 0}, {1, 0, 0, 0}, u"", false},
            {"a word after the letter", kDelete, {1, 1, 0, 0}, {1, 4, 0, 0}, u"", true},
            {"a letter pasted over the letter", kPaste, {1, 0, 0, 0}, {1, 1, 0, 0}, u"Q", true},
            {"a tab pasted over the letter", kPaste, {1, 0, 0, 0}, {1, 1, 0, 0}, u"\tQ", false},
            {"a paragraph pasted over the letter", kPaste, {1, 0, 0, 0}, {1, 1, 0, 0}, u"Q\rR", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRtfDoc d("{\\rtf1 first\\par Dropped caps run on\\par last\\par}");
        d.Make(1, Request(1, 3, 0));
        ASSERT_NE(d.Cap(1), nullptr);
        const std::string before = d.Dump();
        test::TStream stream;
        // A paragraph break takes two items in a stream, the paragraph-end mark and then the
        // break; without the mark the content is refused as damaged.
        for (const char16_t u : c.Text) {
            if (u == u'\r')
                stream.Code(kEscSpecialChar, kCharParEnd).Break();
            else if (u == u'\t')
                stream.Code(kEscSpecialChar, kCharTab);
            else
                stream.Text(std::u16string(1, u));
        }
        TDocPos start = c.Start;
        TDocPos end = c.End;
        d.Doc.Selection->Clear();
        if (c.Edit == kDelete) {
            d.Doc.PerformCmdFlags(kCmdDeleteText, 0, 0, reinterpret_cast<intptr_t>(&end),
                                  reinterpret_cast<intptr_t>(&start));
        } else {
            // A paste is the insert command run over a selection. The delete command above gets
            // its range through pointers and needs none.
            if (c.Edit == kPaste) d.Doc.Selection->SetRange(start.Par, start.Offset, end.Par, end.Offset);
            d.Doc.Caret = start;
            d.Doc.PerformCmdArgs(kCmdInsertTextAtCaret, reinterpret_cast<intptr_t>(&stream.Bytes), 0, stream.Breaks);
        }
        d.Doc.RebuildFieldIndex();
        int32_t caps = 0;
        // Fields of the whole document are counted instead of asking for paragraph 1, because some
        // edits split or join paragraphs and a leftover drop cap could sit elsewhere.
        for (int32_t k = 0; k < d.Doc.Fields.Count; ++k) caps += d.Doc.Fields.Item(k)->Class == kFieldDropCap;
        EXPECT_EQ(caps, c.Stays ? 1 : 0);
        if (c.Stays) {
            EXPECT_EQ(d.Letters(1), 1);
        }
        d.Doc.Undo();
        EXPECT_EQ(d.Dump(), before);
    }
}

// The caret at the end of the letters stands on the line beside them.
TEST(DropCaps, TheCaretAtTheLettersEndGoesOnTheSecondLine) {
    TRtfDoc d(kText);
    d.Make(0, Request(1, 3, 0));
    d.Doc.PaginateToEnd();
    d.Doc.PlaceCaretAt(0, 1, 0, 0);
    // Lines count from 0. Offset 1 is both the end of the letters and the start of the text beside
    // them, and the expected place is the second line.
    EXPECT_EQ(d.Doc.Caret.Line, 1);
}

TEST(DropCapsRtf, ADropCapParagraphJoinsTheNextAndComesBackAfterASave) {
    const std::string rtf =
            "{\\rtf1 \\pard\\sl-960\\slmult0\\keepn\\dropcapli3\\dropcapt1\\dxfrtext60{\\fs96 D}\\par"
            "\\pard rop caps run on\\par second\\par}";
    TRtfDoc d(rtf);
    // The file has three paragraphs, but the one holding "D" is merged with "rop caps run on",
    // which leaves indexes 0 and 1.
    ASSERT_EQ(d.Doc.StoryLastPar(kStoryMain), 1);
    const TDropCapData* data = d.Data(0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Kind, 1);
    EXPECT_EQ(data->Lines, 3);
    EXPECT_EQ(data->Distance, 60);
    // The values come from the first paragraph's control words: kind from \dropcapt1, lines from
    // \dropcapli3, distance from \dxfrtext60 and height from \sl-960.
    EXPECT_EQ(data->Height, -960);
    EXPECT_EQ(d.Letters(0), 1);
    const std::string read = d.Dump();
    TRtfDoc reopened(SavedRtf(d.Doc));
    EXPECT_EQ(reopened.Dump(), read);
}

TEST(DropCapsRtf, DropCapWordsInAHeaderOrOnAnEmptyParagraphMakeNoDropCap) {
    for (const char* rtf :
         {"{\\rtf1 {\\header \\dropcapt1\\dropcapli2 H\\par}\\pard body\\par}",
          "{\\rtf1 \\dropcapt1\\dropcapli2\\par\\pard next\\par}", "{\\rtf1 \\dropcapt0 X\\par next\\par}"}) {
        TRtfDoc d(rtf);
        d.Doc.RebuildFieldIndex();
        bool any = false;
        // The search covers the fields of every story, so a drop cap made in the header would be
        // found too.
        for (int32_t k = 0; k < d.Doc.Fields.Count; ++k) any |= d.Doc.Fields.ItemAs<TField>(k)->Class == kFieldDropCap;
        EXPECT_FALSE(any) << rtf;
    }
}

}  // namespace
}  // namespace vlx
