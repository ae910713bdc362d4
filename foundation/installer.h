#pragma once
// Installation: the document file associations and the uninstaller.
//
// On Linux the associations are the user's own: a desktop entry
// ($XDG_DATA_HOME/applications/vellumix.desktop) that offers the program for
// the document types in "Open With" lists (it makes the program no default),
// and a shared-mime-info package ($XDG_DATA_HOME/mime/packages/vellumix.xml)
// that names the program's own types (.cod, .vdpr).

#include <cstdint>
#include <string_view>

namespace vlx {

class TStrings;

// Writes the associations, or removes them. True when the files were
// written (or are gone).
bool RegisterFileTypes(bool remove);

// The uninstaller: asks, then removes what "Install.log" in the program
// folder lists, the program data folder and the associations.
void Uninstall();

// Removes what an install log lists, from its last line to its first:
// "File Copy: <path>" deletes that file, "Made Dir: <path>" removes that
// folder when it is empty. Only absolute paths whose canonical place lies in
// programFolder are touched (a folder may be programFolder itself); paths
// outside it, escapes through ".." or symbolic links, and anything that is
// not a file (or not a folder) are refused. Returns the number of lines
// refused.
int32_t RemoveInstalledFiles(std::u16string_view programFolder, const TStrings& log);

}  // namespace vlx
