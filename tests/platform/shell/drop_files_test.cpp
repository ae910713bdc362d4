// Files dropped from another program: the window that accepts them gets
// WM_DROPFILES, and drop handles are read within their bounds.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/global_memory.h"
#include "platform/shell/drop_files.h"
#include "platform/user/user_api.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

using platform::headless::DropFiles;
using platform::headless::DropUriList;

// The drop handle of the one WM_DROPFILES a window got; nullptr when none.
HDROP DropOf(HWND hwnd) {
    // Counting the messages turns a drop delivered twice into nullptr as well, so a caller's check
    // for a non-null handle also proves there was exactly one message.
    const auto seen = WindowLog().Of(hwnd, {WM_DROPFILES});
    return seen.size() == 1 ? reinterpret_cast<HDROP>(seen[0].WParam) : nullptr;
}

// The first call, with no buffer, returns the length without the terminator. The second passes
// size() + 1 because data() has room for the terminating zero just after the last character. An
// index with no path gives length 0 and so an empty string.
std::u16string PathAt(HDROP drop, UINT i) {
    std::u16string p(DragQueryFileW(drop, i, nullptr, 0), u'\0');
    DragQueryFileW(drop, i, p.data(), UINT(p.size() + 1));
    return p;
}

TEST(DropFiles, TheWindowThatAcceptsFilesGetsThem) {
    WindowLog() = TWindowLog{};
    HWND top = MakeTopLevel(RECT{100, 100, 300, 300}, WS_POPUP | WS_VISIBLE, WS_EX_ACCEPTFILES);
    HWND child = MakeChild(top, RECT{10, 10, 110, 110});
    HWND other = MakeTopLevel(RECT{400, 100, 500, 200});
    // Dropped on a child that does not accept files: its parent takes them.
    ASSERT_TRUE(DropFiles(POINT{150, 160}, {"/tmp/a.txt", "/tmp/b c.doc"}));
    EXPECT_TRUE(WindowLog().Of(child, {WM_DROPFILES}).empty());
    HDROP drop = DropOf(top);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    EXPECT_EQ(PathAt(drop, 0), u"/tmp/a.txt");
    EXPECT_EQ(PathAt(drop, 1), u"/tmp/b c.doc");
    EXPECT_EQ(DragQueryFileW(drop, 2, nullptr, 0), 0u);
    WCHAR small[5];
    // Five units hold four characters and the terminator, so "/tmp/a.txt" is cut to "/tmp" and the
    // result counts the four copied characters.
    EXPECT_EQ(DragQueryFileW(drop, 0, small, 5), 4u);
    EXPECT_EQ(std::u16string(small), u"/tmp");
    POINT pt{};
    EXPECT_TRUE(DragQueryPoint(drop, &pt));
    // The point is relative to the client area of the accepting window: 150 - 100 = 50 across and
    // 160 - 100 = 60 down. Relative to the child it would be 40 and 50.
    EXPECT_EQ(pt.x, 50);
    EXPECT_EQ(pt.y, 60);
    DragFinish(drop);
    // Nobody accepts files there, or nothing is there, or nothing is a file.
    WindowLog().Clear();
    EXPECT_FALSE(DropFiles(POINT{450, 150}, {"/tmp/a.txt"}));
    EXPECT_FALSE(DropFiles(POINT{5000, 5000}, {"/tmp/a.txt"}));
    EXPECT_FALSE(DropUriList(POINT{150, 160}, "https://example.org/\r\n"));
    EXPECT_TRUE(WindowLog().Of(nullptr, {WM_DROPFILES}).empty());
    DestroyWindow(top);
    DestroyWindow(other);
}

TEST(DropFiles, TenThousandPathsArriveAndLargerDropsAreCut) {
    WindowLog() = TWindowLog{};
    HWND top = MakeTopLevel(RECT{0, 0, 100, 100}, WS_POPUP | WS_VISIBLE, WS_EX_ACCEPTFILES);
    for (size_t count : {size_t(10000), size_t(20000)}) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < count; ++i) paths.push_back("/data/file " + std::to_string(i) + ".txt");
        WindowLog().Clear();
        ASSERT_TRUE(DropFiles(POINT{10, 10}, paths));
        HDROP drop = DropOf(top);
        ASSERT_NE(drop, nullptr);
        const UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        // Taking the smaller value makes the check fit on both sides of the limit. The loop below
        // then shows that the first n paths are kept, in order.
        EXPECT_EQ(n, std::min(count, platform::kMaxDroppedPaths));
        // The names are plain ASCII, so the UTF-16 length equals the byte count. ASSERT stops at
        // the first mismatch instead of reporting thousands.
        for (UINT i = 0; i < n; ++i) ASSERT_EQ(DragQueryFileW(drop, i, nullptr, 0), paths[i].size());
        EXPECT_EQ(PathAt(drop, n - 1), std::u16string(paths[n - 1].begin(), paths[n - 1].end()));
        DragFinish(drop);
    }
    DestroyWindow(top);
}

// Builds a drop block by hand, a DROPFILES header followed by tail. The offset is stored as given,
// so a case can point it past the end or into the header.
HGLOBAL RawDrop(DWORD offset, BOOL wide, const std::string& tail) {
    DROPFILES header;
    header.pFiles = offset;
    header.fWide = wide;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += tail;
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

TEST(DropFiles, MalformedDropHandlesGiveOnlyWhole) {
    // The explicit length keeps the embedded zeros; without it the string would end after "a".
    // Each wide character takes two bytes, low byte first.
    const std::string ab("a\0\0\0b\0\0\0\0\0", 10);  // wide "a", "b", end
    // The header is 20 bytes, so offset 20 is the first byte of the tail and 21 skips the "x".
    // Cutting the wide list to 5 bytes leaves "a", its terminator and half of "b". The 7-byte
    // block is too small even for the header.
    struct TCase {
        HGLOBAL Drop;
        std::vector<std::u16string> Paths;
    } const cases[] = {
            {RawDrop(20, TRUE, ab), {u"a", u"b"}},
            {RawDrop(20, TRUE, ab.substr(0, 5)), {u"a"}},  // runs off the end: the unfinished path is lost
            {RawDrop(21, TRUE, "x" + ab), {u"a", u"b"}},   // an odd offset
            {RawDrop(4000, TRUE, ab), {}},
            {RawDrop(8, TRUE, ab), {}},  // inside the header
            {RawDrop(20, FALSE, std::string("one\0two\0\0", 9)), {u"one", u"two"}},
            {RawDrop(20, FALSE, "unended"), {}},
            {GlobalAlloc(GHND, 7), {}},
    };
    for (const TCase& c : cases) {
        const auto drop = reinterpret_cast<HDROP>(c.Drop);
        std::vector<std::u16string> paths;
        const UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) paths.push_back(PathAt(drop, i));
        EXPECT_EQ(paths, c.Paths);
        DragFinish(drop);
    }
    // No allocation gave out this value, so it must count as an empty drop and not be read as a
    // pointer.
    EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(uintptr_t(0x1234)), 0xFFFFFFFF, nullptr, 0), 0u);
    POINT pt;
    EXPECT_FALSE(DragQueryPoint(nullptr, &pt));
}

}  // namespace
}  // namespace vlx::testing
