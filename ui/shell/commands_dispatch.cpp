// Dispatch: the one road of every command to the handler of its block, and
// the handlers of the parameterised commands.

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/selection_formats.h"
#include "editing/header_footer_editing.h"
#include "editing/section_operations.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/shell_helpers.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "platform/kernel/clock.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"

namespace vlx {

namespace {

// Turns command ids into actions on the command target. Plain ids go through Execute, which checks
// availability and then calls the handler that HandlerOf finds by id range; parameterised ids go
// through ExecuteWithParam, which checks the same way and then switches on the id to cast the
// caller's record. Both stamp the command time on every way out. Code that acts for a particular
// document pushes it as target first and pops it afterwards, as the hooks and the side-by-side
// zoom do. Handlers raise UiRefreshRequested rather than redrawing anything themselves.
constexpr TCommandBlock kPlainBlocks[] = {kBlockFile, kBlockEdit,    kBlockView,    kBlockParagraph,
                                          kBlockFont, kBlockObjects, kBlockWindows, kBlockHelp};

// Header & Footer: enters editing the header of the caret's page, or
// leaves the edited header or footer, keeping what was typed in it.
// Entering makes the page's missing headers and footers, which a read-only
// document may not get: there it says why and stays.
void ToggleHeaderFooter(TDoc& doc) {
    if (!doc.HeaderFooterMode() && doc.RefuseIfReadOnly()) return;
    TDocPos none{};
    none.Par = kUndefined32;
    // A negative caret page is raised to 0, so the page index passed on is never below the first.
    ToggleHeaderFooterMode(doc, nullptr, std::max(doc.Caret.Page, 0), none);
}

// The handlers of the plain blocks. The commands of each block come with
// their own parts of the program; until then a command only asks for the
// interface to be refreshed, except those the document model runs through
// the command manager.
std::array<TBlockHandler, std::size(kPlainBlocks)>& PlainHandlers() {
    // Built once, on the first call. HandlerOf hands out pointers into this array, so assigning
    // through such a pointer replaces the handler for the whole block.
    static std::array<TBlockHandler, std::size(kPlainBlocks)> handlers = [] {
        std::array<TBlockHandler, std::size(kPlainBlocks)> h;
        for (TBlockHandler& handler : h)
            handler = [](TCommandManager& manager, int32_t) { manager.UiRefreshRequested = true; };
        // Slots follow the order of kPlainBlocks: 0 is the file block and 2 the view block.
        // Reordering that table without moving these assignments would send ids to the wrong
        // handler.
        h[0] = [](TCommandManager& manager, int32_t id) {
            if (!ExecuteFileCommand(id)) manager.UiRefreshRequested = true;
        };
        h[2] = [](TCommandManager& manager, int32_t id) {
            TDoc* doc = manager.CommandTargetDocument();
            // The id works as a toggle here: with header and footer mode off, it enters the mode
            // instead of leaving it.
            if (id == kUiCmdLeaveHeaderFooter && doc) ToggleHeaderFooter(*doc);
            manager.UiRefreshRequested = true;
        };
        return h;
    }();
    return handlers;
}

// Font size text in points ("10.5", "10,5") to half points; 0 when it is
// not a size.
int32_t ParseFontSize(std::u16string_view text) {
    std::string s;
    for (char16_t c : text) {
        // The comma becomes a point before the digit test, and spaces are dropped wherever they
        // stand. "10,5" is read as 10.5 and returns 21.
        if (c == u',') c = u'.';
        if ((c >= u'0' && c <= u'9') || c == u'.')
            s += char(c);
        else if (c != u' ')
            return 0;
    }
    if (s.empty()) return 0;
    char* end = nullptr;
    const double points = std::strtod(s.c_str(), &end);
    // strtod stops at a second point, so "1.2.3" leaves text unread and gives 0. The accepted 1 to
    // 1638 points return 2 to 3276 half points.
    if (end != s.c_str() + s.size() || points < 1 || points > 1638) return 0;
    // Adding 0.5 before the cast rounds to the nearest half point: 10.3 gives 20.6, then 21.1, and
    // returns 21.
    return int32_t(points * 2 + 0.5);
}

}  // namespace

bool IsOpenableAddress(std::u16string_view text) {
    // The scheme: letters, digits, "+", "-" and "." before the first ":",
    // beginning with a letter. Without one (or with a drive letter) the text
    // is a web address without its scheme or a file.
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    const size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos || colon < 2) return true;
    if (colon + 1 < text.size() && text[colon + 1] >= u'0' && text[colon + 1] <= u'9') return true;  // host:port
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const char16_t c = text[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other)) return true;
        // Lower-casing lets "HTTPS:" match the list below.
        scheme += char(std::tolower(int(c)));
    }
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto" || scheme == "file";
}

