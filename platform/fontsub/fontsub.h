#pragma once
// Font subsets under the name of the Windows font-package interface: a
// TrueType or OpenType font (or one face of a collection) cut down to the
// glyphs the caller keeps. Glyph ids stay what they were in the source (the
// glyphs left out become empty), so text already converted to glyph ids
// draws unchanged with the subset. The cmap of the subset maps the
// characters of the kept glyphs.
//
// Backed by HarfBuzz's subsetter. Outlines in a 'glyf' table and in a
// 'CFF ' table are both subset; the package is always an uncompressed font.

#include <cstddef>

#include "platform/kernel/errors.h"  // NO_ERROR
#include "platform/types.h"

// usFlag bits.
inline constexpr USHORT TTFCFP_FLAGS_SUBSET = 0x0001;
inline constexpr USHORT TTFCFP_FLAGS_COMPRESS = 0x0002;   // refused: no compressed packages
inline constexpr USHORT TTFCFP_FLAGS_TTC = 0x0004;        // the source is a collection
inline constexpr USHORT TTFCFP_FLAGS_GLYPHLIST = 0x0008;  // the keep list holds glyph ids

// usSubsetFormat.
inline constexpr USHORT TTFCFP_SUBSET = 0;
inline constexpr USHORT TTFCFP_SUBSET1 = 1;  // refused: no delta packages
inline constexpr USHORT TTFCFP_DELTA = 2;    // refused

// usSubsetPlatform and usSubsetEncoding.
inline constexpr USHORT TTFCFP_UNICODE_PLATFORMID = 0;
inline constexpr USHORT TTFCFP_APPLE_PLATFORMID = 1;
inline constexpr USHORT TTFCFP_ISO_PLATFORMID = 2;
inline constexpr USHORT TTFCFP_MS_PLATFORMID = 3;
inline constexpr USHORT TTFCFP_SYMBOL_CHAR_SET = 0;
inline constexpr USHORT TTFCFP_UNICODE_CHAR_SET = 1;
inline constexpr USHORT TTFCFP_DONT_CARE = 0xFFFF;
inline constexpr USHORT TTFCFP_LANG_KEEP_ALL = 0;

// Results besides NO_ERROR.
inline constexpr ULONG ERR_GENERIC = 1000;
inline constexpr ULONG ERR_READOUTOFBOUNDS = 1001;
inline constexpr ULONG ERR_MEM = 1005;
inline constexpr ULONG ERR_FORMAT = 1006;
inline constexpr ULONG ERR_NO_GLYPHS = 1009;
inline constexpr ULONG ERR_NOT_TTC = 1014;
inline constexpr ULONG ERR_INVALID_TTC_INDEX = 1015;
inline constexpr ULONG ERR_PARAMETER0 = 1100;  // + the number of the faulty argument

using CFP_ALLOCPROC = void* (*)(size_t size);
using CFP_REALLOCPROC = void* (*)(void* block, size_t size);
using CFP_FREEPROC = void (*)(void* block);

// Makes the package of the source font in a buffer from lpfnAllocate (or
// lpfnReAllocate when *ppuchFontPackageBuffer already holds a block of
// *pulFontPackageBufferSize bytes). The keep list holds character codes or,
// with TTFCFP_FLAGS_GLYPHLIST, glyph ids; ids beyond the font's glyphs are
// ignored and glyph 0 is always kept. Without TTFCFP_FLAGS_SUBSET the whole
// face is kept. Returns NO_ERROR or an error code; the source is never
// trusted and nothing is written on failure.
ULONG CreateFontPackage(const unsigned char* puchSrcBuffer, ULONG ulSrcBufferSize,
                        unsigned char** ppuchFontPackageBuffer, ULONG* pulFontPackageBufferSize, ULONG* pulBytesWritten,
                        USHORT usFlag, USHORT usTTCIndex, USHORT usSubsetFormat, USHORT usSubsetLanguage,
                        USHORT usSubsetPlatform, USHORT usSubsetEncoding, const USHORT* pusSubsetKeepList,
                        USHORT usSubsetListCount, CFP_ALLOCPROC lpfnAllocate, CFP_REALLOCPROC lpfnReAllocate,
                        CFP_FREEPROC lpfnFree, void* lpvReserved);
