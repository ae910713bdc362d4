// Painting: update regions and invalidation, WM_PAINT with BeginPaint and
// EndPaint, the device contexts of windows and of the screen, scrolling, and
// the images of the top-level windows that all of them draw into.
//
// A window's update region is kept in its client coordinates; a pending
// frame repaint is a flag (WM_NCPAINT then gets region 1, the whole frame).
// Every window DC is a surface DC over its top-level window's image whose
// visible region this file computes and keeps current while the windows
// move, show and hide.

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/display/display.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/region.h"
#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "platform/user/ui_thread.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

using gdi::TRegion;

// What a DC handed out for a window was made with, so that it can be
// re-clipped when windows move and freed with its window.
struct TDcRecord {
    HWND Hwnd = nullptr;  // nullptr: a screen DC
    DWORD Flags = 0;      // DCX_* that shape the visible region
    // A region combined with the visible region (DC coordinates): the
    // update region of a paint, or GetDCEx's region.
    std::optional<TRegion> Extra;
    // RGN_AND keeps only what lies inside Extra, RGN_DIFF cuts Extra out. Without Extra it has no
    // effect.
    int ExtraMode = RGN_AND;
    HRGN OwnedRegion = nullptr;  // GetDCEx's region, deleted with the DC as the caller gave it up
    bool Kept = false;           // CS_OWNDC or CS_CLASSDC: ReleaseDC keeps the DC
};

// Lock guards both maps. Code that needs a record for longer copies it out and lets go of the lock
// before it changes or deletes DCs, since the mutex is not recursive. ClassDCs is keyed by the
// bare class pointer, so ForgetPaint has to drop the entry along with the last window of the
// class.
struct TDcTable {
    std::mutex Lock;
    std::unordered_map<HDC, TDcRecord> Records;
    std::unordered_map<const TWindowClass*, HDC> ClassDCs;
};

TDcTable& Dcs() {
    static TDcTable table;
    return table;
}

// The window whose painting LockWindowUpdate holds back.
HWND gLocked = nullptr;

// Images made on this thread: the screen DC looks for windows only on
// threads that have some, never walking another thread's windows.
thread_local int tImages = 0;

// The client rectangle moved to (0, 0): Client {10, 30, 210, 130} gives {0, 0, 200, 100}. Update
// regions are clipped to this box.
RECT ClientBox(const TWindow& w) { return RECT{0, 0, w.Client.right - w.Client.left, w.Client.bottom - w.Client.top}; }

RECT Offset(RECT r, POINT by) {
    r.left += by.x;
    r.right += by.x;
    r.top += by.y;
    r.bottom += by.y;
    return r;
}

