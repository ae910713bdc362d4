// The open dialog with preview and folder history: the template by the
// monitor's width, the folder combo (the dash line, "Remove All", a folder
// picked and the typed name restored), pictures previewed centred and huge
// ones refused, documents previewed through the document layer's hook but
// not behind links to folders or for patterns, and the history editor.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/folders.h"
#include "foundation/language_packs.h"
#include "foundation/settings_storage.h"
#include "foundation/unicode.h"
#include "graphics/pictures/graphics.h"
#include "platform/dialogs/commdlg_defs.h"
#include "platform/display/display.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/dialog_api.h"
#include "platform/user/dialog_template.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/common_dialogs.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/ext_dialogs.h"
#include "ui/framework/folder_history_form.h"

namespace vlx::testing {
namespace {

namespace fs = std::filesystem;
namespace hl = platform::headless;

// A 24-bit bitmap file of w x h red pixels; `claimed` sizes only the header.
void WriteBmp(const fs::path& path, int w, int h, bool headerOnly = false) {
    // Rows of a bitmap file are padded to a multiple of four bytes: 10 pixels take 30 bytes, and
    // (30 + 3) & ~3 gives 32.
    const int stride = (w * 3 + 3) & ~3;
    // With headerOnly no pixel bytes follow, so a file can claim 20000 x 20000 and still be only
    // 54 bytes long.
    const uint32_t data = headerOnly ? 0 : uint32_t(stride * h);
    std::string b;
    // Both writers put the low byte first, as the format demands; u32 is built from two u16 calls,
    // low half first.
    auto u16 = [&](uint32_t v) { b += char(v & 255), b += char(v >> 8 & 255); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    b += "BM";
    // The 54 is the file header's 14 bytes plus the info header's 40. It gives the file size when
    // added to the data, and on its own the offset at which the pixels start.
    u32(54 + data), u32(0), u32(54);
    u32(40), u32(uint32_t(w)), u32(uint32_t(h)), u16(1), u16(24), u32(0), u32(data), u32(2835), u32(2835), u32(0),
            u32(0);
    for (uint32_t i = 0; i < data; ++i) b += char(i % 3 == 2 ? 255 : 0);
    std::ofstream(path, std::ios::binary) << b;
}

// Sends what a control would send its parent: the id in the low word, the notification code in the
// high word and the control's own handle as the last parameter.
void Command(HWND dialog, int id, WORD code = BN_CLICKED) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// LB_SETCURSEL sends no notification of its own, so LBN_SELCHANGE is sent afterwards for the
// dialog to notice the choice. The search starts at -1 to cover the list from its top. A name that
// isn't listed gives LB_ERR, which clears the selection.
void Select(HWND dialog, const char16_t* name) {
    const HWND list = GetDlgItem(dialog, lst1);
    const LRESULT row = SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name));
    SendMessageW(list, LB_SETCURSEL, row, 0);
    Command(dialog, lst1, LBN_SELCHANGE);
}

// A document stand-in of the document layer: its size and a grey fill.
struct TFakeDocument final : TPreviewDocument {
    int32_t Width() override { return 300; }
    // The height is far greater than the width, which gives the full-size preview pages to scroll.
    int32_t Height() override { return 2000; }
    // Ignores the two offsets and fills the area it is given with one grey, which the preview test
    // then looks for on the screen.
    void Paint(HDC dc, int32_t, int32_t, const RECT& area) override {
        HBRUSH grey = CreateSolidBrush(0x808080);
        FillRect(dc, &area, grey);
        DeleteObject(grey);
    }
};

// Gives each test a folder of sample files, an application object and a recording preview hook.
// The folder history and the hook are shared by the whole process, so both are put into a known
// state before a test and cleared after it.
class ExtDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        Folder = fs::temp_directory_path() / ("vlx-extdlg-" + std::to_string(getpid()));
        fs::create_directories(Folder / "sub");
        for (const char* name : {"a.rtf", "b.txt", "sub/c.rtf"}) std::ofstream(Folder / name) << "{\\rtf1 x}";
        WriteBmp(Folder / "small.bmp", 10, 8);
        WriteBmp(Folder / "huge.bmp", 20000, 20000, true);
        DocPaths().Clear();
        DocPaths().Locked = 0;
        // Each request is recorded before a document is handed out, so tests can check what was
        // asked for, or that nothing was.
        OpenPreviewDocument = [this](const TPreviewRequest& r) -> std::unique_ptr<TPreviewDocument> {
            Requests.push_back(r);
            return std::make_unique<TFakeDocument>();
        };
    }
    void TearDown() override {
        // The hook captures this, so it must be gone before the fixture is.
        OpenPreviewDocument = nullptr;
        DocPaths().Clear();
        delete app;
        hl::PumpUntilIdle();
        fs::remove_all(Folder);
    }
    // An empty name yields the folder with a final "/", since joining an empty path adds the
    // separator. Path("sub") has none, which is why callers add it where a folder entry needs one.
    std::u16string Path(const std::string& name) const { return Utf8ToUtf16((Folder / name).string()); }
    std::vector<std::string> ComboItems(TExOpenDialog& d) {
        std::vector<std::string> items;
        for (int32_t i = 0; i < d.FolderCombo->GetCount(); ++i)
            items.push_back(Utf16ToUtf8(d.FolderCombo->Items->GetW(i)));
        return items;
    }
    // Sets the index and then calls the click handler directly, in place of a user choosing the
    // row.
    void Pick(TExOpenDialog& d, int32_t index) {
        d.FolderCombo->SetItemIndex(index);
        d.FolderComboClick(d.FolderCombo);
    }

    // Created with the fixture itself, so it exists before SetUp and before a dialog does;
    // TearDown deletes it.
    TApp* app = new TApp();
    TDialogSteps Steps;
    fs::path Folder;
    std::vector<TPreviewRequest> Requests;
};

