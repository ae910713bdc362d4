/*
 * Tracks drop targets per window and runs drags in both directions between them, the program's
 * sources and the desktop. A drag started here loops in DoDragDrop: ask the source, move the
 * target along with Follow, show feedback, wait for input. A drag from another program arrives as
 * calls to DesktopDragOver, then either DesktopDrop or DesktopDragLeave, with its state kept in
 * Incoming between them. Both directions share Follow and the registration list, so targets see
 * the same sequence of enter, over and leave. Desktop data is wrapped as a data object on the way
 * in and rendered by MIME type on request on the way out.
 */
#include "platform/ole/drag_drop.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/display/display.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile_api.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

using namespace vlx::platform::ole;

namespace vlx::platform::ole {

namespace {

// ---- registrations

struct TRegistration {
    HWND Hwnd = nullptr;
    IDropTarget* Target = nullptr;  // one reference held
};

// Holds at most one entry per window, because RegisterDragDrop refuses a second. An entry may
// outlive its window, so lookups check the window as well.
std::vector<TRegistration>& Registrations() {
    static std::vector<TRegistration> list;
    return list;
}

// The drop target of the window under a screen point, or of its nearest
// ancestor that has one; `hwnd` gets its window. `inProgram`: a window of
// the program lies there.
IDropTarget* TargetAt(POINT screen, HWND& hwnd, bool& inProgram) {
    hwnd = nullptr;
    HWND h = WindowFromPoint(screen);
    // Stays true when no target is found. DoDragDrop needs the difference: a window without a
    // target refuses the drag, while no window at all hands it to the desktop.
    inProgram = h != nullptr;
    while (h) {
        if (IDropTarget* t = RegisteredDropTarget(h)) {
            hwnd = h;
            return t;
        }
        // Stops at the first window that is not a child. GetParent answers the owner for a popup,
        // so without this test a dialog's drag would reach the target of the window that owns it.
        if (!(DWORD(GetWindowLongW(h, GWL_STYLE)) & WS_CHILD)) break;
        h = GetParent(h);
    }
    return nullptr;
}

// Reads the keys as they are now, not as of the last message taken from the queue. The high bit
// means "down", which makes the result negative. Left button with Alt gives 0x01 | 0x20 = 0x21.
DWORD KeyStateNow() {
    DWORD keys = 0;
    if (GetAsyncKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
    if (GetAsyncKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
    if (GetAsyncKeyState(VK_MBUTTON) < 0) keys |= MK_MBUTTON;
    if (GetAsyncKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
    if (GetAsyncKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
    if (GetAsyncKeyState(VK_MENU) < 0) keys |= MK_ALT;
    return keys;
}

// The drop target a drag is over.
struct TTargetState {
    HWND Hwnd = nullptr;
    TComPtr<IDropTarget> Target;
    // The last answer, already limited to the allowed effects. DoDragDrop delivers a drop only
    // when it is not 0.
    DWORD Effect = DROPEFFECT_NONE;

    // A target whose window went away (or was revoked) hears nothing more.
    bool Alive() const { return Target && RegisteredDropTarget(Hwnd) == Target.get(); }
    // Empties the state before calling out, so code that runs inside DragLeave finds no current
    // target and a second Leave does nothing. The local reference keeps the target alive during
    // the call.
    void Leave() {
        TComPtr<IDropTarget> t = std::exchange(Target, TComPtr<IDropTarget>());
        const HWND h = std::exchange(Hwnd, nullptr);
        Effect = DROPEFFECT_NONE;
        if (t && RegisteredDropTarget(h) == t.get()) t->DragLeave();
    }
};

// Moves the drag to what lies under the point: the old target hears
// DragLeave when it changes, the new one DragEnter, the same one
// DragOver. Answers the target's effect within `allowed`.
DWORD Follow(TTargetState& s, IDataObject* data, POINT screen, DWORD keys, DWORD allowed, bool& inProgram) {
    HWND hwnd = nullptr;
    IDropTarget* t = TargetAt(screen, hwnd, inProgram);
    // A new window counts as a change even when the same target object serves both: it hears
    // DragLeave and then DragEnter.
    if (s.Target && (hwnd != s.Hwnd || t != s.Target.get() || !s.Alive())) s.Leave();
    if (!t) return s.Effect = DROPEFFECT_NONE;
    const POINTL p{screen.x, screen.y};
    // The effect goes in as what is allowed and comes back as the target's choice, so a target
    // that leaves it untouched accepts all of it.
    DWORD effect = allowed;
    if (!s.Target) {
        // TargetAt lends its pointer and TComPtr takes over a reference, so one is added first. It
        // keeps the target alive even if its window revokes it during DragEnter.
        t->AddRef();
        s.Target = TComPtr<IDropTarget>(t);
        s.Hwnd = hwnd;
        // A target that fails here still stays current: it hears DragOver on the next move and
        // DragLeave at the end.
        if (t->DragEnter(data, keys, p, &effect) != S_OK) effect = DROPEFFECT_NONE;
    } else if (t->DragOver(keys, p, &effect) != S_OK) {
        effect = DROPEFFECT_NONE;
    }
    // With copy and move allowed (3), an answer of move and link (6) becomes 2, and link alone (4)
    // becomes 0.
    return s.Effect = effect & allowed;
}

// ---- the format enumerator

class TFormatEnum final : public TComObject<IEnumFORMATETC> {
public:
    TFormatEnum(std::shared_ptr<const std::vector<FORMATETC>> formats, size_t index)
        : Formats_(std::move(formats)), Index_(index) {}

    // Copies what is left, up to count, and answers S_FALSE when that is less than asked. With 3
    // formats at index 2, Next(5) copies one, sets fetched to 1 and leaves the index at 3.
    HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (count > 0 && !formats) return E_POINTER;
        const size_t n = std::min<size_t>(count, Formats_->size() - Index_);
        for (size_t i = 0; i < n; ++i) formats[i] = (*Formats_)[Index_ + i];
        Index_ += n;
        if (fetched) *fetched = ULONG(n);
        return n == count ? S_OK : S_FALSE;
    }
    // Stops at the end instead of passing it, which keeps the subtraction in Next from wrapping
    // around. With 3 formats at index 2, Skip(2) moves to 3 and answers S_FALSE.
    HRESULT Skip(ULONG count) override {
        const size_t left = Formats_->size() - Index_;
        Index_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        Index_ = 0;
        return S_OK;
    }
    // The clone starts at the current position and then moves independently. The caller owns its
    // first reference.
    HRESULT Clone(IEnumFORMATETC** out) override {
        if (!out) return E_POINTER;
        *out = new TFormatEnum(Formats_, Index_);
        return S_OK;
    }

private:
    // Shared between clones, which is sound because the list is const and only the index differs.
    std::shared_ptr<const std::vector<FORMATETC>> Formats_;
    size_t Index_ = 0;  // never past the end
};

// ---- a desktop drag's data

// A desktop drag read like the desktop's clipboard, for the clipboard's
// mapping of types to formats.
class TDragAsClipboard final : public display::TDesktopClipboard {
public:
    explicit TDragAsClipboard(const TDesktopDragData& data) : Data_(data) {}
    // Does nothing, since the drag's data belongs to the other program and is only read here.
    void Offer(std::vector<std::string>, TRender) override {}
    std::vector<std::string> Types() override { return Data_.Types; }
    std::optional<std::string> Read(const std::string& mime, size_t limit) override {
        // The reader may be unset, and calling an empty std::function would throw.
        return Data_.Read ? Data_.Read(mime, limit) : std::nullopt;
    }

private:
    // A reference, so the adapter must not outlive the data. It is used only as a local in
    // TDesktopDataObject's constructor.
    const TDesktopDragData& Data_;
};

// Makes a block the receiver may free, since the original stays with the data object. Answers null
// when the source cannot be locked or memory runs out.
HGLOBAL CopyBlock(HGLOBAL block) {
    const size_t size = GlobalSize(block);
    const void* from = GlobalLock(block);
    if (!from) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (void* to = copy ? GlobalLock(copy) : nullptr) {
        std::memcpy(to, from, size);
        GlobalUnlock(copy);
    }
    GlobalUnlock(block);
    return copy;
}

// Works out its formats once, when built. A format either has a ready block, owned here and freed
// by the destructor, or names a MIME type whose bytes are read at each GetData.
class TDesktopDataObject final : public TComObject<IDataObject> {
public:
    explicit TDesktopDataObject(std::shared_ptr<TDesktopDragData> data) : Data_(std::move(data)) {
        TDragAsClipboard desktop(*Data_);
        Formats_ = user::FormatsOfDesktop(desktop);
    }
    ~TDesktopDataObject() override {
        for (const auto& f : Formats_)
            if (f.Data) GlobalFree(f.Data);
    }

    // Hands out a fresh block each time. pUnkForRelease stays null, so the receiver owns the block
    // and frees it with ReleaseStgMedium. The medium is reset first without freeing what it held.
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!medium) return E_INVALIDARG;
        *medium = STGMEDIUM();
        const user::TDesktopFormat* f = Find(format);
        if (!f) return format ? DV_E_FORMATETC : E_INVALIDARG;
        HANDLE block = nullptr;
        if (f->Data) {
            block = CopyBlock(f->Data);
        } else {
            const std::optional<std::string> bytes =
                    Data_->Read ? Data_->Read(f->Mime, user::kMaxClipboardBytes) : std::nullopt;
            // The bytes may be gone or over the limit by now, so a format that QueryGetData
            // accepted can still fail here.
            if (!bytes) return DV_E_FORMATETC;
            block = user::ImportDesktopData(f->Format, f->Mime, *bytes);
        }
        if (!block) return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override {
        if (!format) return E_INVALIDARG;
        return Find(format) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> list;
        for (const auto& f : Formats_)
            list.push_back(FORMATETC{CLIPFORMAT(f.Format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
        return SHCreateStdEnumFmtEtc(UINT(list.size()), list.data(), out);
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA** out) override {
        if (out) *out = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    // Matches on clipboard format and medium only; aspect and index are not compared. The medium
    // is a bit test, so a request for HGLOBAL or ISTREAM (1 | 4 = 5) matches. The pointer leads
    // into Formats_, which does not change after construction.
    const user::TDesktopFormat* Find(const FORMATETC* format) const {
        if (!format || !(format->tymed & TYMED_HGLOBAL)) return nullptr;
        for (const auto& f : Formats_)
            if (CLIPFORMAT(f.Format) == format->cfFormat) return &f;
        return nullptr;
    }

    std::shared_ptr<TDesktopDragData> Data_;
    std::vector<user::TDesktopFormat> Formats_;
};

// ---- a drag of another program over the program's windows

struct TIncoming {
    // Also identifies the drag: DesktopDragOver compares this pointer to tell a new drag from the
    // current one.
    std::shared_ptr<TDesktopDragData> Data;
    TComPtr<IDataObject> Object;
    TTargetState Target;
    // Kept from the last move, because DesktopDrop is not given the allowed effects.
    DWORD Allowed = 0;
};

std::unique_ptr<TIncoming>& Incoming() {
    static std::unique_ptr<TIncoming> incoming;
    return incoming;
}

// ---- the drag loop

thread_local bool tDragging = false;

LRESULT TrackerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The loop sets the cursor itself.
    if (msg == WM_SETCURSOR) return TRUE;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A hidden window that holds the capture while the loop runs, so that the
// program's windows see no input meanwhile.
HWND MakeTracker() {
    // The class is registered once, on the first call. A failure is remembered as 0, and later
    // calls then answer null too.
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TrackerProc;
        wc.lpszClassName = u"VlxDragTracker";
        return RegisterClassW(&wc);
    }();
    if (!atom) return nullptr;
    return CreateWindowExW(0, u"VlxDragTracker", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// Covers the client and the non-client range, so that moves over title bars and borders also steer
// the drag.
bool IsMouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// The desktop's types of the data object's formats, and their bytes on request.
std::vector<CLIPFORMAT> FormatsOf(IDataObject* data) {
    std::vector<CLIPFORMAT> formats;
    TComPtr<IEnumFORMATETC> e;
    if (data->EnumFormatEtc(DATADIR_GET, e.put()) != S_OK || !e) return formats;
    FORMATETC f;
    ULONG got = 0;
    // Any number of formats is listed; only a bounded number is kept.
    while (formats.size() < 256 && e->Next(1, &f, &got) == S_OK && got == 1) formats.push_back(f.cfFormat);
    return formats;
}

// Offers only the type names at the start; the bytes are made when the renderer is called. The
// lambda holds its own reference, so the data object lives as long as the renderer does.
std::unique_ptr<display::TDesktopDrag> BeginDesktopDrag(IDataObject* data) {
    std::vector<UINT> formats;
    for (CLIPFORMAT f : FormatsOf(data)) formats.push_back(f);
    data->AddRef();
    TComPtr<IDataObject> keep(data);
    auto render = [keep](const std::string& mime) -> std::optional<std::string> {
        const UINT format = user::FormatOfDesktopType(mime);
        if (format == 0) return std::nullopt;
        FORMATETC f{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m;
        if (keep->GetData(&f, &m) != S_OK) return std::nullopt;
        std::optional<std::string> out;
        // The medium is checked because a data object might answer with another kind than
        // requested. The bytes are taken before ReleaseStgMedium frees the block.
        if (m.tymed == TYMED_HGLOBAL && m.hGlobal) out = user::DesktopBytesOf(format, m.hGlobal);
        ReleaseStgMedium(&m);
        return out;
    };
    return display::Display().BeginDesktopDrag(user::DesktopTypesOf(formats), std::move(render));
}

// Any answer but DRAGDROP_S_USEDEFAULTCURSORS means the source has dealt with the cursor, so it is
// left alone.
void ShowFeedback(IDropSource* source, DWORD effect) {
    if (source->GiveFeedback(effect) != DRAGDROP_S_USEDEFAULTCURSORS) return;
    SetCursor(LoadCursorW(nullptr, effect == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW));
}

}  // namespace

// The window check hides entries whose window is gone but which are still listed.
IDropTarget* RegisteredDropTarget(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    for (const TRegistration& r : Registrations())
        if (r.Hwnd == hwnd) return r.Target;
    return nullptr;
}

// Both window and target must match, so a registration that another target has since made for the
// same handle is left in place.
bool RevokeDropTargetOf(HWND hwnd, IDropTarget* target) {
    auto& list = Registrations();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->Hwnd != hwnd || it->Target != target) continue;
        // Erased before Release, which may destroy the target and run code that uses the list
        // again.
        list.erase(it);
        target->Release();
        return true;
    }
    return false;
}

bool DragLoopRunning() { return tDragging; }

DWORD DesktopDragOver(const std::shared_ptr<TDesktopDragData>& data, POINT screen, DWORD keyState, DWORD allowed) {
    if (!data) return DROPEFFECT_NONE;
    auto& in = Incoming();
    // The driver must pass the same shared pointer for the whole drag. Another pointer, even with
    // equal contents, ends the old drag with DragLeave and starts a new one.
    if (!in || in->Data != data) {
        DesktopDragLeave();
        auto made = std::make_unique<TIncoming>();
        made->Data = data;
        made->Object = MakeDesktopDataObject(data);
        in = std::move(made);
    }
    in->Allowed = allowed;
    bool inProgram = false;
    return Follow(in->Target, in->Object.get(), screen, keyState, allowed, inProgram);
}

void DesktopDragLeave() {
    // Taken out of the shared slot first, so calls made from inside DragLeave find no drag in
    // progress.
    std::unique_ptr<TIncoming> in = std::move(Incoming());
    if (in) in->Target.Leave();
}

// Only looks: no target is notified and no drag needs to be running.
bool HasDropTargetAt(POINT screen) {
    HWND hwnd = nullptr;
    bool inProgram = false;
    return TargetAt(screen, hwnd, inProgram) != nullptr;
}

DWORD DesktopDrop(POINT screen, DWORD keyState) {
    std::unique_ptr<TIncoming> in = std::move(Incoming());
    if (!in) return DROPEFFECT_NONE;
    bool inProgram = false;
    // The button may already be up at the drop, so the last move is reported with it held, as
    // during the drag. Drop itself gets the keys as passed.
    const DWORD keysOver = keyState | MK_LBUTTON;
    // One last move makes sure the target at this point has had DragEnter and that its answer is
    // current, even if no move was reported here before. A refusal ends in DragLeave instead of
    // Drop.
    if (Follow(in->Target, in->Object.get(), screen, keysOver, in->Allowed, inProgram) == DROPEFFECT_NONE) {
        in->Target.Leave();
        return DROPEFFECT_NONE;
    }
    DWORD effect = in->Allowed;
    TComPtr<IDropTarget> target = in->Target.Target;
    const POINTL p{screen.x, screen.y};
    // Drop ends the sequence for the target, so no DragLeave follows.
    if (target->Drop(in->Object.get(), keyState, p, &effect) != S_OK) return DROPEFFECT_NONE;
    return effect & in->Allowed;
}

TComPtr<IDataObject> MakeDesktopDataObject(const std::shared_ptr<TDesktopDragData>& data) {
    return TComPtr<IDataObject>(new TDesktopDataObject(data));
}

}  // namespace vlx::platform::ole

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
    if (!target) return E_INVALIDARG;
    if (!hwnd || !IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
    auto& list = Registrations();
    // Registrations of windows that went away without revoking are dropped.
    for (auto it = list.begin(); it != list.end();) {
        if (IsWindow(it->Hwnd) && it->Hwnd != hwnd) {
            ++it;
            continue;
        }
        // The window must be revoked before it can register again. With a dead A and a live B
        // listed, registering B removes A and then stops here.
        if (it->Hwnd == hwnd && IsWindow(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
        IDropTarget* gone = it->Target;
        it = list.erase(it);
        gone->Release();
    }
    // The list's own reference, given back when the entry is revoked or swept out.
    target->AddRef();
    list.push_back({hwnd, target});
    return S_OK;
}

// Does not ask whether the window still exists, so a destroyed one can be revoked as long as its
// entry is listed.
HRESULT RevokeDragDrop(HWND hwnd) {
    auto& list = Registrations();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->Hwnd != hwnd) continue;
        IDropTarget* target = it->Target;
        list.erase(it);
        target->Release();
        return S_OK;
    }
    return DRAGDROP_E_NOTREGISTERED;
}

// Each lock adds one reference and each unlock gives one back, so calls must be paired; an extra
// unlock would take a reference that belongs to someone else. The last parameter is ignored.
HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL) {
    if (!object) return E_INVALIDARG;
    if (lock)
        object->AddRef();
    else
        object->Release();
    return S_OK;
}

void ReleaseStgMedium(STGMEDIUM* medium) {
    if (!medium) return;
    // With an owner set, the handle belongs to it and must not be freed here as well.
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
            case TYMED_HGLOBAL:
                if (medium->hGlobal) GlobalFree(medium->hGlobal);
                break;
            case TYMED_GDI:
                if (medium->hBitmap) DeleteObject(medium->hBitmap);
                break;
            case TYMED_ENHMF:
                if (medium->hEnhMetaFile) DeleteEnhMetaFile(medium->hEnhMetaFile);
                break;
            case TYMED_ISTREAM:
                if (medium->pstm) medium->pstm->Release();
                break;
            default: break;
        }
    }
    *medium = STGMEDIUM();
}

// Copies the array, so the caller's may go right after the call. A null array is accepted when
// count is 0 and gives an empty enumerator.
HRESULT SHCreateStdEnumFmtEtc(UINT count, const FORMATETC* formats, IEnumFORMATETC** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (count > 0 && !formats) return E_INVALIDARG;
    auto list = std::make_shared<const std::vector<FORMATETC>>(formats, formats + count);
    *out = new TFormatEnum(std::move(list), 0);
    return S_OK;
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
    if (!data || !source || !effect) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    // The loop dispatches messages, and a handler may try to start another drag. Such a call is
    // refused, with its effect already set to 0.
    if (tDragging) return E_UNEXPECTED;
    tDragging = true;
    // A dispatched message may make the caller's side release these objects, so the loop holds
    // references of its own until it returns.
    data->AddRef();
    source->AddRef();
    const TComPtr<IDataObject> keepData(data);
    const TComPtr<IDropSource> keepSource(source);

    const HWND tracker = MakeTracker();
    if (tracker) SetCapture(tracker);
    constexpr UINT_PTR kPollTimer = 1;
    // Wakes the loop about 20 times a second. Without a tracker the drag still runs, but with
    // neither capture nor polling nor the idle limit.
    if (tracker) SetTimer(tracker, kPollTimer, 50, nullptr);

    POINT pos{};
    GetCursorPos(&pos);
    uint64_t lastInput = vlx::platform::user::Now();
    TTargetState target;
    std::unique_ptr<vlx::platform::display::TDesktopDrag> desktop;
    // Where the last pass left the pointer. The desktop drag object is kept after re-entry, so its
    // existence alone does not say this.
    bool outside = false;
    bool escape = false;
    HRESULT result = DRAGDROP_S_CANCEL;
    for (;;) {
        const DWORD keys = KeyStateNow();
        const HRESULT answer = source->QueryContinueDrag(escape ? TRUE : FALSE, keys);
        // Escape is reported once; a source that ignores it carries on as before.
        escape = false;
        if (answer == DRAGDROP_S_DROP) {
            DWORD done = DROPEFFECT_NONE;
            if (outside && desktop) {
                done = desktop->Drop(pos, keys, okEffects, kDesktopDropTimeout) & okEffects;
            } else if (target.Target && target.Effect != DROPEFFECT_NONE && target.Alive()) {
                TComPtr<IDropTarget> t = target.Target;
                // Cleared before Drop, so nothing later sends this target a DragLeave.
                target.Target = TComPtr<IDropTarget>();
                DWORD e = okEffects;
                if (t->Drop(data, keys, POINTL{pos.x, pos.y}, &e) == S_OK) done = e & okEffects;
            } else {
                target.Leave();
            }
            *effect = done;
            // A release that nothing accepts counts as cancelled. If the target answers link (4)
            // with only copy and move allowed (3), done is 0 and the result is DRAGDROP_S_CANCEL.
            result = done != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
            break;
        }
        if (answer != S_OK) {
            target.Leave();
            if (desktop && outside) desktop->Leave();
            break;
        }

        bool inProgram = false;
        DWORD now = Follow(target, data, pos, keys, okEffects, inProgram);
        // The desktop drag begins only when the pointer first leaves the program's windows, and
        // later exits reuse it. Follow has by then sent DragLeave to the last target. If it cannot
        // begin, the effect stays 0.
        if (!inProgram) {
            if (!desktop) desktop = BeginDesktopDrag(data);
            if (desktop) now = desktop->Over(pos, keys, okEffects) & okEffects;
            outside = true;
        } else if (outside) {
            if (desktop) desktop->Leave();
            outside = false;
        }
        ShowFeedback(source, now);

        // Wait for input (or the poll timer: keys and the source may change
        // without input reaching the queue); anything else is dispatched.
        bool cancelled = false;
        for (;;) {
            MSG m;
            if (!GetMessageW(&m, nullptr, 0, 0)) {
                // The quit message is put back with its exit code so that the caller's message
                // loop ends too.
                PostQuitMessage(int(m.wParam));
                cancelled = true;
                break;
            }
            if (IsMouseMessage(m.message)) {
                pos = m.pt;
                lastInput = vlx::platform::user::Now();
                break;
            }
            // Keys are not dispatched, so the focused window does not react to them. Each one ends
            // the wait, which makes the loop read the modifiers again.
            if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
                if ((m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && m.wParam == VK_ESCAPE) escape = true;
                lastInput = vlx::platform::user::Now();
                break;
            }
            // Other windows' timers are dispatched as usual. The null test matters because thread
            // timers have no window and would match a missing tracker. A tick does not count as
            // input, so 300000 ms without any cancels the drag.
            if (m.message == WM_TIMER && m.hwnd == tracker && tracker) {
                if (vlx::platform::user::Now() - lastInput >= kDragIdleTimeout) cancelled = true;
                break;
            }
            // Painting and other work go on during the drag. A handler may destroy the window
            // under the pointer, which is why Alive is checked before a drop.
            DispatchMessageW(&m);
        }
        if (cancelled) {
            target.Leave();
            if (desktop && outside) desktop->Leave();
            break;
        }
    }

    if (tracker) {
        // Destroying the tracker also gives up the mouse capture it held.
        KillTimer(tracker, kPollTimer);
        DestroyWindow(tracker);
    }
    tDragging = false;
    return result;
}
