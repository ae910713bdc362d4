/*
 * Draws the status bar, answers the mouse over it and shows a small panel of links on top of it.
 * The free functions near the top turn plain values and a TStatusState into texts, hints, actions,
 * menu names and zoom levels without touching a window; TStatusBar adds geometry, input and
 * painting. Painting, hit testing and hints all take their rectangles from Layout, which first
 * runs FitPanels to decide which panels have room. A click goes from MouseDown to MouseUp, then
 * through StatusPanelAction to RunPanelAction, while zoom changes go through ApplyZoom. Apart from
 * the zoom, State is read here and not written.
 */
#include "ui/shell/status_bar.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "document/document.h"
#include "document/layout/view_preview.h"
#include "foundation/format.h"
#include "foundation/number_format.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "foundation/units.h"
#include "graphics/back_buffer.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/clock.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/framework/app.h"
#include "ui/framework/forms.h"
#include "ui/framework/hyper_box.h"
#include "ui/framework/menus.h"
#include "ui/framework/std_dialogs.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"
#include "ui/shell/reference_commands.h"

namespace vlx {

namespace {

// Indexed by panel number, so the order must follow the kSb constants, as must that of
// kInitialWidths below. A list that is too short still compiles and leaves empty names or zero
// widths at its end.
constexpr std::array<std::string_view, kStatusPanelCount> kPanelNames = {
        "Caret position (page and section)",
        "Caret position (line and column)",
        "Modified",
        "Insert/Overwrite mode",
        "Status icons",
        "Current language",
        "Spellcheck status",
        "Characters without spaces",
        "Characters with spaces",
        "Words",
        "File size",
        "Writing time",
        "Writing speed",
        "Writing target",
        "Draft View",
        "Draft View (wrap to window)",
        "Print Layout View",
        "Zoom slider",
        "Zoom",
        "Color mode",
        "Notifications",
};

// Initial widths at the standard interface font height of 13.
constexpr std::array<int32_t, kStatusPanelCount> kInitialWidths = {40, 40, 40,  20, 53, 50, 33,  30, 30, 30, 30,
                                                                   50, 50, 100, 24, 24, 24, 150, 40, 22, 22};
// The font height at which Scaled returns its argument unchanged.
constexpr int32_t kDesignFontHeight = 13;
// Used both for the count of filled blocks and for the width of the progress frame, so the two
// stay in step.
constexpr int32_t kProgressBlocks = 20;
// Runs from a press on the minus or plus button until the release or a cancelled mode;
// RepeatZoomStep does its work.
constexpr int32_t kZoomTimer = 1;
// While the pointer is in the bar: notices when it has left (the main
// window's loop sends controls no leave message), also after a click
// that opened a modal window.
constexpr int32_t kLeaveTimer = 2;

// The text colours: normal, selection counts, then two for warnings.
constexpr COLORREF kTextColors[4] = {RGB(0, 0, 0), RGB(0, 0, 160), RGB(255, 0, 0), RGB(128, 128, 128)};

// MulDiv rounds to the nearest pixel: 40 at a font height of 16 gives 40 * 16 / 13 = 49. A font
// height of zero or less leaves the value as it is.
int32_t Scaled(int32_t pixels) {
    const int32_t font = UIFontHeight();
    return font > 0 && font != kDesignFontHeight ? MulDiv(pixels, font, kDesignFontHeight) : pixels;
}

// The range is tested before the shift, because shifting a 32-bit value by 32 or more is
// undefined.
bool IsClickable(int32_t panel) { return panel >= 0 && panel < 32 && (kClickableStatusPanels >> panel) & 1; }

// FillRect leaves out the right and bottom edges, so a strip of width bw is given as left to left
// + bw. The brush lives for this one call.
void Fill(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// FrameRect draws a border one pixel wide just inside the rectangle, whatever the interface scale.
void Frame(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

// Ends the text so far with a full stop before adding the next part, unless it already has one.
// "Modified/Unmodified" followed by "\r\rClick to save changes." becomes "Modified/Unmodified.", a
// blank line, then the second sentence.
void AppendPart(std::string& hint, std::string_view part) {
    if (part.empty()) return;
    if (!hint.empty() && hint.back() != '.') hint += '.';
    hint += part;
}

// Which statistics a count panel reports.
enum class TCountSource { Document, Selection, SelectedDocuments };
// A selection takes precedence over several selected documents, except for the file size, which a
// selection does not change. With a selection and three selected documents, the word panel reports
// the selection and the file size panel the three documents.
TCountSource CountSource(int32_t panel, const TStatusState& s) {
    if ((panel == kSbFileSize || !s.HasSelection) && s.SelectedDocs >= 2) return TCountSource::SelectedDocuments;
    if (s.HasSelection && panel != kSbFileSize) return TCountSource::Selection;
    return TCountSource::Document;
}

}  // namespace

// A number outside the panels gives an empty name instead of reading past the table.
std::string_view StatusPanelName(int32_t panel) {
    return panel >= 0 && panel < kStatusPanelCount ? kPanelNames[size_t(panel)] : std::string_view();
}

// ---- texts ----

std::u16string GroupedNumber(int64_t n) { return Utf8ToUtf16(FormatThousands(n)); }

// The caller keeps lastShown between calls; it is both read and written here. During repagination
// the total does not fall below it: a count of 35 after 120 still shows "120". A count stopped at
// the limit shows at least "1000+", and an incomplete count gets its plus sign from 1001 on.
std::u16string PageTotalText(int32_t count, bool repaginating, bool stoppedAtLimit, bool incomplete,
                             int32_t& lastShown) {
    int32_t total = std::max(count, 0);
    if (repaginating) total = std::max(total, lastShown);
    // Stored before the 1000 minimum and the plus sign are applied, so the next call compares with
    // the real total.
    lastShown = total;
    if (stoppedAtLimit || (incomplete && total > 1000)) return IntToStrW(std::max(total, 1000)) + u"+";
    return IntToStrW(total);
}

// The vertical position is given in print layout alone; in the other views top is ignored.
std::u16string CaretLineText(bool printLayout, int32_t top, int64_t line, int32_t column) {
    if (!printLayout) return FormatW(u"Line %d   Col %d", {line, column});
    return FormatW(u"At %s  Line %d  Col %d", {FormatUserUnitsW(top), line, column});
}

// Negative times count as zero and hours do not wrap into days. For 3,725,000 ms the hours are 1,
// the remaining 125,000 ms give 2 minutes, and what is left after 62 whole minutes gives 5
// seconds: "01:02:05".
std::u16string WritingTimeText(int64_t ms) {
    ms = std::max<int64_t>(ms, 0);
    const int64_t hours = ms / 3600000;
    const int64_t minutes = (ms - hours * 3600000) / 60000;
    const int64_t seconds = (ms - (ms / 60000) * 60000) / 1000;
    return FormatW(u"%.2d:%.2d:%.2d", {hours, minutes, seconds});
}

// Below 15 seconds the result is empty, which also keeps the divisor away from zero. 300
// characters in 90,000 ms give 200 chars/min; fractions are cut off.
std::u16string WritingSpeedText(int64_t chars, int64_t ms) {
    if (chars <= 0 || ms < 15000) return {};
    // 64 bits: many characters times 60,000 would overflow 32.
    return FormatW(u"%d chars/min", {chars * 60000 / ms});
}

// An amount of zero or less means that no target is set. kTargetReached is a marker and not a
// count, so it is replaced by the full amount, and any other negative progress is shown as 0.
std::u16string WritingTargetText(int32_t amount, uint8_t unit, int32_t progress) {
    if (amount <= 0) return {};
    const int32_t shown = progress == kTargetReached ? amount : std::max(progress, 0);
    return FormatW(unit == 2 ? u"   %d of %d words   " : u"   %d of %d chars   ", {shown, amount});
}

namespace {

// Both characters are used in pairs around what they mark, so one left out would carry the marking
// on into the text that follows.
constexpr char16_t kMarkBold = 12, kMarkColour = 14;

// A link of the context panel: its hint, then its text (markup allowed).
std::u16string ContextLink(int32_t link, std::u16string_view hint, std::u16string_view text) {
    // The number of the link comes back as Id in ContextLinkClicked, so it must be one of the
    // kContext values handled there.
    std::u16string out{kMarkupLink, kMarkupLinkId};
    out += Utf8ToUtf16(std::to_string(link));
    out += kMarkupLinkText;
    if (!hint.empty()) {
        // The hint is made safe because it is plain text; the link text goes in as it is, so that
        // Bold can be used inside it.
        out += kMarkupHint;
        out += MarkupSafeText(hint);
        out += kMarkupHint;
    }
    out += text;
    out += kMarkupLink;
    return out;
}

std::u16string Bold(std::u16string_view text) { return kMarkBold + std::u16string(text) + kMarkBold; }

}  // namespace

// Builds the markup for the context panel; an empty result makes SetContextText hide it. While the
// search runs, the report waits until counter reaches 3, so a search that ends sooner shows no
// interim text. After the search it needs at least two instances, since one is the selected text
// itself.
std::u16string InstanceReportText(int32_t found, bool running, int32_t counter, bool headerFooter, bool enterSelects) {
    if (running ? counter <= 2 : found < 2) return {};
    const std::u16string_view where = headerFooter ? u"The active header/footer contains " : u"The document contains ";
    std::u16string out(where);
    const std::u16string count = GroupedNumber(found);
    std::u16string hint = u"Click to select all the highlighted instances.";
    if (enterSelects) hint += u"\r\rAlternatively, press the Enter key.";
    // Reached only while the search is running, because a finished search with one instance has
    // already returned above.
    if (found == 1) {
        out += ContextLink(kContextSelectAll, hint, count) + u" instance of the selected text.";
    } else {
        // The number becomes a link once the search has ended; until then it is still changing and
        // stays plain text.
        out += running ? count : ContextLink(kContextSelectAll, hint, count);
        out += u" instances";
        if (running) {
            // The four frames have the same number of characters, so the dots move while the
            // string keeps its length. Counter 4 picks the first frame, 5 the second, and 6 the
            // third.
            static constexpr std::u16string_view kDots[4] = {u"...  ", u" ... ", u"  ...", u" ... "};
            out += kMarkColour + std::u16string(u"255") + kMarkColour;
            out += kDots[size_t(std::max(counter, 0) % 4)];
            out += std::u16string{kMarkColour, kMarkColour};
        }
        out += u" of the selected text.";
    }
    out += u" " + ContextLink(kContextOptions, u"Options", Bold(u"[...]"));
    out += u" " + ContextLink(kContextHelp, Utf8ToUtf16(GetCommandName(100000)), Bold(u"[?]"));
    out += u" " + ContextLink(kContextClose, u"Close", Bold(u"[X]"));
    return out;
}

// Zero and negative entries are skipped, and so is an entry that would take the sum past
// INT64_MAX, so the result cannot wrap into a negative number. Smaller entries after a skipped one
// are still added.
int64_t SumCounts(const int64_t* values, size_t count) {
    int64_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        if (values[i] > 0 && sum <= INT64_MAX - values[i]) sum += values[i];
    return sum;
}

// ---- hints ----

std::string StatusPanelHint(int32_t panel, const TStatusState& s, int32_t part, int32_t zoomAtMouse) {
    // Without a document, the colour mode and notification panels are the only ones with a hint.
    // The meaning of part depends on the panel: an icon slot for kSbIcons, a zoom part for the
    // slider, and ignored elsewhere.
    if (!s.HasDocument && panel != kSbColorMode && panel != kSbNotifications) return {};
    std::string hint;
    const char* kClickStats = "\r\rClick to open the dialog with detailed statistics.";
    const char* kRightClick = "\r\rRight-click for options.";
    // Picks one of the three wordings with CountSource, so that the hint speaks of the same
    // documents or selection as the click in StatusPanelAction.
    const auto counted = [&](const char* document, const char* selected, const char* selection) {
        switch (CountSource(panel, s)) {
            case TCountSource::SelectedDocuments: AppendPart(hint, selected); break;
            case TCountSource::Selection: AppendPart(hint, selection); break;
            default: AppendPart(hint, document); break;
        }
        AppendPart(hint, kClickStats);
    };
    switch (panel) {
        case kSbPage:
        case kSbLine:
            AppendPart(hint, "Caret position in document.\r\rClick to go to another document location.");
            if (!s.EditingHeaderFooter && s.HasBookmarks)
                AppendPart(hint, "\r\rRight-click to go to a bookmarked location.");
            break;
        case kSbModified:
            AppendPart(hint, "Modified/Unmodified");
            if (s.Modified) AppendPart(hint, "\r\rClick to save changes.");
            break;
        case kSbInsert: AppendPart(hint, "Insert/Overwrite mode.\r\rClick to toggle."); break;
        case kSbIcons: {
            static const char* kIcons[3] = {"Safe Copy created", "Restored from Safe Copy", "Encrypted"};
            // The clamp keeps the index inside kIcons, because callers pass -1 when a panel has no
            // parts. A slot whose icon is not set adds nothing, and the hint stays empty.
            const int32_t slot = std::clamp(part, 0, 2);
            if (s.Icons & (1 << slot)) AppendPart(hint, kIcons[slot]);
            break;
        }
        case kSbLanguage:
            AppendPart(hint, "Current language.\r\rClick to change.");
            AppendPart(hint, kRightClick);
            break;
        case kSbSpelling: {
            if (s.PrintPreview) break;
            static const char* kStates[5] = {
                    "Click to start automatic spellchecking",
                    "Automatic spellchecking complete. No misspelling to report.",
                    "Automatic spellchecking complete. Some words have no identifiable language (<none> "
                    "marking)\ror belong to a language with no installed spellchecker.\r\rClick to move on to "
                    "the next item.",
                    "Automatic spellchecking complete. Potential misspellings detected.\r\rClick to move on to "
                    "the next item.",
                    "Automatic spellchecking in progress"};
            // States run from 1 to 5 and the table from 0, hence the subtraction. Any other state
            // adds no sentence of its own.
            if (!s.SpellingOn)
                AppendPart(hint, "Automatic spellchecking disabled");
            else if (s.SpellingState >= 1 && s.SpellingState <= 5)
                AppendPart(hint, kStates[s.SpellingState - 1]);
            AppendPart(hint, kRightClick);
            break;
        }
        case kSbCharsNoSpaces:
            counted("Number of characters (without spaces) in document",
                    "Number of characters (without spaces) in selected documents",
                    "Number of characters (without spaces) in selection");
            break;
        case kSbChars:
            counted("Number of characters (with spaces) in document",
                    "Number of characters (with spaces) in selected documents",
                    "Number of characters (with spaces) in selection");
            break;
        case kSbWords:
            counted("Number of words in document", "Number of words in selected documents",
                    "Number of words in selection");
            break;
        case kSbFileSize:
            counted("Document file size", "Combined file size of selected documents", "Document file size");
            break;
        case kSbWritingTime:
            AppendPart(hint, "Writing time (Hours:Minutes:Seconds)");
            AppendPart(hint, kRightClick);
            break;
        case kSbWritingSpeed:
            // The condition is the reverse of the one in WritingSpeedText: the request to type
            // more appears exactly when that function would give an empty text.
            hint = "Writing speed";
            if (!(s.TypedChars > 0 && s.WritingTimeMs >= 15000))
                hint += "\r\rType more text to make this information available.";
            AppendPart(hint, kRightClick);
            break;
        case kSbTarget:
            AppendPart(hint,
                       "Writing target.\r\rClick to specify the amount of words or characters that you want to "
                       "add to this document.");
            if (s.TargetAmount > 0 && s.TargetProgress < 0)
                AppendPart(hint, "\r\rNote: after setting the writing target, you removed more text than added.");
            break;
        case kSbDraft: AppendPart(hint, "Draft View"); break;
        case kSbDraftWrapped: AppendPart(hint, "Draft View (wrap to window)"); break;
        case kSbPrintLayout: AppendPart(hint, "Print Layout View"); break;
        case kSbZoomSlider:
            // The slider's hint depends on the part under the pointer. Over the track it names the
            // zoom that a click at that spot would set, which the caller has worked out.
            switch (part) {
                case kZoomTrack: hint = Format("Zoom %d%%", {zoomAtMouse}); break;
                case kZoomThumb: hint = "Zoom"; break;
                case kZoomPlus: hint = "Zoom in"; break;
                case kZoomMinus: hint = "Zoom out"; break;
                default: break;
            }
            break;
        case kSbZoom: AppendPart(hint, "Zoom level.\r\rClick to open the Zoom dialog."); break;
        case kSbColorMode: hint = "Color mode"; break;
        case kSbNotifications: hint = "Notifications"; break;
        default: break;
    }
    return hint;
}

// ---- clicks ----

TStatusAction StatusPanelAction(int32_t panel, const TStatusState& s, bool inLeftHalf, bool shift) {
    // Only describes what a click should do; RunPanelAction carries it out. An action left
    // untouched means that the click does nothing for this panel.
    TStatusAction a;
    if (!s.HasDocument && panel != kSbColorMode && panel != kSbNotifications) return a;
    const bool severalDocs = s.SelectedDocs >= 2;
    switch (panel) {
        case kSbPage:
            a.Command = 203600;
            // The page panel opens the same command with 0 or 1. In view mode 0 the left half
            // gives 0 and the right half 1, but with a single section the whole panel gives 0. In
            // the other view modes it gives 1 wherever it is clicked.
            a.Parameter = s.ViewMode == 0 && (inLeftHalf || s.SectionCount <= 1) ? 0 : 1;
            break;
        case kSbLine:
            a.Command = 203600;
            a.Parameter = 3;
            break;
        case kSbModified:
            // Without SaveEnabled the action stays empty, matching MouseDown, which does not
            // accept a press on this panel then.
            if (s.SaveEnabled) a.Command = 180;
            break;
        case kSbInsert: a.Command = 3720; break;
        case kSbLanguage: a.Command = 12440; break;
        case kSbSpelling:
            if (s.PrintPreview) break;
            if (s.SpellingOn)
                a.NextSpellingItem = true;
            else
                a.SpellingMenu = true;
            break;
        case kSbCharsNoSpaces:
        case kSbChars:
        // Follows CountSource: command 1426 is chosen when the figure covers several selected
        // documents, 600 when it covers a selection or one document. The file size below leaves
        // the selection out of the decision.
        case kSbWords: a.Command = s.HasSelection || !severalDocs ? 600 : 1426; break;
        case kSbFileSize: a.Command = severalDocs ? 1426 : 600; break;
        case kSbTarget:
            // A target that has been reached is flagged for clearing together with the request for
            // the dialog, so the receiver of the action has to look at both fields.
            a.ClearTarget = s.TargetAmount > 0 && s.TargetProgress == kTargetReached;
            a.WritingTargetDialog = true;
            break;
        case kSbDraft:
        case kSbDraftWrapped:
        case kSbPrintLayout:
            a.Command = panel == kSbDraft ? 8100 : panel == kSbDraftWrapped ? 8102 : 8101;
            // With Shift held, the view command is meant for all open documents and not just the
            // current one.
            a.EveryDocument = shift;
            break;
        case kSbZoom: a.Command = 6200; break;
        case kSbColorMode: a.ColorModeMenu = true; break;
        case kSbNotifications: a.Notifications = true; break;
        default: break;
    }
    return a;
}

// An empty name tells MouseUp to open no menu, which is the case for all panels while there is no
// document. In print preview the spelling panel falls back to the general menu.
std::string_view StatusPanelMenu(int32_t panel, const TStatusState& s) {
    if (!s.HasDocument) return {};
    switch (panel) {
        case kSbSpelling:
            if (!s.PrintPreview) return "STATBAR_SPLCHCK";
            break;
        case kSbWritingTime:
        case kSbWritingSpeed: return "STATBAR_WRITINGDATA";
        default: break;
    }
    return "STATBAR";
}

// ---- zoom ----

int32_t ZoomAtTrack(int32_t x, int32_t trackLeft, int32_t trackRight, int32_t lineWidth, int32_t current) {
    // The track has two straight scales that meet at 100 in its middle: 10 to 100 on the left and
    // 100 to 500 on the right. On a track from 0 to 200, x = 50 gives 50 * 90 / 100 + 10 = 55, and
    // x = 150 gives 51 * 400 / 100 + 100 = 304, rounded to 300.
    const int64_t half = (int64_t(trackRight) - trackLeft) / 2;
    // A track without width gives no position to read a zoom from.
    if (half <= 0) return current;
    const int64_t middle = trackLeft + half;
    // A band of lineWidth pixels on both sides of the middle counts as exactly 100, which would
    // otherwise be hard to hit.
    if (std::llabs(x - middle) <= lineWidth) return 100;
    if (x < middle) {
        const int64_t zoom = std::max<int64_t>(10, (x - int64_t(trackLeft)) * 90 / half + 10);
        // Rounds to the nearest 5 on this side; the coarser right side rounds to the nearest 10.
        // The clamp brings positions outside the track to the end values, so a drag may run past
        // the ends.
        return int32_t(std::clamp<int64_t>((zoom + 2) / 5 * 5, 10, 100));
    }
    const int64_t zoom = std::min<int64_t>(500, (x - middle + 1) * 400 / half + 100);
    return int32_t(std::clamp<int64_t>((zoom + 5) / 10 * 10, 100, 500));
}

// Adds or takes away 10 without snapping to tens: 95 goes up to 105, and 495 stops at 500.
int32_t ZoomStep(int32_t zoom, bool plus) { return plus ? std::min(500, zoom + 10) : std::max(10, zoom - 10); }

// ---- the bar ----

TStatusBar::TStatusBar(TComponent* owner) : TCustomControl(owner) {
    // Paint covers the whole client area from a buffer, so erasing first would only cause flicker.
    NoEraseBackground = true;
    // The double click on the zoom thumb is timed in MouseUp from two ordinary clicks.
    ControlStyle &= TControlStyle(~csDoubleClicks);
    Align = alBottom;
    // Margins and first widths are scaled once, here, from the interface font height at that
    // moment.
    TextMargin = Scaled(4);
    TextTop = Scaled(3);
    for (int32_t p = 0; p < kStatusPanelCount; ++p) Panels[p].Width = Scaled(kInitialWidths[size_t(p)]);
}

// The device context is deleted before the bitmap, because GDI does not delete a bitmap that is
// still selected into one.
TStatusBar::~TStatusBar() {
    if (HandleAllocated()) KillTimer(WindowHandle, kZoomTimer);
    if (memDc) DeleteDC(memDc);
    if (dib) DeleteObject(dib);
}

const TClassInfo& TStatusBar::ClassInfo() {
    static const TClassInfo info{"TStatusBar", &TCustomControl::ClassInfo(), {}, {}, {}};
    return info;
}

// Messages that are not listed go on to the table of TCustomControl. A new handler has to be
// entered here to be called.
const TMessageTable& TStatusBar::Messages() {
    static const TMessageTable table(
            &TCustomControl::Messages(),
            {On<&TStatusBar::WMCancelMode>(WM_CANCELMODE), On<&TStatusBar::FMMouseEnter>(FM_MOUSEENTER),
             On<&TStatusBar::FMMouseLeave>(FM_MOUSELEAVE), On<&TStatusBar::FMHintShow>(FM_HINTSHOW),
             On<&TStatusBar::WMTimer>(WM_TIMER)});
    return table;
}

int32_t TStatusBar::BorderWidth() const { return UILineWidth; }

// Now, when set, replaces the system clock, which lets the repeat and double-click timing be
// driven from outside.
uint32_t TStatusBar::Tick() const { return Now ? Now() : GetTickCount(); }

// Measures on the screen's device context, so it also works before the bar has a window. The old
// font goes back in before the context is released.
int32_t TStatusBar::TextHeight() {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font->GetHandle());
    SIZE size{};
    GetTextExtentPoint32W(dc, u"Ag", 2, &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cy;
}

// One border above the text and the TextTop distance both over and under it: a text height of 13,
// a border of 1 and a TextTop of 3 make 20.
int32_t TStatusBar::PreferredHeight() { return TextHeight() + BorderWidth() + 2 * TextTop; }

// The counter goes up even when there is no window, so repaint requests can be counted without
// one.
void TStatusBar::Invalidated() {
    ++Repaints;
    if (HandleAllocated()) InvalidateRect(WindowHandle, nullptr, FALSE);
}

// Setting the same mode and text again costs no repaint, so callers may repeat the call freely.
void TStatusBar::SetMessage(uint8_t mode, std::u16string_view text) {
    if (mode == Display && text == Message) return;
    Display = mode;
    Message = std::u16string(text);
    Invalidated();
}

// A maximum below the minimum is raised to it. SetProgress relies on this, since std::clamp
// requires its lower bound not to exceed the upper one.
void TStatusBar::SetProgressRange(int32_t minimum, int32_t maximum) {
    ProgressMin = minimum;
    ProgressMax = std::max(minimum, maximum);
    ProgressPos = ProgressMin;
    if (Display == kStatusProgress) Invalidated();
}

// An empty range gives no blocks, which also avoids a division by zero. Doubling both sides rounds
// to the nearest block in whole numbers: 38 in 0..100 gives (38 * 40 + 100) / 200 = 8, while 37
// gives 7. The sums use 64 bits because a range may span nearly all 32-bit values.
int32_t TStatusBar::FilledBlocks(int32_t position, int32_t minimum, int32_t maximum) {
    const int64_t range = int64_t(maximum) - minimum;
    if (range <= 0) return 0;
    // From the offset from the minimum, rounded to the nearest block.
    const int64_t offset = std::clamp<int64_t>(int64_t(position) - minimum, 0, range);
    return int32_t((offset * kProgressBlocks * 2 + range) / (range * 2));
}

// Repaints only when the number of filled blocks changes. A run from 0 to 1000 in steps of 1 thus
// causes 20 repaints and not 1000.
void TStatusBar::SetProgress(int32_t position) {
    position = std::clamp(position, ProgressMin, ProgressMax);
    const int32_t before = FilledBlocks(ProgressPos, ProgressMin, ProgressMax);
    ProgressPos = position;
    if (FilledBlocks(position, ProgressMin, ProgressMax) != before) Invalidated();
}

// The text is measured here and not while painting; PaintPanel uses the stored TextWidth to centre
// the writing target. Both places stop at 4096 characters.
void TStatusBar::SetPanelText(int32_t panel, std::u16string_view text) {
    if (panel < 0 || panel >= kStatusPanelCount) return;
    TStatusBarPanel& p = Panels[panel];
    if (text == p.Text) return;
    p.Text = std::u16string(text);
    p.TextWidth = 0;
    if (!p.Text.empty()) {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, Font->GetHandle());
        SIZE size{};
        GetTextExtentPoint32W(dc, p.Text.data(), int(std::min<size_t>(p.Text.size(), 4096)), &size);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        p.TextWidth = size.cx;
        // Panels grow and do not shrink, so the panels after them do not jump about as the figures
        // change. With a margin of 4, a text 60 wide makes the panel 68, and a later text 50 wide
        // leaves it there.
        p.Width = std::max(p.Width, p.TextWidth + 2 * TextMargin);
    }
    Invalidated();
}

// Undoes the growth of the two caret panels. A panel gets its width back from SetPanelText with
// the next text that differs from the one it holds.
void TStatusBar::ResetCaretPanelWidths() { Panels[kSbPage].Width = Panels[kSbLine].Width = 0; }

// AutoHidden dates from the last FitPanels, so call this after Layout when the size or the state
// may have changed.
bool TStatusBar::PanelShown(int32_t panel) const {
    if (panel < 0 || panel >= kStatusPanelCount) return false;
    const uint32_t bit = 1u << panel;
    return (Configured & bit) && !(AutoHidden & bit);
}

// Starts again from no hidden panels each time, so panels come back when the bar grows. Panels
// hidden because of the state are sorted out first, then panels are dropped for lack of room.
void TStatusBar::FitPanels() {
    const int32_t bw = BorderWidth();
    // A border is drawn at an end of the bar unless that end touches the parent's edge, and it
    // takes its width from the panels.
    const int64_t available = int64_t(Width) - (AtParentLeft ? 0 : bw) - (AtParentRight ? 0 : bw);
    uint32_t hidden = 0;
    int64_t sum = 0;
    const uint32_t configured = Configured & kAllStatusPanels;
    const auto cost = [&](int32_t p) { return int64_t(Panels[p].Width) + (p <= kSbDraft ? bw : 0); };
    for (int32_t p = kStatusPanelCount - 1; p >= 0; --p) {
        if (!(configured & (1u << p))) continue;
        // These two are hidden whatever the room is, so their widths must not enter the sum, or
        // other panels would be dropped for space that nobody uses.
        if ((p == kSbSpelling && State.ReadOnly) || (p == kSbNotifications && !State.NotificationExists)) {
            hidden |= 1u << p;
            continue;
        }
        sum += cost(p);
    }
    // Drops panels from the writing target leftwards until the rest fits; the view modes, the zoom
    // and what follows them are kept however narrow the bar is. With 700 needed, 620 available and
    // a target panel costing 101, dropping the target alone is enough.
    for (int32_t p = kSbTarget; p >= 0 && sum > available; --p) {
        const uint32_t bit = 1u << p;
        if (!(configured & bit) || (hidden & bit)) continue;
        hidden |= bit;
        sum -= cost(p);
    }
    // The comparison is essential: painting calls Layout and Layout calls this method, so an
    // unconditional repaint request would make each painting ask for the next.
    if (hidden != AutoHidden) {
        AutoHidden = hidden;
        Invalidated();
    }
}

// Places the shown panels from left to right, then moves the right-hand group to the far end.
// Hidden panels keep an empty rectangle, which PtInRect never matches.
void TStatusBar::Layout(RECT (&rects)[kStatusPanelCount]) {
    FitPanels();
    const int32_t bw = BorderWidth();
    int64_t x = AtParentLeft ? 0 : bw;
    int64_t leftEnd = x;
    int32_t firstRight = -1;
    for (int32_t p = 0; p < kStatusPanelCount; ++p) {
        rects[p] = {};
        if (!PanelShown(p)) continue;
        if (p >= kSbDraft && firstRight < 0) firstRight = p;
        // Panels begin below the top border. The running position has 64 bits and is capped on the
        // way into the rectangle, so very wide panels cannot overflow it.
        rects[p] = {LONG(x), bw, LONG(std::min<int64_t>(x + Panels[p].Width, INT32_MAX)), Height};
        x += Panels[p].Width;
        if (p < kSbDraft) {
            x += bw;  // the separator
            leftEnd = x;
        }
    }
    // The view modes, zoom, colour mode and notifications stand at the
    // right end.
    const int64_t room = int64_t(Width) - (AtParentRight ? 0 : bw) - x;
    // The whole right-hand group moves by the space left over, so its panels stay next to each
    // other. On a bar 1000 wide with a right border of 1 and panels ending at 800, the group moves
    // by 199. Without spare room it stays directly behind the left-hand panels.
    if (room > 0 && firstRight >= 0)
        for (int32_t p = firstRight; p < kStatusPanelCount; ++p)
            if (PanelShown(p)) {
                rects[p].left = LONG(rects[p].left + room);
                rects[p].right = LONG(rects[p].right + room);
            }
    (void)leftEnd;
}

// Runs the full layout, so the answer fits the present size and state; this may also change which
// panels are hidden.
RECT TStatusBar::PanelRect(int32_t panel) {
    if (panel < 0 || panel >= kStatusPanelCount) return {};
    RECT rects[kStatusPanelCount];
    Layout(rects);
    return rects[panel];
}

// Gives no panel while the program is inactive or the window disabled, which switches off hover,
// clicks and hints together.
uint8_t TStatusBar::PanelAt(POINT point) {
    if (!AppActive || !WindowEnabled) return kNoStatusPanel;
    if (point.x < 0 || point.y < 0 || point.x >= Width || point.y >= Height) return kNoStatusPanel;
    RECT rects[kStatusPanelCount];
    Layout(rects);
    for (int32_t p = kStatusPanelCount - 1; p >= 0; --p) {
        // Without a document only the panels from the colour mode on react, the same ones that
        // PaintTo fills in then.
        if (!PanelShown(p) || (!State.HasDocument && p < kSbColorMode)) continue;
        if (PtInRect(&rects[p], point)) return uint8_t(p);
    }
    return kNoStatusPanel;
}

// The one source of the slider's geometry: painting, hit testing and dragging all use it, so a
// change here moves them together.
void TStatusBar::ZoomRects(RECT& minus, RECT& track, RECT& thumb, RECT& plus) {
    const RECT r = PanelRect(kSbZoomSlider);
    const int32_t bw = BorderWidth();
    int32_t side = TextHeight() + UILineWidth;
    // Makes the button's side differ from the line width by an even number, so that a stroke can
    // stand exactly in the middle.
    if ((side - bw) % 2) ++side;
    const int32_t top = int32_t(r.top) + (int32_t(r.bottom - r.top) - side) / 2;
    const int32_t gap = Scaled(4);
    minus = {r.left + TextMargin, top, r.left + TextMargin + side, top + side};
    plus = {r.right - TextMargin - side, top, r.right - TextMargin, top + side};
    // In a panel too narrow for both buttons the track gets a width of zero and not a negative
    // one; ZoomAtTrack then returns the current zoom.
    track = {minus.right + gap, top, std::max<LONG>(minus.right + gap, plus.left - gap), top + side};
    const int32_t half = int32_t(track.right - track.left) / 2;
    const int32_t middle = int32_t(track.left) + half;
    const int32_t zoom = std::clamp(State.Zoom, 10, 500);
    // The reverse of ZoomAtTrack. With half = 100, a zoom of 55 gives 100 * 45 / 90 - 100 = -50
    // and a zoom of 300 gives 100 * 200 / 400 = 50, both counted from the middle. The two formulas
    // must be changed together, or the thumb will not stay under the pointer.
    const int32_t offset = zoom < 100 ? half * (zoom - 10) / 90 - half : half * (zoom - 100) / 400;
    thumb = {middle + offset - gap / 2, top, middle + offset - gap / 2 + gap, top + side};
}

// The thumb lies on the track, so it has to be tested first; otherwise it could never be grabbed.
uint8_t TStatusBar::ZoomPartAt(POINT point) {
    if (!PanelShown(kSbZoomSlider)) return kNoStatusPanel;
    RECT minus, track, thumb, plus;
    ZoomRects(minus, track, thumb, plus);
    if (PtInRect(&minus, point)) return kZoomMinus;
    if (PtInRect(&plus, point)) return kZoomPlus;
    if (PtInRect(&thumb, point)) return kZoomThumb;
    if (PtInRect(&track, point)) return kZoomTrack;
    return kNoStatusPanel;
}

int32_t TStatusBar::ZoomAt(int32_t x) {
    RECT minus, track, thumb, plus;
    ZoomRects(minus, track, thumb, plus);
    return ZoomAtTrack(x, track.left, track.right, UILineWidth, State.Zoom);
}

// ---- mouse ----

void TStatusBar::ApplyZoom(int32_t zoom) {
    // Dragging calls this for each mouse move, and moves that round to the same zoom end here
    // without running a command.
    if (zoom == State.Zoom) return;
    // Stored before the command runs, so the next step or drag starts from the new zoom.
    // RunCommand, when set, takes the place of the command manager.
    State.Zoom = zoom;
    if (RunCommand)
        RunCommand(kCmdZoom, zoom, false);
    else {
        // The cast loses nothing for values from ZoomAtTrack and ZoomStep, which lie within
        // 10..500 once the current zoom does.
        const TZoomParam param{int16_t(zoom), 0};
        ExecuteCommandWithParam(kCmdZoom, &param);
    }
    Invalidated();
}

// ZoomStepDone tells MouseUp that the press has already had its effect, so the release does not
// add another step.
void TStatusBar::DoZoomStep() {
    if (PressedPart != kZoomMinus && PressedPart != kZoomPlus) return;
    ApplyZoom(ZoomStep(State.Zoom, PressedPart == kZoomPlus));
    ZoomStepDone = true;
}

// While the button is held, the first step comes after 400 ms and the following ones 100 ms apart.
// A press at tick 1000 steps at about 1400, 1500 and 1600.
void TStatusBar::RepeatZoomStep() {
    if (PressedPart != kZoomMinus && PressedPart != kZoomPlus) return;
    const uint32_t now = Tick();
    const uint32_t delay = ZoomRepeats == 0 ? 400 : 100;
    // The unsigned difference stays right when the tick counter wraps round to zero.
    if (now - ZoomStepTick < delay) return;
    // Off the button the repeat pauses. The tick is not renewed, so stepping goes on at the next
    // timer message once the pointer is back.
    if (HoveredPart != PressedPart) return;
    ZoomStepTick = now;
    ++ZoomRepeats;
    DoZoomStep();
}

void TStatusBar::WMTimer(TMessage& m) {
    if (m.WParam == kZoomTimer) RepeatZoomStep();
    if (m.WParam != kLeaveTimer) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    const POINT local = ScreenToClient(cursor);
    // The position alone is not enough: another window may cover the bar at that point, and then
    // the pointer counts as having left.
    if (local.x >= 0 && local.y >= 0 && local.x < Width && local.y < Height && WindowFromPoint(cursor) == WindowHandle)
        return;
    KillTimer(WindowHandle, kLeaveTimer);
    // If the hover state is already cleared, there is nothing to redraw.
    if (!MouseInside && HoveredPanel == kNoStatusPanel) return;
    MouseInside = false;
    HoveredPanel = HoveredPart = kNoStatusPanel;
    Invalidated();
}

void TStatusBar::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseMove(shift, x, y);
    MouseInside = true;
    // Setting a timer that is already running restarts its interval, so the first check comes 100
    // ms after the last move and is then repeated while the pointer rests.
    if (HandleAllocated()) SetTimer(WindowHandle, kLeaveTimer, 100, nullptr);
    const POINT point{x, y};
    const uint8_t panel = PanelAt(point);
    const uint8_t part = panel == kSbZoomSlider ? ZoomPartAt(point) : kNoStatusPanel;
    if (panel != HoveredPanel || part != HoveredPart) {
        HoveredPanel = panel;
        HoveredPart = part;
        Invalidated();
    }
    // While the thumb is held the zoom follows x alone; the pointer may leave the slider
    // vertically or run past its ends.
    if (PressedPart == kZoomThumb) ApplyZoom(ZoomAt(x));
}

void TStatusBar::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    const POINT point{x, y};
    const uint8_t panel = PanelAt(point);
    if (panel == kNoStatusPanel) return;
    // Reset for each press, so that a step made during an earlier one does not swallow this click.
    ZoomStepDone = false;
    // A panel that does not accept the press is not remembered, so the release finds nothing to
    // run.
    if (IsClickable(panel) && (panel != kSbModified || State.SaveEnabled)) {
        PressedPanel = panel;
        Invalidated();
    }
    if (panel == kSbZoomSlider) {
        const uint8_t part = ZoomPartAt(point);
        // A press on the track is stored as no part. MouseUp uses this to tell a click on the
        // track from a drag that began on the thumb or a button.
        PressedPart = part == kZoomTrack ? kNoStatusPanel : part;
        HoveredPart = part;
        ZoomRepeats = 0;
        ZoomStepTick = Tick();
        // The timer ticks more often than the steps come, and RepeatZoomStep decides by the clock.
        // A press makes no step at once: a short click gets its single step from MouseUp.
        if ((PressedPart == kZoomMinus || PressedPart == kZoomPlus) && HandleAllocated())
            SetTimer(WindowHandle, kZoomTimer, 50, nullptr);
        Invalidated();
    }
}

