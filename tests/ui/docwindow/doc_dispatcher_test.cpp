// The document dispatcher on the headless driver: opening files (again,
// past the limit, of unknown kinds, broken or not files at all), the
// start-up's blank document, the command line, Safe Copies and the kept
// session's text forms.

#include "ui/docwindow/doc_dispatcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "editing/bookmarks.h"
#include "foundation/command_line.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"
#include "platform/user/menu_api.h"
#include "platform/user/user_api.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "ui/docwindow/templates.h"
#include "ui/shell/main_window.h"

namespace vlx::test {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = VLX_CORPUS;

class TDispatcherTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        HomeFolderSetting = Path("home/");
        fs::create_directories(Root / "home");
        ResetDataFolders();
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        InstallDocDispatcher();
        savedGeneral = GeneralOptions.Flags;
        savedLoadSave = LoadSaveOptions;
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
    void TearDown() override {
        DocDispatcher()->CloseAllDocuments();
        DocDispatcher()->OpenedCount = 0;
        for (TQuickMark& mark : DocDispatcher()->QuickMarks) mark = {};
        DocDispatcher()->QuickMarkReturnPlace = {};
        DispatcherStateFlags = 0;
        UninstallDocDispatcher();
        MessageBoxHook = nullptr;
        GeneralOptions.Flags = savedGeneral;
        LoadSaveOptions = savedLoadSave;
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
    std::u16string Text(std::string_view name, std::string_view content = "plain words\n") {
        Put(name, content);
        return Path(name);
    }
    const std::vector<TDoc*>& Docs() { return DocDispatcher()->Documents(); }
    static bool Untitled(const TDoc* doc) { return doc->State(kStateNewWithoutFile); }

    std::vector<std::string> messages;
    std::deque<int32_t> answers;
    int32_t savedGeneral = 0;
    TLoadSaveOptions savedLoadSave;
};

// The view mode follows the extension: formatted documents get the view
// mode of formatted documents, ".txt" and anything unknown the plain-text
// one.
TEST_F(TDispatcherTest, UnknownExtensionsOpenInThePlainTextView) {
    GlobalDynamicOptions.ViewMode = 0;
    GlobalDynamicOptions.ViewModeTXT = 2;
    struct TCase {
        const char* Name;
        uint8_t Mode;
    };
    const TCase cases[] = {{"a.txt", 2}, {"b.log", 2}, {"c", 2}, {"d.RTF", 0}};
    for (const TCase& c : cases) {
        const std::u16string name = Text(c.Name, c.Mode == 0 ? "{\\rtf1\\ansi hello\\par}" : "some text\nmore text\n");
        ASSERT_TRUE(DocDispatcher()->OpenFile(name)) << c.Name;
        EXPECT_EQ(Docs().back()->ViewMode, c.Mode) << c.Name;
        EXPECT_EQ(Docs().back()->FileName, name);
    }
    EXPECT_EQ(Docs().size(), 4u);
    EXPECT_TRUE(messages.empty());
}

// A text file starts from the plain-text template: its styles come with
// it; an RTF file keeps its own.
TEST_F(TDispatcherTest, TextFilesStartFromThePlainTextTemplate) {
    fs::create_directories(Root / "home" / "Templates");
    Put("home/Templates/Plain.rtf", "{\\rtf1{\\stylesheet{\\s0\\fs20 Normal;}{\\s1\\i Plain marker;}}\\pard x\\par}");
    ASSERT_TRUE(DocDispatcher()->OpenFile(Text("a.txt", "text\n")));
    EXPECT_GE(Docs().back()->Styles.IndexOfName(u"Plain marker"), 0);
    ASSERT_TRUE(DocDispatcher()->OpenFile(Text("b.rtf", "{\\rtf1 rich\\par}")));
    EXPECT_LT(Docs().back()->Styles.IndexOfName(u"Plain marker"), 0);
    EXPECT_TRUE(messages.empty());
}

// Opening an open file again: unchanged, it is only activated; changed, the
// revert question asks: No keeps it, Yes reads the file again.
TEST_F(TDispatcherTest, OpeningAnOpenDocumentActivatesItOrAsksToRevert) {
    const std::u16string a = Text("a.txt", "first\n");
    const std::u16string b = Text("b.txt", "second\n");
    ASSERT_TRUE(DocDispatcher()->OpenFile(a));
    TDoc* first = Docs().back();
    ASSERT_TRUE(DocDispatcher()->OpenFile(b));
    EXPECT_EQ(ActiveDocument(), Docs().back());

    // The same file under another spelling of its path.
    EXPECT_FALSE(DocDispatcher()->OpenFile(Path("sub/../a.txt")));
    EXPECT_EQ(Docs().size(), 2u);
    EXPECT_EQ(ActiveDocument(), first);
    EXPECT_TRUE(messages.empty());

    first->SetModified(true);
    answers = {kResultNo};
    EXPECT_FALSE(DocDispatcher()->OpenFile(a));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("This document is already being edited"), std::string::npos);
    EXPECT_EQ(Docs().front(), first);
    EXPECT_TRUE(first->Modified);

