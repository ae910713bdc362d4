// The rulers: what they paint (read back from the window's pixels), what
// lies under their points with the hints, the selector box, tab stops added
// by clicks, and the drags of indents, stops and margins, each one undo step.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/caret.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/config_manager.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/tab_tables.h"
#include "foundation/units.h"
#include "graphics/colour_manager.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/ruler.h"
#include "ui/preferences/personalization.h"
#include "ui/preferences/sound_manager.h"

namespace vlx::testing {
namespace {

// A letter page with one-inch margins: a paragraph indented 720 with a
// first line 360 further and a stop at 2880, a plain one, and one indented
// 1440.
const std::string kIndentsRtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
        "\\f0\\fs24 \\pard\\li720\\fi360\\tx2880 First paragraph\\par \\pard Plain paragraph\\par "
        "\\pard\\li1440 Indented paragraph\\par}";

// Each test opens a document through OpenAt, drives the ruler windows with messages sent straight
// to their handles, then checks geometry fields, painted pixels, hints or the document's formats.
// The tests lean on process-wide settings such as the unit, the stop limit and the selected tab
// kind, so SetUp saves or resets these and TearDown puts them back. Distances are easy to check by
// hand: at zoom 100 one inch is 1440 twips or 96 pixels, so a pixel is 15 twips.
class Rulers : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        savedUnit = GeneralOptions.Measurements;
        savedMaxStops = MaxTabStops;
        // Both entries are saved before being forced to 1, so a test sees the same view controls
        // whatever ran before it.
        std::copy(ConfigMan().ViewControls, ConfigMan().ViewControls + 2, savedControls);
        ConfigMan().ViewControls[0] = ConfigMan().ViewControls[1] = 1;
        // The kind is shared by the rulers of different documents, so a kind left by an earlier
        // test would change what a click adds and where the selector's cycle starts.
        SelectedTabKind() = 0;
        // The hook records the text and answers OK at once, which lets tests count the messages
        // without a dialog waiting for input.
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            Messages.emplace_back(text);
            return kResultOK;
        };
        // Commands started by double clicks are recorded here with their position, so the tests
        // check which command was asked for without looking at its effect.
        RulerCommandHook() = [this](int32_t id, int32_t position) { Commands.push_back({id, position}); };
    }
    void TearDown() override {
        GeneralOptions.Measurements = savedUnit;
        MaxTabStops = savedMaxStops;
        std::copy(savedControls, savedControls + 2, ConfigMan().ViewControls);
        // Both hooks capture this fixture, so they must be cleared before it is destroyed;
        // otherwise a later call would reach a dead object.
        MessageBoxHook = nullptr;
        RulerCommandHook() = nullptr;
        // Releases Alt even when a failed ASSERT left a test between pressing and releasing it. A
        // key still held would turn off snapping in the tests that follow.
        hl::Key(VK_MENU, false);
        DocWindowTest::TearDown();
    }

    // Opens the text with a known unit, client size and zoom, and leaves the ruler refreshed and
    // painted. The unit is set before the document opens. A letter page of 12240 twips is 816
    // pixels wide at zoom 100, less than the 960 of the client area, so pixels near the page's
    // right edge can be read too.
    TDoc& OpenAt(const std::string& rtf, int32_t zoom, int32_t unit) {
        GeneralOptions.Measurements = uint8_t(unit);
        TDoc& doc = Open(rtf);
        Form(doc).SetClientSize(960, 600);
        doc.SetZoom(zoom);
        hl::PumpUntilIdle();
        // The first pump handles what the resize and the zoom queued. The refresh then takes the
        // settled state, and the second pump lets any painting it asked for reach the window
        // before pixels are read.
        Ruler(doc).Refresh();
        hl::PumpUntilIdle();
        return doc;
    }
    static TRuler& Ruler(TDoc& doc) { return *Form(doc).Ruler; }
    // Moving the caret changes which paragraph the ruler describes. The explicit refresh makes
    // snapshot and geometry current on return, so callers can use X and Geometry straight away.
    static void CaretTo(TDoc& doc, int32_t par) {
        doc.PlaceCaretAt(par, 0, 0, kLineEarlier);
        hl::PumpUntilIdle();
        Ruler(doc).Refresh();
    }
    static TRuler& VerRuler(TDoc& doc) { return *Form(doc).VerRuler; }
    static COLORREF Pixel(TRuler& ruler, int32_t x, int32_t y) {
        // The mask keeps the three colour bytes. Pal masks the same way, so the two can be
        // compared directly.
        return hl::ClientPixel(ruler.WindowHandle, x, y) & 0xFFFFFF;
    }
    static COLORREF Pal(int32_t entry) { return PaletteColor(entry) & 0xFFFFFF; }
    // The ruler x of twips from the caret column's text start.
    static int32_t X(TDoc& doc, int32_t twips) { return Ruler(doc).ColumnX(twips); }
    // Coordinates pass through int16_t because drags may leave the window: an x of -200 has to
    // arrive as a negative 16-bit value and must not spill into the y half. Moves carry MK_LBUTTON
    // even when a test only hovers, so it is the earlier button-down that makes a move part of a
    // drag.
    static void Press(TRuler& r, UINT message, int32_t x, int32_t y) {
        SendMessageW(r.WindowHandle, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                     MAKELPARAM(uint16_t(int16_t(x)), uint16_t(int16_t(y))));
    }
    // The halfway move matters to the tests: it gives the dragged item an intermediate place
    // before the final one, as a real mouse would. The last move and the release share one point,
    // so the release adds no further distance.
    static void DragOn(TRuler& r, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        Press(r, WM_LBUTTONDOWN, x1, y1);
        Press(r, WM_MOUSEMOVE, (x1 + x2) / 2, (y1 + y2) / 2);
        Press(r, WM_MOUSEMOVE, x2, y2);
        Press(r, WM_LBUTTONUP, x2, y2);
        hl::PumpUntilIdle();
    }
    // Returns the packed stops in table order, each holding position, kind and a third value, so
    // comparisons cover more than the position. A paragraph without a table gives an empty list.
    static std::vector<int32_t> Stops(TDoc& doc, int32_t par) {
        std::vector<int32_t> stops;
        if (const TTabTable* t = TabManager().Table(doc.Par(par)->Format.TabTable))
            for (int32_t i = 0; i < t->Count; ++i) stops.push_back(int32_t(t->Stop(i)));
        return stops;
    }

    std::vector<std::string> Messages;
    // One call of the ruler's command hook, kept in the order of arrival.
    struct TCommand {
        int32_t Id;
        int32_t Position;
    };
    std::vector<TCommand> Commands;

