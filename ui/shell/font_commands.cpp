/*
 * Turns a command id from the font block into a change of a character format, in the document or
 * in the Format Brush. RunFontCommand sorts the id into a toggle, an underline, a step or a case
 * of its own, and a TFontRun carries the formats between choosing the change and applying it.
 * Changes that are formats collect in its Result until Apply sends them, while steps, scaling and
 * resetting go straight to the document. InstallFontCommands wraps the block's earlier handler,
 * which still gets the ids refused here.
 */
#include "ui/shell/font_commands.h"

#include <algorithm>
#include <utility>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/formatting.h"
#include "document/operations.h"
#include "document/selection_formats.h"
#include "editing/header_footer_editing.h"
#include "editing/typing.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "platform/locale/languages.h"
#include "ui/dialogs/format_dialogs.h"
#include "ui/docwindow/doc_spelling_menu.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/edit_commands.h"
#include "ui/shell/main_window.h"

namespace vlx {

namespace {

// The undo name of a language change ("change language").
constexpr uint8_t kUndoChangeLanguage = 38;
// Help topics of the Font dialog.
constexpr int32_t kHelpFontFormat = 9000;
constexpr int32_t kHelpBrushFontFormat = 9100;

// The commands of the block 12000-14999 that this handler knows (single ids
// and ranges); the others fall through to the block's earlier handler.
constexpr std::pair<int32_t, int32_t> kFontBlockCommands[] = {
        {12000, 12002}, {12020, 12020}, {12040, 12040}, {12060, 12060}, {12080, 12080}, {12120, 12120},
        {12140, 12140}, {12160, 12171}, {12180, 12180}, {12200, 12200}, {12210, 12210}, {12215, 12215},
        {12220, 12220}, {12240, 12240}, {12260, 12260}, {12280, 12280}, {12285, 12285}, {12300, 12300},
        {12310, 12310}, {12320, 12320}, {12340, 12340}, {12360, 12360}, {12380, 12380}, {12400, 12400},
        {12440, 12442}, {12445, 12445}, {12500, 12500}, {12520, 12520}, {12600, 12600}};

// Both ends of a range count: 12171 lies in {12160, 12171} and is accepted, 12172 is refused.
bool IsFontBlockCommand(int32_t id) {
    for (const auto& [first, last] : kFontBlockCommands)
        if (id >= first && id <= last) return true;
    return false;
}

// The attribute that excludes attr when attr is switched on (-1 none);
// shadow excludes two (13 and 14).
int32_t ExcludedAttr(int32_t attr) {
    // Small caps and all caps exclude each other, as do the two strikes. Shadow has no case here
    // because one return value cannot name two attributes; Toggle clears those itself.
    switch (attr) {
        case kCharStrike: return kCharDoubleStrike;
        case kCharDoubleStrike: return kCharStrike;
        case kCharSmallCaps: return kCharAllCaps;
        case kCharAllCaps: return kCharSmallCaps;
        default: return -1;
    }
}

int32_t ToggleAttrOfCommand(int32_t id) {
    switch (id) {
        case 12120: return kCharBold;
        case 12140: return kCharItalic;
        case 12170: return kCharStrike;
        case 12171: return kCharDoubleStrike;
        case 12210: return kCharSmallCaps;
        case 12215: return kCharAllCaps;
        case 12285: return kCharShadow;
        default: return -1;
    }
}

// 0 means no sound. The strike commands 12170 and 12171 lie outside the underline range and stay
// silent.
int32_t SoundOfCommand(int32_t id) {
    if (id == 12120) return kSoundBold;
    if (id == 12140) return kSoundItalic;
    if (id >= 12160 && id <= 12169) return kSoundUnderline;
    return 0;
}

// A step of TDoc::Perform code 3: (attribute, step).
bool StepOfCommand(int32_t id, int32_t& attr, int32_t& step) {
    // On false, attr and step keep the values they came in with.
    switch (id) {
        case 12220: attr = kCharSize, step = -2; return true;
        case 12240: attr = kCharSize, step = 2; return true;
        case 12260: attr = kCharSize, step = kStepToSmallerSize; return true;
        case 12280: attr = kCharSize, step = kStepToLargerSize; return true;
        case 12340: attr = kCharSpacing, step = -2; return true;
        case 12360: attr = kCharSpacing, step = 2; return true;
        case 12380: attr = kCharVerticalOffset, step = 1; return true;
        case 12400: attr = kCharVerticalOffset, step = -1; return true;
        default: return false;
    }
}

// Whether every range of the selection carries value in attr; false without
// a selection.
bool SelectionHasValue(const TDoc& doc, int32_t attr, int32_t value) {
    return doc.HasSelection() && doc.CurCharFormat[attr] == value;
}

void LeaveHeaderFooter(TDoc& doc) {
    // The call below switches the mode over, so it must not run for a document that is outside the
    // mode.
    if (!doc.HeaderFooterMode()) return;
    TDocPos none{};
    none.Par = kUndefined32;
    ToggleHeaderFooterMode(doc, nullptr, std::max(doc.Caret.Page, 0), none);
}

// One run of a font command: the working records and what the command did.
struct TFontRun {
    TDoc& Doc;
    int32_t Id;
    // Must stay declared before Current and Result: members are initialised in declaration order,
    // and the initialisers of both read it.
    bool Brush;
    TCharFormat Current;
    TCharFormat Result;
    bool Changed = false;
    int32_t Flags = 0;

