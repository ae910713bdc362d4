// Document projects: the file's text form both ways, the loading of a
// project by the dispatcher (the active document, read-only requests, a
// project carried to another drive, a modified document that refuses to
// close), saving without touching an unchanged file, the kept session, and
// the bad files a project may be.

#include "ui/docwindow/doc_projects.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/state_flags.h"
#include "foundation/command_line.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "ui/docwindow/doc_dispatcher.h"

namespace vlx::test {
namespace {

namespace fs = std::filesystem;

// Checks project files mostly through the dispatcher: a test writes documents and a project under
// Root, calls OpenFile, then compares the open names, the active document, the current project and
// the number of messages. The first three tests call the text and path functions directly instead.
// SetUp replaces process-wide state such as the home folder, the command line and the message box
// hook, and TearDown undoes what would reach the next test. No message box waits for a user: the
// hook records the text and replies from a queue, or with a default once the queue is empty.
class TProjectTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        // This folder is what "%" abbreviates in a project's text, so it has to be set before a
        // project is formatted or parsed.
        HomeFolderSetting = Path("home/");
        fs::create_directories(Root / "home");
        fs::create_directories(Root / "docs");
        ResetDataFolders();
        // Only a program name and no file, so that OpenStartupDocuments has just the kept session
        // to open.
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        InstallDocDispatcher();
        // The session test sets a reload flag and KeepSession fills DocsToReload, so the options
        // are copied here and put back in TearDown.
        savedLoadSave = LoadSaveOptions;
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t buttons) {
            messages.emplace_back(text);
            if (!answers.empty()) {
                const int32_t answer = answers.front();
                answers.pop_front();
                return answer;
            }
            // Bit 8 is tested before bit 2, so a box with both (10) gets Cancel, one with 2 alone
            // gets No, and one with neither gets OK.
            return (buttons & 8) ? kResultCancel : (buttons & 2) ? kResultNo : kResultOK;
        };
    }
    void TearDown() override {
        SetCurrentProject(nullptr);
        ProjectMountPoint = nullptr;
        // The hook is still in place here, so a question asked while closing is answered. The
        // dispatcher is uninstalled only after its documents and counters are cleared.
        DocDispatcher()->CloseAllDocuments();
        DocDispatcher()->OpenedCount = 0;
        DocDispatcher()->DocumentToActivate.clear();
        DispatcherStateFlags = 0;
        UninstallDocDispatcher();
        MessageBoxHook = nullptr;
        LoadSaveOptions = savedLoadSave;
        HomeFolderSetting.clear();
        // Has to follow the clearing of the setting, or the folders would be reset while the
        // test's home folder still applied.
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
    // Writes the file and returns its full path, the same form TDoc::FileName has, so the result
    // can be compared with OpenNames directly.
    std::u16string Doc(std::string_view name, std::string_view content = "{\\rtf1\\ansi words\\par}") {
        Put(name, content);
        return Path(name);
    }
    // This is the dispatcher's own list, not a copy, so an index into it holds only until a
    // document is opened or closed.
    const std::vector<TDoc*>& Docs() { return DocDispatcher()->Documents(); }
    std::vector<std::u16string> OpenNames() {
        std::vector<std::u16string> names;
        for (TDoc* doc : Docs()) names.push_back(doc->FileName);
        return names;
    }

    // The texts in the order they were asked for. A test that loads twice clears them in between,
    // because the checks count them.
    std::vector<std::string> messages;
    // One reply is taken from the front for each box, so the queue must be filled before the call
    // that asks.
    std::deque<int32_t> answers;
    TLoadSaveOptions savedLoadSave;
};

