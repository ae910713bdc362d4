#pragma once
// Operations: one user action that can be undone as a whole, made of the
// undo steps (document/undo_steps.h) that the action produced, with the
// selection and caret before and after it and the kind that names it in the
// menus.
//
// A document keeps a linear history of operations (TDoc::Operations) with a
// current index (UndoIndex), a stack of open operations (operations nest),
// and three marks that tie the history to the last save, Safe Copy and
// backup. The history has no length limit; it lives until the document is
// freed or a caller discards part of it. The history members and the undo
// and redo routines are on TDoc; this header holds the operation record,
// the undo names and what undo asks of the main window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "document/position.h"
#include "document/selection.h"
#include "foundation/owned_list.h"

namespace vlx {

class TDoc;
class TField;
class TStringList;
class TSubOperation;

// Flags of TOperation.
enum TOperationFlags : uint8_t {
    kOpWordChar = 0x01,     // typed or deleted one word character
    kOpSeparator = 0x02,    // typed or deleted one separator character
    kOpJoined = 0x04,       // undone and redone together with the operation before it
    kOpViewMoved = 0x08,    // the keep-view state was off when the operation closed
    kOpDeletionKey = 0x10,  // made by Delete or Backspace
};

// Undo kinds: indexes into the undo names.
inline constexpr int32_t kUndoKindCount = 68;
enum TUndoKind : uint8_t {
    kUndoOperation = 0,
    kUndoPageSettings = 1,
    kUndoFormatParagraph = 5,
    kUndoFormatTabs = 6,
    kUndoApplyStyle = 7,
    kUndoFormatStyles = 8,
    kUndoFontFormat = 9,
    kUndoPaste = 13,
    kUndoTextInput = 15,
    kUndoDeleteText = 20,
    kUndoSortParagraphs = 26,
    kUndoChangeDefaultLanguage = 39,
    kUndoFormatSections = 41,
    kUndoInsertField = 46,
    kUndoRemoveFields = 47,
    kUndoChangeSectionBreak = 49,
    kUndoHeaderFooter = 50,
    kUndoSameAsPrevious = 51,
    kUndoPageNumbers = 52,
    kUndoHyphenation = 56,
    kUndoLists = 57,
    kUndoMoveParagraphs = 58,
    kUndoNotes = 59,
    kUndoFormatTable = 61,
    kUndoDocumentProperties = 62,
    kUndoLockSelection = 64,
    kUndoDropCaps = 67,
    kUndoFastNavigation = 66,
};

// The undo name of a kind, from its text cell; a kind outside the table
// names "operation".
std::u16string UndoName(uint8_t kind);

// Operations with at least this many steps show progress while they are
// undone or redone.
inline constexpr int32_t kUndoProgressSteps = 50;

// What undo asks of the main window. The main window sets these; until then
// each does nothing.
struct TUndoWindowServices {
    // The status bar's progress display; ProgressShowing tells that one is
    // already running.
    std::function<void(int32_t maximum, std::u16string_view caption)> BeginProgress;
    std::function<void(int32_t position)> SetProgress;
    std::function<void(bool showFull)> EndProgress;
    bool ProgressShowing = false;
    // Make a document the active one (after its linked operation ran).
    std::function<void(TDoc& doc)> ActivateDocument;
};
TUndoWindowServices& UndoWindowServices();

// The items are the steps, in the order in which they were applied.
class TOperation final : public TOwnedList<TSubOperation> {
public:
    // Takes the next Id; Doc and Kind stored. TDoc::BeginOperation fills in
    // the rest.
    TOperation(TDoc& doc, uint8_t kind);
    // Unlinks the partner, frees the steps (last first), then selections
    // and field texts.
    ~TOperation() override;
    TOperation(const TOperation&) = delete;
    TOperation& operator=(const TOperation&) = delete;

    TSubOperation* Step(int32_t i) const { return Item(i); }
    void AddStep(std::unique_ptr<TSubOperation> step);

    // While a header or footer is edited: the texts of its automatically
    // computed fields (object: the TField) when the operation began and
    // when it closed.
    std::unique_ptr<TStringList> FieldTextsBefore;
    std::unique_ptr<TStringList> FieldTextsAfter;
    TField* HeaderFooterBefore = nullptr;
    TField* HeaderFooterAfter = nullptr;
    uint32_t Id = 0;  // unique in the process, the first operation 1
    uint8_t Flags = 0;
    uint8_t Kind = 0;
    TDoc& Doc;
    TPooledFragment SelectionBefore;  // none when the selection was empty
    TPooledFragment SelectionAfter;
    TDocPos CaretBefore;
    TDocPos CaretAfter;
    // The operation of another document that goes with this one (text
    // dragged between documents); the link is mutual.
    TOperation* Linked = nullptr;
    TDoc* ActivateAfterUndo = nullptr;
    TDoc* ActivateAfterRedo = nullptr;

    // Run the steps back (last first) or forward, then hand the stored
    // selection and caret to the post-actions and run the linked operation.
    void Undo();
    void Redo();

    // The texts of the automatically computed fields of the header/footer
    // text being edited, added to list with the field as object.
    void SnapshotFieldTexts(TStringList& list) const;
    // Run before the post-actions of a command: the header/footer and its
    // field texts as the command leaves them.
    void SnapshotFieldTextsAfter();
    // Puts the recorded texts back into their fields and recomputes the
    // header/footer's automatically computed fields with recording
    // suspended.
    void RestoreFieldTexts(const TStringList* list, TField* headerFooter);

    // Lowers pos to the smallest start position of the insertion and
    // deletion steps from step index `from` on.
    void EarliestInsertStart(int32_t from, TDocPos& pos) const;

    std::u16string Name() const { return UndoName(Kind); }
};

// Makes two operations of different documents belong together: undoing or
// redoing one undoes or redoes the other.
void LinkOperations(TOperation& a, TOperation& b);

// Suspends undo recording for its life: steps run meanwhile change the
// document, are freed at once and never enter an operation.
class TSuspendUndo {
public:
    explicit TSuspendUndo(TDoc& doc);
    ~TSuspendUndo();
    TSuspendUndo(const TSuspendUndo&) = delete;
    TSuspendUndo& operator=(const TSuspendUndo&) = delete;

private:
    TDoc& Doc;
};

// The automatically computed field types whose texts the header/footer
// snapshots record.
bool IsAutoComputedFieldType(uint8_t type);

}  // namespace vlx
