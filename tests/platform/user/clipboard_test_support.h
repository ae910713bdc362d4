#pragma once
// Helpers of the clipboard tests: data blocks, what a block holds, and a
// fixture that starts each test with an empty clipboard and no windows.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/gdi_api.h"
#include "platform/kernel/global_memory.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {

inline HGLOBAL Block(const void* data, size_t bytes) {
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    if (bytes) std::memcpy(GlobalLock(block), data, bytes), GlobalUnlock(block);
    return block;
}
inline HGLOBAL Block(std::string_view bytes) { return Block(bytes.data(), bytes.size()); }
inline HGLOBAL TextBlock(std::u16string_view text) {
    std::u16string t(text);
    return Block(t.c_str(), (t.size() + 1) * 2);
}

// The bytes of a block (all of them).
inline std::string Bytes(HANDLE block) {
    const size_t size = GlobalSize(block);
    const void* p = GlobalLock(block);
    std::string out(p ? static_cast<const char*>(p) : "", p ? size : 0);
    GlobalUnlock(block);
    return out;
}
// A text block's units before its zero.
inline std::u16string Text(HANDLE block) {
    const std::string b = Bytes(block);
    std::u16string t(b.size() / 2, u'\0');
    std::memcpy(t.data(), b.data(), t.size() * 2);
    return t.substr(0, t.find(u'\0'));
}

// Opens the clipboard for `hwnd`, empties it, puts each format and closes it.
inline void Put(HWND hwnd, std::initializer_list<std::pair<UINT, HANDLE>> formats) {
    ASSERT_TRUE(OpenClipboard(hwnd));
    ASSERT_TRUE(EmptyClipboard());
    for (const auto& [format, data] : formats) EXPECT_EQ(SetClipboardData(format, data), data);
    ASSERT_TRUE(CloseClipboard());
}

// A bitmap of the screen's format.
inline HBITMAP ScreenBitmap(int width, int height) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    DeleteDC(screen);
    return bitmap;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseClipboard();  // left open by a test that failed before closing it
        // Another program's empty copy leaves the clipboard empty and ownerless.
        platform::headless::CopyFromOtherProgram({});
        WindowLog() = TWindowLog{};
    }
};

}  // namespace vlx::testing
