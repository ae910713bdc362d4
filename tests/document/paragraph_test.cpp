/*
 * Tests a paragraph's text buffer and what is derived from it. The text is a run of items, either
 * two-byte characters or nine-byte escapes, and a position counts only the items that stand for a
 * character, so positions and byte offsets differ. Most tests fill a paragraph through Add and
 * then compare the walks over it, such as GetPlainText, CharAt, OffsetOfPos and ResolveRuns, with
 * values worked out by hand. Damaged text must raise EDamagedParagraph. The later tests cover
 * lines, saved layouts, the side record, indents and list labels. Plain texts come from a shared
 * pool, so each GetPlainText that succeeds needs its ReleasePlainText.
 */
#include "document/paragraph.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/lists.h"
#include "document/section.h"
#include "tests/document/paragraph_test_util.h"

namespace vlx {
namespace {

using test::Describe;
using test::EndMark;
using test::Esc;
using test::Fill;
using test::Txt;

// The stories are cleared first so that the paragraphs a test adds are indexed from 0. The
// document owns them: the pointers from Add hold until a test deletes the paragraph or the
// document goes.
class ParagraphTest : public testing::Test {
protected:
    ParagraphTest() { test::ClearStories(Doc); }
    TPar* Add(const std::vector<test::TItem>& items) {
        TPar* par = Doc.AddPar(kStoryMain);
        Fill(*par, items);
        return par;
    }
    // The copy is made while the TPlainText still holds its place in the pool, since the place is
    // given back on return. Length sets the size of the copy, so it does not depend on a
    // terminator.
    std::u16string Plain(TPar& par) {
        const TPlainText p(par);
        return std::u16string(p.Text, size_t(par.Length));
    }

