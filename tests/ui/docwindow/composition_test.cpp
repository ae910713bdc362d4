// Input-method composition in the document: composition strings show as
// text and replace each other, the result stays as one undo step, and a
// cancel leaves the text as it was.

#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/selection.h"
#include "editing/typing.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

struct TComposition : ::testing::Test {
    TDoc doc;
    TDocFormBase window{doc};
    void SetUp() override {
        ASSERT_NE(ReadRtfText(doc, R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 one two\par})"), 0);
        doc.Form = &window;
        doc.PlaceCaretAtPos(TDocPos{0, 4, 0, 0}, 0);
    }
    void TearDown() override { doc.Form = nullptr; }
    std::u16string Text() {
        TDocRange range{{0, 0, 0, 0}, {0, doc.ParLength(0) - 1, 0, 0}};
        return TextBetween(doc, range, 0);
    }
    void Compose(std::u16string s, bool commit = false) { SetCompositionText(doc, &s, commit); }
};

TEST_F(TComposition, StringsReplaceEachOtherAndTheResultUndoesInOneStep) {
    Compose(u"k");
    EXPECT_EQ(Text(), u"one ktwo");
    Compose(u"\u304B");
    EXPECT_EQ(Text(), u"one \u304Btwo");
    EXPECT_TRUE(Composing(doc));
    Compose(u"\u304B\u306A", true);
    EXPECT_FALSE(Composing(doc));
    EXPECT_EQ(Text(), u"one \u304B\u306Atwo");
    EXPECT_EQ(doc.Caret.Offset, 6);
    doc.Undo();
    EXPECT_EQ(Text(), u"one two");
}

TEST_F(TComposition, ACancelLeavesTheTextAsItWasEvenOverASelection) {
    doc.SelectRange(0, 0, 0, 3, 0);  // "one"
    Compose(u"x");
    EXPECT_EQ(Text(), u"x two");
    Compose(u"xy");
    EXPECT_EQ(Text(), u"xy two");
    CancelComposition(doc);
    EXPECT_FALSE(Composing(doc));
    EXPECT_EQ(Text(), u"one two");
    // Over a selection, the result and the deletion undo together.
    doc.SelectRange(0, 0, 0, 3, 0);
    Compose(u"z");
    Compose(u"z", true);
    EXPECT_EQ(Text(), u"z two");
    doc.Undo();
    EXPECT_EQ(Text(), u"one two");
}

TEST_F(TComposition, NoCompositionOpenAndHugeStringsAreHarmless) {
    SetCompositionText(doc, nullptr, false);
    CancelComposition(doc);
    Compose(u"", true);
    EXPECT_EQ(Text(), u"one two");
    EXPECT_EQ(doc.Operations.Count, 0);
    const std::u16string big(10000, u'\u3042');
    Compose(big);
    Compose(big.substr(0, 9000));
    EXPECT_EQ(doc.ParLength(0), 8 + 9000);
    CancelComposition(doc);
    EXPECT_EQ(Text(), u"one two");
}

}  // namespace
}  // namespace vlx
