/*
 * Checks the temporary move of the view to a location, the search for other instances of the
 * selection, the spotlight range and the remembered start of a search, on documents read from RTF
 * and laid out in an 800 by 600 window. A preview test selects text, passes ranges to
 * PreviewLocation, steps the preview itself with AdvanceLocationPreview, and then ends or keeps
 * it. Ending restores the caret, selection and scroll position held in the document's preview
 * state; keeping leaves the caret at the location.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/caret.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/view_preview.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "foundation/settings.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

std::string Rtf(const std::string& body) { return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + body + "}"; }

// The number in the text is the paragraph's index, and offsets 0 to 4 cover "Some".
std::string Paragraphs(int32_t n) {
    std::string body;
    for (int32_t i = 0; i < n; ++i) body += "Some words of a paragraph " + std::to_string(i) + "\\par ";
    return body;
}

class ViewPreviewTest : public testing::Test {
protected:
    ~ViewPreviewTest() override {
        // Window is declared after Doc and so is destroyed first; detaching it here keeps Doc from
        // pointing to a dead form during its own destruction. The options are global and are put
        // back for the tests that follow.
        Doc.Form = nullptr;
        ViewOptions.Spotlight = SavedSpotlight;
        EditOptions.Flags = SavedEditFlags;
    }
    void Read(const std::string& body) {
        ASSERT_NE(ReadRtfText(Doc, Rtf(body)), 0);
        Window.ClientWidth = 800;
        Window.ClientHeight = 600;
        Window.ClientRect = {0, 0, 800, 600};
        Doc.Form = &Window;
        TDocPos at{0, 0, 0, 0};
        Doc.PaginateToPos(at, 0);
    }
    TPooledFragment Ranges(std::initializer_list<TDocRange> ranges) {
        TPooledFragment f(AcquireFragment());
        f->Clear();
        for (const TDocRange& r : ranges) f->Add(r);
        return f;
    }
    static TDocRange Range(int32_t par, int32_t start, int32_t end) {
        TDocRange r;
        MakeDocRange(par, start, par, end, r);
        return r;
    }
    // The end offset comes before the end paragraph: Select(0, 6, 5, 1) runs from offset 6 of
    // paragraph 0 to offset 5 of paragraph 1. Without endPar the selection stays in one paragraph.
    void Select(int32_t par, int32_t start, int32_t end, int32_t endPar = -1) {
        Doc.SelectRange(par, start, 0, end, endPar < 0 ? par : endPar);
    }

    TViewPreviewState& State() { return ViewPreviewState(Doc); }

    uint16_t SavedSpotlight = ViewOptions.Spotlight;
    int32_t SavedEditFlags = EditOptions.Flags;
    TDoc Doc;
    TDocFormBase Window{Doc};
};

TEST_F(ViewPreviewTest, APreviewEndedBeforeItWasShownLeavesTheViewUntouched) {
    Read(Paragraphs(300));
    Select(2, 0, 4);
    const TDocPos caret = Doc.Caret;
    auto f = Ranges({Range(250, 0, 4)});
    PreviewLocation(Doc, *f, false);
    // State 1 is a preview requested but not yet shown. Paragraph 250 is far down, so a view that
    // had already moved would fail the checks below.
    EXPECT_EQ(State().PreviewState, 1);
    EndLocationPreview(Doc);
    EXPECT_EQ(State().PreviewState, 0);
    EXPECT_TRUE(SameDocPos(Doc.Caret, caret));
    EXPECT_EQ(Doc.Selection->GetRange(0)->Start.Par, 2);
    EXPECT_EQ(Doc.Scroll.Y, 0);
}

TEST_F(ViewPreviewTest, AShownPreviewStepsEveryFiveStepsAndEndingRestoresTheView) {
    Read(Paragraphs(300));
    Select(2, 0, 4);
    auto f = Ranges({Range(100, 0, 4), Range(180, 0, 4), Range(260, 0, 4)});
    PreviewLocation(Doc, *f, false);
    AdvanceLocationPreview(Doc);
    EXPECT_EQ(State().PreviewState, 2);
    EXPECT_TRUE(State().PreviewShown);
    EXPECT_EQ(Doc.Selection->Count(), 3);
    EXPECT_EQ(Doc.Caret.Par, 100);
    // The first advance shows the preview in state 2; later ones count up to 6 and wrap to 2, five
    // steps to a round.
    for (const int32_t state : {3, 4, 5, 6, 2, 3}) {
        AdvanceLocationPreview(Doc);
        EXPECT_EQ(State().PreviewState, state);
    }
    // The same ranges again change nothing; other ranges start anew.
    PreviewLocation(Doc, *f, false);
    // A restart would have put the state back to 1, as a first request does.
    EXPECT_EQ(State().PreviewState, 3);
    EndLocationPreview(Doc);
    EXPECT_EQ(State().PreviewState, 0);
    EXPECT_FALSE(State().PreviewShown);
    EXPECT_EQ(Doc.Selection->Count(), 1);
    EXPECT_EQ(Doc.Selection->GetRange(0)->Start.Par, 2);
    EXPECT_EQ(Doc.Scroll.Y, 0);
}

TEST_F(ViewPreviewTest, WhatEndingRestoresIsKeptInsideTheDocumentAfterAnEdit) {
    Read(Paragraphs(40));
    Select(35, 2, 8);
    auto f = Ranges({Range(1, 0, 3)});
    PreviewLocation(Doc, *f, false);
    AdvanceLocationPreview(Doc);
    // The saved caret and selection lie past the text that is left.
    State().SavedCaret = TDocPos{Doc.Pars.Count + 5, 3, 0, 0};
    State().SavedSelection->GetRange(0)->End = TDocPos{Doc.Pars.Count + 9, 1, 0, 0};
    // A scroll position far beyond a document of 40 paragraphs, so ending has to limit it to the
    // extent.
    State().SavedScroll = {0, 1 << 30};
    EndLocationPreview(Doc);
    EXPECT_LT(Doc.Caret.Par, Doc.Pars.Count);
    // An offset may equal the paragraph length, while a paragraph index has to stay below the
    // count.
    EXPECT_LE(Doc.Caret.Offset, Doc.ParLength(Doc.Caret.Par));
    for (const TDocRange& r : Doc.Selection->Ranges()) EXPECT_LT(r.End.Par, Doc.Pars.Count);
    EXPECT_LE(Doc.Scroll.Y, Doc.Extent.Y);
}

TEST_F(ViewPreviewTest, KeepingWithDropSelectionLeavesTheCaretAtTheLocation) {
    Read(Paragraphs(60));
    Select(2, 0, 4);
    auto f = Ranges({Range(50, 5, 9)});
    PreviewLocation(Doc, *f, false);
    AdvanceLocationPreview(Doc);
    KeepLocationPreview(Doc, true);
    EXPECT_EQ(State().PreviewState, 0);
    EXPECT_FALSE(Doc.HasSelection());
    // With the selection dropped, the caret stands at the start of the previewed range, offset 5,
    // and not at its end, 9.
    EXPECT_EQ(Doc.Caret.Par, 50);
    EXPECT_EQ(Doc.Caret.Offset, 5);
}

TEST_F(ViewPreviewTest, APreviewIntoACollapsedBlockShowsItsHeading) {
    Read("\\pard\\outlinelevel0\\collapsedh Heading\\par\\pard " + Paragraphs(5) + "\\pard\\outlinelevel0 Next\\par ");
    // The heading is paragraph 0 and hides the five paragraphs after it, 1 to 5; "Next" has the
    // same outline level and ends the block.
    ASSERT_TRUE(Doc.IsParHidden(3));
    auto f = Ranges({Range(3, 1, 4)});
    PreviewLocation(Doc, *f, false);
    const TDocRange& r = *State().PreviewFragment->GetRange(0);
    EXPECT_EQ(r.Start.Par, 0);
    // Offset 7 is the end of "Heading": a range in hidden text is replaced by a position in the
    // visible heading, which stays collapsed.
    EXPECT_EQ(r.Start.Offset, 7);
    EXPECT_EQ(r.End.Par, 0);
    AdvanceLocationPreview(Doc);
    EXPECT_EQ(Doc.Caret.Par, 0);
    EXPECT_EQ(Doc.Par(0)->Format.Collapsed, 1);
}

TEST_F(ViewPreviewTest, OnlyOneRangeOfWholeWordsWithALetterStartsTheInstanceSearch) {
    const std::string longWord(1025, 'w');
    Read("alpha beta alpha\\par gamma alpha\\par ... , ...\\par " + longWord + "\\par " + std::string(1024, 'v') +
         "\\par ");
    const struct {
        int32_t Par, Start, End, EndPar;
        bool Starts;
    } cases[] = {
            {0, 0, 5, 0, true},      // "alpha"
            {0, 0, 4, 0, false},     // part of a word
            {0, 6, 5, 1, false},     // two paragraphs
            {2, 0, 3, 2, false},     // punctuation alone
            {3, 0, 1025, 3, false},  // a word of 1025 characters
            {4, 0, 1024, 4, true},   // 1024 characters
            {0, 0, 10, 0, true},     // two whole words
    };
    for (const auto& c : cases) {
        Select(c.Par, c.Start, c.End, c.EndPar);
        StartSelectionInstances(Doc);
        // A negative InstancesPar means no search is under way. Cases that start one come before
        // cases that must not, so the value also has to be negative again after an earlier search.
        EXPECT_EQ(State().InstancesPar >= 0, c.Starts) << c.Par << " " << c.Start << " " << c.End;
    }
    // Off by the option, or in spotlight mode.
    Select(0, 0, 5);
    // The same "alpha" started a search in the first case, so the flag alone makes the difference
    // here.
    EditOptions.Flags |= 0x10000;
    StartSelectionInstances(Doc);
    EXPECT_EQ(State().InstancesPar, -1);
}

TEST_F(ViewPreviewTest, TheSpotlightKeepsTheCaretsLineOrParagraphOrWholeRowsBright) {
    std::string longPar;
    for (int32_t i = 0; i < 60; ++i) longPar += "wrapping words ";
    // The first paragraph has 60 times 15, or 900, characters, enough to wrap over more than two
    // lines. The cells "A" and "B" follow as paragraphs 1 and 2.
    Read(longPar + "\\par\\pard\\trowd\\cellx2000\\cellx4000\\intbl A\\cell B\\cell\\row\\pard After\\par ");
    ASSERT_GT(Doc.Par(0)->LineCount(), 2);
    const TLine& second = *Doc.Par(0)->LineAt(1);
    TDocPos at{0, second.First + 2, 0, 1};
    Doc.PaginateToPos(at, at.Line);
    Doc.PlaceCaret(at, kCaretCollapse);
    ASSERT_EQ(Doc.Caret.Line, 1);
    TDocRange r;
    // With bit 0x20 clear the spotlight covers the caret's line; with it set, the whole paragraph.
    ViewOptions.Spotlight &= ~0x20;
    Doc.SpotlightRect(r);
    EXPECT_EQ(r.Start.Offset, second.First);
    EXPECT_EQ(r.End.Offset, second.First + second.Count);
    ViewOptions.Spotlight |= 0x20;
    Doc.SpotlightRect(r);
    EXPECT_EQ(r.Start.Offset, 0);
    EXPECT_EQ(r.End.Offset, Doc.ParLength(0));
    // Across two cells: the whole row; from the text into a cell: its row.
    Select(1, 0, 1, 2);
    Doc.SpotlightRect(r);
    TDocRange row;
    GetRowRange(Doc, 1, row);
    EXPECT_TRUE(SameDocPos(r.Start, row.Start));
    EXPECT_TRUE(SameDocPos(r.End, row.End));
    Select(0, 3, 1, 1);
    Doc.SpotlightRect(r);
    EXPECT_EQ(r.Start.Par, 0);
    EXPECT_TRUE(SameDocPos(r.End, row.End));
}

TEST_F(ViewPreviewTest, TheFindOriginIsRecordedOnce) {
    Read(Paragraphs(5));
    EXPECT_EQ(State().SearchOrigin.Start.Par, kNoSearchOrigin);
    Doc.PlaceCaretAt(2, 3, kCaretCollapse, kLineEarlier);
    RecordSearchOrigin(Doc);
    Doc.PlaceCaretAt(4, 1, kCaretCollapse, kLineEarlier);
    // The second call must not replace the first origin, 2 and 3; clearing it brings back the mark
    // for none.
    RecordSearchOrigin(Doc);
    EXPECT_EQ(State().SearchOrigin.Start.Par, 2);
    EXPECT_EQ(State().SearchOrigin.Start.Offset, 3);
    ClearSearchOrigin(Doc);
    EXPECT_EQ(State().SearchOrigin.Start.Par, kNoSearchOrigin);
}

}  // namespace
}  // namespace vlx
