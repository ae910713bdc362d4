#pragma once
// TDoc: one open document: the paragraphs of all its stories, its sections,
// style sheet, fields and table rows, its state flags, the state of its view
// (zoom, view mode, scroll position, print preview, spotlight, header/footer
// editing) and the records that undo, selection and layout keep in it.
//
// Stories: all paragraphs are in one list, Pars: main text, footnotes,
// endnotes, headers and footers, in that order; StoryParCounts holds the
// paragraph count of each.
//
// State flags: 170 one-byte switches. Code that needs one for the length of
// an action pushes it on the state stack and pops it afterwards (TStateFlag
// does both), so that nested actions restore the previous value.
//
// The members are split over document.cpp (construction, stories, state),
// document_sections.cpp (section index and apply-to choices),
// document_view.cpp (units, zoom, view modes, scrolling) and
// document_names.cpp (untitled names, titles).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/formats.h"
#include "document/position.h"
#include "document/section.h"
#include "foundation/date_time.h"
#include "foundation/geometry.h"
#include "foundation/list.h"
#include "foundation/memory.h"
#include "foundation/object.h"
#include "foundation/style_sheets.h"

namespace vlx {

class TCompoundFragment;
class TDocForm;
class TField;
class TPar;
class TPostActions;
class TRegFont;
class TSplitView_PaneData;
class TStrings;

// ---- stories ----
enum TStory : int32_t {
    kStoryMain = 0,
    kStoryFootnotes = 1,
    kStoryEndnotes = 2,
    kStoryHeaderFooter = 3,
    kStoryNone = 4,  // past the end of all four
};
inline constexpr int32_t kStoryCount = 4;

// ---- state flags ----
inline constexpr int32_t kStateFlagCount = 170;
// The flags whose meaning the document fixes; the code that uses the others
// names them.
enum TDocState : int32_t {
    kStateReadOnly = 1,            // opened read-only
    kStateOffScreen = 3,           // painting straight into a device context, no caret
    kStateScrollStoreOnly = 13,    // scroll changes are stored without repainting
    kStateNoWindow = 21,           // the document has no window
    kStateSectionIndexStale = 29,  // the section index must be rebuilt
    kStatePageGeometryStale = 30,  // the sections' page geometry must be rebuilt
    kStateNewWithoutFile = 51,     // a new document without a file
    kStateSectionEndLess1 = 63,    // section ends are counted one paragraph earlier
    kStateWindowed = 67,           // created with a window
    kStatePanelItemsKept = 137,    // keep the side panels' cached items at the caret
    kStateSpotlightUpdate = 158,   // update the spotlight after the next caret move
    kStateSpotlightHeld = 169,     // spotlight centring is suspended
};

// ---- codes ----
enum TDocFormat : uint8_t {
    kFormatRtf = 0,
    kFormatDoc = 1,
    kFormatDocx = 2,
    kFormatOdt = 3,
    kFormatCod = 4,
    kFormatWri = 5,
    kFormatTxt = 6,
};
enum TViewMode : uint8_t { kViewPrintLayout = 0, kViewDraft = 1, kViewDraftWrapped = 2 };
enum TZoomMode : uint8_t {
    kZoomPercent = 0,
    kZoomPageWidth = 1,
    kZoomTextWidth = 2,
    kZoomWholePage = 3,
    kZoomTwoPages = 4,
};
inline constexpr int32_t kMinZoom = 10;
inline constexpr int32_t kMaxZoom = 500;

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

// The largest page of the document in three kinds of units.
struct TMaxPageSize {
    int32_t WidthTwips = 0;
    int32_t HeightTwips = 0;
    int32_t WidthLayout = 0;  // sixteenths of a screen pixel at 100 %
    int32_t HeightLayout = 0;
    int32_t WidthPixels = 0;  // device pixels at the zoom
    int32_t HeightPixels = 0;
};

// Options of the configuration that the document reads. Their defaults
// until the configuration manager loads them.
struct TDocSettings {
    bool ShowInactiveText = true;     // display option: dim the story that is not edited
    bool EditReadOnly = false;        // edit option: read-only documents may be edited
    bool SpotlightSuspended = false;  // global option that suspends the spotlight
    bool SpotlightCentres = false;    // the spotlight's centring option
    bool RememberViewModes = false;   // keep the view mode as the new-document setting
    int32_t TxtEncoding = -1;         // load/save option "TxtEncoding"
    uint8_t TxtLineEnd = 0;           // load/save option "TxtLineEnd"
    int32_t NewDocIndex = 1;          // setting "NewDoc_Index"
    uint8_t ViewMode = 0;             // setting "ViewMode"
    uint8_t ViewModeTxt = 0;          // setting "ViewModeTXT"
    int32_t PreviewZoom = 100;        // print preview zoom and zoom mode
    uint8_t PreviewZoomMode = 0;
    std::u16string UserName;  // the user name setting
};
extern TDocSettings DocSettings;

// The document window's maker; the window framework sets it. While it is
// not set, a document asked for with a window has none.
extern std::function<TDocForm*(TDoc& doc)> MakeDocForm;

// The screen's pixels per inch.
int32_t ScreenPixelsPerInch();

class TDoc : public TObject {
public:
    // A document with one empty paragraph in the main story and one section
    // with default settings; with a window when asked and one can be made.
    explicit TDoc(bool withWindow = false);
    ~TDoc() override;

