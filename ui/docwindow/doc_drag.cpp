/*
 * Carries drag and drop of document content, both inside a window and through OLE. TextDragStep
 * follows the pointer and moves a drop caret. While the pointer stays in the window the drag is
 * internal and DropDraggedText finishes it; once it leaves, StartSystemDrag hands the selection to
 * DoDragDrop. Drags arriving over a document window reach its registered drop target, which
 * forwards them as ordinary mouse moves, so both kinds share TextDragStep. The dragged document,
 * its formats and the last drop's operation are shared statics that live for one system drag,
 * letting a move between two documents be linked in their undo lists.
 */
#include "ui/docwindow/doc_drag.h"

#include <algorithm>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/selection.h"
#include "editing/caret_moves.h"
#include "editing/clipboard_manager.h"
#include "editing/editing_state.h"
#include "editing/paste.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "platform/shell/drop_files.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_form_mouse.h"
#include "ui/docwindow/split_view.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"

namespace vlx {

bool MovedPastDragDistance(TPoint from, TPoint to);
TPoint ScreenPointOf(HWND window, int32_t x, int32_t y);

namespace {

using platform::ole::TComObject;
using platform::ole::TComPtr;

constexpr int32_t kSoundDragStart = 10000;
constexpr int32_t kSoundDrop = 10020;
constexpr int32_t kCmdPasteCommand = 3360;
constexpr int32_t kCmdDeleteCommand = 3200;
constexpr int32_t kCmdInsertClip = 5200;
constexpr uint8_t kUndoDragAndDrop = 21;
constexpr int32_t kEditSmartCutPaste = 0x20;
// The status line's modes.
constexpr uint8_t kStatusPanelsMode = 0;
constexpr uint8_t kStatusMessageMode = 2;

// Copy when Ctrl is held without Shift, or when the source allows no move.
DWORD EffectFor(DWORD keys, DWORD allowed) {
    // Shift cancels the copy: with both keys held the masked value is not MK_CONTROL alone, so the
    // answer is a move if the source allows one. An offer with neither copy nor move would also
    // give copy, so the callers test Accept first, which needs one of the two.
    return (keys & (MK_CONTROL | MK_SHIFT)) == MK_CONTROL || !(allowed & DROPEFFECT_MOVE) ? DROPEFFECT_COPY
                                                                                          : DROPEFFECT_MOVE;
}

bool DragAndDropOn() { return (EditOptions.Flags & kEditDragAndDrop) != 0; }

// ---- the window's drop target

class TDocDropTarget final : public TComObject<IDropTarget> {
public:
    explicit TDocDropTarget(TDocForm& form) : Form(&form) {}
    // Not owned. Messages sent from the methods below can destroy the window, and
    // RevokeDocDropTarget then clears this field, so it is tested again after such calls.
    TDocForm* Form;       // none once the window's handle went
    HWND Hwnd = nullptr;  // the window it was registered for
    // Decided once in DragEnter and relied on by DragOver and Drop, which do not examine the
    // data's formats for it again.
    bool Accept = false;
    bool IsClip = false;
    // What the source offered on entry. DragOver and Drop work from this copy, as they overwrite
    // their own effect argument with none at the start.
    DWORD AllowedEffects = 0;
    DWORD LastEffect = 0;