    TDoc Doc;
};

// Escapes for breaks, cell ends, objects and special characters take one position each, while
// attributes and field markers take none. In the fourth case "ab", "c", the tab and the end mark
// make 5, and the bold escape adds nothing. The field values 7 and 8 name no field made here:
// counting does not need the object.
TEST_F(ParagraphTest, LengthCountsTextAndObjectsNotAttributes) {
    TSection section(&Doc);
    const struct {
        std::vector<test::TItem> items;
        int32_t length;
        std::u16string plain;
        char16_t last;
    } cases[] = {
            {{}, 0, u"", 0},
            {{EndMark()}, 1, u"\x02", 2},
            {{Esc(kEscSectionBreak, section.Handle)}, 1, u"\x03", 3},
            {{Esc(kEscCellEnd, 0)}, 1, u"\x04", 4},
            {{Txt(u"ab"), Esc(kCharBold, 1), Txt(u"c"), Esc(kEscSpecialChar, int32_t(kCharTab)), EndMark()},
             5,
             u"abc\x09\x02",
             2},
            {{Esc(kCharFont, 0), Esc(kEscFieldStart, 7), Txt(u"x"), Esc(kEscFieldEnd, 7), EndMark(), Esc(kCharBold, 1),
              Esc(kEscFieldEnd, 8)},
             2,
             u"x\x02",
             2},
            {{Txt(u"a"), Esc(kEscObject, 1), Esc(40, 5)}, 2, u"a\x0A", 10},  // an unknown code takes no position
    };
    for (const auto& c : cases) {
        TPar* par = Add(c.items);
        EXPECT_EQ(par->Length, c.length);
        EXPECT_EQ(Plain(*par), c.plain);
        EXPECT_EQ(par->LastChar(), c.last);
        for (int32_t i = 0; i < c.length; ++i) EXPECT_EQ(par->CharAt(i), c.plain[size_t(i)]);
        // Positions outside the text give 0 and do not raise, on either side.
        EXPECT_EQ(par->CharAt(c.length), 0);
        EXPECT_EQ(par->CharAt(-1), 0);
    }
    // Each plain text taken in the loop has been given back.
    EXPECT_EQ(PlainTextDepth(), 0);
}

// A unit 1 standing alone reads as damage, so AppendText must not let it in as text. The explicit
// length 5 keeps the string from ending at its zero, and the literal is split because "c" would
// otherwise be read as a further hex digit of \x01.
TEST_F(ParagraphTest, TextUnitsZeroAndOneAreLeftOut) {
    TPar* par =
            Add({Txt(std::u16string(u"a\0b\x01"
                                    "c",
                                    5))});
    EXPECT_EQ(par->Length, 3);
    EXPECT_EQ(Describe(*par), "abc");
}

// Bytes: bold 0 to 9, field start 9 to 18, "a" 18 to 20, "b" 20 to 22, italic 22 to 31, tab 31 to
// 40, end mark 40 to 49. The offset of a position is that of its own item, so the offset after "b"
// is 22 but the tab's offset is 31.
TEST_F(ParagraphTest, OffsetsOfPositions) {
    // [bold][field start] a b [italic] [tab] [end]
    TPar* par = Add({Esc(kCharBold, 1), Esc(kEscFieldStart, 3), Txt(u"ab"), Esc(kCharItalic, 1),
                     Esc(kEscSpecialChar, int32_t(kCharTab)), EndMark()});
    const struct {
        int32_t pos, offset, after;
    } cases[] = {
            {0, 18, 20},                // behind the escapes that take no position
            {1, 20, 22},  {2, 31, 40},  // the tab, behind the italic escape
            {3, 40, 49},  {4, 40, 49},  // clamped to the last position
            {-5, 18, 20},               // clamped to 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(par->OffsetOfPos(c.pos), c.offset) << c.pos;
        EXPECT_EQ(par->OffsetAfterPos(c.pos), c.after) << c.pos;
    }
    TPar* empty = Add({Esc(kCharBold, 1)});
    // With no position to clamp to, the offset is the end of the text, behind the one escape.
    EXPECT_EQ(empty->OffsetOfPos(0), 9);
}

// The offsets here count positions, not bytes: offset 3 asks for the format of "c", which is bold
// with size 30. Offsets past the end give the format at the end.
TEST_F(ParagraphTest, FormatsAlongTheTextAndMergedOverARange) {
    // a [bold] b [size 30] c [bold 0] d
    TPar* par = Add({Txt(u"a"), Esc(kCharBold, 1), Txt(u"b"), Esc(kCharSize, 30), Txt(u"c"), Esc(kCharBold, 0),
                     Txt(u"d"), EndMark()});
    const struct {
        int32_t offset, bold, size;
    } cases[] = {
            {0, 0, 24}, {1, 0, 24},  // the character before the offset; at 0 the first character
            {2, 1, 24}, {3, 1, 30}, {4, 0, 30}, {5, 0, 30}, {0x7FFFFFFF, 0, 30},
    };
    for (const auto& c : cases) {
        TCharFormat f;
        par->RawCharFormatAt(c.offset, f);
        EXPECT_EQ(f[kCharBold], c.bold) << c.offset;
        EXPECT_EQ(f[kCharSize], c.size) << c.offset;
    }
    // Merging the formats of "bcd": bold and size differ, the rest agrees.
    TCharFormat merged;
    // The first format is the base, and each further one knocks out the attributes in which it
    // differs. Bold runs 1, 1, 0 and size 24, 30, 30, so both become undefined.
    par->RawCharFormatAt(2, merged);
    for (int32_t offset = 3; offset <= 4; ++offset) {
        TCharFormat f;
        par->RawCharFormatAt(offset, f);
        UndefineDifferingCharAttrs(merged, f);
    }
    EXPECT_EQ(merged[kCharBold], kUndefined32);
    EXPECT_EQ(merged[kCharSize], kUndefined32);
    EXPECT_EQ(merged[kCharScale], 100);
}

// The values and U+0100 are chosen for their bytes of 0 and 1, which look like the units that
// bound an escape. A backward walk that took them for such a bound would land on other offsets
// than the forward one.
TEST_F(ParagraphTest, WalksForwardsAndBackwardsAlike) {
    TPar* par = Add({Txt(u"a"), Esc(kCharBold, 0x00010000), Txt(u"\x0100"), Esc(kEscFieldStart, 0x01000001), Txt(u"z"),
                     EndMark()});
    std::vector<int32_t> forward;
    for (int32_t at = 0; at < par->Text->Size; at += ItemSizeAt(*par->Text, at)) forward.push_back(at);
    std::vector<int32_t> backward;
    for (int32_t end = par->Text->Size; end > 0;) {
        end -= ItemSizeBefore(*par->Text, end);
        backward.insert(backward.begin(), end);
    }
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward.size(), 6u);
}

TEST_F(ParagraphTest, SkippingCharactersStopsAtTheNextEscapeAsAWalkDoes) {
    // Runs of characters of every length up to 9 (some with a zero byte)
    // between escapes, so that escapes stand at even and odd offsets and
    // anywhere within a group of units.
    const std::u16string chars = u"a\u0100b\u0201c\uFFFE\u2000d\u0300";
    std::vector<test::TItem> items;
    for (int32_t n = 0; n <= 9; ++n) {
        items.push_back(Txt(chars.substr(0, size_t(n))));
        // An escape is nine bytes long, so each one shifts the characters behind it between even
        // and odd offsets.
        items.push_back(Esc(kCharBold, n));
    }
    items.push_back(Txt(chars));
    items.push_back(EndMark());
    const TMemory& t = *Add(items)->Text;
    std::vector<int32_t> starts;
    for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) starts.push_back(at);
    // The end of the text is a valid start and limit too, so empty skips are covered.
    starts.push_back(t.Size);
    for (int32_t from : starts) {
        // Pairs with the end before the start are included; the skip must then return its start.
        for (int32_t end : starts) {
            int32_t walked = from;
            while (walked < end && ItemSizeAt(t, walked) == 2) walked += 2;
            EXPECT_EQ(SkipCharacters(t, from, end), walked) << from << " " << end;
        }
    }
    // A stray unit 1 stops the skip where reading it raises; so does an odd
    // byte left at the end.
    TMemory damaged;
    const char16_t units[] = {u'a', u'b', u'c', u'd', u'e', 1, u'f'};
    damaged.Append(units, int32_t(sizeof(units)));
    // The stray 1 is the sixth unit, at byte 10, so five characters are skipped.
    EXPECT_EQ(SkipCharacters(damaged, 0, damaged.Size), 10);
    // From byte 12 to a limit of 15 there is room for "f" and one byte more. The skip stops at 14,
    // since a single byte is no unit.
    EXPECT_EQ(SkipCharacters(damaged, 12, damaged.Size + 1), 14);
    damaged.SetSize(damaged.Size - 1);
    // Now only half of "f" is left, so nothing is skipped.
    EXPECT_EQ(SkipCharacters(damaged, 12, damaged.Size), 12);
}

