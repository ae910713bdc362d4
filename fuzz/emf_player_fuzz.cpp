// Enhanced metafiles from outside data. Two ways in: the bytes as a whole
// metafile (header, records, end record), checked when loaded and then
// played, enumerated and converted; and the bytes as a run of single
// records of any type and content, each played inside an enumeration of an
// empty metafile, so that every record handler meets arbitrary fields.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

struct TTarget {
    TTarget() {
        Dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 48;
        info.bmiHeader.biHeight = -48;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        Bitmap = CreateDIBSection(Dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        Old = SelectObject(Dc, Bitmap);
    }
    ~TTarget() {
        SelectObject(Dc, Old);
        DeleteObject(Bitmap);
        DeleteDC(Dc);
    }
    HDC Dc;
    HBITMAP Bitmap;
    HGDIOBJ Old;
};

struct TRecords {
    const uint8_t* Data;
    size_t Size;
};

// Plays the fuzz data as records: a 32-bit type, a 16-bit length and that
// many bytes each.
int PlayChunks(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM param) {
    if (record->iType != EMR_HEADER) return 1;
    const auto* chunks = reinterpret_cast<const TRecords*>(param);
    size_t at = 0;
    std::vector<uint32_t> buffer;
    while (at + 6 <= chunks->Size) {
        uint32_t type;
        uint16_t length;
        std::memcpy(&type, chunks->Data + at, 4);
        std::memcpy(&length, chunks->Data + at + 4, 2);
        at += 6;
        const size_t n = std::min<size_t>(length, chunks->Size - at);
        const size_t size = (8 + n + 3) / 4 * 4;
        buffer.assign(size / 4, 0);
        buffer[0] = type % 128;
        buffer[1] = uint32_t(size);
        std::memcpy(buffer.data() + 2, chunks->Data + at, n);
        at += n;
        PlayEnhMetaFileRecord(hdc, table, reinterpret_cast<const ENHMETARECORD*>(buffer.data()), UINT(handles));
    }
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TTarget target;
    const RECT rect{2, 3, 45, 40};
    if (HENHMETAFILE emf = SetEnhMetaFileBits(UINT(size), data)) {
        PlayEnhMetaFile(target.Dc, emf, &rect);
        ENHMETAHEADER header;
        GetEnhMetaFileHeader(emf, sizeof(header), &header);
        std::vector<BYTE> wmf(GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, nullptr));
        if (!wmf.empty() && wmf.size() < (1u << 22)) {
            GetWinMetaFileBits(emf, UINT(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr);
            if (HENHMETAFILE back = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, nullptr))
                DeleteEnhMetaFile(back);
        }
        DeleteEnhMetaFile(emf);
        return 0;
    }
    // An empty metafile whose enumeration plays the data as records.
    const RECT frame{0, 0, 1000, 1000};
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    HENHMETAFILE empty = CloseEnhMetaFile(recorder);
    TRecords chunks{data, size};
    EnumEnhMetaFile(target.Dc, empty, PlayChunks, &chunks, &rect);
    DeleteEnhMetaFile(empty);
    return 0;
}
