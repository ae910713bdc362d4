// Typing one character and the character-code entry of the document window.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/doc_units.h"
#include "document/layout/font_fallback.h"
#include "document/layout/line.h"
#include "document/operations.h"
#include "document/operations/background_spelling.h"
#include "document/paragraph.h"
#include "document/position.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "document/typing.h"
#include "editing/typing.h"
#include "foundation/char_classes.h"
#include "foundation/encoding.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "platform/locale/chartype.h"
#include "platform/locale/codepages.h"
#include "proofing/spelling.h"
#include "ui/docwindow/doc_form_keys.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/main_window_timers.h"

namespace vlx {

namespace {

// The display glyphs of the control codes 1 to 31 (code page 437).
constexpr char16_t kControlGlyphs[31] = {0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8,
                                         0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA,
                                         0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191,
                                         0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Alt+X reads at most this many hexadecimal digits before the caret.
constexpr int32_t kMaxHexDigits = 6;

// The document command of AutoCorrect at the typed position (Data the typed
// character, Value the caret position), which the proofing tools install.
constexpr uint8_t kCmdAutoCorrectAtCaret = 25;
// AutocorrectFlags: AutoCorrect as you type.
constexpr uint16_t kAutoCorrectAsYouType = 0x1;

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

int32_t HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The code of a digit text; -1 when it is not a number or is too long.
int64_t ReadCode(std::string_view digits, bool hex) {
    if (digits.empty() || digits.size() > (hex ? size_t(kMaxHexDigits) : size_t(9))) return -1;
    int64_t value = 0;
    for (char c : digits) {
        const int32_t d = hex ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) return -1;
        value = value * (hex ? 16 : 10) + d;
    }
    return value;
}

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool AtParagraphEnd(const TDoc& doc) { return doc.Caret.Offset >= doc.ParLength(doc.Caret.Par) - 1; }

// The margin bell: the caret is in a left-aligned or justified line and no
// farther than the bell distance from the line's right limit.
bool NearRightMargin(TDoc& doc) {
    const int32_t par = doc.Caret.Par;
    if (par < 0 || par >= doc.Pars.Count) return false;
    TPar& p = *doc.Par(par);
    const int32_t alignment = p.Format.Alignment;
    // Left (0) or justified (3; values out of range justify too).
    if ((alignment == 1 || alignment == 2) || p.LineCount() == 0) return false;
    const int32_t lineIndex = p.LineOfChar(doc.Caret.Offset, doc.Caret.Line, true);
    if (lineIndex < 0 || lineIndex >= p.LineCount()) return false;
    TLine& line = *p.LineAt(lineIndex);
    const int32_t k = doc.Caret.Offset - line.First;
    if (k < 0 || k > line.Count) return false;
    // The caret's distance from the line's start, pixels at the zoom to twips.
    const int64_t pixels = int64_t(line.CharX(k)) - line.CharX(0);
    const int64_t twips = pixels * 1440 * 100 / (int64_t(std::max(doc.ResX, 1)) * std::max(doc.Zoom, 1));
    return line.Right - twips <= EditOptions.MargBellArea;
}

int32_t CaretLine(TDoc& doc) {
    const int32_t par = doc.Caret.Par;
    if (par < 0 || par >= doc.Pars.Count || doc.Par(par)->LineCount() == 0) return -1;
    return doc.Par(par)->LineOfChar(doc.Caret.Offset, doc.Caret.Line, true);
}

// The offset of the first character of the caret's line; -1 without lines.
int32_t CaretLineStart(TDoc& doc) {
    const int32_t line = CaretLine(doc);
    return line < 0 ? -1 : doc.Par(doc.Caret.Par)->LineAt(line)->First;
}

// The keystroke sound of a key code (0: none of its own).
int32_t KeySound(int32_t code) {
    if (code == 32) return 12300;
    if (code >= '0' && code <= '9') return 12200 + (code - '0');
    if (code >= 'A' && code <= 'Z') return 12100 + (code - 'A');
    if (code == 96) return 12200;
    if (code >= 'a' && code <= 'z') return 12100 + (code - 'a');
    return 0;
}

// Inserts the code units as one typed operation, marked for word grouping.
void InsertTyped(TDoc& doc, std::u16string_view units, char16_t groupChar) {
    TMemory text;
    text.AppendWideString(units);
    const uint32_t before = doc.LastOperationId();
    doc.PendingUndoKind = kUndoTextInput;
    doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&text), 0);
    MarkTypedOperation(doc, before, groupChar);
}

