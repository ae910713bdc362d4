// Value edits and up-down value edits.

#include "ui/framework/value_edit.h"

#include <algorithm>
#include <climits>

#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/number_format.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "foundation/units.h"
#include "platform/locale/collation.h"
#include "platform/locale/languages.h"
#include "ui/framework/forms.h"
#include "ui/framework/tab_controls.h"

namespace vlx {

// ListNumberInStyle asks this first for every style except 9. When it is unset or returns false,
// the built-in styles apply.
TListNumberTextHook ListNumberTextHook;

namespace {

// The position in this list is the value: FormatValue and ReadNumberText both count on the order,
// so changing it changes what existing symbols mean.
constexpr char16_t kSymbols[] = u"*\u2020\u2021\u00A7";
// Symbols and letters are written repeated; a number that would need more
// than this many is written in decimal.
constexpr int64_t kMaxRepeat = 256;

// Strips spaces only; tabs and other white space stay.
std::string Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

// The text as an integer text with sepDigits decimals moved into it; empty
// when it holds no digit.
std::string NormalizeDecimal(std::string text, int32_t sepDigits) {
    // Without this test an empty text would gain zeros below and read as 0. With two digits, "3"
    // becomes "300", "1.5" becomes "150" and "1.239" becomes "123".
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
    if (sepDigits <= 0) return text;
    const std::string locale = UserDecimalSeparator();
    size_t at = std::string::npos;
    size_t width = 1;
    // The user's own separator is tried first, then comma and point, so a number typed with either
    // is understood under any locale. Other characters stay in the text, and TextToValue refuses
    // them.
    for (std::string_view sep : {std::string_view(locale), std::string_view(","), std::string_view(".")}) {
        if (sep.empty()) continue;
        at = text.find(sep);
        if (at != std::string::npos) {
            width = sep.size();
            break;
        }
    }
    if (at == std::string::npos) return text + std::string(size_t(sepDigits), '0');
    if (at == 0 || (at == 1 && text[0] == '-')) {
        text.insert(at, 1, '0');
        ++at;
    }
    std::string decimals = text.substr(at + width);
    text.erase(at);
    decimals.resize(size_t(sepDigits), '0');  // cut, not rounded
    return text + decimals;
}

}  // namespace

// Accepts leading spaces, one sign and a "$" for hexadecimal, so "-$1F" gives -31. Trailing spaces
// or any other character make it fail, and value is written only on success.
bool TextToValue(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    // A sign or "$" with nothing after it is no number.
    if (i >= text.size()) return false;
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        n = n * base + digit;
        // Testing after every digit keeps n small enough that the next multiplication cannot
        // overflow 64 bits, however long the text is.
        if (n > int64_t(INT32_MAX) + 1) return false;  // does not fit
    }
    if (negative) n = -n;
    // The smallest 32-bit integer is refused as well, so every accepted value can be negated.
    if (n > INT32_MAX || n <= INT32_MIN) return false;
    value = int32_t(n);
    return true;
}

// A number its style cannot express, such as zero or a negative in Roman numerals, falls through
// to plain decimal, as does an unknown style.
std::u16string ListNumberInStyle(int32_t number, int32_t style) {
    std::u16string text;
    if (style != 9 && ListNumberTextHook && ListNumberTextHook(number, style, text)) return text;
    switch (style) {
        case 1:
        case 2:
            if (number > 0 && number < 4000) return Utf8ToUtf16(FormatRoman(number, style == 2));
            break;
        case 3:
        case 4:
            // The repeat limit makes 26 x 256 = 6656 the last number written in letters.
            if (number > 0 && (int64_t(number) - 1) / 26 < kMaxRepeat)
                return Utf8ToUtf16(FormatLetters(number, style == 4));
            break;
        case 9:
            // Number 5 gives (5 - 1) / 4 + 1 = 2 copies of symbol 0, "**". The last number written
            // this way is 1024.
            if (number > 0 && (int64_t(number) - 1) / 4 < kMaxRepeat)
                return std::u16string(size_t((number - 1) / 4 + 1), kSymbols[(number - 1) % 4]);
            break;
        case 22: {
            // Negating in 64 bits also covers the smallest integer. The zero goes in before the
            // sign, so -5 becomes "-05".
            std::u16string digits = IntToStrW(number < 0 ? -int64_t(number) : int64_t(number));
            if (digits.size() < 2) digits.insert(0, 1, u'0');
            return number < 0 ? u"-" + digits : digits;
        }
        default: break;
    }
    return IntToStrW(number);
}

