// The gallery's forms page ("forms"): a modal form of the framework, read
// from its text form, with a main menu, a scroll box and a left-aligned side
// pane with a pop-up menu, whose right edge the user drags to size it. It prints the menu commands it runs, where the
// sizing edge stands, the pane's width after each sizing and the modal
// result it ended with.
//
// The fields page ("fields"): a modal form with two pages, a measurement
// field in centimetres with spin arrows on the first and a list of zoom
// values on the second. It prints where the up arrow stands and, at the
// end, the field's value, the chosen zoom, the page and the modal result.

#include <string>

#include "tools/gallery/gallery.h"
#include "ui/framework/app.h"
#include "ui/framework/combo_box.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/ext_controls.h"
#include "ui/framework/forms.h"
#include "ui/framework/menus.h"
#include "ui/framework/std_controls.h"
#include "ui/framework/tab_controls.h"
#include "ui/framework/value_edit.h"

namespace vlx::gallery {

namespace {

TApp* formsApp = nullptr;
TForm* formsForm = nullptr;
TControl* pane = nullptr;

struct TFormsPrinter final : TObject {
    bool Said = false;
    void Command(TObject* sender) { Say("command %s", static_cast<TMenuItem*>(sender)->Name.c_str()); }
    void Resized(TObject* sender, int32_t& width) {
        static_cast<TControl*>(sender)->SetWidth(width);
        Say("width %d", int(width));
    }
    void Activated(TObject*) {
        if (Said) return;
        Said = true;
        const POINT p = pane->ClientToScreen(POINT{pane->Width - 1, pane->Height / 2});
        Say("edge %d %d %d", int(p.x), int(p.y), int(pane->Width));
    }
};
TFormsPrinter formsPrinter;

// The page's form, read from its text form (resources/forms/): a main
// menu, a pop-up menu on the left-aligned pane, a scroll box and a Cancel
// button.
class TFormsPageForm final : public TForm {
public:
    explicit TFormsPageForm(TComponent* owner) : TForm(owner) { ReadForm(); }
    static const TClassInfo& ClassInfo() {
        static const TMethodInfo methods[] = {TMethodInfo::Handler<&TFormsPageForm::CommandClick>("CommandClick")};
        static const TFieldInfo fields[] = {TFieldInfo::Field<&TFormsPageForm::Pane>("Pane")};
        static const TClassInfo info{"TFormsPageForm", &TForm::ClassInfo(), {}, methods, fields};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    void CommandClick(TObject* sender) { formsPrinter.Command(sender); }

    TPanel* Pane = nullptr;
};

}  // namespace

HWND BuildFormsPage() {
    RegisterFrameworkClasses();
    formsApp = new TApp();
    auto* form = new TFormsPageForm(nullptr);
    formsForm = form;
    pane = form->Pane;
    TSizingEdge& edge = pane->MakeSizingEdge();
    edge.Enabled = true;
    edge.MinWidth = 60;
    edge.MaxWidth = 300;
    edge.GripWidth = 2;
    edge.OnResized = {static_cast<TResizeEvent::TCode>(&TFormsPrinter::Resized), &formsPrinter};
    form->OnActivate = {static_cast<TNotifyMethod::TCode>(&TFormsPrinter::Activated), &formsPrinter};
    return form->GetHandle();
}

int RunFormsPage(HWND) {
    const int32_t result = formsForm->ShowModal();
    Say("modal %d", int(result));
    delete formsForm;
    delete formsApp;
    return 0;
}

// ---------------------------------------------------------------- fields

namespace {

TForm* fieldsForm = nullptr;
TPageControl* fieldsPages = nullptr;
TUpDownEdit* fieldsSize = nullptr;
TComboBox* fieldsZoom = nullptr;

struct TFieldsPrinter final : TObject {
    bool Said = false;
    void Activated(TObject*) {
        if (Said) return;
        Said = true;
        TUpDown* arrows = fieldsSize->UpDown;
        const POINT p = arrows->ClientToScreen(POINT{arrows->Width / 2, arrows->Height / 4});
        Say("up %d %d", int(p.x), int(p.y));
    }
};
TFieldsPrinter fieldsPrinter;

}  // namespace

HWND BuildFieldsPage() {
    formsApp = new TApp();
    auto* form = new TForm(nullptr);
    fieldsForm = form;
    form->SetCaption("vlxgallery fields");
    form->SetBounds(100, 100, 420, 260);
    fieldsPages = CreateChildControl<TPageControl>(form);
    fieldsPages->SetBounds(8, 8, 400, 180);
    auto* size = new TTabSheet(form);
    size->SetCaption("Size");
    size->SetPageControl(fieldsPages);
    auto* view = new TTabSheet(form);
    view->SetCaption("View");
    view->SetPageControl(fieldsPages);
    fieldsSize = new TUpDownEdit(form);
    fieldsSize->Name = "Measure";
    fieldsSize->SetParent(size);
    fieldsSize->SetBounds(10, 10, 100, 22);
    fieldsSize->Min = 0;
    fieldsSize->Max = 10000;
    fieldsSize->SetSepDigits(2);
    fieldsSize->SetTailString(" cm");
    fieldsSize->ReactToText = true;
    fieldsSize->SetValue(100);
    fieldsSize->AttachUpDown();
    fieldsSize->SetTabStop(true);
    fieldsZoom = new TComboBox(form);
    fieldsZoom->Name = "Zoom";
    fieldsZoom->SetParent(view);
    fieldsZoom->SetBounds(10, 10, 120, 22);
    fieldsZoom->SetStyle(csDropDownList);
    for (const char* zoom : {"50%", "100%", "200%"}) fieldsZoom->Items->Add(zoom);
    fieldsZoom->SetItemIndex(0);
    fieldsZoom->SetTabStop(true);
    fieldsPages->SetActivePage(size);
    auto* ok = CreateChildControl<TButton>(form);
    ok->SetBounds(240, 200, 80, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->ModalResult = mrOk;
    auto* cancel = CreateChildControl<TButton>(form);
    cancel->SetBounds(328, 200, 80, 25);
    cancel->SetCaption("Cancel");
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    form->SetActiveControl(fieldsSize);
    form->OnActivate = {static_cast<TNotifyMethod::TCode>(&TFieldsPrinter::Activated), &fieldsPrinter};
    return form->GetHandle();
}

int RunFieldsPage(HWND) {
    const int32_t result = fieldsForm->ShowModal();
    Say("value %d", int(fieldsSize->Value));
    Say("zoom %s", fieldsZoom->GetCaption().c_str());
    Say("page %d", int(fieldsPages->ActivePage ? fieldsPages->ActivePage->PageIndex() : -1));
    Say("modal %d", int(result));
    delete fieldsForm;
    delete formsApp;
    return 0;
}

}  // namespace vlx::gallery
