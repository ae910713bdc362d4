#pragma once
// Opening a document: Open reads a file or a memory block into an empty
// document through the reader of its format; formats/read_state.h holds
// the options and the shared read state. Here too: the steps of opening
// that other code calls on its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/read_state.h"
#include "platform/types.h"

namespace vlx {

class TDoc;

// Fills the document from a file or a memory block; the reader's result,
// nonzero on success.
[[nodiscard]] int32_t Open(TDoc& doc, TDocOpeningOptions& options);

// The format's name as messages show it ("Rich Text Format", ...).
const char* FormatName(int32_t format);

// Opens the document's file for reading and writing (others may read), or
// for reading when the user asked for read-only; copies a file another
// program holds (asking first unless the document says not to) and falls
// back to reading when access is denied. INVALID_HANDLE_VALUE on failure.
[[nodiscard]] HANDLE OpenDocumentFile(TDoc& doc, TDocReadState& state, std::u16string_view path);
// Copies the file to a new temporary name (failing rather than overwriting)
// with the archive attribute alone; Retry and Cancel on failure.
[[nodiscard]] bool CopyToTempFile(std::u16string_view path, std::u16string& copy);

// Enciphered documents: settles the password (remembered, or asked) and
// keys the cipher for reading; false when none fits or the user cancels.
bool PromptDocumentPassword(TDoc& doc, TDocReadState& state);
// Reads the whole file with the password (UTF-8) to check its check value;
// the file position is kept. A read error shows "Error reading file".
bool VerifyEncipheredFile(TDocReadState& state, std::string_view password);

// Passwords that opening may take without asking, each kept in its session
// form: the one the Open dialog remembered for a path, and the last one that
// opened a document (tried on others while the dialog's option is on).
struct TRememberedPasswords {
    std::u16string DialogPath;
    std::string DialogPassword;
    std::string LastPassword;
    bool TryAll = false;
};
extern TRememberedPasswords RememberedPasswords;

// The default template of a format for opening plain text and Write
// documents: an open document (owned stays empty) or one loaded into owned;
// none while no templates are installed (the documents then start from the
// program's defaults).
extern std::function<const TDoc*(int32_t format, std::unique_ptr<TDoc>& owned)> DefaultTemplateOfFormat;

// Files opened read-only because the user lacked the rights to write them.
extern std::vector<std::u16string> FilesOpenedReadOnlyForRights;

// The status bar's progress display of opening; the main window sets these.
struct TOpenProgress {
    std::function<void(int64_t maximum, std::u16string_view caption)> Begin;
    std::function<void(int64_t position)> SetProgress;
    std::function<void(std::u16string_view caption)> SetCaption;
    std::function<void()> End;
};
extern TOpenProgress OpenProgress;

}  // namespace vlx
