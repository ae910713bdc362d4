// The document object: construction, stories, the state stack, the
// services of fields, fonts and words that paragraphs ask of it, the
// document's names, and the engine's start-up and shutdown.

#include "document/document.h"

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
#include "foundation/char_classes.h"
#include "foundation/config_manager.h"
#include "foundation/exception.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/settings.h"
#include "graphics/font_manager.h"
#include "graphics/format_records.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/files.h"
#include "platform/shell/special_folders.h"

namespace vlx {

// Builds a document from one empty paragraph and one default section, returns it to that state for
// reuse, and tears it down again. Paragraphs of the stories share one list, and StoryParCounts is
// the sole record of where a story begins, so inserting a paragraph must update both. Structural
// changes set stale flags instead of recomputing indexes on the spot. State flags are changed for
// a while by a push and restored by a matching pop in reverse order. Guarded edits and the number
// of the next untitled document are kept outside the document object, so its destructor has to
// withdraw the pointers that refer to it.
TDocSettings DocSettings;
std::function<TDocFormBase*(TDoc& doc)> MakeDocForm;
std::function<TDoc*(std::u16string_view fileName)> OpenDocumentOfFile;
std::function<void(TDoc& doc, bool opened)> TrackOpenDocument;

namespace {

// Numbers are handed out by incrementing first, so the first document gets 1, and a number is not
// reused after its document closes.
int32_t DocumentCounter = 0;

// The guard is shared by the whole program: nested guarded edits raise the depth, and the pointer
// is dropped when the depth returns to 0.
TDoc* GuardedDoc = nullptr;
int32_t GuardedDepth = 0;
// Holds the first document whose guarded edit ended in an exception, until TakeDamagedEditDoc
// collects it or the document is destroyed.
TDoc* DamagedDoc = nullptr;

// The state stack starts with room for 16 entries.
constexpr int32_t kInitialStateStackBytes = 32;

}  // namespace

// The lambda runs on the first call and its result is kept, so a later change of the screen's
// resolution is not seen. Without a usable display context or a positive reading the answer is 96.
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
    // This bit stays set while the constructor runs and is cleared at its end, so code called from
    // here can tell that the document is not complete yet.
    ConstructionState |= 2;
    Number = ++DocumentCounter;
    // A negative saved encoding means that none was chosen, and 1 is used for it.
    TextEncoding = LoadSaveOptions.TxtEncoding < 0 ? 1 : LoadSaveOptions.TxtEncoding;
    TextLineEnd = static_cast<uint8_t>(LoadSaveOptions.TxtLineEnd);
    NormalCharFormat = UndefinedCharFormat();
    NormalCharFormat[0] = -1;
    CurParFormat = DefaultParFormat();
    CurCharFormat = DefaultCharFormat();

    // Capacity and Top count bytes, while Entries is indexed in 16-bit units: 32 bytes are 16
    // entries, hence the halving here and in the push and pop.
    StateStack.Entries.reset(new uint16_t[kInitialStateStackBytes / 2]);
    StateStack.Capacity = kInitialStateStackBytes;
    LastBackupTime = Now();

    // The content must exist before MakeDocForm is called below, because the window maker receives
    // this document.
    MakeEmptyContent();
    PostActions = std::make_unique<TPostActions>();
    PostActions2 = std::make_unique<TPostActions>();

    // The document counts as windowless until a form has really been made. A missing hook, or one
    // that returns null, leaves it that way.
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
    // Nothing has been computed for the new content, so these start as stale.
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
    // This also runs for a document without a window, whose opening was not announced, so the hook
    // must accept a close without an earlier open.
    if (TrackOpenDocument) TrackOpenDocument(*this, false);
    // The program-wide pointers are cleared before anything is freed, or TakeDamagedEditDoc and
    // GuardedEditDoc could hand out a destroyed document.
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
        // The back pointer is cut before the delete, so the form's destructor cannot reach into a
        // document that is half torn down.
        Form->Doc = nullptr;
        if (Form->OwnedByDocument) delete Form;
        Form = nullptr;
    }
    FreeHistory();
    ClearPages();
    FontManager().ForgetDocument(this);
}

