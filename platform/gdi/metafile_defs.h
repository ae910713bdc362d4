/*
 * Supplies the vocabulary that metafile recorders, players and callers share: two unrelated handle
 * types, the enhanced header, the record and object-table shapes handed to an enumeration
 * callback, and the numbers that name comments and records. An enhanced record starts with a
 * 32-bit type and its size in bytes, while a Windows-format record is named by a 16-bit function
 * code, so EMR_ and META_ values belong to separate number spaces. Both kinds refer to drawing
 * objects by table index and not by handle. The numbers are part of the file formats, so changing
 * one makes existing files unreadable.
 */
#pragma once
// Constants and structures of enhanced and Windows-format metafiles, with
// the values the Windows interface and the file formats give them. The
// structures here are the in-memory forms the functions exchange with their
// callers; the files themselves are always read and written field by field.

#include "platform/gdi/gdi_defs.h"

// Declared but given no body here: the tag exists so that its pointer is a type of its own, and
// passing an HMETAFILE where an HENHMETAFILE is expected does not compile.
struct HENHMETAFILE__;
using HENHMETAFILE = HENHMETAFILE__*;
struct HMETAFILE__;
using HMETAFILE = HMETAFILE__*;

// ---- the header record of an enhanced metafile (108 bytes in its newest
// form; older files stop after bOpenGL or after szlMillimeters)
struct ENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    // Both edges count, so a width is right - left + 1: left 0 and right 99 cover 100 pixels.
    RECT rclBounds;  // device units, inclusive
    // An inch is 2540 of these units. The frame is the intended picture size and may be larger or
    // smaller than the bounds of what was drawn.
    RECT rclFrame;   // 0.01 mm, inclusive
    DWORD dSignature;
    DWORD nVersion;
    // Size of the whole metafile, this header included, whereas nSize covers the header record
    // alone.
    DWORD nBytes;
    DWORD nRecords;
    // Entry 0 is counted too, so objects use indexes 1 to nHandles - 1.
    WORD nHandles;
    WORD sReserved;
    // Characters are UTF-16 units of two bytes, so the text takes twice this many bytes, starting
    // offDescription bytes into the header record.
    DWORD nDescription;  // characters, both terminating zeros included
    DWORD offDescription;
    // Only the count is here; the entries themselves lie in the EMR_EOF record at the other end of
    // the data.
    DWORD nPalEntries;
    SIZE szlDevice;       // the reference device in pixels
    SIZE szlMillimeters;  // and in millimetres
    // Starts at offset 88, which is where the oldest form of the header ends. Test nSize before
    // relying on this field or those after it.
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
    // Offset 100, present only when nSize reaches 108. Finer than millimetres for deriving a
    // scale: 1920 pixels over 508000 micrometres is 1920 / 50800 pixels per 0.01 mm, exactly 96
    // per inch.
    SIZE szlMicrometers;
};
// Holds only while DWORD, LONG and the SIZE and RECT members are 32 bits wide: 40 bytes up to
// rclFrame, 48 more up to szlMillimeters, 12 for the pixel format fields and 8 for the
// micrometres. A platform with a 64-bit LONG fails here at compile time.
static_assert(sizeof(ENHMETAHEADER) == 108);

// Stored little-endian, so the bytes in a file read 20 45 4D 46.
inline constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"
// A flag in an object index: when set, the low bits are a stock object number and the handle table
// is not consulted. 0x80000005 means stock object 5, not entry 5.
inline constexpr DWORD ENHMETA_STOCK_OBJECT = 0x80000000;

// One record as the enumeration hands it over: type, size in bytes
// (a multiple of four, the eight header bytes included) and parameters.
struct ENHMETARECORD {
    DWORD iType;
    DWORD nSize;
    // Declared with one element but as long as nSize says: (nSize - 8) / 4 values, so 24 bytes
    // hold four. A record without parameters is 8 bytes, less than sizeof(ENHMETARECORD), so never
    // copy or check one by sizeof.
    DWORD dParm[1];
};

