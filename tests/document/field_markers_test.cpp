// Field markers across edits: which markers an insertion, deletion or
// replacement carries to the edit point, which fields go whole and which
// stay where they are; undo putting every marker back in its order; the
// recorded marker steps; note texts sorted into the order of their marks.
//
// Paragraph texts are written with their markers: "[n" is the start and
// "]n" the end marker of field n, "¶" the paragraph mark (markers after it
// stand behind it), "/" separates paragraphs.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/paragraph.h"
#include "document/undo_steps.h"
#include "editing/typing.h"
#include "foundation/encoding.h"
#include "graphics/format_attributes.h"
#include "tests/document/field_index_check.h"
#include "tests/document/undo_test_util.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

using test::Bytes;
using test::InOperation;

// A field of a case: its class and kind.
struct TFieldKind {
    uint8_t Class = kFieldInstruction;
    uint8_t Type = kFieldTypeHyperlink;
};
constexpr TFieldKind kLink{kFieldInstruction, kFieldTypeHyperlink};
constexpr TFieldKind kMark{kFieldBookmark, 0};
constexpr TFieldKind kNoteMark{kFieldNoteMark, 0};
constexpr TFieldKind kNoteText{kFieldNoteText, 0};

class TMarkedDoc {
public:
    // Paragraphs of the main text, then of the footnote story (after "#").
    TMarkedDoc(const std::string& text, const std::vector<TFieldKind>& kinds) : Doc(std::make_unique<TDoc>()) {
        TDoc& d = *Doc;
        d.InitNewDocument();
        d.Pars.Clear();
        for (int32_t& c : d.StoryParCounts) c = 0;
        for (const TFieldKind& k : kinds) {
            auto f = std::make_unique<TField>(k.Class, k.Type);
            if (k.Class == kFieldBookmark) f->Text = u"mark";
            Fields.push_back(d.AdoptField(std::move(f)));
        }
        const std::u16string all = Utf8ToUtf16(text);
        int32_t story = kStoryMain;
        TPar* par = nullptr;
        for (size_t i = 0; i < all.size(); ++i) {
            const char16_t c = all[i];
            if (c == u'#') {
                story = kStoryFootnotes;
                par = nullptr;
                continue;
            }
            if (c == u'/') {
                par = nullptr;
                continue;
            }
            if (!par) par = d.AddPar(story);
            if ((c == u'[' || c == u']') && i + 1 < all.size()) {
                TField* f = Fields.at(size_t(all[++i] - u'1'));
                par->AppendCode(c == u'[' ? kEscFieldStart : kEscFieldEnd, int32_t(f->Handle));
            } else if (c == u'¶') {
                par->AppendSpecialChar(kCharParEnd);
            } else {
                par->AppendText(std::u16string_view(&c, 1));
            }
        }
        d.StateFlags[kStateFieldIndexStale] = 1;
        d.StateFlags[kStateUntouched] = 0;
        d.Caret = TDocPos{0, 0, 0, 0};
    }

    // The paragraphs in the notation above.
    std::string Show() const {
        std::map<THandle, int32_t> number;
        for (size_t k = 0; k < Fields.size(); ++k) number[Fields[k]->Handle] = int32_t(k) + 1;
        std::string out;
        for (int32_t p = 0; p < Doc->Pars.Count; ++p) {
            if (p > 0) out += p == Doc->StoryFirstPar(kStoryFootnotes) ? "#" : "/";
            const TMemory& t = *Doc->Par(p)->Text;
            for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) {
                if (ItemSizeAt(t, at) != kEscapeSize) {
                    char16_t c;
                    std::memcpy(&c, t.Data + at, 2);
                    out += Utf16ToUtf8(std::u16string_view(&c, 1));
                    continue;
                }
                const uint8_t code = EscapeCode(t.Data + at);
                const int32_t value = EscapeValue(t.Data + at);
                if (IsFieldMarkerCode(code)) {
                    out += code == kEscFieldStart ? "[" : "]";
                    const auto it = number.find(THandle(value));
                    out += it == number.end() ? std::string("?") : std::to_string(it->second);
                } else if (code == kEscSpecialChar && value == kCharParEnd) {
                    out += "¶";
                }
            }
        }
        return out;
    }

    std::unique_ptr<TDoc> Doc;
    std::vector<TField*> Fields;
};

