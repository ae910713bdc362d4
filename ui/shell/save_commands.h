#pragma once
// The save commands: Save (180), Save As (200), Save Copy As (203) and Save
// As Template (205), with the operations they share: writing a document to
// another file without changing it, and the save dialog's question.
//
// Results of the commands: 0 saved, 1 not saved (declined or cancelled by
// the user at a question or the dialog), 2 cancelled at a file error.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vlx {

class TDoc;

inline constexpr uint8_t kSaveCommandDone = 0;
inline constexpr uint8_t kSaveCommandDeclined = 1;
inline constexpr uint8_t kSaveCommandFailed = 2;

// What the save dialog is asked and answers.
struct TSaveDialogRequest {
    std::u16string Title;     // "Save Document As", "Save Copy As", "Save Document As Template"
    std::u16string FileName;  // in: the proposed name; out: the chosen one
    int32_t Format = 0;       // in: the preselected format; out: the chosen one
    bool OfferMove = false;   // the "Move file" check box is offered
    bool Move = false;        // out: "Move file" was ticked
    bool Templates = false;   // the dialog works in the templates folder slot
};
// The main window's save dialog; false when cancelled. While it is not set,
// the save dialog of AskSaveFileName (ui/shell/main_window.h) answers, and
// "Move file" is never ticked.
extern std::function<bool(TDoc& doc, TSaveDialogRequest& request)> ChooseSaveFileName;

// The folder of the last save (with a final '/'); empty until a save.
extern std::u16string LastSaveFolder;

uint8_t SaveCommand(TDoc& doc);
uint8_t SaveAs(TDoc& doc, std::u16string_view fileName, bool interactive);
uint8_t SaveCopyAs(TDoc& doc);
uint8_t SaveAsTemplate(TDoc& doc);
// Writes the document (the selection while a copy to the clipboard is in
// progress) to the file as a copy: the document keeps its name, file,
// format and modified state. 0 written, 2 cancelled at a file error, other
// values failed.
uint8_t WriteToFile(TDoc& doc, std::u16string_view fileName, bool asWebPage);
// Writes the selection to the file in the format, as a copy; several
// ranges, floating shapes and text inside one table cell are written from a
// document that holds only the selection. False when nothing was written.
bool WriteSelection(TDoc& doc, std::u16string_view fileName, int32_t format);
// "Save Selection As": the selection saved under a name asked in the save
// dialog, titled with its first sentence; the document stays as it is.
uint8_t SaveSelectionAs(TDoc& doc);
// Plain text: asks the encoding of the saved text through the
// file-conversion dialog; false when cancelled.
bool AskTextSaveOptions(TDoc& doc);

// The other open document whose file the name names (under any spelling
// or link); nullptr when none.
TDoc* OtherOpenDocumentOfFile(const TDoc& doc, std::u16string_view fileName);
// The name lies in the program's temporary folder or the cache folder.
bool IsInTemporaryFolder(std::u16string_view fileName);

// 121 "Read-only document": toggles the document's read-only mark; a
// document that becomes writable gets write permission for its owner on
// its file (nothing else about the file changes).
void ToggleReadOnlyDocument(TDoc& doc);

// Runs the save commands 180, 200, 203, 205 and 121; false for other ids.
bool ExecuteSaveCommand(int32_t id);

// Messages.
inline constexpr char16_t kOpenDocumentOverwriteMessage[] =
        u"You cannot overwrite open documents. A document with same name (\"%s\") is already open from the same "
        u"folder. You can either save the present document to a different name, or retain the same name for this "
        u"second document by saving it to a different folder.";
inline constexpr char16_t kOpenedReadOnlyMessage[] = u"Document \"%s\" was opened as read-only.";

}  // namespace vlx
