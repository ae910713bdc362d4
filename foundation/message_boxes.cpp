// The headless message boxes, in force while no hook is set (and until the
// message-box form exists): messages go to the standard error stream and are
// answered with the choice that changes nothing (Cancel, else No, else OK),
// since nobody is there to answer them.

#include "foundation/message_boxes.h"

#include <cstdio>
#include <string>

#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/settings.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/kernel/errors.h"

namespace vlx {

namespace {

// Tests single bits of the mask in order of preference, so a mask of 0x0A (bits 1 and 3) gives
// Cancel and 0x03 gives No. A mask with neither bit, even 0, falls through to OK, whether or not
// it offers that button.
int32_t DeclineAnswer(uint16_t buttons) {
    if (buttons & (1u << 3)) return kResultCancel;
    if (buttons & (1u << 1)) return kResultNo;
    return kResultOK;
}

// Works on a copy because the text need not end in a NUL, which "%s" needs, and because the
// carriage returns that break lines in messages would send a terminal back to the start of the
// line. The text is passed as an argument, so a percent sign in it prints as it is.
void Report(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\r') c = ' ';
    std::fprintf(stderr, "Vellumix: %s\n", line.c_str());
}

// Indexed by bit position in a button mask, not by the mask itself: bit 0 gives 6, bit 1 gives 7,
// bit 3 gives 2. The order must match the bit order of the masks, since remembered answers are
// stored as bit positions and turned into results here.
constexpr int32_t kButtonResults[kMessageButtonCount] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};

// The optional messages, by id. Entries whose question no part of the
// program asks yet keep Yes/No until their caller comes.
constexpr TOptionalMessage kOptionalMessages[kOptionalMessageCount] = {
        {kButtonsYesNo, "Make a copy of a file used by another program", true},                     // 0
        {kButtonsYesNo, "Save in a format that loses formatting", true},                            // 1
        {kButtonsYesNo, "(reserved)", false},                                                       // 2
        {kButtonsYesNo, "(reserved)", false},                                                       // 3
        {kButtonsYesNo, "(reserved)", false},                                                       // 4
        {kButtonsNoIgnore, "Page size unsuitable for two-sided printing", false},                   // 5
        {kButtonsYesNo, "(reserved)", false},                                                       // 6
        {kButtonsYesNo, "Use a font that is unavailable on this system", false},                    // 7
        {kButtonsOK, "Report that backups are switched off", false},                                // 8
        {kButtonsYesNo, "Add an envelope's address to an Address Book", false},                     // 9
        {kButtonsYesNo, "(reserved)", false},                                                       // 10
        {kButtonsYesNo, "Open a file that may be unsafe", true},                                    // 11
        {kButtonsYesNo, "Delete the bookmarks of a removed Table of Contents", true},               // 12
        {kButtonsYesNo, "Print the envelopes attached to a document", false},                       // 13
        {kButtonsYesNo, "(reserved)", false},                                                       // 14
        {kButtonsYesNo, "(reserved)", false},                                                       // 15
        {kButtonsYesNo, "Delete addresses", false},                                                 // 16
        {kButtonsYesNo, "Delete a clip", true},                                                     // 17
        {kButtonsYesNoCancel, "Margins outside the printable area of the default printer", false},  // 18
        {kButtonsYesNoCancel, "Section margins outside the printable area", false},                 // 19
        {kButtonsYesNoCancel, "Page margins too small for the printing options", false},            // 20
        {kButtonsOK, "Report languages the hyphenation does not support", false},                   // 21
        {kButtonsYesNo, "(reserved)", false},                                                       // 22
        {kButtonsYesNo, "(reserved)", false},                                                       // 23
        {kButtonsYesNo, "(reserved)", false},                                                       // 24
        {kButtonsYesNo, "(reserved)", false},                                                       // 25
        {kButtonsYesNo, "Hyperlink to a missing bookmark", false},                                  // 26
        {kButtonsYesNoCancel, "Paste clipboard data into the Rodovi Doze", false},                  // 27
        {kButtonsYesNo, "(reserved)", false},                                                       // 28
        {kButtonsYesNo, "(reserved)", false},                                                       // 29
        {kButtonsYesNo, "(reserved)", false},                                                       // 30
        {kButtonsYesNo, "Select hyperlinks to bookmarks that no longer exist", true},               // 31
        {kButtonsYesNo, "(reserved)", false},                                                       // 32
        {kButtonsYesNo, "Disable Spellcheck-As-You-Type and Dozer Ozez", false},                    // 33
        {kButtonsYesNo, "Enable Dozer Ozez with Spellcheck-As-You-Type", false},                    // 34
        {kButtonsYesNoCancel, "Close a list dialog without adding the typed entry", false},         // 35
        {kButtonsYesNo, "Delete duplicate paragraphs after sorting", true},                         // 36
        {kButtonsYesNo, "Preview a header or footer in a separate window", false},                  // 37
        {kButtonsYesNo, "Update hyperlinks to a renamed bookmark", false},                          // 38
        {kButtonsYesNo, "(reserved)", false},                                                       // 39
        {kButtonsOK, "Suggest installing missing proofing modules", false},                         // 40
        {kButtonsYesNo, "Text in a possibly wrong language", true},                                 // 41
        {kButtonsYesNo, "Open several hyperlinks at once", true},                                   // 42
        {kButtonsOK, "A command that is not available", true},                                      // 43
        {kButtonsYesNo, "Download the e-book converter", false},                                    // 44
        {kButtonsOK, "Report missing fonts", false},                                                // 45
        {kButtonsOK, "Offer the standard sound scheme", false},                                     // 46
        {kButtonsOK, "Report an updated sound scheme", false},                                      // 47
        {kButtonsOK, "Report fonts used in documents but missing", false},                          // 48
};

// Does no range check; callers first make sure that OptionalMessage knows the id. In the byte,
// 0x80 marks the message as switched off and the low seven bits hold the position of the button to
// answer with.
uint8_t RememberedAnswer(int32_t id) { return GeneralOptions.OptMsg[id]; }

}  // namespace

