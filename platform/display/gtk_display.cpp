// The GTK display. A top-level window with a caption becomes a decorated GTK
// window that shows the window's client area (the desktop draws the frame
// and caption); any other top-level window becomes an undecorated GTK
// window showing its whole image. Pointer positions are handed on in the
// window layer's screen coordinates: the layer's origin of what is shown
// plus the position in the GTK window.

#include "platform/display/gtk_display.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_api.h"
#include "platform/ole/drag_drop.h"
#include "platform/user/clipboard.h"
#include "platform/user/input.h"
#include "platform/user/menu_manager.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::display {

namespace {

// X programs take text as UTF8_STRING more often than by its MIME type:
// it is offered too, with the same bytes. Pairs of (target, type rendered).
std::vector<std::pair<std::string, std::string>> TargetsOfTypes(const std::vector<std::string>& mimeTypes) {
    std::vector<std::pair<std::string, std::string>> offered;
    for (const auto& type : mimeTypes) {
        offered.emplace_back(type, type);
        if (type == "text/plain;charset=utf-8") offered.emplace_back("UTF8_STRING", type);
    }
    return offered;
}

// The desktop's clipboard through GTK's CLIPBOARD selection.
class TGtkClipboard final : public TDesktopClipboard {
public:
    ~TGtkClipboard() override {
        if (!Board_) return;
        g_signal_handlers_disconnect_by_data(Board_, this);
        if (Owning_) gtk_clipboard_clear(Board_);
    }

    void Start() {
        Board_ = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        g_signal_connect(Board_, "owner-change", G_CALLBACK(OnOwnerChange), this);
    }

    void Offer(std::vector<std::string> mimeTypes, TRender render) override {
        std::vector<std::pair<std::string, std::string>> offered = TargetsOfTypes(mimeTypes);
        std::vector<GtkTargetEntry> targets;
        targets.reserve(offered.size());
        for (size_t i = 0; i < offered.size(); ++i)
            targets.push_back(GtkTargetEntry{const_cast<gchar*>(offered[i].first.c_str()), 0, guint(i)});
        // Taking the selection clears what the program offered before. An
        // empty offer still takes it (GTK wants a list, even of nothing).
        static GtkTargetEntry none{const_cast<gchar*>("TARGETS"), 0, 0};
        const bool taken = gtk_clipboard_set_with_data(Board_, targets.empty() ? &none : targets.data(),
                                                       guint(targets.size()), OnGet, OnClear, this);
        Owning_ = taken;
        Offered_ = taken ? std::move(offered) : decltype(offered){};
        Render_ = taken ? std::move(render) : nullptr;
    }

    std::vector<std::string> Types() override {
        if (Owning_) return {};
        GdkAtom* atoms = nullptr;
        gint count = 0;
        std::vector<std::string> types;
        if (gtk_clipboard_wait_for_targets(Board_, &atoms, &count)) {
            for (gint i = 0; i < count; ++i) {
                gchar* name = gdk_atom_name(atoms[i]);
                const std::string type = name ? name : "";
                g_free(name);
                // The selection's own bookkeeping targets carry no data.
                if (type == "TARGETS" || type == "TIMESTAMP" || type == "MULTIPLE" || type == "SAVE_TARGETS") continue;
                if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
            }
            g_free(atoms);
        }
        return types;
    }

    std::optional<std::string> Read(const std::string& mime, size_t limit) override {
        if (Owning_) return std::nullopt;
        GtkSelectionData* data = gtk_clipboard_wait_for_contents(Board_, gdk_atom_intern(mime.c_str(), FALSE));
        if (!data) return std::nullopt;
        std::optional<std::string> bytes;
        const gint length = gtk_selection_data_get_length(data);
        if (length >= 0 && size_t(length) <= limit) {
            const guchar* p = gtk_selection_data_get_data(data);
            bytes = std::string(reinterpret_cast<const char*>(p), size_t(length));
        }
        gtk_selection_data_free(data);
        return bytes;
    }

private:
    static void OnGet(GtkClipboard*, GtkSelectionData* data, guint index, gpointer self) {
        auto* me = static_cast<TGtkClipboard*>(self);
        if (index >= me->Offered_.size() || !me->Render_) return;
        const auto& [target, type] = me->Offered_[index];
        if (auto bytes = me->Render_(type))
            gtk_selection_data_set(data, gdk_atom_intern(target.c_str(), FALSE), 8,
                                   reinterpret_cast<const guchar*>(bytes->data()), gint(bytes->size()));
    }
    static void OnClear(GtkClipboard*, gpointer self) {
        auto* me = static_cast<TGtkClipboard*>(self);
        me->Owning_ = false;
        me->Offered_.clear();
        me->Render_ = nullptr;
    }
    // The selection has a new owner: one of the program's windows (its own
    // copy) or another program's.
    static void OnOwnerChange(GtkClipboard*, GdkEvent* e, gpointer self) {
        auto* me = static_cast<TGtkClipboard*>(self);
        GdkWindow* owner = e ? e->owner_change.owner : nullptr;
        if (owner && gdk_window_get_window_type(owner) != GDK_WINDOW_FOREIGN) return;
        me->Owning_ = false;
        user::DesktopClipboardChanged();
    }

    GtkClipboard* Board_ = nullptr;
    std::vector<std::pair<std::string, std::string>> Offered_;
    TRender Render_;
    bool Owning_ = false;
};

// The drag and drop effects (1 copy, 2 move, 4 link) and GDK's actions.
GdkDragAction ActionsOfEffects(DWORD effects) {
    int actions = 0;
    if (effects & DROPEFFECT_COPY) actions |= GDK_ACTION_COPY;
    if (effects & DROPEFFECT_MOVE) actions |= GDK_ACTION_MOVE;
    if (effects & DROPEFFECT_LINK) actions |= GDK_ACTION_LINK;
    return GdkDragAction(actions);
}
DWORD EffectsOfActions(GdkDragAction actions) {
    DWORD effects = DROPEFFECT_NONE;
    if (actions & GDK_ACTION_COPY) effects |= DROPEFFECT_COPY;
    if (actions & GDK_ACTION_MOVE) effects |= DROPEFFECT_MOVE;
    if (actions & GDK_ACTION_LINK) effects |= DROPEFFECT_LINK;
    return effects;
}

// The time stamp of the user's last press, for the drag's messages and
// its selection.
guint32 UserTime() {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display)) return gdk_x11_display_get_user_time(display);
#endif
    return GDK_CURRENT_TIME;
}

