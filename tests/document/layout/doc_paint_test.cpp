#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/view_preview.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "foundation/memory.h"
#include "foundation/settings.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "platform/display/headless.h"
#include "platform/user/user_api.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/paint_checks.h"

namespace vlx {
namespace {

// A window whose device context is a memory bitmap: what the view copies to
// the window lands there.
class TTestWindow : public TDocFormBase {
public:
    explicit TTestWindow(TDoc& doc) : TDocFormBase(doc) {}
    ~TTestWindow() override {
        if (Screen) {
            SelectObject(Screen, Old);
            DeleteObject(Bitmap);
            DeleteDC(Screen);
        }
    }
    HDC GetPaintDC() override { return Screen; }
    // Makes the window's pixels, filled with colour.
    void MakeScreen(COLORREF colour) {
        if (!Screen) {
            Screen = CreateCompatibleDC(ServiceDC());
            Bitmap = CreateCompatibleBitmap(ServiceDC(), ClientWidth, ClientHeight);
            Old = SelectObject(Screen, Bitmap);
        }
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, ClientWidth, ClientHeight};
        FillRect(Screen, &all, brush);
        DeleteObject(brush);
    }
    HDC Screen = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
};

// The options and palette entries the view reads, restored after each test.
class TViewGuard {
public:
    TViewGuard() : View(ViewOptions), PrefCurPos(EditOptions.PrefCurPos) {
        for (int32_t i = 0; i < TColorPalette::kCount; ++i) Colours[i] = DocumentPalette().Entries[i].Color;
    }
    ~TViewGuard() {
        ViewOptions.Spotlight = View.Spotlight;
        ViewOptions.SpotlightH = View.SpotlightH;
        ViewOptions.Flags = View.Flags;
        EditOptions.PrefCurPos = PrefCurPos;
        for (int32_t i = 0; i < TColorPalette::kCount; ++i) {
            DocumentPalette().Entries[i].Color = Colours[i];
            DocumentPalette().Entries[i].Brush = nullptr;
        }
        ColorManager().UseDocumentPalette();
        ServiceBitmap().ResetClip();
    }

private:
    TViewOptions View;
    int32_t PrefCurPos;
    COLORREF Colours[TColorPalette::kCount];
};

void SetEntry(int32_t entry, COLORREF colour) {
    DocumentPalette().Entries[entry].Color = colour;
    DocumentPalette().Entries[entry].Brush = nullptr;
    ColorManager().UseDocumentPalette();
}

constexpr COLORREF kDesk = RGB(128, 128, 160);
constexpr COLORREF kFrame = RGB(0, 128, 0);

// A document in a 1000 x 800 window at 100 %, print layout.
class ViewPaintTest : public testing::Test {
protected:
    ViewPaintTest() {
        Window.ClientWidth = 1000;
        Window.ClientHeight = 800;
        Window.ClientRect = {0, 0, 1000, 800};
        SetEntry(kPalInterpageSpace, kDesk);
        SetEntry(kPalPageBackground, RGB(255, 255, 255));
        SetEntry(kPalPageBorder, kFrame);
        ViewOptions.Spotlight = 0;
        ViewOptions.SpotlightH = 0;
        EditOptions.PrefCurPos = 3;
    }
    ~ViewPaintTest() override { Doc.Form = nullptr; }

    void Read(const std::string& body, const std::string& extra = "") {
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + extra + "\\f0\\fs24 " + body + "}";
        ASSERT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.Form = &Window;
        Doc.ArrangePages();
    }
    // The page's rectangle in the back buffer (= the window).
    TRect PageInBuffer(int32_t i) const {
        return Shifted(Doc.PageAt(i)->DeviceBounds, -int64_t(Doc.Scroll.X), -int64_t(Doc.Scroll.Y));
    }
    // The rectangle of positions [first, end) of paragraph par's first line,
    // in the back buffer.
    TRect TextRect(int32_t par, int32_t first, int32_t end) const {
        const TLine& line = *Doc.Par(par)->LineAt(0);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        const TPoint o = box.PointToDoc(box.DeviceInsets.Left, box.DeviceInsets.Top + Doc.TwipsToPixelsY(line.Top));
        return {o.X + line.DeviceX(first) - Doc.Scroll.X, o.Y - Doc.Scroll.Y, o.X + line.DeviceX(end) - Doc.Scroll.X,
                o.Y + line.DeviceHeight() - Doc.Scroll.Y};
    }

