// Text dragged with the mouse on the headless display: moved and copied
// inside the window as one "Drag & Drop" step, Ctrl switching mid-drag,
// the drop caret's whole-word rule and the status texts; dragged out to
// another program (a confirmed move deletes, a failed drop keeps the text);
// another program's text dropped on the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "editing/clipboard_manager.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/input.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_drag.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_form_mouse.h"
#include "ui/docwindow/key_commands.h"
#include "ui/docwindow/split_view.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/edit_commands.h"

namespace vlx::testing {
namespace {

// Plays mouse, key and timer input into a document window and compares the text, undo index, state
// bits and status text with what a drag should leave. The fixture turns the drag options on, and
// its helpers translate a paragraph and offset into pixels, so a test selects text, presses on it,
// moves in steps and then releases or cancels. The options, the status hook, the held keys and the
// other program's settings are shared by the whole process, so SetUp and TearDown reset them
// around a test. The later tests skip the mouse and call the data object or the dispatcher's file
// drop directly.
constexpr int32_t kEditSmartCutPaste = 0x20;

const char* const kText =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
        "Alpha beta gamma\\par Second paragraph here\\par}";

// Input played from a timer while a modal loop (the system drag) runs.
std::vector<std::function<void()>> gScript;
size_t gStep = 0;
// Runs one script step per timer tick. The index goes up before the step is called, so a step that
// pumps messages itself is not entered twice. Ticks after the last step do nothing, and a new
// script needs gStep set back to 0.
void CALLBACK_Step(HWND, UINT, UINT_PTR, DWORD) {
    if (gStep < gScript.size()) gScript[gStep++]();
}

class DocDragTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        // Moves the clock on so that the first press here cannot pair with the previous test's
        // last press as a double click.
        hl::AdvanceTime(2000);
        InstallCommandManager();
        InstallKeyCommands();
        InstallEditCommands();
        // Saved before the options are added. TearDown writes the whole word back, which also
        // undoes the flags that single tests set or clear.
        savedEdit = EditOptions.Flags;
        EditOptions.Flags |= kEditDragAndDrop | kEditSmartCutPaste;
        // The hook captures this fixture, so TearDown must clear it before the object goes away.
        // Texts of other modes are ignored, which means Status keeps the last mode 2 text.
        DragStatusHook() = [this](uint8_t mode, std::u16string_view text) {
            if (mode == 2) Status = std::u16string(text);
        };
        hl::OtherProgramTarget() = {};
        hl::SetMonitors({});
    }
    void TearDown() override {
        // A failed ASSERT can leave a test in the middle of a drag. Keys and button are let go
        // here, while the window still exists, so that the next test does not start with them
        // held. A negative key state means the button is down.
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) hl::Key(vk, false);
        if (GetAsyncKeyState(VK_LBUTTON) < 0) hl::MouseUp();
        EditOptions.Flags = savedEdit;
        DragStatusHook() = nullptr;
        gScript.clear();
        DocWindowTest::TearDown();
    }

    // Gives the client point at the left edge of character j, halfway down its line. It adds the
    // box origin, the box insets and the offset within the line, then converts from document to
    // client pixels. Only the paragraph's first line is looked at, so j must lie on that line.
    // At(doc, 1, 7) is the left edge of the "p" of "paragraph".
    static TPoint At(TDoc& doc, int32_t par, int32_t j) {
        TDocForm& form = Form(doc);
        const TLine& line = *doc.Par(par)->LineAt(0);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        const TPoint o = box.DocOrigin();
        const int32_t x = o.X + box.DeviceInsets.Left + line.DeviceX(j - line.First);
        const int32_t y = o.Y + box.DeviceInsets.Top + doc.TwipsToPixelsY(line.Top) + line.DeviceHeight() / 2;
        return form.DocToClient(x, y);
    }
    // The injected mouse works in screen pixels, while the positions from At are client pixels.
    static POINT Screen(TDoc& doc, TPoint client) {
        POINT p{client.X, client.Y};
        ::ClientToScreen(Form(doc).WindowHandle, &p);
        return p;
    }
    static void MoveTo(TDoc& doc, TPoint client) {
        const POINT s = Screen(doc, client);
        hl::MouseMove(s.x, s.y);
    }
    // Selects "beta " of the first paragraph.
    static void SelectBeta(TDoc& doc) {
        // Offsets 6 to 11 take in the space after the word, so moving it leaves a single space
        // between "Alpha" and "gamma".
        doc.SelectRange(0, 6, 0, 11, 0);
        hl::PumpUntilIdle();
    }
    // Presses on the selection at boundary j and moves in steps to `to`.
    static void DragFrom(TDoc& doc, int32_t par, int32_t j, TPoint to) {
        const TPoint from = At(doc, par, j);
        MoveTo(doc, from);
        hl::MouseDown();
        // Multiplying before dividing keeps the rounding from adding up, and the fourth step lands
        // exactly on the target: a distance of 10 gives 2, 5, 7, 10. The button stays down, so the
        // caller decides how the drag ends.
        for (int i = 1; i <= 4; ++i) MoveTo(doc, {from.X + (to.X - from.X) * i / 4, from.Y + (to.Y - from.Y) * i / 4});
    }
    // The text includes the paragraph's end, which comes out as \r\n in the expected strings.
    static std::u16string Par(TDoc& doc, int32_t i) { return TextBetween(doc, ParRange(doc, i), 0); }
    // UndoIndex points at the newest operation done, the one that the next Undo takes back.
    static std::u16string UndoName(TDoc& doc) { return doc.OperationAt(doc.UndoIndex)->Name(); }

    int32_t savedEdit = 0;
    std::u16string Status;
};

