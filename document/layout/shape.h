#pragma once
// TShape: a picture or drawing object, in-line (an object escape carries its
// handle) or floating (anchored by a shape-anchor field). A shape joins its
// picture (TDocGraphic) to its properties (TShapeProps, OfficeArt property
// pairs) and to its place in the text.
//
// The records and the property list live in shape.cpp, the geometry that
// layout and the editor need (positioning on the page, wrap rectangles,
// handles, resizing, in-line and floating) in shape_geometry.cpp, the
// picture's data in doc_graphic.cpp.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/handles.h"
#include "foundation/object.h"
#include "foundation/stream_cipher.h"
#include "platform/gdi/metafile_defs.h"
#include "platform/kernel/unique_handle.h"
#include "platform/types.h"

namespace vlx {

class TBitmap;
class TDoc;
class TField;
class TGraphic;
class TJPEGImage;
class TPNGImage;
class TPar;
class TShape;
class TSVGImage;

// A shape's flags.
enum TShapeFlags : uint8_t {
    kShapeSelected = 0x1,
    kShapeFrameAdded = 0x2,  // its frame joined the selected-shape region in the current paint
    // Its anchor is outside the document's text (held by an undo step); such
    // a shape takes no part in z-order numbering.
    kShapeRemoved = 0x4,
    kShapeWrapCacheValid = 0x8,  // WrapRectCache holds the wrap rectangles
};

// Wrap types of a shape's properties.
enum TWrapType : int32_t {
    kWrapInLine = 0,
    kWrapTopBottom = 1,
    kWrapSquare = 2,
    kWrapNone = 3,  // behind or in front of the text
    kWrapTight = 4,
    kWrapThrough = 5,
};

// The layer of shapes that belong to a header or footer.
inline constexpr uint8_t kShapeLayerHeaderFooter = 3;

// Property ids that the program names.
enum TShapePropId : int32_t {
    kSpShapeType = 1,
    kSpLockAspectRatio = 120,
    kSpPib = 260,
    kSpFillColor = 385,
    kSpFilled = 443,
    kSpLine = 508,
    kSpDescription = 897,
    kSpWrapPolygon = 899,
    kSpWrapDistLeft = 900,
    kSpWrapDistTop = 901,
    kSpWrapDistRight = 902,
    kSpWrapDistBottom = 903,
    kSpPosH = 911,
    kSpPosRelH = 912,
    kSpPosV = 913,
    kSpPosRelV = 914,
    kSpPctHR = 915,
    kSpAlignHR = 916,
    kSpHeightHR = 917,
    kSpWidthHR = 918,
    kSpLayoutInCell = 944,
    kSpStandardHR = 946,
    kSpNoShadeHR = 947,
    kSpHorizRule = 948,
    kSpBehindDocument = 954,
};
inline constexpr int32_t kShapeTypePictureFrame = 75;
inline constexpr int32_t kShapeTypeTextBox = 202;

// Picture kinds.
enum TPictureKind : uint8_t {
    kPictureMetafile = 0,  // an enhanced metafile (FromWmf: read as a Windows metafile)
    kPicturePng = 1,
    kPictureJpeg = 2,
    kPictureSvg = 3,
    kPictureNone = 255,  // no data assigned, or the picture could not be read
};

// A wrap polygon vertex in the 0..21600 square over the shape.
struct TWrapPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TWrapPoint&) const = default;
};

// The wrap polygon of a shape that has none of its own: the whole square,
// (21600, 0), (21600, 21600), (0, 21600), (0, 0) in this order.
const std::vector<TWrapPoint>& DefaultWrapSquare();

// The shape's properties: (id, value) pairs in ascending id order, one per
// id, never holding the undefined value nor (except ids 120 and 944) a value
// equal to the id's default; and the shape's own values.
class TShapeProps final {
public:
    std::u16string Description;  // wzDescription
    int32_t NaturalWidth = 0;    // twips (pixels at 96 dpi x 15)
    int32_t NaturalHeight = 0;
    int32_t ScaleX = 100;  // percent
    int32_t ScaleY = 100;
    uint8_t FitToWidth = 0;  // scaled to fit the space available
    int32_t FitScale = 100;
    int32_t WrapType = 0;  // 0 in line, 1 top and bottom, 2 square, 3 none, 4 tight, 5 through
    int32_t WrapSide = 0;  // 0 both, 1 left, 2 right, 3 larger
    std::vector<TWrapPoint> WrapPolygon;
    int32_t ZOrder = 0;
    TRect Bounds;  // floating: relative to the anchor, twips