TDocPos P(int32_t par, int32_t offset) { return TDocPos{par, offset, 0, 0}; }

// The edit, the text after it, and the text after undo (the original) and
// redo (the edited one) again. The dumps list the fields in the order of
// the field list, which a stale index has not put in text order yet (how
// many steps the index follows before it leaves the order to a scan is its
// own affair): each dump is of the index as a scan leaves it.
void ExpectEdit(TMarkedDoc& m, const std::function<void(TDoc&)>& edit, const std::string& expected) {
    TDoc& doc = *m.Doc;
    auto dump = [&doc] {
        doc.RebuildFieldIndex();
        return DumpDocument(doc);
    };
    const std::string before = m.Show();
    const std::string dumpBefore = dump();
    InOperation(doc, [&] { edit(doc); });
    EXPECT_EQ(m.Show(), expected);
    const std::string dumpAfter = dump();
    doc.Undo();
    EXPECT_EQ(m.Show(), before) << "undo";
    EXPECT_EQ(dump(), dumpBefore) << "undo";
    doc.Redo();
    EXPECT_EQ(m.Show(), expected) << "redo";
    EXPECT_EQ(dump(), dumpAfter) << "redo";
}

enum TEditKind { kDelete, kInsert, kReplace };

struct TMarkerCase {
    const char* Name;
    const char* Text;
    std::vector<TFieldKind> Kinds;
    TEditKind Edit;
    TDocPos Start;
    TDocPos End;  // deletions and replacements
    const char16_t* Inserted;
    const char* Expected;
    TDocState Flag = kStateUntouched;  // a state flag set around the edit (kStateUntouched: none)
};

class FieldMarkersAcrossEdits : public ::testing::TestWithParam<TMarkerCase> {};

TEST_P(FieldMarkersAcrossEdits, MarkersFollowTheRulesAndUndoRestoresThemInOrder) {
    const TMarkerCase& c = GetParam();
    TMarkedDoc m(c.Text, c.Kinds);
    const std::vector<uint8_t> text = Bytes(c.Inserted ? c.Inserted : u"");
    ExpectEdit(
            m,
            [&](TDoc& doc) {
                const bool flag = c.Flag != kStateUntouched;
                if (flag) doc.PushState(c.Flag);
                switch (c.Edit) {
                    case kDelete: doc.DeleteRange(c.Start, 0, c.End); break;
                    case kInsert: doc.InsertText(text, c.Start, 0); break;
                    case kReplace: ReplaceWithText(doc, c.Start, c.End, 0, text); break;
                }
                if (flag) doc.PopState();
            },
            c.Expected);
}