    // For the brush, Result starts as a copy of the brush's format because Apply replaces that
    // format whole. For a document it starts undefined, so that just the attributes a command sets
    // reach the selection.
    TFontRun(TDoc& doc, int32_t id)
        : Doc(doc),
          Id(id),
          Brush(PointerTools.Mode == kMouseToolFormatBrush && TCommandManager::IsBrushFormatCommand(id)),
          Current(Brush ? BrushCharFormat() : doc.CurCharFormat),
          Result(Brush ? BrushCharFormat() : UndefinedCharFormat()) {}

    void Toggle(int32_t attr) {
        Result[attr] = ToggledAttrValue(Current[attr], Brush);
        // The partner attributes are cleared only when the new value is on; switching small caps
        // off leaves all caps as it was.
        if (IsAttrOn(Result[attr])) {
            if (attr == kCharShadow) {
                Result[kCharEmboss] = 0;
                Result[kCharEngrave] = 0;
            } else if (const int32_t other = ExcludedAttr(attr); other >= 0) {
                Result[other] = 0;
            }
        }
        Changed = true;
    }

    // Choosing the kind that is already there removes it: with 3 current, kind 3 gives 0 and kind
    // 4 gives 4. A mixed selection matches no kind and takes the new one.
    void Underline(int32_t kind) {
        const int32_t current = Current[kCharUnderline];
        Result[kCharUnderline] = current == kind ? 0 : kind;
        Changed = true;
    }

    // Works as a switch between positions: from 1, position 2 gives 2, and position 1 again gives
    // 0.
    void Script(int32_t position) {
        const int32_t current = Current[kCharVerticalScript];
        if (Brush && current == kUndefined32)
            Result[kCharVerticalScript] = kUndefined32;
        else
            Result[kCharVerticalScript] = current == position ? 0 : position;
        Changed = true;
    }

    // The pens: the colour, or none when the selection already has it.
    void Pen(int32_t attr, int32_t colour, int32_t none) {
        Result[attr] = SelectionHasValue(Doc, attr, colour) ? none : colour;
        Changed = true;
    }

