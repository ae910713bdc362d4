/*
 * Exercises the commands that set, step, reset and copy character and paragraph formats, change
 * tab stops, and shrink a document by a page. TFmtDoc reads a small RTF body and attaches a window
 * so that commands are recorded; a test then selects text, runs a command and reads the attributes
 * back from the paragraphs. UndoesAndRedoes wraps an edit to check that it is one operation and
 * that undo and redo reproduce the document's dump. The edit options, the format brush and the
 * message hook live outside the document, so tests that change them restore or empty them.
 */
#include "document/formatting.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/undo_steps.h"
#include "editing/formatting_steps.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/tab_tables.h"
#include "graphics/format_attributes.h"
#include "tests/document/undo_test_util.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// A document read from RTF, with a window so that its commands are
// recorded.
struct TFmtDoc {
    TDoc Doc;
    // Declared after Doc because it is built from it; it is therefore also destroyed first.
    TDocFormBase Window{Doc};
    explicit TFmtDoc(const std::string& body) {
        // An EXPECT, since fatal assertions cannot be used in a constructor. A return of 0 means
        // the text was not read.
        EXPECT_NE(ReadRtfText(Doc, "{\\rtf1 " + body + "}"), 0);
        // Attached only after reading. Tests count operations from the state this leaves, some of
        // them from zero.
        Doc.Form = &Window;
    }
    // Window is destroyed before Doc, so the pointer is cleared while both still exist and Doc
    // never holds the address of a dead window.
    ~TFmtDoc() { Doc.Form = nullptr; }

    // Laid out first: layout resolves the runs that edits leave.
    std::string Dump() {
        Doc.PaginateToEnd();
        return DumpDocument(Doc, kDumpNoTimes);
    }
    void Select(int32_t p0, int32_t o0, int32_t p1, int32_t o1) { Doc.SelectRange(p0, o0, 0, o1, p1); }
    void Caret(int32_t par, int32_t offset) {
        // A selection left over would take the command in place of the caret, so it is dropped
        // first, and the checks below confirm that the caret really landed where it was asked to.
        Doc.ClearSelection(0);
        Doc.PlaceCaretAt(par, offset, 0, kLineEarlier);
        EXPECT_FALSE(Doc.HasSelection());
        EXPECT_TRUE(SameDocPos(Doc.Caret, TDocPos{par, offset, 0, 0}));
    }
    // Character attribute of the character at (par, offset).
    int32_t Char(int32_t par, int32_t offset, int32_t attr) {
        TCharFormat f;
        // The raw format is asked for one offset past the character, so offset 0 is read with 1.
        Doc.Par(par)->RawCharFormatAt(offset + 1, f);
        return f[attr];
    }
    const TParFormat& ParFmt(int32_t par) { return Doc.Par(par)->Format; }
    void Font(const TCharFormat& f, int32_t flags = 0) {
        // The format travels as an address inside an integer argument, so it must stay alive for
        // the call. The final 0 gives no range, which leaves the choice of text to the selection
        // or caret.
        Doc.PerformCmdFlags(kCmdFormatFont, 0, flags, reinterpret_cast<intptr_t>(&f), 0);
    }
    void Pars(const TParFormat& f) { Doc.PerformCmdArgs(kCmdFormatParagraph, 0, reinterpret_cast<intptr_t>(&f), 0); }
    void Step(int32_t step, int32_t mode) { Doc.PerformCmdArgs(kCmdStepParagraphAttr, step, mode, 0); }
    // Runs the command as recorded; undo gives back the dump from before
    // and redo the one from after, twice over.
    void UndoesAndRedoes(const std::function<void()>& edit) {
        const std::string before = Dump();
        // Counted after the first dump, so only what the edit itself records can raise it.
        const int32_t operations = Doc.Operations.Count;
        edit();
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_EQ(Doc.Operations.Count, operations + 1) << "the command is one operation";
        const std::string after = Dump();
        // Without a visible change the undo checks below would pass for a command that did
        // nothing.
        EXPECT_NE(after, before);
        // The second round shows that an operation that was undone and redone can be undone again.
        for (int32_t round = 0; round < 2; ++round) {
            Doc.Undo();
            EXPECT_EQ(Dump(), before);
            Doc.Redo();
            EXPECT_EQ(Dump(), after);
        }
    }
};

// Sets the edit option "Format without selection" for the life of the
// object.
class TFormatWithoutSelection {
public:
    // Keeps the whole flag word, so the destructor puts back the exact former state whether the
    // option was on or off before.
    explicit TFormatWithoutSelection(bool on) : Saved(EditOptions.Flags) {
        EditOptions.Flags = on ? Saved | kEditFormatWithoutSelection : Saved & ~kEditFormatWithoutSelection;
    }
    ~TFormatWithoutSelection() { EditOptions.Flags = Saved; }

private:
    int32_t Saved;
};

