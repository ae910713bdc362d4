/*
 * Runs one slice of background spelling for the active document. The gate is tested first; then a
 * context with the times, the user's language and the language question is filled and handed to
 * SpellPassStep, which does the work.
 */
#include "ui/shell/background_spelling.h"

#include "document/document.h"
#include "document/operations/background_spelling.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "platform/kernel/clock.h"
#include "platform/locale/languages.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/framework/languages.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_timers.h"
#include "ui/shell/proofing_commands.h"

namespace vlx {

namespace {

// The question may be asked while the message is on, or switched off with
// Yes remembered.
bool LanguageQuestionAllowed() {
    if (OptionalMsgEnabled(kLanguageQuestionMessage)) return true;
    // The low seven bits hold the remembered button; the mask drops the top bit.
    return MessageButtonResult(GeneralOptions.OptMsg[kLanguageQuestionMessage] & 0x7F) == kResultYes;
}

}  // namespace

bool BackgroundSpellingAllowed() {
    TDoc* doc = DocDispatcher() ? ActiveDocument() : nullptr;
    if (!doc || !(GeneralOptions.SCFlags & kSpellAsYouType) || PendingWork[kSpellStepSuspended]) return false;
    if (doc->PrintPreview || doc->IsReadOnly()) return false;
    // The main window is disabled while a modal dialog is up, for example.
    if (TMainForm2* form = MainForm())
        if (form->Handle() && !IsWindowEnabled(form->Handle())) return false;
    return ResidentMemoryBytes() < kSpellingMemoryCeiling;
}

void BackgroundSpellStep() {
    if (!BackgroundSpellingAllowed()) return;
    // The gate has just checked that there is an active document, so the pointer can be followed.
    TDoc& doc = *ActiveDocument();
    TSpellStepContext context;
    context.Now = MainWindowNow();
    context.IdleMs = MillisecondsSinceInput();
    // The slice is measured on the system's clock, which runs on its own.
    context.Clock = [] { return GetTickCount64(); };
    context.UserLanguage = GetUserDefaultLangID();
    context.QuestionAllowed = LanguageQuestionAllowed();
    context.AskLanguage = [](int32_t language) {
        return ShowOptionalMsgFmt(kLanguageQuestion, LanguageName(language), kMsgConfirmation,
                                  kLanguageQuestionMessage) == kResultYes;
    };
    SpellPassStep(doc, context);
}

}  // namespace vlx
