// The document window's context menu on the headless display: the hit
// test's objects, the groups of what lies at the caret in documents made by
// other programs, the separators between groups, the right press's rules
// for text, selections, in-line objects and header areas, the keyboard's
// menu below the caret line, the right release and the middle button.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/selection_formats.h"
#include "foundation/settings.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_context_menu.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/menus.h"

namespace vlx::testing {
namespace {

// The first command of each group's menu, by group index.
constexpr int32_t kGroupFirstCommand[16] = {3420, 12000, 15000, 15110, 4900,  4545, 4620, 5065,
                                            5066, 5051,  9320,  9321,  15910, 5331, 5810, 15130};

// Recovers the set of groups from a built menu, so tests can compare it with the kMenuGroup masks.
// A group counts as present when its first command turns up at any depth; for example command 5065
// is index 7 and sets bit 7, 0x80. If a group's first command changes, the table above has to
// change with it, or the group goes unnoticed here.
uint16_t GroupsOf(const TPopupMenu& menu) {
    uint16_t groups = 0;
    // The walk has to be a named std::function because the lambda calls itself for submenus, and
    // an auto variable cannot be used in its own initializer.
    std::function<void(const TMenuItem*)> walk = [&](const TMenuItem* item) {
        for (const TMenuItem* child : item->Items) {
            for (int32_t g = 0; g < 16; ++g)
                if (child->CommandId == kGroupFirstCommand[g]) groups |= uint16_t(1u << g);
            walk(child);
        }
    };
    walk(menu.Items);
    return groups;
}

// What the tracking hook saw of the latest menu. Count adds up over menus while the other fields
// are overwritten each time, so a test that wants to judge one press alone first assigns an empty
// value.
struct TShownMenu {
    int32_t Count = 0;  // menus shown
    uint16_t Groups = 0;
    TPoint Point;
    bool Anchored = false;
    // Meaningful only while Anchored is true: a menu shown without an anchor leaves the rectangle
    // of an earlier one in place.
    RECT Exclude{};
    std::vector<int32_t> Commands;  // the top level's command ids (0 separators and submenus)
};

// Puts a recorder in place of the call that would track the popup, so a press runs through the
// real window procedure and ends with the menu's contents in Shown. The helpers turn paragraph
// offsets into client points and send the messages; the tests then read Shown and the form's
// state.
class DocContextMenuTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        hl::AdvanceTime(2000);
        PointerTools.Mode = 0;
        // The options are global to the process, so the old value is kept here and put back in
        // TearDown; otherwise the cleared bit would reach later tests.
        savedSpelling = GeneralOptions.SCFlags;
        GeneralOptions.SCFlags &= ~0x80;  // no spelling menu unless a test asks
        // The hook captures this fixture and reads the menu while it still exists, keeping plain
        // values rather than pointers to the menu or its items.
        TrackDocContextMenu = [this](TPopupMenu& menu, TPoint screen, const TPMPARAMS* anchor) {
            ++Shown.Count;
            Shown.Groups = GroupsOf(menu);
            Shown.Point = screen;
            Shown.Anchored = anchor != nullptr;
            if (anchor) Shown.Exclude = anchor->rcExclude;
            Shown.Commands.clear();
            for (const TMenuItem* item : menu.Items->Items) Shown.Commands.push_back(item->CommandId);
        };
    }
    void TearDown() override {
        // The hook goes before the base class tears down, since it points into this fixture and
        // must not outlive it.
        TrackDocContextMenu = nullptr;
        GeneralOptions.SCFlags = savedSpelling;
        PointerTools.Mode = 0;
        DocWindowTest::TearDown();
    }

