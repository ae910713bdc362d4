/*
 * Passes recent-document requests to the shared list in settings_storage.cpp; RecentDocuments
 * returns a copy, newest first, that later changes don't affect.
 */
#include "foundation/settings.h"

#include "foundation/settings_storage.h"

namespace vlx {

void AddRecentDocument(std::u16string_view path) { RecentDocs().AddRecent(path); }

std::vector<std::u16string> RecentDocuments() {
    const TFileList& list = RecentDocs();
    return std::vector<std::u16string>(list.StringsW, list.StringsW + list.Count);
}

bool ShowFullPathsInMenus() { return false; }

}  // namespace vlx
