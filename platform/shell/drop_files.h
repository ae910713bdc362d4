#pragma once
// Files dropped on a window from another program: a window that accepts
// files (WS_EX_ACCEPTFILES) gets WM_DROPFILES with a drop handle, a global
// memory block holding a DROPFILES header and the paths, each ended by a
// zero and the list by a second zero. The reader checks every offset and
// length against the block, so that a malformed block yields no paths
// instead of reading past its end.

#include <string>
#include <vector>

#include "platform/types.h"

struct HDROP__;
using HDROP = HDROP__*;  // a global memory block (HGLOBAL)

struct DROPFILES {
    DWORD pFiles = 0;  // offset of the first path from the block's start
    POINT pt{};        // where the files were dropped, in the window's client coordinates
    BOOL fNC = FALSE;  // dropped on the non-client area
    BOOL fWide = FALSE;
};
static_assert(sizeof(DROPFILES) == 20);

// Sets or clears WS_EX_ACCEPTFILES.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of paths. buffer nullptr: the length of path
// `index` in characters without its zero. Otherwise copies at most size - 1
// characters and a zero, answering the characters copied; 0 for a bad
// index or handle.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size);
// The drop point; TRUE when the files were dropped on the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the drop handle.
void DragFinish(HDROP drop);

namespace vlx::platform {

// At most this many paths are taken from one drop or one clipboard file list.
inline constexpr size_t kMaxDroppedPaths = 16384;

// A new drop block of paths (nullptr when memory runs out); the caller owns it.
HGLOBAL MakeDropFiles(const std::vector<std::u16string>& paths, POINT point, bool nonClient);
// The paths of a drop block (wide or ANSI), checked against its size; at
// most kMaxDroppedPaths.
std::vector<std::u16string> PathsOfDropFiles(HGLOBAL drop);
// The path names a regular file (following links): no folder, device,
// pipe or socket.
bool IsRegularFile(const std::u16string& path);

}  // namespace vlx::platform