TEST_F(TProjectTest, TheTextFormBothWays) {
    const std::string home = Native("home/");
    struct TCase {
        std::vector<TProjectEntry> Entries;
        std::string Bytes;
    };
    const TCase cases[] = {
            {{{u"/data/a.rtf", false, false}, {u"/data/b.docx", true, true}}, "/data/a.rtf\r\n*/data/b.docx!r"},
            {{{Utf8ToUtf16(home + "c.rtf"), false, false}}, "%c.rtf"},
            {{{u"/data/a.rtf", true, false}, {u"/data/caf\u00e9.rtf", false, false}},
             "\xEF\xBB\xBF*/data/a.rtf\r\n/data/caf\xC3\xA9.rtf"},
            {{}, ""},
    };
    for (const TCase& c : cases) {
        const std::string bytes = FormatProjectText(c.Entries);
        EXPECT_EQ(bytes, c.Bytes);
        // The project path lies in an unrelated folder, so the paths come back equal only if
        // absolute and "%" names ignore it.
        const std::vector<TProjectEntry> back = ParseProjectText(bytes, u"/elsewhere/p.vdpr");
        // Must stop the test on a mismatch, since the loop indexes c.Entries by the size of back.
        ASSERT_EQ(back.size(), c.Entries.size()) << c.Bytes;
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].Path, c.Entries[i].Path);
            EXPECT_EQ(back[i].Active, c.Entries[i].Active);
            EXPECT_EQ(back[i].ReadOnly, c.Entries[i].ReadOnly);
        }
    }
}

TEST_F(TProjectTest, ReadingLinesEncodingsAndRelativePaths) {
    // Relative names are the project folder's, with or without a folder;
    // CR, LF and CR LF end lines; empty lines are skipped; UTF-8 without
    // the mark is UTF-8, other text the 8-bit code page.
    const std::vector<TProjectEntry> entries =
            ParseProjectText("a.rtf\rsub/b.rtf\n\r\n*caf\xC3\xA9.rtf\r\n", u"/p/q/project.vdpr");
    // "a.rtf" ends with CR and "sub/b.rtf" with LF. The CR LF after that is an empty line, which
    // leaves three entries and not four.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Path, u"/p/q/a.rtf");
    EXPECT_EQ(entries[1].Path, u"/p/q/sub/b.rtf");
    EXPECT_EQ(entries[2].Path, u"/p/q/caf\u00e9.rtf");
    EXPECT_TRUE(entries[2].Active);
    const std::vector<TProjectEntry> latin = ParseProjectText("/x/caf\xE9.rtf", u"/p/project.vdpr");
    ASSERT_EQ(latin.size(), 1u);
    EXPECT_EQ(latin[0].Path, u"/x/caf\u00e9.rtf");
    // At most the first 100 lines count.
    std::string many;
    for (int i = 0; i < 10000; ++i) many += "/d/" + std::to_string(i) + ".rtf\r\n";
    const std::vector<TProjectEntry> first = ParseProjectText(many, u"/p/project.vdpr");
    // The names count from 0, so the hundredth and last line kept is /d/99.rtf.
    ASSERT_EQ(first.size(), kMaxProjectLines);
    EXPECT_EQ(first.back().Path, u"/d/99.rtf");
    EXPECT_TRUE(IsProjectText("a\r\nb\n"));
    // Line ends are the control characters a project may hold; a tab, a zero byte, 1A, 03 and 04
    // each rule it out. The explicit length 3 keeps the zero byte from ending the string early.
    for (const std::string& binary :
         {std::string("a\tb"), std::string("a\0b", 3), std::string("\x1A"), std::string("PK\x03\x04")})
        EXPECT_FALSE(IsProjectText(binary));
}

TEST_F(TProjectTest, RelocationReplacesTheMountPoint) {
    struct TCase {
        const char16_t* Path;
        const char16_t* Mount;
        const char16_t* Want;
    };
    // The new mount point takes the place of /media/u/OLD and docs/a.rtf is kept; a slash at its
    // end makes no difference. The path stays as it is for the root mount, for the short /mnt and
    // for a relative name.
    const TCase cases[] = {
            {u"/media/u/OLD/docs/a.rtf", u"/media/u/NEW", u"/media/u/NEW/docs/a.rtf"},
            {u"/media/u/OLD/docs/a.rtf", u"/media/u/NEW/", u"/media/u/NEW/docs/a.rtf"},
            {u"/media/u/OLD/docs/a.rtf", u"/", u"/media/u/OLD/docs/a.rtf"},
            {u"/mnt", u"/media/u/NEW", u"/mnt"},
            {u"relative/a.rtf", u"/media/u/NEW", u"relative/a.rtf"},
    };
    for (const TCase& c : cases) EXPECT_EQ(RelocateToMountPoint(c.Path, c.Mount), c.Want) << Utf16ToUtf8(c.Path);
    EXPECT_EQ(MountPointOf(u"/"), u"/");
    // Neither "missing" nor the file exists, yet the answer must still be a folder above docs.
    const std::u16string mount = MountPointOf(Path("docs/missing/deeper.rtf"));
    // The added slash makes the match end at a whole folder name, so /a would not pass for /ab.
    // The root already ends with one.
    EXPECT_TRUE(Path("docs/").starts_with(mount == u"/" ? u"/" : mount + u"/"));
}

