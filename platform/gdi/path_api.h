#pragma once
// Paths, under their Windows names. Between BeginPath and EndPath the lines,
// curves and shapes drawn on a DC become the figures of its path instead of
// pixels; the path is then stroked, filled or made the clip region, which
// uses it up.

#include "platform/gdi/gdi_defs.h"

BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL AbortPath(HDC hdc);
BOOL CloseFigure(HDC hdc);
BOOL StrokePath(HDC hdc);
BOOL FillPath(HDC hdc);
BOOL StrokeAndFillPath(HDC hdc);
// Combines the path's region (the DC's fill mode) with the clip region.
BOOL SelectClipPath(HDC hdc, int mode);
// Curves of a path are always flat already; TRUE when there is a path.
BOOL FlattenPath(HDC hdc);
// The path's region in device units.
HRGN PathToRegion(HDC hdc);