// The objects a metafile has made, by index; entry 0 is the metafile.
struct HANDLETABLE {
    // The real length is the handle count passed beside the table; indexes must be checked against
    // that, not against the declared size of one.
    HGDIOBJ objectHandle[1];
};

using ENHMFENUMPROC = int (*)(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM data);

// A Windows-format metafile with its mapping mode and suggested size (0.01 mm
// for the isotropic and anisotropic modes; negative values give only the
// aspect ratio).
struct METAFILEPICT {
    LONG mm;
    LONG xExt;
    LONG yExt;
    HMETAFILE hMF;
};

// ---- comments
inline constexpr DWORD GDICOMMENT_IDENTIFIER = 0x43494447;  // "GDIC"
// Kinds of public comment, stored in the DWORD after GDICOMMENT_IDENTIFIER. This one carries a
// Windows-format metafile inside an enhanced one; the opposite embedding uses META_ESCAPE records
// with MFCOMMENT.
inline constexpr DWORD GDICOMMENT_WINDOWS_METAFILE = 0x80000001;
inline constexpr DWORD GDICOMMENT_BEGINGROUP = 0x00000002;
inline constexpr DWORD GDICOMMENT_ENDGROUP = 0x00000003;
inline constexpr DWORD GDICOMMENT_MULTIFORMATS = 0x40000004;
inline constexpr DWORD GDICOMMENT_UNICODE_STRING = 0x00000040;
inline constexpr DWORD GDICOMMENT_UNICODE_END = 0x00000080;
inline constexpr WORD MFCOMMENT = 15;  // META_ESCAPE function of a comment

