/*
 * Gives a program handle-based drawing in which the device context carries the state: objects are
 * created, selected into it, and then used by the drawing and transfer calls that name it.
 * Coordinates run from logical units through the world transform, window and viewport to device
 * units, where the clip region cuts the result. The order that keeps handles valid is create,
 * select while keeping the returned previous object, draw, select the previous one back, delete.
 * Region arithmetic and the rectangle helpers at the end need no device context.
 */
#pragma once
// The functions of the drawing layer, under their Windows names. Coordinates
// are logical units of the device context unless a function says otherwise;
// rectangles exclude their right and bottom edges. Failures return the
// values the Windows interface documents (FALSE, nullptr, 0, CLR_INVALID,
// GDI_ERROR); no function throws.

#include "platform/gdi/gdi_defs.h"

// ---- device contexts
HDC CreateCompatibleDC(HDC hdc);
// "DISPLAY" (or a null driver with device "DISPLAY") gives a screen DC,
// drawing into the program's own windows (SetScreenSurfaceSource, dc.h);
// other drivers are refused until printers exist.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* devMode);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
int SaveDC(HDC hdc);
// A positive value is a level SaveDC returned, a negative one counts back from the latest. After
// saves returning 1, 2 and 3, -1 restores level 3, while 1 restores the first and discards all
// three.
BOOL RestoreDC(HDC hdc, int savedDC);
BOOL GdiFlush();
DWORD GdiSetBatchLimit(DWORD limit);

// Keep the returned handle: it has to be selected back before the new object is deleted. For a
// region the result is a complexity code, not a handle, so it must not be selected back.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ object);
// With a null buffer the result is the number of bytes needed, so variable-sized objects such as
// extended pens take two calls.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
// A real function where the Windows headers have a macro, so members named GetObject elsewhere are
// not rewritten. It forwards to the wide form, so font data comes back as LOGFONTW.
inline int GetObject(HGDIOBJ object, int size, LPVOID buffer) { return GetObjectW(object, size, buffer); }
DWORD GetObjectType(HGDIOBJ object);
BOOL UnrealizeObject(HGDIOBJ object);

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetBrushOrgEx(HDC hdc, POINT* origin);
int SetArcDirection(HDC hdc, int direction);
int GetArcDirection(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF GetDCBrushColor(HDC hdc);
COLORREF SetDCPenColor(HDC hdc, COLORREF color);
COLORREF GetDCPenColor(HDC hdc);
BOOL GetDCOrgEx(HDC hdc, POINT* origin);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC hdc, POINT* position);

// ---- coordinate spaces
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
// Window and viewport together map x to (x - window origin) * viewport extent / window extent +
// viewport origin. With window origin 100 and extent 200, viewport origin 10 and extent 400,
// logical 150 becomes 50 * 2 + 10 = 110.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC hdc, POINT* origin);
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* previous);
// Extents take effect in the isotropic and anisotropic modes; the other modes fix their own. In
// isotropic mode set the window extent before the viewport's, because the viewport is then
// adjusted to keep both axes at one scale.
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous);
BOOL GetWindowExtEx(HDC hdc, SIZE* extent);
BOOL ScaleWindowExtEx(HDC hdc, int xNum, int xDenom, int yNum, int yDenom, SIZE* previous);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC hdc, POINT* origin);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous);
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous);
BOOL GetViewportExtEx(HDC hdc, SIZE* extent);
BOOL ScaleViewportExtEx(HDC hdc, int xNum, int xDenom, int yNum, int yDenom, SIZE* previous);
int SetGraphicsMode(HDC hdc, int mode);
int GetGraphicsMode(HDC hdc);
// Needs GM_ADVANCED set first through SetGraphicsMode; in the compatible mode the call fails.
BOOL SetWorldTransform(HDC hdc, const XFORM* xform);
BOOL GetWorldTransform(HDC hdc, XFORM* xform);
BOOL ModifyWorldTransform(HDC hdc, const XFORM* xform, DWORD mode);
// The result applies `first`, then `second`, so order matters. Doubling and then shifting by 10
// takes 3 to 16; shifting first takes it to 26.
BOOL CombineTransform(XFORM* result, const XFORM* first, const XFORM* second);
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);