const TMarkerCase kMarkerCases[] = {
        // Deleting a range.
        {"OnlyTheStartMarker", "ab[1cd]1ef¶", {kLink}, kDelete, P(0, 1), P(0, 3), nullptr, "a[1d]1ef¶"},
        {"OnlyTheEndMarker", "ab[1cd]1ef¶", {kLink}, kDelete, P(0, 3), P(0, 5), nullptr, "ab[1c]1f¶"},
        {"FieldStrictlyInside", "xa[1bc]1dy¶", {kLink}, kDelete, P(0, 1), P(0, 5), nullptr, "xy¶"},
        {"ExactlyTheResult", "a[1bc]1d¶", {kLink}, kDelete, P(0, 1), P(0, 3), nullptr, "ad¶"},
        {"ExactlyTheResultKept",
         "a[1bc]1d¶",
         {kLink},
         kDelete,
         P(0, 1),
         P(0, 3),
         nullptr,
         "a[1]1d¶",
         kStateFieldKeepsMarkers},
        {"ResultAndMore", "a[1bc]1de¶", {kMark}, kDelete, P(0, 1), P(0, 4), nullptr, "ae¶"},
        {"EmptyBookmarkAtTheStart", "a[1]1bc¶", {kMark}, kDelete, P(0, 1), P(0, 2), nullptr, "a[1]1c¶"},
        {"TwoStartsKeepTheirOrder",
         "a[1[2bc]2d]1e¶",
         {kLink, kMark},
         kDelete,
         P(0, 0),
         P(0, 2),
         nullptr,
         "[1[2c]2d]1e¶"},
        {"WholeParagraphCoveredKept",
         "a¶/[1bc¶]1/d¶",
         {kMark},
         kDelete,
         P(1, 0),
         P(2, 0),
         nullptr,
         "a¶/[1]1d¶",
         kStateFieldKeepsMarkers},
        // The end marker at a paragraph end.
        {"ParMarkAfterTheEnd", "a[1bc]1¶/de¶", {kMark}, kDelete, P(0, 3), P(1, 0), nullptr, "a[1bc]1de¶"},
        {"EndMarkerAtAParStart", "a[1bc¶/d]1e¶", {kLink}, kDelete, P(1, 0), P(1, 1), nullptr, "a[1bc¶]1/e¶"},
        {"EmptyFieldAtAParStart", "ab¶/[1]1cd¶", {kLink}, kDelete, P(1, 0), P(1, 1), nullptr, "ab¶/[1]1d¶"},
        {"WholeParagraphsFromAFieldStart", "[1ab¶/cd]1e¶", {kMark}, kDelete, P(0, 0), P(1, 0), nullptr, "cde¶"},
        // Typing at each side of a marker.
        {"TypingAtALinkStart", "a[1b]1c¶", {kLink}, kInsert, P(0, 1), {}, u"X", "aX[1b]1c¶"},
        {"TypingAtALinkEnd", "a[1b]1c¶", {kLink}, kInsert, P(0, 2), {}, u"X", "a[1b]1Xc¶"},
        {"TypingAtABookmarkStart", "a[1b]1c¶", {kMark}, kInsert, P(0, 1), {}, u"X", "a[1Xb]1c¶"},
        {"TypingAtABookmarkEnd", "a[1b]1c¶", {kMark}, kInsert, P(0, 2), {}, u"X", "a[1b]1Xc¶"},
        {"EnterAtABookmarkStart", "a[1b]1c¶", {kMark}, kInsert, P(0, 1), {}, u"X\r", "aX¶/[1b]1c¶"},
        {"TypingIntoAnEmptyBookmark", "a[1]1c¶", {kMark}, kInsert, P(0, 1), {}, u"X", "a[1]1Xc¶"},
        // Replacing a range.
        {"ReplacingALinkStart", "ab[1cd]1ef¶", {kLink}, kReplace, P(0, 1), P(0, 3), u"XY", "aXY[1d]1ef¶"},
        {"ReplacingALinkEnd", "ab[1cd]1ef¶", {kLink}, kReplace, P(0, 3), P(0, 5), u"XY", "ab[1cXY]1f¶"},
        {"ReplacingJustBehindANoteMark", "a[1*]1bc¶", {kNoteMark}, kReplace, P(0, 2), P(0, 3), u"X", "a[1*]1Xc¶"},
        {"ReplacingAtABookmarkStart", "a[1b]1c¶", {kMark}, kReplace, P(0, 1), P(0, 1), u"X", "aX[1b]1c¶"},
        // A link that is exactly the replaced text goes first, even where
        // the deletion would keep the markers of a field it takes whole.
        {"ReplacingExactlyALink", "ab[1cd]1ef¶", {kLink}, kReplace, P(0, 2), P(0, 4), u"XY", "abXYef¶"},
        {"ReplacingExactlyALinkWhoseMarkersWouldStay",
         "ab[1cd]1ef¶",
         {kLink},
         kReplace,
         P(0, 2),
         P(0, 4),
         u"XY",
         "abXYef¶",
         kStateFieldKeepsMarkers},
        {"ReplacingALinkAndMore", "ab[1cd]1ef¶", {kLink}, kReplace, P(0, 2), P(0, 5), u"XY", "abXYf¶"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FieldMarkersAcrossEdits, ::testing::ValuesIn(kMarkerCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FieldMarkerCommands, TypingAndDeletingCarryTheMarkersAndUndoPutsThemBack) {
    TMarkedDoc m("ab[1cd]1ef¶", {kLink});
    TDoc& doc = *m.Doc;
    // With a window, as far as the command entry is concerned: commands
    // leave history entries.
    TDocFormBase window(doc);
    doc.Form = &window;
    const std::string original = m.Show();
    doc.Caret = P(0, 2);
    TMemory x;
    x.AppendWideString(u"X");
    doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&x), 0);
    EXPECT_EQ(m.Show(), "abX[1cd]1ef¶");
    TDocPos start = P(0, 1);
    TDocPos end = P(0, 4);
    doc.Perform(kCmdDeleteText, 0, 0, 0, reinterpret_cast<intptr_t>(&end), reinterpret_cast<intptr_t>(&start));
    EXPECT_EQ(m.Show(), "a[1d]1ef¶");
    doc.Undo();
    EXPECT_EQ(m.Show(), "abX[1cd]1ef¶");
    doc.Undo();
    EXPECT_EQ(m.Show(), original);
    doc.Form = nullptr;
}