// The release decides what a click does. A panel acts when the button goes up over the same panel
// it went down on; moving away first cancels the click.
void TStatusBar::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseUp(button, shift, x, y);
    const POINT point{x, y};
    if (button == mbRight) {
        const uint8_t panel = PanelAt(point);
        if (panel == kNoStatusPanel) return;
        const std::string_view menu = StatusPanelMenu(panel, State);
        if (menu.empty()) return;
        PopupNamedMenu(menu, ClientToScreen(point));
        return;
    }
    if (button != mbLeft) return;
    if (HandleAllocated()) KillTimer(WindowHandle, kZoomTimer);
    const uint8_t panel = PanelAt(point);
    if (PressedPanel != kNoStatusPanel && panel == PressedPanel) {
        // Cleared before the action, so that a repaint while a command or menu is at work does not
        // show the panel as pressed.
        PressedPanel = kNoStatusPanel;
        RunPanelAction(panel, x, shift);
    } else if (panel == kSbZoomSlider && !ZoomStepDone) {
        const uint8_t part = ZoomPartAt(point);
        if (part == kZoomTrack && PressedPart == kNoStatusPanel) {
            ApplyZoom(ZoomAt(x));
        } else if (part == kZoomThumb && PressedPart == kZoomThumb) {
            const uint32_t now = Tick();
            // Two clicks on the thumb within the system's double-click time open the zoom command.
            // The second one clears ThumbClickSeen, so with a limit of 500 ms, clicks at 1000,
            // 1300 and 1500 make one double click, and the third starts a new pair.
            const bool second = ThumbClickSeen && now - LastThumbClickTick < GetDoubleClickTime();
            LastThumbClickTick = now;
            ThumbClickSeen = !second;
            if (second) {
                if (RunCommand)
                    RunCommand(6200, -1, false);
                else
                    ExecuteCommand(6200);
            }
        } else if ((part == kZoomMinus || part == kZoomPlus) && PressedPart == part) {
            // Reached only if holding the button has not already made a step, so a short click
            // changes the zoom once.
            DoZoomStep();
        }
    }
    // Runs for a left release anywhere, so no pressed state outlives the button.
    PressedPanel = kNoStatusPanel;
    PressedPart = kNoStatusPanel;
    Invalidated();
}

