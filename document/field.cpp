#include "document/field.h"

#include "document/section.h"
#include "foundation/number_format.h"
#include "foundation/unicode.h"

namespace vlx {

void FormatNumberInStyle(int32_t n, int32_t style, std::u16string& text) {
    switch (style) {
        case 0:
            text = Utf8ToUtf16(std::to_string(n));
            break;
        case 1:
        case 2:
            text = Utf8ToUtf16(FormatRoman(n, style == 2));
            break;
        case 9: {
            static constexpr char16_t kSymbols[4] = {u'*', 0x2020, 0x2021, 0x00A7};
            text.clear();
            if (n > 0) text.assign(size_t((n + 3) / 4), kSymbols[(n - 1) % 4]);
            break;
        }
        default:
            text = Utf8ToUtf16(FormatLetters(n, style != 3));
            break;
    }
}

bool TField::SetNoteNumber(const TSection* section, int32_t n) {
    Number = n;
    const bool endnote = Linked && Linked->NoteKind == 1;
    int32_t style = endnote ? 2 : 0;
    if (section) style = endnote ? section->EndnoteSettings.NumberFormat : section->FootnoteSettings.NumberFormat;
    std::u16string text;
    FormatNumberInStyle(n, style, text);
    if (text == MarkText) return false;
    MarkText = std::move(text);
    return true;
}

}  // namespace vlx
