// The commands on several documents: closing all (one refusal cancels, Ctrl
// keeps the current one, the project question after the last), close and
// delete to the trash, save all stopping at a cancel, zip names and
// entries, combining with links retargeted, statistics over formats, the
// read-only mark, and the project commands.

#include "ui/shell/project_commands.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/state_flags.h"
#include "foundation/command_line.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/number_format.h"
#include "foundation/settings.h"
#include "foundation/settings_storage.h"
#include "foundation/unicode.h"
#include "platform/display/headless.h"
#include "platform/shell/shell_open.h"
#include "platform/user/user_defs.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_projects.h"
#include "ui/shell/commands.h"
#include "ui/shell/hot_key_manager.h"
#include "ui/shell/save_commands.h"

namespace vlx::test {
namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns what it wrote to standard output. Standard error is not
// captured and the exit status is dropped, so a command that cannot run mostly shows up as an
// empty or short string. That is why the callers search the result for expected text.
std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        size_t n = 0;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
        pclose(pipe);
    }
    return out;
}

// Gives each test a dispatcher of its own and moves the home and data folders below Root, so that
// settings, recent files and the trash stay inside the test folder. Message boxes are replaced by
// a hook that records the text and takes its reply from a list the test fills.
class TProjectCommandsTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        HomeFolderSetting = Path("home/");
        fs::create_directories(Root / "home");
        fs::create_directories(Root / "docs");
        fs::create_directories(Root / "xdg");
        const char* data = getenv("XDG_DATA_HOME");
        // The value is copied because setenv below may invalidate the pointer getenv returned. The
        // separate flag keeps "not set" apart from "set to an empty string", which TearDown has to
        // restore differently.
        savedDataHome = data ? data : "";
        hadDataHome = data != nullptr;
        setenv("XDG_DATA_HOME", Native("xdg").c_str(), 1);
        // Comes after the home setting and the variable are changed, so that folders worked out
        // from here on use the new places.
        ResetDataFolders();
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        InstallDocDispatcher();
        // Records the text first, then uses up one scripted answer. With none left it picks the
        // most cautious button on offer: Cancel if bit 8 is set, else No if bit 2 is set, else OK.
        // Buttons 10 (8 + 2) therefore give Cancel. An unplanned question thus declines instead of
        // blocking the test.
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t buttons) {
            messages.emplace_back(text);
            if (!answers.empty()) {
                const int32_t answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return (buttons & 8) ? kResultCancel : (buttons & 2) ? kResultNo : kResultOK;
        };
    }
    // Undoes the global state in an order that matters: documents close while the dispatcher and
    // the message hook still exist, so a question asked during closing is still answered by the
    // fixture.
    void TearDown() override {
        // The close-all test presses Ctrl and does not release it itself; left down, it would
        // change what later tests do.
        platform::headless::Key(VK_CONTROL, false);
        SetCurrentProject(nullptr);
        // The name choosers set by tests capture local variables by reference. Those are gone once
        // the test body ends, so the hooks are cleared before anything else can call them.
        ChooseSaveFileName = nullptr;
        ChooseProjectSaveName = nullptr;
        ChooseZipSaveName = nullptr;
        DocDispatcher()->CloseAllDocuments();
        DocDispatcher()->OpenedCount = 0;
        DispatcherStateFlags = 0;
        UninstallDocDispatcher();
        MessageBoxHook = nullptr;
        if (hadDataHome)
            setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
    // Writes the file under Root, opens it through the dispatcher and returns the last document of
    // the list, which is the one just added. It uses EXPECT because a gtest ASSERT cannot stand in
    // a function that returns a value. The tests do not delete the pointer; closing goes through
    // the dispatcher.
    TDoc* Open(std::string_view name, std::string_view content = "{\\rtf1\\ansi words here\\par}") {
        Put(name, content);
        EXPECT_TRUE(DocDispatcher()->OpenFile(Path(name))) << name;
        return Docs().back();
    }
    const std::vector<TDoc*>& Docs() { return DocDispatcher()->Documents(); }

    std::vector<std::string> messages;
    // Consumed from the front, one per message box. An answer left over would go to the next
    // question, so tests assign a whole new list before a command instead of appending.
    std::deque<int32_t> answers;
    std::string savedDataHome;
    bool hadDataHome = false;
};

