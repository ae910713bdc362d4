// Field and bookmark operations through the command entry: inserting,
// editing, re-kinding and removing fields; making, naming, removing and
// going to bookmarks. Every recorded command is undone to the model dump
// from before it and redone to the one after it.
//
// Paragraph texts are shown with their markers: "[" and the field's text
// (instruction or bookmark name) and "|" for a start marker, "]" for an end
// marker, "/" between paragraphs; paragraph marks are left out.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/bookmark_names.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "editing/bookmarks.h"
#include "editing/field_operations.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "graphics/format_attributes.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// Commands take their arguments as intptr_t. The object pointed at must live until the command
// returns, and it stays the caller's unless a test passes a released pointer.
intptr_t Ptr(const void* p) { return reinterpret_cast<intptr_t>(p); }

// A document read from RTF with a window, so that its commands are
// recorded.
struct TFieldDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    explicit TFieldDoc(const std::string& body) {
        // Test bodies are written without the outer RTF group and font table, which are added
        // here.
        EXPECT_NE(ReadRtfText(Doc, "{\\rtf1{\\fonttbl{\\f0 Arial;}}" + body + "}"), 0);
        Doc.PaginateToEnd();
        // The window is attached only after reading and paginating, so that these run without it
        // and the tests' own commands run with it.
        Doc.Form = &Window;
    }
    ~TFieldDoc() { Doc.Form = nullptr; }

    std::string Dump() {
        // Both sides of a comparison are dumped with a freshly built index, whatever state the
        // last command left it in.
        Doc.RebuildFieldIndex();
        return DumpDocument(Doc, kDumpNoTimes);
    }
    // The main text in the notation above.
    std::string Show() const {
        std::string out;
        for (int32_t p = 0; p < Doc.StoryParCounts[kStoryMain]; ++p) {
            if (p > 0) out += "/";
            const TMemory& t = *Doc.Par(p)->Text;
            // The paragraph is a run of items of differing size, so the step has to come from the
            // item itself: a two-byte character or a longer escape.
            for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) {
                if (ItemSizeAt(t, at) != kEscapeSize) {
                    char16_t c;
                    // The bytes are copied out because the text is plain memory with no promise of
                    // alignment. Each unit is converted by itself, so the notation suits text
                    // without surrogate pairs.
                    std::memcpy(&c, t.Data + at, 2);
                    out += Utf16ToUtf8(std::u16string_view(&c, 1));
                    continue;
                }
                const uint8_t code = EscapeCode(t.Data + at);
                // Other escapes, the paragraph mark among them, are left out of the notation.
                if (!IsFieldMarkerCode(code)) continue;
                // A marker holds a handle and not a pointer. One that no longer leads to a field
                // is shown as "?" instead of being followed.
                const TField* f = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
                out += code == kEscFieldStart ? "[" + (f ? Utf16ToUtf8(f->Text) : "?") + "|" : "]";
            }
        }
        return out;
    }
    void CaretAt(int32_t par, int32_t offset) {
        // A selection left standing would be replaced by the insert commands, so it goes before
        // the caret is set.
        Doc.Selection->Clear();
        Doc.Caret = TDocPos{par, offset, 0, 0};
    }
    void Select(std::initializer_list<TDocRange> ranges) {
        Doc.Selection->Clear();
        bool first = true;
        for (const TDocRange& r : ranges) {
            // Range 0 is still there after Clear and is filled in place; only further ranges are
            // added. Adding the first as well would leave an extra one in front.
            if (first)
                *Doc.Selection->GetRange(0) = r;
            else
                Doc.Selection->Add(r);
            first = false;
        }
        // The caret goes to the start of the first range, so the list must not be empty.
        Doc.Caret = ranges.begin()->Start;
    }
    // Names match without regard to case, and the result is null if there is no such bookmark.
    TField* Named(std::u16string_view name) { return Doc.FieldIndex().FindBookmark(name); }
    // Gives the first match in the order of the Fields list. The class is checked as well as the
    // type, because only instruction fields are meant.
    TField* OfKind(uint8_t kind) {
        for (int32_t i = 0; i < Doc.Fields.Count; ++i)
            if (Doc.Fields.Item(i)->Class == kFieldInstruction && Doc.Fields.Item(i)->Type == kind)
                return Doc.Fields.Item(i);
        return nullptr;
    }
    // Runs the command, which must be recorded under the undo kind, and
    // checks that undo gives back the dump from before it and redo the
    // dump after it.
    void PerformAndCheckUndo(uint8_t kind, const std::function<void()>& command) {
        const std::string before = Dump();
        command();
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(Doc.CanUndo());
        EXPECT_EQ(Doc.OperationAt(Doc.UndoIndex)->Kind, kind);
        const std::string after = Dump();
        // Without this check a recorded command that did nothing would pass the undo and redo
        // comparisons.
        EXPECT_NE(after, before);
        Doc.Undo();
        EXPECT_EQ(Dump(), before);
        // The document is left with the command applied. Tests go on from there and use field
        // pointers obtained before the undo, so a field must keep its identity through undo and
        // redo.
        Doc.Redo();
        EXPECT_EQ(Dump(), after);
    }
    // The command is refused and leaves the document and its history as
    // they were.
    void ExpectRefused(const std::function<void()>& command) {
        const std::string before = Dump();
        // The history is compared too, since a refused command could restore the text and still
        // leave an entry behind.
        const bool couldUndo = Doc.CanUndo();
        EXPECT_THROW(command(), EEditRefused);
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(Doc.CanUndo(), couldUndo);
    }
};

