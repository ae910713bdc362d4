// Value edits: numbers written and read with implied decimals, the locale's
// separator and a unit tail; the numbering styles; warnings; stepping by
// arrows and keys, also near the limits of 32 bits.

#include <gtest/gtest.h>

#include <climits>

#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "platform/locale/languages.h"
#include "platform/user/input.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"
#include "ui/framework/tab_controls.h"
#include "ui/framework/value_edit.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Exercises numeric edits under a German locale: how text becomes a value, how a value becomes
// text, and how keys and arrows step it. The fixture collects warnings through the message box
// hook, so validation never waits for a user. Type replaces the whole text and Tap injects a key
// press and release; both then pump messages, so the edit has caught up before a test looks at it.
// The case tables run on one edit in sequence, and what a row leaves behind can matter to the
// next.
void KeyState(int vk, bool down) {
    platform::user::TKeyInput input;
    input.Vk = vk;
    input.Down = down;
    platform::user::InjectKey(input);
}

class ValueEdits : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFrameworkClasses();
        // Read before the next line changes the locale, so that TearDown can put it back.
        savedLocale = GetUserDefaultLCID();
        platform::SetDefaultLocales(0x0407, 0, 0);  // German: "," separates decimals
        form = new TForm(nullptr);
        form->SetBounds(100, 100, 400, 300);
        edit = CreateChildControl<TUpDownEdit>(form);
        edit->SetBounds(10, 10, 80, 24);
        edit->AttachUpDown();
        edit->Loaded();
        // Answering OK at once lets Validate return, and the stored texts can be compared later.
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            Warnings.emplace_back(text);
            return kResultOK;
        };
    }
    void TearDown() override {
        // The hook captures the fixture, so it is removed before anything is torn down.
        MessageBoxHook = nullptr;
        delete form;
        delete app;
        platform::SetDefaultLocales(savedLocale, 0, 0);
        hl::PumpUntilIdle();
    }
    void Type(std::u16string_view text) {
        edit->SetWideText(text);
        app->ProcessMessages();
    }
    void Tap(int vk) {
        KeyState(vk, true);
        KeyState(vk, false);
        app->ProcessMessages();
    }

    // Created with the fixture object, so the application exists before SetUp makes the first
    // form.
    TApp* app = new TApp();
    LCID savedLocale = 0;
    TForm* form = nullptr;
    TUpDownEdit* edit = nullptr;
    std::vector<std::string> Warnings;
};

TEST_F(ValueEdits, TextsReadAsValuesOrAsInvalid) {
    struct TCase {
        // The value is an integer counted in the last implied decimal: with 2 digits "3.5" is 350,
        // with 0 digits "12" is 12.
        int32_t SepDigits;
        const char* Tail;
        int32_t Style;
        std::u16string Text;
        bool Valid;
        int32_t Value;  // the value after reading (the last valid one when invalid)
    };
    // Row order matters, because an invalid text keeps the previous value: "12.5" with no decimals
    // expects the -50 of the row above. In style 9 four marks repeat, one character longer each
    // round, so "*" is 1, "**" is 5 and "***" is 9. In style 3 letters repeat too: "bb" is 26 + 2
    // = 28, while the mixed "ab" is refused. Both "." and "," separate decimals, whatever the
    // locale.
    const TCase cases[] = {
            {2, "", 0, u"3.5", true, 350},
            {2, "", 0, u"3,5", true, 350},
            {2, "", 0, u"3,50", true, 350},
            {2, "", 0, u"1.239", true, 123},  // cut, not rounded
            {2, "", 0, u"-.5", true, -50},
            {0, "", 0, u"12.5", false, -50},
            {0, "", 0, u"12", true, 12},
            {2, " cm", 0, u"2.54cm", true, 254},
            {2, " cm", 0, u"2,54 cm", true, 254},
            {2, " cm", 0, u"2.54 cm   ", true, 254},
            {2, "", 0, u"abc", false, 254},
            {2, "", 0, u"", false, 254},
            {0, "", 0, u"99999999999999999999", false, 254},  // does not fit
            {0, "", 0, u"2147483648", false, 254},
            {0, "", 0, u"-2147483648", false, 254},
            {0, "", 0, u"$1F", true, 31},
            {0, "", 9, u"*", true, 1},
            {0, "", 9, u"\u00A7", true, 4},
            {0, "", 9, u"**", true, 5},
            {0, "", 9, u"\u2020\u2020", true, 6},
            {0, "", 9, u"***", true, 9},
            {0, "", 9, u"*\u2020", false, 9},
            {0, "", 3, u"c", true, 3},
            {0, "", 3, u"C", true, 3},
            {0, "", 3, u"bb", true, 28},
            {0, "", 3, u"ab", false, 28},
            {0, "", 1, u"xiv", true, 14},
            {0, "", 9, std::u16string(10000, u'*'), false, 14},  // beyond Max
    };
    edit->Strict = false;
    for (const TCase& c : cases) {
        edit->SetSepDigits(c.SepDigits);
        edit->SetTailString(c.Tail);
        edit->NumberingStyle = c.Style;
        // Strict applies the range while reading, so only the long row of asterisks turns it on.
        // With it off, values such as 350 are valid although Max is 100.
        edit->Strict = c.Style == 9 && c.Text.size() > 100;
        edit->Max = 100;
        Type(c.Text);
        // The cut to 20 characters keeps a failure message readable for the row of 10,000.
        EXPECT_EQ(edit->IsValid(), c.Valid) << Utf16ToUtf8(c.Text.substr(0, 20));
        EXPECT_EQ(edit->Value, c.Value) << Utf16ToUtf8(c.Text.substr(0, 20));
    }
}