// An empty document still has one paragraph in the main story and one section. The caller must
// have emptied Pars and Sections first, since this adds to them while setting the counts afresh.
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
    // CurrentOperation is a plain pointer and is reset along with the open operations, so that it
    // does not outlast them.
    OpenOperations.Clear();
    CurrentOperation = nullptr;
    Operations.Clear();
}

// The paragraphs, the objects they hold and the sections over them.
void TDoc::FreeModel() {
    // The pages go back to their pool before the paragraphs whose lines
    // they hold.
    ClearPages();
    // Paragraphs go before the fields, shapes, lists and rows that their text refers to, and the
    // sections go last.
    Pars.Clear();
    AdoptedFields.Clear();
    Shapes.Clear();
    AutoLists.Clear();
    TableRows.Clear();
    SectionLookup.Clear();
    Sections.Clear();
}

// Empties the document for reuse while its window, zoom and state stack stay as they are. Pointers
// into the model are dropped before FreeModel frees what they point to.
void TDoc::ClearContent() {
    // In the destructor's order: the history first, then the model.
    FreeHistory();
    // With no steps left, -1 stands for no position in the history, for the undo index and the
    // saved mark alike.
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
    // These are reset by hand because the constructor does not run again; a setting left out here
    // would carry over from the previous content.
    FileInfo = TDocFileInfo{};
    HyphOptions = THyphOptions{};
    DefaultTabStop = 720;
    DefaultLanguage = 0;
    NoteSeparator = 3;
    ListLabelsStale = false;

    MakeEmptyContent();
    SectionsChanged();
    // The old caret could name a paragraph that no longer exists.
    Caret = TDocPos{};
}

std::unique_ptr<TDoc> CreateWindowedDoc() { return std::make_unique<TDoc>(true); }
std::unique_ptr<TDoc> CreateHiddenDoc() { return std::make_unique<TDoc>(false); }