// Carries out what StatusPanelAction describes. A command takes precedence over the menus, and
// what is left over goes to RunSpecial.
void TStatusBar::RunPanelAction(int32_t panel, int32_t x, TShiftState shift) {
    const RECT r = PanelRect(panel);
    const bool leftHalf = x < (r.left + r.right) / 2;
    const TStatusAction action = StatusPanelAction(panel, State, leftHalf, (shift & ssShift) || State.ShiftDown);
    if (action.Command) {
        if (RunCommand)
            RunCommand(action.Command, action.Parameter, action.EveryDocument);
        else if (action.Parameter >= 0 && action.Command == 203600) {
            const TValueParam param{action.Parameter};
            ExecuteCommandWithParam(action.Command, &param);
        } else if (action.EveryDocument) {
            // Goes through a copy of the list, because a command may change the dispatcher's own
            // list and upset a loop over it.
            for (TDoc* doc : std::vector<TDoc*>(DocDispatcher()->Documents())) {
                // Makes the document the target for this one command; the pop must follow on every
                // path, or later commands would go to the wrong document.
                CommandManager().PushCommandTarget(doc);
                ExecuteCommand(action.Command);
                CommandManager().PopCommandTarget();
            }
        } else {
            ExecuteCommand(action.Command);
        }
        return;
    }
    if (action.SpellingMenu) {
        PopupNamedMenu("STATBAR_SPLCHCK", ClientToScreen(POINT{x, 0}));
        return;
    }
    if (action.ColorModeMenu) {
        PopupNamedMenu("COLORMODE", ClientToScreen(POINT{r.left, 0}));
        return;
    }
    // Receives the next spelling item, the writing target dialog and the notifications. Without a
    // handler these clicks have no effect.
    if (RunSpecial) RunSpecial(action);
}

