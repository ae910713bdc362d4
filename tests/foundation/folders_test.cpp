/*
 * Runs the folder and path functions against real files under the test's own root: where the data
 * folders lie, how paths are shortened for storage and expanded again, and how trees are listed,
 * measured, copied, wiped and deleted. The fixture derives its expectations from the XDG
 * environment variables and from the root. The functions under test read global state such as
 * HomeFolderSetting, Portable and ProgramDrive. A test that changes HomeFolderSetting therefore
 * calls ResetDataFolders before it asks for a folder again, and TearDown puts the settings back
 * for the next test.
 */
#include "foundation/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/kernel/file_system.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

// An unset variable gives an empty string, because building a std::string from a null pointer is
// undefined.
std::string Env(const char* name) { return getenv(name) ? getenv(name) : ""; }

// Runs each test with the program's location of its choice and restores
// the real one afterwards.
class TDataFoldersTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        InitProgramLocation();
    }
    void TearDown() override {
        // These globals outlive the test. A home folder left here would point into this test's
        // root, so they are cleared before the program's location is worked out again, and the
        // base fixture comes last.
        HomeFolderSetting.clear();
        AllowDriveAbbreviation = true;
        GeneralOptions.FlagsDOff = 0;
        InitProgramLocation();
        TKernelFolderTest::TearDown();
    }
    // A program file in a folder of the test, on "removable media" mounted at
    // drive when drive is not empty.
    void PlaceProgram(std::string_view folder, std::string_view drive) {
        // The program file stays empty, since only its location counts. A test that needs a
        // settings file beside it must write that file before calling PlaceProgram, because
        // InitProgramLocation decides here whether the copy is portable.
        std::filesystem::create_directories(Root / folder);
        Put(std::string(folder) + "/vellumix", "");
        InitProgramLocation(Path(std::string(folder) + "/vellumix"));
        if (!drive.empty()) {
            // A test cannot mount a real stick, so the drive's state is set by hand. This comes
            // after InitProgramLocation, and ResetDataFolders then makes the data folders follow
            // the new state.
            OnRemovableDrive = true;
            Portable = true;
            ProgramDrive = Path(drive);
            ResetDataFolders();
        }
    }
    std::u16string Documents() const { return U16(Env("XDG_DOCUMENTS_DIR")); }
};