    // Decides whether the data can be dropped here by attaching it to the clipboard manager for a
    // moment, so that the checks written for pasting also judge a drag. The effect stays none on
    // the early ways out, which shows the source a refusal.
    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        AllowedEffects = *effect;
        *effect = DROPEFFECT_NONE;
        Accept = IsClip = false;
        LastEffect = 0;
        if (!Form || !Form->Doc) return S_OK;
        TDocForm& form = *Form;
        // Forgets the previous pointer position, so that the first DragOver is not mistaken for a
        // pointer resting where an earlier drag left it.
        form.Mouse.LastMouseMessage.X = form.Mouse.LastMouseMessage.Y = -1;
        if (!DragAndDropOn()) return S_OK;
        TClipboardManager& clipboard = *ClipboardManager();
        clipboard.Attach(data);
        clipboard.Open(0);
        IsClip = clipboard.HasFormat(clipboard.ClipLibFormat);
        Accept = (clipboard.CanPaste() || clipboard.HasFormat(CF_HDROP) || IsClip) &&
                 (AllowedEffects & (DROPEFFECT_COPY | DROPEFFECT_MOVE)) && !form.Doc->IsReadOnly();
        clipboard.Detach();
        if (Accept) {
            TDoc& doc = *form.Doc;
            // A drag over a background window brings it forward silently.
            MuteEventSounds();
            ActivateDocument(&doc);
            UnmuteEventSounds();
            // Activating a document runs window code that may close this one; the local form
            // reference is then dangling and must not be used.
            if (!Form) return S_OK;
            form.HideCaretIfShown();
            // The sound bit is cleared so that ShowDragStatus starts afresh for this drag.
            // dsOleDrag makes TextDragStep skip its selection and distance tests and keeps it from
            // starting a second system drag.
            form.StateBits = (form.StateBits & ~(dsDragging | dsOleDrag | dsDragSoundPlayed)) | dsDragging | dsOleDrag;
            POINT cursor{};
            GetCursorPos(&cursor);
            form.Mouse.DragStartPoint = {cursor.x, cursor.y};
            // InvertCaret toggles the drawing, so a second call at the same place erases it.
            // dsDropCaretShown has to change together with every such call, or a stray caret stays
            // on the screen.
            if (!(form.StateBits & dsDropCaretShown)) {
                doc.InvertCaret();
                form.StateBits |= dsDropCaretShown;
            }
            *effect = EffectFor(keys, AllowedEffects);
        }
        LastEffect = *effect;
        return S_OK;
    }

    HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        *effect = DROPEFFECT_NONE;
        if (!Form || !Form->WindowHandle) return S_OK;
        TDocForm& form = *Form;
        POINT client{point.x, point.y};
        ScreenToClient(form.WindowHandle, &client);
        // Position and time are remembered before the move is sent, because its handling may
        // update both; the comparison afterwards tells a real movement from a repeated call at the
        // same spot.
        const TRememberedMouse before = form.Mouse.LastMouseMessage;
        const int64_t tick = form.Mouse.LastMouseMoveTick;
        const HWND window = form.WindowHandle;
        // The effect first, so that the status the move shows tells it.
        const DWORD now = Accept ? EffectFor(keys, AllowedEffects) : DROPEFFECT_NONE;
        LastEffect = now;
        // During a system drag the window gets no mouse moves of its own, so they are made here
        // from the screen point, converted to client coordinates.
        SendMessageW(window, WM_MOUSEMOVE, keys, MAKELPARAM(client.x, client.y));
        if (!Form) return S_OK;
        // A resting pointer lets the auto-scroll rest time run out.
        if (form.Mouse.LastMouseMessage.X == before.X && form.Mouse.LastMouseMessage.Y == before.Y)
            form.Mouse.LastMouseMoveTick = tick;
        *effect = now;
        return S_OK;
    }

    HRESULT DragLeave() override {
        // Ends the drag state in the window as a cancelled internal drag would; the target stays
        // registered for the next drag.
        if (Form && Form->WindowHandle) SendMessageW(Form->WindowHandle, WM_CANCELMODE, 0, 0);
        return S_OK;
    }

