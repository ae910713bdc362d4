#pragma once
// The input method manager's functions: the input context of a window and
// its composition and result strings. The desktop's input method feeds
// them (input.h); the window receives WM_IME_STARTCOMPOSITION,
// WM_IME_COMPOSITION and WM_IME_ENDCOMPOSITION and draws the composition
// itself.

#include "platform/user/user_defs.h"

struct HIMC__;
using HIMC = HIMC__*;

// ImmGetCompositionStringW items (also the lParam bits of WM_IME_COMPOSITION).
inline constexpr DWORD GCS_COMPSTR = 0x0008;
inline constexpr DWORD GCS_CURSORPOS = 0x0080;
inline constexpr DWORD GCS_RESULTSTR = 0x0800;
inline constexpr LONG IMM_ERROR_NODATA = -1;
inline constexpr LONG IMM_ERROR_GENERAL = -2;

// ImmNotifyIME.
inline constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
inline constexpr DWORD CPS_COMPLETE = 0x0001;
inline constexpr DWORD CPS_CANCEL = 0x0004;

// ImmSetCompositionWindow.
inline constexpr DWORD CFS_DEFAULT = 0x0000;
inline constexpr DWORD CFS_RECT = 0x0001;
inline constexpr DWORD CFS_POINT = 0x0002;
inline constexpr DWORD CFS_FORCE_POSITION = 0x0020;
struct COMPOSITIONFORM {
    DWORD dwStyle = CFS_DEFAULT;
    POINT ptCurrentPos{};  // client coordinates of the context's window
    RECT rcArea{};
};

// The input context of a window of the calling thread (one per thread);
// nullptr for other windows.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC context);
// NI_COMPOSITIONSTR with CPS_CANCEL ends the composition without a result,
// with CPS_COMPLETE makes the composition string the result.
BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);
// Bytes of the string (GCS_COMPSTR, GCS_RESULTSTR) copied into `buffer`,
// or needed when `bufferBytes` is 0; GCS_CURSORPOS answers the cursor's
// offset in the composition string.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bufferBytes);
BOOL ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form);
BOOL ImmGetCompositionWindow(HIMC context, COMPOSITIONFORM* form);