    TViewGuard Guard;
    TDoc Doc;
    TTestWindow Window{Doc};
};

std::string Pars(int32_t n, const std::string& word = "Some words of a paragraph") {
    std::string body;
    for (int32_t i = 0; i < n; ++i) body += word + " " + std::to_string(i) + "\\par ";
    return body;
}

TEST_F(ViewPaintTest, PaintsTheVisiblePagesOnTheDeskWithFramesAndPaginatesOnlyAsFarAsItShows) {
    Read(Pars(2000));
    ASSERT_FALSE(Doc.PaginationComplete);
    Doc.Paint(nullptr, nullptr);
    EXPECT_GE(Doc.PageCount(), 1);
    EXPECT_LT(Doc.PageCount(), 10) << "painting paginates only the visible pages";
    const TRect page = PageInBuffer(0);
    ASSERT_GT(page.Left, 1);
    // The desk left of the page, the frame just outside it, paper inside.
    EXPECT_EQ(PixelColour(page.Left / 2, 400), kDesk);
    EXPECT_EQ(PixelColour(page.Left - 1, 400), kFrame);
    EXPECT_EQ(PixelColour(page.Left + 3, 400), RGB(255, 255, 255));
    // Text in the first line.
    EXPECT_FALSE(IsEmpty(InkBounds(TextRect(0, 0, 4), 0xFFFFFF, 60)));
    // The window got the same pixels.
    EXPECT_EQ(GetPixel(Window.Screen ? Window.Screen : ServiceDC(), page.Left - 1, 400), kFrame);
}

TEST_F(ViewPaintTest, AShortDocumentShowsTheDeskBelowItsLastPage) {
    Read(Pars(2));
    Doc.ScrollTo({0, 0});
    Window.ClientHeight = 800;
    // Zoomed out so that the page ends inside the window.
    Doc.SetZoom(50);
    Doc.Paint(nullptr, nullptr);
    ASSERT_EQ(Doc.PageCount(), 1);
    const TRect page = PageInBuffer(0);
    ASSERT_LT(page.Bottom + 5, 800);
    const int32_t middle = (page.Left + page.Right) / 2;
    EXPECT_EQ(PixelColour(middle, page.Bottom + 4), kDesk);
    EXPECT_EQ(PixelColour(middle, page.Bottom - 3), RGB(255, 255, 255));
}

TEST_F(ViewPaintTest, ASelectedWordIsPaintedInTheSelectionColours) {
    // A light selection colour: paper takes it, black text becomes it
    // less 170 a channel.
    SetEntry(kPalSelection, RGB(200, 220, 250));
    Read("plain selected plain\\par ");
    Doc.SelectRange(0, 6, kSelectNoRefresh, 14, 0);
    ASSERT_TRUE(Doc.HasSelection());
    Doc.Paint(nullptr, nullptr);
    const TRect word = TextRect(0, 6, 14);
    EXPECT_GT(CountColour(word, RGB(200, 220, 250), 2), word.Width() * word.Height() / 2);
    EXPECT_GT(CountColour(word, RGB(30, 50, 80), 30), 10) << "the text inside the selection";
    const TRect before = TextRect(0, 0, 5);
    EXPECT_EQ(CountColour(before, RGB(200, 220, 250), 2), 0);
}

TEST_F(ViewPaintTest, ARememberedRangeIsPaintedInItsOwnLayerBesideTheSelection) {
    // Slot 1 (remembered ranges) holds the first word, the selection the
    // last: the first word's paper shows diagonal stripes of the lightened
    // selection colour, the last word's paper the colour itself.
    SetEntry(kPalSelection, RGB(0, 120, 240));
    Read("alpha beta gamma\\par ");
    Doc.SelectRange(0, 11, kSelectNoRefresh, 16, 0);
    Doc.SelectionSlots[0].Fragment->SetRange(0, 0, 0, 5);
    Doc.RememberedRanges.Add(1);
    Doc.Paint(nullptr, nullptr);
    Doc.RememberedRanges.Clear();
    const TRect first = TextRect(0, 0, 5);
    const TRect last = TextRect(0, 11, 16);
    // The layers' colours: c + (255 - c) div 3, at most 208, for slot 1.
    const COLORREF striped = RGB(85, 165, 208);
    const int32_t stripes = CountColour(first, striped, 2);
    EXPECT_GT(stripes, first.Width() * first.Height() / 6);
    EXPECT_LT(stripes, first.Width() * first.Height() / 2) << "two pixels in every six along the diagonal";
    EXPECT_GT(CountColour(last, RGB(0, 120, 240), 2), last.Width() * last.Height() / 2);
    EXPECT_EQ(CountColour(TextRect(0, 6, 10), striped, 2), 0);
    // The selection is the main one again after painting.
    ASSERT_EQ(Doc.Selection->Count(), 1);
    EXPECT_EQ(Doc.Selection->Ranges()[0].Start.Offset, 11);
}

TEST_F(ViewPaintTest, TheOtherInstancesOfTheSelectedWordArePaintedInTheLighterColour) {
    // The selection is the first "cat": the second one's paper takes the
    // lightened selection colour in full, the selected one the colour itself.
    SetEntry(kPalSelection, RGB(0, 120, 240));
    Read("cat dog cat\\par ");
    Doc.SelectRange(0, 0, kSelectNoRefresh, 3, 0);
    TViewPreviewState& v = ViewPreviewState(Doc);
    for (const int32_t at : {0, 8}) v.Instances->Add(TDocRange{{0, at, 0, 0}, {0, at + 3, 0, 0}});
    const COLORREF lighter = RGB(85, 165, 208);
    struct TCase {
        int32_t State;  // the search: -2 finished, 0 running, -1 stopped
        bool Shown;
    };
    for (const TCase& c : {TCase{-2, true}, TCase{0, true}, TCase{-1, false}}) {
        v.InstancesPar = c.State;
        Doc.Paint(nullptr, nullptr);
        const TRect other = TextRect(0, 8, 11);
        const TRect selected = TextRect(0, 0, 3);
        if (c.Shown)
            EXPECT_GT(CountColour(other, lighter, 2), other.Width() * other.Height() / 2) << c.State;
        else
            EXPECT_EQ(CountColour(other, lighter, 2), 0) << c.State;
        EXPECT_EQ(CountColour(selected, lighter, 2), 0) << c.State;
        EXPECT_GT(CountColour(selected, RGB(0, 120, 240), 2), selected.Width() * selected.Height() / 2) << c.State;
        EXPECT_EQ(CountColour(TextRect(0, 4, 7), lighter, 2), 0) << c.State;
    }
    // A finished search with one instance (the selection) highlights none.
    v.Instances->SetRange(0, 8, 0, 11);
    v.InstancesPar = -2;
    Doc.Paint(nullptr, nullptr);
    EXPECT_EQ(CountColour(TextRect(0, 8, 11), lighter, 2), 0);
    v.InstancesPar = -1;
}

TEST_F(ViewPaintTest, APartialPaintCopiesOnlyTheChangedAreaToTheWindow) {
    Read(Pars(40));
    Doc.Paint(nullptr, nullptr);
    // One character typed into paragraph 5, then the paint of its range.
    Doc.PlaceCaretAt(5, 4, 0, kLineEarlier);
    TMemory text;
    text.AppendWideString(u"x");
    const int32_t before = Doc.Par(5)->Length;
    Doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&text), 0);
    ASSERT_EQ(Doc.Par(5)->Length, before + 1);
    Window.MakeScreen(RGB(1, 2, 3));
    TPooledFragment changed(FragmentFromRange(TDocRange{TDocPos{5, 4, 0, 0}, TDocPos{5, 5, 0, 0}}));
    Doc.Paint(nullptr, changed.get());
    // What reached the window: a band around the typed line, nothing else.
    int32_t copied = 0, top = INT32_MAX, bottom = -1;
    for (int32_t y = 0; y < 800; ++y)
        for (int32_t x = 0; x < 1000; x += 4)
            if (GetPixel(Window.Screen, x, y) != RGB(1, 2, 3)) {
                ++copied;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(copied, 0) << "the changed line reached the window";
    const TRect line = TextRect(5, 0, 5);
    EXPECT_LE(top, line.Top);
    EXPECT_GE(bottom, line.Bottom - 1);
    EXPECT_LT(bottom - top, 12 * line.Height()) << "only the lines around the change";
    EXPECT_LT(copied, 1000 / 4 * 800 / 3);
    // The typed character is in the window.
    const TRect typed = TextRect(5, 4, 5);
    bool ink = false;
    for (int32_t y = typed.Top; y < typed.Bottom && !ink; ++y)
        for (int32_t x = typed.Left; x < typed.Right && !ink; ++x)
            ink = NearColour(GetPixel(Window.Screen, x, y), 0, 100);
    EXPECT_TRUE(ink);
}

