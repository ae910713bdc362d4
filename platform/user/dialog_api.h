#pragma once
// Dialog boxes built from templates, driven from the keyboard by
// IsDialogMessageW: modal (DialogBox*) with their own message loop, or
// modeless (CreateDialog*), and child dialogs (DS_CONTROL).

#include "platform/user/dialog_defs.h"
#include "platform/user/user_api.h"

// A modeless dialog from a template in memory or a "DIALOG" resource;
// nullptr when the template is bad or a control cannot be made.
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param);
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
// A modal dialog: the owner is disabled while the dialog's loop runs; the
// answer is what EndDialog gave, or -1 when the dialog could not be made.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param);
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Handles the keyboard of the dialog (Tab, arrows, Enter, Esc, mnemonics)
// and dispatches every other message meant for it; FALSE when `msg` is not
// the dialog's.
BOOL IsDialogMessageW(HWND dialog, MSG* msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Dialog units to pixels by the dialog's font.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// The base units of the system font: average width low, height high.
LONG GetDialogBaseUnits();
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