TBlockHandler* TCommandManager::HandlerOf(int32_t id) {
    // The blocks do not overlap, so at most one matches. An id between blocks, such as 18000, gets
    // nullptr, and Execute then only stamps the time.
    for (size_t i = 0; i < std::size(kPlainBlocks); ++i)
        if (InBlock(id, kPlainBlocks[i])) return &PlainHandlers()[i];
    return nullptr;
}

void TCommandManager::StampCommandTime() { LastCommandTime = int64_t(GetTickCount64()); }

bool TCommandManager::SinceLastCommand(int64_t milliseconds) const {
    return int64_t(GetTickCount64()) - LastCommandTime >= milliseconds;
}

void TCommandManager::Execute(int32_t id) {
    // The destructor stamps on the early return as well, and only after the handler has finished,
    // so SinceLastCommand counts from the end of a long command.
    struct TStamp {
        TCommandManager& manager;
        ~TStamp() { manager.StampCommandTime(); }
    } stamp{*this};
    if (!IsCommandEnabled(id)) return;
    if (TBlockHandler* handler = HandlerOf(id); handler && *handler) (*handler)(*this, id);
}

void TCommandManager::ExecuteWithParam(int32_t id, const void* param) {
    struct TStamp {
        TCommandManager& manager;
        ~TStamp() { manager.StampCommandTime(); }
    } stamp{*this};
    // Plain ids are ignored here even when they are available; the time is still stamped.
    if (id < kFirstParamCommand || !IsCommandEnabled(id)) return;
    TDoc* doc = CommandTargetDocument();
    // The id alone decides which record type param is cast to, so the caller must pass the
    // matching one. A null param makes the cases that read it do nothing.
    switch (id) {
        case kCmdOpenWebAddress:
            // Only web and mail addresses go to the desktop; files and other
            // schemes follow the program's link rule (which asks or refuses).
            if (param && IsOpenableAddress(static_cast<const TTextParam*>(param)->Text))
                OpenHyperlink(static_cast<const TTextParam*>(param)->Text);
            return;
        case kCmdZoom:
            if (doc && param) Zoom(*doc, *static_cast<const TZoomParam*>(param));
            return;
        case kCmdZoomStep:
            if (doc && param) ZoomStep(*doc, *static_cast<const TZoomStepParam*>(param));
            return;
        case kCmdStyle:
            if (doc && param) ApplyStyleByName(*doc, static_cast<const TTextParam*>(param)->Text);
            return;
        case kCmdFont:
        case kCmdFontSize:
        case 212300:
        case 212400:
        case 212500:
            if (doc && param) ApplyFontAttribute(*doc, id, param);
            return;
        default: UiRefreshRequested = true; return;
    }
}

void TCommandManager::Zoom(TDoc& doc, const TZoomParam& param) {
    if (param.Mode != 0) {
        doc.SetZoomMode(param.Mode);
    } else {
        doc.SetZoomMode(kZoomPercent);
        doc.SetZoom(std::clamp<int32_t>(param.Percent, kMinZoom, kMaxZoom));
    }
    TDocDispatcher& dispatcher = *DocDispatcher();
    if (dispatcher.SideBySide) {
        TDoc* first = dispatcher.SideBySidePair[0];
        TDoc* second = dispatcher.SideBySidePair[1];
        // Stays null when the document is not one of the pair; its zoom is then neither mirrored
        // nor remembered.
        TDoc* other = &doc == first ? second : &doc == second ? first : nullptr;
        if (Environment.SyncScrolling && other) {
            PushCommandTarget(other);
            // Cleared so that the nested Zoom skips this whole branch; otherwise the two documents
            // would keep zooming each other. TRestore sets it again and pops the target on every
            // exit.
            dispatcher.SideBySide = false;
            struct TRestore {
                TCommandManager& manager;
                TDocDispatcher& dispatcher;
                ~TRestore() {
                    dispatcher.SideBySide = true;
                    manager.PopCommandTarget();
                }
            } restore{*this, dispatcher};
            // Built from the document's state after the change, so the other window receives the
            // clamped percentage, not the raw request. With a nonzero mode only the mode is used.
            const TZoomParam same{int16_t(doc.Zoom), doc.ZoomMode};
            ExecuteWithParam(kCmdZoom, &same);
        }
        // The first document's zoom is always the one remembered; the second's counts only while
        // scrolling is synchronized.
        if (&doc == first || (&doc == second && Environment.SyncScrolling)) {
            SideBySideZoom = doc.Zoom;
            SideBySideZoomMode = doc.ZoomMode;
        }
    }
    UiRefreshRequested = true;
}