TCharFormat CharWith(std::initializer_list<std::pair<int32_t, int32_t>> values) {
    // Starts with each attribute undefined, which means "leave as it is"; only the listed ones are
    // asked for.
    TCharFormat f = UndefinedCharFormat();
    for (const auto& [attr, value] : values) f[attr] = value;
    return f;
}

TParFormat ParWith(std::initializer_list<std::pair<int32_t, int32_t>> values) {
    TParFormat f = UndefinedParFormat();
    // Paragraph attributes are members of different integer types, so they are set by number
    // through SetParAttr and not by indexing.
    for (const auto& [attr, value] : values) SetParAttr(f, attr, value);
    return f;
}

// ---- character formats ----

TEST(Formatting, ConflictingAttributesKeepTheHighestNumbered) {
    struct TCase {
        std::vector<std::pair<int32_t, int32_t>> On;
        std::vector<std::pair<int32_t, int32_t>> Expected;
    };
    // The text already has shadow, outline, strike and small capitals. Where a request turns on
    // two rivals, the later one wins: shadow with engrave leaves only engrave. Emboss alone still
    // switches off the shadow and outline that were there.
    const TCase cases[] = {
            {{{kCharShadow, 1}, {kCharEngrave, 1}}, {{kCharShadow, 0}, {kCharEngrave, 1}}},
            {{{kCharStrike, 1}, {kCharDoubleStrike, 1}}, {{kCharStrike, 0}, {kCharDoubleStrike, 1}}},
            {{{kCharSmallCaps, 1}, {kCharAllCaps, 1}}, {{kCharSmallCaps, 0}, {kCharAllCaps, 1}}},
            {{{kCharOutline, 1}, {kCharEmboss, 1}}, {{kCharOutline, 0}, {kCharEmboss, 1}, {kCharEngrave, 0}}},
            {{{kCharEmboss, 1}}, {{kCharShadow, 0}, {kCharOutline, 0}, {kCharEmboss, 1}, {kCharEngrave, 0}}},
    };
    for (const TCase& c : cases) {
        // A new document for each case, because the one before has already lost some of the four
        // attributes.
        TFmtDoc d("{\\shad\\outl\\strike\\scaps one} two\\par");
        d.Select(0, 0, 0, 3);
        TCharFormat f = UndefinedCharFormat();
        for (const auto& [attr, value] : c.On) f[attr] = value;
        d.Font(f);
        for (const auto& [attr, value] : c.Expected) EXPECT_EQ(d.Char(0, 1, attr), value) << "attribute " << attr;
    }
}

TEST(Formatting, ValuesAlreadyInForceGetNoEscape) {
    // Small capitals switch capitals off; the text has them off already,
    // so only the small capitals are written, whether or not the paragraph
    // has been laid out since: undo and redo give the same text.
    TFmtDoc d("one two three\\par");
    // Called for its layout; the text it returns is not needed.
    d.Dump();
    d.Select(0, 4, 0, 7);
    TCharFormat f = UndefinedCharFormat();
    f[kCharSmallCaps] = 1;
    d.Font(f);
    // DumpDocument is called directly, since Dump would lay the paragraph out first and the
    // escapes are wanted just as the edit left them.
    const std::string text = DumpDocument(d.Doc, kDumpNoTimes);
    EXPECT_EQ(text.find("{caps 0}"), std::string::npos) << text;
    EXPECT_NE(text.find("{small-caps 1}"), std::string::npos) << text;
    d.Doc.Undo();
    d.Doc.Redo();
    EXPECT_EQ(DumpDocument(d.Doc, kDumpNoTimes), text);
}

TEST(Formatting, FontOnRangesUndoesAndAnyHighlightIsLeftAlone) {
    TFmtDoc d("one two three\\par {\\highlight0 four} five\\par");
    // The selection is put together from two separate ranges, "two" in the first paragraph and
    // "four" in the second, and the command must format both in one operation.
    d.Doc.Selection->Clear();
    TDocRange a;
    TDocRange b;
    MakeDocRange(0, 4, 0, 7, a);
    MakeDocRange(1, 0, 1, 4, b);
    d.Doc.Selection->Add(a);
    d.Doc.Selection->Add(b);
    // Read before the edit, because the request's kNoHighlight means "no change" and the old value
    // must survive it.
    const int32_t highlight = d.Char(1, 0, kCharHighlight);
    d.UndoesAndRedoes([&] { d.Font(CharWith({{kCharBold, 1}, {kCharHighlight, kNoHighlight}})); });
    EXPECT_EQ(d.Char(0, 3, kCharBold), 0);
    EXPECT_EQ(d.Char(0, 4, kCharBold), 1);
    EXPECT_EQ(d.Char(1, 3, kCharBold), 1);
    EXPECT_EQ(d.Char(1, 3, kCharHighlight), highlight);
    // A format that defines nothing records nothing.
    const int32_t operations = d.Doc.Operations.Count;
    d.Font(CharWith({{kCharHighlight, kNoHighlight}}));
    EXPECT_EQ(d.Doc.Operations.Count, operations);
}