RECT Intersection(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that only touch have no common area: {0, 0, 10, 10} and {10, 0, 20, 10} give left
    // 10 and right 10, so the answer is the zero rectangle and not an inverted one.
    if (r.left >= r.right || r.top >= r.bottom) return RECT{};
    return r;
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TRegion Combined(const TRegion& a, const TRegion& b, int mode) { return TRegion::Combine(a, b, mode); }

// Works on its own copy, so the caller's region stays as it was. A shift that fails gives an empty
// region, which callers treat as nothing to draw.
TRegion Shifted(TRegion r, int dx, int dy) {
    if (!r.Offset(dx, dy)) return TRegion();
    return r;
}

// Shown and drawing: visible itself and up to the desktop, with redraw on.
bool Drawable(const TWindow& w) {
    const TWindow* a = &w;
    for (; a && a != &Desktop(); a = a->Parent)
        if (!a->IsVisibleFlag() || a->RedrawOff || a->Destroyed) return false;
    // The walk has to end at the desktop. A window whose parent chain ends in null before that is
    // not drawable, nor is the desktop itself.
    return a == &Desktop() && &w != &Desktop();
}

// InternalPaint alone is enough here, so FindPaint can report a window whose update region is
// empty.
bool NeedsPaint(const TWindow& w) { return !w.Update.IsEmpty() || w.NcPaintNeeded || w.InternalPaint; }

// RDW_ALLCHILDREN wins over RDW_NOCHILDREN when both are given. With neither, the window's own
// style decides: one that clips its children leaves them out.
bool IncludeChildren(const TWindow& w, UINT flags) {
    if (flags & RDW_ALLCHILDREN) return true;
    if (flags & RDW_NOCHILDREN) return false;
    return !(w.Style & WS_CLIPCHILDREN);
}

// Walks up the parents, so a lock on a window also holds back its descendants at any depth.
bool IsLocked(const TWindow& w) {
    if (!gLocked) return false;
    for (const TWindow* a = &w; a && a != &Desktop(); a = a->Parent)
        if (a->Handle == gLocked) return true;
    return false;
}

// Redraw's own flag: the frame of a child whose parent's area covers it.
constexpr UINT kCoveredFrame = 0x80000000;

// Adds to or removes from the update regions of a window and (as the flags
// say) its children. `area` is in the window's client coordinates; null
// means the whole window.
void Redraw(TWindow& w, const TRegion* area, UINT flags) {
    // Returning here skips the children as well. Ancestors are not looked at; callers that care
    // test Drawable first.
    if (!w.IsVisibleFlag() || w.RedrawOff) return;
    const RECT client = ClientBox(w);
    // Clipped to the client box, so what is added to Update never reaches beyond the client area
    // as it is now.
    const TRegion part = area ? area->Intersect(client) : TRegion(client);
    const bool hasFrame = !EqualRect(&w.Window, &w.Client);
    // The frame is touched only if the area reaches outside the client box. With a 100 by 50
    // client, an area of {0, 0, 100, 50} leaves the frame alone, while {-2, 0, 100, 50} marks it.
    // RDW_FRAME asks for this outright; the internal flag counts only for windows that have a
    // frame.
    const bool frame = ((flags & RDW_FRAME) || ((flags & kCoveredFrame) && hasFrame)) &&
                       (!area || !Inside(area->Bounds(), client));
    if (flags & RDW_INTERNALPAINT) w.InternalPaint = true;
    if (flags & RDW_INVALIDATE) {
        if (!part.IsEmpty()) {
            w.Update = w.Update.IsEmpty() ? part : Combined(w.Update, part, RGN_OR);
            // The erase flag belongs to the whole update region and sticks: a later invalidation
            // without RDW_ERASE does not take it back.
            if (flags & RDW_ERASE) w.UpdateErase = true;
        }
        if (frame) w.NcPaintNeeded = true;
    } else if (flags & RDW_VALIDATE) {
        if (!part.IsEmpty() && !w.Update.IsEmpty()) w.Update = Combined(w.Update, part, RGN_DIFF);
        // Validating a part never clears the frame; only validating the whole window does.
        if (!area) w.NcPaintNeeded = false;
        // With no area left there is nothing to erase, and a stale flag would make the next
        // invalidation erase without being asked to.
        if (w.Update.IsEmpty()) w.UpdateErase = false;
    }
    // The three clearing flags come last, so they win over the matching setting flags of the same
    // call and also cancel what earlier calls left pending.
    if (flags & RDW_NOERASE) w.UpdateErase = false;
    if (flags & RDW_NOFRAME) w.NcPaintNeeded = false;
    if (flags & RDW_NOINTERNALPAINT) w.InternalPaint = false;
    // Asked again at each level with that window's own style, so without RDW_ALLCHILDREN the
    // descent ends at the first window that clips its children.
    if (!IncludeChildren(w, flags)) return;
    // A child's frame lies in its parent's client area: invalidating that
    // area invalidates the frame too.
    const UINT childFlags = flags | kCoveredFrame;
    for (TWindow* c : w.Children) {
        if (!area) {
            Redraw(*c, nullptr, childFlags);
            continue;
        }
        // A child's Window rectangle is in this window's client coordinates, the same space as
        // `area`, so the two compare directly.
        const RECT bounds = area->Bounds();
        const RECT& cw = c->Window;
        if (cw.left >= bounds.right || bounds.left >= cw.right || cw.top >= bounds.bottom || bounds.top >= cw.bottom)
            continue;  // cheap test first: most siblings lie elsewhere
        TRegion sub = area->Intersect(c->Window);
        if (sub.IsEmpty()) continue;
        // A child that is covered completely is passed on as a whole window (null). That matters
        // for validation, where only a null area clears the pending frame.
        if (sub.IsRect() && Inside(c->Window, sub.Bounds())) {
            Redraw(*c, nullptr, childFlags);
        } else if (sub.Offset(-c->Client.left, -c->Client.top)) {
            // Now in the child's client coordinates. For a child whose client starts at (12, 30),
            // the area {10, 28, 50, 50} becomes {-2, -2, 38, 20}; the negative part lies over the
            // frame and is what makes the child's frame test succeed.
            Redraw(*c, &sub, childFlags);
        }
    }
}

// Forgets what a window and its children still owe: they are hidden, and
// are invalidated whole when shown again.
void DropUpdates(TWindow& w) {
    w.Update = TRegion();
    w.UpdateErase = w.NcPaintNeeded = w.InternalPaint = false;
    for (TWindow* c : w.Children) DropUpdates(*c);
}

// A window's rectangle (client or whole) in its top-level image's coordinates.
RECT RectInImage(const TWindow& w, bool whole) {
    const POINT o = whole ? WindowOriginInImage(w) : ClientOriginInImage(w);
    const RECT& r = whole ? w.Window : w.Client;
    return RECT{o.x, o.y, o.x + (r.right - r.left), o.y + (r.bottom - r.top)};
}

// The visible rectangles of windows in `list` before `end` (siblings above
// a window) or all of them, in image coordinates, relative to the parent's
// client origin `origin`.
void AddWindowRects(const std::vector<TWindow*>& list, const TWindow* end, POINT origin, TRegion& out) {
    for (const TWindow* s : list) {
        if (s == end) break;
        // The window's own flag is enough: VisibleRegion has already checked that the common
        // parent is shown up to the desktop.
        if (!s->IsVisibleFlag()) continue;
        const TRegion r(Offset(s->Window, origin));
        if (!r.IsEmpty()) out = out.IsEmpty() ? r : Combined(out, r, RGN_OR);
    }
}

// What a surface DC needs to draw for a window: the image, the place of the DC's (0, 0) in it, and
// the visible region in image coordinates. Holding the image by shared pointer keeps it alive
// while the geometry is passed around.
struct TGeometry {
    std::shared_ptr<gdi::TBitmap> Image;
    POINT Origin{};
    TRegion Visible;
};

// Works out a DC's geometry from its record alone, so the same record can be evaluated again after
// each move, show or lock. MakeDC, RefreshDCs and GiveBack all come through here.
TGeometry GeometryOf(TWindow& w, const TDcRecord& r) {
    TGeometry g;
    TWindow& top = TopLevelOf(w);
    g.Image = top.Image;
    const bool whole = (r.Flags & DCX_WINDOW) != 0;
    g.Origin = whole ? WindowOriginInImage(w) : ClientOriginInImage(w);
    // Without an image, or under LockWindowUpdate, Visible stays empty: the DC remains valid and
    // has its origin, but nothing drawn through it lands.
    if (!g.Image || (IsLocked(w) && !(r.Flags & DCX_LOCKWINDOWUPDATE))) return g;
    // With DCX_PARENTCLIP the origin stays the window's own while the visible region is the
    // parent's client area, with the parent's children not cut out. The window may therefore draw
    // outside its own rectangle.
    if ((r.Flags & DCX_PARENTCLIP) && !IsTopLevel(w) && w.Parent) {
        g.Visible = Drawable(w) ? VisibleRegion(*w.Parent, false, false, (w.Parent->Style & WS_CLIPSIBLINGS) != 0)
                                : TRegion();
    } else {
        g.Visible = VisibleRegion(w, whole, (r.Flags & DCX_CLIPCHILDREN) != 0, (r.Flags & DCX_CLIPSIBLINGS) != 0);
    }
    // Extra is kept relative to the DC, so it follows the window. With the origin at (8, 30), an
    // Extra of {0, 0, 10, 10} acts as {8, 30, 18, 40} in the image.
    if (r.Extra) g.Visible = Combined(g.Visible, Shifted(*r.Extra, g.Origin.x, g.Origin.y), r.ExtraMode);
    return g;
}

// Changes the DC behind the handle in place, so a program that holds on to its HDC draws with the
// new image and clipping. A handle that no longer names a DC is skipped.
void Apply(HDC hdc, TGeometry g) {
    auto dc = gdi::DCOf(hdc);
    if (!dc) return;
    dc->External = std::move(g.Image);
    gdi::SetSurfaceDCGeometry(hdc, g.Origin, &g.Visible);
}

// Re-clips every DC of a top-level window's windows (after a window moved,
// was shown or hidden, or the image was made anew).
void RefreshDCs(TWindow& top) {
    // The matching records are copied under the lock and applied after it is released, so that no
    // geometry is computed and no DC changed while the table is locked.
    std::vector<std::pair<HDC, TDcRecord>> mine;
    {
        auto& table = Dcs();
        std::lock_guard lock(table.Lock);
        for (const auto& [hdc, record] : table.Records) {
            TWindow* w = record.Hwnd ? WindowOf(record.Hwnd) : nullptr;
            if (w && &TopLevelOf(*w) == &top) mine.emplace_back(hdc, record);
        }
    }
    for (auto& [hdc, record] : mine) Apply(hdc, GeometryOf(*WindowOf(record.Hwnd), record));
}

// Turns styles into the DCX flags a plain DC gets. GetDC and the paint DCs use the full set;
// GetDCEx and GetWindowDC mask out DCX_PARENTCLIP when they add these.
DWORD StyleClipFlags(const TWindow& w) {
    DWORD flags = 0;
    if (w.Style & WS_CLIPCHILDREN) flags |= DCX_CLIPCHILDREN;
    if (w.Style & WS_CLIPSIBLINGS) flags |= DCX_CLIPSIBLINGS;
    if (w.Class && (w.Class->Style & CS_PARENTDC)) flags |= DCX_PARENTCLIP;
    return flags;
}

// A DC for a window: its own or its class's DC when the class has one
// (unless DCX_CACHE), else a new one.
HDC MakeDC(TWindow& w, DWORD flags, std::optional<TRegion> extra, int extraMode, HRGN owned) {
    // Picks or makes the DC, records what it was made for, then applies the geometry. New DCs
    // start with no image and no region, so they can't draw anything until Apply has run.
    const UINT classStyle = w.Class ? w.Class->Style : 0;
    auto& table = Dcs();
    HDC hdc = nullptr;
    bool kept = false;
    if (!(flags & DCX_CACHE) && (classStyle & CS_OWNDC)) {
        if (!w.OwnDC) w.OwnDC = gdi::CreateSurfaceDC(nullptr, POINT{}, nullptr);
        hdc = w.OwnDC;
        kept = true;
    } else if (!(flags & DCX_CACHE) && (classStyle & CS_CLASSDC)) {
        std::lock_guard lock(table.Lock);
        HDC& shared = table.ClassDCs[w.Class.get()];
        // The shared DC is made at first use, and made again if its handle no longer names a DC.
        if (!shared || !gdi::DCOf(shared)) shared = gdi::CreateSurfaceDC(nullptr, POINT{}, nullptr);
        hdc = shared;
        kept = true;
    } else {
        hdc = gdi::CreateSurfaceDC(nullptr, POINT{}, nullptr);
    }
    if (!hdc) return nullptr;
    TDcRecord record;
    record.Hwnd = w.Handle;
    record.Flags = flags;
    record.Extra = std::move(extra);
    record.ExtraMode = extraMode;
    record.OwnedRegion = owned;
    record.Kept = kept;
    const TGeometry g = GeometryOf(w, record);
    {
        std::lock_guard lock(table.Lock);
        auto& slot = table.Records[hdc];
        // A kept DC can be handed out again before it was released. The region of the earlier
        // request is deleted here, or overwriting the record would lose its handle; the comparison
        // spares a region that is passed in again.
        if (slot.OwnedRegion && slot.OwnedRegion != owned) DeleteObject(slot.OwnedRegion);
        // Replaces the whole record, Hwnd included, so a class DC now follows the window that
        // asked last.
        slot = std::move(record);
    }
    Apply(hdc, g);
    return hdc;
}

// Gives a DC back: frees a cache DC, resets a kept one to its window's
// plain visible region. False when the DC was not handed out here.
bool GiveBack(HDC hdc) {
    // The table is changed under the lock, while regions and DCs are deleted after it, from the
    // copied record. Releasing a cache DC a second time finds no record and answers false.
    auto& table = Dcs();
    TDcRecord record;
    {
        std::lock_guard lock(table.Lock);
        auto it = table.Records.find(hdc);
        if (it == table.Records.end()) return false;
        record = it->second;
        if (record.Kept) {
            // Only the extra region goes. Hwnd and Flags stay, so RefreshDCs goes on clipping the
            // kept DC while nobody has it checked out.
            it->second.Extra.reset();
            it->second.OwnedRegion = nullptr;
        } else {
            table.Records.erase(it);
        }
    }
    if (record.OwnedRegion) DeleteObject(record.OwnedRegion);
    if (!record.Kept) {
        DeleteDC(hdc);
    } else if (TWindow* w = WindowOf(record.Hwnd)) {
        record.Extra.reset();
        Apply(hdc, GeometryOf(*w, record));
    }
    return true;
}

// A DC clipped to the window's update region (BeginPaint, erasing).
HDC UpdateDC(TWindow& w, const TRegion& update) { return MakeDC(w, StyleClipFlags(w), update, RGN_AND, nullptr); }

// Sends a pending WM_NCPAINT (region 1: the whole frame); true when sent.
bool SendNcPaint(TWindow& w) {
    if (!w.NcPaintNeeded) return false;
    // Cleared before sending, so that a frame invalidated by the handler itself stays pending and
    // a nested call does not send the message twice.
    w.NcPaintNeeded = false;
    SendToWindow(w, WM_NCPAINT, 1, 0);
    return true;
}

// Paints the frame and erases the background without validating anything: the update region stays,
// so WM_PAINT still follows. The reference taken first keeps the window object alive while
// handlers run, which is what allows reading Destroyed afterwards.
void EraseNow(TWindow& w) {
    auto keep = RefOf(w.Handle);
    if (!keep || !Drawable(w)) return;
    SendNcPaint(w);
    // Tested after WM_NCPAINT, because its handler may have destroyed the window or painted it
    // already.
    if (w.Destroyed || !w.UpdateErase || w.Update.IsEmpty()) return;
    CaretHideForPaint(w);
    const HDC hdc = UpdateDC(w, w.Update);
    // A handler that answers 0 has not erased. The flag then stays set and BeginPaint asks again.
    if (SendToWindow(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0)) w.UpdateErase = false;
    GiveBack(hdc);
    if (!w.Destroyed) CaretShowAfterPaint(w);
}

// Sends WM_PAINT now to a window that needs it, then to its children that
// need it, from the bottom of the z-order up.
void UpdateNow(TWindow& w, bool children, bool eraseOnly) {
    // Keeps the window object alive through the messages below, whose handlers may destroy it.
    auto keep = RefOf(w.Handle);
    if (!keep || !Drawable(w)) return;
    if (eraseOnly) {
        EraseNow(w);
    } else if (!w.Update.IsEmpty() || w.NcPaintNeeded) {
        SendToWindow(w, WM_PAINT, 0, 0);
    }
    if (!children || w.Destroyed) return;
    // Handles instead of pointers: a child's paint handler may destroy its siblings or change
    // their order. Each handle is looked up again just before use, and those that are gone are
    // skipped.
    std::vector<HWND> list;
    for (auto it = w.Children.rbegin(); it != w.Children.rend(); ++it) list.push_back((*it)->Handle);
    for (HWND h : list)
        if (TWindow* c = WindowOf(h)) UpdateNow(*c, true, eraseOnly);
}

// Searches depth first, parent before children, so a parent's background is painted before the
// children that lie on it. A hidden window or one with redraw off hides its whole subtree from the
// search.
TWindow* FindPaint(TWindow& w) {
    if (!w.IsVisibleFlag() || w.RedrawOff) return nullptr;
    if (NeedsPaint(w)) return &w;
    for (auto it = w.Children.rbegin(); it != w.Children.rend(); ++it)
        if (TWindow* found = FindPaint(**it)) return found;
    return nullptr;
}

// Pixels of a 8-, 16-, 24- or 32-bit surface moved by (dx, dy) into the
// region `dest` (surface coordinates, whose source lies inside too).
void MovePixels(gdi::TBitmap& image, const TRegion& dest, int dx, int dy) {
    gdi::TSurface& s = image.Surface;
    // Formats with less than a byte per pixel, or with pixels that don't fill whole bytes, are
    // left alone: the copying below addresses pixels by whole bytes.
    if (dest.IsEmpty() || s.Format.Bpp % 8 != 0 || (dx == 0 && dy == 0)) return;
    const int bytes = s.Format.Bpp / 8;
    const RECT b = dest.Bounds();
    if (dest.IsRect()) {
        const size_t n = size_t(b.right - b.left) * size_t(bytes);
        auto row = [&](int y) {
            // The destination row y takes its pixels from row y - dy, starting at column left -
            // dx. With dy 0 both are the same row and may overlap, hence memmove.
            std::memmove(s.Row(y) + size_t(b.left) * bytes, s.Row(y - dy) + size_t(b.left - dx) * bytes, n);
        };
        // The row order keeps source rows from being overwritten before they are read. With dy =
        // 2, row 5 reads row 3, so row 5 has to be written before row 3; moving up needs the
        // opposite order.
        if (dy > 0) {
            for (int y = b.bottom - 1; y >= b.top; --y) row(y);
        } else {
            for (int y = b.top; y < b.bottom; ++y) row(y);
        }
    } else {
        // The source of one rectangle may be another's destination: copy
        // the source first.
        const size_t width = size_t(b.right - b.left) * size_t(bytes);
        // Holds the source of the region's whole bounding box, indexed from the box's top left
        // corner. The rectangles are then cut out of it in any order.
        std::vector<uint8_t> copy(width * size_t(b.bottom - b.top));
        for (int y = b.top; y < b.bottom; ++y)
            std::memcpy(copy.data() + size_t(y - b.top) * width, s.Row(y - dy) + size_t(b.left - dx) * bytes, width);
        for (const RECT& r : dest.Rects())
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(s.Row(y) + size_t(r.left) * bytes,
                            copy.data() + size_t(y - b.top) * width + size_t(r.left - b.left) * bytes,
                            size_t(r.right - r.left) * bytes);
    }
    image.MarkDirty(b);
}

// Scrolls the pixels of `visible` inside `scroll` by (dx, dy), keeping to
// `clip`; all in one coordinate space, `offset` from it to the image's.
// Answers the destination and the uncovered area.
std::pair<TRegion, TRegion> ScrollArea(gdi::TBitmap* image, POINT offset, const TRegion& visible, const RECT& scroll,
                                       const RECT& clip, int dx, int dy) {
    // Pixels move only from visible places to visible places inside `clip`. With a visible, scroll
    // and clip area of 100 by 100 and dy = -10, the destination is {0, 0, 100, 90} and the
    // uncovered strip {0, 90, 100, 100}.
    const TRegion source = visible.Intersect(scroll);
    const TRegion dest = Combined(Shifted(source, dx, dy).Intersect(clip), visible, RGN_AND);
    // Parts of the source that received no pixels. This includes places whose own source was
    // hidden, for instance beneath a sibling, and which therefore have to be painted.
    const TRegion uncovered = Combined(source.Intersect(clip), dest, RGN_DIFF);
    // The regions are worked out even without an image; only the move itself is skipped.
    if (image) MovePixels(*image, Shifted(dest, offset.x, offset.y), dx, dy);
    return {dest, uncovered};
}

// Chooses the one image that stands for the screen: the top-level window of the capture window,
// else that of the active window, else the first showing one in the list. Only windows of the
// calling thread qualify, and false means there is none.
bool ScreenSurface(gdi::TScreenSurface& out) {
    if (tImages == 0) return false;
    const DWORD thread = GetCurrentThreadId();
    auto usable = [thread](TWindow* w) { return w && w->ThreadId == thread && w->Image && IsShowing(*w); };
    TWindow* pick = nullptr;
    if (TWindow* c = WindowOf(GetCapture())) pick = &TopLevelOf(*c);
    if (!usable(pick))
        if (TWindow* a = WindowOf(GetActiveWindow())) pick = &TopLevelOf(*a);
    // Tested again, since the pick may be null or may still be an unusable capture window when no
    // window is active.
    if (!usable(pick)) {
        pick = nullptr;
        for (TWindow* top : TopLevelWindows())
            if (usable(top)) {
                pick = top;
                break;
            }
    }
    if (!pick) return false;
    out.Image = pick->Image;
    // Where the screen's (0, 0) falls in the image. For a window at (100, 50) it is (-100, -50),
    // so the screen point (100, 50) lands on the image's first pixel.
    out.Origin = POINT{-pick->Window.left, -pick->Window.top};
    return true;
}

// The common entry check of the API functions: sets the last error when the handle names no window
// or the desktop, which has no update region of its own here.
TWindow* PaintableWindow(HWND hwnd) {
    TWindow* w = WindowOf(hwnd);
    if (!w || w == &Desktop()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return w;
}

// The region a caller gave, as a copy (nullptr or 1 for none or everything).
std::optional<TRegion> RegionOf(HRGN region) {
    if (!region || region == reinterpret_cast<HRGN>(1)) return std::nullopt;
    auto object = gdi::Lookup<gdi::TRegionObject>(region);
    // A handle that names no region answers the same as none, so callers that must tell them apart
    // test the handle first.
    if (!object) return std::nullopt;
    return object->Region;
}

// Runs `work` on a window's own thread from its message loop.
bool HandOver(TWindow& w, std::function<void()> work) { return PostToThread(w.ThreadId, std::move(work)); }

// Writes into the caller's region object, so the handle stays the same. A handle that names no
// region is ignored.
void SetRegion(HRGN region, const TRegion& value) {
    if (auto object = gdi::Lookup<gdi::TRegionObject>(region)) object->Region = value;
}

}  // namespace

// Finds one window at a time. It changes nothing, so the same window is found again until its
// paint state is cleared, which BeginPaint does.
TWindow* NextWindowToPaint(DWORD threadId) {
    for (TWindow* top : TopLevelWindows()) {
        if (top->ThreadId != threadId) continue;
        if (TWindow* found = FindPaint(*top)) return found;
    }
    return nullptr;
}

bool ThreadNeedsPaint(DWORD threadId) { return NextWindowToPaint(threadId) != nullptr; }

// Gives a top-level window an image of exactly its size, or none when the size is zero or the
// allocation fails. Call it after the Window rectangle has changed; a matching image is kept, with
// its DCs untouched.
void EnsureImage(TWindow& top) {
    static std::once_flag installed;
    // The screen DC can draw only once some window has an image, so its source is installed here,
    // once for the process.
    std::call_once(installed, [] { gdi::SetScreenSurfaceSource(&ScreenSurface); });
    const int width = top.Window.right - top.Window.left, height = top.Window.bottom - top.Window.top;
    auto old = top.Image;
    if (old && old->Surface.Width == width && old->Surface.Height == height) return;
    std::shared_ptr<gdi::TBitmap> image;
    if (width > 0 && height > 0) {
        image = std::make_shared<gdi::TBitmap>();
        if (!image->Allocate(width, height, gdi::TPixelFormat(), true)) image.reset();
    }
    if (image && old) {
        // What the window showed stays where it was; the rest is painted.
        const int w = std::min(width, old->Surface.Width), h = std::min(height, old->Surface.Height);
        // Copies only the part both sizes share. The 4 is the bytes per pixel and has to match the
        // format given to Allocate above.
        for (int y = 0; y < h; ++y) std::memcpy(image->Surface.Row(y), old->Surface.Row(y), size_t(w) * 4);
    }
    if (image) image->MarkDirty(image->Surface.Bounds());
    // Counts only a change between having an image and having none; replacing one image by another
    // leaves the count alone.
    if (image && !old) ++tImages;
    if (!image && old) --tImages;
    top.Image = std::move(image);
    // The DCs still hold the old image by shared pointer. Without this they would go on drawing
    // into pixels that are no longer shown.
    RefreshDCs(top);
}

// Starts with the window's rectangle, narrows it by the image and the client area of each
// ancestor, then cuts out the windows lying above. The result is in image coordinates, and empty
// when the window can't be drawn.
gdi::TRegion VisibleRegion(const TWindow& window, bool wholeWindow, bool clipChildren, bool clipSiblings) {
    if (!Drawable(window)) return TRegion();
    const TWindow& top = TopLevelOf(const_cast<TWindow&>(window));
    if (!top.Image) return TRegion();
    RECT r = Intersection(RectInImage(window, wholeWindow), top.Image->Surface.Bounds());
    for (const TWindow* a = window.Parent; a && a != &Desktop(); a = a->Parent)
        r = Intersection(r, RectInImage(*a, false));
    TRegion visible(r);
    if (visible.IsEmpty()) return visible;
    TRegion cut;
    bool clip = clipSiblings;
    // Climbs from the window to its top-level window, cutting the siblings above at each level.
    // Other top-level windows are never cut, as each has an image of its own.
    for (const TWindow* w = &window; w->Parent && w->Parent != &Desktop(); w = w->Parent) {
        if (clip) AddWindowRects(w->Parent->Children, w, ClientOriginInImage(*w->Parent), cut);
        // The caller's flag counts only for the window itself; from the parent upward each
        // ancestor's own WS_CLIPSIBLINGS decides.
        clip = (w->Parent->Style & WS_CLIPSIBLINGS) != 0;
    }
    if (clipChildren) AddWindowRects(window.Children, nullptr, ClientOriginInImage(window), cut);
    return cut.IsEmpty() ? visible : Combined(visible, cut, RGN_DIFF);
}

// Called with the new rectangles already in the window and the old ones passed in. It first brings
// image and DCs up to date, then decides how little has to be repainted.
void WindowGeometryChanged(TWindow& window, const RECT& oldWindow, const RECT& oldClient, UINT swpFlags) {
    const bool top = IsTopLevel(window);
    const RECT& nw = window.Window;
    const RECT& nc = window.Client;
    const bool moved = nw.left != oldWindow.left || nw.top != oldWindow.top;
    const bool widthChanged = (nc.right - nc.left) != (oldClient.right - oldClient.left);
    const bool heightChanged = (nc.bottom - nc.top) != (oldClient.bottom - oldClient.top);
    const bool sized = widthChanged || heightChanged || (nw.right - nw.left) != (oldWindow.right - oldWindow.left) ||
                       (nw.bottom - nw.top) != (oldWindow.bottom - oldWindow.top);
    // True when the client area sits at another place within the window, as after a change of
    // frame width. The old pixels are then off by that distance and can't be kept.
    const bool clientShifted = (nc.left - nw.left) != (oldClient.left - oldWindow.left) ||
                               (nc.top - nw.top) != (oldClient.top - oldWindow.top);
    // A hidden window that has no image yet gets none here; WindowShowChanged makes it.
    if (top && (window.Image || window.IsVisibleFlag())) EnsureImage(window);
    // Must come before the return below: SWP_NOREDRAW holds back only the invalidation, while the
    // DCs have to match the new geometry regardless.
    RefreshDCs(TopLevelOf(window));
    if ((swpFlags & SWP_NOREDRAW) || !Drawable(window)) return;
    const UINT classStyle = window.Class ? window.Class->Style : 0;
    constexpr UINT kWhole = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
    // A moved child is repainted whole, because its old pixels remain at the old place in the
    // shared image. A moved top-level window takes its image along, so the move alone costs no
    // painting.
    if ((!top && moved) || clientShifted || (swpFlags & (SWP_FRAMECHANGED | SWP_NOCOPYBITS))) {
        Redraw(window, nullptr, kWhole);
    } else if (sized) {
        window.NcPaintNeeded = true;
        // CS_HREDRAW and CS_VREDRAW ask for a full repaint when the client width or height
        // changes; otherwise only the newly gained area is painted.
        if (((classStyle & CS_HREDRAW) && widthChanged) || ((classStyle & CS_VREDRAW) && heightChanged)) {
            Redraw(window, nullptr, RDW_INVALIDATE | RDW_ERASE);
        } else {
            const RECT before{0, 0, oldClient.right - oldClient.left, oldClient.bottom - oldClient.top};
            // Growing from 100 by 50 to 120 by 50 leaves {100, 0, 120, 50} to paint. Shrinking
            // leaves nothing.
            const TRegion uncovered = Combined(TRegion(ClientBox(window)), TRegion(before), RGN_DIFF);
            if (!uncovered.IsEmpty()) Redraw(window, &uncovered, RDW_INVALIDATE | RDW_ERASE);
        }
    }
    if (!top && (moved || sized) && window.Parent) {
        // What the child covered before and covers no longer. Both rectangles are in the parent's
        // client coordinates, and RDW_ALLCHILDREN brings in the siblings that come to light there.
        const TRegion uncovered = Combined(TRegion(oldWindow), TRegion(nw), RGN_DIFF);
        if (!uncovered.IsEmpty()) Redraw(*window.Parent, &uncovered, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

void WindowShowChanged(TWindow& window, bool shown) {
    if (shown) {
        if (IsTopLevel(window)) EnsureImage(window);
        RefreshDCs(TopLevelOf(window));
        // If an ancestor is still hidden nothing is invalidated now; showing that ancestor later
        // invalidates all its children.
        if (Drawable(window)) Redraw(window, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return;
    }
    // The pending state goes first, so that the paint search finds nothing owed by the window once
    // it is shown again except what showing it invalidates.
    DropUpdates(window);
    RefreshDCs(TopLevelOf(window));
    // A hidden child leaves its pixels in the shared image, so the parent and the siblings have to
    // paint over them. A hidden top-level window needs no such repair.
    if (!IsTopLevel(window) && window.Parent && Drawable(*window.Parent)) {
        const TRegion covered(window.Window);
        Redraw(*window.Parent, &covered, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

// Hands the changed area of each showing image of this thread to the display. Hidden windows are
// passed over before their dirty area is taken.
void PresentDirtyImages() {
    const DWORD thread = GetCurrentThreadId();
    for (TWindow* top : TopLevelWindows()) {
        if (top->ThreadId != thread || !top->Image || !IsShowing(*top)) continue;
        const RECT dirty = top->Image->TakeDirty();
        if (dirty.left >= dirty.right || dirty.top >= dirty.bottom) continue;
        display::Display().Present(top->Handle, dirty);
        ++top->PresentCount;
    }
}

// Drops all painting state of a window that is going away. DCs are collected under the lock and
// deleted after it; those the program never released are included.
void ForgetPaint(TWindow& window) {
    std::vector<HDC> gone;
    HDC classDC = nullptr;
    {
        auto& table = Dcs();
        std::lock_guard lock(table.Lock);
        for (auto it = table.Records.begin(); it != table.Records.end();) {
            if (it->second.Hwnd == window.Handle) {
                if (it->second.OwnedRegion) DeleteObject(it->second.OwnedRegion);
                // A class DC stays with its class while other windows use it.
                const bool shared = window.Class && table.ClassDCs.count(window.Class.get()) &&
                                    table.ClassDCs[window.Class.get()] == it->first;
                if (!shared) gone.push_back(it->first);
                it = table.Records.erase(it);
            } else {
                ++it;
            }
        }
        // The count still includes this window, so 1 means it is the last of its class and the
        // class DC goes with it.
        if (window.Class && window.Class->WindowCount <= 1) {
            auto it = table.ClassDCs.find(window.Class.get());
            if (it != table.ClassDCs.end()) {
                classDC = it->second;
                table.ClassDCs.erase(it);
                table.Records.erase(classDC);
            }
        }
    }
    for (HDC hdc : gone) DeleteDC(hdc);
    if (classDC) DeleteDC(classDC);
    // The handle was deleted above through its record; clearing it keeps MakeDC from handing out a
    // dead DC.
    window.OwnDC = nullptr;
    window.Update = TRegion();
    window.UpdateErase = window.NcPaintNeeded = window.InternalPaint = false;
    // Otherwise the lock would stay with a dead handle, and LockWindowUpdate would refuse every
    // other window.
    if (gLocked == window.Handle) gLocked = nullptr;
    if (window.Image) {
        --tImages;
        window.Image.reset();
    }
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    // Held to the end, because the frame and erase messages below may destroy the window while `w`
    // is still in use.
    auto keep = RefOf(hwnd);
    TWindow* w = PaintableWindow(hwnd);
    if (!w) return nullptr;
    if (!paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CaretHideForPaint(*w);
    SendNcPaint(*w);
    if (w->Destroyed) return nullptr;
    // The client area may have shrunk since the region was collected, so it is cut to the present
    // size.
    const TRegion update = w->Update.Intersect(ClientBox(*w));
    const bool erase = w->UpdateErase;
    // The state is cleared before the erase message and before the program draws. Whatever is
    // invalidated during painting is thus kept for a next WM_PAINT, and a finished paint is not
    // reported again.
    w->Update = TRegion();
    w->UpdateErase = false;
    w->InternalPaint = false;
    *paint = PAINTSTRUCT{};
    paint->rcPaint = update.Bounds();
    // The DC gets its own copy of the region, since Update is already empty. With nothing to
    // update the DC is still valid but draws nothing.
    const HDC hdc = UpdateDC(*w, update);
    paint->hdc = hdc;
    w->InPaint = true;
    // fErase tells the program to erase by itself: TRUE only when an erase was due and the handler
    // answered 0.
    if (erase && hdc) paint->fErase = SendToWindow(*w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    // The DC goes back before the window is checked, so it is freed even if the window was
    // destroyed during painting.
    if (paint && paint->hdc) GiveBack(paint->hdc);
    TWindow* w = PaintableWindow(hwnd);
    if (!w) return FALSE;
    w->InPaint = false;
    CaretShowAfterPaint(*w);
    return TRUE;
}

// The one entry for all invalidation and validation: it finds the target windows, brings the area
// into their coordinates, marks them with Redraw and, if asked, paints them at once.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    if (TWindow* w = WindowOf(hwnd); w && w != &Desktop() && w->ThreadId != GetCurrentThreadId()) {
        // Another thread's window: its own thread invalidates it, with a
        // copy of the area taken now.
        std::optional<TRegion> area = region ? RegionOf(region) : std::nullopt;
        if (region && !area) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The caller's rectangle may be gone when the work runs, so it is copied like the region.
        // The window travels as a handle and is looked up again on its own thread.
        std::optional<RECT> box = rect ? std::optional<RECT>(*rect) : std::nullopt;
        return HandOver(*w,
                        [hwnd, area, box, flags] {
                            // Rebuilds a region handle for the second call, which this time takes
                            // the path for the thread's own windows. TRUE from the first call
                            // means only that the work was posted.
                            const HRGN copy = area ? gdi::NewRegionHandle(*area) : nullptr;
                            RedrawWindow(hwnd, box ? &*box : nullptr, copy, flags);
                            if (copy) DeleteObject(copy);
                        })
                       ? TRUE
                       : FALSE;
    }
    std::vector<TWindow*> targets;
    if (!hwnd || hwnd == GetDesktopWindow()) {
        const DWORD thread = GetCurrentThreadId();
        for (TWindow* top : TopLevelWindows())
            if (top->ThreadId == thread) targets.push_back(top);
    } else if (TWindow* w = PaintableWindow(hwnd)) {
        targets.push_back(w);
    } else {
        return FALSE;
    }
    // True when the targets came from a null or desktop handle, even if there is just one. The
    // area is then in screen coordinates and has to be shifted for each window.
    const bool screenCoords = targets.size() != 1 || targets[0]->Handle != hwnd;
    std::optional<TRegion> area;
    // A region takes precedence over a rectangle when both are given.
    if (region) {
        area = RegionOf(region);
        if (!area) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    } else if (rect) {
        area = TRegion(*rect);
    }
    std::vector<HWND> handles;
    for (TWindow* w : targets) {
        handles.push_back(w->Handle);
        if (area && screenCoords) {
            // For a client area at (100, 80) on the screen, {110, 90, 130, 100} becomes {10, 10,
            // 30, 20}.
            const TRegion local = Shifted(*area, -w->Client.left, -w->Client.top);
            Redraw(*w, &local, flags);
        } else {
            Redraw(*w, area ? &*area : nullptr, flags);
        }
    }
    // Runs only after all targets are marked, and by handle, since the handlers called here may
    // destroy any of them. RDW_ERASENOW without RDW_UPDATENOW sends frame and erase messages but
    // no WM_PAINT.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        for (HWND h : handles)
            if (TWindow* w = WindowOf(h)) UpdateNow(*w, IncludeChildren(*w, flags), !(flags & RDW_UPDATENOW));
    }
    return TRUE;
}

// A null window means all top-level windows of the thread, with frames and children; the rectangle
// and `erase` are then ignored.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    if (!hwnd) return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    if (!region) return InvalidateRect(hwnd, nullptr, erase);
    return RedrawWindow(hwnd, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

// As in Win32, a null window does not validate but invalidates everything. Otherwise children keep
// what they owe, because of RDW_NOCHILDREN.
BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    if (!hwnd) return InvalidateRect(nullptr, nullptr, TRUE);
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    if (!hwnd) return InvalidateRect(nullptr, nullptr, TRUE);
    if (!region) return ValidateRect(hwnd, nullptr);
    return RedrawWindow(hwnd, nullptr, region, RDW_VALIDATE | RDW_NOCHILDREN);
}

// Sends WM_PAINT directly instead of waiting for the message loop. Children that need painting are
// included whatever the styles say.
BOOL UpdateWindow(HWND hwnd) {
    TWindow* w = PaintableWindow(hwnd);
    if (!w) return FALSE;
    UpdateNow(*w, true, false);
    return TRUE;
}

// Only reports: the region stays pending until it is painted or validated. Erasing runs the
// program's handlers, so the window is looked up again afterwards.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    TWindow* w = PaintableWindow(hwnd);
    if (!w) return FALSE;
    if (erase) EraseNow(*w);
    if (!(w = WindowOf(hwnd))) return FALSE;
    const TRegion update = w->Update.Intersect(ClientBox(*w));
    if (rect) *rect = update.Bounds();
    return update.IsEmpty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
    TWindow* w = PaintableWindow(hwnd);
    // The region is checked before erasing, so that a bad handle fails without any message being
    // sent.
    if (!w || !gdi::Lookup<gdi::TRegionObject>(region)) return ERROR;
    if (erase) EraseNow(*w);
    if (!(w = WindowOf(hwnd))) return ERROR;
    const TRegion update = w->Update.Intersect(ClientBox(*w));
    SetRegion(region, update);
    return update.Type();
}

// Moves the visible pixels, carries pending updates along, then invalidates the uncovered area and
// moves children as the flags ask. All rectangles are in client coordinates. The result is the
// type of the uncovered region, or ERROR.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags) {
    auto keep = RefOf(hwnd);
    TWindow* w = PaintableWindow(hwnd);
    if (!w) return ERROR;
    // Distances are held to half the coordinate limit, leaving room for adding them to
    // coordinates.
    dx = std::clamp(dx, -gdi::kCoordLimit / 2, gdi::kCoordLimit / 2);
    dy = std::clamp(dy, -gdi::kCoordLimit / 2, gdi::kCoordLimit / 2);
    const RECT client = ClientBox(*w);
    const RECT s = scroll ? Intersection(*scroll, client) : client;
    const RECT c = clip ? Intersection(*clip, client) : client;
    const POINT origin = ClientOriginInImage(*w);
    // Stays empty for a hidden or locked window: no pixels move and nothing counts as uncovered.
    TRegion visible;
    if (Drawable(*w) && !IsLocked(*w)) {
        visible =
                Shifted(VisibleRegion(*w, false, (w->Style & WS_CLIPCHILDREN) != 0, (w->Style & WS_CLIPSIBLINGS) != 0),
                        -origin.x, -origin.y);
    }
    // The caret has to be off the image before the pixels move, or a copy of it would be scrolled
    // along.
    CaretHideForPaint(*w);
    const auto [dest, uncovered] = ScrollArea(TopLevelOf(*w).Image.get(), origin, visible, s, c, dx, dy);
    // What was still to be painted moves with the pixels.
    if (!w->Update.IsEmpty() && !dest.IsEmpty()) {
        const TRegion moved = Combined(Shifted(w->Update.Intersect(s), dx, dy), dest, RGN_AND);
        // Inside the destination the old pending area is replaced by the one that came with the
        // pixels; outside it stays. With dy = -10, a pending {0, 20, 50, 30} becomes {0, 10, 50,
        // 20}, as long as the destination covers both.
        w->Update = Combined(Combined(w->Update, dest, RGN_DIFF), moved, RGN_OR);
        if (w->Update.IsEmpty()) w->UpdateErase = false;
    }
    CaretScrolled(*w, s, dx, dy);
    if (flags & SW_INVALIDATE) Redraw(*w, &uncovered, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0));
    if (flags & SW_SCROLLCHILDREN) {
        // Collected first, since SetWindowPos can run handlers that change the list of children.
        // Without a scroll rectangle all children move, otherwise those that touch it.
        std::vector<std::pair<HWND, RECT>> children;
        for (TWindow* child : w->Children)
            if (!scroll || !Empty(Intersection(child->Window, s))) children.emplace_back(child->Handle, child->Window);
        for (const auto& [h, r] : children)
            SetWindowPos(h, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Looked up again because moving the children may have led to the window's destruction.
    if (TWindow* still = WindowOf(hwnd)) CaretShowAfterPaint(*still);
    if (update) SetRegion(update, uncovered);
    if (updateRect) *updateRect = uncovered.Bounds();
    return uncovered.Type();
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    // Without a scroll rectangle the whole client area moves, and the children with it.
    const UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}

// Scrolls within a DC's clip region on whatever image the DC draws to. Nothing is invalidated: the
// caller learns the uncovered area and has to paint it.
BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect) {
    auto dc = gdi::DCOf(hdc);
    if (!dc) return FALSE;
    gdi::TBitmap* target = dc->Target();
    // The DC's device space (origin at the DC's (0, 0)); logical rectangles
    // and distances go through the DC's mapping.
    auto device = [&](const RECT& r) {
        // Both corners are mapped and then sorted, as a mapping may flip an axis and swap left
        // with right or top with bottom.
        const POINT a = dc->DevicePoint(r.left, r.top), b = dc->DevicePoint(r.right, r.bottom);
        return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    };
    // A distance is the difference of two mapped points, which drops the translation. If (0, 0)
    // maps to (5, 5) and (10, 0) to (15, 5), the device distance is 10 and 0.
    const POINT zero = dc->DevicePoint(0, 0), step = dc->DevicePoint(dx, dy);
    const int ddx = std::clamp(step.x - zero.x, -gdi::kCoordLimit / 2, gdi::kCoordLimit / 2);
    const int ddy = std::clamp(step.y - zero.y, -gdi::kCoordLimit / 2, gdi::kCoordLimit / 2);
    // The DC's clip is in image coordinates; subtracting the origin brings it to device space.
    // Without a target everything below comes out empty.
    const TRegion visible = target ? Shifted(dc->Clip(), -dc->Origin.x, -dc->Origin.y) : TRegion();
    const RECT everything = visible.Bounds();
    const RECT s = scroll ? device(*scroll) : everything;
    const RECT c = clip ? device(*clip) : everything;
    const auto [dest, uncovered] = ScrollArea(target, dc->Origin, visible, s, c, ddx, ddy);
    // The uncovered area in logical units for the usual translated mappings.
    const TRegion logical = Shifted(uncovered, -zero.x, -zero.y);
    if (update) SetRegion(update, logical);
    if (updateRect) *updateRect = logical.Bounds();
    return TRUE;
}

BOOL LockWindowUpdate(HWND hwnd) {
    if (!hwnd) {
        const HWND was = gLocked;
        // Cleared before the DCs are refreshed, since GeometryOf asks for the lock and would leave
        // them empty.
        gLocked = nullptr;
        if (TWindow* w = WindowOf(was)) {
            RefreshDCs(TopLevelOf(*w));
            // What was drawn during the lock went nowhere, so the whole window is painted again.
            RedrawWindow(was, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
        return TRUE;
    }
    TWindow* w = PaintableWindow(hwnd);
    // Only one window can be locked at a time; locking the same one again succeeds.
    if (!w || (gLocked && gLocked != hwnd)) return FALSE;
    gLocked = hwnd;
    // DCs already handed out lose their visible region now, except those made with
    // DCX_LOCKWINDOWUPDATE.
    RefreshDCs(TopLevelOf(*w));
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    if (!hwnd || hwnd == GetDesktopWindow()) return GetDCEx(nullptr, nullptr, 0);
    TWindow* w = PaintableWindow(hwnd);
    if (!w) return nullptr;
    return GetDCEx(hwnd, nullptr, StyleClipFlags(*w));
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
    if (!hwnd || hwnd == GetDesktopWindow()) {
        const HDC hdc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        if (hdc) {
            auto& table = Dcs();
            std::lock_guard lock(table.Lock);
            // An empty record: it lets ReleaseDC recognise and free the screen DC, while its null
            // Hwnd keeps RefreshDCs away from it.
            table.Records[hdc] = TDcRecord{};
        }
        // The region became ours with the call, so it is deleted although a screen DC doesn't use
        // it.
        if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) DeleteObject(clip);
        return hdc;
    }
    TWindow* w = PaintableWindow(hwnd);
    if (!w) return nullptr;
    // Without DCX_CACHE the window's styles add their clipping; with it only the caller's flags
    // count.
    if (!(flags & DCX_CACHE)) flags |= StyleClipFlags(*w) & (DCX_CLIPCHILDREN | DCX_CLIPSIBLINGS);
    std::optional<TRegion> extra;
    int mode = RGN_AND;
    HRGN owned = nullptr;
    if (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) {
        mode = (flags & DCX_EXCLUDERGN) ? RGN_DIFF : RGN_AND;
        if (clip == reinterpret_cast<HRGN>(1)) {
            // Region 1 (WM_NCPAINT's "all of it"): nothing to intersect, everything to exclude.
            if (mode == RGN_DIFF)
                extra = TRegion(RECT{-gdi::kCoordLimit, -gdi::kCoordLimit, gdi::kCoordLimit, gdi::kCoordLimit});
        } else if (auto region = RegionOf(clip)) {
            // The caller's region is in screen coordinates.
            const POINT o = (flags & DCX_WINDOW) ? WindowOriginOnScreen(*w) : ClientOriginOnScreen(*w);
            extra = Shifted(std::move(*region), -o.x, -o.y);
            // The handle is recorded and deleted when the DC is given back; the clipping uses the
            // copy in `extra`.
            owned = clip;
        } else if (mode == RGN_AND) {
            // Intersecting with no valid region leaves nothing visible. Excluding one leaves
            // `extra` unset, so nothing is cut away.
            extra = TRegion();
        }
    }
    return MakeDC(*w, flags, std::move(extra), mode, owned);
}

// DCX_CACHE gives a separate DC even for CS_OWNDC and CS_CLASSDC classes, whose kept DC would
// otherwise be switched from the client area to the whole window.
HDC GetWindowDC(HWND hwnd) {
    if (!hwnd || hwnd == GetDesktopWindow()) return GetDCEx(nullptr, nullptr, 0);
    TWindow* w = PaintableWindow(hwnd);
    if (!w) return nullptr;
    return GetDCEx(hwnd, nullptr,
                   DCX_WINDOW | DCX_CACHE | (StyleClipFlags(*w) & (DCX_CLIPCHILDREN | DCX_CLIPSIBLINGS)));
}

// The window argument is not needed, as the record knows which window the DC was made for.
int ReleaseDC(HWND, HDC hdc) { return hdc && GiveBack(hdc) ? 1 : 0; }

HWND WindowFromDC(HDC hdc) {
    auto& table = Dcs();
    std::lock_guard lock(table.Lock);
    auto it = table.Records.find(hdc);
    // A screen DC has a record without a window, so it answers nullptr just like an unknown DC.
    return it == table.Records.end() ? nullptr : it->second.Hwnd;
}

int GetWindowRgn(HWND hwnd, HRGN) {
    // Called only to set the last error for a bad handle.
    PaintableWindow(hwnd);
    return ERROR;  // windows are rectangles: no window region is ever set
}