TEST_F(ParagraphTest, DamagedTextIsReportedNotReadPast) {
    const auto cut = [](TPar& par, int32_t bytes) { par.Text->SetSize(par.Text->Size - bytes); };
    // An escape cut off at the end.
    for (int32_t bytes = 1; bytes < kEscapeSize; ++bytes) {
        // Each round needs a new paragraph, as the cut shortens its buffer for good. The failed
        // GetPlainText must give its place in the pool back itself, because no caller can release
        // a text it never got.
        TPar* par = Add({Txt(u"ab"), Esc(kCharBold, 1)});
        cut(*par, bytes);
        EXPECT_THROW(par->GetPlainText(), EDamagedParagraph) << bytes;
        EXPECT_EQ(PlainTextDepth(), 0);
        EXPECT_THROW(par->ResolveRuns(), EDamagedParagraph) << bytes;
        // A walk from the end cannot always tell a cut escape from text, but
        // it never reads outside the buffer.
        try {
            par->LastChar();
        } catch (const EDamagedParagraph&) {}
    }
    // A lone 1, and an escape whose end mark is missing.
    TPar* one = Add({Txt(u"ab")});
    WriteUnit(one->Text->Data + 2, 1);
    EXPECT_THROW(one->GetPlainText(), EDamagedParagraph);
    EXPECT_EQ(PlainTextDepth(), 0);
    TPar* open = Add({Txt(u"a"), Esc(kCharBold, 1), Txt(u"b")});
    // The escape starts at byte 2 behind "a", and its last unit is 7 bytes further on. CharAt(1)
    // has to pass over this escape to reach "b", and so meets the damage.
    WriteUnit(open->Text->Data + 2 + 7, 5);
    EXPECT_THROW(open->CharAt(1), EDamagedParagraph);
    // Length that disagrees with the text.
    TPar* longer = Add({Txt(u"ab")});
    // The buffer itself is sound here. Length is stored beside the text, so a walk that ends at
    // another count must report it.
    longer->Length = 3;
    EXPECT_THROW(longer->GetPlainText(), EDamagedParagraph);
}

