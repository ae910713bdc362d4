// The markup of link text boxes: safe text, links and numbers.

#include "ui/framework/hyper_markup.h"

#include <algorithm>

#include "foundation/format.h"

namespace vlx {

// Builds link markup and reads its numbers back. The link builders pass only the caption through
// the filter here, which drops codes 1 to 23 but keeps a null character and everything from 24 up.
std::u16string MarkupSafeText(std::u16string_view text) {
    std::u16string safe;
    safe.reserve(text.size());
    for (const char16_t c : text)
        if (c < 1 || c > kMarkupLastCode) safe.push_back(c);
    return safe;
}

std::u16string FormatHyperLink(int32_t id, std::u16string_view text) {
    std::u16string link{kMarkupLink, kMarkupLinkId};
    link += IntToStrW(id);
    link += kMarkupLinkText;
    // A code 1 left in the caption would end the link early.
    link += MarkupSafeText(text);
    link += kMarkupLink;
    return link;
}

std::u16string FormatHyperLinkParam(int32_t id, int32_t parameter, std::u16string_view text) {
    std::u16string link{kMarkupLink, kMarkupLinkId};
    link += IntToStrW(id);
    // Id 12, parameter 7 and text "Go" give 1, 2, "12:7", 3, "Go", 1.
    link += u':';
    link += IntToStrW(parameter);
    link += kMarkupLinkText;
    link += MarkupSafeText(text);
    link += kMarkupLink;
    return link;
}

bool ReadMarkupNumber(std::u16string_view text, size_t& pos, int64_t lo, int64_t hi, int64_t& value) {
    size_t i = pos;
    const bool negative = i < text.size() && text[i] == u'-';
    if (negative) ++i;
    const size_t digitsStart = i;
    int64_t n = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Up to this bound n * 10 + 9 still fits; beyond it n stays frozen, so the flag remains
        // set while the remaining digits are consumed.
        if (n > (INT64_MAX - 9) / 10)
            overflow = true;
        else
            n = n * 10 + (text[i] - u'0');
    }
    // A lone "-" fails here with pos still on the sign.
    if (i == digitsStart) return false;
    pos = i;
    if (negative) n = -n;
    if (overflow || n < lo || n > hi) return false;
    value = n;
    return true;
}

}  // namespace vlx
