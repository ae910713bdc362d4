#pragma once
// The program's open and save dialogs: the system's file dialog with a
// preview of the selected file beside it (the document's text, its pages,
// its properties, or a picture), a combo box of recently used folders
// below it, and an option ("Open as read-only" or "Move file"). The
// document layer opens and lays out previewed documents through
// OpenPreviewDocument; the framework itself knows no document.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/settings_storage.h"
#include "ui/framework/combo_box.h"
#include "ui/framework/common_dialogs.h"
#include "ui/framework/ext_controls.h"
#include "ui/framework/std_controls.h"

namespace vlx {

class TPicture;

// The preview modes, one for all dialogs.
inline constexpr uint8_t kPreviewOff = 0;
inline constexpr uint8_t kPreviewReadable = 1;
inline constexpr uint8_t kPreviewPageLayout = 2;
inline constexpr uint8_t kPreviewProperties = 3;
uint8_t& FilePreviewMode();

// A document laid out for a preview.
class TPreviewDocument {
public:
    virtual ~TPreviewDocument() = default;
    // The laid-out size in pixels.
    virtual int32_t Width() = 0;
    virtual int32_t Height() = 0;
    // Paints the pages that meet `area` (device coordinates of dc) with
    // the document's top-left corner at (x, y), on the view's background.
    virtual void Paint(HDC dc, int32_t x, int32_t y, const RECT& area) = 0;
};

struct TPreviewRequest {
    std::u16string FileName;  // a file that exists; a shortcut's target already taken
    int32_t FilterIndex = 1;  // of the dialog
    bool SaveDialog = false;  // the save dialog's filters name savable formats
    uint8_t Mode = kPreviewReadable;
    int32_t Width = 0, Height = 0;  // the preview's pixels, the scroll bar's width taken off
    bool FullSize = false;          // pages at 100 % for the full-size preview
};

// Opens and lays out a document for a preview; nullptr when it does not
// open (bounded as opening is: a hostile file shows no preview). The
// document window installs it at start-up; while it is empty documents
// show no preview.
extern std::function<std::unique_ptr<TPreviewDocument>(const TPreviewRequest&)> OpenPreviewDocument;

// Marks the main window busy while a preview opens a document (true) and
// ready again (false); the main window sets it, nothing is shown until then.
extern std::function<void(bool busy)> MainWindowBusyHook;

// The picture preview refuses pictures of more pixels than this.
inline constexpr int64_t kMaxPreviewPicturePixels = int64_t(64) << 20;

class TExOpenDialog;

class TFilePreviewPanel : public TPanel {
public:
    explicit TFilePreviewPanel(TExOpenDialog* dialog);
    ~TFilePreviewPanel() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    // Bounds in the dialog; lays out the mode box, the label and the zoom
    // button.
    void Place(const RECT& rect);
    void ShowFile(const std::u16string& name);
    void ModeChanged(TObject* sender);
    void PaintPreview(TObject* sender);
    void ScrollChanged(TObject* sender);
    void PaintBoxClick(TObject* sender);
    // The full-size preview (the zoom button, a double click): the picture,
    // or the document's pages at 100 %; nothing without content or for
    // the properties.
    void OpenFullPreview(TObject* sender);
    // Forgets the previewed file and frees the documents.
    void Forget();

    bool SetUp = false;
    bool Busy = false;
    RECT LastRect{};
    bool PictureMode = false;
    bool HasContent = false;
    std::u16string PreviewedName;
    TComboBox* ModeCombo = nullptr;
    TLabel* InfoLabel = nullptr;
    TControl* ZoomButton = nullptr;  // hint "Preview", the full-preview glyph (MakeGlyphButton)
    TPanel* InnerPanel = nullptr;
    TPaintBox* PaintBox = nullptr;
    TScrollBar95* ScrollBar = nullptr;
    std::unique_ptr<TPreviewDocument> Document;
    std::unique_ptr<TPreviewDocument> FullDocument;
    TPicture* Picture = nullptr;
    std::u16string NoneText = u"(None)";

private:
    TExOpenDialog* dialog;
    RECT TargetRect();
    void ShowContent();
};

class TExOpenDialog : public TOpenDialog {
public:
    explicit TExOpenDialog(TComponent* owner);
    ~TExOpenDialog() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    bool Execute() override;
    void DoShow() override;
    void DoSelectionChange() override;
    void DoFolderChange() override;
    void DoTypeChange() override;
    void FolderComboClick(TObject* sender);
    void RememberFolder();
    // "OPENDOC_NOPREVIEW" without a preview; "OPENDOC" on a monitor
    // narrower than 1024 pixels, else "OPENDOC_HIRES".
    const char16_t* PreviewTemplateName() const;

    bool TypedNameSaved = false;
    TFilePreviewPanel* PreviewPanel = nullptr;
    TPanel* BottomPanel = nullptr;
    TLabel* FolderLabel = nullptr;
    TComboBox* FolderCombo = nullptr;
    TCheckBox* OptionBox = nullptr;
    std::u16string SavedTypedName;
    TFileList* History = nullptr;  // the documents' or the pictures' folders
    bool PictureMode = false;
    bool SkipNextPreview = false;
    bool PreviewWanted = true;
    bool OptionOffered = true;  // the read-only option, or the save dialog's move option
    bool ShownOnce = false;

private:
    void PreviewTypedName();
};

class TExSaveDialog : public TExOpenDialog {
public:
    explicit TExSaveDialog(TComponent* owner) : TExOpenDialog(owner) { OptionOffered = false; }
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    bool IsSaveDialog() const override { return true; }
};

// The folder combo's items: the history's folders, shortened to the
// panel, then (with a history) a dash line, "Remove Obsolete" and
// "Remove All", and last "Edit History List...".
void FillFolderCombo(TExOpenDialog& dialog);

// Draws a picture into the paint box: centred when it fits, else scaled
// down (each side at least 2 pixels) and centred; "(None)" right-aligned
// without one.
void DrawFittedPicture(TPicture* picture, TPaintBox* box, const std::u16string& noneText);

// A picture in a modal window of its own: sizeable, fitted to the monitor
// with "Preview (zoom: %d%%)" as its caption (maximised when it fits at
// more than 100 %), or borderless and maximised. Escape or a click closes.
void ShowImagePreview(TPicture* picture, const std::u16string& path, bool sizeable);
// A document's pages in a borderless maximised window with scroll bars;
// Escape or a click closes, the keys scroll.
void ShowDocPreview(TPreviewDocument& document);

// Edits a folder history in "Edit Folder History List"; true on OK, with
// the list and its locked flag copied back.
bool EditFolderHistory(TFileList& history);

}  // namespace vlx
