#pragma once
// The file commands that act on several documents at once: closing all or
// the selected documents, closing and deleting, saving all, zipping, the
// document-project commands and the document bar's selection commands
// (combine, word count, save as project, read-only).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

class TDoc;

// The documents selected in the document bar (the dispatcher's Selected).
std::vector<TDoc*>& SelectedDocuments();

// The project save dialog ("New project.vdpr" or the project's name is
// proposed; filter 2) and the project open dialog; false when cancelled.
// Not set: the commands say they are not available yet.
extern std::function<bool(std::u16string& fileName)> ChooseProjectSaveName;
extern std::function<bool(std::u16string& fileName)> ChooseProjectOpenName;
// The zip save dialog, the proposed name in; false when cancelled.
extern std::function<bool(std::u16string& fileName)> ChooseZipSaveName;

// Asks every document of the list (the last first) whether it may close,
// then closes them all; one refusal closes none (false). all: the list is
// every open document, and Ctrl held down while the command came from a
// menu keeps the target document.
bool CloseDocumentList(std::vector<TDoc*> docs, bool all);
// After closing: with a project open and no document left, asks whether
// to close the project.
void ApplyProjectRule();
// Asks, then closes the documents and moves their files to the trash;
// files that could not go to the trash are listed. Never deletes a file
// for good.
void CloseAndDeleteDocuments(const std::vector<TDoc*>& docs);
// Saves every document that needs it, stopping at the first that is not
// saved (false), then the open project.
bool SaveAllDocuments();

// One file per document for zipping or mailing: the document's own file
// when it is saved, unmodified and not a copy, else a copy of what it holds
// now written into the temporary folder (deleted with the list). False,
// after a message, when a copy cannot be written.
struct TPreparedFiles {
    std::vector<std::u16string> Files;
    std::vector<std::u16string> Temporary;
    TPreparedFiles() = default;
    TPreparedFiles(const TPreparedFiles&) = delete;
    TPreparedFiles& operator=(const TPreparedFiles&) = delete;
    ~TPreparedFiles();
};
bool PrepareDocumentFiles(const std::vector<TDoc*>& docs, TPreparedFiles& files);
// Copies the files into a new temporary folder under their names (a name
// used twice gets " (2)", " (3)" ... before its extension) and hands them to
// the desktop's mail program ("xdg-email", started without a shell) as
// attachments. The copies stay until the temporary files are cleaned up
// at the end of the run. False, after "Error launching mail client.", when
// a copy or the start failed.
bool SendFilesToMailRecipient(const std::vector<std::u16string>& files, const std::vector<std::u16string>& names);

// "a.zip" for one document, "%d_files.zip" for several.
std::u16string ProposedZipName(const std::vector<TDoc*>& docs);
// Writes the documents' files (PrepareDocumentFiles) into a new zip (entry
// names are the documents' file names, made unique); false when any failed
// (the zip is not left).
bool ZipDocuments(const std::vector<TDoc*>& docs, std::u16string_view zipFile);

// After several documents were combined into merged: a link from one of
// them to a bookmark of another (its address resolved against the first
// document's folder, never the process's current folder) becomes a link to
// the bookmark inside merged.
void RetargetMergedLinks(TDoc& merged, const std::vector<TDoc*>& sources);

// The close-project questions and actions (1315 closing the documents,
// 1316 leaving them open); false when cancelled.
bool CloseDocumentProject(bool closeDocuments);

// The statistics message of several documents ("Words: ..."), counted in
// 64 bits.
std::u16string SelectedDocumentsStatistics(const std::vector<TDoc*>& docs);
// Sums of several documents' statistics and the format text.
struct TDocumentsStatistics {
    int64_t Pages = 0, Words = 0, Sentences = 0, CharsWithoutSpaces = 0, CharsWithSpaces = 0, Paragraphs = 0, Lines = 0,
            Footnotes = 0, Endnotes = 0, Tables = 0, Pictures = 0, FileSize = 0;
    int32_t PerFormat[7] = {};
};
std::u16string FormatStatisticsMessage(const TDocumentsStatistics& stats);

// Runs one of these commands; false for other ids.
bool ExecuteProjectCommand(int32_t id);

}  // namespace vlx