// Making, renaming and removing bookmarks by name are recorded under the first kind, edited field
// texts and changed properties under the second.
constexpr uint8_t kUndoBookmarks = 42;
constexpr uint8_t kUndoFieldUpdate = 48;

// Reads "Go there or here." Field markers take up no offset, so "there" covers 3 to 8 and "here"
// 12 to 16; the tests below count on these numbers.
const char* const kLinkAndMark =
        "Go {\\field{\\*\\fldinst HYPERLINK \"http://a.example\"}{\\fldrslt there}} or "
        "{\\*\\bkmkstart Here}here{\\*\\bkmkend Here}.\\par";

// ---- inserting fields ----

TEST(FieldOperations, FieldOfKindSurroundsItsPlaceholder) {
    struct TCase {
        uint8_t Kind;
        const char16_t* Switches;  // none for 0
        const char* Shown;
    };
    // The field's text is its keyword followed by a space and the switches; empty switches add
    // nothing. The quoted literal in the date picture makes the result "day" whatever the clock
    // says, and "abc" counts as one word.
    const TCase cases[] = {
            {kFieldTypeNumWords, nullptr, "ab[NUMWORDS|1]c"},
            {kFieldTypePage, nullptr, "ab[PAGE|1]c"},
            {kFieldTypeDate, u"\\@ \"'day'\"", "ab[DATE \\@ \"'day'\"|day]c"},
            {kFieldTypeListNum, u"", "ab[LISTNUM|?]c"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Shown);
        TFieldDoc d("abc\\par");
        d.CaretAt(0, 2);
        TField* made = nullptr;
        const std::u16string switches = c.Switches ? c.Switches : u"";
        d.PerformAndCheckUndo(kUndoInsertField, [&] {
            // No switches are passed as 0, not as an empty string. The last argument is where the
            // command stores the field it made.
            d.Doc.PerformCmdArgs(kCmdInsertFieldOfKind, c.Kind, c.Switches ? Ptr(&switches) : 0, Ptr(&made));
        });
        EXPECT_EQ(d.Show(), c.Shown);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Type, c.Kind);
        // The caret stands behind the field.
        EXPECT_EQ(d.Doc.Caret.Offset, d.Doc.FieldRange(*made).End.Offset);
        EXPECT_EQ(d.Doc.FindFieldAt(TDocPos{0, 2, 0, 0}, nullptr, nullptr, kAnyFieldKind, kAnyFieldClass), made);
    }
}

TEST(FieldOperations, FieldOfKindReplacesTheSelection) {
    TFieldDoc d("abcdef\\par");
    // The range 1 to 4 covers "bcd", which gives way to the field and leaves "a" and "ef" around
    // it.
    d.Select({TDocRange{{0, 1, 0, 0}, {0, 4, 0, 0}}});
    const std::u16string switches = u"\\@ \"'now'\"";
    d.Doc.PerformCmdArgs(kCmdInsertFieldOfKind, kFieldTypeTime, Ptr(&switches), 0);
    EXPECT_EQ(d.Show(), "a[TIME \\@ \"'now'\"|now]ef");
    EXPECT_FALSE(d.Doc.HasSelection());
}

TEST(FieldOperations, FieldsNestAHundredDeep) {
    // Level k shows "a", the field of level k + 1, then "b".
    std::string body;
    // The text becomes a hundred times "a" and then a hundred times "b", so offset 100 is the
    // innermost point.
    for (int32_t level = 0; level < 100; ++level) body += "{\\field{\\*\\fldinst PAGE}{\\fldrslt a";
    for (int32_t level = 0; level < 100; ++level) body += "b}}";
    TFieldDoc d(body + "\\par");
    ASSERT_EQ(d.Doc.Fields.Count, 100);
    // Between the innermost "a" and "b": a new field goes inside all.
    d.CaretAt(0, 100);
    TField* inner = nullptr;
    d.PerformAndCheckUndo(kUndoInsertField,
                          [&] { d.Doc.PerformCmdArgs(kCmdInsertFieldOfKind, kFieldTypeNumChars, 0, Ptr(&inner)); });
    // The links to enclosing fields are followed next, and the undo and redo just made changed the
    // fields they describe.
    d.Doc.RebuildFieldIndex();
    int32_t depth = 0;
    for (const TField* f = inner; f; f = f->EnclosingAtStart) ++depth;
    // The new field itself and the hundred around it.
    EXPECT_EQ(depth, 101);

    std::vector<TFieldPropsChange> changes;
    // All 101 fields are changed at once, including those nested inside others in the same list,
    // so updating one field may remove the text that another one stands in.
    for (int32_t i = 0; i < d.Doc.Fields.Count; ++i)
        changes.push_back({d.Doc.Fields.Item(i), kFieldTypeSection, u"\\* \"unbalanced"});
    d.PerformAndCheckUndo(kUndoFieldUpdate, [&] { d.Doc.PerformCmdData(kCmdSetFieldProps, Ptr(&changes)); });
    // Each field's new result took in the fields inside it.
    EXPECT_EQ(d.Show(), "[SECTION \\* \"unbalanced|1]");
    d.Doc.RebuildFieldIndex();
    TList all;
    // The loop runs to the index's count and not to Fields.Count, which is why the index is
    // rebuilt just before.
    for (int32_t i = 0; i < d.Doc.FieldIndex().IndexedCount; ++i) all.Add(d.Doc.Fields.Item(i));
    d.PerformAndCheckUndo(kUndoRemoveFields, [&] { d.Doc.PerformCmdData(kCmdRemoveFields, Ptr(&all)); });
    EXPECT_EQ(d.Show(), "1");
}