TEST_F(ViewPaintTest, ASelectionChangeInATableRepaintsItsCellsAsAWholeRepaintWould) {
    // Text, a table of three rows of tall cells, text.
    std::string table;
    for (int32_t r = 0; r < 3; ++r)
        table += "\\trowd\\trrh900\\cellx3000\\cellx6000\\intbl Cell " + std::to_string(r) +
                 " left\\cell\\intbl Right\\cell\\row ";
    Read(Pars(3) + table + Pars(2));
    std::vector<int32_t> rowFirst;
    for (int32_t i = 0; i < Doc.Pars.Count; ++i)
        if (IsTablePar(Doc, i) && (i == 0 || !IsTablePar(Doc, i - 1) || Doc.Par(i - 1)->LastChar() == kPlainRowEnd))
            rowFirst.push_back(i);
    ASSERT_GE(rowFirst.size(), 3u);
    Window.MakeScreen(RGB(1, 2, 3));
    Doc.Paint(nullptr, nullptr);
    const TRect page = Intersection(PageInBuffer(0), TRect{0, 0, 1000, 800});
    const auto shot = [&] {
        std::vector<COLORREF> pixels;
        for (int32_t y = page.Top; y < page.Bottom; ++y)
            for (int32_t x = page.Left; x < page.Right; ++x) pixels.push_back(GetPixel(Window.Screen, x, y));
        return pixels;
    };
    Doc.ViewRequests.Clear();
    struct TStep {
        int32_t Par, Offset, EndPar, EndOffset;
    };
    // Into the first row from the text before, on to the second row, back,
    // within a cell, across two cells, and away.
    const int32_t a = rowFirst[0];
    const std::vector<TStep> steps = {{1, 3, a, 2}, {1, 3, rowFirst[1], 1}, {1, 3, a, 2},
                                      {a, 1, a, 3}, {a, 1, a + 1, 2},       {rowFirst[2], 0, rowFirst[2] + 1, 1},
                                      {0, 2, 0, 2}};
    for (size_t k = 0; k < steps.size(); ++k) {
        const TStep& s = steps[k];
        Doc.SelectRange(s.Par, s.Offset, 0, s.EndOffset, s.EndPar);
        const std::vector<COLORREF> partial = shot();
        Window.MakeScreen(RGB(1, 2, 3));
        Doc.Paint(nullptr, nullptr);
        EXPECT_TRUE(partial == shot()) << "step " << k;
    }
    EXPECT_EQ(Doc.ViewRequests.WholeRepaints, 0);
    EXPECT_FALSE(Doc.ViewRequests.RepaintedRanges.empty());
}