// While set, it takes over the display and its return value goes back to the caller unchanged.
std::function<int32_t(std::string_view text, uint8_t kind, uint16_t buttons)> MessageBoxHook;
// Above 0, ShowMsg answers Cancel at once and shows nothing.
int32_t MessageSuppression = 0;
// The id of the optional message on display, so that code running inside the box, such as the
// hook, can tell which one it is.
uint8_t OptionalMessageShown = kNotOptional;
// One-shot flag: the next ShowOptionalMsg call clears it and asks its question even if an answer
// is remembered.
bool NextOptionalMsgPlain = false;

int32_t MessageButtonResult(int32_t bit) { return bit >= 0 && bit < kMessageButtonCount ? kButtonResults[bit] : 0; }

// Suppression is tested before the hook, so a suppressed message reaches neither the hook nor the
// error stream. The answer is then Cancel even if the buttons do not include it, so callers must
// be ready for that result.
int32_t ShowMsg(std::string_view text, uint8_t kind, uint16_t buttons) {
    if (MessageSuppression > 0) return kResultCancel;
    if (MessageBoxHook) return MessageBoxHook(text, kind, buttons);
    Report(text);
    return DeclineAnswer(buttons);
}

// Returns a pointer into the constant table, which stays valid and is not to be freed, or nullptr
// for an id outside it. Reserved entries are returned like the others.
const TOptionalMessage* OptionalMessage(int32_t id) {
    return id >= 0 && id < kOptionalMessageCount ? &kOptionalMessages[id] : nullptr;
}

// An id without an entry counts as enabled, because no answer can be remembered for it.
bool OptionalMsgEnabled(int32_t id) {
    const TOptionalMessage* entry = OptionalMessage(id);
    if (!entry) return true;
    const uint8_t answer = RememberedAnswer(id);
    if (!(answer & 0x80)) return true;
    // A remembered button the message does not have (a damaged settings
    // file) leaves the message on.
    const int32_t bit = answer & 0x7F;
    // The range test must come first: the stored position can be as high as 127, and shifting by
    // that much is undefined.
    return bit >= kMessageButtonCount || !((entry->Buttons >> bit) & 1);
}