// The whole text must match, regardless of case under the user's locale. A failed comparison
// returns 0, which counts as no match.
bool IsAutoText(std::u16string_view text) {
    const std::u16string word = Utf8ToUtf16(Txt(TText::AutoWord));
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, text.data(), int(text.size()),
                          word.c_str(), int(word.size())) == CSTR_EQUAL;
}

// ---------------------------------------------------------------- TValEdit

TValEdit::TValEdit(TComponent* owner) : TEdit(owner) { SetWidth(70); }

// Only the display changes, not Value: 150 shows as 1.5 with two digits and as 15 with one. The
// upper limit of 9 keeps one whole unit, 10 to the ninth, within 32 bits.
void TValEdit::SetSepDigits(int32_t value) {
    SepDigits = std::clamp(value, 0, 9);
    UpdateText();
}

// The tail is shown with its spaces but searched for without them, so "12 mm" and "12mm" both read
// as 12. Both forms must be set before the text is written again.
void TValEdit::SetTailString(std::string_view value) {
    TailString = value;
    TrimmedTail = Trim(value);
    UpdateText();
}

// Takes the unit's text as it is now; after a change of the user's unit this has to be called
// again.
void TValEdit::SetUnitTail() { SetTailString(UserUnitText()); }

int32_t TValEdit::GetTwips() const { return UserUnitsToTwips(Value); }

// Goes through SetValue, so a strict edit ignores a measure outside its range.
void TValEdit::SetTwips(int32_t twips) { SetValue(TwipsToUserUnits(twips)); }

// Numbering styles show neither decimals nor the tail. Styles from 5 up, apart from 9 and 22, are
// passed on as style 0.
std::u16string TValEdit::FormatValue(int32_t v) const {
    if (NumberingStyle == 9) return ListNumberInStyle(v, 9);
    if (NumberingStyle != 0) {
        const int32_t style = (NumberingStyle >= 5 && NumberingStyle != 22) ? 0 : NumberingStyle;
        return ListNumberInStyle(v, style);
    }
    std::string digits = IntToStr(v < 0 ? -int64_t(v) : int64_t(v));
    if (SepDigits > 0) {
        // Pads until one digit stands before the separator. With two decimals, -5 goes from "5" to
        // "005", then "0.05", and gets its sign last: "-0.05".
        if (digits.size() <= size_t(SepDigits)) digits.insert(0, size_t(SepDigits) + 1 - digits.size(), '0');
        const std::string sep = UserDecimalSeparator();
        digits.insert(digits.size() - size_t(SepDigits), sep);
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        // Once the zeros are gone a bare separator may be left: 300 goes from "3.00" through "3."
        // to "3".
        if (digits.size() >= sep.size() && digits.ends_with(sep)) digits.resize(digits.size() - sep.size());
    }
    if (v < 0) digits.insert(0, 1, '-');
    return Utf8ToUtf16(digits + TailString);
}

void TValEdit::UpdateText() {
    // While properties are being loaded nothing is written; Loaded writes the text once they are
    // all in.
    if (State & csLoading) return;
    SetWideText(FormatValue(Value));
}

