#pragma once
// Data objects and drag and drop. A window that takes drops registers a drop
// target; a drag source hands a data object and a drop source to
// DoDragDrop, whose modal loop follows the pointer (pumping the thread's
// queue meanwhile), tells the drop target under it what happens and asks
// the drop source whether to go on. Outside the program's windows the
// display driver carries the drag to the desktop (data under MIME types, as
// the clipboard exchanges it); a drag from another program reaches the
// program's drop targets through DesktopDragOver and its partners.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/metafile_defs.h"
#include "platform/ole/istream.h"
#include "platform/user/user_defs.h"

using CLIPFORMAT = uint16_t;

inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);
inline constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069);
inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003);
inline constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100);
inline constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101);
inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102);
inline constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
inline constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

using DROPEFFECT = DWORD;
inline constexpr DROPEFFECT DROPEFFECT_NONE = 0;
inline constexpr DROPEFFECT DROPEFFECT_COPY = 1;
inline constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
inline constexpr DROPEFFECT DROPEFFECT_LINK = 4;

// The key state of drag and drop (the MK_ bits and Alt).
inline constexpr DWORD MK_ALT = 0x20;

inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD DATADIR_GET = 1;
inline constexpr DWORD DATADIR_SET = 2;

inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD TYMED_HGLOBAL = 1;
inline constexpr DWORD TYMED_FILE = 2;
inline constexpr DWORD TYMED_ISTREAM = 4;
inline constexpr DWORD TYMED_ISTORAGE = 8;
inline constexpr DWORD TYMED_GDI = 16;
inline constexpr DWORD TYMED_MFPICT = 32;
inline constexpr DWORD TYMED_ENHMF = 64;

struct POINTL {
    LONG x;
    LONG y;
};

struct DVTARGETDEVICE;  // target devices are not used: always nullptr

// One format of a data object: clipboard format, target device, aspect,
// index and the storage media it comes in.
struct FORMATETC {
    CLIPFORMAT cfFormat = 0;
    DVTARGETDEVICE* ptd = nullptr;
    DWORD dwAspect = DVASPECT_CONTENT;
    LONG lindex = -1;
    DWORD tymed = TYMED_NULL;
};

// Data handed over in a storage medium. Unless pUnkForRelease is set, the
// receiver owns the handle and ReleaseStgMedium frees it by its kind.
struct STGMEDIUM {
    DWORD tymed = TYMED_NULL;
    union {
        HBITMAP hBitmap;
        HENHMETAFILE hEnhMetaFile;
        HGLOBAL hGlobal;
        LPWSTR lpszFileName;
        IStream* pstm;
    };
    IUnknown* pUnkForRelease = nullptr;
    STGMEDIUM() : hGlobal(nullptr) {}
};

class IAdviseSink;
class IEnumSTATDATA;

class IEnumFORMATETC : public IUnknown {
public:
    static constexpr GUID_OLE Iid{0x00000103, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    virtual HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** out) = 0;
};

class IDataObject : public IUnknown {
public:
    static constexpr GUID_OLE Iid{0x0000010E, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
    virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) = 0;
    virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT DUnadvise(DWORD connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** out) = 0;
};

