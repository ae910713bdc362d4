// THyperBox: links with parameters, separators inside lines, long words
// moved whole, unlimited lines, inactive links, a first item wider than the
// box, clicks, the link events (colour, hint, cursor), dragging a link,
// images, and hostile markup.

#include "ui/framework/hyper_box.h"

#include <gtest/gtest.h>

#include "foundation/unicode.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/scroll_bar_ex.h"
#include "ui/framework/ui_services.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

struct TLinkLog final : TObject {
    std::vector<std::string> Clicks;
    int32_t Drags = 0;
    int32_t DragEnds = 0;
    void Clicked(const THyperBoxHLink& link, POINT, bool dbl) {
        Clicks.push_back(std::to_string(link.Id) + ":" + std::to_string(link.Parameter) + (dbl ? " double" : ""));
    }
    // Link 2 is green.
    void Colour(const THyperBoxHLink& link, COLORREF& colour) {
        if (link.Id == 2) colour = 0x00A000;
    }
    void Hint(THintInfo& info, int32_t id, int32_t parameter) {
        if (id != 3) info.HintStr = "Link " + std::to_string(id) + " with " + std::to_string(parameter);
    }
    void Cursor(int32_t id, int32_t& cursor) {
        if (id == 2) cursor = crIBeam;
    }
    void Dragged(THyperBox*, int32_t& cursor) {
        ++Drags;
        cursor = crSizeWE;
    }
    void DragEnded(TObject*) { ++DragEnds; }
};

class HyperBox : public ::testing::Test {
protected:
    void SetUp() override {
        host = MakeHostWindow(100, 100, 400, 300);
        form = new TTestForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
        scope.Host.Form = form;
        box = CreateChildControl<THyperBox>(form);
        box->SetBounds(10, 10, 300, 200);
        box->OnLinkClick = {static_cast<THyperLinkClickEvent::TCode>(&TLinkLog::Clicked), &log};
        form->SetParentWindow(host);
        hl::PumpUntilIdle();
    }
    void TearDown() override {
        delete form;
        DestroyWindow(host);
        hl::PumpUntilIdle();
    }
    // The text of each line without markup.
    std::vector<std::u16string> LineTexts() const {
        std::vector<std::u16string> out;
        for (const THBLine& line : box->Lines) {
            std::u16string text;
            for (int32_t i = line.Start; i < line.Start + line.Count; ++i)
                if (box->CharWidths[size_t(i)] > 0) text += box->HyperText[size_t(i)];
            out.push_back(line.Separator ? u"<rule>" : text);
        }
        return out;
    }
    void Show(std::u16string text, int32_t width = 0) {
        box->SetHyperText(std::move(text));
        box->Reflow(width, nullptr);
        hl::PumpUntilIdle();
    }
    // The client point of a text index's middle.
    // The centre pixel of the shared glyph strip's image on the box's
    // background; CLR_INVALID when the strip gives none.
    COLORREF GlyphCentre(int32_t image) {
        HBITMAP glyph = CreateGlyphBitmap(image, box->BackColor);
        if (!glyph) return CLR_INVALID;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, glyph);
        const COLORREF centre = GetPixel(dc, 8, 8);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(glyph);
        return centre;
    }
    POINT PointOf(int32_t index) {
        for (size_t row = 0; row < box->Lines.size(); ++row) {
            const THBLine& line = box->Lines[row];
            if (index < line.Start || index >= line.Start + line.Count) continue;
            int32_t x = box->MarginMetric() + box->LeftMargin;
            for (int32_t i = line.Start; i < index; ++i) x += box->CharWidths[size_t(i)];
            return POINT{x + box->CharWidths[size_t(index)] / 2,
                         box->TopMargin + int32_t(row - size_t(box->GetFirstLine())) * box->LineHeight +
                                 box->LineHeight / 2};
        }
        return POINT{-1, -1};
    }
    void ClickAt(int32_t index) {
        const POINT p = box->ClientToScreen(PointOf(index));
        hl::MouseMove(p.x, p.y);
        hl::PumpUntilIdle();
        hl::Click(p.x, p.y);
        hl::PumpUntilIdle();
    }

    THostScope scope;
    TLinkLog log;
    HWND host = nullptr;
    TTestForm* form = nullptr;
    THyperBox* box = nullptr;
};

