#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "editing/shape_operations.h"
#include "graphics/format_attributes.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

std::string PngFileBytes(const char* name = "corpus_poi_drawing.png") {
    std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string PictHex() { return "{\\pict\\pngblip\\picwgoal3720\\pichgoal435 " + Hex(PngFileBytes()) + "}"; }

// A floating picture with square wrap, named by its description.
std::string FloatingShape(const char* name, int32_t z) {
    return "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom720\\shpwr2\\shpz" + std::to_string(z) +
           "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn wzDescription}{\\sv " + name + "}}{\\sp{\\sn pib}{\\sv " +
           PictHex() + "}}}}";
}

// A header with floating shape H; an in-line picture in paragraph 0;
// floating shapes A, B (paragraph 1) and C, D (paragraph 2) in z-order 0..3;
// a footnote holding an in-line picture. The document has a window, so that
// its commands are recorded.
struct TShapesDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    TShapesDoc() {
        const std::string rtf = "{\\rtf1{\\header Head" + FloatingShape("H", 0) + "\\par}Intro " + PictHex() +
                                " text\\par Anchor A" + FloatingShape("A", 0) + FloatingShape("B", 1) +
                                " more\\par Anchor C" + FloatingShape("C", 2) + FloatingShape("D", 3) +
                                " end\\par Note{\\super\\chftn{\\footnote{\\super\\chftn} note " + PictHex() +
                                "\\par}} last\\par}";
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
    }
    ~TShapesDoc() { Doc.Form = nullptr; }
    TShape* Named(std::u16string_view name) {
        for (TShape* s : Doc.Shapes)
            if (s->Props.Description == name) return s;
        return nullptr;
    }
    // The in-line picture of the main text (0) or of the footnote (1).
    TShape* InLine(int32_t which) {
        for (TShape* s : Doc.Shapes)
            if (s->Props.WrapType == kWrapInLine && which-- == 0) return s;
        return nullptr;
    }
    std::string Dump() {
        Doc.PaginateToEnd();
        return DumpDocument(Doc, kDumpNoTimes);
    }
    std::vector<int32_t> Z(std::initializer_list<const char16_t*> names) {
        std::vector<int32_t> out;
        for (const char16_t* n : names) out.push_back(Named(n) ? Named(n)->Props.ZOrder : -1);
        return out;
    }
    void Format(std::vector<TShape*> shapes, int32_t mode, intptr_t arg) {
        Doc.PerformCmdArgs(kCmdFormatShapes, reinterpret_cast<intptr_t>(&shapes), arg, mode);
    }
    void FormatProps(TShape* shape, const TShapeProps& props) {
        std::vector<TShapeProps> all{props};
        Format({shape}, kFormatShapesProps, reinterpret_cast<intptr_t>(&all));
    }
    // An edit of the model's steps recorded as one operation, with the
    // deferred work done as the command entry does it.
    void Recorded(const std::function<void()>& edit) {
        Doc.BeginOperation(kUndoOperation);
        edit();
        Doc.ApplyPostActions();
        Doc.EndOperation(Doc.PopOperation());
    }
    // Runs the edit as recorded, then checks that undo gives back the dump
    // from before and redo the one from after.
    void UndoesAndRedoes(const std::function<void()>& edit) {
        const std::string before = Dump();
        const int32_t operations = Doc.Operations.Count;
        edit();
        ASSERT_EQ(Doc.Operations.Count, operations + 1) << "the edit is one operation";
        const std::string after = Dump();
        EXPECT_NE(after, before);
        Doc.Undo();
        EXPECT_EQ(Dump(), before);
        Doc.Redo();
        EXPECT_EQ(Dump(), after);
        Doc.Undo();
        EXPECT_EQ(Dump(), before);
        Doc.Redo();
    }
};

std::u16string ParText(TDoc& doc, int32_t par) {
    TPlainText plain(*doc.Par(par));
    return std::u16string(plain.Text, size_t(doc.Par(par)->Length));
}

// ---- the shape list and the drawing order ----

