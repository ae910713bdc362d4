/*
 * Exercises file mappings and their views: reading at offsets, refused requests, writing through
 * to the file, and memory without a file. Each test follows the same chain, from file handle to
 * mapping handle to view. A view stays usable after both handles are closed, but a new view needs
 * an open mapping handle. Refused calls are checked through the null or false result and then
 * GetLastError, which must be read before another call changes it.
 */
#include <cstring>

#include "platform/kernel/mapping.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

using TMappingTest = TKernelFolderTest;

TEST_F(TMappingTest, MapsFileBytesAtOffsets) {
    // The length must exceed kAllocationGranularity, or the size computed for the tail comparison
    // would wrap around.
    std::string content(70000, '\0');
    // Multiplying by 7 makes the bytes repeat only after 256 positions, so a view that starts a
    // few bytes off compares unequal.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    Put("f.bin", content);
    const HANDLE file = Open("f.bin", GENERIC_READ, FILE_SHARE_READ);
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // Handles may close before the views do.
    CloseHandle(file);
    CloseHandle(mapping);
    const auto* whole = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    EXPECT_EQ(whole, nullptr);  // the mapping handle is closed
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    const HANDLE file2 = Open("f.bin", GENERIC_READ, FILE_SHARE_READ);
    const HANDLE mapping2 = CreateFileMappingW(file2, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file2);
    // Length 0 maps everything from the offset to the end of the mapping.
    whole = static_cast<const char*>(MapViewOfFile(mapping2, FILE_MAP_READ, 0, 0, 0));
    const auto* tail = static_cast<const char*>(MapViewOfFile(mapping2, FILE_MAP_READ, 0, kAllocationGranularity, 0));
    CloseHandle(mapping2);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(std::memcmp(whole, content.data(), content.size()), 0);
    EXPECT_EQ(std::memcmp(tail, content.data() + kAllocationGranularity, content.size() - kAllocationGranularity), 0);
    EXPECT_TRUE(UnmapViewOfFile(whole));
    EXPECT_TRUE(UnmapViewOfFile(tail));
    // The address was released one line earlier, so it no longer names a view.
    EXPECT_FALSE(UnmapViewOfFile(tail));
}

TEST_F(TMappingTest, RefusesBadRequests) {
    Put("empty.bin", "");
    HANDLE file = Open("empty.bin", GENERIC_READ, FILE_SHARE_READ);
    // Maximum size 0 means the size of the file, and an empty file leaves nothing to map.
    EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
    EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 10, nullptr), nullptr);  // read-only handle
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(file);

    Put("f.bin", std::string(100, 'x'));
    file = Open("f.bin", GENERIC_READ, FILE_SHARE_READ);
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // 4096 is no multiple of the allocation granularity. The offset also lies past the 100 bytes,
    // yet the alignment error is the one reported.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
    // One byte more than the 100 in the mapping is refused, not shortened.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 101), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, u"Named"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(mapping);
    CloseHandle(file);
}

TEST_F(TMappingTest, WritableViewChangesTheFileAndPinsItsSize) {
    Put("f.bin", "abcdef");
    const HANDLE file = Open("f.bin", GENERIC_READ | GENERIC_WRITE, 0);
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    view[0] = 'X';
    // Length 0 flushes from the given address to the end of the view.
    ASSERT_TRUE(FlushViewOfFile(view, 0));
    EXPECT_EQ(Get("f.bin"), "Xbcdef");

    // Cutting the file under the view would make touching it fault.
    SetFilePointer(file, 2, nullptr, FILE_BEGIN);
    EXPECT_FALSE(SetEndOfFile(file));
    EXPECT_EQ(GetLastError(), ERROR_USER_MAPPED_FILE);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    // The pointer still stands at 2, so the same call now leaves the two bytes Xb.
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
    EXPECT_EQ(Get("f.bin"), "Xb");
}

TEST(Mapping, AnonymousMemoryIsSharedBetweenViews) {
    // INVALID_HANDLE_VALUE asks for memory with no file behind it. There is no file size to fall
    // back on, so the size must be given, and the zero size below is refused.
    const HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, nullptr);
    ASSERT_NE(mapping, nullptr);
    auto* a = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* b = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 8192));
    ASSERT_TRUE(a && b);
    // Index 8191 is the last byte of the 8192, so the check covers the full length of both views.
    a[8191] = 42;
    EXPECT_EQ(b[8191], 42);
    UnmapViewOfFile(a);
    UnmapViewOfFile(b);
    CloseHandle(mapping);
    EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vlx::test