TEST_F(ParagraphTest, StaleHandlesAreDamage) {
    auto section = std::make_unique<TSection>(&Doc);
    const THandle handle = section->Handle;
    TPar* par = Add({Txt(u"a"), Esc(kEscSectionBreak, handle)});
    EXPECT_EQ(par->SectionBreak(), section.get());
    // The escape holds a handle and not a pointer, so a section that is gone is noticed at the
    // look-up. ResolveRuns must fail before it changes the text or sets its flag, or the paragraph
    // would pass for resolved.
    section.reset();
    EXPECT_THROW(par->SectionBreak(), EDamagedParagraph);
    EXPECT_THROW(par->ResolveRuns(), EDamagedParagraph);
    // The text is left as it was.
    EXPECT_EQ(par->Text->Size, 2 + kEscapeSize);
    EXPECT_EQ(par->Flags & kParRunsResolved, 0);
}

TEST_F(ParagraphTest, SectionBreakIsFoundBehindMarkersAndAttributes) {
    TSection section(&Doc);
    // The section break is still the last character, since the field end and the bold escape
    // behind it take no position.
    TPar* par = Add({Txt(u"a"), Esc(kEscSectionBreak, section.Handle), Esc(kEscFieldEnd, 4), Esc(kCharBold, 1)});
    EXPECT_EQ(par->SectionBreak(), &section);
    TPar* plain = Add({Txt(u"a"), EndMark()});
    EXPECT_EQ(plain->SectionBreak(), nullptr);
}

TEST_F(ParagraphTest, IndexUsesTheCacheOnlyWhenItHolds) {
    TPar* a = Add({EndMark()});
    TPar* b = Add({EndMark()});
    // 0 is a valid index but belongs to the other paragraph, so a range check would not be enough:
    // the entry found there has to be this paragraph.
    b->CachedIndex = 0;
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(b->CachedIndex, 1);  // the look-up keeps what it found
    a->CachedIndex = 0;
    EXPECT_EQ(a->Index(), 0);
    // This paragraph was never added to the document's list, so there is no index to find.
    TPar loose(&Doc);
    EXPECT_EQ(loose.Index(), -1);
}

