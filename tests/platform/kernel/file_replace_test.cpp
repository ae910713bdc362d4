/*
 * Exercises saving a file by way of a temporary one: CreateReplacementFile opens it beside the
 * target, the caller writes through the handle, and CommitReplacementFile puts it in the target's
 * place or AbandonReplacementFile drops it. The tests look at content, permissions and the number
 * of directory entries left, which exposes a forgotten temporary. A write also clears away stale
 * temporaries, judged by name, type, owner, age and lock. Some cases fork a child process or take
 * another course when run as the superuser.
 */
#include <sys/file.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/kernel/native_path.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

using platform::AbandonReplacementFile;
using platform::CommitReplacementFile;
using platform::CreateReplacementFile;
using TReplaceTest = TKernelFolderTest;

// A short write counts as a failure, even when WriteFile itself reports success.
bool WriteAll(HANDLE h, std::string_view text) {
    DWORD n = 0;
    return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) && n == text.size();
}

// Counts every entry directly in the folder, hidden ones and subfolders included, so a leftover
// temporary file raises the number.
size_t FileCount(const std::filesystem::path& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Sets a file's last write time (not following links) to that many seconds ago.
void Age(const std::string& path, int64_t seconds) {
    // utimensat takes the access time first and the write time second; both get the same value.
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= static_cast<time_t>(seconds);
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A name of the temporary files' pattern.
std::string TempName(char digit) { return ".vlx-" + std::string(16, digit) + ".tmp"; }

TEST_F(TReplaceTest, CommitReplacesContentAndKeepsMode) {
    Put("doc.txt", "old");
    chmod(Native("doc.txt").c_str(), 0640);
    std::u16string temp;
    HANDLE h = CreateReplacementFile(Path("doc.txt"), temp);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // rfind with position 0 can match only at the start, so this asks whether the temporary path
    // begins with the folder's path.
    EXPECT_EQ(temp.rfind(Path(""), 0), 0u);  // beside the target
    EXPECT_EQ(Get("doc.txt"), "old");
    ASSERT_TRUE(WriteAll(h, "new content"));
    ASSERT_TRUE(CommitReplacementFile(h, temp, Path("doc.txt")));
    EXPECT_EQ(Get("doc.txt"), "new content");
    EXPECT_EQ(ModeOf("doc.txt"), 0640u);
    // A count of one shows that the temporary name is gone and only the target is left.
    EXPECT_EQ(FileCount(Root), 1u);
    EXPECT_FALSE(CloseHandle(h));  // the commit closed it

    // A new file gets the default permissions.
    ASSERT_NE(h = CreateReplacementFile(Path("fresh.txt"), temp), INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CommitReplacementFile(h, temp, Path("fresh.txt")));
    // For example, with a umask of 022 a new file ends up as 0644.
    EXPECT_EQ(ModeOf("fresh.txt"), 0666u & ~platform::CurrentUmask());
}

TEST_F(TReplaceTest, TheTemporaryFileIsTheOwnersUntilTheCommitGivesItTheTargetsMode) {
    Put("doc.txt", "old");
    chmod(Native("doc.txt").c_str(), 0644);
    std::u16string temp;
    HANDLE h = CreateReplacementFile(Path("doc.txt"), temp);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string native;
    ASSERT_TRUE(platform::ToNativePath(temp, native));
    ASSERT_TRUE(WriteAll(h, "the document's text"));
    struct stat st {};
    ASSERT_EQ(stat(native.c_str(), &st), 0);
    // The target is readable by all at this point, but the text being written must not be until
    // the commit.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The mode the target has at the commit counts, not the one it had.
    chmod(Native("doc.txt").c_str(), 0640);
    ASSERT_TRUE(CommitReplacementFile(h, temp, Path("doc.txt")));
    EXPECT_EQ(ModeOf("doc.txt"), 0640u);

    // The umask belongs to the whole process, so it is put back at the end. With 027 the new file
    // becomes 0666 & ~027 = 0640, while its temporary is still 0600.
    const mode_t saved = umask(027);
    ASSERT_NE(h = CreateReplacementFile(Path("fresh.txt"), temp), INVALID_HANDLE_VALUE);
    ASSERT_TRUE(platform::ToNativePath(temp, native));
    ASSERT_EQ(stat(native.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_TRUE(CommitReplacementFile(h, temp, Path("fresh.txt")));
    EXPECT_EQ(ModeOf("fresh.txt"), 0640u);
    umask(saved);
}

// What the next replacement write in a folder does with files that look
// left behind. Only old, unheld files of ours, by name and owner, go.
TEST_F(TReplaceTest, AWriteRemovesOnlyTheTemporaryFilesOthersLeftBehind) {
    // Twice the limit, so the time the test itself takes can't move a file across it.
    constexpr int64_t kOld = 2 * platform::kStaleReplacementSeconds;
    struct TCase {
        std::string Name;
        int64_t Age;
        bool Removed;
    };
    // The full pattern is a leading dot, vlx-, exactly 16 lower-case hex digits and .tmp at the
    // very end. Each old file that must stay breaks one part of it; the two younger ones match but
    // have not reached the age limit.
    const std::vector<TCase> cases = {
            {TempName('a'), kOld, true},
            {".vlx-0123456789abcdef.tmp", kOld, true},
            {TempName('b'), 0, false},  // fresh: perhaps just being created
            {TempName('c'), platform::kStaleReplacementSeconds - 60, false},
            {".vlx-0123.tmp", kOld, false},  // not our pattern
            {".vlx-0123456789ABCDEF.tmp", kOld, false},
            {".vlx-0123456789abcdeg.tmp", kOld, false},
            {".vlx-0123456789abcdef.tmp~", kOld, false},
            {"vlx-0123456789abcdef.tmp", kOld, false},
            {"x.vlx-0123456789abcdef.tmp", kOld, false},
            {"doc.txt.tmp", kOld, false},
    };
    for (const TCase& c : cases) {
        Put(c.Name, "left");
        // Ageing comes after the content is written, since writing sets the time back to now.
        Age(Native(c.Name), c.Age);
    }
    // Of our pattern but not a regular file of ours.
    std::filesystem::create_directories(Root / TempName('d'));
    Age(Native(TempName('d')), kOld);
    Put("target.txt", "x");
    // The link is what gets aged, not target.txt. The content check at the end shows that the
    // clean-up did not reach through the link.
    std::filesystem::create_symlink("target.txt", Root / TempName('e'));
    Age(Native(TempName('e')), kOld);
    Put(TempName('f'), "someone else's");
    Age(Native(TempName('f')), kOld);
    const bool root = geteuid() == 0;
    if (root) {
        // Only the superuser can give a file away. Otherwise the file stays ours and is removed
        // like any other, which is why the expectation at the end depends on root.
        ASSERT_EQ(lchown(Native(TempName('f')).c_str(), 65534, 65534), 0);
    }
    // Held by a writer: another open file description here, another process.
    Put(TempName('1'), "held here");
    Age(Native(TempName('1')), kOld);
    const int held = open(Native(TempName('1')).c_str(), O_RDONLY | O_CLOEXEC);
    // A flock lock belongs to the open file description, so it also conflicts with a second open
    // of the same file inside this process.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    Put(TempName('2'), "held there");
    Age(Native(TempName('2')), kOld);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    // The child takes the lock, reports the result through the pipe and then sleeps with the file
    // open, which keeps the lock until it is killed.
    if (holder == 0) {
        const int fd = open(Native(TempName('2')).c_str(), O_RDONLY);
        const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has reported. Without this the write below could start before the
    // lock is taken and remove the file.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');

    std::u16string temp;
    const HANDLE h = CreateReplacementFile(Path("doc.txt"), temp);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CommitReplacementFile(h, temp, Path("doc.txt")));
    // The child is stopped only after the commit, so its lock lasts through the whole write;
    // waitpid then collects it.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(held);
    close(ready[0]);
    close(ready[1]);

    for (const TCase& c : cases) EXPECT_EQ(Exists(c.Name), !c.Removed) << c.Name;
    for (const char kept : {'d', 'e', '1', '2'}) EXPECT_TRUE(Exists(TempName(kept))) << kept;
    EXPECT_EQ(Exists(TempName('f')), root);  // ours when we are not the superuser
    EXPECT_EQ(Get("target.txt"), "x");
    EXPECT_TRUE(Exists("doc.txt"));
}

TEST_F(TReplaceTest, AWriteInProgressKeepsItsTemporaryFileFromOtherWriters) {
    std::u16string first, second;
    const HANDLE a = CreateReplacementFile(Path("a.txt"), first);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteAll(a, "slow writer"));
    std::string native;
    ASSERT_TRUE(platform::ToNativePath(first, native));
    // By name, owner and age this file now looks abandoned. Only the writer that still has it open
    // sets it apart from the stale ones that b's write may remove.
    Age(native, 2 * platform::kStaleReplacementSeconds);  // a writer that has been at it for long
    const HANDLE b = CreateReplacementFile(Path("b.txt"), second);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CommitReplacementFile(b, second, Path("b.txt")));
    ASSERT_TRUE(CommitReplacementFile(a, first, Path("a.txt")));
    EXPECT_EQ(Get("a.txt"), "slow writer");
    // Just a.txt and b.txt: neither write left its temporary behind or lost the other's.
    EXPECT_EQ(FileCount(Root), 2u);
}

TEST_F(TReplaceTest, WritingThroughASymlinkReplacesItsTarget) {
    std::filesystem::create_directories(Root / "real");
    Put("real/doc.txt", "old");
    std::filesystem::create_symlink("real/doc.txt", Root / "link.txt");
    std::u16string temp;
    const HANDLE h = CreateReplacementFile(Path("link.txt"), temp);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The temporary goes into the folder of the real file, not that of the link. Renaming over
    // link.txt would replace the link itself and leave the old document unchanged.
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
    // The temporary is gone as well, so an abandoned write leaves the folder as it was.
    EXPECT_EQ(FileCount(Root), 1u);
}

TEST_F(TReplaceTest, FailedCommitLeavesTheOldFile) {
    Put("doc.txt", "old");
    std::u16string temp;
    HANDLE h = CreateReplacementFile(Path("doc.txt"), temp);
    ASSERT_TRUE(WriteAll(h, "new"));
    // Someone made the file read-only meanwhile.
    chmod(Native("doc.txt").c_str(), 0444);
    // The target was writable when the temporary was created, so this refusal shows that the
    // commit checks it again. The failed commit also removes the temporary, as the count below
    // confirms.
    EXPECT_FALSE(CommitReplacementFile(h, temp, Path("doc.txt")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Get("doc.txt"), "old");
    EXPECT_EQ(FileCount(Root), 1u);
    // Made writable again, because the next CreateReplacementFile would otherwise be refused for
    // the mode and never reach the sharing check.
    chmod(Native("doc.txt").c_str(), 0644);

    // Another open that denies writers holds the file.
    h = CreateReplacementFile(Path("doc.txt"), temp);
    // Opened after the temporary was created, so that the commit is what meets the conflict.
    // Sharing for reading only shuts out writers. With the holder still there, a new attempt
    // further down already fails at creation.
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
    // Renaming over a file needs write permission on the folder only, so a read-only target has to
    // be refused by looking at the file's own mode.
    EXPECT_EQ(CreateReplacementFile(Path("ro.txt"), temp), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // None of the three refusals got as far as naming a temporary file.
    EXPECT_TRUE(temp.empty());
}

TEST_F(TReplaceTest, FolderWithoutWritePermission) {
    std::filesystem::create_directories(Root / "locked");
    Put("locked/doc.txt", "old");
    // The document itself stays writable; it is the folder that no longer accepts new entries, so
    // the temporary file can't be created.
    chmod(Native("locked").c_str(), 0555);
    const std::u16string target = Path("locked/doc.txt");
    // Returns a plain bool instead of using test macros, so that the forked child can pass the
    // result on as its exit code.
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
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The user is changed in a child because the parent could not become the superuser again.
        // _exit ends the child without running the test framework's own exit steps, and the code
        // is 0 only if the attempt was refused as expected.
        if (child == 0) _exit(setuid(65534) == 0 && attempt() ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Get("locked/doc.txt"), "old");
}

}  // namespace
}  // namespace vlx::test