    void Assign(const TShapeProps& source) { *this = source; }
    bool Equals(const TShapeProps& other) const;
    bool Has(int32_t id) const;
    // The stored value, else the id's default (0x80000000 when it has none).
    int32_t GetValue(int32_t id) const;
    void SetValue(int32_t id, int32_t value);
    void Remove(int32_t id);
    const std::vector<std::pair<int32_t, int32_t>>& Pairs() const { return Pairs_; }
    // False for fewer than 3 points and for the default square.
    bool HasWrapPolygon() const;
    // "{\sp{\sn name}{\sv value}}" for every stored pair whose id has an RTF
    // name, in list order.
    std::string RtfText() const;
    // Switches the shape between in-line and floating; nothing happens
    // unless the request changes the kind (floating only while WrapType is
    // 0, in-line only while it is not). The caller sets WrapType.
    void SetFloating(TShape& shape, bool floating);

private:
    std::vector<std::pair<int32_t, int32_t>> Pairs_;
};

// The memory of decoded pictures, summed over the process (the LoadedSize of
// every loaded picture), and the budget above which pictures are released.
inline constexpr int64_t kPictureMemoryBudget = 0x10000000;  // 256 MiB

// How TShape::Draw and TDocGraphic::Draw draw a picture.
enum TGraphicDrawFlags : uint32_t {
    kDrawSelected = 1,  // with its selection marks
    kDrawDimmed = 2,    // lightened, as inactive text is
};
extern int64_t PictureMemoryTotal;

// Asked after a picture was drawn whether it may stay loaded (it may have
// released another picture to make room); false: the caller releases it.
// The document dispatcher installs it; while it is not set, a picture stays
// loaded only within the budget.
extern std::function<bool(TShape* shape)> KeepPictureLoaded;

// The picture of one shape. Its encoded data never lives in memory: it sits
// in a data file (normally a temporary file of its own, made exclusively in
// the program's private temporary folder) that stays open for reading while
// the picture exists. A data file the picture made itself is enciphered
// under a key that lives only in this process's memory, so that no picture
// of the document stays readable on disk; every reader gets the encoded
// bytes through ReadData. The decoded picture is loaded on demand and
// released again when the process's pictures exceed the memory budget.
class TDocGraphic final {
public:
    explicit TDocGraphic(TShape* shape);
    // Frees the decoded picture, closes the data file and deletes it
    // (overwritten with zeros first in an enciphered document).
    ~TDocGraphic();
    TDocGraphic(const TDocGraphic&) = delete;
    TDocGraphic& operator=(const TDocGraphic&) = delete;

    int32_t ColorCountCache = 0;  // distinct colours, 0 until counted
    TShape* Shape = nullptr;
    std::u16string DataFile;
    // Read handle on DataFile (others may read), kept open; none when the
    // process keeps too many already (then the file is opened to be read).
    platform::TFileHandle FileHandle;
    int64_t LoadedSize = 0;           // memory estimate of the loaded picture
    int32_t DrawCount = 0;            // the least drawn pictures are released first
    HENHMETAFILE Metafile = nullptr;  // kind 0 while loaded
    int32_t MapMode = 8;              // metafile picture record values kept for writers
    int32_t ExtentX = 0;
    int32_t ExtentY = 0;
    std::vector<uint8_t> PngData;  // PNG rendering of a metafile (MetafilePng)
    std::unique_ptr<TPNGImage> Png;
    std::unique_ptr<TJPEGImage> Jpeg;
    std::unique_ptr<TSVGImage> Svg;
    uint8_t FromWmf = 0;  // read as a Windows metafile
    uint8_t Unloaded = 1;
    uint8_t Kind = kPictureNone;

    // A data file is assigned and the kind is known.
    bool HasData() const { return Kind != kPictureNone && !DataFile.empty(); }
    // The data file's size as assigned.
    int64_t DataSize() const { return DataSize_; }

    // Gives the picture its data: with asIs, the named file itself becomes
    // the data file (it is deleted with the picture; in an enciphered
    // document it is copied all the same); otherwise a new private
    // temporary file receives a copy of the named file or, without a name,
    // the data block. The earlier data file goes once the new data is in
    // place; false (and the earlier data kept) when the data cannot be
    // stored. The caller sets Kind.
    bool AssignData(std::u16string_view fileName, std::span<const uint8_t> data, bool asIs);
    bool AssignData(std::span<const uint8_t> data) { return AssignData({}, data, false); }
    // The encoded picture as it was assigned, deciphered; false (out empty)
    // when there is no data file or it cannot be read whole (it went
    // missing, was cut or grew).
    bool ReadData(std::vector<uint8_t>& out) const;

    // Releases (true) or loads (false) the decoded picture, keeping
    // PictureMemoryTotal. A failure to load is swallowed: the picture stays
    // unloaded.
    void SetUnloaded(bool state);
    // Releases the decoded picture when the process is over the budget.
    void UnloadIfOverBudget();
    // After the picture was drawn: counts the drawing and releases the
    // picture when the memory budget wants it gone (KeepPictureLoaded).
    void NoteDrawn();