TEST_F(TProjectTest, OpensTheListedDocumentsTheMarkedOneActive) {
    const std::u16string a = Doc("docs/a.rtf"), b = Doc("docs/b.rtf"), c = Doc("docs/c.txt", "text\n");
    // Five lines, of which three can open: missing.rtf does not exist and p.vdpr is the project
    // itself. The relative names are looked up in docs.
    Put("docs/p.vdpr", "a.rtf\r\n*b.rtf\r\nc.txt!r\r\nmissing.rtf\r\np.vdpr\r\n");
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("docs/p.vdpr")));
    EXPECT_EQ(OpenNames(), (std::vector<std::u16string>{a, b, c}));
    ASSERT_NE(ActiveDocument(), nullptr);
    EXPECT_EQ(ActiveDocument()->FileName, b);
    EXPECT_TRUE(Docs()[2]->State(kStateReadOnly));
    EXPECT_FALSE(Docs()[0]->State(kStateReadOnly));
    ASSERT_NE(CurrentProject(), nullptr);
    EXPECT_EQ(CurrentProject()->FileName, Path("docs/p.vdpr"));
    EXPECT_EQ(ProjectDisplayName(*CurrentProject()), u"p");
    // The missing document was reported; the project's own name opened nothing.
    EXPECT_EQ(messages.size(), 1u);
    // The flag belongs to the loading alone and must be clear again once OpenFile returns.
    EXPECT_FALSE(DispatcherStateFlags & kDispatchProject);
    // Opening it again is ignored.
    EXPECT_FALSE(DocDispatcher()->OpenFile(Path("docs/p.vdpr")));
}

TEST_F(TProjectTest, SavingAnUnchangedProjectLeavesTheFileAlone) {
    const std::u16string a = Doc("docs/a.rtf"), b = Doc("docs/b.rtf");
    // Written exactly as Save would format it: full paths, as docs is outside the home folder, the
    // first document marked, and no line end after the last.
    Put("docs/p.vdpr", "*" + Native("docs/a.rtf") + "\r\n" + Native("docs/b.rtf"));
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("docs/p.vdpr")));
    const std::string file = Native("docs/p.vdpr");
    // Sets both file times far in the past, so that any rewrite would show as a newer modification
    // time.
    const timespec old[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    ASSERT_TRUE(CurrentProject()->Save(CurrentProject()->FileName));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000);
    // A change is written, through a temporary file that does not stay.
    ActivateDocument(Docs()[1]);
    ASSERT_TRUE(CurrentProject()->Save(CurrentProject()->FileName));
    EXPECT_EQ(Get("docs/p.vdpr"), Native("docs/a.rtf") + "\r\n*" + Native("docs/b.rtf"));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(Root / "docs")) files += entry.is_regular_file();
    // The two documents and the project; a temporary file left behind would make four.
    EXPECT_EQ(files, 3u);
}