TEST_F(DocDragTest, AWordDraggedToAnotherParagraphMovesAsOneStepAndCtrlCopies) {
    TDoc& doc = Open(kText);
    SelectBeta(doc);  // "beta "
    const int32_t undoBefore = doc.UndoIndex;
    // Drops the sounds played so far, so that the counts below belong to this drag alone.
    PlayedEventSounds().clear();
    DragFrom(doc, 0, 8, At(doc, 1, 7));  // "Second |paragraph"
    TDocForm& form = Form(doc);
    // The start of the drag sounds once.
    const auto played = [](int32_t sound) {
        return std::count(PlayedEventSounds().begin(), PlayedEventSounds().end(), sound);
    };
    EXPECT_EQ(played(10000), 1);
    EXPECT_TRUE(form.StateBits & dsDropCaretShown);
    EXPECT_EQ(form.Mouse.CursorId, 11);
    EXPECT_EQ(Status, u"Move to where?   Hold the Ctrl key down to copy.");
    // Ctrl pressed mid-drag copies, released moves again.
    hl::Key(VK_CONTROL, true);
    // The mode is checked after a mouse move that follows the key change. Going to 8 and back to 7
    // makes both moves real ones and ends at the intended drop point.
    MoveTo(doc, At(doc, 1, 8));
    EXPECT_TRUE(form.StateBits & dsDragCopy);
    EXPECT_EQ(form.Mouse.CursorId, 13);
    EXPECT_EQ(Status, u"Copy to where?");
    hl::Key(VK_CONTROL, false);
    MoveTo(doc, At(doc, 1, 7));
    EXPECT_FALSE(form.StateBits & dsDragCopy);
    hl::MouseUp();
    EXPECT_FALSE(form.StateBits & dsDropCaretShown);
    // Switching between move and copy does not start the drag again, so its sound is still counted
    // once.
    EXPECT_EQ(played(10000), 1);
    EXPECT_EQ(played(10020), 1);  // the drop
    EXPECT_EQ(Par(doc, 0), u"Alpha gamma\r\n");
    EXPECT_EQ(Par(doc, 1), u"Second beta paragraph here\r\n");
    // Deleting in one paragraph and inserting in the other must add one step only. The single Undo
    // below has to restore both paragraphs.
    EXPECT_EQ(doc.UndoIndex, undoBefore + 1);
    EXPECT_EQ(UndoName(doc), u"Drag & Drop");
    doc.Undo();
    EXPECT_EQ(Par(doc, 0), u"Alpha beta gamma\r\n");
    EXPECT_EQ(Par(doc, 1), u"Second paragraph here\r\n");

    // Released with Ctrl held, the word is copied.
    hl::AdvanceTime(2000);  // no double click
    SelectBeta(doc);
    DragFrom(doc, 0, 8, At(doc, 1, 8));
    hl::Key(VK_CONTROL, true);
    MoveTo(doc, At(doc, 1, 7));
    hl::MouseUp();
    // Ctrl is released after the button, because the drop has to see it still held in order to
    // copy.
    hl::Key(VK_CONTROL, false);
    EXPECT_EQ(Par(doc, 0), u"Alpha beta gamma\r\n");
    EXPECT_EQ(Par(doc, 1), u"Second beta paragraph here\r\n");
}

