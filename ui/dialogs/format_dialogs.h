#pragma once
// The formatting dialogs that the paragraph, list, style, font and language
// commands open, and the drop-down menus of toolbar buttons they show.
//
// Each is a hook that the window framework sets when the dialog exists
// (see docs/pending.md). While a hook is not set, the command that opens the
// dialog says that it is not available yet and changes nothing; tests set
// the hooks to answer with chosen values.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "graphics/format_records.h"

namespace vlx {

class TAutoList;
class TDoc;
class TFormatStyleListInfo;
struct TListLevel;

// "Font Format": edits the format (undefined attributes are left alone);
// flags 1 in Format Brush mode, 9 for the find condition; true on OK.
using TFontFormatDialog = std::function<bool(TCharFormat& format, int32_t flags, int32_t helpTopic)>;
extern TFontFormatDialog FontFormatDialogHook;

// "Scale Font": the scale in percent (1 .. 1000); true on OK.
using TScaleFontDialog = std::function<bool(int32_t& percent)>;
extern TScaleFontDialog ScaleFontDialogHook;

// The language dialog with its caption: edits the language id; true on OK.
using TLanguageDialog = std::function<bool(const std::string& caption, int32_t& language)>;
extern TLanguageDialog LanguageDialogHook;

// "Default Language": sets the document's default language itself.
using TDefaultLanguageDialog = std::function<void(TDoc& doc)>;
extern TDefaultLanguageDialog DefaultLanguageDialogHook;

// The paragraph dialog: mode 0, 2 (a heading paragraph is selected) or 3
// (Format Brush); true on OK.
using TParagraphDialog = std::function<bool(TParFormat& format, int32_t mode, int32_t helpTopic)>;
extern TParagraphDialog ParagraphDialogHook;

// "Borders and Shading" of paragraphs: the border-set index and the
// shading colour (negative none); true on OK.
using TBordersDialog = std::function<bool(int16_t& borders, int32_t& shading, bool brush)>;
extern TBordersDialog BordersDialogHook;

// The style sheet dialog, opened on a style (-1 the caret paragraph's): the
// change to install, none on Cancel.
using TStyleSheetDialog = std::function<std::unique_ptr<TFormatStyleListInfo>(TDoc& doc, int32_t style)>;
extern TStyleSheetDialog StyleSheetDialogHook;

// The List dialog on a copy of a list (none: no list) with the caret's
// level: on OK true, the list holding the result (none: no list).
using TListFormatDialog =
        std::function<bool(TDoc& doc, const std::string& caption, std::unique_ptr<TAutoList>& list, int32_t level)>;
extern TListFormatDialog ListFormatDialogHook;

// The bullet symbol and bullet picture choosers: edit the level; true when
// one was chosen.
using TBulletChooser = std::function<bool(TDoc& doc, TListLevel& level)>;
extern TBulletChooser BulletSymbolChooserHook;
extern TBulletChooser BulletPictureChooserHook;

// Drops down the menu of a toolbar button or the list of a toolbar box
// (the command bars'); false when there is none to drop down.
using TCommandDropDown = std::function<bool(int32_t id)>;
extern TCommandDropDown CommandDropDownHook;

}  // namespace vlx
