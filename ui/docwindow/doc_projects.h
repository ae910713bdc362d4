#pragma once
// Document projects: a ".vdpr" text file listing a set of documents, one
// path per line. Opening one closes the open documents and opens the listed
// ones, the one marked active last in front; the program writes it again
// whenever the set is saved or closed.
//
// The file: UTF-8, with the byte-order mark only when a path is not ASCII;
// lines end in CR LF; "*" in front marks the active document, "!r" at the
// end one opened read-only on request; paths are in the short form of
// AbbreviatePath ("%" the home folder, "%%" the program's drive). A file
// with a byte below 32 other than CR and LF is not a project. Only the
// first 100 lines count.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

class TDoc;

// Larger files are not projects: 100 lines of the longest paths fit many
// times over.
inline constexpr size_t kMaxProjectFileSize = 1 << 20;
inline constexpr size_t kMaxProjectLines = 100;

// One listed document.
struct TProjectEntry {
    std::u16string Path;  // absolute
    bool Active = false;
    bool ReadOnly = false;
};

class TDocProject {
public:
    // The project's file.
    std::u16string FileName;
    // Reads the whole file into bytes; on success the project takes the
    // name. A failure is shown ("Cannot open file "%s"." or "Error reading
    // file "%s".").
    bool Read(std::u16string_view fileName, std::string& bytes);
    // Writes the open documents to the file (an unchanged file is not
    // touched); a failure offers Retry and Cancel, Cancel gives false.
    bool Save(std::u16string_view fileName);
};

// The open project, or none.
TDocProject* CurrentProject();
// Replaces the open project (none: no project is open); the main window's
// caption and the commands follow.
void SetCurrentProject(std::unique_ptr<TDocProject> project);
// The project's name without folder and extension.
std::u16string ProjectDisplayName(const TDocProject& project);

// ---- the text form ----

// No byte below 32 other than CR and LF.
bool IsProjectText(std::string_view bytes);
// The lines of the text (a byte-order mark dropped; text that is not UTF-8
// read in the 8-bit code page), at most the first kMaxProjectLines, each
// entry's path expanded and made absolute against the project's folder.
// Empty lines give no entry.
std::vector<TProjectEntry> ParseProjectText(std::string_view bytes, std::u16string_view projectFile);
// The entries as the file holds them.
std::string FormatProjectText(const std::vector<TProjectEntry>& entries);
// The entries for the open documents (untitled ones and those whose file
// is gone are left out).
std::vector<TProjectEntry> OpenDocumentEntries(const std::vector<TDoc*>& docs, const TDoc* active);
// Writes the bytes to the file through a temporary file beside it, unless
// the file holds them already; Retry and Cancel on failure.
bool WriteProjectFile(std::u16string_view fileName, std::string_view bytes);

// ---- carried to another drive ----

// The mount point of the file system that holds the existing part of the
// path ("/" when it is the root's).
std::u16string MountPointOf(std::u16string_view path);
// The path with its first as many folders as the mount point has replaced
// by the mount point; unchanged for the root's mount point or a path that
// is not deeper.
std::u16string RelocateToMountPoint(std::u16string_view path, std::u16string_view mountPoint);
// The mount point a project's documents are relocated to (MountPointOf the
// project file by default; tests set their own).
extern std::function<std::u16string(std::u16string_view projectFile)> ProjectMountPoint;

// Opens a project file for the dispatcher: the open documents close (each
// may refuse), the listed ones open; false when nothing changed.
bool LoadDocProject(std::u16string_view fileName);

}  // namespace vlx