// Text typed into each paragraph in turn until it wraps, so that everything
// after it moves on a line and some goes to the next column or page: the
// keystrokes before only repaint the lines around the typing, the one that
// wraps repaints what a whole repaint would, narrowed unless `narrowed` is
// false.
void TypeUntilEachGainsALine(TDoc& doc, TTestWindow& window, const std::vector<int32_t>& pars, bool narrowed = true) {
    window.MakeScreen(RGB(1, 2, 3));
    doc.Paint(nullptr, nullptr);
    const auto shot = [&] {
        std::vector<COLORREF> pixels;
        for (int32_t y = 0; y < window.ClientHeight; ++y)
            for (int32_t x = 0; x < window.ClientWidth; ++x) pixels.push_back(GetPixel(window.Screen, x, y));
        return pixels;
    };
    TMemory text;
    text.AppendWideString(u"more ");
    for (const int32_t par : pars) {
        SCOPED_TRACE(par);
        doc.PlaceCaretAt(par, 4, 0, kLineEarlier);
        doc.ViewRequests.Clear();
        const int32_t lines = doc.Par(par)->LineCount();
        for (int32_t k = 0; k < 100 && doc.Par(par)->LineCount() == lines; ++k) {
            doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&text), 0);
            if (k > 0 || doc.Par(par)->LineCount() != lines) continue;
            const std::vector<COLORREF> partial = shot();
            window.MakeScreen(RGB(1, 2, 3));
            doc.Paint(nullptr, nullptr);
            EXPECT_TRUE(partial == shot()) << "within the line";
        }
        ASSERT_EQ(doc.Par(par)->LineCount(), lines + 1);
        if (narrowed) EXPECT_EQ(doc.ViewRequests.WholeRepaints, 0);
        const std::vector<COLORREF> after = shot();
        window.MakeScreen(RGB(1, 2, 3));
        doc.Paint(nullptr, nullptr);
        EXPECT_TRUE(after == shot());
    }
}

// The paragraphs out of tables whose first lines stand in column `column`
// of page 0.
std::vector<int32_t> ParsInColumn(const TDoc& doc, int32_t column) {
    std::vector<int32_t> pars;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        const TPar& par = *doc.Par(i);
        if (par.LineCount() == 0 || !par.LineAt(0)->Box || IsTablePar(doc, i)) continue;
        const TPage* page = PageOfLine(par.LineAt(0));
        for (const TBox* up = static_cast<const TBox*>(par.LineAt(0)->Box); up; up = up->Parent)
            if ((up->Flags & kBoxColumn) && up->Column == column && page && page->Index == 0) pars.push_back(i);
    }
    return pars;
}

TEST_F(ViewPaintTest, TypingThatGivesAParagraphANewLineRepaintsFromItDownAsAWholeRepaintWould) {
    // The paragraph is one near the bottom of the window, one in the middle,
    // and the first one. The margins are shaded.
    SetEntry(kPalPageMargin, RGB(240, 240, 250));
    Read(Pars(60));
    TypeUntilEachGainsALine(Doc, Window, {24, 12, 0});
}

TEST_F(ViewPaintTest, ANewLineInAColumnRepaintsItsColumnAndTheColumnsAfterItAsAWholeRepaintWould) {
    // Three columns with rules between them and a table in the first, text
    // on to the next page; a paragraph in the middle of each column.
    SetEntry(kPalPageMargin, RGB(240, 240, 250));
    std::string table;
    for (int32_t r = 0; r < 3; ++r)
        table += "\\trowd\\clbrdrb\\brdrs\\cellx1200\\cellx2400\\intbl Cell\\cell\\intbl " + std::to_string(r) +
                 "\\cell\\row ";
    Read(Pars(10) + table + "\\pard " + Pars(140), "\\cols3\\colsx360\\linebetcol");
    Doc.Paint(nullptr, nullptr);
    std::vector<int32_t> pars;
    for (int32_t column = 2; column >= 0; --column) {
        const std::vector<int32_t> in = ParsInColumn(Doc, column);
        ASSERT_GT(in.size(), 2u) << column;
        pars.push_back(in[in.size() / 2]);
    }
    TypeUntilEachGainsALine(Doc, Window, pars);
}

TEST_F(ViewPaintTest, ANewLineRepaintsThePagesBesideItsOwnWhenTheViewShowsSeveralARow) {
    Read(Pars(200));
    Doc.PaginateToEnd();
    Doc.SetZoom(40);
    Doc.Paint(nullptr, nullptr);
    ASSERT_GT(Doc.PagesPerRow, 1);
    // Also one on the second page of the row: the first page stays.
    int32_t second = -1;
    for (int32_t i = 0; i < Doc.Pars.Count && second < 0; ++i)
        if (const TPage* page = Doc.Par(i)->LineCount() > 0 ? PageOfLine(Doc.Par(i)->LineAt(0)) : nullptr;
            page && page->Index == 1)
            second = i + 5;
    ASSERT_GT(second, 0);
    TypeUntilEachGainsALine(Doc, Window, {second, ParsInColumn(Doc, kNoStory).back(), 3});
}