TEST_F(DocDragTest, WithWholeWordsTheDropCaretGoesToTheNearerEndOfTheWord) {
    EditOptions.Flags |= kEditWholeWords;
    TDoc& doc = Open(kText);
    SelectBeta(doc);
    // "paragraph" spans 7..16: its middle is 11.
    struct TCase {
        int32_t J, Expected;
    };
    // 11 and 12 lie on either side of the switch: 11 still goes back to the word's start at 7, 12
    // goes on to its end at 16.
    const TCase cases[] = {{9, 7}, {11, 7}, {12, 16}, {15, 16}};
    const TPoint from = At(doc, 0, 8);
    MoveTo(doc, from);
    hl::MouseDown();
    // A short move with the button down gets the drag going before the first case is read.
    MoveTo(doc, {from.X, from.Y + 8});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.J);
        MoveTo(doc, At(doc, 1, c.J));
        // During the drag the document's caret is the drop position, so it can be read without
        // dropping anything.
        EXPECT_EQ(doc.Caret.Par, 1);
        EXPECT_EQ(doc.Caret.Offset, c.Expected);
    }
    // Esc-like cancel: nothing changes.
    SendMessageW(Form(doc).WindowHandle, WM_CANCELMODE, 0, 0);
    hl::MouseUp();
    EXPECT_EQ(Par(doc, 0), u"Alpha beta gamma\r\n");
}

// Dragged well inside the other pane of a split view, the text goes on
// being dragged there: that pane becomes the live one.
TEST_F(DocDragTest, TextDraggedIntoTheOtherPaneMakesItTheLiveOne) {
    TDoc& doc = Open(kText);
    TDocForm& form = Form(doc);
    ToggleSplit(form);
    hl::PumpUntilIdle();
    ASSERT_TRUE(form.Split.On);
    ASSERT_FALSE(form.Split.CaretInSecond);
    SelectBeta(doc);
    // Copied before the drag, because once the panes switch the inactive rectangle describes the
    // other pane.
    const TRect pane = form.InactivePaneRect;
    // At the pane's edge nothing switches; in its middle the pane does.
    DragFrom(doc, 0, 8, {pane.Left + 10, pane.Top + 10});
    EXPECT_FALSE(form.Split.CaretInSecond);
    MoveTo(doc, {(pane.Left + pane.Right) / 2, (pane.Top + pane.Bottom) / 2});
    EXPECT_TRUE(form.Split.CaretInSecond);
    // The switch must not end the drag or lose the selection, which is the text being dragged.
    EXPECT_TRUE(form.StateBits & dsDragging);
    EXPECT_TRUE(doc.HasSelection());
    SendMessageW(form.WindowHandle, WM_CANCELMODE, 0, 0);
    hl::MouseUp();
    EXPECT_EQ(Par(doc, 0), u"Alpha beta gamma\r\n");
}

