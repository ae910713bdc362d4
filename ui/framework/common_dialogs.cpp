// The common dialogs of the framework. The file dialogs run the classic
// dialog: its hook sees every message of the child dialog, and the dialog
// object handles the ones it needs there (there is one current dialog).

#include "ui/framework/common_dialogs.h"

#include <algorithm>
#include <cstring>

#include "foundation/exception.h"
#include "foundation/file_utils.h"
#include "foundation/language_packs.h"
#include "foundation/numeric.h"
#include "foundation/streams.h"
#include "foundation/unicode.h"
#include "platform/dialogs/template_writer.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/resources.h"
#include "platform/user/user_api.h"
#include "ui/framework/app.h"
#include "ui/framework/forms.h"

namespace vlx {

namespace {

// Runs the open, save and colour dialogs modally and loads the dialog templates they can be
// extended with. An Execute method fills the system structure and passes a plain run function to
// TaskModalDialog, which disables the thread's other windows and makes the object current. The
// hooks then find that object through gCurrent, because the system calls them as free functions.
// Last-used folders, window size and custom colours live in the shared CommonDialogMemory and so
// carry over from one dialog object to the next. Templates come from a language pack text file
// first and from a program resource otherwise.
constexpr size_t kFileBufferChars = 16384;
// Posted by HookMessage to its own window, so that the final placement runs after the messages
// that set up the dialog.
constexpr UINT kPlaceMessage = WM_USER + 2000;
constexpr int kPlaceholderId = 1119;

// The dialog whose run function is executing, or nullptr. TaskModalDialog sets and restores it;
// the destructor clears it, so a hook can't reach a destroyed object.
TCommonDialog* gCurrent = nullptr;

struct TDisabledWindows {
    std::vector<HWND> Windows;
};

// Gathers just the windows that are enabled and visible now. A window that was already disabled is
// left out of the list, and therefore stays disabled when TaskModalDialog re-enables the listed
// ones.
BOOL CollectEnabled(HWND hwnd, LPARAM lParam) {
    if (IsWindowEnabled(hwnd) && IsWindowVisible(hwnd))
        reinterpret_cast<TDisabledWindows*>(lParam)->Windows.push_back(hwnd);
    return TRUE;
}

// Owner for the dialogs: the main form's window once it exists, else the application's own window,
// else nullptr when there is no application object.
HWND ApplicationWindow() {
    TApp* app = Application();
    if (app && app->MainForm && app->MainForm->HandleAllocated()) return app->MainForm->WindowHandle;
    return app ? app->Handle : nullptr;
}

}  // namespace

// Full rectangle of the monitor that shows the application window, taskbar area included. With no
// application window the default flag selects the primary monitor. cbSize has to be set before the
// call, or GetMonitorInfoW fails.
RECT MainMonitorRect() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(ApplicationWindow(), MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcMonitor;
}

namespace {

// The cast gives nullptr both when no dialog is current and when the current one is not a file
// dialog; returning 0 then leaves the message to the default handling.
UINT_PTR FileHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* dialog = dynamic_cast<TOpenDialog*>(gCurrent);
    return dialog ? dialog->HookMessage(hwnd, msg, wParam, lParam) : 0;
}

// Carries both arguments of RunFile through the single untyped pointer that TaskModalDialog hands
// on.
struct TFileRun {
    OPENFILENAMEW* Ofn;
    bool Save;
};

BOOL RunFile(void* p) {
    auto* run = static_cast<TFileRun*>(p);
    return run->Save ? GetSaveFileNameW(run->Ofn) : GetOpenFileNameW(run->Ofn);
}

BOOL RunColour(void* p) { return ChooseColorA(static_cast<CHOOSECOLORA*>(p)); }

// Centres the dialog while it is being initialised, before it is shown, and records its window;
// TaskModalDialog resets DialogWindow afterwards.
UINT_PTR ColourHook(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        CentreOnMonitor(hwnd);
        if (gCurrent) gCurrent->DialogWindow = hwnd;
    }
    return 0;
}

