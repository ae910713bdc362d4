#pragma once
// TDoc: one open document: the paragraphs of all its stories, its sections,
// style sheet, fields and table rows, its state flags and the records that
// editing and layout keep in it; and its parts, each in a header of its own:
// its file, undo history, selection (with the header/footer being edited)
// and view (zoom, view mode, scroll position, print preview, spotlight).
// The questions about its tables take the document (document/table_queries.h).
//
// Stories: all paragraphs are in one list, Pars: main text, footnotes,
// endnotes, headers and footers, in that order; StoryParCounts holds the
// paragraph count of each.
//
// State flags: 170 one-byte switches, named in state_flags.h. Code that
// needs one for the length of an action pushes it on the state stack and pops
// it afterwards (TStateFlag does both), so that nested actions restore the
// previous value.
//
// Destruction follows the members' order: they are declared so that what
// refers to others goes first. The paragraphs go first (their text names
// fields, shapes, lists, rows and sections), then the adopted fields,
// shapes, automatic lists, laid-out pages and table rows, and the sections
// last. The undo history's steps look into all of these, but it lives in a
// part that is destroyed after the members, so the destructor frees it
// first. ClearContent frees them in the same order.
//
// The members are split over document.cpp (construction, stories, state,
// untitled names and titles), document_sections.cpp (section index) and
// document/layout/document_view.cpp (units, zoom, view modes, scrolling).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "document/caret.h"
#include "document/document_file_state.h"
#include "document/document_selection_state.h"
#include "document/document_undo_history.h"
#include "document/field_index.h"
#include "document/field_update.h"
#include "document/layout/caret_shapes.h"
#include "document/layout/document_view_state.h"
#include "document/layout/font_fallback.h"
#include "document/layout/hyphenation.h"
#include "document/layout/measuring_font.h"
#include "document/position.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/selection_formats.h"
#include "document/state_flags.h"
#include "document/table_queries.h"
#include "document/text_ranges.h"
#include "foundation/date_time.h"
#include "foundation/geometry.h"
#include "foundation/handles.h"
#include "foundation/list.h"
#include "foundation/memory.h"
#include "foundation/object.h"
#include "foundation/owned_list.h"
#include "graphics/format_records.h"
#include "graphics/style_sheets.h"
#include "platform/types.h"

namespace vlx {

class TAutoList;
class TBox;
class TDocGraphic;
class TPdfWriter;
class TCompoundFragment;
class TDocFormBase;
class TField;
struct TDropCapRequest;
struct TField_UpdatedValue_Info;
struct TFieldUpdateRun;
class TInsDelFieldOperation;
class TFormatStyleListInfo;
struct TFormatRowsParams;
class TOperation;
class TPar;
class TPage;
class TPostActions;
struct TPageMetrics;
class TKerningPairs;
class TRegFont;
class TShape;
struct TPageNumbering;
class TShapeProps;
class TSharedFont;
class TSplitView_PaneData;
class TStrings;
class TSubOperation;
class TTableRow;
struct DocStatistics;

// What a higher layer keeps with a document (the editing operations their
// state: editing/editing_state.h), held in TDoc::Extension. The document
// owns it and tells it of the model's events.
class TDocExtension {
public:
    virtual ~TDocExtension() = default;
    // The field leaves the document for good (TDoc::ForgetField).
    virtual void FieldForgotten(const TField& /*field*/) {}
};

// ---- notes ----
// What a new footnote or endnote shows as its mark.
struct TInsertNote_Options {
    std::u16string CustomMark;  // empty: the automatic note number
    std::u16string SymbolFont;  // face of a custom mark given as a symbol; empty for none
    uint8_t NoteKind = 1;       // 1 footnote, 2 endnote (the story of the note text)
};

// ---- stories ----
enum TStory : int32_t {
    kStoryMain = 0,
    kStoryFootnotes = 1,
    kStoryEndnotes = 2,
    kStoryHeaderFooter = 3,
    kStoryNone = 4,  // past the end of all four
};
inline constexpr int32_t kStoryCount = 4;

// ---- codes ----
// "Apply to" choices of page, column and note settings.
enum TApplyTo : uint8_t {
    kApplyWholeDocument = 0,
    kApplyThisPointForward = 1,
    kApplySelectedText = 2,
    kApplyThisSection = 3,
    kApplySelectedSections = 4,
};

// Document properties.
struct TDocProps {
    std::u16string Title;
    std::u16string Subject;
    std::u16string Author;
    std::u16string Manager;
    std::u16string Company;
    std::u16string Category;
    std::u16string Keywords;
    std::u16string Comments;
    std::u16string LastSavedBy;
    TDateTime CreationTime = 0;
    TDateTime ModificationTime = 0;
};

// Automatic hyphenation options (12 bytes where a record carries them).
struct THyphOptions {
    uint8_t Auto = 0;
    uint8_t Capitals = 1;  // words in capitals are hyphenated
    int32_t Zone = 360;    // twips
    int32_t Limit = 0;     // consecutive hyphenated lines, 0 no limit
};

// Display and edit options that the document reads and whose bits in the
// option words are not named yet; their defaults for now.
struct TDocSettings {
    bool ShowInactiveText = true;     // display option: dim the story that is not edited
    bool EditReadOnly = false;        // edit option: read-only documents may be edited
    bool SpotlightSuspended = false;  // global option that suspends the spotlight
    bool SpotlightCentres = false;    // the spotlight's centring option
    bool RememberViewModes = false;   // keep the view mode as the new-document setting
    bool NoHeadersFooters = false;    // print layout lays out no headers and footers
    bool KeepShapeRects = false;      // pagination keeps the shapes' requested rectangles

    // Edit option "Smart Cut & Paste": spaces follow edits at word edges.
    bool SmartCutPaste = true;
    // Edit option "Format without selection": commands on a collapsed range
    // take the word (or sentence) there.
    bool FormatWithoutSelection = false;
};
extern TDocSettings DocSettings;

// Fields made on the heap that the document frees when it is cleared or
// destroyed, unless they were freed before (an undo step or RemoveField
// frees a field it takes out). They are held by handle, so that one freed
// elsewhere reads as gone.
class TAdoptedFields {
public:
    TAdoptedFields() = default;
    ~TAdoptedFields();
    TAdoptedFields(const TAdoptedFields&) = delete;
    TAdoptedFields& operator=(const TAdoptedFields&) = delete;

