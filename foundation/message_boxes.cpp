// The headless message boxes, in force while no hook is set (and until the
// message-box form exists): messages go to the standard error stream and are
// answered with the choice that changes nothing (Cancel, else No, else OK),
// since nobody is there to answer them.

#include "foundation/message_boxes.h"

#include <cstdio>
#include <string>

#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/kernel/errors.h"

namespace vlx {

namespace {

int32_t DeclineAnswer(uint16_t buttons) {
    if (buttons & (1u << 3)) return kResultCancel;
    if (buttons & (1u << 1)) return kResultNo;
    return kResultOK;
}

void Report(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\r') c = ' ';
    std::fprintf(stderr, "Vellumix: %s\n", line.c_str());
}

}  // namespace

std::function<int32_t(std::string_view text, uint8_t kind, uint16_t buttons)> MessageBoxHook;

int32_t ShowMsg(std::string_view text, uint8_t kind, uint16_t buttons) {
    if (MessageBoxHook) return MessageBoxHook(text, kind, buttons);
    Report(text);
    return DeclineAnswer(buttons);
}

int32_t ShowOptionalMsgFmt(std::string_view format, std::u16string_view text, uint8_t kind, uint8_t) {
    if (MessageBoxHook) return MessageBoxHook(Format(format, {Utf16ToUtf8(text)}), kind, kButtonsYesNo);
    Report(Format(format, {Utf16ToUtf8(text)}));
    return kResultNo;  // the optional messages of these stand-ins are questions
}

int32_t FileErrorMsg(std::u16string_view path, int32_t errorKind) {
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
    return errorKind <= 1 ? kResultCancel : kResultOK;
}

}  // namespace vlx
