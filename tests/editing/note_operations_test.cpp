#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "editing/note_operations.h"
#include "foundation/list.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "tests/document/field_index_check.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// A document read from RTF, with a window so that its commands are
// recorded.
struct TNoteDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    explicit TNoteDoc(const std::string& body) {
        EXPECT_NE(ReadRtfText(Doc, "{\\rtf1\\ansi " + body + "}"), 0);
        Doc.Form = &Window;
    }
    ~TNoteDoc() { Doc.Form = nullptr; }

    std::string Dump() {
        Doc.PaginateToEnd();
        return DumpDocument(Doc, kDumpNoTimes);
    }
    void Caret(int32_t par, int32_t offset) {
        Doc.Selection->Clear();
        Doc.Caret = TDocPos{par, offset, 0, 0};
    }
    // Runs the command as one "footnotes/endnotes" operation that undo
    // takes back and redo repeats, and that saving as RTF keeps.
    void Perform(uint8_t code, intptr_t data) {
        const std::string before = Dump();
        const int32_t operations = Doc.Operations.Count;
        Doc.PerformCmdData(code, data);
        ASSERT_EQ(Doc.Operations.Count, operations + 1);
        EXPECT_EQ(UndoName(Doc.Operations.Item(operations)->Kind), u"footnotes/endnotes");
        const std::string after = Dump();
        Doc.Undo();
        EXPECT_EQ(Dump(), before);
        Doc.Redo();
        EXPECT_EQ(Dump(), after);

        // Saved as RTF and read back, the notes come back whole: marks of
        // several characters, number marks and every story's text.
        const TValueScope user(GeneralOptions.UsrName, std::u16string(u"Tester"));
        TNoteDoc reopened("");
        ASSERT_NE(ReadRtfText(reopened.Doc, SavedRtf(Doc)), 0);
        for (int32_t story = kStoryMain; story <= kStoryEndnotes; ++story)
            EXPECT_EQ(reopened.Story(story), Story(story)) << story;
        reopened.Doc.PaginateToEnd();
        Doc.PaginateToEnd();
        EXPECT_EQ(DumpDocument(reopened.Doc, kDumpRtfRoundTrip), DumpDocument(Doc, kDumpRtfRoundTrip));
    }
    // The paragraphs of a story in order: their plain text without the
    // paragraph marks, joined by "|".
    std::string Story(int32_t story) {
        std::string out;
        const int32_t first = Doc.StoryFirstPar(story);
        for (int32_t p = first; p < first + Doc.StoryParCounts[story]; ++p) {
            const TPlainText plain(*Doc.Par(p));
            if (p > first) out += "|";
            out += Utf16ToUtf8(std::u16string(plain.Text, size_t(Doc.Par(p)->Length - 1)));
        }
        return out;
    }
    std::vector<TField*> FieldsOfClass(uint8_t fieldClass) {
        std::vector<TField*> out;
        for (int32_t i = 0; i < Doc.Fields.Count; ++i)
            if (Doc.Fields.Item(i)->Class == fieldClass) out.push_back(Doc.Fields.Item(i));
        return out;
    }
};