    HRESULT Drop(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        const DWORD allowed = AllowedEffects;
        *effect = DROPEFFECT_NONE;
        if (!Form || !Form->Doc || !Form->WindowHandle) return S_OK;
        TDocForm& form = *Form;
        TDoc& doc = *form.Doc;
        // The window's drag state is ended before the content goes in. This sends a message, hence
        // the second test of Form below.
        SendMessageW(form.WindowHandle, WM_CANCELMODE, 0, 0);
        if (!Accept || !Form) return S_OK;
        TClipboardManager& clipboard = *ClipboardManager();
        clipboard.Attach(data);
        clipboard.Open(0);
        const TClipKind kind = clipboard.ContentKind();
        const bool clip = clipboard.HasFormat(clipboard.ClipLibFormat);
        const bool files = clipboard.HasFormat(CF_HDROP);
        std::vector<std::u16string> paths;
        // The paths are copied out while the data is still open. A file list counts when it is the
        // main content or when nothing pasteable came with it.
        if (kind == kClipFiles || (kind == kClipNothing && files)) {
            if (HANDLE drop = clipboard.GetData(CF_HDROP)) paths = RegularFilesOf(static_cast<HDROP>(drop));
        }
        // The data stays attached after this, so the paste below reads the drag's content and not
        // the real clipboard. Detach must follow on the normal way and on the exception way alike.
        clipboard.Close();
        // The caret stays where the drag's moves left it: the drop point.
        doc.PushState(kStateKeepView);
        doc.PlaceCaret(doc.Caret, kCaretCollapse);
        doc.PopState();
        bool done = true;
        MuteEventSounds();
        try {
            if (kind != kClipNothing && kind != kClipFiles) {
                // The paste itself: the command's availability asks the
                // clipboard, not the drag's data.
                TPasteData paste;
                paste.Source = kPasteFromClipboard;
                paste.Command = kCmdPasteCommand;
                doc.PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&paste));
                // DraggedDocument is set only when the drag began in this program. The paste's
                // operation is then noted, so that DeleteMovedText can link the source's deletion
                // to it.
                if (DraggedDocument() && doc.UndoIndex >= 0)
                    if (TOperation* op = doc.OperationAt(doc.UndoIndex)) LastDropOperation() = {&doc, op->Id};
            } else if (clip) {
                ExecuteCommand(kCmdInsertClip);
            } else if (!paths.empty() && DocDispatcher()) {
                DocDispatcher()->OpenDroppedFiles(paths, (keys & MK_CONTROL) ? 2 : 1);
            } else {
                done = false;
            }
        } catch (...) {
            UnmuteEventSounds();
            clipboard.Detach();
            throw;
        }
        UnmuteEventSounds();
        clipboard.Detach();
        // Nothing usable was found, so the effect stays none and the source, not being told of a
        // move, keeps its text.
        if (!done) return S_OK;
        PlayEventSound(kSoundDrop);
        *effect = EffectFor(keys, allowed);
        return S_OK;
    }

private:
    // The dropped paths that name regular files (no folders, devices or
    // pipes), at most the drop handle's bound.
    static std::vector<std::u16string> RegularFilesOf(HDROP drop) {
        std::vector<std::u16string> out;
        for (const std::u16string& path : platform::PathsOfDropFiles(drop))
            if (platform::IsRegularFile(path)) out.push_back(path);
        return out;
    }
};

// Each entry was registered successfully and carries one reference, which RevokeDocDropTarget
// gives back.
std::vector<TDocDropTarget*>& Targets() {
    static std::vector<TDocDropTarget*> targets;
    return targets;
}

// The target registered for the form's window now.
TDocDropTarget* TargetOf(const TDocForm& form) {
    // An entry counts only while the window's present registration is this very object; if the
    // handle was replaced or another target took over, the answer is none.
    for (TDocDropTarget* t : Targets())
        if (t->Form == &form)
            return form.WindowHandle && platform::ole::RegisteredDropTarget(form.WindowHandle) == t ? t : nullptr;
    return nullptr;
}

// ---- a system drag started here

class TDocDataObject final : public TComObject<IDataObject> {
public:
    // Offers the live selection of the document, not a snapshot: the content is rendered when a
    // target asks for it. The document is not owned.
    explicit TDocDataObject(TDoc& doc) : Doc(&doc) {}
    TDoc* Doc;

    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!medium) return E_INVALIDARG;
        *medium = STGMEDIUM();
        if (const HRESULT hr = QueryGetData(format); hr != S_OK) return hr;
        // Only while the drag runs: the document may go afterwards.
        if (DraggedDocument() != Doc) return E_UNEXPECTED;
        // Exceptions must not cross the COM boundary into the target's process or the drag loop,
        // so they become a failure code.
        try {
            if (!TClipboardManager::RenderSelectionInto(*Doc, format->cfFormat, *medium)) return E_FAIL;
        } catch (const std::exception&) {
            return E_FAIL;
        }
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // A format matches by its id and by sharing at least one medium bit: a request for
    // CF_UNICODETEXT as HGLOBAL or ISTREAM matches the HGLOBAL entry. Once the drag is over the
    // list is empty and every request is refused.
    HRESULT QueryGetData(FORMATETC* format) override {
        if (!format) return E_INVALIDARG;
        for (const FORMATETC& f : DragFormats())
            if (f.cfFormat == format->cfFormat && (f.tymed & format->tymed)) return S_OK;
        return DV_E_FORMATETC;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        return SHCreateStdEnumFmtEtc(UINT(DragFormats().size()), DragFormats().data(), out);
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA** out) override {
        if (out) *out = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }
};

// Drives the system drag from the source's side and decides when it turns back into the internal
// drag of its window.
class TDocDropSource final : public TComObject<IDropSource> {
public:
    explicit TDocDropSource(HWND window) : Window(window) {}
    HWND Window;