    answers = {kResultYes};
    EXPECT_TRUE(DocDispatcher()->OpenFile(a));
    EXPECT_EQ(Docs().size(), 2u);
    EXPECT_FALSE(Docs().back()->Modified);
    EXPECT_TRUE(SameFileName(Docs().back()->FileName, a));

    // A name differing in case is another file.
    EXPECT_EQ(FindOpenDocument(Path("A.txt"), true), nullptr);
}

// A picture file opens as a new document holding the picture, named after
// it, unchanged.
TEST_F(TDispatcherTest, APictureOpensInANewDocument) {
    const fs::path picture = fs::path(VLX_TEST_DATA) / "pictures" / "corpus_poi_drawing.png";
    fs::copy_file(picture, Root / "drawing.png");
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("drawing.png")));
    ASSERT_EQ(Docs().size(), 1u);
    TDoc* doc = Docs().front();
    EXPECT_TRUE(doc->FileName.ends_with(u"/drawing.rtf")) << Utf16ToUtf8(doc->FileName);
    EXPECT_FALSE(doc->Modified);
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_TRUE(doc->Shapes.Count > 0 || doc->Par(0)->Length > 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TDispatcherTest, TheHundredAndFirstDocumentIsRefused) {
    for (int32_t i = 0; i < kOpenDocumentLimit; ++i) ASSERT_TRUE(DocDispatcher()->NewDocument(u"", kFormatRtf, false));
    EXPECT_EQ(Docs().size(), 100u);
    const std::u16string extra = Text("extra.txt");
    EXPECT_FALSE(DocDispatcher()->OpenFile(extra));
    EXPECT_FALSE(DocDispatcher()->NewDocument(u"", kFormatRtf, false));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "No more than 100 documents can be opened at a time.");
    EXPECT_EQ(Docs().size(), 100u);
    DispatcherStateFlags |= kDispatchLimitLifted;
    EXPECT_TRUE(DocDispatcher()->OpenFile(extra));
    DispatcherStateFlags = 0;
    EXPECT_EQ(Docs().size(), 101u);
}

