/*
 * Supplies the vocabulary that the text functions and their callers share: a LOGFONTW describes
 * the wanted font, the metric records report on the font found, and the flag groups steer
 * measuring and drawing. Enumeration records put the plain record first, so that one pointer type
 * serves both the short and the extended form. Outline and coverage records are headers for
 * variable-length data, whose size follows from a count or byte field and not from sizeof. The
 * static_asserts pin the sizes of records whose bytes must match the Windows layout.
 */
#pragma once
// Constants and structures of fonts and text output, with the values and
// layouts the Windows interface gives them. LOGFONTW and the metric records
// hold fixed-width fields only (the metafile records carry LOGFONTW), with
// one exception: the four name fields of OUTLINETEXTMETRICW are
// pointer-sized, as on 64-bit Windows, and hold byte offsets from the start
// of the record to the names that follow it.

#include "platform/gdi/gdi_defs.h"
#include "platform/locale/codepages.h"  // FONTSIGNATURE, CHARSETINFO

// ---- logical fonts
inline constexpr int LF_FACESIZE = 32;
inline constexpr int LF_FULLFACESIZE = 64;

inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_THIN = 100;
inline constexpr LONG FW_EXTRALIGHT = 200;
inline constexpr LONG FW_LIGHT = 300;
inline constexpr LONG FW_NORMAL = 400;
// Same value as FW_NORMAL, so a switch cannot list both.
inline constexpr LONG FW_REGULAR = 400;
inline constexpr LONG FW_MEDIUM = 500;
inline constexpr LONG FW_SEMIBOLD = 600;
inline constexpr LONG FW_BOLD = 700;
inline constexpr LONG FW_EXTRABOLD = 800;
inline constexpr LONG FW_HEAVY = 900;

// Being 0, this is what a zero-filled LOGFONTW asks for; DEFAULT_CHARSET has to be set explicitly.
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE MAC_CHARSET = 77;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr BYTE HANGUL_CHARSET = 129;
inline constexpr BYTE JOHAB_CHARSET = 130;
inline constexpr BYTE GB2312_CHARSET = 134;
inline constexpr BYTE CHINESEBIG5_CHARSET = 136;
inline constexpr BYTE GREEK_CHARSET = 161;
inline constexpr BYTE TURKISH_CHARSET = 162;
inline constexpr BYTE VIETNAMESE_CHARSET = 163;
inline constexpr BYTE HEBREW_CHARSET = 177;
inline constexpr BYTE ARABIC_CHARSET = 178;
inline constexpr BYTE BALTIC_CHARSET = 186;
inline constexpr BYTE RUSSIAN_CHARSET = 204;
inline constexpr BYTE THAI_CHARSET = 222;
inline constexpr BYTE EASTEUROPE_CHARSET = 238;
inline constexpr BYTE OEM_CHARSET = 255;

inline constexpr BYTE OUT_DEFAULT_PRECIS = 0;
inline constexpr BYTE OUT_STRING_PRECIS = 1;
inline constexpr BYTE OUT_CHARACTER_PRECIS = 2;
inline constexpr BYTE OUT_STROKE_PRECIS = 3;
inline constexpr BYTE OUT_TT_PRECIS = 4;
inline constexpr BYTE OUT_DEVICE_PRECIS = 5;
inline constexpr BYTE OUT_RASTER_PRECIS = 6;
inline constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
inline constexpr BYTE OUT_OUTLINE_PRECIS = 8;
inline constexpr BYTE OUT_PS_ONLY_PRECIS = 10;

inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
inline constexpr BYTE CLIP_CHARACTER_PRECIS = 1;
inline constexpr BYTE CLIP_STROKE_PRECIS = 2;
// A flag bit to be combined with one of the plain values above, which are not bits themselves.
inline constexpr BYTE CLIP_LH_ANGLES = 0x10;

// Antialiasing follows the quality: NONANTIALIASED_QUALITY draws whole
// pixels, every other value draws with grey levels.
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE DRAFT_QUALITY = 1;
inline constexpr BYTE PROOF_QUALITY = 2;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;
inline constexpr BYTE CLEARTYPE_QUALITY = 5;
inline constexpr BYTE CLEARTYPE_NATURAL_QUALITY = 6;