    // Outside the own window the drag goes on while the left button is down and drops when it is
    // released. Over the own window or a direct child, or on Esc, it is cancelled. The cancel
    // message is posted, not sent, so the window handles it later and not within this callback.
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
        const bool down = (keys & MK_LBUTTON) != 0;
        if ((escape || !down) && IsWindow(Window)) PostMessageW(Window, WM_CANCELMODE, 0, 0);
        POINT cursor{};
        GetCursorPos(&cursor);
        const HWND under = WindowFromPoint(cursor);
        const bool own = under && (under == Window || GetParent(under) == Window);
        if (!own && !escape) return down ? S_OK : DRAGDROP_S_DROP;
        // Back over its own window the internal drag carries on.
        return DRAGDROP_S_CANCEL;
    }
    HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// Erases the drop caret when drawn.
void HideDropCaret(TDocForm& form) {
    if (!(form.StateBits & dsDropCaretShown)) return;
    if (form.Doc) form.Doc->InvertCaret();
    form.StateBits &= ~dsDropCaretShown;
}

// After a move into another window or program: the dragged text goes, as
// one "Drag & Drop" step linked to the drop's own operation.
void DeleteMovedText(TDoc& doc) {
    TCommandManager& commands = CommandManager();
    const TOperation* last = doc.UndoIndex >= 0 ? doc.OperationAt(doc.UndoIndex) : nullptr;
    // Ids tell whether the delete command did anything: with 41 on top before and 42 after, the
    // new operation is the deletion; still 41 means nothing was deleted. 0 stands for an empty
    // undo position.
    const uint32_t lastId = last ? last->Id : 0;
    // The drop may have made another document active, so the delete is aimed at the source
    // document explicitly. The target is popped on both ways out, or later commands would go to
    // the wrong document.
    commands.PushCommandTarget(&doc);
    try {
        ExecuteCommand(kCmdDeleteCommand);
    } catch (...) {
        commands.PopCommandTarget();
        throw;
    }
    commands.PopCommandTarget();
    TOperation* own = doc.UndoIndex >= 0 ? doc.OperationAt(doc.UndoIndex) : nullptr;
    if (!own || own->Id == lastId) return;  // nothing was deleted
    own->Kind = kUndoDragAndDrop;
    TOperation* target = ResolveDropOperation(LastDropOperation());
    // After a drop into another program there is no target operation, and the deletion stays a
    // step of its own. Linking needs two different documents and two operations not yet linked.
    if (!target || &target->Doc == &doc || own->Linked || target->Linked) return;
    LinkOperations(*own, *target);
    target->Kind = kUndoDragAndDrop;
}

// The text leaves the window: a system drag of the selection. True when
// the window may be gone afterwards.
bool StartSystemDrag(TDocForm& form) {
    TDoc& doc = *form.Doc;
    const HWND window = form.WindowHandle;
    // The auto-scroll timer must not keep scrolling the window while the system drag runs its own
    // message loop.
    if (form.Mouse.AutoScrollRunning && window) KillTimer(window, kAutoScrollTimer);
    form.Mouse.AutoScrollRunning = false;
    HideDropCaret(form);
    form.StateBits |= dsInDoDragDrop;
    if (DragStatusHook()) DragStatusHook()(kStatusPanelsMode, u"");
    // The data object reads this shared list and checks DraggedDocument, so both are set before
    // DoDragDrop can ask it for anything.
    DragFormats() = DragFormatsFor(SelectionIsObject(doc));
    TComPtr<IDataObject> data = MakeDocDataObject(doc);
    TComPtr<IDropSource> source(new TDocDropSource(window));
    DraggedDocument() = &doc;
    LastDropOperation() = {};
    // Work the loop runs (timers, requests of a second start) may close
    // the document: it stays until the drag is over.
    TDocDispatcher* dispatcher = DocDispatcher();
    if (dispatcher) dispatcher->HoldClosedDocuments();
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result = DoDragDrop(data.get(), source.get(), DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect);
    // The document may have closed during the loop. This is asked while the hold still keeps it
    // allocated, and the answer guards the uses of it below.
    const bool open = !dispatcher || dispatcher->IsOpenDocument(&doc);
    bool failed = false;
    // Only a move the target confirmed takes the text away here.
    if (open && result == DRAGDROP_S_DROP && effect == DROPEFFECT_MOVE && !doc.IsReadOnly()) {
        try {
            DeleteMovedText(doc);
        } catch (const std::exception&) {
            failed = true;
        }
    }
    (void)failed;
    DraggedDocument() = nullptr;
    LastDropOperation() = {};
    DragFormats().clear();
    form.StateBits &= ~dsInDoDragDrop;
    // The drag came back over its own window with the button still down, so the internal drag
    // needs the mouse capture again.
    if (open && form.WindowHandle && IsWindow(form.WindowHandle) && (form.StateBits & dsDragging))
        SetCapture(form.WindowHandle);
    // This comes last because it may free a document closed during the drag and its window; after
    // it, neither the document nor the form may be touched when the answer is true.
    if (dispatcher) dispatcher->ReleaseClosedDocuments();
    return !open;
}

}  // namespace

