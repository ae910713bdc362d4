#pragma once
// The command system: every user action is a command id. The command
// manager owns the id space, the document that commands act on (the target
// stack), and answers the two questions that menus, command bars, hot keys,
// panels and the dispatcher ask before they show or run a command: is it
// available now, and why not (a reason code), and is it checked.
//
// Availability questions nest (one rule asks about another command), so
// each question has a slot of its own on a small reason stack; the outer
// question's reason stays in the first slot above the base.
//
// Facts about the target document's selection are computed at most once
// per interface refresh pass (TUiRefreshPass); outside a pass every query
// computes them afresh.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/geometry.h"

namespace vlx {

class TDoc;
class TMenu;

// ---- the id blocks ----
struct TCommandBlock {
    int32_t First;
    int32_t Last;
};
inline constexpr TCommandBlock kBlockFile{100, 2999};
inline constexpr TCommandBlock kBlockEdit{3000, 5999};
inline constexpr TCommandBlock kBlockView{6000, 8999};
inline constexpr TCommandBlock kBlockParagraph{9000, 11999};
inline constexpr TCommandBlock kBlockFont{12000, 14999};
inline constexpr TCommandBlock kBlockObjects{15000, 17999};
inline constexpr TCommandBlock kBlockWindows{90000, 92999};
inline constexpr TCommandBlock kBlockHelp{100000, 102999};
inline constexpr TCommandBlock kBlockToolbarItems{150100, 150240};
inline constexpr int32_t kFirstParamCommand = 200000;

inline constexpr bool InBlock(int32_t id, TCommandBlock block) { return id >= block.First && id <= block.Last; }

// Toolbar-only items that are never available.
inline constexpr int32_t kCmdToolbarSeparator = 150100;
inline constexpr int32_t kCmdToolbarRowBreak = 150101;

// Parameterised commands.
inline constexpr int32_t kCmdAddFavorite = 200600;
inline constexpr int32_t kCmdOpenWebAddress = 202500;
inline constexpr int32_t kCmdGoTo = 203600;
inline constexpr int32_t kCmdSetParValue = 204000;
inline constexpr int32_t kCmdInsertPictureFiles = 204500;
inline constexpr int32_t kCmdZoom = 206100;
inline constexpr int32_t kCmdZoomStep = 206200;
inline constexpr int32_t kCmdStyle = 209050;
inline constexpr int32_t kCmdLanguage = 209100;
inline constexpr int32_t kCmdOutlineLevel = 209150;
inline constexpr int32_t kCmdFont = 212100;
inline constexpr int32_t kCmdFontSize = 212200;
inline constexpr int32_t kCmdTableCellValue = 215100;

// ---- reason codes (their texts complete "This command is currently
// unavailable because %s.") ----
inline constexpr uint8_t kReasonNoDocument = 0;
inline constexpr uint8_t kReasonNothingToSave = 1;
inline constexpr uint8_t kReasonNoneToSave = 2;
inline constexpr uint8_t kReasonNotPrintLayout = 3;
inline constexpr uint8_t kReasonSinglePage = 4;
inline constexpr uint8_t kReasonNothingToUndo = 5;
inline constexpr uint8_t kReasonNothingToRedo = 6;
inline constexpr uint8_t kReasonNoSelection = 7;
inline constexpr uint8_t kReasonRowEnds = 8;
inline constexpr uint8_t kReasonClipboardEmpty = 9;
inline constexpr uint8_t kReasonAllVisible = 10;
inline constexpr uint8_t kReasonMultipleSelection = 11;
inline constexpr uint8_t kReasonSingleParagraph = 12;
inline constexpr uint8_t kReasonHasTables = 13;
inline constexpr uint8_t kReasonNoteEnd = 14;
inline constexpr uint8_t kReasonComplexFields = 15;
inline constexpr uint8_t kReasonBreaks = 16;
inline constexpr uint8_t kReasonIsScrapDoc = 17;
inline constexpr uint8_t kReasonScrapDocEmpty = 18;
inline constexpr uint8_t kReasonNoFontFormat = 19;
inline constexpr uint8_t kReasonNoParFormat = 20;
inline constexpr uint8_t kReasonFormatBrush = 21;
inline constexpr uint8_t kReasonHeaderFooter = 22;
inline constexpr uint8_t kReasonNotesSelected = 23;
inline constexpr uint8_t kReasonPrintPreview = 24;
inline constexpr uint8_t kReasonFullScreen = 25;
inline constexpr uint8_t kReasonDraftWrap = 26;
inline constexpr uint8_t kReasonFewDocuments = 27;
inline constexpr uint8_t kReasonSeveralNotes = 32;
inline constexpr uint8_t kReasonNoFile = 73;
inline constexpr uint8_t kReasonNoCopiedFormat = 74;
inline constexpr uint8_t kReasonNoDeletableDocument = 109;
inline constexpr uint8_t kReasonMixedLanguages = 76;
inline constexpr uint8_t kReasonHeadersOnly = 89;
inline constexpr uint8_t kReasonShapes = 104;
inline constexpr uint8_t kReasonBlankStart = 107;
inline constexpr uint8_t kReasonReadOnly = 110;
inline constexpr int32_t kReasonCount = 112;
// The slot value of a question that gave no reason.
inline constexpr uint8_t kNoReason = 255;

// ---- selection facts ----
enum TSelectionFact : int32_t {
    kFactCutsFields = 0,       // a paragraph-spanning field or bookmark is cut by the selected paragraphs
    kFactHasBreaks = 1,        // a selected paragraph holds a page, column or section break
    kFactInNote = 2,           // the caret or a range's start lies in a note
    kFactWordAtCaret = 3,      // the word at the caret is not empty
    kFactRowEndsOnly = 4,      // every selected range is table end-of-row marks only
    kFactNoteEnd = 5,          // a range holds the closing mark of a note text
    kFactJoinedRanges = 6,     // the selected ranges join into one
    kFactSeveralNotes = 7,     // several notes are selected
    kFactAtRowEnd = 8,         // the caret or whole selection is on a row's end mark
    kFactSelectionInTable = 9  // the caret is in a table and every selection stays in it
};
inline constexpr int32_t kSelectionFactCount = 10;

// Mouse tools (the pointer mode of the main window).
inline constexpr int32_t kMouseToolNone = 0;
inline constexpr int32_t kMouseToolFormatBrush = 2;

// What availability reads of the panels, managers and options that come
// with the main window. Each answer defaults to the state of a program that
// has just started with nothing open in its panels.
struct TCommandEnvironment {
    bool FormatWithoutSelection = false;  // the "Format without selection" edit option
    bool SyncScrolling = false;           // "Synchronized scrolling" of side-by-side windows (90401)
    bool FontFormatCopied = false;
    bool ParFormatCopied = false;
    // The clipboard holds data in a format the program pastes; by default
    // it asks the clipboard for text, pictures or files.
    std::function<bool()> ClipboardHasData;
    // The Rodovi Doze holds something (its commands' availability); nothing
    // to paste or empty while unset.
    std::function<bool()> ScrapDocHasContent;
    bool MainWindowEnabled = true;
    bool ProjectOpen = false;
    bool FullScreen = false;
    int32_t SelectedDocsInBar = 0;  // documents selected in the document bar
};

// ---- parameter records of the parameterised commands (the caller owns
// them; handlers only read them) ----
struct TZoomParam {  // 206100
    int16_t Percent = 100;
    uint8_t Mode = 0;  // 0 a percentage, else a fitted zoom
};
struct TZoomStepParam {  // 206200
    uint8_t Larger = 0;
    TPoint Anchor{};
    int32_t Step = 10;  // percent
};
struct TTextParam {  // 202500 address, 209050 style, 212100 font, 212200 size
    std::u16string Text;
};
struct TValueParam {  // 204000, 209100, 209150, 212300-212500 (-1 undefined), 215100
    int32_t Value = 0;
};

class TCommandManager;
// The handler of a block of plain commands.
using TBlockHandler = std::function<void(TCommandManager& manager, int32_t id)>;

class TCommandManager {
public:
    TCommandManager();

