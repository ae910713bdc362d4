#pragma once
// TAutoList: an automatic list (bullets or numbering) with nine levels;
// paragraph-format attribute 18 holds its handle.
//
// Stand-in: only what a paragraph asks of its list; list definitions and
// numbering come with the lists issue (see docs/pending.md).

#include <cstdint>

#include "foundation/handles.h"
#include "foundation/object.h"

namespace vlx {

class TAutoList final : public TObject {
public:
    static constexpr int32_t kLevelCount = 9;

    TAutoList() { Handle = RegisterHandleOf(this); }
    ~TAutoList() override { UnregisterHandle(Handle); }

    struct TLevel {
        bool Numbered = false;   // the level has a number style
        uint8_t FollowChar = 0;  // 0 tab, 1 space, 2 nothing follows the number
    };

    THandle Handle = kNoHandle;
    TLevel Levels[kLevelCount];

    bool IsNumberedLevel(int32_t i) const { return i >= 0 && i < kLevelCount && Levels[i].Numbered; }
    uint8_t FollowCharKind(int32_t i) const { return i >= 0 && i < kLevelCount ? Levels[i].FollowChar : 0; }
};

}  // namespace vlx
