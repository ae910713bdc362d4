#pragma once
// Building paragraphs from short item lists and describing their text, for
// the paragraph tests.

#include <string>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "document/position.h"
#include "foundation/unicode.h"

namespace vlx::test {

// Text units, or one escape.
struct TItem {
    std::u16string Text;
    int32_t Code = -1;
    int32_t Value = 0;
};
inline TItem Txt(std::u16string s) { return {std::move(s), -1, 0}; }
inline TItem Esc(int32_t code, int32_t value) { return {u"", code, value}; }
inline TItem Esc(int32_t code, THandle value) { return {u"", code, int32_t(value)}; }
inline TItem EndMark() { return Esc(kEscSpecialChar, int32_t(kCharParEnd)); }

// Positions and ranges written inline.
inline TDocRange Range(int32_t p1, int32_t o1, int32_t p2, int32_t o2) {
    TDocRange r;
    MakeDocRange(p1, o1, p2, o2, r);
    return r;
}
inline TDocPos Pos(int32_t par, int32_t offset) {
    TDocPos p;
    MakeDocPos(par, offset, p);
    return p;
}

// Takes away the paragraph that a new document starts with, so that a test
// builds its main story from nothing.
inline void ClearStories(TDoc& doc) {
    doc.Pars.Clear();
    for (int32_t& count : doc.StoryParCounts) count = 0;
    doc.SectionsChanged();
}

inline void Fill(TPar& par, const std::vector<TItem>& items) {
    for (const TItem& i : items) {
        if (i.Code < 0)
            par.AppendText(i.Text);
        else
            par.AppendCode(uint8_t(i.Code), i.Value);
    }
}

// The text as "ab[2:1]c": text units as UTF-8, escapes as [code:value];
// handle values as given names when they match.
inline std::string Describe(const TPar& par, const std::vector<std::pair<THandle, std::string>>& names = {}) {
    std::string out;
    const TMemory& t = *par.Text;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == 2) {
            AppendUtf8(out, ReadUnit(t.Data + at));
        } else {
            const int32_t value = EscapeValue(t.Data + at);
            std::string v = std::to_string(value);
            for (const auto& [h, name] : names)
                if (THandle(value) == h) v = name;
            out += "[" + std::to_string(EscapeCode(t.Data + at)) + ":" + v + "]";
        }
        at += size;
    }
    return out;
}

}  // namespace vlx::test
