#include "ui/shell/startup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "document/backups.h"
#include "document/document.h"
#include "document/layout/hyphenation.h"
#include "document/lists.h"
#include "document/operations/background_work.h"
#include "editing/clipboard_manager.h"
#include "editing/commands.h"
#include "editing/vezare_bank.h"
#include "formats/default_table.h"
#include "formats/office/lang_pack_archive.h"
#include "foundation/colour_modes.h"
#include "foundation/command_line.h"
#include "foundation/config_manager.h"
#include "foundation/exception.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/single_instance.h"
#include "foundation/sys_data.h"
#include "foundation/system_routines.h"
#include "foundation/unicode.h"
#include "graphics/canvas.h"
#include "graphics/colour_manager.h"
#include "graphics/font_manager.h"
#include "graphics/format_records.h"
#include "graphics/ui_percent.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/locale/languages.h"
#include "platform/shell/special_folders.h"
#include "platform/user/menu_api.h"
#include "platform/user/menu_manager.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"
#include "ui/docwindow/doc_bar.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/key_commands.h"
#include "ui/docwindow/safe_copies.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/instance_channel.h"
#include "ui/framework/languages.h"
#include "ui/framework/menus.h"
#include "ui/framework/message_dlg.h"
#include "ui/framework/sample_pictures.h"
#include "ui/framework/ui_services.h"
#include "ui/preferences/change_folder.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/band.h"
#include "ui/shell/command_bar.h"
#include "ui/shell/commands.h"
#include "ui/shell/edit_commands.h"
#include "ui/shell/file_dialogs.h"
#include "ui/shell/font_commands.h"
#include "ui/shell/hot_key_manager.h"
#include "ui/shell/idle.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_timers.h"
#include "ui/shell/paragraph_commands.h"
#include "ui/shell/reference_commands.h"
#include "ui/shell/status_bar.h"
#include "ui/shell/table_commands.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_menus.h"
#include "ui/shell/toolbar_settings.h"
#include "ui/shell/view_commands.h"
#include "ui/shell/window_commands.h"

