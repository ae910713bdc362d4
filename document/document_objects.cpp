// The document's shapes and the removal of a field's markers: the parts
// the readers need of the shape and field operations, a freed field
// leaving the link history, a hyperlink removed with its text staying, and
// copying a shape for a document, the drawing order of floating shapes and
// the loaded picture drawn least, which the model's own edits use.

#include <algorithm>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index_follow.h"
#include "document/layout/box.h"
#include "document/layout/shape.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

namespace {

// The largest coordinate or size of a shape, in twips (about 2,900 m): a
// file's values are kept within it as the shape joins the document, so that
// widths, sums and scalings of them stay within 32 bits.
constexpr int32_t kMaxShapeCoordinate = 1 << 26;

void ClampShapeGeometry(TShape& shape) {
    auto clamp = [](int32_t& v) { v = std::clamp(v, -kMaxShapeCoordinate, kMaxShapeCoordinate); };
    for (TRect* r : {&shape.Props.Bounds, &shape.Rect, &shape.PageRect, &shape.RequestedRect}) {
        clamp(r->Left);
        clamp(r->Top);
        clamp(r->Right);
        clamp(r->Bottom);
    }
    for (int32_t* v :
         {&shape.Props.NaturalWidth, &shape.Props.NaturalHeight, &shape.PictureWidth, &shape.PictureHeight})
        clamp(*v);
}

}  // namespace

TShape* TDoc::AddShape(std::unique_ptr<TShape> shape) {
    if (!shape) return nullptr;
    shape->Doc = this;
    ClampShapeGeometry(*shape);
    // A picture that comes loaded counted itself when it was decoded
    // (TDocGraphic keeps the process's total); it goes again when the
    // pictures are over the budget.
    if (shape->Graphic) shape->Graphic->UnloadIfOverBudget();
    return Shapes.Add(std::move(shape));
}

void TDoc::RemoveShape(TShape* shape) {
    const int32_t i = shape ? Shapes.IndexOf(shape) : -1;
    if (i < 0) return;
    // Nothing keeps naming a freed shape.
    SelectedShapes.Remove(shape);
    CarriedShapes.Remove(shape);
    if (ActiveShape == shape) ActiveShape = nullptr;
    if (shape->AnchorField && shape->AnchorField->Object == shape) shape->AnchorField->Object = nullptr;
    // Nor does the paragraph the runs last found its anchor in.
    if (const int32_t p = shape->AnchorPar ? Pars.IndexOf(shape->AnchorPar) : -1; p >= 0)
        if (TParExtras* extras = Par(p)->ExtrasIfAny()) extras->AnchoredShapes.Remove(shape);
    // Nor does a laid-out page.
    for (int32_t p = 0; p < Pages.Count; ++p) {
        TPage& page = *PageAt(p);
        for (int32_t k; (k = page.Shapes.IndexOf(shape)) >= 0;) {
            page.Shapes.Delete(k);
            if (size_t(k) < page.ShapeRects.size()) page.ShapeRects.erase(page.ShapeRects.begin() + k);
        }
        while (page.DeferredShapes.Remove(shape) >= 0) {}
    }
    Shapes.Delete(i);
}

bool ShapeInZOrder(const TShape& shape) {
    return shape.Props.WrapType != kWrapInLine && !(shape.Flags & kShapeRemoved);
}

bool SameZOrderGroup(const TShape& a, const TShape& b) {
    return (a.Layer == kShapeLayerHeaderFooter) == (b.Layer == kShapeLayerHeaderFooter);
}

bool ShapeDrawnBefore(const TShape& a, const TShape& b) {
    const bool aHeader = a.Layer == kShapeLayerHeaderFooter;
    const bool bHeader = b.Layer == kShapeLayerHeaderFooter;
    if (aHeader != bHeader) return aHeader;
    return a.Props.ZOrder < b.Props.ZOrder;
}

void TDoc::SortShapes() {
    TList& list = Shapes.List();
    std::stable_sort(list.Items, list.Items + list.Count, [](intptr_t a, intptr_t b) {
        return ShapeDrawnBefore(*reinterpret_cast<const TShape*>(a), *reinterpret_cast<const TShape*>(b));
    });
}

TAdoptedFields::~TAdoptedFields() { Clear(); }

void TAdoptedFields::Clear() {
    for (const THandle h : Handles) delete HandleTo<TField>(h);
    Handles.clear();
}