TEST(Formatting, FontWithoutSelectionFormatsTheWordOrTheTypingFormat) {
    struct TCase {
        bool Option;
        int32_t Offset;  // caret in "alpha beta"
        bool WordBold;   // "beta" (offsets 6..9) became bold
    };
    const TCase cases[] = {
            {false, 8, false},  // option off: typing format only
            {true, 6, false},   // at the word's start
            {true, 10, false},  // at its end
            {true, 8, true},    // inside
    };
    for (const TCase& c : cases) {
        TFormatWithoutSelection option(c.Option);
        TFmtDoc d("alpha beta\\par");
        d.Caret(0, c.Offset);
        const int32_t operations = d.Doc.Operations.Count;
        d.Font(CharWith({{kCharBold, 1}}));
        // Offset 7 lies inside "beta", so it turns bold only where the command took the whole
        // word.
        EXPECT_EQ(d.Char(0, 7, kCharBold), c.WordBold ? 1 : 0) << c.Offset;
        EXPECT_EQ(d.Doc.Operations.Count, operations + (c.WordBold ? 1 : 0));
        if (c.WordBold) continue;
        // The next typed text takes the format.
        EXPECT_TRUE(d.Doc.PendingTypingFormat);
        TMemory typed;
        typed.AppendWideString(u"x");
        d.Doc.PerformCmdData(kCmdTypeText, reinterpret_cast<intptr_t>(&typed));
        // The "x" lands at the caret offset and must be bold. The next check reads a different
        // letter, offset 0, or 1 if the "x" itself had gone to 0.
        EXPECT_EQ(d.Char(0, c.Offset, kCharBold), 1) << c.Offset;
        EXPECT_EQ(d.Char(0, c.Offset == 0 ? 1 : 0, kCharBold), 0);
    }
}

TEST(Formatting, LanguageFromTheSpellingMenuTakesTheWordFromItsEdges) {
    // With the option off, the flag passed below is what brings in the word, and unlike the option
    // it also does so with the caret at either edge, 6 or 10.
    TFormatWithoutSelection option(false);
    for (const int32_t offset : {6, 10}) {
        TFmtDoc d("alpha beta\\par");
        d.Caret(0, offset);
        d.Font(CharWith({{kCharLanguage, 1031}}), kFormatFontLanguageMenu);
        EXPECT_EQ(d.Char(0, 6, kCharLanguage), 1031) << offset;
        EXPECT_EQ(d.Char(0, 9, kCharLanguage), 1031) << offset;
        // The last letter of "alpha" shows that the change stopped at the word's start.
        EXPECT_NE(d.Char(0, 4, kCharLanguage), 1031) << offset;
    }
}

TEST(Formatting, EmptyParagraphTakesTheFormatOnItsEndMark) {
    TFormatWithoutSelection option(true);
    // The second \par closes a paragraph without text, so paragraph 1 holds nothing but its end
    // mark.
    TFmtDoc d("one\\par\\par three\\par");
    d.Caret(1, 0);
    d.UndoesAndRedoes([&] { d.Font(CharWith({{kCharItalic, 1}})); });
    EXPECT_EQ(d.Char(1, 0, kCharItalic), 1);
}

TEST(Formatting, WholeDocumentAcrossTablesNotesAndHeadersUndoes) {
    test::TUndoDoc u;
    TDoc& doc = *u.Doc;
    const std::string before = test::Fingerprint(doc, u.List.get());
    const TDocRange all = WholeDocRange(doc);
    // The character step takes a fragment while the other three calls take a range, so both ways
    // of naming the text are covered.
    TPooledFragment fragment(FragmentFromRange(all));
    // Grouping the four changes makes a single Undo take back all of them, in the main text as
    // well as in tables, notes and headers.
    test::InOperation(doc, [&] {
        doc.FormatFont(nullptr, &all, CharWith({{kCharBold, 1}, {kCharSize, 30}}));
        doc.FormatParagraphs(nullptr, &all, ParWith({{kParAlignment, 1}, {kParLeftIndent, 360}}));
        StepCharAttribute(doc, fragment.get(), 2, kCharSize);
        StepParagraphProperty(doc, nullptr, &all, kIndentStep, kStepLeftIndent);
    });
    const std::string after = test::Fingerprint(doc, u.List.get());
    EXPECT_NE(after, before);
    for (int32_t round = 0; round < 2; ++round) {
        doc.Undo();
        EXPECT_EQ(test::Fingerprint(doc, u.List.get()), before);
        doc.Redo();
        EXPECT_EQ(test::Fingerprint(doc, u.List.get()), after);
    }
}

