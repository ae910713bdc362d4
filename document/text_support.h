#pragma once
// Small helpers shared by the caret, the formats at the selection, the word
// and sentence routines and the statistics: positions compared and built,
// and the plain text of a paragraph with its symbol-font positions.

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "foundation/list.h"

namespace vlx {

inline TDocPos MakePos(int32_t par, int32_t offset) {
    TDocPos p;
    MakeDocPos(par, offset, p);
    return p;
}
inline bool PosBefore(const TDocPos& a, const TDocPos& b) { return CompareDocPos(a, b) < 0; }
inline bool PosAfter(const TDocPos& a, const TDocPos& b) { return CompareDocPos(a, b) > 0; }

// Codes 2..8 of plain text: paragraph end, section break, cell and row end,
// column, line and page break.
inline bool IsBreakUnit(char16_t c) { return c >= 2 && c <= 8; }

// The characters that count as a dash where users type one: the hyphen,
// the non-breaking and optional hyphens (codes 12 and 15 of plain text)
// and the Unicode dashes from U+2010 to U+2015 but U+2012.
inline bool IsDashChar(char16_t c) {
    switch (c) {
        case 0x000C:
        case 0x000F:
        case u'-':
        case 0x2010:
        case 0x2011:
        case 0x2013:
        case 0x2014:
        case 0x2015: return true;
        default: return false;
    }
}

// The plain text of a paragraph with the offsets of its symbol-font
// characters, for the life of the object.
class TParText {
public:
    explicit TParText(TPar& par) : Par(Resolved(par)), Plain(par), Length(par.Length) {
        if (TList* positions = par.SymbolPositions()) {
            Symbols.reserve(size_t(positions->Count));
            for (int32_t i = 0; i < positions->Count; ++i) Symbols.push_back(positions->Get<int32_t>(i));
            RecycleList(positions);
            std::sort(Symbols.begin(), Symbols.end());
        }
    }
    // The unit at i; 0 outside the paragraph (0 belongs to no set).
    char16_t At(int32_t i) const { return i >= 0 && i < Length ? Plain.Text[i] : char16_t(0); }
    bool IsSymbol(int32_t i) const { return std::binary_search(Symbols.begin(), Symbols.end(), i); }
    const char16_t* Text() const { return Plain.Text; }

    TPar& Par;
    const TPlainText Plain;
    const int32_t Length;

private:
    static TPar& Resolved(TPar& par) {
        par.ResolveRuns();
        return par;
    }
    std::vector<int32_t> Symbols;
};

}  // namespace vlx