TEST_F(DocDragTest, TextLeavingTheWindowMovesOnlyOnAConfirmedMove) {
    auto& other = hl::OtherProgramTarget();
    other.Effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
    other.WantedType = "text/plain;charset=utf-8";
    struct TCase {
        const char* Name;
        bool Fails;
        std::u16string Left;
    };
    const TCase cases[] = {{"confirmed move", false, u"Alpha gamma\r\n"},
                           {"failed drop", true, u"Alpha beta gamma\r\n"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case opens its own document, since the confirmed move takes the word out of the
        // first one.
        TDoc& doc = Open(kText);
        ActivateDocument(&doc);
        hl::AdvanceTime(2000);
        other.FailsDrop = c.Fails;
        SelectBeta(doc);
        const TPoint from = At(doc, 0, 8);
        MoveTo(doc, from);
        hl::MouseDown();
        // Starts the drag inside the window first; leaving the window then hands it over to the
        // system drag.
        MoveTo(doc, {from.X + 10, from.Y + 10});
        // Points right of the main window, on the screen.
        RECT frame{};
        GetWindowRect(Frame->WindowHandle, &frame);
        // Static so that the script's lambdas, which capture nothing, can read the points.
        static POINT out[3];
        for (int i = 0; i < 3; ++i) out[i] = POINT{frame.right + 10 + 5 * i, frame.top + 40 + 5 * i};
        // The system drag's loop runs the rest: out further, then release.
        gStep = 0;
        gScript = {[] {
                       platform::user::TMouseInput in;
                       in.Screen = out[1];
                       platform::user::InjectMouse(in);
                   },
                   [] {
                       platform::user::TMouseInput in;
                       in.Screen = out[2];
                       in.Kind = platform::user::TMouseInput::TKind::ButtonUp;
                       platform::user::InjectMouse(in);
                   }};
        // Set before the pointer leaves, because the MouseMove below returns only when the system
        // drag has ended. The ticks arrive inside that drag's loop and play the move and the
        // release.
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, CALLBACK_Step);
        hl::MouseMove(out[0].x, out[0].y);
        KillTimer(nullptr, timer);
        hl::PumpUntilIdle();
        // The target takes the data in both cases. Only the reported outcome differs, and that
        // decides whether the source text is deleted.
        EXPECT_TRUE(other.Dropped);
        ASSERT_TRUE(other.Received.has_value());
        EXPECT_EQ(*other.Received, "beta ");
        EXPECT_EQ(Par(doc, 0), c.Left);
        if (!c.Fails) {
            EXPECT_EQ(UndoName(doc), u"Drag & Drop");
        }
        EXPECT_EQ(DraggedDocument(), nullptr);
        // The drag state has to be cleared whether the drop succeeded or failed.
        EXPECT_FALSE(Form(doc).StateBits & (dsDragging | dsInDoDragDrop | dsDropCaretShown));
    }
}

TEST_F(DocDragTest, AnotherProgramsTextDropsAtThePointer) {
    TDoc& doc = Open(kText);
    const std::vector<std::pair<std::string, std::string>> text = {{"text/plain;charset=utf-8", "new "}};
    const POINT at = Screen(doc, At(doc, 1, 7));
    EXPECT_EQ(hl::DragFromOtherProgram(at, text, DROPEFFECT_MOVE | DROPEFFECT_COPY), DROPEFFECT_MOVE);
    // No formats are passed this time and the answer is still a move, so the call goes on with the
    // drag begun above.
    EXPECT_EQ(hl::DragFromOtherProgram(at, {}, DROPEFFECT_MOVE | DROPEFFECT_COPY), DROPEFFECT_MOVE);
    EXPECT_TRUE(Form(doc).StateBits & dsOleDrag);
    EXPECT_TRUE(Form(doc).StateBits & dsDropCaretShown);
    EXPECT_EQ(Status, u"Move to where?   Hold the Ctrl key down to copy.");
    hl::Key(VK_CONTROL, true);
    EXPECT_EQ(hl::DragFromOtherProgram(at, {}, DROPEFFECT_MOVE | DROPEFFECT_COPY), DROPEFFECT_COPY);
    EXPECT_EQ(Status, u"Copy to where?");
    hl::Key(VK_CONTROL, false);
    // The last hover with Ctrl answered copy. The drop answers move, so the keys are read again
    // when the text is dropped.
    EXPECT_EQ(hl::DropFromOtherProgram(at), DROPEFFECT_MOVE);
    EXPECT_EQ(Par(doc, 1), u"Second new paragraph here\r\n");
    EXPECT_FALSE(Form(doc).StateBits & (dsDragging | dsOleDrag | dsDropCaretShown));

    // A copy-only source always copies; the option off or a read-only
    // document takes nothing.
    EXPECT_EQ(hl::DragFromOtherProgram(at, text, DROPEFFECT_COPY), DROPEFFECT_COPY);
    // Ends this hover, so that the next call begins a new drag with the option off.
    hl::OtherProgramDragLeaves();
    EditOptions.Flags &= ~kEditDragAndDrop;
    EXPECT_EQ(hl::DragFromOtherProgram(at, text, DROPEFFECT_MOVE | DROPEFFECT_COPY), DROPEFFECT_NONE);
    EXPECT_EQ(hl::DropFromOtherProgram(at), DROPEFFECT_NONE);
    EXPECT_EQ(Par(doc, 1), u"Second new paragraph here\r\n");
}

