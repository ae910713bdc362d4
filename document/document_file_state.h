#pragma once
// The document's file: its name, format and text encoding, the options and
// answers of opening, why the last Open or Save failed, the values the file
// carries beside the content, and the handle that keeps the file open.
// TDoc inherits it (document/document.h), so code reads doc.FileName; code
// that deals only with the file can take this part alone.

#include <cstdint>
#include <string>

#include "document/bookmark_names.h"
#include "foundation/date_time.h"
#include "platform/kernel/unique_handle.h"
#include "platform/types.h"

namespace vlx {

enum TDocFormat : uint8_t {
    kFormatRtf = 0,
    kFormatDoc = 1,
    kFormatDocx = 2,
    kFormatOdt = 3,
    kFormatCod = 4,
    kFormatWri = 5,
    kFormatTxt = 6,
};

// Values a document file carries beside its content, kept to be written
// back: version, stored statistics, print time, writing target, and what a
// copied selection was.
struct TDocFileInfo {
    int32_t Version = 0;
    int32_t Pages = 0;  // statistics as the file stored them
    int32_t Words = 0;
    int32_t Chars = 0;
    int32_t CharsWithSpaces = 0;
    TDateTime PrintTime = 0;
    int32_t WritingTarget = 0;  // value, what it is relative to, its type
    int32_t WritingTargetRelativeTo = 0;
    int32_t WritingTargetType = 0;
    uint8_t TableSelectionKind = 255;  // 1 cells, 2 rows, 3 table; 255 no table selection
    bool ShapeSelection = false;       // the content is a selection of shapes
};

// Options a caller sets on a document before TDoc::Open (formats/open.h);
// all off unless set.
struct TDocOpenFlags {
    uint8_t NoFormatQuestion = 0;  // a file failing its format's test gets format -1 without asking
    uint8_t NoCopyQuestion = 0;    // a locked file is copied without asking
    uint8_t OpenAsUntitled = 0;    // the file is the basis of a new untitled document
    uint8_t PreviewDocument = 0;   // a file preview: opening stops after the page metrics
    uint8_t MarkLastParEnd = 0;    // an open last paragraph is closed with a paragraph mark
    uint8_t KeepCellEnd = 0;       // a last paragraph ending in a cell end stays so
    uint8_t NoTables = 0;          // restrictions for content read into a place that
    uint8_t NoSections = 0;        // cannot hold such things
    uint8_t NoStories = 0;
    uint8_t NoBookmarks = 0;
    uint8_t NoShapes = 0;
    uint8_t SuppressOpenError = 0;  // "Error opening document" is not shown; cleared after each attempt
    uint8_t ReadOnlyRequested = 0;  // the user asked for read-only opening
    uint8_t InsertingFile = 0;      // the file is being inserted into another document
    uint8_t LoadingTemplate = 0;    // a template is being loaded
    uint8_t UnicodeTextBlock = 0;   // the memory block is UTF-16 little-endian text (the clipboard's)
    uint8_t SkipTextContent = 0;    // a plain-text document is opened empty
};

struct TDocFileState {
    uint8_t Modified = 0;
    std::u16string FileName;
    uint8_t Format = kFormatRtf;
    int32_t TextEncoding = 1;
    uint8_t TextLineEnd = 0;
    TDateTime LastBackupTime = 0;
    int32_t StoredFileSize = 0;  // the size of the document's file when it was read or saved

    // ---- opening (formats/open.cpp) ----
    TDocOpenFlags OpenOptions;
    // Whether the document that content read here is to go into holds a
    // bookmark of a name: a bookmark of such a name is renamed while
    // reading. Empty when the content is not read for insertion.
    TBookmarkNameTaken InsertionTargetBookmarks;
    // Why the last Open or Save failed, as one or more sentences (the
    // system's reason for a file error, a reader's for a bad file, the
    // message of the exception that ended it); empty after a success and
    // after the user cancelled or declined.
    std::string FailureReason;
    bool Opening = false;              // set while Open runs
    bool OpenedReadOnlyAsked = false;  // the user asked for read-only opening
    bool IsCopy = false;               // a copy of a locked file was opened
    TDocFileInfo FileInfo;

    // ---- the document's file and saving (formats/save.cpp) ----
    // The handle by which the document keeps its file open between saves
    // (read and write, others may read); none for read-only documents,
    // copies and files on removable drives.
    platform::TFileHandle FileHandle;
    // The format-loss question was asked for the whole document.
    bool FormatQuestionAsked = false;
    // The document is being written to another file as a part or copy.
    bool WritingElsewhere = false;
    // The password of an enciphered document, kept enciphered under the
    // session key.
    std::string Password;
    void CloseFileHandle();

    std::u16string DocFileName() const { return FileName; }
};

}  // namespace vlx