// The caret stands at the end of a word which the spelling check of its
// paragraph, current there, found misspelt. Asked before a delimiter is
// typed: the typing itself makes the paragraph's check stale.
bool CaretEndsMisspeltWord(const TDoc& doc) {
    if (doc.HasSelection() || doc.Caret.Par < 0 || doc.Caret.Par >= doc.Pars.Count) return false;
    const int32_t caret = doc.Caret.Offset;
    const TPar& par = *doc.Par(doc.Caret.Par);
    if (caret < 1 || !par.SpellCheckCovers(caret - 1, caret)) return false;
    const std::span<const TMisspelling> words = par.GetMisspellings();
    return std::any_of(words.rbegin(), words.rend(),
                       [&](const TMisspelling& m) { return m.Pos + int32_t(m.Length) == caret; });
}

// Alt+X with nothing after the "X": the hexadecimal digits before the
// caret (or the selected ones) become their character, else the character
// before the caret (or the selected one) becomes its code.
void ConvertAtCaret(TDoc& doc, TDocFormKeys& keys) {
    if (doc.Selection->Count() > 1) return;
    const bool selected = doc.HasSelection();
    TDocRange range;
    if (selected) {
        range = *doc.Selection->GetRange(0);
        if (range.Start.Par != range.End.Par) return;
    } else {
        if (doc.Caret.Offset <= 0) return;
        range.Start = doc.Caret;
        range.End = doc.Caret;
        // The hexadecimal digits right before the caret, else the one
        // character before it.
        TDocRange before = range;
        before.Start.Offset = std::max(doc.Caret.Offset - kMaxHexDigits, 0);
        const std::u16string text = TextBetween(doc, before, 0);
        for (size_t i = text.size(); i-- > 0 && IsHexDigit(text[i]);) --range.Start.Offset;
        if (range.Start.Offset == range.End.Offset) --range.Start.Offset;
    }
    std::u16string text = TextBetween(doc, range, 0);
    std::string digits;
    for (char16_t c : text) {
        if (!IsHexDigit(c)) {
            digits.clear();
            break;
        }
        digits += char(c);
    }
    if (digits.size() >= 2) {
        // Longer than a code can be: the leading digits are not part of it.
        int64_t value = ReadCode(digits, true);
        while (digits.size() > 4 && value > 0x10FFFF) {
            digits.erase(0, 1);
            ++range.Start.Offset;
            value = ReadCode(digits, true);
        }
        if (value < 32 || value > 0x10FFFF) return;
        doc.SelectDocRange(range, 0);
        while (digits.substr(0, 2) != "00") digits.insert(0, "0");
        EnterCharCode(doc, keys, "X" + digits);
        return;
    }
    // The character before the caret, both halves of a surrogate pair.
    if (!selected && text.size() == 1 && text[0] >= 0xDC00 && text[0] <= 0xDFFF && range.Start.Offset > 0) {
        TDocRange pair = range;
        --pair.Start.Offset;
        const std::u16string both = TextBetween(doc, pair, 0);
        if (both.size() == 2 && both[0] >= 0xD800 && both[0] <= 0xDBFF) {
            range = pair;
            text = both;
        }
    }
    uint32_t code = 0;
    if (text.size() == 1 && text[0] >= 32 && !IsSurrogate(text[0])) {
        code = text[0];
    } else if (text.size() == 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        code = 0x10000 + ((uint32_t(text[0]) - 0xD800) << 10) + (uint32_t(text[1]) - 0xDC00);
    } else {
        return;
    }
    TCharFormat merged{};
    doc.MergedCharFormat(range, merged);
    doc.SelectDocRange(range, 0);
    char hexDigits[16];
    std::snprintf(hexDigits, sizeof hexDigits, "%04x", unsigned(code));
    const std::u16string hexText = Utf8ToUtf16(hexDigits);
    const TRegFont* font = merged[kCharFont] > 0 ? RegFontOf(THandle(merged[kCharFont])) : nullptr;
    if (font && font->Symbol && doc.Styles.Count > 0) {
        // The digits in the font of the first style, and the text after
        // them stays in the symbol font.
        TCharFormat first{};
        ResolveStyleFormats(*doc.Styles.Style(0), &first, nullptr, 0);
        TMemory content;
        content.AppendWideString(hexText);
        InsertCodeEscape(content, 0, kCharFont, first[kCharFont]);
        AppendCodeEscape(content, kCharFont, merged[kCharFont]);
        doc.PendingUndoKind = kUndoTextInput;
        doc.PerformCmdArgs(kCmdInsertTextAtCaret, reinterpret_cast<intptr_t>(&content), 0, 0);
    } else {
        InsertTyped(doc, hexText, u'x');
    }
}

}  // namespace

bool KeystrokeSoundsOn = false;

bool OverwriteMode() { return TypingWindowState.Overtype; }
void SetOverwriteMode(bool on) { TypingWindowState.Overtype = on; }