TEST(Formatting, ValuesOutOfRangeAreClamped) {
    struct TCase {
        int32_t Attr, Given, Stored;
    };
    // Sizes are in half points: 0 is raised to 2, which is 1 point, and 4000 is cut to 2000.
    // Spacing stops at 20000, and the vertical offset goes no lower than -1000.
    const TCase cases[] = {
            {kCharSize, 0, 2},
            {kCharSize, 4000, 2000},
            {kCharSpacing, 99999, 20000},
            {kCharVerticalOffset, -5000, -1000},
    };
    for (const TCase& c : cases) {
        TFmtDoc d("text\\par");
        d.Select(0, 0, 0, 4);
        d.Font(CharWith({{c.Attr, c.Given}}));
        EXPECT_EQ(d.Char(0, 2, c.Attr), c.Stored) << c.Attr << " " << c.Given;
    }
}

// ---- stepping sizes, spacing and offsets ----

TEST(Formatting, StepCharValueFollowsTheSizeListAndClamps) {
    struct TCase {
        int32_t Attr, Value, Step, Expected;
    };
    // A size step is read in three ways. Two special values move to the next entry of the size
    // list, so 21 goes up to 22 or down to 20; values around kSizeScaleBase scale by percent, so
    // 25 at 50 % is 12.5 and becomes 13; other values are added. Spacing first rounds the old
    // value, so 3 becomes 4 and then 6. Bold has no steps and comes back unchanged.
    const TCase cases[] = {
            {kCharSize, 144, kStepToLargerSize, 144},  // 72 points: no larger entry
            {kCharSize, 20, kStepToLargerSize, 22},
            {kCharSize, 21, kStepToLargerSize, 22},
            {kCharSize, 21, kStepToSmallerSize, 20},
            {kCharSize, 16, kStepToSmallerSize, 16},
            {kCharSize, 2, -2, 2},                      // 1 point stays 1 point
            {kCharSize, 20, 1999, 2000},                // plain steps up to the limit
            {kCharSize, 20, kSizeScaleBase + 150, 30},  // 150 %
            {kCharSize, 25, kSizeScaleBase + 50, 13},   // 12.5 rounds away from zero
            {kCharSize, 2000, INT32_MAX, 2000},         // the product needs 64 bits
            {kCharSize, 2000, INT32_MIN, 2},            // a negative scale
            {kCharSpacing, 3, 2, 6},                    // 3 rounds to 4 first
            {kCharSpacing, -3, -2, -6},
            {kCharSpacing, 19999, 2, 20000},
            {kCharVerticalOffset, 999, 1, 1000},
            {kCharVerticalOffset, -1000, -1, -1000},
            {kCharBold, 1, 5, 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(StepCharValue(c.Attr, c.Value, c.Step), c.Expected) << c.Attr << " " << c.Value << " " << c.Step;
    const std::span<const int32_t> sizes = FontSizeList();
    // Half points again: the list runs from 8 to 72 points, and stepping down from its first entry
    // or up from its last changes nothing.
    EXPECT_EQ(std::vector<int32_t>(sizes.begin(), sizes.end()),
              (std::vector<int32_t>{16, 18, 20, 22, 24, 28, 32, 36, 40, 44, 48, 52, 56, 72, 96, 144}));
}

TEST(Formatting, MixedSizesGrowRunByRun) {
    TFmtDoc d("{\\fs20 ten }{\\fs24 twelve}\\par{\\fs20 more}\\par");
    d.Select(0, 0, 1, 4);
    // A plain step of 2 is added to each run by itself, so 20 and 24 become 22 and 26 and the
    // difference between the runs stays.
    d.UndoesAndRedoes([&] { d.Doc.PerformCmdValue(kCmdStepFontSize, kCharSize, 2); });
    EXPECT_EQ(d.Char(0, 0, kCharSize), 22);
    EXPECT_EQ(d.Char(0, 4, kCharSize), 26);
    EXPECT_EQ(d.Char(1, 3, kCharSize), 22);
    // A single value steps once over the range.
    d.Select(1, 0, 1, 4);
    d.Doc.PerformCmdValue(kCmdStepFontSize, kCharSize, kStepToLargerSize);
    EXPECT_EQ(d.Char(1, 0, kCharSize), 24);
    // The same command steps spacing when given that attribute. From 0 a step of 3 gives exactly
    // 3: the old value is rounded, not the sum.
    d.Doc.PerformCmdValue(kCmdStepFontSize, kCharSpacing, 3);
    EXPECT_EQ(d.Char(1, 0, kCharSpacing), 3);
    // The command refuses attributes that cannot be stepped, whereas StepCharValue just returns
    // their value.
    EXPECT_THROW(d.Doc.PerformCmdValue(kCmdStepFontSize, kCharBold, 1), EEditRefused);
}

// ---- paragraph formats ----

TEST(Formatting, IndentsAreSetAsTheLeftmostLine) {
    struct TCase {
        int32_t First, Left;        // the paragraph's
        TParFormat Given;           // what is asked
        int32_t NewFirst, NewLeft;  // what it gets
    };
    // The left indent asked for is where the leftmost line goes, so the stored one is that place
    // less any negative first indent. With -360 and 720, asking for 0 stores 0 + 360 = 360.
    // Changing only the first indent keeps the leftmost line at 360, so -500 stores 860. In the
    // last case 30000 + 30000 is held at 30000.
    const TCase cases[] = {
            {-360, 720, ParWith({{kParLeftIndent, 0}}), -360, 360},
            {200, 720, ParWith({{kParLeftIndent, 100}}), 200, 100},
            {-360, 720, ParWith({{kParFirstIndent, 200}}), 200, 360},
            {-360, 720, ParWith({{kParFirstIndent, -500}}), -500, 860},
            {100, 720, ParWith({{kParFirstIndent, 0}, {kParLeftIndent, 50}}), 0, 50},
            {0, 0, ParWith({{kParLeftIndent, 30000}, {kParFirstIndent, -30000}}), -30000, 30000},
    };
    for (const TCase& c : cases) {
        TFmtDoc d("\\fi" + std::to_string(c.First) + "\\li" + std::to_string(c.Left) + " text\\par");
        // Part of the paragraph is enough; its format changes as a whole.
        d.Select(0, 0, 0, 2);
        d.Pars(c.Given);
        EXPECT_EQ(d.ParFmt(0).FirstIndent, c.NewFirst);
        EXPECT_EQ(d.ParFmt(0).LeftIndent, c.NewLeft);
    }
}

TEST(Formatting, ParagraphFormatSkipsUnchangedAndKeepsRowsInTheirTable) {
    TFmtDoc d("\\trowd\\cellx2000\\intbl a\\cell\\row\\pard after\\par");
    // The offsets below rely on this layout: paragraph 0 is the cell, 1 the row's end mark, 2 the
    // text after the table.
    ASSERT_TRUE(IsRowEndPar(d.Doc, 1));
    d.Select(0, 0, 2, 2);
    d.UndoesAndRedoes([&] { d.Pars(ParWith({{kParAlignment, 1}, {kParInTable, 0}})); });
    EXPECT_EQ(d.ParFmt(2).Alignment, 1);
    EXPECT_EQ(d.ParFmt(1).InTable, 1);  // the row's end mark stays in the table
    const int32_t operations = d.Doc.Operations.Count;
    d.Select(2, 0, 2, 2);
    // The alignment is already 1, so nothing changes and no operation is recorded.
    d.Pars(ParWith({{kParAlignment, 1}}));
    EXPECT_EQ(d.Doc.Operations.Count, operations);
}

TEST(Formatting, ParagraphStepsClampAndGroup) {
    struct TCase {
        std::string Pars;  // RTF of one paragraph
        int32_t Step, Mode;
        int32_t First, Left, Before, After;
    };
    // The space modes ignore the step and move by 60: 100 becomes 40, 30 stops at 0, and 6300
    // stops at 6336, which is 4/10 of 15840. The outdent moves first and left indents in opposite
    // directions, from 0 and 720 to -360 and 1080, so the leftmost line stays at 720.
    const TCase cases[] = {
            {"\\li0", kIndentStep, kStepLeftIndent, 0, 360, 0, 0},
            {"\\li200", -kIndentStep, kStepLeftIndent, 0, 0, 0, 0},
            {"\\fi-720\\li720", -kIndentStep, kStepLeftIndent, -720, 720, 0, 0},  // hanging line stays visible
            {"\\li9200", kIndentStep, kStepLeftIndent, 0, 9360, 0, 0},            // the text width
            {"\\fi0\\li720", kIndentStep, kStepFirstLineOutdent, -360, 1080, 0, 0},
            {"\\sb30", 0, kStepLessSpaceBefore, 0, 0, 0, 0},
            {"\\sbauto1", 0, kStepMoreSpaceBefore, 0, 0, 340, 0},
            {"\\sa100", 0, kStepLessSpaceAfter, 0, 0, 0, 40},
            {"\\sa6300", 0, kStepMoreSpaceAfter, 0, 0, 0, 6336},  // at most 4/10 of the page
    };
    for (const TCase& c : cases) {
        // Paragraph properties carry on past \par until the next \pard, so both paragraphs start
        // with the case's format.
        TFmtDoc d("\\pard" + c.Pars + " one\\par two\\par");
        d.Select(0, 0, 1, 2);
        d.Step(c.Step, c.Mode);
        for (int32_t p = 0; p < 2; ++p) {
            const TParFormat& f = d.ParFmt(p);
            EXPECT_EQ(f.FirstIndent, c.First) << c.Pars << " mode " << c.Mode;
            EXPECT_EQ(f.LeftIndent, c.Left) << c.Pars << " mode " << c.Mode;
            EXPECT_EQ(f.SpaceBefore, c.Before) << c.Pars << " mode " << c.Mode;
            EXPECT_EQ(f.SpaceAfter, c.After) << c.Pars << " mode " << c.Mode;
        }
    }
}

TEST(Formatting, DemotingASingleLevelListMakesItMultiLevel) {
    TFmtDoc d("one\\par");
    auto list = CreateAutoList();
    list->SingleLevel = 1;
    list->Levels[0].NumberStyle = kNumberBullet;
    list->Levels[0].NumberText = u"\u2022";
    // The document takes over the list; the plain pointer stays usable for the checks below
    // because the list remains in its table.
    TAutoList* bullets = d.Doc.AutoLists.Add(std::move(list));
    d.Doc.Par(0)->Format.List = int32_t(bullets->Handle);
    d.Doc.Par(0)->Format.ListLevel = 0;
    d.Doc.Par(0)->Format.LeftIndent = 720;
    d.Doc.Par(0)->Format.FirstIndent = -360;
    d.Caret(0, 1);
    // Nothing can change at the top level, so no operation may appear either.
    d.Step(0, kStepPromoteListItem);  // level 0 goes no higher
    EXPECT_EQ(d.Doc.Operations.Count, 0);
    d.Step(0, kStepDemoteListItem);
    ASSERT_EQ(d.Doc.Operations.Count, 1);
    EXPECT_EQ(d.Doc.Operations.Item(0)->Kind, 57);
    EXPECT_EQ(d.ParFmt(0).ListLevel, 1);
    EXPECT_EQ(bullets->SingleLevel, 0);
    EXPECT_TRUE(bullets->IsAllBullets());
    // Each level is indented one step more than the one above: with a step of 360, level 2 stands
    // at 1440 and the paragraph, now at level 1, at 1080.
    EXPECT_EQ(bullets->Levels[2].LabelParFormat.LeftIndent, 720 + 2 * kIndentStep);
    EXPECT_EQ(d.ParFmt(0).LeftIndent, 720 + kIndentStep);
    // One undo must restore the list as well as the paragraph, because the demotion changed both.
    d.Doc.Undo();
    EXPECT_EQ(bullets->SingleLevel, 1);
    EXPECT_EQ(d.ParFmt(0).ListLevel, 0);
}

TEST(Formatting, ResetToStyleDropsDirectFormatting) {
    TFmtDoc d(
            "{\\stylesheet{\\s0 Normal;}{\\s1\\qc\\b Title;}}\\pard\\s1\\qr\\li500 {\\i styled}\\par\\pard next\\par");
    d.Select(0, 0, 0, 6);
    // The argument 1 resets characters: the direct italic goes, while the bold stays because it
    // comes from the style.
    d.UndoesAndRedoes([&] { d.Doc.PerformCmdArgs(kCmdResetFormat, 0, 1, 0); });
    EXPECT_EQ(d.Char(0, 1, kCharItalic), 0);
    EXPECT_EQ(d.Char(0, 1, kCharBold), 1);
    EXPECT_EQ(d.Doc.Operations.Last()->Kind, 9);
    // The argument 0 resets the paragraph: the direct right alignment and the indent of 500 give
    // way to the style's centring and an indent of 0.
    d.UndoesAndRedoes([&] { d.Doc.PerformCmdArgs(kCmdResetFormat, 0, 0, 0); });
    EXPECT_EQ(d.ParFmt(0).Alignment, 1);
    EXPECT_EQ(d.ParFmt(0).LeftIndent, 0);
    EXPECT_EQ(d.Doc.Operations.Last()->Kind, 5);
}

TEST(Formatting, TabsChangeTheDefaultStopAndTheParagraphs) {
    TFmtDoc d("one\\par two\\par");
    d.Caret(1, 1);
    // The first value is the document's default stop, the second the number of a tab table for the
    // paragraphs.
    d.UndoesAndRedoes([&] { d.Doc.PerformCmdValue(kCmdFormatTabs, 360, 0); });
    EXPECT_EQ(d.Doc.DefaultTabStop, 360);
    // A default stop of 0 is refused, and so is a table number that was never handed out here.
    EXPECT_THROW(d.Doc.PerformCmdValue(kCmdFormatTabs, 0, 0), EEditRefused);
    EXPECT_THROW(d.Doc.PerformCmdValue(kCmdFormatTabs, 720, 30000), EEditRefused);
}

TEST(Formatting, TabStopsReachTheParagraphsButNotARowsEndMark) {
    TFmtDoc d("\\trowd\\cellx2000\\intbl a\\cell\\row\\pard after\\par");
    ASSERT_TRUE(IsRowEndPar(d.Doc, 1));
    TTabTable stops;
    AddTabStop(stops, 1440, kTabLeft, 0);
    // Tab tables are held by a shared manager, and paragraphs store only the number it returns.
    const int32_t set = TabManager().FindOrAddTable(stops);
    d.Select(0, 0, 2, 2);
    // The default stop is passed unchanged, so the recorded difference comes from the paragraphs'
    // tables alone.
    d.UndoesAndRedoes([&] { d.Doc.PerformCmdValue(kCmdFormatTabs, d.Doc.DefaultTabStop, set); });
    EXPECT_EQ(d.ParFmt(0).TabTable, set);
    EXPECT_EQ(d.ParFmt(2).TabTable, set);
    EXPECT_EQ(d.ParFmt(1).TabTable, DefaultParFormat().TabTable);
}

// ---- the Format Brush ----

TEST(Formatting, BrushAppliesFormatsOrTheNamedStyle) {
    TFmtDoc d("{\\stylesheet{\\s0 Normal;}{\\s1\\qc Centered;}}one\\par two\\par three\\par");
    SetBrushCharFormat(CharWith({{kCharItalic, 1}}));
    // An empty style name makes the brush apply the paragraph format itself.
    SetBrushParFormat(ParWith({{kParAlignment, 2}}), u"");
    // Characters change only within the selection, so offset 0 stays upright, but both touched
    // paragraphs take the alignment in full.
    d.Select(0, 1, 1, 2);
    d.UndoesAndRedoes([&] { d.Doc.PerformCmd(kCmdFormatBrush); });
    EXPECT_EQ(d.Char(0, 1, kCharItalic), 1);
    EXPECT_EQ(d.Char(0, 0, kCharItalic), 0);
    EXPECT_EQ(d.ParFmt(0).Alignment, 2);
    EXPECT_EQ(d.ParFmt(1).Alignment, 2);
    EXPECT_EQ(d.ParFmt(2).Alignment, 0);
    // Without a selection the caret paragraph; a style of the document wins.
    SetBrushParFormat(ParWith({{kParAlignment, 2}}), u"Centered");
    d.Caret(2, 1);
    d.Doc.PerformCmd(kCmdFormatBrush);
    // The paragraph gets style 1 by its name; the alignment of 2 stored beside it gives way.
    EXPECT_EQ(d.ParFmt(2).Style, 1);
    EXPECT_EQ(d.ParFmt(1).Style, 0);
    // The brush outlives this document, so it is emptied for the tests that follow.
    SetBrushCharFormat(UndefinedCharFormat());
    SetBrushParFormat(UndefinedParFormat(), u"");
}

TEST(Formatting, BrushCopiesCellFormatsOfItsRows) {
    TFmtDoc d("\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row\\pard after\\par");
    auto model = std::make_unique<TTableRow>();
    // The model row has one cell and the target two, so its formats must repeat for the second
    // cell.
    model->CellCount = 1;
    model->Cells[0].RightEdge = 1000;
    model->Cells[0].VerticalAlignment = 2;
    model->Cells[0].Shading = 0x00FF00;
    // The brush now owns the row; the local pointer is empty from here on.
    FormatBrush().Rows.push_back(std::move(model));
    FormatBrush().TableKind = 1;
    d.Select(0, 0, 1, 1);
    d.UndoesAndRedoes([&] { d.Doc.PerformCmd(kCmdFormatBrush); });
    const TTableRow* row = TableRowOf(d.Doc, 0);
    ASSERT_NE(row, nullptr) << RowEndPar(d.Doc, 0) << " " << IsRowEndPar(d.Doc, 2) << " "
                            << (TableRowOf(d.Doc, 2) != nullptr) << " " << IsTablePar(d.Doc, 0);
    for (int32_t cell = 0; cell < 2; ++cell) {
        EXPECT_EQ(row->Cells[cell].VerticalAlignment, 2);
        EXPECT_EQ(row->Cells[cell].Shading, 0x00FF00);
    }
    EXPECT_EQ(row->Cells[0].RightEdge, 2000);  // the widths stay
    // The copied row and the table kind would otherwise stay in the brush for later tests.
    FormatBrush().Rows.clear();
    FormatBrush().TableKind = 0;
}

// ---- shrinking by a page ----

class ShrinkPageCount : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook set next refers to this fixture, so TearDown must put the saved one back before
        // the fixture is gone.
        Saved = MessageBoxHook;
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            Messages.emplace_back(text);
            return kResultOK;
        };
    }
    void TearDown() override { MessageBoxHook = Saved; }
    std::function<int32_t(std::string_view, uint8_t, uint16_t)> Saved;
    std::vector<std::string> Messages;
};