    // ---- the record ----
    uint8_t Modified = 0;
    uint8_t SavedViewMode = 0;  // view mode before a temporary mode
    TPoint SavedScroll;
    int32_t Number = 0;  // serial number in this run, first document 1
    TList Pars;          // TPar objects of all stories, owned
    // Where background spell-checking goes on; 0x7FFFFFFF starts again from
    // the end.
    int32_t SpellScanPar = 0x7FFFFFFF;
    TList TableRows;  // TTableRow objects, owned
    TList Fields;     // TField objects of the document, not owned
    int32_t StoryParCounts[kStoryCount] = {1, 0, 0, 0};
    TList Pages;  // laid-out pages, owned
    int32_t Zoom = 100;
    uint8_t PreviewSavedViewMode = 0;
    uint8_t PrintPreview = 0;
    uint8_t ViewMode = kViewPrintLayout;
    uint8_t Spotlight = 0;
    uint32_t SpotlightTime = 0;
    std::u16string FileName;
    uint8_t Format = kFormatRtf;
    int32_t TextEncoding = 1;
    uint8_t TextLineEnd = 0;
    uint8_t ZoomMode = kZoomPercent;
    TDocForm* Form = nullptr;
    TDocProps Props;
    TStyleList Styles{this};
    int32_t LayoutZoom = 100;
    int32_t ResY = 96;  // screen pixels per inch at the zoom
    int32_t ResX = 96;
    THyphOptions HyphOptions;
    int32_t PageCounters[3] = {1, 1, 1};  // read by pagination and note numbering
    TPoint Extent;                        // the whole view in pixels
    TPoint Scroll;                        // scroll position in pixels
    TMaxPageSize MaxPageSize;
    TDocPos Caret;
    TCompoundFragment* Selection = nullptr;  // from the fragment pool, owned
    TParFormat CurParFormat;
    TCharFormat CurCharFormat;
    uint8_t StateFlags[kStateFlagCount] = {};
    uint8_t ConstructionState = 0;  // bit 1 while the constructor runs
    // The undo history: TOperation objects, owned; the current and saved
    // index and the marks of the last Safe Copy and the last backup.
    TList Operations;
    int32_t CurrentOperation = -1;
    int32_t SavedOperation = -1;
    int32_t SafeCopyMark = kUndefined32;
    int32_t BackupMark = kUndefined32;
    uint8_t PendingUndoKind = 255;
    TDateTime LastBackupTime = 0;
    std::unique_ptr<TPostActions> PostActions;
    std::unique_ptr<TPostActions> PostActions2;
    int32_t DefaultTabStop = 720;
    TList Sections;              // TSection objects in text order, owned
    TList SectionLookup;         // the same sections sorted by number
    TCharFormat NoteFormats[2];  // footnote and endnote reference marks
    uint8_t NoteSeparator = 3;
    TField* HeaderFooterText = nullptr;  // the header/footer being edited
    int32_t HeaderFooterPage = 0;
    TDocPos HeaderFooterReturn;
    uint8_t TempViewMode = 0;  // a temporary view mode is in force
    TPoint PreviewSavedScroll;
    TCharFormat NormalCharFormat;  // of the Normal style; first value -1 until computed
    int32_t PreviewSavedZoom = 100;
    uint8_t PreviewSavedZoomMode = 0;
    std::unique_ptr<TSplitView_PaneData> SplitPane;
    int32_t SplitPosition = 5000;
    // The automatic list numbers and labels must be recomputed.
    bool ListLabelsStale = false;

    // ---- construction ----
    // Makes the document an empty new document ready for editing.
    void InitNewDocument();
    // A new empty paragraph with the default paragraph format, owned by the
    // document but not yet in Pars.
    TPar* NewPar();
    // Appends a new paragraph to the end of a story and returns it.
    TPar* AddPar(int32_t story);
    // A new section with default settings, inserted at index of Sections;
    // the section index is rebuilt on next use.
    TSection* NewSection(int32_t index);
    // The section index and page geometry must be rebuilt.
    void SectionsChanged();

