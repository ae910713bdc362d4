// Drag and drop: the format enumerator's contract, registration, the drag
// loop between the program's windows (enter, over, leave, drop, Esc, keys,
// a window going away mid-drag, a pointer held still), drags out to another
// program (a confirmed drop, a silent one) and another program's drags in.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/kernel/global_memory.h"
#include "platform/ole/drag_drop.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

namespace user = platform::user;
namespace ole = platform::ole;
using platform::headless::PumpUntilIdle;

// Exercises drag and drop from three sides: a format enumerator, drags started by the program, and
// drags that appear to come from another program. For its own drags a test gives TScriptedSource a
// list of input steps; DoDragDrop asks the source whether to go on, and the source plays the next
// step while it answers. Windows under the pointer answer through TRecordingTarget, whose log the
// tests compare with the expected calls. The OleDragLoop fixture registers two such targets and
// presses the left button before a test body starts, so a test that needs the button up must
// release it first.
const FORMATETC kFormats[3] = {
        {1, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
        {2, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI},
        {13, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
};

// Runs one table of calls against a single enumerator, so each row depends on the position the
// rows before it left. Adding or moving a row changes what the later ones must expect.
TEST(OleDragDrop, EnumeratorKeepsItsContract) {
    IEnumFORMATETC* raw = nullptr;
    ASSERT_EQ(SHCreateStdEnumFmtEtc(3, kFormats, &raw), S_OK);
    ole::TComPtr<IEnumFORMATETC> e(raw);
    ole::TComPtr<IEnumFORMATETC> clone;
    struct TCall {
        char Op;  // N next, S skip, R reset, C clone (then calls go to the clone)
        ULONG Count;
        HRESULT Result;
        ULONG Fetched;
        CLIPFORMAT First;  // of what Next copied
    };
    // Trace of the first rows over formats 1, 2 and 13: Next(1) copies 1, Next(0) succeeds and
    // moves nothing, Next(5) copies the two left and answers S_FALSE, and a further Next finds
    // nothing. Skip(4) over three entries also answers S_FALSE and leaves the position at the end.
    // The last row skips 0xFFFFFFFF from position 3, where a 32-bit sum would wrap to 2 and look
    // like a valid position.
    const TCall calls[] = {
            {'N', 1, S_OK, 1, 1},    {'N', 0, S_OK, 0, 0},
            {'N', 5, S_FALSE, 2, 2}, {'N', 1, S_FALSE, 0, 0},
            {'R', 0, S_OK, 0, 0},    {'S', 2, S_OK, 0, 0},
            {'N', 1, S_OK, 1, 13},   {'R', 0, S_OK, 0, 0},
            {'S', 4, S_FALSE, 0, 0}, {'N', 1, S_FALSE, 0, 0},
            {'R', 0, S_OK, 0, 0},    {'S', 1, S_OK, 0, 0},
            {'C', 0, S_OK, 0, 0},    {'N', 2, S_OK, 2, 2},
            {'N', 1, S_FALSE, 0, 0}, {'S', 0xFFFFFFFFu, S_FALSE, 0, 0},
    };
    IEnumFORMATETC* on = e.get();
    for (size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        const TCall& c = calls[i];
        FORMATETC got[5]{};
        // The count starts at a value no row expects, so a Next that leaves it unwritten fails the
        // check, also when nothing was copied.
        ULONG fetched = 99;
        switch (c.Op) {
            case 'N':
                EXPECT_EQ(on->Next(c.Count, got, &fetched), c.Result);
                EXPECT_EQ(fetched, c.Fetched);
                if (c.Fetched) {
                    EXPECT_EQ(got[0].cfFormat, c.First);
                }
                break;
            case 'S': EXPECT_EQ(on->Skip(c.Count), c.Result); break;
            case 'R': EXPECT_EQ(on->Reset(), c.Result); break;
            case 'C':
                EXPECT_EQ(on->Clone(clone.put()), c.Result);
                // From here on the rows drive the clone, which must start at the original's
                // position: after Reset and Skip(1) its Next(2) has to begin with format 2.
                on = clone.get();
                break;
        }
    }
    // The original went on independently of its clone: one entry left.
    FORMATETC got[3]{};
    // The original still stands at index 1, where it was cloned. Fewer than three entries remain
    // from there, hence S_FALSE, and the null count pointer has to be accepted.
    EXPECT_EQ(e->Next(3, got, nullptr), S_FALSE);
    EXPECT_EQ(got[0].cfFormat, 2);
    EXPECT_EQ(got[0].tymed, TYMED_GDI);
}

// A drop target that records what it hears and takes a fixed effect.
class TRecordingTarget final : public ole::TComObject<IDropTarget> {
public:
    explicit TRecordingTarget(std::string name, DWORD takes = DROPEFFECT_MOVE | DROPEFFECT_COPY)
        : Name(std::move(name)), Takes(takes) {}
    std::string Name;
    // The effects this target can accept at all, as DROPEFFECT bits; Answer narrows them further
    // by the keys held.
    DWORD Takes;
    // Must be set before the target is registered, because the callbacks write through it without
    // a check. Both fixture targets share one log, which is what makes the order of calls between
    // windows visible.
    std::vector<std::string>* Log = nullptr;
    std::u16string DroppedText;

    HRESULT DragEnter(IDataObject*, DWORD keys, POINTL, DWORD* effect) override {
        return Answer("enter", keys, effect);
    }
    HRESULT DragOver(DWORD keys, POINTL, DWORD* effect) override { return Answer("over", keys, effect); }
    HRESULT DragLeave() override {
        Log->push_back(Name + " leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override {
        FORMATETC f{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m;
        if (data->GetData(&f, &m) == S_OK) {
            const auto* p = static_cast<const char16_t*>(GlobalLock(m.hGlobal));
            // The assignment copies up to the terminating zero, so it has to happen while the
            // block is locked and before the medium is released.
            DroppedText = p;
            GlobalUnlock(m.hGlobal);
            ReleaseStgMedium(&m);
        }
        return Answer("drop", keys, effect);
    }

private:
    // On entry the effect holds what the source allows, on return what this target takes of it.
    // For B, which takes copy (1), with 3 allowed and no Ctrl: 3 & (1 & 2) = 0, logged as "B enter
    // 0". With Ctrl it is 3 & (1 & 1) = 1.
    HRESULT Answer(const char* what, DWORD keys, DWORD* effect) {
        const DWORD wanted = (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
        *effect &= Takes & wanted;
        Log->push_back(Name + " " + what + " " + std::to_string(*effect));
        return S_OK;
    }
};

// A data object of one Unicode text.
class TTextData final : public ole::TComObject<IDataObject> {
public:
    explicit TTextData(std::u16string text) : Text(std::move(text)) {}
    std::u16string Text;
    HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override {
        if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
        m->tymed = TYMED_HGLOBAL;
        // One more character than the text, for the terminator the reader relies on: "dragged"
        // needs (7 + 1) * 2 = 16 bytes.
        m->hGlobal = GlobalAlloc(GMEM_MOVEABLE, (Text.size() + 1) * 2);
        auto* p = static_cast<char16_t*>(GlobalLock(m->hGlobal));
        std::copy(Text.begin(), Text.end(), p);
        p[Text.size()] = 0;
        GlobalUnlock(m->hGlobal);
        // A null release object means the receiver owns the block, and its ReleaseStgMedium frees
        // it.
        m->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* f) override {
        // The tymed field is a set of bits, so a caller that accepts several media still matches
        // as long as global memory is among them. A null format is refused here, which also covers
        // GetData.
        return f && f->cfFormat == CF_UNICODETEXT && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (direction != DATADIR_GET) return E_NOTIMPL;
        const FORMATETC f{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &f, out);
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

// A drop source that plays a script of input, one step each time the loop
// asks it, and drops when the left button is up.
class TScriptedSource final : public ole::TComObject<IDropSource> {
public:
    std::vector<std::function<void()>> Script;
    size_t Step = 0;
    int Asked = 0;
    // Esc is checked before the button, and both before the script, so a step's input takes effect
    // at a later question: a step that releases the button leads to DRAGDROP_S_DROP the next time
    // the loop asks. Once the script has run out the answer stays S_OK, and something else has to
    // end the drag.
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
        ++Asked;
        if (escape) return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
        if (Step < Script.size()) Script[Step++]();
        return S_OK;
    }
    HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

void MoveTo(int x, int y) {
    user::TMouseInput in;
    in.Screen = POINT{x, y};
    user::InjectMouse(in);
}
void Button(bool down) {
    user::TMouseInput in;
    // A button event carries a position too. Taking the current one keeps the press or release
    // from moving the pointer.
    GetCursorPos(&in.Screen);
    in.Kind = down ? user::TMouseInput::TKind::ButtonDown : user::TMouseInput::TKind::ButtonUp;
    user::InjectMouse(in);
}
void KeyInput(int vk, bool down) {
    user::TKeyInput in;
    in.Vk = vk;
    in.Down = down;
    user::InjectKey(in);
}

// Window A spans 100 to 400 and B 500 to 800 across, both 100 to 400 down. So (150, 150) is over
// A, (600, 200) over B, and (1000, 600) over neither, which the tests use as another program's
// area.
class OleDragLoop : public ::testing::Test {
protected:
    void SetUp() override {
        A = MakeTopLevel(RECT{100, 100, 400, 400});
        B = MakeTopLevel(RECT{500, 100, 800, 400});
        PumpUntilIdle();
        TargetA = new TRecordingTarget("A");
        // B takes copies only while A takes moves as well, so the same keys can give a different
        // answer over each window.
        TargetB = new TRecordingTarget("B", DROPEFFECT_COPY);
        TargetA->Log = TargetB->Log = &Log;
        ASSERT_EQ(RegisterDragDrop(A, TargetA), S_OK);
        ASSERT_EQ(RegisterDragDrop(B, TargetB), S_OK);
        // The simulated other program is state shared between tests, so it is put back to its
        // defaults for each one.
        platform::headless::OtherProgramTarget() = {};
        // The drag starts with the left button down over A.
        platform::headless::MouseMove(150, 150);
        platform::headless::MouseDown();
    }
    void TearDown() override {
        // The results are ignored because a test may already have revoked A or destroyed its
        // window.
        RevokeDragDrop(A);
        RevokeDragDrop(B);
        TargetA->Release();
        TargetB->Release();
        // Scripts that end by Esc or by the time-out leave the button down. GetAsyncKeyState is
        // negative while a key is held, and the button has to be up again for the next test.
        if (GetAsyncKeyState(VK_LBUTTON) < 0) platform::headless::MouseUp();
        DestroyWindow(A);
        DestroyWindow(B);
        PumpUntilIdle();
    }
    // Uses up the caller's reference to the source, so a test must not touch the source after this
    // returns. The data object lives only for the one drag.
    HRESULT Drag(TScriptedSource* source, DWORD ok, DWORD& effect) {
        auto* data = new TTextData(u"dragged");
        const HRESULT hr = DoDragDrop(data, source, ok, &effect);
        data->Release();
        source->Release();
        return hr;
    }

    HWND A = nullptr, B = nullptr;
    TRecordingTarget* TargetA = nullptr;
    TRecordingTarget* TargetB = nullptr;
    std::vector<std::string> Log;
};

// A window destroyed with its registration still in place (its parent went
// first) is no longer a target, and its owner can still drop the reference
// the registration holds.
TEST_F(OleDragLoop, AGoneWindowsRegistrationIsReleasedByItsOwner) {
    const HWND gone = MakeTopLevel(RECT{10, 10, 60, 60});
    auto* target = new TRecordingTarget("gone");
    ASSERT_EQ(RegisterDragDrop(gone, target), S_OK);
    DestroyWindow(gone);
    PumpUntilIdle();
    EXPECT_EQ(ole::RegisteredDropTarget(gone), nullptr);
    // Revoking by window and target needs both to match: A's target cannot remove this entry, the
    // registered one can, and a second try finds nothing left.
    EXPECT_FALSE(ole::RevokeDropTargetOf(gone, TargetA));
    EXPECT_TRUE(ole::RevokeDropTargetOf(gone, target));
    EXPECT_FALSE(ole::RevokeDropTargetOf(gone, target));
    // This is the test's own reference from new; the one held by the registration went with the
    // successful revoke.
    target->Release();
}

TEST_F(OleDragLoop, RegistrationRefusesWhatItMust) {
    // Even the same target cannot be registered twice. The refused calls must leave the first
    // registration as it was, which the lookup after them confirms.
    EXPECT_EQ(RegisterDragDrop(A, TargetA), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(RegisterDragDrop(nullptr, TargetA), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RegisterDragDrop(A, nullptr), E_INVALIDARG);
    EXPECT_EQ(ole::RegisteredDropTarget(A), TargetA);
    EXPECT_EQ(RevokeDragDrop(A), S_OK);
    EXPECT_EQ(RevokeDragDrop(A), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(ole::RegisteredDropTarget(A), nullptr);
    DWORD effect = 7;
    EXPECT_EQ(DoDragDrop(nullptr, nullptr, DROPEFFECT_COPY, &effect), E_INVALIDARG);
}

TEST_F(OleDragLoop, FollowsThePointerBetweenWindowsAndDropsWithTheKeys) {
    auto* source = new TScriptedSource;
    // The Ctrl step moves nothing, yet B must hear a DragOver with the new key state, because its
    // answer changes from none to copy and only then can the release become a drop.
    source->Script = {[] { MoveTo(160, 160); }, [] { MoveTo(600, 200); }, [] { KeyInput(VK_CONTROL, true); },
                      [] { Button(false); }};
    DWORD effect = 0;
    EXPECT_EQ(Drag(source, DROPEFFECT_MOVE | DROPEFFECT_COPY, effect), DRAGDROP_S_DROP);
    // The key state outlives the drag, so Ctrl is let go before other code reads it.
    KeyInput(VK_CONTROL, false);
    PumpUntilIdle();
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // B takes copies only: without Ctrl it answers none, with Ctrl copy.
    const std::vector<std::string> expected = {"A enter 2", "A over 2", "A leave", "B enter 0", "B over 1", "B drop 1"};
    EXPECT_EQ(Log, expected);
    EXPECT_EQ(TargetB->DroppedText, u"dragged");
}

TEST_F(OleDragLoop, EscOrADropWhereNothingTakesItCancels) {
    auto* source = new TScriptedSource;
    source->Script = {[] { MoveTo(170, 170); }, [] { KeyInput(VK_ESCAPE, true); }};
    // Starts with a value no drag here would return, so the check below proves that a cancelled
    // drag writes DROPEFFECT_NONE itself.
    DWORD effect = 9;
    EXPECT_EQ(Drag(source, DROPEFFECT_MOVE, effect), DRAGDROP_S_CANCEL);
    KeyInput(VK_ESCAPE, false);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Log.back(), "A leave");

    // Over B without Ctrl nothing is taken: the release is no drop.
    Log.clear();
    source = new TScriptedSource;
    // The first drag ended by Esc with the button still held, so this one needs no new press. The
    // source does answer drop after the release, but B's last effect was none, so the loop must
    // send DragLeave in place of Drop.
    source->Script = {[] { MoveTo(600, 200); }, [] { Button(false); }};
    EXPECT_EQ(Drag(source, DROPEFFECT_MOVE | DROPEFFECT_COPY, effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Log.back(), "B leave");
}

TEST_F(OleDragLoop, AWindowDestroyedMidDragHearsNothingMore) {
    auto* source = new TScriptedSource;
    // After the window is gone the script still moves and releases where it stood. The log must
    // stop at the enter, without even a leave, and the release over nothing cancels the drag.
    source->Script = {[] { MoveTo(160, 160); }, [this] { DestroyWindow(A); }, [] { MoveTo(170, 170); },
                      [] { Button(false); }};
    DWORD effect = 0;
    EXPECT_EQ(Drag(source, DROPEFFECT_MOVE, effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(Log, (std::vector<std::string>{"A enter 2"}));
}

TEST_F(OleDragLoop, APointerHeldStillEndsAtTheIdleTimeOut) {
    // With an empty script the source always says go on and no input arrives, so only the loop's
    // own time limit can end this drag.
    auto* source = new TScriptedSource;
    DWORD effect = 0;
    const uint64_t start = platform::headless::Now();
    EXPECT_EQ(Drag(source, DROPEFFECT_MOVE, effect), DRAGDROP_S_CANCEL);
    EXPECT_GE(platform::headless::Now() - start, ole::kDragIdleTimeout);
}

TEST_F(OleDragLoop, DragsOutToAnotherProgramAndDropsThere) {
    auto& other = platform::headless::OtherProgramTarget();
    other.Effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
    // The data object offers only CF_UNICODETEXT, so this type can be served only if the text is
    // converted from UTF-16 to UTF-8 on the way out.
    other.WantedType = "text/plain;charset=utf-8";
    struct TCase {
        const char* Name;
        bool Silent, Fails, Ctrl;
        HRESULT Result;
        DWORD Effect;
    };
    // In the last two rows the drop does reach the other program, but without a confirmed success.
    // The source must then see a cancel with no effect: reporting a move could make it delete data
    // that never arrived.
    const TCase cases[] = {
            {"move", false, false, false, DRAGDROP_S_DROP, DROPEFFECT_MOVE},
            {"copy with Ctrl", false, false, true, DRAGDROP_S_DROP, DROPEFFECT_COPY},
            {"silent window", true, false, false, DRAGDROP_S_CANCEL, DROPEFFECT_NONE},
            {"failed drop", false, true, false, DRAGDROP_S_CANCEL, DROPEFFECT_NONE},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        other.Silent = c.Silent;
        other.FailsDrop = c.Fails;
        // Each script releases the button, so every case after the first has to press it again.
        if (GetAsyncKeyState(VK_LBUTTON) >= 0) platform::headless::MouseDown();
        auto* source = new TScriptedSource;
        source->Script = {[] { MoveTo(1000, 600); },
                          [c] {
                              // Ctrl goes down before the second move, so that the move already
                              // carries the copy request.
                              if (c.Ctrl) KeyInput(VK_CONTROL, true);
                              MoveTo(1010, 610);
                          },
                          [] { Button(false); }};
        DWORD effect = 0;
        EXPECT_EQ(Drag(source, DROPEFFECT_MOVE | DROPEFFECT_COPY, effect), c.Result);
        if (c.Ctrl) KeyInput(VK_CONTROL, false);
        PumpUntilIdle();
        EXPECT_EQ(effect, c.Effect);
        EXPECT_TRUE(other.Dropped);
        EXPECT_GE(other.Overs, 2);
        EXPECT_EQ(other.Offered, (std::vector<std::string>{"text/plain;charset=utf-8"}));
        if (!c.Silent) {
            ASSERT_TRUE(other.Received.has_value());
            EXPECT_EQ(*other.Received, "dragged");
        }
        // Brings the pointer back over A, so that the next case's press starts where the fixture's
        // did.
        platform::headless::MouseMove(150, 150);
    }
}

TEST_F(OleDragLoop, AnotherProgramsDragReachesTheTargetUnderIt) {
    // This drag belongs to another program, so the button that the fixture pressed is released
    // first.
    platform::headless::MouseUp();
    namespace hl = platform::headless;
    const std::vector<std::pair<std::string, std::string>> text = {{"text/plain;charset=utf-8", "from outside"}};
    EXPECT_EQ(hl::DragFromOtherProgram(POINT{150, 150}, text, DROPEFFECT_MOVE | DROPEFFECT_COPY), DROPEFFECT_MOVE);
    // A copy-only source gets none from A (which wants a move without Ctrl).
    EXPECT_EQ(hl::DragFromOtherProgram(POINT{600, 200}, {}, DROPEFFECT_COPY), DROPEFFECT_NONE);
    EXPECT_EQ(hl::DragFromOtherProgram(POINT{1000, 600}, {}, DROPEFFECT_COPY), DROPEFFECT_NONE);
    // The later calls pass no data, yet the drop below delivers the text of the first one: the
    // data given when the drag came in stays with it until it ends.
    EXPECT_EQ(hl::DragFromOtherProgram(POINT{160, 160}, {}, DROPEFFECT_MOVE | DROPEFFECT_COPY), DROPEFFECT_MOVE);
    EXPECT_EQ(hl::DropFromOtherProgram(POINT{160, 160}), DROPEFFECT_MOVE);
    EXPECT_EQ(TargetA->DroppedText, u"from outside");
    const std::vector<std::string> expected = {"A enter 2", "A leave",  "B enter 0", "B leave",
                                               "A enter 2", "A over 2", "A drop 2"};
    EXPECT_EQ(Log, expected);

    // Leaving, and a drag whose data no format of the program reads.
    Log.clear();
    EXPECT_EQ(hl::DragFromOtherProgram(POINT{150, 150}, text, DROPEFFECT_MOVE), DROPEFFECT_MOVE);
    hl::OtherProgramDragLeaves();
    EXPECT_EQ(Log.back(), "A leave");
    // The drag has already left, so a drop now has nothing to deliver and takes no effect.
    EXPECT_EQ(hl::DropFromOtherProgram(POINT{150, 150}), DROPEFFECT_NONE);
}

TEST(OleDragDrop, ADesktopDataObjectReadsWithinBoundsAndOnlyFiles) {
    auto data = std::make_shared<ole::TDesktopDragData>();
    data->Types = {"text/uri-list", "text/plain;charset=utf-8", "application/x-unknown"};
    std::string list;
    // With the line added below, the list is 388,912 bytes long. The reader returns it only for a
    // limit at least that large, and answers nothing rather than a shortened list.
    for (int i = 0; i < 20000; ++i) list += "file:///tmp/f" + std::to_string(i) + "\r\n";
    list += "http://example.org/x\r\n";
    data->Read = [list](const std::string& mime, size_t limit) -> std::optional<std::string> {
        if (mime == "text/uri-list") return list.size() <= limit ? std::optional<std::string>(list) : std::nullopt;
        if (mime == "text/plain;charset=utf-8") return std::string("abc");
        return std::nullopt;
    };
    ole::TComPtr<IDataObject> object = ole::MakeDesktopDataObject(data);
    ole::TComPtr<IEnumFORMATETC> e;
    ASSERT_EQ(object->EnumFormatEtc(DATADIR_GET, e.put()), S_OK);
    std::vector<CLIPFORMAT> formats;
    FORMATETC f;
    while (e->Next(1, &f, nullptr) == S_OK) formats.push_back(f.cfFormat);
    // Each readable type gives one format, in the order of Types, and the unknown type gives none.
    EXPECT_EQ(formats, (std::vector<CLIPFORMAT>{CF_HDROP, CF_UNICODETEXT}));
    // A non-null junk pointer shows that the refused call really clears its output.
    IEnumFORMATETC* none = reinterpret_cast<IEnumFORMATETC*>(1);
    EXPECT_EQ(object->EnumFormatEtc(DATADIR_SET, &none), E_NOTIMPL);
    EXPECT_EQ(none, nullptr);

    FORMATETC asked{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m;
    ASSERT_EQ(object->GetData(&asked, &m), S_OK);
    EXPECT_GT(GlobalSize(m.hGlobal), 0u);
    ReleaseStgMedium(&m);
    EXPECT_EQ(m.hGlobal, nullptr);
    // The format is offered, but not on this medium, so the query has to look at both.
    asked.tymed = TYMED_GDI;
    EXPECT_EQ(object->QueryGetData(&asked), DV_E_FORMATETC);
    asked = {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(object->GetData(&asked, &m), DV_E_FORMATETC);
    EXPECT_EQ(object->DAdvise(nullptr, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);
}

}  // namespace
}  // namespace vlx::testing