TEST_F(DocDragTest, TheDataObjectOffersTheDragFormatsOnly) {
    TDoc& doc = Open(kText);
    SelectBeta(doc);
    platform::ole::TComPtr<IDataObject> data = MakeDocDataObject(doc);
    const CLIPFORMAT rtf = CLIPFORMAT(ClipboardManager()->RtfFormat);
    FORMATETC text{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    FORMATETC rich{rtf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m;
    // A single picture offers no Unicode text.
    DragFormats() = DragFormatsFor(true);
    DraggedDocument() = &doc;
    EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
    EXPECT_EQ(data->GetData(&text, &m), DV_E_FORMATETC);
    EXPECT_EQ(data->QueryGetData(&rich), S_OK);
    platform::ole::TComPtr<IEnumFORMATETC> e;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, e.put()), S_OK);
    FORMATETC got[4]{};
    ULONG fetched = 0;
    // Four are asked for and three exist, hence S_FALSE, which means fewer than requested and is
    // no error.
    EXPECT_EQ(e->Next(4, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    EXPECT_EQ(got[1].cfFormat, CF_ENHMETAFILE);
    EXPECT_EQ(got[2].tymed, TYMED_GDI);
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, e.put()), E_NOTIMPL);
    EXPECT_EQ(data->DAdvise(&rich, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);

    // Text: rendered while the drag runs, refused after it.
    DragFormats() = DragFormatsFor(false);
    ASSERT_EQ(data->GetData(&text, &m), S_OK);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(m.hGlobal))), u"beta ");
    GlobalUnlock(m.hGlobal);
    // The caller owns the memory that GetData returned, so it is unlocked and then freed here.
    ReleaseStgMedium(&m);
    // The format alone is not enough: the same text asked for in another kind of storage is
    // refused.
    text.tymed = TYMED_GDI;
    EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
    DraggedDocument() = nullptr;
    DragFormats().clear();
    // Rich text was offered earlier in this test, so the refusal comes from the ended drag and not
    // from the format.
    EXPECT_EQ(data->GetData(&rich, &m), DV_E_FORMATETC);
}