    void Add(THandle field) { Handles.push_back(field); }
    // Frees the fields that still exist, in the order they came.
    void Clear();
    // Hands the handles that picked chooses over to another list (fields
    // moving into another document with the text that holds them).
    void MoveTo(TAdoptedFields& other, const std::function<bool(THandle)>& picked);

private:
    std::vector<THandle> Handles;
};

// The document window's maker; the window framework sets it. While it is
// not set, a document asked for with a window has none.
extern std::function<TDocFormBase*(TDoc& doc)> MakeDocForm;
// The open document of a file (the name made absolute and compared without
// case); the document dispatcher sets it. While it is not set, no document
// is open.
extern std::function<TDoc*(std::u16string_view fileName)> OpenDocumentOfFile;
// The document dispatcher's list of open documents: a document made with a
// window joins it (opened true) and every document leaves it when it is
// destroyed (opened false). The dispatcher sets it; while it is not set, no
// list is kept.
extern std::function<void(TDoc& doc, bool opened)> TrackOpenDocument;

// The screen's pixels per inch.
int32_t ScreenPixelsPerInch();

// The document is its model (below) and its parts, each declared in a
// header of its own: the file (document_file_state.h), the undo history
// (document_undo_history.h), the selection (document_selection_state.h),
// and the view (document_view_state.h). Code reads the parts' members as
// the document's own: doc.FileName, doc.UndoIndex, doc.Caret, doc.Zoom.
class TDoc : public TObject,
             public TDocFileState,
             public TDocUndoHistory,
             public TDocSelectionState,
             public TDocViewState {
public:
    // A document with one empty paragraph in the main story and one section
    // with default settings; with a window when asked and one can be made.
    explicit TDoc(bool withWindow = false);
    ~TDoc() override;

    // ---- the record ----
    int32_t Number = 0;                // serial number in this run, first document 1
    TOwnedList<TSection> Sections;     // in text order
    TRefList<TSection> SectionLookup;  // the same sections sorted by number
    // Where background spell-checking goes on; 0x7FFFFFFF starts again from
    // the end.
    int32_t SpellScanPar = 0x7FFFFFFF;
    TOwnedList<TTableRow> TableRows;
    // The fields of the document, in the order of their start markers after
    // each rebuild of the field index; AdoptField and undo steps free them.
    TRefList<TField> Fields;
    // Set when a locked-range field was adopted since the field list was
    // last cleared: without one no edit needs the locked-range check.
    bool MayHaveLockedFields = false;
    int32_t StoryParCounts[kStoryCount] = {1, 0, 0, 0};
    TDocFormBase* Form = nullptr;
    TDocProps Props;
    TStyleList Styles{this};
    THyphOptions HyphOptions;
    TStateFlags StateFlags;
    uint8_t ConstructionState = 0;  // bit 1 while the constructor runs
    int32_t DefaultLanguage = 0;    // language of new text; 0 none
    std::unique_ptr<TPostActions> PostActions;
    std::unique_ptr<TPostActions> PostActions2;
    int32_t DefaultTabStop = 720;
    TCharFormat NoteFormats[2];  // footnote and endnote reference marks
    uint8_t NoteSeparator = 3;
    TCharFormat NormalCharFormat;  // of the Normal style; first value -1 until computed
    // The automatic list numbers and labels must be recomputed.
    bool ListLabelsStale = false;
    TOwnedList<TAutoList> AutoLists;  // the automatic lists of the document
    // ---- shapes, bookmarks and field removal (document/document_objects.cpp) ----
    TOwnedList<TShape> Shapes;  // the shapes of the document
    // Sets the shape's document and appends it to the shape list; returns it.
    TShape* AddShape(std::unique_ptr<TShape> shape);
    // Takes the shape out of the list and frees it; a loaded picture leaves
    // the picture-memory total as it goes.
    void RemoveShape(TShape* shape);
    // Puts the shape list in drawing order: header/footer shapes first
    // (drawn beneath all others), then the rest, each group by z-order,
    // equal values keeping their order in the list.
    void SortShapes();

    // ---- copying shapes and their order (document/document_objects.cpp) ----
    // A new shape of this document with a copy of the source's properties
    // and picture (the source may belong to another document); added to the
    // shape list. None when the picture's data cannot be copied.
    TShape* CopyShape(TShape& source);
    // The z-order value that puts a shape in front of its layer.
    int32_t NextOrderValue(uint8_t layer);
    // A floating shape that takes part in the z-order leaves it (an undo
    // step closes its gap).
    void RemoveShapeFromOrder(TShape& shape);
    // The shape whose loaded picture was drawn least, skipping the given
    // shape; none when no other picture is loaded.
    TShape* OldestLoadedShape(const TShape* skip) const;
    // Adds a field made on the heap to the field list; the document frees
    // it when it is destroyed, unless it was freed before (by an undo step
    // or RemoveField). Returns it.
    TField* AdoptField(std::unique_ptr<TField> field);
    TAdoptedFields AdoptedFields;
    // The paragraphs of all stories (see the top), declared after the
    // objects their text names.
    TOwnedList<TPar> Pars;
    // Paragraphs put in or taken out since the cached indexes were last all
    // set (ParsInserted, ParsRemoved): a paragraph's index takes the shifts
    // logged after its own was set when it is read (IndexOfPar), so that an
    // edit costs no pass over the paragraphs behind it. A full log renumbers
    // every paragraph once and starts again.
    struct TParShift {
        int32_t At;
        int32_t Delta;  // paragraphs put in at At, or (negative) taken out from At
    };
    struct TParShiftLog {
        std::vector<TParShift> Shifts;
        uint32_t Base = 0;  // the stamp of the indexes set before Shifts[0]
    };
    TParShiftLog ParShiftLog;
    // What the destructor and ClearContent free, in that order.
    void FreeHistory();
    void FreeModel();
    // A visible bookmark of that name, case ignored (bookmark_names.cpp). The
    // index is rebuilt first, except while the document is read: the
    // reader keeps the sorted names itself.
    bool BookmarkExists(std::u16string_view name) const;
    // Removes both markers of the field from the text (wherever they
    // stand), takes it out of the field list and frees it, without an undo
    // step: the readers' repairs after loading. A field that is not in the
    // list is skipped. RemoveField (field_markers.cpp) is the recorded one.
    void RemoveFieldUnrecorded(TField* field);

    // ---- construction ----
    // Makes the document an empty new document ready for editing.
    void InitNewDocument();
    // Frees all content (the paragraphs of every story, fields, shapes,
    // lists, table rows, sections, styles, laid-out pages and the undo
    // history) and the document-wide settings a file gives, leaving the one
    // empty paragraph, the default section and the settings of a newly made
    // document, with the caret at the start. The file, name, window and view
    // stay. Opening does this when a reader fails part way.
    void ClearContent();
    // A new empty paragraph of the document with the default paragraph
    // format, not yet in Pars.
    std::unique_ptr<TPar> NewPar();
    // Appends a new paragraph to the end of a story and returns it.
    TPar* AddPar(int32_t story);
    // A new section with default settings, inserted at index of Sections;
    // the section index is rebuilt on next use.
    TSection* NewSection(int32_t index);
    // The section index and page geometry must be rebuilt.
    void SectionsChanged();

    // ---- state flags ----
    void PushState(TDocState n);
    void PushStateOff(TDocState n);
    void PushStateIf(TDocState n, bool on);
    void PushStatePair(TDocState a, TDocState b);
    void PopState();
    void PopStates(int32_t k);
    int32_t StateDepth() const { return StateStack.Top / 2; }
    bool State(TDocState n) const { return StateFlags[n] != 0; }
    // Marks and unmarks the document as being changed; an unexpected error
    // while marked closes it safely.
    void BeginGuardedEdit();
    void EndGuardedEdit();

    // ---- stories ----
    int32_t StoryOfPar(int32_t i) const;
    bool IsNotePar(int32_t i) const;
    int32_t StoryFirstPar(int32_t story) const;
    int32_t StoryLastPar(int32_t story) const;
    bool IsParInactive(int32_t i) const;
    TPar* Par(int32_t i) const { return Pars.Item(i); }

    // ---- styles ----
    TStyle* StyleAt(int32_t index) const;

    // ---- sections ----
    void RebuildSectionIndex();
    TSection* SectionOfPar(int32_t i);
    TSection* PageSectionOfPar(int32_t i);
    TSection* SectionOfPage(int32_t n);
    TSection* FirstSection() const { return Sections.First(); }
    TSection* LastSection() const { return Sections.Last(); }
    // The sections touched by the ranges, in order, without duplicates; the
    // caller owns the list.
    TList* SectionsInSelection(const TCompoundFragment& fragment);
    TList* SectionsInRange(const TDocRange& range);
    void CaretPageParams(TPageParams& params);
    void GetMaxPageSize(TMaxPageSize& size);
    void MergedSectionFormat(TSectionFormat& format);

    // ---- units, zoom and view ----
    void SetZoom(int32_t percent) { SetZoomKeepingView(percent, nullptr); }
    void SetZoomKeepingView(int32_t percent, const TRect* target);
    int32_t FittedZoom();
    void UpdateUnits();
    void SetViewMode(uint8_t mode);
    void EnterTempViewMode(uint8_t mode);
    void LeaveTempViewMode(bool restore);
    void TogglePrintPreview(bool on);
    void ScrollTo(TPoint point);
    // The scroll position kept inside the extent, the window's client area
    // showing as much of the view as it can.
    TPoint ClampScroll(TPoint point) const;
    void ScrollToY(int32_t y) { ScrollTo({Scroll.X, y}); }
    bool IsActiveDocument() const;
    void SetModified(bool value);
    bool IsModifiedOrFlagged() const { return Modified || State(kStateNewWithoutFile); }
    bool IsSpotlightOn() const;
    bool SpotlightCentring() const;
    void InvalidateSpotlight();
    void TouchSpotlight();
    bool IsReadOnly() const;
    bool RefuseIfReadOnly() const;

    // ---- names ----
    std::u16string MakeUntitledName();
    std::u16string TitleFromText(std::u16string_view defaultName, bool keepWhole);

    // ---- services of fields, lists, fonts and words ----
    // The fonts the document's font escapes name, as font fallback
    // (FontForChar, document/layout/font_fallback.h) collected them.
    TEscapeFonts EscapeFonts;
    // Whether paragraph i is a heading that can collapse the text below it.
    bool IsCollapsibleHeading(int32_t i) const;
    void RenumberLists();

    // ---- measuring fonts (document/layout/measuring_font.cpp) ----
    // Flags of SelectMeasuringFont.
    enum : uint32_t {
        kMeasureLayoutHeight = 0x1,  // the height at layout resolution, else the screen height
        kMeasureKerning = 0x2,       // load the kerning pairs when the size reaches the threshold
        kMeasureScriptFont = 0x4,    // a second font for superscript and subscript
        kMeasureSmallCaps = 0x8,     // small capitals are measured at 80 %
        kMeasurePassOn = 0x10,       // handed on to the font manager
    };
    // Makes the font of a character format current for measuring and
    // selects it into the measuring DC; caches the metrics that line
    // filling reads (below).
    void SelectMeasuringFont(const TCharFormat& format, uint32_t flags);
    // Copies the shared character format at offset (FindOrAddCharFormat)
    // and converts its size and kerning threshold from sixteenths to whole
    // units.
    void LoadCharFormat(TCharFormat& format, int32_t offset);
    // The measuring font's metrics and the state of line layout
    // (document/layout/measuring_font.h).
    TLineLayoutState LineLayout;
    // The manual hyphenation session (document/layout/hyphenation.h).
    THyphenSession HyphenSession;

    // ---- the field index (document/field_index.h) ----
    // The document's index over Fields. It caches what the text's markers
    // say, so the look-ups, const ones too, rebuild it first when it is
    // stale (state flag kStateFieldIndexStale).
    TFieldIndex& FieldIndex() const { return Index; }
    void RebuildFieldIndex() const { Index.RebuildFieldIndex(); }
    // The field's current range.
    const TDocRange& FieldRange(const TField& field) const { return Index.FieldRange(field); }
    void GetFieldRange(const TField& field, TDocRange& range) const { Index.GetFieldRange(field, range); }
    // A pooled list of the fields that may meet the range (see TFieldIndex).
    TList* FieldsInRange(const TDocRange& range) const { return Index.FieldsInRange(range); }
    TField* FindFieldAt(const TDocPos& pos, TDocRange* range, const TFieldKindSet* excluded, uint8_t kind,
                        uint8_t fieldClass) const {
        return Index.FindFieldAt(pos, range, excluded, kind, fieldClass);
    }
    TField* FindFieldOfTypeAt(const TDocPos& pos, uint8_t kind) const { return Index.FindFieldOfTypeAt(pos, kind); }
    // The innermost field of the class at the position (the end included
    // for note texts and header or footer texts), or none.
    TField* FindFieldOfClassAt(const TDocPos& pos, uint8_t fieldClass) const {
        return Index.FindFieldOfClassAt(pos, fieldClass);
    }
    void CollectFieldsInRanges(const TCompoundFragment* selection, const TDocRange& range, TList& list, uint8_t kind,
                               uint8_t fieldClass) const {
        Index.CollectFieldsInRanges(selection, range, list, kind, fieldClass);
    }
    bool HeaderFooterHasFieldOfKinds(const TFieldKindSet& kinds) const {
        return Index.HeaderFooterHasFieldOfKinds(kinds);
    }
    // Fills the per-selection field cache (TFieldIndex::Selection) from the
    // selection or at the caret.
    void CollectSelectionFields(uint8_t kind);
    // Takes a field out of the field list and the index before it is freed.
    // The extension hears of it (the editing state's link history forgets it).
    void ForgetField(TField* field);

    // ---- insertion and deletion (document/insert_delete.cpp) ----
    // The document's own forms of the primitives of document/insert_delete.h.
    TDocPos InsertContent(const TMemory& content, const TDocPos& pos, uint8_t flags, uint8_t story, int32_t parBreaks);
    bool DeleteRange(const TDocPos& start, int32_t flags, const TDocPos& end);
    TDocPos InsertText(std::span<const uint8_t> text, const TDocPos& pos, uint8_t flags, uint8_t options = 0);

    // ---- text input (document/typing.cpp) ----
    // Typing and replacing text are editing operations (editing/typing.h).
    int32_t TypingLanguage = INT32_MIN;  // a language chosen for typing; INT32_MIN none
    int32_t FixedNewTextLanguage = 0;    // the language new text takes under kStateFixedLanguage

    // ---- command entry (document/command_entry.cpp) ----
    // Runs the document command Code as one undoable operation. Data, Arg
    // and Value may hold pointers, whose meaning depends on the code. A
    // code this document model cannot serve yet raises ECommandNotAvailable
    // before anything changes.
    void Perform(uint8_t code, intptr_t data, int32_t extra, int32_t flags, intptr_t arg, intptr_t value);
    void PerformCmd(uint8_t code) { Perform(code, 0, 0, 0, 0, 0); }
    void PerformCmdData(uint8_t code, intptr_t data) { Perform(code, data, 0, 0, 0, 0); }
    void PerformCmdValue(uint8_t code, intptr_t data, intptr_t value) { Perform(code, data, 0, 0, 0, value); }
    void PerformCmdArgs(uint8_t code, intptr_t data, intptr_t arg, intptr_t value) {
        Perform(code, data, 0, 0, arg, value);
    }
    void PerformCmdFlags(uint8_t code, intptr_t data, int32_t flags, intptr_t arg, intptr_t value) {
        Perform(code, data, 0, flags, arg, value);
    }

    // ---- undo (document/operations.cpp) ----
    // Opens an operation of that kind on the stack of open operations.
    TOperation* BeginOperation(uint8_t kind);
    // Appends a step that has run to the current operation, or frees it
    // when none is open.
    void AddSubOperation(std::unique_ptr<TSubOperation> step);
    // Takes the top entry off the stack (none for a suspension entry); the
    // caller then applies the post-actions and ends it.
    std::unique_ptr<TOperation> PopOperation();
    // Pushes an operation, or none to suspend recording.
    void PushOpenOperation(std::unique_ptr<TOperation> op);
    // Makes a popped operation the newest history entry (dropping the redo
    // tail), or frees it when it has no steps.
    void EndOperation(std::unique_ptr<TOperation> op);
    // Undo and redo, with the grouping of typed words; without anything to
    // undo or redo they still run their closing sequence.
    void Undo(bool applyPost = true);
    void Redo();
    void UndoAll();
    void RedoAll();
    // Drop the operations up to and including the current one, or those
    // after it.
    void DiscardUndo();
    void DiscardRedo();
    bool ChangedSinceSafeCopy() const { return State(kStateChangedSinceSafeCopy); }
    // The marks: after a save (with the edit option "Undo after save" the
    // history stays), after a document was loaded into a window, when a
    // restored Safe Copy is opened, after a Safe Copy was written and after
    // a backup copy was made.
    void MarkSaved();
    void MarkLoaded();
    void MarkSafeCopyOpened();
    void MarkSafeCopyWritten();
    void MarkBackupMade();

    // ---- services of the undo steps (document/edit_services.cpp) ----
    // The post-actions record that edits write: the second one while
    // recording is suspended.
    TPostActions& CurrentPostActions();
    void StoreSelectionInPostActions();
    void InvalidateFromPar(int32_t i);
    void ApplyPostActions();
    void RelayoutParInPlace(int32_t i);
    void DiscardLines();
    // The paragraphs' cached indexes from i on.
    void RenumberParsFrom(int32_t i);
    // n paragraphs were put in at index at (they get their indexes), or
    // taken out from at on; the paragraphs behind move lazily.
    void ParsInserted(int32_t at, int32_t n);
    void ParsRemoved(int32_t at, int32_t n);
    // The paragraph's index now (TPar::Index): its cached index moved by the
    // shifts logged since it was set, checked, else looked for; -1 when the
    // paragraph is not in the document.
    int32_t IndexOfPar(const TPar& par) const;
    // Records that the paragraph stands at index now.
    void NoteParIndex(const TPar& par, int32_t index) const;
    void ClearTableCaches();
    // What the table questions remember between calls (table_queries.h).
    mutable TTableCaches TableCaches;
    void RestartSpellCheck();
    void RestartSpellCheckIfIdle();
    // ---- the edit history (document/edit_history.cpp) ----
    // A process-wide table of the five most recent edit positions of all
    // documents, which "Navigate among recent locations" walks. Recording a
    // position forgets the same position first and takes the place of the
    // oldest when the table is full; positions in headers and footers are
    // not recorded.
    void RecordEditPos(const TDocPos& pos);
    // Frees this document's slots at the position (paragraph and offset),
    // or inside one of the selection's ranges (ends included).
    void ForgetEditPos(const TDocPos& pos);
    void ForgetEditPosInSelection(const TCompoundFragment& selection);
    // Stored edit positions follow an edit.
    void ShiftEditPositions(const TDocRange& removed, const TDocRange& inserted);
    // Goes to the next recorded position after the caret in the order of
    // documents (by Number) and positions, wrapping around: activates its
    // document and places the caret there. With no recorded position the
    // caret stays where it is.
    void GoToPreviousEdit();
    // Gives the document another default language as a step of the open
    // operation; nothing when it is the same or no operation is open.
    void ChangeDefaultLanguage(int32_t language);
    void FinishTypedCharAnimation();
    // Input-method composition is typing (editing/typing.h).
    // Recomputes the automatically computed fields of a header or footer.
    void UpdateHeaderFooterFields(TField* headerFooter);
    // ==== caret, selection and the text at hand ====
    // The selection itself is a part (document_selection_state.h). Here:
    // placing the caret and selecting (document/caret.h), the formats at the
    // selection (selection_formats.h), statistics (statistics.h), the
    // highlight slots (document_selection_state.h), and the hidden-paragraph
    // queries they use (collapsed_headings.cpp). The questions about the
    // selection (caret.h), the ranges of stories and paragraphs
    // (selection_formats.h) and words, sentences and the text of ranges
    // (text_ranges.h) take the document.

    // ---- what the view services were asked (caret_view.cpp) ----
    TViewRequests ViewRequests;

    // ---- placing the caret and selecting (caret.cpp) ----
    // Positions of paragraph i, its end mark included.
    int32_t ParLength(int32_t i) const;
    // Raise EDocPosition unless the position (offset 0..length) or both
    // ends of the range lie in the document; oneStory also refuses a range
    // whose ends lie in different stories.
    void CheckPos(const TDocPos& pos) const;
    void CheckRange(const TDocRange& range, bool oneStory) const;
    void PlaceCaret(const TDocPos& pos, uint32_t flags);
    void PlaceCaretAt(int32_t par, int32_t offset, uint32_t flags, int32_t lineHint);
    void PlaceCaretAtPos(const TDocPos& pos, uint32_t flags) { PlaceCaretAt(pos.Par, pos.Offset, flags, kLineEarlier); }
    void PlaceCaretAtPosNextLine(const TDocPos& pos, uint32_t flags) {
        PlaceCaretAt(pos.Par, pos.Offset, flags, kLineLater);
    }
    void MoveCaretTo(const TDocPos& pos, int32_t mode, int32_t key);
    TDocRange NavigationRange() const;
    void SelectRange(int32_t startPar, int32_t startOffset, uint32_t flags, int32_t endOffset, int32_t endPar);
    void SelectDocRange(const TDocRange& range, uint32_t flags);
    void SelectInPar(int32_t par, int32_t offset, int32_t length, uint32_t flags);
    void SelectSpan(const TDocSpan& span, uint32_t flags);
    void SnapAnchor();
    void ClearSelection(uint32_t flags);
    void KeepSelectionRanges();
    void SplitRangesAtCells(TCompoundFragment& fragment) const;
    void SelectionChanged();
    // Without a selection, the current formats become those at the caret
    // (the character format only unless a typing format is kept).
    void TakeCaretFormats();
    // The active shape is dropped unless it is still selected and wraps
    // tight or through (only such a shape shows its wrap frame).
    void DropInvalidActiveShape();
    void NormalizeSelection(TCompoundFragment& fragment) const;
    void AdjustSelectionToTables();
    void ClampRange(TDocPos& start, TDocPos& end, bool tables) const;
    bool SameSelection(const TCompoundFragment& a, const TCompoundFragment& b) const;
    void RepaintFragment(const TCompoundFragment& fragment);
    void RepaintFragment(const TDocRange& range);
    void RepaintSelectionChange(const TDocRange& oldRange);
    // Where a caret key takes the caret, and the move itself, are editing
    // functions (editing/caret_moves.h).

    // ---- formats and objects at the selection (selection_formats.cpp) ----
    void MergedParFormat(const TCompoundFragment& fragment, TParFormat& format) const;
    void MergedParFormat(const TDocRange& range, TParFormat& format) const;
    void MergedCharFormat(const TCompoundFragment& fragment, TCharFormat& format) const;
    void MergedCharFormat(const TDocRange& range, TCharFormat& format) const;
    void CharFormatInPar(int32_t par, int32_t offset, TCharFormat& format);
    void CharFormatAt(const TDocPos& pos, TCharFormat& format) { CharFormatInPar(pos.Par, pos.Offset, format); }
    void CharFormatAtParPos(int32_t par, int32_t offset, TCharFormat& format) { CharFormatInPar(par, offset, format); }
    int32_t CharAttrAt(const TDocPos& pos, int32_t attr) { return CharAttrAtParPos(pos.Par, pos.Offset, attr); }
    int32_t CharAttrAtParPos(int32_t par, int32_t offset, int32_t attr);
    void UpdateTypingFormat(const TDocPos& pos, bool force);
    void StoreRangeEdgeFormats(const TDocRange& range);
    // The language given to new text (document/typing.cpp).
    void LanguageForNewText(int32_t& language) const;

    // ---- character and paragraph formatting (formatting.cpp) ----
    // The operations take a selection or a range: a given range wins, else
    // the given selection, else the document's selection. Each works inside
    // the open operation and only adds steps to it.
    //
    // Set by FormatFont with nothing selected: CurCharFormat then holds
    // attributes chosen for the next typed text.
    bool PendingTypingFormat = false;
    // Applies the defined attributes of format; flags bit 0 also clears the
    // selection kept in the post-actions record.
    void FormatFont(const TCompoundFragment* selection, const TDocRange* range, const TCharFormat& format,
                    int32_t flags = 0);
    // Gives the paragraphs of the selection or range the defined attributes.
    void FormatParagraphs(const TCompoundFragment* selection, const TDocRange* range, const TParFormat& format);
    // Stepping character values is an editing operation
    // (editing/formatting_steps.h).

    // ---- locked ranges, paragraph groups (builtin_styles.cpp) ----
    // Applying styles and built-in styles are editing operations
    // (editing/style_commands.h).
    //
    // Refuses with EEditRefused an edit of start..end that would change text
    // inside a locked range: a deletion that takes any of its characters, or
    // (start equal to end) an insertion at its start or inside it.
    void RefuseLockedEdit(const TDocPos& start, const TDocPos& end) const;
    // The run of neighbouring paragraphs around i, within its cell, section,
    // header or footer, or note story, that forms one box with it: kind 22
    // by the border set, kind 23 by the shading.
    void ParGroup(int32_t i, int32_t kind, int32_t& first, int32_t& last) const;
    void GetBorderGroup(int32_t i, int32_t& first, int32_t& last) const { ParGroup(i, 22, first, last); }
    void GetShadingGroup(int32_t i, int32_t& first, int32_t& last) const { ParGroup(i, 23, first, last); }

    // ---- field markers across edits (field_markers.cpp) ----
    // Puts the note texts of both note stories back into the order of their
    // reference marks (nothing while markers are taken out or state flag
    // kStateNoNoteSort is set).
    // Given the text of a note just put in (with its reference mark) while
    // the note texts were known to stand in order (NoteTextsInOrder), only
    // the new text's neighbours are read where they tell what the sorting
    // does.
    void SortNoteTexts(const TField* newText = nullptr);
    // The note texts stood as the last sorting left them, in the order of
    // their marks, and no marker has moved since: a new note of the story
    // is sorted by its neighbours alone.
    bool NoteTextsInOrder(int32_t story) const;
    // After steps that move no note text nor reference mark: the order the
    // last sorting found still holds.
    void KeepNoteTextOrder(bool held);
    // What the last sorting found, while FieldIndex().Changes equals
    // Changes: per note story (footnotes, endnotes) 1 when sorting moves
    // nothing, 2 when besides that two or more note texts stand packed from
    // the story's start in the order of their marks.
    struct TNoteOrder {
        uint64_t Changes = UINT64_MAX;
        uint8_t Found[2] = {};
    };
    TNoteOrder NoteOrder;
    // One recorded step for one marker of the field (which: 0 start, 1
    // end): present 1 takes it out of (par, offset); present 0 puts it in
    // there behind markersBefore of the escapes standing at the position
    // (0 in front of all, INT32_MAX behind all).
    void MoveFieldMarker(TField& field, int32_t par, int32_t markersBefore, uint8_t present, uint8_t which,
                         int32_t offset);
    // Puts both markers of a field of the document (AdoptField) into the
    // text as one recorded step: the start in front of every marker at its
    // position, the end behind every marker at its position, so that the
    // field encloses fields that begin or end at the same places.
    void InsertFieldMarkersAt(TField& field, int32_t startPar, int32_t endOffset, int32_t endPar, int32_t startOffset);
    // Removes both markers of the field as one recorded step (a shape
    // anchor's shape also leaves the drawing order and is marked deleted)
    // and keeps the selection in the post-actions record. A field that is
    // not in the field list is skipped. Outside an operation the removal is
    // not recorded (RemoveFieldUnrecorded).
    void RemoveField(TField* field);
    // Before an edit: takes out the markers at and between start and end
    // that must survive the edit (or removes their fields whole), by the
    // rules for inserting at a point (start = end, inserting) or deleting a
    // range. Every call is paired with ReattachFieldMarkers.
    void DetachFieldMarkers(const TDocPos& start, const TDocPos& end, bool inserting);
    // After the edit: puts the markers of the last DetachFieldMarkers back,
    // behind every marker there: a marker that stood at first goes back to
    // first, every other one to second.
    void ReattachFieldMarkers(const TDocPos& first, const TDocPos& second);
    // Runs move, which reorders paragraphs, with the markers of note and
    // header/footer texts standing at offset 0 of paragraph par taken out
    // and put back at offset 0 of the paragraph that stands there after
    // it. Not recorded: an undo step calls it from its own Undo.
    void KeepParStartMarkers(int32_t par, const std::function<void()>& move);
    // A marker taken out by DetachFieldMarkers and where it stood.
    struct TDetachedMarker {
        THandle Field = kNoHandle;
        uint8_t Which = 0;  // 0 start, 1 end
        TDocPos Pos;
    };
    // One list per DetachFieldMarkers not yet reattached, innermost last;
    // while any is open, note texts are not sorted.
    std::vector<std::vector<TDetachedMarker>> DetachedMarkers;

    // Recomputes every instruction field of one of the kinds that meets
    // the selection (or the range when no selection is given), as steps of
    // the open operation.
    void UpdateFields(const TCompoundFragment* selection, const TDocRange& range, const TFieldKindSet& kinds);

    // ---- split windows (document_view.cpp) ----
    // A split window whose panes follow jumps shows the jump in its other
    // pane too.
    void FollowIntoOtherPane();

    // ---- hyperlinks and the link history ----
    // The hyperlink operations, removing one link too, are editing
    // operations (editing/hyperlinks.h).

    // ---- drop-cap upkeep (field_markers.cpp) ----
    // Making and removing drop caps and keeping them out of the way of
    // typing are editing operations (editing/drop_caps.h).
    //
    // Removes the drop caps touching paragraph i that cannot stand: one
    // that spans paragraphs, does not start the paragraph or covers all of
    // it, one outside the main text or in a table, one holding a break or
    // control character, and a second one in the same paragraph. Every
    // insertion and deletion asks; a paragraph without field markers costs
    // nothing.
    void ValidateDropCaps(int32_t i);
    // The list commands are editing operations (editing/list_commands.h).

    // ---- row formats and table repair (table_repair.cpp) ----
    // Applies new row formats as one step (nothing when all are equal):
    // the cell alignment first, the edges snapped to the table's grid;
    // under kStateNormalizeAfterRowFormat the table is normalised after.
    void FormatRows(const TFormatRowsParams& request);
    // FormatRows for one row, without cell alignment and positions.
    void FormatRow(TTableRow& row, int32_t tablePar, const TTableRow& block);
    // Repairs the table holding paragraph i: edges on the grid, paddings of
    // the first row, vertical merges whole, no fully covered row, header
    // rows at the top. Bit 0 of the result is set when rows were deleted.
    // Nothing while kStateNoTableNormalize is held.
    int32_t NormalizeTable(int32_t i);
    // Where the pointer asks for a new row or column: editing/editing_state.h.

    // ---- typing at a row end ----
    // Splitting a table is an editing operation (editing/table_cells.h), and
    // so is stepping off a row's end before typing (editing/table_moves.h).
    // Tab moves between cells are editing operations (editing/table_moves.h).

    // ---- header and footer editing as the view shows it (header_footer_mode.cpp) ----
    // Entering and toggling the mode are editing operations
    // (editing/header_footer_editing.h).
    bool HeaderFooterMode() const { return HeaderFooterText != nullptr; }
    // Leaves header and footer editing: the caret goes back to the
    // remembered place, or to returnTo when it is given (kUndefined32 in
    // its paragraph means none). Nothing when the mode is off.
    void LeaveHeaderFooterMode(const TDocPos& returnTo);
    // Makes field (none: the header of the caret's page, else its footer)
    // the edited text on page pageIndex and puts the caret at its start.
    void EnterHeaderFooterMode(TField* field, int32_t pageIndex);
    // After a change: leaves the mode when the edited text is no longer its
    // page's header or footer, else edits it again, keeping the caret when
    // it still lies in the text.
    void RefreshHeaderFooterMode();
    // The caret's line within the edited footer's box; 0 otherwise.
    int32_t HeaderFooterCaretLine();
    // Scrolls the edited header or footer into view (the window's part).
    void ScrollToHeaderFooter();

    // ---- field values and field update (field_update.cpp) ----
    // The result of one field as it would be now (document/field_update.h).
    void ComputeFieldValue(TField& field, TField_UpdatedValue_Info& info, TFieldUpdateRun& run);
    // The idle-time update of header and footer fields that depend on page
    // counts: the counts are cached and the pages built again with them.
    // Unless forced, a document of 1000 pages or more waits until the user
    // has been idle for 30 seconds.
    void UpdateFieldsAfterPagination(bool forced);
    // Once pagination is complete: brings stale page and word counts of
    // header and footer fields up to date (long documents wait for rest).
    void UpdatePageCountFields(bool force);
    // Puts back the results the header/footer text's computed fields had
    // before UpdatePageFields gave them a page's values: pagination lays the
    // text out for each page only to measure it, and the text keeps one
    // state whatever page was laid out last.
    void RestorePageFields(TField* field);
    // The section and page that field values take and the counts header
    // and footer fields show (document/field_update.h).
    TFieldUpdateState FieldUpdate;
    // When the user last acted on the document (on UserActionClock); 0
    // never. The main window sets it.
    uint64_t LastUserActionTick = 0;

    // ---- statistics (statistics.cpp) ----
    // (The "Word count" message is an editing command:
    // editing/document_statistics.h.)
    void Statistics(bool progress, DocStatistics& stats);
    bool IsDragInProgress() const;

    // ---- showing more selections and the highlight slots (caret_view.cpp) ----
    void ShowMoreSelections();
    bool SelectionSlotShown(int32_t slot);
    void SwapSelectionSlot(int32_t slot);

    // ---- hidden paragraphs (collapsed_headings.cpp) ----
    int32_t UpdateCollapsedBlocks();
    bool IsParHidden(int32_t i) const;
    int32_t NearestVisiblePar(int32_t i) const;

    // ==== laid-out pages ====
    // The layout driver builds TPage boxes (document/layout/doc_paginate.cpp,
    // doc_fill_region.cpp, doc_header_footer.cpp); doc_relayout.cpp keeps
    // them current after edits; arrange_pages.cpp places them in the view.
    TList Pages;  // TPage items in page order; they go back to the page pool
    TPage* PageAt(int32_t i) const { return Pages.ItemAs<TPage>(i); }
    int32_t PageCount() const { return Pages.Count; }
    bool PaginationComplete = false;  // the last page is built
    // Noted when pagination completes in print layout: the page count.
    int32_t NotedPageCount = 0;

    // ---- building pages (doc_paginate.cpp) ----
    // Drops the pages from fromPage on and builds pages until the document
    // is complete or the page count exceeds lastPage.
    void Paginate(int32_t fromPage, int32_t lastPage);
    void PaginateToEnd();
    // Paginates until the end of paragraph i is placed.
    void PaginateToPar(int32_t par);
    // Paginates until the position's paragraph has its lines in boxes (or
    // the document is complete) and fills the position's line and page.
    void PaginateToPos(TDocPos& pos, int32_t lineChoice);
    // Releases every page to the pool; pagination is no longer complete.
    void ClearPages();
    // Drops the pages from fromPage on. Giving a page back to the pool
    // touches each of its boxes and lines, tens of thousands for the
    // later half of a long document, so the dropped pages wait in
    // RetiredPages, their lines reading as placed nowhere: each page built
    // afterwards gives back one of them, and complete pages give back the
    // rest.
    void RetirePages(int32_t fromPage);
    // Gives back up to count of the dropped pages; all of them when count
    // is negative.
    void ReleaseRetiredPages(int32_t count);
    TList RetiredPages;  // TPage items dropped and not given back yet
    // The sections' device page metrics and the largest page again, then
    // ClearPages.
    void RecalcPageMetrics();
    // Drops all lines and frees the page boxes.
    void FreeLayout();
    // Left and right page margins of a page of the section: swapped on
    // pages with an odd index when the section mirrors its margins.
    void PageMargins(const TSection& section, int32_t pageIndex, int32_t& left, int32_t& right) const;
    // The main text's last visible paragraph ends on the last page, which
    // has no pending footnotes or endnotes.
    bool PaginationDone();
    // The lines of pages 0 to page - 1 that are not header or footer lines.
    // Each page's count is kept until pagination builds that page again, so
    // that asking for the caret's page after typing counts only the pages
    // built since.
    int64_t LinesBeforePage(int32_t page);
    // LinesBefore[k]: the lines of the pages before page k.
    std::vector<int64_t> LinesBefore;

    // ---- headers and footers (doc_header_footer.cpp) ----
    // Header/footer kinds: the index into a section's six header/footer fields.
    enum : int32_t {
        kEvenHeader = 0,
        kHeader = 1,
        kEvenFooter = 2,
        kFooter = 3,
        kFirstHeader = 4,
        kFirstFooter = 5,
    };
    void LayOutHeadersFooters(TPage& page);
    void LayOutHeaderFooter(TPage& page, int32_t kind);
    // Computes the page-dependent field results (page number and the like)
    // inside a header/footer text range for page pageIndex.
    void UpdatePageFields(TField* field, int32_t pageIndex, TDocRange& range);

    // ---- relayout after edits (doc_relayout.cpp) ----
    // Every line of paragraph i was formatted for the first line's width and
    // none is a cut, section-mark or lone-section-break line.
    bool LinesUniform(int32_t i) const;
    // The paragraphs (indices in any order) were just given new formats,
    // keeping their lines in their boxes: invalidates from each, and when
    // the edit changed nothing else in the main text, notes them for
    // re-laying in place as RelayoutParInPlace does.
    void RelayoutParsInPlace(const std::vector<int32_t>& pars);
    // Re-lays the paragraphs that RelayoutParInPlace or RelayoutParsInPlace
    // noted (and those that list numbering relabelled from the first of
    // them on), once the edit is complete, when nothing else changed the
    // layout since: when each one's lines come out as many and as tall as
    // before, the new lines take the old ones' places and no page is built
    // again. The post-actions call it before they repaginate. (Formatting in
    // the middle of an edit would resolve the paragraph's runs under the
    // undo step's byte offsets.)
    void FinishRelayoutInPlace();
    // Paragraph i, whose list label changed, is re-laid in place with the
    // paragraphs noted when it follows the first of them in the main text:
    // then it is noted too and true is returned, and its lines stay in
    // their boxes until then.
    bool NoteRelabelledInPlace(int32_t i);
    int32_t InPlacePar = -1;         // the first paragraph noted; -1 none
    int32_t InPlaceLast = -1;        // the last paragraph noted
    uint32_t InPlaceStamp = 0;       // InvalidationStamp when it was noted
    uint32_t InvalidationStamp = 0;  // counts InvalidateFromPar calls

    // ---- placing pages in the view (arrange_pages.cpp) ----
    // Places the pages in the window's view: pages per row, row tops,
    // estimates for pages not yet built, the extent and the scroll bars.
    // Nothing happens without a window. Pages before fromPage, left as the
    // last arrangement placed them, keep their places when the view's
    // geometry is unchanged (the rows from the one holding fromPage on are
    // placed again).
    void ArrangePages(int32_t fromPage = 0);
    TRect ViewRect() const;  // the window's client area in view pixels
    // Page i's view rectangle: its own when built, else its estimate.
    TRect PageViewRect(int32_t i) const;
    int32_t FirstVisiblePage() const;
    int32_t LastVisiblePage() const;
    int32_t NearestVisiblePage() const;
    // The page (built or estimated) at a view point: of the row at its y,
    // the last page starting left of it, else the row's first.
    int32_t PageAtViewPoint(TPoint p) const;
    void SetZoomMode(uint8_t mode);
    // The draft views' text width in twips (cached until the layout changes).
    int32_t DraftTextWidth();
    int32_t DraftSideMargin() const;  // pixels
    // The largest page width, height and margins over the sections, pixels.
    void MaxPageExtents(TPageMetrics& extents);
    // Print layout shows pages cut to their content, without headers and
    // footers and with little space between them (a view option).
    bool HidesWhiteSpace() const;

    // ---- the caret and scrolling (caret_view.cpp) ----
    // The caret's bitmap: its top-left in view pixels and its shape.
    TPoint CaretPoint;
    TCaretShape CaretShape;
    // The character format the caret stands in and its font's ascent and
    // descent in pixels.
    TCharFormat CaretFormat{};
    int32_t CaretAscent = 0;
    int32_t CaretDescent = 0;
    // (caret x - 14, caret y - 2) sized (caret width + 28, caret height + 4).
    TRect CaretRect() const;
    bool IsCaretVisible() const;
    // Where the caret's laid-out line lies: its page, its number on the
    // page from 1 (header and footer lines counted apart from the others,
    // TPage::LineOrdinal), its number counted from the first page (the
    // lines of the pages before added), its top's distance from the top of
    // the page in twips, and the caret's column (characters from the line
    // start, from 1). False while the caret's line is not laid out.
    struct TCaretLinePlace {
        int32_t Page = 0;
        int32_t OnPage = 0;
        int64_t FromFirstPage = 0;
        int32_t Top = 0;
        int32_t Column = 0;
    };
    bool CaretLinePlace(TCaretLinePlace& place);
    void ComputeCaretPos();
    void UpdateCaretShape();
    // Moves the window's caret to the caret point; draws the caret bitmap
    // onto the window by inversion.
    void SetSystemCaretPos();
    void InvertCaret();
    // 0 a tenth of the window above the caret, 1 centred, 2 a tenth below,
    // 3 as little scrolling as needed.
    int32_t CaretPlacementMode() const;
    int32_t ScrollCaretIntoView(int32_t mode);
    void ScrollRectIntoView(TRect rect, int32_t mode, bool bar);
    void ScrollSelectionIntoView();
    bool IsRangeVisible(const TDocRange& range);
    TDocPos ParEndPos(int32_t i) const;
    // The position before pos; false (pos unchanged) at the document start.
    bool PrevCharPos(TDocPos& pos) const;
    // Lays the whole document out again from the caret's page and repaints.
    void Relayout();
    void RequestUiRefresh();

    // ---- painting the view (document/layout/doc_paint.cpp) ----
    // Paints the visible pages into the back buffer and copies them to the
    // window; with a changed fragment only the lines around its ranges. dc:
    // the window's paint DC, or the device painted straight into while
    // PaintsDirectly.
    void Paint(HDC dc, const TCompoundFragment* changed);
    void Paint(const TCompoundFragment* changed) { Paint(nullptr, changed); }
    void Repaint();
    // Asks the idle pass to repaint once delay ms have passed (now when 0).
    void ScheduleRepaint(int32_t delay);
    // The idle pass: repaints when a scheduled repaint is due.
    void RepaintIfDue();
    // Paints page i with its top-left corner at (x, y) of dc: the paper
    // (unless the view shows the desk's colour around it), then the page;
    // with a changed fragment only the lines around its ranges.
    void PaintPage(int32_t i, HDC dc, int32_t x, int32_t y, const TCompoundFragment* changed, bool fillPaper);
    // The page frame round a page's view rectangle (rect in the DC).
    void FramePage(HDC dc, const TRect& pageRect);
    // Recolours the highlight layers' regions in the back buffer.
    void DrawHighlights();
    // Dims and blurs the back buffer outside the spotlight's lines.
    void ApplySpotlight();
    // The edited shape's wrap polygon and its handles.
    void DrawWrapPointsOverlay();
    // Copies each rectangle of the changed-area region from the back buffer
    // to dc.
    void CopyChangedArea(HDC dc);
    // The window's part of the view in its client area.
    TRect ViewArea() const;
    // The window area a paint covers (the window's paint handler sets it),
    // or none.
    HRGN PaintClipRegion = nullptr;
    uint32_t RepaintDue = 0;  // tick count
    bool RepaintPending = false;
    bool PaintingSuspended = false;
    bool SpotlightCutToPage = false;
    bool SecondPaintRequested = false;
    bool HighlightLayer3Shown = false;
    // A program-wide flag of the document previewer: pages are rendered as
    // a preview picture (no page frames, the page colour around them).
    static bool RenderingPreview;
    // The range the spotlight shows.
    void SpotlightRect(TDocRange& range) const;

    // ---- painting (document/layout/view_paint.cpp) ----
    // The highlight regions of the selection layers (0 the main selection,
    // 1 to 3 the alternate slots, kInstanceLayer the other instances of the
    // selected text) while a paint runs; none otherwise.
    static constexpr int32_t kInstanceLayer = 4;
    HRGN HighlightRegions[kInstanceLayer + 1] = {};
    // Frames of selected floating shapes, made on demand during a paint.
    HRGN SelectedShapeRegion = nullptr;
    // The rectangles a partial paint actually repainted.
    HRGN ChangedRegion = nullptr;
    // The selection flash animation, 0..6; steps 3 and 5 frame the selection.
    uint8_t FlashStep = 0;
    // The highlight layer whose rectangles AddHighlightRect collects.
    int32_t CurrentHighlightLayer = 0;
    // A rectangle of selected text (back-buffer pixels): inflated by 2 in
    // flash steps 3 and 5 on layer 0, clipped to the back buffer's clip
    // rectangle, added to the current layer's highlight region.
    void AddHighlightRect(const TRect& rect);
    void AddHighlightBox(int32_t x, int32_t y, int32_t width, int32_t height) {
        AddHighlightRect(TRect{x, y, x + width, y + height});
    }
    // Clipped to the clip rectangle, added to the changed-area region.
    void AddChangedRect(const TRect& rect);
    // Painting goes straight into a device context (printing, previews):
    // no caret, no selection, no screen-only marks.
    bool PaintsDirectly() const { return State(kStateOffScreen); }
    // The PDF writer while the document is exported as PDF, else none.
    TPdfWriter* PdfTarget = nullptr;
    // Draws a picture into the PDF writer when one is set, else into dc
    // (flags as TDocGraphic::Draw takes them).
    void DrawGraphic(TDocGraphic& graphic, HDC dc, const TRect& rect, uint32_t flags);
    // Whether text is drawn through DirectWrite: it must be available, the
    // text rendering setting must ask for it, and the document must paint
    // for the screen, not into a PDF or straight into a device context.
    bool UsesDirectWrite() const;

    // ---- box painting (document/layout/box_paint.cpp) ----
    // The layers the current pass paints (TPaintPass bits); 0 between
    // paints, when a paint takes every layer.
    uint32_t PaintLayers = 0;
    // Table gridlines are drawn whatever the view option says (thumbnails).
    bool ForceGridlines = false;
    // The table box under the mouse, whose handles its pages show; none.
    TBox* HoveredTable = nullptr;
    // The anchor mark of the selected shape: the page it stands on (-1
    // none) and its rectangle in that page's device coordinates.
    int32_t AnchorMarkPage = -1;
    TRect AnchorMark;

    // What a higher layer keeps with the document: the state of the
    // editing operations (EditingState, editing/editing_state.h), made on
    // first use.
    std::unique_ptr<TDocExtension> Extension;

private:
    // The content of a new document: one empty paragraph in the main story,
    // one section with default settings and the note reference formats.
    void MakeEmptyContent();
    void UpdateSectionGeometry();
    TSection* SectionOfMainPar(int32_t i);
    int32_t LookupIndexOf(const TSection* s) const;
    // Lines and pages must be made anew (the view mode changed).
    void DiscardLayout();
    // Placing pages (arrange_pages.cpp): a page's height in the view, in
    // pixels, setting its hidden top; the row of pages at a view y.
    int32_t PageViewHeight(TPage& page, bool lastOfDocument);
    int32_t RowAt(int32_t y) const;

    mutable TFieldIndex Index{*this};
    TStateStack StateStack;
};

// A state flag pushed for the life of the object and popped on every path.
class TStateFlag {
public:
    // Sets flag n (or clears it when on is false) after pushing its value.
    TStateFlag(TDoc& doc, TDocState n, bool on = true) : Doc(doc) {
        if (on)
            Doc.PushState(n);
        else
            Doc.PushStateOff(n);
    }
    ~TStateFlag() { Doc.PopState(); }
    TStateFlag(const TStateFlag&) = delete;
    TStateFlag& operator=(const TStateFlag&) = delete;

private:
    TDoc& Doc;
};

std::unique_ptr<TDoc> CreateWindowedDoc();
std::unique_ptr<TDoc> CreateHiddenDoc();

// The document marked by BeginGuardedEdit and the nesting count.
TDoc* GuardedEditDoc();
int32_t GuardedEditDepth();
// The document whose guarded edit an exception ended, once (none afterwards
// or when no guarded edit failed): the main window closes it as damaged.
TDoc* TakeDamagedEditDoc();

// The document engine's start-up and shutdown, called once by the
// program's: the process-wide default format records are made, and what
// the engine keeps for the process is freed (nothing is left once the
// documents are gone).
void InitDocumentEngine();
void DoneDocumentEngine();

// The modes of FormatShapes (editing/shape_operations.h) and its moves in the
// drawing order.
enum TFormatShapesMode : int32_t {
    kFormatShapesProps = 0,  // new properties, one per shape
    kFormatShapesOrder = 4,  // a move in the drawing order
};
enum TShapeOrderMove : int32_t {
    kShapeForward = 0,
    kShapeBackward = 1,
    kShapeToFront = 2,
    kShapeToBack = 3,
};

// A floating shape whose anchor is in the text: it has a z-order value in
// its group (the header/footer shapes or the others).
bool ShapeInZOrder(const TShape& shape);
bool SameZOrderGroup(const TShape& a, const TShape& b);

// The drawing order of shapes (TDoc::SortShapes): header/footer shapes
// before the others, then the smaller z-order first.
bool ShapeDrawnBefore(const TShape& a, const TShape& b);

}  // namespace vlx