TEST_F(ExtDialogs, TheTemplateFollowsTheMonitorsWidth) {
    TExOpenDialog dialog(nullptr);
    const auto monitor = [](int w, int h) {
        platform::display::TMonitor m;
        m.Area = m.Work = RECT{0, 0, w, h};
        m.Primary = true;
        return m;
    };
    hl::SetMonitors({monitor(800, 600)});
    EXPECT_EQ(std::u16string(dialog.PreviewTemplateName()), u"OPENDOC");
    hl::SetMonitors({monitor(1280, 1024)});
    EXPECT_EQ(std::u16string(dialog.PreviewTemplateName()), u"OPENDOC_HIRES");
    // The monitor is still 1280 wide here, so this shows that doing without a preview takes
    // precedence over the width.
    dialog.PreviewWanted = false;
    EXPECT_EQ(std::u16string(dialog.PreviewTemplateName()), u"OPENDOC_NOPREVIEW");
    hl::SetMonitors({});
    // The templates: their width, and the placeholder at (0, 0).
    for (const auto& [name, width] :
         {std::pair{u"OPENDOC", 310}, {u"OPENDOC_HIRES", 390}, {u"OPENDOC_NOPREVIEW", 204}}) {
        HGLOBAL block = LoadDialogTemplate(name);
        ASSERT_NE(block, nullptr);
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
        const auto t = platform::user::ReadDialogTemplate({bytes, GlobalSize(block)});
        // The block belongs to the caller and is released before the checks, so the parsed
        // template has to hold its own data.
        GlobalUnlock(block);
        GlobalFree(block);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Cx, width);
        EXPECT_EQ(t->Cy, 90);
        ASSERT_EQ(t->Items.size(), 1u);
        EXPECT_EQ(t->Items[0].Id, 1119u);
        EXPECT_EQ(t->Items[0].Cx, 204);
        EXPECT_EQ(t->Items[0].Cy, 76);
    }
}

