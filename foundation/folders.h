#pragma once
// Where the program keeps its data, how stored paths are shortened so that
// a moved home folder or a portable copy on another drive still finds its
// files, and operations on folder trees.
//
// On Linux the folders follow the XDG base folders: settings and the
// program data file under the config folder ($XDG_CONFIG_HOME/Vellumix),
// program data under the data folder ($XDG_DATA_HOME/Vellumix), the home
// folder (the user's own files of the program) in the documents folder
// (Documents/Vellumix). A portable copy keeps everything beside the program
// file. The path separator is '/'; the routines named after the backslash
// work with it. Folders are returned with a final '/'.

#include <cstdint>
#include <string>
#include <string_view>

namespace vlx {

class TStrings;

// Process-wide values of the running program, set at start-up.
extern std::u16string ProgramFile;    // the program file's full path
extern std::u16string ProgramFolder;  // its folder, with a final '/'
// The program's drive: the mount point of the file system that holds the
// program file ("/media/user/STICK"), without a final '/'.
extern std::u16string ProgramDrive;
extern bool OnRemovableDrive;  // the program runs from removable media
// Portable mode: the program runs from removable media, or it does not lie
// in a folder where the system installs programs and "Vellumix.ini" lies
// beside it.
extern bool Portable;
// The home folder recorded in the program data file.
extern std::u16string HomeFolderSetting;
// While false, AbbreviatePath does not write "%%" (settings written for an
// installed copy).
extern bool AllowDriveAbbreviation;

// Sets the values above from the program file (the running one when
// empty) and forgets the cached folders.
void InitProgramLocation(std::u16string_view programFile = {});
// Forgets the cached data folders and temporary folder, so that changed
// values above take effect.
void ResetDataFolders();

// Kinds of GetDataFolder.
inline constexpr int32_t kCommonDataFolder = 0;  // data folder + "Vellumix/"
inline constexpr int32_t kHiddenDataFolder = 1;  // kind 0 + "Hidden/"
inline constexpr int32_t kPublicDataFolder = 2;  // kind 0 + "Public/"
inline constexpr int32_t kUserDataFolder = 3;    // config folder + "Vellumix/"
inline constexpr int32_t kHomeFolder = 4;        // HomeFolderSetting, else Documents/Vellumix/
inline constexpr int32_t kSpellingFolder = 5;    // home folder + "Spellcheck/"

// A special folder of the shell (CSIDL_*), created when missing, without a
// final '/'; empty on failure.
std::u16string GetSpecialFolder(int32_t csidl);
// A folder of the program (kinds above; the program folder for all but 5 in
// portable mode), created when missing and cached; empty for another kind.
std::u16string GetDataFolder(int32_t kind);
// The home folder + name.
std::u16string SystemFolderFile(std::u16string_view name);
// The spelling dictionaries and hyphenation patterns that come with the
// program: the folder "Spellcheck/" beside the program file (as in a
// portable copy, whose spelling folder it is). A program of the build tree
// that lies one folder below the program's (the tests and tools) uses the
// one beside that folder. Empty when neither exists; never created.
std::u16string ProgramDictionaryFolder();

// "%" + the rest for a path in the home folder; "%%" + the path after the
// program's drive for a path on it while the program runs from removable
// media; else the path. Paths are compared exactly (POSIX paths are case
// sensitive).
std::u16string AbbreviatePath(std::u16string_view path);
// Reverses AbbreviatePath with the current home folder and program drive.
std::u16string ExpandPath(std::u16string_view stored);
// Portable mode: a missing path on another removable drive (mounted beside
// the program's drive, as a renamed or remounted stick is) becomes the same
// path on the program's drive when that file exists.
void PortableDriveFix(std::u16string& path);

bool EndsWithBackslash(std::u16string_view path);
std::u16string AddBackslash(std::u16string_view path);     // nothing for an empty path
std::u16string RemoveBackslash(std::u16string_view path);  // the root "/" stays
std::u16string MakeSearchMask(std::u16string_view folder, std::u16string_view extension);
// The names of the folders of a path, outermost first.
void SplitPath(std::u16string_view folder, TStrings& list);

// An absolute path of an existing folder.
bool FolderExists(std::u16string_view path);
// Creates the folder with its missing parents; true when it exists then.
bool CreateFolderPath(std::u16string_view path);
// No file or sub-folder (hidden entries, those whose names start with ".",
// are not counted).
bool IsFolderEmpty(std::u16string_view folder);
// The allocation unit of the folder's file system; 0 when unknown.
int32_t ClusterSize(std::u16string_view folder);
// The sizes of all files below the folder, each rounded up to whole
// clusters; hidden entries and symbolic links to folders are not counted.
int64_t FolderSize(std::u16string_view folder);

// Bits of ListFiles' flags.
inline constexpr int32_t kListEmptyFolders = 1;  // also folders without sub-folders and matches
inline constexpr int32_t kListHidden = 2;        // include hidden entries
// Adds the path of every file below folder whose extension is extension
// (ignoring ASCII case; ".*" any). Symbolic links to folders are not
// followed.
void ListFiles(std::u16string_view folder, std::u16string_view extension, TStrings& list, int32_t flags);
// Removes the empty direct sub-folders.
void RemoveEmptySubfolders(std::u16string_view folder);
// Deletes everything below the folder that is not hidden, then the folder
// (which stays when hidden entries remain). Symbolic links are removed,
// never followed. Failures are ignored.
void DeleteFolderTree(std::u16string_view folder, bool toRecycleBin);
// To the trash, or deleted in portable mode and while the user chose to
// delete without the trash; true when the file is gone.
bool DeleteToRecycleBin(std::u16string_view file);
// Overwrites the file with zero bytes and deletes it (a symbolic link is
// only removed, its target left alone).
bool WipeAndDeleteFile(std::u16string_view file);
// Copies (or moves) every entry below source that is not hidden into
// target: entries are listed first, so a target inside source is not
// copied into itself; an existing file is replaced only with overwrite. A
// move deletes only the files it copied. A failing copy asks to retry;
// false when the user cancelled.
bool CopyFolderTree(std::u16string_view source, std::u16string_view target, bool overwrite, bool move);

}  // namespace vlx