    // Does nothing unless a command set Changed, so cancelled dialogs and commands that called
    // Perform themselves pass through here without effect.
    void Apply() {
        if (!Changed) return;
        if (Brush) {
            SetBrushCharFormat(Result);
            return;
        }
        ExcludeEqualCharAttrs(Result, Current);
        // A format copied by 12020 may still hold a language; dropping it here keeps 12040 from
        // changing the language of the text.
        if (Id != 12440) Result[kCharLanguage] = kUndefined32;
        if (IsCharFormatEmpty(Result)) return;
        // Result is passed by address and lives in this run, so the pointer is good only until
        // RunFontCommand returns.
        Doc.Perform(kCmdFormatFont, 0, 0, Flags, reinterpret_cast<intptr_t>(&Result), 0);
    }
};

// A format taken from a dialog or into the clipboard: the style belongs to
// its document, and a font that is not registered is dropped.
TCharFormat PortableCharFormat(TCharFormat f) {
    f[kCharStyle] = kUndefined32;
    // The font value is a handle. Undefined is tested first so that it is not looked up as one.
    if (f[kCharFont] != kUndefined32 && !HandleTo<TRegFont>(THandle(uint32_t(f[kCharFont]))))
        f[kCharFont] = kUndefined32;
    return f;
}

// False means that no dialog is installed, which the caller reports to the user. Cancelling
// returns true with Changed unset, so nothing is applied and no message appears.
bool FontDialog(TFontRun& run) {
    if (!FontFormatDialogHook) return false;
    TCharFormat format = run.Current;
    format[kCharLanguage] = kUndefined32;
    if (!FontFormatDialogHook(format, run.Brush ? 1 : 0, run.Brush ? kHelpBrushFontFormat : kHelpFontFormat))
        return true;
    run.Result = PortableCharFormat(format);
    run.Changed = true;
    return true;
}

bool LanguageCommand(TFontRun& run) {
    if (!LanguageDialogHook) return false;
    int32_t language = LanguageAtCaret(run.Doc);
    if (!LanguageDialogHook("Language", language)) return true;
    // An id the locale services do not know is refused.
    if (language <= 0 || language > 0xFFFF || !IsValidLocale(LCID(language), LCID_SUPPORTED)) return true;
    run.Result[kCharLanguage] = language;
    run.Changed = true;
    NoteLanguageUsed(language);
    return true;
}

}  // namespace

int32_t UnderlineKindOfCommand(int32_t id) {
    // Indexed by id - 12160: 12164 takes entry 4, which is 7, and 12169 takes the last, 27.
    static constexpr int32_t kKinds[] = {1, 2, 3, 4, 7, 9, 11, 39, 43, 27};
    return id >= 12160 && id <= 12169 ? kKinds[id - 12160] : 0;
}

int32_t ToggledAttrValue(int32_t current, bool brush) {
    // A number other than 0 and undefined counts as on, so 2 turns into 0 just as 1 does.
    const int32_t value = current == kUndefined32 ? 1 : current == 0 ? 1 : 0;
    return brush && value == 0 ? kUndefined32 : value;
}

TCharFormat& FontFormatClipboard() {
    static TCharFormat format = UndefinedCharFormat();
    return format;
}

// True means that the id was dealt with, even if the command is unavailable or there is no
// document; false hands it to the earlier handler.
bool RunFontCommand(TDoc* doc, int32_t id) {
    if (!IsFontBlockCommand(id)) return false;
    // Handled before the document test because clearing the language history needs no document.
    if (id == 12600) {
        LanguageHistory().clear();
        return true;
    }
    if (!doc) return true;
    TFontRun run(*doc, id);
    bool shown = true;  // false: the command's dialog or engine is not there
    int32_t attr = 0;
    int32_t step = 0;
    if (const int32_t toggled = ToggleAttrOfCommand(id); toggled >= 0) {
        run.Toggle(toggled);
    } else if (const int32_t kind = UnderlineKindOfCommand(id); kind != 0) {
        run.Underline(kind);
    } else if (StepOfCommand(id, attr, step)) {
        // The step goes straight to the document; Changed stays false, so Apply below adds
        // nothing.
        doc->Perform(kCmdStepFontSize, attr, 0, 0, 0, step);
    } else {
        switch (id) {
            case 12000: shown = FontDialog(run); break;
            case 12020:
                FontFormatClipboard() = PortableCharFormat(run.Current);
                CommandManager().Environment.FontFormatCopied = true;
                break;
            case 12040:
                if (CommandManager().Environment.FontFormatCopied) {
                    run.Result = FontFormatClipboard();
                    run.Changed = true;
                }
                break;
            case 12060:
            case 12080:
                shown = CommandDropDownHook && CommandDropDownHook(id == 12060 ? kCmdFont : kCmdFontSize);
                break;
            case 12180: run.Script(1); break;
            case 12200: run.Script(2); break;
            case 12300: {
                shown = bool(ScaleFontDialogHook);
                int32_t percent = 100;
                // The percentage travels in the step argument, raised by kSizeScaleBase: 150 is
                // sent as kSizeScaleBase + 150. Results outside 1 to 1000 are dropped without a
                // message.
                if (shown && ScaleFontDialogHook(percent) && percent >= 1 && percent <= 1000)
                    doc->Perform(kCmdStepFontSize, kCharSize, 0, 0, 0, percent + kSizeScaleBase);
                break;
            }
            case 12310:
                LeaveHeaderFooter(*doc);
                doc->PerformCmd(kCmdShrinkPageCount);
                break;
            case 12320: doc->Perform(kCmdResetFormat, 0, 0, 0, 1, 0); break;
            case 12440:
                shown = LanguageCommand(run);
                // Set only when a language was really chosen; it has to be in place before Apply
                // changes the document.
                if (run.Changed) doc->PendingUndoKind = kUndoChangeLanguage;
                break;
            case 12445:
                shown = bool(DefaultLanguageDialogHook);
                if (shown) DefaultLanguageDialogHook(*doc);
                break;
            case 12500:
                run.Pen(kCharHighlight, PointerTools.HighlighterColor, kAutoColor);
                run.Flags = kFormatFontClearKeptSelection;
                break;
            case 12520: run.Pen(kCharColor, PointerTools.FontColor, kAutoColor); break;
            // 12001, 12002, 12441 and 12442 pass the block test but have no case above, so they
            // end here.
            default: shown = false; break;  // the find dialog's conditions
        }
    }
    if (!shown) {
        ShowCommandNotAvailable(id);
        return true;
    }
    try {
        run.Apply();
    } catch (...) {
        // The undo kind is put back to 255 on failure too; otherwise a later change could be
        // recorded under the language name.
        doc->PendingUndoKind = 255;
        throw;
    }
    doc->PendingUndoKind = 255;
    if (const int32_t sound = SoundOfCommand(id)) PlayEventSound(sound);
    return true;
}

void InstallFontCommands() {
    static bool installed = false;
    TBlockHandler* font = TCommandManager::HandlerOf(12000);
    // If the block has no handler yet, installed stays false and a later call can try again.
    if (!font || installed) return;
    installed = true;
    // Copied before the slot is overwritten. Reading the slot from inside the new handler would
    // make it call itself.
    TBlockHandler previous = *font;
    *font = [previous](TCommandManager& manager, int32_t id) {
        if (RunFontCommand(manager.CommandTargetDocument(), id)) {
            RequestUiRefresh();
            return;
        }
        if (previous) previous(manager, id);
    };
}

}  // namespace vlx
