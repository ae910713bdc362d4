#pragma once
// The status bar at the bottom of the main window: up to 21 panels about
// the active document (caret, modification, typing mode, icons, language,
// spelling, counts, file size, writing time, speed and target, the view
// modes, the zoom slider and value, colour mode, notifications). Panels
// are shortcuts when clicked, show hints, and the bar doubles as a progress
// bar and a message line during long operations.
//
// The bar only measures, lays out, paints and reacts: the main window's
// refresh pass fills State and the panel texts (UpdateStatusBarTexts).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "ui/framework/custom_controls.h"

namespace vlx {

class THyperBox;
class TPopupMenu;
struct THyperBoxHLink;

inline constexpr int32_t kStatusPanelCount = 21;
// Panels by index (the index is also the bit of the panel masks).
enum TStatusPanelIndex : int32_t {
    kSbPage = 0,
    kSbLine = 1,
    kSbModified = 2,
    kSbInsert = 3,
    kSbIcons = 4,
    kSbLanguage = 5,
    kSbSpelling = 6,
    kSbCharsNoSpaces = 7,
    kSbChars = 8,
    kSbWords = 9,
    kSbFileSize = 10,
    kSbWritingTime = 11,
    kSbWritingSpeed = 12,
    kSbTarget = 13,
    kSbDraft = 14,
    kSbDraftWrapped = 15,
    kSbPrintLayout = 16,
    kSbZoomSlider = 17,
    kSbZoom = 18,
    kSbColorMode = 19,
    kSbNotifications = 20,
};
inline constexpr uint32_t kClickableStatusPanels = 0x1DE7EF;
inline constexpr uint32_t kDefaultStatusPanels = 0x1FC075;
inline constexpr uint32_t kAllStatusPanels = (1u << kStatusPanelCount) - 1;
inline constexpr uint8_t kNoStatusPanel = 255;
// The names shown in the customisation list.
std::string_view StatusPanelName(int32_t panel);

// The parts of the zoom slider.
enum TZoomPart : uint8_t { kZoomMinus = 0, kZoomTrack = 1, kZoomThumb = 2, kZoomPlus = 3 };

// Display modes.
enum TStatusDisplay : uint8_t { kStatusPanels = 0, kStatusProgress = 1, kStatusMessage = 2 };

// What the refresh pass tells the bar about the program and the active
// document.
struct TStatusState {
    bool HasDocument = false;
    bool ReadOnly = false;
    bool SaveEnabled = false;
    bool Modified = false;
    bool Overwrite = false;
    uint8_t ViewMode = 0;  // 0 print layout, 1 draft, 2 draft wrapped to the window
    bool PrintPreview = false;
    bool HasSelection = false;
    int32_t SelectedDocs = 0;  // documents selected in the document bar
    int32_t SectionCount = 1;
    bool EditingHeaderFooter = false;  // a header, footer or note text is being edited
    bool HasBookmarks = false;
    int32_t Zoom = 100;
    bool SpellingOn = false;
    uint8_t SpellingState = 0;  // 1 to 5
    uint8_t SpellingFrame = 0;  // animation while checking
    uint8_t Icons = 0;          // bit 0 Safe Copy created, 1 restored from a Safe Copy, 2 encrypted
    bool NotificationExists = false;
    bool NotificationUnread = false;
    bool Blink = false;  // the blink phase of the notification icon and a reached target
    bool LanguagesInstalled = false;
    // The writing target: amount (0 none), unit (0 characters without
    // spaces, 1 with spaces, 2 words), progress (kTargetReached once
    // reached; may be negative).
    int32_t TargetAmount = 0;
    uint8_t TargetUnit = 0;
    int32_t TargetProgress = 0;
    int64_t TypedChars = 0;
    int64_t WritingTimeMs = 0;
    bool ShiftDown = false;  // for tests; else the keyboard is asked
};
inline constexpr int32_t kTargetReached = 0x7FFFFFFF;

// ---- panel texts ----

// "1 234 567": digits with the thousands grouped.
std::u16string GroupedNumber(int64_t n);
// The page total of panel 0: the count, kept from dropping below the last
// total shown while a repagination runs; when pagination stopped at its
// limit, or is incomplete beyond 1000 pages, the count (at least 1000)
// followed by "+". lastShown is updated.
std::u16string PageTotalText(int32_t count, bool repaginating, bool stoppedAtLimit, bool incomplete,
                             int32_t& lastShown);
// Panel 1: in print layout "At %s  Line %d  Col %d" with the line top's
// distance from the top of its page (twips, shown in the user's unit), the
// line number on the page and the column; in the draft views
// "Line %d   Col %d" with the line counted from the first page.
std::u16string CaretLineText(bool printLayout, int32_t top, int64_t line, int32_t column);
// "%.2d:%.2d:%.2d" of a writing time in milliseconds.
std::u16string WritingTimeText(int64_t ms);
// "%d chars/min" once characters were typed over at least 15 seconds; empty
// before.
std::u16string WritingSpeedText(int64_t chars, int64_t ms);
// "   %d of %d words   " (or chars) of a writing target; empty without one.
std::u16string WritingTargetText(int32_t amount, uint8_t unit, int32_t progress);
// The sum of counts or file sizes of several documents.
int64_t SumCounts(const int64_t* values, size_t count);

// The hint of a panel (part: the zoom part or icon slot under the mouse;
// zoomAtMouse: the zoom at the mouse over the track).
std::string StatusPanelHint(int32_t panel, const TStatusState& state, int32_t part, int32_t zoomAtMouse);

// What a left click on a panel runs: a command with an optional parameter
// (-1 none); command 0 runs nothing.
struct TStatusAction {
    int32_t Command = 0;
    int32_t Parameter = -1;
    bool EveryDocument = false;  // panels 14-16 with Shift
    bool ClearTarget = false;    // panel 13 on a reached target
    bool ColorModeMenu = false;  // panel 19
    bool SpellingMenu = false;   // panel 6 with spelling off
    bool NextSpellingItem = false;
    bool Notifications = false;  // panel 20
    bool WritingTargetDialog = false;
};
// inLeftHalf: the click lies in the left half of the panel (panel 0).
TStatusAction StatusPanelAction(int32_t panel, const TStatusState& state, bool inLeftHalf, bool shift);
// The named menu the right button opens over a panel; empty for none
// (panels 0 and 1 with bookmarks list them; 5 uses the language menu).
std::string_view StatusPanelMenu(int32_t panel, const TStatusState& state);

// The zoom for a position on the slider's track: 100 within one line width
// of the middle, multiples of 5 down to 10 on the left, of 10 up to 500
// on the right. A track without width changes nothing (current returned).
int32_t ZoomAtTrack(int32_t x, int32_t trackLeft, int32_t trackRight, int32_t lineWidth, int32_t current);
// One step of the minus (plus false) or plus button.
int32_t ZoomStep(int32_t zoom, bool plus);

// The context panel's report about the instances of the selected text that
// the active document highlights: found instances so far; running while the
// search goes on (counter animates its dots); headerFooter while a header or
// footer is edited; enterSelects: the Enter key selects the instances too
// (the first link's hint says so). Empty when there is nothing to report
// (a finished search with fewer than two, a running one not past two).
std::u16string InstanceReportText(int32_t found, bool running, int32_t counter, bool headerFooter, bool enterSelects);
// The links of the report.
enum TContextLink : int32_t {
    kContextSelectAll = 1,
    kContextOptions = 2,
    kContextHelp = 3,
    kContextClose = 4,
};

// The panel at the bar's left that holds the report: a framed hyper-text
// box.
class TContextPanel : public TCustomControl {
public:
    explicit TContextPanel(TComponent* owner);
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    void Paint() override;
    THyperBox* Box = nullptr;
};

struct TStatusBarPanel {
    std::u16string Text;
    int32_t TextWidth = 0;
    int32_t Width = 0;
};

class TStatusBar : public TCustomControl {
public:
    explicit TStatusBar(TComponent* owner);
    ~TStatusBar() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // The bar's height for the font: text height + border + 2 x top offset.
    int32_t PreferredHeight();
    void SetMessage(uint8_t mode, std::u16string_view text);
    void SetProgressRange(int32_t minimum, int32_t maximum);
    // Clamped to the range; repaints only when the filled blocks change.
    void SetProgress(int32_t position);
    // The filled blocks (of 20) for the position in the range.
    static int32_t FilledBlocks(int32_t position, int32_t minimum, int32_t maximum);
    // Sets a panel's text, measured; the panel width only grows.
    void SetPanelText(int32_t panel, std::u16string_view text);
    void ResetCaretPanelWidths();