    // ---- dispatch ----
    // Runs the command when it is available; a disabled command is ignored.
    // Either way the last command time is stamped.
    void Execute(int32_t id);
    void ExecuteWithParam(int32_t id, const void* param);
    // Monotonic milliseconds of the last dispatch (0 before the first).
    int64_t LastCommandTime = 0;
    bool SinceLastCommand(int64_t milliseconds) const;
    // The handler of the plain block holding the id (100-2999 ... 100000-102999);
    // nullptr for ids outside them.
    static TBlockHandler* HandlerOf(int32_t id);
    // Set by handlers that changed what the interface shows; the main
    // window's idle pass refreshes and clears it.
    bool UiRefreshRequested = false;
    // Side-by-side zoom kept for the next side-by-side arrangement.
    int32_t SideBySideZoom = 100;
    uint8_t SideBySideZoomMode = 0;

    // ---- the target document ----
    TDoc* CommandTargetDocument() const;
    void PushCommandTarget(TDoc* doc);
    void PopCommandTarget();

    // ---- availability ----
    bool IsCommandEnabled(int32_t id);
    // The reason left by the last outer question that answered false;
    // kNoReason when it gave none.
    uint8_t DisabledReason() const { return reasons[1]; }
    // 0 not checked, 1 checked, 2 mixed (the selection holds differing
    // values).
    int32_t IsCommandChecked(int32_t id);
    bool GetSelectionFact(int32_t fact);

