/*
 * Registers local objects as handles and checks that a handle leads back to its object only while
 * registered and only when asked for with the right type.
 */
#include "foundation/handles.h"

#include <gtest/gtest.h>

namespace vlx {
namespace {

struct TThing {
    int Value = 0;
};
struct TOther {};

TEST(Handles, LiveStaleAndWrongKind) {
    TThing a{1}, b{2};
    const THandle ha = RegisterHandleOf(&a);
    const THandle hb = RegisterHandleOf(&b);
    EXPECT_NE(ha, kNoHandle);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(HandleTo<TThing>(ha), &a);
    EXPECT_EQ(HandleTo<TOther>(ha), nullptr);
    UnregisterHandle(ha);
    EXPECT_EQ(HandleTo<TThing>(ha), nullptr);
    EXPECT_EQ(HandleTo<TThing>(hb), &b);
    EXPECT_EQ(HandleTo<TThing>(kNoHandle), nullptr);
    EXPECT_EQ(HandleTo<TThing>(0xFFFFFFFF), nullptr);
    UnregisterHandle(hb);
}

TEST(Handles, ReusedSlotDoesNotRevive) {
    // Taken as a baseline, so handles left registered elsewhere do not upset the final comparison.
    const uint32_t before = LiveHandleCount();
    TThing t;
    std::vector<THandle> old;
    for (int i = 0; i < 3000; ++i) {
        THandle h = RegisterHandleOf(&t);
        old.push_back(h);
        UnregisterHandle(h);
    }
    TThing fresh;
    const THandle h = RegisterHandleOf(&fresh);
    // All 3000 old handles must stay dead even though a new object is now registered; a handle
    // that matched by slot alone could lead to fresh.
    for (THandle s : old) EXPECT_EQ(HandleTo<TThing>(s), nullptr);
    EXPECT_EQ(HandleTo<TThing>(h), &fresh);
    UnregisterHandle(h);
    EXPECT_EQ(LiveHandleCount(), before);
}

}  // namespace
}  // namespace vlx
