// The save commands on documents opened from files: moving instead of
// writing, imported documents and files in the temporary folder going to
// Save As, other open documents' files never overwritten, Save Copy leaving
// the document alone, failed saves keeping the old file, and the read-only
// toggle giving back only the owner's write permission.

#include "ui/shell/save_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/caret.h"
#include "document/document.h"
#include "document/state_flags.h"
#include "formats/save.h"
#include "foundation/command_line.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "tests/document/undo_test_util.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"

namespace vlx::test {
namespace {

namespace fs = std::filesystem;

constexpr char kRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Original text\\par}";

class SaveCommandsTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        HomeFolderSetting = Path("");
        ResetDataFolders();
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        InstallDocDispatcher();
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t buttons) {
            messages.emplace_back(text);
            // Yes keeps plain text plain; files and folders are not retried.
            return (buttons & 8) ? kResultCancel : (buttons & 2) ? kResultYes : kResultOK;
        };
        ChooseSaveFileName = [this](TDoc&, TSaveDialogRequest& request) {
            asked.push_back(request);
            if (names.empty()) return false;
            request.FileName = names.front().first;
            request.Move = names.front().second;
            if (FormatOfFileName(request.FileName) >= 0) request.Format = FormatOfFileName(request.FileName);
            names.pop_front();
            return true;
        };
        LastSaveFolder.clear();
    }
    void TearDown() override {
        DocDispatcher()->CloseAllDocuments();
        DocDispatcher()->OpenedCount = 0;
        UninstallDocDispatcher();
        ChooseSaveFileName = nullptr;
        MessageBoxHook = nullptr;
        HomeFolderSetting.clear();
        ResetDataFolders();
        LastSaveFolder.clear();
        TKernelFolderTest::TearDown();
    }
    TDoc* OpenPath(const std::u16string& path) {
        if (!DocDispatcher()->OpenFile(path)) return nullptr;
        return DocDispatcher()->Documents().back();
    }
    TDoc* Open(std::string_view name, std::string_view content) {
        Put(name, content);
        return OpenPath(Path(name));
    }
    void Type(TDoc& doc, std::u16string_view text) {
        TStream s;
        s.Text(std::u16string(text));
        DoInOperation(doc, MakeInsert(doc, 0, 0, s));
    }
    uint8_t Run(TDoc& doc, int32_t id) {
        CommandManager().PushCommandTarget(&doc);
        uint8_t result = 255;
        switch (id) {
            case 180: result = SaveCommand(doc); break;
            case 200: result = SaveAs(doc, doc.FileName, true); break;
            case 203: result = SaveCopyAs(doc); break;
            default: ExecuteSaveCommand(id); break;
        }
        CommandManager().PopCommandTarget();
        return result;
    }

    std::deque<std::pair<std::u16string, bool>> names;  // the dialog's answers: name, "Move file"
    std::vector<TSaveDialogRequest> asked;
    std::vector<std::string> messages;
};

TEST_F(SaveCommandsTest, AnUnmodifiedDocumentIsMovedAndAModifiedOneWrittenBeforeTheOldFileGoes) {
    TDoc* doc = Open("a.rtf", kRtf);
    ASSERT_NE(doc, nullptr);
    names = {{Path("b.rtf"), true}};
    EXPECT_EQ(Run(*doc, 200), kSaveCommandDone);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].OfferMove);
    // Moved, not written again: the very bytes.
    EXPECT_FALSE(fs::exists(Native("a.rtf")));
    EXPECT_EQ(Get("b.rtf"), kRtf);
    EXPECT_EQ(doc->FileName, Path("b.rtf"));

    Type(*doc, u"New ");
    names = {{Path("c.rtf"), true}};
    EXPECT_EQ(Run(*doc, 200), kSaveCommandDone);
    EXPECT_FALSE(fs::exists(Native("b.rtf")));
    EXPECT_NE(Get("c.rtf").find("New"), std::string::npos);
    EXPECT_NE(Get("c.rtf").find("Original text"), std::string::npos);
    EXPECT_FALSE(doc->Modified);
}