// The pitch takes the low bits of lfPitchAndFamily and the FF_ family the high four, so the two
// are or-ed: FIXED_PITCH | FF_MODERN is 0x31.
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE FF_SCRIPT = 0x40;
inline constexpr BYTE FF_DECORATIVE = 0x50;

// Five LONGs, eight BYTEs and 32 two-byte characters make 20 + 8 + 64 = 92 bytes without padding.
// Adding or reordering fields would break the metafile records that carry it.
struct LOGFONTW {
    LONG lfHeight;       // < 0: character (em) height; > 0: cell height; 0: a default size
    LONG lfWidth;        // average character width; 0: the design's proportions
    LONG lfEscapement;   // baseline angle, tenths of a degree counter-clockwise
    LONG lfOrientation;  // glyph angle (advanced graphics mode)
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The terminating NUL counts, which leaves 31 characters for the name.
    WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92);

// ---- text metrics
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;  // set for variable pitch, as on Windows
// The TMPF_ bits fill the low half of tmPitchAndFamily, below the family: a variable-pitch
// TrueType font of the Swiss family has 0x01 | 0x02 | 0x04 | 0x20 = 0x27.
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_DEVICE = 0x08;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;

// The fields take 57 bytes and the LONG alignment pads them to 60.
struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    // The part of tmHeight beyond the em: a height of 20 with 4 here is an em of 16, the font that
    // lfHeight -16 asks for.
    LONG tmInternalLeading;
    // Not part of tmHeight; line spacing has to add it.
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
static_assert(sizeof(TEXTMETRICW) == 60);

inline constexpr DWORD NTM_ITALIC = 0x00000001;
inline constexpr DWORD NTM_BOLD = 0x00000020;
inline constexpr DWORD NTM_REGULAR = 0x00000040;
inline constexpr DWORD NTM_NONNEGATIVE_AC = 0x00010000;
inline constexpr DWORD NTM_PS_OPENTYPE = 0x00020000;
inline constexpr DWORD NTM_TT_OPENTYPE = 0x00040000;
inline constexpr DWORD NTM_MULTIPLEMASTER = 0x00080000;
inline constexpr DWORD NTM_TYPE1 = 0x00100000;
inline constexpr DWORD NTM_DSIG = 0x00200000;

// Repeats the fields of TEXTMETRICW in the same order down to tmCharSet, so a pointer to it can be
// read as that record. The three padding bytes after tmCharSet put ntmFlags at offset 60.
struct NEWTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
static_assert(sizeof(NEWTEXTMETRICW) == 76);

// ntmTm has to stay first, because the enumeration callback receives this record through a
// TEXTMETRICW pointer.
struct NEWTEXTMETRICEXW {
    NEWTEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
};

// elfLogFont has to stay first, because the callback receives a LOGFONTW pointer and casts it to
// reach the names. The size is 92 + 128 + 64 + 64 = 348.
struct ENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
    WCHAR elfScript[LF_FACESIZE];
};
static_assert(sizeof(ENUMLOGFONTEXW) == 348);

// Font types given to enumeration callbacks.
inline constexpr DWORD RASTER_FONTTYPE = 0x0001;
inline constexpr DWORD DEVICE_FONTTYPE = 0x0002;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;

// The callback gets an ENUMLOGFONTEXW and a NEWTEXTMETRICEXW behind the
// two pointers; returning 0 stops the enumeration.
using FONTENUMPROCW = int (*)(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD fontType, LPARAM lParam);

struct PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
};

