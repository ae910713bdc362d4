#pragma once
// Stand-in of the writer output context until the saving branch is merged:
// the interface the RTF writer uses, writing to a memory block only.

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/document.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/position.h"
#include "foundation/font_manager.h"
#include "foundation/format_attributes.h"
#include "foundation/list.h"
#include "foundation/memory.h"
#include "foundation/style_sheets.h"
#include "platform/locale/codepages.h"

namespace vlx {

enum TSaveFlags : uint8_t {
    soCopy = 0x01,
    soWebPage = 0x02,
    soNoParAfterRow = 0x04,
    soKeepRowOpen = 0x08,
    soTextOnly = 0x10,
    soShapesOnly = 0x20,
    soNoInfo = 0x40,
};

struct TDocSavingOptions {
    uint8_t ToMemory = 0;
    uint8_t LineEnds = 0;
    uint8_t Flags = 0;
    TDocRange Range{};
    int32_t Format = 0;
    int32_t Encoding = 0;
    TMemory* Dest = nullptr;
    std::u16string DisplayName;
};

inline int32_t CharsetIndexOfChar(char16_t ch) {
    static constexpr UINT kPages[] = {1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257};
    static constexpr int32_t kIndex[] = {3, 1, 2, 4, 5, 6, 7, 8};
    for (int32_t k = 0; k < 8; ++k) {
        char out[4];
        BOOL usedDefault = FALSE;
        const int n = WideCharToMultiByte(kPages[k], WC_NO_BEST_FIT_CHARS, &ch, 1, out, 4, nullptr, &usedDefault);
        if (n == 1 && !usedDefault) return kIndex[k];
    }
    return -1;
}

class DocWriterOutput final {
public:
    DocWriterOutput(TDoc& doc, const TDocSavingOptions& options) : Doc(&doc), Options(options) {}

    TDoc* Doc = nullptr;
    int32_t FilePos = 0;
    int32_t Buffered = 0;
    int32_t ParCount = 0;
    uint8_t NeedSpace = 0;
    TList Colors;
    uint8_t HasFootnotes = 0;
    uint8_t HasEndnotes = 0;
    uint8_t WriteTables = 0;
    TDocSavingOptions Options;

    bool ToFile() const { return Options.ToMemory == 0; }
    void EmitBytes(const void* data, int32_t n) {
        if (Options.Dest) Options.Dest->Append(data, n);
    }
    void EmitByte(uint8_t b) {
        NeedSpace = 0;
        EmitBytes(&b, 1);
    }
    void FlushOutput() {}
    void ReportProgress() {}

    void CollectFontsAndColors() {
        Colors.Add(intptr_t(kAutoColor));
        auto charColors = [&](const TCharFormat& f) {
            if (f[kCharFont] != kUndefined32) MarkFontUsed(RegFontOf(THandle(f[kCharFont])));
            AddColor(f[kCharColor]);
            AddColor(f[kCharUnderlineColor]);
            AddColor(f[kCharHighlight]);
        };
        MarkFontUsed(RegFontOf(THandle(DefaultCharFormat()[kCharFont])));
        for (int32_t i = 0; i < Doc->Styles.Count; ++i) {
            const TStyle& s = *Doc->Styles.Style(i);
            charColors(s.CharFormat);
            if (StyleHasList(s)) MarkListUsed(HandleTo<TAutoList>(THandle(s.ParFormat.List)));
        }
        for (int32_t i = 0; i < Doc->Pars.Count; ++i) {
            TPar* par = Doc->Par(i);
            MarkListUsed(HandleTo<TAutoList>(THandle(par->Format.List)));
            AddColor(par->Format.Shading);
            const TMemory& t = *par->Text;
            const TRegFont* font = RegFontOf(THandle(DefaultCharFormat()[kCharFont]));
            for (int32_t at = 0; at + 2 <= t.Size;) {
                const uint16_t unit = ReadUnit(t.Data + at);
                if (unit > 1) {
                    if (unit >= 128 && font && !font->Symbol) AddFontCharset(font, CharsetIndexOfChar(char16_t(unit)));
                    at += 2;
                    continue;
                }
                if (at + kEscapeSize > t.Size) break;
                const uint8_t code = EscapeCode(t.Data + at);
                const int32_t value = EscapeValue(t.Data + at);
                if (code == kCharFont && RegFontOf(THandle(value))) {
                    font = RegFontOf(THandle(value));
                    MarkFontUsed(font);
                } else if (code == kCharColor || code == kCharUnderlineColor || code == kCharHighlight) {
                    AddColor(value);
                }
                at += kEscapeSize;
            }
        }
        for (const TAutoList* list : ListOrder)
            for (const TListLevel& level : list->Levels) charColors(level.LabelCharFormat);
        charColors(Doc->NoteFormats[0]);
        charColors(Doc->NoteFormats[1]);
    }
    void AddColor(int32_t color) {
        if (color < 0 || color > 0xFFFFFF || Colors.IndexOf(intptr_t(color)) >= 0) return;
        Colors.Add(intptr_t(color));
    }
    int32_t ColorNumber(int32_t color) const {
        const int32_t i = Colors.IndexOf(intptr_t(color));
        return i < 0 ? 0 : i;
    }
    bool IsFontUsed(const TRegFont* font) const { return FontMasks.count(font) != 0; }
    uint32_t FontCharsetMask(const TRegFont* font) const {
        const auto it = FontMasks.find(font);
        return it == FontMasks.end() ? 0 : it->second;
    }
    void MarkFontUsed(const TRegFont* font) {
        if (font && FontMasks.try_emplace(font, 0u).second) FontOrder.push_back(font);
    }
    void AddFontCharset(const TRegFont* font, int32_t index) {
        MarkFontUsed(font);
        if (font && index >= 0) FontMasks[font] |= 1u << index;
    }
    const std::vector<const TRegFont*>& UsedFonts() const { return FontOrder; }
    const std::vector<const TAutoList*>& UsedLists() const { return ListOrder; }
    int32_t ListNumber(const TAutoList* list) const {
        const auto it = ListNumbers.find(list);
        return it == ListNumbers.end() ? 0 : it->second;
    }
    void MarkListUsed(const TAutoList* list) {
        if (!list || ListNumbers.count(list)) return;
        ListOrder.push_back(list);
        ListNumbers.emplace(list, int32_t(ListOrder.size()));
    }

private:
    std::unordered_map<const TRegFont*, uint32_t> FontMasks;
    std::vector<const TRegFont*> FontOrder;
    std::unordered_map<const TAutoList*, int32_t> ListNumbers;
    std::vector<const TAutoList*> ListOrder;
};

}  // namespace vlx