// Of the three documents just b is modified, so it alone raises a question, and one answer per
// call is enough.
TEST_F(TProjectCommandsTest, CloseAllOneRefusalCancelsAllAndCtrlKeepsTheCurrent) {
    TDoc* a = Open("docs/a.rtf");
    Open("docs/b.rtf")->SetModified(true);
    Open("docs/c.rtf");
    answers = {kResultCancel};
    EXPECT_FALSE(CloseDocumentList(Docs(), true));
    // The refusal for b must also keep a and c, which had nothing to save: a cancelled command
    // leaves the full list open.
    EXPECT_EQ(Docs().size(), 3u);
    // Ctrl held while the command comes from a menu keeps the target.
    platform::headless::Key(VK_CONTROL, true);
    // The pushed target is the document Ctrl spares. It must be popped again, or later commands
    // would still act on a.
    CommandManager().PushCommandTarget(a);
    // No drops the changes in b, and c closes without a question. Sparing a does not count as a
    // refusal, so the call still returns true.
    answers = {kResultNo};
    EXPECT_TRUE(CloseDocumentList(Docs(), true));
    CommandManager().PopCommandTarget();
    ASSERT_EQ(Docs().size(), 1u);
    EXPECT_EQ(Docs()[0], a);
    // As a hot key, the same keys close all.
    HotKeyManager().Dispatching = true;
    // Ctrl is still down from above and just Dispatching differs, so this shows that the flag
    // alone turns off the sparing of the current document.
    EXPECT_TRUE(CloseDocumentList(Docs(), true));
    HotKeyManager().Dispatching = false;
    EXPECT_TRUE(Docs().empty());
}

TEST_F(TProjectCommandsTest, ClosingTheLastDocumentOfAProjectAsksToCloseIt) {
    Open("docs/a.rtf");
    Put("docs/p.vdpr", "*a.rtf");
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("docs/p.vdpr")));
    ASSERT_NE(CurrentProject(), nullptr);
    // The document is unmodified, so the single answer goes to the question about the project. No
    // keeps the project current although no document is left open.
    answers = {kResultNo};
    ExecuteProjectCommand(160);
    EXPECT_TRUE(Docs().empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Would you like to close the active document project \"p\"?");
    EXPECT_NE(CurrentProject(), nullptr);
    // The project is still current but its list is empty; a document has to be open again for the
    // command to close a last one.
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("docs/a.rtf")));
    messages.clear();
    answers = {kResultYes, kResultNo};  // close the project; do not save it
    ExecuteProjectCommand(160);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(CurrentProject(), nullptr);
}

TEST_F(TProjectCommandsTest, CloseAndDeleteMovesToTheTrashAndListsFailures) {
    TDoc* a = Open("docs/a.rtf");
    TDoc* b = Open("docs/b.rtf");
    AddRecentDocument(Path("docs/a.rtf"));
    answers = {kResultYes};
    // The documents are passed as b, a, yet the question below names a first: the order shown to
    // the user does not follow the order of the argument.
    CloseAndDeleteDocuments({b, a});
    EXPECT_TRUE(Docs().empty());
    ASSERT_EQ(messages.size(), 1u);
    // The parts are separated by carriage returns: two after the question make a blank line, then
    // one native path per line with none after the last.
    EXPECT_EQ(messages[0], "Are you sure that you want to close and delete the following document(s)?\r\r" +
                                   Native("docs/a.rtf") + "\r" + Native("docs/b.rtf"));
    EXPECT_FALSE(fs::exists(Root / "docs" / "a.rtf"));
    // Trashed files land in Trash/files below XDG_DATA_HOME, which SetUp pointed at Root/xdg.
    EXPECT_TRUE(fs::exists(Root / "xdg" / "Trash" / "files" / "a.rtf"));
    // A deleted document must also leave the recent list, otherwise the menu would offer a file
    // that is no longer there.
    for (const std::u16string& recent : RecentDocuments()) EXPECT_NE(recent, Path("docs/a.rtf"));
    // No means nothing happens.
    TDoc* c = Open("docs/c.rtf");
    messages.clear();
    answers = {kResultNo};
    CloseAndDeleteDocuments({c});
    EXPECT_EQ(Docs().size(), 1u);
    // Without a trash the file is not deleted for good: it stays, listed.
    fs::remove_all(Root / "xdg" / "Trash");
    // A plain file named Trash stands where the folder is needed, so files/ cannot be made below
    // it and the move fails.
    Put("xdg/Trash", "not a folder");
    messages.clear();
    answers = {kResultYes};
    CloseAndDeleteDocuments({c});
    // The document is closed even though its file could not be removed; closing comes first and is
    // not taken back.
    EXPECT_TRUE(Docs().empty());
    // The first message is the question, the second the list of failures, which has the same
    // layout of a blank line and one path per line.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Cannot delete the following document(s):\r\r" + Native("docs/c.rtf"));
    EXPECT_TRUE(fs::exists(Root / "docs" / "c.rtf"));
}

