// The icon of a file type: from the name alone (no file is read or made),
// one look for every name of a type and another for another type, 16 or 32
// pixels; bad arguments get nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/shell/file_info.h"
#include "platform/user/user_api.h"

namespace vlx::testing {
namespace {

// The icon drawn on white at its own size, and that size.
std::vector<uint32_t> Drawn(HICON icon, int& size) {
    // GetIconInfo creates bitmaps that the caller owns, so both are deleted here. The mask is
    // measured before it goes.
    ICONINFO info{};
    EXPECT_TRUE(GetIconInfo(icon, &info));
    BITMAP mask{};
    GetObjectW(info.hbmMask, sizeof(mask), &mask);
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    // The width gives the size because a monochrome icon has no colour bitmap and a mask of double
    // height.
    size = mask.bmWidth;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = size;
    // A negative height makes the rows run from top to bottom.
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    const RECT all{0, 0, size, size};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL));
    // GDI may batch drawing calls, so they must be finished before the pixels are read straight
    // from memory.
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(size) * size);
    // The pixels are copied by now, since deleting the section frees bits. The bitmap has to leave
    // the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    return pixels;
}

// Checks that the call succeeds and returns the drawn pixels. The icon belongs to the caller and
// is destroyed after drawing. Without an icon the result is empty and size keeps its old value.
std::vector<uint32_t> IconPixels(const char16_t* name, UINT flags, int& size) {
    SHFILEINFOW info{};
    EXPECT_EQ(SHGetFileInfoW(name, 0, &info, sizeof(info), SHGFI_ICON | flags), DWORD_PTR(1)) << flags;
    if (!info.hIcon) return {};
    std::vector<uint32_t> pixels = Drawn(info.hIcon, size);
    DestroyIcon(info.hIcon);
    return pixels;
}

TEST(FileTypeIcons, OneLookPerTypeFromTheNameAlone) {
    int size = 0;
    const std::u16string missing = u"/no/such/folder/letter.rtf";
    const auto rtf = IconPixels(missing.c_str(), SHGFI_SMALLICON, size);
    EXPECT_EQ(size, 16);
    // The extension is compared without regard to case, and the rest of the name does not change
    // the look.
    EXPECT_EQ(IconPixels(u"other.RTF", SHGFI_SMALLICON, size), rtf);
    const auto text = IconPixels(u"notes.txt", SHGFI_SMALLICON, size);
    EXPECT_NE(text, rtf);
    // Something is drawn: not every pixel stays white.
    int inked = 0;
    // The mask drops the top byte, which holds no colour. More than 16 of the 256 pixels must
    // differ from white.
    for (uint32_t p : rtf) inked += (p & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(inked, 16);
    IconPixels(u"letter.rtf", SHGFI_LARGEICON, size);
    EXPECT_EQ(size, 32);
    IconPixels(u"no extension", SHGFI_SMALLICON, size);
    EXPECT_EQ(size, 16);
}

TEST(FileTypeIcons, BadArgumentsGetNothing) {
    SHFILEINFOW info{};
    EXPECT_EQ(SHGetFileInfoW(u"a.rtf", 0, nullptr, sizeof(info), SHGFI_ICON), DWORD_PTR(0));
    EXPECT_EQ(SHGetFileInfoW(u"a.rtf", 0, &info, sizeof(info) - 1, SHGFI_ICON), DWORD_PTR(0));
    // SHGFI_SMALLICON only picks a size; without SHGFI_ICON no icon is asked for.
    EXPECT_EQ(SHGetFileInfoW(u"a.rtf", 0, &info, sizeof(info), SHGFI_SMALLICON), DWORD_PTR(0));
    EXPECT_EQ(SHGetFileInfoW(nullptr, 0, &info, sizeof(info), SHGFI_ICON), DWORD_PTR(0));
    EXPECT_EQ(SHGetFileInfoW(u"", 0, &info, sizeof(info), SHGFI_ICON), DWORD_PTR(0));
    // None of the refused calls may have written a handle into info.
    EXPECT_EQ(info.hIcon, nullptr);
}

}  // namespace
}  // namespace vlx::testing