TEST_F(ValueEdits, ValuesAreWrittenWithTheLocaleSeparatorAndTheTail) {
    edit->Strict = false;
    struct TCase {
        int32_t SepDigits;
        const char* Tail;
        int32_t Style;
        int32_t Value;
        std::u16string Text;
    };
    // Trailing zeros of the fraction are dropped, so 350 gives "3,5" and 1200 gives "12". The last
    // row falls back to digits: at four marks a round, INT32_MAX would need over 500 million
    // characters.
    for (const TCase& c :
         {TCase{2, "", 0, 350, u"3,5"}, TCase{2, "", 0, 1200, u"12"}, TCase{2, "", 0, 5, u"0,05"},
          TCase{2, "", 0, 0, u"0"}, TCase{2, "", 0, -5, u"-0,05"}, TCase{2, " cm", 0, 254, u"2,54 cm"},
          TCase{0, "", 9, 6, u"\u2020\u2020"}, TCase{0, "", 2, 14, u"xiv"}, TCase{0, "", 3, 28, u"BB"},
          TCase{0, "", 22, 7, u"07"}, TCase{0, "", 12, 7, u"7"}, TCase{0, "", 9, INT32_MAX, u"2147483647"}}) {
        edit->SetSepDigits(c.SepDigits);
        edit->SetTailString(c.Tail);
        edit->NumberingStyle = c.Style;
        // A different value goes in first, so the one under test is a real change and its text has
        // to be written anew.
        edit->SetValue(c.Value == 0 ? 1 : 0);
        edit->SetValue(c.Value);
        EXPECT_EQ(edit->GetWideText(), c.Text) << c.Value;
    }
}

TEST_F(ValueEdits, InvalidAndOutOfRangeTextsWarnAndFocusTheirPage) {
    auto* pages = CreateChildControl<TPageControl>(form);
    pages->SetBounds(100, 10, 280, 200);
    auto* first = new TTabSheet(form);
    first->SetPageControl(pages);
    auto* second = new TTabSheet(form);
    second->SetPageControl(pages);
    auto* field = CreateChildControl<TValEdit>(second);
    field->SetBounds(10, 10, 70, 24);
    field->Min = 1;
    field->Max = 10;
    field->SepDigits = 0;
    field->Loaded();
    form->Show();
    app->ProcessMessages();
    // The field now sits on the hidden page, so a failed validation has to bring up the second
    // page before it can focus the field.
    pages->SetActivePage(first);
    field->SetWideText(u"letters");
    EXPECT_FALSE(field->Validate());
    EXPECT_EQ(pages->ActivePage, second);
    EXPECT_EQ(FindControl(GetFocus()), field);
    // This text reads as a number but lies below Min, so the warning names the range instead of
    // calling it invalid.
    field->SetWideText(u"0");
    EXPECT_FALSE(field->Validate());
    field->SetValue(0);  // out of range: ignored
    EXPECT_EQ(field->GetWideText(), u"0");
    // A blank field passes ValidateOrBlank silently, while Validate treats it as an invalid
    // number.
    field->SetBlank(true);
    EXPECT_TRUE(field->ValidateOrBlank());
    EXPECT_FALSE(field->Validate());
    // A failed TryGetValue must leave the caller's variable as it was.
    int32_t v = 42;
    EXPECT_FALSE(field->TryGetValue(v));
    EXPECT_EQ(v, 42);
    // One warning for each of the three failed Validate calls; the ignored SetValue,
    // ValidateOrBlank and TryGetValue add none.
    EXPECT_EQ(Warnings,
              (std::vector<std::string>{"The specified number is invalid.", "The number must be between 1 and 10.",
                                        "The specified number is invalid."}));
}

