#include "foundation/settings.h"

#include <algorithm>

namespace vlx {

TGeneralOptions GeneralOptions;
TLoadSaveOptions LoadSaveOptions;
TEditOptions EditOptions;
TSaveOptions SaveOptions;

namespace {

constexpr size_t kMaxRecentDocuments = 16;

std::vector<std::u16string>& RecentList() {
    static std::vector<std::u16string> list;
    return list;
}

}  // namespace

void AddRecentDocument(std::u16string_view path) {
    if (path.empty()) return;
    auto& list = RecentList();
    std::erase(list, path);
    list.insert(list.begin(), std::u16string(path));
    if (list.size() > kMaxRecentDocuments) list.resize(kMaxRecentDocuments);
}

const std::vector<std::u16string>& RecentDocuments() { return RecentList(); }

bool ShowFullPathsInMenus() { return false; }

}  // namespace vlx
