// The program's message-box form.

#include "ui/framework/message_dlg.h"

#include <algorithm>
#include <memory>

#include "foundation/message_boxes.h"
#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "ui/framework/app.h"
#include "ui/framework/ext_controls.h"
#include "ui/framework/rich_viewer.h"
#include "ui/framework/std_controls.h"

namespace vlx {

namespace {

// Shows a message as a modal form and turns the way it was closed into an answer. MessageDlg
// builds the form from a request, runs it and reads the result back. The form's constructor does
// the first layout and measures the text early, because the other sizes and positions follow from
// it. ButtonClick and CheckClick serve the check box of optional messages and leave the answer to
// remember in SwitchedOffAnswer. InstallMessageBoxes ties this to MessageBoxHook. A button is
// known by its bit number, which also indexes the captions here.
constexpr std::string_view kButtonCaptions[kMessageButtonCount] = {
        "&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help"};
constexpr int32_t kBitYes = 0, kBitNo = 1, kBitOK = 2, kBitCancel = 3, kBitRetry = 5;

// Scales a length given for 96 dpi to the system's dpi: at 144 dpi, Dpi(12) is 18.
int32_t Dpi(int32_t n) { return MulDiv(n, int32_t(GetDpiForSystem()), 96); }

bool Has(uint16_t set, int32_t bit) { return (set >> bit) & 1; }

// Doubles each "&", since a label takes a single one as the mark of a shortcut letter and would
// not show it.
std::u16string EscapeAmpersands(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        out.push_back(c);
        if (c == u'&') out.push_back(u'&');
    }
    return out;
}

// A "\r" without a "\n" after it becomes "\r\n", the line break an edit control needs; existing
// pairs stay as they are, so "a\rb\r\nc" gives "a\r\nb\r\nc".
std::u16string WithCrLf(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')) {
            out += u"\r\n";
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Without a main window handle, main stays null and the flag selects the primary monitor.
RECT WorkAreaOfMainWindow() {
    HWND main = nullptr;
    if (TApp* app = Application(); app && app->MainForm && app->MainForm->HandleAllocated())
        main = app->MainForm->WindowHandle;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

}  // namespace

std::string_view MessageButtonCaption(int32_t bit) {
    return bit >= 0 && bit < kMessageButtonCount ? kButtonCaptions[bit] : std::string_view();
}

std::string_view MessageKindCaption(uint8_t kind) {
    switch (kind) {
        case 0: return "Warning";
        case 1: return "Error";
        case 2: return "Information";
        case 3: return "Confirm";
        default: return {};
    }
}

std::u16string MessageDisplayText(std::string_view text) {
    // A UTF-8 character takes at most 4 bytes, so cutting here first spares converting a huge text
    // without losing anything that would be shown.
    std::u16string wide = Utf8ToUtf16(text.substr(0, kMaxMessageChars * 4));
    if (wide.size() > kMaxMessageChars) {
        wide.resize(kMaxMessageChars);
        wide += u"\u2026";
    }
    for (size_t i = 0; i < wide.size(); ++i) {
        char16_t& c = wide[i];
        // This runs before the space test below, so a control character in front of "!" also ends
        // up as a no-break space. Without that space, word wrapping could put the mark alone on
        // the next line.
        if (c < 0x20 && c != u'\r' && c != u'\n' && c != u'\t') c = u' ';
        if (c == u' ' && i + 1 < wide.size() && (wide[i + 1] == u'!' || wide[i + 1] == u':' || wide[i + 1] == u'?'))
            c = u'\u00A0';
    }
    return wide;
}

// ---------------------------------------------------------------- TMessageDlgForm

TMessageDlgForm::TMessageDlgForm(const TMessageDlgRequest& request) : TForm(nullptr) {
    ButtonSet = request.Buttons & ((1u << kMessageButtonCount) - 1);
    // At least one button must exist: the row width below counts the gaps as count - 1, and the
    // box needs a button to answer with.
    if (ButtonSet == 0) ButtonSet = 1u << kBitOK;
    SetBorderStyle(bsDialog);
    BorderIcons = biSystemMenu;
    SetCaption(request.Kind == 4 ? request.Caption : std::string(MessageKindCaption(request.Kind)));

    const int32_t margin = Dpi(12), top = Dpi(12), buttonHeight = Dpi(23), gap = Dpi(6);
    const int32_t buttonWidth = Dpi(83);
    int32_t count = 0;
    for (int32_t bit = 0; bit < kMessageButtonCount; ++bit) count += Has(ButtonSet, bit);
    // Three buttons at 96 dpi take (83 + 6) * 2 + 83 = 261.
    const int32_t rowWidth = (buttonWidth + gap) * (count - 1) + buttonWidth;
    const RECT work = WorkAreaOfMainWindow();
    // Half the work area, but no more than 450 and no less than 100 scaled units; the lower limit
    // wins.
    const int32_t textWidth = std::max<int32_t>(std::min<int32_t>(Dpi(450), (work.right - work.left) / 2), Dpi(100));

    // The text, broken where a word is wider than the box, measured in the
    // box's font.
    InitGraphics();
    // The measure lambda and DrawTextW both use ScreenDC, so the form's font must stay selected
    // until both are done; the old font then goes back into the shared DC.
    HGDIOBJ oldFont = SelectObject(ScreenDC, Font->GetHandle());
    auto measure = [](std::u16string_view piece) {
        SIZE size{};
        GetTextExtentPoint32W(ScreenDC, piece.data(), int(piece.size()), &size);
        return int32_t(size.cx);
    };
    const std::u16string text = BreakLongWords(MessageDisplayText(request.Text), textWidth, measure);
    RECT textRect{0, 0, textWidth, 0};
    // DT_CALCRECT draws nothing and only fits textRect to the wrapped text.
    DrawTextW(ScreenDC, text.c_str(), int(text.size()), &textRect, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK);
    SelectObject(ScreenDC, oldFont);
    int32_t right = std::min<int32_t>(textRect.right, textWidth);
    int32_t bottom = textRect.bottom;

    HICON icon = nullptr;
    switch (request.Kind) {
        case 0: icon = LoadIconW(nullptr, IDI_EXCLAMATION); break;
        case 1: icon = LoadIconW(nullptr, IDI_HAND); break;
        case 2: icon = LoadIconW(nullptr, IDI_ASTERISK); break;
        case 3: icon = LoadIconW(nullptr, IDI_QUESTION); break;
        default: break;
    }
    int32_t textLeft = 0;
    const int32_t iconSize = GetSystemMetrics(SM_CXICON);
    if (icon) {
        // From here right and bottom are the extent of icon and text together, without the outer
        // margins. With a margin of 12, a 32 pixel icon and text 200 wide, textLeft is 44 and
        // right is 244.
        right += margin + iconSize;
        textLeft = margin + iconSize;
        bottom = std::max(bottom, iconSize);
        Icon = CreateChildControl<TImage>(this);
        Icon->Name = "Icon";
        Icon->SetBounds(margin, top, iconSize, iconSize);
        Icon->IconHandle = icon;
    }

    // A text taller than the screen leaves room for the buttons and scrolls.
    const int32_t chrome = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
    // The layout uses three gaps of size top: above the text, below it and under the buttons. The
    // fourth keeps the box a little shorter than the work area.
    const int32_t maxText = std::max<int32_t>((work.bottom - work.top) - chrome - buttonHeight - 4 * top, Dpi(40));
    const bool scrolled = textRect.bottom > maxText;
    const int32_t shownTextHeight = scrolled ? maxText : textRect.bottom;
    if (scrolled) {
        bottom = std::max(maxText, icon ? iconSize : 0);
        // Widened by the scroll bar, so that the bar does not take room from the measured text
        // width.
        right += GetSystemMetrics(SM_CXVSCROLL);
    }

    int32_t checkWidth = 0;
    if (request.Optional) {
        Check = CreateChildControl<TCheckBox>(this);
        Check->Name = "Check";
        Check->SetCaption(ButtonSet == (1u << kBitOK) ? "Do not &show this message again" : "Do not a&sk again");
        // Lines up the bottom edge of the check box with that of the buttons.
        Check->SetPosition(margin / 2, bottom + 2 * top + buttonHeight - Check->Height);
        checkWidth = Check->Width;
        Check->OnClick = {static_cast<TNotifyMethod::TCode>(&TMessageDlgForm::CheckClick), this};
    }

    const int32_t checkRoom = checkWidth ? checkWidth + 2 * margin : 0;
    const int32_t clientWidth = std::max(right, rowWidth + checkRoom) + 2 * margin;
    const int32_t clientHeight = bottom + buttonHeight + 3 * top;
    SetClientWidth(clientWidth);
    SetClientHeight(clientHeight);

    const RECT bounds{textLeft + margin, top, textLeft + margin + (right - textLeft), top + shownTextHeight};
    if (scrolled) {
        Memo = CreateChildControl<TMemo>(this);
        Memo->Name = "Memo";
        Memo->SetReadOnly(true);
        Memo->SetScrollBars(ssVertical);
        Memo->SetBoundsRect(bounds);
        Memo->SetWideText(WithCrLf(text));
    } else {
        Label = CreateChildControl<TLabel>(this);
        Label->Name = "Label";
        Label->SetAutoSize(false);
        Label->SetBoundsRect(bounds);
        Label->SetWideText(EscapeAmpersands(text));
    }

    // The default and the escape buttons.
    int32_t defaultBit = request.DefaultButton;
    // The request's 255 fails the range test and so falls to the choice by order: OK, Yes, Retry,
    // Cancel. A set with none of these gets no default button.
    if (defaultBit >= kMessageButtonCount || !Has(ButtonSet, defaultBit)) {
        defaultBit = Has(ButtonSet, kBitOK)      ? kBitOK
                     : Has(ButtonSet, kBitYes)   ? kBitYes
                     : Has(ButtonSet, kBitRetry) ? kBitRetry
                                                 : kBitCancel;
    }
    // The same order as in MessageDlg, so that Escape and closing the window give the same answer
    // for a set with Cancel, No or OK.
    const int32_t cancelBit = Has(ButtonSet, kBitCancel) ? kBitCancel : Has(ButtonSet, kBitNo) ? kBitNo : kBitOK;

    // Buttons stand in bit order except the moved one: bits 0, 1 and 3 with MovedButton 0 give 1,
    // 3, 0.
    std::vector<int32_t> order;
    for (int32_t bit = 0; bit < kMessageButtonCount; ++bit)
        if (Has(ButtonSet, bit) && bit != request.MovedButton) order.push_back(bit);
    if (request.MovedButton < kMessageButtonCount && Has(ButtonSet, request.MovedButton))
        order.push_back(request.MovedButton);
    // Without a check box the row is centred. With one, a quarter of the spare width goes to its
    // left: for client width 450, checkRoom 174 and rowWidth 172 it starts at 104 / 4 + 174 = 200.
    int32_t left = checkWidth ? (clientWidth - checkRoom - rowWidth) / 4 + checkRoom : (clientWidth - rowWidth) / 2;
    for (int32_t bit : order) {
        auto* button = CreateChildControl<TButton>(this);
        button->Name = "Button" + std::to_string(bit);
        button->SetBounds(left, bottom + 2 * top, buttonWidth, buttonHeight);
        button->SetCaption(MessageButtonCaption(bit));
        button->ModalResult = MessageButtonResult(bit);
        // ButtonClick reads the bit from here, as the remembered answer is a bit and not a modal
        // result.
        button->Tag = bit;
        if (bit == defaultBit) {
            button->SetDefault(true);
            ActiveControl = button;
        }
        if (bit == cancelBit) button->Cancel = true;
        button->OnClick = {static_cast<TNotifyMethod::TCode>(&TMessageDlgForm::ButtonClick), this};
        Buttons.push_back(button);
        left += buttonWidth + gap;
    }
    // The details of an optional question, hidden until the box is ticked.
    if (Check && ButtonSet != (1u << kBitOK)) {
        Details = CreateChildControl<TRichViewer>(this);
        Details->Name = "Details";
        Details->SetVisible(false);
        // Placed just below the client area, so Details->Top equals the height of the closed box;
        // CheckClick relies on that. The height is set after the text because it depends on the
        // number of lines.
        Details->SetBounds(margin / 2 + 2, clientHeight, clientWidth - margin - 4, 0);
        Details->SetText(u"Please click on the relevant button above to choose your default answer to this message.");
        Details->SetHeight(int32_t(Details->Lines.size()) * Details->LineHeight + 2 * Details->Margin);
        DetailsBevel = CreateChildControl<TBevel>(this);
        DetailsBevel->Name = "DetailsBevel";
        DetailsBevel->SetVisible(false);
        DetailsBevel->SetBounds(Details->Left - 2, Details->Top - 2, Details->Width + 4, Details->Height + 4);
    }
    // Comes last because Width and Height follow from the client size set above.
    SetPosition(work.left + ((work.right - work.left) - Width) / 2, work.top + ((work.bottom - work.top) - Height) / 2);
}

void TMessageDlgForm::ButtonClick(TObject* sender) {
    auto* button = dynamic_cast<TButton*>(sender);
    if (!button || !Check || !Check->GetChecked()) return;
    // GetKeyState is negative while the key is down. This tells Escape, which only dismisses the
    // box, from a real click on the same button.
    const bool byEscape = button->Cancel && GetKeyState(VK_ESCAPE) < 0;
    if (button->Tag == kBitCancel || byEscape) return;
    // A click on No (bit 1) stores 0x81. On the earlier returns the field keeps its -1 and the
    // message stays on.
    SwitchedOffAnswer = int32_t(button->Tag) | 0x80;
}

void TMessageDlgForm::CheckClick(TObject*) {
    if (!Details) return;
    const bool checked = Check->GetChecked();
    // Unticking returns to Details->Top, the original height; ticking adds the note and a small
    // space under it.
    SetClientHeight((checked ? Details->Height + Dpi(8) : 0) + Details->Top);
    Details->SetVisible(checked);
    DetailsBevel->SetVisible(checked);
    const RECT work = WorkAreaOfMainWindow();
    // The taller box may reach below the work area; it is moved up, but not past the upper edge.
    if (Top + Height > work.bottom) SetTop(std::max<int32_t>(work.top, work.bottom - Height));
}

const TClassInfo& TMessageDlgForm::ClassInfo() {
    static const TClassInfo info{"TMessageDlgForm", &TForm::ClassInfo()};
    return info;
}

int32_t MessageDlg(const TMessageDlgRequest& request, int32_t* switchedOffAnswer) {
    auto form = std::make_unique<TMessageDlgForm>(request);
    int32_t result = form->ShowModal();
    if (switchedOffAnswer) *switchedOffAnswer = form->SwitchedOffAnswer;
    const uint16_t set = form->ButtonSet;
    // Closing the window gives mrCancel even when no such button was offered. The form's ButtonSet
    // is tested rather than the request's, since an empty request was turned into OK there.
    if (result == mrCancel && !Has(set, kBitCancel)) result = Has(set, kBitNo) ? mrNo : mrOk;
    return result;
}

// ---------------------------------------------------------------- the hook

namespace {
// Records that InstallMessageBoxes set the hook; when it finds one already there, it changes
// nothing.
bool installed = false;
}

void InstallMessageBoxes() {
    if (MessageBoxHook) return;
    MessageBoxHook = [](std::string_view text, uint8_t kind, uint16_t buttons) {
        TMessageDlgRequest request;
        request.Text = std::string(text);
        request.Kind = kind;
        request.Buttons = buttons;
        // Copied before the box opens, so that a change of OptionalMessageShown while it is up
        // cannot switch off a different message.
        const uint8_t optionalId = OptionalMessageShown;
        request.Optional = OptionalMessage(optionalId) != nullptr;
        try {
            int32_t switchedOff = -1;
            const int32_t result = MessageDlg(request, &switchedOff);
            // The mask drops the 0x80 mark: 0x81 becomes bit 1, No.
            if (request.Optional && switchedOff >= 0) SwitchOffOptionalMsg(optionalId, switchedOff & 0x7F);
            return result;
        } catch (...) {
            // The message is not lost: it goes where the headless answer
            // sends it.
            MessageBoxHook = nullptr;
            const int32_t answer = ShowMsg(text, kind, buttons);
            InstallMessageBoxes();
            return answer;
        }
    };
    installed = true;
}

void RemoveMessageBoxes() {
    if (!installed) return;
    MessageBoxHook = nullptr;
    installed = false;
}

}  // namespace vlx