TShape* NewShape(TDoc& doc, uint8_t layer, int32_t zOrder, int32_t wrap = kWrapSquare) {
    auto shape = std::make_unique<TShape>();
    shape->Layer = layer;
    shape->Props.ZOrder = zOrder;
    shape->Props.WrapType = wrap;
    return doc.AddShape(std::move(shape));
}

TEST(ShapeList, SortsHeaderFooterShapesFirstThenByZOrderKeepingTies) {
    TDoc doc;
    TShape* a = NewShape(doc, 0, 2);
    TShape* b = NewShape(doc, kShapeLayerHeaderFooter, 1);
    TShape* c = NewShape(doc, 0, 0);
    TShape* d = NewShape(doc, kShapeLayerHeaderFooter, 0);
    TShape* e = NewShape(doc, 0, 2);
    doc.SortShapes();
    const std::vector<TShape*> want{d, b, c, a, e};
    ASSERT_EQ(doc.Shapes.Count, 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(doc.Shapes.Item(i), want[size_t(i)]) << i;
}

TEST(ShapeList, NewFloatingShapesGoInFrontOfTheirOwnLayer) {
    TDoc doc;
    auto place = [&doc](int32_t wrap) {
        auto shape = std::make_unique<TShape>();
        shape->Props.WrapType = wrap;
        PlaceNewShape(doc, *shape);
        return doc.AddShape(std::move(shape));
    };
    EXPECT_EQ(place(kWrapSquare)->Props.ZOrder, 0);
    EXPECT_EQ(place(kWrapNone)->Props.ZOrder, 1);
    EXPECT_EQ(place(kWrapInLine)->Props.ZOrder, 0);  // in-line shapes have no order
    // While a header is edited a new shape joins the header layer, whose
    // values are counted apart.
    TField header(kFieldHeaderFooter, 0);
    doc.HeaderFooterText = &header;
    TShape* h = place(kWrapSquare);
    EXPECT_EQ(h->Layer, kShapeLayerHeaderFooter);
    EXPECT_EQ(h->Props.ZOrder, 0);
    TShape* front = place(kWrapTight);
    EXPECT_EQ(front->Props.ZOrder, 1);
    doc.HeaderFooterText = nullptr;
    EXPECT_EQ(doc.NextOrderValue(0), 2);
    // A removed shape (its anchor held by an undo step) takes no part.
    front->Flags |= kShapeRemoved;
    EXPECT_EQ(doc.NextOrderValue(kShapeLayerHeaderFooter), 1);
    TDoc headersOnly;
    NewShape(headersOnly, kShapeLayerHeaderFooter, 4);
    EXPECT_EQ(headersOnly.NextOrderValue(0), 0);
    EXPECT_EQ(headersOnly.NextOrderValue(kShapeLayerHeaderFooter), 5);
}

// Each move of B and C (z 1 and 2 of A..D) keeps the two in their own
// order; the header shape's layer is numbered apart.
TEST(ShapeOperations, DrawingOrderMovesKeepTheMovedShapesInTheirOrder) {
    struct TCase {
        int32_t Direction;
        std::vector<int32_t> Want;  // A, B, C, D
    };
    for (const TCase& c : {TCase{kShapeForward, {0, 2, 3, 1}}, TCase{kShapeBackward, {2, 0, 1, 3}},
                           TCase{kShapeToFront, {0, 2, 3, 1}}, TCase{kShapeToBack, {2, 0, 1, 3}}}) {
        SCOPED_TRACE(c.Direction);
        TShapesDoc d;
        ASSERT_EQ(d.Z({u"A", u"B", u"C", u"D", u"H"}), (std::vector<int32_t>{0, 1, 2, 3, 0}));
        d.UndoesAndRedoes([&] { d.Format({d.Named(u"B"), d.Named(u"C")}, kFormatShapesOrder, c.Direction); });
        std::vector<int32_t> want = c.Want;
        want.push_back(0);
        EXPECT_EQ(d.Z({u"A", u"B", u"C", u"D", u"H"}), want);
        EXPECT_EQ(d.Doc.OperationAt(d.Doc.UndoIndex)->Name(), u"format picture");
    }
}

TEST(ShapeOperations, TheFrontShapeBroughtForwardStaysAndNothingIsRecordedForBadInput) {
    TShapesDoc d;
    d.Format({d.Named(u"D")}, kFormatShapesOrder, kShapeForward);
    EXPECT_EQ(d.Z({u"A", u"B", u"C", u"D"}), (std::vector<int32_t>{0, 1, 2, 3}));
    const std::string before = d.Dump();
    const int32_t operations = d.Doc.Operations.Count;
    TShape stranger;
    EXPECT_THROW(d.Format({&stranger}, kFormatShapesOrder, kShapeForward), EEditRefused);
    EXPECT_THROW(d.Format({d.Named(u"A")}, kFormatShapesOrder, 9), EEditRefused);
    EXPECT_THROW(d.Format({d.Named(u"A")}, kFormatShapesProps, 0), EEditRefused);
    for (const auto& [wrap, side] : {std::pair{6, 0}, std::pair{-1, 0}, std::pair{2, 4}}) {
        TShapeProps bad = d.Named(u"A")->Props;
        bad.WrapType = wrap;
        bad.WrapSide = side;
        EXPECT_THROW(d.FormatProps(d.Named(u"A"), bad), EEditRefused);
    }
    EXPECT_EQ(d.Dump(), before);
    EXPECT_EQ(d.Doc.Operations.Count, operations);
}

// ---- new properties ----

TEST(ShapeOperations, ResizingAndMovingAnAnchorUndoAndRedo) {
    TShapesDoc d;
    TShape* a = d.Named(u"A");
    ASSERT_NE(a, nullptr);
    TShapeProps bigger = a->Props;
    bigger.Bounds = {0, 0, 2880, 1440};
    bigger.WrapPolygon = {{0, 0}, {0, 21600}, {21600, 0}};  // square wrap keeps no polygon
    d.UndoesAndRedoes([&] { d.FormatProps(a, bigger); });
    EXPECT_EQ(a->Props.Bounds.Width(), 2880);
    EXPECT_TRUE(a->Props.WrapPolygon.empty());

    // Dragged by each handle (as the window resizes the anchor-relative
    // rectangle).
    for (int32_t handle = 1; handle <= 8; ++handle) {
        SCOPED_TRACE(handle);
        TShape dragged(&d.Doc);
        dragged.Props.Assign(a->Props);
        dragged.Rect = a->Props.Bounds;
        TShapeProps resized = a->Props;
        resized.Bounds = dragged.ResizedRect(handle, dragged.Rect.Width() + 300 * handle, dragged.Rect.Height() + 100);
        ASSERT_FALSE(resized.Bounds == a->Props.Bounds);
        d.UndoesAndRedoes([&] { d.FormatProps(a, resized); });
        EXPECT_EQ(a->Props.Bounds, resized.Bounds);
    }

    // The window moved A's anchor into paragraph 2: its field follows.
    const int32_t len = d.Doc.Par(2)->Length;
    d.UndoesAndRedoes([&] {
        a->AnchorPar = d.Doc.Par(2);
        a->AnchorOffset = 3;
        d.FormatProps(a, a->Props);
    });
    EXPECT_EQ(a->AnchorPar, d.Doc.Par(2));
    EXPECT_EQ(a->AnchorOffset, 3);
    EXPECT_EQ(d.Doc.Par(2)->Length, len);
}

// The mouse's moves: the shape's anchor field goes to the new anchor and
// the shape stays where its requested rectangle says; in-line shapes and
// anchors outside the text are refused with nothing recorded.
TEST(ShapeOperations, AShapeMovedToAnotherAnchorStaysOnThePageAndUndoes) {
    TShapesDoc d;
    TShape* a = d.Named(u"A");
    ASSERT_NE(a, nullptr);
    const TRect place = a->Rect;
    TShapeAnchorMove anchor{2, 2};
    d.UndoesAndRedoes([&] {
        a->RequestedRect = a->Rect;
        d.Format({a}, kFormatShapesAnchor, reinterpret_cast<intptr_t>(&anchor));
    });
    EXPECT_EQ(a->AnchorPar, d.Doc.Par(2));
    EXPECT_EQ(a->AnchorOffset, 2);
    EXPECT_EQ(a->Rect, place);

    const std::string before = d.Dump();
    const int32_t operations = d.Doc.Operations.Count;
    TShapeAnchorMove outside{d.Doc.Pars.Count, 0}, negative{1, -1};
    EXPECT_THROW(d.Format({a}, kFormatShapesMove, reinterpret_cast<intptr_t>(&outside)), EEditRefused);
    EXPECT_THROW(d.Format({a}, kFormatShapesMove, reinterpret_cast<intptr_t>(&negative)), EEditRefused);
    EXPECT_THROW(d.Format({d.InLine(0)}, kFormatShapesMove, reinterpret_cast<intptr_t>(&anchor)), EEditRefused);
    EXPECT_THROW(d.Format({a}, kFormatShapesMove, 0), EEditRefused);
    EXPECT_EQ(d.Dump(), before);
    EXPECT_EQ(d.Doc.Operations.Count, operations);
}

TEST(ShapeOperations, AnInLinePictureFloatsInFrontAndComesBackWithTheSelection) {
    TShapesDoc d;
    TShape* picture = d.InLine(0);
    ASSERT_NE(picture, nullptr);
    const std::u16string text = ParText(d.Doc, 0);
    TShapeProps floating = picture->Props;
    floating.WrapType = kWrapSquare;
    d.UndoesAndRedoes([&] { d.FormatProps(picture, floating); });
    EXPECT_EQ(picture->Props.WrapType, kWrapSquare);
    EXPECT_EQ(picture->Props.ZOrder, 4);
    ASSERT_NE(picture->AnchorField, nullptr);
    EXPECT_EQ(ParText(d.Doc, 0).size(), text.size() - 1) << "the object character went";
    EXPECT_EQ(d.Doc.SelectedShapes.Count, 1);
    EXPECT_TRUE(HasFloatingShapes(d.Doc));

    // A floating shape comes in line where its anchor was, selected with
    // the text selection, and leaves the drawing order.
    TShape* b = d.Named(u"B");
    TShapeProps inLine = b->Props;
    inLine.WrapType = kWrapInLine;
    d.Doc.SelectRange(3, 0, 0, 4, 3);
    d.UndoesAndRedoes([&] { d.FormatProps(b, inLine); });
    EXPECT_EQ(b->Props.WrapType, kWrapInLine);
    EXPECT_EQ(b->AnchorField, nullptr);
    EXPECT_EQ(d.Z({u"A", u"C", u"D"}), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(picture->Props.ZOrder, 3);
    EXPECT_EQ(d.Doc.Selection->Count(), 2);
    EXPECT_EQ(ShapeAt(d.Doc, d.Doc.Selection->GetRange(0)->Start), b);
}

TEST(ShapeOperations, AnInLinePictureInAFootnoteStaysInLine) {
    TShapesDoc d;
    TShape* picture = d.InLine(1);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->AnchorPar, nullptr);
    EXPECT_EQ(d.Doc.StoryOfPar(d.Doc.Pars.IndexOf(picture->AnchorPar)), kStoryFootnotes);
    const std::string before = d.Dump();
    TShapeProps floating = picture->Props;
    floating.WrapType = kWrapSquare;
    d.FormatProps(picture, floating);
    EXPECT_EQ(picture->Props.WrapType, kWrapInLine);
    EXPECT_EQ(d.Dump(), before);
}

// ---- the shape undo steps ----

TEST(ShapeOperations, DeletingAnAnchorParagraphUndoesAndAFreedStepFreesItsShapes) {
    TShapesDoc d;
    const int32_t shapes = d.Doc.Shapes.Count;
    d.UndoesAndRedoes([&] { d.Recorded([&] { DeleteRange(d.Doc, TDocPos{2, 0, 0, 0}, 0, TDocPos{3, 0, 0, 0}); }); });
    EXPECT_EQ(d.Z({u"A", u"B"}), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(d.Named(u"C")->Flags & kShapeRemoved);
    // Once the deletion can no longer be undone its shapes go.
    d.Doc.FreeHistory();
    EXPECT_EQ(d.Doc.Shapes.Count, shapes - 2);
    EXPECT_EQ(d.Named(u"C"), nullptr);
}

TEST(ShapeOperations, ACopyInAnotherDocumentIsPastedUndoneAndRedone) {
    TShapesDoc from;
    TShapesDoc to;
    TShape* source = from.Named(u"A");
    TShape* copy = to.Doc.CopyShape(*source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Doc, &to.Doc);
    EXPECT_TRUE(source->Graphic->Unloaded);
    EXPECT_TRUE(copy->Props.Equals(source->Props));
    std::vector<uint8_t> a;
    std::vector<uint8_t> b;
    ASSERT_TRUE(source->Graphic->ReadData(a));
    ASSERT_TRUE(copy->Graphic->ReadData(b));
    EXPECT_EQ(a, b);
    EXPECT_NE(copy->Graphic->DataFile, source->Graphic->DataFile);
    EXPECT_EQ(copy->Graphic->Kind, source->Graphic->Kind);

    // Pasted in line at the start of the main text (an in-line shape's
    // rectangle is its size, as layout keeps it).
    copy->Props.WrapType = kWrapInLine;
    copy->Props.Bounds = {};
    copy->Rect = {0, 0, copy->Props.NaturalWidth, copy->Props.NaturalHeight};
    copy->Flags |= kShapeRemoved;
    to.UndoesAndRedoes([&] {
        to.Recorded([&] {
            TMemory content;
            AppendCodeEscape(content, kEscObject, int32_t(copy->Handle));
            InsertContent(to.Doc, content, TDocPos{1, 0, 0, 0}, 0, kStoryMain, 0);
        });
    });
    EXPECT_EQ(ShapeAt(to.Doc, TDocPos{1, 0, 0, 0}), copy);
}

TEST(ShapeOperations, PictureBulletsAreCopiedIntoTheDocumentOfTheList) {
    TShapesDoc from;
    TDoc to;
    std::unique_ptr<TAutoList> list = CreateAutoList();
    list->SingleLevel = 1;
    list->Levels[0].PictureBullet = from.Named(u"A");
    list->Levels[1].PictureBullet = from.Named(u"B");  // unused in a single-level list
    std::unique_ptr<TAutoList> copy = CreateAutoList();
    copy->AssignForDoc(*list, to);
    ASSERT_EQ(to.Shapes.Count, 1);
    EXPECT_EQ(copy->Levels[0].PictureBullet, to.Shapes.Item(0));
    EXPECT_EQ(copy->Levels[1].PictureBullet, from.Named(u"B"));
}

// The process's picture memory follows pictures that are decoded, added,
// exchanged by undo steps and removed.
TEST(ShapeOperations, ThePictureMemoryTotalFollowsAddedExchangedAndRemovedPictures) {
    const int64_t base = PictureMemoryTotal;
    {
        TShapesDoc d;
        auto loaded = [&d] {
            int64_t sum = 0;
            for (const TShape* s : d.Doc.Shapes) sum += s->Graphic->Unloaded ? 0 : s->Graphic->LoadedSize;
            return sum;
        };
        for (TShape* s : d.Doc.Shapes) ASSERT_NE(s->Graphic->GetGraphic(), nullptr);
        EXPECT_GT(loaded(), 0);
        EXPECT_EQ(PictureMemoryTotal - base, loaded());
        TShape* a = d.Named(u"A");
        TShape* copy = d.Doc.CopyShape(*d.Named(u"D"));
        ASSERT_NE(copy->Graphic->GetGraphic(), nullptr);
        EXPECT_EQ(PictureMemoryTotal - base, loaded());
        d.Doc.RemoveShape(copy);
        EXPECT_EQ(PictureMemoryTotal - base, loaded());

        // Another picture put in A's place: the one that leaves is released.
        auto step = std::make_unique<TChangeShapeGraphicOperation>(d.Doc, a->Handle, 2);
        step->Picture = std::make_unique<TDocGraphic>(a);
        const std::string other = PngFileBytes("corpus_poi_various.png");
        ASSERT_TRUE(step->Picture->AssignData({reinterpret_cast<const uint8_t*>(other.data()), other.size()}));
        step->Picture->Kind = kPicturePng;
        ASSERT_NE(step->Picture->GetGraphic(), nullptr);
        TDocGraphic* first = a->Graphic.get();
        d.UndoesAndRedoes([&] { d.Recorded([&] { TSubOperation::Do(std::move(step)); }); });
        EXPECT_NE(a->Graphic.get(), first);
        EXPECT_EQ(PictureMemoryTotal - base, loaded());
        d.Doc.Undo();
        EXPECT_EQ(a->Graphic.get(), first);
        EXPECT_EQ(PictureMemoryTotal - base, loaded());
    }
    EXPECT_EQ(PictureMemoryTotal, base);
}

// The history goes from its last operation back: the deletion that held
// shape C frees it before the older step frees C's earlier picture.
TEST(ShapeOperations, APictureHeldLongerThanItsShapeIsFreedSafely) {
    TShapesDoc d;
    TShape* c = d.Named(u"C");
    auto step = std::make_unique<TChangeShapeGraphicOperation>(d.Doc, c->Handle, 2);
    step->Picture = std::make_unique<TDocGraphic>(c);
    ASSERT_TRUE(step->Picture->AssignData({reinterpret_cast<const uint8_t*>("x"), 1}));
    step->Picture->Kind = kPicturePng;
    d.Recorded([&] { TSubOperation::Do(std::move(step)); });
    d.Recorded([&] { DeleteRange(d.Doc, TDocPos{2, 0, 0, 0}, 0, TDocPos{3, 0, 0, 0}); });
    d.Doc.FreeHistory();
    EXPECT_EQ(d.Named(u"C"), nullptr);
}

// ---- the shape selection ----

TEST(ShapeOperations, TheActiveShapeStaysOnlyWhileSelectedWithTightOrThroughWrap) {
    TShapesDoc d;
    TShape* a = d.Named(u"A");
    TShape* b = d.Named(u"B");
    b->Props.WrapType = kWrapTight;
    TStateFlag keep(d.Doc, kStateKeepSelectedShapes);
    for (TShape* s : {a, b}) {
        d.Doc.SelectedShapes.Add(s);
        d.Doc.ActiveShape = s;
        d.Doc.PlaceCaret(TDocPos{0, 1, 0, 0}, 0);
        EXPECT_EQ(d.Doc.ActiveShape, s == b ? b : nullptr);
    }
    d.Doc.SelectedShapes.Remove(b);
    d.Doc.SelectionChanged();
    EXPECT_EQ(d.Doc.ActiveShape, nullptr);
    // A freed shape leaves the selection and the page it was placed on.
    ASSERT_GT(d.Doc.PageCount(), 0);
    TPage& page = *d.Doc.PageAt(0);
    for (int32_t twice = 0; twice < 2; ++twice) {
        page.Shapes.Add(a);
        page.ShapeRects.push_back(a->Rect);
        page.DeferredShapes.Add(a);
    }
    ASSERT_GE(d.Doc.SelectedShapes.IndexOf(a), 0);
    d.Doc.RemoveShape(a);
    EXPECT_EQ(d.Doc.SelectedShapes.IndexOf(a), -1);
    EXPECT_EQ(page.Shapes.IndexOf(a), -1);
    EXPECT_EQ(page.DeferredShapes.IndexOf(a), -1);
    EXPECT_EQ(page.ShapeRects.size(), size_t(page.Shapes.Count));
}

}  // namespace
}  // namespace vlx