    // Gives the client point of the boundary before the character at an offset, halfway down its
    // line. The paragraph must already be laid out, because the line and its box are used without
    // a check; tests that aim deep into a document paginate to the position first.
    static TPoint At(TDoc& doc, int32_t par, int32_t offset) {
        const TPar& p = *doc.Par(par);
        // Settles on the last line that starts at or before the offset. With lines starting at 0,
        // 40 and 80, offset 40 gives the second line, so a boundary shared by two lines counts as
        // the start of the later one.
        int32_t l = 0;
        while (l + 1 < p.LineCount() && p.LineAt(l + 1)->First <= offset) ++l;
        const TLine& line = *p.LineAt(l);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        const TPoint o = box.DocOrigin();
        // Three parts add up in device pixels: the box's origin in the document, its inset, and
        // the place within the line. DeviceX takes an offset counted from the line's first
        // character, not from the paragraph's, and the line's top is in twips and is converted
        // first.
        const int32_t x = o.X + box.DeviceInsets.Left + line.DeviceX(offset - line.First);
        const int32_t y = o.Y + box.DeviceInsets.Top + doc.TwipsToPixelsY(line.Top) + line.DeviceHeight() / 2;
        return Form(doc).DocToClient(x, y);
    }
    // A right click at a client point (the middle of the character after
    // the boundary when asked).
    void RightClick(TDoc& doc, TPoint client) {
        // SendMessageW returns only after the window procedure has handled the message, so Shown
        // can be checked right after this helper without pumping the queue.
        SendMessageW(Form(doc).WindowHandle, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.X, client.Y));
        SendMessageW(Form(doc).WindowHandle, WM_RBUTTONUP, 0, MAKELPARAM(client.X, client.Y));
    }
    // Aims halfway between two neighbouring boundaries, so the point lies inside the character and
    // not on its edge. Both boundaries have to be on one line: at a line's last character the
    // second would come from the next line and the average would mean nothing.
    void RightClickInChar(TDoc& doc, int32_t par, int32_t offset) {
        const TPoint a = At(doc, par, offset);
        const TPoint b = At(doc, par, offset + 1);
        RightClick(doc, {(a.X + b.X) / 2, a.Y});
    }
    void KeyboardMenu(TDoc& doc) {
        // A position of -1,-1 is how Windows marks a WM_CONTEXTMENU that came from the keyboard
        // instead of the mouse.
        SendMessageW(Form(doc).WindowHandle, WM_CONTEXTMENU, WPARAM(Form(doc).WindowHandle), MAKELPARAM(-1, -1));
    }
    static void Caret(TDoc& doc, int32_t par, int32_t offset) {
        // The selection is dropped first, so that the menu is judged by the bare caret and not by
        // what an earlier step had selected.
        doc.ClearSelection(0);
        doc.PlaceCaretAt(par, offset, 0, kLineEarlier);
    }

    TShownMenu Shown;
    int32_t savedSpelling = 0;
};

// ---- the order of the groups and their separators

TEST_F(DocContextMenuTest, GroupsStandInBitOrderSeparatedExceptFieldsLinksAndTheirTableOfContents) {
    struct TCase {
        uint16_t Groups;
        // Group indices in menu order, with -1 for a separator.
        std::vector<int32_t> Layout;
    };
    // Neighbours among indices 4, 5 and 6 stand together, and other neighbours get a separator.
    // Bits 0, 5 and 7 therefore give 0, -1, 5, -1, 7, while bits 6 and 13 are parted although one
    // of them belongs to the run.
    const TCase cases[] = {
            {0, {}},
            {kMenuGroupClipboard, {0}},
            {kMenuGroupClipboard | kMenuGroupTextFormat | kMenuGroupTable, {0, -1, 1, -1, 12}},
            {kMenuGroupField | kMenuGroupLink, {4, 5}},
            {kMenuGroupField | kMenuGroupLink | kMenuGroupToc, {4, 5, 6}},
            {kMenuGroupLink | kMenuGroupToc, {5, 6}},
            {kMenuGroupField | kMenuGroupToc, {4, 6}},
            {kMenuGroupClipboard | kMenuGroupLink | kMenuGroupFootnote, {0, -1, 5, -1, 7}},
            {kMenuGroupToc | kMenuGroupIndex, {6, -1, 13}},
            {0xFFFF, {0,  -1, 1,  -1, 2,  -1, 3,  -1, 4,  5,  6,  -1, 7,  -1, 8,
                      -1, 9,  -1, 10, -1, 11, -1, 12, -1, 13, -1, 14, -1, 15}},
    };
    for (const TCase& c : cases) EXPECT_EQ(ContextMenuLayout(c.Groups), c.Layout) << std::hex << c.Groups;
    // An empty set builds no menu; a built one has no separator at either end.
    EXPECT_EQ(BuildContextMenu(0), nullptr);
    TPopupMenu* menu = BuildContextMenu(kMenuGroupClipboard | kMenuGroupLink | kMenuGroupField);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GroupsOf(*menu), kMenuGroupClipboard | kMenuGroupLink | kMenuGroupField);
    EXPECT_FALSE(menu->Items->GetItem(0)->IsSeparator());
    EXPECT_FALSE(menu->Items->GetItem(menu->Items->GetCount() - 1)->IsSeparator());
    int32_t separators = 0;
    // Only the top level is counted; separators inside submenus would not enter the sum.
    for (const TMenuItem* item : menu->Items->Items) separators += item->IsSeparator() ? 1 : 0;
    // CLIPBRD | FIELD HLINK: one separator between the groups, and those
    // inside FIELD and HLINK.
    EXPECT_EQ(separators, 1 + 1 + 1);
}

