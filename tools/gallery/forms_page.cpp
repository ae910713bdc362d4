// The gallery's forms page ("forms"): a modal form of the framework with a
// main menu, a scroll box and a left-aligned side pane whose right edge the
// user drags to size it. It prints the menu commands it runs, where the
// sizing edge stands, the pane's width after each sizing and the modal
// result it ended with.

#include <string>

#include "tools/gallery/gallery.h"
#include "ui/framework/app.h"
#include "ui/framework/forms.h"
#include "ui/framework/menus.h"
#include "ui/framework/std_controls.h"

namespace vlx::gallery {

namespace {

TApp* formsApp = nullptr;
TForm* formsForm = nullptr;
TCustomControl* pane = nullptr;

class TPane final : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    void Paint() override { Canvas->FillRectWithColor(0xC0E0C0, GetClientRect()); }
};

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
        Say("edge %d %d", int(p.x), int(p.y));
    }
};
TFormsPrinter formsPrinter;

TMenuItem* AddItem(TComponent* owner, TMenuItem* parent, const char* name, const char* caption) {
    auto* item = new TMenuItem(owner);
    item->Name = name;
    item->Caption = caption;
    item->OnClick = {static_cast<TNotifyMethod::TCode>(&TFormsPrinter::Command), &formsPrinter};
    parent->Add(item);
    return item;
}

}  // namespace

HWND BuildFormsPage() {
    formsApp = new TApp();
    auto* form = new TForm(nullptr);
    formsForm = form;
    form->SetCaption("vlxgallery forms");
    form->SetBounds(100, 100, 480, 300);
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->Caption = "&File";
    menu->Items->Add(file);
    AddItem(form, file, "Run", "&Run");
    AddItem(form, file, "Stop", "&Stop");
    form->SetMenu(menu);
    pane = CreateChildControl<TPane>(form);
    pane->Name = "Pane";
    pane->SetWidth(120);
    pane->SetAlign(alLeft);
    TSizingEdge& edge = pane->MakeSizingEdge();
    edge.Enabled = true;
    edge.MinWidth = 60;
    edge.MaxWidth = 300;
    edge.GripWidth = 2;
    edge.OnResized = {static_cast<TResizeEvent::TCode>(&TFormsPrinter::Resized), &formsPrinter};
    auto* box = CreateChildControl<TScrollBox>(form);
    box->Name = "Box";
    box->SetBounds(140, 10, 200, 150);
    auto* cancel = CreateChildControl<TButton>(form);
    cancel->Name = "Cancel";
    cancel->SetBounds(380, 230, 80, 25);
    cancel->SetCaption("Cancel");
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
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

}  // namespace vlx::gallery