TEST(InsertNote, FootnotesAndEndnotesWithAndWithoutCustomMarks) {
    struct TCase {
        uint8_t Kind;
        std::u16string Mark;
        bool Selected;  // "Hello" is selected and replaced by the mark
        std::string Main;
        std::string Note;
    };
    // The automatic number shows as a special character in plain text.
    const TCase cases[] = {
            {1, u"", false, "Hello\x01 world.", "\x01 "},
            {2, u"", false, "Hello\x01 world.", "\x01 "},
            {1, u"*", true, "* world.", "* "},
            {2, u"ab", false, "Helloab world.", "ab "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TNoteDoc d("Hello world.\\par Second.\\par");
        if (c.Selected) {
            d.Doc.Selection->SetRange(0, 0, 0, 5);
            d.Doc.Caret = TDocPos{0, 5, 0, 0};
        } else {
            d.Caret(0, 5);
        }
        TInsertNote_Options options;
        options.NoteKind = c.Kind;
        options.CustomMark = c.Mark;
        d.Perform(kCmdInsertNote, intptr_t(&options));
        EXPECT_EQ(d.Doc.StoryParCounts[c.Kind], 1);
        EXPECT_EQ(d.Doc.StoryParCounts[3 - c.Kind], 0);
        const TPlainText main(*d.Doc.Par(0));
        std::string text = Utf16ToUtf8(std::u16string(main.Text, size_t(d.Doc.Par(0)->Length - 1)));
        for (char& ch : text)
            if (ch < 32) ch = 1;
        std::string note = d.Story(c.Kind);
        for (char& ch : note)
            if (ch < 32) ch = 1;
        EXPECT_EQ(text, c.Main);
        EXPECT_EQ(note, c.Note);
        // The caret stands behind the mark and the blank of the note.
        const int32_t markLength = std::max<int32_t>(1, int32_t(c.Mark.size()));
        EXPECT_EQ(d.Doc.Caret.Par, d.Doc.StoryFirstPar(c.Kind));
        EXPECT_EQ(d.Doc.Caret.Offset, markLength + 1);
        // The mark and the text point at each other.
        const std::vector<TField*> marks = d.FieldsOfClass(kFieldNoteMark);
        ASSERT_EQ(marks.size(), 1u);
        ASSERT_NE(marks[0]->Linked, nullptr);
        EXPECT_EQ(marks[0]->Linked->Linked, marks[0]);
        EXPECT_EQ(marks[0]->Linked->NoteKind, c.Kind - 1);
        EXPECT_EQ((marks[0]->FieldFlags & kFieldAutoNumbered) != 0, c.Mark.empty());
        EXPECT_EQ(d.FieldsOfClass(kFieldNoteNumber).size(), 1u);
        // The note text has its style.
        const int32_t notePar = d.Doc.StoryFirstPar(c.Kind);
        EXPECT_EQ(d.Doc.StyleAt(d.Doc.Par(notePar)->Format.Style)->Name,
                  c.Kind == 1 ? u"Footnote Text" : u"Endnote Text");
    }
}

TEST(InsertNote, NotesFollowTheOrderOfTheirMarks) {
    TNoteDoc d("First.\\par Second.\\par");
    TInsertNote_Options options;
    options.CustomMark = u"b";
    d.Caret(1, 6);
    d.Perform(kCmdInsertNote, intptr_t(&options));
    options.CustomMark = u"a";
    d.Caret(0, 5);
    d.Perform(kCmdInsertNote, intptr_t(&options));
    EXPECT_EQ(d.Story(kStoryFootnotes), "a |b ");
}

// Each new note's text is placed by its neighbours while the texts stand
// in order: in front, behind and between the others, the story keeps the
// order of the marks after every note, and undo and redo of every note
// give back each state in turn.
TEST(InsertNote, EachNewNoteTakesItsPlaceAmongOrderedNotes) {
    const std::vector<std::vector<int32_t>> orders{{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}, {1, 3, 0, 4, 2}};
    for (const auto& order : orders) {
        TNoteDoc d("Pa.\\par Pb.\\par Pc.\\par Pd.\\par Pe.\\par");
        std::string inserted(5, ' ');
        std::vector<std::string> states{d.Dump()};
        for (const int32_t par : order) {
            TInsertNote_Options options;
            options.CustomMark = std::u16string(1, char16_t(u'a' + par));
            d.Caret(par, 2);
            d.Doc.PerformCmdData(kCmdInsertNote, intptr_t(&options));
            inserted[size_t(par)] = char('a' + par);
            std::string expected;
            for (const char c : inserted)
                if (c != ' ') expected += (expected.empty() ? "" : "|") + std::string(1, c) + " ";
            EXPECT_EQ(d.Story(kStoryFootnotes), expected) << "after the note of paragraph " << par;
            ASSERT_EQ(FieldIndexDisagreement(d.Doc), "") << par;
            states.push_back(d.Dump());
        }
        for (size_t k = order.size(); k-- > 0;) {
            d.Doc.Undo();
            EXPECT_EQ(d.Dump(), states[k]) << "undo to " << k;
        }
        for (size_t k = 1; k <= order.size(); ++k) {
            d.Doc.Redo();
            EXPECT_EQ(d.Dump(), states[k]) << "redo to " << k;
        }
    }
}

// Notes put in one by one, taken back by undo and put in again by redo are
// followed by the field index without a scan of the text: a field that was
// there before keeps the stamp of the last scan, and the index agrees with
// a scan after every step; so too with raised note marks and the document
// laid out after every step, as a window lays it out.
TEST(InsertNote, TheFieldIndexFollowsNotesWithoutAScan) {
    for (const bool laidOut : {false, true}) {
        SCOPED_TRACE(laidOut ? "laid out" : "not laid out");
        const std::string raisedMarks =
                "{\\stylesheet{\\*\\cs10\\super footnote reference;}{\\*\\cs11\\super endnote reference;}}";
        TNoteDoc d((laidOut ? raisedMarks : std::string()) +
                   "{\\*\\bkmkstart Mark}Alpha beta{\\*\\bkmkend Mark} gamma.{\\footnote \\chftn  Old note.}\\par "
                   "Second {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} paragraph.\\par Third paragraph here.\\par");
        TFieldIndex& index = d.Doc.FieldIndex();
        if (laidOut) d.Doc.PaginateToEnd();
        index.RebuildFieldIndex();
        const TField* mark = index.FindBookmark(u"Mark");
        ASSERT_NE(mark, nullptr);
        struct TPlace {
            int32_t Par;
            int32_t Offset;
            uint8_t Kind;
        };
        const std::vector<TPlace> places{{2, 5, kStoryFootnotes},  {0, 3, kStoryFootnotes}, {1, 7, kStoryEndnotes},
                                         {0, 17, kStoryFootnotes}, {2, 20, kStoryEndnotes}, {1, 2, kStoryFootnotes}};
        auto followed = [&](const std::string& step) {
            const uint32_t stamp = mark->ScanStamp;
            if (laidOut) d.Doc.PaginateToEnd();
            index.RebuildFieldIndex();
            EXPECT_EQ(mark->ScanStamp, stamp) << "the text was scanned after " << step;
            ASSERT_EQ(FieldIndexDisagreement(d.Doc), "") << step;
        };
        for (size_t i = 0; i < places.size(); ++i) {
            d.Caret(places[i].Par, places[i].Offset);
            TInsertNote_Options options;
            options.NoteKind = places[i].Kind;
            // Every other note numbered automatically, the others marked a, b, ...
            if (i % 2 == 1) options.CustomMark = std::u16string(1, char16_t(u'a' + i));
            d.Doc.PerformCmdData(kCmdInsertNote, intptr_t(&options));
            followed("note " + std::to_string(i));
        }
        // In the order of their marks.
        const std::string footnotes = "b |d |\x10 Old note.|f |\x10 ";
        EXPECT_EQ(d.Story(kStoryFootnotes), footnotes);
        EXPECT_EQ(d.Story(kStoryEndnotes), "\x10 |\x10 ");
        for (size_t i = 0; i < places.size(); ++i) {
            d.Doc.Undo();
            followed("undo " + std::to_string(i));
        }
        for (size_t i = 0; i < places.size(); ++i) {
            d.Doc.Redo();
            followed("redo " + std::to_string(i));
        }
        EXPECT_EQ(d.Story(kStoryFootnotes), footnotes);
    }
}

// More notes than the field index logs slot shifts for before it numbers
// every slot again: inserted in scattered order, all undone and all redone,
// the index follows them without a scan and agrees with one at the end.
TEST(InsertNote, ManyNotesPastTheSlotLogNeedNoScan) {
    constexpr int32_t kNotes = 200;
    std::string body = "{\\*\\bkmkstart Mark}First{\\*\\bkmkend Mark} paragraph.\\par ";
    for (int32_t i = 1; i < kNotes; ++i) body += "Paragraph " + std::to_string(i) + ".\\par ";
    TNoteDoc d(body);
    TFieldIndex& index = d.Doc.FieldIndex();
    index.RebuildFieldIndex();
    const TField* mark = index.FindBookmark(u"Mark");
    ASSERT_NE(mark, nullptr);
    const uint32_t stamp = mark->ScanStamp;
    auto noScan = [&](const char* step) {
        index.RebuildFieldIndex();
        EXPECT_EQ(mark->ScanStamp, stamp) << "the text was scanned after " << step;
    };
    TInsertNote_Options options;
    for (int32_t i = 0; i < kNotes; ++i) {
        d.Caret(i * 7 % kNotes, 4);
        d.Doc.PerformCmdData(kCmdInsertNote, intptr_t(&options));
    }
    noScan("the notes");
    ASSERT_EQ(FieldIndexDisagreement(d.Doc), "");
    const std::string notes = d.Story(kStoryFootnotes);
    const uint32_t rescanned = mark->ScanStamp;
    for (int32_t i = 0; i < kNotes; ++i) d.Doc.Undo();
    for (int32_t i = 0; i < kNotes; ++i) d.Doc.Redo();
    index.RebuildFieldIndex();
    EXPECT_EQ(mark->ScanStamp, rescanned) << "the text was scanned after undo and redo";
    ASSERT_EQ(FieldIndexDisagreement(d.Doc), "");
    EXPECT_EQ(d.Story(kStoryFootnotes), notes);
}

TEST(InsertNote, RefusedInsideNotesHeadersAndFootersAndForBadOptions) {
    TNoteDoc d("Body.{\\footnote \\chftn  Note text.}\\par{\\header Head.\\par}");
    ASSERT_GT(d.Doc.StoryParCounts[kStoryFootnotes], 0);
    ASSERT_GT(d.Doc.StoryParCounts[kStoryHeaderFooter], 0);
    const std::string before = d.Dump();
    struct TCase {
        int32_t Story;
        uint8_t Kind;
        std::u16string Mark;
    };
    const TCase cases[] = {
            {kStoryFootnotes, 1, u""},
            {kStoryHeaderFooter, 2, u""},
            {kStoryMain, 0, u""},
            {kStoryMain, 3, u""},
            {kStoryMain, 1, std::u16string(u"a\x1D", 2)},
    };
    for (const TCase& c : cases) {
        d.Caret(d.Doc.StoryFirstPar(c.Story), 1);
        TInsertNote_Options options;
        options.NoteKind = c.Kind;
        options.CustomMark = c.Mark;
        EXPECT_THROW(d.Doc.PerformCmdData(kCmdInsertNote, intptr_t(&options)), EEditRefused) << c.Story;
        EXPECT_EQ(d.Dump(), before);
    }
}

TEST(ConvertNotes, OneOrAllNotesChangeKindAndStory) {
    TNoteDoc d("One.\\par Two.\\par Three.\\par");
    TInsertNote_Options options;
    for (int32_t p = 2; p >= 0; --p) {
        options.CustomMark = std::u16string(1, char16_t(u'a' + p));
        d.Caret(p, 3);
        d.Perform(kCmdInsertNote, intptr_t(&options));
    }
    ASSERT_EQ(d.Story(kStoryFootnotes), "a |b |c ");
    // The second note becomes an endnote; its text moves and takes the
    // endnote style.
    std::vector<TField*> marks = d.FieldsOfClass(kFieldNoteMark);
    TField* second = nullptr;
    for (TField* m : marks)
        if (m->Linked && d.Doc.FieldRange(*m).Start.Par == 1) second = m->Linked;
    ASSERT_NE(second, nullptr);
    TList one;
    one.Add(second);
    d.Perform(kCmdConvertNotes, intptr_t(&one));
    EXPECT_EQ(d.Story(kStoryFootnotes), "a |c ");
    EXPECT_EQ(d.Story(kStoryEndnotes), "b ");
    EXPECT_EQ(second->NoteKind, 1);
    EXPECT_EQ(d.Doc.StyleAt(d.Doc.Par(d.Doc.StoryFirstPar(kStoryEndnotes))->Format.Style)->Name, u"Endnote Text");
    // Converting all: the endnote comes back, the footnotes go, and each
    // story stays in the order of the marks.
    TList all;
    for (TField* f : d.FieldsOfClass(kFieldNoteText)) all.Add(f);
    d.Perform(kCmdConvertNotes, intptr_t(&all));
    EXPECT_EQ(d.Story(kStoryFootnotes), "b ");
    EXPECT_EQ(d.Story(kStoryEndnotes), "a |c ");
    // A list naming something that is not a note changes nothing.
    const std::string before = d.Dump();
    TList bad;
    bad.Add(marks[0]);
    EXPECT_THROW(d.Doc.PerformCmdData(kCmdConvertNotes, intptr_t(&bad)), EEditRefused);
    EXPECT_EQ(d.Dump(), before);
}

// Deleting reference marks deletes their note texts, the texts that end
// their story too, which may leave the story without paragraphs. Undo
// brings them back, and the document saves and reads back with its notes.
TEST(DeleteNotes, DeletedMarksTakeTheirTextsAlongUpToTheStoryEnd) {
    const struct {
        const char* Name;
        TDocPos Start, End;
        std::string Footnotes, Endnotes;
    } cases[] = {
            {"the first footnote", {0, 0, 0, 0}, {0, 4, 0, 0}, "# b", "# c"},
            {"the last footnote", {1, 0, 0, 0}, {1, 4, 0, 0}, "# a", "# c"},
            {"both footnotes", {0, 2, 0, 0}, {1, 4, 0, 0}, "", "# c"},
            {"the only endnote", {2, 0, 0, 0}, {2, 6, 0, 0}, "# a|# b", ""},
            {"every note", {0, 0, 0, 0}, {2, 6, 0, 0}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TNoteDoc d(
                "One{\\footnote \\chftn  a}.\\par Two{\\footnote \\chftn  b}.\\par "
                "Three{\\footnote\\ftnalt \\chftn  c}.\\par End.\\par");
        auto notes = [&](int32_t story) {
            std::string text = d.Story(story);
            for (char& ch : text)
                if (ch > 0 && ch < 32) ch = '#';
            return text;
        };
        ASSERT_EQ(notes(kStoryFootnotes), "# a|# b");
        ASSERT_EQ(notes(kStoryEndnotes), "# c");
        const std::string before = d.Dump();
        TDocPos start = c.Start;
        TDocPos end = c.End;
        d.Doc.PerformCmdFlags(kCmdDeleteText, 0, 0, reinterpret_cast<intptr_t>(&end),
                              reinterpret_cast<intptr_t>(&start));
        EXPECT_EQ(notes(kStoryFootnotes), c.Footnotes);
        EXPECT_EQ(notes(kStoryEndnotes), c.Endnotes);
        EXPECT_EQ(d.FieldsOfClass(kFieldNoteText).size(), d.FieldsOfClass(kFieldNoteMark).size());
        const std::string after = d.Dump();
        TNoteDoc reopened("");
        ASSERT_NE(ReadRtfText(reopened.Doc, SavedRtf(d.Doc)), 0);
        EXPECT_EQ(reopened.Story(kStoryFootnotes), d.Story(kStoryFootnotes));
        EXPECT_EQ(reopened.Story(kStoryEndnotes), d.Story(kStoryEndnotes));
        d.Doc.Undo();
        EXPECT_EQ(d.Dump(), before);
        d.Doc.Redo();
        EXPECT_EQ(d.Dump(), after);
    }
}

// Text typed at the very start of a note's text goes into the note, and
// redo gives back what the edit made.
TEST(DeleteNotes, TextTypedAtTheStartOfANoteStaysInIt) {
    TNoteDoc d("Hello world.\\par");
    d.Caret(0, 5);
    TInsertNote_Options options;
    options.NoteKind = 2;
    d.Perform(kCmdInsertNote, intptr_t(&options));
    const int32_t notePar = d.Doc.StoryFirstPar(kStoryEndnotes);
    const std::string before = d.Dump();
    TDocPos at{notePar, 0, 0, 0};
    d.Caret(notePar, 0);
    TMemory typed;
    typed.AppendWideString(u"xy");
    d.Doc.PerformCmdFlags(kCmdReplaceText, reinterpret_cast<intptr_t>(&at), 0, reinterpret_cast<intptr_t>(&typed),
                          reinterpret_cast<intptr_t>(&at));
    const std::string after = d.Dump();
    d.Doc.RebuildFieldIndex();
    const std::vector<TField*> blocks = d.FieldsOfClass(kFieldNoteText);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(d.Doc.FieldRange(*blocks[0]).Start.Offset, 0);
    d.Doc.Undo();
    EXPECT_EQ(d.Dump(), before);
    d.Doc.Redo();
    EXPECT_EQ(d.Dump(), after);
    // Saved and read back, the number mark behind the typed text is one.
    const TValueScope user(GeneralOptions.UsrName, std::u16string(u"Tester"));
    TNoteDoc reopened("");
    ASSERT_NE(ReadRtfText(reopened.Doc, SavedRtf(d.Doc)), 0);
    reopened.Doc.PaginateToEnd();
    EXPECT_EQ(DumpDocument(reopened.Doc, kDumpRtfRoundTrip), DumpDocument(d.Doc, kDumpRtfRoundTrip));
}

// A note whose reference stands in a table cell or in hidden text is
// inserted, saved and deleted with its reference like any other.
TEST(DeleteNotes, ReferencesInACellOrHiddenText) {
    for (const char* body : {"\\trowd\\cellx3000\\cellx6000\\intbl Cell one\\cell two\\cell\\row\\pard End.\\par",
                             "{\\v Hidden words} shown.\\par End.\\par"}) {
        SCOPED_TRACE(body);
        TNoteDoc d(body);
        d.Caret(0, 4);
        TInsertNote_Options options;
        options.NoteKind = 1;
        d.Perform(kCmdInsertNote, intptr_t(&options));
        ASSERT_EQ(d.Doc.StoryParCounts[kStoryFootnotes], 1);
        TDocPos start{0, 2, 0, 0};
        TDocPos end{0, 6, 0, 0};
        d.Doc.PerformCmdFlags(kCmdDeleteText, 0, 0, reinterpret_cast<intptr_t>(&end),
                              reinterpret_cast<intptr_t>(&start));
        EXPECT_EQ(d.Doc.StoryParCounts[kStoryFootnotes], 0);
        EXPECT_TRUE(d.FieldsOfClass(kFieldNoteText).empty());
    }
}

TEST(FormatNotes, SettingsAndReferenceFormatsAreOneStepOnlyWhenChanged) {
    TNoteDoc d("Body.\\par");
    TInsertNote_Options options;
    d.Caret(0, 4);
    d.Perform(kCmdInsertNote, intptr_t(&options));
    options.NoteKind = 2;
    d.Caret(0, 2);
    d.Perform(kCmdInsertNote, intptr_t(&options));

    TDoc& doc = d.Doc;
    const int32_t last = doc.StoryLastPar(kStoryMain);
    TSection& section = *doc.SectionOfPar(0);
    TCharFormat formats[2] = {doc.NoteFormats[0], doc.NoteFormats[1]};
    // The same settings record nothing.
    int32_t operations = doc.Operations.Count;
    doc.BeginOperation(kUndoOperation);
    FormatNotes(doc, 0, last, section.FootnoteSettings, section.EndnoteSettings, formats);
    doc.EndOperation(doc.PopOperation());
    EXPECT_EQ(doc.Operations.Count, operations);

    // New settings and a bold footnote reference format.
    TNoteSettings footnotes = section.FootnoteSettings;
    footnotes.NumberFormat = 9;
    TNoteSettings endnotes = section.EndnoteSettings;
    endnotes.NumberFormat = 1;
    formats[0][kCharBold] = 1;
    const std::string before = d.Dump();
    doc.BeginOperation(kUndoOperation);
    FormatNotes(doc, 0, last, footnotes, endnotes, formats);
    doc.EndOperation(doc.PopOperation());
    ASSERT_EQ(doc.Operations.Count, operations + 1);
    EXPECT_EQ(section.FootnoteSettings.NumberFormat, 9);
    EXPECT_EQ(section.EndnoteSettings.NumberFormat, 1);
    EXPECT_EQ(doc.NoteFormats[0][kCharBold], 1);
    // Footnote marks are bold now, endnote marks are not.
    for (TField* mark : d.FieldsOfClass(kFieldNoteMark)) {
        TCharFormat f;
        doc.MergedCharFormat(doc.FieldRange(*mark), f);
        EXPECT_EQ(f[kCharBold], mark->Linked->NoteKind == 0 ? 1 : 0);
    }
    doc.Undo();
    EXPECT_EQ(d.Dump(), before);
}

}  // namespace
}  // namespace vlx
