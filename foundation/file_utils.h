#pragma once
// Small routines on files that many parts of the program share: a stack of
// current directories, file sizes and times and their display, content
// comparison, path shortening for menus, the program's temporary folder
// with unique names in it and its clean-up at start, and drive queries.
//
// Paths are POSIX paths in UTF-16; folders are returned with a final '/'.
// The routines report failure by their result (0, false, empty text, the
// unchanged input) and never raise. A path too long for the system gives
// that result too, with ERROR_FILENAME_EXCED_RANGE as the last error.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "platform/types.h"

namespace vlx {

// Current directory.
std::u16string CurrentDir();  // with a final '/'; empty when unknown
void PushCurrentDir();
void PopCurrentDir();  // nothing when the stack is empty

// The size of a file in bytes (the full 64 bits); 0 when it cannot be opened.
int64_t GetFileSizeByName(std::u16string_view fileName);
// Both files can be read, have the same size and the same bytes.
bool FilesHaveSameContent(std::u16string_view fileName1, std::u16string_view fileName2);

// "65 534 bytes", "98 KB", "2 MB", "19.07 MB": below 65 535 bytes in bytes;
// below 16 777 215 in whole mebibytes when the size is one, else in KiB;
// above in MiB with two decimals. Thousands are grouped with spaces; the
// decimal separator is the user's.
std::u16string FormatFileSize(int64_t size);
std::u16string FileSizeText(std::u16string_view fileName);
std::u16string FolderSizeText(std::u16string_view folder);

// Creation and last-write time as local date-times at the 2-second
// resolution of DOS times (exact outside the DOS range of 1980 to 2107);
// the current time when the file is not found.
TDateTime FileCreatedTime(std::u16string_view fileName);
TDateTime FileModifiedTime(std::u16string_view fileName);
// Whole seconds, counting 1 January of year 1 as day 1.
int64_t DateTimeToSeconds(TDateTime dateTime);

// Creates or truncates the file and writes the bytes; false when it cannot
// be created or written.
bool WriteTextFile(std::u16string_view fileName, std::string_view text);
// Moves the file pointer to 0.
bool RewindFile(HANDLE file);

// The canonical form of an existing path (links and "." and ".." resolved,
// a final '/' kept); the path unchanged when it cannot be resolved.
std::u16string ResolveShellPath(std::u16string_view path);
// Without the characters " * / : < > ? \ and |.
std::u16string StripInvalidFileNameChars(std::u16string_view text);
// Every "&" doubled; "-" alone becomes "- ", so that a menu shows it.
std::u16string EscapeCaption(std::u16string_view text);

// Shortens a path to fit maxWidth for a menu: the file name alone unless
// keepPath is set, the interface option shows full paths, or the path
// names a folder; a path that does not fit loses folders from the second
// one on (shown as ".../") and then characters from the middle of its last
// part. textWidth measures a text in the menu's font.
using TTextWidthFunc = std::function<int32_t(std::u16string_view)>;
void AbbreviatePath(std::u16string_view path, const TTextWidthFunc& textWidth, int32_t maxWidth, std::u16string& text,
                    bool keepPath);

// Temporary files. The temporary folder is the private per-user folder of
// the platform (mode 0700, owned by the user), or "Temp" in the user data
// folder of a portable copy. Names come from a process-wide counter that
// starts at a random value (so that instances of the program do not take
// the same names) and rises with every try.
std::u16string GetTempFolder();
// Forgets the cached temporary folder (when the portable mode was decided).
void ForgetTempFolder();
// A file of that name exists in the temporary folder or can be created
// there (a test file is created exclusively and deleted again). A name
// with a '/' or one of "." and ".." is refused.
bool IsUsableTempName(std::u16string_view name);
// The first path in the temporary folder, format applied to the counter and
// the extension, that names no existing file; no file is made. Empty when
// none is found.
std::u16string UniqueTempName(std::u16string_view format, std::u16string_view extension);
std::u16string TempFileName(std::u16string_view extension);       // "~Vlm%d%s"
std::u16string PlainTempFileName(std::u16string_view extension);  // "Vlm%d%s"
// Kinds: 0 ".tmp", 1 ".vsc" (the Safe Copy of a document), 2 ".rtf", 3 ".bmp".
std::u16string TempFileNameOfKind(int32_t kind);
// Like TempFileNameOfKind, but also creates the file, exclusively and
// readable by the user only (mode 0600); empty on failure.
std::u16string CreateTempFileOfKind(int32_t kind);
// Creates "~Vlm%d" (mode 0700) with the first free number from 0; returns
// it with a final '/', empty on failure.
std::u16string CreateTempFolder();
// At start, unless another instance runs: deletes every "~Vlm..." file and
// folder (whole trees, not to the trash) and "Vellumix Setup.exe" in the
// temporary folder.
void CleanTempFolder();
// The clean-up itself, on a given folder.
void RemoveTempLeftovers(std::u16string_view folder);

// The drive type of the file system that holds the path.
UINT DriveTypeOf(std::u16string_view path);
// The path lies on removable media or on a USB or IEEE 1394 disk; the answer
// is kept for the run, per drive (mount point).
bool IsRemovableDrive(std::u16string_view path);

}  // namespace vlx
