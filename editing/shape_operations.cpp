// The shape operations: the place of a new floating shape in the drawing
// order, the shape selection as an undo step, and the "format picture"
// command (new properties, switching between in-line and floating, the
// drawing order).

#include "editing/shape_operations.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/shape.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "document/undo_steps.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// Where the in-line object escape of the shape stands; false when it is
// not in the text. The paragraph the runs last found it in is looked at
// first.
bool ObjectPos(const TDoc& doc, const TShape& shape, TDocPos& pos) {
    auto scan = [&](int32_t p) {
        const int32_t at = EscapePosition(*doc.Par(p), kEscObject, int32_t(shape.Handle));
        if (at >= 0) MakeDocPos(p, at, pos);
        return at >= 0;
    };
    // The recorded paragraph may have gone: it is only compared, never read.
    const int32_t hint = shape.AnchorPar ? doc.Pars.IndexOf(shape.AnchorPar) : -1;
    if (hint >= 0 && scan(hint)) return true;
    for (int32_t p = 0; p < doc.Pars.Count; ++p)
        if (p != hint && scan(p)) return true;
    return false;
}

// The start and end of the shape's anchor field as the field index finds
// them; false when the shape has no anchor field in the text.
bool AnchorFieldRange(TDoc& doc, const TShape& shape, TDocRange& range) {
    const TField* f = shape.AnchorField;
    if (!f || doc.Fields.IndexOf(f) < 0) return false;
    doc.RebuildFieldIndex();
    range = f->Range;
    return range.Start.Par >= 0 && range.Start.Par < doc.Pars.Count && range.End.Par >= 0 &&
           range.End.Par < doc.Pars.Count;
}

// The shape's anchor as it stands in the text: the object escape of an
// in-line shape, the start of a floating shape's anchor field.
bool AnchorPos(TDoc& doc, const TShape& shape, TDocPos& pos) {
    if (shape.Props.WrapType == kWrapInLine) return ObjectPos(doc, shape, pos);
    TDocRange range;
    if (!AnchorFieldRange(doc, shape, range)) return false;
    pos = range.Start;
    return true;
}

// The anchor the shape asks to keep: the paragraph and offset it records,
// when its anchor field's paragraph has current runs (so that the recorded
// anchor is either where the field stands or where a caller put it);
// otherwise the field's own place.
TDocPos KeptAnchor(TDoc& doc, const TShape& shape, const TDocPos& actual) {
    if (!shape.AnchorPar || shape.Props.WrapType == kWrapInLine || !(doc.Par(actual.Par)->Flags & kParRunsResolved))
        return actual;
    const int32_t p = doc.Pars.IndexOf(shape.AnchorPar);
    if (p < 0 || shape.AnchorOffset < 0 || shape.AnchorOffset >= doc.Par(p)->Length ||
        doc.StoryOfPar(p) != doc.StoryOfPar(actual.Par))
        return actual;
    TDocPos kept;
    MakeDocPos(p, shape.AnchorOffset, kept);
    return kept;
}

// Takes both markers of the shape's anchor field out of the text (the field
// range given) or puts them at pos, as one undo step each.
void RemoveAnchorField(TDoc& doc, TField& field, const TDocRange& range) {
    auto step = std::make_unique<TInsDelFieldOperation>(doc, field.Handle);
    step->State = 1;
    step->Options = TInsDelFieldOperation::kShapeAnchor;
    step->StartPos = range.Start;
    step->EndPos = range.End;
    TSubOperation::Do(std::move(step));
}

void InsertAnchorField(TDoc& doc, TField& field, const TDocPos& pos) {
    auto step = std::make_unique<TInsDelFieldOperation>(doc, field.Handle);
    step->State = 0;
    step->Options = TInsDelFieldOperation::kShapeAnchor;
    step->StartPos = pos;
    step->EndPos = pos;
    step->StartBefore = TInsDelFieldOperation::kBehindAll;
    step->EndBefore = TInsDelFieldOperation::kBehindAll;
    TSubOperation::Do(std::move(step));
}

// Positions of the ranges at or behind pos in its paragraph move one
// further: a character was inserted there.
void ShiftForInsertedChar(TCompoundFragment& fragment, const TDocPos& pos) {
    auto shift = [&](TDocPos& p) {
        if (p.Par == pos.Par && p.Offset >= pos.Offset) ++p.Offset;
    };
    for (TDocRange& r : fragment.Ranges()) {
        shift(r.Start);
        shift(r.End);
    }
}