TEST_F(ParagraphTest, PlainTextPoolNestsAndCaches) {
    TPar* a = Add({Txt(u"one"), EndMark()});
    TPar* b = Add({Txt(u"two"), EndMark()});
    const char16_t* ta = a->GetPlainText();
    // The second text takes a place of its own, so the first pointer stays readable until both are
    // released.
    const char16_t* tb = b->GetPlainText();
    EXPECT_EQ(PlainTextDepth(), 2);
    EXPECT_EQ(std::u16string(ta), u"one\x02");
    EXPECT_EQ(std::u16string(tb), u"two\x02");
    ReleasePlainText();
    ReleasePlainText();

    // Caching leaves the depth at 0: the cached text is held apart from the nested ones.
    CacheParText(a);
    EXPECT_EQ(PlainTextDepth(), 0);
    EXPECT_EQ(CachedTextPar(), a);
    {
        const TPlainText cached(*a);
        EXPECT_EQ(PlainTextDepth(), 1);  // raised, so that the release balances
        EXPECT_EQ(std::u16string(cached.Text), u"one\x02");
    }
    EXPECT_EQ(a->CharAt(2), u'e');
    // A destroyed paragraph leaves the cache.
    Doc.Pars.Delete(Doc.Pars.IndexOf(a));
    EXPECT_EQ(CachedTextPar(), nullptr);
    EXPECT_EQ(PlainTextDepth(), 0);
}

// A section break counts as a hard break only when asked for. OnlyBreaksBefore(2) accepts a page
// and a column break in the first two positions, but not a line break, as the third case shows.
TEST_F(ParagraphTest, BreaksAndNoteNumbers) {
    TSection section(&Doc);
    const auto special = [](TSpecialChar k) { return Esc(kEscSpecialChar, int32_t(k)); };
    const struct {
        std::vector<test::TItem> items;
        bool hard, hardWithSection, noteNumber;
        bool onlyBreaksBefore2;
    } cases[] = {
            {{Txt(u"ab"), EndMark()}, false, false, false, false},
            {{special(kCharPageBreak), special(kCharColumnBreak), Txt(u"x"), EndMark()}, true, true, false, true},
            {{special(kCharPageBreak), special(kCharLineBreak), EndMark()}, true, true, false, false},
            {{Txt(u"a"), Esc(kEscSectionBreak, section.Handle)}, false, true, false, false},
            {{special(kCharNoteNumber), Txt(u" note"), EndMark()}, false, false, true, false},
    };
    for (const auto& c : cases) {
        TPar* par = Add(c.items);
        EXPECT_EQ(par->HasHardBreak(false), c.hard);
        EXPECT_EQ(par->HasHardBreak(true), c.hardWithSection);
        EXPECT_EQ(par->HasNoteNumberChar(), c.noteNumber);
        EXPECT_EQ(par->OnlyBreaksBefore(2), c.onlyBreaksBefore2);
        // There is nothing before position 0, so the answer is true for every text.
        EXPECT_TRUE(par->OnlyBreaksBefore(0));
    }
}

// Lines made by hand: [0, 5) soft-wrapped, [5, 9) ending in a line break,
// [9, 12).
void GiveLines(TPar& par) {
    EnsureList(par.Lines);
    const int32_t spans[][2] = {{0, 5}, {5, 4}, {9, 3}};
    for (const auto& s : spans) {
        TLine* line = par.AcquireLine();
        line->First = s[0];
        line->Count = s[1];
        // Count is read before the line is added, so it is the line's own index: 0, 1, 2.
        line->Index = par.Lines->Count;
        par.Lines->Add(line);
    }
}

