#pragma once
// The document dispatcher: the one owner of the open documents. It keeps
// them in the order they were opened, knows the active one, opens files by
// name, makes new documents from templates, closes documents, opens the
// start-up documents (the last session's, the command line's, a new one)
// and takes dropped files.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/position.h"
#include "foundation/handles.h"
#include "platform/types.h"

namespace vlx {

class TDoc;
class TShape;

// Busy states of the dispatcher (DispatcherStateFlags).
inline constexpr uint16_t kDispatchStartup = 0x0001;      // the start-up documents are being opened
inline constexpr uint16_t kDispatchOpening = 0x0002;      // a document is being read for the dispatcher
inline constexpr uint16_t kDispatchReloading = 0x0004;    // the last session's documents are being reopened
inline constexpr uint16_t kDispatchReadOnly = 0x0008;     // the next document opens read-only
inline constexpr uint16_t kDispatchSettingUp = 0x0010;    // a new document window is being set up
inline constexpr uint16_t kDispatchTemplate = 0x0020;     // a template is being loaded
inline constexpr uint16_t kDispatchProject = 0x0400;      // a document project is being loaded
inline constexpr uint16_t kDispatchSideBySide = 0x0800;   // two documents are shown side by side
inline constexpr uint16_t kDispatchLimitLifted = 0x8000;  // the open-document limit does not apply
extern uint16_t DispatcherStateFlags;

// Flags of TDocDispatcher::OpenDocument.
inline constexpr uint32_t kOpenSafeCopy = 2;  // the file is a Safe Copy being restored
inline constexpr uint32_t kOpenNoRecent = 4;  // the file is not recorded in the recent lists

inline constexpr int32_t kOpenDocumentLimit = 100;

// What the dispatcher asks of a document's window; the document window
// installs the real ones, the headless defaults work on the window handle
// of the document's form, when it has one.
struct TDocWindowServices {
    // The document's window handle, or none.
    std::function<HWND(const TDoc& doc)> WindowOf;
    // Shows the new document's window as a child of the main window and
    // activates it.
    std::function<void(TDoc& doc, bool maximise)> ShowNew;
    // Brings the window to the front and makes its document active.
    std::function<void(TDoc& doc)> Activate;
};
TDocWindowServices& DocWindowServices();

// A document's window placement in the main window (client coordinates).
struct TDocPlacement {
    std::u16string FileName;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// Bookmark kind (TField::Type of a hidden bookmark) of the fields that
// hold the ranges of a quick mark.
inline constexpr uint8_t kQuickMarkKind = 10;
inline constexpr int32_t kQuickMarkSlots = 10;
// EditOptions.Flags: set when "Fast navigation" (the quick marks) is off.
inline constexpr int32_t kEditFastNavigationOff = 0x100000;

// A quick mark: the document it lies in and its marker fields.
struct TQuickMark {
    TDoc* Doc = nullptr;
    std::vector<THandle> Markers;
};

// Where the first jump to a quick mark left from.
struct TQuickMarkReturnPlace {
    TDoc* Doc = nullptr;
    TDocPos Caret;
    std::vector<TDocRange> Selection;
};

class TDocDispatcher {
public:
    TDocDispatcher() = default;
    ~TDocDispatcher();
    TDocDispatcher(const TDocDispatcher&) = delete;
    TDocDispatcher& operator=(const TDocDispatcher&) = delete;