// In-line to floating: the object character goes, an anchor field takes its
// place, and the shape alone is selected.
void MakeFloating(TDoc& doc, TShape& shape, const TDocPos& at) {
    TDocPos end = at;
    ++end.Offset;
    DeleteRange(doc, at, 0, end);
    std::unique_ptr<TField> owned = CreateFieldOfClass(kFieldShapeAnchor);
    TField& field = *owned;
    field.Object = &shape;
    // The step frees the field when it leaves the text for good; while it
    // stays, the document frees it with itself.
    doc.AdoptedFields.Add(owned->Handle);
    static_cast<void>(owned.release());
    InsertAnchorField(doc, field, at);
    {
        TStateFlag keep(doc, kStateKeepSelectedShapes);
        doc.ClearSelection(kSelectNoRefresh);
    }
    if (doc.SelectedShapes.IndexOf(&shape) < 0) doc.SelectedShapes.Add(&shape);
}

// Floating to in-line: the shape leaves the drawing order, its anchor field
// goes and an object character stands where the field started.
void MakeInLine(TDoc& doc, TShape& shape, const TDocRange& field) {
    doc.RemoveShapeFromOrder(shape);
    // The field goes first, so that each direction leaves the shape's
    // removed-bit right: the inserted character clears it last.
    if (shape.AnchorField) RemoveAnchorField(doc, *shape.AnchorField, field);
    TMemory content;
    AppendCodeEscape(content, kEscObject, int32_t(shape.Handle));
    InsertContent(doc, content, field.Start, 0, uint8_t(doc.StoryOfPar(field.Start.Par)), 0);
    if (doc.HasSelection()) {
        ShiftForInsertedChar(*doc.Selection, field.Start);
        TDocRange one;
        MakeCharRange(field.Start.Par, field.Start.Offset, one);
        doc.Selection->Add(one);
        doc.Selection->Normalize();
    }
    doc.SelectedShapes.Remove(&shape);
    if (doc.ActiveShape == &shape) doc.ActiveShape = nullptr;
}

}  // namespace

// ---- new shapes ----

void PlaceNewShape(TDoc& doc, TShape& shape) {
    if (shape.Props.WrapType == kWrapInLine) return;
    if (doc.HeaderFooterText) shape.Layer = kShapeLayerHeaderFooter;
    shape.Props.ZOrder = doc.NextOrderValue(shape.Layer);
}

// ---- the shape selection ----

void RecordShapeSelection(TDoc& doc) {
    auto step = std::make_unique<TSelShapesOperation>(doc);
    for (int32_t i = 0; i < doc.SelectedShapes.Count; ++i) step->Shapes.push_back(doc.SelectedShapes.Item(i)->Handle);
    doc.AddSubOperation(std::move(step));
}

// ---- the format-picture command ----

