#pragma once
// The drawing layer: device contexts, pens, brushes, bitmaps and DIB
// sections, palettes, regions, drawing and raster operations, fonts and
// text, under the names of the Windows interface, drawing into DIB memory.

#include <string>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_defs.h"
#include "platform/gdi/text_api.h"
#include "platform/gdi/text_defs.h"

namespace vlx::platform {

// Writes a bitmap of any depth as a PNG file (UTF-8 path); for tests and
// tools. False when the bitmap is unknown or the file cannot be written.
bool SaveBitmapAsPng(HBITMAP bitmap, const std::string& path);
// The same for the image a DC draws on.
bool SaveDCAsPng(HDC hdc, const std::string& path);

}  // namespace vlx::platform

// Paths and metafiles.
#include "platform/gdi/metafile_api.h"
#include "platform/gdi/path_api.h"