TEST_F(HyperBox, LinksCarryTheirIdParameterAndHint) {
    Show(u"go " + FormatHyperLinkParam(42, 7, u"there") + u" or " + FormatHyperLink(9, u"here") +
         u"\x01\x02"
         u"5\x03\x04tip\x04x\x01");
    ASSERT_EQ(box->Links.size(), 3u);
    EXPECT_EQ(box->Links[0].Id, 42);
    EXPECT_EQ(box->Links[0].Parameter, 7);
    EXPECT_EQ(box->Links[1].Id, 9);
    EXPECT_EQ(box->Links[1].Parameter, 0);
    EXPECT_EQ(box->Links[2].Hint, "tip");
    EXPECT_EQ(LineTexts(), std::vector<std::u16string>{u"go there or herex"});
    ClickAt(box->Links[0].Start + 7);  // inside "there"
    EXPECT_EQ(log.Clicks, std::vector<std::string>{"42:7"});
}

TEST_F(HyperBox, AnInactiveLinkIsNeverHotAndNeverClicked) {
    Show(u"\x05\x02"
         u"8\x03"
         u"dead\x05 " +
         FormatHyperLink(3, u"live"));
    ClickAt(4);
    EXPECT_EQ(box->HotLink, -1);
    EXPECT_TRUE(log.Clicks.empty());
    ClickAt(box->Links[1].Start + 4);
    EXPECT_EQ(log.Clicks, std::vector<std::string>{"3:0"});
}

TEST_F(HyperBox, LinesBreakAtSeparatorsLineEndsAndSpacesAndAWordMovesWhole) {
    struct Case {
        std::u16string Text;
        int32_t Width;
        std::vector<std::u16string> Lines;
    };
    const int32_t wide = 1000;
    const Case cases[] = {
            {u"abc\x11"
             u"def",
             wide,
             {u"abc", u"<rule>", u"def"}},
            {u"\x11"
             u"abc",
             wide,
             {u"<rule>", u"abc"}},
            {u"one\x0Dtwo", wide, {u"one", u"two"}},
            // A long word goes to the next line whole.
            {u"aa " + std::u16string(40, u'w'), 0, {u"aa ", std::u16string(40, u'w')}},
            // A first item wider than the box still goes on its line, one per line.
            {u"WW", 1, {u"W", u"W"}},
    };
    for (const Case& c : cases) {
        int32_t width = c.Width;
        if (width == 0) {
            // Room for the long word alone, not for "aa " before it.
            box->SetHyperText(std::u16string(40, u'w'));
            box->Reflow(wide, nullptr);
            width = box->MaxLineWidth + 2 * box->MarginMetric() + 2;
        }
        Show(c.Text, width);
        EXPECT_EQ(LineTexts(), c.Lines);
    }
}

TEST_F(HyperBox, UnlimitedLinesNeverScrollAndLimitedOnesShowTheBar) {
    std::u16string text;
    for (int i = 0; i < 30; ++i) text += u"line\x0D";
    box->OwnFirstLine = 5;
    Show(text);
    EXPECT_EQ(box->GetFirstLine(), 5);
    EXPECT_FALSE(box->ScrollBar->Visible);
    box->VisibleLines = 10;
    box->OwnFirstLine = 50;
    Show(text);
    EXPECT_EQ(box->GetFirstLine(), 20);  // clamped to lines - visible
    EXPECT_TRUE(box->ScrollBar->Visible);
    box->ScrollBar->SetPosition(3);
    EXPECT_EQ(box->GetFirstLine(), 3);
}

