#pragma once
// File mappings: a file (or anonymous memory) mapped into the address space.
// The mapping keeps its file open, and views keep their mapping, so handles
// may be closed in any order. A file with a mapped view cannot be cut below
// it (ERROR_USER_MAPPED_FILE), so touching a view never faults because the
// file shrank under this process.

#include "platform/kernel/errors.h"
#include "platform/types.h"

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD PAGE_WRITECOPY = 0x08;
inline constexpr DWORD SEC_COMMIT = 0x08000000;

inline constexpr DWORD FILE_MAP_COPY = 0x0001;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// Views start at multiples of this.
inline constexpr DWORD kAllocationGranularity = 65536;

// A mapping of the file (INVALID_HANDLE_VALUE: of anonymous memory of the
// given size). Size 0 maps the whole file; a larger size grows a file mapped
// PAGE_READWRITE. Returns nullptr on failure: ERROR_FILE_INVALID for an empty
// file mapped with size 0, ERROR_ACCESS_DENIED when the file handle lacks the
// access the protection needs, ERROR_INVALID_PARAMETER for a bad protection,
// a name (named mappings are not supported) or anonymous memory of size 0.
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name);

// Maps bytes of the mapping from an offset (a multiple of
// kAllocationGranularity, else ERROR_MAPPED_ALIGNMENT); 0 bytes maps to the
// end. A view beyond the mapping gives ERROR_ACCESS_DENIED, as does write
// access to a read-only mapping. nullptr on failure.
LPVOID MapViewOfFile(HANDLE fileMappingObject, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     size_t numberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID baseAddress);
// Writes a view's changed pages to the file.
BOOL FlushViewOfFile(LPCVOID baseAddress, size_t numberOfBytesToFlush);
