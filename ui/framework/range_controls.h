#pragma once
// Controls of a value in a range, over the window layer's common controls:
// track bars ("msctls_trackbar32"), progress bars ("msctls_progress32") and
// up-down arrows without a buddy ("msctls_updown32", the spin arrows of the
// value edits), which report each click as up or down.

#include <cstdint>
#include <functional>

#include "platform/user/control_defs.h"
#include "ui/framework/controls.h"

namespace vlx {

enum TTrackBarOrientation : uint8_t { trHorizontal = 0, trVertical = 1 };

class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // The position is held to [lo, hi]; no event.
    void SetParams(int32_t position, int32_t lo, int32_t hi);
    void SetRange(int32_t lo, int32_t hi) { SetParams(Position, lo, hi); }
    void SetPosition(int32_t value) { SetParams(value, Min, Max); }
    void SetOrientation(TTrackBarOrientation value);
    void SetFrequency(int32_t value);
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

    void FNScroll(TMessage& m);

    TTrackBarOrientation Orientation = trHorizontal;
    int32_t LineSize = 1;
    int32_t PageSize = 1;
    int32_t Min = 0;
    int32_t Max = 10;
    int32_t Frequency = 1;
    int32_t Position = 0;
    TNotifyMethod OnChange;

protected:
    void SetOrientationProperty(int32_t v) { SetOrientation(v ? trVertical : trHorizontal); }
    void SetMinProperty(int32_t v) { SetParams(Position, v, Max); }
    void SetMaxProperty(int32_t v) { SetParams(Position, Min, v); }
    void SetPositionProperty(int32_t v) { SetPosition(v); }
    void SetFrequencyProperty(int32_t v) { SetFrequency(v); }
};

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    int32_t GetPosition();
    void SetPosition(int32_t value);
    // A minimum lowered below the old one moves the position to it.
    void SetRange(int32_t lo, int32_t hi);
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

    int32_t Min = 0;
    int32_t Max = 100;
    int32_t Position = 0;

protected:
    void SetMinProperty(int32_t v) { SetRange(v, Max); }
    void SetMaxProperty(int32_t v) { SetRange(Min, v); }
    void SetPositionProperty(int32_t v) { SetPosition(v); }
};

enum TUpDownButton : uint8_t { btUp = 0, btDown = 1 };
using TUpDownClickEvent = std::function<void(TObject* sender, TUpDownButton button)>;

class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    virtual void Click(TUpDownButton button);
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

    void FNVScroll(TMessage& m);
    void WMSizeUpDown(TMessage& m);

    int16_t LastPos = 0;
    TUpDownClickEvent OnClick;
};

}  // namespace vlx