// The keys held now, as drag and drop key bits (the left button held).
DWORD DesktopKeyState() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkModifierType mask = GdkModifierType(0);
    if (pointer) gdk_window_get_device_position(gdk_get_default_root_window(), pointer, nullptr, nullptr, &mask);
    DWORD keys = MK_LBUTTON;
    if (mask & GDK_SHIFT_MASK) keys |= MK_SHIFT;
    if (mask & GDK_CONTROL_MASK) keys |= MK_CONTROL;
    if (mask & GDK_MOD1_MASK) keys |= MK_ALT;
    return keys;
}

// Runs the main loop until `done` says so or `timeout` milliseconds pass;
// false on the time-out.
template <class TDone>
bool RunUntil(TDone done, uint32_t timeout) {
    bool late = false;
    const guint timer = g_timeout_add(
            timeout,
            [](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &late);
    while (!done() && !late) g_main_context_iteration(nullptr, TRUE);
    if (!late) g_source_remove(timer);
    return done();
}

// A drag of the program outside its windows, carried to other programs by
// XDND. The program's drag loop keeps the pointer (its capture grab) and
// reports each position: the drag's messages go to the window there, the
// program's keys choose the suggested action, and the data is rendered
// when the target converts the drag's selection.
class TGtkDesktopDrag final : public TDesktopDrag {
public:
    TGtkDesktopDrag(std::vector<std::string> mimeTypes, TDesktopClipboard::TRender render)
        : Offered_(TargetsOfTypes(mimeTypes)), Render_(std::move(render)) {
        Owner_ = gtk_invisible_new();
        g_object_ref_sink(Owner_);
        gtk_widget_realize(Owner_);
        GdkDisplay* display = gdk_display_get_default();
        GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        GdkWindow* window = gtk_widget_get_window(Owner_);
        if (!pointer || !window) return;
        GList* targets = nullptr;
        for (const auto& [target, type] : Offered_)
            targets = g_list_append(targets, gdk_atom_intern(target.c_str(), FALSE));
        Context_ = gdk_drag_begin_for_device(window, pointer, targets);
        g_list_free(targets);
        if (!Context_) return;
        // The target's XdndFinished.
        g_signal_connect(Context_, "dnd-finished", G_CALLBACK(OnFinished), this);
        // The XDND selection (GDK names it only once a target was found).
        const GdkAtom selection = gdk_atom_intern_static_string("XdndSelection");
        gtk_selection_owner_set_for_display(display, Owner_, selection, UserTime());
        for (size_t i = 0; i < Offered_.size(); ++i)
            gtk_selection_add_target(Owner_, selection, gdk_atom_intern(Offered_[i].first.c_str(), FALSE), guint(i));
        // GTK targets ask a moving source to delete the data before they
        // finish: the program deletes it itself once the move is confirmed.
        gtk_selection_add_target(Owner_, selection, gdk_atom_intern_static_string("DELETE"), guint(Offered_.size()));
        g_signal_connect(Owner_, "selection-get", G_CALLBACK(OnSelectionGet), this);
        Active() = this;
    }

    ~TGtkDesktopDrag() override {
        if (Active() == this) Active() = nullptr;
        if (Context_) {
            if (!Dropped_) gdk_drag_abort(Context_, UserTime());
            g_signal_handlers_disconnect_by_data(Context_, this);
            g_object_unref(Context_);
        }
        g_signal_handlers_disconnect_by_data(Owner_, this);
        gtk_widget_destroy(Owner_);
        g_object_unref(Owner_);
    }

    DWORD Over(POINT screen, DWORD keyState, DWORD allowed) override {
        if (!Context_ || Dropped_) return DROPEFFECT_NONE;
        GdkWindow* dest = nullptr;
        GdkDragProtocol protocol = GDK_DRAG_PROTO_NONE;
        gdk_drag_find_window_for_screen(Context_, nullptr, gdk_screen_get_default(), screen.x, screen.y, &dest,
                                        &protocol);
        // The program's own windows take its drags through its drag loop.
        if (dest && gdk_window_get_window_type(dest) != GDK_WINDOW_FOREIGN) {
            dest = nullptr;
            protocol = GDK_DRAG_PROTO_NONE;
        }
        if (dest != Dest_) Answered_ = false;
        Dest_ = dest;
        // Like the program's own windows: Ctrl without Shift asks for a copy.
        const bool copy = (keyState & (MK_CONTROL | MK_SHIFT)) == MK_CONTROL || !(allowed & DROPEFFECT_MOVE);
        const GdkDragAction suggested = copy ? GDK_ACTION_COPY : GDK_ACTION_MOVE;
        gdk_drag_motion(Context_, dest, protocol, screen.x, screen.y, suggested, ActionsOfEffects(allowed), UserTime());
        Last_ = screen;
        if (!Dest_ || !Answered_) return DROPEFFECT_NONE;
        return EffectsOfActions(gdk_drag_context_get_selected_action(Context_)) & allowed;
    }

    void Leave() override {
        if (!Context_ || Dropped_ || !Dest_) return;
        gdk_drag_motion(Context_, nullptr, GDK_DRAG_PROTO_NONE, Last_.x, Last_.y, GDK_ACTION_DEFAULT, GdkDragAction(0),
                        UserTime());
        Dest_ = nullptr;
        Answered_ = false;
    }

    DWORD Drop(POINT screen, DWORD keyState, DWORD allowed, uint32_t timeout) override {
        if (!Context_ || Dropped_) return DROPEFFECT_NONE;
        if (screen.x != Last_.x || screen.y != Last_.y) Over(screen, keyState, allowed);
        const DWORD effect = Dest_ && Answered_
                                     ? EffectsOfActions(gdk_drag_context_get_selected_action(Context_)) & allowed
                                     : DROPEFFECT_NONE;
        if (effect == DROPEFFECT_NONE) return DROPEFFECT_NONE;
        // One effect: a move where the target allows it, else what it took.
        const DWORD chosen = (effect & DROPEFFECT_MOVE)   ? DROPEFFECT_MOVE
                             : (effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY
                                                          : DROPEFFECT_LINK;
        Dropped_ = true;
        gdk_drag_drop(Context_, UserTime());
        // The target reads the data (rendered here meanwhile) and says
        // whether it took it; without an answer nothing happened.
        if (!RunUntil([this] { return Finished_; }, timeout)) return DROPEFFECT_NONE;
        return gdk_drag_drop_succeeded(Context_) ? chosen : DROPEFFECT_NONE;
    }

    // The desktop's events about this drag: the target's answer to a position.
    static void Noticed(const GdkEvent* e) {
        TGtkDesktopDrag* drag = Active();
        if (drag && e->type == GDK_DRAG_STATUS && e->dnd.context == drag->Context_) drag->Answered_ = true;
    }

private:
    static TGtkDesktopDrag*& Active() {
        static TGtkDesktopDrag* drag = nullptr;
        return drag;
    }

    static void OnFinished(GdkDragContext*, gpointer self) { static_cast<TGtkDesktopDrag*>(self)->Finished_ = true; }

    static void OnSelectionGet(GtkWidget*, GtkSelectionData* data, guint index, guint, gpointer self) {
        auto* me = static_cast<TGtkDesktopDrag*>(self);
        if (index == me->Offered_.size()) {
            gtk_selection_data_set(data, gdk_atom_intern_static_string("NULL"), 8, nullptr, 0);
            return;
        }
        if (index >= me->Offered_.size() || !me->Render_) return;
        const auto& [target, type] = me->Offered_[index];
        if (auto bytes = me->Render_(type))
            gtk_selection_data_set(data, gdk_atom_intern(target.c_str(), FALSE), 8,
                                   reinterpret_cast<const guchar*>(bytes->data()), gint(bytes->size()));
    }

    std::vector<std::pair<std::string, std::string>> Offered_;
    TDesktopClipboard::TRender Render_;
    GtkWidget* Owner_ = nullptr;  // owns the drag's selection
    GdkDragContext* Context_ = nullptr;
    GdkWindow* Dest_ = nullptr;  // the other program's window under the pointer
    POINT Last_{};
    bool Answered_ = false;
    bool Dropped_ = false;
    bool Finished_ = false;
};

// One GTK window of a top-level window of the program.
struct TGtkWindow {
    HWND Hwnd = nullptr;
    GtkWidget* Window = nullptr;
    GtkWidget* Area = nullptr;
    GtkIMContext* Im = nullptr;
    bool ClientOnly = false;  // decorated: the desktop draws the frame
    bool Shown = false;
    bool Iconic = false;
    bool Maximized = false;
    double ScrollX = 0, ScrollY = 0;  // smooth scrolling not yet a notch
    RECT Requested{};                 // the last placement asked of the desktop, or reported by it
    RECT Before{};                    // the placement before the one asked
    bool Pending = false;             // asked and not yet reported
};

const struct {
    uintptr_t Id;
    const char* Name;
} kCursorNames[] = {
        {32512, "default"},     {32513, "text"},        {32514, "wait"},      {32515, "crosshair"}, {32516, "default"},
        {32642, "nwse-resize"}, {32643, "nesw-resize"}, {32644, "ew-resize"}, {32645, "ns-resize"}, {32646, "move"},
        {32648, "not-allowed"}, {32649, "pointer"},     {32650, "progress"},  {32651, "help"},
};

// A desktop cursor of a cursor's colour picture with its opacity and hot
// spot; none for a cursor without colour.
GdkCursor* CursorOfPicture(GdkDisplay* display, HCURSOR cursor) {
    ICONINFO info{};
    if (!display || !GetIconInfo(cursor, &info)) return nullptr;
    GdkCursor* shape = nullptr;
    BITMAP bm{};
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm) && bm.bmWidth > 0 && bm.bmHeight > 0 &&
        bm.bmWidth <= 256 && bm.bmHeight <= 256) {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = bm.bmWidth;
        bmi.bmiHeader.biHeight = -bm.bmHeight;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        std::vector<uint32_t> bits(size_t(bm.bmWidth) * size_t(bm.bmHeight));
        HDC dc = CreateCompatibleDC(nullptr);
        const int rows = GetDIBits(dc, info.hbmColor, 0, UINT(bm.bmHeight), bits.data(), &bmi, DIB_RGB_COLORS);
        DeleteDC(dc);
        if (rows == bm.bmHeight) {
            GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, bm.bmWidth, bm.bmHeight);
            guchar* out = gdk_pixbuf_get_pixels(pixbuf);
            const int stride = gdk_pixbuf_get_rowstride(pixbuf);
            for (int y = 0; y < bm.bmHeight; ++y)
                for (int x = 0; x < bm.bmWidth; ++x) {
                    const uint32_t px = bits[size_t(y) * size_t(bm.bmWidth) + size_t(x)];  // premultiplied BGRA
                    const uint32_t a = px >> 24;
                    guchar* p = out + y * stride + 4 * x;
                    for (int k = 0; k < 3; ++k) {
                        const uint32_t c = px >> (8 * (2 - k)) & 0xFF;
                        p[k] = guchar(a ? std::min<uint32_t>(255, c * 255 / a) : 0);
                    }
                    p[3] = guchar(a);
                }
            shape = gdk_cursor_new_from_pixbuf(display, pixbuf, int(info.xHotspot), int(info.yHotspot));
            g_object_unref(pixbuf);
        }
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return shape;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A drag of another program over the program's windows.
struct TIncoming {
    GdkDragContext* Context = nullptr;  // one reference held
    HWND Hwnd = nullptr;
    std::shared_ptr<ole::TDesktopDragData> Data;
    guint Time = 0;
    DWORD Effect = DROPEFFECT_NONE;  // the last answer
    bool Files = false;              // a file list for the window accepting files
    bool LeavePending = false;
};
// A read of the dragged data under way.
struct TPendingRead {
    GdkDragContext* Context;
    GdkAtom Target;
    size_t Limit;
    bool Done = false;
    std::optional<std::string> Bytes;
};

class TGtkDisplay final : public TDisplayDriver {
public:
    ~TGtkDisplay() override {
        gdk_event_handler_set([](GdkEvent* e, gpointer) { gtk_main_do_event(e); }, nullptr, nullptr);
        if (Incoming_.Context) g_object_unref(Incoming_.Context);
        if (FileDrop_.Context) g_object_unref(FileDrop_.Context);
        while (!Windows_.empty()) WindowDestroyed(Windows_.begin()->first);
        if (GdkDisplay* display = gdk_display_get_default()) {
            g_signal_handlers_disconnect_by_func(display, reinterpret_cast<gpointer>(OnDisplayClosed), nullptr);
            g_signal_handlers_disconnect_by_func(gdk_display_get_default_screen(display),
                                                 reinterpret_cast<gpointer>(OnMonitorsChanged), nullptr);
        }
    }

    bool Start() {
        // A desktop that is still starting, or a server busy with other
        // clients, can refuse the first connection: try for two seconds
        // before running without a screen.
        bool opened = gtk_init_check(nullptr, nullptr);
        for (int attempt = 0; !opened && attempt < 10; ++attempt) {
            g_usleep(200 * 1000);
            opened = gtk_init_check(nullptr, nullptr);
        }
        if (!opened) return false;
        GdkDisplay* display = gdk_display_get_default();
        if (!display) return false;
        g_signal_connect(display, "closed", G_CALLBACK(OnDisplayClosed), nullptr);
#ifdef GDK_WINDOWING_X11
        if (GDK_IS_X11_DISPLAY(display)) XSetIOErrorHandler(OnXConnectionLost);
#endif
        g_signal_connect(gdk_display_get_default_screen(display), "monitors-changed", G_CALLBACK(OnMonitorsChanged),
                         nullptr);
        Clipboard_.Start();
        gdk_event_handler_set(OnEvent, nullptr, nullptr);
        // The drawing layer's screen is the primary monitor from the start,
        // before anything is drawn for it.
        for (const TMonitor& m : Monitors())
            if (m.Primary) gdi::SetScreenSize(Width(m.Area), Height(m.Area));
        return true;
    }

    std::string_view Name() const override { return "gtk"; }
    uint64_t Now() override { return uint64_t(g_get_monotonic_time() / 1000); }

    // Runs the GLib main loop until something was dispatched, Wake was
    // called, or the deadline passed.
    void WaitForEvents(uint64_t deadline) override {
        if (Woken_.exchange(false)) return;
        guint timer = 0;
        bool due = false;
        if (deadline != UINT64_MAX) {
            const uint64_t now = Now();
            if (deadline <= now) {
                DispatchEvents();
                return;
            }
            timer = g_timeout_add(guint(std::min<uint64_t>(deadline - now, G_MAXUINT)), OnDeadline, &due);
        }
        g_main_context_iteration(nullptr, TRUE);
        if (timer && !due) g_source_remove(timer);
        Woken_ = false;
    }

    void Wake() override {
        Woken_ = true;
        g_main_context_wakeup(nullptr);
    }

    void DispatchEvents() override {
        for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {}
    }

    std::vector<TMonitor> Monitors() override {
        std::vector<TMonitor> monitors;
        GdkDisplay* display = gdk_display_get_default();
        const int count = display ? gdk_display_get_n_monitors(display) : 0;
        for (int i = 0; i < count; ++i) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            GdkRectangle area, work;
            gdk_monitor_get_geometry(monitor, &area);
            gdk_monitor_get_workarea(monitor, &work);
            TMonitor m;
            m.Area = RECT{area.x, area.y, area.x + area.width, area.y + area.height};
            m.Work = RECT{work.x, work.y, work.x + work.width, work.y + work.height};
            m.Primary = gdk_monitor_is_primary(monitor);
            m.Dpi = 96 * std::max(1, gdk_monitor_get_scale_factor(monitor));
            m.Name = u"\\\\.\\DISPLAY" + gdi::Utf8ToUtf16(std::to_string(i + 1));
            monitors.push_back(m);
        }
        // Without a primary monitor, the first one is.
        if (!monitors.empty() &&
            std::none_of(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.Primary; }))
            monitors.front().Primary = true;
        if (monitors.empty()) {
            TMonitor m;
            m.Area = m.Work = RECT{0, 0, 1920, 1080};
            m.Primary = true;
            m.Name = u"\\\\.\\DISPLAY1";
            monitors.push_back(m);
        }
        return monitors;
    }

    // The desktop's "Face Size" font name.
    TInterfaceFont InterfaceFont() override {
        TInterfaceFont font{u"Sans", 9};
        gchar* name = nullptr;
        if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-font-name", &name, nullptr);
        if (name) {
            std::string text = name;
            g_free(name);
            const size_t space = text.find_last_of(' ');
            if (space != std::string::npos) {
                const int size = std::atoi(text.c_str() + space + 1);
                if (size > 0 && size < 100) {
                    font.PointSize = size;
                    text.resize(space);
                }
            }
            if (!text.empty()) font.Face = gdi::Utf8ToUtf16(text);
        }
        return font;
    }

    void WindowCreated(HWND hwnd) override {
        user::TWindow* w = user::WindowOf(hwnd);
        if (!w || Windows_.count(hwnd)) return;
        auto* g = new TGtkWindow;
        g->Hwnd = hwnd;
        g->ClientOnly = (w->Style & WS_CAPTION) == WS_CAPTION;
        // Popups that never take the activation (menus) are override-redirect
        // windows at screen coordinates; owned windows stay above their owner.
        const bool popup = (w->Style & WS_POPUP) && (w->ExStyle & WS_EX_NOACTIVATE) && !g->ClientOnly;
        g->Window = gtk_window_new(popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
        if (popup) {
            gtk_window_set_accept_focus(GTK_WINDOW(g->Window), FALSE);
            gtk_window_set_focus_on_map(GTK_WINDOW(g->Window), FALSE);
            gtk_window_set_type_hint(GTK_WINDOW(g->Window), GDK_WINDOW_TYPE_HINT_POPUP_MENU);
        }
        if (auto owner = Windows_.find(w->Owner); w->Owner && owner != Windows_.end())
            gtk_window_set_transient_for(GTK_WINDOW(g->Window), GTK_WINDOW(owner->second->Window));
        gtk_window_set_decorated(GTK_WINDOW(g->Window), g->ClientOnly);
        // Positions are those of what the window shows, not of the desktop's frame.
        gtk_window_set_gravity(GTK_WINDOW(g->Window), GDK_GRAVITY_STATIC);
        g->Area = gtk_drawing_area_new();
        gtk_widget_set_can_focus(g->Area, TRUE);
        gtk_widget_add_events(g->Area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                               GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                               GDK_KEY_RELEASE_MASK);
        gtk_container_add(GTK_CONTAINER(g->Window), g->Area);
        g_signal_connect(g->Area, "draw", G_CALLBACK(OnDraw), g);
        g_signal_connect(g->Area, "motion-notify-event", G_CALLBACK(OnMotion), g);
        g_signal_connect(g->Area, "button-press-event", G_CALLBACK(OnButton), g);
        g_signal_connect(g->Area, "button-release-event", G_CALLBACK(OnButton), g);
        g_signal_connect(g->Area, "scroll-event", G_CALLBACK(OnScroll), g);
        g_signal_connect(g->Window, "key-press-event", G_CALLBACK(OnKey), g);
        g_signal_connect(g->Window, "key-release-event", G_CALLBACK(OnKey), g);
        g_signal_connect(g->Window, "focus-in-event", G_CALLBACK(OnFocus), g);
        g_signal_connect(g->Window, "focus-out-event", G_CALLBACK(OnFocus), g);
        g_signal_connect(g->Window, "configure-event", G_CALLBACK(OnConfigure), g);
        g_signal_connect(g->Window, "delete-event", G_CALLBACK(OnDelete), g);
        g_signal_connect(g->Window, "window-state-event", G_CALLBACK(OnWindowState), g);
        g->Im = gtk_im_multicontext_new();
        g_signal_connect(g->Im, "preedit-changed", G_CALLBACK(OnPreedit), g);
        g_signal_connect(g->Im, "commit", G_CALLBACK(OnCommit), g);
        g_signal_connect(g->Window, "realize", G_CALLBACK(OnRealize), g);
        // Drags of other programs: the program's drop targets answer them.
        static const GtkTargetEntry kTypes[] = {
                {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 0},
                {const_cast<gchar*>("UTF8_STRING"), 0, 0},
                {const_cast<gchar*>("text/rtf"), 0, 0},
                {const_cast<gchar*>("text/uri-list"), 0, 0},
                {const_cast<gchar*>("image/png"), 0, 0},
        };
        gtk_drag_dest_set(g->Area, GtkDestDefaults(0), kTypes, G_N_ELEMENTS(kTypes),
                          GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
        g_signal_connect(g->Area, "drag-motion", G_CALLBACK(OnDragMotion), g);
        g_signal_connect(g->Area, "drag-leave", G_CALLBACK(OnDragLeave), g);
        g_signal_connect(g->Area, "drag-drop", G_CALLBACK(OnDragDrop), g);
        g_signal_connect(g->Area, "drag-data-received", G_CALLBACK(OnDragData), g);
        Windows_[hwnd] = g;
        WindowChanged(hwnd);
    }

    void WindowDestroyed(HWND hwnd) override {
        auto it = Windows_.find(hwnd);
        if (it == Windows_.end()) return;
        TGtkWindow* g = it->second;
        Windows_.erase(it);
        if (Focus_ == g) Focus_ = nullptr;
        if (Grabbed_ == g) {
            gdk_seat_ungrab(gdk_display_get_default_seat(gdk_display_get_default()));
            Grabbed_ = nullptr;
        }
        gtk_im_context_set_client_window(g->Im, nullptr);
        g_object_unref(g->Im);
        gtk_widget_destroy(g->Window);
        delete g;
    }

    void WindowChanged(HWND hwnd) override {
        auto it = Windows_.find(hwnd);
        user::TWindow* w = user::WindowOf(hwnd);
        if (it == Windows_.end() || !w) return;
        TGtkWindow* g = it->second;
        GtkWindow* window = GTK_WINDOW(g->Window);
        gtk_window_set_title(window, gdi::Utf16ToUtf8(w->Text).c_str());
        const RECT shown = ShownRect(*g, *w);
        if (!Same(shown, g->Requested)) {
            g->Before = g->Requested;
            g->Requested = shown;
            g->Pending = true;
            gtk_window_move(window, shown.left, shown.top);
            gtk_window_resize(window, std::max(1, Width(shown)), std::max(1, Height(shown)));
            gtk_widget_set_size_request(g->Area, 1, 1);
        }
        // A window of no size shows nothing; mapped, the desktop would give
        // it a pixel or more on top of whatever lies there.
        const bool visible = w->IsVisibleFlag() && Width(shown) > 0 && Height(shown) > 0;
        if (visible != g->Shown) {
            g->Shown = visible;
            if (visible)
                gtk_widget_show_all(g->Window);
            else
                gtk_widget_hide(g->Window);
        }
        const bool iconic = (w->Style & WS_MINIMIZE) != 0, zoomed = (w->Style & WS_MAXIMIZE) != 0;
        if (iconic != g->Iconic) {
            g->Iconic = iconic;
            iconic ? gtk_window_iconify(window) : gtk_window_deiconify(window);
        }
        if (zoomed != g->Maximized) {
            g->Maximized = zoomed;
            zoomed ? gtk_window_maximize(window) : gtk_window_unmaximize(window);
        }
    }

    void Present(HWND hwnd, const RECT& dirty) override {
        auto it = Windows_.find(hwnd);
        user::TWindow* w = user::WindowOf(hwnd);
        if (it == Windows_.end() || !w) return;
        const POINT o = Origin(*it->second, *w);
        gtk_widget_queue_draw_area(it->second->Area, dirty.left - o.x, dirty.top - o.y, Width(dirty), Height(dirty));
    }

    void SetCursorShape(HCURSOR cursor) override {
        const char* name = "none";
        if (cursor) {
            name = nullptr;
            for (const auto& c : kCursorNames)
                if (cursor == LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(c.Id))) name = c.Name;
        }
        GdkDisplay* display = gdk_display_get_default();
        // A cursor of the program's own shows its picture.
        GdkCursor* shape = name ? gdk_cursor_new_from_name(display, name) : CursorOfPicture(display, cursor);
        if (!shape) shape = gdk_cursor_new_from_name(display, "default");
        for (auto& [hwnd, g] : Windows_)
            if (GdkWindow* gw = gtk_widget_get_window(g->Area)) gdk_window_set_cursor(gw, shape);
        if (shape) g_object_unref(shape);
    }

    void WarpPointer(POINT p) override {
        GdkDisplay* display = gdk_display_get_default();
        GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
            gdk_device_warp(pointer, gdk_display_get_default_screen(display), p.x, p.y);
    }

    void CaptureChanged(HWND capture) override {
        GdkDisplay* display = gdk_display_get_default();
        GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
        if (!seat) return;
        TGtkWindow* before = std::exchange(Grabbed_, nullptr);
        if (before) gdk_seat_ungrab(seat);
        user::TWindow* w = capture ? user::WindowOf(capture) : nullptr;
        if (!w) return;
        auto it = Windows_.find(user::TopLevelOf(*w).Handle);
        TGtkWindow* g = it == Windows_.end() ? nullptr : it->second;
        // A capture window that shows nothing (a drag loop's) holds the
        // pointer through a shown window of the program: the one that held
        // it, else the focused one.
        if (!Visible(g)) g = Visible(before) ? before : Visible(Focus_) ? Focus_ : nullptr;
        if (!g) return;
        if (gdk_seat_grab(seat, gtk_widget_get_window(g->Area), GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr,
                          nullptr, nullptr, nullptr) == GDK_GRAB_SUCCESS)
            Grabbed_ = g;
    }

    std::unique_ptr<TDesktopDrag> BeginDesktopDrag(std::vector<std::string> mimeTypes,
                                                   TDesktopClipboard::TRender render) override {
        return std::make_unique<TGtkDesktopDrag>(std::move(mimeTypes), std::move(render));
    }

    TDesktopClipboard& Clipboard() override { return Clipboard_; }

    void CompositionCancelled() override {
        if (Focus_) gtk_im_context_reset(Focus_->Im);
    }

    std::optional<TIconImage> FileTypeIcon(std::string_view name, int size) override {
        if (size <= 0 || size > 256) return std::nullopt;
        const std::string file(name);
        gboolean uncertain = FALSE;
        gchar* type = g_content_type_guess(file.c_str(), nullptr, 0, &uncertain);
        if (!type) return std::nullopt;
        GIcon* icon = g_content_type_get_icon(type);
        g_free(type);
        if (!icon) return std::nullopt;
        GtkIconInfo* info =
                gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), icon, size, GTK_ICON_LOOKUP_FORCE_SIZE);
        g_object_unref(icon);
        if (!info) return std::nullopt;
        GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr);
        g_object_unref(info);
        if (!pixbuf) return std::nullopt;
        std::optional<TIconImage> out;
        const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
        const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
        if (gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
            w > 0 && h > 0 && w <= 256 && h <= 256 && channels >= (alpha ? 4 : 3) && stride >= w * channels) {
            const guchar* bits = gdk_pixbuf_read_pixels(pixbuf);
            out.emplace();
            out->Width = w;
            out->Height = h;
            out->Pixels.resize(size_t(w) * size_t(h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const guchar* p = bits + size_t(y) * size_t(stride) + size_t(x) * size_t(channels);
                    out->Pixels[size_t(y) * size_t(w) + size_t(x)] = (uint32_t(alpha ? p[3] : 255) << 24) |
                                                                     (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) |
                                                                     p[2];
                }
        }
        g_object_unref(pixbuf);
        return out;
    }