void TCommandManager::ZoomStep(TDoc& doc, const TZoomStepParam& param) {
    const int32_t step = std::max(param.Step, 0);
    // A negative step counts as 0, so direction comes from Larger alone: 100 with step 10 and
    // Larger 0 asks for 90, within the zoom limits.
    const int32_t wanted = std::clamp(doc.Zoom + (param.Larger ? step : -step), kMinZoom, kMaxZoom);
    if (wanted == doc.Zoom) return;
    doc.SetZoomMode(kZoomPercent);
    doc.SetZoom(wanted);
    if (DocDispatcher()->SideBySide) {
        const TZoomParam same{int16_t(wanted), kZoomPercent};
        // Applies the same zoom again through Zoom, which mirrors it to the other window and
        // remembers it.
        Zoom(doc, same);
    }
    UiRefreshRequested = true;
}

void TCommandManager::ApplyStyleByName(TDoc& doc, const std::u16string& name) {
    int32_t index = doc.Styles.IndexOfName(name);
    // The internal name wins; the display name is tried only when no style has that name.
    if (index < 0) index = doc.Styles.IndexOfDisplayName(name);
    if (index < 0) {
        if (name.empty()) return;
        const std::string question =
                Format("The style \"%s\" does not exist. Do you want to create a new style with this name?",
                       {Utf16ToUtf8(name)});
        if (ShowMsg(question, kMsgConfirmation, kButtonsYesNo) != kResultYes) return;
        TStyle* style = doc.Styles.AddNewStyle(nullptr);
        style->Name = name;
        style->DisplayName = name;
        TParFormat par = doc.CurParFormat;
        TCharFormat chars{};
        doc.CharFormatAt(doc.Caret, chars);
        index = style->Index();
        // The copied paragraph format still carries the Style value of its source, so it is
        // pointed at the new style before being stored there.
        par.Style = int16_t(index);
        style->ParFormat = par;
        style->CharFormat = chars;
    }
    doc.Perform(kCmdApplyStyle, index, 0, 0, 0, 1);
    UiRefreshRequested = true;
}

void TCommandManager::ApplyFontAttribute(TDoc& doc, int32_t id, const void* param) {
    // With the format brush active, the change goes into the brush's own format and the document
    // is left alone.
    const bool brush = PointerTools.Mode == kMouseToolFormatBrush && IsBrushFormatCommand(id);
    TCharFormat format = brush ? BrushCharFormat() : UndefinedCharFormat();
    if (id == kCmdFont) {
        const std::u16string& name = static_cast<const TTextParam*>(param)->Text;
        TRegFont* font = FontManager().RegisteredFont(name);
        format[kCharFont] = font ? int32_t(font->Handle) : kUndefined32;
    } else if (id == kCmdFontSize) {
        const int32_t size = ParseFontSize(static_cast<const TTextParam*>(param)->Text);
        format[kCharSize] = size > 0 ? size : kUndefined32;
    } else {
        const int32_t value = static_cast<const TValueParam*>(param)->Value;
        const int32_t attr = id == 212300 ? kCharColor : id == 212400 ? kCharUnderline : kCharUnderlineColor;
        // The caller's -1 means undefined and is translated to the value the format uses for that.
        format[attr] = value == -1 ? kUndefined32 : value;
    }
    if (brush) {
        SetBrushCharFormat(format);
    } else {
        // Passes the address of a local, valid only until this method returns.
        doc.Perform(kCmdFormatFont, 0, 0, 0, reinterpret_cast<intptr_t>(&format), 0);
    }
    UiRefreshRequested = true;
}

void ExecuteCommand(int32_t id) { CommandManager().Execute(id); }

void ExecuteCommandWithParam(int32_t id, const void* param) { CommandManager().ExecuteWithParam(id, param); }

void InstallCommandManager() {
    RunUiCommandHook() = [](TDoc& doc, int32_t command) {
        TCommandManager& manager = CommandManager();
        manager.PushCommandTarget(&doc);
        // Pops the target even if the command throws, so the previous target is back in place
        // afterwards.
        struct TPop {
            TCommandManager& manager;
            ~TPop() { manager.PopCommandTarget(); }
        } pop{manager};
        manager.Execute(command);
    };
    IsCommandCheckedHook() = [](TDoc& doc, int32_t command) {
        TCommandManager& manager = CommandManager();
        manager.PushCommandTarget(&doc);
        const int32_t checked = manager.IsCommandChecked(command);
        manager.PopCommandTarget();
        // The mixed state, 2, is reported as not checked.
        return checked == 1;
    };
}

}  // namespace vlx