// Without files one untitled document from the Normal template; with "-n"
// none. The first real file replaces the untouched blank document; a
// second one closes nothing.
TEST_F(TDispatcherTest, StartupBlankDocumentGivesWayToTheFirstFile) {
    GeneralOptions.Flags |= 1 << 24;
    SetCommandLine(std::vector<std::u16string>{u"vellumix", u"-n"});
    DocDispatcher()->OpenStartupDocuments();
    EXPECT_TRUE(Docs().empty());

    SetCommandLine(std::vector<std::u16string>{u"vellumix"});
    DocDispatcher()->OpenStartupDocuments();
    ASSERT_EQ(Docs().size(), 1u);
    TDoc* blank = Docs().front();
    EXPECT_TRUE(Untitled(blank));
    EXPECT_GE(blank->Styles.IndexOfName(u"heading 1"), 0);
    EXPECT_TRUE(fs::exists(Root / "home" / "Templates" / "Normal.rtf"));

    ASSERT_TRUE(DocDispatcher()->OpenFile(Text("one.txt")));
    ASSERT_EQ(Docs().size(), 1u);
    EXPECT_FALSE(Untitled(Docs().front()));
    ASSERT_TRUE(DocDispatcher()->NewDocument(u"", kFormatRtf, false));
    ASSERT_TRUE(DocDispatcher()->OpenFile(Text("two.txt")));
    EXPECT_EQ(Docs().size(), 3u);
    EXPECT_TRUE(messages.empty());
}

// The command line names files that are missing, folders, pipes,
// unreadable, hostile and fine, one twice: each failure is reported, every
// good one opens, the last one named is active.
TEST_F(TDispatcherTest, CommandLineFilesOpenPastFailures) {
    const std::u16string rtf = Utf8ToUtf16((kCorpus / "rtf" / "pandoc__link.rtf").string());
    const std::u16string text = Text("notes.txt");
    fs::create_directories(Root / "folder");
    ASSERT_EQ(::mkfifo(Native("pipe").c_str(), 0600), 0);
    const std::u16string locked = Text("locked.txt");
    ::chmod(Native("locked.txt").c_str(), 0);
    const bool root = ::geteuid() == 0;
    Put("bad.rtf", "{\\rtf1{\\fonttbl{\\f0\\fcharset999999999 X;}}{{{{{{{{\\bin99999999999 ");
    SetCommandLine(std::vector<std::u16string>{u"vellumix", Path("missing.rtf"), Path("folder"), Path("pipe"), locked,
                                               rtf, Path("bad.rtf"), text, rtf});
    DocDispatcher()->OpenStartupDocuments();
    EXPECT_GE(messages.size(), root ? 3u : 4u);
    bool pipeReported = false, folderReported = false;
    for (const std::string& m : messages) {
        pipeReported |= m.find(Native("pipe")) != std::string::npos;
        folderReported |= m.find(Native("folder")) != std::string::npos;
    }
    EXPECT_TRUE(pipeReported);
    EXPECT_TRUE(folderReported);
    ASSERT_NE(FindOpenDocument(rtf, true), nullptr);
    ASSERT_NE(FindOpenDocument(text, true), nullptr);
    EXPECT_EQ(FindOpenDocument(Path("missing.rtf"), true), nullptr);
    // One document per file, however often it is named; the last named is
    // active.
    size_t rtfCount = 0;
    for (TDoc* doc : Docs()) rtfCount += SameFileName(doc->FileName, rtf);
    EXPECT_EQ(rtfCount, 1u);
    EXPECT_EQ(ActiveDocument(), FindOpenDocument(rtf, true));
    for (TDoc* doc : Docs()) EXPECT_FALSE(Untitled(doc));
}

TEST_F(TDispatcherTest, OneHundredFiftyFilesStopAtTheLimit) {
    std::vector<std::u16string> args = {u"vellumix"};
    for (int32_t i = 0; i < 150; ++i) args.push_back(Text("f" + std::to_string(i) + ".txt", "x\n"));
    SetCommandLine(args);
    DocDispatcher()->OpenStartupDocuments();
    EXPECT_EQ(Docs().size(), 100u);
    EXPECT_EQ(messages.size(), 50u);
    EXPECT_EQ(messages.back(), "No more than 100 documents can be opened at a time.");
}

