// The model's way to the program's command manager.

#include "document/ui_commands.h"

#include "document/document.h"
#include "document/selection.h"

namespace vlx {

TRunUiCommand& RunUiCommandHook() {
    static TRunUiCommand hook;
    return hook;
}

void RunUiCommand(TDoc& doc, int32_t command) {
    if (const TRunUiCommand& hook = RunUiCommandHook()) {
        hook(doc, command);
        return;
    }
    // Without a window, leaving header and footer editing forgets the
    // edited text, its selection and its selected shapes: the caret goes
    // back to the main text with its next placement.
    if (command == kUiCmdLeaveHeaderFooter && doc.HeaderFooterText) {
        doc.HeaderFooterText = nullptr;
        doc.Selection->Clear();
        doc.SelectedShapes.Clear();
        doc.RestartSpellCheck();
    }
}

}  // namespace vlx