// A language pack's translation of the preview template is the one the
// dialog gets (a translation may need more room); a translation with a bad
// line is refused and the program's own template stands.
TEST_F(ExtDialogs, APacksPreviewTemplateIsTakenAndABrokenOneLeavesTheProgramsOwn) {
    const fs::path home = fs::temp_directory_path() / ("vlx-opendoc-" + std::to_string(getpid()));
    const fs::path dialogs = home / "Lang" / "Test" / "Dialogs";
    fs::create_directories(dialogs);
    HomeFolderSetting = Utf8ToUtf16(home.string());
    ResetDataFolders();
    LangPackTestMode = true;
    // Answers -1 if the block is missing, can't be parsed or doesn't hold exactly one item with id
    // 1119, so a single comparison covers both the template's shape and its width.
    const auto width = [](const char16_t* name) {
        HGLOBAL block = LoadDialogTemplate(name);
        if (!block) return -1;
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
        const auto t = platform::user::ReadDialogTemplate({bytes, GlobalSize(block)});
        GlobalUnlock(block);
        GlobalFree(block);
        return t && t->Items.size() == 1 && t->Items[0].Id == 1119u ? int(t->Cx) : -1;
    };
    std::ofstream(dialogs / "_OPENDOC.txt") << "; wider for longer words\n\"\", 340, 90\n"
                                               "\"\", 0, 0, 204, 76, $50000000, 0, 1119, $0082\n";
    // This item line stops after 1119, one field short of the line in the first file. The whole
    // translation is refused, so its width of 420 must not appear and the program's 390 stands.
    std::ofstream(dialogs / "_OPENDOC_HIRES.txt") << "\"\", 420, 90\n\"\", 0, 0, 204, 76, $50000000, 0, 1119\n";
    EXPECT_EQ(width(u"OPENDOC"), 340);
    EXPECT_EQ(width(u"OPENDOC_HIRES"), 390);
    // The pack has no file for this name, so the program's own template is used.
    EXPECT_EQ(width(u"OPENDOC_NOPREVIEW"), 204);
    // The mode and the home folder are global, so they are put back before the folder is deleted;
    // otherwise later tests would look for a pack that is gone.
    LangPackTestMode = false;
    HomeFolderSetting.clear();
    ResetDataFolders();
    fs::remove_all(home);
}

TEST_F(ExtDialogs, TheFolderComboPicksAFolderKeepsTheTypedNameAndClears) {
    // The latest addition comes first, so after the next call the sub-folder is at index 1 of the
    // combo. Both entries end in "/".
    DocPaths().AddRecent(Path("sub") + u"/");
    DocPaths().AddRecent(Path(""));
    TExOpenDialog dialog(nullptr);
    dialog.Filter = "Rich Text Format|*.rtf|All files|*.*";
    dialog.InitialDir = Path("");
    std::vector<std::string> before, afterDash, afterClear;
    std::u16string typedAfterPick, folderAfterPick;
    // The steps run one after another while Execute has the dialog open, and what they store in
    // the locals is checked after it returns. The empty step in the middle lets the dialog finish
    // changing folder before the last one reads it.
    Steps.Run({[&](HWND d) {
                   before = ComboItems(dialog);
                   Pick(dialog, 3);  // the dash line
                   afterDash = ComboItems(dialog);
                   EXPECT_EQ(dialog.FolderCombo->GetItemIndex(), -1);
                   // Typed before the folder is picked, so that the last step can tell whether the
                   // name survived the change.
                   SetDlgItemTextW(d, edt1, u"typed.rtf");
                   Pick(dialog, 1);  // the sub-folder
               },
               [&](HWND) {},
               [&](HWND d) {
                   char16_t text[300] = {};
                   GetDlgItemTextW(d, edt1, text, 300);
                   typedAfterPick = text;
                   char16_t folder[600] = {};
                   // Asks the dialog itself for its folder, which shows that the pick really moved
                   // it and didn't only change the combo.
                   SendMessageW(d, CDM_GETFOLDERPATH, 600, reinterpret_cast<LPARAM>(folder));
                   folderAfterPick = folder;
                   // Counted from the end, since the number of folders in front varies: with six
                   // items, 6 - 2 = 4.
                   Pick(dialog, dialog.FolderCombo->GetCount() - 2);  // "Remove All"
                   afterClear = ComboItems(dialog);
                   Command(d, IDCANCEL);
               }});
    EXPECT_FALSE(dialog.Execute());
    // Two folders, a row of dashes and three commands make six.
    ASSERT_EQ(before.size(), 6u);
    EXPECT_EQ(before[0].back(), '/');
    EXPECT_EQ(before[2].find_first_not_of('-'), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(before.begin() + 3, before.end()),
              (std::vector<std::string>{"Remove Obsolete", "Remove All", "Edit History List..."}));
    EXPECT_EQ(afterDash, before);
    EXPECT_EQ(typedAfterPick, u"typed.rtf");
    // The dialog reports its folder without the final "/" that the history entry carries.
    EXPECT_EQ(folderAfterPick, Path("sub"));
    // Without folders the dash row and both remove commands go as well, and only the editor is
    // left to choose.
    EXPECT_EQ(afterClear, std::vector<std::string>{"Edit History List..."});
    // Still empty after the run, so a cancelled dialog adds no folder.
    EXPECT_EQ(DocPaths().GetCount(), 0);
}