TEST_F(TProjectTest, AModifiedDocumentThatRefusesLeavesEverythingAsItWas) {
    const std::u16string open = Doc("docs/open.rtf");
    ASSERT_TRUE(DocDispatcher()->OpenFile(open));
    Docs()[0]->SetModified(true);
    Doc("docs/a.rtf");
    Put("docs/p.vdpr", "a.rtf");
    // The reply to the question about the modified document. Cancel must stop the load before
    // anything is closed, and the single message shows that nothing else was asked.
    answers = {kResultCancel};
    EXPECT_FALSE(DocDispatcher()->OpenFile(Path("docs/p.vdpr")));
    EXPECT_EQ(OpenNames(), std::vector<std::u16string>{open});
    EXPECT_EQ(CurrentProject(), nullptr);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(TProjectTest, ACarriedProjectOpensFromItsNewDrive) {
    fs::create_directories(Root / "NEW" / "docs");
    Doc("NEW/docs/a.rtf");
    Doc("NEW/docs/b.rtf");
    Put("NEW/p.vdpr", Native("OLD/docs/a.rtf") + "\r\n*" + Native("OLD/docs/b.rtf"));
    // The old drive was mounted at Root/OLD, the project's drive is Root/NEW.
    ProjectMountPoint = [this](std::u16string_view) { return Path("NEW"); };
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("NEW/p.vdpr")));
    EXPECT_EQ(OpenNames(), (std::vector<std::u16string>{Path("NEW/docs/a.rtf"), Path("NEW/docs/b.rtf")}));
    EXPECT_EQ(ActiveDocument()->FileName, Path("NEW/docs/b.rtf"));
    // The first project and its documents have to go, or they would appear among the names checked
    // for q.vdpr.
    SetCurrentProject(nullptr);
    DocDispatcher()->CloseAllDocuments();
    // One of them only at the old place: none is relocated.
    fs::create_directories(Root / "OLD" / "docs");
    Doc("OLD/docs/c.rtf");
    // NEW/docs/a.rtf exists, but c.rtf is found at its old path, so both paths are kept. Then
    // a.rtf is missing under OLD, which gives the one message.
    Put("NEW/q.vdpr", Native("OLD/docs/a.rtf") + "\r\n" + Native("OLD/docs/c.rtf"));
    messages.clear();
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("NEW/q.vdpr")));
    EXPECT_EQ(OpenNames(), std::vector<std::u16string>{Path("OLD/docs/c.rtf")});
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(TProjectTest, BadProjectFilesChangeNothing) {
    const std::u16string open = Doc("docs/open.rtf");
    ASSERT_TRUE(DocDispatcher()->OpenFile(open));
    // The length 9 is seven characters of text and line end plus the two control bytes that make
    // the file binary.
    Put("docs/binary.vdpr", std::string("a.rtf\r\n\x01\x02", 9));
    Put("docs/huge.vdpr", std::string(kMaxProjectFileSize + 1, 'a'));
    fs::create_directories(Root / "docs" / "folder.vdpr");
    struct TCase {
        const char* Name;
        size_t Messages;
    };
    // The binary file is refused silently, while the one a byte over the limit, the absent one and
    // the folder are each reported once.
    for (const TCase& c : {TCase{"docs/binary.vdpr", 0}, TCase{"docs/huge.vdpr", 1}, TCase{"docs/absent.vdpr", 1},
                           TCase{"docs/folder.vdpr", 1}}) {
        messages.clear();
        EXPECT_FALSE(DocDispatcher()->OpenFile(Path(c.Name))) << c.Name;
        EXPECT_EQ(messages.size(), c.Messages) << c.Name;
        EXPECT_EQ(OpenNames(), std::vector<std::u16string>{open}) << c.Name;
        EXPECT_EQ(CurrentProject(), nullptr);
    }
}

TEST_F(TProjectTest, AProjectInTheSessionReopensAtStartUp) {
    const std::u16string a = Doc("docs/a.rtf"), b = Doc("docs/b.rtf");
    Put("docs/p.vdpr", "*a.rtf\r\nb.rtf");
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("docs/p.vdpr")));
    // Called while the project is current, so the session keeps the project's path in place of the
    // paths of a.rtf and b.rtf.
    DocDispatcher()->KeepSession();
    EXPECT_EQ(ParseDocsToReload(LoadSaveOptions.DocsToReload), std::vector<std::u16string>{Path("docs/p.vdpr")});
    SetCurrentProject(nullptr);
    DocDispatcher()->CloseAllDocuments();
    // Without this flag the kept list would not be reopened. The project and its documents were
    // dropped above, so whatever is open afterwards came from the session.
    LoadSaveOptions.Flags |= kLoadSaveReloadDocs;
    DocDispatcher()->OpenStartupDocuments();
    EXPECT_EQ(OpenNames(), (std::vector<std::u16string>{a, b}));
    ASSERT_NE(CurrentProject(), nullptr);
    EXPECT_EQ(CurrentProject()->FileName, Path("docs/p.vdpr"));
    EXPECT_EQ(ActiveDocument()->FileName, a);
}

}  // namespace
}  // namespace vlx::test