TEST_F(ViewPaintTest, ANewLineInColumnsThatBalanceAboveALaterSectionRepaintsAsAWholeRepaintWould) {
    // Two balanced columns, then a continuous section of one column on the
    // same page: a change may move the break between the columns, so that
    // a paragraph in the second column repaints whole; one in the first
    // column repaints from it down.
    Read(Pars(16) + "\\sect\\sectd\\sbknone " + Pars(10), "\\cols2\\colsx360");
    TypeUntilEachGainsALine(Doc, Window, {12}, false);
    TypeUntilEachGainsALine(Doc, Window, {3});
}

// A break, a join and text that wraps in a paragraph in the middle of the
// window, and the undo of each, at the zoom: each repaints from the changed
// paragraph down, and the window shows what a whole repaint shows.
void EditAndUndoEach(TDoc& doc, TTestWindow& window, int32_t zoom) {
    doc.SetZoom(zoom);
    window.MakeScreen(RGB(1, 2, 3));
    doc.Paint(nullptr, nullptr);
    const auto shot = [&] {
        std::vector<COLORREF> pixels;
        for (int32_t y = 0; y < window.ClientHeight; ++y)
            for (int32_t x = 0; x < window.ClientWidth; ++x) pixels.push_back(GetPixel(window.Screen, x, y));
        return pixels;
    };
    const auto expectWhole = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(doc.ViewRequests.WholeRepaints, 0);
        const std::vector<COLORREF> partial = shot();
        window.MakeScreen(RGB(1, 2, 3));
        doc.Paint(nullptr, nullptr);
        EXPECT_TRUE(partial == shot());
        doc.ViewRequests.Clear();
    };
    constexpr int32_t kPar = 6;
    const int32_t pars = doc.Pars.Count;
    doc.PlaceCaretAt(kPar, 12, 0, kLineEarlier);
    doc.ViewRequests.Clear();
    TMemory text;
    text.AppendWideString(u"\r");
    doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&text), 0);
    ASSERT_EQ(doc.Pars.Count, pars + 1);
    expectWhole("break");
    doc.Undo();
    ASSERT_EQ(doc.Pars.Count, pars);
    expectWhole("undo of the break");
    TDocPos start{kPar, doc.Par(kPar)->Length - 1, 0, 0};
    TDocPos end{kPar + 1, 0, 0, 0};
    doc.PerformCmdFlags(kCmdDeleteText, 0, 0, reinterpret_cast<intptr_t>(&end), reinterpret_cast<intptr_t>(&start));
    ASSERT_EQ(doc.Pars.Count, pars - 1);
    expectWhole("join");
    doc.Undo();
    ASSERT_EQ(doc.Pars.Count, pars);
    expectWhole("undo of the join");
    TypeUntilEachGainsALine(doc, window, {kPar});
    doc.ViewRequests.Clear();
    doc.Undo();
    expectWhole("undo of the wrap");
}

TEST_F(ViewPaintTest, ABreakAJoinAndAWrapAndTheirUndoRepaintFromTheParagraphDownAsAWholeRepaintWould) {
    SetEntry(kPalPageMargin, RGB(240, 240, 250));
    Read(Pars(80, "Several words of a paragraph that runs over two lines of the page at this width and zoom"));
    EditAndUndoEach(Doc, Window, 100);
}

TEST_F(ViewPaintTest, ABreakAJoinAndAWrapAndTheirUndoRepaintAsAWholeRepaintWouldAtAnOddZoom) {
    Read(Pars(80, "Several words of a paragraph that runs over two lines of the page at this width and zoom"));
    EditAndUndoEach(Doc, Window, 137);
}

// Text deleted from a paragraph until it loses a line (the line the typing
// gave it): the first deletion and the one that takes the line repaint as a
// whole repaint would.
void DeleteUntilItLosesALine(TDoc& doc, TTestWindow& window, int32_t par) {
    const auto shot = [&] {
        std::vector<COLORREF> pixels;
        for (int32_t y = 0; y < window.ClientHeight; ++y)
            for (int32_t x = 0; x < window.ClientWidth; ++x) pixels.push_back(GetPixel(window.Screen, x, y));
        return pixels;
    };
    const int32_t lines = doc.Par(par)->LineCount();
    for (int32_t k = 0; k < 20 && doc.Par(par)->LineCount() == lines && doc.Par(par)->Length > 12; ++k) {
        TDocPos start{par, 4, 0, 0};
        TDocPos end{par, 9, 0, 0};
        doc.PerformCmdFlags(kCmdDeleteText, 0, 0, reinterpret_cast<intptr_t>(&end), reinterpret_cast<intptr_t>(&start));
        if (k > 0 && doc.Par(par)->LineCount() == lines) continue;
        const std::vector<COLORREF> partial = shot();
        window.MakeScreen(RGB(1, 2, 3));
        doc.Paint(nullptr, nullptr);
        EXPECT_TRUE(partial == shot()) << "deletion " << k;
    }
    EXPECT_EQ(doc.Par(par)->LineCount(), lines - 1);
}

