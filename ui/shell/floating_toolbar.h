#pragma once
// Small windows of the main window: the floating "Select object" toolbar
// that "Select browse object" (4227) opens beside the document window's
// vertical scroll bar, and the full-list preview (a "Full preview" button
// over list items whose previews are cut off, and the borderless form it
// opens).

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/framework/std_dialogs.h"

namespace vlx {

class TCommandBar;
class TCommandBarButton;
struct TToolbarMetrics;

// The command list of a floating toolbar kind (-1 a new row, 0 the end).
std::vector<int32_t> FloatingToolbarCommands(uint8_t kind);
// The client size of a kind's toolbar: the widest row of buttons and gaps,
// the rows' height.
SIZE FloatingToolbarClientSize(uint8_t kind, const TToolbarMetrics& metrics);
// Where the toolbar's window goes: its right edge at the browse button's
// right edge, its top at the button's top but not so low that the window
// leaves the work area at the bottom.
POINT FloatingToolbarPosition(const RECT& browseButton, SIZE windowSize, const RECT& workArea);

class TFloatingToolbar final : public TFormEx {
public:
    TFloatingToolbar(TComponent* owner, uint8_t kind);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // Puts the toolbar at its place beside the browse button (screen
    // rectangle) and keeps that place.
    void PlaceAt(const RECT& browseButton, const RECT& workArea);

    bool PreviewKey(TMessage& keyMessage) override;
    void Deactivate() override;
    void WMNCActivateToolbar(TMessage& m);
    void WMMouseActivateToolbar(TMessage& m);
    void WMWindowPosChangingToolbar(TMessage& m);

    uint8_t Kind = 0;
    TCommandBar* Bar = nullptr;
    int32_t StoredLeft = 0;
    int32_t StoredTop = 0;
    // Whether a document is active (the toolbar then keeps its place);
    // the main window answers.
    static std::function<bool()> DocumentActive;
    // Told when the toolbar hides: the document window's scroll bar forgets
    // its pressed part and repaints.
    static std::function<void()> Hidden;
};

// The floating toolbar (made on first use with make set); nullptr before.
TFloatingToolbar* FloatingToolbar(bool make);
// Command 4227: the toolbar beside the browse button (screen rectangle),
// shown with its buttons refreshed.
void ShowBrowseObjectToolbar(const RECT& browseButton);
// Frees the floating toolbar (main window's end, tests).
void FreeFloatingToolbar();

// ---- full-list previews

// What a registration's test answers for the mouse: the preview button's
// screen position, the preview area's size and the item data (the item's
// rectangle left, top, right, bottom, the height of the item row above the
// anchor, and two values of the registration's own).
struct THoverPreviewItem {
    POINT ButtonPosition{};
    SIZE PreviewSize{};
    std::array<int32_t, 7> Data{};
};
inline constexpr int32_t kPreviewRowHeight = 4;

class TFullListPreviewForm;

// A registration of a window whose items may show a full preview.
struct THoverPreview {
    TControl* Control = nullptr;
    // Whether a preview button is wanted for the mouse at a screen point.
    std::function<bool(POINT mouse, THoverPreviewItem& item)> Test;
    // Paints the full preview of an item into the preview form.
    std::function<void(TFullListPreviewForm& form, const std::array<int32_t, 7>& data)> Paint;
};

// Where the preview form goes: the item rectangle's size plus 2, its left
// at the anchor x - 1 and its top at the anchor y less the row height less
// 1, moved to stay inside the work area.
RECT FullPreviewRect(POINT anchor, const std::array<int32_t, 7>& data, const RECT& workArea);

class TFullListPreviewButtonForm final : public TForm {
public:
    TFullListPreviewButtonForm();

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void CreateParams(TCreateParams& params) override;
    void WMMouseActivateButton(TMessage& m);
    void ButtonClick(TObject* sender);
    // Opens the full preview of the stored item.
    void ShowFullPreview();

    const THoverPreview* Registration = nullptr;
    POINT Anchor{};
    std::array<int32_t, 7> Data{};
    // The full-preview glyph in the command bars' button look.
    TCommandBarButton* Button = nullptr;
};

class TFullListPreviewForm final : public TForm {
public:
    TFullListPreviewForm();
    ~TFullListPreviewForm() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    bool PreviewKey(TMessage& keyMessage) override;
    void Deactivate() override;
    void WMLButtonDownPreview(TMessage& m);
    void WMKeyDownPreview(TMessage& m);

    const THoverPreview* Registration = nullptr;
    std::array<int32_t, 7> Data{};
};

// The registrations (the bullets and numbering dialog and the lists panel's
// gallery add theirs) and the global forms.
void AddHoverPreview(const THoverPreview* registration);
void RemoveHoverPreview(const THoverPreview* registration);
TFullListPreviewButtonForm* FullListPreviewButton(bool make);
TFullListPreviewForm* OpenFullListPreview();
// The idle step: shows the preview button for the first registration that
// wants one at the mouse (screen point), hides it when none does.
void UpdateHoverPreviews(POINT mouse);
// The work area the previews stay in (the main window's monitor); the
// primary monitor's when unset.
extern std::function<RECT()> PreviewWorkAreaHook;
void FreeFullListPreviews();

}  // namespace vlx