void TAdoptedFields::MoveTo(TAdoptedFields& other, const std::function<bool(THandle)>& picked) {
    std::erase_if(Handles, [&](THandle h) {
        if (!picked(h)) return false;
        other.Handles.push_back(h);
        return true;
    });
}

TField* TDoc::AdoptField(std::unique_ptr<TField> field) {
    if (!field) return nullptr;
    // The handle first: should the field list then fail to grow, the field
    // goes and its handle reads as gone.
    AdoptedFields.Add(field->Handle);
    Fields.Add(field.get());
    if (field->Class == kFieldLocked) MayHaveLockedFields = true;
    // Its markers are still to come: the index waits for them.
    NoteFieldAdopted(FieldIndex(), *field);
    return field.release();
}

void TDoc::RemoveFieldUnrecorded(TField* field) {
    if (!field || Fields.IndexOf(field) < 0) return;
    const int32_t handle = int32_t(field->Handle);
    for (int32_t p = 0; p < Pars.Count; ++p) {
        TPar* par = Par(p);
        TMemory& t = *par->Text;
        bool changed = false;
        for (int32_t at = 0; at < t.Size;) {
            const int32_t size = ItemSizeAt(t, at);
            if (size == kEscapeSize && IsFieldMarkerCode(EscapeCode(t.Data + at)) &&
                EscapeValue(t.Data + at) == handle) {
                t.Delete(at, kEscapeSize);
                changed = true;
                continue;
            }
            at += size;
        }
        if (changed) par->Flags &= uint16_t(~(kParLaidOut | kParRunsResolved));
    }
    ForgetField(field);
    if (field->Class == kFieldShapeAnchor)
        if (auto* shape = dynamic_cast<TShape*>(field->Object)) shape->AnchorField = nullptr;
    delete field;
    StateFlags[kStateFieldIndexStale] = 1;
}

void TDoc::ForgetField(TField* field) {
    if (field && Extension) Extension->FieldForgotten(*field);
    Index.ForgetField(field);
}

// ---- copying shapes and their order ----

TShape* TDoc::CopyShape(TShape& source) {
    auto copy = std::make_unique<TShape>(this);
    copy->Props.Assign(source.Props);
    copy->Layer = source.Layer;
    copy->HorizontalRule = source.HorizontalRule;
    copy->PictureWidth = source.PictureWidth;
    copy->PictureHeight = source.PictureHeight;
    copy->PictureData = source.PictureData;
    if (const TDocGraphic* from = source.Graphic.get(); from && from->HasData()) {
        // The source's decoded picture goes first; the copy decodes its own
        // from the data when it is needed.
        source.Graphic->SetUnloaded(true);
        std::vector<uint8_t> data;
        if (!from->ReadData(data) || !copy->Graphic->AssignData(data)) return nullptr;
        TDocGraphic& to = *copy->Graphic;
        to.Kind = from->Kind;
        to.FromWmf = from->FromWmf;
        to.MapMode = from->MapMode;
        to.ExtentX = from->ExtentX;
        to.ExtentY = from->ExtentY;
        to.ColorCountCache = from->ColorCountCache;
    }
    return AddShape(std::move(copy));
}

int32_t TDoc::NextOrderValue(uint8_t layer) {
    SortShapes();
    if (layer == kShapeLayerHeaderFooter) {
        int32_t next = 0;
        for (const TShape* s : Shapes) {
            if (s->Layer != kShapeLayerHeaderFooter) break;
            if (ShapeInZOrder(*s)) next = s->Props.ZOrder + 1;
        }
        return next;
    }
    for (int32_t i = Shapes.Count - 1; i >= 0; --i) {
        const TShape* s = Shapes.Item(i);
        if (!ShapeInZOrder(*s)) continue;
        return s->Layer == kShapeLayerHeaderFooter ? 0 : s->Props.ZOrder + 1;
    }
    return 0;
}

void TDoc::RemoveShapeFromOrder(TShape& shape) {
    if (ShapeInZOrder(shape)) TSubOperation::Do(std::make_unique<TRemoveShapeFromZOrderOperation>(*this, shape.Handle));
}

TShape* TDoc::OldestLoadedShape(const TShape* skip) const {
    TShape* oldest = nullptr;
    for (TShape* s : Shapes) {
        const TDocGraphic* g = s->Graphic.get();
        if (s == skip || !g || g->Unloaded) continue;
        if (!oldest || g->DrawCount < oldest->Graphic->DrawCount) oldest = s;
    }
    return oldest;
}

}  // namespace vlx