// ---- enhanced-metafile record types
inline constexpr DWORD EMR_HEADER = 1;
// Types run from 1 to 122 with gaps at 69, 107 and 117, so a table indexed by type needs 123
// entries and an answer for the unnamed ones.
inline constexpr DWORD EMR_POLYBEZIER = 2;
inline constexpr DWORD EMR_POLYGON = 3;
inline constexpr DWORD EMR_POLYLINE = 4;
inline constexpr DWORD EMR_POLYBEZIERTO = 5;
inline constexpr DWORD EMR_POLYLINETO = 6;
inline constexpr DWORD EMR_POLYPOLYLINE = 7;
inline constexpr DWORD EMR_POLYPOLYGON = 8;
inline constexpr DWORD EMR_SETWINDOWEXTEX = 9;
inline constexpr DWORD EMR_SETWINDOWORGEX = 10;
inline constexpr DWORD EMR_SETVIEWPORTEXTEX = 11;
inline constexpr DWORD EMR_SETVIEWPORTORGEX = 12;
inline constexpr DWORD EMR_SETBRUSHORGEX = 13;
inline constexpr DWORD EMR_EOF = 14;
inline constexpr DWORD EMR_SETPIXELV = 15;
inline constexpr DWORD EMR_SETMAPPERFLAGS = 16;
inline constexpr DWORD EMR_SETMAPMODE = 17;
inline constexpr DWORD EMR_SETBKMODE = 18;
inline constexpr DWORD EMR_SETPOLYFILLMODE = 19;
inline constexpr DWORD EMR_SETROP2 = 20;
inline constexpr DWORD EMR_SETSTRETCHBLTMODE = 21;
inline constexpr DWORD EMR_SETTEXTALIGN = 22;
inline constexpr DWORD EMR_SETCOLORADJUSTMENT = 23;
inline constexpr DWORD EMR_SETTEXTCOLOR = 24;
inline constexpr DWORD EMR_SETBKCOLOR = 25;
inline constexpr DWORD EMR_OFFSETCLIPRGN = 26;
inline constexpr DWORD EMR_MOVETOEX = 27;
inline constexpr DWORD EMR_SETMETARGN = 28;
inline constexpr DWORD EMR_EXCLUDECLIPRECT = 29;
inline constexpr DWORD EMR_INTERSECTCLIPRECT = 30;
inline constexpr DWORD EMR_SCALEVIEWPORTEXTEX = 31;
inline constexpr DWORD EMR_SCALEWINDOWEXTEX = 32;
inline constexpr DWORD EMR_SAVEDC = 33;
inline constexpr DWORD EMR_RESTOREDC = 34;
inline constexpr DWORD EMR_SETWORLDTRANSFORM = 35;
inline constexpr DWORD EMR_MODIFYWORLDTRANSFORM = 36;
// Takes a table index or a stock number flagged with ENHMETA_STOCK_OBJECT. Creation records name
// the index they fill, and EMR_DELETEOBJECT frees it for a later object.
inline constexpr DWORD EMR_SELECTOBJECT = 37;
inline constexpr DWORD EMR_CREATEPEN = 38;
inline constexpr DWORD EMR_CREATEBRUSHINDIRECT = 39;
inline constexpr DWORD EMR_DELETEOBJECT = 40;
inline constexpr DWORD EMR_ANGLEARC = 41;
inline constexpr DWORD EMR_ELLIPSE = 42;
inline constexpr DWORD EMR_RECTANGLE = 43;
inline constexpr DWORD EMR_ROUNDRECT = 44;
inline constexpr DWORD EMR_ARC = 45;
inline constexpr DWORD EMR_CHORD = 46;
inline constexpr DWORD EMR_PIE = 47;
inline constexpr DWORD EMR_SELECTPALETTE = 48;
inline constexpr DWORD EMR_CREATEPALETTE = 49;
inline constexpr DWORD EMR_SETPALETTEENTRIES = 50;
inline constexpr DWORD EMR_RESIZEPALETTE = 51;
inline constexpr DWORD EMR_REALIZEPALETTE = 52;
inline constexpr DWORD EMR_EXTFLOODFILL = 53;
inline constexpr DWORD EMR_LINETO = 54;
inline constexpr DWORD EMR_ARCTO = 55;
inline constexpr DWORD EMR_POLYDRAW = 56;
inline constexpr DWORD EMR_SETARCDIRECTION = 57;
inline constexpr DWORD EMR_SETMITERLIMIT = 58;
inline constexpr DWORD EMR_BEGINPATH = 59;
inline constexpr DWORD EMR_ENDPATH = 60;
inline constexpr DWORD EMR_CLOSEFIGURE = 61;
inline constexpr DWORD EMR_FILLPATH = 62;
inline constexpr DWORD EMR_STROKEANDFILLPATH = 63;
inline constexpr DWORD EMR_STROKEPATH = 64;
inline constexpr DWORD EMR_FLATTENPATH = 65;
inline constexpr DWORD EMR_WIDENPATH = 66;
inline constexpr DWORD EMR_SELECTCLIPPATH = 67;
inline constexpr DWORD EMR_ABORTPATH = 68;
inline constexpr DWORD EMR_GDICOMMENT = 70;
// The region travels inside the record as RGNDATA, since a region handle would mean nothing to a
// later player.
inline constexpr DWORD EMR_FILLRGN = 71;
inline constexpr DWORD EMR_FRAMERGN = 72;
inline constexpr DWORD EMR_INVERTRGN = 73;
inline constexpr DWORD EMR_PAINTRGN = 74;
inline constexpr DWORD EMR_EXTSELECTCLIPRGN = 75;
// Blit records carry their source as a DIB, located by offsets and sizes within the record,
// because the source DC no longer exists at playback.
inline constexpr DWORD EMR_BITBLT = 76;
inline constexpr DWORD EMR_STRETCHBLT = 77;
inline constexpr DWORD EMR_MASKBLT = 78;
inline constexpr DWORD EMR_PLGBLT = 79;
inline constexpr DWORD EMR_SETDIBITSTODEVICE = 80;
inline constexpr DWORD EMR_STRETCHDIBITS = 81;
inline constexpr DWORD EMR_EXTCREATEFONTINDIRECTW = 82;
inline constexpr DWORD EMR_EXTTEXTOUTA = 83;
inline constexpr DWORD EMR_EXTTEXTOUTW = 84;
// Compact forms whose points are pairs of 16-bit values, 4 bytes a point instead of 8. From here
// to EMR_POLYPOLYGON16 each is its 32-bit type plus 83, as 3 becomes 86; EMR_POLYDRAW16 breaks the
// pattern.
inline constexpr DWORD EMR_POLYBEZIER16 = 85;
inline constexpr DWORD EMR_POLYGON16 = 86;
inline constexpr DWORD EMR_POLYLINE16 = 87;
inline constexpr DWORD EMR_POLYBEZIERTO16 = 88;
inline constexpr DWORD EMR_POLYLINETO16 = 89;
inline constexpr DWORD EMR_POLYPOLYLINE16 = 90;
inline constexpr DWORD EMR_POLYPOLYGON16 = 91;
inline constexpr DWORD EMR_POLYDRAW16 = 92;
inline constexpr DWORD EMR_CREATEMONOBRUSH = 93;
inline constexpr DWORD EMR_CREATEDIBPATTERNBRUSHPT = 94;
inline constexpr DWORD EMR_EXTCREATEPEN = 95;
inline constexpr DWORD EMR_POLYTEXTOUTA = 96;
inline constexpr DWORD EMR_POLYTEXTOUTW = 97;
inline constexpr DWORD EMR_SETICMMODE = 98;
inline constexpr DWORD EMR_CREATECOLORSPACE = 99;
inline constexpr DWORD EMR_SETCOLORSPACE = 100;
inline constexpr DWORD EMR_DELETECOLORSPACE = 101;
inline constexpr DWORD EMR_GLSRECORD = 102;
inline constexpr DWORD EMR_GLSBOUNDEDRECORD = 103;
inline constexpr DWORD EMR_PIXELFORMAT = 104;
inline constexpr DWORD EMR_DRAWESCAPE = 105;
inline constexpr DWORD EMR_EXTESCAPE = 106;
inline constexpr DWORD EMR_SMALLTEXTOUT = 108;
inline constexpr DWORD EMR_FORCEUFIMAPPING = 109;
inline constexpr DWORD EMR_NAMEDESCAPE = 110;
inline constexpr DWORD EMR_COLORCORRECTPALETTE = 111;
inline constexpr DWORD EMR_SETICMPROFILEA = 112;
inline constexpr DWORD EMR_SETICMPROFILEW = 113;
inline constexpr DWORD EMR_ALPHABLEND = 114;
inline constexpr DWORD EMR_SETLAYOUT = 115;
inline constexpr DWORD EMR_TRANSPARENTBLT = 116;
inline constexpr DWORD EMR_GRADIENTFILL = 118;
inline constexpr DWORD EMR_SETLINKEDUFIS = 119;
inline constexpr DWORD EMR_SETTEXTJUSTIFICATION = 120;
inline constexpr DWORD EMR_COLORMATCHTOTARGETW = 121;
inline constexpr DWORD EMR_CREATECOLORSPACEW = 122;