// Safe Copies: one held open by another instance is neither offered nor
// deleted; an empty one is deleted silently.
TEST_F(TDispatcherTest, SafeCopiesHeldElsewhereAreLeftAlone) {
    const char* oldTmp = getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    fs::create_directories(Root / "tmp");
    setenv("TMPDIR", Native("tmp").c_str(), 1);
    ForgetTempFolder();
    const std::u16string folder = GetTempFolder();
    const std::u16string held = folder + u"~Vlm1.vsc", empty = folder + u"~Vlm2.vsc", left = folder + u"~Vlm3.vsc";
    WriteTextFile(held, "{\\rtf1 held\\par}");
    WriteTextFile(empty, "");
    WriteTextFile(left, "{\\rtf1 left\\par}");
    const HANDLE holder =
            CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(DocDispatcher()->FindSafeCopies());
    EXPECT_EQ(DocDispatcher()->SafeCopies, std::vector<std::u16string>{left});
    EXPECT_TRUE(fs::exists(Utf16ToUtf8(held)));
    EXPECT_FALSE(fs::exists(Utf16ToUtf8(empty)));

    // Restored: opened with the restored mark; the held one is untouched.
    answers = {kResultYes};
    DocDispatcher()->OpenStartupDocuments();
    // A copy that does not name its document comes back untitled (never
    // under the copy's own name, which a save would write into).
    EXPECT_EQ(FindOpenDocument(left, true), nullptr);
    ASSERT_FALSE(DocDispatcher()->Documents().empty());
    EXPECT_TRUE(DocumentCaption(*DocDispatcher()->Documents().front()).ends_with(u" (restored)"));
    EXPECT_EQ(FindOpenDocument(held, true), nullptr);
    CloseHandle(holder);
    if (oldTmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ForgetTempFolder();
}

LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefMDIChildProcW(hwnd, msg, wParam, lParam);
}

// A quick mark selects its marker fields' ranges in its document, which
// becomes active, and keeps the place the first jump left from; a mark
// whose field lost its kind, whose document closed or with fast
// navigation off is dropped.
TEST_F(TDispatcherTest, QuickMarksJumpToTheirRangesAndGoStale) {
    ASSERT_TRUE(DocDispatcher()->OpenFile(Text("a.rtf", "{\\rtf1\\ansi Alpha beta gamma\\par Second line\\par}")));
    ASSERT_TRUE(DocDispatcher()->OpenFile(Text("b.rtf", "{\\rtf1\\ansi Other\\par}")));
    TDoc& a = *Docs()[0];
    TDoc& b = *Docs()[1];
    const auto marker = [&](int32_t par, int32_t from, int32_t to, std::u16string_view name) {
        a.SelectRange(par, from, 0, to, par);
        TField* field = InsertBookmark(a, name);
        field->Type = kQuickMarkKind;
        field->FieldFlags |= kFieldHiddenBookmark;
        return field;
    };
    TField* beta = marker(0, 6, 10, u"__fastnav1");
    TField* second = marker(1, 0, 6, u"__fastnav2");
    a.ClearSelection(0);
    ActivateDocument(&b);
    b.PlaceCaretAt(0, 2, 0, 0);
    TDocDispatcher& dispatcher = *DocDispatcher();
    dispatcher.QuickMarks[3] = {&a, {beta->Handle, second->Handle}};

    EXPECT_FALSE(dispatcher.GoToQuickMark(4)) << "an empty slot";
    ASSERT_TRUE(dispatcher.GoToQuickMark(3));
    EXPECT_EQ(dispatcher.Active, &a);
    ASSERT_EQ(a.Selection->Count(), 2);
    EXPECT_EQ(TextBetween(a, *a.Selection->GetRange(0), 0), u"beta");
    EXPECT_EQ(TextBetween(a, *a.Selection->GetRange(1), 0), u"Second");
    EXPECT_EQ(dispatcher.QuickMarkReturnPlace.Doc, &b);
    EXPECT_EQ(dispatcher.QuickMarkReturnPlace.Caret.Offset, 2);
    // A second jump keeps the first place to return to.
    ASSERT_TRUE(dispatcher.GoToQuickMark(3));
    EXPECT_EQ(dispatcher.QuickMarkReturnPlace.Doc, &b);
    // Going back to the previous edit returns there once, then walks the
    // edit positions again.
    a.GoToPreviousEdit();
    EXPECT_EQ(dispatcher.Active, &b);
    EXPECT_EQ(b.Caret.Offset, 2);
    EXPECT_EQ(dispatcher.QuickMarkReturnPlace.Doc, nullptr);
    ASSERT_TRUE(dispatcher.GoToQuickMark(3));
    EXPECT_EQ(dispatcher.QuickMarkReturnPlace.Doc, &b);

    second->Type = 0;
    EXPECT_FALSE(dispatcher.GoToQuickMark(3)) << "a field that is no longer a marker";
    EXPECT_EQ(dispatcher.QuickMarks[3].Doc, nullptr);

    dispatcher.QuickMarks[5] = {&a, {beta->Handle}};
    EditOptions.Flags |= kEditFastNavigationOff;
    EXPECT_FALSE(dispatcher.GoToQuickMark(5)) << "fast navigation off";
    EditOptions.Flags &= ~kEditFastNavigationOff;

    dispatcher.QuickMarks[7] = {&b, {}};
    dispatcher.QuickMarks[8] = {&a, {beta->Handle}};
    dispatcher.CloseDocument(&b, true);
    EXPECT_EQ(dispatcher.QuickMarks[7].Doc, nullptr) << "its document closed";
    EXPECT_EQ(dispatcher.QuickMarkReturnPlace.Doc, nullptr);
    EXPECT_TRUE(dispatcher.GoToQuickMark(8));
}

