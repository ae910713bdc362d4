/*
 * Runs the uninstaller and the file type registration against a temporary folder tree and checks
 * what is left on disk. The removal test feeds a hand-written install log to RemoveInstalledFiles
 * and runs it three times on the same tree, so each stage depends on what the one before left
 * behind. The other tests use TLaunchRecorder to see which programs would be started.
 */
#include "foundation/installer.h"

#include "foundation/folders.h"
#include "foundation/strings.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "tests/platform/shell/shell_test_support.h"

namespace vlx::test {
namespace {

// An unset variable gives an empty string, since a std::string must not be built from a null
// pointer.
std::string Env(const char* name) { return getenv(name) ? getenv(name) : ""; }

using TInstallerTest = TKernelFolderTest;

TEST_F(TInstallerTest, TheUninstallerStaysInsideTheProgramFolder) {
    std::filesystem::create_directories(Root / "program/sub");
    std::filesystem::create_directories(Root / "outside");
    std::filesystem::create_directories(Root / "program/empty");
    for (const char* name : {"program/vellumix", "program/sub/a.dat", "program/keep-unlisted", "outside/victim",
                             "outside/victim2", "program2-file"})
        Put(name, "x");
    // Both links lie inside the program folder but point outside it. Following either one during
    // removal would reach the files in outside.
    std::filesystem::create_directory_symlink(Root / "outside", Root / "program/escape");
    std::filesystem::create_symlink(Root / "outside/victim2", Root / "program/filelink");

    TStringList* log = NewWideStringList();
    // Folders are listed before the files in them, as an installer would log them. Since
    // program/sub must be gone after one run, its removal cannot simply follow the order of the
    // log.
    const std::vector<std::string> lines = {
            "Made Dir: " + Native("program"),
            "Made Dir: " + Native("program/sub"),
            "Made Dir: " + Native("program/empty"),
            "File Copy: " + Native("program/vellumix"),  // the running program file itself
            "File Copy: " + Native("program/sub/a.dat"),
            "File Copy: " + Native("program/filelink"),           // removed as a link
            "File Copy: " + Native("outside/victim"),             // outside
            "File Copy: " + Native("program/../outside/victim"),  // escape through ".."
            "File Copy: " + Native("program/escape/victim"),      // escape through a link
            "Made Dir: " + Native("program/escape"),              // a link, not a folder
            "File Copy: " + Native("program2-file"),              // a look-alike prefix
            "File Copy: relative/path",
            "File Copy: C:\\Program Files\\Vellumix\\x.exe",
            "Made Dir: /",
            "Some other line",
    };
    for (const std::string& line : lines) log->AddW(U16(line));
    // The result counts refused lines: two that name outside/victim, two that involve the escape
    // link, program2-file, the relative path, the C: path and the root folder.
    EXPECT_EQ(RemoveInstalledFiles(Path("program"), *log), 8);
    EXPECT_FALSE(Exists("program/vellumix"));
    EXPECT_FALSE(Exists("program/sub"));
    EXPECT_FALSE(Exists("program/empty"));
    EXPECT_FALSE(Exists("program/filelink"));
    EXPECT_TRUE(Exists("program/keep-unlisted"));  // so the folder itself stays
    EXPECT_TRUE(Exists("program/escape"));
    EXPECT_EQ(Get("outside/victim"), "x");
    EXPECT_EQ(Get("outside/victim2"), "x");
    EXPECT_EQ(Get("program2-file"), "x");

    // Once the folder is empty it goes as well. Lines whose folder is gone
    // cannot be placed and count as refused.
    std::filesystem::remove(Root / "program/keep-unlisted");
    // This removes the link itself, not the folder it points to.
    std::filesystem::remove(Root / "program/escape");
    // Again eight, but a different mix: program/sub/a.dat is now refused because its folder is
    // gone, while program/escape, no longer a link, is not.
    EXPECT_EQ(RemoveInstalledFiles(Path("program"), *log), 8);
    EXPECT_FALSE(Exists("program"));
    // Without the program folder nothing is touched.
    EXPECT_EQ(RemoveInstalledFiles(Path("program"), *log), log->Count);
    delete log;
}

TEST_F(TInstallerTest, FileTypesRegisterForTheUser) {
    // The recorder must exist before the registration, whose two launches are checked below.
    TLaunchRecorder launches;
    const std::string entry = Env("XDG_DATA_HOME") + "/applications/vellumix.desktop";
    const std::string package = Env("XDG_DATA_HOME") + "/mime/packages/vellumix.xml";
    ASSERT_TRUE(RegisterFileTypes(false));
    std::ifstream in(entry);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("MimeType=application/rtf;"), std::string::npos);
    EXPECT_NE(text.str().find("Exec=\"" + Utf16ToUtf8(ProgramFile) + "\" %F"), std::string::npos) << text.str();
    EXPECT_TRUE(std::filesystem::exists(package));
    // A fatal check, because the next line reads the first entry and must not run on an empty
    // list.
    ASSERT_EQ(launches.Calls.size(), 2u);
    EXPECT_EQ(launches.Calls[0][0], "update-mime-database");

    // Passing true undoes the registration, so both files written above must disappear.
    ASSERT_TRUE(RegisterFileTypes(true));
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(std::filesystem::exists(package));
}

TEST(Installer, UninstallingNeedsAnAnswer) {
    TLaunchRecorder launches;
    Uninstall();  // the question goes unanswered here, so nothing happens
    EXPECT_TRUE(launches.Calls.empty());
}

}  // namespace
}  // namespace vlx::test