// ---- the objects at the caret in documents made by other programs

TEST_F(DocContextMenuTest, TheKeyboardMenuOffersTheGroupsOfTheObjectAtTheCaret) {
    // Find looks up a position in the opened file and returns false when there is none, which
    // stops the test instead of letting it pass on an unsuitable document.
    struct TCase {
        const char* File;
        std::function<bool(TDoc&, TDocPos&)> Find;
        // One matching bit is enough, so the list case accepts either a bullet or a number list.
        uint16_t Expected;
    };
    // Makes a finder for the first suitable field of a class in the main text. A type of zero or
    // more must match exactly, -1 takes any type, and -2 takes what the exclusions below leave.
    // The inner lambda copies its parameters because it runs after this call has returned.
    auto fieldOf = [](uint8_t fieldClass, int32_t type) {
        return [=](TDoc& doc, TDocPos& pos) {
            doc.RebuildFieldIndex();
            for (int32_t i = 0; i < doc.Fields.Count; ++i) {
                TField* f = doc.Fields.ItemAs<TField>(i);
                if (!f || f->Class != fieldClass || (type >= 0 && f->Type != type)) continue;
                // -2: a field of the FIELD group (not a link, table of contents, index or symbol).
                if (type == -2 && (f->Type == kFieldTypeHyperlink || f->Type == kFieldTypeToc ||
                                   f->Type == kFieldTypeIndex || f->Type == kFieldTypeSymbol))
                    continue;
                const TDocRange& r = doc.FieldRange(*f);
                // Fields without a place, or in another story such as a note's own text, are
                // passed over, since the caret is to stand in the main text.
                if (r.Start.Par < 0 || doc.StoryOfPar(r.Start.Par) != kStoryMain) continue;
                if (fieldClass == kFieldInstruction && r.End.Par == r.Start.Par && r.End.Offset - r.Start.Offset < 3)
                    continue;  // no result to stand in
                // Inside the shown result: just before the end marker.
                pos = r.Start;
                // A field from 5 to 20 in one paragraph gives 19. One from 5 to 6 gives 6, because
                // the lower bound keeps the position past the start marker. When the field ends in
                // another paragraph its end offset cannot be used in this one, so the position is
                // just after the start.
                pos.Offset =
                        r.End.Par == r.Start.Par ? std::max(r.End.Offset - 1, r.Start.Offset + 1) : r.Start.Offset + 1;
                return true;
            }
            return false;
        };
    };
    // Makes a finder for the first main-text paragraph that passes the test. Requiring more than
    // two positions leaves offset 1 inside the paragraph's content, away from both ends.
    auto parWhere = [](std::function<bool(const TDoc&, const TPar&)> test) {
        return [=](TDoc& doc, TDocPos& pos) {
            for (int32_t i = 0; i < doc.StoryParCounts[kStoryMain]; ++i)
                if (test(doc, *doc.Par(i)) && doc.Par(i)->Length > 2) {
                    pos = {i, 1, 0, 0};
                    return true;
                }
            return false;
        };
    };
    const TCase cases[] = {
            {"pandoc__link.rtf", fieldOf(kFieldInstruction, kFieldTypeHyperlink), kMenuGroupLink},
            {"pandoc__footnote.rtf", fieldOf(kFieldNoteMark, -1), kMenuGroupFootnote},
            {"pandoc__table_simple.rtf", parWhere([](const TDoc&, const TPar& p) { return p.Format.InTable > 0; }),
             kMenuGroupTable},
            {"jsword__doc_apachepoi_Lists.doc.rtf",
             parWhere([](const TDoc&, const TPar& p) { return p.Format.List != 0; }),
             kMenuGroupBulletList | kMenuGroupNumberList},
            {"pandoc__heading.rtf", parWhere([](const TDoc&, const TPar& p) {
                 // Levels 0 to 8 count as headings; 9 and negative values are body text.
                 return p.Format.OutlineLevel >= 0 && p.Format.OutlineLevel < 9;
             }),
             kMenuGroupHeading},
            {"jsword__doc_apachepoi_test-fields.doc.rtf", fieldOf(kFieldInstruction, -2), kMenuGroupField},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TDoc& doc = Open(CorpusRtf(c.File));
        TDocPos pos;
        ASSERT_TRUE(c.Find(doc, pos));
        // Layout is brought up to the position before the caret is put there, as it may lie beyond
        // what opening the file has laid out.
        doc.PaginateToPos(pos, 0);
        Caret(doc, pos.Par, pos.Offset);
        // Cleared for each file, so that the count of one below speaks for this case alone.
        Shown = {};
        KeyboardMenu(doc);
        ASSERT_EQ(Shown.Count, 1);
        EXPECT_TRUE(Shown.Groups & kMenuGroupClipboard);
        EXPECT_TRUE(Shown.Groups & c.Expected) << std::hex << Shown.Groups << " at " << std::dec << pos.Par << ","
                                               << pos.Offset << " caret " << doc.Caret.Par << "," << doc.Caret.Offset;
        EXPECT_TRUE(Shown.Anchored);
        // The keyboard mark and the anchor belong to the menu being shown, and both must be gone
        // once the message returns.
        EXPECT_FALSE(Form(doc).StateBits & dsKeyboardMenu);
        EXPECT_EQ(Form(doc).ContextMenuAnchor, nullptr);
    }
}

