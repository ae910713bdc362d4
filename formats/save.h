#pragma once
// Saving a document: Save writes a document, or a range of it, in any
// format through the writer of that format, to the document's file or to a
// memory block; CheckSaveFormat asks about formatting that a format would
// lose. This header holds the format names,
// the process-wide marks that saving reads and the writers' entry points.
//
// A save to a file never writes over the old file: the writer fills a new
// file beside it, which replaces the old one only when the whole save
// succeeded; a failed or cancelled save leaves the old file as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formats/writer_output.h"
#include "foundation/date_time.h"

namespace vlx {

class TDoc;
struct TDocRange;

// Writes the document or a range of it; 0 written, 2 failed or cancelled.
[[nodiscard]] uint8_t Save(TDoc& doc, const TDocSavingOptions& options);
// True when the caller must let the user choose another format; range
// none means the whole document.
bool CheckSaveFormat(TDoc& doc, const TDocRange* range, int32_t format);
// Closes the document's file and gives it back its archive attribute.
void ReleaseFile(TDoc& doc);

// ---- format names ----

// The short tag ("RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT") and the
// display name ("Rich Text Format" ...) of a TDocFormat code; 6 and above
// are plain text; empty for other codes.
std::string_view FormatTag(int32_t format);
std::string FormatDisplayName(int32_t format);
// Formats the program writes: 0 RTF, 1 DOC, 2 DOCX, 4 enciphered, 6 and
// above plain text.
bool IsSavableFormat(int32_t format);

// ---- process-wide marks ----

// Set by the callers of TDoc::Save around the call and restored after it.
struct TSaveMarks {
    bool RunsHidden = false;     // batch and command-line use: no progress, no questions
    bool ClipboardCopy = false;  // a copy to the clipboard is in progress
    bool SafeCopy = false;       // a Safe Copy is being written
    bool Backup = false;         // a backup is being written
    // Questions may be asked during the save (set by TDoc::Save itself).
    bool Interactive = false;
};
extern TSaveMarks SaveMarks;

// The time a save stamps as the document's revision time; tests fix it.
extern std::function<TDateTime()> SaveClock;

// ---- saving under another name ----

// The non-interactive core of saving a document under a new name: the
// document takes the name, its main text is written in the format (plain
// text with the document's encoding and line ends), and the document then
// keeps the new file open. On failure the document keeps its old name and
// handle, and no file is left behind. A name of the document's own file
// (under any spelling or link) replaces that file like any save, with the
// document's handle on the file again afterwards. 0 written, 2 failed or
// cancelled.
[[nodiscard]] uint8_t SaveUnderName(TDoc& doc, std::u16string_view fileName, int32_t format);
// The format a file name's extension asks for: ".rtf" 0, ".doc" 1, ".docx" 2, ".cod"
// 4, ".txt" 6 (letters in any case); -1 for any other.
int32_t FormatOfFileName(std::u16string_view fileName);

// ---- writers ----

// Plain text of formats 6 and above (formats/text/text_writer.cpp).
uint8_t WritePlainText(DocWriterOutput& out);

// An enciphered document (format 4): the 42-byte header made from the
// document's password (kept in its session form), the body written by the
// writer (the RTF writer) and enciphered block by block as the output is
// flushed, then the 16-byte check value. To memory the body goes plain.
// The RTF writer itself writes neither header nor check value.
uint8_t WriteEnciphered(TDoc& doc, DocWriterOutput& out, const std::function<uint8_t(DocWriterOutput&)>& body);

}  // namespace vlx
