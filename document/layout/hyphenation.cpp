#include "document/layout/hyphenation.h"

#include "foundation/config_manager.h"

namespace vlx {

TLangHyphData::~TLangHyphData() = default;

bool TLangHyphData::HasPatterns() const { return false; }

void TLangHyphData::Hyphenate(std::u16string_view word, std::vector<int32_t>& positions) {
    (void)word;
    positions.clear();
}

THyphManager& THyphManager::Instance() {
    static THyphManager manager;
    return manager;
}

TLangHyphData& THyphManager::ForLanguage(int32_t language) {
    for (const auto& item : Items)
        if (item->Language == language) return *item;
    Items.push_back(std::make_unique<TLangHyphData>(language));
    return *Items.back();
}

void THyphManager::SaveExceptions(TKeptSection& section) { (void)section; }

}  // namespace vlx
