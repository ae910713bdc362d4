#pragma once
// Templates of new documents and the small helpers that map file names and
// format codes to each other.
//
// New documents are made from template documents in the "Templates/"
// folder of the home folder. Two templates are built in, "Normal.rtf"
// (formatted documents) and "Plain.rtf" (plain text): their RTF text is
// among the program's resources (type DOCTEMPLATE, names NORMAL and PLAIN)
// and is written into the folder when the files are missing, so that a
// missing or unreadable template file never stops a new document.
//
// File names are compared as canonical paths, exactly: on this system two
// names that differ in case name two files.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

class TDoc;

// ---- file names ----

// The name made absolute and normalised, every symbolic link of the part
// that exists resolved: two names of one file give the same text.
std::u16string CanonicalFileName(std::u16string_view name);
// Whether two names name the same file (CanonicalFileName, compared
// exactly).
bool SameFileName(std::u16string_view a, std::u16string_view b);

// ---- the built-in templates ----

inline constexpr int32_t kTemplateNormal = 0;
inline constexpr int32_t kTemplatePlain = 1;
// "Normal.rtf", "Plain.rtf" (the names of the files in the Templates
// folder) and the file of the Rodovi Doze, written from NORMAL.
inline constexpr std::u16string_view kNormalTemplateName = u"Normal.rtf";
inline constexpr std::u16string_view kPlainTemplateName = u"Plain.rtf";
inline constexpr std::u16string_view kVezareBankFileName = u"Rodovi Doze.rtf";
// The RTF text of a built-in template (index kTemplateNormal or
// kTemplatePlain); empty for another index.
std::span<const uint8_t> BuiltInTemplateText(int32_t index);

// The Templates folder, with a final '/'.
std::u16string GetTemplatesFolder();
// Creates the Templates folder when missing; true when it exists then.
bool EnsureTemplatesFolder();
// Writes a built-in template's text unchanged as the file of that name in
// the Templates folder, when no such file exists. The text goes through a
// temporary file beside it, so no half-written template is ever left and an
// existing file (or one made meanwhile) is never replaced. True when the
// file exists afterwards.
bool WriteBuiltInTemplateFile(int32_t index, std::u16string_view fileName);
// At start-up, unless the settings are not to be written (switch "dss"):
// "Normal.rtf", "Plain.rtf" and "Rodovi Doze.rtf" are written where missing.
void EnsureBuiltInTemplateFiles();

// The template name for new documents of a format: the one set for DOC,
// DOCX, enciphered and plain text, else the general default.
std::u16string GetDefaultTemplateName(int32_t format);
// The path is the Templates folder's "Normal.rtf" or "Plain.rtf".
bool IsBuiltInTemplateName(std::u16string_view path);
// The path lies inside the Templates folder (any depth).
bool IsInTemplatesFolder(std::u16string_view path);
// The path relative to the Templates folder; the path itself when it lies
// outside.
std::u16string TemplateRelativeName(std::u16string_view path);
// A template name as a path: a name without a folder lies in the Templates
// folder; an empty name is "Normal.rtf".
std::u16string TemplatePath(std::u16string_view name);

// When the path's file name is "Normal.rtf" or "Plain.rtf", the document is
// read from that template's resource and takes the path as its name; false
// when it names neither or the text did not read.
bool LoadBuiltInTemplate(std::u16string_view path, TDoc& doc);

// A template document: an open document of that file (Doc set, Owned
// empty: the caller must not free it), or one read for the caller.
struct TTemplateDoc {
    TDoc* Doc = nullptr;
    std::unique_ptr<TDoc> Owned;
};
// Loads the template of that name (empty: "Normal.rtf"). A missing or
// unreadable custom template is reported ("Cannot open file "%s".") and the
// built-in Normal template is used; a missing built-in template file reads
// from its resource without a message. Never returns without a document.
TTemplateDoc LoadTemplateDocument(std::u16string_view name);

// The main window's open-document dialog under the title "Choose Document
// Template": fileName in is the file to preselect (empty: none, the dialog
// starts in folder), out the chosen file; false when cancelled. Not set:
// every choice is cancelled.
extern std::function<bool(std::u16string& fileName, std::u16string_view folder)> AskTemplateFileName;
// Lets the user choose a template file inside the Templates folder (made
// when missing): name in is the current template (preselected when its
// file exists), out the chosen file relative to the folder. A file outside
// the folder is refused with a message naming the folder, and the dialog
// opens again. False when cancelled or when the folder cannot be made.
bool ChooseTemplateFile(std::u16string& name);
// Asks question, followed by the line that names the default template of
// the default document format; on Yes the template document is loaded, the
// change applied to it, and, unless it is an open document (which then
// shows the change, unsaved), it is saved in place and freed. True when the
// change was applied.
bool ApplyToDefaultTemplate(std::u16string_view question, const std::function<void(TDoc& templateDoc)>& change);

// The files of the Templates folder with a template extension (not below
// it), and the two built-in templates when not among them, sorted.
std::vector<std::u16string> ListTemplateFiles();

// ---- formats ----

// 1 + the number of savable formats below the format; the inverse counts
// savable formats only (ODT and WRI are not savable), 0x80000000 past them.
int32_t SaveFilterIndexOfFormat(int32_t format);
int32_t FormatFromSaveFilterIndex(int32_t index);
// The picture dialogs' filter: an entry per picture type in type order (SVG
// only when asked), then with allPictures "All Picture Types" and "All
// Files", else without the last "|".
std::string BuildPictureFilter(bool withSvg, bool allPictures);
// "RTF" 0 ... "TXT" 6, exactly; 0x80000000 for any other name.
int32_t FormatFromName(std::string_view name);
// The extension of a format code (".rtf" ... ".txt"); ".rtf" for others.
std::u16string_view FormatExtension(int32_t format);
bool IsProjectFileName(std::u16string_view name);

}  // namespace vlx