    // Load first; none for a metafile or when loading failed. Owned by
    // the picture while it stays loaded.
    TGraphic* GetGraphic();
    // Load first; the PNG, the JPEG's decoded pixels, the SVG's rendering
    // at its natural size; none for a metafile.
    TBitmap* RasterImage();
    // A new 24-bit bitmap of the picture (a metafile rendered at the
    // shape's pixel size); none when the picture cannot be loaded.
    std::unique_ptr<TBitmap> CreateBitmap();
    // The metafile rendered as PNG into PngData (the writers' fallback of a
    // metafile), made once.
    void MetafilePng();
    // Distinct colours of the bitmap (exact up to 256), counted once.
    int32_t ColorCount();
    // Draws the picture into rect of dc (device pixels): a horizontal rule
    // as a filled bar; a picture loaded and drawn (dimmed through the
    // dimmed cache), or its placeholder in placeholder mode; a selected
    // picture adds its selection marks to the highlight region.
    void Draw(HDC dc, const TRect& rect, uint32_t flags);
    // The dimmed look of the picture at the last size drawn dimmed, made at
    // most kMaxDimmedPixels large (a larger target stretches it); its bytes
    // count in LoadedSize and PictureMemoryTotal, and it goes when the
    // picture is released.
    std::unique_ptr<TBitmap> DimmedCache;
    static constexpr int64_t kMaxDimmedPixels = 4096 * 2048;
    // Raster kinds width x 3 x height of the decoded picture; a metafile
    // its size in bytes.
    int64_t ComputeLoadedSize();
    // The outline of the picture's ink as a wrap polygon in the 0..21600
    // square; the default square when no outline is found.
    void TraceWrapPolygon(std::vector<TWrapPoint>& out);

private:
    // Closes the data file and deletes it (deleteFile).
    void DropDataFile(bool deleteFile);
    bool Load();
    // Draws the loaded picture into rect of dc; dimmed through the cache.
    void DrawPicture(HDC dc, const TRect& rect, bool dimmed);
    // The picture's rendering at width x height into dc at (x, y): a raster
    // copied unscaled at its own size, else stretched; a metafile played.
    void Render(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height);
    // DimmedCache for a target of width x height, made anew when the size
    // changed; none when it cannot be made.
    TBitmap* Dimmed(int32_t width, int32_t height);
    void DropDimmedCache();
    void DrawPlaceholder(HDC dc, const TRect& rect, bool selected);
    void AddSelectionMarks(const TRect& rect);

    int64_t DataSize_ = 0;
    // The target size DimmedCache was made for, and the bytes it counts.
    TPoint DimmedFor_;
    int64_t DimmedBytes_ = 0;
    bool Enciphered_ = false;  // the data file holds the data under the process key
    TChaChaNonce Nonce_{};
};

class TBox;
class TLine;
class TPage;

class TShape final : public TObject {
public:
    // Shape type 75 (picture frame), scales 100, an empty picture.
    TShape();
    explicit TShape(TDoc* doc) : TShape() { Doc = doc; }
    ~TShape() override;

    THandle Handle = kNoHandle;
    TDoc* Doc = nullptr;
    // The z-order group: kShapeLayerHeaderFooter for header/footer shapes
    // (drawn beneath all others), 0 for the main text.
    uint8_t Layer = 0;
    bool HorizontalRule = false;  // also set by creators that have no properties
    uint8_t Flags = 0;            // TShapeFlags
    std::unique_ptr<TDocGraphic> Graphic;
    TPar* AnchorPar = nullptr;
    int32_t AnchorOffset = 0;
    TField* AnchorField = nullptr;
    TPage* Page = nullptr;  // where layout placed the shape
    TShapeProps Props;
    TRect Rect;      // twips; page coordinates once layout placed the shape
    TRect PageRect;  // \shpleftpg..\shpbottompg as read
    // The rectangle on the page the user asked for by moving the shape
    // (page coordinates); an axis whose two edges are equal is not asked.
    // Pagination clears it unless the document keeps shape rectangles.
    TRect RequestedRect;
    // While a page is laid out: the inner box the shape was placed against;
    // its rectangle on the page is relative to that box until the page makes
    // it page-relative (TPage::MakeShapeRectsPageRelative).
    TBox* PlacedAgainst = nullptr;
    uint8_t DraftAlign = 0;  // in draft views: 1 left, 2 centre, 3 right
    // Wrap rectangles of the wrap polygon in units of 8 twips from the
    // shape's top-left (valid with kShapeWrapCacheValid).
    std::vector<TRect> WrapRectCache;
    // The picture's size in pixels at 96 dpi and its encoded bytes as list
    // picture bullets compare them.
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    std::vector<uint8_t> PictureData;

