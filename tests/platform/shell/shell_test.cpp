/*
 * Checks the shell layer against the real file system and the XDG environment: special folders,
 * opening and launching, file URIs, the trash, tree deletion and shortcuts. The fixtures work in
 * the folder Root, where tests make files with Put and then look at what the call left behind.
 * Tests of opening put a TLaunchRecorder in place first and compare the recorded argument lists,
 * while the test of LaunchProgram runs real programs. The trash and the folder settings live under
 * the XDG folders, outside Root, so what a test leaves there can be seen by others.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/file_system.h"
#include "platform/kernel/folders.h"
#include "platform/shell/desktop_entry.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/shortcuts.h"
#include "platform/shell/special_folders.h"
#include "platform/shell/trash.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "tests/platform/shell/shell_test_support.h"

namespace vlx::test {
namespace {

using namespace vlx::platform;
class TShellTest : public TKernelFolderTest {
protected:
    // Resolves links in Root, because the expected arguments and trash records hold resolved
    // paths. If the temporary folder is reached through a link, Root itself would not match them.
    std::string CanonicalPathNative() const { return std::filesystem::canonical(Root).string(); }
};

// An unset variable gives an empty string, since building a std::string from a null pointer is
// undefined.
std::string Env(const char* name) { return getenv(name) ? getenv(name) : ""; }

TEST(SpecialFolders, FollowTheXdgFolders) {
    const struct {
        int32_t Folder;
        std::string Expected;
    } cases[] = {
            {CSIDL_PERSONAL, Env("XDG_DOCUMENTS_DIR")},
            {CSIDL_APPDATA, Env("XDG_CONFIG_HOME")},
            {CSIDL_COMMON_APPDATA, Env("XDG_DATA_HOME")},
            {CSIDL_LOCAL_APPDATA, Env("XDG_DATA_HOME")},
            {CSIDL_INTERNET_CACHE, Env("XDG_CACHE_HOME")},
            {CSIDL_FONTS, Env("XDG_DATA_HOME") + "/fonts"},
            {CSIDL_MYPICTURES, Env("HOME") + "/Pictures"},
            {CSIDL_DESKTOP, Env("HOME") + "/Desktop"},
            {CSIDL_PROGRAM_FILES, "/usr"},
    };
    for (const auto& c : cases) {
        char16_t buffer[MAX_PATH];
        // CSIDL_FLAG_CREATE asks for a missing folder to be made, which the attribute check below
        // relies on.
        EXPECT_EQ(SHGetFolderPathW(nullptr, c.Folder | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer), S_OK)
                << c.Folder;
        EXPECT_EQ(std::u16string(buffer), U16(c.Expected)) << c.Folder;
        EXPECT_NE(GetFileAttributesW(buffer), INVALID_FILE_ATTRIBUTES) << c.Folder;
    }
    struct stat st {};
    // The loop above asked for this folder with the create flag, so it must exist by now.
    ASSERT_EQ(stat((Env("XDG_DATA_HOME") + "/fonts").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // the program's own folders are private

    char16_t buffer[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x3F, nullptr, 0, buffer), HResultFromWin32(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(IsInProgramFilesFolder(u"/usr/bin/"));
    EXPECT_TRUE(IsInProgramFilesFolder(u"/opt/vellumix/"));
    EXPECT_FALSE(IsInProgramFilesFolder(u"/home/user/vellumix/"));
    // A match has to end at a folder boundary: "/usrlocal/" begins with the letters of "/usr" but
    // is a different folder.
    EXPECT_FALSE(IsInProgramFilesFolder(u"/usrlocal/"));
}

TEST(SpecialFolders, PicturesFromUserDirs) {
    const std::string file = Env("XDG_CONFIG_HOME") + "/user-dirs.dirs";
    {
        // The inner block closes the stream, so the text is on disk before the folders are looked
        // up.
        std::ofstream out(file);
        out << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DESKTOP_DIR=\"/elsewhere/Desk\"\n";
    }
    // $HOME at the start of a value is expanded, while an absolute path is taken as it stands.
    EXPECT_EQ(PicturesFolder(), U16(Env("HOME") + "/Bilder"));
    EXPECT_EQ(DesktopFolder(), u"/elsewhere/Desk");
    // The settings file would redirect the pictures and desktop folders for later tests too, and
    // FollowTheXdgFolders expects the defaults under HOME.
    std::filesystem::remove(file);
}

TEST_F(TShellTest, OpenArgumentsNeverCarryCommands) {
    Put("-rf", "");
    Put("$(touch x);`y` 'z'.txt", "");
    Put("song.mp3", "");
    const std::string folder = CanonicalPathNative();
    // Web and mail addresses keep their form, with the scheme in lower case and unfit characters
    // percent-encoded, so é becomes %C3%A9. File names become absolute paths, so "-rf" cannot be
    // taken for an option. Local file URIs are decoded to paths, %24 giving "$". Another host, an
    // encoded zero byte or an unlisted scheme is refused.
    const struct {
        std::u16string Target;
        DWORD Error;
        std::string Argument;
    } cases[] = {
            {u"http://example.org/a b\"c<d>", ERROR_SUCCESS, "http://example.org/a%20b%22c%3Cd%3E"},
            {u"HTTPS://Example.org/?q=1&r=2#x", ERROR_SUCCESS, "https://Example.org/?q=1&r=2#x"},
            {u"mailto:a@b.com?subject=hi there", ERROR_SUCCESS, "mailto:a@b.com?subject=hi%20there"},
            {u"http://ex.org/\u00e9\n", ERROR_SUCCESS, "http://ex.org/%C3%A9%0A"},
            {u"-rf", ERROR_SUCCESS, folder + "/-rf"},
            {u"$(touch x);`y` 'z'.txt", ERROR_SUCCESS, folder + "/$(touch x);`y` 'z'.txt"},
            {U16("file://" + folder + "/song.mp3"), ERROR_SUCCESS, folder + "/song.mp3"},
            {U16("FILE://localhost" + folder + "/%24(touch%20x)%3B%60y%60%20'z'.txt"), ERROR_SUCCESS,
             folder + "/$(touch x);`y` 'z'.txt"},
            {u"file://server/share/x.exe", ERROR_FILE_NOT_FOUND, ""},
            {U16("file://" + folder + "/a%00b"), ERROR_FILE_NOT_FOUND, ""},
            {u"javascript:alert(1)", ERROR_NO_ASSOCIATION, ""},
            {u"ms-settings:display", ERROR_NO_ASSOCIATION, ""},
            {u"missing.txt", ERROR_FILE_NOT_FOUND, ""},
            {u"", ERROR_INVALID_NAME, ""},
            {std::u16string(5000, u'a'), ERROR_FILENAME_EXCED_RANGE, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments;
        EXPECT_EQ(BuildOpenArguments(c.Target, Path(""), arguments), c.Error) << Utf16ToUtf8(c.Target);
        if (c.Error != ERROR_SUCCESS) {
            EXPECT_TRUE(arguments.empty());
            continue;
        }
        // Exactly two entries means the target stayed one argument, even with spaces, quotes or
        // semicolons in it.
        ASSERT_EQ(arguments.size(), 2u);
        EXPECT_EQ(arguments[0], "xdg-open");
        EXPECT_EQ(arguments[1], c.Argument);
    }
}

TEST_F(TShellTest, ShellExecuteHandsTheTargetToXdgOpen) {
    // Calls collects the argument lists of the launches, and Result sets the outcome that the
    // caller sees.
    TLaunchRecorder launches;
    Put("doc.rtf", "");
    // ShellExecuteW reports success as any value above 32; smaller values are error codes.
    EXPECT_GT(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", Path("doc.rtf").c_str(), nullptr, nullptr, 1)),
              32);
    ASSERT_EQ(launches.Calls.size(), 1u);
    EXPECT_EQ(launches.Calls[0], (std::vector<std::string>{"xdg-open", CanonicalPathNative() + "/doc.rtf"}));

    EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, nullptr, Path("nope").c_str(), nullptr, nullptr, 1)),
              SE_ERR_FNF);
    EXPECT_EQ(
            reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"print", Path("doc.rtf").c_str(), nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
    // Extra arguments for a document are refused rather than dropped or passed on to xdg-open.
    EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", Path("doc.rtf").c_str(), u"-x", nullptr, 1)),
              SE_ERR_NOASSOC);
    launches.Result = ERROR_FILE_NOT_FOUND;  // xdg-open is not installed
    EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", u"http://example.org", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    // Only the first open and the web address got as far as a launch. The missing file, the print
    // verb and the extra argument were turned down before it.
    EXPECT_EQ(launches.Calls.size(), 2u);
}

TEST_F(TShellTest, ProgramsStartWithoutAShell) {
    // Through a shell this would make "injected"; as one argument it is a name.
    const std::u16string saved = CurrentDirectory();
    // touch gets a relative name, so the current folder must be the test folder. It belongs to the
    // whole process and is put back afterwards.
    ASSERT_TRUE(SetCurrentDirectoryW(Path("").c_str()));
    // The true argument waits for the program to end. The file checks below need that, and so does
    // the failure reported for "false", which is known only from its exit status.
    EXPECT_EQ(LaunchProgram({"touch", "--", "made;touch injected $(touch injected)"}, true), ERROR_SUCCESS);
    SetCurrentDirectoryW(saved.c_str());
    EXPECT_TRUE(Exists("made;touch injected $(touch injected)"));
    EXPECT_FALSE(Exists("injected"));
    EXPECT_EQ(LaunchProgram({"false"}, true), ERROR_GEN_FAILURE);
    EXPECT_EQ(LaunchProgram({"/nonexistent/program"}, true), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(LaunchProgram({}, false), ERROR_INVALID_PARAMETER);
}

TEST_F(TShellTest, ShowItemAsksTheFileManagerThenOpensTheFolder) {
    Put("a,b c.txt", "");
    TLaunchRecorder launches;
    EXPECT_EQ(ShowItemInFolder(Path("a,b c.txt")), ERROR_SUCCESS);
    ASSERT_EQ(launches.Calls.size(), 1u);
    EXPECT_EQ(launches.Calls[0][0], "dbus-send");
    // Entry 7 of the dbus-send command carries the item as a file URI built from the resolved
    // path.
    EXPECT_EQ(launches.Calls[0][7], "array:string:" + FileUriOfPath(CanonicalPathNative() + "/a,b c.txt"));
    // The search starts at 13, the length of "array:string:". A bare comma in the file name would
    // make two items out of one.
    EXPECT_EQ(launches.Calls[0][7].find(',', 13), std::string::npos);  // dbus-send splits items at commas

    launches.Calls.clear();
    launches.Result = ERROR_GEN_FAILURE;  // no file manager answers
    ShowItemInFolder(Path("a,b c.txt"));
    // The failed request is still recorded, so the fallback is the second call. It opens the
    // folder that holds the item.
    ASSERT_EQ(launches.Calls.size(), 2u);
    EXPECT_EQ(launches.Calls[1], (std::vector<std::string>{"xdg-open", Root.string()}));

    launches.Calls.clear();
    // With no such item there is nothing to select, so the file manager is not asked and the only
    // launch is xdg-open.
    ShowItemInFolder(Path("missing.txt"));
    ASSERT_EQ(launches.Calls.size(), 1u);
    EXPECT_EQ(launches.Calls[0][0], "xdg-open");
}

TEST(FileUris, RoundTrip) {
    // A local URI may have an empty host, "localhost" or no host part at all. A cut-off escape
    // such as "%2" fails, and so does "%00", because a zero byte would end the path early for
    // system calls.
    const struct {
        std::string Uri;
        bool Ok;
        std::string Path;
    } cases[] = {
            {"file:///tmp/a%20b", true, "/tmp/a b"},
            {"file://localhost/x", true, "/x"},
            {"file:/x/%C3%A9", true, "/x/\xC3\xA9"},
            {"FILE:///x", true, "/x"},
            {"file://host/x", false, ""},
            {"file:///x%2", false, ""},
            {"file:///x%00y", false, ""},
            {"file:relative", false, ""},
            {"http://x/y", false, ""},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(PathOfFileUri(c.Uri, path), c.Ok) << c.Uri;
        if (c.Ok) {
            EXPECT_EQ(path, c.Path) << c.Uri;
        }
    }
    // Unescaped, "#" and "?" would end the path part of a URI and "%" would start an escape, so
    // this name survives only if both directions agree.
    const std::string odd = "/tmp/\xC3\xA9 #?%;,\"";
    std::string back;
    ASSERT_TRUE(PathOfFileUri(FileUriOfPath(odd), back));
    EXPECT_EQ(back, odd);
}

class TTrashTest : public TShellTest {
protected:
    // Trashed items lie in files/ below this folder, and their records in info/ under the same
    // name plus ".trashinfo".
    std::string TrashFolder() const { return Env("XDG_DATA_HOME") + "/Trash"; }
    // A record that does not exist reads as an empty string, so the comparison fails with a
    // message instead of stopping the run.
    std::string InfoOf(const std::string& name) const {
        std::ifstream in(TrashFolder() + "/info/" + name + ".trashinfo");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A rename cannot cross file systems, and the test looks for its items in the trash of the
    // data folder. A failed stat counts as a different device, which skips the test.
    bool SameDeviceAsData() const {
        struct stat a {
        }, b{};
        return stat(Root.c_str(), &a) == 0 && stat(Env("XDG_DATA_HOME").c_str(), &b) == 0 && a.st_dev == b.st_dev;
    }
};

TEST_F(TTrashTest, ItemsGoToTheTrashWithTheirRecord) {
    if (!SameDeviceAsData()) GTEST_SKIP() << "the data folder lies on another file system";
    const std::string name = "trash me";
    Put(name, "content");
    ASSERT_EQ(MoveToTrash(Path(name)), ERROR_SUCCESS);
    EXPECT_FALSE(Exists(name));
    std::ifstream kept(TrashFolder() + "/files/" + name);
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "content");
    const std::string info = InfoOf(name);
    const std::string uri = FileUriOfPath(CanonicalPathNative() + "/" + name);
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + uri.substr(7) + "\nDeletionDate=", 0), 0u) << info;
    // 13 is the length of "DeletionDate=", 19 that of the time and 1 the newline, so nothing may
    // follow the date.
    EXPECT_EQ(info.size(), info.find("DeletionDate=") + 13 + 19 + 1) << info;  // YYYY-MM-DDThh:mm:ss

    // The same name again gets a name of its own in the trash.
    Put(name, "second");
    ASSERT_EQ(MoveToTrash(Path(name)), ERROR_SUCCESS);
    // The suffix is ".2" only because the first move took the plain name, which needs a trash
    // without an earlier "trash me".
    EXPECT_TRUE(std::filesystem::exists(TrashFolder() + "/files/" + name + ".2"));

    // A link goes as the link; its target stays.
    Put("target", "keep");
    std::filesystem::create_symlink(Root / "target", Root / "alink");
    ASSERT_EQ(MoveToTrash(Path("alink")), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_symlink(TrashFolder() + "/files/alink"));
    EXPECT_EQ(Get("target"), "keep");

    // A file held open without delete sharing stays.
    Put("held", "x");
    const HANDLE h = Open("held", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(MoveToTrash(Path("held")), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(Exists("held"));
    CloseHandle(h);

    std::filesystem::create_directories(Root / "folder/sub");
    EXPECT_EQ(MoveToTrash(Path("folder")), ERROR_SUCCESS);
    // A folder moves as a whole, with its subfolders.
    EXPECT_TRUE(std::filesystem::is_directory(TrashFolder() + "/files/folder/sub"));
    EXPECT_EQ(MoveToTrash(Path("missing")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(MoveToTrash(u"/"), ERROR_ACCESS_DENIED);
}

TEST_F(TShellTest, DeleteTreeNeverFollowsLinks) {
    std::filesystem::create_directories(Root / "outside");
    Put("outside/precious", "x");
    std::filesystem::create_directories(Root / "tree/a/b");
    Put("tree/a/b/file", "y");
    // On POSIX systems removing a file needs write access to its folder, not to the file, so a
    // read-only file must not stop the deletion.
    std::filesystem::permissions(Root / "tree/a/b/file", std::filesystem::perms::owner_read);
    // The link has to be removed as an entry of its own. Going through it would delete "precious",
    // which lies outside the tree.
    std::filesystem::create_directory_symlink(Root / "outside", Root / "tree/a/link");
    EXPECT_EQ(DeleteTree(Path("tree")), ERROR_SUCCESS);
    EXPECT_FALSE(Exists("tree"));
    EXPECT_EQ(Get("outside/precious"), "x");
    EXPECT_EQ(DeleteTree(Path("tree")), ERROR_FILE_NOT_FOUND);

    Put("plain", "z");
    std::u16string list = Path("plain");
    // pFrom is a list of names closed by an empty one, so it needs two zeros at the end. This adds
    // the first and c_str() supplies the second. The list must outlive op, which only points to
    // it.
    list.push_back(0);
    SHFILEOPSTRUCTW op;
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    EXPECT_EQ(SHFileOperationW(&op), 0);
    EXPECT_FALSE(Exists("plain"));
    op.wFunc = FO_COPY;
    // The operation code alone decides this result: pFrom still names the file that was just
    // deleted.
    EXPECT_EQ(SHFileOperationW(&op), static_cast<int32_t>(ERROR_NOT_SUPPORTED));
}

TEST(DesktopEntries, ValuesAndCommandLinesRoundTrip) {
    // These are the values a plain key=value line would damage: outer spaces are trimmed, a
    // newline ends the line and a backslash starts an escape.
    for (const std::string value :
         {"plain", " leading space", "tab\there", "two\nlines", "back\\slash", "", "%f 100%"}) {
        EXPECT_EQ(UnescapeDesktopValue(EscapeDesktopValue(value)), value) << value;
        EXPECT_EQ(EscapeDesktopValue(value).find('\n'), std::string::npos);
    }
    // Quotes, dollar signs, backquotes and backslashes have a meaning inside a quoted Exec
    // argument, and "%" starts a field code, so each must be escaped to come back unchanged.
    const std::vector<std::vector<std::string>> commands = {
            {"/usr/bin/vellumix"},
            {"/opt/my programs/vellumix", "%/Docs/a b.rtf"},
            {"/x", "quote\"d", "dollar$HOME", "back`tick`", "back\\slash", "100%", "semi;colon"},
    };
    for (const auto& arguments : commands) {
        // Two layers of escaping apply, first for the command line and then for the file. They are
        // undone in reverse order, so a backslash has to survive both.
        const std::string exec = QuoteExecArguments(arguments);
        std::vector<std::string> back;
        // Through the file's value escaping as well.
        ASSERT_TRUE(SplitExecArguments(UnescapeDesktopValue(EscapeDesktopValue(exec)), back)) << exec;
        EXPECT_EQ(back, arguments) << exec;
    }
    std::vector<std::string> arguments;
    // %F stands for files to open. None are given here, so it vanishes and leaves no empty
    // argument.
    EXPECT_TRUE(SplitExecArguments("vellumix --new %F", arguments));
    EXPECT_EQ(arguments, (std::vector<std::string>{"vellumix", "--new"}));
    EXPECT_FALSE(SplitExecArguments("sh -c \"unterminated", arguments));
    // Reserved characters outside quotes make the whole line invalid; they are not passed on as
    // text.
    EXPECT_FALSE(SplitExecArguments("prog $(rm -rf x)", arguments));
    EXPECT_FALSE(SplitExecArguments("prog a;b", arguments));
}

TEST(DesktopEntries, ParseOnlyTheEntryGroup) {
    TDesktopEntry entry;
    ASSERT_TRUE(
            ParseDesktopEntry("# c\n[Other]\nName=No\n[Desktop Entry]\nName = Yes\nName[de]=Ja\nComment=a\\sb\n"
                              "Name=Second\n[Desktop Action x]\nExec=other\n",
                              entry));
    // The first Name wins over the later one, the spaces around "=" are dropped, and Name[de]
    // counts as a separate key.
    EXPECT_EQ(entry.Get("Name"), "Yes");
    EXPECT_EQ(entry.Get("Comment"), "a b");
    // Exec stands in the action group that follows, which must not leak into the entry.
    EXPECT_FALSE(entry.Has("Exec"));
    EXPECT_FALSE(ParseDesktopEntry("[Other]\nName=x\n", entry));
    // The header line makes the text 16 bytes longer than the limit.
    EXPECT_FALSE(ParseDesktopEntry("[Desktop Entry]\n" + std::string(kMaxDesktopEntrySize, 'x'), entry));
}

TEST_F(TShellTest, ShortcutsRoundTrip) {
    Put("program", "#!/bin/sh\n");
    std::filesystem::permissions(Root / "program", std::filesystem::perms::owner_all);
    // The leading "%", the quotes, the accents and the double space each have to pass through both
    // layers of escaping.
    const TShortcut toProgram{Path("program"), u"%/My Docs/\u00e9t\u00e9 \"1\".rtf", Path(""), u"A  description"};
    ASSERT_TRUE(WriteShortcut(Path("link.desktop"), toProgram));
    TShortcut back;
    ASSERT_TRUE(ReadShortcut(Path("link.desktop"), back));
    EXPECT_EQ(back.Target, toProgram.Target);
    EXPECT_EQ(back.Arguments, toProgram.Arguments);
    EXPECT_EQ(back.WorkingFolder, toProgram.WorkingFolder);
    EXPECT_EQ(back.Description, toProgram.Description);
    EXPECT_NE(Get("link.desktop").find("Type=Application"), std::string::npos);

    // This target was never created and has no arguments, and it is stored as a link. The "#" in
    // its name would start a fragment if the address were not encoded.
    const TShortcut toDocument{Path("report #1.rtf"), u"", u"", u""};
    ASSERT_TRUE(WriteShortcut(Path("doc.desktop"), toDocument));
    EXPECT_NE(Get("doc.desktop").find("Type=Link"), std::string::npos);
    // back still holds the values of the first shortcut, so the empty Arguments below show that
    // reading clears what the file does not set.
    ASSERT_TRUE(ReadShortcut(Path("doc.desktop"), back));
    EXPECT_EQ(back.Target, toDocument.Target);
    EXPECT_TRUE(back.Arguments.empty());

    // The bare backquotes make the Exec line impossible to split, and the shortcut as a whole is
    // then refused.
    Put("broken.desktop", "[Desktop Entry]\nType=Application\nExec=prog `x`\n");
    EXPECT_FALSE(ReadShortcut(Path("broken.desktop"), back));
    EXPECT_FALSE(ReadShortcut(Path("missing.desktop"), back));
}

}  // namespace
}  // namespace vlx::test
