/*
 * Exercises replacing a file's content through a temporary file: creation returns a handle and a
 * temporary name, the new content is written to the handle, and then a commit puts it in the
 * target's place or an abandon drops it. The tests check the target's content through each
 * outcome, and count folder entries to catch a temporary file left behind. Refusals are checked
 * both at creation and at commit, together with the error code they leave.
 */
#include <sys/wait.h>

#include "platform/kernel/native_path.h"
#include "tests/platform/kernel_test_support.h"

namespace vlx::test {
namespace {

using platform::AbandonReplacementFile;
using platform::CommitReplacementFile;
using platform::CreateReplacementFile;
using TReplaceTest = TKernelFolderTest;

// A short write counts as failure, because n must equal the full size.
bool WriteAll(HANDLE h, std::string_view text) {
    DWORD n = 0;
    return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) && n == text.size();
}

// Counts direct entries only, subfolders included; the empty braces become the end iterator. A
// result of 1 after a commit or abandon means that only the target remains.
size_t FileCount(const std::filesystem::path& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST_F(TReplaceTest, CommitReplacesContentAndKeepsMode) {
    Put("doc.txt", "old");
    // 0640 differs from the 0644 that a umask of 022 would give a new file, so the later mode
    // check can tell a kept mode from a default one.
    chmod(Native("doc.txt").c_str(), 0640);
    std::u16string temp;
    HANDLE h = CreateReplacementFile(Path("doc.txt"), temp);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(temp.rfind(Path(""), 0), 0u);  // beside the target
    EXPECT_EQ(Get("doc.txt"), "old");
    ASSERT_TRUE(WriteAll(h, "new content"));
    ASSERT_TRUE(CommitReplacementFile(h, temp, Path("doc.txt")));
    EXPECT_EQ(Get("doc.txt"), "new content");
    EXPECT_EQ(ModeOf("doc.txt"), 0640u);
    EXPECT_EQ(FileCount(Root), 1u);
    EXPECT_FALSE(CloseHandle(h));  // the commit closed it

    // A new file gets the default permissions.
    ASSERT_NE(h = CreateReplacementFile(Path("fresh.txt"), temp), INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CommitReplacementFile(h, temp, Path("fresh.txt")));
    // With a umask of 022 this expects 0666 & ~022 = 0644.
    EXPECT_EQ(ModeOf("fresh.txt"), 0666u & ~platform::CurrentUmask());
}

TEST_F(TReplaceTest, WritingThroughASymlinkReplacesItsTarget) {
    std::filesystem::create_directories(Root / "real");
    Put("real/doc.txt", "old");
    // The link's text is relative, so it resolves from Root, the folder holding the link.
    std::filesystem::create_symlink("real/doc.txt", Root / "link.txt");
    std::u16string temp;
    const HANDLE h = CreateReplacementFile(Path("link.txt"), temp);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The temporary name must begin with the folder of the link's target, not that of the link
    // itself.
    EXPECT_EQ(temp.rfind(Path("real/"), 0), 0u);
    ASSERT_TRUE(WriteAll(h, "new"));
    ASSERT_TRUE(CommitReplacementFile(h, temp, Path("link.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(Root / "link.txt"));
    EXPECT_EQ(Get("real/doc.txt"), "new");
    EXPECT_EQ(FileCount(Root / "real"), 1u);
}

TEST_F(TReplaceTest, AbandonLeavesTheOldFile) {
    Put("doc.txt", "old");
    std::u16string temp;
    const HANDLE h = CreateReplacementFile(Path("doc.txt"), temp);
    ASSERT_TRUE(WriteAll(h, "half a docu"));
    AbandonReplacementFile(h, temp);
    EXPECT_EQ(Get("doc.txt"), "old");
    EXPECT_EQ(FileCount(Root), 1u);
}

TEST_F(TReplaceTest, FailedCommitLeavesTheOldFile) {
    Put("doc.txt", "old");
    std::u16string temp;
    HANDLE h = CreateReplacementFile(Path("doc.txt"), temp);
    ASSERT_TRUE(WriteAll(h, "new"));
    // Someone made the file read-only meanwhile.
    chmod(Native("doc.txt").c_str(), 0444);
    EXPECT_FALSE(CommitReplacementFile(h, temp, Path("doc.txt")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Get("doc.txt"), "old");
    EXPECT_EQ(FileCount(Root), 1u);
    // Writable again, since creation for a read-only target is refused and the next case must get
    // past it.
    chmod(Native("doc.txt").c_str(), 0644);

    // Another open that denies writers holds the file.
    h = CreateReplacementFile(Path("doc.txt"), temp);
    // Opened after the replacement was created, so the conflict first shows at commit. It stays
    // open until the end so that a fresh creation is refused as well.
    const HANDLE holder = Open("doc.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_TRUE(WriteAll(h, "new"));
    EXPECT_FALSE(CommitReplacementFile(h, temp, Path("doc.txt")));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Get("doc.txt"), "old");
    EXPECT_EQ(FileCount(Root), 1u);
    EXPECT_EQ(CreateReplacementFile(Path("doc.txt"), temp), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(holder);
}

TEST_F(TReplaceTest, RefusedTargets) {
    std::u16string temp;
    EXPECT_EQ(CreateReplacementFile(Path("missing/doc.txt"), temp), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    std::filesystem::create_directories(Root / "dir");
    EXPECT_EQ(CreateReplacementFile(Path("dir"), temp), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    Put("ro.txt", "fixed");
    chmod(Native("ro.txt").c_str(), 0444);
    EXPECT_EQ(CreateReplacementFile(Path("ro.txt"), temp), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // One string served all three refused creations, so none of them may leave a name in it.
    EXPECT_TRUE(temp.empty());
}

TEST_F(TReplaceTest, FolderWithoutWritePermission) {
    std::filesystem::create_directories(Root / "locked");
    Put("locked/doc.txt", "old");
    // Without write permission on the folder no entry can be added, even though the document's own
    // mode is left alone.
    chmod(Native("locked").c_str(), 0555);
    const std::u16string target = Path("locked/doc.txt");
    // The error code is read only when creation failed; a valid handle makes the attempt count as
    // false.
    const auto attempt = [&] {
        std::u16string temp;
        const HANDLE h = CreateReplacementFile(target, temp);
        return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(attempt());
    } else {
        // The superuser may write anywhere: try as an ordinary user.
        chmod(Root.c_str(), 0755);
        // Dropping to another user would also affect the later tests, so it happens in a child
        // process.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // Exit code 0 needs both the user change and the refusal, so a failed setuid cannot pass
        // as success. _exit keeps the child from running the test program's exit handlers.
        if (child == 0) _exit(setuid(65534) == 0 && attempt() ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Get("locked/doc.txt"), "old");
}

}  // namespace
}  // namespace vlx::test
