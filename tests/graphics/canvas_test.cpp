// Canvases and graphics objects: shared descriptions in the resource
// caches, handles made on demand and deleted with their record, system
// colours, and drawing through a canvas on a DIB.

#include "graphics/canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exception.h"
#include "foundation/list.h"
#include "foundation/numeric.h"
#include "platform/gdi/objects.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace vlx {
namespace {

using Surface = platform::test::TCanvas32;

// A canvas drawing on a 32-bit DIB.
struct TDibCanvas {
    explicit TDibCanvas(int width = 60, int height = 40) : Dib(width, height) { Canvas.SetHandle(Dib.DC); }
    // Must stay ahead of Canvas: members are built in this order and destroyed in reverse, so the
    // DC exists before the canvas takes it and until the canvas is gone.
    Surface Dib;
    TCanvas Canvas;
};

// The 16-bit hash is turned left by five bits before each further byte goes in. For {1, 2}, 1
// becomes 0x20 and the 2 makes it 0x22. For {1, 0, 0, 0}, three turns move the bit by 15 places to
// 0x8000.
TEST(ResourceCache, Hash) {
    const struct {
        std::vector<uint8_t> Bytes;
        uint16_t Hash;
    } cases[] = {
            {{}, 0},
            {{0x41}, 0x41},
            {{1, 2}, 0x22},
            {{0x80, 0}, 0x1000},
            {{1, 0, 0, 0}, 0x8000},
            {{1, 0, 0, 0, 0}, 0x0010},  // the top bit comes round to the bottom
    };
    // An empty vector may give a null pointer here, so a length of 0 must be handled without
    // reading.
    for (const auto& c : cases) EXPECT_EQ(ResourceHash(c.Bytes.data(), int32_t(c.Bytes.size())), c.Hash);
}

TEST(ResourceCache, EqualFontsShareOneRecordAndHandle) {
    InitGraphics();  // the program's start-up runs it; the caches exist from then on
    // Other fonts may already have records, so the counts below are compared with this one.
    const int32_t before = FontCache->Count();
    auto a = std::make_unique<TFont>();
    auto b = std::make_unique<TFont>();
    // Every setter moves the font to the record of its new description. Those passed on the way
    // must leave the cache again, since the six calls add just one record.
    for (TFont* f : {a.get(), b.get()}) {
        f->SetNameW(u"Liberation Serif");
        f->SetHeight(-23);
        f->SetStyle(fsItalic);
    }
    EXPECT_EQ(a->Resource, b->Resource);
    EXPECT_EQ(a->Resource->RefCount, 2);
    EXPECT_EQ(FontCache->Count(), before + 1);
    // Kept as a bare value to ask about it after both fonts are gone; the record remains the
    // owner.
    HFONT shared = a->GetHandle();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(b->GetHandle(), shared);

    // Changing one makes a record of its own; the other keeps its own.
    int changes = 0;
    b->OnChange = [&](TObject*) { ++changes; };
    // The shared record is not edited, as that would change the other font too; b moves to another
    // record and lets go of this one.
    b->SetStyle(fsBold);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(a->Resource, b->Resource);
    EXPECT_EQ(a->GetStyle(), fsItalic);
    EXPECT_EQ(a->GetHandle(), shared);
    b->SetStyle(fsBold);  // the same description again: no change
    EXPECT_EQ(changes, 1);

    // The last user of a description takes its handle with it.
    a.reset();
    // GetObjectType gives 0 for a handle that no longer exists. Since b moved away, a was the
    // record's last user.
    EXPECT_EQ(GetObjectType(shared), 0u);
    b.reset();
    EXPECT_EQ(FontCache->Count(), before);
}

TEST(ResourceCache, AssignSharesTheRecordAndTheColour) {
    TFont a, b;
    a.SetNameW(u"Carlito");
    a.SetColor(0x0000FF);
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    // Record and colour both change, but only one event is raised.
    b.Assign(&a);
    EXPECT_EQ(b.Resource, a.Resource);
    // A font keeps its colour in itself and not in the shared record, so equal records do not mean
    // equal fonts and Assign has to compare both.
    EXPECT_EQ(b.Color, 0x0000FF);
    EXPECT_EQ(changes, 1);
    b.Assign(&a);
    EXPECT_EQ(changes, 1);
    a.SetColor(0x00FF00);
    b.Assign(&a);  // only the colour differs
    EXPECT_EQ(changes, 2);

    TPen p, q;
    q.SetColor(0x123456);
    p.Assign(&q);
    EXPECT_EQ(p.Resource, q.Resource);
    TBrush r;
    r.Assign(&q);  // another class: ignored
    // White is the colour of a new brush, so assigning a pen neither changed it nor threw.
    EXPECT_EQ(r.GetColor(), kWhite);
}

TEST(GraphicsObjects, FontAttributes) {
    TFont f;
    EXPECT_EQ(f.Color, kDefaultFontColor);
    f.SetHeight(-16);
    // A negative height is the character height in pixels, and there are 72 points to the inch:
    // -16 at 96 pixels per inch gives 16 * 72 / 96 = 12.
    EXPECT_EQ(f.GetSize(), -MulDiv(-16, 72, PixelsPerInch));
    // The resolution depends on the screen, so the fixed number is checked only where it holds.
    if (PixelsPerInch == 96) {
        EXPECT_EQ(f.GetSize(), 12);
    }
    f.SetSize(10);
    // MulDiv rounds to the nearest whole number: at 96 pixels per inch, 10 points are 13.33
    // pixels, so the height is -13.
    EXPECT_EQ(f.GetHeight(), -MulDiv(10, PixelsPerInch, 72));
    f.SetBold();
    EXPECT_EQ(f.GetStyle(), fsBold);
    f.ClearStyle();
    EXPECT_EQ(f.GetStyle(), 0);

    // Long names are cut to 31 units, never inside a surrogate pair.
    f.SetName("A Face Name That Is Much Longer Than The Field");
    EXPECT_EQ(f.GetName(), "A Face Name That Is Much Longer");
    std::u16string pairs(30, u'x');
    // 30 letters and a pair are 32 units. A cut at 31 would leave half the pair, so the name ends
    // at 30.
    pairs += u"\U0001F600";
    f.SetNameW(pairs);
    EXPECT_EQ(f.GetNameW(), std::u16string(30, u'x'));
    const TResource* r = f.Resource;
    f.SetNameW(static_cast<const char16_t*>(nullptr));
    // A null name is ignored: the font even stays on the same record.
    EXPECT_EQ(f.Resource, r);

    f.SetName("A Face Name That Is Much Longer Than The Field");
    TFontData data;
    f.GetData(data);
    // Reading the description does not create a font; the handle stays null until GetHandle asks
    // for one.
    EXPECT_EQ(data.Handle, nullptr);
    // The field has 32 units: the 31st holds the last letter kept and the 32nd the closing zero.
    EXPECT_EQ(data.FaceName[30], u'r');
    EXPECT_EQ(data.FaceName[31], 0);
}

TEST(GraphicsObjects, FontTakesOverAHandle) {
    // The arguments after the weight are italic 1, underline 0 and strikeout 1, which explains the
    // style expected below.
    HFONT h = CreateFontW(-20, 0, 0, 0, FW_BOLD, 1, 0, 1, DEFAULT_CHARSET, 0, 0, 0, 0, u"Liberation Serif");
    ASSERT_NE(h, nullptr);
    {
        TFont f;
        // From here the font's record owns the handle, so the test must not delete it itself.
        f.SetHandle(h);
        EXPECT_EQ(f.GetHeight(), -20);
        EXPECT_EQ(f.GetStyle(), fsBold | fsItalic | fsStrikeOut);
        EXPECT_EQ(f.GetName(), "Liberation Serif");
        EXPECT_EQ(f.GetHandle(), h);
    }
    EXPECT_EQ(GetObjectType(h), 0u);  // deleted with its record

    TFont plain, adopted;
    adopted.SetHandle(nullptr);  // the default description
    EXPECT_EQ(adopted.Resource, plain.Resource);
}

TEST(GraphicsObjects, PenAndBrushRules) {
    TPen pen;
    EXPECT_EQ(pen.GetColor(), 0);
    EXPECT_EQ(pen.GetWidth(), 1);
    int changes = 0;
    pen.OnChange = [&](TObject*) { ++changes; };
    // A negative width is ignored and raises no event, so only the change to 3 is counted below.
    pen.SetWidth(-1);
    EXPECT_EQ(pen.GetWidth(), 1);
    pen.SetWidth(3);
    EXPECT_EQ(changes, 1);

    TBrush brush;
    EXPECT_EQ(brush.GetColor(), kWhite);
    brush.SetColor(0x0000FF);
    // A clear style also resets the colour to white, so the red set before is lost. Setting a
    // colour makes the brush solid again, so to end up clear the style has to be set last.
    brush.SetStyle(bsClear);
    EXPECT_EQ(brush.GetStyle(), bsClear);
    EXPECT_EQ(brush.GetColor(), kWhite);
    brush.SetColor(0x00FF00);
    EXPECT_EQ(brush.GetStyle(), bsSolid);
    EXPECT_EQ(brush.GetColor(), 0x00FF00);
}

TEST(Graphics, SolidBrushesAndColours) {
    HBRUSH red = GetSolidBrush(0x0000FF);
    EXPECT_EQ(GetSolidBrush(0x0000FF), red);
    EXPECT_NE(GetSolidBrush(0x00FF00), red);
    EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456u);
    // The top bit marks the low part as a system colour index: 0x80000005 is index 5,
    // COLOR_WINDOW. Without that bit the value is the colour itself.
    EXPECT_EQ(ColorToRGB(int32_t(0x80000005)), platform::gdi::SystemColor(COLOR_WINDOW));
    EXPECT_NE(ScreenDC, nullptr);
    EXPECT_GT(ScreenLogPixels, 0);
    PALETTEENTRY entries[16];
    ASSERT_EQ(GetPaletteEntries(SystemPalette16, 0, 16, entries), 16u);
    EXPECT_EQ(RGB(entries[8].peRed, entries[8].peGreen, entries[8].peBlue), RGB(192, 192, 192));
    EXPECT_EQ(RGB(entries[15].peRed, entries[15].peGreen, entries[15].peBlue), RGB(255, 255, 255));
    // The palette is shared by the whole program, so this call has to leave it alone.
    DeletePaletteHandle(SystemPalette16);  // never deleted this way
    EXPECT_EQ(GetObjectType(SystemPalette16), OBJ_PAL);
}

