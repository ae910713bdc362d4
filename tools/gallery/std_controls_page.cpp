// The gallery's pages of the framework's standard controls: a modal form of
// labels, an edit, a check box, radio buttons, a list box and OK/Cancel
// buttons run by the application object ("stdcontrols"), and the program's
// message box asking Yes/No/Cancel ("messages"). Each prints what its
// controls report and the modal result it ended with.

#include <string>

#include "foundation/unicode.h"
#include "tools/gallery/gallery.h"
#include "ui/framework/app.h"
#include "ui/framework/ext_controls.h"
#include "ui/framework/forms.h"
#include "ui/framework/message_dlg.h"
#include "ui/framework/std_controls.h"

namespace vlx::gallery {

namespace {

TApp* pageApp = nullptr;
TForm* pageForm = nullptr;

// Prints the controls' events.
struct TStdPrinter final : TObject {
    void Changed(TObject* sender) {
        if (auto* edit = dynamic_cast<TEdit*>(sender)) Say("edit %s", edit->GetCaption().c_str());
    }
    void Clicked(TObject* sender) {
        if (auto* box = dynamic_cast<TCheckBox*>(sender)) Say("check %d", int(box->State));
        if (auto* radio = dynamic_cast<TRadioButton*>(sender)) Say("radio %s", radio->Name.c_str());
        if (auto* list = dynamic_cast<TListBox*>(sender))
            Say("list %d %s", list->GetItemIndex(), list->GetSelectedUtf8Text().c_str());
    }
    void Entered(TObject* sender) {
        if (auto* c = dynamic_cast<TComponent*>(sender)) Say("enter %s", c->Name.c_str());
    }
};
TStdPrinter printer;

void SayBounds(TControl* c) {
    POINT p = c->ClientToScreen(POINT{0, 0});
    Say("control %s %d %d %d %d", c->Name.c_str(), int(p.x), int(p.y), int(p.x + c->Width), int(p.y + c->Height));
}

// Where the controls stand once the form shows (it centres itself).
struct TPlaces final : TObject {
    bool Said = false;
    void Activated(TObject*) {
        if (Said) return;
        Said = true;
        for (int32_t i = 0; i < pageForm->GetControlCount(); ++i) SayBounds(pageForm->GetControl(i));
    }
};
TPlaces places;

template <class T>
T* Add(TForm* form, const char* name, int32_t left, int32_t top, const char* caption) {
    auto* c = CreateChildControl<T>(form);
    c->Name = name;
    c->SetPosition(left, top);
    if (caption) c->SetCaption(caption);
    c->OnClick = {static_cast<TNotifyMethod::TCode>(&TStdPrinter::Clicked), &printer};
    c->OnEnter = {static_cast<TNotifyMethod::TCode>(&TStdPrinter::Entered), &printer};
    return c;
}

}  // namespace

HWND BuildStdControlsPage() {
    pageApp = new TApp();
    auto* form = new TForm(nullptr);
    pageForm = form;
    form->SetCaption("vlxgallery stdcontrols");
    form->SetBounds(100, 100, 380, 260);
    auto* label = Add<TLabel>(form, "NameLabel", 10, 12, "&Name:");
    auto* edit = Add<TEdit>(form, "Name", 80, 10, nullptr);
    edit->SetWidth(150);
    edit->OnChange = {static_cast<TNotifyMethod::TCode>(&TStdPrinter::Changed), &printer};
    label->SetFocusControl(edit);
    Add<TCheckBox>(form, "Keep", 10, 50, "&Keep a copy");
    Add<TRadioButton>(form, "A", 10, 80, "Option &A")->SetChecked(true);
    Add<TRadioButton>(form, "B", 10, 105, "Option &B");
    auto* list = Add<TListBox>(form, "List", 240, 10, nullptr);
    list->SetBounds(240, 10, 120, 120);
    for (const char* s : {"Alpha", "Bravo", "Charlie", "Delta"}) list->Items->Add(s);
    auto* ok = Add<TButton>(form, "Ok", 200, 190, "OK");
    ok->SetDefault(true);
    ok->ModalResult = mrOk;
    auto* cancel = Add<TButton>(form, "Cancel", 285, 190, "Cancel");
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    form->SetActiveControl(edit);
    form->OnActivate = {static_cast<TNotifyMethod::TCode>(&TPlaces::Activated), &places};
    return form->GetHandle();
}

int RunStdControlsPage(HWND) {
    const int32_t result = pageForm->ShowModal();
    Say("modal %d", int(result));
    delete pageForm;
    delete pageApp;
    return 0;
}

// Where the message box's icon and buttons stand, once it shows.
struct TBoxPlaces final : TObject {
    bool Said = false;
    void Idle(TObject*) {
        auto* box = dynamic_cast<TMessageDlgForm*>(FindControl(GetActiveWindow()));
        if (Said || !box || !IsWindowVisible(box->WindowHandle)) return;
        Said = true;
        if (box->Icon) {
            POINT p = box->Icon->ClientToScreen(POINT{0, 0});
            Say("icon %d %d %d %d", int(p.x), int(p.y), int(p.x + box->Icon->Width), int(p.y + box->Icon->Height));
        }
        for (TButton* b : box->Buttons) {
            POINT p = b->ClientToScreen(POINT{0, 0});
            Say("button %s %d %d %d %d %d", b->GetCaption().c_str(), b->Default ? 1 : 0, int(p.x), int(p.y),
                int(p.x + b->Width), int(p.y + b->Height));
        }
    }
};
TBoxPlaces boxPlaces;

// The message box needs the application object only while it shows.
HWND BuildMessagesPage() {
    pageApp = new TApp();
    pageApp->OnIdle = {static_cast<TNotifyMethod::TCode>(&TBoxPlaces::Idle), &boxPlaces};
    // The gallery ends when this window goes.
    pageForm = new TForm(nullptr);
    pageForm->SetCaption("vlxgallery messages");
    pageForm->SetBounds(40, 40, 200, 100);
    return pageForm->GetHandle();
}

int RunMessagesPage(HWND) {
    TMessageDlgRequest request;
    request.Text = "Save the changes to \"Letter.rtf\"?";
    request.Kind = 3;
    request.Buttons = 11;
    Say("answer %d", int(MessageDlg(request)));
    delete pageForm;
    delete pageApp;
    return 0;
}

}  // namespace vlx::gallery
