#pragma once
// TShape: a picture or drawing object, in-line (an object escape carries its
// handle) or floating (anchored by a shape-anchor field).
//
// Stand-in: the anchor and the horizontal-rule test that run resolution
// uses; shapes proper come with the layout issue (see docs/pending.md).

#include <cstdint>

#include "foundation/handles.h"
#include "foundation/object.h"

namespace vlx {

class TField;
class TPar;

class TShape final : public TObject {
public:
    TShape() { Handle = RegisterHandleOf(this); }
    ~TShape() override { UnregisterHandle(Handle); }

    THandle Handle = kNoHandle;
    bool HorizontalRule = false;  // set by the creator until shape properties exist
    TPar* AnchorPar = nullptr;
    int32_t AnchorOffset = 0;
    TField* AnchorField = nullptr;

    bool IsHorizontalRule() const { return HorizontalRule; }
};

}  // namespace vlx
