// Code-page conversion of arbitrary bytes: the first byte picks the page and
// the flags. Every conversion must agree with its own size query and survive
// the way back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/locale/codepages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 1 << 16) return 0;
    static const UINT kPages[] = {1252, 1250,  1251,  1255,      874,     932,     936,  949, 950,
                                  437,  10000, 10079, CP_SYMBOL, CP_UTF7, CP_UTF8, 1200, 1201};
    const UINT page = kPages[data[0] % std::size(kPages)];
    const DWORD flags = (data[0] & 0x80) != 0 ? MB_ERR_INVALID_CHARS : 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int length = int(size - 1);

    const int need = MultiByteToWideChar(page, flags, bytes, length, nullptr, 0);
    if (need <= 0) return 0;
    std::u16string wide(size_t(need), u'\0');
    if (MultiByteToWideChar(page, flags, bytes, length, wide.data(), need) != need) std::abort();

    const bool unicode = page == CP_UTF7 || page == CP_UTF8;
    BOOL used = FALSE;
    const int back = WideCharToMultiByte(page, 0, wide.data(), need, nullptr, 0, nullptr, unicode ? nullptr : &used);
    if (back <= 0) std::abort();
    std::string narrow(size_t(back), '\0');
    if (WideCharToMultiByte(page, 0, wide.data(), need, narrow.data(), back, nullptr, unicode ? nullptr : &used) !=
        back)
        std::abort();
    return 0;
}