namespace vlx {

std::function<void(std::string_view step)> StartupStepHook;
std::function<void(HWND mainWindow)> StartupShownHook;

std::vector<std::string>& StartupSteps() {
    static std::vector<std::string> steps;
    return steps;
}

namespace {

void Step(std::string_view name) {
    StartupSteps().emplace_back(name);
    if (StartupStepHook) StartupStepHook(name);
}

// ---- the unit bodies ----

void InitPlatform() {
    // The program file, its folder and drive, the removable flag and the
    // portable mode come from the running program file.
    InitProgramLocation();
    CommandLineSwitches().ProgramFile = ProgramFile;
    LoadSysData();
    ReadSystemUIMetrics();
}

void InitRuntime() {
    // The program's default language follows the user's.
    const int32_t user = GetUserDefaultLangID();
    if (user > 0) SetProgramDefaultLanguage(user);
}

void InitClassesUnit() { RegisterFrameworkClasses(); }

void InitGraphicsUnit() { InitGraphics(); }

void InitDocumentUnit() {
    InitDocumentEngine();
    InstallServices();
}

void InitCommandBarUnit() { InstallGlyphButtons(); }

void InitCommandUnit() {
    (void)CommandManager();
    InstallCommandManager();
}

void InitHotKeysUnit() { (void)HotKeyManager(); }

void DoneGraphicsUnit() { ShutdownGraphics(); }

void DoneDocumentUnit() { DoneDocumentEngine(); }

}  // namespace

const std::vector<TUnitBody>& UnitBodies() {
    static const std::vector<TUnitBody> bodies = {
            {"Windows", InitPlatform},    {"zlib", nullptr},        {"DOCX", nullptr},
            {"HTTP_Download", nullptr},   {"Runtime", InitRuntime}, {"Themes", nullptr},
            {"Classes", InitClassesUnit}, {"Notif", nullptr},       {"Graphics", InitGraphicsUnit},
            {"Direct2D", nullptr},        {"Controls", nullptr},    {"Menus", nullptr},
            {"Settings", nullptr},        {"Utils", nullptr},       {"CommandBar", InitCommandBarUnit},
            {"Spellcheck", nullptr},      {"Thesaurus", nullptr},   {"Document", InitDocumentUnit},
            {"Command", InitCommandUnit}, {"Constant", nullptr},    {"FindForm", nullptr},
            {"HotKeys", InitHotKeysUnit}, {"XML", nullptr},         {"RTF", nullptr},
            {"WinWord", nullptr},         {"ClipLib", nullptr},
    };
    return bodies;
}

const std::vector<TUnitBody>& UnitFinalizers() {
    static const std::vector<TUnitBody> bodies = {
            {"Windows", nullptr},           {"Localisation", nullptr}, {"Themes", nullptr},
            {"Graphics", DoneGraphicsUnit}, {"Controls", nullptr},     {"CommandBar", nullptr},
            {"Settings", nullptr},          {"Menus", nullptr},        {"Spellcheck", nullptr},
            {"Document", DoneDocumentUnit}, {"ClipLib", nullptr},
    };
    return bodies;
}

// ---- platform values ----

TSystemUIMetrics& SystemUIMetrics() {
    static TSystemUIMetrics metrics;
    return metrics;
}

void ReadSystemUIMetrics() {
    TSystemUIMetrics& m = SystemUIMetrics();
    const auto metric = [](int index) {
        int32_t value = GetSystemMetrics(index);
        ScaleByUIPercent(value);
        return value;
    };
    m.DragHeight = metric(SM_CYDRAG);
    m.DragWidth = metric(SM_CXDRAG);
    // The framework starts control drags past this threshold.
    SharedMetrics().DragCX = std::max(1, m.DragWidth);
    SharedMetrics().DragCY = std::max(1, m.DragHeight);
    m.MenuCheckHeight = metric(SM_CYMENUCHECK);
    m.MenuCheckWidth = metric(SM_CXMENUCHECK);
    m.HScrollHeight = metric(SM_CYHSCROLL);
    m.VScrollWidth = metric(SM_CXVSCROLL);
    NONCLIENTMETRICSW& nc = m.NonClient;
    nc = NONCLIENTMETRICSW{};
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(nc), &nc, 0);
    const auto scale = [](LONG& height, int32_t cap) {
        int32_t value = height;
        ScaleByUIPercent(value, cap);
        height = value;
    };
    scale(nc.lfMenuFont.lfHeight, 120);
    scale(nc.lfCaptionFont.lfHeight, 0);
    scale(nc.lfStatusFont.lfHeight, 0);
    m.UnscaledMessageFontHeight = nc.lfMessageFont.lfHeight;
    scale(nc.lfMessageFont.lfHeight, 0);
    int32_t menuHeight = nc.iMenuHeight;
    ScaleByUIPercent(menuHeight, 125);
    nc.iMenuHeight = menuHeight;
    UINT caret = 0;
    int32_t width = SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &caret, 0) && caret >= 1 ? int32_t(caret) : 2;
    ScaleByUIPercent(width);
    m.CaretWidth = width;
}

void RelocateSystemFolder(TSysData& data, bool uninstalling) {
    const std::string current = data.GetValue(kSysDataHomeFolder);
    const std::string requested = data.GetValue(kSysDataRequestedHomeFolder);
    if (uninstalling || requested.empty() || requested == current || IsOtherInstanceRunning()) return;
    // An empty folder is the default one: the documents folder + "Vellumix".
    const auto orDefault = [](const std::string& folder) {
        if (!folder.empty()) return Utf8ToUtf16(folder);
        return GetSpecialFolder(CSIDL_PERSONAL) + u"/Vellumix";
    };
    const std::u16string from = orDefault(current), to = orDefault(requested);
    if (!IsFolderEmpty(from)) {
        TChangeFolderChoice choice;
        if (!AskChangeSystemFolder || !AskChangeSystemFolder(from, to, choice)) return;
        if ((choice.Action == 1 || choice.Action == 2) &&
            !CopyFolderTree(from, to, choice.Overwrite, choice.Action == 2))
            return;
    }
    data.SetValue(kSysDataHomeFolder, requested);
    data.Save();
}