// The main-text paragraphs wholly on page `page`, out of tables; with a
// note's reference mark or without.
std::vector<int32_t> ParsOnPage(TDoc& doc, int32_t page, bool withNote) {
    std::vector<int32_t> pars;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        const TPar& par = *doc.Par(i);
        if (doc.StoryOfPar(i) != kStoryMain || IsTablePar(doc, i) || par.LineCount() == 0 ||
            par.HasNoteNumberChar() != withNote)
            continue;
        const TPage* first = PageOfLine(par.LineAt(0));
        const TPage* last = PageOfLine(par.LineAt(par.LineCount() - 1));
        if (first && last && first->Index == page && last->Index == page) pars.push_back(i);
    }
    return pars;
}

TEST_F(ViewPaintTest, ANewLineAndItsLossBesideAnotherPageWithNotesAtAnOddZoomRepaintAsAWholeRepaintWould) {
    // Two pages a row at 137 % in a wide window, notes at the bottom of the
    // pages. Text typed
    // until a paragraph gains a line, then deleted until it loses it: in
    // the middle of the first page, in its last paragraph (whose last line
    // goes on to the second page), in the middle of the second page, and in
    // a paragraph holding a note's reference mark.
    SetEntry(kPalPageMargin, RGB(240, 240, 250));
    Window.ClientWidth = 2400;
    Window.ClientHeight = 1000;
    Window.ClientRect = {0, 0, 2400, 1000};
    std::string body;
    for (int32_t i = 0; i < 90; ++i) {
        body += "Several words of a paragraph that runs over two lines of the page " + std::to_string(i);
        if (i % 6 == 2)
            body += "{\\super\\chftn}{\\footnote\\pard\\plain\\f0\\fs20{\\super\\chftn} A note on " +
                    std::to_string(i) + "\\par}";
        body += "\\par ";
    }
    Read(body);
    Doc.PaginateToEnd();
    Doc.SetZoom(137);
    Doc.ScrollTo({0, 0});
    Doc.Paint(nullptr, nullptr);
    ASSERT_GT(Doc.PagesPerRow, 1);
    ASSERT_GT(Doc.PageCount(), 2);
    const std::vector<int32_t> first = ParsOnPage(Doc, 0, false);
    const std::vector<int32_t> second = ParsOnPage(Doc, 1, false);
    const std::vector<int32_t> noted = ParsOnPage(Doc, 0, true);
    ASSERT_GT(first.size(), 4u);
    ASSERT_GT(second.size(), 4u);
    ASSERT_FALSE(noted.empty());
    // The paragraph in the middle of the window before the typing starts.
    const auto show = [&](int32_t par) {
        const TLine& line = *Doc.Par(par)->LineAt(0);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        const int32_t y = box.PointToDoc(0, box.DeviceInsets.Top + Doc.TwipsToPixelsY(line.Top)).Y;
        Doc.ScrollTo({0, std::max(0, y - Window.ClientHeight / 2)});
    };
    for (const int32_t par : {first[first.size() / 2], first.back(), second[second.size() / 2]}) {
        SCOPED_TRACE(par);
        show(par);
        TypeUntilEachGainsALine(Doc, Window, {par});
        if (par == first.back()) {
            const TPar& grown = *Doc.Par(par);
            EXPECT_EQ(PageOfLine(grown.LineAt(grown.LineCount() - 1))->Index, 1);
        }
        DeleteUntilItLosesALine(Doc, Window, par);
    }
    SCOPED_TRACE("note");
    show(noted.back());
    TypeUntilEachGainsALine(Doc, Window, {noted.back()}, false);
    DeleteUntilItLosesALine(Doc, Window, noted.back());
}

// ---- the highlight layers, straight on the back buffer ----

class HighlightLayerTest : public ViewPaintTest {
protected:
    // A 24 x 12 block at (100, 100): white, with a black pixel column at x
    // 110; the layer's region covers it.
    void PaintLayer(int32_t layer, COLORREF selection, TPoint scroll) {
        SetEntry(kPalSelection, selection);
        ClearBackBuffer(0xFFFFFF);
        for (int32_t y = 100; y < 112; ++y) ServiceBitmap().SetPixel(110, y, 0);
        Doc.Scroll = scroll;
        Doc.HighlightRegions[layer] = CreateRectRgn(100, 100, 124, 112);
        Doc.DrawHighlights();
        DeleteObject(Doc.HighlightRegions[layer]);
        Doc.HighlightRegions[layer] = nullptr;
    }
};

TEST_F(HighlightLayerTest, RecolouringFollowsTheBrightnessOfTheSelectionColour) {
    struct TCase {
        COLORREF Selection;
        COLORREF Paper;
        COLORREF Text;
    };
    const TCase cases[] = {
            {RGB(0, 0, 128), RGB(0, 0, 128), RGB(255, 255, 255)},       // dark: text turns white
            {RGB(200, 220, 250), RGB(200, 220, 250), RGB(30, 50, 80)},  // light: text = colour - 170
            {RGB(100, 150, 160), RGB(100, 150, 160), RGB(0, 0, 0)},     // light, clamped at 0
    };
    for (const TCase& c : cases) {
        PaintLayer(0, c.Selection, {0, 0});
        EXPECT_EQ(PixelColour(101, 101), c.Paper);
        EXPECT_EQ(PixelColour(110, 105), c.Text);
        EXPECT_EQ(PixelColour(99, 101), RGB(255, 255, 255)) << "outside the region";
    }
}

