#pragma once
// The system's file and colour dialogs inside the framework: TOpenDialog and
// TSaveDialog run the classic open and save dialogs with a hook (and a child
// template), centred and remembering their size; TColorDialog runs the
// colour dialog. One common dialog runs at a time, task-modally.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/component.h"
#include "foundation/properties.h"
#include "platform/dialogs/commdlg_defs.h"
#include "platform/user/dialog_template.h"

namespace vlx {

class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* owner) : TComponent(owner) {}
    ~TCommonDialog() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    virtual bool Execute() = 0;
    // Runs `run` with every other window of the thread disabled and this
    // dialog current; the active window is active again afterwards.
    BOOL TaskModalDialog(BOOL (*run)(void*), void* params);
    // Runs when the dialog is shown and, for the file dialogs, on every size
    // change of the child dialog.
    virtual void DoShow() {}

    HWND DialogWindow = nullptr;  // the hook's child dialog while shown
    const char16_t* TemplateName = nullptr;
    HINSTANCE TemplateModule = nullptr;
    HGLOBAL TemplateHandle = nullptr;  // a template in memory, before TemplateName
};

using TFileDialogEvent = TEvent<TObject*, int32_t>;

class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* owner) : TCommonDialog(owner) {}

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    // True with FileName, Files, FilterIndex and ReadOnly holding the result.
    bool Execute() override;
    // The name typed now, asked from the dialog while it shows; else FileName.
    std::u16string GetFileName() const;
    // The template's placeholder (1119) in the dialog's client coordinates.
    virtual RECT GetStaticRect() const;

    virtual void DoSelectionChange() { OnSelectionChange(this, 0); }
    virtual void DoFolderChange() { OnFolderChange(this); }
    virtual void DoTypeChange() { OnTypeChange(this, FilterIndex); }
    virtual bool IsSaveDialog() const { return false; }

    // The hook's share of the child dialog's messages.
    UINT_PTR HookMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    std::u16string FileName;
    TFileDialogEvent OnSelectionChange;
    TNotifyMethod OnFolderChange;
    TFileDialogEvent OnTypeChange;
    bool Initialised = false;
    int8_t FolderSlot = -1;  // one of the six remembered folders, -1 none
    std::u16string InitialDir;
    std::vector<std::u16string> Files;
    int32_t FilterIndex = 1;
    bool MultiSelect = false;
    bool ReadOnly = false;  // the extended dialogs offer the option and read it back
    std::string Title;      // UTF-8
    std::string Filter;     // UTF-8: "description|patterns|..." (patterns separated by ';')

private:
    void Place();
    bool placementPending = false;
    OPENFILENAMEW* shown = nullptr;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    bool IsSaveDialog() const override { return true; }
};

class TColorDialog : public TCommonDialog {
public:
    explicit TColorDialog(TComponent* owner) : TCommonDialog(owner) {}
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    bool Execute() override;
    COLORREF Color = 0;
};

// What the dialogs remember while the program runs: the six folders, the
// classic dialog's size in percent of the monitor, the 16 custom colours.
struct TCommonDialogMemory {
    std::array<std::u16string, 6> Folders;
    int32_t WidthPercent = 0, HeightPercent = 0;  // 0: not remembered
    std::array<COLORREF, 16> CustomColours{};
};
TCommonDialogMemory& CommonDialogMemory();

// The default extension of each filter pair: its patterns up to the first
// ';' with every '*' removed ("*.rtf" gives ".rtf", "*.*" gives ".").
std::vector<std::u16string> DefaultExtensions(std::string_view filter);
// The filter in the dialog's form: "|" made NUL, a final NUL added.
std::u16string SystemFilter(std::string_view filter);
// Moves a window to the centre of the monitor that holds the main window.
void CentreOnMonitor(HWND window);
// The rectangle of the monitor that holds the main window.
RECT MainMonitorRect();

// A dialog template translated in a language pack ("Dialogs\_<name>.txt",
// UTF-8 lines): empty lines and lines starting with ";" are skipped; fields
// are separated by "," outside double quotes and trimmed, and the first may
// be quoted. The first line holds the title, width and height (dialog
// units); each further line one control: text, x, y, width, height, style,
// extended style, id and class atom. The template has the style of the
// program's dialogs, its size at (0, 0), 8 points of the face "%F" and one
// item a control line. A number that does not parse or reads -1, a line of
// another field count, or a text, number or count past the bounds below
// rejects the whole text (nullopt).
inline constexpr size_t kMaxTranslatedTemplateBytes = size_t(256) << 10;
inline constexpr size_t kMaxTranslatedControls = 255;
inline constexpr size_t kMaxTranslatedText = 1024;  // UTF-16 units of a title or control text
std::optional<platform::user::TDialogTemplate> ParseTranslatedTemplate(std::string_view text);

// The template of the dialog `name` in a fixed global block (nullptr when
// there is none; the caller frees it): the language pack's translation when
// it is there and accepted, else the program's dialog resource of that
// name (in the text form above, or a binary template); the face "%F"
// becomes the interface font with its size in points.
HGLOBAL LoadDialogTemplate(std::u16string_view name);

}  // namespace vlx
