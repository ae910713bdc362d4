// Character sets and the code pages their text is read with.

#include "formats/charsets.h"

#include "platform/locale/codepages.h"

namespace vlx {

namespace {

// The Macintosh scripts: their character set and code page, the Windows
// page of the same script (what a Windows character set names in a Macintosh document),
// and the page their text is read with. Roman, Central European, Cyrillic,
// Greek and Turkish have converters of their own. The double-byte scripts
// hold the encodings of the Windows pages; Hebrew, Arabic and Thai, which
// have no converter, are read with the pages that place their letters at
// the same bytes.
struct TMacScript {
    int32_t Charset;
    uint32_t MacPage;
    uint32_t WindowsPage;
    uint32_t ReadWith;
};
// clang-format off
constexpr TMacScript kMacScripts[] = {
    {kMacRomanCharset, kMacRomanPage, 1252, kMacRomanPage},
    {78, 10001, 932, 932},      // Japanese
    {79, 10003, 949, 949},      // Korean
    {80, 10008, 936, 936},      // simplified Chinese
    {81, 10002, 950, 950},      // traditional Chinese
    {83, 10005, 1255, 1255},    // Hebrew
    {84, 10004, 1256, 28596},   // Arabic: ISO 8859-6 letters
    {85, 10006, 1253, 10006},   // Greek
    {86, 10081, 1254, 10081},   // Turkish
    {87, 10021, 874, 874},      // Thai
    {88, 10029, 1250, 10029},   // Central European
    {89, 10007, 1251, 10007},   // Cyrillic
};
// clang-format on

}  // namespace

uint32_t CharsetCodePage(int32_t charset) {
    for (const TMacScript& script : kMacScripts)
        if (script.Charset == charset) return script.ReadWith;
    CHARSETINFO info{};
    if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(DWORD(charset))), &info, TCI_SRCCHARSET))
        return info.ciACP;
    return 0;
}

int32_t CharsetOfCodePage(int32_t codePage) {
    for (const TMacScript& script : kMacScripts)
        if (script.MacPage == uint32_t(codePage)) return script.Charset;
    if (codePage <= 0) return INT32_MIN;
    CHARSETINFO info{};
    if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(DWORD(codePage))), &info, TCI_SRCCODEPAGE))
        return int32_t(info.ciCharset);
    return INT32_MIN;
}

int32_t ConvertibleCodePage(int32_t codePage) {
    for (const TMacScript& script : kMacScripts)
        if (script.MacPage == uint32_t(codePage)) codePage = int32_t(script.ReadWith);
    return codePage > 0 && IsValidCodePage(UINT(codePage)) ? codePage : 0;
}

uint32_t MacCodePage(uint32_t codePage) {
    for (const TMacScript& script : kMacScripts)
        if (script.WindowsPage == codePage) return script.ReadWith;
    return codePage;
}

}  // namespace vlx