// ShowMenu, when set, takes over completely. Otherwise the menu comes from the main window, and
// without one nothing opens.
void TStatusBar::PopupNamedMenu(std::string_view name, POINT screen) {
    if (ShowMenu) {
        ShowMenu(name, screen);
        return;
    }
    TMainForm2* form = MainForm();
    if (!form) return;
    // The main window owns the menus; the bar keeps its slots.
    TPopupMenu*& slot = name == "STATBAR" ? form->StatusBarMenu : menuSlots[std::string(name)];
    // The first request for a name in menuSlots creates an empty slot, which is handed over
    // together with the name.
    if (TPopupMenu* popup = form->NamedPopupMenu(slot, name)) popup->Popup(screen.x, screen.y);
}

// Drops the press without running its action and stops the repeat timer, since the release may go
// elsewhere after the mode is cancelled.
void TStatusBar::WMCancelMode(TMessage& m) {
    DefaultHandler(m);
    MouseInside = false;
    HoveredPanel = PressedPanel = HoveredPart = PressedPart = kNoStatusPanel;
    if (HandleAllocated()) KillTimer(WindowHandle, kZoomTimer);
    Invalidated();
}

void TStatusBar::FMMouseEnter(TMessage& m) {
    DefaultHandler(m);
    MouseInside = true;
    Invalidated();
}