    // ---- state flags ----
    void PushState(int32_t n);
    void PushStateOff(int32_t n);
    void PushStateIf(int32_t n, bool on);
    void PushStatePair(int32_t a, int32_t b);
    void PopState();
    void PopStates(int32_t k);
    int32_t StateDepth() const { return StateStackTop / 2; }
    bool State(int32_t n) const { return StateFlags[n] != 0; }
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
    TPar* Par(int32_t i) const { return Pars.ItemAs<TPar>(i); }

    // ---- styles ----
    TStyle* StyleAt(int32_t index) const;

    // ---- sections ----
    void RebuildSectionIndex();
    TSection* SectionOfPar(int32_t i);
    TSection* PageSectionOfPar(int32_t i);
    TSection* SectionOfPage(int32_t n);
    TSection* FirstSection() const { return Sections.ItemAs<TSection>(0); }
    TSection* LastSection() const { return Sections.ItemAs<TSection>(Sections.Count - 1); }
    // The sections touched by the ranges, in order, without duplicates; the
    // caller owns the list.
    TList* SectionsInSelection(const TCompoundFragment& fragment);
    TList* SectionsInRange(const TDocRange& range);
    void CaretPageParams(TPageParams& params);
    void GetMaxPageSize(TMaxPageSize& size);
    void MergedSectionFormat(TSectionFormat& format);
    uint8_t ApplyToChoices(TStrings* strings, uint8_t allowed);
    bool HasSelection() const;

    // ---- units, zoom and view ----
    void SetZoom(int32_t percent) { SetZoomKeepingView(percent, nullptr); }
    void SetZoomKeepingView(int32_t percent, const TRect* target);
    int32_t FittedZoom();
    void UpdateUnits();
    int32_t TwipsToPixelsX(int32_t twips) const;
    int32_t TwipsToPixelsY(int32_t twips) const;
    TRect TwipsRectToPixels(const TRect& rect) const;
    int32_t ScaledTwipsToPixelsX(int32_t twips, int32_t percent) const;
    int32_t ScaledTwipsToPixelsY(int32_t twips, int32_t percent) const;
    int32_t PixelsToTwipsX(int32_t pixels) const;
    int32_t PixelsToTwipsY(int32_t pixels) const;
    int32_t ApplyZoom(int32_t v) const;
    int32_t ApplyLayoutZoom(int32_t v) const;
    int32_t FontHeightPixels(int32_t halfPoints) const;
    void SetViewMode(uint8_t mode);
    void EnterTempViewMode(uint8_t mode);
    void LeaveTempViewMode(bool restore);
    void TogglePrintPreview(bool on);
    void ScrollTo(TPoint point);
    void ScrollToY(int32_t y) { ScrollTo({Scroll.X, y}); }
    TPoint ClampScroll(TPoint point) const;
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
    std::u16string DocFileName() const { return FileName; }
    std::u16string MakeUntitledName();
    std::u16string TitleFromText(std::u16string_view defaultName, bool keepWhole);

    // ---- services of fields, lists, fonts and words ----
    // The first font that covers ch: the given font, then (with search) the
    // fonts the document uses, then every registered font; none when no font
    // covers it.
    TRegFont* FontForChar(char16_t ch, TRegFont* font, bool search);
    bool FontCoversChar(TRegFont* font, char16_t ch) const;
    // The run of consecutive paragraphs sharing paragraph i's border set.
    void GetBorderGroup(int32_t i, int32_t& first, int32_t& last) const;
    void RenumberLists();
    // The field's current range.
    TDocRange* FieldRange(TField* field) const;
    // The innermost field of the class whose range holds the position (the
    // end included for note texts and header or footer texts), or none.
    TField* FindFieldOfClassAt(const TDocPos& pos, uint8_t fieldClass) const;
    // The sentence around the position.
    TDocRange SentenceAt(const TDocPos& pos) const;
    // The address, e-mail address or file name around the position; length
    // 0 when there is none.
    TDocSpan LinkOrFileAt(const TDocPos& pos) const;

private:
    void UpdateSectionGeometry();
    TSection* SectionOfMainPar(int32_t i);
    int32_t LookupIndexOf(const TSection* s) const;
    // Lines and pages must be made anew (the view mode changed).
    void DiscardLayout();

    uint16_t* StateStack = nullptr;
    int32_t StateStackCapacity = 0;  // bytes
    int32_t StateStackTop = 0;       // bytes in use
};

// A state flag pushed for the life of the object and popped on every path.
class TStateFlag {
public:
    // Sets flag n (or clears it when on is false) after pushing its value.
    TStateFlag(TDoc& doc, int32_t n, bool on = true) : Doc(doc) {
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

}  // namespace vlx