std::vector<FORMATETC>& DragFormats() {
    static std::vector<FORMATETC> formats;
    return formats;
}

// RTF goes first so that a target taking the first format it knows gets the formatted content. A
// single object adds a metafile and a bitmap; other selections add plain text.
std::vector<FORMATETC> DragFormatsFor(bool singleObject) {
    std::vector<FORMATETC> formats;
    formats.push_back({CLIPFORMAT(ClipboardManager()->RtfFormat), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    if (singleObject) {
        formats.push_back({CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF});
        formats.push_back({CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI});
    } else {
        formats.push_back({CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    }
    return formats;
}

TComPtr<IDataObject> MakeDocDataObject(TDoc& doc) { return TComPtr<IDataObject>(new TDocDataObject(doc)); }

// Null outside StartSystemDrag, so a drop that finds it null came from another program.
TDoc*& DraggedDocument() {
    static TDoc* doc = nullptr;
    return doc;
}

TDropOperation& LastDropOperation() {
    static TDropOperation op;
    return op;
}

// Looks the operation up by its id, newest first, instead of keeping a pointer that may have gone
// stale. The document is checked to be open before it is read, when there is a dispatcher to ask.
TOperation* ResolveDropOperation(const TDropOperation& ref) {
    if (!ref.Doc || ref.Id == 0) return nullptr;
    if (DocDispatcher() && !DocDispatcher()->IsOpenDocument(ref.Doc)) return nullptr;
    for (int32_t i = ref.Doc->Operations.Count - 1; i >= 0; --i)
        if (TOperation* op = ref.Doc->OperationAt(i); op && op->Id == ref.Id) return op;
    return nullptr;
}

// An earlier target of the form is revoked first, so a form has at most one entry. If the
// registration fails, for example because OLE is not initialised on this thread, the object is
// released and the window simply takes no drops.
void RegisterDocDropTarget(TDocForm& form) {
    if (!form.WindowHandle) return;
    RevokeDocDropTarget(form);
    auto* target = new TDocDropTarget(form);  // the list's reference
    if (RegisterDragDrop(form.WindowHandle, target) != S_OK) {
        target->Release();
        return;
    }
    target->Hwnd = form.WindowHandle;
    Targets().push_back(target);
}

// Does nothing for a form without a target. The list's reference is released last, because the
// handle and the pointer are still needed to take back the registration.
void RevokeDocDropTarget(TDocForm& form) {
    auto& list = Targets();
    const auto it = std::find_if(list.begin(), list.end(), [&form](TDocDropTarget* t) { return t->Form == &form; });
    if (it == list.end()) return;
    TDocDropTarget* target = *it;
    list.erase(it);
    // A drag loop may still hold it: it must not reach the window.
    target->Form = nullptr;
    // The window may already be gone with its parent: its registration
    // still holds a reference.
    platform::ole::RevokeDropTargetOf(target->Hwnd, target);
    target->Release();
}

std::function<void(uint8_t, std::u16string_view)>& DragStatusHook() {
    static std::function<void(uint8_t, std::u16string_view)> hook;
    return hook;
}

// The index is 2 for a clip plus 1 for a copy: a plain move gives 0, a copy 1, and a clip 2 or 3,
// which read the same.
std::u16string DragStatusText(int32_t index) {
    switch (index) {
        case 1: return u"Copy to where?";
        case 2:
        case 3: return u"Insert to where?";
        default: return u"Move to where?   Hold the Ctrl key down to copy.";
    }
}

void ShowDragStatus(TDocForm& form) {
    const uint32_t state = form.StateBits;
    if (!(state & dsDragSoundPlayed)) {
        // The start sound plays once in a drag and only for one begun in this window; the bit is
        // set either way, so later steps skip this.
        if (!(state & dsOleDrag)) PlayEventSound(kSoundDragStart);
        form.StateBits |= dsDragSoundPlayed;
    }
    const TDocDropTarget* target = TargetOf(form);
    const bool ole = (state & dsOleDrag) != 0;
    const bool isClip = ole && target && target->IsClip;
    // An internal drag takes copy or move from the Ctrl state kept in dsDragCopy, a system drag
    // from the effect the target last answered, where 1 is DROPEFFECT_COPY.
    const bool copy = ((state & dsDragCopy) && !ole) || (ole && !isClip && target && target->LastEffect == 1);
    if (DragStatusHook()) DragStatusHook()(kStatusMessageMode, DragStatusText(2 * int32_t(isClip) + int32_t(copy)));
}

// One step of a drag at a client point. True means that a system drag ran and the document closed
// meanwhile, so the caller must not touch the form again; false covers every other outcome.
bool TextDragStep(TDocForm& form, int32_t x, int32_t y, uint32_t keys) {
    TDoc& doc = *form.Doc;
    const bool ole = (form.StateBits & dsOleDrag) != 0;
    // A drag from another program needs no selection here.
    if (!DragAndDropOn() || (!ole && !doc.HasSelection())) return false;
    const TPoint screen = ScreenPointOf(form.WindowHandle, x, y);
    // Until the pointer has moved far enough this may still be a click. Once the drop caret is
    // drawn the drag has begun, and returning near the start does not stop it.
    if (!(form.StateBits & dsOleDrag) && !MovedPastDragDistance(form.Mouse.DragStartPoint, screen) &&
        !(form.StateBits & dsDropCaretShown))
        return false;
    // Ctrl pressed or released switches between copy and move.
    if (!(form.StateBits & dsOleDrag)) {
        if (keys & MK_CONTROL)
            form.StateBits |= dsDragCopy;
        else
            form.StateBits &= ~dsDragCopy;
    }
    form.CheckAutoScroll(x, y, (keys & MK_CONTROL) != 0);
    RECT inside{};
    GetClientRect(form.WindowHandle, &inside);
    // The margin keeps a pointer just past the edge inside, which leaves room for auto-scrolling.
    // With a margin of 2, a client area 800 wide accepts x from -2 to 801.
    const int32_t margin = ScaleMetric(2);
    InflateRect(&inside, margin, margin);
    POINT client{x, y};
    if (!PtInRect(&inside, client)) {
        // A system drag is already running, so leaving the window must not start another.
        if (form.StateBits & dsOleDrag) return false;
        return StartSystemDrag(form);
    }
    if (DocDispatcher() && DocDispatcher()->Active != &doc) {
        MuteEventSounds();
        ActivateDocument(&doc);
        UnmuteEventSounds();
    }
    ShowDragStatus(form);
    TDocHit hit;
    form.HitTest(x, y, hit);
    // When the hit test finds no valid paragraph the caret stays where it is.
    TDocPos target = doc.Caret;
    if (hit.Pos.Par != kUndefined32 && hit.Pos.Par >= 0 && hit.Pos.Par < doc.Pars.Count) target = hit.Pos;
    const bool shown = (form.StateBits & dsDropCaretShown) != 0;
    // The line is compared too, since one position can show at the end of a line or at the start
    // of the next.
    if (!SameDocPos(target, doc.Caret) || target.Line != doc.Caret.Line || !shown) {
        const TDocPos old = doc.Caret;
        const TDocSpan word = WordAt(doc, target);
        TDocPos place = target;
        if ((EditOptions.Flags & kEditWholeWords) && word.Length > 0 && doc.HasSelection() &&
            IsWholeWordFragment(doc, *doc.Selection) && !SelectionIsObject(doc)) {
            place = word.Pos;
            // Whole words land beside a word, not within it. For a word at offset 10 with length
            // 6, a target at 12 or 13 goes to 10 and one at 14 goes to 16. The line is then
            // unknown, marked by -1, and PlaceCaretAtPos is used.
            if (word.Pos.Offset + word.Length / 2 < target.Offset) place.Offset = word.Pos.Offset + word.Length;
            place.Line = -1;
        }
        // The drop caret never stands after a paragraph mark: text dropped
        // there would land behind the mark, inside no paragraph.
        if (place.Offset >= doc.ParLength(place.Par)) {
            // The length includes the paragraph mark: with a length of 8, offset 8 becomes 7, and
            // in an empty paragraph of length 1 the caret goes to 0.
            place.Offset = std::max(0, doc.ParLength(place.Par) - 1);
            place.Line = -1;
        }
        // The old caret is erased before the position changes, because inverting it afterwards
        // would draw at the new place and leave the old one standing. The new one is drawn after
        // scrolling, at its final place.
        if (shown) doc.InvertCaret();
        form.StateBits &= ~dsDropCaretShown;
        if (place.Line < 0)
            doc.PlaceCaretAtPos(place, 0);
        else
            doc.PlaceCaret(place, 0);
        (void)old;
        doc.ScrollCaretIntoView(0);
        doc.InvertCaret();
        form.StateBits |= dsDropCaretShown;
        form.CaretGoalX = kUndefined32;
        EditingState(doc).CaretGoalX = kNoCaretGoal;
    }
    // Well inside the other pane of a split view, the drag goes on there.
    if (form.Split.On && !doc.HeaderFooterText) {
        TRect pane = form.InactivePaneRect;
        // The inset avoids switching when the pointer merely brushes the border. With an inset of
        // 40, a pane 500 wide reacts over its middle 420, and one 80 wide or less does not react
        // at all.
        const int32_t inset = ScaleMetric(40);
        pane = {pane.Left + inset, pane.Top + inset, pane.Right - inset, pane.Bottom - inset};
        if (x >= pane.Left && x < pane.Right && y >= pane.Top && y < pane.Bottom) {
            if (form.StateBits & dsDropCaretShown) doc.InvertCaret();
            form.StateBits &= ~dsDropCaretShown;
            SwitchPane(form, true);
        }
    }
    return false;
}

// Finishes an internal drag: the selection is the dragged text and the caret is the drop point.
// True means the drop was dealt with, also when it was refused with a message; false means there
// was nothing to drop.
bool DropDraggedText(TDocForm& form, uint32_t state) {
    TDoc& doc = *form.Doc;
    if (!doc.HasSelection()) return false;
    const bool copy = (state & dsDragCopy) != 0;
    // A drop onto the dragged text itself changes nothing.
    if (doc.Selection->Count() == 1) {
        const TDocRange r = *doc.Selection->GetRange(0);
        const int a = CompareDocPos(r.Start, doc.Caret), b = CompareDocPos(doc.Caret, r.End);
        // For a selection from 5 to 10, a move to 5, 10 or between would leave the text where it
        // is. A copy to 5 or 10 puts a second one beside it, so only places strictly inside are
        // ruled out.
        if (copy ? (a < 0 && b < 0) : (a <= 0 && b <= 0)) {
            if (state & dsDropCaretShown) {
                doc.ClearSelection(0);
                return true;
            }
            return false;
        }
    }
    if (!(state & dsDropCaretShown)) return false;
    if (SelectionHasNoteEnd(doc)) {
        ShowMsg("This operation is not possible when the selection includes the last paragraph mark of a "
                "footnote/endnote.",
                kMsgInformation, kButtonsOK);
        return true;
    }
    if (doc.RefuseIfReadOnly()) return true;
    TFragmentRequest request;
    request.Selection = doc.Selection.get();
    request.Drop = doc.Caret;
    if (request.Drop.Offset >= doc.ParLength(request.Drop.Par)) return false;
    request.Flags = 0x102;
    if (EditOptions.Flags & kEditSmartCutPaste) {
        if (doc.Selection->Count() == 1 && IsWholeWordFragment(doc, *doc.Selection))
            request.Flags |= 0x40;
        else if (doc.Selection->Count() > 1)
            request.Flags |= 0x80;
    }
    if (!copy) request.Flags |= 0x2000;
    // The undo kind applies to the operation made by the next command, so it is set just around it
    // and put back to 255 afterwards. The request lives on the stack and must be used up before
    // the command returns.
    doc.PendingUndoKind = kUndoDragAndDrop;
    doc.PerformCmdData(kCmdCopyOrMoveFragment, reinterpret_cast<intptr_t>(&request));
    doc.PendingUndoKind = 255;
    if (state & dsDragSoundPlayed) PlayEventSound(kSoundDrop);
    return true;
}

}  // namespace vlx