// The link events: a colour for a link that is not hot, a hint from the id
// and parameter (none over text, none without the event), and a cursor.
TEST_F(HyperBox, ALinksColourHintAndCursorComeFromItsEvents) {
    Show(u"text " + FormatHyperLink(2, u"WWWW") + u" " + FormatHyperLinkParam(5, 9, u"WWWW") + u" " +
         FormatHyperLink(3, u"WWWW"));
    ASSERT_EQ(box->Links.size(), 3u);
    // Pixels of the link's letters that are mostly green.
    const auto green = [this](const THyperBoxHLink& link) {
        const POINT from = PointOf(link.Start + 5), to = PointOf(link.End - 1);
        int32_t count = 0;
        for (int32_t x = from.x; x <= to.x; ++x)
            for (int32_t y = from.y - box->LineHeight / 2; y < from.y + box->LineHeight / 2; ++y) {
                const COLORREF c = Pixel(box, x, y);
                const int32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
                if (g > r + 40 && g > b + 40) ++count;
            }
        return count;
    };
    EXPECT_EQ(green(box->Links[0]), 0);
    box->OnLinkColor = {static_cast<THyperLinkColorEvent::TCode>(&TLinkLog::Colour), &log};
    box->Invalidate();
    hl::PumpUntilIdle();
    EXPECT_GT(green(box->Links[0]), 10);
    EXPECT_EQ(green(box->Links[1]), 0);

    const auto hint = [this](int32_t index, std::string& text) {
        THintInfo info;
        info.HintControl = box;
        info.CursorPos = PointOf(index);
        info.HintStr = "kept";
        const LRESULT answer = box->Perform(FM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
        text = info.HintStr;
        EXPECT_TRUE(answer != 0 || info.HintMaxWidth == 300);
        return answer == 0;
    };
    std::string text;
    EXPECT_FALSE(hint(box->Links[1].Start + 6, text));  // no hint event: no hint
    box->OnLinkHint = {static_cast<THyperLinkHintEvent::TCode>(&TLinkLog::Hint), &log};
    EXPECT_TRUE(hint(box->Links[1].Start + 6, text));
    EXPECT_EQ(text, "Link 5 with 9");
    EXPECT_FALSE(hint(1, text));                        // over plain text
    EXPECT_FALSE(hint(box->Links[2].Start + 5, text));  // the event gave none

    box->OnLinkCursor = {static_cast<THyperLinkCursorEvent::TCode>(&TLinkLog::Cursor), &log};
    const POINT onTwo = box->ClientToScreen(PointOf(box->Links[0].Start + 5));
    hl::MouseMove(onTwo.x, onTwo.y);
    hl::PumpUntilIdle();
    EXPECT_EQ(GetCursor(), CursorHandle(crIBeam));
    box->HandCursor = true;
    const POINT onFive = box->ClientToScreen(PointOf(box->Links[1].Start + 6));
    hl::MouseMove(onFive.x, onFive.y);
    hl::PumpUntilIdle();
    EXPECT_EQ(GetCursor(), CursorHandle(crHand));
}

// A pressed link dragged past the threshold is clicked once and dragged:
// every move asks for the cursor, the box scrolls every 200 ms while the
// pointer is below it, and the release ends the drag without a second
// click. Cancel mode ends a drag too.
TEST_F(HyperBox, ADraggedLinkIsClickedOnceScrollsTheBoxAndEndsWithTheRelease) {
    std::u16string text;
    for (int32_t i = 0; i < 40; ++i)
        text += FormatHyperLink(100 + i, u"node " + Utf8ToUtf16(std::to_string(i))) + u"\x0D";
    box->VisibleLines = 5;
    box->DragLinks = true;
    box->OnDrag = {static_cast<THyperDragEvent::TCode>(&TLinkLog::Dragged), &log};
    box->OnDragEnd = {static_cast<TNotifyMethod::TCode>(&TLinkLog::DragEnded), &log};
    Show(text);
    ASSERT_EQ(box->GetFirstLine(), 0);
    const POINT at = box->ClientToScreen(PointOf(box->Links[1].Start + 4));
    hl::MouseMove(at.x, at.y);
    hl::MouseDown();
    hl::PumpUntilIdle();
    hl::MouseMove(at.x + 2, at.y);  // within the threshold: no drag
    hl::PumpUntilIdle();
    EXPECT_FALSE(box->Dragging);
    hl::MouseMove(at.x + 20, at.y);
    hl::PumpUntilIdle();
    EXPECT_TRUE(box->Dragging);
    EXPECT_EQ(log.Clicks, std::vector<std::string>{"101:0"});
    EXPECT_EQ(box->PressedLink, 1);
    EXPECT_GE(log.Drags, 1);
    EXPECT_EQ(GetCursor(), CursorHandle(crSizeWE));
    // Two lines below the box: the timer scrolls two lines at a time.
    const POINT below = box->ClientToScreen(POINT{20, box->Height + 2 * box->LineHeight + 1});
    hl::MouseMove(below.x, below.y);
    hl::PumpUntilIdle();
    hl::AdvanceTime(200);
    EXPECT_EQ(box->GetFirstLine(), 2);
    hl::AdvanceTime(200);
    EXPECT_EQ(box->GetFirstLine(), 4);
    EXPECT_EQ(box->ScrollBar->Position, 4);
    hl::MouseUp();
    hl::PumpUntilIdle();
    EXPECT_FALSE(box->Dragging);
    EXPECT_EQ(log.DragEnds, 1);
    EXPECT_EQ(log.Clicks.size(), 1u);
    hl::AdvanceTime(400);
    EXPECT_EQ(box->GetFirstLine(), 4);

    // Cancel mode ends a drag without its end event.
    const POINT again = box->ClientToScreen(PointOf(box->Links[5].Start + 4));
    hl::AdvanceTime(1000);
    hl::MouseMove(again.x, again.y);
    hl::MouseDown();
    hl::MouseMove(again.x + 20, again.y);
    hl::PumpUntilIdle();
    ASSERT_TRUE(box->Dragging);
    SendMessageW(GetCapture() ? GetCapture() : box->WindowHandle, WM_CANCELMODE, 0, 0);
    hl::PumpUntilIdle();
    EXPECT_FALSE(box->Dragging);
    EXPECT_EQ(box->PressedLink, -1);
    hl::MouseUp();
    hl::PumpUntilIdle();
    EXPECT_EQ(log.DragEnds, 1);
}

// An image of the shared glyph strip stands in its cell, vertically
// centred; a number past the strip draws nothing.
TEST_F(HyperBox, AnImageIsDrawnFromTheGlyphStripAndABadNumberDrawsNothing) {
    const std::u16string image =
            u""
            u"3";
    Show(u"ab" + image + u"cd");
    const int32_t index = 2;
    const POINT middle = PointOf(index);
    const COLORREF centre = GlyphCentre(3);
    ASSERT_NE(centre, CLR_INVALID);
    ASSERT_NE(centre, box->BackColor);
    EXPECT_EQ(Pixel(box, middle.x, middle.y), centre);
    Show(u"ab"
         u"99999999"
         u"cd");
    EXPECT_EQ(Pixel(box, middle.x, middle.y), box->BackColor);
}

// With InvertImages an image is drawn colour-inverted, but only while the
// system runs a high-contrast scheme.
TEST_F(HyperBox, ImagesAreInvertedOnlyUnderHighContrast) {
    const std::u16string text =
            u"ab\x12"
            u"3\x12"
            u"cd";
    const COLORREF centre = GlyphCentre(3);
    ASSERT_NE(centre, CLR_INVALID);
    HIGHCONTRASTW contrast;
    auto setContrast = [&](bool on) {
        contrast.dwFlags = on ? HCF_HIGHCONTRASTON : 0;
        SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof contrast, &contrast, 0);
    };
    struct TCase {
        bool Invert, HighContrast, Inverted;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const TCase& c : cases) {
        box->InvertImages = c.Invert;
        setContrast(c.HighContrast);
        Show(text);
        const POINT middle = PointOf(2);
        EXPECT_EQ(Pixel(box, middle.x, middle.y), c.Inverted ? (~centre & 0xFFFFFF) : centre)
                << c.Invert << c.HighContrast;
    }
    setContrast(false);
}

TEST_F(HyperBox, HostileMarkupIsLaidOutBounded) {
    const std::u16string cases[] = {
            u"\x01\x02"
            u"99999999999999999999999\x03x\x01",  // a huge id: 0
            u"\x0E"
            u"99999999999999\x0E"
            u"text",                          // a huge colour: the default
            u"\x01\x01\x01\x05\x02\x03\x04",  // unbalanced
            u"\x12"
            u"5",                           // an image group never closed
            std::u16string(1 << 20, u'x'),  // a megabyte of one word
    };
    for (const std::u16string& text : cases) {
        Show(text, 200);
        EXPECT_GE(box->LineCount(), 1);
        EXPECT_LE(box->LineCount(), int32_t(text.size()));
        for (const THyperBoxHLink& link : box->Links) EXPECT_LE(link.Start, link.End);
    }
    Show(cases[0], 200);
    ASSERT_EQ(box->Links.size(), 1u);
    EXPECT_EQ(box->Links[0].Id, 0);
}

}  // namespace
}  // namespace vlx::testing
