#pragma once
// The program's dealings with the desktop: opening files and addresses,
// showing a file in its folder, shortcuts, the folder picker, internet and
// e-mail addresses and their parts, system sounds, global memory for the
// clipboard and the taskbar's place.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace vlx {

// Shell and system.

// Opens a file, folder or address with the desktop's handler; a result of
// 32 or less is a failure (2: the file does not exist).
intptr_t ShellOpen(std::u16string_view target);
// Shows the file selected in the file manager; a missing file opens its
// folder.
void ShowInFolder(std::u16string_view file);
// The folder picker, starting at folder; true with the chosen folder on OK.
bool BrowseForFolder(std::u16string_view title, std::u16string& folder);

// Shortcuts are desktop entry files (".desktop") on Linux.
bool IsShortcutFile(std::u16string_view path);
// The target of a shortcut; the expanded arguments when they start with
// "%" (a path abbreviated by AbbreviatePath); the path unchanged when the
// shortcut cannot be read.
std::u16string ResolveShortcut(std::u16string_view path);
// Writes a shortcut; arguments and description only when given.
bool CreateShortcut(std::u16string_view linkFile, std::u16string_view target, std::u16string_view arguments,
                    std::u16string_view workingFolder, std::u16string_view description);
// The text after "URL=" on the first line that starts with "URL=" and is
// longer than 4 characters, from text when given, else from the file
// (at most its first 64 KiB); false when there is none.
bool ReadInternetShortcut(std::u16string_view file, std::string_view text, std::u16string& url);

// A new movable global memory block holding the bytes; nullptr on failure.
HGLOBAL CopyToGlobalMemory(const void* data, size_t size);
// A copy of a block; nullptr for nullptr.
HGLOBAL DuplicateGlobalMemory(HGLOBAL block);
// Fills count values with 0x80000000.
void FillUndefined(int32_t* values, int32_t count);

// Leaves one pixel free on the edge of a taskbar that hides itself, so that
// it can still appear over a maximised window (edge: 0 left, 1 top, 2 right,
// 3 bottom, -1 none).
void AdjustForTaskbarEdge(int32_t edge, int32_t& x, int32_t& y, int32_t& width, int32_t& height);
void AdjustForAutoHideTaskbar(int32_t& x, int32_t& y, int32_t& width, int32_t& height);
// The padded border of themed windows; 0, as windows are drawn without
// visual styles.
int32_t ThemedPaddedBorder();

// The sound for a message-box kind (0x10 error, 0x20 question, 0x30
// warning, 0x40 information; any other kind plays at once).
void PlaySystemSound(uint32_t kind);
// The kind whose sound is to be played, or none: hasSound tells whether the
// system has a sound of that name ("Question", "Asterisk", "Hand",
// "Exclamation"). A question without a sound of its own takes the warning's.
std::optional<uint32_t> SystemSoundFor(uint32_t kind, const std::function<bool(const char* name)>& hasSound);

// Internet addresses.

// One of the schemes ftp, http, https, mailto and file with ":", or "www",
// at the start (ignoring case).
bool HasURLScheme(std::u16string_view text);
// A "." that is not the last character, followed by a digit or two letters.
bool HasDomainPart(std::u16string_view text);
// The text ends in a known top-level domain written as one ("com", "COM";
// not "Com" or "14").
bool HasKnownTopLevelDomain(std::u16string_view text);
bool IsInternetAddress(std::u16string_view text);
// "http://" in front unless the text starts with one of the schemes.
std::u16string AddDefaultScheme(std::u16string_view text);
// Removes a leading "file://" (ignoring case).
void StripFileScheme(std::u16string& text);
// UTF-8 with every space and every byte of 0x80 or more as "%XX".
std::string PercentEncodeForFile(std::u16string_view text);

struct TURLComponents {
    std::string Scheme;  // "ftp", "http", "https", "mailto", "file", a drive letter, or empty
    std::u16string Host;
    std::u16string Path;
    std::u16string Params;
    std::u16string Query;
    std::u16string Fragment;
    uint8_t AbsolutePath = 0;
    uint8_t IsFile = 0;
};

void ParseURL(std::u16string_view text, TURLComponents& components);
void ResolveURL(std::u16string_view base, std::u16string_view relative, TURLComponents& components,
                std::u16string& result);

// Opens a link target: an internet or e-mail address with the desktop's
// handler, a file in the program or with the desktop's handler (asking
// first for files that could do harm). A "file:" address is a file. Shows
// its own messages; true when something was opened or activated.
bool OpenHyperlink(std::u16string_view text);

// What opening a link asks of the layers above: the document dispatcher sets
// ActivateOpenDocument and OpenInProgram at start-up, the clipboard manager
// CopyText. While one is not set it does nothing: no document is open,
// nothing opens in the program, the clipboard stays as it is.
struct TLinkServices {
    // Brings the open document of that file (the name made absolute and
    // compared without case) to the front; false when none has it.
    std::function<bool(std::u16string_view fileName)> ActivateOpenDocument;
    // Opens a document or picture file in the program.
    std::function<void(std::u16string_view fileName)> OpenInProgram;
    // Puts the text on the clipboard as Unicode text.
    std::function<void(std::u16string_view text)> CopyText;
};
TLinkServices& LinkServices();

// Kinds of files a link may name, by extension (ignoring case).
// .rtf, .doc, .docx, .odt, .cod, .wri or .txt.
bool IsDocumentFile(std::u16string_view name);
// A picture extension the program reads.
bool IsPictureFile(std::u16string_view name);
// .htm, .html, .xml, .php, .wav, .wmv, .avi, .mp3, .mpg or .mpeg.
bool IsSafeToOpenFile(std::u16string_view name);

}  // namespace vlx
