#pragma once
// TShape: a picture or drawing object, in-line (an object escape carries its
// handle) or floating (anchored by a shape-anchor field). A shape joins its
// picture (TDocGraphic) to its properties (TShapeProps, OfficeArt property
// pairs) and to its place in the text.
//
// Stand-in: the records, the property list with its defaults and its RTF
// text, and the picture's kind and encoded bytes, which the readers fill and
// the writers save; geometry, drawing, the picture's data file and memory
// budget come with the layout issue (see docs/pending.md).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/handles.h"
#include "foundation/object.h"

namespace vlx {

class TDoc;
class TField;
class TPar;
class TShape;

// Bit 4 of a shape's flags: its anchor is outside the document's text
// (held by an undo step); such a shape takes no part in z-order numbering.
inline constexpr uint8_t kShapeRemoved = 0x10;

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

private:
    std::vector<std::pair<int32_t, int32_t>> Pairs_;
};

// The picture of one shape. Stand-in: the encoded bytes are kept in memory
// (the data file, loading and the budget come with the layout issue).
class TDocGraphic final {
public:
    explicit TDocGraphic(TShape* shape) : Shape(shape) {}

    TShape* Shape = nullptr;
    uint8_t Kind = kPictureNone;
    int32_t MapMode = 8;  // metafile picture record values kept for writers
    int32_t ExtentX = 0;
    int32_t ExtentY = 0;
    uint8_t FromWmf = 0;
    uint8_t Unloaded = 1;
    std::vector<uint8_t> Data;  // the encoded picture (EMF, WMF, PNG, JPEG or SVG text)

    bool HasData() const { return Kind != kPictureNone && !Data.empty(); }
    void AssignData(std::vector<uint8_t> data) { Data = std::move(data); }
};

class TShape final : public TObject {
public:
    // Shape type 75 (picture frame), scales 100, an empty picture.
    TShape();
    explicit TShape(TDoc* doc) : TShape() { Doc = doc; }
    ~TShape() override;

    THandle Handle = kNoHandle;
    TDoc* Doc = nullptr;
    uint8_t WrapKind = 0;         // floating shapes: the RTF wrap kind as read; 0 in line
    uint8_t WrapSide = 0;         // \shpwrk as read
    uint8_t Layer = 0;            // kShapeLayerHeaderFooter for header/footer shapes
    bool HorizontalRule = false;  // also set by creators that have no properties
    uint8_t Flags = 0;            // kShapeRemoved
    std::unique_ptr<TDocGraphic> Graphic;
    TPar* AnchorPar = nullptr;
    int32_t AnchorOffset = 0;
    TField* AnchorField = nullptr;
    TShapeProps Props;
    TRect Rect;      // twips
    TRect PageRect;  // \shpleftpg..\shpbottompg as read
    // While a page is laid out: the box the shape was placed against; its
    // rectangle on the page is relative to that box until the page makes it
    // page-relative (TPage::MakeShapeRectsPageRelative).
    TObject* PlacedIn = nullptr;
    // The picture's size in pixels at 96 dpi and its encoded bytes as list
    // picture bullets compare them.
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    std::vector<uint8_t> PictureData;

    // pctHR, dxHeightHR or dxWidthHR stored, or fHorizRule above 0.
    bool IsHorizontalRule() const;
};

}  // namespace vlx