// The pressed panel and part are kept on purpose: the user may come back with the button still
// down and release over the same panel.
void TStatusBar::FMMouseLeave(TMessage& m) {
    DefaultHandler(m);
    MouseInside = false;
    HoveredPanel = HoveredPart = kNoStatusPanel;
    Invalidated();
}

// Finds the panel and, for the icons and the slider, the part under the pointer, then has
// StatusPanelHint write the text. Result 0 lets the hint appear and 1 suppresses it.
void TStatusBar::FMHintShow(TMessage& m) {
    auto* info = reinterpret_cast<THintInfo*>(m.LParam);
    if (!info) return;
    const POINT point = info->CursorPos;
    const uint8_t panel = PanelAt(point);
    std::string hint;
    RECT anchor{};
    if (panel != kNoStatusPanel) {
        anchor = PanelRect(panel);
        int32_t part = -1;
        int32_t zoom = 0;
        if (panel == kSbIcons) {
            // Turns the offset inside the panel into one of three slots: with slots 15 wide, an
            // offset of 32 gives slot 2. The inner maximum prevents a division by zero at very
            // small scales.
            part = std::min<int32_t>(2, std::max<int32_t>(0, point.x - anchor.left) / std::max(1, Scaled(15)));
        } else if (panel == kSbZoomSlider) {
            part = ZoomPartAt(point);
            // The anchor moves from the panel to the part under the pointer, so the hint appears
            // over the button, the thumb or the spot on the track.
            RECT minus, track, thumb, plus;
            ZoomRects(minus, track, thumb, plus);
            if (part == kZoomTrack) {
                zoom = ZoomAt(point.x);
                anchor.left = point.x;
            } else if (part == kZoomMinus) {
                anchor = minus;
            } else if (part == kZoomPlus) {
                anchor = plus;
            } else if (part == kZoomThumb) {
                anchor = thumb;
            }
        }
        hint = StatusPanelHint(panel, State, part, zoom);
    }
    if (hint.empty()) {
        // No hint; the next move asks again.
        m.Result = 1;
        return;
    }
    info->HintStr = std::move(hint);
    info->ShowAbove = true;
    // Takes only the left edge from the anchor; the height is the bar's top edge, so hints do not
    // cover the bar.
    info->HintPos = ClientToScreen(POINT{anchor.left, 0});
    info->HintData = 0;
    m.Result = 0;
}

