// Text input of the model: content inserted at the caret, ranges replaced
// by text or content, and the language of new text. Each runs inside the
// operation that TDoc::Perform opened.

#include "document/typing.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "document/undo_steps.h"
#include "foundation/encoding.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/global_memory.h"
#include "platform/locale/codepages.h"
#include "platform/locale/languages.h"
#include "platform/user/user_api.h"

namespace vlx {

TTypingWindowState TypingWindowState;

TDocPos CheckedCaret(const TDoc& doc) {
    const TDocPos caret = doc.Caret;
    if (caret.Par < 0 || caret.Par >= doc.Pars.Count || caret.Offset < 0 || caret.Offset >= doc.Par(caret.Par)->Length)
        throw EEditRefused("A position lies outside the document");
    return caret;
}

namespace {

// The locale of the clipboard's text, 0 when it gives none. The clipboard is
// opened for the query when this thread does not hold it open already. A
// bare primary language gets its default sublanguage.
int32_t ClipboardLocale() {
    SetLastError(ERROR_SUCCESS);
    HANDLE data = GetClipboardData(CF_LOCALE);
    bool opened = false;
    if (!data && GetLastError() == ERROR_CLIPBOARD_NOT_OPEN && OpenClipboard(nullptr)) {
        opened = true;
        data = GetClipboardData(CF_LOCALE);
    }
    LCID locale = 0;
    if (data && GlobalSize(data) >= sizeof locale) {
        if (const void* p = GlobalLock(data)) std::memcpy(&locale, p, sizeof locale);
        GlobalUnlock(data);
    }
    if (opened) CloseClipboard();
    if (locale != 0 && locale <= 1023) locale |= 0x400;
    return int32_t(locale & 0xFFFF);
}

}  // namespace

void TDoc::LanguageForNewText(int32_t& language) const {
    if (State(kStateLanguageUnchanged)) return;
    // Text from the clipboard takes the clipboard's locale when it has one.
    int32_t found = State(kStateClipboardText) ? ClipboardLocale() : 0;
    if (found == 0 && State(kStateFixedLanguage)) {
        found = FixedNewTextLanguage;
    } else if (found == 0) {
        found = TypingLanguage;
        if (found == kNoTypingLanguage || State(kStateUntouched) || AnsiCodePageOfLanguage(uint32_t(found)) != 1252 ||
            GetACP() != 1252)
            found = KeyboardLanguage();
    }
    language = DefaultLanguage != 0 ? DefaultLanguage : found;
}

int32_t KeyboardLanguage() { return int32_t(LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)))); }

}  // namespace vlx
