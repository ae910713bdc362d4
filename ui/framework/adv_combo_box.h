#pragma once
// TAdvComboBox: a combo box that opens its list with Up and Down, applies
// nothing while the user browses the open list, plays the drop-down sound
// and reports the list's closing. TComboBoxHint: a preview beside such a
// box's open list, repainted by its owner's routine whenever the
// highlighted item changes (a sample of a font or a style).
//
//   auto* preview = new TComboBoxHint(form);
//   preview->CreateFor(box, {static_cast<TNotifyMethod::TCode>(&TMyForm::PaintSample), form}, 200, 60);

#include <cstdint>

#include "ui/framework/combo_box.h"
#include "ui/framework/custom_controls.h"

namespace vlx {

// The program's event sound of a list dropping down.
inline constexpr int32_t kSoundDropDown = 410;

class TAdvComboBox : public TComboBox {
public:
    explicit TAdvComboBox(TComponent* owner) : TComboBox(owner) {}

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void ComboWndProc(TMessage& message, HWND child, WNDPROC oldProc) override;
    void DropDown() override;
    void WndProc(TMessage& message) override;

    int32_t SkipSelChange = 0;  // selection changes still to be ignored
    TNotifyMethod OnCloseUp;
};

class TComboBoxHint : public THintWindow {
public:
    explicit TComboBoxHint(TComponent* owner) : THintWindow(owner) {}
    ~TComboBoxHint() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    // Hooks the box: its drop-down shows the preview, its close-up hides
    // it. paint draws the preview on the window's canvas.
    void CreateFor(TAdvComboBox* combo, TNotifyMethod paint, int32_t width, int32_t height);
    void ShowPreview(TObject* sender);
    void HidePreview(TObject* sender);
    // One idle pass while shown: repaints when the highlighted item changed.
    void Poll(TObject* sender);
    void Paint() override;

    TNotifyMethod OnPaintPreview;
    int32_t LastIndex = -1;
    int32_t PreviewWidth = 0, PreviewHeight = 0;
    TAdvComboBox* Combo = nullptr;

private:
    TNotifyMethod PollHandler() { return {static_cast<TNotifyMethod::TCode>(&TComboBoxHint::Poll), this}; }
    bool idleJoined = false;
};

}  // namespace vlx
