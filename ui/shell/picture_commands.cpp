#include "ui/shell/picture_commands.h"

#include <utility>
#include <vector>

#include "document/caret.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/field_index.h"
#include "document/format_index.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/selection_formats.h"
#include "document/state_flags.h"
#include "foundation/list.h"
#include "foundation/settings.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/reference_commands.h"

namespace vlx {

namespace {

constexpr int32_t kSoundApplyFormatBrush = 10080;

constexpr int32_t kCmdCopy = 3340;
// The deletion flag of a forward deletion (Delete, Cut).
constexpr int32_t kDeleteForward = 0x8000;

// The ids of the block whose dialog or panel is not there yet.
constexpr std::pair<int32_t, int32_t> kDialogCommands[] = {
        {15000, 15000}, {15110, 15110}, {15130, 15130}, {15500, 15500}, {15600, 15600}, {15700, 15700}, {15750, 15750},
        {15800, 15800}, {15811, 15814}, {15820, 15820}, {15825, 15825}, {15830, 15830}, {15835, 15835}};

}  // namespace

TCompareFormatting& CompareFormattingOf(const TDoc& doc) {
    static const TDoc* shown = nullptr;
    static TCompareFormatting compare;
    if (shown != &doc) {
        shown = &doc;
        compare = TCompareFormatting{};
    }
    return compare;
}

bool IsPictureTableDialogCommand(int32_t id) {
    for (const auto& [first, last] : kDialogCommands)
        if (id >= first && id <= last) return true;
    return false;
}

namespace {

// The selected pictures and floating shapes.
std::vector<TShape*> SelectedShapes(TDoc& doc) {
    TList list;
    CollectSelectedShapes(doc, &list, nullptr, kShapesSelectedToo | kShapesPictures);
    std::vector<TShape*> shapes;
    for (int32_t i = 0; i < list.Count; ++i)
        if (TShape* shape = list.ItemAs<TShape>(i)) shapes.push_back(shape);
    return shapes;
}

bool TightOrThrough(const TShapeProps& props) { return props.WrapType == kWrapTight || props.WrapType == kWrapThrough; }

// 15095, 15096: a floating shape comes to move with its paragraph (its
// vertical position measured from the paragraph) or to stay where it is on
// the page (measured from the margin); the stored rectangle is converted
// so that the shape keeps its place. A shape that already behaves so, one
// in line or in a table, or one that layout has not placed, keeps its
// properties.
void KeepPlaceWithNewRelation(TShape& shape, TShapeProps& props, bool movesWithText) {
    const int32_t relation = props.GetValue(kSpPosRelV);
    const bool moves = relation == 2 || relation == 3;
    if (props.WrapType == kWrapInLine || moves == movesWithText) return;
    TDoc* doc = shape.Doc;
    TPar* anchor = shape.AnchorPar;
    if (!doc || !anchor || !shape.Page || anchor->LineCount() == 0) return;
    const int32_t par = anchor->Index();
    if (par < 0 || IsTablePar(*doc, par)) return;
    auto* box = static_cast<TBox*>(anchor->LineAt(0)->Box);
    if (!box) return;
    TShapeProps next = props;
    next.SetValue(kSpPosV, 0);
    next.SetValue(kSpPosRelV, movesWithText ? 2 : 0);
    TRect relative;
    shape.PageRectToAnchor(shape.Rect, *box, relative, kAnchorYFirstLine, next);
    // Only the vertical position changes.
    next.SetValue(kSpPosRelH, props.GetValue(kSpPosRelH));
    next.Bounds.Top = relative.Top;
    next.Bounds.Bottom = relative.Bottom;
    props = std::move(next);
}

// The layout change of one id on a copy of a shape's properties.
void ChangeLayout(TShape& shape, TShapeProps& props, int32_t id) {
    switch (id) {
        case 15081:
        case 15082:
        case 15083:
        case 15085:
            props.WrapType = id == 15081   ? kWrapInLine
                             : id == 15082 ? kWrapSquare
                             : id == 15083 ? kWrapTopBottom
                                           : kWrapNone;
            props.Remove(kSpBehindDocument);
            return;
        case 15084:
            props.WrapType = kWrapNone;
            props.SetValue(kSpBehindDocument, 1);
            return;
        case 15086:
        case 15087:
            // A shape that wraps neither way yet takes the outline of its
            // picture as its wrap points.
            if (!TightOrThrough(props) && !props.HasWrapPolygon() && shape.Graphic)
                shape.Graphic->TraceWrapPolygon(props.WrapPolygon);
            props.WrapType = id == 15086 ? kWrapTight : kWrapThrough;
            props.SetValue(kSpBehindDocument, 1);
            return;
        case 15089: props.WrapPolygon.clear(); return;
        case 15095:
        case 15096: KeepPlaceWithNewRelation(shape, props, id == 15095); return;
        default: {
            const int32_t c = id - 15097;
            if (c < 0 || c > 8) return;
            if (!TightOrThrough(props)) {
                props.WrapType = kWrapSquare;
                props.Remove(kSpBehindDocument);
            }
            props.SetValue(kSpPosH, c / 3 + 1);
            props.SetValue(kSpPosV, c % 3 + 1);
            props.SetValue(kSpPosRelH, 0);
            props.SetValue(kSpPosRelV, 0);
            return;
        }
    }
}

// Wrap-point editing of one shape: on (the shape the only selected one),
// or off when it was on; the document repaints at once.
void EditWrapPointsOf(TDoc& doc, TShape* shape, bool on) {
    if (on) {
        doc.SelectedShapes.Clear();
        doc.SelectedShapes.Add(shape);
    }
    doc.ActiveShape = on ? shape : nullptr;
    doc.Repaint();
}

// Applies the id to every selected shape; the shapes that did not change
// are dropped and the others formatted in one step.
void FormatSelectedShapes(TDoc& doc, int32_t id) {
    std::vector<TShape*> changed;
    std::vector<TShapeProps> props;
    for (TShape* shape : SelectedShapes(doc)) {
        TShapeProps copy = shape->Props;
        ChangeLayout(*shape, copy, id);
        if (copy.Equals(shape->Props)) continue;
        changed.push_back(shape);
        props.push_back(std::move(copy));
    }
    if (changed.empty()) return;
    doc.Perform(kCmdFormatShapes, reinterpret_cast<intptr_t>(&changed), 0, 0, reinterpret_cast<intptr_t>(&props),
                kFormatShapesProps);
    if ((id == 15086 || id == 15087) && changed.size() == 1 && (GeneralOptions.FlagsDOff & kFlagsDOffEditLoneShapeWrap))
        EditWrapPointsOf(doc, changed[0], true);
}

// 15088: the one selected picture gets the tight wrap unless it wraps
// tight or through, and its wrap-point editing goes on, or off when it was
// on.
void EditWrapPoints(TDoc& doc) {
    const std::vector<TShape*> shapes = SelectedShapes(doc);
    if (shapes.size() != 1) return;
    TShape* shape = shapes[0];
    if (doc.ActiveShape == shape) return EditWrapPointsOf(doc, shape, false);
    if (!TightOrThrough(shape->Props)) {
        FormatSelectedShapes(doc, 15086);  // the one selected picture
        if (!TightOrThrough(shape->Props)) return;
    }
    EditWrapPointsOf(doc, shape, true);
}

// 15090-15093: a move in the drawing order of the selected shapes.
void OrderShapes(TDoc& doc, int32_t id) {
    std::vector<TShape*> shapes = SelectedShapes(doc);
    if (shapes.empty()) return;
    doc.Perform(kCmdFormatShapes, reinterpret_cast<intptr_t>(&shapes), 0, 0, id - 15090, kFormatShapesOrder);
}

// 15045, 15115, 15131: the pictures (floating ones stay selected shapes),
// the horizontal lines or the drop caps in the selection become the
// selection, with the first in view; false when there is none.
bool SelectObjects(TDoc& doc, int32_t id) {
    doc.PaginateToEnd();
    if (id == 15131) {
        doc.RebuildFieldIndex();
        doc.CollectSelectionFields(kAnyFieldKind);
        const TList& listed = doc.FieldIndex().Selection.DropCaps;
        std::vector<TField*> caps;
        for (int32_t k = 0; k < listed.Count; ++k) caps.push_back(listed.ItemAs<TField>(k));
        return SelectFieldRanges(doc, caps);
    }
    TPooledFragment ranges(AcquireFragment());
    CollectSelectedShapes(doc, nullptr, ranges.get(), id == 15115 ? kShapesRules : kShapesPictures);
    if (ranges->Count() == 0) return doc.SelectedShapes.Count > 0 && id == 15045;
    doc.NormalizeSelection(*ranges);
    SelectRanges(doc, *ranges);
    return true;
}

// 15046: the pictures are copied, and the selection is given back.
void CopyPictures(TDoc& doc) {
    TPooledFragment kept(CloneFragment(*doc.Selection));
    const TDocPos caret = doc.Caret;
    if (!SelectObjects(doc, 15045)) return;
    ExecuteCommand(kCmdCopy);
    doc.Selection->Assign(*kept);
    doc.Caret = caret;
    doc.SelectionChanged();
    doc.Repaint();
}

// 15047, 15120: the pictures or horizontal lines in the selection go in one
// forward deletion.
void DeleteObjects(TDoc& doc, int32_t id) {
    // Selected floating pictures alone leave the text selection as it is:
    // it must not go in their place.
    const uint32_t kind = id == 15047 ? kShapesPictures : kShapesRules;
    if (CollectSelectedShapes(doc, nullptr, nullptr, kind) == 0) return;
    if (!SelectObjects(doc, id == 15047 ? 15045 : 15115) || !doc.HasSelection()) return;
    doc.PendingUndoKind = kUndoDeleteText;
    doc.PerformCmdFlags(kCmdDeleteText, reinterpret_cast<intptr_t>(doc.Selection.get()), kDeleteForward, 0, 0);
}

// 17005: the compare state machine of the reveal panel.
void CompareFormatting(TDoc& doc) {
    TCompareFormatting& compare = CompareFormattingOf(doc);
    if (compare.State == 1 || compare.State == 2) {
        compare.State = 1;
        return;
    }
    const int32_t ranges = doc.HasSelection() ? doc.Selection->Count() : 0;
    if (ranges == 1) {
        compare.Fragments[0] = *doc.Selection->GetRange(0);
        compare.State = 2;
        doc.PlaceCaret(compare.Fragments[0].Start, 0);
    } else if (ranges == 2) {
        compare.Fragments[0] = *doc.Selection->GetRange(0);
        compare.Fragments[1] = *doc.Selection->GetRange(1);
        compare.State = 3;
    } else {
        compare.State = 1;
    }
}

}  // namespace

bool RunPictureCommand(TCommandManager& /*manager*/, TDoc& doc, int32_t id) {
    if (id >= 17000 && id <= 17002) {
        TFormattingIndex index;
        SelectSimilarFormatting(doc, index, id != 17001, id != 17000);
        return true;
    }
    if (id == 15550) {
        doc.PerformCmd(kCmdFormatBrush);
        PlayEventSound(kSoundApplyFormatBrush);
        return true;
    }
    if (id == 17005) {
        CompareFormatting(doc);
        return true;
    }
    if ((id >= 15081 && id <= 15087) || id == 15089 || (id >= 15095 && id <= 15105)) {
        FormatSelectedShapes(doc, id);
        return true;
    }
    if (id >= 15090 && id <= 15093) {
        OrderShapes(doc, id);
        return true;
    }
    if (id == 15088) {
        EditWrapPoints(doc);
        return true;
    }
    if (id >= 15050 && id <= 15057) {
        // "Reduce Quality": the selected pictures keep at most 2, 4, ... 256
        // colours.
        doc.PerformCmdData(kCmdFormatPicture, id - 15050);
        return true;
    }
    if (id == 15045 || id == 15115 || id == 15131) {
        SelectObjects(doc, id);
        return true;
    }
    if (id == 15046) {
        CopyPictures(doc);
        return true;
    }
    if (id == 15047 || id == 15120) {
        DeleteObjects(doc, id);
        return true;
    }
    if (id == 15132) {
        // "Remove drop cap": the selection's drop caps go.
        doc.Perform(kCmdSetDropCaps, 0, 0, 0, 0, 0);
        return true;
    }
    return false;
}

}  // namespace vlx
