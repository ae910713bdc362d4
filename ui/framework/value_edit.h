#pragma once
// Value edits: edit boxes that hold an integer Value, shown as a fixed-point
// decimal number with SepDigits implied decimals and a unit text behind it
// (or, for list numbering, as Roman numerals, letters or symbols), read back
// from what the user types and held to Min..Max. TUpDownEdit adds spin
// arrows beside the edit and steps by keys.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/framework/range_controls.h"
#include "ui/framework/std_controls.h"

namespace vlx {

// A list number in a numbering style as the active document writes it;
// without one installed (or without an active document) the value edits
// write Roman numerals, letters and decimals themselves.
using TListNumberTextHook = std::function<bool(int32_t number, int32_t style, std::u16string& text)>;
extern TListNumberTextHook ListNumberTextHook;

// A number in a numbering style: 1 and 2 upper and lower Roman numerals, 3
// and 4 upper and lower letters, 9 the symbols "*", "†", "‡", "§" repeated,
// 22 at least two digits, anything else plain decimal.
std::u16string ListNumberInStyle(int32_t number, int32_t style);

// Whether text is the word "Auto" (any case).
bool IsAutoText(std::u16string_view text);

// The standard signed conversion: leading blanks, an optional sign, decimal
// digits ("$" then hexadecimal). A number that does not fit 32 bits, and
// -2147483648, count as invalid.
bool TextToValue(std::string_view text, int32_t& value);

using TParseTextEvent = std::function<bool(TObject* sender, const std::string& text, int32_t& value)>;

class TValEdit : public TEdit {
public:
    explicit TValEdit(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void SetValue(int32_t v);
    bool TryGetValue(int32_t& v);
    void SetBlank(bool b);
    bool IsValid();
    bool Validate();
    bool ValidateOrBlank();
    int32_t GetTwips() const;
    void SetTwips(int32_t twips);
    void SetUnitTail();
    void SetSepDigits(int32_t value);
    void SetTailString(std::string_view value);
    std::u16string FormatValue(int32_t v) const;
    // The text as an integer text, or empty when it reads as no number.
    std::string ReadNumberText();
    void UpdateText();
    void ReadText();
    void ShowInvalid();
    void Change() override;
    void Loaded() override;

    int32_t Max = 100;
    int32_t Min = 0;
    int32_t SepDigits = 2;
    std::string TailString;
    std::string TrimmedTail;
    TNotifyMethod OnValChange;
    bool Blank = false;
    bool ReactToText = false;
    int32_t Value = 0;
    bool Strict = true;
    TParseTextEvent OnParseText;
    int32_t NumberingStyle = 0;

protected:
    // The text's number; false when it reads as none.
    bool TextValue(int32_t& value);
    void SetSepDigitsProperty(int32_t v) { SetSepDigits(v); }
    void SetTailStringProperty(std::string_view v) { SetTailString(v); }
    void SetMaxProperty(int32_t v) { Max = v; }
    void SetMinProperty(int32_t v) { Min = v; }
};

class TUpDownEdit : public TValEdit {
public:
    explicit TUpDownEdit(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // Moves to the multiple of |d| on the value's side of zero, then by d,
    // held to Min..Max.
    void Step(int32_t d);
    void AttachUpDown();
    void Loaded() override;

    void FNKeyDownUpDown(TMessage& m);
    void FMEnabledChangedUpDown(TMessage& m);
    void FMVisibleChangedUpDown(TMessage& m);

    TUpDown* UpDown = nullptr;
    int32_t Increment = 10;
    TNotifyMethod OnStep;

protected:
    // The step of the arrows: at least 1.
    int32_t ArrowStep() const { return Increment > 0 ? Increment : 1; }
    void SetIncrementProperty(int32_t v) { Increment = v; }
};

}  // namespace vlx
