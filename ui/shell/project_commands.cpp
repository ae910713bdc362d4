/*
 * Carries out the commands that act on groups of documents and on the current document project:
 * closing, deleting, zipping, mailing, merging, statistics and the read-only state.
 * ExecuteProjectCommand picks the documents by id, either the command's target, the open ones or
 * the selected ones, and hands them to a helper. Zipping and mailing share PrepareDocumentFiles,
 * which yields one file on disk per document, in the same order. The selection is the dispatcher's
 * own list of plain pointers, so ForgetClosed has to run after documents close, and loops that
 * save or close test IsOpen before they use a pointer.
 */
#include "ui/shell/project_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/state_flags.h"
#include "document/statistics.h"
#include "editing/paste.h"
#include "formats/office/zip/zip.h"
#include "formats/save.h"
#include "formats/writer_output.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/number_format.h"
#include "foundation/settings.h"
#include "foundation/settings_storage.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/trash.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_projects.h"
#include "ui/docwindow/templates.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/edit_commands.h"
#include "ui/shell/hot_key_manager.h"
#include "ui/shell/main_window.h"
#include "ui/shell/save_commands.h"

namespace vlx {

// These three hooks are empty until something assigns them, and calling an empty std::function
// throws, so the users here test them first. The name goes in as the proposal and comes back as
// the choice; a false result means that nothing was chosen.
std::function<bool(std::u16string& fileName)> ChooseProjectSaveName;
std::function<bool(std::u16string& fileName)> ChooseProjectOpenName;
std::function<bool(std::u16string& fileName)> ChooseZipSaveName;

namespace {

constexpr int32_t kSoundCloseDocument = 2040;
constexpr int32_t kSoundSaveDocument = 2060;
constexpr int32_t kSoundSendDocument = 2120;
constexpr int32_t kSoundStatistics = 2160;

// The format classes of the statistics, in format order.
constexpr const char16_t* kFormatNames[7] = {u"Rich Text Format",  u"Word 97-2003 document", u"DOCX document",
                                             u"OpenDocument text", u"Encrypted document",    u"Write document",
                                             u"Plain text"};

// The part after the last slash: "/docs/a.rtf" gives "a.rtf", a path without a slash comes back
// whole, and one that ends in a slash gives an empty name.
std::u16string NameOf(std::u16string_view path) {
    const size_t slash = path.find_last_of(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Keeps the trailing slash, so that a file name can be appended directly: "/docs/a.rtf" gives
// "/docs/". A path without a slash gives an empty string, and appending to that leaves the bare
// name.
std::u16string FolderOf(std::u16string_view path) {
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
}

// Compares addresses and does not look into the document, so it may be asked about a pointer whose
// document has already been closed.
bool IsOpen(const TDoc* doc) {
    const std::vector<TDoc*>& docs = DocDispatcher()->Documents();
    return std::find(docs.begin(), docs.end(), doc) != docs.end();
}

// True only for a named document that is not marked as new and whose path leads to a regular file
// at this moment; a folder or a file that has since been removed gives false.
bool FileOnDisk(const TDoc& doc) {
    struct stat st {};
    return !doc.FileName.empty() && !doc.State(kStateNewWithoutFile) &&
           ::stat(Utf16ToUtf8(doc.FileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Drops the closed documents from the shared selection and brings the command environment's count
// in line with it. It also serves after a plain change of the selection, where only the count
// needs updating.
void ForgetClosed() {
    std::erase_if(SelectedDocuments(), [](TDoc* doc) { return !IsOpen(doc); });
    CommandManager().Environment.SelectedDocsInBar = int32_t(SelectedDocuments().size());
}

// Runs from the end because a deletion moves the later entries down; going forward would skip the
// entry after a deleted one. Repeated entries of the name all go.
void RemoveFromRecent(TFileList& list, std::u16string_view name) {
    for (int32_t i = list.Count - 1; i >= 0; --i)
        if (list.StringsW && list.StringsW[i] == name) list.Delete(i);
}

std::u16string JoinLines(const std::vector<std::u16string>& names) {
    std::u16string text;
    for (const std::u16string& name : names) text += (text.empty() ? u"" : u"\r") + name;
    return text;
}

// An empty result stands for both a missing chooser and a cancelled one. A caller that wants to
// report the missing chooser has to test the hook itself first, as NewProject does.
std::u16string ChooseNewProjectName() {
    if (!ChooseProjectSaveName) return {};
    std::u16string name = GetDataFolder(kHomeFolder) + u"New project.vdpr";
    if (!ChooseProjectSaveName(name)) return {};
    return name;
}

void SaveDocumentsAsZip(const std::vector<TDoc*>& docs) {
    if (docs.empty()) return;
    if (!ChooseZipSaveName) {
        ShowMsg("\"Save As Zip\" is not available yet.", kMsgInformation, kButtonsOK);
        return;
    }
    std::u16string name = ProposedZipName(docs);
    // The proposal lies beside the first document when that has a file: "/docs/a.rtf" alone
    // proposes "/docs/a.zip". Otherwise the bare name is proposed.
    if (FileOnDisk(*docs.front())) name = FolderOf(docs.front()->FileName) + name;
    if (!ChooseZipSaveName(name) || name.empty()) return;
    if (!ZipDocuments(docs, name))
        ShowMsg(Utf16ToUtf8(FormatW(u"Cannot create file \"%s\".", {name})), kMsgError, kButtonsOK);
}

// Mail: the documents' files, each under its document's name, or one zip
// of them, go to the desktop's mail program as attachments.
void SendDocuments(const std::vector<TDoc*>& docs) {
    if (docs.empty()) return;
    PlayEventSound(kSoundSendDocument);
    // The temporary copies are deleted when this object goes out of scope at the end of the
    // function. That is early enough to hurt a mail program still reading them, which is why
    // SendFilesToMailRecipient attaches copies of its own.
    TPreparedFiles files;
    if (!PrepareDocumentFiles(docs, files)) return;
    std::vector<std::u16string> names;
    // The names run parallel to files.Files, so a document written to a temporary file with a
    // made-up name is still attached under its own.
    for (TDoc* doc : docs) names.push_back(NameOf(doc->FileName));
    SendFilesToMailRecipient(files.Files, names);
}

void SendDocumentsZipped(const std::vector<TDoc*>& docs) {
    if (docs.empty()) return;
    PlayEventSound(kSoundSendDocument);
    // A folder of its own keeps the zip's name free; it goes with the
    // temporary files when the program ends, long after the mail program
    // has read it.
    const std::u16string folder = CreateTempFolder();
    const std::u16string name = ProposedZipName(docs);
    if (folder.empty() || !ZipDocuments(docs, folder + name)) {
        ShowMsg(Utf16ToUtf8(FormatW(u"Cannot create file \"%s\".", {name})), kMsgError, kButtonsOK);
        return;
    }
    SendFilesToMailRecipient({folder + name}, {name});
}

void ShowSelectedStatistics() {
    const std::u16string text = SelectedDocumentsStatistics(SelectedDocuments());
    PlayEventSound(kSoundStatistics);
    ShowMsg(Utf16ToUtf8(text), kMsgInformation, kButtonsOK);
}

void SaveSelectedAsProject() {
    const std::u16string name = ChooseNewProjectName();
    if (name.empty()) return;
    // Works on a copy of the selection, since the list behind SelectedDocuments is shared and
    // saving runs code that may change it. A document without a file is saved first, and if one of
    // these saves is not completed no project file is written.
    const std::vector<TDoc*> docs = SelectedDocuments();
    for (TDoc* doc : docs)
        if (doc->State(kStateNewWithoutFile) && SaveCommand(*doc) != kSaveCommandDone) return;
    std::vector<TProjectEntry> entries = OpenDocumentEntries(docs, ActiveDocument());
    for (TProjectEntry& entry : entries) entry.ReadOnly = false;
    WriteProjectFile(name, FormatProjectText(entries));
}

void SetSelectedReadOnly() {
    // Checked while every selected document is read-only: then all become
    // writable, else all read-only.
    const std::vector<TDoc*>& selected = SelectedDocuments();
    // With two read-only documents and one writable one this is false, and the loop toggles just
    // the writable one. With all three read-only it is true, and all three are toggled. An empty
    // selection gives false and the loop does nothing.
    const bool writable = !selected.empty() && std::all_of(selected.begin(), selected.end(),
                                                           [](TDoc* doc) { return doc->State(kStateReadOnly) != 0; });
    for (TDoc* doc : SelectedDocuments())
        if (bool(doc->State(kStateReadOnly)) == writable) ToggleReadOnlyDocument(*doc);
    RequestUiRefresh();
}

void NewProject() {
    if (!ChooseProjectSaveName) {
        ShowCommandNotAvailable(1311);
        return;
    }
    // The name is chosen before the current project is closed, so cancelling the chooser leaves
    // that project as it was. Closing can be refused too, and then no new project is made.
    const std::u16string name = ChooseNewProjectName();
    if (name.empty()) return;
    if (CurrentProject() && !CloseDocumentProject(true)) return;
    if (CurrentProject()) return;
    auto project = std::make_unique<TDocProject>();
    project->FileName = name;
    SetCurrentProject(std::move(project));
}

void OpenProject() {
    if (!ChooseProjectOpenName) {
        ShowCommandNotAvailable(1312);
        return;
    }
    std::u16string name;
    if (ChooseProjectOpenName(name) && !name.empty()) DocDispatcher()->OpenFile(name);
}

bool SaveProject() {
    TDocProject* project = CurrentProject();
    if (!project) return false;
    // Goes through a copy of the list, with IsOpen tested at each step, because saving may change
    // the open documents. The first save that is not completed ends the command before the project
    // file is written.
    for (TDoc* doc : std::vector<TDoc*>(DocDispatcher()->Documents()))
        if (IsOpen(doc) && doc->IsModifiedOrFlagged() && SaveCommand(*doc) != kSaveCommandDone) return false;
    return project->Save(project->FileName);
}

void SaveProjectAs() {
    TDocProject* project = CurrentProject();
    if (!project) return;
    if (!ChooseProjectSaveName) {
        ShowCommandNotAvailable(1314);
        return;
    }
    std::u16string name = project->FileName;
    if (!ChooseProjectSaveName(name) || name.empty()) return;
    // The same file under any spelling is the same project.
    if (CanonicalFileName(name) == CanonicalFileName(project->FileName)) return;
    project->FileName = name;
    SaveProject();
    if (TMainForm2* form = MainForm()) form->UpdateCaption();
}

// Combines the selected documents, in selection order, into a new untitled
// document: each one's main text goes over as RTF (its notes travel with
// their marks), then the links between them are pointed inside the result.
void MergeSelectedDocuments() {
    // A copy, because the selection is shared state and creating the new document below may alter
    // it, while the sources must stay the same through the merge and the link step.
    const std::vector<TDoc*> sources = SelectedDocuments();
    if (sources.empty()) return;
    if (!DocDispatcher()->NewDocument(u"", GlobalDynamicOptions.DefDocTemplates.DefDocFmt, false)) return;
    TDoc* merged = ActiveDocument();
    // The active document is taken to be the new one. If it is one of the sources, the command
    // stops, as the paste would otherwise go into a document that is being merged.
    if (!merged || std::find(sources.begin(), sources.end(), merged) != sources.end()) return;
    for (TDoc* source : sources) {
        // A failed save ends the loop but not the command: what has been pasted so far stays, its
        // links are still retargeted and its undo steps are dropped.
        if (!IsOpen(source)) continue;
        TMemory block;
        TDocSavingOptions options;
        options.ToMemory = 1;
        options.Flags = soCopy;
        options.Format = kFormatRtf;
        options.Range = MainTextRange(*source);
        options.Dest = &block;
        if (Save(*source, options) != kSaveDone) {
            ShowMsg(Utf16ToUtf8(FormatW(u"Cannot combine \"%s\".", {NameOf(source->FileName)})), kMsgError, kButtonsOK);
            break;
        }
        TPasteData paste;
        paste.Source = kPasteRtfBlock;
        paste.Command = kPastePlain;
        paste.Data = &block;
        // The paste data points to the local memory block, so the paste has to be finished with it
        // when this call returns; the block is gone at the end of the loop step.
        merged->PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&paste));
    }
    // Runs while the sources are still open, because link targets are looked up among the open
    // documents.
    RetargetMergedLinks(*merged, sources);
    merged->DiscardUndo();
}

}  // namespace

// Returns the dispatcher's list itself, not a copy. Code that closes documents while going through
// it should take a copy first.
std::vector<TDoc*>& SelectedDocuments() { return DocDispatcher()->Selected; }

// Deletes the files listed in Temporary and leaves Files alone, since that list also holds the
// paths of the users' own documents.
TPreparedFiles::~TPreparedFiles() {
    for (const std::u16string& file : Temporary) DeleteFileW(file.c_str());
}

// Fills files.Files in the order of docs, one entry for each, which ZipDocuments and SendDocuments
// rely on when they pair files with names by index. On failure the result is false and the copies
// made so far remain in Temporary, for the destructor to remove.
bool PrepareDocumentFiles(const std::vector<TDoc*>& docs, TPreparedFiles& files) {
    for (TDoc* doc : docs) {
        // The document's own file serves only if it holds the current content; unsaved changes, a
        // missing file or IsCopy lead to a fresh copy.
        if (FileOnDisk(*doc) && !doc->IsModifiedOrFlagged() && !doc->IsCopy) {
            files.Files.push_back(doc->FileName);
            continue;
        }
        // A copy of what the document holds now, under its own name where
        // that is free in the temporary folder.
        const std::u16string name = NameOf(doc->FileName);
        std::u16string copy = GetTempFolder() + name;
        // If "a.docx" is already taken in the temporary folder, the existing file is not
        // overwritten: a generated name is used that keeps the extension ".docx". A name without a
        // dot gets no extension.
        if (!IsUsableTempName(name) || GetFileAttributesW(copy.c_str()) != INVALID_FILE_ATTRIBUTES) {
            const size_t dot = name.rfind(u'.');
            copy = TempFileName(dot == std::u16string::npos ? u"" : std::u16string_view(name).substr(dot));
        }
        if (copy.empty() || WriteToFile(*doc, copy, false) != 0) {
            ShowMsg(Utf16ToUtf8(FormatW(u"Cannot create file \"%s\".", {copy.empty() ? name : copy})), kMsgError,
                    kButtonsOK);
            return false;
        }
        files.Files.push_back(copy);
        files.Temporary.push_back(copy);
    }
    return true;
}

// Copies the files into a new temporary folder under the given names and starts xdg-email with one
// --attach for each. A file without a matching entry in names uses its own name. A folder that
// could not be made skips the loop and ends in the same message as a failed copy or launch.
bool SendFilesToMailRecipient(const std::vector<std::u16string>& files, const std::vector<std::u16string>& names) {
    const std::u16string folder = CreateTempFolder();
    std::vector<std::string> arguments = {"xdg-email"};
    bool copied = !folder.empty();
    std::vector<std::u16string> used;
    for (size_t i = 0; copied && i < files.size(); ++i) {
        std::u16string name = i < names.size() ? NameOf(names[i]) : NameOf(files[i]);
        if (name.empty()) name = u"document";
        const size_t dot = name.rfind(u'.');
        // A dot at the start does not begin an extension, so ".notes" is all stem. Comparing the
        // sizes below then gives an empty extension and avoids cutting at a position that does not
        // exist.
        const std::u16string stem = dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
        const std::u16string ext = stem.size() == name.size() ? u"" : name.substr(dot);
        // Three files named "a.rtf" become "a.rtf", "a (2).rtf" and "a (3).rtf". The number is put
        // between the stem and the extension, so the file type stays recognisable.
        for (int32_t counter = 2; std::find(used.begin(), used.end(), name) != used.end(); ++counter)
            name = FormatW(u"%s (%d)%s", {stem, counter, ext});
        used.push_back(name);
        const std::u16string target = folder + name;
        copied = CopyFileW(files[i].c_str(), target.c_str(), TRUE);
        arguments.push_back("--attach");
        arguments.push_back(Utf16ToUtf8(target));
    }
    // The copies stay for the mail program; the temporary-file clean-up at
    // the end of the run takes them.
    if (!copied || platform::LaunchProgram(arguments, false) != ERROR_SUCCESS) {
        ShowMsg("Error launching mail client.", kMsgError, kButtonsOK);
        return false;
    }
    return true;
}

// Turns hyperlinks that name a bookmark in one of the merged documents into links within the
// result, by rebuilding them with an empty address. Links without a bookmark, or to a document
// that is not among the sources, stay as they are. The list of sources must not be empty, as its
// first entry gives the folder for relative addresses.
void RetargetMergedLinks(TDoc& merged, const std::vector<TDoc*>& sources) {
    const std::u16string folder = FolderOf(sources.front()->FileName);
    for (TField* field : merged.Fields) {
        if (!field || field->Class != kFieldInstruction || field->Type != kFieldTypeHyperlink) continue;
        std::u16string address, bookmark, tip;
        ParseHyperlinkField(field->Text, address, bookmark, &tip);
        if (address.empty() || bookmark.empty()) continue;
        std::u16string path = address;
        if (path.starts_with(u"file://")) path.erase(0, 7);
        if (!path.starts_with(u"/")) path = folder + path;
        TDoc* target = FindOpenDocument(path, true);
        if (!target || std::find(sources.begin(), sources.end(), target) == sources.end()) continue;
        std::u16string instruction;
        BuildHyperlinkField(u"", bookmark, tip, instruction);
        field->Text = u" " + instruction + u" ";
    }
}

// Takes the list by value, because callers pass the live list of open or selected documents and
// both the Ctrl case and the closing would change it underneath the loops. Returns false if the
// user keeps one of the documents open.
bool CloseDocumentList(std::vector<TDoc*> docs, bool all) {
    TDoc* target = CommandManager().CommandTargetDocument();
    // Holding Ctrl while choosing "close all" spares the target document. A hot key may itself
    // contain Ctrl, so the key state counts only when no hot key is being dispatched.
    if (all && !HotKeyManager().Dispatching && GetKeyState(VK_CONTROL) < 0) std::erase(docs, target);
    // All the questions are asked before anything is closed, so one refusal leaves the whole list
    // open instead of closing part of it.
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        if (IsOpen(*it) && !TMainForm2::QueryCloseDocument(**it)) return false;
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        if (IsOpen(*it)) DocDispatcher()->CloseDocument(*it, false);
    ForgetClosed();
    PlayEventSound(kSoundCloseDocument);
    RefreshUiNow();
    return true;
}

// Offers to close the project once no document is open any more. A yes leads to
// CloseDocumentProject, which asks its own question about saving.
void ApplyProjectRule() {
    TDocProject* project = CurrentProject();
    if (!project || !DocDispatcher()->Documents().empty()) return;
    const std::u16string text =
            FormatW(u"Would you like to close the active document project \"%s\"?", {ProjectDisplayName(*project)});
    if (ShowMsg(Utf16ToUtf8(text), kMsgConfirmation, kButtonsYesNo) == kResultYes) CloseDocumentProject(true);
}

void CloseAndDeleteDocuments(const std::vector<TDoc*>& docs) {
    std::vector<TDoc*> candidates;
    // Documents that are read-only, copies or without a file on disk are passed over silently; if
    // none remain, no question is asked.
    for (TDoc* doc : docs)
        if (IsOpen(doc) && FileOnDisk(*doc) && !doc->State(kStateReadOnly) && !doc->IsCopy) candidates.push_back(doc);
    if (candidates.empty()) return;
    std::sort(candidates.begin(), candidates.end(), [](TDoc* a, TDoc* b) { return a->FileName < b->FileName; });
    std::vector<std::u16string> names;
    // The names are taken now because a document cannot be asked for its name once it is closed.
    // They stay parallel to the sorted candidates.
    for (TDoc* doc : candidates) names.push_back(doc->FileName);
    const std::u16string question = FormatW(
            u"Are you sure that you want to close and delete the following document(s)?\r\r%s", {JoinLines(names)});
    if (ShowMsg(Utf16ToUtf8(question), kMsgConfirmation, kButtonsYesNo) != kResultYes) return;
    std::vector<std::u16string> failed;
    // Counts down without letting the unsigned index pass below zero: three candidates give 2, 1,
    // 0. Failed names are inserted at the front, so the message lists them in ascending order
    // again.
    for (size_t i = candidates.size(); i-- > 0;) {
        const std::u16string name = names[i];
        if (IsOpen(candidates[i])) DocDispatcher()->CloseDocument(candidates[i], true);
        // Only to the trash: where there is none the file stays, listed.
        if (platform::MoveToTrash(name) == ERROR_SUCCESS) {
            RemoveFromRecent(RecentDocs(), name);
        } else {
            failed.insert(failed.begin(), name);
        }
    }
    ForgetClosed();
    if (!failed.empty())
        ShowMsg(Utf16ToUtf8(FormatW(u"Cannot delete the following document(s):\r\r%s", {JoinLines(failed)})), kMsgError,
                kButtonsOK);
    RequestUiRefresh();
}

// Returns false at the first document whose save is not completed, and then neither the project
// nor the remaining documents are saved. The project is saved even when no document had changes,
// but the sound needs at least one saved document.
bool SaveAllDocuments() {
    bool saved = false;
    for (TDoc* doc : std::vector<TDoc*>(DocDispatcher()->Documents())) {
        if (!IsOpen(doc) || !doc->IsModifiedOrFlagged()) continue;
        if (SaveCommand(*doc) != kSaveCommandDone) return false;
        saved = true;
    }
    if (TDocProject* project = CurrentProject()) project->Save(project->FileName);
    if (saved) PlayEventSound(kSoundSaveDocument);
    return true;
}

// One document "a.v2.docx" gives "a.v2.zip", and ".notes" gives ".notes.zip" as its leading dot is
// kept. Three documents give "3_files.zip".
std::u16string ProposedZipName(const std::vector<TDoc*>& docs) {
    if (docs.size() == 1) {
        std::u16string name = NameOf(docs.front()->FileName);
        const size_t dot = name.rfind(u'.');
        if (dot != std::u16string::npos && dot > 0) name.resize(dot);
        return name + u".zip";
    }
    return FormatW(u"%d_files.zip", {int32_t(docs.size())});
}

bool ZipDocuments(const std::vector<TDoc*>& docs, std::u16string_view zipFile) {
    // Declared before the archive and so destroyed after it, which keeps the temporary copies on
    // disk until the archive is finished with them.
    TPreparedFiles files;
    if (!PrepareDocumentFiles(docs, files)) return false;
    TZipFile zip;
    if (!zip.CreateArchive(zipFile)) return false;
    for (size_t i = 0; i < docs.size(); ++i)
        if (!zip.AddFile(files.Files[i], NameOf(docs[i]->FileName))) break;
    return zip.Finish();
}

// Returns true when no project is left, also when there was none to begin with; false means that
// the user cancelled or that saving failed, and the project then stays current. With
// closeDocuments false the documents remain open.
bool CloseDocumentProject(bool closeDocuments) {
    TDocProject* project = CurrentProject();
    if (!project) return true;
    const std::u16string text = FormatW(u"Would you like to save the active document project \"%s\" before closing?",
                                        {ProjectDisplayName(*project)});
    const int32_t answer = ShowMsg(Utf16ToUtf8(text), kMsgConfirmation, kButtonsYesNoCancel);
    if (answer == kResultCancel) return false;
    // SaveAllDocuments does not report how the project's own save went, so the project is saved
    // here with its result checked.
    if (answer == kResultYes && (!SaveAllDocuments() || !project->Save(project->FileName))) return false;
    SetCurrentProject(nullptr);
    if (closeDocuments) {
        // A copy, since closing takes documents out of the dispatcher's list.
        const std::vector<TDoc*> docs = DocDispatcher()->Documents();
        for (auto it = docs.rbegin(); it != docs.rend(); ++it) DocDispatcher()->CloseDocument(*it, true);
        ForgetClosed();
    }
    if (TMainForm2* form = MainForm()) form->UpdateCaption();
    return true;
}

std::u16string FormatStatisticsMessage(const TDocumentsStatistics& stats) {
    const auto n = [](int64_t value) { return Utf8ToUtf16(FormatThousands(value)); };
    int32_t formats = 0;
    // Counts the different formats, not the documents. Numbers appear only for a mixture: three
    // RTF and one DOCX give "Rich Text Format (3), DOCX document (1)", four RTF just "Rich Text
    // Format".
    for (int32_t count : stats.PerFormat) formats += count > 0;
    std::u16string formatText;
    for (int32_t f = 0; f < 7; ++f) {
        if (!stats.PerFormat[f]) continue;
        if (!formatText.empty()) formatText += u", ";
        formatText += kFormatNames[f];
        if (formats > 1) formatText += FormatW(u" (%d)", {stats.PerFormat[f]});
    }
    std::u16string text;
    // The page line is left out when the sum is zero, as happens when all the documents are in
    // view mode 2, whose pages are not added up.
    if (stats.Pages > 0) text = FormatW(u"Pages: %s\r", {n(stats.Pages)});
    text +=
            FormatW(u"Words: %s\rSentences: %s\rChar. (without spaces): %s\rChar. (with spaces): %s\rParagraphs: "
                    u"%s\rLines: %s\r",
                    {n(stats.Words), n(stats.Sentences), n(stats.CharsWithoutSpaces), n(stats.CharsWithSpaces),
                     n(stats.Paragraphs), n(stats.Lines)});
    text += FormatW(u"Footnotes: %s\rEndnotes: %s\rTables: %s\rPictures: %s\r\r\r",
                    {Utf8ToUtf16(std::to_string(stats.Footnotes)), Utf8ToUtf16(std::to_string(stats.Endnotes)),
                     Utf8ToUtf16(std::to_string(stats.Tables)), Utf8ToUtf16(std::to_string(stats.Pictures))});
    text += FormatW(u"File size: %s bytes\rFormat: %s", {n(stats.FileSize), formatText});
    return text;
}

std::u16string SelectedDocumentsStatistics(const std::vector<TDoc*>& docs) {
    TDocumentsStatistics sums;
    for (TDoc* doc : docs) {
        // The whole document counts, whatever is selected in it.
        TPooledFragment kept(AcquireFragment());
        std::swap(kept, doc->Selection);
        DocStatistics stats;
        try {
            doc->Statistics(false, stats);
        } catch (...) {
            std::swap(kept, doc->Selection);
            throw;
        }
        std::swap(kept, doc->Selection);
        // The check keeps the index inside the seven counters; a document of another format still
        // adds to the other sums.
        if (doc->Format < 7) ++sums.PerFormat[doc->Format];
        if (doc->ViewMode != 2) sums.Pages += stats.Pages;
        sums.Words += stats.Words;
        sums.Sentences += stats.Sentences;
        sums.CharsWithoutSpaces += stats.CharsWithoutSpaces;
        sums.CharsWithSpaces += stats.CharsWithSpaces;
        sums.Paragraphs += stats.Paragraphs;
        sums.Lines += stats.Lines;
        sums.Footnotes += stats.Footnotes;
        sums.Endnotes += stats.Endnotes;
        sums.Tables += stats.Tables;
        sums.Pictures += stats.Pictures;
        if (!doc->State(kStateNewWithoutFile)) {
            const int64_t size = GetFileSizeByName(doc->FileName);
            // A negative size means that the file could not be measured, and the size from the
            // document's statistics is used instead. Documents that have no file yet add nothing.
            sums.FileSize += size >= 0 ? size : stats.FileSize;
        }
    }
    return FormatStatisticsMessage(sums);
}

// True means that the id belongs here, not that the command succeeded: it is also returned when
// the user cancels or when there is no target document. False leaves the id to other handlers.
bool ExecuteProjectCommand(int32_t id) {
    TDoc* target = CommandManager().CommandTargetDocument();
    switch (id) {
        case 160:
            if (CloseDocumentList(DocDispatcher()->Documents(), true)) ApplyProjectRule();
            return true;
        case 1427:
            if (CloseDocumentList(SelectedDocuments(), false)) ApplyProjectRule();
            return true;
        case 170:
            if (target) CloseAndDeleteDocuments({target});
            return true;
        case 1429: CloseAndDeleteDocuments(SelectedDocuments()); return true;
        case 202:
            if (target) SaveDocumentsAsZip({target});
            return true;
        case 225: SaveDocumentsAsZip(DocDispatcher()->Documents()); return true;
        case 1422: SaveDocumentsAsZip(SelectedDocuments()); return true;
        case 220: SaveAllDocuments(); return true;
        case 1311: NewProject(); return true;
        case 1312: OpenProject(); return true;
        case 1313: SaveProject(); return true;
        case 1314: SaveProjectAs(); return true;
        case 1315:
        case 1316: CloseDocumentProject(id == 1315); return true;
        case 1420:
            // Copies the list of open documents into the selection, so documents opened later are
            // not selected by themselves.
            SelectedDocuments() = DocDispatcher()->Documents();
            ForgetClosed();
            RequestUiRefresh();
            return true;
        case 1421:
            SelectedDocuments().clear();
            ForgetClosed();
            RequestUiRefresh();
            return true;
        case 1426: ShowSelectedStatistics(); return true;
        case 1428: SaveSelectedAsProject(); return true;
        case 1430: SetSelectedReadOnly(); return true;
        case 300:
            if (target) SendDocuments({target});
            return true;
        case 320: SendDocuments(DocDispatcher()->Documents()); return true;
        case 1423: SendDocuments(SelectedDocuments()); return true;
        case 305:
            if (target) SendDocumentsZipped({target});
            return true;
        case 325: SendDocumentsZipped(DocDispatcher()->Documents()); return true;
        case 1424: SendDocumentsZipped(SelectedDocuments()); return true;
        case 1260:
            // Favourites come with the favourites dialog.
            ShowCommandNotAvailable(id);
            return true;
        case 1425: MergeSelectedDocuments(); return true;
        default: return false;
    }
}

}  // namespace vlx