struct OUTLINETEXTMETRICW {
    UINT otmSize;
    TEXTMETRICW otmTextMetrics;
    // With the ten PANOSE bytes this ends at offset 75, and one byte of padding aligns
    // otmfsSelection at 76.
    BYTE otmFiller;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection;
    UINT otmfsType;
    int otmsCharSlopeRise;
    int otmsCharSlopeRun;
    int otmItalicAngle;  // tenths of a degree, negative leaning right
    UINT otmEMSquare;
    int otmAscent;
    int otmDescent;
    UINT otmLineGap;
    UINT otmsCapEmHeight;
    UINT otmsXHeight;
    RECT otmrcFontBox;
    int otmMacAscent;
    int otmMacDescent;
    UINT otmMacLineGap;
    UINT otmusMinimumPPEM;
    POINT otmptSubscriptSize;
    POINT otmptSubscriptOffset;
    POINT otmptSuperscriptSize;
    POINT otmptSuperscriptOffset;
    UINT otmsStrikeoutSize;
    int otmsStrikeoutPosition;
    int otmsUnderscoreSize;
    int otmsUnderscorePosition;
    // Byte offsets from the start of the record to NUL-terminated UTF-16
    // names after it.
    LPSTR otmpFamilyName;
    // Though typed as pointers, these cannot be dereferenced: convert the value to an integer and
    // add it to the record's address. Test for 0 first, which means the names did not fit.
    LPSTR otmpFaceName;
    LPSTR otmpStyleName;
    LPSTR otmpFullName;
};

// The advance is the sum of the three: A -1, B 8 and C -2 advance by 5. A and C are negative where
// the glyph overhangs its cell.
struct ABC {
    int abcA;
    // Unsigned, so a sum with abcA or abcC is unsigned too and a negative total wraps; cast to int
    // first.
    UINT abcB;
    int abcC;
};

struct ABCFLOAT {
    FLOAT abcfA;
    FLOAT abcfB;
    FLOAT abcfC;
};

// A negative amount moves the pair closer together.
struct KERNINGPAIR {
    WORD wFirst;
    WORD wSecond;
    int iKernAmount;
};
static_assert(sizeof(KERNINGPAIR) == 8);

// ---- glyph outlines and coverage
inline constexpr UINT GGO_METRICS = 0;
// The formats 0 to 6 are alternatives, not bits: GGO_BEZIER is not GGO_BITMAP with GGO_NATIVE.
// Only GGO_GLYPH_INDEX and GGO_UNHINTED are or-ed in, and must be masked off before comparing.
inline constexpr UINT GGO_BITMAP = 1;
inline constexpr UINT GGO_NATIVE = 2;
inline constexpr UINT GGO_BEZIER = 3;
// The grey formats store levels 0 to 4, 0 to 16 and 0 to 64, so full coverage is not 255.
inline constexpr UINT GGO_GRAY2_BITMAP = 4;
inline constexpr UINT GGO_GRAY4_BITMAP = 5;
inline constexpr UINT GGO_GRAY8_BITMAP = 6;
inline constexpr UINT GGO_GLYPH_INDEX = 0x0080;
inline constexpr UINT GGO_UNHINTED = 0x0100;

inline constexpr WORD TT_POLYGON_TYPE = 24;
inline constexpr WORD TT_PRIM_LINE = 1;
// Only the last point lies on the curve. Between two neighbouring control points an on-curve point
// is implied at their midpoint: (2,0) and (4,2) imply (3,1).
inline constexpr WORD TT_PRIM_QSPLINE = 2;
inline constexpr WORD TT_PRIM_CSPLINE = 3;

// The number is value + fract / 65536, with fract counting upwards for negatives too: 1.25 is
// value 1, fract 0x4000, and -0.5 is value -1, fract 0x8000.
struct FIXED {
    WORD fract;
    short value;
};

// A zero-filled matrix is not the identity; eM11 and eM22 need value 1.
struct MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};

struct POINTFX {
    FIXED x;
    FIXED y;
};

// TTPOLYCURVE records follow until cb bytes are used up, and the next contour's header starts
// there. The contour closes back to pfxStart.
struct TTPOLYGONHEADER {
    DWORD cb;  // bytes of this contour, header included
    DWORD dwType;
    POINTFX pfxStart;
};

// The array really has cpfx points, so the record takes 4 + 8 * cpfx bytes: 28 for three points,
// where sizeof gives 12.
struct TTPOLYCURVE {
    WORD wType;
    WORD cpfx;
    POINTFX apfx[1];
};