void LoadSysData() {
    TSysData data;
    data.Load(GetDataFolder(kUserDataFolder) + u"vlx.dat");
    SetUIPercent(data.UiZoom());
    RelocateSystemFolder(data, CommandLineSwitches().Has(kSwitchUninstall));
    const std::string home = data.GetValue(kSysDataHomeFolder);
    if (!home.empty()) HomeFolderSetting = Utf8ToUtf16(home);
}

bool IsProcessElevated() { return true; }

void DeleteLeftoverTempFiles() {
    if (!IsOtherInstanceRunning()) CleanTempFolder();
}

// ---- services of the layers below ----

// The document windows: MDI children of the main window, which save, close
// and refresh through the dispatcher and the main window.
void InstallDocumentWindows() {
    InstallDocFormMaker();
    TDocFormEnvironment& environment = DocFormEnvironment();
    environment.MDIClient = []() -> HWND { return MainForm() ? MainForm()->ClientWindow() : nullptr; };
    environment.RequestUiRefresh = RequestUiRefresh;
    environment.SaveDocument = [](TDoc& doc) { return SaveDocumentCommand(doc) == 0; };
    environment.CloseDocument = [](TDoc& doc) { DocDispatcher()->CloseDocumentLater(&doc); };
    TDocWindowServices& services = DocWindowServices();
    services.WindowOf = DocWindowHandle;
    services.ShowNew = [](TDoc& doc, bool maximise) {
        ShowDocWindow(doc, maximise);
        if (!DocWindowHandle(doc)) DocDispatcher()->Active = &doc;
    };
    services.Activate = [](TDoc& doc) {
        ActivateDocWindow(doc);
        if (!DocWindowHandle(doc)) DocDispatcher()->Active = &doc;
    };
}

void InstallServices() {
    InstallColorManager();
    InstallDocDispatcher();
    InstallBackgroundState();
    InstallDocumentWindows();
    InstallClipboardManager();
    InstallVezareBank();
    InstallHyphenation();
    InstallListDescriptions();
    InstallBackups();
    InstallLangPackReader();
    InstallDefaultTable();
    InstallDocCommands();
    HotKeyManager();
    InstallKeyCommands();
    InstallEditCommands();
    InstallViewCommands();
    InstallParagraphCommands();
    InstallPictureTableCommands();
    InstallFontCommands();
    InstallFileDialogs();
    InstallToolbarMenus();
    InstallWindowCommands();
    InstallReferenceCommands();
}

// ---- the program ----

namespace {

// What the run keeps between its steps.
struct TRun {
    // The framework's application object: its forms (the document windows)
    // show, take the focus and route their keys through it. It outlives
    // the main window.
    std::unique_ptr<TApp> application;
    std::unique_ptr<TMainForm2> mainWindow;
    bool failed = false;
    // The files went to the running instance: this start ends at once.
    bool handedOver = false;
    bool mediumRemoved = false;
};

// When the process began (this unit's start, before main).
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

// With VLX_STARTUP_TRACE set, the time since the process began goes to the
// standard error stream ("quit" also ends the program once it is idle).
void TraceStartup(std::string_view what) {
    if (!std::getenv("VLX_STARTUP_TRACE")) return;
    const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart).count();
    std::fprintf(stderr, "vellumix startup: %.1f ms %.*s\n", ms, int(what.size()), what.data());
}

// The band's shown controls, from the top left of the shown window (its
// menu bar first): "vellumix band control: id x y width height".
void TraceBandControls() {
    TMainForm2* form = MainForm();
    if (!form || !form->CommandBand || !form->Band.Visible) return;
    POINT origin{0, 0};
    ClientToScreen(form->Handle(), &origin);
    const int32_t menu = GetMenu(form->Handle()) ? GetSystemMetrics(SM_CYMENU) : 0;
    for (TCommandBar* bar : form->CommandBand->Bars) {
        if (!bar || !bar->Visible) continue;
        for (TControl* item : bar->Items()) {
            if (!item->Visible) continue;
            const POINT p = item->ClientToScreen(POINT{0, 0});
            std::fprintf(stderr, "vellumix band control: %d %d %d %d %d\n", int(item->Tag), int(p.x - origin.x),
                         int(p.y - origin.y + menu), int(item->Width), int(item->Height));
        }
    }
}

