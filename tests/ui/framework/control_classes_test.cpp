// The control classes in form data: created by class name, properties set
// through their tables, tab order fixed up after reading.

#include <gtest/gtest.h>

#include "foundation/forms.h"
#include "foundation/memory.h"
#include "foundation/streams.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/custom_controls.h"

namespace vlx::testing {
namespace {

// Turns a form written as text into binary form data, reads it into a root control and checks that
// the four children arrive with their properties, parent and tab order. The classes are registered
// first, since the reader creates the children from the class names in the data.
TEST(FrameworkClasses, AFormOfControlsIsReadWithItsTabOrder) {
    RegisterFrameworkClasses();
    const std::string text = R"(object Root: TCustomControl
  Width = 200
  Height = 100
  object A: TCustomControl
    TabOrder = 2
    TabStop = True
  end
  object B: TCustomControl
    TabOrder = 0
    Caption = 'Bee'
    Enabled = False
  end
  object C: TCustomControl
    TabOrder = 1
    Height = 30
    Align = alTop
    Hint = 'top'
  end
  object G: TGraphicControl
    Left = 7
    Visible = False
  end
end
)";
    TMemory data;
    // The signature that opens binary form data; the converted text goes in after it.
    data.AppendString("TPF0");
    ASSERT_TRUE(ConvertFormText({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, data));
    TMemoryStream stream;
    stream.WriteBuffer(data.Data, int32_t(data.Size));
    // Writing left the position at the end, so reading has to start over from 0.
    stream.SetPosition(0);
    TCustomControl root(nullptr);
    {
        TReader reader(&stream, 4096);
        reader.ReadForm(&root);
    }
    ASSERT_EQ(root.GetControlCount(), 4);
    auto* a = dynamic_cast<TWinControl*>(root.FindOwned("A"));
    auto* b = dynamic_cast<TWinControl*>(root.FindOwned("B"));
    auto* c = dynamic_cast<TWinControl*>(root.FindOwned("C"));
    auto* g = dynamic_cast<TGraphicControl*>(root.FindOwned("G"));
    ASSERT_TRUE(a && b && c && g);
    EXPECT_EQ(root.Width, 200);
    EXPECT_EQ(b->GetTabOrder(), 0);
    EXPECT_EQ(c->GetTabOrder(), 1);
    // A comes first in the text but asks for place 2, before B and C exist, so the order can be
    // settled only after they are read.
    EXPECT_EQ(a->GetTabOrder(), 2);
    EXPECT_TRUE(a->TabStop);
    EXPECT_EQ(b->GetCaption(), "Bee");
    EXPECT_FALSE(b->Enabled);
    EXPECT_EQ(c->Align, alTop);
    EXPECT_EQ(c->Height, 30);
    EXPECT_EQ(c->Hint, "top");
    EXPECT_EQ(g->Left, 7);
    EXPECT_FALSE(g->Visible);
    EXPECT_EQ(g->Parent, &root);
    // The reading flag must be gone once the form is complete.
    EXPECT_EQ(c->ControlState & cstReading, 0);
}

}  // namespace
}  // namespace vlx::testing