// The reverse of FormatValue: turns the shown text into an integer text for TextToValue. An empty
// result means the text cannot be read in the current style.
std::string TValEdit::ReadNumberText() {
    const std::u16string wide = GetWideText();
    if (NumberingStyle == 9) {
        if (wide.empty()) return {};
        const auto symbol = std::u16string_view(kSymbols).find(wide[0]);
        if (symbol == std::u16string_view::npos) return {};
        if (std::any_of(wide.begin(), wide.end(), [&](char16_t c) { return c != wide[0]; })) return {};
        // All characters must be the same symbol. "**" is symbol 0 with length 2, so 0 + 1 + 4 x 1
        // = 5.
        return IntToStr(int64_t(symbol) + 1 + 4 * (int64_t(wide.size()) - 1));
    }
    const std::string text = Utf16ToUtf8(wide);
    if (NumberingStyle == 1 || NumberingStyle == 2) {
        // Roman numerals are accepted in either case, whichever of the two styles is set.
        std::string upper = text;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        const int32_t n = ParseRoman(upper, 0);
        return n == 0 ? std::string() : IntToStr(n);
    }
    if (NumberingStyle == 3 || NumberingStyle == 4) {
        if (text.empty()) return {};
        const char first = text[0];
        if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return {};
        // One letter repeated, in one case throughout: "bb" gives 1 + 1 + 26 = 28, while "bB" is
        // refused.
        if (std::any_of(text.begin(), text.end(), [&](char c) { return c != first; })) return {};
        const int upper = (first >= 'a') ? first - 'a' : first - 'A';
        return IntToStr(int64_t(upper) + 1 + 26 * (int64_t(text.size()) - 1));
    }
    std::string number = text;
    if (!TrimmedTail.empty())
        if (const size_t at = number.find(TrimmedTail); at != std::string::npos) number.erase(at, TrimmedTail.size());
    while (!number.empty() && number.back() == ' ') number.pop_back();
    // The handler sees the text without its tail and has the first say. Its result skips
    // NormalizeDecimal, so it must already be scaled by SepDigits.
    if (OnParseText) {
        int32_t parsed = 0;
        if (OnParseText(this, number, parsed)) return IntToStr(parsed);
    }
    return NormalizeDecimal(number, SepDigits);
}

bool TValEdit::TextValue(int32_t& value) {
    const std::string number = ReadNumberText();
    return !number.empty() && TextToValue(number, value);
}

// Judges the text on screen, not Value. Min and Max count only when Strict is set.
bool TValEdit::IsValid() {
    int32_t n = 0;
    if (!TextValue(n)) return false;
    return !Strict || (n >= Min && n <= Max);
}

// The text decides whether there is a value, but the number handed out is the stored Value.
bool TValEdit::TryGetValue(int32_t& v) {
    if (!IsValid()) return false;
    v = Value;
    return true;
}

// Unreadable or refused text leaves Value at the last good number: after "12" and then "12x" it is
// still 12. Blank is cleared either way.
void TValEdit::ReadText() {
    int32_t n = 0;
    if (IsValid() && TextValue(n)) {
        if (!(!Blank && n == Value)) Value = n;
    }
    Blank = false;
}

void TValEdit::Change() {
    // Handlers run by the base may destroy the edit. The token outlives it, so it can be tested
    // before any member is touched.
    auto alive = AliveToken();
    TEdit::Change();
    if (!*alive || !ReactToText) return;
    // Value is brought up to date before the event, so a handler reads the new number. The event
    // also comes when the text was not valid.
    ReadText();
    OnValChange(this);
}

void TValEdit::SetValue(int32_t v) {
    // A strict edit drops a value outside the range silently, without changing the text or raising
    // the event.
    if (Strict && (v < Min || v > Max)) return;
    int32_t shown = 0;
    // Compares with the text rather than with Value. A typed "1.50" that already means v is left
    // alone, while "12x" is replaced even if Value is still 12.
    if (IsValid() && !Blank && TextValue(shown) && shown == v) return;
    Value = v;
    Blank = false;
    auto alive = AliveToken();
    UpdateText();
    if (*alive) OnValChange(this);
}