TEST(FieldOperations, FieldAtCaretGoesBehindTheMarkersThere) {
    TFieldDoc d(kLinkAndMark);
    const int32_t afterLink = 8;  // "Go there"
    // Offset 8 is shared by the end of the link's text and the place behind its end marker. The
    // new field is expected behind the marker, outside the link.
    d.CaretAt(0, afterLink);
    auto field = std::make_unique<TField>(kFieldInstruction, kFieldTypeAuthor);
    field->Text = u"AUTHOR \\* Upper";
    d.PerformAndCheckUndo(kUndoInsertField,
                          [&] { d.Doc.PerformCmdData(kCmdInsertFieldAtCaret, Ptr(field.release())); });
    EXPECT_EQ(d.Show(), "Go [HYPERLINK \"http://a.example\"|there][AUTHOR \\* Upper|] or [Here|here].");
}

TEST(FieldOperations, BadFieldsAreRefused) {
    TFieldDoc d(kLinkAndMark);
    d.CaretAt(0, 1);
    const std::u16string control = u"\\* Upper\r";
    // The values are kept at full width so that they reach the command uncut: squeezed into a
    // byte, 1000 would turn into 232 and -1 into 255.
    for (const intptr_t kind : {0, 1, 36, 96, 255, -1, 1000}) {
        SCOPED_TRACE(kind);
        d.ExpectRefused([&] { d.Doc.PerformCmdData(kCmdInsertFieldOfKind, kind); });
    }
    // The carriage return in the switches is a control character, which an instruction may not
    // contain.
    d.ExpectRefused([&] { d.Doc.PerformCmdArgs(kCmdInsertFieldOfKind, kFieldTypePage, Ptr(&control), 0); });
    d.ExpectRefused([&] { d.Doc.PerformCmdData(kCmdInsertFieldAtCaret, 0); });
    // A field of the document is not given away.
    d.ExpectRefused([&] { d.Doc.PerformCmdData(kCmdInsertFieldAtCaret, Ptr(d.Named(u"Here"))); });
    d.ExpectRefused([&] {
        d.Doc.PerformCmdData(kCmdInsertFieldAtCaret, Ptr(std::make_unique<TField>(kFieldNoteText, 0).release()));
    });
    // "two words" is no valid name and "HERE" is already in use, as case does not count. This
    // command refuses a name in use, while kCmdInsertBookmark replaces its holder.
    for (const char16_t* name : {u"two words", u"HERE"})
        d.ExpectRefused([&] { d.Doc.PerformCmdData(kCmdInsertFieldAtCaret, Ptr(CreateBookmark(name).release())); });
    // Behind the paragraph mark.
    d.CaretAt(0, d.Doc.ParLength(0));
    // ParLength includes the paragraph mark: 17 characters and the mark give 18, and the caret set
    // above stands at that offset.
    d.ExpectRefused([&] { d.Doc.PerformCmdData(kCmdInsertFieldOfKind, kFieldTypePage); });
}

// ---- editing, re-kinding and removing fields ----

TEST(FieldOperations, EditedTextsAreKeptAsGiven) {
    // Unbalanced quotes, unknown switches: an instruction is kept as
    // written; its update makes of it what it can.
    for (const char16_t* text : {u"HYPERLINK \"http://b.example", u"HYPERLINK \\z \\q \"x\" \\", u"PAGE \\* Caps"}) {
        TFieldDoc d(kLinkAndMark);
        TField* link = d.OfKind(kFieldTypeHyperlink);
        const std::u16string instruction = text;
        d.PerformAndCheckUndo(kUndoFieldUpdate,
                              [&] { d.Doc.PerformCmdArgs(kCmdEditFieldText, Ptr(link), Ptr(&instruction), 0); });
        EXPECT_EQ(link->Text, instruction);
        std::u16string name;
        link->TypeName(name);
        // Whatever the text is, the field can still say what type it is.
        EXPECT_FALSE(name.empty());
    }
}