// ---- painting ----

void TStatusBar::Paint() {
    // Draws into an off-screen bitmap and copies the result in one go, so half-drawn panels are
    // not seen.
    const RECT client = GetClientRect();
    const int32_t width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0) return;
    if (!memDc) memDc = CreateCompatibleDC(nullptr);
    // The buffer grows in either direction but does not shrink, which spares a new bitmap at each
    // small change of size.
    if (width > bufferWidth || height > bufferHeight) {
        if (dib) DeleteObject(dib);
        void* bits = nullptr;
        dib = NewScreenDib(std::max(width, bufferWidth), std::max(height, bufferHeight), bits);
        if (!dib) return;
        SelectObject(memDc, dib);
        bufferWidth = std::max(width, bufferWidth);
        bufferHeight = std::max(height, bufferHeight);
        // Points into the bitmap's own memory. Tint writes there directly, so the pointer must be
        // renewed with each new bitmap.
        pixels = static_cast<uint32_t*>(bits);
    }
    PaintTo(memDc, width, height);
    BitBlt(Canvas->GetHandle(), 0, 0, width, height, memDc, 0, 0, SRCCOPY);
}

// Scales red and green by factor / 10 and sets blue to full, which colours the area blue but
// leaves its drawing visible. White at factor 8 becomes (204, 204, 255).
void TStatusBar::Tint(HDC dc, const RECT& r, int32_t factor) {
    if (dc != memDc || !pixels) {
        // Another device context: pixel by pixel.
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                if (c == CLR_INVALID) continue;
                SetPixel(dc, x, y, RGB(GetRValue(c) * factor / 10, GetGValue(c) * factor / 10, 255));
            }
        return;
    }
    // GDI may hold drawing calls back; they must be finished before the bitmap's memory is read,
    // or the tint would work on old pixels.
    GdiFlush();
    // This route writes to memory without GDI's clipping, so the rectangle has to be limited to
    // the buffer first.
    const int32_t x0 = std::max<int32_t>(0, r.left), x1 = std::min<int32_t>(bufferWidth, r.right);
    const int32_t y0 = std::max<int32_t>(0, r.top), y1 = std::min<int32_t>(bufferHeight, r.bottom);
    for (int32_t y = y0; y < y1; ++y) {
        // Rows are bufferWidth pixels apart, which may be more than the present width of the bar.
        uint32_t* row = pixels + size_t(y) * size_t(bufferWidth);
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t v = row[x];
            const uint32_t red = ((v >> 16) & 0xFF) * uint32_t(factor) / 10;
            const uint32_t green = ((v >> 8) & 0xFF) * uint32_t(factor) / 10;
            row[x] = red << 16 | green << 8 | 0xFF;
        }
    }
}