TEST(FieldMarkerSteps, NewMarkersEncloseFieldsAtTheSamePlacesAndRemovalIsOneStep) {
    TMarkedDoc m("a[1b]1c¶", {kLink, kMark});
    TDoc& doc = *m.Doc;
    TField& mark = *m.Fields[1];
    doc.Fields.Remove(&mark);  // a new field, not in the text yet
    ExpectEdit(
            m, [&](TDoc& d) { d.InsertFieldMarkersAt(mark, 0, 2, 0, 1); }, "a[2[1b]1]2c¶");
    ExpectEdit(
            m, [&](TDoc& d) { d.RemoveField(m.Fields[0]); }, "a[2b]2c¶");
    EXPECT_EQ(doc.Fields.IndexOf(m.Fields[0]), -1);
    ExpectEdit(
            m,
            [&](TDoc& d) {
                d.MoveFieldMarker(mark, 0, 0, 1, 1, 2);
                d.MoveFieldMarker(mark, 0, 0, 0, 1, 3);
            },
            "a[2bc]2¶");
}

TEST(FieldMarkerSteps, MovingParagraphsKeepsANoteTextStartingAtTheTop) {
    TMarkedDoc m("x¶#[1A¶/B¶/C¶]1", {kNoteText});
    TDoc& doc = *m.Doc;
    auto move = [](TDoc& d, bool fieldSafe) {
        auto step = std::make_unique<TMoveParsOperation>(d);
        step->From = 2;
        step->Count = 1;
        step->To = 1;
        step->FieldSafe = fieldSafe ? 1 : 0;
        TSubOperation::Do(std::move(step));
    };
    ExpectEdit(
            m, [&](TDoc& d) { move(d, true); }, "x¶#[1B¶/A¶/C¶]1");
    doc.Undo();
    ExpectEdit(
            m, [&](TDoc& d) { move(d, false); }, "x¶#B¶/[1A¶/C¶]1");
}

TEST(FieldMarkerSteps, NoteTextsFollowTheOrderOfTheirMarks) {
    // Marks 1 and 2 in the text; their note texts 3 (of mark 2) and 4 (of
    // mark 1, two paragraphs) stand the other way round.
    TMarkedDoc m("a[1*]1b[2*]2c¶#[3P¶]3/[4Q¶/R¶]4", {kNoteMark, kNoteMark, kNoteText, kNoteText});
    m.Fields[0]->Linked = m.Fields[3];
    m.Fields[3]->Linked = m.Fields[0];
    m.Fields[1]->Linked = m.Fields[2];
    m.Fields[2]->Linked = m.Fields[1];
    ExpectEdit(
            m, [](TDoc& d) { d.SortNoteTexts(); }, "a[1*]1b[2*]2c¶#[4Q¶/R¶]4/[3P¶]3");
    // Nothing moves while markers are taken out.
    TDoc& doc = *m.Doc;
    doc.Undo();
    doc.DetachedMarkers.emplace_back();
    InOperation(doc, [&] { doc.SortNoteTexts(); });
    EXPECT_EQ(m.Show(), "a[1*]1b[2*]2c¶#[3P¶]3/[4Q¶/R¶]4");
    doc.DetachedMarkers.clear();
}

