// Bookmarks: making, naming, finding and removing them.

#include <string_view>

#include "document/document.h"
#include "document/field.h"
#include "document/selection.h"

namespace vlx {

bool TDoc::GoToBookmark(std::u16string_view name, bool select, TField* linkField) {
    (void)linkField;
    // Brought up to date first, so that the bookmark's range fits the present text. An unknown
    // name returns false and leaves caret and selection alone.
    RebuildFieldIndex();
    TField* bookmark = FieldIndex().FindBookmark(name);
    if (!bookmark) return false;
    if (select)
        SelectDocRange(bookmark->Range, 0);
    else
        PlaceCaretAtPos(bookmark->Range.Start, kCaretCollapse);
    return true;
}

}  // namespace vlx