struct GLYPHMETRICS {
    UINT gmBlackBoxX;
    UINT gmBlackBoxY;
    POINT gmptGlyphOrigin;  // upper left of the black box, y upwards from the baseline
    short gmCellIncX;
    short gmCellIncY;
};

// ---- Unicode coverage
inline constexpr DWORD GS_8BIT_INDICES = 0x00000001;

// Covers wcLow to wcLow + cGlyphs - 1: 0x41 with 26 ends at 0x5A.
struct WCRANGE {
    WCHAR wcLow;
    USHORT cGlyphs;
};

// Has room for one range; with cRanges of them it takes 16 + 4 * cRanges bytes, or 28 for three.
struct GLYPHSET {
    DWORD cbThis;
    DWORD flAccel;
    DWORD cGlyphsSupported;
    DWORD cRanges;
    WCRANGE ranges[1];
};

inline constexpr DWORD GGI_MARK_NONEXISTING_GLYPHS = 0x0001;

// ---- adding fonts
inline constexpr DWORD FR_PRIVATE = 0x10;
inline constexpr DWORD FR_NOT_ENUM = 0x20;

// ---- text output
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
inline constexpr UINT ETO_GLYPH_INDEX = 0x0010;
inline constexpr UINT ETO_RTLREADING = 0x0080;
inline constexpr UINT ETO_NUMERICSLOCAL = 0x0400;
inline constexpr UINT ETO_NUMERICSLATIN = 0x0800;
inline constexpr UINT ETO_IGNORELANGUAGE = 0x1000;
inline constexpr UINT ETO_PDY = 0x2000;

// TA_BOTTOM and TA_RIGHT need no mention, as their bits lie within TA_BASELINE and TA_CENTER. For
// the same reason an alignment must be masked and compared whole, not tested bit by bit.
inline constexpr UINT TA_MASK = TA_BASELINE | TA_CENTER | TA_UPDATECP | TA_RTLREADING;

// ---- DrawTextW
inline constexpr UINT DT_TOP = 0x00000000;
// Zero, as is DT_TOP, so neither can be tested with &; they apply when the other alignment bits
// are absent.
inline constexpr UINT DT_LEFT = 0x00000000;
inline constexpr UINT DT_CENTER = 0x00000001;
inline constexpr UINT DT_RIGHT = 0x00000002;
inline constexpr UINT DT_VCENTER = 0x00000004;
inline constexpr UINT DT_BOTTOM = 0x00000008;
inline constexpr UINT DT_WORDBREAK = 0x00000010;
inline constexpr UINT DT_SINGLELINE = 0x00000020;
inline constexpr UINT DT_EXPANDTABS = 0x00000040;
// In DrawTextW's format the tab length then sits in bits 8 to 15, the same bits as DT_NOCLIP to
// DT_END_ELLIPSIS, so those flags cannot be read as usual alongside it.
inline constexpr UINT DT_TABSTOP = 0x00000080;
inline constexpr UINT DT_NOCLIP = 0x00000100;
inline constexpr UINT DT_EXTERNALLEADING = 0x00000200;
inline constexpr UINT DT_CALCRECT = 0x00000400;
inline constexpr UINT DT_NOPREFIX = 0x00000800;
inline constexpr UINT DT_INTERNAL = 0x00001000;
inline constexpr UINT DT_EDITCONTROL = 0x00002000;
inline constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
inline constexpr UINT DT_END_ELLIPSIS = 0x00008000;
inline constexpr UINT DT_MODIFYSTRING = 0x00010000;
inline constexpr UINT DT_RTLREADING = 0x00020000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
inline constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x00080000;
inline constexpr UINT DT_HIDEPREFIX = 0x00100000;
inline constexpr UINT DT_PREFIXONLY = 0x00200000;

struct DRAWTEXTPARAMS {
    UINT cbSize;
    int iTabLength;  // in average character widths
    int iLeftMargin;
    int iRightMargin;
    // Filled in by the call with the number of characters handled; the fields above are input.
    UINT uiLengthDrawn;
};
