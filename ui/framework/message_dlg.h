#pragma once
// The program's own message box: a form with the kind's caption and icon,
// the text, one button per bit of the button set, and for optional messages
// the check box that switches the message off. ShowMsg and its family reach
// it through foundation's MessageBoxHook, which the application object sets
// when it runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/message_boxes.h"
#include "ui/framework/forms.h"

namespace vlx {

class TBevel;
class TButton;
class TCheckBox;
class TImage;
class TLabel;
class TMemo;
class TRichViewer;

// One message to show.
struct TMessageDlgRequest {
    std::string Text;  // UTF-8, with "\r" between lines
    uint8_t Kind = 2;  // 0 warning, 1 error, 2 information, 3 confirmation, 4 none
    uint16_t Buttons = 4;
    uint8_t DefaultButton = 255;  // button bit; 255 chooses
    uint8_t MovedButton = 255;    // button bit placed last; 255 none
    std::string Caption;          // for kind 4
    bool Optional = false;        // shows the check box that switches it off
};

// The button bits' captions (their modal results: MessageButtonResult).
std::string_view MessageButtonCaption(int32_t bit);
// The caption of a kind ("Warning", "Error", "Information", "Confirm"; empty
// for kind 4).
std::string_view MessageKindCaption(uint8_t kind);

// The longest text a box shows; longer ones are cut with an ellipsis.
inline constexpr size_t kMaxMessageChars = 65536;
// The text as a box shows it: control characters but line breaks and tabs
// shown as spaces, cut to kMaxMessageChars, a space before "!", ":" or "?"
// made a no-break space.
std::u16string MessageDisplayText(std::string_view text);

class TMessageDlgForm : public TForm {
public:
    explicit TMessageDlgForm(const TMessageDlgRequest& request);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void ButtonClick(TObject* sender);
    void CheckClick(TObject* sender);

    TImage* Icon = nullptr;
    TLabel* Label = nullptr;  // the text when it fits the screen
    TMemo* Memo = nullptr;    // the text, scrolled, when it does not
    TCheckBox* Check = nullptr;
    // With the check box of a message that asks: the note on choosing the
    // remembered answer, in its bevel, shown while the box is ticked.
    TRichViewer* Details = nullptr;
    TBevel* DetailsBevel = nullptr;
    std::vector<TButton*> Buttons;
    uint16_t ButtonSet = 0;
    // With the check box ticked: the answer to remember (bit | 0x80), set
    // by the click that closed the box; -1 when the message stays on.
    int32_t SwitchedOffAnswer = -1;
};

// Shows the box modally; a close without a Cancel button answers No when
// the set has No, else OK.
int32_t MessageDlg(const TMessageDlgRequest& request, int32_t* switchedOffAnswer = nullptr);

// Sets foundation's MessageBoxHook to the box (unless a hook is set): an
// optional message being shown gets the check box, and a tick remembers the
// answer that closed the box;
// RemoveMessageBoxes takes it away again if it is still this one.
void InstallMessageBoxes();
void RemoveMessageBoxes();

}  // namespace vlx
