// The font and language commands through the command manager: the toggle
// rules on small documents, the Format Brush, one undo step per change, the
// read-only gate, sounds, the pens and the dialogs that are hooks.

#include "ui/shell/font_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/caret.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/selection_formats.h"
#include "document/state_flags.h"
#include "foundation/message_boxes.h"
#include "foundation/value_scope.h"
#include "graphics/format_attributes.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/dialogs/format_dialogs.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_spelling_menu.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"

namespace vlx {
namespace {

// Runs font and language commands by number on small RTF documents and reads back character
// attributes, the undo index or a dump of the whole document. ExecuteCommand is given no document:
// it works on the one passed to ActivateDocument and on its selection, so the order is load,
// activate, select, execute. Dialogs and message boxes are replaced by hooks that answer at once.
// Brush, pens, hooks and the command manager's environment are shared between tests and have to be
// put back.
constexpr int32_t kDump = kDumpNoTimes;

struct FontCommandsTest : ::testing::Test {
    // Declared before Window, which is built on it and is therefore destroyed first.
    TDoc Doc;
    TDocFormBase Window{Doc};
    std::vector<std::string> Messages;
    // Records the text and answers OK, so no box waits for a user. Messages is declared earlier
    // because the callback writes to it.
    TValueScope<std::function<int32_t(std::string_view, uint8_t, uint16_t)>> Hook{
            MessageBoxHook, [this](std::string_view text, uint8_t, uint16_t) {
                Messages.emplace_back(text);
                return kResultOK;
            }};
    // Assigns PointerTools its own value, so nothing changes on entry; the scope is there for the
    // end of the test, after tests have altered the mode and the pen colours.
    TValueScope<TPointerTools> Tools{PointerTools, PointerTools};