TEST(FieldOperations, AnEditedKeywordGivesTheFieldItsKind) {
    // The kind follows the instruction's keyword, as a file read back
    // gives it; undo brings both back.
    TFieldDoc d(kLinkAndMark);
    TField* link = d.OfKind(kFieldTypeHyperlink);
    // Neither the leading blanks nor the small letters keep the keyword from being recognised, and
    // both stay in the stored text.
    const std::u16string page = u"  page \\* roman";
    d.PerformAndCheckUndo(kUndoFieldUpdate, [&] { d.Doc.PerformCmdArgs(kCmdEditFieldText, Ptr(link), Ptr(&page), 0); });
    EXPECT_EQ(link->Type, kFieldTypePage);
    EXPECT_EQ(link->Text, page);
    // The helper above ends with the command redone, so one more undo is needed to see the old
    // kind again.
    d.Doc.Undo();
    EXPECT_EQ(link->Type, kFieldTypeHyperlink);
}

TEST(FieldOperations, RenamedBookmarkTakesThePlaceOfItsNamesake) {
    TFieldDoc d("{\\*\\bkmkstart One}a{\\*\\bkmkend One}b{\\*\\bkmkstart Two}c{\\*\\bkmkend Two}\\par");
    const std::u16string name = u"two";
    TField* one = d.Named(u"One");
    // "two" and "Two" are the same name, so the other bookmark loses its markers while its text,
    // the "c", stays.
    d.PerformAndCheckUndo(kUndoBookmarks, [&] { d.Doc.PerformCmdArgs(kCmdEditFieldText, Ptr(one), Ptr(&name), 0); });
    EXPECT_EQ(d.Show(), "[two|a]bc");
    // The same bookmark may change the case of its own name.
    const std::u16string upper = u"TWO";
    d.Doc.PerformCmdArgs(kCmdEditFieldText, Ptr(one), Ptr(&upper), 0);
    EXPECT_EQ(d.Show(), "[TWO|a]bc");
    const std::u16string digit = u"9 lives";
    // A name may not begin with a digit or contain a blank.
    d.ExpectRefused([&] { d.Doc.PerformCmdArgs(kCmdEditFieldText, Ptr(one), Ptr(&digit), 0); });
    // This field was never in the document. An edit of it must be refused even though its pointer
    // is valid and the new text is a good name.
    TField stranger(kFieldInstruction, kFieldTypePage);
    d.ExpectRefused([&] { d.Doc.PerformCmdArgs(kCmdEditFieldText, Ptr(&stranger), Ptr(&name), 0); });
}

TEST(FieldOperations, RemovedFieldsLeaveTheirText) {
    TFieldDoc d(kLinkAndMark);
    TList fields;
    fields.Add(d.OfKind(kFieldTypeHyperlink));
    TField stranger(kFieldInstruction, kFieldTypePage);
    fields.Add(&stranger);  // not the document's: skipped
    fields.Add(d.Named(u"Here"));
    // Only markers and instructions go; the results "there" and "here" become plain text. The
    // field that is not the document's must not make the whole command fail.
    d.PerformAndCheckUndo(kUndoRemoveFields, [&] { d.Doc.PerformCmdData(kCmdRemoveFields, Ptr(&fields)); });
    EXPECT_EQ(d.Show(), "Go there or here.");
    EXPECT_EQ(d.Doc.Fields.Count, 0);
}

TEST(FieldOperations, TableOfContentsGoesWithTheReferencesInside) {
    // The table of contents holds a link and a page reference. The second paragraph has a link to
    // the same target outside it, which must survive.
    TFieldDoc d(
            "{\\field{\\*\\fldinst TOC \\\\o}{\\fldrslt {\\field{\\*\\fldinst HYPERLINK \\\\l \"h\"}{\\fldrslt One}}"
            " {\\field{\\*\\fldinst PAGEREF h}{\\fldrslt 1}}}}\\par"
            "{\\field{\\*\\fldinst HYPERLINK \\\\l \"h\"}{\\fldrslt After}}\\par");
    d.CaretAt(0, 1);
    // The caret lies inside the table of contents, and one command removes it along with both
    // references it encloses.
    d.PerformAndCheckUndo(kUndoRemoveFields, [&] { d.Doc.PerformCmd(kCmdRemoveTocField); });
    EXPECT_EQ(d.Show(), "One 1/[HYPERLINK \\l \"h\"|After]");
    // Without a table of contents nothing happens.
    const int32_t index = d.Doc.UndoIndex;
    d.Doc.PerformCmd(kCmdRemoveTocField);
    EXPECT_EQ(d.Doc.UndoIndex, index);
    EXPECT_EQ(d.Show(), "One 1/[HYPERLINK \\l \"h\"|After]");
}

