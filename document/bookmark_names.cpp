/*
 * Checks and repairs bookmark names by one shared character test, and looks up whether a name is
 * already in the field index.
 */
#include "document/bookmark_names.h"

#include "document/document.h"
#include "document/field_index.h"
#include "document/state_flags.h"
#include "foundation/char_classes.h"

namespace vlx {

namespace {

bool IsForbiddenInBookmarkName(char16_t ch) {
    // Let through before the other tests because it is the replacement character: a repaired name
    // must pass a second check unchanged.
    if (ch == u'_') return false;
    if (ch < 32) return true;
    switch (ch) {
        case u'"':
        case u'\'':
        case u'`':
        case u'\\':
        case u'{':
        case u'}':
        case 0x201C:
        case 0x201D: return true;
        default: return IsWordDelimiter(ch) != 0;
    }
}

}  // namespace

bool MakeValidBookmarkName(std::u16string& name) {
    bool changed = false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t ch = name[i];
        if (IsForbiddenInBookmarkName(ch) || (i == 0 && ch >= u'0' && ch <= u'9')) {
            name[i] = u'_';
            changed = true;
        }
    }
    return changed;
}

bool IsValidBookmarkName(std::u16string_view name) {
    if (name.empty()) return false;
    std::u16string copy(name);
    return !MakeValidBookmarkName(copy);
}

bool TDoc::BookmarkExists(std::u16string_view name) const {
    // While a document is being read the index is not rebuilt, so the answer reflects the index as
    // it last stood.
    if (!State(kStateReading)) RebuildFieldIndex();
    int32_t at;
    return FieldIndex().SortedBookmarkNames->FindW(name, at);
}

}  // namespace vlx