class IDropSource : public IUnknown {
public:
    static constexpr GUID_OLE Iid{0x00000121, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    // S_OK goes on, DRAGDROP_S_DROP drops, DRAGDROP_S_CANCEL (or an error) cancels.
    virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
    // DRAGDROP_S_USEDEFAULTCURSORS: the loop shows its own cursor for the effect.
    virtual HRESULT GiveFeedback(DWORD effect) = 0;
};

class IDropTarget : public IUnknown {
public:
    static constexpr GUID_OLE Iid{0x00000122, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
};

extern const GUID_OLE IID_IUnknown;  // with the storage interfaces

// The window takes drops through `target` (held until revoked).
// E_INVALIDARG for no target, DRAGDROP_E_INVALIDHWND for no window,
// DRAGDROP_E_ALREADYREGISTERED when it has one.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
// DRAGDROP_E_NOTREGISTERED when it has none.
HRESULT RevokeDragDrop(HWND hwnd);
// Runs the drag until the source drops or cancels; `effect` gets the
// effect of the drop (within `okEffects`; 0 when cancelled). Answers
// DRAGDROP_S_DROP, DRAGDROP_S_CANCEL, E_INVALIDARG, or E_UNEXPECTED while
// another drag runs on the thread.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);
// Keeps an object alive (lock) or lets it go again (unlock) while others
// may still release it.
HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL lastUnlockReleases);
// Frees the medium's data (or releases its owner) and empties it.
void ReleaseStgMedium(STGMEDIUM* medium);
// A standard enumerator over a copy of the formats.
HRESULT SHCreateStdEnumFmtEtc(UINT count, const FORMATETC* formats, IEnumFORMATETC** out);

namespace vlx::platform::ole {

// The base of the layer's COM objects: one interface, a reference count
// that frees the object at 0, and QueryInterface for IUnknown and it.
template <class TInterface>
class TComObject : public TInterface {
public:
    HRESULT QueryInterface(const GUID_OLE& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!SameIid(iid, IID_IUnknown) && !SameIid(iid, TInterface::Iid)) return E_NOINTERFACE;
        *object = static_cast<TInterface*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++Refs_; }
    ULONG Release() override {
        const ULONG left = --Refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ~TComObject() override = default;
    static bool SameIid(const GUID_OLE& a, const GUID_OLE& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }

private:
    ULONG Refs_ = 1;
};

// A reference to a COM object, released when it goes.
template <class T>
class TComPtr {
public:
    TComPtr() = default;
    // Takes over a reference the caller holds.
    explicit TComPtr(T* p) : P_(p) {}
    TComPtr(const TComPtr& o) : P_(o.P_) {
        if (P_) P_->AddRef();
    }
    TComPtr& operator=(TComPtr o) {
        std::swap(P_, o.P_);
        return *this;
    }
    ~TComPtr() {
        if (P_) P_->Release();
    }
    T* get() const { return P_; }
    T* operator->() const { return P_; }
    explicit operator bool() const { return P_ != nullptr; }
    T** put() {
        *this = TComPtr();
        return &P_;
    }

private:
    T* P_ = nullptr;
};

// The drop target registered for a window, without a new reference.
IDropTarget* RegisteredDropTarget(HWND hwnd);
// Drops the registration of target for hwnd, even when the window is already
// gone (destroyed with its parent, without RevokeDragDrop); false when that
// registration does not exist.
bool RevokeDropTargetOf(HWND hwnd, IDropTarget* target);
// True while DoDragDrop runs on the thread.
bool DragLoopRunning();
// How long DoDragDrop waits without any input before it gives up, in
// milliseconds (a pointer held still that long, or a desktop that stopped
// sending input).
inline constexpr uint64_t kDragIdleTimeout = 5 * 60 * 1000;
// How long a drop on another program's window waits for its answer.
inline constexpr uint32_t kDesktopDropTimeout = 5000;

// A drag of another program over the program's windows, as the display
// driver receives it: the MIME types offered and a reader of their bytes
// (nothing when gone or larger than the limit).
struct TDesktopDragData {
    std::vector<std::string> Types;
    std::function<std::optional<std::string>(const std::string& mime, size_t limit)> Read;
};
// The pointer of such a drag is at a screen point with these keys (MK_
// bits): the drop target under it hears DragEnter, DragOver or, when it
// changes, DragLeave before the next DragEnter. Answers the effect the
// target takes, within `allowed` (0 where nothing takes the drag).
DWORD DesktopDragOver(const std::shared_ptr<TDesktopDragData>& data, POINT screen, DWORD keyState, DWORD allowed);
// The drag left the program's windows or was cancelled.
void DesktopDragLeave();
// Whether a drop target takes drags at the screen point (a window there,
// or its nearest ancestor, registered one).
bool HasDropTargetAt(POINT screen);
// The drag was dropped at the point; answers the effect of the drop (0:
// nothing took it).
DWORD DesktopDrop(POINT screen, DWORD keyState);
// A data object over what a desktop drag offers: the program's formats
// made from its types, read on request within the clipboard's limits.
TComPtr<IDataObject> MakeDesktopDataObject(const std::shared_ptr<TDesktopDragData>& data);

}  // namespace vlx::platform::ole
