// The document object: construction, stories, the state stack and the
// services of fields, fonts and words that paragraphs ask of it.

#include "document/document.h"
#include "document/guarded_edit.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "document/collapsed_headings.h"
#include "document/edit_history.h"
#include "document/field.h"
#include "document/layout/doc_form.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/layout/view_preview.h"
#include "document/list_numbering.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/operations/background_spelling.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/settings.h"
#include "graphics/font_manager.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/files.h"

namespace vlx {

TDocSettings DocSettings;
std::function<TDocFormBase*(TDoc& doc)> MakeDocForm;
std::function<TDoc*(std::u16string_view fileName)> OpenDocumentOfFile;
std::function<void(TDoc& doc, bool opened)> TrackOpenDocument;

namespace {

int32_t DocumentCounter = 0;

TDoc* GuardedDoc = nullptr;
int32_t GuardedDepth = 0;
TDoc* DamagedDoc = nullptr;

// The state stack starts with room for 16 entries.
constexpr int32_t kInitialStateStackBytes = 32;

}  // namespace

int32_t ScreenPixelsPerInch() {
    static const int32_t dpi = [] {
        HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        const int32_t n = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
        if (screen) DeleteDC(screen);
        return n > 0 ? n : 96;
    }();
    return dpi;
}

// ---- construction ----

TDoc::TDoc(bool withWindow) {
    ConstructionState |= 2;
    Number = ++DocumentCounter;
    TextEncoding = LoadSaveOptions.TxtEncoding < 0 ? 1 : LoadSaveOptions.TxtEncoding;
    TextLineEnd = static_cast<uint8_t>(LoadSaveOptions.TxtLineEnd);
    NormalCharFormat = UndefinedCharFormat();
    NormalCharFormat[0] = -1;
    CurParFormat = DefaultParFormat();
    CurCharFormat = DefaultCharFormat();

    StateStack.reset(new uint16_t[kInitialStateStackBytes / 2]);
    StateStackCapacity = kInitialStateStackBytes;
    LastBackupTime = Now();

    MakeEmptyContent();
    PostActions = std::make_unique<TPostActions>();
    PostActions2 = std::make_unique<TPostActions>();

    StateFlags[kStateNoWindow] = 1;
    SetZoom(100);
    if (withWindow && MakeDocForm) {
        Form = MakeDocForm(*this);
        if (Form) {
            StateFlags[kStateNoWindow] = 0;
            StateFlags[kStateWindowed] = 1;
            if (TrackOpenDocument) TrackOpenDocument(*this, true);
        }
    }
    SplitPane = std::make_unique<TSplitView_PaneData>();
    for (const TDocState n :
         {kStateSectionIndexStale, kStatePageGeometryStale, kStateFieldIndexStale, kStateDocMapStale})
        StateFlags[n] = 1;
    ConstructionState &= ~2;
}

// The members go in their declared order (document.h): the paragraphs, the
// objects their text names, the sections. The parts that TDoc inherits are
// destroyed after the members, so the history, whose steps look into the
// model, is freed here first.
TDoc::~TDoc() {
    if (TrackOpenDocument) TrackOpenDocument(*this, false);
    if (DamagedDoc == this) DamagedDoc = nullptr;
    if (GuardedDoc == this) {
        GuardedDoc = nullptr;
        GuardedDepth = 0;
    }
    ForgetDocEditPositions(*this);
    ForgetCollapsedBlocks(*this);
    ForgetViewPreviewState(*this);
    ForgetSpellPass(*this);
    // The window goes with its document; a record kept by its maker
    // outlives it and must not reach the freed model.
    if (Form && Form->Doc == this) {
        Form->Doc = nullptr;
        if (Form->OwnedByDocument) delete Form;
        Form = nullptr;
    }
    FreeHistory();
    ClearPages();
    FontManager().ForgetDocument(this);
}

void TDoc::MakeEmptyContent() {
    Pars.Add(NewPar());
    for (int32_t& count : StoryParCounts) count = 0;
    StoryParCounts[kStoryMain] = 1;

    auto section = std::make_unique<TSection>(this);
    section->SetDefaults();
    Sections.Add(std::move(section));

    for (TCharFormat& f : NoteFormats) {
        f = UndefinedCharFormat();
        f[kCharVerticalScript] = 1;
    }
}

// Open operations (a command cut short) go first, then the history, while
// the objects their steps refer to still exist.
void TDoc::FreeHistory() {
    OpenOperations.Clear();
    CurrentOperation = nullptr;
    Operations.Clear();
}

// The paragraphs, the objects they hold and the sections over them.
void TDoc::FreeModel() {
    // The pages go back to their pool before the paragraphs whose lines
    // they hold.
    ClearPages();
    Pars.Clear();
    AdoptedFields.Clear();
    Shapes.Clear();
    AutoLists.Clear();
    TableRows.Clear();
    SectionLookup.Clear();
    Sections.Clear();
}

void TDoc::ClearContent() {
    // In the destructor's order: the history first, then the model.
    FreeHistory();
    UndoIndex = -1;
    SavedMark = -1;
    SafeCopyMark = BackupMark = kUndefined32;
    Selection->Clear();
    SelectedShapes.Clear();
    CarriedShapes.Clear();
    ActiveShape = nullptr;
    RememberedRanges.Clear();
    HeaderFooterText = nullptr;
    FreeModel();
    Fields.Clear();
    MayHaveLockedFields = false;
    Index.Clear();
    Styles.FreeObjects();

    // What a file sets for the whole document.
    Props = TDocProps{};
    FileInfo = TDocFileInfo{};
    HyphOptions = THyphOptions{};
    DefaultTabStop = 720;
    DefaultLanguage = 0;
    NoteSeparator = 3;
    ListLabelsStale = false;

    MakeEmptyContent();
    SectionsChanged();
    Caret = TDocPos{};
}

std::unique_ptr<TDoc> CreateWindowedDoc() { return std::make_unique<TDoc>(true); }
std::unique_ptr<TDoc> CreateHiddenDoc() { return std::make_unique<TDoc>(false); }

void TDoc::InitNewDocument() {
    Props.Author = GeneralOptions.UsrName;
    Props.LastSavedBy = GeneralOptions.UsrName;
    Props.CreationTime = Now();
    Props.ModificationTime = Props.CreationTime;
    // Held while the document is set up, then back to what they were (a
    // document without a window keeps kStateNoWindow).
    for (const TDocState n : {kStateScrollStoreOnly, kStateKeepViewRect, kStateViewChanging, kStateNoWindow})
        PushState(n);
    StateFlags[kStateKeepView] = 1;
    StateFlags[kStateCaretRefresh] = 0;
    StateFlags[kStatePageFieldUpdates] = 0;
    if (Pars.Count > 0 && Par(0)->Length == 0) {
        TPar* first = Par(0);
        first->AppendCode(kCharSize, 20);
        first->AppendSpecialChar(kCharParEnd);
    }
    UpdateUnits();
    if (Styles.Count == 0) Styles.Assign(StyleManager().DefaultSheet());
    Styles.EnsureNormalStyle();
    Selection->Clear();
    if (Caret.Par < 0 || Caret.Par >= Pars.Count) Caret = TDocPos{};
    PlaceCaretAtPos(Caret, 0);
    StateFlags[kStateKeepView] = 0;
    for (const TDocState n : {kStateSetUpAsNew, kStateScrollUntouched, kStateCaretRefresh, kStateUntouched,
                              kStateNewWithoutFile, kStateNewDocInitialised})
        StateFlags[n] = 1;
    PopStates(4);
}

std::unique_ptr<TPar> TDoc::NewPar() { return std::make_unique<TPar>(this); }

TPar* TDoc::AddPar(int32_t story) {
    if (story < kStoryMain || story >= kStoryCount) throw Exception(vlx::Format("There is no story %d.", {story}));
    const int32_t at = std::min(StoryFirstPar(story) + StoryParCounts[story], Pars.Count);
    TPar* par = Pars.Insert(at, NewPar());
    ParsInserted(at, 1);
    ++StoryParCounts[story];
    SectionsChanged();
    // The paragraphs of the later stories moved.
    StateFlags[kStateFieldIndexStale] = 1;
    return par;
}

TSection* TDoc::NewSection(int32_t index) {
    auto section = std::make_unique<TSection>(this);
    section->SetDefaults();
    TSection* result = Sections.Insert(std::clamp(index, 0, Sections.Count), std::move(section));
    SectionsChanged();
    return result;
}

void TDoc::SectionsChanged() {
    StateFlags[kStateSectionIndexStale] = 1;
    StateFlags[kStatePageGeometryStale] = 1;
}

// ---- state flags ----

void TDoc::PushState(TDocState n) {
    VLX_ASSERT(n >= 0 && n < kStateFlagCount);
    if (StateStackTop >= StateStackCapacity) {
        const int32_t capacity = StateStackCapacity * 2;
        auto* grown = new uint16_t[size_t(capacity / 2)];
        std::memcpy(grown, StateStack.get(), size_t(StateStackTop));
        StateStack.reset(grown);
        StateStackCapacity = capacity;
    }
    StateStack[StateStackTop / 2] = uint16_t(n | (StateFlags[n] << 15));
    StateStackTop += 2;
    StateFlags[n] = 1;
}

void TDoc::PushStateOff(TDocState n) {
    PushState(n);
    StateFlags[n] = 0;
}

void TDoc::PushStateIf(TDocState n, bool on) {
    const bool set = on || StateFlags[n];
    PushState(n);
    StateFlags[n] = set;
}

void TDoc::PushStatePair(TDocState a, TDocState b) {
    PushState(a);
    PushState(b);
}

void TDoc::PopState() {
    // A pop without its push is a fault of the caller; it must not reach
    // below the stack.
    VLX_ASSERT(StateStackTop > 0);
    if (StateStackTop <= 0) return;
    StateStackTop -= 2;
    const uint16_t e = StateStack[StateStackTop / 2];
    StateFlags[TDocState(e & 255)] = uint8_t(e >> 15);
}

void TDoc::PopStates(int32_t k) {
    for (int32_t i = 0; i < k; ++i) PopState();
}

void TDoc::BeginGuardedEdit() {
    GuardedDoc = this;
    ++GuardedDepth;
}

void TDoc::EndGuardedEdit() {
    // Ended by an exception on its way out: the document may be damaged.
    if (std::uncaught_exceptions() > 0 && !DamagedDoc) DamagedDoc = this;
    if (GuardedDepth > 0) --GuardedDepth;
    if (GuardedDepth == 0) GuardedDoc = nullptr;
}

TDoc* GuardedEditDoc() { return GuardedDoc; }
TDoc* TakeDamagedEditDoc() { return std::exchange(DamagedDoc, nullptr); }
int32_t GuardedEditDepth() { return GuardedDepth; }

// ---- stories ----

int32_t TDoc::StoryOfPar(int32_t i) const {
    for (int32_t s = 0; s < kStoryCount; ++s) {
        i -= StoryParCounts[s];
        if (i < 0) return s;
    }
    return kStoryNone;
}

bool TDoc::IsNotePar(int32_t i) const {
    const int32_t s = StoryOfPar(i);
    return s == kStoryFootnotes || s == kStoryEndnotes;
}

int32_t TDoc::StoryFirstPar(int32_t story) const {
    int32_t first = 0;
    for (int32_t s = 0; s < std::min(story, kStoryCount); ++s) first += StoryParCounts[s];
    return first;
}

int32_t TDoc::StoryLastPar(int32_t story) const {
    const int32_t count = story >= 0 && story < kStoryCount ? StoryParCounts[story] : 0;
    return StoryFirstPar(story) + count - 1;
}

bool TDoc::IsParInactive(int32_t i) const {
    if (State(kStateOffScreen) || PrintPreview || !DocSettings.ShowInactiveText) return false;
    const int32_t story = StoryOfPar(i);
    if (story == kStoryNone) return false;
    return HeaderFooterText ? story != kStoryHeaderFooter : story == kStoryHeaderFooter;
}

// ---- styles ----

TStyle* TDoc::StyleAt(int32_t index) const { return Styles.ValidIndex(index) ? Styles.Style(index) : nullptr; }

// ---- services of fonts, fields and words ----

void TDoc::RenumberLists() { RenumberDocLists(*this); }

void TDoc::CollectSelectionFields(uint8_t kind) { Index.CollectSelectionFields(kind, Selection.get(), Caret); }

}  // namespace vlx