    // ---- the interface refresh pass ----
    void BeginRefreshPass();
    void EndRefreshPass();
    bool RefreshRunning() const { return refreshRunning; }
    // How many selection facts were computed (not read from the cache).
    int64_t FactComputations = 0;

    // Set while the Customize Toolbars dialog is open.
    bool ToolbarCustomizing = false;

    // ---- menus (command_menus.cpp) ----
    // Brings every item of the menu up to date (enabled, checked, visible,
    // caption with its hot key), then its accelerator letters: a popup's
    // every time, the main menu's the first time only.
    void UpdateMenu(TMenu* menu);
    bool MainMenuAcceleratorsResolved = false;
    TCommandEnvironment Environment;

    static bool IsReadOnlyException(int32_t id);
    static bool IsBrushFormatCommand(int32_t id);
    // An id that changes the document (read-only gate).
    static bool IsModifyingCommand(int32_t id);

    // The reason stack's depth; deeper questions answer false without a
    // reason.
    static constexpr int32_t kReasonDepth = 16;

private:
    void Zoom(TDoc& doc, const TZoomParam& param);
    void ZoomStep(TDoc& doc, const TZoomStepParam& param);
    void ApplyStyleByName(TDoc& doc, const std::u16string& name);
    void ApplyFontAttribute(TDoc& doc, int32_t id, const void* param);
    void StampCommandTime();

    bool Route(int32_t id, TDoc* doc);
    bool RouteParam(int32_t id, TDoc* doc);
    bool FileBlock(int32_t id, TDoc* doc);
    bool EditBlock(int32_t id, TDoc* doc);
    bool ViewBlock(int32_t id, TDoc* doc);
    bool ParagraphBlock(int32_t id, TDoc* doc);
    bool FontBlock(int32_t id, TDoc* doc);
    bool ObjectBlock(int32_t id, TDoc* doc);
    bool WindowBlock(int32_t id, TDoc* doc);

    // The common conditions: each leaves its reason when it fails.
    bool Fail(uint8_t reason);
    bool NeedDoc(TDoc* doc);
    bool NeedNoShapes(TDoc* doc);
    bool NeedNoHeaderFooter(TDoc* doc);
    bool NeedSelection(TDoc* doc);
    bool NeedNoBrush();
    bool NeedNoPreview(TDoc* doc);
    bool NeedPrintLayout(TDoc* doc);
    bool NeedFactFalse(int32_t fact, uint8_t reason);
    bool NeedFactTrue(int32_t fact, uint8_t reason);
    bool ClipboardHasPastableData() const;
    bool ScrapDocHasContent() const { return Environment.ScrapDocHasContent && Environment.ScrapDocHasContent(); }

    bool ComputeFact(TDoc& doc, int32_t fact);

    std::vector<TDoc*> targets;
    std::array<uint8_t, kReasonDepth> reasons{};
    int32_t reasonTop = 0;
    std::array<uint8_t, kSelectionFactCount> facts{};
    bool refreshRunning = false;
};

// The single command manager, made on first use.
TCommandManager& CommandManager();

// The two entry points of every way of giving a command.
void ExecuteCommand(int32_t id);
void ExecuteCommandWithParam(int32_t id, const void* param);

// Whether 202500 may hand the address on: web, mail and file addresses
// (a file is opened by the program's link rule, which asks first for files
// that could do harm); every other scheme is refused.
bool IsOpenableAddress(std::u16string_view text);

// Installs the command manager's answers for the document model: running a
// command for a document (RunUiCommandHook) and its checked state
// (IsCommandCheckedHook).
void InstallCommandManager();

// The interface refresh pass: the active document is the target for its
// duration and selection facts are cached.
class [[nodiscard]] TUiRefreshPass {
public:
    TUiRefreshPass();
    ~TUiRefreshPass();
    TUiRefreshPass(const TUiRefreshPass&) = delete;
    TUiRefreshPass& operator=(const TUiRefreshPass&) = delete;

private:
    bool outer;
};

}  // namespace vlx