// Other indexes give a different colour, so red pixels can come only from the window-text entry.
COLORREF RedWindowText(int index) { return index == COLOR_WINDOWTEXT ? RGB(255, 0, 0) : RGB(1, 2, 3); }

TEST(Graphics, AChangedSystemColourReachesPensAndBrushes) {
    TDibCanvas c;
    c.Canvas.Pen->SetColor(kDefaultFontColor);  // the window-text colour
    c.Canvas.Brush->SetColor(int32_t(0x80000008));
    // Drawing once makes the pen and brush handles and selects them, so there is something out of
    // date to drop after the change.
    c.Canvas.MoveTo(0, 5);
    c.Canvas.LineTo(60, 5);
    const RECT box{0, 20, 10, 30};
    c.Canvas.FillRect(box);
    EXPECT_EQ(c.Dib.At(30, 5), platform::gdi::SystemColor(COLOR_WINDOWTEXT));
    HGDIOBJ oldPen = c.Canvas.Pen->Resource->Handle;

    platform::gdi::SetSystemColorSource(RedWindowText);
    // The handles were made with the old colour. The refresh has to deselect and delete them, so
    // that the next drawing makes new ones.
    RefreshSystemColors();
    EXPECT_EQ(c.Canvas.State & (csPenValid | csBrushValid), 0);
    EXPECT_EQ(GetObjectType(oldPen), 0u);
    c.Canvas.MoveTo(0, 10);
    c.Canvas.LineTo(60, 10);
    c.Canvas.FillRect(box);
    // The colour source is global, so it is put back for later tests. The pixels already drawn on
    // the DIB do not change.
    platform::gdi::SetSystemColorSource(nullptr);
    RefreshSystemColors();
    EXPECT_EQ(c.Dib.At(30, 10), RGB(255, 0, 0));
    EXPECT_EQ(c.Dib.At(5, 25), RGB(255, 0, 0));
}

