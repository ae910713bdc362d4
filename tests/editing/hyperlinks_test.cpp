// Hyperlinks: making them over selections or typed texts, deactivating
// them (the text keeps the look of the text around it), their texts shown
// as addresses, links to missing bookmarks, following links (what may be
// opened and how) and the back and forward history.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/bookmarks.h"
#include "editing/editing_state.h"
#include "editing/hyperlinks.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/platform/shell/shell_test_support.h"
#include "tools/edit_script.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// Runs hyperlink commands on small documents read from RTF and compares what they leave behind:
// text, link fields, character attributes, selection, messages and programs asked for. Most tests
// build a TLinkDoc, place the caret or a selection, send a command, a script or a direct call, and
// then look the links up again. Editing tests also dump the document before and after, so that one
// undo and one redo can be compared with the dumps. The message hook and the link options lie
// outside the fixture, which sets them while it is built, so a test needs its TLinkDoc before it
// sends anything.
constexpr int32_t kLinkColour = 0x00AA11;

// A document read from an RTF body, with a window so that its commands are
// recorded; messages are caught and answered, programs are not started.
struct TLinkDoc {
    // Declared before Window, which is built from it. Members are destroyed in reverse order, so
    // the window goes first and the document must have let go of it by then; the destructor body
    // sees to that.
    TDoc Doc;
    TDocFormBase Window{Doc};
    std::vector<std::string> Messages;
    // What the hook returns for a message. The default is No, so a test that expects something to
    // be opened or selected after a question has to set Yes itself.
    int32_t Answer = kResultNo;
    test::TLaunchRecorder Launches;
    // Known values for the two link options, so that the tests can compare an inserted link's
    // underline with 1 and its colour with kLinkColour.
    TValueScope<int32_t> Underline{EditOptions.HLinkULine, 1};
    TValueScope<int32_t> Colour{EditOptions.HLinkColor, kLinkColour};

    // Wraps the body in an RTF group; the body brings its own \par. The window and the hook are
    // set after reading and layout, so neither of these steps reaches them. The read is checked
    // with EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow.
    explicit TLinkDoc(const std::string& body) {
        EXPECT_NE(ReadRtfText(Doc, "{\\rtf1 " + body + "}"), 0);
        // Laid out, as a document in a window is: layout drops the escapes
        // without effect that the reader leaves, which undo would not restore.
        Doc.PaginateToEnd();
        Doc.Form = &Window;
        // The hook holds this fixture's address, so it must not outlive it. A fixture built later
        // replaces the hook: with two alive, messages land in the Messages of the later one, and
        // destroying either clears the hook for both.
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            Messages.emplace_back(text);
            return Answer;
        };
    }
    // Runs before the members are destroyed: the hook would otherwise keep a dangling this, and
    // Doc would point to a Window that is destroyed before it.
    ~TLinkDoc() {
        MessageBoxHook = nullptr;
        Doc.Form = nullptr;
    }

    std::string Text(int32_t par) {
        // ParLength counts the paragraph's end mark, so one is taken off: "One two three" has 13
        // characters and a length of 14.
        return Utf16ToUtf8(TextBetween(Doc, TDocRange{{par, 0, 0, 0}, {par, Doc.ParLength(par) - 1, 0, 0}}, 0));
    }
    // Rebuilds the field index first, since a command may have changed the fields since the last
    // call, and then keeps the hyperlink fields among the indexed ones. The pointers belong to the
    // document; after an edit that may remove links, call this again instead of reusing them.
    std::vector<TField*> Links() {
        Doc.RebuildFieldIndex();
        std::vector<TField*> links;
        for (int32_t i = 0; i < Doc.FieldIndex().IndexedCount; ++i) {
            TField* f = Doc.Fields.Item(i);
            if (f->Class == kFieldInstruction && f->Type == kFieldTypeHyperlink) links.push_back(f);
        }
        return links;
    }
    std::string LinkText(const TField& link) { return Utf16ToUtf8(TextBetween(Doc, Doc.FieldRange(link), 0)); }
    // The list must not be empty, as the caret is taken from its first entry. Range 0 is written
    // in place after Clear, and further ranges are added behind it.
    void Select(std::initializer_list<TDocRange> ranges) {
        Doc.Selection->Clear();
        bool first = true;
        for (const TDocRange& r : ranges) {
            if (first)
                *Doc.Selection->GetRange(0) = r;
            else
                Doc.Selection->Add(r);
            first = false;
        }
        // The caret goes to the end of the first range, not of the last. For a selected link this
        // is the position just behind it, where the caret alone would not find the link.
        Doc.Caret = ranges.begin()->End;
    }
    void Caret(int32_t par, int32_t offset) {
        Doc.Selection->Clear();
        Doc.Caret = TDocPos{par, offset, 0, 0};
    }
    // Callers count characters from 0, CharAttrAtParPos from 1: the character at offset 4 is asked
    // for as position 5.
    int32_t Attr(int32_t par, int32_t offset, int32_t attr) { return Doc.CharAttrAtParPos(par, offset + 1, attr); }
    // Undo gives back the document before, redo the one after.
    void CheckUndoRedo(const std::string& before) {
        // Expects the change to be a single undo step, since it undoes once. The ASSERT keeps a
        // command that did nothing from passing, as both comparisons would then hold trivially.
        // The document is left in its changed state.
        const std::string after = DumpDocument(Doc, kDumpNoTimes);
        ASSERT_NE(after, before);
        Doc.Undo();
        EXPECT_EQ(DumpDocument(Doc, kDumpNoTimes), before);
        Doc.Redo();
        EXPECT_EQ(DumpDocument(Doc, kDumpNoTimes), after);
    }
};

