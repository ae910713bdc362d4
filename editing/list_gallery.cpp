// The list gallery. Until the gallery document is read (from the setting
// "ListGallery" or the program's own), it holds the program's default
// definitions: a bulleted and a numbered single-level list and a bulleted
// and a numbered multi-level list.

#include <array>
#include <memory>
#include <vector>

#include "document/lists.h"

namespace vlx {

namespace {

using TGallery = std::array<std::vector<std::unique_ptr<TAutoList>>, 3>;

TGallery& Gallery() {
    static TGallery* gallery = new TGallery;
    return *gallery;
}

std::unique_ptr<TAutoList> DefaultList(bool bullets, bool singleLevel) {
    auto list = CreateAutoList();
    list->SingleLevel = singleLevel ? 1 : 0;
    for (int32_t n = 0; n < kListLevelCount; ++n) {
        TListLevel& level = list->Levels[n];
        level.NumberStyle = bullets ? kNumberBullet : kNumberDecimal;
        level.NumberText = bullets ? std::u16string(1, u'\u2022') : std::u16string{char16_t(n), u'.'};
    }
    return list;
}

}  // namespace

void LoadListGallery(bool ignoreStored) {
    TGallery& g = Gallery();
    if (!ignoreStored && !g[0].empty() && !g[1].empty() && !g[2].empty()) return;
    for (auto& kind : g) kind.clear();
    g[0].push_back(DefaultList(true, true));
    g[1].push_back(DefaultList(false, true));
    g[2].push_back(DefaultList(true, false));
    g[2].push_back(DefaultList(false, false));
}

std::span<const std::unique_ptr<TAutoList>> ListGallery(int32_t kind) {
    if (kind < 0 || kind > 2) return {};
    return Gallery()[size_t(kind)];
}

}  // namespace vlx