TEST(CanvasTest, ObjectsAreSelectedOnDemandAndLetGoOnChange) {
    TDibCanvas c;
    // Setting the DC selects nothing yet; the first call that needs them selects font, pen and
    // brush together.
    EXPECT_EQ(c.Canvas.State, csHandleValid);
    c.Canvas.TextWidth(u"x");
    EXPECT_EQ(c.Canvas.State, csAllValid);
    EXPECT_EQ(GetCurrentObject(c.Dib.DC, OBJ_FONT), c.Canvas.Font->GetHandle());
    c.Canvas.Font->SetHeight(-30);
    EXPECT_EQ(c.Canvas.State & csFontValid, 0);
    // The stock font takes the old one's place in the DC, because a font should not be deleted
    // while it is selected.
    EXPECT_EQ(GetCurrentObject(c.Dib.DC, OBJ_FONT), StockFontHandle);
    c.Canvas.TextHeight();
    EXPECT_EQ(GetCurrentObject(c.Dib.DC, OBJ_FONT), c.Canvas.Font->GetHandle());

    c.Canvas.SetHandle(nullptr);
    EXPECT_EQ(c.Canvas.State, 0);
    // Letting go of a DC puts the stock objects back first, so none of the canvas's own stay
    // selected in it.
    EXPECT_EQ(GetCurrentObject(c.Dib.DC, OBJ_PEN), StockPenHandle);
    // With no DC, drawing throws instead of quietly doing nothing.
    EXPECT_THROW(c.Canvas.FillRect(RECT{0, 0, 1, 1}), Exception);
}