private:
    // The top-left corner of what the GTK window shows, in the image.
    // A decorated window shows its client area and, above it, its menu bar.
    static POINT Origin(const TGtkWindow& g, const user::TWindow& w) {
        if (!g.ClientOnly) return user::WindowOriginInImage(w);
        POINT o = user::ClientOriginInImage(w);
        const RECT bar = user::MenuBarRect(w);
        if (bar.bottom > bar.top) o.y = user::WindowOriginInImage(w).y + bar.top;
        return o;
    }
    static RECT ShownRect(const TGtkWindow& g, const user::TWindow& w) {
        if (!g.ClientOnly) return w.Window;
        RECT r = w.Client;
        const RECT bar = user::MenuBarRect(w);
        if (bar.bottom > bar.top) r.top = w.Window.top + bar.top;
        return r;
    }
    static POINT ScreenPoint(const TGtkWindow& g, double x, double y) {
        user::TWindow* w = user::WindowOf(g.Hwnd);
        if (!w) return POINT{int(x), int(y)};
        const RECT r = ShownRect(g, *w);
        return POINT{r.left + int(std::floor(x)), r.top + int(std::floor(y))};
    }

    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
        auto* g = static_cast<TGtkWindow*>(data);
        user::TWindow* w = user::WindowOf(g->Hwnd);
        if (!w || !w->Image || w->Image->Surface.Format.Bpp != 32 || !w->Image->Surface.Bits) return FALSE;
        const gdi::TSurface& s = w->Image->Surface;
        if (!s.TopDown || s.Stride != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, s.Width)) return FALSE;
        cairo_surface_t* image =
                cairo_image_surface_create_for_data(s.Bits, CAIRO_FORMAT_RGB24, s.Width, s.Height, s.Stride);
        const POINT o = Origin(*g, *w);
        cairo_set_source_surface(cr, image, -o.x, -o.y);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_surface_destroy(image);
        return TRUE;
    }

    static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
        auto* g = static_cast<TGtkWindow*>(data);
        user::TMouseInput in;
        in.Kind = user::TMouseInput::TKind::Move;
        in.Screen = ScreenPoint(*g, e->x, e->y);
        user::InjectMouse(in);
        return TRUE;
    }

    static gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer data) {
        // The window layer makes double clicks itself.
        if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
        int button;
        switch (e->button) {
            case 1: button = 0; break;
            case 2: button = 2; break;
            case 3: button = 1; break;
            default: return FALSE;
        }
        auto* g = static_cast<TGtkWindow*>(data);
        user::TMouseInput in;
        in.Kind =
                e->type == GDK_BUTTON_PRESS ? user::TMouseInput::TKind::ButtonDown : user::TMouseInput::TKind::ButtonUp;
        in.Button = button;
        in.Screen = ScreenPoint(*g, e->x, e->y);
        user::InjectMouse(in);
        return TRUE;
    }

    // Wheel input in notches of 120: smooth deltas (1.0 a notch) are summed
    // until they make whole units.
    static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
        auto* g = static_cast<TGtkWindow*>(data);
        double dx = 0, dy = 0;
        switch (e->direction) {
            case GDK_SCROLL_UP: dy = -1; break;
            case GDK_SCROLL_DOWN: dy = 1; break;
            case GDK_SCROLL_LEFT: dx = -1; break;
            case GDK_SCROLL_RIGHT: dx = 1; break;
            case GDK_SCROLL_SMOOTH: gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(e), &dx, &dy); break;
        }
        const POINT at = ScreenPoint(*g, e->x, e->y);
        const auto send = [&](double& sum, double delta, bool horizontal) {
            sum += delta * WHEEL_DELTA;
            const int units = int(sum);  // toward zero: the rest waits for more
            if (units == 0) return;
            sum -= units;
            user::TMouseInput in;
            in.Kind = horizontal ? user::TMouseInput::TKind::HWheel : user::TMouseInput::TKind::Wheel;
            in.Screen = at;
            // Down and left are negative wheel deltas; right is positive.
            in.WheelDelta = horizontal ? units : -units;
            user::InjectMouse(in);
        };
        if (dy != 0) send(g->ScrollY, dy, false);
        if (dx != 0) send(g->ScrollX, dx, true);
        return TRUE;
    }

    // A desktop input method (not GTK's own simple one, whose dead keys and
    // compose sequences the keyboard layout already gives) sees each key
    // first; what it does not take is a key of the keyboard layout.
    static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer data) {
        auto* g = static_cast<TGtkWindow*>(data);
        const char* id = gtk_im_multicontext_get_context_id(GTK_IM_MULTICONTEXT(g->Im));
        const std::string_view method = id ? id : "";
        const bool own = method.empty() || method == "gtk-im-context-simple" || method == "gtk-im-context-none";
        if (!own && gtk_im_context_filter_keypress(g->Im, e)) return TRUE;
        user::InjectKeycode(e->hardware_keycode, e->type == GDK_KEY_PRESS);
        return TRUE;
    }

    static gboolean OnFocus(GtkWidget*, GdkEventFocus* e, gpointer data) {
        auto* g = static_cast<TGtkWindow*>(data);
        auto* self = Self();
        if (e->in) {
            self->Focus_ = g;
            gtk_im_context_focus_in(g->Im);
            PlaceCandidates(*g);
        } else {
            if (self->Focus_ == g) self->Focus_ = nullptr;
            gtk_im_context_focus_out(g->Im);
        }
        user::DesktopActivated(g->Hwnd, e->in != 0);
        return FALSE;
    }

    static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* e, gpointer data) {
        auto* g = static_cast<TGtkWindow*>(data);
        user::TWindow* w = user::WindowOf(g->Hwnd);
        if (!w) return FALSE;
        int x = e->x, y = e->y;
        if (GdkWindow* gw = gtk_widget_get_window(widget)) gdk_window_get_origin(gw, &x, &y);
        const RECT shown{x, y, x + e->width, y + e->height};
        // While a placement asked of the desktop is under way, a report of
        // the placement before it is stale.
        if (g->Pending && Same(shown, g->Before)) return FALSE;
        g->Pending = false;
        g->Requested = shown;
        const RECT now = ShownRect(*g, *w);
        if (Same(shown, now)) return FALSE;
        // The whole window keeps its frame around what is shown.
        RECT whole = w->Window;
        whole.left += shown.left - now.left;
        whole.top += shown.top - now.top;
        whole.right += shown.right - now.right;
        whole.bottom += shown.bottom - now.bottom;
        user::DesktopPlaced(g->Hwnd, whole);
        return FALSE;
    }

    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
        // The program decides whether the window closes.
        user::DesktopCloseRequested(static_cast<TGtkWindow*>(data)->Hwnd);
        return TRUE;
    }

    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* e, gpointer data) {
        auto* g = static_cast<TGtkWindow*>(data);
        const bool iconic = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        const bool zoomed = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        // Only a window with the desktop's frame can be minimised or
        // maximised by the desktop. GDK reports any unmap it did not ask for
        // as iconified (another client's, or a hide and show in quick
        // succession) and the map after it as restored: taken for a popup,
        // the restore would show it and give it the activation.
        if (!g->ClientOnly) return FALSE;
        if (iconic == g->Iconic && zoomed == g->Maximized) return FALSE;
        g->Iconic = iconic;
        g->Maximized = zoomed;
        ShowWindow(g->Hwnd, iconic ? SW_SHOWMINNOACTIVE : zoomed ? SW_SHOWMAXIMIZED : SW_RESTORE);
        return FALSE;
    }

    static void OnRealize(GtkWidget* widget, gpointer data) {
        auto* g = static_cast<TGtkWindow*>(data);
        gtk_im_context_set_client_window(g->Im, gtk_widget_get_window(widget));
    }

    static void OnPreedit(GtkIMContext* im, gpointer data) {
        auto* g = static_cast<TGtkWindow*>(data);
        gchar* text = nullptr;
        gint cursor = 0;
        gtk_im_context_get_preedit_string(im, &text, nullptr, &cursor);
        const std::string utf8 = text ? text : "";
        g_free(text);
        // The cursor is in characters; the layer counts UTF-16 units.
        const glong chars = std::max<glong>(0, std::min<glong>(cursor, g_utf8_strlen(utf8.c_str(), -1)));
        const std::u16string before = gdi::Utf8ToUtf16(
                std::string_view(utf8).substr(0, size_t(g_utf8_offset_to_pointer(utf8.c_str(), chars) - utf8.c_str())));
        if (utf8.empty())
            user::InjectCompositionCancel();
        else
            user::InjectComposition(gdi::Utf8ToUtf16(utf8), int(before.size()));
        PlaceCandidates(*g);
    }

    static void OnCommit(GtkIMContext*, gchar* text, gpointer data) {
        user::InjectCompositionCommit(gdi::Utf8ToUtf16(text ? text : ""));
        PlaceCandidates(*static_cast<TGtkWindow*>(data));
    }

    // The input method shows its candidates at the composition position.
    static void PlaceCandidates(TGtkWindow& g) {
        POINT p;
        user::TWindow* w = user::WindowOf(g.Hwnd);
        if (!w || !user::CompositionPosition(p)) return;
        const RECT r = ShownRect(g, *w);
        GdkRectangle area{p.x - r.left, p.y - r.top, 1, 16};
        gtk_im_context_set_cursor_location(g.Im, &area);
    }

    // ---- drags of other programs over the program's windows

    // What the drag offers, read through the window it is over: the data
    // is asked for and the main loop runs until it comes (or the time-out).
    static std::shared_ptr<ole::TDesktopDragData> DataOfDrag(GdkDragContext* context, HWND hwnd) {
        auto data = std::make_shared<ole::TDesktopDragData>();
        for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
            gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
            if (name && std::find(data->Types.begin(), data->Types.end(), name) == data->Types.end())
                data->Types.emplace_back(name);
            g_free(name);
        }
        std::shared_ptr<GdkDragContext> held(GDK_DRAG_CONTEXT(g_object_ref(context)), g_object_unref);
        data->Read = [held, hwnd](const std::string& mime, size_t limit) -> std::optional<std::string> {
            TGtkDisplay* self = Self();
            auto it = self ? self->Windows_.find(hwnd) : decltype(self->Windows_.end()){};
            if (!self || it == self->Windows_.end() || self->Reading_) return std::nullopt;
            TPendingRead read{held.get(), gdk_atom_intern(mime.c_str(), FALSE), limit, false, std::nullopt};
            self->Reading_ = &read;
            gtk_drag_get_data(it->second->Area, held.get(), read.Target, self->Incoming_.Time);
            RunUntil([&read] { return read.Done; }, ole::kDesktopDropTimeout);
            if (Self() == self) self->Reading_ = nullptr;
            return read.Bytes;
        };
        return data;
    }

    // The drag now over the window: a new one (or one that came back) is
    // taken up.
    TIncoming& Follow(GdkDragContext* context, HWND hwnd, guint time) {
        TIncoming& in = Incoming_;
        in.LeavePending = false;
        if (in.Context != context || in.Hwnd != hwnd) {
            ForgetIncoming();
            in.Context = GDK_DRAG_CONTEXT(g_object_ref(context));
            in.Hwnd = hwnd;
            in.Data = DataOfDrag(context, hwnd);
        }
        in.Time = time;
        return in;
    }

    void ForgetIncoming() {
        TIncoming& in = Incoming_;
        if (!in.Context) return;
        ole::DesktopDragLeave();
        g_object_unref(in.Context);
        in = TIncoming{};
    }

    static bool Offers(GdkDragContext* context, const char* type) {
        const GdkAtom atom = gdk_atom_intern(type, FALSE);
        for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
            if (GDK_POINTER_TO_ATOM(t->data) == atom) return true;
        return false;
    }

    // One action for the answer: a move, else a copy, else a link.
    static GdkDragAction OneAction(DWORD effect) {
        return (effect & DROPEFFECT_MOVE)   ? GDK_ACTION_MOVE
               : (effect & DROPEFFECT_COPY) ? GDK_ACTION_COPY
               : (effect & DROPEFFECT_LINK) ? GDK_ACTION_LINK
                                            : GdkDragAction(0);
    }

    static gboolean OnDragMotion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
        auto* g = static_cast<TGtkWindow*>(data);
        TGtkDisplay* self = Self();
        // While the program answers (reading the data runs the main loop),
        // further positions get the answer before.
        if (self->Answering_) {
            gdk_drag_status(context, OneAction(self->Incoming_.Effect), time);
            return TRUE;
        }
        self->Answering_ = true;
        TIncoming& in = self->Follow(context, g->Hwnd, time);
        const POINT at = ScreenPoint(*g, x, y);
        const DWORD allowed = EffectsOfActions(gdk_drag_context_get_actions(context));
        const std::shared_ptr<ole::TDesktopDragData> drag = in.Data;
        // Where no drop target lies, a file list goes to the window that
        // accepts files.
        const bool target = ole::HasDropTargetAt(at);
        DWORD effect = DROPEFFECT_NONE;
        if (target)
            effect = ole::DesktopDragOver(drag, at, DesktopKeyState(), allowed);
        else
            ole::DesktopDragLeave();
        in.Files = !target && (allowed & DROPEFFECT_COPY) && Offers(context, "text/uri-list");
        if (in.Files) effect = DROPEFFECT_COPY;
        in.Effect = effect;
        self->Answering_ = false;
        gdk_drag_status(context, OneAction(effect), time);
        return TRUE;
    }

    // GTK says a drag left before it says it was dropped: the leave counts
    // once the drop did not follow.
    static void OnDragLeave(GtkWidget*, GdkDragContext* context, guint, gpointer) {
        TGtkDisplay* self = Self();
        if (self->Incoming_.Context != context) return;
        self->Incoming_.LeavePending = true;
        g_idle_add(
                [](gpointer) -> gboolean {
                    if (TGtkDisplay* me = Self(); me && me->Incoming_.LeavePending && !me->Answering_)
                        me->ForgetIncoming();
                    return G_SOURCE_REMOVE;
                },
                nullptr);
    }

    static gboolean OnDragDrop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
        auto* g = static_cast<TGtkWindow*>(data);
        TGtkDisplay* self = Self();
        if (self->Answering_) {
            gtk_drag_finish(context, FALSE, FALSE, time);
            return TRUE;
        }
        self->Answering_ = true;
        TIncoming& in = self->Follow(context, g->Hwnd, time);
        const POINT at = ScreenPoint(*g, x, y);
        const DWORD keys = DesktopKeyState() & ~DWORD(MK_LBUTTON);
        DWORD effect = DROPEFFECT_NONE;
        if (in.Files) {
            // The file list is asked for; the drop ends when it arrives (OnDragData).
            ole::DesktopDragLeave();
            if (self->FileDrop_.Context) g_object_unref(self->FileDrop_.Context);
            self->FileDrop_ = {GDK_DRAG_CONTEXT(g_object_ref(context)), at};
            gtk_drag_get_data(g->Area, context, gdk_atom_intern_static_string("text/uri-list"), time);
            self->Answering_ = false;
            self->ForgetIncoming();
            return TRUE;
        } else {
            if (!in.Effect)
                ole::DesktopDragOver(in.Data, at, keys | MK_LBUTTON,
                                     EffectsOfActions(gdk_drag_context_get_actions(context)));
            effect = ole::DesktopDrop(at, keys);
        }
        self->Answering_ = false;
        // Only a move the program made asks the other program to delete.
        gtk_drag_finish(context, effect != DROPEFFECT_NONE, OneAction(effect) == GDK_ACTION_MOVE, time);
        self->ForgetIncoming();
        return TRUE;
    }

    static void OnDragData(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
                           gpointer) {
        TGtkDisplay* self = Self();
        if (self->FileDrop_.Context == context) {
            const TFileDrop drop = std::exchange(self->FileDrop_, TFileDrop{});
            const gint length = gtk_selection_data_get_length(data);
            const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(data));
            const bool taken =
                    length > 0 && bytes && user::DesktopDroppedFiles(drop.At, std::string_view(bytes, size_t(length)));
            gtk_drag_finish(context, taken, FALSE, time);
            g_object_unref(drop.Context);
            return;
        }
        TPendingRead* read = self->Reading_;
        if (!read || read->Done || read->Context != context) return;
        read->Done = true;
        const gint length = gtk_selection_data_get_length(data);
        if (length < 0 || size_t(length) > read->Limit) return;
        const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(data));
        read->Bytes = std::string(bytes ? bytes : "", bytes ? size_t(length) : 0);
    }

    // Every event of the desktop passes here on its way to GTK: the
    // answers to the program's own drags are noted.
    static void OnEvent(GdkEvent* e, gpointer) {
        if (e->type == GDK_DRAG_STATUS) TGtkDesktopDrag::Noticed(e);
        gtk_main_do_event(e);
    }

    static bool Visible(const TGtkWindow* g) {
        GdkWindow* gw = g ? gtk_widget_get_window(g->Area) : nullptr;
        return gw && gdk_window_is_visible(gw);
    }

    static gboolean OnDeadline(gpointer due) {
        *static_cast<bool*>(due) = true;
        return G_SOURCE_REMOVE;
    }

    static void OnMonitorsChanged(GdkScreen*, gpointer) { user::DesktopSettingsChanged(false); }

    // The desktop went away: nothing can be shown or saved through it, so
    // the program ends with a message instead of failing in every call.
    [[noreturn]] static void EndWithoutDisplay() {
        static const char kMessage[] = "vellumix: the connection to the display was lost; ending\n";
        [[maybe_unused]] const ssize_t written = write(2, kMessage, sizeof kMessage - 1);
        _exit(3);
    }
    static void OnDisplayClosed(GdkDisplay*, gboolean error, gpointer) {
        if (error) EndWithoutDisplay();
    }
#ifdef GDK_WINDOWING_X11
    static int OnXConnectionLost(::Display*) { EndWithoutDisplay(); }
#endif

    static TGtkDisplay* Self() { return dynamic_cast<TGtkDisplay*>(&Display()); }

    std::atomic<bool> Woken_{false};
    std::unordered_map<HWND, TGtkWindow*> Windows_;
    TGtkWindow* Focus_ = nullptr;
    TGtkWindow* Grabbed_ = nullptr;  // the window holding the pointer grab of the mouse capture
    TIncoming Incoming_;             // the drag of another program over the program's windows
    TPendingRead* Reading_ = nullptr;
    // Files dropped on the window accepting them, waiting for their list.
    struct TFileDrop {
        GdkDragContext* Context = nullptr;  // one reference held
        POINT At{};
    } FileDrop_;
    bool Answering_ = false;
    TGtkClipboard Clipboard_;
};

}  // namespace

std::unique_ptr<TDisplayDriver> MakeGtkDisplay() {
    auto display = std::make_unique<TGtkDisplay>();
    if (!display->Start()) return nullptr;
    return display;
}

}  // namespace vlx::platform::display