// ---- the hit test's objects

TEST_F(DocContextMenuTest, TheHitTestNamesTheFieldTheNoteMarkAndTheHeadingUnderThePoint) {
    // Paragraph 0 is the heading, 1 holds the date field and the link, and 2 holds the footnote
    // mark. The indices below rely on this order.
    TDoc& doc =
            Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
                 "{\\pard\\outlinelevel0 Heading line\\par}"
                 "{\\pard Date {\\field{\\*\\fldinst DATE}{\\fldrslt 2026-01-02}} and "
                 "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt example}} end\\par}"
                 "{\\pard Plain text{\\chftn{\\footnote\\pard{\\chftn} The note.}} after\\par}}");
    TDocForm& form = Form(doc);
    TDocHit hit;
    const TPoint heading = At(doc, 0, 2);
    // Two pixels to the right of the boundary puts the point within the character.
    form.HitTest(heading.X + 2, heading.Y, hit);
    EXPECT_EQ(hit.HeadingPar, 0);
    EXPECT_EQ(hit.FieldAt, nullptr);
    // "Date " then the field's start marker.
    const std::u16string text = TextBetween(doc, {{1, 0, 0, 0}, {1, doc.Par(1)->Length, 0, 0}}, 0);
    // The index in the string is used directly as a paragraph offset. That holds only as long as
    // TextBetween, called this way, gives one unit for each position in the paragraph, field
    // markers included.
    const size_t date = text.find(u"2026");
    ASSERT_NE(date, std::u16string::npos);
    const TPoint inDate = At(doc, 1, int32_t(date) + 1);
    form.HitTest(inDate.X + 1, inDate.Y, hit);
    ASSERT_NE(hit.FieldAt, nullptr);
    EXPECT_EQ(hit.FieldAt->Type, kFieldTypeDate);
    // The same hit structure is used again, so this also shows that the heading found by the first
    // test does not linger.
    EXPECT_EQ(hit.HeadingPar, kUndefined32);
    const size_t link = text.find(u"example");
    const TPoint inLink = At(doc, 1, int32_t(link) + 2);
    form.HitTest(inLink.X + 1, inLink.Y, hit);
    ASSERT_NE(hit.HyperlinkField, nullptr);
    EXPECT_EQ(hit.FieldAt, nullptr) << "a hyperlink is not the field under the point";
    // Just after the note mark: the note reference.
    const std::u16string plain = TextBetween(doc, {{2, 0, 0, 0}, {2, doc.Par(2)->Length, 0, 0}}, 0);
    const size_t after = plain.find(u" after");
    ASSERT_NE(after, std::u16string::npos);
    const TPoint mark = At(doc, 2, int32_t(after));
    // One pixel left of the boundary before " after" lies on the note mark itself.
    form.HitTest(mark.X - 1, mark.Y, hit);
    EXPECT_NE(hit.NoteRefField, nullptr);
}