// Files dropped into a document with Ctrl held: a link to each after the
// selection, one paragraph each, all undone as one step; none opens.
TEST_F(DocDragTest, ThreeFilesDroppedWithCtrlBecomeThreeLinksInOneUndoStep) {
    TDoc& doc = Open("{\\rtf1\\ansi Before after\\par}");
    TDoc* const active = DocDispatcher()->Active;
    DocDispatcher()->Active = &doc;
    const size_t open = DocDispatcher()->Documents().size();
    doc.SelectRange(0, 0, 0, 6, 0);
    const std::vector<std::u16string> names{u"/tmp/a.txt", u"/tmp/b c.txt", u"/tmp/d.rtf"};
    // The 2 asks for links, where the next test passes 1 and gets the contents. The blanks added
    // to the second name must be gone from its address, while the blank inside "b c.txt" stays.
    DocDispatcher()->OpenDroppedFiles({names[0], names[1] + u"  ", names[2]}, 2);
    DocDispatcher()->Active = active;
    EXPECT_EQ(DocDispatcher()->Documents().size(), open);
    std::vector<std::u16string> addresses;
    // The list can hold empty entries, which are skipped. Comparing with names also checks that
    // the links stand in the order of the drop.
    for (TField* field : doc.Fields)
        if (field && field->Class == kFieldInstruction && field->Type == kFieldTypeHyperlink) {
            std::u16string address, bookmark;
            ParseHyperlinkField(field->Text, address, bookmark);
            addresses.push_back(address);
        }
    EXPECT_EQ(addresses, names);
    ASSERT_EQ(doc.StoryParCounts[kStoryMain], 3);
    EXPECT_EQ(TextBetween(doc, {{0, 0, 0, 0}, {0, 6, 0, 0}}, 0), u"Before") << "the links follow the selection";
    // Length - 1 leaves out the paragraph's end mark. The text that followed the selection ends up
    // behind the third link.
    EXPECT_NE(TextBetween(doc, {{2, 0, 0, 0}, {2, doc.Par(2)->Length - 1, 0, 0}}, 0).find(u" after"),
              std::u16string::npos);
    doc.Undo();
    EXPECT_EQ(doc.StoryParCounts[kStoryMain], 1);
    EXPECT_EQ(TextBetween(doc, {{0, 0, 0, 0}, {0, doc.Par(0)->Length - 1, 0, 0}}, 0), u"Before after");
}

// Files dropped into a document without Ctrl: each file's content goes in
// at the caret, a text and a document one after the other, a file that
// cannot be read is left out, and one undo takes the whole drop back.
TEST_F(DocDragTest, FilesDroppedIntoADocumentInsertTheirContentInOneUndoStep) {
    TDoc& doc = Open("{\\rtf1\\ansi Before after\\par}");
    TDoc* const active = DocDispatcher()->Active;
    DocDispatcher()->Active = &doc;
    const size_t open = DocDispatcher()->Documents().size();
    const std::string folder = ::testing::TempDir();
    const std::string text = folder + "vlx-dropped.txt", rich = folder + "vlx-dropped.rtf";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is dropped.
    std::ofstream(text) << "plain words ";
    std::ofstream(rich) << "{\\rtf1\\ansi {\\b bold words }\\par}";
    // Offset 7 is just after "Before ", so the first file's words go in front of "after".
    doc.PlaceCaret({0, 7, 0, 0}, 0);
    // The missing file stands between the two good ones, which shows that a failure does not stop
    // the files after it.
    DocDispatcher()->OpenDroppedFiles({Utf8ToUtf16(text), Utf8ToUtf16(folder + "vlx-missing.rtf"), Utf8ToUtf16(rich)},
                                      1);
    DocDispatcher()->Active = active;
    std::remove(text.c_str());
    std::remove(rich.c_str());
    EXPECT_EQ(DocDispatcher()->Documents().size(), open) << "nothing opens";
    std::u16string all;
    for (int32_t p = 0; p < doc.StoryParCounts[kStoryMain]; ++p)
        all += TextBetween(doc, {{p, 0, 0, 0}, {p, doc.Par(p)->Length - 1, 0, 0}}, 0) + u"|";
    EXPECT_NE(all.find(u"Before plain words "), std::u16string::npos) << Utf16ToUtf8(all);
    EXPECT_NE(all.find(u"bold words"), std::u16string::npos) << Utf16ToUtf8(all);
    EXPECT_LT(all.find(u"plain words"), all.find(u"bold words"));
    EXPECT_NE(all.find(u"after"), std::u16string::npos);
    doc.Undo();
    EXPECT_EQ(doc.StoryParCounts[kStoryMain], 1);
    EXPECT_EQ(TextBetween(doc, {{0, 0, 0, 0}, {0, doc.Par(0)->Length - 1, 0, 0}}, 0), u"Before after");
}

}  // namespace
}  // namespace vlx::testing