TEST_F(SaveCommandsTest, AnImportedDocumentGoesToSaveAsInASavableFormat) {
    fs::copy_file(fs::path(VLX_CORPUS) / "odt" / "formatcorpus__lorem-ipsum.oo3.2.odt", Native("lorem.odt"));
    TDoc* doc = OpenPath(Path("lorem.odt"));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Format, kFormatOdt);
    EXPECT_EQ(Run(*doc, 180), kSaveCommandDeclined);  // the dialog is cancelled
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(IsSavableFormat(asked[0].Format));
    EXPECT_EQ(asked[0].FileName, Path("lorem.rtf"));
    EXPECT_FALSE(asked[0].OfferMove);

    names = {{Path("lorem.rtf"), false}};
    EXPECT_EQ(Run(*doc, 180), kSaveCommandDone);
    EXPECT_EQ(doc->Format, kFormatRtf);
    EXPECT_EQ(doc->FileName, Path("lorem.rtf"));
    EXPECT_TRUE(fs::exists(Native("lorem.odt")));
}

TEST_F(SaveCommandsTest, AFileInTheTemporaryFolderIsOfferedInTheLastSaveFolder) {
    const std::u16string temp = GetTempFolder() + u"handed-over.rtf";
    {
        std::ofstream out(Utf16ToUtf8(temp), std::ios::binary);
        out << kRtf;
    }
    TDoc* doc = OpenPath(temp);
    ASSERT_NE(doc, nullptr);
    Type(*doc, u"x");
    LastSaveFolder = Path("") + u"/";
    EXPECT_EQ(Run(*doc, 180), kSaveCommandDeclined);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].FileName, LastSaveFolder + u"handed-over.rtf");
    DocDispatcher()->CloseAllDocuments();
    fs::remove(Utf16ToUtf8(temp));
}

// Neither by its name nor through a link: the dialog says so and asks again.
TEST_F(SaveCommandsTest, AnotherOpenDocumentsFileIsNeverOverwritten) {
    TDoc* a = Open("a.txt", "First\n");
    TDoc* b = Open("b.txt", "Second\n");
    ASSERT_TRUE(a && b);
    fs::create_symlink(Native("b.txt"), Native("link.txt"));
    Type(*a, u"Changed ");
    names = {{Path("b.txt"), false}, {Path("link.txt"), false}};
    EXPECT_EQ(Run(*a, 200), kSaveCommandDeclined);
    EXPECT_EQ(asked.size(), 3u);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("You cannot overwrite open documents."), std::string::npos);
    EXPECT_EQ(Get("b.txt"), "Second\n");
    EXPECT_TRUE(a->Modified);
    EXPECT_EQ(a->FileName, Path("a.txt"));
}

// The copy names the user as the one who saved it; the document's own
// information (last saved by, modification time, title) stays.
TEST_F(SaveCommandsTest, SaveCopyLeavesTheNameTheModifiedMarkTheFormatAndTheDocumentInfo) {
    const TValueScope user(GeneralOptions.UsrName, std::u16string(u"Copier"));
    TDoc* doc = Open("notes.rtf",
                     "{\\rtf1\\ansi{\\info{\\title Notes}{\\operator Writer}{\\revtim\\yr2020\\mo5\\dy4}}"
                     "Some notes\\par}");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Props.LastSavedBy, u"Writer");
    const TDocProps props = doc->Props;
    const std::string original = Get("notes.rtf");
    Type(*doc, u"More ");
    names = {{Path("copy.txt"), false}, {Path("copy.rtf"), false}};
    for (const char* copy : {"copy.txt", "copy.rtf"}) {
        SCOPED_TRACE(copy);
        EXPECT_EQ(Run(*doc, 203), kSaveCommandDone);
        EXPECT_EQ(doc->FileName, Path("notes.rtf"));
        EXPECT_TRUE(doc->Modified);
        EXPECT_EQ(doc->Format, kFormatRtf);
        EXPECT_EQ(doc->Props.LastSavedBy, props.LastSavedBy);
        EXPECT_EQ(doc->Props.Title, props.Title);
        EXPECT_EQ(doc->Props.ModificationTime, props.ModificationTime);
        EXPECT_EQ(Get("notes.rtf"), original);
        EXPECT_NE(Get(copy).find("More Some notes"), std::string::npos);
    }
    EXPECT_EQ(Get("copy.txt").find("{\\rtf"), std::string::npos);
    EXPECT_NE(Get("copy.rtf").find("Copier"), std::string::npos) << "the copy names who saved it";

    // A save of the document itself makes the user the last to save it.
    EXPECT_EQ(Run(*doc, 180), kSaveCommandDone);
    EXPECT_EQ(doc->Props.LastSavedBy, u"Copier");
    EXPECT_FALSE(doc->Modified);
}