// ---- Windows-format metafile record functions (the high byte of each is
// the number of its parameter words, where the format fixes it)
inline constexpr WORD META_EOF = 0x0000;
// The low byte alone tells these functions apart. A record is three words of size and function
// plus its parameters: META_SETWINDOWORG, 0x020B, has two and takes five words, ten bytes.
inline constexpr WORD META_REALIZEPALETTE = 0x0035;
inline constexpr WORD META_SETPALENTRIES = 0x0037;
inline constexpr WORD META_SETBKMODE = 0x0102;
inline constexpr WORD META_SETMAPMODE = 0x0103;
inline constexpr WORD META_SETROP2 = 0x0104;
inline constexpr WORD META_SETRELABS = 0x0105;
inline constexpr WORD META_SETPOLYFILLMODE = 0x0106;
inline constexpr WORD META_SETSTRETCHBLTMODE = 0x0107;
inline constexpr WORD META_SETTEXTCHAREXTRA = 0x0108;
inline constexpr WORD META_RESTOREDC = 0x0127;
inline constexpr WORD META_INVERTREGION = 0x012A;
inline constexpr WORD META_PAINTREGION = 0x012B;
inline constexpr WORD META_SELECTCLIPREGION = 0x012C;
// The index refers to the object table. Creation records here name no index: each new object takes
// the lowest free entry, so a player must fill an entry for every creation record or later indexes
// shift.
inline constexpr WORD META_SELECTOBJECT = 0x012D;
inline constexpr WORD META_SETTEXTALIGN = 0x012E;
inline constexpr WORD META_RESIZEPALETTE = 0x0139;
inline constexpr WORD META_DIBCREATEPATTERNBRUSH = 0x0142;
inline constexpr WORD META_SETLAYOUT = 0x0149;
inline constexpr WORD META_DELETEOBJECT = 0x01F0;
inline constexpr WORD META_CREATEPATTERNBRUSH = 0x01F9;
inline constexpr WORD META_SETBKCOLOR = 0x0201;
inline constexpr WORD META_SETTEXTCOLOR = 0x0209;
inline constexpr WORD META_SETTEXTJUSTIFICATION = 0x020A;
inline constexpr WORD META_SETWINDOWORG = 0x020B;
inline constexpr WORD META_SETWINDOWEXT = 0x020C;
inline constexpr WORD META_SETVIEWPORTORG = 0x020D;
inline constexpr WORD META_SETVIEWPORTEXT = 0x020E;
inline constexpr WORD META_OFFSETWINDOWORG = 0x020F;
inline constexpr WORD META_OFFSETVIEWPORTORG = 0x0211;
inline constexpr WORD META_LINETO = 0x0213;
inline constexpr WORD META_MOVETO = 0x0214;
inline constexpr WORD META_OFFSETCLIPRGN = 0x0220;
inline constexpr WORD META_FILLREGION = 0x0228;
inline constexpr WORD META_SETMAPPERFLAGS = 0x0231;
inline constexpr WORD META_SELECTPALETTE = 0x0234;
inline constexpr WORD META_CREATEPENINDIRECT = 0x02FA;
inline constexpr WORD META_CREATEFONTINDIRECT = 0x02FB;
inline constexpr WORD META_CREATEBRUSHINDIRECT = 0x02FC;
// The high byte does not give the length here: a count word is followed by two words a point, so a
// triangle has seven parameter words, not three. Use the record's own size.
inline constexpr WORD META_POLYGON = 0x0324;
inline constexpr WORD META_POLYLINE = 0x0325;
inline constexpr WORD META_SCALEWINDOWEXT = 0x0410;
inline constexpr WORD META_SCALEVIEWPORTEXT = 0x0412;
inline constexpr WORD META_EXCLUDECLIPRECT = 0x0415;
inline constexpr WORD META_INTERSECTCLIPRECT = 0x0416;
inline constexpr WORD META_ELLIPSE = 0x0418;
inline constexpr WORD META_FLOODFILL = 0x0419;
inline constexpr WORD META_RECTANGLE = 0x041B;
inline constexpr WORD META_SETPIXEL = 0x041F;
inline constexpr WORD META_FRAMEREGION = 0x0429;
inline constexpr WORD META_ANIMATEPALETTE = 0x0436;
inline constexpr WORD META_TEXTOUT = 0x0521;
inline constexpr WORD META_POLYPOLYGON = 0x0538;
inline constexpr WORD META_EXTFLOODFILL = 0x0548;
inline constexpr WORD META_ROUNDRECT = 0x061C;
inline constexpr WORD META_PATBLT = 0x061D;
inline constexpr WORD META_ESCAPE = 0x0626;
inline constexpr WORD META_CREATEREGION = 0x06FF;
inline constexpr WORD META_ARC = 0x0817;
inline constexpr WORD META_PIE = 0x081A;
inline constexpr WORD META_CHORD = 0x0830;
inline constexpr WORD META_BITBLT = 0x0922;
inline constexpr WORD META_DIBBITBLT = 0x0940;
inline constexpr WORD META_EXTTEXTOUT = 0x0A32;
inline constexpr WORD META_STRETCHBLT = 0x0B23;
inline constexpr WORD META_DIBSTRETCHBLT = 0x0B41;
inline constexpr WORD META_SETDIBTODEV = 0x0D33;
inline constexpr WORD META_STRETCHDIB = 0x0F43;
// This and the next stand outside the ascending order of the values above, so the list as written
// cannot serve a binary search.
inline constexpr WORD META_SAVEDC = 0x001E;
inline constexpr WORD META_CREATEPALETTE = 0x00F7;