std::u16string CharCodeText(std::string_view s, int32_t language) {
    const bool hex = !s.empty() && (s[0] == 'X' || s[0] == 'x');
    if (hex) s.remove_prefix(1);
    int32_t prefix = 0;
    if (!s.empty() && s[0] == '0') {
        s.remove_prefix(1);
        prefix = 1;
        if (!s.empty() && s[0] == '0') {
            s.remove_prefix(1);
            prefix = 2;
        }
    }
    const int64_t value = ReadCode(s, hex);
    if (value < 0) return {};
    if (value >= 256 && value <= 0xFFFD) prefix = 2;
    // The surrogate halves are no characters of their own.
    if (IsSurrogate(uint32_t(value))) return {};
    if (hex && prefix == 2 && value >= 0x10000 && value <= 0x10FFFF) {
        const uint32_t v = uint32_t(value) - 0x10000;
        return {char16_t(0xD800 + (v >> 10)), char16_t(0xDC00 + (v & 0x3FF))};
    }
    const bool accepted = (value >= 32 || (prefix == 0 && value >= 1)) &&
                          ((prefix < 2 && value <= 255) || (prefix == 2 && value <= 0xFFFD));
    if (!accepted) return {};
    if (prefix == 0 && value < 32) return std::u16string(1, kControlGlyphs[value - 1]);
    if (prefix == 2) return std::u16string(1, char16_t(value));
    const char byte = char(uint8_t(value));
    const uint32_t codePage = prefix == 0 ? GetOEMCP() : AnsiCodePageOfLanguage(uint32_t(language));
    std::u16string text = AnsiToWide(std::string_view(&byte, 1), codePage);
    if (text.size() != 1 || text[0] == 0xFFFD) return {};
    if (prefix == 0 && text[0] == 0x00AD) text[0] = 31;
    return text;
}