// Positions 5 and 9 each lie where two lines meet, and only there do the hint and preferEarlier
// matter. Position 12, one behind the end mark, still belongs to the last line.
TEST_F(ParagraphTest, LineOfChar) {
    TPar* par = Add({Txt(u"abcdefgh"), Esc(kEscSpecialChar, int32_t(kCharLineBreak)), Txt(u"ij"), EndMark()});
    GiveLines(*par);
    const struct {
        int32_t pos, hint;
        bool preferEarlier;
        int32_t line;
    } cases[] = {
            {0, 0, false, 0},  {4, 0, false, 0}, {6, 0, false, 1}, {11, 0, false, 2},
            {12, 0, false, 2}, {5, 0, false, 0},  // soft wrap: the caret may stay at the end of the first line
            {5, 0, true, 0},   {5, 1, false, 1},  // the hint already lies on the line
            {9, 0, false, 2},                     // the line before ends with a line break
            {9, 0, true, 1},                      // unless the earlier line is preferred
    };
    for (const auto& c : cases)
        EXPECT_EQ(par->LineOfChar(c.pos, c.hint, c.preferEarlier), c.line) << c.pos << " " << c.hint;
    EXPECT_TRUE(par->LineAt(1)->EndsWithBreak());
    EXPECT_FALSE(par->LineAt(0)->EndsWithBreak());
    EXPECT_FALSE(par->IsPlaced());

    // Reformatting without resolving drops the layout and the resolved state.
    par->Flags |= kParLaidOut | kParRunsResolved;
    par->Reformat(false, 0);
    EXPECT_EQ(par->LineCount(), 0);
    EXPECT_EQ(par->Flags & (kParLaidOut | kParRunsResolved), 0);
}

TEST_F(ParagraphTest, SaveAndRestoreLayout) {
    TPar* par = Add({Txt(u"abc"), EndMark()});
    GiveLines(*par);
    par->Flags |= kParLaidOut;
    const std::string before = Describe(*par);
    TSavedParLayout saved;
    par->SaveLayout(saved);
    EXPECT_EQ(par->LineCount(), 0);
    EXPECT_EQ(par->Flags & kParLaidOut, 0);
    // Text added after saving must not survive. The saved layout brings back the text and its
    // length along with the lines and the flag, since lines are spans of positions in that text.
    par->AppendText(u"changed");
    par->RestoreLayout(saved);
    EXPECT_EQ(Describe(*par), before);
    EXPECT_EQ(par->Length, 4);
    EXPECT_EQ(par->LineCount(), 3);
    EXPECT_NE(par->Flags & kParLaidOut, 0);
}

// An empty paragraph's text lies in the paragraph itself; a longer one
// takes a block, and comes back once it is short again and compacted.
TEST_F(ParagraphTest, AShortTextStaysInsideTheParagraph) {
    TPar* empty = Add({EndMark()});
    EXPECT_TRUE(empty->Text->InLentRoom());
    TPar* par = Add({Txt(u"a text too long for the paragraph"), EndMark()});
    EXPECT_FALSE(par->Text->InLentRoom());
    const std::string full = Describe(*par);
    par->CompactText();
    EXPECT_EQ(par->Text->Capacity, par->Text->Size);
    EXPECT_EQ(Describe(*par), full);
    // This leaves the last nine bytes, the end mark's escape. Deleting in the buffer bypasses the
    // paragraph, so Length has to be set by hand to the one position left.
    par->Text->Delete(0, par->Text->Size - kEscapeSize);
    par->Length = 1;
    par->CompactText();
    EXPECT_TRUE(par->Text->InLentRoom());
    EXPECT_EQ(Describe(*par), Describe(*empty));
}

// Neither a label nor a spelling state, nor extras: no side record.
TEST_F(ParagraphTest, TheSideRecordLivesWhileItHoldsAPart) {
    TPar* par = Add({Txt(u"ab"), EndMark()});
    EXPECT_EQ(par->Side, nullptr);
    // Forgetting a state that was never there must not create the side record.
    par->ForgetSpellCheck();
    EXPECT_EQ(par->Side, nullptr);
    par->SetLabel(std::make_unique<TAutoListPar>(&Doc, par));
    par->EditExtras();
    // The empty extras go, but the label still needs the side record. Taking the label away
    // removes the last part and the record with it.
    par->DropEmptyExtras();
    EXPECT_EQ(par->ExtrasIfAny(), nullptr);
    ASSERT_NE(par->Side, nullptr);
    par->SetLabel(nullptr);
    EXPECT_EQ(par->Side, nullptr);
    par->MarkSpellChecked(0, 2);
    EXPECT_TRUE(par->SpellCheckCovers(0, 2));
    par->ForgetSpellCheck();
    EXPECT_FALSE(par->SpellCheckCovers(0, 2));
}