int32_t ShowOptionalMsg(std::string_view text, uint8_t kind, uint8_t id) {
    const TOptionalMessage* entry = OptionalMessage(id);
    // Without an entry the buttons follow from the kind: Yes/No for a confirmation, otherwise OK.
    const uint16_t buttons = entry ? entry->Buttons : kind == kMsgConfirmation ? kButtonsYesNo : kButtonsOK;
    const bool plain = NextOptionalMsgPlain || !entry;
    // Cleared before anything is shown, so that an optional message raised from inside the box, or
    // an exception, does not find it still set.
    NextOptionalMsgPlain = false;
    if (plain) return ShowMsg(text, kind, buttons);
    // With 0x81 remembered for a message that has button 1, the box is skipped and the result is
    // kButtonResults[1], which is 7.
    if (!OptionalMsgEnabled(id)) return MessageButtonResult(RememberedAnswer(id) & 0x7F);
    // Boxes can nest, so the outer id is saved and put back on both the normal and the exception
    // path.
    const uint8_t outer = OptionalMessageShown;
    OptionalMessageShown = id;
    int32_t result;
    try {
        result = ShowMsg(text, kind, buttons);
    } catch (...) {
        OptionalMessageShown = outer;
        throw;
    }
    OptionalMessageShown = outer;
    return result;
}

// The text is formatted before the remembered answer is looked up, so that work is done even for a
// message that is switched off.
int32_t ShowOptionalMsgFmt(std::string_view format, std::u16string_view text, uint8_t kind, uint8_t id) {
    return ShowOptionalMsg(Format(format, {Utf16ToUtf8(text)}), kind, id);
}

void SwitchOffOptionalMsg(uint8_t id, int32_t buttonBit) {
    const TOptionalMessage* entry = OptionalMessage(id);
    // Bit 3 is Cancel, and remembering it would silently cancel the operation every time. The
    // other tests keep out positions the message does not offer, which OptionalMsgEnabled would
    // ignore anyway.
    if (!entry || buttonBit < 0 || buttonBit == 3 || buttonBit >= kMessageButtonCount ||
        !((entry->Buttons >> buttonBit) & 1))
        return;
    // The 0x80 flag keeps a remembered button 0, stored as 0x80, distinct from 0, which means that
    // nothing is remembered.
    GeneralOptions.OptMsg[id] = uint8_t(buttonBit | 0x80);
    const uint8_t outer = OptionalMessageShown;
    // The notice is an ordinary message; with the old id still in place the hook would take it for
    // the optional one.
    OptionalMessageShown = kNotOptional;
    ShowMsg("You have just disabled an optional message.\r\rTo re-enable it, choose the \"Tools | Options...\" menu "
            "command, and click the \"Optional Messages...\" button on the \"General\" tab.",
            kMsgInformation, kButtonsOK);
    OptionalMessageShown = outer;
}

// Calls the hook directly instead of going through ShowMsg, so MessageSuppression has no effect
// here. Kinds 0 and 1 offer Retry and Cancel; higher kinds offer only OK.
int32_t FileErrorMsg(std::u16string_view path, int32_t errorKind) {
    // Fetched first, because the conversions and allocations below may change the system's last
    // error.
    const std::string reason = platform::LastErrorText();
    const std::string name = Utf16ToUtf8(path);
    std::string text;
    switch (errorKind) {
        case 0: text = Format(Txt(TText::CannotCreateFile), {name}); break;
        case 1: text = Format(Txt(TText::ErrorWritingFile), {name}); break;
        default: text = "file error " + std::to_string(errorKind) + ": " + name; break;
    }
    text = WithReason(std::move(text), reason);
    if (MessageBoxHook) return MessageBoxHook(text, kMsgError, errorKind <= 1 ? kButtonsRetryCancel : kButtonsOK);
    Report(text);
    // With nobody there to remove the cause, Cancel keeps a caller that retries from looping.
    return errorKind <= 1 ? kResultCancel : kResultOK;
}

}  // namespace vlx
