#pragma once
// Metafiles, under their Windows names: recording an enhanced metafile
// through a DC, playing and enumerating it, its bytes and files, and the
// Windows-format metafiles with the conversions between the two. Every
// reader checks the data it is given; bad data gives the documented failure
// value, never a crash.

#include <cstddef>
#include <functional>

#include "platform/gdi/metafile_defs.h"

// ---- recording
// A DC that records what is drawn on it. `reference` (null: the screen)
// gives the device units; `frame` is the picture's size in 0.01 mm (null:
// the bounds of what was drawn); `description` is two zero-terminated parts
// ending in a second zero. With a file name, closing writes the file.
HDC CreateEnhMetaFileW(HDC reference, LPCWSTR fileName, const RECT* frame, LPCWSTR description);
// Ends the recording, deletes the DC and returns the metafile.
HENHMETAFILE CloseEnhMetaFile(HDC hdc);
// Records a comment; a DC that does not record accepts and ignores it.
BOOL GdiComment(HDC hdc, UINT size, const BYTE* data);

// ---- enhanced metafiles
BOOL DeleteEnhMetaFile(HENHMETAFILE hemf);
// A copy in memory, or (with a file name) written to that file.
HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE hemf, LPCWSTR fileName);
HENHMETAFILE GetEnhMetaFileW(LPCWSTR fileName);
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// Without a buffer: the size; with one too small: 0.
UINT GetEnhMetaFileBits(HENHMETAFILE hemf, UINT size, BYTE* data);
// Copies up to `size` bytes of the header; without a buffer: its size.
UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT size, ENHMETAHEADER* header);
UINT GetEnhMetaFileDescriptionW(HENHMETAFILE hemf, UINT count, LPWSTR description);
UINT GetEnhMetaFilePaletteEntries(HENHMETAFILE hemf, UINT count, PALETTEENTRY* entries);

// Plays the metafile so that its frame fills `rect` (logical units of the
// DC, both edges inclusive, as the frame is). The DC's state is kept.
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hemf, const RECT* rect);
// Hands every record to `proc`, which may play it with
// PlayEnhMetaFileRecord; a zero return stops. Without a DC nothing plays.
BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE hemf, ENHMFENUMPROC proc, LPVOID data, const RECT* rect);
// Plays one record inside EnumEnhMetaFile.
BOOL PlayEnhMetaFileRecord(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, UINT handles);

// ---- Windows-format metafiles and the conversions
// An enhanced metafile from Windows-format metafile bytes (a placeable
// header in front is accepted). `picture` gives the mapping mode and, for
// the isotropic and anisotropic modes, the size in 0.01 mm.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC reference, const METAFILEPICT* picture);
// The Windows-format bytes of an enhanced metafile, in device units of the
// reference DC; the enhanced metafile travels along in comment records, so
// that SetWinMetaFileBits gives it back unchanged. Without a buffer: the
// size; with one too small: 0.
UINT GetWinMetaFileBits(HENHMETAFILE hemf, UINT size, BYTE* data, INT mapMode, HDC reference);
// Beyond the Windows interface: the same bytes handed to `write` in pieces
// as they are made, for callers that pass them on (a writer's output) and
// should not hold a large picture's bytes whole. Plays the metafile twice,
// since the header, which comes first, needs the size of the whole. The
// size written; 0 when the conversion fails, which is known before anything
// is written (or, should the second play differ, afterwards).
UINT WriteWinMetaFileBits(HENHMETAFILE hemf, INT mapMode, HDC reference,
                          const std::function<void(const BYTE* data, size_t n)>& write);

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
UINT GetMetaFileBitsEx(HMETAFILE hmf, UINT size, LPVOID data);
HMETAFILE GetMetaFileW(LPCWSTR fileName);
BOOL DeleteMetaFile(HMETAFILE hmf);
// Plays the records onto the DC with the DC's own mapping.
BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf);