TEST_F(ExtDialogs, ChosenFilesGoToTheHistoryAndDocumentsArePreviewedThroughTheHook) {
    TExOpenDialog dialog(nullptr);
    dialog.Filter = "Rich Text Format|*.rtf|All files|*.*";
    // Filters are numbered from 1, so 2 is "All files", which lets the .desktop link appear in the
    // list. The same number must turn up in each request below.
    dialog.FilterIndex = 2;
    dialog.InitialDir = Path("");
    // A link to a folder and a pattern show nothing.
    std::ofstream(Folder / "folder.desktop")
            << "[Desktop Entry]\nType=Link\nURL=file://" << (Folder / "sub").string() << "\nName=sub\n";
    // Each flag starts as the opposite of what is expected, so a step that never ran would fail
    // the test.
    bool patternContent = true, linkContent = true, fileContent = false;
    COLORREF painted = 0;
    Steps.Run({[&](HWND d) {
                   SetDlgItemTextW(d, edt1, u"*.rtf");
                   // Setting the edit's text selects nothing in the list, so the dialog is told of
                   // the change directly.
                   dialog.DoSelectionChange();
                   patternContent = dialog.PreviewPanel->HasContent;
                   Select(d, u"folder.desktop");
                   linkContent = dialog.PreviewPanel->HasContent;
                   Select(d, u"a.rtf");
                   fileContent = dialog.PreviewPanel->HasContent;
                   // The read-only option ticked stays ticked when the dialog is sized.
                   dialog.OptionBox->SetChecked(true);
                   SetWindowPos(d, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
               },
               [&](HWND) {},
               [&](HWND d) {
                   TPaintBox* box = dialog.PreviewPanel->PaintBox;
                   box->Repaint();
                   // The box's position is relative to its parent, while the pixel is read
                   // relative to the dialog, so the point goes from the parent to the screen and
                   // from there to the dialog.
                   POINT centre =
                           box->Parent->ClientToScreen(POINT{box->Left + box->Width / 2, box->Top + box->Height / 2});
                   ScreenToClient(d, &centre);
                   painted = hl::ClientPixel(d, centre.x, centre.y);
                   Command(d, IDOK);
               }});
    ASSERT_TRUE(dialog.Execute());
    EXPECT_FALSE(patternContent);
    EXPECT_FALSE(linkContent);
    EXPECT_TRUE(fileContent);
    // The grey comes from TFakeDocument, which proves that the document supplied by the hook was
    // painted.
    EXPECT_EQ(painted, COLORREF(0x808080));
    // Each request for the one file (the dialog's size changes preview it again).
    ASSERT_FALSE(Requests.empty());
    for (const TPreviewRequest& r : Requests) {
        EXPECT_EQ(r.FileName, Path("a.rtf"));
        EXPECT_EQ(r.FilterIndex, 2);
        EXPECT_FALSE(r.SaveDialog);
        EXPECT_GT(r.Width, 0);
    }
    EXPECT_FALSE(dialog.PreviewPanel->HasContent);  // forgotten after the run
    EXPECT_TRUE(dialog.ReadOnly);
    // What enters the history is the folder of the chosen file, not the file itself.
    ASSERT_EQ(DocPaths().GetCount(), 1);
    EXPECT_EQ(DocPaths().GetW(0), Path(""));  // with its final "/"
}

TEST_F(ExtDialogs, ASmallPictureIsCentredAndAHugeOneRefused) {
    TExOpenDialog dialog(nullptr);
    dialog.PictureMode = true;
    dialog.Filter = "Bitmaps|*.bmp";
    dialog.InitialDir = Path("");
    bool hugeContent = true;
    std::u16string info;
    COLORREF centre = 0, corner = 0;
    Steps.Run({[&](HWND d) {
                   // The header claims 400 million pixels. Choosing this file first also shows
                   // that a refusal doesn't keep the next picture from being previewed.
                   Select(d, u"huge.bmp");
                   hugeContent = dialog.PreviewPanel->HasContent;
                   Select(d, u"small.bmp");
                   info = dialog.PreviewPanel->InfoLabel->GetWideText();
               },
               [&](HWND) {},
               [&](HWND d) {
                   TPaintBox* box = dialog.PreviewPanel->PaintBox;
                   box->Repaint();
                   const int cx = box->Left + box->Width / 2, cy = box->Top + box->Height / 2;
                   centre = Pixel(box->Parent, cx, cy);
                   // Centred, the picture reaches 5 pixels left and 4 up from the middle, so 6 and
                   // 5 fall just beyond its corner.
                   corner = Pixel(box->Parent, cx - 6, cy - 5);  // outside the 10 x 8 picture
                   Command(d, IDCANCEL);
               }});
    EXPECT_FALSE(dialog.Execute());
    EXPECT_FALSE(hugeContent);
    // Only the first nine characters, which hold the picture's size, are compared; the rest of the
    // label is left open.
    EXPECT_EQ(info.substr(0, 9), u" (10x8), ");
    EXPECT_EQ(centre, COLORREF(0x0000FF));
    EXPECT_NE(corner, COLORREF(0x0000FF));
    EXPECT_TRUE(Requests.empty());  // pictures need no document
}

TEST_F(ExtDialogs, TheHistoryEditorAddsRemovesAndLocks) {
    TFileList history(TFileList::kFolders);
    history.AddW(u"/one/");
    history.AddW(u"/two/");
    RegisterFrameworkClasses();
    TEdtFldrHistoryLstForm form(nullptr);
    // Takes the place of the folder dialog, so nothing waits for a user. Returning true means that
    // a folder was chosen, and the path has no final "/", which the editor is expected to add.
    form.AskFolder = [](std::u16string& folder) {
        folder = u"/added";
        return true;
    };
    form.ShowHistory(history);
    EXPECT_EQ(form.GetCaption(), "Edit Folder History List");
    EXPECT_EQ(form.LstBx->GetItemIndex(), 0);
    EXPECT_TRUE(form.DelBtn->Enabled);
    // The new folder goes to the top and is selected, which moves "/one/" to index 1 and "/two/"
    // to index 2.
    form.AddBtnClick(nullptr);
    EXPECT_EQ(form.LstBx->Items->GetW(0), u"/added/");
    EXPECT_EQ(form.LstBx->GetItemIndex(), 0);
    // Index 2 is "/two/"; once it is deleted, "/added/" and "/one/" remain and index 1 is the last
    // row.
    form.LstBx->SetItemIndex(2);
    form.DelBtnClick(nullptr);  // the last: the one before is selected
    EXPECT_EQ(form.LstBx->GetCount(), 2);
    EXPECT_EQ(form.LstBx->GetItemIndex(), 1);
    form.LockChkBx->SetChecked(true);
    // Carries the edited list and the lock back into the history, where both are then checked.
    form.ApplyTo(history);
    EXPECT_EQ(history.GetCount(), 2);
    EXPECT_EQ(history.GetW(0), u"/added/");
    EXPECT_EQ(history.GetW(1), u"/one/");
    EXPECT_EQ(history.Locked, 1);
    // Two entries are left, so two deletions empty the list, and the button must then switch
    // itself off.
    form.DelBtnClick(nullptr);
    form.DelBtnClick(nullptr);
    EXPECT_FALSE(form.DelBtn->Enabled);
}

TEST_F(ExtDialogs, FullSizePreviewsFitThePictureScrollThePagesAndEscapeOrAClickClose) {
    TIdleScript script;
    // The preview functions return only once their window is closed, so the steps run from the
    // application's idle event. Each script has to be set before the preview is shown, and it must
    // end by closing the window.
    app->OnIdle = {static_cast<TNotifyMethod::TCode>(&TIdleScript::Idle), &script};
    // SendMessageW returns after the key has been handled, so its effect can be read on the next
    // line.
    const auto key = [](TForm* form, uint16_t vk) { SendMessageW(form->WindowHandle, WM_KEYDOWN, vk, 0); };
    TPicture picture;
    picture.LoadFromFile(Path("small.bmp"));
    std::string caption;
    uint8_t state = 0;
    script.Reset({[&](TForm* form) {
        caption = form->GetCaption();
        state = form->WindowState;
        key(form, VK_ESCAPE);
    }});
    ShowImagePreview(&picture, Path("small.bmp"), true);
    EXPECT_EQ(caption.rfind("Preview (zoom: ", 0), 0u) << caption;
    // The prefix is 15 characters long, so the number starts there, and atoi stops at the first
    // character that isn't a digit.
    EXPECT_GT(std::atoi(caption.c_str() + 15), 100);  // a small picture grows to the maximised window
    EXPECT_EQ(state, 2);

    // Dragging the frame keeps the picture's proportions, the edge dragged
    // leading; maximised, the window fits them centred in the work area.
    struct TDrag {
        WPARAM Edge;
        int32_t Dx, Dy;
    };
    std::vector<RECT> dragged;
    MINMAXINFO maximum{};
    SIZE nonClient{};
    RECT work{};
    script.Reset({[&](TForm* form) {
        HWND h = form->WindowHandle;
        RECT window{}, client{};
        GetWindowRect(h, &window);
        GetClientRect(h, &client);
        // A client rectangle starts at 0, 0, so its right and bottom are its size. The difference
        // from the window's size is what frame and title bar take up.
        nonClient = SIZE{(window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom};
        for (const TDrag& d : {TDrag{WMSZ_RIGHT, 300, 0}, TDrag{WMSZ_BOTTOM, 0, 200}, TDrag{WMSZ_TOPLEFT, -250, -10}}) {
            // Every drag starts from the same 500 x 400 rectangle at 100, 100, so the results
            // don't depend on one another.
            RECT r{100, 100, 600, 500};
            if (d.Edge == WMSZ_TOPLEFT) {
                r.left += d.Dx;
                r.top += d.Dy;
            } else {
                r.right += d.Dx;
                r.bottom += d.Dy;
            }
            // The handler corrects the proposed rectangle in place through the pointer, so r holds
            // the adjusted one afterwards.
            SendMessageW(h, WM_SIZING, d.Edge, reinterpret_cast<LPARAM>(&r));
            dragged.push_back(r);
        }
        // The structure starts zeroed and the message is sent directly, so the values read later
        // are those the window filled in.
        SendMessageW(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&maximum));
        MONITORINFO info{};
        // GetMonitorInfoW needs the size filled in before the call.
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &info);
        work = info.rcWork;
        key(form, VK_ESCAPE);
    }});
    ShowImagePreview(&picture, Path("small.bmp"), true);
    ASSERT_EQ(dragged.size(), 3u);
    // small.bmp is 10 x 8: the picture's part of the client is 5 : 4.
    const auto picturePart = [&](const RECT& r) {
        // Besides the frame, 6 pixels of the client in each direction don't belong to the picture.
        return SIZE{(r.right - r.left) - nonClient.cx - 6, (r.bottom - r.top) - nonClient.cy - 6};
    };
    for (const RECT& r : dragged) {
        const SIZE p = picturePart(r);
        // Multiplying crosswise compares the 5 : 4 ratio without a division. A height that is off
        // by one pixel through rounding changes the right side by 5, hence the tolerance.
        EXPECT_NEAR(p.cx * 4, p.cy * 5, 5) << p.cx << " x " << p.cy;
    }
    EXPECT_EQ(dragged[0].left, 100);  // the right edge dragged: the left stays
    EXPECT_EQ(dragged[0].top, 100);
    EXPECT_EQ(dragged[1].bottom, 700);  // the bottom edge leads: its height stays
    EXPECT_EQ(dragged[2].right, 600);   // a left corner: the right and bottom stay
    EXPECT_EQ(dragged[2].bottom, 500);
    const RECT maxRect{maximum.ptMaxPosition.x, maximum.ptMaxPosition.y, maximum.ptMaxPosition.x + maximum.ptMaxSize.x,
                       maximum.ptMaxPosition.y + maximum.ptMaxSize.y};
    const SIZE p = picturePart(maxRect);
    EXPECT_NEAR(p.cx * 4, p.cy * 5, 5);
    EXPECT_TRUE(maxRect.left >= work.left && maxRect.right <= work.right && maxRect.top >= work.top &&
                maxRect.bottom <= work.bottom);
    // An odd remainder can't be split evenly, so opposite margins may differ by one pixel.
    EXPECT_NEAR(maxRect.left - work.left, work.right - maxRect.right, 1);
    EXPECT_NEAR(maxRect.top - work.top, work.bottom - maxRect.bottom, 1);

    TFakeDocument document;
    int32_t afterPageDown = -1, afterEnd = -1;
    bool maximised = false;  // the pages cover the monitor
    script.Reset({[&](TForm* form) {
        maximised = form->Width == 1920 && form->Top == 0;  // over the whole monitor
        TScrollBar95* vertical = nullptr;
        // The form has no named access to its scroll bars here, so the vertical one is found by
        // type and kind among the components the form owns.
        for (int32_t i = 0; i < form->OwnedCount(); ++i)
            if (auto* b = dynamic_cast<TScrollBar95*>(form->Owned(i)); b && b->Kind == sbVertical) vertical = b;
        ASSERT_NE(vertical, nullptr);
        key(form, VK_NEXT);
        afterPageDown = vertical->Position;
        key(form, VK_END);
        // The end must lie beyond one page down, which needs a document of more than two screens'
        // worth of scrolling or a shorter page step.
        afterEnd = vertical->Position;
        // A click on the pages closes.
        const POINT p = form->ClientToScreen(POINT{50, 50});
        // The click is given in screen coordinates, hence the conversion above.
        hl::Click(p.x, p.y);
    }});
    ShowDocPreview(document);
    EXPECT_TRUE(maximised);
    EXPECT_GT(afterPageDown, 0);
    EXPECT_GT(afterEnd, afterPageDown);
    // The script is a local while the application lives until TearDown, so the event must let go
    // of it before the test returns.
    app->OnIdle = {};
}

}  // namespace
}  // namespace vlx::testing