TEST(FieldOperations, FieldPropsChangeKindAndSwitches) {
    TFieldDoc d("{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}}\\par");
    std::vector<TFieldPropsChange> changes{{d.OfKind(kFieldTypePage), kFieldTypeSection, u"\\* roman"},
                                           {d.OfKind(kFieldTypeNumPages), kFieldTypeSectionPages, u""}};
    d.PerformAndCheckUndo(kUndoFieldUpdate, [&] { d.Doc.PerformCmdData(kCmdSetFieldProps, Ptr(&changes)); });
    // Results are computed anew: the section number 1 shows as "i" in roman numerals, and the 9
    // stored in the file gives way to the real page count of 1.
    EXPECT_EQ(d.Show(), "[SECTION \\* roman|i] of [SECTIONPAGES|1]");
    EXPECT_EQ(changes[0].Field->Type, kFieldTypeSection);

    // One bad entry refuses them all.
    TField stranger(kFieldInstruction, kFieldTypePage);
    // The three bad entries are a kind that cannot be set, switches with a line feed, and a field
    // that is not in the document.
    for (const TFieldPropsChange& bad : {TFieldPropsChange{d.OfKind(kFieldTypeSection), 40, u""},
                                         TFieldPropsChange{d.OfKind(kFieldTypeSection), kFieldTypePage, u"\\*\n"},
                                         TFieldPropsChange{&stranger, kFieldTypePage, u""}}) {
        // The good entry comes first, so applying entries one by one before checking them all
        // would show as a change.
        std::vector<TFieldPropsChange> two{changes[1], bad};
        d.ExpectRefused([&] { d.Doc.PerformCmdData(kCmdSetFieldProps, Ptr(&two)); });
    }
}

// ---- bookmarks ----

TEST(Bookmarks, ExistenceIgnoresCaseAndHiddenBookmarks) {
    TFieldDoc d(kLinkAndMark);
    EXPECT_TRUE(d.Doc.BookmarkExists(u"here"));
    EXPECT_TRUE(d.Doc.BookmarkExists(u"HERE"));
    EXPECT_FALSE(d.Doc.BookmarkExists(u"Her"));
    // The flag is set directly on the field and not by a command, so the index does not learn of
    // it until it is marked stale.
    d.Named(u"Here")->FieldFlags |= kFieldHiddenBookmark;
    d.Doc.FieldIndex().MarkStale();
    EXPECT_FALSE(d.Doc.BookmarkExists(u"Here"));
}

TEST(Bookmarks, ListInDocumentOrderOrByName) {
    TFieldDoc d(
            "{\\*\\bkmkstart zeta}a{\\*\\bkmkend zeta}{\\*\\bkmkstart Alpha}b{\\*\\bkmkend Alpha}"
            "{\\*\\bkmkstart mid}c{\\*\\bkmkend mid}\\par");
    auto names = [&] {
        const TStringList& list = BookmarkList(d.Doc);
        std::string out;
        for (int32_t i = 0; i < list.Count; ++i) out += Utf16ToUtf8(list.GetW(i)) + " ";
        return out;
    };
    // The options are global. The scope puts the old value back at the end, so the flag set below
    // does not reach other tests.
    TValueScope<int32_t> option(GeneralOptions.Flags, GeneralOptions.Flags & ~kGeneralBookmarksByName);
    EXPECT_EQ(names(), "zeta Alpha mid ");
    GeneralOptions.Flags |= kGeneralBookmarksByName;
    EXPECT_EQ(names(), "Alpha mid zeta ");
}

TEST(Bookmarks, SortedNamesFollowEveryChange) {
    // Forty bookmarks, some names differing only in case.
    std::string body;
    for (int32_t i = 0; i < 40; ++i) {
        // The letter advances by seven places each time and capitals alternate with small letters:
        // i = 1 gives "h1" and i = 2 gives "O2". The file order is thus far from alphabetical.
        const std::string name = std::string(1, char((i % 2 ? 'a' : 'A') + (i * 7) % 26)) + std::to_string(i % 13);
        body += "{\\*\\bkmkstart " + name + "}x{\\*\\bkmkend " + name + "}";
    }
    TFieldDoc d(body + "\\par");
    // Compares the two name lists of the index: they must have the same count, the sorted one must
    // be in order without regard to case, and each bookmark must appear in both under the same
    // name.
    auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        d.Doc.RebuildFieldIndex();
        const TStringList& order = *d.Doc.FieldIndex().BookmarkNames;
        const TStringList& sorted = *d.Doc.FieldIndex().SortedBookmarkNames;
        ASSERT_EQ(sorted.Count, order.Count);
        for (int32_t i = 1; i < sorted.Count; ++i)
            EXPECT_LE(sorted.CompareW(sorted.StringsW[i - 1], sorted.StringsW[i], TStrings::TCompare::WithoutCase), 0);
        for (int32_t i = 0; i < order.Count; ++i) {
            // The entry is looked up by its field object and not by its name, so a sorted entry
            // that kept an old name is caught by the comparison below.
            const int32_t at = sorted.IndexOfObject(order.GetObject(i));
            ASSERT_GE(at, 0);
            EXPECT_EQ(sorted.StringsW[at], order.StringsW[i]);
        }
    };
    check("reading");
    const std::u16string name = u"M1";
    d.CaretAt(0, 5);
    d.Doc.PerformCmdData(kCmdInsertBookmark, Ptr(&name));
    check("one made");
    const std::u16string renamed = u"b3";
    d.Doc.PerformCmdArgs(kCmdEditFieldText, Ptr(d.Named(u"M1")), Ptr(&renamed), 0);
    check("one renamed over another");
    TList all;
    // The fields are collected first and removed by a single command, so the positions in the list
    // do not shift during the walk.
    for (int32_t i = 0; i < d.Doc.Fields.Count; i += 2) all.Add(d.Doc.Fields.Item(i));
    d.Doc.PerformCmdData(kCmdRemoveFields, Ptr(&all));
    check("half removed");
    d.Doc.Undo();
    check("half back");
}

