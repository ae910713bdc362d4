/*
 * Checks the folders and temporary files that the platform layer hands out, both through its own
 * functions and through the Windows-style calls built over them. The plain tests compare results
 * with the process environment, so the XDG variables, HOME and TMPDIR must be set before the run.
 * The fixture tests work inside their own Root, where links, wide permissions and foreign
 * ownership can be set up freely. Names are compared as UTF-16, while modes and owners are read
 * straight from the file system with lstat or stat.
 */
#include <set>

#include "platform/kernel/folders.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

using vlx::platform::CreatePrivateTempFile;
using vlx::platform::PrivateTempFolder;
using vlx::platform::PrivateTempFolderIn;
using TFoldersTest = TKernelFolderTest;

// An unset variable reads as an empty string, because building a std::string from a null pointer
// is undefined.
std::string Env(const char* name) { return getenv(name) ? getenv(name) : ""; }

TEST(Folders, UserFoldersFollowTheEnvironment) {
    EXPECT_EQ(platform::ConfigFolder(), U16(Env("XDG_CONFIG_HOME")));
    EXPECT_EQ(platform::DataFolder(), U16(Env("XDG_DATA_HOME")));
    EXPECT_EQ(platform::CacheFolder(), U16(Env("XDG_CACHE_HOME")));
    EXPECT_EQ(platform::HomeFolder(), U16(Env("HOME")));
    EXPECT_EQ(platform::DocumentsFolder(), U16(Env("XDG_DOCUMENTS_DIR")));

    const std::u16string config = platform::ProgramConfigFolder();
    EXPECT_EQ(config, U16(Env("XDG_CONFIG_HOME") + "/Vellumix"));
    // Nothing here creates the folder, so it must exist once ProgramConfigFolder returns. The
    // comparison is with the whole value, so an additional attribute bit would fail it too.
    EXPECT_EQ(GetFileAttributesW(config.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(platform::ProgramDataFolder(), U16(Env("XDG_DATA_HOME") + "/Vellumix"));
}

TEST(Folders, DocumentsFromUserDirsFile) {
    // The environment belongs to the whole process and other tests read this variable, so it is
    // put back at the end. The checks between are EXPECT and not ASSERT, so a failed one still
    // reaches the restore.
    const std::string saved = Env("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_DOCUMENTS_DIR");
    const std::string file = Env("XDG_CONFIG_HOME") + "/user-dirs.dirs";
    {
        std::ofstream out(file);
        // $HOME is written literally, and expanding it is left to DocumentsFolder. The comment
        // line and the desktop entry have to be passed over to reach the third line.
        out << "# written by a tool\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    }
    EXPECT_EQ(platform::DocumentsFolder(), U16(Env("HOME") + "/Papers"));
    std::filesystem::remove(file);
    // With neither variable nor file the answer is Documents under HOME. It also shows that the
    // earlier answer, Papers, was not kept.
    EXPECT_EQ(platform::DocumentsFolder(), U16(Env("HOME") + "/Documents"));
    setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
}

TEST(Folders, ProgramFile) {
    const std::u16string path = platform::ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    // Taking one character more than the folder's length includes the separator, so the folder
    // itself must come without a trailing slash.
    EXPECT_EQ(path.substr(0, platform::ExecutableFolder().size() + 1), platform::ExecutableFolder() + u"/");

    char16_t buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    EXPECT_EQ(std::u16string(buffer, n), path);
    // With room for 4 units the call writes 3 characters and a terminator and returns 4, the
    // buffer size, which is how a caller notices the cut.
    EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), buffer, 4), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), path.substr(0, 3));
}