// Paints the background and then one of three things: a message with or without progress, nothing
// more during start-up, or the panels.
void TStatusBar::PaintTo(HDC dc, int32_t width, int32_t height) {
    const int32_t bw = BorderWidth();
    const RECT all{0, 0, width, height};
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF bar = RGB(GetRValue(face) * 9 / 10, GetGValue(face) * 9 / 10, GetBValue(face) * 9 / 10);
    Fill(dc, all, bar);
    Fill(dc, RECT{0, 0, width, bw}, RGB(0x80, 0x80, 0x80));
    if (!AtParentLeft) Fill(dc, RECT{0, 0, bw, height}, RGB(0x80, 0x80, 0x80));
    if (BoardOnRight && !AtParentRight) Fill(dc, RECT{width - bw, 0, width, height}, RGB(0x80, 0x80, 0x80));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, Font->GetHandle());
    if (Display == kStatusProgress || Display == kStatusMessage) {
        int32_t x = TextMargin;
        if (Display == kStatusProgress) {
            const int32_t lw = UILineWidth;
            // The block height is about three tenths of the bar and is made odd or even like the
            // bar's height, so that the frame centres exactly. For a height of 20 and a line of 1,
            // 3 * 19 / 10 = 5 becomes 6, the frame is 10 high and 20 * 7 + 3 = 143 wide.
            int32_t block = 3 * (height - 1) / 10;
            if ((block % 2) != (height % 2)) ++block;
            block = std::max(block, 1);
            const int32_t frameH = 2 * lw + block + 2, frameW = kProgressBlocks * (lw + block) + lw + 2;
            const int32_t top = (height - frameH) / 2 + bw / 2;
            Frame(dc, RECT{x, top, x + frameW, top + frameH}, RGB(0x69, 0x69, 0x69));
            const int32_t filled = FilledBlocks(ProgressPos, ProgressMin, ProgressMax);
            for (int32_t i = 0; i < filled; ++i) {
                const int32_t left = x + 1 + lw + i * (lw + block);
                Fill(dc, RECT{left, top + 1 + lw, left + block, top + 1 + lw + block}, RGB(0x7B, 0x68, 0xEE));
            }
            x += frameW + TextMargin;
        }
        SetTextColor(dc, kTextColors[0]);
        TextOutW(dc, x, TextTop + bw, Message.data(), int(std::min<size_t>(Message.size(), 4096)));
        SelectObject(dc, oldFont);
        return;
    }
    if (Starting) {
        SelectObject(dc, oldFont);
        return;
    }
    RECT rects[kStatusPanelCount];
    Layout(rects);
    const uint8_t currentView = State.ViewMode == 1 ? kSbDraft : State.ViewMode == 2 ? kSbDraftWrapped : kSbPrintLayout;
    for (int32_t p = 0; p < kStatusPanelCount; ++p) {
        if (!PanelShown(p)) continue;
        const RECT& r = rects[p];
        // Separators are drawn before the document test, so the bar keeps its divisions when no
        // document is open.
        if (p < kSbDraft) Fill(dc, RECT{r.right, bw, r.right + bw, height}, RGB(0xA0, 0xA0, 0xA0));
        if (!State.HasDocument && p < kSbColorMode) continue;
        PaintPanel(dc, p, r);
        const bool hovered = p == HoveredPanel && MouseInside, pressed = p == PressedPanel;
        const bool current = State.HasDocument && p == currentView;
        // The highlight comes after the panel's content because Tint recolours what is already
        // there. The slider is left out since it highlights its own parts.
        if ((hovered || pressed || current) && p != kSbIcons && p != kSbZoomSlider) {
            if (IsClickable(p) && (p != kSbModified || State.SaveEnabled)) {
                // Lower factors give a stronger blue: 10 when only hovered, 9 for the current
                // view, 8 for the current view hovered or for another panel pressed under the
                // pointer, 7 for the current view pressed under the pointer.
                const int32_t factor =
                        10 - 2 * (hovered && pressed) - (current ? 1 : 0) - (current && hovered && !pressed ? 1 : 0);
                Tint(dc, r, std::clamp(factor, 0, 10));
                Frame(dc, r, RGB(0, 0, 0xFF));
            } else {
                // Panels that cannot be clicked at the moment get a plain frame without the tint.
                Frame(dc, r, RGB(0x80, 0x80, 0xC0));
            }
        }
    }
    SelectObject(dc, oldFont);
}

// Panels with a picture draw it and return. The rest leave the switch and share the text drawing
// at the end, for which the writing target first paints its bar.
void TStatusBar::PaintPanel(HDC dc, int32_t p, const RECT& r) {
    const int32_t bw = BorderWidth();
    const int32_t h = int32_t(r.bottom - r.top);
    switch (p) {
        case kSbIcons: {
            static const COLORREF kIconColors[3] = {RGB(0, 160, 0), RGB(0, 96, 192), RGB(192, 128, 0)};
            const int32_t slot = Scaled(15);
            for (int32_t i = 0; i < 3; ++i) {
                if (!(State.Icons & (1 << i))) continue;
                // The slots are counted from the right edge and each icon keeps its place whether
                // or not the others are shown. With slots 15 wide the icons start 43, 28 and 13
                // pixels before the edge and are 11 wide.
                const int32_t left = int32_t(r.right) - (3 - i) * slot + 2;
                Fill(dc, RECT{left, r.top + h / 2 - 5, left + slot - 4, r.top + h / 2 + 5}, kIconColors[i]);
            }
            return;
        }
        case kSbSpelling: {
            if (State.PrintPreview) return;
            // Grey means switched off, red state 4 and blue state 5; all other states are green.
            // The numbers are those that StatusPanelHint explains in words.
            const COLORREF color = !State.SpellingOn          ? RGB(160, 160, 160)
                                   : State.SpellingState == 4 ? RGB(255, 0, 0)
                                   : State.SpellingState == 5 ? RGB(0, 0, 255)
                                                              : RGB(0, 160, 0);
            const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
            Fill(dc, RECT{cx - 6, cy - 6, cx + 6, cy + 6}, color);
            return;
        }
        case kSbDraft:
        case kSbDraftWrapped:
        case kSbPrintLayout: {
            const int32_t w = int32_t(r.right - r.left);
            RECT page{r.left + w / 4, r.top + h / 5, r.right - w / 4, r.bottom - h / 5};
            if (p == kSbPrintLayout) {
                Fill(dc, page, RGB(255, 255, 255));
                Frame(dc, page, RGB(0, 0, 0));
            }
            // Sets how far the text lines of the little page stop short of the right edge. In a
            // panel 24 wide they end 5 pixels before it for the draft view, 9 for the wrapped one
            // and 8 for the print layout.
            const int32_t empty = p == kSbDraft ? w * 40 / 100 : p == kSbDraftWrapped ? w * 55 / 100 : w / 2;
            for (int32_t y = page.top + 3; y < page.bottom - 2; y += 3)
                Fill(dc, RECT{page.left + 2, y, std::max<LONG>(page.left + 3, r.right - empty + w / 4 - 2), y + 1},
                     RGB(64, 64, 64));
            return;
        }
        case kSbZoomSlider: PaintZoomSlider(dc, r); return;
        case kSbColorMode: {
            const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
            Fill(dc, RECT{cx - 6, cy - 6, cx, cy + 6}, RGB(255, 255, 255));
            Fill(dc, RECT{cx, cy - 6, cx + 6, cy + 6}, RGB(32, 32, 32));
            Frame(dc, RECT{cx - 6, cy - 6, cx + 6, cy + 6}, RGB(0, 0, 0));
            return;
        }
        case kSbNotifications: {
            // The symbol is left out while Blink is set, so switching that flag makes it flash.
            if (State.Blink) return;
            const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
            Fill(dc, RECT{cx - 5, cy - 5, cx + 5, cy + 5},
                 State.NotificationUnread ? RGB(255, 160, 0) : RGB(128, 128, 128));
            return;
        }
        default: break;
    }
    if (p == kSbTarget && State.TargetAmount > 0) {
        const int32_t w = int32_t(r.right - r.left);
        RECT inner{r.left, r.top, r.right, r.bottom};
        // The marker for a reached target has to be tested before progress is used as a number.
        if (State.TargetProgress == kTargetReached) {
            Fill(dc, inner, State.Blink ? RGB(0, 0xF0, 0) : RGB(0, 0xD0, 0));
        } else if (State.TargetProgress > 0) {
            // The product needs 64 bits, and the minimum keeps the bar inside the panel when
            // progress exceeds the target. 250 of 1000 in a panel 100 wide fills 25 pixels.
            const int64_t filled = int64_t(w) * std::min(State.TargetProgress, State.TargetAmount) / State.TargetAmount;
            Fill(dc, RECT{r.left, r.top, LONG(r.left + filled), r.bottom}, RGB(0, 0xE0, 0));
        }
        // Negative progress means that more text was removed than added; it shows as a double red
        // frame in place of the green one.
        if (State.TargetProgress < 0 && State.TargetProgress != kTargetReached) {
            Frame(dc, inner, RGB(0xFF, 0, 0));
            Frame(dc, RECT{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1}, RGB(0xFF, 0, 0));
        } else {
            Frame(dc, inner, RGB(0, 0xA0, 0));
        }
    }
    const std::u16string& text = Panels[p].Text;
    if (text.empty()) return;
    COLORREF color = kTextColors[0];
    if (p == kSbModified || (p == kSbInsert && State.Overwrite)) color = kTextColors[2];
    if (p >= kSbCharsNoSpaces && p <= kSbWords && State.HasSelection) color = kTextColors[1];
    SetTextColor(dc, color);
    int32_t x = int32_t(r.left) + TextMargin;
    // Centred with the width that SetPanelText measured, where the other texts start at the left
    // margin.
    if (p == kSbTarget) x = int32_t(r.left) + (int32_t(r.right - r.left) - Panels[p].TextWidth) / 2;
    const RECT clip = r;
    ExtTextOutW(dc, x, TextTop + bw, ETO_CLIPPED, &clip, text.data(), UINT(std::min<size_t>(text.size(), 4096)),
                nullptr);
    // Marks figures that stand for several selected documents. Inverting the pixels keeps the dots
    // visible on both light and dark backgrounds.
    if (p >= kSbCharsNoSpaces && p <= kSbFileSize && State.SelectedDocs >= 2 && !State.HasSelection) {
        // A dotted frame: every fifth pixel of a one-pixel band inverted.
        for (int32_t x2 = r.left; x2 < r.right; x2 += 5) {
            PatBlt(dc, x2, r.top + 1, 1, 1, DSTINVERT);
            PatBlt(dc, x2, r.bottom - 2, 1, 1, DSTINVERT);
        }
        for (int32_t y2 = r.top; y2 < r.bottom; y2 += 5) {
            PatBlt(dc, r.left + 1, y2, 1, 1, DSTINVERT);
            PatBlt(dc, r.right - 2, y2, 1, 1, DSTINVERT);
        }
    }
}