void TypeChar(TDoc& doc, TDocFormKeys& keys, uint32_t c, LRESULT* result) {
    struct TEnd {
        TDocFormKeys& Keys;
        ~TEnd() { Keys.LastKeyCode = 0; }
    } end{keys};
    if (!result)
        keys.LastKeyCode = c > 127 ? 65 : int32_t(c);
    else if (c < 32)
        keys.LastKeyCode = int32_t(c);
    if (keys.LastKeyCode < 32 || keys.LastKeyCode > 255 || c > 0xFFFF) {
        keys.PendingHighSurrogate = 0;
        return;
    }

    // A surrogate pair is typed when its second half arrives; a lone half
    // is dropped.
    std::u16string units(1, char16_t(c));
    if (c >= 0xD800 && c <= 0xDBFF) {
        keys.PendingHighSurrogate = char16_t(c);
        if (result) *result = 1;
        return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
        if (keys.PendingHighSurrogate == 0) {
            if (result) *result = 1;
            return;
        }
        units.insert(units.begin(), keys.PendingHighSurrogate);
    }
    keys.PendingHighSurrogate = 0;

    // The lock warning, else the margin bell.
    const bool digit = c >= '0' && c <= '9';
    if ((keys.CapsLockPressed && c > 31) || (keys.NumLockPressed && digit)) {
        PlayEventSound(kSoundLockWarning);
    } else if (!doc.HasSelection() && NearRightMargin(doc)) {
        PlayEventSound(kSoundMarginBell);
    }

    // Typing over several selections goes into each of them.
    if (doc.Selection->Count() > 1 && doc.HasSelection()) {
        doc.PendingUndoKind = kUndoTextInput;
        doc.PerformCmd(kCmdStartOvertypeMultiSelection);
    }
    const bool multi = doc.State(kStateOvertypeMultiSelection);
    const int32_t lineBefore = doc.HasSelection() ? INT32_MIN : CaretLine(doc);
    const bool misspeltWordBefore = CaretEndsMisspeltWord(doc);
    // A word typed before waits for its spelling check; it wrapped when it
    // starts no later than the caret's line.
    const std::optional<TDocSpan> typedWord =
            (GeneralOptions.SCFlags & kSpellAsYouType) ? PendingTypedWord(doc) : std::nullopt;
    const bool wrapped = typedWord && typedWord->Pos.Offset > 0 && typedWord->Pos.Par == doc.Caret.Par &&
                         CaretLineStart(doc) >= typedWord->Pos.Offset;

    keys.CapsLockPressed = false;
    keys.NumLockPressed = false;
    doc.StateFlags[kStateTypingInWord] = uint8_t(!multi && IsWordDelimiter(char16_t(c)) == 0);
    doc.StateFlags[kStateSingleChar] = 1;
    const bool letter = IsCharAlphaW(char16_t(c)) != 0;
    doc.PushStateIf(kStateLanguageUnchanged, !letter);
    try {
        InsertTyped(doc, units, keys.LastKeyCode == 32 ? u' ' : char16_t(c));
    } catch (...) {
        doc.PopState();
        doc.StateFlags[kStateSingleChar] = 0;
        doc.StateFlags[kStateTypingInWord] = 0;
        throw;
    }

    // Sounds.
    int32_t sound = KeySound(keys.LastKeyCode);
    if (sound != 0 && OverwriteMode() && !doc.HasSelection() && !AtParagraphEnd(doc)) sound = kSoundOvertyping;
    if (sound == kSoundOvertyping || KeystrokeSoundsOn) PlayEventSound(sound == 0 ? kSoundKeystroke : sound);
    if (lineBefore != INT32_MIN && lineBefore >= 0 && CaretLine(doc) == lineBefore + 1 && KeystrokeSoundsOn)
        PlayEventSound(kSoundLineAdvance);

    // A word delimiter or an apostrophe ends the word before it: AutoCorrect
    // looks at it, and a word the spelling check found misspelt sounds.
    bool autoCorrected = false;
    const bool endsWord = c == u'\'' || IsWordDelimiter(char16_t(c)) != 0;
    if (endsWord && doc.State(kStateLastCommandRecorded)) {
        if ((AutocorrectOptions.Flags & kAutoCorrectAsYouType) && CommandAvailable(kCmdAutoCorrectAtCaret)) {
            doc.PerformCmdValue(kCmdAutoCorrectAtCaret, intptr_t(c), intptr_t(&doc.Caret));
            if (doc.State(kStateLastCommandRecorded)) {
                PlayEventSound(kSoundAutoCorrect);
                autoCorrected = true;
            }
        }
        if (misspeltWordBefore && !autoCorrected) PlayEventSound(kSoundPossibleMisspelling);
    }

    // Spelling as you type: a word character makes the word at the caret the
    // word being typed; a delimiter ends that word, which is checked now.
    if (doc.State(kStateLastCommandRecorded)) {
        const bool wordChar = IsWordDelimiter(char16_t(c)) == 0;
        if (wordChar) {
            CheckWordAtCaret(doc, true, MainWindowNow());
        } else if (typedWord && doc.Caret.Offset > 0) {
            {
                const TStateFlag program(doc, kStateProgramEdit);
                struct TStepBack {
                    TDoc& Doc;
                    explicit TStepBack(TDoc& d) : Doc(d) { --Doc.Caret.Offset; }
                    ~TStepBack() { ++Doc.Caret.Offset; }
                };
                {
                    const TStepBack back(doc);
                    CheckWordAtCaret(doc, false, MainWindowNow());
                }
                CheckPendingSpelling(doc, false);
            }
            if (wrapped && !PendingTypedWord(doc)) {
                TDocRange range;
                MakeParRange(doc.Caret.Par, 0, doc.Caret.Offset, range);
                doc.RepaintFragment(range);
            }
        }
    }

    // The word-completion list follows the word being typed.
    if (!multi) {
        TSpellcheckManager& spelling = SpellcheckManager();
        spelling.CollectCompletions(doc);
        if (autoCorrected || spelling.Completions.empty())
            HideDozerOzezPopup();
        else
            ShowDozerOzezPopup();
    }

    doc.PopState();
    doc.StateFlags[kStateSingleChar] = 0;
    doc.StateFlags[kStateTypingInWord] = 0;
    if (result) *result = 1;
}

void EnterCharCode(TDoc& doc, TDocFormKeys& keys, std::string_view s) {
    if (s.empty() || doc.RefuseIfReadOnly()) return;
    const bool hex = s[0] == 'X' || s[0] == 'x';
    std::string_view digits = s.substr(hex ? 1 : 0);
    std::string_view shown = digits;
    for (int i = 0; i < 2 && !shown.empty() && shown[0] == '0'; ++i) shown.remove_prefix(1);
    if (shown.empty() && hex) {
        ConvertAtCaret(doc, keys);
        return;
    }
    if (shown.empty()) return;
    const std::u16string text = CharCodeText(s, KeyboardLanguage());
    if (text.empty()) return;
    doc.UpdateTypingFormat(doc.Caret, false);
    if (text.size() == 1) {
        TRegFont* font = nullptr;
        const int32_t handle = doc.CharAttrAt(doc.Caret, kCharFont);
        if (handle > 0) font = RegFontOf(THandle(handle));
        if (font && !FontForChar(doc, text[0], font, true)) {
            ShowMsg(Format(Txt(TText::NoFontWithCharCode), {std::string(shown)}), kMsgInformation, kButtonsOK);
            return;
        }
    }
    MuteEventSounds();
    struct TUnmute {
        ~TUnmute() { UnmuteEventSounds(); }
    } unmute;
    for (char16_t unit : text) TypeChar(doc, keys, unit, nullptr);
}

}  // namespace vlx
