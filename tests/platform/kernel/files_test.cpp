/*
 * Checks the Windows-style file calls on a POSIX host, from share modes and dispositions to
 * wildcard searches and error texts. The folder tests place files with Put, act on them through
 * Open or the wide-character calls, and compare the handle, the last error and the contents left
 * on disk. One table of share cases drives both the test within the process and the one that forks
 * a child, so both must reach the same verdicts. The last error is state that later calls
 * overwrite, so it has to be read right after the call it belongs to.
 */
#include <sys/wait.h>

#include <functional>
#include <set>
#include <thread>

#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

using TFilesTest = TKernelFolderTest;

constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;

// Allowed is the expected result of the second open only. The first open meets no other handle and
// must succeed in every row.
struct TShareCase {
    DWORD FirstAccess, FirstShare, SecondAccess, SecondShare;
    bool Allowed;
};

// Both directions count: the first open's share mode against the second's
// access, and the second's share mode against the first's access.
constexpr TShareCase kShareCases[] = {
        {R, SR | SW, R, SR | SW, true},
        {R, SR, R, SR, true},
        {R, SR, W, SR | SW, false},  // first forbids writers
        {R, SR | SW, RW, SR, true},  // second forbids writers, first only reads
        {RW, SR, R, SR | SW, true},  // a reader beside a writer that lets it read
        {RW, SR, R, SR, false},      // the reader forbids the writer already there
        {RW, SR, RW, SR | SW, false},
        {R, 0, R, SR | SW, false},  // exclusive
        {0, 0, R, 0, true},         // opens without data access take no part
        {R, 0, 0, SR, true},
        {W, SW, W, SW, true},
        {W, SW, R, SR | SW, false},  // first forbids readers
        {R, SR | SW | SD, R | DELETE, SR | SW | SD, true},
        {R, SR | SW, R | DELETE, SR | SW | SD, false},
};

// Names a table row in failure messages. The shift by 28 keeps the top four access bits, where
// GENERIC_READ gives 8, GENERIC_WRITE 4 and both together 12. A reader beside a sharing writer
// thus prints as "first 12/1, second 8/3". DELETE lies below those bits and does not show, so the
// last two rows differ only in the first share value, 7 against 3.
std::string Describe(const TShareCase& c) {
    return "first " + std::to_string(c.FirstAccess >> 28) + "/" + std::to_string(c.FirstShare) + ", second " +
           std::to_string(c.SecondAccess >> 28) + "/" + std::to_string(c.SecondShare);
}