// A save that fails leaves the document's information as it was.
TEST_F(SaveCommandsTest, AFailedSaveLeavesTheDocumentInfo) {
    const TValueScope user(GeneralOptions.UsrName, std::u16string(u"Someone"));
    TDoc* doc = Open("info.rtf", "{\\rtf1\\ansi{\\info{\\operator Writer}}Text\\par}");
    ASSERT_NE(doc, nullptr);
    Type(*doc, u"Changed ");
    fs::create_directory(Native("folder.rtf"));
    names = {{Path("folder.rtf"), false}};
    EXPECT_NE(Run(*doc, 200), kSaveCommandDone);
    EXPECT_EQ(doc->Props.LastSavedBy, u"Writer");
    EXPECT_TRUE(doc->Modified);
}

// Targets that cannot be written: each gets a message, the document keeps
// its name and changes, and no file is left behind.
TEST_F(SaveCommandsTest, TargetsThatCannotBeWrittenLeaveTheDocumentAsItWas) {
    TDoc* doc = Open("a.txt", "Text\n");
    ASSERT_NE(doc, nullptr);
    Type(*doc, u"Changed ");
    fs::create_directory(Native("folder.txt"));
    const std::u16string longName = Path(std::string(300, 'n') + ".txt");
    const std::u16string quoted = Path("say \"hi\".txt");
    for (const std::u16string& target : {Path("folder.txt"), longName, Path("line\nbreak.txt"), Path("no/such.txt")}) {
        SCOPED_TRACE(Utf16ToUtf8(target));
        messages.clear();
        names = {{target, false}};
        EXPECT_NE(Run(*doc, 200), kSaveCommandDone);
        EXPECT_FALSE(messages.empty());
        EXPECT_EQ(doc->FileName, Path("a.txt"));
        EXPECT_TRUE(doc->Modified);
    }
    EXPECT_TRUE(fs::is_directory(Native("folder.txt")));
    EXPECT_EQ(Get("a.txt"), "Text\n");
    // Quotes are ordinary characters of a name.
    names = {{quoted, false}};
    EXPECT_EQ(Run(*doc, 200), kSaveCommandDone);
    EXPECT_EQ(Get("say \"hi\".txt"), "Changed Text");
    // No temporary file of a failed save is left.
    for (const auto& e : fs::directory_iterator(Root))
        EXPECT_FALSE(e.path().filename().string().starts_with(".vlx-")) << e.path();
}

// A file system that is full or read-only: the old file stays whole and
// the document stays modified.
TEST_F(SaveCommandsTest, ASaveThatFailsKeepsTheOldFileAndTheChanges) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    fs::create_directory(Native("mnt"));
    const std::string mount = "mount -t tmpfs -o size=64k tmpfs '" + Native("mnt") + "' 2>/dev/null";
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount";
    struct TUnmount {
        std::string Folder;
        ~TUnmount() { (void)std::system(("umount '" + Folder + "' 2>/dev/null").c_str()); }
    } unmount{Native("mnt")};
    const std::string old = "Short text\n";
    Put("mnt/doc.txt", old);
    TDoc* doc = OpenPath(Path("mnt/doc.txt"));
    ASSERT_NE(doc, nullptr);
    // Larger than the file system.
    Type(*doc, std::u16string(80000, u'x'));
    EXPECT_EQ(Run(*doc, 180), kSaveCommandFailed);
    EXPECT_EQ(Get("mnt/doc.txt"), old);
    EXPECT_TRUE(doc->Modified);
    EXPECT_FALSE(messages.empty());

    // Read-only.
    DocDispatcher()->CloseAllDocuments();
    doc = OpenPath(Path("mnt/doc.txt"));
    ASSERT_NE(doc, nullptr);
    Type(*doc, u"More ");
    doc->CloseFileHandle();  // an open file keeps the file system busy
    ASSERT_EQ(std::system(("mount -o remount,ro '" + Native("mnt") + "'").c_str()), 0);
    messages.clear();
    EXPECT_EQ(Run(*doc, 180), kSaveCommandFailed);
    EXPECT_EQ(Get("mnt/doc.txt"), old);
    EXPECT_TRUE(doc->Modified);
    EXPECT_FALSE(messages.empty());
    DocDispatcher()->CloseAllDocuments();
}

