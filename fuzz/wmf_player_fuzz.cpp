// Windows-format metafiles from outside data: with or without a placeable
// header in front, played onto a DC and converted to an enhanced metafile,
// which is then played too. Data without a header of its own gets one, so
// that the records themselves are what the fuzzer varies.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<BYTE> bytes(data, data + size);
    const bool hasHeader =
            size >= 4 && ((data[0] == 1 || data[0] == 2) && data[1] == 0 && data[2] == 9 && data[3] == 0);
    const bool placeable = size >= 4 && data[0] == 0xD7 && data[1] == 0xCD && data[2] == 0xC6 && data[3] == 0x9A;
    if (!hasHeader && !placeable) {
        const uint32_t words = uint32_t((size + 18) / 2);
        const BYTE header[18] = {
                1, 0, 9, 0, 0, 3, BYTE(words), BYTE(words >> 8), BYTE(words >> 16), BYTE(words >> 24), 8, 0,
                0, 0, 0, 0, 0, 0};
        bytes.insert(bytes.begin(), header, header + 18);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 48;
    info.bmiHeader.biHeight = -48;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);

    if (HMETAFILE wmf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data())) {
        PlayMetaFile(dc, wmf);
        DeleteMetaFile(wmf);
    }
    const METAFILEPICT picture{MM_ANISOTROPIC, 1200, 900, nullptr};
    if (HENHMETAFILE emf =
                SetWinMetaFileBits(UINT(bytes.size()), bytes.data(), nullptr, size % 2 ? &picture : nullptr)) {
        const RECT rect{0, 0, 47, 47};
        PlayEnhMetaFile(dc, emf, &rect);
        DeleteEnhMetaFile(emf);
    }

    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return 0;
}