TEST(Bookmarks, SuggestedNames) {
    struct TCase {
        const char* Body;
        int32_t From, To;  // offsets in paragraph 0; equal for the caret
        const char* Name;
    };
    // In the second case offset 13 falls inside "Second", so the name begins with "cond". The
    // fourth stops after 40 characters, in the middle of the fourth word. In the sixth the range
    // holds only a blank, so a numbered default is used, and as Bookmark_1 is taken it becomes
    // Bookmark_2.
    const TCase cases[] = {
            // A leading digit, quotation marks and blanks; trailing "_" go.
            {"3 \\'93quoted\\'94 words here. Next one.\\par", 0, 0, "_3__quoted__words_here"},
            // From the caret to the sentence's end.
            {"First one. Second sentence.\\par", 13, 13, "cond_sentence"},
            // At most 40 characters of text.
            {"abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij\\par", 0, 54,
             "abcdefghij_abcdefghij_abcdefghij_abcdefg"},
            {"a{\\*\\bkmkstart Taken}b{\\*\\bkmkend Taken} Taken\\par", 3, 8, "Taken_1"},
            {"x {\\*\\bkmkstart Bookmark_1}b{\\*\\bkmkend Bookmark_1}\\par", 1, 2, "Bookmark_2"},
            // Leading "_" stay; backslash and braces are no name's.
            {"'\"' \\{back\\\\slash\\}\\par", 0, 16, "_____back_slash"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Body);
        TFieldDoc d(c.Body);
        const std::u16string name = SuggestBookmarkName(d.Doc, TDocRange{{0, c.From, 0, 0}, {0, c.To, 0, 0}});
        EXPECT_EQ(Utf16ToUtf8(name), c.Name);
        EXPECT_TRUE(IsValidBookmarkName(name));
    }
}

TEST(Bookmarks, EveryRangeGetsANameOfItsOwn) {
    TFieldDoc d("{\\*\\bkmkstart Part_2}a{\\*\\bkmkend Part_2} bb cc dd\\par");
    // The text reads "a bb cc dd", and the three ranges cover "bb", "cc" and "dd".
    d.Select({TDocRange{{0, 2, 0, 0}, {0, 4, 0, 0}}, TDocRange{{0, 5, 0, 0}, {0, 7, 0, 0}},
              TDocRange{{0, 8, 0, 0}, {0, 10, 0, 0}}});
    const std::u16string name = u"Part";
    d.PerformAndCheckUndo(kUndoBookmarks, [&] { d.Doc.PerformCmdData(kCmdInsertBookmark, Ptr(&name)); });
    // "Part" is free and goes to the first range. The next ones get a number; _2 is taken by the
    // existing bookmark, so they become Part_3 and Part_4, all in one undo step.
    EXPECT_EQ(d.Show(), "[Part_2|a] [Part|bb] [Part_3|cc] [Part_4|dd]");
}

// A note's text ends with its group in a file: a bookmark over the text's
// end mark ends in front of it, so that saving keeps it.
TEST(Bookmarks, ABookmarkEndsInFrontOfTheEndMarkOfANotesText) {
    TFieldDoc d("a{\\footnote\\ftnalt n}b\\par");
    // The control word \ftnalt turns the footnote into an endnote, so its text is found in the
    // endnotes story.
    const int32_t note = d.Doc.StoryFirstPar(kStoryEndnotes);
    const int32_t length = d.Doc.ParLength(note);
    // The range covers nothing but the end mark. With its end moved in front of the mark, the
    // bookmark becomes empty at length - 1.
    d.Select({TDocRange{{note, length - 1, 0, 0}, {note, length, 0, 0}}});
    const std::u16string name = u"End";
    d.PerformAndCheckUndo(kUndoBookmarks, [&] { d.Doc.PerformCmdData(kCmdInsertBookmark, Ptr(&name)); });
    const TField* mark = d.Named(name);
    ASSERT_NE(mark, nullptr);
    const TDocRange r = d.Doc.FieldRange(*mark);
    EXPECT_EQ(std::tuple(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset),
              std::tuple(note, length - 1, note, length - 1));
    TDoc reopened(false);
    ASSERT_NE(ReadRtfText(reopened, SavedRtf(d.Doc)), 0);
    reopened.PaginateToEnd();
    // Both documents are paginated before the dumps, so that they are compared in the same state.
    d.Doc.PaginateToEnd();
    EXPECT_EQ(DumpDocument(reopened, kDumpRtfRoundTrip), DumpDocument(d.Doc, kDumpRtfRoundTrip));
}

