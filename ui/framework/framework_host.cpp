/*
 * Keeps two process-wide pointers, the installed host and the hot-key target, and supplies the
 * default answers used while no host is installed. FrameworkHost falls back to a function-local
 * instance, so callers get a usable reference without a null test, whereas FrameworkHotKeys can
 * return nullptr. The setters only store the pointer: they neither take ownership nor lock.
 */
#include "ui/framework/framework_host.h"

#include <cstdio>
#include <exception>

#include "foundation/exception.h"

namespace vlx {

void TFrameworkHost::ReportException(TObject* /*sender*/) {
    try {
        // Rethrows the exception in flight to sort it by type, so this must run inside a catch
        // handler; with no current exception a bare throw ends in std::terminate.
        throw;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unknown exception\n");
    }
}

void TFrameworkHost::HintMouseMove(TControl*, TMessage&) {}
void TFrameworkHost::ControlDestroying(TControl*) {}
HWND TFrameworkHost::AppWindow() { return nullptr; }
bool TFrameworkHost::IsForm(const TComponent*) const { return false; }
bool TFrameworkHost::FormFocusChanged(TWinControl*, TWinControl*) { return true; }
void TFrameworkHost::FocusControl(TWinControl*, TWinControl*) {}
void TFrameworkHost::RemoveFocus(TWinControl*, TWinControl*, bool) {}
bool TFrameworkHost::PreviewKey(TWinControl*, TMessage&) { return false; }
bool TFrameworkHost::FormKeyPreview(TWinControl*, TMessage&) { return false; }
void TFrameworkHost::SendCancelMode(TWinControl*, TControl*) {}
bool TFrameworkHost::PopupMenu(TComponent*, TControl*, POINT) { return false; }

namespace {

TFrameworkHost* installed = nullptr;
THotKeyTarget* hotKeys = nullptr;

}  // namespace

TFrameworkHost& FrameworkHost() {
    static TFrameworkHost standIn;
    return installed ? *installed : standIn;
}

void SetFrameworkHost(TFrameworkHost* host) { installed = host; }

THotKeyTarget* FrameworkHotKeys() { return hotKeys; }

void SetFrameworkHotKeys(THotKeyTarget* target) { hotKeys = target; }

}  // namespace vlx
