#pragma once
// Fonts, text metrics and text output under their Windows names.
//
// Fonts are found through fontconfig (its substitutions map the usual
// Windows face names to metric-compatible fonts), read with FreeType and
// HarfBuzz. Metrics are in logical units of the DC and come from unhinted
// outlines: a font's advances are its design widths scaled to the font's
// height, rounded once per character, so widths scale linearly with the
// size and do not depend on the DC's resolution or zoom. Text is painted
// from the same outlines. No function throws.

#include "platform/gdi/text_defs.h"

// ---- logical fonts
HFONT CreateFontIndirectW(const LOGFONTW* logFont);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName);

// Families and styles of the installed and private fonts. An empty face
// name lists one entry per family and character set; a face name lists
// that family's styles. DEFAULT_CHARSET lists every character set a font
// covers. Returns the callback's last value (1 when it was never called).
int EnumFontFamiliesExW(HDC hdc, LOGFONTW* logFont, FONTENUMPROCW proc, LPARAM lParam, DWORD flags);

// Font files added for this process (the files stay where they are). The
// flags FR_PRIVATE and FR_NOT_ENUM are accepted; a font added here is
// private to the process whatever the flags. Returns the faces added.
int AddFontResourceExW(LPCWSTR fileName, DWORD flags, void* reserved);
int AddFontResourceW(LPCWSTR fileName);
BOOL RemoveFontResourceExW(LPCWSTR fileName, DWORD flags, void* reserved);
BOOL RemoveFontResourceW(LPCWSTR fileName);

// ---- metrics of the font selected into a DC
int GetTextFaceW(HDC hdc, int count, LPWSTR faceName);
int GetTextCharset(HDC hdc);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);
// The record and the family, face, style and full names after it; `size`
// 0 (or a null buffer) asks for the bytes needed. A buffer of at least
// sizeof(OUTLINETEXTMETRICW) but too small for the names gets the record
// with the name offsets 0.
UINT GetOutlineTextMetricsW(HDC hdc, UINT size, OUTLINETEXTMETRICW* metrics);
BOOL GetCharABCWidthsW(HDC hdc, UINT first, UINT last, ABC* widths);
BOOL GetCharABCWidthsI(HDC hdc, UINT first, UINT count, const WORD* glyphs, ABC* widths);
// The unrounded widths.
BOOL GetCharABCWidthsFloatW(HDC hdc, UINT first, UINT last, ABCFLOAT* widths);
BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, INT* widths);
BOOL GetCharWidthI(HDC hdc, UINT first, UINT count, const WORD* glyphs, INT* widths);
// The extent of a string is the sum of its characters' advances (kerning
// pairs are not applied); the height is the font's cell height.
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size);
BOOL GetTextExtentPointW(HDC hdc, LPCWSTR text, int count, SIZE* size);
BOOL GetTextExtentPointI(HDC hdc, const WORD* glyphs, int count, SIZE* size);
// With `fit`, how many characters fit into maxExtent; with `dx`, the extent
// after each character (up to the count, or up to `fit` when asked for).
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, INT* fit, INT* dx, SIZE* size);
DWORD GetGlyphIndicesW(HDC hdc, LPCWSTR text, int count, WORD* glyphs, DWORD flags);
// A table of the font file ('cmap' as 0x70616D63, the bytes in file order),
// or the whole file for table 0. Null buffer or size 0: the bytes there are.
DWORD GetFontData(HDC hdc, DWORD table, DWORD offset, LPVOID buffer, DWORD size);
DWORD GetGlyphOutlineW(HDC hdc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                       const MAT2* matrix);
DWORD GetFontUnicodeRanges(HDC hdc, GLYPHSET* glyphSet);
// Pairs of characters and the amount (logical units) added between them,
// ordered by first and then second character. Null pairs: the count.
DWORD GetKerningPairsW(HDC hdc, DWORD count, KERNINGPAIR* pairs);

// ---- text output
// The text colour paints the glyphs; with OPAQUE background mode the text's
// cell is filled with the background colour first. The DC's raster mix does
// not apply to text. Underline and strike-out are drawn as bars.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
// `dx` gives the advance of each character (with ETO_PDY a pair of x and y
// advances); ETO_GLYPH_INDEX takes `text` as glyph indices; ETO_OPAQUE
// fills `rect` with the background colour; ETO_CLIPPED clips to it.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx);

// Text in a rectangle: alignment, word breaks, tabs, prefixes and ellipses.
// Returns the height of the text (with DT_VCENTER or DT_BOTTOM, the offset
// from the rectangle's top to the bottom of the text); 0 on failure.
// DT_MODIFYSTRING writes the shortened text back into `text`, which must
// then be writable with room for four more characters.
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format);
int DrawTextExW(HDC hdc, LPWSTR text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params);
