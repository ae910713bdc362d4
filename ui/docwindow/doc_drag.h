#pragma once
// Text dragged in and out of the document window: the text drag's steps
// and drop inside the window, the window as a drop target of system drags,
// the data object, drop source and format enumerator of a system drag that
// a text drag becomes when it leaves the window, and the drag status.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ole/drag_drop.h"

namespace vlx {

class TDoc;
class TDocForm;
class TOperation;

// The formats a system drag started in a document window offers, in
// order; built when the drag starts.
std::vector<FORMATETC>& DragFormats();
// The formats offered for a selection: "Rich Text Format"; then, for a
// single object, an enhanced metafile and a bitmap, otherwise Unicode text.
std::vector<FORMATETC> DragFormatsFor(bool singleObject);
// The document whose text a system drag of this program carries (none
// otherwise).
TDoc*& DraggedDocument();
// The undo operation that a drop into one of the program's windows made,
// by its document and id, so that a document closed meanwhile (or an
// operation gone from its history) reads as none.
struct TDropOperation {
    TDoc* Doc = nullptr;
    uint32_t Id = 0;
};
TDropOperation& LastDropOperation();
// The operation a reference names while its document is open; else none.
TOperation* ResolveDropOperation(const TDropOperation& ref);

// The data object of a system drag of the document's selection, offering
// DragFormats() while the document is DraggedDocument().
platform::ole::TComPtr<IDataObject> MakeDocDataObject(TDoc& doc);

// The window's drop target: registered while its handle exists.
void RegisterDocDropTarget(TDocForm& form);
void RevokeDocDropTarget(TDocForm& form);

// The status bar's message line (mode 0 back to the panels, 2 a message);
// the main window sets it.
std::function<void(uint8_t mode, std::u16string_view text)>& DragStatusHook();
// The drag status texts by index 2 x clip + copy.
std::u16string DragStatusText(int32_t index);
// Shows the drag status (the first time in a drag of the window's own text
// it plays the drag start sound).
void ShowDragStatus(TDocForm& form);

// One step of a text drag (the pointer at client x, y with the keys):
// the drop caret follows the pointer inside the window; outside it the
// text leaves through a system drag. True when the window may be gone
// (the caller touches nothing of it then).
bool TextDragStep(TDocForm& form, int32_t x, int32_t y, uint32_t keys);
// The button up ending a text drag with the window state `state` as the
// press left it: drops onto the text itself change nothing; a drag that
// showed the drop caret moves or copies the selection there as one
// "Drag & Drop" step. True when the release was handled.
bool DropDraggedText(TDocForm& form, uint32_t state);

}  // namespace vlx