// ---- clipping (clip regions are in device units)
int SelectClipRgn(HDC hdc, HRGN region);
// A null region is accepted with RGN_COPY, where it removes the clip region; the combining modes
// need a real one.
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode);
// `region` must already exist and is overwritten. The result is 1 when there is a clip region, 0
// when there is none and -1 on error, so a plain truth test mistakes an error for success.
int GetClipRgn(HDC hdc, HRGN region);
int GetClipBox(HDC hdc, RECT* rect);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rect);

// ---- pens, brushes and palettes
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// A packed DIB (header, colour table, bits) as the pattern.
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE CreateHalftonePalette(HDC hdc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
BOOL ResizePalette(HPALETTE palette, UINT count);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
COLORREF GetNearestColor(HDC hdc, COLORREF color);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC hdc);
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries);

// ---- bitmaps and DIBs
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// Pass the DC whose format is wanted. A fresh memory DC holds a 1 by 1 monochrome bitmap, so
// passing it yields a monochrome bitmap.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// The bits are always the layer's own memory: a file-mapping section is refused.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
// With null `bits` this fills in the header instead of copying rows. Rows are padded to 4 bytes: 5
// pixels at 24 bits take 15 bytes, stored as 16. In a bottom-up DIB, `start` counts from the
// bottom row.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors);
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

// ---- block transfers
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
// Bits 16 to 23 of `rop` are a truth table indexed by pattern * 4 + source * 2 + destination.
// SRCCOPY has 0xCC there, with bits 2, 3, 6 and 7 set, exactly the cases where the source bit is
// 1.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                DWORD rop);
// `rop4` packs two operations: the low part applies where the monochrome mask is 1, the top byte
// where it is 0.
BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask, int xMask,
             int yMask, DWORD rop4);
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent);
// With AC_SRC_ALPHA the source colours must already be multiplied by their alpha. Red 200 at alpha
// 128 is stored as 100; over a destination of 50 it gives 100 + 50 * 127 / 255, about 125.
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                BLENDFUNCTION blend);
BOOL GdiAlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                   int srcHeight, BLENDFUNCTION blend);
BOOL GdiTransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, UINT transparent);

// ---- drawing
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
// Starts at the current position and moves it to (x, y), but leaves that last pixel undrawn: a
// thin line from (0, 0) to (3, 0) covers x = 0, 1 and 2.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count);
BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines);
// Takes 3n + 1 points for n curves, since each curve starts where the last ended; PolyBezierTo
// starts at the current position and takes 3n. Two curves need 7 points here and 6 there.
BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count);
BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// The start and end points set rays from the ellipse's centre and need not lie on the curve. Equal
// rays give the whole ellipse, and SetArcDirection chooses the way round.
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// `type` decides what `color` means: the border at which filling stops, or the surface colour that
// is filled for as long as it matches.
BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type);
BOOL FloodFill(HDC hdc, int x, int y, COLORREF color);

// These belong to the window manager's drawing helpers. A brush value from 1
// to 31 is a system colour index plus one, as the window manager allows.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);
// Drawn by exclusive or, so a second call with the same rectangle erases it; an unpaired call
// leaves marks behind.
BOOL DrawFocusRect(HDC hdc, const RECT* rect);
// `rect` is not const because BF_ADJUST shrinks it to the area inside the edge.
BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags);

// ---- regions
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode);
// Builds a region from rectangles; a transform is not supported (must be
// null). `size` bounds what is read of `data`.
HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// `dest` must be an existing region, and may also be one of the sources. The result is the
// complexity of the region, with ERROR for failure and NULLREGION for a valid empty result.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
int GetRgnBox(HRGN region, RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
// The rectangles in y-x bands: sorted by top, then left; rectangles of a band
// share top and bottom.
DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data);
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC hdc, HRGN region);
BOOL PaintRgn(HDC hdc, HRGN region);

// ---- rectangles (window-manager helpers the drawing code shares)
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* dest, const RECT* src);
// Moves both opposite sides, so the width changes by twice `dx`; negative values shrink. {10, 10,
// 20, 20} with -2 and -3 becomes {12, 13, 18, 17}.
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL EqualRect(const RECT* a, const RECT* b);
// Rectangles that merely touch do not intersect: spans 0 to 10 and 10 to 20 share nothing, so
// `dest` is emptied and the result is FALSE.
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b);
// Cuts `b` away when what remains is still one rectangle, otherwise `dest` is `a`. From {0, 0, 10,
// 10}, removing {6, 0, 10, 10} leaves {0, 0, 6, 10}, but removing the corner {6, 6, 10, 10}
// changes nothing.
BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b);