TEST(Bookmarks, ABookmarkOfTheNameIsReplaced) {
    TFieldDoc d(kLinkAndMark);
    d.CaretAt(0, 0);
    const std::u16string name = u"HERE";
    d.PerformAndCheckUndo(kUndoBookmarks, [&] { d.Doc.PerformCmdData(kCmdInsertBookmark, Ptr(&name)); });
    // The old bookmark's markers are gone from around "here", and the new one is empty because
    // there was no selection.
    EXPECT_EQ(d.Show(), "[HERE|]Go [HYPERLINK \"http://a.example\"|there] or here.");
    // A bookmark at the start of a field encloses it.
    d.Select({TDocRange{{0, 3, 0, 0}, {0, 8, 0, 0}}});
    const std::u16string around = u"Around";
    // The selection 3 to 8 is exactly the link's text, so both fields share their offsets and only
    // the order of the markers tells which is outside.
    d.Doc.PerformCmdData(kCmdInsertBookmark, Ptr(&around));
    EXPECT_EQ(d.Show(), "[HERE|]Go [Around|[HYPERLINK \"http://a.example\"|there]] or here.");
}

// Marking a place leaves the caret there, wherever the last edit left it.
TEST(Bookmarks, TheCaretStaysWhereMarksComeAndGo) {
    const std::u16string name = u"Here";
    const std::u16string entry = u"XE \"term\"";
    const std::u16string fresh = u"Fresh";
    // The commands capture the names by reference and pass their addresses on, so the strings are
    // declared ahead of the table and live through the loop.
    const std::function<void(TFieldDoc&)> commands[] = {
            [&](TFieldDoc& d) { d.Doc.PerformCmdData(kCmdInsertBookmark, Ptr(&fresh)); },
            [&](TFieldDoc& d) { d.Doc.PerformCmdData(kCmdInsertBookmark, Ptr(&name)); },
            [&](TFieldDoc& d) { d.Doc.PerformCmdData(kCmdRemoveBookmark, Ptr(&name)); },
            [&](TFieldDoc& d) { d.Doc.PerformCmdData(kCmdInsertIndexEntry, Ptr(&entry)); },
            [&](TFieldDoc& d) {
                TList fields;
                fields.Add(d.Named(name));
                d.Doc.PerformCmdData(kCmdRemoveFields, Ptr(&fields));
            },
    };
    int32_t k = 0;
    for (const auto& command : commands) {
        SCOPED_TRACE(k++);
        TFieldDoc d(std::string(kLinkAndMark) + " A second paragraph.\\par");
        d.CaretAt(0, 1);
        const std::u16string first = u"First";
        // This puts the latest edit into paragraph 0. A command that set the caret back to the
        // place of the last edit would then miss the position chosen next.
        d.Doc.PerformCmdData(kCmdInsertBookmark, Ptr(&first));
        d.CaretAt(1, 4);
        command(d);
        ASSERT_TRUE(d.Doc.CanUndo());
        // This holds also for the commands that change paragraph 0 while the caret is in paragraph
        // 1.
        EXPECT_EQ(std::tuple(d.Doc.Caret.Par, d.Doc.Caret.Offset), std::tuple(1, 4));
    }
}

TEST(Bookmarks, RemovedByName) {
    TFieldDoc d(kLinkAndMark);
    const std::u16string name = u"hErE";
    d.PerformAndCheckUndo(kUndoBookmarks, [&] { d.Doc.PerformCmdData(kCmdRemoveBookmark, Ptr(&name)); });
    EXPECT_FALSE(d.Doc.BookmarkExists(u"Here"));
    // An unknown name changes nothing and leaves no history entry.
    const int32_t index = d.Doc.UndoIndex;
    // The name went with the first removal, so this call finds nothing to do and returns without
    // refusing.
    d.Doc.PerformCmdData(kCmdRemoveBookmark, Ptr(&name));
    EXPECT_EQ(d.Doc.UndoIndex, index);
}