TEST_F(TProjectCommandsTest, SaveAllStopsAtTheFirstCancelThenSavesTheProject) {
    TDoc* a = Open("docs/a.rtf");
    TDoc* b = Open("docs/b.rtf");
    TDoc* c = Open("docs/c.rtf");
    Put("docs/p.vdpr", "a.rtf\r\nb.rtf\r\nc.rtf");
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("docs/p.vdpr")));
    ASSERT_EQ(Docs().size(), 3u);
    // Opening the project may have replaced the document objects, so the earlier pointers are not
    // relied on. They are taken again by position, which follows the order in the project file.
    a = Docs()[0], b = Docs()[1], c = Docs()[2];
    a->SetModified(true);
    b->StateFlags[kStateNewWithoutFile] = 1;  // needs the save dialog, which is cancelled
    c->SetModified(true);
    // Returning false stands for a cancelled save dialog. Just b asks for one, because of its
    // state flag.
    ChooseSaveFileName = [](TDoc&, TSaveDialogRequest&) { return false; };
    EXPECT_FALSE(SaveAllDocuments());
    // The result shows where the run stopped: a was saved before the cancel at b, while c, which
    // comes after it, still has its changes.
    EXPECT_FALSE(a->Modified);
    EXPECT_TRUE(c->Modified);
    // The project is written after the documents, so a cancel leaves its file as it was, with the
    // short relative names.
    EXPECT_EQ(Get("docs/p.vdpr"), "a.rtf\r\nb.rtf\r\nc.rtf");
    // With a file again b needs no dialog, so the second run gets past it to c and then to the
    // project.
    b->StateFlags[kStateNewWithoutFile] = 0;
    EXPECT_TRUE(SaveAllDocuments());
    EXPECT_FALSE(c->Modified);
    // Saving rewrites the entries as full native paths joined by CR LF, with no line break after
    // the last. This difference from the relative names proves that the project file was really
    // written.
    EXPECT_EQ(Get("docs/p.vdpr"),
              Native("docs/a.rtf") + "\r\n" + Native("docs/b.rtf") + "\r\n*" + Native("docs/c.rtf"));
}