TEST(CanvasTest, ChangeEventsFrameDrawing) {
    TDibCanvas c;
    int changing = 0, changed = 0;
    c.Canvas.OnChanging = [&](TObject*) { ++changing; };
    c.Canvas.OnChange = [&](TObject*) { ++changed; };
    // Drawing raises both events; moving, measuring and reading raise neither. GetHandle raises
    // only OnChanging: the caller may draw with the DC, but the canvas cannot tell when that is
    // finished.
    const struct {
        std::function<void()> Op;
        int Changing, Changed;
    } cases[] = {
            {[&] {
                 c.Canvas.FillRect(RECT{0, 0, 5, 5});
             },
             1, 1},
            {[&] { c.Canvas.MoveTo(1, 1); }, 0, 0},
            {[&] { c.Canvas.LineTo(9, 9); }, 1, 1},
            {[&] { c.Canvas.TextExtentA("abc"); }, 0, 0},
            {[&] { c.Canvas.GetHandle(); }, 1, 0},
            {[&] { c.Canvas.GetPixel(1, 1); }, 0, 0},
            {[&] { c.Canvas.SetPixel(1, 1, 0); }, 1, 1},
    };
    for (const auto& op : cases) {
        // Each row gives the events of its own call, so the counters start again from zero.
        changing = changed = 0;
        op.Op();
        EXPECT_EQ(changing, op.Changing);
        EXPECT_EQ(changed, op.Changed);
    }
}

