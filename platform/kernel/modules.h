#pragma once
// Libraries loaded by name at run time. The program's optional system
// libraries are Windows libraries, which do not exist here: loading one
// fails with ERROR_MOD_NOT_FOUND, so callers take their path for a missing
// library.

#include "platform/types.h"

using FARPROC = void (*)();

// The library of that name; nullptr with ERROR_MOD_NOT_FOUND when there is
// none (every ".dll" library), ERROR_INVALID_PARAMETER for nullptr.
HMODULE LoadLibraryA(LPCSTR fileName);
// A function of a loaded library; nullptr with ERROR_INVALID_HANDLE for a
// library that is not loaded.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
