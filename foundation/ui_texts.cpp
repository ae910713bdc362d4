/*
 * Keeps the changeable table of text pointers next to a constant copy of the built-in texts, both
 * generated from one list, so that a TText indexes either of them. FindTextCell hands out the
 * address of a cell, through which a caller can re-point it. ResetTextCells undoes that by copying
 * the constant pointers back.
 */
#include "foundation/ui_texts.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/unicode.h"

namespace vlx {

namespace {

constexpr const char* kBuiltinTexts[] = {
#define UI_TEXT(name, id, text) text,
#include "resources/texts/ui_texts.inc"
#undef UI_TEXT
};

constexpr uint16_t kTextIds[] = {
#define UI_TEXT(name, id, text) id,
#include "resources/texts/ui_texts.inc"
#undef UI_TEXT
};

struct TIdEntry {
    uint16_t Id;
    uint16_t Cell;
};

// The id table in ascending id order, built once.
const std::vector<TIdEntry>& IdTable() {
    static const std::vector<TIdEntry> table = [] {
        std::vector<TIdEntry> t;
        // Ids of 0 stay out of the table, so FindTextCell(0) gives nullptr.
        for (uint16_t i = 0; i < kTextCount; ++i)
            if (kTextIds[i] != 0) t.push_back({kTextIds[i], i});
        std::sort(t.begin(), t.end(), [](const TIdEntry& a, const TIdEntry& b) { return a.Id < b.Id; });
        return t;
    }();
    return table;
}

}  // namespace

const char* TextCells[kTextCount] = {
#define UI_TEXT(name, id, text) text,
#include "resources/texts/ui_texts.inc"
#undef UI_TEXT
};

std::u16string TxtW(TText t) { return Utf8ToUtf16(Txt(t)); }

uint16_t TextIdOf(TText t) { return kTextIds[static_cast<uint16_t>(t)]; }

const char** FindTextCell(uint16_t id) {
    const auto& table = IdTable();
    auto it = std::lower_bound(table.begin(), table.end(), id, [](const TIdEntry& e, uint16_t v) { return e.Id < v; });
    // The search stops at the first id not below the wanted one: with ids 5 and 9, looking for 7
    // lands on 9, which must be refused.
    if (it == table.end() || it->Id != id) return nullptr;
    return &TextCells[it->Cell];
}

void ResetTextCells() { std::copy(std::begin(kBuiltinTexts), std::end(kBuiltinTexts), TextCells); }

}  // namespace vlx