TEST_F(ValueEdits, StepsGoToTheGridThenByTheStepWithinTheLimits) {
    struct TCase {
        int32_t From, Step, Min, Max, To;
    };
    // The start is first cut towards zero to a multiple of the step, then the step is added: 23
    // becomes 20, then 30 or 10, and -23 becomes -20, then -10. Near the 32-bit limits the sum
    // would overflow, so the result has to stop at the limit.
    for (const TCase& c : {TCase{23, 10, -100, 100, 30}, TCase{23, -10, -100, 100, 10}, TCase{-23, 10, -100, 100, -10},
                           TCase{95, 10, -100, 100, 100}, TCase{INT32_MAX - 3, 10, INT32_MIN, INT32_MAX, INT32_MAX},
                           TCase{INT32_MIN + 3, -10, INT32_MIN, INT32_MAX, INT32_MIN},
                           TCase{5, INT32_MIN + 1, INT32_MIN, INT32_MAX, INT32_MIN + 1}}) {
        // The limits go in before the value, since SetValue ignores a number outside them.
        edit->Min = c.Min;
        edit->Max = c.Max;
        edit->SetValue(c.From);
        edit->Step(c.Step);
        EXPECT_EQ(edit->Value, c.To) << c.From << " by " << c.Step;
    }
    // A relative value keeps its sign.
    edit->SetSepDigits(0);
    edit->Min = -100;
    edit->Max = 100;
    Type(u"+2");
    EXPECT_EQ(edit->Value, 2);
    // The typed plus sign marks the number as relative, so the stepped text is "+3" and not "3".
    edit->Step(1);
    EXPECT_EQ(edit->GetWideText(), u"+3");
}

TEST_F(ValueEdits, ArrowsKeysAndTheSpinControlStepByTheIncrement) {
    form->Show();
    app->ProcessMessages();
    edit->Max = 10000;
    edit->SetValue(100);
    edit->SetFocus();
    app->ProcessMessages();
    int steps = 0;
    struct TSteps final : TObject {
        int* N;
        void Step(TObject*) { ++*N; }
    } counter;
    counter.N = &steps;
    edit->OnStep = {static_cast<TNotifyMethod::TCode>(&TSteps::Step), &counter};
    // The increment in force is 10, so 100 becomes 110.
    Tap(VK_UP);
    EXPECT_EQ(edit->Value, 110);
    Tap(VK_PRIOR);  // one whole unit, from its grid
    EXPECT_EQ(edit->Value, 200);
    // With two implied decimals a whole unit is 100: Page Down takes 200 to 100, and the arrow
    // then takes 10 more.
    Tap(VK_NEXT);
    Tap(VK_DOWN);
    EXPECT_EQ(edit->Value, 90);
    edit->Increment = 0;  // counts as 1
    Tap(VK_UP);
    EXPECT_EQ(edit->Value, 91);
    // Up, Page Up, Page Down, Down and Up again: one notification for each key.
    EXPECT_EQ(steps, 5);
    // The arrows sit beside the edit and step it.
    ASSERT_NE(edit->UpDown, nullptr);
    EXPECT_EQ(edit->UpDown->Left, edit->Left + edit->Width + 1);
    // Three pixels below the top edge is inside the upper arrow.
    const POINT up = edit->UpDown->ClientToScreen(POINT{edit->UpDown->Width / 2, 3});
    hl::Click(up.x, up.y);
    app->ProcessMessages();
    EXPECT_EQ(edit->Value, 92);
    // The arrows are a separate control, so disabling the edit has to reach them as well.
    edit->SetEnabled(false);
    EXPECT_FALSE(edit->UpDown->Enabled);
}

TEST(ValueEditWords, AutoInAnyCase) {
    EXPECT_TRUE(IsAutoText(u"auto"));
    EXPECT_TRUE(IsAutoText(u"AUTO"));
    // The whole text must match; a word that merely starts with "auto" does not count.
    EXPECT_FALSE(IsAutoText(u"Autos"));
    EXPECT_FALSE(IsAutoText(u""));
}

}  // namespace
}  // namespace vlx::testing