void FormatShapes(TDoc& doc, std::span<TShape* const> shapes, int32_t mode, const std::vector<TShapeProps>* props,
                  int32_t direction) {
    if (mode != kFormatShapesProps && mode != kFormatShapesOrder) throw EEditRefused("The shape format is not known");
    if (mode == kFormatShapesProps && (!props || props->size() != shapes.size()))
        throw EEditRefused("Each shape needs its properties");
    if (mode == kFormatShapesOrder && (direction < kShapeForward || direction > kShapeToBack))
        throw EEditRefused("The drawing-order move is not known");
    for (const TShape* s : shapes)
        if (!s || s->Doc != &doc || !doc.Shapes.Contains(s) || (s->Flags & kShapeRemoved))
            throw EEditRefused("The shape is not in the document");
    if (props)
        for (const TShapeProps& p : *props)
            if (p.WrapType < kWrapInLine || p.WrapType > kWrapThrough || p.WrapSide < 0 || p.WrapSide > 3)
                throw EEditRefused("The wrap kind is not known");

    RecordShapeSelection(doc);
    TDocPos caret;
    MakeDocPos(INT32_MAX, 0, caret);

    if (mode == kFormatShapesOrder) {
        doc.SortShapes();
        std::vector<TShape*> order;
        for (TShape* s : doc.Shapes)
            if (ShapeInZOrder(*s) && std::find(shapes.begin(), shapes.end(), s) != shapes.end()) order.push_back(s);
        // Forward and to the back: the front one first; backward and to the
        // front: the back one first. So moved shapes keep their own order.
        if (direction == kShapeForward || direction == kShapeToBack) std::reverse(order.begin(), order.end());
        for (TShape* s : order) {
            const int32_t front = doc.NextOrderValue(s->Layer) - 1;
            int32_t z = s->Props.ZOrder;
            switch (direction) {
                case kShapeForward: z = std::min(z + 1, front); break;
                case kShapeBackward: z = std::max(z - 1, 0); break;
                case kShapeToFront: z = front; break;
                default: z = 0; break;
            }
            if (z != s->Props.ZOrder)
                TSubOperation::Do(std::make_unique<TChangeShapeZOrderOperation>(doc, s->Handle, z));
            TDocPos anchor;
            if (AnchorPos(doc, *s, anchor) && PosBefore(anchor, caret)) caret = anchor;
        }
    } else {
        for (int32_t i = int32_t(shapes.size()) - 1; i >= 0; --i) {
            TShape& shape = *shapes[size_t(i)];
            TDocPos actual;
            if (!AnchorPos(doc, shape, actual)) continue;
            const TDocPos kept = KeptAnchor(doc, shape, actual);
            const int32_t oldKind = shape.Props.WrapType;
            TShapeProps next;
            next.Assign((*props)[size_t(i)]);
            const int32_t newKind = next.WrapType;
            if (newKind != kWrapTight && newKind != kWrapThrough) next.WrapPolygon.clear();
            uint8_t layer = shape.Layer;

            if (oldKind == kWrapInLine && newKind != kWrapInLine) {
                const int32_t story = doc.StoryOfPar(actual.Par);
                // Notes hold no floating shapes: the shape stays as it is.
                if (story == kStoryFootnotes || story == kStoryEndnotes) continue;
                next.WrapType = kWrapInLine;
                next.SetFloating(shape, true);
                next.WrapType = newKind;
                layer = story == kStoryHeaderFooter ? kShapeLayerHeaderFooter : 0;
                next.ZOrder = doc.NextOrderValue(layer);
                MakeFloating(doc, shape, actual);
            } else if (oldKind != kWrapInLine && newKind == kWrapInLine) {
                next.WrapType = oldKind;
                next.SetFloating(shape, false);
                next.WrapType = kWrapInLine;
                TDocRange field;
                if (!AnchorFieldRange(doc, shape, field)) continue;
                MakeInLine(doc, shape, field);
            }

            auto step = std::make_unique<TFormatShapeOperation>(doc, shape.Handle, actual.Par);
            step->Props = std::move(next);
            step->Layer = layer;
            TSubOperation::Do(std::move(step));

            // A floating shape whose recorded anchor differs from where its
            // field stands has its field moved there.
            TDocRange field;
            if (shape.Props.WrapType != kWrapInLine && AnchorFieldRange(doc, shape, field) &&
                !SameDocPos(field.Start, kept) && shape.AnchorField) {
                TField& f = *shape.AnchorField;
                RemoveAnchorField(doc, f, field);
                InsertAnchorField(doc, f, kept);
                shape.AnchorPar = doc.Par(kept.Par);
                shape.AnchorOffset = kept.Offset;
            }
            if (kept.Par < caret.Par) MakeDocPos(kept.Par, 0, caret);
        }
    }

    doc.StoreSelectionInPostActions();
    if (caret.Par != INT32_MAX) doc.CurrentPostActions().Caret = caret;
    RecordShapeSelection(doc);
    doc.StateFlags[kStateKeepSelectedShapes] = 1;
}

void MoveShapes(TDoc& doc, std::span<TShape* const> shapes, const TShapeAnchorMove& anchor) {
    for (const TShape* s : shapes)
        if (!s || s->Doc != &doc || !doc.Shapes.Contains(s) || (s->Flags & kShapeRemoved) ||
            s->Props.WrapType == kWrapInLine)
            throw EEditRefused("The shape is not a floating shape of the document");
    const bool reanchor = anchor.Par >= 0;
    if (reanchor && (anchor.Par >= doc.Pars.Count || anchor.Offset < 0 || anchor.Offset >= doc.Par(anchor.Par)->Length))
        throw EEditRefused("The anchor is not in the text");

    RecordShapeSelection(doc);
    TDocPos caret;
    MakeDocPos(INT32_MAX, 0, caret);
    for (TShape* shape : shapes) {
        TDocRange field;
        if (!AnchorFieldRange(doc, *shape, field)) continue;
        // The properties as they are: laying the page out works the
        // position out from the requested rectangle, and undo puts these
        // back.
        auto step = std::make_unique<TFormatShapeOperation>(doc, shape->Handle, field.Start.Par);
        step->Props.Assign(shape->Props);
        step->Layer = shape->Layer;
        TSubOperation::Do(std::move(step));
        TDocPos at = field.Start;
        if (reanchor && doc.StoryOfPar(anchor.Par) == doc.StoryOfPar(field.Start.Par) && shape->AnchorField) {
            MakeDocPos(anchor.Par, anchor.Offset, at);
            if (!SameDocPos(field.Start, at)) {
                TField& f = *shape->AnchorField;
                RemoveAnchorField(doc, f, field);
                InsertAnchorField(doc, f, at);
                shape->AnchorPar = doc.Par(at.Par);
                shape->AnchorOffset = at.Offset;
            }
        }
        if (at.Par < caret.Par) MakeDocPos(at.Par, 0, caret);
    }
    doc.StoreSelectionInPostActions();
    if (caret.Par != INT32_MAX) doc.CurrentPostActions().Caret = caret;
    RecordShapeSelection(doc);
    doc.StateFlags[kStateKeepSelectedShapes] = 1;
}

}  // namespace vlx