// The per-user channel between instances: on a real screen only, and not
// for a start with its own settings ("dls", "sfn").
bool InstanceChannelUsed() {
    const TCommandLineSwitches& switches = CommandLineSwitches();
    return platform::display::Display().Name() != "headless" && !switches.Has(kSwitchDontLoadSettings) &&
           !switches.Has(kSwitchSettingsFile);
}

void ShowExceptionMessage(const std::exception& e) { ShowMsg(e.what(), kMsgError, kButtonsOK); }

// Runs the steps of a protected region: the first exception skips the
// rest; unless it is the silent abort, it is shown and the run counts as
// failed.
template <class F>
void Protected(TRun& run, F&& steps) {
    try {
        steps();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        run.failed = true;
        if (!run.mediumRemoved) ShowExceptionMessage(e);
    }
}

void StartUp(TRun& run) {
    const TCommandLineSwitches& switches = CommandLineSwitches();
    // Outside a portable copy, the home folder would be checked against the
    // stored one here; the program has no installed copy to compare with.
    Step("settings");
    OpenSettingsStore();
    Step("application");
    run.application = std::make_unique<TApp>();
    // The questions of the start-up (the Safe Copies found, damaged
    // settings) are asked in the program's message box, not answered by
    // themselves before the message loop runs.
    InstallMessageBoxes();
    Step("sound manager");
    EventSoundPlayer = [](int32_t event) { PlayEventSound(event); };
    Step("clipboard manager");
    (void)ClipboardManager();
    Step("autocorrect manager");

    Step("post-update");
    // A second start restores the running instance, hands it its files and
    // ends; "dls" and "sfn" run beside it, as does one that prints on a
    // named printer or without the print dialog.
    Step("hand-over");
    const std::string channel = InstanceChannelUsed() ? InstanceChannelPath(Utf16ToUtf8(ProgramFile)) : std::string();
    // Other instances are the marked ones.
    if (!channel.empty()) InstallOtherInstanceHook(channel);
    THandOverRequest handOver;
    handOver.OtherInstance = !channel.empty() && IsOtherInstanceRunning();
    handOver.OwnSettings = switches.Has(kSwitchDontLoadSettings) || switches.Has(kSwitchSettingsFile);
    handOver.RequestMode = switches.StartupMode;
    handOver.PrinterOrNoDialog = !switches.PrinterName.empty() || switches.Has(kSwitchNoPrintDialog);
    for (const std::u16string& file : switches.FileArguments)
        if (!file.empty()) handOver.Files.push_back(file);
    handOver.ChannelPath = channel;
    if (HandOverToRunningInstance(handOver)) {
        run.handedOver = true;
        throw EAbort();
    }
    if (!channel.empty()) MarkInstance(channel);
    Step("title");
    Step("start sound");
    PlayEventSound(kSoundProgramStart);
    Step("shared managers");
    (void)FontManager();
    Step("toolbar manager");
    Step("main window");
    // Timers and idle work wait for the start-up message.
    StartupCounter = 1;
    run.mainWindow = std::make_unique<TMainForm2>();
    run.mainWindow->CreateMenus();
    if (!channel.empty()) StartInstanceChannel(channel);
    Step("toolbar menus");
    Step("find window");
    Step("dispatcher");
    (void)DocDispatcher();
    Step("options");
    ConfigMan().Load();
    // The languages chosen last; without a history, the user's language.
    ReadLanguageHistory(ConfigMan().LangHistory, {int32_t(GetUserDefaultLangID())});
    SaveLanguageHistory = WriteLanguageHistory;
    HotKeyManager().LoadSettings();
    ApplyCurrentColorMode();
    Step("toolbar images");
    ModernToolbarSettings().Load(ConfigMan().Toolbars);
    ClassicToolbarSettings().Load(ConfigMan().ToolbarsClassic);
    LoadToolbarImages(ActiveToolbarSettings().Compact != 0, ActiveToolbarSettings().IconSizeIndex);
    Step("caption");
    run.mainWindow->SetCaption(kProductName);
    if (!switches.PrinterName.empty()) {
        run.mainWindow->Show(SW_MINIMIZE);
    } else if (switches.StartupMode == 1 || switches.StartupMode == 2) {
        Step("early show");
        run.mainWindow->Show(switches.Has(kSwitchMaximise) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    }
    if (switches.Has(kSwitchFullScreen)) {
        Step("full screen");
        MuteEventSounds();
        ExecuteCommand(7000);
        UnmuteEventSounds();
    }
    Step("start-up documents");
    DocDispatcher()->OpenStartupDocuments();
    TraceStartup("start-up documents open");
    if (std::getenv("VLX_STARTUP_TRACE")) {
        // A drop-down menu or gallery has drawn itself and waits for keys.
        PopupMenuIdleHook = [] { std::fprintf(stderr, "vellumix menu waits for input\n"); };
        FirstIdleHook = [] {
            TraceStartup("first idle, the start-up painted");
            // The open documents as the windows show them.
            for (TDoc* doc : DocDispatcher()->Documents()) {
                const HWND window = DocWindowServices().WindowOf ? DocWindowServices().WindowOf(*doc) : nullptr;
                const bool child =
                        window && IsWindow(window) && MainForm() && GetParent(window) == MainForm()->ClientWindow();
                std::fprintf(stderr, "vellumix document: %s|view %d|mdi child %d|active %d\n",
                             Utf16ToUtf8(DocumentCaption(*doc)).c_str(), int(doc->ViewMode), int(child),
                             int(doc == ActiveDocument()));
            }
            // The band's shown controls, once the first pass placed them,
            // and again whenever its shown bars change.
            RefreshUiNow();
            TraceBandControls();
            BandChangedHook = TraceBandControls;
            // The status bar's shown panels, the same way.
            if (TMainForm2* form = MainForm(); form && form->StatusBarControl && form->StatusBar.Visible) {
                POINT origin{0, 0};
                ClientToScreen(form->Handle(), &origin);
                const int32_t menu = GetMenu(form->Handle()) ? GetSystemMetrics(SM_CYMENU) : 0;
                TStatusBar& bar = *form->StatusBarControl;
                for (int32_t panel = 0; panel < kStatusPanelCount; ++panel) {
                    const RECT r = bar.PanelRect(panel);
                    if (r.right <= r.left) continue;
                    const POINT p = bar.ClientToScreen(POINT{r.left, r.top});
                    std::fprintf(stderr, "vellumix status panel: %d %d %d %d %d\n", int(panel), int(p.x - origin.x),
                                 int(p.y - origin.y + menu), int(r.right - r.left), int(r.bottom - r.top));
                }
            }
            // The active window's horizontal ruler: the screen point of its
            // left-indent marker and the pixels of an inch.
            if (auto* form = dynamic_cast<TDocForm*>(ActiveDocument() ? ActiveDocument()->Form : nullptr);
                form && form->Ruler && form->Ruler->Visible && form->Ruler->WindowHandle) {
                TRuler& ruler = *form->Ruler;
                POINT p{ruler.ColumnX(ruler.Snapshot.LeftIndent), ruler.Geometry.Band.Bottom - 2};
                ClientToScreen(ruler.WindowHandle, &p);
                std::fprintf(stderr, "vellumix ruler: %d %d %d\n", int(p.x), int(p.y), ruler.Pixels(1440));
            }
            // The document bar's shown buttons: index, screen rectangle and
            // caption.
            if (TMainForm2* form = MainForm(); form && form->DocBarControl && form->DocBar.Visible) {
                const std::vector<TDocBarButton*>& buttons = form->DocBarControl->Buttons;
                for (size_t i = 0; i < buttons.size(); ++i) {
                    if (!buttons[i]->Visible) continue;
                    const POINT p = buttons[i]->ClientToScreen(POINT{0, 0});
                    std::fprintf(stderr, "vellumix docbar button: %d %d %d %d %d %s\n", int(i), int(p.x), int(p.y),
                                 int(buttons[i]->Width), int(buttons[i]->Height),
                                 Utf16ToUtf8(buttons[i]->Caption).c_str());
                }
            }
            // The active window's caret: its screen point and height.
            if (TDoc* doc = ActiveDocument(); doc && doc->Form) {
                if (auto* form = dynamic_cast<TDocForm*>(doc->Form); form && form->WindowHandle) {
                    POINT p{doc->CaretPoint.X, doc->CaretPoint.Y};
                    ClientToScreen(form->WindowHandle, &p);
                    std::fprintf(stderr, "vellumix caret: %d %d %d\n", int(p.x), int(p.y),
                                 int(doc->CaretAscent + doc->CaretDescent));
                }
            }
            // The active window's view: its screen rectangle, zoom, view
            // mode, scroll origin, interface font height and the caret in
            // it (its top left and height); and the
            // screen point of its vertical bar's down arrow with its step.
            if (TDoc* doc = ActiveDocument(); doc && doc->Form) {
                if (auto* form = dynamic_cast<TDocForm*>(doc->Form); form && form->WindowHandle) {
                    POINT p{form->ClientRect.Left, form->ClientRect.Top};
                    ClientToScreen(form->WindowHandle, &p);
                    std::fprintf(stderr,
                                 "vellumix view: %d %d %d %d zoom %d mode %d origin %d %d ui %d caret %d %d %d\n",
                                 int(p.x), int(p.y), int(form->ClientRect.Width()), int(form->ClientRect.Height()),
                                 int(doc->Zoom), int(doc->ViewMode), int(doc->Scroll.X), int(doc->Scroll.Y),
                                 int(form->UIFontHeight), int(doc->CaretPoint.X - doc->Scroll.X),
                                 int(doc->CaretPoint.Y - doc->Scroll.Y), int(doc->CaretAscent + doc->CaretDescent));
                    if (TScrollBarEx* bar = form->VertScrollBar; bar && bar->Visible && bar->IsShown(sbpForwardArrow)) {
                        const RECT& r = bar->PartRects[sbpForwardArrow];
                        const POINT arrow = bar->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                        std::fprintf(stderr, "vellumix down arrow: %d %d step %d\n", int(arrow.x), int(arrow.y),
                                     int(bar->SmallChange));
                    }
                }
            }
            // With a snapshot file named, the main window's image goes there,
            // and the place of what a desktop shows of it (the menu bar and
            // the client area under it) in the image.
            if (const char* snapshot = std::getenv("VLX_STARTUP_SNAPSHOT"); snapshot && MainForm()) {
                // What the refresh above changed is painted first.
                RedrawWindow(MainForm()->Handle(), nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
                if (platform::user::TWindow* main = platform::user::WindowOf(MainForm()->Handle())) {
                    const POINT client = platform::user::ClientOriginInImage(*main);
                    const RECT bar = platform::user::MenuBarRect(*main);
                    const int32_t top = bar.bottom > bar.top
                                                ? int32_t(platform::user::WindowOriginInImage(*main).y + bar.top)
                                                : int32_t(client.y);
                    RECT area{};
                    GetClientRect(MainForm()->Handle(), &area);
                    std::fprintf(stderr, "vellumix shown: %d %d %d %d\n", int(client.x), int(top), int(area.right),
                                 int(client.y + area.bottom - top));
                    platform::headless::SaveWindowPng(MainForm()->Handle(), snapshot);
                }
            }
            const char* trace = std::getenv("VLX_STARTUP_TRACE");
            if (trace && std::string_view(trace) == "quit" && MainForm())
                PostMessageW(MainForm()->Handle(), WM_CLOSE, 0, 0);
        };
    }
    Step("start-up done posted");
    PostMessageW(run.mainWindow->Handle(), kStartupDoneMessage, 0, 0);
    if (!run.mainWindow->Minimized()) {
        Step("show");
        run.mainWindow->Show(switches.Has(kSwitchMaximise) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    }
    Step("refresh");
    CommandManager().UiRefreshRequested = true;
    Step("hot keys");
    HotKeyManager().MainWindow = run.mainWindow->Handle();
    HotKeyManager().RegisterGlobalHotKeys({THotKeyManager::kShowNextMisspelling});
    Step("safe copies");
    SessionEndingHook = SaveSettingsAtSessionEnd;
    InstallSafeCopies();
}

void ShutDown(TRun& run) {
    Step("unregister hot keys");
    StopInstanceChannel();
    UninstallSafeCopies();
    DocDispatcher()->KeepSession();
    HotKeyManager().UnregisterGlobalHotKeys();
    if (!run.mediumRemoved && !MainWindowClock().SettingsSaved) {
        Step("save settings");
        SaveSettingsAtSessionEnd();
    }
    Step("update check");
    Step("free dispatcher");
    DocFormEnvironment().Terminating = true;
    DocDispatcher()->CloseAllDocuments();
    DocFormEnvironment().Terminating = false;
    Step("free clipboard manager");
    SaveVezareBankIfChanged();
    ClipboardManager()->Shutdown(false);
    FreeVezareBank();
    Step("free main window");
    run.mainWindow.reset();
    Step("free toolbar manager");
    FreeSamplePictures();
    Step("free shared managers");
    Step("free sound manager");
}

}  // namespace

namespace {

// The mark of a running instance (a global atom every instance adds).
constexpr const char16_t* kInstanceAtomName = u"3F7C2A91-5B0E-4D6A-9C18-7E2B4F60A1D3";

// File arguments become full paths, whatever their length.
void MakeFileArgumentsAbsolute() {
    for (std::u16string& file : CommandLineSwitches().FileArguments) {
        if (file.empty()) continue;
        std::error_code error;
        const std::filesystem::path path(Utf16ToUtf8(file));
        const std::filesystem::path full = std::filesystem::absolute(path, error).lexically_normal();
        if (!error) file = Utf8ToUtf16(full.string());
    }
}

}  // namespace

bool InstanceFound = false;

int ProgramMain(int argc, const char* const* argv) {
    StartupSteps().clear();
    MainWindowClock().SettingsSaved = false;
    TRun run;
    SetCommandLine(argc, argv);
    MakeFileArgumentsAbsolute();
    InstanceFound = GlobalFindAtomW(kInstanceAtomName) != 0;
    const ATOM instanceAtom = GlobalAddAtomW(kInstanceAtomName);
    // The units' start-up bodies. A failure here has no window to show its
    // message in: it ends the run at once.
    try {
        for (const TUnitBody& unit : UnitBodies()) {
            Step(std::string("unit ") + unit.Name);
            if (unit.Init) unit.Init();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        if (instanceAtom) GlobalDeleteAtom(instanceAtom);
        return 1;
    }
    // With "ui" an unelevated copy would start itself elevated and end here;
    // there is no elevation on this system.
    if (CommandLineSwitches().Has(kSwitchUninstall) && !IsProcessElevated()) {
        if (instanceAtom) GlobalDeleteAtom(instanceAtom);
        return 0;
    }

    bool started = false;
    Protected(run, [&] {
        StartUp(run);
        started = true;
    });
    // The loop and the shutdown's steps up to the freeing of the managers
    // belong to the same protected region as the start-up: after an
    // exception there, they are skipped.
    if (started) {
        Protected(run, [&] {
            if (StartupShownHook) StartupShownHook(run.mainWindow->Handle());
            Step("loop");
            RunMessageLoop();
            ShutDown(run);
        });
    }
    StopInstanceChannel();
    // Documents a failed run left open go now, while the engine that owns
    // their pages still lives (nothing is saved: the session was kept or
    // the run failed before any editing).
    try {
        DocFormEnvironment().Terminating = true;
        DocDispatcher()->CloseAllDocuments();
    } catch (const std::exception&) {}
    DocFormEnvironment().Terminating = false;
    run.mainWindow.reset();
    run.application.reset();
    StartupCounter = 0;

    // Always, after the protected region; each exit step runs whatever the
    // one before it did.
    const auto exitStep = [&](const std::string& name, void (*body)()) {
        try {
            Step(name);
            if (body) body();
        } catch (const std::exception& e) {
            if (!run.failed && !run.mediumRemoved) ShowExceptionMessage(e);
            run.failed = true;
        }
    };
    exitStep("pending program", [] { RunPendingRestart(); });
    if (!run.mediumRemoved) exitStep("temporary files", DeleteLeftoverTempFiles);
    for (auto unit = UnitFinalizers().rbegin(); unit != UnitFinalizers().rend(); ++unit)
        exitStep(std::string("finalize ") + unit->Name, unit->Init);
    if (instanceAtom) GlobalDeleteAtom(instanceAtom);
    return run.failed ? 1 : 0;
}

}  // namespace vlx
