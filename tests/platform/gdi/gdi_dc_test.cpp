/*
 * Checks device contexts through the public GDI calls: handle validity, selection, saved state,
 * coordinate mapping, clipping, window surfaces and palettes. Tests that draw do so on a
 * TCanvas32, a small 32-bit bitmap already selected into a DC, then count or sample its pixels, so
 * a wrong transform or clip shows up as a wrong number. Logical coordinates pass through the world
 * transform and the mapping mode to device pixels, and clip regions then limit what is painted.
 * The surface tests go below the Win32 calls and place a DC at an origin inside a shared image.
 * Objects have to leave a DC, or its saved states, before their deletion can be relied on, which
 * explains the order of many cleanup steps.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace vlx::platform::test {
namespace {

TEST(GdiDC, ScreenAndMemoryDCsDescribeTheScreen) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    // With VLX_DPI set, the expected value is read from the device itself, so the next check
    // cannot fail and the vertical and memory-DC values are compared with the horizontal one.
    // Without it, 96 is required.
    const int dpi = std::getenv("VLX_DPI") ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), dpi);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), dpi);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 0);
    EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_STRETCHBLT);
    EXPECT_GT(GetDeviceCaps(screen, HORZRES), 0);
    EXPECT_GT(GetDeviceCaps(screen, HORZSIZE), 0);
    HDC memory = CreateCompatibleDC(screen);
    EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSY), dpi);
    EXPECT_EQ(GetObjectType(memory), OBJ_MEMDC);
    EXPECT_EQ(GetObjectType(screen), OBJ_DC);
    // Asking for a printer driver yields no DC at all, not a screen DC in its place.
    EXPECT_EQ(CreateDCW(u"WINSPOOL", u"Some printer", nullptr, nullptr), nullptr);
    // A new memory DC holds a 1 x 1 monochrome bitmap.
    BITMAP bm{};
    EXPECT_EQ(GetObject(GetCurrentObject(memory, OBJ_BITMAP), sizeof(bm), &bm), int(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_TRUE(DeleteDC(memory));
    // The first call retired the handle, so a repeated delete has to report failure.
    EXPECT_FALSE(DeleteDC(memory));
    EXPECT_TRUE(DeleteDC(screen));
}

// Each misuse must come back as the failure value of the call in question: null, 0, ERROR or
// CLR_INVALID. The canvas DC is valid throughout, so a failure can only come from the bad handle.
TEST(GdiDC, StaleForeignAndMistypedHandlesAreRefused) {
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    TCanvas32 c(4, 4);
    EXPECT_TRUE(DeleteObject(pen));
    // The pen was never selected anywhere, so deleting it ended its life at once and the old
    // handle value no longer names an object.
    EXPECT_EQ(SelectObject(c.DC, pen), nullptr);
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_FALSE(DeleteObject(pen));
    // A brush handle where a region or DC is expected.
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(CombineRgn(region, reinterpret_cast<HRGN>(brush), region, RGN_OR), ERROR);
    EXPECT_EQ(GetDeviceCaps(reinterpret_cast<HDC>(brush), LOGPIXELSX), 0);
    // Made-up values.
    for (uintptr_t bogus : {uintptr_t(1), uintptr_t(0x12345678), ~uintptr_t(0)}) {
        // The values cover a tiny number, an arbitrary one and all bits set, so a handle lookup
        // has to check its input before using it as an index or pointer.
        EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(bogus)), 0u);
        EXPECT_EQ(SelectObject(c.DC, reinterpret_cast<HGDIOBJ>(bogus)), nullptr);
        EXPECT_EQ(SetPixel(reinterpret_cast<HDC>(bogus), 0, 0, 0), CLR_INVALID);
    }
    // Stock objects survive deletion.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    // DeleteObject reports success on a stock object but leaves it alive, so code that deletes
    // whatever it got back from SelectObject does no damage.
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
    EXPECT_EQ(GetStockObject(99), nullptr);
    DeleteObject(brush);
    DeleteObject(region);
}

// A bitmap can be selected into one DC at a time and cannot be deleted while a DC, or a state
// saved by it, still refers to it.
TEST(GdiDC, SelectedBitmapsStayPut) {
    TCanvas32 c(4, 4);
    EXPECT_FALSE(DeleteObject(c.Bitmap));  // selected: refused
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, c.Bitmap), nullptr);  // in one DC at a time
    // SaveDC keeps the bitmap selected even after another one is selected.
    const int level = SaveDC(c.DC);
    HBITMAP second = CreateCompatibleBitmap(c.DC, 2, 2);
    SelectObject(c.DC, second);
    // The canvas bitmap is no longer the current one here, yet the saved level still needs it for
    // RestoreDC, so deletion stays refused.
    EXPECT_FALSE(DeleteObject(c.Bitmap));
    EXPECT_TRUE(RestoreDC(c.DC, level));
    EXPECT_EQ(GetCurrentObject(c.DC, OBJ_BITMAP), c.Bitmap);
    // This works only after RestoreDC has put the first bitmap back; before that, the second one
    // was the selected bitmap.
    EXPECT_TRUE(DeleteObject(second));
    EXPECT_TRUE(DeleteDC(other));
}

// Pens differ from bitmaps: deleting a selected pen succeeds, but the DC goes on drawing with it
// until another pen is selected.
TEST(GdiDC, DeletedButSelectedPenKeepsDrawing) {
    TCanvas32 c(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
    HGDIOBJ old = SelectObject(c.DC, pen);
    EXPECT_TRUE(DeleteObject(pen));
    MoveToEx(c.DC, 0, 5, nullptr);
    LineTo(c.DC, 10, 5);
    // LineTo leaves out its end point, so going from x = 0 to x = 10 paints columns 0 to 9, ten
    // pixels.
    EXPECT_EQ(c.Count(kBlue), 10);
    // Selecting the old pen drops the DC's last use of the blue one, whose handle is already
    // deleted and needs no further cleanup.
    SelectObject(c.DC, old);
}

// Saved states form a stack numbered from 1. A positive argument to RestoreDC names a level and a
// negative one counts back from the top; restoring a level also discards it and those above it.
TEST(GdiDC, SaveAndRestore) {
    TCanvas32 c(10, 10);
    SetTextColor(c.DC, kRed);
    SetBkMode(c.DC, TRANSPARENT);
    SetROP2(c.DC, R2_XORPEN);
    const int first = SaveDC(c.DC);
    EXPECT_EQ(first, 1);
    SetTextColor(c.DC, kBlue);
    SetBkMode(c.DC, OPAQUE);
    SetROP2(c.DC, R2_NOT);
    SetMapMode(c.DC, MM_TWIPS);
    IntersectClipRect(c.DC, 0, 0, 1, 1);
    EXPECT_EQ(SaveDC(c.DC), 2);
    SetTextColor(c.DC, kGreen);
    // -1 pops level 2, which was saved while the text was blue, so the green set afterwards is
    // lost.
    EXPECT_TRUE(RestoreDC(c.DC, -1));
    EXPECT_EQ(GetTextColor(c.DC), kBlue);
    // Level 1 predates the blue text, the opaque mode, the twips mapping and the 1 x 1 clip, so
    // this one call has to undo them all.
    EXPECT_TRUE(RestoreDC(c.DC, first));
    EXPECT_EQ(GetTextColor(c.DC), kRed);
    EXPECT_EQ(GetBkMode(c.DC), TRANSPARENT);
    EXPECT_EQ(GetROP2(c.DC), R2_XORPEN);
    EXPECT_EQ(GetMapMode(c.DC), MM_TEXT);
    RECT box{};
    EXPECT_EQ(GetClipBox(c.DC, &box), SIMPLEREGION);
    // The full width of 10 shows that the clip region was restored along with the simple
    // attributes.
    EXPECT_EQ(box.right, 10);
    EXPECT_FALSE(RestoreDC(c.DC, 1));  // nothing saved any more
    EXPECT_FALSE(RestoreDC(c.DC, -1));
    // An unknown mode is answered with 0, the failure value, where a valid call returns the
    // previous mode.
    EXPECT_EQ(SetBkMode(c.DC, 7), 0);
    EXPECT_EQ(SetROP2(c.DC, 0), 0);
}

// Covers the fixed-scale modes, the two modes with free extents, and MM_TEXT. The fixed modes are
// tried first, while both origins are still 0, because the loop expects pure scaling.
TEST(GdiDC, MappingModes) {
    TCanvas32 c(4, 4);
    const int dpi = GetDeviceCaps(c.DC, LOGPIXELSX);
    struct TCase {
        int Mode;
        int UnitsPerInch;
    };
    for (const TCase& t : {TCase{MM_LOMETRIC, 254}, TCase{MM_HIMETRIC, 2540}, TCase{MM_LOENGLISH, 100},
                           TCase{MM_HIENGLISH, 1000}, TCase{MM_TWIPS, 1440}}) {
        SCOPED_TRACE(t.Mode);
        SetMapMode(c.DC, t.Mode);
        // One inch across and two inches up. In MM_LOMETRIC at 96 dpi, (254, -508) becomes (96,
        // 192): the negative y turns into a positive device y because device rows count downwards.
        POINT p{t.UnitsPerInch, -2 * t.UnitsPerInch};  // y grows upwards
        EXPECT_TRUE(LPtoDP(c.DC, &p, 1));
        EXPECT_EQ(p.x, dpi);
        EXPECT_EQ(p.y, 2 * dpi);
        EXPECT_TRUE(DPtoLP(c.DC, &p, 1));
        EXPECT_EQ(p.x, t.UnitsPerInch);
    }
    SetMapMode(c.DC, MM_ANISOTROPIC);
    SetWindowExtEx(c.DC, 100, 100, nullptr);
    SetViewportExtEx(c.DC, 50, 200, nullptr);
    SetWindowOrgEx(c.DC, 10, 0, nullptr);
    SetViewportOrgEx(c.DC, 3, 4, nullptr);
    POINT p{30, 10};
    LPtoDP(c.DC, &p, 1);
    // The x scale is 50/100, so 30 maps to 3 + (30 - 10) / 2 = 13. The window origin is subtracted
    // before scaling and the viewport origin added after it.
    EXPECT_EQ(p.x, 3 + (30 - 10) / 2);
    // The y scale is 200/100 and the window origin is 0 there, so 10 maps to 4 + 20 = 24.
    EXPECT_EQ(p.y, 4 + 20);
    // Isotropic: the larger scale gives way to the smaller.
    SetMapMode(c.DC, MM_ISOTROPIC);
    // The window extent comes first, so that the viewport call already has the final window shape
    // to fit against.
    SetWindowExtEx(c.DC, 100, 100, nullptr);
    SetViewportExtEx(c.DC, 50, 200, nullptr);
    SIZE ext{};
    GetViewportExtEx(c.DC, &ext);
    EXPECT_EQ(ext.cx, 50);
    // The requested scales are 0.5 across and 2 down. Keeping 0.5 for both reduces the viewport
    // height from 200 to 50.
    EXPECT_EQ(ext.cy, 50);
    // In fixed modes the extents do not move.
    SetMapMode(c.DC, MM_TEXT);
    // The call reports success in MM_TEXT although it changes nothing, so the extent read back
    // below is still 1 and not 7.
    EXPECT_TRUE(SetWindowExtEx(c.DC, 7, 7, &ext));
    GetWindowExtEx(c.DC, &ext);
    EXPECT_EQ(ext.cx, 1);
    EXPECT_EQ(SetMapMode(c.DC, 42), 0);
}

// XFORM fields run eM11, eM12, eM21, eM22, eDx, eDy, with x' = x * eM11 + y * eM21 + eDx and y' =
// x * eM12 + y * eM22 + eDy.
TEST(GdiDC, WorldTransform) {
    TCanvas32 c(20, 20);
    XFORM scale{2, 0, 0, 2, 3, 1};
    EXPECT_FALSE(SetWorldTransform(c.DC, &scale));  // needs the advanced mode
    EXPECT_EQ(SetGraphicsMode(c.DC, GM_ADVANCED), GM_COMPATIBLE);
    EXPECT_TRUE(SetWorldTransform(c.DC, &scale));
    POINT p{4, 5};
    LPtoDP(c.DC, &p, 1);
    // (4, 5) becomes (2 * 4 + 3, 2 * 5 + 1) = (11, 11).
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 11);
    XFORM singular{0, 0, 0, 0, 0, 0};
    // A matrix of zeros has no inverse, so device points could not be mapped back; it is refused.
    EXPECT_FALSE(SetWorldTransform(c.DC, &singular));
    EXPECT_EQ(SetGraphicsMode(c.DC, GM_COMPATIBLE), 0);  // not with a transform set
    // A quarter turn: x goes down, y goes left.
    XFORM turn{0, 1, -1, 0, 10, 0};
    SetWorldTransform(c.DC, &turn);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT r{0, 0, 8, 2};
    FillRect(c.DC, &r, red);
    // Here x' = 10 - y and y' = x, so the 8 x 2 rectangle lands on columns 8 and 9 of rows 0 to 7:
    // 16 pixels. The samples below check two opposite corners and the first pixel past the end.
    EXPECT_EQ(c.Count(kRed), 16);
    EXPECT_EQ(c.At(9, 0), kRed);
    EXPECT_EQ(c.At(8, 7), kRed);
    EXPECT_EQ(c.At(9, 8), kWhite);
    // The transform must be the identity again before the DC agrees to leave the advanced mode.
    EXPECT_TRUE(ModifyWorldTransform(c.DC, nullptr, MWT_IDENTITY));
    EXPECT_EQ(SetGraphicsMode(c.DC, GM_COMPATIBLE), GM_ADVANCED);
    XFORM a{2, 0, 0, 2, 0, 0}, b{1, 0, 0, 1, 5, 5}, both;
    EXPECT_TRUE(CombineTransform(&both, &a, &b));
    EXPECT_FLOAT_EQ(both.eM11, 2);
    // The first matrix applies first: doubling and then shifting gives an offset of 5. In the
    // opposite order the shift would be doubled to 10.
    EXPECT_FLOAT_EQ(both.eDx, 5);
    DeleteObject(red);
}

// Regions passed to SelectClipRgn and ExtSelectClipRgn are in device pixels, while the rectangle
// calls, GetClipBox and the visibility queries use logical units. The window origin of (10, 10)
// keeps the two apart: logical 10 is device 0.
TEST(GdiDC, ClippingIsInDeviceUnits) {
    TCanvas32 c(20, 20);
    HBRUSH red = CreateSolidBrush(kRed);
    SetWindowOrgEx(c.DC, 10, 10, nullptr);
    HRGN clip = CreateRectRgn(0, 0, 5, 5);
    EXPECT_EQ(SelectClipRgn(c.DC, clip), SIMPLEREGION);
    DeleteObject(clip);  // the DC keeps its own copy
    RECT all{0, 0, 40, 40};
    FillRect(c.DC, &all, red);
    // The region covers device pixels 0 to 4 both ways, 25 in all. Taken as logical units it would
    // lie off the bitmap and nothing would be painted.
    EXPECT_EQ(c.Count(kRed), 25);
    EXPECT_EQ(c.At(4, 4), kRed);
    RECT box{};
    EXPECT_EQ(GetClipBox(c.DC, &box), SIMPLEREGION);
    // Device edges 0 and 5 come back as logical 10 and 15, and the right edge is exclusive, so 14
    // is visible and 15 is not.
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 15);
    EXPECT_TRUE(PtVisible(c.DC, 14, 14));
    EXPECT_FALSE(PtVisible(c.DC, 15, 14));
    // Excluding the middle leaves a ring.
    c.Fill(kWhite);
    // Logical 11 to 14 is device 1 to 4, a 3 x 3 hole inside the 5 x 5 square.
    EXPECT_EQ(ExcludeClipRect(c.DC, 11, 11, 14, 14), COMPLEXREGION);
    FillRect(c.DC, &all, red);
    EXPECT_EQ(c.Count(kRed), 25 - 9);
    // GetClipRgn fills a region that already exists, so an empty one is made to receive the
    // result. It returns 1 when a clip region is set and 0 when there is none.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(c.DC, copy), 1);
    EXPECT_EQ(GetRgnBox(copy, &box), COMPLEXREGION);
    EXPECT_EQ(SelectClipRgn(c.DC, nullptr), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(c.DC, copy), 0);
    // Combining with no clip region starts from everything.
    HRGN hole = CreateRectRgn(0, 0, 10, 10);
    ExtSelectClipRgn(c.DC, hole, RGN_DIFF);
    // The fill has to reach the clipped-out corner too; red pixels left there by the ring would
    // otherwise be added to the count below.
    c.Fill(kWhite);
    FillRect(c.DC, &all, red);
    EXPECT_EQ(c.Count(kRed), 400 - 100);
    // Logical 10 to 12 is device 0 to 2, wholly within the hole.
    const RECT inside{10, 10, 12, 12};
    EXPECT_FALSE(RectVisible(c.DC, &inside));
    for (HGDIOBJ h : {HGDIOBJ(copy), HGDIOBJ(hole), HGDIOBJ(red)}) DeleteObject(h);
}

// Follows one surface DC through a partly covered window, a clip region set by the application,
// and a move.
TEST(GdiDC, SurfaceDCDrawsIntoASharedImageWithinItsVisibleRegion) {
    // What a window DC does: its origin sits inside a larger image and only
    // the visible part of the window may be touched.
    TCanvas32 image(30, 30);
    auto bitmap = gdi::BitmapOf(image.Bitmap);
    // The visible region is in image pixels, not relative to the DC's origin: a 20 x 20 window at
    // (5, 5) less its 10 x 10 corner leaves 300 pixels.
    gdi::TRegion visible = gdi::TRegion::Combine(gdi::TRegion(RECT{5, 5, 25, 25}), gdi::TRegion(RECT{15, 5, 25, 15}),
                                                 RGN_DIFF);  // the top-right quarter is covered
    HDC dc = gdi::CreateSurfaceDC(bitmap, POINT{5, 5}, &visible);
    ASSERT_NE(dc, nullptr);
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT all{-100, -100, 100, 100};
    FillRect(dc, &all, red);
    EXPECT_EQ(image.Count(kRed), 400 - 100);
    EXPECT_EQ(image.At(5, 5), kRed);
    EXPECT_EQ(image.At(20, 10), kWhite);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    POINT origin;
    GetDCOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 5);
    // The application's clip region is in the DC's own units.
    image.Fill(kWhite);
    IntersectClipRect(dc, 0, 0, 2, 2);
    FillRect(dc, &all, red);
    // The clip of 2 x 2 units starts at the DC's origin, so it covers image pixels 5 and 6 both
    // ways.
    EXPECT_EQ(image.Count(kRed), 4);
    EXPECT_EQ(image.At(6, 6), kRed);
    // The window moved: same DC, new place.
    EXPECT_TRUE(gdi::SetSurfaceDCGeometry(dc, POINT{0, 0}, nullptr));
    image.Fill(kWhite);
    // Discards what the earlier fills reported, so that the rectangle taken below describes the
    // next FillRect.
    bitmap->TakeDirty();
    FillRect(dc, &all, red);
    EXPECT_EQ(image.At(1, 1), kRed);
    EXPECT_EQ(image.Count(kRed), 4);
    // What was drawn is reported for the display to copy.
    const RECT dirty = bitmap->TakeDirty();
    EXPECT_EQ(dirty.left, 0);
    // The reported area is what was really painted, two pixels wide after clipping, and not the
    // 200-unit rectangle that was asked for.
    EXPECT_EQ(dirty.right, 2);
    EXPECT_TRUE(DeleteDC(dc));
    DeleteObject(red);
}

// A window painting its background around a child it leaves out: the DC
// of a window away from the image's corner, with no clip region yet.
TEST(GdiDC, ExcludingAChildFromAWindowDCLeavesTheRestPaintable) {
    TCanvas32 image(40, 40);
    auto bitmap = gdi::BitmapOf(image.Bitmap);
    // The last origin puts the 10 x 10 window flush against the far corner of the 40 x 40 image,
    // where a clip computed from the wrong corner would lose pixels.
    for (POINT origin : {POINT{0, 0}, POINT{10, 20}, POINT{30, 30}}) {
        SCOPED_TRACE(testing::Message() << origin.x << "," << origin.y);
        image.Fill(kWhite);
        HDC dc = gdi::CreateSurfaceDC(bitmap, origin, nullptr);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(ExcludeClipRect(dc, 2, 2, 6, 6), COMPLEXREGION);
        HBRUSH red = CreateSolidBrush(kRed);
        const RECT window{0, 0, 10, 10};
        FillRect(dc, &window, red);
        // The window has 100 pixels and the child takes 4 x 4 of them, leaving 84.
        EXPECT_EQ(image.Count(kRed), 100 - 16);
        EXPECT_EQ(image.At(origin.x + 3, origin.y + 3), kWhite);
        EXPECT_EQ(image.At(origin.x + 7, origin.y + 7), kRed);
        // Combining a region with no clip region works the same way.
        SelectClipRgn(dc, nullptr);
        HRGN hole = CreateRectRgn(0, 0, 5, 5);
        EXPECT_EQ(ExtSelectClipRgn(dc, hole, RGN_DIFF), COMPLEXREGION);
        image.Fill(kWhite);
        FillRect(dc, &window, red);
        EXPECT_EQ(image.At(origin.x + 7, origin.y + 7), kRed);
        EXPECT_EQ(image.At(origin.x + 6, origin.y + 1), kRed);
        for (HGDIOBJ h : {HGDIOBJ(hole), HGDIOBJ(red)}) DeleteObject(h);
        EXPECT_TRUE(DeleteDC(dc));
    }
}

TEST(GdiDC, PalettesAndDescriptions) {
    // Laid out like LOGPALETTE, which declares a single entry, but with room for three, hence the
    // casts below.
    struct {
        WORD Version = 0x300, Count = 3;
        PALETTEENTRY Entries[3] = {{255, 0, 0, 0}, {0, 128, 0, 0}, {0, 0, 255, 0}};
    } logical;
    HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
    PALETTEENTRY entries[3];
    // Five entries are requested from index 1 but only two exist, so two are copied, and
    // entries[0] is palette entry 1.
    EXPECT_EQ(GetPaletteEntries(palette, 1, 5, entries), 2u);
    EXPECT_EQ(entries[0].peGreen, 128);
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(10, 10, 200)), 2u);
    TCanvas32 c(4, 4);
    HPALETTE old = SelectPalette(c.DC, palette, FALSE);
    EXPECT_EQ(GetObjectType(old), OBJ_PAL);
    EXPECT_EQ(RealizePalette(c.DC), 0u);  // a true-colour device maps nothing
    SetPixel(c.DC, 0, 0, PALETTEINDEX(1));
    EXPECT_EQ(c.At(0, 0), RGB(0, 128, 0));
    // Colour tables given as palette indexes go through the DC's palette.
    struct {
        BITMAPINFOHEADER Header{sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 3, 0};
        WORD Indexes[3] = {2, 0, 1};
    } info;
    HBITMAP dib =
            CreateDIBSection(c.DC, reinterpret_cast<const BITMAPINFO*>(&info), DIB_PAL_COLORS, nullptr, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HDC memory = CreateCompatibleDC(c.DC);
    HGDIOBJ oldBitmap = SelectObject(memory, dib);
    // The DIB's pixels start as 0, and slot 0 of its table holds palette index 2, blue. The lookup
    // used the palette of c.DC at creation; this memory DC never had that palette selected.
    EXPECT_EQ(GetPixel(memory, 0, 0), kBlue);  // index 0 of the table is palette entry 2
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    DeleteObject(dib);
    // Takes the palette out of the DC so that it can be deleted at the end.
    SelectPalette(c.DC, old, FALSE);
    EXPECT_EQ(GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 0, nullptr), 20u);
    HPALETTE halftone = CreateHalftonePalette(c.DC);
    EXPECT_EQ(GetPaletteEntries(halftone, 0, 0, nullptr), 256u);
    // A palette without entries is refused.
    logical.Count = 0;
    EXPECT_EQ(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical)), nullptr);
    // Pens and brushes describe themselves.
    HPEN pen = CreatePen(PS_DASH, 0, kRed);
    LOGPEN lp{};
    EXPECT_EQ(GetObject(pen, sizeof(lp), &lp), int(sizeof(LOGPEN)));
    EXPECT_EQ(lp.lopnStyle, PS_DASH);
    EXPECT_EQ(lp.lopnColor, kRed);
    const DWORD dashes[2] = {4, 2};
    LOGBRUSH lb{BS_SOLID, kBlue, 0};
    HPEN user = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &lb, 2, dashes);
    EXPECT_EQ(GetObjectType(user), OBJ_EXTPEN);
    // An extended pen's description varies in length with its dash list, so the first call, given
    // no buffer, asks for the size.
    std::vector<uint8_t> ext(size_t(GetObject(user, 0, nullptr)));
    EXPECT_EQ(GetObject(user, int(ext.size()), ext.data()), int(ext.size()));
    EXTLOGPEN elp{};
    // Copies just the fixed part in front of the dash list, since EXTLOGPEN has no room for two
    // dashes.
    std::memcpy(&elp, ext.data(), offsetof(EXTLOGPEN, elpStyleEntry));
    EXPECT_EQ(elp.elpNumEntries, 2u);
    EXPECT_EQ(elp.elpWidth, 3u);
    HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, kGreen);
    LOGBRUSH back{};
    EXPECT_EQ(GetObject(hatch, sizeof(back), &back), int(sizeof(LOGBRUSH)));
    EXPECT_EQ(back.lbStyle, BS_HATCHED);
    EXPECT_EQ(back.lbHatch, ULONG_PTR(HS_BDIAGONAL));
    for (HGDIOBJ h : {HGDIOBJ(palette), HGDIOBJ(halftone), HGDIOBJ(pen), HGDIOBJ(user), HGDIOBJ(hatch)})
        EXPECT_TRUE(DeleteObject(h));
}

}  // namespace
}  // namespace vlx::platform::test