    // Opens a project, a picture or a document by name; false when nothing
    // opened (the reason was shown).
    bool OpenFile(std::u16string_view fileName);
    // Opens one document file in a format (7 detects it) with the flags
    // above. An open document of that file is brought to the front instead
    // (after the revert question when it was changed), and the answer is
    // false.
    bool OpenDocument(std::u16string_view fileName, int32_t format, uint32_t flags);
    // A new untitled document from a template (empty: the format's default
    // template).
    bool NewDocument(std::u16string_view templateName, int32_t format, bool templateGiven);
    // Closes and frees a document of the list; discard: its Safe Copy goes
    // without a question.
    void CloseDocument(TDoc* doc, bool discard);
    // The same, from inside the document's own window (its close message):
    // the document leaves the list at once and its window hides, but both
    // are freed only by FreeClosedDocuments, once the window's handler has
    // returned.
    void CloseDocumentLater(TDoc* doc);
    void FreeClosedDocuments();
    // A modal loop working on documents (a drag) holds closed documents:
    // meanwhile a closed document is hidden and kept, and freed only once
    // the last hold ends.
    void HoldClosedDocuments() { ++Holds_; }
    void ReleaseClosedDocuments();
    bool IsOpenDocument(const TDoc* doc) const;
    // Frees every open document, the last first (at shutdown).
    void CloseAllDocuments();
    // The start-up: built-in templates, the Safe Copies, the last session's
    // documents, the command line's files, a new document.
    void OpenStartupDocuments();
    // Collects the Safe Copies left in the temporary folder by an instance
    // that ended without removing them; true when there are any.
    bool FindSafeCopies();
    // Keeps the session for the next start (at shutdown): the documents
    // with files, a read-only one marked, the active one and the windows'
    // places.
    void KeepSession();
    // Gives the document's window the place kept for its file.
    void ApplyWindowPlacement(TDoc* doc);
    // Files dropped on the main window (mode 0) open as documents while the
    // limit allows; dropped into a document with Ctrl held (mode 2), each
    // becomes a link to it at the caret, in one undo step.
    void OpenDroppedFiles(const std::vector<std::u16string>& files, int32_t mode);
    // True while fewer than 100 documents are open (or the limit is
    // lifted); else says so and answers false.
    bool CanOpenAnotherDocument();
    // A new document in the default format, without the templates window;
    // the newest open document or none.
    TDoc* NewDocumentWithoutTemplateWindow();

    // The open documents, in the order they were opened. A document made
    // with a window by others joins too, and every document leaves when it
    // is destroyed (installed by InstallDocDispatcher as the model's
    // TrackOpenDocument).
    void AddDocument(TDoc* doc);
    void RemoveDocument(TDoc* doc);
    const std::vector<TDoc*>& Documents() const { return Documents_; }
    // Moves an open document to index to of the list (the document bar's
    // reordering); false when it is not open or the index is out of range.
    bool MoveDocument(TDoc* doc, int32_t to);
    // Sorts the list by file name without folder, then by folder (the
    // document bar kept sorted).
    void SortDocumentsByFileName();
    // The documents selected in the document bar, in the order they were
    // selected; a document leaves it when it closes.
    std::vector<TDoc*> Selected;

    // The active document; nullptr when none is open. ActivateDocument
    // sets it; it leaves with its document.
    TDoc* Active = nullptr;
    // Two documents shown side by side (the flag is cleared while a change
    // is passed on from one to the other).
    bool SideBySide = false;
    TDoc* SideBySidePair[2] = {nullptr, nullptr};
    // Shows two documents side by side in the main window (one above the
    // other with tileHorizontally), or, with none, puts both windows back
    // where and as they were, with their zooms.
    void SetSideBySide(TDoc* first, TDoc* second, bool tileHorizontally = false);
    // The two documents side by side exchange their places (and what is
    // kept to put each back when side by side ends).
    void SwapSideBySide(bool tileHorizontally);

    // After the shape's picture was drawn: true when it may stay loaded.
    // Within the picture memory budget it stays; above it, the loaded
    // picture of the open documents drawn least often (other than this one)
    // is released when it was drawn less often than this one or this one is
    // the last drawn, and the answer is true; otherwise false (the caller
    // releases this picture). The shape becomes the last drawn.
    bool KeepPictureLoaded(TShape* shape);
    THandle LastDrawnShape = kNoHandle;

