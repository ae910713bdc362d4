/*
 * Follows owners of handles, views, searches and descriptors as they close, move, release and
 * replace what they hold. The count of live kernel handles shows whether a close really happened,
 * and is compared with its value at the start, so handles held elsewhere do not matter.
 */
#include "platform/kernel/unique_handle.h"

#include <fcntl.h>

#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/mapping.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

using platform::LiveKernelHandleCount;
using TUniqueHandleTest = TKernelFolderTest;

TEST_F(TUniqueHandleTest, HandlesCloseWithTheirOwnerUnlessGivenUp) {
    Put("f.bin", std::string(100, 'x'));
    const size_t before = LiveKernelHandleCount();
    HANDLE kept = INVALID_HANDLE_VALUE;
    {
        platform::TFileHandle file(Open("f.bin", GENERIC_READ, FILE_SHARE_READ));
        ASSERT_TRUE(file.IsOpen());
        platform::TFileHandle mapping(CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        platform::TMappedView view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
        ASSERT_TRUE(view.IsOpen());
        EXPECT_EQ(*static_cast<const char*>(view.Get()), 'x');
        WIN32_FIND_DATAW data;
        const platform::TFindHandle search(FindFirstFileW(Path("*.bin").c_str(), &data));
        EXPECT_TRUE(search.IsOpen());
        // The file, the mapping and the search count as handles; the view does not.
        EXPECT_EQ(LiveKernelHandleCount(), before + 3);

        // Moving hands the mapping over without closing it and leaves the source empty, so it is
        // closed once, by moved.
        platform::TFileHandle moved(std::move(mapping));
        EXPECT_FALSE(mapping.IsOpen());
        kept = file.Release();
        EXPECT_FALSE(file.IsOpen());
    }
    // The view, the search and the mapping closed; the given-up file did not.
    EXPECT_EQ(LiveKernelHandleCount(), before + 1);
    // The released handle has no owner left, so a new one adopts it to close it.
    platform::TFileHandle again(kept);
    EXPECT_TRUE(again.Close());
    EXPECT_FALSE(again.IsOpen());
    EXPECT_TRUE(again.Close());  // nothing held
    EXPECT_EQ(LiveKernelHandleCount(), before);
}

TEST_F(TUniqueHandleTest, CloseAndResetReportAndReplace) {
    Put("f.bin", "data");
    platform::TFileHandle file(Open("f.bin", GENERIC_READ, FILE_SHARE_READ));
    const HANDLE first = file.Get();
    // The new handle is opened before Reset runs, while the first is still live, so the two values
    // differ and closing first below cannot hit the new one.
    file.Reset(Open("f.bin", GENERIC_READ, FILE_SHARE_READ));
    EXPECT_FALSE(CloseHandle(first));  // Reset closed it
    EXPECT_TRUE(file.IsOpen());
    // A handle closed behind the owner's back reports the failed close.
    EXPECT_TRUE(CloseHandle(file.Get()));
    EXPECT_FALSE(file.Close());

    int fd = open(Native("f.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    { const platform::TFileDescriptor owner(fd); }
    // fcntl gives -1 for a closed descriptor, which proves that the owner's destructor closed it.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

}  // namespace
}  // namespace vlx::test