std::string Paragraphs(int32_t n, const std::string& format) {
    // The space ends the last control word and is not part of the text. Each line but the \pard
    // prefix repeats, so all n paragraphs share the format.
    std::string out = "\\pard" + format + " ";
    for (int32_t i = 0; i < n; ++i) out += "Line of text number " + std::to_string(i) + "\\par ";
    return out;
}

TEST_F(ShrinkPageCount, LowersTheSizeUntilAPageGoes) {
    TFmtDoc d(Paragraphs(48, "\\fs24"));
    d.Doc.PaginateToEnd();
    const int32_t pages = d.Doc.PageCount();
    // The test needs exactly two pages to start with; otherwise the command would have no single
    // page to remove.
    ASSERT_EQ(pages, 2);
    // However many sizes the command goes through, the result has to be one operation.
    d.UndoesAndRedoes([&] { d.Doc.PerformCmd(kCmdShrinkPageCount); });
    d.Doc.PaginateToEnd();
    EXPECT_EQ(d.Doc.PageCount(), 1);
    EXPECT_LT(d.Char(0, 0, kCharSize), 24);
    // The lower bound shows that the size is reduced no further than to 20, even though smaller
    // sizes would fit one page too.
    EXPECT_GE(d.Char(0, 0, kCharSize), 20);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ShrinkPageCount, RefusesWhenNoSizeLowersThePageCount) {
    // Size 2 is the lowest value a size can have, so the first text cannot shrink. In the second,
    // the breaks keep three pages at any size.
    const std::string cases[] = {
            Paragraphs(48, "\\fs2"),                  // already the smallest size
            "\\fs24 one\\page two\\page three\\par",  // pages held by breaks
    };
    for (const std::string& body : cases) {
        // One fixture serves both cases, so the messages of the first must not count for the
        // second.
        Messages.clear();
        TFmtDoc d(body);
        d.Doc.PaginateToEnd();
        const std::string before = d.Dump();
        d.Doc.PerformCmd(kCmdShrinkPageCount);
        // A refusal leaves the text and the list of operations as they were, and shows one
        // message.
        EXPECT_EQ(d.Dump(), before);
        EXPECT_EQ(d.Doc.Operations.Count, 0);
        EXPECT_EQ(Messages, std::vector<std::string>{"Cannot shrink page count."});
    }
}

