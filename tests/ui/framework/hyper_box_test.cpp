// THyperBox: links with parameters, separators inside lines, long words
// moved whole, unlimited lines, inactive links, a first item wider than the
// box, clicks, and hostile markup.

#include "ui/framework/hyper_box.h"

#include <gtest/gtest.h>

#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/scroll_bar_ex.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

struct TLinkLog final : TObject {
    std::vector<std::string> Clicks;
    void Clicked(const THyperBoxHLink& link, POINT, bool dbl) {
        Clicks.push_back(std::to_string(link.Id) + ":" + std::to_string(link.Parameter) + (dbl ? " double" : ""));
    }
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
