#pragma once
// TShape: a picture or drawing object, in-line (an object escape carries its
// handle) or floating (anchored by a shape-anchor field).
//
// Stand-in: the anchor and the horizontal-rule test that run resolution
// uses, and the picture's size and data that list picture bullets use;
// shapes proper come with the layout issue (see docs/pending.md).

#include <cstdint>
#include <vector>

#include "foundation/handles.h"
#include "foundation/object.h"

namespace vlx {

class TField;
class TPar;

// Bit 4 of a shape's flags: its anchor is outside the document's text
// (held by an undo step); such a shape takes no part in z-order numbering.
inline constexpr uint8_t kShapeRemoved = 0x10;

class TShape final : public TObject {
public:
    TShape() { Handle = RegisterHandleOf(this); }
    ~TShape() override { UnregisterHandle(Handle); }

    THandle Handle = kNoHandle;
    bool HorizontalRule = false;  // set by the creator until shape properties exist
    uint8_t Flags = 0;            // kShapeRemoved
    TPar* AnchorPar = nullptr;
    int32_t AnchorOffset = 0;
    TField* AnchorField = nullptr;
    // The picture: its size in pixels at 96 dpi and its data file, set by
    // the creator until pictures exist.
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    std::vector<uint8_t> PictureData;

    bool IsHorizontalRule() const { return HorizontalRule; }
};

}  // namespace vlx