TEST(CanvasTest, Drawing) {
    TDibCanvas c;
    c.Canvas.FillRectWithColor(0x00FF00, RECT{0, 0, 60, 40});
    EXPECT_EQ(c.Dib.Count(RGB(0, 255, 0)), 60 * 40);
    c.Canvas.Brush->SetColor(0x0000FF);
    // Draws the outline in the brush's colour and leaves the inside: the corner turns red while
    // (15, 15) stays green.
    c.Canvas.FrameRectUI(RECT{10, 10, 20, 20});
    EXPECT_EQ(c.Dib.At(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(c.Dib.At(15, 15), RGB(0, 255, 0));
    // Colours are 0x00BBGGRR, so this one is pure blue.
    c.Canvas.SetPixel(30, 30, 0x00FF0000);
    EXPECT_EQ(c.Canvas.GetPixel(30, 30), RGB(0, 0, 255));
    POINT line[] = {{40, 2}, {50, 2}, {50, 12}};
    c.Canvas.Pen->SetColor(0);
    // The 2 counts segments, not points. The pixel at (50, 8) lies on the second segment, so the
    // third point was used.
    c.Canvas.Polyline(line, 2);
    EXPECT_EQ(c.Dib.At(45, 2), RGB(0, 0, 0));
    EXPECT_EQ(c.Dib.At(50, 8), RGB(0, 0, 0));
    RECT clip{};
    c.Canvas.GetClipRect(clip);
    EXPECT_EQ(clip.right, 60);
    EXPECT_EQ(clip.bottom, 40);

    // Text on the brush's colour, or on nothing with a clear brush.
    c.Canvas.Font->SetNameW(u"Liberation Sans");
    c.Canvas.Font->SetHeight(-14);
    c.Canvas.SetColors(0x000000, 0xFFFFFF);
    c.Canvas.FillRectWithColor(0x00FF00, RECT{0, 0, 60, 40});
    c.Canvas.Brush->SetColor(0xFFFFFF);
    c.Canvas.TextRect(RECT{0, 0, 30, 20}, 2, 2, u"Hi");
    // The rectangle is filled with the brush's white before the text, so no green pixel remains.
    EXPECT_EQ(c.Dib.Count(RGB(0, 255, 0), 0, 0, 30, 20), 0);
    c.Canvas.Brush->SetStyle(bsClear);
    c.Canvas.TextRect(RECT{30, 0, 60, 20}, 32, 2, u"Hi");
    // The area has 30 * 20 = 600 pixels; with a clear brush more than half stay green around the
    // letters.
    EXPECT_GT(c.Dib.Count(RGB(0, 255, 0), 30, 0, 60, 20), 300);
    EXPECT_GT(c.Dib.Count(RGB(0, 0, 0), 30, 0, 60, 20), 0);
}

TEST(CanvasTest, TextMeasuresAndEllipses) {
    TDibCanvas c;
    c.Canvas.Font->SetNameW(u"Liberation Sans");
    c.Canvas.Font->SetHeight(-16);
    const int32_t height = c.Canvas.TextHeight();
    EXPECT_GT(height, 12);
    // Top and bottom, 10 and 50, add up to 60; a text 18 high would start at (60 - 18) / 2 = 21.
    EXPECT_EQ(c.Canvas.CenteredTextTop(RECT{0, 10, 50, 50}), (60 - height) / 2);
    EXPECT_EQ(c.Canvas.TextWidthA("Hello"), c.Canvas.TextWidth(u"Hello"));

    std::u16string out;
    c.Canvas.EllipsisText(u"Short", 1000, out);
    EXPECT_EQ(out, u"Short");
    const std::u16string text = u"A rather long line of text to shorten";
    const int32_t limit = c.Canvas.TextWidth(text) / 2;
    c.Canvas.EllipsisText(text, limit, out);
    ASSERT_GT(out.size(), 3u);
    EXPECT_EQ(out.substr(out.size() - 3), u"...");
    EXPECT_EQ(text.substr(0, out.size() - 3), out.substr(0, out.size() - 3));
    EXPECT_LE(c.Canvas.TextWidth(out), limit);
    // One more character would not have fitted.
    EXPECT_GT(c.Canvas.TextWidth(text.substr(0, out.size() - 2) + u"..."), limit);
    // The dots are given even when they alone are wider than the limit.
    c.Canvas.EllipsisText(text, 1, out);
    EXPECT_EQ(out, u"...");
    // Even an empty text does not fit a negative width, so it becomes dots as well.
    c.Canvas.EllipsisText(u"", -5, out);
    EXPECT_EQ(out, u"...");
    // A surrogate pair goes whole.
    const std::u16string emoji = u"ab\U0001F600\U0001F600\U0001F600\U0001F600";
    // The limit is exactly the width of the expected result, so an exact fit must be accepted.
    // Four units are kept, "ab" and one whole pair.
    c.Canvas.EllipsisText(emoji, c.Canvas.TextWidth(u"ab\U0001F600..."), out);
    EXPECT_EQ(out, u"ab\U0001F600...");
}

TEST(CanvasTest, CopyRectStretchesFromAnotherCanvas) {
    TDibCanvas source(10, 10), dest(20, 20);
    source.Canvas.FillRectWithColor(0x0000FF, RECT{0, 0, 10, 10});
    dest.Canvas.CopyRect(RECT{0, 0, 20, 20}, &source.Canvas, RECT{0, 0, 10, 10});
    // The 10 by 10 source has to cover all 20 * 20 = 400 pixels.
    EXPECT_EQ(dest.Dib.Count(RGB(255, 0, 0)), 400);
}

TEST(CanvasTest, LiveCanvasesAreListed) {
    // Canvases made elsewhere may be alive, so only the difference is checked: the constructor
    // adds one entry and the destructor removes it.
    const int32_t before = CanvasList->Count;
    {
        TCanvas a;
        EXPECT_EQ(CanvasList->Count, before + 1);
    }
    EXPECT_EQ(CanvasList->Count, before);
}

}  // namespace
}  // namespace vlx
