// The file commands of the main window and its documents: new, open, close,
// save and exit.

#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "formats/read_state.h"
#include "formats/save.h"
#include "foundation/command_line.h"
#include "foundation/format.h"
#include "foundation/settings.h"
#include "foundation/system_routines.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/templates.h"
#include "ui/preferences/factory_settings.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/edit_commands.h"
#include "ui/shell/hot_key_dialogs.h"
#include "ui/shell/main_window.h"
#include "ui/shell/project_commands.h"
#include "ui/shell/proofing_commands.h"
#include "ui/shell/save_commands.h"

namespace vlx {

std::function<bool(std::vector<std::u16string>& files, int32_t& filterIndex, bool& readOnly)> AskOpenFileNames;

namespace {

constexpr int32_t kSoundNewDocument = 2000;
constexpr int32_t kSoundOpenDocument = 2020;
constexpr int32_t kSoundCloseDocument = 2040;

// The formats as the filters name them.
struct TFilterEntry {
    const char16_t* Name;
    const char16_t* Extension;
};
constexpr TFilterEntry kFilterEntries[] = {
        {u"Rich Text Format", u"rtf"},  {u"Word 97-2003 document", u"doc"}, {u"DOCX document", u"docx"},
        {u"OpenDocument text", u"odt"}, {u"Encrypted document", u"cod"},    {u"Write document", u"wri"},
        {u"Plain text", u"txt"},
};

std::u16string FilterEntry(const TFilterEntry& e) {
    return FormatW(u"%s (*.%s)|*.%s|",
                   {std::u16string(e.Name), std::u16string(e.Extension), std::u16string(e.Extension)});
}

// 100 and 1000-1006: a new untitled document in a format, from that
// format's default template.
void NewDocumentCommand(int32_t format) {
    if (format < kFormatRtf || format > kFormatTxt) format = kFormatRtf;
    if (DocDispatcher()->NewDocument(u"", format, false)) PlayEventSound(kSoundNewDocument);
}

void OpenDocumentCommand() {
    if (!DocDispatcher()->CanOpenAnotherDocument()) return;
    std::vector<std::u16string> files;
    int32_t filterIndex = kOpenFilterAllDocuments;
    bool readOnly = false;
    if (!AskOpenFileNames || !AskOpenFileNames(files, filterIndex, readOnly)) return;
    if (readOnly) DispatcherStateFlags |= kDispatchReadOnly;
    struct TClear {
        ~TClear() { DispatcherStateFlags &= uint16_t(~kDispatchReadOnly); }
    } clear;
    for (const std::u16string& file : files) {
        if (!DocDispatcher()->CanOpenAnotherDocument()) break;
        if (DocDispatcher()->OpenDocument(file, FormatOfOpenFilter(filterIndex), 0)) PlayEventSound(kSoundOpenDocument);
    }
}

// The rows of the block whose dialog, engine or writer the program does not
// have yet (single ids and ranges).
constexpr std::pair<int32_t, int32_t> kFileBlockCommandsNotYet[] = {
        {105, 105}, {122, 125}, {230, 233}, {235, 235},   {240, 240},   {260, 260},  {265, 265}, {280, 280},
        {290, 291}, {340, 340}, {343, 343}, {345, 346},   {349, 352},   {355, 355},  {600, 600}, {620, 620},
        {640, 641}, {643, 646}, {660, 660}, {1200, 1200}, {1270, 1270}, {1400, 1401}};

bool IsFileBlockCommandNotYet(int32_t id) {
    for (const auto& [first, last] : kFileBlockCommandsNotYet)
        if (id >= first && id <= last) return true;
    return false;
}

// 647: when the Factory Settings dialog is answered Yes, the program starts
// again once it has ended, without reading its settings, and writes fresh
// ones to the settings file in use. The new program gets its arguments as a
// vector: a settings file name is one argument whatever it holds. A close
// that the user cancels at a save question cancels the restart too.
void FactorySettingsCommand() {
    if (!FactorySettingsDialogHook) {
        ShowCommandNotAvailable(647);
        return;
    }
    if (!FactorySettingsDialogHook()) return;
    const std::u16string& given = CommandLineSwitches().SettingsFile;
    PrepareRestart({u"-dls", u"-sfn", given.empty() ? std::u16string(u"Vellumix.ini") : given});
    TMainForm2* form = MainForm();
    if (form && form->Handle()) SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    if (!form || form->Handle()) RestartRequest = {};
}

void CloseDocumentCommand() {
    TDoc* doc = CommandManager().CommandTargetDocument();
    if (!doc || !TMainForm2::QueryCloseDocument(*doc)) return;
    DocDispatcher()->CloseDocument(doc, false);
    PlayEventSound(kSoundCloseDocument);
    ApplyProjectRule();
}

}  // namespace

std::u16string DocumentOpenFilter() {
    std::u16string filter;
    for (const TFilterEntry& e : kFilterEntries) filter += FilterEntry(e);
    filter += u"All Document Types|*.rtf;*.doc;*.docx;*.dot;*.odt;*.cod;*.wri;*.txt|All Files (*.*)|*.*";
    return filter;
}

int32_t FormatOfOpenFilter(int32_t filterIndex) {
    if (filterIndex >= 1 && filterIndex <= int32_t(std::size(kFilterEntries))) return filterIndex - 1;
    // "All Document Types", "All Files" and anything else: detect.
    return kFormatDetect;
}

std::u16string DocumentSaveFilter() {
    std::u16string filter;
    for (int32_t f = 0; f < int32_t(std::size(kFilterEntries)); ++f)
        if (IsSavableFormat(f)) filter += FilterEntry(kFilterEntries[f]);
    if (!filter.empty()) filter.pop_back();
    return filter;
}

bool ExecuteFileCommand(int32_t id) {
    switch (id) {
        case 100: NewDocumentCommand(GlobalDynamicOptions.DefDocTemplates.DefDocFmt); break;
        case 120: OpenDocumentCommand(); break;
        case 140: CloseDocumentCommand(); break;
        case 642: ShowHotKeysDialog(); return true;
        case 647: FactorySettingsCommand(); return true;
        case 360:
            if (TMainForm2* form = MainForm(); form && form->Handle()) PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
            break;
        default:
            if (ExecuteSaveCommand(id) || ExecuteProjectCommand(id) || ExecuteProofingCommand(id)) return true;
            if (IsFileBlockCommandNotYet(id)) {
                ShowCommandNotAvailable(id);
                return true;
            }
            if (id >= 1000 && id <= 1006) {
                NewDocumentCommand(id - 1000);
                break;
            }
            return false;
    }
    RequestUiRefresh();
    return true;
}

}  // namespace vlx