// ---- the right press

TEST_F(DocContextMenuTest, ARightPressOnTextMovesTheCaretUnlessItIsOnTheSelection) {
    const char* rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Alpha beta gamma delta.\\par Second line.\\par}";
    struct TCase {
        const char* Name;
        int32_t SelFrom, SelTo;  // in paragraph 0; equal: none
        int32_t ClickAt;
        bool KeepsSelection;
        int32_t CaretAfter;
    };
    // In "Alpha beta gamma delta." offset 8 is inside "beta" and 14 inside "gamma". The range 6 to
    // 16 covers "beta gamma", so the last click falls on it, while 14 lies outside the range 0 to
    // 5. A CaretAfter of -1 skips the caret check.
    const TCase cases[] = {
            {"no selection: the caret goes to the click", 0, 0, 8, false, 8},
            {"away from the selection: it is cleared", 0, 5, 14, false, 14},
            {"on the selection: it stays", 6, 16, 8, true, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(rtf);
        if (c.SelFrom != c.SelTo) doc.SelectRange(0, c.SelFrom, 0, c.SelTo, 0);
        Shown = {};
        RightClickInChar(doc, 0, c.ClickAt);
        ASSERT_EQ(Shown.Count, 1);
        EXPECT_EQ(doc.HasSelection(), c.KeepsSelection);
        if (c.CaretAfter >= 0) {
            EXPECT_EQ(doc.Caret.Par, 0);
            // The click is in the middle of a character, so the boundary on either side is a fair
            // result: 8 or 9 for a click at 8.
            EXPECT_NEAR(doc.Caret.Offset, c.CaretAfter, 1);
        }
        // Compared as a whole and not by single bits, so an object's group appearing on plain text
        // would fail here.
        EXPECT_EQ(Shown.Groups, kMenuGroupClipboard | kMenuGroupTextFormat);
        EXPECT_EQ(Form(doc).RightClickPos.Par, 0);
        EXPECT_FALSE(Shown.Anchored) << "a mouse menu has no exclusion rectangle";
    }
}

// Three presses at one client point: the magnifier zooms and shows nothing, the Dura Vuza outside
// print preview gives way to the menu, and the magnifier is tried again on a cleared record.
TEST_F(DocContextMenuTest, TheToolsTakeTheRightPressAndNoMenuShows) {
    TDoc& doc = Open(ParagraphsRtf(3));
    const TPoint p = At(doc, 1, 3);
    PointerTools.Mode = kToolMagnifier;
    const int32_t zoom = doc.Zoom;
    RightClick(doc, p);
    EXPECT_LT(doc.Zoom, zoom) << "the Magnifying Glass shrinks";
    PointerTools.Mode = kToolDuraVuza;
    RightClick(doc, p);
    EXPECT_EQ(PointerTools.Mode, 0) << "outside print preview the Dura Vuza is switched off";
    // The count has not been reset since the start, so one menu here also proves that the
    // magnifier's press showed none.
    EXPECT_EQ(Shown.Count, 1) << "and the press goes on to the menu";
    Shown = {};
    PointerTools.Mode = kToolMagnifier;
    RightClick(doc, p);
    EXPECT_EQ(Shown.Count, 0);
}

