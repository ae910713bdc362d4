// The text model of edit controls: undo that joins typing and backspacing,
// redo by a second undo, word boundaries, and cleaning of inserted text.

#include <gtest/gtest.h>

#include "platform/user/edit_text.h"

namespace vlx::testing {
namespace {

using platform::user::CharBoundary;
using platform::user::CleanInsertion;
using platform::user::TEditText;

TEST(UserEditText, TypingJoinsIntoOneUndoAndUndoAgainRedoes) {
    TEditText t;
    t.Assign(u"ab");
    EXPECT_FALSE(t.CanUndo());
    size_t at = t.Replace(1, 1, u"x");
    at = t.Replace(at, at, u"y");
    t.Replace(at, at, u"z");
    EXPECT_EQ(t.Text(), u"axyzb");
    size_t start = 0, end = 0;
    ASSERT_TRUE(t.Undo(start, end));
    EXPECT_EQ(t.Text(), u"ab");
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 1u);
    ASSERT_TRUE(t.Undo(start, end));
    EXPECT_EQ(t.Text(), u"axyzb");
    EXPECT_EQ(end, 4u);
}

TEST(UserEditText, BackspacesJoinAndAReplacementStartsAfresh) {
    TEditText t;
    t.Assign(u"hello");
    t.Replace(4, 5, u"");
    t.Replace(3, 4, u"");
    EXPECT_EQ(t.Text(), u"hel");
    size_t start = 0, end = 0;
    ASSERT_TRUE(t.Undo(start, end));
    EXPECT_EQ(t.Text(), u"hello");
    t.Replace(0, 5, u"new", true);
    t.Replace(0, 0, u"x", false);  // a change that cannot be undone forgets the undo
    EXPECT_FALSE(t.CanUndo());
}

TEST(UserEditText, WordsAndBoundaries) {
    TEditText t;
    t.Assign(u"one  two\r\nthree");
    EXPECT_EQ(t.WordRight(0), 5u);
    EXPECT_EQ(t.WordRight(5), 8u);
    EXPECT_EQ(t.WordRight(8), 10u);
    EXPECT_EQ(t.WordLeft(10), 5u);
    EXPECT_EQ(t.WordLeft(4), 0u);
    EXPECT_EQ(t.WordAt(6), (std::pair<size_t, size_t>{5, 8}));
    EXPECT_EQ(t.WordAt(4), (std::pair<size_t, size_t>{3, 5}));
    EXPECT_EQ(t.WordAt(99), (std::pair<size_t, size_t>{10, 15}));
    const std::u16string pair = u"a\U0001F600b\r\n";
    EXPECT_EQ(CharBoundary(pair, 2), 1u);  // inside the surrogate pair
    EXPECT_EQ(CharBoundary(pair, 5), 4u);  // inside CR LF
    EXPECT_EQ(CharBoundary(pair, 99), pair.size());
}

TEST(UserEditText, InsertedTextLosesNulsAndGetsItsLineBreaks) {
    const std::u16string withNul(u"a\0b", 3);
    EXPECT_EQ(CleanInsertion(withNul, true), u"ab");
    EXPECT_EQ(CleanInsertion(u"one\ntwo\rthree\r\nfour", true), u"one\r\ntwo\r\nthree\r\nfour");
    EXPECT_EQ(CleanInsertion(u"one\ntwo", false), u"one");
}

}  // namespace
}  // namespace vlx::testing