private:
    uint8_t savedUnit = 1;
    int32_t savedMaxStops = kDefaultMaxTabStops;
    uint8_t savedControls[2] = {0, 0};
};

TEST_F(Rulers, TheBandShowsTheMarginsAndTheTextAreaInTheirColours) {
    TDoc& doc = OpenAt(kIndentsRtf, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    const TRulerGeometry& g = r.Geometry;
    // One inch of margin is 96 pixels, less the gap before the text area.
    EXPECT_EQ(g.Text.Left - g.Band.Left, 96);
    EXPECT_EQ(g.Band.Right - g.Text.Right, 96);
    // The band spans the whole page width, margins included: 12240 twips are 816 pixels here.
    EXPECT_EQ(g.Band.Width(), doc.TwipsToPixelsX(12240));
    // One pixel below the band's top, a row on which neither ticks nor numbers disturb the sampled
    // colours.
    const int32_t y = g.Band.Top + 1;
    EXPECT_EQ(Pixel(r, g.Band.Left + 40, y), Pal(kPalRulerMargin));
    EXPECT_EQ(Pixel(r, g.Text.Left - 1, y), Pal(kPalRulerBackground));  // the gap
    EXPECT_EQ(Pixel(r, g.Band.Right - 40, y), Pal(kPalRulerMargin));
    EXPECT_EQ(Pixel(r, g.Text.Left + 30, y), Pal(kPalRulerCore));
    EXPECT_EQ(Pixel(r, g.Band.Left + 40, g.Band.Bottom + 2), Pal(kPalRulerBackground));
    // The vertical ruler: top and bottom margins, the text between.
    TRuler& v = VerRuler(doc);
    ASSERT_TRUE(v.Visible);
    const TRulerGeometry& vg = v.Geometry;
    EXPECT_EQ(vg.Text.Top - vg.Band.Top, 96);
    EXPECT_EQ(Pixel(v, vg.Band.Left + 1, vg.Band.Top + 40), Pal(kPalRulerMargin));
    EXPECT_EQ(Pixel(v, vg.Band.Left + 1, vg.Text.Top + 30), Pal(kPalRulerCore));
    // While the personalisation dialog presents the rulers, a red frame
    // runs along their bounds.
    PersonalizationHighlight() = kHighlightRulers;
    // Painted directly because a refresh whose snapshot has not changed paints nothing. The flag
    // may be reset before the pixels are read, since the red stays in the window until the next
    // painting, which the last lines use to show that the frame goes away.
    r.PaintSnapshot(nullptr);
    PersonalizationHighlight() = 0;
    EXPECT_EQ(Pixel(r, 0, r.Height / 2), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(r, r.Width / 2, 1), RGB(255, 0, 0));
    r.PaintSnapshot(nullptr);
    EXPECT_NE(Pixel(r, r.Width / 2, 1), RGB(255, 0, 0));
}

// The scale: numbered steps, their subdivisions and which ticks are longer.
TEST_F(Rulers, TheScaleFollowsTheUnitAndTheZoom) {
    // Step counts hundredths of the user's unit, so 3600 is 36 points. The tick places follow from
    // it: a centimetre is 567 twips, a quarter of it 142 and half of it 283; 36 points are 720
    // twips, a sixth of them 120; an inch in eight parts gives 180.
    struct Case {
        int32_t Unit, Zoom, Step, Subdivisions;
        int32_t TickTwips;  // a subdivision's tick, twips; 0 none
        int32_t HalfTwips;  // the half step's tick; 0 none
        bool HalfLonger;
    } cases[] = {
            {kUnitCm, 100, 100, 4, 142, 283, true},       // numbers every cm, longer half-cm ticks
            {kUnitCm, 25, 200, 1, 0, 0, false},           // numbers 2, 4, 6, no ticks
            {kUnitPoint, 100, 3600, 6, 120, 360, false},  // no longer ticks
            {kUnitInch, 100, 100, 8, 180, 720, true},
    };
    for (const Case& c : cases) {
        TDoc& doc = OpenAt(kIndentsRtf, c.Zoom, c.Unit);
        // The plain paragraph has its markers at 0 and no stops of its own. In the first paragraph
        // the left marker would stand at 720, exactly where the inch case looks for its half-step
        // tick.
        CaretTo(doc, 1);
        TRuler& r = Ruler(doc);
        const TRulerGeometry& g = r.Geometry;
        EXPECT_EQ(g.Scale.MajorStep, c.Step) << c.Unit << " " << c.Zoom;
        EXPECT_EQ(g.Scale.Subdivisions, c.Subdivisions) << c.Unit << " " << c.Zoom;
        const int32_t mid = (g.Text.Top + g.Text.Bottom) / 2;                            // every tick covers it
        // Lies above the middle row by half of BandTop, so a short tick leaves the core colour
        // here while a longer one reaches it. Reading both rows tells the two lengths apart.
        const int32_t high = (g.Text.Top + g.Text.Bottom - RulerMetrics().BandTop) / 2;  // only long ones
        if (c.TickTwips) {
            const int32_t x = X(doc, c.TickTwips);
            EXPECT_EQ(Pixel(r, x, mid), Pal(kPalRulerText)) << c.Unit;
            EXPECT_EQ(Pixel(r, x, high), Pal(kPalRulerCore)) << c.Unit;
            const int32_t hx = X(doc, c.HalfTwips);
            EXPECT_EQ(Pixel(r, hx, mid), Pal(kPalRulerText)) << c.Unit;
            EXPECT_EQ(Pixel(r, hx, high), c.HalfLonger ? Pal(kPalRulerText) : Pal(kPalRulerCore)) << c.Unit;
        } else {
            // With one subdivision per step there must be nothing at the quarter, half and
            // three-quarter centimetre either, the places where the same unit has ticks at zoom
            // 100.
            for (int32_t t : {142, 283, 425}) EXPECT_EQ(Pixel(r, X(doc, t), mid), Pal(kPalRulerCore)) << t;
        }
        // Closes this case's document before the next one opens, so the references taken in this
        // pass must not be used after this point.
        Docs.clear();
        hl::PumpUntilIdle();
    }
}

// Text colours tell the states apart: one set of values gives markers in the normal colour, while
// a selection with differing values turns them grey. The default marks count on from the last own
// stop, so 2880 is followed by 3600, and 3240 halfway between must stay empty.
TEST_F(Rulers, MarkersStopsAndDefaultTabsShowAtTheCaretsParagraph) {
    TDoc& doc = OpenAt(kIndentsRtf, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    const TRulerGeometry& g = r.Geometry;
    const TRulerMetrics& m = RulerMetrics();
    // The first line's marker points down at 1080, the left one up at 720.
    EXPECT_EQ(Pixel(r, X(doc, 1080), m.FirstLineMarkerTop), Pal(kPalRulerText));
    EXPECT_EQ(Pixel(r, X(doc, 720), g.Band.Bottom - m.IndentMarkerHeight), Pal(kPalRulerText));
    EXPECT_EQ(Pixel(r, X(doc, 720), g.Band.Bottom + m.LeftMarkerBoxHeight - 1), Pal(kPalRulerText));
    // The left stop at 2880 stands on the text area's bottom.
    EXPECT_EQ(Pixel(r, X(doc, 2880), g.Text.Bottom - 1), Pal(kPalRulerTab));
    // Default marks follow the last stop every half inch, below the text area.
    EXPECT_EQ(Pixel(r, X(doc, 3600), g.Text.Bottom + 1), Pal(kPalRulerText));
    EXPECT_EQ(Pixel(r, X(doc, 3240), g.Text.Bottom + 1), Pal(kPalRulerBackground));

    // A selection over paragraphs of other indents and stops: grey markers at
    // the first paragraph's values and no default marks.
    doc.SelectRange(0, 0, 0, 3, 2);
    hl::PumpUntilIdle();
    // Since g refers to the ruler's own geometry, the checks below use what this refresh worked
    // out.
    r.Refresh();
    EXPECT_EQ(Pixel(r, X(doc, 1080), m.FirstLineMarkerTop), Pal(kPalRulerGreyedTab));
    EXPECT_EQ(Pixel(r, X(doc, 720), g.Band.Bottom - m.IndentMarkerHeight), Pal(kPalRulerGreyedTab));
    EXPECT_EQ(Pixel(r, X(doc, 3600), g.Text.Bottom + 1), Pal(kPalRulerBackground));
}

// The vertical ruler's numbers are turned: "1" an inch below the text's top
// lies across the ruler, wider than high.
TEST_F(Rulers, TheVerticalRulersNumbersAreTurned) {
    TDoc& doc = OpenAt(kIndentsRtf, 100, kUnitInch);
    TRuler& v = VerRuler(doc);
    const TRulerGeometry& g = v.Geometry;
    // The number's centre is expected 96 pixels below the text's top. The scan covers ten pixels
    // to either side, which leaves out the neighbouring eighth-inch ticks at a distance of 12
    // pixels.
    const int32_t at = g.Text.Top + doc.TwipsToPixelsY(1440);
    // Start values that any painted pixel replaces. If the scan finds none, right stays at -1 and
    // left at 1000, and the ASSERT_GE below stops the test before a meaningless box is compared.
    int32_t left = 1000, right = -1, top = 1000, bottom = -1;
    for (int32_t y = at - 10; y <= at + 10; ++y)
        for (int32_t x = g.Text.Left; x < g.Text.Right; ++x)
            if (Pixel(v, x, y) != Pal(kPalRulerCore)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left);
    EXPECT_GT(right - left, bottom - top);
    EXPECT_LE(std::abs((top + bottom) / 2 - at), 2);
}

// PaintCount separates a refresh that only compares from one that paints. Two refreshes in an
// unchanged state must leave it alone, and a caret move to the paragraph indented 1440 must raise
// it.
TEST_F(Rulers, AnUnchangedSnapshotPaintsNothingAndAnotherParagraphRepaints) {
    TDoc& doc = OpenAt(kIndentsRtf, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    const int32_t paints = r.PaintCount;
    r.Refresh();
    r.Refresh();
    EXPECT_EQ(r.PaintCount, paints);
    CaretTo(doc, 2);
    EXPECT_GT(r.PaintCount, paints);
    EXPECT_EQ(r.Snapshot.LeftIndent, 1440);
    // The snapshot compares field by field.
    TRulerSnapshot a = r.Snapshot, b = r.Snapshot;
    EXPECT_TRUE(a == b);
    // A difference of a single twip in one field is enough to make two snapshots unequal, and so
    // to cause a repaint.
    b.ReferenceRight += 1;
    EXPECT_FALSE(a == b);
}

TEST_F(Rulers, AtARowsEndMarkNoMarkersOrStopsShow) {
    const std::string rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 \\trowd\\cellx3000\\cellx6000"
            "\\pard\\intbl\\li720 A\\cell B\\cell\\row \\pard After\\par}";
    TDoc& doc = OpenAt(rtf, 100, kUnitInch);
    // The row-end mark is a paragraph of its own in the document's list, so it is found by search.
    // The value -1 marks a failed search and stops the test at the ASSERT.
    int32_t rowEnd = -1;
    for (int32_t i = 0; i < doc.Pars.Count; ++i)
        if (IsRowEndPar(doc, i)) rowEnd = i;
    ASSERT_GE(rowEnd, 0);
    TRuler& r = Ruler(doc);
    r.Refresh();
    // A row just below the band, where the left marker's box and the default marks are drawn in
    // the text colour. One scan along it can therefore show that both are gone at the row's end.
    const int32_t y = r.Geometry.Band.Bottom + 2;
    EXPECT_FALSE(r.Snapshot.TabsOff);
    EXPECT_EQ(Pixel(r, X(doc, 720), y), Pal(kPalRulerText));  // the left marker's box in the first cell
    EXPECT_GT(r.Geometry.CellCount, 1);
    CaretTo(doc, rowEnd);
    EXPECT_TRUE(r.Snapshot.TabsOff);
    for (int32_t x = r.Geometry.Text.Left; x < r.Geometry.Text.Right; x += 3)
        EXPECT_NE(Pixel(r, x, y), Pal(kPalRulerText)) << x;
}

TEST_F(Rulers, TheDraftViewKeepsTheBackgroundInTheMargins) {
    TDoc& doc = OpenAt(kIndentsRtf, 100, kUnitInch);
    doc.SetViewMode(kViewDraft);
    hl::PumpUntilIdle();
    TRuler& r = Ruler(doc);
    r.Refresh();
    hl::PumpUntilIdle();
    ASSERT_TRUE(r.Snapshot.Draft);
    const TRulerGeometry& g = r.Geometry;
    // In this view a fixed 360 twips, 24 pixels here, stand before the text instead of the page's
    // margin of 1440.
    EXPECT_EQ(g.Text.Left - g.Band.Left, doc.TwipsToPixelsX(360));
    EXPECT_EQ(Pixel(r, g.Band.Left + 5, g.Band.Top + 1), Pal(kPalRulerBackground));
    EXPECT_EQ(Pixel(r, g.Text.Left + 2, g.Band.Top + 1), Pal(kPalRulerCore));
}

TEST_F(Rulers, HitCodesAndHintsInTheUsersUnit) {
    TDoc& doc = OpenAt(kIndentsRtf, 100, kUnitCm);
    TRuler& r = Ruler(doc);
    // Copied by value, so the points in the table below keep to the layout they were worked out
    // from.
    const TRulerGeometry g = r.Geometry;
    const TRulerMetrics& m = RulerMetrics();
    const int32_t band = g.Band.Top + 2;
    // Points and hints for each zone. The first line's hint gives its distance from the left
    // indent, not from the margin: the marker stands at 1080 but reads 0.64 cm, which is 360
    // twips. The left indent's 720 twips read 1.27 cm. Two rows share X(doc, 720) and differ in y:
    // above the band's bottom the left indent moves alone, below it the first line goes along.
    struct Case {
        int32_t X, Y, Code;
        const char* Hint;
    } cases[] = {
            {5, 10, kRulerSelector, "Tab selector switch"},
            {g.Band.Left + 30, band, kRulerLeftMargin, "Page left margin (2.54 cm)"},
            {g.Text.Left + 1, band, kRulerLeftMarginEdge, "Change page left margin"},
            {g.Text.Right - 1, band, kRulerRightMarginEdge, "Change page right margin"},
            {g.Band.Right - 30, band, kRulerRightMargin, "Page right margin (2.54 cm)"},
            {X(doc, 1080), m.FirstLineMarkerTop + 1, kRulerFirstIndent, "First line indent (0.64 cm)"},
            {X(doc, 720), g.Band.Bottom - 2, kRulerLeftIndent, "Left indent (1.27 cm)"},
            {X(doc, 720), g.Band.Bottom + 2, kRulerLeftIndentWithFirst, "Left indent (1.27 cm)"},
            {g.Text.Right - 1, g.Band.Bottom - 2, kRulerRightIndent, "Right indent (0 cm)"},
            {X(doc, 2880) + 1, g.Text.Bottom - 2, kRulerTabStop, "Tab position (5.08 cm)"},
            {X(doc, 4000), 0, kRulerTabBand, ""},
    };
    for (const Case& c : cases) {
        // HitTest reports which item was hit through index, and HintText needs it to find that
        // item's value, as for a tab stop. Hence each hint is asked for with the index of its own
        // hit.
        int32_t index = -1;
        EXPECT_EQ(r.HitTest(c.X, c.Y, &index), c.Code) << c.Hint;
        EXPECT_EQ(r.HintText(c.Code, index, c.X), c.Hint);
    }
    // The text area adds a stop at the snapped place (an eighth of a cm).
    const int32_t x = X(doc, 4000);
    EXPECT_EQ(r.HitTest(x, band + 4), kRulerText);
    // The hint has to name the place where a click would put the stop. The expected text is
    // therefore built with the same snapping, with no start value, no further marks and Alt not
    // allowed to switch it off.
    const int32_t snapped = SnapToRulerGrid(r.Twips(x - X(doc, 0)), kUndefined32, nullptr, 0, false);
    EXPECT_EQ(r.HintText(kRulerText, 0, x), "Add new tab position: " + FormatUserUnits(snapped));

    // The vertical ruler: margins and their edges; the text adds nothing.
    TRuler& v = VerRuler(doc);
    const TRulerGeometry vg = v.Geometry;
    const int32_t vx = vg.Band.Left + 2;
    EXPECT_EQ(v.HitTest(vx, vg.Band.Top + 30), kRulerTopMargin);
    EXPECT_EQ(v.HintText(kRulerTopMargin, 0, vx), "Top margin (2.54 cm)");
    EXPECT_EQ(v.HitTest(vx, vg.Text.Top), kRulerTopMarginEdge);
    EXPECT_EQ(v.HitTest(vx, vg.Text.Bottom), kRulerBottomMarginEdge);
    EXPECT_EQ(v.HitTest(vx, vg.Band.Bottom - 30), kRulerBottomMargin);
    EXPECT_EQ(v.HitTest(vx, vg.Text.Top + 50), kRulerText);
    EXPECT_EQ(v.HintText(kRulerText, 0, vx), "");
}

TEST_F(Rulers, MirroredMarginsAreNamedInsideAndOutside) {
    const std::string rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl2000\\margr1000\\margmirror"
            "\\f0\\fs24 One\\par}";
    TDoc& doc = OpenAt(rtf, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    ASSERT_TRUE(r.Snapshot.Mirrored);
    EXPECT_EQ(r.HintText(kRulerLeftMarginEdge, 0, 0), "Change page inside margin");
    EXPECT_EQ(r.HintText(kRulerRightMarginEdge, 0, 0), "Change page outside margin");
    EXPECT_EQ(r.HintText(kRulerLeftMargin, 0, 0), "Page inside margin (" + FormatUserUnits(2000) + ")");
    // An even page exchanges them.
    r.Snapshot.EvenPage = 1;
    EXPECT_EQ(r.HintText(kRulerLeftMarginEdge, 0, 0), "Change page outside margin");
}

TEST_F(Rulers, FiveClicksOnTheSelectorReturnToLeftTabsAndRepaintEveryRuler) {
    TDoc& doc = OpenAt(kIndentsRtf, 100, kUnitInch);
    TDoc& other = OpenAt(kIndentsRtf, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    // Sounds add up across calls, so the list is emptied first; the test then expects one sound
    // per click.
    PlayedEventSounds().clear();
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < 5; ++i) {
        // The count is taken from the other document's ruler before each click. A rise shows that
        // the shared kind reaches rulers that did not receive the click.
        const int32_t before = Ruler(other).PaintCount;
        Press(r, WM_LBUTTONDOWN, 10, 10);
        Press(r, WM_LBUTTONUP, 10, 10);
        hl::PumpUntilIdle();
        kinds.push_back(SelectedTabKind());
        EXPECT_GT(Ruler(other).PaintCount, before);
    }
    // The kind steps through five values and wraps to 0, the one SetUp chose.
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 2, 3, 4, 0}));
    EXPECT_EQ(PlayedEventSounds().size(), 5u);
}

TEST_F(Rulers, AClickAddsAStopOfTheSelectedKindAtTheSnappedPlaceEvenWithAlt) {
    TDoc& doc = OpenAt(kIndentsRtf, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    const int32_t y = r.Geometry.Band.Top + 6;
    SelectedTabKind() = kTabCentre;
    hl::Key(VK_MENU, true);
    // Two pixels off make 1470 twips. The nearest sixteenth of an inch, in steps of 90, is 1440,
    // so the expected stop shows that snapping still works although Alt is down. A drag differs
    // here: there Alt does switch it off.
    Press(r, WM_LBUTTONDOWN, X(doc, 1440) + 2, y);
    Press(r, WM_LBUTTONUP, X(doc, 1440) + 2, y);
    hl::Key(VK_MENU, false);
    hl::PumpUntilIdle();
    // The new stop comes first although it was added last, because the table is ordered by
    // position.
    EXPECT_EQ(Stops(doc, 0), (std::vector<int32_t>{int32_t(PackTabStop(1440, kTabCentre, 0)),
                                                   int32_t(PackTabStop(2880, kTabLeft, 0))}));
    // The ruler shows it at once; one undo takes it away.
    EXPECT_EQ(Pixel(r, X(doc, 1440), r.Geometry.Text.Bottom - 1), Pal(kPalRulerTab));
    doc.Undo();
    EXPECT_EQ(Stops(doc, 0), (std::vector<int32_t>{int32_t(PackTabStop(2880, kTabLeft, 0))}));

    // A full table gives the message and changes nothing.
    MaxTabStops = 1;
    r.Refresh();
    Press(r, WM_LBUTTONDOWN, X(doc, 1440), y);
    Press(r, WM_LBUTTONUP, X(doc, 1440), y);
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Stops(doc, 0).size(), 1u);
}

TEST_F(Rulers, AStopDraggedOffIsRemovedAndOneDraggedOverAnotherSkipsItsPlace) {
    const std::string rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\margl1440\\margr1440\\f0\\fs24 "
            "\\pard\\tx1440\\tqr\\tx2880 Stops\\par}";
    TDoc& doc = OpenAt(rtf, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    // Stops stand on the text area's bottom, so this row takes hold of the stop; higher up in the
    // text area a press would add a new one.
    const int32_t y = r.Geometry.Text.Bottom - 2;
    const std::vector<int32_t> both{int32_t(PackTabStop(1440, kTabLeft, 0)), int32_t(PackTabStop(2880, kTabRight, 0))};
    ASSERT_EQ(Stops(doc, 0), both);
    // Onto the other stop's place: the stop stays where it was before that place.
    DragOn(r, X(doc, 1440) + 1, y, X(doc, 2880) + 1, y);
    const std::vector<int32_t> after = Stops(doc, 0);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_LT(TabStopPosition(uint32_t(after[0])), 2880);
    EXPECT_GT(TabStopPosition(uint32_t(after[0])), 1440);
    doc.Undo();
    ASSERT_EQ(Stops(doc, 0), both);
    // Down off the ruler: removed, in one undo step.
    r.Refresh();
    // The x stays the same and only y leaves the window, 60 pixels below the ruler, so the removal
    // comes from the vertical distance alone.
    DragOn(r, X(doc, 1440) + 1, y, X(doc, 1440) + 1, r.Height + 60);
    EXPECT_EQ(Stops(doc, 0), (std::vector<int32_t>{int32_t(PackTabStop(2880, kTabRight, 0))}));
    doc.Undo();
    EXPECT_EQ(Stops(doc, 0), both);
}

TEST_F(Rulers, IndentDragsSnapUnlessAltAndTheLeftIndentAloneKeepsTheFirstLine) {
    TDoc& doc = OpenAt(kIndentsRtf, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    const int32_t y = r.Geometry.Band.Bottom - 2;
    // Half an inch right, a pixel off: snapped to 1440.
    DragOn(r, X(doc, 720), y, X(doc, 1440) + 1, y);
    EXPECT_EQ(doc.Par(0)->Format.LeftIndent, 1440);
    EXPECT_EQ(doc.Par(0)->Format.LeftIndent + doc.Par(0)->Format.FirstIndent, 1080);
    doc.Undo();
    EXPECT_EQ(doc.Par(0)->Format.LeftIndent, 720);
    EXPECT_EQ(doc.Par(0)->Format.FirstIndent, 360);
    // With Alt the pixel counts.
    r.Refresh();
    hl::Key(VK_MENU, true);
    // The distance is chosen so that snapping would show: 47 pixels are 705 twips and lead to
    // 1425, which the grid would have pulled to 1440.
    DragOn(r, X(doc, 720), y, X(doc, 720) + 47, y);
    hl::Key(VK_MENU, false);
    EXPECT_EQ(doc.Par(0)->Format.LeftIndent, 720 + r.Twips(47));
    doc.Undo();
    // A cancelled drag applies nothing; its guide line and indicator go.
    r.Refresh();
    Press(r, WM_LBUTTONDOWN, X(doc, 720), y);
    Press(r, WM_MOUSEMOVE, X(doc, 720) + 60, y);
    // A drag in progress is visible in four places: the ruler's own state, the document's drag
    // flag, the guide line and the indicator text. The cancel has to clear them together, since a
    // flag left behind would keep the document in a drag that has ended.
    EXPECT_TRUE(r.Dragging());
    EXPECT_TRUE(doc.IsDragInProgress());
    EXPECT_TRUE(r.GuidesShown);
    EXPECT_FALSE(r.IndicatorText.empty());
    SendMessageW(r.WindowHandle, WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(r.Dragging());
    EXPECT_FALSE(doc.IsDragInProgress());
    EXPECT_FALSE(r.GuidesShown);
    EXPECT_TRUE(r.IndicatorText.empty());
    EXPECT_EQ(doc.Par(0)->Format.LeftIndent, 720);
}

TEST_F(Rulers, TheHoverShowsThePhantomStopAndADragItsGuideLineOverTheView) {
    TDoc& doc = OpenAt(kIndentsRtf, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    TDocForm& form = Form(doc);
    const int32_t y = r.Geometry.Band.Top + 6;
    Press(r, WM_MOUSEMOVE, X(doc, 1440) + 1, y);
    EXPECT_TRUE(r.PhantomShown);
    // The pointer is at 1455 twips, so the phantom stands at the snapped place a click would use
    // and not under the pointer.
    EXPECT_EQ(r.PhantomPos, 1440);
    EXPECT_EQ(r.Hint, "Add new tab position: 1\"");
    EXPECT_EQ(Pixel(r, X(doc, 1440), r.Geometry.Text.Bottom - 1), Pal(kPalRulerNewTab));
    // Over a marker the phantom goes.
    Press(r, WM_MOUSEMOVE, X(doc, 720), r.Geometry.Band.Bottom - 2);
    EXPECT_FALSE(r.PhantomShown);
    EXPECT_EQ(r.Hint, "Left indent (0.5\")");
    // The guide line inverts dots of the view below the marker; the release
    // takes it away again.
    hl::PumpUntilIdle();
    // The guide line is drawn over the form, not in the ruler's window, so the ruler's own left
    // offset is added to get the form's x. The line is expected at 1440, where the drag below
    // ends.
    const int32_t gx = r.Left + X(doc, 1440);
    // The 64 rows are read before the drag and after painting has settled, so any difference found
    // later comes from the guide line. The same values show at the end that the view is restored
    // exactly.
    std::vector<COLORREF> before;
    for (int32_t v = form.ClientRect.Top; v < form.ClientRect.Top + 64; ++v)
        before.push_back(hl::ClientPixel(form.WindowHandle, gx, v));
    Press(r, WM_LBUTTONDOWN, X(doc, 720), r.Geometry.Band.Bottom - 2);
    Press(r, WM_MOUSEMOVE, X(doc, 1440), r.Geometry.Band.Bottom - 2);
    ASSERT_TRUE(r.GuidesShown);
    int32_t inverted = 0;
    for (int32_t v = form.ClientRect.Top; v < form.ClientRect.Top + 64; ++v)
        if (hl::ClientPixel(form.WindowHandle, gx, v) != before[size_t(v - form.ClientRect.Top)]) ++inverted;
    EXPECT_EQ(inverted, 24);  // three dots every eight pixels
    // Ending by cancel leaves the indent as it was, so the text beneath does not move and the old
    // pixels can be compared.
    SendMessageW(r.WindowHandle, WM_CANCELMODE, 0, 0);
    for (int32_t v = form.ClientRect.Top; v < form.ClientRect.Top + 64; ++v)
        EXPECT_EQ(hl::ClientPixel(form.WindowHandle, gx, v), before[size_t(v - form.ClientRect.Top)]) << v;
}

TEST_F(Rulers, MarginDragsStayWithinThePage) {
    TDoc& doc = OpenAt(kIndentsRtf, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    const int32_t y = r.Geometry.Band.Top + 2;
    // Far beyond the band's left end the margin stops at 0 and does not turn negative.
    DragOn(r, r.Geometry.Text.Left, y, r.Geometry.Band.Left - 200, y);
    EXPECT_EQ(doc.FirstSection()->PageParams[kMarginLeft], 0);
    doc.Undo();
    EXPECT_EQ(doc.FirstSection()->PageParams[kMarginLeft], 1440);
    r.Refresh();
    DragOn(r, r.Geometry.Text.Left, y, r.Geometry.Band.Right + 200, y);
    // The right margin keeps its 1440 twips, and at least kMinTextExtent of text must remain, so
    // the left margin can take no more than what is left of the page width.
    EXPECT_EQ(doc.FirstSection()->PageParams[kMarginLeft], 12240 - 1440 - kMinTextExtent);
}

TEST_F(Rulers, DoubleClicksRunTheirCommandsUnlessReadOnly) {
    TDoc& doc = OpenAt(kIndentsRtf, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    const TRulerGeometry g = r.Geometry;
    const int32_t band = g.Band.Top + 2;
    // Sends the double-click message alone, without the presses that come before it in real use,
    // so no stop is added and no drag begun on the way.
    auto dbl = [&](TRuler& ruler, int32_t x, int32_t y) {
        SendMessageW(ruler.WindowHandle, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    };
    dbl(r, g.Band.Left + 30, band);
    dbl(r, X(doc, 720), g.Band.Bottom - 2);
    dbl(r, X(doc, 1440), band + 4);
    // The fourth double click lies in the vertical ruler's text area, which has no command, so
    // three commands are expected from four double clicks.
    dbl(VerRuler(doc), VerRuler(doc).Geometry.Band.Left + 2, VerRuler(doc).Geometry.Text.Top + 50);
    ASSERT_EQ(Commands.size(), 3u);
    EXPECT_EQ(Commands[0].Id, 260);
    EXPECT_EQ(Commands[1].Id, 9000);
    EXPECT_EQ(Commands[2].Id, 209100);
    EXPECT_EQ(Commands[2].Position, 1440);
    doc.StateFlags[kStateReadOnly] = 1;
    // The same point that ran a command above now gives one message and no command.
    dbl(r, g.Band.Left + 30, band);
    EXPECT_EQ(Commands.size(), 3u);
    EXPECT_EQ(Messages.size(), 1u);
    doc.StateFlags[kStateReadOnly] = 0;
}

// Two columns, the first 3000 twips wide with a gap of 720.
TEST_F(Rulers, ColumnGapsAnswerTheirCodesAndDragsKeepTheLimits) {
    const std::string unequal =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\margl1440\\margr1440\\f0\\fs24 "
            "\\sectd\\cols2\\colno1\\colw3000\\colsr720\\colno2\\colw5640 Columns\\par}";
    TDoc& doc = OpenAt(unequal, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    ASSERT_EQ(r.Snapshot.ColumnCount, 2);
    ASSERT_EQ(r.Snapshot.ColumnWidth[0], 3000);
    const TRulerGeometry g = r.Geometry;
    const int32_t y = g.Band.Top + 2;
    // Both edges of the gap in pixels: 3000 twips are 200 and 3720 are 248 from the text's left,
    // which leaves room to hit the gap's body between them.
    const int32_t left = g.Text.Left + doc.TwipsToPixelsX(3000), right = g.Text.Left + doc.TwipsToPixelsX(3720);
    EXPECT_EQ(Pixel(r, (left + right) / 2 + 2, g.Band.Bottom - 1), Pal(kPalRulerMargin));
    EXPECT_EQ(r.HitTest(left, y), kRulerGapLeftEdge);
    EXPECT_EQ(r.HitTest(right, y), kRulerGapRightEdge);
    EXPECT_EQ(r.HitTest((left + right) / 2, y), kRulerGapBody);
    EXPECT_EQ(r.HintText(kRulerGapBody, 0, 0), "Resize columns");
    // The gap moved half an inch right keeps its width; its edge snaps to
    // the sixteenths of an inch: 3690 and 4950.
    DragOn(r, (left + right) / 2, y, (left + right) / 2 + 48, y);
    const TSectionFormat& f = doc.SectionOfPar(0)->Format;
    EXPECT_EQ(f.Columns[0].Width, 3690);
    EXPECT_EQ(f.Columns[0].GapAfter, 720);
    EXPECT_EQ(f.Columns[1].Width, 4950);
    doc.Undo();
    EXPECT_EQ(doc.SectionOfPar(0)->Format.Columns[0].Width, 3000);
    // The left edge dragged to the page's edge: the gap stays at most four
    // fifths of column and gap (3720 twips).
    r.Refresh();
    // Column and gap together keep 3720 twips. Four fifths of that are 2976 for the gap, and the
    // column keeps the remaining 744. The limit decides the result here, not the grid, as 744 is
    // no multiple of 90.
    DragOn(r, left, y, 0, y);
    EXPECT_EQ(doc.SectionOfPar(0)->Format.Columns[0].Width, 744);
    EXPECT_EQ(doc.SectionOfPar(0)->Format.Columns[0].GapAfter, 2976);
    doc.Undo();
    // Equal columns name their gap by its width; a double click runs 15600.
    Docs.clear();
    hl::PumpUntilIdle();
    TDoc& equal =
            OpenAt("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\margl1440\\margr1440\\f0\\fs24 "
                   "\\sectd\\cols2\\colsx720 Columns\\par}",
                   100, kUnitInch);
    TRuler& e = Ruler(equal);
    // Two equal columns share 9360 - 720 = 8640 twips, 4320 each, so the gap runs from 4320 to
    // 5040 and its middle is 4680.
    const int32_t mid = e.Geometry.Text.Left + equal.TwipsToPixelsX(4680);
    int32_t index = -1;
    EXPECT_EQ(e.HitTest(mid, y, &index), kRulerColumnGap);
    EXPECT_EQ(e.HintText(kRulerColumnGap, index, mid), "Column spacing: " + FormatUserUnits(720));
    SendMessageW(e.WindowHandle, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(mid, y));
    ASSERT_EQ(Commands.size(), 1u);
    EXPECT_EQ(Commands[0].Id, 15600);
}

TEST_F(Rulers, TableCellsShowTheirBoundariesAndAnswerCode21) {
    const std::string rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\margl1440\\margr1440\\f0\\fs24 "
            "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl A\\cell B\\cell\\row \\pard After\\par}";
    TDoc& doc = OpenAt(rtf, 100, kUnitInch);
    TRuler& r = Ruler(doc);
    // Two cells give three entries, as Cells holds the boundaries: before the first cell, between
    // the two, and after the last. Entry 1 is the one between A and B, and HitTest reports that
    // same number as its index.
    ASSERT_EQ(r.Geometry.CellCount, 3);
    const TRect& between = r.Geometry.Cells[1];
    EXPECT_EQ(Pixel(r, (between.Left + between.Right) / 2, r.Geometry.Text.Top + 1), Pal(kPalRulerMargin));
    int32_t index = -1;
    EXPECT_EQ(r.HitTest((between.Left + between.Right) / 2, r.Geometry.Text.Top + 1, &index), kRulerTableCell);
    EXPECT_EQ(index, 1);
    SendMessageW(r.WindowHandle, WM_LBUTTONDBLCLK, MK_LBUTTON,
                 MAKELPARAM((between.Left + between.Right) / 2, r.Geometry.Text.Top + 1));
    ASSERT_EQ(Commands.size(), 1u);
    EXPECT_EQ(Commands[0].Id, 16000);
}

// Hostile page records, column blocks, tab tables and zooms paint without
// harm, with the values clamped.
TEST_F(Rulers, BadRecordsPaintAndClamp) {
    const std::string rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 \\pard\\tx31000\\tx31000\\tx16000000 Text\\par}";
    TDoc& doc = OpenAt(rtf, 100, kUnitMm);
    TRuler& r = Ruler(doc);
    TSection& section = *doc.FirstSection();
    // The two zooms are far apart, so that rounding to very few pixels and to very many are both
    // tried with the same damaged values.
    for (const int32_t zoom : {10, 500}) {
        doc.SetZoom(zoom);
        hl::PumpUntilIdle();
        // Margins wider than the page, then a page of no width.
        section.PageParams[kMarginLeft] = 40000;
        section.PageParams[kMarginRight] = 40000;
        r.Refresh();
        EXPECT_GE(r.Geometry.Text.Width(), 0);
        section.PageParams[kPageWidth] = 0;
        r.Refresh();
        EXPECT_GE(r.Geometry.Text.Width(), 0);
        // 63 columns of no width.
        section.Format.ColumnCount = 63;
        section.Format.EqualColumns = 0;
        // Clears the widths and gaps of each entry, so the column edges fall together and nothing
        // can be divided by a column's width.
        for (TColumnEntry& c : section.Format.Columns) c = TColumnEntry{};
        r.Refresh();
        EXPECT_LE(r.Snapshot.ColumnCount, kRulerMaxCells);
        // The codes are not checked. The sweep across the ruler is there to run the hit test on
        // degenerate rectangles.
        for (int32_t x = 0; x < r.Width; x += 7) r.HitTest(x, r.Geometry.Band.Top + 2);
        section.Format.ColumnCount = 1;
        section.SetPageParams(section.PageParams);
        VerRuler(doc).Refresh();
    }
    // Rounding to the grid near the ends of the range must not overflow and change the sign. The
    // lower case starts at INT32_MIN + 1 because INT32_MIN itself has no positive counterpart.
    EXPECT_EQ(SnapToRulerGrid(INT32_MAX, kUndefined32, nullptr, 0, false) > 0, true);
    EXPECT_EQ(SnapToRulerGrid(INT32_MIN + 1, kUndefined32, nullptr, 0, false) < 0, true);
}

// A mark within 96 twips wins even when the grid is nearer: 1500 lies 30 from the grid's 1530 but
// is drawn to 1420, which is 80 away. Without a mark the nearest step counts, so 600 twips are
// 8.47 eighths of a centimetre and become 8 of them, 567. Negative values round by the same rule,
// from -100 to -90.
TEST_F(Rulers, SnappingTakesHalfASubdivisionOrANearbyMark) {
    struct Case {
        int32_t Unit, Value, Keep, Extra, Want;
    } cases[] = {
            {kUnitInch, 1500, kUndefined32, kUndefined32, 1530},  // a sixteenth of an inch is 90 twips
            {kUnitInch, 1500, 1460, kUndefined32, 1460},          // the start within 96 twips wins
            {kUnitInch, 1500, kUndefined32, 1420, 1420},          // another mark within 96 twips
            {kUnitCm, 600, kUndefined32, kUndefined32, 567},      // an eighth of a cm is 71 twips
            {kUnitPoint, 130, kUndefined32, kUndefined32, 120},   // 3 pt
            {kUnitInch, -100, kUndefined32, kUndefined32, -90},
    };
    for (const Case& c : cases) {
        GeneralOptions.Measurements = uint8_t(c.Unit);
        // One extra mark is always handed over, in most rows as kUndefined32. This also checks
        // that an undefined mark attracts nothing.
        EXPECT_EQ(SnapToRulerGrid(c.Value, c.Keep, &c.Extra, 1, false), c.Want) << c.Value << " " << c.Keep;
    }
    // With Alt down the value stays, unless Alt is not allowed to.
    GeneralOptions.Measurements = kUnitInch;
    hl::Key(VK_MENU, true);
    EXPECT_EQ(SnapToRulerGrid(1500, kUndefined32, nullptr, 0, true), 1500);
    EXPECT_EQ(SnapToRulerGrid(1500, kUndefined32, nullptr, 0, false), 1530);
    hl::Key(VK_MENU, false);
}

}  // namespace
}  // namespace vlx::testing