TEST_F(TProjectCommandsTest, ZipNamesAndUniqueEntries) {
    fs::create_directories(Root / "other");
    TDoc* a = Open("docs/a.rtf");
    TDoc* b = Open("docs/b.docx.rtf");
    TDoc* again = Open("other/a.rtf");
    TDoc* accented = Open("docs/caf\xC3\xA9.rtf");
    // One document gives its own name with the extension replaced, a.rtf to a.zip. Several give
    // their number, so a and b become 2_files.zip and neither name appears.
    EXPECT_EQ(ProposedZipName({a}), u"a.zip");
    EXPECT_EQ(ProposedZipName({a, b}), u"2_files.zip");
    // Two of these files are called a.rtf in different folders and the third has a name outside
    // ASCII, so both the numbering of entries and their encoding are put to use.
    ASSERT_TRUE(ZipDocuments({a, again, accented}, Path("out.zip")));
    // The UTF-8 locale lets unzip print the accented name as the same bytes the test searches for.
    const std::string listing = RunCommand("LC_ALL=C.UTF-8 unzip -l '" + Native("out.zip") + "'");
    // The space before and the line break after the name make the search match an entry called
    // exactly a.rtf, not a longer name that ends the same way.
    EXPECT_NE(listing.find(" a.rtf\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("caf\xC3\xA9.rtf"), std::string::npos) << listing;
    EXPECT_NE(listing.find("3 files"), std::string::npos) << listing;
    // The two a.rtf are two entries with different names.
    EXPECT_EQ(listing.find(" a.rtf\n"), listing.rfind(" a.rtf\n")) << listing;
    // The command proposes the name beside the document.
    std::u16string proposed;
    // Notes the proposed name and then returns false, as a user who cancels would.
    ChooseZipSaveName = [&](std::u16string& name) {
        proposed = name;
        return false;
    };
    // Four documents are open; the pushed target makes the command work on a alone, so the name
    // comes from one document and its folder.
    CommandManager().PushCommandTarget(a);
    ExecuteProjectCommand(202);
    CommandManager().PopCommandTarget();
    EXPECT_EQ(proposed, Path("docs/a.zip"));
}

// Mail: the files go to the mail program as attachments under their
// documents' names (a name used twice numbered), a modified document as a
// copy of what it holds now, a zip under the documents' zip name; a mail
// program that cannot start is reported.
TEST_F(TProjectCommandsTest, MailHandsTheDocumentsOrTheirZipToTheMailProgram) {
    fs::create_directories(Root / "other");
    fs::create_directories(Root / "tmp");
    const char* tmp = getenv("TMPDIR");
    const std::string savedTmp = tmp ? tmp : "";
    // The temporary folder is moved below Root so that the files left in it can be counted later.
    // ForgetTempFolder follows so that a path remembered from earlier is not used again.
    setenv("TMPDIR", Native("tmp").c_str(), 1);
    ForgetTempFolder();
    std::vector<std::vector<std::string>> started;
    DWORD answer = ERROR_SUCCESS;
    // Replaces the real program start by one that records the arguments and returns answer. The
    // lambda refers to locals of this test, so the old launcher must be put back before they go
    // out of scope.
    const platform::TProgramLauncher saved =
            platform::SetProgramLauncher([&](const std::vector<std::string>& arguments, bool) {
                started.push_back(arguments);
                return answer;
            });
    TDoc* a = Open("docs/a.rtf", "{\\rtf1\\ansi saved text\\par}");
    TDoc* again = Open("other/a.rtf", "{\\rtf1\\ansi other text\\par}");
    TMemory typed;
    typed.AppendWideString(u"changed ");
    // The text is passed as the address of typed, cast to an integer, so typed has to live until
    // the call returns.
    again->PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&typed), 0);
    again->SetModified(true);
    SelectedDocuments() = {a, again};
    ExecuteProjectCommand(1423);
    ASSERT_EQ(started.size(), 1u);
    const std::vector<std::string>& mail = started[0];
    // The program name, then a pair of --attach and a path for each document: 1 + 2 × 2 = 5, with
    // the paths at 2 and 4.
    ASSERT_EQ(mail.size(), 5u);
    EXPECT_EQ(mail[0], "xdg-email");
    EXPECT_EQ(mail[1], "--attach");
    EXPECT_TRUE(mail[2].ends_with("/a.rtf")) << mail[2];
    EXPECT_TRUE(mail[4].ends_with("/a (2).rtf")) << mail[4];
    // The unmodified document arrives with the same bytes as its file. The path is made relative
    // because Get takes names below Root.
    EXPECT_EQ(Get(fs::relative(mail[2], Root).string()), Get("docs/a.rtf"));
    // The attached copy is read back with the command line tool, which shows that it holds the
    // typed text, although the file on disk was not saved.
    const std::string copied = RunCommand("'" VLX_TOOL "' text '" + mail[4] + "'");
    EXPECT_NE(copied.find("changed"), std::string::npos) << copied;
    // The temporary copy of the modified document is gone again.
    size_t leftovers = 0;
    // Counts regular files directly in tmp; the iterator does not go into subfolders, so
    // attachments kept in one for the mail program are not counted.
    for (const auto& entry : fs::directory_iterator(Root / "tmp")) leftovers += entry.is_regular_file();
    EXPECT_EQ(leftovers, 0u);

    // The selection is unchanged, but this command packs it first: one attachment gives three
    // arguments.
    ExecuteProjectCommand(1424);
    ASSERT_EQ(started.size(), 2u);
    ASSERT_EQ(started[1].size(), 3u);
    EXPECT_TRUE(started[1][2].ends_with("/2_files.zip")) << started[1][2];
    const std::string listing = RunCommand("LC_ALL=C.UTF-8 unzip -l '" + started[1][2] + "'");
    EXPECT_NE(listing.find("2 files"), std::string::npos) << listing;

    // The launcher holds answer by reference, so from here each start fails with this code.
    answer = ERROR_FILE_NOT_FOUND;
    messages.clear();
    CommandManager().PushCommandTarget(a);
    ExecuteProjectCommand(300);
    CommandManager().PopCommandTarget();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error launching mail client.");

    // Done before the end of the test because the installed lambda refers to started and answer.
    platform::SetProgramLauncher(saved);
    if (tmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ForgetTempFolder();
}

TEST_F(TProjectCommandsTest, CombiningTurnsALinkIntoTheOtherIntoABookmarkLink) {
    TDoc* first = Open("docs/first.rtf", "{\\rtf1\\ansi first\\par}");
    TDoc* second = Open("docs/second.rtf", "{\\rtf1\\ansi second\\par}");
    TDoc* other = Open("docs/other.rtf", "{\\rtf1\\ansi other\\par}");
    // The combined text: links to the second (relative to the first's
    // folder), to a document that was not combined, and to a web page.
    TDoc merged;
    // The text is escaped twice: four backslashes in the C++ literal are two in the RTF, which the
    // reader turns into the single one of the field switch \l. The reader returns a nonzero value
    // on success.
    ASSERT_NE(ReadRtfText(merged,
                          "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"second.rtf\" \\\\l \"target\"}"
                          "{\\fldrslt in}} {\\field{\\*\\fldinst HYPERLINK \"other.rtf\" \\\\l \"target\"}"
                          "{\\fldrslt out}} {\\field{\\*\\fldinst HYPERLINK \"https://example.org/\" \\\\l "
                          "\"target\"}{\\fldrslt web}}\\par {\\*\\bkmkstart target}here{\\*\\bkmkend "
                          "target}\\par}"),
              0);
    merged.RebuildFieldIndex();
    // The list says which documents are now part of the merged text. other is left out on purpose,
    // so its link must go on naming the file.
    RetargetMergedLinks(merged, {first, second});
    (void)other;
    std::vector<std::u16string> instructions;
    // Collects the hyperlink instructions in document order, so index 0 is the link to second.rtf,
    // 1 the one to other.rtf and 2 the web page.
    for (const TField* field : merged.Fields)
        if (field->Class == kFieldInstruction && field->Type == kFieldTypeHyperlink)
            instructions.push_back(field->Text);
    ASSERT_EQ(instructions.size(), 3u);
    EXPECT_EQ(instructions[0].find(u"second.rtf"), std::u16string::npos) << Utf16ToUtf8(instructions[0]);
    // The file name goes but the bookmark switch stays; together they make the link jump to target
    // inside the merged document.
    EXPECT_NE(instructions[0].find(u"\\l \"target\""), std::u16string::npos) << Utf16ToUtf8(instructions[0]);
    EXPECT_NE(instructions[1].find(u"other.rtf"), std::u16string::npos);
    EXPECT_NE(instructions[2].find(u"https://example.org/"), std::u16string::npos);
}

TEST_F(TProjectCommandsTest, CombineMakesOneNewDocumentOfTheSelectedOnesWithTheirNotes) {
    TDoc* first = Open("docs/first.rtf",
                       "{\\rtf1\\ansi alpha{\\field{\\*\\fldinst HYPERLINK \"second.rtf\" \\\\l \"spot\"}"
                       "{\\fldrslt link}}\\par}");
    TDoc* second = Open("docs/second.rtf",
                        "{\\rtf1\\ansi beta{\\chftn{\\footnote \\chftn note text}}\\par "
                        "{\\*\\bkmkstart spot}gamma{\\*\\bkmkend spot}\\par}");
    SelectedDocuments() = {first, second};
    EXPECT_TRUE(ExecuteProjectCommand(1425));
    // Combining adds one document and leaves the two sources open, which gives three with the new
    // one last.
    ASSERT_EQ(Docs().size(), 3u);
    TDoc* merged = Docs().back();
    ASSERT_NE(merged, first);
    ASSERT_NE(merged, second);
    std::u16string text;
    // StoryLastPar is an index, not a count, hence the <=. Each paragraph is read up to its length
    // minus one and followed by a bar, so the texts of neighbouring paragraphs do not run together
    // in the searches.
    for (int32_t par = 0; par <= merged->StoryLastPar(kStoryMain); ++par)
        text += TextBetween(*merged, {{par, 0, 0, 0}, {par, merged->ParLength(par) - 1, 0, 0}}, 0) + u"|";
    EXPECT_NE(text.find(u"alpha"), std::u16string::npos) << Utf16ToUtf8(text);
    EXPECT_LT(text.find(u"alpha"), text.find(u"beta")) << Utf16ToUtf8(text);
    EXPECT_NE(text.find(u"gamma"), std::u16string::npos) << Utf16ToUtf8(text) << merged->Pars.Count;
    // Checked with ASSERT because the next lines use the first footnote paragraph, which exists
    // just when the count is above zero.
    ASSERT_GT(merged->StoryParCounts[kStoryFootnotes], 0);
    const int32_t note = merged->StoryFirstPar(kStoryFootnotes);
    EXPECT_NE(TextBetween(*merged, {{note, 0, 0, 0}, {note, merged->ParLength(note) - 1, 0, 0}}, 0).find(u"note text"),
              std::u16string::npos);
    // The link into the second document now points at its bookmark here.
    bool retargeted = false;
    // The sources hold a single hyperlink, so its result is the one that stays in the flag. If the
    // link were lost altogether, the flag would keep its false and the test would fail too.
    for (const TField* field : merged->Fields)
        if (field->Class == kFieldInstruction && field->Type == kFieldTypeHyperlink)
            retargeted = field->Text.find(u"second.rtf") == std::u16string::npos;
    EXPECT_TRUE(retargeted);
    // A new document, with no undo history and its sources untouched.
    EXPECT_TRUE(merged->State(kStateNewWithoutFile));
    EXPECT_FALSE(merged->CanUndo());
    EXPECT_FALSE(first->IsModifiedOrFlagged());
    EXPECT_FALSE(second->IsModifiedOrFlagged());
}

TEST_F(TProjectCommandsTest, StatisticsListFormatsAndCountIn64Bits) {
    const std::string corpus = VLX_CORPUS;
    // One RTF and two DOCX files make the counts of the two formats differ, so 1 and 2 cannot be
    // swapped unnoticed.
    TDoc* rtf = Open("docs/a.rtf", ReadFileBytes(corpus + "/rtf/formatcorpus__lorem-ipsum.rtf"));
    Put("docs/b.docx", ReadFileBytes(corpus + "/docx/docx2python__zen_of_python.docx"));
    Put("docs/c.docx", ReadFileBytes(corpus + "/docx/docx4j__HelloWordOnline.docx"));
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("docs/b.docx")));
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("docs/c.docx")));
    const std::u16string all = SelectedDocumentsStatistics(Docs());
    EXPECT_NE(all.find(u"Format: Rich Text Format (1), DOCX document (2)"), std::u16string::npos) << Utf16ToUtf8(all);
    EXPECT_TRUE(all.starts_with(u"Pages: ")) << Utf16ToUtf8(all);
    // With one document the format stands without a number in brackets and ends the message.
    const std::u16string one = SelectedDocumentsStatistics({rtf});
    EXPECT_TRUE(one.ends_with(u"Format: Rich Text Format")) << Utf16ToUtf8(one);
    TDocumentsStatistics huge;
    // Above 2,147,483,647, the largest signed 32-bit value, so a narrower counter or formatter
    // would show a wrong number.
    huge.Words = 3'000'000'000;
    // The cast comes before the shift, which would overflow an int. The result is 21,474,836,480;
    // its low 32 bits are all zero, so cutting it to 32 bits would print 0.
    huge.FileSize = int64_t(5) << 32;
    huge.PerFormat[0] = 1;
    const std::u16string text = FormatStatisticsMessage(huge);
    // No page count was set, and the message begins with the words instead of a line for pages.
    EXPECT_TRUE(text.starts_with(u"Words: " + Utf8ToUtf16(FormatThousands(3'000'000'000)) + u"\r"));
    EXPECT_NE(text.find(u"File size: " + Utf8ToUtf16(FormatThousands(int64_t(5) << 32)) + u" bytes"),
              std::u16string::npos);
}

TEST_F(TProjectCommandsTest, ReadOnlyMarkOfTheSelection) {
    TDoc* a = Open("docs/a.rtf");
    TDoc* b = Open("docs/b.rtf");
    // The flag and the file's mode are set together so that b looks like a document opened from a
    // read-only file.
    b->StateFlags[kStateReadOnly] = 1;
    ::chmod(Native("docs/b.rtf").c_str(), 0444);
    DocDispatcher()->Selected = {a, b};
    // A mixed selection is first made all read-only, not flipped one by one. When both have the
    // mark, the second run takes it off both.
    ExecuteProjectCommand(1430);
    EXPECT_TRUE(a->State(kStateReadOnly));
    EXPECT_TRUE(b->State(kStateReadOnly));
    ExecuteProjectCommand(1430);
    EXPECT_FALSE(a->State(kStateReadOnly));
    EXPECT_FALSE(b->State(kStateReadOnly));
    struct stat st {};
    ASSERT_EQ(::stat(Native("docs/b.rtf").c_str(), &st), 0);
    // The file of b started as 0444, so clearing the mark must also give the owner write
    // permission again. The mask removes the file type bits from st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(TProjectCommandsTest, SaveProjectAsAndClose) {
    Open("docs/a.rtf");
    Put("docs/p.vdpr", "*a.rtf");
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("docs/p.vdpr")));
    // Another spelling of the project's own path, so comparing the two names as plain strings
    // would not find them equal.
    std::u16string chosen = Path("docs/./p.vdpr");
    // Holds chosen by reference; assigning it later changes what the next call of the command
    // receives.
    ChooseProjectSaveName = [&](std::u16string& name) {
        name = chosen;
        return true;
    };
    ExecuteProjectCommand(1314);  // the same file: nothing
    EXPECT_EQ(CurrentProject()->FileName, Path("docs/p.vdpr"));
    EXPECT_EQ(Get("docs/p.vdpr"), "*a.rtf");
    chosen = Path("docs/q.vdpr");
    ExecuteProjectCommand(1314);
    // The project goes on under the new name, and its entry is written as a full path, unlike the
    // relative one in p.vdpr.
    EXPECT_EQ(CurrentProject()->FileName, chosen);
    EXPECT_EQ(Get("docs/q.vdpr"), "*" + Native("docs/a.rtf"));
    // Close, leaving the documents open; Cancel first changes nothing.
    answers = {kResultCancel};
    ExecuteProjectCommand(1316);
    EXPECT_NE(CurrentProject(), nullptr);
    // No ends the project but leaves its document open, so the list still has one entry
    // afterwards.
    answers = {kResultNo};
    ExecuteProjectCommand(1316);
    EXPECT_EQ(CurrentProject(), nullptr);
    EXPECT_EQ(Docs().size(), 1u);
}

}  // namespace
}  // namespace vlx::test