// A range within one paragraph, the end not included: Range(0, 4, 7) covers "two" in "One two
// three".
TDocRange Range(int32_t par, int32_t start, int32_t end) { return TDocRange{{par, start, 0, 0}, {par, end, 0, 0}}; }

// The tests compare a link's Text with this result, so both sides share one spelling of the
// instruction. The spelling itself is checked against literals in the tests that edit link texts
// and run scripts.
std::u16string Instruction(std::u16string_view address, std::u16string_view bookmark) {
    std::u16string instr;
    BuildHyperlinkField(address, bookmark, u"", instr);
    return instr;
}

// The command takes its strings as addresses packed into integers, so both must live until it
// returns; a temporary instruction does, up to the end of the calling statement. A null shown text
// keeps the selected text or, at a bare caret, types the address.
void Insert(TDoc& doc, const std::u16string& instr, const std::u16string* shown) {
    doc.PerformCmdArgs(kCmdInsertHyperlink, reinterpret_cast<intptr_t>(&instr), reinterpret_cast<intptr_t>(shown), 0);
}

// ---- making links ----

TEST(Hyperlinks, InsertedLinksCoverTheSelectionOrTheTypedText) {
    const std::u16string click = u"Click";
    // In "One two three" the words lie at 0 to 3, 4 to 7 and 8 to 13. At the caret the text goes
    // in at 4 without a blank of its own, hence "One Clicktwo three". With two ranges each gets
    // its own link, and a shown text replaces both.
    const struct {
        const char* Name;
        std::vector<TDocRange> Selection;  // empty: the caret at (0, 4)
        const char16_t* Address;
        const char16_t* Bookmark;
        const std::u16string* Shown;
        const char* Text;                    // the paragraph after
        std::vector<std::string> LinkTexts;  // in document order
    } cases[] = {
            {"address typed at the caret",
             {},
             u"http://example.org",
             u"",
             nullptr,
             "One http://example.orgtwo three",
             {"http://example.org"}},
            {"bookmark typed at the caret", {}, u"", u"Top", nullptr, "One #Toptwo three", {"#Top"}},
            {"shown text at the caret", {}, u"www.example.org", u"", &click, "One Clicktwo three", {"Click"}},
            {"selection kept", {Range(0, 4, 7)}, u"http://example.org", u"", nullptr, "One two three", {"two"}},
            {"shown text over the selection",
             {Range(0, 4, 7)},
             u"http://example.org",
             u"",
             &click,
             "One Click three",
             {"Click"}},
            {"two ranges", {Range(0, 0, 3), Range(0, 8, 13)}, u"", u"Top", nullptr, "One two three", {"One", "three"}},
            {"shown text over two ranges",
             {Range(0, 0, 3), Range(0, 8, 13)},
             u"http://a.org",
             u"",
             &click,
             "Click two Click",
             {"Click", "Click"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLinkDoc d("One two three\\par Next\\par");
        // Select takes an initializer list, which a vector cannot be turned into, so the sizes are
        // spelled out. A case with three ranges would need a branch of its own.
        if (c.Selection.empty())
            d.Caret(0, 4);
        else if (c.Selection.size() == 1)
            d.Select({c.Selection[0]});
        else
            d.Select({c.Selection[0], c.Selection[1]});
        const std::string before = DumpDocument(d.Doc, kDumpNoTimes);
        const std::u16string instr = Instruction(c.Address, c.Bookmark);
        Insert(d.Doc, instr, c.Shown);
        EXPECT_EQ(d.Text(0), c.Text);
        const std::vector<TField*> links = d.Links();
        // Stops the case here on a mismatch, since the loop below uses the same index for both
        // lists.
        ASSERT_EQ(links.size(), c.LinkTexts.size());
        for (size_t k = 0; k < links.size(); ++k) {
            EXPECT_EQ(d.LinkText(*links[k]), c.LinkTexts[k]);
            EXPECT_EQ(links[k]->Text, instr);
            // The link's look is sampled at its first character. The position comes from the
            // field, as typed or replaced text shifts the later links: with "Click" over "One",
            // the second link starts at 10 instead of 8.
            const TDocPos start = d.Doc.FieldRange(*links[k]).Start;
            EXPECT_EQ(d.Attr(start.Par, start.Offset, kCharUnderline), 1);
            EXPECT_EQ(d.Attr(start.Par, start.Offset, kCharColor), kLinkColour);
        }
        // Making the link uses up the selection, also when the selected text itself was kept.
        EXPECT_FALSE(d.Doc.HasSelection());
        d.CheckUndoRedo(before);
    }
}

TEST(Hyperlinks, AnInsertedLinkReplacesTheLinksAtTheSelection) {
    TLinkDoc d(R"({\field{\*\fldinst HYPERLINK "http://old.org"}{\fldrslt old}} text\par)");
    d.Select({Range(0, 0, 3)});
    const std::u16string instr = Instruction(u"http://new.org", u"");
    Insert(d.Doc, instr, nullptr);
    const std::vector<TField*> links = d.Links();
    // One link and not two nested ones: the old field goes, while its shown text stays and becomes
    // the text of the new link.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->Text, instr);
    EXPECT_EQ(d.LinkText(*links[0]), "old");
}

// Fields nest in every file format and none holds a cell end: a link
// grows over the fields it would cut and stops where its cell, or the text
// before a table, ends.
TEST(Hyperlinks, ALinkHoldsWholeFieldsAndNoCellEnd) {
    // The text reads "One 12 three" with the field at 4 to 6. A selection ending at 5 would cut
    // it, so the link grows to 6; one starting at 5 moves back to 4. In the two table bodies a
    // cell is a paragraph of its own, so a range into paragraph 1 crosses a cell border or enters
    // the table, and the link stays in paragraph 0.
    const char* const field = R"(One {\field{\*\fldinst MERGEFIELD Name}{\fldrslt 12}} three\par)";
    const char* const table = R"(\trowd\cellx1000\cellx2000\intbl ab\cell cd\cell\row\pard after\par)";
    const char* const behind = R"(before\par\trowd\cellx1000\intbl ab\cell\row\pard after\par)";
    const struct {
        const char* Name;
        const char* Body;
        TDocRange Selection;
        const char* LinkText;
    } cases[] = {
            {"ending inside a field", field, Range(0, 0, 5), "One 12"},
            {"starting inside a field", field, Range(0, 5, 12), "12 three"},
            {"from a cell into the next", table, TDocRange{{0, 1, 0, 0}, {1, 1, 0, 0}}, "b"},
            {"from the text into a table", behind, TDocRange{{0, 2, 0, 0}, {1, 1, 0, 0}}, "fore"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLinkDoc d(c.Body);
        d.Select({c.Selection});
        const std::string before = DumpDocument(d.Doc, kDumpNoTimes);
        Insert(d.Doc, Instruction(u"http://example.org", u""), nullptr);
        std::vector<TField*> links = d.Links();
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(d.LinkText(*links[0]), c.LinkText);
        // Every other field lies wholly inside the link or outside it.
        const TDocRange link = d.Doc.FieldRange(*links[0]);
        // Both ends of a field must give the same answer. Touching counts as inside: the field at
        // 4 to 6 in a link from 0 to 6 has both ends in. A field around the link passes as well,
        // with both ends out. The loop relies on the index that Links has just rebuilt.
        for (int32_t i = 0; i < d.Doc.FieldIndex().IndexedCount; ++i) {
            const TDocRange r = d.Doc.FieldRange(*d.Doc.Fields.Item(i));
            const bool startIn = CompareDocPos(r.Start, link.Start) >= 0 && CompareDocPos(r.Start, link.End) <= 0;
            const bool endIn = CompareDocPos(r.End, link.Start) >= 0 && CompareDocPos(r.End, link.End) <= 0;
            EXPECT_EQ(startIn, endIn) << "field " << i;
        }
        d.CheckUndoRedo(before);
    }
}

// Typing the link's text moves an empty field standing at the caret behind
// it; the link ends behind that field, also when it is redone after layout
// has dropped the escapes the typing left.
TEST(Hyperlinks, ALinkTypedAtAnIndexEntryIsRedoneAsItWasMade) {
    // The index entry has an empty result and stands at the paragraph's start, exactly where the
    // caret is put. The font changes around the tab give the layout something to work on behind
    // the link.
    TLinkDoc d(R"({\fonttbl{\f0 Times New Roman;}{\f1 Arial;}{\f2 Helvetica;}})"
               R"({\field{\*\fldinst XE "Apple"}{\fldrslt }}\f1\tab\f2\par)");
    d.Caret(0, 0);
    const std::string before = DumpDocument(d.Doc, kDumpNoTimes);
    Insert(d.Doc, Instruction(u"http://example.org", u""), nullptr);
    // Layout runs before CheckUndoRedo takes its dump, so redo is measured against the laid-out
    // document and has to reach that state without another layout.
    d.Doc.PaginateToEnd();
    d.CheckUndoRedo(before);
}

TEST(Hyperlinks, BadInstructionsAreRefusedWithTheDocumentUnchanged) {
    // The zero character is joined on as a string of length 1. Written inside the literal, it
    // would end the text there, because the conversion to a string reads up to the first zero.
    const std::u16string cases[] = {
            u"",
            u"\"http://example.org\"",                                        // no keyword
            u"PAGEREF Top",                                                   // another field
            u"HYPERLINK",                                                     // neither address nor bookmark
            u"HYPERLINK \"\" \\o \"tip\"",                                    // the same with a tip
            u"HYPERLINK \"http://a" + std::u16string(1, u'\0') + u"b.org\"",  // a zero character
            u"HYPERLINK \"http://a.org\r\"",                                  // a paragraph break
    };
    TLinkDoc d("One two\\par");
    d.Select({Range(0, 0, 3)});
    const std::string before = DumpDocument(d.Doc, kDumpNoTimes);
    // Compared in addition to the dump: a refused command must not leave an undo step behind, not
    // even one without effect.
    const int32_t undoIndex = d.Doc.UndoIndex;
    // The cases share one document, which works because each refusal has to leave it as it was. If
    // one fails, later failures may merely follow from it.
    for (const std::u16string& instr : cases) {
        SCOPED_TRACE(Utf16ToUtf8(instr));
        EXPECT_THROW(Insert(d.Doc, instr, nullptr), EEditRefused);
        EXPECT_EQ(DumpDocument(d.Doc, kDumpNoTimes), before);
        EXPECT_EQ(d.Doc.UndoIndex, undoIndex);
    }
    // Sent without arguments, the command has no instruction at all and must be refused in the
    // same way as a bad one.
    EXPECT_THROW(d.Doc.PerformCmd(kCmdInsertHyperlink), EEditRefused);
}

TEST(Hyperlinks, ControlCharactersOfAShownTextBecomeBlanks) {
    TLinkDoc d("One\\par");
    d.Caret(0, 3);
    // The length is given because the text holds a zero, at which a plain literal would end. The
    // zero and the paragraph break each become one blank, so five characters stay five: "a b c".
    const std::u16string shown(u"a\0b\rc", 5);
    Insert(d.Doc, Instruction(u"http://example.org", u""), &shown);
    EXPECT_EQ(d.Text(0), "Onea b c");
    // Still one paragraph: the break in the shown text did not split it.
    EXPECT_EQ(d.Doc.Pars.Count, 1);
}

// ---- deactivating links ----

TEST(Hyperlinks, ADeactivatedLinkTakesTheLookOfTheTextAroundIt) {
    // Colours: \cf1 red text around, \cf2 blue links; the Normal style is
    // black without underline.
    const std::string colours = R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;})";
    // The format stands inside the result's group, so it ends with the link and does not colour
    // the text behind it.
    const std::string link = R"({\field{\*\fldinst HYPERLINK "http://a.org"}{\fldrslt \ul\cf2 link}})";
    const struct {
        const char* Name;
        std::string Body;
        int32_t LinkStart;
        int32_t Underline;
        int32_t Colour;
    } cases[] = {
            {"the whole paragraph: the style's", colours + link + "\\par", 0, 0, kAutoColor},
            {"at the paragraph's start: the text after", colours + link + "{\\cf1\\uldb after}\\par", 0, 3, 0x0000FF},
            {"inside: the text before", colours + "{\\cf1 before }" + link + " after\\par", 7, 0, 0x0000FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLinkDoc d(c.Body);
        // One character into the link, since the command works on the link at the caret.
        d.Caret(0, c.LinkStart + 1);
        ASSERT_EQ(d.Links().size(), 1u);
        const std::string text = d.Text(0);
        const std::string before = DumpDocument(d.Doc, kDumpNoTimes);
        d.Doc.PerformCmd(kCmdDeactivateHyperlink);
        EXPECT_TRUE(d.Links().empty());
        EXPECT_EQ(d.Text(0), text);
        // Four is the length of "link"; every character is checked, so a format left on a part of
        // the text would show.
        for (int32_t k = c.LinkStart; k < c.LinkStart + 4; ++k) {
            EXPECT_EQ(d.Attr(0, k, kCharUnderline), c.Underline) << k;
            EXPECT_EQ(d.Attr(0, k, kCharColor), c.Colour) << k;
        }
        d.CheckUndoRedo(before);
    }
}

TEST(Hyperlinks, DeactivatingTheSelectedLinksKeepsTheSelection) {
    // The doubled backslash is for the RTF reader, which turns it into the single one of the \l
    // switch; the raw string passes it on unchanged.
    TLinkDoc d(R"({\field{\*\fldinst HYPERLINK "http://a.org"}{\fldrslt one}} and )"
               R"({\field{\*\fldinst HYPERLINK \\l "Top"}{\fldrslt two}} and )"
               R"({\field{\*\fldinst HYPERLINK "http://c.org"}{\fldrslt three}}\par)");
    // The text is "one and two and three" with the links at 0 to 3, 8 to 11 and 16 to 21. The
    // selection from 1 to 10 cuts the first two, and touching them is enough for both to go; the
    // third lies outside and stays.
    d.Select({Range(0, 1, 10)});
    const std::string before = DumpDocument(d.Doc, kDumpNoTimes);
    d.Doc.PerformCmd(kCmdDeactivateSelectedHyperlinks);
    const std::vector<TField*> left = d.Links();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(d.LinkText(*left[0]), "three");
    ASSERT_EQ(d.Doc.Selection->Count(), 1);
    // The texts stay in place when their links go, so the same offsets still mark the same
    // characters.
    EXPECT_TRUE(SameRange(*d.Doc.Selection->GetRange(0), Range(0, 1, 10)));
    d.CheckUndoRedo(before);
}

TEST(Hyperlinks, TheLinkAtTheCaretOrAtTheSelectionStart) {
    TLinkDoc d(R"(ab {\field{\*\fldinst HYPERLINK "http://a.org"}{\fldrslt link}} cd\par)");
    // The link covers 3 to 7 of "ab link cd", and its start counts while its end does not.
    // Selecting it puts the caret at 7, where a bare caret finds nothing; it is still found
    // because the selection's start, 3, is used. CaretAt has no part in the cases with a
    // selection.
    const struct {
        std::vector<TDocRange> Selection;  // empty: the caret at CaretAt
        int32_t CaretAt;
        bool Found;
    } cases[] = {
            {{}, 3, true},                 // at its start
            {{}, 5, true},                 // inside
            {{}, 7, false},                // at its end
            {{}, 1, false},                // before it
            {{Range(0, 3, 7)}, 0, true},   // selected: the caret at the end, the start counts
            {{Range(0, 0, 2)}, 0, false},  // a selection before it
    };
    for (const auto& c : cases) {
        if (c.Selection.empty())
            d.Caret(0, c.CaretAt);
        else
            d.Select({c.Selection[0]});
        TDocRange range{};
        const TField* found = FieldAtSelection(d.Doc, &range, kFieldTypeHyperlink);
        EXPECT_EQ(found != nullptr, c.Found) << c.CaretAt;
        if (found) {
            EXPECT_TRUE(SameRange(range, Range(0, 3, 7)));
        }
    }
}

// ---- texts as addresses ----

TEST(Hyperlinks, LinkTextsBecomeTheirAddressesKeepingMarkersAndFormat) {
    TLinkDoc d(R"(See {\field{\*\fldinst HYPERLINK "http://example.org" \\l "sec"}{\fldrslt \b here}} and )"
               R"({\field{\*\fldinst HYPERLINK \\l "Top"}{\fldrslt #Top}}.\par)");
    // Before the command the links lie at 4 to 8 and 13 to 17, so the selection ends inside the
    // second one, which is converted too.
    d.Select({Range(0, 0, 15)});
    const std::string before = DumpDocument(d.Doc, kDumpNoTimes);
    d.Doc.PerformCmd(kCmdHyperlinkTextsToAddresses);
    EXPECT_EQ(d.Text(0), "See http://example.org#sec and #Top.");
    const std::vector<TField*> links = d.Links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(d.LinkText(*links[0]), "http://example.org#sec");
    EXPECT_EQ(d.LinkText(*links[1]), "#Top");
    for (int32_t k = 0; k < 36; ++k) EXPECT_EQ(d.Attr(0, k, kCharBold), k >= 4 && k < 26 ? 1 : 0) << k;
    d.CheckUndoRedo(before);
}

TEST(Hyperlinks, LinksShowingTheirAddressFollowEditsOfTheirText) {
    const std::string plain = R"(See {\field{\*\fldinst HYPERLINK "http://a.org"}{\fldrslt http://a.org}} now\par)";
    const std::string anchored =
            R"(See {\field{\*\fldinst HYPERLINK "http://a.org" \\l "sec"}{\fldrslt http://a.org#sec}} now\par)";
    const std::string internal = R"(See {\field{\*\fldinst HYPERLINK \\l "Top"}{\fldrslt #Top}} now\par)";
    const std::string other = R"(See {\field{\*\fldinst HYPERLINK "http://a.org"}{\fldrslt click}} now\par)";
    // In the plain body the link covers 4 to 16, with the host's "a" at 11. Typing "b" at 12 gives
    // ab.org, and deleting 14 to 16 takes the "rg". Offset 16 is already behind the link, so text
    // typed there leaves the address alone. In the internal link, 6 lies between "T" and "op",
    // which makes Toop. A text that is not the address, such as "click", never changes the
    // instruction.
    const struct {
        const char* Name;
        std::string Body;
        const char* Script;
        const char* Instruction;  // the link's afterwards; empty: no link left
    } cases[] = {
            {"typed inside", plain, "select 0:12\nperform type-text text=b", R"(HYPERLINK "http://ab.org")"},
            {"deleted inside", plain, "select 0:14 0:16\nperform delete-text", R"(HYPERLINK "http://a.o")"},
            {"typed behind it", plain, "select 0:16\nperform type-text text=x", R"(HYPERLINK "http://a.org")"},
            {"deleted whole", plain, "select 0:4 0:16\nperform delete-text", ""},
            {"the bookmark stays", anchored, "select 0:12\nperform type-text text=b",
             R"(HYPERLINK "http://ab.org" \l "sec")"},
            {"an internal link", internal, "select 0:6\nperform type-text text=o", R"(HYPERLINK \l "Toop")"},
            {"a text of its own", other, "select 0:6\nperform type-text text=x", R"(HYPERLINK "http://a.org")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLinkDoc d(c.Body);
        const std::string before = DumpDocument(d.Doc, kDumpNoTimes);
        RunEditScript(d.Doc, c.Script);
        const std::vector<TField*> links = d.Links();
        // With its whole text deleted the link itself is gone, so there is no instruction to
        // compare and the case ends here.
        if (!*c.Instruction) {
            EXPECT_TRUE(links.empty());
            continue;
        }
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(Utf16ToUtf8(links[0]->Text), c.Instruction);
        // One undo must take back the typing and the changed instruction together; as two steps,
        // the first comparison would fail.
        d.CheckUndoRedo(before);
    }
}

// ---- links to missing bookmarks ----

TEST(Hyperlinks, LinksToMissingBookmarksAreSelectedWhenTheUserAgrees) {
    // The text reads "Top a b c d e". Broken are b, at 6 to 7, and e, at 12 to 13, whose "#lost"
    // is an address naming just a bookmark. The link c has a web address, so its bookmark is not
    // looked for in this document, and d is found because case does not matter.
    const std::string body = R"({\*\bkmkstart Top}Top{\*\bkmkend Top} )"
                             R"({\field{\*\fldinst HYPERLINK \\l "Top"}{\fldrslt a}} )"
                             R"({\field{\*\fldinst HYPERLINK \\l "gone"}{\fldrslt b}} )"
                             R"({\field{\*\fldinst HYPERLINK "http://x.org" \\l "gone"}{\fldrslt c}} )"
                             R"({\field{\*\fldinst HYPERLINK \\l "TOP"}{\fldrslt d}} )"
                             R"({\field{\*\fldinst HYPERLINK "#lost"}{\fldrslt e}}\par)";
    for (const int32_t answer : {kResultYes, kResultNo}) {
        TLinkDoc d(body);
        d.Answer = answer;
        d.Caret(0, 1);
        // The count is the same for both answers; the answer decides whether the links get
        // selected.
        EXPECT_EQ(SelectBrokenHyperlinks(d.Doc), 2);
        ASSERT_EQ(d.Messages.size(), 1u);
        if (answer == kResultNo) {
            EXPECT_FALSE(d.Doc.HasSelection());
            continue;
        }
        ASSERT_EQ(d.Doc.Selection->Count(), 2);
        EXPECT_TRUE(SameRange(*d.Doc.Selection->GetRange(0), Range(0, 6, 7)));
        EXPECT_TRUE(SameRange(*d.Doc.Selection->GetRange(1), Range(0, 12, 13)));
        // The caret goes to the start of the first broken link, unlike in the Select helper, which
        // puts it at the end.
        EXPECT_TRUE(SameDocPos(d.Doc.Caret, TDocPos{0, 6, 0, 0}));
    }
    // With no broken link there is nothing to ask, so no message may appear.
    TLinkDoc whole(R"({\*\bkmkstart Top}Top{\*\bkmkend Top} {\field{\*\fldinst HYPERLINK \\l "Top"}{\fldrslt a}}\par)");
    EXPECT_EQ(SelectBrokenHyperlinks(whole.Doc), 0);
    EXPECT_TRUE(whole.Messages.empty());
}

// ---- following links ----

TEST(Hyperlinks, WebAndMailAddressesGoToTheDesktopAndNothingElseOpens) {
    const struct {
        std::u16string Address;
        const char16_t* Bookmark;
        const char* Opened;  // the address handed to the desktop; empty: none, with a message
    } cases[] = {
            {u"http://example.org/a b", u"", "http://example.org/a%20b"},
            {u"  HTTPS://example.org ", u"sec", "https://example.org#sec"},
            {u"www.example.org", u"", "http://www.example.org"},
            {u"someone@example.org", u"", "mailto:someone@example.org"},
            {u"mailto:someone@example.org?subject=hi there", u"", "mailto:someone@example.org?subject=hi%20there"},
            {u"www.example.org:8080/x", u"", "http://www.example.org:8080/x"},
            {u"javascript:alert(1)", u"", ""},
            {u"JavaScript:window.example.com", u"", ""},
            {u"vbscript:msgbox", u"", ""},
            {u"data:text/html,<b>x</b>", u"", ""},
            {u"ftp://example.org/file", u"", ""},
            {u"smb://server/share", u"", ""},
            {u"http://example.org" + std::u16string(1, u'\0') + u"/../x.sh", u"", ""},
            {u"http://example.org\n", u"", ""},
            {u"http://example.org", u"a\tb", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Address));
        TLinkDoc d("x\\par");
        // Yes to whatever is asked, so when nothing opens it is because the address was refused
        // and not because the user declined.
        d.Answer = kResultYes;
        // The field is not part of the document; following it takes the target from its Text.
        TField link(kFieldInstruction, kFieldTypeHyperlink);
        BuildHyperlinkField(c.Address, c.Bookmark, u"", link.Text);
        FollowHyperlink(d.Doc, link);
        if (*c.Opened) {
            ASSERT_EQ(d.Launches.Calls.size(), 1u);
            // The address arrives as one argument of its own, as the comparison covers the whole
            // argument list.
            EXPECT_EQ(d.Launches.Calls[0], (std::vector<std::string>{"xdg-open", c.Opened}));
            EXPECT_TRUE(d.Messages.empty());
        } else {
            EXPECT_TRUE(d.Launches.Calls.empty());
            EXPECT_EQ(d.Messages.size(), 1u);
        }
    }
}

// Gives each test a fresh folder with plain files, a subfolder, a launcher and an executable
// script, and removes it afterwards.
class THyperlinkFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs going on at the same time out of each other's folders; a
        // leftover from an earlier run with the same id is removed first.
        Root = fs::path(::testing::TempDir()) / ("vlx_links_" + std::to_string(getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root / "sub");
        for (const char* name : {"notes.txt", "sub/page.htm", "tool.desktop", "letter.rtf"})
            std::ofstream(Root / name) << "x";
        std::ofstream(Root / "run") << "#!/bin/sh\n";
        // The execute permission is what sets "run" apart from the other files, which are written
        // with the default permissions.
        fs::permissions(Root / "run", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(Root); }
    fs::path Root;
};

TEST_F(THyperlinkFiles, LocalFilesOpenOnlyAfterAQuestionAndNeverPrograms) {
    // Kept to check that finding a relative name from the document's folder does not leave the
    // working directory changed.
    const fs::path folder = fs::current_path();
    // A question and a refusal both count as one message, so Opened tells them apart. The refused
    // files are answered with Yes, so the answer is not what stops them.
    const struct {
        std::string Address;  // relative names belong to the document's folder
        int32_t Answer;
        const char* Opened;  // relative to Root; empty: nothing opens
        size_t Messages;
    } cases[] = {
            {"notes.txt", kResultYes, "notes.txt", 1},
            {"notes.txt", kResultNo, "", 1},
            {"sub/../sub/page.htm", kResultYes, "sub/page.htm", 1},
            {"file://" + (Root / "notes.txt").string(), kResultYes, "notes.txt", 1},
            {(Root / "letter.rtf").string(), kResultYes, "letter.rtf", 1},
            {"run", kResultYes, "", 1},           // may be executed: refused without a question
            {"tool.desktop", kResultYes, "", 1},  // a launcher
            {"missing.txt", kResultYes, "", 1},
            {"file://otherhost/notes.txt", kResultYes, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address);
        TLinkDoc d("x\\par");
        // The name supplies the folder for relative addresses; the document itself is not written
        // to disk.
        d.Doc.FileName = Utf8ToUtf16((Root / "doc.rtf").string());
        d.Answer = c.Answer;
        TField link(kFieldInstruction, kFieldTypeHyperlink);
        BuildHyperlinkField(Utf8ToUtf16(c.Address), u"", u"", link.Text);
        FollowHyperlink(d.Doc, link);
        EXPECT_EQ(d.Messages.size(), c.Messages);
        if (*c.Opened) {
            ASSERT_EQ(d.Launches.Calls.size(), 1u);
            EXPECT_EQ(d.Launches.Calls[0],
                      (std::vector<std::string>{"xdg-open", (Root / c.Opened).lexically_normal().string()}));
        } else {
            EXPECT_TRUE(d.Launches.Calls.empty());
        }
        EXPECT_EQ(fs::current_path(), folder);
    }
}

// The target is built before the other document, so the message hook belongs to d and a question
// would show up in d.Messages.
TEST_F(THyperlinkFiles, ALinkIntoAnOpenDocumentGoesToItsBookmark) {
    TLinkDoc target(R"(Intro {\*\bkmkstart End}end{\*\bkmkend End}\par)");
    const std::u16string name = Utf8ToUtf16((Root / "letter.rtf").string());
    // Stands in for the search among open documents. It compares names exactly, so the target is
    // found only if "sub/../letter.rtf" has been resolved to the full path before the question is
    // put.
    const TValueScope open(OpenDocumentOfFile,
                           std::function<TDoc*(std::u16string_view)>([&](std::u16string_view file) -> TDoc* {
                               return file == name ? &target.Doc : nullptr;
                           }));
    TLinkDoc d("x\\par");
    d.Doc.FileName = Utf8ToUtf16((Root / "doc.rtf").string());
    TField link(kFieldInstruction, kFieldTypeHyperlink);
    BuildHyperlinkField(u"sub/../letter.rtf", u"End", u"", link.Text);
    FollowHyperlink(d.Doc, link);
    EXPECT_TRUE(d.Launches.Calls.empty());
    EXPECT_TRUE(d.Messages.empty());
    // The bookmark starts behind "Intro ", at offset 6. The target's caret moves there, with no
    // program started and nothing asked.
    EXPECT_TRUE(SameDocPos(target.Doc.Caret, TDocPos{0, 6, 0, 0}));
}

// ---- the link history ----

TEST(LinkHistory, FollowingInternalLinksWalksBackAndForward) {
    // Paragraph 0 reads "toB toC" with the links at 0 and 4; the bookmarks B and C start
    // paragraphs 1 and 2. The caret position therefore tells which jump took place.
    TLinkDoc d(R"({\field{\*\fldinst HYPERLINK \\l "B"}{\fldrslt toB}} )"
               R"({\field{\*\fldinst HYPERLINK \\l "C"}{\fldrslt toC}}\par)"
               R"({\*\bkmkstart B}bee{\*\bkmkend B}\par {\*\bkmkstart C}cee{\*\bkmkend C}\par)");
    const std::vector<TField*> links = d.Links();
    ASSERT_EQ(links.size(), 2u);
    const auto caretAt = [&](int32_t par, int32_t offset) {
        return d.Doc.Caret.Par == par && d.Doc.Caret.Offset == offset;
    };
    FollowHyperlink(d.Doc, *links[0]);
    EXPECT_TRUE(caretAt(1, 0));
    FollowHyperlink(d.Doc, *links[1]);
    EXPECT_TRUE(caretAt(2, 0));
    EXPECT_EQ(EditingState(d.Doc).LinkHistory.size(), 2u);
    EXPECT_TRUE(CanGoBackInLinkHistory(d.Doc));
    EXPECT_FALSE(CanGoForwardInLinkHistory(d.Doc));

    // LinkHistoryIndex names the last followed link that has not been walked back over. Going back
    // puts the caret on that link and lowers the index, here from 1 to 0 and then to -1, where
    // going back ends. Going forward raises it and follows the link found there.
    LinkHistoryBack(d.Doc);  // to the second link
    EXPECT_TRUE(caretAt(0, 4));
    LinkHistoryBack(d.Doc);  // to the first
    EXPECT_TRUE(caretAt(0, 0));
    LinkHistoryBack(d.Doc);  // nothing further back
    EXPECT_TRUE(caretAt(0, 0));
    EXPECT_FALSE(CanGoBackInLinkHistory(d.Doc));
    EXPECT_TRUE(CanGoForwardInLinkHistory(d.Doc));
    LinkHistoryForward(d.Doc);  // follows the first link again, adding nothing
    EXPECT_TRUE(caretAt(1, 0));
    EXPECT_EQ(EditingState(d.Doc).LinkHistory.size(), 2u);
    LinkHistoryForward(d.Doc);
    EXPECT_TRUE(caretAt(2, 0));
    LinkHistoryForward(d.Doc);  // nothing further on
    EXPECT_TRUE(caretAt(2, 0));

    // Following a link after going back drops the entries ahead.
    LinkHistoryBack(d.Doc);
    LinkHistoryBack(d.Doc);
    FollowHyperlink(d.Doc, *links[1]);
    // Two steps back leave the index at -1, so both old entries lie ahead and are cut. The second
    // link is then added afresh as entry 0.
    EXPECT_EQ(EditingState(d.Doc).LinkHistory, (std::vector<THandle>{links[1]->Handle}));
    EXPECT_EQ(EditingState(d.Doc).LinkHistoryIndex, 0);
}

TEST(LinkHistory, GoingBackSkipsALinkThatWasDeleted) {
    TLinkDoc d(R"({\field{\*\fldinst HYPERLINK \\l "B"}{\fldrslt toB}} )"
               R"({\field{\*\fldinst HYPERLINK \\l "B"}{\fldrslt again}}\par)"
               R"({\*\bkmkstart B}bee{\*\bkmkend B}\par)");
    const std::vector<TField*> links = d.Links();
    ASSERT_EQ(links.size(), 2u);
    FollowHyperlink(d.Doc, *links[0]);
    FollowHyperlink(d.Doc, *links[1]);
    // Offset 5 is inside "again", the second link, which starts at 4.
    d.Caret(0, 5);
    d.Doc.PerformCmd(kCmdDeactivateHyperlink);  // the second link goes (its undo step keeps it)
    // Moves the caret away from the first paragraph, so that finding it at the first link
    // afterwards proves that going back moved it.
    d.Caret(1, 1);
    LinkHistoryBack(d.Doc);
    EXPECT_TRUE(SameDocPos(d.Doc.Caret, TDocPos{0, 0, 0, 0}));
    // Entry 1 no longer has a link in the text, so the same step goes on to entry 0 and uses that
    // up as well.
    EXPECT_EQ(EditingState(d.Doc).LinkHistoryIndex, -1);
}

TEST(LinkHistory, FreedFieldsLeaveTheHistory) {
    TDoc doc;
    TField a(kFieldInstruction, kFieldTypeHyperlink);
    TField b(kFieldInstruction, kFieldTypeHyperlink);
    TField c(kFieldInstruction, kFieldTypeHyperlink);
    // The first field stands on both sides of the current entry, index 2. Forgetting it removes
    // both, but just the one in front moves the index, from 2 to 1; without that the index would
    // point past the two entries left.
    EditingState(doc).LinkHistory = {a.Handle, b.Handle, c.Handle, a.Handle};
    EditingState(doc).LinkHistoryIndex = 2;
    doc.ForgetField(&a);
    EXPECT_EQ(EditingState(doc).LinkHistory, (std::vector<THandle>{b.Handle, c.Handle}));
    EXPECT_EQ(EditingState(doc).LinkHistoryIndex, 1);  // still c

    PushLinkHistory(doc, c);  // the current entry: nothing
    EXPECT_EQ(EditingState(doc).LinkHistory.size(), 2u);
    {
        // While this flag is set, links are not added, so a link followed during a walk cannot cut
        // off the entries ahead. The block ends the flag's life before the next push.
        TStateFlag walking(doc, kStateWalkingLinkHistory);
        PushLinkHistory(doc, a);
    }
    EXPECT_EQ(EditingState(doc).LinkHistory.size(), 2u);
    // Makes b the current entry, with c ahead of it.
    EditingState(doc).LinkHistoryIndex = 0;
    PushLinkHistory(doc, a);  // cuts c
    EXPECT_EQ(EditingState(doc).LinkHistory, (std::vector<THandle>{b.Handle, a.Handle}));
    EXPECT_EQ(EditingState(doc).LinkHistoryIndex, 1);
}

// ---- scripts ----

TEST(Hyperlinks, EditScriptsMakeAndUndoLinks) {
    TLinkDoc d("One two\\par");
    RunEditScript(d.Doc, "select 0:4 0:7\nperform insert-hyperlink address=www.example.org tip=\"a tip\"\n");
    std::vector<TField*> links = d.Links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(links[0]->Text), R"(HYPERLINK "www.example.org" \o "a tip")");
    // The order matters: the text has to become the address while the link still exists, and
    // deactivating then leaves that address as plain text.
    RunEditScript(d.Doc, "perform hyperlink-texts-to-addresses\nperform deactivate-hyperlinks\n");
    EXPECT_TRUE(d.Links().empty());
    EXPECT_EQ(d.Text(0), "One www.example.org");
}

}  // namespace
}  // namespace vlx