TEST(Bookmarks, NamesAreCheckedBeforeAnythingChanges) {
    TFieldDoc d(kLinkAndMark);
    d.CaretAt(0, 1);
    // The string with a nul is built with its length of 8, as it would otherwise end at the nul
    // and become the valid name "nul".
    for (const std::u16string& bad :
         {std::u16string(), std::u16string(u"two words"), std::u16string(u"1st"), std::u16string(u"tab\tname"),
          std::u16string(u"nul\0name", 8), std::u16string(u"quote\""), std::u16string(u"brace{")}) {
        SCOPED_TRACE(Utf16ToUtf8(bad));
        d.ExpectRefused([&] { d.Doc.PerformCmdData(kCmdInsertBookmark, Ptr(&bad)); });
    }
    d.ExpectRefused([&] { d.Doc.PerformCmdData(kCmdInsertBookmark, 0); });
    // A long name is a name.
    const std::u16string longName(10000, u'n');
    d.Doc.PerformCmdData(kCmdInsertBookmark, Ptr(&longName));
    // Looked up in capitals, the whole length still counts and case still does not.
    EXPECT_TRUE(d.Doc.BookmarkExists(std::u16string(10000, u'N')));
    EXPECT_TRUE(GoToBookmark(d.Doc, longName, false, nullptr));
}

TEST(Bookmarks, GoingToABookmark) {
    TFieldDoc d(kLinkAndMark);
    EXPECT_FALSE(GoToBookmark(d.Doc, u"nowhere", true, nullptr));
    // With true as third argument the bookmark's text is selected and the caret goes to its start;
    // with false, as further down, only the caret moves.
    EXPECT_TRUE(GoToBookmark(d.Doc, u"here", true, nullptr));
    ASSERT_TRUE(d.Doc.HasSelection());
    EXPECT_EQ(d.Doc.Selection->GetRange(0)->Start.Offset, 12);
    EXPECT_EQ(d.Doc.Selection->GetRange(0)->End.Offset, 16);
    EXPECT_EQ(d.Doc.Caret.Offset, 12);
    d.CaretAt(0, 0);
    EXPECT_TRUE(GoToBookmark(d.Doc, u"Here", false, nullptr));
    EXPECT_FALSE(d.Doc.HasSelection());
    EXPECT_EQ(d.Doc.Caret.Offset, 12);
}

TEST(Bookmarks, GoingToABookmarkLeavesHeaderFooterEditing) {
    TFieldDoc d("{\\header Head\\par}" + std::string(kLinkAndMark));
    std::vector<int32_t> commands;
    TValueScope<TRunUiCommand> hook(RunUiCommandHook(), [&](TDoc&, int32_t command) { commands.push_back(command); });
    GoToBookmark(d.Doc, u"Here", false, nullptr);
    EXPECT_TRUE(commands.empty());
    // Header editing is imitated by pointing HeaderFooterText at the first header or footer field;
    // the loop stops as soon as it is set.
    for (int32_t i = 0; i < d.Doc.Fields.Count && !d.Doc.HeaderFooterText; ++i)
        if (d.Doc.Fields.Item(i)->Class == kFieldHeaderFooter) d.Doc.HeaderFooterText = d.Doc.Fields.Item(i);
    ASSERT_NE(d.Doc.HeaderFooterText, nullptr);
    GoToBookmark(d.Doc, u"Here", false, nullptr);
    EXPECT_EQ(commands, std::vector<int32_t>{kUiCmdLeaveHeaderFooter});
    // The replaced hook does not really leave the header, so the pointer is cleared by hand before
    // the document goes.
    d.Doc.HeaderFooterText = nullptr;
}

TEST(Bookmarks, NextAndPreviousGoAround) {
    // Bookmarks A (1..2), B (4..5), C (7..8) of "0123456789".
    TFieldDoc d(
            "0{\\*\\bkmkstart A}1{\\*\\bkmkend A}23{\\*\\bkmkstart B}4{\\*\\bkmkend B}56"
            "{\\*\\bkmkstart C}7{\\*\\bkmkend C}89\\par");
    struct TCase {
        int32_t Caret;
        bool Next;
        int32_t Reached;  // the caret offset after the move
    };
    // Going forward takes the first bookmark that starts behind the caret: from 1, the start of A,
    // it is B at 4. Going back takes the last one that ends in front of the caret: from 5, where B
    // ends, it is A at 1, and only from 6 is it B. Past either end the search goes around.
    const TCase cases[] = {
            {0, true, 1},  {1, true, 4},  {3, true, 4},  {7, true, 1},  {9, true, 1},  {0, false, 7},
            {1, false, 7}, {2, false, 7}, {3, false, 1}, {5, false, 1}, {6, false, 4}, {9, false, 7},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Caret) + (c.Next ? " next" : " previous"));
        d.CaretAt(0, c.Caret);
        EXPECT_TRUE(c.Next ? GoToNextBookmark(d.Doc) : GoToPreviousBookmark(d.Doc));
        EXPECT_EQ(d.Doc.Caret.Offset, c.Reached);
        EXPECT_FALSE(d.Doc.HasSelection());
    }
    TFieldDoc none("text\\par");
    // Without bookmarks there is nothing to go around to, and both calls report it by returning
    // false.
    EXPECT_FALSE(GoToNextBookmark(none.Doc));
    EXPECT_FALSE(GoToPreviousBookmark(none.Doc));
}

}  // namespace
}  // namespace vlx