// Covers the copy that is not portable: data goes below XDG_DATA_HOME, user settings below
// XDG_CONFIG_HOME, and the home folder below the documents folder unless another one is recorded.
TEST_F(TDataFoldersTest, DataFoldersFollowTheXdgFolders) {
    EXPECT_FALSE(Portable);
    // Folders come back with a slash at the end, so a file name can be appended directly. The
    // kinds 6 and -1 name no folder and give an empty path, which the loop does not look for on
    // disk.
    const struct {
        int32_t Kind;
        std::u16string Folder;
    } cases[] = {
            {kCommonDataFolder, U16(Env("XDG_DATA_HOME")) + u"/Vellumix/"},
            {kHiddenDataFolder, U16(Env("XDG_DATA_HOME")) + u"/Vellumix/Hidden/"},
            {kPublicDataFolder, U16(Env("XDG_DATA_HOME")) + u"/Vellumix/Public/"},
            {kUserDataFolder, U16(Env("XDG_CONFIG_HOME")) + u"/Vellumix/"},
            {kHomeFolder, Documents() + u"/Vellumix/"},
            {kSpellingFolder, Documents() + u"/Vellumix/Spellcheck/"},
            {6, u""},
            {-1, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDataFolder(c.Kind), c.Folder) << c.Kind;
        if (!c.Folder.empty()) {
            // The test creates none of these folders itself; asking for one must be enough to have
            // it there.
            EXPECT_TRUE(FolderExists(c.Folder)) << c.Kind;
        }
    }
    struct stat st {};
    ASSERT_EQ(stat((Env("XDG_CONFIG_HOME") + "/Vellumix").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: 0700 lets only
    // the owner list or enter the settings folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(SystemFolderFile(u"Vellumix.ini"), Documents() + u"/Vellumix/Vellumix.ini");

    // A recorded home folder counts when it exists.
    std::filesystem::create_directories(Root / "my home");
    HomeFolderSetting = Path("my home");
    ResetDataFolders();
    EXPECT_EQ(GetDataFolder(kHomeFolder), Path("my home/"));
    EXPECT_EQ(GetDataFolder(kSpellingFolder), Path("my home/Spellcheck/"));
    // A recorded folder that does not exist is not created. The answer falls back to the default
    // below the documents folder.
    HomeFolderSetting = Path("gone");
    ResetDataFolders();
    EXPECT_EQ(GetDataFolder(kHomeFolder), Documents() + u"/Vellumix/");
}

TEST_F(TDataFoldersTest, PortableCopiesKeepEverythingBesideTheProgram) {
    std::filesystem::create_directories(Root / "stick/app");
    // The settings file beside the program is what makes the copy portable, so it has to be there
    // before PlaceProgram looks.
    Put("stick/app/Vellumix.ini", "");
    PlaceProgram("stick/app", "");
    EXPECT_TRUE(Portable);
    EXPECT_EQ(ProgramFolder, Path("stick/app/"));
    for (int32_t kind : {kCommonDataFolder, kUserDataFolder, kHomeFolder})
        EXPECT_EQ(GetDataFolder(kind), Path("stick/app/")) << kind;
    // Three kinds share the program's folder, but the spelling folder remains a subfolder of its
    // own.
    EXPECT_EQ(GetDataFolder(kSpellingFolder), Path("stick/app/Spellcheck/"));

    PlaceProgram("installed", "");  // no settings file beside it
    EXPECT_FALSE(Portable);
}

// The search takes the program's own folder first and then its parent. No reset stands between the
// steps, so each call must look at the disk again instead of remembering an earlier answer.
TEST_F(TDataFoldersTest, TheProgramsDictionariesLieBesideItOrBesideTheFolderAbove) {
    PlaceProgram("build/tests", "");
    EXPECT_EQ(ProgramDictionaryFolder(), u"");  // never created
    EXPECT_FALSE(FolderExists(Path("build/tests/Spellcheck")));
    std::filesystem::create_directories(Root / "build/Spellcheck");
    EXPECT_EQ(ProgramDictionaryFolder(), Path("build/Spellcheck/"));
    std::filesystem::create_directories(Root / "build/tests/Spellcheck");
    EXPECT_EQ(ProgramDictionaryFolder(), Path("build/tests/Spellcheck/"));
}

// A path inside the home folder is stored with "%" in place of that folder, and other paths are
// stored whole.
TEST_F(TDataFoldersTest, PathsAbbreviateAndExpand) {
    const std::u16string home = GetDataFolder(kHomeFolder);
    // The home folder ends in a slash, so ".../Vellumix/Templates/Letter.rtf" becomes
    // "%Templates/Letter.rtf" and the home folder alone becomes "%". The neighbour
    // ".../Vellumix2/x.rtf" shares the letters but not the slash and stays as it is.
    const struct {
        std::u16string Path;
        std::u16string Stored;
    } cases[] = {
            {home + u"Vellumix.ini", u"%Vellumix.ini"},
            {home + u"Templates/Letter.rtf", u"%Templates/Letter.rtf"},
            {home, u"%"},
            {RemoveBackslash(home) + u"2/x.rtf", RemoveBackslash(home) + u"2/x.rtf"},  // only whole folders count
            {Documents() + u"/VELLUMIX/x.rtf", Documents() + u"/VELLUMIX/x.rtf"},      // names are case sensitive
            {u"/etc/x.rtf", u"/etc/x.rtf"},
            {u"", u""},
    };
    for (const auto& c : cases) {
        // Both directions use the same table, so a path that was not shortened must also pass
        // through ExpandPath unchanged.
        EXPECT_EQ(AbbreviatePath(c.Path), c.Stored) << Utf16ToUtf8(c.Path);
        EXPECT_EQ(ExpandPath(c.Stored), c.Path) << Utf16ToUtf8(c.Stored);
    }
    // A moved home folder: stored paths follow it.
    std::filesystem::create_directories(Root / "moved");
    HomeFolderSetting = Path("moved");
    ResetDataFolders();
    // The marker holds no location of its own: it is resolved against the home folder in force at
    // the time of expansion.
    EXPECT_EQ(ExpandPath(u"%Vellumix.ini"), Path("moved/Vellumix.ini"));
}

// A second marker, "%%", stands for the program's drive. ProgramDrive has no slash at its end, so
// the slash stays in the stored path: ".../STICK/Letters/a.rtf" becomes "%%/Letters/a.rtf".
TEST_F(TDataFoldersTest, TheProgramsDriveAbbreviatesOnRemovableMedia) {
    PlaceProgram("media/user/STICK/Vellumix", "media/user/STICK");
    const std::u16string onDrive = Path("media/user/STICK/Letters/a.rtf");
    EXPECT_EQ(AbbreviatePath(onDrive), u"%%/Letters/a.rtf");
    // STICKY begins with STICK, but the next character is not a slash, so it counts as another
    // drive.
    EXPECT_EQ(AbbreviatePath(Path("media/user/STICKY/a.rtf")), Path("media/user/STICKY/a.rtf"));
    EXPECT_EQ(AbbreviatePath(Path("media/user/STICK/Vellumix/x.rtf")), u"%x.rtf");  // the home folder first
    AllowDriveAbbreviation = false;
    EXPECT_EQ(AbbreviatePath(onDrive), onDrive);
    AllowDriveAbbreviation = true;

    // The stick comes back under another name.
    ProgramDrive = Path("media/user/OTHER");
    EXPECT_EQ(ExpandPath(u"%%/Letters/a.rtf"), Path("media/user/OTHER/Letters/a.rtf"));

    // Being below ProgramDrive is not enough: without a removable drive the path is stored whole.
    OnRemovableDrive = false;
    EXPECT_EQ(AbbreviatePath(Path("media/user/OTHER/a.rtf")), Path("media/user/OTHER/a.rtf"));
}

// PortableDriveFix changes the path in place, and only if the same file is found on the program's
// drive. OLD and NEW are neighbours in media/user, so one can stand for the other.
TEST_F(TDataFoldersTest, PortableDriveFixFindsTheFileOnTheProgramsDrive) {
    std::filesystem::create_directories(Root / "media/user/NEW/Vellumix");
    Put("media/user/NEW/Vellumix/Vellumix.ini", "");
    std::filesystem::create_directories(Root / "media/user/NEW/Letters");
    Put("media/user/NEW/Letters/a.rtf", "");
    PlaceProgram("media/user/NEW/Vellumix", "media/user/NEW");
    ASSERT_TRUE(Portable);
    std::u16string path = Path("media/user/OLD/Letters/a.rtf");
    PortableDriveFix(path);
    EXPECT_EQ(path, Path("media/user/NEW/Letters/a.rtf"));
    // No such file lies on the new drive, so the old path is kept and can still be shown or
    // retried.
    path = Path("media/user/OLD/Letters/missing.rtf");
    PortableDriveFix(path);
    EXPECT_EQ(path, Path("media/user/OLD/Letters/missing.rtf"));
    // The tail Letters/a.rtf exists on the drive, but this path does not start where the drives
    // are mounted, so it is left alone.
    path = u"/elsewhere/Letters/a.rtf";
    PortableDriveFix(path);
    EXPECT_EQ(path, u"/elsewhere/Letters/a.rtf");
}

TEST(Folders, PathHelpers) {
    EXPECT_TRUE(EndsWithBackslash(u"/a/"));
    EXPECT_FALSE(EndsWithBackslash(u""));
    EXPECT_EQ(AddBackslash(u"/a"), u"/a/");
    EXPECT_EQ(AddBackslash(u"/a/"), u"/a/");
    // An empty path stays empty, because adding a slash would turn it into the root folder.
    EXPECT_EQ(AddBackslash(u""), u"");
    EXPECT_EQ(RemoveBackslash(u"/a/"), u"/a");
    EXPECT_EQ(RemoveBackslash(u"/a"), u"/a");
    // The root keeps its slash, because without it the path would be empty.
    EXPECT_EQ(RemoveBackslash(u"/"), u"/");
    EXPECT_EQ(MakeSearchMask(u"/a", u".rtf"), u"/a/*.rtf");
    TStringList* list = NewWideStringList();
    // The slashes at both ends produce no empty parts. GetTextW joins the parts with CR LF and
    // puts none after the last.
    SplitPath(u"/home/user/Docs/", *list);
    EXPECT_EQ(list->GetTextW(), u"home\r\nuser\r\nDocs");
    delete list;
}

TEST_F(TDataFoldersTest, FolderQueries) {
    // All missing levels are created in one call, and a slash at the end is accepted.
    EXPECT_TRUE(CreateFolderPath(Path("a/b/c/")));
    EXPECT_TRUE(FolderExists(Path("a/b/c")));
    EXPECT_TRUE(FolderExists(Path("a/b/c/")));
    EXPECT_FALSE(FolderExists(u"a/b"));  // relative
    Put("a/file", "");
    EXPECT_FALSE(FolderExists(Path("a/file")));
    // A plain file in the middle of the path cannot hold a folder, which is reported by the result
    // and not by an exception.
    EXPECT_FALSE(CreateFolderPath(Path("a/file/sub")));

    EXPECT_TRUE(IsFolderEmpty(Path("a/b/c")));
    // IsFolderEmpty overlooks hidden files but counts subfolders, so a/b, which holds only c, is
    // not empty.
    Put("a/b/c/.hidden", "");
    EXPECT_TRUE(IsFolderEmpty(Path("a/b/c")));
    EXPECT_FALSE(IsFolderEmpty(Path("a/b")));

    std::filesystem::create_directories(Root / "p/empty");
    std::filesystem::create_directories(Root / "p/full");
    Put("p/full/x", "");
    // Removal is stricter than IsFolderEmpty: that function would call this folder empty, yet it
    // must survive because deleting it would lose a file.
    std::filesystem::create_directories(Root / "p/onlyhidden");
    Put("p/onlyhidden/.h", "");
    RemoveEmptySubfolders(Path("p"));
    EXPECT_FALSE(Exists("p/empty"));
    EXPECT_TRUE(Exists("p/full"));
    EXPECT_TRUE(Exists("p/onlyhidden"));  // the hidden file keeps it
}

TEST_F(TDataFoldersTest, FolderSizesRoundToClusters) {
    const int32_t cluster = ClusterSize(Path(""));
    // The cluster size comes from the file system and differs between machines. The sums below
    // rest on it, so the test stops here if it is implausible.
    ASSERT_GE(cluster, 512);
    std::filesystem::create_directories(Root / "s/sub");
    Put("s/one", "x");
    // With clusters of 4096 bytes, "one" takes 4096 and this file of 4097 bytes takes 8192. The
    // hidden and the empty file add nothing, which makes 12288, or three clusters.
    Put("s/sub/two", std::string(size_t(cluster) + 1, 'y'));
    Put("s/.hidden", std::string(100, 'z'));
    Put("s/empty", "");
    // This link leads back to the folder being measured; following it would count files again and
    // might never end.
    std::filesystem::create_directory_symlink(Root / "s", Root / "s/sub/loop");
    EXPECT_EQ(FolderSize(Path("s")), 3 * int64_t(cluster));
}

TEST_F(TDataFoldersTest, ListFilesByExtension) {
    std::filesystem::create_directories(Root / "l/sub/leaf");
    std::filesystem::create_directories(Root / "l/.hid");
    std::filesystem::create_directories(Root / "outside");
    Put("l/a.htm", "");
    Put("l/b.HTM", "");
    Put("l/c.html", "");
    Put("l/sub/d.htm", "");
    Put("l/.hid/e.htm", "");
    Put("l/.f.htm", "");
    Put("outside/g.htm", "");
    std::filesystem::create_directory_symlink(Root / "outside", Root / "l/link");
    // Returns the found names relative to l, each followed by a semicolon. The list is sorted
    // because the order in which a folder yields its entries is not fixed.
    const auto list = [&](std::u16string_view ext, int32_t flags) {
        TStringList* names = NewSortedWideStringList();
        ListFiles(Path("l"), ext, *names, flags);
        std::u16string text;
        for (int32_t i = 0; i < names->Count; ++i) text += names->GetW(i).substr(Path("l/").size()) + u";";
        delete names;
        return text;
    };
    // The extension is compared whole and without regard to case, so b.HTM matches but c.html does
    // not. The file behind the link is missing from all four results, since links to folders are
    // not entered.
    EXPECT_EQ(list(u".htm", 0), u"a.htm;b.HTM;sub/d.htm;");
    EXPECT_EQ(list(u".htm", kListHidden), u".f.htm;.hid/e.htm;a.htm;b.HTM;sub/d.htm;");
    // An empty folder is listed with a slash at its end, which tells it from a file.
    EXPECT_EQ(list(u".htm", kListEmptyFolders), u"a.htm;b.HTM;sub/d.htm;sub/leaf/;");
    EXPECT_EQ(list(u".*", 0), u"a.htm;b.HTM;c.html;sub/d.htm;");
}

TEST_F(TDataFoldersTest, DeletingTreesLeavesHiddenEntriesAndLinkTargets) {
    std::filesystem::create_directories(Root / "t/sub");
    std::filesystem::create_directories(Root / "outside");
    Put("outside/precious", "x");
    Put("t/a", "");
    Put("t/sub/b", "");
    std::filesystem::create_directory_symlink(Root / "outside", Root / "t/link");
    // With false the files are deleted outright. The link itself must go, or t could not be
    // removed, but the folder it points to keeps its content.
    DeleteFolderTree(Path("t"), false);
    EXPECT_FALSE(Exists("t"));
    EXPECT_EQ(Get("outside/precious"), "x");

    std::filesystem::create_directories(Root / "h");
    Put("h/a", "");
    Put("h/.keep", "");
    DeleteFolderTree(Path("h"), false);
    EXPECT_FALSE(Exists("h/a"));
    EXPECT_TRUE(Exists("h/.keep"));

    // A link passed as the folder is not entered.
    DeleteFolderTree(Path("t2"), false);
    std::filesystem::create_directory_symlink(Root / "outside", Root / "t2");
    DeleteFolderTree(Path("t2"), false);
    EXPECT_EQ(Get("outside/precious"), "x");
}

TEST_F(TDataFoldersTest, RecycleBinOrPlainDeletion) {
    struct stat a {
    }, b{};
    // The trash below XDG_DATA_HOME is only expected to receive files from its own file system. A
    // failed stat also counts as a different device and skips the test.
    const bool sameDevice =
            stat(Root.c_str(), &a) == 0 && stat(Env("XDG_DATA_HOME").c_str(), &b) == 0 && a.st_dev == b.st_dev;
    if (!sameDevice) GTEST_SKIP() << "the data folder lies on another file system";
    const std::string trash = Env("XDG_DATA_HOME") + "/Trash/files/";
    Put("to trash.txt", "1");
    EXPECT_TRUE(DeleteToRecycleBin(Path("to trash.txt")));
    EXPECT_FALSE(Exists("to trash.txt"));
    EXPECT_TRUE(std::filesystem::exists(trash + "to trash.txt"));

    // The flag turns the same call into plain deletion, which still reports success.
    GeneralOptions.FlagsDOff = kFlagsDOffNoRecycleBin;
    Put("plain.txt", "2");
    EXPECT_TRUE(DeleteToRecycleBin(Path("plain.txt")));
    EXPECT_FALSE(Exists("plain.txt"));
    EXPECT_FALSE(std::filesystem::exists(trash + "plain.txt"));
    GeneralOptions.FlagsDOff = 0;

    std::filesystem::create_directories(Root / "r/sub");
    Put("r/sub/deep.txt", "3");
    DeleteFolderTree(Path("r"), true);
    EXPECT_FALSE(Exists("r"));
    // Files reach the trash one by one, so deep.txt lies directly in it, without the folders
    // r/sub.
    EXPECT_TRUE(std::filesystem::exists(trash + "deep.txt"));
}

TEST_F(TDataFoldersTest, WipingOverwritesTheDataAndSparesLinkTargets) {
    // A hard link shares the data of the file, so deleting "secret" leaves what was written
    // readable as "witness". The text has 14 characters and 14 zero bytes are expected: the data
    // is overwritten in place, not cut off.
    Put("secret", "attack at dawn");
    // A second name of the same file shows what the wipe wrote.
    ASSERT_EQ(link(Native("secret").c_str(), Native("witness").c_str()), 0);
    EXPECT_TRUE(WipeAndDeleteFile(Path("secret")));
    EXPECT_FALSE(Exists("secret"));
    EXPECT_EQ(Get("witness"), std::string(14, '\0'));

    Put("target", "keep me");
    // For a symbolic link only the link is removed. Writing through it would destroy a file the
    // caller did not name.
    std::filesystem::create_symlink(Root / "target", Root / "alias");
    EXPECT_TRUE(WipeAndDeleteFile(Path("alias")));
    EXPECT_FALSE(Exists("alias"));
    EXPECT_EQ(Get("target"), "keep me");
}

TEST_F(TDataFoldersTest, CopyFolderTrees) {
    std::filesystem::create_directories(Root / "src/sub");
    Put("src/a", "new a");
    Put("src/sub/b", "new b");
    Put("src/.hidden", "h");
    std::filesystem::create_directories(Root / "dst");
    Put("dst/a", "old a");
    // The third argument allows overwriting and the fourth makes the copy a move. A file kept
    // because it already exists does not count as a failure, and hidden files are not copied.
    EXPECT_TRUE(CopyFolderTree(Path("src"), Path("dst"), false, false));
    EXPECT_EQ(Get("dst/a"), "old a");
    EXPECT_EQ(Get("dst/sub/b"), "new b");
    EXPECT_FALSE(Exists("dst/.hidden"));
    EXPECT_TRUE(CopyFolderTree(Path("src"), Path("dst"), true, false));
    EXPECT_EQ(Get("dst/a"), "new a");

    // Into itself: the copy holds only what was there before.
    EXPECT_TRUE(CopyFolderTree(Path("src"), Path("src/inner"), false, false));
    EXPECT_EQ(Get("src/inner/sub/b"), "new b");
    EXPECT_FALSE(Exists("src/inner/inner"));
    // Onto itself: nothing is lost.
    EXPECT_TRUE(CopyFolderTree(Path("src"), Path("src/"), true, false));
    EXPECT_EQ(Get("src/a"), "new a");

    // Once its files have moved, the emptied sub goes too. The hidden file was not copied, so it
    // must stay behind.
    EXPECT_TRUE(CopyFolderTree(Path("src"), Path("moved"), false, true));
    EXPECT_EQ(Get("moved/sub/b"), "new b");
    EXPECT_FALSE(Exists("src/a"));
    EXPECT_FALSE(Exists("src/sub"));
    EXPECT_TRUE(Exists("src/.hidden"));

    // A move keeps the files it did not copy: the target kept its own.
    std::filesystem::create_directories(Root / "from/sub");
    Put("from/a", "new a");
    Put("from/sub/b", "new b");
    Put("from/c", "new c");
    std::filesystem::create_directories(Root / "to/sub");
    Put("to/sub/b", "old b");
    EXPECT_TRUE(CopyFolderTree(Path("from"), Path("to"), false, true));
    EXPECT_EQ(Get("to/a"), "new a");
    EXPECT_EQ(Get("to/c"), "new c");
    EXPECT_EQ(Get("to/sub/b"), "old b");
    EXPECT_EQ(Get("from/sub/b"), "new b");
    EXPECT_FALSE(Exists("from/a"));
    EXPECT_FALSE(Exists("from/c"));

    // A copy that fails asks; without anyone to say Retry it is cancelled.
    std::filesystem::create_directories(Root / "locked");
    Put("locked/a", "old");
    // Overwriting is requested in the copy below, because otherwise the existing locked/a would
    // simply be kept and the call would succeed.
    ASSERT_TRUE(SetFileAttributesW(Path("locked/a").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(CopyFolderTree(Path("moved"), Path("locked"), true, false));
}

}  // namespace
}  // namespace vlx::test
