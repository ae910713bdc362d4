/*
 * Checks the text arguments of the locale functions, hands results back through caller buffers,
 * and reads and writes UTF-16 code points. The Input functions return views into the caller's
 * memory without copying, so a view is good only while that memory is. The Return functions share
 * one template, which makes size queries, bad arguments and short buffers behave alike for both
 * character widths.
 */
#include "platform/locale/locale_internal.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/errors.h"

namespace vlx::platform {

bool InputText(LPCWSTR text, int length, std::u16string_view& view, bool* terminated) {
    if (terminated) *terminated = false;
    if (length < -1 || (text == nullptr && length != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (length == -1) {
        view = std::u16string_view(text);
        if (terminated) *terminated = true;
    } else {
        view = std::u16string_view(text, size_t(length));
    }
    return true;
}

bool InputBytes(LPCSTR text, int length, std::string_view& view, bool* terminated) {
    if (terminated) *terminated = false;
    if (length < -1 || (text == nullptr && length != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (length == -1) {
        view = std::string_view(text, std::strlen(text));
        if (terminated) *terminated = true;
    } else {
        view = std::string_view(text, size_t(length));
    }
    return true;
}

namespace {

template <typename Char>
int Deliver(std::basic_string_view<Char> text, Char* out, int outLength) {
    if (outLength < 0 || (out == nullptr && outLength != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The size is reported as int, so a longer text has to fail before the cast.
    if (text.size() > size_t(INT32_MAX)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const int size = int(text.size());
    if (outLength == 0) return size;
    // Checked before the copy, so a short buffer is left untouched.
    if (outLength < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), out);
    return size;
}

}  // namespace

int ReturnUnits(std::u16string_view text, LPWSTR out, int outLength) { return Deliver(text, out, outLength); }

int ReturnBytes(std::string_view text, LPSTR out, int outLength) { return Deliver(text, out, outLength); }

int ReturnString(std::u16string_view text, LPWSTR out, int outLength) {
    // The terminator counts towards the size: "de" needs 3 units.
    std::u16string withEnd(text);
    withEnd.push_back(u'\0');
    return Deliver(std::u16string_view(withEnd), out, outLength);
}

char32_t NextCodePoint(std::u16string_view text, size_t& i) {
    const char16_t c = text[i++];
    if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(text[i])) {
        const char16_t low = text[i++];
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (low - 0xDC00);
    }
    return c;
}

void AppendCodePoint(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(char16_t(c));
    } else {
        // 0x1F600 becomes 0xF600, whose upper and lower ten bits give D83D and DE00.
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
}

}  // namespace vlx::platform