TEST(Folders, PrivateTempFolderIsOurs) {
    char16_t buffer[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, buffer);
    ASSERT_GT(n, 0u);
    const std::u16string path(buffer, n);
    EXPECT_EQ(path.back(), u'/');
    EXPECT_EQ(path, PrivateTempFolder() + u"/");
    // On success the count n leaves out the terminator, while the size asked for on failure
    // includes it, hence n + 1.
    EXPECT_EQ(GetTempPathW(2, buffer), n + 1);  // too small: the size it needs
    EXPECT_EQ(path.rfind(U16(Env("TMPDIR")), 0), 0u);
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder would fail the directory check
    // below.
    ASSERT_EQ(lstat(Utf16ToUtf8(PrivateTempFolder()).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(TFoldersTest, PrivateTempFolderRefusesWhatIsNotOurs) {
    // The name carries the effective user id, for example vellumix-1000 for user 1000, and must
    // match what PrivateTempFolderIn builds.
    const std::string name = "vellumix-" + std::to_string(geteuid());
    // A symbolic link of ours in its place is replaced by a real folder; its
    // target is left alone.
    std::filesystem::create_directories(Root / "elsewhere");
    std::filesystem::create_directory_symlink(Root / "elsewhere", Root / name);
    std::u16string folder = PrivateTempFolderIn(Path(""));
    EXPECT_EQ(folder, Path(name));
    EXPECT_FALSE(std::filesystem::is_symlink(Root / name));
    EXPECT_TRUE(std::filesystem::exists(Root / "elsewhere"));

    // A folder of ours with wider permissions is narrowed.
    std::filesystem::permissions(Root / name, std::filesystem::perms::all);
    EXPECT_EQ(PrivateTempFolderIn(Path("")), Path(name));
    EXPECT_EQ(ModeOf(name), 0700u);

    // Giving a folder to another user needs root, so this part is skipped for ordinary users.
    if (geteuid() == 0) {
        // Someone else's folder under that name is never used.
        ASSERT_EQ(chown(Native(name).c_str(), 65534, 65534), 0);
        folder = PrivateTempFolderIn(Path(""));
        EXPECT_NE(folder, Path(name));
        // The replacement keeps the usual name as its beginning and adds a dash and a suffix.
        EXPECT_EQ(folder.rfind(Path(name + "-"), 0), 0u);
        // ModeOf wants a name relative to Root, so the Root prefix and the slash after it are cut
        // off.
        EXPECT_EQ(ModeOf(Utf16ToUtf8(folder).substr(Root.string().size() + 1)), 0700u);
    }
}

TEST_F(TFoldersTest, TempFileNamesAreUniqueAndCreated) {
    std::set<std::u16string> names;
    for (int i = 0; i < 20; ++i) {
        char16_t buffer[MAX_PATH];
        // Number 0 asks for a free name and creates the file. The files stay in place, so each
        // later round has to avoid the earlier ones. Of the prefix Vlmx the first three characters
        // are used.
        const UINT number = GetTempFileNameW(Path("").c_str(), u"Vlmx", 0, buffer);
        ASSERT_NE(number, 0u);
        const std::u16string name(buffer);
        EXPECT_EQ(name.rfind(Path("") + u"Vlm", 0), 0u);
        EXPECT_EQ(name.substr(name.size() - 4), u".tmp");
        EXPECT_NE(GetFileAttributesW(buffer), INVALID_FILE_ATTRIBUTES);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);

    char16_t buffer[MAX_PATH];
    // A number other than 0 is returned unchanged and written into the name in upper-case
    // hexadecimal, so 0x1A2B gives ab1A2B.tmp.
    EXPECT_EQ(GetTempFileNameW(Path("").c_str(), u"ab", 0x1A2B, buffer), 0x1A2Bu);
    EXPECT_EQ(std::u16string(buffer), Path("ab1A2B.tmp"));
    EXPECT_FALSE(Exists("ab1A2B.tmp"));  // a given number only makes the name
    EXPECT_EQ(GetTempFileNameW(Path("missing").c_str(), u"x", 0, buffer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    const std::u16string a = CreatePrivateTempFile(u"~Vlm", u".rtf");
    const std::u16string b = CreatePrivateTempFile(u"~Vlm", u".rtf");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(PrivateTempFolder() + u"/~Vlm", 0), 0u);
    EXPECT_EQ(a.substr(a.size() - 4), u".rtf");
    struct stat st {};
    ASSERT_EQ(stat(Utf16ToUtf8(a).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A prefix holding a path separator could lead out of the private folder, so the call returns
    // an empty name.
    EXPECT_TRUE(CreatePrivateTempFile(u"../x", u"").empty());
}

}  // namespace
}  // namespace vlx::test