TEST_F(DocContextMenuTest, ARightPressOnAnInlinePictureSelectsItAndOffersThePictureGroup) {
    // The first in-line picture of the corpus's picture documents.
    TDoc* found = nullptr;
    // An undefined paragraph means that nothing has been found yet; both the paragraph loop and
    // the choice of file depend on it.
    TDocPos object{kUndefined32, 0, 0, 0};
    for (const char* file :
         {"rtfjs__simplepict.rtf", "pandoc__image.rtf", "jsword__doc_apachepoi_PngPicture.doc.rtf"}) {
        TDoc& candidate = Open(CorpusRtf(file));
        // The break below leaves only the loop over characters, so this condition has to stop the
        // loop over paragraphs. Horizontal rules are shapes too and are passed over, because the
        // test needs a real picture.
        for (int32_t i = 0; i < candidate.StoryParCounts[kStoryMain] && object.Par == kUndefined32; ++i)
            for (int32_t k = 0; k < candidate.Par(i)->Length; ++k)
                if (TShape* shape = ShapeAt(candidate, {i, k, 0, 0}); shape && !shape->IsHorizontalRule()) {
                    object = {i, k, 0, 0};
                    break;
                }
        if (object.Par != kUndefined32) {
            found = &candidate;
            break;
        }
    }
    ASSERT_NE(found, nullptr);
    TDoc& doc = *found;
    doc.PaginateToPos(object, 0);
    Caret(doc, object.Par, object.Offset);
    UpdateWindow(Form(doc).WindowHandle);
    const TPoint a = At(doc, object.Par, object.Offset);
    const TPoint b = At(doc, object.Par, object.Offset + 1);
    // Guards the click below: with a picture only a pixel or two wide, the midpoint could fall on
    // its edge.
    ASSERT_GT(b.X - a.X, 2);
    RightClick(doc, {(a.X + b.X) / 2, a.Y});
    ASSERT_EQ(Shown.Count, 1);
    EXPECT_TRUE(doc.HasSelection());
    EXPECT_TRUE(SelectionIsObject(doc));
    EXPECT_TRUE(Shown.Groups & kMenuGroupPicture) << std::hex << Shown.Groups;
    EXPECT_FALSE(Shown.Groups & kMenuGroupTextFormat);
}

TEST_F(DocContextMenuTest, NoMenuOutsideTheTextAndTheRightReleaseCancelsADrag) {
    TDoc& doc = Open(ParagraphsRtf(2));
    TDocForm& form = Form(doc);
    // The grey beside the page (print layout): no position, no menu.
    RightClick(doc, {2, form.ClientRect.Bottom - 2});
    EXPECT_EQ(Shown.Count, 0);
    // The drag's state bit is set by hand, without a real left press, so the release is tested
    // against that bit alone.
    form.StateBits |= dsMouseSelect;
    SendMessageW(form.WindowHandle, WM_RBUTTONUP, 0, 0);
    EXPECT_FALSE(form.StateBits & dsMouseSelect);
}

TEST_F(DocContextMenuTest, InHeaderEditingAPressOnTheFooterSwitchesToItAndTheMainTextShowsNothing) {
    TDoc& doc =
            Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 {\\header\\pard Head text\\par}"
                 "{\\footer\\pard Foot text\\par}Body text of the page.\\par}");
    doc.PaginateToEnd();
    TPage& page = *doc.PageAt(0);
    ASSERT_NE(page.HeaderField, nullptr);
    ASSERT_NE(page.FooterField, nullptr);
    // Edits the header first, so that the footer press later has to switch from one area to the
    // other and not merely enter the mode.
    doc.EnterHeaderFooterMode(page.HeaderField, 0);
    ASSERT_EQ(doc.HeaderFooterText, page.HeaderField);
    UpdateWindow(Form(doc).WindowHandle);
    // The main text is not editable now: no menu.
    RightClickInChar(doc, 0, 2);
    EXPECT_EQ(Shown.Count, 0);
    // A press on the main text is ignored and does not end header editing either.
    EXPECT_EQ(doc.HeaderFooterText, page.HeaderField);
    // The footer's paragraph: the press edits the footer and shows its menu.
    ASSERT_NE(page.FooterBox, nullptr);
    const TPoint footer = page.FooterBox->DocOrigin();
    // The box's origin is its corner; the small step right and down moves the point onto the
    // footer's text.
    RightClick(doc, Form(doc).DocToClient(footer.X + 12, footer.Y + 6));
    EXPECT_EQ(doc.HeaderFooterText, page.FooterField);
    // The press on the main text left the count at zero, so this one menu is the footer's.
    EXPECT_EQ(Shown.Count, 1);
}