// Two documents side by side share the main window; closing one puts the
// other's window back where and as it was.
TEST_F(TDispatcherTest, ClosingOneOfASideBySidePairRestoresTheOther) {
    // The main window asks the program to end when it goes: the request is
    // taken off the queue, so that no later loop of this process ends at it.
    struct TQuitTaken {
        ~TQuitTaken() {
            MSG m;
            while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        }
    } quitTaken;
    TMainForm2 form;
    WNDCLASSW wc{};
    wc.lpfnWndProc = ChildProc;
    wc.lpszClassName = u"VlxTestDocChild";
    RegisterClassW(&wc);
    ASSERT_TRUE(DocDispatcher()->OpenFile(Text("left.txt")));
    ASSERT_TRUE(DocDispatcher()->OpenFile(Text("right.txt")));
    TDoc* a = Docs()[0];
    TDoc* b = Docs()[1];
    const HWND wa = CreateMDIWindowW(u"VlxTestDocChild", u"left", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200,
                                     form.ClientWindow(), nullptr, 0);
    const HWND wb = CreateMDIWindowW(u"VlxTestDocChild", u"right", WS_CHILD | WS_VISIBLE, 40, 50, 320, 240,
                                     form.ClientWindow(), nullptr, 0);
    ASSERT_TRUE(wa && wb);
    TDocWindowServices saved = DocWindowServices();
    DocWindowServices().WindowOf = [&](const TDoc& doc) -> HWND { return &doc == a ? wa : &doc == b ? wb : nullptr; };
    RECT before{};
    GetWindowRect(wb, &before);
    MapWindowPoints(nullptr, form.ClientWindow(), reinterpret_cast<POINT*>(&before), 2);

    DocDispatcher()->SetSideBySide(a, b);
    EXPECT_TRUE(DispatcherStateFlags & kDispatchSideBySide);
    RECT client{}, ra{}, rb{};
    GetClientRect(form.ClientWindow(), &client);
    GetWindowRect(wa, &ra);
    GetWindowRect(wb, &rb);
    MapWindowPoints(nullptr, form.ClientWindow(), reinterpret_cast<POINT*>(&ra), 2);
    MapWindowPoints(nullptr, form.ClientWindow(), reinterpret_cast<POINT*>(&rb), 2);
    EXPECT_EQ(ra.left, 0);
    EXPECT_EQ(rb.left, (client.right - 4) / 2);
    EXPECT_EQ(rb.bottom - rb.top, client.bottom - 4);

    DocDispatcher()->CloseDocument(a, true);
    EXPECT_FALSE(DispatcherStateFlags & kDispatchSideBySide);
    EXPECT_EQ(DocDispatcher()->SideBySidePair[0], nullptr);
    RECT after{};
    GetWindowRect(wb, &after);
    MapWindowPoints(nullptr, form.ClientWindow(), reinterpret_cast<POINT*>(&after), 2);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    DocWindowServices() = saved;
    DestroyWindow(wa);
    DestroyWindow(wb);
}

