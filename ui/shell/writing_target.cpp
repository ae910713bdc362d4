/*
 * Keeps a per-document goal for added text, measures progress towards it, and lets the user set it
 * in a modal dialog. Targets sit in one map keyed by document address, while a separate session
 * record remembers the last accepted amount and unit as the dialog's starting values. An accepted
 * dialog stores a baseline count, and each refresh pass then recounts the document and compares
 * the growth since that baseline with the amount. Reaching the amount stores a marker in the
 * progress, which stops further counting and keeps the sound from playing again.
 */
#include "ui/shell/writing_target.h"

#include <algorithm>
#include <map>
#include <memory>

#include "document/document.h"
#include "document/state_flags.h"
#include "document/statistics.h"
#include "foundation/numeric.h"
#include "platform/kernel/clock.h"
#include "ui/framework/combo_box.h"
#include "ui/framework/forms.h"
#include "ui/framework/std_controls.h"
#include "ui/framework/value_edit.h"
#include "ui/preferences/sound_manager.h"

namespace vlx {

std::function<bool(bool& checked, int32_t& amount, uint8_t& unit)> WritingTargetDialogHook;

namespace {

// Keys are compared as addresses and not dereferenced here, so an entry may outlive its document.
// Map nodes do not move, so a pointer to one target stays valid while others are added or erased.
std::map<const TDoc*, TWritingTarget>& Targets() {
    static std::map<const TDoc*, TWritingTarget> targets;
    return targets;
}

}  // namespace

TWritingTargetSession& WritingTargetSession() {
    static TWritingTargetSession session;
    return session;
}

// A null document yields nullptr even with create set, so only callers that hold a real document
// may dereference the result unchecked.
TWritingTarget* WritingTargetOf(const TDoc* doc, bool create) {
    if (!doc) return nullptr;
    auto& targets = Targets();
    const auto it = targets.find(doc);
    if (it != targets.end()) return &it->second;
    return create ? &targets[doc] : nullptr;
}

// Needed because a new document can be allocated at the address of a closed one and would
// otherwise inherit its target.
void ForgetClosedWritingTargets(const std::vector<TDoc*>& open) {
    auto& targets = Targets();
    for (auto it = targets.begin(); it != targets.end();)
        if (std::find(open.begin(), open.end(), it->first) == open.end())
            it = targets.erase(it);
        else
            ++it;
}

int64_t CountOfUnit(const DocStatistics& stats, uint8_t unit) {
    switch (unit) {
        case kTargetCharsWithoutSpaces: return stats.CharsWithoutSpaces;
        case kTargetCharsWithSpaces: return stats.CharsWithSpaces;
        default: return stats.Words;
    }
}

// Clearing only zeroes the amount; the next accepted target then sees 0 and takes a fresh
// baseline. The range is checked in 64 bits before narrowing, and a rejected call changes neither
// the target nor the session.
bool AcceptWritingTarget(TWritingTarget& target, bool checked, int64_t amount, uint8_t unit,
                         const std::function<int64_t(uint8_t unit)>& countOf) {
    if (!checked) {
        target.Amount = 0;
        return true;
    }
    if (amount < kMinWritingTarget || amount > kMaxWritingTarget || unit > kTargetWords) return false;
    if (target.Amount == 0 || target.Unit != unit) {
        target.Progress = 0;
        const int64_t count = countOf ? countOf(unit) : 0;
        target.Baseline = int32_t(std::clamp<int64_t>(count, 0, INT32_MAX));
    }
    target.Amount = int32_t(amount);
    target.Unit = unit;
    WritingTargetSession().LastAmount = target.Amount;
    WritingTargetSession().LastUnit = unit;
    return true;
}

bool UpdateWritingTarget(TWritingTarget& target, int64_t count) {
    if (target.Amount <= 0 || target.Progress == kWritingTargetReached) return false;
    // The upper bound stops one short of INT32_MAX because that value is kWritingTargetReached.
    // With baseline 1200 and amount 500, a count of 1650 gives progress 450, and 1700 gives 500,
    // which reaches the target. Deleting text below the baseline makes the progress negative.
    const int64_t progress = std::clamp<int64_t>(count - target.Baseline, INT32_MIN, INT32_MAX - 1);
    if (progress >= target.Amount) {
        target.Progress = kWritingTargetReached;
        return true;
    }
    target.Progress = int32_t(progress);
    return false;
}

int64_t DocumentCountOfUnit(TDoc& doc, uint8_t unit) {
    // The cheap count of the background pass; the selection (if any) is
    // set aside so that the whole document is counted.
    DocStatistics stats;
    TStateFlag cheap(doc, kStateStatisticsBackground);
    if (doc.HasSelection()) {
        // The caret is saved before the selection is cleared and written back last, after the
        // selection is restored, so the count leaves both as they were.
        const TDocPos caret = doc.Caret;
        TPooledFragment saved(AcquireFragment());
        saved->Assign(*doc.Selection);
        doc.Selection->Clear();
        doc.Statistics(false, stats);
        doc.Selection->Assign(*saved);
        doc.Caret = caret;
    } else {
        doc.Statistics(false, stats);
    }
    return CountOfUnit(stats, unit);
}

void RefreshWritingTarget(TDoc& doc) {
    TWritingTarget* target = WritingTargetOf(&doc, false);
    if (!target || target->Amount <= 0 || target->Progress == kWritingTargetReached) return;
    const uint32_t operation = doc.LastOperationId();
    const uint32_t now = GetTickCount();
    // A new operation id forces a recount at once; the same id waits until 500 ms have passed. The
    // unsigned subtraction survives the tick counter wrapping: from 0xFFFFFF9C to 100 is 200 ms.
    // Counted guards the first pass, when the zero fields could match by chance.
    if (target->Counted && operation == target->CountedOperation && now - target->CountedTick < 500) return;
    target->Counted = true;
    target->CountedOperation = operation;
    target->CountedTick = now;
    if (UpdateWritingTarget(*target, DocumentCountOfUnit(doc, target->Unit))) PlayEventSound(kWritingTargetSound);
}

// ---- the dialog ----

namespace {

// Scales a length designed for 96 dpi to the system's dpi: at 144 dpi, 12 becomes 18.
int32_t Dpi(int32_t n) { return MulDiv(n, int32_t(GetDpiForSystem()), 96); }

// The form edits no target itself. It copies the input into Checked, Amount and Unit when OK
// succeeds, and the caller reads them only after mrOk.
class TTargetForm final : public TForm {
public:
    TTargetForm(bool checked, int32_t amount, uint8_t unit) : TForm(nullptr) {
        SetBorderStyle(bsDialog);
        BorderIcons = biSystemMenu;
        SetCaption("Writing Target");
        const int32_t margin = Dpi(12);
        SetClientWidth(Dpi(330));
        SetClientHeight(Dpi(220));
        ChkBx = CreateChildControl<TCheckBox>(this);
        ChkBx->Name = "ChkBx";
        ChkBx->SetCaption("&Set the target amount of text that you want\rto add to the document:");
        ChkBx->Font->SetStyle(fsBold);
        ChkBx->SetBounds(margin, margin, Dpi(306), Dpi(48));
        ChkBx->OnClick = {static_cast<TNotifyMethod::TCode>(&TTargetForm::ChkBxClick), this};
        Edt = CreateChildControl<TUpDownEdit>(this);
        Edt->Name = "Edt";
        Edt->Min = kMinWritingTarget;
        Edt->Max = kMaxWritingTarget;
        Edt->SetSepDigits(0);
        Edt->SetBounds(Dpi(30), Dpi(66), Dpi(90), Dpi(23));
        Edt->SetValue(amount);
        CmbBx = CreateChildControl<TComboBox>(this);
        CmbBx->Name = "CmbBx";
        CmbBx->SetStyle(csDropDownList);
        CmbBx->SetBounds(Dpi(130), Dpi(66), Dpi(188), Dpi(23));
        // The order of the items must match TTargetUnit, since the item index is used directly as
        // the unit.
        CmbBx->Items->Add("characters (without spaces)");
        CmbBx->Items->Add("characters (with spaces)");
        CmbBx->Items->Add("words");
        CmbBx->SetItemIndex(std::min<int32_t>(unit, 2));
        auto* label = CreateChildControl<TLabel>(this);
        label->Name = "Label";
        label->SetAutoSize(false);
        label->SetBounds(margin, Dpi(104), Dpi(306), Dpi(56));
        label->SetCaption(
                "Progress towards the target will be indicated through the corresponding section of the "
                "status bar.");
        auto* ok = CreateChildControl<TButton>(this);
        ok->Name = "OK";
        ok->SetCaption("OK");
        ok->SetBounds(Dpi(150), Dpi(180), Dpi(80), Dpi(25));
        ok->SetDefault(true);
        ok->OnClick = {static_cast<TNotifyMethod::TCode>(&TTargetForm::OkClick), this};
        auto* cancel = CreateChildControl<TButton>(this);
        cancel->Name = "Cancel";
        cancel->SetCaption("Cancel");
        cancel->SetBounds(Dpi(238), Dpi(180), Dpi(80), Dpi(25));
        cancel->Cancel = true;
        cancel->ModalResult = mrCancel;
        ChkBx->SetChecked(checked);
        // Called directly so that the edit and the list start enabled or disabled to match the
        // box; both controls must exist by now.
        ChkBxClick(nullptr);
    }
    static const TClassInfo& ClassInfo() {
        static const TClassInfo info{"TTargetForm", &TForm::ClassInfo()};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void ChkBxClick(TObject*) {
        const bool on = ChkBx->GetChecked();
        Edt->SetEnabled(on);
        CmbBx->SetEnabled(on);
    }
    // Returning early leaves ModalResult unset, which keeps the dialog open. With the box cleared
    // the number is not parsed, and Amount becomes 0.
    void OkClick(TObject*) {
        int32_t value = 0;
        // A checked box needs a valid number: the dialog stays open.
        // The number as it stands in the box (no grouping, no unit).
        if (ChkBx->GetChecked() &&
            (!TextToValue(Edt->GetCaption(), value) || value < kMinWritingTarget || value > kMaxWritingTarget))
            return;
        Checked = ChkBx->GetChecked();
        Amount = value;
        // An index of -1, meaning nothing selected, is clamped to 0.
        Unit = uint8_t(std::clamp(CmbBx->GetItemIndex(), 0, 2));
        ModalResult = mrOk;
    }

    // What was accepted.
    bool Checked = false;
    int32_t Amount = 0;
    uint8_t Unit = 0;

    TCheckBox* ChkBx = nullptr;
    TUpDownEdit* Edt = nullptr;
    TComboBox* CmbBx = nullptr;
};

}  // namespace

bool ShowWritingTargetDialog(TDoc& doc) {
    // Looked up without creating, so cancelling adds no entry to the map.
    TWritingTarget* target = WritingTargetOf(&doc, false);
    const TWritingTargetSession& session = WritingTargetSession();
    bool checked = target && target->Amount > 0;
    int32_t amount = checked ? target->Amount : session.LastAmount;
    uint8_t unit = checked ? target->Unit : session.LastUnit;
    if (WritingTargetDialogHook) {
        if (!WritingTargetDialogHook(checked, amount, unit)) return false;
    } else {
        auto form = std::make_unique<TTargetForm>(checked, amount, unit);
        if (form->ShowModal() != mrOk) return false;
        checked = form->Checked;
        if (checked) {
            amount = form->Amount;
            unit = form->Unit;
        }
    }
    // The entry is created only after acceptance. Accepting a cleared box also leaves an entry,
    // but its amount of 0 counts as no target.
    TWritingTarget& t = *WritingTargetOf(&doc, true);
    // The document is counted only if a baseline is needed, that is, for a new target or a changed
    // unit.
    return AcceptWritingTarget(t, checked, amount, unit, [&doc](uint8_t u) { return DocumentCountOfUnit(doc, u); });
}

}  // namespace vlx