void TStatusBar::PaintZoomSlider(HDC dc, const RECT&) {
    RECT minus, track, thumb, plus;
    ZoomRects(minus, track, thumb, plus);
    const COLORREF normal = RGB(0x40, 0x40, 0x40), hot = GetSysColor(COLOR_HIGHLIGHT);
    // A part lights up while the pointer is on it, and also while it is held down with the pointer
    // elsewhere, as when the thumb is dragged.
    const auto colorOf = [&](uint8_t part) {
        return (HoveredPart == part && MouseInside) || PressedPart == part ? hot : normal;
    };
    const int32_t lw = UILineWidth;
    const int32_t cy = int32_t(minus.top + minus.bottom) / 2;
    // The track: a line with a mark at 100 %.
    Fill(dc, RECT{track.left, cy - lw / 2, track.right, cy - lw / 2 + lw}, colorOf(kZoomTrack));
    const int32_t middle = int32_t(track.left + track.right) / 2;
    // Stands in the middle of the track, the place where ZoomAtTrack returns 100.
    Fill(dc, RECT{middle - lw / 2, cy - 3, middle - lw / 2 + lw, cy + 4}, colorOf(kZoomTrack));
    // The buttons: a minus; a plus with its vertical stroke.
    const int32_t s = int32_t(minus.right - minus.left);
    const int32_t mx = int32_t(minus.left + minus.right) / 2;
    Fill(dc, RECT{minus.left + s / 5, cy - lw / 2, minus.right - s / 5, cy - lw / 2 + lw + 1}, colorOf(kZoomMinus));
    const int32_t px = int32_t(plus.left + plus.right) / 2;
    Fill(dc, RECT{plus.left + s / 5, cy - lw / 2, plus.right - s / 5, cy - lw / 2 + lw + 1}, colorOf(kZoomPlus));
    Fill(dc, RECT{px - lw / 2, plus.top + s / 5, px - lw / 2 + lw + 1, plus.bottom - s / 5}, colorOf(kZoomPlus));
    (void)mx;
    // The thumb.
    Fill(dc, RECT{thumb.left, thumb.top + 2, thumb.right, thumb.bottom - 2}, colorOf(kZoomThumb));
}

// ---- the context panel ----

TContextPanel::TContextPanel(TComponent* owner) : TCustomControl(owner) {
    // Starts hidden; SetContextText shows it once there is something to say.
    NoEraseBackground = true;
    Visible = false;
}

const TClassInfo& TContextPanel::ClassInfo() {
    static const TClassInfo info{"TContextPanel", &TCustomControl::ClassInfo(), {}, {}, {}};
    return info;
}

// Draws the frame as four strips as thick as the interface line, then fills the inside with the
// box's colour, so the space above and below the box does not stand out.
void TContextPanel::Paint() {
    HDC dc = Canvas->GetHandle();
    const RECT r = GetClientRect();
    const int32_t lw = UILineWidth;
    const COLORREF frame = 0x8080D0;
    Fill(dc, RECT{r.left, r.top, r.right, r.top + lw}, frame);
    Fill(dc, RECT{r.left, r.bottom - lw, r.right, r.bottom}, frame);
    Fill(dc, RECT{r.left, r.top, r.left + lw, r.bottom}, frame);
    Fill(dc, RECT{r.right - lw, r.top, r.right, r.bottom}, frame);
    if (Box) Fill(dc, RECT{r.left + lw, r.top + lw, r.right - lw, r.bottom - lw}, Box->BackColor);
}

bool TStatusBar::ContextShown() const { return Context && Context->Visible; }

// Empty markup hides the panel but keeps it for the next report. The panel and its box are created
// with the first text, and the links are wired to this bar then.
void TStatusBar::SetContextText(std::u16string_view markup) {
    if (markup.empty()) {
        if (Context && Context->Visible) Context->SetVisible(false);
        return;
    }
    if (!Context) {
        Context = CreateChildControl<TContextPanel>(this);
        THyperBox* box = CreateChildControl<THyperBox>(Context);
        box->BackColor = 0xC0FFFF;
        box->ShowBorder = false;
        box->HandCursor = true;
        box->SetFont(Font);
        box->OnLinkClick = {static_cast<THyperLinkClickEvent::TCode>(&TStatusBar::ContextLinkClicked), this};
        box->OnHotChange = {static_cast<TNotifyMethod::TCode>(&TStatusBar::ContextHotChanged), this};
        Context->Box = box;
    }
    THyperBox* box = Context->Box;
    const int32_t lw = UILineWidth;
    // The search for the right width is skipped when the same text is already on show.
    if (box->HyperText != markup || !Context->Visible) {
        box->SetHyperText(std::u16string(markup));
        // The narrowest width that holds the report on one line.
        const int32_t gap = std::max(1, Scaled(2));
        const int32_t widest = std::max(Width, Scaled(128));
        int32_t width = Scaled(128);
        box->Reflow(width, nullptr);
        // Widens the box in small steps until the text fits on one line or the width reaches that
        // of the bar; at that limit the text may take several lines.
        while (box->LineCount() > 1 && width < widest) {
            width += gap;
            box->Reflow(width, nullptr);
        }
        width += lw;
        // Limited to the height of the bar, so a text of several lines cannot make the box taller
        // than it.
        const int32_t height = std::min<int32_t>(box->GetLineHeight() * std::max(1, box->LineCount()), Height);
        // The room from the bar's left end up to the first right-hand panel
        // (view modes, zoom ...), else the whole bar. (Every narrower room
        // the left-hand panels leave lies inside that one.)
        RECT rects[kStatusPanelCount];
        Layout(rects);
        int32_t right = Width;
        for (int32_t p = kSbDraft; p < kStatusPanelCount; ++p)
            if (PanelShown(p)) {
                right = int32_t(rects[p].left);
                break;
            }
        const int32_t left = AtParentLeft ? 0 : BorderWidth();
        // With a text width of 300 and lines of 1, the panel needs 302. If the space before the
        // right-hand panels is 250, it takes the rest of the bar and covers them.
        const int32_t room = right - left >= width + 2 * lw ? right - left : Width - left;
        Context->SetBounds(left, BorderWidth(), room, std::max(0, Height - BorderWidth()));
        box->SetBounds(lw, std::max(lw, (Context->Height - height) / 2), std::max(0, room - 2 * lw), height);
        box->Reflow(0, nullptr);
    }
    Context->SetVisible(true);
    Context->Invalidate();
    box->Invalidate();
}

// The ids are the ones InstanceReportText wrote into the links. Without an active document the
// select and close links do nothing but ask for a refresh.
void TStatusBar::ContextLinkClicked(const THyperBoxHLink& link, POINT point, bool) {
    TDoc* doc = DocDispatcher() ? DocDispatcher()->Active : nullptr;
    switch (link.Id) {
        case kContextSelectAll:
            if (doc) SelectAllInstances(*doc);
            break;
        case kContextOptions: {
            POINT at = Context->Box->ClientToScreen(point);
            const POINT top = ClientToScreen(POINT{0, 0});
            // The menu opens from the top edge of the bar, a little to the left of the click, and
            // not from the link itself. It returns at once, because opening the menu changes
            // nothing that needs a refresh.
            PopupNamedMenu("SELINSTANCES", POINT{at.x - 10, top.y});
            return;
        }
        case kContextHelp: THelpManager::ShowTopic(234000); return;
        case kContextClose:
            if (doc) {
                // Ends the instance search first and then repaints the document, so that the
                // repaint no longer shows the highlighting.
                StopSelectionInstances(*doc);
                doc->Repaint();
            }
            break;
        default: return;
    }
    RequestUiRefresh();
}

void TStatusBar::ContextHotChanged(TObject*) {
    TDoc* doc = DocDispatcher() ? DocDispatcher()->Active : nullptr;
    if (!doc || !Context) return;
    const THyperBox* box = Context->Box;
    // HotLink is negative when no link is under the pointer and may not fit the present list, so
    // it is checked on both sides before it is used as an index.
    const bool onFirst = box->HotLink >= 0 && size_t(box->HotLink) < box->Links.size() &&
                         box->Links[size_t(box->HotLink)].Id == kContextSelectAll;
    const TViewPreviewState& view = ViewPreviewState(*doc);
    // Hovering over the count previews the instances, provided the program is active, previews are
    // not switched off and there is at least one instance. Leaving the link ends a preview if one
    // is showing.
    if (onFirst && AppActive && !(EditOptions.Flags & kEditNoInstancePreviews) && view.Instances->Count() > 0)
        PreviewLocation(*doc, *view.Instances, false);
    else if (!onFirst && view.PreviewState != 0)
        EndLocationPreview(*doc);
}

}  // namespace vlx