TEST(FieldMarkerSteps, NoteTextsOfManyNotesFollowTheOrderOfTheirMarks) {
    // Marks 1 to 4 in the text, their note texts 5 to 8 in the story in
    // another order; a paragraph that is no note text goes behind them.
    const std::string sorted = "#[5A¶]5/[6B¶]6/[7C¶]7/[8D¶/E¶]8";
    const struct {
        const char* Notes;
        std::string Expected;
    } cases[] = {
            {"#[8D¶/E¶]8/[7C¶]7/[6B¶]6/[5A¶]5", sorted}, {"#[6B¶]6/[7C¶]7/[8D¶/E¶]8/[5A¶]5", sorted},
            {"#[8D¶/E¶]8/[5A¶]5/[6B¶]6/[7C¶]7", sorted}, {"#[5A¶]5/[7C¶]7/[6B¶]6/[8D¶/E¶]8", sorted},
            {"#[7C¶]7/[8D¶/E¶]8/[5A¶]5/[6B¶]6", sorted}, {"#[6B¶]6/X¶/[5A¶]5/[7C¶]7/[8D¶/E¶]8", sorted + "/X¶"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Notes);
        TMarkedDoc m(std::string("a[1*]1b[2*]2c[3*]3d[4*]4e¶") + c.Notes,
                     {kNoteMark, kNoteMark, kNoteMark, kNoteMark, kNoteText, kNoteText, kNoteText, kNoteText});
        for (size_t k = 0; k < 4; ++k) {
            m.Fields[k]->Linked = m.Fields[k + 4];
            m.Fields[k + 4]->Linked = m.Fields[k];
        }
        // The field list in text order, as the undo leaves it.
        m.Doc->RebuildFieldIndex();
        ExpectEdit(
                m, [](TDoc& d) { d.SortNoteTexts(); }, "a[1*]1b[2*]2c[3*]3d[4*]4e¶" + c.Expected);
    }
}

// Note texts moved among themselves take their fields along: the index
// follows each move without a scan and agrees with one, through undo and
// redo. A link from one note text into the next stays with neither group
// of a move: the index leaves that to a scan.
TEST(FieldMarkerSteps, NoteTextsMovedIntoOrderAreFollowedByTheFieldIndex) {
    const struct {
        const char* Notes;
        bool Followed;
    } cases[] = {
            {"#[5A¶]5/[7C¶]7/[6B¶]6/[8D¶/E¶]8", true},
            {"#[8D¶/E¶]8/[7C¶]7/[6B¶]6/[5A¶]5", true},
            {"#[6B¶]6/X¶/[5A¶]5/[7C¶]7/[8D¶/E¶]8", true},
            {"#[6B[9¶]6/[5A]9¶]5/[7C¶]7/[8D¶/E¶]8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Notes);
        std::vector<TFieldKind> kinds{kNoteMark, kNoteMark, kNoteMark, kNoteMark,
                                      kNoteText, kNoteText, kNoteText, kNoteText};
        if (!c.Followed) kinds.push_back(kLink);
        TMarkedDoc m(std::string("a[1*]1b[2*]2c[3*]3d[4*]4e¶") + c.Notes, kinds);
        for (size_t k = 0; k < 4; ++k) {
            m.Fields[k]->Linked = m.Fields[k + 4];
            m.Fields[k + 4]->Linked = m.Fields[k];
        }
        TDoc& doc = *m.Doc;
        doc.RebuildFieldIndex();
        InOperation(doc, [&] { doc.SortNoteTexts(); });
        EXPECT_EQ(doc.FieldIndex().IsStale(), !c.Followed);
        EXPECT_EQ(FieldIndexDisagreement(doc), "");
        doc.Undo();
        EXPECT_EQ(doc.FieldIndex().IsStale(), !c.Followed) << "undo";
        EXPECT_EQ(FieldIndexDisagreement(doc), "") << "undo";
        doc.Redo();
        EXPECT_EQ(FieldIndexDisagreement(doc), "") << "redo";
    }
}

TEST(FieldMarkerSteps, DeletingOrTypingOverAReferenceMarkDeletesItsNote) {
    const std::vector<uint8_t> typed = Bytes(u"X");
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        TMarkedDoc m("a[1*]1b¶#[2P¶]2/[3Q¶]3", {kNoteMark, kNoteText, kNoteText});
        m.Fields[0]->Linked = m.Fields[1];
        m.Fields[1]->Linked = m.Fields[0];
        ExpectEdit(
                m,
                [&](TDoc& d) {
                    if (replace)
                        ReplaceWithText(d, P(0, 1), P(0, 2), 0, typed);
                    else
                        d.DeleteRange(P(0, 1), 0, P(0, 2));
                },
                replace ? "aXb¶#[3Q¶]3" : "ab¶#[3Q¶]3");
    }
}