TEST_F(TFilesTest, ShareModesWithinTheProcess) {
    Put("f.txt", "data");
    for (const TShareCase& c : kShareCases) {
        SCOPED_TRACE(Describe(c));
        const HANDLE first = Open("f.txt", c.FirstAccess, c.FirstShare);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        const HANDLE second = Open("f.txt", c.SecondAccess, c.SecondShare);
        if (c.Allowed) {
            EXPECT_NE(second, INVALID_HANDLE_VALUE);
            CloseHandle(second);
        } else {
            EXPECT_EQ(second, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        }
        // All rows use the same file, so both handles must be closed before the next row, or the
        // old share modes would refuse its opens.
        CloseHandle(first);
    }
    // Everything closed: an exclusive open works again.
    const HANDLE h = Open("f.txt", RW, 0);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

// Opens the file in a child process with the first access and share mode,
// holds it while this process tries the second, and returns whether the
// second open succeeded.
bool SecondOpenWhileChildHolds(const std::u16string& path, DWORD access, DWORD share,
                               const std::function<bool()>& second) {
    // Two pipes fix the order of events: ready tells the parent that the child has tried its open,
    // and done tells the child to let go. Without them the second open could run before the first
    // or after the child has ended.
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    if (child == 0) {
        const HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
        const char ok = h != INVALID_HANDLE_VALUE ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        // The read below blocks until the parent sends its byte, which keeps the child's handle
        // open for the whole of second().
        char c;
        (void)!read(done[0], &c, 1);
        // Leaves without returning into the child's copy of the test or running exit handlers. The
        // kernel closes the file as the process ends.
        _exit(0);
    }
    char ok = 0;
    // A 1 from the child confirms that its open worked; with a 0 the second open would be tried
    // against nothing.
    EXPECT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 1);
    const bool result = second();
    (void)!write(done[1], "x", 1);
    int status = 0;
    // Waiting until the child is gone makes sure its hold has ended before the caller checks the
    // disk or starts the next row on the same file.
    waitpid(child, &status, 0);
    // After the fork this process still has both ends of both pipes, so it closes all four;
    // otherwise each table row would use up more descriptors.
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    return result;
}

TEST_F(TFilesTest, ShareModesAcrossProcesses) {
    Put("f.txt", "data");
    for (const TShareCase& c : kShareCases) {
        SCOPED_TRACE(Describe(c));
        // The lambda runs in this process while the child holds the file, and its result is what
        // the helper returns, so it can be compared with Allowed directly.
        const bool opened = SecondOpenWhileChildHolds(Path("f.txt"), c.FirstAccess, c.FirstShare, [&] {
            const HANDLE h = Open("f.txt", c.SecondAccess, c.SecondShare);
            if (h == INVALID_HANDLE_VALUE) {
                EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
                return false;
            }
            CloseHandle(h);
            return true;
        });
        EXPECT_EQ(opened, c.Allowed);
    }
}

TEST_F(TFilesTest, DeleteAndRenameNeedDeleteSharingAcrossProcesses) {
    Put("f.txt", "data");
    Put("g.txt", "other");
    // The child shares reading and writing but not deletion. POSIX would let the name be unlinked
    // while the file is open, so the refusal has to come from the share mode.
    EXPECT_FALSE(SecondOpenWhileChildHolds(Path("f.txt"), R, SR | SW, [&] {
        const BOOL deleted = DeleteFileW(Path("f.txt").c_str());
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        return deleted != FALSE;
    }));
    // Replacing f.txt removes the old file, so the share mode of the target counts here, although
    // nobody holds the source g.txt.
    EXPECT_FALSE(SecondOpenWhileChildHolds(Path("f.txt"), R, SR | SW, [&] {
        return MoveFileExW(Path("g.txt").c_str(), Path("f.txt").c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    }));
    EXPECT_EQ(Get("f.txt"), "data");
    // With delete sharing added, the same deletion succeeds while the child still has the file
    // open.
    EXPECT_TRUE(SecondOpenWhileChildHolds(Path("f.txt"), R, SR | SW | SD,
                                          [&] { return DeleteFileW(Path("f.txt").c_str()) != FALSE; }));
    EXPECT_FALSE(Exists("f.txt"));
}

TEST_F(TFilesTest, RefusedOpenDoesNotTruncate) {
    Put("f.txt", "keep me");
    const HANDLE reader = Open("f.txt", R, SR);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // The share check must come before the file is emptied. An open that truncated first would
    // still fail here as expected, but the Get at the end would find the contents gone.
    EXPECT_EQ(Open("f.txt", W, SR | SW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Open("f.txt", W, SR | SW, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    EXPECT_EQ(Get("f.txt"), "keep me");
}

TEST_F(TFilesTest, ReadOnlyFiles) {
    Put("ro.txt", "fixed");
    ASSERT_TRUE(SetFileAttributesW(Path("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    // The mask 0222 covers the write bits of owner, group and others, and the attribute has to
    // clear all three.
    EXPECT_EQ(ModeOf("ro.txt") & 0222, 0u);
    EXPECT_EQ(GetFileAttributesW(Path("ro.txt").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    // These are the four dispositions that can reach an existing file. The test makes no exception
    // for the superuser, whom the kernel lets write despite the mode, so the refusal cannot rest
    // on the kernel's permission check alone.
    for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        EXPECT_EQ(Open("ro.txt", W, 0, disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    // POSIX unlink looks at the permissions of the folder, not of the file, so a plain unlink
    // would succeed here.
    EXPECT_FALSE(DeleteFileW(Path("ro.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    const HANDLE reader = Open("ro.txt", R, SR);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    EXPECT_EQ(Get("ro.txt"), "fixed");

    // The call replaces the settable attributes as a set: leaving FILE_ATTRIBUTE_READONLY out is
    // what makes the file writable again.
    ASSERT_TRUE(SetFileAttributesW(Path("ro.txt").c_str(), FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_NE(ModeOf("ro.txt") & 0200, 0u);
    const HANDLE writer = Open("ro.txt", W, 0);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}

TEST_F(TFilesTest, OpenErrorsAndDispositions) {
    EXPECT_EQ(Open("missing.txt", R, SR), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // POSIX reports ENOENT for a missing file and for a missing folder alike, so telling the two
    // codes apart takes a look at the parent folder.
    EXPECT_EQ(Open("nofolder/missing.txt", R, SR), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Open("nofolder/new.txt", W, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(CreateFileW(nullptr, R, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // 0xD800 is the first half of a surrogate pair and needs a second half after it. Followed by x
    // it is not valid UTF-16, so the name is refused instead of being turned into some other one.
    const char16_t loneSurrogate[] = {u'/', 0xD800, u'x', 0};
    EXPECT_EQ(CreateFileW(loneSurrogate, R, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

    HANDLE h = Open("new.txt", RW, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Success must also reset the last error, which the check above left at ERROR_INVALID_NAME.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(h);
    EXPECT_EQ(Open("new.txt", RW, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    Put("new.txt", "abc");
    h = Open("new.txt", W, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The open succeeded, and the code only reports that a file was there before. Callers must
    // judge failure by the handle, not by this code.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(h);
    EXPECT_EQ(Get("new.txt"), "");

    h = Open("other.txt", W, 0, OPEN_ALWAYS);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(h);
    // The same call now finds the file made by the first one, so the last error is the only sign
    // of whether it was created or opened.
    h = Open("other.txt", W, 0, OPEN_ALWAYS);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(h);

    // Folders open only for queries with backup semantics.
    ASSERT_TRUE(CreateDirectoryW(Path("dir").c_str(), nullptr));
    EXPECT_EQ(Open("dir", R, SR), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    h = CreateFileW(Path("dir").c_str(), R, SR, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    // A FIFO is refused instead of blocking the open.
    ASSERT_EQ(mkfifo(Native("fifo").c_str(), 0600), 0);
    EXPECT_EQ(Open("fifo", R, SR), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(TFilesTest, ReadWriteSeekAndTruncate) {
    const HANDLE h = Open("f.bin", RW, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    // Starts at 7 so that a call which leaves the high part unwritten is noticed.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 11u);
    EXPECT_EQ(high, 0u);

    EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "world");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success with 0 bytes
    EXPECT_EQ(n, 0u);

    // Six bytes before the end of 11 is position 5, and SetEndOfFile cuts at the current position,
    // leaving "hello".
    EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_END), 5u);
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 5);

    // From position 5 this would lead to -5, which is refused.
    EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    LONG hi = 1;  // 4 GiB + 2: fine with a high part, not without
    EXPECT_EQ(SetFilePointer(h, 2, &hi, FILE_BEGIN), 2u);
    // INVALID_SET_FILE_POINTER can also be the low half of a valid position, so with a high part
    // only the last error shows success. It therefore has to be reset from the ERROR_NEGATIVE_SEEK
    // above.
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_EQ(hi, 1);
    LARGE_INTEGER move{}, now{};
    move.QuadPart = 0;
    // A move by 0 from the current position only reads it. The high part 1 and the low part 2 give
    // 4294967298.
    ASSERT_TRUE(SetFilePointerEx(h, move, &now, FILE_CURRENT));
    EXPECT_EQ(now.QuadPart, (1LL << 32) + 2);
    move.QuadPart = 8;
    ASSERT_TRUE(SetFilePointerEx(h, move, &now, FILE_BEGIN));
    // The file has 5 bytes and the position is 8, so bytes 5 to 7 become zeros and the mark makes
    // the size 9. The earlier seek past 4 GiB did not enlarge the file, since only a write does.
    ASSERT_TRUE(WriteFile(h, "!", 1, &n, nullptr));  // beyond the end: the gap reads as zeros
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 9);
    ASSERT_TRUE(FlushFileBuffers(h));
    ASSERT_TRUE(CloseHandle(h));
    // The explicit length 9 is needed because a string built from the literal alone would stop at
    // the first zero byte.
    EXPECT_EQ(Get("f.bin"), std::string("hello\0\0\0!", 9));

    // Closed and unknown handles.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(nullptr));
}

TEST_F(TFilesTest, AccessIsEnforcedPerHandle) {
    Put("f.txt", "abc");
    // Both handles share reading and writing, so both opens go through and the failures below come
    // from the access each handle was opened with.
    const HANDLE reader = Open("f.txt", R, SR | SW);
    const HANDLE writer = Open("f.txt", W, SR | SW);
    char c;
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_FALSE(ReadFile(writer, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(reader);
    CloseHandle(writer);
}

TEST_F(TFilesTest, FileTimes) {
    const HANDLE h = Open("f.txt", RW, 0, CREATE_ALWAYS);
    SYSTEMTIME st{};
    // 2001-09-09 01:46:40 UTC is exactly 1000000000 seconds after the Unix epoch, which makes the
    // expected st_mtime below easy to check.
    st.wYear = 2001;
    st.wMonth = 9;
    st.wDay = 9;
    st.wHour = 1;
    st.wMinute = 46;
    st.wSecond = 40;
    FILETIME written{}, back{}, created{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &written));
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
    ASSERT_TRUE(GetFileTime(h, &created, nullptr, &back));
    EXPECT_EQ(back.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, written.dwHighDateTime);
    // A FILETIME counts steps of 100 ns from 1601, so its high half is nonzero from about seven
    // minutes after that start. This shows that a time was filled in without fixing its value.
    EXPECT_NE(created.dwHighDateTime, 0u);
    CloseHandle(h);
    struct stat s {};
    ASSERT_EQ(stat(Native("f.txt").c_str(), &s), 0);
    // Reading through stat goes around GetFileTime, so a wrong epoch offset that cancels out in
    // the round trip above would still show here.
    EXPECT_EQ(s.st_mtime, 1000000000);
}

TEST_F(TFilesTest, FoldersAndAttributes) {
    ASSERT_TRUE(CreateDirectoryW(Path("dir").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(Path("dir").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(Path("no/dir").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(Path("dir").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    Put("dir/.hidden", "");
    // The hidden attribute comes from the leading dot of the name; no call here sets it.
    EXPECT_EQ(GetFileAttributesW(Path("dir/.hidden").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributesW(Path("dir/none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(RemoveDirectoryW(Path("dir").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // Folders go only through RemoveDirectoryW, and the refusal does not depend on whether they
    // are empty.
    EXPECT_FALSE(DeleteFileW(Path("dir").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(DeleteFileW(Path("dir/.hidden").c_str()));
    EXPECT_FALSE(DeleteFileW(Path("dir/.hidden").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(RemoveDirectoryW(Path("dir").c_str()));
    EXPECT_FALSE(Exists("dir"));
}

// The name must stay visible while the handle is open and vanish on its close, so unlinking the
// file right after the open would fail the first check.
TEST_F(TFilesTest, DeleteOnClose) {
    const HANDLE h =
            CreateFileW(Path("t.tmp").c_str(), RW, SD, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Exists("t.tmp"));
    CloseHandle(h);
    EXPECT_FALSE(Exists("t.tmp"));
}

TEST_F(TFilesTest, MoveAndCopy) {
    Put("a.txt", "alpha");
    Put("b.txt", "beta");
    // POSIX rename replaces an existing target silently, so without the replace flag the target
    // has to be refused explicitly.
    EXPECT_FALSE(MoveFileExW(Path("a.txt").c_str(), Path("b.txt").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(MoveFileExW(Path("none.txt").c_str(), Path("c.txt").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(MoveFileExW(Path("a.txt").c_str(), Path("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(Exists("a.txt"));
    EXPECT_EQ(Get("b.txt"), "alpha");

    // A copy keeps contents, the read-only attribute and the write time.
    ASSERT_TRUE(SetFileAttributesW(Path("b.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    // TRUE means fail if the target exists. It lets this first copy through and stops the repeated
    // one below.
    ASSERT_TRUE(CopyFileW(Path("b.txt").c_str(), Path("c.txt").c_str(), TRUE));
    EXPECT_EQ(Get("c.txt"), "alpha");
    EXPECT_EQ(ModeOf("c.txt"), ModeOf("b.txt"));
    struct stat sb {
    }, sc{};
    stat(Native("b.txt").c_str(), &sb);
    stat(Native("c.txt").c_str(), &sc);
    EXPECT_EQ(sb.st_mtim.tv_sec, sc.st_mtim.tv_sec);
    EXPECT_FALSE(CopyFileW(Path("b.txt").c_str(), Path("c.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // FALSE allows overwriting, but c.txt took over the read-only attribute from b.txt, and that
    // still protects it.
    EXPECT_FALSE(CopyFileW(Path("b.txt").c_str(), Path("c.txt").c_str(), FALSE));  // read-only target
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // Copying a file onto itself must not destroy it.
    Put("d.txt", "delta");
    EXPECT_FALSE(CopyFileW(Path("d.txt").c_str(), Path("d.txt").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Get("d.txt"), "delta");

    // A writer that lets others read does not stop a copy.
    const HANDLE writer = Open("d.txt", RW, SR);
    EXPECT_TRUE(CopyFileW(Path("d.txt").c_str(), Path("e.txt").c_str(), TRUE));
    CloseHandle(writer);
}

TEST_F(TFilesTest, FindFilesWithWildcards) {
    Put("a.txt", "1");
    Put("b.TXT", "22");
    Put("c.doc", "333");
    // Contains .txt in the middle, so it catches a matcher that does not tie the pattern to the
    // end of the name.
    Put("ab.txt.bak", "");
    ASSERT_TRUE(CreateDirectoryW(Path("sub").c_str(), nullptr));

    // Gathers the matches in a set because the order within a folder is not fixed. FindFirstFileW
    // already delivers the first match, hence the loop that tests at its end. A pattern without
    // matches gives an empty set.
    const auto list = [&](std::string_view pattern) {
        std::set<std::string> names;
        WIN32_FIND_DATAW data;
        const HANDLE h = FindFirstFileW(Path(pattern).c_str(), &data);
        if (h == INVALID_HANDLE_VALUE) return names;
        do names.insert(Utf16ToUtf8(data.cFileName));
        while (FindNextFileW(h, &data));
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return names;
    };
    // Matching ignores case, so b.TXT belongs to *.txt even on a case-sensitive file system.
    EXPECT_EQ(list("*.txt"), (std::set<std::string>{"a.txt", "b.TXT"}));
    EXPECT_EQ(list("?.doc"), (std::set<std::string>{"c.doc"}));
    // By Windows custom *.* matches every name, also one without a dot such as sub, and the two
    // dot entries are listed too.
    EXPECT_EQ(list("*.*"), (std::set<std::string>{".", "..", "a.txt", "b.TXT", "c.doc", "ab.txt.bak", "sub"}));
    EXPECT_EQ(list("a*t"), (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(list("c.doc"), (std::set<std::string>{"c.doc"}));

    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(Path("c.*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 3u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(CloseHandle(h));  // searches close with FindClose
    EXPECT_TRUE(FindClose(h));
    h = FindFirstFileW(Path("s*").c_str(), &data);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);

    EXPECT_EQ(FindFirstFileW(Path("*.xyz").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing folder gives a different code from an existing folder without a match, as above.
    EXPECT_EQ(FindFirstFileW(Path("none/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// The reason each failure gives: the code stays the Windows one, the text
// tells a folder from a file without permission.
TEST_F(TFilesTest, ErrorsSayWhy) {
    ASSERT_TRUE(CreateDirectoryW(Path("dir").c_str(), nullptr));
    Put("locked.txt", "x");
    // Mode 0 takes all permissions away, but the kernel does not apply them to the superuser, so
    // the loop skips this row when running as root.
    chmod(Native("locked.txt").c_str(), 0);
    Put("held.txt", "x");
    // Shares nothing, so the open in the held.txt row conflicts with it. It must stay open until
    // the loop is done.
    const HANDLE holder = Open("held.txt", RW, 0);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct TCase {
        const char* Name;
        DWORD Access;
        DWORD Error;
        const char* Text;
    };
    const bool root = geteuid() == 0;
    // Code and text vary independently: the first two rows share a text under different codes,
    // while dir and locked.txt share a code under different texts. The text therefore cannot be
    // derived from the code alone.
    const TCase cases[] = {
            {"missing.txt", R, ERROR_FILE_NOT_FOUND, "No such file or directory."},
            {"nofolder/missing.txt", R, ERROR_PATH_NOT_FOUND, "No such file or directory."},
            {"dir", RW, ERROR_ACCESS_DENIED, "Is a directory."},
            {"dir", R, ERROR_ACCESS_DENIED, "Is a directory."},
            {"locked.txt", R, ERROR_ACCESS_DENIED, "Permission denied."},  // not for the superuser
            {"held.txt", R, ERROR_SHARING_VIOLATION, "The file is in use by another program or document."},
    };
    for (const TCase& c : cases) {
        if (root && std::string_view(c.Name) == "locked.txt") continue;
        EXPECT_EQ(Open(c.Name, c.Access, SR | SW), INVALID_HANDLE_VALUE) << c.Name;
        EXPECT_EQ(GetLastError(), c.Error) << c.Name;
        EXPECT_EQ(platform::LastErrorText(), c.Text) << c.Name;
    }
    CloseHandle(holder);

    // A full disk.
    const HANDLE full = CreateFileW(u"/dev/full", W, SR | SW, nullptr, OPEN_EXISTING, 0, nullptr);
    // On Linux /dev/full opens normally and fails writes with ENOSPC, so the error is reached
    // without filling a disk.
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(full, "abc", 3, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(platform::LastErrorText(), "No space left on device.");
    CloseHandle(full);

    // Setting a code forgets the cause of the one before; codes alone have
    // texts of their own.
    SetLastError(ERROR_DISK_FULL);
    EXPECT_EQ(platform::LastErrorText(), "No space left on device.");
    EXPECT_EQ(platform::ErrorText(ERROR_ACCESS_DENIED), "Permission denied.");
    // A code without a text of its own falls back to its decimal number, here 0xFFFF as 65535.
    EXPECT_EQ(platform::ErrorText(0xFFFF), "System error 65535.");
}

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_DISK_FULL);
    // A new thread starts with ERROR_SUCCESS despite the code set just before. The join comes
    // before the next check so that the other thread has certainly set its own code by then.
    std::thread([] {
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        SetLastError(ERROR_ACCESS_DENIED);
    }).join();
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(vlx::platform::ErrorFromErrno(ENOSPC), ERROR_DISK_FULL);
    EXPECT_EQ(vlx::platform::ErrorFromErrno(ENAMETOOLONG), ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace
}  // namespace vlx::test
