/*
 * Checks that a changed variable gets its old value back when the scope object dies, whether the
 * block ends normally, by an exception or inside another scope.
 */
#include "foundation/value_scope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vlx {
namespace {

TEST(ValueScope, GivesTheOldValueBackOnEveryPath) {
    bool flag = false;
    {
        const TValueScope on(flag, true);
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);
    // The throw unwinds the inner block, so the destructor must have run before the flag is read
    // below.
    EXPECT_THROW(
            {
                const TValueScope on(flag, true);
                throw std::runtime_error("fails part way");
            },
            std::runtime_error);
    EXPECT_FALSE(flag);
}

TEST(ValueScope, NestedScopesRestoreInTurn) {
    uint8_t state = 0;
    std::string name = "outer";
    {
        const TValueScope one(state, 1);
        const TValueScope renamed(name, "inner");
        {
            const TValueScope two(state, 2);
            EXPECT_EQ(state, 2);
        }
        EXPECT_EQ(state, 1);
        EXPECT_EQ(name, "inner");
    }
    EXPECT_EQ(state, 0);
    EXPECT_EQ(name, "outer");
}

}  // namespace
}  // namespace vlx