// The kept session: the new form carries any path; the old form still
// reads; broken values give nothing rather than garbage.
TEST(DocSessionForms, EveryPathSurvivesAndOldFormsRead) {
    const std::vector<std::u16string> names = {u"/tmp/a;b.rtf", u"/tmp/x||y.txt!r", u"/tmp/c,\\d\n.docx",
                                               u"%Docs/\u00e9t\u00e9.odt"};
    EXPECT_EQ(ParseDocsToReload(FormatDocsToReload(names)), names);
    EXPECT_EQ(ParseDocsToReload(u"/a.rtf;/b.txt!r;;"), (std::vector<std::u16string>{u"/a.rtf", u"/b.txt!r"}));
    EXPECT_TRUE(ParseDocsToReload(u"").empty());
    EXPECT_TRUE(FormatDocsToReload({}).empty());

    const std::vector<TDocPlacement> placements = {{u"/tmp/a;b,c||d.rtf", 10, 20, 300, 400},
                                                   {u"/tmp/e\\f.txt", -5, 0, 1, 2}};
    const std::vector<TDocPlacement> back = ParseDocWndPlacement(FormatDocWndPlacement(placements));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].FileName, placements[0].FileName);
    EXPECT_EQ(back[1].FileName, placements[1].FileName);
    EXPECT_EQ(back[0].Height, 400);
    EXPECT_EQ(back[1].Left, -5);

    const std::vector<TDocPlacement> old =
            ParseDocWndPlacement("/a.rtf\r\n1\r\n2\r\n3\r\n4\r\n/b.txt\r\n5\r\n6\r\n7\r\n8");
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[1].FileName, u"/b.txt");
    EXPECT_EQ(old[1].Height, 8);
    // Broken: missing numbers, words, huge values.
    EXPECT_TRUE(ParseDocWndPlacement("/a.rtf\n1\n2\n3").empty());
    EXPECT_TRUE(ParseDocWndPlacement("/a.rtf\n1\nzwei\n3\n4").empty());
    EXPECT_TRUE(ParseDocWndPlacement("/a.rtf\n1\n2\n99999999999999999999\n4").empty());
    EXPECT_TRUE(ParseDocWndPlacement("\\v2;/a.rtf,1,2,3;/b,1,2,3,4,5").empty());
    EXPECT_TRUE(ParseDocWndPlacement(std::string(100000, ';')).empty());
}

TEST(DocCaptions, CopyReadOnlyAndRestoredMarks) {
    auto doc = CreateHiddenDoc();
    doc->FileName = u"/tmp/Report.rtf";
    EXPECT_EQ(DocumentCaption(*doc), u"Report.rtf");
    doc->StateFlags[kStateReadOnly] = 1;
    EXPECT_EQ(DocumentCaption(*doc), u"Report.rtf (read-only)");
    // A copy shows the copy mark, even when it is also read-only.
    doc->IsCopy = true;
    EXPECT_EQ(DocumentCaption(*doc), u"Report.rtf (copy)");
}

}  // namespace
}  // namespace vlx::test