TEST_F(HighlightLayerTest, AlternateLayersAreLighterStripesAndCheckersThatMoveWithTheDocument) {
    // Layer 1: white paper takes the lightened colour where
    // (scroll x + x + scroll y + y) mod 6 < 2.
    const COLORREF light = RGB(std::min(208, 0 + 255 / 3), std::min(208, 100 + 155 / 3), 208);
    for (const TPoint scroll : {TPoint{0, 0}, TPoint{1, 0}, TPoint{0, 7}}) {
        PaintLayer(1, RGB(0, 100, 200), scroll);
        for (int32_t x = 100; x < 110; ++x) {
            const bool on = (scroll.X + x + scroll.Y + 104) % 6 < 2;
            EXPECT_EQ(PixelColour(x, 104), on ? light : RGB(255, 255, 255)) << x << " scroll " << scroll.X;
        }
    }
    PaintLayer(2, RGB(0, 100, 200), {0, 0});
    EXPECT_EQ(PixelColour(101, 104), light);
    EXPECT_EQ(PixelColour(102, 104), RGB(255, 255, 255));
    EXPECT_EQ(PixelColour(102, 105), light);
}

// ---- the spotlight ----

TEST_F(ViewPaintTest, SpotlightDimsAndBlursOutsideTheCaretsLinesAndKeepsAMinimumHeight) {
    Read(Pars(30));
    Doc.Spotlight = 1;
    Doc.PlaceCaretAt(10, 0, 0, kLineEarlier);
    const TRect line = TextRect(10, 0, 1);
    struct TCase {
        uint16_t Options;
        int32_t MinHeight;
        int32_t WhiteBecomes;  // outside the spotlight, on white paper
    };
    // Heavy dimming: 2 x 765 / 18 = 85; blurring alone averages white to
    // white; light dimming: 5 x 765 / 18 = 212.
    const TCase cases[] = {{0x10, 0, 85}, {0x01, 0, 255}, {0x02, 0, 212}, {0x10, 100, 85}};
    for (const TCase& c : cases) {
        ViewOptions.Spotlight = c.Options;
        ViewOptions.SpotlightH = c.MinHeight;
        Doc.Paint(nullptr, nullptr);
        const int32_t x = PageInBuffer(0).Left + 20;
        const int32_t v = c.WhiteBecomes;
        EXPECT_EQ(PixelColour(x, line.Top + 1), RGB(255, 255, 255)) << "inside";
        const int32_t grow = c.MinHeight > 0 ? (c.MinHeight - (line.Height() + 1)) / 2 : 0;
        EXPECT_EQ(PixelColour(x, line.Top - 3 - grow), RGB(v, v, v)) << c.Options << " above";
        EXPECT_EQ(PixelColour(x, line.Bottom + 3 + grow), RGB(v, v, v)) << c.Options << " below";
        if (grow > 0) {
            EXPECT_EQ(PixelColour(x, line.Top - grow + 2), RGB(255, 255, 255)) << "within the minimum height";
            EXPECT_EQ(PixelColour(x, line.Bottom + grow - 3), RGB(255, 255, 255)) << "within the minimum height";
        }
    }
    // With blurring, text outside turns grey: no black pixel is left in the
    // first line.
    ViewOptions.Spotlight = 0x01;
    Doc.Paint(nullptr, nullptr);
    EXPECT_EQ(CountColour(TextRect(0, 0, 4), RGB(0, 0, 0), 20), 0);
    EXPECT_GT(CountColour(TextRect(10, 0, 4), RGB(0, 0, 0), 20), 0);
}

// ---- the corpus: ink inside the text area, none outside the page ----

TEST(CorpusPaint, EveryPageWithTextHasInkInItsTextAreaAndNoneOutsideThePage) {
    const std::filesystem::path dir = std::filesystem::path(VLX_CORPUS) / "rtf";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus";
    TViewGuard guard;
    SetEntry(kPalPageBackground, RGB(255, 255, 255));
    int32_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".rtf") continue;
        TDoc doc;
        if (ReadRtfText(doc, ReadFileBytes(entry.path().string())) == 0) continue;
        doc.PaginateToEnd();
        for (int32_t i = 0; i < std::min(doc.PageCount(), 3); ++i) {
            TPage& page = *doc.PageAt(i);
            page.UpdateDeviceRects();
            const int32_t w = page.DeviceBounds.Width(), h = page.DeviceBounds.Height();
            constexpr int32_t kAt = 16;
            ServiceBitmap().Grow(w + 2 * kAt, h + 2 * kAt);
            ClearBackBuffer(kDesk);
            doc.PaintPage(i, ServiceDC(), kAt, kAt, nullptr, true);
            GdiFlush();
            const TRect whole{0, 0, w + 2 * kAt, h + 2 * kAt};
            const TRect paper{kAt, kAt, kAt + w, kAt + h};
            const std::string where = entry.path().filename().string() + " page " + std::to_string(i + 1);
            for (const TRect& outside :
                 {TRect{0, 0, whole.Right, kAt}, TRect{0, paper.Bottom, whole.Right, whole.Bottom},
                  TRect{0, 0, kAt, whole.Bottom}, TRect{paper.Right, 0, whole.Right, whole.Bottom}})
                EXPECT_TRUE(IsEmpty(InkBounds(outside, kDesk))) << where;
            TList lines;
            page.CollectLines(StoryBit(kStoryMain), lines);
            // Lines with letters or digits of the scripts the test machine
            // has fonts for (no East Asian font is installed).
            bool text = false;
            for (int32_t k = 0; k < lines.Count && !text; ++k) {
                const TLine& l = *lines.ItemAs<TLine>(k);
                if (!l.Par) continue;
                const TPlainText plain(*l.Par);
                for (int32_t c = l.First; c < l.First + l.Count && c < l.Par->Length && !text; ++c) {
                    const char16_t ch = plain.Text[c];
                    text = (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
                }
            }
            if (!text) continue;
            const TRect area = Shifted(doc.TwipsRectToPixels(page.TextArea()), kAt, kAt);
            EXPECT_FALSE(IsEmpty(InkBounds(area, 0xFFFFFF, 40))) << where;
            ++checked;
        }
    }
    EXPECT_GT(checked, 30);
}