// ---- the keyboard's menu

TEST_F(DocContextMenuTest, ShiftF10OpensTheMenuBelowTheCaretLineWithoutCoveringIt) {
    TDoc& doc = Open(ParagraphsRtf(6));
    TDocForm& form = Form(doc);
    Caret(doc, 2, 4);
    form.UpdateCaret();
    // Key input goes to the focused window, so without focus the form would not receive the keys.
    SetFocus(form.WindowHandle);
    hl::PumpUntilIdle();
    // Shift has to be down when F10 arrives and is let go last. Unlike the sent messages
    // elsewhere, keys pass through the queue, so nothing is shown until it has been pumped.
    hl::Key(VK_SHIFT, true);
    hl::Key(VK_F10, true);
    hl::Key(VK_F10, false);
    hl::Key(VK_SHIFT, false);
    hl::PumpUntilIdle();
    ASSERT_EQ(Shown.Count, 1);
    ASSERT_TRUE(Shown.Anchored);
    // The form keeps the caret in client coordinates while the exclusion rectangle is in screen
    // coordinates, so one has to be converted before they can be compared.
    POINT caretTop{form.CaretPos.X, form.CaretPos.Y};
    ClientToScreen(form.WindowHandle, &caretTop);
    EXPECT_EQ(Shown.Exclude.top, caretTop.y);
    EXPECT_EQ(Shown.Exclude.bottom - Shown.Exclude.top, doc.CaretShape.Height);
    EXPECT_LE(Shown.Exclude.left, caretTop.x);
    EXPECT_GE(Shown.Exclude.right, caretTop.x);
    // The menu's point lies within the excluded band, top included and bottom not; it is the
    // exclusion rectangle that keeps the popup off the caret line.
    EXPECT_GE(Shown.Point.Y, Shown.Exclude.top);
    EXPECT_LT(Shown.Point.Y, Shown.Exclude.bottom);
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Caret.Par, 2);
    // The menu key too.
    hl::Key(VK_APPS, true);
    hl::Key(VK_APPS, false);
    hl::PumpUntilIdle();
    EXPECT_EQ(Shown.Count, 2);
}

TEST_F(DocContextMenuTest, TheKeyboardMenuPutsACaretOutsideTheSelectionOnItsLastCharacter) {
    TDoc& doc = Open(ParagraphsRtf(4));
    // Selects offsets 2 to 9 in paragraph 1; the first and last arguments are the paragraphs of
    // the start and the end.
    doc.SelectRange(1, 2, 0, 9, 1);
    // Written straight into the field so that the selection stays as it is; the Caret helper would
    // clear it.
    doc.Caret = {0, 3, 0, 0};  // outside, as a caret key could leave it
    ASSERT_FALSE(doc.PosInSelection(doc.Caret));
    KeyboardMenu(doc);
    ASSERT_EQ(Shown.Count, 1);
    EXPECT_EQ(doc.Caret.Par, 1);
    // The end offset 9 is exclusive, so the last selected character starts at 8.
    EXPECT_EQ(doc.Caret.Offset, 8);
    EXPECT_TRUE(doc.HasSelection());
}

// ---- the middle button