// Value is kept, so SetBlank(false) can show it again. Reacting is off while the text is emptied,
// because ReadText, reached through Change, would clear Blank at once.
void TValEdit::SetBlank(bool b) {
    Blank = b;
    ReactToText = !b;
    auto alive = AliveToken();
    if (b)
        SetWideText(u"");
    else
        UpdateText();
    if (*alive) ReactToText = true;
}

void TValEdit::Loaded() {
    TEdit::Loaded();
    ReactToText = !Blank;
    UpdateText();
    ReactToText = true;
}

// Besides the answer this has visible effects when the text is wrong: ShowInvalid may change the
// page, moves the focus and shows a message.
bool TValEdit::Validate() {
    if (IsValid()) return true;
    ShowInvalid();
    return false;
}

// Like Validate, but an edit set to blank passes.
bool TValEdit::ValidateOrBlank() {
    if (Blank || IsValid()) return true;
    ShowInvalid();
    return false;
}

void TValEdit::ShowInvalid() {
    // The sheet that holds the edit comes to the front first.
    for (TWinControl* p = Parent; p; p = p->Parent) {
        if (auto* sheet = dynamic_cast<TTabSheet*>(p)) {
            if (sheet->PageControl) sheet->PageControl->SetActivePage(sheet);
            break;
        }
    }
    auto alive = AliveToken();
    // The focus is set only after the sheet is in front, as a control on a hidden page cannot take
    // it. Focus handlers may destroy the edit, hence the token.
    if (CanFocus()) SetFocus();
    if (!*alive) return;
    // The text is read anew after the focus change. If it has become valid by now, no message
    // appears.
    int32_t n = 0;
    if (!TextValue(n)) {
        ShowMsg(Txt(TText::NumberInvalid), kMsgWarning, kButtonsOK);
        return;
    }
    if (Strict && (n < Min || n > Max))
        ShowMsg(Format(Txt(TText::NumberBetween), {Utf16ToUtf8(FormatValue(Min)), Utf16ToUtf8(FormatValue(Max))}),
                kMsgWarning, kButtonsOK);
}

// ---------------------------------------------------------------- TUpDownEdit

TUpDownEdit::TUpDownEdit(TComponent* owner) : TValEdit(owner) {
    // Owned with the edit; an edit without an owner owns its arrows.
    UpDown = new TUpDown(owner ? owner : this);
    UpDown->OnClick = [this](TObject*, TUpDownButton button) { Step(button == btUp ? ArrowStep() : -ArrowStep()); };
}

// Moves to a multiple of the step rather than just adding it: from 7, a step of 5 gives 7 - 2 + 5
// = 10. A step of 0 keeps the value.
void TUpDownEdit::Step(int32_t d) {
    const std::u16string before = GetWideText();
    // In 64 bits: a value near the limits and a large step do not overflow.
    const int64_t value = Value;
    const int64_t step = d;
    int64_t n = step == 0 ? value : value - value % (step < 0 ? -step : step) + step;
    // Min and Max bind stepping even when the edit is not strict.
    n = std::max<int64_t>(std::min<int64_t>(n, Max), Min);
    auto alive = AliveToken();
    // Keeps Change from reading the text back and raising its own event while the text is
    // rewritten. SetValue still raises OnValChange itself.
    ReactToText = false;
    SetValue(int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)));
    if (!*alive) return;
    const std::u16string after = GetWideText();
    if (!before.empty() && before[0] == u'+' && !after.empty() && after[0] != u'+') SetWideText(u"+" + after);
    if (!*alive) return;
    ReactToText = true;
    // Comes last, with reacting on again, so a handler may change the edit as usual.
    OnStep(this);
}

// The arrows are a sibling of the edit, one pixel to its right and equally high. Parent and bounds
// must therefore be set before this is called.
void TUpDownEdit::AttachUpDown() {
    if (!UpDown) return;
    UpDown->SetParent(Parent);
    UpDown->SetBounds(Left + Width + 1, Top, UpDown->Width, Height);
    UpDown->SetEnabled(Enabled);
    UpDown->SetVisible(Visible);
}