// ---- commands and their arguments ----

TEST(Formatting, BadArgumentsAreRefusedAndChangeNothing) {
    TFmtDoc d("one\\par");
    const std::string before = d.Dump();
    TDocRange outside;
    // Ends in paragraph 5 of a document that has only one paragraph of text.
    MakeDocRange(0, 0, 5, 0, outside);
    const TCharFormat bold = CharWith({{kCharBold, 1}});
    EXPECT_THROW(d.Doc.PerformCmdArgs(kCmdFormatFont, 0, 0, 0), EEditRefused);
    // Only the refusal matters here, so the type of the exception is left open.
    EXPECT_ANY_THROW(d.Doc.PerformCmdArgs(kCmdFormatFont, 0, reinterpret_cast<intptr_t>(&bold),
                                          reinterpret_cast<intptr_t>(&outside)));
    EXPECT_THROW(d.Doc.PerformCmdArgs(kCmdFormatParagraph, 0, 0, 0), EEditRefused);
    EXPECT_THROW(d.Doc.PerformCmdArgs(kCmdStepParagraphAttr, 360, 8, 0), EEditRefused);
    EXPECT_EQ(d.Dump(), before);
    EXPECT_EQ(d.Doc.Operations.Count, 0);
    // An empty document has nothing to format, with or without the option.
    for (const bool option : {false, true}) {
        TFormatWithoutSelection without(option);
        TFmtDoc empty("");
        const std::string blank = empty.Dump();
        // Without text, this selection can reach no more than the end mark.
        empty.Select(0, 0, 0, 1);
        empty.Font(bold);
        empty.Doc.PerformCmdValue(kCmdStepFontSize, kCharSize, 2);
        EXPECT_EQ(empty.Dump(), blank);
    }
}

TEST(Formatting, FieldStepIsMadeUnapplied) {
    TFmtDoc d("{\\*\\bkmkstart m}one{\\*\\bkmkend m}\\par");
    ASSERT_GT(d.Doc.Fields.Count, 0);
    // The document keeps the field; the step refers to it by its handle.
    TField& field = *d.Doc.Fields.Item(0);
    const std::string before = d.Dump();
    std::unique_ptr<TInsDelFieldOperation> step = NewInsDelFieldOperation(d.Doc, field, 1);
    // The state is the value passed in, and the unchanged dump below shows that creating the step
    // does not carry it out.
    EXPECT_EQ(step->State, 1);
    EXPECT_EQ(step->Field, field.Handle);
    EXPECT_EQ(d.Dump(), before);
    step->Options = TInsDelFieldOperation::kKeepField;
}

}  // namespace
}  // namespace vlx