// The view shown in a window of the window layer: the window's paint
// message paints the document, and its pixels show the desk, the page's
// frame and the paper.
TDoc* gWindowDoc = nullptr;

LRESULT DocWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT || !gWindowDoc) return DefWindowProcW(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    gWindowDoc->Paint(dc, nullptr);
    EndPaint(hwnd, &ps);
    return 0;
}

TEST_F(ViewPaintTest, TheViewShownInAWindowPaintsIntoTheWindowsPixels) {
    WNDCLASSW wc;
    wc.lpfnWndProc = DocWindowProc;
    wc.lpszClassName = u"VlxDocViewTest";
    ASSERT_NE(RegisterClassW(&wc), 0);
    TDocFormBase form(Doc);
    form.ClientWidth = 1000;
    form.ClientHeight = 800;
    form.ClientRect = {0, 0, 1000, 800};
    HWND hwnd = CreateWindowExW(0, u"VlxDocViewTest", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 800, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    form.Window = hwnd;
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + Pars(40) + "}";
    ASSERT_NE(ReadRtfText(Doc, rtf), 0);
    Doc.Form = &form;
    Doc.ArrangePages();
    gWindowDoc = &Doc;
    platform::headless::PumpUntilIdle();
    const TRect page = PageInBuffer(0);
    ASSERT_GT(page.Left, 1);
    EXPECT_EQ(platform::headless::ClientPixel(hwnd, page.Left / 2, 400), kDesk);
    EXPECT_EQ(platform::headless::ClientPixel(hwnd, page.Left - 1, 400), kFrame);
    EXPECT_EQ(platform::headless::ClientPixel(hwnd, page.Left + 3, 400), RGB(255, 255, 255));
    // The first line's text is in the window too.
    const TRect text = TextRect(0, 0, 4);
    int32_t ink = 0;
    for (int32_t y = text.Top; y < text.Bottom; ++y)
        for (int32_t x = text.Left; x < text.Right; ++x)
            if (platform::headless::ClientPixel(hwnd, x, y) != RGB(255, 255, 255)) ++ink;
    EXPECT_GT(ink, 10);
    // A paint outside the paint message reaches the window as well.
    SetEntry(kPalInterpageSpace, RGB(10, 20, 30));
    Doc.Paint(nullptr, nullptr);
    EXPECT_EQ(platform::headless::ClientPixel(hwnd, page.Left / 2, 400), RGB(10, 20, 30));
    gWindowDoc = nullptr;
    Doc.Form = nullptr;
    DestroyWindow(hwnd);
    UnregisterClassW(u"VlxDocViewTest", nullptr);
}

TEST_F(ViewPaintTest, GridlinesAndTextBoundariesShowWhileEditingAsTheViewAsksAndNotInPrintPreview) {
    // A table without borders and empty cells: nothing on the page but the
    // guides.
    constexpr COLORREF kGuide = RGB(200, 0, 200);
    constexpr COLORREF kGridline = RGB(128, 128, 128);
    SetEntry(kPalPageMarginBorder, kGuide);
    Read("\\trowd\\cellx2000\\cellx4000\\intbl\\cell\\cell\\row\\pard\\par ");
    struct TCase {
        const char* What;
        int32_t Flags;
        bool Preview;
        bool Gridlines, Boundaries;
    } cases[] = {
            {"editing, both asked", int32_t(kPaintTableGridlines | kPaintTextBoundaries), false, true, true},
            {"editing, gridlines only", int32_t(kPaintTableGridlines), false, true, false},
            {"editing, boundaries only", int32_t(kPaintTextBoundaries), false, false, true},
            {"print preview", int32_t(kPaintTableGridlines | kPaintTextBoundaries), true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ViewOptions.Flags = (ViewOptions.Flags & ~int32_t(kPaintTableGridlines | kPaintTextBoundaries)) | c.Flags;
        Doc.PrintPreview = c.Preview ? 1 : 0;
        Doc.Paint(nullptr, nullptr);
        const TRect page = PageInBuffer(0);
        const TRect visible{std::max(page.Left, 0), std::max(page.Top, 0), std::min(page.Right, 1000),
                            std::min(page.Bottom, 800)};
        EXPECT_EQ(CountColour(visible, kGridline) > 0, c.Gridlines);
        EXPECT_EQ(CountColour(visible, kGuide) > 0, c.Boundaries);
    }
    Doc.PrintPreview = 0;
}

}  // namespace
}  // namespace vlx