// Turns fresh or already loaded content into a new, untouched document. Text and styles that are
// present are kept; the missing parts are filled in.
void TDoc::InitNewDocument() {
    Props.Author = GeneralOptions.UsrName;
    Props.LastSavedBy = GeneralOptions.UsrName;
    Props.CreationTime = Now();
    Props.ModificationTime = Props.CreationTime;
    // Held while the document is set up, then back to what they were (a
    // document without a window keeps kStateNoWindow).
    for (const TDocState n : {kStateScrollStoreOnly, kStateKeepViewRect, kStateViewChanging, kStateNoWindow})
        PushState(n);
    // These three are set directly, so the final pops do not restore them: the view is released
    // and caret refresh switched on explicitly further down.
    StateFlags[kStateKeepView] = 1;
    StateFlags[kStateCaretRefresh] = 0;
    StateFlags[kStatePageFieldUpdates] = 0;
    if (Pars.Count > 0 && Par(0)->Length == 0) {
        TPar* first = Par(0);
        // The size escape comes before the paragraph mark because an attribute applies to what
        // follows it.
        first->AppendCode(kCharSize, 20);
        first->AppendSpecialChar(kCharParEnd);
    }
    UpdateUnits();
    // A sheet that came with the content wins over the default one; the Normal style is ensured in
    // both cases.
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

// Appends at the end of the story. If the story starts at paragraph 3 and has 2 paragraphs, the
// new one gets index 5 and whatever stood at 5 moves to 6. An unknown story throws before anything
// changes.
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

// An index out of range is clamped: a negative one puts the section first, one past the end puts
// it last.
TSection* TDoc::NewSection(int32_t index) {
    auto section = std::make_unique<TSection>(this);
    section->SetDefaults();
    TSection* result = Sections.Insert(std::clamp(index, 0, Sections.Count), std::move(section));
    SectionsChanged();
    return result;
}

// Must follow a change to the list of sections or to the paragraphs they cover; the stale data is
// marked here, not rebuilt.
void TDoc::SectionsChanged() {
    StateFlags[kStateSectionIndexStale] = 1;
    StateFlags[kStatePageGeometryStale] = 1;
}

// ---- state flags ----

void TDoc::PushState(TDocState n) {
    VLX_ASSERT(n >= 0 && n < kStateFlagCount);
    // The stack doubles when full, so the 17th nested push takes it from 32 to 64 bytes. The old
    // entries are copied before reset frees them.
    if (StateStack.Top >= StateStack.Capacity) {
        const int32_t capacity = StateStack.Capacity * 2;
        auto* grown = new uint16_t[size_t(capacity / 2)];
        std::memcpy(grown, StateStack.Entries.get(), size_t(StateStack.Top));
        StateStack.Entries.reset(grown);
        StateStack.Capacity = capacity;
    }
    // An entry keeps the state number in its low byte and the old flag in bit 15: state 5 that was
    // on is stored as 0x8005, and the pop reads back 5 and 1. Flags must therefore be 0 or 1, and
    // state numbers must stay below 256.
    StateStack.Entries[StateStack.Top / 2] = uint16_t(n | (StateFlags[n] << 15));
    StateStack.Top += 2;
    StateFlags[n] = 1;
}

// The push saves the old value and sets the flag, which is then cleared; one PopState undoes both.
void TDoc::PushStateOff(TDocState n) {
    PushState(n);
    StateFlags[n] = 0;
}

// The flag is read before the push, which would otherwise have set it to 1. A state that is
// already on stays on even when the argument is false.
void TDoc::PushStateIf(TDocState n, bool on) {
    const bool set = on || StateFlags[n];
    PushState(n);
    StateFlags[n] = set;
}

// Needs two pops, of which the first restores b.
void TDoc::PushStatePair(TDocState a, TDocState b) {
    PushState(a);
    PushState(b);
}

void TDoc::PopState() {
    // A pop without its push is a fault of the caller; it must not reach
    // below the stack.
    VLX_ASSERT(StateStack.Top > 0);
    if (StateStack.Top <= 0) return;
    StateStack.Top -= 2;
    const uint16_t e = StateStack.Entries[StateStack.Top / 2];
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
// Taking the document also clears it, so a failure is reported once.
TDoc* TakeDamagedEditDoc() { return std::exchange(DamagedDoc, nullptr); }
int32_t GuardedEditDepth() { return GuardedDepth; }

// ---- stories ----

int32_t TDoc::StoryOfPar(int32_t i) const {
    // Takes off the story sizes one after another until the index falls below zero. With sizes 3,
    // 0 and 2, index 4 becomes 1, 1 and then -1, which is the third story; an empty story is
    // passed over.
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

// For an empty story this is one less than its first paragraph, so a loop from first to last runs
// zero times. A story number out of range counts as empty.
int32_t TDoc::StoryLastPar(int32_t story) const {
    const int32_t count = story >= 0 && story < kStoryCount ? StoryParCounts[story] : 0;
    return StoryFirstPar(story) + count - 1;
}

bool TDoc::IsParInactive(int32_t i) const {
    if (State(kStateOffScreen) || PrintPreview || !DocSettings.ShowInactiveText) return false;
    const int32_t story = StoryOfPar(i);
    if (story == kStoryNone) return false;
    // While a header or footer is edited the other stories are inactive; otherwise the header and
    // footer story is.
    return HeaderFooterText ? story != kStoryHeaderFooter : story == kStoryHeaderFooter;
}

// ---- styles ----

TStyle* TDoc::StyleAt(int32_t index) const { return Styles.ValidIndex(index) ? Styles.Style(index) : nullptr; }

// ---- services of fonts, fields and words ----

void TDoc::RenumberLists() { RenumberDocLists(*this); }

void TDoc::CollectSelectionFields(uint8_t kind) { Index.CollectSelectionFields(kind, Selection.get(), Caret); }

// ---- the engine's start-up and shutdown ----

void InitDocumentEngine() {
    (void)DefaultCharFormat();
    (void)UndefinedCharFormat();
    (void)DefaultParFormat();
    (void)UndefinedParFormat();
}

// InitDocumentEngine just calls the getters of the default formats, which leaves nothing to
// release.
void DoneDocumentEngine() {}

// ---- names: untitled names and titles taken from the text ----

namespace {

// Indexed by the document's file format code, so the order matters; a code beyond the table falls
// back to .rtf.
constexpr const char16_t* kFormatExtensions[] = {u".rtf", u".doc", u".docx", u".odt", u".cod", u".wri", u".txt"};

// Strips spaces and no other white space; CleanTitle has already turned tabs and other control
// characters into spaces.
std::u16string Trim(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return std::u16string(s.substr(b, e - b));
}

// Control characters, and unless whole also the characters that file names
// cannot hold, become spaces; the result is trimmed.
std::u16string CleanTitle(std::u16string text, bool keepWhole) {
    for (char16_t& c : text)
        if (c < 32 || (!keepWhole && FileNameCharSet().Contains(c))) c = u' ';
    return Trim(text);
}

// A folder of that name counts as existing too.
bool FileExists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// Finds a free path in the user's documents folder without creating the file. The shared index
// moves on even after a success, so two unsaved documents in a row get different names.
std::u16string TDoc::MakeUntitledName() {
    const std::u16string extension = Format < std::size(kFormatExtensions) ? kFormatExtensions[Format] : u".rtf";
    const std::u16string folder = AddBackslash(GetSpecialFolder(CSIDL_PERSONAL));
    for (int32_t attempt = 0;; ++attempt) {
        int32_t& index = GlobalDynamicOptions.NewDoc_Index;
        // The index runs from 1 to 99 and wraps, so 100 attempts try the whole cycle. After that
        // the attempt count itself is used, giving Doc100, Doc101 and so on, and the search goes
        // beyond the two-digit names.
        const int32_t number = attempt < 100 ? index : attempt;
        const std::u16string name = FormatW(u"Doc%.2d%s", {number, extension});
        index = index + 1 >= 100 ? 1 : index + 1;
        std::u16string path = folder + name;
        if (!FileExists(path)) return path;
    }
}

// Takes the first sentence of the first main-story paragraph that yields text. With keepWhole the
// result is a plain title; otherwise it becomes a file name with the folder and extension of
// defaultName.
std::u16string TDoc::TitleFromText(std::u16string_view defaultName, bool keepWhole) {
    std::u16string title;
    const int32_t last = std::min(StoryLastPar(kStoryMain), Pars.Count - 1);
    for (int32_t i = 0; i <= last && title.empty(); ++i) {
        TPar* par = Par(i);
        // A length of 1 is just the paragraph's end mark.
        if (par->Length <= 1) continue;
        TDocPos pos;
        MakeParStartPos(i, pos);
        const TDocRange sentence = SentenceAt(*this, pos);
        if (sentence.Start.Par != i) continue;
        const int32_t from = std::clamp(sentence.Start.Offset, 0, par->Length);
        // A sentence that runs on into a later paragraph is cut at the end of this one, and the
        // clamps keep the copied length from going negative.
        const int32_t to = sentence.End.Par == i ? std::clamp(sentence.End.Offset, from, par->Length) : par->Length;
        std::u16string text;
        {
            const TPlainText plain(*par);
            text.assign(plain.Text + from, size_t(to - from));
        }
        while (!text.empty() && (text.back() == u'.' || text.back() == u'!' || text.back() == u'?')) text.pop_back();
        // A sentence of nothing but end punctuation leaves this empty, and the loop tries the next
        // paragraph.
        title = std::move(text);
    }
    title = CleanTitle(std::move(title), keepWhole);
    if (title.empty()) return std::u16string(defaultName);
    if (keepWhole) return title;
    const size_t slash = defaultName.rfind(u'/');
    const size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
    const size_t dot = defaultName.rfind(u'.');
    const std::u16string_view folder = defaultName.substr(0, nameStart);
    // The dot must lie in the name part: in "a.b/name" it belongs to the folder, and there is no
    // extension.
    const std::u16string_view extension =
            dot != std::u16string_view::npos && dot >= nameStart ? defaultName.substr(dot) : std::u16string_view();
    // The title gets at most 100 characters, and fewer when the path is long: a folder of 200 and
    // an extension of 4 leave 52. The lower bound of 0 keeps the conversion to size_t from
    // wrapping.
    const int64_t room =
            std::max<int64_t>(0, std::min<int64_t>(100, 256 - int64_t(folder.size()) - int64_t(extension.size())));
    if (int64_t(title.size()) > room) title.resize(size_t(room));
    // Cutting may leave a space at the end, which would stand in front of the extension.
    title = CleanTitle(std::move(title), false);
    return std::u16string(folder) + title + std::u16string(extension);
}

}  // namespace vlx