// Every field of the list has its start marker in the text and, at or
// behind it, its end marker.
void ExpectWholeFields(const TDoc& doc) {
    std::map<THandle, std::pair<TDocPos, TDocPos>> found;
    std::map<THandle, int32_t> seen;
    for (int32_t p = 0; p < doc.Pars.Count; ++p) {
        const TMemory& t = *doc.Par(p)->Text;
        int32_t position = 0;
        for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) {
            if (ItemSizeAt(t, at) != kEscapeSize) {
                ++position;
                continue;
            }
            const uint8_t code = EscapeCode(t.Data + at);
            if (IsFieldMarkerCode(code)) {
                const THandle h = THandle(EscapeValue(t.Data + at));
                (code == kEscFieldStart ? found[h].first : found[h].second) = P(p, position);
                seen[h] |= code == kEscFieldStart ? 1 : 2;
            }
            if (IsPositionCode(code)) ++position;
        }
    }
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        const THandle h = doc.Fields.Item(i)->Handle;
        ASSERT_EQ(seen[h], 3) << "field " << i << " of class " << int(doc.Fields.Item(i)->Class);
        EXPECT_LE(CompareDocPos(found[h].first, found[h].second), 0) << "field " << i;
    }
}

// Corpus documents with bookmarks, hyperlinks, fields and notes: random
// deletions and insertions in the main text keep every field whole, and
// undo and redo give back the documents before and after.
TEST(FieldMarkersInCorpus, RandomEditsKeepFieldsWholeAndUndoRestoresThem) {
    const std::string folder = std::string(VLX_CORPUS) + "/rtf/";
    int32_t edited = 0;
    for (const char* file : {"pandoc__bookmark.rtf", "pandoc__link.rtf", "rtfpipe__rtf2xml_Hyperlink.rtf",
                             "jsword__doc_apachepoi_test-fields.doc.rtf", "jsword__doc_apachepoi_footnote.doc.rtf"}) {
        SCOPED_TRACE(file);
        if (!std::filesystem::exists(folder + file)) continue;
        TDoc doc;
        ASSERT_NE(ReadRtfText(doc, ReadFileBytes(folder + file)), 0);
        ExpectWholeFields(doc);
        std::mt19937 rng(11);
        const std::vector<uint8_t> typed = Bytes(u"xy");
        for (int32_t step = 0; step < 40; ++step) {
            const int32_t last = doc.StoryLastPar(kStoryMain);
            auto pick = [&](int32_t par) {
                return P(par, std::uniform_int_distribution<int32_t>(0, doc.Par(par)->Length - 1)(rng));
            };
            TDocPos a = pick(std::uniform_int_distribution<int32_t>(0, last)(rng));
            TDocPos b = pick(std::uniform_int_distribution<int32_t>(a.Par, std::min(a.Par + 2, last))(rng));
            if (CompareDocPos(b, a) < 0) std::swap(a, b);
            const int32_t kind = step % 2;
            const std::string before = DumpDocument(doc);
            try {
                InOperation(doc, [&] {
                    if (kind == 0) doc.DeleteRange(a, 0, b);
                    if (kind == 1) doc.InsertText(typed, a, 0);
                });
            } catch (const EEditRefused&) {
                continue;
            }
            ExpectWholeFields(doc);
            const std::string after = DumpDocument(doc);
            if (after == before) continue;  // an empty range: no operation recorded
            ++edited;
            doc.Undo();
            ASSERT_EQ(DumpDocument(doc), before) << "undo of step " << step;
            doc.Redo();
            ASSERT_EQ(DumpDocument(doc), after) << "redo of step " << step;
        }
    }
    EXPECT_GT(edited, 40);
}

}  // namespace
}  // namespace vlx