    // Hides configured panels from 13 down to 0 while they do not fit;
    // repaints when the hidden set changed.
    void FitPanels();
    RECT PanelRect(int32_t panel);
    uint8_t PanelAt(POINT point);
    uint8_t ZoomPartAt(POINT point);
    int32_t ZoomAt(int32_t x);
    // The zoom slider's parts inside its panel.
    void ZoomRects(RECT& minus, RECT& track, RECT& thumb, RECT& plus);
    bool PanelShown(int32_t panel) const;

    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void WMCancelMode(TMessage& m);
    void FMMouseEnter(TMessage& m);
    void FMMouseLeave(TMessage& m);
    void FMHintShow(TMessage& m);
    // A held minus or plus button steps again (the main window's timer).
    void RepeatZoomStep();

    // The configured panels (SBarPanels3, unknown bits dropped).
    uint32_t Configured = kDefaultStatusPanels;
    TStatusState State;
    TStatusBarPanel Panels[kStatusPanelCount];
    uint32_t AutoHidden = 0;
    bool AtParentLeft = true;   // the bar starts at the parent's left edge
    bool AtParentRight = true;  // the bar reaches the parent's right edge
    bool BoardOnRight = false;
    bool Starting = false;
    // Hit-testing needs an active application and enabled main window; tests
    // leave these set.
    bool AppActive = true;
    bool WindowEnabled = true;

