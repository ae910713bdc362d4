/*
 * Links each combo box to its command in both directions: document values go into the box, and
 * picks or typed text go out as command parameters. CreateBarComboBox stores the command id in
 * Tag, and the later switches choose by it. RefreshBarComboBox then fills in the target document's
 * values, leaving alone text the user is editing. ApplyComboBox reads the box, checks numbers,
 * runs the command and returns the focus to the document. Both directions rely on the same list
 * positions, so the tables, the fill order and the index arithmetic have to change together.
 */
#include "ui/shell/command_bar_combo.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "document/document.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_records.h"
#include "graphics/style_sheets.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/command_bar.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx {

namespace {

// The position here is the item's index in the Zoom list. ApplyComboBox looks the percentage up by
// that index, and its limit of 9 is the length of this table.
constexpr int32_t kZoomPercents[] = {500, 250, 200, 150, 100, 75, 50, 25, 10};
// The mode sent with the command is the position plus one, so Text Width goes out as 2.
constexpr const char16_t* kZoomModes[] = {u"Page Width", u"Text Width", u"Whole Pages", u"Two Pages"};
// The standard font sizes in half points.
constexpr int32_t kFontSizes[] = {16, 18, 20, 22, 24, 26, 28, 32, 36, 40, 44, 48, 56, 64, 72, 96, 144};

std::u16string PercentText(int32_t percent) { return Utf8ToUtf16(std::to_string(percent) + "%"); }

// Half points as points with up to two decimals ("10.5").
std::u16string SizeText(int32_t halfPoints) {
    std::string text = std::to_string(halfPoints / 2);
    if (halfPoints % 2) text += ".5";
    return Utf8ToUtf16(text);
}

void Warn(const std::string& text) { ShowMsg(text, kMsgWarning, kButtonsOK); }

// The Style, Outline level, Font and Font size boxes show no value in this case; Zoom does not
// depend on the selection.
bool SeveralSelections(TDoc& doc) { return doc.HasSelection() && !doc.HasSingleSelection(); }

// The number typed, in tenths (one decimal; "," or "." as the separator);
// 0 when it is no number.
int32_t ParseTenths(std::u16string_view text) {
    // Spaces are skipped, and digits after the first decimal are checked but dropped, so "10,57"
    // gives 105. A second separator, a sign or a separator without digits gives 0.
    int64_t whole = 0;
    int32_t tenths = 0, digits = 0;
    bool point = false, afterPointDigit = false;
    for (char16_t c : text) {
        if (c == u' ') continue;
        if (c == u'.' || c == u',') {
            if (point) return 0;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9') return 0;
        if (point) {
            if (!afterPointDigit) tenths = c - u'0';
            afterPointDigit = true;
        } else {
            whole = whole * 10 + (c - u'0');
            // Checked after each digit, this cap keeps both the running value and the final whole
            // * 10 + tenths well inside int32_t.
            if (whole > 1000000) return 0;
        }
        ++digits;
    }
    if (digits == 0) return 0;
    return int32_t(whole * 10 + tenths);
}

void FillZoom(TCommandBarComboBox* box, TDoc* doc) {
    const uint8_t mode = doc ? doc->ViewMode : uint8_t(kViewPrintLayout);
    box->Items->Clear();
    for (int32_t p : kZoomPercents) box->Items->AddW(PercentText(p));
    // Print layout gets all four modes, draft view only Text Width, and other views none.
    // ZoomItemCount has to return the matching totals.
    for (int32_t i = 0; i < 4; ++i)
        if (mode == kViewPrintLayout || (mode == kViewDraft && i == 1)) box->Items->AddW(kZoomModes[i]);
}

// Nine percentages plus four, one or no modes. The three totals differ, so RefreshBarComboBox can
// recognise a list filled for another kind of view by its count alone. A total that disagreed with
// FillZoom would cause a refill on every pass.
int32_t ZoomItemCount(TDoc* doc) {
    const uint8_t mode = doc ? doc->ViewMode : uint8_t(kViewPrintLayout);
    return mode == kViewPrintLayout ? 13 : mode == kViewDraft ? 10 : 9;
}

std::vector<std::u16string> StyleNames(TDoc& doc) {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < doc.Styles.Count; ++i)
        if (const TStyle* style = doc.Styles.Style(i); style && !style->DisplayName.empty())
            names.push_back(style->DisplayName);
    // std::unique removes only neighbouring duplicates, so the sort must come first. The fixed
    // order also lets RefreshBarComboBox compare the names with the items one by one.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Sets the box's text unless the user is editing it.
void ShowText(TCommandBarComboBox* box, const std::u16string& text) {
    if (box->EditFocused()) return;
    if (box->GetWideText() != text) box->SetTextBuf(text);
}

}  // namespace

TCommandBarComboBox::TCommandBarComboBox(TComponent* owner) : TComboBox(owner) {}

const TClassInfo& TCommandBarComboBox::ClassInfo() {
    static const TClassInfo info{"TCommandBarComboBox", &TComboBox::ClassInfo(), {}, {}, {}};
    return info;
}

void TCommandBarComboBox::Click() {
    TComboBox::Click();
    // Nothing may touch the box after this call, because the command it runs can destroy it.
    if (!Applying) ApplyComboBox(this);
}

void TCommandBarComboBox::KeyPress(char16_t& key) {
    if (key == u'\r') {
        key = 0;
        ApplyComboBox(this);
        return;
    }
    if (key == 27) {
        // Escape runs no command. Once the box has lost the focus, ShowText replaces whatever was
        // typed at the next refresh.
        key = 0;
        ReturnFocusToDocument();
        return;
    }
    TComboBox::KeyPress(key);
}

int32_t ComboWidth(TCommandBar*, int32_t barId, int32_t commandId, uint32_t flags) {
    if (!IsBarComboId(commandId)) return 0;
    if (flags & kBuildPalette) {
        const std::u16string name = Utf8ToUtf16(GetCommandName(commandId));
        HDC dc = GetDC(nullptr);
        SIZE size{};
        GetTextExtentPoint32W(dc, name.c_str(), int(name.size()), &size);
        ReleaseDC(nullptr, dc);
        // Room for the name, the drop-down arrow and some padding: a name of 40 pixels, a scroll
        // bar width of 17 and Scaled(2) of 2 give 40 + 17 + 10 = 67.
        return size.cx + GetSystemMetrics(SM_CXVSCROLL) + 5 * ToolbarMetrics().Scaled(2);
    }
    return ActiveToolbarSettings().StoredComboWidth(barId, commandId);
}

TCommandBarComboBox* CreateBarComboBox(TCommandBar* bar, int32_t barId, int32_t commandId, int32_t listIndex, int32_t x,
                                       int32_t y, uint32_t flags) {
    const TToolbarMetrics& m = ToolbarMetrics();
    auto* box = new TCommandBarComboBox(bar);
    // A palette box shows only its command's name and cannot be edited. Customising a bar switches
    // to this display too, but ComboWidth looks at the flag alone, so such a box keeps its stored
    // width.
    const bool palette = (flags & kBuildPalette) || (bar->Customizable && CommandManager().ToolbarCustomizing);
    box->Hint = GetCommandName(commandId, bar->HintMode == 0 ? kNameWithHotKey : 0);
    box->SetStyle(palette ? csDropDownList : commandId == kCmdOutlineLevel ? csDropDownList : csDropDown);
    box->Tag = commandId;
    box->ListIndex = listIndex;
    box->SetParent(bar);
    const int32_t height = box->Height > 0 ? box->Height : m.ButtonSize - 2 * m.ButtonGap;
    // Centres the box in the row: with a ButtonSize of 24 and a height of 20 it sits 2 pixels
    // below y.
    box->SetBounds(x + m.ButtonGap, y + (m.ButtonSize - height) / 2, ComboWidth(bar, barId, commandId, flags), height);
    box->Items->BeginUpdate();
    if (palette) {
        box->Items->AddW(Utf8ToUtf16(GetCommandName(commandId)));
        box->SetItemIndex(0);
    } else {
        // Style has no case here: its list starts empty and is filled by the first
        // RefreshBarComboBox that has a document.
        switch (commandId) {
            case kCmdZoom: FillZoom(box, ActiveDocument()); break;
            case kCmdOutlineLevel:
                box->Items->AddW(u"Body text");
                for (int32_t level = 1; level <= 9; ++level)
                    box->Items->AddW(Utf8ToUtf16("Level " + std::to_string(level)));
                break;
            case kCmdFont: {
                TStringList names;
                FontManager().FillFontNames(names);
                box->Items->Assign(&names);
                break;
            }
            case kCmdFontSize:
                for (int32_t size : kFontSizes) box->Items->AddW(SizeText(size));
                break;
            default: break;
        }
    }
    box->Items->EndUpdate();
    return box;
}

void RefreshBarComboBox(TCommandBarComboBox* box) {
    if (!box) return;
    TDoc* doc = CommandManager().CommandTargetDocument();
    switch (int32_t(box->Tag)) {
        case kCmdZoom:
            if (box->GetCount() != ZoomItemCount(doc)) FillZoom(box, doc);
            ShowText(box, doc ? PercentText(doc->Zoom) : std::u16string());
            break;
        case kCmdStyle: {
            if (!doc) {
                if (box->GetCount()) box->Items->Clear();
                ShowText(box, u"");
                break;
            }
            const std::vector<std::u16string> names = StyleNames(*doc);
            // The list is rebuilt only when a name differs, so an open list stays open through
            // refresh passes that change nothing.
            bool same = int32_t(names.size()) == box->GetCount();
            for (int32_t i = 0; same && i < box->GetCount(); ++i) same = box->Items->GetW(i) == names[size_t(i)];
            if (!same) {
                if (box->GetDroppedDown()) box->SetDroppedDown(false);
                box->Items->BeginUpdate();
                box->Items->Clear();
                for (const auto& name : names) box->Items->AddW(name);
                box->Items->EndUpdate();
            }
            const int32_t style = doc->CurParFormat.Style;
            std::u16string text;
            // The text stays empty for several selections, an undefined style or an index the
            // style table does not hold.
            if (!SeveralSelections(*doc) && style != int16_t(kUndefined16) && doc->Styles.ValidIndex(style))
                text = doc->Styles.Style(style)->DisplayName;
            ShowText(box, text);
            break;
        }
        case kCmdOutlineLevel: {
            const int32_t level = doc && !SeveralSelections(*doc) ? doc->CurParFormat.OutlineLevel : -1;
            // Item 0 is body text (9), items 1..9 the levels 0..8.
            const int32_t index = level == 9 ? 0 : level >= 0 && level <= 8 ? level + 1 : -1;
            // Index -1 leaves no item selected. It stands for no document, several selections or a
            // level outside 0 to 9.
            if (box->GetItemIndex() != index) box->SetItemIndex(index);
            break;
        }
        case kCmdFont: {
            std::u16string text;
            if (doc && !SeveralSelections(*doc)) {
                const int32_t font = doc->CurCharFormat[kCharFont];
                if (font != kUndefined32)
                    if (TRegFont* reg = RegFontOf(THandle(font))) text = reg->Name;
            }
            ShowText(box, text);
            break;
        }
        case kCmdFontSize: {
            std::u16string text;
            if (doc && !SeveralSelections(*doc)) {
                const int32_t size = doc->CurCharFormat[kCharSize];
                if (size != kUndefined32 && size > 0) text = SizeText(size);
            }
            ShowText(box, text);
            break;
        }
        default: break;
    }
}

void ApplyComboBox(TCommandBarComboBox* box) {
    if (!box || box->Applying) return;
    box->Applying = true;
    // Clears Applying on every way out, including the early returns after a warning. The token is
    // read before Box is touched, since the command may have destroyed the box.
    struct TEnd {
        TCommandBarComboBox* Box;
        std::shared_ptr<const bool> Alive;
        ~TEnd() {
            if (*Alive) Box->Applying = false;
        }
    } end{box, box->AliveToken()};
    const std::u16string text = box->GetWideText();
    const int32_t index = box->GetItemIndex();
    switch (int32_t(box->Tag)) {
        case kCmdZoom: {
            TZoomParam zoom;
            // The index counts only while its item still matches the text in the box; otherwise
            // the text is taken as typed.
            if (index >= 0 && index < box->GetCount() && box->Items->GetW(index) == text) {
                if (index < 9) {
                    zoom.Percent = int16_t(kZoomPercents[index]);
                } else {
                    // The mode is found by text because its index depends on the view: index 9 is
                    // Page Width in print layout but Text Width in draft view.
                    const std::u16string item = box->Items->GetW(index);
                    for (uint8_t mode = 0; mode < 4; ++mode)
                        if (item == kZoomModes[mode]) zoom.Mode = uint8_t(mode + 1);
                }
            } else {
                std::u16string digits;
                for (char16_t c : text)
                    if (c != u' ' && c != u'%') digits += c;
                // Zoom takes whole percentages only: "75 %" becomes "75", then 750 tenths and 75,
                // while "75.5" is refused as invalid.
                const int32_t tenths = digits.find_first_of(u".,") == std::u16string::npos ? ParseTenths(digits) : 0;
                const int32_t percent = tenths / 10;
                if (percent <= 0) {
                    Warn("The specified number is invalid.");
                    return;
                }
                if (percent < 10 || percent > 500) {
                    Warn(Format("The number must be between %s and %s.", {"10", "500"}));
                    return;
                }
                zoom.Percent = int16_t(percent);
            }
            ExecuteCommandWithParam(kCmdZoom, &zoom);
            break;
        }
        case kCmdStyle: {
            const TTextParam param{text};
            ExecuteCommandWithParam(kCmdStyle, &param);
            break;
        }
        case kCmdOutlineLevel: {
            if (index < 0) break;
            // Reverses the mapping of RefreshBarComboBox: "Level 3" is item 3 and is sent as 2,
            // and body text is sent as 9.
            const TValueParam param{index == 0 ? 9 : index - 1};
            ExecuteCommandWithParam(kCmdOutlineLevel, &param);
            break;
        }
        case kCmdFont: {
            const TTextParam param{text};
            ExecuteCommandWithParam(kCmdFont, &param);
            break;
        }
        case kCmdFontSize: {
            const int32_t tenths = ParseTenths(text);
            if (tenths <= 0) {
                Warn("The specified number is invalid.");
                return;
            }
            // Five tenths make one half point, rounded down: "10.7" gives 107, then 21, and is
            // sent as "10.5". The limits 2 and 2000 are the 1 and 1000 points named in the
            // warning.
            const int32_t halfPoints = tenths / 5;
            if (halfPoints < 2 || halfPoints > 2000) {
                Warn(Format("The number must be between %s and %s.", {"1", "1000"}));
                return;
            }
            const TTextParam param{SizeText(halfPoints)};
            ExecuteCommandWithParam(kCmdFontSize, &param);
            break;
        }
        default: break;
    }
    // A box destroyed by its own command ends the work here, without the focus change or the
    // refresh request.
    if (!*end.Alive) return;
    ReturnFocusToDocument();
    RequestUiRefresh();
}

void ReturnFocusToDocument() {
    if (TMainForm2* form = MainForm(); form && form->Handle()) {
        // Without an active MDI child this yields null, and the main window takes the focus
        // instead.
        HWND child = reinterpret_cast<HWND>(SendMessageW(form->ClientWindow(), WM_MDIGETACTIVE, 0, 0));
        SetFocus(child ? child : form->Handle());
    }
}

}  // namespace vlx