    void SetUp() override { InstallFontCommands(); }
    // Wraps the body in a one-font document with a single paragraph, so "{\b ab}cd" becomes the
    // text abcd with two bold characters. The form is attached before pagination, and the document
    // becomes active only when it is laid out.
    void Load(std::string_view body) {
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + std::string(body) + "\\par}";
        ASSERT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        ActivateDocument(&Doc);
    }
    // Undoes Load in reverse. Window is destroyed before Doc, so Doc must not keep pointing to it.
    void TearDown() override {
        ActivateDocument(nullptr);
        Doc.Form = nullptr;
    }
    // The attribute of the character at offset of paragraph 0.
    int32_t Attr(int32_t offset, int32_t attr) {
        TCharFormat f;
        // The position passed is the one after the character: character 0 is read at position 1.
        Doc.CharFormatInPar(0, offset + 1, f);
        return f[attr];
    }
    // Both ends are included, so 0 to 3 gives four values.
    std::vector<int32_t> Attrs(int32_t first, int32_t last, int32_t attr) {
        std::vector<int32_t> values;
        for (int32_t i = first; i <= last; ++i) values.push_back(Attr(i, attr));
        return values;
    }
};

// Each case: a paragraph whose characters 0..3 carry the formats, the
// selection of characters 0..3, the command, and the values of the
// attributes then.
TEST_F(FontCommandsTest, ToggleRules) {
    struct TCase {
        const char* Body;
        int32_t Id;
        int32_t Attr;
        std::vector<int32_t> Expected;  // characters 0..3
        int32_t OtherAttr = -1;         // an attribute that must be 0 on all four
    };
    const TCase cases[] = {
            // Bold on partly bold text makes it all bold.
            {"{\\b ab}cd", 12120, kCharBold, {1, 1, 1, 1}},
            {"{\\b abcd}", 12120, kCharBold, {0, 0, 0, 0}},
            {"abcd", 12140, kCharItalic, {1, 1, 1, 1}},
            // Strikeout on double-struck text gives single strikeout only.
            {"{\\striked1 abcd}", 12170, kCharStrike, {1, 1, 1, 1}, kCharDoubleStrike},
            {"{\\strike abcd}", 12171, kCharDoubleStrike, {1, 1, 1, 1}, kCharStrike},
            // Superscript on superscript returns to normal; subscript on it
            // makes it subscript.
            {"{\\super abcd}", 12180, kCharVerticalScript, {0, 0, 0, 0}},
            {"{\\super abcd}", 12200, kCharVerticalScript, {2, 2, 2, 2}},
            {"abcd", 12180, kCharVerticalScript, {1, 1, 1, 1}},
            // Dotted underline on dotted removes it; on single it changes
            // the kind; on mixed it gives the kind.
            {"{\\uld abcd}", 12163, kCharUnderline, {0, 0, 0, 0}},
            {"{\\ul abcd}", 12163, kCharUnderline, {4, 4, 4, 4}},
            {"{\\ul ab}{\\uldb cd}", 12169, kCharUnderline, {27, 27, 27, 27}},
            {"{\\ulwave abcd}", 12166, kCharUnderline, {0, 0, 0, 0}},
            // Small caps and all caps, shadow and emboss exclude each other.
            {"{\\caps abcd}", 12210, kCharSmallCaps, {1, 1, 1, 1}, kCharAllCaps},
            {"{\\scaps abcd}", 12215, kCharAllCaps, {1, 1, 1, 1}, kCharSmallCaps},
            {"{\\embo abcd}", 12285, kCharShadow, {1, 1, 1, 1}, kCharEmboss},
            {"{\\impr ab}cd", 12285, kCharShadow, {1, 1, 1, 1}, kCharEngrave},
    };
    for (const TCase& c : cases) {
        // Every case gets a fresh document, so neither formats nor undo steps carry over from the
        // case before.
        TDoc doc;
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + std::string(c.Body) + "\\par}";
        TDocFormBase window{doc};
        ASSERT_NE(ReadRtfText(doc, rtf), 0);
        doc.Form = &window;
        doc.PaginateToEnd();
        ActivateDocument(&doc);
        // Paragraph 0, offset 0 up to paragraph 0, offset 4; the end is not included, so
        // characters 0 to 3 are selected.
        doc.SelectRange(0, 0, 0, 4, 0);
        ExecuteCommand(c.Id);
        std::vector<int32_t> values;
        for (int32_t i = 0; i < 4; ++i) {
            TCharFormat f;
            doc.CharFormatInPar(0, i + 1, f);
            values.push_back(f[c.Attr]);
            // Cases that name no second attribute keep the default -1 and skip this check.
            if (c.OtherAttr >= 0) {
                EXPECT_EQ(f[c.OtherAttr], 0) << c.Body << " " << c.Id;
            }
        }
        EXPECT_EQ(values, c.Expected) << c.Body << " " << c.Id;
        // The document and its window are locals of this pass, so both links are cut before they
        // go out of scope.
        ActivateDocument(nullptr);
        doc.Form = nullptr;
    }
}

TEST_F(FontCommandsTest, BoldTwiceOnPartlyBoldTextIsAllThenNone) {
    Load("{\\b ab}cd");
    Doc.SelectRange(0, 0, 0, 4, 0);
    ExecuteCommand(12120);
    EXPECT_EQ(Attrs(0, 3, kCharBold), (std::vector<int32_t>{1, 1, 1, 1}));
    // The selection still stands and is now bold throughout, so the same command takes the bold
    // away instead of completing it.
    ExecuteCommand(12120);
    EXPECT_EQ(Attrs(0, 3, kCharBold), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST_F(FontCommandsTest, EachChangeIsOneUndoStepWithItsSoundAndARefresh) {
    Load("abcd efgh");
    const std::string start = DumpDocument(Doc, kDump);
    Doc.SelectRange(0, 0, 0, 4, 0);
    // The log is shared, so sounds from earlier tests are dropped first.
    PlayedEventSounds().clear();
    const int32_t before = Doc.UndoIndex;
    for (int32_t id : {12120, 12140, 12160, 12170, 12240, 12360}) {
        // Cleared before each command, so that every one of the six has to raise it again itself.
        PendingWork[kRefreshRequested] = 0;
        ExecuteCommand(id);
        EXPECT_EQ(PendingWork[kRefreshRequested], 1) << id;
    }
    EXPECT_EQ(Doc.UndoIndex, before + 6);
    // Only the first three commands leave a sound, in the order they ran; the other three add
    // nothing to the log.
    EXPECT_EQ(PlayedEventSounds(), (std::vector<int32_t>{kSoundBold, kSoundItalic, kSoundUnderline}));
    // Sizes count half points. Text without \fs starts at 24, so 26 is one point larger.
    EXPECT_EQ(Attr(0, kCharSize), 26);
    // Six undos for six commands must restore the exact starting dump; a command that recorded two
    // steps would leave a difference here.
    for (int32_t i = 0; i < 6; ++i) Doc.Undo();
    EXPECT_EQ(DumpDocument(Doc, kDump), start);
}

TEST_F(FontCommandsTest, ReadOnlyDocumentRefusesEveryChange) {
    Load("abcd");
    const std::string start = DumpDocument(Doc, kDump);
    Doc.SelectRange(0, 0, 0, 4, 0);
    // Set only after loading and selecting, so that the commands alone meet the read-only state.
    Doc.StateFlags[kStateReadOnly] = 1;
    for (int32_t id : {12120, 12163, 12180, 12240, 12320, 12500, 12520}) ExecuteCommand(id);
    Doc.StateFlags[kStateReadOnly] = 0;
    EXPECT_EQ(DumpDocument(Doc, kDump), start);
    // The index grows by one with each recorded step and is -1 while there is none, so refused
    // commands must not leave even an empty step.
    EXPECT_EQ(Doc.UndoIndex, -1);
}

TEST_F(FontCommandsTest, FormatBrushCommandsEditTheBrushNotTheDocument) {
    Load("abcd");
    const std::string start = DumpDocument(Doc, kDump);
    // Everything but bold starts undefined, which makes it visible which attributes a command
    // writes and which it leaves undefined.
    TCharFormat brush = UndefinedCharFormat();
    brush[kCharBold] = 1;
    SetBrushCharFormat(brush);
    // This mode turns the same commands toward the brush. Text is selected as well, so the
    // unchanged dump at the end shows that the selection was ignored.
    PointerTools.Mode = kMouseToolFormatBrush;
    Doc.SelectRange(0, 0, 0, 4, 0);
    ExecuteCommand(12120);  // bold 1 -> 0 -> undefined in brush mode
    EXPECT_EQ(BrushCharFormat()[kCharBold], kUndefined32);
    ExecuteCommand(12120);  // undefined -> 1
    EXPECT_EQ(BrushCharFormat()[kCharBold], 1);
    ExecuteCommand(12170);
    EXPECT_EQ(BrushCharFormat()[kCharStrike], 1);
    // Double strikeout was undefined before; the strikeout command writes 0 to it because the two
    // exclude each other.
    EXPECT_EQ(BrushCharFormat()[kCharDoubleStrike], 0);
    ExecuteCommand(12180);  // an undefined position stays undefined
    EXPECT_EQ(BrushCharFormat()[kCharVerticalScript], kUndefined32);
    EXPECT_EQ(DumpDocument(Doc, kDump), start);
    // Tool mode and brush outlive the document, and later tests expect commands to reach the text
    // again.
    PointerTools.Mode = 0;
    SetBrushCharFormat(UndefinedCharFormat());
}

TEST_F(FontCommandsTest, PensSetTheColourAndTakeItBack) {
    Load("abcd efgh");
    PointerTools.HighlighterColor = 0x00FF00;
    Doc.SelectRange(0, 0, 0, 4, 0);
    ExecuteCommand(12500);
    EXPECT_EQ(Attr(1, kCharHighlight), 0x00FF00);
    // Character 6 is the f of efgh, outside the selection, and must keep its highlight.
    EXPECT_NE(Attr(6, kCharHighlight), 0x00FF00);
    Doc.SelectRange(0, 0, 0, 4, 0);
    ExecuteCommand(12500);  // already that colour: removed
    EXPECT_EQ(Attr(1, kCharHighlight), kAutoColor);
    // Without a selection the typing format takes it.
    Doc.PlaceCaret(TDocPos{0, 2, 0, 0}, kCaretCollapse);
    ExecuteCommand(12500);
    // The caret stands in text whose highlight has just been removed, so the pen sets the colour
    // here instead of taking it back.
    EXPECT_EQ(Doc.CurCharFormat[kCharHighlight], 0x00FF00);
    PointerTools.FontColor = 0x0000FF;
    Doc.SelectRange(0, 5, 0, 9, 0);
    ExecuteCommand(12520);
    EXPECT_EQ(Attr(6, kCharColor), 0x0000FF);
}

TEST_F(FontCommandsTest, FontFormatClipboardCarriesAFormatToAnotherDocument) {
    Load("{\\b\\i\\fs40 ab}cd");
    // Only the formatted "ab" is selected, so the copied format is bold, italic and size 40
    // without a mix from "cd".
    Doc.SelectRange(0, 0, 0, 2, 0);
    ExecuteCommand(12020);
    EXPECT_TRUE(CommandManager().Environment.FontFormatCopied);
    TDoc other;
    TDocFormBase window{other};
    ASSERT_NE(ReadRtfText(other, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 wxyz\\par}"), 0);
    other.Form = &window;
    other.PaginateToEnd();
    // From here commands go to the second document, while the copied format stays with the command
    // manager.
    ActivateDocument(&other);
    other.SelectRange(0, 0, 0, 4, 0);
    ExecuteCommand(12040);
    TCharFormat f;
    other.CharFormatInPar(0, 2, f);
    EXPECT_EQ(f[kCharBold], 1);
    EXPECT_EQ(f[kCharItalic], 1);
    EXPECT_EQ(f[kCharSize], 40);
    // The second document is a local and is gone before TearDown runs, so it is deactivated and
    // detached here.
    ActivateDocument(nullptr);
    other.Form = nullptr;
    // The flag belongs to the shared command manager and would otherwise still be set in the next
    // test.
    CommandManager().Environment.FontFormatCopied = false;
}

TEST_F(FontCommandsTest, DialogsAreHooksThatSayTheyAreNotThereYet) {
    Load("abcd");
    const std::string start = DumpDocument(Doc, kDump);
    Doc.SelectRange(0, 0, 0, 4, 0);
    // With no dialog hook set, each of the five commands gives one message and leaves the document
    // alone.
    for (int32_t id : {12000, 12300, 12440, 12445, 12060}) ExecuteCommand(id);
    ASSERT_EQ(Messages.size(), 5u);
    EXPECT_NE(Messages[0].find("is not available yet"), std::string::npos);
    EXPECT_EQ(DumpDocument(Doc, kDump), start);

    // Set: the dialog's answers are applied, the language with its undo
    // name; an unknown language and a scale of 0 are refused.
    TValueScope<TFontFormatDialog> font{FontFormatDialogHook, [](TCharFormat& f, int32_t flags, int32_t topic) {
                                            EXPECT_EQ(flags, 0);
                                            EXPECT_EQ(topic, 9000);
                                            // The dialog is handed the language as undefined, even
                                            // though the selected text has one format throughout.
                                            EXPECT_EQ(f[kCharLanguage], kUndefined32);
                                            f[kCharItalic] = 1;
                                            // The answer mixes a usable value with two that match
                                            // nothing: italic must be applied, while the unknown
                                            // font and style are dropped without refusing the
                                            // rest.
                                            f[kCharFont] = 0x7FFFFFF0;  // no such font
                                            f[kCharStyle] = 99;
                                            return true;
                                        }};
    const int32_t fontBefore = Attr(1, kCharFont);
    ExecuteCommand(12000);
    EXPECT_EQ(Attr(1, kCharItalic), 1);
    EXPECT_EQ(Attr(1, kCharFont), fontBefore);
    EXPECT_NE(Attr(1, kCharStyle), 99);
    int32_t language = 0x0407;
    // Refers to the variable, so the later change to 0x7FFF alters the dialog's answer without a
    // new hook.
    TValueScope<TLanguageDialog> lang{LanguageDialogHook, [&](const std::string& caption, int32_t& id) {
                                          EXPECT_EQ(caption, "Language");
                                          id = language;
                                          return true;
                                      }};
    ExecuteCommand(12440);
    EXPECT_EQ(Attr(1, kCharLanguage), 0x0407);
    EXPECT_EQ(Doc.Operations.Last()->Name(), u"change language");
    EXPECT_EQ(LanguageHistory().front(), 0x0407);
    // Baseline for the two refusals that follow, the unknown language and the scale of 0. One
    // check after both shows that neither recorded a step.
    const int32_t undo = Doc.UndoIndex;
    language = 0x7FFF;
    ExecuteCommand(12440);
    int32_t percent = 0;
    // Also read by reference: 0 on the first run, 200 on the second.
    TValueScope<TScaleFontDialog> scale{ScaleFontDialogHook, [&](int32_t& p) {
                                            p = percent;
                                            return true;
                                        }};
    ExecuteCommand(12300);
    EXPECT_EQ(Doc.UndoIndex, undo);
    percent = 200;
    ExecuteCommand(12300);
    // 200 % of the starting 24 half points.
    EXPECT_EQ(Attr(1, kCharSize), 48);
    // Empties the language history, which until here held 0x0407 at its front.
    ExecuteCommand(12600);
    EXPECT_TRUE(LanguageHistory().empty());
}

}  // namespace
}  // namespace vlx