    int32_t TextMargin = 4;
    int32_t TextTop = 3;
    bool MouseInside = false;
    uint8_t HoveredPanel = kNoStatusPanel;
    uint8_t PressedPanel = kNoStatusPanel;
    uint8_t HoveredPart = kNoStatusPanel;
    uint8_t PressedPart = kNoStatusPanel;
    bool ZoomStepDone = false;
    int32_t ZoomRepeats = 0;
    uint32_t ZoomStepTick = 0;
    uint32_t LastThumbClickTick = 0;
    bool ThumbClickSeen = false;
    uint8_t Display = kStatusPanels;
    std::u16string Message;
    int32_t ProgressMin = 0, ProgressMax = 0, ProgressPos = 0;
    int32_t Repaints = 0;  // counted for tests and benchmarks
    // The context panel, made on first use: shown with a report, hidden
    // without one.
    TContextPanel* Context = nullptr;
    void SetContextText(std::u16string_view markup);
    bool ContextShown() const;
    // What the report's links do, on the active document.
    void ContextLinkClicked(const THyperBoxHLink& link, POINT point, bool doubleClick);
    void ContextHotChanged(TObject* sender);

    // What clicks run. By default commands go to the command manager,
    // menus pop up through the main window; tests replace them.
    std::function<void(int32_t command, int32_t parameter, bool everyDocument)> RunCommand;
    std::function<void(const TStatusAction& action)> RunSpecial;
    std::function<void(std::string_view menu, POINT screen)> ShowMenu;
    // The system's tick and double-click time (tests set them).
    std::function<uint32_t()> Now;

    void PaintTo(HDC dc, int32_t width, int32_t height);
    int32_t TextHeight();
    void WMTimer(TMessage& m);

private:
    void PopupNamedMenu(std::string_view name, POINT screen);
    std::map<std::string, TPopupMenu*> menuSlots;
    void Layout(RECT (&rects)[kStatusPanelCount]);
    void Tint(HDC dc, const RECT& r, int32_t factor);
    void ApplyZoom(int32_t zoom);
    void DoZoomStep();
    void RunPanelAction(int32_t panel, int32_t x, TShiftState shift);
    void PaintPanel(HDC dc, int32_t panel, const RECT& r);
    void PaintZoomSlider(HDC dc, const RECT& r);
    void Invalidated();
    int32_t BorderWidth() const;
    uint32_t Tick() const;
    // The off-screen buffer painted into and copied to the window.
    HDC memDc = nullptr;
    HBITMAP dib = nullptr;
    uint32_t* pixels = nullptr;
    int32_t bufferWidth = 0, bufferHeight = 0;
};

}  // namespace vlx