    // The ten quick marks (Ctrl+0 to Ctrl+9) and the place the first jump
    // left from.
    TQuickMark QuickMarks[kQuickMarkSlots];
    TQuickMarkReturnPlace QuickMarkReturnPlace;
    // Selects the ranges of the quick mark's marker fields in its document,
    // activated; false when the slot is empty (after dropping stale marks).
    bool GoToQuickMark(int32_t slot);
    // Back to the place the first jump to a quick mark left from (its
    // document, caret and selection), forgetting it; false when none is
    // held or its document is closed.
    bool ReturnFromQuickMark();
    // Empties every slot when fast navigation is off, else each slot whose
    // document closed or one of whose marker fields left the document or is
    // no longer a quick-mark marker.
    void ValidateQuickMarks();

    // Documents created or opened since the start.
    int32_t OpenedCount = 0;
    // Safe Copies found at start-up (FindSafeCopies).
    std::vector<std::u16string> SafeCopies;
    // The document to activate after the start-up.
    std::u16string DocumentToActivate;
    // Files whose opening failed during the start-up, with the reasons
    // shown together at its end.
    std::vector<std::u16string> FailedStartupFiles;

private:
    // A picture file opens as a new document holding the picture.
    bool OpenPicture(const std::u16string& fileName);
    TDoc* Adopt(std::unique_ptr<TDoc> doc);
    void FreeDocument(TDoc* doc);
    void ReopenSessionDocuments();
    std::vector<TDoc*> Documents_;
    std::vector<std::unique_ptr<TDoc>> Owned_;
    std::vector<std::unique_ptr<TDoc>> Closed_;
    bool DeferFree_ = false;
    int32_t Holds_ = 0;
    // What side by side changed, kept to be put back.
    struct TSideBySideSaved {
        uint8_t State = 0;  // 0 normal, 1 minimised, 2 maximised
        RECT Normal{};
        int32_t Zoom = 100;
        uint8_t ZoomMode = 0;
    };
    TSideBySideSaved SideBySideSaved_[2];
    bool SideBySideArranged_ = false;
    TDoc* ActiveBeforeSideBySide_ = nullptr;
};

TDocDispatcher* DocDispatcher();
// Told when a document of the side-by-side pair scrolled (the window
// commands make the other one follow); none by default.
extern std::function<void(TDoc& doc)> SideBySideScrolled;
// The active document, or none.
TDoc* ActiveDocument();

// The open document of that file, searched from the last opened; names are
// compared as canonical paths, exactly (expand: make the name absolute
// first, as canonical names always are).
TDoc* FindOpenDocument(std::u16string_view fileName, bool expand);
// Brings the document's window to the front and makes it active.
void ActivateDocument(TDoc* doc);

// The captions of the documents' windows (one document, or all when none):
// its file name with the copy, read-only or restored mark.
void UpdateDocumentCaptions(TDoc* doc = nullptr);
std::u16string DocumentCaption(const TDoc& doc);

// The kept session, in the form every path survives: one name per line,
// "DocsToReload" entries with a trailing "!r" for read-only documents, and
// placements as "name\tleft\ttop\twidth\theight" lines. The old forms (names
// split at ";" and "||") still read.
std::vector<std::u16string> ParseDocsToReload(std::u16string_view value);
std::vector<TDocPlacement> ParseDocWndPlacement(std::string_view value);
std::u16string FormatDocsToReload(const std::vector<std::u16string>& entries);
std::string FormatDocWndPlacement(const std::vector<TDocPlacement>& placements);

// Gives the foundation's link services (foundation/shell_helpers.h) the
// dispatcher's answers: an open document of the linked file comes to the
// front, and a document or picture file opens in the program; and tells the
// model's OpenDocumentOfFile the open documents; keeps the list of open
// documents (TrackOpenDocument) and decides which pictures stay loaded
// (KeepPictureLoaded).
void InstallDocDispatcher();
// Takes those answers back (the lower layers' headless answers again), and
// the document windows' maker; tests that installed them call it.
void UninstallDocDispatcher();

}  // namespace vlx