// The style of translated dialogs: popup, visible, caption, system menu,
// context help, font, modal frame, 3-D look.
constexpr DWORD kTranslatedDialogStyle = 0x90C820C4;

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The fields of a line: split at commas outside double quotes, trimmed; the
// first loses its enclosing quotes.
std::vector<std::string_view> TemplateFields(std::string_view line) {
    // The fields are views into the line, so they are valid only as long as its text. The line
    // "Save, now",200,100 gives Save, now then 200 then 100, because the comma inside the quotes
    // does not split.
    std::vector<std::string_view> fields;
    bool quoted = false;
    size_t start = 0;
    // Runs one step past the last character so that the final field is stored as well. An empty
    // line therefore yields one empty field, not none.
    for (size_t i = 0; i <= line.size(); ++i) {
        // Each double quote flips the state; there is no escape for a quote inside a text.
        if (i < line.size() && line[i] == '"') quoted = !quoted;
        if (i == line.size() || (line[i] == ',' && !quoted)) {
            fields.push_back(Trimmed(line.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (!fields.empty() && fields[0].size() >= 2 && fields[0].front() == '"' && fields[0].back() == '"')
        fields[0] = fields[0].substr(1, fields[0].size() - 2);
    return fields;
}

// A decimal number with an optional sign, or a hexadecimal one after "$"
// or "0x"; nullopt when it does not parse, reads -1 or lies outside
// [low, high].
std::optional<int64_t> TemplateNumber(std::string_view s, int64_t low, int64_t high) {
    // The sign is read before the base prefix, so "-$10" gives -16, while "$-10" fails on the
    // minus sign.
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // At most ten digits are accepted after sign and prefix, which keeps the 64-bit sum from
    // overflowing: ten hexadecimal digits stay below 2^40. The range check below does the real
    // limiting.
    if (s.empty() || s.size() > 10) return std::nullopt;
    int64_t value = 0;
    for (const char c : s) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    if (negative) value = -value;
    if (value == -1 || value < low || value > high) return std::nullopt;
    return value;
}

// UTF-8 text of a title or a control as UTF-16; nullopt when it is not
// UTF-8 or longer than a translated text may be.
std::optional<std::u16string> TemplateText(std::string_view s) {
    // The byte limit is a cheap test before validation and conversion. It can't reject a text of
    // permitted length, since a UTF-16 unit needs at most three UTF-8 bytes.
    if (s.size() > 4 * kMaxTranslatedText || !IsValidUtf8(s)) return std::nullopt;
    std::u16string text = Utf8ToUtf16(s);
    // The exact limit counts UTF-16 units. An embedded NUL is refused because the dialog template
    // stores its strings NUL-terminated.
    if (text.size() > kMaxTranslatedText || text.find(u'\0') != std::u16string::npos) return std::nullopt;
    return text;
}

}  // namespace

std::optional<platform::user::TDialogTemplate> ParseTranslatedTemplate(std::string_view text) {
    using platform::user::TDialogItemTemplate;
    // Reads a header line with title, width and height, then one line of nine fields per control.
    // Blank lines and lines starting with ";" are skipped. One malformed line rejects the whole
    // template, so callers get either a complete dialog or nullopt and can try another source.
    if (text.size() > kMaxTranslatedTemplateBytes) return std::nullopt;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    platform::user::TDialogTemplate t;
    bool first = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // Without a final newline the rest becomes empty, which ends the loop after this last
        // line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';') continue;
        const std::vector<std::string_view> f = TemplateFields(line);
        if (first) {
            if (f.size() != 3) return std::nullopt;
            const auto title = TemplateText(f[0]);
            const auto cx = TemplateNumber(f[1], 0, 32767), cy = TemplateNumber(f[2], 0, 32767);
            if (!title || !cx || !cy) return std::nullopt;
            t.Style = kTranslatedDialogStyle;
            t.Cx = short(*cx);
            t.Cy = short(*cy);
            t.Title = *title;
            t.PointSize = 8;
            // A marker, not a font name: LoadDialogTemplate recognises it and calls UseMessageFont
            // before the template is written.
            t.FaceName = u"%F";
            first = false;
            continue;
        }
        // The control limit is checked before the item is added, so the list never grows beyond
        // it.
        if (f.size() != 9 || t.Items.size() >= kMaxTranslatedControls) return std::nullopt;
        const auto caption = TemplateText(f[0]);
        const auto x = TemplateNumber(f[1], -32768, 32767), y = TemplateNumber(f[2], -32768, 32767);
        const auto cx = TemplateNumber(f[3], 0, 32767), cy = TemplateNumber(f[4], 0, 32767);
        // The range covers both ways of writing 32 style bits, as a signed or an unsigned number.
        // For example -2147483648 and $80000000 both end up as 0x80000000 after the conversion
        // below.
        const auto style = TemplateNumber(f[5], INT32_MIN, UINT32_MAX);
        const auto exStyle = TemplateNumber(f[6], INT32_MIN, UINT32_MAX);
        const auto id = TemplateNumber(f[7], 0, 0xFFFF), atom = TemplateNumber(f[8], 0, 0xFFFF);
        if (!caption || !x || !y || !cx || !cy || !style || !exStyle || !id || !atom) return std::nullopt;
        TDialogItemTemplate item;
        item.Style = DWORD(uint64_t(*style));
        item.ExStyle = DWORD(uint64_t(*exStyle));
        item.X = short(*x);
        item.Y = short(*y);
        item.Cx = short(*cx);
        item.Cy = short(*cy);
        item.Id = DWORD(*id);
        // The window class is given by its number, not by name; 128, for instance, is the
        // predefined button class.
        item.Class.Ordinal = WORD(*atom);
        item.Class.HasOrdinal = true;
        item.Text.Name = *caption;
        t.Items.push_back(std::move(item));
    }
    // No header was found, as in an empty text or one made of comments alone.
    if (first) return std::nullopt;
    return t;
}

// Returns a newly allocated block holding the binary template, or nullptr when no source yields
// one or the allocation fails. The block is not kept here, so releasing it is up to the caller.
HGLOBAL LoadDialogTemplate(std::u16string_view name) {
    std::optional<platform::user::TDialogTemplate> t;
    std::u16string path;
    if (GetLangPackFile(u"Dialogs\\_" + std::u16string(name) + u".txt", path)) {
        try {
            TFileStream file(path, fmOpenRead | fmShareDenyNone);
            // One byte more than the parser accepts is requested. A file that is too long thus
            // exceeds the limit and is rejected, where a read of exactly the limit would cut it
            // off unnoticed.
            std::string bytes(kMaxTranslatedTemplateBytes + 1, '\0');
            // A negative read result counts as zero bytes; the parser then finds no header and the
            // resource is tried.
            bytes.resize(size_t(std::max(0, file.Read(bytes.data(), int32_t(bytes.size())))));
            t = ParseTranslatedTemplate(bytes);
        } catch (const Exception&) {
            // A file that can't be opened or read is not an error for the caller: loading falls
            // through to the resource.
            t.reset();
        }
    }
    if (!t) {
        const std::u16string resourceName(name);
        if (HRSRC found = FindResourceW(nullptr, resourceName.c_str(), u"DIALOG")) {
            const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
            const DWORD size = SizeofResource(nullptr, found);
            // The resource may hold the same text format as the language pack. Binary dialog data
            // fails that parser and is read as a regular template in the next step.
            if (data) t = ParseTranslatedTemplate({reinterpret_cast<const char*>(data), size});
            if (data && !t) t = platform::user::ReadDialogTemplate({data, size});
        }
    }
    if (!t) return nullptr;
    if (t->FaceName == u"%F") platform::dialogs::UseMessageFont(*t);
    const platform::dialogs::TTemplateBytes bytes = platform::dialogs::WriteDialogTemplate(*t);
    const size_t size = bytes.Words.size() * sizeof(uint32_t);
    // The words are 32 bits wide, so the size is converted to bytes. With GMEM_FIXED the handle is
    // itself the address of the block.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
    if (!block) return nullptr;
    std::memcpy(GlobalLock(block), bytes.Words.data(), size);
    GlobalUnlock(block);
    return block;
}

// Created on first use and shared by the dialogs for the rest of the run.
TCommonDialogMemory& CommonDialogMemory() {
    static TCommonDialogMemory memory;
    return memory;
}

// Gives one entry per filter pair, in filter order, taken from the first pattern of the pair.
// "Text|*.txt;*.log|All|*.*" gives ".txt" and "."; an empty filter gives an empty list.
std::vector<std::u16string> DefaultExtensions(std::string_view filter) {
    std::vector<std::u16string> out;
    const std::u16string wide = Utf8ToUtf16(filter);
    size_t at = 0;
    bool pattern = false;
    while (at <= wide.size()) {
        size_t end = wide.find(u'|', at);
        if (end == std::u16string::npos) end = wide.size();
        if (pattern) {
            // When the pattern has no ";", or the next one belongs to a later pair, the minimum
            // falls back to the end of this segment.
            std::u16string first = wide.substr(at, std::min(end, wide.find(u';', at)) - at);
            std::erase(first, u'*');
            out.push_back(first);
        }
        pattern = !pattern;
        at = end + 1;
    }
    return out;
}

// Turns the bars into the NUL separators the system expects. The embedded NULs mean the result
// must be handled by its length, as the text appears to end after the first label. The two NULs
// added at the end close the last string and then the list.
std::u16string SystemFilter(std::string_view filter) {
    std::u16string out = Utf8ToUtf16(filter);
    std::replace(out.begin(), out.end(), u'|', u'\0');
    out.push_back(0);
    out.push_back(0);
    return out;
}

void CentreOnMonitor(HWND window) {
    if (!window) return;
    RECT r;
    GetWindowRect(window, &r);
    const RECT m = MainMonitorRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The monitor's own origin is added because a secondary monitor need not start at 0. On a
    // monitor 1920 wide starting at 0, a window 800 wide goes to (1920 - 800) / 2 = 560. The zero
    // size is ignored through SWP_NOSIZE.
    SetWindowPos(window, nullptr, m.left + ((m.right - m.left) - w) / 2, m.top + ((m.bottom - m.top) - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------- TCommonDialog

TCommonDialog::~TCommonDialog() {
    if (gCurrent == this) gCurrent = nullptr;
}

const TClassInfo& TCommonDialog::ClassInfo() {
    static const TClassInfo info{"TCommonDialog", &TComponent::ClassInfo()};
    return info;
}

// Calls run with this object as the current dialog and returns its result. If run throws, the
// previous dialog and the windows are restored before the exception goes on.
BOOL TCommonDialog::TaskModalDialog(BOOL (*run)(void*), void* params) {
    const HWND active = GetActiveWindow();
    TDisabledWindows disabled;
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&disabled));
    // The dialog's owner is disabled by the dialog itself.
    for (HWND w : disabled.Windows) EnableWindow(w, FALSE);
    // Keeping the earlier value lets a dialog opened from within another dialog hand the hooks
    // back when it closes.
    TCommonDialog* before = gCurrent;
    gCurrent = this;
    BOOL result = FALSE;
    try {
        result = run(params);
    } catch (...) {
        gCurrent = before;
        for (HWND w : disabled.Windows)
            if (IsWindow(w)) EnableWindow(w, TRUE);
        throw;
    }
    gCurrent = before;
    DialogWindow = nullptr;
    // A window may have been destroyed while the dialog was open, hence the IsWindow test.
    // Enabling comes before activation, so the window that gets the focus back can already take
    // input.
    for (HWND w : disabled.Windows)
        if (IsWindow(w)) EnableWindow(w, TRUE);
    if (active && IsWindow(active)) SetActiveWindow(active);
    return result;
}

// ---------------------------------------------------------------- TOpenDialog

const TClassInfo& TOpenDialog::ClassInfo() {
    static const TClassInfo info{"TOpenDialog", &TCommonDialog::ClassInfo()};
    return info;
}

const TClassInfo& TSaveDialog::ClassInfo() {
    static const TClassInfo info{"TSaveDialog", &TOpenDialog::ClassInfo()};
    return info;
}

// Returns true when at least one file was chosen; FileName is then the first of Files. The
// starting folder is InitialDir, else the folder of FileName, else the one remembered for
// FolderSlot.
bool TOpenDialog::Execute() {
    const bool save = IsSaveDialog();
    auto& memory = CommonDialogMemory();
    if (InitialDir.empty()) {
        const size_t slash = FileName.rfind(u'/');
        // A slash at position 0 is kept, so "/a.txt" gives "/" while "/docs/a.txt" gives "/docs".
        if (slash != std::u16string::npos) InitialDir = FileName.substr(0, slash == 0 ? 1 : slash);
    }
    if (InitialDir.empty() && FolderSlot >= 0 && FolderSlot < 6) InitialDir = memory.Folders[size_t(FolderSlot)];
    while (InitialDir.size() > 1 && InitialDir.back() == u'/') InitialDir.pop_back();
    Files.clear();
    // Paired with PopCurrentDir below, since the file dialog can change the process's current
    // folder.
    PushCurrentDir();

    // filter, title and buffer have to stay alive until the dialog returns, because ofn only
    // points into them.
    const std::u16string filter = SystemFilter(Filter);
    const std::u16string title = Utf8ToUtf16(Title);
    std::vector<char16_t> buffer(kFileBufferChars, 0);
    // Copies at most one character less than the buffer holds, so the zero fill leaves a
    // terminator.
    std::copy_n(FileName.begin(), std::min(FileName.size(), kFileBufferChars - 1), buffer.begin());
    OPENFILENAMEW ofn;
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    ofn.hwndOwner = ApplicationWindow();
    ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = DWORD(std::max(FilterIndex, 0));
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = DWORD(buffer.size());
    ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = save ? (OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT)
                     : (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | (MultiSelect ? OFN_ALLOWMULTISELECT : 0));
    ofn.Flags |= OFN_ENABLESIZING | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
    ofn.lpfnHook = FileHook;
    if (TemplateHandle) {
        ofn.hInstance = static_cast<HINSTANCE>(GlobalLock(TemplateHandle));
        ofn.Flags |= OFN_ENABLETEMPLATEHANDLE;
    } else if (TemplateName) {
        ofn.hInstance = TemplateModule;
        ofn.lpTemplateName = TemplateName;
        ofn.Flags |= OFN_ENABLETEMPLATE;
    }
    // The hook changes FilterIndex while the user switches file types, so the old value is kept
    // for a cancelled dialog.
    const int32_t filterBefore = FilterIndex;
    shown = &ofn;
    TFileRun run{&ofn, save};
    const bool ok = TaskModalDialog(RunFile, &run) != FALSE;
    // The pointer refers to a local structure and must not outlive this call.
    shown = nullptr;
    if (TemplateHandle) GlobalUnlock(TemplateHandle);
    if (ok) {
        // The folder, then the names; or one full path.
        std::vector<std::u16string> parts;
        size_t at = 0;
        // Strings follow one another, each closed by a NUL, and an empty one ends the list. With
        // MultiSelect, "/docs", "a.txt", "b.txt" become "/docs/a.txt" and "/docs/b.txt"; a single
        // string is already a full path. Without MultiSelect reading stops after the first.
        while (at < buffer.size() && buffer[at]) {
            size_t end = at;
            while (end < buffer.size() && buffer[end]) ++end;
            parts.emplace_back(buffer.data() + at, end - at);
            at = end + 1;
            if (!MultiSelect) break;
        }
        if (parts.size() > 1) {
            const std::u16string folder = parts.front();
            for (size_t i = 1; i < parts.size(); ++i)
                Files.push_back(folder == u"/" ? u"/" + parts[i] : folder + u"/" + parts[i]);
        } else if (!parts.empty()) {
            Files.push_back(parts.front());
        }
        FilterIndex = int32_t(ofn.nFilterIndex);
    } else {
        FilterIndex = filterBefore;
    }
    PopCurrentDir();
    const bool chosen = ok && !Files.empty();
    if (chosen) {
        FileName = Files.front();
        if (FolderSlot >= 0 && FolderSlot < 6) {
            const size_t slash = FileName.rfind(u'/');
            memory.Folders[size_t(FolderSlot)] = FileName.substr(0, slash == 0 ? 1 : slash);
        }
    }
    // Both settings apply to one call, so a caller that wants another slot or folder has to set it
    // again before the next Execute.
    FolderSlot = 0;
    InitialDir.clear();
    return chosen;
}

// While the dialog is open the path comes from the dialog itself, otherwise from the stored field.
// The request goes to the parent because DialogWindow is the child dialog that belongs to the
// hook.
std::u16string TOpenDialog::GetFileName() const {
    if (!DialogWindow || !IsWindow(DialogWindow)) return FileName;
    char16_t path[262] = {};
    const LRESULT n = SendMessageW(GetParent(DialogWindow), CDM_GETFILEPATH, 261, reinterpret_cast<LPARAM>(path));
    return n > 0 ? std::u16string(path) : std::u16string();
}

RECT TOpenDialog::GetStaticRect() const {
    RECT r{0, 0, 0, 0};
    const HWND placeholder = DialogWindow ? GetDlgItem(DialogWindow, kPlaceholderId) : nullptr;
    if (!placeholder) return r;
    GetWindowRect(placeholder, &r);
    // Converts from screen to child dialog coordinates; the rectangle is passed as its two corner
    // points. Without the placeholder control the result is an empty rectangle.
    MapWindowPoints(nullptr, DialogWindow, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Placing: while pending, only centred; then the remembered size, centred.
void TOpenDialog::Place() {
    const HWND outer = DialogWindow ? GetParent(DialogWindow) : nullptr;
    if (!outer) return;
    if (!placementPending) {
        const auto& memory = CommonDialogMemory();
        const RECT m = MainMonitorRect();
        // Zero percentages mean no size has been remembered, and the dialog keeps its own. With 50
        // remembered, a monitor 1920 wide gives a width of 960.
        if (memory.WidthPercent > 0 && memory.HeightPercent > 0) {
            const int w = MulDiv(m.right - m.left, memory.WidthPercent, 100);
            const int h = MulDiv(m.bottom - m.top, memory.HeightPercent, 100);
            SetWindowPos(outer, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // Has to follow the resizing, as centring measures the window's current size.
    CentreOnMonitor(outer);
}

// Placement runs in stages: WM_INITDIALOG marks it pending, position changes meanwhile just
// recentre, and the posted kPlaceMessage applies the remembered size. The result is 0 in each
// case, so the dialog's default handling goes on.
UINT_PTR TOpenDialog::HookMessage(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            Initialised = false;
            DialogWindow = hwnd;
            placementPending = true;
            return 0;
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const OFNOTIFYW*>(lParam);
            switch (n->hdr.code) {
                case CDN_INITDONE:
                    PostMessageW(hwnd, kPlaceMessage, 0, 0);
                    DoShow();
                    break;
                case CDN_SELCHANGE: DoSelectionChange(); break;
                case CDN_FOLDERCHANGE: DoFolderChange(); break;
                case CDN_TYPECHANGE:
                    // Reports a change only when the index really differs, and stores it first so
                    // that DoTypeChange sees the new value.
                    if (n->lpOFN && int32_t(n->lpOFN->nFilterIndex) != FilterIndex) {
                        FilterIndex = int32_t(n->lpOFN->nFilterIndex);
                        DoTypeChange();
                    }
                    break;
                default: break;
            }
            return 0;
        }
        case kPlaceMessage:
            // Must be cleared before Place, which applies the remembered size only when nothing is
            // pending.
            placementPending = false;
            Place();
            Initialised = true;
            return 0;
        case WM_WINDOWPOSCHANGED:
            if (placementPending) Place();
            // Runs on each position change as well as at CDN_INITDONE, so DoShow has to cope with
            // repeated calls.
            DoShow();
            return 0;
        case WM_DESTROY: {
            const HWND outer = GetParent(hwnd);
            if (outer) {
                RECT r;
                GetWindowRect(outer, &r);
                const RECT m = MainMonitorRect();
                auto& memory = CommonDialogMemory();
                // The size is stored as a share of the monitor, so it fits when the next dialog
                // opens on a monitor of another size. The lower bound of 1 avoids a division by
                // zero.
                memory.WidthPercent = MulDiv(r.right - r.left, 100, std::max<int>(1, m.right - m.left));
                memory.HeightPercent = MulDiv(r.bottom - r.top, 100, std::max<int>(1, m.bottom - m.top));
            }
            return 0;
        }
        default: return 0;
    }
}

// ---------------------------------------------------------------- TColorDialog

const TClassInfo& TColorDialog::ClassInfo() {
    static const TClassInfo info{"TColorDialog", &TCommonDialog::ClassInfo()};
    return info;
}

// Starts with Color selected and changes it only when the user confirms.
bool TColorDialog::Execute() {
    auto& memory = CommonDialogMemory();
    CHOOSECOLORA cc;
    cc.lStructSize = CHOOSECOLOR_SIZE_32;
    cc.hwndOwner = ApplicationWindow();
    cc.rgbResult = Color;
    // The system edits this array in place, which is how custom colours reach the next colour
    // dialog.
    cc.lpCustColors = memory.CustomColours.data();
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
    cc.lpfnHook = ColourHook;
    if (!TaskModalDialog(RunColour, &cc)) return false;
    Color = cc.rgbResult;
    return true;
}

}  // namespace vlx