    // pctHR, dxHeightHR or dxWidthHR stored, or fHorizRule above 0.
    bool IsHorizontalRule() const;
    // Sets the shape up as a horizontal rule, which needs no picture: shape
    // type 1, a height of 30 twips when none is positive, filled, no line,
    // and the standard, no-shade and rule flags.
    void InitHorizontalRuleShape();
    // Draws the shape's picture into rect of dc (TDocGraphic::Draw).
    void Draw(HDC dc, const TRect& rect, uint32_t flags);
    // NaturalWidth and NaturalHeight in screen pixels, each at most 4000.
    SIZE PixelSize() const;

    // ---- geometry (shape_geometry.cpp) ----
    // The line of AnchorPar that holds AnchorOffset, paginating further
    // until it is placed; none when pagination completes and the anchor
    // still has no box (callers treat the shape as unplaced).
    TLine* AnchorLine();
    // The anchor paragraph is laid out and the anchor's line has a box.
    bool IsAnchorPlaced() const { return PlacedAnchorLine() != nullptr; }
    // The anchor's line when it has a box, else none (nothing is laid out).
    TLine* PlacedAnchorLine() const;
    // Props.WrapType, except that in draft views every type but 1 counts
    // as 2.
    int32_t WrapType() const;
    // fBehindDocument, or tight or through wrap with a wrap polygon.
    bool PaintsBehindText() const;
    // (FitScale, FitScale) when fitted to the width, else (ScaleX, ScaleY).
    SIZE GetScale() const;
    // Scales the picture down (never up) to fit maxWidth x maxHeight twips,
    // when forced or when the general options ask pictures to shrink.
    void ShrinkToFit(int32_t maxWidth, int32_t maxHeight, bool force);
    // Rect in device pixels.
    TRect DeviceRect() const;
    // A horizontal rule's picture: a 1 x 1 PNG of fillColor.
    void MakeFillPicture();
    // The page rectangle of a shape positioned by its properties: r is its
    // rectangle relative to the anchor, anchorBox the inner box it is
    // placed against, anchorY the anchor's y in that box
    // (kAnchorYFirstLine: the top of the anchor paragraph's first line on
    // that page).
    void PlaceInPage(const TRect& r, TBox& anchorBox, TRect& p, int32_t anchorY, const TShapeProps& props);
    // The inverse for a shape the user moved: the rectangle relative to its
    // anchor; stores the normalised relations in props. Returns the
    // subtracted anchor y for paragraph and line relations, else the
    // relation less 4.
    int32_t PageRectToAnchor(const TRect& page, TBox& anchorBox, TRect& r, int32_t anchorY, TShapeProps& props);
    // Moves a shape positioned against its paragraph or line with the text.
    void ShiftWithAnchor(int32_t dy);
    // Rect widened to every point of the wrap polygon.
    TRect WrapBounds() const;
    // The wrap polygon as rectangles, units of 8 twips from the shape's
    // top-left (cached; kShapeWrapCacheValid).
    std::span<const TRect> WrapRects();
    // The area text keeps clear of: rect (in box coordinates) widened by
    // the wrap distances and sides for a box of the given width.
    TRect ExclusionRect(const TRect& rect, const TBox& box) const;
    // The wrap polygon closed and mapped to device pixels of the view; empty
    // unless the shape wraps tight or through and its anchor is placed.
    std::vector<TPoint> WrapPointsToView() const;
    // The sizing handles (bit h-1 for handle h, 1..8) and their rectangles
    // for the given handle size in pixels; no handles while wrap points
    // are edited.
    uint16_t HandleRects(TRect (&rects)[8], int32_t handleSize) const;
    // Rect resized from a handle to the new width and height (twips).
    TRect ResizedRect(int32_t handle, int32_t newWidth, int32_t newHeight) const;

private:
    // The size and wrap type WrapRectCache was made for: a cache of another
    // size or type is made again even while the flag says valid.
    TPoint WrapCacheSize_;
    int32_t WrapCacheType_ = 0;
};

// A rectangle of WrapRects (units of 8 twips from the shape's top-left) in
// twips, for the shape standing at shapeRect.
inline TRect WrapRectToTwips(const TRect& r, const TRect& shapeRect) {
    const auto twips = [](int32_t units) {
        return int32_t(std::clamp<int64_t>(int64_t(units) * 8, INT32_MIN / 2, INT32_MAX / 2));
    };
    return Shifted(TRect{twips(r.Left), twips(r.Top), twips(r.Right), twips(r.Bottom)}, shapeRect.Left, shapeRect.Top);
}

// PlaceInPage's anchor y that stands for the top of the anchor paragraph's
// first line on the page.
inline constexpr int32_t kAnchorYFirstLine = int32_t(0x80000000);

}  // namespace vlx
