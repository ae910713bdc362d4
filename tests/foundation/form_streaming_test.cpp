/*
 * Checks how a form description becomes a tree of live components. Form text is converted to
 * binary data, a TReader walks that data, and property tables in each class's TClassInfo tell it
 * how to store values, bind handlers and resolve references. Loaded is called once reading is
 * complete, and the test classes record its order in gLoaded. Further tests cover damaged data,
 * translations that may change only texts, and LoadFormResources, which reads one form per class
 * from the base class down.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/component.h"
#include "foundation/exception.h"
#include "foundation/folders.h"
#include "foundation/forms.h"
#include "foundation/language_packs.h"
#include "foundation/memory.h"
#include "foundation/properties.h"
#include "foundation/streams.h"
#include "foundation/strings.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx {
namespace {

// Component names in the order in which Loaded was called. All tests share it, so both fixtures
// clear it in SetUp.
std::vector<std::string> gLoaded;

// The position of a name is its value: alClient is stored as 3. For the anchors below, the
// position is a bit number in the set, so akBottom is bit 3.
constexpr std::string_view kAlignNames[] = {"alNone", "alTop", "alBottom", "alClient"};
const TEnumInfo kAlignEnum{kAlignNames};
constexpr std::string_view kAnchorNames[] = {"akLeft", "akTop", "akRight", "akBottom"};
const TEnumInfo kAnchorEnum{kAnchorNames};

// The common base carries one property for each way of storing a value: directly, through a
// setter, as an enumeration, as a set, or as an event. Derived classes inherit these through the
// Parent link of their class info.
class TTestControl : public TComponent {
public:
    using TComponent::TComponent;
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    // Parent records the nesting in the form. It is separate from the owner, which is the root for
    // every component read.
    void SetParentComponent(TComponent* parent) override { Parent = parent; }
    void Loaded() override {
        TComponent::Loaded();
        gLoaded.push_back(Name);
    }
    // The brackets show that the value came through the setter: 'Find' arrives as "[Find]", while
    // a direct write to the field would lack them.
    void SetCaption(std::string_view value) { Caption = "[" + std::string(value) + "]"; }
    void SetWidth(int32_t value) { Width = value; }

    TComponent* Parent = nullptr;
    std::string Caption, Hint;
    // The numeric fields take 2, 4 and 1 bytes, so each needs an accessor made for its own type. A
    // value written as 4 bytes into Left would spill over its end.
    int16_t Left = 0;
    int32_t Width = 0;
    uint8_t Align = 0;
    uint32_t Anchors = 0;
    bool Visible = true;
    TNotifyMethod OnClick;
    // This event passes a key as well as the sender, so a handler written for OnClick does not fit
    // it.
    TEvent<TObject*, int32_t> OnKey;
};

const TClassInfo& TTestControl::ClassInfo() {
    static const TPropInfo props[] = {
            StringSetter<&TTestControl::SetCaption>("Caption"),
            StringField<&TTestControl::Hint>("Hint"),
            OrdinalField<&TTestControl::Left>("Left"),
            OrdinalSetter<&TTestControl::SetWidth>("Width"),
            OrdinalField<&TTestControl::Align>("Align", TPropKind::Enumeration, &kAlignEnum),
            OrdinalField<&TTestControl::Anchors>("Anchors", TPropKind::Set, &kAnchorEnum),
            OrdinalField<&TTestControl::Visible>("Visible", TPropKind::Enumeration, &kBooleanEnum),
            EventField<&TTestControl::OnClick>("OnClick"),
            EventField<&TTestControl::OnKey>("OnKey"),
    };
    // Asking for the parent's info here builds it first, whatever the order in which other static
    // objects are initialised. No Create is given, so a form cannot ask for this class itself.
    static const TClassInfo info{.Name = "TTestControl", .Parent = &TComponent::ClassInfo(), .Properties = props};
    return info;
}

// The factory stored in a class info. The new component belongs to the owner passed in; with a
// null owner the caller has to free it.
template <class T>
TComponent* Make(TComponent* owner) {
    return new T(owner);
}

// Adds no properties, so whatever a form sets on a panel has to be found in the parent's table.
class TTestPanel final : public TTestControl {
public:
    using TTestControl::TTestControl;
    static const TClassInfo& ClassInfo() {
        static const TClassInfo info{
                .Name = "TTestPanel", .Parent = &TTestControl::ClassInfo(), .Create = Make<TTestPanel>};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
};

class TTestButton final : public TTestControl {
public:
    using TTestControl::TTestControl;
    static const TClassInfo& ClassInfo() {
        // Lists only what this class adds; Caption, Left and the others are found through Parent.
        static const TPropInfo props[] = {
                OrdinalField<&TTestButton::Default>("Default", TPropKind::Enumeration, &kBooleanEnum)};
        static const TClassInfo info{.Name = "TTestButton",
                                     .Parent = &TTestControl::ClassInfo(),
                                     .Properties = props,
                                     .Create = Make<TTestButton>};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    bool Default = false;
};

class TTestLabel final : public TTestControl {
public:
    using TTestControl::TTestControl;
    static const TClassInfo& ClassInfo() {
        // The form gives a component name here, which may belong to a component not yet read, so
        // the pointer can only be filled in once that component exists.
        static const TPropInfo props[] = {ComponentField<&TTestLabel::FocusControl>("FocusControl")};
        static const TClassInfo info{.Name = "TTestLabel",
                                     .Parent = &TTestControl::ClassInfo(),
                                     .Properties = props,
                                     .Create = Make<TTestLabel>};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    TTestControl* FocusControl = nullptr;
};

class TTestCombo final : public TTestControl {
public:
    using TTestControl::TTestControl;
    static const TClassInfo& ClassInfo() {
        // Registered as an object, which lets a form reach inside it with a path such as
        // Items.Strings.
        static const TPropInfo props[] = {ObjectField<&TTestCombo::Items>("Items")};
        static const TClassInfo info{.Name = "TTestCombo",
                                     .Parent = &TTestControl::ClassInfo(),
                                     .Properties = props,
                                     .Create = Make<TTestCombo>};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    // Held by value, so the list exists before reading starts and is filled in place.
    TStringList Items;
};

// The form: its handlers and its component fields by name.
class TTestForm : public TTestControl {
public:
    using TTestControl::TTestControl;
    static const TClassInfo& ClassInfo() {
        // Handlers are looked up by these names. A TMethodInfo also has to reveal the signature,
        // since OkClick must not be bound to OnKey.
        static const TMethodInfo methods[] = {TMethodInfo::Handler<&TTestForm::OkClick>("OkClick"),
                                              TMethodInfo::Handler<&TTestForm::KeyPress>("KeyPress")};
        // A field is filled with the component of the same name and set back to null when that
        // component is renamed or deleted.
        static const TFieldInfo fields[] = {TFieldInfo::Field<&TTestForm::OkButton>("OkButton"),
                                            TFieldInfo::Field<&TTestForm::FindCmbBx>("FindCmbBx")};
        static const TClassInfo info{
                .Name = "TTestForm", .Parent = &TTestControl::ClassInfo(), .Methods = methods, .Fields = fields};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    // The cast is unchecked, so the sender must be a TComponent, as it is in the calls below.
    void OkClick(TObject* sender) { Clicks.push_back(static_cast<TComponent*>(sender)->Name); }
    void KeyPress(TObject*, int32_t key) { Keys.push_back(key); }

    TTestButton* OkButton = nullptr;
    TTestCombo* FindCmbBx = nullptr;
    std::vector<std::string> Clicks;
    std::vector<int32_t> Keys;
};

class FormStreaming : public testing::Test {
protected:
    // Registration is needed for classes the reader has to create by name. TTestForm is missing
    // because its tests hand over an existing root.
    static void SetUpTestSuite() {
        static const TClassInfo* const classes[] = {&TTestPanel::ClassInfo(), &TTestButton::ClassInfo(),
                                                    &TTestLabel::ClassInfo(), &TTestCombo::ClassInfo()};
        RegisterFormClasses(classes);
    }
    void SetUp() override { gLoaded.clear(); }

    // Turns form text into the binary form. The signature is written first and ConvertFormText
    // appends the objects behind it.
    static std::string Binary(std::string_view text) {
        TMemory data;
        data.AppendString("TPF0");
        EXPECT_TRUE(ConvertFormText({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, data)) << text;
        // The length is passed explicitly because the data contains zero bytes. The string is a
        // copy, as the TMemory ends with this function.
        return {reinterpret_cast<const char*>(data.Data), size_t(data.Size)};
    }
    static void Read(TComponent* root, std::string_view data, bool textOnly = false) {
        TMemoryStream stream;
        stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
        // Writing leaves the position at the end of the stream, so without this step the reader
        // would find no data.
        stream.SetPosition(0);
        TReader reader(&stream, 4096);
        // Has to be set before ReadForm, which decides for each property whether to apply it or
        // skip it.
        reader.TextOnly = textOnly;
        reader.ReadForm(root);
    }
};

// With 300 characters the text is too long for a length kept in one byte, so it has to be stored
// as a long string.
const std::string kLongHint(300, 'h');

// Every kind of value the text form has, nested components, references to
// components read later, handlers, and properties no class has (of every
// value type, so that skipping them keeps the reader in step).
const std::string kForm = R"(object FindDlg: TTestForm
  Caption = 'Find'
  object Panel: TTestPanel
    Left = 200
    Width = 100000
    Align = alClient
    Anchors = [akLeft, akBottom, akNowhere]
    object FindLbl: TTestLabel
      Caption = 'Fi&nd what:'
      FocusControl = FindCmbBx
    end
    object FindCmbBx: TTestCombo
      Colour = 12
      Shape = ( 1 'two' [x] ( ) )
      Note = ')" + std::string(400, 'n') +
                          R"('
      Items.Strings = (
        'one'
        'it''s' + #32'two')
      Hint = ')" + kLongHint +
                          R"('
      Visible = False
      Width.Height = 5
    end
    object OkButton: TTestButton
      Left = -5
      Default = True
      Align = alSideways
      Width = ident
      OnClick = OkClick
      OnKey = KeyPress
    end
    object Cancel: TTestButton
      OnClick = NoSuchHandler
      OnKey = OkClick
    end
  end
end
)";

TEST_F(FormStreaming, TextFormLoadsIntoComponentTree) {
    TTestForm form(nullptr);
    // The form text gives the root no width. The value 77 must survive, which shows that
    // properties left out are not reset.
    form.Width = 77;
    Read(&form, Binary(kForm));

    EXPECT_EQ(form.Name, "FindDlg");
    EXPECT_EQ(form.Caption, "[Find]");
    // Owner and parent differ: the button sits in the panel but is owned by the form, which is why
    // FindOwned on the form finds nested components.
    ASSERT_EQ(form.OwnedCount(), 5);  // every component is owned by the form
    auto* panel = dynamic_cast<TTestPanel*>(form.FindOwned("Panel"));
    auto* label = dynamic_cast<TTestLabel*>(form.FindOwned("FindLbl"));
    auto* combo = dynamic_cast<TTestCombo*>(form.FindOwned("FindCmbBx"));
    auto* ok = dynamic_cast<TTestButton*>(form.FindOwned("OkButton"));
    auto* cancel = dynamic_cast<TTestButton*>(form.FindOwned("Cancel"));
    ASSERT_TRUE(panel && label && combo && ok && cancel);
    EXPECT_EQ(panel->Parent, &form);
    EXPECT_EQ(ok->Parent, panel);
    EXPECT_EQ(combo->Parent, panel);

    // 200 does not fit a signed byte and 100000 does not fit 16 bits, so these two values exercise
    // different integer sizes in the data.
    EXPECT_EQ(panel->Left, 200);
    EXPECT_EQ(panel->Width, 100000);
    EXPECT_EQ(panel->Align, 3);
    // akLeft is bit 0 and akBottom is bit 3, which gives 1 + 8 = 9. akNowhere has no bit and does
    // not spoil the rest of the set.
    EXPECT_EQ(panel->Anchors, 0b1001u);  // unknown element ignored
    EXPECT_EQ(label->Caption, "[Fi&nd what:]");
    EXPECT_EQ(label->FocusControl, combo);  // named before it was read
    // A doubled quote stands for one quote, #32 is a space and the plus sign joins the pieces, so
    // the second item is "it's two".
    EXPECT_EQ(combo->Items.GetTextStr(), "one\r\nit's two");
    EXPECT_EQ(combo->Hint, kLongHint);
    EXPECT_FALSE(combo->Visible);
    // The form says Width.Height = 5, but Width is a number with nothing inside it. The value has
    // to be read and dropped, so that the properties after it are still found.
    EXPECT_EQ(combo->Width, 0);  // a path through a property that is no object
    EXPECT_EQ(ok->Left, -5);
    EXPECT_TRUE(ok->Default);
    EXPECT_EQ(ok->Align, 0);  // unknown value name and symbolic integer: unchanged
    EXPECT_EQ(ok->Width, 0);
    EXPECT_EQ(form.Width, 77);

    // Handlers are found by name and called on the form.
    ok->OnClick(ok);
    ok->OnKey(ok, 13);
    EXPECT_EQ(form.Clicks, std::vector<std::string>{"OkButton"});
    EXPECT_EQ(form.Keys, std::vector<int32_t>{13});
    EXPECT_FALSE(cancel->OnClick);  // unknown handler
    EXPECT_FALSE(cancel->OnKey);    // handler of another signature

    // The form's fields follow its components.
    EXPECT_EQ(form.OkButton, ok);
    EXPECT_EQ(form.FindCmbBx, combo);
    // The button lives on under its new name, so the field is cleared although the pointer ok is
    // still good.
    ok->SetName("Renamed");
    EXPECT_EQ(form.OkButton, nullptr);
    // An owned component may be deleted directly. The form has to forget it, or its field would
    // point to freed memory.
    delete combo;
    EXPECT_EQ(form.FindCmbBx, nullptr);

    // Loaded once the whole form is read, root first.
    const std::vector<std::string> loaded = {"FindDlg", "FindLbl", "FindCmbBx", "OkButton", "Cancel", "Panel"};
    EXPECT_EQ(gLoaded, loaded);
    // Both flags are cleared at the end; code that checks them would otherwise treat the form as
    // still being read.
    EXPECT_EQ(form.State & (csLoading | csReading), 0);
}

// Without a root, the class name in the data decides what is created, and it must be registered.
// The result has no owner and so belongs to the caller, while the components below it are owned by
// it.
TEST_F(FormStreaming, FormOfRegisteredClassIsCreatedWhenNoRootIsGiven) {
    const std::string data = Binary("object P: TTestPanel\n Left = 3\n object B: TTestButton\n end\nend");
    TMemoryStream stream;
    stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    stream.SetPosition(0);
    std::unique_ptr<TComponent> root(stream.ReadComponent(nullptr));
    auto* panel = dynamic_cast<TTestPanel*>(root.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Left, 3);
    EXPECT_EQ(panel->Owner, nullptr);
    ASSERT_EQ(panel->OwnedCount(), 1);
    EXPECT_EQ(panel->Owned(0)->Name, "B");
}

TEST_F(FormStreaming, BadFormDataIsRefusedWithClearError) {
    const std::string good = Binary(kForm);
    // Every truncation of a good form.
    for (size_t size = 0; size < good.size(); size += (size < 64 ? 1 : 37)) {
        // A failed read can leave the form partly filled, so each attempt starts with a new one.
        TTestForm form(nullptr);
        EXPECT_THROW(Read(&form, std::string_view(good).substr(0, size)), EReadError) << size;
    }

    struct TCase {
        std::string Data;
        std::string Message;
    };
    // Names carry their length in front: 9 for TTestForm and 1 for F, which with the signature
    // makes 16 bytes. The literal is split because F is a hex digit and would otherwise be taken
    // into the escape, giving \x1F.
    const std::string head = std::string(
            "TPF0\x09TTestForm\x01"
            "F",
            16);
    // Each message is a fragment to look for, and an empty one marks data that must load. That
    // sound case shows that the handmade header is right, so the cases built on it fail for their
    // own reason. The long string claims 0x7FFFFFFF bytes where five are left, so its length must
    // be checked against the remaining data.
    const TCase cases[] = {
            {"TPF1\x09TTestForm\x01"
             "F\0\0",
             "not a form"},
            {head + std::string("\0\x0bTTestButton\x01"
                                "B\0\0\0",
                                19),
             ""},  // sound
            {head + std::string("\0\x07TNoSuch\x01"
                                "B\0\0\0",
                                15),
             "unknown class TNoSuch"},
            // A long string whose length runs past the data.
            {head + std::string("\x04Hint\x0c\xff\xff\xff\x7f"
                                "abc\0\0",
                                15),
             "damaged"},
            // A value type whose data has no known length.
            {head + std::string("\x04Junk\x05\0\0\0\0\0\0\0\0\0\0\0", 17), "damaged"},
    };
    for (const TCase& c : cases) {
        TTestForm form(nullptr);
        if (c.Message.empty()) {
            EXPECT_NO_THROW(Read(&form, c.Data));
            continue;
        }
        try {
            Read(&form, c.Data);
            // Reached only when the bad data was accepted. It records a failure without throwing,
            // so the handler below does not swallow it.
            ADD_FAILURE() << c.Message;
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.Message).find(c.Message), std::string::npos) << e.Message;
        }
    }

    // Nesting deeper than any form.
    std::string deep = head + std::string(1, '\0');
    // Each round opens another panel inside the last: a length of 10, the class name, an empty
    // name and an empty property list, 13 bytes together. The loop runs kMaxDepth + 1 times, which
    // is enough to pass the limit.
    for (int i = 0; i <= TReader::kMaxDepth; ++i) deep += std::string("\x0aTTestPanel\x00\x00", 13);
    // More closing zeros than the nesting needs, so the refusal comes from the depth and not from
    // data that ends too early.
    deep += std::string(2 * TReader::kMaxDepth + 4, '\0');
    TTestForm form(nullptr);
    EXPECT_THROW(Read(&form, deep), EReadError);
}

// B already exists when the unknown class of C stops the reading. The caller never receives the
// root, so ReadComponent has to free it together with B. Loaded must not run on a form that is
// only half there.
TEST_F(FormStreaming, FailedReadOfCreatedRootFreesItAndLoadsNothing) {
    const std::string data =
            Binary("object P: TTestPanel\n object B: TTestButton\n end\n object C: TNoSuchClass\n end\nend");
    TMemoryStream stream;
    stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    stream.SetPosition(0);
    EXPECT_THROW(stream.ReadComponent(nullptr), EReadError);  // the sanitizer sees any leak
    EXPECT_TRUE(gLoaded.empty());
}

// A translation may change only texts of the components the form has.
TEST_F(FormStreaming, TranslatedFormChangesOnlyTexts) {
    TTestForm form(nullptr);
    // The first read builds the whole form. The second goes over the same components with TextOnly
    // set and has to leave everything but texts as it was.
    Read(&form, Binary(kForm));
    Read(&form, Binary(R"(object Other: TTestPanel
  Caption = 'Suchen'
  Left = 9
  object FindLbl: TTestLabel
    Caption = 'S&uchen nach:'
    FocusControl = OkButton
    OnClick = OkClick
  end
  object FindCmbBx: TTestCombo
    Items.Strings = ( 'eins' )
  end
  object OkButton: TTestLabel
    Caption = 'class differs'
  end
  object Evil: TTestButton
    Caption = 'new'
    object Deeper: TTestButton
      Left = 1
    end
  end
end
)"),
         true);
    EXPECT_EQ(form.Name, "FindDlg");
    // The root takes the new caption although the data calls it Other and gives it another class;
    // its name and its Left stay as they were.
    EXPECT_EQ(form.Caption, "[Suchen]");
    EXPECT_EQ(form.Left, 0);
    // Evil is not on the form, so neither it nor the button inside it is created. Their data still
    // has to be read past.
    EXPECT_EQ(form.OwnedCount(), 5);
    auto* label = dynamic_cast<TTestLabel*>(form.FindOwned("FindLbl"));
    EXPECT_EQ(label->Caption, "[S&uchen nach:]");
    // References and events are not texts: the label still points to the combo box and gets no
    // click handler.
    EXPECT_EQ(label->FocusControl, form.FindCmbBx);
    EXPECT_FALSE(label->OnClick);
    // A string list counts as text, and its lines are replaced, not added to.
    EXPECT_EQ(form.FindCmbBx->Items.GetTextStr(), "eins");
    // The translation describes OkButton as a label while the form holds a button, so the entry is
    // passed over.
    EXPECT_EQ(form.OkButton->Caption, "");
}

// Adds nothing to its parent. It gives LoadFormResources a chain of two classes that each have a
// form.
class TDerivedForm final : public TTestForm {
public:
    using TTestForm::TTestForm;
    static const TClassInfo& ClassInfo() {
        static const TClassInfo info{.Name = "TDerivedForm", .Parent = &TTestForm::ClassInfo()};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
};

// The built-in forms of the test form classes.
const std::string kBaseForm = "object F: TTestForm\n Caption = 'base'\n Left = 1\nend";
const std::string kDerivedForm = "object F: TDerivedForm\n Caption = 'derived'\n object B: TTestButton\n end\nend";
// Returns form text by class name, and an empty span when there is none. The span points into the
// constants above, so it stays valid after the call.
std::span<const uint8_t> TestForms(std::string_view name) {
    const std::string* text = name == "TTestForm" ? &kBaseForm : name == "TDerivedForm" ? &kDerivedForm : nullptr;
    if (!text) return {};
    return {reinterpret_cast<const uint8_t*>(text->data()), text->size()};
}

TEST_F(FormStreaming, LoadFormResourcesReadsParentsFirstThenLoads) {
    std::vector<std::string> asked;
    const TFormSource source = [&](std::string_view name) {
        asked.emplace_back(name);
        return TestForms(name);
    };
    TDerivedForm form(nullptr);
    // The second argument is where the walk up the parents stops, and that class is not asked for.
    // The source therefore sees TTestForm and then TDerivedForm.
    EXPECT_TRUE(LoadFormResources(&form, TTestControl::ClassInfo(), source));
    EXPECT_EQ(asked, (std::vector<std::string>{"TTestForm", "TDerivedForm"}));
    // The derived form is read second, so its caption replaces 'base', while Left keeps the 1 that
    // only the base form sets.
    EXPECT_EQ(form.Caption, "[derived]");
    EXPECT_EQ(form.Left, 1);
    // The root is loaded once per form read, after all of them.
    EXPECT_EQ(gLoaded, (std::vector<std::string>{"F", "F", "B"}));
    // The list exists only while forms are loading. It is checked here after success and again
    // below after an exception, since a list left behind would affect the next load.
    EXPECT_EQ(CurrentLoadingList, nullptr);

    // A built-in form that does not convert is an error of the program.
    TDerivedForm broken(nullptr);
    // The value 2.5 stands on the third line and cannot be converted. This source gives the same
    // text for any name, and the error names TTestForm because the parent is read first.
    const std::string text = "object F: TTestForm\n Left = 1\n Width = 2.5\nend";
    try {
        LoadFormResources(&broken, TTestControl::ClassInfo(), [&](std::string_view) {
            return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        });
        ADD_FAILURE();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message, "The form of TTestForm cannot be converted (line 3)");
    }
    EXPECT_EQ(CurrentLoadingList, nullptr);

    TTestForm plain(nullptr);
    // The form's own class is the stopping point here, so there is nothing to read and the result
    // is false.
    EXPECT_FALSE(LoadFormResources(&plain, TTestForm::ClassInfo(), source));
    EXPECT_FALSE(LoadFormResources(&plain, TTestControl::ClassInfo()));  // none compiled in
}

// Translations come from the language pack's "Dialogs" folder, by the class
// name without its T; one that cannot be converted is left out.
class TranslatedForms : public test::TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        // The folders come before the setting, because a recorded home folder counts only when it
        // exists. LangPackTestMode then makes the pack named Test the one in use.
        std::filesystem::create_directories(Root / "home" / "Lang" / "Test" / "Dialogs");
        HomeFolderSetting = Path("home");
        ResetDataFolders();
        LangPackTestMode = true;
        gLoaded.clear();
    }
    void TearDown() override {
        // The test mode and the home folder are globals and must not reach the next test; the
        // folders are reset while the base fixture is still in place.
        LangPackTestMode = false;
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
};

TEST_F(TranslatedForms, PackFormIsReadOverTheBuiltInOne) {
    // The quote is never closed, so this text cannot be converted. The second file starts with a
    // UTF-8 byte order mark, which must not be taken for part of the first word.
    Put("home/Lang/Test/Dialogs/TestForm.txt", "object F: TTestForm\n Caption = 'unclosed\nend");
    Put("home/Lang/Test/Dialogs/DerivedForm.txt",
        "\xEF\xBB\xBFobject F: TDerivedForm\n Caption = 'abgeleitet'\n Left = 5\n object B: TTestButton\n"
        "  Caption = 'Knopf'\n  OnClick = OkClick\n end\nend");
    TMemory data;
    // A translation that does not convert gives false and leaves no half-written data, just as if
    // there were no file.
    EXPECT_FALSE(LoadTranslatedForm("TTestForm", data));
    EXPECT_EQ(data.Size, 0);
    EXPECT_FALSE(LoadTranslatedForm("TOther", data));
    // Without its T this name would be ../x, a path that leads out of the Dialogs folder.
    EXPECT_FALSE(LoadTranslatedForm("T../x", data));

    static const TClassInfo* const classes[] = {&TTestButton::ClassInfo()};
    // This fixture does not share the registration of FormStreaming, which may not have run when
    // the test is started alone.
    RegisterFormClasses(classes);
    TDerivedForm form(nullptr);
    // The broken translation of TTestForm does not stop the load: the built-in form is used for
    // that class, and the translation of TDerivedForm is read over its own.
    EXPECT_TRUE(LoadFormResources(&form, TTestControl::ClassInfo(), TestForms));
    EXPECT_EQ(form.Caption, "[abgeleitet]");
    // The translation says 5, but a position is not a text, so the 1 of the built-in base form
    // remains.
    EXPECT_EQ(form.Left, 1);
    ASSERT_EQ(form.OwnedCount(), 1);
    auto* button = dynamic_cast<TTestButton*>(form.Owned(0));
    EXPECT_EQ(button->Caption, "[Knopf]");
    EXPECT_FALSE(button->OnClick);
    // The order is the same as without a translation, so reading one over the form adds no further
    // Loaded calls.
    EXPECT_EQ(gLoaded, (std::vector<std::string>{"F", "F", "B"}));
    EXPECT_EQ(form.State & (csLoading | csReading), 0);
}

}  // namespace
}  // namespace vlx
