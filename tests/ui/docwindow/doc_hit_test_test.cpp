// Hit testing of the document window: the character boundary nearest a
// point and the half-character rule, the selection margin, the page gap,
// the keyboard's form, and random points of every corpus document.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_form.h"

namespace vlx::testing {
namespace {

class DocHitTest : public DocWindowTest {
protected:
    // Client x of boundary j of paragraph par's first line, and the client
    // y of the line's middle.
    static TPoint Boundary(TDoc& doc, int32_t par, int32_t j) {
        TDocForm& form = Form(doc);
        const TLine& line = *doc.Par(par)->LineAt(0);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        const TPoint o = box.DocOrigin();
        const int32_t x = o.X + box.DeviceInsets.Left + line.DeviceX(j);
        const int32_t y = o.Y + box.DeviceInsets.Top + doc.TwipsToPixelsY(line.Top) + line.DeviceHeight() / 2;
        return form.DocToClient(x, y);
    }
};

TEST_F(DocHitTest, ThePositionIsTheNearerBoundaryAndHalfwayGoesRight) {
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 Wide MMMM words\\par}");
    TDocForm& form = Form(doc);
    TDocHit hit;
    int32_t tested = 0;
    for (int32_t j = 1; j < 10; ++j) {
        const TPoint a = Boundary(doc, 0, j - 1);
        const TPoint b = Boundary(doc, 0, j);
        if ((b.X - a.X) % 2 != 0 || b.X - a.X < 4) continue;
        const int32_t middle = (a.X + b.X) / 2;
        form.HitTest(middle, a.Y, hit);
        EXPECT_EQ(hit.Pos.Par, 0);
        EXPECT_EQ(hit.Pos.Offset, j) << "halfway: the boundary on the right";
        EXPECT_EQ(hit.CharPos.Offset, j - 1);
        EXPECT_TRUE(hit.InLineVert);
        EXPECT_TRUE(hit.InLineHorz);
        form.HitTest(middle - 1, a.Y, hit);
        EXPECT_EQ(hit.Pos.Offset, j - 1);
        ++tested;
    }
    EXPECT_GT(tested, 0);
    // Right of the line's end: its last boundary, not in the line.
    const TPoint end = Boundary(doc, 0, 15);
    form.HitTest(end.X + 40, end.Y, hit);
    EXPECT_EQ(hit.Pos.Offset, 15);
    EXPECT_FALSE(hit.InLineHorz);
    EXPECT_FALSE(hit.OutsideSpotlight);
}

TEST_F(DocHitTest, TheSelectionMarginIsEightPixelsAndFourBesideAListLabel) {
    TDoc& doc = Open(
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
            "\\pard\\li1440 Plain text\\par"
            "\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}\\fi-360\\li1440 Item\\par}");
    ASSERT_TRUE(doc.Par(1)->LineAt(0)->CarriesListLabel());
    TDocForm& form = Form(doc);
    struct TCase {
        int32_t Par;
        int32_t Left;  // pixels left of the first character
        bool InMargin;
    } const cases[] = {{0, 3, false}, {0, 6, false}, {0, 9, true}, {1, 3, false}, {1, 6, true}, {1, 9, true}};
    for (const TCase& c : cases) {
        const TPoint first = Boundary(doc, c.Par, 0);
        TDocHit hit;
        form.HitTest(first.X - c.Left, first.Y, hit);
        EXPECT_EQ(hit.InLeftMargin, c.InMargin) << c.Par << " " << c.Left;
        EXPECT_EQ(hit.Pos.Par, c.Par);
        EXPECT_EQ(hit.Pos.Offset, 0);
        EXPECT_FALSE(hit.InLineHorz);
    }
}

TEST_F(DocHitTest, TheGapAboveAPageHasNoPageAndTheKeyboardFormDescribesTheCaret) {
    TDoc& doc = Open(ParagraphsRtf(5));
    TDocForm& form = Form(doc);
    ASSERT_EQ(doc.ViewMode, kViewPrintLayout);
    const TRect page = doc.PageAt(0)->DeviceBounds;
    const TPoint above = form.DocToClient(page.Left + 50, page.Top - 2);
    TDocHit hit;
    form.HitTest(above.X, above.Y, hit);
    EXPECT_TRUE(hit.InPageGap);
    EXPECT_EQ(hit.Pos.Page, -1);
    EXPECT_EQ(hit.Pos.Par, kUndefined32);

    doc.PlaceCaretAt(3, 5, 0, 0);
    form.StateBits |= dsKeyboardMenu;
    form.HitTest(0, 0, hit);
    form.StateBits &= ~dsKeyboardMenu;
    EXPECT_EQ(hit.Pos.Par, 3);
    EXPECT_EQ(hit.Pos.Offset, 5);
    EXPECT_TRUE(hit.InLineVert);
    EXPECT_TRUE(hit.InLineHorz);
    EXPECT_FALSE(hit.OnSelection);
}

TEST_F(DocHitTest, RandomPointsOfEveryCorpusDocumentGiveValidPositions) {
    std::mt19937 random(67);
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VLX_CORPUS) / "rtf")) {
        if (entry.path().extension() != ".rtf") continue;
        TDoc& doc = Open(ReadFileBytes(entry.path().string()));
        TDocForm& form = Form(doc);
        for (const int32_t zoom : {50, 100, 250}) {
            doc.SetZoom(zoom);
            for (int32_t i = 0; i < 60; ++i) {
                const int32_t x = int32_t(random() % uint32_t(form.ClientRect.Right + 40)) - 20;
                const int32_t y = int32_t(random() % uint32_t(form.ClientRect.Bottom + 40)) - 20;
                TDocHit hit;
                form.HitTest(x, y, hit);
                if (hit.Pos.Par == kUndefined32) continue;
                ASSERT_GE(hit.Pos.Par, 0) << entry.path();
                ASSERT_LT(hit.Pos.Par, doc.Pars.Count) << entry.path();
                ASSERT_GE(hit.Pos.Offset, 0) << entry.path();
                ASSERT_LT(hit.Pos.Offset, doc.Par(hit.Pos.Par)->Length) << entry.path();
            }
        }
        Docs.clear();
        hl::PumpUntilIdle();
    }
}

}  // namespace
}  // namespace vlx::testing
