// Shapes, their property lists and their pictures (the records the readers
// and writers keep).

#include "document/layout/shape.h"

#include <algorithm>

#include "foundation/char_classes.h"
#include "graphics/format_records.h"

namespace vlx {

namespace {

// The ids whose default value may still be stored.
bool KeepsDefault(int32_t id) { return id == kSpLockAspectRatio || id == kSpLayoutInCell; }

}  // namespace

bool TShapeProps::Equals(const TShapeProps& other) const {
    // Pairs_ compares element by element, which works whatever order the properties were set in
    // because SetValue keeps the list sorted. An id that keeps its default still differs from one
    // that was never stored.
    return Description == other.Description && NaturalWidth == other.NaturalWidth &&
           NaturalHeight == other.NaturalHeight && ScaleX == other.ScaleX && ScaleY == other.ScaleY &&
           FitToWidth == other.FitToWidth && FitScale == other.FitScale && WrapType == other.WrapType &&
           WrapSide == other.WrapSide && WrapPolygon == other.WrapPolygon && ZOrder == other.ZOrder &&
           Bounds == other.Bounds && Pairs_ == other.Pairs_;
}

bool TShapeProps::Has(int32_t id) const {
    return std::any_of(Pairs_.begin(), Pairs_.end(), [id](const auto& p) { return p.first == id; });
}

int32_t TShapeProps::GetValue(int32_t id) const {
    for (const auto& [key, value] : Pairs_)
        if (key == id) return value;
    return ShapePropDefault(id);
}

void TShapeProps::SetValue(int32_t id, int32_t value) {
    // A default value becomes kUndefined32, which below means "erase, or don't insert". Has then
    // reports false while GetValue still returns the default.
    if (value == ShapePropDefault(id) && !KeepsDefault(id)) value = kUndefined32;
    // One search gives both the existing pair and the insertion point that keeps the ids
    // ascending.
    auto it = std::lower_bound(Pairs_.begin(), Pairs_.end(), id,
                               [](const std::pair<int32_t, int32_t>& p, int32_t key) { return p.first < key; });
    if (it != Pairs_.end() && it->first == id) {
        if (value == kUndefined32)
            Pairs_.erase(it);
        else
            it->second = value;
        return;
    }
    if (value != kUndefined32) Pairs_.insert(it, {id, value});
}

void TShapeProps::Remove(int32_t id) {
    std::erase_if(Pairs_, [id](const auto& p) { return p.first == id; });
}

const std::vector<TWrapPoint>& DefaultWrapSquare() {
    static const std::vector<TWrapPoint> square = {{21600, 0}, {21600, 21600}, {0, 21600}, {0, 0}};
    return square;
}

bool TShapeProps::HasWrapPolygon() const {
    if (WrapPolygon.size() < 3) return false;
    // Vertices are compared in order, so the same square started from another corner counts as a
    // polygon of its own.
    return WrapPolygon != DefaultWrapSquare();
}

std::string TShapeProps::RtfText() const {
    std::string text;
    for (const auto& [id, value] : Pairs_) {
        const std::string_view name = ShapePropNameOfId(id);
        // Pairs whose id has no RTF name stay in the list but are left out of the text.
        if (name.empty()) continue;
        text += "{\\sp{\\sn ";
        text += name;
        text += "}{\\sv ";
        text += std::to_string(value);
        text += "}}";
    }
    return text;
}

TShape::TShape() : Graphic(std::make_unique<TDocGraphic>(this)) {
    Handle = RegisterHandleOf(this);
    Props.SetValue(kSpShapeType, kShapeTypePictureFrame);
}

TShape::~TShape() { UnregisterHandle(Handle); }

bool TShape::IsHorizontalRule() const {
    // For the first three ids being stored is enough, even with value 0; kSpHorizRule must also be
    // positive.
    return HorizontalRule || Props.Has(kSpPctHR) || Props.Has(kSpHeightHR) || Props.Has(kSpWidthHR) ||
           (Props.Has(kSpHorizRule) && Props.GetValue(kSpHorizRule) > 0);
}

void TShape::InitHorizontalRuleShape() {
    Props.SetValue(kSpShapeType, 1);
    // A positive height is kept: 120 stays 120, while 0 becomes 30.
    if (Props.GetValue(kSpHeightHR) <= 0) Props.SetValue(kSpHeightHR, 30);
    Props.SetValue(kSpFilled, 1);
    Props.SetValue(kSpLine, 0);
    // Relies on the ids being consecutive: 946, 947 and 948 are each set to 1.
    for (int32_t id = kSpStandardHR; id <= kSpHorizRule; ++id) Props.SetValue(id, 1);
    HorizontalRule = true;
    // With this kind HasData is false, even if a data file is still assigned.
    Graphic->Kind = kPictureNone;
}

void TShape::Draw(HDC dc, const TRect& rect, uint32_t flags) { Graphic->Draw(dc, rect, flags); }

}  // namespace vlx