TEST_F(DocContextMenuTest, TheMiddleButtonScrollsFromAnOriginUntilReleaseOrCancel) {
    TDoc& doc = Open(ParagraphsRtf(30));
    TDocForm& form = Form(doc);
    // Both ways of ending the scroll run on one form, so the second pass also shows that the first
    // left nothing behind.
    for (const bool cancel : {false, true}) {
        SendMessageW(form.WindowHandle, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(120, 90));
        EXPECT_TRUE(form.StateBits & dsMiddleScroll);
        EXPECT_TRUE(form.StateBits & dsScrollOriginShown);
        EXPECT_EQ(form.Mouse.ScrollOriginPoint.X, 120);
        EXPECT_EQ(form.Mouse.ScrollOriginPoint.Y, 90);
        // The capture keeps mouse moves coming to this window even when the pointer leaves it.
        EXPECT_EQ(GetCapture(), form.WindowHandle);
        // The cursor points from the origin to the pointer; the view is no
        // wider than the window, so never sideways.
        for (const auto& [x, y, cursor] : {std::tuple{120, 90, 34}, {120, 300, 37}, {125, 20, 31}, {400, 100, 34}}) {
            // Measured from the origin at 120,90: no movement gives 34, 210 pixels below gives 37
            // and 70 above gives 31. At 400,100 the pointer is 280 to the right but only 10 lower,
            // which still gives 34.
            SendMessageW(form.WindowHandle, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
            EXPECT_EQ(form.Mouse.CursorId, cursor) << x << "," << y;
        }
        if (cancel)
            SendMessageW(form.WindowHandle, WM_CANCELMODE, 0, 0);
        else
            SendMessageW(form.WindowHandle, WM_MBUTTONUP, 0, MAKELPARAM(120, 90));
        EXPECT_FALSE(form.StateBits & dsMiddleScroll);
        EXPECT_FALSE(form.StateBits & dsScrollOriginShown);
        EXPECT_NE(GetCapture(), form.WindowHandle);
    }
}

// The counterpart of the Dura Vuza's press outside print preview: here the tool keeps its mode and
// holds the page instead of passing the press on to the menu.
TEST_F(DocContextMenuTest, InPrintPreviewTheDuraVuzaGrabsThePageAndNoMenuShows) {
    TDoc& doc = Open(ParagraphsRtf(3));
    TDocForm& form = Form(doc);
    const TPoint p = At(doc, 1, 3);
    doc.PrintPreview = 1;
    PointerTools.Mode = kToolDuraVuza;
    // Only the press is sent, because the panning bit and the capture have to be seen while the
    // button is held.
    SendMessageW(form.WindowHandle, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.X, p.Y));
    EXPECT_TRUE(form.StateBits & dsPanning);
    EXPECT_EQ(GetCapture(), form.WindowHandle);
    EXPECT_EQ(PointerTools.Mode, kToolDuraVuza) << "the tool stays";
    EXPECT_EQ(Shown.Count, 0);
    // No release was sent, so the pan is ended here, before the preview flag is taken back.
    form.SendCancelMode();
    doc.PrintPreview = 0;
}

TEST_F(DocContextMenuTest, AFloatingShapeNotYetSelectedBecomesTheOnlySelectedOne) {
    // Two pictures in front of the text: one over the first line, one lower.
    const std::string picture =
            "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip "
            "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478da6370683800"
            "0002840181186a74870000000049454e44ae426082}}}}}";
    TDoc& doc =
            Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
                 "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright4000\\shpbottom1000\\shpbxcolumn\\shpbypara"
                 "\\shpwr3\\shpz0" +
                 picture +
                 "{\\shp{\\*\\shpinst\\shpleft0\\shptop3000\\shpright4000\\shpbottom4000\\shpbxcolumn"
                 "\\shpbypara\\shpwr3\\shpz1" +
                 picture + "Text under the shape and more text\\par Second paragraph\\par}");
    // Both shapes are needed below, where the second is found as the one that is not the first.
    ASSERT_EQ(doc.Shapes.Count, 2);
    const TPoint a = At(doc, 0, 3);
    const TPoint b = At(doc, 0, 4);
    TDocHit hit;
    // The hit test tells which shape covers the text, so the test does not depend on the order of
    // the shapes in the document.
    Form(doc).HitTest((a.X + b.X) / 2, a.Y, hit);
    TShape* upper = hit.FloatingShape;
    ASSERT_NE(upper, nullptr);
    TShape* lower = doc.Shapes.Item(0) == upper ? doc.Shapes.Item(1) : doc.Shapes.Item(0);
    // The lower shape starts out selected, so the press has to do two things: select the shape
    // under the pointer and release this one.
    lower->Flags |= kShapeSelected;
    RightClickInChar(doc, 0, 3);
    ASSERT_EQ(Shown.Count, 1);
    EXPECT_TRUE(upper->Flags & kShapeSelected);
    EXPECT_FALSE(lower->Flags & kShapeSelected) << "the other shape lets go";
    // Masking with both groups and expecting only the picture's also proves that the text format
    // group is absent, although there is text under the shape.
    EXPECT_EQ(Shown.Groups & (kMenuGroupPicture | kMenuGroupTextFormat), kMenuGroupPicture);
}

}  // namespace
}  // namespace vlx::testing
