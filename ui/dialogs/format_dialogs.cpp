/*
 * Defines the hooks as empty std::function objects, so callers must test a hook before calling it:
 * an empty one throws std::bad_function_call.
 */
#include "ui/dialogs/format_dialogs.h"

namespace vlx {

TFontFormatDialog FontFormatDialogHook;
TScaleFontDialog ScaleFontDialogHook;
TLanguageDialog LanguageDialogHook;
TDefaultLanguageDialog DefaultLanguageDialogHook;
TParagraphDialog ParagraphDialogHook;
TBordersDialog BordersDialogHook;
TStyleSheetDialog StyleSheetDialogHook;
TListFormatDialog ListFormatDialogHook;
TBulletChooser BulletSymbolChooserHook;
TBulletChooser BulletPictureChooserHook;
TCommandDropDown CommandDropDownHook;

}  // namespace vlx