// Save Selection As: the selection alone is written, titled with its first
// sentence, in the format chosen; the document keeps its name, text,
// properties and modified mark. A selection inside one table cell is saved
// without the table; several ranges are saved one after another.
TEST_F(SaveCommandsTest, SaveSelectionWritesOnlyTheSelection) {
    TDoc* doc = Open("a.rtf",
                     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First part. Second part.\\par Other text\\par"
                     "\\trowd\\cellx2000\\cellx4000\\intbl Left cell words\\cell\\intbl Right\\cell\\row}");
    ASSERT_NE(doc, nullptr);
    const std::u16string title = doc->Props.Title;
    doc->SelectRange(0, 0, 0, 18, 0);  // "First part. Second"
    names = {{Path("sel.rtf"), false}};
    CommandManager().PushCommandTarget(doc);
    EXPECT_EQ(SaveSelectionAs(*doc), kSaveCommandDone);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, u"Save Selection As");
    EXPECT_EQ(asked[0].FileName, Path("Doc01.rtf"));
    EXPECT_EQ(doc->FileName, Path("a.rtf"));
    EXPECT_EQ(doc->Props.Title, title);
    EXPECT_FALSE(doc->Modified);
    const std::string saved = Get("sel.rtf");
    EXPECT_NE(saved.find("First part. Second"), std::string::npos);
    EXPECT_EQ(saved.find("Other text"), std::string::npos);
    EXPECT_NE(saved.find("First part"), saved.rfind("First part")) << "the title names the first sentence";

    // Plain text, a selection inside a table cell.
    int32_t cellPar = -1;
    for (int32_t p = 0; p < doc->Pars.Count; ++p)
        if (IsTablePar(*doc, p) && TextBetween(*doc, ParRange(*doc, p), 0).starts_with(u"Left")) cellPar = p;
    ASSERT_GE(cellPar, 0);
    doc->SelectRange(cellPar, 5, 0, 10, cellPar);  // "cell "
    names = {{Path("cell.rtf"), false}};
    EXPECT_EQ(SaveSelectionAs(*doc), kSaveCommandDone);
    const std::string cell = Get("cell.rtf");
    EXPECT_NE(cell.find("cell"), std::string::npos);
    EXPECT_EQ(cell.find("\\intbl"), std::string::npos) << cell;
    EXPECT_EQ(cell.find("\\trowd"), std::string::npos) << cell;

    // Two ranges, as plain text.
    doc->SelectRange(0, 0, kSelectAddToKept, 5, 0);
    doc->KeepSelectionRanges();
    doc->SelectRange(1, 0, kSelectAddToKept, 5, 1);
    names = {{Path("two.txt"), false}};
    EXPECT_EQ(SaveSelectionAs(*doc), kSaveCommandDone);
    const std::string two = Get("two.txt");
    EXPECT_NE(two.find("First"), std::string::npos) << two;
    EXPECT_NE(two.find("Other"), std::string::npos) << two;
    EXPECT_EQ(two.find("Second"), std::string::npos) << two;
    EXPECT_EQ(two.find("{\\rtf"), std::string::npos) << two;
    CommandManager().PopCommandTarget();
    EXPECT_EQ(doc->FileName, Path("a.rtf"));
    EXPECT_FALSE(doc->Modified);

    // Another open document's file is never the target.
    TDoc* other = Open("b.rtf", kRtf);
    ASSERT_NE(other, nullptr);
    const std::string before = Get("b.rtf");
    doc->SelectRange(0, 0, 0, 5, 0);
    messages.clear();
    names = {{Path("b.rtf"), false}};
    EXPECT_NE(SaveSelectionAs(*doc), kSaveCommandDone);
    EXPECT_EQ(Get("b.rtf"), before);
    EXPECT_EQ(messages.size(), 1u);
}

// 121 on a read-only document gives the owner write permission and changes
// no other permission bit.
TEST_F(SaveCommandsTest, ReadOnlyToggleGivesBackOnlyTheOwnersWritePermission) {
    Put("ro.txt", "Text\n");
    chmod(Native("ro.txt").c_str(), 0454);
    TDoc* doc = OpenPath(Path("ro.txt"));
    ASSERT_NE(doc, nullptr);
    doc->StateFlags[kStateReadOnly] = 1;
    Run(*doc, 121);
    EXPECT_FALSE(doc->State(kStateReadOnly));
    struct stat info {};
    ASSERT_EQ(stat(Native("ro.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0654u);
    Run(*doc, 121);
    EXPECT_TRUE(doc->State(kStateReadOnly));
}

}  // namespace
}  // namespace vlx::test