// 1440 units of indent make an inch, which is 16 * 96 = 1536 in the result. The first line starts
// at 1440 - 720 = 720, giving 768; a later line starts at the left indent, giving 1536.
TEST_F(ParagraphTest, LineStartX) {
    TPar* par = Add({Esc(kEscSpecialChar, int32_t(kCharPageBreak)), Txt(u"ab"), EndMark()});
    par->Format.LeftIndent = 1440;
    par->Format.FirstIndent = -720;
    const int32_t inch = 16 * 96;
    EXPECT_EQ(par->LineStartX(0), inch / 2);
    EXPECT_EQ(par->LineStartX(1), inch / 2);  // only a page break before
    EXPECT_EQ(par->LineStartX(2), inch);
    // In a draft view nothing hangs left of 0.
    par->Format.LeftIndent = 0;
    Doc.ViewMode = 1;
    // The first line would start at -720. It is moved to 0 and the later lines move with it by the
    // same 720, which keeps the hanging indent at 768.
    EXPECT_EQ(par->LineStartX(0), 0);
    EXPECT_EQ(par->LineStartX(2), inch / 2);
}

TEST_F(ParagraphTest, BorderSpaceBelow) {
    TPar* par = Add({Txt(u"a"), EndMark()});
    EXPECT_EQ(par->BorderSpaceBelow(), 0);
    TBorderSet set;
    InitBorderSet(set);
    // The 30 and the 100 of the bottom side add up to the 130 below. The label made for the same
    // paragraph takes no space of its own.
    set.Sides[kBorderBottom] = {30, 1, 0, 100, {0, 0, 0}};
    par->Format.Borders = int16_t(InternBorderSet(set));
    EXPECT_EQ(par->BorderSpaceBelow(), 130);
    TAutoListPar label(&Doc, par);
    EXPECT_EQ(label.BorderSpaceBelow(), 0);
}

// Each level covers one case: a bullet, a number text, and a label with nothing after it.
TEST_F(ParagraphTest, ListLabels) {
    TAutoList list;
    list.Levels[0].NumberStyle = kNumberBullet;
    list.Levels[1].NumberText = u"\x01.";
    list.Levels[2].FollowChar = kFollowNothing;
    TPar* par = Add({Txt(u"item"), EndMark()});
    std::u16string text;
    par->ListLabelText(text);
    EXPECT_EQ(text, u"");
    EXPECT_FALSE(par->IsNumbered());

    par->Format.List = int32_t(list.Handle);
    par->Format.ListLevel = 1;
    par->SetLabel(std::make_unique<TAutoListPar>(&Doc, par));
    TAutoListPar* label = par->Label();
    label->AppendText(u"1.\t");
    EXPECT_TRUE(par->HasListLabel());
    EXPECT_FALSE(label->HasListLabel());
    EXPECT_TRUE(par->IsNumbered());
    // Asking for the label text brings stale labels up to date first, which clears the document's
    // flag.
    Doc.ListLabelsStale = true;
    par->ListLabelText(text);
    EXPECT_FALSE(Doc.ListLabelsStale);
    // The tab at the end of the label comes back as a space. At level 2, where nothing follows the
    // label, the same text is returned unchanged.
    EXPECT_EQ(text, u"1. ");
    par->Format.ListLevel = 2;
    par->ListLabelText(text);
    EXPECT_EQ(text, u"1.\t");
    // A bullet is a list label but not a number.
    par->Format.ListLevel = 0;
    EXPECT_FALSE(par->IsNumbered());

    par->Format.List = 0x7FFFFFF0;  // no such list
    // A list handle that finds nothing is damage, not the same as having no list, which gave false
    // above.
    EXPECT_THROW(par->IsNumbered(), EDamagedParagraph);
}

}  // namespace
}  // namespace vlx