void TUpDownEdit::Loaded() {
    TValEdit::Loaded();
    // Runs after the inherited loading so that the arrows copy the loaded position and state.
    AttachUpDown();
}

// The arrow keys move by ArrowStep, Page Up and Page Down by one whole unit. With two decimals
// that unit is 100, shown as 1.
void TUpDownEdit::FNKeyDownUpDown(TMessage& m) {
    int64_t d = 0;
    switch (MessageKey(m)) {
        case VK_PRIOR: d = 1; break;
        case VK_NEXT: d = -1; break;
        case VK_UP: d = ArrowStep(); break;
        case VK_DOWN: d = -ArrowStep(); break;
        default: TWinControl::FNKeyDown(m); return;
    }
    if (d == 1 || d == -1) {
        int64_t unit = 1;
        for (int32_t i = 0; i < SepDigits; ++i) unit *= 10;
        // The key is tested again because an ArrowStep of 1 also gives d = 1, and the arrow keys
        // must not be scaled.
        if (MessageKey(m) == VK_PRIOR || MessageKey(m) == VK_NEXT) d *= unit;
    }
    Step(int32_t(std::clamp<int64_t>(d, INT32_MIN + 1, INT32_MAX)));
    m.Result = 1;
}

void TUpDownEdit::FMEnabledChangedUpDown(TMessage& m) {
    TWinControl::FMEnabledChanged(m);
    // The base handles the change first; then the arrows take over the edit's state, since as a
    // sibling they do not follow it by themselves.
    if (UpDown) UpDown->SetEnabled(Enabled);
}

void TUpDownEdit::FMVisibleChangedUpDown(TMessage& m) {
    TWinControl::FMVisibleChanged(m);
    if (UpDown) UpDown->SetVisible(Visible);
}

// Extends TEdit's table with the three messages that also concern the arrows; the table is built
// once, at the first call.
const TMessageTable& TUpDownEdit::Messages() {
    using C = TUpDownEdit;
    static const TMessageTable table(&TEdit::Messages(), {On<&C::FNKeyDownUpDown>(FN_BASE + WM_KEYDOWN),
                                                          On<&C::FMEnabledChangedUpDown>(FM_ENABLEDCHANGED),
                                                          On<&C::FMVisibleChangedUpDown>(FM_VISIBLECHANGED)});
    return table;
}

// ---------------------------------------------------------------- class information

namespace {
// Supplies both classes' information with a plain function that constructs the component for a
// given owner.
template <class T>
TComponent* MakeValueEdit(TComponent* owner) {
    return new T(owner);
}
}  // namespace

const TClassInfo& TValEdit::ClassInfo() {
    // Static like the information built from it, so the list stays valid after the call returns.
    static const TPropInfo props[] = {
            OrdinalSetter<&TValEdit::SetMaxProperty>("Max"),
            OrdinalSetter<&TValEdit::SetMinProperty>("Min"),
            OrdinalSetter<&TValEdit::SetSepDigitsProperty>("SepDigits"),
            StringSetter<&TValEdit::SetTailStringProperty>("TailString"),
            EventField<&TValEdit::OnValChange>("OnValChange"),
    };
    static const TClassInfo info{"TValEdit", &TEdit::ClassInfo(), props, {}, {}, &MakeValueEdit<TValEdit>};
    return info;
}

const TClassInfo& TUpDownEdit::ClassInfo() {
    // Only the property added here is listed; Max, Min and the others come from the parent's
    // information.
    static const TPropInfo props[] = {OrdinalSetter<&TUpDownEdit::SetIncrementProperty>("Increment")};
    static const TClassInfo info{"TUpDownEdit", &TValEdit::ClassInfo(), props, {}, {}, &MakeValueEdit<TUpDownEdit>};
    return info;
}

}  // namespace vlx
