/*
 * Checks the file helpers on real files in a test folder, along with the text helpers for sizes,
 * captions and shortened paths. Content is put in place with fixture helpers or direct POSIX
 * calls, and the outcome is read back through the helpers, the Win32-style calls or stat. Missing
 * and overlong paths are tried as well, and there the helpers answer with a plain value. Tests
 * that change the current directory or take handles give them back themselves.
 */
#include "foundation/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <set>

#include "foundation/folders.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/file_system.h"
#include "platform/kernel/folders.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

using TFileUtilsTest = TKernelFolderTest;

TEST(FileUtils, FormatFileSize) {
    // Sizes below 65535 are shown in bytes, larger ones in rounded kilobytes: 100000 / 1024 is
    // 97.66 and gives 98. An exact 2097152 is shown as 2 MB, and from 16777216 on there are
    // megabytes with two decimals. A space separates the thousands, and a negative size counts as
    // 0.
    const struct {
        int64_t Size;
        std::u16string Text;
    } cases[] = {
            {0, u"0 bytes"},         {65534, u"65 534 bytes"}, {65535, u"64 KB"},
            {100000, u"98 KB"},      {2097152, u"2 MB"},       {16777214, u"16 384 KB"},
            {20000000, u"19.07 MB"}, {16777216, u"16.00 MB"},  {(int64_t(5) << 40) + 1, u"5 242 880.00 MB"},
            {-5, u"0 bytes"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFileSize(c.Size), c.Text) << c.Size;
}

TEST(FileUtils, DateTimeToSeconds) {
    // Date 0.0 lies 693594 days into the count. 1.5 adds one whole day and half a day, which is
    // 43200 seconds.
    EXPECT_EQ(DateTimeToSeconds(0.0), 693594LL * 86400);
    EXPECT_EQ(DateTimeToSeconds(1.5), 693595LL * 86400 + 43200);
    EXPECT_EQ(DateTimeToSeconds(45000.25) - DateTimeToSeconds(45000.0), 21600);
    // 1 January of year 1 is day 1.
    SYSTEMTIME first{1601, 1, 0, 1, 0, 0, 0, 0};
    // The 1600 years before 1601 hold 1600 * 365 + 388 = 584388 days, so 1 January 1601 is day
    // 584389.
    EXPECT_EQ(DateTimeToSeconds(SystemTimeToDateTime(first)) / 86400, 584389);
}

TEST(FileUtils, CaptionsAndNames) {
    // A menu item whose caption is a lone hyphen is a separator, so a space is added; two hyphens
    // need no change. Each "&" is doubled so that it is shown and does not underline the next
    // letter.
    EXPECT_EQ(EscapeCaption(u"-"), u"- ");
    EXPECT_EQ(EscapeCaption(u"A&B&&"), u"A&&B&&&&");
    EXPECT_EQ(EscapeCaption(u"--"), u"--");
    EXPECT_EQ(StripInvalidFileNameChars(u"a\"b*c/d:e<f>g?h\\i|j k.txt"), u"abcdefghij k.txt");
}

TEST_F(TFileUtilsTest, SizesAreSixtyFourBit) {
    // Cut to 32 bits this size would read as 1073741827, so a helper that loses the high half
    // fails the test. Setting the length with ftruncate avoids writing 5 GiB of data.
    const int64_t size = (int64_t(5) << 30) + 3;  // 5 GiB and 3 bytes, sparse
    const int fd = open(Native("big").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    EXPECT_EQ(GetFileSizeByName(Path("big")), size);
    EXPECT_EQ(FileSizeText(Path("big")), u"5 120.00 MB");
    // 0 is the answer for a missing file and for a folder too, so a caller cannot tell them from
    // an empty file by the size alone.
    EXPECT_EQ(GetFileSizeByName(Path("missing")), 0);
    std::filesystem::create_directories(Root / "folder");
    EXPECT_EQ(GetFileSizeByName(Path("folder")), 0);
}

TEST_F(TFileUtilsTest, SameContent) {
    Put("a", "hello world");
    Put("b", "hello world");
    Put("c", "hello worle");
    Put("d", "hello");
    Put("e", "");
    Put("f", "");
    EXPECT_TRUE(FilesHaveSameContent(Path("a"), Path("b")));
    EXPECT_FALSE(FilesHaveSameContent(Path("a"), Path("c")));
    EXPECT_FALSE(FilesHaveSameContent(Path("a"), Path("d")));
    EXPECT_TRUE(FilesHaveSameContent(Path("e"), Path("f")));
    EXPECT_FALSE(FilesHaveSameContent(Path("a"), Path("missing")));
    // Both files have the same length and differ only at byte 150000, so neither the size nor the
    // first part of the content settles the comparison.
    std::string big(200000, 'x');
    Put("g", big);
    big[150000] = 'y';
    Put("h", big);
    EXPECT_FALSE(FilesHaveSameContent(Path("g"), Path("h")));
}

TEST_F(TFileUtilsTest, TimesRoundTripAtTwoSeconds) {
    const struct {
        SYSTEMTIME Set;
        SYSTEMTIME Read;
    } cases[] = {
            {{2021, 6, 0, 15, 10, 20, 31, 500}, {2021, 6, 0, 15, 10, 20, 30, 0}},  // DOS times have 2 s steps
            {{1999, 12, 0, 31, 23, 59, 58, 0}, {1999, 12, 0, 31, 23, 59, 58, 0}},
            {{1975, 3, 0, 1, 8, 0, 7, 0}, {1975, 3, 0, 1, 8, 0, 7, 0}},  // before 1980: exact
    };
    Put("f", "x");
    for (const auto& c : cases) {
        // The table holds local times, while SetFileTime expects UTC, hence the two conversions.
        // FileModifiedTime is then compared in local time again.
        FILETIME local, utc;
        ASSERT_TRUE(SystemTimeToFileTime(&c.Set, &local));
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
        const HANDLE h = Open("f", GENERIC_WRITE, FILE_SHARE_READ);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &utc));
        CloseHandle(h);
        // 1e-7 of a day is about 9 milliseconds: enough for floating-point rounding and far below
        // the two-second step under test.
        EXPECT_NEAR(FileModifiedTime(Path("f")), SystemTimeToDateTime(c.Read), 1e-7) << c.Set.wYear;
    }
    // A missing file answers with the present time, so this result cannot serve to test whether a
    // file exists. Ten seconds are allowed for a slow run.
    EXPECT_NEAR(FileModifiedTime(Path("missing")), Now(), 10.0 / 86400);
    Put("new", "x");
    EXPECT_NEAR(FileCreatedTime(Path("new")), Now(), 10.0 / 86400);

    ASSERT_TRUE(SetFileAttributesW(Path("f").c_str(), FILE_ATTRIBUTE_READONLY));
    // Neither value reads back as it was set: read-only comes with the archive bit added, and
    // normal comes back as archive alone.
    EXPECT_EQ(GetFileAttributesW(Path("f").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    ASSERT_TRUE(SetFileAttributesW(Path("f").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(Path("f").c_str()), FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(TFileUtilsTest, CurrentDirectoryStack) {
    const std::u16string start = CurrentDir();
    EXPECT_EQ(start.back(), u'/');
    PopCurrentDir();  // an empty stack does nothing
    EXPECT_EQ(CurrentDir(), start);
    PushCurrentDir();
    ASSERT_TRUE(SetCurrentDirectoryW(Path("").c_str()));
    // The test folder may itself be reached through a link, so the expected path is made canonical
    // before comparing.
    EXPECT_EQ(CurrentDir(), platform::CanonicalPath(Path("")) + u"/");
    // Without this the rest of the test process would go on running inside the test folder.
    PopCurrentDir();
    EXPECT_EQ(CurrentDir(), start);
}

TEST_F(TFileUtilsTest, WriteAndRewind) {
    EXPECT_TRUE(WriteTextFile(Path("t.txt"), "first, longer"));
    // The second text is shorter than the first, so a write that did not cut the file would leave
    // the old tail behind.
    EXPECT_TRUE(WriteTextFile(Path("t.txt"), "second"));
    EXPECT_EQ(Get("t.txt"), "second");
    EXPECT_FALSE(WriteTextFile(Path("missing/t.txt"), "x"));
    const HANDLE h = Open("t.txt", GENERIC_READ, FILE_SHARE_READ);
    char c[3];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, c, 3, &got, nullptr));
    EXPECT_TRUE(RewindFile(h));
    ASSERT_TRUE(ReadFile(h, c, 1, &got, nullptr));
    EXPECT_EQ(c[0], 's');
    CloseHandle(h);
    EXPECT_FALSE(RewindFile(INVALID_HANDLE_VALUE));
}

TEST_F(TFileUtilsTest, ShellPathsResolve) {
    std::filesystem::create_directories(Root / "real");
    std::filesystem::create_directory_symlink(Root / "real", Root / "link");
    const std::u16string real = platform::CanonicalPath(Path("real"));
    // A trailing slash survives the resolving, and a path that cannot be resolved comes back as it
    // was given.
    EXPECT_EQ(ResolveShellPath(Path("link/")), real + u"/");
    EXPECT_EQ(ResolveShellPath(Path("link/../link")), real);
    EXPECT_EQ(ResolveShellPath(u"/no/such/place"), u"/no/such/place");
}

// Width of a text in the tests: one unit per character.
int32_t CharWidth(std::u16string_view text) { return static_cast<int32_t>(text.size()); }

TEST(FileUtils, PathsShortenForMenus) {
    // Without KeepPath only the file name is shown, but a path ending in a slash has none and is
    // returned whole. At 16 units "/home/.../report.txt", 20 long, no longer fits, so the first
    // folder goes as well and 15 remain.
    const struct {
        std::u16string Path;
        int32_t Max;
        bool KeepPath;
        std::u16string Text;
    } cases[] = {
            {u"/home/u/docs/report.txt", 100, false, u"report.txt"},
            {u"/home/u/docs/report.txt", 100, true, u"/home/u/docs/report.txt"},
            {u"/home/u/docs/", 100, false, u"/home/u/docs/"},
            {u"/home/user/documents/projects/report.txt", 25, true, u"/home/.../report.txt"},
            {u"/home/user/documents/projects/report.txt", 16, true, u"/.../report.txt"},
            {u"report.txt", 100, true, u"report.txt"},
    };
    for (const auto& c : cases) {
        std::u16string text;
        AbbreviatePath(c.Path, CharWidth, c.Max, text, c.KeepPath);
        EXPECT_EQ(text, c.Text) << Utf16ToUtf8(c.Path) << " " << c.Max;
    }
    // A long name loses characters from its middle, keeping both ends.
    std::u16string text;
    AbbreviatePath(u"/home/user/a-very-long-file-name.txt", CharWidth, 20, text, true);
    EXPECT_EQ(text, u"/.../a-very...me.txt");  // exactly 20
    AbbreviatePath(u"/x/a-very-long-file-name.txt", CharWidth, 26, text, true);
    EXPECT_LE(text.size(), 26u);
    EXPECT_TRUE(text.starts_with(u"/...")) << Utf16ToUtf8(text);
}

TEST_F(TFileUtilsTest, TemporaryFilesArePrivateAndUnique) {
    const std::u16string folder = GetTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, platform::CanonicalPath(platform::PrivateTempFolder()) + u"/");
    struct stat st {};
    ASSERT_EQ(stat(Utf16ToUtf8(folder).c_str(), &st), 0);
    // The folder is open to its owner alone, and the next check makes sure that the owner is the
    // effective user of this process.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());

    std::set<std::u16string> names;
    // TempFileName only proposes a name and creates nothing. The 200 names must differ all the
    // same, so they cannot depend on earlier files being found on disk.
    for (int i = 0; i < 200; ++i) {
        const std::u16string name = TempFileName(u".rtf");
        ASSERT_TRUE(name.starts_with(folder + u"~Vlm")) << Utf16ToUtf8(name);
        EXPECT_TRUE(name.ends_with(u".rtf"));
        EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 200u);
    EXPECT_TRUE(TempFileNameOfKind(1).ends_with(u".vsc"));
    EXPECT_TRUE(TempFileNameOfKind(7).ends_with(u".tmp"));
    EXPECT_TRUE(PlainTempFileName(u".zip").starts_with(folder + u"Vlm"));
    // A result with a slash in it would lead out of the folder, and "%s%s" does not fit the number
    // and extension put in. Both give an empty string.
    EXPECT_TRUE(UniqueTempName(u"%d/%s", u".x").empty());
    EXPECT_TRUE(UniqueTempName(u"~Vlm%d%s", u"/../x").empty());
    EXPECT_TRUE(UniqueTempName(u"~Vlm%s%s", u".x").empty());  // a format that does not fit

    const std::u16string a = CreateTempFileOfKind(2), b = CreateTempFileOfKind(2);
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.starts_with(folder + u"~Vlm") && a.ends_with(u".rtf"));
    // This call, unlike TempFileName, creates the file. lstat does not follow links, so a link in
    // its place would fail the check for a regular file.
    ASSERT_EQ(lstat(Utf16ToUtf8(a).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::u16string f1 = CreateTempFolder(), f2 = CreateTempFolder();
    ASSERT_FALSE(f1.empty());
    EXPECT_NE(f1, f2);
    EXPECT_TRUE(f1.starts_with(folder + u"~Vlm") && f1.ends_with(u"/"));
    ASSERT_EQ(stat(Utf16ToUtf8(f2).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The check leaves no file behind, and a name whose file already exists is accepted too.
    EXPECT_TRUE(IsUsableTempName(u"probe.tmp"));
    EXPECT_EQ(GetFileAttributesW((folder + u"probe.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(IsUsableTempName(a.substr(folder.size())));
    for (const std::u16string bad : {u"", u".", u"..", u"a/b", u"../escape"}) EXPECT_FALSE(IsUsableTempName(bad));
}

TEST_F(TFileUtilsTest, LeftoversAreCleanedWithoutFollowingLinks) {
    std::filesystem::create_directories(Root / "tmp/~Vlm7/deep");
    std::filesystem::create_directories(Root / "outside");
    Put("outside/precious", "x");
    Put("tmp/~Vlm1.tmp", "");
    Put("tmp/~Vlm7/deep/file", "");
    // A read-only file deep inside must not keep the folder from being removed.
    std::filesystem::permissions(Root / "tmp/~Vlm7/deep/file", std::filesystem::perms::owner_read);
    // The link itself has to go while the folder it points to keeps its content, which the last
    // check of this test reads back.
    std::filesystem::create_directory_symlink(Root / "outside", Root / "tmp/~VlmLink");
    Put("tmp/keep.txt", "");
    // The prefix is matched with regard to case, so this file stays.
    Put("tmp/~vlm-lower-case", "");
    Put("tmp/Vellumix Setup.exe", "");
    RemoveTempLeftovers(Path("tmp"));
    EXPECT_FALSE(Exists("tmp/~Vlm1.tmp"));
    EXPECT_FALSE(Exists("tmp/~Vlm7"));
    EXPECT_FALSE(Exists("tmp/~VlmLink"));
    EXPECT_FALSE(Exists("tmp/Vellumix Setup.exe"));
    EXPECT_TRUE(Exists("tmp/keep.txt"));
    EXPECT_TRUE(Exists("tmp/~vlm-lower-case"));
    EXPECT_EQ(Get("outside/precious"), "x");
}

TEST_F(TFileUtilsTest, DrivesOfLocalFolders) {
    // The path need not exist to get the type of its drive. Two types are accepted because the
    // test folder may lie on a file system in memory.
    const UINT type = DriveTypeOf(Path("missing/file"));
    EXPECT_TRUE(type == DRIVE_FIXED || type == DRIVE_RAMDISK) << type;
    EXPECT_FALSE(IsRemovableDrive(Path("")));
    EXPECT_FALSE(IsRemovableDrive(Path("")));  // the cached answer
    EXPECT_FALSE(IsRemovableDrive(u"relative"));
}

TEST_F(TFileUtilsTest, OverlongPathsFailClearly) {
    // There are two ways to be too long: a whole path of more than 5000 characters, and a single
    // name of 300 characters, above the usual limit of 255, in a path that is otherwise short.
    const std::u16string longPath = Path("") + std::u16string(5000, u'a');
    const std::u16string longName = Path("") + std::u16string(300, u'b') + u"/x";
    for (const std::u16string& path : {longPath, longName}) {
        SCOPED_TRACE(path.size());
        EXPECT_EQ(GetFileSizeByName(path), 0);
        EXPECT_FALSE(FilesHaveSameContent(path, path));
        EXPECT_FALSE(WriteTextFile(path, "x"));
        // Has to follow the failed write directly, because a later call may replace the error
        // code.
        EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
        EXPECT_EQ(ResolveShellPath(path), path);
        EXPECT_FALSE(FolderExists(path));
        EXPECT_FALSE(CreateFolderPath(path));
        // An overlong folder counts as empty, and copying it further down counts as success,
        // unlike the creating, deleting and wiping calls here, which return false.
        EXPECT_TRUE(IsFolderEmpty(path));
        EXPECT_EQ(FolderSize(path), 0);
        EXPECT_FALSE(DeleteToRecycleBin(path));
        EXPECT_FALSE(WipeAndDeleteFile(path));
        EXPECT_TRUE(CopyFolderTree(path, Path("copy"), false, false));
        EXPECT_FALSE(IsRemovableDrive(path));
        // After a leading "%" the rest is treated as a name for SystemFolderFile, even when it is
        // too long to exist.
        EXPECT_EQ(ExpandPath(u"%" + path), SystemFolderFile(path));
        std::u16string text;
        AbbreviatePath(path, CharWidth, 40, text, true);
        EXPECT_LE(text.size(), 80u);
    }
    EXPECT_FALSE(IsUsableTempName(std::u16string(300, u'c')));
}

}  // namespace
}  // namespace vlx::test
